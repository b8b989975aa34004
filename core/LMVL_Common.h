#pragma once

#include <QRect>
#include <QSize>
#include <QString>

// Shared helpers of every program: geometry and file-name arithmetic used by the show model.

// The largest rectangle with the aspect ratio of designSize, centred in bounds. The ratio is
// held as a 32-bit float and sizes are rounded halves to even, so results match stored shows.
// A design size with a non-positive side is treated as the bounds' own size.
QRect FitToAspect(QSize designSize, const QRect& bounds);

// The name without its extension cut to at most 26 characters, then the extension.
QString ShortenFileName(const QString& name);
