// The expanded uncertainty as accreditation asks for it: degrees of freedom,
// nu_eff, the coverage factor from Student's t, the U line and the CMC
// statement over length.

#include "cmc.h"
#include "coverage.h"
#include "groupcalculation.h"
#include "montecarlo.h"
#include "reportsummary.h"
#include "strovel.h"
#include "ucchartjob.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

// Checks the coverage and CMC calculations against tabulated values, hand-worked strings and slow
// searches written here on purpose in a different way. Small helpers build rows, sections and
// points in the units the model takes: millimetres for length results, degrees C for temperature.
// A slot ending in _data fills a table, and the slot of the same name then runs once per row,
// fetching the columns by name, so names and types have to agree on both sides. The longest path
// is gumEndGauge, which goes from a budget file through group calculation and report sections to
// coverage rows, U lines and CMC statements. The test class holds no fields, so the tests share no
// state and can run alone or in another order.
const double infinite = Infinite_Degrees_Of_Freedom;

// Fields not set here keep the defaults of TCoverageRow. The infinite default makes a row count in
// Uc but add nothing to the denominator of Welch-Satterthwaite, so a test names degrees of freedom
// just for the rows that matter to it.
TCoverageRow Coverage_Row(double value, double degrees_of_freedom = infinite)
{
    TCoverageRow row;
    row.value = value;
    row.degrees_of_freedom = degrees_of_freedom;
    return row;
}

// An empty value_text is replaced by the number itself. Passing a text such as "ERR" gives a row
// whose shown text and numeric value disagree, which is how the error cases are set up.
TReportRow Report_Row(const QString& name, double value, const QString& value_text = QString(),
                      bool length_dependent = false)
{
    TReportRow row;
    row.name = name;
    row.expression_type_text =
        length_dependent ? QStringLiteral("Length Dependent") : QStringLiteral("Constant");
    row.length_dependent = length_dependent;
    row.distribution_text = QStringLiteral("Normal");
    row.value = value;
    // The text is cut to six decimals while the value keeps its digits: 0.0000316 is shown as
    // 0.000032. Expected results have to be worked out from the value.
    row.value_text = value_text.isEmpty() ? QString::number(value, 'f', 6) : value_text;
    return row;
}

// With is_variable true the section stands for a variable and not for a component of the group;
// the case "variable sections stay out" puts an ERR row in such a section next to a sound one.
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
using TRows = std::vector<TCoverageRow>;
using TPoints = std::vector<TCmcPoint>;

// The degrees of freedom of the GUM's table H.1, by the example's item names.
double Gum_Degrees_Of_Freedom(const TReportSection&, const TReportRow& row)
{
    // Built at the first call and reused after that. The keys have to equal the row names of the
    // example budget letter for letter.
    static const QHash<QString, double> table{
        {QStringLiteral("Calibration certificate"), 18.0},
        {QStringLiteral("Repeatability"), 24.0},
        {QStringLiteral("Random effects"), 5.0},
        {QStringLiteral("Systematic effects"), 8.0},
        {QStringLiteral("Expansion coefficient difference"), 50.0},
        {QStringLiteral("Temperature difference"), 2.0}};
    // A name that is not in the table silently becomes infinite. gumEndGauge therefore checks that
    // each row came back with a finite number, which would catch a renamed item.
    return table.value(row.name, infinite);
}

// The values are given by position, so their order is tied to the declaration of
// TCalculationVariable.
TCalculationVariable Reserved(const char* name, double value)
{
    return TCalculationVariable{QString::fromLatin1(name), QString(), value, true};
}

// U at every length from `start` to `end` (mm) of a known statement.
TPoints Statement_Points(double a_um, double b_um_per_m, TCmcForm form, double start, double end,
                         double step)
{
    TPoints points;
    // The length is a running sum, so the last step may land slightly past `end`. Without the
    // slack of 1e-9 mm that point would be dropped and the range of the statement would end a
    // whole step early.
    for (double length = start; length <= end + 1.0e-9; length += step)
    {
        // µm/m times mm, divided by 1000, is µm. For b = 0.40 at 595 mm this is 0.238 µm; with a =
        // 0.050 the linear form then gives 0.288 µm.
        const double dependent = b_um_per_m * length / 1000.0;
        const double u_um =
            form == CMC_LINEAR ? a_um + dependent : std::sqrt(a_um * a_um + dependent * dependent);
        // The points carry U in millimetres like the model, so 0.288 µm is stored as 0.000288.
        points.push_back(TCmcPoint{length, u_um / 1000.0});
    }
    return points;
}

// The least objective of any cover a + b x (a, b >= 0) of the points
// (x, y), for an objective that grows with a and b and is concave, by trying
// every line through two points, through one point with b = 0 and through
// one point and the origin: its least value is always at a vertex of the
// feasible set, and they are among them.
double Brute_Force_Cover(const std::vector<std::pair<double, double>>& points,
                         const std::function<double(double, double)>& objective)
{
    // For the points (0, 0.1), (0.05, 0.4), (0.1, 0.1) the candidates that cover are (0.1, 6),
    // through the first two points, and the flat (0.4, 0). Both have a mean of 0.4 over the range,
    // so the least value can belong to more than one line and callers compare the objective, not a
    // and b.
    std::vector<std::pair<double, double>> candidates; // (a, b)
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        candidates.emplace_back(points[i].second, 0.0);
        // A point at x = 0 has no line to the origin with a finite slope, and the division would
        // fail.
        if (points[i].first > 0.0)
            candidates.emplace_back(0.0, points[i].second / points[i].first);
        for (std::size_t j = i + 1; j < points.size(); ++j)
        {
            // Two points at the same x span a vertical line, which no a and b can express.
            if (points[j].first == points[i].first)
                continue;
            const double b =
                (points[j].second - points[i].second) / (points[j].first - points[i].first);
            // The line is carried back to x = 0 to get its intercept. Either number may come out
            // negative here; such pairs are dropped in the loop below.
            candidates.emplace_back(points[i].second - b * points[i].first, b);
        }
    }
    // Stays infinite if no candidate covers, for instance without points. For values of y that are
    // not negative, the flat line through the highest point covers, so a finite result is certain.
    double best = std::numeric_limits<double>::infinity();
    for (const auto& candidate : candidates)
    {
        // This comes before the objective is called, so an objective that takes square roots of a
        // and b gets no negative number.
        if (candidate.first < 0.0 || candidate.second < 0.0)
            continue;
        bool covers = true;
        // A line drawn through a point can fall short of that same point by a rounding error. The
        // relative slack of 1e-12 keeps such a line, which is often the best one.
        for (const auto& point : points)
            covers = covers && candidate.first + candidate.second * point.first >=
                                   point.second * (1.0 - 1.0e-12);
        if (covers)
            best = std::min(best, objective(candidate.first, candidate.second));
    }
    return best;
}

// The mean over [start, end] of a statement, by Simpson's rule on 2000
// intervals (the value at start for a single length).
double Statement_Mean(TCmcForm form, double a, double b, double start, double end)
{
    const auto value = [&](double x)
    { return form == CMC_LINEAR ? a + b * x : std::sqrt(a * a + b * x * b * x); };
    // Written as a negation so that equal ends, and ends that are not numbers, both leave here
    // before the division by end - start.
    if (!(end > start))
        return value(start);
    // Simpson's rule needs an even number of intervals, otherwise the alternating weights do not
    // end correctly. Changing the number is fine as long as it stays even.
    const int intervals = 2000;
    const double h = (end - start) / intervals;
    double sum = value(start) + value(end);
    // Inner points weigh 4 at odd and 2 at even positions; the two ends, added above, weigh 1.
    for (int i = 1; i < intervals; ++i)
        sum += (i % 2 == 1 ? 4.0 : 2.0) * value(start + i * h);
    // sum * h / 3 is the integral, and dividing by the length of the range makes it a mean. With a
    // = 0.1 and b = 6 over 0 to 0.1 the result is 0.4, as the rule is exact for a straight line.
    return sum * h / 3.0 / (end - start);
}

// Every number with two significant digits from 10^first to 10^(last + 1),
// ascending, after 0.
std::vector<double> Two_Digit_Grid(int first, int last)
{
    std::vector<double> grid{0.0};
    // Each exponent gives 90 numbers: -2 gives 0.010 to 0.099, 0 gives 1.0 to 9.9, 1 gives 10 to
    // 99. Small numbers are made by dividing by a whole power of ten, since 57 / 1000 is the
    // double nearest to 0.057, while multiplying by an inexact 0.001 could miss it by a bit. The
    // ascending order matters to Brute_Force_Grid, which stops at the first a that covers.
    for (int exponent = first; exponent <= last; ++exponent)
        for (int n = 10; n <= 99; ++n)
            grid.push_back(exponent >= 1 ? n * std::pow(10.0, exponent - 1)
                                         : n / std::pow(10.0, 1 - exponent));
    return grid;
}

// The infinite mean marks "nothing found yet": the first covering pair replaces it, and
// Verify_Smallest_On_The_Grid refuses a result where it is still infinite.
struct TGridChoice
{
    double a = 0.0;
    double b = 0.0;
    double mean = std::numeric_limits<double>::infinity();
};

// The least mean over the range of the pairs of the grid that lie on or
// above every point (U in µm, L in m), tried one by one: for each b the
// a of the grid are tried upwards until one covers, as a larger a only adds
// to the mean. A single length takes no slope.
TGridChoice Brute_Force_Grid(const std::vector<std::pair<double, double>>& points, TCmcForm form)
{
    // The points may come in any order but there has to be at least one, as front() is read
    // without a check.
    double start = points.front().first;
    double end = start;
    double largest = 0.0;
    // The largest y / x is the slope at which a line through the origin reaches every point beyond
    // x = 0. It sets the scale for the slopes worth trying.
    double steepest = 0.0;
    for (const auto& [x, y] : points)
    {
        start = std::min(start, x);
        end = std::max(end, x);
        largest = std::max(largest, y);
        if (x > 0.0)
            steepest = std::max(steepest, y / x);
    }
    // The decade of the largest U: 0.4513 has a logarithm of about -0.35, so top is -1 and the a
    // grid runs from 1.0e-7 to 9.9, after 0. The largest U has to be above zero, since the
    // logarithm of zero has no integer to be cast to; cmcSpecialCases skips this search when U is
    // zero everywhere.
    const int top = static_cast<int>(std::floor(std::log10(largest)));
    const std::vector<double> a_grid = Two_Digit_Grid(top - 6, top + 1);
    std::vector<double> b_grid{0.0};
    // A single length keeps the one slope 0. For a real range, some U at a length above zero has
    // to be positive, or the logarithm below has no finite value.
    if (end > start)
    {
        const int b_top = static_cast<int>(std::floor(std::log10(steepest)));
        b_grid = Two_Digit_Grid(b_top - 8, b_top + 1);
    }
    TGridChoice best;
    for (const double b : b_grid)
    {
        for (const double a : a_grid)
        {
            bool covers = true;
            for (const auto& [x, y] : points)
            {
                const double stated =
                    form == CMC_LINEAR ? a + b * x : std::sqrt(a * a + b * x * b * x);
                // The slack is relative to the largest U, so it absorbs rounding where the
                // statement touches a point and is still far below one step of two significant
                // digits.
                covers = covers && stated >= y - 1.0e-9 * largest;
            }
            if (!covers)
                continue;
            const double mean = Statement_Mean(form, a, b, start, end);
            // The strict comparison keeps the first of two equal means, which is the one with the
            // smaller b, because the slopes are tried in ascending order. The program may settle a
            // tie in another way.
            if (mean < best.mean)
                best = TGridChoice{a, b, mean};
            // Ends the search over a for this slope alone; the next b starts again from a = 0.
            break;
        }
    }
    return best;
}

// The report's points (mm, mm) as the brute force takes them (m, µm).
std::vector<std::pair<double, double>>
In_Metres_And_Micrometres(const std::vector<TCmcPoint>& points)
{
    // The length is divided by 1000 (mm to m) and U multiplied by 1000 (mm to µm), which puts x
    // and y in the units in which a and b are stated. 50 mm with 0.0000925 mm becomes 0.05 and
    // 0.0925.
    std::vector<std::pair<double, double>> converted;
    for (const TCmcPoint& point : points)
        converted.emplace_back(point.length / 1000.0, point.expanded * 1000.0);
    return converted;
}

// The statement is the brute force's pair, or one as small (a tie).
void Verify_Smallest_On_The_Grid(const std::vector<TCmcPoint>& points, TCmcForm form)
{
    // The points have to be lengths with U in millimetres, as the statement is calculated with
    // temperature off. A failing check here returns from this helper alone: QtTest records the
    // failure, but the calling test goes on with its next line.
    const auto converted = In_Metres_And_Micrometres(points);
    const TCmcStatement statement = Calculate_Cmc(points, form, false);
    QVERIFY(statement.valid);
    QVERIFY(Cmc_Covers(statement, points));
    const TGridChoice best = Brute_Force_Grid(converted, form);
    // Guards the comparison below, in which an infinite mean would make the tolerance infinite as
    // well.
    QVERIFY(std::isfinite(best.mean));
    // The statement keeps its range in mm while b is per metre, hence the division of both ends.
    // Statement_Mean is used for both pairs, so its own numerical error does not favour one of
    // them.
    const double mean =
        Statement_Mean(form, statement.a, statement.b, statement.length_minimum / 1000.0,
                       statement.length_maximum / 1000.0);
    // The tolerances are relative to the pair found by the search. If its a or b is 0, the
    // tolerance is 0 too and the statement has to hold exactly 0.
    const bool same = std::fabs(statement.a - best.a) <= 1.0e-12 * best.a &&
                      std::fabs(statement.b - best.b) <= 1.0e-12 * best.b;
    // A different pair passes if its mean is equal to within 1e-9. For the peak of 0.4 µm at 50
    // mm, 0.25 + 3.0 L and the flat 0.40 both have a mean of 0.40, and either is a smallest cover.
    QVERIFY2(same || std::fabs(mean - best.mean) <= 1.0e-9 * best.mean,
             qPrintable(QStringLiteral("%1 (mean %2) against a = %3, b = %4 (mean %5)")
                            .arg(Cmc_Text(statement))
                            .arg(mean, 0, 'g', 12)
                            .arg(best.a)
                            .arg(best.b)
                            .arg(best.mean, 0, 'g', 12)));
}

} // namespace

// QtTest stores table columns as QVariant, which needs these types registered. The macro
// specialises a template of Qt, so it has to stand outside the unnamed namespace, before the first
// addColumn or QFETCH that uses the types.
Q_DECLARE_METATYPE(TSections)
Q_DECLARE_METATYPE(TRows)
Q_DECLARE_METATYPE(TPoints)

class TestCoverage : public QObject
{
    Q_OBJECT

private slots:
    // QtTest finds the tests through these private slots, so a new test has to be declared here to
    // run. degreesOfFreedomText, uncertaintyValueTextRoundsAsBefore and gumEndGauge have no data
    // slot and run once.
    void coverageFactor_data();
    void coverageFactor();
    void reliability_data();
    void reliability();
    void degreesOfFreedomField_data();
    void degreesOfFreedomField();
    void degreesOfFreedomText();
    void coverageProbability_data();
    void coverageProbability();
    void welchSatterthwaite_data();
    void welchSatterthwaite();
    void gumEndGauge();
    void belowOneDegreeOfFreedom_data();
    void belowOneDegreeOfFreedom();
    void uncertaintyValueText_data();
    void uncertaintyValueText();
    void uncertaintyValueTextRoundsAsBefore();
    void plainLineAsBefore_data();
    void plainLineAsBefore();
    void lineWithFactors_data();
    void lineWithFactors();
    void cmcGivesBackItsStatement_data();
    void cmcGivesBackItsStatement();
    void cmcSmallestCover_data();
    void cmcSmallestCover();
    void cmcSpecialCases_data();
    void cmcSpecialCases();
    void cmcValueText_data();
    void cmcValueText();
};

// The expected k are written with two decimals, as they are stated. The column names are repeated
// in the QFETCH lines of coverageFactor.
void TestCoverage::coverageFactor_data()
{
    QTest::addColumn<double>("probability");
    QTest::addColumn<double>("degrees_of_freedom");
    QTest::addColumn<double>("k");

    // EA-4/02's table of k for 95.45 %
    const double p = Default_Coverage_Probability;
    QTest::newRow("95.45 %, nu 1") << p << 1.0 << 13.97;
    QTest::newRow("95.45 %, nu 2") << p << 2.0 << 4.53;
    QTest::newRow("95.45 %, nu 3") << p << 3.0 << 3.31;
    QTest::newRow("95.45 %, nu 5") << p << 5.0 << 2.65;
    QTest::newRow("95.45 %, nu 10") << p << 10.0 << 2.28;
    QTest::newRow("95.45 %, nu 20") << p << 20.0 << 2.13;
    QTest::newRow("95.45 %, nu 50") << p << 50.0 << 2.05;
    QTest::newRow("95.45 %, infinite") << p << infinite << 2.00;
    // A huge but finite number of degrees of freedom has to run into the normal value and not into
    // a numerical failure of the t distribution.
    QTest::newRow("95.45 %, nu 1e12") << p << 1.0e12 << 2.00;
    QTest::newRow("99 %, nu 16 (GUM H.1)") << 0.99 << 16.0 << 2.92;
    QTest::newRow("95 %, infinite") << 0.95 << infinite << 1.96;
    QTest::newRow("99 %, infinite") << 0.99 << infinite << 2.58;
    QTest::newRow("99.73 %, infinite") << Coverage_Three_Sigma << infinite << 3.00;
    QTest::newRow("95 %, nu 8") << 0.95 << 8.0 << 2.31;
}

// The exact factor is first held to half a unit of the second decimal, then its stated form has to
// be the table's number itself. A wrong rounding direction would pass the first check and fail the
// second.
void TestCoverage::coverageFactor()
{
    QFETCH(double, probability);
    QFETCH(double, degrees_of_freedom);
    QFETCH(double, k);
    const double exact = Coverage_Factor(probability, degrees_of_freedom);
    QVERIFY2(std::fabs(exact - k) <= 0.005, qPrintable(QString::number(exact, 'f', 6)));
    QCOMPARE(Stated_Coverage_Factor(exact), k);
}

// The expected numbers follow nu = 1 / (2 r^2), with r the relative uncertainty of the
// uncertainty: 25 % gives 1 / (2 · 0.0625) = 8, and 100 % gives 0.5. Refused texts still expect
// infinite, since the parser writes that value on failure too.
void TestCoverage::reliability_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("degrees_of_freedom");

    QTest::newRow("25 %") << QStringLiteral("25") << true << 8.0;
    QTest::newRow("10 %") << QStringLiteral("10") << true << 50.0;
    QTest::newRow("50 %") << QStringLiteral("50") << true << 2.0;
    QTest::newRow("with the sign") << QStringLiteral(" 25 % ") << true << 8.0;
    QTest::newRow("100 %") << QStringLiteral("100") << true << 0.5;
    QTest::newRow("empty: infinite") << QString() << true << infinite;
    QTest::newRow("blank: infinite") << QStringLiteral("   ") << true << infinite;
    QTest::newRow("zero") << QStringLiteral("0") << false << infinite;
    QTest::newRow("negative") << QStringLiteral("-10") << false << infinite;
    QTest::newRow("above 100 %") << QStringLiteral("101") << false << infinite;
    QTest::newRow("not a number") << QStringLiteral("high") << false << infinite;
    QTest::newRow("decimal comma") << QStringLiteral("2,5") << false << infinite;
    QTest::newRow("nan") << QStringLiteral("nan") << false << infinite;
}

void TestCoverage::reliability()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(double, degrees_of_freedom);

    // The three outputs start with values that no row expects (0, "stale" and -1). An output that
    // the parser leaves untouched therefore shows up as a failure.
    double nu = 0.0;
    QString error = QStringLiteral("stale");
    double percent = -1.0;
    QCOMPARE(Parse_Reliability(text, &nu, &error, &percent), accepted);
    QCOMPARE(nu, degrees_of_freedom);
    if (accepted)
    {
        QVERIFY(error.isEmpty());
        // The percentage handed back has to lead to the same nu through the formula. An empty
        // field has no percentage, which is reported as 0.
        if (std::isfinite(nu))
            QCOMPARE(Reliability_Degrees_Of_Freedom(percent), nu);
        else
            QCOMPARE(percent, 0.0);
    }
    else
    {
        // The message has to quote the refused text, without the blanks around it, so that the
        // user can see which entry is meant.
        QVERIFY(error.startsWith(QStringLiteral("Reliability must be a percentage")));
        QVERIFY(error.contains(text.trimmed()));
        QCOMPARE(percent, 0.0);
    }
}

// An empty field is the one way to ask for infinite degrees of freedom. Refused rows expect
// infinite as well, so callers have to look at the returned bool to tell the two apart.
void TestCoverage::degreesOfFreedomField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("degrees_of_freedom");

    QTest::newRow("empty: infinite") << QString() << true << infinite;
    QTest::newRow("blank: infinite") << QStringLiteral(" \t") << true << infinite;
    QTest::newRow("whole") << QStringLiteral("18") << true << 18.0;
    QTest::newRow("surrounding blanks") << QStringLiteral(" 24 ") << true << 24.0;
    QTest::newRow("fraction") << QStringLiteral("5.5") << true << 5.5;
    QTest::newRow("below one") << QStringLiteral("0.5") << true << 0.5;
    QTest::newRow("exponent") << QStringLiteral("1e3") << true << 1000.0;
    QTest::newRow("zero") << QStringLiteral("0") << false << infinite;
    QTest::newRow("negative") << QStringLiteral("-3") << false << infinite;
    QTest::newRow("text") << QStringLiteral("many") << false << infinite;
    QTest::newRow("number and text") << QStringLiteral("12 readings") << false << infinite;
    QTest::newRow("decimal comma") << QStringLiteral("7,5") << false << infinite;
    // The word "inf" is refused although infinite is a legal value, and 1e400 below is refused
    // because it exceeds the range of a double and would otherwise turn into infinite unnoticed.
    QTest::newRow("inf") << QStringLiteral("inf") << false << infinite;
    QTest::newRow("nan") << QStringLiteral("nan") << false << infinite;
    QTest::newRow("overflow") << QStringLiteral("1e400") << false << infinite;
}

void TestCoverage::degreesOfFreedomField()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(double, degrees_of_freedom);

    // Neither 0 nor "stale" is expected by any row, so both outputs have to be written on success
    // and on failure.
    double nu = 0.0;
    QString error = QStringLiteral("stale");
    QCOMPARE(Parse_Degrees_Of_Freedom(text, &nu, &error), accepted);
    QCOMPARE(nu, degrees_of_freedom);
    if (accepted)
        QVERIFY(error.isEmpty());
    else
        QCOMPARE(error, QStringLiteral("Degrees of freedom must be a positive number, or empty "
                                       "for infinite: \"%1\"")
                            .arg(text.trimmed()));
}

// Covers the way from number to text and back. Infinite becomes an empty text, which is what
// Parse_Degrees_Of_Freedom reads as infinite.
void TestCoverage::degreesOfFreedomText()
{
    QCOMPARE(Degrees_Of_Freedom_Text(infinite), QString());
    // a reliability outside (0, 100] %, as a damaged file may hold one, gives no nu
    QVERIFY(std::isnan(Reliability_Degrees_Of_Freedom(0.0)));
    QVERIFY(std::isnan(Reliability_Degrees_Of_Freedom(150.0)));
    QVERIFY(std::isnan(Reliability_Degrees_Of_Freedom(std::nan(""))));
    QCOMPARE(Degrees_Of_Freedom_Text(18.0), QStringLiteral("18"));
    QCOMPARE(Degrees_Of_Freedom_Text(5.5), QStringLiteral("5.5"));
    // 30 % gives 1 / (2 · 0.09) = 5.5555..., shown with seven significant digits. The text is
    // rounded, so reading it back would give 5.555556 and not the original number; the round trips
    // below use numbers with few digits.
    QCOMPARE(Degrees_Of_Freedom_Text(Reliability_Degrees_Of_Freedom(30.0)),
             QStringLiteral("5.555556"));
    // what the text says reads back as the same field, also at the ends
    double nu = 0.0;
    QString error;
    // At these sizes the text needs an exponent to stay short, and the parser has to accept that
    // notation.
    for (const double extreme : {1.0e-7, 2.5e20})
    {
        QVERIFY(Parse_Degrees_Of_Freedom(Degrees_Of_Freedom_Text(extreme), &nu, &error));
        QCOMPARE(nu, extreme);
    }
    QCOMPARE(Degrees_Of_Freedom_Text(1.0e-7), QStringLiteral("1e-07"));
    QVERIFY(Parse_Degrees_Of_Freedom(Degrees_Of_Freedom_Text(8.0), &nu, &error));
    QCOMPARE(nu, 8.0);
    QVERIFY(Parse_Degrees_Of_Freedom(Degrees_Of_Freedom_Text(infinite), &nu, &error));
    QCOMPARE(nu, infinite);
}

// The first two rows expect the named constants, so the rounded percentages a user types have to
// land on the same probabilities the program uses for two and three sigma.
void TestCoverage::coverageProbability_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("probability");
    QTest::addColumn<QString>("shown");

    QTest::newRow("95.45: two sigma")
        << QStringLiteral("95.45") << true << Coverage_Two_Sigma << QStringLiteral("95.45 %");
    QTest::newRow("99.73 %: three sigma")
        << QStringLiteral("99.73 %") << true << Coverage_Three_Sigma << QStringLiteral("99.73 %");
    QTest::newRow("95") << QStringLiteral("95") << true << 0.95 << QStringLiteral("95 %");
    QTest::newRow("99%") << QStringLiteral("99%") << true << 0.99 << QStringLiteral("99 %");
    QTest::newRow("99.9") << QStringLiteral("99.9") << true << 0.999 << QStringLiteral("99.9 %");
    QTest::newRow("50") << QStringLiteral("50") << true << 0.5 << QStringLiteral("50 %");
    // 0.95 would mean 0.95 % here and is refused, not taken as a fraction. Refused rows expect the
    // default probability, and their last column is not looked at.
    QTest::newRow("a fraction for a percentage")
        << QStringLiteral("0.95") << false << Default_Coverage_Probability << QString();
    QTest::newRow("100") << QStringLiteral("100") << false << Default_Coverage_Probability
                         << QString();
    QTest::newRow("text") << QStringLiteral("high") << false << Default_Coverage_Probability
                          << QString();
    QTest::newRow("empty") << QString() << false << Default_Coverage_Probability << QString();
}

void TestCoverage::coverageProbability()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(double, probability);
    QFETCH(QString, shown);

    // 0 is not a probability any row expects, so the parser has to write p even when it refuses
    // the text.
    double p = 0.0;
    QString error;
    QCOMPARE(Parse_Coverage_Probability(text, &p, &error), accepted);
    QCOMPARE(p, probability);
    QCOMPARE(error.isEmpty(), accepted);
    if (accepted)
        QCOMPARE(Coverage_Probability_Text(p), shown);

    // the report page's choices, default first, named as they are shown
    const std::vector<TCoverageChoice>& choices = Coverage_Choices();
    QCOMPARE(choices.size(), std::size_t(4));
    QCOMPARE(choices.front().probability, Default_Coverage_Probability);
    for (const TCoverageChoice& choice : choices)
        QCOMPARE(Coverage_Probability_Text(choice.probability), choice.text);
}

// The rows follow nu_eff = Uc^4 / sum(u^4 / nu). Three rows of 1 with nu 5 give Uc^2 = 3, so 9 /
// (3 / 5) = 15. The unrounded column is compared with a tolerance, the truncated one through
// QCOMPARE.
void TestCoverage::welchSatterthwaite_data()
{
    QTest::addColumn<TRows>("rows");
    QTest::addColumn<double>("unrounded");
    QTest::addColumn<double>("truncated");

    QTest::newRow("every nu infinite")
        << TRows{Coverage_Row(3.0), Coverage_Row(4.0)} << infinite << infinite;
    QTest::newRow("no rows") << TRows{} << infinite << infinite;
    // With Uc zero the formula would be 0 / 0. The expected answer is infinite, so that the line
    // falls back to its plain form.
    QTest::newRow("Uc zero") << TRows{Coverage_Row(0.0, 4.0), Coverage_Row(0.0)} << infinite
                             << infinite;
    QTest::newRow("one row keeps its nu") << TRows{Coverage_Row(0.0000123, 17.0)} << 17.0 << 17.0;
    // truncation would leave 0: nu_eff is kept as it is, and there is no k
    QTest::newRow("one row with nu below one") << TRows{Coverage_Row(1.0, 0.5)} << 0.5 << 0.5;
    // the sums give 14.999999999999998: truncated as a whole 15, not 14
    QTest::newRow("three equal rows of nu 5")
        << TRows{Coverage_Row(1.0, 5.0), Coverage_Row(1.0, 5.0), Coverage_Row(1.0, 5.0)} << 15.0
        << 15.0;
    // The negative value shows that signs do not matter, as even powers are taken: Uc^2 = 8, and
    // 64 / (2 · 16 / 5) = 10.
    QTest::newRow("two equal rows add their nu")
        << TRows{Coverage_Row(2.0, 5.0), Coverage_Row(-2.0, 5.0)} << 10.0 << 10.0;
    // Uc^2 = 25, Uc^4 = 625; only the finite row enters the sum: 81 / 4
    QTest::newRow("an infinite row adds nothing")
        << TRows{Coverage_Row(3.0, 4.0), Coverage_Row(4.0)} << 625.0 / (81.0 / 4.0) << 30.0;
    QTest::newRow("a zero row with finite nu adds nothing")
        << TRows{Coverage_Row(3.0, 4.0), Coverage_Row(0.0, 1.0)} << 4.0 << 4.0;
    // The fourth power of 1e-90 is 1e-360, below the smallest double, so a direct evaluation would
    // end in 0 / 0. The expected 10 needs the values to be scaled before they are raised.
    QTest::newRow("values too small for fourth powers")
        << TRows{Coverage_Row(1.0e-90, 5.0), Coverage_Row(1.0e-90, 5.0)} << 10.0 << 10.0;
    // the rows of the GUM's table H.1 in nm: 16.7 before truncation
    QTest::newRow("GUM H.1 in nanometres") << TRows{Coverage_Row(25.0, 18.0),
                                                    Coverage_Row(13.0 / std::sqrt(5.0), 24.0),
                                                    Coverage_Row(10.0 / 2.57, 5.0),
                                                    Coverage_Row(20.0 / 3.0, 8.0),
                                                    Coverage_Row(5.0 / std::sqrt(3.0), 50.0),
                                                    Coverage_Row(28.75 / std::sqrt(3.0), 2.0)}
                                           << 16.74 << 16.0;
    // A value that is not a number and a nu of 0 both make nu_eff NaN, but the expanded result
    // tells them apart: the first stays valid with U as NaN, the second is not valid.
    QTest::newRow("a value that is not a number")
        << TRows{Coverage_Row(std::nan(""), 5.0)} << std::nan("") << std::nan("");
    QTest::newRow("a nu that is not valid")
        << TRows{Coverage_Row(1.0, 0.0)} << std::nan("") << std::nan("");
}

void TestCoverage::welchSatterthwaite()
{
    QFETCH(TRows, rows);
    QFETCH(double, unrounded);
    QFETCH(double, truncated);

    const double nu = Welch_Satterthwaite(rows);
    // NaN is handled first because it fails every ordinary comparison. The rows that get here hold
    // one entry each, so front() is the entry in question.
    if (std::isnan(unrounded))
    {
        QVERIFY(std::isnan(nu));
        const TExpandedUncertainty expanded = Calculate_Expanded_Uncertainty(rows, 0.99, {});
        // a nu that is not valid makes the line ERR; a value that is not a
        // number makes U none either, shown as the Uc line shows it
        if (Is_Valid_Degrees_Of_Freedom(rows.front().degrees_of_freedom))
            QVERIFY(expanded.valid && std::isnan(expanded.expanded));
        else
            QVERIFY(!expanded.valid);
        return;
    }
    // Infinite minus infinite is NaN, so the difference used in the other branch cannot be formed
    // here.
    if (std::isinf(unrounded))
        QCOMPARE(nu, unrounded);
    else
        QVERIFY2(std::fabs(nu - unrounded) < 0.005, qPrintable(QString::number(nu, 'f', 6)));
    QCOMPARE(Truncated_Degrees_Of_Freedom(nu), truncated);

    const TExpandedUncertainty expanded = Calculate_Expanded_Uncertainty(rows, 0.99, {});
    QVERIFY(expanded.valid);
    // Valid and stated are different things: a nu_eff of 0.5 is a proper result, but it has no
    // coverage factor, so U and k are then NaN.
    QCOMPARE(expanded.stated, truncated >= 1.0);
    if (!expanded.stated)
    {
        QVERIFY(std::isnan(expanded.expanded) && std::isnan(expanded.coverage_factor));
        return;
    }
    // k is taken at the truncated nu_eff, and U is formed with the unrounded k. Multiplying by the
    // two-decimal factor from the line would shift the last digit of U in some cases.
    QCOMPARE(expanded.effective_degrees_of_freedom, truncated);
    QCOMPARE(expanded.coverage_factor_exact, Coverage_Factor(0.99, truncated));
    QCOMPARE(expanded.expanded, expanded.coverage_factor_exact * expanded.uc);
}

// Runs the GUM's end gauge example through the program, from the file to the printed lines. The
// steps depend on each other: load the budget, calculate the group, generate the report at 50 mm,
// turn its sections into coverage rows, then expand them.
void TestCoverage::gumEndGauge()
{
    TBudget budget;
    std::vector<TVariable> variables;
    std::vector<TReportGroup> groups;
    TUserInput input_data;
    // The path comes in as a macro from the build. If the load fails, the test stops here with the
    // budget's own message, as the groups read below would be missing.
    QVERIFY2(
        budget.Load_Budget(QStringLiteral(STROVEL_GUM_EXAMPLE), &variables, &groups, &input_data),
        qPrintable(budget.Last_Error()));
    QCOMPARE(groups.size(), std::size_t(1));

    TCalculationInput input;
    input.group_name = groups.front().name;
    input.group_items = groups.front().items;
    // Half the sum of the two limits is the middle of the temperature range; its distance from 20
    // °C is used without a sign.
    const double deviation =
        std::fabs((input_data.temperature_minimum + input_data.temperature_maximum) * 0.5 - 20.0);
    // The expansion coefficients and L are 0 at this point; the length of 50 mm is given later to
    // Generate_Report_Data.
    input.variables = {Reserved("CTEm", 0.0), Reserved("CTEc", 0.0), Reserved("CTEd", 0.0),
                       Reserved("Td", deviation), Reserved("L", 0.0)};
    TGroupCalculation calculation(budget);
    calculation.Calculate_Group(input);
    std::vector<TReportSection> sections;
    QVERIFY(calculation.Generate_Report_Data(50.0, &sections));

    std::vector<TCoverageRow> rows;
    QVERIFY(Coverage_Rows(sections, Gum_Degrees_Of_Freedom, &rows));
    QCOMPARE(rows.size(), std::size_t(6));
    // An infinite value here would mean that an item name was not found in the table of
    // Gum_Degrees_Of_Freedom.
    for (const TCoverageRow& row : rows)
        QVERIFY(std::isfinite(row.degrees_of_freedom));
    // the thermal rows are per metre of length; the expansion one is rectangular
    QVERIFY(rows[4].length_dependent);
    QCOMPARE(rows[4].distribution, int(DISTRIBUTION_RECTANGULAR));
    QVERIFY(!rows[0].length_dependent);

    const TExpandedUncertainty at_99 = Calculate_Expanded_Uncertainty(rows, 0.99, {});
    QVERIFY(at_99.valid);
    // the Uc of the report's own line
    double uc = 0.0;
    QVERIFY(Combined_Uncertainty(sections, {}, &uc));
    QCOMPARE(at_99.uc, uc);
    // Most of the denominator comes from the temperature difference with its nu of 2. In nm, its
    // u^2 is 275.5 and u^4 / nu is about 37960 of a total near 60000; Uc^4 is about 1004000, which
    // gives 16.74.
    QVERIFY2(std::fabs(at_99.effective_degrees_of_freedom_unrounded - 16.7) < 0.05,
             qPrintable(QString::number(at_99.effective_degrees_of_freedom_unrounded, 'f', 3)));
    // Truncated, not rounded: 16.74 becomes 16, which gives the larger and so more careful k.
    QCOMPARE(at_99.effective_degrees_of_freedom, 16.0);
    QCOMPARE(at_99.coverage_factor, 2.92);
    // The factor 1e6 turns millimetres into nanometres. Uc of about 31.66 nm times the unrounded k
    // of about 2.921 is 92.5 nm, which the line below shows as 0.092 µm since the value lies just
    // under 92.5.
    QVERIFY2(std::fabs(at_99.expanded * 1.0e6 - 92.5) < 0.05,
             qPrintable(QString::number(at_99.expanded * 1.0e6, 'f', 3)));
    QCOMPARE(Expanded_Uncertainty_Line(at_99, 50.0, false),
             QStringLiteral("U (k = 2.92, p = 99 %, ν_eff = 16) at length 50.000 mm: 0.092 µm"));

    // at the default probability, the line of the example
    QCOMPARE(Expanded_Uncertainty_Text(sections, Gum_Degrees_Of_Freedom,
                                       Default_Coverage_Probability, 50.0, false, {}),
             QStringLiteral("U (k = 2.17, p = 95.45 %, ν_eff = 16) at length 50.000 mm: 0.069 µm"));
    // without degrees of freedom it is the line of k = 2
    QCOMPARE(Expanded_Uncertainty_Text(sections, TDegreesOfFreedomLookup(),
                                       Default_Coverage_Probability, 50.0, false, {}),
             QStringLiteral("U (k = 2) at length 50.000 mm: 0.063 µm"));

    // The CMC statements over the file's range, 0 to 50 mm by 5 mm, worked
    // out apart from the program (k from the incomplete beta function at each
    // length's truncated nu_eff, then every pair of the grid tried): at 99 %
    // 0.076 + 0.33 covers, not only the 0.35 that rounding a and b up one by
    // one gives; at 95.45 % Q[0.057, 0.77], not 0.78.
    const TUcChartData chart = Calculate_Uc_Chart(budget, calculation, {0.0, 50.0, 5.0, 50.0});
    QVERIFY(chart.complete);
    // Changing the probability on a copy is enough: the chart keeps the data from which k and U
    // are worked out when the lines are asked for, so the budget is not calculated again.
    TUcChartData at_99_chart = chart;
    at_99_chart.probability = 0.99;
    QCOMPARE(Chart_Cmc_Lines(at_99_chart),
             (QStringList{QStringLiteral("CMC: U = 0.076 µm + 0.33 µm/m · L, 0 mm ≤ L ≤ 50 mm"),
                          QStringLiteral("CMC: U = Q[0.076 µm, 1.1 µm/m · L], 0 mm ≤ L ≤ 50 mm")}));
    QCOMPARE(
        Chart_Cmc_Lines(chart),
        (QStringList{QStringLiteral("CMC: U = 0.057 µm + 0.24 µm/m · L, 0 mm ≤ L ≤ 50 mm"),
                     QStringLiteral("CMC: U = Q[0.057 µm, 0.77 µm/m · L], 0 mm ≤ L ≤ 50 mm")}));
    // Four searches, two probabilities by two forms. They test the program's statements without
    // relying on the numbers written out above.
    for (const TUcChartData& data : {chart, at_99_chart})
        for (const TCmcForm form : {CMC_LINEAR, CMC_ROOT_SUM_SQUARE})
            Verify_Smallest_On_The_Grid(Chart_Expanded_Points(data), form);
}

void TestCoverage::belowOneDegreeOfFreedom_data()
{
    QTest::addColumn<TRows>("rows");
    QTest::addColumn<double>("probability");
    QTest::addColumn<bool>("temperature");
    QTest::addColumn<QString>("line");

    // The tail shared by the expected lines; each row puts its own probability and nu_eff in front
    // of it.
    const QString reason =
        QStringLiteral(" by Welch–Satterthwaite is below 1, so there is no "
                       "coverage factor; the Monte Carlo check can still be run");
    // Uc^2 = 5e-6, Uc^4 = 25e-12; only the first row enters the sum:
    // 16e-12 / 0.5, so nu_eff = 25/32 = 0.78125
    QTest::newRow("a row of nu 0.5 leads")
        << TRows{Coverage_Row(0.002, 0.5), Coverage_Row(0.001)} << 0.95 << false
        << QStringLiteral("U (p = 95 %) at length 50.000 mm: not stated: ν_eff = 0.78") + reason;
    // 0.999 rounded to two digits would read 1.0
    QTest::newRow("just below 1: rounded down")
        << TRows{Coverage_Row(0.00003, 0.999)} << Default_Coverage_Probability << false
        << QStringLiteral("U (p = 95.45 %) at length 50.000 mm: not stated: ν_eff = 0.99") + reason;
    // A reliability of 100 % is accepted as input and gives nu = 0.5, so this state can be reached
    // from ordinary entries.
    QTest::newRow("temperature, a reliability of 100 %")
        << TRows{Coverage_Row(0.05, Reliability_Degrees_Of_Freedom(100.0))} << 0.99 << true
        << QStringLiteral("U (p = 99 %) at length 50.000 mm: not stated: ν_eff = 0.50") + reason;
    // within the truncation's 1e-9 of 1 it is 1: k = t_0.975(1) = 12.706
    QTest::newRow("1 within rounding: k of nu 1")
        << TRows{Coverage_Row(0.00003, 1.0 - 1.0e-12)} << 0.95 << false
        << QStringLiteral("U (k = 12.71, p = 95 %, ν_eff = 1) at length 50.000 mm: 0.38 µm");
}

void TestCoverage::belowOneDegreeOfFreedom()
{
    QFETCH(TRows, rows);
    QFETCH(double, probability);
    QFETCH(bool, temperature);
    QFETCH(QString, line);

    // The result counts as valid although U is not stated. Valid means the rows could be
    // evaluated, and the line then gives the reason in place of a number.
    const TExpandedUncertainty expanded = Calculate_Expanded_Uncertainty(rows, probability, {});
    QVERIFY(expanded.valid);
    QCOMPARE(Expanded_Uncertainty_Line(expanded, 50.0, temperature), line);
    // The row whose nu_eff counts as 1 has a k and ends here; the checks below are for results
    // without U.
    if (expanded.stated)
        return;
    // raised to 1, nu_eff would state U with k = 12.71 where t at 0.5 gives 164.6
    QVERIFY(std::isnan(expanded.expanded));
    QVERIFY(std::isnan(
        Expanded_Coverage_Factor(probability, expanded.effective_degrees_of_freedom_unrounded)));
    QVERIFY(!Coverage_Factor_Exists(expanded.effective_degrees_of_freedom_unrounded));
    // The value text is empty, not "nan", so a place that shows U alone stays blank.
    QCOMPARE(Expanded_Uncertainty_Value_Text(expanded, temperature), QString());

    // the Monte Carlo check still draws the rows
    TMonteCarloInput input;
    // The simulation needs the rows and the analytical result. Here that result holds no U, which
    // is why validated has to be false even though the run itself is done.
    input.rows = rows;
    input.law = expanded;
    input.temperature = temperature;
    input.draws = 20000;
    const TMonteCarloResult result = Run_Monte_Carlo(input);
    QCOMPARE(result.status, MONTE_CARLO_DONE);
    QVERIFY(!result.validated);
    // The simulated interval does not need a coverage factor, so it still has a width.
    QVERIFY(result.high > result.low);
    const QString text = Monte_Carlo_Text(result);
    QVERIFY2(text.contains(QStringLiteral("no ±U to validate: U is not stated")), qPrintable(text));
    // U and k are NaN inside `expanded`; the text has to explain this in words and not print them.
    QVERIFY2(!text.contains(QStringLiteral("nan")), qPrintable(text));
}

void TestCoverage::uncertaintyValueText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("tens of nanometres") << 0.0642 << QStringLiteral("0.064");
    QTest::newRow("micrometres") << 6.4 << QStringLiteral("6.4");
    QTest::newRow("tenths") << 0.14 << QStringLiteral("0.14");
    QTest::newRow("carries into the next decade") << 0.0996 << QStringLiteral("0.10");
    QTest::newRow("9.96 carries to 10") << 9.96 << QStringLiteral("10");
    QTest::newRow("exactly 10") << 10.0 << QStringLiteral("10");
    QTest::newRow("19.9") << 19.9 << QStringLiteral("20");
    QTest::newRow("64.49") << 64.49 << QStringLiteral("64");
    QTest::newRow("231.4") << 231.4 << QStringLiteral("230");
    QTest::newRow("99.5") << 99.5 << QStringLiteral("100");
    QTest::newRow("1234") << 1234.0 << QStringLiteral("1200");
    QTest::newRow("a Uc in degrees C") << 0.0000316 << QStringLiteral("0.000032");
    // The text stays in plain decimal notation however small the value is.
    QTest::newRow("below the old six decimals") << 1.0e-9 << QStringLiteral("0.0000000010");
    // Zero has no first significant digit and so no decade to count decimals from; it gets a fixed
    // text.
    QTest::newRow("zero") << 0.0 << QStringLiteral("0.000");
    QTest::newRow("not a number") << std::nan("") << QStringLiteral("nan");
}

void TestCoverage::uncertaintyValueText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(Uncertainty_Value_Text(value), text);
}

// Below 10 the U line wrote 1 - floor(log10 U) decimals; the text is the
// same, but for the third digit a carry into the next decade left ("0.100"
// is now "0.10"). From 10 on, two significant digits of U rounded to nearest.
void TestCoverage::uncertaintyValueTextRoundsAsBefore()
{
    // The values such as 0.125, 2.25 or 0.0625 are exact in binary and lie halfway between two
    // results. 0.0645, 0.0995 and 9.95 are not exact, so they fall slightly to one side, where
    // decimal reasoning can mislead.
    std::vector<double> values{0.125, 0.375, 1.25, 2.25, 6.25, 0.0625, 0.0645, 0.0995, 9.95};
    double value = 1.0e-6;
    // Grows by 1.37 % a step, which gives about 169 values per decade over twelve decades and so
    // meets many different leading digits and carries.
    while (value < 1.0e6)
    {
        values.push_back(value);
        value *= 1.0137;
    }
    for (const double v : values)
    {
        const QString text = Uncertainty_Value_Text(v);
        if (v < 10.0)
        {
            // 0.0996 has a logarithm of about -1.002, so floor gives -2 and three decimals are
            // written: "0.100".
            const int decimals = 1 - static_cast<int>(std::floor(std::log10(v)));
            QString before = QString::number(v, 'f', decimals);
            // Counting starts at the first digit that is not zero, so leading zeros do not count:
            // "0.100" has three significant digits and "0.064" has two.
            int significant = 0;
            for (const QChar c : before)
                if (c.isDigit() && (significant > 0 || c != QLatin1Char('0')))
                    ++significant;
            if (significant == 3)
            {
                // "0.100", "10.0": the carry; the last zero goes
                QVERIFY(before.endsWith(QLatin1Char('0')));
                before.chop(1);
                // "10.0" without its last zero is "10.", so the point has to go as well; "0.100"
                // is finished as "0.10".
                if (before.endsWith(QLatin1Char('.')))
                    before.chop(1);
            }
            QVERIFY2(text == before,
                     qPrintable(
                         QStringLiteral("%1: %2 against %3").arg(v, 0, 'g', 17).arg(text, before)));
        }
        // two significant digits, and the nearest such number
        const double shown = text.toDouble();
        // The unit is the place of the second significant digit. For 230 it is 10, so digits is
        // 23; for 0.064 it is 0.001 and digits is 64.
        const double unit = std::pow(10.0, std::floor(std::log10(shown)) - 1.0);
        const double digits = shown / unit;
        // The shown number has to be a whole number of units between 10 and 99 and lie within half
        // a unit of v. The factor 1.000001 leaves room for values exactly halfway, such as 0.125,
        // where the distance is the full half unit.
        QVERIFY2(std::fabs(digits - std::round(digits)) < 1.0e-6 && std::round(digits) >= 10.0 &&
                     std::round(digits) <= 99.0 && std::fabs(shown - v) <= 0.5 * unit * 1.000001,
                 qPrintable(QStringLiteral("%1: %2").arg(v, 0, 'g', 17).arg(text)));
    }
}

// There is no column for an expected text. Each row is given to two overloads, and the test asks
// for the same line from both.
void TestCoverage::plainLineAsBefore_data()
{
    QTest::addColumn<TSections>("sections");
    QTest::addColumn<bool>("temperature");

    QTest::newRow("tens of nanometres")
        << TSections{Section(QStringLiteral("Gauge"), {Report_Row(QStringLiteral("a"), 0.0000316)})}
        << false;
    QTest::newRow("constant and length dependent")
        << TSections{Section(QStringLiteral("Gauge"),
                             {Report_Row(QStringLiteral("a"), 0.003),
                              Report_Row(QStringLiteral("b"), 0.004, QString(), true),
                              Report_Row(QStringLiteral("c"), 0.0000123)})}
        << false;
    QTest::newRow("temperature") << TSections{Section(QStringLiteral("Air"),
                                                      {Report_Row(QStringLiteral("t"), 0.06)})}
                                 << true;
    // A row whose text is ERR, although its value is an ordinary 0. Both overloads have to treat
    // it alike.
    QTest::newRow("ERR") << TSections{Section(
                                QStringLiteral("Gauge"),
                                {Report_Row(QStringLiteral("a"), 0.0, QStringLiteral("ERR"))})}
                         << false;
    QTest::newRow("no rows") << TSections{} << false;
    QTest::newRow("variable sections stay out")
        << TSections{Section(QStringLiteral("Link"),
                             {Report_Row(QStringLiteral("v"), 0.0, QStringLiteral("ERR"))}, true),
                     Section(QStringLiteral("Gauge"), {Report_Row(QStringLiteral("a"), 0.0005)})}
        << false;
    // An infinite value is also given its text, as a report row carries both.
    QTest::newRow("a value that is not finite")
        << TSections{Section(QStringLiteral("Gauge"),
                             {Report_Row(QStringLiteral("a"), HUGE_VAL, QStringLiteral("inf"))})}
        << false;
}

void TestCoverage::plainLineAsBefore()
{
    QFETCH(TSections, sections);
    QFETCH(bool, temperature);
    // every nu infinite at 95.45 %: the line of k = 2, character for character
    const TDegreesOfFreedomLookup all_infinite = [](const TReportSection&, const TReportRow&)
    { return infinite; };
    // The overload with a lookup and a probability is compared with the one that has neither.
    // 95.45 % with infinite nu is the case where they have to agree.
    QCOMPARE(Expanded_Uncertainty_Text(sections, all_infinite, Default_Coverage_Probability, 250.0,
                                       temperature, {}),
             Expanded_Uncertainty_Text(sections, 250.0, temperature, {}));
}

// The values are in mm for length rows and in °C for temperature rows, while the lines show µm or
// °C: 0.00003 mm is 0.030 µm, and times 2.58 this gives 0.077 µm.
void TestCoverage::lineWithFactors_data()
{
    QTest::addColumn<TRows>("rows");
    QTest::addColumn<double>("probability");
    QTest::addColumn<bool>("temperature");
    QTest::addColumn<QString>("line");

    const TRows normal{Coverage_Row(0.00003)};
    QTest::newRow("99 %, normal law: no nu_eff")
        << normal << 0.99 << false
        << QStringLiteral("U (k = 2.58, p = 99 %) at length 50.000 mm: 0.077 µm");
    QTest::newRow("99.73 %") << normal << Coverage_Three_Sigma << false
                             << QStringLiteral(
                                    "U (k = 3.00, p = 99.73 %) at length 50.000 mm: 0.090 µm");
    // The printed k would give 2.28 · 0.030 = 0.0684, that is 0.068. The expected 0.069 comes from
    // the unrounded factor, so U cannot be recomputed exactly from the line.
    QTest::newRow("95.45 % with nu 10")
        << TRows{Coverage_Row(0.00003, 10.0)} << Default_Coverage_Probability << false
        << QStringLiteral("U (k = 2.28, p = 95.45 %, ν_eff = 10) at length 50.000 mm: 0.069 µm");
    QTest::newRow("temperature, nu 4")
        << TRows{Coverage_Row(0.05, 4.0)} << 0.95 << true
        << QStringLiteral("U (k = 2.78, p = 95 %, ν_eff = 4) at length 50.000 mm: 0.14 °C");
    // from 10 µm on two digits as well, not "21.0" or "257.6"
    QTest::newRow("tens of micrometres")
        << TRows{Coverage_Row(0.0092, 10.0)} << Default_Coverage_Probability << false
        << QStringLiteral("U (k = 2.28, p = 95.45 %, ν_eff = 10) at length 50.000 mm: 21 µm");
    QTest::newRow("hundreds of micrometres")
        << TRows{Coverage_Row(0.1)} << 0.99 << false
        << QStringLiteral("U (k = 2.58, p = 99 %) at length 50.000 mm: 260 µm");
    QTest::newRow("tens of degrees C")
        << TRows{Coverage_Row(5.0, 4.0)} << 0.99 << true
        << QStringLiteral("U (k = 4.60, p = 99 %, ν_eff = 4) at length 50.000 mm: 23 °C");
    // With Uc zero, nu_eff is infinite whatever the rows say, so at the default probability the
    // short form with k = 2 is used.
    QTest::newRow("Uc zero with finite nu: plain")
        << TRows{Coverage_Row(0.0, 3.0)} << Default_Coverage_Probability << false
        << QStringLiteral("U (k = 2) at length 50.000 mm: 0.000 µm");
}

void TestCoverage::lineWithFactors()
{
    QFETCH(TRows, rows);
    QFETCH(double, probability);
    QFETCH(bool, temperature);
    QFETCH(QString, line);
    const TExpandedUncertainty expanded = Calculate_Expanded_Uncertainty(rows, probability, {});
    QCOMPARE(Expanded_Uncertainty_Line(expanded, 50.0, temperature), line);
    // U is tied to the exact factor and the line's k to its stated form. Exchanging the two would
    // still give a plausible line in many cases.
    QCOMPARE(expanded.expanded, expanded.coverage_factor_exact * expanded.uc);
    QCOMPARE(Stated_Coverage_Factor(expanded.coverage_factor_exact), expanded.coverage_factor);
}

// Each a and b here has at most two significant digits, so the pair is itself on the grid. As it
// touches all its points, the calculation has to return this pair and no neighbour.
void TestCoverage::cmcGivesBackItsStatement_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<bool>("temperature");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<QString>("text");

    QTest::newRow("linear") << int(CMC_LINEAR) << false << 0.050 << 0.40 << 0.0 << 595.0
                            << QStringLiteral(
                                   "CMC: U = 0.050 µm + 0.40 µm/m · L, 0 mm ≤ L ≤ 595 mm");
    QTest::newRow("linear, range away from zero")
        << int(CMC_LINEAR) << false << 0.12 << 1.5 << 100.0 << 1000.0
        << QStringLiteral("CMC: U = 0.12 µm + 1.5 µm/m · L, 100 mm ≤ L ≤ 1000 mm");
    QTest::newRow("root sum square")
        << int(CMC_ROOT_SUM_SQUARE) << false << 0.050 << 0.40 << 0.0 << 595.0
        << QStringLiteral("CMC: U = Q[0.050 µm, 0.40 µm/m · L], 0 mm ≤ L ≤ 595 mm");
    QTest::newRow("root sum square, large")
        << int(CMC_ROOT_SUM_SQUARE) << false << 1.2 << 35.0 << 12.5 << 300.0
        << QStringLiteral("CMC: U = Q[1.2 µm, 35 µm/m · L], 12.5 mm ≤ L ≤ 300 mm");
    QTest::newRow("temperature") << int(CMC_LINEAR) << true << 0.012 << 0.030 << 0.0 << 500.0
                                 << QStringLiteral(
                                        "CMC: U = 0.012 °C + 0.030 °C/m · L, 0 mm ≤ L ≤ 500 mm");
    // A part that is zero is left out of the text, together with its sign or the Q[...] around the
    // pair.
    QTest::newRow("proportional to L")
        << int(CMC_LINEAR) << false << 0.0 << 0.40 << 0.0 << 100.0
        << QStringLiteral("CMC: U = 0.40 µm/m · L, 0 mm ≤ L ≤ 100 mm");
    QTest::newRow("constant") << int(CMC_ROOT_SUM_SQUARE) << false << 0.25 << 0.0 << 0.0 << 100.0
                              << QStringLiteral("CMC: U = 0.25 µm, 0 mm ≤ L ≤ 100 mm");
}

void TestCoverage::cmcGivesBackItsStatement()
{
    QFETCH(int, form);
    QFETCH(bool, temperature);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(QString, text);

    // 17 steps give 18 points, 35 mm apart for the range up to 595 mm. Other ranges give steps
    // that are not whole numbers, so the points do not fall on round lengths.
    TPoints points = Statement_Points(a, b, TCmcForm(form), start, end, (end - start) / 17.0);
    if (temperature)
        for (TCmcPoint& point : points)
            point.expanded *= 1000.0; // the points are in degrees C, not mm
    const TCmcStatement statement = Calculate_Cmc(points, TCmcForm(form), temperature);
    QVERIFY(statement.valid);
    QCOMPARE(statement.a, a);
    QCOMPARE(statement.b, b);
    // The first length is taken as it is and compares directly, while the last one is the sum of
    // 17 steps and needs a tolerance.
    QCOMPARE(statement.length_minimum, start);
    QVERIFY(std::fabs(statement.length_maximum - end) < 1.0e-9);
    QVERIFY(Cmc_Covers(statement, points));
    QCOMPARE(Cmc_Text(statement), text);
}

void TestCoverage::cmcSmallestCover_data()
{
    QTest::addColumn<TPoints>("points");

    // the GUM gauge's U(L) = 2 sqrt(c^2 + (d L)^2): convex in L
    TPoints convex;
    // A constant part and a part growing with L, combined as root sum of squares, in mm. U bends
    // upwards, so for the linear form the line through the two ends is the one that covers.
    for (double length = 0.0; length <= 600.0; length += 25.0)
        convex.push_back(TCmcPoint{
            length, 2.0e-3 * std::sqrt(0.0286 * 0.0286 + std::pow(0.27 * length / 1000.0, 2))});
    QTest::newRow("convex, like a budget") << convex;

    // concave and uneven: every point is a corner of the hull
    TPoints concave;
    // The sine term makes U uneven, so the points do not follow a smooth curve and the cover has
    // to be found from the points themselves.
    for (double length = 10.0; length <= 1000.0; length += 45.0)
        concave.push_back(TCmcPoint{length, 1.0e-4 * (1.0 + std::sqrt(length / 10.0)) *
                                                (1.0 + 0.05 * std::sin(length))});
    QTest::newRow("concave, uneven") << concave;

    // falling U: the slope stays at 0
    QTest::newRow("falling") << TPoints{{0.0, 0.0003}, {100.0, 0.0002}, {200.0, 0.0001}};
    // an odd number of lengths whose middle one is a corner
    QTest::newRow("peak in the middle") << TPoints{{0.0, 0.0001}, {50.0, 0.0004}, {100.0, 0.0001}};
}

void TestCoverage::cmcSmallestCover()
{
    QFETCH(TPoints, points);
    // The ends are searched for and not read from the first and last point, so the test does not
    // depend on the order of the lengths.
    double start = points.front().length;
    double end = points.front().length;
    for (const TCmcPoint& point : points)
    {
        start = std::min(start, point.length);
        end = std::max(end, point.length);
    }

    for (const TCmcForm form : {CMC_LINEAR, CMC_ROOT_SUM_SQUARE})
    {
        const TCmcStatement statement = Calculate_Cmc(points, form, false);
        QVERIFY(statement.valid);
        QVERIFY(Cmc_Covers(statement, points));
        QVERIFY(statement.a >= 0.0 && statement.b >= 0.0);

        // the exact statement is the smallest cover off the grid: no other
        // reaches a smaller mean of the stated U over the range (for the
        // root-sum-square form a cover of the squares)
        const bool squares = form == CMC_ROOT_SUM_SQUARE;
        // U = sqrt(a^2 + b^2 L^2) is a straight line in the squares: U^2 against L^2 has the
        // intercept a^2 and the slope b^2. With squared points Brute_Force_Cover can therefore
        // serve both forms.
        std::vector<std::pair<double, double>> transformed;
        for (const TCmcPoint& point : points)
        {
            const double x = point.length / 1000.0;
            const double y = point.expanded * 1000.0;
            transformed.emplace_back(squares ? x * x : x, squares ? y * y : y);
        }
        const double s = start / 1000.0;
        const double e = end / 1000.0;
        // For the squared form the arguments are a^2 and b^2, and the roots are taken here, so the
        // mean is that of U itself in both forms. Minimising the mean of U^2 would be a different
        // question with a different answer.
        const auto mean = [form, squares, s, e](double a, double b)
        {
            return squares ? Statement_Mean(form, std::sqrt(a), std::sqrt(b), s, e)
                           : Statement_Mean(form, a, b, s, e);
        };
        const double best = Brute_Force_Cover(transformed, mean);
        // The exact numbers before rounding to the grid, squared where needed to fit the arguments
        // of the mean above.
        const double a = squares ? statement.a_exact * statement.a_exact : statement.a_exact;
        const double b = squares ? statement.b_exact * statement.b_exact : statement.b_exact;
        // The means are compared, not the pairs, because several covers can share the least mean,
        // as with the peak in the middle.
        QVERIFY2(std::fabs(mean(a, b) - best) <= 1.0e-9 * best,
                 qPrintable(QStringLiteral("%1 against %2").arg(mean(a, b)).arg(best)));

        // the stated pair is the smallest on the grid, and no smaller than
        // the exact statement
        Verify_Smallest_On_The_Grid(points, form);
        // The grid pairs are some of the possible covers, so the stated mean cannot be below the
        // exact optimum; the slack is for rounding.
        QVERIFY(Statement_Mean(form, statement.a, statement.b, s, e) >= best * (1.0 - 1.0e-9));
    }
}

// Each row has two expected texts, one per form, for the same points.
void TestCoverage::cmcSpecialCases_data()
{
    QTest::addColumn<TPoints>("points");
    QTest::addColumn<QString>("linear");
    QTest::addColumn<QString>("root_sum_square");

    // One length leaves nothing to fit a slope to, so both forms give the same constant with "L ="
    // and no range. 0.0925 µm is rounded up to 0.093, as 0.092 would lie below the point.
    QTest::newRow("one length") << TPoints{{50.0, 0.0000925}}
                                << QStringLiteral("CMC: U = 0.093 µm, L = 50 mm")
                                << QStringLiteral("CMC: U = 0.093 µm, L = 50 mm");
    QTest::newRow("U zero everywhere")
        << TPoints{{0.0, 0.0}, {100.0, 0.0}} << QStringLiteral("CMC: U = 0 µm, 0 mm ≤ L ≤ 100 mm")
        << QStringLiteral("CMC: U = 0 µm, 0 mm ≤ L ≤ 100 mm");
    // a and b rounded up one by one would give 0.051 + 0.41 (mean 0.256);
    // 0.052 + 0.40 also covers both ends, with a mean of 0.252
    QTest::newRow("the grid's smallest, not each rounded up")
        << TPoints{{0.0, 0.0000503}, {1000.0, 0.0000503 + 0.000401}}
        << QStringLiteral("CMC: U = 0.052 µm + 0.40 µm/m · L, 0 mm ≤ L ≤ 1000 mm")
        << QStringLiteral("CMC: U = Q[0.051 µm, 0.45 µm/m · L], 0 mm ≤ L ≤ 1000 mm");
    // the middle length is a corner: every line through it between the two
    // edges' slopes is as small; the one of the middle slope is taken
    QTest::newRow("a tie between lines")
        << TPoints{{0.0, 0.0001}, {50.0, 0.0004}, {100.0, 0.0001}}
        << QStringLiteral("CMC: U = 0.25 µm + 3.0 µm/m · L, 0 mm ≤ L ≤ 100 mm")
        << QStringLiteral("CMC: U = 0.40 µm, 0 mm ≤ L ≤ 100 mm");
    // Where no statement can be made, the text gives the reason; the same reason is expected for
    // both forms, because it depends on the points alone.
    QTest::newRow("no lengths") << TPoints{}
                                << QStringLiteral("CMC: no statement (no length to state it for)")
                                << QStringLiteral("CMC: no statement (no length to state it for)");
    QTest::newRow("U not a number")
        << TPoints{{0.0, 0.0001}, {100.0, std::nan("")}}
        << QStringLiteral("CMC: no statement (U is not a number at a length of the range)")
        << QStringLiteral("CMC: no statement (U is not a number at a length of the range)");
    QTest::newRow("negative length")
        << TPoints{{-10.0, 0.0001}, {100.0, 0.0002}}
        << QStringLiteral("CMC: no statement (a negative length or U in the range)")
        << QStringLiteral("CMC: no statement (a negative length or U in the range)");
}

void TestCoverage::cmcSpecialCases()
{
    QFETCH(TPoints, points);
    QFETCH(QString, linear);
    QFETCH(QString, root_sum_square);
    const TCmcStatement first = Calculate_Cmc(points, CMC_LINEAR, false);
    const TCmcStatement second = Calculate_Cmc(points, CMC_ROOT_SUM_SQUARE, false);
    QCOMPARE(Cmc_Text(first), linear);
    QCOMPARE(Cmc_Text(second), root_sum_square);
    // Whether a statement exists is decided by the points and not by the form, so one flag is
    // enough for the branch below.
    QCOMPARE(first.valid, second.valid);
    if (first.valid)
    {
        QVERIFY(Cmc_Covers(first, points));
        QVERIFY(Cmc_Covers(second, points));
        // Brute_Force_Grid takes the logarithm of the largest U, so it cannot be used if U is zero
        // at every length.
        bool any_above_zero = false;
        for (const TCmcPoint& point : points)
            any_above_zero = any_above_zero || point.expanded > 0.0;
        if (any_above_zero)
            for (const TCmcForm form : {CMC_LINEAR, CMC_ROOT_SUM_SQUARE})
                Verify_Smallest_On_The_Grid(points, form);
    }
}

// Two significant digits with their trailing zeros, so 0.05 reads 0.050 and 1 reads 1.0. Zero
// reads "0" here, unlike the "0.000" of Uncertainty_Value_Text.
void TestCoverage::cmcValueText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("0.05") << 0.05 << QStringLiteral("0.050");
    QTest::newRow("0.4") << 0.4 << QStringLiteral("0.40");
    QTest::newRow("1") << 1.0 << QStringLiteral("1.0");
    QTest::newRow("12") << 12.0 << QStringLiteral("12");
    QTest::newRow("120") << 120.0 << QStringLiteral("120");
    QTest::newRow("0.0011") << 0.0011 << QStringLiteral("0.0011");
    QTest::newRow("0") << 0.0 << QStringLiteral("0");
}

void TestCoverage::cmcValueText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(Cmc_Value_Text(value), text);
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestCoverage)
#include "tst_coverage.moc"
