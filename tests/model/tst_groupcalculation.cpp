/*
 * Checks, through Qt Test, how a budget of measuring components is turned into a report for one
 * length or an export over a range of lengths. A test fills the shared budget, describes the
 * variables page with TPage, runs Calculate_Group and then compares the results, the log or the
 * generated data with values worked out beforehand. The order matters: Calculate_Group resolves
 * names and loads the evaluator, and the report or export then works out values per length. The
 * budget and the captured log are members shared by all the test functions, so init empties both
 * before a test runs.
 */
#include "exportdata.h"
#include "groupcalculation.h"
#include "precondition.h"
#include "testsupport.h"

#include <QtTest>

#include <cmath>
#include <stdexcept>

using Test_Support::Add_Component;
using Test_Support::Add_Identifier;
using Test_Support::Add_Item;

namespace
{

// Builds one log line in the form the sink receives it, a list of columns, so an expected line can
// be compared as a whole. Decoding as UTF-8 keeps non-ASCII text intact.
QStringList Line(std::initializer_list<const char*> columns)
{
    QStringList line;
    for (const char* column : columns)
        line.append(QString::fromUtf8(column));
    return line;
}

// Compares with a relative tolerance plus a small absolute one. The absolute part is what lets an
// expected 0 pass, since the relative part vanishes there; for an expected 0.4 the allowance is
// about 4.1e-11.
bool Close(double actual, double expected)
{
    return std::fabs(actual - expected) <= 1e-12 + 1e-10 * std::fabs(expected);
}

// The variables page: the ten reserved rows as Reserved_Value reports them,
// then the user variables (never valid there).
struct TPage
{
    // Given per 1000 of the unit the calculation works in: 11.5 here becomes a CTEm of 0.0115
    // after the division in Variables and Input.
    double machine = 11.5;
    double scale = 0.001;
    // With both temperatures at 20 the derived Td and Tr are 0, so a test that needs a temperature
    // range has to change them, as Mixed_Page does.
    double minimum = 20.0;
    double maximum = 20.0;
    double gradient = 0.0;
    double deviation = 0.0;
    std::vector<std::pair<QString, QString>> user; // name, description

    // Derives the reserved values from the page fields. The order is relied on: tests read CTEm as
    // global_variables[0], and the export lists the globals in this same order.
    std::vector<TCalculationVariable> Variables() const
    {
        // The final true marks a row as holding a valid value. User rows get false because their
        // value is not known until the component behind them has been evaluated.
        const auto reserved = [](const char* name, const char* description, double value)
        {
            return TCalculationVariable{QString::fromUtf8(name), QString::fromUtf8(description),
                                        value, true};
        };
        // CTEc, CTEd, Lc and L are 0 here because they depend on the component or the length and
        // are worked out later. For 19.5 and 20.5 the mean is 20, so Td is 0 while Tr is 1.
        std::vector<TCalculationVariable> variables = {
            reserved("CTEm", "Machine Expansion Coefficient", machine / 1000.0),
            reserved("CTEc", "Component Expansion Coefficient", 0.0),
            reserved("CTEd", "Expansion Coefficient Difference", 0.0),
            reserved("Sr", "Scale Resolution", scale),
            reserved("Td", "Temperature Deviation from 20 C",
                     std::fabs((minimum + maximum) * 0.5 - 20.0)),
            reserved("Tr", "Temperature Range", std::fabs(maximum - minimum)),
            reserved("Tg", "Temperature Gradient", std::fabs(gradient)),
            reserved("Sdev", "Standard Deviation", std::fabs(deviation)),
            reserved("Lc", "Length Count", 0.0),
            reserved("L", "Test Length", 0.0)};
        for (const auto& variable : user)
            variables.push_back(TCalculationVariable{variable.first, variable.second, 0.0, false});
        return variables;
    }

    // Packs the page, the group and the chosen identifiers into the input of Calculate_Group. The
    // machine coefficient is passed a second time beside CTEm, with the same division by 1000, so
    // the two must be kept in step.
    TCalculationInput Input(const QString& group, const QStringList& items,
                            const QHash<QString, QString>& identifiers = {}) const
    {
        TCalculationInput input;
        input.group_name = group;
        input.group_items = items;
        input.variables = Variables();
        input.machine_expansion_coefficient = machine / 1000.0;
        // The map is captured by value, so the callback stays usable after the caller's temporary
        // is gone. A component without an entry yields an empty string, which the calculation
        // treats as the default identifier.
        input.selected_identifier = [identifiers](const QString& component)
        { return identifiers.value(component); };
        return input;
    }
};

// A budget that mixes the kinds of contributors a real one holds: a Sum
// component with a constant and a length-dependent item, an Individual
// component with an identifier, a replacement expression and a limited
// length, and a component whose item uses a user variable standing for a
// fourth component.
void Build_Mixed_Budget(TBudget& budget)
{
    Add_Component(budget, "Scale", MODE_SUM);
    Add_Item(budget, "Scale", "Resolution", "Sr", EXPRESSION_CONSTANT_LINEAR,
             DISTRIBUTION_RECTANGULAR);
    Add_Item(budget, "Scale", "Error", "0.5", EXPRESSION_LENGTH_DEPENDENT_LINEAR);

    // The default length limit is 500 and the default coefficient 0.0095. G1 below replaces them
    // with 300 and 0.0105, so with the page's 0.0115 the CTEd for G1 is 0.0115 - 0.0105 = 0.001,
    // against 0.002 for the default.
    Add_Component(budget, "Gauge", MODE_INDIVIDUAL, 500.0, true, 0.0095);
    Add_Item(budget, "Gauge", "Flatness", "0.002", EXPRESSION_CONSTANT_LINEAR);
    Add_Item(budget, "Gauge", "Thermal", "CTEd*Tr", EXPRESSION_LENGTH_DEPENDENT_LINEAR,
             DISTRIBUTION_RECTANGULAR);
    // Spare is not named in mixed_group. It shows that picking single items of an Individual
    // component leaves the others out of the report.
    Add_Item(budget, "Gauge", "Spare", "1", EXPRESSION_CONSTANT_LINEAR);
    Add_Identifier(budget, "Gauge", "G1", 300.0, 0.0105);
    // QVERIFY returns from the function on failure and so needs one that returns void; the budget
    // is therefore filled through a reference instead of being returned.
    QVERIFY(budget.Set_Expression(QStringLiteral("Gauge"), QStringLiteral("Flatness"),
                                  QStringLiteral("G1"), QStringLiteral("0.003"), false));
    // G1 keeps using the default for Thermal although its replacement text differs.
    QVERIFY(budget.Set_Expression(QStringLiteral("Gauge"), QStringLiteral("Thermal"),
                                  QStringLiteral("G1"), QStringLiteral("99"), true));

    Add_Component(budget, "Probe", MODE_SUM);
    // The sensitivity of 0.5 cancels the factor 2, so the value of Link equals U itself and can be
    // checked directly against the combined value of Ref.
    Add_Item(budget, "Probe", "Link", "U*2", EXPRESSION_CONSTANT_LINEAR, DISTRIBUTION_NORMAL, 0.5);

    // Ref is not part of mixed_group and enters the calculation through the variable U alone. Its
    // items combine as a root sum of squares: at 800 mm, sqrt(0.004² + 0.0024²) = 0.004665.
    Add_Component(budget, "Ref", MODE_SUM);
    Add_Item(budget, "Ref", "R1", "0.004", EXPRESSION_CONSTANT_LINEAR);
    Add_Item(budget, "Ref", "R2", "0.003", EXPRESSION_LENGTH_DEPENDENT_LINEAR);
}

// A range of 19.5 to 20.5 gives Tr = 1 and keeps Td at 0, so CTEd*Tr is simply CTEd. U stands for
// the whole component Ref, not for one of its items.
TPage Mixed_Page()
{
    TPage page;
    page.minimum = 19.5;
    page.maximum = 20.5;
    page.user = {{QStringLiteral("U"), QStringLiteral("Ref")}};
    return page;
}

// A Sum component is named as a whole, while an Individual component is named item by item as
// "component - item". These four entries plus the variable U lead to five report sections.
const QStringList mixed_group = {QStringLiteral("Scale"), QStringLiteral("Gauge - Flatness"),
                                 QStringLiteral("Gauge - Thermal"), QStringLiteral("Probe")};

// Keeps the order of the variables, so a comparison also checks the order in which the calculation
// lists them.
QStringList Names(const std::vector<TVariable>& variables)
{
    QStringList names;
    for (const TVariable& variable : variables)
        names.append(variable.name);
    return names;
}

// Global variables carry an empty component name, so pass "" to find them. The result points at an
// element of the list, so it must not be used after the data is changed; nullptr means there is no
// such variable.
const TExportVariable* Find_Export_Variable(const TExportData& data, const char* component,
                                            const char* name)
{
    for (const TExportVariable& variable : data.Variables())
    {
        if (variable.component_name == QString::fromUtf8(component) &&
            variable.name == QString::fromUtf8(name))
            return &variable;
    }
    return nullptr;
}

// Both names have to match, as item names may recur in different components. As with the
// variables, the pointer is good only while the series list stays unchanged.
const TExportSeries* Find_Series(const TExportData& data, const char* component, const char* name)
{
    for (const TExportSeries& series : data.Series())
    {
        if (series.component_name == QString::fromUtf8(component) &&
            series.name == QString::fromUtf8(name))
            return &series;
    }
    return nullptr;
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name ending in
// _data, which supplies its rows. A new test has to be declared among the slots, or it will not be
// run.
class TestGroupCalculation : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void namesInExpression_data();
    void namesInExpression();

    void calculationLogAndLocalVariables();
    void userVariableResolvedThroughGroupItem();
    void unidentifiedGroupItemIsKept();
    void unresolvedNameIsKeptAfterLoading();
    void reservedNamesInOtherCase();
    void recordLookupsMatchBudget();

    void reportValues_data();
    void reportValues();
    void reportLog();
    void lengthCount_data();
    void lengthCount();
    void mixingUnits_data();
    void mixingUnits();
    void invalidExpressionShowsErr();
    void itemProblemSaysWhy_data();
    void itemProblemSaysWhy();
    void failingUserVariable();
    void reportRequiresOutput();

    void exportLengths_data();
    void exportLengths();
    void exportLengthsTerminateAtHugePositions();
    void exportPerLength();
    void exportFailingUserVariableCountsZero();
    void exportSharedLocalVariablesOncePerLength();
    void exportStopsOnMix();

private:
    // The calculation loads its variables into this budget's evaluator, so tests can inspect them
    // here after Calculate_Group.
    TBudget budget;
    // Lines are kept in the order they arrive, which lets tests check neighbouring lines and the
    // first or last line.
    std::vector<QStringList> log;
    // The callback holds a pointer to this test object and appends to the log, so a calculation
    // that uses it must not outlive the object. The calculations here are locals of the test
    // functions.
    TLogSink Sink()
    {
        return [this](const QStringList& columns) { log.push_back(columns); };
    }
    // Matches a complete line with all its columns anywhere in the log. It says nothing about
    // order, so tests that care about order index the log instead.
    bool Logged(const QStringList& line) const
    {
        return std::find(log.begin(), log.end(), line) != log.end();
    }
};

// Qt Test calls this before a test function and again before each of its data rows. Without it a
// second row would add the same components to an already filled budget and search log lines left
// by the row before.
void TestGroupCalculation::init()
{
    budget = TBudget();
    log.clear();
}

void TestGroupCalculation::namesInExpression_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QStringList>("names");

    // The function names are dropped in any mix of case, but their arguments are kept in order of
    // appearance.
    QTest::newRow("functions in any case")
        << QStringLiteral("sqrt(a)+SUMSQ(b,c)*SqRt(d)") << QStringList{"a", "b", "c", "d"};
    // A function is still recognised when a blank or a tab stands between its name and the
    // bracket; otherwise SQRT and sumsq would be taken for variables.
    QTest::newRow("blank before bracket")
        << QStringLiteral("SQRT (x) + sumsq\t(y)") << QStringList{"x", "y"};
    // The exponent letter in 1.5e3 is part of the number. In 7x the text starts with a digit, so
    // the whole of it is dropped instead of yielding a name x.
    QTest::newRow("numbers dropped") << QStringLiteral("2*L + 1.5e3 - .5 + 7x") << QStringList{"L"};
    // A name that starts with an underscore or a dollar sign is dropped as a whole and does not
    // come back as hidden or x. The power sign ends the name CTEd.
    QTest::newRow("signs dropped")
        << QStringLiteral("_hidden + $x + CTEd^2") << QStringList{"CTEd"};
    // Repeats are removed and the first position counts, yet a and A remain two names because user
    // variables are case-sensitive at this level.
    QTest::newRow("duplicates keep case") << QStringLiteral("a*a + A + a") << QStringList{"a", "A"};
    QTest::newRow("non-ascii letter") << QStringLiteral("\u00c5ngstr\u00f6m*2")
                                      << QStringList{QStringLiteral("\u00c5ngstr\u00f6m")};
    QTest::newRow("empty") << QString() << QStringList();
}

// The comparison covers the order as well as the content. The function is static, so no budget is
// needed.
void TestGroupCalculation::namesInExpression()
{
    QFETCH(QString, expression);
    QFETCH(QStringList, names);
    QCOMPARE(TGroupCalculation::Names_In_Expression(expression), names);
}

void TestGroupCalculation::calculationLogAndLocalVariables()
{
    // With the page's 0.0115, a coefficient of 0.0105 gives the local values CTEd = 0.001 and CTEc
    // = 0.0105 expected below.
    Add_Component(budget, "Probe", MODE_SUM, 0.0, false, 0.0105);
    Add_Item(budget, "Probe", "a", "0.5*L", EXPRESSION_LENGTH_DEPENDENT_LINEAR);
    // Tr is used twice here but is a global variable, so it must not show up among the local
    // variables of the component.
    Add_Item(budget, "Probe", "b", "CTEd*Tr+CTEc*Tr", EXPRESSION_CONSTANT_LINEAR);

    TGroupCalculation calculation(budget, Sink());
    calculation.Calculate_Group(TPage().Input(QStringLiteral("G"), {QStringLiteral("Probe")}));

    // This is the complete log in order. Six of the ten globals are printed; CTEc, CTEd, Lc and L
    // are left out because their global entries are placeholders. L is local as well but has no
    // line, since its value is not known before a length is given.
    const std::vector<QStringList> expected = {
        Line({"Calculating data for group: G"}),
        Line({"Global variables"}),
        Line({"Variable", "CTEm", "0.011500"}),
        Line({"Variable", "Sr", "0.001000"}),
        Line({"Variable", "Td", "0.000000"}),
        Line({"Variable", "Tr", "0.000000"}),
        Line({"Variable", "Tg", "0.000000"}),
        Line({"Variable", "Sdev", "0.000000"}),
        Line({"Processing", "Probe"}),
        Line({"Identifier", "[Default]"}),
        Line({"Local variable", "CTEd", "0.001000"}),
        Line({"Local variable", "CTEc", "0.010500"}),
    };
    QCOMPARE(log, expected);

    QCOMPARE(calculation.global_variables.size(), size_t(10));
    QCOMPARE(calculation.group_results.size(), size_t(1));
    const TGroupItemResult& result = calculation.group_results[0];
    QCOMPARE(result.component_name, QStringLiteral("Probe"));
    QVERIFY(result.component_item_name.isEmpty());
    QVERIFY(result.identifier.isEmpty());
    // L comes last although the first item is the one that uses it, so the list follows a fixed
    // order and not the order of the expressions.
    QCOMPARE(Names(result.local_variables), (QStringList{"CTEd", "CTEc", "L"}));
    QVERIFY(Close(result.local_variables[0].value, 0.001));
    QCOMPARE(result.local_variables[1].value, 0.0105);
    QVERIFY(calculation.variable_results.empty());

    // The flag tells a variable that is present from one that is missing. The count stays at ten
    // because the local variables share their names with reserved ones.
    bool found = false;
    QCOMPARE(budget.evaluator.Find_Variable(QStringLiteral("CTEm"), &found), 0.0115);
    QVERIFY(found);
    QCOMPARE(budget.evaluator.Variable_Count(), 10);
}

void TestGroupCalculation::userVariableResolvedThroughGroupItem()
{
    Add_Component(budget, "A", MODE_SUM);
    // V stands for A, the very component that uses it. That is enough here because the test checks
    // how names are resolved and asks for no values.
    Add_Item(budget, "A", "k", "U*1+V", EXPRESSION_CONSTANT_LINEAR);
    Add_Component(budget, "B", MODE_INDIVIDUAL);
    Add_Item(budget, "B", "x", "0.002", EXPRESSION_CONSTANT_LINEAR);
    Add_Item(budget, "B", "y", "0.001", EXPRESSION_CONSTANT_LINEAR);
    Add_Identifier(budget, "B", "SN1", 0.0, 0.01);

    TPage page;
    // U points to a single item of an Individual component and V to a whole Sum component, so both
    // forms of a description are covered.
    page.user = {{QStringLiteral("U"), QStringLiteral("B - x")},
                 {QStringLiteral("V"), QStringLiteral("A")}};
    TGroupCalculation calculation(budget, Sink());
    calculation.Calculate_Group(page.Input(QStringLiteral("G"), {QStringLiteral("A")},
                                           {{QStringLiteral("B"), QStringLiteral("SN1")}}));

    // The names come in order of use in the expressions, and variable_results runs parallel to
    // them: index 0 is U and index 1 is V.
    QCOMPARE(calculation.Needed_Variable_Names(), (QStringList{"U", "V"}));
    QCOMPARE(calculation.variable_results.size(), size_t(2));
    const TGroupItemResult& u = calculation.variable_results[0];
    QCOMPARE(u.component_name, QStringLiteral("B"));
    QCOMPARE(u.component_item_name, QStringLiteral("x"));
    QCOMPARE(u.identifier, QStringLiteral("SN1"));
    // The item's expression is the plain number 0.002, so the single local variable is U itself.
    // Its value is still 0 because a user variable is worked out when a report or export is
    // generated.
    QCOMPARE(u.local_variables.size(), size_t(1));
    QCOMPARE(u.local_variables[0].name, QStringLiteral("U"));
    QCOMPARE(u.local_variables[0].description, QStringLiteral("B - x"));
    QCOMPARE(u.local_variables[0].value, 0.0);
    QCOMPARE(calculation.variable_results[1].component_name, QStringLiteral("A"));
    // An empty item name means that the variable covers the whole component.
    QVERIFY(calculation.variable_results[1].component_item_name.isEmpty());

    // User variables are processed after the group items, so their lines are the last four. B
    // shows the selected SN1, while A has no selection and shows the default.
    const std::vector<QStringList> tail(log.end() - 4, log.end());
    const std::vector<QStringList> expected = {
        Line({"Processing", "B - x (U)"}), Line({"Identifier", "SN1"}),
        Line({"Processing", "A (V)"}), Line({"Identifier", "[Default]"})};
    QCOMPARE(tail, expected);
}

void TestGroupCalculation::unidentifiedGroupItemIsKept()
{
    Add_Component(budget, "A", MODE_SUM);
    Add_Item(budget, "A", "k", "CTEm", EXPRESSION_CONSTANT_LINEAR);
    Add_Component(budget, "C", MODE_SUM);
    Add_Item(budget, "C", "k", "1", EXPRESSION_CONSTANT_LINEAR);

    TGroupCalculation calculation(budget, Sink());
    // The first run exists to leave old results and variables behind, so that the second run on
    // the same object can show that they are replaced.
    calculation.Calculate_Group(TPage().Input(QStringLiteral("G"), {QStringLiteral("A")}));

    TPage changed;
    changed.machine = 20.0;
    // Cleared so that the search below cannot find a line of the first run.
    log.clear();
    // Gone stands between two valid items, so reaching C shows that the calculation does not stop
    // there.
    calculation.Calculate_Group(changed.Input(
        QStringLiteral("G"), {QStringLiteral("A"), QStringLiteral("Gone"), QStringLiteral("C")}));

    // The unidentified item is logged and kept; the calculation goes on.
    const auto gone = std::find(log.begin(), log.end(), Line({"Processing", "Gone"}));
    // This has to come before gone is dereferenced. The next two lines are the error and the start
    // of C, with no identifier line for an item that was not found.
    QVERIFY(gone != log.end());
    QCOMPARE(*(gone + 1), Line({"ERR:  Group item cannot be identified."}));
    QCOMPARE(*(gone + 2), Line({"Processing", "C"}));
    // The unidentified item keeps its place, so results and group entries still match by index.
    QCOMPARE(calculation.group_results.size(), size_t(3));
    QCOMPARE(calculation.group_results[0].component_name, QStringLiteral("A"));
    QVERIFY(!calculation.group_results[1].identified);
    QCOMPARE(calculation.group_results[1].group_item, QStringLiteral("Gone"));
    QCOMPARE(calculation.group_results[2].component_name, QStringLiteral("C"));
    QCOMPARE(calculation.global_variables[0].value, 0.02);
    // The evaluator holds this calculation's values, never the previous one's.
    QCOMPARE(budget.evaluator.Find_Variable(QStringLiteral("CTEm")), 0.02);

    // The report names it and counts it as a problem.
    std::vector<TReportSection> sections;
    // An unidentified item does not make the report fail. It gets a section without rows and an
    // entry in problems.
    QVERIFY(calculation.Generate_Report_Data(10.0, &sections));
    QCOMPARE(sections.size(), size_t(3));
    QVERIFY(!sections[1].identified);
    QCOMPARE(sections[1].group_item, QStringLiteral("Gone"));
    QVERIFY(sections[1].rows.empty());
    QCOMPARE(calculation.problems.size(), size_t(1));
    QCOMPARE(calculation.problems[0].Message(),
             QStringLiteral("ERR:  Group item 'Gone' cannot be identified."));
}

void TestGroupCalculation::unresolvedNameIsKeptAfterLoading()
{
    Add_Component(budget, "A", MODE_SUM);
    // Q has no row on the variables page, while W is a user variable. One expression thus mixes an
    // unknown name with a known one.
    Add_Item(budget, "A", "k", "Q+W", EXPRESSION_CONSTANT_LINEAR);
    TPage page;
    page.machine = 12.0;
    page.user = {{QStringLiteral("W"), QStringLiteral("A")}};

    TGroupCalculation calculation(budget, Sink());
    calculation.Calculate_Group(page.Input(QStringLiteral("G"), {QStringLiteral("A")}));

    // The log shows the description followed by the name in brackets. Q has no description, which
    // leaves the leading blank.
    const auto unknown = std::find(log.begin(), log.end(), Line({"Processing", " (Q)"}));
    QVERIFY(unknown != log.end());
    QCOMPARE(*(unknown + 1), Line({"ERR:  Group item cannot be identified."}));
    // Both names get a result in order of use, and the unknown one is marked as not identified.
    QCOMPARE(calculation.variable_results.size(), size_t(2));
    QVERIFY(!calculation.variable_results[0].identified);
    QVERIFY(calculation.variable_results[1].identified);
    QCOMPARE(calculation.group_results.size(), size_t(1));
    // The page's 12.0 reaches the evaluator as 0.012, so an unknown name does not keep the global
    // variables from being loaded.
    QCOMPARE(budget.evaluator.Find_Variable(QStringLiteral("CTEm")), 0.012);

    std::vector<TReportSection> sections;
    QVERIFY(calculation.Generate_Report_Data(10.0, &sections));
    // Only the first problem is checked, so further ones may follow, such as the item that cannot
    // be evaluated because of Q.
    QCOMPARE(calculation.problems.front().Message(),
             QStringLiteral("ERR:  'Q' is used in an expression but is not a variable."));
}

void TestGroupCalculation::reservedNamesInOtherCase()
{
    Add_Component(budget, "A", MODE_SUM);
    Add_Item(budget, "A", "one", "cted*2", EXPRESSION_CONSTANT_LINEAR);
    Add_Item(budget, "A", "two", "ctem + Ctem", EXPRESSION_CONSTANT_LINEAR);
    Add_Component(budget, "B", MODE_SUM);
    // Both spellings occur in one expression, and the local list below must still hold a single
    // CTEd in its reserved spelling.
    Add_Item(budget, "B", "one", "CTEd*2 + cted", EXPRESSION_CONSTANT_LINEAR);

    TGroupCalculation calculation(budget, Sink());
    calculation.Calculate_Group(
        TPage().Input(QStringLiteral("G"), {QStringLiteral("A"), QStringLiteral("B")}));

    // Any spelling of a global name is the global variable, never a user variable.
    QVERIFY(calculation.Needed_Variable_Names().isEmpty());
    QVERIFY(!Logged(Line({"ERR:  Group item cannot be identified."})));
    // and every spelling of a derived name is the derived variable
    QCOMPARE(Names(calculation.group_results[0].local_variables), QStringList{"CTEd"});
    QCOMPARE(Names(calculation.group_results[1].local_variables), QStringList{"CTEd"});
}

// The budget can be asked by name or through component and item records that were looked up once.
// Both ways must give the same answer for each combination tried here, because the calculation may
// use either.
void TestGroupCalculation::recordLookupsMatchBudget()
{
    Build_Mixed_Budget(budget);
    // A positive and a negative value exercise both signs; CTEd*Tr, for example, is 1.5 in the
    // first round and -6 in the second.
    for (const double value : {0.5, -2.0})
    {
        // The variables are set by hand because no calculation has run yet. Clearing first leaves
        // just the values of this round, and the four names cover what the budget's expressions
        // use.
        budget.Clear_Variables();
        budget.Set_Variable(QStringLiteral("Sr"), value);
        budget.Set_Variable(QStringLiteral("CTEd"), value);
        budget.Set_Variable(QStringLiteral("Tr"), 3.0);
        budget.Set_Variable(QStringLiteral("U"), value);
        const QStringList components = budget.Component_Names();
        for (const QString& component_name : components)
        {
            const TComponent component = budget.Component(budget.Component_Index(component_name));
            // The three cases are no identifier, one that Gauge alone has, and one that no
            // component has. The last checks that both ways agree on what an unknown identifier
            // gives.
            for (const QString& identifier :
                 {QString(), QStringLiteral("G1"), QStringLiteral("unknown")})
            {
                QCOMPARE(TBudget::Identifier_Length(component, identifier),
                         budget.Length(component_name, identifier));
                QCOMPARE(TBudget::Identifier_Expansion_Coefficient(component, identifier),
                         budget.Expansion_Coefficient(component_name, identifier));
                for (const TComponentItem& item : component.items)
                {
                    QCOMPARE(TBudget::Item_Expression(item, identifier),
                             budget.Expression(component_name, item.name, identifier));
                    // The lengths are zero, one below G1's limit of 300, and one above both that
                    // limit and the default of 500.
                    for (const double length : {0.0, 250.0, 800.0})
                    {
                        // The validity flags are compared as well as the values, since a failed
                        // evaluation could otherwise pass for a matching 0.
                        bool mine_valid = false;
                        bool budget_valid = false;
                        const double mine =
                            budget.Evaluate_Item(component, item, identifier, length, &mine_valid);
                        const double theirs = budget.Evaluate_Item(
                            component_name, item.name, identifier, length, &budget_valid);
                        QCOMPARE(mine_valid, budget_valid);
                        QCOMPARE(mine, theirs);
                    }
                }
            }
        }
    }

    // The calculation identifies group items exactly as the budget does.
    QStringList items = budget.Group_Item_Names();
    TGroupCalculation calculation(budget, Sink());
    calculation.Calculate_Group(TPage().Input(QStringLiteral("G"), items));
    QCOMPARE(calculation.group_results.size(), size_t(items.size()));
    for (int i = 0; i < items.size(); ++i)
    {
        QString component;
        QString item;
        QVERIFY(budget.Identify_Group_Item(items[i], &component, &item));
        QCOMPARE(calculation.group_results[size_t(i)].component_name, component);
        QCOMPARE(calculation.group_results[size_t(i)].component_item_name, item);
    }
    // G1 uses the default for Thermal, so the names come from CTEd*Tr. Its stored replacement text
    // 99 would give none.
    QCOMPARE(calculation.Expression_Names(QStringLiteral("Gauge"), QStringLiteral("Thermal"),
                                          QStringLiteral("G1")),
             (QStringList{"CTEd", "Tr"}));
    // Flatness and Spare are plain numbers for G1, so the names for the whole component are those
    // of Thermal alone.
    QCOMPARE(calculation.Component_Expression_Names(QStringLiteral("Gauge"), QStringLiteral("G1")),
             (QStringList{"CTEd", "Tr"}));
    QVERIFY(calculation.Component_Expression_Names(QStringLiteral("None"), QString()).isEmpty());
}

void TestGroupCalculation::reportValues_data()
{
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("error");   // Scale - Error, 0.5 mm/m
    QTest::addColumn<double>("thermal"); // Gauge - Thermal, limited to G1's 300 mm
    QTest::addColumn<double>("link");    // Probe - Link = U = Ref at L

    // This is 0.001 divided by the square root of 3, the rectangular divisor. Besides Resolution
    // it fits Thermal, where CTEd*Tr = 0.001 * 1 is divided in the same way.
    const double resolution_step = 0.001 / 1.732050807568877;
    // Above G1's limit: Error is 0.5 * 0.8 = 0.4, but Thermal stops growing at 300 mm and is about
    // 0.000173. Link is the root sum of squares of 0.004 and 0.0024.
    QTest::newRow("800 mm") << 800.0 << 0.4 << resolution_step * 300.0 / 1000.0
                            << std::sqrt(0.004 * 0.004 + 0.0024 * 0.0024);
    // Below the limit, so Thermal uses the real length of 200 mm.
    QTest::newRow("200 mm") << 200.0 << 0.1 << resolution_step * 200.0 / 1000.0
                            << std::sqrt(0.004 * 0.004 + 0.0006 * 0.0006);
    // At zero the length-dependent items vanish, and Link is left with the constant 0.004 of R1.
    QTest::newRow("0 mm") << 0.0 << 0.0 << 0.0 << 0.004;
}

void TestGroupCalculation::reportValues()
{
    QFETCH(double, length);
    QFETCH(double, error);
    QFETCH(double, thermal);
    QFETCH(double, link);

    Build_Mixed_Budget(budget);
    TGroupCalculation calculation(budget, Sink());
    calculation.Calculate_Group(Mixed_Page().Input(
        QStringLiteral("G"), mixed_group, {{QStringLiteral("Gauge"), QStringLiteral("G1")}}));
    QCOMPARE(calculation.variable_results.size(), size_t(1));

    std::vector<TReportSection> sections;
    QVERIFY(calculation.Generate_Report_Data(length, &sections));
    // The section of the user variable comes first, followed by the four group entries in their
    // order. The indexes below depend on this.
    QCOMPARE(sections.size(), size_t(5));

    const TReportSection& ref = sections[0];
    QCOMPARE(ref.component_name, QStringLiteral("Ref"));
    QVERIFY(ref.is_variable);
    QCOMPARE(ref.rows.size(), size_t(2));
    QVERIFY(Close(ref.rows[1].value, 0.003 * length / 1000.0));

    const TReportSection& scale = sections[1];
    QVERIFY(!scale.is_variable);
    // A component without identifiers of its own still lists the default.
    QCOMPARE(scale.identifiers, QStringList{"[Default]"});
    QCOMPARE(scale.rows.size(), size_t(2));
    const TReportRow& resolution = scale.rows[0];
    QCOMPARE(resolution.name, QStringLiteral("Resolution"));
    QCOMPARE(resolution.expression_type_text, QStringLiteral("Constant"));
    QCOMPARE(resolution.expression, QStringLiteral("Sr"));
    QCOMPARE(resolution.distribution_text, QStringLiteral("Rectangular"));
    QCOMPARE(resolution.divisor, 1.732050807568877);
    QCOMPARE(resolution.sensitivity_text, QStringLiteral("1.000000"));
    QCOMPARE(resolution.uncertainty_type_text, QStringLiteral("Type B"));
    // The value is the expression divided by the divisor, times the sensitivity: 0.001 / 1.732051
    // * 1 = 0.000577.
    QVERIFY(Close(resolution.value, 0.000577350269189626));
    QCOMPARE(resolution.value_text, QStringLiteral("0.000577"));
    QCOMPARE(scale.rows[1].expression_type_text, QStringLiteral("Length Dependent"));
    QVERIFY(Close(scale.rows[1].value, error));

    // One item of Gauge is selected, so the section has one row. It shows G1's replacement 0.003
    // and not the default 0.002.
    const TReportSection& flatness = sections[2];
    QCOMPARE(flatness.component_name, QStringLiteral("Gauge"));
    QCOMPARE(flatness.identifier, QStringLiteral("G1"));
    QCOMPARE(flatness.identifiers, (QStringList{"[Default]", "G1"}));
    QCOMPARE(flatness.rows.size(), size_t(1));
    QCOMPARE(flatness.rows[0].expression, QStringLiteral("0.003"));
    QVERIFY(Close(flatness.rows[0].value, 0.003));

    // The same component gets a second section for its other selected item. The text shown is the
    // default expression, because G1 is set to use it here.
    const TReportSection& gauge_thermal = sections[3];
    QCOMPARE(gauge_thermal.rows.size(), size_t(1));
    QCOMPARE(gauge_thermal.rows[0].name, QStringLiteral("Thermal"));
    QCOMPARE(gauge_thermal.rows[0].expression, QStringLiteral("CTEd*Tr"));
    QVERIFY(Close(gauge_thermal.rows[0].value, thermal));

    const TReportSection& probe = sections[4];
    QCOMPARE(probe.rows.size(), size_t(1));
    QCOMPARE(probe.rows[0].sensitivity_text, QStringLiteral("0.500000"));
    // The row value already contains the sensitivity: 2 * U * 0.5 gives U.
    QVERIFY(Close(probe.rows[0].value, link));
    QCOMPARE(probe.rows[0].value_text, QString::number(link, 'f', 6));
}

void TestGroupCalculation::reportLog()
{
    Build_Mixed_Budget(budget);
    TGroupCalculation calculation(budget, Sink());
    calculation.Calculate_Group(Mixed_Page().Input(
        QStringLiteral("G"), mixed_group, {{QStringLiteral("Gauge"), QStringLiteral("G1")}}));
    // These lines are written by Calculate_Group and must be checked before the log is cleared for
    // the report.
    QVERIFY(Logged(Line({"Local variable", "CTEd", "0.001000"})));
    QVERIFY(Logged(Line({"Processing", "Ref (U)"})));
    log.clear();

    std::vector<TReportSection> sections;
    QVERIFY(calculation.Generate_Report_Data(800.0, &sections));

    // The first nine lines cover the heading, the variable section and the start of the group. The
    // value of U stands above the rows of Ref, so it has to be known before they are printed.
    const std::vector<QStringList> head(log.begin(), log.begin() + 9);
    const std::vector<QStringList> expected = {
        Line({"Generating report"}),
        Line({"Reporting length", "800.000"}),
        Line({"Name", "Unit Type", "Expression Type", "Value", "Sensitivity", "Distribution",
              "Divisor", "Source"}),
        Line({"Ref"}),
        Line({"", "U = 0.004665"}),
        Line({"", "Linear", "Constant", "0.004000", "1.000000", "Normal", "1.000000", "R1"}),
        Line(
            {"", "Linear", "Length Dependent", "0.002400", "1.000000", "Normal", "1.000000", "R2"}),
        Line({"Scale"}),
        Line({"", "Linear", "Constant", "0.000577", "1.000000", "Rectangular", "1.732051",
              "Resolution"}),
    };
    QCOMPARE(head, expected);
    // The local CTEd is printed again in the report, this time below its component as name and
    // value in one column.
    QVERIFY(Logged(Line({"", "CTEd = 0.001000"})));
    // Probe is the last group entry, so its single row ends the log. The 0.004665 is the value
    // after the sensitivity of 0.5 has been applied.
    QCOMPARE(log.back(), Line({"", "Linear", "Constant", "0.004665", "0.500000", "Normal",
                               "1.000000", "Link"}));
}

void TestGroupCalculation::lengthCount_data()
{
    QTest::addColumn<double>("item_length");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("count");

    // The expected counts fit the length divided by the item length, rounded up, less one. For
    // example, 1002 / 500 = 2.004 rounds up to 3 and gives 2, while an exact 1000 gives 1.
    QTest::newRow("400 of 500") << 500.0 << 400.0 << 0.0;
    QTest::newRow("500 of 500") << 500.0 << 500.0 << 0.0;
    QTest::newRow("1000 of 500") << 500.0 << 1000.0 << 1.0;
    QTest::newRow("1002 of 500") << 500.0 << 1002.0 << 2.0;
    // An item length of 0 must give a count of 0 instead of a division by zero.
    QTest::newRow("no length") << 0.0 << 1000.0 << 0.0;
}

void TestGroupCalculation::lengthCount()
{
    QFETCH(double, item_length);
    QFETCH(double, length);
    QFETCH(double, count);

    Add_Component(budget, "Arm", MODE_SUM, item_length);
    // The term L*0 brings L into the local variables without changing the result, so the value
    // stays Lc * 0.001.
    Add_Item(budget, "Arm", "steps", "Lc*0.001 + L*0", EXPRESSION_CONSTANT_LINEAR);
    TGroupCalculation calculation(budget, Sink());
    calculation.Calculate_Group(TPage().Input(QStringLiteral("G"), {QStringLiteral("Arm")}));
    QCOMPARE(Names(calculation.group_results[0].local_variables), (QStringList{"Lc", "L"}));

    std::vector<TReportSection> sections;
    QVERIFY(calculation.Generate_Report_Data(length, &sections));
    // Both values depend on the length, so they appear in the log of the report and not in that of
    // Calculate_Group.
    QVERIFY(Logged(QStringList{QString(), QStringLiteral("Lc = %1").arg(count, 0, 'f', 6)}));
    QVERIFY(Logged(QStringList{QString(), QStringLiteral("L = %1").arg(length, 0, 'f', 6)}));
    QVERIFY(Close(sections[0].rows[0].value, count * 0.001));
}

void TestGroupCalculation::mixingUnits_data()
{
    QTest::addColumn<QStringList>("group");
    QTest::addColumn<bool>("succeeds");

    // Both orders are tried because the unit of the first item sets what later ones are compared
    // with.
    QTest::newRow("linear then temperature") << QStringList{"Lin", "Temp"} << false;
    QTest::newRow("temperature then linear") << QStringList{"Temp", "Lin"} << false;
    // Temp is reached through T inside a linear expression. Its unit therefore does not count as
    // part of the group, and the report succeeds.
    QTest::newRow("temperature only through a variable") << QStringList{"Lin", "Uses"} << true;
}

void TestGroupCalculation::mixingUnits()
{
    QFETCH(QStringList, group);
    QFETCH(bool, succeeds);

    Add_Component(budget, "Lin", MODE_SUM);
    Add_Item(budget, "Lin", "a", "0.001", EXPRESSION_CONSTANT_LINEAR);
    Add_Component(budget, "Temp", MODE_SUM);
    Add_Item(budget, "Temp", "t", "0.5", EXPRESSION_LENGTH_DEPENDENT_TEMPERATURE);
    Add_Component(budget, "Uses", MODE_SUM);
    Add_Item(budget, "Uses", "u", "T*CTEm", EXPRESSION_LENGTH_DEPENDENT_LINEAR);
    TPage page;
    page.user = {{QStringLiteral("T"), QStringLiteral("Temp")}};

    TGroupCalculation calculation(budget, Sink());
    calculation.Calculate_Group(page.Input(QStringLiteral("G"), group));
    std::vector<TReportSection> sections;
    // All rows share this call, so the same budget and variable serve the passing and the failing
    // groups.
    QCOMPARE(calculation.Generate_Report_Data(1000.0, &sections), succeeds);

    const QStringList mix = Line({"ERR:  Cannot mix linear and temperature expressions.  Use a "
                                  "variable to combine un-related items"});
    if (succeeds)
    {
        // The three sections are Temp for the variable T, then Lin and Uses.
        QCOMPARE(sections.size(), size_t(3));
        QVERIFY(sections[0].is_variable);
        QVERIFY(!Logged(mix));
    }
    else
    {
        // A refused mix must leave no partial report behind, and the error must be the last thing
        // logged.
        QVERIFY(sections.empty());
        QCOMPARE(log.back(), mix);
    }

    // The export has to follow the same rule as the report for the same group.
    TExportData data;
    QCOMPARE(calculation.Generate_Export({0.0, 500.0, 1000.0}, data), succeeds);
}

void TestGroupCalculation::invalidExpressionShowsErr()
{
    Add_Component(budget, "A", MODE_SUM);
    Add_Item(budget, "A", "good", "0.002", EXPRESSION_CONSTANT_LINEAR);
    Add_Item(budget, "A", "bad", "1/(", EXPRESSION_CONSTANT_LINEAR);

    TGroupCalculation calculation(budget, Sink());
    calculation.Calculate_Group(TPage().Input(QStringLiteral("G"), {QStringLiteral("A")}));
    std::vector<TReportSection> sections;
    // An expression that cannot be parsed does not fail the report. Its row shows ERR with a value
    // of 0 and keeps the text as entered, while the good row beside it is unaffected.
    QVERIFY(calculation.Generate_Report_Data(100.0, &sections));

    const std::vector<TReportRow>& rows = sections[0].rows;
    QCOMPARE(rows[0].value_text, QStringLiteral("0.002000"));
    QCOMPARE(rows[1].value_text, QStringLiteral("ERR"));
    QCOMPARE(rows[1].value, 0.0);
    QCOMPARE(rows[1].expression, QStringLiteral("1/("));
    QCOMPARE(log.back(),
             Line({"", "Linear", "Constant", "ERR", "1.000000", "Normal", "1.000000", "bad"}));
}

void TestGroupCalculation::itemProblemSaysWhy_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("threads"); // 0: the report, else an export on that many threads
    QTest::addColumn<QString>("message");

    // The message names 0.000 mm because that is the first length in the report and in the export.
    // With several threads the problem reported must still be that of the first length, whichever
    // thread finishes first.
    const QString start =
        QStringLiteral("ERR:  Item 'bad' of component 'A' cannot be evaluated at 0.000 mm: ");
    // The three kinds of failure are run through the report, an export on one thread and an export
    // on four, and the wording must be the same in each.
    for (const int threads : {0, 1, 4})
    {
        const QByteArray path = threads == 0
                                    ? QByteArray("report")
                                    : QByteArray("export on ") + QByteArray::number(threads);
        QTest::newRow(QByteArray(path + ": parenthesis").constData())
            << QStringLiteral("0.0001/(SQRT(3)") << threads
            << start + QStringLiteral("0.0001/(SQRT(3) — a parenthesis is not closed");
        // the component's own variables are known to the reason as to the evaluation
        QTest::newRow(QByteArray(path + ": unknown name").constData())
            << QStringLiteral("CTEc*Lc*Ustylus") << threads
            << start + QStringLiteral("CTEc*Lc*Ustylus — unknown name 'Ustylus'");
        // This expression parses and knows its names, but at length 0 the divisor L*CTEc is zero.
        QTest::newRow(QByteArray(path + ": not finite").constData())
            << QStringLiteral("0.001/(L*CTEc)") << threads
            << start + QStringLiteral("0.001/(L*CTEc) — the result is not a finite number");
    }
    // a megabyte of text is echoed by its start and its length
    QString huge;
    // The text is 200000 * 5 + 2 = 1000002 characters long, the count given in the message. The 80
    // characters echoed are the first 16 repetitions.
    for (int i = 0; i < 200000; ++i)
        huge += QStringLiteral("0.01+");
    huge += QStringLiteral("(1");
    QTest::newRow("long expression")
        << huge << 4
        << start + huge.left(80) +
               QStringLiteral("… (1000002 characters) — a parenthesis is not closed");
}

void TestGroupCalculation::itemProblemSaysWhy()
{
    QFETCH(QString, expression);
    QFETCH(int, threads);
    QFETCH(QString, message);

    Add_Component(budget, "A", MODE_SUM);
    // A valid item stands beside the bad one, so the test also shows that the message names the
    // right one.
    Add_Item(budget, "A", "good", "0.002", EXPRESSION_CONSTANT_LINEAR);
    Add_Item(budget, "A", "bad", expression, EXPRESSION_CONSTANT_LINEAR);

    TGroupCalculation calculation(budget, Sink());
    calculation.Calculate_Group(TPage().Input(QStringLiteral("G"), {QStringLiteral("A")}));
    if (threads == 0)
    {
        std::vector<TReportSection> sections;
        QVERIFY(calculation.Generate_Report_Data(0.0, &sections));
    }
    else
    {
        TExportData data;
        std::vector<double> lengths;
        // Twelve lengths from 0 to 110 mm are more than the four threads used, so the work has to
        // be shared out and the results brought together.
        for (int i = 0; i < 12; ++i)
            lengths.push_back(10.0 * i);
        calculation.Generate_Export(lengths, data, threads);
    }
    // named once, whatever the number of lengths and threads
    QStringList item_messages;
    // Problems of other kinds are skipped, so the count checked below concerns item failures
    // alone.
    for (const TCalculationProblem& problem : calculation.problems)
    {
        if (problem.kind == TCalculationProblem::PROBLEM_ITEM)
            item_messages << problem.Message();
    }
    QCOMPARE(item_messages, QStringList{message});
}

void TestGroupCalculation::failingUserVariable()
{
    Add_Component(budget, "Bad", MODE_INDIVIDUAL);
    Add_Item(budget, "Bad", "x", "2*", EXPRESSION_CONSTANT_LINEAR);
    Add_Component(budget, "Probe", MODE_SUM);
    Add_Item(budget, "Probe", "Link", "U+0.001", EXPRESSION_CONSTANT_LINEAR);
    TPage page;
    // U stands for an item whose expression 2* is incomplete, so the variable can get no value.
    page.user = {{QStringLiteral("U"), QStringLiteral("Bad - x")}};

    TGroupCalculation calculation(budget, Sink());
    calculation.Calculate_Group(page.Input(QStringLiteral("G"), {QStringLiteral("Probe")}));
    std::vector<TReportSection> sections;
    // The report still succeeds; the failure shows in the log and as ERR in both the variable's
    // row and the row that uses it.
    QVERIFY(calculation.Generate_Report_Data(100.0, &sections));

    QVERIFY(Logged(Line({"ERR:  Variable", "U"})));
    QCOMPARE(sections.size(), size_t(2));
    QCOMPARE(sections[0].rows[0].value_text, QStringLiteral("ERR"));
    // The variable is left unset, so the item using it cannot be evaluated.
    QCOMPARE(sections[1].rows[0].value_text, QStringLiteral("ERR"));
}

// A null output pointer has to be refused by the named precondition. No sink is given and no group
// is loaded, so nothing but the pointer is put to the test.
void TestGroupCalculation::reportRequiresOutput()
{
    TGroupCalculation calculation(budget);
    QCOMPARE(Test_Support::Violated_Precondition(
                 [&calculation]() { calculation.Generate_Report_Data(0.0, nullptr); }),
             QStringLiteral("sections"));
}

void TestGroupCalculation::exportLengths_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<double>("increment");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("last");

    // Both ends are included: 1000 / 50 + 1 = 21 lengths.
    QTest::newRow("0 to 1000 by 50") << 0.0 << 1000.0 << 50.0 << QString() << 21 << 1000.0;
    // The lengths are 0, 300, 600 and 900. The end is not added when the increment does not land
    // on it.
    QTest::newRow("0 to 1000 by 300") << 0.0 << 1000.0 << 300.0 << QString() << 4 << 900.0;
    // A page holds 12 lengths, so 120 fill the permitted 10 pages exactly.
    QTest::newRow("120 lengths") << 0.0 << 1190.0 << 10.0 << QString() << 120 << 1190.0;
    // One length more than in the row above starts page 11: 120 steps / 12 + 1 = 11.
    QTest::newRow("0 to 1200 by 10")
        << 0.0 << 1200.0 << 10.0
        << QStringLiteral("ERR:  Range and increment will create a 11 page report (maximum is 10)")
        << 0 << 0.0;
    QTest::newRow("end equals start")
        << 250.0 << 250.0 << 50.0
        << QStringLiteral("ERR:  Start and End position invalid.  250.000000  to  250.000000") << 0
        << 0.0;
    QTest::newRow("end before start")
        << 10.0 << -5.5 << 50.0
        << QStringLiteral("ERR:  Start and End position invalid.  10.000000  to  -5.500000") << 0
        << 0.0;
    QTest::newRow("zero increment")
        << 0.0 << 1000.0 << 0.0
        << QStringLiteral("ERR:  Increment cannot be zero or negative.  0.000000") << 0 << 0.0;
    QTest::newRow("negative increment")
        << 0.0 << 1000.0 << -2.5
        << QStringLiteral("ERR:  Increment cannot be zero or negative.  -2.500000") << 0 << 0.0;
    // About 1e303 steps do not fit an integer type, so the page count has to be worked out in
    // floating point and refused before a list is built.
    QTest::newRow("tiny increment")
        << 0.0 << 1000.0 << 1e-300
        << QStringLiteral("ERR:  Range and increment will create a %1 page report (maximum is 10)")
               .arg(std::floor(std::trunc(1e303 + 0.5) / 12.0) + 1.0, 0, 'f', 0)
        << 0 << 0.0;
}

void TestGroupCalculation::exportLengths()
{
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(double, increment);
    QFETCH(QString, error);
    QFETCH(int, count);
    QFETCH(double, last);

    // Both outputs start with old content. A success must clear the message, and a failure must
    // empty the list, which the count of 0 checks.
    std::vector<double> lengths = {1.0};
    QString message = QStringLiteral("stale");
    QCOMPARE(::Export_Lengths(start, end, increment, &lengths, &message), error.isEmpty());
    QCOMPARE(message, error);
    QCOMPARE(int(lengths.size()), count);
    if (count > 0)
    {
        QCOMPARE(lengths.front(), start);
        QVERIFY(Close(lengths.back(), last));
        // Neighbouring lengths are compared so that a skipped or repeated step inside the list is
        // noticed, not just a wrong end.
        for (size_t i = 1; i < lengths.size(); ++i)
            QVERIFY(Close(lengths[i] - lengths[i - 1], increment));
    }
}

void TestGroupCalculation::exportLengthsTerminateAtHugePositions()
{
    // Doubles near 1e20 are 16384 apart: an increment of 163.84 cannot move x.
    const double start = 1e20;
    // The end is the next double after the start, 16384 away, so the increment is 163.84. That
    // makes 100 steps, or 9 pages, and passes the page limit. Adding the increment to the position
    // rounds back to the same number, so a loop that waits for the position to pass the end would
    // not finish.
    const double end = std::nextafter(start, 2e20);
    std::vector<double> lengths;
    QString error;
    QVERIFY(::Export_Lengths(start, end, (end - start) / 100.0, &lengths, &error));
    QVERIFY(error.isEmpty());
    QVERIFY(!lengths.empty());
    QVERIFY(lengths.size() <= 121);
}

void TestGroupCalculation::exportPerLength()
{
    Build_Mixed_Budget(budget);
    TGroupCalculation calculation(budget, Sink());
    calculation.Calculate_Group(Mixed_Page().Input(
        QStringLiteral("G"), mixed_group, {{QStringLiteral("Gauge"), QStringLiteral("G1")}}));
    log.clear();

    TExportData data;
    // A leftover variable is put into the data to show that Generate_Export starts from an empty
    // set.
    data.Add_Export_Variable(TExportVariable{QString(), QStringLiteral("stale"), {1.0}});
    const std::vector<double> lengths = {0.0, 400.0, 800.0};
    QVERIFY(calculation.Generate_Export(lengths, data));

    const TExportSeries* error = Find_Series(data, "Scale", "Error");
    QVERIFY(error);
    QVERIFY(!error->is_variable);
    QCOMPARE(error->lengths, lengths);
    QCOMPARE(error->values.size(), size_t(3));
    QVERIFY(Close(error->values[0], 0.0));
    QVERIFY(Close(error->values[1], 0.2));
    QVERIFY(Close(error->values[2], 0.4));

    // Both 400 and 800 mm lie beyond G1's limit of 300 mm, so the two values are equal: 0.000577 *
    // 0.3 = 0.000173.
    const double thermal_at_limit = 0.001 / 1.732050807568877 * 300.0 / 1000.0;
    const TExportSeries* thermal = Find_Series(data, "Gauge", "Thermal");
    QVERIFY(thermal);
    QCOMPARE(thermal->identifier, QStringLiteral("G1"));
    QCOMPARE(thermal->values.size(), size_t(3));
    QVERIFY(Close(thermal->values[0], 0.0));
    QVERIFY(Close(thermal->values[1], thermal_at_limit));
    QVERIFY(Close(thermal->values[2], thermal_at_limit));

    // The items behind a user variable are exported as series too, marked so that they can be told
    // from the group's own.
    const TExportSeries* r2 = Find_Series(data, "Ref", "R2");
    QVERIFY(r2);
    QVERIFY(r2->is_variable);
    const TExportSeries* link = Find_Series(data, "Probe", "Link");
    const TExportVariable* u = Find_Export_Variable(data, "Ref", "U");
    QVERIFY(link);
    QVERIFY(u);
    QCOMPARE(u->values.size(), size_t(3));
    // U must be worked out anew at each length. At 400 mm R2 is 0.0012 and U is sqrt(0.004² +
    // 0.0012²) = 0.004176, which Link then repeats.
    for (size_t i = 0; i < lengths.size(); ++i)
    {
        const double ref_r2 = 0.003 * lengths[i] / 1000.0;
        const double ref = std::sqrt(0.004 * 0.004 + ref_r2 * ref_r2);
        QVERIFY(Close(r2->values[i], ref_r2));
        QVERIFY(Close(u->values[i], ref));
        QVERIFY(Close(link->values[i], ref));
    }

    QVERIFY(!Find_Export_Variable(data, "", "stale"));
    // A global variable does not change with the length, but its value is repeated so that it
    // lines up with the three lengths.
    const TExportVariable* machine = Find_Export_Variable(data, "", "CTEm");
    QVERIFY(machine);
    QCOMPARE(machine->values, (std::vector<double>{0.0115, 0.0115, 0.0115}));
    const TExportVariable* difference = Find_Export_Variable(data, "Gauge", "CTEd");
    QVERIFY(difference);
    QCOMPARE(difference->values.size(), size_t(3));
    QVERIFY(Close(difference->values[2], 0.001));

    // The ten globals come first in page order, then U under its component, then the local CTEd of
    // Gauge. A name can appear both as a global and under a component, and repeated lengths add
    // values instead of new entries.
    QStringList order;
    for (const TExportVariable& variable : data.Variables())
        order.append(variable.component_name + QLatin1Char(':') + variable.name);
    QCOMPARE(order, (QStringList{":CTEm", ":CTEc", ":CTEd", ":Sr", ":Td", ":Tr", ":Tg", ":Sdev",
                                 ":Lc", ":L", "Ref:U", "Gauge:CTEd"}));

    // An empty line and a heading open the output for each length, so three lengths give three
    // empty lines. The variable's items are listed before the group's.
    QCOMPARE(log[0], QStringList());
    QCOMPARE(log[1], Line({"Position", "Value", "Component", "Component Item"}));
    QCOMPARE(log[2], Line({"0.000 mm", "0.004000", "Ref", "R1"}));
    QVERIFY(Logged(Line({"400.000 mm", "0.200000", "Scale", "Error"})));
    QCOMPARE(std::count(log.begin(), log.end(), QStringList()), 3L);
}

// Unlike in the report, a user variable that fails is taken as 0 in the export, so Link is 0 +
// 0.001 at both lengths.
void TestGroupCalculation::exportFailingUserVariableCountsZero()
{
    Add_Component(budget, "Bad", MODE_INDIVIDUAL);
    Add_Item(budget, "Bad", "x", "2*", EXPRESSION_CONSTANT_LINEAR);
    Add_Component(budget, "Probe", MODE_SUM);
    Add_Item(budget, "Probe", "Link", "U+0.001", EXPRESSION_CONSTANT_LINEAR);
    TPage page;
    page.user = {{QStringLiteral("U"), QStringLiteral("Bad - x")}};

    TGroupCalculation calculation(budget, Sink());
    calculation.Calculate_Group(page.Input(QStringLiteral("G"), {QStringLiteral("Probe")}));
    TExportData data;
    QVERIFY(calculation.Generate_Export({0.0, 100.0}, data));

    // The error is logged once for each of the two lengths. The variable gets no export entry, but
    // the failing item keeps its series, filled with zeros.
    QCOMPARE(std::count(log.begin(), log.end(), Line({"ERR:  Variable", "U"})), 2L);
    QVERIFY(!Find_Export_Variable(data, "Bad", "U"));
    const TExportSeries* link = Find_Series(data, "Probe", "Link");
    QVERIFY(link);
    QCOMPARE(link->values.size(), size_t(2));
    QVERIFY(Close(link->values[0], 0.001));
    QVERIFY(Close(link->values[1], 0.001));
    const TExportSeries* bad = Find_Series(data, "Bad", "x");
    QVERIFY(bad);
    QCOMPARE(bad->values, (std::vector<double>{0.0, 0.0}));
}

// Both group entries belong to B and use L, so L is met twice at each length. Its list must hold
// one value per length, or it would no longer line up with the lengths.
void TestGroupCalculation::exportSharedLocalVariablesOncePerLength()
{
    Add_Component(budget, "B", MODE_INDIVIDUAL, 0.0, false, 0.02);
    Add_Item(budget, "B", "x", "L*0.001*CTEc", EXPRESSION_CONSTANT_LINEAR);
    Add_Item(budget, "B", "y", "L*0.002", EXPRESSION_CONSTANT_LINEAR);

    TGroupCalculation calculation(budget, Sink());
    calculation.Calculate_Group(
        TPage().Input(QStringLiteral("G"), {QStringLiteral("B - x"), QStringLiteral("B - y")}));
    TExportData data;
    QVERIFY(calculation.Generate_Export({0.0, 100.0}, data));

    const TExportVariable* length = Find_Export_Variable(data, "B", "L");
    QVERIFY(length);
    QCOMPARE(length->values, (std::vector<double>{0.0, 100.0}));
    const TExportVariable* expansion = Find_Export_Variable(data, "B", "CTEc");
    QVERIFY(expansion);
    QCOMPARE(expansion->values, (std::vector<double>{0.02, 0.02}));
    const TExportSeries* y = Find_Series(data, "B", "y");
    QVERIFY(y);
    // The item is constant in type but contains L, so at 100 mm it gives 100 * 0.002 = 0.2 without
    // a further division by 1000.
    QVERIFY(Close(y->values[1], 0.2));
}

// Generates a single length directly. The mix is noticed on reaching Temp, so the series of Lin is
// already in the data, and a caller has to look at the return value before using it.
void TestGroupCalculation::exportStopsOnMix()
{
    Add_Component(budget, "Lin", MODE_SUM);
    Add_Item(budget, "Lin", "a", "0.001", EXPRESSION_CONSTANT_LINEAR);
    Add_Component(budget, "Temp", MODE_SUM);
    Add_Item(budget, "Temp", "t", "0.5", EXPRESSION_CONSTANT_TEMPERATURE);

    TGroupCalculation calculation(budget, Sink());
    calculation.Calculate_Group(
        TPage().Input(QStringLiteral("G"), {QStringLiteral("Lin"), QStringLiteral("Temp")}));
    log.clear();
    TExportData data;
    QVERIFY(!calculation.Generate_Export_Data(0.0, data));
    QCOMPARE(log.back(), Line({"ERR:  Cannot mix linear and temperature expressions.  Use a "
                               "variable to combine un-related items"}));
    QVERIFY(Find_Series(data, "Lin", "a"));
    QVERIFY(!Find_Series(data, "Temp", "t"));
}

// Supplies a main function with a core application, so no display is needed. A class with Q_OBJECT
// in a source file needs its generated moc file included after the class, as is done below.
QTEST_GUILESS_MAIN(TestGroupCalculation)

#include "tst_groupcalculation.moc"
