// Reading a video's sound from a wave file.

#include "discvideo/WaveSource.h"

#include <algorithm>
#include <cstring>

namespace lvencode {

// Returns an empty text both for an empty path and on success. With an empty path no file is
// opened and left_ stays 0, so read gives only silence. Otherwise it walks the chunks after the
// RIFF header until it finds the data chunk, which leaves the file positioned at the first sample.
QString WaveSource::open(const QString& path, int sampleRate) {
    if (path.isEmpty())
        return {};
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot read the sound file %1: %2").arg(path, file_.errorString());
    // The 12-byte RIFF header is "RIFF", a 4-byte size that is not checked, and "WAVE".
    char riff[12];
    if (file_.read(riff, 12) != 12 || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return QStringLiteral("The sound file %1 is not a wave file").arg(path);
    // A data chunk met before any fmt chunk is refused, since its sample layout would be unknown.
    bool haveFormat = false;
    for (;;) {
        char header[8];
        if (file_.read(header, 8) != 8)
            return QStringLiteral("The sound file %1 has no sound data").arg(path);
        std::uint32_t size = 0;
        std::memcpy(&size, header + 4, 4); // little-endian on every machine we build for
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (size < 16)
                return QStringLiteral("The sound file %1 has a damaged format block").arg(path);
            unsigned char fmt[16];
            if (file_.read(reinterpret_cast<char*>(fmt), 16) != 16)
                return QStringLiteral("The sound file %1 is cut short").arg(path);
            // These are the first 16 bytes of the format block; tag 1 is integer PCM. Bytes 8 to
            // 13 (byte rate and block alignment) are not checked.
            const int tag = fmt[0] | fmt[1] << 8;
            const int channels = fmt[2] | fmt[3] << 8;
            const int rate = fmt[4] | fmt[5] << 8 | fmt[6] << 16 | fmt[7] << 24;
            const int bits = fmt[14] | fmt[15] << 8;
            if (tag != 1 || channels != 2 || bits != 16)
                return QStringLiteral("The sound file %1 is not 16-bit stereo PCM").arg(path);
            if (rate != sampleRate)
                return QStringLiteral("The sound file %1 has %2 samples a second; the video needs %3")
                    .arg(path)
                    .arg(rate)
                    .arg(sampleRate);
            haveFormat = true;
            // This skips any extension past 16 bytes and the pad byte RIFF puts after an odd-sized
            // chunk; size 18 skips 2 bytes, size 17 skips 1 + 1.
            if (!file_.seek(file_.pos() + (size - 16) + (size & 1)))
                return QStringLiteral("The sound file %1 is cut short").arg(path);
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!haveFormat)
                return QStringLiteral("The sound file %1 has no format block").arg(path);
            // A header that claims more than the file holds (a writer that stopped) reads to
            // the end of the file.
            left_ = std::min<qint64>(size, file_.size() - file_.pos()) / 4;
            return {};
        } else if (!file_.seek(file_.pos() + size + (size & 1))) {
            return QStringLiteral("The sound file %1 is cut short").arg(path);
        }
    }
}

void WaveSource::read(std::int16_t* out, int frames) {
    // This takes no more than the frames the data chunk still holds.
    const qint64 fromFile = std::min<qint64>(frames, left_);
    qint64 got = 0;
    if (fromFile > 0) {
        // A failed read (-1) counts as no bytes, and a partial frame is rounded down.
        got = std::max<qint64>(0, file_.read(reinterpret_cast<char*>(out), fromFile * 4)) / 4;
        left_ -= fromFile;
    }
    // The rest is zeroed in samples, two per frame; with frames 1024 and got 300, samples 600 to
    // 2047 become 0.
    std::fill(out + got * 2, out + std::int64_t{frames} * 2, std::int16_t{0});
}

} // namespace lvencode
