#include "montecarlo.h"

#include "budgetenums.h"
#include "precondition.h"
#include "quietpolicy.h"
#include "threadcount.h"

#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <random>
#include <system_error>
#include <thread>
#include <utility>

namespace
{

using Statistics_Internal::TQuietPolicy;

constexpr std::uint64_t Minimum_Block_Size = 10000;

enum TDrawLaw
{
    LAW_NORMAL,
    LAW_RECTANGULAR,
    LAW_TRIANGULAR,
    LAW_ARCSINE,
    LAW_T,
    LAW_TRAPEZOID
};

// One row as it is drawn: the law and its scale (the standard deviation of
// the Gaussian, the half-width of the bounded laws, the factor of t).
struct TDrawRow
{
    TDrawLaw law = LAW_NORMAL;
    double scale = 0.0;
    double degrees_of_freedom = 0.0;
    double inexactness = 0.0; // the trapezoid's d
    int row = -1;             // its place among the input's rows
    double sign = 1.0;        // the sign of the row's value
};

// The rows of a run: those drawn one after another, as without correlations,
// and those drawn together through the Gaussian copula with the lower
// triangle of a factor of their correlation matrix (row-major, k x k).
struct TDrawPlan
{
    std::vector<TDrawRow> rows;
    std::vector<TDrawRow> correlated;
    std::vector<double> factor;
};

// The rows as they are drawn, and how many of each law (see the header).
std::vector<TDrawRow> Draw_Rows(const std::vector<TCoverageRow>& rows, TMonteCarloLaws* laws)
{
    std::vector<TDrawRow> draw_rows;
    for (const TCoverageRow& row : rows)
    {
        const double u = std::fabs(row.value);
        if (u == 0.0)
            continue; // adds nothing to any draw
        const double nu = row.degrees_of_freedom;
        const bool finite_nu = std::isfinite(nu);
        TDrawRow draw;
        draw.degrees_of_freedom = nu;
        switch (row.distribution)
        {
        case DISTRIBUTION_RECTANGULAR:
        case DISTRIBUTION_STEP: // full width sqrt(12) u: half-width sqrt(3) u
            draw.scale = std::sqrt(3.0) * u;
            if (finite_nu)
            {
                draw.law = LAW_TRAPEZOID;
                draw.inexactness = std::min(1.0, 1.0 / std::sqrt(2.0 * nu)) * draw.scale;
                ++laws->trapezoid;
            }
            else
            {
                draw.law = LAW_RECTANGULAR;
                ++laws->rectangular;
            }
            break;
        case DISTRIBUTION_TRIANGULAR:
            draw.law = LAW_TRIANGULAR;
            draw.scale = std::sqrt(6.0) * u;
            ++laws->triangular;
            if (finite_nu)
                ++laws->triangular_unused_nu;
            break;
        case DISTRIBUTION_U:
            draw.law = LAW_ARCSINE;
            draw.scale = std::sqrt(2.0) * u;
            ++laws->arcsine;
            if (finite_nu)
                ++laws->arcsine_unused_nu;
            break;
        default: // Normal, and any other value, whose divisor is 1 too
            draw.scale = u;
            if (finite_nu)
            {
                draw.law = LAW_T;
                ++laws->t;
                laws->smallest_t_nu = std::min(laws->smallest_t_nu, nu);
            }
            else
            {
                draw.law = LAW_NORMAL;
                ++laws->normal;
            }
            break;
        }
        draw.row = static_cast<int>(&row - rows.data());
        draw.sign = row.value < 0.0 ? -1.0 : 1.0;
        draw_rows.push_back(draw);
    }
    return draw_rows;
}

// A pivot at or below this is taken as zero: r = +-1 makes the matrix
// singular, and its rounding leaves a pivot of about 1e-16.
constexpr double zero_pivot = 1.0e-10;
constexpr double pi = 3.14159265358979323846;

// L with R = L L^T for a positive semi-definite R (row-major, n x n): a
// column whose pivot is zero is left zero, as that row's variable is already
// a combination of the ones before it.
std::vector<double> Semidefinite_Factor(const std::vector<double>& matrix, std::size_t n)
{
    std::vector<double> factor(n * n, 0.0);
    for (std::size_t j = 0; j < n; ++j)
    {
        double pivot = matrix[j * n + j];
        for (std::size_t k = 0; k < j; ++k)
            pivot -= factor[j * n + k] * factor[j * n + k];
        if (!(pivot > zero_pivot))
            continue;
        const double root = std::sqrt(pivot);
        factor[j * n + j] = root;
        for (std::size_t i = j + 1; i < n; ++i)
        {
            double sum = matrix[i * n + j];
            for (std::size_t k = 0; k < j; ++k)
                sum -= factor[i * n + k] * factor[j * n + k];
            factor[i * n + j] = sum / root;
        }
    }
    return factor;
}

TDrawPlan Draw_Plan(const std::vector<TCoverageRow>& rows,
                    const std::vector<TRowCorrelation>& correlations, TMonteCarloLaws* laws)
{
    TDrawPlan plan;
    plan.rows = Draw_Rows(rows, laws);
    if (correlations.empty())
        return plan;
    std::vector<char> linked(rows.size(), 0);
    for (const TRowCorrelation& pair : correlations)
    {
        STROVEL_REQUIRE(pair.first >= 0 && static_cast<std::size_t>(pair.first) < rows.size());
        STROVEL_REQUIRE(pair.second >= 0 && static_cast<std::size_t>(pair.second) < rows.size());
        if (pair.coefficient == 0.0 || rows[static_cast<std::size_t>(pair.first)].value == 0.0 ||
            rows[static_cast<std::size_t>(pair.second)].value == 0.0)
            continue;
        linked[static_cast<std::size_t>(pair.first)] = 1;
        linked[static_cast<std::size_t>(pair.second)] = 1;
    }
    std::vector<TDrawRow> alone;
    std::vector<int> place(rows.size(), -1);
    for (const TDrawRow& draw : plan.rows)
    {
        if (linked[static_cast<std::size_t>(draw.row)])
        {
            place[static_cast<std::size_t>(draw.row)] = static_cast<int>(plan.correlated.size());
            plan.correlated.push_back(draw);
        }
        else
        {
            alone.push_back(draw);
        }
    }
    if (plan.correlated.empty())
        return plan;
    plan.rows = std::move(alone);
    const std::size_t n = plan.correlated.size();
    std::vector<double> matrix(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        matrix[i * n + i] = 1.0;
    for (const TRowCorrelation& pair : correlations)
    {
        const int a = place[static_cast<std::size_t>(pair.first)];
        const int b = place[static_cast<std::size_t>(pair.second)];
        if (a < 0 || b < 0)
            continue;
        matrix[static_cast<std::size_t>(a) * n + static_cast<std::size_t>(b)] = pair.coefficient;
        matrix[static_cast<std::size_t>(b) * n + static_cast<std::size_t>(a)] = pair.coefficient;
    }
    plan.factor = Semidefinite_Factor(matrix, n);
    laws->copula = static_cast<int>(n);
    return plan;
}

// Two uniforms in (-1, 1), never -1, 0 or 1, from the two 32-bit halves of
// one output of the engine: the engine is most of the cost of a draw, and
// 2^-32 is far finer than any interval of 10^7 draws can resolve. Written out
// rather than std::uniform_real_distribution, whose algorithm the standard
// leaves to the library.
struct TUniformPair
{
    double first;
    double second;
};

inline TUniformPair Symmetric_Pair(std::mt19937_64& engine)
{
    const std::uint64_t bits = engine();
    const double high = static_cast<double>(bits >> 32);
    const double low = static_cast<double>(bits & 0xffffffffu);
    // (2 n + 1) / 2^32 - 1 for n in 0 .. 2^32 - 1
    return {(2.0 * high + 1.0) * 0x1.0p-32 - 1.0, (2.0 * low + 1.0) * 0x1.0p-32 - 1.0};
}

// A point uniform in the unit disc without its centre, by rejection.
inline TUniformPair Disc_Point(std::mt19937_64& engine, double* square)
{
    for (;;)
    {
        const TUniformPair point = Symmetric_Pair(engine);
        const double w = point.first * point.first + point.second * point.second;
        if (w < 1.0)
        {
            *square = w;
            return point;
        }
    }
}

inline void Add_Row(const TDrawRow& row, std::mt19937_64& engine, double* sums, std::size_t count)
{
    const double scale = row.scale;
    switch (row.law)
    {
    case LAW_RECTANGULAR:
        for (std::size_t i = 0; i < count; i += 2)
        {
            const TUniformPair pair = Symmetric_Pair(engine);
            sums[i] += scale * pair.first;
            if (i + 1 < count)
                sums[i + 1] += scale * pair.second;
        }
        break;
    case LAW_TRIANGULAR:
        // the mean of two uniforms
        for (std::size_t i = 0; i < count; ++i)
        {
            const TUniformPair pair = Symmetric_Pair(engine);
            sums[i] += 0.5 * scale * (pair.first + pair.second);
        }
        break;
    case LAW_ARCSINE:
        // the cosine of a uniform angle, the angle taken as twice that of a
        // point uniform in the disc: cos 2a = (x^2 - y^2) / (x^2 + y^2)
        for (std::size_t i = 0; i < count; ++i)
        {
            double w = 0.0;
            const TUniformPair point = Disc_Point(engine, &w);
            sums[i] += scale * (point.first * point.first - point.second * point.second) / w;
        }
        break;
    case LAW_NORMAL:
        // Marsaglia's polar method, both values of a pair used
        for (std::size_t i = 0; i < count; i += 2)
        {
            double w = 0.0;
            const TUniformPair point = Disc_Point(engine, &w);
            const double factor = scale * std::sqrt(-2.0 * std::log(w) / w);
            sums[i] += factor * point.first;
            if (i + 1 < count)
                sums[i + 1] += factor * point.second;
        }
        break;
    case LAW_T:
    {
        // Bailey's polar method: exact for any nu > 0. For a nu far below 1
        // a draw can exceed the range of a double; it is kept at the largest
        // finite value, so that two rows never add +inf and -inf to NaN.
        const double nu = row.degrees_of_freedom;
        const double largest = std::numeric_limits<double>::max();
        for (std::size_t i = 0; i < count; ++i)
        {
            double w = 0.0;
            const TUniformPair point = Disc_Point(engine, &w);
            const double t = point.first * std::sqrt(nu * std::expm1(-2.0 / nu * std::log(w)) / w);
            sums[i] += std::clamp(scale * t, -largest, largest);
        }
        break;
    }
    case LAW_TRAPEZOID:
    {
        // JCGM 101 6.4.3.4: a half-width uniform on [a - d, a + d], then a
        // point uniform within it
        const double d = row.inexactness;
        for (std::size_t i = 0; i < count; ++i)
        {
            const TUniformPair pair = Symmetric_Pair(engine);
            sums[i] += (scale + d * pair.first) * pair.second;
        }
        break;
    }
    }
}

// Phi(-|z|), the tail beyond |z|, with its digits far out.
inline double Normal_Tail(double z)
{
    return 0.5 * std::erfc(std::fabs(z) / std::sqrt(2.0));
}

// A correlated row's value for the standard normal z of the copula: its
// law's quantile of Phi(z), by the tail so that it keeps its digits.
inline double Copula_Value(const TDrawRow& row, double z, std::mt19937_64& engine)
{
    const double scale = row.scale;
    const double side = z < 0.0 ? -1.0 : 1.0;
    switch (row.law)
    {
    case LAW_NORMAL:
        return scale * z;
    case LAW_RECTANGULAR:
        return scale * std::erf(z / std::sqrt(2.0));
    case LAW_TRIANGULAR:
        return side * scale * (1.0 - std::sqrt(2.0 * Normal_Tail(z)));
    case LAW_ARCSINE:
        return scale * std::sin(0.5 * pi * std::erf(z / std::sqrt(2.0)));
    case LAW_T:
    {
        const double tail = Normal_Tail(z);
        if (!(tail < 0.5))
            return 0.0;
        const double t = boost::math::quantile(boost::math::complement(
            boost::math::students_t_distribution<double, TQuietPolicy>(row.degrees_of_freedom),
            tail));
        const double largest = std::numeric_limits<double>::max();
        return std::clamp(side * scale * t, -largest, largest);
    }
    case LAW_TRAPEZOID:
        // the uniform 2 Phi(z) - 1 times the law's own uncertain half-width
        return (scale + row.inexactness * Symmetric_Pair(engine).first) *
               std::erf(z / std::sqrt(2.0));
    }
    return 0.0;
}

void Add_Correlated_Rows(const TDrawPlan& plan, std::mt19937_64& engine, double* sums,
                         std::size_t count)
{
    const std::size_t n = plan.correlated.size();
    std::vector<double> normals(n);
    for (std::size_t i = 0; i < count; ++i)
    {
        // n independent standard normals, both values of each polar pair
        for (std::size_t m = 0; m < n; m += 2)
        {
            double w = 0.0;
            const TUniformPair point = Disc_Point(engine, &w);
            const double factor = std::sqrt(-2.0 * std::log(w) / w);
            normals[m] = factor * point.first;
            if (m + 1 < n)
                normals[m + 1] = factor * point.second;
        }
        for (std::size_t a = 0; a < n; ++a)
        {
            double z = 0.0;
            for (std::size_t b = 0; b <= a; ++b)
                z += plan.factor[a * n + b] * normals[b];
            const TDrawRow& row = plan.correlated[a];
            sums[i] += row.sign * Copula_Value(row, z, engine);
        }
    }
}

void Draw_Block(const TDrawPlan& plan, std::uint64_t seed, std::uint64_t block, double* values,
                std::size_t count)
{
    std::seed_seq sequence{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                           static_cast<std::uint32_t>(block),
                           static_cast<std::uint32_t>(block >> 32)};
    std::mt19937_64 engine(sequence);
    std::fill(values, values + count, 0.0);
    for (const TDrawRow& row : plan.rows)
        Add_Row(row, engine, values, count);
    // after the others, so that they are drawn as without correlations
    if (!plan.correlated.empty())
        Add_Correlated_Rows(plan, engine, values, count);
}

// Count, mean and sum of squared deviations, combined block by block in
// block order (Chan et al.), so that the totals do not depend on which
// thread drew what.
struct TMoments
{
    double count = 0.0;
    double mean = 0.0;
    double squares = 0.0;
};

TMoments Block_Moments(const double* values, std::size_t count)
{
    TMoments moments;
    moments.count = static_cast<double>(count);
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        sum += values[i];
    moments.mean = count > 0 ? sum / moments.count : 0.0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const double deviation = values[i] - moments.mean;
        moments.squares += deviation * deviation;
    }
    return moments;
}

void Combine(TMoments& total, const TMoments& part)
{
    const double count = total.count + part.count;
    if (count == 0.0)
        return;
    const double delta = part.mean - total.mean;
    total.mean += delta * part.count / count;
    total.squares += part.squares + delta * delta * total.count * part.count / count;
    total.count = count;
}

double Standard_Deviation(const TMoments& moments)
{
    return moments.count > 1.0 ? std::sqrt(moments.squares / (moments.count - 1.0)) : 0.0;
}

// Positions (0-based) of the probabilistically symmetric interval of n
// sorted values: q = pn rounded, r = ceil((n - q) / 2) counted from 1.
void Symmetric_Ranks(std::size_t n, double probability, std::size_t* low, std::size_t* high)
{
    std::size_t q =
        static_cast<std::size_t>(std::floor(probability * static_cast<double>(n) + 0.5));
    q = std::min(q, n - 1);
    const std::size_t r = std::max<std::size_t>(1, (n - q + 1) / 2);
    *low = r - 1;
    *high = r - 1 + q;
}

struct TBatch
{
    TMoments moments;
    double low = 0.0;
    double high = 0.0;
};

// The symmetric interval of one batch, on a copy of its values.
void Batch_Interval(const double* values, std::size_t count, double probability,
                    std::vector<double>& scratch, TBatch* batch)
{
    scratch.assign(values, values + count);
    std::size_t low = 0;
    std::size_t high = 0;
    Symmetric_Ranks(count, probability, &low, &high);
    std::nth_element(scratch.begin(), scratch.begin() + low, scratch.end());
    batch->low = scratch[low];
    std::nth_element(scratch.begin() + low + 1, scratch.begin() + high, scratch.end());
    batch->high = scratch[high];
}

// Runs work(i) for i in [0, count) on up to `threads` threads, the calling
// thread reporting the blocks done between them. False when cancelled or
// when a block failed (out of memory).
bool Run_Blocks(std::size_t count, int threads, const std::function<void(std::size_t)>& work,
                const std::atomic<bool>* cancel, const std::function<void(std::size_t)>& done)
{
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::condition_variable changed;
    const int workers = static_cast<int>(std::min<std::size_t>(std::max(1, threads), count));
    int running = 0;

    const auto worker = [&]()
    {
        try
        {
            for (;;)
            {
                if (failed.load() || (cancel && cancel->load()))
                    break;
                const std::size_t index = next.fetch_add(1);
                if (index >= count)
                    break;
                work(index);
                finished.fetch_add(1);
                {
                    std::lock_guard<std::mutex> lock(mutex);
                }
                changed.notify_one();
            }
        }
        catch (const std::exception&)
        {
            failed.store(true);
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            --running;
        }
        changed.notify_one();
    };

    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(workers));
    for (int i = 0; i < workers; ++i)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++running;
        }
        try
        {
            pool.emplace_back(worker);
        }
        catch (const std::system_error&)
        {
            // the system has no thread to spare: the ones started do the work
            std::lock_guard<std::mutex> lock(mutex);
            --running;
            break;
        }
    }
    if (pool.empty())
    {
        ++running;
        worker();
    }

    std::size_t reported = 0;
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (running > 0)
        {
            changed.wait_for(lock, std::chrono::milliseconds(50));
            const std::size_t now = finished.load();
            if (done && now != reported)
            {
                reported = now;
                lock.unlock();
                done(now);
                lock.lock();
            }
        }
    }
    for (std::thread& thread : pool)
        thread.join();
    if (done && finished.load() != reported)
        done(finished.load());
    return !failed.load() && !(cancel && cancel->load()) && finished.load() == count;
}

// JCGM 101 7.9.4: the standard deviation of the mean of h batch results.
double Batch_Spread(const std::vector<TBatch>& batches, std::size_t h,
                    double (*quantity)(const TBatch&))
{
    double mean = 0.0;
    for (std::size_t i = 0; i < h; ++i)
        mean += quantity(batches[i]);
    mean /= static_cast<double>(h);
    double squares = 0.0;
    for (std::size_t i = 0; i < h; ++i)
    {
        const double deviation = quantity(batches[i]) - mean;
        squares += deviation * deviation;
    }
    return std::sqrt(squares / (static_cast<double>(h) * static_cast<double>(h - 1)));
}

// The largest of twice the spreads of both endpoints and, where the sum has
// a finite variance, of the mean and of u. With a t row of nu <= 2 it has
// none: the batches' u never settle, nor does the spread of their means
// (itself a standard deviation), while the endpoints do.
double Largest_Spread(const std::vector<TBatch>& batches, std::size_t h,
                      const TMonteCarloLaws& laws)
{
    double spread = std::max(Batch_Spread(batches, h, [](const TBatch& b) { return b.low; }),
                             Batch_Spread(batches, h, [](const TBatch& b) { return b.high; }));
    if (laws.smallest_t_nu > 2.0)
    {
        spread = std::max(spread,
                          Batch_Spread(batches, h, [](const TBatch& b) { return b.moments.mean; }));
        spread = std::max(spread, Batch_Spread(batches, h,
                                               [](const TBatch& b)
                                               { return Standard_Deviation(b.moments); }));
    }
    return 2.0 * spread;
}

TMonteCarloResult Refused(TMonteCarloResult result, const QString& message)
{
    result.status = MONTE_CARLO_REFUSED;
    result.message = message;
    return result;
}

// Intervals, histogram and curve from all draws. The values are reordered:
// partitioned at the interval's ranks, and the two tails sorted, which is all
// the shortest interval needs.
void Analyse(std::vector<double>& values, const TMonteCarloInput& input, TMonteCarloResult* result)
{
    const std::size_t n = values.size();
    const double probability = result->probability;
    std::size_t low = 0;
    std::size_t high = 0;
    Symmetric_Ranks(n, probability, &low, &high);
    const std::size_t q = high - low;
    const std::size_t starts = n - q; // the shortest interval starts at 0 .. n - q - 1

    if (q >= starts)
    {
        std::nth_element(values.begin(), values.begin() + starts, values.end());
        std::nth_element(values.begin() + starts, values.begin() + q, values.end());
        std::sort(values.begin(), values.begin() + starts);
        std::sort(values.begin() + q, values.end());
    }
    else
    {
        std::sort(values.begin(), values.end());
    }
    result->low = values[low];
    result->high = values[high];
    std::size_t best = 0;
    for (std::size_t start = 1; start < starts; ++start)
        if (values[start + q] - values[start] < values[best + q] - values[best])
            best = start;
    result->shortest_low = values[best];
    result->shortest_high = values[best + q];

    // The histogram spans all but the outermost draws (at most 0.1 % on each
    // side, always inside the sorted tails), with a margin that shows the
    // edges of bounded laws.
    const double outer = std::min(0.001, 0.25 * (1.0 - probability));
    const std::size_t outer_rank = static_cast<std::size_t>(outer * static_cast<double>(n));
    const double first = values[outer_rank];
    const double last = values[n - 1 - outer_rank];
    const double span = last - first;
    const int bins = std::max(1, input.histogram_bins);
    if (!(span > 0.0) || !std::isfinite(span))
        return; // every draw the same: nothing to draw
    const double from = first - 0.02 * span;
    const double to = last + 0.02 * span;
    const double width = (to - from) / bins;
    TMonteCarloHistogram& histogram = result->histogram;
    histogram.edges.resize(static_cast<std::size_t>(bins) + 1);
    for (int i = 0; i <= bins; ++i)
        histogram.edges[static_cast<std::size_t>(i)] = from + width * i;
    histogram.counts.assign(static_cast<std::size_t>(bins), 0);
    for (const double value : values)
    {
        if (value < from)
            ++histogram.below;
        else if (value > to)
            ++histogram.above;
        else
        {
            const int bin = std::min(bins - 1, static_cast<int>((value - from) / width));
            ++histogram.counts[static_cast<std::size_t>(bin)];
        }
    }
    histogram.density.resize(histogram.counts.size());
    for (std::size_t i = 0; i < histogram.counts.size(); ++i)
        histogram.density[i] =
            static_cast<double>(histogram.counts[i]) / (static_cast<double>(n) * width);

    const double uc = input.law.uc;
    const int points = std::max(2, input.curve_points);
    if (!(uc > 0.0) || !std::isfinite(uc))
        return;
    const double nu = input.law.effective_degrees_of_freedom;
    result->curve.reserve(static_cast<std::size_t>(points));
    for (int i = 0; i < points; ++i)
    {
        const double x = from + (to - from) * i / (points - 1);
        const double density =
            std::isfinite(nu)
                ? boost::math::pdf(boost::math::students_t_distribution<double, TQuietPolicy>(nu),
                                   x / uc) /
                      uc
                : boost::math::pdf(boost::math::normal_distribution<double, TQuietPolicy>(0.0, uc),
                                   x);
        result->curve.emplace_back(x, density);
    }
}

} // namespace

double Numerical_Tolerance_Of(double value, int digits)
{
    STROVEL_REQUIRE(digits >= 1);
    if (!std::isfinite(value))
        return std::numeric_limits<double>::quiet_NaN();
    value = std::fabs(value);
    if (value == 0.0)
        return 0.0;
    const double smallest = std::pow(10.0, digits - 1);
    const double beyond = std::pow(10.0, digits);
    // l from the decimal exponent, then mended where log10 lands just beside
    // a power of ten or c rounds up to 10^digits
    int l = static_cast<int>(std::floor(std::log10(value))) - (digits - 1);
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const double c = std::round(value / std::pow(10.0, l));
        if (c >= beyond)
            ++l;
        else if (c < smallest)
            --l;
        else
            break;
    }
    return 0.5 * std::pow(10.0, l);
}

std::uint64_t Monte_Carlo_Block_Size(double probability)
{
    STROVEL_REQUIRE(probability > 0.0 && probability < 1.0);
    const double tails = std::ceil(100.0 / (1.0 - probability));
    if (!(tails < 1.0e18))
        return std::numeric_limits<std::uint64_t>::max();
    std::uint64_t size = std::max(Minimum_Block_Size, static_cast<std::uint64_t>(tails));
    return size + size % 2; // the Gaussian is drawn in pairs
}

namespace
{

// What a run draws: the size of its blocks (the batches of an adaptive run)
// and the most draws it may make.
struct TRunSize
{
    std::uint64_t block_size = 0;
    std::uint64_t limit = 0;
};

// Why the input cannot be run; empty when it can, and `size` is then set.
QString Input_Refusal(const TMonteCarloInput& input, TRunSize* size)
{
    const double probability = input.law.probability;
    for (const TCoverageRow& row : input.rows)
    {
        if (!std::isfinite(row.value))
            return QStringLiteral("a contribution is not a number");
        if (!Is_Valid_Degrees_Of_Freedom(row.degrees_of_freedom))
            return QStringLiteral("a contributor's degrees of freedom are not a "
                                  "positive number");
    }
    // A report with ERR rows hands over none: the ERR is the reason.
    if (!input.law.valid)
        return QStringLiteral("no U to check: an item of the report cannot be "
                              "evaluated");
    if (input.rows.empty())
        return QStringLiteral("no contributor enters Uc");
    // contributions so large that Uc overflows would overflow the draws too
    if (!std::isfinite(input.law.uc) || (input.law.stated && !std::isfinite(input.law.expanded)))
        return QStringLiteral("Uc is not a finite number");
    if (!(probability > 0.0 && probability < 1.0))
        return QStringLiteral("the coverage probability must lie between 0 and 1");

    const std::uint64_t block_size = Monte_Carlo_Block_Size(probability);
    const double fewest = std::ceil(100.0 / (1.0 - probability));
    const QString probability_text = Coverage_Probability_Text(probability);
    std::uint64_t limit = input.draws;
    if (input.adaptive)
    {
        limit = input.adaptive_limit;
        if (block_size > Maximum_Monte_Carlo_Draws / 2 || limit < 2 * block_size)
            return QStringLiteral("the adaptive run needs a limit of at least "
                                  "two batches of %1 draws for a %2 interval")
                .arg(block_size)
                .arg(probability_text);
    }
    else if (static_cast<double>(limit) < fewest)
    {
        return QStringLiteral("M must be at least %1 for a %2 interval")
            .arg(static_cast<std::uint64_t>(fewest))
            .arg(probability_text);
    }
    if (limit > Maximum_Monte_Carlo_Draws)
        return QStringLiteral("M must be at most %1").arg(Maximum_Monte_Carlo_Draws);
    size->block_size = block_size;
    size->limit = limit;
    return QString();
}

// The rows as they are drawn; the laws, U and the numerical tolerance are
// set in `result`.
TDrawPlan Prepare_Rows(const TMonteCarloInput& input, TMonteCarloResult* result)
{
    // delta in the unit Uc is read in (µm or degrees C), so that its digits
    // are those of the line that states it
    const double scale = Stated_Scale(input.temperature);
    result->expanded = input.law.stated ? input.law.expanded : std::nan("");
    result->tolerance =
        Numerical_Tolerance_Of(input.law.uc * scale, Monte_Carlo_Tolerance_Digits) / scale;
    return Draw_Plan(input.rows, input.correlations, &result->laws);
}

QString Overflow_Text()
{
    return QStringLiteral("the contributions are too large for the draws: a sum "
                          "is not a number");
}

// The end of a run whose blocks did not all complete: cancelled, or refused
// for `failure`.
void Stopped(const std::atomic<bool>* cancel, const QString& failure, TMonteCarloResult* result)
{
    if (cancel && cancel->load())
        result->status = MONTE_CARLO_CANCELLED;
    else
        *result = Refused(*result, failure);
}

// The draws of a run and their batches, block by block, each block into its
// place in the whole run.
struct TDrawing
{
    TDrawing(const TDrawPlan& draw_rows, const TMonteCarloInput& run_input,
             const TMonteCarloProgress& run_progress, std::uint64_t run_block_size)
        : rows(draw_rows), input(run_input), progress(run_progress), block_size(run_block_size)
    {
    }

    // Draws block `index` (of the whole run) into its place; the values and
    // batches are sized before the blocks run.
    void Draw(std::uint64_t index, bool with_interval, std::vector<double>& scratch)
    {
        const std::uint64_t first = index * block_size;
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(block_size, values.size() - first));
        double* target = values.data() + first;
        Draw_Block(rows, input.seed, index, target, count);
        // Sorting needs an order: contributions near the largest double can
        // overflow to +inf and -inf in the same draw, whose sum is NaN.
        if (std::any_of(target, target + count, [](double value) { return std::isnan(value); }))
        {
            not_a_number = true;
            return;
        }
        TBatch& batch = batches[static_cast<std::size_t>(index)];
        batch.moments = Block_Moments(target, count);
        if (with_interval)
            Batch_Interval(target, count, input.law.probability, scratch, &batch);
    }

    void Report(std::uint64_t first_block, std::size_t blocks_done) const
    {
        if (progress)
            progress(
                std::min<std::uint64_t>(values.size(), (first_block + blocks_done) * block_size),
                planned);
    }

    const TDrawPlan& rows;
    const TMonteCarloInput& input;
    const TMonteCarloProgress& progress;
    const std::uint64_t block_size;
    std::vector<double> values;
    std::vector<TBatch> batches;
    std::atomic<bool> not_a_number{false};
    // the draws the progress counts towards
    std::uint64_t planned = 0;
};

// The `limit` draws of a run of fixed size, on `threads` threads. False when
// the run ends without them, with the end in `result`.
bool Draw_Fixed(TDrawing& drawing, std::uint64_t limit, int threads,
                const std::atomic<bool>* cancel, TMonteCarloResult* result)
{
    const std::uint64_t block_size = drawing.block_size;
    drawing.values.resize(static_cast<std::size_t>(limit));
    const std::uint64_t blocks = (limit + block_size - 1) / block_size;
    drawing.batches.resize(static_cast<std::size_t>(blocks));
    const bool completed = Run_Blocks(
        static_cast<std::size_t>(blocks), threads,
        [&](std::size_t index)
        {
            std::vector<double> unused;
            drawing.Draw(index, false, unused);
        },
        cancel, [&](std::size_t done) { drawing.Report(0, done); });
    if (!completed)
    {
        Stopped(cancel, QStringLiteral("not enough memory for %1 draws").arg(limit), result);
        return false;
    }
    if (drawing.not_a_number)
    {
        *result = Refused(*result, Overflow_Text());
        return false;
    }
    return true;
}

// A round is as many batches as the estimate still asks for, at least one
// per thread and a few per thread at most, so that the check comes often
// enough not to overshoot by much.
std::uint64_t Round_Batches(std::uint64_t needed, std::uint64_t generated,
                            std::uint64_t most_batches, int threads)
{
    const std::uint64_t per_thread = static_cast<std::uint64_t>(threads);
    const std::uint64_t wanted = needed > generated ? needed - generated : 1;
    return std::min(most_batches - generated, std::clamp(wanted, per_thread, 8 * per_thread));
}

// The adaptive stop: the first count of batches h, from the first batch of
// the round on, whose spread is within a fifth of the tolerance; 0 when
// there is none yet. `spread` is that of the last h checked.
std::uint64_t Stable_Batches(const std::vector<TBatch>& batches, std::uint64_t first,
                             std::uint64_t generated, const TMonteCarloResult& result,
                             double* spread)
{
    // Checked batch by batch in order: where it stops does not depend
    // on how many batches a round held.
    for (std::uint64_t h = std::max<std::uint64_t>(2, first + 1); h <= generated; ++h)
    {
        *spread = Largest_Spread(batches, static_cast<std::size_t>(h), result.laws);
        if (*spread <= result.tolerance / 5.0)
            return h;
    }
    return 0;
}

// The batches a run not yet stable is expected to need, more than those
// generated.
std::uint64_t Batches_Needed(double spread, double tolerance, std::uint64_t generated,
                             std::uint64_t most_batches)
{
    // the spread falls as 1/sqrt(h)
    const double ratio = spread / (tolerance / 5.0);
    const double estimate = std::ceil(static_cast<double>(generated) * ratio * ratio);
    const std::uint64_t needed = static_cast<std::uint64_t>(
        std::min(static_cast<double>(most_batches), std::max(estimate, 1.0)));
    return std::max(needed, generated + 1);
}

// Batches drawn round by round on `threads` threads until the adaptive stop,
// or until `limit` draws (the run is then not stable); the batches beyond
// the stop are dropped. False when the run ends without them, with the end
// in `result`.
bool Draw_Adaptive(TDrawing& drawing, std::uint64_t limit, int threads,
                   const std::atomic<bool>* cancel, TMonteCarloResult* result)
{
    const std::uint64_t block_size = drawing.block_size;
    std::vector<double>& values = drawing.values;
    std::vector<TBatch>& batches = drawing.batches;
    const std::uint64_t most_batches = limit / block_size;
    std::uint64_t generated = 0;
    std::uint64_t needed = std::max<std::uint64_t>(2, static_cast<std::uint64_t>(threads));
    std::uint64_t stable_at = 0;
    drawing.planned = std::min(limit, needed * block_size);
    while (stable_at == 0)
    {
        const std::uint64_t round = Round_Batches(needed, generated, most_batches, threads);
        values.resize(static_cast<std::size_t>((generated + round) * block_size));
        batches.resize(static_cast<std::size_t>(generated + round));
        const std::uint64_t first = generated;
        const bool completed = Run_Blocks(
            static_cast<std::size_t>(round), threads,
            [&](std::size_t index)
            {
                // a batch's copy for its quantiles; small beside its draws
                std::vector<double> scratch;
                drawing.Draw(first + index, true, scratch);
            },
            cancel, [&](std::size_t done) { drawing.Report(first, done); });
        if (!completed)
        {
            Stopped(cancel, QStringLiteral("not enough memory for the batches"), result);
            return false;
        }
        if (drawing.not_a_number)
        {
            *result = Refused(*result, Overflow_Text());
            return false;
        }
        generated += round;

        double spread = 0.0;
        stable_at = Stable_Batches(batches, first, generated, *result, &spread);
        if (stable_at == 0 && generated >= most_batches)
        {
            result->stable = false;
            stable_at = generated;
            break;
        }
        if (stable_at == 0)
        {
            needed = Batches_Needed(spread, result->tolerance, generated, most_batches);
            drawing.planned = std::min(limit, needed * block_size);
        }
    }
    // the progress ends at what was drawn, so that it never goes back
    if (drawing.progress)
        drawing.progress(values.size(), values.size());
    values.resize(static_cast<std::size_t>(stable_at * block_size));
    batches.resize(static_cast<std::size_t>(stable_at));
    return true;
}

// The result of all draws: mean and u, the intervals, the histogram and the
// curve, and U held against the shortest interval where there is a U.
void Analyse_Run(std::vector<double>& values, const std::vector<TBatch>& batches,
                 const TMonteCarloInput& input, TMonteCarloResult* result)
{
    TMoments moments;
    for (const TBatch& batch : batches)
        Combine(moments, batch.moments);
    result->draws = values.size();
    result->mean = moments.mean;
    result->standard_uncertainty = Standard_Deviation(moments);

    Analyse(values, input, result);
    // Where nu_eff is below 1 there is no U to hold the draws against; the
    // intervals still stand on their own.
    if (std::isfinite(result->expanded))
    {
        result->d_low = std::fabs(-result->expanded - result->low);
        result->d_high = std::fabs(result->expanded - result->high);
        result->validated =
            result->d_low <= result->tolerance && result->d_high <= result->tolerance;
    }
    result->status = MONTE_CARLO_DONE;
}

} // namespace

TMonteCarloResult Run_Monte_Carlo(const TMonteCarloInput& input,
                                  const TMonteCarloProgress& progress,
                                  const std::atomic<bool>* cancel)
{
    TMonteCarloResult result;
    result.temperature = input.temperature;
    result.adaptive = input.adaptive;
    result.probability = input.law.probability;

    TRunSize size;
    const QString refusal = Input_Refusal(input, &size);
    if (!refusal.isEmpty())
        return Refused(result, refusal);

    const TDrawPlan rows = Prepare_Rows(input, &result);
    const int threads = input.threads > 0 ? input.threads : Usable_Cores();

    TDrawing drawing(rows, input, progress, size.block_size);
    try
    {
        drawing.values.reserve(static_cast<std::size_t>(size.limit));
    }
    catch (const std::bad_alloc&)
    {
        return Refused(result, QStringLiteral("not enough memory for %1 draws").arg(size.limit));
    }
    drawing.planned = size.limit;

    const bool drawn = input.adaptive ? Draw_Adaptive(drawing, size.limit, threads, cancel, &result)
                                      : Draw_Fixed(drawing, size.limit, threads, cancel, &result);
    if (!drawn)
        return result;

    Analyse_Run(drawing.values, drawing.batches, input, &result);
    return result;
}

namespace
{

QString Signed_Text(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    // -0.0000 is 0.0000 to a reader
    if (text.startsWith(QLatin1Char('-')) && text.count(QLatin1Char('0')) == text.size() - 2)
        text.remove(0, 1);
    return text;
}

} // namespace

QString Monte_Carlo_Text(const TMonteCarloResult& result)
{
    if (result.status == MONTE_CARLO_CANCELLED)
        return QStringLiteral("Monte Carlo: cancelled");
    if (result.status == MONTE_CARLO_REFUSED)
        return QStringLiteral("Monte Carlo: %1").arg(result.message);

    const double scale = Stated_Scale(result.temperature);
    const QString unit = Stated_Unit(result.temperature);
    // one decimal more than delta's digit: delta = 0.5 * 10^-decimals(u)
    const double tolerance = result.tolerance * scale;
    const int u_decimals =
        tolerance > 0.0 && std::isfinite(tolerance)
            ? std::max(0, static_cast<int>(std::lround(std::log10(0.5 / tolerance))))
            : 3;
    const int decimals = u_decimals + 1;
    const auto number = [&](double value) { return Signed_Text(value * scale, decimals); };

    QString head = result.adaptive
                       ? QStringLiteral("Monte Carlo (adaptive, M = %1").arg(result.draws)
                       : QStringLiteral("Monte Carlo (M = %1").arg(result.draws);
    if (result.adaptive && !result.stable)
        head += QStringLiteral(", the limit: not stable to δ/5");
    head += QLatin1Char(')');

    const TMonteCarloLaws& laws = result.laws;
    QString u_text =
        std::isfinite(result.standard_uncertainty)
            ? QStringLiteral("u = %1 %2").arg(number(result.standard_uncertainty), unit)
            : QStringLiteral("u not finite");
    if (laws.smallest_t_nu <= 2.0)
        u_text += QStringLiteral(" (no finite variance: a t row has ν ≤ 2)");

    const QString interval = QStringLiteral("%1 interval [%2, %3] %4 (shortest [%5, %6] %4)")
                                 .arg(Coverage_Probability_Text(result.probability),
                                      number(result.low), number(result.high), unit,
                                      number(result.shortest_low), number(result.shortest_high));
    // Where nu_eff is below 1 there is no U to validate.
    QString validation =
        QStringLiteral("no ±U to validate: U is not stated where ν_eff is below 1");
    if (std::isfinite(result.expanded))
        validation =
            QStringLiteral("±U %1 (d_low = %2 %5, d_high = %3 %5, δ = %4 %5, from Uc to %6 digits)")
                .arg(result.validated ? QStringLiteral("validated")
                                      : QStringLiteral("not validated"),
                     number(result.d_low), number(result.d_high), number(result.tolerance), unit)
                .arg(Monte_Carlo_Tolerance_Digits);

    const auto rows = [](int count)
    { return count == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(count); };
    QStringList used;
    const std::pair<int, QString> law_names[] = {
        {laws.t, QStringLiteral("t")},
        {laws.trapezoid, QStringLiteral("curvilinear trapezoid")},
        {laws.normal, QStringLiteral("normal")},
        {laws.rectangular, QStringLiteral("rectangular")},
        {laws.triangular, QStringLiteral("triangular")},
        {laws.arcsine, QStringLiteral("arcsine")}};
    for (const auto& [count, name] : law_names)
        if (count > 0)
            used << QStringLiteral("%1 (%2)").arg(name, rows(count));
    QString text = QStringLiteral("%1: %2, %3; %4").arg(head, u_text, interval, validation);
    if (!used.isEmpty())
        text += QStringLiteral("; laws: ") + used.join(QStringLiteral(", "));

    QStringList unused;
    const std::pair<int, QString> unused_names[] = {
        {laws.triangular_unused_nu, QStringLiteral("Triangular")},
        {laws.arcsine_unused_nu, QStringLiteral("U")}};
    for (const auto& [count, name] : unused_names)
        if (count > 0)
            unused << QStringLiteral("%1 %2 %3")
                          .arg(QString::number(count), name,
                               count == 1 ? QStringLiteral("row") : QStringLiteral("rows"));
    if (!unused.isEmpty())
        text += QStringLiteral("; ν not used in the draws: ") + unused.join(QStringLiteral(", "));
    if (laws.copula > 0)
        text += QStringLiteral("; correlated rows drawn through a Gaussian copula: ") +
                rows(laws.copula);
    return text;
}

TMonteCarloInput Report_Monte_Carlo_Input(const std::vector<TReportSection>& sections,
                                          double probability, bool temperature,
                                          const std::vector<TRowCorrelation>& correlations)
{
    TMonteCarloInput input;
    input.temperature = temperature;
    if (Coverage_Rows(sections, Row_Degrees_Of_Freedom, &input.rows))
    {
        input.correlations = correlations;
        input.law = Calculate_Expanded_Uncertainty(input.rows, probability, correlations);
    }
    else
    {
        input.law = Invalid_Expanded_Uncertainty(probability);
    }
    return input;
}

TMonteCarloRun::TMonteCarloRun(TMonteCarloInput run_input, std::function<void()> callback)
    : input(std::move(run_input)), progressed(std::move(callback))
{
    draws_planned = input.adaptive ? input.adaptive_limit : input.draws;
    thread = std::thread(&TMonteCarloRun::Run, this);
}

TMonteCarloRun::~TMonteCarloRun()
{
    cancelled = true;
    thread.join();
}

void TMonteCarloRun::Run()
{
    using clock = std::chrono::steady_clock;
    auto last_shown = clock::now();
    std::mutex progress_mutex; // the engine may report from more than one thread
    const TMonteCarloProgress progress = [&](std::uint64_t done_so_far, std::uint64_t planned)
    {
        draws_done = done_so_far;
        draws_planned = planned;
        const std::lock_guard<std::mutex> lock(progress_mutex);
        if (clock::now() - last_shown < std::chrono::milliseconds(50))
            return;
        last_shown = clock::now();
        if (!cancelled && progressed)
            progressed();
    };
    TMonteCarloResult run_result = Run_Monte_Carlo(input, progress, &cancelled);
    {
        const std::lock_guard<std::mutex> lock(mutex);
        result = std::move(run_result);
    }
    completion.End(
        [this]()
        {
            if (!cancelled && progressed)
                progressed();
        });
}

TMonteCarloResult TMonteCarloRun::Result() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return result;
}
