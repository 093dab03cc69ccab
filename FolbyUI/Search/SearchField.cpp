#include "FolbyUI/Search/SearchField.h"

#include "FolbyUI/Kit/Keycap.h"
#include "FolbyUI/Kit/Motion.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Search/SuggestionTicker.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace folby {

namespace {

constexpr int kGlyph = 22;
const QColor kMint(0x2B, 0xD3, 0xAE);

qint64 monotonicNow()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

QColor withAlpha(QColor c, qreal a)
{
    c.setAlphaF(float(qBound<qreal>(0, c.alphaF() * a, 1)));
    return c;
}

// The round "x" that empties the text; it never takes the focus from the field.
class ClearButton : public QAbstractButton
{
public:
    ClearButton()
    {
        setObjectName(u"searchClear"_s);
        setAccessibleName(u"Clear search"_s);
        setToolTip(u"Clear search"_s);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(18, 18);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::color(Theme::text.withOpacity(0.08), this));
        p.drawEllipse(QRectF(rect()));
        Symbols::paint(
            p, QRectF(4.5, 4.5, 9, 9), u"xmark"_s, Theme::color(Theme::textSecondary, this));
    }
};

class Glyph : public QWidget
{
public:
    Glyph()
    {
        setFixedSize(kGlyph, kGlyph);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        SearchField::paintGlyph(p, QRectF(rect()));
    }
};

} // namespace

SearchField::SearchField(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_clock(monotonicNow)
    , m_focusAnimation(new QVariantAnimation(this))
{
    setObjectName(u"searchBox"_s);
    setFixedSize(fieldWidth + 2 * shadowMargin, fieldHeight + 2 * shadowMargin);
    setAttribute(Qt::WA_Hover);
    m_appearedAt = m_clock();
    m_lastFocusToken = model.searchFocusToken();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(shadowMargin + 6, shadowMargin, shadowMargin + 8, shadowMargin);
    row->setSpacing(9);
    row->addWidget(new Glyph, 0, Qt::AlignVCenter);

    m_textArea = new QWidget;
    m_textArea->installEventFilter(this);
    m_edit = new QLineEdit(m_textArea);
    m_edit->setObjectName(u"searchField"_s);
    m_edit->setAccessibleName(u"Search your files in plain English"_s);
    m_edit->setFrame(false);
    m_edit->setFont(Theme::plainFont(13.5, QFont::Medium));
    m_edit->setTextMargins(0, 0, 0, 0);
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Base, Qt::transparent); // the capsule shows through
    m_edit->setPalette(palette);
    m_edit->installEventFilter(this);
    row->addWidget(m_textArea, 1);

    m_clear = new ClearButton;
    row->addWidget(m_clear, 0, Qt::AlignVCenter);
    m_keycap = new Keycap(u"Ctrl+F"_s);
    m_keycap->setObjectName(u"searchKeycap"_s);
    row->addWidget(m_keycap, 0, Qt::AlignVCenter);

    m_focusAnimation->setDuration(160);
    m_focusAnimation->setEasingCurve(QEasingCurve::OutQuad);
    connect(m_focusAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_focusLook = v.toReal();
        update();
    });

    // Every keystroke goes straight into the model; no delay, no trimming.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text != m_model.searchText())
            m_model.setSearchText(text);
    });
    connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        m_model.setSelectedIDs({});
        m_model.rememberSearch(m_model.searchText()); // untrimmed; the model trims
    });
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_model.setSearchText(QString()); });
    connect(&model, &AppModel::searchTextChanged, this, &SearchField::followText);
    // A focused control that hides (Done on the search screen, a card that opens another
    // screen) hands the focus on along the Tab chain, which may land here: only a Tab
    // from a control still shown is a person's.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *from, QWidget *to) {
        if (!m_tabPending)
            return;
        m_tabPending = false;
        if (to == m_edit && from && from->isVisible())
            enterUnlessJustShown();
    });
    connect(&model, &AppModel::searchFocusTokenChanged, this, [this] {
        if (m_model.searchFocusToken() == m_lastFocusToken)
            return;
        m_lastFocusToken = m_model.searchFocusToken();
        m_edit->setFocus(Qt::ShortcutFocusReason);
    });
    followText();
}

void SearchField::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(monotonicNow);
    m_appearedAt = m_clock();
}

void SearchField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_appearedAt = m_clock();
}

void SearchField::followText()
{
    const QString &text = m_model.searchText();
    if (m_edit->text() != text)
        m_edit->setText(text);
    const bool empty = text.isEmpty(); // exactly empty: one space already hides the ticker
    if (empty && !m_ticker) {
        m_ticker = new SuggestionTicker(m_textArea);
        m_ticker->setActive(!m_focused);
        m_ticker->show();
        m_edit->raise();
        layoutTextArea();
    } else if (!empty && m_ticker) {
        delete m_ticker;
        m_ticker = nullptr;
    }
    m_clear->setVisible(!empty);
    m_keycap->setVisible(empty);
}

void SearchField::setFocused(bool focused, Qt::FocusReason reason)
{
    if (focused == m_focused)
        return;
    m_focused = focused;
    if (m_ticker)
        m_ticker->setActive(!focused);
    m_focusAnimation->stop();
    if (reduceMotion()) {
        m_focusLook = focused ? 1 : 0;
        update();
    } else {
        m_focusAnimation->setStartValue(m_focusLook);
        m_focusAnimation->setEndValue(focused ? 1.0 : 0.0);
        m_focusAnimation->start();
    }
    if (!focused)
        return;
    // Only a person brings the field into search mode: a click, Tab, or the search
    // command. Focus the field gets back when its window is activated again or a popup
    // closes, or that it is handed by itself, leaves the screen as it is.
    if (!enteredByPerson(reason))
        return;
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
        m_tabPending = true; // the focusChanged that follows at once decides
        return;
    }
    enterUnlessJustShown();
}

void SearchField::enterUnlessJustShown()
{
    // Focus the window gives the field by itself in its first second does not enter
    // search mode, unless a focus request has been made since the model was created.
    const qint64 elapsed = m_clock() - m_appearedAt;
    if (elapsed > 1000 || m_model.searchFocusToken() > 0)
        m_model.enterSearchMode();
}

bool SearchField::enteredByPerson(Qt::FocusReason reason)
{
    switch (reason) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        return true;
    default:
        return false;
    }
}

bool SearchField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_textArea && event->type() == QEvent::Resize)
        layoutTextArea();
    if (watched != m_edit)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        setFocused(true, static_cast<QFocusEvent *>(event)->reason());
        break;
    case QEvent::MouseButtonPress:
        // A click in a field that already had the focus (handed back when the window
        // came to the front) is the person's own: it enters search mode.
        if (m_focused && !m_model.isSearchMode())
            m_model.enterSearchMode();
        break;
    case QEvent::FocusOut:
        setFocused(false);
        break;
    case QEvent::ShortcutOverride:
        // Escape belongs to the field while it has focus (not to a Done button).
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            if (!m_model.searchText().isEmpty()) {
                m_model.setSearchText(QString());
            } else {
                m_edit->clearFocus();
                setFocused(false);
                m_model.exitSearchMode();
            }
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void SearchField::layoutTextArea()
{
    const QRect area = m_textArea->rect();
    m_edit->setGeometry(area);
    if (m_ticker) {
        // The ticker's text starts where the field's own text starts.
        const int inset = 2;
        const int h = m_ticker->sizeHint().height();
        m_ticker->setGeometry(inset, (area.height() - h) / 2, area.width() - inset, h);
    }
}

void SearchField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutTextArea();
}

void SearchField::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QWidget::enterEvent(event);
}

void SearchField::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QWidget::leaveEvent(event);
}

void SearchField::paintGlyph(QPainter &p, const QRectF &tile)
{
    const qreal size = qMin(tile.width(), tile.height());
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(tile, size * 0.3, size * 0.3);
    QLinearGradient gradient(tile.topLeft(), tile.bottomRight());
    gradient.setColorAt(0, kMint);
    gradient.setColorAt(0.5, QColor(0x0E, 0x9F, 0x86));
    gradient.setColorAt(1, QColor(0x0A, 0x7A, 0x6A));
    p.fillPath(shape, gradient);
    const qreal glyph = size * 0.46;
    Symbols::paint(p,
        QRectF(tile.center().x() - glyph / 2, tile.center().y() - glyph / 2, glyph, glyph),
        u"magnifyingglass"_s, Qt::white);
    p.restore();
}

void SearchField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = Theme::appearanceOf(this);
    const QRectF capsule(shadowMargin, shadowMargin, fieldWidth, fieldHeight);
    const qreal radius = fieldHeight / 2.0;
    const qreal f = m_focusLook;

    // Shadow: the accent's glow while focused, a faint drop otherwise.
    const QColor glow = withAlpha(Theme::accent.resolve(a), 0.22 * f);
    const QColor drop = QColor(0, 0, 0, int(255 * 0.05 * (1 - f)));
    for (int i = 1; i <= 4; ++i) {
        const qreal spread = i * 2.0;
        QPainterPath ring;
        ring.addRoundedRect(
            capsule.adjusted(-spread, -spread, spread, spread), radius + spread, radius + spread);
        p.fillPath(ring, withAlpha(glow, 0.35 / i));
        if (i <= 2) {
            QPainterPath d;
            d.addRoundedRect(capsule.adjusted(-i, -i + 1, i, i + 1), radius + i, radius + i);
            p.fillPath(d, withAlpha(drop, 0.6 / i));
        }
    }

    QPainterPath shape;
    shape.addRoundedRect(capsule, radius, radius);
    p.fillPath(shape, Theme::fieldBackground.resolve(a));

    // Border inside the edge: hairline (doubled under the pointer), or the focus gradient.
    if (f < 1) {
        const qreal w = 1;
        QColor hair = Theme::hairline.withOpacity(m_hovering ? 2 : 1).resolve(a);
        p.setPen(QPen(withAlpha(hair, 1 - f), w));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(
            capsule.adjusted(w / 2, w / 2, -w / 2, -w / 2), radius - w / 2, radius - w / 2);
    }
    if (f > 0) {
        const qreal w = 1.5;
        QLinearGradient gradient(capsule.topLeft(), capsule.topRight());
        gradient.setColorAt(0, withAlpha(kMint, f));
        gradient.setColorAt(1, withAlpha(Theme::accentDeep.resolve(a), f));
        p.setPen(QPen(QBrush(gradient), w));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(
            capsule.adjusted(w / 2, w / 2, -w / 2, -w / 2), radius - w / 2, radius - w / 2);
    }
}

} // namespace folby
