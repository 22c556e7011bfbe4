#ifndef STROVEL_REPORTOPTIONS_H
#define STROVEL_REPORTOPTIONS_H

#include "conformance.h"
#include "coverage.h"
#include "montecarlo.h"

#include <QString>
#include <QStringList>

#include <cstdint>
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
    // the budget report of the group (.pdf or .odt) and its paper
    QString budget_report_file;
    bool has_paper = false;
    bool paper_letter = false;

    // the coverage probability of the U line, the CMC statements and the
    // Monte Carlo intervals (0..1)
    bool has_coverage = false;
    double coverage = Default_Coverage_Probability;
    // the CMC statements over the range after the U line
    bool cmc = false;
    // the Monte Carlo check at the reporting length: M draws, or adaptive
    bool monte_carlo = false;
    bool monte_carlo_adaptive = false;
    std::uint64_t monte_carlo_draws = Default_Monte_Carlo_Draws;
    bool has_seed = false;
    std::uint64_t seed = Default_Monte_Carlo_Seed;

    // the statements of conformity after the U line: a tolerance for this
    // run (else the group's), a rule (else the group's), measured deviations
    bool has_tolerance = false;
    TTolerance tolerance;
    bool has_decision_rule = false;
    int decision_rule = DECISION_SIMPLE_ACCEPTANCE;
    // "L=X" as given, read in order
    std::vector<std::pair<double, double>> measured;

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
