/*
 * Runs ffprobe and ffmpeg as child processes and turns what they print into a ProbedVideo and a
 * count of leading black seconds. probeVideo asks ffprobe for the format, the streams and every
 * packet as one JSON document. It builds one ProbedStream per stream in ffprobe's order, then
 * hands the packet list to measureSpans, which fills packets and spanSeconds by stream_index.
 * leadingBlackSeconds reads the blackdetect line from ffmpeg's stderr, and both go through run.
 */
#include "VideoProbe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

namespace lvtest {
namespace {

struct ProcessResult {
    bool ok = false;
    QByteArray out, err;
};

// Blocks until the program ends or 60000 ms pass; on timeout the process is killed, err gets a
// fixed message and ok stays false. ok also needs a normal exit with code 0, since a crash's exit
// code means nothing.
ProcessResult run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    ProcessResult r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        r.err = "did not end within a minute";
        return r;
    }
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return r;
}

// Seconds per frame from a "num/den" rate: "25/1" gives 1/25 = 0.04, and "30000/1001" gives about
// 0.0334. Anything not of exactly two parts, or with a numerator of zero or less, gives 0.
double secondsOfFrame(const QString& rate) {
    const QStringList parts = rate.split(QLatin1Char('/'));
    if (parts.size() != 2 || parts[0].toDouble() <= 0)
        return 0;
    return parts[1].toDouble() / parts[0].toDouble();
}

// From the first packet's start to the last one's end, read from the packets' own times (the
// decoding time where a container keeps no presentation time); video by its frames.
void measureSpans(const QJsonArray& packets, std::vector<ProbedStream>& streams) {
    std::vector<double> first(streams.size()), end(streams.size());
    for (const QJsonValue& v : packets) {
        const QJsonObject p = v.toObject();
        const auto index = static_cast<std::size_t>(p.value("stream_index").toInt());
        if (index >= streams.size())
            continue;
        bool ok = false;
        // ffprobe writes times as JSON strings, and a missing one converts with ok false. The
        // decoding time is then tried, and a packet with neither is dropped and not counted.
        double t = p.value("pts_time").toString().toDouble(&ok);
        if (!ok)
            t = p.value("dts_time").toString().toDouble(&ok);
        if (!ok)
            continue;
        ProbedStream& s = streams[index];
        const double duration = p.value("duration_time").toString().toDouble();
        // s.packets == 0 marks the stream's first counted packet, whose time seeds first whatever
        // its value.
        if (s.packets == 0 || t < first[index])
            first[index] = t;
        end[index] = std::max(end[index], t + duration);
        ++s.packets;
    }
    for (std::size_t i = 0; i < streams.size(); ++i) {
        ProbedStream& s = streams[i];
        // A program stream gives times to some video packets only: there a packet is a frame.
        if (s.type == "video")
            s.spanSeconds = s.packets * secondsOfFrame(s.frameRate);
        else if (s.packets > 0)
            s.spanSeconds = end[i] - first[i];
    }
}

} // namespace

const ProbedStream* ProbedVideo::first(const QString& type) const {
    for (const ProbedStream& s : streams)
        if (s.type == type)
            return &s;
    return nullptr;
}

ProbedVideo probeVideo(const QString& path) {
    ProbedVideo video;
    const ProcessResult r = run(QStringLiteral("ffprobe"), {"-v", "error", "-show_format", "-show_streams",
                                                            "-show_packets", "-of", "json", path});
    if (!r.ok) {
        video.error = QString::fromUtf8(r.err);
        return video;
    }
    const QJsonObject root = QJsonDocument::fromJson(r.out).object();
    video.formatName = root.value("format").toObject().value("format_name").toString();
    for (const QJsonValue& v : root.value("streams").toArray()) {
        const QJsonObject o = v.toObject();
        ProbedStream s;
        s.type = o.value("codec_type").toString();
        s.codec = o.value("codec_name").toString();
        s.width = o.value("width").toInt();
        s.height = o.value("height").toInt();
        s.frameRate = o.value("r_frame_rate").toString();
        s.displayAspect = o.value("display_aspect_ratio").toString();
        s.sampleRate = o.value("sample_rate").toString().toInt();
        video.streams.push_back(s);
    }
    measureSpans(root.value("packets").toArray(), video.streams);
    video.ok = true;
    return video;
}

double leadingBlackSeconds(const QString& path) {
    // -an drops the sound and "-f null -" writes no file, so only the detector's log on stderr
    // matters. d=0.04 is the shortest black span reported, and pix_th is the level below which a
    // pixel counts as black.
    const ProcessResult r =
        run(QStringLiteral("ffmpeg"), {"-hide_banner", "-nostats", "-i", path, "-an", "-vf",
                                       "blackdetect=d=0.04:pix_th=0.10", "-f", "null", "-"});
    if (!r.ok)
        return -1;
    // A container may start every stream a little late (ASF shifts them past the sound
    // encoder's delay): black counts as leading when it starts within the first 0.1 s.
    static const QRegularExpression line(
        QStringLiteral("black_start:([0-9.]+) black_end:([0-9.]+) black_duration:([0-9.]+)"));
    const QRegularExpressionMatch m = line.match(QString::fromUtf8(r.err));
    // Only the first match counts. "black_start:0.04 black_end:1.2 black_duration:1.16" gives
    // 1.16, while a start of 0.2, or no black at all, gives 0.
    if (!m.hasMatch() || m.captured(1).toDouble() > 0.1)
        return 0;
    return m.captured(3).toDouble();
}

} // namespace lvtest
