#pragma once

#include "FolbyUI/Model/DetailScreenWidget.h"
#include "FolbyUI/Shell/DetailRouting.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace folby {

class AppModel;

// The detail column of the main window: the one screen the current destination shows,
// chosen by DetailRouting from the model's selection (and, for search, its text).
// One screen per screen type: moving between destinations of the same type (one
// category to another, Recents to a location, one clean-up kind to another) keeps the
// screen and tells it the new destination; a change of type replaces the screen with a
// new one, except Home, which is kept hidden while another screen shows and comes back
// as it was left, brought up to date, and the two screens of a search (its home and its
// results), each kept hidden while the other shows. The first results screen is built
// ahead, a moment after the view shows.
class DetailView : public QWidget
{
    Q_OBJECT
public:
    explicit DetailView(AppModel &model, QWidget *parent = nullptr);

    DetailScreenWidget *currentScreen() const { return m_screen; }
    std::optional<DetailScreen> currentType() const { return m_type; }

signals:
    void screenReplaced();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // How long after the view shows the results screen is built ahead.
    static constexpr int buildAheadDelayMs = 500;

    void route();
    void scheduleSpareResults();
    void buildSpareResults();

    AppModel &m_model;
    QVBoxLayout *m_layout;
    QPointer<DetailScreenWidget> m_screen;
    QPointer<DetailScreenWidget> m_home; // Home while another screen shows
    // The search's other screen (its home or its results) while one of them shows; its
    // results while Home shows, the field emptied out of search mode.
    QPointer<DetailScreenWidget> m_searchTurn;
    DetailScreen m_searchTurnType = DetailScreen::home;
    // A results screen built ahead, hidden, for the first route to the results; once
    // one has been built (ahead or not), no other is built ahead.
    QPointer<DetailScreenWidget> m_spareResults;
    bool m_resultsBuilt = false;
    bool m_spareScheduled = false;
    std::optional<DetailScreen> m_type;
};

} // namespace folby
