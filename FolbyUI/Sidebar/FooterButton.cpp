/*
 * A self-painted icon button that shows either its symbol or a turning ring. The spinning flag and
 * the widget's visibility together decide whether the timer runs; syncTimer() is called after a
 * change of either. The timer only asks for repaints, and paintEvent() takes the ring's angle from
 * the clock, so late or skipped ticks do not slow the turn.
 */
#include "FolbyUI/Sidebar/FooterButton.h"

#include "FolbyUI/Kit/Motion.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace folby {

FooterButton::FooterButton(const QString &symbol, const QString &help, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_timer(new QTimer(this))
{
    setHelp(help);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setFixedSize(30, 26);
    // About 12 repaints a second, each turning the ring by some 29 degrees.
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void FooterButton::setSymbol(const QString &symbol)
{
    if (symbol != m_symbol) {
        m_symbol = symbol;
        update();
    }
}

void FooterButton::setHelp(const QString &help)
{
    setToolTip(help);
    setAccessibleName(help);
}

void FooterButton::setSpinning(bool spinning)
{
    if (spinning == m_spinning)
        return;
    m_spinning = spinning;
    syncTimer();
    update();
}

void FooterButton::syncTimer()
{
    // The spinner turns only while shown, and stands still when motion is reduced.
    if (m_spinning && isVisible())
        m_timer->start();
    else
        m_timer->stop();
}

void FooterButton::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    // isVisible() is already true when the event arrives, so a spin set while hidden starts
    // turning here.
    syncTimer();
}

void FooterButton::hideEvent(QHideEvent *event)
{
    QAbstractButton::hideEvent(event);
    syncTimer();
}

void FooterButton::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FooterButton::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void FooterButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = Theme::appearanceOf(this);
    const QRectF r = rect();
    const bool hover = m_hovering && m_hoverEffect;
    // Keyboard focus gets the same wash, even where the hover look is turned off.
    if (hover || hasFocus()) {
        QPainterPath shape;
        shape.addRoundedRect(r, 7, 7);
        p.fillPath(shape, Theme::text.withOpacity(0.07).resolve(a));
    }
    const QRectF glyph(r.center().x() - 7.5, r.center().y() - 7.5, 15, 15);
    if (!m_spinning) {
        Symbols::paint(p, glyph, m_symbol, (hover ? Theme::text : Theme::textSecondary).resolve(a));
        return;
    }
    // A small spinner: a three-quarter ring turning once a second.
    const qreal turn = reduceMotion() ? 0.0 : (QDateTime::currentMSecsSinceEpoch() % 1000) / 1000.0;
    const QRectF ring = glyph.adjusted(2, 2, -2, -2);
    p.setPen(QPen(Theme::textTertiary.withOpacity(0.35).resolve(a), 1.6));
    p.drawEllipse(ring);
    p.setPen(QPen(Theme::textSecondary.resolve(a), 1.6, Qt::SolidLine, Qt::RoundCap));
    // drawArc() counts in sixteenths of a degree, counter-clockwise, so the minus turns the ring
    // clockwise. At 250 ms into a second the start is -1440, a quarter turn.
    p.drawArc(ring, int(-turn * 360 * 16), 270 * 16);
}

} // namespace folby
