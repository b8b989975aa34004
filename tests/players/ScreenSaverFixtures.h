#pragma once

// Shows made in code for the screen saver's tests, and lmvlss run as its own process.

#include "model/SlideShow.h"

#include <QByteArray>
#include <QColor>
#include <QStringList>

class QProcess;

#include <memory>
#include <vector>

namespace savertest {

// A show of one slide per colour: no picture, the colour as background, each slide shown for
// slideMs and brought on screen with the flicker-free cut.
std::unique_ptr<TSlideShow> colourShow(const std::vector<QColor>& colours, int slideMs = 1000);

// The same show written as a show file at path; empty when it could not be written.
QString writeColourShow(const QString& path, const std::vector<QColor>& colours, int slideMs = 1000);

struct SaverRun {
    int exitCode = -1; // -1: it did not end by itself within the time allowed (it is then killed)
    qint64 ms = 0;     // how long it ran
    QByteArray out, err;
};

// build/bin/lmvlss with args, its message boxes as lines on stderr, waited for up to timeoutMs.
SaverRun runSaver(const QStringList& args, int timeoutMs = 60000);

// True once the process catches signalNumber (its bit in the "SigCgt" mask of its status): no
// event tells another process that its handlers are in place.
bool catchesSignal(qint64 pid, int signalNumber);
// Waits (up to timeoutMs) until the running process catches signalNumber; false when it ended or
// never did.
bool waitUntilCatches(const QProcess& process, int signalNumber, int timeoutMs = 30000);

// The program file of lmvlss.
QString saverProgram();

} // namespace savertest
