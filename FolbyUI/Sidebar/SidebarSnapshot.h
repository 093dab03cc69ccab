#pragma once

#include "FolbyUI/Model/ModelTypes.h"

namespace folby {

class AppModel;

// The model fields the sidebar's rows are computed from, copied at one moment, so the
// rows can be decided (and tested) without the model or any widget.
struct SidebarSnapshot
{
    CategoryStatMap categoryStats;
    qint64 screenshotCount = 0;
    qint64 largeCount = 0;
    SourceStatList sourceStats;
    qint64 sensitiveCount = 0;
    qint64 reclaimableBytes = 0; // the clean-up cards together, each file once
    DuplicateGroupList exactGroups;
    qint64 renameSuggestionCount = 0;
    SavedSearchList savedSearches;
    RootList roots;

    static SidebarSnapshot of(const AppModel &model);
};

} // namespace folby
