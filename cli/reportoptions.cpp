#include "reportoptions.h"

#include "precondition.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QHash>

#include <cmath>

namespace
{
struct TValueOption
{
    const char* name;
    bool group_only;
};

// Every option that takes a value; all but --group and --save-as refine a
// group report or export.
const TValueOption value_options[] = {
    {"--group", false}, {"--save-as", false}, {"--identifier", true}, {"--sdev", true},
    {"--start", true},  {"--end", true},      {"--increment", true},  {"--csv", true},
    {"--pdf", true},    {"--log", true},
};

const TValueOption* Find_Value_Option(const QString& name)
{
    for (const TValueOption& option : value_options)
    {
        if (name == QLatin1String(option.name))
            return &option;
    }
    return nullptr;
}

bool Read_Number(const QString& option, const QString& text, bool* has_value, double* value,
                 QString* error)
{
    if (*has_value)
    {
        *error = QStringLiteral("ERR:  %1 is given more than once.").arg(option);
        return false;
    }
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
    {
        *error = QStringLiteral("ERR:  %1 needs a number in mm, not '%2'.").arg(option, text);
        return false;
    }
    *has_value = true;
    *value = number;
    return true;
}

bool Read_Text(const QString& option, const QString& text, QString* target, QString* error)
{
    if (!target->isEmpty())
    {
        *error = QStringLiteral("ERR:  %1 is given more than once.").arg(option);
        return false;
    }
    *target = text;
    return true;
}

bool Set_Command(TReportOptions* options, TReportOptions::TCommand command, const QString& option,
                 QString* error)
{
    if (options->command != TReportOptions::COMMAND_NONE)
    {
        *error = QStringLiteral("ERR:  Only one of --list, --group and --save-as can be given; "
                                "%1 comes after another.")
                     .arg(option);
        return false;
    }
    options->command = command;
    return true;
}

QString Absolute_Path(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// An output written over the budget, or two outputs into one file, would
// destroy what the run reads or writes.
bool Check_Distinct_Files(const TReportOptions& options, QString* error)
{
    const std::pair<const char*, const QString*> outputs[] = {
        {"--csv", &options.csv_file}, {"--pdf", &options.pdf_file}, {"--log", &options.log_file}};
    const QString budget = Absolute_Path(options.budget_file);
    for (std::size_t i = 0; i < sizeof(outputs) / sizeof(outputs[0]); ++i)
    {
        if (outputs[i].second->isEmpty())
            continue;
        const QString path = Absolute_Path(*outputs[i].second);
        if (path == budget)
        {
            *error = QStringLiteral("ERR:  %1 would write over the budget file '%2'.")
                         .arg(QLatin1String(outputs[i].first), options.budget_file);
            return false;
        }
        for (std::size_t j = i + 1; j < sizeof(outputs) / sizeof(outputs[0]); ++j)
        {
            if (!outputs[j].second->isEmpty() && Absolute_Path(*outputs[j].second) == path)
            {
                *error = QStringLiteral("ERR:  %1 and %2 name the same file '%3'.")
                             .arg(QLatin1String(outputs[i].first), QLatin1String(outputs[j].first),
                                  *outputs[i].second);
                return false;
            }
        }
    }
    return true;
}

bool Apply_Value(TReportOptions* options, const QString& name, const QString& value, QString* error)
{
    if (value.isEmpty())
    {
        *error = QStringLiteral("ERR:  %1 needs a value.").arg(name);
        return false;
    }
    if (name == QLatin1String("--group"))
        return Set_Command(options, TReportOptions::COMMAND_GROUP, name, error) &&
               Read_Text(name, value, &options->group_name, error);
    if (name == QLatin1String("--save-as"))
        return Set_Command(options, TReportOptions::COMMAND_SAVE_AS, name, error) &&
               Read_Text(name, value, &options->save_as_file, error);
    if (name == QLatin1String("--identifier"))
    {
        if (!value.contains(QLatin1Char('=')))
        {
            *error = QStringLiteral("ERR:  --identifier needs COMPONENT=IDENTIFIER, not '%1'.")
                         .arg(value);
            return false;
        }
        options->identifier_choices.append(value);
        return true;
    }
    if (name == QLatin1String("--sdev"))
        return Read_Number(name, value, &options->has_sdev, &options->sdev, error);
    if (name == QLatin1String("--start"))
        return Read_Number(name, value, &options->has_start, &options->start, error);
    if (name == QLatin1String("--end"))
        return Read_Number(name, value, &options->has_end, &options->end, error);
    if (name == QLatin1String("--increment"))
        return Read_Number(name, value, &options->has_increment, &options->increment, error);
    if (name == QLatin1String("--csv"))
        return Read_Text(name, value, &options->csv_file, error);
    if (name == QLatin1String("--pdf"))
        return Read_Text(name, value, &options->pdf_file, error);
    return Read_Text(name, value, &options->log_file, error);
}
} // namespace

bool Parse_Report_Arguments(const QStringList& arguments, TReportOptions* options, QString* error)
{
    STROVEL_REQUIRE(options);
    STROVEL_REQUIRE(error);
    *options = TReportOptions();
    error->clear();

    // --help and --version answer whatever else the line holds.
    for (const QString& argument : arguments)
    {
        if (argument == QLatin1String("--"))
            break;
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
        {
            options->command = TReportOptions::COMMAND_HELP;
            return true;
        }
        if (argument == QLatin1String("--version"))
        {
            options->command = TReportOptions::COMMAND_VERSION;
            return true;
        }
    }

    // Options are written with two dashes; "-list" is no option of this
    // program. The value after an option is skipped: it may be negative.
    for (int i = 0; i < arguments.size(); ++i)
    {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--"))
            break;
        if (Find_Value_Option(argument))
        {
            ++i;
            continue;
        }
        if (argument.startsWith(QLatin1Char('-')) && !argument.startsWith(QLatin1String("--")) &&
            argument != QLatin1String("-"))
        {
            *error = QStringLiteral("ERR:  Unknown option '%1'.")
                         .arg(argument.section(QLatin1Char('='), 0, 0));
            return false;
        }
    }

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(QCommandLineOption(QStringLiteral("list")));
    for (const TValueOption& option : value_options)
        parser.addOption(QCommandLineOption(QLatin1String(option.name).mid(2), QString(),
                                            QStringLiteral("value")));

    // The parser sees the program name first, as on a real command line.
    if (!parser.parse(QStringList{QStringLiteral("strovel-report")} + arguments))
    {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
        {
            *error = QStringLiteral("ERR:  Unknown option '--%1'.").arg(unknown.first());
        }
        else
        {
            // the only other failure: the last option lacks its value
            *error = QStringLiteral("ERR:  %1 needs a value.").arg(arguments.last());
        }
        return false;
    }

    // The options in the order given, each value in its turn.
    QStringList group_options_seen;
    QHash<QString, int> taken;
    for (const QString& found : parser.optionNames())
    {
        const QString name = QStringLiteral("--") + found;
        if (found == QLatin1String("list"))
        {
            if (!Set_Command(options, TReportOptions::COMMAND_LIST, name, error))
                return false;
            continue;
        }
        const TValueOption* option = Find_Value_Option(name);
        STROVEL_REQUIRE(option);
        const QStringList values = parser.values(found);
        const int position = taken.value(found, 0);
        taken.insert(found, position + 1);
        if (!Apply_Value(options, name, values.value(position), error))
            return false;
        if (option->group_only)
            group_options_seen.append(name);
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
    {
        *error = QStringLiteral("ERR:  No budget file is given.");
        return false;
    }
    if (positional.size() > 1)
    {
        *error = QStringLiteral("ERR:  Only one budget file can be given; '%1' is one too many.")
                     .arg(positional.at(1));
        return false;
    }
    options->budget_file = positional.first();

    if (options->command == TReportOptions::COMMAND_NONE)
    {
        *error = QStringLiteral("ERR:  Nothing to do: give --list, --group or --save-as.");
        return false;
    }
    if (options->command != TReportOptions::COMMAND_GROUP && !group_options_seen.isEmpty())
    {
        *error = QStringLiteral("ERR:  %1 can only be used with --group.")
                     .arg(group_options_seen.first());
        return false;
    }
    return Check_Distinct_Files(*options, error);
}

QString Usage_Text()
{
    return QStringLiteral(
        "Usage: strovel-report BUDGET.strovel --list | --group NAME [options] | --save-as FILE\n"
        "Try 'strovel-report --help' for more information.\n");
}

QString Help_Text()
{
    return QStringLiteral(
        "Usage:\n"
        "  strovel-report BUDGET.strovel --list\n"
        "  strovel-report BUDGET.strovel --group NAME [--identifier COMPONENT=IDENTIFIER]...\n"
        "                 [--sdev MM] [--start MM] [--end MM] [--increment MM]\n"
        "                 [--csv FILE] [--pdf FILE] [--log FILE]\n"
        "  strovel-report BUDGET.strovel --save-as FILE\n"
        "  strovel-report --help | --version\n"
        "\n"
        "Reports and exports the uncertainty budgets of Strovel Editor without a window.\n"
        "\n"
        "Commands:\n"
        "  --list               Print the components (mode, items, identifiers), the\n"
        "                       report groups, the user variables and the user input.\n"
        "  --group NAME         Report the group NAME at the end of the range, as the\n"
        "                       Report page shows it, followed by the Uc line. With\n"
        "                       --csv or --pdf, export the group over the range instead.\n"
        "  --save-as FILE       Write the budget in the current file version.\n"
        "\n"
        "Options of --group:\n"
        "  --identifier COMPONENT=IDENTIFIER\n"
        "                       Report COMPONENT for that identifier, as chosen on the\n"
        "                       Report page; repeat for more components. [Default] is\n"
        "                       the chooser's first entry, the component's own values.\n"
        "  --sdev MM            Mean standard deviation (default 0.000).\n"
        "  --start MM           First length of the range (default 0.000).\n"
        "  --end MM             Last length of the range (default: as the file holds).\n"
        "  --increment MM       Step between the lengths (default: as the file holds).\n"
        "  --csv FILE           Write the CSV export of the group.\n"
        "  --pdf FILE           Write the PDF report of the group.\n"
        "  --log FILE           Write the lines of the Log page of the report or export.\n"
        "\n"
        "Exit status: 0 on success, 1 when the calculation or the export failed,\n"
        "2 for usage errors and budget files that cannot be read or written.\n");
}
