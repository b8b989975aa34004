#pragma once

// A photograph for the benchmarks: a gradient under per-pixel noise, so that it compresses as a
// camera's picture does rather than as a flat colour. The same seed gives the same picture.

#include <QImage>
#include <QSize>

#include <algorithm>
#include <random>

inline QImage NoisyPhotograph(QSize size, int seed) {
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> noise(-12, 12);
    QImage image(size, QImage::Format_RGB32);
    const auto level = [&](int base) { return std::clamp(base + noise(random), 0, 255); };
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(level(x * 255 / size.width()), level(y * 255 / size.height()),
                           level((x + y + seed * 40) % 256));
    }
    return image;
}
