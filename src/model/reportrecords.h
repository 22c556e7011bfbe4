#ifndef STROVEL_REPORTRECORDS_H
#define STROVEL_REPORTRECORDS_H

#include <QString>
#include <QStringList>

#include <vector>

// One reported component item.
struct TReportRow
{
    QString name;
    QString expression_type_text;
    QString expression;
    QString sensitivity_text;
    QString distribution_text;
    QString uncertainty_type_text;
    double divisor = 1.0;
    QString value_text;
    double value = 0.0;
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
};

#endif
