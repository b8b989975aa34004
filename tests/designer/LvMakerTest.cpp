// lvmaker as a separate process, the way a user's script or a desktop launcher starts it.

#include "DesignerTestWindow.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "showfile/ShowFile.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(LvMaker, RunAndClosePlaysTheShowAndEndsByItself) {
    QTemporaryDir dir;
    // Three blank slides of 30 ms each, on the pinned screen the program runs on.
    TSlideShow show;
    lvtest::appendBlankSlides(show, 3, 30);
    const QString file = dir.filePath(QStringLiteral("show.sho"));
    ASSERT_TRUE(WriteShowFile(show, file, false, TShowScreen{}).Ok());

    QProcess lvmaker;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               QStringLiteral("offscreen:configfile=" LUMENVALE_TEST_DATA "/screen-1024x768.json"));
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    // Settings of its own, where this is the first run ever, and the desktop's own message boxes:
    // a question nobody can see would keep the program waiting for ever.
    const QString config = dir.filePath(QStringLiteral("config"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.remove(QStringLiteral("LUMENVALE_MESSAGES"));
    lvmaker.setProcessEnvironment(env);
    lvmaker.start(QStringLiteral(LUMENVALE_BIN_DIR "/lvmaker"), {QStringLiteral("/r"), file});
    const bool ended = lvmaker.waitForFinished(60000);
    if (!ended)
        lvmaker.kill();
    ASSERT_TRUE(ended) << "lvmaker /r did not end by itself";
    EXPECT_EQ(lvmaker.exitStatus(), QProcess::NormalExit);
    const QByteArray errors = lvmaker.readAllStandardError();
    EXPECT_EQ(lvmaker.exitCode(), 0) << errors.toStdString();
    // The audit is offered to the user's first run in the designer itself, later.
    QFile stored(config + QStringLiteral("/Greyfennel/Lumenvale.ini"));
    if (stored.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(stored.readAll().contains("AuditQuery"));
    }
}

} // namespace
