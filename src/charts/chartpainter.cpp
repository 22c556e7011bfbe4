/*
 * Draws two charts with a QPainter, the uncertainty against length and the shares of Uc² as
 * horizontal bars, and stores a finished image as PNG. Each chart is laid out before it is
 * painted, and the functions that report the plot area or the bars run the same layout, so their
 * geometry agrees with the picture when rect, font and device are the same. For the length chart
 * the layout yields scaled points, axis ranges, ticks, legend places and the plot rectangle; the
 * sections then paint from a shared frame, with the series last. Values that aren't finite are
 * left out of the axis ranges, and a NaN kept in a curve marks a gap.
 */
#include "chartpainter.h"

#include "painterstateguard.h"
#include "precondition.h"
#include "safefile.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// The legend and the series take their colours from the same constants, so a change here keeps an
// entry and its curve alike.
const QColor uc_colour(31, 119, 180);
const QColor expanded_colour(214, 39, 40);
const QColor axis_colour(60, 60, 60);
const QColor grid_colour(225, 225, 225);
const QColor report_colour(44, 160, 44);
const QColor tolerance_colour(255, 127, 14);
const QColor acceptance_colour(148, 103, 189);
const QColor message_colour(90, 90, 90);
const QColor bar_colour(31, 119, 180);
const QColor others_colour(150, 150, 150);
// a share below 0: a row whose negative covariances lower Uc
const QColor negative_colour(214, 39, 40);

// Also decides how far the clip region of the series reaches beyond the plot, so larger markers
// still fit on the frame.
const qreal marker_radius = 3.5;
// between the chart's edge and what it draws
const qreal chart_margin = 8.0;

void Paint_Background(QPainter& painter, const QRectF& rect)
{
    painter.fillRect(rect, Qt::white);
}

void Paint_Message(QPainter& painter, const QRectF& rect, const QString& message)
{
    painter.setPen(message_colour);
    painter.drawText(rect.adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, message);
}

// Tick labels without trailing zeros beyond what the step needs.
QString Tick_Text(double value, double step)
{
    // The decimals follow from the step: 0.05 has -log10 of about 1.3, rounded up to 2, giving
    // "0.05" and "0.10". A step of 1 or more gives none, and 9 is the limit. The 1e-9 keeps a
    // logarithm that comes out a hair above a whole number, as it may for 0.001, from adding a
    // decimal.
    int decimals = 0;
    if (step > 0.0 && step < 1.0)
        decimals = std::min(9, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
    // A tick that is zero but for rounding, or a negative zero from Axis_Ticks, becomes plain 0 so
    // that its label can't show a minus sign.
    if (std::fabs(value) < step * 1e-6)
        value = 0.0;
    return QString::number(value, 'f', decimals);
}

// Relies on the even spacing of Axis_Ticks, where the first gap stands for all. With fewer than
// two ticks the step counts as 1, which gives labels without decimals.
double Tick_Step(const std::vector<double>& ticks)
{
    return ticks.size() >= 2 ? ticks[1] - ticks[0] : 1.0;
}

struct TAxisRange
{
    double minimum = 0.0;
    double maximum = 1.0;
};

// Widens a range that is empty or a point, so that it can be drawn.
TAxisRange Drawable_Range(double minimum, double maximum, double fallback_width)
{
    TAxisRange range{minimum, maximum};
    // Written as a negation so that equal and reversed limits both count. A point at 100 becomes
    // 50 to 150; a point at 0 has no size of its own and takes the fallback, so 1.0 gives -1 to 1.
    // To_Screen divides by the width of the range, which must not be 0.
    if (!(range.maximum > range.minimum))
    {
        const double half =
            std::fabs(range.minimum) > 0.0 ? std::fabs(range.minimum) * 0.5 : fallback_width;
        range.minimum -= half;
        range.maximum += half;
    }
    return range;
}

// The fitted quadratic a x² + b x + c in nested form. The result is not yet in the chart's unit;
// the caller multiplies it by the scale.
double Fit_Value(const TUcChartData& data, double x)
{
    return (data.a * x + data.b) * x + data.c;
}

void Draw_Marker(QPainter& painter, const QPointF& centre, bool square)
{
    if (square)
        painter.drawRect(QRectF(centre.x() - marker_radius, centre.y() - marker_radius,
                                2 * marker_radius, 2 * marker_radius));
    else
        painter.drawEllipse(centre, marker_radius, marker_radius);
}

// k between the computed lengths, for the U curve over the fitted Uc: linear
// from one length to the next, the nearest one's beyond the ends. NaN next
// to a length without k (nu_eff below 1): the curve has no U there.
double Factor_At(const std::vector<double>& lengths, const std::vector<double>& factors, double x)
{
    // Without any length there is nothing to interpolate, so a plain k of 2 is returned. The
    // layout doesn't get here with an empty list, as it tests for that first.
    if (lengths.empty())
        return 2.0;
    if (x <= lengths.front())
        return factors.front();
    if (x >= lengths.back())
        return factors.back();
    // The two tests above leave x strictly between the first and the last length, so the element
    // found is neither the first nor the end, and both i - 1 and i are valid. This needs the
    // lengths in ascending order.
    const auto after = std::upper_bound(lengths.begin(), lengths.end(), x);
    const std::size_t i = static_cast<std::size_t>(after - lengths.begin());
    const double span = lengths[i] - lengths[i - 1];
    if (!(span > 0.0))
        return factors[i];
    // With k = 2.0 at 100 mm and 2.2 at 200 mm, x = 150 gives t = 0.5 and k = 2.1. A NaN on either
    // side makes the whole stretch between the two lengths NaN, even at t = 0.
    const double t = (x - lengths[i - 1]) / span;
    return factors[i - 1] + (factors[i] - factors[i - 1]) * t;
}

// how a legend entry shows its series
enum TLegendMark
{
    LEGEND_CIRCLE,  // a line through a round marker
    LEGEND_SQUARE,  // a line through a square marker
    LEGEND_UPRIGHT, // an upright dashed line
    LEGEND_DASHED,  // a dashed line
    LEGEND_DOTTED,  // a dotted line
    LEGEND_NOTE,    // no series: a remark in the legend's row
};

struct TLegendEntry
{
    QString text;
    QColor colour;
    TLegendMark mark;
};

// Filled by Layout_Uc_Chart and then only read by the painting functions. Point coordinates are
// data values, which To_Screen turns into positions, while the plot and the legend's x are already
// painter coordinates. The entries of legend and legend_places belong together by index.
struct TUcLayout
{
    std::vector<QPointF> uc_points;       // (mm, chart unit), finite ones only
    std::vector<QPointF> fit_points;      // the fitted Uc sampled over the x range
    std::vector<QPointF> expanded_points; // U = k Uc at the computed lengths, finite ones
    // the fitted Uc times k along the range; a NaN y breaks the curve where
    // U is not stated
    std::vector<QPointF> expanded_fit_points;
    // the tolerance T and the acceptance limits T - w at the computed
    // lengths (the positive side, beside U); a NaN y breaks the limits where
    // there is no acceptance zone
    std::vector<QPointF> tolerance_points;
    std::vector<QPointF> acceptance_points;
    TAxisRange x_range;
    TAxisRange y_range;
    std::vector<double> y_ticks;
    qreal y_label_width = 0.0;
    // the legend's entries and where each starts (x, and its row from 0):
    // a legend too wide for the chart goes on in a second row
    std::vector<TLegendEntry> legend;
    std::vector<QPointF> legend_places;
    int legend_rows = 1;
    QRectF plot;
    bool drawable = false;
};

QFont Small_Font(const QFont& font)
{
    // A font whose size was set in pixels reports a point size of -1 and is used at its full size.
    QFont small_font = font;
    if (small_font.pointSizeF() > 0)
        small_font.setPointSizeF(small_font.pointSizeF() * 0.9);
    return small_font;
}

// Needs at least one length, because the x range reads the first and the last; both callers return
// earlier when there is none. The font and device must be those used for painting, since the
// legend's rows and the plot's edges depend on measured text.
TUcLayout Layout_Uc_Chart(const QRectF& rect, const TUcChartData& data, const QFont& font,
                          QPaintDevice* device)
{
    TUcLayout layout;
    const double scale = Chart_Scale(data);

    // k at each computed length; the U curve follows it along the range
    const std::vector<double> factors = Chart_Coverage_Factors(data);
    std::vector<double> factor_lengths;
    std::vector<double> length_factors;
    std::vector<QPointF>& uc_points = layout.uc_points;
    for (std::size_t i = 0; i < data.points.size(); ++i)
    {
        const TVector2& point = data.points[i];
        // Uc and U are tested separately, so a length without a usable k still shows its Uc point
        // while its U point is left out.
        if (std::isfinite(point.x) && std::isfinite(point.y))
            uc_points.emplace_back(point.x, point.y * scale);
        if (std::isfinite(point.x) && std::isfinite(factors[i]))
        {
            const double expanded = factors[i] * point.y * scale;
            if (std::isfinite(expanded))
                layout.expanded_points.emplace_back(point.x, expanded);
        }
        // a length without k stays in, so that the curve is not drawn
        // across it
        if (std::isfinite(point.x) && (factor_lengths.empty() || point.x > factor_lengths.back()))
        {
            factor_lengths.push_back(point.x);
            length_factors.push_back(factors[i]);
        }
    }

    if (data.has_tolerance)
    {
        // The limits are matched to the points by index, and the loop ends with the shorter of the
        // two lists.
        const std::vector<TAcceptanceLimits> limits = Chart_Acceptance_Limits(data);
        for (std::size_t i = 0; i < data.points.size() && i < limits.size(); ++i)
        {
            const double x = data.points[i].x;
            if (!std::isfinite(x))
                continue;
            layout.tolerance_points.emplace_back(x, Tolerance_At(data.tolerance, x));
            // Under simple acceptance the list stays empty, which also leaves the entry out of the
            // legend. Under the other rules a length without a zone still adds a NaN point, so the
            // line breaks there instead of bridging the gap.
            if (data.decision_rule != DECISION_SIMPLE_ACCEPTANCE)
                layout.acceptance_points.emplace_back(
                    x, limits[i].valid && limits[i].zone
                           ? limits[i].limit
                           : std::numeric_limits<double>::quiet_NaN());
        }
    }

    // x: the whole range and the reporting length, also before the points are in
    double x_minimum = std::min(data.range.start, data.lengths.front());
    // Only the first and last lengths are looked at, so the lengths have to be in ascending order
    // for the range to hold them all.
    double x_maximum = std::max(data.range.end, data.lengths.back());
    x_minimum = std::min(x_minimum, data.range.report_length);
    x_maximum = std::max(x_maximum, data.range.report_length);
    TAxisRange& x_range = layout.x_range;
    x_range = Drawable_Range(x_minimum, x_maximum, 1.0);
    // the end markers and the reporting length must not sit on the frame
    const double x_padding = (x_range.maximum - x_range.minimum) * 0.02;
    // A range of 0 to 1000 mm becomes -20 to 1020. The fitted curves are sampled over this widened
    // range and so run a little past the outer lengths.
    x_range.minimum -= x_padding;
    x_range.maximum += x_padding;

    const int curve_samples = 120;
    std::vector<QPointF>& fit_points = layout.fit_points;
    // While lengths are still being calculated, or when there is no fit, both curves stay empty
    // and only the computed points are drawn.
    if (data.complete && data.fitted)
    {
        for (int i = 0; i <= curve_samples; ++i)
        {
            const double x =
                x_range.minimum + (x_range.maximum - x_range.minimum) * i / curve_samples;
            const double y = Fit_Value(data, x) * scale;
            if (!std::isfinite(y))
                continue;
            fit_points.emplace_back(x, y);
            // The product may be NaN where k is missing. It is kept on purpose, as Broken_Path
            // interrupts the U curve there.
            if (!factor_lengths.empty())
                layout.expanded_fit_points.emplace_back(
                    x, Factor_At(factor_lengths, length_factors, x) * y);
        }
    }

    // Both limits start at 0, so the y axis includes zero whatever the values are, and goes below
    // it only for negative ones.
    double y_minimum = 0.0;
    double y_maximum = 0.0;
    for (const std::vector<QPointF>* points :
         {&uc_points, &fit_points, &layout.expanded_points, &layout.expanded_fit_points,
          &layout.tolerance_points, &layout.acceptance_points})
    {
        for (const QPointF& point : *points)
        {
            if (!std::isfinite(point.y()))
                continue;
            y_minimum = std::min(y_minimum, point.y());
            y_maximum = std::max(y_maximum, point.y());
        }
    }
    // Headroom above the highest value: 0 to 0.5 becomes 0 to 0.54. If all values are 0 the range
    // is still a point, and the fallback width opens it to both sides of zero.
    y_maximum += (y_maximum - y_minimum) * 0.08;
    layout.y_range = Drawable_Range(y_minimum, y_maximum, data.temperature ? 0.01 : 0.001);

    const QFontMetricsF base_metrics(font, device);
    const QFontMetricsF small_metrics(Small_Font(font), device);
    const qreal line_height = base_metrics.height();

    layout.y_ticks = Axis_Ticks(layout.y_range.minimum, layout.y_range.maximum, 6);
    const double y_step = Tick_Step(layout.y_ticks);
    qreal& y_label_width = layout.y_label_width;
    // The widest label has to be known before the plot rectangle, whose left edge makes room for
    // it. That is why the y ticks belong to the layout while the x ticks are worked out during
    // painting.
    for (const double tick : layout.y_ticks)
        y_label_width =
            std::max(y_label_width, small_metrics.horizontalAdvance(Tick_Text(tick, y_step)));

    layout.legend = {{QStringLiteral("Uc (k = 1)"), uc_colour, LEGEND_CIRCLE},
                     {Chart_Expanded_Legend(data), expanded_colour, LEGEND_SQUARE}};
    if (data.complete && !data.fitted)
        layout.legend.push_back(
            {data.points.size() < 3 ? QStringLiteral("(no quadratic fit: fewer than three lengths)")
                                    : QStringLiteral("(no quadratic fit)"),
             message_colour, LEGEND_NOTE});
    layout.legend.push_back({QStringLiteral("Reporting length"), report_colour, LEGEND_UPRIGHT});
    if (!layout.tolerance_points.empty())
        layout.legend.push_back({Chart_Tolerance_Legend(data), tolerance_colour, LEGEND_DASHED});
    if (!layout.acceptance_points.empty())
        layout.legend.push_back({Chart_Acceptance_Legend(data), acceptance_colour, LEGEND_DOTTED});
    // entries go on in a second row rather than run past the chart's edge
    qreal x = rect.left() + chart_margin;
    int row = 0;
    for (const TLegendEntry& entry : layout.legend)
    {
        // A mark is 18 wide with 4 to the text, making 22, and 16 separates one entry from the
        // next. A note has no mark.
        const qreal width = (entry.mark == LEGEND_NOTE ? 0.0 : 22.0) +
                            base_metrics.horizontalAdvance(entry.text) + 16.0;
        // The gap after an entry doesn't count against the edge. In a chart from 0 to 400, an
        // entry at x = 300 with a width of 110 ends at 394, past the limit of 392, and starts the
        // second row. The first entry stays in the first row however wide it is, and there is no
        // third row.
        if (x > rect.left() + chart_margin && x + width - 16.0 > rect.right() - chart_margin &&
            row == 0)
        {
            x = rect.left() + chart_margin;
            row = 1;
        }
        // The y stored here is the row number; Paint_Uc_Legend multiplies it by the line height.
        layout.legend_places.emplace_back(x, row);
        x += width;
    }
    layout.legend_rows = row + 1;

    // title and legend above, axis titles and tick labels around the plot
    const qreal top = rect.top() + chart_margin + (1.0 + layout.legend_rows) * line_height + 6.0;
    const qreal left = rect.left() + chart_margin + line_height + 4.0 + y_label_width + 6.0;
    // The last x label is centred on its tick and may reach past the plot, so half the width of
    // four digits is kept free on the right.
    const qreal right =
        rect.right() - chart_margin - small_metrics.horizontalAdvance(QStringLiteral("0000")) * 0.5;
    const qreal bottom = rect.bottom() - chart_margin - line_height - small_metrics.height() - 8.0;
    layout.plot = QRectF(QPointF(left, top), QPointF(right, bottom));
    // In a very small rect the edges can even cross and give a negative width or height, which
    // fails this test too.
    layout.drawable = layout.plot.width() >= 20.0 && layout.plot.height() >= 20.0;
    return layout;
}

} // namespace

QRectF Uc_Chart_Plot_Area(const QRectF& rect, const TUcChartData& data, const QFont& font,
                          QPaintDevice* device)
{
    // The same conditions under which Paint_Uc_Chart draws no plot; an empty rectangle tells the
    // caller that there is none.
    if (!data.message.isEmpty() || data.lengths.empty())
        return QRectF();
    const TUcLayout layout = Layout_Uc_Chart(rect, data, font, device);
    return layout.drawable ? layout.plot : QRectF();
}

std::vector<double> Axis_Ticks(double minimum, double maximum, int count)
{
    std::vector<double> ticks;
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || !(maximum > minimum) || count < 1)
        return ticks;
    // The raw step is rounded up to 1, 2, 5 or 10 times a power of ten. For 0 to 0.54 and a count
    // of 6 the raw step is 0.09 and the power 0.01; 0.01, 0.02 and 0.05 are too small, so the step
    // is 0.1 and the ticks run from 0 to 0.5.
    const double raw = (maximum - minimum) / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power * 10.0;
    for (const double factor : {1.0, 2.0, 5.0})
    {
        if (power * factor >= raw)
        {
            step = power * factor;
            break;
        }
    }
    // The first multiple of the step inside the range. The small allowance keeps a minimum that
    // lies on a tick: a quotient of 3.0000000000000004 gives 3, not 4.
    const double first = std::ceil(minimum / step - 1e-9) * step;
    // As the step is at least the raw one, about count + 1 ticks fit; the bound ends the loop even
    // when a step is too small to change the value. Multiplying by i avoids the error that
    // repeated adding would build up.
    for (int i = 0; i < 4 * count + 2; ++i)
    {
        const double tick = first + i * step;
        if (tick > maximum + step * 1e-9)
            break;
        ticks.push_back(tick);
    }
    return ticks;
}

namespace
{

// What every section of the Uc chart draws with.
struct TUcFrame
{
    // The data and the layout are held by reference, so a frame must not outlive the objects it
    // was made from.
    const TUcChartData& data;
    const TUcLayout& layout;
    QRectF rect;
    QFont base_font;
    QFont small_font;
    QFont bold_font;
    qreal line_height = 0.0;

    // Linear in both directions, with y subtracted from the bottom because painter coordinates
    // grow downwards. With a range of -20 to 1020 and a plot starting at 60 and 520 wide, x = 500
    // lands at 320. Values outside the range land outside the plot; nothing is clamped.
    QPointF To_Screen(double x, double y) const
    {
        const QRectF& plot = layout.plot;
        const TAxisRange& x_range = layout.x_range;
        const TAxisRange& y_range = layout.y_range;
        const double px = plot.left() + (x - x_range.minimum) /
                                            (x_range.maximum - x_range.minimum) * plot.width();
        const double py = plot.bottom() - (y - y_range.minimum) /
                                              (y_range.maximum - y_range.minimum) * plot.height();
        return QPointF(px, py);
    }
};

// the title, with the progress of a chart still being calculated
void Paint_Uc_Title(QPainter& painter, const TUcFrame& frame)
{
    const QRectF& rect = frame.rect;
    const QRectF title_rect(rect.left() + chart_margin, rect.top() + chart_margin,
                            rect.width() - 2 * chart_margin, frame.line_height);
    painter.setFont(frame.bold_font);
    painter.setPen(axis_colour);
    painter.drawText(title_rect, Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Uncertainty against length"));
    painter.setFont(frame.base_font);
    // The progress shares the title's rectangle and is aligned to its right end, so it takes no
    // height of its own.
    if (!frame.data.complete)
    {
        painter.setPen(message_colour);
        painter.drawText(title_rect, Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("Calculating: %1 of %2 lengths")
                             .arg(frame.data.points.size())
                             .arg(frame.data.lengths.size()));
    }
}

void Paint_Uc_Legend(QPainter& painter, const TUcFrame& frame)
{
    const qreal line_height = frame.line_height;
    const QFontMetricsF base_metrics(frame.base_font, painter.device());
    painter.setFont(frame.base_font);

    // The vertical centre of the first legend row, half a line below the title's line. It has to
    // agree with the height the layout reserves above the plot.
    const qreal first_y = frame.rect.top() + chart_margin + line_height * 1.5 + 2.0;
    for (std::size_t i = 0; i < frame.layout.legend.size(); ++i)
    {
        const TLegendEntry& entry = frame.layout.legend[i];
        const qreal x = frame.layout.legend_places[i].x();
        const qreal y = first_y + frame.layout.legend_places[i].y() * line_height;
        const qreal text_width = base_metrics.horizontalAdvance(entry.text);
        if (entry.mark == LEGEND_NOTE)
        {
            painter.setPen(entry.colour);
            painter.drawText(QRectF(x, y - line_height * 0.5, text_width + 2.0, line_height),
                             Qt::AlignLeft | Qt::AlignVCenter, entry.text);
            continue;
        }
        const Qt::PenStyle style = entry.mark == LEGEND_UPRIGHT || entry.mark == LEGEND_DASHED
                                       ? Qt::DashLine
                                   : entry.mark == LEGEND_DOTTED ? Qt::DotLine
                                                                 : Qt::SolidLine;
        // The brush fills the markers in the colour of the series. It is cleared after the mark,
        // and the text is written in the axis colour.
        painter.setPen(QPen(entry.colour, 1.5, style));
        painter.setBrush(entry.colour);
        if (entry.mark == LEGEND_DASHED || entry.mark == LEGEND_DOTTED)
        {
            painter.drawLine(QPointF(x, y), QPointF(x + 18.0, y));
        }
        else if (entry.mark == LEGEND_UPRIGHT)
        {
            painter.drawLine(QPointF(x + 9.0, y - line_height * 0.4),
                             QPointF(x + 9.0, y + line_height * 0.4));
        }
        else
        {
            painter.drawLine(QPointF(x, y), QPointF(x + 18.0, y));
            Draw_Marker(painter, QPointF(x + 9.0, y), entry.mark == LEGEND_SQUARE);
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(axis_colour);
        painter.drawText(QRectF(x + 22.0, y - line_height * 0.5, text_width + 2.0, line_height),
                         Qt::AlignLeft | Qt::AlignVCenter, entry.text);
    }
}

// grid lines, ticks and tick labels of both axes
void Paint_Uc_Grid(QPainter& painter, const TUcFrame& frame)
{
    const TUcLayout& layout = frame.layout;
    const QRectF& plot = layout.plot;
    const QFontMetricsF small_metrics(frame.small_font, painter.device());
    painter.setFont(frame.small_font);

    // The x labels don't affect the plot's size, so their ticks can be worked out here from the
    // final range.
    const std::vector<double> x_ticks =
        Axis_Ticks(layout.x_range.minimum, layout.x_range.maximum, 8);
    const double x_step = Tick_Step(x_ticks);
    for (const double tick : x_ticks)
    {
        const QPointF at = frame.To_Screen(tick, layout.y_range.minimum);
        painter.setPen(QPen(grid_colour, 1.0));
        painter.drawLine(QPointF(at.x(), plot.top()), QPointF(at.x(), plot.bottom()));
        painter.setPen(QPen(axis_colour, 1.0));
        painter.drawLine(QPointF(at.x(), plot.bottom()), QPointF(at.x(), plot.bottom() + 4.0));
        const QString text = Tick_Text(tick, x_step);
        const qreal width = small_metrics.horizontalAdvance(text);
        // The label is centred under its tick, with 2 units to spare on each side so that rounding
        // of the width doesn't cut the text.
        painter.drawText(QRectF(at.x() - width * 0.5 - 2.0, plot.bottom() + 5.0, width + 4.0,
                                small_metrics.height()),
                         Qt::AlignCenter, text);
    }

    const double y_step = Tick_Step(layout.y_ticks);
    for (const double tick : layout.y_ticks)
    {
        const QPointF at = frame.To_Screen(layout.x_range.minimum, tick);
        painter.setPen(QPen(grid_colour, 1.0));
        painter.drawLine(QPointF(plot.left(), at.y()), QPointF(plot.right(), at.y()));
        painter.setPen(QPen(axis_colour, 1.0));
        painter.drawLine(QPointF(plot.left() - 4.0, at.y()), QPointF(plot.left(), at.y()));
        // The rectangle is as wide as the widest label measured in the layout, so right alignment
        // lines the numbers up; it is two text lines high and centred on the tick.
        painter.drawText(QRectF(plot.left() - 6.0 - layout.y_label_width,
                                at.y() - small_metrics.height(), layout.y_label_width,
                                2.0 * small_metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, Tick_Text(tick, y_step));
    }
}

// the frame of the plot and the axis titles
void Paint_Uc_Axes(QPainter& painter, const TUcFrame& frame)
{
    const QRectF& plot = frame.layout.plot;
    const QRectF& rect = frame.rect;
    const qreal line_height = frame.line_height;
    painter.setPen(QPen(axis_colour, 1.2));
    painter.setBrush(Qt::NoBrush);
    // Drawn after the grid so that the frame covers the ends of the grid lines.
    painter.drawRect(plot);
    painter.setFont(frame.base_font);
    painter.drawText(
        QRectF(plot.left(), rect.bottom() - chart_margin - line_height, plot.width(), line_height),
        Qt::AlignCenter, QStringLiteral("Length (mm)"));

    // Limits the shift and rotation below to this function; the series painted next need the
    // unrotated coordinates.
    const TPainterStateGuard rotation_guard(painter);
    // The origin moves to the middle of the title's place first. After the turn the x direction
    // runs up the page, so the text rectangle has the plot's height as its width and is centred on
    // the origin.
    painter.translate(rect.left() + chart_margin + line_height * 0.5, plot.center().y());
    painter.rotate(-90.0);
    // a low chart has room for the unit only; cut, the title would misspell
    const QString unit = Chart_Unit(frame.data);
    QString y_title = QStringLiteral("Uncertainty (%1)").arg(unit);
    if (QFontMetricsF(frame.base_font, painter.device()).horizontalAdvance(y_title) > plot.height())
        y_title = unit;
    painter.drawText(QRectF(-plot.height() * 0.5, -line_height * 0.5, plot.height(), line_height),
                     Qt::AlignCenter, y_title);
}

// The reporting length, the fitted curves and the computed points, clipped to
// the plot (with room for the markers on its edges).

// A line through the points, broken where a y is not a number (where U is
// not stated, or there is no acceptance zone).
QPainterPath Broken_Path(const TUcFrame& frame, const std::vector<QPointF>& points)
{
    QPainterPath path;
    // Starting as broken makes the first usable point a move instead of a line. For y values 1, 2,
    // NaN, 3, 4 the path has two pieces, 1 to 2 and 3 to 4. A single point between two gaps leaves
    // no line.
    bool broken = true;
    for (const QPointF& point : points)
    {
        if (!std::isfinite(point.y()))
        {
            broken = true;
            continue;
        }
        const QPointF at = frame.To_Screen(point.x(), point.y());
        if (broken)
            path.moveTo(at);
        else
            path.lineTo(at);
        broken = false;
    }
    return path;
}

void Paint_Uc_Series(QPainter& painter, const TUcFrame& frame)
{
    const TUcLayout& layout = frame.layout;
    const QRectF& plot = layout.plot;
    const TPainterStateGuard clip_guard(painter);
    // The clip is wider than the plot by the marker radius and 1 more for the outline, so a marker
    // on the edge stays whole. The guard keeps the clip from outlasting this function.
    painter.setClipRect(plot.adjusted(-marker_radius - 1, -marker_radius - 1, marker_radius + 1,
                                      marker_radius + 1));

    {
        const QPointF at = frame.To_Screen(frame.data.range.report_length, layout.y_range.minimum);
        painter.setPen(QPen(report_colour, 1.5, Qt::DashLine));
        painter.drawLine(QPointF(at.x(), plot.top()), QPointF(at.x(), plot.bottom()));
    }

    // Uc first, then U on top of it. A curve with fewer than two samples has no line to draw,
    // which is also the case while there is no fit.
    for (const bool expanded : {false, true})
    {
        const std::vector<QPointF>& curve =
            expanded ? layout.expanded_fit_points : layout.fit_points;
        if (curve.size() < 2)
            continue;
        const QPainterPath path = Broken_Path(frame, curve);
        painter.setPen(QPen(expanded ? expanded_colour : uc_colour, 1.8));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }

    // the tolerance and the acceptance limits through their lengths; T is a
    // straight line, the limits follow U from length to length
    for (const bool acceptance : {false, true})
    {
        const std::vector<QPointF>& line =
            acceptance ? layout.acceptance_points : layout.tolerance_points;
        const QPainterPath path = Broken_Path(frame, line);
        painter.setPen(QPen(acceptance ? acceptance_colour : tolerance_colour, 1.6,
                            acceptance ? Qt::DotLine : Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }

    // The markers come last so that they lie on top of the curves. Uc gets circles and U squares,
    // matching the legend.
    for (const bool expanded : {false, true})
    {
        const QColor colour = expanded ? expanded_colour : uc_colour;
        painter.setPen(QPen(colour.darker(120), 1.0));
        painter.setBrush(colour);
        for (const QPointF& point : expanded ? layout.expanded_points : layout.uc_points)
            Draw_Marker(painter, frame.To_Screen(point.x(), point.y()), expanded);
    }
}

} // namespace

void Paint_Uc_Chart(QPainter& painter, const QRectF& rect, const TUcChartData& data)
{
    const TPainterStateGuard guard(painter);
    painter.setRenderHint(QPainter::Antialiasing, true);
    Paint_Background(painter, rect);
    // A message takes the place of the whole chart, not just of its curves.
    if (!data.message.isEmpty())
    {
        Paint_Message(painter, rect, data.message);
        return;
    }
    // Leaves the plain background. The layout reads the first and last length, so it can't be
    // called without any.
    if (data.lengths.empty())
        return;
    const TUcLayout layout = Layout_Uc_Chart(rect, data, painter.font(), painter.device());
    if (!layout.drawable)
        return;

    TUcFrame frame{data,
                   layout,
                   rect,
                   painter.font(),
                   Small_Font(painter.font()),
                   painter.font(),
                   QFontMetricsF(painter.font(), painter.device()).height()};
    // Only the bold copy is changed; the frame was filled with the painter's own font for both the
    // base and the bold one.
    frame.bold_font.setBold(true);

    Paint_Uc_Title(painter, frame);
    Paint_Uc_Legend(painter, frame);
    Paint_Uc_Grid(painter, frame);
    Paint_Uc_Axes(painter, frame);
    Paint_Uc_Series(painter, frame);

    // Waits for the calculation to finish, because having no points yet is normal before that. The
    // axes stay visible behind the message.
    if (data.complete && layout.uc_points.empty())
    {
        painter.setFont(frame.base_font);
        Paint_Message(painter, layout.plot,
                      QStringLiteral("Uc is not a finite number at these lengths."));
    }
}

namespace
{
// The bars carry their own rectangles, while the scale is shared: bar_space is the width available
// for the full span from smallest to largest.
struct TContributionLayout
{
    QRectF title_rect;
    qreal bar_left = 0.0;
    qreal bar_space = 0.0;
    qreal value_width = 0.0;
    double largest = 0.0;
    // below 0 when a share is: with correlations a row in a negative
    // covariance carries a negative part of Uc^2, drawn left of zero
    double smallest = 0.0;
    std::vector<TContributionBar> bars;
};

TContributionLayout Lay_Out_Contributions(const QRectF& rect, const TContributionData& data,
                                          const QFontMetricsF& metrics)
{
    TContributionLayout layout;
    const qreal line_height = metrics.height();
    layout.title_rect = QRectF(rect.left() + chart_margin, rect.top() + chart_margin,
                               rect.width() - 2 * chart_margin, line_height);

    const qreal pitch = std::max<qreal>(line_height + 4.0, 16.0);
    const QRectF area(rect.left() + chart_margin, rect.top() + chart_margin + line_height + 8.0,
                      rect.width() - 2 * chart_margin,
                      rect.height() - 2 * chart_margin - line_height - 8.0);
    const int capacity = std::max(1, static_cast<int>(area.height() / pitch));
    const int count = static_cast<int>(data.contributions.size());
    // If the rows don't suffice, the last one is given to the summary. With room for 5 rows, 5
    // contributions are all shown, but of 8 the first 4 are shown and the fifth row says "4 other
    // items". With room for one row and several contributions, only the summary is left.
    const int shown = count <= capacity ? count : std::max(0, capacity - 1);

    double others_share = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const TContribution& contribution = data.contributions[static_cast<std::size_t>(i)];
        // The contributions are taken in the order given and not sorted here, so the caller's
        // order decides which ones get a bar of their own.
        if (i < shown)
        {
            TContributionBar bar;
            bar.label = Contribution_Label(contribution);
            bar.share = contribution.share;
            layout.bars.push_back(bar);
        }
        else
        {
            // A signed sum: negative shares lower the total, and the summary bar itself may come
            // out below zero.
            others_share += contribution.share;
        }
    }
    if (shown < count)
    {
        TContributionBar others;
        others.label = QStringLiteral("%1 other items").arg(count - shown);
        others.share = others_share;
        others.others = true;
        layout.bars.push_back(others);
    }

    qreal label_width = 0.0;
    for (const TContributionBar& bar : layout.bars)
    {
        // Both limits start at 0, so zero lies inside the span even when all shares have the same
        // sign.
        layout.largest = std::max(layout.largest, bar.share);
        layout.smallest = std::min(layout.smallest, bar.share);
        label_width = std::max(label_width, metrics.horizontalAdvance(bar.label));
    }
    // Long labels get at most 55 % of the width, so that the bars keep some room; those that don't
    // fit are shortened below.
    label_width = std::min(label_width, area.width() * 0.55);
    layout.value_width = metrics.horizontalAdvance(QStringLiteral("100.0 %")) + 8.0;
    layout.bar_left = area.left() + label_width + 8.0;
    layout.bar_space = std::max<qreal>(0.0, area.right() - layout.value_width - layout.bar_left);

    for (std::size_t i = 0; i < layout.bars.size(); ++i)
    {
        TContributionBar& bar = layout.bars[i];
        const qreal y = area.top() + static_cast<qreal>(i) * pitch;
        bar.label_rect = QRectF(area.left(), y, label_width, pitch);
        bar.line_rect = QRectF(area.left(), y, area.width(), pitch);
        // The label itself stays complete beside the shortened text, so a caller of
        // Contribution_Chart_Bars can still get the full wording.
        bar.shown_label = metrics.elidedText(bar.label, Qt::ElideRight, label_width);
    }
    return layout;
}
} // namespace

// Runs the layout the painter uses, so the rectangles match the drawn rows provided that the font
// and device are the painter's.
std::vector<TContributionBar> Contribution_Chart_Bars(const QRectF& rect,
                                                      const TContributionData& data,
                                                      const QFont& font, QPaintDevice* device)
{
    if (data.contributions.empty())
        return {};
    return Lay_Out_Contributions(rect, data, QFontMetricsF(font, device)).bars;
}

void Paint_Contribution_Chart(QPainter& painter, const QRectF& rect, const TContributionData& data)
{
    const TPainterStateGuard guard(painter);
    painter.setRenderHint(QPainter::Antialiasing, true);
    Paint_Background(painter, rect);
    if (data.contributions.empty())
    {
        if (!data.empty_reason.isEmpty())
            Paint_Message(painter, rect, data.empty_reason);
        return;
    }

    QFont base_font = painter.font();
    QFont bold_font = base_font;
    bold_font.setBold(true);
    const QFontMetricsF metrics(base_font, painter.device());
    // Laid out with the regular font, in which the labels and values are drawn; the bold one is
    // for the title alone.
    const TContributionLayout layout = Lay_Out_Contributions(rect, data, metrics);

    painter.setFont(bold_font);
    painter.setPen(axis_colour);
    // a narrow chart ends its title in "…" rather than cutting a glyph
    const QString title =
        QStringLiteral("Shares of Uc² at %1 mm").arg(QString::number(data.length, 'f', 3));
    painter.drawText(layout.title_rect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(bold_font, painter.device())
                         .elidedText(title, Qt::ElideRight, layout.title_rect.width()));
    painter.setFont(base_font);

    for (const TContributionBar& bar : layout.bars)
    {
        const qreal y = bar.label_rect.top();
        const qreal pitch = bar.label_rect.height();
        painter.setPen(axis_colour);
        painter.drawText(bar.label_rect, Qt::AlignRight | Qt::AlignVCenter, bar.shown_label);
        // Without a negative share the span is the largest share and zero is
        // the bars' left edge.
        const double span = layout.largest - layout.smallest;
        // With shares from -20 to 60 and a bar space of 400, the span is 80 and zero lies 100 from
        // the left edge. The largest bar is then 300 wide and the negative one 100, which together
        // fill the space.
        const qreal zero = layout.bar_left + (layout.largest > 0.0 && layout.smallest < 0.0
                                                  ? layout.bar_space * -layout.smallest / span
                                                  : 0.0);
        // When no share is above 0 the widths are 0, which also avoids dividing by a span of 0.
        const qreal width =
            layout.largest > 0.0 ? layout.bar_space * std::fabs(bar.share) / span : 0.0;
        if (bar.share < 0.0)
        {
            // A negative bar ends at zero and grows to the left. Its value is written to the right
            // of zero, where this row has no bar.
            painter.fillRect(QRectF(zero - width, y + 2.0, width, pitch - 4.0), negative_colour);
            painter.setPen(axis_colour);
            painter.drawText(QRectF(zero + 4.0, y, layout.value_width, pitch),
                             Qt::AlignLeft | Qt::AlignVCenter, Share_Text(bar.share));
            continue;
        }
        // At least 1 unit wide, so that a share too small for the scale still leaves a visible
        // mark.
        painter.fillRect(QRectF(zero, y + 2.0, std::max<qreal>(width, 1.0), pitch - 4.0),
                         bar.others ? others_colour : bar_colour);
        painter.setPen(axis_colour);
        painter.drawText(QRectF(zero + width + 4.0, y, layout.value_width, pitch),
                         Qt::AlignLeft | Qt::AlignVCenter, Share_Text(bar.share));
    }
}

// Gives callers elsewhere the same label text as the axes of the chart.
QString Axis_Tick_Text(double value, double step)
{
    return Tick_Text(value, step);
}

bool Save_Chart_Image(const QImage& image, const QString& file_name, QString* error, QString* note)
{
    // The error text is required but the note may be null. Both are cleared at the start, so an
    // old text can't be taken for the result of this call.
    STROVEL_REQUIRE(error);
    error->clear();
    if (note)
        note->clear();
    // Checked before the encoding, so that a refused file name costs no work; the check gets the
    // error text to fill in.
    if (!TSafeFile::Check_Target(file_name, error))
        return false;

    // The image is encoded in memory first, so that only a complete PNG
    // reaches the file.
    QByteArray png;
    // The buffer writes straight into png, which holds the whole image once save has returned
    // true.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
    {
        *error = QStringLiteral("the image could not be encoded as PNG");
        return false;
    }
    TSafeFile file(file_name);
    if (!file.Write(png))
    {
        *error = file.Error();
        return false;
    }
    // A note is passed on only after a successful write; a failure is told through the error text
    // and the result.
    if (note)
        *note = file.Note();
    return true;
}

QString Plain_Tooltip(const QString& text)
{
    // Text that Qt would take for markup is converted, so "<b>x</b>" is shown with its tags as
    // typed. Other text is returned unchanged.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}
