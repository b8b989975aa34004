/*
 * Exercises the slideshow design window's grid editing: adding pictures from files, drops and the
 * add dialog, placing and fitting them to the screen, blank slides, spacers, duplicates, moves,
 * deletes, the slide clipboard, shuffle and thumbnails. GridEditingTest builds a window started
 * with "/s" on settings files in a temporary folder, a 1024 by 768 screen and fake volumes, and
 * its destructor checks that every scripted message and dialog answer was used and that no
 * unexpected dialog was shown. Tests select slides through select(), which sets the grid's
 * selection and then calls ImageListBoxClick so the window sees it, and trigger menu actions by
 * object name. Some tests call Edit1Click before reading or triggering an Edit action, so the
 * window recomputes those actions' enabled state first.
 */
#include "designer/SlideClipboard.h"
#include "designer/SlidePictureLoader.h"
#include "designer/SlideshowDesign.h"
#include "designer/WhereToAdd.h"

#include "base/Random.h"
#include "model/ImageList.h"
#include "model/SlideList.h"
#include "pictures/LoadPictureUnit.h"
#include "platform/JpegCodec.h"
#include "platform/Volumes.h"
#include "support/TestSupport.h"
#include "widgets/DialogService.h"
#include "widgets/ListDrawGrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QMimeData>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace {

// Volumes that call every path under one folder removable.
struct FakeVolumes : TVolumeInfoSource {
    QString removableFolder;
    TVolumeFacts VolumeOf(const QString& path) const override {
        TVolumeFacts facts;
        facts.Valid = true;
        // A path counts as removable only once a folder is set and the path lies under it by
        // prefix.
        facts.Removable = !removableFolder.isEmpty() && path.startsWith(removableFolder);
        return facts;
    }
};

// The fixture's screen; the placements expected below are derived from its 1024 by 768.
const QSize kScreen(1024, 768);

// A window started with "/s" on settings of its own, on a 1024 x 768 screen, with every command
// built, and a folder for pictures.
class GridEditingTest : public testing::Test {
protected:
    GridEditingTest() {
        // The message log and the removable-media answer outlive one window, so both are reset
        // before each window is built to keep tests independent.
        lvtest::messages().Reset();
        TSlideshowDesignForm::SetRemovableMediaAnswer(0);
        TDesignerServices s;
        s.Settings = settings;
        s.ScreenSize = kScreen;
        s.ProgramFolder = dir.path();
        s.Volumes = &volumes;
        // RunTip does nothing, so no tip window opens during a test.
        s.RunTip = [](QWidget*, bool&) {};
        form = std::make_unique<TSlideshowDesignForm>(QStringList{"/s"}, s);
    }
    ~GridEditingTest() override {
        // Checked once the test body ends: every queued message answer and scripted dialog was
        // used, and nothing unscripted was shown.
        EXPECT_EQ(lvtest::messages().PendingAnswers(), 0);
        EXPECT_TRUE(dialogs.Done());
        EXPECT_TRUE(dialogs.Unexpected.isEmpty());
    }

    // A JPEG of the given size in the pictures folder (folders made as needed).
    QString jpeg(const QString& name, QSize size = QSize(40, 30)) {
        QImage picture(size, QImage::Format_RGB32);
        // A solid red fill lets later tests tell this picture's thumbnail from a green replacement
        // by one pixel.
        picture.fill(qRgb(200, 40, 40));
        const QString path = dir.filePath(name);
        // mkpath creates subfolders in the name, such as "stick" or "elsewhere".
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(encodeJpeg(picture));
        return path;
    }

    void addBlanks(int count) {
        for (int i = 0; i < count; ++i) {
            TSlideShow& show = *form->Show;
            auto slide = std::make_unique<TSlide>(&show);
            // Each blank is named after the count when it is added, so names() reads back the
            // order directly; Modified is then cleared, so tests see only their own edits.
            slide->FileName = QStringLiteral("blank%1").arg(show.Slides().Count());
            TSlide::AddToShow(std::move(slide), show, show.Slides().Count());
        }
        form->Show->Modified = false;
    }
    int count() const { return form->Show->Slides().Count(); }
    TSlide& slide(int index) { return *form->Show->Slides().Slide(index); }
    // The slides' file names without their folders.
    QStringList names() {
        QStringList list;
        for (int i = 0; i < count(); ++i)
            list.append(QFileInfo(slide(i).FileName).fileName());
        return list;
    }
    void select(std::initializer_list<int> indexes) {
        // Every slide is deselected first, so the list given becomes the whole selection and an
        // empty list selects nothing.
        for (int i = 0; i < count(); ++i)
            form->ImageListBox->Items().SetSelected(i, false);
        for (int i : indexes)
            form->ImageListBox->Items().SetSelected(i, true);
        form->ImageListBoxClick();
    }
    QList<int> selected() const {
        QList<int> list;
        for (int i = 0; i < form->Show->Slides().Count(); ++i) {
            if (form->ImageListBox->IsSelected(i))
                list.append(i);
        }
        return list;
    }
    QStringList captionsShown() const {
        QStringList captions;
        for (const TMessageRequest& request : lvtest::messages().Shown())
            captions.append(request.Caption);
        return captions;
    }
    // Actions are found by object name, so these names must match the window's own.
    void trigger(const char* name) { form->findChild<QAction*>(QLatin1String(name))->trigger(); }

    QTemporaryDir dir;
    // Both settings files live in the temporary folder, so no test reads or writes the user's
    // settings.
    TSettings settings{dir.filePath(QStringLiteral("user.ini")), dir.filePath(QStringLiteral("system.ini"))};
    FakeVolumes volumes;
    TScriptedDialogService dialogs;
    TDialogServiceScope dialogScope{dialogs};
    std::unique_ptr<TSlideshowDesignForm> form;
};

// ---- Adding pictures ----

TEST_F(GridEditingTest, AddedFilesGoSortedWhereTheSelectionAndTheAnswerSay) {
    const struct {
        const char* name;
        int blanks;
        std::optional<int> selectedSlide;
        std::optional<TModalResult> answer; // "Where to Add?", when it is asked
        QStringList order;
        QList<int> selectedAfter;
    } cases[] = {
        {"empty show", 0, {}, {}, {"A.jpg", "b.jpg", "c.jpg"}, {0}},
        {"no selection appends", 2, {}, {}, {"blank0", "blank1", "A.jpg", "b.jpg", "c.jpg"}, {2}},
        {"last slide selected appends without asking",
         2,
         1,
         {},
         {"blank0", "blank1", "A.jpg", "b.jpg", "c.jpg"},
         {2}},
        {"after the selected slide",
         3,
         0,
         mrYes,
         {"blank0", "A.jpg", "b.jpg", "c.jpg", "blank1", "blank2"},
         {1}},
        {"after the last slide", 3, 0, mrNo, {"blank0", "blank1", "blank2", "A.jpg", "b.jpg", "c.jpg"}, {3}},
        {"cancel adds nothing", 3, 1, mrCancel, {"blank0", "blank1", "blank2"}, {1}},
    };
    // The files are given out of order and are added sorted by name.
    const QStringList files = {jpeg("c.jpg"), jpeg("A.jpg"), jpeg("b.jpg")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty show and fresh blanks.
        form->Show->Slides().Clear();
        addBlanks(c.blanks);
        // Deselect first, so a case without a selected slide carries none from the case before.
        select({});
        if (c.selectedSlide)
            select({*c.selectedSlide});
        // Where to Add is asked only when the selected slide is not the last; its answer is queued
        // before the add.
        if (c.answer)
            lvtest::messages().Expect(kWhereToAddCaption, *c.answer);
        form->AddMultiFiles(files);
        EXPECT_EQ(names(), c.order);
        // The first added slide is selected afterwards; on Cancel the earlier selection, slide 1,
        // stays.
        EXPECT_EQ(selected(), c.selectedAfter);
        EXPECT_EQ(lvtest::messages().PendingAnswers(), 0);
        // Names are stored as they were given.
        const int a = static_cast<int>(names().indexOf(QStringLiteral("A.jpg")));
        if (a >= 0) {
            EXPECT_EQ(slide(a).FileName, dir.filePath(QStringLiteral("A.jpg")));
        }
    }
}

TEST_F(GridEditingTest, AnAddThatAddsNothingSelectsNothingBeyondTheLastSlide) {
    addBlanks(2);
    const QString damaged = lvtest::writeFile(dir.filePath(QStringLiteral("damaged.jpg")), "not a picture");
    // The damaged picture fails to load and reports; the text file is dropped without a message;
    // neither adds, marks or selects anything.
    form->AddMultiFiles({damaged, dir.filePath(QStringLiteral("notes.txt"))});
    EXPECT_EQ(count(), 2);
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_FALSE(form->Show->Modified);
    EXPECT_EQ(captionsShown(), QStringList({"Lumenvale"})) << "the text file is skipped without a word";
}

TEST_F(GridEditingTest, WhereToAddOffersItsThreePlaces) {
    // Yes, No and Cancel stand for the three places, each with its own caption.
    const TMessageRequest request = WhereToAddRequest();
    EXPECT_EQ(request.Caption, QStringLiteral("Where to Add?"));
    EXPECT_EQ(request.Text, QStringLiteral("Where would you like these slides added?"));
    EXPECT_EQ(request.Buttons, QList<TMsgDlgBtn>({mbYes, mbNo, mbCancel}));
    EXPECT_EQ(request.ButtonCaptions.value(mbYes), QStringLiteral("After the Selected Slide"));
    EXPECT_EQ(request.ButtonCaptions.value(mbNo), QStringLiteral("After the Last Slide"));
    EXPECT_EQ(request.ButtonCaptions.value(mbCancel), QStringLiteral("Cancel"));
}

TEST_F(GridEditingTest, TheFirstSlideTakesTheStyleSheetAsItsOwnAndLaterOnesCopyTheSlideBefore) {
    TStyleSheet& sheet = form->Show->StyleSheet;
    sheet.Transition.TransitionNumber = 7;
    sheet.Background.Color = 0x0000FF;
    sheet.DurationTime = 1234;
    sheet.ImageBorderWidth = 5;
    // The first slide takes the sheet's transition, background and duration with no style flags
    // tying it to the sheet; the image border width is not taken.
    form->AddMultiFiles({jpeg("one.jpg")});
    ASSERT_EQ(count(), 1);
    EXPECT_TRUE(slide(0).Style_Sheet_Options.IsEmpty());
    EXPECT_EQ(slide(0).Transition.TransitionNumber, 7);
    EXPECT_EQ(slide(0).Background.Color, 0x0000FF);
    EXPECT_EQ(slide(0).Additional_Time, 1234);
    EXPECT_EQ(slide(0).BorderWidth, 0) << "not the image border";
    EXPECT_TRUE(form->Show->Modified);

    // After the sheet and the first slide change, the second slide copies the first: transition 7,
    // not the sheet's 9, and slide 0's new background.
    sheet.Transition.TransitionNumber = 9;
    slide(0).Background.Color = 0xFF0000;
    form->AddMultiFiles({jpeg("two.jpg")});
    ASSERT_EQ(count(), 2);
    EXPECT_EQ(slide(1).Transition.TransitionNumber, 7);
    EXPECT_EQ(slide(1).Background.Color, 0xFF0000);
    EXPECT_EQ(slide(1).Additional_Time, 1234);
    EXPECT_GE(slide(1).ThumbnailIndex, 0);
    // The thumbnail is made at the show's thumbnail size, which starts at 60.
    EXPECT_EQ(slide(1).GetThumbnail().size(), QSize(60, 60));
}

TEST_F(GridEditingTest, PicturesArePlacedAtTheirSizeFittedAndCentred) {
    const struct {
        QSize picture;
        QSize placed;
    } cases[] = {
        {{2, 3}, {8, 12}},                                       // a side under 4 pixels: four times larger
        {{800, 600}, {800, 600}},                                // fits: its own size
        {{2000, 1000}, {1016, 508}}, {{1000, 2000}, {380, 760}}, // portrait: fitted by height
        {{1016, 760}, {1016, 760}},                              // exactly the screen less its frames
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width() << "x" << c.picture.height());
        form->Show->Slides().Clear();
        form->AddSlideFromFile(
            jpeg(QStringLiteral("p%1x%2.jpg").arg(c.picture.width()).arg(c.picture.height()), c.picture));
        ASSERT_EQ(count(), 1);
        const TPlacement& placement = slide(0).Placement;
        // A 2000 by 1000 picture is scaled to width 1016, giving height 508; a 1000 by 2000
        // picture is scaled to height 760, giving width 380.
        EXPECT_EQ(QSize(placement.Width, placement.Height), c.placed);
        // Left and top centre the placed size on the screen; 1016 by 508, for example, gives left
        // (1024 − 1016) / 2 = 4 and top (768 − 508) / 2 = 130.
        EXPECT_EQ(placement.Left, (kScreen.width() - c.placed.width()) / 2);
        EXPECT_EQ(placement.Top, (kScreen.height() - c.placed.height()) / 2);
    }
}

TEST_F(GridEditingTest, FillScreenFitsEveryPictureToTheScreen) {
    const struct {
        QSize picture;
        QSize placed;
    } cases[] = {
        // Landscape is fitted by width; the height is only held to the whole screen.
        {{40, 30}, {1016, 762}},
        {{30, 40}, {570, 760}},
        {{100, 10}, {1016, 101}},
    };
    for (const auto& c : cases) {
        std::int16_t width = 0, height = 0;
        // Landscape fits by width: 40 by 30 gives 1016 by 762 and 100 by 10 gives 101.6, kept as
        // 101; portrait fits by height, so 30 by 40 gives 570 by 760.
        TSlideshowDesignForm::FitToScreen(kScreen, width, height, c.picture.width(), c.picture.height());
        EXPECT_EQ(QSize(width, height), c.placed) << c.picture.width() << "x" << c.picture.height();
    }
    form->AddMultiFiles({jpeg("small.jpg", QSize(40, 30)), jpeg("tall.jpg", QSize(30, 40))});
    addBlanks(1);
    // The blank slide is in the selection too; only the two pictures' placements are checked.
    select({0, 1, 2});
    form->Show->Modified = false;
    trigger("SlideFullScreen2");
    EXPECT_EQ(QSize(slide(0).Placement.Width, slide(0).Placement.Height), QSize(1016, 762));
    // Left 4 = (1024 − 1016) / 2 and top 3 = (768 − 762) / 2; the tall slide's top is (768 − 760)
    // / 2 = 4.
    EXPECT_EQ(slide(0).Placement.Left, 4);
    EXPECT_EQ(slide(0).Placement.Top, 3);
    EXPECT_EQ(QSize(slide(1).Placement.Width, slide(1).Placement.Height), QSize(570, 760));
    EXPECT_EQ(slide(1).Placement.Top, 4);
    EXPECT_TRUE(form->Show->Modified);
}

TEST_F(GridEditingTest, TheRemovableMediaAnswerIsKeptForTheRun) {
    volumes.removableFolder = dir.filePath(QStringLiteral("stick"));
    const struct {
        std::optional<TModalResult> answer; // asked when set
        bool added;
        int stored;
    } steps[] = {
        {mrYes, true, 1},    // Yes adds, and asks again next time
        {mrNo, false, 0},    // No refuses, and asks again
        {mrYes, true, 1},    //
        {mrCancel, true, 2}, // "Always" (the Cancel button)
        {{}, true, 2},       // not asked again during the run
    };
    // i names each picture anew, so every step adds a distinct file.
    int i = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(i);
        // Reset per step, so Shown holds only this step's message.
        lvtest::messages().Reset();
        if (step.answer)
            lvtest::messages().Expect(QStringLiteral("Removeable Media"), *step.answer);
        const int before = count();
        form->AddSlideFromFile(jpeg(QStringLiteral("stick/s%1.jpg").arg(i++)));
        EXPECT_EQ(count(), before + (step.added ? 1 : 0));
        EXPECT_EQ(TSlideshowDesignForm::RemovableMediaAnswer(), step.stored);
        EXPECT_EQ(lvtest::messages().Shown().size(), step.answer ? 1 : 0);
        if (step.answer) {
            const TMessageRequest& request = lvtest::messages().Shown()[0];
            EXPECT_EQ(request.ButtonCaptions.value(mbCancel), QStringLiteral("Always"));
            // The question's text starts with the file's path, here under the removable folder.
            EXPECT_TRUE(request.Text.startsWith(QStringLiteral("File ") + volumes.removableFolder));
        }
    }
    // Pictures on a fixed disk are never asked about.
    TSlideshowDesignForm::SetRemovableMediaAnswer(0);
    lvtest::messages().Reset();
    form->AddSlideFromFile(jpeg(QStringLiteral("fixed.jpg")));
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
}

TEST_F(GridEditingTest, FilesThatAreNoPicturesAreRefusedAndNothingIsAdded) {
    addBlanks(1);
    const QString damaged = lvtest::writeFile(dir.filePath(QStringLiteral("damaged.jpg")), "not a picture");
    // A folder named like a picture.
    QDir().mkpath(dir.filePath(QStringLiteral("folder.jpg")));
    const struct {
        QString file;
        QString caption; // of the one box shown
        QString textStart;
    } cases[] = {
        {dir.filePath(QStringLiteral("notes.txt")), QStringLiteral("Unacceptable File"),
         QStringLiteral("Image ") + dir.filePath(QStringLiteral("notes.txt")) +
             QStringLiteral(" is not in a format known to Lumenvale.")},
        {dir.filePath(QStringLiteral("setup.exe")), QStringLiteral("Unacceptable File"),
         QStringLiteral("Image ")},
        {dir.filePath(QStringLiteral("clip.mov")), QStringLiteral("Unacceptable File"),
         QStringLiteral("Image ") + dir.filePath(QStringLiteral("clip.mov")) +
             QStringLiteral(
                 " is an animation and cannot be added to a slideshow.\rTry converting it to a bitmap.")},
        {damaged, QStringLiteral("Lumenvale"), damaged + QLatin1Char('\r')},
        {dir.filePath(QStringLiteral("gone.jpg")), QStringLiteral("Lumenvale"),
         dir.filePath(QStringLiteral("gone.jpg")) + QLatin1Char('\r')},
        {dir.filePath(QStringLiteral("folder.jpg")), QStringLiteral("Lumenvale"),
         dir.filePath(QStringLiteral("folder.jpg")) + QLatin1Char('\r')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        lvtest::messages().Reset();
        // Each refusal shows exactly one box and leaves the count and Modified as they were.
        form->AddSlideFromFile(c.file);
        EXPECT_EQ(count(), 1);
        EXPECT_FALSE(form->Show->Modified);
        ASSERT_EQ(lvtest::messages().Shown().size(), 1);
        EXPECT_EQ(lvtest::messages().Shown()[0].Caption, c.caption);
        EXPECT_TRUE(lvtest::messages().Shown()[0].Text.startsWith(c.textStart))
            << lvtest::messages().Shown()[0].Text.toStdString();
        // Under the general caption a reason follows the path and its carriage return.
        if (c.caption == QLatin1String("Lumenvale")) {
            EXPECT_GT(lvtest::messages().Shown()[0].Text.size(), c.textStart.size()) << "the reason follows";
        }
    }
}

TEST_F(GridEditingTest, TheLoaderGivesEachPicturesOwnSizeAndThumbnailInOrder) {
    QImage png(300, 200, QImage::Format_RGB32);
    png.fill(Qt::blue);
    const QString pngNamedJpeg = dir.filePath(QStringLiteral("really-a-png.jpg"));
    // A PNG under a .jpg name shows that the loader reads the content, not the extension.
    ASSERT_TRUE(png.save(pngNamedJpeg, "PNG"));
    const struct {
        QString file;
        PictureLoadStatus status;
        QSize size;
    } cases[] = {
        {jpeg("wide.jpg", QSize(2000, 1000)), PictureLoadStatus::Loaded, {2000, 1000}},
        {jpeg("odd.jpg", QSize(1001, 999)), PictureLoadStatus::Loaded, {1001, 999}},
        {jpeg("small.jpg", QSize(7, 5)), PictureLoadStatus::Loaded, {7, 5}},
        {pngNamedJpeg, PictureLoadStatus::Loaded, {300, 200}},
        {lvtest::writeFile(dir.filePath(QStringLiteral("cut.jpg")), encodeJpeg(png).left(200)),
         PictureLoadStatus::Failed,
         {}},
        {dir.filePath(QStringLiteral("missing.png")), PictureLoadStatus::Failed, {}},
    };
    QStringList files;
    for (const auto& c : cases)
        files.append(c.file);
    // Many at once, so that the workers finish out of order.
    for (int round = 0; round < 4; ++round)
        files += files.mid(0, 6);
    // 90 is the thumbnail side, as the 90 by 90 thumbnails show.
    TSlidePictureLoader loader(files, 90);
    ASSERT_EQ(loader.Count(), files.size());
    for (int i = 0; i < files.size(); ++i) {
        const auto& c = cases[i % 6];
        SCOPED_TRACE(files[i].toStdString());
        // Results are taken in index order while workers finish in any order; each must belong to
        // files[i].
        const TLoadedPicture loaded = loader.Take(i);
        EXPECT_EQ(loaded.Status, c.status);
        if (c.status == PictureLoadStatus::Loaded) {
            EXPECT_EQ(loaded.Size, c.size);
            EXPECT_EQ(loaded.Thumbnail.size(), QSize(90, 90));
            EXPECT_TRUE(loaded.ErrorText.isEmpty());
        } else {
            // Failures carry the path and a carriage return at the start, the form the add
            // messages use.
            EXPECT_TRUE(loaded.ErrorText.startsWith(files[i] + QLatin1Char('\r')));
            EXPECT_TRUE(loaded.Thumbnail.isNull());
        }
    }
    // A loader dropped with work outstanding leaves nothing behind that could fire later.
    QThreadPool pool;
    // A private pool lets the test wait for the dropped loader's workers; the events processed
    // afterwards would run any queued delivery now, inside this test.
    auto dropped = std::make_unique<TSlidePictureLoader>(files, 60, &pool);
    dropped.reset();
    pool.waitForDone();
    QCoreApplication::processEvents();
}

// ---- Dropped files ----

class DroppedFilesTest : public GridEditingTest {
protected:
    QString shortcut(const QString& name, const QString& target) {
        // A desktop-entry link whose URL key holds the target as an encoded file URL.
        return lvtest::writeFile(dir.filePath(name),
                                 QStringLiteral("[Desktop Entry]\nType=Link\nURL=%1\n")
                                     .arg(QUrl::fromLocalFile(target).toString(QUrl::FullyEncoded))
                                     .toUtf8());
    }
    // Drags the files over the window and drops them there, as the file manager does.
    void drop(QWidget* target, const QStringList& files) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& file : files)
            urls.append(QUrl::fromLocalFile(file));
        data.setUrls(urls);
        ASSERT_TRUE(data.hasFormat(QStringLiteral("text/uri-list")));
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Mirrors a real drag: the enter must be accepted before the drop is sent, and the drop
        // must be accepted too.
        QApplication::sendEvent(target, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        EXPECT_TRUE(dropped.isAccepted());
    }
};

TEST_F(DroppedFilesTest, PicturesAndShortcutsAreAddedAndEverythingElseIsSkipped) {
    form->show();
    const QString beach = jpeg(QStringLiteral("elsewhere/Beach.jpg"));
    const QString gone = dir.filePath(QStringLiteral("gone.jpg"));
    QDir().mkpath(dir.filePath(QStringLiteral("a folder")));
    // Only the two pictures and the resolving shortcut are added, sorted; the text file, folder,
    // dangling and malformed shortcuts are skipped without a message.
    drop(form.get(), {jpeg(QStringLiteral("b.jpg")), shortcut(QStringLiteral("beach.desktop"), beach),
                      lvtest::writeFile(dir.filePath(QStringLiteral("readme.txt"))), dir.filePath("a folder"),
                      shortcut(QStringLiteral("dangling.desktop"), gone),
                      lvtest::writeFile(dir.filePath(QStringLiteral("broken.desktop")), "[Desktop"),
                      jpeg(QStringLiteral("a.jpg"))});
    EXPECT_EQ(names(), QStringList({"a.jpg", "b.jpg", "Beach.jpg"}));
    // The shortcut's slide stores its target's path, not the shortcut's.
    EXPECT_EQ(slide(2).FileName, beach);
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
}

TEST_F(DroppedFilesTest, AShortcutThatDoesNotResolveNeverAddsAnotherShortcutsTarget) {
    const QString beach = jpeg(QStringLiteral("elsewhere/beach.jpg"));
    // The second shortcut's target does not exist; only the first target is added, once.
    form->FilesDropped({shortcut(QStringLiteral("1.desktop"), beach),
                        shortcut(QStringLiteral("2.desktop"), dir.filePath(QStringLiteral("gone.jpg")))});
    EXPECT_EQ(names(), QStringList({"beach.jpg"}));
}

TEST_F(DroppedFilesTest, AFileThatVanishesBeforeItLoadsIsReportedAndTheRestAdded) {
    const QString vanishing = jpeg(QStringLiteral("a.jpg"));
    const QString kept = jpeg(QStringLiteral("b.jpg"));
    // Removed after it is written, so it fails at load time, reports once, and the other file
    // still goes in.
    QFile::remove(vanishing);
    form->FilesDropped({vanishing, kept});
    EXPECT_EQ(names(), QStringList({"b.jpg"}));
    EXPECT_EQ(captionsShown(), QStringList({"Lumenvale"}));
}

TEST_F(DroppedFilesTest, ADropOnTheGridReachesTheWindow) {
    form->show();
    // A drop on the grid's viewport is handled the same as one on the window.
    drop(form->ImageListBox->viewport(), {jpeg(QStringLiteral("x.jpg"))});
    EXPECT_EQ(names(), QStringList({"x.jpg"}));
}

TEST_F(GridEditingTest, TheAddDialogAsksForPicturesAndAddsThem) {
    // The two returned names are added sorted.
    dialogs.ExpectOpenFiles({jpeg("z.jpg"), jpeg("Y.jpg")});
    trigger("Addslides1");
    EXPECT_EQ(names(), QStringList({"Y.jpg", "z.jpg"}));
    ASSERT_EQ(dialogs.FileRequests.size(), 1);
    EXPECT_EQ(dialogs.FileRequests[0].Title, QStringLiteral("Choose Images to Add to the Show"));
    EXPECT_TRUE(dialogs.FileRequests[0].Filter.startsWith(QStringLiteral("Image Files (*.bmp *.wmf")));
    // A cancelled second request adds nothing.
    dialogs.ExpectCancel(TScriptedDialogService::TKind::OpenFiles);
    trigger("Addslides1");
    EXPECT_EQ(count(), 2);
}

// The dialog offers every picture the loader takes, by the loader's own table, in any letter
// case; kinds the loader refuses are not offered. The filter is tried on Qt's own file dialog
// over a folder of such files.
TEST_F(GridEditingTest, TheAddDialogOffersEveryPictureTheLoaderTakesInAnyLetterCase) {
    dialogs.ExpectCancel(TScriptedDialogService::TKind::OpenFiles);
    trigger("Addslides1");
    ASSERT_EQ(dialogs.FileRequests.size(), 1);
    const QString filter = dialogs.FileRequests[0].Filter;
    const QString imageFiles = filter.section(QStringLiteral(";;"), 0, 0);
    ASSERT_TRUE(imageFiles.startsWith(QStringLiteral("Image Files ("))) << filter.toStdString();
    // "Image Files (" has 13 characters, so mid(13, size − 14) drops it and the closing
    // parenthesis, leaving the space-separated patterns.
    const QStringList offered = imageFiles.mid(13, imageFiles.size() - 14).split(QLatin1Char(' '));
    QStringList extensions(PictureExtensions.begin(), PictureExtensions.end());
    // The loader's table plus two longer spellings.
    extensions << QStringLiteral("jpeg") << QStringLiteral("tiff");
    for (const QString& extension : extensions) {
        int kind = -1;
        // An extension counts as taken when the loader recognises it and either loads its kind or
        // takes it as a video clip.
        const bool taken =
            IsPictureFileExt(extension, kind) && (isLoadablePictureKind(kind) || kind == kVideoClipKind);
        EXPECT_EQ(offered.contains(QStringLiteral("*.") + extension), taken) << extension.toStdString();
        if (!taken) { // nor in any other entry
            EXPECT_FALSE(filter.contains(QStringLiteral("*.%1 ").arg(extension)) ||
                         filter.contains(QStringLiteral("*.%1)").arg(extension)))
                << extension.toStdString();
        }
    }
    EXPECT_TRUE(filter.contains(QStringLiteral("JPEG (*.jpg *.jpeg)"))) << filter.toStdString();

    QTemporaryDir folder;
    // Mixed letter cases: the seven pictures must be listed and the three other files hidden.
    const QStringList pictures{"a.jpg", "B.JPG", "c.Jpeg", "d.TIFF", "e.pNg", "f.PSP", "g.Avi"};
    for (const QString& name : pictures + QStringList{"h.txt", "i.CUR", "j.emf"})
        lvtest::writeFile(folder.filePath(name), "x");
    QFileDialog dialog(nullptr, QString(), folder.path(), filter);
    // The non-native dialog is needed so its list view can be found by object name.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(view, nullptr);
    QStringList shown;
    // The dialog's listing fills in asynchronously, so it is polled for up to 10000 ms, sorted
    // without regard to case to match pictures.
    const bool listed = lvtest::waitFor(
        [&] {
            shown.clear();
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < view->model()->rowCount(root); ++row)
                shown << view->model()->index(row, 0, root).data().toString();
            shown.sort(Qt::CaseInsensitive);
            return shown == pictures;
        },
        10000);
    EXPECT_TRUE(listed) << shown.join(QLatin1Char(' ')).toStdString();
}

// ---- Blank slides, spacers, duplicates, moves ----

TEST_F(GridEditingTest, BlankSlidesAndSpacersGoAfterTheFirstSelectedSlide) {
    // With an empty show and no selection, the blank becomes slide 0 and is selected.
    trigger("InsertBlank1");
    ASSERT_EQ(count(), 1);
    EXPECT_FALSE(slide(0).Spacer);
    EXPECT_EQ(selected(), QList<int>({0}));
    slide(0).Transition.TransitionNumber = 11;
    addBlanks(1);
    select({0});
    // The spacer goes right after selected slide 0, at 1, and is selected.
    trigger("InsertSpacer2");
    ASSERT_EQ(count(), 3);
    EXPECT_TRUE(slide(1).Spacer);
    EXPECT_EQ(selected(), QList<int>({1}));
    select({});
    // Without a selection the blank goes at the end, index 3.
    trigger("InsertBlank2");
    EXPECT_EQ(count(), 4);
    EXPECT_EQ(selected(), QList<int>({3}));
}

TEST_F(GridEditingTest, DuplicateCopiesTheSlideWithoutItsSoundsAndKeepsTheSelection) {
    addBlanks(2);
    slide(0).TrackA.Play_Sound = true;
    slide(0).TrackA.FileName = QStringLiteral("/music/a.mp3");
    slide(0).TrackB.Play_Sound = true;
    slide(0).Transition.TransitionNumber = 12;
    select({0});
    // The copy goes right after the original, at 1, with its transition but with no sound on
    // either track and no track file name.
    trigger("Duplicate1");
    ASSERT_EQ(count(), 3);
    EXPECT_EQ(slide(1).FileName, QStringLiteral("blank0"));
    EXPECT_EQ(slide(1).Transition.TransitionNumber, 12);
    EXPECT_FALSE(slide(1).TrackA.Play_Sound);
    EXPECT_TRUE(slide(1).TrackA.FileName.isEmpty());
    EXPECT_FALSE(slide(1).TrackB.Play_Sound);
    EXPECT_TRUE(slide(0).TrackA.Play_Sound);
    // The original keeps its sound and stays selected.
    EXPECT_EQ(selected(), QList<int>({0}));
}

TEST_F(GridEditingTest, MovingTakesTheSelectionAlong) {
    addBlanks(3);
    select({1});
    // Moving up from 1 to 0 takes the selection along, and MoveUp is then disabled at the top.
    trigger("MoveUp1");
    EXPECT_EQ(names(), QStringList({"blank1", "blank0", "blank2"}));
    EXPECT_EQ(selected(), QList<int>({0}));
    EXPECT_TRUE(form->Show->Modified);
    EXPECT_FALSE(form->findChild<QAction*>(QStringLiteral("MoveUp1"))->isEnabled());
    // Two moves down take the slide from 0 to 2, the last, which disables MoveDown.
    trigger("MoveDown2");
    trigger("MoveDown2");
    EXPECT_EQ(names(), QStringList({"blank0", "blank2", "blank1"}));
    EXPECT_EQ(selected(), QList<int>({2}));
    EXPECT_FALSE(form->findChild<QAction*>(QStringLiteral("MoveDown1"))->isEnabled());
}

// ---- Deleting ----

TEST_F(GridEditingTest, DeleteAsksAndOnlyYesDeletes) {
    addBlanks(4);
    select({1, 3});
    // No is also the default button, so only an explicit Yes deletes.
    lvtest::messages().Expect(QStringLiteral("Confirm Delete"), mrNo);
    trigger("Delete1");
    EXPECT_EQ(count(), 4);
    EXPECT_FALSE(form->Show->Modified);
    ASSERT_EQ(lvtest::messages().Shown().size(), 1);
    EXPECT_EQ(lvtest::messages().Shown()[0].DefaultButton, mbNo);
    EXPECT_EQ(lvtest::messages().Shown()[0].Text,
              QStringLiteral("Are you sure you want to delete the selected slides?"));

    lvtest::messages().Expect(QStringLiteral("Confirm Delete"), mrYes);
    trigger("Delete2");
    // Slides 1 and 3 go, and nothing remains selected.
    EXPECT_EQ(names(), QStringList({"blank0", "blank2"}));
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_TRUE(form->Show->Modified);
}

TEST_F(GridEditingTest, DeleteImageClearsThePictureOfTheSelectedSlideOnYes) {
    form->AddMultiFiles({jpeg("a.jpg"), jpeg("b.jpg")});
    select({0});
    form->Show->Modified = false;
    lvtest::messages().Expect(QStringLiteral("Confirm image deletion"), mrNo);
    // Only slide 0's picture is cleared on Yes, its thumbnail index set to -1; the slide itself
    // stays.
    trigger("DeleteImage1");
    EXPECT_FALSE(slide(0).FileName.isEmpty());
    EXPECT_FALSE(form->Show->Modified);
    lvtest::messages().Expect(QStringLiteral("Confirm image deletion"), mrYes);
    trigger("DeleteImage2");
    EXPECT_TRUE(slide(0).FileName.isEmpty());
    EXPECT_EQ(slide(0).ThumbnailIndex, -1);
    EXPECT_FALSE(slide(1).FileName.isEmpty());
    EXPECT_TRUE(form->Show->Modified);
}

// ---- The clipboard ----

TEST_F(GridEditingTest, CutAndPasteRestoreTheOrderAndTheClipboardKeepsItsSlides) {
    addBlanks(5);
    select({1, 3});
    // Cut removes slides 1 and 3 and keeps both on the window's clipboard.
    trigger("Cut1");
    EXPECT_EQ(names(), QStringList({"blank0", "blank2", "blank4"}));
    ASSERT_EQ(form->SlideClipboard.size(), 2u);
    EXPECT_TRUE(form->Show->Modified);

    select({1});
    // Edit1Click lets the window update the Edit actions before Paste is triggered.
    form->Edit1Click();
    // With slide 1 (now blank2) selected, the cut slides go in before it.
    trigger("Paste1"); // before the first selected slide
    EXPECT_EQ(names(), QStringList({"blank0", "blank1", "blank3", "blank2", "blank4"}));
    select({});
    form->Edit1Click();
    trigger("Paste2"); // without a selection: at the end, and again
    EXPECT_EQ(names(), QStringList({"blank0", "blank1", "blank3", "blank2", "blank4", "blank1", "blank3"}));
    // Pasting does not empty the clipboard; both slides are still held.
    EXPECT_EQ(form->SlideClipboard.size(), 2u);
}

TEST_F(GridEditingTest, CopyLeavesTheShowAsItWasAndPasteCarriesTheThumbnail) {
    form->AddMultiFiles({jpeg("a.jpg")});
    addBlanks(1);
    select({0});
    trigger("Copy1");
    // Copy does not mark the show.
    EXPECT_FALSE(form->Show->Modified);
    EXPECT_EQ(count(), 2);
    select({});
    form->Edit1Click();
    trigger("Paste1");
    ASSERT_EQ(count(), 3);
    EXPECT_EQ(slide(2).FileName, slide(0).FileName);
    EXPECT_GE(slide(2).ThumbnailIndex, 0);
    // The pasted slide has its own thumbnail index with the same pixels as the original's.
    EXPECT_EQ(slide(2).GetThumbnail().pixel(30, 30), slide(0).GetThumbnail().pixel(30, 30));
    EXPECT_TRUE(form->Show->Modified);
}

TEST_F(GridEditingTest, SlidesOnTheDesktopClipboardFromAnotherWindowArePasted) {
    form->AddMultiFiles({jpeg("a.jpg")});
    TClipboardSlides theirs;
    auto clip = std::make_unique<TClipBoardSlide>();
    clip->FileName = QStringLiteral("/their/Picture.jpg");
    clip->Transition.TransitionNumber = 5;
    clip->Placement = {100, 200, 30, 40};
    theirs.push_back(std::move(clip));
    auto* data = new QMimeData;
    data->setData(kSlideClipboardMimeType,
                  EncodeClipboardSlides(theirs, "another window", form->Show->CurrentSize));
    // setMimeData takes ownership of the data.
    QGuiApplication::clipboard()->setMimeData(data);
    select({});
    form->Paste1Click();
    ASSERT_EQ(count(), 2);
    EXPECT_EQ(slide(1).FileName, QStringLiteral("/their/Picture.jpg"));
    EXPECT_EQ(slide(1).Transition.TransitionNumber, 5);
    EXPECT_EQ(slide(1).Placement, (TPlacement{100, 200, 30, 40}));
}

// Thousands of slides from another window: their thumbnails are decoded on another thread and
// the slides go in with turns of the event loop between, so the window keeps painting (a timer
// that fires at every turn shows them); they arrive whole and in order all the same.
TEST_F(GridEditingTest, APasteOfThousandsOfSlidesLetsTheWindowPaint) {
    constexpr int kSlides = 3000;
    TClipboardSlides theirs;
    QImage thumbnail(60, 60, QImage::Format_RGB32);
    for (int i = 0; i < kSlides; ++i) {
        auto clip = std::make_unique<TClipBoardSlide>();
        clip->FileName = QStringLiteral("/their/%1.jpg").arg(i);
        // Each thumbnail's red depends on its index mod 256, so order is checked by pixel.
        thumbnail.fill(qRgb(i % 256, 40, 90));
        // copy() gives each slide its own image rather than one refilled image.
        clip->Thumbnail = thumbnail.copy();
        clip->ThumbnailIndex = 0;
        theirs.push_back(std::move(clip));
    }
    auto* data = new QMimeData;
    data->setData(kSlideClipboardMimeType,
                  EncodeClipboardSlides(theirs, "another window", form->Show->CurrentSize));
    QGuiApplication::clipboard()->setMimeData(data);
    int turns = 0;
    QTimer everyTurn;
    // A zero-interval timer fires at each turn of the event loop; Paste1Click returns with every
    // slide in, so a nonzero count shows the paste turned the loop while it worked.
    QObject::connect(&everyTurn, &QTimer::timeout, [&turns] { ++turns; });
    everyTurn.start(0);
    form->Paste1Click();
    everyTurn.stop();
    EXPECT_GT(turns, 0);
    ASSERT_EQ(count(), kSlides);
    // Checks the ends and the middle of the run.
    for (int i : {0, 1, kSlides / 2, kSlides - 1}) {
        EXPECT_EQ(slide(i).FileName, QStringLiteral("/their/%1.jpg").arg(i));
        EXPECT_EQ(slide(i).GetThumbnail().pixel(30, 30), qRgb(i % 256, 40, 90));
    }
}

TEST_F(GridEditingTest, DamagedOrForeignClipboardDataIsRefusedAndNothingIsLost) {
    addBlanks(2);
    select({0});
    trigger("Copy1");
    // The window's own copy, taken from the desktop clipboard, is the source of the damaged
    // variants below.
    const QByteArray good = QGuiApplication::clipboard()->mimeData()->data(kSlideClipboardMimeType);
    ASSERT_FALSE(good.isEmpty());
    // Three cuts of good data and one short array given with an explicit length of 12; each must
    // be refused.
    const QByteArray damaged[] = {good.left(8), good.left(good.size() / 2),
                                  good.left(12) + QByteArray(40, 'x'),
                                  QByteArray("LMVLSLD1\xff\xff\xff\xff", 12)};
    for (const QByteArray& bytes : damaged) {
        lvtest::messages().Reset();
        auto* data = new QMimeData;
        data->setData(kSlideClipboardMimeType, bytes);
        QGuiApplication::clipboard()->setMimeData(data);
        select({});
        form->Show->Modified = false;
        form->Edit1Click();
        trigger("Paste1");
        EXPECT_EQ(count(), 2);
        EXPECT_FALSE(form->Show->Modified);
        // Each refusal shows one general message, leaves the count and Modified as they were, and
        // keeps the window's own clipboard.
        EXPECT_EQ(captionsShown(), QStringList({"Lumenvale"}));
        EXPECT_EQ(form->SlideClipboard.size(), 1u) << "the window's own slides stay";
    }
    // Something else on the clipboard: the window's own slides are pasted.
    lvtest::messages().Reset();
    // Plain text is not in the slide format, so the paste falls back to the window's own copied
    // slide, blank0, without a message.
    QGuiApplication::clipboard()->setText(QStringLiteral("LMVLSLD1 just text"));
    form->Edit1Click();
    trigger("Paste1");
    EXPECT_EQ(names(), QStringList({"blank0", "blank1", "blank0"}));
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());

    TClipboardSlides slides;
    QByteArray token;
    // Data not in the slide format decodes as NotOurs.
    EXPECT_EQ(DecodeClipboardSlides("something else", kScreen, slides, token), TClipboardDecode::NotOurs);
}

TEST_F(GridEditingTest, SelectAllSelectsEverySlide) {
    addBlanks(3);
    trigger("SelectAll1");
    EXPECT_EQ(selected(), QList<int>({0, 1, 2}));
}

// ---- Shuffle ----

TEST_F(GridEditingTest, ShuffleIsRefusedForSpacersSoundsAndCrops) {
    const struct {
        const char* name;
        std::function<void(TSlide&)> change;
    } refusals[] = {
        {"spacer", [](TSlide& s) { s.Spacer = true; }},
        {"sound on track A", [](TSlide& s) { s.TrackA.Play_Sound = true; }},
        {"sound on track B", [](TSlide& s) { s.TrackB.Play_Sound = true; }},
        {"cropped to the picture", [](TSlide& s) { s.CropToImage = true; }},
        {"screen crop",
         [](TSlide& s) {
             s.ScreenCrop = TRect{0, 0, 1, 1};
         }},
        {"caption crop",
         [](TSlide& s) {
             s.Captions.push_back(std::make_unique<TSlideCaption>());
             s.Captions.back()->CropToCaption = true;
         }},
    };
    // An empty show cannot be shuffled.
    EXPECT_FALSE(form->ShuffleAllowed()) << "an empty show";
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        form->Show->Slides().Clear();
        addBlanks(3);
        EXPECT_TRUE(form->ShuffleAllowed());
        // Each change, made on the last of three blanks, forbids shuffling on its own.
        r.change(slide(2));
        EXPECT_FALSE(form->ShuffleAllowed());
        // After Edit1Click the action is disabled, and triggering it anyway leaves the order as it
        // was.
        form->Edit1Click();
        EXPECT_FALSE(form->findChild<QAction*>(QStringLiteral("Shuffle1"))->isEnabled());
        trigger("Shuffle1");
        EXPECT_EQ(names(), QStringList({"blank0", "blank1", "blank2"}));
    }
}

TEST_F(GridEditingTest, ShuffleGivesEitherOrderOfTwoSlides) {
    addBlanks(2);
    form->Edit1Click();
    EXPECT_TRUE(form->findChild<QAction*>(QStringLiteral("Shuffle1"))->isEnabled());
    std::set<QStringList> seen;
    // Seeds from 1 are tried until both orders have been seen, at most 20; a seeded generator
    // makes each run repeatable.
    for (std::uint32_t seed = 1; seed <= 20 && seen.size() < 2; ++seed) {
        lvrandom::setSeed(seed);
        trigger("Shuffle1");
        seen.insert(names());
        EXPECT_EQ(count(), 2);
    }
    EXPECT_EQ(seen.size(), 2u);
}

// ---- Thumbnails ----

TEST_F(GridEditingTest, ThumbnailSizeChangesOnlyMarkTheShowWhenTheSizeDiffers) {
    form->AddMultiFiles({jpeg("a.jpg")});
    const struct {
        const char* item;
        int size;
        bool modified;
    } steps[] = {
        {"mtsSmall", 60, false}, {"mtsLarge", 120, true}, {"mtsLarge", 120, false}, {"mtsMedium", 90, true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.item);
        form->Show->Modified = false;
        trigger(step.item);
        EXPECT_EQ(form->Show->ThumbnailSize, step.size);
        EXPECT_EQ(form->Show->Modified, step.modified);
        EXPECT_EQ(form->ThumbnailList->Width(), step.size);
        EXPECT_EQ(form->ThumbnailList->Count(), 1);
        // The grid column is the thumbnail size plus 16, e.g. 76 for 60.
        EXPECT_EQ(form->ColumnWidth, step.size + 16);
        // ThumbnailSize1Click refreshes the menu's check marks to the current size.
        form->ThumbnailSize1Click();
        EXPECT_TRUE(form->findChild<QAction*>(QLatin1String(step.item))->isChecked());
    }
}

TEST_F(GridEditingTest, RefreshAndReplaceMakeNewThumbnails) {
    const QString path = jpeg("a.jpg");
    form->AddMultiFiles({path});
    const int index = slide(0).ThumbnailIndex;
    QImage green(40, 30, QImage::Format_RGB32);
    green.fill(qRgb(0, 200, 0));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(encodeJpeg(green));
    file.close();
    select({0});
    // Refresh rereads the file, now green, into the same thumbnail index.
    trigger("RefreshThumbnails1");
    EXPECT_EQ(slide(0).ThumbnailIndex, index);
    EXPECT_GT(qGreen(slide(0).GetThumbnail().pixel(30, 30)), 150);

    dialogs.ExpectOpenFiles({jpeg("wide.jpg", QSize(2000, 1000))});
    // Replace asks with the current file preset, then takes the wide picture, places it at 1016 by
    // 508 and redraws the thumbnail red.
    trigger("ReplaceImage1");
    ASSERT_EQ(dialogs.FileRequests.size(), 1);
    EXPECT_EQ(dialogs.FileRequests[0].Title,
              QStringLiteral("Choose an Image to Replace the Selected Slides"));
    EXPECT_EQ(dialogs.FileRequests[0].FileName, path);
    EXPECT_EQ(slide(0).FileName, dir.filePath(QStringLiteral("wide.jpg")));
    EXPECT_EQ(QSize(slide(0).Placement.Width, slide(0).Placement.Height), QSize(1016, 508));
    EXPECT_GT(qRed(slide(0).GetThumbnail().pixel(30, 30)), 150);
}

} // namespace
