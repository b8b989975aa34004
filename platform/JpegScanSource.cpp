// The JPEG decoder's input, with the scans a decode leaves out taken out.

#include "platform/JpegScanSource.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

#include <jerror.h>

namespace lvjpeg {
namespace {

// A scan header holds at most four components: 2 + 2 + 1 + 4 x 2 + 3 bytes.
constexpr std::size_t kMaxScanHeaderBytes = 16;

// More raw bytes; false at the end of the input.
bool refill(ScanSource& s, j_decompress_ptr cinfo) {
    if (s.bytes) {
        if (s.rawData)
            return false; // the one window was the whole array
        s.rawData = reinterpret_cast<const JOCTET*>(s.bytes->constData());
        s.rawAt = 0;
        s.rawEnd = static_cast<std::size_t>(s.bytes->size());
        return s.rawEnd > 0;
    }
    const qint64 wanted = std::min<qint64>(s.left, static_cast<qint64>(s.raw.size()));
    const qint64 read = wanted > 0 ? s.device->read(reinterpret_cast<char*>(s.raw.data()), wanted) : 0;
    if (read < 0) {
        s.readFailed = true;
        ERREXIT(cinfo, JERR_FILE_READ);
    }
    s.left -= read;
    s.rawData = s.raw.data();
    s.rawAt = 0;
    s.rawEnd = static_cast<std::size_t>(read);
    return read > 0;
}

void pushMarker(ScanSource& s, JOCTET a, JOCTET b) {
    s.out.push_back(a);
    s.out.push_back(b);
}

// Whether the scan whose header s.sos holds is left out: a scan of one component's AC
// coefficients (Ss above 0) that the decode does not read.
bool leavesOut(const ScanSource& s) {
    if (!s.filtering || s.sosTooLong || s.sos.size() < 5)
        return false;
    const std::size_t components = s.sos[4];
    if (components != 1 || s.sos.size() < 5 + 2 * components + 3)
        return false;
    const JOCTET id = s.sos[5];
    const JOCTET spectralStart = s.sos[5 + 2 * components];
    return spectralStart > 0 && s.leftOutAc[id];
}

// A marker's code byte (after its 0xFF).
void onCode(ScanSource& s, JOCTET b) {
    if (b == 0xFF)
        return;      // a fill byte: the code follows
    if (b == 0x00) { // no marker where one belongs: the decoder says what is wrong
        pushMarker(s, 0xFF, b);
        s.at = ScanSource::At::Passing;
    } else if (b == 0xD8 || b == 0x01 || (b >= 0xD0 && b <= 0xD7)) { // no length follows
        pushMarker(s, 0xFF, b);
        s.at = ScanSource::At::Marker;
    } else if (b == JPEG_EOI) {
        pushMarker(s, 0xFF, b);
        s.at = ScanSource::At::Passing;
    } else {
        s.code = b;
        s.lengthBytes = 0;
        s.remaining = 0;
        if (b == 0xDA) {
            s.sos.assign({0xFF, 0xDA});
            s.sosTooLong = false;
        } else {
            pushMarker(s, 0xFF, b);
        }
        s.at = ScanSource::At::Length;
    }
}

void segmentEnded(ScanSource& s) {
    if (s.code != 0xDA) {
        s.at = ScanSource::At::Marker;
        return;
    }
    s.dropping = leavesOut(s);
    if (!s.dropping)
        s.out.insert(s.out.end(), s.sos.begin(), s.sos.end());
    s.sos.clear();
    s.pendingFf = false;
    s.at = ScanSource::At::Entropy;
}

// Takes at least one byte of the raw window (which holds one) through the parser.
void parse(ScanSource& s) {
    using At = ScanSource::At;
    const JOCTET* data = s.rawData;
    switch (s.at) {
    case At::Passing:
        s.out.insert(s.out.end(), data + s.rawAt, data + s.rawEnd);
        s.rawAt = s.rawEnd;
        return;
    case At::Marker: {
        const JOCTET b = data[s.rawAt++];
        if (b == 0xFF) {
            s.at = At::Code;
        } else {
            s.out.push_back(b);
            s.at = At::Passing;
        }
        return;
    }
    case At::Code:
        onCode(s, data[s.rawAt++]);
        return;
    case At::Length: {
        const JOCTET b = data[s.rawAt++];
        (s.code == 0xDA ? s.sos : s.out).push_back(b);
        s.remaining = (s.remaining << 8) | b;
        if (++s.lengthBytes < 2)
            return;
        if (s.remaining < 2) { // a length that cannot be: the decoder says so
            s.out.insert(s.out.end(), s.sos.begin(), s.sos.end());
            s.sos.clear();
            s.at = At::Passing;
            return;
        }
        s.remaining -= 2;
        s.at = At::Body;
        if (s.remaining == 0)
            segmentEnded(s);
        return;
    }
    case At::Body: {
        const std::size_t n = std::min(s.remaining, s.rawEnd - s.rawAt);
        if (s.code == 0xDA && !s.sosTooLong && s.sos.size() + n <= kMaxScanHeaderBytes) {
            s.sos.insert(s.sos.end(), data + s.rawAt, data + s.rawAt + n);
        } else {
            if (s.code == 0xDA && !s.sosTooLong) { // not a header this parser knows: kept
                s.out.insert(s.out.end(), s.sos.begin(), s.sos.end());
                s.sos.clear();
                s.sosTooLong = true;
            }
            s.out.insert(s.out.end(), data + s.rawAt, data + s.rawAt + n);
        }
        s.rawAt += n;
        s.remaining -= n;
        if (s.remaining == 0)
            segmentEnded(s);
        return;
    }
    case At::Entropy: {
        if (s.pendingFf) {
            const JOCTET b = data[s.rawAt++];
            s.pendingFf = false;
            if (b == 0x00 || (b >= 0xD0 && b <= 0xD7)) { // a stuffed 0xFF, or a restart marker
                if (!s.dropping)
                    pushMarker(s, 0xFF, b);
            } else { // a marker, or fill bytes before one: the scan's data ended
                s.at = At::Code;
                onCode(s, b);
            }
            return;
        }
        const JOCTET* from = data + s.rawAt;
        const auto* ff = static_cast<const JOCTET*>(std::memchr(from, 0xFF, s.rawEnd - s.rawAt));
        const JOCTET* to = ff ? ff : data + s.rawEnd;
        if (!s.dropping)
            s.out.insert(s.out.end(), from, to);
        s.rawAt = static_cast<std::size_t>(to - data);
        if (ff) {
            ++s.rawAt;
            s.pendingFf = true;
        }
        return;
    }
    }
}

void initScanSource(j_decompress_ptr) {}

boolean fillScanSource(j_decompress_ptr cinfo) {
    auto& s = *reinterpret_cast<ScanSource*>(cinfo->src);
    s.out.clear();
    while (!s.ended && s.out.size() < kSourcePieceBytes) {
        if (s.rawAt == s.rawEnd && !refill(s, cinfo)) {
            s.ended = true;
            break;
        }
        parse(s);
    }
    if (s.out.empty()) {
        // As libjpeg's own sources do at the end of the data: a warning (a truncated picture
        // here) and an end-of-image marker, so the decoder stops.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        pushMarker(s, 0xFF, JPEG_EOI);
    }
    s.base.next_input_byte = s.out.data();
    s.base.bytes_in_buffer = s.out.size();
    return TRUE;
}

void skipScanSource(j_decompress_ptr cinfo, long count) {
    auto& s = *reinterpret_cast<ScanSource*>(cinfo->src);
    if (count <= 0)
        return;
    while (static_cast<std::size_t>(count) > s.base.bytes_in_buffer) {
        count -= static_cast<long>(s.base.bytes_in_buffer);
        fillScanSource(cinfo);
    }
    s.base.next_input_byte += count;
    s.base.bytes_in_buffer -= static_cast<std::size_t>(count);
}

void termScanSource(j_decompress_ptr) {}

} // namespace

void useScanSource(jpeg_decompress_struct& cinfo, ScanSource& source) {
    source.base.init_source = initScanSource;
    source.base.fill_input_buffer = fillScanSource;
    source.base.skip_input_data = skipScanSource;
    source.base.resync_to_restart = jpeg_resync_to_restart;
    source.base.term_source = termScanSource;
    source.base.next_input_byte = nullptr;
    source.base.bytes_in_buffer = 0;
    source.out.reserve(kSourcePieceBytes + kMaxScanHeaderBytes + 4);
    cinfo.src = &source.base;
}

void leaveOutUnusedScans(jpeg_decompress_struct& cinfo, ScanSource& source) {
    if (!cinfo.progressive_mode)
        return;
    jpeg_calc_output_dimensions(&cinfo);
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& component = cinfo.comp_info[c];
#if JPEG_LIB_VERSION >= 70
        const bool dcOnly = component.DCT_h_scaled_size == 1 && component.DCT_v_scaled_size == 1;
#else
        const bool dcOnly = component.DCT_scaled_size == 1;
#endif
        if (dcOnly) {
            source.leftOutAc[static_cast<std::size_t>(component.component_id & 0xFF)] = true;
            source.filtering = true;
        }
    }
}

} // namespace lvjpeg
