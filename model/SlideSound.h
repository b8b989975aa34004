#pragma once

#include "model/ModelTypes.h"
#include "model/Published.h"

#include <QString>

#include <cstdint>

// One of a slide's two sound-track settings (track A in the foreground, track B behind it).
class TSlideSound : public TPersistent {
public:
    explicit TSlideSound(std::uint8_t trackNumber) : TrackNumber(trackNumber) {}
    TSlideSound(const TSlideSound&) = delete;
    TSlideSound& operator=(const TSlideSound&) = delete;

    // Copies every setting but the track number.
    void Assign(const TSlideSound& source);

    // The lower-case folder of FileName with its trailing separator, and the lower-case file
    // name, for display; the setters replace that part of FileName.
    QString FilePathPart() const;
    void SetFilePathPart(const QString& folder);
    QString FileNamePart() const;
    void SetFileNamePart(const QString& name);

    QString FileName; // full path of the sound file
    bool Play_Sound = false;
    TFadeOption FadeOption = foNone;
    std::int32_t FadeTime = 0;  // ms
    std::uint16_t Volume = 255; // 0 .. 255
    bool Loop = false;
    std::int32_t StartPoint = 0;    // ms
    std::int32_t StopPoint = 0;     // ms; 0 plays to the end
    const std::uint8_t TrackNumber; // 0 track A, 1 track B

    static const TPropertyTable& Properties();
    const TPropertyTable& PublishedProperties() const override { return Properties(); }
};
