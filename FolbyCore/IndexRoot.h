#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace folby {

class RowReader;

// The record of one indexed folder: one row of table "roots".
struct IndexRoot
{
    std::optional<qint64> id;
    QString path;
    QString volumeID;
    QString kind; // "folder" for a granted folder, "apps" for the applications folder
    qint64 lastEventID = 0;
    qint64 generation = 0;
    QDateTime addedAt;

    IndexRoot() = default;
    IndexRoot(std::optional<qint64> id, QString path, QString volumeID, QString kind,
        qint64 lastEventID, qint64 generation, QDateTime addedAt);

    // Throws Error when a required column is missing or NULL.
    static IndexRoot decode(const RowReader &row);

    // "Home" for the user's real home folder (plain text equality), otherwise
    // the last component of the path.
    QString name() const;

    // Whether `path` lies below this root's folder (the folder itself does not).
    bool holds(const QString &path) const;
    // Among `roots`, the innermost one holding `path`, if any.
    static std::optional<IndexRoot> innermostHolding(
        const QList<IndexRoot> &roots, const QString &path);

    friend bool operator==(const IndexRoot &, const IndexRoot &) = default;
};

size_t qHash(const IndexRoot &root, size_t seed = 0) noexcept;

} // namespace folby
