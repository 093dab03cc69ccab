/*
 * Lays out the sensitive-files screen and keeps it in line with its controller. Clicks on chips,
 * ticks and buttons go to the controller, whose changed signal runs sync; sync then reads the
 * whole state back and picks the loading, list or empty page. Widgets therefore hold no state of
 * their own that matters. The pages and chips must exist before the first sync, and the signal
 * must be connected before the first load.
 */
#include "FolbyUI/Review/SensitiveView.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyUI/Desktop/FolderPicker.h"
#include "FolbyUI/Kit/Divider.h"
#include "FolbyUI/Kit/IconBadge.h"
#include "FolbyUI/Kit/KitButton.h"
#include "FolbyUI/Kit/ReviewBar.h"
#include "FolbyUI/Kit/SymbolButton.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Review/GroupChip.h"
#include "FolbyUI/Review/ReviewEmptyPage.h"
#include "FolbyUI/Review/ReviewListPage.h"
#include "FolbyUI/Review/SensitiveController.h"
#include "FolbyUI/Review/SensitiveRow.h"
#include "FolbyUI/Theme/Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace folby {

SensitiveView::SensitiveView(AppModel &model, QWidget *parent)
    : DetailScreenWidget(parent)
    , m_model(model)
    , m_controller(new SensitiveController(model, this))
{
    setObjectName(QStringLiteral("screen.sensitive"));
    setAccessibleName(QStringLiteral("Sensitive"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: badge, title with "Check again", description, then the group chips.
    auto *header = new QVBoxLayout;
    header->setContentsMargins(24, 16, 24, 16);
    header->setSpacing(14);
    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    top->addWidget(new IconBadge(QStringLiteral("lock.shield"), Theme::warning, 40));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(10);
    auto *title = new ThemedLabel(QStringLiteral("Sensitive"), Theme::text);
    title->setObjectName(QStringLiteral("screenTitle"));
    title->setFont(Theme::roundedFont(22, QFont::Bold));
    titleLine->addWidget(title);
    auto *checkAgain
        = new SymbolButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Check again"), 11);
    checkAgain->setObjectName(QStringLiteral("checkAgain"));
    checkAgain->setToolTip(QStringLiteral("Check again"));
    // Sets the starting state; the connection below covers later changes, so a rescan cannot be
    // requested from here while indexing runs.
    checkAgain->setEnabled(!model.isIndexing());
    connect(&model, &AppModel::isIndexingChanged, checkAgain,
        [checkAgain, &model] { checkAgain->setEnabled(!model.isIndexing()); });
    connect(checkAgain, &QAbstractButton::clicked, this, [&model] { model.rescan(); });
    titleLine->addWidget(checkAgain);
    titleLine->addStretch(1);
    titles->addLayout(titleLine);
    auto *description = new ThemedLabel(
        QStringLiteral("Files that may contain passwords, keys, ID documents or card "
                       "numbers. Folby notes only the kind it found, never the number "
                       "or password."),
        Theme::textSecondary);
    description->setFont(Theme::plainFont(12));
    description->setWordWrap(true);
    description->setMaximumWidth(640);
    // The list below takes every spare pixel; the description keeps room for its lines.
    description->setMinimumHeight(description->heightForWidth(640));
    titles->addWidget(description);
    top->addLayout(titles, 1);
    header->addLayout(top);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    for (SensitiveKind::Group group : SensitiveKind::Group::allCases()) {
        auto *chip = new GroupChip(group.title());
        chip->setObjectName(QStringLiteral("group.") + group.rawValue());
        // clicked comes from the user and not from setChecked, so sync can update the chips
        // without changing the group again.
        connect(chip, &QAbstractButton::clicked, this,
            [this, group] { m_controller->setGroup(group); });
        // sync looks the chip up under this same integer and uses it without a null check, so each
        // group needs its entry here.
        m_chips.insert(int(group.value()), chip);
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    header->addLayout(chips);
    column->addLayout(header);
    column->addWidget(new Divider);

    auto *bodyBox = new QWidget;
    m_body = new QStackedLayout(bodyBox);
    // The body takes the spare height, and the stacked layout shows one of its three pages at a
    // time.
    column->addWidget(bodyBox, 1);

    m_loading = ReviewListPage::loadingPage();
    m_body->addWidget(m_loading);

    auto *page = new ReviewListPage(QStringLiteral("sensitiveList"), QStringLiteral("actionBar"));
    m_listPage = page;
    // A default-made ReviewRows has no column to insert into, so the real one is assigned before
    // any rows are synced.
    m_rows = ReviewRows<SensitiveRow>(page->rows());
    m_selectAll = page->selectAll();
    m_selectedCount = page->selectedCount();
    // Uses clicked rather than toggled: sync also calls setChecked on this box, and toggled would
    // send that back as if the user had ticked or cleared every row.
    connect(m_selectAll, &QCheckBox::clicked, this,
        [this](bool on) { m_controller->setAllSelected(on); });
    ReviewBar *bar = page->bar();
    auto *safe = KitButton::primary(QStringLiteral("Not Sensitive"), Theme::accent, false);
    safe->setObjectName(QStringLiteral("markNotSensitive"));
    connect(safe, &QAbstractButton::clicked, this,
        [this] { m_controller->markSafe(m_controller->selectedFiles()); });
    auto *move = KitButton::primary(QStringLiteral("Move to Folder\u2026"), Theme::accent, true);
    move->setObjectName(QStringLiteral("moveToFolder"));
    connect(move, &QAbstractButton::clicked, this,
        [this] { moveToFolder(m_controller->selectedFiles()); });
    auto *trash = KitButton::primary(QStringLiteral("Move to Trash"), Theme::danger, false);
    trash->setObjectName(QStringLiteral("moveToTrash"));
    connect(trash, &QAbstractButton::clicked, this, [this] { m_controller->trashSelected(); });
    // Kept together so that sync can enable or disable the three as one.
    m_actions = { safe, move, trash };
    for (KitButton *b : m_actions)
        bar->row()->addWidget(b);
    m_body->addWidget(m_listPage);

    m_emptyPage = new ReviewEmptyPage;
    m_body->addWidget(m_emptyPage);

    connect(m_controller, &SensitiveController::changed, this, &SensitiveView::sync);
    // Nothing is loaded yet, so this first pass shows the loading page and the initial chip
    // counts; the load's result triggers the next one.
    sync();
    m_controller->load();
}

// Serves both the bar's button with the ticked files and a row's own button with one file. An
// empty list returns before any panel opens.
void SensitiveView::moveToFolder(const QList<FileItem> &files)
{
    if (files.isEmpty())
        return;
    const auto folder = FolderPicker::choose(this, QStringLiteral("Move Here"),
        SensitiveController::folderPanelMessage(files.size()),
        DataDirectory::home() + QStringLiteral("/Documents"));
    // When no folder comes back an empty string is passed on, and the controller ignores it, so
    // nothing is moved.
    m_controller->moveToFolder(files, folder.value_or(QString()));
}

void SensitiveView::sync()
{
    const SensitiveController &c = *m_controller;
    // The chips are updated before the loading check, so the selected group is marked even while
    // the first load runs.
    for (SensitiveKind::Group group : SensitiveKind::Group::allCases()) {
        GroupChip *chip = m_chips.value(int(group.value()));
        chip->setCount(c.count(group));
        chip->setSelected(group == c.group());
    }
    if (c.isLoading()) {
        m_body->setCurrentWidget(m_loading);
        return;
    }
    if (!c.items().isEmpty()) {
        syncRows();
        // Read from the controller after each change: ticking the last unticked row also ticks
        // this box, and clearing one row clears it.
        m_selectAll->setChecked(c.allSelected());
        m_selectedCount->setText(
            QString::asprintf("%lld", static_cast<long long>(c.selectedFiles().size()))
            + QStringLiteral(" selected"));
        // The controller keeps ticks for listed rows only, so a non-empty set means the buttons
        // have something to act on.
        for (KitButton *b : std::as_const(m_actions))
            b->setEnabled(!c.checked().isEmpty());
        m_body->setCurrentWidget(m_listPage);
        return;
    }
    // Run for an empty list too, so the old rows are removed instead of staying behind on the
    // hidden list page.
    syncRows();
    // Tells an empty library result from an empty filter. With five flagged files and none in the
    // chosen group, all() has five entries and the page suggests another group.
    const bool nothing = c.all().isEmpty();
    const QString title = nothing ? QStringLiteral("Nothing sensitive found")
                                  : QStringLiteral("Nothing in this group");
    m_emptyPage->setState(QStringLiteral("lock.shield"), title,
        nothing ? QStringLiteral(
            "Folby looks for passwords, keys, ID documents and card numbers in your files and "
            "screenshots as it reads them.")
                : QStringLiteral("Try another group above."));
    m_body->setCurrentWidget(m_emptyPage);
}

// The closures are set only when a row is made. ReviewRows makes rows again when a file's data
// differs, so the file captured in them matches the one displayed.
void SensitiveView::syncRows()
{
    m_rows.sync(
        m_controller->items(),
        [this](const FileItem &f) {
            auto *row = new SensitiveRow(m_model, f);
            // Each closure holds its own copy of the file, because the controller's list is
            // cleared and refilled while rows live on.
            row->onChecked = [this, f](bool on) { m_controller->setChecked(f, on); };
            // Dismissing a file makes sync discard this very row during its own click. ReviewRows
            // uses deleteLater, so the row lasts until the click has been handled.
            row->onSafe = [this, f] { m_controller->markSafe({ f }); };
            row->onMove = [this, f] { moveToFolder({ f }); };
            // ReviewRows ticks the new row itself at the end of its sync, so no tick is set here.
            return row;
        },
        [this](const FileItem &f) { return m_controller->isChecked(f); });
}

} // namespace folby
