#pragma once

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace folby {

class ThemedLabel;

// One section of a grouped settings form: an optional header over a rounded box whose
// rows are parted by hairlines. A caption belongs to the row above it (no hairline
// between them), in 11.5 secondary text.
class FormSection : public QWidget
{
    Q_OBJECT
public:
    explicit FormSection(const QString &header = {}, QWidget *parent = nullptr);

    // A row holding one widget across the box.
    void addRow(QWidget *widget);
    // A row with a label at the leading edge and a value at the trailing edge.
    void addLabeledRow(const QString &label, QWidget *value);
    // A caption under the last row.
    ThemedLabel *addCaption(const QString &text);

    static ThemedLabel *caption(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *newRow();

    QWidget *m_box;
    QVBoxLayout *m_rows;
    QList<QWidget *> m_rowWidgets;
};

} // namespace folby
