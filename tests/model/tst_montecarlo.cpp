// The Monte Carlo check of the law of propagation: the law of each row by
// its moments and quantiles, the whole check against a sampler of the test's
// own, the JCGM 101 validation of +-U and its tolerance, reproducibility
// whatever the number of threads, the adaptive stop, cancelling and the
// refused inputs. Statistical tests run with fixed seeds and tolerances of
// several standard errors of M.

#include "coverage.h"
#include "independent_sampler.h"
#include "montecarlo.h"
#include "strovel.h"

#include <QtTest>

#include <boost/math/distributions/students_t.hpp>

#include <atomic>
#include <cmath>
#include <vector>

namespace
{

const double infinite = Infinite_Degrees_Of_Freedom;
const double Pi = 3.14159265358979323846;

TCoverageRow Row(double value, int distribution, double degrees_of_freedom = infinite,
                 bool type_b = false)
{
    TCoverageRow row;
    row.value = value;
    row.distribution = distribution;
    row.degrees_of_freedom = degrees_of_freedom;
    row.type_b = type_b;
    return row;
}

// The curvilinear trapezoid of half-width a with limits inexact by d
// (JCGM 101 6.4.3): P(X > x) for x >= 0, its density there, and its
// moments, from the half-width W uniform on [a - d, a + d] and X = W V with
// V uniform on [-1, 1].
double Trapezoid_Tail(double x, double a, double d)
{
    if (x >= a + d)
        return 0.0;
    if (x <= a - d)
        return 0.5 - x / (4.0 * d) * std::log((a + d) / (a - d));
    return ((a + d - x) - x * std::log((a + d) / x)) / (4.0 * d);
}

double Trapezoid_Density(double x, double a, double d)
{
    return std::log((a + d) / std::max(x, a - d)) / (4.0 * d);
}

double Trapezoid_Quantile(double tail, double a, double d)
{
    double low = 0.0;
    double high = a + d;
    for (int i = 0; i < 200; ++i)
    {
        const double middle = 0.5 * (low + high);
        (Trapezoid_Tail(middle, a, d) > tail ? low : high) = middle;
    }
    return 0.5 * (low + high);
}

// E[X^2] = E[W^2] / 3 = a^2/3 + d^2/9, E[X^4] = E[W^4] / 5
double Trapezoid_Kurtosis(double a, double d)
{
    const double second = a * a / 3.0 + d * d / 9.0;
    const double fourth = (std::pow(a + d, 5) - std::pow(a - d, 5)) / (10.0 * d) / 5.0;
    return fourth / (second * second);
}

double T_Quantile(double tail, double nu)
{
    return boost::math::quantile(
        boost::math::complement(boost::math::students_t_distribution<double>(nu), tail));
}

double T_Density(double x, double nu)
{
    return boost::math::pdf(boost::math::students_t_distribution<double>(nu), x);
}

using TRows = std::vector<TCoverageRow>;

TMonteCarloInput Input(const TRows& rows, double probability, std::uint64_t draws,
                       std::uint64_t seed = 20260615)
{
    TMonteCarloInput input;
    input.rows = rows;
    input.law = Calculate_Expanded_Uncertainty(rows, probability, {});
    input.draws = draws;
    input.seed = seed;
    return input;
}

// The standard error of an estimated quantile with tail probability `tail`
// where the density is `density`.
double Quantile_Error(double tail, double density, std::uint64_t draws)
{
    return std::sqrt(tail * (1.0 - tail) / static_cast<double>(draws)) / density;
}

void Compare_Results(const TMonteCarloResult& first, const TMonteCarloResult& second)
{
    QCOMPARE(first.status, second.status);
    QCOMPARE(first.draws, second.draws);
    // bit for bit: QCOMPARE on doubles would allow a few ulps
    QVERIFY(first.mean == second.mean);
    QVERIFY(first.standard_uncertainty == second.standard_uncertainty);
    QVERIFY(first.low == second.low);
    QVERIFY(first.high == second.high);
    QVERIFY(first.shortest_low == second.shortest_low);
    QVERIFY(first.shortest_high == second.shortest_high);
    QVERIFY(first.d_low == second.d_low);
    QVERIFY(first.d_high == second.d_high);
    QCOMPARE(first.validated, second.validated);
    QCOMPARE(first.stable, second.stable);
    QVERIFY(first.histogram.edges == second.histogram.edges);
    QVERIFY(first.histogram.counts == second.histogram.counts);
    QCOMPARE(Monte_Carlo_Text(first), Monte_Carlo_Text(second));
}

} // namespace

Q_DECLARE_METATYPE(TRows)
Q_DECLARE_METATYPE(TCoverageRow)
Q_DECLARE_METATYPE(TMonteCarloLaws)

class TestMonteCarlo : public QObject
{
    Q_OBJECT

private slots:
    void intervals_data();
    void intervals();
    void laws_data();
    void laws();
    void agreesWithAnIndependentSampler_data();
    void agreesWithAnIndependentSampler();
    void tValuesThatHaveNoVariance();
    void numericalTolerance_data();
    void numericalTolerance();
    void toleranceFromUc_data();
    void toleranceFromUc();
    void manySimilarRowsValidated();
    void dominantRectangularNotValidated();
    void standardUncertaintyAgreesWithUc_data();
    void standardUncertaintyAgreesWithUc();
    void sameSeedWhateverTheThreads_data();
    void sameSeedWhateverTheThreads();
    void adaptiveStopsWhenStable();
    void adaptiveLimit();
    void histogramAndCurve();
    void cancelled();
    void runOnItsOwnThread();
    void inputOfAReport();
    void refused_data();
    void refused();
    void text_data();
    void text();
    void correlatedRowsThroughTheCopula_data();
    void correlatedRowsThroughTheCopula();
    void zeroCoefficientDrawsAsWithout();
};

void TestMonteCarlo::intervals_data()
{
    QTest::addColumn<TRows>("rows");
    QTest::addColumn<double>("probability");
    // the endpoint of the symmetric interval in units of Uc, and the density
    // of the sum there (per Uc) for the tolerance
    QTest::addColumn<double>("endpoint");
    QTest::addColumn<double>("density");

    const double u = 0.00001; // 10 nm
    // a rectangular of half-width sqrt(3): 0.95 sqrt(3)
    QTest::newRow("one rectangular row") << TRows{Row(u, DISTRIBUTION_RECTANGULAR)} << 0.95
                                         << 1.645448 << 1.0 / (2.0 * std::sqrt(3.0));
    QTest::newRow("one step row: the same law")
        << TRows{Row(u, DISTRIBUTION_STEP)} << 0.95 << 1.645448 << 1.0 / (2.0 * std::sqrt(3.0));
    // their sum is triangular of half-width 2 sqrt(3) u = sqrt(6) Uc
    QTest::newRow("two equal rectangular rows")
        << TRows{Row(u, DISTRIBUTION_RECTANGULAR), Row(-u, DISTRIBUTION_RECTANGULAR)} << 0.95
        << std::sqrt(6.0) * (1.0 - std::sqrt(0.05)) << std::sqrt(0.05) / std::sqrt(6.0);
    QTest::newRow("one triangular row")
        << TRows{Row(u, DISTRIBUTION_TRIANGULAR)} << 0.95
        << std::sqrt(6.0) * (1.0 - std::sqrt(0.05)) << std::sqrt(0.05) / std::sqrt(6.0);
    // arcsine of half-width sqrt(2): sqrt(2) sin(0.95 pi / 2)
    const double arcsine = std::sqrt(2.0) * std::sin(0.95 * Pi / 2.0);
    QTest::newRow("one arcsine row") << TRows{Row(u, DISTRIBUTION_U)} << 0.95 << arcsine
                                     << 1.0 / (Pi * std::sqrt(2.0 - arcsine * arcsine));
    QTest::newRow("one normal row") << TRows{Row(u, DISTRIBUTION_NORMAL)} << 0.95 << 1.959964
                                    << std::exp(-0.5 * 1.959964 * 1.959964) / std::sqrt(2.0 * Pi);
    QTest::newRow("one normal row at 99 %")
        << TRows{Row(u, DISTRIBUTION_NORMAL)} << 0.99 << 2.575829
        << std::exp(-0.5 * 2.575829 * 2.575829) / std::sqrt(2.0 * Pi);
    // t with 5 degrees of freedom scaled by u: u t_5
    QTest::newRow("one normal row with nu 5")
        << TRows{Row(u, DISTRIBUTION_NORMAL, 5.0)} << 0.95 << 2.570582 << 0.0242;
}

void TestMonteCarlo::intervals()
{
    QFETCH(TRows, rows);
    QFETCH(double, probability);
    QFETCH(double, endpoint);
    QFETCH(double, density);

    const std::uint64_t draws = 1000000;
    const TMonteCarloResult result = Run_Monte_Carlo(Input(rows, probability, draws));
    QCOMPARE(result.status, MONTE_CARLO_DONE);
    QCOMPARE(result.draws, draws);
    const double uc = Combined_Standard_Uncertainty(rows);
    const double tolerance = 5.0 * Quantile_Error(0.5 * (1.0 - probability), density, draws);
    QVERIFY2(std::fabs(result.high / uc - endpoint) < tolerance,
             qPrintable(QStringLiteral("high %1 Uc, expected %2 +- %3")
                            .arg(result.high / uc)
                            .arg(endpoint)
                            .arg(tolerance)));
    QVERIFY2(std::fabs(-result.low / uc - endpoint) < tolerance,
             qPrintable(QStringLiteral("low %1 Uc, expected -%2 +- %3")
                            .arg(result.low / uc)
                            .arg(endpoint)
                            .arg(tolerance)));
    // the shortest interval is never longer than the symmetric one
    QVERIFY(result.shortest_high - result.shortest_low <= result.high - result.low);
    QVERIFY(result.shortest_low <= result.shortest_high);
}

void TestMonteCarlo::laws_data()
{
    // one row of u = 10 nm: the standard deviation of its law and the upper
    // end of its 95 % interval, both in u, the density there (per u) and
    // the kurtosis for the standard errors, and what the text says of it
    QTest::addColumn<TCoverageRow>("row");
    QTest::addColumn<double>("deviation");
    QTest::addColumn<double>("endpoint");
    QTest::addColumn<double>("density");
    QTest::addColumn<double>("kurtosis");
    QTest::addColumn<QString>("laws");

    const double u = 0.00001;
    const double tail = 0.025;
    const QString t_law = QStringLiteral("; laws: t (1 row)");
    const QString trapezoid_law = QStringLiteral("; laws: curvilinear trapezoid (1 row)");

    // JCGM 101 6.4.9: u t_nu, deviation u sqrt(nu / (nu - 2)), Type A or B
    for (const auto& [nu, type_b] : {std::pair<double, bool>{10.0, false}, {18.0, true}})
    {
        QTest::addRow("Normal, Type %s, nu %g: t", type_b ? "B" : "A", nu)
            << Row(u, DISTRIBUTION_NORMAL, nu, type_b) << std::sqrt(nu / (nu - 2.0))
            << T_Quantile(tail, nu) << T_Density(T_Quantile(tail, nu), nu) << 3.0 + 6.0 / (nu - 4.0)
            << t_law;
    }

    // JCGM 101 6.4.3: a = sqrt(3) u, d = R a with R = 1/sqrt(2 nu) (GUM
    // G.4.2): 50 % for nu 2, 10 % for nu 50, 25 % for nu 8; variance
    // a^2/3 + d^2/9
    const double a = std::sqrt(3.0);
    struct TTrapezoid
    {
        const char* name;
        int distribution;
        double nu;
        double d; // in u
        bool type_b;
    };
    const TTrapezoid trapezoids[] = {
        {"Rectangular, reliable to 50 %", DISTRIBUTION_RECTANGULAR, 2.0, 0.5 * a, true},
        {"Rectangular, reliable to 10 %", DISTRIBUTION_RECTANGULAR, 50.0, 0.1 * a, true},
        {"Step, reliable to 25 %", DISTRIBUTION_STEP, 8.0, 0.25 * a, true},
        {"Rectangular, Type A, nu 5", DISTRIBUTION_RECTANGULAR, 5.0, a / std::sqrt(10.0), false},
        // R = 1.41 from nu alone: the limits cannot be more than wholly inexact
        {"Rectangular, nu 0.25: d at most a", DISTRIBUTION_RECTANGULAR, 0.25, a, true},
    };
    for (const TTrapezoid& trapezoid : trapezoids)
    {
        const double d = trapezoid.d;
        const double endpoint = Trapezoid_Quantile(tail, a, d);
        QTest::newRow(trapezoid.name)
            << Row(u, trapezoid.distribution, trapezoid.nu, trapezoid.type_b)
            << std::sqrt(a * a / 3.0 + d * d / 9.0) << endpoint << Trapezoid_Density(endpoint, a, d)
            << Trapezoid_Kurtosis(a, d) << trapezoid_law;
    }

    // the other shapes keep their law, and the text says the nu went unused
    QTest::newRow("Triangular, nu 4: its own shape")
        << Row(u, DISTRIBUTION_TRIANGULAR, 4.0) << 1.0 << std::sqrt(6.0) * (1.0 - std::sqrt(0.05))
        << std::sqrt(0.05) / std::sqrt(6.0) << 2.4
        << QStringLiteral("; laws: triangular (1 row); ν not used in the draws: 1 Triangular row");
    const double arcsine = std::sqrt(2.0) * std::sin(0.95 * Pi / 2.0);
    QTest::newRow("U, nu 3: its own shape")
        << Row(u, DISTRIBUTION_U, 3.0, true) << 1.0 << arcsine
        << 1.0 / (Pi * std::sqrt(2.0 - arcsine * arcsine)) << 1.5
        << QStringLiteral("; laws: arcsine (1 row); ν not used in the draws: 1 U row");
    QTest::newRow("Normal, nu infinite")
        << Row(u, DISTRIBUTION_NORMAL) << 1.0 << 1.959964
        << std::exp(-0.5 * 1.959964 * 1.959964) / std::sqrt(2.0 * Pi) << 3.0
        << QStringLiteral("; laws: normal (1 row)");
    QTest::newRow("Rectangular, nu infinite")
        << Row(u, DISTRIBUTION_RECTANGULAR) << 1.0 << 0.95 * a << 1.0 / (2.0 * a) << 1.8
        << QStringLiteral("; laws: rectangular (1 row)");
}

void TestMonteCarlo::laws()
{
    QFETCH(TCoverageRow, row);
    QFETCH(double, deviation);
    QFETCH(double, endpoint);
    QFETCH(double, density);
    QFETCH(double, kurtosis);
    QFETCH(QString, laws);

    const std::uint64_t draws = 2000000;
    const TMonteCarloResult result = Run_Monte_Carlo(Input(TRows{row}, 0.95, draws));
    QCOMPARE(result.status, MONTE_CARLO_DONE);
    const double u = row.value;
    const double m = static_cast<double>(draws);

    const double deviation_error = deviation * std::sqrt((kurtosis - 1.0) / (4.0 * m));
    QVERIFY2(std::fabs(result.standard_uncertainty / u - deviation) < 5.0 * deviation_error,
             qPrintable(QStringLiteral("u %1, expected %2 +- %3")
                            .arg(result.standard_uncertainty / u)
                            .arg(deviation)
                            .arg(5.0 * deviation_error)));
    QVERIFY(std::fabs(result.mean / u) < 5.0 * deviation / std::sqrt(m));

    const double tolerance = 5.0 * Quantile_Error(0.025, density, draws);
    QVERIFY2(std::fabs(result.high / u - endpoint) < tolerance,
             qPrintable(QStringLiteral("high %1 u, expected %2 +- %3")
                            .arg(result.high / u)
                            .arg(endpoint)
                            .arg(tolerance)));
    QVERIFY2(std::fabs(-result.low / u - endpoint) < tolerance,
             qPrintable(QStringLiteral("low %1 u, expected -%2 +- %3")
                            .arg(result.low / u)
                            .arg(endpoint)
                            .arg(tolerance)));
    QVERIFY2(Monte_Carlo_Text(result).endsWith(laws), qPrintable(Monte_Carlo_Text(result)));
}

void TestMonteCarlo::agreesWithAnIndependentSampler_data()
{
    QTest::addColumn<double>("probability");
    QTest::newRow("95 %") << 0.95;
    QTest::newRow("99 %") << 0.99;
}

// A small budget with every law, drawn by the program and by the test's own
// sampler: the same standard deviation and interval within their errors.
void TestMonteCarlo::agreesWithAnIndependentSampler()
{
    QFETCH(double, probability);
    const TRows rows{Row(0.00002, DISTRIBUTION_NORMAL, 6.0, true),       // a certificate's nu_eff
                     Row(0.00001, DISTRIBUTION_NORMAL, 5.0),             // observations
                     Row(0.000015, DISTRIBUTION_RECTANGULAR, 2.0, true), // reliable to 50 %
                     Row(0.000005, DISTRIBUTION_STEP, 8.0, true),
                     Row(0.000008, DISTRIBUTION_TRIANGULAR),
                     Row(-0.000006, DISTRIBUTION_U, 12.0, true),
                     Row(0.000005, DISTRIBUTION_NORMAL),
                     Row(0.000004, DISTRIBUTION_RECTANGULAR)};
    const std::size_t draws = 2000000;
    const TMonteCarloResult result = Run_Monte_Carlo(Input(rows, probability, draws));
    QCOMPARE(result.status, MONTE_CARLO_DONE);
    const TIndependentSample sample = Independent_Sample(rows, draws, 4711);

    const double deviation_error = std::sqrt(2.0) * Standard_Deviation_Error(sample);
    QVERIFY2(std::fabs(result.standard_uncertainty - sample.standard_deviation) <
                 5.0 * deviation_error,
             qPrintable(QStringLiteral("%1 against %2 +- %3")
                            .arg(result.standard_uncertainty)
                            .arg(sample.standard_deviation)
                            .arg(5.0 * deviation_error)));
    std::size_t low = 0;
    std::size_t high = 0;
    Independent_Ranks(draws, probability, &low, &high);
    for (const auto& [program, rank] :
         {std::pair<double, std::size_t>{result.low, low}, {result.high, high}})
    {
        const double independent = sample.sorted[rank];
        const double error = std::sqrt(2.0) * Order_Statistic_Error(sample.sorted, rank);
        QVERIFY2(std::fabs(program - independent) < 5.0 * error,
                 qPrintable(QStringLiteral("%1 against %2 +- %3")
                                .arg(program)
                                .arg(independent)
                                .arg(5.0 * error)));
    }
    QVERIFY2(Monte_Carlo_Text(result).endsWith(
                 QStringLiteral("; laws: t (2 rows), curvilinear trapezoid (2 rows), normal (1 "
                                "row), rectangular (1 row), triangular (1 row), arcsine (1 row); "
                                "ν not used in the draws: 1 U row")),
             qPrintable(Monte_Carlo_Text(result)));
}

// A t row with nu <= 2 has no finite variance: its draws still give the
// intervals, the text says that u is only the draws' own, and an adaptive
// run settles on the intervals without waiting for u, which never settles.
void TestMonteCarlo::tValuesThatHaveNoVariance()
{
    // t_1 (Cauchy) and t_2 alone, against their closed-form quantiles
    const double u = 0.00001;
    for (const double nu : {1.0, 2.0})
    {
        const TMonteCarloResult result =
            Run_Monte_Carlo(Input(TRows{Row(u, DISTRIBUTION_NORMAL, nu, true)}, 0.95, 2000000));
        QCOMPARE(result.status, MONTE_CARLO_DONE);
        QCOMPARE(result.laws.smallest_t_nu, nu);
        // t_1: tan(pi (p - 1/2)); t_2: (2p - 1) / sqrt(2 p (1 - p)) at p = 0.975
        const double endpoint =
            nu == 1.0 ? std::tan(Pi * 0.475) : 0.95 / std::sqrt(2.0 * 0.975 * 0.025);
        const double density = T_Density(endpoint, nu);
        const double tolerance = 5.0 * Quantile_Error(0.025, density, 2000000);
        QVERIFY2(std::fabs(result.high / u - endpoint) < tolerance,
                 qPrintable(QString::number(result.high / u)));
        QVERIFY2(std::fabs(-result.low / u - endpoint) < tolerance,
                 qPrintable(QString::number(result.low / u)));
        QVERIFY2(Monte_Carlo_Text(result).contains(
                     QStringLiteral(" µm (no finite variance: a t row has ν ≤ 2), 95 % interval")),
                 qPrintable(Monte_Carlo_Text(result)));
    }

    // a minor t_1.5 row beside a normal one: Uc = 0.010 µm, delta = 0.0005 µm
    const TRows rows{Row(0.0000098, DISTRIBUTION_NORMAL), Row(0.000002, DISTRIBUTION_NORMAL, 1.5)};
    TMonteCarloInput input = Input(rows, 0.95, 0);
    input.adaptive = true;
    const TMonteCarloResult result = Run_Monte_Carlo(input);
    QCOMPARE(result.status, MONTE_CARLO_DONE);
    QCOMPARE(result.tolerance, 0.0000005);
    QVERIFY(result.stable);
    QVERIFY2(result.draws < Maximum_Monte_Carlo_Draws / 4,
             qPrintable(QString::number(result.draws)));
    // stable to delta/5: the endpoints within delta of the test's own sampler
    const TIndependentSample sample = Independent_Sample(rows, 4000000, 99);
    std::size_t low = 0;
    std::size_t high = 0;
    Independent_Ranks(sample.sorted.size(), 0.95, &low, &high);
    QVERIFY2(std::fabs(result.high - sample.sorted[high]) < result.tolerance,
             qPrintable(QStringLiteral("%1 against %2").arg(result.high).arg(sample.sorted[high])));
    QVERIFY2(std::fabs(result.low - sample.sorted[low]) < result.tolerance,
             qPrintable(QStringLiteral("%1 against %2").arg(result.low).arg(sample.sorted[low])));

    // nu far below 1: draws beyond the range of a double are kept finite,
    // and the check still ends with intervals and a verdict
    const TMonteCarloResult tiny = Run_Monte_Carlo(
        Input(TRows{Row(u, DISTRIBUTION_NORMAL), Row(0.1 * u, DISTRIBUTION_NORMAL, 0.02),
                    Row(0.1 * u, DISTRIBUTION_NORMAL, 0.02)},
              0.95, 1000000));
    QCOMPARE(tiny.status, MONTE_CARLO_DONE);
    QVERIFY(!std::isnan(tiny.low) && !std::isnan(tiny.high));
    QVERIFY(tiny.low < 0.0 && tiny.high > 0.0);
    QVERIFY(!tiny.validated);
}

void TestMonteCarlo::numericalTolerance_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<double>("tolerance");

    // JCGM 101 7.9.2: value = c 10^l, c with `digits` digits, delta = 10^l / 2
    QTest::newRow("GUM H.1: 0.0317 µm") << 0.0317 << 2 << 0.0005;
    QTest::newRow("JCGM 101 9.2.2: 2.00") << 2.0 << 2 << 0.05;
    QTest::newRow("JCGM 101 9.2.4: 10.1") << 10.149 << 2 << 0.5;
    QTest::newRow("0.095 is 95 10^-3") << 0.095 << 2 << 0.0005;
    QTest::newRow("0.0996 rounds to 10 10^-2") << 0.0996 << 2 << 0.005;
    QTest::newRow("99.5 rounds to 10 10^1") << 99.5 << 2 << 5.0;
    QTest::newRow("a power of ten: 0.001") << 0.001 << 2 << 0.00005;
    QTest::newRow("a power of ten: 1000") << 1000.0 << 2 << 50.0;
    QTest::newRow("just below a power of ten") << 0.00099999 << 2 << 0.00005;
    QTest::newRow("negative") << -0.0317 << 2 << 0.0005;
    QTest::newRow("one digit") << 0.0317 << 1 << 0.005;
    QTest::newRow("three digits") << 0.0317 << 3 << 0.00005;
    QTest::newRow("zero") << 0.0 << 2 << 0.0;
}

void TestMonteCarlo::numericalTolerance()
{
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(double, tolerance);
    const double found = Numerical_Tolerance_Of(value, digits);
    QVERIFY2(found == tolerance || std::fabs(found / tolerance - 1.0) < 1.0e-12,
             qPrintable(QString::number(found, 'g', 17)));
    QVERIFY(std::isnan(Numerical_Tolerance_Of(HUGE_VAL, 2)));
}

void TestMonteCarlo::toleranceFromUc_data()
{
    QTest::addColumn<TRows>("rows");
    QTest::addColumn<double>("probability");
    QTest::addColumn<bool>("temperature");
    QTest::addColumn<QString>("expanded_text"); // U as the U line states it
    QTest::addColumn<QString>("tolerance_text");

    // Cases where U's last stated digit would give ten times delta: delta
    // follows Uc to two digits, whatever digits U is stated with.
    QTest::newRow("Uc 0.045 µm, 99 %: U 0.12 µm")
        << TRows{Row(0.000045, DISTRIBUTION_NORMAL)} << 0.99 << false << QStringLiteral("0.12")
        << QStringLiteral("δ = 0.0005 µm, from Uc to 2 digits");
    QTest::newRow("Uc 0.060 µm, 95.45 %: U 0.12 µm")
        << TRows{Row(0.00006, DISTRIBUTION_NORMAL)} << Default_Coverage_Probability << false
        << QStringLiteral("0.12") << QStringLiteral("δ = 0.0005 µm, from Uc to 2 digits");
    QTest::newRow("Uc 0.60 °C, 95.45 %: U 1.2 °C")
        << TRows{Row(0.6, DISTRIBUTION_RECTANGULAR)} << Default_Coverage_Probability << true
        << QStringLiteral("1.2") << QStringLiteral("δ = 0.005 °C, from Uc to 2 digits");
    // and one where both agree: the GUM example's
    QTest::newRow("Uc 0.032 µm, 95.45 %: U 0.063 µm")
        << TRows{Row(0.0000317, DISTRIBUTION_NORMAL)} << Default_Coverage_Probability << false
        << QStringLiteral("0.063") << QStringLiteral("δ = 0.0005 µm, from Uc to 2 digits");
}

void TestMonteCarlo::toleranceFromUc()
{
    QFETCH(TRows, rows);
    QFETCH(double, probability);
    QFETCH(bool, temperature);
    QFETCH(QString, expanded_text);
    QFETCH(QString, tolerance_text);

    TMonteCarloInput input = Input(rows, probability, 20000);
    input.temperature = temperature;
    QCOMPARE(Expanded_Uncertainty_Value_Text(input.law, temperature), expanded_text);
    const TMonteCarloResult result = Run_Monte_Carlo(input);
    QCOMPARE(result.status, MONTE_CARLO_DONE);
    const QString text = Monte_Carlo_Text(result);
    QVERIFY2(text.contains(QStringLiteral(", ") + tolerance_text + QStringLiteral(");")),
             qPrintable(text));
    // the verdict uses that delta
    QCOMPARE(result.validated,
             result.d_low <= result.tolerance && result.d_high <= result.tolerance);
}

void TestMonteCarlo::manySimilarRowsValidated()
{
    // 50 rectangular rows of 10 nm, one normal: the sum is all but Gaussian
    TRows rows(50, Row(0.00001, DISTRIBUTION_RECTANGULAR));
    rows.push_back(Row(0.00002, DISTRIBUTION_NORMAL));
    const TMonteCarloInput input = Input(rows, 0.95, 1000000);
    QCOMPARE(input.law.coverage_factor, 1.96);
    const TMonteCarloResult result = Run_Monte_Carlo(input);
    QCOMPARE(result.status, MONTE_CARLO_DONE);

    const double uc = input.law.uc;
    const double tolerance = 5.0 * Quantile_Error(0.025, 0.0584, result.draws);
    QVERIFY2(std::fabs(result.high / uc - 1.96) < tolerance,
             qPrintable(QString::number(result.high / uc)));
    QVERIFY2(std::fabs(-result.low / uc - 1.96) < tolerance,
             qPrintable(QString::number(result.low / uc)));

    // Uc = 0.0735 µm is 74 10^-3 µm to two digits: delta = 0.0005 µm (the
    // last digit of U = 0.14 µm would give ten times as much)
    QCOMPARE(Expanded_Uncertainty_Value_Text(input.law, false), QStringLiteral("0.14"));
    QCOMPARE(result.tolerance, 0.0000005);
    QCOMPARE(result.expanded, input.law.expanded);
    QCOMPARE(result.d_low, std::fabs(-result.expanded - result.low));
    QCOMPARE(result.d_high, std::fabs(result.expanded - result.high));
    QVERIFY(result.validated);
    QVERIFY(Monte_Carlo_Text(result).contains(QStringLiteral("; ±U validated (d_low = ")));
}

void TestMonteCarlo::dominantRectangularNotValidated()
{
    // one rectangular row of 100 nm and three small normal ones: the 95.45 %
    // interval is about +-1.66 Uc, well inside U = 2 Uc
    const TRows rows{Row(0.0001, DISTRIBUTION_RECTANGULAR), Row(0.00001, DISTRIBUTION_NORMAL),
                     Row(0.00001, DISTRIBUTION_NORMAL), Row(0.00001, DISTRIBUTION_NORMAL)};
    const TMonteCarloInput input = Input(rows, Default_Coverage_Probability, 1000000);
    QVERIFY(input.law.Is_Plain());
    const TMonteCarloResult result = Run_Monte_Carlo(input);
    QCOMPARE(result.status, MONTE_CARLO_DONE);
    QVERIFY(!result.validated);
    QVERIFY(result.d_low > result.tolerance);
    QVERIFY(result.d_high > result.tolerance);
    QVERIFY(result.high / input.law.uc < 1.75);
    QVERIFY(Monte_Carlo_Text(result).contains(QStringLiteral("; ±U not validated (d_low = ")));
}

void TestMonteCarlo::standardUncertaintyAgreesWithUc_data()
{
    QTest::addColumn<TRows>("rows");
    QTest::addColumn<double>("expected_factor"); // MC u / Uc

    QTest::newRow("every shape") << TRows{Row(0.00003, DISTRIBUTION_NORMAL),
                                          Row(0.00002, DISTRIBUTION_RECTANGULAR),
                                          Row(0.00004, DISTRIBUTION_TRIANGULAR),
                                          Row(-0.00001, DISTRIBUTION_U),
                                          Row(0.000015, DISTRIBUTION_STEP),
                                          Row(0.0, DISTRIBUTION_NORMAL)}
                                 << 1.0;
    QTest::newRow("an unknown distribution is drawn as Normal") << TRows{Row(0.00003, 7)} << 1.0;
    // JCGM 101: u t_nu has the standard deviation u sqrt(nu / (nu - 2))
    QTest::newRow("a row with nu 10")
        << TRows{Row(0.00003, DISTRIBUTION_NORMAL, 10.0)} << std::sqrt(10.0 / 8.0);
}

void TestMonteCarlo::standardUncertaintyAgreesWithUc()
{
    QFETCH(TRows, rows);
    QFETCH(double, expected_factor);

    TMonteCarloInput input = Input(rows, 0.95, 1000000);
    const TMonteCarloResult result = Run_Monte_Carlo(input);
    QCOMPARE(result.status, MONTE_CARLO_DONE);
    const double expected = expected_factor * input.law.uc;
    const double m = static_cast<double>(result.draws);
    // the standard error of a standard deviation is about u sqrt((kurtosis - 1) / 4M);
    // kurtosis 4 for t_10, at most 3 for the others
    const double error = expected * std::sqrt(3.0 / (4.0 * m));
    QVERIFY2(std::fabs(result.standard_uncertainty - expected) < 5.0 * error,
             qPrintable(QStringLiteral("%1 against %2 +- %3")
                            .arg(result.standard_uncertainty)
                            .arg(expected)
                            .arg(5.0 * error)));
    QVERIFY(std::fabs(result.mean) < 5.0 * expected / std::sqrt(m));
}

void TestMonteCarlo::sameSeedWhateverTheThreads_data()
{
    QTest::addColumn<bool>("adaptive");
    QTest::newRow("fixed M") << false;
    QTest::newRow("adaptive") << true;
}

void TestMonteCarlo::sameSeedWhateverTheThreads()
{
    QFETCH(bool, adaptive);
    const TRows rows{
        Row(0.0001, DISTRIBUTION_RECTANGULAR),  Row(0.00004, DISTRIBUTION_NORMAL),
        Row(0.00002, DISTRIBUTION_U),           Row(0.00004, DISTRIBUTION_TRIANGULAR),
        Row(0.00002, DISTRIBUTION_NORMAL, 6.0), Row(0.00002, DISTRIBUTION_RECTANGULAR, 8.0)};
    // M not a whole number of blocks, so the short last block is covered too
    TMonteCarloInput input = Input(rows, 0.95, 123457);
    input.adaptive = adaptive;
    // Uc = 0.12 µm, delta = 0.005 µm: the adaptive run stops after some
    // hundred thousand draws
    QCOMPARE(QString::number(input.law.uc * 1000.0, 'f', 2), QStringLiteral("0.12"));

    input.threads = 1;
    const TMonteCarloResult one = Run_Monte_Carlo(input);
    QCOMPARE(one.status, MONTE_CARLO_DONE);
    input.threads = 0; // every core
    const TMonteCarloResult every = Run_Monte_Carlo(input);
    input.threads = 3;
    const TMonteCarloResult three = Run_Monte_Carlo(input);
    Compare_Results(one, every);
    Compare_Results(one, three);

    // and another seed gives other draws
    input.seed += 1;
    const TMonteCarloResult other = Run_Monte_Carlo(input);
    QVERIFY(other.standard_uncertainty != one.standard_uncertainty);
}

void TestMonteCarlo::adaptiveStopsWhenStable()
{
    // Uc = 0.050 µm to two digits: delta = 0.0005 µm, the batches must agree
    // to 0.0001 µm
    const TRows rows{Row(0.00004, DISTRIBUTION_RECTANGULAR), Row(0.00003, DISTRIBUTION_NORMAL)};
    TMonteCarloInput input = Input(rows, Default_Coverage_Probability, 0);
    input.adaptive = true;
    QCOMPARE(input.law.uc, 0.00005);

    std::uint64_t last_done = 0;
    std::uint64_t last_planned = 0;
    bool rising = true;
    const TMonteCarloResult result = Run_Monte_Carlo(input,
                                                     [&](std::uint64_t done, std::uint64_t planned)
                                                     {
                                                         rising = rising && done >= last_done;
                                                         last_done = done;
                                                         last_planned = planned;
                                                     });
    QCOMPARE(result.status, MONTE_CARLO_DONE);
    QVERIFY(result.adaptive);
    QVERIFY(result.stable);
    const std::uint64_t block = Monte_Carlo_Block_Size(input.law.probability);
    QCOMPARE(block, std::uint64_t(10000));
    QCOMPARE(result.draws % block, std::uint64_t(0));
    QVERIFY(result.draws >= 2 * block);
    QVERIFY(result.draws < input.adaptive_limit);
    QVERIFY(rising);
    QCOMPARE(last_planned, last_done);
    QVERIFY(last_done >= result.draws);

    // stable to delta/5 means, for the endpoints, within delta of a long run
    TMonteCarloInput long_run = Input(rows, Default_Coverage_Probability, 10000000, 7);
    const TMonteCarloResult reference = Run_Monte_Carlo(long_run);
    QVERIFY(std::fabs(result.high - reference.high) < result.tolerance);
    QVERIFY(std::fabs(result.low - reference.low) < result.tolerance);
    QVERIFY(Monte_Carlo_Text(result).startsWith(
        QStringLiteral("Monte Carlo (adaptive, M = %1): ").arg(result.draws)));
}

void TestMonteCarlo::adaptiveLimit()
{
    // Uc = 0.035 µm to two digits: two batches cannot settle to 0.0001 µm
    const TRows rows{Row(0.0000345, DISTRIBUTION_NORMAL)};
    TMonteCarloInput input = Input(rows, Default_Coverage_Probability, 0);
    input.adaptive = true;
    input.adaptive_limit = 20000;
    const TMonteCarloResult result = Run_Monte_Carlo(input);
    QCOMPARE(result.status, MONTE_CARLO_DONE);
    QVERIFY(!result.stable);
    QCOMPARE(result.draws, std::uint64_t(20000));
    QVERIFY(Monte_Carlo_Text(result).startsWith(
        QStringLiteral("Monte Carlo (adaptive, M = 20000, the limit: not stable to δ/5): ")));

    // one batch is not enough to judge stability
    input.adaptive_limit = 19999;
    const TMonteCarloResult refused = Run_Monte_Carlo(input);
    QCOMPARE(refused.status, MONTE_CARLO_REFUSED);
    QCOMPARE(refused.message, QStringLiteral("the adaptive run needs a limit of at least two "
                                             "batches of 10000 draws for a 95.45 % interval"));
}

void TestMonteCarlo::histogramAndCurve()
{
    const TRows rows{Row(0.00003, DISTRIBUTION_NORMAL), Row(0.00001, DISTRIBUTION_NORMAL, 8.0)};
    TMonteCarloInput input = Input(rows, 0.95, 500000);
    input.histogram_bins = 80;
    input.curve_points = 101;
    const TMonteCarloResult result = Run_Monte_Carlo(input);
    QCOMPARE(result.status, MONTE_CARLO_DONE);

    const TMonteCarloHistogram& histogram = result.histogram;
    QCOMPARE(histogram.counts.size(), std::size_t(80));
    QCOMPARE(histogram.edges.size(), std::size_t(81));
    QCOMPARE(histogram.density.size(), std::size_t(80));
    std::uint64_t total = histogram.below + histogram.above;
    double area = 0.0;
    for (std::size_t i = 0; i < histogram.counts.size(); ++i)
    {
        QVERIFY(histogram.edges[i + 1] > histogram.edges[i]);
        total += histogram.counts[i];
        area += histogram.density[i] * (histogram.edges[i + 1] - histogram.edges[i]);
    }
    QCOMPARE(total, result.draws);
    // nearly all draws lie inside, and the interval lies well inside it
    QVERIFY(histogram.below + histogram.above <= result.draws / 500);
    QVERIFY(area > 0.998 && area <= 1.0 + 1.0e-12);
    QVERIFY(histogram.edges.front() < result.low && histogram.edges.back() > result.high);

    // the law of propagation's t (nu_eff) of Uc over the same span
    QVERIFY(std::isfinite(input.law.effective_degrees_of_freedom));
    QCOMPARE(result.curve.size(), std::size_t(101));
    QCOMPARE(result.curve.front().x, histogram.edges.front());
    QVERIFY(std::fabs(result.curve.back().x - histogram.edges.back()) < 1.0e-15);
    double curve_area = 0.0;
    for (std::size_t i = 1; i < result.curve.size(); ++i)
        curve_area += 0.5 * (result.curve[i].y + result.curve[i - 1].y) *
                      (result.curve[i].x - result.curve[i - 1].x);
    QVERIFY2(curve_area > 0.99 && curve_area < 1.01, qPrintable(QString::number(curve_area)));
    // the histogram follows the curve near the middle (sum of near-Gaussian rows)
    const std::size_t middle = histogram.counts.size() / 2;
    const double centre = 0.5 * (histogram.edges[middle] + histogram.edges[middle + 1]);
    const double peak = result.curve[result.curve.size() / 2].y;
    QVERIFY(std::fabs(centre) < 0.05 * input.law.uc);
    QVERIFY2(std::fabs(histogram.density[middle] / peak - 1.0) < 0.05,
             qPrintable(QString::number(histogram.density[middle] / peak)));

    // every draw the same value: nothing to draw
    const TMonteCarloResult zero =
        Run_Monte_Carlo(Input(TRows{Row(0.0, DISTRIBUTION_NORMAL)}, 0.95, 10000));
    QCOMPARE(zero.status, MONTE_CARLO_DONE);
    QVERIFY(zero.histogram.counts.empty());
    QVERIFY(zero.curve.empty());
    QCOMPARE(zero.low, 0.0);
    QCOMPARE(zero.high, 0.0);
    QVERIFY(zero.validated);
}

void TestMonteCarlo::cancelled()
{
    const TRows rows(20, Row(0.00001, DISTRIBUTION_NORMAL));

    // cancelled before it starts
    std::atomic<bool> cancel{true};
    TMonteCarloInput input = Input(rows, 0.95, 1000000);
    TMonteCarloResult result = Run_Monte_Carlo(input, TMonteCarloProgress(), &cancel);
    QCOMPARE(result.status, MONTE_CARLO_CANCELLED);
    QCOMPARE(result.draws, std::uint64_t(0));
    QCOMPARE(Monte_Carlo_Text(result), QStringLiteral("Monte Carlo: cancelled"));

    // cancelled at the first progress report of a long run: it stops within
    // the blocks under way, far from its 2 * 10^7 draws
    for (const bool adaptive : {false, true})
    {
        cancel = false;
        input = Input(rows, 0.95, Maximum_Monte_Carlo_Draws);
        input.adaptive = adaptive;
        input.threads = 2;
        std::uint64_t last_done = 0;
        result = Run_Monte_Carlo(
            input,
            [&](std::uint64_t done, std::uint64_t)
            {
                last_done = done;
                cancel = true;
            },
            &cancel);
        QCOMPARE(result.status, MONTE_CARLO_CANCELLED);
        QVERIFY(result.histogram.counts.empty());
        QVERIFY2(last_done < Maximum_Monte_Carlo_Draws / 10,
                 qPrintable(QString::number(last_done)));
    }
}

// The run that the report page starts: the same result as a call in place,
// progress reported from its thread, a cancel that stops it.
void TestMonteCarlo::runOnItsOwnThread()
{
    const TRows rows{Row(0.00001, DISTRIBUTION_RECTANGULAR),
                     Row(0.00002, DISTRIBUTION_NORMAL, 6.0)};
    const TMonteCarloInput input = Input(rows, 0.95, 200000);
    const TMonteCarloResult direct = Run_Monte_Carlo(input);

    std::atomic<int> notes{0};
    {
        TMonteCarloRun run(input, [&notes]() { ++notes; });
        run.Wait();
        QVERIFY(run.Finished());
        QCOMPARE(run.Draws_Done(), std::uint64_t(200000));
        Compare_Results(run.Result(), direct);
    }
    // at least the note of the end, and none after the run is gone
    QVERIFY(notes.load() >= 1);

    TMonteCarloInput long_input = Input(rows, 0.95, Maximum_Monte_Carlo_Draws);
    long_input.threads = 2;
    notes = 0;
    TMonteCarloRun cancelled(long_input, [&notes]() { ++notes; });
    cancelled.Cancel();
    const int notes_when_cancelled = notes.load();
    cancelled.Wait();
    QCOMPARE(cancelled.Result().status, MONTE_CARLO_CANCELLED);
    QVERIFY(cancelled.Draws_Done() < Maximum_Monte_Carlo_Draws);
    // a cancelled run says nothing more to the page that cancelled it (but
    // for a note already on its way), not even that it has ended
    QVERIFY(notes.load() <= notes_when_cancelled + 1);
}

void TestMonteCarlo::inputOfAReport()
{
    TReportSection gauge;
    gauge.component_name = QStringLiteral("Gauge");
    TReportRow scale;
    scale.name = QStringLiteral("Scale");
    scale.expression_type_text = QStringLiteral("Constant");
    scale.distribution_text = QStringLiteral("Rectangular");
    scale.distribution = DISTRIBUTION_RECTANGULAR;
    scale.value = 0.0003;
    scale.uncertainty_type_text = QStringLiteral("Type B");
    scale.uncertainty_type = UNCERTAINTY_TYPE_B;
    TReportRow repeat = scale;
    repeat.uncertainty_type_text = QStringLiteral("Type A");
    repeat.uncertainty_type = UNCERTAINTY_TYPE_A;
    repeat.name = QStringLiteral("Repeat");
    repeat.distribution_text = QStringLiteral("Normal");
    repeat.distribution = DISTRIBUTION_NORMAL;
    repeat.expression_type_text = QStringLiteral("Length Dependent");
    repeat.length_dependent = true;
    repeat.value = 0.0001;
    repeat.degrees_of_freedom = 4.0;
    gauge.rows = {scale, repeat};
    TReportSection variable = gauge;
    variable.is_variable = true;
    variable.rows[0].value = 1.0; // stands for a group item outside the group

    const TMonteCarloInput input = Report_Monte_Carlo_Input({variable, gauge}, 0.99, false, {});
    QCOMPARE(input.rows.size(), std::size_t(2));
    QCOMPARE(input.rows[0].distribution, int(DISTRIBUTION_RECTANGULAR));
    QCOMPARE(input.rows[0].value, 0.0003);
    QVERIFY(std::isinf(input.rows[0].degrees_of_freedom));
    QCOMPARE(input.rows[1].degrees_of_freedom, 4.0);
    QVERIFY(input.rows[1].length_dependent);
    QVERIFY(input.rows[0].type_b);
    QVERIFY(!input.rows[1].type_b);
    QVERIFY(input.law.valid);
    QCOMPARE(input.law.probability, 0.99);
    QCOMPARE(input.law.expanded, Calculate_Expanded_Uncertainty(input.rows, 0.99, {}).expanded);
    QVERIFY(!input.temperature);

    // a row without a value: no rows, and the law says why
    gauge.rows[1].valid = false;
    const TMonteCarloInput refused = Report_Monte_Carlo_Input({gauge}, 0.95, true, {});
    QVERIFY(refused.rows.empty());
    QVERIFY(!refused.law.valid);
    QVERIFY(refused.temperature);
    QCOMPARE(Run_Monte_Carlo(refused).message,
             QStringLiteral("no U to check: an item of the report cannot be evaluated"));
}

void TestMonteCarlo::refused_data()
{
    QTest::addColumn<TRows>("rows");
    QTest::addColumn<bool>("law_valid");
    QTest::addColumn<double>("probability");
    QTest::addColumn<qulonglong>("draws");
    QTest::addColumn<QString>("message");

    const TRows good{Row(0.00001, DISTRIBUTION_NORMAL)};
    QTest::newRow("no rows") << TRows{} << true << 0.95 << qulonglong(1000000)
                             << QStringLiteral("no contributor enters Uc");
    QTest::newRow("ERR in the report")
        << good << false << 0.95 << qulonglong(1000000)
        << QStringLiteral("no U to check: an item of the report cannot be evaluated");
    QTest::newRow("ERR in the report, so no rows")
        << TRows{} << false << 0.95 << qulonglong(1000000)
        << QStringLiteral("no U to check: an item of the report cannot be evaluated");
    QTest::newRow("a value that is not a number")
        << TRows{Row(0.00001, DISTRIBUTION_NORMAL), Row(HUGE_VAL, DISTRIBUTION_NORMAL)} << true
        << 0.95 << qulonglong(1000000) << QStringLiteral("a contribution is not a number");
    QTest::newRow("nu zero") << TRows{Row(0.00001, DISTRIBUTION_NORMAL, 0.0)} << true << 0.95
                             << qulonglong(1000000)
                             << QStringLiteral(
                                    "a contributor's degrees of freedom are not a positive number");
    QTest::newRow("Uc beyond the range of a double")
        << TRows{Row(1.0e300, DISTRIBUTION_NORMAL), Row(1.0e300, DISTRIBUTION_NORMAL)} << true
        << 0.95 << qulonglong(1000000) << QStringLiteral("Uc is not a finite number");
    QTest::newRow("too few draws for the tails")
        << good << true << 0.99 << qulonglong(9999)
        << QStringLiteral("M must be at least 10000 for a 99 % interval");
    QTest::newRow("too many draws")
        << good << true << 0.95 << qulonglong(Maximum_Monte_Carlo_Draws + 1)
        << QStringLiteral("M must be at most 20000000");
}

void TestMonteCarlo::refused()
{
    QFETCH(TRows, rows);
    QFETCH(bool, law_valid);
    QFETCH(double, probability);
    QFETCH(qulonglong, draws);
    QFETCH(QString, message);

    TMonteCarloInput input = Input(rows, probability, draws);
    if (!law_valid)
        input.law = Invalid_Expanded_Uncertainty(probability);
    bool progressed = false;
    const TMonteCarloResult result =
        Run_Monte_Carlo(input, [&](std::uint64_t, std::uint64_t) { progressed = true; });
    QCOMPARE(result.status, MONTE_CARLO_REFUSED);
    QCOMPARE(result.message, message);
    QCOMPARE(result.draws, std::uint64_t(0));
    QVERIFY(!progressed);
    QCOMPARE(Monte_Carlo_Text(result), QStringLiteral("Monte Carlo: ") + message);
}

void TestMonteCarlo::text_data()
{
    QTest::addColumn<bool>("temperature");
    QTest::addColumn<bool>("adaptive");
    QTest::addColumn<bool>("validated");
    QTest::addColumn<double>("tolerance"); // in the rows' unit
    QTest::addColumn<TMonteCarloLaws>("laws");
    QTest::addColumn<double>("deviation"); // u, µm or degrees C
    QTest::addColumn<QString>("text");

    TMonteCarloLaws gum;
    gum.t = 4;
    gum.trapezoid = 2;
    gum.smallest_t_nu = 5.0;
    TMonteCarloLaws heavy;
    heavy.t = 1;
    heavy.smallest_t_nu = 2.0;
    heavy.triangular = 2;
    heavy.triangular_unused_nu = 2;
    heavy.arcsine = 1;
    heavy.arcsine_unused_nu = 1;
    heavy.normal = 3;

    QTest::newRow("linear, validated")
        << false << false << true << 0.0000005 << TMonteCarloLaws() << 32.1
        << QStringLiteral("Monte Carlo (M = 1000000): u = 0.0321 µm, 95.45 % interval [-0.0642, "
                          "0.0643] µm (shortest [-0.0641, 0.0644] µm); ±U validated (d_low = "
                          "0.0002 µm, d_high = 0.0001 µm, δ = 0.0005 µm, from Uc to 2 digits)");
    QTest::newRow("temperature, adaptive, not validated")
        << true << true << false << 0.005 << TMonteCarloLaws() << 32.1
        << QStringLiteral("Monte Carlo (adaptive, M = 1000000): u = 32.100 °C, 95.45 % interval "
                          "[-64.200, 64.300] °C (shortest [-64.100, 64.400] °C); ±U not validated "
                          "(d_low = 0.200 °C, d_high = 0.100 °C, δ = 0.005 °C, from Uc to 2 "
                          "digits)");
    QTest::newRow("the laws of the GUM example")
        << false << false << false << 0.0000005 << gum << 32.1
        << QStringLiteral("Monte Carlo (M = 1000000): u = 0.0321 µm, 95.45 % interval [-0.0642, "
                          "0.0643] µm (shortest [-0.0641, 0.0644] µm); ±U not validated (d_low = "
                          "0.0002 µm, d_high = 0.0001 µm, δ = 0.0005 µm, from Uc to 2 digits); "
                          "laws: t (4 rows), curvilinear trapezoid (2 rows)");
    QTest::newRow("no finite variance, unused nu")
        << false << false << true << 0.0000005 << heavy << 32.1
        << QStringLiteral("Monte Carlo (M = 1000000): u = 0.0321 µm (no finite variance: a t row "
                          "has ν ≤ 2), 95.45 % interval [-0.0642, 0.0643] µm (shortest [-0.0641, "
                          "0.0644] µm); ±U validated (d_low = 0.0002 µm, d_high = 0.0001 µm, δ = "
                          "0.0005 µm, from Uc to 2 digits); laws: t (1 row), normal (3 rows), "
                          "triangular (2 rows), arcsine (1 row); ν not used in the draws: 2 "
                          "Triangular rows, 1 U row");
    QTest::newRow("u not finite")
        << false << false << true << 0.0000005 << heavy << HUGE_VAL
        << QStringLiteral("Monte Carlo (M = 1000000): u not finite (no finite variance: a t row "
                          "has ν ≤ 2), 95.45 % interval [-0.0642, 0.0643] µm (shortest [-0.0641, "
                          "0.0644] µm); ±U validated (d_low = 0.0002 µm, d_high = 0.0001 µm, δ = "
                          "0.0005 µm, from Uc to 2 digits); laws: t (1 row), normal (3 rows), "
                          "triangular (2 rows), arcsine (1 row); ν not used in the draws: 2 "
                          "Triangular rows, 1 U row");
}

void TestMonteCarlo::text()
{
    QFETCH(bool, temperature);
    QFETCH(bool, adaptive);
    QFETCH(bool, validated);
    QFETCH(double, tolerance);
    QFETCH(TMonteCarloLaws, laws);
    QFETCH(double, deviation);
    QFETCH(QString, text);

    // a result as the run leaves it, in mm (or degrees C)
    const double unit = temperature ? 1.0 : 1.0e-6;
    TMonteCarloResult result;
    result.status = MONTE_CARLO_DONE;
    result.temperature = temperature;
    result.adaptive = adaptive;
    result.draws = 1000000;
    result.standard_uncertainty = deviation * unit;
    result.low = -64.2 * unit;
    result.high = 64.3 * unit;
    result.shortest_low = -64.1 * unit;
    result.shortest_high = 64.4 * unit;
    result.d_low = 0.2 * unit;
    result.d_high = 0.1 * unit;
    result.tolerance = tolerance;
    result.validated = validated;
    result.laws = laws;
    QCOMPARE(Monte_Carlo_Text(result), text);
}

void TestMonteCarlo::correlatedRowsThroughTheCopula_data()
{
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("second");
    QTest::addColumn<int>("second_law");
    QTest::addColumn<double>("r");
    // the Pearson correlation the copula gives the two contributions' inputs:
    // r for two normal rows; for a Normal and a Rectangular row
    // corr(Z1, 2 Phi(Z2) - 1) = (2 r E phi(Z2)) / sqrt(1/3) = r sqrt(3/pi)
    QTest::addColumn<double>("pearson");
    QTest::newRow("r = 0.5") << 1.0 << 2.0 << int(DISTRIBUTION_NORMAL) << 0.5 << 0.5;
    QTest::newRow("r = 0.5, negative sensitivity")
        << 1.0 << -2.0 << int(DISTRIBUTION_NORMAL) << 0.5 << 0.5;
    QTest::newRow("r = 1") << 1.0 << 2.0 << int(DISTRIBUTION_NORMAL) << 1.0 << 1.0;
    QTest::newRow("r = -1") << 1.0 << 2.0 << int(DISTRIBUTION_NORMAL) << -1.0 << -1.0;
    QTest::newRow("rectangular, r = 0.5")
        << 1.0 << 1.0 << int(DISTRIBUTION_RECTANGULAR) << 0.5 << 0.5 * std::sqrt(3.0 / Pi);
    QTest::newRow("rectangular, r = -1")
        << 1.0 << 1.0 << int(DISTRIBUTION_RECTANGULAR) << -1.0 << -std::sqrt(3.0 / Pi);
}

void TestMonteCarlo::correlatedRowsThroughTheCopula()
{
    QFETCH(double, first);
    QFETCH(double, second);
    QFETCH(int, second_law);
    QFETCH(double, r);
    QFETCH(double, pearson);

    TMonteCarloInput input;
    input.rows = {Row(first, DISTRIBUTION_NORMAL), Row(second, second_law),
                  Row(0.5, DISTRIBUTION_U)};
    input.correlations = {{0, 1, r}};
    input.law = Calculate_Expanded_Uncertainty(input.rows, 0.95, input.correlations);
    input.draws = 1000000;
    const TMonteCarloResult result = Run_Monte_Carlo(input);
    QCOMPARE(result.status, MONTE_CARLO_DONE);
    QVERIFY(Monte_Carlo_Text(result).endsWith(
        QStringLiteral("; correlated rows drawn through a Gaussian copula: 2 rows")));

    // the law of propagation's uc
    const double uc2 = first * first + second * second + 0.25 + 2.0 * r * first * second;
    QVERIFY(std::fabs(input.law.uc - std::sqrt(uc2)) < 1e-14);

    // The draws' variance is that of the sum with the copula's Pearson
    // correlation; the correlation the sample drew is read back from it,
    // rho = (s^2 - v1^2 - v2^2 - v3^2) / (2 v1 v2). Standard errors as for a
    // normal sum, var(s^2) = 2 sigma^4 / M (the sums here are no more
    // heavy-tailed than that, so the bound is not too tight).
    const double sigma2 = first * first + second * second + 0.25 + 2.0 * pearson * first * second;
    const double m = static_cast<double>(result.draws);
    const double s2 = result.standard_uncertainty * result.standard_uncertainty;
    const double error_s2 = std::sqrt(2.0 / m) * sigma2;
    const double drawn = (s2 - first * first - second * second - 0.25) / (2.0 * first * second);
    const double error_rho = error_s2 / (2.0 * std::fabs(first * second));
    QVERIFY2(
        std::fabs(drawn - pearson) < 5.0 * error_rho,
        qPrintable(QStringLiteral("%1 against %2 (se %3)").arg(drawn).arg(pearson).arg(error_rho)));
    const double error_u = std::sqrt(sigma2) / std::sqrt(2.0 * m);
    QVERIFY(std::fabs(result.standard_uncertainty - std::sqrt(sigma2)) < 5.0 * error_u);
    // normal rows: the Monte Carlo u is uc
    if (second_law == DISTRIBUTION_NORMAL)
        QVERIFY(std::fabs(result.standard_uncertainty - input.law.uc) < 5.0 * error_u);
}

void TestMonteCarlo::zeroCoefficientDrawsAsWithout()
{
    TMonteCarloInput input;
    input.rows = {Row(1.0, DISTRIBUTION_NORMAL), Row(2.0, DISTRIBUTION_RECTANGULAR),
                  Row(0.5, DISTRIBUTION_NORMAL, 8.0)};
    input.law = Calculate_Expanded_Uncertainty(input.rows, 0.95, {});
    input.draws = 100000;
    const TMonteCarloResult without = Run_Monte_Carlo(input);
    input.correlations = {{0, 1, 0.0}};
    const TMonteCarloResult with_zero = Run_Monte_Carlo(input);
    Compare_Results(without, with_zero);
    QCOMPARE(Monte_Carlo_Text(with_zero), Monte_Carlo_Text(without));
}

QTEST_GUILESS_MAIN(TestMonteCarlo)
#include "tst_montecarlo.moc"
