#pragma once

#include <QString>

namespace folby {

// The developer trace of the self-test: with FOLBY_TRACE set (any value) each line is
// printed to standard output as six blanks, "…", a blank and the text.
class ModelTrace
{
public:
    ModelTrace() = delete;
    static bool enabled();
    static void line(const QString &text);
};

} // namespace folby
