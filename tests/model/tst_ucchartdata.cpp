// The report page's extras in the model: the chart of Uc against length must
// be the export's own numbers, computed without a log line and without
// touching the report's evaluator; the shares of Uc^2, the U line and the
// overdue test of due dates.

#include "budgetlookups.h"
#include "coverage.h"
#include "duedates.h"
#include "exportdata.h"
#include "groupcalculation.h"
#include "interpolation.h"
#include "precondition.h"
#include "reportsummary.h"
#include "strovel.h"
#include "ucchartdata.h"
#include "ucchartjob.h"

#include "testsupport.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace
{

// Both fixtures below put their contributors in a group of this name.
const QString group_name = QStringLiteral("Gauges");

// Adds the component by name, then edits a copy and hands it back through Update_Component, since
// changing the copy alone would leave the budget as it was. A failing QVERIFY here records the
// failure but leaves only this helper, not the test that called it.
void Add_Component(TBudget& budget, const QString& name, int mode, double length = 0.0)
{
    QVERIFY(budget.Add_Component(name));
    TComponent component = budget.Component(budget.Component_Index(name));
    component.mode = mode;
    component.length = length;
    // Every component gets the same coefficient, so differences between components come from their
    // mode, length and items alone.
    component.expansion_coefficient = 0.0115;
    budget.Update_Component(component);
}

// Follows the same pattern as Add_Component: add by name, change a copy, write it back. The
// component must be in the budget already, because the item is stored under its index. Items are
// normally distributed unless the caller says otherwise.
void Add_Item(TBudget& budget, const QString& component, const QString& name,
              const QString& expression, int expression_type,
              int distribution = DISTRIBUTION_NORMAL)
{
    QVERIFY(budget.Add_Item(component, name));
    TComponentItem item = budget.Find_Item(component, name);
    item.expression = expression;
    item.expression_type = expression_type;
    item.distribution = distribution;
    budget.Update_Item(budget.Component_Index(component), item);
}

// Adds an instance under an existing component. Its length of 250 equals the one TLinearBudget
// gives to the Gauge component itself. The due date is kept as text, which is what budgetLookups
// reads back.
void Add_Identifier(TBudget& budget, const QString& component, const QString& name,
                    const QString& due_date)
{
    QVERIFY(budget.Add_Instance(component, name));
    const int id = budget.Component_Index(component);
    TComponentIdentifier identifier = budget.Instance(id, budget.Instance_Index(id, name));
    identifier.length = 250.0;
    identifier.calibration_due_date = due_date;
    budget.Update_Instance(id, identifier);
}

// Builds a variable with no component behind it and the last field true. The user variable U in
// TLinearBudget is the opposite case: it names a component and sets that field to false.
TCalculationVariable Reserved(const char* name, double value)
{
    return TCalculationVariable{QString::fromLatin1(name), QString(), value, true};
}

// A linear group of the usual kinds of contributors: a Sum component with a
// constant and a length-dependent item, an Individual component with an
// identifier and Lc, and an item that uses a user variable standing for a
// group item outside the group.
struct TLinearBudget
{
    TBudget budget;
    TCalculationInput input;

    // The budget is filled first and the input then refers to its components by name, so a name
    // changed here must be changed in group_items, in the variable U and in the selector too.
    TLinearBudget()
    {
        Add_Component(budget, QStringLiteral("Scale"), MODE_SUM);
        Add_Item(budget, QStringLiteral("Scale"), QStringLiteral("Resolution"),
                 QStringLiteral("Sr"), EXPRESSION_CONSTANT_LINEAR, DISTRIBUTION_RECTANGULAR);
        // This item grows with length: 0.0005 at L = 0 and 0.0005 + 0.001 = 0.0015 at L = 1000.
        Add_Item(budget, QStringLiteral("Scale"), QStringLiteral("Error"),
                 QStringLiteral("0.0005 + 0.000001*L"), EXPRESSION_LENGTH_DEPENDENT_LINEAR);
        Add_Component(budget, QStringLiteral("Gauge"), MODE_INDIVIDUAL, 250.0);
        Add_Item(budget, QStringLiteral("Gauge"), QStringLiteral("Calibration"),
                 QStringLiteral("0.0002 + 0.0001*Lc"), EXPRESSION_CONSTANT_LINEAR);
        Add_Item(budget, QStringLiteral("Gauge"), QStringLiteral("Thermal"),
                 QStringLiteral("CTEc*Tr"), EXPRESSION_LENGTH_DEPENDENT_LINEAR,
                 DISTRIBUTION_RECTANGULAR);
        Add_Identifier(budget, QStringLiteral("Gauge"), QStringLiteral("G1"),
                       QStringLiteral("Jan 8 2026"));
        Add_Component(budget, QStringLiteral("Probe"), MODE_SUM);
        // U is not a number of this item but the user variable declared below, which draws its
        // value from the Stylus component. A change to Stylus therefore reaches Uc through this
        // row.
        Add_Item(budget, QStringLiteral("Probe"), QStringLiteral("Link"), QStringLiteral("U*2"),
                 EXPRESSION_CONSTANT_LINEAR);
        // Stylus is left out of group_items on purpose of the fixture: it enters the result only
        // by way of U. Several tests change its Form item to see whether the change arrives, or
        // stays away, by that route.
        Add_Component(budget, QStringLiteral("Stylus"), MODE_SUM);
        Add_Item(budget, QStringLiteral("Stylus"), QStringLiteral("Form"), QStringLiteral("0.0003"),
                 EXPRESSION_CONSTANT_LINEAR);

        input.group_name = group_name;
        // A Sum component is listed by its bare name, while the items of the Individual component
        // are listed one by one as component and item.
        input.group_items =
            QStringList{QStringLiteral("Scale"), QStringLiteral("Gauge - Calibration"),
                        QStringLiteral("Gauge - Thermal"), QStringLiteral("Probe")};
        input.variables = {Reserved("CTEm", 0.0), Reserved("Sr", 0.0001), Reserved("Tr", 0.5),
                           Reserved("Td", 0.2),   Reserved("L", 0.0),     Reserved("Lc", 0.0),
                           Reserved("CTEc", 0.0), Reserved("CTEd", 0.0)};
        // The value 0.0 is only a start value; the variable is tied to Stylus by its second field.
        input.variables.push_back(
            TCalculationVariable{QStringLiteral("U"), QStringLiteral("Stylus"), 0.0, false});
        // Only Gauge has an identifier to choose. For other components the answer is an empty
        // string, so the function can be called with any name.
        input.selected_identifier = [](const QString& component)
        { return component == QLatin1String("Gauge") ? QStringLiteral("G1") : QString(); };
    }
};

// The counterpart of TLinearBudget with temperature items only. One of its items is of the
// length-dependent type, but neither expression names L. It has no user variable and no
// identifier.
struct TTemperatureBudget
{
    TBudget budget;
    TCalculationInput input;

    TTemperatureBudget()
    {
        Add_Component(budget, QStringLiteral("Thermometer"), MODE_SUM);
        Add_Item(budget, QStringLiteral("Thermometer"), QStringLiteral("Calibration"),
                 QStringLiteral("0.02"), EXPRESSION_CONSTANT_TEMPERATURE);
        Add_Item(budget, QStringLiteral("Thermometer"), QStringLiteral("Gradient"),
                 QStringLiteral("Tg"), EXPRESSION_LENGTH_DEPENDENT_TEMPERATURE,
                 DISTRIBUTION_RECTANGULAR);
        input.group_name = group_name;
        input.group_items = QStringList{QStringLiteral("Thermometer")};
        input.variables = {Reserved("Tg", 0.3)};
    }
};

// Builds a report row by hand, so that shares and text lines can be tested without a budget.
// Without a text the value is written with six decimals. Only the text ERR makes the row invalid;
// a text such as inf leaves it valid, which the infinite value case relies on.
TReportRow Row(const QString& name, double value, const QString& value_text = QString())
{
    TReportRow row;
    row.name = name;
    row.expression_type_text = QStringLiteral("Constant");
    row.value = value;
    row.value_text = value_text.isEmpty() ? QString::number(value, 'f', 6) : value_text;
    row.valid = row.value_text != QLatin1String("ERR");
    return row;
}

// Wraps rows into a section of one component. With is_variable set, the section stands for a user
// variable's source, and the tests expect its rows to stay out of Uc, whatever they hold.
TReportSection Section(const QString& component, const std::vector<TReportRow>& rows,
                       bool is_variable = false)
{
    TReportSection section;
    section.component_name = component;
    section.identifiers = QStringList{QStringLiteral("[Default]")};
    section.is_variable = is_variable;
    section.rows = rows;
    return section;
}

using TSections = std::vector<TReportSection>;

// Copies the names and values of the evaluator's variables in their order. Two such copies, taken
// before and after a chart, show whether anything was added, removed, reordered or given another
// value.
std::vector<QPair<QString, double>> Evaluator_Variables(const TExpression& evaluator)
{
    std::vector<QPair<QString, double>> variables;
    for (int i = 0; i < evaluator.Variable_Count(); ++i)
        variables.emplace_back(evaluator.Variable_Name(i), evaluator.Variable_Value(i));
    return variables;
}

} // namespace

// Qt Test keeps table columns as metatypes, so these types must be declared before the first
// addColumn or QFETCH that uses them. The macro has to stand outside every namespace.
Q_DECLARE_METATYPE(TSections)
Q_DECLARE_METATYPE(std::vector<double>)

class TestUcChartData : public QObject
{
    Q_OBJECT

private slots:
    void chartIsTheExport_data();
    void chartIsTheExport();
    void gumExampleChart();
    void degreesOfFreedomAtEachLength();
    void cmcOverTheChart();
    void expandedLegend_data();
    void expandedLegend();
    void refusedRange_data();
    void refusedRange();
    void jobLogsNothingAndLeavesTheReportAlone();
    void jobIsASnapshot();
    void jobStepsOneLengthAtATime();
    void mixedGroupIsNotCharted();
    void chartOnThreadsIsTheChartAlone_data();
    void chartOnThreadsIsTheChartAlone();
    void contributions_data();
    void contributions();
    void contributionsEmpty_data();
    void contributionsEmpty();
    void expandedLine_data();
    void expandedLine();
    void ucLine_data();
    void ucLine();
    void combinedUncertaintyNeedsItsResult();
    void overdue_data();
    void overdue();
    void budgetLookups();
};

void TestUcChartData::chartIsTheExport_data()
{
    QTest::addColumn<bool>("temperature");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<double>("increment");
    QTest::addColumn<int>("count");

    // Both ends count: 0 to 1000 by 50 makes 20 steps and so 21 lengths.
    QTest::newRow("linear, 21 lengths") << false << 0.0 << 1000.0 << 50.0 << 21;
    // The end is not added when the steps miss it: the lengths are 0, 300, 600 and 900, and 1200
    // would lie beyond 1000.
    QTest::newRow("linear, end between lengths") << false << 0.0 << 1000.0 << 300.0 << 4;
    // 1190 / 10 + 1 = 120 lengths are still accepted. One more, the 0 to 1200 case in
    // refusedRange_data, is refused for its number of pages.
    QTest::newRow("linear, 120 lengths") << false << 0.0 << 1190.0 << 10.0 << 120;
    // A parabola has three coefficients, so the two lengths of this row and the single length of
    // the next leave nothing to fit, yet the chart still has to be complete.
    QTest::newRow("linear, two lengths: no fit") << false << 100.0 << 200.0 << 100.0 << 2;
    QTest::newRow("linear, one length: no fit") << false << 0.0 << 10.0 << 100.0 << 1;
    QTest::newRow("temperature") << true << 0.0 << 500.0 << 100.0 << 6;
}

// Calculates the chart and then, by the separate export route, the points of the same group over
// the same lengths, and compares the two. The same calculation object serves both, so they start
// from the same group results.
void TestUcChartData::chartIsTheExport()
{
    QFETCH(bool, temperature);
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(double, increment);
    QFETCH(int, count);

    TLinearBudget linear;
    TTemperatureBudget thermal;
    TBudget& budget = temperature ? thermal.budget : linear.budget;
    const TCalculationInput& input = temperature ? thermal.input : linear.input;

    TGroupCalculation calculation(budget);
    // The chart and the export both build on the results of this call, so it has to come before
    // either.
    calculation.Calculate_Group(input);
    const TUcChartRange range{start, end, increment, end};
    const TUcChartData chart = Calculate_Uc_Chart(budget, calculation, range);

    // the export of the same group over the same range, as the CSV gets it
    std::vector<double> lengths;
    QString error;
    // Gives the lengths the export would use for this range. The chart must have chosen the very
    // same ones, which the comparison of the whole vectors checks below.
    QVERIFY(Export_Lengths(start, end, increment, &lengths, &error));
    TExportData export_data;
    QVERIFY(calculation.Generate_Export(lengths, export_data));
    // The rows must have been generated before Uc is formed from them, and the points are read
    // only after that.
    export_data.Calculate_Export_Uc();
    const std::vector<TVector2>& expected = export_data.Points();

    QVERIFY2(chart.message.isEmpty(), qPrintable(chart.message));
    QVERIFY(chart.complete);
    QCOMPARE(chart.temperature, temperature);
    // The count comes from the table and not from the export, so an error shared by both routes
    // still shows.
    QCOMPARE(static_cast<int>(chart.lengths.size()), count);
    QCOMPARE(chart.lengths, lengths);
    QCOMPARE(chart.points.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        QCOMPARE(chart.points[i].x, expected[i].x);
        QCOMPARE(chart.points[i].y, expected[i].y);
        // Two curves of zeros would agree as well, so each point must also be above zero.
        QVERIFY(chart.points[i].y > 0.0);
    }

    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    // The reference fit is made from the export's points. It reports by its result whether the
    // three coefficients were set, and they are compared only then.
    const bool fitted = Quadratic_Fit(expected, &a, &b, &c);
    QCOMPARE(chart.fitted, fitted);
    QCOMPARE(fitted, count >= 3);
    if (fitted)
    {
        QCOMPARE(chart.a, a);
        QCOMPARE(chart.b, b);
        QCOMPARE(chart.c, c);
    }
    // The calculation is in mm and the chart shows µm, hence the factor 1000. Temperatures are
    // shown as they are calculated.
    QCOMPARE(Chart_Scale(chart), temperature ? 1.0 : 1000.0);
    QCOMPARE(Chart_Unit(chart), temperature ? QStringLiteral("°C") : QStringLiteral("µm"));
}

// Runs a chart from a budget file through to the expanded uncertainty, and checks it against
// published numbers and against a hand calculation. Unlike the other tests it takes its group,
// items and temperatures from the file.
void TestUcChartData::gumExampleChart()
{
    TBudget budget;
    std::vector<TVariable> variables;
    std::vector<TReportGroup> groups;
    TUserInput input_data;
    QVERIFY2(
        budget.Load_Budget(QStringLiteral(STROVEL_GUM_EXAMPLE), &variables, &groups, &input_data),
        qPrintable(budget.Last_Error()));
    QCOMPARE(groups.size(), std::size_t(1));

    TCalculationInput input;
    input.group_name = groups.front().name;
    input.group_items = groups.front().items;
    // The distance of the middle of the temperature range from 20 °C, without sign: 18 and 21
    // would give 19.5 and so 0.5.
    const double deviation =
        std::fabs((input_data.temperature_minimum + input_data.temperature_maximum) * 0.5 - 20.0);
    input.variables = {Reserved("CTEm", 0.0), Reserved("CTEc", 0.0), Reserved("CTEd", 0.0),
                       Reserved("Td", deviation), Reserved("L", 0.0)};
    TGroupCalculation calculation(budget);
    calculation.Calculate_Group(input);

    // the file's range: 0 to 50 mm by 5 mm
    const TUcChartData chart = Calculate_Uc_Chart(budget, calculation, {0.0, 50.0, 5.0, 50.0});
    // 0 to 50 by 5 makes 11 lengths, and the last one is the 50 mm for which the published value
    // holds.
    QCOMPARE(chart.points.size(), std::size_t(11));
    QVERIFY(chart.fitted);
    QVERIFY(!chart.temperature);
    // the published combined standard uncertainty: 32 nm at 50 mm
    QCOMPARE(chart.points.back().x, 50.0);
    // The points are in mm, so the factor 1.0e6 gives nm. The published value is rounded to whole
    // nanometres, hence the margin of half of one: 31.7 passes.
    QVERIFY2(std::fabs(chart.points.back().y * 1.0e6 - 32.0) < 0.5,
             qPrintable(QString::number(chart.points.back().y * 1.0e6)));
    // Uc grows with length, and the fit follows the points
    for (std::size_t i = 1; i < chart.points.size(); ++i)
        QVERIFY(chart.points[i].y > chart.points[i - 1].y);
    for (const TVector2& point : chart.points)
    {
        // This is a*x*x + b*x + c in nested form, with a as the quadratic coefficient. The fit may
        // miss a point by at most 2 % of that point.
        const double fitted = (chart.a * point.x + chart.b) * point.x + chart.c;
        QVERIFY(std::fabs(fitted - point.y) < 0.02 * point.y);
    }

    // with the file's degrees of freedom: 16.7 at 50 mm (table H.1) and, with
    // the thermal terms gone at zero length, the four constant rows' own
    QCOMPARE(chart.effective_degrees_of_freedom.size(), chart.points.size());
    QVERIFY(std::fabs(chart.effective_degrees_of_freedom.back() - 16.74) < 0.01);
    // The four constant contributions in nm: 25, about 5.81, about 3.89 and about 6.67. Their
    // squares add up to about 718.4.
    const double c1 = 25.0;
    const double c2 = 13.0 / std::sqrt(5.0);
    const double c3 = 10.0 / 2.57;
    const double c4 = 20.0 / 3.0;
    const double uc2 = c1 * c1 + c2 * c2 + c3 * c3 + c4 * c4;
    // The Welch-Satterthwaite formula written out: the square of Uc^2 over the sum of each
    // contribution's fourth power divided by its own degrees of freedom, here 18, 24, 5 and 8. The
    // result is about 23.4, well above the 16.7 at 50 mm. The unit cancels out, so nm here and mm
    // in the chart give the same number.
    const double at_zero = uc2 * uc2 /
                           (std::pow(c1, 4) / 18.0 + std::pow(c2, 4) / 24.0 +
                            std::pow(c3, 4) / 5.0 + std::pow(c4, 4) / 8.0);
    QVERIFY2(std::fabs(chart.effective_degrees_of_freedom.front() - at_zero) < 1.0e-9 * at_zero,
             qPrintable(QString::number(chart.effective_degrees_of_freedom.front(), 'f', 6)));

    // Only the probability differs in this copy. Uc and the degrees of freedom stay, and the
    // factor and U are worked out from them anew, so no second chart run is needed.
    TUcChartData at_99 = chart;
    at_99.probability = 0.99;
    const std::vector<TCmcPoint> expanded = Chart_Expanded_Points(at_99);
    QCOMPARE(expanded.size(), chart.points.size());
    // U99 = 2.92 x 31.7 nm at 50 mm
    QVERIFY2(std::fabs(expanded.back().expanded * 1.0e6 - 92.5) < 0.05,
             qPrintable(QString::number(expanded.back().expanded * 1.0e6, 'f', 3)));
    // The factor matches Student's t at 16 degrees of freedom, the 16.74 cut down to a whole
    // number; 17 would give 2.90.
    QCOMPARE(Stated_Coverage_Factor(Chart_Coverage_Factors(at_99).back()), 2.92);
}

// The chart's nu_eff at each length is the report's own at that length:
// every row's degrees of freedom (nu or reliability) enter, variable
// sections and rows of infinite nu do not; k follows it along the range.
void TestUcChartData::degreesOfFreedomAtEachLength()
{
    // Its items get degrees of freedom below, before the group is calculated.
    TLinearBudget linear;
    // Sets both ways to state an item's degrees of freedom. A reliability of 0 leaves nu in force,
    // while a percentage above 0 takes its place.
    const auto set_nu =
        [&linear](const QString& component, const QString& name, double nu, double reliability)
    {
        TComponentItem item = linear.budget.Find_Item(component, name);
        item.degrees_of_freedom = nu;
        item.reliability_percent = reliability;
        linear.budget.Update_Item(linear.budget.Component_Index(component), item);
    };
    set_nu(QStringLiteral("Scale"), QStringLiteral("Resolution"), 3.0, 0.0);
    // The 1000 must lose against the reliability: 25 % gives 1 / (2 * 0.25 * 0.25) = 8.
    set_nu(QStringLiteral("Gauge"), QStringLiteral("Calibration"), 1000.0, 25.0); // nu 8
    // the item behind the user variable: its section does not enter Uc
    set_nu(QStringLiteral("Stylus"), QStringLiteral("Form"), 1.0, 0.0);
    // a coarse scale: the rows of few degrees of freedom lead at short lengths
    for (TCalculationVariable& variable : linear.input.variables)
        if (variable.name == QLatin1String("Sr"))
            variable.value = 0.002;

    TGroupCalculation calculation(linear.budget);
    calculation.Calculate_Group(linear.input);
    const TUcChartRange range{0.0, 1000.0, 100.0, 1000.0};
    const TUcChartData chart = Calculate_Uc_Chart(linear.budget, calculation, range);
    QVERIFY(chart.complete);
    QCOMPARE(chart.effective_degrees_of_freedom.size(), chart.points.size());

    std::vector<double> factors;
    // At each length the report is generated afresh and its rows go through the same coverage
    // functions the report uses, which gives an expected value that owes nothing to the chart.
    for (std::size_t i = 0; i < chart.lengths.size(); ++i)
    {
        std::vector<TReportSection> sections;
        QVERIFY(calculation.Generate_Report_Data(chart.lengths[i], &sections));
        std::vector<TCoverageRow> rows;
        QVERIFY(Coverage_Rows(sections, Row_Degrees_Of_Freedom, &rows));
        const double expected = Welch_Satterthwaite(rows);
        // Resolution with its 3 degrees of freedom is part of Uc at every length, so the result
        // stays finite even where other rows lead.
        QVERIFY(std::isfinite(expected));
        QVERIFY2(std::fabs(chart.effective_degrees_of_freedom[i] - expected) <= 1.0e-9 * expected,
                 qPrintable(QStringLiteral("%1 against %2 at %3 mm")
                                .arg(chart.effective_degrees_of_freedom[i])
                                .arg(expected)
                                .arg(chart.lengths[i])));
        // The factor and U as the report would state them from these rows, at the same probability
        // the chart has by default.
        const TExpandedUncertainty law =
            Calculate_Expanded_Uncertainty(rows, Default_Coverage_Probability, {});
        const TCmcPoint point = Chart_Expanded_Points(chart)[i];
        QCOMPARE(point.length, chart.lengths[i]);
        QVERIFY(std::fabs(point.expanded - law.expanded) <= 1.0e-12 * law.expanded);
        // The factors are kept to compare the two ends of the range after the loop.
        factors.push_back(law.coverage_factor);
    }
    // the length-dependent rows of infinite nu take over along the range
    QVERIFY(factors.front() > factors.back());
    // Since the factor is not the same at all lengths, the legend names the probability alone.
    QCOMPARE(Chart_Expanded_Legend(chart), QStringLiteral("U (p = 95.45 %)"));

    // every nu infinite: U is 2 Uc at every length, as the chart always drew it
    TLinearBudget plain;
    // The second budget keeps its items as the fixture makes them, with no degrees of freedom set,
    // which shows that the plain case is unchanged.
    TGroupCalculation plain_calculation(plain.budget);
    plain_calculation.Calculate_Group(plain.input);
    const TUcChartData plain_chart = Calculate_Uc_Chart(plain.budget, plain_calculation, range);
    const std::vector<TCmcPoint> plain_points = Chart_Expanded_Points(plain_chart);
    for (std::size_t i = 0; i < plain_points.size(); ++i)
    {
        QVERIFY(std::isinf(plain_chart.effective_degrees_of_freedom[i]));
        QCOMPARE(plain_points[i].expanded, 2.0 * plain_chart.points[i].y);
    }
    QCOMPARE(Chart_Expanded_Legend(plain_chart), QStringLiteral("U (k = 2)"));
}

// Checks the CMC statement from both sides at three probabilities and in both forms: it must not
// fall below U at any length, and it must not lie needlessly far above it. The end of the test
// covers the two cases in which there is no statement.
void TestUcChartData::cmcOverTheChart()
{
    TLinearBudget linear;
    TComponentItem item =
        linear.budget.Find_Item(QStringLiteral("Scale"), QStringLiteral("Resolution"));
    // A few degrees of freedom on one row make the factor vary along the range, so a statement
    // based on a single factor could fail the cover check.
    item.degrees_of_freedom = 3.0;
    linear.budget.Update_Item(linear.budget.Component_Index(QStringLiteral("Scale")), item);
    TGroupCalculation calculation(linear.budget);
    calculation.Calculate_Group(linear.input);
    TUcChartData chart =
        Calculate_Uc_Chart(linear.budget, calculation, {0.0, 1000.0, 50.0, 1000.0});

    for (const double probability : {Default_Coverage_Probability, 0.99, Coverage_Three_Sigma})
    {
        // Uc does not depend on the probability, so one chart serves all three passes.
        chart.probability = probability;
        const std::vector<TCmcPoint> points = Chart_Expanded_Points(chart);
        for (const TCmcForm form : {CMC_LINEAR, CMC_ROOT_SUM_SQUARE})
        {
            const TCmcStatement statement = Chart_Cmc(chart, form);
            QVERIFY2(statement.valid, qPrintable(statement.message));
            QCOMPARE(statement.form, form);
            // on or above U at every length, with k at that length
            QVERIFY(Cmc_Covers(statement, points));
            QCOMPARE(statement.length_minimum, 0.0);
            QCOMPARE(statement.length_maximum, 1000.0);
            // and no larger than needed: some point lies within the last
            // stated digit of it
            double closest = std::numeric_limits<double>::infinity();
            // Works out the stated value at each length and keeps the smallest gap to U. Starting
            // from infinity, the first point always replaces the start value.
            for (const TCmcPoint& point : points)
            {
                // b is stated per metre and the lengths are in mm: a b of 2 adds 1 µm at 500 mm.
                // For the same reason U is multiplied by 1000 below, to bring mm to µm.
                const double length_dependent = statement.b * point.length / 1000.0;
                // The linear form adds the two parts, the other takes the root of their squares:
                // parts of 3 and 4 give 7 in one form and 5 in the other.
                const double stated = form == CMC_LINEAR
                                          ? statement.a + length_dependent
                                          : std::sqrt(statement.a * statement.a +
                                                      length_dependent * length_dependent);
                closest = std::min(closest, stated - point.expanded * 1000.0);
            }
            // The allowed gap grows with the statement: an a of 2 and a b of 1 allow less than 0.3
            // µm at the closest point.
            QVERIFY2(closest < 0.1 * statement.a + statement.b * 0.1,
                     qPrintable(QString::number(closest)));
        }
        // One line for each form, the linear one first.
        const QStringList lines = Chart_Cmc_Lines(chart);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).startsWith(QStringLiteral("CMC: U = ")));
        QVERIFY(lines.at(1).startsWith(QStringLiteral("CMC: U = Q[")));
    }
    // a larger probability states a larger CMC
    chart.probability = Default_Coverage_Probability;
    const TCmcStatement two_sigma = Chart_Cmc(chart, CMC_LINEAR);
    chart.probability = Coverage_Three_Sigma;
    const TCmcStatement three_sigma = Chart_Cmc(chart, CMC_LINEAR);
    // For the linear form the sum of a and b is the value at 1000 mm, the end of this range.
    // Comparing the sum allows one of the two to shrink while the other grows.
    QVERIFY(three_sigma.a_exact + three_sigma.b_exact > two_sigma.a_exact + two_sigma.b_exact);

    // none before U is known at every length, none of a refused chart
    TUcChartJob job(linear.budget, calculation, {0.0, 1000.0, 50.0, 1000.0});
    // One step does the first of 21 lengths, so U is known at that one only and no statement for
    // the range can be made.
    job.Step();
    const TCmcStatement partial = Chart_Cmc(job.Data(), CMC_LINEAR);
    QVERIFY(!partial.valid);
    QCOMPARE(Cmc_Text(partial), QStringLiteral("CMC: no statement (U is not yet known at every "
                                               "length of the range)"));
    // An increment of 0 makes no list of lengths. The statement passes on the reason the chart was
    // refused.
    const TUcChartData refused =
        Calculate_Uc_Chart(linear.budget, calculation, {0.0, 1000.0, 0.0, 1000.0});
    QCOMPARE(Cmc_Text(Chart_Cmc(refused, CMC_ROOT_SUM_SQUARE)),
             QStringLiteral("CMC: no statement (Increment cannot be zero or negative.  0.000000)"));
}

void TestUcChartData::expandedLegend_data()
{
    QTest::addColumn<double>("probability");
    QTest::addColumn<std::vector<double>>("degrees_of_freedom");
    QTest::addColumn<QString>("legend");

    // Stands for a known Uc with no loss of confidence: the factor is then the normal law's.
    const double infinite = Infinite_Degrees_Of_Freedom;
    // The usual case names no probability: at the default one and with infinite degrees of freedom
    // the factor is 2 everywhere.
    QTest::newRow("plain") << Default_Coverage_Probability
                           << std::vector<double>{infinite, infinite, infinite}
                           << QStringLiteral("U (k = 2)");
    QTest::newRow("no nu in the data: plain")
        << Default_Coverage_Probability << std::vector<double>{} << QStringLiteral("U (k = 2)");
    // With another probability both are named, since the factor alone no longer tells which one
    // was asked for.
    QTest::newRow("normal law at 99 %") << 0.99 << std::vector<double>{infinite, infinite, infinite}
                                        << QStringLiteral("U (k = 2.58, p = 99 %)");
    // Three different values share one factor because they count as 10 after dropping the
    // decimals, and 10 degrees of freedom give 2.28.
    QTest::newRow("the same nu everywhere")
        << Default_Coverage_Probability << std::vector<double>{10.0, 10.4, 10.9}
        << QStringLiteral("U (k = 2.28, p = 95.45 %)");
    // With 3, 8 and infinite degrees of freedom there is no common factor to print.
    QTest::newRow("k changes along the range")
        << 0.99 << std::vector<double>{3.0, 8.0, infinite} << QStringLiteral("U (p = 99 %)");
    // One length without a factor is enough for the note, even though the other two have one.
    QTest::newRow("nu_eff below 1 at a length")
        << 0.99 << std::vector<double>{0.5, 8.0, infinite}
        << QStringLiteral("U (p = 99 %, none where ν_eff < 1)");
    QTest::newRow("nu_eff below 1 everywhere, at 95.45 %")
        << Default_Coverage_Probability << std::vector<double>{0.5, 0.6, 0.7}
        << QStringLiteral("U (p = 95.45 %, none where ν_eff < 1)");
}

// Fills chart data by hand, without a budget or a job, so the degrees of freedom can be chosen
// freely. The same data then goes through the legend, the factors, the expanded points and the CMC
// statement, which must agree on where U exists.
void TestUcChartData::expandedLegend()
{
    QFETCH(double, probability);
    QFETCH(std::vector<double>, degrees_of_freedom);
    QFETCH(QString, legend);

    TUcChartData data;
    data.range = TUcChartRange{0.0, 200.0, 100.0, 200.0};
    data.lengths = {0.0, 100.0, 200.0};
    data.points = {TVector2(0.0, 0.001), TVector2(100.0, 0.0012), TVector2(200.0, 0.0014)};
    data.effective_degrees_of_freedom = degrees_of_freedom;
    data.probability = probability;
    // Without this the data would count as a chart still being calculated, and a CMC statement is
    // refused there for a different reason.
    data.complete = true;
    QCOMPARE(Chart_Expanded_Legend(data), legend);

    // where nu_eff is below 1 there is no k, no U and no CMC statement
    const std::vector<double> factors = Chart_Coverage_Factors(data);
    const std::vector<TCmcPoint> points = Chart_Expanded_Points(data);
    std::size_t without = 0;
    // Runs over the table's degrees of freedom rather than over the factors, so the row with an
    // empty vector compares nothing here.
    for (std::size_t i = 0; i < degrees_of_freedom.size(); ++i)
    {
        // A value below 1 must show up as NaN in both the factor and U, and a value from 1 upward
        // must not.
        const bool below_one = degrees_of_freedom[i] < 1.0;
        without += below_one ? 1 : 0;
        QCOMPARE(std::isnan(factors[i]), below_one);
        QCOMPARE(std::isnan(points[i].expanded), below_one);
    }
    // The message counts the lengths without U, for example 1 of 3 for the values 0.5, 8 and
    // infinite. In both rows concerned the first such length is the one at 0 mm.
    const QString cmc = Cmc_Text(Chart_Cmc(data, CMC_LINEAR));
    if (without > 0)
        QCOMPARE(cmc, QStringLiteral("CMC: no statement (U is not stated where ν_eff is below 1: "
                                     "%1 of the 3 lengths, the first at 0 mm)")
                          .arg(without));
    else
        QVERIFY(cmc.startsWith(QStringLiteral("CMC: U = ")));
}

void TestUcChartData::refusedRange_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<double>("increment");
    QTest::addColumn<QString>("message");

    // Start and end may not be equal, so a single length cannot be asked for this way; the
    // one-length case in chartIsTheExport_data uses a large increment instead.
    QTest::newRow("end equal to start")
        << 50.0 << 50.0 << 5.0
        << QStringLiteral("No chart: Start and End position invalid.  50.000000  to  50.000000");
    QTest::newRow("zero increment")
        << 0.0 << 50.0 << 0.0
        << QStringLiteral("No chart: Increment cannot be zero or negative.  0.000000");
    // 1200 / 10 + 1 = 121 lengths, one more than the largest chart that is accepted.
    QTest::newRow("eleven pages")
        << 0.0 << 1200.0 << 10.0
        << QStringLiteral("No chart: Range and increment will create a 11 page report (maximum "
                          "is 10)");
}

void TestUcChartData::refusedRange()
{
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(double, increment);
    QFETCH(QString, message);

    TLinearBudget linear;
    TGroupCalculation calculation(linear.budget);
    calculation.Calculate_Group(linear.input);
    TUcChartJob job(linear.budget, calculation, {start, end, increment, end});
    // The range is judged when the job is built: it is finished here although Step was never
    // called.
    QVERIFY(job.Finished());
    QCOMPARE(job.Data().message, message);
    QVERIFY(job.Data().lengths.empty());
    QVERIFY(job.Data().points.empty());
    // A refusal is a result to show: data with a message does not count as empty, though it has
    // neither lengths nor points.
    QVERIFY(!job.Data().Is_Empty());
}

// Makes a report with a log attached, notes the state of everything the report left behind, runs a
// chart and compares. The log, the evaluator's variables and the sizes of both result lists must
// be as they were.
void TestUcChartData::jobLogsNothingAndLeavesTheReportAlone()
{
    TLinearBudget linear;
    QStringList log;
    // Each log line is kept as one string, so that two logs can be compared as lists.
    TGroupCalculation calculation(linear.budget, [&log](const QStringList& columns)
                                  { log.append(columns.join(QLatin1Char('|'))); });
    calculation.Calculate_Group(linear.input);
    std::vector<TReportSection> sections;
    QVERIFY(calculation.Generate_Report_Data(1000.0, &sections));

    // The copies are taken after the report and before the chart. Lines the report itself logged
    // are thus in both lists and do not disturb the comparison.
    const QStringList report_log = log;
    const auto variables = Evaluator_Variables(linear.budget.evaluator);
    const std::size_t group_results = calculation.group_results.size();
    const std::size_t variable_results = calculation.variable_results.size();

    // Built from the calculation that has the log attached, so a line logged by the chart would
    // land in the same list.
    const TUcChartData chart =
        Calculate_Uc_Chart(linear.budget, calculation, {0.0, 1000.0, 50.0, 1000.0});
    QCOMPARE(chart.points.size(), std::size_t(21));

    QCOMPARE(log, report_log);
    QCOMPARE(Evaluator_Variables(linear.budget.evaluator), variables);
    QCOMPARE(calculation.group_results.size(), group_results);
    QCOMPARE(calculation.variable_results.size(), variable_results);

    // the report's Uc at its length is the chart's last point
    double uc = 0.0;
    QVERIFY(Combined_Uncertainty(sections, {}, &uc));
    // The report was made for 1000 mm, the last length of the chart. The margin is relative, with
    // a tiny fixed part in case Uc itself is close to zero.
    QVERIFY(std::fabs(chart.points.back().y - uc) <= 1e-15 + 1e-12 * uc);
}

// Builds a job, then changes or clears what it was built from, and only then lets it run. Its
// points must equal those of a chart made before the changes, so the job may not look back at the
// budget or the calculation.
void TestUcChartData::jobIsASnapshot()
{
    TLinearBudget linear;
    TGroupCalculation calculation(linear.budget);
    calculation.Calculate_Group(linear.input);
    const TUcChartData before =
        Calculate_Uc_Chart(linear.budget, calculation, {0.0, 500.0, 100.0, 500.0});

    // The job must be built before the edits below, since this is the moment at which it takes
    // over the state.
    TUcChartJob job(linear.budget, calculation, {0.0, 500.0, 100.0, 500.0});
    // edits after the report do not reach the chart of that report
    TComponentItem item = linear.budget.Find_Item(QStringLiteral("Stylus"), QStringLiteral("Form"));
    // Raises the item from 0.0003 to 1. Through U and the Link item this would change Uc at every
    // length, so a job that read the budget late could not pass.
    item.expression = QStringLiteral("1");
    linear.budget.Update_Item(linear.budget.Component_Index(QStringLiteral("Stylus")), item);
    linear.budget.Clear_Variables();
    calculation.group_results.clear();
    // Does all four or more remaining steps at once; here the six lengths from 0 to 500 are
    // calculated after the edits.
    job.Run_To_End();

    QCOMPARE(job.Data().points.size(), before.points.size());
    for (std::size_t i = 0; i < before.points.size(); ++i)
        QCOMPARE(job.Data().points[i].y, before.points[i].y);
}

// Follows a job step by step through the lengths 0, 100, 200 and 300. In between, its data holds
// just the lengths done so far and is marked neither complete nor fitted, even when three points
// would already allow a fit.
void TestUcChartData::jobStepsOneLengthAtATime()
{
    TLinearBudget linear;
    TGroupCalculation calculation(linear.budget);
    calculation.Calculate_Group(linear.input);
    TUcChartJob job(linear.budget, calculation, {0.0, 300.0, 100.0, 300.0});

    QCOMPARE(job.Length_Count(), 4);
    for (int done = 0; done < 4; ++done)
    {
        QVERIFY(!job.Finished());
        QCOMPARE(job.Lengths_Done(), done);
        QCOMPARE(static_cast<int>(job.Data().points.size()), done);
        QVERIFY(!job.Data().complete);
        QVERIFY(!job.Data().fitted);
        job.Step();
    }
    QVERIFY(job.Finished());
    QVERIFY(job.Data().complete);
    QVERIFY(job.Data().fitted);
    QCOMPARE(job.Data().points.size(), std::size_t(4));
    // A step after the end must change nothing: the count stays at 4 and no fifth point appears.
    job.Step();
    QCOMPARE(job.Lengths_Done(), 4);
    QCOMPARE(job.Export_Data().Points().size(), std::size_t(4));
}

// Every case is repeated on 1, 2, 3 and 8 threads. An empty component leaves the budget as it is;
// otherwise the component, item and expression say what to change so that the chart fails.
void TestUcChartData::chartOnThreadsIsTheChartAlone_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<double>("increment");
    QTest::addColumn<int>("threads");

    const QString none;
    for (const int threads : {1, 2, 3, 8})
    {
        // The thread count goes into the row's name, which keeps the names apart and shows in a
        // failure which count was at fault.
        const QByteArray on = " on " + QByteArray::number(threads);
        QTest::newRow(QByteArray("sound" + on).constData())
            << none << none << none << 10.0 << threads;
        // Steps of 400 up to 1000 give three lengths, 0, 400 and 800, so with 8 threads some have
        // no length to work on.
        QTest::newRow(QByteArray("more threads than lengths" + on).constData())
            << none << none << none << 400.0 << threads;
        // the first failing length is the chart's, whichever lane finds it
        QTest::newRow(QByteArray("a row fails beyond 605 mm" + on).constData())
            << QStringLiteral("Scale") << QStringLiteral("Error")
            << QStringLiteral("SQRT(605 - L) * 0.0001") << 10.0 << threads;
        // The root is of 5 at 10 mm and of -5 at 20 mm, so the third length already fails while
        // other threads may be busy with later ones.
        QTest::newRow(QByteArray("a row fails beyond 15 mm" + on).constData())
            << QStringLiteral("Scale") << QStringLiteral("Error")
            << QStringLiteral("SQRT(15 - L) * 0.0001") << 10.0 << threads;
        // The failing item is not in the group itself. It is reached through U, with a root of 3
        // at 330 mm and of -7 at 340 mm.
        QTest::newRow(QByteArray("a user variable fails beyond 333 mm" + on).constData())
            << QStringLiteral("Stylus") << QStringLiteral("Form")
            << QStringLiteral("SQRT(333 - L) * 0.0001") << 10.0 << threads;
        QTest::newRow(QByteArray("mixed units" + on).constData())
            << QStringLiteral("Thermometer") << QStringLiteral("Air") << QStringLiteral("0.02")
            << 10.0 << threads;
        QTest::newRow(QByteArray("refused range" + on).constData())
            << none << none << none << 0.0 << threads;
    }
}

// Calculates the chart once with the plain function and once as a run on several threads, from the
// same calculation, and demands identical results. This covers failures too: the message and the
// points kept must not depend on which thread came first.
void TestUcChartData::chartOnThreadsIsTheChartAlone()
{
    QFETCH(QString, component);
    QFETCH(QString, item);
    QFETCH(QString, expression);
    QFETCH(double, increment);
    QFETCH(int, threads);

    TLinearBudget linear;
    // The Thermometer is not part of the linear budget, so it is added and put into the group. In
    // the other cases the named item exists and only its expression is replaced.
    if (component == QLatin1String("Thermometer"))
    {
        Add_Component(linear.budget, component, MODE_SUM);
        Add_Item(linear.budget, component, item, expression, EXPRESSION_CONSTANT_TEMPERATURE);
        linear.input.group_items.append(component);
    }
    else if (!component.isEmpty())
    {
        TComponentItem changed = linear.budget.Find_Item(component, item);
        changed.expression = expression;
        linear.budget.Update_Item(linear.budget.Component_Index(component), changed);
    }
    TGroupCalculation calculation(linear.budget);
    calculation.Calculate_Group(linear.input);
    const TUcChartRange range{0.0, 1000.0, increment, 1000.0};
    // The reference is calculated before the run starts, from the same budget, calculation and
    // range.
    const TUcChartData alone = Calculate_Uc_Chart(linear.budget, calculation, range);

    int notes = 0;
    // The run takes over the job and calls the function given here when it has something to tell.
    TUcChartRun run(
        std::make_unique<TUcChartJob>(linear.budget, calculation, range), [&notes]() { ++notes; },
        threads);
    // The notes and the latest data are looked at only after this returns.
    run.Wait();
    QVERIFY(run.Finished());
    // At least one call must have come, also for a refused range. The exact number is left open,
    // since it may vary with the threads.
    QVERIFY(notes >= 1);
    const TUcChartData chart = run.Latest();

    QCOMPARE(chart.message, alone.message);
    QCOMPARE(chart.complete, alone.complete);
    QCOMPARE(chart.temperature, alone.temperature);
    QCOMPARE(chart.lengths, alone.lengths);
    QCOMPARE(chart.points.size(), alone.points.size());
    for (std::size_t i = 0; i < alone.points.size(); ++i)
    {
        // the same numbers to the last bit
        QVERIFY(chart.points[i].x == alone.points[i].x);
        // A plain == is meant here: QCOMPARE treats two doubles that are nearly equal as equal and
        // would hide a sum formed in another order.
        QVERIFY(chart.points[i].y == alone.points[i].y);
    }
    QCOMPARE(chart.effective_degrees_of_freedom.size(), alone.effective_degrees_of_freedom.size());
    QCOMPARE(chart.fitted, alone.fitted);
    // The coefficients must match exactly as well. That works only if the fit sees the same points
    // in the same order.
    QVERIFY(chart.a == alone.a && chart.b == alone.b && chart.c == alone.c);
    // Makes sure the rows test what they say: an unchanged budget with a usable increment must
    // give a full chart, and each of the others must end in a message. Otherwise two equally wrong
    // charts could agree.
    if (component.isEmpty() && increment > 0.0)
        QVERIFY(alone.complete && alone.fitted);
    else
        QVERIFY(!alone.message.isEmpty());
}

// Adds one temperature item to the linear group. Contributions in mm and in °C cannot be put into
// one sum, so there is a message in place of points and of a fit.
void TestUcChartData::mixedGroupIsNotCharted()
{
    TLinearBudget linear;
    Add_Component(linear.budget, QStringLiteral("Thermometer"), MODE_SUM);
    Add_Item(linear.budget, QStringLiteral("Thermometer"), QStringLiteral("Air"),
             QStringLiteral("0.02"), EXPRESSION_CONSTANT_TEMPERATURE);
    linear.input.group_items.append(QStringLiteral("Thermometer"));
    TGroupCalculation calculation(linear.budget);
    calculation.Calculate_Group(linear.input);

    const TUcChartData chart =
        Calculate_Uc_Chart(linear.budget, calculation, {0.0, 100.0, 50.0, 100.0});
    QCOMPARE(chart.message,
             QStringLiteral("No chart: linear and temperature items are mixed in the group."));
    QVERIFY(chart.points.empty());
    QVERIFY(!chart.fitted);
}

void TestUcChartData::contributions_data()
{
    QTest::addColumn<TSections>("sections");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("shares");

    // Shares are parts of Uc^2: 9 and 16 of 25 give 36 % and 64 %, and the larger one comes first
    // although its row is second.
    QTest::newRow("3-4-5: largest first")
        << TSections{Section(QStringLiteral("Block"),
                             {Row(QStringLiteral("a"), 0.003), Row(QStringLiteral("b"), 0.004)})}
        << QStringList{QStringLiteral("Block - b"), QStringLiteral("Block - a")}
        << QStringList{QStringLiteral("64.0 %"), QStringLiteral("36.0 %")};
    // The 5.0 would swamp the two small rows if it counted. The two equal shares keep the order of
    // their sections.
    QTest::newRow("variable sections stay out")
        << TSections{Section(QStringLiteral("Link"), {Row(QStringLiteral("v"), 5.0)}, true),
                     Section(QStringLiteral("Probe"), {Row(QStringLiteral("x"), 0.001)}),
                     Section(QStringLiteral("Plate"), {Row(QStringLiteral("y"), 0.001)})}
        << QStringList{QStringLiteral("Probe - x"), QStringLiteral("Plate - y")}
        << QStringList{QStringLiteral("50.0 %"), QStringLiteral("50.0 %")};
    // The squares are 1, 4 and 0 of 5. A row of zero is still listed, with a share of 0.0 %.
    QTest::newRow("negative values count by their square")
        << TSections{Section(QStringLiteral("Scale"),
                             {Row(QStringLiteral("up"), 0.001), Row(QStringLiteral("down"), -0.002),
                              Row(QStringLiteral("zero"), 0.0)})}
        << QStringList{QStringLiteral("Scale - down"), QStringLiteral("Scale - up"),
                       QStringLiteral("Scale - zero")}
        << QStringList{QStringLiteral("80.0 %"), QStringLiteral("20.0 %"), QStringLiteral("0.0 %")};
    QTest::newRow("an ERR in a variable section does not matter")
        << TSections{Section(QStringLiteral("Link"),
                             {Row(QStringLiteral("v"), 0.0, QStringLiteral("ERR"))}, true),
                     Section(QStringLiteral("Probe"), {Row(QStringLiteral("x"), 0.001)})}
        << QStringList{QStringLiteral("Probe - x")} << QStringList{QStringLiteral("100.0 %")};
}

void TestUcChartData::contributions()
{
    QFETCH(TSections, sections);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, shares);

    // The length does not enter the shares; it is only carried along in the result.
    const TContributionData data = Calculate_Contributions(sections, 250.0, {});
    QVERIFY(data.empty_reason.isEmpty());
    QCOMPARE(data.length, 250.0);
    QStringList actual_labels;
    QStringList actual_shares;
    double sum = 0.0;
    for (const TContribution& contribution : data.contributions)
    {
        // The texts are gathered in the order of the result, so the comparison below checks the
        // sorting as well as the wording.
        actual_labels.append(Contribution_Label(contribution));
        actual_shares.append(Share_Text(contribution.share));
        sum += contribution.share;
        // the share points back at its row of the table
        const TReportRow& row = sections[static_cast<std::size_t>(contribution.section_index)]
                                    .rows[static_cast<std::size_t>(contribution.row_index)];
        // The indices count all sections, the variable ones included: Probe in the second case has
        // section index 1, not 0. An index counted without them would lead to the wrong row here.
        QCOMPARE(row.name, contribution.item_name);
    }
    QCOMPARE(actual_labels, labels);
    QCOMPARE(actual_shares, shares);
    // The shares are fractions of 1, not percentages, and together they make up the whole.
    QVERIFY(std::fabs(sum - 1.0) < 1e-12);
}

void TestUcChartData::contributionsEmpty_data()
{
    QTest::addColumn<TSections>("sections");
    QTest::addColumn<QString>("reason");

    // One row without a value spoils the total, so no shares are given at all, not even for the
    // sound row beside it.
    QTest::newRow("ERR row")
        << TSections{Section(QStringLiteral("Probe"),
                             {Row(QStringLiteral("x"), 0.001),
                              Row(QStringLiteral("y"), 0.0, QStringLiteral("ERR"))})}
        << QStringLiteral("No shares: an item of the report cannot be evaluated (ERR).");
    // A total of zero cannot be divided by, so this case needs a reason of its own.
    QTest::newRow("Uc zero") << TSections{Section(QStringLiteral("Probe"),
                                                  {Row(QStringLiteral("x"), 0.0)})}
                             << QStringLiteral("No shares: Uc is zero at this length.");
    QTest::newRow("only variable sections")
        << TSections{Section(QStringLiteral("Link"), {Row(QStringLiteral("v"), 0.1)}, true)}
        << QStringLiteral("No shares: no item of the group enters Uc.");
    // The text inf keeps the row valid, so it passes as an evaluated item and has to be caught by
    // its value.
    QTest::newRow("infinite value")
        << TSections{Section(QStringLiteral("Probe"),
                             {Row(QStringLiteral("x"), HUGE_VAL, QStringLiteral("inf"))})}
        << QStringLiteral("No shares: Uc is not a finite number.");
}

// The list must be empty whenever a reason is given, so a caller can tell the two outcomes apart
// by either one.
void TestUcChartData::contributionsEmpty()
{
    QFETCH(TSections, sections);
    QFETCH(QString, reason);
    const TContributionData data = Calculate_Contributions(sections, 0.0, {});
    QVERIFY(data.contributions.empty());
    QCOMPARE(data.empty_reason, reason);
}

void TestUcChartData::expandedLine_data()
{
    QTest::addColumn<TSections>("sections");
    QTest::addColumn<bool>("temperature");
    QTest::addColumn<QString>("line");

    // 2 x 0.0000316 mm is 0.0632 µm, shown with two significant digits as 0.063.
    const TSections gum{Section(QStringLiteral("Gauge"), {Row(QStringLiteral("a"), 0.0000316)})};
    QTest::newRow("linear, tens of nanometres")
        << gum << false << QStringLiteral("U (k = 2) at length 50.000 mm: 0.063 µm");
    // Uc is 5 µm from the sides 3 and 4, and doubled it gives 10 µm.
    QTest::newRow("linear, micrometres")
        << TSections{Section(QStringLiteral("Gauge"),
                             {Row(QStringLiteral("a"), 0.003), Row(QStringLiteral("b"), 0.004)})}
        << false << QStringLiteral("U (k = 2) at length 50.000 mm: 10 µm");
    // two significant digits from 10 µm on too: 2 x 61.1 µm
    QTest::newRow("linear, a hundred micrometres")
        << TSections{Section(QStringLiteral("Gauge"), {Row(QStringLiteral("a"), 0.0611)})} << false
        << QStringLiteral("U (k = 2) at length 50.000 mm: 120 µm");
    // 2 x 9.95 is 19.9, which rounds to 20 at two significant digits.
    QTest::newRow("temperature, tens of degrees")
        << TSections{Section(QStringLiteral("Air"), {Row(QStringLiteral("t"), 9.95)})} << true
        << QStringLiteral("U (k = 2) at length 50.000 mm: 20 °C");
    QTest::newRow("temperature") << TSections{Section(QStringLiteral("Air"),
                                                      {Row(QStringLiteral("t"), 0.06)})}
                                 << true
                                 << QStringLiteral("U (k = 2) at length 50.000 mm: 0.12 °C");
    QTest::newRow("ERR") << TSections{Section(
                                QStringLiteral("Gauge"),
                                {Row(QStringLiteral("a"), 0.0, QStringLiteral("ERR"))})}
                         << false << QStringLiteral("U (k = 2) at length 50.000 mm: ERR");
    // A report without rows gives a zero and not ERR, here with three decimals.
    QTest::newRow("no rows") << TSections{} << false
                             << QStringLiteral("U (k = 2) at length 50.000 mm: 0.000 µm");
    // The ERR sits in a variable section and does not reach the line: 2 x 0.0005 mm is 1.0 µm,
    // with the zero kept as second digit.
    QTest::newRow("variable sections stay out")
        << TSections{Section(QStringLiteral("Link"),
                             {Row(QStringLiteral("v"), 0.0, QStringLiteral("ERR"))}, true),
                     Section(QStringLiteral("Gauge"), {Row(QStringLiteral("a"), 0.0005)})}
        << false << QStringLiteral("U (k = 2) at length 50.000 mm: 1.0 µm");
}

void TestUcChartData::expandedLine()
{
    QFETCH(TSections, sections);
    QFETCH(bool, temperature);
    QFETCH(QString, line);
    // The unit comes from the flag passed in, since rows built by Row are not marked as
    // temperature. Uc_Line_Text, tested next, has no such flag.
    QCOMPARE(Expanded_Uncertainty_Text(sections, 50.0, temperature, {}), line);
}

void TestUcChartData::ucLine_data()
{
    QTest::addColumn<std::vector<double>>("values");
    QTest::addColumn<bool>("temperature");
    QTest::addColumn<QString>("line");

    using TValues = std::vector<double>;
    // the GUM's gauge: 31.7 nm shows as 0.0000 mm
    QTest::newRow("tens of nanometres")
        << TValues{0.000025, 0.0000058, 0.0000039, 0.0000067, 0.0000029, 0.0000166} << false
        << QStringLiteral("Uc at length 50.000 mm: 0.0000 mm (0.032 µm)");
    // Four decimals leave only one digit, 0.0001, which is almost twice the value. The line
    // therefore repeats it in µm with two digits.
    QTest::newRow("one digit shown")
        << TValues{0.000053} << false
        << QStringLiteral("Uc at length 50.000 mm: 0.0001 mm (0.053 µm)");
    // 0.000949 and the next row's 0.000951 lie on either side of the limit: the first rounds to
    // 0.0009 with one digit left, the second to 0.0010 with two, and so only the first gets the
    // addition.
    QTest::newRow("one digit, just under 0.00095")
        << TValues{0.000949} << false
        << QStringLiteral("Uc at length 50.000 mm: 0.0009 mm (0.95 µm)");
    QTest::newRow("two digits shown: as it was")
        << TValues{0.000951} << false << QStringLiteral("Uc at length 50.000 mm: 0.0010 mm");
    QTest::newRow("3-4-5") << TValues{0.003, 0.004} << false
                           << QStringLiteral("Uc at length 50.000 mm: 0.0050 mm");
    // For temperatures the addition keeps the unit °C and just shows more decimals.
    QTest::newRow("temperature") << TValues{0.00002} << true
                                 << QStringLiteral(
                                        "Uc at length 50.000 mm: 0.0000 °C (0.000020 °C)");
    QTest::newRow("temperature, two digits")
        << TValues{0.0135} << true << QStringLiteral("Uc at length 50.000 mm: 0.0135 °C");
    // nothing uncertain: the four decimals are exact
    QTest::newRow("zero") << TValues{0.0} << false
                          << QStringLiteral("Uc at length 50.000 mm: 0.0000 mm");
}

void TestUcChartData::ucLine()
{
    QFETCH(std::vector<double>, values);
    QFETCH(bool, temperature);
    QFETCH(QString, line);

    std::vector<TReportRow> rows;
    for (const double value : values)
    {
        // The name is formed before the row is added, so the rows are called r0, r1 and so on.
        rows.push_back(Row(QStringLiteral("r%1").arg(rows.size()), value));
        // The line takes its unit from the rows, so each of them has to be marked.
        rows.back().temperature = temperature;
    }
    const TSections sections{Section(QStringLiteral("Gauge"), rows)};
    QCOMPARE(Uc_Line_Text(sections, 50.0, {}), line);
}

void TestUcChartData::combinedUncertaintyNeedsItsResult()
{
    // The sections are empty, so only the missing place for the result can be at fault. The check
    // must name that parameter.
    QCOMPARE(Test_Support::Violated_Precondition([]() { Combined_Uncertainty({}, {}, nullptr); }),
             QStringLiteral("uc"));
}

void TestUcChartData::overdue_data()
{
    QTest::addColumn<QString>("due");
    QTest::addColumn<bool>("overdue");
    QTest::addColumn<QString>("text");

    QTest::newRow("past") << QStringLiteral("Jan 8 2026") << true
                          << QStringLiteral("Calibration due since Jan 8 2026");
    // Taken together with the next row this fixes the limit: a calibration is still good on its
    // due day, Jun 15, and overdue from the day after.
    QTest::newRow("the day before") << QStringLiteral("Jun 14 2026") << true
                                    << QStringLiteral("Calibration due since Jun 14 2026");
    QTest::newRow("due today") << QStringLiteral("Jun 15 2026") << false << QString();
    QTest::newRow("future") << QStringLiteral("Dec 1 2027") << false << QString();
    // Blanks around the date are dropped before it is read, and they do not come back in the text.
    QTest::newRow("surrounding blanks") << QStringLiteral(" Mar 3 2020 ") << true
                                        << QStringLiteral("Calibration due since Mar 3 2020");
    QTest::newRow("unparsable") << QStringLiteral("soon") << false << QString();
    // Such texts give no date, and without a date nothing is reported as overdue. The same holds
    // for a date written in another form and for an empty text.
    QTest::newRow("no such day") << QStringLiteral("Feb 30 2020") << false << QString();
    QTest::newRow("another form") << QStringLiteral("2020-01-08") << false << QString();
    QTest::newRow("empty") << QString() << false << QString();
}

void TestUcChartData::overdue()
{
    QFETCH(QString, due);
    QFETCH(bool, overdue);
    QFETCH(QString, text);

    // A fixed day instead of the real one, so that the expected results do not change with time.
    const QDate today(2026, 6, 15);
    QDate due_date;
    QCOMPARE(Calibration_Overdue(due, today, &due_date), overdue);
    // The date is handed out only for an overdue calibration. For a readable date in the future it
    // stays invalid too, so it may be used only after a result of true.
    QCOMPARE(due_date.isValid(), overdue);
    if (overdue)
        QCOMPARE(Overdue_Text(due_date), text);
    // With an invalid day to compare against, even the rows that are overdue otherwise must give
    // false. For the remaining rows the second half already holds.
    QVERIFY(!Calibration_Overdue(due, QDate(), &due_date) || !overdue);
}

// Checks lookups by name, above all that they answer quietly for names that are not there: an
// empty text for a due date and false for the kind of an item.
void TestUcChartData::budgetLookups()
{
    TLinearBudget linear;
    TTemperatureBudget thermal;
    QCOMPARE(Identifier_Due_Date(linear.budget, QStringLiteral("Gauge"), QStringLiteral("G1")),
             QStringLiteral("Jan 8 2026"));
    // No identifier chosen, an identifier the component does not have and an unknown component all
    // give the same empty text, which Calibration_Overdue in turn takes as not overdue.
    QCOMPARE(Identifier_Due_Date(linear.budget, QStringLiteral("Gauge"), QString()), QString());
    QCOMPARE(Identifier_Due_Date(linear.budget, QStringLiteral("Gauge"), QStringLiteral("G2")),
             QString());
    QCOMPARE(Identifier_Due_Date(linear.budget, QStringLiteral("Nothing"), QStringLiteral("G1")),
             QString());

    QVERIFY(!Item_Is_Temperature(linear.budget, QStringLiteral("Scale"), QStringLiteral("Error")));
    QVERIFY(Item_Is_Temperature(thermal.budget, QStringLiteral("Thermometer"),
                                QStringLiteral("Gradient")));
    // A missing item counts as not a temperature even in a budget that holds nothing else.
    QVERIFY(!Item_Is_Temperature(thermal.budget, QStringLiteral("Thermometer"),
                                 QStringLiteral("Missing")));
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestUcChartData)
#include "tst_ucchartdata.moc"
