#pragma once

#include "FolbyCore/FileCategory.h"
#include "FolbyEngine/CleanupKind.h"
#include "FolbyUI/Model/DynamicColor.h"

#include <QList>
#include <QMetaType>
#include <QString>

namespace folby {

// A place the main window can show: the home dashboard, a file list of the library,
// a review screen or the search results. Some destinations carry a value (a
// category, a download source, a clean-up kind, a smart shelf or location id).
class SidebarItem
{
public:
    // In declaration order; the order is also the hash discriminator.
    enum Kind : quint8 {
        home,
        recents,
        category,
        screenshots,
        largeFiles,
        neverOpened,
        downloadedFrom,
        source,
        sensitive,
        autoName,
        cleanup,
        cleanupKind,
        duplicates,
        history,
        smartShelf,
        location,
        search,
    };
    static constexpr int kindCount = 17;

    // A destination without a value (a kind with a value gets its default one).
    SidebarItem(Kind kind = home)
        : m_kind(kind)
    { }
    static SidebarItem forCategory(FileCategory category);
    static SidebarItem forSource(const QString &kind, const QString &name);
    static SidebarItem forCleanupKind(CleanupKind kind);
    static SidebarItem forSmartShelf(qint64 savedSearchID);
    static SidebarItem forLocation(qint64 rootID);

    Kind kind() const { return m_kind; }
    FileCategory categoryValue() const { return m_category; }
    CleanupKind cleanupKindValue() const { return m_cleanupKind; }
    const QString &sourceKind() const { return m_sourceKind; }
    const QString &sourceName() const { return m_sourceName; }
    // The saved-search id of a smart shelf, the root id of a location.
    qint64 id() const { return m_id; }

    QString title() const;
    // The name of the symbol drawn for the destination.
    QString symbol() const;
    DynamicColor tint() const;

    // A readable form for logs and test failures, such as "category(images)".
    QString debugName() const;

    friend bool operator==(const SidebarItem &a, const SidebarItem &b);
    friend bool operator!=(const SidebarItem &a, const SidebarItem &b) { return !(a == b); }

private:
    Kind m_kind = home;
    FileCategory m_category;
    CleanupKind m_cleanupKind;
    QString m_sourceKind;
    QString m_sourceName;
    qint64 m_id = 0;
};

size_t qHash(const SidebarItem &item, size_t seed = 0);

} // namespace folby

Q_DECLARE_METATYPE(folby::SidebarItem)
