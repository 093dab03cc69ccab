/*
 * Chooses one of three screens from two facts, whether the model needs onboarding and whether the
 * welcome was seen, and builds a screen only when it is first wanted. choose() runs at the start
 * and after a change of either fact. The rename sheet runs beside this: a target in the model
 * opens it, and its closing clears the target.
 */
#include "FolbyUI/Shell/MainWindowContent.h"

#include "FolbyCore/Logging.h"
#include "FolbyCore/Settings.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Onboarding/OnboardingView.h"
#include "FolbyUI/Onboarding/WelcomeScreen.h"
#include "FolbyUI/Shell/RenameSheet.h"
#include "FolbyUI/Shell/RootView.h"

namespace folby {

MainWindowContent::MainWindowContent(AppModel &model, QWidget *parent)
    : QStackedWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("mainContent"));
    connect(&model, &AppModel::onboardingNeededChanged, this, &MainWindowContent::choose);
    // Settings report each change by key; the other keys have no bearing on the screen.
    connect(&model.settings(), &Settings::changed, this, [this](const QString &key) {
        if (key == welcomeSeenKey)
            choose();
    });
    connect(&model, &AppModel::renameTargetChanged, this, &MainWindowContent::syncRename);
    choose();
}

RenameSheet *MainWindowContent::renameSheet() const { return m_sheet; }
void MainWindowContent::choose()
{
    // A setting that was never written counts as not seen. It matters only while onboarding is
    // needed; otherwise the root view is chosen whatever it says.
    const bool welcomeSeen = m_model.settings().boolValue(welcomeSeenKey, false);
    Screen next = Screen::root;
    if (m_model.onboardingNeeded())
        next = welcomeSeen ? Screen::onboarding : Screen::welcome;
    QWidget *widget = nullptr;
    switch (next) {
    case Screen::welcome:
        // The pointer turns null when the widget is deleted, so a screen wanted again after that
        // is built anew.
        if (!m_welcome)
            addWidget(m_welcome = makeWelcome());
        widget = m_welcome;
        break;
    case Screen::onboarding:
        if (!m_onboarding)
            addWidget(m_onboarding = makeOnboarding());
        widget = m_onboarding;
        break;
    case Screen::root:
        if (!m_root)
            addWidget(m_root = new RootView(m_model));
        widget = m_root;
        break;
    }
    m_screen = next;
    // The switch comes before the old screens are released. They go through deleteLater because
    // choose() can run inside the welcome screen's own callback, which an immediate delete would
    // destroy while it runs.
    setCurrentWidget(widget);
    // A screen left behind is not coming back in this order; let it go.
    if (next != Screen::welcome && m_welcome)
        m_welcome->deleteLater();
    if (next == Screen::root && m_onboarding)
        m_onboarding->deleteLater();
}

QWidget *MainWindowContent::makeWelcome()
{
    // choose() reads the setting back and does not assume that the write worked.
    return new WelcomeScreen([this] {
        if (!m_model.settings().setValue(welcomeSeenKey, true))
            qCWarning(lcUi) << "welcome: could not write" << m_model.settings().filePath();
        choose();
    });
}

QWidget *MainWindowContent::makeOnboarding() { return new OnboardingView(m_model); }

void MainWindowContent::syncRename()
{
    // Clearing the target when the sheet finishes can signal this method again; it then finds no
    // target and stops. While a sheet is up, a new target opens no second one.
    const OptionalFile &target = m_model.renameTarget();
    if (!target || m_sheet)
        return;
    auto *sheet = new RenameSheet(*target, this);
    // Deletion on close also empties m_sheet, which lets the next target open a sheet.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &RenameSheet::renameRequested, this,
        [this](const FileItem &item, const QString &name) { m_model.rename(item, name); });
    connect(sheet, &QDialog::finished, this, [this] { m_model.setRenameTarget(std::nullopt); });
    m_sheet = sheet;
    // open() returns at once, so the outcome arrives only through the signals connected above.
    sheet->open();
}

} // namespace folby
