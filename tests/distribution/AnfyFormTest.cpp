// The web page export's dialog: the slider and applet size, the files a run writes, the page
// through each applet's controls, the second run that keeps the pictures and trashes the rest
// once agreed, Stop, the browser buttons, and refusals that leave nothing behind. Dialogs and
// boxes are scripted; the browser is a URL handler of the test.

#include "distribution/AnfyForm.h"

#include "distribution/AnfyPage.h"
#include "distribution/ExportForm.h"
#include "model/ImageList.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "platform/JpegCodec.h"
#include "support/PictureFixtures.h"
#include "support/TestSupport.h"
#include "widgets/DialogService.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QImage>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Catches what the dialog opens with the desktop's browser.
class TBrowser : public QObject {
    Q_OBJECT
public:
    explicit TBrowser(const QStringList& schemes) : schemes_(schemes) {
        for (const QString& scheme : schemes_)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~TBrowser() override {
        for (const QString& scheme : schemes_)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> Opened;

public slots:
    void open(const QUrl& url) { Opened << url; }

private:
    QStringList schemes_;
};

QString pictureFile(const QString& path, QColor colour, QSize size = QSize(40, 30)) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    image.save(path);
    return path;
}

ino_t inodeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// A show "My Trip.sho" designed at 800 x 600 whose slides each show a small centred picture on
// a red background, a sound played by one slide, the applet files beside a stand-in program
// folder, and an empty folder for the page.
class AnfyFormTest : public testing::Test {
protected:
    void SetUp() override {
        lvtest::messages().Reset();
        ASSERT_TRUE(root.isValid());
        programFolder = dir("program");
        for (int applet = 0; applet < kAnfyAppletCount; ++applet)
            for (const QString& name : AnfyAppletFiles(static_cast<TAnfyApplet>(applet)))
                lvtest::writeFile(programFolder + "/" + name, "applet file " + name.toUtf8());
        out = dir("out");
        show.FileName = dir("shows") + "/My Trip.sho";
        lvtest::writeFile(show.FileName, "show");
        show.DesignSize = QSize(800, 600);
        show.CurrentSize = QSize(800, 600);
        sound = lvtest::writeFile(root.filePath("music/Gamma.wav"), QByteArray(4000, 's'));
    }

    QString dir(const QString& relative) const {
        const QString path = root.filePath(relative);
        QDir().mkpath(path);
        return path;
    }

    // Slides whose pictures are each a plain colour; the first plays the sound.
    void addSlides(int count) {
        for (int i = 0; i < count; ++i) {
            auto slide = std::make_unique<TSlide>(&show);
            slide->FileName =
                pictureFile(root.filePath(QStringLiteral("pictures/%1.png").arg(i)), QColor(0, 0, 255));
            slide->Placement = {300, 400, 0, 0};
            slide->Background.Color = 0x0000FF; // red
            if (i == 0) {
                slide->TrackA.FileName = sound;
                slide->TrackA.Play_Sound = true;
            }
            TSlide::AddToShow(std::move(slide), show, show.Slides().Count());
        }
    }

    std::unique_ptr<TAnfyForm> form() { return std::make_unique<TAnfyForm>(nullptr, show, programFolder); }

    QStringList outNames() const {
        return QDir(out).entryList(
            QDir::Files | QDir::Dirs | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QStringList shownTexts() const {
        QStringList texts;
        for (const TMessageRequest& box : lvtest::messages().Shown())
            texts << box.Caption + QStringLiteral(": ") + box.Text;
        return texts;
    }

    QString page() const { return out + "/My Trip.htm"; }

    QTemporaryDir root;
    QString programFolder, out, sound;
    TImageList thumbnails;
    TSlideShow show{nullptr, &thumbnails};
};

TEST_F(AnfyFormTest, TheSliderRunsFromTheScreenResolutionAndSizesTheApplet) {
    ASSERT_EQ(static_cast<int>(QGuiApplication::primaryScreen()->logicalDotsPerInchY()), 96);
    const auto f = form();
    EXPECT_EQ(f->TrackBar1->minimum(), 96);
    EXPECT_EQ(f->TrackBar1->maximum(), 336);
    EXPECT_EQ(f->TrackBar1->value(), 120);
    EXPECT_EQ(f->AppletSize(), QSize(160, 120));
    EXPECT_EQ(f->Panel1->size(), QSize(448, 336)); // the largest applet
    EXPECT_EQ(f->Shape1->geometry(), QRect(144, 108, 160, 120));
    f->TrackBar1->setValue(299);
    EXPECT_EQ(f->AppletSize(), QSize(398, 299)); // 299 x 4 / 3, truncated
    EXPECT_TRUE(f->MustRender());

    // A wide show: the width follows its aspect.
    show.DesignSize = QSize(1920, 1080);
    EXPECT_EQ(form()->AppletSize(), QSize(213, 120));
}

TEST_F(AnfyFormTest, TheSoundListHoldsNoneThenThePlayedSoundsSorted) {
    addSlides(3);
    show.Slides().Slide(1)->TrackB.FileName = lvtest::writeFile(root.filePath("music/alpha.mp3"), "mp3");
    show.Slides().Slide(1)->TrackB.Play_Sound = true;
    show.Slides().Slide(2)->TrackA.FileName = lvtest::writeFile(root.filePath("music/!first.ogg"), "ogg");
    show.Slides().Slide(2)->TrackA.Play_Sound = false; // not played: not offered
    show.Slides().Slide(2)->TrackB.FileName = lvtest::writeFile(root.filePath("other/Gamma.wav"), "again");
    show.Slides().Slide(2)->TrackB.Play_Sound = true; // the same name again: offered once
    const auto f = form();
    QStringList items;
    for (int i = 0; i < f->cbSoundFile->count(); ++i)
        items << f->cbSoundFile->itemText(i);
    EXPECT_EQ(items, (QStringList{"(none)", "alpha.mp3", "Gamma.wav"}));
    EXPECT_EQ(f->cbSoundFile->currentIndex(), 0);
    EXPECT_TRUE(f->cbSoundFile->isEnabled());
    EXPECT_FALSE(f->cbxLoopSound->isEnabled());
    f->cbSoundFile->setCurrentIndex(2);
    EXPECT_TRUE(f->cbxLoopSound->isEnabled());

    show.Slides().Slide(0)->TrackA.Play_Sound = false;
    show.Slides().Slide(1)->TrackB.Play_Sound = false;
    show.Slides().Slide(2)->TrackB.Play_Sound = false;
    const auto silent = form();
    EXPECT_EQ(silent->cbSoundFile->count(), 1);
    EXPECT_FALSE(silent->cbSoundFile->isEnabled());
    EXPECT_FALSE(silent->cbxLoopSound->isEnabled());
}

// Twelve slides through OK: the save dialog, one picture per slide at the applet's size with the
// chosen colour for their backgrounds, the Cross-Fade applet's files, no sound, the page, the box,
// and "Try Your Page" opening it.
TEST_F(AnfyFormTest, OkWritesThePicturesTheAppletAndThePage) {
    addSlides(12);
    TScriptedDialogService dialogs;
    const TDialogServiceScope scope(dialogs);
    dialogs.ExpectSaveFile(page());
    const auto f = form();
    f->show();
    EXPECT_FALSE(f->btnTry->isEnabled());
    f->BitBtn1->click();

    ASSERT_EQ(dialogs.FileRequests.size(), 1);
    EXPECT_EQ(dialogs.FileRequests[0].Title, "Create a Web Page");
    EXPECT_EQ(dialogs.FileRequests[0].Filter, "HTML Files (*.htm)");
    EXPECT_EQ(dialogs.FileRequests[0].DefaultSuffix, "htm");
    EXPECT_EQ(dialogs.FileRequests[0].FileName, root.filePath("shows/My Trip.htm"));
    EXPECT_EQ(shownTexts(), QStringList{"HTML Generated: File " + page() +
                                        " has been built.\rClick the \"Try Your Page\" button to view it "
                                        "with your default browser."});
    QStringList expected;
    for (int i = 0; i < 12; ++i)
        expected << QStringLiteral("SLD%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
    expected << "AnFade.class"
             << "AnFade.jar"
             << "anfy.class"
             << "lware.class"
             << "My Trip.htm";
    expected.sort();
    EXPECT_EQ(outNames(), expected);
    for (const QString& name : AnfyAppletFiles(TAnfyApplet::CrossFade))
        EXPECT_EQ(lvtest::readFile(out + "/" + name), "applet file " + name.toUtf8());

    const QImage first(out + "/SLD0000.jpg");
    EXPECT_EQ(first.size(), QSize(160, 120));
    // White replaces the slides' red; the picture (80 x 60 at this size) stays blue.
    EXPECT_GT(qRed(first.pixel(5, 5)), 240);
    EXPECT_GT(qBlue(first.pixel(5, 5)), 240);
    EXPECT_LT(qRed(first.pixel(80, 60)), 20);
    EXPECT_GT(qBlue(first.pixel(80, 60)), 230);

    const QByteArray text = lvtest::readFile(page());
    EXPECT_EQ(text, AnfyPageText(f->PageSettings(12)));
    EXPECT_TRUE(text.contains("width=160 height=120>\r\n"));
    EXPECT_TRUE(text.contains("<param name=image12 value=\"SLD0011.jpg\">\r\n"));
    EXPECT_FALSE(text.contains("image13"));
    EXPECT_TRUE(text.contains("<body bgcolor=\"#FFFFFF\">\r\n"));
    EXPECT_FALSE(text.contains("BGSOUND"));
    EXPECT_FALSE(text.contains("backr"));

    EXPECT_TRUE(f->btnTry->isEnabled());
    EXPECT_FALSE(f->MustRender());
    EXPECT_EQ(f->LastFolder(), out + "/");
    TBrowser browser({QStringLiteral("file"), QStringLiteral("https")});
    f->btnTry->click();
    f->Button1->click();
    EXPECT_EQ(browser.Opened,
              (QList<QUrl>{QUrl::fromLocalFile(page()), QUrl(QString::fromLatin1(TAnfyForm::HomePage))}));
}

// Applet files that are not installed are named together in one warning; the files that are
// there are copied, the page is written, and the page's box tells of it as information.
TEST_F(AnfyFormTest, MissingAppletFilesAreNamedInOneWarningAndThePageIsStillBuilt) {
    addSlides(2);
    QFile::remove(programFolder + "/lware.class");
    QFile::remove(programFolder + "/AnFade.jar");
    ASSERT_EQ(form()->CreatePage(page()), TAnfyForm::TPageResult::Built);

    const QList<TMessageRequest> shown = lvtest::messages().Shown();
    ASSERT_EQ(shown.size(), 2) << shownTexts().join('\n').toStdString();
    EXPECT_EQ(shown[0].Type, mtWarning);
    EXPECT_EQ(shown[0].Text, "These files of the applet are not installed, so they were not copied:\r" +
                                 programFolder + "/lware.class\r" + programFolder +
                                 "/AnFade.jar\r\rThe page plays once they lie beside it.");
    EXPECT_EQ(shown[1].Caption, "HTML Generated");
    EXPECT_EQ(shown[1].Type, mtInformation);
    EXPECT_TRUE(QFileInfo::exists(out + "/anfy.class"));
    EXPECT_TRUE(QFileInfo::exists(out + "/AnFade.class"));
    EXPECT_FALSE(QFileInfo::exists(out + "/lware.class"));
    EXPECT_TRUE(QFileInfo::exists(page()));
}

TEST_F(AnfyFormTest, WithoutReplacingBackgroundsTheSlidesKeepTheirOwn) {
    addSlides(1);
    const auto f = form();
    f->cbxUseBackground->setChecked(false);
    ASSERT_EQ(f->CreatePage(page()), TAnfyForm::TPageResult::Built);
    const QImage picture(out + "/SLD0000.jpg");
    EXPECT_GT(qRed(picture.pixel(5, 5)), 240);
    EXPECT_LT(qBlue(picture.pixel(5, 5)), 20);
}

// Each applet's controls give its page: the settings the page is written from are spelled out
// here, not read back from the dialog.
TEST_F(AnfyFormTest, EachAppletsControlsGoIntoItsPage) {
    addSlides(2);
    struct Case {
        TAnfyApplet applet;
        std::function<void(TAnfyForm&)> set;
        std::function<void(TAnfyPageSettings&)> expect;
    };
    const std::vector<Case> cases{
        {TAnfyApplet::CrossFade,
         [](TAnfyForm& f) {
             f.seCFSpeed->setValue(200);
             f.cbxProgressiveFade->setChecked(true);
         },
         [](TAnfyPageSettings& s) {
             s.FadeSpeed = 200;
             s.ProgressiveFade = true;
         }},
        {TAnfyApplet::BookFlip,
         [](TAnfyForm& f) {
             f.sePFSpeed->setValue(9);
             f.sePFCurve->setValue(10);
             f.cbFlip->setCurrentIndex(7);
         },
         [](TAnfyPageSettings& s) {
             s.FlipSpeed = 9;
             s.FlipCurve = 10;
             s.FlipStyle = 7;
         }},
        {TAnfyApplet::Mosaic,
         [](TAnfyForm& f) {
             f.seMTilesWidth->setValue(16);
             f.seMTilesHeight->setValue(11);
         },
         [](TAnfyPageSettings& s) {
             s.TilesWidth = 16;
             s.TilesHeight = 11;
         }},
    };
    show.EmptyTargetAnswer = TEmptyTargetAnswer::No; // the folder keeps the earlier cases' files
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.applet));
        const auto f = form();
        f->PageControl1->setCurrentIndex(static_cast<int>(c.applet));
        f->sePause->setValue(15);
        f->cbSoundFile->setCurrentIndex(1);
        f->cbxLoopSound->setChecked(true);
        c.set(*f);
        ASSERT_EQ(f->CreatePage(page()), TAnfyForm::TPageResult::Built)
            << shownTexts().join('\n').toStdString();

        TAnfyPageSettings s;
        s.Applet = c.applet;
        s.AppletSize = QSize(160, 120);
        s.SlideCount = 2;
        s.Title = QStringLiteral("My Trip.sho");
        s.SoundName = QStringLiteral("Gamma.wav");
        s.LoopSound = true;
        s.PauseSeconds = 15;
        c.expect(s);
        EXPECT_EQ(lvtest::readFile(page()), AnfyPageText(s));
        EXPECT_EQ(lvtest::readFile(out + "/Gamma.wav"), lvtest::readFile(sound));
        for (const QString& name : AnfyAppletFiles(c.applet))
            EXPECT_TRUE(QFileInfo(out + "/" + name).isFile()) << name.toStdString();
        lvtest::messages().Reset();
    }
}

TEST_F(AnfyFormTest, ATitleWithMarkupCharactersIsEscaped) {
    addSlides(1);
    QFile::rename(show.FileName, root.filePath("shows/a<b> & \"c\".sho"));
    show.FileName = root.filePath("shows/a<b> & \"c\".sho");
    ASSERT_EQ(form()->CreatePage(page()), TAnfyForm::TPageResult::Built);
    EXPECT_TRUE(lvtest::readFile(page()).contains("<title>a&lt;b&gt; &amp; &quot;c&quot;.sho</title>\r\n"));
}

// A second run into the same folder with nothing changed keeps the pictures, asks once whether
// the other files may go to the trash, and puts them there, but not the show's own files; a
// change of size makes the pictures again.
TEST_F(AnfyFormTest, ASecondRunRendersNothingAndAsksOnce) {
    addSlides(3);
    const auto f = form();
    f->cbSoundFile->setCurrentIndex(1);
    ASSERT_EQ(f->CreatePage(page()), TAnfyForm::TPageResult::Built);
    const ino_t firstPicture = inodeOf(out + "/SLD0000.jpg");
    const ino_t firstPage = inodeOf(page());
    lvtest::writeFile(out + "/notes.txt", "old notes");
    const QString ownSound = lvtest::writeFile(out + "/Theirs.wav", "a sound of the show");
    show.Slides().Slide(1)->TrackA.FileName = ownSound;

    lvtest::messages().Reset();
    lvtest::messages().Expect(QStringLiteral("Delete Files?"), mrYes);
    ASSERT_EQ(f->CreatePage(page()), TAnfyForm::TPageResult::Built);
    EXPECT_EQ(lvtest::messages().PendingAnswers(), 0);
    EXPECT_EQ(lvtest::messages().Shown().first().Text,
              QStringLiteral("May I move files from the destination directory to the Trash?"));
    EXPECT_EQ(inodeOf(out + "/SLD0000.jpg"), firstPicture); // not written again
    EXPECT_NE(inodeOf(page()), firstPage);
    EXPECT_FALSE(QFileInfo::exists(out + "/notes.txt"));
    EXPECT_TRUE(QFileInfo::exists(ownSound));
    EXPECT_TRUE(QFileInfo::exists(out + "/Gamma.wav"));
    const QString trash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files";
    EXPECT_EQ(lvtest::readFile(trash + "/notes.txt"), "old notes");

    lvtest::messages().Reset(); // asked once per dialog: no question now
    ASSERT_EQ(f->CreatePage(page()), TAnfyForm::TPageResult::Built);
    EXPECT_EQ(inodeOf(out + "/SLD0000.jpg"), firstPicture);
    EXPECT_EQ(lvtest::messages().Shown().size(), 1); // only "HTML Generated"

    f->TrackBar1->setValue(200);
    lvtest::messages().Reset();
    // Rendering into a folder that is not empty offers to empty it, once for the show.
    lvtest::messages().Expect(QStringLiteral("Empty the Target Directory?"), mrNo);
    ASSERT_EQ(f->CreatePage(page()), TAnfyForm::TPageResult::Built);
    EXPECT_NE(inodeOf(out + "/SLD0000.jpg"), firstPicture);
    EXPECT_EQ(QImage(out + "/SLD0000.jpg").size(), QSize(266, 200));
}

TEST_F(AnfyFormTest, AnotherFolderOrACancelledDialogRendersAgain) {
    addSlides(1);
    TScriptedDialogService dialogs;
    const TDialogServiceScope scope(dialogs);
    const auto f = form();
    dialogs.ExpectSaveFile(page());
    f->BitBtn1Click();
    const ino_t first = inodeOf(out + "/SLD0000.jpg");
    ASSERT_NE(first, 0u);
    dialogs.ExpectCancel(TScriptedDialogService::TKind::SaveFile);
    f->BitBtn1Click();
    EXPECT_EQ(f->LastFolder(), QString());
    EXPECT_FALSE(f->btnTry->isEnabled());
    dialogs.ExpectSaveFile(page());
    lvtest::messages().Expect(QStringLiteral("Empty the Target Directory?"), mrNo);
    f->BitBtn1Click(); // the pictures are made again, so no question about the old files
    EXPECT_NE(inodeOf(out + "/SLD0000.jpg"), first);
    const QString other = dir("other");
    ASSERT_EQ(f->CreatePage(other + "/p.htm"), TAnfyForm::TPageResult::Built);
    EXPECT_TRUE(QFileInfo::exists(other + "/SLD0000.jpg"));
    EXPECT_TRUE(dialogs.Unexpected.isEmpty());
}

// Stop ends the run after the picture in hand: nothing of it is left, and the next run makes
// the pictures again.
TEST_F(AnfyFormTest, StopLeavesNothingAndTheNextRunRendersAgain) {
    addSlides(400);
    const auto f = form();
    f->TrackBar1->setValue(f->TrackBar1->maximum());
    f->show();
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, f.get(), [&] {
        if (f->pbProgress->value() >= 2 && f->btnStop->isVisible())
            f->btnStop->click();
    });
    stopper.start(1);
    EXPECT_EQ(f->CreatePage(page()), TAnfyForm::TPageResult::Stopped);
    stopper.stop();
    EXPECT_TRUE(outNames().isEmpty()) << outNames().join(',').toStdString();
    EXPECT_TRUE(QDir(out).entryList(QDir::Hidden | QDir::Files).isEmpty());
    EXPECT_TRUE(f->MustRender());
    EXPECT_FALSE(f->btnTry->isEnabled());
    EXPECT_TRUE(f->BitBtn1->isEnabled());
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
}

// Refusals before anything is written, each with a box that names the reason, and nothing left
// in the folder but what was there.
TEST_F(AnfyFormTest, BadTargetsAndLostPicturesAreRefusedAndLeaveNothing) {
    addSlides(3);
    struct Case {
        const char* name;
        std::function<QString()> prepare; // returns the page file to write
        const char* says;
    };
    const std::vector<Case> cases{
        {"the page is a folder",
         [&] {
             QDir().mkpath(page());
             return page();
         },
         "is a folder"},
        {"the page is a named pipe",
         [&] {
             ::mkfifo(QFile::encodeName(page()).constData(), 0600);
             return page();
         },
         "named pipe"},
        {"a picture's name is a folder",
         [&] {
             QDir().mkpath(out + "/SLD0001.jpg");
             return page();
         },
         "SLD0001.jpg"},
        {"the folder does not exist", [&] { return out + "/missing/p.htm"; }, "does not exist"},
        {"the page is the show file", [&] { return show.FileName; }, "file of the show"},
        {"a picture of the show would be written over",
         [&] {
             show.Slides().Slide(2)->FileName = pictureFile(out + "/SLD0002.jpg", Qt::green);
             return page();
         },
         "file of the show"},
        {"a picture is gone",
         [&] {
             QFile::remove(show.Slides().Slide(1)->FileName);
             return page();
         },
         "1.png: No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        lvtest::messages().Reset();
        const QString target = c.prepare();
        const QStringList before = outNames();
        EXPECT_EQ(form()->CreatePage(target), TAnfyForm::TPageResult::Failed);
        ASSERT_EQ(lvtest::messages().Shown().size(), 1) << shownTexts().join('\n').toStdString();
        EXPECT_TRUE(shownTexts()[0].contains(QString::fromLatin1(c.says))) << shownTexts()[0].toStdString();
        EXPECT_EQ(outNames(), before);
        EXPECT_TRUE(QDir(out).entryList(QDir::Hidden | QDir::Files).filter(".part").isEmpty());
        pictureFile(root.filePath("pictures/1.png"), QColor(0, 0, 255));
        show.Slides().Slide(2)->FileName = root.filePath("pictures/2.png");
    }
}

// A disc that fills up, or a read-only one, ends the run with the system's reason; the pictures
// written so far go again. Such file systems need the superuser to mount them; elsewhere a
// read-only folder stands in for the read-only disc.
TEST_F(AnfyFormTest, AFullOrReadOnlyDiscEndsTheRunWithNothingLeft) {
    addSlides(40);
    // Pictures of noise do not compress: forty of them fill 64 KiB.
    for (int i = 0; i < 40; ++i) {
        QImage noise(400, 300, QImage::Format_RGB32);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                noise.setPixel(
                    x, y, qRgb((x * 7919 + y * 104729 + i) % 256, (x * y + i * 31) % 256, (x ^ y) % 256));
        noise.save(show.Slides().Slide(i)->FileName);
    }
    struct Case {
        const char* name;
        unsigned long flags;
        const char* says;
    };
    std::vector<Case> cases{{"read-only", MS_RDONLY, "read-only"}};
    if (geteuid() == 0)
        cases.push_back({"full", 0, "No space left on device"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString small = dir(QStringLiteral("small-%1").arg(c.name));
        const bool mounted = geteuid() == 0 && ::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs",
                                                       c.flags | MS_NOSUID | MS_NODEV, "size=64k") == 0;
        if (!mounted)
            QFile::setPermissions(small, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        lvtest::messages().Reset();
        const auto f = form();
        f->TrackBar1->setValue(f->TrackBar1->maximum());
        EXPECT_EQ(f->CreatePage(small + "/p.htm"), TAnfyForm::TPageResult::Failed);
        EXPECT_TRUE(shownTexts().join('\n').contains(QString::fromLatin1(c.says), Qt::CaseInsensitive))
            << shownTexts().join('\n').toStdString();
        EXPECT_TRUE(QDir(small).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
        if (mounted)
            ::umount2(QFile::encodeName(small).constData(), MNT_DETACH);
        QFile::setPermissions(small,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

// The export dialog's "Convert to a Java Applet" opens this dialog over it.
// The process's resident memory in MB, as /proc/self/status gives it.
double residentMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// A page of large photographs takes over a hundred megabytes while its pictures are made (a
// worker on every core, each with its decoder and pictures, the progressive files' working
// memory); once it is built, the program holds no more than 15 MB above what it held before
// (the heap's arenas alone kept over 20 MB of what the workers had freed).
// Planted: 48 slides of four noisy 3000 x 2000 photographs, one of them progressive.
TEST_F(AnfyFormTest, MakingAPageGivesItsMemoryBack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators keep freed memory on purpose (quarantine, shadow)";
#endif
    QStringList photographs;
    for (int i = 0; i < 4; ++i) {
        const QString file = root.filePath(QStringLiteral("photo%1.jpg").arg(i));
        ASSERT_TRUE(fixtures::writeFile(file, encodeJpeg(fixtures::photoLike(3000, 2000, i), 92)));
        photographs << file;
    }
    const QString progressive = root.filePath(QStringLiteral("photo0.p.jpg"));
    ASSERT_TRUE(fixtures::run("jpegtran", {"-progressive", "-outfile", progressive, photographs[0]}));
    photographs[0] = progressive;
    for (int i = 0; i < 48; ++i) {
        auto slide = std::make_unique<TSlide>(&show);
        slide->FileName = photographs[i % 4];
        slide->Placement = {600, 800, 0, 0};
        TSlide::AddToShow(std::move(slide), show, i);
    }
    const auto f = form();
    f->TrackBar1->setValue(f->TrackBar1->maximum());
    malloc_trim(0); // what making the photographs left free goes back first
    const double before = residentMegabytes();
    ASSERT_EQ(f->CreatePage(page()), TAnfyForm::TPageResult::Built) << shownTexts().join('\n').toStdString();
    const double after = residentMegabytes();
    EXPECT_LT(after - before, 15) << "before " << before << " MB, after " << after << " MB";
}

TEST_F(AnfyFormTest, TheExportDialogOpensIt) {
    addSlides(1);
    lvtest::writeFile(programFolder + "/zipsfx.bin", "stub");
    TExportForm exportForm(nullptr, show, programFolder);
    ASSERT_TRUE(exportForm.ItemCodes().contains(TExportForm::ecJavaApplet));
    exportForm.SelectCode(TExportForm::ecJavaApplet);
    QString opened;
    QTimer::singleShot(0, [&] {
        if (auto* web = qobject_cast<TAnfyForm*>(QApplication::activeModalWidget())) {
            opened = web->windowTitle();
            web->BitBtn2->click();
        }
    });
    exportForm.BitBtn1Click();
    EXPECT_EQ(opened, "Convert to an Anfy Applet");
}

} // namespace

#include "AnfyFormTest.moc"
