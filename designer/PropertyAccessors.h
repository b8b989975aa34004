#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

class TPersistent;
class TSlide;
class TSlideShow;

// The property tabs bind each control to a published property of a slide or of one of its parts,
// by name: the names are those of the model's property tables (model/Published.h), so a control
// reads and writes whatever the slide publishes under that name.

// Which object of a slide a binding reads or writes.
enum class TSlidePart : std::uint8_t {
    Slide = 0,
    Transition = 1,
    TrackA = 2,
    TrackB = 3,
    Background = 4,
    Schedule = 5,
};

// The object of slide that part names.
TPersistent& SlidePart(TSlide& slide, TSlidePart part);
const TPersistent& SlidePart(const TSlide& slide, TSlidePart part);

// How a control shows a value.
enum class TBindingMapping : std::uint8_t {
    Value,      // the ordinal itself: a spin box's value, a track bar's position, a check box's state
    ItemIndex,  // a combo box's or radio group's entry at that position
    ItemObject, // the combo box entry whose attached value equals the ordinal
    Bit,        // one bit of a set, shown by a check box
    Colour,     // a colour panel or colour combo box
    Text,       // a label's caption
    Date,       // a date picker: the date part of the moment
    Time,       // a time picker: the time of day of the moment
};

// Who writes a control's value back.
enum class TBindingWrite : std::uint8_t {
    Plain,   // the shared change handler: the property := the control's value on every selected slide
    Handler, // a handler of its own, which does more than that write
    Command, // a command of the page (sound, texture) or nothing at all (a label)
};

struct TPropertyBinding {
    const char* Name;    // published property name
    TSlidePart Part;     // object of the slide
    const char* Control; // object name of the control
    TBindingMapping Mapping;
    int Bit; // set bit for TBindingMapping::Bit, otherwise -1
    TBindingWrite Write;
};

// Every binding, in the order the pages are refreshed.
const QList<TPropertyBinding>& PropertyBindings();

// What a binding read from the selected slides.
struct TBindingValue {
    bool Read = false;   // a value of a handled kind was read from the first slide
    bool Common = false; // every slide has that value
    qint64 Ordinal = -1; // integer, enumeration, colour; for a set the bit (0 or 1)
    QString Text;
    double Float = -1.0; // dates and times: always the first slide's value
};

// Reads a property from every slide: the value they share, or a mixed result. A name the object
// does not publish or a kind the binding does not handle is told in a message box (once, at the
// first slide) and reads as not common.
TBindingValue ReadSlideProperty(const std::vector<const TSlide*>& slides, const QString& name,
                                TSlidePart part, int bit);

// Sets a property on every slide: an ordinal (integer, enumeration, colour), or for bit >= 0
// one bit of a set (Value not 0 sets it). The show is marked modified only when a slide's value
// really changed; the result says whether one did. A name a slide does not publish is told and
// that slide is skipped; a string or object property is not written ("type is unknown").
bool WriteSlideProperty(TSlideShow& show, const QList<TSlide*>& slides, const QString& name, TSlidePart part,
                        int bit, qint64 value);
// The same for a date or time property.
bool WriteSlideProperty(TSlideShow& show, const QList<TSlide*>& slides, const QString& name, TSlidePart part,
                        double value);
