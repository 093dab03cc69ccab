#pragma once

#include "FolbyUI/Inspector/DetectedChips.h"

#include <QAbstractButton>

namespace folby {

// Painted pill for one DetectedChips entry; the tooltip holds the full value. Clicking
// runs activate().
class ChipButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ChipButton(const DetectedChips &chip, QWidget *parent = nullptr);

    const DetectedChips &chip() const { return m_chip; }
    // Links and mail addresses go to the opener via chip.url(); phone and parcel
    // numbers replace the clipboard with the plain value. Static so it runs without a
    // widget; tests swap the opener.
    static void activate(const DetectedChips &chip);
    static void setUrlOpener(std::function<void(const QUrl &)> opener);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DetectedChips m_chip;
};

} // namespace folby
