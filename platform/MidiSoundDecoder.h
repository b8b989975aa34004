#pragma once

#include "platform/SoundDecoder.h"

#include <QByteArray>
#include <QStringList>

// The MIDI side of the sound decoders: standard MIDI files played by FluidSynth with the
// system's General MIDI sound font (see SoundDecoder.h for ownership and threads). Events are
// sent to the synthesiser by our own sequencer, placed on exact frames from the file's tempo map,
// so that positions and seeks are in true milliseconds.
namespace lvsound {

// The General MIDI sound font to use: the system's default (Debian's "default-GM" alternatives),
// else a known General MIDI font, else any .sf2 or .sf3 file in the sound-font folders under the
// data folders (/usr/share, /usr/local/share, the user's own). Empty when there is none.
QString findGeneralMidiSoundFont();

// Folders searched by findGeneralMidiSoundFont, in order.
QStringList soundFontFolders();

// Opens the MIDI file whose contents are bytes. Fails with a sentence for the user when the file
// is damaged, holds no notes' time, or no sound font is installed.
std::unique_ptr<SoundDecoder> openMidiSoundDecoder(const QByteArray& bytes, int outputRate, QString& error);

} // namespace lvsound
