// Damaged show files through lvtool, as a user meets them: a show whose enumeration bytes no
// version writes plays to its end and dumps values the property writer takes back, and a show
// whose design size is beyond any screen's exports a web page of ordinary pictures.

#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "model/TransitionUnit.h"
#include "showfile/ShowFile.h"
#include "support/TestSupport.h"

#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "LvToolRun.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <limits>

namespace {

const TShowScreen kDamagedScreen{QSize(1024, 768), 96, 96};

// A show of two short blank slides with a caption each, for the pinned screen.
std::unique_ptr<TSlideShow> damagedTestShow() {
    auto show = std::make_unique<TSlideShow>();
    show->CurrentSize = kDamagedScreen.Size;
    for (int i = 0; i < 2; ++i) {
        TSlide* slide = TSlide::AddToShow(std::make_unique<TSlide>(show.get()), *show, i);
        slide->Transition.Milliseconds = 100;
        slide->Additional_Time = 300;
        slide->Captions.push_back(std::make_unique<TSlideCaption>());
        slide->Captions.back()->Lines = QStringList{QStringLiteral("caption")};
    }
    return show;
}

// What the dump prints as the text the property writer reads: an enumeration's name as it
// stands, a set's elements as "[a,b]", a number in decimal.
QString settableText(const QJsonValue& value) {
    if (value.isArray()) {
        QStringList elements;
        for (const QJsonValue& element : value.toArray())
            elements << element.toString();
        return QLatin1Char('[') + elements.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    if (value.isString())
        return value.toString();
    return QString::number(value.toInteger());
}

QJsonValue valueAt(const QJsonObject& root, const QString& path) {
    QJsonValue v = root;
    for (const QString& part : path.split(QLatin1Char('.'))) {
        bool isIndex = false;
        const int i = part.toInt(&isIndex);
        v = isIndex ? v.toArray().at(i) : v.toObject().value(part);
    }
    return v;
}

// A duration rule of 200 left the player waiting for a rule that does not exist: the show never
// ended. Every enumeration and set byte of the file is damaged here; the show plays to its end,
// and each value the dump prints is one the property writer takes (it refused the 200 it read).
TEST(LvToolDamagedShow, EnumerationsNoVersionWritesPlayToTheEndAndDumpAsSettableValues) {
    QTemporaryDir dir;
    const std::unique_ptr<TSlideShow> show = damagedTestShow();
    show->StyleSheet.Background.Brush_Style = static_cast<TBrushStyle>(200);
    show->StyleSheet.Transition.Direction = static_cast<TTEEffectDirection>(200);
    for (int i = 0; i < show->Slides().Count(); ++i) {
        TSlide* slide = show->Slides().Slide(i);
        slide->Duration = static_cast<TSlideDurationType>(200);
        slide->Rotation = static_cast<TRotation>(200);
        slide->Background.Brush_Style = static_cast<TBrushStyle>(200);
        slide->Transition.PassSetting = static_cast<TTEPassSettingType>(200);
        slide->Transition.Direction = static_cast<TTEEffectDirection>(200);
        slide->TrackA.FadeOption = static_cast<TFadeOption>(200);
        slide->TrackB.FadeOption = static_cast<TFadeOption>(200);
        slide->Schedule.DayMask = SDayOfWeek(0xFF);
        slide->Captions.front()->Font.Style = TFontStyles(0xFF);
    }
    const QString file = dir.filePath(QStringLiteral("damaged.sho"));
    ASSERT_TRUE(WriteShowFile(*show, file, false, kDamagedScreen).Ok());

    // Played with a minute to spare: the two slides take a few seconds.
    const lvtest::ToolRun played = lvtest::runLvTool({QStringLiteral("play"), file});
    ASSERT_EQ(played.exitCode, 0) << "the show did not end: " << played.err.toStdString();
    EXPECT_EQ(played.out.count('\n'), 3) << played.out.toStdString();

    const lvtest::ToolRun dumped = lvtest::runLvTool({QStringLiteral("show"), QStringLiteral("dump"), file});
    ASSERT_EQ(dumped.exitCode, 0) << dumped.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(dumped.out).object();
    EXPECT_EQ(valueAt(json, QStringLiteral("slides.0.Duration")).toString(),
              QStringLiteral("sdBackSoundSync"));
    EXPECT_EQ(valueAt(json, QStringLiteral("slides.0.soundA.FadeOption")).toString(),
              QStringLiteral("foFadeDown"));
    QStringList assignments;
    for (const char* path :
         {"styleSheet.background.Brush_Style", "styleSheet.transition.Direction", "slides.0.Duration",
          "slides.0.Rotation", "slides.0.background.Brush_Style", "slides.0.transition.PassSetting",
          "slides.0.transition.Direction", "slides.0.soundA.FadeOption", "slides.0.soundB.FadeOption",
          "slides.0.schedule.DayMask", "slides.0.captions.0.Font.Style"}) {
        const QJsonValue value = valueAt(json, QLatin1String(path));
        ASSERT_FALSE(value.isUndefined()) << path;
        assignments << QLatin1String(path) + QLatin1Char('=') + settableText(value);
    }
    const lvtest::ToolRun set =
        lvtest::runLvTool(QStringList{QStringLiteral("show"), QStringLiteral("set"), file} + assignments);
    EXPECT_EQ(set.exitCode, 0) << assignments.join(' ').toStdString() << "\n" << set.err.toStdString();
}

// Runs lvtool as runLvTool does. Outside the sanitizer builds (whose shadow memory needs the
// whole address space) the process gets 3 GB of it, so an export that would grow without bound
// fails at once instead of taking the machine's memory.
lvtest::ToolRun lvtoolInLimitedMemory(const QStringList& args) {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               QStringLiteral("offscreen:configfile=" LUMENVALE_TEST_DATA "/screen-1024x768.json"));
    tool.setProcessEnvironment(env);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    tool.setChildProcessModifier([] {
        const rlimit limit{rlim_t{3} << 30, rlim_t{3} << 30};
        setrlimit(RLIMIT_AS, &limit);
    });
#endif
    tool.start(QStringLiteral(LUMENVALE_BIN_DIR "/lvtool"), args);
    lvtest::ToolRun run;
    if (!tool.waitForFinished(60000))
        return run;
    run.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    run.out = tool.readAllStandardOutput();
    run.err = tool.readAllStandardError();
    return run;
}

// A design width of 2,147,483,647 twips made the applet 143 million pixels wide for every
// 768 high: the export took 14.8 GB before it was stopped. The design size is read as a screen
// the designer could have run on, and the pictures have an applet's size.
TEST(LvToolDamagedShow, AWebExportOfAShowDesignedBeyondAnyScreenMakesOrdinaryPictures) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("wide.sho"));
    ASSERT_TRUE(WriteShowFile(*damagedTestShow(), file, false, kDamagedScreen).Ok());
    QByteArray bytes = lvtest::readFile(file);
    // The design width: the 32-bit twips value after the header, the thumbnail size and the five
    // reserved bytes.
    constexpr std::uint32_t kWidest = std::numeric_limits<std::int32_t>::max();
    for (int i = 0; i < 4; ++i)
        bytes[49 + i] = static_cast<char>((kWidest >> (8 * i)) & 0xFF);
    lvtest::writeFile(file, bytes);

    const QString web = dir.filePath(QStringLiteral("web"));
    const lvtest::ToolRun run =
        lvtoolInLimitedMemory({QStringLiteral("export"), file, web, QStringLiteral("--kind"),
                               QStringLiteral("web"), QStringLiteral("--applet"), QStringLiteral("0")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The applet is 120 high by default; its width follows the held shape, at most 16 to 1.
    const QSize picture = QImageReader(web + QStringLiteral("/SLD0000.jpg")).size();
    EXPECT_EQ(picture.height(), 120);
    EXPECT_GT(picture.width(), 0);
    EXPECT_LE(picture.width(), 16 * 120);
}

} // namespace
