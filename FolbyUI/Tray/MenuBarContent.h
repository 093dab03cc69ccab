#pragma once

#include "FolbyStore/FileTotals.h"
#include "FolbyUI/Model/SidebarItem.h"

#include <QDateTime>
#include <QLocale>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace folby {

class AppModel;
class SwitchToggle;
class ThemedLabel;

// What the tray icon shows when clicked: a small panel, 290 wide, with the library's
// state, a row that opens Quick Find, what was moved to the Trash today (since local
// midnight) and what could still be freed, the "Pause scanning" switch, and buttons to
// open Folby or its settings, restart and quit. The header, the "You can free" link and
// the switch follow the model live; today's figure is read each time the panel shows.
class MenuBarContent : public QWidget
{
    Q_OBJECT
public:
    struct Hooks
    {
        // Brings the main window forward (and selects a destination when given).
        std::function<void(std::optional<SidebarItem>)> openMainWindow;
        std::function<void()> openSettings;
        std::function<void()> showQuickFind;
        std::function<void()> restart;
        std::function<void()> quit;
    };

    MenuBarContent(AppModel &model, Hooks hooks, QWidget *parent = nullptr);

    // "Scanning…", "Paused" or "<n> files · up to date" (always "files").
    static QString statusLine(
        bool indexing, bool paused, qint64 totalCount, const QLocale &locale = QLocale());
    // "Nothing cleaned yet" below one byte, else the short size and " freed".
    static QString todayLine(qint64 bytes);
    // Local midnight of `now`'s day.
    static QDateTime startOfToday(const QDateTime &now = QDateTime::currentDateTime());

    FileTotals today() const { return m_today; }
    // Reads today's freed bytes again (the panel does it each time it shows).
    void loadToday();

signals:
    void todayLoaded();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();

    AppModel &m_model;
    Hooks m_hooks;
    FileTotals m_today;
    int m_todayGeneration = 0;
    ThemedLabel *m_status;
    ThemedLabel *m_todayText;
    QAbstractButton *m_free;
    SwitchToggle *m_pause;
};

} // namespace folby
