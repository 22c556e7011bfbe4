/*
 * Turns typed tolerance fields into a length-dependent tolerance and judges measured deviations
 * against it under one of three decision rules. Parse_Tolerance fills a TTolerance, and
 * Tolerance_At gives T at one length. That T goes into Acceptance_Limits, whose result Accepted
 * needs, and into Conformance_Probability, which works from the law itself and not from the
 * limits. Minimum_Tur runs over the points of a range for the smallest ratio of T to U. Rules
 * travel as int, and a value without a case of its own is treated as simple acceptance.
 */
#include "conformance.h"

#include "coverage.h"
#include "fixednumber.h"
#include "precondition.h"
#include "quietpolicy.h"

#include <cmath>

namespace
{

using Statistics_Internal::TQuietPolicy;

// An exclusive bound: 999999999 is taken, 1000000000 is refused.
const double tolerance_maximum = 1.0e9;

// The lower and the upper tail of the law of (Y - x)/uc at z.
double Lower_Tail(double z, double degrees_of_freedom)
{
    // Infinite degrees of freedom select the normal law, which Student's t approaches as they
    // grow.
    if (std::isinf(degrees_of_freedom))
        return boost::math::cdf(boost::math::normal_distribution<double, TQuietPolicy>(), z);
    return boost::math::cdf(
        boost::math::students_t_distribution<double, TQuietPolicy>(degrees_of_freedom), z);
}

// Taken through Boost's complement and not as 1 - cdf: at z = 10 the normal upper tail is about
// 7.6e-24, which the subtraction would turn into 0.
double Upper_Tail(double z, double degrees_of_freedom)
{
    if (std::isinf(degrees_of_freedom))
        return boost::math::cdf(
            boost::math::complement(boost::math::normal_distribution<double, TQuietPolicy>(), z));
    return boost::math::cdf(boost::math::complement(
        boost::math::students_t_distribution<double, TQuietPolicy>(degrees_of_freedom), z));
}

QString Term_Text(double value)
{
    return Tolerance_Field_Text(value);
}

} // namespace

// --- the tolerance ---------------------------------------------------------------

double Tolerance_At(const TTolerance& tolerance, double length)
{
    // The length is in mm and the slope per metre, hence the 1000: 0.1 + 0.2 per metre gives 0.2
    // at 500 mm.
    return tolerance.constant + tolerance.per_metre * length / 1000.0;
}

// On failure *value is 0 and *error holds the reason. Empty text fails as well, so Parse_Tolerance
// deals with empty fields before it calls this. The number is read in the C locale: "0.12" is
// accepted, "0,12" is not.
bool Parse_Tolerance_Value(const QString& text, double* value, QString* error)
{
    STROVEL_REQUIRE(value);
    STROVEL_REQUIRE(error);
    *value = 0.0;
    error->clear();
    const QString trimmed = text.trimmed();
    bool ok = false;
    const double number = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(number) || number < 0.0 || number >= tolerance_maximum)
    {
        *error = QStringLiteral("'%1' is not a number from 0 upward, such as 0.12.").arg(trimmed);
        return false;
    }
    // What is kept must be what was typed: a fifth decimal would be lost in
    // the file without a word.
    const double scaled = number * std::pow(10.0, Tolerance_Decimals);
    // With four decimals 0.12 scales to 1200 and passes, while 0.12345 scales to 1234.5, half a
    // step from a whole number, and is refused. The small allowance is for products that miss the
    // whole number by binary rounding.
    if (std::fabs(scaled - std::round(scaled)) > 1.0e-9 * std::max(1.0, scaled))
    {
        *error =
            QStringLiteral("'%1' has more than %2 decimals.").arg(trimmed).arg(Tolerance_Decimals);
        return false;
    }
    *value = std::round(scaled) / std::pow(10.0, Tolerance_Decimals);
    return true;
}

// A return of true does not mean that there is a tolerance: two empty fields succeed with
// *has_tolerance false, so callers must look at both. If one field is empty, its term keeps the
// default of TTolerance.
bool Parse_Tolerance(const QString& constant_text, const QString& per_metre_text,
                     bool* has_tolerance, TTolerance* tolerance, QString* error)
{
    STROVEL_REQUIRE(has_tolerance);
    STROVEL_REQUIRE(tolerance);
    STROVEL_REQUIRE(error);
    *has_tolerance = false;
    *tolerance = TTolerance();
    error->clear();
    const bool constant_empty = constant_text.trimmed().isEmpty();
    const bool per_metre_empty = per_metre_text.trimmed().isEmpty();
    if (constant_empty && per_metre_empty)
        return true;
    // Read into a local first, so that a bad second field cannot leave the caller with half a
    // tolerance.
    TTolerance read;
    QString reason;
    if (!constant_empty && !Parse_Tolerance_Value(constant_text, &read.constant, &reason))
    {
        *error = QStringLiteral("T0: %1").arg(reason);
        return false;
    }
    if (!per_metre_empty && !Parse_Tolerance_Value(per_metre_text, &read.per_metre, &reason))
    {
        *error = QStringLiteral("T1: %1").arg(reason);
        return false;
    }
    if (read.constant == 0.0 && read.per_metre == 0.0)
    {
        *error = QStringLiteral("A tolerance of 0 leaves nothing that could conform; leave both "
                                "fields empty for no tolerance.");
        return false;
    }
    *has_tolerance = true;
    *tolerance = read;
    return true;
}

// Keeps trailing zeros, unlike the field text: with four decimals 0.12 is "0.1200" here and "0.12"
// in the field.
QString Tolerance_File_Text(double value)
{
    return QString::number(value, 'f', Tolerance_Decimals);
}

QString Tolerance_Field_Text(double value)
{
    return Trimmed_Fixed_Number(value, Tolerance_Decimals);
}

QString Tolerance_Text(const TTolerance& tolerance, const QString& unit)
{
    const QString constant = QStringLiteral("%1 %2").arg(Term_Text(tolerance.constant), unit);
    const QString per_metre =
        QStringLiteral("%1 %2/m · L").arg(Term_Text(tolerance.per_metre), unit);
    // Tested before the constant, so that two zero terms still give "±0" with the unit. Brackets
    // appear once a length term is present, as in "±(0.1 mm + 0.2 mm/m · L)".
    if (tolerance.per_metre == 0.0)
        return QStringLiteral("±") + constant;
    if (tolerance.constant == 0.0)
        return QStringLiteral("±(%1)").arg(per_metre);
    return QStringLiteral("±(%1 + %2)").arg(constant, per_metre);
}

// --- decision rules -----------------------------------------------------------------

const std::vector<TDecisionRule>& Decision_Rules()
{
    // Both lookups by name search this list, so a new rule must be added here as well as to the
    // switches below. Listed without a case, it would share the names of simple acceptance, and
    // the lookup would return the earlier entry.
    static const std::vector<TDecisionRule> rules{DECISION_SIMPLE_ACCEPTANCE, DECISION_GUARD_BAND,
                                                  DECISION_SPECIFIC_RISK};
    return rules;
}

QString Decision_Rule_File_Name(int rule)
{
    switch (rule)
    {
    case DECISION_GUARD_BAND:
        return QStringLiteral("Guard Band");
    case DECISION_SPECIFIC_RISK:
        return QStringLiteral("Specific Risk");
    default:
        return QStringLiteral("Simple Acceptance");
    }
}

// The match is exact, including case and blanks. Without a match *rule keeps what the caller put
// there.
bool Decision_Rule_From_File_Name(const QString& text, int* rule)
{
    STROVEL_REQUIRE(rule);
    for (const TDecisionRule candidate : Decision_Rules())
    {
        if (text == Decision_Rule_File_Name(candidate))
        {
            *rule = candidate;
            return true;
        }
    }
    return false;
}

QString Decision_Rule_Option_Name(int rule)
{
    switch (rule)
    {
    case DECISION_GUARD_BAND:
        return QStringLiteral("guard-band");
    case DECISION_SPECIFIC_RISK:
        return QStringLiteral("risk");
    default:
        return QStringLiteral("simple");
    }
}

bool Decision_Rule_From_Option_Name(const QString& text, int* rule)
{
    STROVEL_REQUIRE(rule);
    for (const TDecisionRule candidate : Decision_Rules())
    {
        if (text == Decision_Rule_Option_Name(candidate))
        {
            *rule = candidate;
            return true;
        }
    }
    return false;
}

// The percentages are written out here and in the short name, while Acceptance_Limits uses
// Specific_Risk_Probability; the three must change together.
QString Decision_Rule_Text(int rule)
{
    switch (rule)
    {
    case DECISION_GUARD_BAND:
        return QStringLiteral("guard band w = U (ILAC G8:2019), acceptance limits ±(T − U)");
    case DECISION_SPECIFIC_RISK:
        return QStringLiteral(
            "guarded acceptance for a specific risk (ILAC G8:2019), acceptance limits ±(T − t·uc), "
            "t the one-sided 97.5 % quantile of Student's t for ν_eff, so that a result on a "
            "limit lies beyond the tolerance with at most 2.5 % probability");
    default:
        return QStringLiteral("simple acceptance (ILAC G8:2019), acceptance limits ±T");
    }
}

QString Decision_Rule_Short_Name(int rule)
{
    switch (rule)
    {
    case DECISION_GUARD_BAND:
        return QStringLiteral("Guard band w = U");
    case DECISION_SPECIFIC_RISK:
        return QStringLiteral("Guarded, specific risk 2.5 %");
    default:
        return QStringLiteral("Simple acceptance");
    }
}

// --- statistics ---------------------------------------------------------------------

double Student_Quantile(double probability, double degrees_of_freedom)
{
    // At 0 and 1 the quantile of both laws is infinite. For 0.975 it is about 1.960 with infinite
    // degrees of freedom and 2.228 with 10.
    STROVEL_REQUIRE(probability > 0.0 && probability < 1.0);
    STROVEL_REQUIRE(Is_Valid_Degrees_Of_Freedom(degrees_of_freedom));
    if (std::isinf(degrees_of_freedom))
        return boost::math::quantile(boost::math::normal_distribution<double, TQuietPolicy>(),
                                     probability);
    return boost::math::quantile(
        boost::math::students_t_distribution<double, TQuietPolicy>(degrees_of_freedom),
        probability);
}

// The limit is T - w, and the rule chooses the guard band w. With T = 0.5, U = 0.1, uc = 0.05 and
// infinite degrees of freedom, the limit is 0.5 for simple acceptance, 0.4 for the guard band and
// about 0.402 for a 97.5 % quantile. An input that the rule needs but that is not finite returns
// early, before valid is set.
TAcceptanceLimits Acceptance_Limits(int rule, double tolerance, double expanded, double uc,
                                    double degrees_of_freedom)
{
    TAcceptanceLimits limits;
    limits.tolerance = tolerance;
    if (!std::isfinite(tolerance))
        return limits;
    if (rule == DECISION_GUARD_BAND)
    {
        if (!std::isfinite(expanded))
            return limits;
        limits.guard_band = expanded;
    }
    else if (rule == DECISION_SPECIFIC_RISK)
    {
        if (!std::isfinite(uc) || !Coverage_Factor_Exists(degrees_of_freedom))
            return limits;
        limits.guard_band =
            Student_Quantile(Specific_Risk_Probability, degrees_of_freedom) * std::fabs(uc);
    }
    limits.limit = tolerance - limits.guard_band;
    // T - w that is 0 but for the rounding of the sums leaves no zone
    limits.zone = limits.limit > 1.0e-12 * std::fabs(tolerance);
    // Having no zone is still a valid answer: U = 0.6 against T = 0.5 gives a limit of -0.1, and
    // Accepted then refuses whatever deviation it is given.
    limits.valid = true;
    return limits;
}

// The probability that Y, spread around the deviation with scale uc, lies within ±T. Both limits
// are converted to z and the tails outside them are removed. An input that is not finite gives
// NaN, which the text function shows as "not known".
double Conformance_Probability(double deviation, double uc, double degrees_of_freedom,
                               double tolerance)
{
    STROVEL_REQUIRE(Is_Valid_Degrees_Of_Freedom(degrees_of_freedom));
    if (!std::isfinite(deviation) || !std::isfinite(uc) || !std::isfinite(tolerance))
        return std::numeric_limits<double>::quiet_NaN();
    // Must precede the test for zero spread, where a deviation of 0 against T = 0 would count as
    // certain conformance.
    if (tolerance <= 0.0)
        return 0.0;
    const double spread = std::fabs(uc);
    // Without spread the division below is impossible, and the answer is a plain comparison with
    // the limit itself included.
    if (spread == 0.0)
        return std::fabs(deviation) <= tolerance ? 1.0 : 0.0;
    const double lower = (-tolerance - deviation) / spread;
    const double upper = (tolerance - deviation) / spread;
    // The difference is taken where neither term is close to 1, so that a
    // probability near 0 or 1 keeps its digits.
    if (lower > 0.0)
        return Upper_Tail(lower, degrees_of_freedom) - Upper_Tail(upper, degrees_of_freedom);
    // With deviation 0.6, T = 0.1 and uc = 0.05 the limits are at z = -14 and -10. The normal
    // upper tails there both round to 1 and would cancel to 0; the lower tails keep about 7.6e-24.
    if (upper < 0.0)
        return Lower_Tail(upper, degrees_of_freedom) - Lower_Tail(lower, degrees_of_freedom);
    // Here 0 lies between the limits, so neither tail exceeds one half. Limits at z = ±2 under the
    // normal law give 1 - 0.0228 - 0.0228, about 0.954.
    return 1.0 - Lower_Tail(lower, degrees_of_freedom) - Upper_Tail(upper, degrees_of_freedom);
}

bool Accepted(const TAcceptanceLimits& limits, double deviation)
{
    STROVEL_REQUIRE(limits.valid);
    if (!limits.zone || !std::isfinite(deviation))
        return false;
    // a deviation typed as the limit is stated is on it, not beyond it by
    // the rounding of T - w
    return std::fabs(deviation) <= limits.limit * (1.0 + 1.0e-12);
}

double Test_Uncertainty_Ratio(double tolerance, double expanded)
{
    if (!std::isfinite(expanded) || !std::isfinite(tolerance))
        return std::numeric_limits<double>::quiet_NaN();
    // Also keeps 0 / 0 from arising when the tolerance is 0 too.
    if (expanded == 0.0)
        return std::numeric_limits<double>::infinity();
    return tolerance / std::fabs(expanded);
}

TMinimumTur Minimum_Tur(const TTolerance& tolerance, const std::vector<TConformancePoint>& points)
{
    TMinimumTur minimum;
    for (const TConformancePoint& point : points)
    {
        const double tur =
            Test_Uncertainty_Ratio(Tolerance_At(tolerance, point.length), point.expanded);
        // An unknown ratio could be the smallest one, so a single NaN discards the whole minimum.
        if (std::isnan(tur))
            return TMinimumTur();
        // The found flag lets the first point in even if its ratio is infinite. The strict
        // comparison keeps the earlier point on a tie.
        if (!minimum.found || tur < minimum.tur)
        {
            minimum.found = true;
            minimum.tur = tur;
            minimum.length = point.length;
        }
    }
    return minimum;
}

QString Tur_Text(double tur)
{
    if (std::isinf(tur))
        return QStringLiteral("∞");
    // Zero has no leading digit to count significant digits from, so it is written as "0.0".
    if (!std::isfinite(tur) || tur == 0.0)
        return QString::number(tur, 'f', 1);
    return Significant_Number(tur, 2);
}

QString Conformance_Probability_Text(double probability)
{
    if (!std::isfinite(probability))
        return QStringLiteral("not known");
    if (probability >= 1.0)
        return QStringLiteral("100 %");
    if (probability <= 0.0)
        return QStringLiteral("0 %");
    const int most_decimals = 6;
    // Adds decimals until the rounded text no longer reads as 0 or 100, which are kept for the
    // exact values: 0.99996 passes "100.0" and "100.00" and ends as "99.996 %".
    for (int decimals = 1; decimals <= most_decimals; ++decimals)
    {
        const QString text = QString::number(probability * 100.0, 'f', decimals);
        const double shown = text.toDouble();
        if (shown > 0.0 && shown < 100.0)
            return QStringLiteral("%1 %").arg(text);
    }
    return probability > 0.5 ? QStringLiteral("> 99.999999 %") : QStringLiteral("< 0.000001 %");
}
