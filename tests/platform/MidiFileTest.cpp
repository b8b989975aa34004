#include "platform/MidiFile.h"
#include "support/SoundFixtures.h"

#include <gtest/gtest.h>

using lvsound::parseMidiFile;
using lvtest::midiFile;

namespace {

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

TEST(MidiFile, LengthFollowsTheTempoMap) {
    struct Case {
        const char* name;
        int division;
        const char* track; // event bytes of one track
        std::int64_t lengthUs;
    };
    const Case cases[] = {
        // No tempo event: 120 bpm. 960 ticks at 480 per quarter = 2 quarters = 1 s.
        {"default tempo", 480, "8740 FF2F00", 1000000},
        // 250000 us per quarter (240 bpm) from the start: half as long.
        {"fast tempo", 480, "00FF510303D090 8740 FF2F00", 500000},
        // 480 ticks at 120 bpm, then a tempo change to 60 bpm, then 480 ticks more.
        {"tempo change", 480, "00FF51030 7A120 8360 FF51030F4240 8360 FF2F00", 1500000},
        // SMPTE: 25 frames a second, 40 ticks a frame = 1000 ticks a second; 2000 ticks.
        {"SMPTE time", 0xE728, "8F50 FF2F00", 2000000},
    };
    for (const Case& c : cases) {
        QString error;
        QByteArray track = hex(QByteArray(c.track).replace(" ", "").constData());
        const auto file = parseMidiFile(midiFile(0, c.division, {track}), error);
        ASSERT_TRUE(file) << c.name << ": " << error.toStdString();
        EXPECT_EQ(file->lengthUs, c.lengthUs) << c.name;
    }
}

TEST(MidiFile, MergesTracksByTimeAndKeepsRunningStatus) {
    // Track 1: note on at 0 and, by running status, another at 480; track 2: a program change
    // at 240. Merged: on(0), program(240), on(480) with the times in microseconds.
    const QByteArray first = hex("00903C64"
                                 "83603E64"
                                 "00FF2F00");
    const QByteArray second = hex("8170C005"
                                  "00FF2F00");
    QString error;
    const auto file = parseMidiFile(midiFile(1, 480, {first, second}), error);
    ASSERT_TRUE(file) << error.toStdString();
    ASSERT_EQ(file->events.size(), 3u);
    EXPECT_EQ(file->events[0].status, 0x90);
    EXPECT_EQ(file->events[0].data1, 0x3C);
    EXPECT_EQ(file->events[1].status, 0xC0);
    EXPECT_EQ(file->events[1].data1, 5);
    EXPECT_EQ(file->events[1].timeUs, 250000);
    EXPECT_EQ(file->events[2].status, 0x90);
    EXPECT_EQ(file->events[2].data1, 0x3E);
    EXPECT_EQ(file->events[2].timeUs, 500000);
    EXPECT_EQ(file->lengthUs, 500000);
}

TEST(MidiFile, KeepsSystemExclusiveBodies) {
    QString error;
    const auto file = parseMidiFile(midiFile(0, 480,
                                             {hex("00F0057E7F0901F7"
                                                  "00FF2F00")}),
                                    error);
    ASSERT_TRUE(file) << error.toStdString();
    ASSERT_EQ(file->events.size(), 1u);
    EXPECT_EQ(file->events[0].status, 0xF0);
    EXPECT_EQ(file->sysex.at(file->events[0].sysexIndex), hex("7E7F0901"));
}

TEST(MidiFile, RefusesDamagedFilesWithAReason) {
    const QByteArray good = midiFile(0, 480,
                                     {hex("00903C64"
                                          "8740803C40"
                                          "00FF2F00")});
    QByteArray trackTooLong = good;
    trackTooLong[21] = char(0x7F); // the track's length now runs far past the end
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"not MIDI", QByteArray("RIFF....WAVEfmt ")},
        {"header cut off", good.left(10)},
        {"track runs past the end", trackTooLong},
        {"track cut inside an event", midiFile(0, 480, {hex("00903C")})},
        {"missing tracks", midiFile(1, 480, {hex("00FF2F00")}).replace(11, 1, "\x05")},
        {"delta time too long", midiFile(0, 480, {hex("FFFFFFFF7F903C64")})},
        {"data byte without status", midiFile(0, 480, {hex("003C64")})},
        {"stray status byte", midiFile(0, 480, {hex("00F4")})},
        {"zero division", midiFile(0, 0, {hex("00FF2F00")})},
        {"unknown format", midiFile(7, 480, {hex("00FF2F00")})},
        {"longer than a day", midiFile(0, 1,
                                       {hex("00FF5103FFFFFF"
                                            "FFFFFF7F903C64"
                                            "00FF2F00")})},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(parseMidiFile(c.bytes, error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

} // namespace
