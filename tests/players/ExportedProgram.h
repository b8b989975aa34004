#pragma once

// A program made by the export (lvtool export --kind exe or scr) from a two-picture show, run as
// its own process from another folder, as a user starts it.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace lvtest {

// Changes the environment a program is started with (the test's own, made unattended).
using EnvironmentChange = std::function<void(QProcessEnvironment& environment)>;

// Starts program with args in folder on the offscreen platform with the null sound device, its
// message boxes as lines on its output (merged into one channel).
void startUnattended(QProcess& process, const QString& program, const QStringList& args,
                     const QString& folder, const EnvironmentChange& change = {});

class ExportedProgram : public testing::Test {
protected:
    // Makes "pictures/red.png", "pictures/blue.png", the show of both and the folder "elsewhere".
    void SetUp() override;

    QString path(const QString& name) const { return dir.filePath(name); }

    // Sets the time of both slides and of the style sheet, then exports the show as kind ("exe" or
    // "scr").
    void exportAs(const QString& program, const QString& kind, int slideMs);

    // Starts program with args in the folder "elsewhere" on the offscreen platform with the null
    // sound device, its message boxes as lines on its output.
    void start(QProcess& process, const QString& program, const QStringList& args = {},
               const EnvironmentChange& change = {});

    // Waits up to a minute for the program to end by itself, well, having unpacked its show into
    // the folder work meanwhile and removed that folder since.
    void expectEndsByItself(QProcess& process, const QString& work);

    // Once the program has unpacked its show into work and its first slide is up, sends SIGTERM:
    // it ends well within limitMs and leaves no work folder.
    void expectTerminationEndsTheShow(QProcess& process, const QString& work, int limitMs);

    QTemporaryDir dir;
    QString show;
    QTimer ticker;
};

} // namespace lvtest
