/*
 * Builds the shared parts of a screen from plain Qt widgets and returns pointers to the pieces
 * callers go on using. The structs own nothing: the widgets belong to their Qt parents.
 */
#include "FolbyUI/Kit/ScreenPage.h"

#include "FolbyUI/Kit/IconTile.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Theme/Theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace folby {

ScreenPage::Page ScreenPage::scrolling(QWidget *screen, int spacing)
{
    // `screen` must not have a layout yet, since Qt refuses a second one.
    auto *outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The page follows the viewport's width, so the column's content has to fit it: there is no
    // horizontal bar to reach the rest.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(28, 22, 28, 22);
    column->setSpacing(spacing);
    scroll->setWidget(page);
    return { scroll, column };
}

ScreenPage::Header ScreenPage::header(
    const QString &symbol, ThemeColor tint, const QString &title, const QString &subtitle)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(new IconTile(symbol, tint, 42));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *titleLabel = new ThemedLabel(title, Theme::text);
    titleLabel->setObjectName(QStringLiteral("screenTitle"));
    titleLabel->setFont(Theme::titleFont());
    texts->addWidget(titleLabel);
    auto *subtitleLabel = new ThemedLabel(subtitle, Theme::textSecondary);
    subtitleLabel->setFont(Theme::plainFont(13));
    texts->addWidget(subtitleLabel);
    row->addLayout(texts, 1);
    // The row has no parent yet. The caller must add it to a layout, which then takes over the row
    // and its widgets.
    return { row, subtitleLabel };
}

} // namespace folby
