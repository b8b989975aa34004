#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <type_traits>

// Published properties of the document classes: for each class a table of (name, type, getter,
// setter) in a fixed order. The designer binds its controls to these names, the tests and lvtool
// walk them; the names and their order are an interface.
//
// Values travel as QVariant: ordinals (integers, enumerations, Booleans) and sets (the bit mask)
// as qint64, dates and times as double, strings as QString, objects as the object's pointer
// (TPersistent*) or a QImage, regions as QRegion.

enum class TPropKind {
    Integer,     // Byte, Word, SmallInt, Integer, TColor
    Enumeration, // Boolean and the model's enumerations
    Set,         // a byte set; the value is the bit mask
    Float,       // TDate, TTime, TDateTime
    String,
    Class, // an object or a bitmap: read only by the binding
    Other, // a region handle: walked, never bound
};

// What the binding needs to know about a property's type.
struct TTypeInfo {
    QString Name;
    TPropKind Kind;
    qint64 Min = 0; // ordinal range of Integer and Enumeration types
    qint64 Max = 0;
    QStringList Names; // value names of an enumeration, element names of a set
};

// The types the published properties use.
namespace lvtypes {
extern const TTypeInfo Byte;
extern const TTypeInfo Word;
extern const TTypeInfo SmallInt;
extern const TTypeInfo Integer;
extern const TTypeInfo Color;
extern const TTypeInfo Boolean;
extern const TTypeInfo String;
extern const TTypeInfo Date;
extern const TTypeInfo Time;
extern const TTypeInfo SlideDurationType;
extern const TTypeInfo Rotation;
extern const TTypeInfo StyleSheetOptionsSet;
extern const TTypeInfo FadeOption;
extern const TTypeInfo DayOfWeekSet;
extern const TTypeInfo FontStyleSet;
extern const TTypeInfo BrushStyle;
extern const TTypeInfo EffectDirection;
extern const TTypeInfo PassSettingType;
extern const TTypeInfo TransitionType;
extern const TTypeInfo SlideClass;
extern const TTypeInfo Bitmap;
extern const TTypeInfo Region;
} // namespace lvtypes

class TPersistent;

struct TPropInfo {
    using Getter = std::function<QVariant(const TPersistent&)>;
    using Setter = std::function<void(TPersistent&, const QVariant&)>;

    QString Name;
    const TTypeInfo* Type = nullptr;
    Getter Get;
    Setter Set; // empty for a read-only property

    bool IsReadOnly() const { return !Set; }
};

// The published properties of one class, in their published order. A derived class's table
// starts with its base's entries.
class TPropertyTable {
public:
    TPropertyTable() = default;
    TPropertyTable(std::initializer_list<TPropInfo> props) : props_(props) {}
    TPropertyTable(const TPropertyTable& base, std::initializer_list<TPropInfo> more);

    // Names are looked up without regard to letter case, as the class library did.
    const TPropInfo* Find(const QString& name) const;
    int Count() const { return static_cast<int>(props_.size()); }
    const TPropInfo& At(int i) const { return props_[i]; }
    auto begin() const { return props_.begin(); }
    auto end() const { return props_.end(); }

private:
    QList<TPropInfo> props_;
};

// Base of every document class with published properties.
class TPersistent {
public:
    virtual ~TPersistent() = default;
    virtual const TPropertyTable& PublishedProperties() const = 0;
};

Q_DECLARE_METATYPE(const TPersistent*)

// The property's value, or an invalid QVariant when obj publishes no such name.
QVariant GetPropValue(const TPersistent& obj, const QString& name);

enum class TSetPropResult {
    Ok,
    Undefined, // the class publishes no such property
    ReadOnly,
    BadValue, // not convertible, or outside the type's range
};

// The values a property may take where the designer's control for it allows less than the
// property's type does: a spin box's or track bar's limits, a list's items. One table for the
// whole model (PropertyRanges); the property writer below and the designer's controls use it.
struct TPropRange {
    const char* Owner; // the class, as the table prints it
    bool (*Applies)(const TPersistent& obj);
    const char* Name; // the property's name in its table (for the caption fields, lvtool's name)
    qint64 Min;
    qint64 Max;
    qint64 Extra = -1; // one more value allowed beyond Max (the random transition row); -1: none

    bool Contains(qint64 v) const { return (v >= Min && v <= Max) || (Extra >= 0 && v == Extra); }
    // "100 to 60000", "0 to 170 or 255".
    QString Text() const;
};

const QList<TPropRange>& PropertyRanges();

// The range a value of prop on obj must lie in: the table's entry, else the type's own range.
// Only for Integer and Enumeration properties.
TPropRange PropValueRange(const TPersistent& obj, const TPropInfo& prop);

// Sets a published property. Values outside the type's range or the property's range in
// PropertyRanges are refused (not wrapped or clamped), so a Byte never silently turns 256 into 0.
TSetPropResult SetPropValue(TPersistent& obj, const QString& name, const QVariant& value);
// The same for a property entry of obj's class (also one of a table obj does not publish).
TSetPropResult SetPropValue(TPersistent& obj, const TPropInfo& prop, const QVariant& value);

// Text forms, for dumps and command lines: ordinals in decimal, enumerations by value name
// ("sdTimeElapsed", "True"), sets as "[ssTransition,ssDuration]", floats with 17 significant
// digits, objects as "(TSlide)" or "(nil)". Reading accepts the same forms and, for
// enumerations and sets, also the plain ordinal or bit mask.
QString GetPropText(const TPersistent& obj, const TPropInfo& prop);
TSetPropResult SetPropText(TPersistent& obj, const QString& name, const QString& text);
TSetPropResult SetPropText(TPersistent& obj, const TPropInfo& prop, const QString& text);

// Building blocks for the tables.
namespace lvprops {

template <typename V> QVariant toVariant(const V& v) {
    if constexpr (std::is_same_v<V, bool>)
        return QVariant(static_cast<qint64>(v ? 1 : 0));
    else if constexpr (std::is_enum_v<V> || std::is_integral_v<V>)
        return QVariant(static_cast<qint64>(v));
    else if constexpr (std::is_pointer_v<V>)
        return QVariant::fromValue(static_cast<const TPersistent*>(v));
    else if constexpr (requires { v.Bits(); })
        return QVariant(static_cast<qint64>(v.Bits()));
    else
        return QVariant::fromValue(v);
}

template <typename V> V fromVariant(const QVariant& value) {
    if constexpr (std::is_same_v<V, bool>)
        return value.toLongLong() != 0;
    else if constexpr (std::is_enum_v<V> || std::is_integral_v<V>)
        return static_cast<V>(value.toLongLong());
    else if constexpr (requires(V v) { v.Bits(); })
        return V(static_cast<std::uint8_t>(value.toLongLong()));
    else
        return value.value<V>();
}

// A property backed by a data member of class C.
template <typename C, typename V> TPropInfo field(const char* name, const TTypeInfo& type, V C::*member) {
    return TPropInfo{
        QString::fromLatin1(name), &type,
        [member](const TPersistent& o) { return toVariant(static_cast<const C&>(o).*member); },
        [member](TPersistent& o, const QVariant& v) { static_cast<C&>(o).*member = fromVariant<V>(v); }};
}

// A read-only property of class C: get(const C&) returns the value.
template <typename C, typename Get> TPropInfo reader(const char* name, const TTypeInfo& type, Get get) {
    return TPropInfo{QString::fromLatin1(name), &type,
                     [get](const TPersistent& o) { return toVariant(get(static_cast<const C&>(o))); },
                     nullptr};
}

// A property of class C with a getter and a setter: set(C&, value).
template <typename C, typename Get, typename Set>
TPropInfo accessor(const char* name, const TTypeInfo& type, Get get, Set set) {
    using V = std::decay_t<std::invoke_result_t<Get, const C&>>;
    TPropInfo p = reader<C>(name, type, get);
    p.Set = [set](TPersistent& o, const QVariant& v) { set(static_cast<C&>(o), fromVariant<V>(v)); };
    return p;
}

} // namespace lvprops
