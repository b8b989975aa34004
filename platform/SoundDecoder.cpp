/*
 * Picks the decoder for a file after checking that it exists, is a regular file and is not empty.
 * Video clips go to FFmpeg restricted to the clip formats; MIDI content is read whole into memory
 * for the MIDI decoder; everything else goes to FFmpeg by path.
 */
#include "platform/SoundDecoder.h"

#include "platform/FfmpegSoundDecoder.h"
#include "platform/MidiFile.h"
#include "platform/MidiSoundDecoder.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>

namespace lvsound {

std::unique_ptr<SoundDecoder> openSoundDecoder(const QString& path, int outputRate, QString& error,
                                               SoundSource source) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        error = QObject::tr("The file does not exist.");
        return nullptr;
    }
    // Regular files only, opened without blocking: a FIFO would block the open and a device
    // would never end.
    QFile file;
    std::int64_t size = 0;
    QString reason;
    if (!openRegularFile(path, file, size, reason)) {
        error = QObject::tr("The file cannot be read: %1.").arg(reason);
        return nullptr;
    }
    // An empty file can hold no sound, so it is rejected before any decoder sees it.
    if (size == 0) {
        error = QObject::tr("The file is empty.");
        return nullptr;
    }
    if (source == SoundSource::VideoClip) {
        // FFmpeg opens the path itself, so this handle is closed first.
        file.close();
        return openFfmpegSoundDecoder(path, outputRate, error, kVideoClipFormats);
    }
    // MIDI files are told by their content, whatever their name says.
    if (looksLikeMidiFile(file.peek(4))) {
        if (size > kMaxMidiFileBytes) {
            error = QObject::tr("The MIDI file is too large.");
            return nullptr;
        }
        const QByteArray bytes = file.read(size);
        // A short read, for example a file that shrank after its size was taken, is treated as
        // unreadable.
        if (bytes.size() != size) {
            error = QObject::tr("The file cannot be read.");
            return nullptr;
        }
        return openMidiSoundDecoder(bytes, outputRate, error);
    }
    file.close();
    return openFfmpegSoundDecoder(path, outputRate, error);
}

} // namespace lvsound
