#pragma once

// The writer choice the burn dialogs share (the compilation's "Burn a CD" and the Video Center):
// the disc writer the drive scan finds, the disc image file in use, named with the files a burn
// writes there, and the item that asks for another image file. The chosen drive is kept as the
// setting PROCESS\"Burn Drive" (TCDWrite::StoreDriveAddress), which the next burn uses.
//
// GUI thread only.

#include <QString>

#include <functional>

class QWidget;

namespace WriterChoice {

// The last item of a writer choice, which asks for a disc image file: "Disc image file…".
QString ImageFileItem();

// Whether the drive address is a disc image file ("stdio:PATH").
bool IsImageAddress(const QString& address);

// The item naming the image file at address and the files a burn writes there, each path whole
// (the writer boxes leave out the middle of a text too long for them, TElidingComboBox):
// "Disc image /home/ann/trip.iso", or for a Video CD (videoCd) its track and cue sheet,
// "Video CD image /home/ann/trip.bin and trip.cue".
QString ImageItemText(const QString& address, bool videoCd);

// Asks for a disc image file with the save dialog, starting at the image of current (or
// suggested, a file name, when current is a drive), until one is chosen that refusal accepts
// (refusal gives the write gate's reason for an address, empty when the burn may write it; each
// refusal is told in an "Error" box before the dialog comes again). The chosen drive address
// ("stdio:PATH"); empty when the user cancelled.
QString ChooseImageFile(QWidget* parent, const QString& current, const QString& suggested,
                        const std::function<QString(const QString& address)>& refusal);

} // namespace WriterChoice
