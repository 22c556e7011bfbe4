#ifndef STROVEL_MONTECARLO_H
#define STROVEL_MONTECARLO_H

#include "coverage.h"
#include "runcompletion.h"
#include "vector2.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The propagation of distributions (the Monte Carlo method of JCGM 101) for
// the budget at one length: M draws of the sum of the contributions, each
// drawn from the law JCGM 101 assigns to its row, and the check of the law of
// propagation's +-U against the coverage interval found.
//
// Draws, per row of standard uncertainty u (the row's value) and degrees of
// freedom nu:
//   Normal, nu infinite         Gaussian of standard deviation u
//   Normal, nu finite           u t_nu, the t law scaled by u, Type A or Type B
//                               (JCGM 101 6.4.9, 6.4.9.7): its standard
//                               deviation is u sqrt(nu/(nu-2)), wider than u,
//                               and for nu <= 2 it has no finite variance
//   Rectangular and Step,       rectangular of half-width a = sqrt(3) u (for
//   nu infinite                 Step the full width sqrt(12) u: the same law)
//   Rectangular and Step,       curvilinear trapezoid (JCGM 101 6.4.3): limits
//   nu finite                   +-a that are themselves inexact by d = R a,
//                               the half-width uniform on [a - d, a + d]; R is
//                               the relative reliability 1/sqrt(2 nu) (GUM
//                               G.4.2), which gives back the reliability an
//                               item states (nu = 1/(2 R^2)); at most 1, so
//                               that d <= a. Variance a^2/3 + d^2/9.
//   Triangular                  triangular of half-width sqrt(6) u
//   U                           arcsine of half-width sqrt(2) u
// A Triangular or U row keeps its shape whatever its nu; the result counts
// such rows with a finite nu, whose nu then does not enter the draws.
//
// Correlated rows (those of a pair with a coefficient) are drawn through a
// Gaussian copula with the stated r as its correlation (JCGM 101 6.4.8 for
// normal rows): standard normals z = L n, L a Cholesky factor of their
// correlation matrix that passes over zero pivots (r = +-1), each z mapped to
// its row's law by that law's quantile of Phi(z): a Normal row is z itself
// scaled, a t row the t quantile, a rectangular, triangular or arcsine row
// its inverse distribution function, a trapezoid row the uniform 2 Phi(z) - 1
// times its own uncertain half-width. The sign of each row's value gives the
// sign of its draw, so that r belongs to the inputs, as it does in uc. For
// non-normal rows the copula's r is not quite their Pearson correlation (for
// a Normal and a Rectangular row it is r sqrt(3/pi), 0.977 r); the check then
// shows what that does to the interval. Uncorrelated rows are drawn first,
// exactly as without correlations.
//
// The work is cut into fixed blocks, each drawn by its own engine seeded from
// (seed, block index), so the same seed gives the same results whatever the
// number of threads. Values are in the rows' unit (mm, or degrees C).

constexpr std::uint64_t Default_Monte_Carlo_Draws = 1000000;
// The seed of the report page and of the command line unless another is
// asked for: a check run again shows the same numbers.
constexpr std::uint64_t Default_Monte_Carlo_Seed = 1;
// Every draw is kept for the coverage intervals: 8 bytes each.
constexpr std::uint64_t Maximum_Monte_Carlo_Draws = 20000000;

struct TMonteCarloInput
{
    std::vector<TCoverageRow> rows; // the rows that enter Uc (Coverage_Rows)
    // the correlated pairs among those rows
    std::vector<TRowCorrelation> correlations;
    // The law of propagation's result for the same rows at the chosen coverage
    // probability (Calculate_Expanded_Uncertainty): its p is the probability
    // of the intervals, its U (as the U line states it) is validated.
    TExpandedUncertainty law;
    bool temperature = false;                        // the unit of the texts: µm, or degrees C
    std::uint64_t draws = Default_Monte_Carlo_Draws; // M when not adaptive
    // JCGM 101 7.9: batches until the results are stable to delta/5, but no
    // more draws than the limit (at least two batches)
    bool adaptive = false;
    std::uint64_t adaptive_limit = Maximum_Monte_Carlo_Draws;
    std::uint64_t seed = Default_Monte_Carlo_Seed;
    int threads = 0; // 0: every core
    int histogram_bins = 100;
    int curve_points = 201;
};

// The draws done and those planned; called on the thread that runs the
// calculation, between blocks, with `draws_done` never falling. For an
// adaptive run the plan is an estimate that grows or shrinks as the batches
// come in, and the last call gives what was drawn for both, which can be a
// little more than the M used (the batches of the last round past the stop).
using TMonteCarloProgress =
    std::function<void(std::uint64_t draws_done, std::uint64_t draws_planned)>;

struct TMonteCarloHistogram
{
    std::vector<double> edges;         // bins + 1, ascending
    std::vector<std::uint64_t> counts; // per bin
    std::vector<double> density;       // counts / (M * bin width)
    std::uint64_t below = 0;           // draws below the first edge
    std::uint64_t above = 0;           // draws above the last edge
};

enum TMonteCarloStatus
{
    MONTE_CARLO_DONE = 0,
    MONTE_CARLO_CANCELLED = 1,
    MONTE_CARLO_REFUSED = 2 // nothing was drawn; `message` says why
};

// How many rows were drawn from each law (rows of value 0 add nothing and
// are not counted).
struct TMonteCarloLaws
{
    int t = 0;         // Normal rows with finite nu
    int trapezoid = 0; // Rectangular and Step rows with finite nu
    int normal = 0;
    int rectangular = 0;
    int triangular = 0;
    int arcsine = 0;
    // Triangular and U rows whose finite nu was not used in the draws
    int triangular_unused_nu = 0;
    int arcsine_unused_nu = 0;
    // The smallest nu of a t row (infinite without one). For nu <= 2 the sum
    // has no finite variance: the draws' standard deviation is stated as it
    // comes out but does not settle as M grows, and an adaptive run judges
    // stability by the interval's endpoints alone (the spread of the batch
    // means is a standard deviation too); the coverage intervals exist for
    // every nu.
    double smallest_t_nu = Infinite_Degrees_Of_Freedom;
    // rows drawn through the Gaussian copula (counted in their laws as well)
    int copula = 0;
};

struct TMonteCarloResult
{
    TMonteCarloStatus status = MONTE_CARLO_REFUSED;
    QString message;
    bool temperature = false;
    bool adaptive = false;
    // adaptive: the batches became stable to delta/5 before the limit of draws
    bool stable = true;
    std::uint64_t draws = 0; // M used
    double probability = Default_Coverage_Probability;

    double mean = 0.0;
    double standard_uncertainty = 0.0; // the standard deviation of the draws
    // the probabilistically symmetric interval (JCGM 101 7.7.1)
    double low = 0.0;
    double high = 0.0;
    // the shortest interval (JCGM 101 7.7.2)
    double shortest_low = 0.0;
    double shortest_high = 0.0;

    // JCGM 101 8: y - U and y + U of the law of propagation (y = 0: the
    // contributions are centred) against the symmetric interval
    double expanded = 0.0; // U as used by the U line; NaN where it states none
    // delta (JCGM 101 7.9.2, 8.2): the law of propagation's Uc written with
    // Monte_Carlo_Tolerance_Digits significant digits, c 10^l, gives 10^l / 2
    double tolerance = 0.0;
    double d_low = 0.0;     // |-U - low|
    double d_high = 0.0;    // |U - high|
    bool validated = false; // both within delta

    // for drawing: the draws' histogram and the law of propagation's density
    // (Gaussian of Uc, or t with nu_eff scaled by Uc) over the same interval,
    // both in the same density unit
    TMonteCarloHistogram histogram;
    std::vector<TVector2> curve; // (value, density)

    TMonteCarloLaws laws;
};

// Runs the draws. `cancel` (optional) is read between blocks; once it is set
// the run stops and returns MONTE_CARLO_CANCELLED with nothing else filled.
// Refused without drawing: no row, a value that is not a number, a degrees of
// freedom that is not valid, a law that is not valid (a row shows ERR), a Uc
// too large for a double, M below 100/(1 - p) (too few draws for the
// interval's tails) or above Maximum_Monte_Carlo_Draws, an adaptive limit
// below two batches or above Maximum_Monte_Carlo_Draws, or too little memory
// for the draws. Refused after drawing: a sum of the draws that is not a
// number.
TMonteCarloResult Run_Monte_Carlo(const TMonteCarloInput& input,
                                  const TMonteCarloProgress& progress = TMonteCarloProgress(),
                                  const std::atomic<bool>* cancel = nullptr);

// The input for the rows of a report at the reporting length: the rows that
// enter Uc with the degrees of freedom they carry, and the U line's law at
// probability p. The law is not valid (and the run refused) when a row
// shows ERR. The correlated pairs are those among the rows that enter Uc.
TMonteCarloInput Report_Monte_Carlo_Input(const std::vector<TReportSection>& sections,
                                          double probability, bool temperature,
                                          const std::vector<TRowCorrelation>& correlations);

// Runs the draws on a thread of its own, so that a window stays with its user
// meanwhile. `callback` is called on the run's thread when the draws have
// moved on (at most every 50 ms) and once when the run has finished.
class TMonteCarloRun
{
public:
    TMonteCarloRun(TMonteCarloInput run_input, std::function<void()> callback);
    // Cancels the run and waits for its thread (at most one block per thread).
    ~TMonteCarloRun();
    TMonteCarloRun(const TMonteCarloRun&) = delete;
    TMonteCarloRun& operator=(const TMonteCarloRun&) = delete;

    void Cancel() { cancelled = true; }
    bool Finished() const { return completion.Finished(); }
    // Returns when the run has finished and has given its last note.
    void Wait() { completion.Wait(); }
    std::uint64_t Draws_Done() const { return draws_done.load(); }
    std::uint64_t Draws_Planned() const { return draws_planned.load(); }
    // The result once finished; MONTE_CARLO_CANCELLED after Cancel.
    TMonteCarloResult Result() const;

private:
    void Run();

    TMonteCarloInput input;
    std::function<void()> progressed;
    std::atomic<bool> cancelled{false};
    std::atomic<std::uint64_t> draws_done{0};
    std::atomic<std::uint64_t> draws_planned{0};
    mutable std::mutex mutex; // over the result
    TMonteCarloResult result;
    TRunCompletion completion;
    std::thread thread;
};

// The draws of one batch: at least 10^4, and at least 100/(1 - p).
std::uint64_t Monte_Carlo_Block_Size(double probability);

// The significant digits of Uc that the tolerance delta is taken from.
constexpr int Monte_Carlo_Tolerance_Digits = 2;

// The numerical tolerance of a value stated to `digits` significant digits
// (JCGM 101 7.9.2): |value| = c 10^l with c an integer of `digits` digits
// (after rounding, so 0.0996 to two digits is 10 10^-2), and delta = 10^l / 2.
// 0 for 0, NaN for a value that is not finite; `digits` at least 1.
double Numerical_Tolerance_Of(double value, int digits);

// The result in one line, for the report page and the command line:
// "Monte Carlo (M = 1000000): u = 0.0321 µm, 95.45 % interval [-0.0642, 0.0642] µm
// (shortest [-0.0641, 0.0642] µm); ±U validated (d_low = 0.0002 µm,
// d_high = 0.0001 µm, δ = 0.0005 µm, from Uc to 2 digits); laws: t (4 rows),
// curvilinear trapezoid (2 rows)", numbers with one decimal more than delta's
// digit. When a t row has nu <= 2, u is followed by "(no finite variance: a t
// row has ν ≤ 2)"; Triangular and U rows with a finite nu are named at the
// end ("ν not used in the draws: 1 Triangular row"), then correlated rows
// ("correlated rows drawn through a Gaussian copula: 2 rows"). "Monte Carlo: cancelled",
// "Monte Carlo: <message>" otherwise.
QString Monte_Carlo_Text(const TMonteCarloResult& result);

#endif
