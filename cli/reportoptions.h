#ifndef STROVEL_REPORTOPTIONS_H
#define STROVEL_REPORTOPTIONS_H

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// What one run of strovel-report was asked to do, as read from its command
// line. Numbers are held as given; whether a value was given at all decides
// between it and what the budget file holds.
struct TReportOptions
{
    enum TCommand
    {
        COMMAND_NONE,
        COMMAND_HELP,
        COMMAND_VERSION,
        COMMAND_LIST,
        COMMAND_GROUP,
        COMMAND_SAVE_AS
    };

    TCommand command = COMMAND_NONE;
    QString budget_file;
    QString group_name;
    QString save_as_file;
    // (component name = identifier) in the order given; the names are split
    // against the budget's components later, because either may hold '='
    QStringList identifier_choices;

    bool has_sdev = false;
    double sdev = 0.0;
    bool has_start = false;
    double start = 0.0;
    bool has_end = false;
    double end = 0.0;
    bool has_increment = false;
    double increment = 0.0;

    QString csv_file;
    QString pdf_file;
    QString log_file;

    bool Has_Export() const { return !csv_file.isEmpty() || !pdf_file.isEmpty(); }
};

// Reads the arguments that follow the program name. False with the reason
// ("ERR:  ...") in `error` when the line cannot be carried out; `options` and
// `error` are required.
bool Parse_Report_Arguments(const QStringList& arguments, TReportOptions* options, QString* error);

// The one-line reminder printed after a usage error.
QString Usage_Text();
// The full description printed by --help.
QString Help_Text();

#endif
