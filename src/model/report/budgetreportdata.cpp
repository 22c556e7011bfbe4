/*
 * Turns one report request into the finished texts, tables and notes of a budget report, kept in
 * plain data that a renderer can walk. Make_Budget_Report_Data runs the workflow, stops with error
 * lines when the report or its range is refused, and otherwise lets a chain of Add_ helpers fill
 * one shared TBudgetReportData. The helpers read its length, temperature, unit and chart, so these
 * are set before the first helper that needs them. Correlations and conformity are optional
 * sections kept in lists of their own, and Budget_Report_Sections puts all sections into reading
 * order. The rounding helpers make the printed values and shares agree with the printed total.
 */
#include "budgetreportdata.h"

#include "cmc.h"
#include "correlations.h"
#include "coverage.h"
#include "duedates.h"
#include "fixednumber.h"
#include "precondition.h"
#include "reportsummary.h"
#include "reservedvariables.h"
#include "ucchartjob.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
const QString infinity_text = QStringLiteral("∞");

QString Refusal_Line()
{
    return QStringLiteral("ERR:  Cannot generate the budget report.");
}

// Counts the characters after the point: "0.0123" has 6 characters with the point at index 1,
// which gives 6 - 1 - 1 = 4. A text without a point has 0 decimals.
int Decimals_Of(const QString& number_text)
{
    const int point = number_text.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : number_text.size() - point - 1;
}

// The decimals that show two significant digits of the value.
int Two_Digit_Decimals(double value)
{
    // Zero and non-finite values have no usable decimal exponent; log10 would give an infinity or
    // NaN whose conversion to int is undefined.
    if (!std::isfinite(value) || value == 0.0)
        return 0;
    // For 0.0123 log10 is about -1.91, the floor is -2 and 1 - (-2) gives 3 decimals, printed as
    // 0.012. For 250 the exponent is 2 and the result of -1 is raised to 0, so large values show
    // all their whole digits. The cap of 15 bounds the text for tiny values.
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    return std::min(15, std::max(0, 1 - exponent));
}

QString Trimmed_Text(const QString& number_text)
{
    // The number is formatted with as many decimals as its own text has, so no digit is lost to
    // rounding. A text that does not parse as a number is passed on unchanged.
    bool ok = false;
    const double value = number_text.toDouble(&ok);
    return ok ? Trimmed_Fixed_Number(value, Decimals_Of(number_text)) : number_text;
}

QString Degrees_Text(double degrees_of_freedom)
{
    // An empty text from the shared formatter stands for unlimited degrees of freedom here, so the
    // table shows the infinity sign instead of a blank cell.
    const QString text = Degrees_Of_Freedom_Text(degrees_of_freedom);
    return text.isEmpty() ? infinity_text : text;
}

QString Length_Text(double length)
{
    return QStringLiteral("%1 mm").arg(QString::number(length, 'f', 3));
}

// The identifier a section is reported for, as its chooser shows it.
QString Shown_Identifier(const TReportSection& section)
{
    // An identifier that is not in the list falls back to the first entry, and an empty list gives
    // the default text, because value() returns its second argument for an index out of range.
    const int position = section.identifiers.indexOf(section.identifier);
    return section.identifiers.value(position < 0 ? 0 : position, Default_Identifier_Text());
}

// Fills the heading pairs in the order they are shown and also sets budget_file_name, which is
// "Untitled" for a budget without a file. The revision row exists only when there is a file.
void Add_Heading(TBudgetReportData* data, const TReportRequest& request,
                 const TBudgetReportSource& source, const QDate& date)
{
    data->heading.emplace_back(QStringLiteral("Report group"), request.group_name);
    if (source.budget_file.isEmpty())
    {
        data->budget_file_name = QStringLiteral("Untitled");
        data->heading.emplace_back(QStringLiteral("Budget file"),
                                   QStringLiteral("none: the budget has not been saved"));
    }
    else
    {
        // Only the file name goes into the report; the directory is left out.
        const QFileInfo info(source.budget_file);
        data->budget_file_name = info.fileName();
        data->heading.emplace_back(QStringLiteral("Budget file"), info.fileName());
        const QString revision = Budget_File_Revision(source.budget_file);
        QString revision_text =
            revision.isEmpty()
                ? QStringLiteral("none stated; the file was last modified on %1")
                      .arg(info.lastModified().date().toString(Qt::ISODate))
                : QStringLiteral("%1 (the date of its last save, as the file states it)")
                      .arg(revision);
        // The remark is appended to either form of the revision text, since the file's revision or
        // modification date alone would not describe a budget with pending changes.
        if (source.unsaved_changes)
            revision_text += QStringLiteral("; this report includes changes not yet saved to it");
        data->heading.emplace_back(QStringLiteral("File revision"), revision_text);
    }
    data->heading.emplace_back(QStringLiteral("Reporting length"), Length_Text(request.end));
    data->heading.emplace_back(QStringLiteral("Coverage probability"),
                               Coverage_Probability_Text(source.probability));
    data->heading.emplace_back(QStringLiteral("Report date"), date.toString(Qt::ISODate));
    data->heading.emplace_back(QStringLiteral("Program"), Budget_Report_Program());
}

void Add_Conditions(TBudgetReportData* data, const TReportRequest& request)
{
    TBudgetReportSection& section = data->conditions;
    section.title = QStringLiteral("Measurement conditions");
    section.paragraphs.append(QStringLiteral(
        "The conditions of the Variables page for which the budget holds, and the user "
        "variables with the group items whose uncertainty each stands for."));
    section.table_header =
        QStringList{QStringLiteral("Condition"), QStringLiteral("Symbol"), QStringLiteral("Value")};
    section.numeric_columns = {2};
    section.column_percent = {46, 14, 40};
    // All the input rows below and the derived Td and Tr are taken from this one rounded copy, so
    // the derived values follow from the numbers a reader sees in the table.
    const TUserInput input = Field_Rounded_User_Input(request.user_input);
    const auto add = [&section](const QString& name, const QString& symbol, const QString& value) {
        section.table_rows.push_back({name, symbol, value});
    };
    add(QStringLiteral("Machine expansion coefficient"), QStringLiteral("CTEm"),
        QStringLiteral("%1 µm/(m·°C)")
            .arg(Field_Text(input.machine_expansion_coefficient, DECIMALS_EXPANSION_COEFFICIENT)));
    add(QStringLiteral("Machine scale resolution"), QStringLiteral("Sr"),
        QStringLiteral("%1 mm").arg(Field_Text(input.machine_scale, DECIMALS_SCALE_RESOLUTION)));
    add(QStringLiteral("Minimum temperature"), QString(),
        QStringLiteral("%1 °C").arg(Field_Text(input.temperature_minimum, DECIMALS_TEMPERATURE)));
    add(QStringLiteral("Maximum temperature"), QString(),
        QStringLiteral("%1 °C").arg(Field_Text(input.temperature_maximum, DECIMALS_TEMPERATURE)));
    add(QStringLiteral("Temperature gradient"), QStringLiteral("Tg"),
        QStringLiteral("%1 °C").arg(Field_Text(input.temperature_gradient, DECIMALS_TEMPERATURE)));
    // These two are not entered but calculated through Reserved_Value under their symbol names,
    // which also serve as the symbol column of the table.
    const std::pair<const char*, QString> derived[] = {
        {"Td", QStringLiteral("Temperature deviation from 20 °C")},
        {"Tr", QStringLiteral("Temperature range")}};
    for (const auto& [name, description] : derived)
    {
        // Reserved_Value reports through this flag whether it has a value; without one the row
        // stays in the table with a dash instead of a number.
        bool valid = false;
        const double value =
            Reserved_Value(QLatin1String(name), input, request.standard_deviation, &valid);
        add(description, QLatin1String(name),
            valid ? QStringLiteral("%1 °C").arg(Trimmed_Fixed_Number(value, 6))
                  : QStringLiteral("—"));
    }
    add(QStringLiteral("Mean standard deviation"), QStringLiteral("Sdev"),
        QStringLiteral("%1 mm").arg(Trimmed_Fixed_Number(request.standard_deviation, 6)));
    add(QStringLiteral("Reporting range"), QString(),
        QStringLiteral("%1 mm to %2 mm, step %3 mm")
            .arg(Field_Text(request.start, DECIMALS_POSITION),
                 Field_Text(request.end, DECIMALS_POSITION),
                 Field_Text(request.increment, DECIMALS_POSITION)));
    // One row per user variable, in the order of the request. The value column names the source of
    // the value and not a number, and a variable without a chosen item says so.
    for (const TVariable& variable : request.user_variables)
        add(QStringLiteral("User variable: uncertainty of %1")
                .arg(variable.description.isEmpty() ? QStringLiteral("(no group item chosen)")
                                                    : variable.description),
            variable.name, QStringLiteral("from that item's rows"));
}

// Lists each identified component once, with the calibration dates of the instance it is reported
// for, and judges those against the report date. Components on their default identifier have no
// instance to look up and get dashes.
void Add_Equipment(TBudgetReportData* data, const TBudget& budget,
                   const std::vector<TReportSection>& sections, const QDate& date)
{
    TBudgetReportSection& section = data->equipment;
    section.title = QStringLiteral("Equipment");
    section.table_header =
        QStringList{QStringLiteral("Component"), QStringLiteral("Identifier"),
                    QStringLiteral("Calibrated"), QStringLiteral("Due"), QStringLiteral("Status")};
    QStringList listed;
    bool overdue_any = false;
    for (const TReportSection& reported : sections)
    {
        // Several sections can belong to one component; the first identified one decides the
        // identifier shown, and later ones are skipped.
        if (!reported.identified || listed.contains(reported.component_name))
            continue;
        listed.append(reported.component_name);
        const QString identifier = Shown_Identifier(reported);
        if (identifier == Default_Identifier_Text())
        {
            section.table_rows.push_back({reported.component_name, identifier, QStringLiteral("—"),
                                          QStringLiteral("—"),
                                          QStringLiteral("the component's own values")});
            continue;
        }
        QString calibrated;
        QString due;
        // The lookup goes from component name to index and then to the instance. A negative index
        // at either step skips the reading, so both dates stay empty and are printed as dashes.
        const int component_id = budget.Component_Index(reported.component_name);
        const int index = component_id < 0 ? -1 : budget.Instance_Index(component_id, identifier);
        if (index >= 0)
        {
            const TComponentIdentifier instance = budget.Instance(component_id, index);
            calibrated = instance.calibration_date;
            due = instance.calibration_due_date;
        }
        QDate due_date;
        QString status;
        // The comparison uses the report's date, so a report made for another day is judged as of
        // that day. The parsed due date comes back through due_date for the status text.
        if (Calibration_Overdue(due, date, &due_date))
        {
            status = QStringLiteral("OVERDUE: %1").arg(Overdue_Text(due_date));
            overdue_any = true;
        }
        else
        {
            status = due.isEmpty() ? QStringLiteral("no due date stated")
                                   : QStringLiteral("within its calibration");
        }
        section.table_rows.push_back({reported.component_name, identifier,
                                      calibrated.isEmpty() ? QStringLiteral("—") : calibrated,
                                      due.isEmpty() ? QStringLiteral("—") : due, status});
    }
    // The explanation is added once, however many rows are marked.
    if (overdue_any)
        section.notes.append(QStringLiteral("Equipment marked OVERDUE was past its calibration "
                                            "due date on the date of this report."));
}

// The budget table and its rows; `uc_text` is uc as the results state it.
void Add_Budget(TBudgetReportData* data, const std::vector<TReportSection>& sections, double length,
                const QString& uc_text, const std::vector<TRowCorrelation>& pairs)
{
    // Converts from the calculation's unit to the unit the report states. It is applied to the
    // printed values only; record.value below keeps the unscaled one.
    const double scale = Stated_Scale(data->temperature);
    const TContributionData contributions = Calculate_Contributions(sections, length, pairs);
    // The shares are keyed by section and row index, so the order in which the contributions
    // arrive does not matter. A row without a contribution gets a share of 0.0 below.
    QHash<QPair<int, int>, double> shares;
    for (const TContribution& contribution : contributions.contributions)
        shares.insert(qMakePair(contribution.section_index, contribution.row_index),
                      contribution.share);

    // Four parallel vectors flatten the rows of all counted sections; the same index means the
    // same row in each, so they must grow together. The correlation pairs are applied to this
    // flattened order as well, which is why a change to what is skipped or to the row order would
    // attach coefficients to the wrong rows.
    std::vector<const TReportSection*> row_sections;
    std::vector<const TReportRow*> report_rows;
    std::vector<double> stated;
    std::vector<double> row_shares;
    for (std::size_t s = 0; s < sections.size(); ++s)
    {
        // Sections that feed a user variable do not enter uc as rows of their own; they are
        // mentioned in the notes at the end instead.
        if (sections[s].is_variable)
            continue;
        for (std::size_t r = 0; r < sections[s].rows.size(); ++r)
        {
            row_sections.push_back(&sections[s]);
            report_rows.push_back(&sections[s].rows[r]);
            stated.push_back(sections[s].rows[r].value * scale);
            row_shares.push_back(
                shares.value(qMakePair(static_cast<int>(s), static_cast<int>(r)), 0.0));
        }
    }
    // The texts are made for all rows at once, because the number of decimals depends on whether
    // the rounded values together still give uc.
    const QStringList value_texts = Budget_Value_Texts(stated, uc_text, pairs);
    // Comes back empty when the shares have no positive finite total; each share cell and the
    // total then show a dash.
    const std::vector<int> tenths = Largest_Remainder_Tenths(row_shares);

    TBudgetReportSection& section = data->budget;
    section.title = QStringLiteral("Uncertainty budget at L = %1").arg(Length_Text(length));
    section.table_header = QStringList{QStringLiteral("Component"),
                                       QStringLiteral("Item"),
                                       QStringLiteral("Type"),
                                       QStringLiteral("Distribution (divisor)"),
                                       QStringLiteral("Expression"),
                                       QStringLiteral("cᵢ"),
                                       QStringLiteral("νᵢ"),
                                       QStringLiteral("uᵢ (%1)").arg(data->unit),
                                       QStringLiteral("Share of uc² (%)")};
    section.numeric_columns = {5, 6, 7, 8};
    // One entry per column of the header, nine in all, adding up to 100. Adding a column means
    // changing the header, these widths, numeric_columns and every pushed row together.
    section.column_percent = {15, 14, 7, 13, 17, 5, 5, 10, 14};
    section.total_row = true;
    bool length_dependent_any = false;
    for (std::size_t i = 0; i < report_rows.size(); ++i)
    {
        const TReportRow& row = *report_rows[i];
        TBudgetReportRow record;
        record.component_name = row_sections[i]->component_name;
        record.item_name = row.name;
        // The record keeps the raw value and share beside their texts, so a user of the data need
        // not parse the printed cells.
        record.value = row.value;
        record.value_text = value_texts.value(static_cast<int>(i));
        record.share = row_shares[i];
        record.share_tenths = tenths.empty() ? 0 : tenths[i];
        // The text is made from the apportioned tenths and not from the raw share: 237 tenths
        // become "23.7". Formatting the raw share would break the exact sum of the column.
        record.share_text = tenths.empty() ? QStringLiteral("—")
                                           : QString::number(record.share_tenths / 10.0, 'f', 1);
        record.degrees_of_freedom = Row_Degrees_Of_Freedom(*row_sections[i], row);
        data->rows.push_back(record);

        QString item = row.name;
        // The mark goes only into the table cell, while record.item_name keeps the plain name. The
        // flag makes sure that the footnote appears only if some row carries the mark.
        if (row.length_dependent)
        {
            item += QStringLiteral(" ‡");
            length_dependent_any = true;
        }
        QString component = record.component_name;
        const QString identifier = Shown_Identifier(*row_sections[i]);
        if (identifier != Default_Identifier_Text())
            component += QStringLiteral(" (%1)").arg(identifier);
        section.table_rows.push_back(
            {component, item, row.uncertainty_type_text,
             QStringLiteral("%1 (%2)").arg(row.distribution_text,
                                           Trimmed_Fixed_Number(row.divisor, 4)),
             row.expression, Trimmed_Text(row.sensitivity_text),
             Degrees_Text(record.degrees_of_freedom), record.value_text, record.share_text});
    }
    // The total can be the fixed text 100.0 because the tenths above it are handed out to a sum of
    // 1000. This has to stay the last row pushed, as total_row is set for the table.
    section.table_rows.push_back({QStringLiteral("Combined standard uncertainty uc"), QString(),
                                  QString(), QString(), QString(), QString(), QString(), uc_text,
                                  tenths.empty() ? QStringLiteral("—") : QStringLiteral("100.0")});

    section.notes.append(
        QStringLiteral("uᵢ is the item's standard uncertainty as it enters uc: its expression "
                       "times the sensitivity cᵢ, divided by the divisor, at L = %1. It is "
                       "printed with two significant digits or more, so that the printed "
                       "values give uc again.")
            .arg(Length_Text(length)));
    section.notes.append(
        QStringLiteral("The shares of uc² are rounded to 0.1 % by the largest-remainder method, "
                       "so that the printed shares add up to exactly 100.0 %; a share may "
                       "therefore differ by 0.1 % from its own rounding."));
    if (!contributions.empty_reason.isEmpty())
        section.notes.append(contributions.empty_reason);
    if (!contributions.note.isEmpty())
        section.notes.append(contributions.note +
                             QStringLiteral(" The correlations are stated below."));
    section.notes.append(QStringLiteral(
        "νᵢ = ∞: the item states no degrees of freedom (its standard uncertainty is taken as "
        "exactly known)."));
    if (length_dependent_any)
        section.notes.append(QStringLiteral("‡ length dependent: the expression is per metre of "
                                            "length and is scaled by L/1000."));
    // Only variable sections that have rows are explained, so the reader learns why those items
    // are missing from the table.
    for (const TReportSection& source : sections)
    {
        if (source.is_variable && !source.rows.empty())
            section.notes.append(QStringLiteral("%1 gives the user variable %2 its value and is "
                                                "not counted in uc.")
                                     .arg(source.component_name, source.variable_name));
    }
}

// States uc, ν_eff, p, k and U from the expanded uncertainty the caller calculated. uc_text is the
// same string the budget table ends with, so the two cannot differ by rounding.
void Add_Results(TBudgetReportData* data, const std::vector<TReportSection>& sections,
                 const std::vector<TRowCorrelation>& pairs, const TExpandedUncertainty& expanded,
                 const QString& uc_text, double probability)
{
    TBudgetReportSection& section = data->results;
    section.title = QStringLiteral("Result");
    section.table_header = QStringList{QStringLiteral("Quantity"), QStringLiteral("Value")};
    section.numeric_columns = {1};
    section.table_rows.push_back({QStringLiteral("Combined standard uncertainty uc"),
                                  uc_text + QLatin1Char(' ') + data->unit});
    section.table_rows.push_back({QStringLiteral("Effective degrees of freedom ν_eff"),
                                  Degrees_Text(expanded.effective_degrees_of_freedom)});
    section.table_rows.push_back(
        {QStringLiteral("Coverage probability p"), Coverage_Probability_Text(probability)});
    const QString expanded_text = Expanded_Uncertainty_Value_Text(expanded, data->temperature);
    // Without a stated U there is no usable coverage factor. Both rows stay in the table with
    // words in place of numbers, so that the absence is visible.
    if (expanded.stated)
    {
        section.table_rows.push_back({QStringLiteral("Coverage factor k"),
                                      QString::number(expanded.coverage_factor, 'f', 2)});
        section.table_rows.push_back({QStringLiteral("Expanded uncertainty U = k·uc"),
                                      expanded_text + QLatin1Char(' ') + data->unit});
    }
    else
    {
        section.table_rows.push_back(
            {QStringLiteral("Coverage factor k"), QStringLiteral("none (ν_eff below 1)")});
        section.table_rows.push_back(
            {QStringLiteral("Expanded uncertainty U"), QStringLiteral("not stated")});
    }
    // These lines are formed anew from the sections and pairs by shared text functions, not from
    // the table above. They read data->length and data->temperature, which must therefore be set
    // before this call.
    section.closing.append(QStringLiteral("As the Report page states it:"));
    section.closing.append(Uc_Line_Text(sections, data->length, pairs));
    section.closing.append(Expanded_Uncertainty_Text(sections, Row_Degrees_Of_Freedom, probability,
                                                     data->length, data->temperature, pairs));
}

void Add_Cmc(TBudgetReportData* data, const TReportRequest& request, std::size_t length_count)
{
    TBudgetReportSection& section = data->cmc;
    section.title = QStringLiteral("CMC statements over the range");
    // The order of the arg calls matters: the first fills %1 to %3 in one pass, and each single
    // arg then replaces the lowest marker left, %4 with the count and %5 with the probability. The
    // probability is read from the chart, so the caller sets it there beforehand.
    section.paragraphs.append(
        QStringLiteral("U over the reporting range from %1 to %2 in steps of %3 (%4 lengths), at "
                       "p = %5 with k from ν_eff at each length:")
            .arg(Length_Text(request.start), Length_Text(request.end),
                 Length_Text(request.increment))
            .arg(length_count)
            .arg(Coverage_Probability_Text(data->chart.probability)));
    // A chart message takes the place of the CMC lines. The section is marked as having a chart in
    // both cases.
    if (!data->chart.message.isEmpty())
        section.paragraphs.append(data->chart.message);
    else
        section.paragraphs.append(Chart_Cmc_Lines(data->chart));
    section.chart = true;
}

void Add_Monte_Carlo(TBudgetReportData* data, const TReportResult& result,
                     const TBudgetReportSource& source)
{
    TBudgetReportSection& section = data->monte_carlo;
    section.title = QStringLiteral("Monte Carlo check (JCGM 101)");
    // The check is a callable supplied by the source. When none is set the section is still
    // present and says so, instead of silently missing.
    if (!source.monte_carlo)
    {
        section.paragraphs.append(
            QStringLiteral("The Monte Carlo check was not run for this report."));
        return;
    }
    // Runs the check within this call, so building the report takes as long as the check does.
    const TMonteCarloResult check = source.monte_carlo(result);
    // one statement per line: the draws and the intervals, the validation, the laws
    const QStringList parts = Monte_Carlo_Text(check).split(QStringLiteral("; "));
    for (const QString& part : parts)
        section.paragraphs.append(part);
}
// The coefficients that entered uc, as pairs of the budget table's rows.
void Add_Correlations(TBudgetReportData* data, const TReportResult& result)
{
    // Without pairs no section is added, and the report goes from the budget straight to the
    // results.
    if (result.correlations.empty())
        return;
    TBudgetReportSection section;
    section.title = QStringLiteral("Correlations");
    section.paragraphs.append(QStringLiteral(
        "These contributors are correlated; uc² = Σ uᵢ² + 2 Σ rᵢⱼ uᵢ uⱼ over the pairs, with "
        "each uᵢ signed as its sensitivity cᵢ is, and ν_eff follows Welch–Satterthwaite "
        "extended to correlated contributors: ν_eff = uc⁴ / Σ (uᵢ Σⱼ rᵢⱼ uⱼ)² / νᵢ."));
    section.table_header =
        QStringList{QStringLiteral("Contributor"), QStringLiteral("Correlated with"),
                    QStringLiteral("Coefficient r")};
    section.numeric_columns = {2};
    section.column_percent = {42, 42, 16};
    // A pair holds two indices into row_names, the contributors being named as the result names
    // them.
    for (const TRowCorrelation& pair : result.correlations)
        section.table_rows.push_back({result.row_names.value(pair.first),
                                      result.row_names.value(pair.second),
                                      Correlation_Coefficient_Text(pair.coefficient)});
    data->after_budget.push_back(section);
}

// The tolerance, the decision rule and what follows from them, as the
// Report page and the companion state them after the U line.
void Add_Conformity(TBudgetReportData* data, const TBudget& budget, const TReportWorkflow& workflow,
                    const TReportResult& result, const TBudgetReportSource& source)
{
    // Without a tolerance there is nothing to compare with, so the whole section is left out.
    if (!source.conformity.has_tolerance)
        return;
    // Each measured pair is evaluated through the workflow's calculation at the report's coverage
    // probability, before the statements are composed from all of them together.
    std::vector<TMeasuredDeviation> measured;
    for (const std::pair<double, double>& deviation : source.measured)
        measured.push_back(Measured_Deviation(budget, workflow.Calculation(), deviation.first,
                                              deviation.second, source.probability));
    const TConformityStatements statements =
        Report_Conformity_Statements(source.conformity, result.sections, result.correlations,
                                     source.probability, result.length, data->chart, measured);
    TBudgetReportSection section;
    section.title = QStringLiteral("Conformity with the tolerance");
    section.paragraphs = QStringList{statements.tolerance_line, statements.tur_line,
                                     statements.minimum_tur_line, statements.limits_line};
    // A statement that does not apply is an empty string; removing these keeps blank paragraphs
    // out of the section.
    section.paragraphs.removeAll(QString());
    if (statements.measured.empty())
        section.paragraphs.append(
            QStringLiteral("No measured deviation is judged in this report."));
    for (const TMeasuredStatement& statement : statements.measured)
        section.paragraphs.append(statement.line);
    data->after_results.push_back(section);
}
} // namespace

// Gives the sections in reading order, with the optional ones after the budget and after the
// results. The pointers refer into data, so they hold only while that object lives and its section
// lists are not changed; a temporary must not be passed.
std::vector<const TBudgetReportSection*> Budget_Report_Sections(const TBudgetReportData& data)
{
    std::vector<const TBudgetReportSection*> sections = {&data.conditions, &data.equipment,
                                                         &data.budget};
    for (const TBudgetReportSection& section : data.after_budget)
        sections.push_back(&section);
    sections.push_back(&data.results);
    sections.push_back(&data.cmc);
    sections.push_back(&data.monte_carlo);
    for (const TBudgetReportSection& section : data.after_results)
        sections.push_back(&section);
    return sections;
}

QString Budget_Report_Program()
{
    return QStringLiteral("Strovel Editor %1").arg(QStringLiteral(STROVEL_VERSION));
}

// Returns the trimmed File_Revision attribute of the root element. The text is empty when the file
// cannot be opened, has no root element or lacks the attribute, and the caller then falls back to
// the modification date.
QString Budget_File_Revision(const QString& file_name)
{
    QFile file(file_name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // the root element's attributes only: the rest of the file is not read
    QXmlStreamReader reader(&file);
    // The first start element is the root, so the loop returns there. On malformed XML the reader
    // reports atEnd after its error, which ends the loop as well.
    while (!reader.atEnd())
    {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            return reader.attributes().value(QStringLiteral("File_Revision")).toString().trimmed();
    }
    return QString();
}

// Prints the magnitudes with as few decimals as still let a reader recompute uc from them. Each
// pass rounds all values, combines the rounded ones with the correlations and compares the result,
// formatted like uc, with that of the unrounded values.
QStringList Budget_Value_Texts(const std::vector<double>& stated_values, const QString& uc_text,
                               const std::vector<TRowCorrelation>& pairs)
{
    // Starts one decimal finer than uc: for a uc of "0.52" the first pass uses 3 decimals.
    const int base = Decimals_Of(uc_text) + 1;
    // The target comes from the unrounded values by the same formula as the check below, so only
    // the effect of rounding is compared. The max keeps a variance slightly below zero, possible
    // with negative correlations, from giving NaN in the square root.
    const QString wanted =
        Uncertainty_Value_Text(std::sqrt(std::max(0.0, Correlated_Variance(stated_values, pairs))));

    QStringList texts;
    std::vector<double> printed(stated_values.size());
    // At most seven passes; if none matches, the texts of the last and finest one are returned.
    for (int extra = 0; extra <= 6; ++extra)
    {
        texts.clear();
        for (std::size_t i = 0; i < stated_values.size(); ++i)
        {
            const double value = stated_values[i];
            // Small values get more decimals than the rest: with base 3, 0.3 prints as "0.300",
            // but 0.0012 needs 4 decimals for two digits and prints as "0.0012".
            const int decimals = std::max(base + extra, Two_Digit_Decimals(value));
            const QString text = QString::number(std::fabs(value), 'f', decimals);
            // The text shows the magnitude, but the sign decides whether a correlation adds to or
            // takes from the variance, so it is put back for the check.
            printed[i] = std::copysign(text.toDouble(), value);
            texts.append(text);
        }
        const double variance = Correlated_Variance(printed, pairs);
        if (Uncertainty_Value_Text(std::sqrt(std::max(0.0, variance))) == wanted)
            break;
    }
    return texts;
}

std::vector<int> Largest_Remainder_Tenths(const std::vector<double>& shares)
{
    double total = 0.0;
    for (const double share : shares)
        total += share;
    // A zero or negative total has no proportions, and a NaN or infinite share makes the total
    // non-finite. The empty result tells the caller to print dashes.
    if (!std::isfinite(total) || !(total > 0.0))
        return {};
    std::vector<int> tenths(shares.size(), 0);
    std::vector<double> remainders(shares.size(), 0.0);
    int given = 0;
    for (std::size_t i = 0; i < shares.size(); ++i)
    {
        const double raw = shares[i] / total * 1000.0;
        tenths[i] = static_cast<int>(std::floor(raw));
        remainders[i] = raw - tenths[i];
        given += tenths[i];
    }
    std::vector<std::size_t> order(shares.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The stable sort leaves equal remainders in row order, so the same budget gives the same
    // printed shares each time.
    std::stable_sort(order.begin(), order.end(),
                     [&remainders](std::size_t a, std::size_t b)
                     { return remainders[a] > remainders[b]; });
    // Flooring leaves less than one tenth per row to hand out, so one pass over the order is
    // enough.
    for (std::size_t k = 0; given < 1000 && k < order.size(); ++k, ++given)
        ++tenths[order[k]];
    return tenths;
}

// The workflow is asked first and the range checked second; either refusal returns early with
// error lines, and only the last step marks the data as valid. A caller should look at valid
// before using the sections.
TBudgetReportData Make_Budget_Report_Data(TReportWorkflow& workflow, const TBudget& budget,
                                          const TReportRequest& request,
                                          const TBudgetReportSource& source)
{
    TBudgetReportData data;
    data.group_name = request.group_name;
    data.length = request.end;
    data.title = QStringLiteral("Uncertainty budget: %1").arg(request.group_name);

    // The workflow logs its own refusals; the report adds the last line.
    const TReportResult result = workflow.Report(request);
    if (!result.Exportable())
    {
        data.errors = result.errors;
        data.errors.append(Refusal_Line());
        return data;
    }
    std::vector<double> lengths;
    QString range_error;
    // Fills lengths with the range's steps; the report uses only their number, for the CMC
    // section.
    if (!workflow.Check_Range(request, &lengths, &range_error))
    {
        data.errors = QStringList{range_error, Refusal_Line()};
        return data;
    }

    // The date is settled once and handed on, so heading, footer and the overdue check agree even
    // if midnight passes in between.
    const QDate date = source.date.isValid() ? source.date : QDate::currentDate();
    // The result's own length replaces the requested end set above; the helpers below rely on it
    // and on the temperature and unit.
    data.length = result.length;
    data.temperature = result.temperature;
    data.unit = Stated_Unit(result.temperature);
    data.footer = QStringLiteral("%1, budget report of %2")
                      .arg(Budget_Report_Program(), date.toString(Qt::ISODate));
    Add_Heading(&data, request, source, date);

    std::vector<TCoverageRow> rows;
    Coverage_Rows(result.sections, Row_Degrees_Of_Freedom, &rows);
    const TExpandedUncertainty expanded =
        Calculate_Expanded_Uncertainty(rows, source.probability, result.correlations);
    // Formatted once in the stated unit and given to both the budget table and the results. Its
    // decimals also decide how finely the contributions are printed.
    const QString uc_text = Uncertainty_Value_Text(expanded.uc * Stated_Scale(data.temperature));

    TUcChartRange range;
    range.start = request.start;
    range.end = request.end;
    range.increment = request.increment;
    range.report_length = result.length;
    // The chart must exist before the CMC and conformity sections, which both read it. Its
    // probability is set right after, since the range passed in does not carry one.
    data.chart = Calculate_Uc_Chart(budget, workflow.Calculation(), range);
    data.chart.probability = source.probability;

    Add_Conditions(&data, request);
    Add_Equipment(&data, budget, result.sections, date);
    Add_Budget(&data, result.sections, result.length, uc_text, result.correlations);
    Add_Correlations(&data, result);
    Add_Results(&data, result.sections, result.correlations, expanded, uc_text, source.probability);
    Add_Cmc(&data, request, lengths.size());
    Add_Monte_Carlo(&data, result, source);
    Add_Conformity(&data, budget, workflow, result, source);
    data.signature_lines = QStringList{QStringLiteral("Prepared by"), QStringLiteral("Checked by")};
    data.valid = true;
    return data;
}
