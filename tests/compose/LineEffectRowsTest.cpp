// The catalogue rows of the diagonal, interlaced and waterfall effects: each makes its effect with
// the row's style and the descriptor's settings, and runs off screen to the new picture.

#include "compose/TransitionEffectMap.h"
#include "compose/TransitionRun.h"
#include "transitions/teDiagon.h"
#include "transitions/teIntrlc.h"
#include "transitions/teWFall.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Scans the catalogue with rows in the outer loop, so the result is in ascending row order
// whatever order the types are given in. Each row is added once for every listed type it matches,
// so a type listed twice would add its rows twice. The result is empty if no row matches.
std::vector<int> rowsOf(std::initializer_list<TTransitionType> types) {
    std::vector<int> rows;
    for (int row = 0; row < TransitionRowCount; ++row)
        for (TTransitionType t : types)
            if (TransitionCatalogue[static_cast<std::size_t>(row)].Type == t)
                rows.push_back(row);
    return rows;
}

// The descriptor is given Reversed true, Smoothing 2 and Direction left, so the test can see which
// of these settings each effect takes on.
TEST(LineEffectRows, EveryRowMakesItsEffectWithTheRowsStyleAndTheDescriptorsSettings) {
    const auto rows = rowsOf({ttDiagonal, ttInterlaced, ttWaterfall});
    // The expected total is written as a sum per type: 11 + 12 + 1 = 24 rows.
    EXPECT_EQ(rows.size(), 11u + 12u + 1u);
    for (const int row : rows) {
        const TTransitionElement& element = TransitionCatalogue[static_cast<std::size_t>(row)];
        TTransition d;
        d.TransitionNumber = static_cast<std::uint8_t>(row);
        d.Reversed = true;
        d.Smoothing = 2;
        d.Direction = tedLeft;
        // Builds the effect from the descriptor alone; the null QImage shows that no picture is
        // needed just to make it.
        const auto effect = MakeTransitionEffect(TransitionRecipe(d), QImage());
        ASSERT_TRUE(effect) << row;
        // The waterfall is not checked as a masked effect. It keeps the descriptor's direction,
        // but reports Reversed false although the descriptor asked for true. The continue skips
        // the checks for masked effects below.
        if (element.Type == ttWaterfall) {
            ASSERT_TRUE(dynamic_cast<TWaterfallTransition*>(effect.get())) << row;
            EXPECT_EQ(effect->Direction(), tedLeft);
            EXPECT_FALSE(effect->Reversed()) << "waterfall rows set no Reversed";
            continue;
        }
        // Diagonal and interlaced rows both give a TMaskedTransition. Style and sub-style must
        // come from the row, and the smoothing level from the descriptor.
        const auto* masked = dynamic_cast<TMaskedTransition*>(effect.get());
        ASSERT_TRUE(masked) << row;
        const bool diagonal = element.Type == ttDiagonal;
        // Both kinds share the masked base, so ClassName is what tells them apart.
        EXPECT_EQ(effect->ClassName(),
                  diagonal ? QStringLiteral("TDiagonalTransition") : QStringLiteral("TInterlacedTransition"));
        EXPECT_EQ(masked->Style(), element.Style) << row;
        EXPECT_EQ(masked->SubStyle(), element.SubStyle) << row;
        EXPECT_EQ(masked->SmoothingLevel(), 2) << row;
        // Interlaced rows offer Reversed but do not pass it on.
        EXPECT_EQ(effect->Reversed(), diagonal) << row;
    }
}

// Runs 24 rows × 2 smoothing levels × 2 pass settings, which is 96 runs in all.
TEST(LineEffectRows, EveryRowRunsToTheNewPictureInOneAndTwoPasses) {
    // The old picture is a flat fill and the new one a gradient, so a mixed frame differs from the
    // new picture. The largest channel values are 5 × 39 = 195 and 7 × 29 = 203, so nothing goes
    // past 255.
    const QSize size(40, 30);
    QImage target(size, QImage::Format_RGB32), next(size, QImage::Format_RGB32);
    target.fill(0xFF204060u);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            next.setPixel(x, y, qRgb(5 * x, 7 * y, 200));
    for (const int row : rowsOf({ttDiagonal, ttInterlaced, ttWaterfall}))
        for (const int smoothing : {0, 3})
            for (const TTEPassSettingType passes : {teOnePass, teTwoPasses}) {
                TTransition t;
                t.TransitionNumber = static_cast<std::uint8_t>(row);
                t.Milliseconds = 600;
                t.Smoothing = static_cast<std::uint8_t>(smoothing);
                t.PassSetting = passes;
                t.Direction = tedUp;
                std::vector<QImage> frames;
                std::vector<lvfx::FrameInfo> infos;
                // The row number is passed as the seed, so each row's run is fixed by it. Each
                // frame is stored with copy(), so it is not tied to the image handed to the
                // callback.
                const int count = RunTransition(
                    t, next, target, nullptr, {}, {}, 25,
                    [&](const QImage& frame, lvfx::FrameInfo info) {
                        frames.push_back(frame.copy());
                        infos.push_back(info);
                    },
                    std::uint32_t(row));
                ASSERT_FALSE(frames.empty()) << row;
                // The count that RunTransition returns must match the number of frames delivered.
                EXPECT_EQ(count, static_cast<int>(frames.size())) << row;
                EXPECT_GT(count, 3) << "row " << row << " ran no animation";
                // With two passes the last frame must belong to pass 2; with one pass it belongs
                // to pass 1.
                EXPECT_EQ(infos.back().pass, passes == teTwoPasses ? 2 : 1) << row;
                EXPECT_TRUE(infos.back().isFinal) << row;
                EXPECT_EQ(frames.back(), next)
                    << "row " << row << ", smoothing " << smoothing << ", passes " << int(passes);
                // Something between the two looks was shown.
                EXPECT_NE(frames[frames.size() / 2], next) << row;
            }
}

} // namespace
