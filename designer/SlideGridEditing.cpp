// The commands that build and rearrange the slide sequence in the grid: adding pictures (the
// open dialog, dropped files and shortcuts, the automation client), blank slides and spacers,
// duplicating, moving, deleting, the slide clipboard, shuffling, fitting, replacing and
// clearing pictures, refreshing thumbnails and the thumbnail size. There is no undo.

#include "designer/SlideshowDesign.h"

#include "base/ProgramTitle.h"
#include "base/Random.h"
#include "designer/ShortcutLink.h"
#include "designer/SlideClipboard.h"
#include "designer/SlidePictureLoader.h"
#include "designer/WhereToAdd.h"
#include "model/ImageList.h"
#include "model/SlideList.h"
#include "pictures/LoadPictureUnit.h"
#include "platform/App_Common.h"
#include "widgets/DialogService.h"
#include "widgets/ListDrawGrid.h"
#include "widgets/ScreenCursor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QUuid>

#include <algorithm>
#include <initializer_list>

namespace {

// Caption shared by both of CheckImageFile's refusals, the unknown format and the animation.
const QString kUnacceptableFile = QStringLiteral("Unacceptable File");

// The removable-media answer lives for the program run.
int removableMediaAnswer = 0;

// The open dialog's filters, in the order the dialog lists them: every picture the loader takes,
// then one entry per family of pictures. The patterns come from the loader's table of picture
// kinds, each kind with its other spellings ("*.jpg *.jpeg"); the dialog matches them in any
// letter case. A family whose kinds the loader refuses is left out.
QString pictureFilter() {
    // Turns extensions into the dialog's space-separated wildcards: {"jpg", "jpeg"} becomes "*.jpg
    // *.jpeg", and an empty list gives an empty string.
    auto patterns = [](const QStringList& extensions) {
        QStringList list;
        for (const QString& extension : extensions)
            list << QStringLiteral("*.") + extension;
        return list.join(QLatin1Char(' '));
    };
    // One dialog entry: the text shown and the extensions whose picture kinds it gathers.
    struct Family {
        const char* description;
        std::initializer_list<const char*> extensions;
    };
    static const Family families[] = {
        {"Bitmap", {"bmp"}},
        {"Cursor", {"cur", "ani"}},
        {"Graphics Interchange Format", {"gif"}},
        {"Icon", {"ico"}},
        {"JPEG", {"jpg"}},
        {"Run-length Encoded Bitmap", {"rle"}},
        {"Targa TrueVision", {"tga"}},
        {"Tagged Image File", {"tif"}},
        {"Windows Meta-file", {"wmf", "emf"}},
        {"GIF", {"gif"}},
        {"AVI", {"avi"}},
        {"Adobe Photoshop File", {"psd"}},
    };
    // The first entry holds every extension AcceptedPictureExtensions() returns, before any family
    // entry.
    QStringList filters{QStringLiteral("Image Files (%1)").arg(patterns(AcceptedPictureExtensions()))};
    for (const Family& family : families) {
        QStringList extensions;
        for (const char* extension : family.extensions) {
            // IsPictureFileExt reports the extension's kind through kind, and the family then
            // lists every spelling of that kind, not only the one written in the table.
            int kind = -1;
            if (IsPictureFileExt(QLatin1String(extension), kind))
                extensions << AcceptedPictureExtensions(kind);
        }
        if (!extensions.isEmpty())
            filters << QStringLiteral("%1 (%2)").arg(QLatin1String(family.description), patterns(extensions));
    }
    // Entries are joined with ";;", the separator of Qt's file dialog filter strings.
    return filters.join(QStringLiteral(";;"));
}

// The first slide of an empty show takes every part of the style sheet but the image border.
constexpr std::uint8_t kAllButImageBorder = 127;

// The picture kind of "mov": an animation, never a slide's picture.
constexpr int kMovieKind = 31;

// The longest stretch a paste keeps the event loop waiting.
constexpr qint64 kPasteStretchMs = 10;

// Shortcut files the desktop or the user may drop; symbolic links resolve by themselves.
bool isShortcutFile(const QString& fileName) {
    // The suffix is lowered before comparing, so "Photo.LNK" counts as a shortcut too.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix == QLatin1String("lnk") || suffix == QLatin1String("desktop");
}

// Clamping to the int16 range before the cast makes an oversized value saturate instead of
// wrapping: 40000.0 gives 32767. The cast drops the fraction, so 12.9 gives 12 and -12.9 gives
// -12.
std::int16_t truncated(double value) {
    return static_cast<std::int16_t>(std::clamp(value, -32768.0, 32767.0));
}

} // namespace

// ---- Wiring ----

void TSlideshowDesignForm::connectGridEditing() {
    // Each entry names a child action or tool button and the handler it triggers; several names
    // share one handler because one command appears under several controls.
    const struct {
        const char* name;
        void (TSlideshowDesignForm::*handler)();
    } commands[] = {
        {"Addslides1", &TSlideshowDesignForm::Addslides1Click},
        {"btnAddSlide", &TSlideshowDesignForm::Addslides1Click},
        {"btnDuplicate", &TSlideshowDesignForm::btnDuplicateClick},
        {"Duplicate1", &TSlideshowDesignForm::btnDuplicateClick},
        {"Duplicate2", &TSlideshowDesignForm::btnDuplicateClick},
        {"btnMoveUp", &TSlideshowDesignForm::btnMoveUpClick},
        {"MoveUp1", &TSlideshowDesignForm::btnMoveUpClick},
        {"MoveUp2", &TSlideshowDesignForm::btnMoveUpClick},
        {"btnMoveDown", &TSlideshowDesignForm::btnMoveDownClick},
        {"MoveDown1", &TSlideshowDesignForm::btnMoveDownClick},
        {"MoveDown2", &TSlideshowDesignForm::btnMoveDownClick},
        {"btnDelete", &TSlideshowDesignForm::btnDeleteClick},
        {"Delete1", &TSlideshowDesignForm::btnDeleteClick},
        {"Delete2", &TSlideshowDesignForm::btnDeleteClick},
        {"Cut1", &TSlideshowDesignForm::Cut1Click},
        {"Cut2", &TSlideshowDesignForm::Cut1Click},
        {"Copy1", &TSlideshowDesignForm::Copy1Click},
        {"Copy2", &TSlideshowDesignForm::Copy1Click},
        {"Paste1", &TSlideshowDesignForm::Paste1Click},
        {"Paste2", &TSlideshowDesignForm::Paste1Click},
        {"SelectAll1", &TSlideshowDesignForm::SelectAll1Click},
        {"SelectAll2", &TSlideshowDesignForm::SelectAll1Click},
        {"Shuffle1", &TSlideshowDesignForm::Shuffle1Click},
        {"SlideFullScreen1", &TSlideshowDesignForm::SlideFullScreen1Click},
        {"SlideFullScreen2", &TSlideshowDesignForm::SlideFullScreen1Click},
        {"ReplaceImage1", &TSlideshowDesignForm::ReplaceImage1Click},
        {"ReplaceImage2", &TSlideshowDesignForm::ReplaceImage1Click},
        {"DeleteImage1", &TSlideshowDesignForm::DeleteImage1Click},
        {"DeleteImage2", &TSlideshowDesignForm::DeleteImage1Click},
        {"RefreshThumbnails1", &TSlideshowDesignForm::RefreshThumbnails1Click},
    };
    // A name that finds no child, or finds something that is neither an action nor a tool button,
    // is passed over without a connection.
    for (const auto& c : commands) {
        QObject* object = findChild<QObject*>(QLatin1String(c.name));
        if (auto* action = qobject_cast<QAction*>(object))
            connect(action, &QAction::triggered, this, c.handler);
        else if (auto* button = qobject_cast<QToolButton*>(object))
            connect(button, &QToolButton::clicked, this, c.handler);
    }
    // Blank slides and spacers share a handler; the Tag tells them apart.
    for (const char* name : {"btnInsertBlank", "InsertBlank1", "InsertBlank2", "btnInsertSpacer",
                             "InsertSpacer1", "InsertSpacer2"}) {
        QObject* object = findChild<QObject*>(QLatin1String(name));
        // Tag 1 marks a spacer; any other Tag, or none (toInt gives 0), inserts a blank slide.
        const auto insert = [this, object] { btnInsertBlankClick(object->property("Tag").toInt() == 1); };
        if (auto* action = qobject_cast<QAction*>(object))
            connect(action, &QAction::triggered, this, insert);
        else if (auto* button = qobject_cast<QToolButton*>(object))
            connect(button, &QToolButton::clicked, this, insert);
    }
    // Each size item carries its thumbnail size in Tag; SetThumbnailSize ignores anything but 60,
    // 90 and 120.
    for (const char* name : {"mtsSmall", "mtsMedium", "mtsLarge"}) {
        auto* item = findChild<QAction*>(QLatin1String(name));
        connect(item, &QAction::triggered, this,
                [this, item] { SetThumbnailSize(item->property("Tag").toInt()); });
    }
    // The size menu's checked item is set each time it opens, from the show's current size.
    connect(findChild<QMenu*>(QStringLiteral("ThumbnailSize1")), &QMenu::aboutToShow, this,
            &TSlideshowDesignForm::ThumbnailSize1Click);
    // A fresh random token for this window, 36 characters without braces, so within the 64 bytes
    // EncodeClipboardSlides keeps; a paste compares it to recognise slides this window published
    // itself.
    clipboardToken_ = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
}

// ---- Selection helpers ----

void TSlideshowDesignForm::deselectAll() {
    // Clears every selection flag, then repaints the grid's viewport once.
    TDrawGridStringList& items = ImageListBox->Items();
    for (int i = 0; i < items.Count(); ++i)
        items.SetSelected(i, false);
    ImageListBox->viewport()->update();
}

// Indexes come out in ascending grid order.
QList<int> TSlideshowDesignForm::selectedIndexes() const {
    QList<int> indexes;
    for (int i = 0; i < ImageListBox->Items().Count(); ++i) {
        if (ImageListBox->IsSelected(i))
            indexes.append(i);
    }
    return indexes;
}

// ---- Fitting ----

void TSlideshowDesignForm::FitToScreen(QSize screen, std::int16_t& width, std::int16_t& height, int w,
                                       int h) {
    // f and g are the room left inside the sizing frame on both sides.
    const int f = screen.width() - 2 * kSizingFrame;
    const int g = screen.height() - 2 * kSizingFrame;
    // Aspect ratios both ways; a zero side gives 0 instead of a division by zero, so a 0×100
    // picture ends 0 wide and g high.
    const double across = h == 0 ? 0.0 : static_cast<double>(w) / h;
    const double down = w == 0 ? 0.0 : static_cast<double>(h) / w;
    width = truncated(f);
    height = truncated(g);
    // The longer side fills its room and the other follows the ratio: a 400×300 picture with f =
    // 780 gets width 780 and height truncated(780 × 0.75) = 585.
    if (w < h)
        width = truncated(g * across);
    else
        height = truncated(f * down);
    // These checks compare with the whole screen, not f and g: in the example, height 585 is
    // refitted to g, with width g × 4/3, only when the screen is less than 585 high.
    if (screen.width() < width) {
        width = truncated(f);
        height = truncated(f * down);
    }
    if (screen.height() < height) {
        height = truncated(g);
        width = truncated(g * across);
    }
}

void TSlideshowDesignForm::FitToScreenIfLarger(QSize screen, std::int16_t& width, std::int16_t& height, int w,
                                               int h) {
    // Only a picture larger than the room inside the frame is fitted; one that fits keeps its own
    // size.
    if (height > screen.height() - 2 * kSizingFrame || width > screen.width() - 2 * kSizingFrame)
        FitToScreen(screen, width, height, w, h);
    // A sliver under 4 pixels either way is scaled up four times on both sides, so a 2×300 picture
    // becomes 8×1200; truncated caps each at 32767.
    if (height < 4 || width < 4) {
        width = truncated(width * 4.0);
        height = truncated(height * 4.0);
    }
}

// The picture's placement: its own size (fitted when larger than the screen), centred.
void TSlideshowDesignForm::placePicture(TSlide& slide, QSize picture, bool onlyIfLarger) const {
    const QSize screen = screenSize();
    // The placement starts at the picture's own size, which FitToScreenIfLarger then compares with
    // the screen.
    slide.Placement.Height = truncated(picture.height());
    slide.Placement.Width = truncated(picture.width());
    if (onlyIfLarger)
        FitToScreenIfLarger(screen, slide.Placement.Width, slide.Placement.Height, picture.width(),
                            picture.height());
    else
        FitToScreen(screen, slide.Placement.Width, slide.Placement.Height, picture.width(), picture.height());
    // Integer halving of the spare room: an 800×600 placement on a 1024×768 screen gets Left 112
    // and Top 84.
    slide.Placement.Top = truncated((screen.height() - slide.Placement.Height) / 2);
    slide.Placement.Left = truncated((screen.width() - slide.Placement.Width) / 2);
}

// The answer CheckImageFile keeps: 2 means never ask again, while 1 and 0 hold the last Yes or No.
int TSlideshowDesignForm::RemovableMediaAnswer() {
    return removableMediaAnswer;
}

// Sets the shared answer; 2 stops CheckImageFile asking about removable disks for the rest of the
// run.
void TSlideshowDesignForm::SetRemovableMediaAnswer(int answer) {
    removableMediaAnswer = answer;
}

// ---- Adding pictures ----

void TSlideshowDesignForm::Addslides1Click() {
    TFileDialogRequest request;
    request.Title = QStringLiteral("Choose Images to Add to the Show");
    // The filter string is rebuilt on each use from the loader's table, the same as for Replace
    // Image.
    request.Filter = pictureFilter();
    QStringList files;
    // A cancelled dialog adds nothing; AddMultiFiles does its own sorting and checks.
    if (DialogService().OpenFileNames(this, request, files))
        AddMultiFiles(files);
}

void TSlideshowDesignForm::FilesDropped(const QStringList& files) {
    // Without an open show, or with nothing dropped, the drop is ignored and the window is not
    // raised.
    if (!Show || files.isEmpty())
        return;
    QStringList resolved;
    for (const QString& file : files) {
        // Other files pass as they are; AddMultiFiles later drops those whose extension is no
        // picture's.
        if (!isShortcutFile(file)) {
            resolved.append(file);
            continue;
        }
        // A shortcut that cannot be resolved is left out; a fresh reader for each, so one
        // shortcut's target never stands in for another's.
        TShortcutLink link;
        link.ShortcutFile = file;
        // An EShortcutError skips only this file; the rest of the drop still goes in.
        try {
            link.ReadLink();
        } catch (const EShortcutError&) {
            continue;
        }
        // A link read without a target adds nothing.
        if (!link.Target.isEmpty())
            resolved.append(link.Target);
    }
    AddMultiFiles(resolved);
    raise();
    activateWindow();
}

void TSlideshowDesignForm::AddMultiFiles(const QStringList& files) {
    if (!Show)
        return;
    // A stable, case-insensitive order by full path: "b.jpg" follows "A.jpg", and names equal but
    // for case keep their dropped order.
    QStringList sorted = files;
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });

    const int count = Show->Slides().Count();
    const int first = ImageListBox->FirstSelected();
    TWhereToAdd where = TWhereToAdd::AfterLast;
    // Only a selection that is not the last slide raises the question; with none selected, or the
    // last one, the files go at the end.
    if (first >= 0 && first != count - 1)
        where = AskWhereToAdd();
    if (where == TWhereToAdd::Cancel) {
        UpdateControlStates();
        return;
    }
    // With first at -1 the question was never asked, so AfterLast replaces this value with count.
    int insertPosition = first + 1;
    if (where == TWhereToAdd::AfterLast) {
        insertPosition = count;
        // Clearing the selection makes addSlideFromFile append each file after the last slide.
        deselectAll();
    }
    // After a selected slide each file goes directly after it, so they are added last first.
    if (ImageListBox->FirstSelected() >= 0)
        std::reverse(sorted.begin(), sorted.end());
    // Files whose extension is no picture kind are dropped silently, keeping the order above:
    // after a selected slide, sorted a, b, c are taken as c, b, a, and each goes right after it,
    // ending as a, b, c.
    QStringList pictures;
    for (const QString& file : std::as_const(sorted)) {
        int kind = -1;
        if (IsPictureFileExt(file, kind))
            pictures.append(file);
    }

    // One loader for the whole batch; Take(i) below asks for pictures by their index in this list.
    TSlidePictureLoader loader(pictures, Show->ThumbnailSize);
    for (int i = 0; i < pictures.size() && Show; ++i) {
        // Posted events and painting run between files while user input waits; they can close the
        // show, so the loop and the code after it test Show again.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        addSlideFromFile(pictures[i], loader, i);
    }
    if (!Show)
        return;
    deselectAll();
    // Nothing may have been added: the remembered position can lie beyond the last slide.
    if (insertPosition < Show->Slides().Count())
        ImageListBox->Items().SetSelected(insertPosition, true);
    ImageListBoxClick();
    UpdateControlStates();
}

// A single-file add: the loader holds just this file, at index 0. No question about where to add
// is asked, so the slide goes after the selected one or at the end.
void TSlideshowDesignForm::AddSlideFromFile(const QString& fileName) {
    if (!Show)
        return;
    TSlidePictureLoader loader({fileName}, Show->ThumbnailSize);
    addSlideFromFile(fileName, loader, 0);
}

bool TSlideshowDesignForm::CheckImageFile(const QString& fileName) {
    int kind = -1;
    if (!IsPictureFileExt(fileName, kind)) {
        QApplication::beep();
        MessageDlg(kUnacceptableFile,
                   QStringLiteral("Image ") + fileName + QStringLiteral(" is not in a format known to ") +
                       kProgramTitle + QStringLiteral("."),
                   mtWarning, {mbOK});
        return false;
    }
    if (kind == kMovieKind) {
        QApplication::beep();
        MessageDlg(
            kUnacceptableFile,
            QStringLiteral("Image ") + fileName +
                QStringLiteral(" is an animation and cannot be added to a slideshow.\rTry converting it "
                               "to a bitmap."),
            mtWarning, {mbOK});
        return false;
    }
    // GetVolInfo reads the file's volume through the form's own volume service when one is set,
    // and through the system's otherwise.
    TVol_Info volume;
    GetVolInfo(fileName, volume, services_.Volumes ? *services_.Volumes : SystemVolumes());
    // Files on fixed volumes pass without a question, as does any file once Always has been
    // chosen.
    if (!volume.Removable || removableMediaAnswer == 2)
        return true;
    TMessageRequest request;
    request.Caption = QStringLiteral("Removeable Media");
    request.Text =
        QStringLiteral("File ") + fileName +
        QStringLiteral(" is on a removeable disk. If the disk is not available when needed, the image "
                       "cannot be displayed. Are you sure you want to add an image from a removeable "
                       "disk to your slide show?");
    request.Type = mtConfirmation;
    request.Buttons = {mbYes, mbNo, mbCancel};
    request.DefaultButton = mbYes;
    // The Cancel button is relabelled Always, so answering it stores 2 below.
    request.ButtonCaptions = {{mbCancel, QStringLiteral("Always")}};
    switch (MessageService().Show(request)) {
    case mrYes:
        removableMediaAnswer = 1;
        break;
    case mrNo:
        removableMediaAnswer = 0;
        break;
    // Any result other than Yes or No, the relabelled Cancel among them, stores 2 and accepts this
    // file and every later one without asking.
    default:
        removableMediaAnswer = 2;
        break;
    }
    // Yes (1) and Always (2) accept; No (0) refuses this file but asks again the next time.
    return removableMediaAnswer != 0;
}

// A new slide for position p + 1: the first slide of an empty show takes the style sheet's
// parts as its own values; later ones take background, transition and timing from slide p.
std::unique_ptr<TSlide> TSlideshowDesignForm::newSlideAfter(int p, bool withThumbnailSetting) {
    // The caller passes p as -1 for an empty show; Count() decides the branch, so p is unused
    // there.
    TSlideShow& show = *Show;
    auto slide = std::make_unique<TSlide>(&show);
    if (show.Slides().Count() == 0) {
        // A temporary slide carries the option set that tells ApplyStyleSheet which parts to take
        // from the show's style sheet.
        TSlide fresh(&show);
        fresh.Style_Sheet_Options = SStyleSheetOptions(kAllButImageBorder);
        slide->ApplyStyleSheet(fresh, show.StyleSheet, withThumbnailSetting);
        // Afterwards the slide has no source slide and its options are reset, so the values it
        // took stay its own.
        slide->SetSourceSlide(nullptr);
        slide->Style_Sheet_Options = SStyleSheetOptions();
    } else if (const TSlide* source = show.Slides().Slide(p)) {
        // When p names no slide, the new slide keeps its defaults.
        slide->CopySlide(*source, false, false, true);
    }
    return slide;
}

// One file of an add; loader holds its picture at index. False when nothing was added.
bool TSlideshowDesignForm::addSlideFromFile(const QString& fileName, TSlidePictureLoader& loader, int index) {
    // CheckImageFile may ask the user; a refusal ends the add before the picture is taken.
    if (!CheckImageFile(fileName))
        return false;
    // The busy cursor lasts until return, covering the wait for the picture.
    TBusyCursor busy;
    const TLoadedPicture picture = loader.Take(index);
    if (!Show)
        return false;
    // A picture that fails to load shows the loader's error text and adds nothing; one loaded
    // without a thumbnail adds nothing, without a message.
    if (picture.Status != PictureLoadStatus::Loaded) {
        ErrorBox(kProgramTitle, picture.ErrorText);
        return false;
    }
    if (picture.Thumbnail.isNull())
        return false;

    TSlideShow& show = *Show;
    const int count = show.Slides().Count();
    const int first = ImageListBox->FirstSelected();
    // p is the slide the new one follows: -1 for an empty show, else the first selected, else the
    // last. With 5 slides and none selected, p is 4 and the new slide goes to index 5.
    const int p = count == 0 ? -1 : (first < 0 ? count - 1 : first);
    std::unique_ptr<TSlide> slide = newSlideAfter(p, false);
    int kind = -1;
    IsPictureFileExt(fileName, kind);
    slide->FileName = fileName;
    // A kind below 0 is stored as 0 before the cast to uint8.
    slide->PictureKind = static_cast<std::uint8_t>(std::max(kind, 0));
    // Only pictures larger than the screen are fitted; smaller ones keep their size, centred.
    placePicture(*slide, picture.Size, true);
    // The thumbnail joins the show's list and the slide keeps its index there.
    slide->ThumbnailIndex = static_cast<std::int16_t>(show.AddThumbnail(picture.Thumbnail));
    TSlide::AddToShow(std::move(slide), show, p + 1);
    if (ImageListBox->FirstSelected() >= 0)
        ImageListBoxClick();
    UpdateControlStates();
    // The grid scrolls to the new slide.
    ImageListBox->MakeItemVisible(p + 1);
    return true;
}

// ---- Blank slides, spacers, duplicates, moves, deletes ----

void TSlideshowDesignForm::btnInsertBlankClick(bool spacer) {
    if (!Show)
        return;
    TSlideShow& show = *Show;
    const int count = show.Slides().Count();
    const int first = ImageListBox->FirstSelected();
    const int p = count == 0 ? -1 : (first >= 0 ? first : count - 1);
    std::unique_ptr<TSlide> slide = newSlideAfter(p, true);
    // Spacer is set here either way, overriding whatever the copied slide brought.
    slide->Spacer = spacer;
    deselectAll();
    TSlide::AddToShow(std::move(slide), show, p + 1);
    // The new slide is left as the only selected one.
    ImageListBox->Items().SetSelected(p + 1, true);
    ImageListBoxClick();
    UpdateControlStates();
}

void TSlideshowDesignForm::btnDuplicateClick() {
    if (!Show)
        return;
    // Only the first selected slide is duplicated, and the copy goes right after it.
    const int i = ImageListBox->FirstSelected();
    const TSlide* source = Show->Slides().Slide(i);
    if (!source)
        return;
    auto copy = std::make_unique<TSlide>(Show.get());
    copy->CopySlide(*source, true, true, false);
    // The duplicate plays no sound: both tracks are switched off and lose their files.
    for (TSlideSound* track : {&copy->TrackA, &copy->TrackB}) {
        track->Play_Sound = false;
        track->FileName.clear();
    }
    TSlide::AddToShow(std::move(copy), *Show, i + 1);
    ImageListBoxClick();
}

void TSlideshowDesignForm::btnMoveUpClick() {
    const int first = ImageListBox->FirstSelected();
    if (!Show || first < 1)
        return;
    // Only the first selected slide moves, swapping places with its neighbour in the grid's items;
    // first < 1 leaves the top slide where it is.
    ImageListBox->Items().Exchange(first, first - 1);
    Show->Modified = true;
    UpdateControlStates();
}

void TSlideshowDesignForm::btnMoveDownClick() {
    const int first = ImageListBox->FirstSelected();
    // The last slide, at Count() - 1, cannot move down.
    if (!Show || first < 0 || first >= Show->Slides().Count() - 1)
        return;
    ImageListBox->Items().Exchange(first, first + 1);
    Show->Modified = true;
    UpdateControlStates();
}

void TSlideshowDesignForm::btnDeleteClick() {
    if (!Show)
        return;
    QApplication::beep();
    if (MessageDlg(QStringLiteral("Confirm Delete"),
                   QStringLiteral("Are you sure you want to delete the selected slides?"), mtConfirmation,
                   {mbYes, mbNo}, mbNo) == mrYes) {
        // Deleting from the end keeps the indexes still to be visited valid as slides go.
        for (int i = Show->Slides().Count() - 1; i >= 0; --i) {
            if (!ImageListBox->IsSelected(i))
                continue;
            ImageListBox->Items().SetSelected(i, false);
            Show->Slides().Slide(i)->RemoveFromShow(*Show);
        }
    }
    // Control states are refreshed whether or not the delete was confirmed.
    UpdateControlStates();
}

// ---- The slide clipboard ----

void TSlideshowDesignForm::Cut1Click() {
    if (!Show)
        return;
    // The old clips are dropped even when nothing is selected; publishClipboard then leaves the
    // desktop's clipboard as it was.
    SlideClipboard.clear();
    TDrawGridStringList& items = ImageListBox->Items();
    // Walking back and inserting each clip at the front keeps grid order: selected 1, 4, 7 become
    // clips 0, 1, 2. Take removes from the end first, so indexes still to be visited do not shift.
    for (int i = items.Count() - 1; i >= 0; --i) {
        if (!items.Selected(i))
            continue;
        auto clip = std::make_unique<TClipBoardSlide>();
        clip->Assign(*items.Slide(i), true, false);
        SlideClipboard.insert(SlideClipboard.begin(), std::move(clip));
        items.SetSelected(i, false);
        items.Take(i);
    }
    publishClipboard();
    Show->Modified = true;
    UpdateControlStates();
    enablePaste();
}

// Like Cut, but no slide is removed and the show is not marked modified.
void TSlideshowDesignForm::Copy1Click() {
    if (!Show)
        return;
    SlideClipboard.clear();
    const TDrawGridStringList& items = ImageListBox->Items();
    for (int i = items.Count() - 1; i >= 0; --i) {
        if (!items.Selected(i))
            continue;
        auto clip = std::make_unique<TClipBoardSlide>();
        clip->Assign(*items.Slide(i), true, false);
        SlideClipboard.insert(SlideClipboard.begin(), std::move(clip));
    }
    publishClipboard();
    UpdateControlStates();
    enablePaste();
}

// Paste's shortcut works at once, before the Edit menu is next opened.
void TSlideshowDesignForm::enablePaste() {
    setEnabledByName("Paste1", CanPaste());
    setEnabledByName("Paste2", CanPaste());
}

// Either this window's own clips or a desktop clipboard offering the slide MIME type allows a
// paste; the desktop's bytes are decoded only when pasting.
bool TSlideshowDesignForm::CanPaste() const {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return !SlideClipboard.empty() || (data && data->hasFormat(kSlideClipboardMimeType));
}

// The clipboard's slides go on the desktop's clipboard too, for another designer window.
void TSlideshowDesignForm::publishClipboard() {
    // Without a desktop clipboard, or with no clips, the desktop's clipboard is left untouched.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || SlideClipboard.empty())
        return;
    auto data = std::make_unique<QMimeData>();
    // Geometry is written in the show's current size, with this window's token, so a reader can
    // rescale it and tell its own slides from another window's.
    data->setData(kSlideClipboardMimeType,
                  EncodeClipboardSlides(SlideClipboard, clipboardToken_, Show->CurrentSize));
    // The clipboard takes ownership of the MIME data, hence the release.
    clipboard->setMimeData(data.release());
}

// Slides another designer window put on the desktop's clipboard replace this window's own.
// False when the clipboard's slides are damaged: nothing is pasted then.
bool TSlideshowDesignForm::pasteFromSystemClipboard() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    // With nothing of ours on the desktop clipboard, the window's own clips, if any, are pasted.
    if (!data || !data->hasFormat(kSlideClipboardMimeType))
        return true;
    TClipboardSlides slides;
    QByteArray token;
    const QByteArray bytes = data->data(kSlideClipboardMimeType);
    // Decoding runs on a worker while this thread keeps painting; slides and token change only on
    // Ok.
    switch (DecodeClipboardSlidesInBackground(bytes, Show->CurrentSize, slides, token)) {
    case TClipboardDecode::Ok:
        // The window's own token means the desktop holds what this window published, so the clips
        // it already has are kept.
        if (token != clipboardToken_)
            SlideClipboard = std::move(slides);
        return true;
    case TClipboardDecode::NotOurs:
        return true;
    case TClipboardDecode::Damaged:
        break;
    }
    MessageDlg(kProgramTitle, QStringLiteral("The slides on the clipboard are damaged and cannot be pasted."),
               mtWarning, {mbOK});
    return false;
}

// Thousands of slides go in with turns of the event loop between short stretches (user input
// waits), so that the window keeps painting.
void TSlideshowDesignForm::Paste1Click() {
    // A damaged clipboard, or nothing to paste, ends here before any slide is added.
    if (!Show || !pasteFromSystemClipboard() || SlideClipboard.empty())
        return;
    // The show is remembered so that its replacement during the event turns below is noticed.
    TSlideShow* const show = Show.get();
    // Clips go in before the first selected slide, pushing it down, or at the end when none is
    // selected.
    int index = ImageListBox->FirstSelected();
    if (index < 0)
        index = show->Slides().Count();
    QElapsedTimer stretch;
    stretch.start();
    for (std::size_t i = 0; i < SlideClipboard.size(); ++i) {
        // Events run only once 10 ms have passed, so a small paste runs straight through.
        if (stretch.elapsed() >= kPasteStretchMs) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            stretch.restart();
            // If the form's show changed meanwhile, the paste stops at once without the final
            // updates.
            if (Show.get() != show)
                return;
        }
        auto slide = std::make_unique<TSlide>(show);
        slide->CopySlide(*SlideClipboard[i], true, true, false);
        // std::min keeps the position within the show should slides go during the event turns;
        // index grows by one per clip, so the clips keep their order.
        TSlide::AddToShow(std::move(slide), *show, std::min(index, show->Slides().Count()));
        ++index;
    }
    ImageListBoxClick();
    show->Modified = true;
    UpdateControlStates();
}

void TSlideshowDesignForm::SelectAll1Click() {
    TDrawGridStringList& items = ImageListBox->Items();
    // Repaints are held while every flag is set and the selection handled, and released at the
    // end.
    items.LockRepaint();
    for (int i = 0; i < items.Count(); ++i)
        items.SetSelected(i, true);
    ImageListBoxClick();
    items.UnlockRepaint();
}

// ---- Shuffle ----

bool TSlideshowDesignForm::ShuffleAllowed() const {
    if (!Show || Show->Slides().Count() == 0)
        return false;
    const TSlideList& slides = Show->Slides();
    for (int i = 0; i < slides.Count(); ++i) {
        const TSlide& slide = *slides.Slide(i);
        const bool cropsToCaption = std::any_of(slide.Captions.begin(), slide.Captions.end(),
                                                [](const auto& caption) { return caption->CropToCaption; });
        // Any one slide that is a spacer, plays a sound on either track, crops to its image, has
        // ScreenCrop.Right of 1 or more, or has a caption with CropToCaption refuses the shuffle
        // for the whole show.
        if (slide.Spacer || slide.TrackA.Play_Sound || slide.TrackB.Play_Sound || slide.CropToImage ||
            slide.ScreenCrop.Right >= 1 || cropsToCaption)
            return false;
    }
    return true;
}

void TSlideshowDesignForm::Shuffle1Click() {
    if (!ShuffleAllowed())
        return;
    TSlideShow& show = *Show;
    std::vector<std::unique_ptr<TSlide>> remaining;
    while (show.Slides().Count() > 0)
        remaining.push_back(show.Slides().Slide(0)->RemoveFromShow(show));
    // Every slide is taken out first; each pass then moves one slide, picked from those remaining
    // by lvrandom::Random, to position 0, so the last one picked ends up first.
    while (!remaining.empty()) {
        const auto pick = remaining.begin() + lvrandom::Random(static_cast<std::int32_t>(remaining.size()));
        TSlide::AddToShow(std::move(*pick), show, 0);
        remaining.erase(pick);
    }
    UpdateControlStates();
}

// ---- Pictures of the selected slides ----

void TSlideshowDesignForm::SlideFullScreen1Click() {
    if (!Show)
        return;
    QList<TSlide*> slides;
    QStringList files;
    // The show is marked modified once a slide is selected, even if none has a picture to fit.
    for (int i : selectedIndexes()) {
        Show->Modified = true;
        TSlide* slide = Show->Slides().Slide(i);
        if (slide->FileName.isEmpty())
            continue;
        slides.append(slide);
        files.append(slide->FileName);
    }
    TBusyCursor busy;
    // The loader gets a thumbnail size of 0; only each picture's status and size are used here.
    TSlidePictureLoader loader(files, 0);
    for (int i = 0; i < files.size(); ++i) {
        const TLoadedPicture picture = loader.Take(i);
        // A slide is placed only if its picture loaded and it is still in the show; unlike an add,
        // pictures smaller than the screen are fitted too, growing to fill it.
        if (picture.Status == PictureLoadStatus::Loaded && Show && Show->Slides().IndexOf(slides[i]) >= 0)
            placePicture(*slides[i], picture.Size, false);
    }
    UpdateControlStates();
}

void TSlideshowDesignForm::ReplaceImage1Click() {
    if (!Show)
        return;
    // The dialog opens on the first selected slide's file and folder when there is one.
    const TSlide* first = Show->Slides().Slide(ImageListBox->FirstSelected());
    TFileDialogRequest request;
    request.Title = QStringLiteral("Choose an Image to Replace the Selected Slides");
    request.Filter = pictureFilter();
    if (first) {
        request.FileName = first->FileName;
        request.Folder = QFileInfo(first->FileName).path();
    }
    QStringList files;
    if (!DialogService().OpenFileNames(this, request, files) || files.isEmpty())
        return;
    // Only the first chosen file is used.
    const QString file = files.first();
    if (CheckImageFile(file)) {
        TSlidePictureLoader loader({file}, Show->ThumbnailSize);
        const TLoadedPicture picture = loader.Take(0);
        // The show is tested again after the picture is taken; a failed load changes no slide and
        // shows no error.
        if (Show && picture.Status == PictureLoadStatus::Loaded && !picture.Thumbnail.isNull()) {
            Show->Modified = true;
            int kind = -1;
            IsPictureFileExt(file, kind);
            // Every selected slide gets the same file and is centred, and each adds its own copy
            // of the thumbnail, so the list grows by one per slide.
            for (int i : selectedIndexes()) {
                TSlide& slide = *Show->Slides().Slide(i);
                slide.FileName = file;
                slide.PictureKind = static_cast<std::uint8_t>(std::max(kind, 0));
                slide.ThumbnailIndex = static_cast<std::int16_t>(Show->AddThumbnail(picture.Thumbnail));
                slide.Center = true;
                placePicture(slide, picture.Size, true);
            }
            ImageListBox->viewport()->update();
        }
    }
    ImageListBoxClick();
    UpdateControlStates();
}

void TSlideshowDesignForm::DeleteImage1Click() {
    if (!Show)
        return;
    if (MessageDlg(QStringLiteral("Confirm image deletion"),
                   QStringLiteral("Are you sure you want to clear the images from the selected slides?"),
                   mtConfirmation, {mbYes, mbNo}, mbNo) != mrYes)
        return;
    Show->Modified = true;
    for (int i : selectedIndexes()) {
        TSlide& slide = *Show->Slides().Slide(i);
        slide.FileName.clear();
        // ThumbnailIndex -1 marks a slide with no thumbnail; the image itself stays in the show's
        // list.
        slide.ThumbnailIndex = -1;
    }
    ImageListBox->viewport()->update();
    ImageListBoxClick();
    UpdateControlStates();
}

void TSlideshowDesignForm::RefreshThumbnails1Click() {
    if (!Show)
        return;
    TBusyCursor busy;
    Show->Modified = true;
    QList<TSlide*> slides;
    QStringList files;
    for (int i : selectedIndexes()) {
        TSlide* slide = Show->Slides().Slide(i);
        // Only slides with both a file and a thumbnail slot are refreshed; each keeps its index
        // and has its image replaced in place.
        if (!slide->FileName.isEmpty() && slide->ThumbnailIndex >= 0) {
            slides.append(slide);
            files.append(slide->FileName);
        }
    }
    TSlidePictureLoader loader(files, Show->ThumbnailSize);
    for (int i = 0; i < files.size(); ++i) {
        const TLoadedPicture picture = loader.Take(i);
        // A slide no longer in the show, a closed show, or a picture without a thumbnail is
        // skipped.
        if (!Show || Show->Slides().IndexOf(slides[i]) < 0 || picture.Thumbnail.isNull())
            continue;
        TImageList& list = *Show->Thumbnails;
        // The new thumbnail is scaled to the list's own size, whatever size the loader returned.
        list.Replace(slides[i]->ThumbnailIndex, picture.Thumbnail.scaled(list.Width(), list.Height()));
    }
    if (!Show)
        return;
    ImageListBox->viewport()->update();
    ImageListBoxClick();
    UpdateControlStates();
}

// ---- Thumbnail size ----

void TSlideshowDesignForm::ThumbnailSize1Click() {
    if (!Show)
        return;
    const int size = Show->ThumbnailSize;
    // Any size other than 60 or 90 checks Large.
    const char* item = size == 60 ? "mtsSmall" : size == 90 ? "mtsMedium" : "mtsLarge";
    findChild<QAction*>(QLatin1String(item))->setChecked(true);
}

void TSlideshowDesignForm::SetThumbnailSize(int size) {
    // Only the three sizes the menu offers are accepted.
    if (!Show || (size != 60 && size != 90 && size != 120))
        return;
    TImageList& thumbnails = *Show->Thumbnails;
    // Every thumbnail is rescaled into a new list with the same capacity limit and assigned back,
    // so each slide's ThumbnailIndex still points at its own image; the squares ignore the aspect
    // ratio.
    TImageList resized(size, size);
    resized.SetCapacityLimit(thumbnails.CapacityLimit());
    for (int i = 0; i < thumbnails.Count(); ++i)
        resized.Add(thumbnails.Image(i).scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    thumbnails.Assign(resized);
    // Choosing the current size still rebuilds the list but does not mark the show modified.
    if (Show->ThumbnailSize != size)
        Show->Modified = true;
    Show->ThumbnailSize = static_cast<std::uint8_t>(size);
    LayoutThumbnailGrid();
    UpdateControlStates();
}
