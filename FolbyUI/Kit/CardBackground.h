#pragma once

#include "FolbyUI/Theme/ThemeColor.h"

#include <QWidget>

#include <optional>

class QPainter;
class QVBoxLayout;

namespace folby {

class HoverLift;

// A card: its content padded on every side over a rounded surface, optionally washed
// with a tint from 10 % at the top-leading corner to 2 % at the bottom-trailing one,
// edged with a hairline and casting a faint shadow. Content goes into layout().
class CardBackground : public QWidget
{
    Q_OBJECT
public:
    CardBackground(qreal padding, qreal radius, std::optional<ThemeColor> tint = std::nullopt,
        QWidget *parent = nullptr);

    QVBoxLayout *contentLayout() const { return m_layout; }
    std::optional<ThemeColor> tint() const { return m_tint; }
    // Lifts the card under the pointer (see HoverLift).
    void setHoverLift(bool enabled);
    HoverLift *hoverLift() const { return m_lift; }

    // Room around the card for its shadow.
    static constexpr int shadowMargin = 6;

    static void paint(QPainter &painter, const QRectF &card, qreal radius,
        std::optional<ThemeColor> tint, const QWidget *themeSource);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
    std::optional<ThemeColor> m_tint;
    QVBoxLayout *m_layout;
    HoverLift *m_lift = nullptr;
};

} // namespace folby
