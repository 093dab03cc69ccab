#include "FolbyUI/Home/OverviewRow.h"

#include "FolbyUI/Home/HomeDashboard.h"
#include "FolbyUI/Home/MiniCategoryBar.h"
#include "FolbyUI/Home/StatCard.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace folby {

namespace {

constexpr int kCardMinimumWidth = 120;
// 14 between the cards' edges; each card keeps room for its shadow around its edge.
constexpr int kGap = 14 - 2 * CardButton::shadowMargin;

// The used part of the home volume as a small linear bar in the disk blue.
class DiskUsageBar : public QWidget
{
public:
    explicit DiskUsageBar(AppModel &model)
        : m_model(model)
    {
        setObjectName(QStringLiteral("home.diskBar"));
        setFixedHeight(6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0, 1, 0, -1);
        QPainterPath track;
        track.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(track, Theme::color(Theme::fill, this));
        const qint64 total = m_model.diskTotal();
        if (total < 1)
            return;
        const qreal used = std::clamp(qreal(total - m_model.diskFree()) / qreal(total), 0.0, 1.0);
        p.setClipPath(track);
        p.fillRect(QRectF(r.left(), r.top(), r.width() * used, r.height()),
            Theme::color(HomeDashboard::diskBlue, this));
    }

private:
    AppModel &m_model;
};

} // namespace

OverviewRow::OverviewRow(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("home.overview"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_diskBar = new DiskUsageBar(model);
    const auto specs = HomeDashboard::overviewCards(HomeDashboard::factsOf(model));
    static const char *names[] = { "library", "free", "canFree", "sensitive" };
    for (int i = 0; i < specs.size(); ++i) {
        const auto &spec = specs[i];
        QWidget *extra = nullptr;
        if (i == 0) {
            extra = new QWidget;
            auto *l = new QVBoxLayout(extra);
            l->setContentsMargins(0, 2, 0, 0);
            l->addWidget(new MiniCategoryBar(model));
        } else if (i == 1) {
            extra = m_diskBar;
        }
        std::function<void()> action;
        if (spec.target)
            action = [this, target = *spec.target] { m_model.setSelection(target); };
        auto *card = new StatCard(spec.symbol, spec.color, spec.label,
            spec.isBytes ? StatCard::Value::bytes(spec.value) : StatCard::Value::count(spec.value),
            spec.caption, action, extra, this);
        card->setObjectName(QStringLiteral("home.stat.") + QLatin1String(names[i]));
        // The four cards share the row equally whatever their captions: a caption too
        // long for its card is elided instead of widening it. The label keeps its width.
        if (auto *caption = card->findChild<ThemedLabel *>(QStringLiteral("caption")))
            caption->setSizePolicy(QSizePolicy::Ignored, caption->sizePolicy().verticalPolicy());
        m_cards.append(card);
    }
    for (auto signal :
        { &AppModel::totalCountChanged, &AppModel::totalBytesChanged, &AppModel::growthChanged,
            &AppModel::diskFreeChanged, &AppModel::diskTotalChanged, &AppModel::cleanupCardsChanged,
            &AppModel::isScanningCleanupChanged, &AppModel::sensitiveCountChanged })
        connect(&model, signal, this, &OverviewRow::refresh);
    refresh();
}

void OverviewRow::refresh()
{
    const auto specs = HomeDashboard::overviewCards(HomeDashboard::factsOf(m_model));
    for (int i = 0; i < specs.size() && i < m_cards.size(); ++i) {
        const auto &spec = specs[i];
        m_cards[i]->setValue(
            spec.isBytes ? StatCard::Value::bytes(spec.value) : StatCard::Value::count(spec.value));
        m_cards[i]->setCaption(spec.caption);
    }
    m_diskBar->setVisible(specs[1].extra == HomeDashboard::StatCardSpec::Extra::diskBar);
    m_diskBar->update();
    // A wider figure may need wider cards.
    updateGeometry();
    placeCards();
}

int OverviewRow::cardMinimumWidth() const
{
    int widest = kCardMinimumWidth;
    for (StatCard *card : m_cards)
        widest = std::max(widest, card->minimumSizeHint().width());
    return widest;
}

int OverviewRow::cardHeight() const { return m_cards.isEmpty() ? 0 : m_cards.first()->height(); }

int OverviewRow::columnsFor(int width) const
{
    const int four = int(m_cards.size());
    return four * cardMinimumWidth() + (four - 1) * kGap <= width ? four : 2;
}

int OverviewRow::heightForWidth(int width) const
{
    const int columns = columnsFor(width);
    const int rows = (int(m_cards.size()) + columns - 1) / columns;
    return rows * cardHeight() + (rows - 1) * kGap;
}

QSize OverviewRow::sizeHint() const
{
    const int width = int(m_cards.size()) * cardMinimumWidth() + (int(m_cards.size()) - 1) * kGap;
    return QSize(width, heightForWidth(width));
}

QSize OverviewRow::minimumSizeHint() const
{
    const int width = 2 * cardMinimumWidth() + kGap;
    return QSize(width, heightForWidth(width));
}

void OverviewRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCards();
}

void OverviewRow::placeCards()
{
    const int columns = columnsFor(width());
    const int room = width() - (columns - 1) * kGap;
    for (int i = 0; i < m_cards.size(); ++i) {
        const int column = i % columns;
        const int row = i / columns;
        // Equal shares, the odd pixels to the first cards.
        const int x = column * (room / columns) + std::min(column, room % columns) + column * kGap;
        const int w = room / columns + (column < room % columns ? 1 : 0);
        m_cards[i]->setGeometry(x, row * (cardHeight() + kGap), w, cardHeight());
    }
}

} // namespace folby
