// The shipped example, the end-gauge calibration of the GUM (JCGM 100:2008,
// annex H.1), must give the published combined standard uncertainty.

#include "coverage.h"
#include "exportdata.h"
#include "groupcalculation.h"
#include "strovel.h"

#include <QtTest>

#include <cmath>
#include <vector>

namespace
{

// Checks one shipped budget file from loading to the final text line. The file is loaded once into
// a shared example, and its contents are compared first. Each contributor is then evaluated alone
// against a figure worked out by hand, and their root sum of squares is taken in the test itself.
// The last two tests send the same input through the group calculation, once for export points
// over a range of lengths and once for report rows with degrees of freedom. Calculated
// uncertainties are in mm and are converted to nanometres only for comparison.
const QString example_file = QStringLiteral(STROVEL_GUM_EXAMPLE);
const QString group_name = QStringLiteral("End gauge 50 mm");
const double report_length = 50.0; // mm

struct TExample
{
    TBudget budget;
    std::vector<TVariable> variables;
    std::vector<TReportGroup> groups;
    TUserInput input;
};

// The reserved variables as the variables page reports them for the file's input.
std::vector<TCalculationVariable> Page_Variables(const TUserInput& input)
{
    const auto reserved = [](const char* name, double value) {
        return TCalculationVariable{QString::fromLatin1(name), QString(), value, true};
    };
    // The division by 1000 puts CTEm on the scale of mm per metre per degree, where 11.5 becomes
    // 0.0115. Td is the distance of the mid temperature from 20 without its sign: 18 to 20 gives
    // 1, and 19 to 21 gives 0. CTEc is only a placeholder here, since it depends on the component.
    return {reserved("CTEm", input.machine_expansion_coefficient / 1000.0),
            reserved("CTEc", 0.0),
            reserved("CTEd", 0.0),
            reserved("Sr", input.machine_scale),
            reserved("Td", std::fabs((input.temperature_minimum + input.temperature_maximum) * 0.5 -
                                     20.0)),
            reserved("Tr", std::fabs(input.temperature_maximum - input.temperature_minimum)),
            reserved("Tg", std::fabs(input.temperature_gradient)),
            reserved("Sdev", 0.0),
            reserved("Lc", 0.0),
            reserved("L", 0.0)};
}

double Nanometres(double millimetres)
{
    return millimetres * 1.0e6;
}

} // namespace

// Qt Test runs the private slots and finds a test's table by its name, so contributors and
// contributors_data must be renamed together.
class TestGumExample : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fileHoldsTheBudget();
    void contributors_data();
    void contributors();
    void combinedUncertaintyAt50Mm();
    void exportRangeGrowsWithLength();
    void expandedUncertaintyFromTheFilesDegreesOfFreedom();

private:
    // The standard uncertainty of one group item at L, with the variables that
    // the group calculation would give its expressions.
    double Group_Item_Uncertainty(const QString& group_item, double length, bool* valid);

    // Filled by initTestCase and shared by the tests; Group_Item_Uncertainty replaces the
    // variables set in its budget.
    TExample example;
};

// Qt Test calls this before the other tests and runs none of them if it fails, so they can rely on
// a loaded budget.
void TestGumExample::initTestCase()
{
    QVERIFY2(example.budget.Load_Budget(example_file, &example.variables, &example.groups,
                                        &example.input),
             qPrintable(example.budget.Last_Error()));
}

void TestGumExample::fileHoldsTheBudget()
{
    QCOMPARE(example.budget.Component_Names(),
             QStringList({QStringLiteral("Reference gauge"), QStringLiteral("Comparator"),
                          QStringLiteral("Thermal")}));
    QCOMPARE(example.groups.size(), std::size_t(1));
    QCOMPARE(example.groups[0].name, group_name);
    // the group reports every contributor of the budget
    QCOMPARE(example.groups[0].items, example.budget.Group_Item_Names());
    QCOMPARE(example.groups[0].items.size(), 6);
    QVERIFY(example.variables.empty());

    QCOMPARE(example.input.report_end, report_length);
    QCOMPARE(example.input.report_increment, 5.0);
    // the gauge's 11.5 um/m/degC, kept in mm per metre per degree
    QCOMPARE(example.budget.Expansion_Coefficient(QStringLiteral("Thermal"), QString()), 0.0115);
}

// The item's name is resolved to its component, because the expansion coefficient belongs to the
// component. An unknown name gives 0 with *valid false, so callers must check the flag before
// using the number.
double TestGumExample::Group_Item_Uncertainty(const QString& group_item, double length, bool* valid)
{
    QString component;
    QString item;
    if (!example.budget.Identify_Group_Item(group_item, &component, &item))
    {
        *valid = false;
        return 0.0;
    }
    // The budget is shared between calls, so values set for the previous item are dropped first.
    example.budget.Clear_Variables();
    for (const TCalculationVariable& variable : Page_Variables(example.input))
        example.budget.Set_Variable(variable.name, variable.value);
    // Must come after the loop, which sets CTEc to 0; the other way round, the 0.0115 of Thermal
    // would be overwritten.
    example.budget.Set_Variable(QStringLiteral("CTEc"),
                                example.budget.Expansion_Coefficient(component, QString()));
    return example.budget.Evaluate_Group_Item(group_item, QString(), length, valid);
}

void TestGumExample::contributors_data()
{
    QTest::addColumn<QString>("group_item");
    QTest::addColumn<double>("published_nm");

    // the standard uncertainties of the GUM's table H.1, at the 50 mm gauge
    QTest::newRow("certificate, U = 0.075 um at k = 3")
        << QStringLiteral("Reference gauge") << 25.0;
    // The standard deviation of a mean of five readings: 13 / sqrt(5) = 5.81 nm.
    QTest::newRow("repeatability, s = 13 nm over 5 readings")
        << QStringLiteral("Comparator - Repeatability") << 13.0 / std::sqrt(5.0);
    QTest::newRow("random effects, 0.01 um at t = 2.57")
        << QStringLiteral("Comparator - Random effects") << 10.0 / 2.57;
    QTest::newRow("systematic effects, 0.02 um at three s")
        << QStringLiteral("Comparator - Systematic effects") << 20.0 / 3.0;
    // 50 mm is 50e6 nm, so the limit is 50e6 * 1e-6 * 0.1 = 5 nm; as the half-width of a
    // rectangular distribution it gives 5 / sqrt(3) = 2.89 nm.
    QTest::newRow("expansion coefficient difference, 1e-6 /degC at 0.1 degC")
        << QStringLiteral("Thermal - Expansion coefficient difference")
        << 50.0e6 * 1.0e-6 * 0.1 / std::sqrt(3.0);
    // The largest thermal term: 28.75 nm / sqrt(3) = 16.6 nm.
    QTest::newRow("temperature difference, 0.05 degC at 11.5e-6 /degC")
        << QStringLiteral("Thermal - Temperature difference")
        << 50.0e6 * 11.5e-6 * 0.05 / std::sqrt(3.0);
}

void TestGumExample::contributors()
{
    QFETCH(QString, group_item);
    QFETCH(double, published_nm);

    bool valid = false;
    const double u = Group_Item_Uncertainty(group_item, report_length, &valid);
    QVERIFY(valid);
    // The tolerance of 1e-6 nm leaves room for floating-point error only, so a rounded constant in
    // the file would show.
    QVERIFY2(std::fabs(Nanometres(u) - published_nm) < 1.0e-6,
             qPrintable(QStringLiteral("%1 nm").arg(Nanometres(u), 0, 'f', 6)));
}

void TestGumExample::combinedUncertaintyAt50Mm()
{
    double sum = 0.0;
    for (const QString& group_item : example.groups[0].items)
    {
        bool valid = false;
        const double u = Group_Item_Uncertainty(group_item, report_length, &valid);
        QVERIFY2(valid, qPrintable(group_item));
        // In nm², the squares are 625 + 33.8 + 15.1 + 44.4 + 8.3 + 275.5 = 1002.2, whose root is
        // 31.66 nm.
        sum += u * u;
    }
    const double uc = std::sqrt(sum);

    // published: uc(l) = 32 nm
    QCOMPARE(qRound(Nanometres(uc)), 32);
    // Tighter than the rounding to 32, which would accept anything from 31.5 to 32.5 nm; this
    // allows 31.65 to 31.75.
    QVERIFY2(std::fabs(uc - 0.0000317) < 0.05e-6, qPrintable(QString::number(uc, 'f', 10)));
}

// The same figure through the calculation the report and export use, which
// also shows how the length-dependent thermal terms make Uc grow.
void TestGumExample::exportRangeGrowsWithLength()
{
    TGroupCalculation calculation(example.budget);
    TCalculationInput input;
    input.group_name = group_name;
    input.group_items = example.groups[0].items;
    input.variables = Page_Variables(example.input);
    input.machine_expansion_coefficient = example.input.machine_expansion_coefficient / 1000.0;
    calculation.Calculate_Group(input);
    QCOMPARE(calculation.group_results.size(), std::size_t(6));

    std::vector<double> lengths;
    QString error;
    // Both ends are included: 0 to 50 mm in steps of 5 gives 11 lengths.
    QVERIFY2(Export_Lengths(0.0, example.input.report_end, example.input.report_increment, &lengths,
                            &error),
             qPrintable(error));
    QCOMPARE(lengths.size(), std::size_t(11));

    TExportData data;
    QVERIFY(calculation.Generate_Export(lengths, data));
    // Runs between filling the data and reading its points, whose x is the length and y the Uc in
    // mm.
    data.Calculate_Export_Uc();
    const std::vector<TVector2>& points = data.Points();
    QCOMPARE(points.size(), lengths.size());

    // at zero length only the gauge certificate and the comparator remain
    const double constant_nm =
        std::sqrt(25.0 * 25.0 + 13.0 * 13.0 / 5.0 + (10.0 / 2.57) * (10.0 / 2.57) +
                  (20.0 / 3.0) * (20.0 / 3.0));
    // The thermal terms are proportional to length and vanish at 0, leaving sqrt(718.4) = 26.8 nm.
    QVERIFY(std::fabs(Nanometres(points.front().y) - constant_nm) < 1.0e-6);
    for (std::size_t i = 1; i < points.size(); ++i)
        QVERIFY(points[i].y > points[i - 1].y);
    QCOMPARE(points.back().x, report_length);
    QCOMPARE(qRound(Nanometres(points.back().y)), 32);
}

// The degrees of freedom of table H.1 come with the file, and give the
// published expanded uncertainty at 99 %.
void TestGumExample::expandedUncertaintyFromTheFilesDegreesOfFreedom()
{
    TGroupCalculation calculation(example.budget);
    TCalculationInput input;
    input.group_name = group_name;
    input.group_items = example.groups[0].items;
    input.variables = Page_Variables(example.input);
    input.machine_expansion_coefficient = example.input.machine_expansion_coefficient / 1000.0;
    calculation.Calculate_Group(input);
    std::vector<TReportSection> sections;
    QVERIFY(calculation.Generate_Report_Data(report_length, &sections));

    // Keyed by the row's own name, without the component prefix that the group items carry.
    const QHash<QString, double> table_h1{
        {QStringLiteral("Calibration certificate"), 18.0},
        {QStringLiteral("Repeatability"), 24.0},
        {QStringLiteral("Random effects"), 5.0},
        {QStringLiteral("Systematic effects"), 8.0},
        {QStringLiteral("Expansion coefficient difference"), 50.0},
        {QStringLiteral("Temperature difference"), 2.0}};
    // The loop checks only rows that are present, so the count is what reveals a missing one.
    int rows = 0;
    for (const TReportSection& section : sections)
    {
        for (const TReportRow& row : section.rows)
        {
            QVERIFY2(table_h1.contains(row.name), qPrintable(row.name));
            QCOMPARE(row.degrees_of_freedom, table_h1.value(row.name));
            ++rows;
        }
    }
    QCOMPARE(rows, 6);

    std::vector<TCoverageRow> coverage_rows;
    QVERIFY(Coverage_Rows(sections, Row_Degrees_Of_Freedom, &coverage_rows));
    const TExpandedUncertainty at_99 = Calculate_Expanded_Uncertainty(coverage_rows, 0.99, {});
    // Welch-Satterthwaite: uc^4 / sum(u^4 / nu) = 1004483 / 59999 = 16.74. The temperature
    // difference, with only 2 degrees of freedom, supplies over half of that sum.
    QVERIFY(std::fabs(at_99.effective_degrees_of_freedom_unrounded - 16.7) < 0.05);
    // Truncated, not rounded: 16.74 becomes 16, which gives the slightly larger factor.
    QCOMPARE(at_99.effective_degrees_of_freedom, 16.0);
    // The factor is held to two decimals, but the U checked next needs more: 2.92 * 31.658 = 92.44
    // nm falls outside 92.5 +- 0.05, while the unrounded 2.9208 gives 92.47.
    QCOMPARE(at_99.coverage_factor, 2.92);
    // 92.5 nm: the GUM's 93 nm is 2.92 times its rounded 32 nm
    QVERIFY2(std::fabs(Nanometres(at_99.expanded) - 92.5) < 0.05,
             qPrintable(QString::number(Nanometres(at_99.expanded), 'f', 3)));
    QCOMPARE(
        Expanded_Uncertainty_Text(sections, Row_Degrees_Of_Freedom, 0.99, report_length, false, {}),
        QStringLiteral("U (k = 2.92, p = 99 %, ν_eff = 16) at length 50.000 mm: 0.092 µm"));
    // Same rows and degrees of freedom at the default probability: 2.17 * 31.66 nm = 68.7 nm,
    // stated as 0.069 µm.
    QCOMPARE(Expanded_Uncertainty_Text(sections, Row_Degrees_Of_Freedom,
                                       Default_Coverage_Probability, report_length, false, {}),
             QStringLiteral("U (k = 2.17, p = 95.45 %, ν_eff = 16) at length 50.000 mm: 0.069 µm"));
}

// Supplies main() with a core application and no GUI; the moc include below is needed because the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestGumExample)
#include "tst_gum_example.moc"
