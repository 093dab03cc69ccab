/*
 * Draws a detected value as a pill with a symbol and acts on it when clicked. The click passes the
 * button's own copy of the chip to the static activate(), which opens or copies depending on the
 * kind. The function that opens URLs is one object shared by all chips, so replacing it affects
 * buttons that already exist.
 */
#include "FolbyUI/Inspector/ChipButton.h"

#include "FolbyCore/Logging.h"
#include "FolbyUI/Desktop/FileOpener.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>

namespace folby {

namespace {
constexpr int kPadX = 8, kPadY = 4, kSymbol = 11, kGap = 4;
QFont chipFont() { return Theme::plainFont(11, QFont::Medium); }

// Returns a reference to the one stored function, which is what lets setUrlOpener() assign through
// it. An empty function must not be stored: calling it throws std::bad_function_call.
std::function<void(const QUrl &)> &opener()
{
    static std::function<void(const QUrl &)> open = [](const QUrl &url) { FileOpener::open(url); };
    return open;
}
} // namespace

ChipButton::ChipButton(const DetectedChips &chip, QWidget *parent)
    : QAbstractButton(parent)
    , m_chip(chip)
{
    setObjectName(QStringLiteral("detectedChip"));
    setText(chip.title());
    setAccessibleName(chip.title());
    setToolTip(chip.value);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, [this] { activate(m_chip); });
}

void ChipButton::activate(const DetectedChips &chip)
{
    switch (chip.kind) {
    case DetectedChips::Kind::link:
    case DetectedChips::Kind::email:
        if (const std::optional<QUrl> url = chip.url())
            opener()(*url);
        break;
    case DetectedChips::Kind::phone:
    // These kinds go to the clipboard and do not reach the opener.
    case DetectedChips::Kind::tracking:
        QGuiApplication::clipboard()->clear();
        QGuiApplication::clipboard()->setText(chip.value);
        break;
    }
}

void ChipButton::setUrlOpener(std::function<void(const QUrl &)> open)
{
    opener() = std::move(open);
}

QSize ChipButton::minimumSizeHint() const
{
    const QFontMetrics fm(chipFont());
    // Counts at most 60 pixels of text: an advance of 100 gives 8 + 11 + 4 + 60 + 8 = 91 here and
    // 131 in sizeHint(). Between the two, paintEvent() elides.
    return QSize(kPadX + kSymbol + kGap + std::min(fm.horizontalAdvance(text()), 60) + kPadX,
        sizeHint().height());
}

QSize ChipButton::sizeHint() const
{
    const QFontMetrics fm(chipFont());
    return QSize(kPadX + kSymbol + kGap + fm.horizontalAdvance(text()) + kPadX,
        kPadY + qMax(fm.height(), kSymbol) + kPadY);
}

void ChipButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = Theme::color(Theme::accentSoft, this);
    if (isDown())
        fill = fill.darker(108);
    p.setPen(hasFocus() ? QPen(Theme::color(Theme::accent, this), 1) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const QColor ink = Theme::color(Theme::accentDeep, this);
    Symbols::paint(
        p, QRectF(kPadX, (height() - kSymbol) / 2.0, kSymbol, kSymbol), m_chip.symbol(), ink);
    p.setFont(chipFont());
    p.setPen(ink);
    const int textX = kPadX + kSymbol + kGap;
    // The 2 extra pixels keep a chip at its size hint from eliding: at 131 wide the room is 131 -
    // 23 - 8 + 2 = 102 for a text of 100.
    const int room = width() - textX - kPadX + 2;
    p.drawText(QRect(textX, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetrics(chipFont()).elidedText(text(), Qt::ElideMiddle, room));
}

} // namespace folby
