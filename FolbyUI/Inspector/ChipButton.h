#pragma once

#include "FolbyUI/Inspector/DetectedChips.h"

#include <QAbstractButton>

namespace folby {

// A button for one detected chip: symbol and title on a rounded, lightly tinted
// background, with the full value as its tooltip. Clicking opens a web link or a bare
// e-mail address, or copies a phone or tracking number to the clipboard as plain text.
class ChipButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ChipButton(const DetectedChips &chip, QWidget *parent = nullptr);

    const DetectedChips &chip() const { return m_chip; }
    // What a click does, usable without the widget; tests replace the URL opener.
    static void activate(const DetectedChips &chip);
    static void setUrlOpener(std::function<void(const QUrl &)> opener);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DetectedChips m_chip;
};

} // namespace folby
