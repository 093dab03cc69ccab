#pragma once

#include <QWidget>

class QTabWidget;

namespace folby {

class AppModel;
class CleanupSettings;
class GeneralSettings;
class LocationsSettings;
class PrivacySettings;

// The settings window: four tabs (General, Locations, Clean Up, Privacy) in a fixed
// 560 × 420 frame. The chosen tab is stored under "settingsTab" and the window opens
// on it again, also after a relaunch; a stored value that names no tab opens General.
// The panes take their initial state when the window is built.
class SettingsWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsWindow(AppModel &model, QWidget *parent = nullptr);

    static inline const QString tabKey = QStringLiteral("settingsTab");
    // "general", "locations", "cleanup", "privacy", in tab order.
    static const QStringList &tags();

    QTabWidget *tabs() const { return m_tabs; }
    QString currentTag() const;
    GeneralSettings *general() const { return m_general; }
    LocationsSettings *locations() const { return m_locations; }
    CleanupSettings *cleanup() const { return m_cleanup; }
    PrivacySettings *privacy() const { return m_privacy; }
    // Centres the window over `window` (the main window), kept whole on that window's
    // screen; with no window, on the screen under the pointer.
    void placeOver(const QWidget *window);
    // Where the top-left corner of a window's frame goes: the frame (the window's own
    // `size` with the window manager's `frame` margins around it) centred on `centre`,
    // moved whole into `area` where it fits.
    static QPoint placement(
        const QRect &area, const QPoint &centre, const QSize &size, const QMargins &frame);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    // A window that grows once its pane is laid out, or gains its frame once shown, is
    // moved back whole onto its screen.
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    QMargins frameMargins() const;
    void keepOnScreen();
    void updateTabIcons();

    AppModel &m_model;
    QTabWidget *m_tabs;
    GeneralSettings *m_general;
    LocationsSettings *m_locations;
    CleanupSettings *m_cleanup;
    PrivacySettings *m_privacy;
    // The frame margins last seen: the window manager adds its frame some time after
    // the window is shown, and the window is kept whole again when it does.
    QMargins m_margins;
};

} // namespace folby
