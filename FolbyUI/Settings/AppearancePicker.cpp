/*
 * Draws the appearance tiles and keeps one of them marked as selected. A tile is a checkable
 * button that paints itself from its setting, its selected flag and the current theme. A click
 * runs through the picker: it first updates its own selection and marks the tiles to match, then
 * emits the signal that tells the owner. Setting the selection from code takes the same path
 * without the signal, so an owner can mirror a stored value without being told about it again.
 */
#include "FolbyUI/Settings/AppearancePicker.h"

#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace folby {

namespace {

// The system preview in paintEvent splits this width into two halves written as 46, so a new width
// needs those numbers changed with it.
constexpr qreal kPreviewW = 92;
constexpr qreal kPreviewH = 58;

struct Miniature
{
    QColor background, sidebar, accent, content;
};

const Miniature kLight { QColor(0xF6F7F6), QColor(0xEDF1EF), QColor(0x0E9F86), QColor(0xE4E7E6) };
const Miniature kDark { QColor(0x1D201F), QColor(0x181B1A), QColor(0x0E9F86), QColor(0x2C302E) };

// A miniature window: the background, a sidebar strip and a column of an accent bar
// and two content bars, inset by 6 with 4 between.
void paintMiniature(QPainter &p, const QRectF &full, const Miniature &m)
{
    p.fillRect(full, m.background);
    const QRectF inner = full.adjusted(6, 6, -6, -6);
    auto bar = [&p](const QRectF &r, const QColor &c) {
        QPainterPath path;
        path.addRoundedRect(r, 2, 2);
        p.fillPath(path, c);
    };
    // For a full preview of 92 by 58 the inner area runs from 6 to 86 across. The sidebar ends at
    // 28, the column starts at 32 and the content bars are 54 wide. In a half of 46 the content
    // bars shrink to 8, but the accent bar keeps its width of 30 and runs past the edge, so the
    // caller has to clip.
    bar(QRectF(inner.left(), inner.top(), 22, inner.height()), m.sidebar);
    const qreal x = inner.left() + 22 + 4;
    const qreal w = inner.right() - x;
    bar(QRectF(x, inner.top(), 30, 6), m.accent);
    bar(QRectF(x, inner.top() + 10, w, 14), m.content);
    bar(QRectF(x, inner.top() + 28, w, 14), m.content);
}

} // namespace

AppearanceTile::AppearanceTile(AppearanceSetting setting, QWidget *parent)
    : QAbstractButton(parent)
    , m_setting(setting)
{
    setObjectName(QStringLiteral("appearance.") + setting.rawValue());
    setAccessibleName(setting.title() + QStringLiteral(" appearance"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Makes the checked state available to accessibility. It also means Qt toggles that state on
    // each click, before the clicked signal, which setSelected then puts right.
    setCheckable(true);
}

QString AppearanceTile::symbolFor(AppearanceSetting setting)
{
    switch (setting.value()) {
    case AppearanceSetting::system:
        return QStringLiteral("circle.lefthalf.filled");
    case AppearanceSetting::light:
        return QStringLiteral("sun.max");
    case AppearanceSetting::dark:
        return QStringLiteral("moon");
    }
    return {};
}

// The checked state is set ahead of the early return on purpose. Clicking the tile that is already
// selected makes Qt uncheck it while m_selected is still true; returning first would leave it
// reported as unchecked.
void AppearanceTile::setSelected(bool selected)
{
    // The selected trait, as screen readers know it (a click may have toggled it).
    setChecked(selected);
    if (m_selected == selected)
        return;
    m_selected = selected;
    QAccessibleEvent event(this, QAccessible::StateChanged);
    QAccessible::updateAccessibility(&event);
    update();
}

// Measured in DemiBold whether or not the tile is selected, so selecting a tile does not change
// its size. The title starts at 1 + 58 + 7 = 66, and the hint leaves one pixel below it.
QSize AppearanceTile::sizeHint() const
{
    const QFontMetrics fm(Theme::plainFont(12, QFont::DemiBold));
    return QSize(int(kPreviewW) + 2, int(kPreviewH) + 7 + fm.height() + 2);
}

void AppearanceTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF preview(1, 1, kPreviewW, kPreviewH);
    QPainterPath clip;
    clip.addRoundedRect(preview, 9, 9);
    // The clip and the shift to the preview's corner are for the miniature alone; the restore
    // below brings back widget coordinates for the border and title.
    p.save();
    p.setClipPath(clip);
    p.translate(preview.topLeft());
    const QRectF local(0, 0, kPreviewW, kPreviewH);
    switch (m_setting.value()) {
    case AppearanceSetting::light:
        paintMiniature(p, local, kLight);
        break;
    case AppearanceSetting::dark:
        paintMiniature(p, local, kDark);
        break;
    case AppearanceSetting::system:
        // Two miniatures side by side, each in its own half.
        p.setClipRect(QRectF(0, 0, 46, kPreviewH), Qt::IntersectClip);
        paintMiniature(p, QRectF(0, 0, 46, kPreviewH), kLight);
        // Replaces the clip of the left half with the whole rounded shape again; intersecting the
        // right half with the left one would leave nothing to paint. The path is in widget
        // coordinates, so it is shifted back to suit the translated painter.
        p.setClipPath(clip.translated(-preview.topLeft()));
        p.setClipRect(QRectF(46, 0, 46, kPreviewH), Qt::IntersectClip);
        paintMiniature(p, QRectF(46, 0, 46, kPreviewH), kDark);
        break;
    }
    p.restore();
    // The border, inside the shape.
    const qreal line = m_selected ? 2.5 : 1.0;
    QPainterPath border;
    // A pen straddles its path, so the path is inset by half the line. At 2.5 the inset is 1.25
    // and the corner radius 7.75, which keeps the outer edge on the preview's outline.
    border.addRoundedRect(
        preview.adjusted(line / 2, line / 2, -line / 2, -line / 2), 9 - line / 2, 9 - line / 2);
    p.setPen(QPen(Theme::color(m_selected ? Theme::accent : Theme::hairline, this), line));
    p.drawPath(border);
    if (hasFocus()) {
        p.setPen(QPen(Theme::color(Theme::accent.withOpacity(0.5), this), 1.5, Qt::DotLine));
        p.drawPath(clip);
    }

    // The title with its symbol, centred under the preview.
    const QFont font = Theme::plainFont(12, m_selected ? QFont::DemiBold : QFont::Normal);
    const QColor color = Theme::color(m_selected ? Theme::text : Theme::textSecondary, this);
    const QFontMetricsF fm(font);
    const QString title = m_setting.title();
    const qreal symbol = 12;
    const qreal total = symbol + 4 + fm.horizontalAdvance(title);
    const qreal top = preview.bottom() + 7;
    // Symbol, gap and title are centred as one group. In a tile 94 wide with a title of 40, the
    // group takes 56 and starts at 19, and the title at 35.
    qreal x = (width() - total) / 2;
    Symbols::paint(p, QRectF(x, top + (fm.height() - symbol) / 2, symbol, symbol),
        symbolFor(m_setting), color);
    x += symbol + 4;
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRectF(x, top, fm.horizontalAdvance(title) + 1, fm.height()),
        Qt::AlignLeft | Qt::AlignVCenter, title);
}

AppearancePicker::AppearancePicker(AppearanceSetting selection, QWidget *parent)
    : QWidget(parent)
    , m_selection(selection)
{
    setObjectName(QStringLiteral("appearancePicker"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(14);
    for (const AppearanceSetting setting : AppearanceSetting::allCases()) {
        // Created without a parent; adding it to the row below makes the picker its owner.
        auto *tile = new AppearanceTile(setting);
        tile->setSelected(setting.rawValue() == selection.rawValue());
        connect(tile, &QAbstractButton::clicked, this, [this, setting] {
            // The selection changes before the signal goes out, so a receiver that asks for
            // selection() gets the new setting.
            setSelection(setting);
            emit chosen(setting);
        });
        m_tiles << tile;
        row->addWidget(tile);
    }
    row->addStretch(1);
}

void AppearancePicker::setSelection(AppearanceSetting selection)
{
    m_selection = selection;
    for (AppearanceTile *tile : m_tiles)
        tile->setSelected(tile->setting().rawValue() == selection.rawValue());
}

// Gives null when no tile carries the setting.
AppearanceTile *AppearancePicker::tile(AppearanceSetting setting) const
{
    for (AppearanceTile *t : m_tiles) {
        if (t->setting() == setting)
            return t;
    }
    return nullptr;
}

} // namespace folby
