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
    for (ChipLabel *chip : std::as_const(m_chips))
        chip->deleteLater();
    for (ChipLabel *chip : std::as_const(m_chips))
        m_row->removeWidget(chip);
    m_chips.clear();
    QPointer<AppModel> model(&m_model);
    int index = 1;
    for (const QueryChip &chip : m_model.searchSpec().chips()) {
        ChipLabel *label;
        const QString id = chip.id;
        if (chip.kind == QueryChip::Kind::date) {
            label = new ChipLabel(chip, true, {}, this);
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
            connect(any, &QAction::triggered, &m_model, [model, id] {
                if (model)
                    model->removeChip(id);
            });
            label->setMenu(menu);
        } else {
            label = new ChipLabel(
                chip, false,
                [model, id] {
                    if (model)
                        model->removeChip(id);
                },
                this);
        }
        m_row->insertWidget(index++, label);
        m_chips << label;
    }
}

} // namespace folby
