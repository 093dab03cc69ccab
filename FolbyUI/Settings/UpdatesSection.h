#pragma once

#include <QWidget>

namespace folby {

class Updater;

// The "Updates" section of the general settings: the version, and either the update
// switches or the note that this build does not check for updates.
class UpdatesSection : public QWidget
{
    Q_OBJECT
public:
    explicit UpdatesSection(Updater &updater, QWidget *parent = nullptr);
};

} // namespace folby
