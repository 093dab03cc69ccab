/*
 * Puts a small symbol and a fixed sentence into one unpadded row. The sentence is a public
 * constant, so other code can refer to the same wording.
 */
#include "FolbyUI/Kit/SafetyNote.h"

#include "FolbyUI/Kit/SymbolGlyph.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Theme/Theme.h"

#include <QHBoxLayout>

namespace folby {

const QString SafetyNote::text = QStringLiteral(
    "Nothing is deleted without asking. Files go to the Trash, and History can put them back.");

SafetyNote::SafetyNote(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("safetyNote"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Adding to the installed layout makes this widget the parent.
    row->addWidget(new SymbolGlyph(QStringLiteral("lock.shield"), 11.5, Theme::accent));
    auto *label = new ThemedLabel(text, Theme::textSecondary);
    label->setFont(Theme::plainFont(11.5));
    row->addWidget(label, 1);
}

} // namespace folby
