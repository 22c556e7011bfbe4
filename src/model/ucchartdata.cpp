/*
 * Turns a report's sections and a budget into the figures and texts of the uncertainty charts: Uc
 * and U at one length, each item's share of Uc, overdue calibrations, and Uc with U along a range
 * of lengths. For the curve, TUcChartJob computes one length per Step and gathers points and
 * effective degrees of freedom in a TUcChartData, which the Chart_ functions turn into U, a legend
 * and CMC statements. TUcChartRun drives such a job on its own thread, either as it is or split
 * into interleaved lanes whose results Merged_Lanes puts back in order, and Latest hands out
 * copies under a mutex. What cannot be computed travels as a message in the data, with the points
 * or contributions cleared.
 */
#include "ucchartdata.h"

#include "interpolation.h"
#include "precondition.h"

#include <QLocale>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>

namespace
{

// The messages of the range check are log lines; on the chart they stand alone.
QString Without_Error_Prefix(const QString& text)
{
    // A text without the prefix comes back unchanged, so callers need not know which kind they
    // hold.
    const QString prefix = QStringLiteral("ERR:  ");
    return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

// The significant digits a number's text shows: "0.0050" two, "0.0001" one.
int Significant_Digits(const QString& number_text)
{
    // Zeros count only after the first other digit, and the decimal point is passed over; in
    // "0.0050" the 5 and the last 0 count. A text of zeros alone, such as "0.0000", gives 0.
    int count = 0;
    bool leading = true;
    for (const QChar c : number_text)
    {
        if (!c.isDigit())
            continue;
        if (leading && c == QLatin1Char('0'))
            continue;
        leading = false;
        ++count;
    }
    return count;
}

} // namespace

// --- Uc and U at the reporting length -------------------------------------------

bool Combined_Uncertainty(const std::vector<TReportSection>& sections, double* uc)
{
    // False means that Uc cannot be stated, and uc is then left at 0, so callers must look at the
    // return value before the number. Sections without any group row give true with a Uc of 0.
    STROVEL_REQUIRE(uc);
    *uc = 0.0;
    // Summed as the Uc line sums them, so that U is exactly twice the Uc shown.
    double constant_sum = 0.0;
    double length_dependent_sum = 0.0;
    for (const TReportSection& section : sections)
    {
        // Checked before variable sections are skipped, so an unsound variable section makes Uc
        // fail as well.
        if (!Section_Is_Sound(section))
            return false;
        if (section.is_variable)
            continue;
        for (const TReportRow& row : section.rows)
        {
            if (!row.valid)
                return false;
            if (row.expression_type_text == QLatin1String("Constant"))
                constant_sum += row.value * row.value;
            else
                length_dependent_sum += row.value * row.value;
        }
    }
    *uc = std::sqrt(constant_sum + length_dependent_sum);
    return true;
}

// The first group section that has rows decides, by its first row; without one the answer is false
// and the texts use the linear unit.
bool Sections_Are_Temperature(const std::vector<TReportSection>& sections)
{
    // a group holds linear or temperature items, never both
    for (const TReportSection& section : sections)
    {
        if (!section.is_variable && !section.rows.empty())
            return section.rows.front().temperature;
    }
    return false;
}

// Gives the line with ERR in place of the value when Combined_Uncertainty fails. The unit comes
// from the sections themselves, whereas Expanded_Uncertainty_Text is told it by its caller.
QString Uc_Line_Text(const std::vector<TReportSection>& sections, double length)
{
    const QString length_text = QString::number(length, 'f', 3);
    double uc = 0.0;
    if (!Combined_Uncertainty(sections, &uc))
        return QStringLiteral("Uc at length %1 mm: ERR").arg(length_text);
    const bool temperature = Sections_Are_Temperature(sections);
    const QString uc_text = QString::number(uc, 'f', 4);
    // A Uc of 0.00004 mm prints as 0.0000, which shows no significant digit, so the stated value
    // is added in brackets; 0.0123 shows three and stays alone. The test is on the rounded text,
    // since rounding is what loses the digits.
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

// The factor here is a fixed 2, whatever the degrees of freedom of the rows; the factor that
// depends on them is used for the curve in Chart_Coverage_Factors.
QString Expanded_Uncertainty_Text(const std::vector<TReportSection>& sections, double length,
                                  bool temperature)
{
    const QString length_text = QString::number(length, 'f', 3);
    double uc = 0.0;
    if (!Combined_Uncertainty(sections, &uc))
        return QStringLiteral("U (k = 2) at length %1 mm: ERR").arg(length_text);

    return QStringLiteral("U (k = 2) at length %1 mm: %2 %3")
        .arg(length_text, Uncertainty_Value_Text(2.0 * uc * Stated_Scale(temperature)),
             Stated_Unit(temperature));
}

// --- contributions -------------------------------------------------------------

TContributionData Calculate_Contributions(const std::vector<TReportSection>& sections,
                                          double length)
{
    // Two passes are needed: the first collects the rows and the sum of their squares, the second
    // divides each square by that sum. Values 3 and 4 give a sum of 25 and shares of 0.36 and
    // 0.64. One bad section or row clears the whole list, because shares of an incomplete sum
    // would be wrong for the other rows too.
    TContributionData data;
    data.length = length;

    double sum = 0.0;
    bool any_row = false;
    for (std::size_t s = 0; s < sections.size(); ++s)
    {
        const TReportSection& section = sections[s];
        if (!Section_Is_Sound(section))
        {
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
            // The indexes count through the sections and rows as passed in, variable sections
            // included, so a contribution still leads back to its report row after the sort below.
            contribution.section_index = static_cast<int>(s);
            contribution.row_index = static_cast<int>(r);
            contribution.value = row.value;
            data.contributions.push_back(contribution);
            sum += row.value * row.value;
        }
    }

    if (!any_row)
    {
        data.empty_reason = QStringLiteral("No shares: no item of the group enters Uc.");
        return data;
    }
    // Guards the division: a sum of 0 would give shares that are not numbers, and squares can
    // overflow to infinity although the values themselves are finite, as with 1e200.
    if (!std::isfinite(sum) || !(sum > 0.0))
    {
        data.contributions.clear();
        data.empty_reason = std::isfinite(sum)
                                ? QStringLiteral("No shares: Uc is zero at this length.")
                                : QStringLiteral("No shares: Uc is not a finite number.");
        return data;
    }

    for (TContribution& contribution : data.contributions)
        contribution.share = contribution.value * contribution.value / sum;
    // Largest share first; the stable sort keeps rows of equal share in the order of the report.
    std::stable_sort(data.contributions.begin(), data.contributions.end(),
                     [](const TContribution& a, const TContribution& b)
                     { return a.share > b.share; });
    return data;
}

// Takes a fraction, not a percentage: 0.364 becomes "36.4 %".
QString Share_Text(double share)
{
    return QStringLiteral("%1 %").arg(QString::number(share * 100.0, 'f', 1));
}

// Both names go in through a single arg call, so a component name that happens to contain "%2" is
// not taken for the place of the item name.
QString Contribution_Label(const TContribution& contribution)
{
    return QStringLiteral("%1 - %2").arg(contribution.component_name, contribution.item_name);
}

// --- overdue calibrations --------------------------------------------------------

QDate Calibration_Due_Date(const QString& text)
{
    // An empty text or one that does not parse, anything unlike "Mar 5 2024", gives an invalid
    // date, which Calibration_Overdue treats as not overdue.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QDate();
    // the budget's dates are written with English month names on every machine
    return QLocale::c().toDate(trimmed, QStringLiteral("MMM d yyyy"));
}

// The comparison is strict: a calibration due today is not yet overdue. due_date may be null and
// is written only when the result is true.
bool Calibration_Overdue(const QString& due_date_text, const QDate& today, QDate* due_date)
{
    const QDate due = Calibration_Due_Date(due_date_text);
    if (!due.isValid() || !today.isValid() || !(due < today))
        return false;
    if (due_date)
        *due_date = due;
    return true;
}

QString Overdue_Text(const QDate& due_date)
{
    return QStringLiteral("Calibration due since %1")
        .arg(QLocale::c().toString(due_date, QStringLiteral("MMM d yyyy")));
}

// An identifier that is not named or not found gives an empty text, the same as one without a due
// date, so the result can go straight to Calibration_Overdue.
QString Identifier_Due_Date(const TBudgetData& budget, const QString& component_name,
                            const QString& identifier_name)
{
    if (identifier_name.isEmpty())
        return QString();
    const int component_id = budget.Component_Index(component_name);
    if (component_id < 0)
        return QString();
    const int index = budget.Instance_Index(component_id, identifier_name);
    if (index < 0)
        return QString();
    return budget.Instance(component_id, index).calibration_due_date;
}

// An unknown component or item counts as not being a temperature.
bool Item_Is_Temperature(const TBudgetData& budget, const QString& component_name,
                         const QString& item_name)
{
    const int component_id = budget.Component_Index(component_name);
    if (component_id < 0)
        return false;
    const int index = budget.Item_Index(component_id, item_name);
    if (index < 0)
        return false;
    return TBudget::Is_Temperature(budget.Item(component_id, index).expression_type);
}

// --- Uc against length -----------------------------------------------------------

double Chart_Scale(const TUcChartData& data)
{
    return Stated_Scale(data.temperature);
}

QString Chart_Unit(const TUcChartData& data)
{
    return Stated_Unit(data.temperature);
}

// Gives exactly one factor per point, which lets Chart_Expanded_Points index both lists together.
// A point without a degrees of freedom entry is taken as infinite.
std::vector<double> Chart_Coverage_Factors(const TUcChartData& data)
{
    std::vector<double> factors;
    factors.reserve(data.points.size());
    for (std::size_t i = 0; i < data.points.size(); ++i)
    {
        const double degrees_of_freedom = i < data.effective_degrees_of_freedom.size()
                                              ? data.effective_degrees_of_freedom[i]
                                              : Infinite_Degrees_Of_Freedom;
        factors.push_back(Expanded_Coverage_Factor(data.probability, degrees_of_freedom));
    }
    return factors;
}

// U at each length is that length's own factor times its Uc, so the factor may change along the
// curve. The values stay unscaled; Chart_Scale is not applied here.
std::vector<TCmcPoint> Chart_Expanded_Points(const TUcChartData& data)
{
    const std::vector<double> factors = Chart_Coverage_Factors(data);
    std::vector<TCmcPoint> points;
    points.reserve(data.points.size());
    for (std::size_t i = 0; i < data.points.size(); ++i)
        points.push_back(TCmcPoint{data.points[i].x, factors[i] * data.points[i].y});
    return points;
}

// A degrees of freedom that is not a number is left out, because these lengths are reported to the
// reader as having ν_eff below 1, which would not be true of it.
std::vector<double> Chart_Lengths_Without_Expanded(const TUcChartData& data)
{
    std::vector<double> lengths;
    for (std::size_t i = 0; i < data.points.size() && i < data.effective_degrees_of_freedom.size();
         ++i)
    {
        const double degrees_of_freedom = data.effective_degrees_of_freedom[i];
        if (!std::isnan(degrees_of_freedom) && !Coverage_Factor_Exists(degrees_of_freedom))
            lengths.push_back(data.points[i].x);
    }
    return lengths;
}

// The wording follows how uniform the factors are: lengths without a factor are named first, then
// the plain k = 2, then one common k, and otherwise only the probability is given.
QString Chart_Expanded_Legend(const TUcChartData& data)
{
    const QString probability = Coverage_Probability_Text(data.probability);
    if (!Chart_Lengths_Without_Expanded(data).empty())
        return QStringLiteral("U (p = %1, none where ν_eff < 1)").arg(probability);
    const std::vector<double> factors = Chart_Coverage_Factors(data);
    // k = 2 is stated only for the two-sigma probability with infinite degrees of freedom at each
    // listed length; the small tolerance absorbs rounding in a probability that was computed or
    // parsed.
    bool plain = std::fabs(data.probability - Coverage_Two_Sigma) < 1.0e-12;
    bool same = true;
    for (std::size_t i = 0; i < factors.size(); ++i)
    {
        if (i < data.effective_degrees_of_freedom.size() &&
            !std::isinf(Truncated_Degrees_Of_Freedom(data.effective_degrees_of_freedom[i])))
            plain = false;
        // Factors are compared as they are stated, after rounding, so tiny differences that the
        // legend could not show do not prevent a common k. A factor that is not finite rules out a
        // common k.
        if (!std::isfinite(factors[i]) ||
            Stated_Coverage_Factor(factors[i]) != Stated_Coverage_Factor(factors.front()))
            same = false;
    }
    if (plain)
        return QStringLiteral("U (k = 2)");
    if (same && !factors.empty())
        return QStringLiteral("U (k = %1, p = %2)")
            .arg(QString::number(Stated_Coverage_Factor(factors.front()), 'f', 2), probability);
    return QStringLiteral("U (p = %1)").arg(probability);
}

// A CMC must hold over the whole range, so a chart with a message, an incomplete one and one with
// lengths lacking U each give a statement carrying only the reason. The message is tested first
// because a failed chart is also incomplete and its own reason says more.
TCmcStatement Chart_Cmc(const TUcChartData& data, TCmcForm form)
{
    if (!data.message.isEmpty())
    {
        TCmcStatement statement;
        statement.form = form;
        statement.temperature = data.temperature;
        // The reason is placed inside another text, so the chart's opening words and the closing
        // full stop come off: "No chart: linear and temperature items are mixed in the group."
        // keeps only the middle.
        QString reason = data.message;
        const QString prefix = QStringLiteral("No chart: ");
        if (reason.startsWith(prefix))
            reason = reason.mid(prefix.size());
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

// Results whose component or item is not found are passed over and the next one is tried. An empty
// item name matches the component's first item.
bool Group_Is_Temperature(const TBudgetData& budget, const TGroupCalculation& calculation)
{
    // Linear and temperature items never share a reported group, so the
    // first group item decides.
    for (const TGroupItemResult& result : calculation.group_results)
    {
        const int component_id = budget.Component_Index(result.component_name);
        if (component_id < 0)
            continue;
        const int count = budget.Item_Count(component_id);
        for (int i = 0; i < count; ++i)
        {
            const TComponentItem item = budget.Item(component_id, i);
            if (result.component_item_name.isEmpty() || item.name == result.component_item_name)
                return TBudget::Is_Temperature(item.expression_type);
        }
    }
    return false;
}

TUcChartJob::TUcChartJob(const TBudget& charted, const TGroupCalculation& source,
                         const TUcChartRange& range)
    : budget(charted), calculation(budget)
{
    // No log sink: the Log page shows the report, and only the report.
    calculation.global_variables = source.global_variables;
    // The calculation works on the job's own budget but keeps the selection made in the source, so
    // the curve covers the same group and variables as the report.
    calculation.group_results = source.group_results;
    calculation.variable_results = source.variable_results;

    data.range = range;
    data.temperature = Group_Is_Temperature(budget, calculation);
    QString error;
    // A range that is refused leaves the job with a message and no lengths; the constructor does
    // not throw for it.
    if (!Export_Lengths(range.start, range.end, range.increment, &data.lengths, &error))
    {
        data.lengths.clear();
        data.message = QStringLiteral("No chart: %1").arg(Without_Error_Prefix(error));
        return;
    }
    export_data.Clear_Export();
}

TUcChartJob::TUcChartJob(const TUcChartJob& source, std::size_t first, std::size_t stride)
    : budget(source.budget), calculation(budget), data(source.data), first_length(first),
      length_stride(stride)
{
    // The stride divides in Lane_Length_Count, so it must not be 0. The source must not have
    // stepped yet, since its data is copied and any points in it would not belong to this lane.
    STROVEL_REQUIRE(stride > 0);
    STROVEL_REQUIRE(source.next_length == 0);
    calculation.global_variables = source.calculation.global_variables;
    calculation.group_results = source.calculation.group_results;
    calculation.variable_results = source.calculation.variable_results;
    export_data.Clear_Export();
}

// Lane first of stride lanes computes the lengths first, first + stride, first + 2 stride and so
// on; with one lane for each value below stride, every length is computed exactly once.
std::unique_ptr<TUcChartJob> TUcChartJob::Lane(std::size_t first, std::size_t stride) const
{
    return std::unique_ptr<TUcChartJob>(new TUcChartJob(*this, first, stride));
}

std::size_t TUcChartJob::Lane_Length_Count() const
{
    // Division rounded up: 10 lengths in 4 lanes give 3, 3, 2 and 2. The comparison comes first
    // because the unsigned subtraction would wrap for a lane that starts past the end.
    const std::size_t count = data.lengths.size();
    return count > first_length ? (count - first_length + length_stride - 1) / length_stride : 0;
}

// Writes nothing when the fit fails or a coefficient is not finite, so fitted must be false
// beforehand.
void Fit_Uc_Chart(TUcChartData* data)
{
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    if (Quadratic_Fit(data->points, &a, &b, &c) && std::isfinite(a) && std::isfinite(b) &&
        std::isfinite(c))
    {
        data->fitted = true;
        data->a = a;
        data->b = b;
        data->c = c;
    }
}

// Computes one length per call, so a caller can look for a cancel or show progress in between.
// Both failure exits leave next_length as it was: Next_Length_Index then still names the length
// that failed, which Run_Lanes and Merged_Lanes rely on.
void TUcChartJob::Step()
{
    if (Finished())
        return;
    // Must come once, before the first length is exported.
    if (next_length == 0)
        calculation.Begin_Export();
    if (!calculation.Export_Length(data.lengths[Next_Length_Index()], export_data))
    {
        data.points.clear();
        data.message =
            QStringLiteral("No chart: linear and temperature items are mixed in the group.");
        return;
    }
    if (!calculation.problems.empty())
    {
        // The export would refuse this group: a curve would look sound.
        data.points.clear();
        data.message = QStringLiteral("No chart: %1")
                           .arg(Without_Error_Prefix(calculation.problems.front().Message()));
        return;
    }
    ++next_length;
    // Only marked here, not recomputed: Update_Points goes through the whole export, so it is left
    // until Data is asked for or the last length is done.
    points_current = false;
    if (next_length == Lane_Length_Count())
    {
        Update_Points();
        data.complete = true;
        // In a lane this fits only the lane's own lengths; Merged_Lanes drops that fit and makes
        // one over all the points.
        Fit_Uc_Chart(&data);
    }
}

void TUcChartJob::Run_To_End()
{
    while (!Finished())
        Step();
}

void TUcChartJob::Update_Points()
{
    // Uc has to be calculated before the points are read, and the points before the degrees of
    // freedom, whose list takes its size from them.
    export_data.Calculate_Export_Uc();
    data.points = export_data.Points();
    Update_Degrees_Of_Freedom();
    points_current = true;
}

void TUcChartJob::Update_Degrees_Of_Freedom()
{
    std::vector<const TExportSeries*> group_series;
    bool any_finite = false;
    for (const TExportSeries& series : export_data.Series())
    {
        if (series.is_variable)
            continue;
        group_series.push_back(&series);
        any_finite = any_finite || !std::isinf(series.degrees_of_freedom);
    }
    // Filled with infinity for each point first, so the list has the length of the points even
    // when the early return below is taken.
    data.effective_degrees_of_freedom.assign(data.points.size(), Infinite_Degrees_Of_Freedom);
    // the usual budget of contributors known exactly has nothing to add up
    if (!any_finite)
        return;

    std::vector<TCoverageRow> rows(group_series.size());
    for (std::size_t i = 0; i < data.points.size(); ++i)
    {
        for (std::size_t s = 0; s < group_series.size(); ++s)
        {
            const TExportSeries& series = *group_series[s];
            // A series with no value at this length contributes 0 there. The rows are reused from
            // one length to the next, so each field must be set again each time.
            rows[s].value = i < series.values.size() ? series.values[i] : 0.0;
            rows[s].degrees_of_freedom = series.degrees_of_freedom;
        }
        // Two equal contributions, one with 10 degrees of freedom and one known exactly, give 4 /
        // (1 / 10) = 40 by the Welch-Satterthwaite formula. As the values change with length, so
        // does the result.
        data.effective_degrees_of_freedom[i] = Welch_Satterthwaite(rows);
    }
}

// Brings the points up to date if a Step has moved on since, so even a reader changes the job and
// needs the same lock as Step when threads share it. After a failure nothing is recomputed, and
// the points stay cleared.
const TUcChartData& TUcChartJob::Data()
{
    if (!points_current && data.message.isEmpty())
        Update_Points();
    return data;
}

TUcChartRun::TUcChartRun(std::unique_ptr<TUcChartJob> chart_job, std::function<void()> callback,
                         int threads)
    : job(std::move(chart_job)), progressed(std::move(callback))
{
    STROVEL_REQUIRE(job);
    STROVEL_REQUIRE(threads > 0);
    // Set before the thread starts, so Latest has the lengths and any message of a refused range
    // from the beginning.
    latest = job->Data();
    // Lanes can be cut only from a job that has not stepped. There are never more of them than
    // lengths, so no lane is empty.
    if (!job->Finished() && job->Lengths_Done() == 0)
        thread_count = std::min(threads, job->Length_Count());
    // Started last, since Run uses the members set above.
    thread = std::thread(&TUcChartRun::Run, this);
}

int TUcChartRun::Default_Threads()
{
    return TGroupCalculation::Default_Threads();
}

// Sets the flag first, then waits for the length being computed to end. The callback runs on this
// thread, so it must not destroy the run: the thread would be joining itself.
TUcChartRun::~TUcChartRun()
{
    cancelled = true;
    thread.join();
}

void TUcChartRun::Run()
{
    if (thread_count > 1)
        Run_Lanes();
    else
        Run_Alone();
    // The closing call of the callback is made here for both ways of running, and is left out
    // after a cancel.
    completion.End(
        [this]()
        {
            if (!cancelled && progressed)
                progressed();
        });
}

void TUcChartRun::Run_Alone()
{
    using clock = std::chrono::steady_clock;
    auto last_shown = clock::now();
    while (!cancelled && !job->Finished())
    {
        job->Step();
        // The final state is stored whatever the time since the last one; the callback for it is
        // left to Run. The callback is made after the lock is released, so it may call Latest.
        if (job->Finished() || clock::now() - last_shown >= std::chrono::milliseconds(100))
        {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                latest = job->Data();
            }
            last_shown = clock::now();
            if (!cancelled && !job->Finished() && progressed)
                progressed();
        }
    }
}

void TUcChartRun::Run_Lanes()
{
    using clock = std::chrono::steady_clock;
    const std::size_t lane_count = static_cast<std::size_t>(thread_count);
    // The job itself does not step in this mode. It stays the unchanged source that the lanes copy
    // from, at the same time and without a lock.
    const TUcChartData base = job->Data();
    lanes.resize(lane_count);
    lane_mutexes = std::make_unique<std::mutex[]>(lane_count);

    // No lane goes past the first length found to fail: what the job alone
    // would report is the failure at the smallest length, so every length
    // before it is still computed.
    std::atomic<std::size_t> first_failure{std::numeric_limits<std::size_t>::max()};
    std::mutex lanes_done_mutex;
    std::condition_variable lane_finished;
    std::size_t lanes_done = 0;
    std::vector<std::thread> workers;
    workers.reserve(lane_count);
    for (std::size_t k = 0; k < lane_count; ++k)
    {
        workers.emplace_back(
            [&, k]()
            {
                {
                    // the snapshot is copied on the lane's own thread
                    std::unique_ptr<TUcChartJob> lane = job->Lane(k, lane_count);
                    // Taken only once the copy is made, so that Merged_Lanes is not held up by it;
                    // until then it finds an empty slot.
                    const std::lock_guard<std::mutex> lock(lane_mutexes[k]);
                    lanes[k] = std::move(lane);
                }
                for (;;)
                {
                    // Held for one length and released at the end of each turn, which gives
                    // Merged_Lanes its chance to read the lane between two steps.
                    const std::lock_guard<std::mutex> lock(lane_mutexes[k]);
                    TUcChartJob& lane = *lanes[k];
                    // With 4 lanes and a failure at index 5, the lane whose next index is 3 still
                    // computes it and then stops at 7.
                    if (cancelled || lane.Finished() || lane.Next_Length_Index() > first_failure)
                        break;
                    lane.Step();
                    if (lane.Finished() && !lane.Data().message.isEmpty())
                    {
                        const std::size_t failed = lane.Next_Length_Index();
                        std::size_t known = first_failure.load();
                        // Lowers first_failure to the smallest index seen. When another lane
                        // changed it in between, the exchange reloads known and the comparison is
                        // made again.
                        while (failed < known &&
                               !first_failure.compare_exchange_weak(known, failed))
                        {
                        }
                    }
                }
                {
                    // Counted under the mutex the waiting thread uses, so the last lane's notice
                    // cannot fall between its test and its wait.
                    const std::lock_guard<std::mutex> lock(lanes_done_mutex);
                    ++lanes_done;
                }
                lane_finished.notify_all();
            });
    }

    auto last_shown = clock::now();
    for (;;)
    {
        std::unique_lock<std::mutex> lock(lanes_done_mutex);
        // short waits, so that a cancel is seen soon
        const bool all_done = lane_finished.wait_for(lock, std::chrono::milliseconds(20),
                                                     [&]() { return lanes_done == lane_count; });
        lock.unlock();
        if (all_done || cancelled)
            break;
        if (clock::now() - last_shown < std::chrono::milliseconds(100))
            continue;
        // Merged before the data mutex is taken, so Latest waits for no more than a move.
        TUcChartData merged = Merged_Lanes(base);
        {
            const std::lock_guard<std::mutex> data_lock(mutex);
            latest = std::move(merged);
        }
        last_shown = clock::now();
        if (!cancelled && progressed)
            progressed();
    }
    // The workers hold references to the locals of this method, so they must have ended before it
    // returns, also after a cancel. Joining them also makes the merge below see their last
    // lengths.
    for (std::thread& worker : workers)
        worker.join();
    if (!cancelled)
    {
        TUcChartData merged = Merged_Lanes(base);
        const std::lock_guard<std::mutex> data_lock(mutex);
        latest = std::move(merged);
    }
}

// Callable while the lanes are still running: it first copies each lane's state under that lane's
// mutex and then works on the copies alone. The copies may be of slightly different moments, which
// the gap test further down allows for.
TUcChartData TUcChartRun::Merged_Lanes(const TUcChartData& base)
{
    const std::size_t lane_count = lanes.size();
    std::vector<TUcChartData> lane_data(lane_count);
    std::vector<std::size_t> next_index(lane_count, 0);
    std::vector<bool> lane_finished(lane_count, false);
    for (std::size_t k = 0; k < lane_count; ++k)
    {
        const std::lock_guard<std::mutex> lock(lane_mutexes[k]);
        if (!lanes[k])
        {
            // Its first length is still open, so it holds back any failure at a later index.
            next_index[k] = k; // not started
            continue;
        }
        lane_data[k] = lanes[k]->Data();
        next_index[k] = lanes[k]->Next_Length_Index();
        lane_finished[k] = lanes[k]->Finished();
    }

    TUcChartData merged = base;
    merged.points.clear();
    merged.effective_degrees_of_freedom.clear();
    merged.complete = false;
    merged.fitted = false;
    const std::size_t count = merged.lengths.size();

    // A failure is the chart's once every length before it is done.
    std::size_t failure = count;
    for (std::size_t k = 0; k < lane_count; ++k)
    {
        if (!lane_data[k].message.isEmpty())
            failure = std::min(failure, next_index[k]);
    }
    if (failure < count)
    {
        bool before_done = true;
        for (std::size_t k = 0; k < lane_count; ++k)
        {
            // An unfinished lane that has yet to pass the failure could still fail earlier, and
            // the message would then change from one display to the next.
            if (!lane_finished[k] && next_index[k] < failure)
                before_done = false;
        }
        if (before_done)
        {
            // Index i belongs to lane i % lane_count: with 4 lanes, a failure at 6 is lane 2's.
            merged.message = lane_data[failure % lane_count].message;
            return merged;
        }
    }

    for (std::size_t i = 0; i < count; ++i)
    {
        const TUcChartData& lane = lane_data[i % lane_count];
        const std::size_t position = i / lane_count;
        // Stops at the first length not yet computed, so the partial curve has no holes. If 3
        // lanes have 2, 1 and 2 points, indexes 0 to 3 are taken; index 4 is missing from lane 1,
        // and the finished index 5 waits.
        if (position >= lane.points.size() || position >= lane.effective_degrees_of_freedom.size())
            break;
        merged.points.push_back(lane.points[position]);
        merged.effective_degrees_of_freedom.push_back(lane.effective_degrees_of_freedom[position]);
    }
    if (merged.points.size() == count && count > 0)
    {
        merged.complete = true;
        Fit_Uc_Chart(&merged);
    }
    return merged;
}

// Returns a copy, since the run's thread may replace latest at any moment.
TUcChartData TUcChartRun::Latest() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return latest;
}

// The same job without a thread: it blocks the caller until the last length or the first failure,
// which is then found in the message of the result.
TUcChartData Calculate_Uc_Chart(const TBudget& budget, const TGroupCalculation& calculation,
                                const TUcChartRange& range)
{
    TUcChartJob job(budget, calculation, range);
    job.Run_To_End();
    return job.Data();
}
