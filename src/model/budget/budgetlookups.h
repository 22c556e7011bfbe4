#ifndef STROVEL_BUDGETLOOKUPS_H
#define STROVEL_BUDGETLOOKUPS_H

#include "stroveldata.h"

#include <QString>

// What the report asks of the budget about a section, by the names the
// section carries.

// The due-date text of a component's identifier; empty when either is unknown
// or the section stands for the component's own values.
QString Identifier_Due_Date(const TBudgetData& budget, const QString& component_name,
                            const QString& identifier_name);
// True when the item is a temperature contributor (unknown items are linear).
bool Item_Is_Temperature(const TBudgetData& budget, const QString& component_name,
                         const QString& item_name);

#endif
