#include "FolbyUI/App/CommandLine.h"

namespace folby {

namespace {
const QString kSnapshot = QStringLiteral("--snapshot");
const QString kSelfTest = QStringLiteral("--selftest");
const QString kOnly = QStringLiteral("--only");
const QString kSize = QStringLiteral("--size");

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

} // namespace folby
