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
//
// In an edited budget nearly every item has an expression text of its own
// (its constants are the certificate's figures), so by default every item and
// every replacement that does not follow its default gets a distinct text, with
// constants that differ from item to item. EXPRESSIONS_SHARED keeps the old
// mix, in which the whole budget reuses about a dozen texts.
enum TExpressionTexts
{
    EXPRESSIONS_DISTINCT,
    EXPRESSIONS_SHARED
};

struct TBudgetShape
{
    int components = 10;
    int items_per_component = 5;
    int identifiers_per_component = 2;
    TExpressionTexts expression_texts = EXPRESSIONS_DISTINCT;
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

// Writes a generated budget to a budget file; false when it cannot be saved.
bool Save_Generated_Budget(TBudget* budget, const TGeneratedBudget& generated,
                           const QString& file_name);

// The strovel-report arguments after the file name that stand for what the
// pages hold for the generated budget (group, identifier choices, the standard
// deviation field) and export the first group to `csv_file`.
QStringList Export_Arguments(const TGeneratedBudget& generated, const QString& csv_file);

#endif
