#include "FolbyUI/Search/SuggestionTicker.h"

#include "FolbyUI/Kit/Motion.h"
#include "FolbyUI/Theme/Theme.h"

#include <QEasingCurve>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace folby {

namespace {

int g_stepInterval = 3200;

QFont tickerFont() { return Theme::plainFont(13.5, QFont::Medium); }

} // namespace

const QStringList &SuggestionTicker::examples()
{
    static const QStringList list {
        u"pdfs from gmail last week"_s,
        u"screenshots with wifi password"_s,
        u"videos bigger than 1 GB"_s,
        u"photos from my iPhone in 2024"_s,
        u"downloads never opened"_s,
        u"invoice from WhatsApp"_s,
        u"zip files older than 6 months"_s,
    };
    return list;
}

void SuggestionTicker::setStepInterval(int milliseconds) { g_stepInterval = milliseconds; }
SuggestionTicker::SuggestionTicker(QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
    , m_slide(new QVariantAnimation(this))
{
    setObjectName(u"suggestionTicker"_s);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(tickerFont());
    m_timer->setInterval(g_stepInterval);
    connect(m_timer, &QTimer::timeout, this, &SuggestionTicker::step);
    m_slide->setDuration(350);
    m_slide->setEasingCurve(QEasingCurve::InOutQuad);
    m_slide->setStartValue(0.0);
    m_slide->setEndValue(1.0);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toReal();
        update();
    });
}

void SuggestionTicker::setActive(bool active)
{
    // Reduce motion is read when the rotation would start: the example then stays.
    if (active && !reduceMotion())
        m_timer->start();
    else
        m_timer->stop();
}

bool SuggestionTicker::isRotating() const { return m_timer->isActive(); }

void SuggestionTicker::step()
{
    m_previous = m_index;
    m_index = (m_index + 1) % int(examples().size());
    m_progress = 0;
    m_slide->stop();
    m_slide->start();
    setAccessibleName(u"Try \u201c"_s + example() + u"\u201d"_s);
    emit indexChanged(m_index);
}

QSize SuggestionTicker::sizeHint() const
{
    const QFontMetricsF fm(tickerFont());
    return QSize(qCeil(fm.horizontalAdvance(u"Try \u201c"_s + examples().at(3) + u"\u201d"_s)),
        qCeil(fm.height()));
}

void SuggestionTicker::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setClipRect(rect());
    p.setFont(font());
    const QFontMetricsF fm(font());
    const QString lead = u"Try"_s;
    p.setPen(Theme::color(Theme::textTertiary, this));
    p.drawText(QRectF(0, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, lead);
    const qreal x = fm.horizontalAdvance(lead) + 4;
    const QRectF area(x, 0, width() - x, height());
    const QColor colour = Theme::color(Theme::textSecondary, this);
    auto quoted = [](int i) { return u"\u201c"_s + examples().at(i) + u"\u201d"_s; };
    auto draw = [&](int i, qreal dy, qreal opacity) {
        QColor c = colour;
        c.setAlphaF(float(c.alphaF() * opacity));
        p.setPen(c);
        p.drawText(area.translated(0, dy), Qt::AlignLeft | Qt::AlignVCenter,
            fm.elidedText(quoted(i), Qt::ElideNone, area.width()));
    };
    if (m_progress < 1) {
        // The old example leaves through the top while the new one rises from the bottom.
        draw(m_previous, -m_progress * height(), 1 - m_progress);
        draw(m_index, (1 - m_progress) * height(), m_progress);
    } else {
        draw(m_index, 0, 1);
    }
}

} // namespace folby
