#pragma once

#include <QByteArray>
#include <QString>

// Fixed-width texts that the dialogs hand to the device. Each is built from the typed text
// converted to Latin-1 (one byte per character, "?" for a character outside Latin-1),
// padded with blanks and carried without terminator. No byte of 0x80 or more is ever built.
namespace DeviceText
{
constexpr int kProgramNameLength = 16;
constexpr int kPasswordLength = 4;
constexpr int kLogoTextLength = 20;

// 16 bytes: the text's bytes up to its end or a NUL; a control byte (0x00..0x1F) or a byte
// of 0x80 or more becomes a blank; the rest stays blank.
QByteArray programName(const QString& text);

// 4 bytes: the text's first four bytes; a missing position, a control byte or a byte of
// 0x80 or more becomes a blank.
QByteArray password(const QString& text);

// 20 bytes: the text's first twenty bytes; every byte outside 0x20..0x7E becomes a blank,
// and so does every position after the text.
QByteArray logoText(const QString& text);

// The 16 characters of a stored name as the entry shows them, trailing blanks included.
QString programNameText(const char* name);
} // namespace DeviceText
