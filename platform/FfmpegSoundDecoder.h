#pragma once

#include "platform/SoundDecoder.h"

// The FFmpeg side of the sound decoders: WAV, MP3, OGG Vorbis and WMA files (see SoundDecoder.h
// for ownership and threads).
namespace lvsound {

// The containers of sound files the program plays, and of video clips (their sound track).
inline constexpr const char* kSoundFileFormats = "wav,mp3,ogg,asf";
inline constexpr const char* kVideoClipFormats = "avi";

// Opens a sound file that FFmpeg reads. Only local files and the container formats given are
// accepted, so that a file dressed up as a sound (a play list, a concatenation script) cannot
// make FFmpeg open other files or addresses.
std::unique_ptr<SoundDecoder> openFfmpegSoundDecoder(const QString& path, int outputRate, QString& error,
                                                     const char* formats = kSoundFileFormats);

} // namespace lvsound
