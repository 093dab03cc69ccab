/*
 * Shows how a search was understood, as a fixed label followed by the chips of the model's search
 * spec. A change of the spec runs rebuild, which reuses the leading chips that still fit and
 * replaces the rest. Clicks go the other way: a cross or a date choice calls the model, and the
 * row follows only when the model signals the spec. The order in m_chips and in the layout must
 * agree, since rebuild works out positions from it.
 */
#include "FolbyUI/Library/UnderstoodRow.h"

#include "FolbyCore/DatePreset.h"
#include "FolbyUI/Kit/ChipLabel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPointer>

#include <memory>

namespace folby {

namespace {

// "Understood as" with its sparkles, in the secondary text colour.
class UnderstoodLabel : public QWidget
{
public:
    explicit UnderstoodLabel(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("understood.label"));
        setAccessibleName(text());
    }
    static QString text() { return QStringLiteral("Understood as"); }
    static QFont font() { return Theme::plainFont(11.5, QFont::Medium); }
    QSize sizeHint() const override
    {
        // 12 for the symbol, 4 for the gap, then the text. paintEvent starts the text at 16, the
        // same 12 + 4, so change both together.
        const QFontMetricsF fm(font());
        return QSize(qCeil(12 + 4 + fm.horizontalAdvance(text())), qCeil(fm.height()));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = Theme::color(Theme::textSecondary, this);
        Symbols::paint(
            p, QRectF(0, (height() - 12) / 2.0, 12, 12), QStringLiteral("sparkles"), ink);
        p.setFont(font());
        p.setPen(ink);
        p.drawText(QRectF(16, 0, width() - 16, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

} // namespace

UnderstoodRow::UnderstoodRow(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("understoodRow"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(6);
    // Ignored makes the layout around the row disregard its preferred width, and SetNoConstraint
    // keeps the row's own layout from forcing a minimum size on it. With the zero width of
    // minimumSizeHint, many chips cannot push the column wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_row->setSizeConstraint(QLayout::SetNoConstraint);
    m_row->addWidget(new UnderstoodLabel(this));
    m_row->addStretch(1);
    connect(&m_model, &AppModel::searchSpecChanged, this, &UnderstoodRow::rebuild);
    connect(&m_model, &AppModel::appearanceTickChanged, this, qOverload<>(&QWidget::update));
    rebuild();
}

QSize UnderstoodRow::minimumSizeHint() const
{
    return QSize(0, QWidget::minimumSizeHint().height());
}

void UnderstoodRow::rebuild()
{
    const QList<QueryChip> chips = m_model.searchSpec().chips();
    // Each key typed changes a chip or two ("rep" → "repo"): a chip of the same sort in
    // the same place is kept and shows the new one. A new widget would be shown from the
    // event loop, and each widget shown asks the display where the pointer is.
    qsizetype kept = 0;
    // Only date chips have a menu, so the sorts match when both are date chips or neither is. The
    // loop stops at the first mismatch: old [cross, date] against new [cross, cross, date] keeps
    // one chip and builds two.
    while (kept < chips.size() && kept < m_chips.size()
        && (chips.at(kept).kind == QueryChip::Kind::date) == m_chips.at(kept)->showsMenu()) {
        m_chips.at(kept)->setChip(chips.at(kept));
        ++kept;
    }
    for (qsizetype i = kept; i < m_chips.size(); ++i) {
        m_row->removeWidget(m_chips.at(i));
        // Not a plain delete: the rebuild may be running inside the click handler of one of these
        // chips, which has to outlive the call.
        m_chips.at(i)->deleteLater();
    }
    m_chips.resize(kept);
    QPointer<AppModel> model(&m_model);
    int index = int(kept) + 1; // after "Understood as"
    for (qsizetype i = kept; i < chips.size(); ++i) {
        const QueryChip &chip = chips.at(i);
        ChipLabel *label;
        if (chip.kind == QueryChip::Kind::date) {
            label = new ChipLabel(chip, true, {}, this);
            const QPointer<ChipLabel> self(label);
            auto *menu = new QMenu(label);
            menu->setObjectName(QStringLiteral("understood.dateMenu"));
            for (const DatePreset preset : DatePreset::allCases()) {
                QAction *a = menu->addAction(preset.label());
                a->setObjectName(QStringLiteral("understood.date.") + preset.rawValue());
                connect(a, &QAction::triggered, &m_model, [model, preset] {
                    if (model)
                        model->setDatePreset(preset);
                });
            }
            menu->addSeparator();
            QAction *any = menu->addAction(QStringLiteral("Any date"));
            any->setObjectName(QStringLiteral("understood.date.any"));
            // Looks the id up at the click, since setChip may have given this label another date
            // chip after the menu was built.
            connect(any, &QAction::triggered, &m_model, [model, self] {
                if (model && self)
                    model->removeChip(self->chip().id);
            });
            label->setMenu(menu);
        } else {
            // The chip a kept widget shows when its cross is clicked.
            auto self = std::make_shared<QPointer<ChipLabel>>();
            // The handler is needed before the label exists, so it holds a shared pointer that is
            // filled in right after construction.
            label = new ChipLabel(
                chip, false,
                [model, self] {
                    if (model && *self)
                        model->removeChip((*self)->chip().id);
                },
                this);
            *self = label;
        }
        m_row->insertWidget(index++, label);
        m_chips << label;
    }
}

} // namespace folby
