#include "platform/SoundDecoder.h"

#include "platform/FfmpegSoundDecoder.h"
#include "platform/MidiFile.h"
#include "platform/MidiSoundDecoder.h"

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
    if (!info.isFile()) {
        error = QObject::tr("The name is not a file.");
        return nullptr;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QObject::tr("The file cannot be read.");
        return nullptr;
    }
    if (file.size() == 0) {
        error = QObject::tr("The file is empty.");
        return nullptr;
    }
    if (source == SoundSource::VideoClip) {
        file.close();
        return openFfmpegSoundDecoder(path, outputRate, error, kVideoClipFormats);
    }
    // MIDI files are told by their content, whatever their name says.
    if (looksLikeMidiFile(file.peek(4))) {
        if (file.size() > kMaxMidiFileBytes) {
            error = QObject::tr("The MIDI file is too large.");
            return nullptr;
        }
        const QByteArray bytes = file.readAll();
        if (bytes.size() != file.size()) {
            error = QObject::tr("The file cannot be read.");
            return nullptr;
        }
        return openMidiSoundDecoder(bytes, outputRate, error);
    }
    file.close();
    return openFfmpegSoundDecoder(path, outputRate, error);
}

} // namespace lvsound
