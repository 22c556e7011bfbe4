/*
 * Carries out one parsed command line on a loaded budget: lists it, saves it under another name,
 * or calculates one report group and prints or exports the result. Run guards Run_Command, which
 * loads the budget before List, Group or Save_As may use it. Group settles the choices into one
 * request and hands it to Report, Export or Budget_Report. Results go to the output stream and
 * failures to the error stream, and the integers passed back up are the exit status. When a log
 * file is asked for, the log is begun before the calculation and committed after any output files.
 */
#include "reportcommand.h"

#include "budgetreport.h"
#include "budgetreportdata.h"
#include "conformitystatements.h"
#include "correlations.h"
#include "coverage.h"
#include "exportdata.h"
#include "groupcalculation.h"
#include "logline.h"
#include "montecarlo.h"
#include "pdfwriter.h"
#include "reportrequest.h"
#include "reportsummary.h"
#include "reportworkflow.h"
#include "reservedvariables.h"
#include "safefile.h"
#include "ucchartjob.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QTextStream>

#include <cmath>
#include <memory>
#include <new>

namespace
{
QString Number(double value, int decimals)
{
    // Fixed notation keeps the decimals asked for and never turns to an exponent: 0.0 with 3
    // decimals gives "0.000".
    return QString::number(value, 'f', decimals);
}

QString Quoted_List(const QStringList& names)
{
    // Each name is cleaned before it is quoted, so a line break inside a name cannot split the
    // message. Names A and B give 'A', 'B', and an empty list gives an empty text.
    QStringList quoted;
    quoted.reserve(names.size());
    for (const QString& name : names)
        quoted.append(QLatin1Char('\'') + Terminal_Text(name) + QLatin1Char('\''));
    return quoted.join(QStringLiteral(", "));
}

// The names that exist, for the message about one that does not.
QString Existing_Names(const QString& what, const QStringList& names)
{
    if (names.isEmpty())
        return QStringLiteral("The budget has no %1.").arg(what);
    // The plural is capitalised to open the sentence, so "components" becomes "Components: 'A',
    // 'B'". The first character of `what` is read here, so it must not be empty.
    return QStringLiteral("%1%2: %3").arg(what.at(0).toUpper(), what.mid(1), Quoted_List(names));
}

// These seven headings set the table's shape: each row that Report_Lines adds must have seven
// cells too, since its widths are kept for seven columns.
QStringList Report_Headings()
{
    return {QStringLiteral("Description"), QStringLiteral("Identifier"),
            QStringLiteral("Type"),        QStringLiteral("Expression"),
            QStringLiteral("Sensitivity"), QStringLiteral("Distribution Type"),
            QStringLiteral("Value")};
}

// The identifier the page's chooser shows for a section: its identifier when
// it is among the choices, else the first choice.
QString Chooser_Text(const TReportSection& section)
{
    // A missing identifier gives -1, which is turned into the first choice. With no choices at
    // all, value() returns an empty text instead of reading past the list.
    const int position = section.identifiers.indexOf(section.identifier);
    return section.identifiers.value(position < 0 ? 0 : position);
}

// The group's tolerance and rule, or those the options give in their place.
TConformityChoice Chosen_Conformity(const TReportOptions& options, const TReportRequest& request)
{
    // Tolerance and rule are replaced independently, so a rule given alone still applies to the
    // group's own tolerance.
    TConformityChoice choice = request.conformity;
    if (options.has_tolerance)
    {
        choice.has_tolerance = true;
        choice.tolerance = options.tolerance;
    }
    if (options.has_decision_rule)
        choice.rule = options.decision_rule;
    return choice;
}
} // namespace

QString Terminal_Text(const QString& text)
{
    // Works on a copy and swaps each control character for one space, so the length stays the
    // same: "A", a tab and "B" print as "A B". Tabs, line breaks and escape characters would
    // otherwise upset the columns or steer the terminal.
    QString safe = text;
    for (QChar& character : safe)
    {
        if (character.category() == QChar::Other_Control)
            character = QLatin1Char(' ');
    }
    return safe;
}

QStringList Report_Lines(const std::vector<TReportSection>& sections)
{
    // The table is built in two passes. All rows are collected first, because a column's width is
    // known only when its longest cell has been seen.
    std::vector<QStringList> table;
    table.push_back(Report_Headings());
    for (const TReportSection& section : sections)
    {
        // An item that the budget no longer resolves still gets a row, with ERR in the value
        // column, so that it does not vanish from the report unnoticed.
        if (!section.identified)
        {
            table.push_back({section.group_item, QString(), QStringLiteral("Not in the budget"),
                             QString(), QString(), QString(), QStringLiteral("ERR")});
            continue;
        }
        // the page shows nothing for a section without rows
        if (section.rows.empty())
            continue;
        // as on the page: a variable's section is marked as its source, not counted in Uc
        table.push_back({section.component_name, Chooser_Text(section),
                         section.is_variable ? Variable_Source_Text(section) : QString(), QString(),
                         QString(), QString(), QString()});
        // The identifier column stays empty here, because the identifier belongs to the section's
        // own row above.
        for (const TReportRow& row : section.rows)
            table.push_back({row.name, QString(), row.expression_type_text, row.expression,
                             row.sensitivity_text, row.distribution_text, row.value_text});
    }

    // The headings take part in the widths. If "Description" with 11 characters is the longest
    // cell of its column, a cell "Probe" gets 6 spaces of padding and then the 2 between columns.
    QVector<int> widths(7, 0);
    for (QStringList& cells : table)
    {
        for (int column = 0; column < cells.size(); ++column)
        {
            // The cleaned text is stored back, so the text measured here is the very text printed
            // in the second pass.
            cells[column] = Terminal_Text(cells.at(column));
            widths[column] = std::max(widths[column], cells.at(column).size());
        }
    }

    QStringList lines;
    lines.reserve(static_cast<int>(table.size()));
    for (const QStringList& cells : table)
    {
        QString line;
        for (int column = 0; column < cells.size(); ++column)
        {
            if (column > 0)
                line += QStringLiteral("  ");
            line += cells.at(column).leftJustified(widths[column]);
        }
        // The padding of the last filled column and the empty cells after it is cut off. A
        // section's row, for example, often ends in several empty cells.
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        lines.append(line);
    }
    return lines;
}

QString Report_Uc_Line(const TReportResult& result)
{
    // Sections, length and correlations come from the same result, so this line always belongs to
    // the table printed above it.
    return Uc_Line_Text(result.sections, result.length, result.correlations);
}

QString Report_Expanded_Line(const TReportResult& result, double probability)
{
    // The probability is a fraction, such as 0.99 for 99 %. Whether the result is a temperature is
    // worked out from the sections themselves.
    return Expanded_Uncertainty_Text(result.sections, Row_Degrees_Of_Freedom, probability,
                                     result.length, Sections_Are_Temperature(result.sections),
                                     result.correlations);
}

// Text streams cannot be copied, so the command refers to the caller's two streams and both must
// outlive it. The caller also flushes them after Run.
TReportCommand::TReportCommand(QTextStream& output, QTextStream& errors) : out(output), err(errors)
{
}

void TReportCommand::Error(const QString& text)
{
    // Line breaks inside the text become spaces, so one call gives exactly one line on the error
    // stream, which a script can count on.
    err << Terminal_Text(text) << '\n';
}

void TReportCommand::Log_Columns(const QStringList& columns)
{
    log.Append(Format_Log_Line(columns));
}

TLogSink TReportCommand::Log_Sink(const TReportOptions& options)
{
    // Lines that no log file will hold are not worth building.
    if (options.log_file.isEmpty())
        return TLogSink();
    // The sink keeps a pointer to this command and must not be called after it is gone. The
    // workflows that receive it are locals of Report, Export and Budget_Report, so they end first.
    return [this](const QStringList& columns) { Log_Columns(columns); };
}

int TReportCommand::Run(const TReportOptions& options)
{
    // Loading, calculating and rendering all run inside this block, so running out of memory in
    // them ends in an exit status. Other exceptions are not caught here.
    try
    {
        return Run_Command(options);
    }
    catch (const std::bad_alloc&)
    {
        // the outputs staged so far are gone with the stack
        return Out_Of_Memory(options);
    }
}

int TReportCommand::Out_Of_Memory(const TReportOptions& options)
{
    // The literal's data is laid out at compile time, so making the message needs no memory and
    // can stand before the try.
    const QString message = QStringLiteral("ERR:  There is not enough memory for this run.");
    try
    {
        Error(message);
        // The log is begun only when a log file was asked for and the run got as far as
        // calculating. Before that there is nothing to write.
        if (log.Is_Begun())
        {
            log.Append(Format_Log_Line({message}));
            Write_Log(options.log_file);
        }
    }
    catch (const std::bad_alloc&)
    {
        // Even the report of the failure ran out of memory. The log is given up and the run still
        // ends with the failed status.
        log.Discard();
    }
    return REPORT_EXIT_FAILED;
}

int TReportCommand::Run_Command(const TReportOptions& options)
{
    switch (options.command)
    {
    case TReportOptions::COMMAND_LIST:
        // For all three commands an unreadable budget ends with the usage status. Load has printed
        // the reason by then, so nothing more is said here.
        return Load(options.budget_file) ? List() : REPORT_EXIT_USAGE;
    case TReportOptions::COMMAND_GROUP:
        return Load(options.budget_file) ? Group(options) : REPORT_EXIT_USAGE;
    case TReportOptions::COMMAND_SAVE_AS:
        return Load(options.budget_file) ? Save_As(options.save_as_file) : REPORT_EXIT_USAGE;
    // Help and version land here too if they are passed in, but main answers them before it makes
    // a command.
    default:
        Error(QStringLiteral("ERR:  Nothing to do: give --list, --group or --save-as."));
        return REPORT_EXIT_USAGE;
    }
}

bool TReportCommand::Load(const QString& file_name)
{
    if (document.Load(file_name))
        return true;
    Error(QStringLiteral("ERR:  Cannot read the budget file '%1'.").arg(file_name));
    const QString reason = document.Last_Error();
    // The prefix is added only where the reason lacks it, so each line starts with exactly one
    // "ERR:  ".
    Error(reason.startsWith(QLatin1String("ERR:  ")) ? reason : QStringLiteral("ERR:  ") + reason);
    return false;
}

int TReportCommand::List()
{
    // The values as the variables page shows them once the file is open.
    const TUserInput shown = Field_Rounded_User_Input(user_input);

    // A heading is printed for an empty part as well, with "(none)" below it, so a script finds
    // the same headings for each budget. The correlations are the one exception.
    out << "Components:\n";
    if (budget.Component_Count() == 0)
        out << "  (none)\n";
    for (int c = 0; c < budget.Component_Count(); ++c)
    {
        const TComponent component = budget.Component(c);
        out << "  " << Terminal_Text(component.name) << " (" << TBudget::Mode_Name(component.mode)
            << ")\n";
        for (const TComponentItem& item : component.items)
            out << "    Item: " << Terminal_Text(item.name) << " ("
                << TBudget::Expression_Type_Name(item.expression_type) << ", "
                << TBudget::Distribution_Name(item.distribution) << ", "
                << TBudget::Uncertainty_Type_Name(item.uncertainty_type)
                << "): " << Terminal_Text(item.expression) << '\n';
        // Six decimals of a millimetre show the length down to a nanometre.
        for (const TComponentIdentifier& identifier : component.instances)
            out << "    Identifier: " << Terminal_Text(identifier.name) << " ("
                << Number(identifier.length, 6) << " mm, "
                << Number(Expansion_Um_From_Mm(identifier.expansion_coefficient), 2)
                << " um/m/C, calibrated " << Terminal_Text(identifier.calibration_date) << ", due "
                << Terminal_Text(identifier.calibration_due_date) << ")\n";
    }

    out << "Report groups:\n";
    if (groups.empty())
        out << "  (none)\n";
    for (const TReportGroup& group : groups)
    {
        out << "  " << Terminal_Text(group.name) << '\n';
        for (const QString& item : group.items)
            out << "    " << Terminal_Text(item) << '\n';
    }

    // only when there are any, so that the list of a budget without them
    // stays what it was
    const std::vector<TCorrelation>& correlations = document.Correlations();
    if (!correlations.empty())
    {
        const QStringList rows = Budget_Correlation_Rows(budget);
        // The row names go into a set so that each correlation is checked by two quick lookups.
        // Both of its names must be there, and if either is missing the entry is still listed, but
        // marked.
        const QSet<QString> in_budget(rows.begin(), rows.end());
        out << "Correlations:\n";
        for (const TCorrelation& entry : correlations)
            out << "  " << Terminal_Text(entry.first) << ", " << Terminal_Text(entry.second)
                << ": r = " << Correlation_Coefficient_Text(entry.coefficient)
                << (in_budget.contains(entry.first) && in_budget.contains(entry.second)
                        ? ""
                        : " (not in the budget)")
                << '\n';
    }

    out << "Variables:\n";
    if (variables.empty())
        out << "  (none)\n";
    // A variable without a description has nothing chosen for it, and the placeholder makes that
    // visible instead of leaving the line blank after the colon.
    for (const TVariable& variable : variables)
        out << "  " << Terminal_Text(variable.name) << ": "
            << (variable.description.isEmpty() ? QStringLiteral("[no selection]")
                                               : Terminal_Text(variable.description))
            << '\n';

    // The start position is a fixed 0.000 mm here, while the other figures come from the rounded
    // user input.
    out << "User input:\n"
        << "  Machine Expansion Coefficient: " << Number(shown.machine_expansion_coefficient, 2)
        << " um/m/C\n"
        << "  Machine Scale Resolution: " << Number(shown.machine_scale, 6) << " mm\n"
        << "  Minimum Temperature: " << Number(shown.temperature_minimum, 2) << " C\n"
        << "  Maximum Temperature: " << Number(shown.temperature_maximum, 2) << " C\n"
        << "  Temperature Gradient: " << Number(shown.temperature_gradient, 2) << " C\n"
        << "  Start Position: " << Number(0.0, 3) << " mm\n"
        << "  End Position: " << Number(shown.report_end, 3) << " mm\n"
        << "  Increment: " << Number(shown.report_increment, 3) << " mm\n";
    return REPORT_EXIT_SUCCESS;
}

bool TReportCommand::Resolve_Identifiers(const QStringList& choices,
                                         QMap<QString, QString>* identifiers)
{
    // Turns each "component=identifier" text into a map entry and stops at the first bad one. The
    // map may then be partly filled, so the caller must drop it when false is returned.
    const QStringList components = budget.Component_Names();
    // A script may choose for each of many thousand components: they are
    // found by name at once (the first of a name, as the budget finds them).
    QHash<QString, const TComponent*> by_name;
    // The map holds the addresses of the components, so the list they come from must not change
    // until the last choice is resolved.
    by_name.reserve(static_cast<int>(budget.Components().size()));
    for (const TComponent& component : budget.Components())
    {
        if (!by_name.contains(component.name))
            by_name.insert(component.name, &component);
    }
    for (const QString& choice : choices)
    {
        // Names may hold '=' themselves: the split that leaves a component
        // name on the left is the one meant.
        int split = -1;
        // Tries each '=' from the left. With a component "A=B", the choice "A=B=C" fails at "A",
        // matches at "A=B" and leaves "C" as the identifier. If a component "A" exists as well,
        // the shorter name wins and the identifier is "B=C".
        for (int equals = choice.indexOf(QLatin1Char('=')); equals >= 0;
             equals = choice.indexOf(QLatin1Char('='), equals + 1))
        {
            if (by_name.contains(choice.left(equals)))
            {
                split = equals;
                break;
            }
        }
        if (split < 0)
        {
            // A choice without any '=' also ends here. The search then gives -1, for which left()
            // returns the whole text, so the message names all that was typed.
            Error(QStringLiteral("ERR:  There is no component '%1'.  %2")
                      .arg(choice.left(choice.indexOf(QLatin1Char('='))),
                           Existing_Names(QStringLiteral("components"), components)));
            return false;
        }

        const QString component = choice.left(split);
        const QString identifier = choice.mid(split + 1);
        // The default text opens the list, so it can be chosen for any component, even one that
        // has no identifiers.
        QStringList known{Default_Identifier_Text()};
        for (const TComponentIdentifier& instance : by_name.value(component)->instances)
            known.append(instance.name);
        if (!known.contains(identifier))
        {
            Error(QStringLiteral("ERR:  Component '%1' has no identifier '%2'.  Identifiers: %3")
                      .arg(component, identifier, Quoted_List(known)));
            return false;
        }
        // Repeating a choice is harmless: "P=a" twice passes. "P=a" with "P=b" is refused, because
        // the later one would silently replace the earlier.
        if (identifiers->contains(component) && identifiers->value(component) != identifier)
        {
            Error(QStringLiteral("ERR:  Two identifiers are given for component '%1'.")
                      .arg(component));
            return false;
        }
        // "[Default]" is kept as the chooser's text, as the report page keeps it.
        identifiers->insert(component, identifier);
    }
    return true;
}

int TReportCommand::Group(const TReportOptions& options)
{
    // The first group with the name is taken. The loop still runs to the end, because the message
    // about an unknown group lists every name.
    const TReportGroup* group = nullptr;
    QStringList group_names;
    for (const TReportGroup& candidate : groups)
    {
        group_names.append(candidate.name);
        if (!group && candidate.name == options.group_name)
            group = &candidate;
    }
    if (!group)
    {
        Error(QStringLiteral("ERR:  There is no report group '%1'.  %2")
                  .arg(options.group_name,
                       Existing_Names(QStringLiteral("report groups"), group_names)));
        return REPORT_EXIT_USAGE;
    }

    QMap<QString, QString> identifiers;
    if (!Resolve_Identifiers(options.identifier_choices, &identifiers))
        return REPORT_EXIT_USAGE;

    // The deviation is the variables page's field, which no file holds.
    document.Set_Standard_Deviation(options.has_sdev ? options.sdev : 0.0);
    TReportChoices choices;
    // Each figure has its own flag because 0 is a value a user may give, so it cannot stand for
    // "not given". What is not given stays unset in the choices.
    if (options.has_start)
        choices.start = options.start;
    if (options.has_end)
        choices.end = options.end;
    if (options.has_increment)
        choices.increment = options.increment;
    for (auto choice = identifiers.constBegin(); choice != identifiers.constEnd(); ++choice)
        choices.identifiers.insert(choice.key(), choice.value());
    const TReportRequest request = Build_Report_Request(document, group->name, choices);

    // An export comes first and wins over a budget report if both are asked for. Export reads none
    // of the conformity options, so the tolerance check below does not concern it.
    if (options.Has_Export())
        return Export(options, request);
    // A rule or a measured deviation without a tolerance would be asked for
    // and silently not stated.
    if (!request.conformity.has_tolerance && !options.has_tolerance &&
        (options.has_decision_rule || !options.measured.empty()))
    {
        // When both options lack a tolerance, the message names only --decision-rule.
        Error(QStringLiteral("ERR:  %1 needs a tolerance: report group '%2' has none; give "
                             "--tolerance.")
                  .arg(options.has_decision_rule ? QStringLiteral("--decision-rule")
                                                 : QStringLiteral("--measured"),
                       group->name));
        return REPORT_EXIT_USAGE;
    }
    if (!options.budget_report_file.isEmpty())
        return Budget_Report(options, request);
    return Report(options, request);
}

int TReportCommand::Report(const TReportOptions& options, const TReportRequest& request)
{
    // The log must be begun before the workflow runs, so that the calculation's own lines reach
    // it.
    Begin_Log(options);
    TReportWorkflow workflow(budget, Log_Sink(options));
    const TReportResult result = workflow.Report(request);

    // From here on the status can only change from success to failed. A failing part does not stop
    // the later ones, so the user sees all that could be worked out.
    int status = REPORT_EXIT_SUCCESS;
    if (result.generated)
    {
        const QStringList lines = Report_Lines(result.sections);
        for (const QString& line : lines)
            out << line << '\n';
        out << Report_Uc_Line(result) << '\n';
        out << Report_Expanded_Line(result, options.coverage) << '\n';
        if (!result.correlations.empty())
            out << Correlations_Used_Text(result.row_names, result.correlations) << '\n';
        // U over the range, once for the conformity and the CMC statements
        const TConformityChoice choice = Chosen_Conformity(options, request);
        // Stays empty when neither statement is wanted, and is not read then.
        TUcChartData chart;
        if (choice.has_tolerance || options.cmc)
        {
            // as the Report page's chart has it, from the report's calculation;
            // the chart logs nothing
            TUcChartRange range;
            range.start = request.start;
            range.end = request.end;
            range.increment = request.increment;
            range.report_length = result.length;
            // This needs the workflow's calculation as Report left it, so it must come after that
            // call. The coverage probability is not among its arguments and is set on the chart
            // afterwards.
            chart = Calculate_Uc_Chart(budget, workflow.Calculation(), range);
            chart.probability = options.coverage;
        }
        // The wish is tested first and the printing follows in the same condition, so a statement
        // nobody asked for is neither printed nor counted as a failure.
        if (choice.has_tolerance && !Print_Conformity(options, choice, workflow, result, chart))
            status = REPORT_EXIT_FAILED;
        if (options.cmc && !Print_Cmc(chart))
            status = REPORT_EXIT_FAILED;
        if (options.monte_carlo && !Print_Monte_Carlo(options, result))
            status = REPORT_EXIT_FAILED;
    }
    // a report that cannot be exported is no result to issue a certificate from
    for (const QString& message : result.errors)
        Error(message);
    // A table can be printed above and the run still fail: being generated is not enough, the
    // result must also be fit for export.
    if (!result.Exportable())
        status = REPORT_EXIT_FAILED;

    // The log is written for failed reports too, as that is when it is needed most.
    if (!options.log_file.isEmpty() && !Write_Log(options.log_file))
        status = REPORT_EXIT_FAILED;
    return status;
}

bool TReportCommand::Print_Cmc(const TUcChartData& chart)
{
    // Both forms are worked out and printed even if one is not valid, but only two valid ones
    // count as success.
    const TCmcStatement linear = Chart_Cmc(chart, CMC_LINEAR);
    const TCmcStatement root_sum_square = Chart_Cmc(chart, CMC_ROOT_SUM_SQUARE);
    out << Cmc_Text(linear) << '\n' << Cmc_Text(root_sum_square) << '\n';
    return linear.valid && root_sum_square.valid;
}

bool TReportCommand::Print_Conformity(const TReportOptions& options,
                                      const TConformityChoice& choice,
                                      const TReportWorkflow& workflow, const TReportResult& result,
                                      const TUcChartData& chart)
{
    // Each pair is evaluated with the report's own calculation, so Report must have run on this
    // workflow before.
    std::vector<TMeasuredDeviation> measured;
    for (const std::pair<double, double>& deviation : options.measured)
        measured.push_back(Measured_Deviation(budget, workflow.Calculation(), deviation.first,
                                              deviation.second, options.coverage));
    const TConformityStatements statements =
        Report_Conformity_Statements(choice, result.sections, result.correlations, options.coverage,
                                     result.length, chart, measured);
    for (const QString& line : statements.Lines())
        out << Terminal_Text(line) << '\n';
    // Tells whether the statements could be made, not how they turned out. The lines are already
    // printed by now, and one figure that is infinite or not a number is enough to fail the run.
    bool stated = statements.range_known && std::isfinite(statements.report_tur);
    for (const TMeasuredStatement& statement : statements.measured)
        stated = stated && std::isfinite(statement.probability) && statement.limits.valid;
    return stated;
}

bool TReportCommand::Print_Monte_Carlo(const TReportOptions& options, const TReportResult& result)
{
    TMonteCarloInput input = Report_Monte_Carlo_Input(result.sections, options.coverage,
                                                      result.temperature, result.correlations);
    // The input made from the report is completed with the user's settings, which must be in place
    // before the run starts.
    input.adaptive = options.monte_carlo_adaptive;
    input.draws = options.monte_carlo_draws;
    input.seed = options.seed;
    const TMonteCarloResult check = Run_Monte_Carlo(input);
    out << Terminal_Text(Monte_Carlo_Text(check)) << '\n';
    // The text is printed whatever the outcome, and any status other than done makes the report
    // fail.
    return check.status == MONTE_CARLO_DONE;
}

int TReportCommand::Export(const TReportOptions& options, const TReportRequest& request)
{
    // Every way out after the log is begun goes through Finish or Commit_Outputs, so the log is
    // written on failures as well.
    const auto finish = [this, &options](int status) { return Finish(options, status); };

    Begin_Log(options);
    TReportWorkflow workflow(budget, Log_Sink(options));
    TExportData data;
    const TExportResult result = workflow.Export(request, &data);
    if (!result.generated)
    {
        for (const QString& message : result.errors)
            Error(message);
        return finish(REPORT_EXIT_FAILED);
    }

    // The outputs of the run are written all or none: each is staged
    // completely beside its target, and only when every one is staged (the
    // log among them) do they take their names. A failed run writes its log
    // alone.
    TSafeFileSet outputs;
    if (!options.pdf_file.isEmpty())
    {
        QByteArray pdf;
        QString reason;
        if (!Render_PDF(data, request.group_name, &pdf, &reason))
        {
            Export_Not_Written(options.pdf_file, reason);
            return finish(REPORT_EXIT_FAILED);
        }
        // Staging does not yet touch the target's name. If the CSV fails further down, the method
        // returns without a commit and this PDF never takes its place.
        if (!outputs.Stage(options.pdf_file, pdf))
        {
            Export_Not_Written(options.pdf_file, outputs.Error());
            return finish(REPORT_EXIT_FAILED);
        }
    }
    if (!options.csv_file.isEmpty())
    {
        // written into its stage as it is made: a large export's text is
        // larger than its data
        auto csv = std::make_unique<TSafeFile>(options.csv_file);
        if (!data.Stage_CSV(csv.get(), request.group_name))
        {
            Export_Not_Written(options.csv_file, data.Export_Error());
            return finish(REPORT_EXIT_FAILED);
        }
        // The set takes ownership here and `csv` is empty afterwards, so the reason for a failure
        // has to come from the set.
        if (!outputs.Add(std::move(csv)))
        {
            Export_Not_Written(options.csv_file, outputs.Error());
            return finish(REPORT_EXIT_FAILED);
        }
    }
    return Commit_Outputs(options, outputs);
}

int TReportCommand::Budget_Report(const TReportOptions& options, const TReportRequest& request)
{
    const auto finish = [this, &options](int status) { return Finish(options, status); };

    Begin_Log(options);
    TReportWorkflow workflow(budget, Log_Sink(options));
    TBudgetReportSource source;
    source.budget_file = options.budget_file;
    source.probability = options.coverage;
    source.conformity = Chosen_Conformity(options, request);
    source.measured = options.measured;
    // Left empty unless the simulation is wanted. It is a function because its input is the
    // report's result, which exists only once the workflow has run. It refers to the options,
    // which outlive this call.
    if (options.monte_carlo)
        source.monte_carlo = [&options](const TReportResult& result)
        {
            TMonteCarloInput input = Report_Monte_Carlo_Input(
                result.sections, options.coverage, result.temperature, result.correlations);
            input.adaptive = options.monte_carlo_adaptive;
            input.draws = options.monte_carlo_draws;
            input.seed = options.seed;
            return Run_Monte_Carlo(input);
        };
    const TBudgetReportData data = Make_Budget_Report_Data(workflow, budget, request, source);
    if (!data.valid)
    {
        // the workflow has logged its own lines; the last one is the report's
        if (!data.errors.isEmpty())
            log.Append(Format_Log_Line({data.errors.last()}));
        for (const QString& message : data.errors)
            Error(message);
        return finish(REPORT_EXIT_FAILED);
    }

    TBudgetReportFormat format = BUDGET_REPORT_PDF;
    QString reason;
    // The format follows from the file's name. A name that fits none is the user's mistake, hence
    // the usage status, and the log is still written.
    if (!Budget_Report_Format_Of(options.budget_report_file, &format, &reason))
    {
        Error(reason);
        return finish(REPORT_EXIT_USAGE);
    }
    QByteArray report_bytes;
    const TReportPaper paper = options.paper_letter ? REPORT_PAPER_LETTER : REPORT_PAPER_A4;
    if (!Render_Budget_Report(data, format, paper, &report_bytes, &reason))
    {
        Export_Not_Written(options.budget_report_file, reason);
        return finish(REPORT_EXIT_FAILED);
    }
    // staged with the log and committed before it, as an export is
    TSafeFileSet outputs;
    if (!outputs.Stage(options.budget_report_file, report_bytes))
    {
        Export_Not_Written(options.budget_report_file, outputs.Error());
        return finish(REPORT_EXIT_FAILED);
    }
    return Commit_Outputs(options, outputs);
}

int TReportCommand::Finish(const TReportOptions& options, int status)
{
    // A log that cannot be written turns a success into a failure. Without a log file the status
    // passes through unchanged.
    if (!options.log_file.isEmpty() && !Write_Log(options.log_file))
        return REPORT_EXIT_FAILED;
    return status;
}

int TReportCommand::Commit_Outputs(const TReportOptions& options, TSafeFileSet& outputs)
{
    // The log is staged with the others but committed after them: should an
    // output fail at its commit (a file written in place on a full disk), the
    // log still takes the line that says so.
    QString log_reason;
    // If the log cannot even be staged, the run stops before any output takes its name.
    if (log.Is_Begun() && !log.Stage(&log_reason))
    {
        Log_Not_Written(options.log_file, log_reason);
        return REPORT_EXIT_FAILED;
    }
    if (!outputs.Commit())
    {
        // The line is added to the log that is already staged, and Finish then commits it.
        Export_Not_Written(outputs.Failed_File(), outputs.Error());
        return Finish(options, REPORT_EXIT_FAILED);
    }
    // Notes go to the error stream but do not change the status, since the files are written.
    for (const QString& note : outputs.Notes())
        Error(note);
    return Finish(options, REPORT_EXIT_SUCCESS);
}

void TReportCommand::Export_Not_Written(const QString& file_name, const QString& reason)
{
    // worded as the editor logs a writer's failure
    static const QString prefix = QStringLiteral("ERR:  ");
    QString message =
        QStringLiteral("ERR:  Export not written to %1").arg(QDir::toNativeSeparators(file_name));
    // The reason's own prefix is removed so that it appears once: "ERR:  disk full" becomes "ERR:
    // Export not written to out.csv:  disk full".
    const QString reason_text = reason.startsWith(prefix) ? reason.mid(prefix.size()) : reason;
    if (!reason_text.isEmpty())
        message += QStringLiteral(":  ") + reason_text;
    // Callers must report the failure before they call Finish, which writes the log; a line added
    // later would miss the file.
    log.Append(Format_Log_Line({message}));
    Error(message);
}

void TReportCommand::Begin_Log(const TReportOptions& options)
{
    // Without a log file the log is never begun, which is what Commit_Outputs and Out_Of_Memory
    // test.
    if (!options.log_file.isEmpty())
        log.Begin(options.log_file);
}

void TReportCommand::Log_Not_Written(const QString& file_name, const QString& reason)
{
    // Said on the error stream only, as the log is the very thing that failed.
    Error(
        QStringLiteral("ERR:  Cannot write the log file '%1'.  Reason: %2").arg(file_name, reason));
}

bool TReportCommand::Write_Log(const QString& file_name)
{
    QString reason;
    if (log.Commit(&reason))
        return true;
    Log_Not_Written(file_name, reason);
    return false;
}

int TReportCommand::Save_As(const QString& file_name)
{
    // A note left by a successful save is shown on the error stream, and the status stays success.
    // A failed save ends with the usage status, as an unreadable budget does.
    if (document.Save(file_name))
    {
        // as an export says it
        if (!budget.Last_Note().isEmpty())
            Error(budget.Last_Note());
        return REPORT_EXIT_SUCCESS;
    }
    Error(QStringLiteral("ERR:  Cannot save the budget as '%1'.").arg(file_name));
    const QString reason = document.Last_Error();
    Error(reason.startsWith(QLatin1String("ERR:  ")) ? reason : QStringLiteral("ERR:  ") + reason);
    return REPORT_EXIT_USAGE;
}
