#ifndef STROVEL_REPORTSUMMARY_H
#define STROVEL_REPORTSUMMARY_H

#include "reportrecords.h"

#include <QString>

#include <vector>

// What the report states beyond the budget table at the reporting length:
// the Uc line, the expanded uncertainty with k = 2 and each row's share of
// Uc^2. It reads the report's sections only. None of it writes a log line.

// The combined standard uncertainty of the group sections (variable sections
// do not enter it). False when a group row has no value or a section is not
// sound; `uc` is required and is 0.0 then.
bool Combined_Uncertainty(const std::vector<TReportSection>& sections, double* uc);

// True when the report's group is made of temperature contributors.
bool Sections_Are_Temperature(const std::vector<TReportSection>& sections);

// The report's Uc line: "Uc at length %1 mm: %2 mm" (3 and 4 decimals; °C for
// a temperature group), or "Uc at length %1 mm: ERR" when a group row has no
// value or a section is not sound. When the four decimals show fewer than
// two significant digits of a Uc above 0, Uc follows with two of them in µm
// (°C for a temperature group): "Uc at length 50.000 mm: 0.0000 mm (0.032 µm)".
QString Uc_Line_Text(const std::vector<TReportSection>& sections, double length);

// The expanded uncertainty line: "U (k = 2) at length 50.000 mm: 0.064 µm",
// in degrees C for a temperature group; ERR whenever Combined_Uncertainty fails.
QString Expanded_Uncertainty_Text(const std::vector<TReportSection>& sections, double length,
                                  bool temperature);

// --- contributions -------------------------------------------------------------

struct TContribution
{
    QString component_name;
    QString item_name;
    QString identifier;
    int section_index = -1; // position in the report's sections
    int row_index = -1;     // position in the section's rows
    double value = 0.0;     // the row's standard uncertainty
    double share = 0.0;     // value^2 / Uc^2, 0..1
};

struct TContributionData
{
    double length = 0.0;
    // every row that enters Uc, largest share first (equal shares in table order)
    std::vector<TContribution> contributions;
    // why there are no shares although a report is shown; empty otherwise
    QString empty_reason;
};

TContributionData Calculate_Contributions(const std::vector<TReportSection>& sections,
                                          double length);
// "12.3 %"
QString Share_Text(double share);
// "Component - Item", as group items of Individual components are named
QString Contribution_Label(const TContribution& contribution);

#endif
