/*
 * Turns the rows of an uncertainty report into one expanded uncertainty line, and a set of such
 * values over length into a covering statement. For the line, Coverage_Rows collects the
 * contributions, Calculate_Expanded_Uncertainty derives Uc, the effective degrees of freedom and k
 * in that order, and Expanded_Uncertainty_Line writes the result. For the statement, Calculate_Cmc
 * reduces both forms to a straight line over points, lets Smallest_Cover fit it, rounds the two
 * parameters up and checks the rounded values again. The functions share no changing state.
 * Failures travel as NaN, a false return or a valid flag, and become text at the end.
 */
#include "coverage.h"

#include "precondition.h"
#include "strovel.h"
#include "ucchartdata.h"

#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>

#include <algorithm>
#include <cmath>

namespace
{

// Arguments are checked before they reach Boost; should one slip through,
// a NaN is better than an exception unwinding through the report.
using TQuietPolicy = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::errno_on_error>,
    boost::math::policies::overflow_error<boost::math::policies::errno_on_error>,
    boost::math::policies::evaluation_error<boost::math::policies::errno_on_error>,
    boost::math::policies::pole_error<boost::math::policies::errno_on_error>>;

// The tolerance is absolute and tight: 0.9545 is about 2.6e-7 away from Coverage_Two_Sigma and
// does not match it. NaN matches nothing.
bool Is_Probability(double probability, double reference)
{
    return std::fabs(probability - reference) < 1.0e-12;
}

QString Length_Text(double length)
{
    // "595 mm", "12.5 mm": the range as a scope of accreditation writes it
    QString text = QString::number(length, 'f', 3);
    // Trimming zeros is harmless only because three decimals are always written: "600.000" stops
    // at the point and becomes "600", while a bare "600" would shrink to "6".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // A tiny negative such as -0.0001 is written "-0.000" and arrives here as "-0".
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

// The decimal exponent of a positive finite value, safe against log10
// landing just below a power of ten.
int Decimal_Exponent(double value)
{
    // Callers must rule out zero, negative and non-finite values first: log10(0) is minus
    // infinity, and casting that to int is undefined.
    int exponent = static_cast<int>(std::floor(std::log10(value)));
    if (value >= std::pow(10.0, exponent + 1))
        ++exponent;
    else if (value < std::pow(10.0, exponent))
        --exponent;
    return exponent;
}

// n * 10^exponent as the double nearest to the decimal number.
double Scaled(double n, int exponent)
{
    // Negative powers of ten have no exact double, small positive ones do. Dividing 50 by 1000
    // therefore rounds once and gives the same double as the literal 0.05, where multiplying by
    // 0.001 could miss it.
    return exponent < 0 ? n / std::pow(10.0, -exponent) : n * std::pow(10.0, exponent);
}

// Up to two significant digits. A value within 1e-9 of a two-digit number is
// taken as that number: a statement that is exactly 0.050 µm must not become
// 0.051 µm through the rounding of the sums that found it.
double Round_Up_Two_Digits(double value)
{
    // The negated comparison also catches NaN, so whatever has no decimal exponent leaves here as
    // 0.
    if (!(value > 0.0) || !std::isfinite(value))
        return 0.0;
    // For 0.0503 the exponent is -2 and the step 0.001, so digits is 50.3, n is 51 and the result
    // 0.051. For 0.0992 n becomes 100, which gives 0.100 and is still a valid two-digit value.
    const int step_exponent = Decimal_Exponent(value) - 1;
    const double digits = value / Scaled(1.0, step_exponent); // 10 <= digits < 100
    // The factor pulls digits down by one part in 10^9 before the ceiling: 50.00000001 becomes
    // 49.99999996 and rounds up to 50, not 51.
    const double n = std::ceil(digits * (1.0 - 1.0e-9));
    return Scaled(n, step_exponent);
}

// One step of the last stated digit up.
double Next_Two_Digits(double value)
{
    if (!(value > 0.0))
        return 0.0;
    // Expects a value that Round_Up_Two_Digits has produced; round only removes the noise of the
    // division. 0.050 goes to 0.051, and 0.099 to 0.100, after which the step itself is ten times
    // larger.
    const int step_exponent = Decimal_Exponent(value) - 1;
    const double n = std::round(value / Scaled(1.0, step_exponent)) + 1.0;
    return Scaled(n, step_exponent);
}

// One point of the fit, in transformed units: Calculate_Cmc fills x with L in metres and y with U,
// or both with their squares for the root-sum-square form.
struct TCoverPoint
{
    double x = 0.0;
    double y = 0.0;
};

// The smallest cover of the points by y = A + B x with A, B >= 0: the least
// A + B w among the lines on or above every point (x >= 0, w > 0 the mean of
// x over the range). A linear programme in two variables: for a given B the
// least A is max(0, max_i(y_i - B x_i)), so the objective is a convex
// piecewise linear function of B whose corners are the slopes of the upper
// convex hull's edges and the slope through the origin at which A reaches 0.
// Its minimum lies at a corner; when the minimum is flat, the middle of it
// is taken.
void Smallest_Cover(std::vector<TCoverPoint> points, double w, double* a, double* b)
{
    // The hull pass below needs ascending x, and among equal x ascending y so that the last one
    // seen is the largest.
    std::sort(points.begin(), points.end(),
              [](const TCoverPoint& p, const TCoverPoint& q)
              { return p.x < q.x || (p.x == q.x && p.y < q.y); });

    std::vector<TCoverPoint> hull;
    for (const TCoverPoint& point : points)
    {
        // Leaving one point for each x also keeps the slope division further down from dividing by
        // zero.
        if (!hull.empty() && hull.back().x == point.x)
            hull.pop_back(); // the larger y of one x comes last
        while (hull.size() >= 2)
        {
            const TCoverPoint& o = hull[hull.size() - 2];
            const TCoverPoint& p = hull.back();
            const double cross = (p.x - o.x) * (point.y - o.y) - (p.y - o.y) * (point.x - o.x);
            // A cross product of 0 or more means p lies on or below the line from o to the new
            // point, so it cannot bound the cover. With o = (0, 1), p = (1, 1) and the new point
            // (2, 3) it is 2, and p goes: the line passes above it at height 2.
            if (cross < 0.0)
                break;
            hull.pop_back();
        }
        hull.push_back(point);
    }

    // Looking at the hull alone is enough, because for a given slope the largest y - slope * x is
    // reached at one of its corners. Starting from 0 enforces A >= 0.
    const auto least_a = [&hull](double slope)
    {
        double value = 0.0;
        for (const TCoverPoint& point : hull)
            value = std::max(value, point.y - slope * point.x);
        return value;
    };

    if (hull.size() == 1)
    {
        // one length: nothing to spread over a slope
        *b = 0.0;
        *a = least_a(0.0);
        return;
    }

    // Slope 0 is the edge of the permitted range B >= 0 and must be a candidate itself, since
    // edges that fall are left out below.
    std::vector<double> slopes{0.0};
    for (std::size_t i = 0; i + 1 < hull.size(); ++i)
    {
        const double slope = (hull[i + 1].y - hull[i].y) / (hull[i + 1].x - hull[i].x);
        if (slope > 0.0)
            slopes.push_back(slope);
    }
    // The largest y / x is the slope from which no point with x > 0 needs a positive A. Steeper
    // lines only raise the objective, so the search can end here. A point at x = 0 is skipped
    // because no slope can lift the line there; least_a accounts for it.
    double through_origin = 0.0;
    for (const TCoverPoint& point : hull)
        if (point.x > 0.0)
            through_origin = std::max(through_origin, point.y / point.x);
    slopes.push_back(through_origin);
    std::sort(slopes.begin(), slopes.end());

    std::vector<double> objective(slopes.size());
    double smallest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < slopes.size(); ++i)
    {
        objective[i] = least_a(slopes[i]) + slopes[i] * w;
        smallest = std::min(smallest, objective[i]);
    }
    // Corners within this tolerance count as equally good, and by convexity so does each slope
    // between them. Points (0, 1), (0.5, 3), (1, 3) with w = 0.5 have the candidates 0, 4 and 6
    // with objectives 3, 3 and 4, so b becomes 2 and a = least_a(2) = 2.
    const double tolerance = 1.0e-12 * std::fabs(smallest);
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < slopes.size(); ++i)
    {
        if (objective[i] <= smallest + tolerance)
        {
            lowest = std::min(lowest, slopes[i]);
            highest = std::max(highest, slopes[i]);
        }
    }
    *b = 0.5 * (lowest + highest);
    *a = least_a(*b);
}

// Works with the stated a and b, not the exact ones, so a check through it tests what is printed.
// The length comes in mm while b is per metre: a = 3 and b = 4 at 1000 mm give 7 in the linear
// form and 5 as root sum of squares.
double Statement_Value(const TCmcStatement& statement, double length_mm)
{
    const double length_dependent = statement.b * length_mm / 1000.0;
    if (statement.form == CMC_ROOT_SUM_SQUARE)
        return std::sqrt(statement.a * statement.a + length_dependent * length_dependent);
    return statement.a + length_dependent;
}

// Factor from the report's unit to the displayed one: mm become µm, temperatures stay as they are.
// It must agree with Display_Unit, or number and unit drift apart.
double Display_Scale(bool temperature)
{
    return temperature ? 1.0 : 1000.0;
}

QString Display_Unit(bool temperature)
{
    return temperature ? QStringLiteral("°C") : QStringLiteral("µm");
}

} // namespace

// --- degrees of freedom ----------------------------------------------------------

bool Is_Valid_Degrees_Of_Freedom(double degrees_of_freedom)
{
    return degrees_of_freedom > 0.0; // false for NaN; +infinity passes
}

double Reliability_Degrees_Of_Freedom(double reliability_percent)
{
    // Written as a negated range so that NaN is refused too. The NaN returned fails
    // Is_Valid_Degrees_Of_Freedom later and so ends as an ERR line.
    if (!(reliability_percent > 0.0 && reliability_percent <= 100.0))
        return std::numeric_limits<double>::quiet_NaN();
    const double relative = reliability_percent / 100.0;
    return 0.5 / (relative * relative);
}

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
    // One percent sign is removed and the blank before it trimmed: "25 %" becomes "25". A lone "%"
    // leaves an empty string, which fails the conversion and is reported, unlike an empty field.
    if (number.endsWith(QLatin1Char('%')))
        number = number.left(number.size() - 1).trimmed();
    bool ok = false;
    const double value = number.toDouble(&ok);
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

QString Degrees_Of_Freedom_Text(double degrees_of_freedom)
{
    // NaN, zero and negative values are written as empty too, and Parse_Degrees_Of_Freedom reads
    // empty as infinite; a caller that must tell them apart has to check before writing.
    if (std::isinf(degrees_of_freedom) || !Is_Valid_Degrees_Of_Freedom(degrees_of_freedom))
        return QString();
    // six decimals would write a tiny nu as 0, which no reader takes back,
    // and a huge one as hundreds of digits
    if (degrees_of_freedom < 1.0e-3 || degrees_of_freedom >= 1.0e15)
        return QString::number(degrees_of_freedom, 'g', 6);
    const double whole = std::round(degrees_of_freedom);
    // The tolerance grows with the value, since the rounding error of a large nu does as well. A
    // reliability of 30 % gives 5.5555..., which is not whole and goes on to be written as
    // "5.555556".
    if (std::fabs(degrees_of_freedom - whole) <= 1.0e-9 * std::max(1.0, whole))
        return QString::number(whole, 'f', 0);
    QString text = QString::number(degrees_of_freedom, 'f', 6);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString Reliability_Text(double reliability_percent)
{
    if (!(reliability_percent > 0.0) || !std::isfinite(reliability_percent))
        return QString();
    return Degrees_Of_Freedom_Text(reliability_percent);
}

double Effective_Degrees_Of_Freedom(double degrees_of_freedom, double reliability_percent)
{
    // The test is for "not 0" rather than "greater than 0": a negative or NaN reliability then
    // yields NaN instead of silently falling back to the stated nu.
    if (reliability_percent != 0.0)
        return Reliability_Degrees_Of_Freedom(reliability_percent);
    return degrees_of_freedom;
}

// --- coverage probability ----------------------------------------------------------

const std::vector<TCoverageChoice>& Coverage_Choices()
{
    // The list is built on the first call and lives until the program ends, so the returned
    // reference stays valid. The sigma entries hold the exact constants, which Is_Probability
    // needs in order to recognise them.
    static const std::vector<TCoverageChoice> choices{
        {QStringLiteral("95.45 %"), Coverage_Two_Sigma},
        {QStringLiteral("95 %"), 0.95},
        {QStringLiteral("99 %"), 0.99},
        {QStringLiteral("99.73 %"), Coverage_Three_Sigma}};
    return choices;
}

QString Coverage_Probability_Text(double probability)
{
    // The constants need their own names: 0.9544997... times 100 would otherwise come out of the
    // loop below as "95.449974 %".
    if (Is_Probability(probability, Coverage_Two_Sigma))
        return QStringLiteral("95.45 %");
    if (Is_Probability(probability, Coverage_Three_Sigma))
        return QStringLiteral("99.73 %");
    const double percent = probability * 100.0;
    // Tries more decimals until the text reads back as the same number: 99.9 is first written
    // "100", which is off by 0.1, then "99.9", which fits.
    for (int decimals = 0; decimals < 6; ++decimals)
    {
        const QString text = QString::number(percent, 'f', decimals);
        if (std::fabs(text.toDouble() - percent) <= 1.0e-9 * std::fabs(percent))
            return text + QStringLiteral(" %");
    }
    return QString::number(percent, 'f', 6) + QStringLiteral(" %");
}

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
    // 100 is excluded because it would leave no tail, and Coverage_Factor requires a probability
    // below 1.
    if (!ok || !std::isfinite(percent) || percent < 50.0 || percent >= 100.0)
    {
        *error = QStringLiteral("Coverage probability must be a percentage from 50 to below 100, "
                                "for example 95.45: \"%1\"")
                     .arg(text.trimmed());
        return false;
    }
    // Dividing 95.45 by 100 would give 0.9545, which Is_Probability does not take for two sigma; k
    // would then miss the exact 2 and the plain line would never appear.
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
    return row.degrees_of_freedom;
}

bool Coverage_Rows(const std::vector<TReportSection>& sections,
                   const TDegreesOfFreedomLookup& degrees_of_freedom,
                   std::vector<TCoverageRow>* rows)
{
    STROVEL_REQUIRE(rows);
    rows->clear();
    for (const TReportSection& section : sections)
    {
        // This check comes before variable sections are skipped, so an unsound variable section
        // also fails the whole call.
        if (!Section_Is_Sound(section))
        {
            rows->clear();
            return false;
        }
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
            coverage_row.distribution = TBudget::Distribution(row.distribution_text);
            coverage_row.degrees_of_freedom =
                degrees_of_freedom ? degrees_of_freedom(section, row) : Infinite_Degrees_Of_Freedom;
            // Any text other than "Constant", an empty one included, puts the row among the
            // length-dependent ones.
            coverage_row.length_dependent = row.expression_type_text != QLatin1String("Constant");
            coverage_row.type_b =
                TBudget::Uncertainty_Type(row.uncertainty_type_text) == UNCERTAINTY_TYPE_B;
            rows->push_back(coverage_row);
        }
    }
    return true;
}

double Combined_Standard_Uncertainty(const std::vector<TCoverageRow>& rows)
{
    double constant_sum = 0.0;
    double length_dependent_sum = 0.0;
    for (const TCoverageRow& row : rows)
    {
        if (row.length_dependent)
            length_dependent_sum += row.value * row.value;
        else
            constant_sum += row.value * row.value;
    }
    // Squaring drops the sign of a row. A NaN or infinite row carries through to the result, and
    // Calculate_Expanded_Uncertainty branches on exactly that.
    return std::sqrt(constant_sum + length_dependent_sum);
}

double Welch_Satterthwaite(const std::vector<TCoverageRow>& rows)
{
    // Scaled by the largest value: fourth powers of values in mm would
    // otherwise underflow for very small contributions.
    double largest = 0.0;
    for (const TCoverageRow& row : rows)
    {
        if (!std::isfinite(row.value) || !Is_Valid_Degrees_Of_Freedom(row.degrees_of_freedom))
            return std::numeric_limits<double>::quiet_NaN();
        largest = std::max(largest, std::fabs(row.value));
    }
    // Covers an empty list as well as rows that are all 0, and keeps the scaling below from
    // dividing 0 by 0.
    if (largest == 0.0)
        return Infinite_Degrees_Of_Freedom;

    double sum_of_squares = 0.0;
    double denominator = 0.0;
    for (const TCoverageRow& row : rows)
    {
        // Numerator and denominator both carry the fourth power of the scale, so it cancels and
        // the quotient is unchanged.
        const double scaled = row.value / largest;
        const double square = scaled * scaled;
        sum_of_squares += square;
        if (std::isfinite(row.degrees_of_freedom))
            denominator += square * square / row.degrees_of_freedom;
    }
    // Zero when no row has a finite nu, or when the rows that have one are so small that their
    // fourth powers vanish; either way they do not limit the result.
    if (!(denominator > 0.0))
        return Infinite_Degrees_Of_Freedom;
    // Two equal rows with nu 8 and infinite give 2^2 / (1/8) = 32.
    return sum_of_squares * sum_of_squares / denominator;
}

double Truncated_Degrees_Of_Freedom(double effective_degrees_of_freedom)
{
    if (std::isnan(effective_degrees_of_freedom) || std::isinf(effective_degrees_of_freedom))
        return effective_degrees_of_freedom;
    // 16.7 becomes 16, while 7.9999999999 is lifted just past 8 by the factor and stays 8 instead
    // of dropping to 7.
    const double truncated = std::floor(effective_degrees_of_freedom * (1.0 + 1.0e-9));
    return std::max(1.0, truncated);
}

double Coverage_Factor(double probability, double degrees_of_freedom)
{
    STROVEL_REQUIRE(probability > 0.0 && probability < 1.0);
    STROVEL_REQUIRE(Is_Valid_Degrees_Of_Freedom(degrees_of_freedom));
    // the upper tail beyond k, taken as a complement to keep its digits
    const double tail = 0.5 * (1.0 - probability);
    // The t distribution is used for finite nu, the normal law for its limit. With p = 0.95 the
    // tail is 0.025 and the normal law gives about 1.96.
    if (std::isinf(degrees_of_freedom))
        return boost::math::quantile(boost::math::complement(
            boost::math::normal_distribution<double, TQuietPolicy>(), tail));
    return boost::math::quantile(boost::math::complement(
        boost::math::students_t_distribution<double, TQuietPolicy>(degrees_of_freedom), tail));
}

double Expanded_Coverage_Factor(double probability, double effective_degrees_of_freedom)
{
    // NaN has to leave here, since it would break the precondition of Coverage_Factor.
    if (std::isnan(effective_degrees_of_freedom))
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

double Stated_Coverage_Factor(double coverage_factor)
{
    return std::round(coverage_factor * 100.0) / 100.0;
}

bool TExpandedUncertainty::Is_Plain() const
{
    return valid && std::isinf(effective_degrees_of_freedom) &&
           Is_Probability(probability, Coverage_Two_Sigma);
}

// Apart from probability, the fields keep their defaults, such as k = 2 and infinite nu. They look
// plausible but mean nothing, so valid must be read first.
TExpandedUncertainty Invalid_Expanded_Uncertainty(double probability)
{
    TExpandedUncertainty expanded;
    expanded.probability = probability;
    expanded.valid = false;
    return expanded;
}

TExpandedUncertainty Calculate_Expanded_Uncertainty(const std::vector<TCoverageRow>& rows,
                                                    double probability)
{
    STROVEL_REQUIRE(probability > 0.0 && probability < 1.0);
    TExpandedUncertainty expanded;
    expanded.probability = probability;
    expanded.uc = Combined_Standard_Uncertainty(rows);
    if (std::isfinite(expanded.uc))
    {
        expanded.effective_degrees_of_freedom_unrounded = Welch_Satterthwaite(rows);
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
    // Takes the unrounded nu because Expanded_Coverage_Factor truncates it itself.
    expanded.coverage_factor_exact =
        Expanded_Coverage_Factor(probability, expanded.effective_degrees_of_freedom_unrounded);
    expanded.coverage_factor = Stated_Coverage_Factor(expanded.coverage_factor_exact);
    // The quiet Boost policy reports trouble through its return value instead of throwing, so a
    // factor that is NaN or infinite is caught here.
    if (!std::isfinite(expanded.coverage_factor))
        return Invalid_Expanded_Uncertainty(probability);
    expanded.expanded = expanded.coverage_factor_exact * expanded.uc;
    // A row value that is not finite also ends here with valid true, so expanded may still be
    // infinite or NaN; code that needs a number must test for that.
    expanded.valid = true;
    return expanded;
}

QString Expanded_Uncertainty_Value_Text(const TExpandedUncertainty& expanded, bool temperature)
{
    return Expanded_Value_Text(temperature ? expanded.expanded
                                           : expanded.expanded * Display_Scale(false));
}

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

    const QString value_text = Expanded_Uncertainty_Value_Text(expanded, temperature);
    const QString unit = Display_Unit(temperature);
    if (expanded.Is_Plain())
        return QStringLiteral("U (k = 2) at length %1 mm: %2 %3")
            .arg(length_text, value_text, unit);

    QString factors = QStringLiteral("k = %1, p = %2")
                          .arg(QString::number(expanded.coverage_factor, 'f', 2),
                               Coverage_Probability_Text(expanded.probability));
    // The value is already truncated to a whole number, so writing it without decimals loses
    // nothing.
    if (std::isfinite(expanded.effective_degrees_of_freedom))
        factors += QStringLiteral(", ν_eff = ") +
                   QString::number(expanded.effective_degrees_of_freedom, 'f', 0);
    // This form of arg fills its markers in a single pass, so a percent sign inside factors is not
    // taken for another marker.
    return QStringLiteral("U (%1) at length %2 mm: %3 %4")
        .arg(factors, length_text, value_text, unit);
}

QString Expanded_Uncertainty_Text(const std::vector<TReportSection>& sections,
                                  const TDegreesOfFreedomLookup& degrees_of_freedom,
                                  double probability, double length, bool temperature)
{
    std::vector<TCoverageRow> rows;
    // Rows that cannot be used still produce a line, one that says ERR, so the report never lacks
    // it.
    if (!Coverage_Rows(sections, degrees_of_freedom, &rows))
        return Expanded_Uncertainty_Line(Invalid_Expanded_Uncertainty(probability), length,
                                         temperature);
    return Expanded_Uncertainty_Line(Calculate_Expanded_Uncertainty(rows, probability), length,
                                     temperature);
}

double Numerical_Tolerance(const QString& number_text)
{
    const QString text = number_text.trimmed();
    const int point = text.indexOf(QLatin1Char('.'));
    // In "0.064" the point is at index 1 of 5 characters, which leaves 3 decimals and a tolerance
    // of 0.5 * 0.001. The text must be in plain decimal notation, as an exponent would not be
    // understood.
    const int decimals = point < 0 ? 0 : text.size() - point - 1;
    return 0.5 * Scaled(1.0, -decimals);
}

// --- CMC statement over length -----------------------------------------------------

TCmcStatement Calculate_Cmc(const std::vector<TCmcPoint>& points, TCmcForm form, bool temperature)
{
    TCmcStatement statement;
    statement.form = form;
    statement.temperature = temperature;
    // Must come before the search for the shortest and longest length, which dereferences its
    // result. The early returns leave valid at its default of false.
    if (points.empty())
    {
        statement.message = QStringLiteral("no length to state it for");
        return statement;
    }
    for (const TCmcPoint& point : points)
    {
        if (!std::isfinite(point.length) || !std::isfinite(point.expanded))
        {
            statement.message = QStringLiteral("U is not a number at a length of the range");
            return statement;
        }
        if (point.length < 0.0 || point.expanded < 0.0)
        {
            statement.message = QStringLiteral("a negative length or U in the range");
            return statement;
        }
    }

    // The points may come in any order; the range is searched for, not read from the ends.
    const auto by_length = [](const TCmcPoint& p, const TCmcPoint& q)
    { return p.length < q.length; };
    statement.length_minimum = std::min_element(points.begin(), points.end(), by_length)->length;
    statement.length_maximum = std::max_element(points.begin(), points.end(), by_length)->length;

    // L in m and U in the stated unit; the root-sum-square form is linear in
    // the squares of both.
    const double scale = Display_Scale(temperature);
    const double start = statement.length_minimum / 1000.0;
    const double end = statement.length_maximum / 1000.0;
    const bool squares = form == CMC_ROOT_SUM_SQUARE;
    std::vector<TCoverPoint> cover_points;
    cover_points.reserve(points.size());
    for (const TCmcPoint& point : points)
    {
        const double x = point.length / 1000.0;
        const double y = point.expanded * scale;
        cover_points.push_back(squares ? TCoverPoint{x * x, y * y} : TCoverPoint{x, y});
    }
    // Mean of L^2 or of L over the range: from 0 to 0.6 m it is 0.12 or 0.3. Neither formula
    // divides by the width of the range, so a single length works too.
    const double mean_x =
        squares ? (start * start + start * end + end * end) / 3.0 : 0.5 * (start + end);

    double a = 0.0;
    double b = 0.0;
    Smallest_Cover(cover_points, mean_x, &a, &b);
    statement.a_exact = squares ? std::sqrt(a) : a;
    statement.b_exact = squares ? std::sqrt(b) : b;
    // What the rounding of the sums leaves of a term that is 0 must not be
    // stated as a tiny number.
    double largest = 0.0;
    for (const TCmcPoint& point : points)
        largest = std::max(largest, point.expanded * scale);
    if (statement.a_exact <= 1.0e-9 * largest)
        statement.a_exact = 0.0;
    // b is judged by what it adds at the longest length, where it counts most. When that length is
    // 0, b has no effect and is dropped.
    if (statement.b_exact * end <= 1.0e-9 * largest)
        statement.b_exact = 0.0;
    statement.a = Round_Up_Two_Digits(statement.a_exact);
    statement.b = Round_Up_Two_Digits(statement.b_exact);
    // Rounding up keeps the cover; only the tolerance of the rounding could
    // take a hair off, and then the last digit goes one up.
    for (int attempt = 0; attempt < 4 && !Cmc_Covers(statement, points); ++attempt)
    {
        // Raising a lifts the statement at every length, whereas b does nothing at L = 0; b is
        // raised only when a is 0 and would otherwise add a term to the text.
        if (statement.a > 0.0)
            statement.a = Next_Two_Digits(statement.a);
        else if (statement.b > 0.0)
            statement.b = Next_Two_Digits(statement.b);
    }
    // Checked afresh because the loop may also end by running out of attempts.
    statement.valid = Cmc_Covers(statement, points);
    if (!statement.valid)
        statement.message = QStringLiteral("no statement covers every length");
    return statement;
}

bool Cmc_Covers(const TCmcStatement& statement, const std::vector<TCmcPoint>& points)
{
    const double scale = Display_Scale(statement.temperature);
    double largest = 0.0;
    for (const TCmcPoint& point : points)
        largest = std::max(largest, point.expanded * scale);
    const double tolerance = 1.0e-9 * largest;
    // The negated comparison makes a NaN count as not covered. The tolerance follows the largest
    // U, not the point's own, so a point with U = 0 gets the same allowance.
    for (const TCmcPoint& point : points)
        if (!(Statement_Value(statement, point.length) >= point.expanded * scale - tolerance))
            return false;
    return true;
}

QString Cmc_Value_Text(double value)
{
    if (!(value > 0.0) || !std::isfinite(value))
        return QString::number(value, 'f', 0);
    // Leaves two significant digits: 0.05 has exponent -2 and gets 3 decimals, "0.050"; 0.4 gets
    // 2, "0.40"; 120 would get -1, which is held at 0.
    const int decimals = std::max(0, 1 - Decimal_Exponent(value));
    return QString::number(value, 'f', decimals);
}

QString Cmc_Text(const TCmcStatement& statement)
{
    if (!statement.valid)
        return QStringLiteral("CMC: no statement (%1)").arg(statement.message);

    const QString unit = Display_Unit(statement.temperature);
    const QString constant = Cmc_Value_Text(statement.a) + QLatin1Char(' ') + unit;
    const QString length_dependent =
        Cmc_Value_Text(statement.b) + QLatin1Char(' ') + unit + QStringLiteral("/m · L");
    QString formula;
    // When both terms are 0 the last branch still writes the constant, so the formula is never
    // empty.
    if (statement.a > 0.0 && statement.b > 0.0)
        formula = statement.form == CMC_ROOT_SUM_SQUARE
                      ? QStringLiteral("Q[%1, %2]").arg(constant, length_dependent)
                      : QStringLiteral("%1 + %2").arg(constant, length_dependent);
    else if (statement.b > 0.0)
        formula = length_dependent;
    else
        formula = constant;

    // Exact comparison is sound here: both limits are copied from the points, and a single length
    // gives the same double twice.
    const QString range =
        statement.length_minimum == statement.length_maximum
            ? QStringLiteral("L = %1 mm").arg(Length_Text(statement.length_minimum))
            : QStringLiteral("%1 mm ≤ L ≤ %2 mm")
                  .arg(Length_Text(statement.length_minimum),
                       Length_Text(statement.length_maximum));
    return QStringLiteral("CMC: U = %1, %2").arg(formula, range);
}
