#ifndef STROVEL_FIXEDNUMBER_H
#define STROVEL_FIXEDNUMBER_H

#include <QString>

// Exactly QString::number(value, 'f', decimals), several times faster for the
// values a report or an export writes by the hundred thousand: positive and
// zero values below 1e15 with at most 17 decimals whose digits fit in 64 bits
// are written from exact integer arithmetic; every other value goes through Qt.
QString Fixed_Number(double value, int decimals);

// The same text appended to `text`, without a string of its own.
void Append_Fixed_Number(QString* text, double value, int decimals);

// The same text as Latin-1 characters into `out`, which must hold
// Fixed_Number_Latin1_Size characters; returns their number. -1 (nothing
// written) for the values only Qt writes: negative, not finite, 1e15 and
// above, more than 17 decimals.
constexpr int Fixed_Number_Latin1_Size = 40;
int Fixed_Number_Latin1(double value, int decimals, char* out);

// A finite, non-zero value with `digits` significant digits (at least 1) in
// fixed notation, rounded once at the last of them and carried into the next
// power of ten (9.96 to two digits is "10", 0.0996 is "0.10"). Zero and
// values that are not finite are the caller's to write.
QString Significant_Number(double value, int digits);

// QString::number(value, 'f', decimals) without the trailing zeros of its
// decimals, and without the point when none is left: "1.5", "12", "0.25";
// "100" with no decimals stays "100".
QString Trimmed_Fixed_Number(double value, int decimals);

#endif
