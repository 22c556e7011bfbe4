#ifndef STROVEL_COVERAGE_H
#define STROVEL_COVERAGE_H

#include "correlation.h"
#include "reportrecords.h"

#include <QString>

#include <functional>
#include <limits>
#include <vector>

// The expanded uncertainty as a laboratory states it: degrees of freedom per
// contributor, the effective degrees of freedom of Uc (Welch-Satterthwaite),
// the coverage factor from Student's t for a coverage probability and the U
// line (the CMC statement over a length range is in cmc.h). Nothing here logs.
//
// Values are in the report's units: mm for linear contributors, degrees C for
// temperature contributors. Lines show µm (or degrees C).

// --- stating an uncertainty ------------------------------------------------------

// An uncertainty in the unit it is stated in (µm or degrees C) with two
// significant digits, as GUM 7.2.6 asks: "0.064", "6.4", "64", "230",
// "0.000032". The value is rounded to nearest once, at its second significant
// digit, as fixed notation with that many decimals rounds it; a rounding that
// carries into the next power of ten keeps two digits (9.96 gives "10", not
// "10.0"). Always fixed notation; 0 is "0.000". The U lines, the CMC
// statements' values and the Uc line's note in µm are all written by it.
QString Uncertainty_Value_Text(double value);

// The factor from the report's unit (mm, or degrees C) to the one U is stated
// in (µm, or degrees C), and that unit's name.
double Stated_Scale(bool temperature);
QString Stated_Unit(bool temperature);

// False for a section whose group item cannot be identified, and for a
// variable section whose variable has no value: no Uc can be stated then.
bool Section_Is_Sound(const TReportSection& section);

// --- degrees of freedom ----------------------------------------------------------

// A contributor known exactly (the usual Type B from known limits).
constexpr double Infinite_Degrees_Of_Freedom = std::numeric_limits<double>::infinity();

// True for +infinity and for any finite number greater than 0.
bool Is_Valid_Degrees_Of_Freedom(double degrees_of_freedom);

// nu = 1/2 (R/100)^-2 for a relative reliability R in per cent of the stated
// uncertainty: 25 % gives 8, 10 % gives 50, 50 % gives 2. R must lie in
// (0, 100], otherwise the result is NaN (not a valid nu): a reliability of 0
// would mean an exactly known uncertainty, which the empty field already
// says, and beyond 100 % the stated uncertainty says nothing.
double Reliability_Degrees_Of_Freedom(double reliability_percent);

// Reads the "Degrees of freedom" field: empty (or blank) is infinite; any
// other text must be a positive finite number ('.' as decimal separator).
// False, with `error` set to a message for the user, otherwise; then
// `degrees_of_freedom` is infinite. Both out-parameters are required.
bool Parse_Degrees_Of_Freedom(const QString& text, double* degrees_of_freedom, QString* error);

// Reads the "Reliability (%)" field: empty is infinite degrees of freedom;
// otherwise a number greater than 0 and at most 100, with or without a
// trailing "%", that gives nu by Reliability_Degrees_Of_Freedom. The percent
// read is stored in `reliability_percent` (optional; 0 when empty or refused).
bool Parse_Reliability(const QString& text, double* degrees_of_freedom, QString* error,
                       double* reliability_percent = nullptr);

// A degrees-of-freedom value for a field or a file: empty for infinite, a
// whole number without decimals, otherwise up to six decimals without
// trailing zeros ("5.555556"); below 0.001 and from 10^15 on six significant
// digits ("1e-07").
QString Degrees_Of_Freedom_Text(double degrees_of_freedom);

// A reliability in per cent for a field or a file, written as
// Degrees_Of_Freedom_Text writes nu: empty for 0 (none stated).
QString Reliability_Text(double reliability_percent);

// The degrees of freedom of an item that states nu, a reliability, both or
// neither: the reliability decides when it is stated (greater than 0), else
// nu; infinite when neither is. A reliability outside (0, 100] gives NaN.
double Effective_Degrees_Of_Freedom(double degrees_of_freedom, double reliability_percent);

// --- coverage probability ----------------------------------------------------------

// The probabilities of +-2 and +-3 standard deviations of a normal law, which
// laboratories write 95.45 % and 99.73 %; with them k is exactly 2 and 3 when
// every contributor has infinite degrees of freedom.
constexpr double Coverage_Two_Sigma = 0.9544997361036416;
constexpr double Coverage_Three_Sigma = 0.9973002039367398;
// 95.45 %, as EA-4/02 asks for.
constexpr double Default_Coverage_Probability = Coverage_Two_Sigma;

struct TCoverageChoice
{
    QString text;       // "95.45 %"
    double probability; // 0..1
};

// The choices of the report page, default first: 95.45 %, 95 %, 99 %, 99.73 %.
const std::vector<TCoverageChoice>& Coverage_Choices();

// "95.45 %", "95 %", "99 %", "99.73 %"; other probabilities with the fewest
// decimals (at most six) that state them ("99.9 %").
QString Coverage_Probability_Text(double probability);

// Reads a coverage probability given in per cent ("95.45", "99 %"), as the
// command line takes it. 95.45 and 99.73 stand for the two- and three-sigma
// probabilities. Values below 50 % are refused: they are never meant for an
// expanded uncertainty, and refusing them catches a fraction (0.95) given for
// a percentage. Both out-parameters are required.
bool Parse_Coverage_Probability(const QString& text, double* probability, QString* error);

// --- effective degrees of freedom and coverage factor ---------------------------

// One contribution that enters Uc, as the Monte Carlo check also draws it.
struct TCoverageRow
{
    // the signed contribution (mm or degrees C): its sensitivity's sign
    // counts only where rows are correlated
    double value = 0.0;
    int distribution = 0; // TDistribution
    double degrees_of_freedom = Infinite_Degrees_Of_Freedom;
    // Uc adds the constant and the length-dependent rows separately, as the
    // report's Uc line does, so that U is exactly k times the Uc shown.
    bool length_dependent = false;
    // A Type B contributor. The Monte Carlo draws go by the distribution and
    // nu alone (montecarlo.h), for Type A and Type B alike.
    bool type_b = false;
};

// Degrees of freedom of a report row; infinite when the item states none.
using TDegreesOfFreedomLookup =
    std::function<double(const TReportSection& section, const TReportRow& row)>;

// The lookup of a report: the degrees of freedom each row carries.
double Row_Degrees_Of_Freedom(const TReportSection& section, const TReportRow& row);

// The rows that enter Uc, in table order: every row of the group sections
// (variable sections are left out). False when a row shows "ERR"; `rows` is
// then empty. Without a lookup every row has infinite degrees of freedom.
// `rows` is required.
bool Coverage_Rows(const std::vector<TReportSection>& sections,
                   const TDegreesOfFreedomLookup& degrees_of_freedom,
                   std::vector<TCoverageRow>* rows);

// The combined standard uncertainty of the rows (root sum of squares).
double Combined_Standard_Uncertainty(const std::vector<TCoverageRow>& rows);

// The combined standard uncertainty of correlated rows: uc^2 = sum v_i^2 +
// 2 sum_{i<j} r_ij v_i v_j over the pairs (rows numbered as in `rows`); the
// plain one without pairs. A negative uc^2 (coefficients that cannot hold
// together) gives NaN.
double Combined_Standard_Uncertainty(const std::vector<TCoverageRow>& rows,
                                     const std::vector<TRowCorrelation>& pairs);

// Welch-Satterthwaite: nu_eff = Uc^4 / sum(value_i^4 / nu_i), not rounded.
// Rows with infinite nu add nothing; when all are infinite, or Uc is 0
// (nothing is uncertain, so no factor widens it), the result is infinite.
// NaN when a value is not finite or a nu is not valid.
double Welch_Satterthwaite(const std::vector<TCoverageRow>& rows);
// Its extension to correlated rows, nu_eff = uc^4 / sum_i (v_i c_i)^2 / nu_i
// with c_i = sum_j r_ij v_j (derived in coverage.cpp); Welch_Satterthwaite
// itself without pairs.
double Welch_Satterthwaite(const std::vector<TCoverageRow>& rows,
                           const std::vector<TRowCorrelation>& pairs);

// nu_eff truncated to a whole number, as the GUM does (a value within 1e-9 of
// the next whole number counts as it, so that one row's nu comes back
// unchanged). Infinite stays infinite. Below 1 truncation would leave 0, for
// which there is no coverage factor (Coverage_Factor_Exists); nu_eff is then
// returned as it is, so that it stays a valid nu for a density.
double Truncated_Degrees_Of_Freedom(double effective_degrees_of_freedom);

// False when nu_eff is below 1 (or NaN): Welch-Satterthwaite then gives no
// coverage factor, and U is not stated by it. Raising nu_eff to 1 would
// state a U far too small (k = 12.71 at 95 % where t at nu = 0.5 gives 164.6).
bool Coverage_Factor_Exists(double effective_degrees_of_freedom);

// k = t_p(nu): the two-sided quantile of Student's t for coverage probability
// p in (0, 1), the normal law's for infinite nu. nu must be valid; it is used
// as given (truncate first).
double Coverage_Factor(double probability, double degrees_of_freedom);

// k for an unrounded nu_eff, as U is worked with it: nu_eff truncated, and
// exactly 2 (3) for a normal law at 95.45 (99.73) %. NaN when nu_eff is NaN
// or below 1 (no coverage factor).
double Expanded_Coverage_Factor(double probability, double effective_degrees_of_freedom);

// k as the line states it: rounded to two decimals, as coverage-factor
// tables give it. U itself is worked with the unrounded k.
double Stated_Coverage_Factor(double coverage_factor);

// The expanded uncertainty at one length.
struct TExpandedUncertainty
{
    bool valid = false; // false when a row shows "ERR" or a value or nu is unusable
    // false when nu_eff is below 1: the rows are sound (the Monte Carlo check
    // can draw them), but there is no k, and k and U are NaN
    bool stated = true;
    double probability = Default_Coverage_Probability;
    double uc = 0.0; // mm or degrees C
    double effective_degrees_of_freedom_unrounded = Infinite_Degrees_Of_Freedom;
    // Truncated_Degrees_Of_Freedom: whole, or below 1 as it is
    double effective_degrees_of_freedom = Infinite_Degrees_Of_Freedom;
    double coverage_factor_exact =
        2.0;                      // t_p(nu_eff); exactly 2 (3) for a normal law at 95.45 (99.73) %
    double coverage_factor = 2.0; // stated: two decimals
    double expanded = 0.0;        // coverage_factor_exact * uc, mm or degrees C
    // coefficients among the rows entered uc and nu_eff
    bool correlated = false;

    // every nu infinite and p = 95.45 %: U is 2 Uc, stated as it always was
    bool Is_Plain() const;
};

// k, nu_eff and U of the rows, with the coefficients among them (none: the
// rows are independent).
TExpandedUncertainty Calculate_Expanded_Uncertainty(const std::vector<TCoverageRow>& rows,
                                                    double probability,
                                                    const std::vector<TRowCorrelation>& pairs);
// Not valid: the U line then shows ERR.
TExpandedUncertainty Invalid_Expanded_Uncertainty(double probability);

// The U line. Plain: "U (k = 2) at length 50.000 mm: 0.064 µm", exactly the
// line without degrees of freedom. Otherwise
// "U (k = 2.17, p = 95.45 %, ν_eff = 16) at length 50.000 mm: 0.069 µm", the
// ν_eff part left out when it is infinite (a normal law: k follows from p
// alone). ERR: "U (k = 2) at length 50.000 mm: ERR" at 95.45 %, else
// "U (p = 99 %) at length 50.000 mm: ERR". U has two significant digits
// (Uncertainty_Value_Text), in µm or degrees C. When nu_eff is below 1 the
// line says why there is no U: "U (p = 95.45 %) at length 50.000 mm: not
// stated: ν_eff = 0.50 by Welch–Satterthwaite is below 1, so there is no
// coverage factor; the Monte Carlo check can still be run", nu_eff with two
// significant digits rounded down, so that it never reads 1. When
// correlations entered it the line says so: "U (k = 2, with correlations)
// ...", "U (k = 2.17, p = 95.45 %, ν_eff = 16 by Welch–Satterthwaite with
// correlations) ...", "... ν_eff = 0.50 by Welch–Satterthwaite with
// correlations is below 1 ...".
QString Expanded_Uncertainty_Line(const TExpandedUncertainty& expanded, double length,
                                  bool temperature);

// The U line of a report, in place of the line with k = 2 only: the rows of
// Coverage_Rows with their degrees of freedom, at probability p, with the
// coefficients among the rows that enter Uc.
QString Expanded_Uncertainty_Text(const std::vector<TReportSection>& sections,
                                  const TDegreesOfFreedomLookup& degrees_of_freedom,
                                  double probability, double length, bool temperature,
                                  const std::vector<TRowCorrelation>& pairs);

// U as the line shows it, in the line's unit (µm or degrees C); empty when
// U is not stated (nu_eff below 1).
QString Expanded_Uncertainty_Value_Text(const TExpandedUncertainty& expanded, bool temperature);

#endif
