#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

// Writes a show file into memory, field by field, little-endian, in the widths the format
// gives; string values in the class library's streaming format (see TShowFileReader), text as
// show files store it (Windows-1252 when it fits, else UTF-8).
class TShowFileWriter {
public:
    explicit TShowFileWriter(qsizetype reserve = 0) { bytes_.reserve(reserve); }

    const QByteArray& Bytes() const { return bytes_; }
    QByteArray TakeBytes() { return std::move(bytes_); }
    qsizetype Size() const { return bytes_.size(); }
    void Reserve(qsizetype size) { bytes_.reserve(size); }

    void U8(std::uint8_t v) { bytes_.append(static_cast<char>(v)); }
    void Bool(bool v) { U8(v ? 1 : 0); }
    void U16(std::uint16_t v);
    void I16(std::int16_t v) { U16(static_cast<std::uint16_t>(v)); }
    void U32(std::uint32_t v);
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void F64(double v);
    void Raw(const QByteArray& bytes) { bytes_.append(bytes); }
    void Zeros(qsizetype count) { bytes_.append(count, '\0'); }

    // A short string value when the stored text has at most 255 bytes, else a long one.
    void StringValue(const QString& text);
    void OneStringList(const QString& text);
    void StringList(const QStringList& list);

private:
    QByteArray bytes_;
};
