#pragma once

// The show as lvtool prints and edits it: one JSON object with the show's properties at the
// top, "styleSheet" (with "background", "transition" and "captions": the default caption, then
// the three preset captions) and "slides" (each with "background", "transition", "soundA",
// "soundB", "schedule" and "captions"). Keys are the published property names; fields that are
// not published go by their field names (records as objects: "Placement": {"Height", ...}; a
// caption's lines as one "Text" with "\n" between them). Booleans are JSON Booleans,
// enumerations their value names, sets arrays of their element names, the random set an array of
// catalogue rows, colours and other integers numbers.

#include <QString>

class TSlideShow;

// portable: the file's header flag, printed as "Portable".
QString ShowToJson(const TSlideShow& show, bool portable);

// Sets the value at a dotted path of the JSON ("slides.0.Additional_Time", "styleSheet.captions.1.Text")
// from text (enumerations by name or number, sets as "[a,b]" or a bit mask, a random set as
// "1,2,3"). Values are held to PropertyRanges. "slides.N.captions.K.FIELD" with K the slide's
// caption count appends a new caption (the defaults; setting its Text fits its CaptionWidth to
// the text, as the designer's add-caption command does). An empty result means done; otherwise
// it says what was wrong ("not a number", "out of range (0 to 20)", "read-only ...": the show is
// unchanged).
QString SetShowValue(TSlideShow& show, const QString& path, const QString& text);
