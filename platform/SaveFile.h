#pragma once

// Writing a file over whatever stands at its path, for every writer of the system: the bytes go
// to a temporary file in the same folder, which is renamed over the target once all of them are
// on the disc. A failed write leaves the target as it was and says why in the system's words
// ("No space left on device").
//
// Only a regular file (or nothing) is ever replaced: a rename over a named pipe, a device, a
// socket or a folder would put a plain file where the system expects something else (as root,
// over "/dev/full"), so such a target is refused before anything is written. A symbolic link is
// judged by what it points to, as the save writes there.
//
// Any thread; each call works on its own file.

#include <QByteArray>
#include <QString>
#include <QStringList>

class QImage;
class QSaveFile;

// Empty when path may be written: nothing is there, or a regular file is. Else the reason as a
// sentence ("It is a named pipe, not a regular file.").
QString replaceRefusal(const QString& path);

// The check every writer makes before it writes anything: empty when a job may write target,
// else why not, as a sentence naming target. A target that is one of keep (the files the job
// reads or must leave alone: a show's own files, the videos a disc is made of), by its path or
// as the same file under another name, is "<target> is <kept> and cannot be written over."; one
// that replaceRefusal refuses is "<target> cannot be written. It is a named pipe, not a regular
// file.".
QString writeTargetRefusal(const QString& target, const QStringList& keep = {},
                           const QString& kept = QStringLiteral("one of the files it is made from"));

// Removes what killed writers of target left beside it: the hidden temporary files
// ".<target's name>.XXXXXX" that a writer fills before it renames one over target (the video
// encoder's). Only regular files of this user that no running process has open are removed, so
// a writer still at work keeps its file.
void removeAbandonedTemporaries(const QString& target);

// Opens file (a QSaveFile of the target) for writing, after the refusal check. False, with
// errorText set, when the target is refused or the temporary file cannot be made. The file is
// unbuffered: every write reaches the disc at once, so a full disc is reported at the write
// and never lost inside a buffer flushed at the end.
bool openSaveFile(QSaveFile& file, QString* errorText = nullptr);

// Writes all size bytes, going on after a short write until the disc refuses with a reason.
// False, with the system's reason in errorText, when not all bytes could be written.
bool writeAll(QSaveFile& file, const char* data, qint64 size, QString* errorText = nullptr);

// Renames the written file over the target. False, with the reason in errorText, when it
// failed; the target is then as it was.
bool commitSaveFile(QSaveFile& file, QString* errorText = nullptr);

// All three in one: bytes become the file at path, or the reason it did not is in errorText.
bool saveFileReplacing(const QString& path, const QByteArray& bytes, QString* errorText = nullptr);

// image encoded in format ("PNG") and saved as saveFileReplacing saves bytes.
bool saveImageReplacing(const QString& path, const QImage& image, const char* format,
                        QString* errorText = nullptr);
