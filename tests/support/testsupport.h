#ifndef STROVEL_TESTS_TESTSUPPORT_H
#define STROVEL_TESTS_TESTSUPPORT_H

// What the test programs share: the precondition handler that throws, files
// read and written whole, budget builders and guards that put back what a
// test changed even when one of its assertions fails first (a failing QCOMPARE
// returns from the test function at once).

#include "precondition.h"
#include "strovel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace TestSupport
{

// Thrown by the handler that TThrowing_Preconditions installs.
struct TPreconditionViolation : std::runtime_error
{
    explicit TPreconditionViolation(const char* condition) : std::runtime_error(condition) {}
};

// While it lives, violated preconditions throw TPreconditionViolation with
// the condition's text instead of stopping the program.
class TThrowing_Preconditions
{
public:
    TThrowing_Preconditions();
    ~TThrowing_Preconditions();
    TThrowing_Preconditions(const TThrowing_Preconditions&) = delete;
    TThrowing_Preconditions& operator=(const TThrowing_Preconditions&) = delete;

private:
    strovel::TPreconditionHandler previous;
};

// The precondition that `call` violates, with the throwing handler installed
// for the call only; empty when it violates none.
QString Violated_Precondition(const std::function<void()>& call);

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
class TEnvironment_Override
{
public:
    TEnvironment_Override(const char* name, const QByteArray& value);
    ~TEnvironment_Override();
    TEnvironment_Override(const TEnvironment_Override&) = delete;
    TEnvironment_Override& operator=(const TEnvironment_Override&) = delete;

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

} // namespace TestSupport

#endif
