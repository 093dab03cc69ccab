#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Folby"));
    QTextStream(stdout) << "Folby's engine is built; its window is not built yet.\n";
    return 0;
}
