#pragma once

#include <QStringList>

#include <functional>

class QWidget;

namespace folby {

// Asks the user for one or more folders or drives to add to the library: a folder
// dialog that takes several folders at once, its default button "Add to Folby". An
// empty list means the user cancelled. Tests replace the dialog with a chooser.
class LocationPicker
{
public:
    LocationPicker() = delete;

    using Chooser = std::function<QStringList(QWidget *parent)>;

    static QStringList choose(QWidget *parent);
    // Replaces the dialog (an empty function restores it).
    static void setChooser(Chooser chooser);

    static QString prompt() { return QStringLiteral("Add to Folby"); }
    static QString message() { return QStringLiteral("Choose folders or drives for Folby to show."); }
};

} // namespace folby
