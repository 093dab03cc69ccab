/*
 * Builds the general pane as a scrolling column of form sections and keeps its controls in step
 * with what is stored. Appearance, tray and naming choices are written to the settings or the
 * model, and a change made elsewhere comes back through the settings' change signal, which updates
 * the control for that key. The login and pause switches work differently: after a click they ask
 * the system or the model for the state that really holds and show that. Controls get their first
 * values before their signals are connected, so building the pane stores nothing.
 */
#include "FolbyUI/Settings/GeneralSettings.h"

#include "FolbyCore/AutoNameMode.h"
#include "FolbyCore/Logging.h"
#include "FolbyCore/Settings.h"
#include "FolbyUI/Desktop/GlobalHotKey.h"
#include "FolbyUI/Desktop/SystemAccess.h"
#include "FolbyUI/Desktop/TrayHost.h"
#include "FolbyUI/Desktop/Updater.h"
#include "FolbyUI/Kit/Keycap.h"
#include "FolbyUI/Kit/SwitchToggle.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Settings/AppearancePicker.h"
#include "FolbyUI/Settings/FormSection.h"
#include "FolbyUI/Settings/UpdatesSection.h"
#include "FolbyUI/Theme/Theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace folby {

namespace {

// The switch writes this key and syncFromSettings compares against it. A missing value reads as
// true in both places that load it.
const QString kMenuBar = QStringLiteral("menuBarEnabled");

// The object name goes on the switch, not on the row around it, so a lookup by name finds the
// control itself.
QWidget *switchRow(const QString &title, SwitchToggle *toggle, const QString &name)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *label = new ThemedLabel(title, Theme::text);
    label->setFont(Theme::bodyFont());
    label->setBuddy(toggle);
    line->addWidget(label);
    line->addStretch(1);
    line->addWidget(toggle);
    toggle->setObjectName(name);
    return row;
}

} // namespace

QString GeneralSettings::shortcutText() { return QStringLiteral("Shift+Super+Space"); }

QString GeneralSettings::noTrayCaption() { return TrayHost::noTrayCaption(); }

QString GeneralSettings::noShortcutCaption()
{
    return QStringLiteral("This desktop doesn\u2019t let applications use a global shortcut. "
                          "Quick Find opens from %1.")
        .arg(TrayHost::quickFindPlace());
}

QString GeneralSettings::shortcutCaption()
{
    // The keys Quick Find really answers to: Return opens, Ctrl+Return shows the file
    // in the file manager, Ctrl+Y previews.
    return QStringLiteral("Opens a search panel over any app. \u21B5 opens, Ctrl+\u21B5 shows in "
                          "Files, Ctrl+Y previews.");
}

GeneralSettings::GeneralSettings(AppModel &model, QWidget *parent)
    : QScrollArea(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("settings.general"));
    setFrameShape(QFrame::NoFrame);
    // The content follows the width of the pane. With the horizontal bar switched off, long
    // captions wrap instead of scrolling sideways.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("settings.general.content"));
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(16);
    Settings &settings = model.settings();

    // Appearance.
    auto *appearance = new FormSection(QStringLiteral("Appearance"));
    m_appearance = new AppearancePicker(AppearanceSetting::stored(settings));
    // The picker has already marked the clicked tile by the time this runs, so all that is left is
    // to save the choice.
    connect(m_appearance, &AppearancePicker::chosen, this,
        [this](AppearanceSetting setting) { setting.save(m_model.settings()); });
    appearance->addRow(m_appearance);
    column->addWidget(appearance);

    // Login and tray. (There is no dock on this desktop to show an icon in, so the
    // dock switch has nothing to change and is not shown.)
    auto *switches = new FormSection;
    m_login = new SwitchToggle(QStringLiteral("Open Folby at login"));
    m_login->showValue(launchAtLoginEnabled());
    // Connected after the first value is shown; the other way round, showing it could run
    // changeLogin and write the login item.
    connect(m_login, &QAbstractButton::toggled, this, &GeneralSettings::changeLogin);
    switches->addRow(switchRow(
        QStringLiteral("Open Folby at login"), m_login, QStringLiteral("settings.openAtLogin")));
    // Has to follow the login row directly, because a caption joins the last row added. It stays
    // empty and hidden until changeLogin has a problem to report.
    m_loginProblem = switches->addCaption({});
    m_loginProblem->setObjectName(QStringLiteral("settings.openAtLoginProblem"));
    m_loginProblem->setColor(Theme::danger);
    m_loginProblem->hide();
    m_tray = new SwitchToggle(QStringLiteral("Show Quick Find in the tray"));
    m_tray->showValue(settings.boolValue(kMenuBar, true));
    connect(m_tray, &QAbstractButton::toggled, this,
        [this](bool on) { m_model.settings().setValue(kMenuBar, on); });
    switches->addRow(switchRow(
        QStringLiteral("Show Quick Find in the tray"), m_tray, QStringLiteral("settings.menuBar")));
    if (!TrayHost::isAvailable())
        switches->addCaption(noTrayCaption())->setObjectName(QStringLiteral("settings.noTray"));
    column->addWidget(switches);

    // Auto-name.
    auto *autoName = new FormSection(QStringLiteral("Auto-name"));
    m_autoName = new QComboBox;
    m_autoName->setObjectName(QStringLiteral("settings.autoNameMode"));
    m_autoName->setAccessibleName(QStringLiteral("Screenshots and downloads"));
    // The raw value travels with each entry as its data. The handler below reads the chosen mode
    // from it, and syncFromSettings finds the entry to show by it.
    for (const AutoNameMode mode : AutoNameMode::allCases())
        m_autoName->addItem(mode.title(), mode.rawValue());
    autoName->addLabeledRow(QStringLiteral("Screenshots and downloads"), m_autoName);
    m_autoNameText = autoName->addCaption({});
    m_autoNameText->setObjectName(QStringLiteral("settings.autoNameExplanation"));
    // The activated signal comes from a user's choice and not from setCurrentIndex, so
    // syncFromSettings can change the entry without writing the mode back.
    connect(m_autoName, &QComboBox::activated, this, [this](int index) {
        const QString tag = m_autoName->itemData(index).toString();
        // A tag that names no known mode falls back to Suggest.
        m_model.setAutoNameMode(AutoNameMode::fromRawValue(tag).value_or(AutoNameMode::Suggest));
        // Reads the mode back at once, so the entry and the explanation show what is stored
        // without waiting for a change signal.
        syncFromSettings(AutoNameMode::settingsKey());
    });
    column->addWidget(autoName);

    // Quick Find.
    auto *quickFind = new FormSection(QStringLiteral("Quick Find"));
    // Where a global shortcut is impossible, the section gets no keycap row, and the caption added
    // below becomes the content of a row of its own.
    if (GlobalHotKey::isPossible()) {
        auto *cap = new Keycap(shortcutText(), Keycap::Look::outlined);
        cap->setObjectName(QStringLiteral("shortcutKeycap"));
        quickFind->addLabeledRow(QStringLiteral("Shortcut"), cap);
        quickFind->addCaption(shortcutCaption())
            ->setObjectName(QStringLiteral("settings.shortcutCaption"));
    }
    // Where the desktop gives no global shortcut, the section says so.
    ThemedLabel *unavailable = quickFind->addCaption(QString());
    unavailable->setObjectName(QStringLiteral("settings.shortcutUnavailable"));
    const auto syncHotKey = [unavailable] {
        // Where shortcuts are impossible, the fixed explanation takes the place of any failure
        // reason. Where they are possible, the label shows the reason registration failed, or is
        // hidden when there is none.
        QString reason = GlobalHotKey::shared().failureReason();
        if (!GlobalHotKey::isPossible())
            reason = noShortcutCaption();
        unavailable->setText(reason);
        unavailable->setVisible(!reason.isEmpty());
    };
    syncHotKey();
    // The label is the context of the connection, so the connection ends with the label and the
    // captured pointer is not used after that.
    connect(&GlobalHotKey::shared(), &GlobalHotKey::registrationChanged, unavailable, syncHotKey);
    column->addWidget(quickFind);

    // Updates.
    auto *updates = new FormSection(QStringLiteral("Updates"));
    updates->addRow(new UpdatesSection(Updater::shared()));
    column->addWidget(updates);

    // Background work.
    auto *background = new FormSection(QStringLiteral("Background work"));
    m_pause = new SwitchToggle(QStringLiteral("Pause scanning and text recognition"));
    m_pause->showValue(model.paused());
    // The model offers a toggle, so the switch's own new value is not passed on. Reading the state
    // back afterwards corrects the switch if the two had drifted apart.
    connect(m_pause, &QAbstractButton::toggled, this, [this] {
        m_model.togglePause();
        m_pause->showValue(m_model.paused());
    });
    background->addRow(switchRow(QStringLiteral("Pause scanning and text recognition"), m_pause,
        QStringLiteral("settings.pause")));
    background->addCaption(QStringLiteral("Folby also pauses on its own in power-saver mode, "
                                          "below 20% battery, or when your computer is hot."));
    column->addWidget(background);
    column->addStretch(1);
    // The scroll area takes ownership of the content and, through it, of the sections.
    setWidget(content);

    // Covers pausing and resuming from outside this pane.
    connect(
        &model, &AppModel::pausedChanged, this, [this] { m_pause->showValue(m_model.paused()); });
    connect(&settings, &Settings::changed, this, &GeneralSettings::syncFromSettings);
    // The other controls were given their values when they were created; this fills in the naming
    // mode and its explanation.
    syncFromSettings(AutoNameMode::settingsKey());
}

// Updates just the control that belongs to the changed key and ignores keys this pane does not
// show. The parameter has to be the key itself, since the change signal is connected here
// directly.
void GeneralSettings::syncFromSettings(const QString &key)
{
    Settings &settings = m_model.settings();
    if (key == AppearanceSetting::key) {
        m_appearance->setSelection(AppearanceSetting::stored(settings));
    } else if (key == kMenuBar) {
        m_tray->showValue(settings.boolValue(kMenuBar, true));
    } else if (key == AutoNameMode::settingsKey()) {
        const AutoNameMode mode = AutoNameMode::current(settings);
        m_autoName->setCurrentIndex(m_autoName->findData(mode.rawValue()));
        m_autoNameText->setText(mode.explanation());
    }
}

// Asks for the change, then checks what came of it. If turning it on reports success but the
// system still says off, the switch goes back to off and a message appears below it. An earlier
// message is hidden only when the call succeeded and the state matches the request.
void GeneralSettings::changeLogin(bool on)
{
    const Result<void> outcome = setLaunchAtLogin(on);
    // The switch shows what the system holds now, not what was asked for.
    const bool actual = launchAtLoginEnabled();
    m_login->showValue(actual);
    if (outcome.isOk() && actual == on) {
        m_loginProblem->hide();
        return;
    }
    // A failed write was logged where it failed; a write that did not stick is not.
    if (outcome.isOk())
        qCWarning(lcUi) << "settings: open at login" << on << "did not take effect";
    // A call that failed brings its own error text; one that succeeded without effect has none, so
    // a fixed sentence stands in.
    const QString reason
        = outcome.isOk() ? QStringLiteral("The login item did not change.") : outcome.error();
    m_loginProblem->setText(reason);
    m_loginProblem->show();
}

} // namespace folby
