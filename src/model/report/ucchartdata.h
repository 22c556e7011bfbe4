#ifndef STROVEL_UCCHARTDATA_H
#define STROVEL_UCCHARTDATA_H

#include "cmc.h"
#include "conformance.h"
#include "coverage.h"
#include "vector2.h"

#include <QString>
#include <QStringList>

#include <vector>

// Uc and U against length over the reporting range, as the report page
// charts them, and what is read off the chart: k and U at each length, the
// U curve's legend and the CMC statement. The data only: ucchartjob.h
// computes it.

struct TUcChartRange
{
    double start = 0.0;
    double end = 0.0;
    double increment = 0.0;
    double report_length = 0.0; // the length of the report table (mm)
};

// The chart's data. x in mm; y in mm for linear groups and degrees C for
// temperature groups, as the export computes it.
struct TUcChartData
{
    TUcChartRange range;
    bool temperature = false;
    // why the chart is not drawn (a refused range, a group that mixes units,
    // an item without value); empty when it is
    QString message;
    std::vector<double> lengths;  // every length of the range
    std::vector<TVector2> points; // (length, Uc) for the lengths computed so far
    // nu_eff of Uc at each of the points (Welch-Satterthwaite, not truncated),
    // so that k can be found at each length for any coverage probability
    // without computing the chart again; infinite where every row is
    std::vector<double> effective_degrees_of_freedom;
    // the coverage probability of the U curve: the report page's choice
    double probability = Default_Coverage_Probability;
    bool complete = false;
    // Uc = a L^2 + b L + c with L in mm, fitted over all points once complete
    bool fitted = false;
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;

    // the group's tolerance and the rule of its acceptance limits, drawn
    // beside U when there is one (stated unit: µm, or degrees C)
    bool has_tolerance = false;
    TTolerance tolerance;
    int decision_rule = DECISION_SIMPLE_ACCEPTANCE;

    bool Is_Empty() const { return message.isEmpty() && lengths.empty(); }
};

// Multiplies the data's y values into the chart's unit: µm or degrees C.
double Chart_Scale(const TUcChartData& data);
QString Chart_Unit(const TUcChartData& data);

// k at each of the points for the chart's probability, from nu_eff at that
// length (a normal law's where the data has none); NaN where nu_eff is NaN
// or below 1 (no coverage factor, no U there).
std::vector<double> Chart_Coverage_Factors(const TUcChartData& data);
// U = k Uc at each of the points, in the data's unit (mm or degrees C); NaN
// where k is.
std::vector<TCmcPoint> Chart_Expanded_Points(const TUcChartData& data);
// The U curve's name: "U (k = 2)" when every nu_eff is infinite at 95.45 %;
// "U (k = 2.58, p = 99 %)" when k is stated the same at every length;
// "U (p = 99 %)" when it changes along the range; "U (p = 99 %, none where
// ν_eff < 1)" when nu_eff is below 1 at a length (short: the legend is one
// line with the other curves').
QString Chart_Expanded_Legend(const TUcChartData& data);
// The lengths of the chart's points at which nu_eff is below 1.
std::vector<double> Chart_Lengths_Without_Expanded(const TUcChartData& data);
// The CMC statement of U over the chart's lengths. None until the chart is
// complete; for a refused chart the chart's message says why; none either
// when U is not stated at a length: "U is not stated where ν_eff is below 1:
// 2 of the 11 lengths, the first at 0 mm".
TCmcStatement Chart_Cmc(const TUcChartData& data, TCmcForm form);
// Both statements, linear first, as Cmc_Text writes them.
QStringList Chart_Cmc_Lines(const TUcChartData& data);

// Uc, U and nu_eff at each of the points, in the stated unit (µm, or degrees
// C), for the conformity statements; U NaN where there is no k.
std::vector<TConformancePoint> Chart_Conformance_Points(const TUcChartData& data);
// The acceptance limits of the data's rule at each of the points (stated
// unit); none without a tolerance.
std::vector<TAcceptanceLimits> Chart_Acceptance_Limits(const TUcChartData& data);
// The names of the tolerance and the acceptance limits in the legend (the
// chart draws their positive side, beside U): "Tolerance T" and, for a rule
// with a guard band, "Acceptance limit T − U" or "Acceptance limit T − t·uc";
// empty for simple acceptance, whose limits are T.
QString Chart_Tolerance_Legend(const TUcChartData& data);
QString Chart_Acceptance_Legend(const TUcChartData& data);

// Fits Uc = a L^2 + b L + c over the data's points.
void Fit_Uc_Chart(TUcChartData* data);

#endif
