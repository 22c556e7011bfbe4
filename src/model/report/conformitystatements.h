#ifndef STROVEL_CONFORMITYSTATEMENTS_H
#define STROVEL_CONFORMITYSTATEMENTS_H

#include "conformance.h"
#include "coverage.h"
#include "groupcalculation.h"
#include "strovel.h"
#include "ucchartdata.h"

#include <QString>
#include <QStringList>

#include <vector>

// The statements of conformity of a report, as data and as the lines the
// report page, the companion and the budget report print after the U line:
// the tolerance and the decision rule, TUR at the reporting length, its
// minimum over the range, the acceptance limits at the range's ends, and
// each measured deviation with its probability of conformance and decision.

TConformityChoice Group_Conformity(const TReportGroup& group);

// A deviation from nominal measured at a length, with U where it was
// measured (Measured_Deviation fills it).
struct TMeasuredDeviation
{
    double length = 0.0;    // mm
    double deviation = 0.0; // stated unit
    bool known = false;     // Uc and nu_eff are known at the length
    TConformancePoint point;
    QString reason; // why they are not
};

// Reads "L=X" ("25=0.1", lengths in mm, X in the stated unit) as the
// companion takes it, and X alone for the report page's field; false with a
// message in `error`. X keeps at most Tolerance_Decimals decimals, as a
// tolerance does.
bool Parse_Measured(const QString& text, double* length, double* deviation, QString* error);
bool Parse_Deviation(const QString& text, double* deviation, QString* error);

// Uc and nu_eff of the calculation's group at one length (which need not be
// a length of the range), as the chart computes them, for a deviation
// measured there; U at the probability.
TMeasuredDeviation Measured_Deviation(const TBudget& budget, const TGroupCalculation& calculation,
                                      double length, double deviation, double probability);

struct TMeasuredStatement
{
    TMeasuredDeviation measured;
    double tolerance = 0.0;
    TAcceptanceLimits limits;
    double probability = 0.0; // of conformance; NaN when not known
    bool accepted = false;
    QString line;
};

struct TConformityStatements
{
    // false without a tolerance: then there are no lines at all
    bool stated = false;
    TConformityChoice choice;
    bool temperature = false;
    QString tolerance_line;

    double report_length = 0.0;
    double report_tolerance = 0.0;
    double report_tur = 0.0; // NaN when U is not stated there
    TAcceptanceLimits report_limits;
    QString tur_line;

    // over the range, once U is known at every length of it
    bool range_known = false;
    TMinimumTur minimum_tur;
    TAcceptanceLimits start_limits;
    TAcceptanceLimits end_limits;
    double range_start = 0.0;
    double range_end = 0.0;
    QString minimum_tur_line;
    QString limits_line;

    std::vector<TMeasuredStatement> measured;

    // every line in order; none when not stated
    QStringList Lines() const;
};

// The statements for the report's U at its reporting length (`expanded`, in
// the report's unit: mm or degrees C), the chart over the range (complete or
// not: what needs the whole range says it is not yet known) and the measured
// deviations.
TConformityStatements Conformity_Statements(const TConformityChoice& choice,
                                            const TExpandedUncertainty& expanded,
                                            double report_length, bool temperature,
                                            const TUcChartData& chart,
                                            const std::vector<TMeasuredDeviation>& measured);

// The same for a report's sections: U at the reporting length as the U line
// states it (probability p, k from the rows' degrees of freedom, the
// coefficients among the rows), the chart's U over the range at the same p.
TConformityStatements Report_Conformity_Statements(const TConformityChoice& choice,
                                                   const std::vector<TReportSection>& sections,
                                                   const std::vector<TRowCorrelation>& pairs,
                                                   double probability, double report_length,
                                                   const TUcChartData& chart,
                                                   const std::vector<TMeasuredDeviation>& measured);

// A measured deviation's line on its own, for the report page's field.
TMeasuredStatement Measured_Statement(const TConformityChoice& choice,
                                      const TMeasuredDeviation& measured, bool temperature);

#endif
