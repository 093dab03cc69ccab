#pragma once

#include "FolbyCore/IndexRoot.h"
#include "FolbyCore/QuerySpec.h"
#include "FolbyCore/ResultSort.h"
#include "FolbyStore/SavedSearch.h"
#include "FolbyUI/Model/SidebarItem.h"

#include <QList>

#include <optional>

namespace folby {

// The query whose files a destination lists; none for the destinations that show a
// screen of their own (home, review screens, history). Pure: everything it reads is
// passed in.
class DestinationSpec
{
public:
    DestinationSpec() = delete;

    static std::optional<QuerySpec> of(const SidebarItem &item,
        const QList<SavedSearch> &savedSearches, const QList<IndexRoot> &roots,
        const QuerySpec &searchSpec, std::optional<ResultSort> sortOverride);
};

} // namespace folby
