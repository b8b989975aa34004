// Writing show files: always the newest version, every field of every part.

#include "base/MessageService.h"
#include "model/LMVL_Common.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "model/StoredPath.h"
#include "model/StyleSheet.h"
#include "platform/WriteGate.h"
#include "showfile/BitmapFile.h"
#include "showfile/ShowFile.h"
#include "showfile/ShowFileRecords.h"

#include <algorithm>
#include <cstring>

using namespace showfile;

namespace {

// One slide takes about this many bytes before its captions and thumbnail; a caption about this
// many more.
constexpr qsizetype kSlideBytesEstimate = 256;
constexpr qsizetype kCaptionBytesEstimate = 128;

class TShowFileComposer {
public:
    TShowFileComposer(const TSlideShow& show, const TShowScreen& screen, TShowFileWriter& out)
        : show_(show), screen_(screen), out_(out) {}

    // The whole file in memory, after what the writer holds already.
    void Compose(bool portable) {
        out_.Reserve(out_.Size() + estimatedSize());
        writeParts(portable);
    }

    // Every part, passed on to the writer's file as it is complete.
    void writeParts(bool portable) {
        writeHeader(portable);
        writeStyleSheet(show_.StyleSheet);
        out_.Pass();
        for (int i = 0; i < show_.Slides().Count(); ++i) {
            writeSlide(*show_.Slides().Slide(i));
            out_.Pass();
        }
    }

private:
    // Enough room for the whole file as a rule, so the buffer is not copied while it grows.
    qsizetype estimatedSize() const {
        const int edge = show_.ThumbnailSize;
        const qsizetype thumbnail = 54 + qsizetype(edge) * ((edge * 3 + 3) / 4 * 4);
        qsizetype size = 1024;
        for (int i = 0; i < show_.Slides().Count(); ++i) {
            const TSlide& s = *show_.Slides().Slide(i);
            size += kSlideBytesEstimate + qsizetype(s.Captions.size()) * kCaptionBytesEstimate;
            if (s.ThumbnailIndex >= 0)
                size += thumbnail;
        }
        return size;
    }

    std::int32_t x(std::int64_t pixels) const { return PixelsToTwipsX(pixels, screen_); }
    std::int32_t y(std::int64_t pixels) const { return PixelsToTwipsY(pixels, screen_); }
    // A slide's geometry as the twips its file held while they still give its pixels: twips
    // finer than a pixel, or beyond the largest pixel value that converts back (a twips value
    // near the 32-bit limit), are written back as they were read, so a loaded show saves to
    // the same bytes. Changed values, and slides that were never read from a file, are
    // converted.
    std::int32_t x(std::int64_t pixels, std::int32_t stored) const {
        return TwipsToPixelsX(stored, screen_) == pixels ? stored : x(pixels);
    }
    std::int32_t y(std::int64_t pixels, std::int32_t stored) const {
        return TwipsToPixelsY(stored, screen_) == pixels ? stored : y(pixels);
    }

    void writeHeader(bool portable) {
        const std::size_t length = std::strlen(kCurrentShowVersion);
        out_.U8(static_cast<std::uint8_t>(length));
        out_.Raw(QByteArray(kCurrentShowVersion, static_cast<qsizetype>(length)));
        out_.Zeros(kVersionFieldSize - 1 - static_cast<qsizetype>(length));
        out_.Bool(show_.Loop);
        out_.Bool(portable);
        out_.U8(show_.ThumbnailSize);
        out_.Zeros(5);
        out_.I32(x(show_.CurrentSize.width()));
        out_.I32(y(show_.CurrentSize.height()));
        out_.Bool(show_.KeepCursorVisible);
    }

    void writeStyleSheet(const TStyleSheet& sheet) {
        WriteBackground(out_, sheet.Background);
        WriteTransition(out_, sheet.Transition);
        // The style sheet's captions are written with their twips fields as they stand.
        writeStoredCaption(sheet.DefaultCaption);
        out_.U8(sheet.DurationKind);
        out_.I32(sheet.DurationTime);
        for (const TSlideCaption& caption : sheet.PresetCaptions)
            writeStoredCaption(caption);
        const std::size_t count = std::min<std::size_t>(sheet.RandomSet.size(), 255);
        out_.U8(static_cast<std::uint8_t>(count));
        for (std::size_t i = 0; i < count; ++i)
            out_.U8(sheet.RandomSet[i]);
        out_.U8(sheet.ImageBorderWidth);
        out_.I32(sheet.ImageBorderColor);
    }

    void writeStoredCaption(const TSlideCaption& c) {
        WriteCaption(out_, c, c.CaptionTopTwips, c.CaptionLeftTwips, c.CaptionWidthTwips);
    }

    void writeSlide(const TSlide& s) {
        WriteBackground(out_, s.Background);
        out_.Bool(s.Center);
        WriteTransition(out_, s.Transition);
        out_.U8(s.Duration);
        out_.I32(s.Additional_Time);
        // Folder and name are stored apart; a portable show's reader takes the name alone. A
        // blank slide stores two empty strings.
        const QString name = StoredFileName(s.FileName);
        out_.OneStringList(s.FileName.left(s.FileName.size() - name.size()));
        out_.OneStringList(name);
        const TPlacementTwips& placed = s.PlacementTwips;
        out_.I32(y(s.Placement.Height, placed.Height));
        out_.I32(x(s.Placement.Width, placed.Width));
        out_.I32(y(s.Placement.Top, placed.Top));
        out_.I32(x(s.Placement.Left, placed.Left));

        // A slide stores at most 255 captions: the count is one byte.
        const std::size_t captions = std::min<std::size_t>(s.Captions.size(), 255);
        out_.U8(static_cast<std::uint8_t>(captions));
        for (std::size_t i = 0; i < captions; ++i) {
            const TSlideCaption& c = *s.Captions[i];
            WriteCaption(out_, c, y(c.CaptionTop, c.CaptionTopTwips), x(c.CaptionLeft, c.CaptionLeftTwips),
                         x(c.CaptionWidth, c.CaptionWidthTwips));
        }
        WriteSound(out_, s.TrackA);
        WriteSound(out_, s.TrackB);
        WriteSchedule(out_, s.Schedule);
        out_.Bool(s.Animate);
        out_.Bool(s.Overlay);
        out_.U8(s.Rotation);
        out_.U8(s.Style_Sheet_Options.Bits());

        // Written in place: no copy of every thumbnail on its way into the file.
        const QImage thumbnail = s.GetThumbnail();
        const qsizetype thumbnailBytes = BitmapFileSize(thumbnail);
        out_.I32(static_cast<std::int32_t>(thumbnailBytes));
        if (thumbnailBytes > 0)
            WriteBitmapFileTo(thumbnail, out_.Extend(thumbnailBytes));

        const TRect& p = s.PictureCrop;
        out_.I32(p.Left);
        out_.I32(p.Top);
        out_.I32(p.Right);
        out_.I32(p.Bottom);
        const TRect& c = s.ScreenCrop;
        const TRect& stored = s.ScreenCropTwips;
        out_.I32(x(c.Left, stored.Left));
        out_.I32(y(c.Top, stored.Top));
        out_.I32(x(c.Right, stored.Right));
        out_.I32(y(c.Bottom, stored.Bottom));
        out_.Bool(s.CropToImage);
        out_.Bool(s.Spacer);
        out_.U8(s.BorderWidth);
        out_.I32(s.BorderColor);
        out_.I32(x(s.ZoomTarget, s.ZoomTargetTwips));
        out_.I32(x(s.ZoomOrigin.X, s.ZoomOriginTwips.X));
        out_.I32(y(s.ZoomOrigin.Y, s.ZoomOriginTwips.Y));
    }

    const TSlideShow& show_;
    const TShowScreen& screen_;
    TShowFileWriter& out_;
};

// "show.sho" -> "show.bld"; a name without extension gets one.
QString withExtension(const QString& path, const QString& extension) {
    const QString name = ExtractFileName(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    return ExtractFilePath(path) + base + extension;
}

} // namespace

void ComposeShowFile(const TSlideShow& show, bool portable, const TShowScreen& screen, TShowFileWriter& out) {
    TShowFileComposer(show, screen, out).Compose(portable);
}

QByteArray ShowFileBytes(const TSlideShow& show, bool portable, const TShowScreen& screen) {
    TShowFileWriter out;
    ComposeShowFile(show, portable, screen, out);
    return out.TakeBytes();
}

TShowFileResult WriteShowFile(const TSlideShow& show, const QString& fileName, bool portable,
                              const TShowScreen& screen, TWriteGate* gate) {
    TWriteGate own;
    if (!gate) {
        // The show's own file is saved again; its pictures and sounds are never written over.
        own.Keep(FilesKeptBySave(show), QStringLiteral("a file of the show"));
        own.Write(fileName);
    }
    QString error;
    std::unique_ptr<TGateFile> file = (gate ? gate : &own)->Open(fileName, error);
    if (!file)
        return {TShowFileStatus::CannotWrite,
                QStringLiteral("Cannot create file %1. %2").arg(fileName, error)};
    // The file is written as it is composed; the temporary file replaces the target only once
    // all of it is written (a failure leaves the target as it was and drops the temporary file).
    TShowFileWriter out(*file);
    TShowFileComposer(show, screen, out).writeParts(portable);
    if (!out.Finish())
        return {TShowFileStatus::CannotWrite,
                QStringLiteral("Cannot write file %1. %2").arg(fileName, out.Error())};
    const bool written = gate ? gate->Stage(std::move(file), error) : file->Commit(error);
    if (!written)
        return {TShowFileStatus::CannotWrite,
                QStringLiteral("Cannot write file %1. %2").arg(fileName, error)};
    return {};
}

bool TSlideShow::SaveToFile(bool portable, bool shortenName, TWriteGate* gate) {
    QString name = FileName;
    if (portable)
        name = withExtension(name, QStringLiteral(".bld"));
    if (shortenName)
        name = ExtractFilePath(name) + ShortenFileName(ExtractFileName(name));
    const TShowFileResult result = WriteShowFile(*this, name, portable, TShowScreen::Current(), gate);
    if (!result.Ok()) {
        ErrorBox(result.Caption(), result.Text);
        return false;
    }
    FileName = name;
    Modified = false;
    Saved = true;
    return true;
}
