#pragma once

// Shared pieces of the picture decoders: the limits every decoder enforces, the result they
// return, and a bounds-checked reader for headers of untrusted files.
//
// The picture budget (decompression bombs): a picture may be at most kMaxPictureSide pixels on
// either side and kMaxPicturePixels pixels in all (256 MB as a Format_RGB32 image), and a
// picture file at most kMaxPictureFileBytes. Every decoder, ours and the libraries', checks the
// size its header claims against this budget before it allocates anything of that size, so a
// small file that claims 60000 x 60000 pixels fails at once; the tables a decoder reads are
// bounded by the file's size. The slide placement uses the same budget.
//
// Fuzzing builds (FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION, the macro libFuzzer users define)
// get a small budget, so the fuzzer spends its time on the parsers instead of on decoding
// pictures that are large but allowed.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
inline constexpr int kMaxPictureSide = 4096;
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 21;
#else
inline constexpr int kMaxPictureSide = 16384;
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 26;
#endif
inline constexpr std::int64_t kMaxPictureBytes = kMaxPicturePixels * 4;
inline constexpr std::int64_t kMaxPictureFileBytes = std::int64_t{512} << 20;

// What one decoder made of the bytes it was given.
struct DecodedPicture {
    enum class Outcome {
        Loaded,        // image holds the picture (see keepingTransparency for its format)
        NotRecognised, // the bytes are not this decoder's format; nothing was decoded
        Failed,        // the bytes claim the format but could not be decoded; error says why
    };
    Outcome outcome = Outcome::NotRecognised;
    QImage image;
    QString error;
    // The picture's own size: image's, unless the decoder shrank it while decoding.
    QSize fullSize;

    static DecodedPicture loaded(QImage image) {
        const QSize size = image.size();
        return {Outcome::Loaded, std::move(image), {}, size};
    }
    static DecodedPicture notRecognised() { return {}; }
    static DecodedPicture failed(QString error) { return {Outcome::Failed, {}, std::move(error), {}}; }
    bool isLoaded() const { return outcome == Outcome::Loaded; }
};

// The error text for a claimed size outside the limits, or nothing when the size is allowed.
// Non-positive sides are refused too.
std::optional<QString> checkPictureSize(std::int64_t width, std::int64_t height);

// True for the text checkPictureSize gives for a picture over the budget.
bool isPictureSizeError(const QString& error);

// A Format_RGB32 image of the given size, filled with white, or a null image when the
// allocation fails. Call checkPictureSize first.
QImage newOpaquePicture(int width, int height);

// Converts any image to opaque Format_RGB32: transparent parts are laid over white.
QImage toOpaqueRgb32(const QImage& image);

// Converts any image to the form a decoder returns: opaque Format_RGB32 when every pixel is
// opaque, else Format_ARGB32_Premultiplied, which keeps the transparency for composing the
// picture onto a slide.
QImage keepingTransparency(const QImage& image);

// Reads little- and big-endian fields from a byte buffer. Reading past the end does not
// touch memory outside the buffer: it returns 0 and sets the failed flag, so a parser can
// read a whole header and check failed() once.
class ByteReader {
public:
    explicit ByteReader(const QByteArray& bytes, std::int64_t offset = 0)
        : data_(reinterpret_cast<const std::uint8_t*>(bytes.constData())), size_(bytes.size()), pos_(offset) {
    }
    ByteReader(const std::uint8_t* data, std::int64_t size) : data_(data), size_(size) {}

    std::int64_t pos() const { return pos_; }
    std::int64_t size() const { return size_; }
    std::int64_t remaining() const { return pos_ < size_ ? size_ - pos_ : 0; }
    bool failed() const { return failed_; }
    bool seek(std::int64_t offset);
    bool skip(std::int64_t count) { return seek(pos_ + count); }

    std::uint8_t u8();
    std::uint16_t u16le();
    std::uint32_t u32le();
    std::uint16_t u16be();
    std::uint32_t u32be();
    std::int16_t i16be() { return static_cast<std::int16_t>(u16be()); }
    std::int32_t i32le() { return static_cast<std::int32_t>(u32le()); }
    std::int32_t i32be() { return static_cast<std::int32_t>(u32be()); }
    double f64le();
    // count bytes from the current position, or nullptr (and failed) when fewer remain.
    const std::uint8_t* bytes(std::int64_t count);

private:
    const std::uint8_t* data_;
    std::int64_t size_;
    std::int64_t pos_ = 0;
    bool failed_ = false;
};
