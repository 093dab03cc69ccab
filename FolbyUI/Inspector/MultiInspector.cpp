/*
 * Lays out a picture stack, a count, a total size and three action buttons once, and afterwards
 * only changes what they show. Both ways of filling it end in setSelection(): setItems() works out
 * the count, the sum and the first three records from whole files, while a caller that has only
 * counted a selection passes those figures itself. The buttons do not use the records kept here.
 * They go to the model at the moment of the click, so they reach the whole selection and not just
 * the files in the stack.
 */
#include "FolbyUI/Inspector/MultiInspector.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyUI/Kit/KitButton.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/CopyText.h"
#include "FolbyUI/Model/SharedFileActions.h"
#include "FolbyUI/Rules/InspectorFacts.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"
#include "FolbyUI/Thumbnails/FilePicture.h"

#include <QPainter>
#include <QVBoxLayout>

namespace folby {

// The fanned stack of the first three files: rounded cards turned a little apart,
// each with its picture, under a "doc.on.doc" mark when there is nothing to show.
class MultiInspector::Stack : public QWidget
{
public:
    explicit Stack(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("multiStack"));
        setFixedSize(140, 110);
    }
    // Keeps at most three items; a shorter list is kept as it is. paintEvent() relies on this cap,
    // because its angle and shift tables have three entries each.
    void setItems(const FileList &items)
    {
        m_items = items.mid(0, 3);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal side = 90;
        const QPointF centre(width() / 2.0, height() / 2.0);
        // This can also happen with a positive count, while none of the first records have been
        // read yet.
        if (m_items.isEmpty()) {
            Symbols::paint(p, QRectF(centre.x() - 24, centre.y() - 24, 48, 48),
                QStringLiteral("doc.on.doc"), Theme::color(Theme::accent, this));
            return;
        }
        // The first file lies on top, straight; the others fan out behind it.
        static const qreal angles[] = { 0, -8, 8 };
        static const qreal shifts[] = { 0, -10, 10 };
        // Runs from the last item to the first, so that item 0 is painted over the others. With
        // two items only the card leaning left shows behind it.
        for (int i = int(m_items.size()) - 1; i >= 0; --i) {
            p.save();
            // Moving before turning makes the card rotate about its own centre, which is the
            // origin of the rectangle below.
            p.translate(centre + QPointF(shifts[i], 0));
            p.rotate(angles[i]);
            const QRectF card(-side / 2, -side / 2, side, side);
            p.setPen(QPen(Theme::color(Theme::hairline, this), 1));
            p.setBrush(Theme::color(Theme::surface, this));
            p.drawRoundedRect(card, 12, 12);
            // The inset of 3 leaves an 84 by 84 area for the picture inside the 90 by 90 card.
            FilePicture::paint(p, card.adjusted(3, 3, -3, -3), m_items.at(i), 9, this);
            p.restore();
        }
    }

private:
    FileList m_items;
};

MultiInspector::MultiInspector(AppModel &model, const FileList &items, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("multiInspector"));
    setAccessibleName(QStringLiteral("Selected files"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 30, 0, 18);
    column->setSpacing(16);
    // Created without a parent: adding it to this widget's layout hands over ownership.
    m_stack = new Stack;
    column->addWidget(m_stack, 0, Qt::AlignHCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_count = new ThemedLabel(QString(), Theme::text);
    m_count->setObjectName(QStringLiteral("multiCount"));
    m_count->setFont(Theme::roundedFont(18, QFont::DemiBold));
    m_count->setAlignment(Qt::AlignHCenter);
    m_total = new ThemedLabel(QString(), Theme::textSecondary);
    m_total->setObjectName(QStringLiteral("multiTotal"));
    m_total->setFont(Theme::plainFont(12.5));
    m_total->setAlignment(Qt::AlignHCenter);
    // This inner layout belongs to no widget yet; addLayout() below makes the labels children of
    // this widget.
    texts->addWidget(m_count);
    texts->addWidget(m_total);
    column->addLayout(texts);
    auto *buttons = new QVBoxLayout;
    buttons->setContentsMargins(20, 0, 20, 0);
    buttons->setSpacing(8);
    auto add = [&](const QString &text, const QString &symbol, const QString &name,
                   ThemeColor color, std::function<void()> action) {
        auto *b = KitButton::primary(text, color, false);
        b->setSymbol(symbol);
        b->setObjectName(name);
        b->setAccessibleName(text);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // With this widget as the context, the connection ends when the widget is destroyed.
        connect(b, &QAbstractButton::clicked, this, std::move(action));
        buttons->addWidget(b);
    };
    add(QStringLiteral("Copy Text"), QStringLiteral("text.viewfinder"),
        QStringLiteral("multiCopyText"), Theme::accent, [this] {
            // The inner callback holds the model and not this widget, so it does not depend on the
            // widget still being there when it runs. The model has to outlive it.
            m_model.withSelectedFiles(
                [model = &m_model](const FileList &files) { CopyText::run(files, *model); });
        });
    add(QStringLiteral("Show in Files"), QStringLiteral("folder"), QStringLiteral("multiReveal"),
        Theme::accent, [this] {
            m_model.withSelectedFiles(
                [](const FileList &files) { SharedFileActions::revealInFiles(files); });
        });
    add(QStringLiteral("Move to Trash"), QStringLiteral("trash"), QStringLiteral("multiTrash"),
        Theme::danger, [this] { m_model.trashSelected(); });
    column->addLayout(buttons);
    column->addStretch(1);
    // Comes last because it writes to the stack and labels made above.
    setItems(items);
}

void MultiInspector::setItems(const FileList &items)
{
    // The sum covers all the items although only three are passed on: ten files give a count of
    // 10, the size of ten and three pictures.
    setSelection(items.size(), totalSize(items), items.mid(0, 3));
}

// The count and bytes are taken as given and not checked against the records, which may be fewer:
// a count of 500 can come with three records or with none.
void MultiInspector::setSelection(qsizetype count, qint64 bytes, const FileList &first)
{
    m_countValue = count;
    m_shown = first.mid(0, 3);
    m_stack->setItems(m_shown);
    m_count->setText(countText(count));
    m_total->setText(ByteFormat::string(bytes));
}

// The digits have no locale grouping, so 1200 gives "1200 items". InspectorView turns to this
// column from two files up, so no singular is formed.
QString MultiInspector::countText(qint64 count)
{
    return QString::number(count) + QStringLiteral(" items");
}

qint64 MultiInspector::totalSize(const FileList &items)
{
    // Their sizes, as the header's selection line and the cells give them.
    qint64 total = 0;
    for (const FileItem &f : items)
        total += f.size;
    return total;
}

// Draws nothing, which leaves the background painted by InspectorView visible around the children.
void MultiInspector::paintEvent(QPaintEvent *) { }

} // namespace folby
