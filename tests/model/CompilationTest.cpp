// Compilation files and play lists: the lines written, the reading rules, the names shows get on
// the disc, and damaged files (binary, endless lines, wrong line ends, too large, missing).

#include "model/Compilation.h"

#include "base/TextCodec1252.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A looping compilation of two shows, only the first marked; the tests compare against it.
TCompilation holiday() {
    TCompilation compilation;
    compilation.Loop = true;
    compilation.Items = {{QStringLiteral("/a/trip.sho"), true}, {QStringLiteral("/b/party.bld"), false}};
    return compilation;
}

// The loop line, *Y or *N from Loop, comes first; each item then gets 1 or 0 for its mark followed
// by its path. An empty compilation is the loop line alone.
TEST(Compilation, TheFileHoldsTheLoopLineThenOneLinePerShowEachEndingInCrLf) {
    EXPECT_EQ(CompilationText(holiday()), QByteArray("*Y\r\n1/a/trip.sho\r\n0/b/party.bld\r\n"));
    EXPECT_EQ(CompilationText(TCompilation()), QByteArray("*N\r\n"));
    EXPECT_EQ(ReadCompilationText(CompilationText(holiday())), holiday());
}

TEST(Compilation, ReadingFollowsTheLineRules) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool loop;
        QList<TCompilationItem> items;
    };
    // The NUL case passes its length, 20, because a C string would end at the NUL and lose the
    // second line.
    const std::vector<Case> cases{
        {"loop line anywhere, the last wins", "1/a.sho\r\n*N\r\n*Y\r\n", true, {{"/a.sho", true}}},
        {"only Y loops", "*y\r\n", false, {}},
        {"a bare star", "*\r\n", false, {}},
        {"a blank line is an empty item", "*N\r\n\r\n0/b.sho\r\n", false, {{"", false}, {"/b.sho", false}}},
        {"anything but 1 is unmarked",
         "2/c.sho\r\nx/d.sho\r\n",
         false,
         {{"/c.sho", false}, {"/d.sho", false}}},
        {"LF line ends", "*Y\n1/a.sho\n", true, {{"/a.sho", true}}},
        {"no line end after the last line", "*Y\r\n1/a.sho", true, {{"/a.sho", true}}},
        {"empty file", "", false, {}},
        {"a NUL byte drops its line", QByteArray("1/a\0b.sho\r\n1/c.sho\r\n", 20), false, {{"/c.sho", true}}},
        {"an endless line is dropped",
         "1/" + QByteArray(kMaxLineLength + 10, 'x') + "\r\n0/d.sho\r\n",
         false,
         {{"/d.sho", false}}},
    };
    // SCOPED_TRACE names the failing case in the report.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TCompilation read = ReadCompilationText(c.bytes);
        EXPECT_EQ(read.Loop, c.loop);
        EXPECT_EQ(read.Items, c.items);
    }
}

// The Cyrillic names do not fit Windows-1252, so the mixed compilation must still read back equal
// through UTF-8.
TEST(Compilation, TextOutsideWindows1252IsStoredAsUtf8AndReadBack) {
    TCompilation compilation;
    compilation.Items = {{QStringLiteral("/fotos/Fête.sho"), true},
                         {QStringLiteral("/фото/день.sho"), false}};
    EXPECT_EQ(ReadCompilationText(CompilationText(compilation)), compilation);
    TCompilation latin;
    latin.Items = {{QStringLiteral("/fotos/Fête.sho"), true}};
    // Every character fits Windows-1252: one byte for the ê.
    EXPECT_TRUE(CompilationText(latin).contains('\xEA'));
    EXPECT_EQ(ReadCompilationText(CompilationText(latin)), latin);
}

// Inputs the fuzzer found: what reads must write back and read the same.
TEST(Compilation, DamagedTextReadsBackTheSameOnceWritten) {
    // Damaged input need not write back to its own bytes: only the read of the written text must
    // equal the first read.
    const QByteArray cases[] = {
        QByteArray("*N\x0d\x0aY\x5c..\x5c..\x5c\x09:m6u\xabLK\xa3"
                   "etc\x5cpasswd\x0d\x0aN\xe2:u\xc8\xe6R\x90 D:"),
        // A mark beyond the first plane (two UTF-16 units) is taken off whole.
        QByteArray("*Y\r\xf3\xa6\xa3\x8bg0p\\,lribpd.\r\n\xf3\xa6\xa3\x8bgtp\\N\\\\\xf3\xa4\xa3\x8bg*"),
    };
    for (const QByteArray& bytes : cases) {
        const TCompilation read = ReadCompilationText(bytes);
        const QByteArray written = CompilationText(read);
        // A failure shows the written bytes in hex.
        EXPECT_EQ(ReadCompilationText(written), read) << written.toHex(' ').toStdString();
    }
}

// A written file reads back equal. Each refusal must leave the caller's compilation as it was and
// name a reason.
TEST(Compilation, FilesAreWrittenWholeAndDamagedOnesRefusedWithAReason) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Holiday.ssc"));
    QString error;
    ASSERT_TRUE(WriteCompilationFile(file, holiday(), &error)) << error.toStdString();
    TCompilation read;
    ASSERT_TRUE(ReadCompilationFile(file, read, &error));
    EXPECT_EQ(read, holiday());

    // One byte over kMaxFileBytes.
    lvtest::writeFile(dir.filePath(QStringLiteral("huge.ssc")), QByteArray(kMaxFileBytes + 1, '0'));
    struct Case {
        QString path;
        const char* reason;
    };
    // A missing file, an oversized file, a folder and a device, each with a word its reason must
    // hold.
    for (const Case& c : {Case{dir.filePath(QStringLiteral("missing.ssc")), "No such file"},
                          Case{dir.filePath(QStringLiteral("huge.ssc")), "larger than"},
                          Case{dir.path(), "folder"}, Case{QStringLiteral("/dev/zero"), "device"}}) {
        SCOPED_TRACE(c.path.toStdString());
        TCompilation untouched = holiday();
        error.clear();
        EXPECT_FALSE(ReadCompilationFile(c.path, untouched, &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        EXPECT_EQ(untouched, holiday());
    }
}

// A name is the file name without its extension, cut to 26 characters, where a character beyond
// the first plane counts as one. A repeat, compared without regard to case, gets _2, _3 in order.
// A name that cannot be a folder name, such as D: or an empty one, becomes show, and show repeats
// too.
TEST(Compilation, EveryShowGetsADiscNameOfItsOwn) {
    struct Case {
        const char* name;
        QStringList paths;
        QStringList names;
    };
    const QString longName = QStringLiteral("An Extraordinarily Long Holiday Name.sho");
    const std::vector<Case> cases{
        {"plain", {"/a/trip.sho", "/b/party.bld"}, {"trip", "party"}},
        {"the same name twice (sho and bld)",
         {"/a/trip.sho", "/a/trip.bld", "/c/Trip.sho"},
         {"trip", "trip_2", "Trip_3"}},
        {"cut to 26 characters", {"/a/" + longName}, {"An Extraordinarily Long Ho"}},
        {"names alike in their first 26 characters",
         {"/a/" + longName, "/b/An Extraordinarily Long Holiday Nameless.bld"},
         {"An Extraordinarily Long Ho", "An Extraordinarily Long Ho_2"}},
        {"names that are no folder names",
         {"", "/a/.sho", "C:\\shows\\..", "/x/show.sho"},
         {"show", "show_2", "show_3", "show_4"}},
        {"backslash paths", {"C:\\A\\trip.sho"}, {"trip"}},
        {"a name like a drive", {"/a/D:.sho", "/a/a:b.sho"}, {"show", "a:b"}},
        {"characters beyond the first plane count once",
         {"/a/" + QStringLiteral("\U0001F600").repeated(30) + ".sho"},
         {QStringLiteral("\U0001F600").repeated(26)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CompilationDiscNames(c.paths), c.names);
    }
}

TEST(PlayList, ListsEveryShowMarkedOrNotUnderItsDiscName) {
    const TCompilation compilation = holiday();
    // trip.sho becomes \trip\trip.bld: the entry uses the disc name with .bld, whatever the show's
    // own extension was, and starts with Y or N for its mark.
    const QByteArray text = PlayListText(compilation, CompilationDiscNames({"/a/trip.sho", "/b/party.bld"}));
    EXPECT_EQ(text, QByteArray("*Y\r\nY\\trip\\trip.bld\r\nN\\party\\party.bld\r\n"));
    const TPlayList list = ReadPlayListText(text);
    EXPECT_TRUE(list.Loop);
    EXPECT_EQ(list.Entries,
              (QList<TPlayListEntry>{{"\\trip\\trip.bld", true}, {"\\party\\party.bld", false}}));
}

TEST(PlayList, DamagedListsKeepWhatCanBeRead) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QList<TPlayListEntry> entries;
    };
    // 600 characters, more than kMaxPlayListPath.
    const QByteArray longPath(600, 'p');
    // In the noise case the first line yields no entry. In the second, 0x80 stands where the mark
    // goes, is not Y and so is false, and the rest is read as the expected string shows.
    const std::vector<Case> cases{
        {"blank lines skipped", "*N\r\n\r\nY\\a\\a.bld\r\n", {{"\\a\\a.bld", true}}},
        {"a path is read to 260 characters",
         "Y" + longPath + "\r\n",
         {{QString(kMaxPlayListPath, 'p'), true}}},
        {"binary noise",
         QByteArray("\x01\xff\xfe\x00Y\\a\r\n\x80\x81\x82\r\n", 14),
         {{"\u0081\u201a", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadPlayListText(c.bytes).Entries, c.entries);
    }
}

// An accepted path joins the root with its backslashes turned into slashes and its . parts
// removed. Paths that climb above the root, start with a drive, or name nothing come back empty. A
// colon after the first character stays part of a folder name.
TEST(PlayList, PathsStayOnTheDisc) {
    const QString root = QStringLiteral("/media/cd");
    struct Case {
        const char* path;
        const char* resolved; // "" when refused
    };
    const std::vector<Case> cases{
        {"\\trip\\trip.bld", "/media/cd/trip/trip.bld"},
        {"/trip/trip.bld", "/media/cd/trip/trip.bld"},
        {"trip\\.\\trip.bld", "/media/cd/trip/trip.bld"},
        {"\\..\\..\\etc\\passwd", ""},
        {"\\trip\\..\\..\\x.bld", ""},
        {"D:\\trip\\trip.bld", ""},
        {"", ""},
        {"\\\\", ""},
        {".\\.", ""},
        {"\\Trip: 2005\\Trip: 2005.bld", "/media/cd/Trip: 2005/Trip: 2005.bld"},
        {"\\a:b\\a:b.bld", "/media/cd/a:b/a:b.bld"},
        {"\\é:\\é:.bld", "/media/cd/é:/é:.bld"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PlayListShowPath(root, QString::fromUtf8(c.path)), QString::fromUtf8(c.resolved));
    }
}

} // namespace
