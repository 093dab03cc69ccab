#include "FolbyUI/SelfTest/SelfTest.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Library.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyUI/App/Watchdog.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/ModelTrace.h"
#include "FolbyUI/SelfTest/ScratchLibrary.h"
#include "FolbyUI/SelfTest/ScratchSpace.h"
#include "FolbyUI/SelfTest/SelfTestFixture.h"
#include "FolbyUI/SelfTest/SelfTestSections.h"
#include "FolbyUI/SelfTest/Suspend.h"
#include "FolbyUI/SelfTest/ToolOutput.h"
#include "FolbyUI/Shell/MainWindow.h"
#include "FolbyUI/Theme/Theme.h"

#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QWidget>

namespace folby {

static_assert(SelfTest::waitDeadline + 30 < double(Watchdog::selfTestDelay.count()),
    "a run that waits out every limit must still print its summary before the watchdog");

namespace {

qint64 s_passed = 0;
QStringList s_failures;
QElapsedTimer s_clock;

double remainingSeconds()
{
    if (!s_clock.isValid())
        return SelfTest::waitDeadline;
    return qMax(0.0, SelfTest::waitDeadline - double(s_clock.elapsed()) / 1000.0);
}

} // namespace

void SelfTest::check(bool condition, const QString &name)
{
    if (condition) {
        ++s_passed;
        ToolOutput::line(QStringLiteral("  \u2713 ") + name);
    } else {
        s_failures << name;
        ToolOutput::line(QStringLiteral("  \u2717 ") + name);
    }
}

void SelfTest::note(const QString &text) { ToolOutput::line(QStringLiteral("  \u00B7 ") + text); }

void SelfTest::section(const QString &header)
{
    ToolOutput::line(QStringLiteral("\u25B8 ") + header);
}

void SelfTest::trace(const QString &text) { ModelTrace::line(text); }

bool SelfTest::waitUntil(double seconds, const std::function<bool()> &condition)
{
    return Suspend::until(qMin(seconds, remainingSeconds()), condition);
}

int SelfTest::run()
{
    s_clock.start();
    QString problem;
    ScratchSpace::Problem kind = ScratchSpace::Problem::folders;
    // Holds the library's lock for the whole run.
    const std::unique_ptr<ScratchSpace> space = ScratchSpace::prepare(&problem, &kind);
    if (!space && kind == ScratchSpace::Problem::library) {
        ToolOutput::line(QStringLiteral("\u2717 ") + problem);
        return 1;
    }
    if (!space) {
        ToolOutput::line(
            QStringLiteral("\u2717 Set FOLBY_DATA_DIR and FOLBY_HOME (a fixture folder) first."));
        ToolOutput::line(QStringLiteral("  ") + problem);
        return 2;
    }
    // The fixture is written fresh every run (its dates are relative to now), and so is
    // its library: what a run dismissed, renamed and put back stays out of the next.
    // The space holds no library but one the tools made, and holds its lock.
    for (const QString &suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") }) {
        const QString file = DataDirectory::database() + suffix;
        if (QFile::exists(file) && !QFile::remove(file)) {
            ToolOutput::line(QStringLiteral("\u2717 Cannot start a fresh library: %1").arg(file));
            return 1;
        }
    }
    // The fixture's own sample files.
    QList<SelfTestFixture::File> files;
    if (!SelfTestFixture::write(space->home(), QDateTime::currentDateTime(), &problem, &files)) {
        ToolOutput::line(QStringLiteral("\u2717 ") + problem);
        return 1;
    }
    const std::unique_ptr<Engine> engine = ScratchLibrary::open(&problem);
    if (!engine) {
        ToolOutput::line(QStringLiteral("\u2717 ") + problem);
        return 1;
    }
    ScratchLibrary::addRoots(*engine, space->home());

    AppModel model(*engine);
    model.setOnboardingNeeded(false);
    model.start();

    // The main window as the application shows it: its menus and keys, the rename
    // sheet and the root view, placed far outside every screen. It is a real window
    // (not one kept off the screen by Qt): its keys need it to be the active one.
    MainWindow window(&model);
    window.resize(1360, 880);
    window.move(-30000, -30000);
    window.show();
    window.activateWindow();

    Context context { space->home(), engine.get(), &model, &window, files };
    SelfTestSections::runAll(context);

    window.hide();
    ToolOutput::line(QString());
    ToolOutput::line(QStringLiteral("%1 passed, %2 failed").arg(s_passed).arg(s_failures.size()));
    for (const QString &name : std::as_const(s_failures))
        ToolOutput::line(QStringLiteral("  \u2717 ") + name);
    return s_failures.isEmpty() ? 0 : 1;
}

} // namespace folby
