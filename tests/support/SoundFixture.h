#pragma once

#include <QByteArray>

namespace folby::test {

// A silent mono 16-bit PCM WAV of the given length.
QByteArray silentWav(int sampleRate, double seconds);

} // namespace folby::test
