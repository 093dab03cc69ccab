/*
 * Shows the version and, when the updater has no controller, a note below it that this build does
 * not check for updates. All of it happens in the constructor: the updater is asked once and not
 * kept, so a later change in it does not reach a section already built.
 */
#include "FolbyUI/Settings/UpdatesSection.h"

#include "FolbyUI/Desktop/Updater.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace folby {

UpdatesSection::UpdatesSection(Updater &updater, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("updatesSection"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    // The header is the settings section's own ("Updates"), like every other section's.
    auto *row = new QHBoxLayout;
    auto *label = new ThemedLabel(QStringLiteral("Version"), Theme::text);
    label->setFont(Theme::bodyFont());
    auto *value = new ThemedLabel(updater.versionText(), Theme::textSecondary);
    value->setObjectName(QStringLiteral("updatesVersion"));
    value->setFont(Theme::bodyFont());
    // Mouse selection lets the user copy the version text.
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(label);
    // The stretch pushes the version to the right edge, away from its label.
    row->addStretch(1);
    row->addWidget(value);
    layout->addLayout(row);

    if (!updater.hasController()) {
        auto *note = new ThemedLabel(
            QStringLiteral("This build doesn\u2019t check for updates."), Theme::textSecondary);
        note->setObjectName(QStringLiteral("updatesUnavailable"));
        note->setFont(Theme::plainFont(11.5));
        layout->addWidget(note);
    }
}

} // namespace folby
