/*
 * Shows a title row that opens and closes the content below it, with the state held in Settings. A
 * click just writes the opposite flag; the widgets follow when Settings reports the key as
 * changed, which brings sync() to read the flag back and set chevron, accessible name and
 * visibility. Sections with the same key therefore move together, whichever was clicked.
 */
#include "FolbyUI/Inspector/DisclosureSection.h"

#include "FolbyCore/Settings.h"
#include "FolbyUI/Kit/Motion.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace folby {

namespace {
QFont titleFont() { return Theme::plainFont(12, QFont::DemiBold); }
QFont subtitleFont() { return Theme::plainFont(11); }
} // namespace

DisclosureHeader::DisclosureHeader(const QString &title, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(accessibleText(title, false));
}

QString DisclosureHeader::accessibleText(const QString &title, bool open)
{
    return title + QStringLiteral(", ")
        + (open ? QStringLiteral("expanded") : QStringLiteral("collapsed"));
}

void DisclosureHeader::setSubtitle(const QString &subtitle)
{
    m_subtitle = subtitle;
    updateGeometry();
    update();
}

void DisclosureHeader::setOpen(bool open)
{
    m_open = open;
    // The state is part of the spoken name, so it has to be set again with each change.
    setAccessibleName(accessibleText(text(), open));
    update();
}

QSize DisclosureHeader::sizeHint() const
{
    // Leaves 3 pixels above and below: a title font 16 high gives 22, and one lower than 14 still
    // gives 20.
    return QSize(200, qMax(QFontMetrics(titleFont()).height(), 14) + 6);
}

void DisclosureHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics tfm(titleFont());
    int x = 0;
    p.setFont(titleFont());
    p.setPen(Theme::color(Theme::text, this));
    p.drawText(QRect(x, 0, width() - 20, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    x += tfm.horizontalAdvance(text()) + 6;
    if (!m_subtitle.isEmpty()) {
        p.setFont(subtitleFont());
        p.setPen(Theme::color(Theme::textTertiary, this));
        // The last 20 pixels are kept for the chevron: in a width of 200 with a title of 80, the
        // subtitle starts at 86 and has 94 to itself.
        p.drawText(QRect(x, 0, qMax(0, width() - x - 20), height()),
            Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetrics(subtitleFont())
                .elidedText(m_subtitle, Qt::ElideRight, qMax(0, width() - x - 20)));
    }
    const qreal side = 10;
    const QPointF centre(width() - side / 2 - 1, height() / 2.0);
    // With the origin at the chevron's centre the rotation turns it in place, from pointing right
    // to pointing down.
    p.translate(centre);
    if (m_open)
        p.rotate(90);
    Symbols::paint(p, QRectF(-side / 2, -side / 2, side, side), QStringLiteral("chevron.right"),
        Theme::color(Theme::textTertiary, this));
    if (hasFocus()) {
        // The painter is still moved, and perhaps rotated, for the chevron; the outline needs the
        // widget's own coordinates.
        p.resetTransform();
        p.setPen(QPen(Theme::color(Theme::accent, this), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
}

DisclosureSection::DisclosureSection(
    const QString &title, Settings &settings, const QString &key, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_key(key)
    , m_content(content)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 0);
    column->setSpacing(4);
    m_header = new DisclosureHeader(title);
    column->addWidget(m_header);
    // The layout makes the content a child of this section, which then deletes it. The settings
    // are held by reference and must outlive the section.
    column->addWidget(m_content);
    connect(m_header, &QAbstractButton::clicked, this,
        [this] { m_settings.setValue(m_key, !isOpen()); });
    connect(&m_settings, &Settings::changed, this, [this](const QString &changed) {
        if (changed == m_key)
            sync(true);
    });
    // The first state is set without a fade, so a section left open appears open at once.
    sync(false);
}

bool DisclosureSection::isOpen() const { return m_settings.boolValue(m_key, false); }

void DisclosureSection::sync(bool animate)
{
    const bool open = isOpen();
    // isHidden() tells whether the content itself was hidden; isVisible() would also be false for
    // open content inside a hidden parent. It is read before setVisible() changes it.
    const bool wasShown = !m_content->isHidden();
    m_header->setOpen(open);
    m_content->setVisible(open);
    if (open && !wasShown && animate && !reduceMotion()) {
        auto *effect = new QGraphicsOpacityEffect(m_content);
        m_content->setGraphicsEffect(effect);
        // The animation belongs to the content, not to the effect it drives: removing
        // the effect when the fade ends must not delete the animation that is ending.
        auto *fade = new QPropertyAnimation(effect, "opacity", m_content);
        fade->setDuration(160);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        connect(fade, &QPropertyAnimation::finished, m_content, [content = m_content, effect] {
            // If the section was closed and opened again during the fade, a newer effect has
            // replaced this one and must stay until its own fade ends.
            if (content->graphicsEffect() == effect)
                content->setGraphicsEffect(nullptr);
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

} // namespace folby
