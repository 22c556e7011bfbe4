#ifndef STROVEL_STROVEL_H
#define STROVEL_STROVEL_H

#include "budgetenums.h"
#include "expression.h"
#include "stroveldata.h"

#include <QString>
#include <QStringList>

#include <vector>

struct TVariable
{
    QString name;
    QString description;
    int list_row = -1;
    double value = 0.0;
};

struct TReportGroup
{
    QString name;
    QStringList items;
    // The tolerance the group's results are judged against, +-(T0 + T1 L),
    // and the decision rule it is judged by; none unless stated.
    bool has_tolerance = false;
    double tolerance_constant = 0.0;                // T0: µm, or degrees C for a temperature group
    double tolerance_per_metre = 0.0;               // T1: µm (degrees C) per metre of length
    int decision_rule = DECISION_SIMPLE_ACCEPTANCE; // TDecisionRule
};

// A correlation coefficient between two contributors of the budget, each
// named as a group names an item of an Individual component: "Component -
// Item" (the items of a Sum component are named so too). The pair is
// unordered; -1 <= coefficient <= 1.
struct TCorrelation
{
    QString first;
    QString second;
    double coefficient = 0.0;
};

struct TUserInput
{
    double machine_expansion_coefficient = 0.0;
    double machine_scale = 0.0;
    double temperature_minimum = 0.0;
    double temperature_maximum = 0.0;
    double temperature_gradient = 0.0;
    double report_increment = 0.0;
    double report_end = 0.0;
};

// Variables are equal when they hold the same budget data (name and description);
// the page's row and the calculated value are not part of the budget.
bool operator==(const TVariable& a, const TVariable& b);
bool operator==(const TReportGroup& a, const TReportGroup& b);
bool operator==(const TUserInput& a, const TUserInput& b);
bool operator==(const TCorrelation& a, const TCorrelation& b);

// The budget: the component store plus what its numbers mean (enumerations,
// expression resolution, evaluation at a length) and its file operations.
class TBudget : public TBudgetData
{
public:
    TBudget() = default;

    // enumerations
    static QString Distribution_Name(int distribution);
    static int Distribution(const QString& text);
    static double Divisor(int distribution);
    static QString Expression_Type_Name(int expression_type);
    static int Expression_Type(const QString& text);
    static QString Uncertainty_Type_Name(int uncertainty_type);
    static int Uncertainty_Type(const QString& text);
    static QString Mode_Name(int mode);
    static int Mode(const QString& text);
    static QString Flag_Name(bool flag);
    static bool Flag(const QString& text);
    // The expression type is two bits, decoded here alone: 1 temperature
    // (else linear), 2 length dependent (else constant).
    static bool Is_Length_Dependent(int expression_type) { return (expression_type & 2) != 0; }
    static bool Is_Temperature(int expression_type) { return (expression_type & 1) != 0; }

    // name lists
    QStringList Component_Names() const;
    QStringList Item_Names(const QString& component_name) const;
    QStringList Identifier_Names(const QString& component_name) const;
    static QStringList Distribution_Names();
    static QStringList Uncertainty_Type_Names();
    QStringList Group_Item_Names() const;
    // the names one component gives to that list
    static QStringList Component_Group_Item_Names(const TComponent& component);

    // expression resolution
    bool Default_Expression(const QString& component_name, const QString& item_name,
                            QString* default_expression) const;
    bool Replacement_Expression(const QString& component_name, const QString& item_name,
                                const QString& identifier_name, bool* use_default,
                                QString* replacement_expression) const;
    QString Expression(const QString& component_name, const QString& item_name,
                       const QString& identifier_name, bool* valid = nullptr) const;
    bool Set_Expression(const QString& component_name, const QString& item_name,
                        const QString& identifier_name, const QString& expression,
                        bool use_default);
    double Length(const QString& component_name, const QString& identifier_name) const;
    double Expansion_Coefficient(const QString& component_name,
                                 const QString& identifier_name) const;
    bool Identify_Group_Item(const QString& group_item, QString* component_name,
                             QString* component_item_name) const;

    // evaluation
    void Clear_Variables();
    void Set_Variable(const QString& name, double value);
    double Evaluate_Item(const QString& component_name, const QString& item_name,
                         const QString& identifier_name, double length, bool* valid) const;
    double Evaluate_Group_Item(const QString& group_item, const QString& identifier_name,
                               double length, bool* valid) const;

    // The same rules on records already at hand, so that a report over many
    // components need not look each one up by name again.
    static const QString& Item_Expression(const TComponentItem& item,
                                          const QString& identifier_name);
    static double Identifier_Length(const TComponent& component, const QString& identifier_name);
    static double Identifier_Expansion_Coefficient(const TComponent& component,
                                                   const QString& identifier_name);
    double Evaluate_Item(const TComponent& component, const TComponentItem& item,
                         const QString& identifier_name, double length, bool* valid) const;
    // The same for a group item already identified (`item` null for a Sum
    // component), for calculations that identify many group items at once.
    double Evaluate_Located_Group_Item(const TComponent& component, const TComponentItem* item,
                                       const QString& identifier_name, double length,
                                       bool* valid) const;

    // files
    // The correlations are written when there are any; a load without a list
    // for them reads and checks them all the same.
    bool Save_Budget(const QString& file_name, const std::vector<TVariable>& variables,
                     const std::vector<TReportGroup>& groups, const TUserInput& input_data,
                     const std::vector<TCorrelation>& correlations = {});
    bool Load_Budget(const QString& file_name, std::vector<TVariable>* variables,
                     std::vector<TReportGroup>* groups, TUserInput* input_data,
                     std::vector<TCorrelation>* correlations = nullptr);
    QString Last_Error() const { return last_error; }
    // Set by a Save_Budget that had to write the file in place because its
    // folder takes no new file; for the Log page. Empty otherwise.
    QString Last_Note() const { return last_note; }

    TExpression evaluator;
    QString last_error;
    QString last_note;

private:
    // One contribution v (value x sensitivity / divisor) before any length scaling;
    // false when the expression cannot be read.
    bool Item_Value(const TComponentItem& item, const QString& identifier_name,
                    double* value) const;
    // The length in mm that length-dependent items of the component use: L, or at
    // most the identifier's (component's) length when the component limits it.
    static double Effective_Length(const TComponent& component, const QString& identifier_name,
                                   double length);
    bool Locate_Group_Item(const QString& group_item, const TComponent** component,
                           const TComponentItem** item) const;
};

#endif
