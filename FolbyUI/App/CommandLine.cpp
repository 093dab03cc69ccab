#include "FolbyUI/App/CommandLine.h"

namespace folby {

CommandLine CommandLine::parse(const QStringList &arguments)
{
    CommandLine line;
    const qsizetype snapshot = arguments.indexOf(QStringLiteral("--snapshot"));
    if (snapshot >= 0) {
        line.mode = Mode::snapshot;
        // The next argument is the folder whatever it says, dashes included.
        line.outputFolder = snapshot + 1 < arguments.size() ? arguments.at(snapshot + 1)
                                                            : QStringLiteral("build/snapshots");
        const qsizetype only = arguments.indexOf(QStringLiteral("--only"));
        if (only >= 0 && only + 1 < arguments.size())
            line.only = arguments.at(only + 1);
        return line;
    }
    if (arguments.contains(QStringLiteral("--selftest")))
        line.mode = Mode::selfTest;
    return line;
}

} // namespace folby
