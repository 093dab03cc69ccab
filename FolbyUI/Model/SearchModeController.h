#pragma once

#include <QString>

namespace folby {

class AppModel;

// The search layout (sidebar hidden, results or the search home), searches handed over
// from other screens, the recent searches kept in the settings and the example
// searches that find something in the user's index.
class SearchModeController
{
public:
    explicit SearchModeController(AppModel &model);

    static constexpr int recentLimit = 8;

    void enterSearchMode();
    void exitSearchMode();
    void search(const QString &text);
    void rememberSearch(const QString &text);
    void forgetRecentSearch(const QString &text);
    void refreshSuggestions();

private:
    AppModel &m_model;
};

} // namespace folby
