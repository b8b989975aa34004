/*
 * Builds sound fixtures. Tones come from ffmpeg's lavfi aevalsrc source. WAV files get a RIFF
 * header written little-endian by put16 and put32, and MIDI files get chunk headers written
 * big-endian by putBig16 and putBig32. midiNote builds one track body and hands it to midiFile,
 * and writeWav saves its bytes through writeBytes.
 */
#include "SoundFixtures.h"

#include <QFile>
#include <QProcess>

namespace lvtest {

namespace {

// Little-endian: only the low 16 bits of v are kept.
void put16(QByteArray& b, std::uint32_t v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

// Low half first, so 0x12345678 becomes 78 56 34 12.
void put32(QByteArray& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void putBig32(QByteArray& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        b.append(char((v >> shift) & 0xFF));
}

void putBig16(QByteArray& b, std::uint32_t v) {
    b.append(char((v >> 8) & 0xFF));
    b.append(char(v & 0xFF));
}

} // namespace

std::vector<SoundFormat> toneFormats() {
    return {
        {"wav", {"-c:a", "pcm_s16le"}},
        {"mp3", {"-c:a", "libmp3lame", "-q:a", "4"}},
        {"ogg", {"-c:a", "libvorbis", "-q:a", "4"}},
        {"wma", {"-c:a", "wmav2", "-b:a", "128k"}},
    };
}

bool runFfmpeg(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
    // A run that takes more than 60 seconds counts as a failure.
    if (!p.waitForFinished(60000))
        return false;
    // A crash fails the run even when the exit code happens to be 0.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString makeTone(const QString& folder, const QString& name, const SoundFormat& format, int ms, int channels,
                 int silentMs) {
    const QString path = folder + '/' + name + '.' + QLatin1String(format.extension);
    // aevalsrc writes a 440 Hz sine at half scale, silent before silentMs.
    const QString expr = QStringLiteral("if(lt(t\\,%1)\\,0\\,0.5*sin(2*PI*440*t))").arg(silentMs / 1000.0);
    QString source = QStringLiteral("aevalsrc=%1:s=44100:d=%2").arg(expr).arg(ms / 1000.0);
    // Two expressions joined by | give two channels with the same signal.
    if (channels == 2)
        source = QStringLiteral("aevalsrc=%1|%1:s=44100:d=%2").arg(expr).arg(ms / 1000.0);
    if (!runFfmpeg(QStringList{"-f", "lavfi", "-i", source} + format.encoder + QStringList{path}))
        return {};
    return path;
}

QString writeWav(const QString& path, const std::vector<std::int16_t>& samples, int channels, int rate) {
    QByteArray b;
    // Two bytes per sample, and samples are interleaved, so the count covers all channels.
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    b.append("RIFF");
    // RIFF size excludes its first 8 bytes: the 36 header bytes that follow plus the data, so 4
    // samples give 44.
    put32(b, 36 + dataBytes);
    b.append("WAVEfmt ");
    put32(b, 16);
    // Format 1 is plain PCM.
    put16(b, 1);
    put16(b, std::uint32_t(channels));
    put32(b, std::uint32_t(rate));
    // Byte rate: 44100 Hz in stereo gives 44100 × 2 × 2 = 176400.
    put32(b, std::uint32_t(rate * channels * 2));
    // Block align: one frame of every channel, 4 bytes for stereo.
    put16(b, std::uint32_t(channels * 2));
    put16(b, 16);
    b.append("data");
    put32(b, dataBytes);
    for (std::int16_t s : samples)
        put16(b, static_cast<std::uint16_t>(s));
    return writeBytes(path, b) ? path : QString();
}

QByteArray midiFile(int format, int division, const std::vector<QByteArray>& tracks) {
    QByteArray b("MThd");
    putBig32(b, 6);
    putBig16(b, std::uint32_t(format));
    putBig16(b, std::uint32_t(tracks.size()));
    putBig16(b, std::uint32_t(division));
    for (const QByteArray& t : tracks) {
        b.append("MTrk");
        putBig32(b, std::uint32_t(t.size()));
        b.append(t);
    }
    return b;
}

QByteArray midiNote(int noteMs, int lengthMs) {
    // At 120 bpm and 480 ticks per quarter note, 1 ms = 0.96 ticks: 125 ms = 120 ticks.
    const auto ticks = [](int ms) { return std::uint32_t(ms / 125 * 120); };
    // MIDI variable-length quantity: seven bits per byte, most significant first, with the high
    // bit set on every byte but the last; 240 becomes 81 70.
    const auto varLength = [](std::uint32_t v) {
        QByteArray out;
        out.prepend(char(v & 0x7F));
        while (v >>= 7)
            out.prepend(char(0x80 | (v & 0x7F)));
        return out;
    };
    QByteArray t;
    t.append(QByteArray::fromHex("00FF510307A120")); // tempo 500000 us per quarter
    t.append(QByteArray::fromHex("00C000"));         // program 0 (piano) on channel 1
    t.append(QByteArray::fromHex("00903C64"));       // note on, middle C
    // The delta before note off is the note's length in ticks.
    t.append(varLength(ticks(noteMs)));
    t.append(QByteArray::fromHex("803C40")); // note off
    // The delta before end of track is the time left after the note.
    t.append(varLength(ticks(lengthMs) - ticks(noteMs)));
    t.append(QByteArray::fromHex("FF2F00")); // end of track
    return midiFile(0, 480, {t});
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // True only when every byte was written; a short write fails.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace lvtest
