#include "FolbyUI/Kit/SegmentedControl.h"

#include "FolbyUI/Theme/Theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace folby {

SegmentedControl::SegmentedControl(QStringList options, int width, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_width(width)
{
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    setAccessibleDescription(m_options.join(QStringLiteral(", ")));
}

void SegmentedControl::setCurrentIndex(int index)
{
    if (index < 0 || index >= m_options.size() || index == m_current)
        return;
    m_current = index;
    update();
    emit currentIndexChanged(index);
}

QSize SegmentedControl::sizeHint() const { return QSize(m_width, 24); }

void SegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    QPainterPath track;
    track.addRoundedRect(r, 7, 7);
    p.fillPath(track, Theme::color(Theme::fill, this));
    const qreal w = r.width() / std::max<qsizetype>(1, m_options.size());
    const QFont font = Theme::plainFont(12, QFont::Medium);
    p.setFont(font);
    for (int i = 0; i < m_options.size(); ++i) {
        const QRectF seg(r.left() + i * w, r.top(), w, r.height());
        if (i == m_current) {
            QPainterPath chosen;
            const QRectF c = seg.adjusted(2, 2, -2, -2);
            chosen.addRoundedRect(c, 5.5, 5.5);
            p.fillPath(chosen.translated(0, 0.5), QColor(0, 0, 0, 22));
            p.fillPath(chosen, Theme::color(Theme::surfaceRaised, this));
        }
        p.setPen(Theme::color(i == m_current ? Theme::text : Theme::textSecondary, this));
        p.drawText(seg, Qt::AlignCenter, m_options[i]);
    }
    if (hasFocus()) {
        p.setPen(QPen(Theme::color(Theme::accent.withOpacity(0.6), this), 2));
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 7, 7);
    }
}

void SegmentedControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_options.isEmpty())
        return;
    const qreal w = qreal(width()) / m_options.size();
    setCurrentIndex(std::clamp(int(event->position().x() / w), 0, int(m_options.size()) - 1));
}

void SegmentedControl::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Left)
        setCurrentIndex(m_current - 1);
    else if (event->key() == Qt::Key_Right)
        setCurrentIndex(m_current + 1);
    else
        QWidget::keyPressEvent(event);
}

} // namespace folby
