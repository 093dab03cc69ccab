#pragma once

#include <QWidget>

namespace folby {

// The closing note of the clean-up and duplicates screens: nothing is deleted
// without asking.
class SafetyNote : public QWidget
{
    Q_OBJECT
public:
    explicit SafetyNote(QWidget *parent = nullptr);
    static const QString text;
};

} // namespace folby
