/*
 * Draws one sidebar destination and ties it to the model's selection. The model is the source of
 * the selected state: a click sets the selection there, and the change signal makes the row
 * compare it with its own item again. The size hints and paintEvent share the same spacing
 * constants, fonts and trailingWidth(), so a change to the layout has to be made in both places.
 * setSpec() lets the same widget take new content.
 */
#include "FolbyUI/Sidebar/SidebarRow.h"

#include "FolbyUI/Kit/IconTile.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/PaintBands.h"
#include "FolbyUI/Theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace folby {

namespace {

// From the left, 7 of padding, the 24 tile and the gap of 10 put the start of the title at 41.
constexpr qreal kPadX = 7, kTile = 24, kGap = 10, kMinSpacer = 4;

// Scales the alpha the colour already has instead of replacing it: 0.5 scaled by 0.86 gives 0.43.
QColor alpha(QColor c, qreal a)
{
    c.setAlphaF(float(c.alphaF() * a));
    return c;
}

QFont titleFont(bool selected)
{
    return Theme::plainFont(13, selected ? QFont::DemiBold : QFont::Normal);
}

// Used for measuring and for drawing alike; with two different fonts the figure would not fit the
// box reserved for it.
QFont trailingFont(SidebarTrailing::Kind kind)
{
    switch (kind) {
    case SidebarTrailing::count:
        return Theme::monospacedDigits(Theme::plainFont(11, QFont::Medium));
    case SidebarTrailing::badge:
        return Theme::monospacedDigits(Theme::plainFont(11, QFont::DemiBold));
    case SidebarTrailing::attention:
        return Theme::monospacedDigits(Theme::plainFont(10.5, QFont::Bold));
    case SidebarTrailing::none:
        break;
    }
    return Theme::plainFont(11);
}

// The width the figure takes, capsule padding included.
qreal trailingWidth(const SidebarTrailing &t)
{
    if (t.kind == SidebarTrailing::none)
        return 0;
    const qreal text = QFontMetricsF(trailingFont(t.kind)).horizontalAdvance(t.displayText());
    // The 12 is 6 of padding on each side of the centred text, so a text 20 wide takes a capsule
    // of 32.
    return t.kind == SidebarTrailing::attention ? text + 12 : text;
}

} // namespace

SidebarRow::SidebarRow(AppModel &model, SidebarRowSpec spec, QWidget *parent)
    : QAbstractButton(parent)
    , m_model(model)
    , m_spec(std::move(spec))
{
    setObjectName(u"sidebarRow."_s + m_spec.item.debugName());
    setAccessibleName(m_spec.title);
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus); // rows are not a list: the arrow keys do not move
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { m_model.setSelection(m_spec.item); });
    connect(&m_model, &AppModel::selectionChanged, this, &SidebarRow::followSelection);
    // The row's item may already be the selection when the row is created, and no signal comes for
    // that.
    followSelection();
}

void SidebarRow::setSpec(const SidebarRowSpec &spec)
{
    if (spec == m_spec)
        return;
    m_spec = spec;
    setAccessibleName(m_spec.title);
    // A new title or figure changes both size hints, so the layout has to ask for them again.
    updateGeometry();
    update();
}

bool SidebarRow::isSelected() const { return m_model.selection() == m_spec.item; }

void SidebarRow::followSelection()
{
    // The selected state is read by assistive technology as "checked".
    const bool selected = isSelected();
    // setChecked() does nothing on a button that is not checkable, so this call must come first.
    // Rows that are not selected are left non-checkable, and so are not presented as unchecked
    // boxes.
    setCheckable(selected);
    setChecked(selected);
    update();
}

QSize SidebarRow::sizeHint() const
{
    // Measured in the heavier font of a selected row even when the row is not selected, so the
    // hint stays the same as the selection moves. A title 60 wide without a figure gives 14 + 24 +
    // 10 + 60 + 4 = 112.
    const qreal title = QFontMetricsF(titleFont(true)).horizontalAdvance(m_spec.title);
    return QSize(
        qCeil(2 * kPadX + kTile + kGap + title + kMinSpacer + trailingWidth(m_spec.trailing)),
        rowHeight);
}

QSize SidebarRow::minimumSizeHint() const
{
    // The title is left out because paintEvent can elide it; the tile and the figure keep their
    // full width. Without a figure this is 52.
    return QSize(
        qCeil(2 * kPadX + kTile + kGap + kMinSpacer + trailingWidth(m_spec.trailing)), rowHeight);
}

void SidebarRow::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    update();
}

void SidebarRow::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SidebarRow::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SidebarRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = Theme::appearanceOf(this);
    const bool selected = isSelected();
    const QRectF r = rect();

    // Selection wins over hovering, so the pointer does not change the wash of a selected row.
    const qreal wash = selected ? 0.075 : (m_hovering ? 0.04 : 0.0);
    if (wash > 0) {
        QPainterPath shape;
        shape.addRoundedRect(r, 9, 9);
        const QColor color = Theme::text.withOpacity(wash).resolve(a);
        paintInBands(p, r, [&](QPainter &band) { band.fillPath(shape, color); });
    }

    const DynamicColor tint = m_spec.item.tint();
    const QColor tileColor = tint.resolved(a == Appearance::dark);
    const QRectF tile(kPadX, (r.height() - kTile) / 2, kTile, kTile);
    IconTile::paint(p, tile, m_spec.symbol, tileColor, selected);

    const qreal figure = trailingWidth(m_spec.trailing);
    const qreal titleLeft = tile.right() + kGap;
    // In a row 240 wide with a figure of 30, the title ends at 240 - 7 - 30 - 4 = 199 and has 158
    // to use; the figure's box then spans 203 to 233.
    qreal titleRight = r.width() - kPadX;
    if (figure > 0)
        titleRight -= figure + kMinSpacer;
    const QFont font = titleFont(selected);
    p.setFont(font);
    p.setPen(alpha(Theme::text.resolve(a), selected ? 1.0 : 0.86));
    // The lower bound of 0 matters when the row is narrower than its tile and figure, where the
    // difference turns negative.
    const QString title = QFontMetricsF(font).elidedText(
        m_spec.title, Qt::ElideRight, qMax<qreal>(0, titleRight - titleLeft));
    p.drawText(QRectF(titleLeft, 0, qMax<qreal>(0, titleRight - titleLeft), r.height()),
        Qt::AlignVCenter | Qt::AlignLeft, title);

    if (figure <= 0)
        return;
    const SidebarTrailing &t = m_spec.trailing;
    const QRectF box(r.width() - kPadX - figure, 0, figure, r.height());
    p.setFont(trailingFont(t.kind));
    switch (t.kind) {
    case SidebarTrailing::count:
        p.setPen(Theme::textTertiary.resolve(a));
        p.drawText(box, Qt::AlignVCenter | Qt::AlignRight, t.displayText());
        break;
    case SidebarTrailing::badge:
        p.setPen(Theme::accentDeep.resolve(a));
        p.drawText(box, Qt::AlignVCenter | Qt::AlignRight, t.displayText());
        break;
    case SidebarTrailing::attention: {
        // The height comes from the painter's current font, so the trailing font must be set
        // before this. Half the height as the radius gives fully round ends.
        const qreal h = QFontMetricsF(p.font()).height() + 2;
        const QRectF capsule(box.left(), (r.height() - h) / 2, box.width(), h);
        QPainterPath shape;
        shape.addRoundedRect(capsule, h / 2, h / 2);
        p.fillPath(shape, Theme::warning.withOpacity(0.14).resolve(a));
        p.setPen(Theme::warning.resolve(a));
        p.drawText(capsule, Qt::AlignCenter, t.displayText());
        break;
    }
    case SidebarTrailing::none:
        break;
    }
}

} // namespace folby
