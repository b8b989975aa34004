#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Sound files made at test time: tones written by ffmpeg in each format the program plays,
// WAV files with samples we choose, and MIDI files built byte by byte.
namespace lvtest {

// A sound format as ffmpeg writes it: file extension and encoder arguments.
struct SoundFormat {
    const char* extension;
    QStringList encoder;
};

// WAV (PCM), MP3 (variable bit rate), OGG (Vorbis) and WMA (version 2).
std::vector<SoundFormat> toneFormats();

// Runs ffmpeg with args (after "-hide_banner -loglevel error -y"); true on success.
bool runFfmpeg(const QStringList& args);

// Writes a 440 Hz tone of ms milliseconds at 44100 Hz (channels 1 or 2) as folder/name.ext in
// the given format and returns its path (empty on failure). The tone is silent before silentMs.
QString makeTone(const QString& folder, const QString& name, const SoundFormat& format, int ms,
                 int channels = 1, int silentMs = 0);

// Writes a 16-bit PCM WAV with the given interleaved samples and returns path.
QString writeWav(const QString& path, const std::vector<std::int16_t>& samples, int channels = 2,
                 int rate = 44100);

// A MIDI file of one track (format 0, 480 ticks per quarter, 120 bpm): a piano note from 0 to
// noteMs and the end of the track at lengthMs (multiples of 125 ms).
QByteArray midiNote(int noteMs, int lengthMs);

// Wraps track bodies (event bytes without their chunk headers) into a MIDI file.
QByteArray midiFile(int format, int division, const std::vector<QByteArray>& tracks);

// Writes bytes to a file; false when it cannot be written.
bool writeBytes(const QString& path, const QByteArray& bytes);

} // namespace lvtest
