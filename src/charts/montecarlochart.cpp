/*
 * Draws the result of a Monte Carlo run as a chart: histogram bars, a density curve over them,
 * upright lines for two intervals, an x axis, a title and a legend. Lay_Out turns the result, the
 * rectangle and the font into axis ranges and a plot rectangle, and both the painting and the
 * public query for the plot area go through it, so the two agree for the same font and device.
 * Painting then bundles layout, scale and fonts into one frame that the part painters read. Grid,
 * bars, curve and lines overlap, so the order of the painting calls decides what stays visible.
 */
#include "montecarlochart.h"

#include "chartpainter.h"
#include "painterstateguard.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace
{

// The legend and the plot both draw with these constants, so a colour changed here stays matched
// in the two places.
const QColor bar_colour(158, 202, 225);
const QColor bar_edge_colour(107, 174, 214);
const QColor curve_colour(33, 33, 33);
const QColor interval_colour(44, 160, 44);
const QColor expanded_colour(214, 39, 40);
const QColor axis_colour(60, 60, 60);
const QColor grid_colour(225, 225, 225);

// between the chart's edge and what it draws
const qreal frame_margin = 8.0;

// Factor from the result's own unit to the chart's unit. Positions are multiplied by it and
// densities divided by it, which keeps the area under the bars unchanged: with a factor of 1000,
// 0.002 becomes 2 and a density of 400 becomes 0.4.
double Scale(const TMonteCarloResult& result)
{
    return Stated_Scale(result.temperature);
}

// Chosen by the same flag as Scale; the two must stay in step or the axis title would name a unit
// the ticks are not in.
QString Unit(const TMonteCarloResult& result)
{
    return Stated_Unit(result.temperature);
}

// One legend item; kind selects the sample drawn before the text in Paint_Title_And_Legend.
struct TLegendEntry
{
    QString text;
    QColor colour;
    int kind = 0; // 0 bar, 1 curve, 2 dashed line, 3 upright line
};

// Built afresh on each call. Legend_Positions and Paint_Title_And_Legend match entries to
// positions by index, so the order must not vary between calls for the same result.
std::vector<TLegendEntry> Legend_Entries(const TMonteCarloResult& result)
{
    return {{QStringLiteral("Draws"), bar_colour, 0},
            {QStringLiteral("Law of propagation"), curve_colour, 1},
            {QStringLiteral("%1 interval").arg(Coverage_Probability_Text(result.probability)),
             interval_colour, 3},
            {QStringLiteral("±U"), expanded_colour, 2}};
}

// Where each legend entry starts: the entries flow on to a new line where the
// chart is too narrow for all of them on one.
std::vector<QPointF> Legend_Positions(const QRectF& rect, const TMonteCarloResult& result,
                                      const QFontMetricsF& metrics)
{
    const qreal line_height = metrics.height();
    std::vector<QPointF> positions;
    qreal x = rect.left() + frame_margin;
    // y is the vertical middle of a legend line, not its top: one line height for the title, half
    // a line more, and a gap of 4. With a line height of 16 and the rectangle's top at 0 this is 8
    // + 24 + 4 = 36.
    qreal y = rect.top() + frame_margin + line_height * 1.5 + 4.0;
    for (const TLegendEntry& entry : Legend_Entries(result))
    {
        // 22 is the sample's 18 plus a gap of 4 before the text; Paint_Title_And_Legend uses the
        // same offsets.
        const qreal width = 22.0 + metrics.horizontalAdvance(entry.text);
        // The first condition stops an entry that already starts a line from wrapping again, so
        // one wider than the chart leaves no blank line above it.
        if (x > rect.left() + frame_margin && x + width > rect.right() - frame_margin)
        {
            x = rect.left() + frame_margin;
            y += line_height;
        }
        positions.emplace_back(x, y);
        x += width + 16.0;
    }
    return positions;
}

// Counts lines from the height between the first and last entry: 32 apart at a line height of 16
// gives 1 + 2 = 3. Rounding absorbs floating-point error in the summed heights.
int Legend_Lines(const QRectF& rect, const TMonteCarloResult& result, const QFontMetricsF& metrics)
{
    const std::vector<QPointF> positions = Legend_Positions(rect, result, metrics);
    return positions.empty()
               ? 0
               : 1 + static_cast<int>(std::lround((positions.back().y() - positions.front().y()) /
                                                  metrics.height()));
}

// Axis ranges and plot rectangle of one chart. While drawable is false the other values must not
// be used for painting.
struct TMonteCarloLayout
{
    double x_minimum = 0.0; // the chart's unit
    double x_maximum = 1.0;
    double y_maximum = 1.0; // density per the chart's unit
    QRectF plot;
    bool drawable = false;
};

// Works in the result's own unit until the ranges are stored. The font must be the one the legend
// is drawn with, since its metrics decide how many lines are kept free above the plot.
TMonteCarloLayout Lay_Out(const QRectF& rect, const TMonteCarloResult& result, const QFont& font,
                          QPaintDevice* device)
{
    TMonteCarloLayout layout;
    const double scale = Scale(result);
    const TMonteCarloHistogram& histogram = result.histogram;
    if (result.status != MONTE_CARLO_DONE || histogram.edges.size() < 2)
        return layout;

    // Takes the edges to be in ascending order. The loop then widens the range so that the
    // interval lines fall inside the plot: edges from -2 to 2 with an expanded value of 2.5 give
    // -2.5 to 2.5.
    double x_minimum = histogram.edges.front();
    double x_maximum = histogram.edges.back();
    for (const double x : {result.low, result.high, -result.expanded, result.expanded})
    {
        if (std::isfinite(x))
        {
            x_minimum = std::min(x_minimum, x);
            x_maximum = std::max(x_maximum, x);
        }
    }
    // densities are per mm (or degrees C); the axis is in µm
    double y_maximum = 0.0;
    for (const double density : histogram.density)
        if (std::isfinite(density))
            y_maximum = std::max(y_maximum, density);
    for (const TVector2& point : result.curve)
        if (std::isfinite(point.y))
            y_maximum = std::max(y_maximum, point.y);
    // The negated comparisons also reject NaN. Past this point both ranges are above zero, which
    // To_X and To_Y need because they divide by them.
    if (!(x_maximum > x_minimum) || !(y_maximum > 0.0) || !std::isfinite(x_minimum) ||
        !std::isfinite(x_maximum) || !std::isfinite(y_maximum))
        return layout;
    const double padding = (x_maximum - x_minimum) * 0.03;
    layout.x_minimum = (x_minimum - padding) * scale;
    layout.x_maximum = (x_maximum + padding) * scale;
    // Density converts inversely to x. The 8 % headroom puts the highest point at about 93 % of
    // the plot's height.
    layout.y_maximum = y_maximum / scale * 1.08;

    const QFontMetricsF metrics(font, device);
    const qreal line_height = metrics.height();
    // Room for the title line and the legend lines. With a line height of 16, one legend line and
    // the rectangle's top at 0, the plot starts at 8 + 32 + 8 = 48.
    const qreal top =
        rect.top() + frame_margin + (1.0 + Legend_Lines(rect, result, metrics)) * line_height + 8.0;
    // Two lines are kept below the plot, one for the tick labels and one for the axis title.
    const qreal bottom = rect.bottom() - frame_margin - 2.0 * line_height - 8.0;
    const qreal left = rect.left() + frame_margin + 4.0;
    const qreal right = rect.right() - frame_margin - 4.0;
    layout.plot = QRectF(QPointF(left, top), QPointF(right, bottom));
    // A rectangle too small for the text gives a negative width or height here, which this test
    // rejects as well.
    layout.drawable = layout.plot.width() >= 20.0 && layout.plot.height() >= 20.0;
    return layout;
}

} // namespace

// Matches what is painted when font and device are those of the painter; gives an empty rectangle
// when no plot is drawn.
QRectF Monte_Carlo_Plot_Area(const QRectF& rect, const TMonteCarloResult& result, const QFont& font,
                             QPaintDevice* device)
{
    const TMonteCarloLayout layout = Lay_Out(rect, result, font, device);
    return layout.drawable ? layout.plot : QRectF();
}

namespace
{

// What every part of the chart draws with.
struct TMonteCarloFrame
{
    // Held by reference, so the frame must not outlive the result and layout it was built from.
    const TMonteCarloResult& result;
    const TMonteCarloLayout& layout;
    QRectF rect;
    double scale = 1.0;
    QFont base_font;
    QFont small_font;
    QFont bold_font;

    // Linear map from the chart's unit, so callers multiply raw values by scale first. For a range
    // of -2 to 2 on a plot starting at 12 and 400 wide, 1 lands at 12 + 0.75 * 400 = 312.
    qreal To_X(double value_in_unit) const
    {
        return layout.plot.left() + (value_in_unit - layout.x_minimum) /
                                        (layout.x_maximum - layout.x_minimum) * layout.plot.width();
    }
    // Painter coordinates grow downwards, so the height is subtracted from the bottom edge, where
    // density 0 lies.
    qreal To_Y(double density_in_unit) const
    {
        return layout.plot.bottom() - density_in_unit / layout.y_maximum * layout.plot.height();
    }
};

void Paint_Title_And_Legend(QPainter& painter, const TMonteCarloFrame& frame, double length)
{
    const QRectF& rect = frame.rect;
    const QFontMetricsF metrics(frame.base_font, painter.device());
    const qreal line_height = metrics.height();

    painter.setFont(frame.bold_font);
    painter.setPen(axis_colour);
    const QRectF title_rect(rect.left() + frame_margin, rect.top() + frame_margin,
                            rect.width() - 2 * frame_margin, line_height);
    const QString title = QStringLiteral("Monte Carlo at %1 mm, M = %2")
                              .arg(QString::number(length, 'f', 3))
                              .arg(frame.result.draws);
    // Shortened with the bold font's metrics, since the base font's widths would not fit the text
    // as drawn.
    painter.drawText(title_rect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(frame.bold_font, painter.device())
                         .elidedText(title, Qt::ElideRight, title_rect.width()));

    // Back to the base font, whose metrics placed the entries.
    painter.setFont(frame.base_font);
    const std::vector<TLegendEntry> entries = Legend_Entries(frame.result);
    const std::vector<QPointF> positions = Legend_Positions(rect, frame.result, metrics);
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const TLegendEntry& entry = entries[i];
        const qreal x = positions[i].x();
        const qreal y = positions[i].y();
        if (entry.kind == 0)
        {
            painter.fillRect(QRectF(x, y - line_height * 0.35, 18.0, line_height * 0.7),
                             bar_colour);
        }
        else
        {
            painter.setPen(QPen(entry.colour, 1.8, entry.kind == 2 ? Qt::DashLine : Qt::SolidLine));
            if (entry.kind == 3)
                painter.drawLine(QPointF(x + 9.0, y - line_height * 0.4),
                                 QPointF(x + 9.0, y + line_height * 0.4));
            else
                painter.drawLine(QPointF(x, y), QPointF(x + 18.0, y));
        }
        // The sample may have left its own colour in the pen; the text needs the axis colour.
        painter.setPen(axis_colour);
        const qreal width = metrics.horizontalAdvance(entry.text);
        painter.drawText(QRectF(x + 22.0, y - line_height * 0.5, width + 2.0, line_height),
                         Qt::AlignLeft | Qt::AlignVCenter, entry.text);
    }
}

// grid, ticks, tick labels and title of the x axis
void Paint_X_Axis(QPainter& painter, const TMonteCarloFrame& frame)
{
    const QRectF& plot = frame.layout.plot;
    const QFontMetricsF small_metrics(frame.small_font, painter.device());
    painter.setFont(frame.small_font);
    const std::vector<double> ticks = Axis_Ticks(frame.layout.x_minimum, frame.layout.x_maximum, 8);
    // The step sets the number of decimals in the labels; with fewer than two ticks there is no
    // difference to take, so 1 stands in.
    const double step = ticks.size() >= 2 ? ticks[1] - ticks[0] : 1.0;
    for (const double tick : ticks)
    {
        const qreal x = frame.To_X(tick);
        painter.setPen(QPen(grid_colour, 1.0));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.setPen(QPen(axis_colour, 1.0));
        painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 4.0));
        const QString text = Axis_Tick_Text(tick, step);
        const qreal width = small_metrics.horizontalAdvance(text);
        painter.drawText(
            QRectF(x - width * 0.5 - 2.0, plot.bottom() + 5.0, width + 4.0, small_metrics.height()),
            Qt::AlignCenter, text);
    }

    const qreal line_height = QFontMetricsF(frame.base_font, painter.device()).height();
    painter.setFont(frame.base_font);
    painter.setPen(axis_colour);
    painter.drawText(QRectF(plot.left(), frame.rect.bottom() - frame_margin - line_height,
                            plot.width(), line_height),
                     Qt::AlignCenter, QStringLiteral("Output (%1)").arg(Unit(frame.result)));
}

// the histogram, the law's density over it and the interval lines, inside the plot
void Paint_Distribution(QPainter& painter, const TMonteCarloFrame& frame)
{
    const TPainterStateGuard clip_guard(painter);
    const TMonteCarloResult& result = frame.result;
    const QRectF& plot = frame.layout.plot;
    const double scale = frame.scale;
    // The curve's x values do not widen the axis range in Lay_Out, so a curve may run past the
    // plot; clipping keeps it off the margins.
    painter.setClipRect(plot);

    // one bar per bin, its height the density of the draws
    const TMonteCarloHistogram& histogram = result.histogram;
    painter.setPen(QPen(bar_edge_colour, 0.8));
    painter.setBrush(bar_colour);
    // Each bar needs its own edge and the next one, so n bars take n + 1 edges; the loop ends at
    // whichever list runs out first.
    for (std::size_t i = 0; i < histogram.density.size() && i + 1 < histogram.edges.size(); ++i)
    {
        const double density = histogram.density[i] / scale;
        if (!(density > 0.0) || !std::isfinite(density))
            continue;
        const qreal left = frame.To_X(histogram.edges[i] * scale);
        const qreal right = frame.To_X(histogram.edges[i + 1] * scale);
        painter.drawRect(QRectF(QPointF(left, frame.To_Y(density)), QPointF(right, plot.bottom())));
    }
    // drawPath fills with the current brush, so without this the area under the curve would be
    // painted in the bar colour.
    painter.setBrush(Qt::NoBrush);

    QPainterPath curve;
    bool started = false;
    for (const TVector2& point : result.curve)
    {
        // A skipped point leaves no gap: the line runs straight between its neighbours.
        if (!std::isfinite(point.x) || !std::isfinite(point.y))
            continue;
        const QPointF at(frame.To_X(point.x * scale), frame.To_Y(point.y / scale));
        if (started)
            curve.lineTo(at);
        else
            curve.moveTo(at);
        started = true;
    }
    painter.setPen(QPen(curve_colour, 1.8));
    painter.drawPath(curve);

    // the symmetric interval found and the law's +-U
    painter.setPen(QPen(interval_colour, 1.8));
    for (const double x : {result.low, result.high})
        painter.drawLine(QPointF(frame.To_X(x * scale), plot.top()),
                         QPointF(frame.To_X(x * scale), plot.bottom()));
    painter.setPen(QPen(expanded_colour, 1.8, Qt::DashLine));
    for (const double x : {-result.expanded, result.expanded})
        painter.drawLine(QPointF(frame.To_X(x * scale), plot.top()),
                         QPointF(frame.To_X(x * scale), plot.bottom()));
}

} // namespace

void Paint_Monte_Carlo_Chart(QPainter& painter, const QRectF& rect, const TMonteCarloResult& result,
                             double length)
{
    const TPainterStateGuard guard(painter);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(rect, Qt::white);
    // The caller's font is the base for both layout and drawing. The background is already filled,
    // so a result that cannot be drawn leaves a plain white rectangle.
    const TMonteCarloLayout layout = Lay_Out(rect, result, painter.font(), painter.device());
    if (!layout.drawable)
        return;

    TMonteCarloFrame frame{result,         layout,         rect,          Scale(result),
                           painter.font(), painter.font(), painter.font()};
    frame.bold_font.setBold(true);
    // A font sized in pixels reports a point size of -1 and keeps its size; a 10 point font
    // becomes 9.
    if (frame.small_font.pointSizeF() > 0)
        frame.small_font.setPointSizeF(frame.small_font.pointSizeF() * 0.9);

    Paint_Title_And_Legend(painter, frame, length);
    // Comes before the distribution so that the bars cover the grid lines.
    Paint_X_Axis(painter, frame);
    Paint_Distribution(painter, frame);

    // The base line goes last, over the lower edges of the bars.
    painter.setPen(QPen(axis_colour, 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(layout.plot.bottomLeft(), layout.plot.bottomRight());
}
