/*
 * Builds the whole welcome page in the constructor: the mark, the title block, a two-column panel
 * of features, the button and a privacy note, centred between two stretches. The feature texts
 * come from a constant table, except that the last one is reworded when the global key isn't
 * offered. That question is asked once, so a page already built keeps its wording if the answer
 * changes later.
 */
#include "FolbyUI/Onboarding/WelcomeStep.h"

#include "FolbyUI/Desktop/GlobalHotKey.h"
#include "FolbyUI/Desktop/TrayHost.h"
#include "FolbyUI/Kit/AppMark.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Onboarding/BigButton.h"
#include "FolbyUI/Onboarding/FeatureRow.h"
#include "FolbyUI/Onboarding/GlassPanel.h"
#include "FolbyUI/Onboarding/StepTitle.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <iterator>

namespace folby {

namespace {

struct Feature
{
    const char16_t *symbol;
    ThemeColor color;
    const char16_t *title;
    const char16_t *text;
};

// The order is the reading order, two entries to a grid row. Quick Find must stay last, because
// the constructor recognises it by its position and not by its text.
const Feature kFeatures[] = {
    { u"text.magnifyingglass", ThemeColor::pair(0x2F7CF6, 0x67A3FF), u"Find it in plain English",
        u"Ask for \u201Cpdfs from gmail last week\u201D. Folby reads text in screenshots too." },
    { u"square.grid.2x2", ThemeColor::pair(0x7C5CFA, 0x9D85FF), u"See everything",
        u"Photos, documents and downloads as big, clear thumbnails." },
    { u"sparkles", Theme::accent, u"Free up space safely",
        u"Old installers, forgotten downloads, duplicates. Undo anything." },
    { u"lock.shield", Theme::warning, u"Spot sensitive files",
        u"Passwords, keys and ID scans left in Downloads or on the Desktop." },
    { u"character.cursor.ibeam", ThemeColor::pair(0xE5487F, 0xFF7AA6), u"Names that make sense",
        u"Screenshots get named from the words inside them." },
    { u"command", ThemeColor::pair(0xF09B12, 0xFFB940), u"Quick Find anywhere",
        u"Press Shift+Super+Space in any app and start typing." },
};

// Where no application may take a global key, or Folby couldn't take its own, Quick
// Find opens from the tray, or from the main window where there is no tray either.
QString quickFindWithoutKey()
{
    // The place is set into the middle of a sentence, so quickFindPlace() has to give words that
    // read well after "from".
    return QStringLiteral("Open it from %1 and start typing.").arg(TrayHost::quickFindPlace());
}

// "Everything stays on your computer" with its lock, in 12 medium tertiary text.
class LockNote : public QWidget
{
public:
    LockNote()
    {
        setObjectName(QStringLiteral("welcome.note"));
        setAccessibleName(text());
        // The size is fixed once, from the font and text at construction. Called from the
        // constructor, sizeHint() is this class's own version.
        setFixedSize(sizeHint());
    }
    static QString text() { return QStringLiteral("Everything stays on your computer"); }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(Theme::plainFont(12, QFont::Medium));
        // The width is 12 for the lock, 5 for the gap, then the text and 2 to spare. paintEvent()
        // starts the text at 17, the same 12 + 5, and must use the same font, or the text could be
        // cut off.
        return QSize(12 + 5 + fm.horizontalAdvance(text()) + 2, fm.height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QColor c = Theme::color(Theme::textTertiary, this);
        Symbols::paint(p, QRectF(0, (height() - 12) / 2.0, 12, 12), QStringLiteral("lock.fill"), c);
        p.setFont(Theme::plainFont(12, QFont::Medium));
        p.setPen(c);
        p.drawText(rect().adjusted(17, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

} // namespace

WelcomeStep::WelcomeStep(std::function<void()> next, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("welcomeStep"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(40, 40, 40, 40);
    // Spacing 28 between the parts, less the room their shadows already take.
    column->setSpacing(0);
    // This stretch and the one at the end share the spare height equally, which keeps the parts in
    // the middle of a tall window.
    column->addStretch(1);
    column->addWidget(new AppMark(84), 0, Qt::AlignHCenter);
    column->addWidget(new StepTitle(QStringLiteral("Meet Folby"),
        QStringLiteral("Your computer, neat. Find anything. Free up space. Automatically.")));

    auto *panel = new GlassPanel(24);
    // The widget includes its shadow on both sides, so the visible panel is 720 wide.
    panel->setFixedWidth(720 + 2 * GlassPanel::shadowMargin);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(28);
    grid->setVerticalSpacing(16);
    // Entry i goes to row i / 2 and column i % 2: entry 3 to row 1, column 1, and entry 5 to row
    // 2, column 1.
    int i = 0;
    for (const Feature &f : kFeatures) {
        // f refers to the element in the table itself, so comparing addresses tells whether it is
        // the last one. The other entries are true at once, without asking GlobalHotKey.
        const bool keyPromised
            = &f != &kFeatures[std::size(kFeatures) - 1] || GlobalHotKey::isOffered();
        // Without the key Quick Find opens from one place, not from anywhere.
        grid->addWidget(
            new FeatureRow(QString::fromUtf16(f.symbol), f.color,
                keyPromised ? QString::fromUtf16(f.title) : QStringLiteral("Quick Find"),
                keyPromised ? QString::fromUtf16(f.text) : quickFindWithoutKey()),
            i / 2, i % 2);
        ++i;
    }
    // Equal stretch gives both columns the same share of the width, whatever the length of their
    // texts.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // Until this line the grid belongs to no widget, so the feature rows have no parent; adding it
    // to the panel's layout gives them one.
    panel->contentLayout()->addLayout(grid);
    column->addSpacing(28 - GlassPanel::shadowMargin / 2);
    column->addWidget(panel, 0, Qt::AlignHCenter);

    auto *actions = new QVBoxLayout;
    actions->setSpacing(14 - BigButton::shadowMargin);
    actions->setContentsMargins(0, 0, 0, 0);
    m_button = new BigButton(QStringLiteral("Get Started"));
    m_button->setObjectName(QStringLiteral("welcome.getStarted"));
    // The lambda keeps its own copy of the action, as the parameter is gone once the constructor
    // returns. An empty action makes the click do nothing.
    connect(m_button, &QAbstractButton::clicked, this, [next] {
        if (next)
            next();
    });
    actions->addWidget(m_button, 0, Qt::AlignHCenter);
    actions->addWidget(new LockNote, 0, Qt::AlignHCenter);
    column->addLayout(actions);
    column->addStretch(1);
}

} // namespace folby
