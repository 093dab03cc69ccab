#pragma once

#include <QWidget>

namespace folby {

class ThemedLabel;

// A label on the left, a value on the right and a hairline under both.
class FactRow : public QWidget
{
    Q_OBJECT
public:
    // Text value (selectable, wraps).
    FactRow(const QString &label, const QString &value, QWidget *parent = nullptr);
    // Custom value widget; the row takes ownership.
    FactRow(const QString &label, QWidget *value, QWidget *parent = nullptr);

    QString label() const;
    // The value's widget: a WrappingText for a text value, else the one given.
    QWidget *value() const { return m_value; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemedLabel *m_label;
    QWidget *m_value;
};

} // namespace folby
