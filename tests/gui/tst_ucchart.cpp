// The report page's charts: what the drawing code puts into an image, saving
// the chart as PNG through the dialog seam, and the chart in the real window
// for the shipped GUM example, against the CSV export and the Log page.

#include "chartpainter.h"
#include "contributionchartwidget.h"
#include "coverage.h"
#include "dialogseam.h"
#include "interpolation.h"
#include "montecarlo.h"
#include "montecarlowidget.h"
#include "optioneditor.h"
#include "reportwidget.h"
#include "stroveleditor.h"
#include "ucchartwidget.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <QtTest>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

// The tests recognise what was drawn by its colour, so these three values have to match the ones
// the chart painters use. They differ from one another by far more than the default tolerance of
// 24, so a pixel of one is not counted as another.
const QColor uc_colour(31, 119, 180);
const QColor expanded_colour(214, 39, 40);
const QColor others_colour(150, 150, 150);

// Antialiased edges blend with the background, so near counts as the colour.
bool Near(QRgb pixel, const QColor& colour, int tolerance)
{
    // The tolerance applies to each channel separately. With 24, uc_colour accepts red 7 to 55,
    // green 95 to 143 and blue 156 to 204. Alpha is ignored.
    return std::abs(qRed(pixel) - colour.red()) <= tolerance &&
           std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// Result of Find. The bounds mean something only when count is above 0, since otherwise they stay
// a null rectangle; callers check count before they use the edges.
struct TPixels
{
    int count = 0;
    QRect bounds; // of the pixels found
};

// Scans the area pixel by pixel, counting matches and growing their bounding box. Without a
// rectangle the whole image is searched.
TPixels Find(const QImage& image, const QColor& colour, const QRect& within = QRect(),
             int tolerance = 24)
{
    TPixels found;
    // The null test is on the argument, not on the intersection. A rectangle that lies outside the
    // image therefore gives an empty area and a count of 0, not a search of the whole image.
    const QRect area = within.isNull() ? image.rect() : within.intersected(image.rect());
    // The edges start swapped, left at the far right and top at the bottom, so that the first
    // match sets all four. QRect's right() and bottom() are the last pixel inside, hence the <= in
    // the loops.
    int left = area.right();
    int right = area.left();
    int top = area.bottom();
    int bottom = area.top();
    for (int y = area.top(); y <= area.bottom(); ++y)
    {
        for (int x = area.left(); x <= area.right(); ++x)
        {
            if (!Near(image.pixel(x, y), colour, tolerance))
                continue;
            ++found.count;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (found.count > 0)
        found.bounds = QRect(QPoint(left, top), QPoint(right, bottom));
    return found;
}

// The longest horizontal run of exactly the colour: a filled bar, not text.
int Longest_Run(const QImage& image, const QColor& colour)
{
    int longest = 0;
    for (int y = 0; y < image.height(); ++y)
    {
        int run = 0;
        for (int x = 0; x < image.width(); ++x)
        {
            // Any other pixel resets the run, and the comparison is exact. Antialiased text in the
            // same colour breaks up into short runs, while a filled bar gives one as long as the
            // bar is wide.
            run = image.pixel(x, y) == colour.rgb() ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

// Zero means a blank image. The comparison includes alpha, so a transparent pixel also counts as
// non-white and images painted by hand have to be filled with white first.
int Non_White(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
    return count;
}

// Uc growing from 10 to 20 µm over 0 to 500 mm, fitted as the chart job fits it.
TUcChartData Sample_Chart()
{
    // The points follow y = 0.010 + 0.00001 x + 0.00000001 x² in mm, which gives 0.010 at 0,
    // 0.013125 at 250 and 0.0175 at 500. As the points are exactly quadratic, the fitted curve
    // runs through them.
    TUcChartData data;
    data.range = TUcChartRange{0.0, 500.0, 50.0, 500.0};
    // Steps of 50 are exact in a double, so the loop reaches 500 and gives 11 lengths. The tests
    // that set degrees of freedom rely on this: their vectors hold 11 entries, with index i at 50
    // * i mm.
    for (double x = 0.0; x <= 500.0; x += 50.0)
    {
        data.lengths.push_back(x);
        data.points.emplace_back(x, 0.010 + 0.00001 * x + 0.00000001 * x * x);
    }
    data.complete = true;
    data.fitted = Quadratic_Fit(data.points, &data.a, &data.b, &data.c);
    return data;
}

// Builds a report section of constants with the values 0.001, 0.002, 0.003 and so on. Uneven
// values give shares of Uc² that differ from row to row, so the order and the lengths of the bars
// can be checked.
TReportSection Section(const QString& component, int rows)
{
    TReportSection section;
    section.component_name = component;
    section.identifiers = QStringList{QStringLiteral("[Default]")};
    for (int i = 0; i < rows; ++i)
    {
        TReportRow row;
        row.name = QStringLiteral("Item %1").arg(i + 1);
        row.expression_type_text = QStringLiteral("Constant");
        row.value = 0.001 * (i + 1);
        row.value_text = QString::number(row.value, 'f', 6);
        section.rows.push_back(row);
    }
    return section;
}

// Takes a copy of the names and values in index order, so that two snapshots can be compared with
// QCOMPARE to show that a calculation in between left the evaluator unchanged.
std::vector<QPair<QString, double>> Evaluator_Variables(const TExpression& evaluator)
{
    std::vector<QPair<QString, double>> variables;
    for (int i = 0; i < evaluator.Variable_Count(); ++i)
        variables.emplace_back(evaluator.Variable_Name(i), evaluator.Variable_Value(i));
    return variables;
}

// Returns the cells that follow the given start on the first line that has it. Empty cells are
// dropped, so an index counts filled cells and not columns. Without such a line the list is empty,
// which the callers' checks turn into a failure.
QStringList Cells_After(const QByteArray& csv, const QString& start)
{
    const QStringList lines = QString::fromLatin1(csv).split(QLatin1Char('\n'));
    for (const QString& line : lines)
    {
        if (line.startsWith(start))
            return line.mid(start.size()).split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    return {};
}

} // namespace

// QTest keeps the columns of a data table in variants, so a type needs this declaration before
// addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(TUcChartData)
Q_DECLARE_METATYPE(std::vector<double>)

class TestUcChart : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this after each test function and each data row. An answer left in the queue by
    // a test that stopped early would otherwise be given to the next test's dialog.
    void cleanup() { Dialog_Seam::Clear_Queue(); }

    void axisTicks_data();
    void axisTicks();
    void curveInsideTheAxes();
    void widgetPaintsWhatItIsGiven();
    void messagesAndEmptyCharts_data();
    void messagesAndEmptyCharts();
    void savesPng();
    void failedSaveIsShown();
    void contributionBars();
    void contributionBarsThatDoNotFit();
    void contributionMessages();
    void gumExampleInTheWindow();
    void expandedCurveUsesK_data();
    void expandedCurveUsesK();
    void monteCarloHistogram();

private:
    // Shared by all tests of the run and removed with its contents when the test object is
    // destroyed, so each test uses file names of its own.
    QTemporaryDir folder;
};

void TestUcChart::axisTicks_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<int>("count");
    QTest::addColumn<std::vector<double>>("ticks");

    QTest::newRow("0 to 50 mm") << 0.0 << 50.0 << 8 << std::vector<double>{0, 10, 20, 30, 40, 50};
    QTest::newRow("padded 1190 mm")
        << -23.8 << 1213.8 << 8 << std::vector<double>{0, 200, 400, 600, 800, 1000, 1200};
    QTest::newRow("small values") << 0.0 << 0.07 << 6 << std::vector<double>{0, 0.02, 0.04, 0.06};
    // The step is 6 / 6 = 1 and both ends are ticks, so seven ticks come back for a count of 6.
    // The count sets the step and is not an upper limit.
    QTest::newRow("below zero") << -3.0 << 3.0 << 6 << std::vector<double>{-3, -2, -1, 0, 1, 2, 3};
    // A range without width and one that is not finite have no usable step. The expected answer is
    // an empty list, not an endless loop or a division by zero.
    QTest::newRow("empty range") << 5.0 << 5.0 << 6 << std::vector<double>{};
    QTest::newRow("not finite") << 0.0 << std::numeric_limits<double>::infinity() << 6
                                << std::vector<double>{};
}

void TestUcChart::axisTicks()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(int, count);
    QFETCH(std::vector<double>, ticks);

    const std::vector<double> actual = Axis_Ticks(minimum, maximum, count);
    // QCOMPARE leaves the function on a mismatch, so the loop below cannot index past the end of
    // actual. The values get a tolerance because multiples of steps such as 0.02 are not exact in
    // a double.
    QCOMPARE(actual.size(), ticks.size());
    for (std::size_t i = 0; i < ticks.size(); ++i)
        QVERIFY2(std::fabs(actual[i] - ticks[i]) < 1e-9, qPrintable(QString::number(actual[i])));
}

void TestUcChart::curveInsideTheAxes()
{
    const TUcChartData data = Sample_Chart();
    QImage image(640, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The plot area depends on the size of the labels, so it is asked for with the same font and
    // paint device that the painting uses. Other metrics would give a rectangle that does not
    // match the drawn axes.
    const QRectF plot = Uc_Chart_Plot_Area(QRectF(image.rect()), data, painter.font(), &image);
    Paint_Uc_Chart(painter, QRectF(image.rect()), data);
    // The painter has to finish before the image is read.
    painter.end();
    QVERIFY(!plot.isEmpty());
    QVERIFY(QRectF(image.rect()).contains(plot));

    // below the legend, everything in the series' colours lies inside the axes
    const QRect below_legend(0, static_cast<int>(plot.top()) - 1, image.width(),
                             image.height() - static_cast<int>(plot.top()) + 1);
    // Six pixels of slack allow for the width of the lines and their antialiased edges where a
    // curve runs close to the frame.
    const QRect axes = plot.toAlignedRect().adjusted(-6, -6, 6, 6);
    for (const QColor& colour : {uc_colour, expanded_colour})
    {
        const TPixels series = Find(image, colour, below_legend);
        QVERIFY(series.count > 200);
        QVERIFY2(axes.contains(series.bounds), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                              .arg(series.bounds.x())
                                                              .arg(series.bounds.y())
                                                              .arg(series.bounds.width())
                                                              .arg(series.bounds.height())));
        // the curve runs over the whole range
        QVERIFY(series.bounds.left() < plot.left() + plot.width() * 0.05);
        // The axis is padded by 2 % of the range on both sides, so the curve ends 10 / 520 = 1.9 %
        // of the width inside the plot. The 5 % margin allows for that, but not for a curve that
        // stops a whole length early.
        QVERIFY(series.bounds.right() > plot.right() - plot.width() * 0.05);
    }

    // U lies above Uc (smaller y) in the middle of the plot
    const int middle = static_cast<int>(plot.center().x());
    const QRect column(middle - 1, static_cast<int>(plot.top()), 3,
                       static_cast<int>(plot.height()));
    const TPixels uc = Find(image, uc_colour, column);
    const TPixels expanded = Find(image, expanded_colour, column);
    QVERIFY(uc.count > 0);
    QVERIFY(expanded.count > 0);
    // A strict gap in image rows: the lowest pixel of U is still above the highest pixel of Uc in
    // this three pixel wide column.
    QVERIFY(expanded.bounds.bottom() < uc.bounds.top());

    // legend, title and axis labels are drawn above and around the plot
    QVERIFY(
        Find(image, uc_colour, QRect(0, 0, image.width(), static_cast<int>(plot.top()) - 2)).count >
        0);
    QVERIFY(Non_White(image.copy(0, static_cast<int>(plot.bottom()) + 2, image.width(),
                                 image.height() - static_cast<int>(plot.bottom()) - 2)) > 50);
    QVERIFY(Non_White(image.copy(0, 0, static_cast<int>(plot.left()) - 2, image.height())) > 50);
}

void TestUcChart::widgetPaintsWhatItIsGiven()
{
    TUcChartWidget widget;
    widget.resize(560, 320);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QAction* save = widget.findChild<QAction*>(QStringLiteral("save_chart_action"));
    QVERIFY(save);
    QVERIFY(widget.actions().contains(save));
    // With this policy Qt builds the context menu from the widget's actions, which is why the save
    // action has to be among them.
    QCOMPARE(widget.contextMenuPolicy(), Qt::ActionsContextMenu);
    QVERIFY(!save->isEnabled());
    // Without data the widget is plain white, so a single stray pixel of a frame or label fails
    // here.
    QCOMPARE(Non_White(widget.grab().toImage()), 0);

    widget.Set_Data(Sample_Chart());
    QVERIFY(save->isEnabled());
    const QImage shown = widget.grab().toImage();
    QVERIFY(Find(shown, uc_colour).count > 200);
    QVERIFY(Find(shown, expanded_colour).count > 200);

    // a chart still being computed shows its points so far, without curves
    TUcChartData partial = Sample_Chart();
    // Keeps 3 of the 11 points while the range stays as it was, like a chart whose job is still
    // running. With fitted false there are no coefficients to draw a curve from, so fewer pixels
    // have the colour than in the full chart.
    partial.points.resize(3);
    partial.complete = false;
    partial.fitted = false;
    widget.Set_Data(partial);
    const QImage partial_image = widget.Render();
    QVERIFY(Find(partial_image, uc_colour).count > 0);
    QVERIFY(Find(partial_image, uc_colour).count < Find(shown, uc_colour).count);

    widget.Clear();
    QVERIFY(widget.Data().Is_Empty());
    QVERIFY(!save->isEnabled());
    QCOMPARE(Non_White(widget.grab().toImage()), 0);
}

void TestUcChart::messagesAndEmptyCharts_data()
{
    QTest::addColumn<TUcChartData>("data");
    QTest::addColumn<bool>("blank");

    TUcChartData refused;
    refused.message = QStringLiteral("No chart: Increment cannot be zero or negative.  0.000000");
    QTest::newRow("message") << refused << false;
    QTest::newRow("no report") << TUcChartData() << true;

    // Points exist but none has a finite y, so the value axis has no maximum to scale to. The
    // chart still has to show something and must not be left blank.
    TUcChartData infinite = Sample_Chart();
    for (TVector2& point : infinite.points)
        point.y = std::numeric_limits<double>::infinity();
    infinite.fitted = false;
    QTest::newRow("not finite") << infinite << false;

    // One length gives one point, too few for a quadratic, hence fitted is false.
    TUcChartData one = Sample_Chart();
    one.lengths.resize(1);
    one.points.resize(1);
    one.range = TUcChartRange{0.0, 10.0, 100.0, 10.0};
    one.fitted = false;
    QTest::newRow("one length") << one << false;

    // With every Uc at zero the values span no height. The drawing has to cope with that without
    // dividing by the zero span.
    TUcChartData flat = Sample_Chart();
    for (TVector2& point : flat.points)
        point.y = 0.0;
    flat.fitted = Quadratic_Fit(flat.points, &flat.a, &flat.b, &flat.c);
    QTest::newRow("Uc zero everywhere") << flat << false;
}

void TestUcChart::messagesAndEmptyCharts()
{
    QFETCH(TUcChartData, data);
    QFETCH(bool, blank);

    TUcChartWidget widget;
    widget.resize(480, 300);
    widget.Set_Data(data);
    // Render works on a widget that was never shown, and its image has the widget's size.
    const QImage image = widget.Render();
    QCOMPARE(image.size(), QSize(480, 300));
    QCOMPARE(Non_White(image) == 0, blank);
    // The message takes the place of the chart: no curve, point or legend entry in the colour of
    // Uc may be left beside it.
    if (!data.message.isEmpty())
        QCOMPARE(Find(image, uc_colour).count, 0);
}

void TestUcChart::savesPng()
{
    TUcChartWidget widget;
    widget.resize(400, 260);
    widget.Set_Data(Sample_Chart());
    QAction* save = widget.findChild<QAction*>(QStringLiteral("save_chart_action"));

    const QString file_name = folder.filePath(QStringLiteral("uc.png"));
    // The answer has to be queued before the trigger, because the dialog is asked for while
    // trigger() runs. The pending count of 0 afterwards shows that the save really went through
    // the dialog.
    Dialog_Seam::Queue_File_Name(file_name);
    save->trigger();
    QCOMPARE(Dialog_Seam::Pending_File_Names(), 0);
    QCOMPARE(Dialog_Seam::Last_File_Request().filter, QStringLiteral("PNG images (*.png)"));
    QCOMPARE(widget.Last_Save_Error(), QString());

    QImageReader reader(file_name);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage saved = reader.read();
    // The widget is 400 x 260, so the file is not a copy of the screen: the chart is painted again
    // at a larger size for saving.
    QVERIFY(saved.width() >= 900 && saved.height() >= 540);
    QVERIFY(Find(saved, uc_colour).count > 200);

    // cancelling the dialog writes nothing
    const QString cancelled = folder.filePath(QStringLiteral("cancelled.png"));
    Dialog_Seam::Queue_File_Name(QString());
    save->trigger();
    QVERIFY(!QFile::exists(cancelled));
    // the next dialog starts where the last chart went
    Dialog_Seam::Queue_File_Name(QString());
    save->trigger();
    // A cancelled dialog lies between the save and this request, so cancelling must not lose the
    // remembered directory.
    QCOMPARE(Dialog_Seam::Last_File_Request().directory, folder.path());
}

void TestUcChart::failedSaveIsShown()
{
    TUcChartWidget widget;
    widget.resize(400, 260);
    widget.Set_Data(Sample_Chart());
    // The temporary folder exists but its subfolder does not, so the write fails. Saving must
    // report that and not create the path.
    const QString missing = folder.filePath(QStringLiteral("missing/uc.png"));
    QVERIFY(!widget.Save_Image(missing));
    QVERIFY(!widget.Last_Save_Error().isEmpty());
    QVERIFY(!QFile::exists(missing));
    // the notice is drawn on the chart in red until the next chart
    const QImage shown = widget.grab().toImage();
    // The red of the notice is told apart from the curve of U by green and blue: 39 and 40 in
    // expanded_colour are beyond the tolerance of 24 around 0. The curve therefore cannot pass for
    // the notice.
    QVERIFY(Find(shown, QColor(200, 0, 0),
                 QRect(0, shown.height() / 2, shown.width(), shown.height() / 2))
                .count > 0);
    widget.Set_Data(Sample_Chart());
    QCOMPARE(widget.Last_Save_Error(), QString());
}

void TestUcChart::contributionBars()
{
    TContributionChartWidget widget;
    widget.resize(420, 300);
    widget.Set_Data(Calculate_Contributions({Section(QStringLiteral("Block"), 3)}, 50.0, {}));
    QCOMPARE(widget.Data().contributions.size(), std::size_t(3));
    const QImage image = widget.Render();

    // one run of bar colour per bar, top to bottom, each shorter than the one above
    std::vector<int> widths;
    // Goes down the image row by row and records the width at the first row of each bar; in_bar
    // skips the bar's other rows. This needs at least one row without the colour between two bars.
    bool in_bar = false;
    for (int y = 0; y < image.height(); ++y)
    {
        const TPixels row = Find(image, uc_colour, QRect(0, y, image.width(), 1));
        if (row.count > 0 && !in_bar)
            widths.push_back(row.count);
        in_bar = row.count > 0;
    }
    QCOMPARE(widths.size(), std::size_t(3));
    QVERIFY(widths[0] > widths[1]);
    QVERIFY(widths[1] > widths[2]);
    // shares 9/14, 4/14, 1/14 of Uc^2
    QVERIFY(std::abs(widths[1] * 9 - widths[0] * 4) <= 9 * 2);
    // All three bars fit, so there must be no grey bar for a rest. Runs below 5 pixels are let
    // through because grey text can contain them.
    QVERIFY(Longest_Run(image, others_colour) < 5);
}

void TestUcChart::contributionBarsThatDoNotFit()
{
    TContributionChartWidget widget;
    widget.resize(420, 220);
    // 200 bars in a height of 220 pixels would leave about one pixel for each, so most
    // contributions cannot have a bar of their own.
    widget.Set_Data(Calculate_Contributions({Section(QStringLiteral("Block"), 200)}, 50.0, {}));
    const QImage image = widget.Render();
    // the rest is one grey bar, so that the bars still add up to 100 %
    QVERIFY(Longest_Run(image, others_colour) > 20);
    QVERIFY(Find(image, uc_colour).count > 0);
}

void TestUcChart::contributionMessages()
{
    TContributionChartWidget widget;
    widget.resize(420, 220);
    QCOMPARE(Non_White(widget.Render()), 0);

    TReportSection zero = Section(QStringLiteral("Block"), 1);
    // The only row contributes nothing and Uc is 0, so a share would be 0 / 0. The calculation has
    // to give a reason instead, which the widget draws as text without bars.
    zero.rows.front().value = 0.0;
    widget.Set_Data(Calculate_Contributions({zero}, 0.0, {}));
    QVERIFY(!widget.Data().empty_reason.isEmpty());
    const QImage image = widget.Render();
    QVERIFY(Non_White(image) > 0);
    QCOMPARE(Find(image, uc_colour).count, 0);

    widget.Clear();
    QCOMPARE(Non_White(widget.Render()), 0);
}

void TestUcChart::gumExampleInTheWindow()
{
    TStrovelEditor window;
    window.resize(1280, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.Open_Budget_File(QStringLiteral(STROVEL_GUM_EXAMPLE));

    TReportWidget* page = window.findChild<TReportWidget*>(QStringLiteral("report_page"));
    QPlainTextEdit* log = window.findChild<QPlainTextEdit*>(QStringLiteral("log_page"));
    QComboBox* chooser = page->findChild<QComboBox*>(QStringLiteral("group_chooser"));
    QVERIFY(page && log && chooser);
    chooser->setCurrentIndex(chooser->findText(QStringLiteral("End gauge 50 mm")));
    page->Refresh();

    // the report is complete before the chart is computed
    const QString report_log = log->toPlainText();
    const auto report_variables = Evaluator_Variables(window.Budget().evaluator);
    QVERIFY(report_log.contains(QStringLiteral("Generating report")));
    QCOMPARE(page->Uc_Text(), QStringLiteral("Uc at length 50.000 mm: 0.0000 mm (0.032 µm)"));
    // with the degrees of freedom of the GUM's table H.1 that the example holds
    QCOMPARE(page->Expanded_Text(),
             QStringLiteral("U (k = 2.17, p = 95.45 %, ν_eff = 16) at length 50.000 mm: 0.069 µm"));
    // The chart is computed from the event loop, which has not run since Refresh, so it has to be
    // pending here. QTRY_VERIFY below runs the loop until the chart is done or the wait times out.
    QVERIFY(page->Chart_Pending());

    QTRY_VERIFY(!page->Chart_Pending());
    const TUcChartData chart = page->Chart_Data();
    QVERIFY(chart.complete);
    QVERIFY(chart.fitted);
    QCOMPARE(chart.points.size(), std::size_t(11));
    QCOMPARE(chart.range.report_length, 50.0);
    // the chart adds no log line and leaves the evaluator as the report left it
    QCOMPARE(log->toPlainText(), report_log);
    QCOMPARE(Evaluator_Variables(window.Budget().evaluator), report_variables);

    // the chart's numbers are the CSV export's
    const QString csv_file = folder.filePath(QStringLiteral("gum.csv"));
    Dialog_Seam::Queue_File_Name(csv_file);
    page->findChild<QPushButton*>(QStringLiteral("csv_button"))->click();
    QFile csv(csv_file);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    const QStringList combined = Cells_After(bytes, QStringLiteral(",,Combined,"));
    QCOMPARE(combined.size(), 11);
    for (int i = 0; i < combined.size(); ++i)
        QCOMPARE(combined.at(i),
                 QString::number(chart.points[static_cast<std::size_t>(i)].y, 'f', 9));
    const QStringList fit = Cells_After(bytes, QStringLiteral(",,Uc(K=1):,"));
    // Takes the text before the first plus sign, which is the first term of the fit, and compares
    // it with c at six decimals.
    QCOMPARE(fit.value(0).left(fit.value(0).indexOf(QLatin1Char('+'))),
             QString::number(chart.c, 'f', 6));

    // the published result at 99 %: nu_eff = 16, k = 2.92, U = 93 nm (2.92 x 31.7 nm)
    QComboBox* coverage = page->findChild<QComboBox*>(QStringLiteral("coverage_chooser"));
    QVERIFY(coverage);
    // The results are read right after the change, without waiting for the event loop. A new
    // coverage probability has to reach the text and the chart at once, and it changes U but not
    // Uc.
    coverage->setCurrentIndex(coverage->findText(QStringLiteral("99 %")));
    QCOMPARE(page->Expanded_Text(),
             QStringLiteral("U (k = 2.92, p = 99 %, ν_eff = 16) at length 50.000 mm: 0.092 µm"));
    QCOMPARE(page->Uc_Text(), QStringLiteral("Uc at length 50.000 mm: 0.0000 mm (0.032 µm)"));
    // the chart's U with k at each length, and the CMC statements that cover it
    QCOMPARE(page->Chart_Data().probability, 0.99);
    const std::vector<TCmcPoint> expanded = Chart_Expanded_Points(page->Chart_Data());
    QCOMPARE(expanded.size(), std::size_t(11));
    // The values are in mm, so the factor 1.0e6 gives nm. The limits are 92.45 and 92.55, in line
    // with 2.92 x 31.7 = 92.56 from rounded factors.
    QVERIFY(std::fabs(expanded.back().expanded * 1.0e6 - 92.5) < 0.05);
    QCOMPARE(Chart_Expanded_Legend(page->Chart_Data()), QStringLiteral("U (p = 99 %)"));
    const QStringList cmc = page->Cmc_Text().split(QLatin1Char('\n'));
    // One line for each of the two forms checked below, linear and root sum of squares. Both have
    // to cover U at all the chart's lengths, not just at the report length.
    QCOMPARE(cmc.size(), 2);
    QCOMPARE(cmc, Chart_Cmc_Lines(page->Chart_Data()));
    for (const TCmcForm form : {CMC_LINEAR, CMC_ROOT_SUM_SQUARE})
        QVERIFY(Cmc_Covers(Chart_Cmc(page->Chart_Data(), form), expanded));
    coverage->setCurrentIndex(0);

    // RG-50 is past its due date (Jan 8 2026): its chooser row says so, the Log page does not
    TOptionEditorWidget* tree =
        page->findChild<TOptionEditorWidget*>(QStringLiteral("report_tree"));
    QTreeWidgetItem* reference = tree->topLevelItem(0);
    QCOMPARE(reference->text(0), QStringLiteral("Reference gauge"));
    QVERIFY(reference->icon(0).isNull());
    // Emitting the tree's signal takes the path of a user who picks an identifier in row 0.
    emit tree->SelectionListItemChanged(0, QStringLiteral("RG-50"));
    // The item is looked up again because the page may rebuild the tree when the selection
    // changes, and the old pointer would then be dangling.
    reference = tree->topLevelItem(0);
    QCOMPARE(page->Selected_Identifier(QStringLiteral("Reference gauge")), QStringLiteral("RG-50"));
    QCOMPARE(reference->toolTip(0), QStringLiteral("Calibration due since Jan 8 2026"));
    QVERIFY(!reference->icon(0).isNull());
    // Finishes the chart started by the new selection without going through the event loop, so the
    // log is checked after all the work is done.
    page->Complete_Chart();
    QVERIFY(!log->toPlainText().contains(QStringLiteral("Calibration due")));
    QCOMPARE(page->Chart_Data().points.size(), std::size_t(11));
}

void TestUcChart::expandedCurveUsesK_data()
{
    QTest::addColumn<double>("probability");
    QTest::addColumn<std::vector<double>>("degrees_of_freedom");
    // U / Uc on the curves at 75 mm and at 425 mm
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");

    const double infinite = std::numeric_limits<double>::infinity();
    const std::vector<double> none(11, infinite);
    QTest::newRow("k = 2") << Coverage_Two_Sigma << none << 2.0 << 2.0;
    QTest::newRow("k = 3") << Coverage_Three_Sigma << none << 3.0 << 3.0;
    // nu_eff 2 up to 100 mm, infinite from 400 mm: k 4.53 there, 2 here
    std::vector<double> rising(11, infinite);
    for (std::size_t i = 0; i < 3; ++i)
        rising[i] = 2.0;
    for (std::size_t i = 3; i < 8; ++i)
        rising[i] = 10.0;
    QTest::newRow("k along the range")
        << Coverage_Two_Sigma << rising << Coverage_Factor(Coverage_Two_Sigma, 2.0) << 2.0;
    // nu_eff below 1 from 350 mm: no U there, and no curve drawn across to
    // the lengths beyond (NaN: no U curve at 425 mm)
    std::vector<double> falling(11, 10.0);
    for (std::size_t i = 7; i < 11; ++i)
        falling[i] = 0.5;
    QTest::newRow("no U where nu_eff is below 1")
        << Coverage_Two_Sigma << falling << Coverage_Factor(Coverage_Two_Sigma, 10.0)
        << std::numeric_limits<double>::quiet_NaN();
}

void TestUcChart::expandedCurveUsesK()
{
    QFETCH(double, probability);
    QFETCH(std::vector<double>, degrees_of_freedom);
    QFETCH(double, left);
    QFETCH(double, right);

    TUcChartData data = Sample_Chart();
    data.probability = probability;
    data.effective_degrees_of_freedom = degrees_of_freedom;
    QImage image(720, 480, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QRectF plot = Uc_Chart_Plot_Area(QRectF(image.rect()), data, painter.font(), &image);
    Paint_Uc_Chart(painter, QRectF(image.rect()), data);
    painter.end();
    QVERIFY(!plot.isEmpty());

    // the axis starts at 0, so heights above the bottom are proportional to values
    const double x_minimum = -10.0; // the range padded by 2 % on each side
    const double x_maximum = 510.0;
    // 75 and 425 mm lie halfway between computed lengths, where the marker of a point cannot shift
    // the middle of a line. On the padded axis they are at 85 / 520 = 16 % and 435 / 520 = 84 % of
    // the plot width.
    for (const auto& [length, factor] : {std::pair{75.0, left}, std::pair{425.0, right}})
    {
        const int x = static_cast<int>(plot.left() + (length - x_minimum) /
                                                         (x_maximum - x_minimum) * plot.width());
        const QRect column(x, static_cast<int>(plot.top()) + 1, 1,
                           static_cast<int>(plot.height()) - 2);
        const TPixels uc = Find(image, uc_colour, column);
        const TPixels expanded = Find(image, expanded_colour, column);
        QVERIFY(uc.count > 0);
        // NaN has to be handled before the ratio, since a comparison with it is false and would
        // fail the check even when the chart is right.
        if (std::isnan(factor))
        {
            QCOMPARE(expanded.count, 0);
            continue;
        }
        QVERIFY(expanded.count > 0);
        // The centre of the coloured pixels in a one pixel wide column is the middle of the line,
        // whatever its thickness. The scale cancels out in the ratio, so the test needs no
        // knowledge of the axis maximum.
        const double uc_height = plot.bottom() - uc.bounds.center().y();
        const double expanded_height = plot.bottom() - expanded.bounds.center().y();
        const double ratio = expanded_height / uc_height;
        // The 4 % allowance covers the rounding to whole pixels: k = 2 accepts 1.92 to 2.08, which
        // keeps it well apart from k = 3.
        QVERIFY2(std::fabs(ratio - factor) < 0.04 * factor,
                 qPrintable(
                     QStringLiteral("U/Uc %1 at %2 mm, k %3").arg(ratio).arg(length).arg(factor)));
    }
}

void TestUcChart::monteCarloHistogram()
{
    TMonteCarloWidget widget;
    widget.resize(520, 320);
    const QColor bar_colour(158, 202, 225);
    const QColor curve_colour(33, 33, 33);
    const QColor interval_colour(44, 160, 44);
    QVERIFY(!widget.Has_Result());
    QCOMPARE(Non_White(widget.Render()), 0);

    TCoverageRow row;
    row.value = 0.0003;
    row.distribution = 1; // rectangular
    TMonteCarloInput input;
    // Two equal rectangular contributions add up to a triangular distribution, whose peak in the
    // middle makes the shape of the histogram predictable. The law is calculated from the same
    // rows, so curve and draws describe the same sum.
    input.rows = {row, row};
    input.law = Calculate_Expanded_Uncertainty(input.rows, Coverage_Two_Sigma, {});
    input.draws = 50000;
    const TMonteCarloResult result = Run_Monte_Carlo(input);
    QCOMPARE(result.status, MONTE_CARLO_DONE);
    widget.Set_Result(result, 100.0);
    QVERIFY(widget.Has_Result());
    QImage image = widget.Render();
    const QRectF plot = Monte_Carlo_Plot_Area(QRectF(image.rect()), result, widget.font(), &image);
    QVERIFY(!plot.isEmpty());

    // bars fill the middle of the plot, highest where the triangular sum peaks
    const QRect inside = plot.toAlignedRect().adjusted(2, 2, -2, -2);
    // The bars are pale, so a tolerance of 8 is used here to keep blends with the white background
    // from counting as bar.
    const TPixels bars = Find(image, bar_colour, inside, 8);
    QVERIFY(bars.count > 2000);
    const QRect centre(static_cast<int>(plot.center().x()) - 2, inside.top(), 5, inside.height());
    const QRect flank(static_cast<int>(plot.left() + plot.width() * 0.3), inside.top(), 5,
                      inside.height());
    // A smaller y is higher up, so this says that the bars in the middle are taller than those at
    // 30 % of the width. Five pixel wide strips make the check independent of where one bar ends.
    QVERIFY(Find(image, bar_colour, centre, 8).bounds.top() <
            Find(image, bar_colour, flank, 8).bounds.top());
    // the law's curve is drawn over them, and the interval found as two lines
    QVERIFY(Find(image, curve_colour, inside, 30).count > 100);
    const TPixels interval = Find(image, interval_colour, inside, 30);
    QVERIFY(interval.count > 50);
    // The bounds span both interval lines, so their width is the distance between them. It has to
    // be less than the plot, as the interval leaves out the tails.
    QVERIFY(interval.bounds.width() < plot.width() * 0.9);
    QVERIFY(Find(image, expanded_colour, inside, 30).count > 20);

    // nu_eff below 1: no U to draw, the draws are drawn all the same
    TMonteCarloInput unstated = input;
    // For two equal contributions Welch-Satterthwaite gives (2u²)² / (2u⁴ / 0.3) = 4 * 0.3 / 2 =
    // 0.6. The law is then valid, as Uc exists, but not stated, as there is no k for it.
    unstated.rows.front().degrees_of_freedom = 0.3; // nu_eff 0.6
    unstated.rows.back().degrees_of_freedom = 0.3;
    unstated.law = Calculate_Expanded_Uncertainty(unstated.rows, Coverage_Two_Sigma, {});
    QVERIFY(unstated.law.valid && !unstated.law.stated);
    const TMonteCarloResult drawn = Run_Monte_Carlo(unstated);
    QCOMPARE(drawn.status, MONTE_CARLO_DONE);
    widget.Set_Result(drawn, 100.0);
    QImage unstated_image = widget.Render();
    // The plot area is asked for again with the new result, because the axes depend on what is
    // drawn and the earlier rectangle may not fit.
    const QRect unstated_inside =
        Monte_Carlo_Plot_Area(QRectF(unstated_image.rect()), drawn, widget.font(), &unstated_image)
            .toAlignedRect()
            .adjusted(2, 2, -2, -2);
    QVERIFY(!unstated_inside.isEmpty());
    QVERIFY(Find(unstated_image, bar_colour, unstated_inside, 8).count > 0);
    QCOMPARE(Find(unstated_image, expanded_colour, unstated_inside, 30).count, 0);

    // a refused or cancelled check draws nothing
    TMonteCarloResult refused;
    refused.message = QStringLiteral("no contributor enters Uc");
    // The widget still holds a good result at this point, so a blank image shows that the refused
    // one replaced it.
    widget.Set_Result(refused, 100.0);
    QCOMPARE(Non_White(widget.Render()), 0);
    // A good result is set again first, so that Clear has something to remove.
    widget.Set_Result(result, 100.0);
    widget.Clear();
    QVERIFY(!widget.Has_Result());
    QCOMPARE(Non_White(widget.Render()), 0);
}

QTEST_MAIN(TestUcChart)
#include "tst_ucchart.moc"
