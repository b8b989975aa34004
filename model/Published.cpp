/*
 * Describes the types of published properties, looks up properties by name, holds the one table of
 * narrower ranges the designer's controls allow, and reads and writes any published property
 * generically. Writing by text first parses the text into an ordinal, a bit mask, a double or a
 * string, then goes through SetPropValue. SetPropValue refuses read-only properties, then
 * checkedValue checks the value against the type's range, the PropertyRanges entry or the set's
 * bits, and only then calls the property's setter. GetPropText produces the text forms that
 * SetPropText reads back.
 */
#include "model/Published.h"

#include "model/Slide.h"
#include "model/SlideCaption.h"
#include "model/SlideShow.h"
#include "model/SlideSound.h"
#include "model/StyleSheet.h"
#include "model/TransitionUnit.h"

#include <QImage>
#include <QRegion>

#include <cmath>
#include <limits>
#include <optional>

namespace lvtypes {

namespace {
// Turns literal value names into the QStringList a TTypeInfo holds, keeping their order, so name n
// belongs to ordinal n.
QStringList names(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* n : list)
        out << QString::fromLatin1(n);
    return out;
}
// The 32-bit bounds widened to qint64, so the Integer and TColor ranges compare against qint64
// values without overflow.
constexpr qint64 kInt32Min = std::numeric_limits<qint32>::min();
constexpr qint64 kInt32Max = std::numeric_limits<qint32>::max();
} // namespace

const TTypeInfo Byte{QStringLiteral("Byte"), TPropKind::Integer, 0, 255, {}};
const TTypeInfo Word{QStringLiteral("Word"), TPropKind::Integer, 0, 65535, {}};
const TTypeInfo SmallInt{QStringLiteral("SmallInt"), TPropKind::Integer, -32768, 32767, {}};
const TTypeInfo Integer{QStringLiteral("Integer"), TPropKind::Integer, kInt32Min, kInt32Max, {}};
const TTypeInfo Color{QStringLiteral("TColor"), TPropKind::Integer, kInt32Min, kInt32Max, {}};
// Boolean is an enumeration of two names, so its text is "False" or "True" and its value 0 or 1,
// the same value lvprops::toVariant writes for a bool.
const TTypeInfo Boolean{QStringLiteral("Boolean"), TPropKind::Enumeration, 0, 1, names({"False", "True"})};
const TTypeInfo String{QStringLiteral("String"), TPropKind::String, 0, 0, {}};
// Dates and times carry no range; checkedValue only asks for a finite double.
const TTypeInfo Date{QStringLiteral("TDate"), TPropKind::Float, 0, 0, {}};
const TTypeInfo Time{QStringLiteral("TTime"), TPropKind::Float, 0, 0, {}};
const TTypeInfo SlideDurationType{QStringLiteral("TSlideDurationType"), TPropKind::Enumeration, 0, 5,
                                  names({"sdEnterPressed", "sdTimeElapsed", "sdForeSoundEnded",
                                         "sdBackSoundEnded", "sdForeSoundSync", "sdBackSoundSync"})};
const TTypeInfo Rotation{QStringLiteral("TRotation"), TPropKind::Enumeration, 0, 3,
                         names({"r0", "r90", "r180", "r270"})};
// For a Set type, Min and Max are bit positions, not values: Max 7 lets checkedValue accept masks
// up to 255.
const TTypeInfo StyleSheetOptionsSet{
    QStringLiteral("SStyleSheetOptions"), TPropKind::Set, 0, 7,
    names({"ssTransition", "ssBackground", "ssCaptionFont", "ssCaptionJustification", "ssCaptionBorder",
           "ssCaptionBackground", "ssDuration", "ssImageBorder"})};
const TTypeInfo FadeOption{QStringLiteral("TFadeOption"), TPropKind::Enumeration, 0, 2,
                           names({"foNone", "foFadeUp", "foFadeDown"})};
// Max 6 limits the day mask to 127; a mask with bit 7 set is refused.
const TTypeInfo DayOfWeekSet{QStringLiteral("SDayOfWeek"), TPropKind::Set, 0, 6,
                             names({"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"})};
const TTypeInfo FontStyleSet{QStringLiteral("TFontStyles"), TPropKind::Set, 0, 3,
                             names({"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"})};
const TTypeInfo BrushStyle{QStringLiteral("TBrushStyle"), TPropKind::Enumeration, 0, 7,
                           names({"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal",
                                  "bsBDiagonal", "bsCross", "bsDiagCross"})};
const TTypeInfo EffectDirection{
    QStringLiteral("TTEEffectDirection"), TPropKind::Enumeration, 0, 11,
    names({"tedNone", "tedRight", "tedLeft", "tedDown", "tedUp", "tedDownRight", "tedDownLeft", "tedUpRight",
           "tedUpLeft", "tedIn", "tedOut", "tedRandom"})};
const TTypeInfo PassSettingType{QStringLiteral("TTEPassSettingType"), TPropKind::Enumeration, 0, 2,
                                names({"teOnePass", "teTwoPasses", "tePaletteDependent"})};
// Class and Other types carry no range or names; checkedValue takes only a value of the metatype
// the getter returns.
const TTypeInfo SlideClass{QStringLiteral("TSlide"), TPropKind::Class, 0, 0, {}};
const TTypeInfo Bitmap{QStringLiteral("TBitmap"), TPropKind::Class, 0, 0, {}};
const TTypeInfo Region{QStringLiteral("HRGN"), TPropKind::Other, 0, 0, {}};

} // namespace lvtypes

// The base table's entries come first and the derived ones are appended, so index 0 of a derived
// table is the base's first property.
TPropertyTable::TPropertyTable(const TPropertyTable& base, std::initializer_list<TPropInfo> more)
    : props_(base.props_) {
    props_.append(QList<TPropInfo>(more));
}

// Linear search in published order. The first case-insensitive match wins, so a base entry shadows
// a derived entry of the same name. Returns nullptr when no entry matches.
const TPropInfo* TPropertyTable::Find(const QString& name) const {
    for (const TPropInfo& p : props_)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

namespace {

// dynamic_cast lets a range entry apply to derived classes too, so a TClipBoardSlide gets TSlide's
// limits.
template <typename C> bool isA(const TPersistent& obj) {
    return dynamic_cast<const C*>(&obj) != nullptr;
}

} // namespace

QString TPropRange::Text() const {
    // Gives, for example, "1 to 6000". The " or" tail is added only when Extra is set, that is,
    // not negative.
    QString text = QStringLiteral("%1 to %2").arg(Min).arg(Max);
    if (Extra >= 0)
        text += QStringLiteral(" or %1").arg(Extra);
    return text;
}

// Built once, on the first call. PropValueRange searches it in order and uses the first entry that
// matches.
const QList<TPropRange>& PropertyRanges() {
    // The designer's property tabs, style sheet dialog and caption dialog can make no other values.
    static const QList<TPropRange> table{
        // Transition: the catalogue's rows and "(random)"; the transition page's spin boxes.
        {"TTransition", isA<TTransition>, "TransitionNumber", 0, TransitionRowCount - 1,
         RandomTransitionNumber},
        {"TTransition", isA<TTransition>, "Milliseconds", 100, 60000},
        {"TTransition", isA<TTransition>, "BlockWidth", 1, 6000},
        {"TTransition", isA<TTransition>, "BlockHeight", 1, 6000},
        {"TTransition", isA<TTransition>, "BandWidth", 0, 6000},
        {"TTransition", isA<TTransition>, "Smoothing", 0, 6},
        // Slide: the image border and the added time of the duration.
        {"TSlide", isA<TSlide>, "BorderWidth", 0, 20},
        {"TSlide", isA<TSlide>, "Additional_Time", 0, 999999999},
        // Sound tracks: the volume bar runs to 256, the fade-time boxes to 15 minutes; start and
        // stop points come from a slider over the sound's length (never negative).
        {"TSlideSound", isA<TSlideSound>, "Volume", 0, 256},
        {"TSlideSound", isA<TSlideSound>, "FadeTime", 0, 900000},
        {"TSlideSound", isA<TSlideSound>, "StartPoint", 0, std::numeric_limits<qint32>::max()},
        {"TSlideSound", isA<TSlideSound>, "StopPoint", 0, std::numeric_limits<qint32>::max()},
        // Style sheet: its duration group offers the first four kinds only.
        {"TStyleSheet", isA<TStyleSheet>, "DurationKind", 0, 3},
        {"TStyleSheet", isA<TStyleSheet>, "DurationTime", 0, 120000},
        {"TStyleSheet", isA<TStyleSheet>, "ImageBorderWidth", 0, 20},
        // Captions: the border spin box and the lists of the caption and style sheet dialogs; the
        // size box takes any number typed, held to the sizes a font dialog offers.
        {"TSlideCaption", isA<TSlideCaption>, "CaptionBorderWidth", 0, 20},
        {"TSlideCaption", isA<TSlideCaption>, "Justification", 0, 2},
        {"TSlideCaption", isA<TSlideCaption>, "HorzPosition", 0, 3},
        {"TSlideCaption", isA<TSlideCaption>, "VertPosition", 0, 3},
        {"TSlideCaption", isA<TSlideCaption>, "Font.Size", 1, 1638},
        // The show: the size it was designed on is the designer's screen, whose sides the 16-bit
        // geometry of the slides holds.
        {"TSlideShow", isA<TSlideShow>, "DesignSize.Width", 1, std::numeric_limits<qint16>::max()},
        {"TSlideShow", isA<TSlideShow>, "DesignSize.Height", 1, std::numeric_limits<qint16>::max()},
    };
    return table;
}

// Returns the first entry whose name matches case-insensitively and whose Applies accepts obj.
// Otherwise it returns the type's own Min and Max with Extra -1, so Contains tests only the type
// range. Example: BorderWidth on a TSlide gives 0 to 20, although its Byte type allows 255.
TPropRange PropValueRange(const TPersistent& obj, const TPropInfo& prop) {
    for (const TPropRange& r : PropertyRanges())
        if (prop.Name.compare(QLatin1String(r.Name), Qt::CaseInsensitive) == 0 && r.Applies(obj))
            return r;
    return TPropRange{"", nullptr, "", prop.Type->Min, prop.Type->Max};
}

QVariant GetPropValue(const TPersistent& obj, const QString& name) {
    const TPropInfo* prop = obj.PublishedProperties().Find(name);
    return prop ? prop->Get(obj) : QVariant();
}

namespace {

// A whole number carried by the variant: integers, Booleans, integral doubles, decimal text.
std::optional<qint64> wholeNumber(const QVariant& value) {
    bool ok = false;
    // The parse is chosen by the type the variant holds, not by what it could convert to.
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // A double counts only when it is finite and integral: 3.0 gives 3, while 3.5 and NaN give
        // nothing. The 9.0e15 bound stays below 2^53, where doubles still hold every integer
        // exactly, so the cast is exact.
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e15)
            return std::nullopt;
        return static_cast<qint64>(d);
    }
    case QMetaType::QString: {
        // Text is trimmed and read in base 10 only, so " 42 " gives 42, while "0x2A" and "4.2"
        // give nothing.
        const qint64 v = value.toString().trimmed().toLongLong(&ok, 10);
        return ok ? std::optional<qint64>(v) : std::nullopt;
    }
    default: {
        // Integers and Booleans go through QVariant's own conversion. An invalid variant, or one
        // that does not convert, leaves ok false and gives nothing.
        const qint64 v = value.toLongLong(&ok);
        return ok ? std::optional<qint64>(v) : std::nullopt;
    }
    }
}

// The value converted to what the property's setter expects, or nothing when it does not fit.
std::optional<QVariant> checkedValue(const TPropInfo& prop, const TPersistent& obj, const QVariant& value) {
    const TTypeInfo& type = *prop.Type;
    switch (type.Kind) {
    case TPropKind::Integer:
    case TPropKind::Enumeration: {
        const auto v = wholeNumber(value);
        // The type's range is checked first, then PropValueRange's, which may be narrower.
        // Example: 25 for a slide's BorderWidth passes Byte's 0 to 255 but fails the table's 0 to
        // 20, so nothing is returned and the setter is never called.
        if (!v || *v < type.Min || *v > type.Max || !PropValueRange(obj, prop).Contains(*v))
            return std::nullopt;
        return QVariant(*v);
    }
    case TPropKind::Set: {
        const auto v = wholeNumber(value);
        // The mask of every bit the set's elements use: Max 7 gives 255 and Max 3 gives 15. Sets
        // are not looked up in PropertyRanges.
        const qint64 allBits = (qint64(1) << (type.Max + 1)) - 1;
        // Negative masks and any bit above Max are refused. So 0x80 for a font style set gives
        // BadValue rather than reaching the byte cast in fromVariant.
        if (!v || *v < 0 || (*v & ~allBits) != 0)
            return std::nullopt;
        return QVariant(*v);
    }
    case TPropKind::Float: {
        bool ok = false;
        // Takes any variant QVariant can turn into a double, numeric text included; infinities and
        // NaN are then refused.
        const double d = value.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return std::nullopt;
        return QVariant(d);
    }
    case TPropKind::String:
        if (!value.canConvert<QString>())
            return std::nullopt;
        return QVariant(value.toString());
    case TPropKind::Class:
    case TPropKind::Other:
        // Only a value of the property's own type is taken.
        if (value.metaType() != prop.Get(obj).metaType())
            return std::nullopt;
        return value;
    }
    // Reached only when Kind holds a value outside the enumerators.
    return std::nullopt;
}

} // namespace

TSetPropResult SetPropValue(TPersistent& obj, const QString& name, const QVariant& value) {
    const TPropInfo* prop = obj.PublishedProperties().Find(name);
    // An unknown name reports Undefined before any value is checked.
    return prop ? SetPropValue(obj, *prop, value) : TSetPropResult::Undefined;
}

TSetPropResult SetPropValue(TPersistent& obj, const TPropInfo& prop, const QVariant& value) {
    // Read-only is tested before the value, so a read-only property reports ReadOnly even when the
    // value is also bad.
    if (prop.IsReadOnly())
        return TSetPropResult::ReadOnly;
    const auto checked = checkedValue(prop, obj, value);
    if (!checked)
        return TSetPropResult::BadValue;
    // The setter receives the converted variant (qint64, double, QString or the object value),
    // which lvprops::fromVariant casts to the member's type.
    prop.Set(obj, *checked);
    return TSetPropResult::Ok;
}

QString GetPropText(const TPersistent& obj, const TPropInfo& prop) {
    const QVariant v = prop.Get(obj);
    const TTypeInfo& type = *prop.Type;
    switch (type.Kind) {
    case TPropKind::Integer:
        return QString::number(v.toLongLong());
    case TPropKind::Enumeration: {
        const qint64 n = v.toLongLong();
        // An ordinal without a name, such as 9 for a three-name type, prints as the number instead
        // of failing.
        return n >= 0 && n < type.Names.size() ? type.Names[n] : QString::number(n);
    }
    case TPropKind::Set: {
        const qint64 bits = v.toLongLong();
        QStringList members;
        // Bits beyond the name list are not printed. A DayMask of 0x41 gives "[Sun,Sat]", and an
        // empty set gives "[]".
        for (int i = 0; i < type.Names.size(); ++i)
            if (bits & (qint64(1) << i))
                members << type.Names[i];
        return QLatin1Char('[') + members.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    case TPropKind::Float:
        // Seventeen significant digits let the text read back to the same double through
        // SetPropText.
        return QString::number(v.toDouble(), 'g', 17);
    case TPropKind::String:
        return v.toString();
    case TPropKind::Class: {
        // A Class value is either an object pointer or a QImage; its metatype decides which null
        // test applies.
        const bool isNull = v.metaType() == QMetaType::fromType<const TPersistent*>()
                                ? v.value<const TPersistent*>() == nullptr
                                : v.value<QImage>().isNull();
        return isNull ? QStringLiteral("(nil)") : QLatin1Char('(') + type.Name + QLatin1Char(')');
    }
    case TPropKind::Other:
        // An empty region prints "(nil)", like a null object.
        return v.value<QRegion>().isEmpty() ? QStringLiteral("(nil)")
                                            : QLatin1Char('(') + type.Name + QLatin1Char(')');
    }
    return {};
}

namespace {

// Returns the index of the first name that matches without regard to case, so "true" and "TRUE"
// both give 1 for Boolean.
std::optional<qint64> enumFromText(const TTypeInfo& type, const QString& text) {
    for (int i = 0; i < type.Names.size(); ++i)
        if (type.Names[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return std::nullopt;
}

std::optional<qint64> setFromText(const TTypeInfo& type, QString text) {
    // Bracketed text is taken as a list. Otherwise a plain decimal is taken as the bit mask
    // itself, so "3" means bits 0 and 1.
    text = text.trimmed();
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
        text = text.mid(1, text.size() - 2);
    else if (const auto mask = wholeNumber(QVariant(text)))
        return mask;
    // Text without brackets that is not a number is read as a bare list. Empty parts are skipped,
    // so "[]" gives 0, and one unknown name fails the whole text. Example: "[Sun,Sat]" sets bits 0
    // and 6, giving 65.
    qint64 bits = 0;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const auto element = enumFromText(type, part.trimmed());
        if (!element)
            return std::nullopt;
        bits |= qint64(1) << *element;
    }
    return bits;
}

} // namespace

TSetPropResult SetPropText(TPersistent& obj, const QString& name, const QString& text) {
    const TPropInfo* prop = obj.PublishedProperties().Find(name);
    return prop ? SetPropText(obj, *prop, text) : TSetPropResult::Undefined;
}

TSetPropResult SetPropText(TPersistent& obj, const TPropInfo& prop, const QString& text) {
    const TTypeInfo& type = *prop.Type;
    switch (type.Kind) {
    case TPropKind::Enumeration:
        // A value name gives its ordinal. Otherwise the break leads to the SetPropValue call at
        // the end, where wholeNumber reads the text as a decimal ordinal, so "1" is taken as well
        // as "True".
        if (const auto v = enumFromText(type, text.trimmed()))
            return SetPropValue(obj, prop, QVariant(*v));
        break;
    case TPropKind::Set:
        if (const auto v = setFromText(type, text))
            return SetPropValue(obj, prop, QVariant(*v));
        // Unparsable text reports ReadOnly for a read-only property, matching what SetPropValue
        // reports for it.
        return prop.IsReadOnly() ? TSetPropResult::ReadOnly : TSetPropResult::BadValue;
    case TPropKind::Float: {
        bool ok = false;
        const double d = text.trimmed().toDouble(&ok);
        if (!ok)
            return prop.IsReadOnly() ? TSetPropResult::ReadOnly : TSetPropResult::BadValue;
        return SetPropValue(obj, prop, QVariant(d));
    }
    case TPropKind::Class:
    case TPropKind::Other:
        // Objects, bitmaps and regions have no text form that can be read back.
        return prop.IsReadOnly() ? TSetPropResult::ReadOnly : TSetPropResult::BadValue;
    default:
        break;
    }
    // Integer and String properties, and enumeration text that named no value, arrive here as
    // text. wholeNumber parses integers from it, and a String property takes it unchanged.
    return SetPropValue(obj, prop, QVariant(text));
}
