/*
 * Turns a click into a change of the model's column visibility and paints the button by hand. A
 * click only writes to the model; the tooltip and accessible name change when the model's signal
 * comes back to sync(), so they also follow a change made elsewhere. The pointer events keep the
 * hover flag that painting reads.
 */
#include "FolbyUI/Sidebar/SidebarToggleButton.h"

#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace folby {

SidebarToggleButton::SidebarToggleButton(AppModel &model, bool inToolbar, QWidget *parent)
    : QAbstractButton(parent)
    , m_model(model)
    , m_inToolbar(inToolbar)
{
    setObjectName(inToolbar ? u"sidebarToggle"_s : u"sidebarHide"_s);
    setCursor(Qt::PointingHandCursor);
    // Only the toolbar form can be reached with Tab, and paintEvent() shows its focus with the
    // same wash as hovering.
    setFocusPolicy(inToolbar ? Qt::TabFocus : Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setFixedSize(sizeHint());
    // The key itself belongs to the View menu's command of the same action.
    connect(this, &QAbstractButton::clicked, this, [this] { toggle(m_model); });
    connect(&model, &AppModel::columnVisibilityChanged, this, &SidebarToggleButton::sync);
    // The signal reports later changes only, so the first labels are set here.
    sync();
}

void SidebarToggleButton::toggle(AppModel &model)
{
    // Every value other than detailOnly counts as shown and leads to detailOnly.
    model.setColumnVisibility(model.columnVisibility() == ColumnVisibility::detailOnly
            ? ColumnVisibility::all
            : ColumnVisibility::detailOnly);
}

void SidebarToggleButton::sync()
{
    const bool hidden = m_model.columnVisibility() == ColumnVisibility::detailOnly;
    setToolTip(hidden ? u"Show sidebar (Ctrl+Alt+S)"_s : u"Hide sidebar (Ctrl+Alt+S)"_s);
    setAccessibleName(hidden ? u"Show sidebar"_s : u"Hide sidebar"_s);
}

QSize SidebarToggleButton::sizeHint() const { return m_inToolbar ? QSize(30, 28) : QSize(30, 28); }

void SidebarToggleButton::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SidebarToggleButton::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SidebarToggleButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = Theme::appearanceOf(this);
    const QRectF r = rect();
    if (m_inToolbar) {
        // The toolbar's own button look: a rounded wash under the pointer or while down.
        if (m_hovering || isDown() || hasFocus()) {
            QPainterPath shape;
            shape.addRoundedRect(r.adjusted(1, 1, -1, -1), 6, 6);
            p.fillPath(shape, Theme::fill.resolve(a));
        }
    } else if (m_hovering) {
        // The shorter side sets the diameter: at 30 by 28 the circle is 28 wide, centred, with 1
        // left free on either side.
        const qreal d = qMin(r.width(), r.height());
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::text.withOpacity(0.07).resolve(a));
        p.drawEllipse(QRectF(r.center().x() - d / 2, r.center().y() - d / 2, d, d));
    }
    const ThemeColor tint = m_hovering ? Theme::text : Theme::textSecondary;
    const qreal s = 15;
    Symbols::paint(p, QRectF(r.center().x() - s / 2, r.center().y() - s / 2, s, s),
        u"sidebar.left"_s, tint.resolve(a));
}

} // namespace folby
