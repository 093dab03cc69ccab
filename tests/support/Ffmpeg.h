#pragma once

#include <QStringList>

namespace folby::test {

// Runs ffmpeg quietly ("-v error -y" before `args`) to make a media fixture. False when
// ffmpeg is not installed (scripts/install-deps.sh installs it) or the run fails.
bool runFfmpeg(const QStringList &args);

} // namespace folby::test
