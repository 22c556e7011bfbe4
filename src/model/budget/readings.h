#ifndef STROVEL_READINGS_H
#define STROVEL_READINGS_H

// A Type A item worked out from its readings: n, the mean, the experimental
// standard deviation s (n - 1 in the denominator) and the standard
// uncertainty of the mean, s/sqrt(n) with nu = n - 1, or, when a pooled
// standard deviation s_p from earlier data is stated, s_p/sqrt(n) with the
// pooled nu.

#include "stroveldata.h"

#include <QString>
#include <QStringList>

struct TReadingsSummary
{
    int count = 0;
    double mean = 0.0;
    double standard_deviation = 0.0;
    double standard_uncertainty = 0.0;
    double degrees_of_freedom = 0.0;
    bool pooled = false;
};

// Readings pasted as a column, one per line (a spreadsheet's column: the
// line ends may be CR LF, cells may carry blanks); blank lines are passed
// over. Each is read as the program's fields read numbers, with a decimal
// point and no locale. False, with the reason, for a line that is not a
// finite number; values are then left as they were.
bool Parse_Readings(const QString& text, QStringList* values, QString* error);

// The pooled standard deviation and its degrees of freedom as typed: both
// empty for none; otherwise s_p a positive number and nu a positive number.
bool Parse_Pooled(const QString& standard_deviation_text, const QString& degrees_of_freedom_text,
                  QString* standard_deviation, double* degrees_of_freedom, QString* error);

// The statistics of the readings; false, with the reason, when there are
// fewer than two, one is not a number, or the pooled values are not usable.
bool Summarise_Readings(const TItemReadings& readings, TReadingsSummary* summary, QString* error);

// The item's expression for a standard uncertainty: fixed-point (the
// evaluator takes no exponents) with twelve significant digits, so that the
// value evaluated from it is the computed one well below any digit a report
// shows.
QString Readings_Expression(double standard_uncertainty);

// A value for showing with the given significant digits, fixed-point.
QString Significant_Text(double value, int digits);

// The mean for showing: two decimals beyond the readings' finest, or twelve
// significant digits when a reading has an exponent.
QString Mean_Text(const QStringList& values, double mean);

// The readings one per line, as the page shows them.
QString Readings_Text(const QStringList& values);

#endif
