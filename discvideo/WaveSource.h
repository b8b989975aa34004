#pragma once

// The sound of a video file, read from a wave file.
//
// Private to discvideo/: the video encoder reads its sound with it, on the encoder's thread.

#include <QFile>
#include <QString>

#include <cstdint>

namespace lvencode {

// The 16-bit stereo samples of a wave file, read as the video needs them.
class WaveSource {
public:
    // Empty path: silence. Returns an error text, empty on success.
    QString open(const QString& path, int sampleRate);

    // Fills `frames` sample frames (interleaved 16-bit stereo); silence after the end.
    void read(std::int16_t* out, int frames);

private:
    QFile file_;
    qint64 left_ = 0;
};

} // namespace lvencode
