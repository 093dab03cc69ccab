/*
 * Builds a history card from a batch value and keeps it in step with later ones. The header is
 * rebuilt whenever setBatch() brings a different value, while the chevron and the item list live
 * as long as the card. Both setBatch() and setExpanded() end in keyChanged(), which starts a new
 * read only when the load key differs. Reads finish later, and a generation number decides whether
 * a result still counts. Put Back clicks go to the model and change nothing on the card directly.
 */
#include "FolbyUI/History/BatchCard.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/FileKind.h"
#include "FolbyCore/PathText.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Library.h"
#include "FolbyUI/History/BatchItemList.h"
#include "FolbyUI/Kit/ElidedLabel.h"
#include "FolbyUI/Kit/IconBadge.h"
#include "FolbyUI/Kit/KitButton.h"
#include "FolbyUI/Kit/Motion.h"
#include "FolbyUI/Kit/Pill.h"
#include "FolbyUI/Kit/SymbolGlyph.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/ReadInto.h"
#include "FolbyUI/Rules/BatchCardRules.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace folby {

namespace {

// The round chevron that opens and closes the card: a 26 circle of the fill with the
// chevron, pointing up while open.
class Chevron : public QAbstractButton
{
public:
    explicit Chevron(QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        setFixedSize(26, 26);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    // Changes only the look and the spoken text; whether the list shows is decided by
    // BatchCard::setExpanded(), which calls this.
    void setOpen(bool open)
    {
        m_open = open;
        setAccessibleName(open ? QStringLiteral("Hide files") : QStringLiteral("Show files"));
        setToolTip(accessibleName());
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::color(Theme::fill, this));
        p.drawEllipse(QRectF(rect()));
        QPainter::RenderHints hints = p.renderHints();
        const QPointF c = QRectF(rect()).center();
        // With the origin at the centre, the turn pivots on the chevron's middle, and the 11 by 11
        // box runs from -5.5 to 5.5 on both axes.
        p.translate(c);
        if (m_open)
            p.rotate(180);
        Symbols::paint(p, QRectF(-5.5, -5.5, 11, 11), QStringLiteral("chevron.down"),
            Theme::color(Theme::textSecondary, this));
        p.setRenderHints(hints);
    }

private:
    bool m_open = false;
};

// Builds one file's row: a kind symbol, the name above its folder, and whatever control
// BatchCardRules picks. The row comes back without a parent, and `putBack` is connected only when
// that control is a button.
QWidget *itemRow(const ActionItem &item, const std::function<void()> &putBack)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("historyItem.") + QString::number(item.id));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(8, 5, 8, 5);
    h->setSpacing(10);
    // The symbol follows the result path when there is one, while the folder line below shows
    // where the file came from.
    const QString shownPath = item.resultPath.value_or(item.originalPath);
    const QString ext = PathText::extension(shownPath).toLower();
    const std::optional<FileKind> kind = FileKind::of(ext, false);
    // An extension with no known kind gets the plain document symbol.
    const QString symbol = kind ? kind->symbol() : QStringLiteral("doc");
    auto *mark = new SymbolGlyph(symbol, 20, Theme::textSecondary);
    mark->setMargin(0);
    h->addWidget(mark);

    auto *text = new QVBoxLayout;
    text->setSpacing(1);
    auto *name = new ElidedLabel(item.name(), Theme::text, Qt::ElideMiddle);
    name->setFont(Theme::plainFont(12));
    text->addWidget(name);
    // Cut on the left so the innermost folders stay readable; the name above is cut in the middle,
    // which keeps its start and its extension.
    auto *folder
        = new ElidedLabel(BatchCardRules::folderText(item.originalPath, DataDirectory::home()),
            Theme::textTertiary, Qt::ElideLeft);
    folder->setFont(Theme::plainFont(10.5));
    text->addWidget(folder);
    // The stretch gives the texts all spare width and pushes the control to the right edge.
    h->addLayout(text, 1);

    const BatchCardRules::ItemControl control = BatchCardRules::control(item);
    switch (control.kind) {
    case BatchCardRules::ItemControl::Kind::putBackButton: {
        auto *button = KitButton::quiet(control.text);
        button->setObjectName(QStringLiteral("putBackItem"));
        button->setAccessibleName(QStringLiteral("Put back ") + item.name());
        // With the row as context, the connection ends when the row is deleted.
        QObject::connect(button, &QAbstractButton::clicked, row, putBack);
        h->addWidget(button);
        break;
    }
    case BatchCardRules::ItemControl::Kind::pill: {
        auto *pill = new Pill(control.text, control.symbol, control.color, false);
        pill->setObjectName(QStringLiteral("itemStatus"));
        pill->setAccessibleName(control.text);
        if (!control.tooltip.isEmpty())
            pill->setToolTip(control.tooltip);
        h->addWidget(pill);
        break;
    }
    case BatchCardRules::ItemControl::Kind::none:
        break;
    }
    return row;
}

} // namespace

// The order matters: the list must exist before its visibility is set, the header is built from
// the members initialised above, and keyChanged() comes last because it may start a read that
// fills the list.
BatchCard::BatchCard(AppModel &model, const ActionBatch &batch, bool expanded, QWidget *parent)
    : CardBackground(14, 14, std::nullopt, parent)
    , m_model(model)
    , m_batch(batch)
    , m_expanded(expanded)
{
    setObjectName(QStringLiteral("batch.") + QString::number(batch.id));
    setAccessibleName(batch.title);
    QVBoxLayout *column = contentLayout();
    column->setSpacing(0);

    auto *headerBox = new QWidget;
    m_header = new QHBoxLayout(headerBox);
    m_header->setContentsMargins(0, 0, 0, 0);
    m_header->setSpacing(12);
    column->addWidget(headerBox);

    // The IDs are copied into the callbacks because `batch` and `item` are references that may not
    // outlive this call or the row's creation.
    const qint64 batchID = batch.id;
    m_itemsBox = new BatchItemList([this, batchID](const ActionItem &item) {
        const qint64 itemID = item.id;
        return itemRow(item, [this, batchID, itemID] { m_model.putBack(batchID, { itemID }); });
    });
    m_itemsBox->setObjectName(QStringLiteral("batchItems"));
    column->addWidget(m_itemsBox);

    rebuildHeader();
    m_itemsBox->setVisible(m_expanded);
    keyChanged();
}

// An equal value returns early and leaves the header's widgets alone. The object name and the ID
// held by the row callbacks stay as the constructor set them, so the new value must describe the
// same batch.
void BatchCard::setBatch(const ActionBatch &batch)
{
    if (batch == m_batch)
        return;
    m_batch = batch;
    setAccessibleName(batch.title);
    rebuildHeader();
    keyChanged();
}

void BatchCard::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    // The list shows or hides at once; a closed card keeps its items, hidden.
    m_itemsBox->setVisible(m_expanded);
    // The cast holds because rebuildHeader(), already run by the constructor, stores nothing but a
    // Chevron in m_chevron.
    static_cast<Chevron *>(m_chevron)->setOpen(m_expanded);
    // Runs only for a real change, so a listener that sets the same state again causes no loop.
    if (onExpandedChanged)
        onExpandedChanged(m_expanded);
    keyChanged();
}

// Empties the header, then refills it from m_batch, left to right: badge, title above facts, the
// optional button, the chevron.
void BatchCard::rebuildHeader()
{
    // The header's widgets go with it, those of its nested title column included
    // (deleting a layout leaves its widgets on the card).
    const std::function<void(QLayout *)> clear = [&](QLayout *layout) {
        // takeAt() hands over ownership, so each item is deleted here. For the title column the
        // item is the nested layout itself, which must be emptied before it goes.
        while (QLayoutItem *item = layout->takeAt(0)) {
            if (QWidget *w = item->widget()) {
                // The chevron only leaves the layout and is added again at the end, so it keeps
                // its connection and any focus.
                if (w != m_chevron) {
                    // Hidden at once so it never paints under its successor; a focused
                    // button is left to its deletion, which does not hand the focus on.
                    if (!w->hasFocus())
                        w->hide();
                    // Deletion waits for the event loop, so a button whose click is still being
                    // handled stays valid until then.
                    w->deleteLater();
                }
            } else if (QLayout *nested = item->layout()) {
                clear(nested);
            }
            delete item;
        }
    };
    clear(m_header);
    const BatchCardRules::Badge badge = BatchCardRules::badge(m_batch);
    m_badge = new IconBadge(badge.symbol, badge.color, 32);
    m_badge->setObjectName(QStringLiteral("batchBadge"));
    m_badge->setProperty("symbol", badge.symbol);
    m_header->addWidget(m_badge);

    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    m_title = new ElidedLabel(m_batch.title, Theme::text, Qt::ElideRight);
    m_title->setObjectName(QStringLiteral("batchTitle"));
    m_title->setFont(Theme::plainFont(13, QFont::Medium));
    text->addWidget(m_title);

    m_facts = new QWidget;
    m_facts->setObjectName(QStringLiteral("batchFacts"));
    auto *facts = new QHBoxLayout(m_facts);
    facts->setContentsMargins(0, 0, 0, 0);
    facts->setSpacing(6);
    const QFont factFont = Theme::monospacedDigits(Theme::plainFont(11.5));
    // Gathers the facts and then the pill texts in display order; joined by spaces they become the
    // accessible name of the whole line.
    QStringList shown = BatchCardRules::facts(m_batch);
    for (const QString &fact : shown) {
        auto *label = new ThemedLabel(fact, Theme::textSecondary);
        label->setFont(factFont);
        facts->addWidget(label);
    }
    if (const auto pill = BatchCardRules::pill(m_batch)) {
        auto *p = new Pill(*pill, QString(), Theme::accent, false);
        p->setObjectName(QStringLiteral("batchPill"));
        facts->addWidget(p);
        shown << *pill;
    }
    if (const auto unmoved = BatchCardRules::unmovedPill(m_batch)) {
        auto *p = new Pill(*unmoved, QString(), BatchCardRules::failedOrange, false);
        p->setObjectName(QStringLiteral("batchUnmovedPill"));
        facts->addWidget(p);
        shown << *unmoved;
    }
    facts->addStretch(1);
    m_facts->setAccessibleName(shown.join(u' '));
    text->addWidget(m_facts);
    m_header->addLayout(text, 1);

    // Cleared first because the old button is already due for deletion and the new batch may offer
    // none.
    m_putAllBack = nullptr;
    if (const auto title = BatchCardRules::putAllBackTitle(m_batch)) {
        m_putAllBack = KitButton::primary(*title, Theme::accent, false);
        m_putAllBack->setObjectName(QStringLiteral("putAllBack"));
        const qint64 id = m_batch.id;
        connect(m_putAllBack, &QAbstractButton::clicked, this, [this, id] { m_model.undo(id); });
        m_header->addWidget(m_putAllBack);
    }

    // Made on the first run only; later runs reuse it, and setExpanded() keeps its direction
    // current.
    if (!m_chevron) {
        auto *chevron = new Chevron;
        chevron->setObjectName(QStringLiteral("batchChevron"));
        chevron->setOpen(m_expanded);
        connect(chevron, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded); });
        m_chevron = chevron;
    }
    m_header->addWidget(m_chevron);
}

// Compares the key of the last load with one made from the open state and the batch, so a new
// batch value that leaves the key unchanged rebuilds the header without reading the items again.
void BatchCard::keyChanged()
{
    const QString key = BatchCardRules::itemLoadKey(m_expanded, m_batch);
    if (key == m_key)
        return;
    m_key = key;
    loadItems();
}

void BatchCard::loadItems()
{
    // Raised even for a closed card, so closing can cancel a read. A result that set out as 5 is
    // ignored once a later call has made this 6.
    const quint64 generation = ++m_generation; // a run still going is dropped
    if (!m_expanded)
        return;
    // Counts reads when they start, so one whose result is dropped is included.
    ++m_reads;
    readInto(m_model.engine().library().items(m_batch.id), this, "reading a batch's items",
        [this, generation](const QList<ActionItem> &items) {
            if (generation != m_generation)
                return;
            // Items and rows are in place before the signal, so a listener sees the new list.
            m_items = items;
            rebuildItems();
            emit itemsLoaded();
        });
}

void BatchCard::rebuildItems() { m_itemsBox->setItems(m_items); }

} // namespace folby
