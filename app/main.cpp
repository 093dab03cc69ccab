#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/Error.h"
#include "FolbyEngine/Engine.h"

#include <QCoreApplication>
#include <QTextStream>

#include <memory>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Folby"));

    // Opening the library is the one fatal step of start-up.
    std::unique_ptr<folby::Engine> engine;
    try {
        engine = std::make_unique<folby::Engine>(folby::DataDirectory::database(), folby::Engine::defaultTrash());
    } catch (const folby::Error &e) {
        QTextStream(stderr) << "Folby couldn't open its library\n" << e.message() << '\n';
        return 1;
    }

    QTextStream(stdout) << "Folby's engine is built; its window is not built yet.\n";
    return 0;
}
