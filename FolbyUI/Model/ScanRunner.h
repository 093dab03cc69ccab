#pragma once

#include <QList>
#include <QSet>
#include <QString>

namespace folby {

class AppModel;

// The clean-up, exact-duplicate and look-alike scans behind the home, clean-up and
// duplicates screens. Each scan runs on a worker; a request while its scan runs is
// dropped, not queued. Also the choice of keeper within a group, the pruning of groups
// after files left the library, and the on-demand crawl of every folder.
class ScanRunner
{
public:
    explicit ScanRunner(AppModel &model);

    static constexpr qint64 lookAlikeLimit = 4000;

    void scanCleanup();
    void scanDuplicates();
    void scanLookAlikes();
    void setKeeper(const QString &groupID, qint64 keeperID, bool lookAlike);
    void rescan();
    // Removes files that are no longer in the library from both group lists: groups left
    // with fewer than two files go, and a group whose keeper left gets a new keeper.
    void dropFiles(const QSet<qint64> &gone);

private:
    AppModel &m_model;
};

} // namespace folby
