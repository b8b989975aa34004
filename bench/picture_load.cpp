// Picture loading speed: a 6000 x 4000 JPEG decoded at full size, against libjpeg-turbo's own
// decoding of the same file, and made into a 120-pixel thumbnail with and without DCT scaling.
// The JPEG (a gradient under per-pixel noise, quality 90) is made when the program starts, in
// memory and as a file. "faults" is the page faults per picture (minor and major).

#include "pictures/LoadPictureUnit.h"
#include "platform/ImageFormats.h"
#include "platform/JpegCodec.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include <jpeglib.h>
#include <sys/resource.h>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kThumbnail = 120;

QByteArray makeNoisyJpeg() {
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> noise(-40, 40);
    std::vector<unsigned char> row(static_cast<std::size_t>(kWidth) * 3);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int base[3] = {x * 255 / kWidth, y * 255 / kHeight, 128};
            for (int c = 0; c < 3; ++c)
                row[static_cast<std::size_t>(x) * 3 + c] =
                    static_cast<unsigned char>(std::clamp(base[c] + noise(random), 0, 255));
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
    free(out);
    return bytes;
}

const QByteArray& noisyJpeg() {
    static const QByteArray bytes = makeNoisyJpeg();
    return bytes;
}

QString jpegFile; // the same JPEG on disc

long pageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Counts the page faults of the timed loop, per iteration.
class FaultCounter {
public:
    explicit FaultCounter(benchmark::State& state) : state_(state), start_(pageFaults()) {}
    ~FaultCounter() {
        state_.counters["faults"] = benchmark::Counter(static_cast<double>(pageFaults() - start_),
                                                       benchmark::Counter::kAvgIterations);
    }

private:
    benchmark::State& state_;
    long start_;
};

// libjpeg-turbo on its own, the same output format, no wrapper. A decoded picture is new memory,
// so the buffer is allocated per picture as the loader's is (state.range(0) == 1); with 0 it is
// reused, which shows what fresh memory costs on the machine (page faults).
void BM_LibjpegTurboAlone(benchmark::State& state) {
    const QByteArray& jpeg = noisyJpeg();
    const std::size_t bytes = static_cast<std::size_t>(kWidth) * kHeight * 4;
    std::unique_ptr<unsigned char[]> reused(new unsigned char[bytes]);
    std::fill_n(reused.get(), bytes, 0); // touched once, before the timing
    const FaultCounter faults(state);
    for (auto _ : state) {
        std::unique_ptr<unsigned char[]> fresh(state.range(0) ? new unsigned char[bytes] : nullptr);
        unsigned char* pixels = fresh ? fresh.get() : reused.get();
        jpeg_decompress_struct cinfo{};
        jpeg_error_mgr err{};
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                     static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_EXT_BGRX;
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = pixels + static_cast<std::size_t>(cinfo.output_scanline) * kWidth * 4;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels);
    }
}

void BM_LoaderFullDecode(benchmark::State& state) {
    const FaultCounter faults(state);
    for (auto _ : state) {
        const DecodedPicture d = decodePicture(noisyJpeg());
        if (!d.isLoaded())
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(d.image.constBits());
    }
}

// The whole public load of the file: open, read, decode into the picture a slide holds.
void BM_LoaderFullDecodeFromFile(benchmark::State& state) {
    const FaultCounter faults(state);
    for (auto _ : state) {
        QImage picture;
        QString error;
        if (LoadPictureFile(jpegFile, picture, error) != PictureLoadStatus::Loaded)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(picture.constBits());
    }
}

// libjpeg-turbo on its own with the DCT scaling the thumbnail needs, into a reused buffer.
void BM_ScaledDecodeAlone(benchmark::State& state) {
    const QByteArray& jpeg = noisyJpeg();
    const QSize target = thumbnailTargetSize(kWidth, kHeight, kThumbnail);
    const int numerator = jpegScaleNumerator(QSize(kWidth, kHeight), target);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (auto _ : state) {
        jpeg_decompress_struct cinfo{};
        jpeg_error_mgr err{};
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                     static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_EXT_BGRX;
        cinfo.scale_num = static_cast<unsigned>(numerator);
        cinfo.scale_denom = 8;
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = pixels.data() + std::size_t{cinfo.output_scanline} * cinfo.output_width * 4;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels.data());
    }
}

// The thumbnail as adding a slide makes it, from the file's name to the square.
void BM_ThumbnailThroughAddPath(benchmark::State& state) {
    const FaultCounter faults(state);
    for (auto _ : state) {
        QImage thumb;
        QSize size;
        QString error;
        if (LoadPictureThumbnail(jpegFile, kThumbnail, thumb, size, error) != PictureLoadStatus::Loaded)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(thumb.constBits());
    }
}

void BM_ThumbnailFromFullDecode(benchmark::State& state) {
    for (auto _ : state) {
        const DecodedPicture d = decodePicture(noisyJpeg());
        const QImage thumb = MakeSquareThumbnail(d.image, kThumbnail);
        benchmark::DoNotOptimize(thumb.constBits());
    }
}

void BM_ThumbnailWithDctScaling(benchmark::State& state) {
    const QSize target = thumbnailTargetSize(kWidth, kHeight, kThumbnail);
    for (auto _ : state) {
        const DecodedPicture d = decodePicture(noisyJpeg(), PictureFormat::Unknown, target);
        const QImage thumb = MakeSquareThumbnail(d.image, kThumbnail);
        benchmark::DoNotOptimize(thumb.constBits());
    }
}

BENCHMARK(BM_LibjpegTurboAlone)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoaderFullDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoaderFullDecodeFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaledDecodeAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbnailThroughAddPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbnailFromFullDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbnailWithDctScaling)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::fprintf(stderr, "fixture: %d x %d JPEG, %lld bytes\n", kWidth, kHeight,
                 static_cast<long long>(noisyJpeg().size()));
    QTemporaryDir folder;
    jpegFile = folder.filePath(QStringLiteral("noisy.jpg"));
    QFile file(jpegFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(noisyJpeg()) != noisyJpeg().size())
        return 1;
    file.close();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
