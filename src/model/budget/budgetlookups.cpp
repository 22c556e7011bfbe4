/*
 * Answers questions about a budget by name, resolving the component first and then the identifier
 * or item inside it, because the second lookup needs the component's index. A negative index at
 * either step ends the search with the neutral answer, an empty text or false, so callers need not
 * check names beforehand.
 */
#include "budgetlookups.h"

#include "strovel.h"

QString Identifier_Due_Date(const TBudgetData& budget, const QString& component_name,
                            const QString& identifier_name)
{
    if (identifier_name.isEmpty())
        return QString();
    const int component_id = budget.Component_Index(component_name);
    if (component_id < 0)
        return QString();
    const int index = budget.Instance_Index(component_id, identifier_name);
    if (index < 0)
        return QString();
    return budget.Instance(component_id, index).calibration_due_date;
}

bool Item_Is_Temperature(const TBudgetData& budget, const QString& component_name,
                         const QString& item_name)
{
    const int component_id = budget.Component_Index(component_name);
    if (component_id < 0)
        return false;
    const int index = budget.Item_Index(component_id, item_name);
    if (index < 0)
        return false;
    return TBudget::Is_Temperature(budget.Item(component_id, index).expression_type);
}
