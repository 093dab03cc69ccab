/*
 * Moves the model into and out of the search layout and keeps the list of recent searches. A
 * search from another screen enters the layout first, then sets the text and remembers it. The
 * mode flag in the model makes entering twice or leaving twice harmless. Each change to the recent
 * list is made in the model and then written to the settings from there.
 */
#include "FolbyUI/Model/SearchModeController.h"

#include "FolbyCore/SearchTokens.h"
#include "FolbyUI/Kit/FutureResult.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/ModelReads.h"
#include "FolbyUI/Model/ViewSettings.h"

namespace folby {

SearchModeController::SearchModeController(AppModel &model)
    : m_model(model)
{ }

void SearchModeController::enterSearchMode()
{
    if (m_model.isSearchMode())
        return;
    m_model.setIsSearchMode(true);
    m_model.setColumnVisibility(ColumnVisibility::detailOnly);
    if (m_model.selection().kind() != SidebarItem::search)
        m_model.setSelection(SidebarItem::search);
    refreshSuggestions();
}

void SearchModeController::exitSearchMode()
{
    if (!m_model.isSearchMode())
        return;
    m_model.setIsSearchMode(false);
    m_model.setSearchText(QString());
    m_model.setColumnVisibility(ColumnVisibility::all);
    // If another sidebar item has been chosen meanwhile, that choice stands; only the search item
    // gives way to the earlier selection.
    if (m_model.selection().kind() == SidebarItem::search)
        m_model.setSelection(m_model.previousSelection());
}

void SearchModeController::search(const QString &text)
{
    if (!m_model.isSearchMode())
        enterSearchMode();
    m_model.setSearchText(text);
    rememberSearch(text);
}

void SearchModeController::rememberSearch(const QString &text)
{
    const QString trimmed = AppModel::trimmedSpaces(text);
    // Counted after trimming, so a single letter with spaces around it is not remembered.
    if (SearchTokens::characterCount(trimmed) < 2)
        return;
    // An earlier entry that differs only in case makes way for the new spelling: with "invoice"
    // and "pdf" stored, "Invoice" gives "Invoice", "pdf".
    m_model.editRecentSearches([&](QStringList &list) {
        list.removeIf(
            [&](const QString &s) { return s.compare(trimmed, Qt::CaseInsensitive) == 0; });
    });
    m_model.editRecentSearches([&](QStringList &list) {
        list.prepend(trimmed);
        // With eight entries held, a new one makes nine and the oldest, at the end, is cut.
        if (list.size() > recentLimit)
            list.resize(recentLimit);
    });
    ViewSettings(m_model.settings()).setRecentSearches(m_model.recentSearches());
}

void SearchModeController::forgetRecentSearch(const QString &text)
{
    // Matches the exact spelling, unlike rememberSearch, so the caller passes the text as it is
    // stored.
    m_model.editRecentSearches([&](QStringList &list) { list.removeAll(text); });
    ViewSettings(m_model.settings()).setRecentSearches(m_model.recentSearches());
}

void SearchModeController::refreshSuggestions()
{
    // Two computations may overlap; whichever finishes last sets the list.
    onResult(&m_model, m_model.reads().suggestionCounts(SearchSuggestion::builtIn()),
        [this](const SuggestionList &rows) { m_model.setSuggestions(rows); });
}

} // namespace folby
