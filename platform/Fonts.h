#pragma once

// The system's fonts as fontconfig and FreeType see them: which face a family name gets, what
// kind of outline it has, and what its licence allows for embedding.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

struct TFontFaceInfo {
    QString family; // the family of the face found
    QString file;   // its font file
    int index = 0;  // the face's index in that file
    QString format; // fontconfig's font format: "TrueType", "CFF", "Type 1", "PCF", ...
    bool scalable = false;
};

// Binds the old system family names the system's configuration lacks ("MS Sans Serif") to an
// installed font, for this process. Idempotent; findFontFace calls it. False when fontconfig
// refuses the configuration.
bool installFontAliases();

// The regular face (normal weight, upright) fontconfig picks for a family. Nothing when the pick
// is a fallback of another family: only the family itself, or a metric-compatible font the system
// binds to its name (Arial -> Liberation Sans), counts as that family. An empty name finds nothing.
std::optional<TFontFaceInfo> findFontFace(const QString& family);

// The embedding flags (fsType) of the OS/2 table of a face in a font file. Nothing when the file
// cannot be read as a font or the face has no OS/2 table.
std::optional<std::uint16_t> fontEmbeddingFlags(const QString& file, int index);

// Makes a font file known to fontconfig for this process (fixtures and fonts installed for a
// run); false when fontconfig does not take it.
bool addProcessFontFile(const QString& file);
