#include "transitions/teFuse.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Grid = int[8][8];

// For each style drawn forwards, the step at which each cell turns black (row y from the top).
// The backward style of each pair is the same grid read as T + 1 - step.
constexpr Grid kDither = {
    {2, 34, 10, 42, 3, 35, 11, 43},   {54, 30, 62, 22, 55, 31, 63, 23}, {14, 46, 6, 38, 15, 47, 7, 39},
    {58, 18, 50, 26, 59, 19, 51, 27}, {4, 36, 12, 44, 1, 33, 9, 41},    {56, 32, 64, 24, 53, 29, 61, 21},
    {16, 48, 8, 40, 13, 45, 5, 37},   {60, 20, 52, 28, 57, 17, 49, 25},
};
constexpr Grid kRows = {
    {1, 1, 1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2, 2, 2}, {3, 3, 3, 3, 3, 3, 3, 3}, {4, 4, 4, 4, 4, 4, 4, 4},
    {5, 5, 5, 5, 5, 5, 5, 5}, {6, 6, 6, 6, 6, 6, 6, 6}, {7, 7, 7, 7, 7, 7, 7, 7}, {8, 8, 8, 8, 8, 8, 8, 8},
};
constexpr Grid kColumns = {
    {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8},
    {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8},
};
constexpr Grid kCorner = {
    {1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 3, 4, 5, 6, 7, 8}, {3, 3, 3, 4, 5, 6, 7, 8}, {4, 4, 4, 4, 5, 6, 7, 8},
    {5, 5, 5, 5, 5, 6, 7, 8}, {6, 6, 6, 6, 6, 6, 7, 8}, {7, 7, 7, 7, 7, 7, 7, 8}, {8, 8, 8, 8, 8, 8, 8, 8},
};
constexpr Grid kSpiral = {
    {64, 37, 38, 39, 40, 41, 42, 43}, {63, 36, 17, 18, 19, 20, 21, 44}, {62, 35, 16, 5, 6, 7, 22, 45},
    {61, 34, 15, 4, 1, 8, 23, 46},    {60, 33, 14, 3, 2, 9, 24, 47},    {59, 32, 13, 12, 11, 10, 25, 48},
    {58, 31, 30, 29, 28, 27, 26, 49}, {57, 56, 55, 54, 53, 52, 51, 50},
};
constexpr Grid kFalling = {
    {8, 1, 2, 3, 4, 5, 6, 7}, {7, 8, 1, 2, 3, 4, 5, 6}, {6, 7, 8, 1, 2, 3, 4, 5}, {5, 6, 7, 8, 1, 2, 3, 4},
    {4, 5, 6, 7, 8, 1, 2, 3}, {3, 4, 5, 6, 7, 8, 1, 2}, {2, 3, 4, 5, 6, 7, 8, 1}, {1, 2, 3, 4, 5, 6, 7, 8},
};
constexpr Grid kRising = {
    {1, 2, 3, 4, 5, 6, 7, 8}, {2, 3, 4, 5, 6, 7, 8, 1}, {3, 4, 5, 6, 7, 8, 1, 2}, {4, 5, 6, 7, 8, 1, 2, 3},
    {5, 6, 7, 8, 1, 2, 3, 4}, {6, 7, 8, 1, 2, 3, 4, 5}, {7, 8, 1, 2, 3, 4, 5, 6}, {8, 1, 2, 3, 4, 5, 6, 7},
};

struct StyleCase {
    int style;
    int totalSteps;
    const Grid* grid;
    bool backwards;
};

const StyleCase kStyles[] = {
    {1, 64, &kDither, false}, {2, 8, &kRows, false},     {3, 8, &kRows, true},     {4, 8, &kColumns, false},
    {5, 8, &kColumns, true},  {6, 8, &kCorner, false},   {7, 8, &kCorner, true},   {8, 64, &kSpiral, false},
    {9, 64, &kSpiral, true},  {10, 8, &kFalling, false}, {11, 8, &kFalling, true}, {12, 8, &kRising, false},
    {13, 8, &kRising, true},
};

std::string cellsOf(const DitherPattern& pattern) {
    std::string text;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            text += pattern.isBlack(x, y) ? '#' : '.';
        text += '\n';
    }
    return text;
}

TEST(FusePatterns, EachStepMarksTheCellsOfItsStyle) {
    for (const StyleCase& c : kStyles) {
        ASSERT_EQ(fuseTotalSteps(c.style), c.totalSteps) << "style " << c.style;
        for (int step = 1; step <= c.totalSteps; ++step) {
            const int gridStep = c.backwards ? c.totalSteps + 1 - step : step;
            DitherPattern expected;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    if ((*c.grid)[y][x] == gridStep)
                        expected.setBlack(x, y);
            const DitherPattern actual = fuseStepCells(c.style, step);
            ASSERT_EQ(actual, expected) << "style " << c.style << ", step " << step << ":\n"
                                        << cellsOf(actual) << "instead of\n"
                                        << cellsOf(expected);
        }
    }
}

TEST(FusePatterns, AWholeRunCoversTheTileOnce) {
    for (int style = 1; style <= FuseStyleCount; ++style) {
        DitherPattern pattern;
        int marked = 0;
        for (int step = 1; step <= fuseTotalSteps(style); ++step) {
            markFuseStep(pattern, style, step);
            const int count = pattern.blackCount();
            EXPECT_GT(count, marked) << "style " << style << " step " << step << " marks nothing new";
            marked = count;
        }
        EXPECT_EQ(marked, 64) << "style " << style;
    }
}

TEST(FusePatterns, StepsAndStylesOutsideTheirRangeMarkNothing) {
    const struct {
        int style, step;
    } cases[] = {{0, 1}, {14, 1}, {-1, 1}, {1, 0}, {1, 65}, {2, 9}, {8, 65}, {13, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(fuseStepCells(c.style, c.step).bits(), 0u) << "style " << c.style << ", step " << c.step;
}

TEST(FusePatterns, ReversedRunsTradeThePairedStyles) {
    const struct {
        int style, reversed;
    } cases[] = {{1, 1}, {2, 3},   {3, 2},   {4, 5},   {5, 4},   {6, 7}, {7, 6},  {8, 9},
                 {9, 8}, {10, 11}, {11, 10}, {12, 13}, {13, 12}, {0, 0}, {14, 14}};
    for (const auto& c : cases)
        EXPECT_EQ(fuseReversedStyle(c.style), c.reversed) << "style " << c.style;
}

} // namespace
