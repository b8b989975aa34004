#include "players/ScreenSaverMain.h"

#include "model/ImageList.h"
#include "model/SlideShow.h"
#include "model/TransitionUnit.h"
#include "player/SlidePrep.h"
#include "players/ScreenSaverPreview.h"
#include "players/SingleInstance.h"
#include "players/Ssetup.h"
#include "showfile/ShowFile.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>

namespace {

void printError(const QString& text) {
    std::fprintf(stderr, "lmvlss: %s\n", text.toLocal8Bit().constData());
}

bool startsWithAny(const QString& text, std::initializer_list<const char*> prefixes) {
    for (const char* prefix : prefixes)
        if (text.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

// Reads a whole positive number; nothing for anything else.
std::optional<std::uint64_t> numberOf(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,20}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    return ok ? std::optional<std::uint64_t>(value) : std::nullopt;
}

// The settings dialog, until it closes.
int runSettings() {
    TSetup setup;
    setup.exec();
    return 0;
}

// A show with its thumbnails (the preview draws them).
struct TLoadedShow {
    TImageList thumbnails;
    TSlideShow show{nullptr, &thumbnails};
};

// The show named by --show, loaded without boxes; null with the reason on stderr.
std::unique_ptr<TLoadedShow> loadShow(const QString& fileName) {
    auto loaded = std::make_unique<TLoadedShow>();
    const TShowFileResult result = ReadShowFile(loaded->show, fileName, TShowScreen::Current());
    if (!result.Ok()) {
        printError(result.Text);
        return nullptr;
    }
    return loaded;
}

int playShow(const TScreenSaverCommandLine& command) {
    if (command.ShowFile.isEmpty()) {
        printError(QStringLiteral("There's no slide show attached to this program!"));
        return 1;
    }
    const std::unique_ptr<TLoadedShow> loaded = loadShow(command.ShowFile);
    if (!loaded)
        return 1;
    TSlideShow* show = &loaded->show;
    if (command.Mode == TScreenSaverMode::Preview) {
        QString error;
        const auto drawn = [frames = command.Frames, count = 0](TScreenSaverPreviewForm& form, int) mutable {
            if (frames > 0 && ++count >= frames)
                QTimer::singleShot(0, &form, &QWidget::close);
        };
        if (!PlayPreview(*show, command.Window, &error, drawn)) {
            printError(QStringLiteral("no preview in window %1: %2").arg(command.Window).arg(error));
            return 1;
        }
        return 0;
    }
    TPlayerServices services;
    if (command.Frames > 0)
        services.OnStateChanged = ScreenSaverFrameLimit(command.Frames);
    show->Play(0, false, false, true, 0, nullptr, &services);
    return 0;
}

} // namespace

const char* ScreenSaverModeName(TScreenSaverMode mode) {
    switch (mode) {
    case TScreenSaverMode::ChangePassword:
        return "ChangePassword";
    case TScreenSaverMode::Preview:
        return "Preview";
    case TScreenSaverMode::Settings:
        return "Settings";
    case TScreenSaverMode::Run:
        return "Run";
    case TScreenSaverMode::Done:
        return "Done";
    }
    return "?";
}

// The tests run in this order and each one that matches overwrites the mode.
TScreenSaverMode ScreenSaverModeOf(const QString& parameter1) {
    const QString p1 = parameter1.toUpper();
    TScreenSaverMode mode = TScreenSaverMode::Run;
    if (startsWithAny(p1, {"/A", "-A", "A"}))
        mode = TScreenSaverMode::ChangePassword;
    if (startsWithAny(p1, {"/P", "-P", "P"}))
        mode = TScreenSaverMode::Preview;
    if (startsWithAny(p1, {"/C", "-C", "C"}) || p1.isEmpty())
        mode = TScreenSaverMode::Settings;
    return mode;
}

TScreenSaverCommandLine ParseScreenSaverCommandLine(const QStringList& parameters) {
    TScreenSaverCommandLine command;
    QStringList rest;
    for (int i = 0; i < parameters.size(); ++i) {
        const QString& parameter = parameters[i];
        if (!parameter.startsWith(QLatin1String("--"))) {
            rest << parameter;
            continue;
        }
        const bool known = parameter == QLatin1String("--frames") || parameter == QLatin1String("--show");
        if (!known) {
            command.Error = QStringLiteral("unknown option \"%1\"").arg(parameter);
            return command;
        }
        if (i + 1 >= parameters.size()) {
            command.Error = QStringLiteral("%1 needs a value").arg(parameter);
            return command;
        }
        const QString value = parameters[++i];
        if (parameter == QLatin1String("--show")) {
            command.ShowFile = value;
            continue;
        }
        const std::optional<std::uint64_t> frames = numberOf(value);
        if (!frames || *frames == 0 || *frames > 1000000) {
            command.Error =
                QStringLiteral("--frames takes a number of slides from 1 to 1000000, not \"%1\"").arg(value);
            return command;
        }
        command.Frames = static_cast<int>(*frames);
    }
    command.Mode = ScreenSaverModeOf(rest.value(0));
    const bool takesWindow =
        command.Mode == TScreenSaverMode::ChangePassword || command.Mode == TScreenSaverMode::Preview;
    if (takesWindow && rest.size() > 1) {
        const std::optional<std::uint64_t> window = numberOf(rest[1]);
        if (!window) {
            command.Error = QStringLiteral("\"%1\" is not a window id (a whole number)").arg(rest[1]);
            return command;
        }
        command.Window = *window;
    }
    return command;
}

// The slide change that would bring slide frames + 1 on screen closes the player window, as a
// key would; the close is posted, so the change in progress finishes first.
std::function<void(TPlayerState, int, std::int64_t)> ScreenSaverFrameLimit(int frames) {
    auto changes = std::make_shared<int>(0);
    return [frames, changes](TPlayerState state, int, std::int64_t) {
        if (state != TPlayerState::Changing || ++*changes <= frames)
            return;
        QTimer::singleShot(0, qApp, [] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* player = dynamic_cast<TSlidePrepForm*>(window); player && player->isVisible())
                    player->close();
        });
    };
}

QString ScreenSaverUsage() {
    return QStringLiteral("usage: lmvlss [/s | /p WINDOW | /c | /a WINDOW] [--frames N] [--show SHOW]");
}

void ChangeScreenSaverPassword(const QString& /*key*/, std::uint64_t /*parent*/) {}

int ScreenSaverMain(const QStringList& parameters, const QString& programFile) {
    const TScreenSaverCommandLine command = ParseScreenSaverCommandLine(parameters);
    if (!command.Error.isEmpty()) {
        printError(command.Error);
        std::fprintf(stderr, "%s\n", ScreenSaverUsage().toLocal8Bit().constData());
        return 2;
    }
    switch (command.Mode) {
    case TScreenSaverMode::ChangePassword:
        ChangeScreenSaverPassword(QStringLiteral("SCRSAVE"), command.Window);
        return 0;
    case TScreenSaverMode::Settings:
        return runSettings();
    case TScreenSaverMode::Run: {
        // One saver at a time: a second start while the first runs ends at once.
        const TSingleInstance instance(QFileInfo(programFile).completeBaseName());
        if (!instance.IsFirst())
            return 0;
        InitializeTransitionUnit();
        return playShow(command);
    }
    case TScreenSaverMode::Preview:
        InitializeTransitionUnit();
        return playShow(command);
    case TScreenSaverMode::Done:
        break;
    }
    return 0;
}
