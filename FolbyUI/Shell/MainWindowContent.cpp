#include "FolbyUI/Shell/MainWindowContent.h"

#include "FolbyCore/Logging.h"
#include "FolbyCore/Settings.h"
#include "FolbyUI/Kit/EmptyStateView.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Shell/RenameSheet.h"
#include "FolbyUI/Shell/RootView.h"

#include <QFileDialog>

namespace folby {

MainWindowContent::MainWindowContent(AppModel &model, QWidget *parent)
    : QStackedWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("mainContent"));
    connect(&model, &AppModel::onboardingNeededChanged, this, &MainWindowContent::choose);
    connect(&model.settings(), &Settings::changed, this, [this](const QString &key) {
        if (key == welcomeSeenKey)
            choose();
    });
    connect(&model, &AppModel::renameTargetChanged, this, &MainWindowContent::syncRename);
    choose();
}

RenameSheet *MainWindowContent::renameSheet() const { return m_sheet; }
RootView *MainWindowContent::rootView() const { return m_root; }

void MainWindowContent::choose()
{
    const bool welcomeSeen = m_model.settings().boolValue(welcomeSeenKey, false);
    Screen next = Screen::root;
    if (m_model.onboardingNeeded())
        next = welcomeSeen ? Screen::onboarding : Screen::welcome;
    QWidget *widget = nullptr;
    switch (next) {
    case Screen::welcome:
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
    setCurrentWidget(widget);
    // A screen left behind is not coming back in this order; let it go.
    if (next != Screen::welcome && m_welcome)
        m_welcome->deleteLater();
    if (next == Screen::root && m_onboarding)
        m_onboarding->deleteLater();
}

QWidget *MainWindowContent::makeWelcome()
{
    auto *welcome = new EmptyStateView(QStringLiteral("sparkles"),
        QStringLiteral("Welcome to Folby"),
        QStringLiteral("Folby keeps a searchable index of your files and helps you tidy them up. "
                       "Nothing is ever deleted outright, and every action can be put back."),
        QStringLiteral("Continue"), [this] {
            if (!m_model.settings().setValue(welcomeSeenKey, true))
                qCWarning(lcUi) << "welcome: could not write" << m_model.settings().filePath();
            choose();
        });
    welcome->setObjectName(QStringLiteral("welcome"));
    return welcome;
}

QWidget *MainWindowContent::makeOnboarding()
{
    // The guided first run (scope, scan, reveal) is not in this build: one folder
    // picker stands in, and the chosen folders are indexed at once.
    auto *onboarding = new EmptyStateView(QStringLiteral("folder.badge.plus"),
        QStringLiteral("Choose folders to index"),
        QStringLiteral("The guided first run is not in this build yet. Pick a folder and "
                       "Folby indexes it right away."),
        QStringLiteral("Choose Folder\u2026"), [this] {
            const QString folder = QFileDialog::getExistingDirectory(window(),
                QStringLiteral("Choose a Folder"), QDir::homePath());
            if (folder.isEmpty())
                return;
            m_model.addFolders({ folder });
            m_model.setOnboardingNeeded(false);
        });
    onboarding->setObjectName(QStringLiteral("onboarding"));
    return onboarding;
}

void MainWindowContent::syncRename()
{
    const OptionalFile &target = m_model.renameTarget();
    if (!target || m_sheet)
        return;
    auto *sheet = new RenameSheet(*target, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &RenameSheet::renameRequested, this,
        [this](const FileItem &item, const QString &name) { m_model.rename(item, name); });
    connect(sheet, &QDialog::finished, this, [this] { m_model.setRenameTarget(std::nullopt); });
    m_sheet = sheet;
    sheet->open();
}

} // namespace folby
