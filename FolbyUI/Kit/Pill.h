#pragma once

#include "FolbyUI/Kit/CapsuleText.h"

namespace folby {

// A small capsule with an optional symbol and a text in 11 semibold: filled with its
// colour and white text, or a 13 % wash of its colour with coloured text.
class Pill : public CapsuleText
{
    Q_OBJECT
public:
    Pill(const QString &text, const QString &symbol, ThemeColor color, bool filled,
        QWidget *parent = nullptr);

    static Look lookFor(const QString &symbol, ThemeColor color, bool filled);
};

} // namespace folby
