/*
 * Writes trace lines to standard output, checking the environment afresh on each call.
 */
#include "FolbyUI/Model/ModelTrace.h"

#include <QTextStream>

namespace folby {

bool ModelTrace::enabled() { return qEnvironmentVariableIsSet("FOLBY_TRACE"); }

void ModelTrace::line(const QString &text)
{
    if (!enabled())
        return;
    QTextStream out(stdout);
    // Qt::endl also flushes, so lines don't linger in a buffer.
    out << QStringLiteral("      \u2026 ") << text << Qt::endl;
}

} // namespace folby
