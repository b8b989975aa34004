/*
 * Binds the property pages' controls to slide properties by name. PropertyBindings is the table of
 * controls, SlidePart picks the object of a slide that a binding names, and ReadSlideProperty and
 * the two WriteSlideProperty overloads reach the property through that object's published property
 * table on each selected slide. Each call builds one TPropLookup, which keeps the last table and
 * its answer, so consecutive slides of the same class are looked up once. Problems are told in a
 * message box rather than returned, and a write marks the show modified only when a slide's value
 * actually changed.
 */
#include "designer/PropertyAccessors.h"

#include "base/MessageService.h"
#include "model/Slide.h"
#include "model/SlideShow.h"

#include <QCoreApplication>

// Each enumerator maps to the slide itself or to one of its member objects, so the returned
// reference lives as long as the slide.
TPersistent& SlidePart(TSlide& slide, TSlidePart part) {
    switch (part) {
    case TSlidePart::Slide:
        return slide;
    case TSlidePart::Transition:
        return slide.Transition;
    case TSlidePart::TrackA:
        return slide.TrackA;
    case TSlidePart::TrackB:
        return slide.TrackB;
    case TSlidePart::Background:
        return slide.Background;
    case TSlidePart::Schedule:
        return slide.Schedule;
    }
    // Reached only for a value outside the enumeration; such a part falls back to the slide
    // itself.
    return slide;
}

const TPersistent& SlidePart(const TSlide& slide, TSlidePart part) {
    // Reuses the non-const overload; the result is handed back as const, so callers of this
    // overload cannot write through it.
    return SlidePart(const_cast<TSlide&>(slide), part);
}

// A function-local static, built on the first call; later calls return the same list. A name may
// appear in several entries: "Style_Sheet_Options" and "DayMask" once per bit, and the track names
// once for TrackA and once for TrackB. So Name alone does not identify a binding; Control does.
const QList<TPropertyBinding>& PropertyBindings() {
    using P = TSlidePart;
    using M = TBindingMapping;
    using W = TBindingWrite;
    // The order is the refresh order: the brush list takes the background colour after "Color"
    // has been read (see TPropertyTabs::ImageListBoxClick).
    static const QList<TPropertyBinding> table{
        {"Style_Sheet_Options", P::Slide, "cbxStyleSheetDuration", M::Bit, 6, W::Handler},
        {"Style_Sheet_Options", P::Slide, "cbxStyleSheetTransition", M::Bit, 0, W::Handler},
        {"Style_Sheet_Options", P::Slide, "cbxStyleSheetBackground", M::Bit, 1, W::Handler},
        {"Style_Sheet_Options", P::Slide, "cbxStyleSheetImageBorder", M::Bit, 7, W::Handler},
        {"Center", P::Slide, "cbxCenter", M::Value, -1, W::Handler},
        {"Overlay", P::Slide, "cbxOverlay", M::Value, -1, W::Plain},
        {"Duration", P::Slide, "rgDuration", M::ItemIndex, -1, W::Handler},
        {"Rotation", P::Slide, "cbRotation", M::ItemIndex, -1, W::Handler},
        {"Additional_Time", P::Slide, "seAdditional_Time", M::Value, -1, W::Handler},
        {"Color", P::Background, "lbBackground", M::Colour, -1, W::Handler},
        {"Brush_Style", P::Background, "cbBrushStyle", M::ItemObject, -1, W::Plain},
        {"Use_Texture", P::Background, "cbxUseTexture", M::Value, -1, W::Command},
        {"Texture_Tiled", P::Background, "cbxTiled", M::Value, -1, W::Plain},
        {"BorderColor", P::Slide, "lbImageBorder", M::Colour, -1, W::Handler},
        {"BorderWidth", P::Slide, "seImageBorder", M::Value, -1, W::Handler},
        {"TransitionNumber", P::Transition, "cbTransition", M::ItemObject, -1, W::Handler},
        {"Pass2SolidColor", P::Transition, "cbColorPass2", M::Colour, -1, W::Plain},
        {"PassSetting", P::Transition, "cbPasses", M::ItemIndex, -1, W::Plain},
        {"Reversed", P::Transition, "cbxReversed", M::Value, -1, W::Plain},
        {"Milliseconds", P::Transition, "seMilliseconds", M::Value, -1, W::Plain},
        {"BlockWidth", P::Transition, "seBlockWidth", M::Value, -1, W::Plain},
        {"BlockHeight", P::Transition, "seBlockHeight", M::Value, -1, W::Plain},
        {"Puzzle", P::Transition, "cbxPuzzle", M::Value, -1, W::Plain},
        {"Direction", P::Transition, "cbDirection", M::ItemObject, -1, W::Plain},
        {"BandWidth", P::Transition, "seBandWidth", M::Value, -1, W::Plain},
        {"ElasticDst", P::Transition, "cbxElasticDst", M::Value, -1, W::Plain},
        {"ElasticSrc", P::Transition, "cbxElasticSrc", M::Value, -1, W::Plain},
        {"Pass2DistributedTime", P::Transition, "cbxDistributedTime", M::Value, -1, W::Plain},
        {"Pass2UseSolidColor", P::Transition, "cbxUseSolidColor", M::Value, -1, W::Plain},
        {"Pass2Reversed", P::Transition, "cbxReversedPass2", M::Value, -1, W::Plain},
        {"Dual", P::Transition, "cbxDual", M::Value, -1, W::Plain},
        {"Smoothing", P::Transition, "seSmoothing", M::Value, -1, W::Plain},
        {"Unroll", P::Transition, "cbxUnroll", M::Value, -1, W::Plain},
        {"ThreeD", P::Transition, "cbxThreeD", M::Value, -1, W::Plain},
        {"SlideOut", P::Transition, "cbxSlideOut", M::Value, -1, W::Plain},
        {"Play_Sound", P::TrackA, "cbxPlayForegroundSound", M::Value, -1, W::Command},
        {"Loop", P::TrackA, "cbxLoopForegroundSound", M::Value, -1, W::Plain},
        {"Volume", P::TrackA, "tbForegroundVolume", M::Value, -1, W::Plain},
        {"FileNamePart", P::TrackA, "lblForegroundSoundFileName", M::Text, -1, W::Command},
        {"FadeOption", P::TrackA, "cbForegroundSoundFadeOption", M::ItemIndex, -1, W::Command},
        {"FadeTime", P::TrackA, "seForegroundSoundFadeTime", M::Value, -1, W::Plain},
        {"Play_Sound", P::TrackB, "cbxPlayBackgroundSound", M::Value, -1, W::Command},
        {"Loop", P::TrackB, "cbxLoopBackgroundSound", M::Value, -1, W::Plain},
        {"Volume", P::TrackB, "tbBackgroundVolume", M::Value, -1, W::Plain},
        {"FileNamePart", P::TrackB, "lblBackgroundSoundFileName", M::Text, -1, W::Command},
        {"FadeOption", P::TrackB, "cbBackgroundSoundFadeOption", M::ItemIndex, -1, W::Command},
        {"FadeTime", P::TrackB, "seBackgroundSoundFadeTime", M::Value, -1, W::Plain},
        {"StartDate", P::Schedule, "dtpStartDate", M::Date, -1, W::Plain},
        {"EndDate", P::Schedule, "dtpStopDate", M::Date, -1, W::Plain},
        {"StartTime", P::Schedule, "dtpStartTime", M::Time, -1, W::Plain},
        {"EndTime", P::Schedule, "dtpEndTime", M::Time, -1, W::Plain},
        {"DlyStartTime", P::Schedule, "dtpDlyStartTime", M::Time, -1, W::Plain},
        {"DlyEndTime", P::Schedule, "dtpDlyEndTime", M::Time, -1, W::Plain},
        {"DayMask", P::Schedule, "cbxSun", M::Bit, 0, W::Plain},
        {"DayMask", P::Schedule, "cbxMon", M::Bit, 1, W::Plain},
        {"DayMask", P::Schedule, "cbxTue", M::Bit, 2, W::Plain},
        {"DayMask", P::Schedule, "cbxWed", M::Bit, 3, W::Plain},
        {"DayMask", P::Schedule, "cbxThu", M::Bit, 4, W::Plain},
        {"DayMask", P::Schedule, "cbxFri", M::Bit, 5, W::Plain},
        {"DayMask", P::Schedule, "cbxSat", M::Bit, 6, W::Plain},
    };
    return table;
}

namespace {

// A message box titled with the application's name, with a single OK button.
void tell(const QString& text) {
    MessageDlg(QCoreApplication::applicationName(), text, mtCustom, {mbOK});
}

QString undefined(const QString& name) {
    return name + QStringLiteral(" property undefined.");
}

QString unknownType(const QString& name) {
    return name + QStringLiteral(" type is unknown.");
}

// Looks a name up in an object's property table. The slides of one call share their classes'
// tables, so the last answer is kept for the next object of the same class.
class TPropLookup {
public:
    explicit TPropLookup(const QString& name) : name_(name) {}

    // Tables are compared by address. A null answer is kept as well, so a class that lacks the
    // name is searched only once. For example, with three slides whose parts share one class, the
    // table is searched at the first slide and the next two reuse prop_.
    const TPropInfo* Find(const TPersistent& obj) {
        const TPropertyTable* table = &obj.PublishedProperties();
        if (table != table_) {
            table_ = table;
            prop_ = table->Find(name_);
        }
        return prop_;
    }

private:
    // Held by reference, so a lookup must not outlive the name it was built from; each function
    // below builds its lookup from its own name parameter and drops it on return.
    const QString& name_;
    const TPropertyTable* table_ = nullptr;
    const TPropInfo* prop_ = nullptr;
};

bool isOrdinal(TPropKind kind) {
    return kind == TPropKind::Integer || kind == TPropKind::Enumeration;
}

// One slide's reading; false for a kind the binding does not handle.
bool readOne(const TPersistent& obj, const TPropInfo& prop, int bit, TBindingValue& out) {
    // Only one of Ordinal, Float and Text is filled; the others keep their defaults. Comparing all
    // three in ReadSlideProperty therefore compares just the filled one.
    const TPropKind kind = prop.Type->Kind;
    const QVariant value = prop.Get(obj);
    if (isOrdinal(kind)) {
        out.Ordinal = value.toLongLong();
    } else if (kind == TPropKind::Set) {
        // Without a bit the binding takes the whole set.
        out.Ordinal = bit < 0 ? value.toLongLong() : (value.toLongLong() >> bit) & 1;
    } else if (kind == TPropKind::Float) {
        out.Float = value.toDouble();
    } else if (kind == TPropKind::String) {
        out.Text = value.toString();
    } else {
        return false;
    }
    return true;
}

} // namespace

// With no slides the result is the default: Read and Common false, Ordinal -1, empty Text, Float
// -1.0.
TBindingValue ReadSlideProperty(const std::vector<const TSlide*>& slides, const QString& name,
                                TSlidePart part, int bit) {
    TBindingValue result;
    if (slides.empty())
        return result;
    TPropLookup lookup(name);
    const TPersistent& first = SlidePart(*slides.front(), part);
    // Only the first slide's failures are told. A later slide that lacks the name, or holds
    // another kind, just counts as different in the loop.
    const TPropInfo* prop = lookup.Find(first);
    if (!prop) {
        tell(undefined(name));
        return result;
    }
    if (!readOne(first, *prop, bit, result)) {
        tell(unknownType(name));
        return result;
    }
    result.Read = true;
    result.Common = true;
    // Stops at the first slide that differs. For Volume values 50, 50 and 70, the third slide ends
    // the loop with Common false and Ordinal -1, while Read stays true.
    for (std::size_t i = 1; i < slides.size(); ++i) {
        const TPersistent& obj = SlidePart(*slides[i], part);
        TBindingValue other;
        const TPropInfo* p = lookup.Find(obj);
        const bool same = p && readOne(obj, *p, bit, other) && other.Ordinal == result.Ordinal &&
                          other.Text == result.Text && other.Float == result.Float;
        if (!same) {
            // The float stays the first slide's: the date pickers show it even for a mixed value.
            result.Common = false;
            result.Ordinal = -1;
            result.Text.clear();
            break;
        }
    }
    return result;
}

// Only integer, enumeration and set properties are written here. For a non-set kind, or bit < 0,
// the whole value replaces the old one and bit is ignored.
bool WriteSlideProperty(TSlideShow& show, const QList<TSlide*>& slides, const QString& name, TSlidePart part,
                        int bit, qint64 value) {
    TPropLookup lookup(name);
    bool changed = false;
    // Set by tellOnce, so at most one message box appears per call even when every slide fails.
    bool told = false;
    // One box per call is enough: every slide of a show publishes the same names.
    const auto tellOnce = [&told](const QString& text) {
        if (!told)
            tell(text);
        told = true;
    };
    for (TSlide* slide : slides) {
        TPersistent& obj = SlidePart(*slide, part);
        const TPropInfo* prop = lookup.Find(obj);
        if (!prop) {
            tellOnce(undefined(name));
            continue;
        }
        const TPropKind kind = prop->Type->Kind;
        if (!isOrdinal(kind) && kind != TPropKind::Set) {
            tellOnce(unknownType(name));
            continue;
        }
        // Read as an integer even for a set, so the bit operations below work on the set's bits.
        const qint64 old = prop->Get(obj).toLongLong();
        qint64 next = value;
        if (kind == TPropKind::Set && bit >= 0) {
            // The shift is capped at 62, which keeps it inside qint64; a bit of 70 acts on bit 62.
            // For example, with old 0b0101 and bit 1, a value of 1 gives 0b0111, while a value of
            // 0 leaves 0b0101, so nothing is written.
            const qint64 mask = qint64(1) << std::min(bit, 62);
            next = value != 0 ? (old | mask) : (old & ~mask);
        }
        // A value the property cannot take (outside its range) is not written.
        if (next != old && SetPropValue(obj, *prop, QVariant(next)) == TSetPropResult::Ok)
            changed = true;
    }
    if (changed)
        show.Modified = true;
    return changed;
}

// Only Float properties, such as the schedule's dates and times, are accepted. The message says
// "type is unknown" when the name was found with another kind, and "undefined" when it was not
// found.
bool WriteSlideProperty(TSlideShow& show, const QList<TSlide*>& slides, const QString& name, TSlidePart part,
                        double value) {
    TPropLookup lookup(name);
    bool changed = false;
    bool told = false;
    for (TSlide* slide : slides) {
        TPersistent& obj = SlidePart(*slide, part);
        const TPropInfo* prop = lookup.Find(obj);
        if (!prop || prop->Type->Kind != TPropKind::Float) {
            if (!told)
                tell(prop ? unknownType(name) : undefined(name));
            told = true;
            continue;
        }
        // The comparison is exact, so any difference in the double, even a fraction of a second in
        // a time, counts as a change.
        if (prop->Get(obj).toDouble() != value &&
            SetPropValue(obj, *prop, QVariant(value)) == TSetPropResult::Ok)
            changed = true;
    }
    if (changed)
        show.Modified = true;
    return changed;
}
