/*
 * Shows the keeper rules as a list that can be reordered and stores each new order. The member
 * order is the reference, and the list is a view built from it. A keyboard move changes the member
 * first, then rebuilds the list and stores. A drag goes the other way: the list changes first, and
 * a delayed read-back checks its rows, takes them over as the new order and stores that.
 */
#include "FolbyUI/Settings/CleanupSettings.h"

#include "FolbyCore/Settings.h"
#include "FolbyEngine/KeeperSettings.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace folby {

namespace {

// Item data under this role is the rule's raw value, which lets the order be read back from the
// rows without relying on their titles.
constexpr int kRuleRole = Qt::UserRole + 1;

// A rule row: the drag handle in the tertiary colour, then the title in 12.5.
class RuleDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(
        QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget *view = option.widget;
        // With text and icon emptied, the style draws just the row's background and selection.
        // Otherwise the title would appear twice, once from the style and once from the code
        // below.
        opt.text.clear();
        opt.icon = QIcon();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, p, view);
        const QRect r = option.rect.adjusted(10, 0, -10, 0);
        const QColor handle = Theme::color(Theme::textTertiary, view);
        Symbols::paint(*p, QRectF(r.left(), r.center().y() - 7, 14, 14),
            QStringLiteral("line.3.horizontal"), handle);
        p->save();
        p->setFont(Theme::plainFont(12.5));
        const bool selected = option.state & QStyle::State_Selected;
        p->setPen(selected ? option.palette.color(QPalette::HighlightedText)
                           : Theme::color(Theme::text, view));
        // The handle takes the first 14 of the inset row and a gap of 10 follows, so the title
        // starts 34 from the row's left edge.
        p->drawText(r.adjusted(24, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
            index.data(Qt::DisplayRole).toString());
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // The minimum of 30 is the row height that the constructor counts on when it fixes the
        // height of the list.
        s.setHeight(qMax(s.height(), 30));
        return s;
    }
};

} // namespace

CleanupSettings::CleanupSettings(Settings &settings, QList<KeeperRule> order, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_order(std::move(order))
{
    setObjectName(QStringLiteral("settings.cleanup"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto *explanation
        = new ThemedLabel(QStringLiteral("When Folby finds duplicates, it keeps one "
                                         "copy using these rules, top to bottom. Drag "
                                         "to reorder."),
            Theme::textSecondary);
    explanation->setFont(Theme::plainFont(12));
    explanation->setWordWrap(true);
    column->addWidget(explanation);

    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("cleanup.keeperRules"));
    m_list->setAccessibleName(QStringLiteral("Keeper rules"));
    m_list->setAlternatingRowColors(true);
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setItemDelegate(new RuleDelegate(m_list));
    // Lets eventFilter see the list's key presses before the list handles them.
    m_list->installEventFilter(this);
    // Room for four rows of 30, the frame on both sides and 4 to spare: 124 plus twice the frame
    // width.
    m_list->setFixedHeight(4 * 30 + 2 * m_list->frameWidth() + 4);
    // Filled before the connections below are made, so the first rows do not schedule a read-back.
    fill();
    // A drop moves the list's rows; the order is read back from them afterwards.
    connect(m_list->model(), &QAbstractItemModel::rowsMoved, this,
        [this] { QTimer::singleShot(0, this, &CleanupSettings::readBackFromList); });
    // Insertions count too, since a move may be carried out as an insertion followed by a removal.
    // The zero timer puts the reading off until control is back in the event loop, so the rows are
    // not read in the middle of the model's change.
    connect(m_list->model(), &QAbstractItemModel::rowsInserted, this,
        [this] { QTimer::singleShot(0, this, &CleanupSettings::readBackFromList); });
    column->addWidget(m_list);

    auto *footnote = new ThemedLabel(
        QStringLiteral("You can always click a different copy to keep it instead."),
        Theme::textSecondary);
    footnote->setFont(Theme::plainFont(11.5));
    footnote->setWordWrap(true);
    column->addWidget(footnote);
    column->addStretch(1);
}

void CleanupSettings::fill()
{
    m_filling = true;
    // Clearing the list loses the current row, so its index is kept and set again below. It is the
    // index that survives, not the rule: after a move the same index may hold another rule.
    const int current = m_list->currentRow();
    m_list->clear();
    for (const KeeperRule rule : m_order) {
        auto *item = new QListWidgetItem(rule.title());
        item->setData(kRuleRole, rule.rawValue());
        // Without the drop flag on items, a dragged rule can land between rows but not on top of
        // one.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        m_list->addItem(item);
    }
    if (current >= 0)
        m_list->setCurrentRow(current);
    m_filling = false;
}

void CleanupSettings::readBackFromList()
{
    if (m_filling)
        return;
    QList<KeeperRule> order;
    for (int i = 0; i < m_list->count(); ++i) {
        // A row whose raw value is not a known rule is left out, which makes the count below
        // differ and brings back the last good order.
        if (auto rule = KeeperRule::fromRawValue(m_list->item(i)->data(kRuleRole).toString()))
            order << *rule;
    }
    // A drop that lost or doubled a row is not an order: show the last good one.
    if (order.size() != m_order.size()) {
        fill();
        return;
    }
    // An unchanged order is not stored again. The read-backs scheduled by the insertions in fill()
    // end here as well.
    if (order == m_order)
        return;
    m_order = order;
    store();
}

// The destination counts positions in the list as it was before the move. Moving offset 0 of A B C
// D to destination 2 takes A out, leaves B C D, subtracts the one moved rule that stood before the
// destination and inserts at 1: B A C D.
QList<KeeperRule> CleanupSettings::moved(
    const QList<KeeperRule> &order, const QList<int> &offsets, int destination)
{
    // Repeated offsets count once, and offsets outside the list match nothing. Rules that move
    // together keep their relative order.
    QList<int> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QList<KeeperRule> moving;
    QList<KeeperRule> rest;
    int before = 0;
    for (int i = 0; i < order.size(); ++i) {
        if (sorted.contains(i)) {
            moving << order[i];
            if (i < destination)
                ++before;
        } else {
            rest << order[i];
        }
    }
    // A destination beyond either end is brought back into range: with four rules, moving offset 0
    // to destination 9 gives 8, which is clamped to 3, the end of the remaining rules.
    const int at = std::clamp(destination - before, 0, int(rest.size()));
    for (int i = 0; i < moving.size(); ++i)
        rest.insert(at + i, moving[i]);
    return rest;
}

// The order has to change first, because both the rebuilt list and the stored value are taken from
// it.
void CleanupSettings::move(const QList<int> &offsets, int destination)
{
    m_order = moved(m_order, offsets, destination);
    fill();
    store();
}

void CleanupSettings::store()
{
    QStringList raw;
    for (const KeeperRule rule : m_order)
        raw << rule.rawValue();
    m_settings.setStringList(KeeperSettings::key, raw);
}

bool CleanupSettings::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int row = m_list->currentRow();
        // Alt has to be the sole modifier; with Shift or Ctrl held as well, the key goes on to the
        // list.
        if (key->modifiers() == Qt::AltModifier && row >= 0) {
            if (key->key() == Qt::Key_Up && row > 0) {
                move({ row }, row - 1);
                m_list->setCurrentRow(row - 1);
                return true;
            }
            if (key->key() == Qt::Key_Down && row + 1 < m_list->count()) {
                // The destination counts the moving rule itself, so one step down is row + 2. From
                // row 1 that is 3, less 1 for the rule taken out, which inserts at 2; row + 1
                // would leave the rule where it was.
                move({ row }, row + 2);
                // fill() restored the old index, which now holds the neighbour. Following the rule
                // lets the next key press move the same one further.
                m_list->setCurrentRow(row + 1);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace folby
