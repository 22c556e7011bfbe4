#ifndef STROVEL_CMC_H
#define STROVEL_CMC_H

#include "coverage.h"

#include <QString>

#include <vector>

// The CMC statement of U over a length range, as a scope of accreditation
// writes it: U <= a + b L or U <= Q[a, b L], a and b with two significant
// digits. Values are in the report's units (mm, or degrees C); statements
// show µm (or degrees C), L in m. Nothing here logs.

// U at one length of the range.
struct TCmcPoint
{
    double length = 0.0;   // mm
    double expanded = 0.0; // U in mm, or degrees C for temperature groups
};

enum TCmcForm
{
    CMC_LINEAR = 0,         // U = a + b L
    CMC_ROOT_SUM_SQUARE = 1 // U = Q[a, b L] = sqrt(a^2 + (b L)^2)
};

// One CMC statement: U <= a + b L or U <= Q[a, b L], L in m, holding for
// length_minimum <= L <= length_maximum (mm). a and b are each 0 or a number
// of two significant digits (the grid the statement is written on). Among
// the pairs of that grid that lie on or above every point, the one chosen
// has the smallest mean over the range of the stated U: the mean of a + b L
// (its value at mid-range) for the linear form, the mean of
// sqrt(a^2 + (b L)^2) for the root-sum-square form. Ties go to the pair whose
// b lies nearest the middle of the equally small ones (the smaller b when
// two are as near). At a single length b is 0: a slope spreads nothing there.
struct TCmcStatement
{
    bool valid = false;
    TCmcForm form = CMC_LINEAR;
    bool temperature = false;
    double a = 0.0; // stated: µm, or degrees C
    double b = 0.0; // stated: µm per metre, or degrees C per metre
    // the smallest cover by the same mean with any a, b >= 0, off the grid:
    // how much the grid adds
    double a_exact = 0.0;
    double b_exact = 0.0;
    double length_minimum = 0.0; // mm
    double length_maximum = 0.0; // mm
    QString message;             // why there is no statement
};

// Both forms over the points. Without points, with a point that is not
// finite, a negative length or a negative U there is no statement (`valid`
// false, `message` says why).
TCmcStatement Calculate_Cmc(const std::vector<TCmcPoint>& points, TCmcForm form, bool temperature);

// True when the stated a and b lie on or above every point (within 1e-9 of
// the largest U, for the rounding of the sums).
bool Cmc_Covers(const TCmcStatement& statement, const std::vector<TCmcPoint>& points);

// "CMC: U = 0.050 µm + 0.40 µm/m · L, 0 mm ≤ L ≤ 595 mm" and
// "CMC: U = Q[0.050 µm, 0.40 µm/m · L], 0 mm ≤ L ≤ 595 mm"; a term that is 0
// is left out ("CMC: U = 0.40 µm/m · L, ..."). Without a statement:
// "CMC: no statement (...)".
QString Cmc_Text(const TCmcStatement& statement);

// A CMC parameter with its two significant digits ("0.050", "0.40", "12",
// "120"): Uncertainty_Value_Text of a value on the grid, and "0" for 0.
QString Cmc_Value_Text(double value);

// A length as the CMC statement writes its range, in mm without the unit:
// up to three decimals, no trailing zeros ("595", "12.5").
QString Cmc_Length_Text(double length);

#endif
