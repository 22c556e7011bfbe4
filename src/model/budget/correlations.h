#ifndef STROVEL_CORRELATIONS_H
#define STROVEL_CORRELATIONS_H

#include "correlation.h"
#include "strovel.h"

#include <QString>
#include <QStringList>

#include <vector>

// The budget's correlation entries for the rows of one calculation. A row is
// named as an entry names it, "Component - Item".

QString Correlation_Row_Name(const QString& component_name, const QString& item_name);

// The pairs of those rows that an entry correlates, each pair once (the first
// entry for it counts), first < second. Entries that name a row not among
// `row_names`, or the same row twice, or a coefficient of 0, give no pair; a
// name that appears twice among the rows counts at its first place.
std::vector<TRowCorrelation> Row_Correlations(const QStringList& row_names,
                                              const std::vector<TCorrelation>& entries);

// Empty when the coefficients among those rows can hold together; otherwise
// the message that names the rows that cannot:
// "Impossible correlations: the coefficients among A - x, B - y and C - z
// cannot all hold (their correlation matrix is not positive semi-definite)".
QString Impossible_Correlations_Text(const QStringList& row_names,
                                     const std::vector<TCorrelation>& entries);

// The pairs as the report and the CSV state them, in the pairs' order:
// "Correlations: A - x, B - y: r = 0.50; A - x, C - z: r = -1.00"; empty
// without pairs. The coefficient has two decimals, more when it needs them
// (up to six).
QString Correlations_Used_Text(const QStringList& row_names,
                               const std::vector<TRowCorrelation>& pairs);

// ---- the entries as the user and the file state them

// A coefficient as typed or filed: a number with a decimal point (no locale,
// blanks around it allowed), -1 <= r <= 1. The value is kept to the six
// decimals a file holds, so that what is saved loads back as it was. False,
// with the reason, otherwise; *value is then left alone.
bool Parse_Correlation_Coefficient(const QString& text, double* value, QString* error);

// The coefficient as a file and the pages write it: fixed-point with at least
// two decimals and as many more, up to six, as the value needs (0.50, 0.125).
QString Correlation_Coefficient_Text(double value);

// The entry for that pair, either way round; -1 when there is none.
int Correlation_Index(const std::vector<TCorrelation>& entries, const QString& first,
                      const QString& second);

// The rows of one component's items, in item order.
QStringList Component_Correlation_Rows(const TComponent& component);

// Every row of the budget an entry can name: "Component - Item" for each item
// of each component, Sum components included, in budget order.
QStringList Budget_Correlation_Rows(const TBudget& budget);

// The rows of a group's report that entries can correlate: each item of an
// Individual component that the group names, and every item of a Sum
// component it names, in group order, each once. Group items the budget does
// not have give no row (and neither do the items a user variable stands for:
// they are not rows of the group).
QStringList Group_Correlation_Rows(const TBudget& budget, const QStringList& group_items);

// The entries (by index, in entry order) that concern the group: both items
// rows of the group, or one a row of the group or named by the group and
// the other such a row or no longer in the budget, so that an entry whose
// item was removed is still seen beside the rows it correlated.
std::vector<int> Group_Correlation_Entries(const TBudget& budget, const QStringList& group_items,
                                           const std::vector<TCorrelation>& entries);

// Impossible_Correlations_Text over every row of the budget that an entry
// names: the coefficients must hold together whichever group reports them.
QString Budget_Impossible_Correlations_Text(const TBudget& budget,
                                            const std::vector<TCorrelation>& entries);

#endif
