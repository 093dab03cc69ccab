/*
 * Lets the user choose between the whole home folder and a set of folders, and hands the resulting
 * paths to the start callback. All state sits in m_choice: the card, chip and add-button handlers
 * change it and then call sync, which redraws every control from it. The paths are worked out from
 * the same choice both when sync enables the start button and when the button is clicked. The
 * constructor starts with folder picking, but showEvent switches to the whole home folder when the
 * step is shown.
 */
#include "FolbyUI/Onboarding/ScopeStep.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyUI/Desktop/FolderPicker.h"
#include "FolbyUI/Kit/Motion.h"
#include "FolbyUI/Kit/SymbolText.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Onboarding/BigButton.h"
#include "FolbyUI/Onboarding/FolderChip.h"
#include "FolbyUI/Onboarding/GlassPanel.h"
#include "FolbyUI/Onboarding/OptionCard.h"
#include "FolbyUI/Onboarding/StepTitle.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace folby {

namespace {

// A numbered step: the number in a soft accent circle over its caption.
QWidget *numberedStep(int number, const QString &caption)
{
    // Created without a parent; the layout it is added to in stepsRow gives it one.
    auto *step = new QWidget;
    auto *column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    class Number : public QWidget
    {
    public:
        explicit Number(int n)
            : m_n(n)
        {
            setFixedSize(26, 26);
        }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::color(Theme::accentSoft, this));
            p.drawEllipse(QRectF(rect()));
            p.setFont(Theme::roundedFont(12, QFont::Bold));
            p.setPen(Theme::color(Theme::accentDeep, this));
            p.drawText(rect(), Qt::AlignCenter, QString::number(m_n));
        }

    private:
        int m_n;
    };
    column->addWidget(new Number(number), 0, Qt::AlignHCenter);
    auto *text = new ThemedLabel(caption, Theme::text);
    text->setFont(Theme::plainFont(12));
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    text->setWordWrap(true);
    // A fixed width makes the captions wrap alike and keeps the numbers evenly spaced. Three steps
    // and two connectors take 3 × 140 + 2 × 28 = 476, which fits the 556 of the page.
    text->setFixedWidth(140);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return step;
}

// Puts the captions in one centred row, numbered from 1, with a connector before each step but the
// first. An empty list gives an empty row.
QWidget *stepsRow(const QStringList &captions)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    line->addStretch(1);
    for (int i = 0; i < captions.size(); ++i) {
        if (i > 0) {
            class Connector : public QWidget
            {
            public:
                // The hairline at y 13 meets the middle of the 26-high number circles, because
                // steps and connectors are both aligned to the top.
                Connector() { setFixedSize(28, 27); }

            protected:
                void paintEvent(QPaintEvent *) override
                {
                    QPainter(this).fillRect(
                        QRectF(0, 13, 28, 1), Theme::color(Theme::hairline, this));
                }
            };
            line->addWidget(new Connector, 0, Qt::AlignTop);
        }
        line->addWidget(numberedStep(i + 1, captions.at(i)), 0, Qt::AlignTop);
    }
    line->addStretch(1);
    return row;
}

} // namespace

ScopeStep::ScopeStep(std::function<void(const QStringList &)> start, QWidget *parent)
    : QWidget(parent)
    , m_onStart(std::move(start))
    , m_folders(StandardFolders::current())
    , m_home(DataDirectory::home())
{
    setObjectName(QStringLiteral("scopeStep"));
    m_choice.mode = ScopeChoice::pickFolders;
    // Every standard folder starts picked, so turning to folder picking begins with all chips on
    // and the user takes away what is not wanted.
    for (const StandardFolder &f : m_folders)
        m_choice.picked.insert(f.key);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(new StepTitle(QStringLiteral("What should Folby see?"),
        QStringLiteral("Choose once. You can change it any time in Settings.")));
    // The card's shadow room already supplies 14 of the wanted 26, so 12 are added.
    column->addSpacing(26 - OptionCard::shadowMargin);

    auto *cards = new QHBoxLayout;
    cards->setSpacing(16 - 2 * OptionCard::shadowMargin);
    m_everything = new OptionCard(QStringLiteral("internaldrive"), QStringLiteral("Everything"),
        QStringLiteral("Your whole home folder. Recommended."));
    m_everything->setObjectName(QStringLiteral("scope.everything"));
    m_pick = new OptionCard(QStringLiteral("folder"), QStringLiteral("Pick folders"),
        QStringLiteral("Only the folders you choose."));
    m_pick->setObjectName(QStringLiteral("scope.pickFolders"));
    connect(m_everything, &QAbstractButton::clicked, this,
        [this] { setMode(ScopeChoice::everything); });
    connect(m_pick, &QAbstractButton::clicked, this, [this] { setMode(ScopeChoice::pickFolders); });
    cards->addStretch(1);
    cards->addWidget(m_everything);
    cards->addWidget(m_pick);
    cards->addStretch(1);
    column->addLayout(cards);
    // The shadow room of the cards and half of the panel's count towards the gap; qMax keeps the
    // rest from going below zero.
    column->addSpacing(qMax(0, 26 - OptionCard::shadowMargin - GlassPanel::shadowMargin / 2));

    auto *panel = new GlassPanel(22);
    m_pages = new QStackedWidget;
    m_pages->setObjectName(QStringLiteral("scope.panel"));
    // Both pages share one fixed size, so switching the mode does not move the start button.
    m_pages->setFixedSize(556, 132);
    // The order is relied on in sync: index 0 is the access card and index 1 the folder grid.
    m_pages->addWidget(makeAccessCard());
    m_pages->addWidget(makeFolderGrid());
    panel->contentLayout()->addWidget(m_pages);
    column->addWidget(panel, 0, Qt::AlignHCenter);
    column->addSpacing(0);

    m_startButton = new BigButton(m_choice.buttonTitle());
    m_startButton->setObjectName(QStringLiteral("scope.start"));
    connect(m_startButton, &QAbstractButton::clicked, this, [this] {
        // The paths are collected at the moment of the click. The empty check repeats the rule
        // that disables the button, so the callback never gets an empty list.
        const QStringList list = urls();
        if (!list.isEmpty() && m_onStart)
            m_onStart(list);
    });
    column->addWidget(m_startButton, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // Comes last because it touches the cards, the pages, the chips, the add button and the start
    // button, and all of them must exist by then.
    sync();
}

// Builds the second page and, along the way, fills m_chips and creates m_add, which sync needs.
QWidget *ScopeStep::makeFolderGrid()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("scope.folderGrid"));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    int i = 0;
    for (const StandardFolder &folder : m_folders) {
        auto *chip = new FolderChip(folder.symbol, folder.title());
        chip->setObjectName(QStringLiteral("scope.folder.") + folder.key);
        // The key travels with the chip as a property; chip() and sync read it back to match the
        // chip to the choice.
        chip->setProperty("folderKey", folder.key);
        // The handler keeps its own copy of the key, as it runs long after the loop's reference
        // has gone.
        const QString key = folder.key;
        connect(chip, &QAbstractButton::clicked, this, [this, key] { toggle(key); });
        m_chips << chip;
        // Three chips to a row, filled from the left: the fifth, with i = 4, lands in row 1,
        // column 1.
        grid->addWidget(chip, i / 3, i % 3);
        ++i;
    }
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addLayout(grid);
    centred->addStretch(1);
    column->addLayout(centred);
    // The add button over the grid's bottom-trailing corner, 26 further down.
    auto *addRow = new QHBoxLayout;
    // The right margin comes to 10, which pulls the button in from the edge of the 556-wide page.
    addRow->setContentsMargins(0, 0, (556 - 536) / 2, 0);
    addRow->addStretch(1);
    class AddButton : public QAbstractButton
    {
    public:
        AddButton()
        {
            setCursor(Qt::PointingHandCursor);
            setFocusPolicy(Qt::StrongFocus);
        }
        QSize sizeHint() const override
        {
            // Must be the same font as in paintEvent, or the text would be cut off or leave a gap.
            const QFontMetrics fm(Theme::plainFont(11.5, QFont::Medium));
            // Room for the plus sign and a gap, the text, and a little to spare. The width follows
            // the text, so it changes when sync changes the label.
            return QSize(12 + 4 + fm.horizontalAdvance(text()) + 4, fm.height() + 6);
        }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            const QColor c = Theme::color(Theme::accentDeep, this);
            p.setOpacity(isDown() ? 0.7 : 1.0);
            Symbols::paint(p, QRectF(0, (height() - 11) / 2.0, 11, 11), QStringLiteral("plus"), c);
            p.setFont(Theme::plainFont(11.5, QFont::Medium));
            p.setPen(c);
            p.drawText(rect().adjusted(15, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
        }
    };
    m_add = new AddButton;
    m_add->setObjectName(QStringLiteral("scope.addFolder"));
    connect(m_add, &QAbstractButton::clicked, this, &ScopeStep::chooseExtraFolders);
    addRow->addWidget(m_add);
    // The gap is 26 less the button's height, which puts the button's lower edge 26 below the
    // grid. A 21-high button gets a gap of 5. The height comes from the font alone, so it is right
    // although the text is not set until sync.
    column->addSpacing(26 - m_add->sizeHint().height());
    column->addLayout(addRow);
    column->addStretch(1);
    return page;
}

QWidget *ScopeStep::makeAccessCard()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("scope.accessCard"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    // There is no permission to grant on Linux (a program reads what its user may
    // read): what indexing the home folder means.
    column->addWidget(stepsRow({ QStringLiteral("Folby reads the files you can open"),
        QStringLiteral("Hidden folders and caches stay out"),
        QStringLiteral("Change it any time in Settings") }));

    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    actions->addStretch(1);
    auto *granted = new SymbolText(QStringLiteral("checkmark.circle.fill"),
        QStringLiteral("Access granted"), Theme::plainFont(12.5, QFont::DemiBold), Theme::accent);
    granted->setObjectName(QStringLiteral("scope.accessGranted"));
    actions->addWidget(granted);
    actions->addStretch(1);
    column->addLayout(actions);
    column->addStretch(1);
    return page;
}

// Looks through the chips one by one and returns null for a key that has none, so callers have to
// check.
FolderChip *ScopeStep::chip(const QString &key) const
{
    for (FolderChip *c : m_chips) {
        if (c->property("folderKey").toString() == key)
            return c;
    }
    return nullptr;
}

QStringList ScopeStep::urls() const { return m_choice.urls(m_home, m_folders); }

// Stores the mode and updates the controls first, so that the current page is already the new one
// when the fade is set up. Clicking the card that is already selected still syncs but does not
// fade.
void ScopeStep::setMode(ScopeChoice::Mode mode)
{
    const bool changed = m_choice.mode != mode;
    m_choice.mode = mode;
    sync();
    if (!changed || reduceMotion())
        return;
    // The panel's content cross-fades between the grid and the access card.
    auto *effect = new QGraphicsOpacityEffect(m_pages->currentWidget());
    // The page owns its effect and deletes the one it had. The animation is a child of the effect,
    // so a fade still running on this page ends with it and cannot clear the new one.
    m_pages->currentWidget()->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(160);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    QWidget *page = m_pages->currentWidget();
    // Once fully opaque the effect is removed, so the page is painted directly again and not
    // through an off-screen image.
    connect(
        fade, &QPropertyAnimation::finished, page, [page] { page->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// Flips one key in the picked set. The chip's look is not changed here; sync sets it from the set,
// so the two cannot drift apart.
void ScopeStep::toggle(const QString &key)
{
    if (m_choice.picked.contains(key))
        m_choice.picked.remove(key);
    else
        m_choice.picked.insert(key);
    sync();
}

void ScopeStep::addFolders(const QStringList &folders)
{
    // Appended as given: a folder added twice, or one that is also a picked standard folder,
    // appears twice in the list.
    m_choice.extra << folders;
    sync();
}

void ScopeStep::chooseExtraFolders()
{
    const QStringList folders = FolderPicker::chooseFolders(window());
    // An empty answer leaves the earlier extra folders as they were.
    if (!folders.isEmpty())
        addFolders(folders);
}

void ScopeStep::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, as when a minimised window returns. They must
    // not undo the user's mode.
    if (event->spontaneous())
        return;
    if (m_choice.mode != ScopeChoice::everything) {
        // Set directly and not through setMode, so the page opens without a fade. The picked and
        // extra folders are kept for when the user turns to folder picking.
        m_choice.mode = ScopeChoice::everything;
        sync();
    }
}

// The one place where the controls are set from m_choice. Code that changes the choice has to call
// it afterwards, or the cards, chips and start button show the old state.
void ScopeStep::sync()
{
    const bool everything = m_choice.mode == ScopeChoice::everything;
    m_everything->setSelected(everything);
    m_pick->setSelected(!everything);
    m_pages->setCurrentIndex(everything ? 0 : 1);
    for (FolderChip *c : m_chips)
        c->setOn(m_choice.picked.contains(c->property("folderKey").toString()));
    // With no extra folders the button invites adding one; after two it reads "2 more added" and
    // can still be clicked for more.
    m_add->setText(m_choice.extra.isEmpty()
            ? QStringLiteral("Add another folder")
            : QStringLiteral("%1 more added").arg(m_choice.extra.size()));
    m_add->setAccessibleName(m_add->text());
    // The new label has another width, so the layout must ask for the size hint again.
    m_add->updateGeometry();
    m_startButton->setText(m_choice.buttonTitle());
    m_startButton->setAccessibleName(m_startButton->text());
    // The whole home folder always gives one path, so this is false only in folder picking with no
    // chip on and no extra folder. The button is then disabled and drawn at half strength.
    const bool any = !urls().isEmpty();
    m_startButton->setEnabled(any);
    m_startButton->setDrawOpacity(any ? 1.0 : 0.5);
    m_startButton->update();
}

} // namespace folby
