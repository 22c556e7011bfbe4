#ifndef STROVEL_CHARTPAINTER_H
#define STROVEL_CHARTPAINTER_H

// The report page's charts drawn onto any QPainter (a widget, an image, a
// printer) in a given rectangle. Only the Gui module is used here, so that
// other outputs can draw the same charts.

#include "reportsummary.h"
#include "ucchartdata.h"

#include <QImage>
#include <QRectF>
#include <QString>

#include <vector>

class QFont;
class QPaintDevice;
class QPainter;

// Uc (k = 1) and U (k at each length for the data's probability) against
// length: the computed points as markers, the fitted quadratic (times k for
// U) as curves, the reporting length marked, axes with ticks and units, and a
// legend. Data with a message shows the message instead;
// empty data draws the background only.
void Paint_Uc_Chart(QPainter& painter, const QRectF& rect, const TUcChartData& data);

// The rectangle inside the axes where Paint_Uc_Chart draws the points and
// curves for this font and device; empty when it draws none.
QRectF Uc_Chart_Plot_Area(const QRectF& rect, const TUcChartData& data, const QFont& font,
                          QPaintDevice* device);

// Horizontal bars of the shares of Uc^2, largest first, each labelled with its
// component and item and its share; the bars that do not fit are summed up in
// one last bar. Data with an empty reason shows the reason; no report draws
// the background only.
void Paint_Contribution_Chart(QPainter& painter, const QRectF& rect, const TContributionData& data);

// One bar of that chart where Paint_Contribution_Chart draws it.
struct TContributionBar
{
    QString label;       // whole
    QString shown_label; // as drawn, cut short with an ellipsis where it does not fit
    double share = 0.0;
    bool others = false; // the bar that sums up the items without a bar of their own
    QRectF label_rect;
    QRectF line_rect; // label, bar and share
};
std::vector<TContributionBar> Contribution_Chart_Bars(const QRectF& rect,
                                                      const TContributionData& data,
                                                      const QFont& font, QPaintDevice* device);

// Ticks of an axis over [minimum, maximum]: steps of 1, 2 or 5 times a power of
// ten, at most about `count` of them. The first is at or above minimum.
std::vector<double> Axis_Ticks(double minimum, double maximum, int count);

// A tick's label without more decimals than the step between ticks needs.
QString Axis_Tick_Text(double value, double step);

// Writes the image as PNG through TSafeFile: a temporary file that replaces
// file_name only when complete, keeping its mode and group; a target that is
// not a regular file is refused. False with the reason in `error` (required).
// When note is given it receives the note of a write in place.
bool Save_Chart_Image(const QImage& image, const QString& file_name, QString* error,
                      QString* note = nullptr);

// A tooltip shows text that looks like markup as rich text; this keeps such
// text plain.
QString Plain_Tooltip(const QString& text);

#endif
