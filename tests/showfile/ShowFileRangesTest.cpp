// Values a show file holds outside what the designer's controls can make (a damaged or
// hand-edited file): every ranged field of every record comes back held to the nearest value the
// table of ranges allows, in the newest layout and in the oldest, and the table itself is
// covered field by field, so a range added to it without a reader that holds it fails here. The
// same for every enumeration and set (to the values of its type) and for the design size (to a
// screen's sides and shape).

#include "ShowFileFixtures.h"

#include "model/Background.h"
#include "model/Published.h"
#include "model/Schedule.h"
#include "model/Slide.h"
#include "model/SlideCaption.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "model/StyleSheet.h"
#include "model/TransitionUnit.h"
#include "showfile/ShowFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <string>

namespace {

// The design size is the screen's, so nothing is rescaled on reading.
const TShowScreen kScreen{QSize(800, 600), 96, 96};

constexpr qint64 kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr qint64 kInt32Max = std::numeric_limits<std::int32_t>::max();

// Every object of one kind in a show: what a damaged value is planted in and read back from.
struct Places {
    std::vector<TTransition*> Transitions;
    std::vector<TSlideSound*> Sounds;
    std::vector<TSlideCaption*> Captions;
    std::vector<TSlide*> Slides;
    std::vector<TBackground*> Backgrounds;
    std::vector<TSchedule*> Schedules;
    TStyleSheet* Sheet = nullptr;
    // The size the show is written for (its CurrentSize), or the design size read back.
    QSize* Design = nullptr;
};

Places placesOf(TStyleSheet& sheet, const std::vector<TSlide*>& slides, QSize* design) {
    Places p;
    p.Sheet = &sheet;
    p.Design = design;
    p.Backgrounds.push_back(&sheet.Background);
    p.Transitions.push_back(&sheet.Transition);
    p.Captions.push_back(&sheet.DefaultCaption);
    for (TSlideCaption& c : sheet.PresetCaptions)
        p.Captions.push_back(&c);
    for (TSlide* s : slides) {
        p.Slides.push_back(s);
        p.Backgrounds.push_back(&s->Background);
        p.Schedules.push_back(&s->Schedule);
        p.Transitions.push_back(&s->Transition);
        p.Sounds.push_back(&s->TrackA);
        p.Sounds.push_back(&s->TrackB);
        for (auto& c : s->Captions)
            p.Captions.push_back(c.get());
    }
    return p;
}

// One ranged field: how to plant a value everywhere it is stored and read every stored value.
struct Field {
    const char* Owner;
    const char* Name;
    std::function<void(Places&, qint64)> Plant;
    std::function<std::vector<qint64>(Places&)> Read;
    // Damaged values the field's width can hold, each with the value it must come back as.
    std::vector<std::pair<qint64, qint64>> Cases;
};

template <typename Object, typename Member>
Field field(const char* owner, const char* name, std::vector<Object*> Places::*where, Member Object::*member,
            std::vector<std::pair<qint64, qint64>> cases) {
    return Field{owner, name,
                 [where, member](Places& p, qint64 v) {
                     for (Object* o : p.*where)
                         o->*member = static_cast<std::remove_reference_t<decltype(o->*member)>>(v);
                 },
                 [where, member](Places& p) {
                     std::vector<qint64> values;
                     for (Object* o : p.*where)
                         values.push_back(static_cast<qint64>(o->*member));
                     return values;
                 },
                 std::move(cases)};
}

template <typename Member>
Field sheetField(const char* name, Member TStyleSheet::*member,
                 std::vector<std::pair<qint64, qint64>> cases) {
    return Field{"TStyleSheet", name,
                 [member](Places& p, qint64 v) {
                     p.Sheet->*member = static_cast<std::remove_reference_t<decltype(p.Sheet->*member)>>(v);
                 },
                 [member](Places& p) { return std::vector<qint64>{static_cast<qint64>(p.Sheet->*member)}; },
                 std::move(cases)};
}

std::vector<Field> rangedFields() {
    using P = Places;
    return {
        field("TTransition", "TransitionNumber", &P::Transitions, &TTransition::TransitionNumber,
              {{171, 170}, {254, 170}, {255, 255}}),
        field("TTransition", "Milliseconds", &P::Transitions, &TTransition::Milliseconds,
              {{99, 100}, {0, 100}, {-1, 100}, {kInt32Min, 100}, {60001, 60000}, {kInt32Max, 60000}}),
        field("TTransition", "BlockWidth", &P::Transitions, &TTransition::BlockWidth,
              {{0, 1}, {6001, 6000}, {65535, 6000}}),
        field("TTransition", "BlockHeight", &P::Transitions, &TTransition::BlockHeight,
              {{0, 1}, {6001, 6000}, {65535, 6000}}),
        field("TTransition", "BandWidth", &P::Transitions, &TTransition::BandWidth,
              {{-1, 0}, {kInt32Min, 0}, {6001, 6000}, {kInt32Max, 6000}}),
        field("TTransition", "Smoothing", &P::Transitions, &TTransition::Smoothing, {{7, 6}, {255, 6}}),
        field("TSlide", "BorderWidth", &P::Slides, &TSlide::BorderWidth, {{21, 20}, {255, 20}}),
        field("TSlide", "Additional_Time", &P::Slides, &TSlide::Additional_Time,
              {{-1, 0}, {kInt32Min, 0}, {1000000000, 999999999}, {kInt32Max, 999999999}}),
        field("TSlideSound", "Volume", &P::Sounds, &TSlideSound::Volume, {{257, 256}, {65535, 256}}),
        field("TSlideSound", "FadeTime", &P::Sounds, &TSlideSound::FadeTime,
              {{-1, 0}, {kInt32Min, 0}, {900001, 900000}, {kInt32Max, 900000}}),
        field("TSlideSound", "StartPoint", &P::Sounds, &TSlideSound::StartPoint, {{-1, 0}, {kInt32Min, 0}}),
        field("TSlideSound", "StopPoint", &P::Sounds, &TSlideSound::StopPoint, {{-1, 0}, {kInt32Min, 0}}),
        sheetField("DurationKind", &TStyleSheet::DurationKind, {{4, 3}, {255, 3}}),
        sheetField("DurationTime", &TStyleSheet::DurationTime,
                   {{-1, 0}, {kInt32Min, 0}, {120001, 120000}, {kInt32Max, 120000}}),
        sheetField("ImageBorderWidth", &TStyleSheet::ImageBorderWidth, {{21, 20}, {255, 20}}),
        field("TSlideCaption", "CaptionBorderWidth", &P::Captions, &TSlideCaption::CaptionBorderWidth,
              {{-1, 0}, {-32768, 0}, {21, 20}, {32767, 20}}),
        field("TSlideCaption", "Justification", &P::Captions, &TSlideCaption::Justification,
              {{3, 2}, {255, 2}}),
        field("TSlideCaption", "HorzPosition", &P::Captions, &TSlideCaption::HorzPosition,
              {{4, 3}, {255, 3}}),
        field("TSlideCaption", "VertPosition", &P::Captions, &TSlideCaption::VertPosition,
              {{4, 3}, {255, 3}}),
        Field{"TSlideCaption",
              "Font.Size",
              [](Places& p, qint64 v) {
                  for (TSlideCaption* c : p.Captions)
                      c->Font.Size = static_cast<std::int32_t>(v);
              },
              [](Places& p) {
                  std::vector<qint64> values;
                  for (TSlideCaption* c : p.Captions)
                      values.push_back(c->Font.Size);
                  return values;
              },
              {{0, 1}, {-12, 1}, {kInt32Min, 1}, {1639, 1638}, {kInt32Max, 1638}}},
        // Written as a square, so that only the side's own range holds it; a side without length
        // makes the show one for the screen it is read on.
        Field{"TSlideShow",
              "DesignSize.Width",
              [](Places& p, qint64 v) { *p.Design = QSize(int(v), int(std::clamp<qint64>(v, 1, 32767))); },
              [](Places& p) { return std::vector<qint64>{p.Design->width()}; },
              {{0, 800}, {-1, 800}, {32768, 32767}, {100000, 32767}}},
        Field{"TSlideShow",
              "DesignSize.Height",
              [](Places& p, qint64 v) { *p.Design = QSize(int(std::clamp<qint64>(v, 1, 32767)), int(v)); },
              [](Places& p) { return std::vector<qint64>{p.Design->height()}; },
              {{0, 600}, {-1, 600}, {32768, 32767}, {100000, 32767}}},
    };
}

// One enumeration or set of a record: planted everywhere it is stored, as the field of the
// given type, and read back from every place.
struct Enumerated {
    const char* Owner;
    const char* Name;
    const TTypeInfo& Type;
    std::function<void(Places&, qint64)> Plant;
    std::function<std::vector<qint64>(Places&)> Read;
};

template <typename Object, typename Member>
Enumerated enumerated(const char* owner, const char* name, const TTypeInfo& type,
                      std::vector<Object*> Places::*where, Member Object::*member) {
    const Field f = field(owner, name, where, member, {});
    return Enumerated{owner, name, type, f.Plant, f.Read};
}

template <typename Object, typename E>
Enumerated setOf(const char* owner, const char* name, const TTypeInfo& type,
                 std::vector<Object*> Places::*where, TByteSet<E> Object::*member) {
    return Enumerated{owner, name, type,
                      [where, member](Places& p, qint64 v) {
                          for (Object* o : p.*where)
                              o->*member = TByteSet<E>(static_cast<std::uint8_t>(v));
                      },
                      [where, member](Places& p) {
                          std::vector<qint64> values;
                          for (Object* o : p.*where)
                              values.push_back((o->*member).Bits());
                          return values;
                      }};
}

std::vector<Enumerated> enumeratedFields() {
    using P = Places;
    return {
        enumerated("TBackground", "Brush_Style", lvtypes::BrushStyle, &P::Backgrounds,
                   &TBackground::Brush_Style),
        enumerated("TTransition", "PassSetting", lvtypes::PassSettingType, &P::Transitions,
                   &TTransition::PassSetting),
        enumerated("TTransition", "Direction", lvtypes::EffectDirection, &P::Transitions,
                   &TTransition::Direction),
        enumerated("TSlide", "Duration", lvtypes::SlideDurationType, &P::Slides, &TSlide::Duration),
        enumerated("TSlide", "Rotation", lvtypes::Rotation, &P::Slides, &TSlide::Rotation),
        setOf("TSlide", "Style_Sheet_Options", lvtypes::StyleSheetOptionsSet, &P::Slides,
              &TSlide::Style_Sheet_Options),
        enumerated("TSlideSound", "FadeOption", lvtypes::FadeOption, &P::Sounds, &TSlideSound::FadeOption),
        setOf("TSchedule", "DayMask", lvtypes::DayOfWeekSet, &P::Schedules, &TSchedule::DayMask),
        setOf("TSlideCaption", "OwnStyleFlags", lvtypes::StyleSheetOptionsSet, &P::Captions,
              &TSlideCaption::OwnStyleFlags),
        Enumerated{"TSlideCaption", "Font.Style", lvtypes::FontStyleSet,
                   [](Places& p, qint64 v) {
                       for (TSlideCaption* c : p.Captions)
                           c->Font.Style = TFontStyles(static_cast<std::uint8_t>(v));
                   },
                   [](Places& p) {
                       std::vector<qint64> values;
                       for (TSlideCaption* c : p.Captions)
                           values.push_back(c->Font.Style.Bits());
                       return values;
                   }},
    };
}

// Writes show and reads it back.
void writeAndParse(const TSlideShow& show, TParsedShow& parsed) {
    const TShowFileResult result =
        ParseShowFile(ShowFileBytes(show, false, kScreen), QStringLiteral("damaged.sho"), kScreen, parsed);
    ASSERT_TRUE(result.Ok()) << result.Text.toStdString();
    ASSERT_EQ(parsed.Slides.size(), 2u);
}

// A show of two slides, each with a caption, of the screen's size.
std::unique_ptr<TSlideShow> twoSlideShow() {
    auto show = std::make_unique<TSlideShow>();
    show->CurrentSize = kScreen.Size;
    for (int i = 0; i < 2; ++i) {
        TSlide* slide = TSlide::AddToShow(std::make_unique<TSlide>(show.get()), *show, i);
        slide->Captions.push_back(std::make_unique<TSlideCaption>());
        slide->Captions.back()->Lines = QStringList{QStringLiteral("caption")};
    }
    return show;
}

std::vector<TSlide*> slidesOf(TSlideShow& show) {
    std::vector<TSlide*> slides;
    for (int i = 0; i < show.Slides().Count(); ++i)
        slides.push_back(show.Slides().Slide(i));
    return slides;
}

std::vector<TSlide*> slidesOf(TParsedShow& parsed) {
    std::vector<TSlide*> slides;
    for (auto& entry : parsed.Slides)
        slides.push_back(entry.Slide.get());
    return slides;
}

TEST(ShowFileRanges, EveryRangeOfTheTableIsHeldOnReading) {
    std::set<std::string> tested;
    for (const Field& f : rangedFields())
        tested.insert(std::string(f.Owner) + "." + f.Name);
    for (const TPropRange& r : PropertyRanges())
        EXPECT_TRUE(tested.count(std::string(r.Owner) + "." + r.Name)) << r.Owner << "." << r.Name;
}

// Each damaged value is written into every record that stores the field (the style sheet's and
// both slides' transitions, all captions, both tracks of both slides) and comes back held.
TEST(ShowFileRanges, DamagedValuesComeBackHeldToTheDesignersRange) {
    for (const Field& f : rangedFields()) {
        for (const auto& [stored, expected] : f.Cases) {
            SCOPED_TRACE(testing::Message() << f.Owner << "." << f.Name << " stored as " << stored);
            const std::unique_ptr<TSlideShow> show = twoSlideShow();
            Places planted = placesOf(show->StyleSheet, slidesOf(*show), &show->CurrentSize);
            f.Plant(planted, stored);
            TParsedShow parsed;
            ASSERT_NO_FATAL_FAILURE(writeAndParse(*show, parsed));
            Places read = placesOf(*parsed.StyleSheet, slidesOf(parsed), &parsed.DesignSize);
            for (const qint64 value : f.Read(read))
                EXPECT_EQ(value, expected);
        }
    }
}

// Values within the range are read as they stand: the lowest and the highest the table allows.
TEST(ShowFileRanges, ValuesAtTheEdgesOfTheRangeStayAsTheyAre) {
    for (const Field& f : rangedFields()) {
        const TPropRange* range = nullptr;
        for (const TPropRange& r : PropertyRanges())
            if (std::string(r.Owner) == f.Owner && std::string(r.Name) == f.Name)
                range = &r;
        ASSERT_NE(range, nullptr) << f.Owner << "." << f.Name;
        for (const qint64 value : {range->Min, range->Max}) {
            SCOPED_TRACE(testing::Message() << f.Owner << "." << f.Name << " = " << value);
            const std::unique_ptr<TSlideShow> show = twoSlideShow();
            Places planted = placesOf(show->StyleSheet, slidesOf(*show), &show->CurrentSize);
            f.Plant(planted, value);
            TParsedShow parsed;
            ASSERT_NO_FATAL_FAILURE(writeAndParse(*show, parsed));
            Places read = placesOf(*parsed.StyleSheet, slidesOf(parsed), &parsed.DesignSize);
            for (const qint64 v : f.Read(read))
                EXPECT_EQ(v, value);
        }
    }
}

// Every enumeration and set the record classes publish is in the table below, so one added to a
// class without a reader that holds it fails here.
TEST(ShowFileRanges, EveryPublishedEnumerationAndSetIsHeldOnReading) {
    std::set<std::string> tested;
    for (const Enumerated& e : enumeratedFields())
        tested.insert(std::string(e.Owner) + "." + e.Name);
    const std::pair<const char*, const TPropertyTable*> classes[] = {
        {"TBackground", &TBackground::Properties()}, {"TTransition", &TTransition::Properties()},
        {"TSlide", &TSlide::Properties()},           {"TSlideSound", &TSlideSound::Properties()},
        {"TSchedule", &TSchedule::Properties()},
    };
    for (const auto& [owner, table] : classes)
        for (const TPropInfo& prop : *table) {
            const bool ordinal =
                prop.Type->Kind == TPropKind::Enumeration || prop.Type->Kind == TPropKind::Set;
            if (!ordinal || prop.IsReadOnly() || prop.Type == &lvtypes::Boolean)
                continue;
            EXPECT_TRUE(tested.count(std::string(owner) + "." + prop.Name.toStdString()))
                << owner << "." << prop.Name.toStdString();
        }
}

// An enumeration byte past the type's last value comes back as that last value, the nearest the
// type has (a slide's duration rule of 200 made the player wait for nothing, for ever); a set
// keeps the bits of its elements. Every value of the type is read as it stands.
TEST(ShowFileRanges, DamagedEnumerationsAndSetsComeBackAsValuesOfTheirType) {
    for (const Enumerated& e : enumeratedFields()) {
        const bool isSet = e.Type.Kind == TPropKind::Set;
        const qint64 elements = (qint64(1) << (e.Type.Max + 1)) - 1;
        std::vector<std::pair<qint64, qint64>> cases;
        if (isSet) {
            cases = {{0xFF, elements}, {elements, elements}, {0x80, 0x80 & elements}};
        } else {
            for (qint64 v = e.Type.Min; v <= e.Type.Max; ++v)
                cases.push_back({v, v});
            cases.push_back({e.Type.Max + 1, e.Type.Max});
            cases.push_back({200, e.Type.Max});
            cases.push_back({255, e.Type.Max});
        }
        for (const auto& [stored, expected] : cases) {
            SCOPED_TRACE(testing::Message() << e.Owner << "." << e.Name << " stored as " << stored);
            const std::unique_ptr<TSlideShow> show = twoSlideShow();
            Places planted = placesOf(show->StyleSheet, slidesOf(*show), &show->CurrentSize);
            e.Plant(planted, stored);
            TParsedShow parsed;
            ASSERT_NO_FATAL_FAILURE(writeAndParse(*show, parsed));
            Places read = placesOf(*parsed.StyleSheet, slidesOf(parsed), &parsed.DesignSize);
            const std::vector<qint64> values = e.Read(read);
            ASSERT_FALSE(values.empty());
            for (const qint64 value : values)
                EXPECT_EQ(value, expected);
        }
    }
}

// A design size is a screen's: each side held to 16 bits, and no shape more than 16 times as
// wide as it is high or the other way round (the web page's applet is as wide as its height
// times the design's shape: 2,147,483,647 twips made one of 14.8 GB). The stored size is
// written in twips here, as the file holds it.
TEST(ShowFileRanges, ADesignSizeIsHeldToTheSidesAndShapeOfAScreen) {
    struct Case {
        std::int64_t widthTwips, heightTwips; // as stored: heights negated
        QSize expected;
    };
    const Case cases[] = {
        {kInt32Max, -600 * 15, QSize(9600, 600)},
        {800 * 15, kInt32Min, QSize(800, 12800)},
        {kInt32Max, kInt32Min, QSize(32767, 32767)},
        {32767 * 15, -1 * 15, QSize(16, 1)},
        {1 * 15, -32767 * 15, QSize(1, 16)},
        {9600 * 15, -600 * 15, QSize(9600, 600)},   // 16 to 1: a shape a screen can have
        {5120 * 15, -1440 * 15, QSize(5120, 1440)}, // 32 to 9
        {0, -600 * 15, kScreen.Size},               // no width: the screen it is read on
        {800 * 15, 0, kScreen.Size},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.widthTwips << " x " << c.heightTwips << " twips");
        const std::unique_ptr<TSlideShow> show = twoSlideShow();
        QByteArray bytes = ShowFileBytes(*show, false, kScreen);
        // Header (43), thumbnail size (1), five reserved bytes: the design size at 49.
        const auto put = [&bytes](int offset, std::int64_t v) {
            for (int i = 0; i < 4; ++i)
                bytes[offset + i] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
        };
        put(49, c.widthTwips);
        put(53, c.heightTwips);
        TParsedShow parsed;
        const TShowFileResult result = ParseShowFile(bytes, QStringLiteral("design.sho"), kScreen, parsed);
        ASSERT_TRUE(result.Ok()) << result.Text.toStdString();
        EXPECT_EQ(parsed.DesignSize, c.expected);
        // The slides are rescaled into the part of the screen of the held shape.
        EXPECT_LE(parsed.CurrentSize.width(), kScreen.Size.width());
        EXPECT_LE(parsed.CurrentSize.height(), kScreen.Size.height());
        EXPECT_GT(parsed.CurrentSize.width(), 0);
        EXPECT_GT(parsed.CurrentSize.height(), 0);
    }
}

// The oldest layout makes the slide's time from a signed count of extra seconds, and stores the
// block size and the font size in 16 bits of its own.
TEST(ShowFileRanges, TheOldLayoutsTranslatedValuesAreHeldToo) {
    fixture::Bytes b;
    b.raw(fixture::header("Orvanel Slideshow 2.0", false, false));
    fixture::OldSlide s{};
    s.captionFlag = 1;
    s.lines = {"caption"};
    s.transitionCode = 34; // blocks: the block size becomes the block height
    s.blockSize = 0;
    s.duration = 2; // timed
    s.seconds = -32768;
    fixture::oldSlide(b, fixture::maskOf("Orvanel Slideshow 2.0"), s);
    // The caption's font size, at offset 570 of the record behind the 43-byte header, made
    // negative.
    b.data[43 + 570] = char(0x00);
    b.data[43 + 571] = char(0x80);
    TParsedShow parsed;
    const TShowFileResult result = ParseShowFile(b.data, QStringLiteral("old.sho"), kScreen, parsed);
    ASSERT_TRUE(result.Ok()) << result.Text.toStdString();
    ASSERT_EQ(parsed.Slides.size(), 1u);
    const TSlide& slide = *parsed.Slides[0].Slide;
    EXPECT_EQ(slide.Additional_Time, 0);
    EXPECT_EQ(slide.Transition.BlockHeight, 1);
    ASSERT_EQ(slide.Captions.size(), 1u);
    EXPECT_EQ(slide.Captions[0]->Font.Size, 1);
}

} // namespace
