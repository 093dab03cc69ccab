/*
 * Provides a sidebar section whose rows fold away under a clickable header. The open or collapsed
 * state lives in the settings under a key made from the title, and followSetting() is the one
 * place that brings the header and the content into line with it. A click writes the setting and
 * then calls that method, and a change made elsewhere reaches it through the settings' signal. The
 * fold animates the content's maximum height, and that limit is lifted again at the end.
 */
#include "FolbyUI/Sidebar/SidebarSection.h"

#include "FolbyCore/Settings.h"
#include "FolbyUI/Kit/Motion.h"
#include "FolbyUI/Sidebar/SidebarSectionSpec.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace folby {

namespace {

// Shared by sizeHint and paintEvent, so that the chevron's place matches the measured title.
QFont headerFont() { return Theme::plainFont(11, QFont::DemiBold); }

constexpr qreal kPadLeading = 10, kPadTop = 14, kPadBottom = 4, kChevron = 8, kGap = 4;

} // namespace

SidebarSectionHeader::SidebarSectionHeader(const QString &title, QWidget *parent)
    : QAbstractButton(parent)
    , m_title(title)
{
    setObjectName(u"sidebarSection."_s + title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    updateAccessibleName();
}

void SidebarSectionHeader::setCollapsed(bool collapsed)
{
    if (collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    // The state is part of the spoken name, as in "Library, collapsed", so the name has to be
    // rebuilt with every change.
    updateAccessibleName();
    update();
}

void SidebarSectionHeader::updateAccessibleName()
{
    setAccessibleName(m_title + (m_collapsed ? u", collapsed"_s : u", expanded"_s));
}

QSize SidebarSectionHeader::sizeHint() const
{
    const QFontMetricsF fm(headerFont());
    // The last 4 is space after the chevron: a title 40 wide gives 10 + 40 + 4 + 8 + 4 = 66.
    return QSize(qCeil(kPadLeading + fm.horizontalAdvance(m_title) + kGap + kChevron + 4),
        qCeil(kPadTop + fm.height() + kPadBottom));
}

void SidebarSectionHeader::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SidebarSectionHeader::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SidebarSectionHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = Theme::color(Theme::textTertiary, this);
    const QFont font = headerFont();
    const QFontMetricsF fm(font);
    const QRectF line(kPadLeading, kPadTop, width() - kPadLeading, fm.height());
    p.setFont(font);
    p.setPen(colour);
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, m_title);
    if (chevronOpacity() <= 0)
        return;
    const qreal x = kPadLeading + fm.horizontalAdvance(m_title) + kGap;
    const QRectF chevron(x, line.center().y() - kChevron / 2, kChevron, kChevron);
    p.save();
    // Moving the origin to the chevron's centre and back makes it turn in place; a bare rotation
    // would swing it around the widget's corner. At -90 degrees a chevron pointing down points
    // right.
    p.translate(chevron.center());
    p.rotate(m_collapsed ? -90 : 0);
    p.translate(-chevron.center());
    Symbols::paint(p, chevron, u"chevron.down"_s, colour);
    p.restore();
}

SidebarSection::SidebarSection(const QString &title, Settings &settings, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_settings(settings)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    m_header = new SidebarSectionHeader(title);
    column->addWidget(m_header);
    m_content = new QWidget;
    m_content->setObjectName(u"sidebarSectionContent."_s + title);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(3);
    column->addWidget(m_content);
    connect(m_header, &QAbstractButton::clicked, this, &SidebarSection::toggle);
    connect(&m_settings, &Settings::changed, this, [this](const QString &key) {
        // The signal comes for every key, and each section reacts only to its own.
        if (key == SidebarSectionSpec::collapseKeyFor(m_title))
            followSetting(true);
    });
    // The stored state is applied without animation, so a collapsed section does not fold visibly
    // when it is created.
    followSetting(false);
}

bool SidebarSection::isCollapsed() const
{
    // A section with nothing stored counts as expanded.
    return m_settings.boolValue(SidebarSectionSpec::collapseKeyFor(m_title), false);
}

void SidebarSection::toggle()
{
    m_settings.setValue(SidebarSectionSpec::collapseKeyFor(m_title), !isCollapsed());
    followSetting(true); // also when the store could not be written
}

void SidebarSection::followSetting(bool animate)
{
    const bool collapsed = isCollapsed();
    // isHidden() is used because isVisible() would also be false while a parent is not shown.
    // During a running collapse the content is not hidden yet, so the two differ and the method
    // goes on.
    if (collapsed == m_header->isCollapsed() && m_content->isHidden() == collapsed)
        return;
    m_header->setCollapsed(collapsed);
    if (m_animation) {
        // Stopping before the end does not emit finished, so the old run cannot apply its outdated
        // state afterwards.
        m_animation->stop();
        m_animation->deleteLater();
        m_animation = nullptr;
    }
    // An interrupted run may have left a partial limit behind, which would keep clipping the rows
    // when no new animation follows.
    m_content->setMaximumHeight(QWIDGETSIZE_MAX);
    if (!animate || reduceMotion()) {
        m_content->setVisible(!collapsed);
        return;
    }
    // Ease-out over 0.16 s: the rows are clipped while the content's height runs.
    const int full = m_content->sizeHint().height();
    // Needed in both directions: when collapsing, the rows must stay visible until the height has
    // reached 0.
    m_content->setVisible(true);
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(160);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // Three rows of 34 with gaps of 3 are 108 high, so collapsing runs from 108 to 0 and expanding
    // from 0 to 108.
    m_animation->setStartValue(collapsed ? full : 0);
    m_animation->setEndValue(collapsed ? 0 : full);
    connect(m_animation, &QVariantAnimation::valueChanged, m_content,
        [this](const QVariant &v) { m_content->setMaximumHeight(v.toInt()); });
    connect(m_animation, &QVariantAnimation::finished, this, [this, collapsed] {
        // Lifting the limit lets the section grow when rows are added later; after a collapse it
        // is the hiding that keeps the space closed.
        m_content->setMaximumHeight(QWIDGETSIZE_MAX);
        m_content->setVisible(!collapsed);
        // deleteLater() is used because this runs inside the animation's own signal, where
        // deleting it at once would pull it away from under its caller.
        m_animation->deleteLater();
        m_animation = nullptr;
    });
    m_animation->start();
}

} // namespace folby
