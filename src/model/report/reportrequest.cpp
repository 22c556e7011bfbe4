/*
 * Joins what the document holds for a group with the choices made for one report, where a chosen
 * end or increment wins over the document's user input.
 */
#include "reportrequest.h"

#include "budgetdocument.h"
#include "conformitystatements.h"
#include "reservedvariables.h"

TReportRequest Build_Report_Request(const TBudgetDocument& document, const QString& group_name,
                                    const TReportChoices& choices)
{
    TReportRequest request;
    request.group_name = group_name;
    request.group_items = document.Group_Items(group_name);
    request.user_variables = document.Variables();
    // the document keeps the user input as the fields show it
    request.user_input = document.User_Input();
    request.standard_deviation = document.Standard_Deviation();
    // The start comes from the choices alone; unlike the end and the increment it has no fallback
    // in the document.
    request.start = Field_Rounded(choices.start, DECIMALS_POSITION);
    request.end = choices.end ? Field_Rounded(*choices.end, DECIMALS_POSITION)
                              : request.user_input.report_end;
    request.increment = choices.increment ? Field_Rounded(*choices.increment, DECIMALS_POSITION)
                                          : request.user_input.report_increment;
    request.identifiers = choices.identifiers;
    // Without this check a negative index would become a huge one in the cast; the conformity then
    // keeps its default.
    const int group = document.Group_Index(group_name);
    if (group >= 0)
        request.conformity = Group_Conformity(document.Groups()[static_cast<std::size_t>(group)]);
    request.correlations = document.Correlations();
    return request;
}
