// Cost of one evaluation over a representative set of item expressions with
// the variables of a group calculation loaded: the evaluator against the
// literal reference (one regular expression per variable per evaluation), with
// budget-style short names and with ~25-character names.

#include "expression.h"
#include "literalexpression.h"

#include <QRegExp>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace
{
// One variable under two names with a single value, so the short and the long runs calculate the
// same numbers and differ only in the length of the names.
struct TBenchVariable
{
    const char* name;
    const char* long_name;
    double value;
};

// Built once, on the first call. The expressions depend on this table: a name they use that is
// missing here fails the validity check in Run. L is also the beginning of Lc, so the names have
// to be matched as whole words.
const std::vector<TBenchVariable>& Variables()
{
    static const std::vector<TBenchVariable> variables{
        {"CTEm", "Machine_Expansion_Coeff_01", 0.0115},
        {"CTEc", "Compensated_Expansion_Cf2", 0.0105},
        {"CTEd", "Device_Expansion_Coeffic3", 0.0011},
        {"Sr", "Scale_Resolution_Of_Probe", 0.001},
        {"Td", "Temperature_Deviation_Avg", 0.5},
        {"Tr", "Temperature_Range_In_Room", 3.0},
        {"Tg", "Temperature_Gradient_Part", 0.2},
        {"Sdev", "Standard_Deviation_Repeat", 0.0007},
        {"Lc", "Length_Of_Compensation_Ba", 250.0},
        {"L", "Length_Under_Test_In_Mmtrs", 500.0},
        {"Probe", "Probe_Form_Error_Certified", 0.00035},
        {"Flat", "Flatness_Of_The_Anvil_Face", 0.0002},
        {"Ref", "Reference_Standard_Uncert", 0.00045},
        {"Drift", "Drift_Since_Last_Calibrat", -0.0001},
        {"Tilt", "Tilt_Of_The_Measuring_Axe", 0.00012},
    };
    return variables;
}

// Twenty texts, from a bare constant to nested calls. "cted*l*td" is in lower case on purpose: it
// is valid only if the evaluator ignores the case of variable names.
const QStringList& Short_Expressions()
{
    static const QStringList expressions{
        QStringLiteral("L*CTEm*Td"),
        QStringLiteral("SQRT(Sr^2+Sdev^2)"),
        QStringLiteral("0.0005+L*0.000002"),
        QStringLiteral("Lc*(CTEm-CTEd)*Tr"),
        QStringLiteral("SUMSQ(0.0003,L*CTEc*Tg)"),
        QStringLiteral("Tg*L/1000"),
        QStringLiteral("2*Sdev"),
        QStringLiteral("0.5"),
        QStringLiteral("(L-Lc)*CTEd*Td"),
        QStringLiteral("SQRT(Probe^2+Flat^2)"),
        QStringLiteral("Ref/2"),
        QStringLiteral("Drift*L/1000"),
        QStringLiteral("Sr/SQRT(3)"),
        QStringLiteral("L*Tilt^2/2"),
        QStringLiteral("SUMSQ(Probe,Flat,Ref,Sr)"),
        QStringLiteral("L * CTEm * Tr / 2"),
        QStringLiteral("cted*l*td"),
        QStringLiteral("(CTEm+CTEd)/2*Tg*L"),
        QStringLiteral("-Drift+0.0001"),
        QStringLiteral("SQRT((L*CTEm*Td)^2+(L*CTEd*Td)^2)"),
    };
    return expressions;
}

// Derives the long-named set from the short one, so both hold the same formulas in the same order.
QStringList Long_Expressions()
{
    QStringList expressions;
    for (QString text : Short_Expressions())
    {
        // QRegExp is case-sensitive by default, so text and pattern are both put in upper case;
        // otherwise "cted*l*td" would keep its short names.
        text = text.toUpper();
        for (const TBenchVariable& variable : Variables())
        {
            // The word boundaries keep L from matching inside LC. An underscore counts as a word
            // character, so a long name already inserted is not matched again by a later pass:
            // "CTED*L*TD" ends as
            // "Device_Expansion_Coeffic3*Length_Under_Test_In_Mmtrs*Temperature_Deviation_Avg".
            text.replace(
                QRegExp(
                    QStringLiteral("\\b%1\\b").arg(QString::fromLatin1(variable.name).toUpper())),
                QString::fromLatin1(variable.long_name));
        }
        expressions << text;
    }
    return expressions;
}

// The flag must be the one used to choose the expressions, or their names are unknown to the
// evaluator.
template <typename TEvaluator> TEvaluator Loaded(bool long_names)
{
    TEvaluator evaluator;
    for (const TBenchVariable& variable : Variables())
        evaluator.Set_Variable(QString::fromLatin1(long_names ? variable.long_name : variable.name),
                               variable.value);
    return evaluator;
}

// Shared body of the four name-length benchmarks; TEvaluator needs only Set_Variable and Evaluate
// with an optional validity flag.
template <typename TEvaluator> void Run(benchmark::State& state, bool long_names)
{
    const TEvaluator evaluator = Loaded<TEvaluator>(long_names);
    const QStringList expressions = long_names ? Long_Expressions() : Short_Expressions();
    // Every text is evaluated once outside the timing, so an invalid one is reported instead of
    // being timed as a quick failure. After an error is set here, the timed loop makes no passes.
    for (const QString& text : expressions)
    {
        bool valid = false;
        evaluator.Evaluate(text, &valid);
        if (!valid)
            state.SkipWithError("an expression of the set is invalid");
    }
    int characters = 0;
    for (const QString& text : expressions)
        characters += text.size();
    for (auto _ : state)
    {
        for (const QString& text : expressions)
            benchmark::DoNotOptimize(evaluator.Evaluate(text));
    }
    // The rate counts 20 evaluations per pass, and inverting it gives seconds per evaluation: a
    // pass of 10 us shows as 0.5 us.
    state.counters["time_per_eval"] = benchmark::Counter(
        static_cast<double>(expressions.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // The mean length of a text, to set the cost of long names against the characters read.
    state.counters["chars_per_eval"] = static_cast<double>(characters) / expressions.size();
}

void BM_Evaluate_Short_Names(benchmark::State& state)
{
    Run<TExpression>(state, false);
}

void BM_Literal_Short_Names(benchmark::State& state)
{
    Run<TLiteralExpression>(state, false);
}

void BM_Evaluate_Long_Names(benchmark::State& state)
{
    Run<TExpression>(state, true);
}

void BM_Literal_Long_Names(benchmark::State& state)
{
    Run<TLiteralExpression>(state, true);
}

// An export: each length sets L anew, then every item is evaluated.
void BM_Evaluate_Export_Lengths(benchmark::State& state)
{
    TExpression evaluator = Loaded<TExpression>(false);
    const QStringList& expressions = Short_Expressions();
    double length = 0.0;
    for (auto _ : state)
    {
        // The lengths run 10, 20, 30 and so on without repeating, so a result calculated for an
        // earlier L never fits the current pass.
        length += 10.0;
        evaluator.Set_Variable(QStringLiteral("L"), length);
        for (const QString& text : expressions)
            benchmark::DoNotOptimize(evaluator.Evaluate(text));
    }
    state.counters["time_per_eval"] = benchmark::Counter(
        static_cast<double>(expressions.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A digit-only variable name can match inside written values, so every
// evaluation substitutes the text for real.
void BM_Evaluate_Substituting(benchmark::State& state)
{
    TExpression evaluator = Loaded<TExpression>(false);
    evaluator.Set_Variable(QStringLiteral("0"), 0.0);
    const QStringList& expressions = Short_Expressions();
    for (auto _ : state)
    {
        for (const QString& text : expressions)
            benchmark::DoNotOptimize(evaluator.Evaluate(text));
    }
    state.counters["time_per_eval"] = benchmark::Counter(
        static_cast<double>(expressions.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// With no room for compiled texts every evaluation compiles its text again:
// the cost of tokenising and compiling, as a text met for the first time.
void BM_Evaluate_Compiling(benchmark::State& state)
{
    const TExpression evaluator = Loaded<TExpression>(false);
    const QStringList& expressions = Short_Expressions();
    // The bound is static, shared by every evaluator in the process, so it is saved here and put
    // back after the loop; otherwise later benchmarks would run without room for compiled texts
    // too.
    const std::size_t bound = TExpression::Cache_Bound();
    TExpression::Set_Cache_Bound(0);
    for (auto _ : state)
    {
        for (const QString& text : expressions)
            benchmark::DoNotOptimize(evaluator.Evaluate(text));
    }
    TExpression::Set_Cache_Bound(bound);
    // Shows that the benchmark measures what it claims: 1 means each evaluation compiled its text
    // once, and a lower value means compiled texts were reused.
    state.counters["compiled_per_eval"] =
        static_cast<double>(evaluator.Compiled_Count()) /
        (static_cast<double>(state.iterations()) * expressions.size());
    state.counters["time_per_eval"] = benchmark::Counter(
        static_cast<double>(expressions.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK(BM_Evaluate_Short_Names);
BENCHMARK(BM_Literal_Short_Names);
BENCHMARK(BM_Evaluate_Long_Names);
BENCHMARK(BM_Literal_Long_Names);
BENCHMARK(BM_Evaluate_Export_Lengths);
BENCHMARK(BM_Evaluate_Substituting);
BENCHMARK(BM_Evaluate_Compiling);

BENCHMARK_MAIN();
