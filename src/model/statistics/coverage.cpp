/*
 * Works out the expanded uncertainty U = k uc of a budget at one length and writes the line that
 * states it. Coverage_Rows flattens the sections into plain rows, Calculate_Expanded_Uncertainty
 * takes uc, ν_eff, k and U from them in that order, and Expanded_Uncertainty_Line turns the result
 * into words; Expanded_Uncertainty_Text runs the three in one call. Correlation pairs name rows by
 * their position in the flattened list, so they must be numbered in the order Coverage_Rows gives.
 * The parsers and text functions for degrees of freedom, reliability and coverage probability
 * share one convention: empty text is infinite degrees of freedom. NaN carries "cannot be worked
 * out" between the steps until it becomes an invalid or unstated result.
 */
#include "coverage.h"

#include "fixednumber.h"
#include "precondition.h"
#include "quietpolicy.h"

#include <algorithm>
#include <cmath>

namespace
{

using Statistics_Internal::TQuietPolicy;

// The slack is absolute and absorbs the rounding of a probability that went through a division by
// 100. NaN matches nothing.
bool Is_Probability(double probability, double reference)
{
    return std::fabs(probability - reference) < 1.0e-12;
}

// A nu_eff below 1 with two significant digits, rounded down: 0.9999 must not
// read as the 1.0 it falls short of. Below 0.001 as the field writes such a
// nu ("1e-07"); so far from 1 the rounding does not matter.
QString Degrees_Of_Freedom_Below_One_Text(double degrees_of_freedom)
{
    // This branch also bounds the loop below: from 0.001 upwards two digits are reached within a
    // few steps.
    if (degrees_of_freedom < 1.0e-3)
        return QString::number(degrees_of_freedom, 'g', 2);
    // Finds the decimals that show two significant digits: 0.056 gives 5.6 hundredths, below 10,
    // so it goes on to 56 thousandths and three decimals. 0.9999 is 99.99 hundredths at once and
    // is floored to 0.99.
    int decimals = 2;
    double scale = 100.0;
    while (degrees_of_freedom * scale < 10.0)
    {
        ++decimals;
        scale *= 10.0;
    }
    // the tolerance keeps 0.29 (28.999999999999996 hundredths) at 0.29
    const double shown = std::floor(degrees_of_freedom * scale * (1.0 + 1.0e-12)) / scale;
    return QString::number(shown, 'f', decimals);
}

} // namespace

// --- stating an uncertainty ------------------------------------------------------

QString Uncertainty_Value_Text(double value)
{
    // Zero and values that are not finite have no significant digits to count, so they take a
    // fixed format: 0 reads "0.000".
    if (!std::isfinite(value) || value == 0.0)
        return QString::number(value, 'f', 3);
    return Significant_Number(value, 2);
}

// The factor from the unit of the rows to the stated one: a length value of 0.00012 mm becomes
// 0.12 µm, a temperature stays as it is. Stated_Unit must branch the same way, or number and unit
// no longer belong together.
double Stated_Scale(bool temperature)
{
    return temperature ? 1.0 : 1000.0;
}

QString Stated_Unit(bool temperature)
{
    return temperature ? QStringLiteral("°C") : QStringLiteral("µm");
}

// The validity of the variable counts only for a variable section. One unsound section is enough
// for Coverage_Rows to refuse the whole budget.
bool Section_Is_Sound(const TReportSection& section)
{
    return section.identified && (!section.is_variable || section.variable_valid);
}

// --- degrees of freedom ----------------------------------------------------------

bool Is_Valid_Degrees_Of_Freedom(double degrees_of_freedom)
{
    return degrees_of_freedom > 0.0; // false for NaN; +infinity passes
}

// nu = 1 / (2 R^2) with R the relative uncertainty of the uncertainty: 25 % gives 0.5 / 0.0625 =
// 8, 10 % gives 50. At 100 % it is 0.5, a valid nu but one too small for a coverage factor. The
// negated range test sends NaN to the NaN result too.
double Reliability_Degrees_Of_Freedom(double reliability_percent)
{
    if (!(reliability_percent > 0.0 && reliability_percent <= 100.0))
        return std::numeric_limits<double>::quiet_NaN();
    const double relative = reliability_percent / 100.0;
    return 0.5 / (relative * relative);
}

// The result is set to infinite before anything is read, so empty text and refused text both leave
// it there; the return value and `error` tell them apart.
bool Parse_Degrees_Of_Freedom(const QString& text, double* degrees_of_freedom, QString* error)
{
    STROVEL_REQUIRE(degrees_of_freedom);
    STROVEL_REQUIRE(error);
    *degrees_of_freedom = Infinite_Degrees_Of_Freedom;
    error->clear();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value) || !(value > 0.0))
    {
        *error = QStringLiteral("Degrees of freedom must be a positive number, or empty for "
                                "infinite: \"%1\"")
                     .arg(trimmed);
        return false;
    }
    *degrees_of_freedom = value;
    return true;
}

// `reliability_percent` may be null. It is 0 for empty or refused text, which
// Effective_Degrees_Of_Freedom takes as no reliability given.
bool Parse_Reliability(const QString& text, double* degrees_of_freedom, QString* error,
                       double* reliability_percent)
{
    STROVEL_REQUIRE(degrees_of_freedom);
    STROVEL_REQUIRE(error);
    *degrees_of_freedom = Infinite_Degrees_Of_Freedom;
    error->clear();
    if (reliability_percent)
        *reliability_percent = 0.0;
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    QString number = trimmed;
    // "25", "25%" and "25 %" read alike. A lone "%" leaves nothing to convert and is refused, not
    // taken as empty.
    if (number.endsWith(QLatin1Char('%')))
        number = number.left(number.size() - 1).trimmed();
    bool ok = false;
    const double value = number.toDouble(&ok);
    // The same range as in Reliability_Degrees_Of_Freedom, so its NaN cannot come out of a text
    // accepted here.
    if (!ok || !std::isfinite(value) || !(value > 0.0) || value > 100.0)
    {
        *error = QStringLiteral("Reliability must be a percentage greater than 0 and at most 100, "
                                "or empty for infinite degrees of freedom: \"%1\"")
                     .arg(trimmed);
        return false;
    }
    *degrees_of_freedom = Reliability_Degrees_Of_Freedom(value);
    if (reliability_percent)
        *reliability_percent = value;
    return true;
}

// Infinite gives empty text, which Parse_Degrees_Of_Freedom reads back as infinite. An invalid nu
// gives empty text as well, so the two cannot be told apart afterwards.
QString Degrees_Of_Freedom_Text(double degrees_of_freedom)
{
    if (std::isinf(degrees_of_freedom) || !Is_Valid_Degrees_Of_Freedom(degrees_of_freedom))
        return QString();
    // six decimals would write a tiny nu as 0, which no reader takes back,
    // and a huge one as hundreds of digits
    if (degrees_of_freedom < 1.0e-3 || degrees_of_freedom >= 1.0e15)
        return QString::number(degrees_of_freedom, 'g', 6);
    // A nu that misses a whole number by rounding is written whole: 7.9999999999 reads "8". A
    // small nu cannot become "0" here, because those below 0.001 have already left and the slack
    // near 0 is 1e-9.
    const double whole = std::round(degrees_of_freedom);
    if (std::fabs(degrees_of_freedom - whole) <= 1.0e-9 * std::max(1.0, whole))
        return QString::number(whole, 'f', 0);
    return Trimmed_Fixed_Number(degrees_of_freedom, 6);
}

// Borrows the number format of the degrees of freedom. A reliability of 0, meaning none was given,
// becomes an empty field.
QString Reliability_Text(double reliability_percent)
{
    if (!(reliability_percent > 0.0) || !std::isfinite(reliability_percent))
        return QString();
    return Degrees_Of_Freedom_Text(reliability_percent);
}

// A reliability other than 0 wins over the degrees of freedom beside it: 12 with a reliability of
// 25 % gives 8. One out of range gives NaN and does not fall back to the other value.
double Effective_Degrees_Of_Freedom(double degrees_of_freedom, double reliability_percent)
{
    if (reliability_percent != 0.0)
        return Reliability_Degrees_Of_Freedom(reliability_percent);
    return degrees_of_freedom;
}

// --- coverage probability ----------------------------------------------------------

const std::vector<TCoverageChoice>& Coverage_Choices()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<TCoverageChoice> choices{
        {QStringLiteral("95.45 %"), Coverage_Two_Sigma},
        {QStringLiteral("95 %"), 0.95},
        {QStringLiteral("99 %"), 0.99},
        {QStringLiteral("99.73 %"), Coverage_Three_Sigma}};
    return choices;
}

// The two sigma constants are matched first, so that they read as 95.45 and 99.73 whatever further
// digits they carry.
QString Coverage_Probability_Text(double probability)
{
    if (Is_Probability(probability, Coverage_Two_Sigma))
        return QStringLiteral("95.45 %");
    if (Is_Probability(probability, Coverage_Three_Sigma))
        return QStringLiteral("99.73 %");
    // Takes the fewest decimals whose text converts back to the same percentage: 97.5 fails with
    // none and passes with one. What needs more than five is cut to six.
    const double percent = probability * 100.0;
    for (int decimals = 0; decimals < 6; ++decimals)
    {
        const QString text = QString::number(percent, 'f', decimals);
        if (std::fabs(text.toDouble() - percent) <= 1.0e-9 * std::fabs(percent))
            return text + QStringLiteral(" %");
    }
    return QString::number(percent, 'f', 6) + QStringLiteral(" %");
}

// Unlike the fields for degrees of freedom, empty text is an error here. `probability` then holds
// the default, so it is usable but not what was asked for.
bool Parse_Coverage_Probability(const QString& text, double* probability, QString* error)
{
    STROVEL_REQUIRE(probability);
    STROVEL_REQUIRE(error);
    *probability = Default_Coverage_Probability;
    error->clear();
    QString number = text.trimmed();
    if (number.endsWith(QLatin1Char('%')))
        number = number.left(number.size() - 1).trimmed();
    bool ok = false;
    const double percent = number.toDouble(&ok);
    if (!ok || !std::isfinite(percent) || percent < 50.0 || percent >= 100.0)
    {
        *error = QStringLiteral("Coverage probability must be a percentage from 50 to below 100, "
                                "for example 95.45: \"%1\"")
                     .arg(text.trimmed());
        return false;
    }
    // The two familiar percentages are replaced by the constants, since Expanded_Coverage_Factor
    // rounds k to a whole 2 or 3 only for a probability that matches them.
    if (std::fabs(percent - 95.45) < 1.0e-9)
        *probability = Coverage_Two_Sigma;
    else if (std::fabs(percent - 99.73) < 1.0e-9)
        *probability = Coverage_Three_Sigma;
    else
        *probability = percent / 100.0;
    return true;
}

// --- effective degrees of freedom and coverage factor ---------------------------

double Row_Degrees_Of_Freedom(const TReportSection&, const TReportRow& row)
{
    // The section is not needed; it is a parameter because Coverage_Rows calls its lookup with a
    // section and a row.
    return row.degrees_of_freedom;
}

// All or nothing: one unsound section or invalid row empties `rows` and returns false, so no
// partial budget is ever summed. No sections at all is a success with no rows, which leads to uc =
// 0.
bool Coverage_Rows(const std::vector<TReportSection>& sections,
                   const TDegreesOfFreedomLookup& degrees_of_freedom,
                   std::vector<TCoverageRow>* rows)
{
    STROVEL_REQUIRE(rows);
    rows->clear();
    for (const TReportSection& section : sections)
    {
        if (!Section_Is_Sound(section))
        {
            rows->clear();
            return false;
        }
        // Variable sections add no rows and take no row numbers, but they come after the soundness
        // test, so an invalid one still fails the budget.
        if (section.is_variable)
            continue;
        for (const TReportRow& row : section.rows)
        {
            if (!row.valid)
            {
                rows->clear();
                return false;
            }
            TCoverageRow coverage_row;
            coverage_row.value = row.value;
            coverage_row.distribution = row.distribution;
            // Without a lookup every row counts as exactly known, which leads to the normal law's
            // k. A nu the lookup gives is not checked here; Largest_Magnitude does that later.
            coverage_row.degrees_of_freedom =
                degrees_of_freedom ? degrees_of_freedom(section, row) : Infinite_Degrees_Of_Freedom;
            coverage_row.length_dependent = row.length_dependent;
            coverage_row.type_b = row.uncertainty_type == UNCERTAINTY_TYPE_B;
            rows->push_back(coverage_row);
        }
    }
    return true;
}

namespace
{
// The squares summed as the Uc line sums them: constant and length dependent
// rows apart, then both sums.
double Sum_Of_Squares(const std::vector<TCoverageRow>& rows)
{
    // Floating-point sums depend on their order, so one running sum could differ in the last bit
    // from the value shown on the Uc line.
    double constant_sum = 0.0;
    double length_dependent_sum = 0.0;
    for (const TCoverageRow& row : rows)
    {
        if (row.length_dependent)
            length_dependent_sum += row.value * row.value;
        else
            constant_sum += row.value * row.value;
    }
    return constant_sum + length_dependent_sum;
}
} // namespace

double Combined_Standard_Uncertainty(const std::vector<TCoverageRow>& rows)
{
    return std::sqrt(Sum_Of_Squares(rows));
}

// Adds 2 r v_i v_j for each pair to the squares: values 3 and 4 with r = 0.5 give 25 + 12 = 37, so
// uc is about 6.08. The signs of the values matter here, while the plain sum of squares loses
// them.
double Combined_Standard_Uncertainty(const std::vector<TCoverageRow>& rows,
                                     const std::vector<TRowCorrelation>& pairs)
{
    // Goes to the plain sum, so a budget without correlations keeps its result to the last bit.
    if (pairs.empty())
        return Combined_Standard_Uncertainty(rows);
    const double squares = Sum_Of_Squares(rows);
    double covariances = 0.0;
    for (const TRowCorrelation& pair : pairs)
    {
        STROVEL_REQUIRE(pair.first >= 0 && static_cast<std::size_t>(pair.first) < rows.size());
        STROVEL_REQUIRE(pair.second >= 0 && static_cast<std::size_t>(pair.second) < rows.size());
        covariances += 2.0 * pair.coefficient * rows[static_cast<std::size_t>(pair.first)].value *
                       rows[static_cast<std::size_t>(pair.second)].value;
    }
    // NaN reports coefficients that cannot hold together: three rows of 1 with r = -1 between each
    // two give 3 - 6 = -3. Rows that are not finite can also end as NaN, so
    // Calculate_Expanded_Uncertainty looks at the rows to tell the cases apart.
    const double variance = squares + covariances;
    // r = -1 between equal contributions cancels them to rounding, which may
    // fall a little below 0; anything more is a set that cannot hold
    if (variance < 0.0)
        return variance >= -1.0e-12 * squares ? 0.0 : std::numeric_limits<double>::quiet_NaN();
    return std::sqrt(variance);
}

namespace
{
// The largest |value| of the rows, by which Welch-Satterthwaite scales them:
// fourth powers of values in mm would otherwise underflow for very small
// contributions. NaN when a value is not finite or a nu is not valid.
double Largest_Magnitude(const std::vector<TCoverageRow>& rows)
{
    // Stays 0 when there are no rows or all are zero; callers must catch that before dividing by
    // it.
    double largest = 0.0;
    for (const TCoverageRow& row : rows)
    {
        if (!std::isfinite(row.value) || !Is_Valid_Degrees_Of_Freedom(row.degrees_of_freedom))
            return std::numeric_limits<double>::quiet_NaN();
        largest = std::max(largest, std::fabs(row.value));
    }
    return largest;
}
} // namespace

// nu_eff = uc^4 / sum(v^4 / nu). Rows of 3 with nu = 10 and 4 with infinite nu give 625 / 8.1,
// about 77.2. Numerator and denominator are both of fourth power, so the scale cancels.
double Welch_Satterthwaite(const std::vector<TCoverageRow>& rows)
{
    const double largest = Largest_Magnitude(rows);
    // With no contribution there is no estimate to doubt: nu is infinite and k stays defined,
    // which makes U = 0.
    if (std::isnan(largest) || largest == 0.0)
        return std::isnan(largest) ? largest : Infinite_Degrees_Of_Freedom;

    double sum_of_squares = 0.0;
    double denominator = 0.0;
    for (const TCoverageRow& row : rows)
    {
        const double scaled = row.value / largest;
        const double square = scaled * scaled;
        sum_of_squares += square;
        if (std::isfinite(row.degrees_of_freedom))
            denominator += square * square / row.degrees_of_freedom;
    }
    // No row with a finite nu contributes, so uc counts as exactly known.
    if (!(denominator > 0.0))
        return Infinite_Degrees_Of_Freedom;
    return sum_of_squares * sum_of_squares / denominator;
}

// With correlated rows Welch-Satterthwaite does not apply as it stands; its
// moment-matching argument carries over. Let v_i = c_i u_i be the signed
// contributions (c_i the sensitivity) and uc^2 = sum_i sum_j r_ij v_i v_j
// (r_ii = 1). Take the u_i as independent estimates, u_i^2 with the variance
// 2 u_i^4 / nu_i of a chi-square estimate on nu_i degrees, so that
// var(u_i) ~ u_i^2 / (2 nu_i) (delta method: var(u^2) = (2u)^2 var(u)); the
// r_ij are taken as known. With s_i = sum_j r_ij v_j,
//   d uc^2 / d u_i = 2 c_i s_i,
//   var(uc^2) ~ sum_i (2 c_i s_i)^2 u_i^2 / (2 nu_i) = 2 sum_i (v_i s_i)^2 / nu_i.
// Asking uc^2 to vary as a chi-square estimate on nu_eff degrees,
// var(uc^2) = 2 uc^4 / nu_eff, gives
//   nu_eff = uc^4 / sum_i (v_i s_i)^2 / nu_i,
// rows of infinite nu adding nothing. With every r_ij = 0, s_i = v_i and this
// is Welch-Satterthwaite, uc^4 / sum v_i^4 / nu_i.
double Welch_Satterthwaite(const std::vector<TCoverageRow>& rows,
                           const std::vector<TRowCorrelation>& pairs)
{
    // Both forms must agree when there are no pairs, and using the plain one makes them identical.
    if (pairs.empty())
        return Welch_Satterthwaite(rows);
    const double largest = Largest_Magnitude(rows);
    if (std::isnan(largest) || largest == 0.0)
        return std::isnan(largest) ? largest : Infinite_Degrees_Of_Freedom;

    std::vector<double> scaled(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        scaled[i] = rows[i].value / largest;
    // The sums are linear in the values, so scaled values give scaled sums and the scale cancels
    // as before. Values 3 (nu = 10) and 4 (infinite nu) with r = 0.5 give 37^2 / (15^2 / 10),
    // about 60.8, against 77.2 without correlation.
    const std::vector<double> sums = Row_Covariance_Sums(scaled, pairs);
    double variance = 0.0;
    double denominator = 0.0;
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const double part = scaled[i] * sums[i];
        variance += part;
        if (std::isfinite(rows[i].degrees_of_freedom))
            denominator += part * part / rows[i].degrees_of_freedom;
    }
    // Contributions that cancel completely leave no variance to divide; infinite nu then gives U =
    // 0 instead of 0 / 0.
    if (!(variance > 0.0) || !(denominator > 0.0))
        return Infinite_Degrees_Of_Freedom;
    return variance * variance / denominator;
}

// Rounds down, which never makes k smaller: 8.9 becomes 8. The factor keeps 7.9999999999 at 8.
// Below 1 the value is returned as it is, since 0 would not be a valid nu.
double Truncated_Degrees_Of_Freedom(double effective_degrees_of_freedom)
{
    if (std::isnan(effective_degrees_of_freedom) || std::isinf(effective_degrees_of_freedom))
        return effective_degrees_of_freedom;
    const double truncated = std::floor(effective_degrees_of_freedom * (1.0 + 1.0e-9));
    return truncated >= 1.0 ? truncated : effective_degrees_of_freedom;
}

// Uses the same slack as Truncated_Degrees_Of_Freedom, so that a nu accepted here truncates to at
// least 1. The two must be changed together.
bool Coverage_Factor_Exists(double effective_degrees_of_freedom)
{
    return effective_degrees_of_freedom * (1.0 + 1.0e-9) >= 1.0; // false for NaN
}

// The interval is two-sided, so p = 0.95 leaves 0.025 in each tail: k is about 1.96 for infinite
// nu and 2.23 for nu = 10. The degrees of freedom are used as given, without truncation.
double Coverage_Factor(double probability, double degrees_of_freedom)
{
    STROVEL_REQUIRE(probability > 0.0 && probability < 1.0);
    STROVEL_REQUIRE(Is_Valid_Degrees_Of_Freedom(degrees_of_freedom));
    // the upper tail beyond k, taken as a complement to keep its digits
    const double tail = 0.5 * (1.0 - probability);
    // Student's t tends to the normal law as nu grows, so infinite nu is taken from that law
    // directly.
    if (std::isinf(degrees_of_freedom))
        return boost::math::quantile(boost::math::complement(
            boost::math::normal_distribution<double, TQuietPolicy>(), tail));
    return boost::math::quantile(boost::math::complement(
        boost::math::students_t_distribution<double, TQuietPolicy>(degrees_of_freedom), tail));
}

// Expects the unrounded nu_eff and truncates it itself: 8.9 at 95 % gives the k of 8, about 2.306.
double Expanded_Coverage_Factor(double probability, double effective_degrees_of_freedom)
{
    // Must come before Coverage_Factor, whose precondition a NaN would break.
    if (!Coverage_Factor_Exists(effective_degrees_of_freedom))
        return std::numeric_limits<double>::quiet_NaN();
    const double truncated = Truncated_Degrees_Of_Freedom(effective_degrees_of_freedom);
    const double factor = Coverage_Factor(probability, truncated);
    // The normal law's 2 and 3 exactly, not a bit beside: the plain line
    // must stay what it always was.
    if (std::isinf(truncated) && (Is_Probability(probability, Coverage_Two_Sigma) ||
                                  Is_Probability(probability, Coverage_Three_Sigma)))
        return std::round(factor);
    return factor;
}

// Two decimals for display, 2.306 becoming 2.31. U is worked from the exact factor.
double Stated_Coverage_Factor(double coverage_factor)
{
    return std::round(coverage_factor * 100.0) / 100.0;
}

// Decides whether the line may say just "k = 2". Correlations do not count against it; the line
// mentions them separately.
bool TExpandedUncertainty::Is_Plain() const
{
    return valid && stated && std::isinf(effective_degrees_of_freedom) &&
           Is_Probability(probability, Coverage_Two_Sigma);
}

// The probability is kept because the ERR line still names it.
TExpandedUncertainty Invalid_Expanded_Uncertainty(double probability)
{
    TExpandedUncertainty expanded;
    expanded.probability = probability;
    expanded.valid = false;
    return expanded;
}

// Three outcomes are possible: not valid (the budget cannot be worked), valid but not stated (uc
// is known, yet nu_eff is too small for a k), and valid with U. Test `valid` first, then `stated`.
TExpandedUncertainty Calculate_Expanded_Uncertainty(const std::vector<TCoverageRow>& rows,
                                                    double probability,
                                                    const std::vector<TRowCorrelation>& pairs)
{
    STROVEL_REQUIRE(probability > 0.0 && probability < 1.0);
    TExpandedUncertainty expanded;
    expanded.probability = probability;
    expanded.correlated = !pairs.empty();
    expanded.uc = Combined_Standard_Uncertainty(rows, pairs);
    if (expanded.correlated && std::isnan(expanded.uc))
    {
        // finite rows whose coefficients cannot hold together
        bool finite = true;
        // NaN from finite rows can only come from the covariances, so the coefficients are at
        // fault and the result is invalid. With a row that is not finite the calculation goes on,
        // so that the line shows the value.
        for (const TCoverageRow& row : rows)
            finite = finite && std::isfinite(row.value);
        if (finite)
            return Invalid_Expanded_Uncertainty(probability);
    }
    if (std::isfinite(expanded.uc))
    {
        // Here NaN means a row whose degrees of freedom are not valid.
        expanded.effective_degrees_of_freedom_unrounded = Welch_Satterthwaite(rows, pairs);
        if (std::isnan(expanded.effective_degrees_of_freedom_unrounded))
            return Invalid_Expanded_Uncertainty(probability);
    }
    else
    {
        // A row that is not a number makes U none either, whatever k is; the
        // line shows that value as the Uc line does.
        for (const TCoverageRow& row : rows)
            if (!Is_Valid_Degrees_Of_Freedom(row.degrees_of_freedom))
                return Invalid_Expanded_Uncertainty(probability);
        expanded.effective_degrees_of_freedom_unrounded = Infinite_Degrees_Of_Freedom;
    }
    expanded.effective_degrees_of_freedom =
        Truncated_Degrees_Of_Freedom(expanded.effective_degrees_of_freedom_unrounded);
    // Tested on the unrounded value, as Expanded_Coverage_Factor does, so both take the same
    // decision.
    if (!Coverage_Factor_Exists(expanded.effective_degrees_of_freedom_unrounded))
    {
        // the rows are sound and can be drawn; only U is not stated
        expanded.stated = false;
        expanded.coverage_factor_exact = std::numeric_limits<double>::quiet_NaN();
        expanded.coverage_factor = std::numeric_limits<double>::quiet_NaN();
        expanded.expanded = std::numeric_limits<double>::quiet_NaN();
        expanded.valid = true;
        return expanded;
    }
    expanded.coverage_factor_exact =
        Expanded_Coverage_Factor(probability, expanded.effective_degrees_of_freedom_unrounded);
    expanded.coverage_factor = Stated_Coverage_Factor(expanded.coverage_factor_exact);
    if (!std::isfinite(expanded.coverage_factor))
        return Invalid_Expanded_Uncertainty(probability);
    // Uses the exact k: with k = 2.306 and uc = 0.5, U is 1.153, where the stated 2.31 would give
    // 1.155.
    expanded.expanded = expanded.coverage_factor_exact * expanded.uc;
    expanded.valid = true;
    return expanded;
}

// Empty when there is no U to show. An invalid result is not caught here, so callers test `valid`
// first, as the line below does.
QString Expanded_Uncertainty_Value_Text(const TExpandedUncertainty& expanded, bool temperature)
{
    if (expanded.valid && !expanded.stated)
        return QString();
    return Uncertainty_Value_Text(expanded.expanded * Stated_Scale(temperature));
}

// The cases are tested in order: invalid, not stated, plain, then the full form with k and p. The
// value is formatted after the first two, when there is a U to format.
QString Expanded_Uncertainty_Line(const TExpandedUncertainty& expanded, double length,
                                  bool temperature)
{
    const QString length_text = QString::number(length, 'f', 3);
    const bool two_sigma = Is_Probability(expanded.probability, Coverage_Two_Sigma);
    if (!expanded.valid)
    {
        if (two_sigma)
            return QStringLiteral("U (k = 2) at length %1 mm: ERR").arg(length_text);
        return QStringLiteral("U (p = %1) at length %2 mm: ERR")
            .arg(Coverage_Probability_Text(expanded.probability), length_text);
    }

    const QString method = expanded.correlated
                               ? QStringLiteral("Welch–Satterthwaite with correlations")
                               : QStringLiteral("Welch–Satterthwaite");
    // Quotes the unrounded nu_eff, rounded down, so that the text never shows 1.0 while saying
    // that it is below 1.
    if (!expanded.stated)
        return QStringLiteral("U (p = %1) at length %2 mm: not stated: ν_eff = %3 by "
                              "%4 is below 1, so there is no coverage factor; "
                              "the Monte Carlo check can still be run")
            .arg(Coverage_Probability_Text(expanded.probability), length_text,
                 Degrees_Of_Freedom_Below_One_Text(expanded.effective_degrees_of_freedom_unrounded),
                 method);

    const QString value_text = Expanded_Uncertainty_Value_Text(expanded, temperature);
    const QString unit = Stated_Unit(temperature);
    if (expanded.Is_Plain())
        return QStringLiteral("U (k = 2%1) at length %2 mm: %3 %4")
            .arg(expanded.correlated ? QStringLiteral(", with correlations") : QString(),
                 length_text, value_text, unit);

    // The full form reads, for example, "k = 2.31, p = 95 %, ν_eff = 8". Infinite degrees of
    // freedom are left out.
    QString factors = QStringLiteral("k = %1, p = %2")
                          .arg(QString::number(expanded.coverage_factor, 'f', 2),
                               Coverage_Probability_Text(expanded.probability));
    if (std::isfinite(expanded.effective_degrees_of_freedom))
    {
        // Truncation has already made this a whole number, so no decimals are lost.
        factors += QStringLiteral(", ν_eff = ") +
                   QString::number(expanded.effective_degrees_of_freedom, 'f', 0);
        if (expanded.correlated)
            factors += QStringLiteral(" by ") + method;
    }
    else if (expanded.correlated)
    {
        factors += QStringLiteral(", with correlations");
    }
    return QStringLiteral("U (%1) at length %2 mm: %3 %4")
        .arg(factors, length_text, value_text, unit);
}

// A budget that cannot be flattened gives the same ERR line as one that cannot be calculated.
// `pairs` must not count the rows of variable sections, which are skipped in the numbering.
QString Expanded_Uncertainty_Text(const std::vector<TReportSection>& sections,
                                  const TDegreesOfFreedomLookup& degrees_of_freedom,
                                  double probability, double length, bool temperature,
                                  const std::vector<TRowCorrelation>& pairs)
{
    std::vector<TCoverageRow> rows;
    if (!Coverage_Rows(sections, degrees_of_freedom, &rows))
        return Expanded_Uncertainty_Line(Invalid_Expanded_Uncertainty(probability), length,
                                         temperature);
    return Expanded_Uncertainty_Line(Calculate_Expanded_Uncertainty(rows, probability, pairs),
                                     length, temperature);
}
