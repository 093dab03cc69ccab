/*
 * Builds the version text shown to the user and raises the active window when a check is asked
 * for; one shared instance serves the whole process.
 */
#include "FolbyUI/Desktop/Updater.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

namespace folby {

Updater &Updater::shared()
{
    static Updater *updater = new Updater; // lives as long as the process
    return *updater;
}

Updater::Updater() = default;

QString Updater::versionText(const QString &version, const QString &build)
{
    // Each part falls back on its own: version "1.2" with an empty build gives "1.2 (0)".
    return (version.isEmpty() ? QStringLiteral("dev") : version) + QStringLiteral(" (")
        + (build.isEmpty() ? QStringLiteral("0") : build) + QLatin1Char(')');
}

QString Updater::versionText() const
{
    // The build is a dynamic property of the application object, so without that object it counts
    // as unknown.
    const QString build = QCoreApplication::instance()
        ? QCoreApplication::instance()->property("folbyBuild").toString()
        : QString();
    return versionText(QCoreApplication::applicationVersion(), build);
}

void Updater::checkNow()
{
    if (QWidget *window = QApplication::activeWindow()) {
        window->raise();
        window->activateWindow();
    }
    // No update framework: nothing is checked.
}

} // namespace folby
