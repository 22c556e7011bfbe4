#ifndef STROVEL_TESTS_INDEPENDENT_SAMPLER_H
#define STROVEL_TESTS_INDEPENDENT_SAMPLER_H

// A sampler of the tests' own for the sum of a budget's rows, to check the
// program's draws against: the same laws (JCGM 101 6.4.3, 6.4.9; GUM G.4.2),
// drawn with the standard library's distributions and an engine of another
// kind, and the statistics worked out on the sorted draws.

#include "coverage.h"
#include "strovel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

struct TIndependentSample
{
    std::vector<double> sorted;
    double mean = 0.0;
    double standard_deviation = 0.0;
    double kurtosis = 0.0; // the fourth central moment over the variance squared
};

inline TIndependentSample Independent_Sample(const std::vector<TCoverageRow>& rows,
                                             std::size_t draws, std::uint32_t seed)
{
    const double pi = 3.14159265358979323846;
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::normal_distribution<double> gauss(0.0, 1.0);
    TIndependentSample sample;
    sample.sorted.assign(draws, 0.0);
    for (const TCoverageRow& row : rows)
    {
        const double u = std::fabs(row.value);
        const double nu = row.degrees_of_freedom;
        const bool finite_nu = std::isfinite(nu);
        std::student_t_distribution<double> t(finite_nu ? nu : 1.0);
        for (double& sum : sample.sorted)
        {
            switch (row.distribution)
            {
            case DISTRIBUTION_RECTANGULAR:
            case DISTRIBUTION_STEP:
            {
                const double a = std::sqrt(3.0) * u;
                // inexact limits: the half-width uniform on [a - d, a + d]
                const double d = finite_nu ? a * std::min(1.0, std::sqrt(1.0 / (2.0 * nu))) : 0.0;
                const double half_width = a + d * unit(engine);
                sum += half_width * unit(engine);
                break;
            }
            case DISTRIBUTION_TRIANGULAR:
                sum += std::sqrt(6.0) * u * 0.5 * (unit(engine) + unit(engine));
                break;
            case DISTRIBUTION_U:
                sum += std::sqrt(2.0) * u * std::sin(0.5 * pi * unit(engine));
                break;
            default:
                sum += u * (finite_nu ? t(engine) : gauss(engine));
                break;
            }
        }
    }
    std::sort(sample.sorted.begin(), sample.sorted.end());
    const double n = static_cast<double>(draws);
    for (const double value : sample.sorted)
        sample.mean += value / n;
    double second = 0.0;
    double fourth = 0.0;
    for (const double value : sample.sorted)
    {
        const double square = (value - sample.mean) * (value - sample.mean);
        second += square / n;
        fourth += square * square / n;
    }
    sample.standard_deviation = std::sqrt(second * n / (n - 1.0));
    sample.kurtosis = fourth / (second * second);
    return sample;
}

// The probabilistically symmetric interval's ranks (JCGM 101 7.7.1): q = pM
// rounded, r = (M - q) / 2 rounded up, the interval [x_r, x_(r+q)] counted from 1.
inline void Independent_Ranks(std::size_t n, double probability, std::size_t* low,
                              std::size_t* high)
{
    const std::size_t q = static_cast<std::size_t>(std::floor(probability * n + 0.5));
    const std::size_t r = (n - q + 1) / 2;
    *low = r - 1;
    *high = r - 1 + q;
}

// The standard error of the order statistic at `rank` of a sorted sample,
// free of any law: half the spread of the ranks one binomial standard
// deviation either side.
inline double Order_Statistic_Error(const std::vector<double>& sorted, std::size_t rank)
{
    const double n = static_cast<double>(sorted.size());
    const double p = (static_cast<double>(rank) + 0.5) / n;
    const std::size_t k =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(std::sqrt(n * p * (1.0 - p)))));
    const std::size_t below = rank >= k ? rank - k : 0;
    const std::size_t above = std::min(sorted.size() - 1, rank + k);
    return 0.5 * (sorted[above] - sorted[below]) * 2.0 * static_cast<double>(k) /
           static_cast<double>(above - below);
}

// The standard error of a sample's standard deviation: s sqrt((kurtosis - 1) / 4n).
inline double Standard_Deviation_Error(const TIndependentSample& sample)
{
    return sample.standard_deviation *
           std::sqrt((sample.kurtosis - 1.0) / (4.0 * static_cast<double>(sample.sorted.size())));
}

#endif
