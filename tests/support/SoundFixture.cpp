/*
 * Assembles the WAV in memory: a 44-byte header, then zero samples.
 */
#include "tests/support/SoundFixture.h"

#include <QtEndian>

namespace folby::test {

QByteArray silentWav(int sampleRate, double seconds)
{
    const quint32 samples = quint32(sampleRate * seconds);
    const quint32 dataBytes = samples * 2;
    QByteArray out;
    auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    out += "RIFF";
    // Counts what follows this field: 36 header bytes plus the data. For 8000 Hz and 0.5 seconds,
    // 4000 samples make 8000 data bytes, so 8036.
    u32(36 + dataBytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(quint32(sampleRate));
    u32(quint32(sampleRate) * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(dataBytes);
    out.append(QByteArray(qsizetype(dataBytes), '\0'));
    return out;
}

} // namespace folby::test
