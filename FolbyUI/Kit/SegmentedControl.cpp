/*
 * Serves two kinds of control, told apart by whether m_look holds a value. Without a look, the
 * control paints its options, turns clicks and arrow keys into an index, and passes them through
 * setCurrentIndex, which alone changes the choice and signals it. With a look, it paints only the
 * track, and Segment buttons in its layout paint themselves and keep their own checked state. In
 * that mode the index and its signal play no part.
 */
#include "FolbyUI/Kit/SegmentedControl.h"

#include "FolbyUI/Theme/Theme.h"

#include "FolbyUI/Theme/Symbols.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace folby {

namespace {

// One segment of a segment-button track: a title, in the popover look after an optional
// symbol; the chosen one lies raised on the track.
class Segment : public QAbstractButton
{
public:
    Segment(SegmentedControl::Look look, const QString &title, const QString &symbol)
        : m_look(look)
        , m_symbol(symbol)
    {
        setText(title);
        setAccessibleName(title);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // The card font is set on the widget because both its size hint and its painting read
        // font(). Popover segments take the focus by Tab but not by a click.
        if (look == SegmentedControl::Look::card)
            setFont(Theme::plainFont(12, QFont::Medium));
        else
            setFocusPolicy(Qt::TabFocus);
        // Segments share spare width in the row but keep their height.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        if (m_look == SegmentedControl::Look::card)
            return QSize(76, QFontMetrics(font()).height() + 10);
        const qreal title = QFontMetricsF(font()).horizontalAdvance(text());
        // 18 is the 13-pixel symbol with a gap of 5, and 16 is the side padding. A title 40 wide
        // with a symbol asks for 40 + 18 + 16 = 74.
        return QSize(qCeil(title + (m_symbol.isEmpty() ? 0 : 18) + 16), 24);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_look == SegmentedControl::Look::card)
            paintCard(p);
        else
            paintPopover(p);
    }

private:
    void paintCard(QPainter &p)
    {
        if (isChecked()) {
            p.setPen(QPen(Theme::color(Theme::hairline, this), 1));
            p.setBrush(Theme::color(Theme::surfaceRaised, this));
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 6, 6);
        }
        p.setPen(Theme::color(isChecked() ? Theme::text : Theme::textSecondary, this));
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

    void paintPopover(QPainter &p)
    {
        const Appearance a = Theme::appearanceOf(this);
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        if (isChecked()) {
            // The pill stands out of the track in both looks: white on the light
            // track, a lighter grey with a faint edge on the dark one.
            QPainterPath shape;
            shape.addRoundedRect(r, 5, 5);
            // Drawn before the pill and half a pixel lower, so only a thin edge of the shadow
            // shows below it.
            p.fillPath(shape.translated(0, 0.5), QColor(0, 0, 0, a == Appearance::dark ? 70 : 24));
            p.fillPath(shape, ThemeColor::pair(0xFFFFFF, 0x454B49).resolve(a));
            if (a == Appearance::dark) {
                p.setPen(QPen(QColor(255, 255, 255, 22), 1));
                p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4.5, 4.5);
            }
        } else if (hasFocus()) {
            QPainterPath shape;
            shape.addRoundedRect(r, 5, 5);
            p.fillPath(shape, Theme::text.withOpacity(0.05).resolve(a));
        }
        const QColor colour = (isChecked() ? Theme::text : Theme::textSecondary).resolve(a);
        const QFont f = Theme::plainFont(12, isChecked() ? QFont::DemiBold : QFont::Normal);
        const qreal titleWidth = QFontMetricsF(f).horizontalAdvance(text());
        const qreal total = titleWidth + (m_symbol.isEmpty() ? 0 : 18);
        // Symbol and title are centred as one group. In a segment 80 wide, a title of 40 with a
        // symbol totals 58, so the symbol starts at 11 and the title at 29.
        qreal x = r.center().x() - total / 2;
        if (!m_symbol.isEmpty()) {
            Symbols::paint(p, QRectF(x, r.center().y() - 6.5, 13, 13), m_symbol, colour);
            x += 18;
        }
        p.setFont(f);
        p.setPen(colour);
        // The extra pixel leaves room for rounding in the measured width.
        p.drawText(QRectF(x, r.top(), titleWidth + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
            text());
    }

    SegmentedControl::Look m_look;
    QString m_symbol;
};

} // namespace

SegmentedControl::SegmentedControl(Look look, QWidget *parent)
    : QWidget(parent)
    , m_look(look)
    , m_width(0)
{
    auto *row = new QHBoxLayout(this);
    // The popover track shows one pixel round its segments; the card segments reach its edge and
    // inset their own raised shape.
    const int inset = look == Look::popover ? 1 : 0;
    row->setContentsMargins(inset, inset, inset, inset);
    row->setSpacing(0);
}

// Returns null for a control made from options, so callers must know which constructor was used.
// The new segment belongs to the track once it is in the layout, and is neither checked nor put in
// a group here.
QAbstractButton *SegmentedControl::addSegment(const QString &title, const QString &symbol)
{
    if (!m_look)
        return nullptr;
    auto *segment = new Segment(*m_look, title, symbol);
    // The cast holds because the constructor that sets a look installs a QHBoxLayout.
    static_cast<QHBoxLayout *>(layout())->addWidget(segment);
    return segment;
}

SegmentedControl::SegmentedControl(QStringList options, int width, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_width(width)
{
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // m_look is empty here, so sizeHint gives the requested width and a height of 24.
    setFixedSize(sizeHint());
    setAccessibleDescription(m_options.join(QStringLiteral(", ")));
}

// An index out of range or equal to the current one is dropped without a signal, which the arrow
// keys rely on at both ends. The first option is current from the start, so choosing index 0 on a
// new control signals nothing. The index is stored before the signal, so receivers read the new
// value.
void SegmentedControl::setCurrentIndex(int index)
{
    if (index < 0 || index >= m_options.size() || index == m_current)
        return;
    m_current = index;
    update();
    emit currentIndexChanged(index);
}

QSize SegmentedControl::sizeHint() const
{
    return m_look ? QWidget::sizeHint() : QSize(m_width, 24);
}

void SegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    // An empty optional equals neither look, so a control made from options falls through to the
    // painting below.
    if (m_look == Look::card) {
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::color(Theme::fill, this));
        p.drawRoundedRect(r, 8, 8);
        return;
    }
    if (m_look == Look::popover) {
        QPainterPath shape;
        shape.addRoundedRect(r, 7, 7);
        // A wash of the text colour, so the track shows on any card behind it.
        p.fillPath(shape, Theme::color(Theme::text.withOpacity(0.08), this));
        return;
    }
    QPainterPath track;
    track.addRoundedRect(r, 7, 7);
    p.fillPath(track, Theme::color(Theme::fill, this));
    // The lower bound of 1 avoids dividing by zero when the list is empty. At a width of 240 with
    // three options, the second spans 80 to 160 and its raised shape 82 to 158.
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
    // The empty list must be ruled out before the division below.
    if (m_look || m_options.isEmpty()) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const qreal w = qreal(width()) / m_options.size();
    // At a width of 240 with three options, x = 170 gives 2.125 and so index 2. The clamp keeps a
    // press at the very edge in range.
    setCurrentIndex(std::clamp(int(event->position().x() / w), 0, int(m_options.size()) - 1));
}

void SegmentedControl::keyPressEvent(QKeyEvent *event)
{
    if (m_look)
        QWidget::keyPressEvent(event);
    else if (event->key() == Qt::Key_Left)
        setCurrentIndex(m_current - 1);
    else if (event->key() == Qt::Key_Right)
        setCurrentIndex(m_current + 1);
    else
        QWidget::keyPressEvent(event);
}

} // namespace folby
