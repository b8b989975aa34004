// Every catalogue row of the block, circle and roll types, run as a slide's transition off screen
// with its settings: the last frame is the new picture, a seed reproduces the frames, and a frame
// in the middle differs from both ends. Also with the options the rows offer (reversed, dual,
// jigsaw, smoothing, unroll, 3D, two passes).

#include "PictureFixtures.h"

#include "base/Random.h"
#include "compose/TransitionEffectMap.h"
#include "compose/TransitionRun.h"
#include "transitions/teBlock.h"
#include "transitions/teCircle.h"
#include "transitions/teRoll.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Small pictures keep cheap the many renders made below: every row and variant is rendered twice.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Position-coded pictures: red = 4 x, green = 5 y, blue marks the picture (40 old, 220 new).
QImage coded(int blue) {
    // For example, the pixel at (10, 3) is red 40 and green 15. Within the size the largest values
    // are 4 × 63 = 252 and 5 × 47 = 235, so each position has its own colour and a frame equal to
    // either picture has not been mixed.
    return fixtures::positionCoded(QSize(kWidth, kHeight), 4, 5, blue);
}

std::vector<QImage> render(TTransition& descriptor, std::uint32_t seed) {
    std::vector<QImage> frames;
    // The first picture passed is the new one, whose blue is 220, matching the newPicture checks.
    // Each frame is copied into the list so the list keeps its own pixels.
    RunTransition(
        descriptor, coded(220), coded(40), nullptr, {}, {}, 25,
        [&](const QImage& frame, lvfx::FrameInfo) { frames.push_back(frame.copy()); }, seed);
    return frames;
}

// A named change applied to the descriptor after the common settings.
struct Variant {
    const char* name;
    std::function<void(TTransition&)> apply;
};

std::vector<int> rowsOf(std::initializer_list<TTransitionType> types) {
    // Rows are collected in catalogue order, not in the order of the types given.
    std::vector<int> rows;
    for (int r = 0; r < TransitionRowCount; ++r)
        for (TTransitionType t : types)
            if (TransitionCatalogue[r].Type == t)
                rows.push_back(r);
    return rows;
}

// For each row of the given types and each variant, builds a 600 ms descriptor with 8 × 8 blocks,
// then applies the variant. It renders the transition twice with seed 11 and checks the end frame,
// the repeat and the middle frame.
void checkRows(std::initializer_list<TTransitionType> types, const std::vector<Variant>& variants) {
    const QImage oldPicture = coded(40), newPicture = coded(220);
    const std::vector<int> rows = rowsOf(types);
    // An empty row list would let the loop pass without checking anything.
    ASSERT_FALSE(rows.empty());
    for (int row : rows) {
        ASSERT_TRUE(TransitionTypeBuilt(TransitionCatalogue[row].Type)) << row;
        for (const Variant& v : variants) {
            TTransition d;
            d.TransitionNumber = static_cast<std::uint8_t>(row);
            d.Milliseconds = 600;
            d.BlockWidth = 8;
            d.BlockHeight = 8;
            v.apply(d);
            const std::string what =
                std::string(TransitionCatalogue[row].Name) + " (row " + std::to_string(row) + "), " + v.name;
            const std::vector<QImage> frames = render(d, 11);
            // Three frames are needed so that the middle index differs from both the first and the
            // last; with 25 frames the middle is index 12.
            ASSERT_GE(frames.size(), 3u) << what;
            EXPECT_EQ(frames.back(), newPicture) << what << ": the last frame is not the new picture";
            // Comparing the vectors compares the frame count and then each frame's pixels.
            EXPECT_EQ(render(d, 11), frames) << what << ": the seed does not reproduce the frames";
            const QImage& middle = frames[frames.size() / 2];
            EXPECT_NE(middle, oldPicture) << what << ": the middle frame is the old picture";
            EXPECT_NE(middle, newPicture) << what << ": the middle frame is the new picture";
        }
    }
}

// Each row makes its type's effect with the row's style and sub-style and the descriptor's
// settings, read back from the effect.
TEST(BlockCircleRollRows, RowsMakeTheirEffectWithTheirSettings) {
    // Every setting is given a value other than its default, so that reading it back from the
    // effect shows the descriptor was used.
    for (int row : rowsOf({ttBlock, ttCircle, ttRoll})) {
        const TTransitionElement& element = TransitionCatalogue[row];
        TTransition d;
        d.TransitionNumber = static_cast<std::uint8_t>(row);
        d.Reversed = true;
        d.BlockWidth = 24;
        d.BlockHeight = 16;
        d.Dual = true;
        d.Puzzle = true;
        d.Smoothing = 4;
        d.Direction = tedLeft;
        d.BandWidth = 33;
        d.Unroll = false;
        d.ThreeD = false;
        // The 8 × 8 picture only gives the effect a size; its pixels are never checked.
        const auto effect = MakeTransitionEffect(TransitionRecipe(d), QImage(8, 8, QImage::Format_RGB32));
        ASSERT_NE(effect, nullptr) << row;
        // Roll takes no Reversed from the descriptor: Unroll says which way it goes.
        EXPECT_EQ(effect->Reversed(), element.Type != ttRoll) << row;
        // The cast chain tells which effect class the row made, and a row that makes none of the
        // three classes is reported with its class name.
        if (const auto* block = dynamic_cast<const TBlockTransition*>(effect.get())) {
            EXPECT_EQ(element.Type, ttBlock) << row;
            EXPECT_EQ(block->Style(), element.Style) << row;
            EXPECT_EQ(block->SubStyle(), element.SubStyle) << row;
            EXPECT_EQ(block->BlockWidth(), 24) << row;
            EXPECT_EQ(block->BlockHeight(), 16) << row;
            EXPECT_TRUE(block->Dual()) << row;
            EXPECT_TRUE(block->Puzzle()) << row;
        } else if (const auto* circle = dynamic_cast<const TCircleTransition*>(effect.get())) {
            EXPECT_EQ(element.Type, ttCircle) << row;
            EXPECT_EQ(circle->Style(), element.Style) << row;
            EXPECT_EQ(circle->SubStyle(), element.SubStyle) << row;
            EXPECT_EQ(circle->SmoothingLevel(), 4) << row;
        } else if (const auto* roll = dynamic_cast<const TRollTransition*>(effect.get())) {
            EXPECT_EQ(element.Type, ttRoll) << row;
            EXPECT_EQ(roll->Direction(), tedLeft);
            EXPECT_EQ(roll->Size(), 33);
            EXPECT_FALSE(roll->Unroll());
            EXPECT_FALSE(roll->Use3D());
        } else {
            ADD_FAILURE() << "row " << row << " makes " << effect->ClassName().toStdString();
        }
    }
}

// Block variants: the jigsaw uses 16 × 16 blocks, and two passes reverse the first pass.
TEST(BlockCircleRollRows, BlockRowsEndOnTheNewPictureAndRepeatForASeed) {
    checkRows({ttBlock}, {
                             {"as stored", [](TTransition&) {}},
                             {"reversed", [](TTransition& d) { d.Reversed = true; }},
                             {"dual", [](TTransition& d) { d.Dual = true; }},
                             {"jigsaw",
                              [](TTransition& d) {
                                  d.Puzzle = true;
                                  d.BlockWidth = d.BlockHeight = 16;
                              }},
                             {"two passes, the first reversed",
                              [](TTransition& d) {
                                  d.PassSetting = teTwoPasses;
                                  d.Pass2Reversed = true;
                              }},
                         });
}

// Circle variants vary the smoothing level, alone, with reversal, and across two passes.
TEST(BlockCircleRollRows, CircleRowsEndOnTheNewPictureAndRepeatForASeed) {
    checkRows({ttCircle}, {
                              {"as stored", [](TTransition&) {}},
                              {"reversed", [](TTransition& d) { d.Reversed = true; }},
                              {"smoothed", [](TTransition& d) { d.Smoothing = 3; }},
                              {"smoothed, reversed",
                               [](TTransition& d) {
                                   d.Smoothing = 6;
                                   d.Reversed = true;
                               }},
                              {"two passes, the first reversed",
                               [](TTransition& d) {
                                   d.PassSetting = teTwoPasses;
                                   d.Pass2Reversed = true;
                                   d.Smoothing = 1;
                               }},
                          });
}

TEST(BlockCircleRollRows, RollRowsEndOnTheNewPictureAndRepeatForASeed) {
    // 5 directions × unrolling or not × shaded or not gives 20 variants; the two-pass case makes
    // 21.
    std::vector<Variant> variants;
    for (TTEEffectDirection direction : {tedRight, tedLeft, tedDown, tedUp, tedRandom})
        for (bool unroll : {false, true})
            for (bool threeD : {false, true})
                variants.push_back({"a direction, unrolling or not, shaded or not", [=](TTransition& d) {
                                        d.Direction = direction;
                                        d.Unroll = unroll;
                                        d.ThreeD = threeD;
                                        d.BandWidth = 12;
                                    }});
    variants.push_back({"two passes", [](TTransition& d) {
                            d.PassSetting = teTwoPasses;
                            d.Pass2Reversed = true;
                        }});
    checkRows({ttRoll}, variants);
}

TEST(BlockCircleRollRows, RandomStylesDependOnTheSeed) {
    // "Blocks Random" and "Circle Random" draw their style: different seeds give different frames.
    for (int row : {1, 22}) {
        TTransition d;
        d.TransitionNumber = static_cast<std::uint8_t>(row);
        d.Milliseconds = 600;
        d.BlockWidth = d.BlockHeight = 8;
        // Renders with seed 1 first, then tries up to 11 other seeds, stopping at the first whose
        // frames differ. The multiplication wraps in 32 bits.
        const auto first = render(d, 1);
        bool differs = false;
        // Seeds spread over the generator's range: its first draw after a small seed is small.
        for (std::uint32_t k = 1; k < 12 && !differs; ++k)
            differs = render(d, 1 + k * 0x9E3779B9u) != first;
        EXPECT_TRUE(differs) << "row " << row;
    }
}

// lvtool fx writes the frames of these rows: numbered pictures ending on the new picture, the
// same for a seed.
TEST(BlockCircleRollRows, LvtoolWritesTheirFrames) {
    // Runs the lvtool program on two saved pictures with seed 9, 500 ms, block width 8 and
    // smoothing 2, and reads back the frames it writes.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(coded(40).save(dir.filePath(QStringLiteral("a.png"))));
    ASSERT_TRUE(coded(220).save(dir.filePath(QStringLiteral("b.png"))));
    auto run = [&](const QString& row, const QString& out) {
        QProcess tool;
        tool.start(QStringLiteral(LUMENVALE_BIN_DIR "/lvtool"),
                   {QStringLiteral("fx"), QStringLiteral("--row"), row, QStringLiteral("--from"),
                    dir.filePath(QStringLiteral("a.png")), QStringLiteral("--to"),
                    dir.filePath(QStringLiteral("b.png")), QStringLiteral("--out"), dir.filePath(out),
                    QStringLiteral("--ms"), QStringLiteral("500"), QStringLiteral("--seed"),
                    QStringLiteral("9"), QStringLiteral("--option"), QStringLiteral("BlockWidth=8"),
                    QStringLiteral("--option"), QStringLiteral("Smoothing=2")});
        // A run that fails reports its exit code and its standard error.
        EXPECT_TRUE(tool.waitForFinished(120000));
        EXPECT_EQ(tool.exitCode(), 0)
            << row.toStdString() << ": " << tool.readAllStandardError().toStdString();
        std::vector<QImage> frames;
        // The frame files are read in name order and converted to one pixel format before being
        // compared with the rendered pictures.
        const QDir folder(dir.filePath(out));
        for (const QString& name : folder.entryList({QStringLiteral("frame-*.png")}, QDir::Files, QDir::Name))
            frames.push_back(QImage(folder.filePath(name)).convertToFormat(QImage::Format_RGB32));
        return frames;
    };
    // Each row is run twice into separate folders, so the second run cannot reuse the first run's
    // files.
    for (const char* row : {"4", "17", "23", "31", "164"}) {
        const QString r = QString::fromLatin1(row);
        const auto frames = run(r, QStringLiteral("row") + r);
        ASSERT_GE(frames.size(), 3u) << row;
        EXPECT_EQ(frames.back(), coded(220)) << row;
        EXPECT_EQ(run(r, QStringLiteral("again") + r), frames) << row;
    }
}

} // namespace
