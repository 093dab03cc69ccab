/*
 * Builds the duplicates screen once and refills its changing parts from the model. The constructor
 * lays out the summary card, the mode switch and the note, then refresh() sets the figures and
 * replaces the body below the switch with cards, a scanning line or an empty state. Model signals
 * reach refresh() through scheduleRefresh(), which delays and merges them, while the mode switch
 * calls it directly. Scans and moves to the Trash are handed to the model, and the screen changes
 * when its signals come back.
 */
#include "FolbyUI/Duplicates/DuplicatesView.h"

#include "FolbyUI/Duplicates/DuplicateGroupCard.h"
#include "FolbyUI/Duplicates/DuplicateRules.h"
#include "FolbyUI/Kit/BigBytes.h"
#include "FolbyUI/Kit/ConfirmDialog.h"
#include "FolbyUI/Kit/EmptyStateView.h"
#include "FolbyUI/Kit/GlyphButton.h"
#include "FolbyUI/Kit/IconTile.h"
#include "FolbyUI/Kit/SafetyNote.h"
#include "FolbyUI/Kit/ScreenPage.h"
#include "FolbyUI/Kit/SegmentedControl.h"
#include "FolbyUI/Kit/SymbolGlyph.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Kit/WorkingDots.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScrollArea>
#include <QVBoxLayout>

namespace folby {

namespace {

// Shared by the header and the summary card's glow, so both change together.
constexpr ThemeColor violet = ThemeColor::pair(0x7C5CFA, 0x9D85FF);

// The dark summary card: the same slate gradient in both appearances, a violet glow
// near its top-trailing corner and a soft shadow.
class SummaryCard : public QWidget
{
public:
    SummaryCard() { setObjectName(QStringLiteral("duplicates.summary")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The insets leave room for the shadow, which a widget cannot paint outside its own
        // rectangle: the lowest layer is shifted by 2 + 6 = 8, within the 10 kept free at the
        // bottom.
        const QRectF r = QRectF(rect()).adjusted(4, 2, -4, -10);
        QPainterPath shape;
        shape.addRoundedRect(r, 18, 18);
        // Six faint copies, shifted down by 3 to 8, overlap into a soft edge: just below the card
        // all six add up, and at the far end a single one is left.
        for (int i = 1; i <= 6; ++i)
            p.fillPath(shape.translated(0, 2 + i), QColor(0, 0, 0, 8));
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, QColor(30, 42, 54));
        g.setColorAt(1, QColor(20, 25, 31));
        p.fillPath(shape, g);
        // Centred on the top edge at 95 % of the width. Both stops share one colour and differ in
        // alpha alone, so the glow fades out completely at a distance of 280.
        QRadialGradient glow(QPointF(r.left() + r.width() * 0.95, r.top()), 280);
        QColor v = Theme::color(violet, this);
        v.setAlphaF(0.35f);
        glow.setColorAt(0, v);
        v.setAlphaF(0);
        glow.setColorAt(1, v);
        p.fillPath(shape, glow);
    }
};

class Badge : public QWidget
{
public:
    Badge() { setFixedSize(54, 54); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, int(255 * 0.12)));
        p.drawEllipse(QRectF(rect()));
        // Centres the symbol: (54 - 22) / 2 = 16.
        Symbols::paint(p, QRectF(16, 16, 22, 22), QStringLiteral("square.on.square"), Qt::white);
    }
};

} // namespace

// The mode switch is created in the initializer list because mode(), and through it groups() and
// refresh(), reads it. The order of its labels sets the mode numbers: 0 for exact copies, 1 for
// look-alike photos.
DuplicatesView::DuplicatesView(AppModel &model, QWidget *parent)
    : DetailScreenWidget(parent)
    , m_model(model)
    , m_modeSwitch(new SegmentedControl(
          { QStringLiteral("Exact copies"), QStringLiteral("Look-alike photos") }, 280))
{
    setObjectName(QStringLiteral("screen.duplicates"));
    m_column = ScreenPage::scrolling(this, 20).column;
    m_column->addLayout(
        ScreenPage::header(QStringLiteral("square.on.square"), violet, QStringLiteral("Duplicates"),
            QStringLiteral("Identical copies and look-alike photos across your folders"))
            .row);

    auto *summary = new SummaryCard;
    auto *s = new QHBoxLayout(summary);
    // Together with the insets of the painted shape these margins leave 20 on each side: 24 - 4
    // left and right, 22 - 2 at the top, 30 - 10 at the bottom.
    s->setContentsMargins(24, 22, 24, 30);
    s->setSpacing(18);
    s->addWidget(new Badge);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    m_freeRow = new QWidget;
    auto *freeLayout = new QHBoxLayout(m_freeRow);
    freeLayout->setContentsMargins(0, 0, 0, 0);
    freeLayout->setSpacing(8);
    auto *freeUp
        = new ThemedLabel(QStringLiteral("Free up"), ThemeColor::fixed(0xFFFFFF).withOpacity(0.85));
    freeUp->setFont(Theme::roundedFont(24, QFont::DemiBold));
    freeLayout->addWidget(freeUp, 0, Qt::AlignBottom);
    m_freeBytes = new BigBytes(0, 30, ThemeColor::fixed(0xFFFFFF));
    m_freeBytes->setObjectName(QStringLiteral("duplicates.freeBytes"));
    freeLayout->addWidget(m_freeBytes, 0, Qt::AlignBottom);
    freeLayout->addStretch(1);
    lines->addWidget(m_freeRow);
    // Takes the place of the "Free up" row when there are no groups; refresh() shows one of the
    // two at a time.
    m_headline = new ThemedLabel(QString(), ThemeColor::fixed(0xFFFFFF));
    m_headline->setObjectName(QStringLiteral("duplicates.headline"));
    m_headline->setFont(Theme::roundedFont(24, QFont::Bold));
    lines->addWidget(m_headline);
    m_summary = new ThemedLabel(QString(), ThemeColor::fixed(0xFFFFFF).withOpacity(0.7));
    m_summary->setObjectName(QStringLiteral("duplicates.summaryLine"));
    m_summary->setFont(Theme::plainFont(12));
    lines->addWidget(m_summary);
    s->addLayout(lines, 1);
    GlyphButton::Look scanLook;
    scanLook.font = Theme::plainFont(12, QFont::Medium);
    scanLook.foreground = ThemeColor::fixed(0xFFFFFF).withOpacity(0.9);
    scanLook.fill = ThemeColor::fixed(0xFFFFFF).withOpacity(0.12);
    scanLook.horizontalPadding = 12;
    scanLook.verticalPadding = 7;
    m_scan = new GlyphButton(
        QStringLiteral("arrow.clockwise"), QStringLiteral("Scan Again"), scanLook);
    m_scan->setObjectName(QStringLiteral("duplicates.scan"));
    connect(m_scan, &QAbstractButton::clicked, this, &DuplicatesView::scanAgain);
    s->addWidget(m_scan);
    GlyphButton::Look trashLook;
    trashLook.font = Theme::roundedFont(13, QFont::DemiBold);
    trashLook.foreground = Theme::danger;
    trashLook.fill = ThemeColor::fixed(0xFFFFFF);
    trashLook.horizontalPadding = 14;
    trashLook.verticalPadding = 8;
    m_trashAll
        = new GlyphButton(QStringLiteral("trash"), QStringLiteral("Trash All Extras"), trashLook);
    m_trashAll->setObjectName(QStringLiteral("duplicates.trashAll"));
    connect(m_trashAll, &QAbstractButton::clicked, this, &DuplicatesView::trashAllExtras);
    s->addWidget(m_trashAll);
    m_column->addWidget(summary);

    m_modeSwitch->setObjectName(QStringLiteral("duplicates.mode"));
    m_modeSwitch->setAccessibleName(QStringLiteral("Duplicates to show"));
    m_column->addWidget(m_modeSwitch);
    m_column->addWidget(new SafetyNote);
    m_column->addStretch(1);

    // Turning to look-alike photos starts their scan if the model has no such groups yet, while
    // exact copies are just shown. Refreshing at once is possible here because the switch lies
    // outside the body that refresh() deletes.
    connect(m_modeSwitch, &SegmentedControl::currentIndexChanged, this, [this](int mode) {
        if (mode == 1 && m_model.lookAlikeGroups().isEmpty())
            m_model.scanLookAlikes();
        refresh();
    });
    // The signals of both modes are connected, so a change in the mode not on show also rebuilds
    // the body, from the groups of the current mode.
    for (auto signal : { &AppModel::exactGroupsChanged, &AppModel::lookAlikeGroupsChanged,
             &AppModel::scanningDuplicatesChanged, &AppModel::scanningLookAlikesChanged })
        connect(&model, signal, this, &DuplicatesView::scheduleRefresh);
    // Creates the first body and fills the texts, which are still blank at this point.
    refresh();
}

// The switch holds the only record of the mode. Callers test for 1, and any other index counts as
// exact copies.
int DuplicatesView::mode() const { return m_modeSwitch->currentIndex(); }

void DuplicatesView::setMode(int mode) { m_modeSwitch->setCurrentIndex(mode); }

QList<DuplicateGroup> DuplicatesView::groups() const
{
    return mode() == 1 ? m_model.lookAlikeGroups() : m_model.exactGroups();
}

bool DuplicatesView::isScanning() const
{
    return mode() == 1 ? m_model.scanningLookAlikes() : m_model.scanningDuplicates();
}

// The pointers are valid until the next refresh(), which deletes the body with its cards, so they
// should not be kept across the event loop.
QList<DuplicateGroupCard *> DuplicatesView::cards() const
{
    return m_body ? m_body->findChildren<DuplicateGroupCard *>() : QList<DuplicateGroupCard *>();
}

void DuplicatesView::scanAgain()
{
    if (mode() == 1)
        m_model.scanLookAlikes();
    else
        m_model.scanDuplicates();
}

void DuplicatesView::trashAllExtras()
{
    // One copy of the list serves both the question and the move, so what the user confirms is
    // what gets collected, even if the model's groups change while the dialog is open.
    const QList<DuplicateGroup> shown = groups();
    if (shown.isEmpty())
        return;
    if (!ConfirmDialog::ask(this,
            { DuplicateRules::confirmTitle(shown), DuplicateRules::confirmMessage(shown),
                QStringLiteral("Move Extras to Trash") }))
        return;
    // Extras of all groups go into one list and one call, so they form a single batch: groups of 3
    // and 2 files give 2 + 1 = 3. Groups without a file to keep add nothing, which is how the list
    // can end up empty.
    QList<FileItem> files;
    for (const DuplicateGroup &g : shown)
        files += DuplicateRules::extrasToTrash(g);
    if (files.isEmpty())
        return;
    m_model.trash(files, DuplicateRules::allBatchTitle(files.size()));
}

// Several signals in a row lead to one rebuild: the first queues it, and the others find the flag
// set and return.
void DuplicatesView::scheduleRefresh()
{
    // A keeper chosen on a card replaces the groups while that card handles the click:
    // rebuild once control is back in the event loop.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    // With the view as context object, Qt drops the queued call if the view is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the rebuild, so that a signal raised during refresh() can queue
            // another one.
            m_refreshPending = false;
            refresh();
        },
        Qt::QueuedConnection);
}

// Brings the whole screen in line with the model and the current mode. The body is built anew each
// time and nothing in it is updated in place, so state held by a card does not survive.
void DuplicatesView::refresh()
{
    const QList<DuplicateGroup> shown = groups();
    const bool scanning = isScanning();
    m_freeRow->setVisible(!shown.isEmpty());
    m_freeBytes->setBytes(DuplicateRules::freeableBytes(shown));
    m_headline->setVisible(shown.isEmpty());
    m_headline->setText(DuplicateRules::emptyHeadline(scanning));
    m_summary->setText(DuplicateRules::summaryLine(shown));
    m_scan->setEnabled(!scanning);
    // Depends on the groups alone: groups already found can be moved while a new scan runs.
    m_trashAll->setEnabled(!shown.isEmpty());

    // Deleting the widget also takes it out of the column's layout, so the positions there are as
    // before the last insertion. On the first run the pointer is null, which delete accepts. Each
    // branch below sets it again, so it does not dangle.
    delete m_body;
    // The scanning line appears only while there is nothing to show. During a repeated scan the
    // cards of the groups already known stay in place.
    if (scanning && shown.isEmpty()) {
        auto *line = new QWidget;
        line->setObjectName(QStringLiteral("duplicates.scanning"));
        auto *l = new QHBoxLayout(line);
        l->setContentsMargins(0, 40, 0, 40);
        l->setSpacing(10);
        l->addStretch(1);
        l->addWidget(new WorkingDots);
        auto *text = new ThemedLabel(DuplicateRules::scanningText(mode()), Theme::textSecondary);
        text->setObjectName(QStringLiteral("duplicates.scanningText"));
        text->setFont(Theme::plainFont(12.5));
        l->addWidget(text);
        l->addStretch(1);
        m_body = line;
    } else if (!shown.isEmpty()) {
        auto *list = new QWidget;
        list->setObjectName(QStringLiteral("duplicates.groups"));
        auto *l = new QVBoxLayout(list);
        l->setContentsMargins(0, 0, 0, 0);
        // Takes off the shadow margins of the two neighbouring cards, so that 14 remains as the
        // visible gap.
        l->setSpacing(14 - 2 * CardBackground::shadowMargin);
        for (const DuplicateGroup &g : shown)
            l->addWidget(new DuplicateGroupCard(m_model, g));
        m_body = list;
    } else {
        auto *empty = new EmptyStateView(QStringLiteral("square.on.square"),
            DuplicateRules::emptyTitle(mode()), DuplicateRules::emptyMessage(mode()));
        empty->setObjectName(QStringLiteral("duplicates.empty"));
        empty->setAccessibleName(DuplicateRules::emptyTitle(mode()));
        empty->setFixedHeight(300);
        m_body = empty;
    }
    // Index 3 is the place after header, summary and switch, and pushes the safety note and the
    // stretch down. Adding a row above it in the constructor means changing this number.
    m_column->insertWidget(3, m_body);
}

} // namespace folby
