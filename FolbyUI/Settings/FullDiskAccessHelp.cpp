/*
 * Shows whether the app has full disk access and, if not, how to grant it. The rows are built
 * once, and afterwards only their visibility changes. Two flags decide it: the result of the last
 * probe and whether the settings have been opened from here. The constructor, the button and the
 * timer's probe each update a flag where needed and then leave the display to sync().
 */
#include "FolbyUI/Settings/FullDiskAccessHelp.h"

#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Onboarding/SystemAccess.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace folby {

namespace {

// A fixed square of 16 that paints one symbol. The theme colour is looked up at each paint, not
// stored as a finished colour, so a repaint picks up the theme then in force.
class SymbolMark : public QWidget
{
public:
    SymbolMark(QString symbol, ThemeColor color)
        : m_symbol(std::move(symbol))
        , m_color(color)
    {
        setFixedSize(16, 16);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        Symbols::paint(p, QRectF(rect()), m_symbol, Theme::color(m_color, this));
    }

private:
    QString m_symbol;
    ThemeColor m_color;
};

ThemedLabel *statusText(const QString &text)
{
    auto *label = new ThemedLabel(text, Theme::text);
    label->setFont(Theme::plainFont(12.5, QFont::Medium));
    label->setWordWrap(true);
    return label;
}

} // namespace

// The first probe runs before the rows are built, so the box starts out in the right state without
// waiting for the timer.
FullDiskAccessHelp::FullDiskAccessHelp(QWidget *parent)
    : QWidget(parent)
    , m_granted(hasFullDiskAccess())
    , m_poll(new QTimer(this))
{
    setObjectName(QStringLiteral("fullDiskAccessHelp"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);

    m_grantedRow = new QWidget;
    auto *granted = new QHBoxLayout(m_grantedRow);
    granted->setContentsMargins(0, 0, 0, 0);
    granted->setSpacing(10);
    granted->addWidget(new SymbolMark(QStringLiteral("checkmark.shield.fill"), Theme::accent));
    granted->addWidget(statusText(QStringLiteral("Full Disk Access is on.")), 1);
    column->addWidget(m_grantedRow);

    m_missingRow = new QWidget;
    auto *missing = new QHBoxLayout(m_missingRow);
    missing->setContentsMargins(0, 0, 0, 0);
    missing->setSpacing(10);
    missing->addWidget(new SymbolMark(QStringLiteral("lock.shield"), Theme::warning));
    missing->addWidget(statusText(
        QStringLiteral("Give Folby Full Disk Access to see your whole home folder.")), 1);
    auto *grantButton = new QPushButton(QStringLiteral("Grant Full Disk Access\u2026"));
    grantButton->setObjectName(QStringLiteral("fullDiskAccess.grant"));
    grantButton->setAccessibleName(grantButton->text());
    connect(grantButton, &QPushButton::clicked, this, &FullDiskAccessHelp::grant);
    missing->addWidget(grantButton);
    column->addWidget(m_missingRow);

    m_hintRow = new QWidget;
    auto *hint = new QHBoxLayout(m_hintRow);
    hint->setContentsMargins(0, 0, 0, 0);
    hint->setSpacing(6);
    auto *hintText = new ThemedLabel(
        QStringLiteral("Turn on Folby in the list. Not there? Click + and choose Folby, or drag it in."),
        Theme::textSecondary);
    hintText->setFont(Theme::plainFont(11.5));
    hintText->setWordWrap(true);
    hint->addWidget(hintText, 1);
    auto *show = new QPushButton(QStringLiteral("Show Folby in Files"));
    show->setObjectName(QStringLiteral("fullDiskAccess.showInFiles"));
    show->setAccessibleName(show->text());
    show->setFlat(true);
    show->setFont(Theme::plainFont(11.5));
    show->setCursor(Qt::PointingHandCursor);
    connect(show, &QPushButton::clicked, this, [] { revealAppInFinder(); });
    hint->addWidget(show);
    column->addWidget(m_hintRow);

    m_poll->setInterval(1500);
    connect(m_poll, &QTimer::timeout, this, &FullDiskAccessHelp::refresh);
    // The timer keeps running after access is granted, so access that is withdrawn later shows up
    // as well.
    m_poll->start();
    // Has to come after the three rows exist, since it sets the visibility of each of them.
    sync();
}

// Opening the settings grants nothing by itself, so the granted flag is left alone and the next
// probe finds out. The opened flag stays set from here on: if access is granted and later lost,
// the hint comes back with the missing row.
void FullDiskAccessHelp::grant()
{
    openFullDiskAccessSettings();
    m_opened = true;
    sync();
}

void FullDiskAccessHelp::refresh()
{
    const bool now = hasFullDiskAccess();
    // Rows are touched only when the answer differs from the last one, so most ticks of the timer
    // cause no layout work.
    if (now != m_granted) {
        m_granted = now;
        sync();
    }
}

// Granted shows the first row alone. Not granted shows the request with its button, and the hint
// joins it once the settings have been opened.
void FullDiskAccessHelp::sync()
{
    m_grantedRow->setVisible(m_granted);
    m_missingRow->setVisible(!m_granted);
    m_hintRow->setVisible(m_opened && !m_granted);
}

// Fills the whole widget with a translucent rounded background; the rows lie on top as child
// widgets.
void FullDiskAccessHelp::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 10, 10);
    p.fillPath(box, Theme::color(Theme::fill.withOpacity(0.6), this));
}

} // namespace folby
