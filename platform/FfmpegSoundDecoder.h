#pragma once

#include "platform/SoundDecoder.h"

// The FFmpeg side of the sound decoders: WAV, MP3, OGG Vorbis and WMA files (see SoundDecoder.h
// for ownership and threads).
namespace lvsound {

// Opens a sound file that FFmpeg reads. Only local files and the container formats the program
// plays are accepted, so that a file dressed up as a sound (a play list, a concatenation script)
// cannot make FFmpeg open other files or addresses.
std::unique_ptr<SoundDecoder> openFfmpegSoundDecoder(const QString& path, int outputRate, QString& error);

} // namespace lvsound
