#pragma once

#include "FolbyUI/Model/DetailScreenWidget.h"

#include <QStringList>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace folby {

class AppModel;
class GlyphButton;
class TextRuns;
class ThemedLabel;
class TidyRing;

// The home dashboard: the tidy score with the date, headline and advice, a scan
// indicator or Refresh, then (while there are files or a crawl runs) the example
// questions, the statistic cards, the library shelves, the recent files and the
// clean-up and download-source cards; else an empty state that adds a first folder.
// Loads nothing itself: everything is the model's and follows it as it changes.
class HomeView : public DetailScreenWidget
{
    Q_OBJECT
public:
    explicit HomeView(AppModel &model, QWidget *parent = nullptr);

    // "Add Location…": picks folders (LocationPicker) and adds them all in one call.
    void addLocation();

    bool showsDashboard() const { return m_dashboard != nullptr; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshHeader();
    void refreshBody();
    void refreshShelves();

    AppModel &m_model;
    QScrollArea *m_scroll;
    QVBoxLayout *m_column;
    TidyRing *m_ring;
    ThemedLabel *m_date;
    TextRuns *m_headline;
    ThemedLabel *m_advice;
    QWidget *m_scanIndicator;
    ThemedLabel *m_scanText;
    GlyphButton *m_refresh;
    QWidget *m_dashboard = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_shelves = nullptr;
    // Changes the header missed while the screen was kept hidden.
    bool m_headerStale = false;
};

} // namespace folby
