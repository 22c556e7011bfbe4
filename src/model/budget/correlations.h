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

// A coefficient as the texts write it: "0.50", "-1.00", "0.125".
QString Correlation_Coefficient_Text(double coefficient);

#endif
