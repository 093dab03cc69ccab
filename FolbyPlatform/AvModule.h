#pragma once

#include <QString>

namespace folby {

struct AvReaders;

// Loads libfolby-av.so, the module that reads audio and video through libav, the first
// time a reader needs it. It is looked for in one place, relative to the running
// program (as an installed program finds its own libraries): lib/folby/ beside the
// program's bin/ folder, where both the build and an installation put it.
class AvModule
{
public:
    static constexpr char fileName[] = "libfolby-av.so";

    // The module's readers, loaded on the first call from any thread. Null when the
    // module can't be loaded or is of another build: said once in the platform
    // category, and every audio or video file then reads as one that gives nothing.
    static const AvReaders *readers();

    // Where the module is looked for: <the program's folder>/../lib/folby/libfolby-av.so.
    static QString path();

    // Loads the module at `path` and checks it; null with the reason in `error` when it
    // is missing, not a module, lacks the entry or is of another build.
    static const AvReaders *load(const QString &path, QString *error);
};

} // namespace folby
