// The validation suite: the budgets of examples/ reproduce the numbers their
// references publish, through the same report and Monte Carlo calls as the
// editor and strovel-report. Where a test needs more digits than are
// published, they are worked out here (a closed form, a convolution, the
// variance of each law) and the program's value must round to the published
// figure at its own precision. docs/VALIDATION.md tabulates these numbers.

#include "coverage.h"
#include "independent_sampler.h"
#include "montecarlo.h"
#include "reportsummary.h"
#include "reportworkflow.h"
#include "strovel.h"

#include <QtTest>

#include <boost/math/distributions/normal.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace
{

const QString examples = QStringLiteral(STROVEL_EXAMPLES);

// The report of a file's only group at the end of its reporting range, as
// strovel-report makes it, with the correlation coefficients the file states
// or, for a comparison, without them; `correlations` receives the file's.
bool Example_Report(const QString& file, TReportResult* result, bool with_correlations,
                    std::vector<TCorrelation>* correlations)
{
    TBudget budget;
    std::vector<TVariable> variables;
    std::vector<TReportGroup> groups;
    TUserInput input;
    std::vector<TCorrelation> stated;
    if (!budget.Load_Budget(examples + QLatin1Char('/') + file, &variables, &groups, &input,
                            &stated) ||
        groups.size() != 1)
        return false;
    TReportWorkflow workflow(budget);
    TReportRequest request;
    request.group_name = groups.front().name;
    request.group_items = groups.front().items;
    request.user_variables = variables;
    request.user_input = input;
    request.end = input.report_end;
    request.increment = input.report_increment;
    if (with_correlations)
        request.correlations = stated;
    if (correlations)
        *correlations = stated;
    *result = workflow.Report(request);
    return result->Exportable();
}

bool Example_Report(const QString& file, TReportResult* result)
{
    return Example_Report(file, result, true, nullptr);
}

// A value in µm with the published number of decimals.
QString Micrometres(double millimetres, int decimals)
{
    return QString::number(millimetres * 1000.0, 'f', decimals);
}

// The variance of a row's law, from the laws' formulas: u^2 nu/(nu - 2) for
// t, a^2/3 + d^2/9 for the trapezoid with a = sqrt(3) u and d = R a, R the
// reliability 1/sqrt(2 nu) (at most 1); u^2 for the others.
double Law_Variance(const TCoverageRow& row)
{
    const double u = row.value;
    const double nu = row.degrees_of_freedom;
    if (!std::isfinite(nu))
        return u * u;
    if (row.distribution == DISTRIBUTION_NORMAL)
        return u * u * nu / (nu - 2.0);
    if (row.distribution == DISTRIBUTION_RECTANGULAR || row.distribution == DISTRIBUTION_STEP)
    {
        const double a = std::sqrt(3.0) * u;
        const double d = a * std::min(1.0, 1.0 / std::sqrt(2.0 * nu));
        return a * a / 3.0 + d * d / 9.0;
    }
    return u * u;
}

// The upper end of a law's symmetric 95 % interval and its density there.
struct TEndpoint
{
    double value = 0.0;
    double density = 0.0;
};

// JCGM 101 9.2.2: the sum of four standard normals, N(0, 4).
TEndpoint Normal_Sum_Endpoint()
{
    const boost::math::normal_distribution<double> normal(0.0, 2.0);
    const double value = boost::math::quantile(normal, 0.975);
    return {value, boost::math::pdf(normal, value)};
}

// JCGM 101 9.2.3: four rectangulars on [-sqrt(3), sqrt(3)], 2 sqrt(3) (S - 2)
// with S the Irwin-Hall sum of four uniforms on [0, 1]; on [3, 4] its upper
// tail is (4 - s)^4 / 24 and its density (4 - s)^3 / 6.
TEndpoint Rectangular_Sum_Endpoint()
{
    const double s = 4.0 - std::pow(24.0 * 0.025, 0.25);
    const double scale = 2.0 * std::sqrt(3.0);
    return {scale * (s - 2.0), std::pow(4.0 - s, 3.0) / 6.0 / scale};
}

// JCGM 101 9.2.4: N(0, 3) plus a rectangular on [-A, A], A = 10 sqrt(3):
// F(y) = sigma / (2 A) [G((y + A) / sigma) - G((y - A) / sigma)] with
// G(z) = z Phi(z) + phi(z), the integral of Phi; solved by bisection.
TEndpoint Mixed_Sum_Endpoint()
{
    const boost::math::normal_distribution<double> standard;
    const double sigma = std::sqrt(3.0);
    const double a = 10.0 * std::sqrt(3.0);
    const auto g = [&](double z)
    { return z * boost::math::cdf(standard, z) + boost::math::pdf(standard, z); };
    const auto cdf = [&](double y)
    { return sigma / (2.0 * a) * (g((y + a) / sigma) - g((y - a) / sigma)); };
    double low = 0.0;
    double high = a + 10.0 * sigma;
    for (int i = 0; i < 200; ++i)
    {
        const double middle = 0.5 * (low + high);
        (cdf(middle) < 0.975 ? low : high) = middle;
    }
    const double y = 0.5 * (low + high);
    const double density = (boost::math::cdf(standard, (y + a) / sigma) -
                            boost::math::cdf(standard, (y - a) / sigma)) /
                           (2.0 * a);
    return {y, density};
}

double Quantile_Error(double tail, double density, std::uint64_t draws)
{
    return std::sqrt(tail * (1.0 - tail) / static_cast<double>(draws)) / density;
}

} // namespace

Q_DECLARE_METATYPE(std::function<TEndpoint()>)

class TestValidation : public QObject
{
    Q_OBJECT

private slots:
    void gumEndGauge();
    void gumEndGaugeMonteCarlo();
    void jcgm101Additive_data();
    void jcgm101Additive();
    void gumResistorsInSeries();
};

// JCGM 100:2008 (GUM) H.1: the end gauge of 50 mm against a reference gauge.
void TestValidation::gumEndGauge()
{
    TReportResult report;
    QVERIFY(Example_Report(QStringLiteral("gum_end_gauge_50mm.strovel"), &report));
    QCOMPARE(report.length, 50.0);
    const TMonteCarloInput input = Report_Monte_Carlo_Input(report.sections, 0.99, false, {});
    const TExpandedUncertainty& law = input.law;
    QVERIFY(law.valid);
    // u_c = 32 nm, 31.7 nm unrounded
    QCOMPARE(QString::number(law.uc * 1.0e6, 'f', 0), QStringLiteral("32"));
    QCOMPARE(QString::number(law.uc * 1.0e6, 'f', 1), QStringLiteral("31.7"));
    // nu_eff = 16.7, truncated to 16; k = t_99(16) = 2.92
    QCOMPARE(QString::number(law.effective_degrees_of_freedom_unrounded, 'f', 1),
             QStringLiteral("16.7"));
    QCOMPARE(law.effective_degrees_of_freedom, 16.0);
    QCOMPARE(QString::number(law.coverage_factor, 'f', 2), QStringLiteral("2.92"));
    // U_99 = 92.5 nm from the unrounded u_c (93 nm from the rounded 32 nm)
    QCOMPARE(QString::number(law.expanded * 1.0e6, 'f', 1), QStringLiteral("92.5"));
}

// JCGM 101:2008 9.5 treats the same measurement by propagating
// distributions: t for the certificate and the three comparator effects,
// curvilinear trapezoids for the two differences whose limits GUM H.1 gives
// as reliable to 10 % and 50 %. Its model has product terms that a budget
// table has not (its u = 36 nm), so the check is that the program draws
// those laws for the rows, and that its 99 % interval then comes out about
// as wide as U, as 9.5 finds ([745, 932] nm about 838 nm against
// [745, 931] nm).
void TestValidation::gumEndGaugeMonteCarlo()
{
    TReportResult report;
    QVERIFY(Example_Report(QStringLiteral("gum_end_gauge_50mm.strovel"), &report));
    TMonteCarloInput input = Report_Monte_Carlo_Input(report.sections, 0.99, false, {});
    const TMonteCarloResult result = Run_Monte_Carlo(input);
    QCOMPARE(result.status, MONTE_CARLO_DONE);
    QCOMPARE(result.draws, Default_Monte_Carlo_Draws);
    const QString text = Monte_Carlo_Text(result);
    QVERIFY2(text.endsWith(QStringLiteral("; laws: t (4 rows), curvilinear trapezoid (2 rows)")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("δ = 0.0005 µm, from Uc to 2 digits")), qPrintable(text));

    // the standard deviation of the sum of those laws
    double variance = 0.0;
    for (const TCoverageRow& row : input.rows)
        variance += Law_Variance(row);
    const TIndependentSample sample = Independent_Sample(input.rows, result.draws, 1958);
    const double deviation_error = Standard_Deviation_Error(sample);
    QVERIFY2(std::fabs(result.standard_uncertainty - std::sqrt(variance)) < 5.0 * deviation_error,
             qPrintable(QStringLiteral("%1 nm against %2 nm")
                            .arg(result.standard_uncertainty * 1.0e6)
                            .arg(std::sqrt(variance) * 1.0e6)));

    // the interval against the test's own draws of the same laws
    std::size_t low = 0;
    std::size_t high = 0;
    Independent_Ranks(sample.sorted.size(), 0.99, &low, &high);
    for (const auto& [program, rank] :
         {std::pair<double, std::size_t>{result.low, low}, {result.high, high}})
    {
        const double error = std::sqrt(2.0) * Order_Statistic_Error(sample.sorted, rank);
        QVERIFY2(std::fabs(program - sample.sorted[rank]) < 5.0 * error,
                 qPrintable(QStringLiteral("%1 nm against %2 nm")
                                .arg(program * 1.0e6)
                                .arg(sample.sorted[rank] * 1.0e6)));
    }

    // about as wide as U = 92.5 nm: within 6 %, where drawing the two
    // differences as rectangulars and the Type B rows as Gaussians made it
    // 12 % narrower (+-81 nm)
    const double u = input.law.expanded;
    QVERIFY2(std::fabs(result.high / u - 1.0) < 0.06 && std::fabs(-result.low / u - 1.0) < 0.06,
             qPrintable(text));
}

void TestValidation::jcgm101Additive_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("decimals"); // as published
    QTest::addColumn<QString>("law_u");
    QTest::addColumn<QString>("law_endpoint");
    QTest::addColumn<QString>("monte_carlo_u");
    QTest::addColumn<QString>("monte_carlo_endpoint");
    QTest::addColumn<std::function<TEndpoint()>>("exact");
    QTest::addColumn<bool>("validated"); // the program's verdict with delta from Uc

    QTest::newRow("9.2.2, four normal inputs")
        << QStringLiteral("jcgm101_9_2_2_additive_normal.strovel") << 2 << QStringLiteral("2.00")
        << QStringLiteral("3.92") << QStringLiteral("2.00") << QStringLiteral("3.92")
        << std::function<TEndpoint()>(Normal_Sum_Endpoint) << true;
    QTest::newRow("9.2.3, four rectangular inputs")
        << QStringLiteral("jcgm101_9_2_3_additive_rectangular.strovel") << 2
        << QStringLiteral("2.00") << QStringLiteral("3.92") << QStringLiteral("2.00")
        << QStringLiteral("3.88") << std::function<TEndpoint()>(Rectangular_Sum_Endpoint) << true;
    QTest::newRow("9.2.4, a dominant rectangular input")
        << QStringLiteral("jcgm101_9_2_4_additive_mixed.strovel") << 1 << QStringLiteral("10.1")
        << QStringLiteral("19.9") << QStringLiteral("10.1") << QStringLiteral("17.0")
        << std::function<TEndpoint()>(Mixed_Sum_Endpoint) << false;
}

// JCGM 101:2008 9.2: Y = X1 + X2 + X3 + X4, the 95 % probabilistically
// symmetric intervals of the law of propagation and of Monte Carlo.
void TestValidation::jcgm101Additive()
{
    QFETCH(QString, file);
    QFETCH(int, decimals);
    QFETCH(QString, law_u);
    QFETCH(QString, law_endpoint);
    QFETCH(QString, monte_carlo_u);
    QFETCH(QString, monte_carlo_endpoint);
    QFETCH(std::function<TEndpoint()>, exact);
    QFETCH(bool, validated);

    TReportResult report;
    QVERIFY(Example_Report(file, &report));
    TMonteCarloInput input = Report_Monte_Carlo_Input(report.sections, 0.95, false, {});
    QVERIFY(input.law.valid);
    QCOMPARE(input.rows.size(), std::size_t(4));
    QCOMPARE(Micrometres(input.law.uc, decimals), law_u);
    QCOMPARE(Micrometres(input.law.expanded, decimals), law_endpoint);

    // enough draws that the published digits do not hang on the seed's luck
    input.draws = 10000000;
    const TMonteCarloResult result = Run_Monte_Carlo(input);
    QCOMPARE(result.status, MONTE_CARLO_DONE);
    QCOMPARE(Micrometres(result.standard_uncertainty, decimals), monte_carlo_u);
    QCOMPARE(Micrometres(result.high, decimals), monte_carlo_endpoint);
    QCOMPARE(Micrometres(-result.low, decimals), monte_carlo_endpoint);
    // and the check's text states them so
    const QString text = Monte_Carlo_Text(result);
    QVERIFY2(text.contains(QStringLiteral("u = %1 µm, 95 % interval [-%2, %2] µm")
                               .arg(monte_carlo_u, monte_carlo_endpoint)),
             qPrintable(text));
    QCOMPARE(result.validated, validated);

    // the endpoints within five standard errors of the exact ones
    const TEndpoint endpoint = exact();
    const double tolerance = 5.0 * Quantile_Error(0.025, endpoint.density, result.draws);
    QVERIFY2(std::fabs(result.high * 1000.0 - endpoint.value) < tolerance &&
                 std::fabs(-result.low * 1000.0 - endpoint.value) < tolerance,
             qPrintable(QStringLiteral("[%1, %2] µm against +-%3 +- %4")
                            .arg(result.low * 1000.0)
                            .arg(result.high * 1000.0)
                            .arg(endpoint.value)
                            .arg(tolerance)));
}

// JCGM 100:2008 (GUM) 5.2.2 Note 1: ten 1000 ohm resistors calibrated
// against the same standard (u(Rs) = 100 mohm) in series; r(Ri, Rj) = +1
// gives u_c = 10 x 100 mohm = 1 ohm, Eq. (10) without it 0.32 ohm. One ohm of
// the model is read as 1 µm. The file states the 45 coefficients in its
// Correlations element.
void TestValidation::gumResistorsInSeries()
{
    const QString file = QStringLiteral("gum_5_2_2_resistors_in_series.strovel");
    std::vector<TCorrelation> every_pair;
    for (int i = 1; i <= 10; ++i)
        for (int j = i + 1; j <= 10; ++j)
            every_pair.push_back({QStringLiteral("Resistors - R%1").arg(i),
                                  QStringLiteral("Resistors - R%1").arg(j), 1.0});

    TReportResult report;
    std::vector<TCorrelation> stated;
    QVERIFY(Example_Report(file, &report, true, &stated));
    QVERIFY(stated == every_pair);
    QCOMPARE(report.correlations.size(), std::size_t(45));
    double uc = 0.0;
    QVERIFY(Combined_Uncertainty(report.sections, report.correlations, &uc));
    // u_c(R_ref) = 1 ohm
    QCOMPARE(QString::number(uc * 1000.0, 'f', 2), QStringLiteral("1.00"));
    QCOMPARE(Uc_Line_Text(report.sections, report.length, report.correlations),
             QStringLiteral("Uc at length 100.000 mm: 0.0010 mm"));
    QCOMPARE(Expanded_Uncertainty_Text(report.sections, Row_Degrees_Of_Freedom,
                                       Default_Coverage_Probability, report.length, false,
                                       report.correlations),
             QStringLiteral("U (k = 2, with correlations) at length 100.000 mm: 2.0 µm"));

    // without the correlation, Eq. (10): sqrt(10) x 100 mohm = 0.32 ohm
    TReportResult plain;
    QVERIFY(Example_Report(file, &plain, false, nullptr));
    QVERIFY(Combined_Uncertainty(plain.sections, {}, &uc));
    QCOMPARE(QString::number(uc * 1000.0, 'f', 2), QStringLiteral("0.32"));

    // the ten rows drawn as one through the copula: u = 1 ohm within 5 se
    TMonteCarloInput input =
        Report_Monte_Carlo_Input(report.sections, 0.95, false, report.correlations);
    const TMonteCarloResult check = Run_Monte_Carlo(input);
    QCOMPARE(check.status, MONTE_CARLO_DONE);
    QCOMPARE(check.laws.copula, 10);
    const double se = 0.001 / std::sqrt(2.0 * static_cast<double>(check.draws));
    QVERIFY(std::fabs(check.standard_uncertainty - 0.001) < 5.0 * se);
    QVERIFY(check.validated);
}

QTEST_GUILESS_MAIN(TestValidation)
#include "tst_validation.moc"
