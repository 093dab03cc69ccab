/*
 * Hands out one process-wide, constant table of reader functions with its version.
 */
#include "FolbyPlatform/Av/AvReaders.h"

const folby::AvReaders *folby_av_readers()
{
    static const folby::AvReaders readers {
        folby::AvReaders::currentVersion,
        &folby::av::grabFrame,
        &folby::av::audioVideo,
    };
    return &readers;
}
