/*
 * Checks Quadratic_Fit, which takes a vector of points and three output pointers, against known
 * parabolas, noisy data, large x values and degenerate input. The expected form is y = a*x*x + b*x
 * + c. Three slots have a _data partner that fills a table, and QTest runs the slot once for each
 * row. QFETCH looks a column up by name, so names and types must agree between the two methods.
 */
#include "interpolation.h"
#include "testsupport.h"

#include <QtTest>

#include <cmath>

// QTest keeps table cells as QVariant, so the point list must be a known metatype before addColumn
// and QFETCH can use it.
Q_DECLARE_METATYPE(std::vector<TVector2>)

class TestInterpolation : public QObject
{
    Q_OBJECT

private slots:
    void vector2Construction();
    void exactParabolas_data();
    void exactParabolas();
    void noisyPointsLeastSquares();
    void realisticExportRange();
    void tooFewPointsLeavesOutputs_data();
    void tooFewPointsLeavesOutputs();
    void sameXIsNotFinite();
    void missingOutput_data();
    void missingOutput();
};

void TestInterpolation::vector2Construction()
{
    const TVector2 origin;
    QCOMPARE(origin.x, 0.0);
    QCOMPARE(origin.y, 0.0);
    const TVector2 point(2.5, -4.0);
    const TVector2 copy(point);
    QCOMPARE(copy.x, 2.5);
    QCOMPARE(copy.y, -4.0);
}

void TestInterpolation::exactParabolas_data()
{
    QTest::addColumn<std::vector<TVector2>>("points");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("c");

    // Three points with different x fix one parabola: x = 2 gives 4 + 2 + 1 = 7.
    QTest::newRow("x^2+x+1") << std::vector<TVector2>{{0, 1}, {1, 3}, {2, 7}} << 1.0 << 1.0 << 1.0;
    QTest::newRow("constant") << std::vector<TVector2>{{0, 2}, {10, 2}, {20, 2}, {30, 2}} << 0.0
                              << 0.0 << 2.0;
    QTest::newRow("line") << std::vector<TVector2>{{-1, -1}, {0, 1}, {1, 3}, {2, 5}} << 0.0 << 2.0
                          << 1.0;
    // The points of the first row in another order, with the same coefficients expected.
    QTest::newRow("unordered") << std::vector<TVector2>{{2, 7}, {0, 1}, {1, 3}} << 1.0 << 1.0
                               << 1.0;
}

void TestInterpolation::exactParabolas()
{
    QFETCH(std::vector<TVector2>, points);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, c);

    // No row expects -99, so an output that was not written fails its comparison.
    double fa = -99.0;
    double fb = -99.0;
    double fc = -99.0;
    QVERIFY(Quadratic_Fit(points, &fa, &fb, &fc));
    // Integer data keep every sum exact, so the coefficients are exact too.
    QCOMPARE(fa, a);
    // QCOMPARE allows doubles a relative error only, so an expected 0.0 passes for nothing but
    // zero.
    QCOMPARE(fb, b);
    QCOMPARE(fc, c);
}

void TestInterpolation::noisyPointsLeastSquares()
{
    // Residuals of a least-squares fit are orthogonal to 1, x and x^2.
    const std::vector<TVector2> points{{0, 1.1}, {1, 2.9}, {2, 7.2}, {3, 12.8}, {4, 21.1}};
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    QVERIFY(Quadratic_Fit(points, &a, &b, &c));
    double r0 = 0.0;
    double r1 = 0.0;
    double r2 = 0.0;
    for (const TVector2& p : points)
    {
        const double r = p.y - (a * p.x * p.x + b * p.x + c);
        r0 += r;
        r1 += r * p.x;
        r2 += r * p.x * p.x;
    }
    // The decimals are not exact in binary, so the sums only come near zero.
    QVERIFY(std::abs(r0) < 1e-9);
    QVERIFY(std::abs(r1) < 1e-9);
    QVERIFY(std::abs(r2) < 1e-9);
}

void TestInterpolation::realisticExportRange()
{
    // 120 lengths up to 12 m in mm, as the CSV export passes them.
    std::vector<TVector2> points;
    for (int i = 1; i <= 120; ++i)
    {
        const double x = 100.0 * i;
        // The last point, x = 12000, gives 0.288 + 0.036 + 0.0015 = 0.3255.
        points.emplace_back(x, 2e-9 * x * x + 3e-6 * x + 0.0015);
    }
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    QVERIFY(Quadratic_Fit(points, &a, &b, &c));
    // Each tolerance suits the size of its coefficient: an error of 1e-15 in a moves y by only
    // 1.44e-7 at x = 12000.
    QVERIFY(std::abs(a - 2e-9) < 1e-15);
    QVERIFY(std::abs(b - 3e-6) < 1e-11);
    QVERIFY(std::abs(c - 0.0015) < 1e-8);
}

void TestInterpolation::tooFewPointsLeavesOutputs_data()
{
    QTest::addColumn<std::vector<TVector2>>("points");
    QTest::newRow("none") << std::vector<TVector2>{};
    QTest::newRow("one") << std::vector<TVector2>{{1, 1}};
    QTest::newRow("two") << std::vector<TVector2>{{1, 1}, {2, 4}};
}

void TestInterpolation::tooFewPointsLeavesOutputs()
{
    QFETCH(std::vector<TVector2>, points);
    double a = 7.0;
    double b = 8.0;
    double c = 9.0;
    QVERIFY(!Quadratic_Fit(points, &a, &b, &c));
    QCOMPARE(a, 7.0);
    QCOMPARE(b, 8.0);
    QCOMPARE(c, 9.0);
}

void TestInterpolation::sameXIsNotFinite()
{
    const std::vector<TVector2> points{{5, 1}, {5, 2}, {5, 3}};
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    // The result is true although no parabola fits equal x values: success here does not promise
    // finite coefficients, so they are tested separately.
    QVERIFY(Quadratic_Fit(points, &a, &b, &c));
    QVERIFY(!std::isfinite(a));
    QVERIFY(!std::isfinite(b));
    QVERIFY(!std::isfinite(c));
}

void TestInterpolation::missingOutput_data()
{
    QTest::addColumn<int>("missing");
    QTest::addColumn<QString>("condition");
    QTest::newRow("a") << 0 << QStringLiteral("a");
    QTest::newRow("b") << 1 << QStringLiteral("b");
    QTest::newRow("c") << 2 << QStringLiteral("c");
}

void TestInterpolation::missingOutput()
{
    QFETCH(int, missing);
    QFETCH(QString, condition);

    const std::vector<TVector2> points{{0, 1}, {1, 3}, {2, 7}};
    double value[3] = {0.0, 0.0, 0.0};
    double* out[3] = {&value[0], &value[1], &value[2]};
    // One pointer is null in each row, so the reported condition has to name that very argument.
    out[missing] = nullptr;

    QCOMPARE(Test_Support::Violated_Precondition(
                 [&]() { Quadratic_Fit(points, out[0], out[1], out[2]); }),
             condition);
}

QTEST_GUILESS_MAIN(TestInterpolation)
#include "tst_interpolation.moc"
