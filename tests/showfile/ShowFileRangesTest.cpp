// Values a show file holds outside what the designer's controls can make (a damaged or
// hand-edited file): every ranged field of every record comes back held to the nearest value the
// table of ranges allows, in the newest layout and in the oldest, and the table itself is
// covered field by field, so a range added to it without a reader that holds it fails here.

#include "ShowFileFixtures.h"

#include "model/Published.h"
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
    TStyleSheet* Sheet = nullptr;
};

Places placesOf(TStyleSheet& sheet, const std::vector<TSlide*>& slides) {
    Places p;
    p.Sheet = &sheet;
    p.Transitions.push_back(&sheet.Transition);
    p.Captions.push_back(&sheet.DefaultCaption);
    for (TSlideCaption& c : sheet.PresetCaptions)
        p.Captions.push_back(&c);
    for (TSlide* s : slides) {
        p.Slides.push_back(s);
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
    };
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
            Places planted = placesOf(show->StyleSheet, slidesOf(*show));
            f.Plant(planted, stored);
            const QByteArray bytes = ShowFileBytes(*show, false, kScreen);
            TParsedShow parsed;
            const TShowFileResult result =
                ParseShowFile(bytes, QStringLiteral("damaged.sho"), kScreen, parsed);
            ASSERT_TRUE(result.Ok()) << result.Text.toStdString();
            ASSERT_EQ(parsed.Slides.size(), 2u);
            Places read = placesOf(*parsed.StyleSheet, slidesOf(parsed));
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
            Places planted = placesOf(show->StyleSheet, slidesOf(*show));
            f.Plant(planted, value);
            TParsedShow parsed;
            ASSERT_TRUE(ParseShowFile(ShowFileBytes(*show, false, kScreen), QStringLiteral("edge.sho"),
                                      kScreen, parsed)
                            .Ok());
            Places read = placesOf(*parsed.StyleSheet, slidesOf(parsed));
            for (const qint64 v : f.Read(read))
                EXPECT_EQ(v, value);
        }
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
