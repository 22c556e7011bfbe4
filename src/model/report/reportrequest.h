#ifndef STROVEL_REPORTREQUEST_H
#define STROVEL_REPORTREQUEST_H

#include "conformance.h"
#include "strovel.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class TBudgetDocument;

// What a report or an export is made from: the document's group, variables
// and conditions as the editor's pages hold them, with the choices made for
// this report only.
struct TReportRequest
{
    QString group_name;
    QStringList group_items; // the group's items in group order
    // the user variables with their chosen group items (descriptions)
    std::vector<TVariable> user_variables;
    // the measurement conditions as the variables page's fields hold them
    TUserInput user_input;
    double standard_deviation = 0.0; // mm; the page's field, not kept in files
    // the reporting range (mm); the report shows the budget at `end`
    double start = 0.0;
    double end = 0.0;
    double increment = 0.0;
    // the identifier chosen per component (the chooser's text); a component
    // that is not here is reported with its own values
    QHash<QString, QString> identifiers;
    // the group's tolerance and decision rule, which a report may override
    TConformityChoice conformity;
    // the budget's correlation coefficients between contributors
    std::vector<TCorrelation> correlations;
};

// What a report takes from where it is asked for rather than from the
// document: the editor's report page and its fixed start field, or the
// companion's options.
struct TReportChoices
{
    // the start of the reporting range (mm)
    double start = 0.0;
    // the end and the increment (mm) of this report alone; without them the
    // document's user input gives them
    std::optional<double> end;
    std::optional<double> increment;
    // the identifier chosen per component (the chooser's text, "[Default]"
    // included)
    QHash<QString, QString> identifiers;
};

// The request for the group of that name (its first group of exactly that
// name; no items when there is none). The range is used as the variables
// page's fields would hold it, rounded to their decimals.
TReportRequest Build_Report_Request(const TBudgetDocument& document, const QString& group_name,
                                    const TReportChoices& choices);

#endif
