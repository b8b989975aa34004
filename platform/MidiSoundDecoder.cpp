/*
 * Plays a parsed standard MIDI file through FluidSynth as interleaved 16-bit stereo frames.
 * openMidiSoundDecoder parses the bytes, builds a decoder, opens it (sound font search, settings,
 * synthesiser, font load) and seeks to frame 0; any failing step returns null with error set.
 * After that, read and seek share two cursors, next_ (the event index) and frame_ (the frame
 * position), and both rely on the events being sorted by time. read sends each event when its
 * frame comes up and renders the frames in between; seek rebuilds the synthesiser's state up to a
 * new frame.
 */
#include "platform/MidiSoundDecoder.h"

#include "platform/MidiFile.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QStandardPaths>

#include <fluidsynth.h>

#include <algorithm>
#include <mutex>

namespace lvsound {

namespace {

// FluidSynth writes its notices to the standard error stream; ours go to Qt's log, and only
// errors, since a missing instrument in a file is not the user's concern.
void fluidLog(int level, const char* message, void*) {
    if (level <= FLUID_ERR)
        qWarning("FluidSynth: %s", message);
}

// Several decoders may open at once; call_once installs the hooks a single time, and every level
// is routed to fluidLog, which passes on only panics and errors.
void quietFluidSynth() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, fluidLog, nullptr);
    });
}

// An empty file counts as absent, so the search goes on to the next candidate.
bool usableFile(const QString& path) {
    const QFileInfo info(path); // follows symbolic links, so a dangling alternative is skipped
    return info.isFile() && info.isReadable() && info.size() > 0;
}

// Deleters that let unique_ptr free these objects with FluidSynth's own functions.
struct SettingsFree {
    void operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
};
struct SynthFree {
    void operator()(fluid_synth_t* s) const { delete_fluid_synth(s); }
};

class MidiSoundDecoder final : public SoundDecoder {
public:
    MidiSoundDecoder(MidiFile file, int outputRate) : file_(std::move(file)), rate_(outputRate) {
        lengthFrames_ = frameOf(file_.lengthUs);
    }

    bool open(QString& error);

    std::int64_t lengthMs() const override { return file_.lengthUs / 1000; }
    bool seek(std::int64_t frame) override;
    int read(std::int16_t* out, int maxFrames) override;

private:
    // Truncates toward zero; at 44100 Hz, 1500000 us gives 1500000 * 44100 / 1000000 = 66150.
    std::int64_t frameOf(std::int64_t us) const { return us * rate_ / 1000000; }
    void send(const MidiEvent& e, bool withNotes);

    MidiFile file_;
    const int rate_;
    std::int64_t lengthFrames_ = 0;
    // Declared before synth_ so that it is destroyed after the synthesiser that was created from
    // it.
    std::unique_ptr<fluid_settings_t, SettingsFree> settings_;
    std::unique_ptr<fluid_synth_t, SynthFree> synth_;
    std::size_t next_ = 0;   // next event to send
    std::int64_t frame_ = 0; // next frame to render
};

bool MidiSoundDecoder::open(QString& error) {
    // Also catches a file whose length rounds down to no frames.
    if (lengthFrames_ <= 0) {
        error = QObject::tr("The MIDI file holds no music.");
        return false;
    }
    const QString font = findGeneralMidiSoundFont();
    if (font.isEmpty()) {
        error = QObject::tr("MIDI files cannot be played: no General MIDI sound font is installed.");
        return false;
    }
    quietFluidSynth();
    settings_.reset(new_fluid_settings());
    if (!settings_) {
        error = QObject::tr("Out of memory.");
        return false;
    }
    // Set before new_fluid_synth, which takes its rate from the settings when it is created.
    fluid_settings_setnum(settings_.get(), "synth.sample-rate", rate_);
    // Only this decoder's worker calls the synthesiser, so its own locking is not needed.
    fluid_settings_setint(settings_.get(), "synth.threadsafe-api", 0);
    synth_.reset(new_fluid_synth(settings_.get()));
    if (!synth_) {
        error = QObject::tr("The MIDI synthesiser could not be started.");
        return false;
    }
    // The final 1 assigns the font's presets to the channels, so programs sound without further
    // set-up.
    if (fluid_synth_sfload(synth_.get(), QFile::encodeName(font).constData(), 1) == FLUID_FAILED) {
        error = QObject::tr("The sound font %1 could not be loaded.").arg(font);
        return false;
    }
    return true;
}

void MidiSoundDecoder::send(const MidiEvent& e, bool withNotes) {
    fluid_synth_t* s = synth_.get();
    // The low nibble of the status byte is the channel and the high nibble is the message type.
    const int channel = e.status & 0x0F;
    switch (e.status & 0xF0) {
    // withNotes is false during a seek, so note messages are dropped and nothing from before the
    // new place sounds.
    case 0x80:
        if (withNotes)
            fluid_synth_noteoff(s, channel, e.data1);
        break;
    case 0x90:
        if (withNotes)
            fluid_synth_noteon(s, channel, e.data1, e.data2);
        break;
    case 0xA0:
        if (withNotes)
            fluid_synth_key_pressure(s, channel, e.data1, e.data2);
        break;
    case 0xB0:
        fluid_synth_cc(s, channel, e.data1, e.data2);
        break;
    case 0xC0:
        fluid_synth_program_change(s, channel, e.data1);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(s, channel, e.data1);
        break;
    case 0xE0:
        // Joins two 7-bit values into a 14-bit bend: data1 = 0 and data2 = 0x40 give 8192, the
        // centre.
        fluid_synth_pitch_bend(s, channel, (e.data2 << 7) | e.data1);
        break;
    case 0xF0: {
        const QByteArray& body = file_.sysex[e.sysexIndex];
        // An empty body is not passed to the synthesiser.
        if (!body.isEmpty())
            fluid_synth_sysex(s, body.constData(), static_cast<int>(body.size()), nullptr, nullptr, nullptr,
                              0);
        break;
    }
    default:
        break;
    }
}

// Resets the synthesiser and replays every setting (programs, controllers, bends, system
// messages) up to the new place without its notes, so that the music continues there as if it
// had played through.
bool MidiSoundDecoder::seek(std::int64_t frame) {
    // Clears notes and controllers before the replay. Events strictly before frame_ are replayed
    // here; events on frame_ itself are left for read, which sends them with their notes.
    fluid_synth_system_reset(synth_.get());
    // A seek past the end leaves frame_ at lengthFrames_, so the next read returns 0.
    frame_ = std::clamp<std::int64_t>(frame, 0, lengthFrames_);
    next_ = 0;
    while (next_ < file_.events.size() && frameOf(file_.events[next_].timeUs) < frame_)
        send(file_.events[next_++], false);
    return true;
}

int MidiSoundDecoder::read(std::int16_t* out, int maxFrames) {
    // The frames left, capped at maxFrames; with lengthFrames_ 1000, frame_ 990 and maxFrames 256
    // it is 10.
    const int total = static_cast<int>(std::clamp<std::int64_t>(lengthFrames_ - frame_, 0, maxFrames));
    int done = 0;
    while (done < total) {
        // Sends every event that is due on or before the current frame.
        while (next_ < file_.events.size() && frameOf(file_.events[next_].timeUs) <= frame_)
            send(file_.events[next_++], true);
        // Each chunk stops at the next event's frame, so that event starts on its exact sample.
        // After the loop above, that frame is past frame_, so every chunk is at least one frame
        // long.
        std::int64_t until = frame_ + (total - done);
        if (next_ < file_.events.size())
            until = std::min(until, frameOf(file_.events[next_].timeUs));
        const int chunk = static_cast<int>(until - frame_);
        // Left samples go to even indices and right samples to odd ones, each with stride 2,
        // starting at frame done.
        fluid_synth_write_s16(synth_.get(), chunk, out, 2 * done, 2, out, 2 * done + 1, 2);
        done += chunk;
        frame_ += chunk;
    }
    return total;
}

} // namespace

// The user's data locations come first, then /usr/share and /usr/local/share, each with three
// subfolders; repeated folders keep only their first place.
QStringList soundFontFolders() {
    QStringList folders;
    const QStringList roots = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation) +
                              QStringList{QStringLiteral("/usr/share"), QStringLiteral("/usr/local/share")};
    for (const QString& root : roots) {
        for (const char* sub : {"sounds/sf2", "sounds/sf3", "soundfonts"}) {
            const QString folder = QDir::cleanPath(root + QLatin1Char('/') + QLatin1String(sub));
            if (!folders.contains(folder))
                folders << folder;
        }
    }
    return folders;
}

QString findGeneralMidiSoundFont() {
    // Preferred names first: the distribution's chosen default, then well-known GM fonts.
    static const char* const preferred[] = {"default-GM.sf2",       "default-GM.sf3", "default.sf2",
                                            "TimGM6mb.sf2",         "FluidR3_GM.sf2", "FluidR3_GM.sf3",
                                            "MuseScore_General.sf3"};
    const QStringList folders = soundFontFolders();
    // Names form the outer loop, so a preferred name in any folder beats a lower name in an
    // earlier folder. The canonical path resolves symbolic links.
    for (const char* name : preferred) {
        for (const QString& folder : folders) {
            const QString path = folder + QLatin1Char('/') + QLatin1String(name);
            if (usableFile(path))
                return QFileInfo(path).canonicalFilePath();
        }
    }
    // If no preferred name is found, the first usable .sf2 or .sf3 file in name order is taken,
    // folder by folder.
    for (const QString& folder : folders) {
        const QStringList names = QDir(folder).entryList({QStringLiteral("*.sf2"), QStringLiteral("*.sf3")},
                                                         QDir::Files, QDir::Name);
        for (const QString& name : names) {
            const QString path = folder + QLatin1Char('/') + name;
            if (usableFile(path))
                return QFileInfo(path).canonicalFilePath();
        }
    }
    return {};
}

std::unique_ptr<SoundDecoder> openMidiSoundDecoder(const QByteArray& bytes, int outputRate, QString& error) {
    std::optional<MidiFile> file = parseMidiFile(bytes, error);
    if (!file)
        return nullptr;
    auto decoder = std::make_unique<MidiSoundDecoder>(std::move(*file), outputRate);
    // seek(0) leaves the synthesiser reset and the cursors at the start before the first read.
    if (!decoder->open(error) || !decoder->seek(0))
        return nullptr;
    return decoder;
}

} // namespace lvsound
