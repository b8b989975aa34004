#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

class TGateFile;

// Writes a show file field by field, little-endian, in the widths the format gives; string
// values in the class library's streaming format (see TShowFileReader), text as show files
// store it (Windows-1252 when it fits, else UTF-8).
//
// The bytes collect in memory. A writer made for a file passes them on to it in pieces
// whenever the caller says a part is complete (Pass) and at the end (Finish), so a large show
// never sits whole in memory; after a failed write it keeps nothing more and Failed() says so.
// A writer without a file keeps the whole show: the room reserved for it is taken as a large
// block (see reserveLargeBytes), so that a show of thousands of slides costs per slide what a
// small one does.
class TShowFileWriter {
public:
    explicit TShowFileWriter(qsizetype reserve = 0) { Reserve(reserve); }
    explicit TShowFileWriter(TGateFile& file);

    // A part is complete: the bytes go to the file once they fill a piece. Nothing happens
    // for a writer without a file.
    void Pass() {
        if (file_ && bytes_.size() >= kPieceBytes)
            flush();
    }
    // Writes what is left to the file; false when any write failed (the reason in Error()).
    bool Finish();
    bool Failed() const { return failed_; }
    const QString& Error() const { return error_; }

    const QByteArray& Bytes() const { return bytes_; }
    QByteArray TakeBytes() { return std::move(bytes_); }
    qsizetype Size() const { return bytes_.size(); }
    void Reserve(qsizetype size);

    void U8(std::uint8_t v) { bytes_.append(static_cast<char>(v)); }
    void Bool(bool v) { U8(v ? 1 : 0); }
    void U16(std::uint16_t v);
    void I16(std::int16_t v) { U16(static_cast<std::uint16_t>(v)); }
    void U32(std::uint32_t v);
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void F64(double v);
    void Raw(const QByteArray& bytes) { bytes_.append(bytes); }
    // Room for count bytes at the end, to be written in place through the pointer (valid until
    // the next write).
    char* Extend(qsizetype count) {
        const qsizetype at = bytes_.size();
        bytes_.resize(at + count);
        return bytes_.data() + at;
    }
    void Zeros(qsizetype count) { bytes_.append(count, '\0'); }

    // A short string value when the stored text has at most 255 bytes, else a long one.
    void StringValue(const QString& text);
    void OneStringList(const QString& text);
    void StringList(const QStringList& list);

private:
    static constexpr qsizetype kPieceBytes = qsizetype{1} << 20;

    void flush();

    QByteArray bytes_;
    TGateFile* file_ = nullptr;
    bool failed_ = false;
    QString error_;
};
