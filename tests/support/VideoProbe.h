#pragma once

// What ffprobe and ffmpeg read from a video file written by the program: its streams, the time
// each stream spans, and how long it starts black. Outside tools, so that a test checks the file
// as a player would see it.

#include <QString>

#include <vector>

namespace lvtest {

struct ProbedStream {
    QString type;  // "video" or "audio"
    QString codec; // FFmpeg's codec name: "mpeg1video", "mpeg2video", "mpeg4", "wmv2", "mp2", ...
    int width = 0;
    int height = 0;
    QString frameRate;     // "25/1", "30000/1001"
    QString displayAspect; // "4:3", or empty
    int sampleRate = 0;
    double spanSeconds = 0; // from the first packet's start to the last packet's end
    int packets = 0;        // for the video codecs here, one packet a frame
};

struct ProbedVideo {
    bool ok = false;
    QString formatName; // "mpeg", "mpegvideo", "avi", "asf", ...
    std::vector<ProbedStream> streams;
    QString error;

    const ProbedStream* first(const QString& type) const;
};

// Runs ffprobe on path (once: every start of it costs); ok is false (with ffprobe's message) when it cannot
// read the file.
ProbedVideo probeVideo(const QString& path);

// Seconds of black at the start of path's video by ffmpeg's black detector (0 when the first
// frame is not black; -1 on failure).
double leadingBlackSeconds(const QString& path);

} // namespace lvtest
