#pragma once

#include <QHashFunctions>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace folby {

// Decides whether Folby may act on a path (move it to the Trash, move or rename
// it) and why not. A pure function of its arguments: it reads nothing from the
// file system, resolves no symbolic links and compares text under NFC.
class SafetyPolicy
{
public:
    SafetyPolicy() = delete;

    class Refusal
    {
    public:
        enum Value : quint8 {
            systemLocation,
            insidePackage,
            protectedLibrary,
            userLibrary,
            outsideScope,
            folbyData,
            trashFolder,
        };

        constexpr Refusal() = default;
        constexpr Refusal(Value value)
            : m_value(value)
        { }
        constexpr operator Value() const { return m_value; }
        constexpr Value value() const { return m_value; }

        // The text shown to the user.
        QString reason() const;

    private:
        Value m_value = systemLocation;
    };

    // Absent when the path may be acted on. Rules, first match decides:
    // the root folder and system folders (temporary folders and removable media
    // excepted), Folby's own data, anything inside a media library or a package, a
    // media library itself, a trash folder or anything in one (a volume's ".Trash",
    // ".Trash-<uid>", the home's default one, or one of `trashFolders`: the home trash
    // where XDG_DATA_HOME puts it), the hidden configuration folders of the home
    // folder (mail stores as media libraries), the roots, single-file applications in
    // ~/Applications; everything else is outside the scope.
    static std::optional<Refusal> check(const QString &path, const QStringList &roots,
        const QString &home, const QString &dataDir, const QStringList &trashFolders = {});

    // Whether a path component names a volume's trash folder: ".Trash" (a shared
    // trash made by an administrator) or ".Trash-" followed by a user id, in any case.
    static bool isVolumeTrashName(const QString &component);

    // Prefixes that lift the system-location rule.
    static const QStringList &temporaryPrefixes();
    static const QStringList &removableMediaPrefixes();
    static const QStringList &systemPrefixes();
    static const QSet<QString> &packageExtensions();
    static const QSet<QString> &libraryExtensions();
    // Folders (relative to the home folder, hidden) that stay open to actions.
    static const QStringList &libraryAllowlist();
    // Mail stores below the home folder (relative, without a trailing "/").
    static const QStringList &mailFolders();
};

inline size_t qHash(SafetyPolicy::Refusal refusal, size_t seed = 0) noexcept
{
    return ::qHash(int(refusal.value()), seed);
}

} // namespace folby
