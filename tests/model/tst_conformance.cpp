// The statistics of conformity against tables, closed forms, Boost computed
// here, and budgets worked by hand; the statements as the report prints them.

#include "conformance.h"
#include "conformitystatements.h"

#include <boost/math/distributions/students_t.hpp>

#include <QtTest>

#include <cmath>
#include <limits>

namespace
{
// Passed as the degrees of freedom, it selects the normal law in place of Student's t.
const double infinite = std::numeric_limits<double>::infinity();

// Phi(z) = erfc(-z / sqrt 2) / 2
double Phi(double z)
{
    return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

// A chart of two lengths, 0 and 100 mm, Uc in mm, every nu infinite, p 95.45 %
// so that U = 2 Uc exactly.
TUcChartData Two_Length_Chart(double uc_start, double uc_end)
{
    // The three lists run in parallel: entry i of lengths, points and effective_degrees_of_freedom
    // belongs to one length. The increment equals the whole range, which leaves just its two ends.
    TUcChartData chart;
    chart.range.start = 0.0;
    chart.range.end = 100.0;
    chart.range.increment = 100.0;
    chart.range.report_length = 100.0;
    chart.lengths = {0.0, 100.0};
    chart.points = {TVector2(0.0, uc_start), TVector2(100.0, uc_end)};
    chart.effective_degrees_of_freedom = {infinite, infinite};
    // Marks the range as fully calculated. statementsOfARange clears it in a copy to get the
    // statements for a range still pending.
    chart.complete = true;
    return chart;
}

// Takes Uc in mm and fixes k at exactly 2, so 0.0002 mm gives U = 0.0004 mm, which the statements
// print as 0.40 µm.
TExpandedUncertainty Expanded(double uc_mm)
{
    TExpandedUncertainty expanded;
    expanded.valid = true;
    expanded.uc = uc_mm;
    expanded.coverage_factor_exact = 2.0;
    expanded.expanded = 2.0 * uc_mm;
    return expanded;
}

// The length is in mm, but deviation and uc are in µm, unlike Expanded above, which takes mm. U is
// 2 uc whatever nu is. The length is stored twice, in the measurement and in its point, and the
// two have to agree.
TMeasuredDeviation Measured(double length, double deviation, double uc, double nu)
{
    TMeasuredDeviation measured;
    measured.length = length;
    measured.deviation = deviation;
    measured.known = true;
    measured.point.length = length;
    measured.point.uc = uc;
    measured.point.expanded = 2.0 * uc;
    measured.point.degrees_of_freedom = nu;
    return measured;
}
} // namespace

class TestConformance : public QObject
{
    Q_OBJECT

private slots:
    void quantileMatchesTheTable_data();
    void quantileMatchesTheTable();
    void normalProbabilityIsTheClosedForm_data();
    void normalProbabilityIsTheClosedForm();
    void studentProbabilityIsBoostsT_data();
    void studentProbabilityIsBoostsT();
    void rulesGiveHandWorkedLimits_data();
    void rulesGiveHandWorkedLimits();
    void toleranceFieldsAreReadAsTyped_data();
    void toleranceFieldsAreReadAsTyped();
    void minimumTurIsFoundWithItsLength();
    void statementsOfARange_data();
    void statementsOfARange();
    void measuredDeviationIsJudged_data();
    void measuredDeviationIsJudged();
};

// The finite rows fall toward the normal value: 12.706 at nu = 1, 2.042 at nu = 30, and 1.960 for
// infinite nu.
void TestConformance::quantileMatchesTheTable_data()
{
    QTest::addColumn<double>("nu");
    QTest::addColumn<double>("table");
    // t_0.975(nu), as every table of Student's t gives it
    QTest::newRow("1") << 1.0 << 12.706;
    QTest::newRow("2") << 2.0 << 4.303;
    QTest::newRow("10") << 10.0 << 2.228;
    QTest::newRow("16") << 16.0 << 2.120;
    QTest::newRow("30") << 30.0 << 2.042;
    QTest::newRow("infinite") << infinite << 1.960;
}

void TestConformance::quantileMatchesTheTable()
{
    QFETCH(double, nu);
    QFETCH(double, table);
    // Rounded to the three decimals that the table has, so 1.959964 becomes 1.960 before the
    // comparison.
    QCOMPARE(std::round(Student_Quantile(Specific_Risk_Probability, nu) * 1000.0) / 1000.0, table);
}

void TestConformance::normalProbabilityIsTheClosedForm_data()
{
    QTest::addColumn<double>("deviation");
    QTest::addColumn<double>("uc");
    QTest::addColumn<double>("tolerance");
    // The limits lie 2 uc to either side, so the probability is Phi(2) - Phi(-2), about 0.9545.
    QTest::newRow("centred") << 0.0 << 0.1 << 0.2;
    // With the deviation on +T, half of the distribution lies beyond it: Phi(0) - Phi(-4), just
    // under 0.5.
    QTest::newRow("on the limit") << 0.2 << 0.1 << 0.2;
    // A negative deviation outside -T: Phi(11) - Phi(3), about 0.00135.
    QTest::newRow("beyond") << -0.35 << 0.05 << 0.2;
    // Phi(-8) - Phi(-12) is smaller than 1e-15, so here the absolute part of the allowance in the
    // test decides.
    QTest::newRow("far beyond") << 1.0 << 0.1 << 0.2;
    QTest::newRow("near certain") << 0.01 << 0.02 << 0.2;
}

void TestConformance::normalProbabilityIsTheClosedForm()
{
    QFETCH(double, deviation);
    QFETCH(double, uc);
    QFETCH(double, tolerance);
    // The chance that the true value lies within ±T, given the measured deviation: the normal law
    // centred on the deviation with uc as its standard deviation, between the two limits.
    const double expected = Phi((tolerance - deviation) / uc) - Phi((-tolerance - deviation) / uc);
    const double found = Conformance_Probability(deviation, uc, infinite, tolerance);
    // An absolute part plus a relative one. The difference of two Phi values near 1 carries a
    // rounding error of the order of 1e-16, which a purely relative bound would not forgive when
    // the result itself is tiny.
    QVERIFY2(std::fabs(found - expected) <= 1e-14 + 1e-12 * expected,
             qPrintable(
                 QStringLiteral("%1 against %2").arg(found, 0, 'g', 17).arg(expected, 0, 'g', 17)));
}

void TestConformance::studentProbabilityIsBoostsT_data()
{
    QTest::addColumn<double>("deviation");
    QTest::addColumn<double>("uc");
    QTest::addColumn<double>("nu");
    QTest::addColumn<double>("tolerance");
    QTest::newRow("nu 2") << 0.1 << 0.05 << 2.0 << 0.2;
    // The deviation 0.3 exceeds the tolerance 0.2, so this row skips the comparison with the
    // normal law at the end of the test.
    QTest::newRow("nu 5, beyond") << 0.3 << 0.05 << 5.0 << 0.2;
    QTest::newRow("nu 16") << -0.15 << 0.0317 << 16.0 << 0.22;
}

void TestConformance::studentProbabilityIsBoostsT()
{
    QFETCH(double, deviation);
    QFETCH(double, uc);
    QFETCH(double, nu);
    QFETCH(double, tolerance);
    // The standard t distribution; uc enters as the scale by which the distances to the limits are
    // divided. For "nu 2" these are (0.2 - 0.1) / 0.05 = 2 and (-0.2 - 0.1) / 0.05 = -6.
    const boost::math::students_t_distribution<double> t(nu);
    const double expected = boost::math::cdf(t, (tolerance - deviation) / uc) -
                            boost::math::cdf(t, (-tolerance - deviation) / uc);
    QVERIFY(std::fabs(Conformance_Probability(deviation, uc, nu, tolerance) - expected) < 1e-13);
    // JCGM 106 7.2: the t law's heavier tails give less certainty than the
    // normal law where the deviation lies inside
    if (std::fabs(deviation) < tolerance)
        QVERIFY(Conformance_Probability(deviation, uc, nu, tolerance) <
                Conformance_Probability(deviation, uc, infinite, tolerance));
}

void TestConformance::rulesGiveHandWorkedLimits_data()
{
    // The expected limit is T for simple acceptance, T - U for the guard band and T - t uc for
    // specific risk. accepted_at is read only where a zone exists, so the 99.0 in rows without one
    // is never used.
    QTest::addColumn<int>("rule");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<double>("expanded");
    QTest::addColumn<double>("uc");
    QTest::addColumn<double>("nu");
    QTest::addColumn<bool>("zone");
    QTest::addColumn<double>("limit");
    QTest::addColumn<double>("accepted_at");
    QTest::addColumn<double>("rejected_at");

    // T = 1.0, U = 0.4 (k = 2, uc = 0.2)
    QTest::newRow("simple") << int(DECISION_SIMPLE_ACCEPTANCE) << 1.0 << 0.4 << 0.2 << infinite
                            << true << 1.0 << -1.0 << 1.0001;
    // 1.0 - 0.4 = 0.6. The limit itself is still accepted, and the rejected value is negative
    // because the limits hold on both sides.
    QTest::newRow("guard band") << int(DECISION_GUARD_BAND) << 1.0 << 0.4 << 0.2 << infinite << true
                                << 0.6 << 0.6 << -0.6001;
    // 1 - 1.959964 x 0.2
    QTest::newRow("specific risk, normal") << int(DECISION_SPECIFIC_RISK) << 1.0 << 0.4 << 0.2
                                           << infinite << true << 0.6080072 << 0.608 << 0.6081;
    // 1 - 2.228139 x 0.2, nu = 10
    QTest::newRow("specific risk, nu 10") << int(DECISION_SPECIFIC_RISK) << 1.0 << 0.45 << 0.2
                                          << 10.0 << true << 0.5543722 << -0.554 << 0.555;
    // U >= T: no acceptance zone, nothing can be accepted, not even x = 0
    QTest::newRow("guard band, U = T")
        << int(DECISION_GUARD_BAND) << 0.4 << 0.4 << 0.2 << infinite << false << 0.0 << 99.0 << 0.0;
    // The limit goes below zero, 0.3 - 0.4 = -0.1, and is reported like that rather than cut off
    // at 0.
    QTest::newRow("guard band, U > T") << int(DECISION_GUARD_BAND) << 0.3 << 0.4 << 0.2 << infinite
                                       << false << -0.1 << 99.0 << 0.0;
    // 0.3 - 1.959964 x 0.2 = -0.0919928. The factor is the normal quantile, not the k = 2 behind
    // U.
    QTest::newRow("specific risk, t uc > T") << int(DECISION_SPECIFIC_RISK) << 0.3 << 0.4 << 0.2
                                             << infinite << false << -0.0919928 << 99.0 << 0.0;
    // the same budget by simple acceptance still accepts inside T
    QTest::newRow("simple, U > T") << int(DECISION_SIMPLE_ACCEPTANCE) << 0.3 << 0.4 << 0.2
                                   << infinite << true << 0.3 << 0.3 << 0.31;
}

void TestConformance::rulesGiveHandWorkedLimits()
{
    QFETCH(int, rule);
    QFETCH(double, tolerance);
    QFETCH(double, expanded);
    QFETCH(double, uc);
    QFETCH(double, nu);
    QFETCH(bool, zone);
    QFETCH(double, limit);
    QFETCH(double, accepted_at);
    QFETCH(double, rejected_at);

    const TAcceptanceLimits limits = Acceptance_Limits(rule, tolerance, expanded, uc, nu);
    // Valid and zone are separate answers: rows without an acceptance zone still expect a valid
    // result.
    QVERIFY(limits.valid);
    QCOMPARE(limits.zone, zone);
    // The expected limits are written with seven decimals, which sets the allowance.
    QVERIFY2(std::fabs(limits.limit - limit) < 1e-7,
             qPrintable(QString::number(limits.limit, 'g', 10)));
    if (zone)
        QVERIFY(Accepted(limits, accepted_at));
    // In the row with U = T the limit is 0 and the result tried is 0 as well, so comparing the
    // size of the result with the limit would accept it. The missing zone has to be taken into
    // account too.
    QVERIFY(!Accepted(limits, rejected_at));
    // a result on the specific-risk limit lies beyond +T with 2.5 % (and
    // beyond -T with a little more), so it conforms with at most 97.5 %
    if (rule == DECISION_SPECIFIC_RISK && zone)
    {
        // The bounds are lopsided: above 0.975 only rounding is allowed, while 1e-4 below leaves
        // room for the part beyond -T. For nu = 10 that limit is (1 + 0.5544) / 0.2, about 7.8 uc
        // away, so the part is far smaller than 1e-4.
        const double probability = Conformance_Probability(limits.limit, uc, nu, tolerance);
        QVERIFY(probability <= 0.975 + 1e-12);
        QVERIFY(probability > 0.975 - 1e-4);
    }
}

void TestConformance::toleranceFieldsAreReadAsTyped_data()
{
    QTest::addColumn<QString>("constant");
    QTest::addColumn<QString>("per_metre");
    // Tells whether the fields could be read, has_tolerance whether they hold one. Two empty
    // fields are read successfully and still give no tolerance.
    QTest::addColumn<bool>("read");
    QTest::addColumn<bool>("has_tolerance");
    QTest::addColumn<double>("t0");
    QTest::addColumn<double>("t1");
    QTest::addColumn<QString>("error");
    QTest::newRow("both") << "0.12"
                          << "2.5" << true << true << 0.12 << 2.5 << "";
    // Spaces around a number are ignored, and the field left empty counts as 0 beside a filled
    // one.
    QTest::newRow("T0 only") << " 0.5 "
                             << "" << true << true << 0.5 << 0.0 << "";
    // Four decimals are the most that is allowed; the row with 0.12345 has one too many.
    QTest::newRow("T1 only") << ""
                             << "1.0005" << true << true << 0.0 << 1.0005 << "";
    QTest::newRow("none") << ""
                          << " " << true << false << 0.0 << 0.0 << "";
    QTest::newRow("five decimals")
        << "0.12345"
        << "" << false << false << 0.0 << 0.0 << "T0: '0.12345' has more than 4 decimals.";
    // The comma is not taken as a decimal sign; the message quotes the text as typed and names the
    // field.
    QTest::newRow("comma") << "0,1"
                           << "" << false << false << 0.0 << 0.0
                           << "T0: '0,1' is not a number from 0 upward, such as 0.12.";
    // T0 is fine here, so the message has to point to T1.
    QTest::newRow("negative") << "1"
                              << "-2" << false << false << 0.0 << 0.0
                              << "T1: '-2' is not a number from 0 upward, such as 0.12.";
    // Both fields hold proper numbers, but a tolerance of 0 everywhere is refused, unlike empty
    // fields, which mean that none is wanted.
    QTest::newRow("zero") << "0"
                          << "0.0" << false << false << 0.0 << 0.0
                          << "A tolerance of 0 leaves nothing that could conform; leave both "
                             "fields empty for no tolerance.";
    QTest::newRow("infinite") << "inf"
                              << "" << false << false << 0.0 << 0.0
                              << "T0: 'inf' is not a number from 0 upward, such as 0.12.";
}

void TestConformance::toleranceFieldsAreReadAsTyped()
{
    QFETCH(QString, constant);
    QFETCH(QString, per_metre);
    QFETCH(bool, read);
    QFETCH(bool, has_tolerance);
    QFETCH(double, t0);
    QFETCH(double, t1);
    QFETCH(QString, error);

    // Starts as true, so the rows that expect false show that Parse_Tolerance writes it even when
    // it refuses the input.
    bool has = true;
    TTolerance tolerance;
    QString message;
    QCOMPARE(Parse_Tolerance(constant, per_metre, &has, &tolerance, &message), read);
    QCOMPARE(message, error);
    QCOMPARE(has, has_tolerance);
    QCOMPARE(tolerance.constant, t0);
    QCOMPARE(tolerance.per_metre, t1);
    // what is kept is what the file writes and the field shows again
    if (has)
    {
        // Writes the number as file text and reads it back: a T1 of 1.0005 has to return
        // unchanged, so no decimal the field accepts may be lost.
        QCOMPARE(Tolerance_File_Text(tolerance.constant).toDouble(), t0);
        QCOMPARE(Tolerance_File_Text(tolerance.per_metre).toDouble(), t1);
    }
}

void TestConformance::minimumTurIsFoundWithItsLength()
{
    // T = 0.5 + 3 L: 0.5, 0.65, 0.8 µm; U = 0.2, 0.3, 0.4 µm; TUR 2.5, 2.17, 2.0
    const TTolerance tolerance{0.5, 3.0};
    std::vector<TConformancePoint> points(3);
    const double uc[] = {0.1, 0.15, 0.2};
    for (int i = 0; i < 3; ++i)
    {
        // Lengths in mm, while T1 is in µm per metre: at 100 mm it adds 3 x 0.1 = 0.3 µm.
        points[i].length = 50.0 * i;
        points[i].uc = uc[i];
        points[i].expanded = 2.0 * uc[i];
    }
    TMinimumTur minimum = Minimum_Tur(tolerance, points);
    QVERIFY(minimum.found);
    // The smallest ratio lies where T is largest, because U doubles over the range while T grows
    // only from 0.5 to 0.8.
    QCOMPARE(minimum.length, 100.0);
    QVERIFY(std::fabs(minimum.tur - 2.0) < 1e-12);
    QCOMPARE(Tur_Text(minimum.tur), QStringLiteral("2.0"));

    // U unknown at one length: no minimum can be claimed
    points[1].expanded = std::numeric_limits<double>::quiet_NaN();
    // Comparisons with NaN are false, so a plain search for the smallest ratio would pass over
    // this point and still report 2.0 at 100 mm. The whole result has to be withheld instead.
    QVERIFY(!Minimum_Tur(tolerance, points).found);
}

void TestConformance::statementsOfARange_data()
{
    QTest::addColumn<int>("rule");
    QTest::addColumn<double>("t0");
    QTest::addColumn<QStringList>("lines");

    // Uc 0.1 µm at 0 mm and 0.2 µm at 100 mm, U = 2 Uc; T = T0 + 3 µm/m L
    const QString tur = QStringLiteral("TUR at length 100.000 mm: %1 (T = %2 µm, U = 0.40 µm)");
    // T is 0.5 µm at 0 mm and 0.8 µm at 100 mm, so the ratios are 0.5 / 0.2 = 2.5 and 0.8 / 0.4 =
    // 2.0, the smaller one at the far end.
    QTest::newRow("simple acceptance")
        << int(DECISION_SIMPLE_ACCEPTANCE) << 0.5
        << QStringList{QStringLiteral("Tolerance: T = ±(0.5 µm + 3 µm/m · L); decision rule: "
                                      "simple acceptance (ILAC G8:2019), acceptance limits ±T"),
                       tur.arg(QStringLiteral("2.0"), QStringLiteral("0.8")),
                       QStringLiteral("Minimum TUR over 0 mm ≤ L ≤ 100 mm: 2.0 at length "
                                      "100.000 mm"),
                       QStringLiteral("Acceptance limits: ±0.5 µm at length 0.000 mm, ±0.8 µm at "
                                      "length 100.000 mm")};
    // The ratios stay as in the row above, since the rule does not enter them. Only the limits
    // shrink by U: 0.5 - 0.2 = 0.300 and 0.8 - 0.4 = 0.400, printed with three decimals where T
    // itself is printed without trailing zeros.
    QTest::newRow("guard band")
        << int(DECISION_GUARD_BAND) << 0.5
        << QStringList{QStringLiteral("Tolerance: T = ±(0.5 µm + 3 µm/m · L); decision rule: "
                                      "guard band w = U (ILAC G8:2019), acceptance limits ±(T − "
                                      "U)"),
                       tur.arg(QStringLiteral("2.0"), QStringLiteral("0.8")),
                       QStringLiteral("Minimum TUR over 0 mm ≤ L ≤ 100 mm: 2.0 at length "
                                      "100.000 mm"),
                       QStringLiteral("Acceptance limits: ±0.300 µm at length 0.000 mm, ±0.400 "
                                      "µm at length 100.000 mm")};
    // T0 = 0.1: T = 0.1 and 0.4 µm, U = 0.2 and 0.4 µm
    QTest::newRow("guard band, U >= T")
        << int(DECISION_GUARD_BAND) << 0.1
        << QStringList{QStringLiteral("Tolerance: T = ±(0.1 µm + 3 µm/m · L); decision rule: "
                                      "guard band w = U (ILAC G8:2019), acceptance limits ±(T − "
                                      "U)"),
                       tur.arg(QStringLiteral("1.0"), QStringLiteral("0.4")),
                       QStringLiteral("Minimum TUR over 0 mm ≤ L ≤ 100 mm: 0.50 at length "
                                      "0.000 mm"),
                       QStringLiteral("Acceptance limits: no acceptance zone at length 0.000 mm "
                                      "(U = 0.20 µm ≥ T = 0.1 µm), no acceptance zone at length "
                                      "100.000 mm (U = 0.40 µm ≥ T = 0.4 µm)")};
}

void TestConformance::statementsOfARange()
{
    QFETCH(int, rule);
    QFETCH(double, t0);
    QFETCH(QStringList, lines);
    TConformityChoice choice;
    choice.has_tolerance = true;
    choice.tolerance = TTolerance{t0, 3.0};
    choice.rule = rule;
    // In mm, so 0.1 and 0.2 µm. The Uc given to Expanded below equals the chart's value at 100 mm,
    // the report length, so both sources agree on U there.
    const TUcChartData chart = Two_Length_Chart(0.0001, 0.0002);
    const TConformityStatements statements =
        Conformity_Statements(choice, Expanded(0.0002), 100.0, false, chart, {});
    // Compares the whole list, so an extra line, a missing one or another order fails. With T0 =
    // 0.1 the smallest ratio moves to 0 mm, 0.1 / 0.2 = 0.50, although the report length is 100
    // mm.
    QCOMPARE(statements.Lines(), lines);

    // before the range is known, only what the report's U gives is stated
    TUcChartData pending = chart;
    // Only the flag changes; the points stay filled. The statements therefore have to go by the
    // flag and not by whether values are present.
    pending.complete = false;
    const QStringList early =
        Conformity_Statements(choice, Expanded(0.0002), 100.0, false, pending, {}).Lines();
    // The tolerance line and the ratio at the report length need nothing from the chart; the third
    // line, the minimum over the range, does.
    QCOMPARE(early.mid(0, 2), lines.mid(0, 2));
    QVERIFY(early.at(2).contains(QStringLiteral("not yet known")));

    // without a tolerance nothing is stated
    QVERIFY(Conformity_Statements(TConformityChoice(), Expanded(0.0002), 100.0, false, chart, {})
                .Lines()
                .isEmpty());
}

void TestConformance::measuredDeviationIsJudged_data()
{
    QTest::addColumn<int>("rule");
    QTest::addColumn<double>("deviation");
    QTest::addColumn<double>("nu");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("line");

    // at 50 mm: T = 0.5 + 3 x 0.05 = 0.65 µm, uc = 0.15 µm, U = 0.30 µm
    const QString head = QStringLiteral("Measured deviation %1 µm at length 50.000 mm: "
                                        "probability of conformance %2 (T = ±0.65 µm, uc = 0.15 "
                                        "µm%3); %4");
    // P = Phi((0.65 - 0.3)/0.15) - Phi((-0.65 - 0.3)/0.15) = Phi(2.3333) - Phi(-6.3333)
    QTest::newRow("simple, inside")
        << int(DECISION_SIMPLE_ACCEPTANCE) << 0.3 << infinite << true
        << head.arg(QStringLiteral("+0.3"), QStringLiteral("99.0 %"), QString(),
                    QStringLiteral("accepted under simple acceptance: within the tolerance "
                                   "±0.65 µm"));
    // Rejected although it lies inside T and conforms with 95.2 %: the limit is 0.65 - 0.30 = 0.35
    // and the deviation is 0.4 in size. P = Phi(7) - Phi(-1.6667).
    QTest::newRow("guard band, between the limit and T")
        << int(DECISION_GUARD_BAND) << -0.4 << infinite << false
        << head.arg(QStringLiteral("-0.4"), QStringLiteral("95.2 %"), QString(),
                    QStringLiteral("rejected under guard band w = U: beyond the acceptance "
                                   "limits ±0.350 µm"));
    // The quantile for nu = 8 is about 2.306, so the limit is 0.65 - 2.306 x 0.15 = 0.304 and 0.3
    // just fits. The same deviation gave 99.0 % under the normal law. The line names ν_eff only
    // for a finite nu.
    QTest::newRow("specific risk, nu 8")
        << int(DECISION_SPECIFIC_RISK) << 0.3 << 8.0 << true
        << head.arg(QStringLiteral("+0.3"), QStringLiteral("97.6 %"), QStringLiteral(", ν_eff = 8"),
                    QStringLiteral("accepted under guarded acceptance for a specific risk of "
                                   "2.5 %: within the acceptance limits ±0.304 µm"));
}

void TestConformance::measuredDeviationIsJudged()
{
    QFETCH(int, rule);
    QFETCH(double, deviation);
    QFETCH(double, nu);
    QFETCH(bool, accepted);
    QFETCH(QString, line);
    TConformityChoice choice;
    choice.has_tolerance = true;
    choice.tolerance = TTolerance{0.5, 3.0};
    choice.rule = rule;
    // The uc of 0.15 µm at 50 mm gives the U = 0.30 µm that the guard band row subtracts.
    const TMeasuredStatement statement =
        Measured_Statement(choice, Measured(50.0, deviation, 0.15, nu), false);
    QCOMPARE(statement.accepted, accepted);
    QCOMPARE(statement.line, line);
    // Phi is the normal law, so the unrounded probability is checked only for infinite nu; for nu
    // = 8 the percentage in the line is the check.
    if (std::isinf(nu))
        QVERIFY(std::fabs(statement.probability - (Phi((0.65 - deviation) / 0.15) -
                                                   Phi((-0.65 - deviation) / 0.15))) < 1e-13);
}

QTEST_GUILESS_MAIN(TestConformance)
#include "tst_conformance.moc"
