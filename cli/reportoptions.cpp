/*
 * Turns the argument list of strovel-report into a checked TReportOptions or a single error
 * message. Parse_Report_Arguments runs the passes in a fixed order: the optional Monte Carlo value
 * is joined to its option, help and version are answered, dashes are checked, QCommandLineParser
 * splits the line, the values are read one by one, and last come the checks across options and
 * files. The passes share the tables value_options and group_flags, so an option must be entered
 * there to be recognised. The functions that can refuse input return false with the reason in
 * error, and the first refusal ends the parse. Usage_Text and Help_Text stand apart as fixed text.
 */
#include "reportoptions.h"

#include "budgetreport.h"
#include "conformitystatements.h"
#include "precondition.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <sys/stat.h>

namespace
{
// One row of value_options. The name keeps its two dashes, so it can be compared with a raw
// argument; Parse_Line cuts them off before it registers the option. group_only makes Read_Options
// note the option, and Check_Combinations then refuses it without --group.
struct TValueOption
{
    const char* name;
    bool group_only;
};

// Every option that takes a value; all but --group and --save-as refine a
// group report or export.
const TValueOption value_options[] = {
    {"--group", false},        {"--save-as", false},      {"--identifier", true},
    {"--sdev", true},          {"--start", true},         {"--end", true},
    {"--increment", true},     {"--csv", true},           {"--pdf", true},
    {"--log", true},           {"--coverage", true},      {"--seed", true},
    {"--tolerance", true},     {"--decision-rule", true}, {"--measured", true},
    {"--budget-report", true}, {"--paper", true},
};

// Options without a value that refine a group report.
const char* const group_flags[] = {"--cmc"};

// --monte-carlo takes its M only when the next argument is one: a count
// ("1000000", "1e6") or "adaptive". QCommandLineParser knows no optional
// values, so the parser sees it as "--monte-carlo=VALUE", with "default" for
// none.
const char monte_carlo_option[] = "--monte-carlo";

// Tests the form only and leaves the range to Read_Draws: "0" and "1.55e1" match here, but the
// first is below 1 and the second is 15.5, so both are refused there.
bool Is_Draw_Count(const QString& text)
{
    static const QRegularExpression count(
        QStringLiteral("^(adaptive|[0-9]+|[0-9]+(\\.[0-9]*)?[eE]\\+?[0-9]+)$"));
    return count.match(text).hasMatch();
}

// A number that is no count of draws ("1.5", "-3", "1e-2") is still meant as
// one, and is refused as one; taken for a second budget file it would be
// refused for the wrong reason.
bool Is_Number(const QString& text)
{
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    return number.match(text).hasMatch();
}

// Gives --monte-carlo a value in the same argument. "--monte-carlo 1e6 b.strovel" becomes
// "--monte-carlo=1e6 b.strovel", and "--monte-carlo b.strovel" becomes "--monte-carlo=default
// b.strovel", which keeps the parser from taking the budget file as the number of draws. A form
// already written with '=' passes through unchanged.
QStringList Joined_Monte_Carlo_Values(const QStringList& arguments)
{
    QStringList joined;
    const QString option = QLatin1String(monte_carlo_option);
    for (int i = 0; i < arguments.size(); ++i)
    {
        const QString& argument = arguments.at(i);
        // What follows "--" is positional, so the rest is copied as it stands, marker included,
        // and a file named like an option is not rewritten.
        if (argument == QLatin1String("--"))
        {
            joined.append(arguments.mid(i));
            break;
        }
        if (argument == option)
        {
            // The bound is tested before the next argument is looked at, since the option may be
            // the last one. The ++i below consumes the number, so it is not copied a second time.
            if (i + 1 < arguments.size() &&
                (Is_Draw_Count(arguments.at(i + 1)) || Is_Number(arguments.at(i + 1))))
                joined.append(option + QLatin1Char('=') + arguments.at(++i));
            else
                joined.append(option + QStringLiteral("=default"));
            continue;
        }
        joined.append(argument);
        // the value of a value option is never taken for anything else
        if (argument.startsWith(QLatin1String("--")) && !argument.contains(QLatin1Char('=')))
        {
            // Only the spelling with a separate value gets here; "--csv=a.csv" carries its own,
            // and the argument after it must be examined like any other.
            for (const TValueOption& value_option : value_options)
            {
                if (argument == QLatin1String(value_option.name) && i + 1 < arguments.size())
                {
                    // Copying the value here moves past it, so "--group --monte-carlo" still names
                    // a group "--monte-carlo" and does not turn the name into
                    // "--monte-carlo=default".
                    joined.append(arguments.at(++i));
                    break;
                }
            }
        }
    }
    return joined;
}

// Reads the value that Joined_Monte_Carlo_Values attached, or one the user wrote with '='.
// monte_carlo is set before the text is checked and doubles as the mark of an earlier occurrence;
// after a failure the options are not meant to be used.
bool Read_Draws(const QString& text, TReportOptions* options, QString* error)
{
    if (options->monte_carlo)
    {
        *error = QStringLiteral("ERR:  --monte-carlo is given more than once.");
        return false;
    }
    options->monte_carlo = true;
    // The word stands for an option without M, so monte_carlo_draws keeps the value TReportOptions
    // starts with.
    if (text == QLatin1String("default"))
        return true;
    if (text == QLatin1String("adaptive"))
    {
        options->monte_carlo_adaptive = true;
        return true;
    }
    bool ok = false;
    const double draws = text.toDouble(&ok);
    // Written as !(draws >= 1.0) so that NaN is refused too. The upper bound must hold before the
    // cast below, because converting a double too large for the integer type is undefined. "1.5e3"
    // gives 1500 and passes, while "1.5" differs from its floor and fails.
    if (!ok || !(draws >= 1.0) || draws != std::floor(draws) ||
        draws > static_cast<double>(Maximum_Monte_Carlo_Draws))
    {
        *error = QStringLiteral("ERR:  --monte-carlo needs a whole number of draws from 1 to %1 "
                                "or 'adaptive', not '%2'.")
                     .arg(Maximum_Monte_Carlo_Draws)
                     .arg(text);
        return false;
    }
    options->monte_carlo_draws = static_cast<std::uint64_t>(draws);
    return true;
}

// A separate flag tells whether a seed was given, because 0 is a valid seed and could not serve as
// the mark for none.
bool Read_Seed(const QString& text, TReportOptions* options, QString* error)
{
    if (options->has_seed)
    {
        *error = QStringLiteral("ERR:  --seed is given more than once.");
        return false;
    }
    bool ok = false;
    const qulonglong seed = text.trimmed().toULongLong(&ok);
    // The sign is tested apart from the conversion, so "+5" is refused although its digits alone
    // would be a valid seed. Blanks around the number are allowed, as both tests work on the
    // trimmed text.
    if (!ok || text.trimmed().startsWith(QLatin1Char('-')) ||
        text.trimmed().startsWith(QLatin1Char('+')))
    {
        *error = QStringLiteral("ERR:  --seed needs a whole number from 0 to %1, not '%2'.")
                     .arg(std::numeric_limits<qulonglong>::max())
                     .arg(text);
        return false;
    }
    options->has_seed = true;
    options->seed = seed;
    return true;
}

bool Read_Coverage(const QString& text, TReportOptions* options, QString* error)
{
    if (options->has_coverage)
    {
        *error = QStringLiteral("ERR:  --coverage is given more than once.");
        return false;
    }
    QString reason;
    // The parsed probability goes straight into the options, but has_coverage is set only after
    // success. The reason from the parser is not passed on; the message names the accepted range
    // instead.
    if (!Parse_Coverage_Probability(text, &options->coverage, &reason))
    {
        *error = QStringLiteral("ERR:  --coverage needs a percentage from 50 to below 100, for "
                                "example 95.45, not '%1'.")
                     .arg(text);
        return false;
    }
    options->has_coverage = true;
    return true;
}

// T0 or T0,T1 as the Report Groups page takes them.
bool Read_Tolerance(const QString& text, TReportOptions* options, QString* error)
{
    if (options->has_tolerance)
    {
        *error = QStringLiteral("ERR:  --tolerance is given more than once.");
        return false;
    }
    const QStringList terms = text.split(QLatin1Char(','));
    QString reason;
    bool has_tolerance = false;
    // split gives at least one term, so first() is valid even without a comma, and value(1) is
    // then an empty string that stands for a missing T1. "5" and "5,2" reach Parse_Tolerance; ",2"
    // is refused for its empty T0 and "5,2,1" for its third term.
    if (terms.size() > 2 || terms.first().trimmed().isEmpty() ||
        !Parse_Tolerance(terms.first(), terms.value(1), &has_tolerance, &options->tolerance,
                         &reason))
    {
        *error =
            QStringLiteral("ERR:  --tolerance needs T0 or T0,T1 (µm and µm/m, °C and °C/m "
                           "for a temperature group), not '%1'%2")
                .arg(text, reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + reason);
        return false;
    }
    options->has_tolerance = true;
    return true;
}

bool Read_Decision_Rule(const QString& text, TReportOptions* options, QString* error)
{
    if (options->has_decision_rule)
    {
        *error = QStringLiteral("ERR:  --decision-rule is given more than once.");
        return false;
    }
    // The rule is looked up by its option name, and the flag below is set only when the name is
    // known, so has_decision_rule implies a valid decision_rule.
    if (!Decision_Rule_From_Option_Name(text, &options->decision_rule))
    {
        *error = QStringLiteral("ERR:  --decision-rule needs simple, guard-band or risk, not '%1'.")
                     .arg(text);
        return false;
    }
    options->has_decision_rule = true;
    return true;
}

// Unlike the other readers this one has no test for a repeat: each --measured adds one pair of
// length and deviation, in the order given. Nothing is added when the text cannot be parsed.
bool Read_Measured(const QString& text, TReportOptions* options, QString* error)
{
    double length = 0.0;
    double deviation = 0.0;
    QString reason;
    if (!Parse_Measured(text, &length, &deviation, &reason))
    {
        *error =
            QStringLiteral("ERR:  --measured needs L=X (L in mm, X in µm or °C): %1").arg(reason);
        return false;
    }
    options->measured.emplace_back(length, deviation);
    return true;
}

// Finds the row whose name equals the whole argument, and null otherwise. "--csv" is found but
// "--csv=a.csv" is not, which Check_Dashes relies on to skip the next argument only when the value
// is a separate one. The pointer leads into the static table and must not be freed.
const TValueOption* Find_Value_Option(const QString& name)
{
    for (const TValueOption& option : value_options)
    {
        if (name == QLatin1String(option.name))
            return &option;
    }
    return nullptr;
}

// Shared by the four options in millimetres. has_value both tells the caller that a value is there
// and detects a repeat; it and value change only on success. No range is checked here, so a
// negative length gets through.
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
    // The conversion alone would let through texts such as "inf" and "nan", which are no usable
    // lengths.
    if (!ok || !std::isfinite(number))
    {
        *error = QStringLiteral("ERR:  %1 needs a number in mm, not '%2'.").arg(option, text);
        return false;
    }
    *has_value = true;
    *value = number;
    return true;
}

// A target that is not empty counts as already given. This works because Apply_Value refuses empty
// values first; otherwise "--csv=" followed by a second --csv would go unnoticed.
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

bool Read_Budget_Report(const QString& text, TReportOptions* options, QString* error)
{
    if (!Read_Text(QStringLiteral("--budget-report"), text, &options->budget_report_file, error))
        return false;
    // The format is only tried out here and then dropped. The call is made so that a file name no
    // format can be told from is refused as a usage error, before a budget is loaded.
    TBudgetReportFormat format = BUDGET_REPORT_PDF;
    return Budget_Report_Format_Of(text, &format, error);
}

bool Read_Paper(const QString& text, TReportOptions* options, QString* error)
{
    if (options->has_paper)
    {
        *error = QStringLiteral("ERR:  --paper is given more than once.");
        return false;
    }
    // The options hold the paper as a single flag, so a further paper size would need more than a
    // new name in the parser: with paper_letter false it would be indistinguishable from A4.
    TReportPaper paper = REPORT_PAPER_A4;
    if (!Parse_Report_Paper(text, &paper))
    {
        *error = QStringLiteral("ERR:  --paper needs a4 or letter, not '%1'.").arg(text);
        return false;
    }
    options->has_paper = true;
    options->paper_letter = paper == REPORT_PAPER_LETTER;
    return true;
}

// Allows one command per line. The same command given twice is refused as well, since after the
// first one the command is no longer COMMAND_NONE.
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

// The file a path names once its symbolic links are followed, as the safe
// save follows them, also when it does not exist yet.
QString Absolute_Path(const QString& path)
{
    QFileInfo info(path);
    // Links are followed one at a time because the last target may not exist yet, and then
    // canonicalFilePath cannot resolve the chain. The limit of 40 steps ends a circle of links.
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    // This is empty when the file does not exist, which is normal for an output still to be
    // written.
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // For a new file the folder is resolved and the name put back: with /tmp/out linked to /data,
    // "/tmp/out/a.csv" becomes "/data/a.csv" and compares equal to that path. If the folder is
    // missing too, the plain absolute path has to do.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : folder + QLatin1Char('/') + info.fileName();
}

// Two names of one file: the same path once links are followed, or two hard
// links of one existing file.
bool Same_File(const QString& a, const QString& b)
{
    const QString path_a = Absolute_Path(a);
    const QString path_b = Absolute_Path(b);
    if (path_a == path_b)
        return true;
    // Hard links have different paths, so device and inode are compared; an inode number is unique
    // only within its device. If either file does not exist, stat fails and the two count as
    // different.
    struct stat status_a;
    struct stat status_b;
    return ::stat(QFile::encodeName(path_a).constData(), &status_a) == 0 &&
           ::stat(QFile::encodeName(path_b).constData(), &status_b) == 0 &&
           status_a.st_dev == status_b.st_dev && status_a.st_ino == status_b.st_ino;
}

// An output written over the budget, or two outputs into one file, would
// destroy what the run reads or writes.
bool Check_Distinct_Files(const TReportOptions& options, QString* error)
{
    // The option name is kept beside each path for the messages. A new output option needs a row
    // here to be compared with the budget file and the other outputs.
    const std::pair<const char*, const QString*> outputs[] = {
        {"--csv", &options.csv_file},
        {"--pdf", &options.pdf_file},
        {"--log", &options.log_file},
        {"--budget-report", &options.budget_report_file}};
    for (std::size_t i = 0; i < sizeof(outputs) / sizeof(outputs[0]); ++i)
    {
        if (outputs[i].second->isEmpty())
            continue;
        const QString& path = *outputs[i].second;
        if (Same_File(path, options.budget_file))
        {
            *error = QStringLiteral("ERR:  %1 would write over the budget file '%2'.")
                         .arg(QLatin1String(outputs[i].first), options.budget_file);
            return false;
        }
        // Starting at i + 1 compares each pair once and no output with itself.
        for (std::size_t j = i + 1; j < sizeof(outputs) / sizeof(outputs[0]); ++j)
        {
            if (!outputs[j].second->isEmpty() && Same_File(*outputs[j].second, path))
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

// Hands one value to the reader for its option. It is called in command line order, so with
// several faulty values the first one is reported.
bool Apply_Value(TReportOptions* options, const QString& name, const QString& value, QString* error)
{
    // Catches "--csv=" as well as an empty argument after the option. The text fields rely on it,
    // because for them empty means not given.
    if (value.isEmpty())
    {
        *error = QStringLiteral("ERR:  %1 needs a value.").arg(name);
        return false;
    }
    // Set_Command comes first, so "--group A --group B" is refused as a second command before the
    // name A could be replaced.
    if (name == QLatin1String("--group"))
        return Set_Command(options, TReportOptions::COMMAND_GROUP, name, error) &&
               Read_Text(name, value, &options->group_name, error);
    if (name == QLatin1String("--save-as"))
        return Set_Command(options, TReportOptions::COMMAND_SAVE_AS, name, error) &&
               Read_Text(name, value, &options->save_as_file, error);
    if (name == QLatin1String("--identifier"))
    {
        // Only the presence of '=' is checked here. The text is stored whole, and repeated choices
        // are kept in the order given.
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
    if (name == QLatin1String("--coverage"))
        return Read_Coverage(value, options, error);
    if (name == QLatin1String("--seed"))
        return Read_Seed(value, options, error);
    if (name == QLatin1String("--tolerance"))
        return Read_Tolerance(value, options, error);
    if (name == QLatin1String("--decision-rule"))
        return Read_Decision_Rule(value, options, error);
    if (name == QLatin1String("--measured"))
        return Read_Measured(value, options, error);
    if (name == QLatin1String("--budget-report"))
        return Read_Budget_Report(value, options, error);
    if (name == QLatin1String("--paper"))
        return Read_Paper(value, options, error);
    // What is left is --log. A new row in value_options without a branch above would end up here
    // and be stored as the log file.
    return Read_Text(name, value, &options->log_file, error);
}

// --help and --version answer whatever else the line holds; true when one is
// there, with the command set.
bool Read_Help_Or_Version(const QStringList& arguments, TReportOptions* options)
{
    for (const QString& argument : arguments)
    {
        if (argument == QLatin1String("--"))
            break;
        // The values of options are not skipped, so "--group --help" answers with the help text.
        // Only an argument after "--" is left alone, and of several such options the first one
        // decides.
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
    return false;
}

// Options are written with two dashes; "-list" is no option of this
// program. The value after an option is skipped: it may be negative.
bool Check_Dashes(const QStringList& arguments, QString* error)
{
    for (int i = 0; i < arguments.size(); ++i)
    {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--"))
            break;
        // Skipping the value lets "--sdev -0.5" through, which would otherwise be refused as an
        // option with one dash.
        if (Find_Value_Option(argument))
        {
            ++i;
            continue;
        }
        // A lone "-" is let through and counts as a positional argument. The message below cuts
        // the argument at its first '=', so "-list=3" is reported as '-list'.
        if (argument.startsWith(QLatin1Char('-')) && !argument.startsWith(QLatin1String("--")) &&
            argument != QLatin1String("-"))
        {
            *error = QStringLiteral("ERR:  Unknown option '%1'.")
                         .arg(argument.section(QLatin1Char('='), 0, 0));
            return false;
        }
    }
    return true;
}

// Splits the line into its options and the budget file; false, with the
// reason, for an unknown option or a value missing at the end.
bool Parse_Line(const QStringList& arguments, QCommandLineParser* parser, QString* error)
{
    parser->setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser->addOption(QCommandLineOption(QStringLiteral("list")));
    for (const char* flag : group_flags)
        parser->addOption(QCommandLineOption(QLatin1String(flag).mid(2)));
    // The value name makes the parser require a value, which is why Joined_Monte_Carlo_Values must
    // have run before. mid(2) drops the dashes, as the parser wants bare names.
    parser->addOption(QCommandLineOption(QLatin1String(monte_carlo_option).mid(2), QString(),
                                         QStringLiteral("draws")));
    for (const TValueOption& option : value_options)
        parser->addOption(QCommandLineOption(QLatin1String(option.name).mid(2), QString(),
                                             QStringLiteral("value")));

    // The parser sees the program name first, as on a real command line.
    if (parser->parse(QStringList{QStringLiteral("strovel-report")} + arguments))
        return true;
    const QStringList unknown = parser->unknownOptionNames();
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

// The options in the order given, each value in its turn; the options of
// --group among them are noted in `group_options_seen`.
bool Read_Options(const QCommandLineParser& parser, TReportOptions* options,
                  QStringList* group_options_seen, QString* error)
{
    // Counts how many values of each option have been used. optionNames lists an option once per
    // occurrence, while values returns all its values together, so the n-th occurrence must take
    // the n-th value. In "--identifier A=1 --sdev 0.1 --identifier B=2" the second --identifier
    // finds the count at 1 and takes "B=2".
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
        if (name == QLatin1String("--cmc"))
        {
            // A repeated --cmc is harmless: it sets the same flag again and is not refused.
            options->cmc = true;
            group_options_seen->append(name);
            continue;
        }
        if (name == QLatin1String(monte_carlo_option))
        {
            const QStringList values = parser.values(found);
            const int position = taken.value(found, 0);
            taken.insert(found, position + 1);
            // This path does not go through Apply_Value and its test for empty values; for
            // "--monte-carlo=" it is the failed number conversion in Read_Draws that refuses the
            // empty text.
            if (!Read_Draws(values.value(position), options, error))
                return false;
            group_options_seen->append(name);
            continue;
        }
        const TValueOption* option = Find_Value_Option(name);
        // Options outside value_options are handled above, so a null here means that Parse_Line
        // registers an option which this loop does not know.
        STROVEL_REQUIRE(option);
        const QStringList values = parser.values(found);
        const int position = taken.value(found, 0);
        taken.insert(found, position + 1);
        if (!Apply_Value(options, name, values.value(position), error))
            return false;
        // --group and --save-as are commands and are not noted; noting --group would do no harm,
        // but noting --save-as would make Check_Combinations refuse it as an option of --group.
        if (option->group_only)
            group_options_seen->append(name);
    }
    return true;
}

// Exactly one budget file.
bool Read_Budget_File(const QStringList& positional, TReportOptions* options, QString* error)
{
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
    // The path is stored without looking at the file; whether it can be read shows only when the
    // budget is loaded.
    options->budget_file = positional.first();
    return true;
}

// A command, and no option that the command would leave unused.
bool Check_Combinations(const TReportOptions& options, const QStringList& group_options_seen,
                        QString* error)
{
    if (options.command == TReportOptions::COMMAND_NONE)
    {
        *error = QStringLiteral("ERR:  Nothing to do: give --list, --group or --save-as.");
        return false;
    }
    // The names were noted in the order given, so the message points to the first one: "--list
    // --csv a.csv --cmc" complains about --csv.
    if (options.command != TReportOptions::COMMAND_GROUP && !group_options_seen.isEmpty())
    {
        *error = QStringLiteral("ERR:  %1 can only be used with --group.")
                     .arg(group_options_seen.first());
        return false;
    }
    if (options.has_seed && !options.monte_carlo)
    {
        *error = QStringLiteral("ERR:  --seed can only be used with --monte-carlo.");
        return false;
    }
    if (options.has_paper && options.budget_report_file.isEmpty())
    {
        *error = QStringLiteral("ERR:  --paper can only be used with --budget-report.");
        return false;
    }
    // Has to come before the export check below, which does not list --budget-report.
    if (!options.budget_report_file.isEmpty() && options.Has_Export())
    {
        *error = QStringLiteral("ERR:  --budget-report cannot be used with --csv or --pdf.");
        return false;
    }
    // An export writes files and prints nothing; what a report prints must
    // not be asked for and silently left out.
    if (options.Has_Export())
    {
        // The length range, --sdev, --identifier and --log pass, as they shape an export too.
        // --paper needs no entry in the test: without --budget-report it has been refused above,
        // and so has --budget-report with an export. A new option that only adds to the printed
        // report must be added here.
        for (const QString& name : group_options_seen)
        {
            if (name == QLatin1String("--coverage") || name == QLatin1String("--cmc") ||
                name == QLatin1String(monte_carlo_option) || name == QLatin1String("--seed") ||
                name == QLatin1String("--tolerance") || name == QLatin1String("--decision-rule") ||
                name == QLatin1String("--measured"))
            {
                *error = QStringLiteral("ERR:  %1 cannot be used with --csv or --pdf: it adds to "
                                        "the printed report, which an export does not print.")
                             .arg(name);
                return false;
            }
        }
    }
    return true;
}
} // namespace

// Earlier contents of options and error are cleared first. On false, options may be partly filled
// and only error is meaningful. True for help or version comes before the budget file is read, so
// the caller must look at command before it uses budget_file.
bool Parse_Report_Arguments(const QStringList& given_arguments, TReportOptions* options,
                            QString* error)
{
    STROVEL_REQUIRE(options);
    STROVEL_REQUIRE(error);
    *options = TReportOptions();
    error->clear();
    // Must come before the other passes: in "--monte-carlo -3" the number would be refused by
    // Check_Dashes as an unknown option, whereas joined it reaches Read_Draws and gets the message
    // about draws.
    const QStringList arguments = Joined_Monte_Carlo_Values(given_arguments);

    // Runs before the checks that can fail, so that help is still given for a line with mistakes
    // in it.
    if (Read_Help_Or_Version(arguments, options))
        return true;
    if (!Check_Dashes(arguments, error))
        return false;
    QCommandLineParser parser;
    if (!Parse_Line(arguments, &parser, error))
        return false;
    QStringList group_options_seen;
    if (!Read_Options(parser, options, &group_options_seen, error))
        return false;
    if (!Read_Budget_File(parser.positionalArguments(), options, error))
        return false;
    if (!Check_Combinations(*options, group_options_seen, error))
        return false;
    // Comes last because it needs the budget file and all output names, and because it is the
    // check that looks at links and files on disk.
    return Check_Distinct_Files(*options, error);
}

QString Usage_Text()
{
    return QStringLiteral(
        "Usage: strovel-report BUDGET.strovel --list | --group NAME [options] | --save-as FILE\n"
        "Try 'strovel-report --help' for more information.\n");
}

// The text is fixed and nothing in it is taken from the tables or from TReportOptions. A changed
// default, such as 1000000 draws or the seed 1, or a new row in value_options has to be entered
// here by hand.
QString Help_Text()
{
    return QStringLiteral(
        "Usage:\n"
        "  strovel-report BUDGET.strovel --list\n"
        "  strovel-report BUDGET.strovel --group NAME [--identifier COMPONENT=IDENTIFIER]...\n"
        "                 [--sdev MM] [--start MM] [--end MM] [--increment MM]\n"
        "                 [--coverage P] [--cmc] [--monte-carlo [M] [--seed S]]\n"
        "                 [--tolerance T0[,T1]] [--decision-rule RULE] [--measured L=X]...\n"
        "                 [--csv FILE] [--pdf FILE] [--log FILE]\n"
        "                 [--budget-report FILE.pdf|FILE.odt [--paper a4|letter]]\n"
        "  strovel-report BUDGET.strovel --save-as FILE\n"
        "  strovel-report --help | --version\n"
        "\n"
        "Reports and exports the uncertainty budgets of Strovel Editor without a window.\n"
        "\n"
        "Commands:\n"
        "  --list               Print the components (mode, items, identifiers), the\n"
        "                       report groups, the correlations (when there are any),\n"
        "                       the user variables and the user input.\n"
        "  --group NAME         Report the group NAME at the end of the range, as the\n"
        "                       Report page shows it, followed by the Uc line and the\n"
        "                       U line. With --csv or --pdf, export the group over the\n"
        "                       range instead.\n"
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
        "  --budget-report FILE\n"
        "                       Write the budget report of the group at the end of the\n"
        "                       range: conditions, equipment, the budget table with the\n"
        "                       shares of uc^2, uc, nu_eff, k and U, the CMC statements\n"
        "                       and the chart over the range, and the Monte Carlo check\n"
        "                       when --monte-carlo is given. FILE.pdf gives PDF,\n"
        "                       FILE.odt OpenDocument text. Takes --coverage,\n"
        "                       --monte-carlo [--seed], --tolerance, --decision-rule\n"
        "                       and --measured; not with --csv or --pdf.\n"
        "  --paper a4|letter    Paper of the budget report (default a4).\n"
        "  --coverage P         Coverage probability of U in per cent (default 95.45;\n"
        "                       the Report page offers 95.45, 95, 99 and 99.73). k is\n"
        "                       Student's t for it and for the effective degrees of\n"
        "                       freedom of the items.\n"
        "  --cmc                Print the CMC statements of U over the range, linear\n"
        "                       (U = a + b L) and root-sum-square (U = Q[a, b L]).\n"
        "  --monte-carlo [M]    Check U at the end of the range by the Monte Carlo\n"
        "                       method of JCGM 101 with M draws (default 1000000), or\n"
        "                       with 'adaptive' until the results are stable to a\n"
        "                       fifth of the tolerance, half a unit of the second\n"
        "                       digit of Uc. M must follow the option directly.\n"
        "  --seed S             Seed of the Monte Carlo draws (default 1): the same\n"
        "                       seed gives the same results whatever the number of\n"
        "                       cores.\n"
        "  --tolerance T0[,T1]  Judge the group against the tolerance ±(T0 + T1·L),\n"
        "                       T0 in µm and T1 in µm/m (°C and °C/m for a temperature\n"
        "                       group), in place of the group's own: prints TUR = T/U\n"
        "                       at the end of the range and its minimum over the\n"
        "                       range, and the acceptance limits at the range's ends.\n"
        "  --decision-rule RULE The rule of the acceptance limits, in place of the\n"
        "                       group's: simple (±T), guard-band (±(T − U)) or risk\n"
        "                       (±(T − t·uc), t Student's one-sided 97.5 % quantile).\n"
        "  --measured L=X       A deviation X from nominal (µm, or °C) measured at length\n"
        "                       L (mm): its probability of conformance (JCGM 106) and\n"
        "                       the decision under the rule. Repeat for more.\n"
        "  --coverage, --cmc, --monte-carlo, --tolerance, --decision-rule and\n"
        "  --measured add to the printed report; they cannot be used with --csv or\n"
        "  --pdf.\n"
        "\n"
        "Exit status: 0 on success, 1 when the calculation or the export failed,\n"
        "2 for usage errors and budget files that cannot be read or written.\n");
}
