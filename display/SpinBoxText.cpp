/*
 * Printing goes through std::to_chars; reading pulls capture group 1 out with numberText and
 * converts it with parseNumber, and truncatedCode turns the resulting double into an int code.
 */
#include "display/SpinBoxText.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>

QString fixedText(double value, int decimals)
{
    // std::to_chars formats as printf does in the C locale, independent of setlocale().
    char buffer[400];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // Too many decimals for the buffer give an empty string.
    if (result.ec != std::errc())
        return QString();
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

QString numberText(const QRegularExpression& pattern, const QString& text, bool* found)
{
    const QRegularExpressionMatch match = pattern.match(text);
    *found = match.hasMatch();
    return *found ? match.captured(1) : QString();
}

double parseNumber(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok); // QString::toDouble always reads the C locale
    // A non-finite result is also replaced by 0.0.
    return ok && std::isfinite(value) ? value : 0.0;
}

int truncatedCode(double x)
{
    // Values beyond ±1e9 are pinned before the cast, since converting an out-of-range double to
    // int is undefined; 2.9 gives 2, -2.9 gives -2 and NaN gives 0.
    constexpr double kLimit = 1.0e9;
    if (std::isnan(x))
        return 0;
    if (x > kLimit)
        x = kLimit;
    if (x < -kLimit)
        x = -kLimit;
    return int(std::trunc(x));
}
