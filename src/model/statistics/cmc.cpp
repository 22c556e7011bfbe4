#include "cmc.h"

#include "fixednumber.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace
{

// The decimal exponent of a positive finite value, safe against log10
// landing just below a power of ten.
int Decimal_Exponent(double value)
{
    int exponent = static_cast<int>(std::floor(std::log10(value)));
    if (value >= std::pow(10.0, exponent + 1))
        ++exponent;
    else if (value < std::pow(10.0, exponent))
        --exponent;
    return exponent;
}

// n * 10^exponent as the double nearest to the decimal number.
double Scaled(double n, int exponent)
{
    return exponent < 0 ? n / std::pow(10.0, -exponent) : n * std::pow(10.0, exponent);
}

// Up to two significant digits. A value within 1e-9 of a two-digit number is
// taken as that number: a statement that is exactly 0.050 µm must not become
// 0.051 µm through the rounding of the sums that found it.
double Round_Up_Two_Digits(double value)
{
    if (!(value > 0.0) || !std::isfinite(value))
        return 0.0;
    const int step_exponent = Decimal_Exponent(value) - 1;
    const double digits = value / Scaled(1.0, step_exponent); // 10 <= digits < 100
    const double n = std::ceil(digits * (1.0 - 1.0e-9));
    return Scaled(n, step_exponent);
}

// One step of the last stated digit up.
double Next_Two_Digits(double value)
{
    if (!(value > 0.0))
        return 0.0;
    const int step_exponent = Decimal_Exponent(value) - 1;
    const double n = std::round(value / Scaled(1.0, step_exponent)) + 1.0;
    return Scaled(n, step_exponent);
}

struct TCoverPoint
{
    double x = 0.0;
    double y = 0.0;
};

// The smallest cover of the points by y = A + B x with A, B >= 0 (x >= 0):
// the least objective(A, B) among the lines on or above every point, for an
// objective that grows with A and B and is concave (linear, or a mean of
// square roots of A + B x). For a given B the least A is
// max(0, max_i(y_i - B x_i)), a convex piecewise linear function of B whose
// corners are the slopes of the upper convex hull's edges and the slope
// through the origin at which A reaches 0; a concave objective along it is
// least at a corner. When the minimum is flat (a linear objective), the
// middle of it is taken.
void Smallest_Cover(std::vector<TCoverPoint> points,
                    const std::function<double(double, double)>& objective, double* a, double* b)
{
    std::sort(points.begin(), points.end(),
              [](const TCoverPoint& p, const TCoverPoint& q)
              { return p.x < q.x || (p.x == q.x && p.y < q.y); });

    std::vector<TCoverPoint> hull;
    for (const TCoverPoint& point : points)
    {
        if (!hull.empty() && hull.back().x == point.x)
            hull.pop_back(); // the larger y of one x comes last
        while (hull.size() >= 2)
        {
            const TCoverPoint& o = hull[hull.size() - 2];
            const TCoverPoint& p = hull.back();
            const double cross = (p.x - o.x) * (point.y - o.y) - (p.y - o.y) * (point.x - o.x);
            if (cross < 0.0)
                break;
            hull.pop_back();
        }
        hull.push_back(point);
    }

    const auto least_a = [&hull](double slope)
    {
        double value = 0.0;
        for (const TCoverPoint& point : hull)
            value = std::max(value, point.y - slope * point.x);
        return value;
    };

    if (hull.size() == 1)
    {
        // one length: nothing to spread over a slope
        *b = 0.0;
        *a = least_a(0.0);
        return;
    }

    std::vector<double> slopes{0.0};
    for (std::size_t i = 0; i + 1 < hull.size(); ++i)
    {
        const double slope = (hull[i + 1].y - hull[i].y) / (hull[i + 1].x - hull[i].x);
        if (slope > 0.0)
            slopes.push_back(slope);
    }
    double through_origin = 0.0;
    for (const TCoverPoint& point : hull)
        if (point.x > 0.0)
            through_origin = std::max(through_origin, point.y / point.x);
    slopes.push_back(through_origin);
    std::sort(slopes.begin(), slopes.end());

    std::vector<double> values(slopes.size());
    double smallest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < slopes.size(); ++i)
    {
        values[i] = objective(least_a(slopes[i]), slopes[i]);
        smallest = std::min(smallest, values[i]);
    }
    const double tolerance = 1.0e-12 * std::fabs(smallest);
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < slopes.size(); ++i)
    {
        if (values[i] <= smallest + tolerance)
        {
            lowest = std::min(lowest, slopes[i]);
            highest = std::max(highest, slopes[i]);
        }
    }
    *b = 0.5 * (lowest + highest);
    // between two equal corners a concave objective can be larger
    if (!(objective(least_a(*b), *b) <= smallest + tolerance))
        *b = lowest;
    *a = least_a(*b);
}

// The mean of sqrt(a^2 + (b x)^2) over start <= x <= end; a, b >= 0.
double Root_Sum_Square_Mean(double a, double b, double start, double end)
{
    const auto value = [a, b](double x) { return std::sqrt(a * a + b * x * b * x); };
    if (b == 0.0)
        return a;
    if (a == 0.0)
        return 0.5 * b * (start + end);
    const double width = end - start;
    // over a range short against its lengths the difference of the
    // antiderivative loses its digits; Simpson's rule is then exact enough
    if (!(width > 1.0e-4 * end))
        return (value(start) + 4.0 * value(0.5 * (start + end)) + value(end)) / 6.0;
    const auto antiderivative = [a, b, &value](double x)
    { return 0.5 * (x * value(x) + a * a / b * std::asinh(b * x / a)); };
    return (antiderivative(end) - antiderivative(start)) / width;
}

// The two-significant-digit number below a positive one on the grid.
double Previous_Two_Digits(double value)
{
    const int step_exponent = Decimal_Exponent(value) - 1;
    const double n = std::round(value / Scaled(1.0, step_exponent));
    if (n <= 10.0)
        return Scaled(99.0, step_exponent - 1);
    return Scaled(n - 1.0, step_exponent);
}

// The pair of the two-significant-digit grid (a and b each 0 or a number of
// two significant digits) that covers the points (x in m, y in the stated
// unit) with the least mean over [start, end]. For a given b the least a
// that covers is the smallest grid number at or above the a it needs, so
// only b is searched: 0, and every grid number from the smallest b that
// could take a below what b = 0 needs up to the largest whose b L alone
// stays below that a's mean.
void Smallest_Grid_Cover(const std::vector<TCoverPoint>& points, bool squares, double start,
                         double end, double* a, double* b)
{
    double largest = 0.0;
    for (const TCoverPoint& point : points)
        largest = std::max(largest, point.y);
    const auto needed_a = [&points, squares, largest](double slope)
    {
        double needed = 0.0;
        for (const TCoverPoint& point : points)
        {
            const double dependent = slope * point.x;
            needed = std::max(needed, squares ? point.y * point.y - dependent * dependent
                                              : point.y - dependent);
        }
        needed = squares ? std::sqrt(needed) : needed;
        // what the rounding of the sums leaves of an a that is 0 must not be
        // stated as a tiny number (Cmc_Covers allows 1e-9 of the largest U)
        return needed <= 1.0e-9 * largest ? 0.0 : needed;
    };
    const auto mean = [squares, start, end](double constant, double slope)
    {
        return squares ? Root_Sum_Square_Mean(constant, slope, start, end)
                       : constant + slope * 0.5 * (start + end);
    };

    struct TCandidate
    {
        double a = 0.0;
        double b = 0.0;
        double mean = 0.0;
    };
    std::vector<TCandidate> candidates;
    const double needed_at_zero = needed_a(0.0);
    const double a_at_zero = Round_Up_Two_Digits(needed_at_zero);
    candidates.push_back(TCandidate{a_at_zero, 0.0, mean(a_at_zero, 0.0)});

    // at one length a slope spreads nothing: a alone states U there
    const double mid_range = 0.5 * (start + end);
    if (a_at_zero > 0.0 && end > start && mid_range > 0.0)
    {
        // below: b L cannot take the needed a down to the grid number under
        // a_at_zero, which the rounding's tolerance of 1e-9 widens a little
        const double previous = Previous_Two_Digits(a_at_zero) * (1.0 + 2.0e-9);
        const double gap =
            squares
                ? std::sqrt(std::max(0.0, needed_at_zero * needed_at_zero - previous * previous))
                : needed_at_zero - previous;
        const double lowest = std::max(gap, 1.0e-10 * a_at_zero) / end;
        // above: the mean of b L alone exceeds what b = 0 states
        const double highest = a_at_zero / mid_range * (1.0 + 1.0e-9);
        for (int exponent = Decimal_Exponent(lowest) - 1; exponent <= Decimal_Exponent(highest) - 1;
             ++exponent)
        {
            for (int n = 10; n <= 99; ++n)
            {
                const double slope = Scaled(n, exponent);
                if (slope < lowest * (1.0 - 1.0e-9) || slope > highest)
                    continue;
                const double constant = Round_Up_Two_Digits(needed_a(slope));
                candidates.push_back(TCandidate{constant, slope, mean(constant, slope)});
            }
        }
    }

    double smallest = std::numeric_limits<double>::infinity();
    for (const TCandidate& candidate : candidates)
        smallest = std::min(smallest, candidate.mean);
    const double tolerance = 1.0e-12 * smallest;
    double lowest_tied = std::numeric_limits<double>::infinity();
    double highest_tied = -std::numeric_limits<double>::infinity();
    for (const TCandidate& candidate : candidates)
    {
        if (candidate.mean <= smallest + tolerance)
        {
            lowest_tied = std::min(lowest_tied, candidate.b);
            highest_tied = std::max(highest_tied, candidate.b);
        }
    }
    const double middle = 0.5 * (lowest_tied + highest_tied);
    const TCandidate* chosen = nullptr;
    for (const TCandidate& candidate : candidates)
    {
        if (!(candidate.mean <= smallest + tolerance))
            continue;
        const double distance = std::fabs(candidate.b - middle);
        const double chosen_distance =
            chosen ? std::fabs(chosen->b - middle) : std::numeric_limits<double>::infinity();
        if (distance < chosen_distance || (distance == chosen_distance && candidate.b < chosen->b))
            chosen = &candidate;
    }
    *a = chosen->a;
    *b = chosen->b;
}

double Statement_Value(const TCmcStatement& statement, double length_mm)
{
    const double length_dependent = statement.b * length_mm / 1000.0;
    if (statement.form == CMC_ROOT_SUM_SQUARE)
        return std::sqrt(statement.a * statement.a + length_dependent * length_dependent);
    return statement.a + length_dependent;
}

} // namespace

// --- CMC statement over length -----------------------------------------------------

TCmcStatement Calculate_Cmc(const std::vector<TCmcPoint>& points, TCmcForm form, bool temperature)
{
    TCmcStatement statement;
    statement.form = form;
    statement.temperature = temperature;
    if (points.empty())
    {
        statement.message = QStringLiteral("no length to state it for");
        return statement;
    }
    for (const TCmcPoint& point : points)
    {
        if (!std::isfinite(point.length) || !std::isfinite(point.expanded))
        {
            statement.message = QStringLiteral("U is not a number at a length of the range");
            return statement;
        }
        if (point.length < 0.0 || point.expanded < 0.0)
        {
            statement.message = QStringLiteral("a negative length or U in the range");
            return statement;
        }
    }

    const auto by_length = [](const TCmcPoint& p, const TCmcPoint& q)
    { return p.length < q.length; };
    statement.length_minimum = std::min_element(points.begin(), points.end(), by_length)->length;
    statement.length_maximum = std::max_element(points.begin(), points.end(), by_length)->length;

    // L in m and U in the stated unit; the root-sum-square form is linear in
    // the squares of both.
    const double scale = Stated_Scale(temperature);
    const double start = statement.length_minimum / 1000.0;
    const double end = statement.length_maximum / 1000.0;
    const bool squares = form == CMC_ROOT_SUM_SQUARE;
    std::vector<TCoverPoint> cover_points;
    cover_points.reserve(points.size());
    for (const TCmcPoint& point : points)
    {
        const double x = point.length / 1000.0;
        const double y = point.expanded * scale;
        cover_points.push_back(squares ? TCoverPoint{x * x, y * y} : TCoverPoint{x, y});
    }
    // the mean over the range of the stated U, in the squares for the
    // root-sum-square form
    const auto objective = [squares, start, end](double constant, double slope)
    {
        return squares ? Root_Sum_Square_Mean(std::sqrt(constant), std::sqrt(slope), start, end)
                       : constant + slope * 0.5 * (start + end);
    };

    double a = 0.0;
    double b = 0.0;
    Smallest_Cover(cover_points, objective, &a, &b);
    statement.a_exact = squares ? std::sqrt(a) : a;
    statement.b_exact = squares ? std::sqrt(b) : b;
    // What the rounding of the sums leaves of a term that is 0 must not be
    // stated as a tiny number.
    double largest = 0.0;
    for (const TCmcPoint& point : points)
        largest = std::max(largest, point.expanded * scale);
    if (statement.a_exact <= 1.0e-9 * largest)
        statement.a_exact = 0.0;
    if (statement.b_exact * end <= 1.0e-9 * largest)
        statement.b_exact = 0.0;

    std::vector<TCoverPoint> stated_points;
    stated_points.reserve(points.size());
    for (const TCmcPoint& point : points)
        stated_points.push_back(TCoverPoint{point.length / 1000.0, point.expanded * scale});
    Smallest_Grid_Cover(stated_points, squares, start, end, &statement.a, &statement.b);
    // The grid's numbers cover by construction; only the tolerance of the
    // rounding could take a hair off, and then the last digit goes one up.
    for (int attempt = 0; attempt < 4 && !Cmc_Covers(statement, points); ++attempt)
    {
        if (statement.a > 0.0)
            statement.a = Next_Two_Digits(statement.a);
        else if (statement.b > 0.0)
            statement.b = Next_Two_Digits(statement.b);
    }
    statement.valid = Cmc_Covers(statement, points);
    if (!statement.valid)
        statement.message = QStringLiteral("no statement covers every length");
    return statement;
}

bool Cmc_Covers(const TCmcStatement& statement, const std::vector<TCmcPoint>& points)
{
    const double scale = Stated_Scale(statement.temperature);
    double largest = 0.0;
    for (const TCmcPoint& point : points)
        largest = std::max(largest, point.expanded * scale);
    const double tolerance = 1.0e-9 * largest;
    for (const TCmcPoint& point : points)
        if (!(Statement_Value(statement, point.length) >= point.expanded * scale - tolerance))
            return false;
    return true;
}

QString Cmc_Value_Text(double value)
{
    if (!(value > 0.0) || !std::isfinite(value))
        return QString::number(value, 'f', 0);
    return Uncertainty_Value_Text(value);
}

QString Cmc_Length_Text(double length)
{
    // "595 mm", "12.5 mm": the range as a scope of accreditation writes it
    const QString text = Trimmed_Fixed_Number(length, 3);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString Cmc_Text(const TCmcStatement& statement)
{
    if (!statement.valid)
        return QStringLiteral("CMC: no statement (%1)").arg(statement.message);

    const QString unit = Stated_Unit(statement.temperature);
    const QString constant = Cmc_Value_Text(statement.a) + QLatin1Char(' ') + unit;
    const QString length_dependent =
        Cmc_Value_Text(statement.b) + QLatin1Char(' ') + unit + QStringLiteral("/m · L");
    QString formula;
    if (statement.a > 0.0 && statement.b > 0.0)
        formula = statement.form == CMC_ROOT_SUM_SQUARE
                      ? QStringLiteral("Q[%1, %2]").arg(constant, length_dependent)
                      : QStringLiteral("%1 + %2").arg(constant, length_dependent);
    else if (statement.b > 0.0)
        formula = length_dependent;
    else
        formula = constant;

    const QString range =
        statement.length_minimum == statement.length_maximum
            ? QStringLiteral("L = %1 mm").arg(Cmc_Length_Text(statement.length_minimum))
            : QStringLiteral("%1 mm ≤ L ≤ %2 mm")
                  .arg(Cmc_Length_Text(statement.length_minimum),
                       Cmc_Length_Text(statement.length_maximum));
    return QStringLiteral("CMC: U = %1, %2").arg(formula, range);
}
