#pragma once

// What the tests of the kernels' SIMD versions share: tests run once for each level a version is
// written for and are named after it ("None", "Sse2", "Avx2"; a level this processor lacks is
// skipped by the test), and
// noise pictures that hold every case a vector loop can get wrong somewhere.

#include "transitions/SimdLevel.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>

inline void PrintTo(SimdLevel level, std::ostream* out) {
    *out << simdLevelName(level);
}

inline std::string simdTestName(const testing::TestParamInfo<SimdLevel>& info) {
    std::string name = simdLevelName(info.param);
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

// An RGB32 picture of random pixels, the top byte random too (every kernel writes 0xFF there).
inline QImage noisePixels(int width, int height, std::mt19937& random) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, static_cast<QRgb>(random()));
    return image;
}

// A grey picture whose rows mix runs of 0, runs of 255 (long enough to fill whole groups of 8 or
// 16 at any start) and random bytes, so group shortcuts and the general path both run.
inline QImage noiseGrays(int width, int height, std::mt19937& random) {
    QImage image(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = image.scanLine(y);
        int x = 0;
        while (x < width) {
            const unsigned kind = random() % 4;
            const int run = static_cast<int>(random() % 24) + 1;
            for (int i = 0; i < run && x < width; ++i, ++x)
                row[x] = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<std::uint8_t>(random());
        }
    }
    return image;
}

// The first pixel at which two pictures differ, as text ("" when they are equal).
inline std::string firstPixelDifference(const QImage& actual, const QImage& expected) {
    if (actual.size() != expected.size())
        return "sizes differ";
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return "pixel " + std::to_string(x) + ", " + std::to_string(y) + ": " +
                       QString::number(actual.pixel(x, y), 16).toStdString() + " instead of " +
                       QString::number(expected.pixel(x, y), 16).toStdString();
    return {};
}
