#pragma once

// The first frame of a video clip, read with FFmpeg (libavformat, libavcodec, libswscale).
//
// Only AVI files are opened (the video clip kind), only through the local file protocol: a
// clip's name comes from a show file and must not make FFmpeg fetch URLs or open other files.
// Thread safety: every call has its own demuxer and decoder; calls may run in any thread.

#include <QImage>
#include <QString>

// Texts of the steps that can fail, in the order the steps run.
inline const char* const kVideoOpenFailed = "Unable to open file to create thumbnail.";
inline const char* const kVideoNotSupported = "Your system does not support AVI files.";
inline const char* const kVideoNoVideoStream = "Audio file--unsupported";
inline const char* const kVideoFrameOpenFailed = "Error on frame open; unable to create thumbnail";
inline const char* const kVideoDrawOpenFailed =
    "Unable to open a DIB for drawing; unable to create thumbnail";
inline const char* const kVideoFrameReadFailed = "Error on AVIBegin; unable to create thumbnail";

// The colour and size of the picture that stands in for a clip whose frame cannot be read.
inline constexpr QRgb kVideoFallbackColour = 0xFF0000FFu; // blue
inline constexpr int kVideoFallbackSide = 60;

// The clip's first frame as an opaque Format_RGB32 image at the clip's own size. When a step
// fails, errorText is set to its text and the result is the blue 60 x 60 square; otherwise
// errorText is left as it was. Never null.
QImage LoadAviThumbnail(const QString& fileName, QString& errorText);
