#pragma once

// Laying a finished single-file zip archive out anew, without unpacking it: behind a
// self-extractor stub, or split over parts of a fixed size. Both read the archive's central
// directory, check every offset and size in it against the file, and write the result through
// the write gate: temporary files that take their names only when everything was written. With
// gate (the job's, which declared what is written) the self-extractor is committed at once and
// the parts are staged there for the job's commit; without, each call is a job of its own.
//
// Any thread; each call works on its own files.

#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <functional>

class TWriteGate;

// Writes target as stub followed by archive, with every offset the archive records (the central
// directory's entries, its own position, the ZIP64 records) moved by the stub's size. The
// result is given mode 0755. False with the reason in error. cancelled (may be empty) is asked
// between blocks: true stops the writing, and nothing is left at target.
bool WriteSelfExtractor(const QString& stub, const QString& archive, const QString& target, QString& error,
                        const std::function<bool()>& cancelled = {}, TWriteGate* gate = nullptr);

// Writes archive as a split archive in the zip format's split layout: the first part begins
// with the split signature; no header is cut between two parts (file data may be); every entry
// records the part its local header lies in. target names the last part; the parts before it
// are target's name with ".z01", ".z02", ... in place of its extension. An archive that fits
// into the first part is copied to target unchanged. Parts hold partSize bytes, the first
// firstPartSize. False with the reason in error, and no part written. The parts have no names
// in the folder until all of them are written. cancelled as for WriteSelfExtractor.
bool WriteSplitArchive(const QString& archive, const QString& target, std::int64_t partSize,
                       std::int64_t firstPartSize, QString& error,
                       const std::function<bool()>& cancelled = {}, TWriteGate* gate = nullptr);

// The name of part `index` (0 = the first) of a split archive of `parts` parts ending in target.
QString SplitPartName(const QString& target, int index, int parts);
// The names of the parts before the last of a split archive ending in target ("<name>.z01", ...),
// for the job's declaration (TWriteGate::WriteMatching).
QRegularExpression SplitPartNames(const QString& target);
