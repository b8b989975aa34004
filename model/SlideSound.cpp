/*
 * Copies a slide sound's settings and handles its FileName as a folder part and a name part.
 * Reading either part gives it lower-cased; writing one part replaces that part of FileName. The
 * property table publishes the plain settings as fields and publishes the two name parts through
 * accessors, so a stored show carries the folder and the name apart.
 */
#include "model/SlideSound.h"

#include "model/LMVL_Common.h"

// TrackNumber is const and set by the constructor, so it is left out: a track A sound assigned
// from a track B sound stays track A.
void TSlideSound::Assign(const TSlideSound& source) {
    FileName = source.FileName;
    Play_Sound = source.Play_Sound;
    FadeOption = source.FadeOption;
    FadeTime = source.FadeTime;
    Volume = source.Volume;
    Loop = source.Loop;
    StartPoint = source.StartPoint;
    StopPoint = source.StopPoint;
}

QString TSlideSound::FilePathPart() const {
    return ExtractFilePath(FileName).toLower();
}

void TSlideSound::SetFilePathPart(const QString& folder) {
    FileName = JoinFolderAndName(folder, ExtractFileName(FileName));
}

QString TSlideSound::FileNamePart() const {
    return ExtractFileName(FileName).toLower();
}

void TSlideSound::SetFileNamePart(const QString& name) {
    FileName = ExtractFilePath(FileName) + name;
}

const TPropertyTable& TSlideSound::Properties() {
    using namespace lvprops;
    using S = TSlideSound;
    // Built once, on the first call; each later call returns the same table.
    static const TPropertyTable table{
        field("Play_Sound", lvtypes::Boolean, &S::Play_Sound),
        field("FadeOption", lvtypes::FadeOption, &S::FadeOption),
        field("FadeTime", lvtypes::Integer, &S::FadeTime),
        field("Volume", lvtypes::Word, &S::Volume),
        field("Loop", lvtypes::Boolean, &S::Loop),
        field("StartPoint", lvtypes::Integer, &S::StartPoint),
        field("StopPoint", lvtypes::Integer, &S::StopPoint),
        accessor<S>(
            "FilePathPart", lvtypes::String, [](const S& s) { return s.FilePathPart(); },
            [](S& s, const QString& v) { s.SetFilePathPart(v); }),
        accessor<S>(
            "FileNamePart", lvtypes::String, [](const S& s) { return s.FileNamePart(); },
            [](S& s, const QString& v) { s.SetFileNamePart(v); }),
    };
    return table;
}
