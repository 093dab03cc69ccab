#pragma once

#include "FolbyUI/Rules/DetectedChips.h"

#include <QAbstractButton>

namespace folby {

// A rounded button drawn for one DetectedChips value; its tooltip is the untruncated
// value and a click calls activate().
class ChipButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ChipButton(const DetectedChips &chip, QWidget *parent = nullptr);

    const DetectedChips &chip() const { return m_chip; }
    // Hands chip.url() to the opener when there is one, else puts chip.value on the
    // clipboard. Static, with a replaceable opener, so tests need no widget.
    static void activate(const DetectedChips &chip);
    static void setUrlOpener(std::function<void(const QUrl &)> opener);

    QSize sizeHint() const override;
    // A long text elides: the chip can be as narrow as a few characters.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DetectedChips m_chip;
};

} // namespace folby
