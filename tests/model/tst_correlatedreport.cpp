// Correlated contributors in every statement of Uc: the report's Uc and U
// lines, nu_eff, the shares, the export's Uc column, fit and statement, the
// export on several threads against the serial one and the literal
// reference, and the refusal of coefficients that cannot hold together.

#include "correlations.h"
#include "coverage.h"
#include "exportdata.h"
#include "groupcalculation.h"
#include "interpolation.h"
#include "literal_exportdata.h"
#include "reportsummary.h"
#include "reportworkflow.h"
#include "testsupport.h"

#include <QtTest>

#include <cmath>

using namespace Test_Support;

namespace
{

// Rows are matched by the text "component - item", so these constants must agree with the names
// that Fill_Budget gives.
const QString x_row = QStringLiteral("A - x");
const QString y_row = QStringLiteral("A - y");
const QString z_row = QStringLiteral("B - z");

// A - x = 0.003 mm times its sensitivity, A - y = 0.004 mm (both of an
// Individual component) and the Sum component B with z = 0.002 mm/m, length
// dependent.
void Fill_Budget(TBudget& budget, double x_sensitivity)
{
    Add_Component(budget, QStringLiteral("A"), MODE_INDIVIDUAL);
    // Only x is given a distribution and a sensitivity. y and z rely on the defaults of Add_Item,
    // which Hand_Uc takes to be a factor of 1.
    Add_Item(budget, QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("0.003"),
             EXPRESSION_CONSTANT_LINEAR, DISTRIBUTION_NORMAL, x_sensitivity);
    Add_Item(budget, QStringLiteral("A"), QStringLiteral("y"), QStringLiteral("0.004"),
             EXPRESSION_CONSTANT_LINEAR);
    Add_Component(budget, QStringLiteral("B"), MODE_SUM);
    Add_Item(budget, QStringLiteral("B"), QStringLiteral("z"), QStringLiteral("0.002"),
             EXPRESSION_LENGTH_DEPENDENT_LINEAR);
}

// The individual rows of A are listed one by one, while the Sum component enters the group as
// plain "B". The tests expect the report at the end length, 500 mm, and the export at 0, 100, ...
// 500 mm.
TReportRequest Request(const std::vector<TCorrelation>& correlations)
{
    TReportRequest request;
    request.group_name = QStringLiteral("G");
    request.group_items = QStringList{x_row, y_row, QStringLiteral("B")};
    // Equal limits give a temperature range of zero width, and the hand formulas have no
    // temperature term.
    request.user_input.temperature_minimum = 20.0;
    request.user_input.temperature_maximum = 20.0;
    request.start = 0.0;
    request.end = 500.0;
    request.increment = 100.0;
    request.correlations = correlations;
    return request;
}

// The order of the two names carries no meaning; the tests pass pairs both ways round on purpose.
TCorrelation Entry(const QString& first, const QString& second, double r)
{
    return TCorrelation{first, second, r};
}

// uc at length L (mm) from the formula, with vx = 0.003 s, vy = 0.004,
// vz = 0.002 L / 1000 and the coefficients r_xy, r_xz.
double Hand_Uc(double s, double r_xy, double r_xz, double length)
{
    // The sign of s is lost in the squares but kept in the cross terms. With r_xy = 0.5 at 500 mm,
    // s = 1 gives uc^2 = (9 + 16 + 1 + 12) 1e-6 = 38e-6, while s = -1 gives (26 - 12) 1e-6 =
    // 14e-6.
    const double vx = 0.003 * s;
    const double vy = 0.004;
    const double vz = 0.002 * length / 1000.0;
    // There is no term for y with z, so a test that correlates those two rows cannot use this
    // formula.
    return std::sqrt(vx * vx + vy * vy + vz * vz + 2.0 * r_xy * vx * vy + 2.0 * r_xz * vx * vz);
}

} // namespace

// Each test builds its own budget or rows and compares the result with values worked out
// independently, so no test depends on another having run. Most go through TReportWorkflow; the
// degrees of freedom are tested on bare coverage rows, and the threaded export drives
// TGroupCalculation directly.
class TestCorrelatedReport : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this slot with the next by the _data suffix and runs the test once for each
    // row of the table.
    void ucUsesTheSignedValuesAndTheCoefficients_data();
    void ucUsesTheSignedValuesAndTheCoefficients();
    void withoutCorrelationsAmongTheRowsNothingChanges();
    void sharesAddToOneWithANegativeShare();
    void effectiveDegreesOfFreedomByMomentMatching();
    void impossibleCoefficientsRefuseReportAndExport();
    void csvUcColumnFitAndStatement();
    void exportOnThreadsIsTheSerialExport_differential();
};

void TestCorrelatedReport::ucUsesTheSignedValuesAndTheCoefficients_data()
{
    QTest::addColumn<double>("sensitivity");
    QTest::addColumn<double>("r_xy");
    QTest::addColumn<double>("r_xz");
    QTest::newRow("r = 0") << 1.0 << 0.0 << 0.0;
    QTest::newRow("r = 0.5") << 1.0 << 0.5 << 0.0;
    QTest::newRow("r = 1") << 1.0 << 1.0 << 0.0;
    // x and y almost cancel: (0.003 - 0.004)^2 = 1e-6, and z adds another 1e-6 at 500 mm, so uc is
    // sqrt(2e-6), about 0.00141 mm.
    QTest::newRow("r = -1") << 1.0 << -1.0 << 0.0;
    QTest::newRow("negative sensitivity, r = 0.5") << -1.0 << 0.5 << 0.0;
    // These two can hold together: with r_yz = 0 the determinant is 1 - 0.25 - 0.49 = 0.26, above
    // zero. A new row has to pass the same test or the report is refused.
    QTest::newRow("two pairs, one length dependent") << 1.0 << 0.5 << -0.7;
}

// Follows one uc from the report's sections through the expanded uncertainty and its text line,
// then checks the same formula at every exported length.
void TestCorrelatedReport::ucUsesTheSignedValuesAndTheCoefficients()
{
    QFETCH(double, sensitivity);
    QFETCH(double, r_xy);
    QFETCH(double, r_xz);
    TBudget budget;
    Fill_Budget(budget, sensitivity);
    TReportWorkflow workflow(budget);
    const TReportResult result =
        workflow.Report(Request({Entry(y_row, x_row, r_xy), Entry(x_row, z_row, r_xz)}));
    QVERIFY(result.Exportable());
    // The group item "B" comes back as its row "B - z", the name that a coefficient has to use.
    QCOMPARE(result.row_names, (QStringList{x_row, y_row, z_row}));
    // Each comparison counts as 0 or 1. An entry with r = 0 is dropped, so the expected size is 0,
    // 1 or 2.
    QCOMPARE(result.correlations.size(), std::size_t((r_xy != 0.0) + (r_xz != 0.0)));

    double uc = 0.0;
    QVERIFY(Combined_Uncertainty(result.sections, result.correlations, &uc));
    QVERIFY(std::fabs(uc - Hand_Uc(sensitivity, r_xy, r_xz, 500.0)) < 1e-15);

    std::vector<TCoverageRow> rows;
    QVERIFY(Coverage_Rows(result.sections, Row_Degrees_Of_Freedom, &rows));
    const TExpandedUncertainty expanded =
        Calculate_Expanded_Uncertainty(rows, Default_Coverage_Probability, result.correlations);
    // QCOMPARE on doubles allows a relative difference of about 1e-12, so this is agreement within
    // rounding and not bit equality.
    QCOMPARE(expanded.uc, uc);
    QCOMPARE(expanded.correlated, !result.correlations.empty());
    const QString line =
        Expanded_Uncertainty_Text(result.sections, Row_Degrees_Of_Freedom,
                                  Default_Coverage_Probability, 500.0, false, result.correlations);
    // The factor 2 is the coverage factor k and 1000 turns mm into µm. Without correlations uc =
    // sqrt(26e-6) = 0.005099 mm, so U is about 10.198 µm.
    const QString u_text = Uncertainty_Value_Text(2.0 * uc * 1000.0);
    // The wording depends on the pairs left in the result, not on the entries in the request: the
    // r = 0 row passes two entries and still expects the plain text.
    QCOMPARE(line, result.correlations.empty()
                       ? QStringLiteral("U (k = 2) at length 500.000 mm: %1 µm").arg(u_text)
                       : QStringLiteral("U (k = 2, with correlations) at length 500.000 mm: %1 µm")
                             .arg(u_text));

    // the export's Uc column at every length
    TExportData data;
    QVERIFY(workflow.Export(Request({Entry(y_row, x_row, r_xy), Entry(x_row, z_row, r_xz)}), &data)
                .generated);
    // Both ends count: 0 to 500 in steps of 100 makes six points. At length 0 the z term vanishes
    // and only x and y remain.
    QCOMPARE(data.Points().size(), std::size_t(6));
    for (const TVector2& point : data.Points())
        QVERIFY2(std::fabs(point.y - Hand_Uc(sensitivity, r_xy, r_xz, point.x)) < 1e-15,
                 qPrintable(QString::number(point.x)));
}

void TestCorrelatedReport::withoutCorrelationsAmongTheRowsNothingChanges()
{
    // Entries of rows outside the group, of one row with itself and of r = 0
    // give no pair: every line and every byte is that of no correlations.
    TBudget budget;
    Fill_Budget(budget, -1.0);
    // No component C exists in this budget, so the first entry names a row that the calculation
    // cannot find.
    const std::vector<TCorrelation> elsewhere{Entry(x_row, QStringLiteral("C - w"), 0.5),
                                              Entry(y_row, y_row, 0.5), Entry(x_row, y_row, 0.0)};
    TReportWorkflow workflow(budget);
    const TReportResult plain = workflow.Report(Request({}));
    const TReportResult other = workflow.Report(Request(elsewhere));
    QVERIFY(other.correlations.empty());
    QCOMPARE(Uc_Line_Text(other.sections, 500.0, other.correlations),
             Uc_Line_Text(plain.sections, 500.0, {}));
    QCOMPARE(
        Expanded_Uncertainty_Text(other.sections, Row_Degrees_Of_Freedom, 0.99, 500.0, false,
                                  other.correlations),
        Expanded_Uncertainty_Text(plain.sections, Row_Degrees_Of_Freedom, 0.99, 500.0, false, {}));
    QVERIFY(Calculate_Contributions(other.sections, 500.0, other.correlations).note.isEmpty());

    TExportData plain_data;
    TExportData other_data;
    QVERIFY(workflow.Export(Request({}), &plain_data).generated);
    QVERIFY(workflow.Export(Request(elsewhere), &other_data).generated);
    QCOMPARE(other_data.CSV_Bytes(QStringLiteral("G")), plain_data.CSV_Bytes(QStringLiteral("G")));
    // Equal bytes alone would also pass if both exports carried a correlations line, so its
    // absence is checked separately.
    QVERIFY(!plain_data.CSV_Bytes(QStringLiteral("G")).contains("Correlations"));
}

// A share is v times the row's covariance sum, divided by uc^2. The products add up to uc^2, so
// the shares add to one even when one of them is negative.
void TestCorrelatedReport::sharesAddToOneWithANegativeShare()
{
    // r(x, y) = -0.9: x carries vx (vx + r vy) = 0.003 (0.003 - 0.0036) < 0
    // of uc^2, y carries vy (vy + r vx) and z its square: with uc^2 =
    // (9 + 16 + 1 - 21.6) 1e-6 = 4.4e-6, x's share is -1.8 / 4.4 = -40.9 %.
    TBudget budget;
    Fill_Budget(budget, 1.0);
    TReportWorkflow workflow(budget);
    const TReportResult result = workflow.Report(Request({Entry(x_row, y_row, -0.9)}));
    QVERIFY(result.Exportable());
    const TContributionData shares =
        Calculate_Contributions(result.sections, 500.0, result.correlations);
    QCOMPARE(shares.contributions.size(), std::size_t(3));
    QCOMPARE(shares.note, Correlated_Shares_Note());

    const double vx = 0.003;
    const double vy = 0.004;
    const double vz = 0.001;
    const double uc2 = vx * vx + vy * vy + vz * vz - 2.0 * 0.9 * vx * vy;
    double total = 0.0;
    for (const TContribution& contribution : shares.contributions)
    {
        total += contribution.share;
        const QString name = Contribution_Label(contribution);
        // In units of 1e-6 the numerators are -1.8 for x, 5.2 for y and 1 for z. Over 4.4 that is
        // -40.9 %, 118.2 % and 22.7 %, so a single share may exceed 100 %.
        const double expected = name == x_row   ? vx * (vx - 0.9 * vy) / uc2
                                : name == y_row ? vy * (vy - 0.9 * vx) / uc2
                                                : vz * vz / uc2;
        QVERIFY2(std::fabs(contribution.share - expected) < 1e-12, qPrintable(name));
    }
    QVERIFY(std::fabs(total - 1.0) < 1e-12);
    // largest first, the negative share last
    QCOMPARE(Contribution_Label(shares.contributions.back()), x_row);
    QVERIFY(shares.contributions.back().share < 0.0);
    QCOMPARE(Share_Text(shares.contributions.back().share), QStringLiteral("-40.9 %"));
}

void TestCorrelatedReport::effectiveDegreesOfFreedomByMomentMatching()
{
    // Worked by hand: v1 = 3, nu1 = 5; v2 = 4, nu2 = 10; v3 = 2, nu3 = inf;
    // r12 = 0.5. s1 = 3 + 0.5*4 = 5, s2 = 4 + 0.5*3 = 5.5, s3 = 2;
    // v1 s1 = 15, v2 s2 = 22, v3 s3 = 4; uc^2 = 41;
    // sum (v s)^2 / nu = 225/5 + 484/10 = 45 + 48.4 = 93.4 (row 3 adds 0);
    // nu_eff = 41^2 / 93.4 = 1681 / 93.4 = 17.997859...
    std::vector<TCoverageRow> rows(3);
    // The third row's degrees of freedom are left at their default, which the hand calculation
    // takes as infinite.
    rows[0].value = 3.0;
    rows[0].degrees_of_freedom = 5.0;
    rows[1].value = 4.0;
    rows[1].degrees_of_freedom = 10.0;
    rows[2].value = 2.0;
    // Pairs hold zero-based row indices, so r12 of the working above is the pair 0, 1.
    const std::vector<TRowCorrelation> pairs{{0, 1, 0.5}};
    const double nu = Welch_Satterthwaite(rows, pairs);
    QVERIFY(std::fabs(nu - 1681.0 / 93.4) < 1e-12);
    QVERIFY(std::fabs(Combined_Standard_Uncertainty(rows, pairs) - std::sqrt(41.0)) < 1e-14);

    // a coefficient of 0 is Welch-Satterthwaite: 29^2 / (81/5 + 256/10)
    const std::vector<TRowCorrelation> zero{{0, 1, 0.0}};
    QVERIFY(std::fabs(Welch_Satterthwaite(rows, zero) - 841.0 / (16.2 + 25.6)) < 1e-12);
    // An empty list of pairs has to give the same result as the call without pairs.
    QCOMPARE(Welch_Satterthwaite(rows, {}), Welch_Satterthwaite(rows));

    // a sign of the sensitivity turns the covariance: v1 = -3 gives
    // s1 = -3 + 2 = -1, s2 = 4 - 1.5 = 2.5; v s = 3, 10, 4; uc^2 = 17;
    // 9/5 + 100/10 = 11.8; nu_eff = 289 / 11.8
    rows[0].value = -3.0;
    QVERIFY(std::fabs(Welch_Satterthwaite(rows, pairs) - 289.0 / 11.8) < 1e-12);

    // the U line says so: nu_eff = 10, k = t_95(10)
    rows[0].value = 3.0;
    // 17.998 is cut down to 17, not rounded to 18, and k is then the 95 % Student factor for 17
    // degrees of freedom, 2.11.
    const TExpandedUncertainty expanded = Calculate_Expanded_Uncertainty(rows, 0.95, pairs);
    QCOMPARE(expanded.effective_degrees_of_freedom, 17.0);
    // The line prints k with two decimals, but U is computed from the unrounded factor. The last
    // argument, true, goes with the °C unit, and the value is not scaled by 1000.
    QCOMPARE(Expanded_Uncertainty_Line(expanded, 50.0, true),
             QStringLiteral("U (k = 2.11, p = 95 %, ν_eff = 17 by Welch–Satterthwaite with "
                            "correlations) at length 50.000 mm: %1 °C")
                 .arg(Uncertainty_Value_Text(expanded.coverage_factor_exact * std::sqrt(41.0))));
}

void TestCorrelatedReport::impossibleCoefficientsRefuseReportAndExport()
{
    // x and y both close to z but far from each other cannot hold at once
    TBudget budget;
    Fill_Budget(budget, 1.0);
    // Each coefficient is within -1 to 1, yet the determinant is 1 - 2 * 0.729 - 3 * 0.81 =
    // -2.888. Only a check of the whole set can find this.
    const std::vector<TCorrelation> entries{Entry(x_row, z_row, 0.9), Entry(y_row, z_row, 0.9),
                                            Entry(x_row, y_row, -0.9)};
    // The rows are named in the order of the group, not in that of the entries.
    const QString refusal =
        QStringLiteral("ERR:  Impossible correlations: the coefficients among A - x, A - y and "
                       "B - z cannot all hold (their correlation matrix is not positive "
                       "semi-definite)");
    QStringList logged;
    // The sink keeps a reference to logged, so the list is declared before the workflow and
    // outlives it.
    TReportWorkflow workflow(budget, TLogSink([&logged](const QStringList& columns)
                                              { logged.append(columns.join(QLatin1Char('|'))); }));
    const TReportResult report = workflow.Report(Request(entries));
    QVERIFY(!report.generated);
    QVERIFY(report.sections.empty());
    // The specific cause comes first and the general failure line second; the export keeps the
    // same order with its own last line.
    QCOMPARE(report.errors,
             (QStringList{refusal, QStringLiteral("ERR:  Cannot generate report data.")}));
    QVERIFY(logged.contains(refusal));

    TExportData data;
    const TExportResult exported = workflow.Export(Request(entries), &data);
    QVERIFY(!exported.generated);
    QCOMPARE(exported.errors,
             (QStringList{refusal, QStringLiteral("ERR:  Cannot generate export data.")}));
    QVERIFY(data.Series().empty());

    // the same coefficients among rows of which only two are in the group
    TReportRequest two = Request(entries);
    // Without B only the pair x, y with -0.9 remains, and a single pair within -1 to 1 can always
    // hold.
    two.group_items = QStringList{x_row, y_row};
    QVERIFY(workflow.Report(two).Exportable());
}

void TestCorrelatedReport::csvUcColumnFitAndStatement()
{
    TBudget budget;
    Fill_Budget(budget, -1.0);
    TReportWorkflow workflow(budget);
    TExportData data;
    // The second entry names z before x, while the statement expected below lists the pair in row
    // order, A - x first.
    QVERIFY(workflow.Export(Request({Entry(x_row, y_row, 0.5), Entry(z_row, x_row, -0.25)}), &data)
                .generated);

    std::vector<TVector2> hand;
    QString combined = QStringLiteral(",,Combined");
    for (int length = 0; length <= 500; length += 100)
    {
        // The sign of the sensitivity reverses both cross terms: r = 0.5 lowers uc here and r =
        // -0.25 raises it.
        const double uc = Hand_Uc(-1.0, 0.5, -0.25, length);
        hand.emplace_back(length, uc);
        combined += QLatin1Char(',') + QString::number(uc, 'f', 9);
    }
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    QVERIFY(Quadratic_Fit(hand, &a, &b, &c));
    // A negative number brings its own sign, so a plus is added only for zero and above to join
    // the terms of the polynomial.
    const auto term = [](double value) -> QString
    { return (value < 0.0 ? QString() : QStringLiteral("+")) + QString::number(value, 'f', 6); };
    // The fit runs over lengths in mm but the line is stated for L in metres. One metre is 1000
    // mm, so the linear coefficient is multiplied by 1000 and the quadratic one by 1e6.
    const QString k1 = QStringLiteral(",,Uc(K=1):,%1%2L%3L^2 mm  (L is length in meters)")
                           .arg(QString::number(c, 'f', 6), term(b * 1000.0), term(a * 1e6));
    QCOMPARE(data.Fit_Lines().size(), 2);
    QCOMPARE(data.Fit_Lines().front(), k1);

    const QByteArray csv = data.CSV_Bytes(QStringLiteral("G"));
    // The newline after the last value proves that the row ends at the sixth length.
    QVERIFY(csv.contains(combined.toLatin1() + '\n'));
    // stated at the end of the definition part, a cell per pair
    QVERIFY(csv.contains(",Type B,1.000000,Normal,1.000000\n\n,,Correlations:,\"A - x, A - y: r = "
                         "0.50\",\"A - x, B - z: r = -0.25\"\nGlobal Variables\n"));
}

void TestCorrelatedReport::exportOnThreadsIsTheSerialExport_differential()
{
    // Three components, two of them twice in the group under one name each,
    // with coefficients among their rows; the lanes' export, the serial one
    // and the literal reference must give the same bits.
    TBudget budget;
    Fill_Budget(budget, -1.0);
    Add_Component(budget, QStringLiteral("C"), MODE_INDIVIDUAL);
    // w follows the length through its own expression text. The rectangular distribution divides
    // by sqrt(3) and the sensitivity doubles it, as vw in the hand formula below.
    Add_Item(budget, QStringLiteral("C"), QStringLiteral("w"), QStringLiteral("0.0015*L/1000"),
             EXPRESSION_CONSTANT_LINEAR, DISTRIBUTION_RECTANGULAR, 2.0);
    const std::vector<TCorrelation> entries{Entry(x_row, y_row, 0.5),
                                            Entry(QStringLiteral("C - w"), z_row, -1.0),
                                            Entry(y_row, QStringLiteral("C - w"), 0.3)};
    TCalculationInput input;
    input.group_name = QStringLiteral("G");
    input.group_items = QStringList{x_row, y_row, QStringLiteral("B"), QStringLiteral("C - w")};
    input.correlations = entries;
    std::vector<double> lengths;
    // 61 lengths from 0 to 750 mm. 61 is prime, so none of the thread counts below divides the
    // work evenly.
    for (int i = 0; i <= 60; ++i)
        lengths.push_back(12.5 * i);

    TGroupCalculation calculation(budget);
    // The group is calculated once, and the serial export, the reference and every threaded export
    // read from this same calculation.
    calculation.Calculate_Group(input);
    QCOMPARE(calculation.row_correlations.size(), std::size_t(3));

    TExportData serial;
    serial.Set_Correlations(entries);
    QVERIFY(calculation.Generate_Export(lengths, serial));
    serial.Calculate_Export_Uc();
    serial.Build_Export_Text();

    // The reference is filled section by section, one length after another, from the report data.
    // Its text is not built, so only its points are compared.
    TLiteralExportData literal;
    literal.Set_Correlations(entries);
    literal.Clear_Export();
    for (const double length : lengths)
    {
        std::vector<TReportSection> sections;
        QVERIFY(calculation.Generate_Report_Data(length, &sections));
        for (const TReportSection& section : sections)
            literal.Add_Export_Section(section, length);
    }
    literal.Calculate_Export_Uc();

    for (const int threads : {2, 3, 8})
    {
        // A fresh object for each thread count keeps the points of an earlier round out of the
        // comparison.
        TExportData lanes;
        lanes.Set_Correlations(entries);
        QVERIFY(calculation.Generate_Export(lengths, lanes, threads));
        lanes.Calculate_Export_Uc();
        lanes.Build_Export_Text();
        QCOMPARE(lanes.CSV_Bytes(QStringLiteral("G")), serial.CSV_Bytes(QStringLiteral("G")));
        QCOMPARE(lanes.Points().size(), serial.Points().size());
        // The CSV holds rounded decimals and QCOMPARE tolerates small differences, so only == on
        // the points shows that the order of summation did not change with the threads.
        for (std::size_t i = 0; i < serial.Points().size(); ++i)
            QVERIFY(lanes.Points()[i].y == serial.Points()[i].y);
    }
    QCOMPARE(literal.Points().size(), serial.Points().size());
    for (std::size_t i = 0; i < serial.Points().size(); ++i)
    {
        QVERIFY(literal.Points()[i].y == serial.Points()[i].y);
        const double l = lengths[i];
        const double vx = -0.003, vy = 0.004, vz = 0.002 * l / 1000.0,
                     vw = 2.0 * 0.0015 * l / 1000.0 / std::sqrt(3.0);
        // The pair w, z has r = -1, which makes its cross term -2 vw vz. Together with the two
        // squares it forms (vz - vw)^2.
        const double uc2 = vx * vx + vy * vy + vz * vz + vw * vw + 2.0 * 0.5 * vx * vy -
                           2.0 * vw * vz + 2.0 * 0.3 * vy * vw;
        // The clamp keeps the root real. It does not act with these numbers: x and y alone leave
        // (9 + 16 - 12) 1e-6 = 13e-6 and the other terms add to it.
        QVERIFY(std::fabs(serial.Points()[i].y - std::sqrt(std::max(uc2, 0.0))) < 1e-15);
    }
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file has to be
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCorrelatedReport)
#include "tst_correlatedreport.moc"
