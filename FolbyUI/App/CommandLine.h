#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace folby {

// What the process was started as, read once from its arguments (the program path
// included; whole arguments, compared exactly and case-sensitively).
struct CommandLine
{
    // help and version print and end; unknownOption prints the usage as an error.
    enum class Mode { application, snapshot, selfTest, help, version, unknownOption };

    Mode mode = Mode::application;
    // unknownOption: the first argument that is no option of Folby's nor of Qt's.
    QString unknown;
    // Snapshot mode: the argument after the first "--snapshot" when it is no option,
    // else "build/snapshots".
    QString outputFolder;
    // Snapshot mode: the argument after the first "--only", wherever it stands; read
    // before anything else, so it is never taken for the folder.
    std::optional<QString> only;
    // Snapshot mode: the main window's size from the argument after the first
    // "--size", written WIDTHxHEIGHT ("940x600"); an invalid size when that argument
    // is no such size, none without "--size".
    std::optional<QSize> windowSize;

    static CommandLine parse(const QStringList &arguments);

    // The text --help prints (and an unknown option prints to the error stream).
    static QString usage();

    friend bool operator==(const CommandLine &, const CommandLine &) = default;
};

} // namespace folby
