#ifndef STROVEL_TESTS_TESTSUPPORT_H
#define STROVEL_TESTS_TESTSUPPORT_H

// What the test programs share: the precondition handler that throws, a
// seeded random generator, files read and written whole, budget builders and
// guards that put back what a test changed even when one of its assertions
// fails first (a failing QCOMPARE returns from the test function at once).

#include "precondition.h"
#include "strovel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace Test_Support
{

// Thrown by the handler that TThrowingPreconditions installs: what() is the
// condition's text, `unit` the source file that checks it.
struct TPreconditionViolation : std::runtime_error
{
    TPreconditionViolation(const char* condition, const char* checking_unit)
        : std::runtime_error(condition), unit(checking_unit)
    {
    }
    std::string unit;
};

// While it lives, violated preconditions throw TPreconditionViolation with
// the condition's text instead of stopping the program.
class TThrowingPreconditions
{
public:
    TThrowingPreconditions();
    ~TThrowingPreconditions();
    TThrowingPreconditions(const TThrowingPreconditions&) = delete;
    TThrowingPreconditions& operator=(const TThrowingPreconditions&) = delete;

private:
    Strovel::TPreconditionHandler previous;
};

// The precondition that `call` violates and the unit that checks it, with the
// throwing handler installed for the call only; both empty when it violates
// none.
struct TViolation
{
    QString condition;
    QString unit;
};
TViolation Precondition_Violation(const std::function<void()>& call);
// Its condition only.
QString Violated_Precondition(const std::function<void()>& call);

// A small xorshift generator: the same seed gives the same draws on every
// machine and library, which std::uniform_int_distribution does not promise.
class TRandom
{
public:
    explicit TRandom(std::uint64_t seed) : state(seed) {}
    std::uint64_t Next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // 0 to count - 1.
    int Below(int count) { return static_cast<int>(Next() % static_cast<std::uint64_t>(count)); }
    bool Chance(int percent) { return Below(100) < percent; }
    // [0, 1) from the upper 53 bits.
    double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }
    template <typename T> const T& Pick(const std::vector<T>& items)
    {
        return items[static_cast<std::size_t>(Below(static_cast<int>(items.size())))];
    }

private:
    std::uint64_t state;
};

// Runs `restore` when it goes out of scope, however the test left it.
class TRestore
{
public:
    explicit TRestore(std::function<void()> restore) : action(std::move(restore)) {}
    ~TRestore()
    {
        if (action)
            action();
    }
    TRestore(const TRestore&) = delete;
    TRestore& operator=(const TRestore&) = delete;

private:
    std::function<void()> action;
};

// Sets an environment variable and puts back its previous value (or its
// absence) when it goes out of scope.
class TEnvironmentOverride
{
public:
    TEnvironmentOverride(const char* name, const QByteArray& value);
    ~TEnvironmentOverride();
    TEnvironmentOverride(const TEnvironmentOverride&) = delete;
    TEnvironmentOverride& operator=(const TEnvironmentOverride&) = delete;

private:
    QByteArray name;
    QByteArray previous;
    bool was_set = false;
};

// The whole file; an empty array when it cannot be read.
QByteArray Read_File(const QString& path);
// Writes the file whole; false when it cannot.
bool Write_File(const QString& path, const QByteArray& bytes);

// A log line as the Log page writes it, from its columns.
QString Log_Line(const QStringList& columns);
QStringList Columns(std::initializer_list<const char*> columns);

// Budget builders: each adds one record with the fields a test cares about
// and fails the test (QVERIFY) when the store refuses it.
void Add_Component(TBudget& budget, const QString& name, int mode, double length = 0.0,
                   bool limit = false, double expansion_coefficient = 0.01);
void Add_Item(TBudget& budget, const QString& component, const QString& name,
              const QString& expression, int expression_type,
              int distribution = DISTRIBUTION_NORMAL, double sensitivity = 1.0);
void Add_Identifier(TBudget& budget, const QString& component, const QString& name, double length,
                    double expansion_coefficient);

} // namespace Test_Support

#endif
