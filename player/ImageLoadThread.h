#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <thread>

class TShowArchive;
class TSlide;
class TSlideCaption;

// The player's picture thread: reads the picture file of the slide that comes next into memory
// while the slide on screen is still showing, so that composing it needs no disc access.
//
// The request is a value: the GUI thread hands over the slide's style-sheet-applied copy (and
// the archive of a player program, or null), the thread owns it until it ends. The result is
// taken only after WaitFor, so the bytes are never touched by both threads at once.
//
// GUI thread: construct (the thread starts at once), WaitFor, Bytes, destroy (waits).
class TImageLoadThread {
public:
    TImageLoadThread(std::unique_ptr<TSlide> applied, TShowArchive* archive);
    ~TImageLoadThread(); // waits for the thread

    TImageLoadThread(const TImageLoadThread&) = delete;
    TImageLoadThread& operator=(const TImageLoadThread&) = delete;

    // Waits until the thread is done; its ReturnValue: 0 success, 1 failure.
    int WaitFor();

    // After WaitFor: the picture file's bytes (empty for a slide without a picture and for a
    // video clip, whose first frame composition reads itself) and the path they were read from.
    QByteArray& Bytes() { return bytes_; }
    const QString& PicturePath() const { return path_; }

private:
    void Execute();

    std::unique_ptr<TSlide> applied_;
    TShowArchive* archive_;
    QByteArray bytes_;
    QString path_;
    int returnValue_ = 0;
    std::thread thread_;
};

// Reads a whole picture file into bytes. False when it is not a regular file (a FIFO, a device,
// a folder), cannot be opened or read, or is larger than any picture the program loads.
bool ReadPictureFile(const QString& path, QByteArray& bytes);

// The caption that stands in for a picture the picture thread could not read: "Image file ...
// could not be found." in black on yellow, half the picture's width wide, in the middle.
std::unique_ptr<TSlideCaption> MissingPictureCaption(const QString& fileName, int imageWidth);
