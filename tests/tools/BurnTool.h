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

// Starts the library, finds the writer, checks the disc and burns folder. Every failure is told
// on stderr; true when the burn ran to its end.
bool BurnFolder(const QString& folder, const TBurnToolOptions& options);
