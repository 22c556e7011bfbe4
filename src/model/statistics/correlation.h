#ifndef STROVEL_CORRELATION_H
#define STROVEL_CORRELATION_H

#include <vector>

// Correlated contributors, by their rows: the rows of a calculation are
// numbered 0..n-1 and only the pairs with a coefficient are listed, so a
// large budget with a few correlations costs a few terms, not n^2.

struct TRowCorrelation
{
    int first = 0; // first < second
    int second = 0;
    double coefficient = 0.0; // -1..1
};

// For each row i, c_i = sum over j of r_ij v_j (r_ii = 1), from the rows'
// signed values. Then uc^2 = sum of v_i c_i, and v_i c_i is the part of uc^2
// that row i carries: its own square and half of each covariance it shares.
// Every pair's rows must be below values.size().
std::vector<double> Row_Covariance_Sums(const std::vector<double>& values,
                                        const std::vector<TRowCorrelation>& pairs);

// uc^2 = sum v_i^2 + 2 sum_{i<j} r_ij v_i v_j; without pairs the plain sum of
// squares, added in row order.
double Correlated_Variance(const std::vector<double>& values,
                           const std::vector<TRowCorrelation>& pairs);

// The rows whose coefficients cannot all hold at once: an inclusion-minimal
// set of rows whose correlation matrix is not positive semi-definite (every
// smaller set of them is possible), in ascending order; empty when the
// coefficients of all rows can hold together. Rows linked by no pair are
// never named. For a linked set of more than Minimal_Search_Rows rows the
// whole linked set is given, since narrowing it down costs n^4.
std::vector<int> Impossible_Rows(int row_count, const std::vector<TRowCorrelation>& pairs);

constexpr int Minimal_Search_Rows = 40;

#endif
