#include "FolbyUI/App/CommandLine.h"

namespace folby {

namespace {
const QString kSnapshot = QStringLiteral("--snapshot");
const QString kSelfTest = QStringLiteral("--selftest");
const QString kOnly = QStringLiteral("--only");
const QString kSize = QStringLiteral("--size");
const QString kHelp = QStringLiteral("--help");
const QString kShortHelp = QStringLiteral("-h");
const QString kVersion = QStringLiteral("--version");

// The options every Qt application takes (the platform, the display, the style…),
// written with one dash or two; the first group is followed by a value unless it is
// given after "=".
const QStringList kQtValueOptions = { QStringLiteral("platform"),
    QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"), QStringLiteral("plugin"),
    QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
    QStringLiteral("qwindowtitle"), QStringLiteral("display"), QStringLiteral("geometry"),
    QStringLiteral("style"), QStringLiteral("stylesheet"), QStringLiteral("session"),
    QStringLiteral("name"), QStringLiteral("title"), QStringLiteral("visual") };
const QStringList kQtFlags
    = { QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
          QStringLiteral("dograb"), QStringLiteral("sync"), QStringLiteral("qmljsdebugger") };

// How many arguments a Qt option at `i` takes up (itself and its value), 0 when the
// argument is no Qt option.
qsizetype qtOptionLength(const QStringList &arguments, qsizetype i)
{
    QString name = arguments.at(i);
    if (!name.startsWith(u'-') || name == QStringLiteral("-") || name == QStringLiteral("--"))
        return 0;
    name.remove(0, name.startsWith(QStringLiteral("--")) ? 2 : 1);
    const qsizetype equals = name.indexOf(u'=');
    if (equals >= 0)
        return kQtValueOptions.contains(name.left(equals)) || kQtFlags.contains(name.left(equals))
            ? 1
            : 0;
    if (kQtFlags.contains(name))
        return 1;
    if (kQtValueOptions.contains(name))
        return i + 1 < arguments.size() ? 2 : 1;
    return 0;
}

// "940x600" → 940 × 600; anything else (a missing side, zero, a sign) → invalid.
QSize parseSize(const QString &text)
{
    const QStringList sides = text.split(u'x');
    if (sides.size() != 2)
        return {};
    bool wide = false;
    bool high = false;
    const int width = sides.at(0).toInt(&wide);
    const int height = sides.at(1).toInt(&high);
    if (!wide || !high || width <= 0 || height <= 0 || sides.at(0).startsWith(u'+')
        || sides.at(1).startsWith(u'+'))
        return {};
    return QSize(width, height);
}
} // namespace

CommandLine CommandLine::parse(const QStringList &arguments)
{
    // Options first: every "--only" and "--size" takes the argument after it as its
    // value (the first of each wins), so that value is never mistaken for the output
    // folder.
    QStringList rest;
    std::optional<QString> only;
    std::optional<QString> size;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        std::optional<QString> *value = arguments.at(i) == kOnly ? &only
            : arguments.at(i) == kSize                           ? &size
                                                                 : nullptr;
        if (value) {
            if (i + 1 < arguments.size() && !*value)
                *value = arguments.at(i + 1);
            ++i;
            continue;
        }
        rest << arguments.at(i);
    }

    CommandLine line;
    // An option nobody knows is an error, whatever else was asked; the program path
    // (first) is no option.
    for (qsizetype i = 1; i < rest.size(); ++i) {
        const QString &argument = rest.at(i);
        if (argument == kSnapshot || argument == kSelfTest || argument == kHelp
            || argument == kShortHelp || argument == kVersion)
            continue;
        if (const qsizetype length = qtOptionLength(rest, i)) {
            i += length - 1;
            continue;
        }
        // The folder after "--snapshot" may be any name that isn't an option.
        if (argument.startsWith(u'-')) {
            line.mode = Mode::unknownOption;
            line.unknown = argument;
            return line;
        }
    }
    if (rest.contains(kHelp) || rest.contains(kShortHelp)) {
        line.mode = Mode::help;
        return line;
    }
    if (rest.contains(kVersion)) {
        line.mode = Mode::version;
        return line;
    }
    const qsizetype snapshot = rest.indexOf(kSnapshot);
    if (snapshot >= 0) {
        line.mode = Mode::snapshot;
        line.only = only;
        if (size)
            line.windowSize = parseSize(*size);
        // The folder follows "--snapshot" unless an option does ("./--x" names a
        // folder that starts with dashes).
        const bool hasFolder
            = snapshot + 1 < rest.size() && !rest.at(snapshot + 1).startsWith(QStringLiteral("--"));
        line.outputFolder = hasFolder ? rest.at(snapshot + 1) : QStringLiteral("build/snapshots");
        return line;
    }
    if (rest.contains(kSelfTest))
        line.mode = Mode::selfTest;
    return line;
}

QString CommandLine::usage()
{
    return QStringLiteral(
        "Usage: folby [--snapshot [FOLDER] [--only SCREEN] [--size WIDTHxHEIGHT]] [--selftest]\n"
        "\n"
        "Folby keeps a searchable index of your files and helps you tidy them up.\n"
        "Without options it opens its window (or brings the running one forward).\n"
        "\n"
        "  --snapshot [FOLDER]   render every screen, light and dark, as PNG files into\n"
        "                        FOLDER (default build/snapshots), from a sample library\n"
        "  --only SCREEN         with --snapshot: render one screen or group only\n"
        "  --size WIDTHxHEIGHT   with --snapshot: the main window's size, e.g. 1440x900;\n"
        "                        at least 940x600, the window's smallest\n"
        "  --selftest            drive the real interface on a sample library and check\n"
        "                        what it shows; exit 0 when every check passed, 1 when\n"
        "                        one failed, 2 when it could not start, 3 when a step hangs\n"
        "  -h, --help            print this help and exit\n"
        "  --version             print the version and exit\n"
        "\n"
        "Environment: FOLBY_DATA_DIR (a scratch library folder), FOLBY_HOME (its home, with\n"
        "FOLBY_DATA_DIR), FOLBY_ROOTS (folders to index when the library has none).\n");
}

} // namespace folby
