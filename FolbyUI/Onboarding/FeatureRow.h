#pragma once

#include "FolbyUI/Theme/ThemeColor.h"

#include <QWidget>

namespace folby {

// One promise of the welcome page: a 44 tile with its symbol beside a title (14.5
// semibold) over a text (12.5 secondary) that wraps onto as many lines as it needs.
class FeatureRow : public QWidget
{
    Q_OBJECT
public:
    FeatureRow(const QString &symbol, ThemeColor color, const QString &title, const QString &text,
        QWidget *parent = nullptr);
};

} // namespace folby
