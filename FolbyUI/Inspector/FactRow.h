#pragma once

#include <QWidget>

namespace folby {

class ThemedLabel;

// One row of the inspector's facts card: the label on the left in the secondary
// colour, the value on the right, and a thin rule under every row, the last included.
class FactRow : public QWidget
{
    Q_OBJECT
public:
    // A plain value: selectable text in the text colour, wrapping and right-aligned.
    FactRow(const QString &label, const QString &value, QWidget *parent = nullptr);
    // Any value widget (a folder button, a source).
    FactRow(const QString &label, QWidget *value, QWidget *parent = nullptr);

    QString label() const;
    QWidget *valueWidget() const { return m_value; }
    // The value's text (for a plain value).
    QString valueText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemedLabel *m_label;
    QWidget *m_value;
};

} // namespace folby
