#pragma once

#include <QAbstractButton>

namespace folby {

// The small cross that takes away what it sits on. Compact (12 px, for a chip): a bare
// cross drawn in the deep accent, faded while pressed, ringed in the accent with the
// focus. Regular (18 px, for a list row): the "xmark" symbol in tertiary text on a faint
// disc under the pointer or with the focus. Tab reaches it; Space clicks it. The caller
// names it ("Remove …").
class RemoveButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Size { compact, regular };
    explicit RemoveButton(Size size, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Size m_size;
};

} // namespace folby
