#include "platform/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kWeightBits = 16;
constexpr std::int32_t kWeightOne = 1 << kWeightBits;

// The source pixels and weights of every output pixel along one axis.
struct Contributions {
    std::vector<int> first;           // first source index of output i
    std::vector<int> count;           // number of source pixels of output i
    std::vector<std::int32_t> weight; // count[i] weights of output i, at offset[i]
    std::vector<std::size_t> offset;
};

double filterWeight(ResampleFilter filter, double t) {
    if (filter == ResampleFilter::Box)
        return (t >= -0.5 && t < 0.5) ? 1.0 : 0.0;
    const double a = std::abs(t);
    if (filter == ResampleFilter::Hermite)
        return a < 1.0 ? (2.0 * a - 3.0) * a * a + 1.0 : 0.0;
    return std::max(0.0, 1.0 - a);
}

Contributions contributions(int src, int dst, ResampleFilter filter) {
    const double scale = std::min(1.0, static_cast<double>(dst) / src);
    const double support = (filter == ResampleFilter::Box ? 0.5 : 1.0) / scale;
    Contributions c;
    c.first.resize(static_cast<std::size_t>(dst));
    c.count.resize(static_cast<std::size_t>(dst));
    c.offset.resize(static_cast<std::size_t>(dst));
    std::vector<double> raw;
    for (int i = 0; i < dst; ++i) {
        const double centre = (i + 0.5) * src / dst - 0.5;
        const int lo = std::max(0, static_cast<int>(std::floor(centre - support)));
        const int hi = std::min(src - 1, static_cast<int>(std::ceil(centre + support)));
        raw.clear();
        double total = 0;
        int first = -1;
        for (int j = lo; j <= hi; ++j) {
            const double w = filterWeight(filter, (j - centre) * scale);
            if (w <= 0 && first < 0)
                continue;
            if (first < 0)
                first = j;
            raw.push_back(w);
            total += w;
        }
        while (!raw.empty() && raw.back() <= 0)
            raw.pop_back();
        if (raw.empty() || total <= 0) {
            // The filter missed every pixel (cannot happen for the filters above): nearest.
            first = std::clamp(static_cast<int>(std::lround(centre)), 0, src - 1);
            raw.assign(1, 1.0);
            total = 1.0;
        }
        c.first[static_cast<std::size_t>(i)] = first;
        c.count[static_cast<std::size_t>(i)] = static_cast<int>(raw.size());
        c.offset[static_cast<std::size_t>(i)] = c.weight.size();
        // Fixed-point weights whose sum is exactly one: the rounding error goes to the largest.
        std::int32_t sum = 0;
        std::size_t largest = c.weight.size();
        for (double w : raw) {
            const auto fixed = static_cast<std::int32_t>(std::nearbyint(w / total * kWeightOne));
            if (c.weight.size() == largest || fixed > c.weight[largest])
                largest = c.weight.size();
            c.weight.push_back(fixed);
            sum += fixed;
        }
        c.weight[largest] += kWeightOne - sum;
    }
    return c;
}

inline std::uint8_t toChannel(std::int64_t accumulated) {
    const std::int64_t v = (accumulated + kWeightOne / 2) >> kWeightBits;
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255));
}

// Filters every row of in (w x h) to out (dstW x h).
void filterRows(const QImage& in, QImage& out, const Contributions& c) {
    const int dstW = out.width();
    for (int y = 0; y < in.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(in.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < dstW; ++x) {
            const auto i = static_cast<std::size_t>(x);
            const std::int32_t* w = c.weight.data() + c.offset[i];
            const QRgb* p = src + c.first[i];
            std::int64_t r = 0, g = 0, b = 0;
            for (int k = 0; k < c.count[i]; ++k) {
                r += std::int64_t{w[k]} * qRed(p[k]);
                g += std::int64_t{w[k]} * qGreen(p[k]);
                b += std::int64_t{w[k]} * qBlue(p[k]);
            }
            dst[x] = qRgb(toChannel(r), toChannel(g), toChannel(b));
        }
    }
}

// Filters every column of in (w x h) to out (w x dstH).
void filterColumns(const QImage& in, QImage& out, const Contributions& c) {
    const int width = in.width();
    std::vector<std::int64_t> r(static_cast<std::size_t>(width)), g(r.size()), b(r.size());
    for (int y = 0; y < out.height(); ++y) {
        const auto i = static_cast<std::size_t>(y);
        std::fill(r.begin(), r.end(), 0);
        std::fill(g.begin(), g.end(), 0);
        std::fill(b.begin(), b.end(), 0);
        for (int k = 0; k < c.count[i]; ++k) {
            const std::int64_t w = c.weight[c.offset[i] + static_cast<std::size_t>(k)];
            const auto* src = reinterpret_cast<const QRgb*>(in.constScanLine(c.first[i] + k));
            for (int x = 0; x < width; ++x) {
                r[static_cast<std::size_t>(x)] += w * qRed(src[x]);
                g[static_cast<std::size_t>(x)] += w * qGreen(src[x]);
                b[static_cast<std::size_t>(x)] += w * qBlue(src[x]);
            }
        }
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const auto j = static_cast<std::size_t>(x);
            dst[x] = qRgb(toChannel(r[j]), toChannel(g[j]), toChannel(b[j]));
        }
    }
}

} // namespace

QImage resamplePicture(const QImage& picture, int width, int height, ResampleFilter filter) {
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1 || width < 1 || height < 1)
        return {};
    const QImage source =
        picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    // Every filter here weighs a pixel's own position 1 and its neighbours 0, so an axis whose
    // length stays is a copy: it is skipped (a same-size resample returns the picture itself).
    QImage across = source;
    if (width != source.width()) {
        across = QImage(width, source.height(), QImage::Format_RGB32);
        if (across.isNull())
            return {};
        filterRows(source, across, contributions(source.width(), width, filter));
    }
    if (height == across.height())
        return across;
    QImage result(width, height, QImage::Format_RGB32);
    if (result.isNull())
        return {};
    filterColumns(across, result, contributions(source.height(), height, filter));
    return result;
}
