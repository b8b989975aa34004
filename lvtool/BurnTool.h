#pragma once

// The burn steps lvtool's burn and compilation commands share.

#include <QString>
#include <QStringList>

struct TBurnToolOptions {
    QString Drive; // empty: the drive the settings name
    QString Label;
    bool LabelGiven = false;
    bool Test = false;
    int Mode = 2;
};

// Takes --drive, --label, --test and --mode out of args; the rest are left in rest. False for a
// missing or bad value.
bool ParseBurnToolOptions(const QStringList& args, TBurnToolOptions& options, QStringList& rest);

class TCommandStop;

// The drive the burn writes to: the one --drive names, else the one the settings name.
QString BurnDriveAddress(const TBurnToolOptions& options);

// Empty when the burn may write its drive, else why not. A drive that is a device ("/dev/sr0")
// is a writer and always may; a disc image file ("stdio:PATH") is a file the burn writes, so
// PATH may not be one of keep (described as kept), lie in one of the folders being burned, or be
// anything but a regular file (a folder, a named pipe, a device).
QString BurnTargetRefusal(const TBurnToolOptions& options, const QStringList& burned,
                          const QStringList& keep = {}, const QString& kept = QString());

// Starts the library, finds the writer, checks the disc and burns folder. Every failure is told
// on stderr; true when the burn ran to its end. A signal that stop hears cancels the burn; an
// image file the stopped burn left where there was none is removed.
bool BurnFolder(const QString& folder, const TBurnToolOptions& options, TCommandStop& stop);
