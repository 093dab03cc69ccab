/*
 * Fits a row of example questions to the width it is given. The constructor makes the chips of the
 * widest variant once, and each resize measures the variants in turn and passes the first that
 * fits to showChips. That shows or hides the existing chips and refills the menu with the
 * remaining examples, so every example can be reached at any width. Chips and menu items both end
 * in the model's search.
 */
#include "FolbyUI/Home/AskRow.h"

#include "FolbyUI/Home/HomeDashboard.h"
#include "FolbyUI/Kit/GlyphButton.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QResizeEvent>

namespace folby {

namespace {
// Used by the layout and by widthFor alike; the measured widths are right only while both use the
// same gap.
constexpr int spacing = 8;

GlyphButton::Look chipLook(bool sensitive)
{
    GlyphButton::Look look;
    look.font = Theme::plainFont(12, QFont::Medium);
    look.horizontalPadding = 10;
    look.verticalPadding = 5;
    if (sensitive) {
        look.foreground = Theme::warning;
        look.fill = Theme::warning.withOpacity(0.1);
        look.border = Theme::warning.withOpacity(0.25);
    } else {
        look.foreground = Theme::textSecondary;
        look.fill = Theme::surface;
        look.border = Theme::hairline;
    }
    return look;
}
} // namespace

AskRow::AskRow(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("home.askRow"));
    // Together with the unconstrained layout below, this lets the row become narrower than its
    // chips. Otherwise their minimum width would hold it open and a smaller variant could never be
    // chosen.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->setSizeConstraint(QLayout::SetNoConstraint);
    auto *label = new ThemedLabel(QStringLiteral("Try asking"), Theme::textTertiary);
    label->setFont(Theme::plainFont(12, QFont::DemiBold));
    m_label = label;
    row->addWidget(label);
    const auto &examples = HomeDashboard::askExamples();
    // The first variant has to be the largest, since widthFor and showChips can use only the chips
    // made here.
    for (int i = 0; i < HomeDashboard::askVariants[0]; ++i) {
        const auto &ex = examples[i];
        auto *chip = new GlyphButton(ex.symbol, ex.title, chipLook(ex.sensitive));
        chip->setObjectName(QStringLiteral("home.ask.%1").arg(i));
        chip->setHoverLift(true);
        const QString query = ex.query;
        connect(chip, &QAbstractButton::clicked, this, [this, query] { m_model.search(query); });
        m_chips.append(chip);
        row->addWidget(chip);
    }
    GlyphButton::Look moreLook;
    moreLook.font = Theme::plainFont(12, QFont::DemiBold);
    moreLook.foreground = Theme::accentDeep;
    moreLook.fill = Theme::accentSoft;
    moreLook.horizontalPadding = 10;
    moreLook.verticalPadding = 5;
    m_more = new GlyphButton(QString(), QString(), moreLook);
    m_more->setObjectName(QStringLiteral("home.ask.more"));
    connect(m_more, &QAbstractButton::clicked, this,
        [this] { m_menu->popup(m_more->mapToGlobal(QPoint(0, m_more->height()))); });
    row->addWidget(m_more);
    row->addStretch(1);
    showChips(HomeDashboard::askVariants[0]);
}

int AskRow::widthFor(int chips) const
{
    int w = m_label->sizeHint().width();
    for (int i = 0; i < chips; ++i)
        w += spacing + m_chips[i]->sizeHint().width();
    // The button's text depends on the variant, so a temporary one is measured: of ten examples,
    // four chips leave "+6 more" and two leave "+8 more".
    GlyphButton probe(QString(), HomeDashboard::moreLabel(chips), m_more->look());
    return w + spacing + probe.sizeHint().width();
}

void AskRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The last variant is the fallback when none fits, so the variants have to run from widest to
    // narrowest.
    int chosen = HomeDashboard::askVariants[std::size(HomeDashboard::askVariants) - 1];
    for (int n : HomeDashboard::askVariants) {
        if (widthFor(n) <= event->size().width()) {
            chosen = n;
            break;
        }
    }
    showChips(chosen);
}

void AskRow::showChips(int chips)
{
    // Resizing within the same variant leaves the menu as it is. m_shown starts at 0, so the
    // constructor's call gets past this.
    if (chips == m_shown)
        return;
    m_shown = chips;
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setVisible(i < chips);
    m_more->setLabel(HomeDashboard::moreLabel(chips));
    // Deletes the old actions, which the menu owns, along with their connections.
    m_menu->clear();
    const auto &examples = HomeDashboard::askExamples();
    // Starts where the visible chips end, so no example is both a chip and a menu item.
    for (qsizetype i = chips; i < examples.size(); ++i) {
        const auto ex = examples[i];
        QAction *action = m_menu->addAction(
            Symbols::icon(ex.symbol, Theme::color(Theme::text, this)), ex.title);
        action->setIconVisibleInMenu(true);
        connect(action, &QAction::triggered, this, [this, q = ex.query] { m_model.search(q); });
    }
}

} // namespace folby
