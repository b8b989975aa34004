#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>

// A show file that cannot be read: damaged, cut short, or holding a value no show can have.
// what() says what was wrong and where, in words for the user.
class EShowFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a show file held in memory, field by field, little-endian. Every read checks that the
// bytes are there before it touches them and throws EShowFileError otherwise, so no length or
// count taken from the file can make the reader allocate or read beyond what the file holds.
//
// The string values use the class library's streaming format: a one-byte tag (0 end of list,
// 1 start of list, 6 short string with a one-byte length, 12 long string with a four-byte
// length), then the bytes; text is decoded as show files store it (Windows-1252 or UTF-8).
class TShowFileReader {
public:
    explicit TShowFileReader(const QByteArray& bytes) : bytes_(bytes) {}

    qsizetype Position() const { return pos_; }
    qsizetype Size() const { return bytes_.size(); }
    qsizetype Remaining() const { return bytes_.size() - pos_; }
    bool AtEnd() const { return pos_ >= bytes_.size(); }
    // Moves to an offset inside the file (or its end).
    void Seek(qsizetype position);

    // Names the part being read in error messages ("slide 3", "the style sheet").
    void SetContext(const QString& context) { context_ = context; }

    std::uint8_t U8();
    bool Bool() { return U8() != 0; }
    std::uint16_t U16();
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    std::uint32_t U32();
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    double F64();
    // The next count bytes (a copy), after checking they are there.
    QByteArray Bytes(qsizetype count);
    // The same without a copy: valid while the reader's bytes live.
    QByteArray View(qsizetype count);
    void Skip(qsizetype count);

    // A string value (tag 6 or 12 and its bytes).
    QString StringValue();
    // A list holding exactly one string value: tag 1, the string, tag 0.
    QString OneStringList();
    // A list of string values: tag 1, any number of strings, tag 0.
    QStringList StringList();

    // A short string in a fixed field of fieldSize bytes (a length byte, then the characters,
    // the rest unused); the reader ends up after the field. The length must fit the field.
    QString FixedShortString(qsizetype fieldSize);

    // Throws EShowFileError with what, the current context and the byte offset at.
    [[noreturn]] void Fail(const QString& what, qsizetype at) const;
    [[noreturn]] void Fail(const QString& what) const { Fail(what, pos_); }

private:
    const char* need(qsizetype count);
    QString stringOfTag(std::uint8_t tag, qsizetype tagAt);

    QByteArray bytes_;
    qsizetype pos_ = 0;
    QString context_;
};
