// Reading show files of every version: the header, the style sheet, the new and the old slide
// records, the translations older versions need, portable shows, twips, and the rescale to the
// screen. A file is parsed whole into a TParsedShow before anything of the open document
// changes. The values it holds are held to the designer's ranges by ShowFileRanges.cpp.

#include "base/MessageService.h"
#include "model/ImageList.h"
#include "model/LMVL_Common.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "model/StoredPath.h"
#include "model/StyleSheet.h"
#include "pictures/LoadPictureUnit.h"
#include "platform/LargeBuffer.h"
#include "platform/RegularFile.h"
#include "showfile/BitmapFile.h"
#include "showfile/ScaleToScreen.h"
#include "showfile/ShowFile.h"
#include "showfile/ShowFileRanges.h"
#include "showfile/ShowFileRecords.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <array>

using namespace showfile;

namespace {

// Files above this size are refused before they are read: a show of thousands of slides with
// large thumbnails stays far below it.
constexpr qint64 kMaxShowFileSize = qint64(1) << 30;

// A thumbnail's stored size above this is damage, not a picture.
constexpr std::int32_t kMaxThumbnailBytes = 16 << 20;

constexpr int kOldRecordSize = 1116;
constexpr std::int32_t kDefaultTransitionTime = 3000;

// The transition of an old slide record: the catalogue row of the first entry whose type,
// style and sub-style match, with the settings the old code implied.
struct TOldTransition {
    TTransitionType Type;
    int Style;
    int SubStyle;
    TTEEffectDirection Direction = tedNone;
};

// What each old transition code stood for, indexed by the code; codes 34 and 36 also take the
// block size. Several codes came to mean the same transition.
constexpr std::array<TOldTransition, 42> kOldTransitions{{
    {ttFlickerFree, 0, 0},    // 0
    {ttWipe, 0, 0, tedRight}, // 1
    {ttWipe, 0, 0, tedLeft},  // 2
    {ttWipe, 0, 0, tedDown},  // 3
    {ttWipe, 0, 0, tedUp},    // 4
    {ttWipe, 0, 0, tedLeft},  // 5
    {ttWipe, 0, 0, tedRight}, // 6
    {ttWipe, 0, 0, tedDown},  // 7
    {ttWipe, 0, 0, tedUp},    // 8
    {ttFuse, 2, 0},           // 9
    {ttFuse, 5, 0},           // 10
    {ttFuse, 2, 0},           // 11
    {ttFuse, 5, 0},           // 12
    {ttFuse, 2, 0},           // 13
    {ttFuse, 5, 0},           // 14
    {ttFuse, 5, 0},           // 15
    {ttFuse, 2, 0},           // 16
    {ttFuse, 6, 0},           // 17
    {ttDiagonal, 1, 1},       // 18
    {ttDiagonal, 1, 3},       // 19
    {ttDiagonal, 1, 4},       // 20
    {ttDiagonal, 1, 2},       // 21
    {ttDiagonal, 2, 1},       // 22
    {ttDiagonal, 2, 2},       // 23
    {ttDiagonal, 2, 3},       // 24
    {ttDiagonal, 2, 4},       // 25
    {ttCircle, 1, 2},         // 26
    {ttFuse, 5, 0},           // 27
    {ttFuse, 2, 0},           // 28
    {ttFuse, 5, 0},           // 29
    {ttFuse, 2, 0},           // 30
    {ttRadial, 3, 1},         // 31
    {ttBlock, 4, 0},          // 32
    {ttBlock, 4, 0},          // 33
    {ttBlock, 1, 0},          // 34
    {ttBlend, 0, 0},          // 35
    {ttBlock, 0, 0},          // 36
    {ttDrip, 0, 0, tedDown},  // 37
    {ttFuse, 1, 0},           // 38
    {ttCircle, 1, 2},         // 39
    {ttFuse, 2, 0},           // 40
    {ttFuse, 5, 0},           // 41
}};

// The entry of an old transition code, or null for a code no version wrote.
const TOldTransition* oldTransition(int code) {
    if (code < 0 || code >= static_cast<int>(kOldTransitions.size()))
        return nullptr;
    return &kOldTransitions[static_cast<std::size_t>(code)];
}

void applyOldTransition(TTransition& transition, int code, std::uint16_t blockSize) {
    transition.TransitionNumber = RandomTransitionNumber;
    const TOldTransition* old = oldTransition(code);
    if (!old)
        return;
    const TOldTransition& t = *old;
    for (int row = 0; row < TransitionRowCount; ++row) {
        const TTransitionElement& e = TransitionCatalogue[row];
        if (e.Type == t.Type && e.Style == t.Style && e.SubStyle == t.SubStyle) {
            transition.TransitionNumber = static_cast<std::uint8_t>(row);
            break;
        }
    }
    if (t.Direction != tedNone)
        transition.Direction = t.Direction;
    if (code == 34) {
        transition.BlockHeight = blockSize;
        transition.BlockWidth = 1200;
    } else if (code == 36) {
        transition.BlockHeight = blockSize;
        transition.BlockWidth = blockSize;
    }
}

// What the duration code of a file without two tracks meant, indexed by the code: the rule
// that moves the show on, and the fade of track A over the slide's time (with the volume the
// fade goes from or to) for the codes that described one.
struct TOldSoundRule {
    TSlideDurationType Duration;
    TFadeOption Fade = foNone;
    std::uint16_t Volume = 0;
};

constexpr std::array<TOldSoundRule, 5> kOldSoundRules{{
    {sdEnterPressed},               // 0: a key moves on
    {sdForeSoundEnded},             // 1: the sound's end moves on
    {sdTimeElapsed},                // 2: the time moves on
    {sdTimeElapsed, foFadeDown, 0}, // 3: the time moves on, the sound fades out over it
    {sdTimeElapsed, foFadeUp, 255}, // 4: the time moves on, the sound fades in over it
}};

std::int16_t clamp16(std::int32_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, INT16_MIN, INT16_MAX));
}

// Parses one file. Every failure throws EShowFileError through the reader.
class TShowParser {
public:
    TShowParser(const QByteArray& bytes, const QString& fileName, const TShowScreen& screen, TParsedShow& out)
        : in_(bytes), screen_(screen), out_(out) {
        // A portable show's media lie beside it, whatever folder it was moved to.
        showFolder_ = QFileInfo(fileName).absolutePath();
        if (!showFolder_.endsWith(QLatin1Char('/')))
            showFolder_ += QLatin1Char('/');
    }

    // False for a file whose version string is not one this program reads.
    bool Run() {
        if (!readHeader())
            return false;
        readLeadingParts();
        if (mask() & kStyleSheet) {
            in_.SetContext(QStringLiteral("the style sheet"));
            readStyleSheet(*out_.StyleSheet);
        }
        for (int number = 1; !in_.AtEnd(); ++number) {
            in_.SetContext(QStringLiteral("slide %1").arg(number));
            if (mask() & kStyleSheet)
                readNewSlide();
            else
                readOldSlide();
        }
        // As stored, before the rescale: the ranges are those of the values in the file.
        HoldStyleSheetToRanges(*out_.StyleSheet);
        for (auto& entry : out_.Slides)
            HoldSlideToRanges(*entry.Slide);
        rescaleToScreen();
        return true;
    }

private:
    std::uint16_t mask() const { return out_.Mask; }

    bool readHeader() {
        in_.SetContext(QStringLiteral("the header"));
        // The version string is compared with its length byte, so a file too short to hold its
        // own version string is no show file; one that holds it but ends before the header does
        // is a damaged show file.
        const qsizetype size = in_.Size();
        if (size < 1)
            return false;
        const int length = static_cast<unsigned char>(in_.U8());
        if (length >= kVersionFieldSize || length > in_.Remaining())
            return false;
        out_.Version = in_.Bytes(length);
        out_.Mask = ShowFileMask(out_.Version);
        if (out_.Mask == 0)
            return false;
        in_.Seek(std::min<qsizetype>(size, kVersionFieldSize));
        out_.Loop = in_.Bool();
        out_.Portable = in_.Bool();
        return true;
    }

    void readLeadingParts() {
        if (mask() & kCaptionFlags) {
            const std::uint8_t size = in_.U8();
            out_.ThumbnailSize = size == 60 || size == 90 || size == 120 ? size : 60;
        }
        if (mask() & kReservedAfterHeader)
            in_.Skip(5);
        QSize design = screen_.Size;
        if (mask() & kDesignSize) {
            const std::int32_t w = in_.I32();
            const std::int32_t h = in_.I32();
            const QSize stored = (mask() & kTwips)
                                     ? QSize(TwipsToPixelsX(w, screen_), TwipsToPixelsY(h, screen_))
                                     : QSize(w, h);
            // A size without area cannot be fitted to a screen: the show counts as made for this one.
            if (stored.width() > 0 && stored.height() > 0)
                design = HeldDesignSize(stored);
        }
        out_.DesignSize = design;
        out_.CurrentSize = design;
        if (mask() & kTracks)
            out_.KeepCursorVisible = in_.Bool();
    }

    void readStyleSheet(TStyleSheet& sheet) {
        const qsizetype backgroundAt = in_.Position();
        try {
            ReadBackground(in_, sheet.Background);
        } catch (const EShowFileError&) {
            // Some files hold only the background's colour here.
            in_.Seek(backgroundAt);
            sheet.Background.Assign(TBackground());
            sheet.Background.Color = in_.I32();
        }
        if (out_.Portable)
            sheet.Background.Texture = portableMedia(sheet.Background.Texture);
        ReadTransition(in_, sheet.Transition, mask());
        readStyleSheetCaption(sheet.DefaultCaption);
        const std::uint8_t kind = in_.U8();
        sheet.DurationKind = static_cast<TSlideDurationType>(kind);
        if (!(mask() & kTracks)) {
            if (kind == 1)
                sheet.DurationKind = sdForeSoundEnded;
            else if (kind >= 2 && kind <= 4)
                sheet.DurationKind = sdTimeElapsed;
        }
        sheet.DurationTime = in_.I32();
        if (mask() & kTracks) {
            for (TSlideCaption& caption : sheet.PresetCaptions)
                readStyleSheetCaption(caption);
            const int count = in_.U8();
            const QByteArray rows = in_.Bytes(count);
            sheet.RandomSet.clear();
            // The rows index the catalogue: anything beyond it is damage and is dropped.
            for (const char row : rows)
                if (static_cast<unsigned char>(row) < TransitionRowCount)
                    sheet.RandomSet.push_back(static_cast<std::uint8_t>(row));
        }
        if (mask() & kImageBorder) {
            sheet.ImageBorderWidth = in_.U8();
            sheet.ImageBorderColor = in_.I32();
        }
    }

    // The style sheet's captions keep their geometry in the twips fields (files store them as
    // they stand). Older files hold pixels, which go to the pixel fields and, so that saving
    // keeps them, to the twips fields as well.
    void readStyleSheetCaption(TSlideCaption& caption) {
        ReadCaption(in_, caption, mask(), nullptr);
        if (!GeometryIsTwips(mask())) {
            caption.CaptionTopTwips = PixelsToTwipsY(caption.CaptionTop, screen_);
            caption.CaptionLeftTwips = PixelsToTwipsX(caption.CaptionLeft, screen_);
            caption.CaptionWidthTwips = PixelsToTwipsX(caption.CaptionWidth, screen_);
        }
    }

    void readNewSlide() {
        auto slide = std::make_unique<TSlide>();
        TSlide& s = *slide;
        ReadBackground(in_, s.Background);
        if (out_.Portable)
            s.Background.Texture = portableMedia(s.Background.Texture);
        s.Center = in_.Bool();
        ReadTransition(in_, s.Transition, mask());
        s.Duration = static_cast<TSlideDurationType>(in_.U8());
        s.Additional_Time = in_.I32();
        const QString folder = in_.OneStringList();
        const QString name = in_.OneStringList();
        s.FileName = picturePath(folder, name);
        readPlacement(s);

        if (mask() & kCaptionFlags) {
            const int count = in_.U8();
            for (int i = 0; i < count; ++i) {
                auto caption = std::make_unique<TSlideCaption>();
                ReadCaption(in_, *caption, mask(), &s);
                s.Captions.push_back(std::move(caption));
            }
        } else {
            // One caption, with its visibility in front of it; an empty one is read and dropped.
            const bool visible = in_.Bool();
            auto caption = std::make_unique<TSlideCaption>();
            ReadCaption(in_, *caption, mask(), &s);
            if (!caption->Lines.join(QString()).isEmpty()) {
                caption->Visible = visible;
                s.Captions.push_back(std::move(caption));
            }
        }

        if (mask() & kTracks) {
            ReadSound(in_, s.TrackA, mask());
            ReadSound(in_, s.TrackB, mask());
            ReadSchedule(in_, s.Schedule);
            s.TrackA.FileName = soundPath(s.TrackA.FileName);
            s.TrackB.FileName = soundPath(s.TrackB.FileName);
        } else {
            readOlderSound(s);
        }

        s.Animate = in_.Bool();
        if (!(mask() & kTracks))
            in_.Skip(1);
        s.Overlay = in_.Bool();
        s.Rotation = static_cast<TRotation>(in_.U8());
        s.Style_Sheet_Options = SStyleSheetOptions(in_.U8());
        if (!(mask() & kCaptionFlags) && !s.Captions.empty())
            s.Captions.front()->OwnStyleFlags = s.Style_Sheet_Options;

        QImage thumbnail;
        const std::int32_t thumbnailSize = in_.I32();
        if (thumbnailSize > 0)
            thumbnail = readThumbnail(thumbnailSize);

        TRect screenCrop;
        if (mask() & kCaptionFlags) {
            s.PictureCrop = readRect();
            screenCrop = readRect();
            s.CropToImage = in_.Bool();
            s.Spacer = in_.Bool();
        }
        if (mask() & kGeometry32) {
            s.BorderWidth = in_.U8();
            s.BorderColor = in_.I32();
        }
        if (mask() & kZoomData) {
            s.ZoomTargetTwips = in_.I32();
            s.ZoomOriginTwips.X = in_.I32();
            s.ZoomOriginTwips.Y = in_.I32();
        }
        toPixels(s, screenCrop);
        out_.Slides.push_back({std::move(slide), thumbnail});
    }

    // Placement: 32-bit twips, 16-bit twips or 16-bit pixels.
    void readPlacement(TSlide& s) {
        if (mask() & kGeometry32) {
            s.PlacementTwips = {in_.I32(), in_.I32(), in_.I32(), in_.I32()};
        } else if (mask() & kTwips) {
            s.PlacementTwips = {in_.I16(), in_.I16(), in_.I16(), in_.I16()};
        } else {
            s.Placement.Height = in_.I16();
            s.Placement.Width = in_.I16();
            s.Placement.Top = in_.I16();
            s.Placement.Left = in_.I16();
        }
    }

    TRect readRect() {
        TRect r;
        r.Left = in_.I32();
        r.Top = in_.I32();
        r.Right = in_.I32();
        r.Bottom = in_.I32();
        return r;
    }

    // Files without two tracks hold one sound for track A and a duration code that also
    // described its fades.
    void readOlderSound(TSlide& s) {
        s.TrackA.Play_Sound = in_.Bool();
        const QString folder = in_.OneStringList().trimmed();
        const QString name = in_.OneStringList().trimmed();
        s.TrackA.Loop = in_.Bool();
        s.TrackA.FileName = soundPath(folder + name);
        const std::size_t code = s.Duration;
        if (code >= kOldSoundRules.size())
            return; // codes the old files did not know stay as they are
        const TOldSoundRule& rule = kOldSoundRules[code];
        s.Duration = rule.Duration;
        if (rule.Fade != foNone) {
            s.TrackA.FadeOption = rule.Fade;
            s.TrackA.Volume = rule.Volume;
            s.TrackA.FadeTime = s.Additional_Time;
        }
    }

    // The slide's twips fields to pixels (files that store twips). The twips fields keep what
    // the file holds: saving writes them back as they are while the pixels they give are not
    // changed, so a value that falls between two pixels survives a round trip.
    void toPixels(TSlide& s, const TRect& storedCrop) {
        if (!GeometryIsTwips(mask())) {
            s.ScreenCrop = storedCrop;
            return;
        }
        s.ScreenCropTwips = storedCrop;
        const TShowScreen& sc = screen_;
        s.Placement.Height = clamp16(TwipsToPixelsY(s.PlacementTwips.Height, sc));
        s.Placement.Width = clamp16(TwipsToPixelsX(s.PlacementTwips.Width, sc));
        s.Placement.Top = clamp16(TwipsToPixelsY(s.PlacementTwips.Top, sc));
        s.Placement.Left = clamp16(TwipsToPixelsX(s.PlacementTwips.Left, sc));
        s.ScreenCrop.Left = TwipsToPixelsX(storedCrop.Left, sc);
        s.ScreenCrop.Top = TwipsToPixelsY(storedCrop.Top, sc);
        s.ScreenCrop.Right = TwipsToPixelsX(storedCrop.Right, sc);
        s.ScreenCrop.Bottom = TwipsToPixelsY(storedCrop.Bottom, sc);
        for (auto& c : s.Captions) {
            c->CaptionTop = clamp16(TwipsToPixelsY(c->CaptionTopTwips, sc));
            c->CaptionLeft = clamp16(TwipsToPixelsX(c->CaptionLeftTwips, sc));
            c->CaptionWidth = clamp16(TwipsToPixelsX(c->CaptionWidthTwips, sc));
        }
        if (mask() & kZoomData) {
            s.ZoomTarget = clamp16(TwipsToPixelsX(s.ZoomTargetTwips, sc));
            s.ZoomOrigin.X = TwipsToPixelsX(s.ZoomOriginTwips.X, sc);
            s.ZoomOrigin.Y = TwipsToPixelsY(s.ZoomOriginTwips.Y, sc);
        }
    }

    void readOldSlide() {
        const qsizetype base = in_.Position();
        in_.Skip(kOldRecordSize); // the whole block must be there
        auto at = [&](qsizetype offset) { in_.Seek(base + offset); };
        auto slide = std::make_unique<TSlide>();
        TSlide& s = *slide;

        at(0);
        const QString folder = in_.FixedShortString(256);
        const QString name = in_.FixedShortString(256);
        s.FileName = picturePath(folder, name);
        const std::uint8_t kind = in_.U8();
        if (kind < kPictureExtensionCount)
            s.PictureKind = kind;
        at(516);
        s.Background.Color = in_.I32();
        s.Placement.Height = in_.I16();
        s.Placement.Width = in_.I16();
        s.Placement.Top = in_.I16();
        s.Placement.Left = in_.I16();
        s.Center = in_.Bool();
        const bool hasCaption = in_.U8() != 0;

        auto caption = std::make_unique<TSlideCaption>();
        at(536);
        caption->Font.Name = in_.FixedShortString(34);
        caption->Font.Size = in_.I16();
        caption->Font.Color = in_.I32();
        caption->Font.Style = TFontStyles(in_.U8());
        at(580);
        caption->BackColor = in_.I32();
        caption->CaptionTop = in_.I16();
        caption->CaptionLeft = in_.I16();
        caption->CaptionWidth = in_.I16();
        const int transitionCode = in_.U8();
        at(592);
        const std::uint16_t blockSize = in_.U16();
        s.TrackA.Play_Sound = in_.Bool();
        const QString soundFolder = in_.FixedShortString(256).trimmed();
        const QString soundName = in_.FixedShortString(256).trimmed();
        s.TrackA.FileName = soundPath(soundFolder + soundName);
        s.Duration = static_cast<TSlideDurationType>(in_.U8());
        s.Additional_Time = kDefaultTransitionTime + in_.I16() * 1000;
        at(1112);
        const bool hasThumbnail = in_.U32() != 0;
        applyOldTransition(s.Transition, transitionCode, blockSize);

        at(kOldRecordSize);
        if (mask() & kOldRecordPad)
            in_.Skip(1);
        QImage thumbnail;
        if (hasThumbnail) {
            const std::int32_t size = in_.I32();
            if (size > 0)
                thumbnail = centredInSquare(readThumbnail(size));
        }
        caption->Lines = in_.StringList();
        if (hasCaption && !caption->Lines.isEmpty()) {
            caption->Transparent = false;
            caption->HorzPosition = 0;
            caption->VertPosition = 0;
            s.Captions.push_back(std::move(caption));
        }
        out_.Slides.push_back({std::move(slide), thumbnail});
    }

    QImage readThumbnail(std::int32_t size) {
        const qsizetype at = in_.Position();
        if (size > kMaxThumbnailBytes)
            in_.Fail(QStringLiteral("a thumbnail of %1 bytes").arg(size), at);
        QString error;
        const QImage image = ReadBitmapFile(in_.View(size), error);
        if (image.isNull())
            in_.Fail(QStringLiteral("a damaged thumbnail (%1)").arg(error), at);
        return image;
    }

    // Old thumbnails are drawn unscaled and centred into a thumbnail square.
    QImage centredInSquare(const QImage& image) const {
        const int size = out_.ThumbnailSize;
        QImage square(size, size, QImage::Format_RGB32);
        square.fill(kThumbnailMarginColour);
        QPainter painter(&square);
        painter.drawImage((size - image.width()) / 2, (size - image.height()) / 2, image);
        return square;
    }

    // A portable show's pictures lie beside it; a slide there without a picture name has no
    // picture, whatever folder it names.
    QString picturePath(const QString& folder, const QString& name) {
        if (out_.Portable)
            return name.isEmpty() ? QString() : showFolder_ + bareName(name, name);
        return folder + name;
    }

    // A sound path without a file name is no sound; a portable show's sounds lie beside it.
    QString soundPath(const QString& stored) {
        const QString name = StoredFileName(stored);
        if (name.isEmpty())
            return QString();
        return out_.Portable ? showFolder_ + bareName(name, stored) : stored;
    }

    QString portableMedia(const QString& stored) {
        const QString name = StoredFileName(stored);
        return name.isEmpty() ? QString() : showFolder_ + bareName(name, stored);
    }

    // A portable show may only name files in its own folder.
    QString bareName(const QString& name, const QString& stored) {
        if (!IsBareFileName(name))
            in_.Fail(QStringLiteral("the portable show names \"%1\", which is not a file in its folder")
                         .arg(stored));
        return name;
    }

    void rescaleToScreen() {
        const QRect fitted =
            FitToAspect(out_.DesignSize, QRect(0, 0, screen_.Size.width(), screen_.Size.height()));
        for (auto& entry : out_.Slides)
            ScaleSlideGeometry(*entry.Slide, out_.CurrentSize, fitted.width(), fitted.height());
        out_.CurrentSize = fitted.size();
    }

    TShowFileReader in_;
    const TShowScreen& screen_;
    TParsedShow& out_;
    QString showFolder_;
};

QString showFileMessage(const QString& fileName, const QString& reason) {
    return QStringLiteral("Slide Show file %1 cannot be loaded: %2.").arg(fileName, reason);
}

} // namespace

TShowFileResult ParseShowFile(const QByteArray& bytes, const QString& fileName, const TShowScreen& screen,
                              TParsedShow& parsed) {
    parsed = TParsedShow();
    try {
        TShowParser parser(bytes, fileName, screen, parsed);
        if (!parser.Run())
            return {TShowFileStatus::NotAShowFile, QStringLiteral("File ") + fileName +
                                                       QStringLiteral(" is not a slide show file") +
                                                       QStringLiteral(" or is from a later version") +
                                                       QStringLiteral(" of ") + QStringLiteral("Lumenvale")};
    } catch (const EShowFileError& e) {
        parsed = TParsedShow();
        return {TShowFileStatus::Damaged, showFileMessage(fileName, QString::fromStdString(e.what()))};
    }
    return {};
}

void ResolveMediaPaths(TParsedShow& parsed) {
    TFolderListingCache cache;
    auto resolve = [&cache](QString& path) { path = ResolveStoredPath(path, &cache); };
    resolve(parsed.StyleSheet->Background.Texture);
    for (auto& entry : parsed.Slides) {
        TSlide& s = *entry.Slide;
        resolve(s.FileName);
        resolve(s.Background.Texture);
        resolve(s.TrackA.FileName);
        resolve(s.TrackB.FileName);
    }
}

namespace {

void copyCaptionTwips(TSlideCaption& to, const TSlideCaption& from) {
    to.CaptionTopTwips = from.CaptionTopTwips;
    to.CaptionLeftTwips = from.CaptionLeftTwips;
    to.CaptionWidthTwips = from.CaptionWidthTwips;
}

} // namespace

void InstallParsedShow(TParsedShow& parsed, TSlideShow& show, const QString& fileName) {
    show.Slides().Clear();
    if (show.Thumbnails) {
        if (show.Thumbnails->Width() != parsed.ThumbnailSize ||
            show.Thumbnails->Height() != parsed.ThumbnailSize)
            show.Thumbnails->SetSize(parsed.ThumbnailSize, parsed.ThumbnailSize);
        else
            show.Thumbnails->Clear();
    }
    show.StyleSheet.AssignSheet(*parsed.StyleSheet);
    // The style sheet's captions keep their stored geometry in the twips fields only.
    copyCaptionTwips(show.StyleSheet.DefaultCaption, parsed.StyleSheet->DefaultCaption);
    for (std::size_t i = 0; i < show.StyleSheet.PresetCaptions.size(); ++i)
        copyCaptionTwips(show.StyleSheet.PresetCaptions[i], parsed.StyleSheet->PresetCaptions[i]);

    show.FileName = fileName;
    show.Loop = parsed.Loop;
    show.KeepCursorVisible = parsed.KeepCursorVisible;
    show.ThumbnailSize = parsed.ThumbnailSize;
    show.DesignSize = parsed.DesignSize;
    show.CurrentSize = parsed.CurrentSize;
    for (auto& entry : parsed.Slides) {
        entry.Slide->SetOwnerShow(&show);
        if (!entry.Thumbnail.isNull())
            entry.Slide->ThumbnailIndex = static_cast<std::int16_t>(show.AddThumbnail(entry.Thumbnail));
        TSlide::AddToShow(std::move(entry.Slide), show, show.Slides().Count());
    }
    parsed.Slides.clear();
    show.Modified = false;
    show.Saved = true;
}

TShowFileResult ReadParsedShow(const QString& fileName, const TShowScreen& screen, TParsedShow& parsed) {
    const QFileInfo info(fileName);
    if (!info.exists())
        return {TShowFileStatus::Missing,
                QStringLiteral("Slide Show file ") + fileName + QStringLiteral(" cannot be found.")};
    // Only a regular file, opened without blocking: a FIFO would block the open and a device
    // would never end. The read stops at the size the file had when it was opened.
    QFile file;
    std::int64_t size = 0;
    QString reason;
    if (!openRegularFile(fileName, file, size, reason))
        return {TShowFileStatus::CannotOpen,
                QStringLiteral("Slide Show file %1 cannot be opened: %2.").arg(fileName, reason)};
    if (size > kMaxShowFileSize)
        return {TShowFileStatus::Damaged,
                showFileMessage(fileName, QStringLiteral("it is larger than any show file can be"))};
    // One block of the file's size, read straight in; the parser reads it without a copy.
    TLargeBuffer bytes;
    if (!readOpenedFile(file, size, bytes, reason))
        return {TShowFileStatus::CannotOpen,
                QStringLiteral("Slide Show file %1 cannot be read: %2.").arg(fileName, reason)};

    const TShowFileResult result = ParseShowFile(bytes.view(), fileName, screen, parsed);
    if (result.Ok())
        ResolveMediaPaths(parsed);
    return result;
}

TShowFileResult ReadShowFile(TSlideShow& show, const QString& fileName, const TShowScreen& screen) {
    TParsedShow parsed;
    const TShowFileResult result = ReadParsedShow(fileName, screen, parsed);
    if (result.Ok())
        InstallParsedShow(parsed, show, fileName);
    return result;
}

bool TSlideShow::LoadFromFile(const QString& fileName) {
    const TShowFileResult result = ReadShowFile(*this, fileName, TShowScreen::Current());
    if (result.Ok()) {
        GiveBackShowNumber();
        return true;
    }
    TMsgDlgType type = mtError;
    if (result.Status == TShowFileStatus::NotAShowFile) {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::beep();
        type = mtWarning;
    }
    MessageDlg(result.Caption(), result.Text, type, {mbOK});
    return false;
}
