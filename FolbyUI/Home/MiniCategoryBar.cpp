/*
 * Draws the category segments side by side and answers tooltip requests for them. Painting and hit
 * testing both call segments(), which works from the current statistics and width, and both walk x
 * in the same steps, so a tooltip matches the colour under the pointer.
 */
#include "FolbyUI/Home/MiniCategoryBar.h"

#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/Theme.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace folby {

MiniCategoryBar::MiniCategoryBar(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("home.categoryBar"));
    setFixedHeight(5);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&model, &AppModel::categoryStatsChanged, this, qOverload<>(&QWidget::update));
}

QList<HomeDashboard::BarSegment> MiniCategoryBar::segments() const
{
    return HomeDashboard::categorySegments(m_model.categoryStats(), width());
}

void MiniCategoryBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.setClipPath(capsule);
    qreal x = 0;
    for (const auto &s : segments()) {
        p.fillRect(
            QRectF(x, 0, s.width, height()), Theme::color(Theme::categoryColor(s.category), this));
        // The 1.5 is the gap categorySegments allowed for; the step in event() must stay equal.
        // After a first segment 60 wide, the second starts at 61.5.
        x += s.width + 1.5;
    }
}

bool MiniCategoryBar::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        qreal x = 0;
        for (const auto &s : segments()) {
            if (help->pos().x() >= x && help->pos().x() < x + s.width) {
                QToolTip::showText(help->globalPos(), s.tooltip, this);
                return true;
            }
            x += s.width + 1.5;
        }
        // In a gap or past the last segment, an older tooltip is taken down.
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

} // namespace folby
