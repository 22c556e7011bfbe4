#ifndef STROVEL_FIXEDNUMBER_H
#define STROVEL_FIXEDNUMBER_H

#include <QString>

// Exactly QString::number(value, 'f', decimals), several times faster for the
// values a report or an export writes by the hundred thousand: positive and
// zero values below 1e15 with at most 17 decimals are written directly; every
// other value, and a value that lies exactly half-way between two results,
// goes through Qt.
QString Fixed_Number(double value, int decimals);

#endif
