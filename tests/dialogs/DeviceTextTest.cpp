/*
 * Checks how DeviceText turns a typed QString into a fixed-size byte field for the device: 16
 * bytes for a program name, 4 for a password and 20 for the logo text. Longer input is cut off and
 * shorter input is padded with blanks. Each field handles tabs, Latin-1 letters, characters
 * outside Latin-1, DEL and NUL in its own way, as the cases show. The last test turns a stored
 * name back into text.
 */
#include "dialogs/DeviceText.h"

#include <gtest/gtest.h>

namespace
{
struct TextCase
{
    const char* what;
    QString typed;
    QByteArray expected;
};

// The explicit size makes the array hold exactly that many bytes instead of stopping at the first
// NUL.
QByteArray bytes(const char* text, int size)
{
    return QByteArray(text, size);
}

TEST(DeviceText, ProgramNameKeepsPrintableBytesAndPadsWithBlanks)
{
    const TextCase cases[] = {
        {"short", QStringLiteral("Bass"), bytes("Bass            ", 16)},
        {"empty", QString(), bytes("                ", 16)},
        {"sixteen", QStringLiteral("ABCDEFGHIJKLMNOP"), bytes("ABCDEFGHIJKLMNOP", 16)},
        {"too long", QStringLiteral("ABCDEFGHIJKLMNOPQR"), bytes("ABCDEFGHIJKLMNOP", 16)},
        {"trailing blanks", QStringLiteral("Mid   "), bytes("Mid             ", 16)},
        {"tab", QStringLiteral("a\tb"), bytes("a b             ", 16)},
        {"latin-1 letter", QStringLiteral("caf\u00e9"), bytes("caf             ", 16)},
        {"outside latin-1", QStringLiteral("5\u20ac"), bytes("5?              ", 16)},
        {"delete passes", QStringLiteral("x\x7fy"), bytes("x\x7fy             ", 16)},
        {"nul ends the name", QString::fromLatin1("Ab\0cd", 5), bytes("Ab              ", 16)},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(DeviceText::programName(c.typed), c.expected) << c.what;
}

TEST(DeviceText, PasswordIsFourBytesWithBlanksForAnythingUnprintable)
{
    // Unlike a program name, a password turns a Latin-1 letter or a NUL into a blank and keeps
    // going.
    const TextCase cases[] = {
        {"full", QStringLiteral("1234"), bytes("1234", 4)},
        {"short", QStringLiteral("12"), bytes("12  ", 4)},
        {"empty", QString(), bytes("    ", 4)},
        {"long", QStringLiteral("123456"), bytes("1234", 4)},
        {"tab", QStringLiteral("a\tb"), bytes("a b ", 4)},
        {"latin-1 letter", QStringLiteral("\u00e91"), bytes(" 1  ", 4)},
        {"outside latin-1", QStringLiteral("\u20acx"), bytes("?x  ", 4)},
        {"nul does not end it", QString::fromLatin1("a\0b", 3), bytes("a b ", 4)},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(DeviceText::password(c.typed), c.expected) << c.what;
}

TEST(DeviceText, LogoTextBlanksEveryByteOutsidePrintableAscii)
{
    // The logo text also turns DEL into a blank, which a program name keeps.
    const TextCase cases[] = {
        {"empty", QString(), bytes("                    ", 20)},
        {"three", QStringLiteral("ABC"), bytes("ABC                 ", 20)},
        {"twenty", QStringLiteral("ABCDEFGHIJKLMNOPQRST"), bytes("ABCDEFGHIJKLMNOPQRST", 20)},
        {"too long", QStringLiteral("ABCDEFGHIJKLMNOPQRSTUV"), bytes("ABCDEFGHIJKLMNOPQRST", 20)},
        {"tab", QStringLiteral("a\tb"), bytes("a b                 ", 20)},
        {"latin-1 letter", QStringLiteral("Caf\u00e9"), bytes("Caf                 ", 20)},
        {"delete", QStringLiteral("x\x7fy"), bytes("x y                 ", 20)},
        {"outside latin-1", QStringLiteral("\u20ac"), bytes("?                   ", 20)},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(DeviceText::logoText(c.typed), c.expected) << c.what;
}

TEST(DeviceText, StoredNameShowsAllSixteenCharacters)
{
    // The trailing blanks of a stored name are kept, so all sixteen characters show.
    EXPECT_EQ(DeviceText::programNameText("Bass            "), QStringLiteral("Bass            "));
}
} // namespace
