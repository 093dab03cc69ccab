#pragma once

#include "FolbyUI/Theme/ThemeColor.h"

#include <QString>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace folby {

class ThemedLabel;

// The frame the tidy screens of the detail area share: a borderless vertical scroll
// area filling the screen with one padded column inside, and a title row of an icon
// tile, the title and a subtitle.
namespace ScreenPage {

struct Page
{
    QScrollArea *scroll;
    QVBoxLayout *column;
};
// Fills `screen` with the scroll area; the column's items are `spacing` apart.
Page scrolling(QWidget *screen, int spacing);

struct Header
{
    QHBoxLayout *row; // trailing buttons go at its end
    ThemedLabel *subtitle;
};
Header header(
    const QString &symbol, ThemeColor tint, const QString &title, const QString &subtitle = {});

} // namespace ScreenPage

} // namespace folby
