/*
 * Dumps a loaded show as one indented JSON text and sets single values in it by dotted path. Each
 * JSON object is a TNode: a document object paired with its property tables, the published table
 * first where there is one, then local tables for unpublished fields. TJsonWriter walks those
 * tables in order, gathering "A.B" names into nested objects and skipping properties whose
 * jsonValue is empty. SetShowValue splits the path, nodeOf resolves its leading parts to a node,
 * and setOnNode looks the rest up in the same tables and sets it from text. A property the dump
 * leaves out is therefore reported unknown by set.
 */
#include "ShowJson.h"

#include "model/FontDesc.h"
#include "model/Published.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "model/StyleSheet.h"
#include "model/TransitionUnit.h"

#include <cmath>
#include <optional>

namespace {

using namespace lvprops;

// A set's value is a bit mask: bit i selects Names[i] in jsonValue, so a style of 5 dumps as
// ["fsBold", "fsUnderline"].
const TTypeInfo kFontStyles{QStringLiteral("TFontStyles"),
                            TPropKind::Set,
                            0,
                            3,
                            {QStringLiteral("fsBold"), QStringLiteral("fsItalic"),
                             QStringLiteral("fsUnderline"), QStringLiteral("fsStrikeOut")}};
// The type alone would accept any value from 60 to 120; setOnNode narrows it to 60, 90 or 120, so
// 75 is refused.
const TTypeInfo kThumbnailSize{QStringLiteral("ThumbnailSize"), TPropKind::Integer, 60, 120, {}};

// The show's fields that are not published.
const TPropertyTable& showFields() {
    using S = TSlideShow;
    // Built once, on the first call. FileName has only a reader, and setOnNode refuses it on the
    // show as run-time state. The sizes are split into Width and Height entries, kept next to each
    // other, so the dump shows them as "CurrentSize": {"Width": …, "Height": …}.
    static const TPropertyTable table{
        reader<S>("FileName", lvtypes::String, [](const S& s) { return s.FileName; }),
        field("Loop", lvtypes::Boolean, &S::Loop),
        field("KeepCursorVisible", lvtypes::Boolean, &S::KeepCursorVisible),
        field("ThumbnailSize", kThumbnailSize, &S::ThumbnailSize),
        accessor<S>(
            "CurrentSize.Width", lvtypes::Integer, [](const S& s) { return s.CurrentSize.width(); },
            [](S& s, int v) { s.CurrentSize.setWidth(v); }),
        accessor<S>(
            "CurrentSize.Height", lvtypes::Integer, [](const S& s) { return s.CurrentSize.height(); },
            [](S& s, int v) { s.CurrentSize.setHeight(v); }),
        accessor<S>(
            "DesignSize.Width", lvtypes::Integer, [](const S& s) { return s.DesignSize.width(); },
            [](S& s, int v) { s.DesignSize.setWidth(v); }),
        accessor<S>(
            "DesignSize.Height", lvtypes::Integer, [](const S& s) { return s.DesignSize.height(); },
            [](S& s, int v) { s.DesignSize.setHeight(v); }),
    };
    return table;
}

// The style sheet node uses this table alone, with no published table before it.
const TPropertyTable& styleSheetFields() {
    using S = TStyleSheet;
    static const TPropertyTable table{
        field("DurationKind", lvtypes::SlideDurationType, &S::DurationKind),
        field("DurationTime", lvtypes::Integer, &S::DurationTime),
        field("ImageBorderWidth", lvtypes::Byte, &S::ImageBorderWidth),
        field("ImageBorderColor", lvtypes::Color, &S::ImageBorderColor),
    };
    return table;
}

// A field of a record member of class C ("Placement.Height", "Font.Name").
template <typename C, typename R, typename V>
TPropInfo memberOf(const char* name, const TTypeInfo& type, R C::*record, V R::*member) {
    // The getter casts the object to C and reads its record member; the setter converts the
    // QVariant back with fromVariant<V>. Each node builder pairs a table only with objects of its
    // own class, and that pairing is what makes the cast hold.
    return TPropInfo{QString::fromLatin1(name), &type,
                     [record, member](const TPersistent& o) {
                         return toVariant(static_cast<const C&>(o).*record.*member);
                     },
                     [record, member](TPersistent& o, const QVariant& v) {
                         (static_cast<C&>(o).*record).*member = fromVariant<V>(v);
                     }};
}

// Entries sharing a prefix must stay next to each other: Properties opens a new group whenever the
// prefix changes, so a split run would dump the same object key twice.
const TPropertyTable& slideFields() {
    using S = TSlide;
    static const TPropertyTable table{
        field("FileName", lvtypes::String, &S::FileName),
        memberOf("Placement.Height", lvtypes::SmallInt, &S::Placement, &TPlacement::Height),
        memberOf("Placement.Width", lvtypes::SmallInt, &S::Placement, &TPlacement::Width),
        memberOf("Placement.Top", lvtypes::SmallInt, &S::Placement, &TPlacement::Top),
        memberOf("Placement.Left", lvtypes::SmallInt, &S::Placement, &TPlacement::Left),
        memberOf("PictureCrop.Left", lvtypes::Integer, &S::PictureCrop, &TRect::Left),
        memberOf("PictureCrop.Top", lvtypes::Integer, &S::PictureCrop, &TRect::Top),
        memberOf("PictureCrop.Right", lvtypes::Integer, &S::PictureCrop, &TRect::Right),
        memberOf("PictureCrop.Bottom", lvtypes::Integer, &S::PictureCrop, &TRect::Bottom),
        memberOf("ScreenCrop.Left", lvtypes::Integer, &S::ScreenCrop, &TRect::Left),
        memberOf("ScreenCrop.Top", lvtypes::Integer, &S::ScreenCrop, &TRect::Top),
        memberOf("ScreenCrop.Right", lvtypes::Integer, &S::ScreenCrop, &TRect::Right),
        memberOf("ScreenCrop.Bottom", lvtypes::Integer, &S::ScreenCrop, &TRect::Bottom),
        field("CropToImage", lvtypes::Boolean, &S::CropToImage),
        memberOf("ZoomOrigin.X", lvtypes::Integer, &S::ZoomOrigin, &TPoint::X),
        memberOf("ZoomOrigin.Y", lvtypes::Integer, &S::ZoomOrigin, &TPoint::Y),
        reader<S>("ThumbnailIndex", lvtypes::SmallInt, [](const S& s) { return s.ThumbnailIndex; }),
    };
    return table;
}

const TPropertyTable& soundFields() {
    // Sounds also have a published table; the node puts it ahead of this one.
    static const TPropertyTable table{field("FileName", lvtypes::String, &TSlideSound::FileName)};
    return table;
}

// A caption's lines as one text, "\n" between them.
QString captionText(const TSlideCaption& c) {
    // Each line becomes one text, so lines ["a", "b"] give "a\nb".
    return c.Lines.join(QLatin1Char('\n'));
}

// "\r\n" is turned into "\n" before splitting, so no line keeps a trailing "\r". Empty text gives
// no lines at all, not one empty line, and "a\n\nb" gives three lines with an empty one in the
// middle.
void setCaptionText(TSlideCaption& c, const QString& text) {
    QString unified = text;
    unified.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    c.Lines = unified.isEmpty() ? QStringList() : unified.split(QLatin1Char('\n'));
}

// Captions have no published table, so this list sets both the dump order and the names set
// accepts.
const TPropertyTable& captionFields() {
    using S = TSlideCaption;
    static const TPropertyTable table{
        accessor<S>("Text", lvtypes::String, captionText, setCaptionText),
        memberOf("Font.Name", lvtypes::String, &S::Font, &TFontDesc::Name),
        memberOf("Font.Size", lvtypes::Integer, &S::Font, &TFontDesc::Size),
        memberOf("Font.Color", lvtypes::Color, &S::Font, &TFontDesc::Color),
        memberOf("Font.Style", kFontStyles, &S::Font, &TFontDesc::Style),
        field("BackColor", lvtypes::Color, &S::BackColor),
        field("Transparent", lvtypes::Boolean, &S::Transparent),
        field("CaptionTop", lvtypes::SmallInt, &S::CaptionTop),
        field("CaptionLeft", lvtypes::SmallInt, &S::CaptionLeft),
        field("CaptionWidth", lvtypes::SmallInt, &S::CaptionWidth),
        field("CaptionBorderWidth", lvtypes::SmallInt, &S::CaptionBorderWidth),
        field("CaptionBorderColor", lvtypes::Color, &S::CaptionBorderColor),
        field("Justification", lvtypes::Byte, &S::Justification),
        field("HorzPosition", lvtypes::Byte, &S::HorzPosition),
        field("VertPosition", lvtypes::Byte, &S::VertPosition),
        field("FontExtra", lvtypes::Byte, &S::FontExtra),
        field("OwnStyleFlags", lvtypes::StyleSheetOptionsSet, &S::OwnStyleFlags),
        field("Visible", lvtypes::Boolean, &S::Visible),
        field("SingleLine", lvtypes::Boolean, &S::SingleLine),
        field("CropToCaption", lvtypes::Boolean, &S::CropToCaption),
    };
    return table;
}

// The style sheet's captions keep their stored geometry in their twips fields.
const TPropertyTable& styleSheetCaptionFields() {
    using S = TSlideCaption;
    // Holds every caption field followed by the three twips fields. Only the style sheet's
    // captions are dumped and set through it.
    static const TPropertyTable table{captionFields(),
                                      {field("CaptionTopTwips", lvtypes::Integer, &S::CaptionTopTwips),
                                       field("CaptionLeftTwips", lvtypes::Integer, &S::CaptionLeftTwips),
                                       field("CaptionWidthTwips", lvtypes::Integer, &S::CaptionWidthTwips)}};
    return table;
}

// One JSON object of the tree: an object of the document and the tables that describe it.
struct TNode {
    // The object the tables read and write; each table's entries cast it to their own class.
    TPersistent* Object = nullptr;
    // Searched in order by Find and written in order by Properties.
    QList<const TPropertyTable*> Tables;

    // The first table that holds the name wins, so a published property hides a local field of the
    // same name.
    const TPropInfo* Find(const QString& name) const {
        for (const TPropertyTable* t : Tables)
            if (const TPropInfo* p = t->Find(name))
                return p;
        return nullptr;
    }
};

TNode showNode(TSlideShow& s) {
    // The published table comes first, which sets both the dump order and which entry Find
    // returns.
    return {&s, {&s.PublishedProperties(), &showFields()}};
}
TNode styleSheetNode(TStyleSheet& s) {
    return {&s, {&styleSheetFields()}};
}
TNode slideNode(TSlide& s) {
    return {&s, {&s.PublishedProperties(), &slideFields()}};
}
TNode backgroundNode(TBackground& b) {
    return {&b, {&b.PublishedProperties()}};
}
TNode transitionNode(TTransition& t) {
    return {&t, {&t.PublishedProperties()}};
}
TNode soundNode(TSlideSound& s) {
    return {&s, {&s.PublishedProperties(), &soundFields()}};
}
TNode scheduleNode(TSchedule& s) {
    return {&s, {&s.PublishedProperties()}};
}
TNode captionNode(TSlideCaption& c, bool ofStyleSheet) {
    // The twips fields can be reached only through the style sheet's captions.
    return {&c, {ofStyleSheet ? &styleSheetCaptionFields() : &captionFields()}};
}

// ---- writing JSON ----

QString quoted(const QString& text) {
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

// The JSON form of a property's value; empty for properties that hold no plain value
// (object references, regions).
QString jsonValue(const TPersistent& obj, const TPropInfo& prop) {
    const TTypeInfo& type = *prop.Type;
    const QVariant v = prop.Get(obj);
    // An empty result is what makes Properties skip a property and setOnNode call it unknown.
    switch (type.Kind) {
    case TPropKind::Integer:
        return QString::number(v.toLongLong());
    case TPropKind::Enumeration:
        // Boolean is an enumeration and is told apart by address, then printed bare as true or
        // false. Other enumerations print their value's name, quoted.
        if (&type == &lvtypes::Boolean)
            return v.toLongLong() ? QStringLiteral("true") : QStringLiteral("false");
        return quoted(GetPropText(obj, prop));
    case TPropKind::Set: {
        // Only bits below the count of names are read.
        QStringList members;
        for (int i = 0; i < type.Names.size(); ++i)
            if (v.toLongLong() & (qint64(1) << i))
                members << quoted(type.Names[i]);
        return QLatin1Char('[') + members.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case TPropKind::String:
        return quoted(GetPropText(obj, prop));
    case TPropKind::Float: {
        // JSON has no NaN or infinity, so those print null. Seventeen significant digits are
        // enough to carry a double back unchanged.
        const double d = v.toDouble();
        return std::isfinite(d) ? QString::number(d, 'g', 17) : QStringLiteral("null");
    }
    case TPropKind::Class:
    case TPropKind::Other:
        return {};
    }
    return {};
}

// Builds the text as it goes. depth_ counts open brackets and first_ says whether the next member
// needs a comma before it, so each Open must be matched by exactly one Close.
class TJsonWriter {
public:
    QString Text() const { return text_; }

    void Open(const QString& key, QChar bracket) {
        member(key);
        text_ += bracket;
        first_ = true;
        ++depth_;
    }
    void Close(QChar bracket) {
        // Depth drops before indent(), so the closing bracket lines up with its opener's line.
        // Setting first_ false gives the next sibling its comma.
        --depth_;
        text_ += QLatin1Char('\n') + indent() + bracket;
        first_ = false;
    }
    void Value(const QString& key, const QString& json) {
        member(key);
        text_ += json;
    }

    // The node's properties in table order; "A.B" names become members of an object "A".
    void Properties(const TNode& node) {
        // The prefix of the group now open; empty means no group is open. Only the first dot
        // splits a name, so "A.B.C" would become member "B.C" of object "A".
        QString group;
        for (const TPropertyTable* table : node.Tables)
            for (const TPropInfo& prop : *table) {
                const QString json = jsonValue(*node.Object, prop);
                if (json.isEmpty())
                    continue;
                const qsizetype dot = prop.Name.indexOf(QLatin1Char('.'));
                // A dot at position 0 gives no prefix, and the whole name stays the key.
                const QString prefix = dot > 0 ? prop.Name.left(dot) : QString();
                if (prefix != group) {
                    if (!group.isEmpty())
                        Close(QLatin1Char('}'));
                    if (!prefix.isEmpty())
                        Open(prefix, QLatin1Char('{'));
                    group = prefix;
                }
                Value(dot > 0 ? prop.Name.mid(dot + 1) : prop.Name, json);
            }
        if (!group.isEmpty())
            Close(QLatin1Char('}'));
    }

private:
    QString indent() const { return QString(2 * depth_, QLatin1Char(' ')); }
    void member(const QString& key) {
        // At depth 0, the root's own Open, nothing is written before the bracket, so the text
        // begins with "{".
        if (depth_ > 0) {
            if (!first_)
                text_ += QLatin1Char(',');
            text_ += QLatin1Char('\n') + indent();
        }
        // Array elements and the root pass an empty key and get no "key": part.
        if (!key.isEmpty())
            text_ += quoted(key) + QStringLiteral(": ");
        first_ = false;
    }

    QString text_;
    int depth_ = 0;
    bool first_ = true;
};

void writeObject(TJsonWriter& w, const QString& key, const TNode& node) {
    w.Open(key, QLatin1Char('{'));
    w.Properties(node);
    w.Close(QLatin1Char('}'));
}

void writeCaptions(TJsonWriter& w, const QList<TSlideCaption*>& captions, bool ofStyleSheet) {
    w.Open(QStringLiteral("captions"), QLatin1Char('['));
    for (TSlideCaption* c : captions)
        writeObject(w, QString(), captionNode(*c, ofStyleSheet));
    w.Close(QLatin1Char(']'));
}

QList<TSlideCaption*> styleSheetCaptions(TStyleSheet& sheet) {
    // The default caption is index 0 and the presets follow from 1. nodeOf uses this same list, so
    // the indices set takes match the dump's order.
    QList<TSlideCaption*> list{&sheet.DefaultCaption};
    for (TSlideCaption& c : sheet.PresetCaptions)
        list << &c;
    return list;
}

void writeSlide(TJsonWriter& w, TSlide& s) {
    // A slide is an element of the "slides" array, so its object has no key. Its own properties
    // come first, then the nested objects.
    w.Open(QString(), QLatin1Char('{'));
    w.Properties(slideNode(s));
    writeObject(w, QStringLiteral("background"), backgroundNode(s.Background));
    writeObject(w, QStringLiteral("transition"), transitionNode(s.Transition));
    writeObject(w, QStringLiteral("soundA"), soundNode(s.TrackA));
    writeObject(w, QStringLiteral("soundB"), soundNode(s.TrackB));
    writeObject(w, QStringLiteral("schedule"), scheduleNode(s.Schedule));
    QList<TSlideCaption*> captions;
    for (auto& c : s.Captions)
        captions << c.get();
    writeCaptions(w, captions, false);
    w.Close(QLatin1Char('}'));
}

// ---- setting values ----

std::optional<int> index(const QString& text, int count) {
    // Accepts only 0 to count−1: with two items, "2", "-1" and "x" all give nullopt.
    bool ok = false;
    const int i = text.toInt(&ok);
    if (!ok || i < 0 || i >= count)
        return std::nullopt;
    return i;
}

QString setRandomSet(TStyleSheet& sheet, const QString& text) {
    // The brackets are optional, so "[3, 7]" and "3,7" both give rows 3 and 7. Empty parts are
    // skipped, so "[]" or "" clears the set. Every row is checked before anything is assigned, so
    // one bad row leaves the set unchanged.
    QString list = text.trimmed();
    if (list.startsWith(QLatin1Char('[')) && list.endsWith(QLatin1Char(']')))
        list = list.mid(1, list.size() - 2);
    std::vector<std::uint8_t> rows;
    for (const QString& part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int row = part.trimmed().toInt(&ok);
        if (!ok || row < 0 || row >= TransitionRowCount)
            return QStringLiteral("not a catalogue row: %1").arg(part.trimmed());
        rows.push_back(static_cast<std::uint8_t>(row));
    }
    if (rows.size() > 255)
        return QStringLiteral("more than 255 rows");
    sheet.RandomSet = rows;
    return {};
}

// Properties of the show that hold its state while it runs or is open: never stored.
bool isRunTimeProperty(const TNode& node, const TPropInfo& prop) {
    // Only the show is checked; a slide's or sound's FileName can still be set.
    if (!dynamic_cast<const TSlideShow*>(node.Object))
        return false;
    for (const char* name : {"FileName", "FilePathPart", "FileNamePart", "Playing"})
        if (prop.Name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isWholeNumber(const QString& text) {
    bool ok = false;
    // Base 10 after trimming, so "1.5" and "0x10" do not count as whole numbers.
    text.trimmed().toLongLong(&ok, 10);
    return ok;
}

QString setOnNode(const TNode& node, const QString& name, const QString& text) {
    // The checks run in order: unknown, run-time, transition type, read-only, thumbnail size and
    // number format, then the setter itself.
    const TPropInfo* prop = node.Find(name);
    if (!prop || jsonValue(*node.Object, *prop).isEmpty())
        return QStringLiteral("unknown");
    if (isRunTimeProperty(node, *prop))
        return QStringLiteral("read-only (the show's state while it is open or playing; not stored)");
    if (prop->Type == &lvtypes::TransitionType)
        return QStringLiteral("read-only (set TransitionNumber, the catalogue row, instead)");
    if (prop->IsReadOnly())
        return QStringLiteral("read-only");
    const TPropKind kind = prop->Type->Kind;
    // Worked out before setting, and used only to word a BadValue error: text that is neither a
    // number nor one of the type's names is reported as "not a value", not as "out of range".
    const bool byName = kind == TPropKind::Enumeration && !isWholeNumber(text) &&
                        !prop->Type->Names.contains(text.trimmed(), Qt::CaseInsensitive);
    if (prop->Type == &kThumbnailSize) {
        // toInt gives 0 for text that is not a number, but the next check returns first in that
        // case.
        const int size = text.trimmed().toInt();
        if (!isWholeNumber(text))
            return QStringLiteral("not a number");
        if (size != 60 && size != 90 && size != 120)
            return QStringLiteral("out of range (60, 90 or 120)");
    }
    if (kind == TPropKind::Integer && !isWholeNumber(text))
        return QStringLiteral("not a number");
    // SetPropText converts the text by the property's type. Its result is only turned into a
    // message here.
    switch (SetPropText(*node.Object, *prop, text)) {
    case TSetPropResult::Ok:
        return {};
    case TSetPropResult::ReadOnly:
        return QStringLiteral("read-only");
    case TSetPropResult::BadValue:
        if (byName)
            return QStringLiteral("not a value of %1").arg(prop->Type->Name);
        if (kind == TPropKind::Integer || kind == TPropKind::Enumeration)
            return QStringLiteral("out of range (%1)").arg(PropValueRange(*node.Object, *prop).Text());
        if (kind == TPropKind::Float)
            return QStringLiteral("not a number");
        return QStringLiteral("not a value of %1").arg(prop->Type->Name);
    // Undefined leaves the switch and is reported as unknown.
    case TSetPropResult::Undefined:
        break;
    }
    return QStringLiteral("unknown");
}

// The node a path's leading parts name; the rest of the path is the property name.
// A path naming caption K of a slide with K captions appends a new caption with the defaults, as
// the designer's add-caption command makes it; added is then set to it.
std::optional<TNode> nodeOf(TSlideShow& show, QStringList& parts, TSlideCaption*& added) {
    // Returns an empty string once the parts run out, and index then turns that into nullopt.
    auto take = [&parts]() { return parts.isEmpty() ? QString() : parts.takeFirst(); };
    // A single part names a property of the show itself.
    if (parts.size() < 2)
        return showNode(show);
    const QString head = parts.first();
    if (head == QLatin1String("styleSheet")) {
        take();
        TStyleSheet& sheet = show.StyleSheet;
        // The part counts as a child object only when a property name follows it.
        // "styleSheet.background" alone therefore looks up a style sheet property named
        // "background", which is unknown.
        const QString part = parts.size() > 1 ? parts.first() : QString();
        if (part == QLatin1String("background")) {
            take();
            return backgroundNode(sheet.Background);
        }
        if (part == QLatin1String("transition")) {
            take();
            return transitionNode(sheet.Transition);
        }
        if (part == QLatin1String("captions")) {
            take();
            const auto captions = styleSheetCaptions(sheet);
            const auto i = index(take(), static_cast<int>(captions.size()));
            if (!i)
                return std::nullopt;
            return captionNode(*captions[*i], true);
        }
        return styleSheetNode(sheet);
    }
    if (head == QLatin1String("slides")) {
        take();
        const auto i = index(take(), show.Slides().Count());
        if (!i)
            return std::nullopt;
        TSlide& s = *show.Slides().Slide(*i);
        const QString part = parts.size() > 1 ? parts.first() : QString();
        if (part == QLatin1String("background")) {
            take();
            return backgroundNode(s.Background);
        }
        if (part == QLatin1String("transition")) {
            take();
            return transitionNode(s.Transition);
        }
        if (part == QLatin1String("soundA")) {
            take();
            return soundNode(s.TrackA);
        }
        if (part == QLatin1String("soundB")) {
            take();
            return soundNode(s.TrackB);
        }
        if (part == QLatin1String("schedule")) {
            take();
            return scheduleNode(s.Schedule);
        }
        if (part == QLatin1String("captions")) {
            take();
            const QString k = take();
            const int count = static_cast<int>(s.Captions.size());
            // A slide with 2 captions takes "captions.2" as an append. The caption is added before
            // its value is checked, and SetShowValue removes it again if setting fails.
            if (k == QString::number(count)) {
                s.Captions.push_back(std::make_unique<TSlideCaption>());
                added = s.Captions.back().get();
                return captionNode(*added, false);
            }
            const auto c = index(k, count);
            if (!c)
                return std::nullopt;
            return captionNode(*s.Captions[*c], false);
        }
        return slideNode(s);
    }
    // Any other head leaves the whole path as the show's property name, which is how
    // "CurrentSize.Width" is found.
    return showNode(show);
}

} // namespace

QString ShowToJson(const TSlideShow& constShow, bool portable) {
    // The tables take objects as they are edited; dumping only reads through them.
    auto& show = const_cast<TSlideShow&>(constShow);
    TJsonWriter w;
    w.Open(QString(), QLatin1Char('{'));
    w.Properties(showNode(show));
    // Portable is not a show property and comes from the argument.
    w.Value(QStringLiteral("Portable"), portable ? QStringLiteral("true") : QStringLiteral("false"));

    TStyleSheet& sheet = show.StyleSheet;
    w.Open(QStringLiteral("styleSheet"), QLatin1Char('{'));
    w.Properties(styleSheetNode(sheet));
    QStringList rows;
    // Written by hand as an array of numbers, the same form setRandomSet accepts.
    for (const std::uint8_t row : sheet.RandomSet)
        rows << QString::number(row);
    w.Value(QStringLiteral("RandomSet"),
            QLatin1Char('[') + rows.join(QStringLiteral(", ")) + QLatin1Char(']'));
    writeObject(w, QStringLiteral("background"), backgroundNode(sheet.Background));
    writeObject(w, QStringLiteral("transition"), transitionNode(sheet.Transition));
    writeCaptions(w, styleSheetCaptions(sheet), true);
    w.Close(QLatin1Char('}'));

    w.Open(QStringLiteral("slides"), QLatin1Char('['));
    for (int i = 0; i < show.Slides().Count(); ++i)
        writeSlide(w, *show.Slides().Slide(i));
    w.Close(QLatin1Char(']'));
    w.Close(QLatin1Char('}'));
    return w.Text() + QLatin1Char('\n');
}

// The show is changed only when the value is accepted; on failure the result names the path and
// the reason.
QString SetShowValue(TSlideShow& show, const QString& path, const QString& text) {
    QStringList parts = path.split(QLatin1Char('.'));
    // A leading, trailing or doubled dot leaves an empty part, and so does an empty path.
    if (parts.contains(QString()))
        return QStringLiteral("%1: unknown path").arg(path);
    // RandomSet has no table entry, so it is handled before node lookup.
    if (parts.size() == 2 && parts[0] == QLatin1String("styleSheet") &&
        parts[1] == QLatin1String("RandomSet")) {
        const QString problem = setRandomSet(show.StyleSheet, text);
        return problem.isEmpty() ? problem : QStringLiteral("%1=%2: %3").arg(path, text, problem);
    }
    TSlideCaption* added = nullptr;
    const auto node = nodeOf(show, parts, added);
    if (!node)
        return QStringLiteral("%1: unknown path").arg(path);
    // The parts nodeOf left over form the property name: "slides.0.Placement.Width" gives slide 0
    // and "Placement.Width".
    const QString name = parts.join(QLatin1Char('.'));
    const QString problem = setOnNode(*node, name, text);
    if (problem.isEmpty()) {
        // The add-caption command fits a new caption's width to its text.
        if (added && name.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0)
            added->CaptionWidth = static_cast<std::int16_t>(added->TextWidth());
        return {};
    }
    if (added) // the show stays as it was
        show.Slides().Slide(path.section(QLatin1Char('.'), 1, 1).toInt())->Captions.pop_back();
    if (problem == QLatin1String("unknown"))
        return QStringLiteral("%1: unknown path").arg(path);
    return QStringLiteral("%1=%2: %3").arg(path, text, problem);
}
