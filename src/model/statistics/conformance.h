#ifndef STROVEL_CONFORMANCE_H
#define STROVEL_CONFORMANCE_H

#include "budgetenums.h"

#include <QString>

#include <limits>
#include <vector>

// Conformity with a tolerance that grows with length, T(L) = T0 + T1 L, as a
// laboratory states it (ILAC G8:2019, JCGM 106:2012): the test uncertainty
// ratio T/U, the acceptance limits of a decision rule and the probability
// that a measured item conforms. Everything here is in the unit results are
// stated in (µm, or degrees C for a temperature group); lengths in mm.
// Nothing here logs.

// --- the tolerance ---------------------------------------------------------------

struct TTolerance
{
    double constant = 0.0;  // T0
    double per_metre = 0.0; // T1, per metre of length
};

// The tolerance and the rule a report is judged by: its group's, or one
// given for this report alone.
struct TConformityChoice
{
    bool has_tolerance = false;
    TTolerance tolerance;
    int rule = DECISION_SIMPLE_ACCEPTANCE; // TDecisionRule
};

// T(L) = T0 + T1 L / 1000 for L in mm.
double Tolerance_At(const TTolerance& tolerance, double length);

// The decimals a tolerance keeps in the file and in the fields: 0.1 nm, or
// 0.1 mK, is finer than any tolerance is stated.
constexpr int Tolerance_Decimals = 4;

// Reads one term of a tolerance as the user typed it ('.' as decimal
// separator): a number from 0 to below 10^9 with at most
// Tolerance_Decimals decimals, so that what is kept is what was typed. False,
// with a message for the user in `error`, otherwise; `value` is 0 then. Both
// out-parameters are required.
bool Parse_Tolerance_Value(const QString& text, double* value, QString* error);

// The two fields T0 and T1 of a tolerance: both empty is no tolerance
// (`has_tolerance` false); one empty reads as 0; T0 = T1 = 0 is refused (no
// result could conform). `error` names the field ("T0", "T1") in its message.
// All out-parameters are required.
bool Parse_Tolerance(const QString& constant_text, const QString& per_metre_text,
                     bool* has_tolerance, TTolerance* tolerance, QString* error);

// A term for the file and the fields: Tolerance_Decimals decimals, trailing
// zeros kept in the file (fixed), dropped for a field ("0.12", "2").
QString Tolerance_File_Text(double value);
QString Tolerance_Field_Text(double value);

// "±(0.12 µm + 2 µm/m · L)", "±0.5 µm", "±(1.5 µm/m · L)"; unit "µm" or "°C".
QString Tolerance_Text(const TTolerance& tolerance, const QString& unit);

// --- decision rules -----------------------------------------------------------------

// The rules in the order of the choosers.
const std::vector<TDecisionRule>& Decision_Rules();
// The rule as a file stores it: "Simple Acceptance", "Guard Band", "Specific Risk".
QString Decision_Rule_File_Name(int rule);
// The rule of a file's text; false for any other text.
bool Decision_Rule_From_File_Name(const QString& text, int* rule);
// The companion's words: "simple", "guard-band", "risk".
QString Decision_Rule_Option_Name(int rule);
bool Decision_Rule_From_Option_Name(const QString& text, int* rule);
// The rule in the words a statement of conformity uses:
// "simple acceptance (ILAC G8:2019), acceptance limits ±T",
// "guard band w = U (ILAC G8:2019), acceptance limits ±(T − U)",
// "guarded acceptance for a specific risk (ILAC G8:2019), acceptance limits
// ±(T − t·uc), t the one-sided 97.5 % quantile of Student's t for ν_eff".
QString Decision_Rule_Text(int rule);
// The short name of a chooser: "Simple acceptance", "Guard band w = U",
// "Guarded, specific risk 2.5 %".
QString Decision_Rule_Short_Name(int rule);

// --- statistics ---------------------------------------------------------------------

// The one-sided quantile of Student's t with nu degrees of freedom at p in
// (0, 1), the normal law's for infinite nu. nu must be valid (> 0).
double Student_Quantile(double probability, double degrees_of_freedom);

// The one-sided probability of the guard band of the specific-risk rule: a
// result at the acceptance limit lies beyond the tolerance with at most 2.5 %.
constexpr double Specific_Risk_Probability = 0.975;

// The acceptance limits of a rule at one length: +-limit, or no acceptance
// zone at all when the guard band takes the whole tolerance.
struct TAcceptanceLimits
{
    bool valid = false; // false when U (or t) is not known at that length
    double tolerance = 0.0;
    double guard_band = 0.0; // w: 0, U or t uc
    double limit = 0.0;      // T - w
    bool zone = false;       // limit > 0: there is an acceptance zone
};

// The limits of `rule` for tolerance T, expanded uncertainty U, standard
// uncertainty uc and nu (the specific-risk rule's t is the quantile at
// Specific_Risk_Probability for nu as given: truncate it first, as for k;
// infinite nu gives the normal law's). Not valid when a value is not finite,
// or, for the rules with a guard band, nu is below 1 (no k, no t).
TAcceptanceLimits Acceptance_Limits(int rule, double tolerance, double expanded, double uc,
                                    double degrees_of_freedom);

// JCGM 106 7.2: the probability that the measurand lies within -T..T when its
// law is x + uc t_nu (normal for infinite nu); for uc = 0 it is 1 inside the
// tolerance and 0 outside. nu must be valid.
double Conformance_Probability(double deviation, double uc, double degrees_of_freedom,
                               double tolerance);

// The binary decision: accepted when |x| lies within the acceptance limits,
// on them included; never where there is no acceptance zone. `limits` must
// be valid.
bool Accepted(const TAcceptanceLimits& limits, double deviation);

// TUR = T / U; infinite for U = 0, NaN when U is not a number.
double Test_Uncertainty_Ratio(double tolerance, double expanded);

// U at one length of the range, with what it was worked from.
struct TConformancePoint
{
    double length = 0.0;
    double uc = 0.0;       // stated unit
    double expanded = 0.0; // U = k uc; NaN where there is no k
    double degrees_of_freedom = std::numeric_limits<double>::infinity(); // nu_eff, unrounded
};

// The smallest TUR over the points and the length where it lies (the first
// of equal ones). Not found without points or when U is not a number at a
// point.
struct TMinimumTur
{
    bool found = false;
    double tur = 0.0;
    double length = 0.0;
};
TMinimumTur Minimum_Tur(const TTolerance& tolerance, const std::vector<TConformancePoint>& points);

// "3.2", "12", "0.85": two significant digits, as a ratio is stated; "∞" for
// an infinite one.
QString Tur_Text(double tur);

// A probability in per cent: "97.3 %"; close to 0 and 100 with as many
// decimals as keep it off them ("99.9997 %", "0.0002 %"), and exactly 0 or
// 100 only when it is.
QString Conformance_Probability_Text(double probability);

#endif
