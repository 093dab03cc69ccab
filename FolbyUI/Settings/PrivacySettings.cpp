/*
 * Lays out three fixed sections of text, on the network, the local data and the handling of files,
 * in one scrolling column. The content is built once in the constructor and depends on no setting
 * or model. Its single control, the "Show in Files" button, leads to the static method that
 * reveals the data directory.
 */
#include "FolbyUI/Settings/PrivacySettings.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyUI/Desktop/ShowInFiles.h"
#include "FolbyUI/Kit/SymbolGlyph.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Settings/FormSection.h"
#include "FolbyUI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace folby {

void PrivacySettings::showLibraryInFinder() { ShowInFiles::reveal({ DataDirectory::root() }); }

PrivacySettings::PrivacySettings(QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("settings.privacy"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // The content is resized to the width of the viewport, so the pane scrolls only up and down.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(16);

    auto *network = new FormSection(QStringLiteral("Network"));
    auto *promise = new QWidget;
    auto *line = new QHBoxLayout(promise);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto *mark = new SymbolGlyph(QStringLiteral("checkmark.shield.fill"), 16, Theme::accent);
    mark->setMargin(0);
    line->addWidget(mark);
    auto *promiseText
        = new ThemedLabel(QStringLiteral("Your files never leave this computer."), Theme::accent);
    promiseText->setFont(Theme::bodyFont());
    // The stretch gives the text all the spare width and keeps the mark beside it at the left
    // edge.
    line->addWidget(promiseText, 1);
    network->addRow(promise);
    column->addWidget(network);

    auto *local = new FormSection(QStringLiteral("On this computer"));
    auto *show = new QPushButton(QStringLiteral("Show in Files"));
    show->setObjectName(QStringLiteral("privacy.showLibrary"));
    // The visible text leaves out what is shown, because the row's label says it; a screen reader
    // that lands on the button gets the whole phrase.
    show->setAccessibleName(QStringLiteral("Show library and text index in Files"));
    // The slot is static, so the pane serves only as the connection's context: the connection ends
    // when the pane is destroyed.
    connect(show, &QPushButton::clicked, this, &PrivacySettings::showLibraryInFinder);
    local->addLabeledRow(QStringLiteral("Library and text index"), show);
    local->addCaption(QStringLiteral("Text recognition runs on this computer. Document text is "
                                     "read from the files themselves."));
    column->addWidget(local);

    auto *safety = new FormSection(QStringLiteral("Safety"));
    auto *safetyText = FormSection::caption(QStringLiteral(
        "Folby never deletes files. Clean Up and Duplicates move files to the Trash, and "
        "History can put every one back. Folby never touches the system, apps' insides "
        "or files that are open."));
    safetyText->setObjectName(QStringLiteral("privacy.safety"));
    safety->addRow(safetyText);
    column->addWidget(safety);
    // The stretch takes up spare height, so the sections stay together at the top.
    column->addStretch(1);
    // The scroll area takes ownership of the content here, after its layout has been filled.
    setWidget(content);
}

} // namespace folby
