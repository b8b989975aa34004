/*
 * Turns a standard MIDI file held in bytes into a MidiFile whose events carry playing times in
 * microseconds. parseMidiFile checks the header and walks the chunks, and readTrack turns each
 * track chunk into events stamped with absolute ticks, plus tempo changes and system-exclusive
 * bodies. Every track appends to the same vectors and shares one order counter. The events and
 * tempos are then sorted by tick, and a single pass through the tempo map converts ticks to
 * microseconds. Any failure yields nullopt, with a translated reason in error.
 */
#include "platform/MidiFile.h"

#include <QObject>

#include <algorithm>

namespace lvsound {

namespace {

// Ticks beyond this (about 2^40) cannot come from a sane file and would overflow the
// microsecond arithmetic below.
constexpr std::int64_t kMaxTick = std::int64_t{1} << 40;
constexpr std::uint32_t kDefaultTempo = 500000; // microseconds per quarter note (120 bpm)
// No file plays longer than a day; later times are refused before they can overflow.
constexpr double kMaxLengthUs = 24.0 * 3600 * 1e6;

// tick is absolute within its track. order comes from a counter shared by all tracks, so at equal
// ticks an earlier track's events sort before a later one's.
struct TickEvent {
    std::int64_t tick;
    std::size_t order; // position in the file, keeps simultaneous events in file order
    MidiEvent event;
};

struct TempoChange {
    std::int64_t tick;
    std::size_t order;
    std::uint32_t usPerQuarter;
};

// Reads only within [begin, end) of the file, so a track cannot run into the next chunk. It keeps
// a reference to bytes, which must outlive it.
class Reader {
public:
    Reader(const QByteArray& bytes, qsizetype begin, qsizetype end) : data_(bytes), pos_(begin), end_(end) {}

    bool atEnd() const { return pos_ >= end_; }
    qsizetype remaining() const { return end_ - pos_; }

    bool byte(std::uint8_t& value) {
        if (pos_ >= end_)
            return false;
        value = static_cast<std::uint8_t>(data_[pos_++]);
        return true;
    }

    // Variable-length number: at most four bytes of seven bits each.
    bool varLength(std::uint32_t& value) {
        // For example, 0x81 0x00 gives (0 << 7 | 1) = 1 and then (1 << 7) | 0 = 128. A fourth byte
        // with its high bit set means false, so the value is at most 0x0FFFFFFF.
        value = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b = 0;
            if (!byte(b))
                return false;
            value = (value << 7) | (b & 0x7F);
            if ((b & 0x80) == 0)
                return true;
        }
        return false;
    }

    bool skip(std::uint32_t count, QByteArray* into = nullptr) {
        // The comparison is done in 64 bits, so a huge count cannot wrap. On failure pos_ is left
        // unchanged.
        if (count > static_cast<std::uint64_t>(remaining()))
            return false;
        if (into)
            *into = data_.mid(pos_, static_cast<qsizetype>(count));
        pos_ += static_cast<qsizetype>(count);
        return true;
    }

private:
    const QByteArray& data_;
    qsizetype pos_;
    qsizetype end_;
};

std::uint32_t bigEndian32(const QByteArray& b, qsizetype at) {
    // The caller must make sure at + 3 lies inside b. parseMidiFile does this through its 14-byte
    // minimum and its at + 8 check.
    return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}

std::uint16_t bigEndian16(const QByteArray& b, qsizetype at) {
    return static_cast<std::uint16_t>((std::uint8_t(b[at]) << 8) | std::uint8_t(b[at + 1]));
}

QString damaged(const char* what) {
    return QObject::tr("The MIDI file is damaged: %1.").arg(QLatin1String(what));
}

struct TrackResult {
    std::int64_t endTick = 0;
    QString error;
};

// Reads one track chunk's events into events and tempos. Returns the tick where the track ends.
TrackResult readTrack(Reader& r, std::size_t& order, std::vector<TickEvent>& events,
                      std::vector<TempoChange>& tempos, std::vector<QByteArray>& sysex) {
    TrackResult result;
    std::int64_t tick = 0;
    // Holds the running status; 0 means there is none. Only channel messages set it, and
    // system-exclusive and meta events clear it.
    std::uint8_t running = 0;
    while (!r.atEnd()) {
        std::uint32_t delta = 0;
        if (!r.varLength(delta)) {
            result.error = damaged("a delta time is cut off or too long");
            return result;
        }
        tick += delta;
        // A delta is at most 0x0FFFFFFF, and this check runs after each addition, so the int64
        // tick can never overflow.
        if (tick > kMaxTick) {
            result.error = damaged("its times are out of range");
            return result;
        }
        std::uint8_t status = 0;
        if (!r.byte(status)) {
            result.error = damaged("an event is cut off");
            return result;
        }
        std::uint8_t first = 0;
        bool haveFirst = false;
        // A byte below 0x80 is already the first data byte under running status. For example,
        // after 0x90 0x3C 0x40, the bytes 0x3E 0x40 are a second note-on on the same channel.
        if (status < 0x80) {
            if (running == 0) {
                result.error = damaged("a data byte comes without a status byte");
                return result;
            }
            first = status;
            haveFirst = true;
            status = running;
        }
        if (status >= 0x80 && status <= 0xEF) {
            running = status;
            MidiEvent e;
            e.status = status;
            if (!haveFirst && !r.byte(first)) {
                result.error = damaged("an event is cut off");
                return result;
            }
            e.data1 = first & 0x7F;
            const std::uint8_t kind = status & 0xF0;
            // Program change (0xC0) and channel pressure (0xD0) carry one data byte; every other
            // channel message carries two.
            if (kind != 0xC0 && kind != 0xD0) {
                std::uint8_t second = 0;
                if (!r.byte(second)) {
                    result.error = damaged("an event is cut off");
                    return result;
                }
                e.data2 = second & 0x7F;
            }
            events.push_back({tick, order++, e});
        } else if (status == 0xF0 || status == 0xF7) {
            running = 0;
            std::uint32_t length = 0;
            QByteArray body;
            if (!r.varLength(length) || !r.skip(length, &body)) {
                result.error = damaged("a system-exclusive message is cut off");
                return result;
            }
            // 0xF7 "escape" packets carry raw bytes we do not need; complete 0xF0 messages go
            // to the synthesiser without their closing 0xF7.
            if (status == 0xF0) {
                if (body.endsWith('\xF7'))
                    body.chop(1);
                MidiEvent e;
                e.status = 0xF0;
                e.sysexIndex = static_cast<std::uint32_t>(sysex.size());
                sysex.push_back(body);
                events.push_back({tick, order++, e});
            }
        } else if (status == 0xFF) {
            running = 0;
            std::uint8_t type = 0;
            std::uint32_t length = 0;
            QByteArray body;
            if (!r.byte(type) || !r.varLength(length) || !r.skip(length, &body)) {
                result.error = damaged("a meta event is cut off");
                return result;
            }
            // A tempo is three big-endian bytes of microseconds per quarter note. A zero tempo is
            // ignored, since it would stop time. Tempo changes take order numbers from the same
            // counter as events.
            if (type == 0x51 && body.size() == 3) {
                const std::uint32_t us = (std::uint32_t(std::uint8_t(body[0])) << 16) |
                                         (std::uint32_t(std::uint8_t(body[1])) << 8) |
                                         std::uint32_t(std::uint8_t(body[2]));
                if (us > 0)
                    tempos.push_back({tick, order++, us});
            } else if (type == 0x2F) {
                // Leaves the loop with endTick set to the tick of the end-of-track event.
                break; // end of track: anything after it is padding
            }
        } else {
            result.error = damaged("it holds a status byte that has no place in a file");
            return result;
        }
        // events is shared by all tracks, so this limit applies to the whole file, not to each
        // track.
        if (events.size() > kMaxMidiEvents) {
            result.error = QObject::tr("The MIDI file holds too many events.");
            return result;
        }
    }
    result.endTick = tick;
    return result;
}

} // namespace

bool looksLikeMidiFile(const QByteArray& bytes) {
    return bytes.startsWith("MThd");
}

std::optional<MidiFile> parseMidiFile(const QByteArray& bytes, QString& error) {
    if (bytes.size() > kMaxMidiFileBytes) {
        error = QObject::tr("The MIDI file is too large.");
        return std::nullopt;
    }
    // The 14-byte minimum covers the chunk id, the length and the three 16-bit header fields read
    // below.
    if (!looksLikeMidiFile(bytes) || bytes.size() < 14) {
        error = QObject::tr("The file is not a standard MIDI file.");
        return std::nullopt;
    }
    const std::uint32_t headerLength = bigEndian32(bytes, 4);
    // A header length of at most size - 8 keeps the first chunk offset inside the file.
    if (headerLength < 6 || headerLength > static_cast<std::uint64_t>(bytes.size() - 8)) {
        error = damaged("its header is cut off");
        return std::nullopt;
    }
    const std::uint16_t format = bigEndian16(bytes, 8);
    const std::uint16_t trackCount = bigEndian16(bytes, 10);
    const std::uint16_t division = bigEndian16(bytes, 12);
    if (format > 2) {
        error = QObject::tr("The MIDI file has a format this program does not know (%1).").arg(format);
        return std::nullopt;
    }

    // Microseconds per tick: from the tempo for ticks per quarter note, fixed for SMPTE time.
    const bool smpte = (division & 0x8000) != 0;
    double smpteUsPerTick = 0;
    if (smpte) {
        // The high byte is the negated frame rate in two's complement. For example, 0xE7 gives 25
        // fps; with 40 ticks per frame that is 1e6 / (25 × 40) = 1000 µs per tick.
        const int framesPerSecond = -static_cast<std::int8_t>(division >> 8);
        const int ticksPerFrame = division & 0xFF;
        if (framesPerSecond <= 0 || ticksPerFrame == 0) {
            error = damaged("its time division is invalid");
            return std::nullopt;
        }
        smpteUsPerTick = 1e6 / (double(framesPerSecond) * ticksPerFrame);
    } else if (division == 0) {
        error = damaged("its time division is zero");
        return std::nullopt;
    }

    std::vector<TickEvent> events;
    std::vector<TempoChange> tempos;
    MidiFile file;
    std::size_t order = 0;
    std::int64_t endTick = 0;
    qsizetype at = 8 + static_cast<qsizetype>(headerLength);
    int tracksRead = 0;
    // Chunks other than MTrk are skipped and not counted. Reading stops once trackCount tracks are
    // read or fewer than 8 bytes remain.
    while (tracksRead < trackCount && at + 8 <= bytes.size()) {
        const std::uint32_t length = bigEndian32(bytes, at + 4);
        const bool isTrack = bytes.mid(at, 4) == "MTrk";
        at += 8;
        // at + 8 <= size held before the increment, so size - at cannot be negative here.
        if (length > static_cast<std::uint64_t>(bytes.size() - at)) {
            error = damaged("a track runs past the end of the file");
            return std::nullopt;
        }
        if (isTrack) {
            Reader r(bytes, at, at + static_cast<qsizetype>(length));
            TrackResult track = readTrack(r, order, events, tempos, file.sysex);
            if (!track.error.isEmpty()) {
                error = track.error;
                return std::nullopt;
            }
            endTick = std::max(endTick, track.endTick);
            ++tracksRead;
        }
        at += static_cast<qsizetype>(length);
    }
    if (tracksRead < trackCount) {
        error = damaged("tracks are missing");
        return std::nullopt;
    }

    auto byTime = [](const auto& a, const auto& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    };
    // order is unique, so every tie is settled and the result is fully determined.
    std::stable_sort(events.begin(), events.end(), byTime);
    std::stable_sort(tempos.begin(), tempos.end(), byTime);

    // Walks the tempo map once, converting ticks to microseconds in order.
    std::size_t nextTempo = 0;
    std::int64_t segmentTick = 0;
    double segmentUs = 0;
    // With SMPTE timing the rate is fixed and tempo events are ignored.
    double usPerTick = smpte ? smpteUsPerTick : double(kDefaultTempo) / division;
    // nextTempo only moves forward, so calls must come with ticks that never decrease. The sorted
    // events and the final length call keep to this. A tempo change at the same tick as an event
    // applies before that event. For example, at division 480 and the default tempo, 960 ticks
    // take 1,000,000 µs; after a change to 250000 at tick 960, tick 1440 falls at 1,250,000 µs.
    auto timeOf = [&](std::int64_t tick) {
        if (!smpte) {
            while (nextTempo < tempos.size() && tempos[nextTempo].tick <= tick) {
                segmentUs += double(tempos[nextTempo].tick - segmentTick) * usPerTick;
                segmentTick = tempos[nextTempo].tick;
                usPerTick = double(tempos[nextTempo].usPerQuarter) / division;
                ++nextTempo;
            }
        }
        return segmentUs + double(tick - segmentTick) * usPerTick;
    };

    file.events.reserve(events.size());
    for (const TickEvent& e : events) {
        file.events.push_back(e.event);
        // Clamping before the cast keeps the conversion in range. A file this long is then refused
        // by the length check below.
        file.events.back().timeUs = static_cast<std::int64_t>(std::min(timeOf(e.tick), kMaxLengthUs));
    }
    // The length runs to the later of the longest track's end and the last event, so a track that
    // ends after its last event still adds playing time.
    const double length = timeOf(std::max(endTick, events.empty() ? 0 : events.back().tick));
    if (length > kMaxLengthUs) {
        error = QObject::tr("The MIDI file plays for longer than a day.");
        return std::nullopt;
    }
    file.lengthUs = static_cast<std::int64_t>(length);
    return file;
}

} // namespace lvsound
