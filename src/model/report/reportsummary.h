#ifndef STROVEL_REPORTSUMMARY_H
#define STROVEL_REPORTSUMMARY_H

#include "correlation.h"
#include "reportrecords.h"

#include <QString>

#include <vector>

// What the report states beyond the budget table at the reporting length:
// the Uc line, the expanded uncertainty with k = 2 and each row's share of
// Uc^2. It reads the report's sections only. None of it writes a log line.

// The combined standard uncertainty of the group sections (variable sections
// do not enter it), with the coefficients among the rows that enter Uc
// (numbered in table order over the group sections): uc^2 = sum v_i^2 +
// 2 sum r_ij v_i v_j, the root sum of squares without pairs. False when a
// group row has no value or a section is not sound; `uc` is required and is
// 0.0 then. Every statement of a report passes the report's pairs
// (TReportResult::correlations): there is no form without them, so that none
// can leave them out by mistake.
bool Combined_Uncertainty(const std::vector<TReportSection>& sections,
                          const std::vector<TRowCorrelation>& pairs, double* uc);

// True when the report's group is made of temperature contributors.
bool Sections_Are_Temperature(const std::vector<TReportSection>& sections);

// The report's Uc line: "Uc at length %1 mm: %2 mm" (3 and 4 decimals; °C for
// a temperature group), or "Uc at length %1 mm: ERR" when a group row has no
// value or a section is not sound. When the four decimals show fewer than
// two significant digits of a Uc above 0, Uc follows with two of them in µm
// (°C for a temperature group): "Uc at length 50.000 mm: 0.0000 mm (0.032 µm)".
QString Uc_Line_Text(const std::vector<TReportSection>& sections, double length,
                     const std::vector<TRowCorrelation>& pairs);

// The expanded uncertainty line: "U (k = 2) at length 50.000 mm: 0.064 µm",
// in degrees C for a temperature group; ERR whenever Combined_Uncertainty fails.
QString Expanded_Uncertainty_Text(const std::vector<TReportSection>& sections, double length,
                                  bool temperature, const std::vector<TRowCorrelation>& pairs);

// --- contributions -------------------------------------------------------------

struct TContribution
{
    QString component_name;
    QString item_name;
    QString identifier;
    int section_index = -1; // position in the report's sections
    int row_index = -1;     // position in the section's rows
    double value = 0.0;     // the row's standard uncertainty
    // the part of Uc^2 the row carries: value^2 / Uc^2, 0..1; with
    // correlations value * sum_j r_ij value_j / Uc^2, its square and half of
    // each covariance it takes part in, below 0 for a row whose negative
    // covariances outweigh its square
    double share = 0.0;
};

struct TContributionData
{
    double length = 0.0;
    // every row that enters Uc, largest share first (equal shares in table order)
    std::vector<TContribution> contributions;
    // why there are no shares although a report is shown; empty otherwise
    QString empty_reason;
    // with correlations, how the shares are to be read (Correlated_Shares_Note)
    QString note;
};

// The shares, with the coefficients among the rows; they add to 1.
TContributionData Calculate_Contributions(const std::vector<TReportSection>& sections,
                                          double length, const std::vector<TRowCorrelation>& pairs);
// "Shares include half of each covariance; a negative share lowers Uc."
QString Correlated_Shares_Note();
// "12.3 %"
QString Share_Text(double share);
// "Component - Item", as group items of Individual components are named
QString Contribution_Label(const TContribution& contribution);

#endif
