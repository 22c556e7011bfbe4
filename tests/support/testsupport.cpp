/*
 * Gives the tests guards that change process-wide state and put it back in their destructors,
 * whole-file access, and builders that fill a budget. Violated_Precondition goes through
 * Precondition_Violation, which holds the throwing guard for the length of one call. The builders
 * add a record by name, copy it, set its fields and hand the copy back through the budget's update
 * call.
 */
#include "testsupport.h"

#include "logline.h"

#include <QFile>
#include <QSaveFile>
#include <QtTest>

namespace Test_Support
{

TThrowingPreconditions::TThrowingPreconditions()
    : previous(
          Strovel::Set_Precondition_Handler([](const char* condition, const char* unit)
                                            { throw TPreconditionViolation(condition, unit); }))
{
}

TThrowingPreconditions::~TThrowingPreconditions()
{
    // Guards may nest: each puts back the handler it found, so they have to be destroyed in
    // reverse order of their making.
    Strovel::Set_Precondition_Handler(previous);
}

TViolation Precondition_Violation(const std::function<void()>& call)
{
    const TThrowingPreconditions throwing;
    try
    {
        // Only TPreconditionViolation is caught; another exception passes on to the caller, and
        // the guard still restores the handler on the way out.
        call();
    }
    catch (const TPreconditionViolation& violation)
    {
        return {QString::fromUtf8(violation.what()), QString::fromStdString(violation.unit)};
    }
    return {};
}

QString Violated_Precondition(const std::function<void()>& call)
{
    return Precondition_Violation(call).condition;
}

TEnvironmentOverride::TEnvironmentOverride(const char* variable, const QByteArray& value)
    : name(variable), previous(qgetenv(variable)), was_set(qEnvironmentVariableIsSet(variable))
{
    // The old value is read in the initializers, before this line overwrites it. The separate
    // was_set flag tells a variable set to nothing from one not set.
    qputenv(variable, value);
}

TEnvironmentOverride::~TEnvironmentOverride()
{
    if (was_set)
        qputenv(name.constData(), previous);
    else
        qunsetenv(name.constData());
}

QByteArray Read_File(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool Write_File(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // QSaveFile replaces the target only in commit(), so a failed or short write leaves an
    // existing file as it was.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

QString Log_Line(const QStringList& columns)
{
    return Format_Log_Line(columns);
}

QStringList Columns(std::initializer_list<const char*> columns)
{
    QStringList line;
    for (const char* column : columns)
        line.append(QString::fromUtf8(column));
    return line;
}

void Add_Component(TBudget& budget, const QString& name, int mode, double length, bool limit,
                   double expansion_coefficient)
{
    QVERIFY(budget.Add_Component(name));
    TComponent component = budget.Component(budget.Component_Index(name));
    component.mode = mode;
    component.length = length;
    component.limit_uncertainty_length = limit;
    component.expansion_coefficient = expansion_coefficient;
    // The fields were set on a local copy; without this call the budget would keep the values from
    // Add_Component.
    budget.Update_Component(component);
}

void Add_Item(TBudget& budget, const QString& component, const QString& name,
              const QString& expression, int expression_type, int distribution, double sensitivity)
{
    QVERIFY(budget.Add_Item(component, name));
    TComponentItem item = budget.Find_Item(component, name);
    item.expression = expression;
    item.expression_type = expression_type;
    item.distribution = distribution;
    item.sensitivity = sensitivity;
    budget.Update_Item(budget.Component_Index(component), item);
}

void Add_Identifier(TBudget& budget, const QString& component, const QString& name, double length,
                    double expansion_coefficient)
{
    QVERIFY(budget.Add_Instance(component, name));
    const int id = budget.Component_Index(component);
    TComponentIdentifier identifier = budget.Instance(id, budget.Instance_Index(id, name));
    identifier.length = length;
    identifier.expansion_coefficient = expansion_coefficient;
    budget.Update_Instance(id, identifier);
}

} // namespace Test_Support
