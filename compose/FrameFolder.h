#pragma once

// The frames of a transition run written into a folder, as lvtool's fx writes them: frame-0001.png,
// frame-0002.png, ... and a table frames.tsv, through the write gate (platform/WriteGate.h). The
// pictures the run is made from are never written over nor removed (they may lie in the folder,
// even under a frame's name); frame-*.png files of an earlier run there go once the new frames
// and table are in place, so the folder holds one run's frames, and a run that fails leaves it as
// it was.
//
// GUI thread or any one thread.

#include "platform/WriteGate.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

class TFrameFolder {
public:
    // folder: made when missing. inputs: the pictures the frames are made from.
    TFrameFolder(const QString& folder, const QStringList& inputs);

    // Empty when the frames may be written, else why not (one sentence): a folder that cannot
    // be made ("cannot make the folder …"), an input under a frame's or the table's name, a file
    // where the folder should be, a frame name that is no regular file. Makes the folder when it
    // is missing.
    QString Check();
    // The next frame, as a PNG file; false with the reason.
    bool Add(const QImage& frame, QString& error);
    // The table, then everything takes its name; the earlier run's other frames go. False with
    // the reason; the folder is then as it was.
    bool Finish(const QByteArray& table, QString& error);

    // The path of frame n (from 1).
    QString FramePath(int n) const;

private:
    QString folder_;
    TWriteGate gate_;
    int frames_ = 0;
};
