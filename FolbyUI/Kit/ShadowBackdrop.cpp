/*
 * Keeps a sibling widget under its target and paints the shadow there. An event filter on the
 * target drives it: moves and resizes copy the geometry, while showing and restacking run
 * follow(), which also hooks up an opacity effect. Painting reuses a stored pixmap and applies the
 * current opacity on top, so a fade never redraws the shadow itself.
 */
#include "FolbyUI/Kit/ShadowBackdrop.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>

namespace folby {

// The target must already have its parent, which is taken over only once, here.
ShadowBackdrop::ShadowBackdrop(QWidget *target, Painter paint)
    : QWidget(target->parentWidget())
    , m_target(target)
    , m_paint(std::move(paint))
{
    setObjectName(target->objectName() + QStringLiteral(".shadow"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    target->installEventFilter(this);
    follow();
}

QRegion ShadowBackdrop::capsuleRegion(const QRect &capsule)
{
    const QRect r = capsule.adjusted(-1, -1, 1, 1);
    const int d = std::min(r.width(), r.height());
    if (d <= 0)
        return {};
    // A capsule of 100 × 30 widens to 102 × 32, so d is 32: a middle band 70 wide plus a disc at
    // each end. QRect::right() is the last pixel inside, hence the + 1.
    QRegion region(r.adjusted(d / 2, 0, -d / 2, 0));
    region += QRegion(QRect(r.left(), r.top(), d, d), QRegion::Ellipse);
    region += QRegion(QRect(r.right() + 1 - d, r.bottom() + 1 - d, d, d), QRegion::Ellipse);
    // For an upright capsule the band above comes out empty or nearly so, and this one joins the
    // discs instead.
    if (r.height() > d)
        region += QRegion(r.adjusted(0, d / 2, 0, -d / 2));
    return region;
}

void ShadowBackdrop::follow()
{
    if (!m_target)
        return;
    if (geometry() != m_target->geometry())
        setGeometry(m_target->geometry());
    setVisible(m_target->isVisible());
    if (!m_target->isVisible())
        return;
    stackUnder(m_target);
    // The effect is looked up each time, as it may be set after construction. Unique connections
    // keep repeated calls from piling up.
    if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(m_target->graphicsEffect())) {
        connect(fade, &QGraphicsOpacityEffect::opacityChanged, this, qOverload<>(&QWidget::update),
            Qt::UniqueConnection);
        connect(fade, &QGraphicsEffect::enabledChanged, this, qOverload<>(&QWidget::update),
            Qt::UniqueConnection);
    }
}

bool ShadowBackdrop::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            if (geometry() != m_target->geometry())
                setGeometry(m_target->geometry());
            break;
        case QEvent::Show:
        case QEvent::ZOrderChange:
            follow();
            break;
        case QEvent::Hide:
            // Also while the widget is being destroyed: nothing of it is read then.
            hide();
            break;
        default:
            break;
        }
    }
    // The base returns false, so the target still gets its events.
    return QWidget::eventFilter(watched, event);
}

void ShadowBackdrop::paintEvent(QPaintEvent *)
{
    if (!m_target || !m_paint)
        return;
    // Drawn once for each size and kept: the widget above it is painted again at every
    // change of what it shows, and the shadow with it, but the shadow does not change.
    const qreal dpr = devicePixelRatioF();
    // The scale is part of the key, so a move to a screen with another one redraws the shadow
    // sharply.
    if (m_drawn.isNull() || m_drawnFor != size() || m_drawn.devicePixelRatio() != dpr) {
        QPixmap drawn(size() * dpr);
        drawn.setDevicePixelRatio(dpr);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        m_paint(painter, rect());
        // Painting must end before the pixmap is moved away.
        painter.end();
        m_drawn = std::move(drawn);
        m_drawnFor = size();
    }
    QPainter p(this);
    if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(m_target->graphicsEffect());
        fade && fade->isEnabled())
        p.setOpacity(fade->opacity());
    p.drawPixmap(0, 0, m_drawn);
}

} // namespace folby
