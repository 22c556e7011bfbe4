// The Monte Carlo check of the law of propagation: intervals of known laws,
// the JCGM 101 validation of +-U, reproducibility whatever the number of
// threads, the adaptive stop, cancelling and the refused inputs. Statistical
// tests run with fixed seeds and tolerances of several standard errors of M.

#include "coverage.h"
#include "montecarlo.h"
#include "strovel.h"

#include <QtTest>

#include <atomic>
#include <cmath>
#include <vector>

namespace
{

const double infinite = Infinite_Degrees_Of_Freedom;
const double Pi = 3.14159265358979323846;

TCoverageRow Row(double value, int distribution, double degrees_of_freedom = infinite)
{
    TCoverageRow row;
    row.value = value;
    row.distribution = distribution;
    row.degrees_of_freedom = degrees_of_freedom;
    return row;
}

using TRows = std::vector<TCoverageRow>;

TMonteCarloInput Input(const TRows& rows, double probability, std::uint64_t draws,
                       std::uint64_t seed = 20260615)
{
    TMonteCarloInput input;
    input.rows = rows;
    input.law = Calculate_Expanded_Uncertainty(rows, probability);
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

class TestMonteCarlo : public QObject
{
    Q_OBJECT

private slots:
    void intervals_data();
    void intervals();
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
    // t with 5 degrees of freedom scaled by u: u t_5, whatever the shape
    QTest::newRow("one row with nu 5")
        << TRows{Row(u, DISTRIBUTION_RECTANGULAR, 5.0)} << 0.95 << 2.570582 << 0.0242;
    // a Type B row's nu (a reliability of 50 %) leaves its shape as it is
    TCoverageRow type_b = Row(u, DISTRIBUTION_RECTANGULAR, 2.0);
    type_b.type_b = true;
    QTest::newRow("one Type B rectangular row with nu 2")
        << TRows{type_b} << 0.95 << 1.645448 << 1.0 / (2.0 * std::sqrt(3.0));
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

    // U = 0.14 µm is stated to 0.01 µm: delta = 0.005 µm
    QCOMPARE(Expanded_Uncertainty_Value_Text(input.law, false), QStringLiteral("0.14"));
    QCOMPARE(result.tolerance, 0.000005);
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
    const TRows rows{Row(0.00005, DISTRIBUTION_RECTANGULAR), Row(0.00002, DISTRIBUTION_NORMAL),
                     Row(0.00001, DISTRIBUTION_U), Row(0.00002, DISTRIBUTION_TRIANGULAR),
                     Row(0.00001, DISTRIBUTION_NORMAL, 6.0)};
    // M not a whole number of blocks, so the short last block is covered too
    TMonteCarloInput input = Input(rows, 0.95, 123457);
    input.adaptive = adaptive;
    // U = 0.12 µm: the adaptive run stops after some hundred thousand draws
    QCOMPARE(Expanded_Uncertainty_Value_Text(input.law, false), QStringLiteral("0.12"));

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
    // U = 0.10 µm is stated to 0.01 µm: the batches must agree to 0.001 µm
    const TRows rows{Row(0.00004, DISTRIBUTION_RECTANGULAR), Row(0.00003, DISTRIBUTION_NORMAL)};
    TMonteCarloInput input = Input(rows, Default_Coverage_Probability, 0);
    input.adaptive = true;
    QCOMPARE(Expanded_Uncertainty_Value_Text(input.law, false), QStringLiteral("0.10"));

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
    // U = 0.069 µm is stated to 0.001 µm: two batches cannot settle to 0.0002 µm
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
    scale.value = 0.0003;
    scale.uncertainty_type_text = QStringLiteral("Type B");
    TReportRow repeat = scale;
    repeat.uncertainty_type_text = QStringLiteral("Type A");
    repeat.name = QStringLiteral("Repeat");
    repeat.distribution_text = QStringLiteral("Normal");
    repeat.expression_type_text = QStringLiteral("Length Dependent");
    repeat.value = 0.0001;
    repeat.degrees_of_freedom = 4.0;
    gauge.rows = {scale, repeat};
    TReportSection variable = gauge;
    variable.is_variable = true;
    variable.rows[0].value = 1.0; // stands for a group item outside the group

    const TMonteCarloInput input = Report_Monte_Carlo_Input({variable, gauge}, 0.99, false);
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
    QCOMPARE(input.law.expanded, Calculate_Expanded_Uncertainty(input.rows, 0.99).expanded);
    QVERIFY(!input.temperature);

    // a row without a value: no rows, and the law says why
    gauge.rows[1].valid = false;
    const TMonteCarloInput refused = Report_Monte_Carlo_Input({gauge}, 0.95, true);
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
    QTest::addColumn<QString>("text");

    QTest::newRow("linear, validated")
        << false << false << true << 0.0000005
        << QStringLiteral("Monte Carlo (M = 1000000): u = 0.0321 µm, 95.45 % interval [-0.0642, "
                          "0.0643] µm (shortest [-0.0641, 0.0644] µm); ±U validated (d_low = "
                          "0.0002 µm, d_high = 0.0001 µm, δ = 0.0005 µm)");
    QTest::newRow("temperature, adaptive, not validated")
        << true << true << false << 0.005
        << QStringLiteral("Monte Carlo (adaptive, M = 1000000): u = 32.100 °C, 95.45 % interval "
                          "[-64.200, 64.300] °C (shortest [-64.100, 64.400] °C); ±U not validated "
                          "(d_low = 0.200 °C, d_high = 0.100 °C, δ = 0.005 °C)");
}

void TestMonteCarlo::text()
{
    QFETCH(bool, temperature);
    QFETCH(bool, adaptive);
    QFETCH(bool, validated);
    QFETCH(double, tolerance);
    QFETCH(QString, text);

    // a result as the run leaves it, in mm (or degrees C)
    const double unit = temperature ? 1.0 : 1.0e-6;
    TMonteCarloResult result;
    result.status = MONTE_CARLO_DONE;
    result.temperature = temperature;
    result.adaptive = adaptive;
    result.draws = 1000000;
    result.standard_uncertainty = 32.1 * unit;
    result.low = -64.2 * unit;
    result.high = 64.3 * unit;
    result.shortest_low = -64.1 * unit;
    result.shortest_high = 64.4 * unit;
    result.d_low = 0.2 * unit;
    result.d_high = 0.1 * unit;
    result.tolerance = tolerance;
    result.validated = validated;
    QCOMPARE(Monte_Carlo_Text(result), text);
}

QTEST_GUILESS_MAIN(TestMonteCarlo)
#include "tst_montecarlo.moc"
