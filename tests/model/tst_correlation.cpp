// Correlated rows: the combined variance and the check that a set of
// coefficients can hold at all, the latter against the least eigenvalue of
// the matrix found by Jacobi rotations in the test.

#include "correlation.h"
#include "correlations.h"
#include "testsupport.h"

#include <QtTest>

#include <algorithm>
#include <cmath>

namespace
{

std::vector<double> Dense(int n, const std::vector<TRowCorrelation>& pairs)
{
    std::vector<double> matrix(static_cast<std::size_t>(n * n), 0.0);
    for (int i = 0; i < n; ++i)
        matrix[static_cast<std::size_t>(i * n + i)] = 1.0;
    for (const TRowCorrelation& pair : pairs)
    {
        matrix[static_cast<std::size_t>(pair.first * n + pair.second)] = pair.coefficient;
        matrix[static_cast<std::size_t>(pair.second * n + pair.first)] = pair.coefficient;
    }
    return matrix;
}

// The least eigenvalue of a symmetric matrix by cyclic Jacobi rotations.
double Least_Eigenvalue(std::vector<double> a, int n)
{
    const auto at = [&a, n](int i, int j) -> double&
    { return a[static_cast<std::size_t>(i * n + j)]; };
    for (int sweep = 0; sweep < 100; ++sweep)
    {
        double off = 0.0;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                off += at(i, j) * at(i, j);
        if (off < 1e-30)
            break;
        for (int p = 0; p < n; ++p)
            for (int q = p + 1; q < n; ++q)
            {
                if (at(p, q) == 0.0)
                    continue;
                const double theta = (at(q, q) - at(p, p)) / (2.0 * at(p, q));
                const double t =
                    (theta >= 0 ? 1.0 : -1.0) / (std::abs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0);
                const double s = t * c;
                for (int k = 0; k < n; ++k)
                {
                    const double kp = at(k, p);
                    const double kq = at(k, q);
                    at(k, p) = c * kp - s * kq;
                    at(k, q) = s * kp + c * kq;
                }
                for (int k = 0; k < n; ++k)
                {
                    const double pk = at(p, k);
                    const double qk = at(q, k);
                    at(p, k) = c * pk - s * qk;
                    at(q, k) = s * pk + c * qk;
                }
            }
    }
    double least = at(0, 0);
    for (int i = 1; i < n; ++i)
        least = std::min(least, at(i, i));
    return least;
}

std::vector<TRowCorrelation> Subset_Pairs(const std::vector<TRowCorrelation>& pairs,
                                          const std::vector<int>& rows)
{
    std::vector<TRowCorrelation> kept;
    for (const TRowCorrelation& pair : pairs)
    {
        const auto first = std::find(rows.begin(), rows.end(), pair.first);
        const auto second = std::find(rows.begin(), rows.end(), pair.second);
        if (first != rows.end() && second != rows.end())
            kept.push_back({static_cast<int>(first - rows.begin()),
                            static_cast<int>(second - rows.begin()), pair.coefficient});
    }
    return kept;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<TRowCorrelation>)
Q_DECLARE_METATYPE(std::vector<int>)

class TestCorrelation : public QObject
{
    Q_OBJECT

private slots:
    void varianceOfCorrelatedRows_data();
    void varianceOfCorrelatedRows();
    void impossibleRowsNamed_data();
    void impossibleRowsNamed();
    void randomSetsAgreeWithTheirEigenvalues();
    void entriesBecomeRowPairs();
    void impossibleEntriesNamed();
};

void TestCorrelation::varianceOfCorrelatedRows_data()
{
    QTest::addColumn<std::vector<double>>("values");
    QTest::addColumn<std::vector<TRowCorrelation>>("pairs");
    QTest::addColumn<double>("variance");

    QTest::newRow("none: sum of squares")
        << std::vector<double>{3, 4} << std::vector<TRowCorrelation>{} << 25.0;
    // r = 1: the values add, (3 + 4)^2
    QTest::newRow("fully correlated")
        << std::vector<double>{3, 4} << std::vector<TRowCorrelation>{{0, 1, 1.0}} << 49.0;
    // r = -1: they cancel, (3 - 4)^2
    QTest::newRow("fully anti-correlated")
        << std::vector<double>{3, 4} << std::vector<TRowCorrelation>{{0, 1, -1.0}} << 1.0;
    // a negative sensitivity turns r = 1 into cancelling
    QTest::newRow("signed value") << std::vector<double>{3, -4}
                                  << std::vector<TRowCorrelation>{{0, 1, 1.0}} << 1.0;
    // 1 + 4 + 9 + 2 (0.5 * 1 * 2) + 2 (-0.25 * 2 * 3)
    QTest::newRow("three rows") << std::vector<double>{1, 2, 3}
                                << std::vector<TRowCorrelation>{{0, 1, 0.5}, {1, 2, -0.25}}
                                << 1.0 + 4.0 + 9.0 + 2.0 - 3.0;
}

void TestCorrelation::varianceOfCorrelatedRows()
{
    QFETCH(std::vector<double>, values);
    QFETCH(std::vector<TRowCorrelation>, pairs);
    QFETCH(double, variance);

    QCOMPARE(Correlated_Variance(values, pairs), variance);
    const std::vector<double> sums = Row_Covariance_Sums(values, pairs);
    double parts = 0.0;
    for (std::size_t i = 0; i < values.size(); ++i)
        parts += values[i] * sums[i];
    QVERIFY(std::abs(parts - variance) < 1e-12);
}

void TestCorrelation::impossibleRowsNamed_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<std::vector<TRowCorrelation>>("pairs");
    QTest::addColumn<std::vector<int>>("impossible");

    QTest::newRow("none") << 3 << std::vector<TRowCorrelation>{} << std::vector<int>{};
    QTest::newRow("one pair at the limit")
        << 2 << std::vector<TRowCorrelation>{{0, 1, -1.0}} << std::vector<int>{};
    // all three equal in sign: rank one, possible
    QTest::newRow("three rows fully correlated")
        << 3 << std::vector<TRowCorrelation>{{0, 1, 1.0}, {1, 2, 1.0}, {0, 2, 1.0}}
        << std::vector<int>{};
    // a = b and b = c force a = c, not its opposite
    QTest::newRow("three rows that contradict")
        << 3 << std::vector<TRowCorrelation>{{0, 1, 1.0}, {1, 2, 1.0}, {0, 2, -1.0}}
        << std::vector<int>{0, 1, 2};
    // -0.6 for each pair of three: least eigenvalue 1 - 1.2 < 0
    QTest::newRow("three strong negatives")
        << 4 << std::vector<TRowCorrelation>{{1, 2, -0.6}, {2, 3, -0.6}, {1, 3, -0.6}}
        << std::vector<int>{1, 2, 3};
    // the impossible three among rows linked to a fourth that is innocent
    QTest::newRow("the needed rows only")
        << 5 << std::vector<TRowCorrelation>{{0, 1, 0.9}, {1, 2, 0.9}, {0, 2, -0.9}, {2, 4, 0.1}}
        << std::vector<int>{0, 1, 2};
    QTest::newRow("two separate possible sets")
        << 4 << std::vector<TRowCorrelation>{{0, 1, 0.9}, {2, 3, -0.9}} << std::vector<int>{};
}

void TestCorrelation::impossibleRowsNamed()
{
    QFETCH(int, rows);
    QFETCH(std::vector<TRowCorrelation>, pairs);
    QFETCH(std::vector<int>, impossible);

    QCOMPARE(Impossible_Rows(rows, pairs), impossible);
}

// Random sets of coefficients near the edge of what is possible: the check
// agrees with the eigenvalues, and a named set is impossible while each set
// with one row fewer is possible.
void TestCorrelation::randomSetsAgreeWithTheirEigenvalues()
{
    Test_Support::TRandom random(20270103);
    int impossible_sets = 0;
    for (int trial = 0; trial < 300; ++trial)
    {
        const int n = 2 + random.Below(5);
        std::vector<TRowCorrelation> pairs;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                if (random.Chance(70))
                    pairs.push_back({i, j, (random.Below(41) - 20) / 20.0});
        const double least = Least_Eigenvalue(Dense(n, pairs), n);
        const std::vector<int> named = Impossible_Rows(n, pairs);
        if (std::abs(least) < 1e-7)
            continue; // on the edge: either answer is within rounding
        QCOMPARE(named.empty(), least > 0.0);
        if (named.empty())
            continue;
        ++impossible_sets;
        const int m = static_cast<int>(named.size());
        QVERIFY(Least_Eigenvalue(Dense(m, Subset_Pairs(pairs, named)), m) < 0.0);
        for (int leave = 0; leave < m; ++leave)
        {
            std::vector<int> fewer = named;
            fewer.erase(fewer.begin() + leave);
            const int k = m - 1;
            QVERIFY(Least_Eigenvalue(Dense(k, Subset_Pairs(pairs, fewer)), k) > -1e-9);
        }
    }
    QVERIFY(impossible_sets > 30); // the trials did reach impossible sets
}

// Entries name rows in either order; the first entry of a pair counts, and
// entries of rows that the calculation does not have are left out.
void TestCorrelation::entriesBecomeRowPairs()
{
    const QStringList rows{"Gauge - Calibration", "Probe - Repeatability", "Thermometer - Reading"};
    const std::vector<TCorrelation> entries{
        {"Thermometer - Reading", "Gauge - Calibration", 0.5},
        {"Gauge - Calibration", "Thermometer - Reading", -0.9}, // the same pair again
        {"Gauge - Calibration", "Removed - Item", 1.0},
        {"Probe - Repeatability", "Probe - Repeatability", 1.0},
        {"Probe - Repeatability", "Gauge - Calibration", 0.0},
        {"Probe - Repeatability", "Thermometer - Reading", -0.25},
    };
    const std::vector<TRowCorrelation> pairs = Row_Correlations(rows, entries);
    QCOMPARE(pairs.size(), std::size_t(2));
    QCOMPARE(pairs[0].first, 0);
    QCOMPARE(pairs[0].second, 2);
    QCOMPARE(pairs[0].coefficient, 0.5);
    QCOMPARE(pairs[1].first, 1);
    QCOMPARE(pairs[1].second, 2);
    QCOMPARE(pairs[1].coefficient, -0.25);
    QCOMPARE(Correlation_Row_Name("Gauge", "Calibration"), QString("Gauge - Calibration"));
}

void TestCorrelation::impossibleEntriesNamed()
{
    const QStringList rows{"A - x", "B - y", "C - z", "D - w"};
    const std::vector<TCorrelation> possible{{"A - x", "B - y", 0.5}, {"B - y", "C - z", 0.5}};
    QCOMPARE(Impossible_Correlations_Text(rows, possible), QString());

    std::vector<TCorrelation> impossible = possible;
    // both like B, so they cannot be strongly unlike each other
    impossible.push_back({"C - z", "A - x", -0.9});
    impossible.push_back({"D - w", "A - x", 0.1});
    QCOMPARE(Impossible_Correlations_Text(rows, impossible),
             QString("Impossible correlations: the coefficients among A - x, B - y and C - z "
                     "cannot all hold (their correlation matrix is not positive semi-definite)"));
}

QTEST_GUILESS_MAIN(TestCorrelation)
#include "tst_correlation.moc"
