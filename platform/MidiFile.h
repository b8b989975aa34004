#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// A standard MIDI file read into one time-ordered list of events with their times in
// microseconds, so that a renderer can place every event on an exact sample and seek by time.
// The reader is strict about the structure (chunk sizes, variable-length numbers, status bytes)
// because its input comes from outside: a damaged file gives an error, never a guess.
namespace lvsound {

struct MidiEvent {
    std::int64_t timeUs = 0;
    // A channel message (0x80..0xEF), or 0xF0 for a system-exclusive message whose bytes are
    // MidiFile::sysex[sysexIndex] (without the leading 0xF0 and the closing 0xF7).
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    std::uint32_t sysexIndex = 0;
};

struct MidiFile {
    std::vector<MidiEvent> events; // ordered by time; events at one time keep file order
    std::vector<QByteArray> sysex; // bodies of the system-exclusive events
    std::int64_t lengthUs = 0;     // end of the longest track
};

// Largest file and event count the reader accepts; a longer file is refused, not truncated.
inline constexpr qsizetype kMaxMidiFileBytes = 16 * 1024 * 1024;
inline constexpr std::size_t kMaxMidiEvents = 4 * 1024 * 1024;

// True when the bytes start like a standard MIDI file ("MThd").
bool looksLikeMidiFile(const QByteArray& bytes);

// Reads a standard MIDI file (formats 0, 1 and 2; tracks of format 2 are played together).
// On failure returns nothing and sets error to a sentence for the user.
std::optional<MidiFile> parseMidiFile(const QByteArray& bytes, QString& error);

} // namespace lvsound
