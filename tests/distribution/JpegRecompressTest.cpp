// Re-encoding runs without the dialog: every picture written at the quality asked for (read back
// from the file's quantisation tables), in item order; a run ended by Stop or by a picture that
// cannot be read or written leaves the items before that point written, nothing after it, no
// temporary file, and the source pictures as they were.

#include "distribution/JpegRecompress.h"

#include "platform/JpegCodec.h"
#include "support/FileSizeLimit.h"
#include "support/PictureFixtures.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// SHA-1 of the file's whole content, so a source counts as unchanged only if every byte is the
// same. Timestamps play no part.
QByteArray checksum(const QString& path) {
    return QCryptographicHash::hash(lvtest::readFile(path), QCryptographicHash::Sha1);
}

// Each test gets its own temporary folder in `dir`. `sums` keeps one checksum per source, in item
// order, for expectSourcesKept to compare against after the run.
class JpegRecompressTest : public testing::Test {
protected:
    // count source pictures "p0.jpg" ... of 160 x 120 at quality 92, each with its target
    // "p0(40).jpg" ... beside it.
    std::vector<TJpegRecompressItem> makeItems(int count, QSize size = QSize(160, 120)) {
        // makeItems only appends to `sums`, so `sums[i]` matches `items[i]` only when `sums` was
        // empty beforehand. A test that builds items more than once must clear it first.
        std::vector<TJpegRecompressItem> items;
        for (int i = 0; i < count; ++i) {
            const QString source = dir.filePath(QStringLiteral("p%1.jpg").arg(i));
            // The seed `i` makes every picture different. Encoding at 92 keeps the sources above
            // every quality these fixture tests ask for, so each re-encoded target should come out
            // smaller.
            lvtest::writeFile(source, encodeJpeg(fixtures::photoLike(size.width(), size.height(), i), 92));
            items.push_back({source, dir.filePath(QStringLiteral("p%1(40).jpg").arg(i))});
            sums.append(checksum(source));
        }
        return items;
    }
    // Every file in the folder, temporary ones included.
    QStringList files(const QString& folder) const {
        // Folders are listed too, so a leftover directory is counted like a leftover file. Sorting
        // by name lets two listings be compared as lists.
        return QDir(folder).entryList(
            QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    void expectSourcesKept(const std::vector<TJpegRecompressItem>& items) const {
        // The loop stops at the shorter of the two lists, so only sources that had a checksum
        // recorded are compared.
        for (std::size_t i = 0; i < items.size() && i < static_cast<std::size_t>(sums.size()); ++i)
            EXPECT_EQ(checksum(items[i].Source), sums[static_cast<qsizetype>(i)]) << "source " << i;
    }

    // The folder and everything written into it are removed when the fixture is destroyed.
    QTemporaryDir dir;
    QList<QByteArray> sums;
};

TEST_F(JpegRecompressTest, ARunWritesEveryPictureAtTheQualityInItemOrder) {
    auto items = makeItems(12);
    // No thread count is given here; the stop test below passes one explicitly.
    TJpegRecompressRun run(items, 40);
    // The callbacks are guarded as if they may run on a thread other than the test's. `reports`
    // sits behind the mutex, and the finish count is atomic.
    std::mutex mutex;
    QList<int> reports;
    std::atomic<int> finished{0};
    // `written` is the running count, so a run of 12 in order should report exactly 1, 2, …, 12.
    run.OnWritten = [&](int written) {
        const std::lock_guard lock(mutex);
        reports.append(written);
    };
    run.OnFinished = [&] { ++finished; };
    run.Start();
    run.Wait();

    EXPECT_EQ(run.End(), TJpegRunEnd::Done);
    EXPECT_EQ(run.Written(), 12);
    EXPECT_EQ(finished, 1);
    QList<int> expected;
    for (int i = 1; i <= 12; ++i)
        expected.append(i);
    EXPECT_EQ(reports, expected) << "one report a picture, in order";
    for (int i = 0; i < 12; ++i) {
        const TJpegRecompressItem& item = items[static_cast<std::size_t>(i)];
        const QByteArray written = lvtest::readFile(item.Target);
        EXPECT_EQ(jpegQuality(written), 40) << item.Target.toStdString();
        EXPECT_LT(written.size(), QFileInfo(item.Source).size()) << "smaller at a lower quality";
        const DecodedPicture decoded = decodeJpeg(written);
        ASSERT_TRUE(decoded.isLoaded()) << decoded.error.toStdString();
        EXPECT_EQ(decoded.image.size(), QSize(160, 120));
        // This bounds how far the re-encoded pixels may drift from the decoded source. It catches
        // a wrong or shifted picture, not ordinary loss at the lower quality.
        EXPECT_LE(fixtures::maxDifference(decoded.image, decodeJpeg(lvtest::readFile(item.Source)).image),
                  96);
    }
    expectSourcesKept(items);
    // Twelve sources plus twelve targets. Any temporary file left in the folder would raise the
    // count above 24.
    EXPECT_EQ(files(dir.path()).size(), 24) << files(dir.path()).join(' ').toStdString();
}

TEST_F(JpegRecompressTest, StopHalfwayLeavesEveryFinishedFileAndNoTemporaryOne) {
    // The same scenario runs with one thread and with four. Sources keep their names between
    // rounds, so the checksums are cleared and any target left by the previous round is removed
    // before this round counts files.
    for (const int threads : {1, 4}) {
        sums.clear();
        auto items = makeItems(10);
        for (const auto& item : items)
            QFile::remove(item.Target);
        TJpegRecompressRun run(items, 30, threads);
        // Stop is called from inside the report of the fourth picture. With four threads, pictures
        // already being encoded past the fourth must still never reach their targets, because
        // exactly 4 are expected.
        run.OnWritten = [&run](int written) {
            if (written == 4)
                run.Stop();
        };
        run.Start();
        run.Wait();
        EXPECT_EQ(run.End(), TJpegRunEnd::Stopped) << threads << " threads";
        EXPECT_EQ(run.Written(), 4) << threads << " threads";
        for (int i = 0; i < 10; ++i) {
            const QString& target = items[static_cast<std::size_t>(i)].Target;
            if (i < 4)
                EXPECT_EQ(jpegQuality(lvtest::readFile(target)), 30) << i;
            else
                EXPECT_FALSE(QFileInfo::exists(target)) << i;
        }
        // Ten sources plus the four targets written before Stop.
        EXPECT_EQ(files(dir.path()).size(), 14)
            << "ten sources, four new files: " << files(dir.path()).join(' ').toStdString();
        expectSourcesKept(items);
    }
}

TEST_F(JpegRecompressTest, ARunDestroyedWhileItWritesLeavesOnlyWholeFiles) {
    auto items = makeItems(16);
    {
        // The run goes out of scope right after Start, with no Wait. Its destruction must bring
        // the writing to an end before the checks below look at the folder.
        TJpegRecompressRun run(items, 50, 4);
        run.Start();
    }
    int written = 0;
    // `written` is the length of the longest run of existing targets from the first item. Any
    // target beyond that run means pictures were finished out of order.
    while (written < 16 && QFileInfo::exists(items[static_cast<std::size_t>(written)].Target))
        ++written;
    for (int i = 0; i < 16; ++i) {
        const QString& target = items[static_cast<std::size_t>(i)].Target;
        if (i < written)
            EXPECT_EQ(jpegQuality(lvtest::readFile(target)), 50) << i;
        else
            EXPECT_FALSE(QFileInfo::exists(target)) << i << ": written out of order";
    }
    // Sixteen sources plus the prefix of finished targets. Anything more is a partial or temporary
    // file.
    EXPECT_EQ(files(dir.path()).size(), 16 + written) << files(dir.path()).join(' ').toStdString();
}

// The third of five pictures cannot be read or written: the first two are written, nothing after
// them, the third's target stays what it was, and no temporary file is left.
TEST_F(JpegRecompressTest, APictureThatCannotBeReadOrWrittenEndsTheRunThere) {
    // Each value is one way the third item is broken: its source, or the place its target must go.
    enum class Planted {
        Vanished,
        Damaged,
        NotJpeg,
        TargetFolder,
        TargetFifo,
        ReadOnlyFolder,
        FullDisc,
        TargetIsSource
    };
    const struct {
        const char* name;
        Planted planted;
        TJpegRunEnd end;
        const char* reason;
    } cases[] = {
        {"vanished source", Planted::Vanished, TJpegRunEnd::LoadFailed, "No such file or directory"},
        {"damaged source", Planted::Damaged, TJpegRunEnd::LoadFailed, "JPEG error"},
        {"not a JPEG", Planted::NotJpeg, TJpegRunEnd::LoadFailed, "JPEG error: not a JPEG file"},
        {"target is a folder", Planted::TargetFolder, TJpegRunEnd::WriteFailed,
         "It is a folder, not a regular file."},
        {"target is a FIFO", Planted::TargetFifo, TJpegRunEnd::WriteFailed,
         "It is a named pipe, not a regular file."},
        {"read-only folder", Planted::ReadOnlyFolder, TJpegRunEnd::WriteFailed, "ermission denied"},
        {"full disc", Planted::FullDisc, TJpegRunEnd::WriteFailed, "File too large"},
        {"target is a source", Planted::TargetIsSource, TJpegRunEnd::WriteFailed,
         "It is the source picture of a slide."},
    };
    for (const auto& c : cases) {
        if (c.planted == Planted::ReadOnlyFolder && geteuid() == 0)
            continue; // permissions do not bind root; the other write failures do
        QTemporaryDir caseDir;
        ASSERT_TRUE(caseDir.isValid());
        sums.clear();
        std::vector<TJpegRecompressItem> items;
        for (int i = 0; i < 5; ++i) {
            // The third picture is the largest, so that a file-size limit can stop it alone.
            const QSize size = i == 2 ? QSize(480, 360) : QSize(96, 64);
            const QString source = caseDir.filePath(QStringLiteral("p%1.jpg").arg(i));
            lvtest::writeFile(source, encodeJpeg(fixtures::photoLike(size.width(), size.height(), i), 95));
            items.push_back({source, caseDir.filePath(QStringLiteral("p%1(20).jpg").arg(i))});
        }
        TJpegRecompressItem& third = items[2];
        const QByteArray oldTarget("the old re-encoded picture");
        // `watched` is the folder whose listing is compared before and after the run. For
        // ReadOnlyFolder it becomes the locked subfolder that holds the third target.
        QString watched = caseDir.path();
        switch (c.planted) {
        case Planted::Vanished:
            QFile::remove(third.Source);
            break;
        case Planted::Damaged:
            // Keeps only the first 600 bytes of the source, so the file begins like a JPEG but
            // ends early.
            lvtest::writeFile(third.Source, lvtest::readFile(third.Source).left(600));
            break;
        case Planted::NotJpeg:
            fixtures::positionCoded().save(third.Source, "PNG");
            break;
        case Planted::TargetFolder:
            QDir().mkpath(third.Target);
            break;
        case Planted::TargetFifo:
            ASSERT_EQ(mkfifo(QFile::encodeName(third.Target).constData(), 0644), 0);
            break;
        case Planted::ReadOnlyFolder:
            watched = caseDir.filePath(QStringLiteral("locked"));
            // The old target is written before the chmod on the next line takes write permission
            // away from its folder.
            third.Target = watched + QStringLiteral("/p2(20).jpg");
            lvtest::writeFile(third.Target, oldTarget);
            ASSERT_EQ(chmod(QFile::encodeName(watched).constData(), 0555), 0);
            break;
        case Planted::FullDisc:
        case Planted::TargetIsSource:
            lvtest::writeFile(third.Target, oldTarget);
            break;
        }
        // The old target is replaced by a link to the first source. Writing the third target would
        // therefore reach `items[0].Source`, and the checksum check at the end would catch that.
        if (c.planted == Planted::TargetIsSource) {
            QFile::remove(third.Target);
            ASSERT_TRUE(QFile::link(items[0].Source, third.Target));
        }
        // Checksums are taken after planting, so they describe the sources as the run finds them.
        for (const auto& item : items)
            sums.append(checksum(item.Source));
        // This listing is taken after planting, so the planted folder, pipe or old target count as
        // already there.
        const QStringList before = files(watched);

        TJpegRecompressRun run(items, 20, 3);
        {
            // The limit object lives only in this block. Whatever it restricts is lifted once Wait
            // returns, before the test reads files back.
            std::unique_ptr<lvtest::TFileSizeLimit> limit;
            if (c.planted == Planted::FullDisc) {
                // Room for the small pictures, not for the third.
                const auto small = RecompressJpeg(items[0].Source, 20).Bytes.size();
                const auto large = RecompressJpeg(third.Source, 20).Bytes.size();
                ASSERT_GT(large, 4 * small) << c.name;
                limit = std::make_unique<lvtest::TFileSizeLimit>(static_cast<rlim_t>(2 * small));
            }
            run.Start();
            run.Wait();
        }
        // Write permission is given back so the temporary folder can be removed afterwards.
        if (c.planted == Planted::ReadOnlyFolder)
            chmod(QFile::encodeName(watched).constData(), 0755);

        EXPECT_EQ(run.End(), c.end) << c.name;
        EXPECT_EQ(run.Written(), 2) << c.name;
        // Only a fragment of the reason is matched. For example, "ermission denied" is found
        // whatever the case of its first letter.
        EXPECT_TRUE(run.Error().contains(QLatin1String(c.reason)))
            << c.name << ": " << run.Error().toStdString();
        for (int i : {0, 1})
            EXPECT_EQ(jpegQuality(lvtest::readFile(items[static_cast<std::size_t>(i)].Target)), 20) << c.name;
        for (int i : {3, 4})
            EXPECT_FALSE(QFileInfo::exists(items[static_cast<std::size_t>(i)].Target)) << c.name << " " << i;
        switch (c.planted) {
        case Planted::TargetFolder:
            EXPECT_TRUE(QFileInfo(third.Target).isDir()) << c.name;
            break;
        case Planted::TargetFifo: {
            struct stat st {};
            EXPECT_EQ(lstat(QFile::encodeName(third.Target).constData(), &st), 0);
            EXPECT_TRUE(S_ISFIFO(st.st_mode)) << c.name;
            break;
        }
        case Planted::ReadOnlyFolder:
        case Planted::FullDisc:
            EXPECT_EQ(lvtest::readFile(third.Target), oldTarget) << c.name;
            break;
        default:
            break;
        }
        // The first two targets are new; nothing else appeared, in particular no temporary file.
        QStringList after = files(watched);
        // Only the case folder gains the first two targets. The locked subfolder must list exactly
        // what it held before.
        if (watched == caseDir.path())
            for (int i : {0, 1})
                after.removeAll(QFileInfo(items[static_cast<std::size_t>(i)].Target).fileName());
        EXPECT_EQ(after, before) << c.name;
        if (c.planted != Planted::Vanished && c.planted != Planted::Damaged && c.planted != Planted::NotJpeg)
            expectSourcesKept(items);
    }
}

TEST(RecompressJpeg, KeepsThePictureUprightAndSaysWhyItFails) {
    QTemporaryDir dir;
    const QImage picture = fixtures::photoLike(64, 48, 7);
    const QString file = lvtest::writeFile(dir.filePath(QStringLiteral("a.jpg")), encodeJpeg(picture, 90));
    // RecompressJpeg returns the encoded bytes or an error and writes no file itself.
    const TRecompressedJpeg result = RecompressJpeg(file, 75);
    ASSERT_TRUE(result.Ok()) << result.Error.toStdString();
    EXPECT_EQ(jpegQuality(result.Bytes), 75);
    EXPECT_EQ(decodeJpeg(result.Bytes).image.size(), QSize(64, 48));

    // A camera's picture stored sideways with an orientation tag comes out stored upright.
    const QString turned = lvtest::writeFile(dir.filePath(QStringLiteral("turned.jpg")),
                                             fixtures::withExifOrientation(encodeJpeg(picture, 90), 6));
    const TRecompressedJpeg upright = RecompressJpeg(turned, 75);
    ASSERT_TRUE(upright.Ok()) << upright.Error.toStdString();
    // The stored frame size and the decoded size are both checked. This shows the pixels
    // themselves were turned, not merely tagged.
    EXPECT_EQ(jpegPictureSize(upright.Bytes), QSize(48, 64));
    EXPECT_EQ(decodeJpeg(upright.Bytes).image.size(), QSize(48, 64));

    const QString fifo = dir.filePath(QStringLiteral("pipe.jpg"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    // A named pipe with no writer is refused with an error that names it as a FIFO, and no bytes
    // are returned.
    const TRecompressedJpeg fromPipe = RecompressJpeg(fifo, 75);
    EXPECT_FALSE(fromPipe.Ok());
    EXPECT_TRUE(fromPipe.Error.contains(QLatin1String("FIFO"))) << fromPipe.Error.toStdString();
    EXPECT_TRUE(fromPipe.Bytes.isEmpty());
}

} // namespace
