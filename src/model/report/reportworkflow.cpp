/*
 * Turns a request into a report or an export: the request becomes a calculation input, the group
 * is calculated, impossible correlations are refused, and only then are sections or series
 * generated. Report and Export are guards against std::bad_alloc around Make_Report and
 * Make_Export, where the work is done. Both paths use the one `calculation` member, so a new
 * calculation replaces what Calculation() showed before. Refusals are returned as lines in the
 * result and also go to the log sink.
 */
#include "reportworkflow.h"

#include "correlations.h"
#include "exportdata.h"
#include "precondition.h"
#include "reportsummary.h"
#include "reservedvariables.h"

#include <new>

namespace
{
QStringList Problem_Messages(const std::vector<TCalculationProblem>& problems)
{
    QStringList messages;
    messages.reserve(static_cast<int>(problems.size()));
    for (const TCalculationProblem& problem : problems)
        messages.append(problem.Message());
    return messages;
}
} // namespace

// The sink is needed twice, so log_sink copies it before calculation takes it by move. Members are
// initialised in the order the class declares them: with calculation declared before log_sink, the
// copy would be made from a sink already moved from.
TReportWorkflow::TReportWorkflow(TBudget& budget, TLogSink log)
    : log_sink(log), calculation(budget, std::move(log))
{
}

void TReportWorkflow::Set_Log_Sink(TLogSink log)
{
    log_sink = log;
    calculation.Set_Log_Sink(std::move(log));
}

void TReportWorkflow::Log(const QString& line) const
{
    if (log_sink)
        log_sink({line});
}

TCalculationInput TReportWorkflow::Calculation_Input(const TReportRequest& request)
{
    TCalculationInput input;
    input.group_name = request.group_name;
    input.group_items = request.group_items;
    input.variables = Calculation_Variables(request.user_variables, request.user_input,
                                            request.standard_deviation);
    input.machine_expansion_coefficient = Machine_Expansion_Coefficient(request.user_input);
    // The lambda holds its own copy of the hash, so the input stays usable after the request is
    // gone. A component without a choice gives an empty string.
    const QHash<QString, QString> identifiers = request.identifiers;
    input.selected_identifier = [identifiers](const QString& component_name)
    { return identifiers.value(component_name); };
    input.correlations = request.correlations;
    return input;
}

QString TReportWorkflow::Correlation_Refusal(const TGroupCalculation& calculation)
{
    // Without a correlated pair among the group's rows nothing can contradict, so the check is
    // skipped.
    if (calculation.row_correlations.empty())
        return QString();
    const QString text =
        Impossible_Correlations_Text(calculation.group_row_names, calculation.correlations);
    return text.isEmpty() ? QString() : QStringLiteral("ERR:  ") + text;
}

bool TReportWorkflow::Check_Range(const TReportRequest& request, std::vector<double>* lengths,
                                  QString* error)
{
    STROVEL_REQUIRE(lengths);
    STROVEL_REQUIRE(error);
    if (Export_Lengths(request.start, request.end, request.increment, lengths, error))
        return true;
    // The refusal is logged here, so Make_Export only appends it to its result and does not log it
    // again.
    Log(*error);
    return false;
}

void TReportWorkflow::Log_Refusal(const QStringList& errors) const
{
    // Memory may still be short: a line that cannot be logged is left out,
    // the result carries it all the same.
    try
    {
        for (const QString& error : errors)
            Log(error);
    }
    catch (const std::bad_alloc&)
    {
    }
}

TReportResult TReportWorkflow::Report(const TReportRequest& request)
{
    try
    {
        return Make_Report(request);
    }
    catch (const std::bad_alloc&)
    {
        // What Make_Report had built is lost with the exception, so a new result is filled;
        // `generated` keeps its default of false.
        TReportResult result;
        result.length = request.end;
        result.errors =
            QStringList{QStringLiteral("ERR:  There is not enough memory for the report."),
                        QStringLiteral("ERR:  Cannot generate report data.")};
        Log_Refusal(result.errors);
        return result;
    }
}

TReportResult TReportWorkflow::Make_Report(const TReportRequest& request)
{
    TReportResult result;
    result.length = request.end;
    calculation.Calculate_Group(Calculation_Input(request));
    const QString refusal = Correlation_Refusal(calculation);
    if (!refusal.isEmpty())
    {
        result.errors = QStringList{refusal, QStringLiteral("ERR:  Cannot generate report data.")};
        for (const QString& error : result.errors)
            Log(error);
        return result;
    }
    // Set before the sections are generated, so a result refused for mixed units still carries the
    // rows and pairs.
    result.row_names = calculation.group_row_names;
    result.correlations = calculation.row_correlations;
    result.generated = calculation.Generate_Report_Data(result.length, &result.sections);
    if (!result.generated)
    {
        result.errors =
            QStringList{Mix_Message(), QStringLiteral("ERR:  Cannot generate report data.")};
        // Only the closing line is logged here; the mix message goes into the result alone, as in
        // Make_Export.
        Log(result.errors.last());
        return result;
    }
    result.temperature = Sections_Are_Temperature(result.sections);
    // Problems leave `generated` true, so the report can still be shown; the non-empty errors make
    // Exportable() false.
    result.errors = Problem_Messages(calculation.problems);
    for (const QString& error : result.errors)
        Log(error);
    return result;
}

TExportResult TReportWorkflow::Export(const TReportRequest& request, TExportData* data)
{
    STROVEL_REQUIRE(data);
    try
    {
        return Make_Export(request, data);
    }
    catch (const std::bad_alloc&)
    {
        // what was made of the export goes, so that the program can go on
        data->Clear_Export();
        TExportResult result;
        result.errors =
            QStringList{QStringLiteral("ERR:  There is not enough memory for the export."),
                        QStringLiteral("ERR:  Cannot generate export data.")};
        Log_Refusal(result.errors);
        return result;
    }
}

TExportResult TReportWorkflow::Make_Export(const TReportRequest& request, TExportData* data)
{
    TExportResult result;

    // The range is checked before `data` is touched: a refused range leaves it as the caller
    // passed it, while refused correlations clear it.
    std::vector<double> lengths;
    QString range_error;
    if (!Check_Range(request, &lengths, &range_error))
    {
        result.errors.append(range_error);
        return result;
    }
    result.length_count = static_cast<int>(lengths.size());

    calculation.Calculate_Group(Calculation_Input(request));
    const QString refusal = Correlation_Refusal(calculation);
    if (!refusal.isEmpty())
    {
        data->Clear_Export();
        result.errors = QStringList{refusal, QStringLiteral("ERR:  Cannot generate export data.")};
        for (const QString& error : result.errors)
            Log(error);
        return result;
    }
    data->Set_Correlations(request.correlations);
    const bool complete =
        calculation.Generate_Export(lengths, *data, TGroupCalculation::Export_Threads());
    if (!complete)
    {
        // the calculation has logged the mix
        result.errors =
            QStringList{Mix_Message(), QStringLiteral("ERR:  Cannot generate export data.")};
        Log(result.errors.last());
        return result;
    }
    // Stricter than Make_Report: one problem is enough to refuse, although every length was
    // generated. The series stay in `data` without Uc points or text from this call, so a caller
    // must go by `generated` and not by whether the data is empty.
    result.errors = Problem_Messages(calculation.problems);
    if (!result.errors.isEmpty())
    {
        result.errors.append(QStringLiteral("ERR:  Cannot generate export data."));
        for (const QString& error : result.errors)
            Log(error);
        return result;
    }

    data->Calculate_Export_Uc();
    data->Build_Export_Text();
    result.generated = true;
    return result;
}
