/*
 * Reads k, U, legends, CMC statements and acceptance limits off the Uc points and effective
 * degrees of freedom that TUcChartData holds. Nothing derived is stored: Chart_Coverage_Factors
 * works out k anew at each call, so a changed probability takes effect without computing the
 * points again. Two paths lead from there, Chart_Expanded_Points in the data's own unit for the
 * CMC statements, and Chart_Conformance_Points in the stated unit for the acceptance limits.
 * Fit_Uc_Chart alone writes to the data.
 */
#include "ucchartdata.h"

#include "interpolation.h"

#include <algorithm>
#include <cmath>

double Chart_Scale(const TUcChartData& data)
{
    return Stated_Scale(data.temperature);
}

QString Chart_Unit(const TUcChartData& data)
{
    return Stated_Unit(data.temperature);
}

std::vector<double> Chart_Coverage_Factors(const TUcChartData& data)
{
    std::vector<double> factors;
    factors.reserve(data.points.size());
    for (std::size_t i = 0; i < data.points.size(); ++i)
    {
        // Points and degrees of freedom belong together by index; a point beyond the end of the
        // second vector counts as known exactly.
        const double degrees_of_freedom = i < data.effective_degrees_of_freedom.size()
                                              ? data.effective_degrees_of_freedom[i]
                                              : Infinite_Degrees_Of_Freedom;
        factors.push_back(Expanded_Coverage_Factor(data.probability, degrees_of_freedom));
    }
    return factors;
}

std::vector<TCmcPoint> Chart_Expanded_Points(const TUcChartData& data)
{
    const std::vector<double> factors = Chart_Coverage_Factors(data);
    std::vector<TCmcPoint> points;
    points.reserve(data.points.size());
    // The factors have one entry for each point, so the index is valid in both. A NaN factor
    // carries through to a NaN U, which keeps the positions aligned with the points.
    for (std::size_t i = 0; i < data.points.size(); ++i)
        points.push_back(TCmcPoint{data.points[i].x, factors[i] * data.points[i].y});
    return points;
}

std::vector<double> Chart_Lengths_Without_Expanded(const TUcChartData& data)
{
    std::vector<double> lengths;
    for (std::size_t i = 0; i < data.points.size() && i < data.effective_degrees_of_freedom.size();
         ++i)
    {
        const double degrees_of_freedom = data.effective_degrees_of_freedom[i];
        // NaN is left out on purpose: it has no factor either, but it is not a value below 1,
        // which is what the texts built on this list say.
        if (!std::isnan(degrees_of_freedom) && !Coverage_Factor_Exists(degrees_of_freedom))
            lengths.push_back(data.points[i].x);
    }
    return lengths;
}

QString Chart_Expanded_Legend(const TUcChartData& data)
{
    const QString probability = Coverage_Probability_Text(data.probability);
    // Checked first: where a length has no k, neither a single k nor a plain probability would
    // describe the curve.
    if (!Chart_Lengths_Without_Expanded(data).empty())
        return QStringLiteral("U (p = %1, none where ν_eff < 1)").arg(probability);
    const std::vector<double> factors = Chart_Coverage_Factors(data);
    // Starts from the probability alone, so a chart without points at the two-sigma level is
    // already named "U (k = 2)". The small tolerance absorbs rounding in the stored probability.
    bool plain = std::fabs(data.probability - Coverage_Two_Sigma) < 1.0e-12;
    bool same = true;
    for (std::size_t i = 0; i < factors.size(); ++i)
    {
        if (i < data.effective_degrees_of_freedom.size() &&
            !std::isinf(Truncated_Degrees_Of_Freedom(data.effective_degrees_of_freedom[i])))
            plain = false;
        // Factors are compared as they are stated, so differences too small to be stated do not
        // count as a change along the range.
        if (!std::isfinite(factors[i]) ||
            Stated_Coverage_Factor(factors[i]) != Stated_Coverage_Factor(factors.front()))
            same = false;
    }
    if (plain)
        return QStringLiteral("U (k = 2)");
    // `same` is still true when there are no factors, so the second test protects front().
    if (same && !factors.empty())
        return QStringLiteral("U (k = %1, p = %2)")
            .arg(QString::number(Stated_Coverage_Factor(factors.front()), 'f', 2), probability);
    return QStringLiteral("U (p = %1)").arg(probability);
}

TCmcStatement Chart_Cmc(const TUcChartData& data, TCmcForm form)
{
    // Tested before `complete`, because a refused chart is incomplete too and would otherwise be
    // reported as not yet known.
    if (!data.message.isEmpty())
    {
        TCmcStatement statement;
        statement.form = form;
        statement.temperature = data.temperature;
        QString reason = data.message;
        const QString prefix = QStringLiteral("No chart: ");
        if (reason.startsWith(prefix))
            reason = reason.mid(prefix.size());
        // "No chart: linear and temperature items are mixed in the group." becomes "linear and
        // temperature items are mixed in the group", a reason that fits into a statement.
        while (reason.endsWith(QLatin1Char('.')))
            reason.chop(1);
        statement.message = reason;
        return statement;
    }
    if (!data.complete)
    {
        TCmcStatement statement;
        statement.form = form;
        statement.temperature = data.temperature;
        statement.message = QStringLiteral("U is not yet known at every length of the range");
        return statement;
    }
    const std::vector<double> without = Chart_Lengths_Without_Expanded(data);
    if (!without.empty())
    {
        TCmcStatement statement;
        statement.form = form;
        statement.temperature = data.temperature;
        statement.message =
            QStringLiteral("U is not stated where ν_eff is below 1: %1 of the %2 lengths, the "
                           "first at %3 mm")
                .arg(without.size())
                .arg(data.points.size())
                .arg(Cmc_Length_Text(*std::min_element(without.begin(), without.end())));
        return statement;
    }
    return Calculate_Cmc(Chart_Expanded_Points(data), form, data.temperature);
}

QStringList Chart_Cmc_Lines(const TUcChartData& data)
{
    return QStringList{Cmc_Text(Chart_Cmc(data, CMC_LINEAR)),
                       Cmc_Text(Chart_Cmc(data, CMC_ROOT_SUM_SQUARE))};
}

std::vector<TConformancePoint> Chart_Conformance_Points(const TUcChartData& data)
{
    const std::vector<double> factors = Chart_Coverage_Factors(data);
    const double scale = Chart_Scale(data);
    std::vector<TConformancePoint> points;
    points.reserve(data.points.size());
    for (std::size_t i = 0; i < data.points.size(); ++i)
    {
        TConformancePoint point;
        point.length = data.points[i].x;
        // Scaled once, here, and U is then built from the scaled value: 0.0005 mm becomes 0.5 µm,
        // and k = 2 gives U = 1 µm.
        point.uc = data.points[i].y * scale;
        point.expanded = factors[i] * point.uc;
        point.degrees_of_freedom = i < data.effective_degrees_of_freedom.size()
                                       ? data.effective_degrees_of_freedom[i]
                                       : Infinite_Degrees_Of_Freedom;
        points.push_back(point);
    }
    return points;
}

std::vector<TAcceptanceLimits> Chart_Acceptance_Limits(const TUcChartData& data)
{
    std::vector<TAcceptanceLimits> limits;
    // The result is empty here and not one entry per point, so check it before indexing it by
    // point.
    if (!data.has_tolerance)
        return limits;
    for (const TConformancePoint& point : Chart_Conformance_Points(data))
        limits.push_back(Acceptance_Limits(
            data.decision_rule, Tolerance_At(data.tolerance, point.length), point.expanded,
            point.uc, Truncated_Degrees_Of_Freedom(point.degrees_of_freedom)));
    return limits;
}

QString Chart_Tolerance_Legend(const TUcChartData&)
{
    return QStringLiteral("Tolerance T");
}

QString Chart_Acceptance_Legend(const TUcChartData& data)
{
    switch (data.decision_rule)
    {
    case DECISION_GUARD_BAND:
        return QStringLiteral("Acceptance limit T − U");
    case DECISION_SPECIFIC_RISK:
        return QStringLiteral("Acceptance limit T − t·uc");
    default:
        return QString();
    }
}

void Fit_Uc_Chart(TUcChartData* data)
{
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    // On a failed or non-finite fit the data keeps its former `fitted` and coefficients, so
    // whoever fits again must reset `fitted` first, as Merged_Lanes does.
    if (Quadratic_Fit(data->points, &a, &b, &c) && std::isfinite(a) && std::isfinite(b) &&
        std::isfinite(c))
    {
        data->fitted = true;
        data->a = a;
        data->b = b;
        data->c = c;
    }
}
