#pragma once

#include <QString>

class QRegularExpression;

// Number texts of the code spin boxes. Everything is in the C locale (a point as decimal
// separator, an ASCII minus), whatever locale the system runs with, so that a box always
// accepts the text it prints.

// The number as printf("%.<decimals>f") prints it in the C locale.
QString fixedText(double value, int decimals);

// Capture group 1 of the first match of pattern in text (a search, not an anchored match).
// found tells whether there was a match at all.
QString numberText(const QRegularExpression& pattern, const QString& text, bool* found);

// The number in text, 0.0 when text is not a number.
double parseNumber(const QString& text);

// x truncated toward zero; far-out values saturate well inside the int range, so a long run
// of typed digits ends at the box's limit rather than wrapping around.
int truncatedCode(double x);
