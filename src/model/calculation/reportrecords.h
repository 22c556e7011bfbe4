#ifndef STROVEL_REPORTRECORDS_H
#define STROVEL_REPORTRECORDS_H

#include "budgetenums.h"

#include <QString>
#include <QStringList>

#include <limits>
#include <vector>

// The identifier choice that stands for a component's own values, as the
// report's sections and the pages' choosers show it.
inline const QString& Default_Identifier_Text()
{
    static const QString text = QStringLiteral("[Default]");
    return text;
}

// A component item as its report row and its export series describe it: the
// same at every length.
struct TItemDescription
{
    QString name;
    QString expression_type_text; // "Constant" or "Length Dependent"
    QString expression;
    QString sensitivity_text;
    QString distribution_text;
    QString uncertainty_type_text;
    double divisor = 1.0;
    // the item's effective degrees of freedom (from its reliability when it
    // states one); infinite for a contributor known exactly
    double degrees_of_freedom = std::numeric_limits<double>::infinity();
    // The item's kinds for the calculations; the texts above are what the
    // report and the export show of them.
    bool length_dependent = false;
    // a temperature contributor (°C); linear (mm) otherwise
    bool temperature = false;
    TDistribution distribution = DISTRIBUTION_NORMAL;
    TUncertaintyType uncertainty_type = UNCERTAINTY_TYPE_A;
};

// One reported component item at one length.
struct TReportRow : TItemDescription
{
    QString value_text; // the report's text: 6 decimals, or "ERR"; empty in an export
    double value = 0.0; // 0.0 when not valid
    // false when the expression cannot be evaluated or gives no finite number
    bool valid = true;
};

// One calculated group item: a component, one item of an Individual component,
// or the group item that a user variable stands for.
struct TReportSection
{
    QString component_name;
    QString identifier;
    QStringList identifiers;
    int list_row = -1;
    bool is_variable = false;
    std::vector<TReportRow> rows;
    // The group item as the group names it; for a variable section the
    // variable's text "description (name)".
    QString group_item;
    // false when nothing in the budget has the group item's name (renamed or
    // removed, or a variable without a chosen item); the section has no rows
    bool identified = true;
    // variable sections: whether the variable got its value
    bool variable_valid = true;
    // variable sections: the user variable whose value the section gives
    QString variable_name;
};

#endif
