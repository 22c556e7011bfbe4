#include "correlation.h"

#include "precondition.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace
{

// A matrix whose least eigenvalue lies above -this passes: r = +-1 makes a
// singular matrix that is possible, and its rounding must not refuse it.
constexpr double semidefinite_slack = 1e-9;

struct TLinks
{
    std::vector<std::vector<std::pair<int, double>>> of_row;
};

TLinks Links(int row_count, const std::vector<TRowCorrelation>& pairs)
{
    TLinks links;
    links.of_row.resize(static_cast<std::size_t>(row_count));
    for (const TRowCorrelation& pair : pairs)
    {
        STROVEL_REQUIRE(pair.first >= 0 && pair.first < row_count);
        STROVEL_REQUIRE(pair.second >= 0 && pair.second < row_count);
        if (pair.first == pair.second || pair.coefficient == 0.0)
            continue;
        links.of_row[static_cast<std::size_t>(pair.first)].emplace_back(pair.second,
                                                                        pair.coefficient);
        links.of_row[static_cast<std::size_t>(pair.second)].emplace_back(pair.first,
                                                                         pair.coefficient);
    }
    return links;
}

// Cholesky factorisation of R + slack I for the rows of `rows`: it succeeds
// exactly when R's least eigenvalue is above -slack (to rounding).
bool Semidefinite(const std::vector<int>& rows, const TLinks& links)
{
    const std::size_t n = rows.size();
    std::vector<double> matrix(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
    {
        matrix[i * n + i] = 1.0 + semidefinite_slack;
        for (const auto& [other, coefficient] : links.of_row[static_cast<std::size_t>(rows[i])])
        {
            const auto at = std::find(rows.begin(), rows.end(), other);
            if (at != rows.end())
                matrix[i * n + static_cast<std::size_t>(at - rows.begin())] = coefficient;
        }
    }
    for (std::size_t j = 0; j < n; ++j)
    {
        double pivot = matrix[j * n + j];
        for (std::size_t k = 0; k < j; ++k)
            pivot -= matrix[j * n + k] * matrix[j * n + k];
        if (!(pivot > 0.0))
            return false;
        const double root = std::sqrt(pivot);
        matrix[j * n + j] = root;
        for (std::size_t i = j + 1; i < n; ++i)
        {
            double sum = matrix[i * n + j];
            for (std::size_t k = 0; k < j; ++k)
                sum -= matrix[i * n + k] * matrix[j * n + k];
            matrix[i * n + j] = sum / root;
        }
    }
    return true;
}

} // namespace

std::vector<double> Row_Covariance_Sums(const std::vector<double>& values,
                                        const std::vector<TRowCorrelation>& pairs)
{
    std::vector<double> sums = values;
    for (const TRowCorrelation& pair : pairs)
    {
        STROVEL_REQUIRE(pair.first >= 0 && static_cast<std::size_t>(pair.first) < values.size());
        STROVEL_REQUIRE(pair.second >= 0 && static_cast<std::size_t>(pair.second) < values.size());
        const auto first = static_cast<std::size_t>(pair.first);
        const auto second = static_cast<std::size_t>(pair.second);
        sums[first] += pair.coefficient * values[second];
        sums[second] += pair.coefficient * values[first];
    }
    return sums;
}

double Correlated_Variance(const std::vector<double>& values,
                           const std::vector<TRowCorrelation>& pairs)
{
    double variance = 0.0;
    for (const double value : values)
        variance += value * value;
    for (const TRowCorrelation& pair : pairs)
    {
        STROVEL_REQUIRE(pair.first >= 0 && static_cast<std::size_t>(pair.first) < values.size());
        STROVEL_REQUIRE(pair.second >= 0 && static_cast<std::size_t>(pair.second) < values.size());
        variance += 2.0 * pair.coefficient * values[static_cast<std::size_t>(pair.first)] *
                    values[static_cast<std::size_t>(pair.second)];
    }
    return variance;
}

std::vector<int> Impossible_Rows(int row_count, const std::vector<TRowCorrelation>& pairs)
{
    STROVEL_REQUIRE(row_count >= 0);
    const TLinks links = Links(row_count, pairs);

    // Rows linked by no coefficient cannot make a matrix impossible, and a
    // matrix is positive semi-definite when each linked set's is.
    std::vector<int> set_of(static_cast<std::size_t>(row_count), -1);
    int sets = 0;
    for (int start = 0; start < row_count; ++start)
    {
        if (set_of[static_cast<std::size_t>(start)] >= 0 ||
            links.of_row[static_cast<std::size_t>(start)].empty())
            continue;
        std::vector<int> rows{start};
        set_of[static_cast<std::size_t>(start)] = sets;
        for (std::size_t next = 0; next < rows.size(); ++next)
            for (const auto& link : links.of_row[static_cast<std::size_t>(rows[next])])
                if (set_of[static_cast<std::size_t>(link.first)] < 0)
                {
                    set_of[static_cast<std::size_t>(link.first)] = sets;
                    rows.push_back(link.first);
                }
        ++sets;
        std::sort(rows.begin(), rows.end());
        if (Semidefinite(rows, links))
            continue;
        if (rows.size() > static_cast<std::size_t>(Minimal_Search_Rows))
            return rows;

        // A principal part of a possible matrix is possible, so a row whose
        // removal leaves the rest impossible is not needed to show it: one
        // pass leaves a set from which no row can be taken.
        for (std::size_t i = 0; i < rows.size();)
        {
            std::vector<int> fewer;
            fewer.reserve(rows.size() - 1);
            for (std::size_t k = 0; k < rows.size(); ++k)
                if (k != i)
                    fewer.push_back(rows[k]);
            if (!Semidefinite(fewer, links))
                rows = fewer;
            else
                ++i;
        }
        return rows;
    }
    return {};
}
