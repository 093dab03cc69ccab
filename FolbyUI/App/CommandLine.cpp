#include "FolbyUI/App/CommandLine.h"

namespace folby {

namespace {
const QString kSnapshot = QStringLiteral("--snapshot");
const QString kSelfTest = QStringLiteral("--selftest");
const QString kOnly = QStringLiteral("--only");
} // namespace

CommandLine CommandLine::parse(const QStringList &arguments)
{
    // Options first: every "--only" takes the argument after it as its value (the
    // first "--only" wins), so that value is never mistaken for the output folder.
    QStringList rest;
    std::optional<QString> only;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == kOnly) {
            if (i + 1 < arguments.size() && !only)
                only = arguments.at(i + 1);
            ++i;
            continue;
        }
        rest << arguments.at(i);
    }

    CommandLine line;
    const qsizetype snapshot = rest.indexOf(kSnapshot);
    if (snapshot >= 0) {
        line.mode = Mode::snapshot;
        line.only = only;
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

} // namespace folby
