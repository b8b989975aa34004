// The JPEG quality dialog: the source picture behind a re-encoded one, the preview with its
// slider cap and the bytes saved, Accept writing a new file beside each source picture at the
// chosen quality (read back from the file), and what a picture that cannot be read or written,
// or Stop during the writing, leaves behind.

#include "designer/JPEGCompressionForm.h"

#include "compose/ImageControl.h"
#include "model/Slide.h"
#include "platform/JpegCodec.h"
#include "support/PictureFixtures.h"
#include "support/TestSupport.h"
#include "widgets/PictureView.h"

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray checksum(const QString& path) {
    // A SHA-1 digest of the file's bytes, compared before and after Accept to show that no
    // existing picture was written over.
    return QCryptographicHash::hash(lvtest::readFile(path), QCryptographicHash::Sha1);
}

class JPEGCompressionFormTest : public testing::Test {
protected:
    JPEGCompressionFormTest() { lvtest::messages().Reset(); }
    // Fails the test when an answer queued for a message box was never taken by one.
    ~JPEGCompressionFormTest() override { EXPECT_EQ(lvtest::messages().PendingAnswers(), 0); }

    // A 320 x 240 photo-like JPEG at quality in the test's folder.
    QString picture(const QString& name, int quality = 80, unsigned seed = 1, QSize size = QSize(320, 240)) {
        // Seeds give different pictures; the file is written at the given JPEG quality and its
        // path returned.
        return lvtest::writeFile(path(name),
                                 encodeJpeg(fixtures::photoLike(size.width(), size.height(), seed), quality));
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    TSlide& slide(const QString& fileName) {
        // Each slide is held by a unique_ptr, so the reference returned and the pointers given to
        // the dialog stay valid while the vector grows.
        slides.push_back(std::make_unique<TSlide>());
        slides.back()->FileName = fileName;
        return *slides.back();
    }
    QList<TSlide*> slideList() const {
        // Pointers in creation order; the dialog changes these slides' FileName, which the tests
        // read back afterwards.
        QList<TSlide*> list;
        for (const auto& s : slides)
            list.append(s.get());
        return list;
    }
    // The dialog on every slide made so far, shown (not modal); the tests press its buttons.
    TJPEGCompressionForm& open(int threads = 0) {
        // Any earlier dialog is replaced; threads goes to SetThreadCount as given, and the tests
        // that care pass 1 or 2.
        form = std::make_unique<TJPEGCompressionForm>(nullptr, settings);
        form->SetSlides(slideList());
        form->SetThreadCount(threads);
        form->show();
        return *form;
    }
    // Waits until the dialog has closed; its result.
    int closed() {
        // Up to a minute, as Accept may encode many pictures; the result is read even when the
        // wait fails.
        EXPECT_TRUE(lvtest::waitFor([this] { return !form->isVisible(); }, 60000)) << "the dialog stays open";
        return form->result();
    }
    void tryAt(int quality) {
        // The dialog may move the slider back (it stops at the picture's own quality), so Try must
        // be enabled at the value asked for before it is clicked.
        form->TrackBar1->setValue(quality);
        ASSERT_TRUE(form->btnTry->isEnabled()) << quality;
        form->btnTry->click();
    }
    QStringList files() const {
        // Folders and hidden entries are listed too, by name, so a leftover temporary file or a
        // planted folder shows up.
        return QDir(dir.path())
            .entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }

    QTemporaryDir dir;
    QTemporaryDir settingsDir; // apart from the pictures, whose folder the tests list
    // settingsDir is declared before settings, so its folder exists when the settings paths are
    // built.
    TSettings settings{settingsDir.filePath(QStringLiteral("user.ini")),
                       settingsDir.filePath(QStringLiteral("system.ini"))};
    std::vector<std::unique_ptr<TSlide>> slides;
    // Declared after slides and so destroyed before them, while the slide pointers it was given
    // are still valid.
    std::unique_ptr<TJPEGCompressionForm> form;
};

TEST_F(JPEGCompressionFormTest, ARecompressedPictureLeadsBackToItsSourcePicture) {
    // Empty files; only their presence decides which name counts as a source.
    for (const char* name : {"beach.jpg", "b.jpg", "Sun.JPG", "x(2).jpeg"})
        lvtest::writeFile(path(QLatin1String(name)));
    // A folder named like a picture, to show that only a file counts as a source.
    QDir().mkpath(path(QStringLiteral("folder.jpg")));
    const struct {
        const char* name;
        const char* source;
        const char* target; // at quality 30
    } cases[] = {
        {"beach(40).jpg", "beach.jpg", "beach(30).jpg"},
        {"beach(30).jpg", "beach.jpg", "beach(30).jpg"},
        {"BEACH(40).jpg", "BEACH(40).jpg", "BEACH(40)(30).jpg"}, // names are not folded on Linux
        {"sea(40).jpg", "sea(40).jpg", "sea(40)(30).jpg"},       // no sea.jpg
        {"b(1).jpg", "b.jpg", "b(30).jpg"},                      // a numbered copy leads back too
        {"Sun(40).JPG", "Sun.JPG", "Sun(30).JPG"},               // the pattern ignores case
        {"Sun(40).Jpg", "Sun(40).Jpg", "Sun(40)(30).Jpg"},       // the extension is the name's own
        {"x(2)(40).jpeg", "x(2).jpeg", "x(2)(30).jpeg"},
        {"folder(40).jpg", "folder(40).jpg", "folder(40)(30).jpg"}, // folder.jpg is a folder
        {"photo.jpg", "photo.jpg", "photo(30).jpg"},
        {"photo(1).png", "photo(1).png", "photo(1)(30).png"},
    };
    // SourceName and TargetName are used here without slides or showing the dialog.
    TJPEGCompressionForm dialog(nullptr, settings);
    for (const auto& c : cases) {
        // For "beach(40).jpg" the trailing "(40)" is dropped and beach.jpg exists, so it is the
        // source and the target at 30 is beach(30).jpg; where the shortened name is no file, the
        // name is its own source and "(30)" goes before the extension.
        EXPECT_EQ(dialog.SourceName(path(QLatin1String(c.name))), path(QLatin1String(c.source))) << c.name;
        EXPECT_EQ(dialog.TargetName(path(QLatin1String(c.name)), 30), path(QLatin1String(c.target)))
            << c.name;
    }
    // Parentheses in a folder's name are no quality.
    const QString inFolder = dir.filePath(QStringLiteral("trip (2)/a.jpg"));
    EXPECT_EQ(dialog.SourceName(inFolder), inFolder);
    EXPECT_EQ(dialog.TargetName(inFolder, 30), dir.filePath(QStringLiteral("trip (2)/a(30).jpg")));
}

// A picture larger than the room left of the panel is shown whole, scaled down, beside the panel;
// "Actual size" shows it at its own size, to be scrolled, where the encoder's traces can be seen.
// A trial keeps the choice.
TEST_F(JPEGCompressionFormTest, ALargePictureIsShownWholeOrAtItsActualSize) {
    // 1600 x 1200 at quality 90, far larger than the room the dialog leaves for the preview.
    slide(picture(QStringLiteral("large.jpg"), 90, 3, QSize(1600, 1200)));
    open();
    TPictureView& view = *form->PictureView1;
    // A 15-pixel gap separates the picture from the panel on its right.
    EXPECT_EQ(view.geometry().right() + 1, form->Panel1->x() - 15) << "the picture stops short of the panel";
    // The expected scaled size is computed from the viewport's largest size; the assertion makes
    // sure scaling really happens.
    const QSize shown = TPictureView::FitSize(QSize(1600, 1200), view.maximumViewportSize());
    ASSERT_LT(shown.width(), 1600);
    EXPECT_EQ(view.Surface()->size(), shown);
    // The whole picture fits in the viewport, so no scroll bar is needed.
    EXPECT_TRUE(view.viewport()->rect().contains(view.Surface()->geometry()));
    EXPECT_FALSE(view.horizontalScrollBar()->isVisible());

    form->cbxActualSize->setChecked(true);
    // Lets the view lay itself out again after the box is checked.
    QApplication::processEvents();
    EXPECT_EQ(view.Surface()->size(), QSize(1600, 1200));
    EXPECT_TRUE(view.horizontalScrollBar()->isVisible());
    EXPECT_TRUE(view.verticalScrollBar()->isVisible());
    // At actual size the view shows the very image the dialog holds.
    EXPECT_TRUE(view.Shown() == form->Image()) << "the decoded picture itself";

    // Quality 40 lies below the picture's 90, so Try is enabled and re-encodes.
    tryAt(40);
    EXPECT_EQ(view.Surface()->size(), QSize(1600, 1200)) << "a trial keeps the actual size";
    EXPECT_TRUE(view.Shown() == form->Image()) << "and shows the new encoding";
    form->cbxActualSize->setChecked(false);
    // Unchecking returns to the scaled size worked out above.
    EXPECT_EQ(view.Surface()->size(), shown);
}

TEST_F(JPEGCompressionFormTest, ThePreviewShowsTheFirstPictureAndTheSliderStopsAtItsQuality) {
    const QString file = picture(QStringLiteral("first.jpg"), 80);
    slide(file);
    slide(picture(QStringLiteral("second.jpg"), 60, 2));
    open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Lumenvale - Set JPEG Quality"));
    // The dialog opens at a fixed 696 x 480.
    EXPECT_EQ(form->size(), QSize(696, 480));
    // The first of the two slides is previewed.
    EXPECT_EQ(form->CurrentSlide(), slides[0].get());
    // Before any trial, the stream size equals the file's size on disk.
    EXPECT_EQ(form->StartingSize(), QFileInfo(file).size());
    EXPECT_EQ(form->StreamSize(), form->StartingSize());
    EXPECT_EQ(form->HighestQuality(), 80) << "read from the file";
    EXPECT_EQ(form->Image().size(), QSize(320, 240));
    EXPECT_EQ(form->TrackBar1->value(), 80);
    EXPECT_EQ(form->lbCompression->text(), QStringLiteral("80%"));
    // The panel shows the file name and its size in bytes on a second line.
    EXPECT_EQ(form->lbPanel2->text(), QStringLiteral("first.jpg\n%1 Bytes").arg(QFileInfo(file).size()));
    // Try and Accept stay disabled until a lower quality is chosen.
    EXPECT_FALSE(form->btnTry->isEnabled());
    EXPECT_FALSE(form->btnAccept->isEnabled());
    const QRect panel = form->Panel1->geometry();
    // The panel's lower right corner keeps 15 pixels from the dialog's right and bottom edges.
    EXPECT_EQ(panel.right() + 1, form->width() - 15);
    EXPECT_EQ(panel.bottom() + 1, form->height() - 15);

    // 95 lies above the picture's 80, so the slider falls back to 80 and Try stays disabled.
    form->TrackBar1->setValue(95);
    EXPECT_EQ(form->TrackBar1->value(), 80) << "not above the picture's own quality";
    EXPECT_FALSE(form->btnTry->isEnabled());
    // A lower quality enables Try, but Accept waits for a trial that saves bytes.
    form->TrackBar1->setValue(50);
    EXPECT_EQ(form->lbCompression->text(), QStringLiteral("50%"));
    EXPECT_TRUE(form->btnTry->isEnabled());
    EXPECT_FALSE(form->btnAccept->isEnabled());
    form->reject();
    EXPECT_EQ(closed(), QDialog::Rejected);
}

TEST_F(JPEGCompressionFormTest, TryShowsTheBytesSavedOrThatNothingWasSaved) {
    const QString plain = picture(QStringLiteral("plain.jpg"), 80);
    // Arithmetic coding packs a picture tighter than the Huffman coding the dialog writes, so a
    // slightly lower quality still makes the file larger.
    const QString ppm = path(QStringLiteral("packed.ppm"));
    // A PPM file is the input the external cjpeg tool is run on.
    ASSERT_TRUE(fixtures::photoLike(320, 240, 3).save(ppm, "PPM"));
    const QString packed = path(QStringLiteral("packed.jpg"));
    // Encoded with arithmetic coding at 90, which the dialog's Huffman output at 89 cannot beat in
    // size.
    ASSERT_TRUE(fixtures::run(QStringLiteral("cjpeg"),
                              {QStringLiteral("-quality"), QStringLiteral("90"),
                               QStringLiteral("-arithmetic"), QStringLiteral("-outfile"), packed, ppm}));
    const struct {
        QString file;
        int quality;
        bool saved;
    } cases[] = {{plain, 30, true}, {packed, 89, false}};
    for (const auto& c : cases) {
        // Each case starts with a fresh slide list and a fresh dialog.
        slides.clear();
        slide(c.file);
        open();
        tryAt(c.quality);
        const qint64 start = QFileInfo(c.file).size();
        const qint64 size = form->StreamSize();
        EXPECT_EQ(form->ImageQuality(), c.quality);
        EXPECT_EQ(form->lbCompression->text(), QString::number(c.quality) + QLatin1Char('%'));
        QString expected = QFileInfo(c.file).fileName() + QStringLiteral("\n%1 Bytes").arg(size);
        if (c.saved) {
            ASSERT_LT(size, start);
            expected +=
                QStringLiteral("\n%1 bytes (%2%) Saved").arg(start - size).arg((start - size) * 100 / start);
        } else {
            ASSERT_GT(size, start);
            expected += QStringLiteral("\nNothing saved");
        }
        EXPECT_EQ(form->lbPanel2->text(), expected);
        // Accept is enabled only when the trial came out smaller than the file.
        EXPECT_EQ(form->btnAccept->isEnabled(), c.saved) << "Accept only for a smaller picture";
        // Try is disabled again until the slider moves.
        EXPECT_FALSE(form->btnTry->isEnabled());
        EXPECT_EQ(form->Image().size(), QSize(320, 240)) << "the encoded picture is shown";
        form->reject();
        EXPECT_EQ(closed(), QDialog::Rejected);
        EXPECT_EQ(slides[0]->FileName, c.file) << "Cancel changes nothing";
    }
    // No name holds a parenthesis afterwards, so Try wrote no file at any quality.
    EXPECT_EQ(files().filter(QStringLiteral("(")), QStringList()) << "Try writes no file";
}

TEST_F(JPEGCompressionFormTest, AcceptWritesANewFileBesideEachSourcePicture) {
    const QString beach = picture(QStringLiteral("beach.jpg"), 85, 1);
    // The earlier result differs from its source, so that the new one shows where it came from.
    const QString beach40 =
        lvtest::writeFile(path(QStringLiteral("beach(40).jpg")),
                          encodeJpeg(fixtures::photoLike(320, 240, 1).mirrored(true, true), 40));
    const QString sun = picture(QStringLiteral("sun.jpg"), 80, 2);
    // Its source sea.jpg is never written, so this file is its own source.
    const QString sea40 = picture(QStringLiteral("sea(40).jpg"), 90, 3); // its source is gone
    slide(beach40);
    slide(sun);
    slide(sea40);
    QList<QByteArray> before;
    // Checksums of every file before Accept, in the same sorted order as namesBefore.
    for (const QString& name : files())
        before.append(checksum(path(name)));
    const QStringList namesBefore = files();

    open();
    // The first slide shows beach(40).jpg, yet its source beach.jpg at quality 85 is loaded.
    EXPECT_EQ(form->HighestQuality(), 85) << "the source picture is shown";
    tryAt(30);
    ASSERT_TRUE(form->btnAccept->isEnabled());
    form->btnAccept->click();
    EXPECT_EQ(closed(), QDialog::Accepted);

    // beach(40) leads back to beach and becomes beach(30); sun gets sun(30); sea(40), having no
    // source, gets sea(40)(30).
    const QStringList expected = {path(QStringLiteral("beach(30).jpg")), path(QStringLiteral("sun(30).jpg")),
                                  path(QStringLiteral("sea(40)(30).jpg"))};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(slides[static_cast<std::size_t>(i)]->FileName, expected[i]);
        const QByteArray written = lvtest::readFile(expected[i]);
        // The quality is read back from each written file.
        EXPECT_EQ(jpegQuality(written), 30) << expected[i].toStdString();
        EXPECT_EQ(jpegPictureSize(written), QSize(320, 240));
    }
    // Made from beach.jpg, not from the picture the slide showed.
    const QImage made = decodeJpeg(lvtest::readFile(expected[0])).image;
    // Close to beach.jpg (largest pixel difference below 96) and far from the mirrored
    // beach(40).jpg (above 160).
    EXPECT_LT(fixtures::maxDifference(made, decodeJpeg(lvtest::readFile(beach)).image), 96);
    EXPECT_GT(fixtures::maxDifference(made, decodeJpeg(lvtest::readFile(beach40)).image), 160);
    for (int i = 0; i < namesBefore.size(); ++i)
        EXPECT_EQ(checksum(path(namesBefore[i])), before[i])
            << namesBefore[i].toStdString() << " was written over";
    // Exactly one new file per slide and nothing else.
    EXPECT_EQ(files().size(), namesBefore.size() + 3) << files().join(' ').toStdString();
}

TEST_F(JPEGCompressionFormTest, APictureThatCannotBeLoadedWhenShownClosesTheDialog) {
    // Only the first 300 bytes of a JPEG, so decoding fails.
    lvtest::writeFile(path(QStringLiteral("damaged.jpg")),
                      encodeJpeg(fixtures::photoLike(64, 48, 1), 80).left(300));
    QDir().mkpath(path(QStringLiteral("folder.jpg")));
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"vanished.jpg", "No such file or directory"},
        {"damaged.jpg", "JPEG error"},
        {"folder.jpg", "folder"},
    };
    for (const auto& c : cases) {
        slides.clear();
        lvtest::messages().Reset();
        slide(path(QLatin1String(c.name)));
        // The dialog loads the first picture when shown; on failure it shows one box and closes
        // itself.
        open();
        EXPECT_EQ(closed(), QDialog::Rejected) << c.name;
        ASSERT_EQ(lvtest::messages().Shown().size(), 1) << c.name;
        const TMessageRequest& box = lvtest::messages().Shown()[0];
        EXPECT_EQ(box.Caption, QStringLiteral("Error Loading JPEG File"));
        // The box begins with a fixed line, then a carriage return and the reason.
        EXPECT_TRUE(box.Text.startsWith(QStringLiteral("Unable to load image:\r"))) << box.Text.toStdString();
        EXPECT_TRUE(box.Text.contains(QLatin1String(c.reason))) << c.name << ": " << box.Text.toStdString();
        // A picture that fails to load leaves its slide as it was.
        EXPECT_EQ(slides[0]->FileName, path(QLatin1String(c.name)));
    }
}

// The second of three pictures cannot be read or written when Accept comes: the first slide has
// its new file, the others keep their pictures, the message names the file and the reason, and
// no partial or temporary file is left.
TEST_F(JPEGCompressionFormTest, APictureThatCannotBeReadOrWrittenStopsAcceptThere) {
    enum class Planted { Vanished, Damaged, TargetFolder };
    const struct {
        const char* name;
        Planted planted;
        const char* caption;
        const char* text; // the file and the reason
    } cases[] = {
        {"vanished", Planted::Vanished, "Error Loading JPEG File",
         "Unable to either load file %1/b.jpg:\rNo such file or directory"},
        {"damaged", Planted::Damaged, "Error Loading JPEG File",
         "Unable to either load file %1/b.jpg:\rJPEG error"},
        {"target is a folder", Planted::TargetFolder, "Error Writing JPEG File",
         "Unable to write file %1/b(30).jpg:\rIt is a folder, not a regular file."},
    };
    for (const auto& c : cases) {
        slides.clear();
        lvtest::messages().Reset();
        // The folder is emptied between cases, so a planted b(30).jpg folder or an earlier
        // a(30).jpg does not carry over.
        for (const QString& name : files()) {
            if (QFileInfo(path(name)).isDir())
                QDir(path(name)).removeRecursively();
            else
                QFile::remove(path(name));
        }
        const QString a = picture(QStringLiteral("a.jpg"), 80, 1);
        const QString b = picture(QStringLiteral("b.jpg"), 80, 2);
        const QString cFile = picture(QStringLiteral("c.jpg"), 80, 3);
        for (const QString& file : {a, b, cFile})
            slide(file);
        // Two threads, so the first and second pictures may be worked on at once.
        open(2);
        // The trial comes before the damage, so the failure appears only when Accept runs.
        tryAt(30);
        switch (c.planted) {
        case Planted::Vanished:
            QFile::remove(b);
            break;
        case Planted::Damaged:
            // b.jpg is cut to its first 500 bytes.
            lvtest::writeFile(b, lvtest::readFile(b).left(500));
            break;
        case Planted::TargetFolder:
            // A folder takes b's target name, so the write fails while the read succeeds.
            QDir().mkpath(path(QStringLiteral("b(30).jpg")));
            break;
        }
        const QStringList before = files();
        form->btnAccept->click();
        // The failure ends the run and the dialog closes as rejected.
        EXPECT_EQ(closed(), QDialog::Rejected) << c.name;

        // a.jpg comes before the failing b.jpg and keeps its new file at quality 30.
        EXPECT_EQ(slides[0]->FileName, path(QStringLiteral("a(30).jpg"))) << c.name;
        EXPECT_EQ(slides[1]->FileName, b) << c.name;
        EXPECT_EQ(slides[2]->FileName, cFile) << c.name;
        EXPECT_EQ(jpegQuality(lvtest::readFile(path(QStringLiteral("a(30).jpg")))), 30) << c.name;
        QStringList added = files();
        for (const QString& name : before)
            added.removeAll(name);
        // Only a(30).jpg is new: no partial b(30).jpg and no temporary file.
        EXPECT_EQ(added, QStringList{QStringLiteral("a(30).jpg")})
            << c.name << ": nothing else, no temporary file";
        ASSERT_EQ(lvtest::messages().Shown().size(), 1) << c.name;
        const TMessageRequest& box = lvtest::messages().Shown()[0];
        EXPECT_EQ(box.Caption, QLatin1String(c.caption)) << c.name;
        // %1 stands for the test folder's path.
        EXPECT_TRUE(box.Text.startsWith(QString::fromLatin1(c.text).arg(dir.path())))
            << box.Text.toStdString();
    }
}

TEST_F(JPEGCompressionFormTest, TryOnAPictureThatHasGoneClosesTheDialog) {
    const QString file = picture(QStringLiteral("gone.jpg"));
    slide(file);
    open();
    // Removed after the dialog has loaded it, so only Try finds it gone.
    QFile::remove(file);
    tryAt(40);
    EXPECT_EQ(closed(), QDialog::Rejected);
    ASSERT_EQ(lvtest::messages().Shown().size(), 1);
    EXPECT_EQ(lvtest::messages().Shown()[0].Caption, QStringLiteral("Error Loading JPEG File"));
    EXPECT_EQ(lvtest::messages().Shown()[0].Text, QStringLiteral("Unable to either load file ") + file +
                                                      QStringLiteral(":\rNo such file or directory"));
    // The failed trial leaves the slide on its file.
    EXPECT_EQ(slides[0]->FileName, file);
}

// Stop (the Cancel button while the pictures are written) after the first picture: the slides
// written so far have their files, the rest keep theirs, and no temporary file is left.
TEST_F(JPEGCompressionFormTest, StopWhileWritingKeepsWhatIsWrittenAndNothingElse) {
    // Forty pictures at 1024 x 768, so the run is still going when Stop is clicked.
    constexpr int kCount = 40;
    for (int i = 0; i < kCount; ++i)
        // Large enough that the run is still going when Stop comes.
        slide(picture(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0')), 80, static_cast<unsigned>(i),
                      QSize(1024, 768)));
    const QStringList before = files();
    // One thread, so pictures are written in order and the count written can be checked from the
    // front.
    open(1);
    tryAt(35);
    bool stopShown = false;
    // When the progress bar first reaches 1 while the run still goes, the Cancel button's caption
    // is recorded and the button clicked; the connection ends with the form.
    QObject::connect(form->pbProgress, &QProgressBar::valueChanged, form.get(),
                     [this, &stopShown](int value) {
                         if (value != 1 || !form->Running())
                             return;
                         stopShown = form->btnCancel->text() == QStringLiteral("&Stop");
                         form->btnCancel->click();
                     });
    form->btnAccept->click();
    // Accept returns while the pictures are still being written.
    EXPECT_TRUE(form->Running());
    EXPECT_FALSE(form->btnAccept->isEnabled());
    // The slider is locked during the run so the quality cannot change mid-run.
    EXPECT_FALSE(form->TrackBar1->isEnabled());
    EXPECT_EQ(closed(), QDialog::Rejected);
    EXPECT_TRUE(stopShown) << "Cancel reads Stop while the pictures are written";
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty()) << "Stop is no failure";

    int written = 0;
    // Counts the slides from the front whose files now end in "(35).jpg".
    while (written < kCount &&
           slides[static_cast<std::size_t>(written)]->FileName.endsWith(QLatin1String("(35).jpg")))
        ++written;
    // At least one picture was finished before Stop, but not all forty.
    EXPECT_GE(written, 1);
    EXPECT_LT(written, kCount) << "the run went on to the end";
    QStringList added = files();
    for (const QString& name : before)
        added.removeAll(name);
    // One new file per written slide, so no temporary file was left.
    EXPECT_EQ(added.size(), written) << added.join(' ').toStdString();
    for (int i = 0; i < kCount; ++i) {
        const TSlide& s = *slides[static_cast<std::size_t>(i)];
        // Each written slide's file was encoded at quality 35; the others keep their original
        // names.
        if (i < written)
            EXPECT_EQ(jpegQuality(lvtest::readFile(s.FileName)), 35) << i;
        else
            EXPECT_EQ(s.FileName, path(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0')))) << i;
    }
}

} // namespace
