// The catalogue's radial rows: each makes the radial effect with its row's style and sub-style and
// the descriptor's smoothing and direction, and runs off screen to the new picture.

#include "compose/TransitionEffectMap.h"
#include "compose/TransitionRun.h"
#include "model/TransitionUnit.h"
#include "transitions/teRadial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Returns the radial rows in ascending order; it is empty if the catalogue has none.
std::vector<int> radialRows() {
    std::vector<int> rows;
    for (int row = 0; row < TransitionRowCount; ++row)
        if (TransitionCatalogue[static_cast<std::size_t>(row)].Type == ttRadial)
            rows.push_back(row);
    return rows;
}

// Old: a solid colour; new: every pixel telling where it lies.
QImage oldPicture(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(qRgb(0x20, 0x40, 0x60));
    return picture;
}

// Each channel is masked to 255, though at 26 × 19 the largest values, 125 and 126, are already in
// range. Every pixel's colour follows from its position.
QImage newPicture(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb(5 * x & 255, 7 * y & 255, 200));
    return picture;
}

// Compares only the red, green and blue bits, so alpha is ignored. Images of different sizes are
// never the same.
bool samePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF))
                return false;
    return true;
}

// The runs match only if they have the same frame count and every pair of frames matches by
// samePixels.
bool sameFrames(const std::vector<QImage>& a, const std::vector<QImage>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), samePixels);
}

// Uses a small, odd-sized 26 × 19 picture, 800 ms and seed 1 unless told otherwise. Each frame is
// copied before it is kept.
std::vector<QImage> runRow(int row, bool reversed, int smoothing, std::uint32_t seed = 1) {
    const QSize size(26, 19);
    TTransition t;
    t.TransitionNumber = static_cast<std::uint8_t>(row);
    t.Reversed = reversed;
    t.Smoothing = static_cast<std::uint8_t>(smoothing);
    t.Milliseconds = 800;
    std::vector<QImage> frames;
    RunTransition(
        t, newPicture(size), oldPicture(size), nullptr, {}, {}, 25,
        [&](const QImage& frame, lvfx::FrameInfo) { frames.push_back(frame.copy()); }, seed);
    return frames;
}

// 149 − 71 + 1 = 79, so the radial rows form one unbroken block. Reversed is set on even rows, and
// smoothing cycles from 0 to 6, so different rows test different values.
TEST(RadialRows, SeventyNineRowsMakeTheRadialEffectWithTheirStyleAndSubStyle) {
    const std::vector<int> rows = radialRows();
    ASSERT_EQ(rows.size(), 79u);
    EXPECT_EQ(rows.front(), 71);
    EXPECT_EQ(rows.back(), 149);
    for (int row : rows) {
        const TTransitionElement& element = TransitionCatalogue[static_cast<std::size_t>(row)];
        TTransition d;
        d.TransitionNumber = static_cast<std::uint8_t>(row);
        d.Reversed = row % 2 == 0;
        d.Smoothing = static_cast<std::uint8_t>(row % 7);
        const auto effect = MakeTransitionEffect(TransitionRecipe(d), QImage());
        const auto* radial = dynamic_cast<const TRadialTransition*>(effect.get());
        ASSERT_NE(radial, nullptr) << row;
        EXPECT_EQ(radial->Style(), element.Style) << row;
        EXPECT_EQ(radial->SubStyle(), element.SubStyle) << row;
        EXPECT_EQ(radial->SmoothingLevel(), row % 7) << row;
        EXPECT_EQ(radial->Reversed(), row % 2 == 0) << row;
    }
}

TEST(RadialRows, EveryRowRunsToTheNewPictureWithAndWithoutSmoothingAndReversed) {
    const QImage expected = newPicture(QSize(26, 19));
    const QImage old = oldPicture(QSize(26, 19));
    for (int row : radialRows())
        for (const auto& [reversed, smoothing] :
             {std::pair{false, 0}, std::pair{true, 0}, std::pair{row % 2 == 1, 3}}) {
            SCOPED_TRACE("row " + std::to_string(row) + (reversed ? " reversed" : "") + " smoothing " +
                         std::to_string(smoothing));
            const std::vector<QImage> frames = runRow(row, reversed, smoothing);
            ASSERT_GT(frames.size(), 2u);
            EXPECT_TRUE(samePixels(frames.back(), expected));
            // A frame on the way is neither end.
            const QImage& middle = frames[frames.size() / 2];
            // The middle frame must differ from both the new and the old picture, so a cut at the
            // halfway point fails.
            EXPECT_FALSE(samePixels(middle, expected));
            EXPECT_FALSE(samePixels(middle, old));
        }
}

// Each seed is run twice and must give the same frames both times. The seed-1 run always equals
// first, so variation has to come from seeds 2 to 6.
TEST(RadialRows, RandomRowsRepeatTheirFramesForASeedAndVaryWithIt) {
    for (int row : {71, 80, 89, 98, 107, 124, 133}) {
        bool varied = false;
        const std::vector<QImage> first = runRow(row, false, 0, 1);
        for (std::uint32_t seed = 1; seed <= 6; ++seed) {
            const std::vector<QImage> a = runRow(row, false, 0, seed);
            const std::vector<QImage> b = runRow(row, false, 0, seed);
            EXPECT_TRUE(sameFrames(a, b)) << "row " << row << " seed " << seed;
            varied = varied || !sameFrames(a, first);
        }
        EXPECT_TRUE(varied) << "row " << row << ": the seed should change the style drawn";
    }
}

} // namespace
