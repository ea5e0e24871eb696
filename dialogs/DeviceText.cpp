/*
 * Builds the fixed-width byte texts that the dialogs pass to the device. Each function starts from
 * a buffer of blanks of its fixed length, converts the text to Latin-1 and copies at most that
 * many bytes, blanking those outside its accepted range.
 */
#include "dialogs/DeviceText.h"

namespace
{
constexpr char kBlank = ' ';

// A byte that, read as a signed 8-bit value, is at most 0x1F: the controls and 0x80..0xFF.
bool isBelowBlank(char byte)
{
    // Reading as signed makes bytes 0x80 to 0xFF negative, so one test blanks them and the
    // controls; 0x7F stays, unlike in logoText.
    return static_cast<signed char>(byte) <= 0x1F;
}
} // namespace

namespace DeviceText
{
QByteArray programName(const QString& text)
{
    QByteArray name(kProgramNameLength, kBlank);
    const QByteArray bytes = text.toLatin1();
    for (int k = 0; k < kProgramNameLength && k < bytes.size(); ++k)
    {
        // A NUL ends the name; the remaining positions stay blank. "Mix\tA" becomes "Mix A" and 11
        // blanks.
        if (bytes[k] == '\0')
            break;
        name[k] = isBelowBlank(bytes[k]) ? kBlank : bytes[k];
    }
    return name;
}

QByteArray password(const QString& text)
{
    QByteArray password(kPasswordLength, kBlank);
    const QByteArray bytes = text.toLatin1();
    // Unlike programName, a NUL does not stop the copy; it becomes a blank and later bytes are
    // still copied.
    for (int k = 0; k < kPasswordLength && k < bytes.size(); ++k)
        password[k] = isBelowBlank(bytes[k]) ? kBlank : bytes[k];
    return password;
}

QByteArray logoText(const QString& text)
{
    QByteArray logo(kLogoTextLength, kBlank);
    const QByteArray bytes = text.toLatin1();
    for (int k = 0; k < kLogoTextLength && k < bytes.size(); ++k)
    {
        const auto byte = static_cast<unsigned char>(bytes[k]);
        // 0x7F and every byte outside printable ASCII leave the blank in place.
        if (byte >= 0x20 && byte <= 0x7E)
            logo[k] = bytes[k];
    }
    return logo;
}

QString programNameText(const char* name)
{
    // Reads exactly 16 bytes, so name must point to at least that many; no terminator is needed.
    return QString::fromLatin1(name, kProgramNameLength);
}
} // namespace DeviceText
