#include "players/ScreenSaverMain.h"

#include "model/ImageList.h"
#include "model/SlideShow.h"
#include "model/TransitionUnit.h"
#include "platform/TerminationSignals.h"
#include "player/SlidePrep.h"
#include "players/PlayFreestanding.h"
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

// Ends a preview once `frames` slides have been drawn (--frames); no limit for 0.
std::function<void(TScreenSaverPreviewForm&, int)> previewFrameLimit(int frames) {
    return [frames, count = 0](TScreenSaverPreviewForm& form, int) mutable {
        if (frames > 0 && ++count >= frames)
            QTimer::singleShot(0, &form, &QWidget::close);
    };
}

// The preview of show in the command line's window; false, told on stderr, when that window
// cannot take it.
bool playPreview(TSlideShow& show, const TScreenSaverCommandLine& command) {
    QString error;
    if (PlayPreview(show, command.Window, &error, previewFrameLimit(command.Frames)))
        return true;
    printError(QStringLiteral("no preview in window %1: %2").arg(command.Window).arg(error));
    return false;
}

TPlayerServices playerServices(const TScreenSaverCommandLine& command) {
    TPlayerServices services;
    if (command.Frames > 0)
        services.OnStateChanged = ScreenSaverFrameLimit(command.Frames);
    return services;
}

// The show file named by --show, played or previewed.
int playShowFile(const TScreenSaverCommandLine& command) {
    const std::unique_ptr<TLoadedShow> loaded = loadShow(command.ShowFile);
    if (!loaded)
        return 1;
    if (command.Mode == TScreenSaverMode::Preview)
        return playPreview(loaded->show, command) ? 0 : 1;
    const TPlayerServices services = playerServices(command);
    loaded->show.Play(0, false, false, true, 0, nullptr, &services);
    return 0;
}

// The show attached to the program, unpacked into the saver's work folder, played or previewed,
// and the work folder removed. Silent as a screen saver is: no boxes, only a line on stderr when
// the program carries no show at all.
int playAttachedShow(const TScreenSaverCommandLine& command, const QString& programFile,
                     TTerminationSignals* termination) {
    TPlayFreeStandingForm form(programFile);
    form.ScreenSaverMode = true;
    form.PreviewMode = command.Mode == TScreenSaverMode::Preview;
    form.Services = playerServices(command);
    bool previewRefused = false;
    form.PlayPreview = [&command, &previewRefused](TSlideShow& show) {
        previewRefused = !playPreview(show, command);
    };
    if (termination)
        QObject::connect(termination, &TTerminationSignals::Requested, &form,
                         [&form](int) { form.Cancel(); });
    const TAttachedRunResult result = form.PlayAttachedShow();
    if (result == TAttachedRunResult::NoShow)
        printError(QStringLiteral("There's no slide show attached to this program!"));
    if (previewRefused)
        return 1;
    return TPlayFreeStandingForm::ExitStatusOf(result);
}

int playShow(const TScreenSaverCommandLine& command, const QString& programFile,
             TTerminationSignals* termination) {
    if (!command.ShowFile.isEmpty())
        return playShowFile(command);
    return playAttachedShow(command, programFile, termination);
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

int ScreenSaverMain(const QStringList& parameters, const QString& programFile,
                    TTerminationSignals* termination) {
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
        return playShow(command, programFile, termination);
    }
    case TScreenSaverMode::Preview:
        InitializeTransitionUnit();
        return playShow(command, programFile, termination);
    case TScreenSaverMode::Done:
        break;
    }
    return 0;
}
