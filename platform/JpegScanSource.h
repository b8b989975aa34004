#pragma once

// The decoder's input: a file read a piece at a time, or bytes held whole, passed on marker by
// marker, without the scans the decode has no use for once it has said which (leftOutAc).
//
// A progressive file spreads each component's coefficients over several scans, and most of its
// bytes are the luminance's AC coefficients, refined bit by bit. Decoded at an eighth of its
// size, a component whose blocks each become one pixel is made from the DC coefficients alone
// (the inverse transform of size 1 reads nothing else), so the scans of its AC coefficients can
// be left out, and with them most of the entropy decoding: the pixels are exactly those of the
// whole file, as long as the decoder does not guess the missing coefficients (block smoothing,
// which the decode turns off; with every scan there it changes nothing). Components made larger
// than one pixel a block (the chroma of a subsampled picture, scaled up in the transform) keep
// every scan. Whatever the parser does not understand passes through unchanged, for the decoder
// to judge.
//
// Private to platform/: the JPEG decoder. One ScanSource serves one decompressor, on its thread.

#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdio> // before jpeglib.h, which needs FILE
#include <vector>

#include <jpeglib.h>

class QIODevice;

namespace lvjpeg {

struct ScanSource {
    jpeg_source_mgr base{};            // first: the decoder sees the source as this
    const QByteArray* bytes = nullptr; // the input, or:
    QIODevice* device = nullptr;
    qint64 left = 0;         // bytes the device may still give
    bool readFailed = false; // the device's errorString says why
    std::vector<JOCTET> raw; // read from the device
    const JOCTET* rawData = nullptr;
    std::size_t rawAt = 0, rawEnd = 0;
    std::vector<JOCTET> out; // handed to the decoder
    bool ended = false;      // the input gave out: an end-of-image marker was handed on

    // The parser: where in the file's structure the next byte lies.
    enum class At { Marker, Code, Length, Body, Entropy, Passing } at = At::Marker;
    JOCTET code = 0;
    int lengthBytes = 0;
    std::size_t remaining = 0; // of the segment's body
    std::vector<JOCTET> sos;   // a scan header, held until it is known whether the scan stays
    bool sosTooLong = false;
    bool dropping = false;  // the scan whose data is being read is left out
    bool pendingFf = false; // a 0xFF in entropy-coded data, its next byte not yet read
    bool filtering = false;
    std::array<bool, 256> leftOutAc{}; // by component id
};

// How much of the input the decoder is handed at a time, and the size of a device's reads.
constexpr std::size_t kSourcePieceBytes = std::size_t{64} << 10;

// Makes source the input of cinfo (right after jpeg_create_decompress). source must outlive the
// decompressor.
void useScanSource(jpeg_decompress_struct& cinfo, ScanSource& source);

// Once the scale is set: the components the decode makes from their DC coefficients alone,
// whose AC scans a progressive file may then leave out.
void leaveOutUnusedScans(jpeg_decompress_struct& cinfo, ScanSource& source);

} // namespace lvjpeg
