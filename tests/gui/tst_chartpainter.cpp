// The chart library on its own, without Widgets (this program links nothing
// else, so a chart that needed them would not build): every chart hands the
// painter back to its caller as it got it, whichever way it ends.

#include "chartpainter.h"
#include "coverage.h"
#include "interpolation.h"
#include "montecarlo.h"
#include "montecarlochart.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QTransform>
#include <QtTest>

#include <functional>
#include <limits>

namespace
{

using TPaint = std::function<void(QPainter&, const QRectF&)>;

// Builds a finished chart of 11 points, at x = 0, 50 and so on up to 500. The step of 50 is exact
// in a double, so the loop does reach 500. The points lie on a parabola (at 500: 0.010 + 0.005 +
// 0.0025 = 0.0175), which gives the quadratic fit a curve it can meet.
TUcChartData Sample_Chart()
{
    TUcChartData data;
    data.range = TUcChartRange{0.0, 500.0, 50.0, 500.0};
    for (double x = 0.0; x <= 500.0; x += 50.0)
    {
        data.lengths.push_back(x);
        data.points.emplace_back(x, 0.010 + 0.00001 * x + 0.00000001 * x * x);
    }
    data.complete = true;
    data.fitted = Quadratic_Fit(data.points, &data.a, &data.b, &data.c);
    return data;
}

// Runs a small real simulation of two equal rows. The law is calculated from input.rows, so the
// rows have to be in place before it.
TMonteCarloResult Sample_Monte_Carlo()
{
    TCoverageRow row;
    row.value = 0.0003;
    row.distribution = 1; // rectangular
    TMonteCarloInput input;
    input.rows = {row, row};
    input.law = Calculate_Expanded_Uncertainty(input.rows, Coverage_Two_Sigma, {});
    input.draws = 20000;
    return Run_Monte_Carlo(input);
}

// What a caller may have set before it asks for a chart.
struct TPainterState
{
    QPen pen;
    QBrush brush;
    QFont font;
    QTransform transform;
    bool clipping = false;
    QRegion clip;
    QPainter::RenderHints hints;
    qreal opacity = 1.0;

    // The values are copied out, so a later change to the painter leaves the snapshot alone. They
    // must stand in the order of the members above, as the braces fill them by position.
    static TPainterState Of(const QPainter& painter)
    {
        return TPainterState{painter.pen(),         painter.brush(),
                             painter.font(),        painter.worldTransform(),
                             painter.hasClipping(), painter.clipRegion(),
                             painter.renderHints(), painter.opacity()};
    }
};

} // namespace

// QFETCH and addColumn need the function type known to Qt's meta types. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(TPaint)

class TestChartPainter : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot first, then the slot of the same name without _data once for each
    // row.
    void chartsKeepTheCallersPainterState_data();
    void chartsKeepTheCallersPainterState();
};

void TestChartPainter::chartsKeepTheCallersPainterState_data()
{
    QTest::addColumn<TPaint>("paint");
    QTest::addColumn<QSize>("size");

    const QSize normal(640, 400);
    const QSize tiny(30, 30); // too small for the axes: the charts stop early

    TUcChartData refused;
    refused.message = QStringLiteral("No chart: Increment cannot be zero or negative.");
    TUcChartData calculating = Sample_Chart();
    calculating.complete = false;
    calculating.fitted = false;
    // Four of the eleven points and no fit: a chart caught halfway through its calculation.
    calculating.points.resize(4);
    TUcChartData infinite = Sample_Chart();
    for (TVector2& point : infinite.points)
        point.y = std::numeric_limits<double>::infinity();
    infinite.fitted = false;

    // The data is captured by value because the row paints only after this function has returned
    // and its locals are gone.
    const auto uc = [](const TUcChartData& data)
    {
        return TPaint([data](QPainter& painter, const QRectF& rect)
                      { Paint_Uc_Chart(painter, rect, data); });
    };
    QTest::newRow("Uc: whole chart") << uc(Sample_Chart()) << normal;
    QTest::newRow("Uc: still calculating") << uc(calculating) << normal;
    QTest::newRow("Uc: not finite") << uc(infinite) << normal;
    QTest::newRow("Uc: message") << uc(refused) << normal;
    QTest::newRow("Uc: no report") << uc(TUcChartData()) << normal;
    QTest::newRow("Uc: no room") << uc(Sample_Chart()) << tiny;

    TContributionData shares;
    shares.length = 250.0;
    for (int i = 0; i < 12; ++i)
    {
        TContribution contribution;
        contribution.component_name = QStringLiteral("Component %1").arg(i);
        contribution.item_name = QStringLiteral("Item");
        // The shares fall from 1/2 to 1/13. They do not add up to 1, which does not matter for the
        // painter's state.
        contribution.share = 1.0 / (i + 2);
        shares.contributions.push_back(contribution);
    }
    TContributionData empty_reason;
    empty_reason.empty_reason = QStringLiteral("Uc is zero.");
    const auto contributions = [](const TContributionData& data)
    {
        return TPaint([data](QPainter& painter, const QRectF& rect)
                      { Paint_Contribution_Chart(painter, rect, data); });
    };
    QTest::newRow("shares: bars") << contributions(shares) << normal;
    // Twelve bars have to share a height of 90 pixels.
    QTest::newRow("shares: more bars than room") << contributions(shares) << QSize(400, 90);
    QTest::newRow("shares: reason") << contributions(empty_reason) << normal;
    QTest::newRow("shares: no report") << contributions(TContributionData()) << normal;

    // Simulated once; the rows that need a finished run take copies of it.
    const TMonteCarloResult done = Sample_Monte_Carlo();
    const auto monte_carlo = [](const TMonteCarloResult& result)
    {
        return TPaint([result](QPainter& painter, const QRectF& rect)
                      { Paint_Monte_Carlo_Chart(painter, rect, result, 100.0); });
    };
    QTest::newRow("Monte Carlo: histogram") << monte_carlo(done) << normal;
    QTest::newRow("Monte Carlo: not run") << monte_carlo(TMonteCarloResult()) << normal;
    QTest::newRow("Monte Carlo: no room") << monte_carlo(done) << tiny;
}

void TestChartPainter::chartsKeepTheCallersPainterState()
{
    QFETCH(TPaint, paint);
    QFETCH(QSize, size);

    // The 40 extra pixels, with the shift by 20 below, leave a margin of 20 around the chart's
    // area.
    QImage image(size + QSize(40, 40), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // a caller that draws the chart into part of a page of its own
    painter.setPen(QPen(QColor(1, 2, 3), 3.0, Qt::DotLine));
    // Pen, brush, font, shift and opacity are unlike those of a new painter, so a chart that left
    // the defaults behind would be found out.
    painter.setBrush(QColor(4, 5, 6));
    QFont font(QStringLiteral("Sans"));
    font.setPointSizeF(11.5);
    font.setItalic(true);
    painter.setFont(font);
    painter.translate(20.0, 20.0);
    // Set after the shift and therefore shifted too: for the 640 by 400 chart it covers 20 to 660
    // across and 20 to 420 down.
    painter.setClipRect(QRectF(QPointF(0, 0), QSizeF(size)));
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setOpacity(0.75);
    const TPainterState before = TPainterState::Of(painter);

    paint(painter, QRectF(QPointF(0, 0), QSizeF(size)));

    // Read before painter.end(), after which the painter has no state to ask for.
    const TPainterState after = TPainterState::Of(painter);
    QCOMPARE(after.pen, before.pen);
    QCOMPARE(after.brush, before.brush);
    QCOMPARE(after.font, before.font);
    QCOMPARE(after.transform, before.transform);
    QCOMPARE(after.clipping, before.clipping);
    QCOMPARE(after.clip, before.clip);
    QCOMPARE(after.hints, before.hints);
    QCOMPARE(after.opacity, before.opacity);
    // and it drew something where it was asked to, not beside it
    painter.end();
    // Pixel (5, 5) lies in the margin, outside both the chart's rectangle and the clip, so it must
    // still have the white of the fill.
    QCOMPARE(image.pixel(5, 5), qRgb(255, 255, 255));
}

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// below it.
QTEST_MAIN(TestChartPainter)
#include "tst_chartpainter.moc"
