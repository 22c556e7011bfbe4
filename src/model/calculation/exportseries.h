#ifndef STROVEL_EXPORTSERIES_H
#define STROVEL_EXPORTSERIES_H

#include "reportrecords.h"

#include <QString>

#include <vector>

// The values of one reported item over all exported lengths. A series is
// identified by (is_variable, component_name, name); its description (texts,
// kinds, divisor, degrees of freedom) is that of the row that created it, the
// same at every length.
struct TExportSeries : TItemDescription
{
    QString component_name;
    QString identifier;
    bool is_variable = false;
    std::vector<double> values;
    std::vector<double> lengths;
};

// The values of one variable over the exported lengths. An empty
// component_name marks a global variable.
struct TExportVariable
{
    QString component_name;
    QString name;
    std::vector<double> values;
};

#endif
