#pragma once

#include "FolbyUI/Inspector/DetectedChips.h"

#include <QAbstractButton>

namespace folby {

// One detected chip: its symbol and title on a soft accent capsule, its value as the
// tooltip. A click opens a link or an address (web and bare mail addresses only) or
// puts a phone or tracking number on the clipboard as plain text, without feedback.
class ChipButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ChipButton(const DetectedChips &chip, QWidget *parent = nullptr);

    const DetectedChips &chip() const { return m_chip; }
    // What a click does, apart from the widget (the opener is replaceable for tests).
    static void activate(const DetectedChips &chip);
    static void setUrlOpener(std::function<void(const QUrl &)> opener);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DetectedChips m_chip;
};

} // namespace folby
