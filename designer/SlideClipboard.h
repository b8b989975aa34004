#pragma once

// The designer's slide clipboard as other programs see it: the cut or copied slides, with their
// thumbnails, under a MIME type of our own, so that another designer window can paste them. The
// bytes are a marker, the token of the window that put them there, and a show file holding the
// slides. Reading checks all of it; bytes that are not ours or are damaged are refused whole.

#include "model/Slide.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

inline const QString kSlideClipboardMimeType = QStringLiteral("application/x-lumenvale-slides");

using TClipboardSlides = std::vector<std::unique_ptr<TClipBoardSlide>>;

// screen: the size the slides' geometry is expressed in (the show's CurrentSize).
QByteArray EncodeClipboardSlides(const TClipboardSlides& slides, const QByteArray& token, QSize screen);

enum class TClipboardDecode {
    Ok,
    NotOurs, // no marker: some other program's data
    Damaged, // our marker, but the rest does not read
};

// On Ok, slides holds the slides (geometry rescaled to screen) and token the writer's token;
// otherwise both are left as they were. Any thread.
TClipboardDecode DecodeClipboardSlides(const QByteArray& bytes, QSize screen, TClipboardSlides& slides,
                                       QByteArray& token);

// The same, decoded on a thread of its own while the calling GUI thread goes on painting and
// running its timers and posted calls (user input waits): thousands of slides carry thousands of
// thumbnails.
TClipboardDecode DecodeClipboardSlidesInBackground(const QByteArray& bytes, QSize screen,
                                                   TClipboardSlides& slides, QByteArray& token);
