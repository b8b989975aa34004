// The catalogue of generated videos: videos.ini's text, the comma-text quoting, dropped and
// renumbered entries, out-of-date marks, and what odd files do to the reader.

#include "distribution/VideoIni.h"

#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each test gets a fresh temporary directory, so files and videos.ini never carry over between
// tests. The fixed base time makes modification times exact offsets that the out-of-date cases can
// compare.
class VideoCatalogue : public ::testing::Test {
protected:
    // A file at path whose last-write time is base + seconds.
    QString fileAt(const QString& name, int seconds) {
        const QString path = lvtest::writeFile(dir.filePath(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        // Qt's setFileTime works only on an open file, which is why the file is opened just above.
        EXPECT_TRUE(file.setFileTime(base.addSecs(seconds), QFileDevice::FileModificationTime));
        return path;
    }

    // Builds a heap record for Add, which takes it through a unique_ptr; Selected, VideoPath and
    // ShowPath are the three values written on each catalogue line.
    std::unique_ptr<TVideoRecord> record(bool selected, const QString& video, const QString& show) {
        auto r = std::make_unique<TVideoRecord>();
        r->Selected = selected;
        r->VideoPath = video;
        r->ShowPath = show;
        return r;
    }

    // The catalogue lives in "My Slide Shows" under the directory given to TVideoList, not in the
    // directory itself.
    QString ini() const { return dir.filePath(QStringLiteral("My Slide Shows/videos.ini")); }
    QByteArray text() const { return lvtest::readFile(ini()); }

    QTemporaryDir dir;
    const QDateTime base = QDateTime(QDate(2024, 5, 6), QTime(10, 0, 0));
};

// Add writes the file at once, so the text checked after the block holds every section. Load's
// number picks the section's suffix: here 1 gives MPEG, 0 gives AVI and 7 gives WMV. Keys count
// from 1 within each section, and sections are separated by one blank line.
TEST_F(VideoCatalogue, FileTextByteForByte) {
    const QString video = fileAt(QStringLiteral("Video DVD PAL/My \"Trip\".mpg"), 0);
    const QString show = fileAt(QStringLiteral("shows/My Trip.sho"), 0);
    const QString plain = fileAt(QStringLiteral("v.mpg"), 0);
    const QString plainShow = fileAt(QStringLiteral("s.sho"), 0);
    {
        TVideoList list(dir.path());
        // The constructor alone creates the "My Slide Shows" folder, before anything is loaded or
        // saved.
        EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("My Slide Shows"))).isDir());
        list.Load(QStringLiteral("Video DVD PAL"), 1);
        EXPECT_EQ(list.Section(), QStringLiteral("Video DVD PAL MPEG"));
        EXPECT_EQ(list.Add(record(true, video, show)), 0);
        EXPECT_EQ(list.Add(record(false, plain, plainShow)), 1);
        list.Load(QStringLiteral("Video VCD NTSC"), 0);
        list.Add(record(false, plain, plainShow));
        list.Load(QStringLiteral("Video FullScr"), 7);
        list.Add(record(true, plain, plainShow));
    }
    // The expected text doubles each quote inside the quoted path, the same way CommaText writes
    // it.
    const QString video2 = QString(video).replace(QLatin1String("\""), QLatin1String("\"\""));
    const QByteArray expected = "[Video DVD PAL MPEG]\n"
                                "1=Y,\"" +
                                video2.toUtf8() + "\",\"" + show.toUtf8() +
                                "\"\n"
                                "2=N," +
                                plain.toUtf8() + "," + plainShow.toUtf8() +
                                "\n"
                                "\n"
                                "[Video VCD NTSC AVI]\n"
                                "1=N," +
                                plain.toUtf8() + "," + plainShow.toUtf8() +
                                "\n"
                                "\n"
                                "[Video FullScr WMV]\n"
                                "1=Y," +
                                plain.toUtf8() + "," + plainShow.toUtf8() + "\n";
    EXPECT_EQ(text(), expected);
}

// An item is quoted when it holds a blank, comma, quote or tab, while non-ASCII letters such as é
// stay bare. A single empty item becomes "" so that it reads back as one item, unlike the empty
// string, which splits to no items at all.
TEST_F(VideoCatalogue, QuotingRule) {
    struct Case {
        QStringList items;
        QString text;
    };
    const Case cases[] = {
        {{"Y", "/v/a.mpg", "/s/a.sho"}, "Y,/v/a.mpg,/s/a.sho"},
        {{"Y", "/My Videos/a.mpg", "/s/a.sho"}, R"(Y,"/My Videos/a.mpg",/s/a.sho)"},
        {{"N", "/v/a,b.mpg", "/s/say \"hi\".sho"}, R"(N,"/v/a,b.mpg","/s/say ""hi"".sho")"},
        {{"N", "/v/tab\there.mpg", "/s/é.sho"}, "N,\"/v/tab\there.mpg\",/s/é.sho"},
        {{"Y", "", ""}, "Y,,"},
        {{""}, "\"\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommaText(c.items), c.text);
        // Every written form must also split back to exactly the items it came from.
        EXPECT_EQ(SplitCommaText(c.text), c.items) << c.text.toStdString();
    }
}

// How comma text that this program did not write splits: blanks separate unquoted items, text
// after a closing quote starts a new item, an unclosed quote runs to the end.
TEST_F(VideoCatalogue, CommaTextReading) {
    struct Case {
        QString text;
        QStringList items;
    };
    // Tracing the first case: the unquoted blank in "/a b.mpg" ends an item, giving four items.
    // Blanks around items are trimmed, a trailing comma yields one empty last item, and an empty
    // line yields none.
    const Case cases[] = {
        {"1=Y,/a b.mpg,/c.sho", {"1=Y", "/a", "b.mpg", "/c.sho"}},
        {"  1=N , /a.mpg ,  /c.sho  ", {"1=N", "/a.mpg", "/c.sho"}},
        {R"(1=Y,"/a"x,/c)", {"1=Y", "/a", "x", "/c"}},
        {R"(1=Y,"/a b)", {"1=Y", "/a b"}},
        {"1=Y,", {"1=Y", ""}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCommaText(c.text), c.items) << c.text.toStdString();
}

// The second of three entries names a deleted video: it is dropped on loading and the rest are
// numbered from 1 at the next save; blank lines, comments and other sections stay as they were.
TEST_F(VideoCatalogue, MissingVideoDroppedAndKeysRenumbered) {
    const QString a = fileAt(QStringLiteral("a.mpg"), 0);
    const QString c = fileAt(QStringLiteral("c.mpg"), 0);
    const QString gone = dir.filePath(QStringLiteral("b.mpg"));
    // The lines before the video section end in CRLF and include a comment and another section.
    // The section header is all lower case, yet Load finds it by the proper-cased name.
    lvtest::writeFile(ini(), "; made by hand\r\n"
                             "[Other]\r\n"
                             "x = 1\r\n"
                             "\r\n"
                             "[video svcd pal mpeg]\n"
                             "1=Y," +
                                 a.toUtf8() +
                                 ",/s/a.sho\n"
                                 "2=Y," +
                                 gone.toUtf8() +
                                 ",/s/b.sho\n"
                                 "7=N," +
                                 c.toUtf8() + ",/s/c.sho\n");
    TVideoList list(dir.path());
    // Only the entries whose video exists are loaded, so the entry for b.mpg is dropped. The key 7
    // plays no part in the order, which is the file's line order.
    list.Load(QStringLiteral("Video SVCD PAL"), 1);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Item(0)->VideoPath, a);
    EXPECT_TRUE(list.Item(0)->Selected);
    EXPECT_EQ(list.Item(1)->VideoPath, c);
    EXPECT_FALSE(list.Item(1)->Selected);
    list.Save();
    // The untouched lines keep their CRLF endings and text. The section header is rewritten in its
    // proper case, and the former key 7 becomes 2.
    EXPECT_EQ(text(), "; made by hand\r\n"
                      "[Other]\r\n"
                      "x = 1\r\n"
                      "\r\n"
                      "[Video SVCD PAL MPEG]\n"
                      "1=Y," +
                          a.toUtf8() +
                          ",/s/a.sho\n"
                          "2=N," +
                          c.toUtf8() + ",/s/c.sho\n");
}

// Whichever videos of four are gone, the rest keep their order and are numbered 1, 2, ... by the
// next save; the file's own keys (gaps, any order) do not matter.
TEST_F(VideoCatalogue, RenumberingTable) {
    struct Case {
        const char* gone; // which of videos a..d are deleted
        const char* kept;
    };
    // Keys are written in the order 3, 1, 10, x, including one that is not a number, and the
    // output still follows file order. With "abcd" all four are gone, and the file is left with no
    // section at all.
    const Case cases[] = {{"", "abcd"}, {"b", "acd"}, {"a", "bcd"}, {"d", "abc"}, {"ac", "bd"}, {"abcd", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gone);
        QByteArray section = "[Video VCD PAL MPEG]\n";
        const char* keys[] = {"3", "1", "10", "x"};
        for (int i = 0; i < 4; ++i) {
            const QString name = QString(QChar(u'a' + i)) + QStringLiteral(".mpg");
            const bool gone = std::strchr(c.gone, 'a' + i) != nullptr;
            if (gone)
                QFile::remove(dir.filePath(name)); // made by an earlier case
            const QString video = gone ? dir.filePath(name) : fileAt(name, 0);
            section += QByteArray(keys[i]) + "=N," + video.toUtf8() + ",\n";
        }
        lvtest::writeFile(ini(), section);
        TVideoList list(dir.path());
        list.Load(QStringLiteral("Video VCD PAL"), 1);
        list.Save();
        QByteArray expected;
        for (int i = 0; c.kept[i] != 0; ++i)
            expected += QByteArray::number(i + 1) + "=N," +
                        dir.filePath(QString(QChar(c.kept[i])) + QStringLiteral(".mpg")).toUtf8() + ",\n";
        // With nothing kept, the expected text is an empty file, not a bare header.
        EXPECT_EQ(text(), expected.isEmpty() ? QByteArray() : "[Video VCD PAL MPEG]\n" + expected);
    }
}

// Out of date compares the packed dates, which step in two seconds.
TEST_F(VideoCatalogue, OutOfDate) {
    struct Case {
        const char* what;
        int videoSeconds;
        int showSeconds; // -1: no show file
        bool outOfDate;
    };
    // The two-second steps decide these cases. A show at +2 s falls in a later step than a video
    // at 0 and is out of date, while +1 s lands in the same step and is not. A missing show file
    // never marks its entry.
    const Case cases[] = {
        {"show saved after the video", 0, 2, true},
        {"show saved long after", 0, 3600, true},
        {"video made after the show", 10, 0, false},
        {"same two-second step", 0, 1, false},
        {"show missing", 0, -1, false},
    };
    TVideoList list(dir.path());
    list.Load(QStringLiteral("Video MONITOR"), 2);
    for (const Case& c : cases) {
        const QString show = c.showSeconds < 0
                                 ? dir.filePath(QStringLiteral("none.sho"))
                                 : fileAt(QLatin1String(c.what) + QStringLiteral(".sho"), c.showSeconds);
        list.Add(record(false, fileAt(QLatin1String(c.what) + QStringLiteral(".mpg"), c.videoSeconds), show));
    }
    // Loading again rereads the saved entries, and OutOfDate is worked out then from the files'
    // times, in the order they were added.
    list.Load(QStringLiteral("Video MONITOR"), 2);
    ASSERT_EQ(list.Count(), int(std::size(cases)));
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list.Item(i)->OutOfDate, cases[i].outOfDate) << cases[i].what;
}

// The video has no show path, an empty string, and is still kept.
TEST_F(VideoCatalogue, TicksSurviveFormatSwitch) {
    const QString v = fileAt(QStringLiteral("v.mpg"), 0);
    TVideoList list(dir.path());
    list.Load(QStringLiteral("Video DVD NTSC"), 1);
    list.Add(record(false, v, QString()));
    list.Item(0)->Selected = true; // ticked in the window, not yet saved
    // Switching to format 0 reads another section, which holds nothing, yet the tick set in memory
    // on the format-1 entry is still there after switching back.
    list.Load(QStringLiteral("Video DVD NTSC"), 0);
    EXPECT_EQ(list.Count(), 0);
    list.Load(QStringLiteral("Video DVD NTSC"), 1);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_TRUE(list.Item(0)->Selected);
}

// The Video Center clears the catalogue when it closes and lets it go afterwards: the entries
// saved by the first stay in the file, whatever the second finds.
TEST_F(VideoCatalogue, ClearingKeepsTheSectionAndNothingIsSavedAfterIt) {
    // Add has already written the entry. Neither Clear, nor a Save after it, nor the list's
    // destruction changes the file, and a later list loads the entry again.
    const QString v = fileAt(QStringLiteral("Trip.mpg"), 0);
    const QByteArray saved = "[Video MONITOR MPEG]\n1=N," + v.toUtf8() + ",\n";
    {
        TVideoList list(dir.path());
        list.Load(QStringLiteral("Video MONITOR"), 1);
        list.Add(record(false, v, QString()));
        EXPECT_EQ(text(), saved);
        list.Clear();
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(text(), saved);
        list.Save();
        EXPECT_EQ(text(), saved) << "a cleared list has no section to save";
    }
    EXPECT_EQ(text(), saved) << "the list's end saves nothing over it";
    TVideoList again(dir.path());
    again.Load(QStringLiteral("Video MONITOR"), 1);
    ASSERT_EQ(again.Count(), 1);
    EXPECT_EQ(again.Item(0)->VideoPath, v);
}

TEST_F(VideoCatalogue, PathsWithBlanksAndOtherScriptsRoundTrip) {
    // The double and trailing blanks need quoting to survive, and the three paths cover ASCII,
    // Latin letters and CJK text.
    const QString blanks = fileAt(QStringLiteral("My Videos/a  b .mpg"), 0);
    const QString western = fileAt(QStringLiteral("Vidéos/ça.mpg"), 0);
    const QString eastern = fileAt(QStringLiteral("映像/旅行.mpg"), 0);
    {
        TVideoList list(dir.path());
        list.Load(QStringLiteral("Video VCD PAL"), 1);
        for (const QString& v : {blanks, western, eastern})
            list.Add(record(true, v, v + QStringLiteral(" show.sho")));
    }
    const QByteArray bytes = text();
    // é and ç fit in one byte each, so the path appears as single-byte text. The CJK path cannot,
    // so it is written in UTF-8, and both forms must read back to the same QString.
    EXPECT_TRUE(bytes.contains(QStringLiteral("Vidéos/ça.mpg").toLatin1())) << "Windows-1252 when it fits";
    EXPECT_TRUE(bytes.contains(QStringLiteral("映像/旅行.mpg").toUtf8())) << "else UTF-8";
    TVideoList list(dir.path());
    list.Load(QStringLiteral("Video VCD PAL"), 1);
    ASSERT_EQ(list.Count(), 3);
    int i = 0;
    for (const QString& v : {blanks, western, eastern}) {
        EXPECT_EQ(list.Item(i)->VideoPath, v);
        EXPECT_EQ(list.Item(i)->ShowPath, v + QStringLiteral(" show.sho"));
        ++i;
    }
}

// Deleting the last video removes its file and thumbnail, and its section with it.
TEST_F(VideoCatalogue, EmptyListLeavesNoSection) {
    // The thumbnail is the video's name with only its last extension swapped for .bmp, so
    // trip.bmp, with one suffix fewer, is not touched.
    const QString v = fileAt(QStringLiteral("trip.v1.mpg"), 0);
    const QString thumbnail = lvtest::writeFile(dir.filePath(QStringLiteral("trip.v1.bmp")));
    const QString keep = lvtest::writeFile(dir.filePath(QStringLiteral("trip.bmp")));
    lvtest::writeFile(ini(), "[Other]\nx=1\n");
    TVideoList list(dir.path());
    list.Load(QStringLiteral("Video DVD PAL"), 1);
    list.Add(record(true, v, QString()));
    // A blank line is added after the existing section before the new one is appended.
    EXPECT_EQ(text(), "[Other]\nx=1\n\n[Video DVD PAL MPEG]\n1=Y," + v.toUtf8() + ",\n");
    list.DeleteVideo(list.Item(0));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(QFileInfo::exists(v));
    EXPECT_FALSE(QFileInfo::exists(thumbnail));
    EXPECT_TRUE(QFileInfo::exists(keep));
    // Once the last entry is deleted its section goes, but the blank line added before it stays.
    EXPECT_EQ(text(), "[Other]\nx=1\n\n");
}

// Files no program of ours wrote: a line of a megabyte, binary bytes, lines without "=" or with
// too few items. Nothing crashes, the readable entry loads, and the unreadable lines of other
// sections are written back as they were.
TEST_F(VideoCatalogue, OddFilesAreReadSafely) {
    const QString v = fileAt(QStringLiteral("v.mpg"), 0);
    // The explicit length of 14 keeps the embedded zero bytes, which a plain C-string constructor
    // would stop at.
    QByteArray binary("\x00\xff\xfe[\x01\x02]=\x00,\"\"\"", 14);
    const QByteArray other = "[Junk]\n" + QByteArray(1 << 20, 'x') + "\n" + binary + "\n";
    // Lines with no "=", an empty value, or one item are skipped. Entries 3 and 4 name paths of
    // binary bytes or a megabyte of "y" that exist as no file, so they drop like any missing
    // video. Only entry 5 loads.
    lvtest::writeFile(ini(), other +
                                 "[Video FullScr MPEG2 MPEG]\n"
                                 "no equals sign here\n"
                                 "1=\n"
                                 "2=Y\n"
                                 "3=Y," +
                                 binary +
                                 "\n"
                                 "4=Y," +
                                 QByteArray(1 << 20, 'y') +
                                 "\n"
                                 "5=N," +
                                 v.toUtf8() + ",\n");
    TVideoList list(dir.path());
    list.Load(QStringLiteral("Video FullScr MPEG2"), 1);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Item(0)->VideoPath, v);
    EXPECT_TRUE(list.Item(0)->ShowPath.isEmpty());
    list.Save();
    // The Junk section, with its megabyte line and binary bytes, comes back byte for byte. The
    // video section is rewritten after a blank line, numbered from 1.
    EXPECT_EQ(text(), other + "\n[Video FullScr MPEG2 MPEG]\n1=N," + v.toUtf8() + ",\n");
}

// No videos.ini exists, so Load yields nothing and Save, with nothing to write, creates no file.
TEST_F(VideoCatalogue, MissingFileIsAnEmptyCatalogue) {
    TVideoList list(dir.path());
    list.Load(QStringLiteral("Video DVD PAL"), 1);
    EXPECT_EQ(list.Count(), 0);
    list.Save();
    EXPECT_FALSE(QFileInfo::exists(ini())) << "nothing to write, no file";
}

} // namespace
