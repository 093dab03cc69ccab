#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <optional>

namespace folby {

class RowReader;

// One file within an action batch: what was done to it and how it ended.
struct ActionItem
{
    // How the item stands; the raw value is the case name.
    enum class Status { pending, done, failed, restored, gone, skipped };

    qint64 id = 0;
    qint64 batchID = 0;
    QString action; // "trash", "move", "rename", or "create" for a zip's archive
    QString originalPath;
    std::optional<QString> resultPath;
    qint64 bytes = 0;
    Status status = Status::pending;
    std::optional<QString> error;
    bool reversible = true;
    // What identified the item at its result path when the action left it there
    // (see TrashBackend::stamp); on a pending item, copiedStamp() says that the
    // complete copy lies at the result path and the original is being removed, and
    // a stamp beginning with copyingPrefix() says what tells the complete copy, not
    // yet known placed, from anything else at the result path, and one beginning with
    // placeholderPrefix() that an empty placeholder Folby made (or is about to make)
    // lies at the result path, the stamp as it was following the prefix.
    std::optional<QString> stamp;
    // Where a restore begun and not settled is putting the item back: the path; "+"
    // and the path once its complete copy lies there; "~", what tells the complete
    // copy from anything else there, a tab and the path while that copy is placed.
    std::optional<QString> undoPath;

    static QString copiedStamp() { return QStringLiteral("copied"); }
    static QString copyingPrefix() { return QStringLiteral("copying\t"); }
    static QString placeholderPrefix() { return QStringLiteral("placeholder\t"); }

    // The file name the history shows: the last component of the original path.
    QString name() const;

    static QString rawValue(Status status);
    // The status whose raw value is exactly the text, else none.
    static std::optional<Status> statusFromRawValue(QStringView text);

    // Reads a row of action_items; a status text outside the six reads as failed.
    static ActionItem decode(const RowReader &row);

    friend bool operator==(const ActionItem &, const ActionItem &) = default;
};

size_t qHash(const ActionItem &item, size_t seed = 0) noexcept;

} // namespace folby
