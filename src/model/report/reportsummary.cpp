/*
 * Turns a report's sections into the Uc line, the U line with k = 2 and each row's share of the
 * variance. Both lines take their number from Combined_Uncertainty, which has one path for
 * independent rows and one for correlated rows. The shares walk the sections themselves, and there
 * too an unsound section or a group row without a value gives no result instead of a partial one.
 * Nothing is kept between calls, so the statements agree only when each call gets the same
 * sections and pairs.
 */
#include "reportsummary.h"

#include "coverage.h"
#include "precondition.h"

#include <algorithm>
#include <cmath>

namespace
{

// The significant digits a number's text shows: "0.0050" two, "0.0001" one.
int Significant_Digits(const QString& number_text)
{
    int count = 0;
    bool leading = true;
    for (const QChar c : number_text)
    {
        if (!c.isDigit())
            continue;
        // Zeros count only after a nonzero digit: "0.0320" gives 3 and "0.0000" gives 0.
        if (leading && c == QLatin1Char('0'))
            continue;
        leading = false;
        ++count;
    }
    return count;
}

// Independent rows: the sums as the Uc line has always made them, so that U
// is exactly twice the Uc shown.
bool Root_Sum_Square_Uncertainty(const std::vector<TReportSection>& sections, double* uc)
{
    STROVEL_REQUIRE(uc);
    *uc = 0.0;
    // Floating-point addition depends on its order, so merging the two sums into one could change
    // the last bits of Uc.
    double constant_sum = 0.0;
    double length_dependent_sum = 0.0;
    for (const TReportSection& section : sections)
    {
        // Tested before variable sections are skipped, so an unsound variable section fails the
        // result too, although its rows never enter Uc.
        if (!Section_Is_Sound(section))
            return false;
        if (section.is_variable)
            continue;
        for (const TReportRow& row : section.rows)
        {
            if (!row.valid)
                return false;
            if (row.length_dependent)
                length_dependent_sum += row.value * row.value;
            else
                constant_sum += row.value * row.value;
        }
    }
    *uc = std::sqrt(constant_sum + length_dependent_sum);
    return true;
}

} // namespace

// --- Uc and U at the reporting length -------------------------------------------

bool Combined_Uncertainty(const std::vector<TReportSection>& sections,
                          const std::vector<TRowCorrelation>& pairs, double* uc)
{
    STROVEL_REQUIRE(uc);
    if (pairs.empty())
        return Root_Sum_Square_Uncertainty(sections, uc);
    *uc = 0.0;
    std::vector<TCoverageRow> rows;
    // The lookup is left empty because only Uc is wanted here, not its effective degrees of
    // freedom.
    if (!Coverage_Rows(sections, TDegreesOfFreedomLookup(), &rows))
        return false;
    *uc = Combined_Standard_Uncertainty(rows, pairs);
    return true;
}

bool Sections_Are_Temperature(const std::vector<TReportSection>& sections)
{
    // a group holds linear or temperature items, never both
    for (const TReportSection& section : sections)
    {
        // The first group section that has rows decides for the whole report; with none the answer
        // is false and the lines are in length units.
        if (!section.is_variable && !section.rows.empty())
            return section.rows.front().temperature;
    }
    return false;
}

QString Uc_Line_Text(const std::vector<TReportSection>& sections, double length,
                     const std::vector<TRowCorrelation>& pairs)
{
    const QString length_text = QString::number(length, 'f', 3);
    double uc = 0.0;
    if (!Combined_Uncertainty(sections, pairs, &uc))
        return QStringLiteral("Uc at length %1 mm: ERR").arg(length_text);
    const bool temperature = Sections_Are_Temperature(sections);
    // The rounded text, not uc itself, decides whether a second value follows: 0.00096 shows as
    // "0.0010", two digits, and gets none, while 0.00094 shows as "0.0009" and gets one.
    const QString uc_text = QString::number(uc, 'f', 4);
    QString line =
        QStringLiteral("Uc at length %1 mm: %2 %3")
            .arg(length_text, uc_text, temperature ? QStringLiteral("°C") : QStringLiteral("mm"));
    // The four decimals show a Uc of tens of nanometres as 0.0000 mm; the
    // text stays as it always was and the value follows as it is stated.
    if (uc > 0.0 && std::isfinite(uc) && Significant_Digits(uc_text) < 2)
        line += QStringLiteral(" (%1 %2)")
                    .arg(Uncertainty_Value_Text(uc * Stated_Scale(temperature)),
                         Stated_Unit(temperature));
    return line;
}

// The unit follows the caller's flag, whereas the Uc line asks Sections_Are_Temperature; both must
// agree or the two lines differ in unit.
QString Expanded_Uncertainty_Text(const std::vector<TReportSection>& sections, double length,
                                  bool temperature, const std::vector<TRowCorrelation>& pairs)
{
    const QString length_text = QString::number(length, 'f', 3);
    double uc = 0.0;
    if (!Combined_Uncertainty(sections, pairs, &uc))
        return QStringLiteral("U (k = 2) at length %1 mm: ERR").arg(length_text);

    // Doubles the unrounded uc, so a Uc that prints as 0.0000 mm still gives a usable U.
    return QStringLiteral("U (k = 2) at length %1 mm: %2 %3")
        .arg(length_text, Uncertainty_Value_Text(2.0 * uc * Stated_Scale(temperature)),
             Stated_Unit(temperature));
}

// --- contributions -------------------------------------------------------------

QString Correlated_Shares_Note()
{
    return QStringLiteral("Shares include half of each covariance; a negative share lowers Uc.");
}

TContributionData Calculate_Contributions(const std::vector<TReportSection>& sections,
                                          double length, const std::vector<TRowCorrelation>& pairs)
{
    TContributionData data;
    data.length = length;

    double sum = 0.0;
    bool any_row = false;
    for (std::size_t s = 0; s < sections.size(); ++s)
    {
        const TReportSection& section = sections[s];
        if (!Section_Is_Sound(section))
        {
            // Rows gathered from earlier sections are dropped, so a reason never stands beside a
            // partial list.
            data.contributions.clear();
            data.empty_reason =
                QStringLiteral("No shares: a group item of the report cannot be identified or "
                               "evaluated (ERR).");
            return data;
        }
        if (section.is_variable)
            continue;
        for (std::size_t r = 0; r < section.rows.size(); ++r)
        {
            const TReportRow& row = section.rows[r];
            if (!row.valid)
            {
                data.contributions.clear();
                data.empty_reason =
                    QStringLiteral("No shares: an item of the report cannot be evaluated (ERR).");
                return data;
            }
            any_row = true;
            TContribution contribution;
            contribution.component_name = section.component_name;
            contribution.item_name = row.name;
            contribution.identifier = section.identifier;
            // Both indexes are positions in the full input, variable sections counted, so a
            // contribution still leads back to its row after the sort.
            contribution.section_index = static_cast<int>(s);
            contribution.row_index = static_cast<int>(r);
            contribution.value = row.value;
            data.contributions.push_back(contribution);
            sum += row.value * row.value;
        }
    }

    // Kept apart from the zero check below, which an empty group would also meet, and then be told
    // that Uc is zero.
    if (!any_row)
    {
        data.empty_reason = QStringLiteral("No shares: no item of the group enters Uc.");
        return data;
    }
    // The sum is the divisor of the independent shares; squares that overflow to infinity are
    // caught here as well.
    if (!std::isfinite(sum) || !(sum > 0.0))
    {
        data.contributions.clear();
        data.empty_reason = std::isfinite(sum)
                                ? QStringLiteral("No shares: Uc is zero at this length.")
                                : QStringLiteral("No shares: Uc is not a finite number.");
        return data;
    }

    if (!pairs.empty())
    {
        // Each row's part of uc^2 is v_i sum_j r_ij v_j; the parts add to uc^2.
        std::vector<double> values;
        values.reserve(data.contributions.size());
        for (const TContribution& contribution : data.contributions)
            values.push_back(contribution.value);
        // The values must still be in table order, with variable sections left out, because the
        // pairs number the rows that way. Sorting earlier would tie coefficients to the wrong
        // rows.
        const std::vector<double> sums = Row_Covariance_Sums(values, pairs);
        double variance = 0.0;
        for (std::size_t i = 0; i < values.size(); ++i)
            variance += values[i] * sums[i];
        // A positive sum of squares is not enough here: values 3 and 3 with r = -1 give 9 + 9 - 18
        // = 0.
        if (!std::isfinite(variance) || !(variance > 0.0))
        {
            data.contributions.clear();
            data.empty_reason = std::isfinite(variance)
                                    ? QStringLiteral("No shares: Uc is zero at this length.")
                                    : QStringLiteral("No shares: Uc is not a finite number.");
            return data;
        }
        // Values 3 and 1 with r = -0.5 have sums 2.5 and -0.5, so parts 7.5 and -0.5 of a variance
        // of 7; the shares are about 1.071 and -0.071 and still add to 1.
        for (std::size_t i = 0; i < values.size(); ++i)
            data.contributions[i].share = values[i] * sums[i] / variance;
        data.note = Correlated_Shares_Note();
    }
    else
    {
        // Values 3 and 4 give 9 / 25 = 0.36 and 16 / 25 = 0.64.
        for (TContribution& contribution : data.contributions)
            contribution.share = contribution.value * contribution.value / sum;
    }
    // Ordered by signed share, so negative shares come last however large they are. Equal shares
    // keep their table order only because the sort is stable.
    std::stable_sort(data.contributions.begin(), data.contributions.end(),
                     [](const TContribution& a, const TContribution& b)
                     { return a.share > b.share; });
    return data;
}

QString Share_Text(double share)
{
    // Each share is rounded on its own, so the texts need not add to 100: three equal shares show
    // as 33.3 % each.
    return QStringLiteral("%1 %").arg(QString::number(share * 100.0, 'f', 1));
}

QString Contribution_Label(const TContribution& contribution)
{
    return QStringLiteral("%1 - %2").arg(contribution.component_name, contribution.item_name);
}
