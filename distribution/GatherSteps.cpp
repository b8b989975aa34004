// The steps of gathering a show's files, in the order they run on the gathering's thread.

#include "distribution/GatherThread.h"

#include "base/FilePaths.h"
#include "base/MessageService.h"
#include "compose/RenderSlide.h"
#include "model/LMVL_Common.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "pictures/LoadPictureUnit.h"
#include "platform/App_Common.h"
#include "platform/FileOps.h"
#include "platform/JpegCodec.h"
#include "platform/RegularFile.h"
#include "platform/WriteGate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace {

// Names longer than this become numbered short names when the caller asks for short names.
constexpr int kMaxShortNameLength = 30;

// Thrown where the gathering cannot go on (a JPEG or a copy the folder will not take); it ends the
// gathering before the show is rewritten.
class EGatherError : public std::runtime_error {
public:
    explicit EGatherError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// "sunset" of "/a/sunset.bmp"; the whole name when it has no extension.
QString baseName(const QString& path) {
    const QString name = ExtractFileName(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

// ".bmp" of "sunset.bmp"; empty when the name has none.
QString extension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot) : QString();
}

// A path from a show file may end in something that is no file's name ("", "." or ".."):
// joined to the folder it would name the folder or its parent.
bool isFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..");
}

bool inFolder(const QString& path, const QString& folder) {
    return SameFolder(ExtractFilePath(path), folder);
}

// A file of the folder that is a symbolic link is replaced, not written through: the copy
// belongs in the folder, never in whatever the link points to.
void unlinkSymbolicLink(const QString& path) {
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
}

// Copies source over dest (staged in gate when there is one; a link at dest is replaced, never
// written through). A source that cannot be read is told in a box when tell is set and passed
// over, as SafeCopyFile does, and the reason is returned (empty when the copy was made); a copy
// the folder will not take (the disc is full, the name is refused) ends the gathering at once,
// as every later copy would fail the same way and each would bring a box of its own.
QString copyOrStop(const QString& source, const QString& dest, bool tell, TWriteGate* gate) {
    QString error;
    TCopyFailure failure = TCopyFailure::None;
    if (!gate)
        unlinkSymbolicLink(dest);
    if (gate ? gate->StageCopy(source, dest, error, &failure, TLastLink::Replace)
             : copyFileReplacing(source, dest, &error, &failure))
        return QString();
    const QString text = QStringLiteral("Failed to copy file: ") + source + QStringLiteral(" to ") + dest +
                         QLatin1Char('\r') + error;
    if (failure == TCopyFailure::Target)
        throw EGatherError(text);
    if (tell)
        ErrorBox(QStringLiteral("Error"), text);
    return error.isEmpty() ? QStringLiteral("it cannot be read") : error;
}

// Why path cannot be read, as a clause ("it is a folder", the system's text); fallback when it
// opens after all (its bytes could not be read or used).
QString unreadableReason(const QString& path, const QString& fallback) {
    QString reason;
    return isReadableRegularFile(path, reason) ? fallback : reason;
}

void writeJpeg(const QImage& picture, const QString& path, TWriteGate* gate) {
    QString error;
    const QByteArray bytes = encodeJpeg(picture, kDefaultJpegQuality, &error);
    if (bytes.isEmpty())
        throw EGatherError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, error));
    bool saved = false;
    if (gate) {
        saved = gate->StageBytes(path, bytes, error, TLastLink::Replace);
    } else {
        unlinkSymbolicLink(path);
        saved = saveFileReplacing(path, bytes, &error);
    }
    if (!saved)
        throw EGatherError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, error));
}

// The show's sorted lists: without regard to letter case first, so that the order is the one
// the user sees, then exactly, so that paths differing only in case keep a fixed order.
void sortEntries(std::vector<TGatherThread::TGatherEntry>& list) {
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        const int c = QString::compare(a.Source, b.Source, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.Source < b.Source;
    });
}

QHash<QString, QString> destinations(const std::vector<TGatherThread::TGatherEntry>& list) {
    QHash<QString, QString> map;
    for (const auto& entry : list)
        map.insert(entry.Source, entry.Dest);
    return map;
}

void repointPath(QString& path, const QHash<QString, QString>& map) {
    const auto it = map.constFind(path);
    if (it != map.constEnd())
        path = it.value();
}

} // namespace

TGatherResult TGatherThread::Execute() {
    QString error;
    if (!targetIsUsable(error))
        return {TGatherStatus::Failed, error};
    target_ = WithSeparator(Folder);
    scan();
    reserveNamesInTarget();
    removeEntriesInPlace();
    Total = static_cast<int>(files_.size() + images_.size() + sounds_.size());
    BarInit();
    renderImages();
    copyFiles();
    copySounds();
    SetStatus(QString());
    if (EveryFile && !lacking_.isEmpty() && !Terminated())
        return {TGatherStatus::Failed, lackingText()};
    repointImages();
    repointOthers();
    if (ExportFonts && !Terminated())
        writtenFonts_ = ExportCaptionFonts(*show_, target_, Gate);
    recycleStrays();
    BarFull();
    return {Terminated() ? TGatherStatus::Cancelled : TGatherStatus::Done, QString()};
}

bool TGatherThread::targetIsUsable(QString& error) const {
    const QFileInfo info(Folder);
    if (Folder.isEmpty() || !info.isDir()) {
        error = QStringLiteral("The folder \"%1\" does not exist.").arg(Folder);
        return false;
    }
    // The program's own work folders are always fine; any other folder is checked as every place
    // a show is stored is (IsProhibitedFolder tells the user why it refuses).
    const QString temp = GetTempFolder();
    if ((temp.isEmpty() || !IsInFolder(Folder, temp)) && IsProhibitedFolder(WithSeparator(Folder)))
        return false;
    return true;
}

void TGatherThread::addSource(std::vector<TGatherEntry>& list, const QString& path) {
    if (path.isEmpty())
        return;
    sources_ << path;
    const bool known = std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.Source == path; });
    if (!known)
        list.push_back({path, path});
}

void TGatherThread::scan() {
    const TStyleSheet& sheet = show_->StyleSheet;
    if (sheet.Background.Use_Texture)
        addSource(files_, sheet.Background.Texture);
    const TSlideList& slides = show_->Slides();
    for (int i = 0; i < slides.Count() && !Terminated(); ++i) {
        TSlide* slide = slides.Slide(i);
        TSlide shown;
        shown.ApplyStyleSheet(*slide, sheet, false);
        if (!slide->FileName.isEmpty()) {
            if (!Render || slide->IsVideoClip()) {
                addSource(files_, slide->FileName);
            } else {
                sources_ << slide->FileName;
                const bool rendered =
                    std::any_of(images_.begin(), images_.end(), [&](const TImageFileRec& r) {
                        return TSlide::SamePictureSettings(*slide, r.Slide);
                    });
                if (!rendered)
                    images_.push_back({slide, QString()});
            }
        }
        if (shown.Background.Use_Texture)
            addSource(files_, shown.Background.Texture);
        if (!SkipSounds)
            for (const TSlideSound* track : {&shown.TrackA, &shown.TrackB})
                if (track->Play_Sound)
                    addSource(sounds_, track->FileName);
    }
    sortEntries(files_);
    sortEntries(sounds_);
}

// Files of the show that already lie in the folder keep their names: no copy or rendered
// picture may be written over them (later steps may still read them, and the show still uses
// them). Nor may one be written over the show file the caller is about to write.
void TGatherThread::reserveNamesInTarget() {
    for (const QString& source : sources_)
        if (inFolder(source, target_))
            takenNames_.insert(ExtractFileName(source).toCaseFolded());
    if (inFolder(show_->FileName, target_))
        takenNames_.insert(ExtractFileName(show_->FileName).toCaseFolded());
}

void TGatherThread::removeEntriesInPlace() {
    for (auto* list : {&files_, &sounds_})
        std::erase_if(*list, [this](const TGatherEntry& e) { return inFolder(e.Source, target_); });
}

// Each copy and picture gets a name of its own in the folder: a name already given in this
// gathering, or held by a file of the show lying there, gets the first free "name(n).ext".
// Names are compared without regard to letter case, as the folders they may end up on do.
QString TGatherThread::claimName(const QString& wanted) {
    QString name = wanted;
    for (int n = 1; takenNames_.contains(name.toCaseFolded()); ++n)
        name = NumberedFileName(wanted, n);
    takenNames_.insert(name.toCaseFolded());
    return name;
}

void TGatherThread::lack(const QString& path, const QString& reason) {
    const QString line = path + QStringLiteral(": ") + reason;
    if (!lacking_.contains(line))
        lacking_ << line;
}

QString TGatherThread::lackingText() const {
    return QStringLiteral(
               "These files of the show %1 cannot be read, so they cannot be gathered into %2:\r%3")
        .arg(show_->FileName, Folder, lacking_.join(QLatin1Char('\r')));
}

QString TGatherThread::shortened(const QString& name, const char* prefix, int index) const {
    if (!ShortNames || name.size() <= kMaxShortNameLength)
        return name;
    return QString::asprintf("%s%5.5d", prefix, index) + extension(name);
}

void TGatherThread::renderImages() {
    for (int k = 0; k < static_cast<int>(images_.size()) && !Terminated(); ++k) {
        TImageFileRec& record = images_[static_cast<std::size_t>(k)];
        SetStatus(QStringLiteral("Optimizing ") + ExtractFileName(record.Slide->FileName));
        // Rendered from a copy: a failed load must not change the show's slide. The border is
        // left to the slides, which draw it when they play (slides sharing this picture may
        // have different borders).
        TSlide copy;
        copy.CopySlide(*record.Slide, false, false, false);
        copy.BorderWidth = 0;
        const TRenderedImage image(copy, true, nullptr);
        // A placement with nothing to draw loads no picture, on a disc as here.
        const bool drawn = !placedPictureSize(copy.Placement.Width, copy.Placement.Height).isEmpty();
        if (image.Bitmap.isNull() && drawn)
            lack(record.Slide->FileName,
                 unreadableReason(record.Slide->FileName, QStringLiteral("it does not load as a picture")));
        if (image.Bitmap.hasAlphaChannel())
            renderTransparent(record, image.Bitmap, k);
        else if (!image.Bitmap.isNull())
            record.NewName = writeRendered(image.Bitmap, *record.Slide, k);
        BarStep();
        SetStatus(QString());
    }
}

// Writes the JPEG of record index's picture and returns its path.
QString TGatherThread::writeRendered(const QImage& picture, const TSlide& slide, int index) {
    QString name = baseName(slide.FileName);
    const QString plain = target_ + name + QStringLiteral(".jpg");
    const bool taken = std::any_of(images_.begin(), images_.end(),
                                   [&](const TImageFileRec& r) { return r.NewName == plain; });
    if (taken)
        name += QString::asprintf("%4.4d", index);
    name = claimName(shortened(name + QStringLiteral(".jpg"), "IMG", index));
    writeJpeg(picture, target_ + name, Gate);
    return target_ + name;
}

// A picture with transparent parts looks as it should only on what lies beneath it: each slide
// showing it gets the JPEG of the picture laid over its own background, one JPEG for each
// different look.
void TGatherThread::renderTransparent(TImageFileRec& record, const QImage& picture, int index) {
    struct Look {
        QImage composed;
        QString path;
    };
    std::vector<Look> looks;
    QString copied;
    TSlideList& slides = show_->Slides();
    for (int i = 0; i < slides.Count(); ++i) {
        const TSlide* slide = slides.Slide(i);
        if (!TSlide::SamePictureSettings(*slide, record.Slide))
            continue;
        TSlide shown;
        shown.ApplyStyleSheet(*slide, show_->StyleSheet, false);
        const QImage composed = PictureOverBackground(shown, picture, show_->CurrentSize);
        TTransparentPicture& result = transparentSlides_[slide];
        if (composed.isNull()) {
            if (copied.isEmpty())
                copied = copiedPicture(record.Slide->FileName);
            result = {copied, true};
            continue;
        }
        auto look =
            std::find_if(looks.begin(), looks.end(), [&](const Look& l) { return l.composed == composed; });
        if (look == looks.end()) {
            looks.push_back({composed, writeRendered(composed, *record.Slide, index)});
            look = std::prev(looks.end());
        }
        result = {look->path, false};
    }
    record.NewName = looks.empty() ? copied : looks.front().path;
}

// The picture copied into the folder as it is; one already there stays where it is.
QString TGatherThread::copiedPicture(const QString& source) {
    if (inFolder(source, target_))
        return source;
    QString dest = target_ + claimName(ExtractFileName(source));
    if (!EveryFile && Gate) {
        QString error;
        if (!Gate->StageCopy(source, dest, error, nullptr, TLastLink::Replace))
            ErrorBox(QStringLiteral("Error"), QStringLiteral("Failed to copy file: ") + source +
                                                  QStringLiteral(" to ") + dest + QLatin1Char('\r') + error);
        return dest;
    }
    if (!EveryFile) {
        unlinkSymbolicLink(dest);
        SafeCopyFile(source, dest, true); // a failure is told in its box
        return dest;
    }
    if (const QString failed = copyOrStop(source, dest, false, Gate); !failed.isEmpty())
        lack(source, unreadableReason(source, failed));
    return dest;
}

void TGatherThread::copyFiles() {
    for (int k = 0; k < static_cast<int>(files_.size()) && !Terminated(); ++k) {
        TGatherEntry& entry = files_[static_cast<std::size_t>(k)];
        const QString name = ExtractFileName(entry.Source);
        if (!isFileName(name)) {
            if (EveryFile)
                lack(entry.Source, QStringLiteral("it does not name a file"));
            else
                ErrorBox(QStringLiteral("Error"), QStringLiteral("Failed to copy file: ") + entry.Source +
                                                      QStringLiteral("\rIt does not name a file."));
            BarStep();
            continue;
        }
        const QString dest = target_ + claimName(shortened(name, "IMG", k));
        if (const QString failed = copyEntry(entry, dest, !EveryFile); !failed.isEmpty() && EveryFile)
            lack(entry.Source, unreadableReason(entry.Source, failed));
        entry.Dest = dest;
        BarStep();
    }
}

// Copies entry's file to dest, unless the caller reads the files where they lie. Why the file
// could not be read, or empty.
QString TGatherThread::copyEntry(const TGatherEntry& entry, const QString& dest, bool tell) {
    if (!CopyFiles)
        return QString();
    SetStatus(QStringLiteral("Copying ") + ExtractFileName(entry.Source) +
              QStringLiteral(" to the destination directory."));
    return copyOrStop(entry.Source, dest, tell, Gate);
}

void TGatherThread::copySounds() {
    for (int k = 0; k < static_cast<int>(sounds_.size()) && !Terminated(); ++k) {
        TGatherEntry& entry = sounds_[static_cast<std::size_t>(k)];
        const QString name = ExtractFileName(entry.Source);
        if (!isFileName(name)) {
            if (EveryFile)
                lack(entry.Source, QStringLiteral("it does not name a file"));
            BarStep();
            continue;
        }
        const QString dest = target_ + claimName(shortened(name, "SND", k));
        // A sound that cannot be read is passed over without a word (unless every file must
        // come); the show still names the copy, as it names every other sound of the folder.
        if (const QString failed = copyEntry(entry, dest, false); !failed.isEmpty() && EveryFile)
            lack(entry.Source, unreadableReason(entry.Source, failed));
        entry.Dest = dest;
        BarStep();
    }
}

// The JPEG carries the crop and the rotation, and has the placed size.
void TGatherThread::repointImages() {
    int kind = -1;
    IsPictureFileExt(QStringLiteral("x.jpg"), kind);
    TSlideList& slides = show_->Slides();
    for (const TImageFileRec& record : images_) {
        if (Terminated())
            return;
        // The record's slide is rewritten with the others: compare against its settings first.
        TSlide model;
        model.CopySlide(*record.Slide, false, false, false);
        for (int i = 0; i < slides.Count(); ++i) {
            TSlide* slide = slides.Slide(i);
            if (!TSlide::SamePictureSettings(*slide, &model))
                continue;
            const auto transparent = transparentSlides_.find(slide);
            if (transparent != transparentSlides_.end() && transparent->second.Copied) {
                slide->FileName = transparent->second.Path; // the picture itself: crop and rotation stay
            } else {
                slide->FileName =
                    transparent != transparentSlides_.end() ? transparent->second.Path : record.NewName;
                slide->PictureCrop = TRect();
                slide->Rotation = r0;
                if (!slide->FileName.isEmpty())
                    slide->PictureKind = static_cast<std::uint8_t>(kind);
            }
            slides.SetText(i, slide->FileNamePart());
        }
    }
}

void TGatherThread::repointOthers() {
    const QHash<QString, QString> files = destinations(files_);
    const QHash<QString, QString> sounds = destinations(sounds_);
    repointPath(show_->StyleSheet.Background.Texture, files);
    TSlideList& slides = show_->Slides();
    for (int i = 0; i < slides.Count(); ++i) {
        TSlide* slide = slides.Slide(i);
        const QString before = slide->FileName;
        repointPath(slide->FileName, files);
        if (slide->FileName != before)
            slides.SetText(i, slide->FileNamePart());
        repointPath(slide->Background.Texture, files);
        for (TSlideSound* track : {&slide->TrackA, &slide->TrackB})
            if (track->Play_Sound)
                repointPath(track->FileName, sounds);
    }
}

void TGatherThread::recycleStrays() {
    TProtectedPaths kept;
    for (const QString& path : sources_)
        kept.Add(path);
    for (const auto* list : {&files_, &sounds_})
        for (const TGatherEntry& entry : *list)
            kept.Add(entry.Dest);
    for (const TImageFileRec& record : images_)
        kept.Add(record.NewName);
    for (const auto& [slide, picture] : transparentSlides_)
        kept.Add(picture.Path);
    for (const QString& path : writtenFonts_)
        kept.Add(path);
    kept.Add(show_->FileName);

    QStringList strays;
    const QFileInfoList entries = QDir(target_).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString suffix = entry.suffix().toLower();
        // Programs and libraries beside the show (the player the caller copies there) stay.
        if (suffix == QLatin1String("exe") || suffix == QLatin1String("dll"))
            continue;
        if (!kept.Protects(entry.absoluteFilePath()))
            strays << entry.absoluteFilePath();
    }
    if (KeepOtherFiles || strays.isEmpty() || Terminated())
        return;
    SetStatus(QStringLiteral("Moving unused files to the Trash..."));
    RecycleFiles(strays);
    SetStatus(QString());
}
