#pragma once

// The volumes files lie on: the top folder of a mount, whether it is still connected,
// and the file system of a folder.

#include <QHash>
#include <QString>

#include <sys/types.h>

namespace folby::detail {

// The top folder of the mount that holds `path` (or its nearest existing folder).
QString volumeOf(const QString &path);

// True when the volume whose top folder was `top` is mounted now.
bool isConnected(const QString &top);

// The file system of `folder`, or of its nearest folder that exists; 0 when none.
dev_t deviceNear(QString folder);

// deviceNear(), each folder looked up once.
dev_t deviceNear(QHash<QString, dev_t> &cache, const QString &folder);

// The volumes of the folders one action touches, each looked up once: a batch
// takes many files from the same few folders into the same trash.
class VolumeCache
{
public:
    QString of(const QString &folder);

    // The most folders kept (see Safety::keptFolders).
    static constexpr qsizetype keptFolders = 4096;

private:
    QHash<QString, QString> m_tops;
};

} // namespace folby::detail
