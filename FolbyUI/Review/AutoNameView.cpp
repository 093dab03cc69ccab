/*
 * Builds the auto-name screen once and from then on redraws it from the controller's state. Clicks
 * and edits go to the controller, which emits changed() when its list, ticks or mode move, and
 * sync() copies that state into the widgets and picks one of three stacked pages: loading, list or
 * empty. The view stores no ticks or names of its own, so a new control should write to the
 * controller and be refreshed in sync().
 */
#include "FolbyUI/Review/AutoNameView.h"

#include "FolbyUI/Kit/Divider.h"
#include "FolbyUI/Kit/IconBadge.h"
#include "FolbyUI/Kit/KitButton.h"
#include "FolbyUI/Kit/ReviewBar.h"
#include "FolbyUI/Kit/SegmentedControl.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Review/AutoNameController.h"
#include "FolbyUI/Review/NameRow.h"
#include "FolbyUI/Review/ReviewEmptyPage.h"
#include "FolbyUI/Review/ReviewListPage.h"
#include "FolbyUI/Theme/Theme.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace folby {

namespace {

constexpr ThemeColor kAutoNameTint = ThemeColor::pair(0x0FA3C2, 0x4FD0EA);

} // namespace

AutoNameView::AutoNameView(AppModel &model, QWidget *parent)
    : DetailScreenWidget(parent)
    , m_model(model)
    , m_controller(new AutoNameController(model, this))
{
    setObjectName(QStringLiteral("screen.autoName"));
    setAccessibleName(QStringLiteral("Auto-name"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(24, 16, 24, 16);
    header->setSpacing(14);
    header->addWidget(new IconBadge(QStringLiteral("character.cursor.ibeam"), kAutoNameTint, 40));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto *title = new ThemedLabel(QStringLiteral("Auto-name"), Theme::text);
    title->setObjectName(QStringLiteral("screenTitle"));
    title->setFont(Theme::roundedFont(22, QFont::Bold));
    titles->addWidget(title);
    auto *subtitle = new ThemedLabel(
        QStringLiteral("Better names for screenshots and downloads, from the words inside "
                       "them. Every rename can be undone."),
        Theme::textSecondary);
    subtitle->setFont(Theme::plainFont(12));
    subtitle->setWordWrap(true); // in a narrow window it takes two lines, not more width
    titles->addWidget(subtitle);
    // The stretch gives the titles the width left over by the badge and the fixed-width mode
    // track.
    header->addLayout(titles, 1);

    auto *track = new SegmentedControl(SegmentedControl::Look::card);
    track->setFixedWidth(240);
    track->setObjectName(QStringLiteral("autoNameMode"));
    track->setAccessibleName(QStringLiteral("Auto-name mode"));
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    for (AutoNameMode mode : AutoNameMode::allCases()) {
        QAbstractButton *segment = track->addSegment(mode.title());
        segment->setObjectName(QStringLiteral("mode.") + mode.rawValue());
        group->addButton(segment);
        // clicked, unlike toggled, is not emitted by setChecked, so sync() can set the segments
        // without calling setMode again.
        connect(segment, &QAbstractButton::clicked, this,
            [this, mode] { m_controller->setMode(mode); });
        // Appended in the order of allCases(), because sync() matches segments to modes by index.
        m_modes.append(segment);
    }
    header->addWidget(track, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addWidget(new Divider);

    auto *bodyBox = new QWidget;
    m_body = new QStackedLayout(bodyBox);
    column->addWidget(bodyBox, 1);

    m_loading = ReviewListPage::loadingPage();
    m_body->addWidget(m_loading);

    auto *page = new ReviewListPage(QStringLiteral("nameList"), QStringLiteral("footer"));
    m_listPage = page;
    m_rows = ReviewRows<NameRow>(page->rows());
    m_selectAll = page->selectAll();
    m_selectedCount = page->selectedCount();
    // clicked passes the box's new state and stays silent when sync() sets the box, so a redraw
    // never ticks or unticks rows.
    connect(m_selectAll, &QCheckBox::clicked, this,
        [this](bool on) { m_controller->setAllSelected(on); });
    ReviewBar *bar = page->bar();
    m_keep = KitButton::primary(QStringLiteral("Keep Current Names"), Theme::accent, false);
    m_keep->setObjectName(QStringLiteral("keepCurrentNames"));
    connect(m_keep, &QAbstractButton::clicked, m_controller, &AutoNameController::keepCurrentNames);
    bar->row()->addWidget(m_keep);
    m_rename = KitButton::primary(QStringLiteral("Rename 0"), Theme::accent, true);
    m_rename->setObjectName(QStringLiteral("renameChecked"));
    m_rename->setSymbol(QStringLiteral("character.cursor.ibeam"));
    m_rename->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    connect(m_rename, &QAbstractButton::clicked, m_controller, &AutoNameController::renameChecked);
    bar->row()->addWidget(m_rename);
    m_body->addWidget(m_listPage);

    m_emptyPage = new ReviewEmptyPage;
    m_body->addWidget(m_emptyPage);

    // The order matters: sync() needs all the widgets above, and it shows the loading page because
    // the controller starts out loading. The connection comes before load() so that the first
    // answer is drawn however soon it arrives.
    connect(m_controller, &AutoNameController::changed, this, &AutoNameView::sync);
    sync();
    m_controller->load();
}

void AutoNameView::sync()
{
    const AutoNameController &c = *m_controller;
    const QList<AutoNameMode> modes = AutoNameMode::allCases();
    // In an exclusive group Qt ignores setChecked(false) on the checked button; checking the
    // matching segment is what releases the old one. This runs before the loading check, so the
    // mode is right on that page too.
    for (int i = 0; i < m_modes.size(); ++i)
        m_modes[i]->setChecked(modes[i] == c.mode());
    if (c.isLoading()) {
        m_body->setCurrentWidget(m_loading);
        return;
    }
    // Runs for an empty list as well, so the row widgets are brought up to date before the empty
    // page is chosen.
    syncRows();
    if (!c.items().isEmpty()) {
        m_selectAll->setChecked(c.allSelected());
        m_selectedCount->setText(QString::number(c.checked().size()) + QStringLiteral(" selected"));
        m_rename->setText(c.renameTitle());
        // A button's new text sets its shortcut to the text's mnemonic: Ctrl+Return again.
        m_rename->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
        m_rename->setAccessibleName(c.renameTitle());
        // The label's width can change, as from "Rename 9" to "Rename 10", so the layout is told
        // to ask for the size again.
        m_rename->updateGeometry();
        // Both actions work on ticked rows only. With 2 of 3 rows ticked the footer reads "2
        // selected" and "Rename 2" with both buttons enabled; with none ticked it reads "Rename 0"
        // and both are disabled.
        m_keep->setEnabled(!c.checked().isEmpty());
        m_rename->setEnabled(!c.checked().isEmpty());
        m_body->setCurrentWidget(m_listPage);
        return;
    }
    m_emptyPage->setState(
        QStringLiteral("character.cursor.ibeam"), c.emptyTitle(), c.emptyMessage());
    m_rename->setEnabled(false);
    m_body->setCurrentWidget(m_emptyPage);
}

void AutoNameView::syncRows()
{
    m_rows.sync(
        m_controller->items(),
        [this](const FileItem &f) {
            // The row starts from currentName, so a name typed earlier reappears if the row is
            // built anew.
            auto *row = new NameRow(m_model, f, m_controller->currentName(f));
            // The callbacks hold their own copy of the file, since each applied load replaces the
            // controller's list. A tick comes back through changed() and sync(), while setName
            // emits nothing, so typing a name does not trigger a redraw.
            row->onChecked = [this, f](bool on) { m_controller->setChecked(f, on); };
            row->onName = [this, f](const QString &name) { m_controller->setName(f, name); };
            return row;
        },
        [this](const FileItem &f) { return m_controller->isChecked(f); });
}

} // namespace folby
