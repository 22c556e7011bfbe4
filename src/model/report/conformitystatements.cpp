/*
 * Words how measured deviations and a calculated uncertainty stand against a group's tolerance
 * under a chosen decision rule. Text input is parsed into a length and a deviation, the
 * uncertainty at that length is evaluated through a one-point chart, and the result is judged into
 * one finished sentence. For a whole report, the tolerance, the test uncertainty ratio at the
 * reporting length, the minimum ratio and acceptance limits over the chart's range, and the
 * measured sentences are gathered into one structure that can list them in order. Cases that
 * cannot be stated still yield a line giving the reason, so judging reports refusals in words and
 * not as errors.
 */
#include "conformitystatements.h"

#include "fixednumber.h"
#include "precondition.h"
#include "reportsummary.h"
#include "ucchartjob.h"

#include <cmath>
#include <limits>

namespace
{

// Lengths in mm get three fixed decimals, zeros kept: 25 gives "25.000".
QString Length_Text(double length)
{
    return QString::number(length, 'f', 3);
}

// T at a length: T0 and T1 keep four decimals each, so T0 + T1 L with L to
// three decimals is stated to six, without trailing zeros.
QString Value_Text(double value)
{
    const QString text = Trimmed_Fixed_Number(value, 6);
    // A tiny negative value such as -0.0000001 rounds to zero at six decimals but can keep its
    // sign, and "-0" would look odd in a sentence.
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// An acceptance limit T - w with three significant digits, rounded towards
// zero: the zone stated is never wider than the one worked out.
QString Limit_Text(double value)
{
    // Zero and negative values have no logarithm to count digits by, and a value that is not
    // finite has no digits at all, so these skip the three-digit rounding.
    if (!std::isfinite(value) || value <= 0.0)
        return Value_Text(value);
    // The decimals that leave three significant digits: for 0.04567 the logarithm floors to -2,
    // giving 4 decimals and "0.0456"; for 12.39 it floors to 1, giving 1 decimal and "12.3". From
    // 100 upward it stays at 0 decimals, so whole digits are not cut: 1234.5 gives "1234".
    const int decimals = std::max(0, 2 - static_cast<int>(std::floor(std::log10(value))));
    const double scale = std::pow(10.0, decimals);
    // The tiny factor lifts a product that binary arithmetic left just short of a whole number:
    // 289.99999999999997 counts as 290, where a bare floor would lose a full last digit.
    const double shown = std::floor(value * scale * (1.0 + 1.0e-12)) / scale;
    return QString::number(shown, 'f', decimals);
}

// The sign is written in front in both directions, so a deviation cannot be mistaken for a
// magnitude. Zero, also negative zero, gets a plus because it is not below zero.
QString Deviation_Text(double deviation)
{
    return (deviation < 0.0 ? QStringLiteral("-") : QStringLiteral("+")) +
           Tolerance_Field_Text(std::fabs(deviation));
}

// Brings its own leading comma, because the sentence in Measured_Statement places it directly
// after the unit. Infinite degrees of freedom give an empty text, and the bracket there closes
// after uc.
QString Degrees_Of_Freedom_Part(double degrees_of_freedom)
{
    if (std::isinf(degrees_of_freedom))
        return QString();
    return QStringLiteral(", ν_eff = %1").arg(Degrees_Of_Freedom_Text(degrees_of_freedom));
}

// Why there is no acceptance zone: the guard band takes the whole tolerance.
QString No_Zone_Text(int rule, const TAcceptanceLimits& limits, const QString& unit)
{
    const QString band =
        rule == DECISION_SPECIFIC_RISK ? QStringLiteral("t·uc") : QStringLiteral("U");
    return QStringLiteral("no acceptance zone (%1 = %2 %3 ≥ T = %4 %3)")
        .arg(band, Uncertainty_Value_Text(limits.guard_band), unit, Value_Text(limits.tolerance));
}

QString Limits_At_Text(int rule, const TAcceptanceLimits& limits, double length,
                       const QString& unit)
{
    const QString at = QStringLiteral("at length %1 mm").arg(Length_Text(length));
    if (!limits.zone)
    {
        // "no acceptance zone at length 0.000 mm (U = ... ≥ T = ...)"
        QString text = No_Zone_Text(rule, limits, unit);
        // Finds the bracket that No_Zone_Text writes after "zone", so the length can go in front
        // of it. The two wordings depend on each other: a change to that text must keep the space
        // and the bracket.
        const int bracket = text.indexOf(QLatin1String(" ("));
        return text.insert(bracket, QLatin1Char(' ') + at);
    }
    // The simple acceptance limit is printed in the same form as T. The limits of the other rules
    // are cut towards zero, so that rounding cannot widen the zone.
    const QString limit =
        rule == DECISION_SIMPLE_ACCEPTANCE ? Value_Text(limits.limit) : Limit_Text(limits.limit);
    return QStringLiteral("±%1 %2 %3").arg(limit, unit, at);
}

// The rule's name inside a sentence.
QString Rule_Phrase(int rule)
{
    // A rule value that matches neither guarded rule is worded as simple acceptance.
    switch (rule)
    {
    case DECISION_GUARD_BAND:
        return QStringLiteral("guard band w = U");
    case DECISION_SPECIFIC_RISK:
        return QStringLiteral("guarded acceptance for a specific risk of 2.5 %");
    default:
        return QStringLiteral("simple acceptance");
    }
}

// Turns a chart's refusal message into a clause that can follow a colon: "No chart: the range is
// empty." becomes "the range is empty". A message without the prefix only loses its full stops.
QString Chart_Reason(const TUcChartData& chart)
{
    QString reason = chart.message;
    const QString prefix = QStringLiteral("No chart: ");
    if (reason.startsWith(prefix))
        reason = reason.mid(prefix.size());
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return reason;
}

double Truncated(double degrees_of_freedom)
{
    return Truncated_Degrees_Of_Freedom(degrees_of_freedom);
}

} // namespace

// The constants are copied even when the group has no tolerance, so has_tolerance must be tested
// before they are used, as the statement functions do.
TConformityChoice Group_Conformity(const TReportGroup& group)
{
    TConformityChoice choice;
    choice.has_tolerance = group.has_tolerance;
    choice.tolerance.constant = group.tolerance_constant;
    choice.tolerance.per_metre = group.tolerance_per_metre;
    choice.rule = group.decision_rule;
    return choice;
}

// Takes the sign off first and lets the tolerance parser read the magnitude, so deviations follow
// the same number format as tolerances: "-0.05" is read as 0.05 and then negated. On failure the
// deviation is 0 and the error is set; on success the error is left as it was.
bool Parse_Deviation(const QString& text, double* deviation, QString* error)
{
    STROVEL_REQUIRE(deviation);
    STROVEL_REQUIRE(error);
    *deviation = 0.0;
    QString trimmed = text.trimmed();
    const bool negative = trimmed.startsWith(QLatin1Char('-'));
    if (negative || trimmed.startsWith(QLatin1Char('+')))
        trimmed = trimmed.mid(1);
    double magnitude = 0.0;
    QString reason;
    // a sign only in front: "--1" and "+-1" are no deviations
    if (trimmed.startsWith(QLatin1Char('-')) || trimmed.startsWith(QLatin1Char('+')) ||
        !Parse_Tolerance_Value(trimmed, &magnitude, &reason))
    {
        *error = QStringLiteral("the deviation '%1' is not a number with at most %2 decimals, "
                                "such as -0.05.")
                     .arg(text.trimmed())
                     .arg(Tolerance_Decimals);
        return false;
    }
    *deviation = negative ? -magnitude : magnitude;
    return true;
}

// Splits at the first equals sign: "25=0.1" gives length 25 and deviation 0.1. Both outputs are 0
// after a failure, so the return value must be checked before they are used.
bool Parse_Measured(const QString& text, double* length, double* deviation, QString* error)
{
    STROVEL_REQUIRE(length);
    STROVEL_REQUIRE(deviation);
    STROVEL_REQUIRE(error);
    *length = 0.0;
    *deviation = 0.0;
    const int equals = text.indexOf(QLatin1Char('='));
    if (equals < 0)
    {
        *error = QStringLiteral("'%1' is not LENGTH=DEVIATION, such as 25=0.1.").arg(text);
        return false;
    }
    bool ok = false;
    const double read_length = text.left(equals).trimmed().toDouble(&ok);
    // The conversion also reads words such as "inf" and "nan" as numbers, hence the test for a
    // finite value besides the one for success.
    if (!ok || !std::isfinite(read_length) || read_length < 0.0)
    {
        *error = QStringLiteral("the length '%1' is not a number of mm from 0 upward.")
                     .arg(text.left(equals).trimmed());
        return false;
    }
    // The length is handed out only after the deviation has parsed, so a failure here does not
    // leave half a pair behind.
    if (!Parse_Deviation(text.mid(equals + 1), deviation, error))
        return false;
    *length = read_length;
    return true;
}

// Evaluates the uncertainty at the measured length itself and does not interpolate between points
// of the report's chart. When that fails, the result is not marked as known and carries a reason,
// which Measured_Statement puts into its sentence.
TMeasuredDeviation Measured_Deviation(const TBudget& budget, const TGroupCalculation& calculation,
                                      double length, double deviation, double probability)
{
    TMeasuredDeviation measured;
    measured.length = length;
    measured.deviation = deviation;
    // a range of this one length: the chart's evaluation, whatever the range
    TUcChartRange range;
    // The step is longer than the range, which leaves the start as the only point: for 25 mm the
    // range ends at 26 and the next step would be 35. The test for exactly one point below relies
    // on this.
    range.start = length;
    range.end = length + 1.0;
    range.increment = 10.0;
    range.report_length = length;
    TUcChartData chart = Calculate_Uc_Chart(budget, calculation, range);
    // The chart is calculated without being given the probability, so it is set here, before the
    // conformance points are taken from the chart.
    chart.probability = probability;
    if (!chart.message.isEmpty() || chart.points.size() != 1)
    {
        measured.reason = chart.message.isEmpty()
                              ? QStringLiteral("Uc cannot be worked out at this length")
                              : Chart_Reason(chart);
        return measured;
    }
    measured.point = Chart_Conformance_Points(chart).front();
    measured.known = true;
    return measured;
}

// Tests what a judgement needs in turn: a tolerance, a known uncertainty, and degrees of freedom
// that allow a coverage factor. The first one lacking ends the sentence with "not judged" and its
// reason, and leaves the probability as not a number. The measured point is used unscaled, so it
// must already be in the stated unit, like the tolerance and the deviation.
TMeasuredStatement Measured_Statement(const TConformityChoice& choice,
                                      const TMeasuredDeviation& measured, bool temperature)
{
    TMeasuredStatement statement;
    statement.measured = measured;
    // Not a number means no probability was worked out; 0 would read as certain nonconformance.
    statement.probability = std::numeric_limits<double>::quiet_NaN();
    const QString unit = Stated_Unit(temperature);
    const QString head =
        QStringLiteral("Measured deviation %1 %2 at length %3 mm")
            .arg(Deviation_Text(measured.deviation), unit, Length_Text(measured.length));
    if (!choice.has_tolerance)
    {
        statement.line = QStringLiteral("%1: not judged: the group has no tolerance").arg(head);
        return statement;
    }
    if (!measured.known)
    {
        statement.line = QStringLiteral("%1: not judged: %2").arg(head, measured.reason);
        return statement;
    }
    const TConformancePoint& point = measured.point;
    const double degrees_of_freedom = Truncated(point.degrees_of_freedom);
    // Set before the next test, so a statement refused for its degrees of freedom still carries
    // the tolerance at its length.
    statement.tolerance = Tolerance_At(choice.tolerance, measured.length);
    if (!Coverage_Factor_Exists(degrees_of_freedom))
    {
        statement.line = QStringLiteral("%1: not judged: ν_eff is below 1 there, so Uc has no "
                                        "law to state a probability by")
                             .arg(head);
        return statement;
    }
    statement.probability = Conformance_Probability(measured.deviation, point.uc,
                                                    degrees_of_freedom, statement.tolerance);
    statement.limits = Acceptance_Limits(choice.rule, statement.tolerance, point.expanded, point.uc,
                                         degrees_of_freedom);
    QString decision;
    // The probability needs only uc and the tolerance, while the decision needs valid limits, so a
    // sentence may state a probability and still leave the decision open.
    if (!statement.limits.valid)
    {
        decision = QStringLiteral("not decided: U is not stated there");
    }
    else
    {
        statement.accepted = Accepted(statement.limits, measured.deviation);
        const QString rule = Rule_Phrase(choice.rule);
        // The reason names what the deviation was compared with, as in "accepted under simple
        // acceptance: within the tolerance ±0.1 µm". A missing zone comes first, because then
        // there is no limit to quote.
        QString why;
        if (!statement.limits.zone)
            why = QStringLiteral("there is %1")
                      .arg(No_Zone_Text(choice.rule, statement.limits, unit));
        else if (choice.rule == DECISION_SIMPLE_ACCEPTANCE)
            why = QStringLiteral("%1 the tolerance ±%2 %3")
                      .arg(statement.accepted ? QStringLiteral("within") : QStringLiteral("beyond"),
                           Value_Text(statement.tolerance), unit);
        else
            why = QStringLiteral("%1 the acceptance limits ±%2 %3")
                      .arg(statement.accepted ? QStringLiteral("within") : QStringLiteral("beyond"),
                           Limit_Text(statement.limits.limit), unit);
        decision =
            QStringLiteral("%1 under %2: %3")
                .arg(statement.accepted ? QStringLiteral("accepted") : QStringLiteral("rejected"),
                     rule, why);
    }
    // All texts go in with one call, which fills the markers in a single pass, so a per cent sign
    // inside an inserted text is not taken for a marker. The unit's marker is used twice.
    statement.line =
        QStringLiteral("%1: probability of conformance %2 (T = ±%3 %4, uc = %5 %4%6); %7")
            .arg(head, Conformance_Probability_Text(statement.probability),
                 Value_Text(statement.tolerance), unit, Uncertainty_Value_Text(point.uc),
                 Degrees_Of_Freedom_Part(degrees_of_freedom), decision);
    return statement;
}

// Expects the chart to be at the same probability as the expanded uncertainty;
// Report_Conformity_Statements arranges that. The reporting length and the range are stated
// independently, so a refused chart still leaves the ratio at the reporting length in place.
// Without a tolerance it returns before anything is marked as stated, and the measured deviations
// are then not judged either.
TConformityStatements Conformity_Statements(const TConformityChoice& choice,
                                            const TExpandedUncertainty& expanded,
                                            double report_length, bool temperature,
                                            const TUcChartData& chart,
                                            const std::vector<TMeasuredDeviation>& measured)
{
    TConformityStatements statements;
    statements.choice = choice;
    statements.temperature = temperature;
    statements.report_length = report_length;
    if (!choice.has_tolerance)
        return statements;
    statements.stated = true;
    const QString unit = Stated_Unit(temperature);
    const int rule = choice.rule;
    statements.tolerance_line =
        QStringLiteral("Tolerance: T = %1; decision rule: %2")
            .arg(Tolerance_Text(choice.tolerance, unit), Decision_Rule_Text(rule));

    // at the reporting length, from the report's own U
    statements.report_tolerance = Tolerance_At(choice.tolerance, report_length);
    const QString at = QStringLiteral("at length %1 mm").arg(Length_Text(report_length));
    statements.report_tur = std::numeric_limits<double>::quiet_NaN();
    if (expanded.valid && expanded.stated)
    {
        // U and uc come in the calculation's own unit and must be scaled before they meet the
        // tolerance, which is in the stated unit. The chart's points further down are used without
        // scaling.
        const double scale = Stated_Scale(temperature);
        const double stated_u = expanded.expanded * scale;
        statements.report_tur = Test_Uncertainty_Ratio(statements.report_tolerance, stated_u);
        statements.report_limits =
            Acceptance_Limits(rule, statements.report_tolerance, stated_u, expanded.uc * scale,
                              expanded.effective_degrees_of_freedom);
        statements.tur_line =
            QStringLiteral("TUR %1: %2 (T = %3 %4, U = %5 %4)")
                .arg(at, Tur_Text(statements.report_tur), Value_Text(statements.report_tolerance),
                     unit, Uncertainty_Value_Text(stated_u));
    }
    else
    {
        statements.tur_line = QStringLiteral("TUR %1: not stated: U is not stated there").arg(at);
    }

    // over the range, from the chart
    const bool chart_refused = !chart.message.isEmpty();
    // Separates a refused chart, which has a reason to quote, from one that is still incomplete.
    // The test for points also protects the reads of the first and last point below.
    const bool chart_complete = !chart_refused && chart.complete && !chart.points.empty();
    if (chart_refused)
    {
        const QString reason = Chart_Reason(chart);
        statements.minimum_tur_line =
            QStringLiteral("Minimum TUR over the range: not stated: %1").arg(reason);
        statements.limits_line =
            QStringLiteral("Acceptance limits over the range: not stated: %1").arg(reason);
    }
    else if (!chart_complete)
    {
        statements.minimum_tur_line = QStringLiteral(
            "Minimum TUR over the range: not yet known: U is not yet known at every length");
        statements.limits_line = QStringLiteral("Acceptance limits over the range: not yet known: "
                                                "U is not yet known at every length");
    }
    else
    {
        const std::vector<TConformancePoint> points = Chart_Conformance_Points(chart);
        statements.range_start = points.front().length;
        statements.range_end = points.back().length;
        const QString range = QStringLiteral("%1 mm ≤ L ≤ %2 mm")
                                  .arg(Cmc_Length_Text(statements.range_start),
                                       Cmc_Length_Text(statements.range_end));
        statements.minimum_tur = Minimum_Tur(choice.tolerance, points);
        // The tolerance may grow with length, so the limits at each end are worked out from the
        // tolerance at that end and not from the one at the reporting length.
        const auto limits_at = [&](const TConformancePoint& point)
        {
            return Acceptance_Limits(rule, Tolerance_At(choice.tolerance, point.length),
                                     point.expanded, point.uc, Truncated(point.degrees_of_freedom));
        };
        statements.start_limits = limits_at(points.front());
        statements.end_limits = limits_at(points.back());
        // The range is stated as a whole or not at all: if the minimum or the limits at either end
        // are lacking, both lines say so and range_known is not set.
        if (!statements.minimum_tur.found || !statements.start_limits.valid ||
            !statements.end_limits.valid)
        {
            statements.minimum_tur_line =
                QStringLiteral("Minimum TUR over %1: not stated: U is not stated at every "
                               "length (ν_eff below 1)")
                    .arg(range);
            statements.limits_line =
                QStringLiteral("Acceptance limits over %1: not stated: U is not stated at every "
                               "length (ν_eff below 1)")
                    .arg(range);
        }
        else
        {
            statements.range_known = true;
            statements.minimum_tur_line = QStringLiteral("Minimum TUR over %1: %2 at length %3 mm")
                                              .arg(range, Tur_Text(statements.minimum_tur.tur),
                                                   Length_Text(statements.minimum_tur.length));
            QString limits =
                Limits_At_Text(rule, statements.start_limits, statements.range_start, unit);
            // With a single point both ends are the same length, and the second text would only
            // repeat the first.
            if (points.size() > 1)
                limits += QStringLiteral(", ") +
                          Limits_At_Text(rule, statements.end_limits, statements.range_end, unit);
            statements.limits_line = QStringLiteral("Acceptance limits: %1").arg(limits);
        }
    }

    // Each measured deviation carries its own evaluated point, so it is judged even when the chart
    // over the range was refused or is incomplete.
    for (const TMeasuredDeviation& deviation : measured)
        statements.measured.push_back(Measured_Statement(choice, deviation, temperature));
    return statements;
}

// Works out U from the report's sections, so that the statements rest on the same rows and
// correlations as the report. Sections that give no usable rows lead to an invalid uncertainty,
// and the ratio line then says that U is not stated.
TConformityStatements Report_Conformity_Statements(const TConformityChoice& choice,
                                                   const std::vector<TReportSection>& sections,
                                                   const std::vector<TRowCorrelation>& pairs,
                                                   double probability, double report_length,
                                                   const TUcChartData& chart,
                                                   const std::vector<TMeasuredDeviation>& measured)
{
    std::vector<TCoverageRow> rows;
    const TExpandedUncertainty expanded =
        Coverage_Rows(sections, Row_Degrees_Of_Freedom, &rows)
            ? Calculate_Expanded_Uncertainty(rows, probability, pairs)
            : Invalid_Expanded_Uncertainty(probability);
    // Works on a copy, so the caller's chart keeps its probability while U over the range and U at
    // the reporting length share one.
    TUcChartData at_probability = chart;
    at_probability.probability = probability;
    return Conformity_Statements(choice, expanded, report_length,
                                 Sections_Are_Temperature(sections), at_probability, measured);
}

// Gives the four group lines, then one line per measured deviation in the order they were passed
// in. Once stated is set, each branch of Conformity_Statements fills its lines, so none of the
// four is blank.
QStringList TConformityStatements::Lines() const
{
    QStringList lines;
    if (!stated)
        return lines;
    lines << tolerance_line << tur_line << minimum_tur_line << limits_line;
    for (const TMeasuredStatement& statement : measured)
        lines << statement.line;
    return lines;
}
