#ifndef STROVEL_MONTECARLOCHART_H
#define STROVEL_MONTECARLOCHART_H

#include "montecarlo.h"

#include <QRectF>

class QFont;
class QPaintDevice;
class QPainter;

// What the Monte Carlo check drew, as the report page shows it: the histogram
// of the output's draws as bars, the density of the law of propagation
// (Gaussian of Uc, or t with nu_eff) as a curve over it, the probabilistically
// symmetric coverage interval and the law's +-U as lines. A result that is
// not done draws the background only.
void Paint_Monte_Carlo_Chart(QPainter& painter, const QRectF& rect, const TMonteCarloResult& result,
                             double length);

// The rectangle inside the axes where the chart draws bars and curve for this
// font and device; empty when it draws none.
QRectF Monte_Carlo_Plot_Area(const QRectF& rect, const TMonteCarloResult& result, const QFont& font,
                             QPaintDevice* device);

#endif
