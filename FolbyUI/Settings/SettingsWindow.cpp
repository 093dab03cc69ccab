#include "FolbyUI/Settings/SettingsWindow.h"

#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Shell/UpdatesSection.h"
#include "FolbyUI/Shell/Updater.h"
#include "FolbyUI/Theme/Theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace folby {

SettingsWindow::SettingsWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Folby Settings"));
    resize(520, 360);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    auto *note = new ThemedLabel(
        QStringLiteral("Locations, clean-up and privacy settings are not in this build yet."),
        Theme::textSecondary);
    note->setObjectName(QStringLiteral("settingsPending"));
    note->setFont(Theme::bodyFont());
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addWidget(new UpdatesSection(Updater::shared()));
    layout->addStretch(1);
}

void SettingsWindow::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::color(Theme::background, this));
}

} // namespace folby
