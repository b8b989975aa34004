#pragma once

#include <QByteArray>
#include <QString>

// Text as show files hold it. Older files and the programs that wrote them know one byte per
// character in the Windows-1252 code page; text that does not fit that code page is written in
// UTF-8 instead. Reading tells the two apart by content: bytes that are valid UTF-8 and hold at
// least one byte above 0x7F are UTF-8, anything else is Windows-1252 (every byte sequence is
// valid Windows-1252).
//
// Qt has no Windows-1252 codec of its own, so the table lives here. The five bytes the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the
// same number, as the system's own conversion does, so every byte round-trips.

// The character of one Windows-1252 byte.
QChar Cp1252ToUnicode(unsigned char byte);

// The Windows-1252 byte of a character, or -1 when the code page has none.
int UnicodeToCp1252(QChar c);

QString DecodeCp1252(const QByteArray& bytes);

// True when every character of text has a Windows-1252 byte.
bool FitsCp1252(const QString& text);

// True when bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF).
bool IsValidUtf8(const QByteArray& bytes);

// The bytes a show file stores for text: Windows-1252 when every character fits and those
// bytes cannot be mistaken for UTF-8 on reading, else UTF-8.
QByteArray EncodeShowText(const QString& text);

// The text of stored bytes: UTF-8 when they are valid UTF-8 holding a byte above 0x7F, else
// Windows-1252.
QString DecodeShowText(const QByteArray& bytes);
