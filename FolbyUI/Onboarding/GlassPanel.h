#pragma once

#include <QWidget>

class QVBoxLayout;

namespace folby {

// A translucent panel: its content padded on every side over a rounded rectangle
// (radius 18) of the surface at 92 %, edged with a hairline and casting a soft shadow.
// Content goes into contentLayout().
class GlassPanel : public QWidget
{
    Q_OBJECT
public:
    explicit GlassPanel(qreal padding, QWidget *parent = nullptr);

    QVBoxLayout *contentLayout() const { return m_layout; }
    // Room around the panel for its shadow.
    static constexpr int shadowMargin = 14;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_layout;
};

} // namespace folby
