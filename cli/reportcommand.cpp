#include "reportcommand.h"

#include "exportdata.h"
#include "logline.h"
#include "pdfwriter.h"
#include "reservedvariables.h"
#include "ucchartdata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryFile>
#include <QTextStream>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
const QString& Default_Identifier()
{
    static const QString text = QStringLiteral("[Default]");
    return text;
}

QString Number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString Quoted_List(const QStringList& names)
{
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
    return QStringLiteral("%1%2: %3").arg(what.at(0).toUpper(), what.mid(1), Quoted_List(names));
}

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
    const int position = section.identifiers.indexOf(section.identifier);
    return section.identifiers.value(position < 0 ? 0 : position);
}
} // namespace

QString Terminal_Text(const QString& text)
{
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
    std::vector<QStringList> table;
    table.push_back(Report_Headings());
    for (const TReportSection& section : sections)
    {
        // the page shows nothing for a section without rows
        if (section.rows.empty())
            continue;
        table.push_back({section.component_name, Chooser_Text(section), QString(), QString(),
                         QString(), QString(), QString()});
        for (const TReportRow& row : section.rows)
            table.push_back({row.name, QString(), row.expression_type_text, row.expression,
                             row.sensitivity_text, row.distribution_text, row.value_text});
    }

    QVector<int> widths(7, 0);
    for (QStringList& cells : table)
    {
        for (int column = 0; column < cells.size(); ++column)
        {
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
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        lines.append(line);
    }
    return lines;
}

QString Report_Uc_Line(const std::vector<TReportSection>& sections, double length)
{
    return Uc_Line_Text(sections, length);
}

TReportCommand::TReportCommand(QTextStream& out_, QTextStream& err_) : out(out_), err(err_) {}

void TReportCommand::Error(const QString& text)
{
    err << Terminal_Text(text) << '\n';
}

void TReportCommand::Log_Columns(const QStringList& columns)
{
    log_lines.append(Format_Log_Line(columns));
    if (columns.isEmpty())
        return;
    if (columns.first() == QLatin1String("Processing") && columns.size() > 1)
        last_processed = columns.at(1);
    if (!columns.first().startsWith(QLatin1String("ERR:  ")))
        return;

    // The Log page puts the line in its context; on its own it needs the
    // group item that was being processed, or the variable's name.
    QString message = columns.first();
    if (columns.size() > 1)
        message += QLatin1Char(' ') + columns.mid(1).join(QLatin1Char(' '));
    else if (message == QLatin1String("ERR:  Group item cannot be identified.") &&
             !last_processed.isEmpty())
        message += QStringLiteral("  Group item: '%1'").arg(last_processed);
    if (!calculation_errors.contains(message))
        calculation_errors.append(message);
}

int TReportCommand::Run(const TReportOptions& options)
{
    switch (options.command)
    {
    case TReportOptions::COMMAND_LIST:
        return Load(options.budget_file) ? List() : REPORT_EXIT_USAGE;
    case TReportOptions::COMMAND_GROUP:
        return Load(options.budget_file) ? Group(options) : REPORT_EXIT_USAGE;
    case TReportOptions::COMMAND_SAVE_AS:
        return Load(options.budget_file) ? Save_As(options.save_as_file) : REPORT_EXIT_USAGE;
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
    Error(reason.startsWith(QLatin1String("ERR:  ")) ? reason : QStringLiteral("ERR:  ") + reason);
    return false;
}

int TReportCommand::List()
{
    // The values as the variables page shows them once the file is open.
    const TUserInput shown = Field_Rounded_User_Input(user_input);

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
        for (const TComponentIdentifier& identifier : component.instances)
            out << "    Identifier: " << Terminal_Text(identifier.name) << " ("
                << Number(identifier.length, 6) << " mm, "
                << Number(identifier.expansion_coefficient * 1000.0, 2) << " um/m/C, calibrated "
                << Terminal_Text(identifier.calibration_date) << ", due "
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

    out << "Variables:\n";
    if (variables.empty())
        out << "  (none)\n";
    for (const TVariable& variable : variables)
        out << "  " << Terminal_Text(variable.name) << ": "
            << (variable.description.isEmpty() ? QStringLiteral("[no selection]")
                                               : Terminal_Text(variable.description))
            << '\n';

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
    const QStringList components = budget.Component_Names();
    for (const QString& choice : choices)
    {
        // Names may hold '=' themselves: the split that leaves a component
        // name on the left is the one meant.
        int split = -1;
        for (int equals = choice.indexOf(QLatin1Char('=')); equals >= 0;
             equals = choice.indexOf(QLatin1Char('='), equals + 1))
        {
            if (components.contains(choice.left(equals)))
            {
                split = equals;
                break;
            }
        }
        if (split < 0)
        {
            Error(QStringLiteral("ERR:  There is no component '%1'.  %2")
                      .arg(choice.left(choice.indexOf(QLatin1Char('='))),
                           Existing_Names(QStringLiteral("components"), components)));
            return false;
        }

        const QString component = choice.left(split);
        const QString identifier = choice.mid(split + 1);
        const QStringList known =
            QStringList{Default_Identifier()} + budget.Identifier_Names(component);
        if (!known.contains(identifier))
        {
            Error(QStringLiteral("ERR:  Component '%1' has no identifier '%2'.  Identifiers: %3")
                      .arg(component, identifier, Quoted_List(known)));
            return false;
        }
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

    // The pages hold the file's values as their fields show them; the
    // standard deviation is not in the file.
    const TUserInput shown = Field_Rounded_User_Input(user_input);
    const double sdev = options.has_sdev ? options.sdev : 0.0;

    TCalculationInput input;
    input.group_name = group->name;
    input.group_items = group->items;
    input.variables = Calculation_Variables(variables, shown, sdev);
    input.machine_expansion_coefficient = Machine_Expansion_Coefficient(shown);
    input.selected_identifier = [identifiers](const QString& component_name)
    { return identifiers.value(component_name); };

    if (options.Has_Export())
        return Export(options, input, shown);
    return Report(options, input, options.has_end ? options.end : shown.report_end);
}

int TReportCommand::Report(const TReportOptions& options, const TCalculationInput& input,
                           double length)
{
    TGroupCalculation calculation(budget,
                                  [this](const QStringList& columns) { Log_Columns(columns); });
    calculation.Calculate_Group(input);

    std::vector<TReportSection> sections;
    int status = REPORT_EXIT_SUCCESS;
    if (!calculation.Generate_Report_Data(length, &sections))
    {
        Log_Columns({QStringLiteral("ERR:  Cannot generate report data.")});
        for (const QString& message : calculation_errors)
            Error(message);
        status = REPORT_EXIT_FAILED;
    }
    else
    {
        const QStringList lines = Report_Lines(sections);
        for (const QString& line : lines)
            out << line << '\n';
        const QString uc_line = Report_Uc_Line(sections, length);
        out << uc_line << '\n';

        for (const QString& message : calculation_errors)
            Error(message);
        for (const TReportSection& section : sections)
        {
            for (const TReportRow& row : section.rows)
            {
                if (row.value_text != QLatin1String("ERR"))
                    continue;
                // as on the page, a row without a value stands in the way of any export
                status = REPORT_EXIT_FAILED;
                Error(
                    QStringLiteral("ERR:  Item '%1' of component '%2' cannot be evaluated "
                                   "at %3 mm: %4")
                        .arg(row.name, section.component_name, Number(length, 3), row.expression));
            }
        }
        if (!calculation_errors.isEmpty())
            status = REPORT_EXIT_FAILED;
    }

    if (!options.log_file.isEmpty() && !Write_Log(options.log_file))
        status = REPORT_EXIT_FAILED;
    return status;
}

QStringList TReportCommand::Unevaluable_Items(const TCalculationInput& input,
                                              const std::vector<double>& lengths)
{
    // The report page refuses to export a report that shows ERR; the export
    // itself would count such an item as 0. Every length is checked, not only
    // the one the page shows.
    TGroupCalculation check(budget);
    check.Calculate_Group(input);

    QStringList messages;
    QSet<QString> seen;
    for (const double length : lengths)
    {
        std::vector<TReportSection> sections;
        if (!check.Generate_Report_Data(length, &sections))
            continue;
        for (const TReportSection& section : sections)
        {
            for (const TReportRow& row : section.rows)
            {
                const QString key = section.component_name + QLatin1Char('\n') + row.name;
                if (row.value_text != QLatin1String("ERR") || seen.contains(key))
                    continue;
                seen.insert(key);
                messages.append(
                    QStringLiteral("ERR:  Item '%1' of component '%2' cannot be "
                                   "evaluated at %3 mm: %4")
                        .arg(row.name, section.component_name, Number(length, 3), row.expression));
            }
        }
    }
    return messages;
}

int TReportCommand::Export(const TReportOptions& options, const TCalculationInput& input,
                           const TUserInput& shown)
{
    const double start = options.has_start ? options.start : 0.0;
    const double end = options.has_end ? options.end : shown.report_end;
    const double increment = options.has_increment ? options.increment : shown.report_increment;

    const auto finish = [this, &options](int status)
    {
        if (!options.log_file.isEmpty() && !Write_Log(options.log_file))
            return static_cast<int>(REPORT_EXIT_FAILED);
        return status;
    };

    std::vector<double> lengths;
    QString range_error;
    if (!Export_Lengths(start, end, increment, &lengths, &range_error))
    {
        Log_Columns({range_error});
        Error(range_error);
        return finish(REPORT_EXIT_FAILED);
    }

    TGroupCalculation calculation(budget,
                                  [this](const QStringList& columns) { Log_Columns(columns); });
    calculation.Calculate_Group(input);
    TExportData data;
    if (!calculation.Generate_Export(lengths, data))
    {
        Log_Columns({QStringLiteral("ERR:  Cannot generate export data.")});
        for (const QString& message : calculation_errors)
            Error(message);
        return finish(REPORT_EXIT_FAILED);
    }
    if (!calculation_errors.isEmpty())
    {
        for (const QString& message : calculation_errors)
            Error(message);
        Error(QStringLiteral("ERR:  No export is written while the calculation reports errors."));
        return finish(REPORT_EXIT_FAILED);
    }
    const QStringList unevaluable = Unevaluable_Items(input, lengths);
    if (!unevaluable.isEmpty())
    {
        for (const QString& message : unevaluable)
            Error(message);
        Error(QStringLiteral("ERR:  No export is written while an item cannot be evaluated."));
        return finish(REPORT_EXIT_FAILED);
    }

    data.Calculate_Export_Uc();
    data.Build_Export_Text();

    // With both exports the PDF is drawn under a temporary name beside its
    // target and takes its name only once the CSV is written too, so that a
    // failed run leaves neither file changed.
    std::unique_ptr<QTemporaryFile> pdf_part;
    if (!options.pdf_file.isEmpty())
    {
        QString error;
        QString pdf_target = options.pdf_file;
        if (!options.csv_file.isEmpty())
        {
            const QFileInfo target(options.pdf_file);
            pdf_part.reset(new QTemporaryFile(target.absolutePath() + QStringLiteral("/.") +
                                              target.fileName() + QStringLiteral(".XXXXXX")));
            if (pdf_part->open())
                pdf_part->close();
            else
                error = QStringLiteral("ERR:  %1").arg(pdf_part->errorString());
            pdf_target = pdf_part->fileName();
        }
        if (error.isEmpty() && !Write_PDF(data, input.group_name, pdf_target, &error) &&
            error.isEmpty())
            error = QStringLiteral("ERR:  Cannot write %1").arg(pdf_target);
        if (!error.isEmpty())
        {
            Export_Not_Written(options.pdf_file, error);
            return finish(REPORT_EXIT_FAILED);
        }
    }
    if (!options.csv_file.isEmpty() && !data.Write_CSV(options.csv_file, input.group_name))
    {
        Export_Not_Written(options.csv_file, data.Export_Error());
        return finish(REPORT_EXIT_FAILED);
    }
    if (pdf_part && std::rename(QFile::encodeName(pdf_part->fileName()).constData(),
                                QFile::encodeName(options.pdf_file).constData()) != 0)
    {
        const QString error =
            QStringLiteral("ERR:  %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        Export_Not_Written(options.pdf_file, error);
        return finish(REPORT_EXIT_FAILED);
    }
    return finish(REPORT_EXIT_SUCCESS);
}

void TReportCommand::Export_Not_Written(const QString& file_name, const QString& reason)
{
    // worded as the editor logs a writer's failure
    static const QString prefix = QStringLiteral("ERR:  ");
    QString message =
        QStringLiteral("ERR:  Export not written to %1").arg(QDir::toNativeSeparators(file_name));
    const QString reason_text = reason.startsWith(prefix) ? reason.mid(prefix.size()) : reason;
    if (!reason_text.isEmpty())
        message += QStringLiteral(":  ") + reason_text;
    log_lines.append(Format_Log_Line({message}));
    Error(message);
}

bool TReportCommand::Write_Log(const QString& file_name)
{
    QSaveFile file(file_name);
    if (file.open(QIODevice::WriteOnly))
    {
        const QByteArray bytes = (log_lines.join(QLatin1Char('\n')) +
                                  (log_lines.isEmpty() ? QString() : QStringLiteral("\n")))
                                     .toUtf8();
        if (file.write(bytes) == bytes.size() && file.commit())
            return true;
    }
    Error(QStringLiteral("ERR:  Cannot write the log file '%1'.  Reason: %2")
              .arg(file_name, file.errorString()));
    return false;
}

int TReportCommand::Save_As(const QString& file_name)
{
    if (document.Save(file_name))
        return REPORT_EXIT_SUCCESS;
    Error(QStringLiteral("ERR:  Cannot save the budget as '%1'.").arg(file_name));
    const QString reason = document.Last_Error();
    Error(reason.startsWith(QLatin1String("ERR:  ")) ? reason : QStringLiteral("ERR:  ") + reason);
    return REPORT_EXIT_USAGE;
}
