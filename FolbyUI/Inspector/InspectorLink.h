#pragma once

#include <QAbstractButton>

namespace folby {

// A link-like text button in the deep accent: an optional symbol before the text, which
// is elided at its head or its end when the row is too narrow.
class InspectorLink : public QAbstractButton
{
    Q_OBJECT
public:
    InspectorLink(const QString &symbol, const QString &text, Qt::TextElideMode elide,
        QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    Qt::TextElideMode m_elide;
};

} // namespace folby
