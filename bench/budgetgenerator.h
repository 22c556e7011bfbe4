#ifndef STROVEL_BUDGETGENERATOR_H
#define STROVEL_BUDGETGENERATOR_H

#include "groupcalculation.h"
#include "strovel.h"

#include <QHash>
#include <QString>

#include <vector>

// Budgets of a chosen size with the make-up of a real coordinate measuring
// machine budget, for the benchmarks. The same shape always gives the same
// budget.
//
// Every tenth component is a thermometer whose temperature items (Constant
// and Length Dependent Temperature) reach the group only through user
// variables "UT####"; the other components hold Constant and Length Dependent
// Linear items over the reserved variables (with SQRT and SUMSQ), over the
// local variables CTEd, CTEc, Lc and L, and over user variables "UR####"
// standing for another group item. Sum and Individual components alternate;
// every identifier carries replacement expressions, some of them switched to
// the default. The first report group holds every group item of the linear
// components, so it never mixes linear and temperature items.
struct TBudgetShape
{
    int components = 10;
    int items_per_component = 5;
    int identifiers_per_component = 2;
};

struct TGeneratedBudget
{
    // the variables page's list: the ten reserved variables, then the user ones
    std::vector<TVariable> variables;
    std::vector<TReportGroup> groups;
    TUserInput input_data;
    double standard_deviation = 0.0; // the page's field; not part of the file
    // the identifier chosen on the report page per component; absent: [Default]
    QHash<QString, QString> selected_identifiers;
    int group_item_count = 0;
};

// Replaces the budget's components with a generated set.
void Generate_Budget(const TBudgetShape& shape, TBudget* budget, TGeneratedBudget* generated);

// What the main window would gather from its pages for a calculation of the
// named group.
TCalculationInput Calculation_Input(const TGeneratedBudget& generated, const QString& group_name);

// An export range of the largest size the export accepts: 120 lengths.
std::vector<double> Export_Range_Lengths();

#endif
