/*
 * Implements the writer's field encoders and its path to a file. Bytes collect in bytes_; flush
 * sends them to the gate file and empties the buffer, and Finish flushes what is left. After one
 * failed write, later flushes skip the file but still empty the buffer, so memory stays small and
 * Finish reports the failure. Integers go low byte first.
 */
#include "showfile/ShowFileWriter.h"

#include "base/TextCodec1252.h"

#include "platform/LargeBuffer.h"
#include "platform/WriteGate.h"

#include <cstring>

TShowFileWriter::TShowFileWriter(TGateFile& file) : file_(&file) {
    // A piece and the part that completes it.
    bytes_.reserve(kPieceBytes + (kPieceBytes >> 2));
}

void TShowFileWriter::Reserve(qsizetype size) {
    if (size > bytes_.capacity())
        reserveLargeBytes(bytes_, size);
}

void TShowFileWriter::flush() {
    // Once failed_ is set, error_ keeps the first reason and nothing more is written.
    if (!failed_ && !file_->WriteAll(bytes_.constData(), bytes_.size(), error_))
        failed_ = true;
    bytes_.resize(0); // the memory stays for the next piece
}

bool TShowFileWriter::Finish() {
    if (file_)
        flush();
    return !failed_;
}

void TShowFileWriter::U16(std::uint16_t v) {
    const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    bytes_.append(b, 2);
}

void TShowFileWriter::U32(std::uint32_t v) {
    const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
    bytes_.append(b, 4);
}

void TShowFileWriter::F64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    U32(static_cast<std::uint32_t>(bits));
    U32(static_cast<std::uint32_t>(bits >> 32));
}

void TShowFileWriter::StringValue(const QString& text) {
    const QByteArray stored = EncodeShowText(text);
    // The length is that of the encoded bytes, not of the text: 300 encoded bytes take tag 12 and
    // a 32-bit length.
    if (stored.size() <= 255) {
        U8(6);
        U8(static_cast<std::uint8_t>(stored.size()));
    } else {
        U8(12);
        I32(static_cast<std::int32_t>(stored.size()));
    }
    bytes_.append(stored);
}

void TShowFileWriter::OneStringList(const QString& text) {
    // A list opens with byte 1 and ends with byte 0.
    U8(1);
    StringValue(text);
    U8(0);
}

void TShowFileWriter::StringList(const QStringList& list) {
    U8(1);
    for (const QString& s : list)
        StringValue(s);
    U8(0);
}
