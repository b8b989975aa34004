// lvtool show new, dump, resave, add and set, run as the outside checks run them: a separate
// process on the offscreen platform with the screen pinned by tests/data/screen-1024x768.json.

#include "ShowFileFixtures.h"

#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "showfile/ShowFile.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <map>

#include "LvToolRun.h"

#include <gtest/gtest.h>

namespace {

// The screen every show built here is written for, the same size as the screen the tool runs on
// through tests/data/screen-1024x768.json, so the tool reads these files at their design size and
// nothing is rescaled.
const TShowScreen kPinned{QSize(1024, 768), 96, 96};

using lvtest::ToolRun;

// Every action of this file is a show action: the prefix lets each test name only the action and
// its arguments, as in {"dump", file}.
ToolRun lvtool(const QStringList& args) {
    return lvtest::runLvTool(QStringList{QStringLiteral("show")} + args);
}

// The show commands of a table of cases, run in one lvtool process (see runLvToolEach).
std::vector<ToolRun> lvtoolEach(const std::vector<QStringList>& commands) {
    // Each command line gets the show prefix; runLvToolEach gives back one ToolRun per line in the
    // order given, and the tests below read them by index against their case tables.
    std::vector<QStringList> lines;
    for (const QStringList& args : commands)
        lines.push_back(QStringList{QStringLiteral("show")} + args);
    return lvtest::runLvToolEach(lines);
}

// Failures are recorded with EXPECT, not ASSERT, because a helper returning a value cannot use
// ASSERT. On bad output the object returned is empty, so later lookups give undefined values and
// the comparisons fail without reading past anything.
QJsonObject dump(const QString& file) {
    const ToolRun run = lvtool({QStringLiteral("dump"), file});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(run.out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return doc.object();
}

// The value at a dotted path of the dump.
QJsonValue at(const QJsonObject& root, const QString& path) {
    // A part that parses as an integer indexes an array and any other part is an object key, so
    // "slides.0.captions.1.Text" goes slides, element 0, captions, element 1, Text. A missing key
    // or an index past the end gives an undefined value, and every step after it stays undefined,
    // so a wrong path shows as a failed comparison.
    QJsonValue v = root;
    for (const QString& part : path.split(QLatin1Char('.'))) {
        bool isIndex = false;
        const int i = part.toInt(&isIndex);
        v = isIndex ? v.toArray().at(i) : v.toObject().value(part);
    }
    return v;
}

// A show made for the pinned screen, with one captioned slide and a blank one.
QString captionedShow(const QTemporaryDir& dir) {
    // Built in memory and written with WriteShowFile for kPinned, so its design size is the tool's
    // screen. Slide 0 has a picture path and a two-line caption; slide 1 has neither, which gives
    // the tests a slide with no captions.
    TSlideShow show;
    show.CurrentSize = kPinned.Size;
    auto slide = std::make_unique<TSlide>(&show);
    slide->FileName = QStringLiteral("/pics/a.jpg");
    slide->Captions.push_back(std::make_unique<TSlideCaption>());
    slide->Captions.back()->Lines = QStringList{QStringLiteral("first"), QStringLiteral("line")};
    // AddToShow takes the unique_ptr by move; slide is empty after this line and must not be used
    // again.
    TSlide::AddToShow(std::move(slide), show, 0);
    TSlide::AddToShow(std::make_unique<TSlide>(&show), show, 1);
    const QString path = dir.filePath(QStringLiteral("captioned.sho"));
    // EXPECT, not ASSERT, since the helper returns the path; a failed write then shows as the tool
    // refusing the file.
    EXPECT_TRUE(WriteShowFile(show, path, false, kPinned).Ok());
    return path;
}

TEST(LvToolShow, NewWritesAnEmptyShowForThePinnedScreen) {
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("a.sho"));
    const QString portable = dir.filePath(QStringLiteral("b.sho"));
    ASSERT_EQ(lvtool({QStringLiteral("new"), plain}).exitCode, 0);
    ASSERT_EQ(lvtool({QStringLiteral("new"), portable, QStringLiteral("--portable")}).exitCode, 0);
    const QByteArray a = lvtest::readFile(plain);
    const QByteArray b = lvtest::readFile(portable);
    // A fixed length for an empty show; it also keeps every offset read below inside the data.
    ASSERT_EQ(a.size(), 525);
    fixture::Bytes size;
    // The design size in twips, 15 to a pixel: 1024 x 15 = 15360 wide and, stored negated, -768 x
    // 15 = -11520 high, as the eight bytes from offset 49.
    size.i32(1024 * 15).i32(-768 * 15);
    EXPECT_EQ(a.mid(49, 8), size.data);
    // Byte 42 is where plain and portable files part: 0 without --portable, 1 with it, and the 42
    // bytes before it are the same.
    EXPECT_EQ(a[42], '\0');
    EXPECT_EQ(b[42], '\1');
    EXPECT_EQ(a.left(42), b.left(42));

    const QJsonObject json = dump(plain);
    EXPECT_EQ(at(json, QStringLiteral("CurrentSize.Width")).toInt(), 1024);
    EXPECT_EQ(at(json, QStringLiteral("styleSheet.DurationTime")).toInt(), 5000);
    EXPECT_EQ(at(json, QStringLiteral("styleSheet.captions")).toArray().size(), 4);
    EXPECT_EQ(at(json, QStringLiteral("styleSheet.RandomSet")).toArray().size(), 170);
    EXPECT_EQ(at(json, QStringLiteral("styleSheet.transition.TransitionNumber")).toInt(), 55);
    EXPECT_TRUE(at(json, QStringLiteral("slides")).toArray().isEmpty());

    // A missing file argument is a usage error with exit code 2, kept apart from 1, which the
    // other tests expect of a command that runs and refuses its input.
    EXPECT_EQ(lvtool({QStringLiteral("new")}).exitCode, 2);
}

TEST(LvToolShow, DumpShowsEverySlidePart) {
    QTemporaryDir dir;
    const QJsonObject json = dump(captionedShow(dir));
    const QJsonObject slide = at(json, QStringLiteral("slides.0")).toObject();
    // Keys are checked for presence only, so a dump that drops or renames a part fails here even
    // when no value below reads it.
    for (const char* key :
         {"BorderWidth", "FilePathPart", "FileNamePart", "Center", "Duration", "Additional_Time", "Rotation",
          "Style_Sheet_Options", "ZoomTarget", "Displayable", "FileName", "Placement", "background",
          "transition", "soundA", "soundB", "schedule", "captions"})
        EXPECT_TRUE(slide.contains(QLatin1String(key))) << key;
    EXPECT_EQ(slide.value(QStringLiteral("Duration")).toString(), QStringLiteral("sdTimeElapsed"));
    EXPECT_EQ(slide.value(QStringLiteral("Center")).toBool(), true);
    EXPECT_EQ(slide.value(QStringLiteral("FileName")).toString(), QStringLiteral("/pics/a.jpg"));
    EXPECT_EQ(at(json, QStringLiteral("slides.0.captions.0.Text")).toString(), QStringLiteral("first\nline"));
    EXPECT_EQ(at(json, QStringLiteral("slides.0.captions.0.Font.Name")).toString(),
              QStringLiteral("Times New Roman"));
    EXPECT_EQ(at(json, QStringLiteral("slides.0.soundB.Volume")).toInt(), 255);
    // A day set prints as an array of day names; a new slide has all seven.
    EXPECT_EQ(at(json, QStringLiteral("slides.0.schedule.DayMask")).toArray(),
              QJsonArray({"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));
    // An empty set prints as an empty array, not as a missing key.
    EXPECT_EQ(at(json, QStringLiteral("slides.0.Style_Sheet_Options")).toArray(), QJsonArray());
    EXPECT_EQ(at(json, QStringLiteral("Portable")), QJsonValue(false));
    EXPECT_EQ(at(json, QStringLiteral("slides.1.captions")).toArray().size(), 0);
}

TEST(LvToolShow, SetChangesValuesThroughThePropertyTables) {
    QTemporaryDir dir;
    const QString file = captionedShow(dir);
    // One set carrying every form the property writer reads: numbers, text, enumeration names or
    // ordinals, True and False, sets in brackets, nested paths into captions, sounds and the style
    // sheet, and RandomSet as a bare comma list.
    const ToolRun run =
        lvtool({QStringLiteral("set"), file, QStringLiteral("slides.0.Additional_Time=5000"),
                QStringLiteral("slides.0.captions.0.Text=Hello"),
                QStringLiteral("slides.0.Duration=sdEnterPressed"), QStringLiteral("slides.0.Rotation=2"),
                QStringLiteral("slides.0.BorderColor=255"), QStringLiteral("slides.1.Center=False"),
                QStringLiteral("slides.0.Style_Sheet_Options=[ssTransition,ssDuration]"),
                QStringLiteral("slides.0.Placement.Left=12"), QStringLiteral("slides.0.soundA.Volume=100"),
                QStringLiteral("slides.0.schedule.DayMask=[Mon,Tue]"),
                QStringLiteral("slides.0.transition.Direction=tedUp"),
                QStringLiteral("styleSheet.DurationTime=7000"),
                QStringLiteral("styleSheet.transition.TransitionNumber=12"),
                QStringLiteral("styleSheet.captions.1.Text=Top"),
                QStringLiteral("styleSheet.RandomSet=1,2,3"), QStringLiteral("Loop=True")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject json = dump(file);
    EXPECT_EQ(at(json, QStringLiteral("slides.0.Additional_Time")).toInt(), 5000);
    EXPECT_EQ(at(json, QStringLiteral("slides.0.captions.0.Text")).toString(), QStringLiteral("Hello"));
    EXPECT_EQ(at(json, QStringLiteral("slides.0.Duration")).toString(), QStringLiteral("sdEnterPressed"));
    // Rotation went in as the ordinal 2 and comes out by name: an enumeration can be set by
    // number, and 2 prints as r180.
    EXPECT_EQ(at(json, QStringLiteral("slides.0.Rotation")).toString(), QStringLiteral("r180"));
    EXPECT_EQ(at(json, QStringLiteral("slides.0.BorderColor")).toInt(), 255);
    EXPECT_FALSE(at(json, QStringLiteral("slides.1.Center")).toBool());
    EXPECT_EQ(at(json, QStringLiteral("slides.0.Style_Sheet_Options")).toArray(),
              QJsonArray({"ssTransition", "ssDuration"}));
    EXPECT_EQ(at(json, QStringLiteral("slides.0.Placement.Left")).toInt(), 12);
    EXPECT_EQ(at(json, QStringLiteral("slides.0.soundA.Volume")).toInt(), 100);
    EXPECT_EQ(at(json, QStringLiteral("slides.0.schedule.DayMask")).toArray(), QJsonArray({"Mon", "Tue"}));
    EXPECT_EQ(at(json, QStringLiteral("slides.0.transition.Direction")).toString(), QStringLiteral("tedUp"));
    EXPECT_EQ(at(json, QStringLiteral("styleSheet.DurationTime")).toInt(), 7000);
    EXPECT_EQ(at(json, QStringLiteral("styleSheet.transition.TransitionNumber")).toInt(), 12);
    EXPECT_EQ(at(json, QStringLiteral("styleSheet.captions.1.Text")).toString(), QStringLiteral("Top"));
    // RandomSet goes in as "1,2,3" without brackets and comes out as a JSON array of numbers.
    EXPECT_EQ(at(json, QStringLiteral("styleSheet.RandomSet")).toArray(), QJsonArray({1, 2, 3}));
    EXPECT_TRUE(at(json, QStringLiteral("Loop")).toBool());
}

TEST(LvToolShow, SetRefusesUnknownPathsAndBadValuesAndLeavesTheFile) {
    QTemporaryDir dir;
    const QString file = captionedShow(dir);
    const QByteArray before = lvtest::readFile(file);
    // Each refused assignment is paired with the path its error message must contain, so a refusal
    // names what it refused, whether the path is unknown, the index is past the slides or
    // captions, or the value is outside its type.
    const struct {
        const char* assignment;
        const char* named; // what the message must name
    } cases[] = {
        {"slides.0.Nope=1", "slides.0.Nope"},
        {"slides.9.Center=True", "slides.9.Center"},
        {"slides.0.captions.5.Text=x", "slides.0.captions.5.Text"},
        {"styleSheet.Duration=1", "styleSheet.Duration"},
        {"nothing=1", "nothing"},
        {"slides.0.BorderWidth=256", "slides.0.BorderWidth"},
        {"slides.0.Rotation=9", "slides.0.Rotation"},
        {"slides.0.Duration=sdNever", "slides.0.Duration"},
        {"slides.0.Center=maybe", "slides.0.Center"},
        {"slides.0.Displayable=True", "slides.0.Displayable"},
        {"ThumbnailSize=61", "ThumbnailSize"},
        {"styleSheet.RandomSet=1,171", "styleSheet.RandomSet"},
    };
    // All cases run in one batch process against the same file; each can start from the unchanged
    // captioned show only because every one before it was refused.
    std::vector<QStringList> commands;
    for (const auto& k : cases) // a good assignment first: nothing of it may reach the file either
        commands.push_back({QStringLiteral("set"), file, QStringLiteral("slides.0.Additional_Time=1"),
                            QString::fromLatin1(k.assignment)});
    // An argument without '=' is a usage error with exit code 2, not a refusal with 1; it goes
    // last so runs.back() is its result.
    commands.push_back({QStringLiteral("set"), file, QStringLiteral("no-equals")});
    const std::vector<ToolRun> runs = lvtoolEach(commands);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(runs[i].exitCode, 1) << cases[i].assignment;
        EXPECT_TRUE(runs[i].err.contains(cases[i].named))
            << cases[i].assignment << ": " << runs[i].err.toStdString();
    }
    EXPECT_EQ(runs.back().exitCode, 2);
    EXPECT_EQ(lvtest::readFile(file), before) << "a refused assignment changed the file";
}

TEST(LvToolShow, AddAppendsPictureSlidesAsTheDesignerDoes) {
    QTemporaryDir dir;
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString png = dir.filePath(QStringLiteral("Blue Picture.png"));
    ASSERT_TRUE(picture.save(png));
    const QString file = dir.filePath(QStringLiteral("added.sho"));
    ASSERT_EQ(lvtool({QStringLiteral("add"), file, png}).exitCode, 0); // a new show
    // Slide 0's transition is changed before the second add, so the number 7 can only reach slide
    // 1 by being copied from the slide it follows.
    ASSERT_EQ(lvtool({QStringLiteral("set"), file, QStringLiteral("slides.0.transition.TransitionNumber=7")})
                  .exitCode,
              0);
    ASSERT_EQ(lvtool({QStringLiteral("add"), file, png}).exitCode, 0);

    const QJsonObject json = dump(file);
    ASSERT_EQ(at(json, QStringLiteral("slides")).toArray().size(), 2);
    EXPECT_EQ(at(json, QStringLiteral("slides.0.FileName")).toString(), png); // as given, not lower-cased
    EXPECT_EQ(at(json, QStringLiteral("slides.0.Placement.Width")).toInt(), 300);
    EXPECT_EQ(at(json, QStringLiteral("slides.0.Placement.Height")).toInt(), 200);
    // The 300 x 200 picture is centred at its own size on 1024 x 768: left (1024 - 300) / 2 = 362,
    // top (768 - 200) / 2 = 284.
    EXPECT_EQ(at(json, QStringLiteral("slides.0.Placement.Left")).toInt(), (1024 - 300) / 2);
    EXPECT_EQ(at(json, QStringLiteral("slides.0.Placement.Top")).toInt(), (768 - 200) / 2);
    // ThumbnailIndex follows the slide's position: 0 for the first slide, 1 for the second.
    EXPECT_EQ(at(json, QStringLiteral("slides.0.ThumbnailIndex")).toInt(), 0);
    EXPECT_EQ(at(json, QStringLiteral("slides.0.Style_Sheet_Options")).toArray(), QJsonArray());
    EXPECT_EQ(at(json, QStringLiteral("slides.0.Additional_Time")).toInt(), 5000); // the style sheet's time
    // The second slide takes the transition of the slide it follows.
    EXPECT_EQ(at(json, QStringLiteral("slides.1.transition.TransitionNumber")).toInt(), 7);
    EXPECT_EQ(at(json, QStringLiteral("slides.1.ThumbnailIndex")).toInt(), 1);

    const QByteArray before = lvtest::readFile(file);
    const QString text = lvtest::writeFile(dir.filePath(QStringLiteral("notes.txt")), "text");
    // A good picture and a text file in one add: the whole add is refused, so the good picture is
    // not appended either and the file keeps its two slides.
    const ToolRun refused = lvtool({QStringLiteral("add"), file, png, text});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("is not in a format known to Lumenvale")) << refused.err.toStdString();
    EXPECT_EQ(lvtest::readFile(file), before);
}

// What the designer's controls can make: each property at the ends of its range is taken, one
// step beyond is refused with the range named; the file is left as it was.
TEST(LvToolShow, SetHoldsValuesToTheRangesOfTheDesignersControls) {
    QTemporaryDir dir;
    const QString file = captionedShow(dir);
    // Each row holds one path, the lowest and highest values it takes, the values one step
    // outside, and the range text the refusal must give. A path can have two rows:
    // TransitionNumber has one for the lone 255, whose tooHigh of 254 sits in the gap between 170
    // and 255, and Additional_Time has one trying both ends of a 32-bit int.
    const struct {
        const char* path;
        const char* low;
        const char* high;
        const char* tooLow; // nullptr: nothing below the low end can be typed
        const char* tooHigh;
        const char* range; // as the message gives it
    } cases[] = {
        {"slides.0.transition.TransitionNumber", "0", "170", "-1", "171", "0 to 170 or 255"},
        {"slides.0.transition.TransitionNumber", "255", "255", nullptr, "254", "0 to 170 or 255"},
        {"slides.0.transition.Milliseconds", "100", "60000", "99", "60001", "100 to 60000"},
        {"slides.0.transition.BlockWidth", "1", "6000", "0", "6001", "1 to 6000"},
        {"slides.0.transition.BlockHeight", "1", "6000", "0", "6001", "1 to 6000"},
        {"slides.0.transition.BandWidth", "0", "6000", "-1", "6001", "0 to 6000"},
        {"slides.0.transition.Smoothing", "0", "6", "-1", "7", "0 to 6"},
        {"slides.0.BorderWidth", "0", "20", "-1", "21", "0 to 20"},
        {"slides.0.Additional_Time", "0", "999999999", "-5", "1000000000", "0 to 999999999"},
        {"slides.0.Additional_Time", "0", "0", "-2147483648", "2147483647", "0 to 999999999"},
        {"slides.0.soundA.Volume", "0", "256", "-1", "65535", "0 to 256"},
        {"slides.0.soundB.FadeTime", "0", "900000", "-2", "900001", "0 to 900000"},
        {"slides.0.soundA.StartPoint", "0", "2147483647", "-1", nullptr, "0 to 2147483647"},
        {"slides.0.soundA.StopPoint", "0", "2147483647", "-1", nullptr, "0 to 2147483647"},
        {"styleSheet.DurationTime", "0", "120000", "-1", "120001", "0 to 120000"},
        {"styleSheet.ImageBorderWidth", "0", "20", nullptr, "21", "0 to 20"},
        {"styleSheet.DurationKind", "0", "3", nullptr, "4", "0 to 3"},
        {"styleSheet.transition.TransitionNumber", "0", "170", nullptr, "200", "0 to 170 or 255"},
        {"slides.0.captions.0.Font.Size", "1", "1638", "0", "2147483647", "1 to 1638"},
        {"slides.0.captions.0.CaptionBorderWidth", "0", "20", "-1", "21", "0 to 20"},
        {"slides.0.captions.0.Justification", "0", "2", nullptr, "3", "0 to 2"},
        {"slides.0.captions.0.HorzPosition", "0", "3", nullptr, "4", "0 to 3"},
        {"styleSheet.captions.0.VertPosition", "0", "3", nullptr, "4", "0 to 3"},
        {"styleSheet.captions.2.Font.Size", "1", "1638", "-12", "5000", "1 to 1638"},
    };
    // Both ends of every range in one set each (a path named twice keeps its last value), each
    // followed by a dump.
    std::vector<QStringList> commands;
    // expected[0] collects the low ends and expected[1] the high ends, keyed by path; a path with
    // two rows keeps the value of its later row, as the tool does. In the low set TransitionNumber
    // is given 0 and then 255, so 255 is expected; in the high set Additional_Time is given
    // 999999999 and then 0, so 0 is expected.
    std::map<QString, qint64> expected[2];
    for (const bool high : {false, true}) {
        QStringList args{QStringLiteral("set"), file};
        for (const auto& c : cases) {
            const char* value = high ? c.high : c.low;
            args << QLatin1String(c.path) + QLatin1Char('=') + QLatin1String(value);
            expected[high][QLatin1String(c.path)] = QByteArray(value).toLongLong();
        }
        // Each set is followed by a dump of the same file, giving four runs in the order low set,
        // low dump, high set, high dump, which the indexes 0 to 3 below read.
        commands.push_back(args);
        commands.push_back({QStringLiteral("dump"), file});
    }
    const std::vector<ToolRun> ends = lvtoolEach(commands);
    for (const bool high : {false, true}) {
        const ToolRun& set = ends[high ? 2 : 0];
        const ToolRun& dumped = ends[high ? 3 : 1];
        ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
        ASSERT_EQ(dumped.exitCode, 0) << dumped.err.toStdString();
        const QJsonObject json = QJsonDocument::fromJson(dumped.out).object();
        // Every field the dump prints as a number must read back the value set, so a value that
        // set accepted but the file did not keep fails here.
        for (const auto& [path, value] : expected[high]) {
            const QJsonValue v = at(json, path);
            if (!v.isString()) { // enumerations are printed by name
                EXPECT_EQ(v.toInteger(), value) << path.toStdString();
            }
        }
    }

    // Read after both sets, so the refusals below are compared with the file holding the high
    // ends.
    const QByteArray before = lvtest::readFile(file);
    struct Refused {
        QString assignment;
        const char* range;
    };
    std::vector<Refused> refused;
    // Each row gives up to two refused assignments; a nullptr end is skipped, as where nothing
    // below the low end can be typed or, for StartPoint and StopPoint, the high end is already the
    // largest 32-bit int.
    for (const auto& c : cases)
        for (const char* bad : {c.tooLow, c.tooHigh})
            if (bad)
                refused.push_back({QLatin1String(c.path) + QLatin1Char('=') + QLatin1String(bad), c.range});
    // A kind the style sheet's duration group does not offer, by name.
    refused.push_back({QStringLiteral("styleSheet.DurationKind=sdForeSoundSync"), "0 to 3"});
    // Cleared so the runs line up by index with refused, not with the earlier set and dump
    // commands.
    commands.clear();
    for (const Refused& r : refused)
        commands.push_back({QStringLiteral("set"), file, r.assignment});
    const std::vector<ToolRun> runs = lvtoolEach(commands);
    for (std::size_t i = 0; i < refused.size(); ++i) {
        EXPECT_EQ(runs[i].exitCode, 1) << refused[i].assignment.toStdString();
        // The range must appear exactly as "out of range (0 to 20)", so each row's text is checked
        // inside the parentheses.
        EXPECT_TRUE(runs[i].err.contains(QByteArray("out of range (") + refused[i].range + ")"))
            << refused[i].assignment.toStdString() << ": " << runs[i].err.toStdString();
    }
    EXPECT_EQ(lvtest::readFile(file), before) << "a refused value changed the file";
}

TEST(LvToolShow, SetRefusesRunTimePropertiesAndTextsThatAreNoNumbers) {
    QTemporaryDir dir;
    const QString file = captionedShow(dir);
    const QByteArray before = lvtest::readFile(file);
    // Each case names a word the refusal must contain: read-only for the file-name parts and
    // Playing, a pointer to TransitionNumber for TransitionType, and "not a number" for values
    // that are not whole numbers, including an empty one and 1.5.
    const struct {
        const char* assignment;
        const char* says;
    } cases[] = {
        {"FileName=/elsewhere/x.sho", "read-only"},
        {"FilePathPart=/elsewhere/", "read-only"},
        {"FileNamePart=x.sho", "read-only"},
        {"Playing=True", "read-only"},
        {"slides.0.transition.TransitionType=ttBlend", "set TransitionNumber"},
        {"slides.0.Additional_Time=soon", "not a number"},
        {"slides.0.Additional_Time=1.5", "not a number"},
        {"slides.0.BorderWidth=", "not a number"},
        {"ThumbnailSize=big", "not a number"},
        {"slides.0.captions.0.Font.Size=large", "not a number"},
        {"slides.0.schedule.StartTime=noon", "not a number"},
        {"slides.0.Duration=sdNever", "not a value of TSlideDurationType"},
    };
    std::vector<QStringList> commands;
    for (const auto& c : cases)
        commands.push_back({QStringLiteral("set"), file, QString::fromLatin1(c.assignment)});
    const std::vector<ToolRun> runs = lvtoolEach(commands);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(runs[i].exitCode, 1) << cases[i].assignment;
        EXPECT_TRUE(runs[i].err.contains(cases[i].says))
            << cases[i].assignment << ": " << runs[i].err.toStdString();
    }
    EXPECT_EQ(lvtest::readFile(file), before) << "a refused assignment changed the file";
}

TEST(LvToolShow, SetOnTheCaptionAfterTheLastAddsOneWithTheDefaults) {
    QTemporaryDir dir;
    const QString file = captionedShow(dir);
    // Index 1 is one past slide 0's single caption, and slide 1 has no captions, so index 0 there
    // is one past too: both assignments add a caption instead of being refused.
    ASSERT_EQ(lvtool({QStringLiteral("set"), file, QStringLiteral("slides.0.captions.1.Text=Hi"),
                      QStringLiteral("slides.1.captions.0.Visible=False")})
                  .exitCode,
              0);
    const QJsonObject json = dump(file);
    ASSERT_EQ(at(json, QStringLiteral("slides.0.captions")).toArray().size(), 2);
    const QJsonObject added = at(json, QStringLiteral("slides.0.captions.1")).toObject();
    EXPECT_EQ(added.value(QStringLiteral("Text")).toString(), QStringLiteral("Hi"));
    // A default caption holding the same text gives the width the tool must have fitted when Text
    // is the field that adds the caption.
    TSlideCaption expected;
    expected.Lines = QStringList{QStringLiteral("Hi")};
    EXPECT_EQ(added.value(QStringLiteral("CaptionWidth")).toInt(), expected.TextWidth()); // fitted to "Hi"
    EXPECT_LT(added.value(QStringLiteral("CaptionWidth")).toInt(), 1024 / 4);
    EXPECT_EQ(at(json, QStringLiteral("slides.0.captions.1.Font.Name")).toString(),
              QStringLiteral("Times New Roman"));
    EXPECT_EQ(at(json, QStringLiteral("slides.0.captions.1.Font.Size")).toInt(), 10);
    EXPECT_EQ(at(json, QStringLiteral("slides.0.captions.1.BackColor")).toInt(), 0xFFFFFF);
    EXPECT_TRUE(at(json, QStringLiteral("slides.0.captions.1.Visible")).toBool());
    EXPECT_EQ(at(json, QStringLiteral("slides.0.captions.0.Text")).toString(), QStringLiteral("first\nline"));
    // Another field than Text adds a caption with the default width, a quarter of the screen.
    ASSERT_EQ(at(json, QStringLiteral("slides.1.captions")).toArray().size(), 1);
    EXPECT_FALSE(at(json, QStringLiteral("slides.1.captions.0.Visible")).toBool());
    EXPECT_EQ(at(json, QStringLiteral("slides.1.captions.0.CaptionWidth")).toInt(), 1024 / 4);

    // Past the count, or a refused value on the new caption: nothing is added.
    const QByteArray before = lvtest::readFile(file);
    // Index 3 is two past slide 0's two captions, and the next caption's Justification of 7 lies
    // outside 0 to 2; the style sheet case shows its captions are not extended this way either.
    const char* const refused[] = {"slides.0.captions.3.Text=x", "slides.0.captions.2.Justification=7",
                                   "styleSheet.captions.4.Text=x"};
    std::vector<QStringList> commands;
    for (const char* assignment : refused)
        commands.push_back({QStringLiteral("set"), file, QString::fromLatin1(assignment)});
    const std::vector<ToolRun> runs = lvtoolEach(commands);
    for (std::size_t i = 0; i < std::size(refused); ++i)
        EXPECT_EQ(runs[i].exitCode, 1) << refused[i];
    EXPECT_EQ(lvtest::readFile(file), before) << "a refused assignment changed the file";
}

TEST(LvToolShow, AddStoresTheFullPathOfAPictureNamedFromTheWorkingFolder) {
    QTemporaryDir dir;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("my.png"))));
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               QStringLiteral("offscreen:configfile=" LUMENVALE_TEST_DATA "/screen-1024x768.json"));
    tool.setProcessEnvironment(env);
    // The tool runs inside the temporary folder and is given both names relative to it, so the
    // stored FileName must come out as the full path of my.png there.
    tool.setWorkingDirectory(dir.path());
    tool.start(
        QStringLiteral(LUMENVALE_BIN_DIR "/lvtool"),
        {QStringLiteral("show"), QStringLiteral("add"), QStringLiteral("my.sho"), QStringLiteral("my.png")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const QJsonObject json = dump(dir.filePath(QStringLiteral("my.sho")));
    EXPECT_EQ(at(json, QStringLiteral("slides.0.FileName")).toString(),
              dir.filePath(QStringLiteral("my.png")));
}

// One process for a table of cases: each command line gives the exit code, output and errors it
// gives as a process of its own, and sees what the command lines before it wrote.
TEST(LvToolBatch, RunsEachCommandLineAsItsOwnProcessWould) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("batch.sho"));
    // Besides the good lines, the table holds a refused set that must not stop the lines after it,
    // a dump with no file, an unknown command and a command outside show, so errors and usage
    // exits are compared as well as successes.
    const std::vector<QStringList> lines = {
        {QStringLiteral("show"), QStringLiteral("new"), file},
        {QStringLiteral("show"), QStringLiteral("set"), file, QStringLiteral("slides.0.Additional_Time=5")},
        {QStringLiteral("show"), QStringLiteral("set"), file,
         QStringLiteral("styleSheet.DurationTime=120001")},
        {QStringLiteral("show"), QStringLiteral("set"), file, QStringLiteral("styleSheet.DurationTime=7000")},
        {QStringLiteral("show"), QStringLiteral("dump"), file},
        {QStringLiteral("show"), QStringLiteral("dump")},
        {QStringLiteral("no-such-command")},
        {QStringLiteral("version")},
    };
    // All lines run in one process first; the file is then removed so that each line, run again as
    // a process of its own, meets the same files in the same order, with the first line creating
    // the show again.
    const std::vector<ToolRun> batched = lvtest::runLvToolEach(lines);
    ASSERT_EQ(batched.size(), lines.size());
    QFile::remove(file);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ToolRun alone = lvtest::runLvTool(lines[i]);
        const std::string line = lines[i].join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(batched[i].exitCode, alone.exitCode) << line << ": " << batched[i].err.toStdString();
        EXPECT_EQ(batched[i].out, alone.out) << line;
        EXPECT_EQ(batched[i].err, alone.err) << line;
    }
    EXPECT_EQ(batched[2].exitCode, 1);
    // The dump that follows the refused 120001 and the accepted 7000 prints 7000: a refused line
    // leaves the file as it was for the lines after it.
    EXPECT_EQ(at(QJsonDocument::fromJson(batched[4].out).object(), QStringLiteral("styleSheet.DurationTime"))
                  .toInt(),
              7000);
    EXPECT_EQ(batched[6].exitCode, 2);
}

TEST(LvToolBatch, RefusesInputThatIsNoListOfCommandLines) {
    // Three inputs that are no array of arrays of strings: text that is not JSON, an object, and
    // an array whose command line holds a number.
    for (const QByteArray& input :
         {QByteArray("not json"), QByteArray(R"({"show": 1})"), QByteArray(R"([["show", 3]])")}) {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(LUMENVALE_BIN_DIR "/lvtool"), {QStringLiteral("batch")});
        // The command lines are read from standard input; closing the write channel ends that
        // input so the tool can parse it and answer.
        tool.write(input);
        tool.closeWriteChannel();
        ASSERT_TRUE(tool.waitForFinished(60000)) << input.toStdString();
        EXPECT_EQ(tool.exitCode(), 2) << input.toStdString();
        EXPECT_TRUE(tool.readAllStandardError().contains("usage: lvtool batch")) << input.toStdString();
    }
}

// lvtool run in the environment a user's shell gives it: without a platform named, on a desktop
// when display is given (through xvfb-run, which starts a virtual X screen of the size given),
// else with no display at all.
ToolRun asAUserWould(const QStringList& args, const QString& display = {}) {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these three variables Qt picks the platform itself, as in a user's shell, instead of
    // the pinned offscreen screen the other helpers give.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(name));
    tool.setProcessEnvironment(env);
    const QStringList command = QStringList{QStringLiteral(LUMENVALE_BIN_DIR "/lvtool")} + args;
    // Without a display the tool starts directly and finds no screen; with one it runs under
    // xvfb-run, where -a takes a free display number and -s hands the server a screen such as
    // "-screen 0 1280x1024x24".
    if (display.isEmpty())
        tool.start(command.first(), command.mid(1));
    else
        tool.start(QStringLiteral("xvfb-run"), QStringList{QStringLiteral("-a"), QStringLiteral("-s"),
                                                           QStringLiteral("-screen 0 %1x24").arg(display)} +
                                                   command);
    ToolRun run;
    // A tool still running after a minute is killed and waited for, so it does not outlive the
    // test, and a ToolRun with no output is returned.
    if (!tool.waitForFinished(60000)) {
        tool.kill();
        tool.waitForFinished(5000);
        return run;
    }
    // A crash or kill reports -1, so it never matches an expected exit code of 0, 1 or 2.
    run.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    run.out = tool.readAllStandardOutput();
    run.err = tool.readAllStandardError();
    return run;
}

ToolRun addAsAUserWould(const QStringList& args, const QString& display = {}) {
    return asAUserWould(QStringList{QStringLiteral("show"), QStringLiteral("add")} + args, display);
}

// The placement of slide 0 and the design size of a show file, read for a screen of its own size
// (so that nothing is rescaled).
struct TLaidOut {
    QSize design;
    QRect picture;
};
TLaidOut laidOut(const QString& file, QSize screen) {
    TParsedShow parsed;
    // Parsed for a screen of the given size: when that is the show's design size, Placement holds
    // the numbers as stored.
    EXPECT_TRUE(ParseShowFile(lvtest::readFile(file), file, TShowScreen{screen, 96, 96}, parsed).Ok());
    // A file that fails to parse or has no slides gives an empty size and rectangle, so the
    // comparisons fail instead of reading a missing first slide.
    if (parsed.Slides.empty())
        return {};
    const TPlacement& p = parsed.Slides[0].Slide->Placement;
    return {parsed.DesignSize, QRect(p.Left, p.Top, p.Width, p.Height)};
}

// A 1600 x 1000 picture is laid out for the screen the show is made for: the one given, the
// desktop's, or, with neither, the documented 1920 x 1080. The size used is printed.
TEST(LvToolShow, AddLaysOutForTheGivenScreenTheDesktopsOrTheDefault) {
    QTemporaryDir dir;
    QImage picture(1600, 1000, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString png = dir.filePath(QStringLiteral("wide.png"));
    ASSERT_TRUE(picture.save(png));
    // On 1280 x 1024 the picture fits 1272 wide (a window frame of 4 each side): 795 high.
    const QRect on1280(4, (1024 - 795) / 2, 1272, 795);

    const QString plain = dir.filePath(QStringLiteral("default.sho"));
    ToolRun run = addAsAUserWould({plain, png});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // With no platform and no display the tool falls back to 1920 x 1080 and prints the size it
    // used on standard output.
    EXPECT_EQ(run.out, "screen=1920x1080\n");
    // Read for 1920 x 1080 itself, the picture sits at left (1920 - 1600) / 2 = 160, top (1080 -
    // 1000) / 2 = 40.
    TLaidOut shown = laidOut(plain, QSize(1920, 1080));
    EXPECT_EQ(shown.design, QSize(1920, 1080));
    EXPECT_EQ(shown.picture, QRect(160, 40, 1600, 1000)); // it fits: centred at its own size
    // Every command works for that screen: the show loads without being rescaled.
    run = asAUserWould({QStringLiteral("show"), QStringLiteral("dump"), plain});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(at(json, QStringLiteral("slides.0.Placement.Width")).toInt(), 1600);
    EXPECT_EQ(at(json, QStringLiteral("slides.0.Placement.Left")).toInt(), 160);

    const QString given = dir.filePath(QStringLiteral("given.sho"));
    run = addAsAUserWould({given, png, QStringLiteral("--screen"), QStringLiteral("1280x1024")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "screen=1280x1024\n");
    // 1600 x 1000 scaled to 1272 wide is 1000 x 1272 / 1600 = 795 high, so on1280 is 4, 114, 1272
    // x 795, with top (1024 - 795) / 2 = 114.
    shown = laidOut(given, QSize(1280, 1024));
    EXPECT_EQ(shown.design, QSize(1280, 1024));
    EXPECT_EQ(shown.picture, on1280);
    // A second add to the show keeps its screen.
    run = addAsAUserWould({given, png, QStringLiteral("--screen"), QStringLiteral("1280x1024")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(laidOut(given, QSize(1280, 1024)).picture, on1280);

    // The pinned screen of the tests is a screen too.
    const QString pinned = dir.filePath(QStringLiteral("pinned.sho"));
    // lvtool keeps the pinned offscreen platform, so add takes the 1024 x 768 screen from the
    // test's configuration file.
    run = lvtool({QStringLiteral("add"), pinned, png});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "screen=1024x768\n");

    // Each of these makes add stop with usage exit 2: --screen with no value, a zero width, no
    // height, letters, a width of 40000 and a separator other than x.
    for (const QString& wrong :
         {QString(), QStringLiteral("0x768"), QStringLiteral("1280x"), QStringLiteral("axb"),
          QStringLiteral("40000x1000"), QStringLiteral("1280*1024")}) {
        const QString refused = dir.filePath(QStringLiteral("refused.sho"));
        QStringList args{refused, png, QStringLiteral("--screen")};
        if (!wrong.isEmpty())
            args << wrong;
        run = addAsAUserWould(args);
        EXPECT_EQ(run.exitCode, 2) << wrong.toStdString();
        EXPECT_TRUE(run.err.contains("--screen takes WIDTHxHEIGHT")) << run.err.toStdString();
        // The show file is never created, so a refused add leaves no empty show behind.
        EXPECT_FALSE(QFileInfo::exists(refused));
    }

    // The desktop case needs an X server and comes last, so a skip here still leaves every check
    // above reported.
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed: the desktop's screen is not tried";
    const QString desktop = dir.filePath(QStringLiteral("desktop.sho"));
    run = addAsAUserWould({desktop, png}, QStringLiteral("1280x1024"));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Only the screen line is required of the output, which here comes through xvfb-run.
    EXPECT_TRUE(run.out.contains("screen=1280x1024\n")) << run.out.toStdString();
    EXPECT_EQ(laidOut(desktop, QSize(1280, 1024)).picture, on1280);
}

TEST(LvToolShow, DumpPrintsThePortableFlag) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("p.sho"));
    ASSERT_EQ(lvtool({QStringLiteral("new"), file, QStringLiteral("--portable")}).exitCode, 0);
    EXPECT_EQ(at(dump(file), QStringLiteral("Portable")), QJsonValue(true));
}

TEST(LvToolShow, ResaveWritesPortableShowsAndRefusesDamagedOnes) {
    QTemporaryDir dir;
    const QString file = captionedShow(dir);
    const QString portable = dir.filePath(QStringLiteral("moved.bld"));
    ASSERT_EQ(lvtool({QStringLiteral("resave"), file, portable}).exitCode, 0);
    const QByteArray a = lvtest::readFile(file);
    const QByteArray b = lvtest::readFile(portable);
    // Resaving to moved.bld makes the show portable: byte 42 becomes 1 and every byte after it
    // stays the same.
    EXPECT_EQ(b[42], '\1');
    EXPECT_EQ(a.mid(43), b.mid(43));
    const QString copy = dir.filePath(QStringLiteral("copy.sho"));
    // A resave to another .sho name gives the source's bytes unchanged, so only the target's name
    // differs from the portable resave above.
    ASSERT_EQ(lvtool({QStringLiteral("resave"), file, copy}).exitCode, 0);
    EXPECT_EQ(lvtest::readFile(copy), a);

    // Seven bytes cut from the end make a show that neither dump nor resave can load.
    const QString damaged =
        lvtest::writeFile(dir.filePath(QStringLiteral("damaged.sho")), a.left(a.size() - 7));
    for (const QStringList& args : {QStringList{QStringLiteral("dump"), damaged},
                                    QStringList{QStringLiteral("resave"), damaged, copy}}) {
        const ToolRun run = lvtool(args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.contains("cannot be loaded")) << run.err.toStdString();
    }
    // The refused resave left its target alone: copy still holds the good bytes written before.
    EXPECT_EQ(lvtest::readFile(copy), a);
}

} // namespace
