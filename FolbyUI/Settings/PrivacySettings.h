#pragma once

#include <QScrollArea>

namespace folby {

// The Privacy pane: what Folby does with the user's files and where its own data
// lives, with one action, showing the data folder in the file manager.
class PrivacySettings : public QScrollArea
{
    Q_OBJECT
public:
    explicit PrivacySettings(QWidget *parent = nullptr);

    static void showLibraryInFinder();
};

} // namespace folby
