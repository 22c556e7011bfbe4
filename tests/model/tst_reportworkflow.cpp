// The report and export workflow that the editor and strovel-report share:
// what it reports, what keeps an export from being written, and the values
// it gives user variables and derived names.

#include "budgetdocument.h"
#include "exportdata.h"
#include "reportsummary.h"
#include "reportworkflow.h"
#include "testsupport.h"

#include <QtTest>

#include <cmath>
#include <new>

using namespace Test_Support;

namespace
{

// The measurement conditions of the tests: Tr = 2, Td = 0.
TReportRequest Request(const QString& group, const QStringList& items)
{
    TReportRequest request;
    request.group_name = group;
    request.group_items = items;
    // Given in µm/m/C, while component coefficients are in mm/m/C: 11.5 enters CTEd as 0.0115.
    request.user_input.machine_expansion_coefficient = 11.5;
    request.user_input.machine_scale = 0.001;
    // Tr is the span, 21 - 19 = 2, and Td the distance of the midpoint from 20, |(19 + 21)/2 - 20|
    // = 0.
    request.user_input.temperature_minimum = 19.0;
    request.user_input.temperature_maximum = 21.0;
    request.start = 0.0;
    // A report is evaluated at the end of the range, an export at each step from start to end:
    // here 500 mm, and 0, 100, ... 500 mm.
    request.end = 500.0;
    request.increment = 100.0;
    return request;
}

// The description carries the group item the variable stands for, such as "Holder" or "Indi -
// gone"; an empty one means that none has been chosen.
TVariable User_Variable(const QString& name, const QString& description)
{
    TVariable variable;
    variable.name = name;
    variable.description = description;
    return variable;
}

// Gives the first matching row, or null when there is none. The pointer leads into the result's
// own sections, so it is usable only as long as that result lives.
const TReportRow* Find_Row(const TReportResult& result, const QString& component,
                           const QString& item, bool is_variable = false)
{
    for (const TReportSection& section : result.sections)
    {
        // A component can appear both as a group item and as the section of a user variable, so
        // the name alone does not tell which rows are meant.
        if (section.component_name != component || section.is_variable != is_variable)
            continue;
        for (const TReportRow& row : section.rows)
        {
            if (row.name == item)
                return &row;
        }
    }
    return nullptr;
}

} // namespace

// Report gives the table at one length and Export the values over the whole range, both from a
// TReportRequest and a TBudget. The workflow works on the caller's budget, including its
// evaluator, so the budget has to outlive it and values set by one run are still there at the
// next. Problems come back as lines in errors: a report can be generated and yet not be
// Exportable, whereas an export with errors is refused altogether.
class TestReportWorkflow : public QObject
{
    Q_OBJECT

private slots:
    void userVariableHasItsComponentsDerivedVariables_data();
    void userVariableHasItsComponentsDerivedVariables();
    void userVariableOfSumWithInvalidItemIsInvalid();
    void derivedNamesInAnyCase_data();
    void derivedNamesInAnyCase();
    void unidentifiedItemsAreReportedAndRefused_data();
    void unidentifiedItemsAreReportedAndRefused();
    void removedItemOfTheExampleWithNewTemperature();
    void exportRefusedAtFirstFailingLength_data();
    void exportRefusedAtFirstFailingLength();
    void soundExportIsGenerated();
    void memoryRunningOutIsRefused_data();
    void memoryRunningOutIsRefused();
    void vanishedIdentifierChoiceIsTheComponentsOwn();
    void requestFromTheDocument_data();
    void requestFromTheDocument();
};

// A user variable standing for a Sum component whose item is CTEd*Tr: worked
// by hand, CTEd = |0.020 - 0.0115| = 0.0085 mm/m/C and Tr = 2 C, so the item
// is 0.017 mm; as a length-dependent item 0.017 * L/1000.
void TestReportWorkflow::userVariableHasItsComponentsDerivedVariables_data()
{
    // The expression type travels as int, which needs no meta-type declaration and which Add_Item
    // accepts.
    QTest::addColumn<int>("expression_type");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("expected");

    QTest::newRow("constant") << int(EXPRESSION_CONSTANT_LINEAR) << 500.0 << 0.017;
    // 0.017 * 500/1000 = 0.0085, and in the next row 0.017 * 200/1000 = 0.0034.
    QTest::newRow("length dependent at 500 mm")
        << int(EXPRESSION_LENGTH_DEPENDENT_LINEAR) << 500.0 << 0.0085;
    QTest::newRow("length dependent at 200 mm")
        << int(EXPRESSION_LENGTH_DEPENDENT_LINEAR) << 200.0 << 0.0034;
}

void TestReportWorkflow::userVariableHasItsComponentsDerivedVariables()
{
    QFETCH(int, expression_type);
    QFETCH(double, length);
    QFETCH(double, expected);

    TBudget budget;
    // The coefficient 0.020 is given to Holder and not to Link, so CTEd has to be worked out for
    // the component the variable stands for, not for the one that uses it.
    Add_Component(budget, QStringLiteral("Holder"), MODE_SUM, 0.0, false, 0.020);
    Add_Item(budget, QStringLiteral("Holder"), QStringLiteral("Expansion"),
             QStringLiteral("CTEd*Tr"), expression_type);
    Add_Component(budget, QStringLiteral("Link"), MODE_SUM);
    // The linking item is constant, so it passes the variable on unscaled; any dependence on
    // length in the result comes from Holder's own item.
    Add_Item(budget, QStringLiteral("Link"), QStringLiteral("Holder link"),
             QStringLiteral("Uholder"), EXPRESSION_CONSTANT_LINEAR);

    TReportWorkflow workflow(budget);
    TReportRequest request = Request(QStringLiteral("Linked"), {QStringLiteral("Link")});
    request.user_variables = {User_Variable(QStringLiteral("Uholder"), QStringLiteral("Holder"))};
    // The end of the range is also the reporting length, so this selects the length of the row.
    request.end = length;

    const TReportResult linked = workflow.Report(request);
    QVERIFY(linked.Exportable());
    const TReportRow* link =
        Find_Row(linked, QStringLiteral("Link"), QStringLiteral("Holder link"));
    QVERIFY(link);
    QVERIFY(std::fabs(link->value - expected) < 1e-15);
    // the variable's own section shows the component's item with the same value
    const TReportRow* shown =
        Find_Row(linked, QStringLiteral("Holder"), QStringLiteral("Expansion"), true);
    QVERIFY(shown);
    QVERIFY(std::fabs(shown->value - expected) < 1e-15);

    // the variable equals the component's contribution at every length
    TExportData through_variable;
    QVERIFY(workflow.Export(request, &through_variable).generated);
    TExportData direct;
    // The same request with the component itself in the group gives the curve that the variable
    // has to reproduce.
    request.group_items = QStringList{QStringLiteral("Holder")};
    QVERIFY(workflow.Export(request, &direct).generated);
    // Equal sizes are checked first, since the loop below indexes both lists with one counter.
    QCOMPARE(through_variable.Points().size(), direct.Points().size());
    for (std::size_t i = 0; i < direct.Points().size(); ++i)
        QVERIFY(std::fabs(through_variable.Points()[i].y - direct.Points()[i].y) < 1e-15);
}

void TestReportWorkflow::userVariableOfSumWithInvalidItemIsInvalid()
{
    TBudget budget;
    Add_Component(budget, QStringLiteral("Holder"), MODE_SUM);
    // A sound item beside the broken one: a sum over only those items that evaluate would give
    // 0.001 and hide the failure.
    Add_Item(budget, QStringLiteral("Holder"), QStringLiteral("Good"), QStringLiteral("0.001"),
             EXPRESSION_CONSTANT_LINEAR);
    // The parenthesis is never closed, so this expression fails at every length.
    Add_Item(budget, QStringLiteral("Holder"), QStringLiteral("Broken"), QStringLiteral("(1"),
             EXPRESSION_CONSTANT_LINEAR);
    Add_Component(budget, QStringLiteral("Link"), MODE_SUM);
    Add_Item(budget, QStringLiteral("Link"), QStringLiteral("Holder link"),
             QStringLiteral("Uholder"), EXPRESSION_CONSTANT_LINEAR);

    TReportWorkflow workflow(budget);
    TReportRequest request = Request(QStringLiteral("Linked"), {QStringLiteral("Link")});
    request.user_variables = {User_Variable(QStringLiteral("Uholder"), QStringLiteral("Holder"))};

    const TReportResult result = workflow.Report(request);
    // The report is still produced, so that the user can see which lines failed; only its use for
    // an export is ruled out.
    QVERIFY(result.generated);
    QVERIFY(!result.Exportable());
    QVERIFY(result.errors.contains(
        QStringLiteral("ERR:  Variable 'Uholder' (Holder) cannot be evaluated at 500.000 mm.")));
    // The failure travels from Broken to Uholder and on to the item that uses it. The row stays in
    // the table, marked invalid.
    QVERIFY(!Find_Row(result, QStringLiteral("Link"), QStringLiteral("Holder link"))->valid);
    // One invalid row makes the combined value ERR instead of a figure that leaves the row out.
    QCOMPARE(Uc_Line_Text(result.sections, result.length, {}),
             QStringLiteral("Uc at length 500.000 mm: ERR"));

    TExportData data;
    const TExportResult exported = workflow.Export(request, &data);
    QVERIFY(!exported.generated);
    // An export starts at the beginning of the range, so it fails at 0 mm where the report,
    // evaluated at the end, named 500 mm.
    QCOMPARE(exported.errors.first(),
             QStringLiteral("ERR:  Variable 'Uholder' (Holder) cannot be evaluated at 0.000 mm."));
    QCOMPARE(exported.errors.last(), QStringLiteral("ERR:  Cannot generate export data."));
}

void TestReportWorkflow::derivedNamesInAnyCase_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<double>("expected");

    // CTEd = |0.020 - 0.0115|, CTEc = 0.020, Lc = trunc(500 / (100 * 1.001)) = 4, L = 500
    for (const char* spelling : {"CTEd", "cted", "CTED", "Cted"})
        QTest::newRow(spelling) << QString::fromLatin1(spelling) << 0.0085;
    QTest::newRow("ctec") << QStringLiteral("ctec") << 0.020;
    // The scale matters here: 500/100.1 = 4.995 is cut to 4, where 500/100 would give 5. The item
    // is then 4 * 0.001 = 0.004.
    QTest::newRow("lc") << QStringLiteral("lc*0.001") << 0.004;
    // L is the reporting length in mm, so 500 * 0.00001 = 0.005.
    QTest::newRow("l") << QStringLiteral("l*0.00001") << 0.005;
}

void TestReportWorkflow::derivedNamesInAnyCase()
{
    QFETCH(QString, expression);
    QFETCH(double, expected);

    TBudget budget;
    // The 100.0 is the length that Lc divides by, and 0.020 is CTEc, from which CTEd follows.
    Add_Component(budget, QStringLiteral("Gauge"), MODE_SUM, 100.0, false, 0.020);
    Add_Item(budget, QStringLiteral("Gauge"), QStringLiteral("Item"), expression,
             EXPRESSION_CONSTANT_LINEAR);

    TReportWorkflow workflow(budget);
    const TReportResult result =
        workflow.Report(Request(QStringLiteral("G"), {QStringLiteral("Gauge")}));
    QVERIFY(result.Exportable());
    const TReportRow* row = Find_Row(result, QStringLiteral("Gauge"), QStringLiteral("Item"));
    QVERIFY(row);
    QVERIFY2(std::fabs(row->value - expected) < 1e-15, qPrintable(row->value_text));
}

void TestReportWorkflow::unidentifiedItemsAreReportedAndRefused_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("variable");   // a user variable "Uvar" with this description
    QTest::addColumn<QString>("expression"); // of the item of component "Uses"
    QTest::addColumn<QString>("message");

    // Kept is a sound group item in every row, so the refusals show that one good item does not
    // carry the group.
    QTest::newRow("removed component")
        << QStringList{"Kept", "Gone"} << QString() << QStringLiteral("0.001")
        << QStringLiteral("ERR:  Group item 'Gone' cannot be identified.");
    // An item of an individual component is named as component, " - ", item. Indi exists and has
    // another item, so it is the item part that fails to match.
    QTest::newRow("removed item") << QStringList{"Kept", "Indi - gone"} << QString()
                                  << QStringLiteral("0.001")
                                  << QStringLiteral(
                                         "ERR:  Group item 'Indi - gone' cannot be identified.");
    // Uvar has no choice in the rows above either, but there no expression uses it and the group
    // item is the cause expected first.
    QTest::newRow("variable without item")
        << QStringList{"Kept", "Uses"} << QString() << QStringLiteral("Uvar")
        << QStringLiteral("ERR:  Variable 'Uvar' has no group item chosen.");
    QTest::newRow("variable of a removed item")
        << QStringList{"Kept", "Uses"} << QStringLiteral("Indi - gone") << QStringLiteral("Uvar")
        << QStringLiteral("ERR:  Variable 'Uvar' stands for group item 'Indi - gone', which "
                          "cannot be identified.");
    // Uvar is again without a choice, yet the first error must be about Nowhere, the name that the
    // expression really uses.
    QTest::newRow("unknown name")
        << QStringList{"Kept", "Uses"} << QString() << QStringLiteral("Nowhere*2")
        << QStringLiteral("ERR:  'Nowhere' is used in an expression but is not a variable.");
}

void TestReportWorkflow::unidentifiedItemsAreReportedAndRefused()
{
    QFETCH(QStringList, items);
    QFETCH(QString, variable);
    QFETCH(QString, expression);
    QFETCH(QString, message);

    TBudget budget;
    Add_Component(budget, QStringLiteral("Kept"), MODE_SUM);
    Add_Item(budget, QStringLiteral("Kept"), QStringLiteral("k"), QStringLiteral("0.003"),
             EXPRESSION_CONSTANT_LINEAR);
    Add_Component(budget, QStringLiteral("Indi"), MODE_INDIVIDUAL);
    Add_Item(budget, QStringLiteral("Indi"), QStringLiteral("still"), QStringLiteral("0.001"),
             EXPRESSION_CONSTANT_LINEAR);
    Add_Component(budget, QStringLiteral("Uses"), MODE_SUM);
    Add_Item(budget, QStringLiteral("Uses"), QStringLiteral("u"), expression,
             EXPRESSION_CONSTANT_LINEAR);

    QStringList log;
    // The sink keeps a reference to the list, which is declared first and so outlives the
    // workflow. Lines are formatted before they are stored, to be compared with those built by
    // Log_Line.
    TReportWorkflow workflow(budget, [&log](const QStringList& columns)
                             { log.append(Format_Log_Line(columns)); });
    TReportRequest request = Request(QStringLiteral("G"), items);
    request.user_variables = {User_Variable(QStringLiteral("Uvar"), variable)};

    const TReportResult result = workflow.Report(request);
    QVERIFY(result.generated);
    QVERIFY(!result.Exportable());
    // the cause comes first; an item that uses the variable fails with it
    QCOMPARE(result.errors.first(), message);
    // The message has to reach the log as well as the result.
    QVERIFY(log.contains(Log_Line({message})));
    // the unidentified group item is a section of its own, never left out
    int unidentified = 0;
    // In the last three rows both group items exist, so the one section counted there stands for
    // what the expression refers to. In the first two rows the unused Uvar must add no second one.
    for (const TReportSection& section : result.sections)
        unidentified += section.identified ? 0 : 1;
    QCOMPARE(unidentified, 1);
    QCOMPARE(Uc_Line_Text(result.sections, 500.0, {}),
             QStringLiteral("Uc at length 500.000 mm: ERR"));
    // The expanded value is ERR as well, not twice the sum of the rows that could be evaluated.
    QCOMPARE(Expanded_Uncertainty_Text(result.sections, 500.0, false, {}),
             QStringLiteral("U (k = 2) at length 500.000 mm: ERR"));

    // Empties the log of the report's lines; otherwise the checks below could pass on a message
    // that the export never wrote.
    log.clear();
    TExportData data;
    const TExportResult exported = workflow.Export(request, &data);
    QVERIFY(!exported.generated);
    QCOMPARE(exported.errors.first(), message);
    // The causes come first and the refusal closes the list, in the errors and in the log alike.
    QCOMPARE(exported.errors.last(), QStringLiteral("ERR:  Cannot generate export data."));
    QVERIFY(log.contains(Log_Line({message})));
    QCOMPARE(log.last(), Log_Line({"ERR:  Cannot generate export data."}));
}

// The GUM example with its temperature-difference item removed from the
// budget and the maximum temperature raised: the table must use the new
// temperature, as the chart and the export would.
void TestReportWorkflow::removedItemOfTheExampleWithNewTemperature()
{
    TBudget budget;
    std::vector<TVariable> variables;
    std::vector<TReportGroup> groups;
    TUserInput input;
    QVERIFY(budget.Load_Budget(QStringLiteral(STROVEL_GUM_EXAMPLE), &variables, &groups, &input));
    // Only the budget changes here. The groups were read beforehand and still list the removed
    // item, which is how a group comes to name something that no longer exists.
    QVERIFY(
        budget.Remove_Items(QStringLiteral("Thermal"), {QStringLiteral("Temperature difference")}));

    TReportWorkflow workflow(budget);
    TReportRequest request;
    request.group_name = groups.front().name;
    request.group_items = groups.front().items;
    request.user_input = input;
    request.end = 50.0;
    request.increment = 5.0;
    // This run leaves the variables of the old temperatures in the evaluator, so a second run that
    // did not set them again, for instance because an item is unidentified, would show the old
    // figures.
    workflow.Report(request); // the first report, at the file's temperatures

    request.user_input.temperature_maximum = 21.40; // Td = |(19.40 + 21.40) / 2 - 20| = 0.4
    const TReportResult result = workflow.Report(request);
    QVERIFY(result.generated);
    // The whole list is compared: the removed item is the only error, and the other items must
    // still evaluate.
    QCOMPARE(result.errors, QStringList{"ERR:  Group item 'Thermal - Temperature difference' "
                                        "cannot be identified."});
    // Read from the caller's budget, where the report left it. QCOMPARE allows a small relative
    // difference for doubles, which covers the rounding in 20.4 - 20.
    QCOMPARE(budget.evaluator.Find_Variable(QStringLiteral("Td")), 0.4);
    // 0.001 * Td / sqrt(3) * 50 / 1000 with the new Td
    const TReportRow* row = Find_Row(result, QStringLiteral("Thermal"),
                                     QStringLiteral("Expansion coefficient difference"));
    QVERIFY(row);
    // 0.001 * 0.4 / 1.732 * 0.05 = 0.00001155, which is 0.000012 at six decimals.
    QCOMPARE(row->value_text, QStringLiteral("0.000012"));
    QCOMPARE(Uc_Line_Text(result.sections, 50.0, {}),
             QStringLiteral("Uc at length 50.000 mm: ERR"));
}

void TestReportWorkflow::exportRefusedAtFirstFailingLength_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("report_exportable"); // at the reporting length, 500 mm
    QTest::addColumn<QString>("message");

    // L - 300 is negative at 0 mm, the first length of the export, but 200 at 500 mm, so the
    // report alone gives no hint of the failure.
    QTest::newRow("fails below 300 mm")
        << QStringLiteral("SQRT(L-300)*0.0001") << true
        << QStringLiteral("ERR:  Item 'Root' of component 'Limited' cannot be evaluated at "
                          "0.000 mm: SQRT(L-300)*0.0001 — the result is not a finite number");
    // The root is real up to 300 mm, where it is zero, and fails first at 400 mm; the report at
    // 500 mm fails too.
    QTest::newRow("fails above 300 mm")
        << QStringLiteral("SQRT(300-L)*0.0001") << false
        << QStringLiteral("ERR:  Item 'Root' of component 'Limited' cannot be evaluated at "
                          "400.000 mm: SQRT(300-L)*0.0001 — the result is not a finite number");
    // Only one length inside the range fails, by a division by zero; both ends are finite, so
    // checking the ends would not find it.
    QTest::newRow("infinite at 200 mm")
        << QStringLiteral("0.001/(L-200)") << true
        << QStringLiteral("ERR:  Item 'Root' of component 'Limited' cannot be evaluated at "
                          "200.000 mm: 0.001/(L-200) — the result is not a finite number");
}

void TestReportWorkflow::exportRefusedAtFirstFailingLength()
{
    QFETCH(QString, expression);
    QFETCH(bool, report_exportable);
    QFETCH(QString, message);

    TBudget budget;
    Add_Component(budget, QStringLiteral("Limited"), MODE_SUM);
    Add_Item(budget, QStringLiteral("Limited"), QStringLiteral("Root"), expression,
             EXPRESSION_CONSTANT_LINEAR);
    // A second item that evaluates at every length, so the refusal comes from the one bad item.
    Add_Item(budget, QStringLiteral("Limited"), QStringLiteral("Fine"), QStringLiteral("0.001"),
             EXPRESSION_CONSTANT_LINEAR);

    TReportWorkflow workflow(budget);
    const TReportRequest request = Request(QStringLiteral("G"), {QStringLiteral("Limited")});
    // The report looks at 500 mm only, so it can be exportable while the export is not.
    QCOMPARE(workflow.Report(request).Exportable(), report_exportable);

    TExportData data;
    const TExportResult result = workflow.Export(request, &data);
    QVERIFY(!result.generated);
    // Exactly two lines: the export stops at the first failing length. SQRT(L-300) also fails at
    // 100 and 200 mm, and those must not be listed.
    QCOMPARE(result.errors, (QStringList{message, "ERR:  Cannot generate export data."}));
    // A refused export hands over no lines, not even those of the lengths before the failure.
    QVERIFY(data.Data_Lines().isEmpty());
}

void TestReportWorkflow::soundExportIsGenerated()
{
    TBudget budget;
    Add_Component(budget, QStringLiteral("Fine"), MODE_SUM);
    Add_Item(budget, QStringLiteral("Fine"), QStringLiteral("k"), QStringLiteral("0.001"),
             EXPRESSION_CONSTANT_LINEAR);

    TReportWorkflow workflow(budget);
    TExportData data;
    const TExportResult result =
        workflow.Export(Request(QStringLiteral("G"), {QStringLiteral("Fine")}), &data);
    QVERIFY(result.generated);
    QVERIFY(result.errors.isEmpty());
    // Both ends count: 0, 100, 200, 300, 400 and 500 mm.
    QCOMPARE(result.length_count, 6);
    QCOMPARE(data.Points().size(), std::size_t(6));
    QVERIFY(!data.Data_Lines().isEmpty());

    TReportRequest refused = Request(QStringLiteral("G"), {QStringLiteral("Fine")});
    // With a step of zero the lengths would never reach the end, so the range is refused with the
    // offending value in the message.
    refused.increment = 0.0;
    const TExportResult range = workflow.Export(refused, &data);
    QVERIFY(!range.generated);
    QCOMPARE(range.errors, QStringList{"ERR:  Increment cannot be zero or negative.  0.000000"});
}

void TestReportWorkflow::memoryRunningOutIsRefused_data()
{
    // how far the report or export gets, in tenths of its log lines
    QTest::addColumn<int>("tenths");

    // Zero tenths gives a limit of zero lines, so the very first log line throws.
    QTest::newRow("at the first line") << 0;
    QTest::newRow("early") << 2;
    // Nine tenths, rounded down, is still below the full count, so the failure is certain to
    // happen before the run ends.
    QTest::newRow("late") << 9;
}

// An allocation that fails (here in the log sink, as a large log fills memory)
// refuses the report or the export with a line that says so, leaves no half
// export behind, and the workflow goes on working.
void TestReportWorkflow::memoryRunningOutIsRefused()
{
    QFETCH(int, tenths);

    TBudget budget;
    for (const char* component : {"Scale", "Probe", "Gauge"})
    {
        // Three individual components give three separate series and enough log lines to place the
        // failure at different points of the run.
        Add_Component(budget, QString::fromLatin1(component), MODE_INDIVIDUAL);
        Add_Item(budget, QString::fromLatin1(component), QStringLiteral("k"),
                 QStringLiteral("0.001+0.000001*L"), EXPRESSION_LENGTH_DEPENDENT_LINEAR);
    }
    const TReportRequest request =
        Request(QStringLiteral("G"), {QStringLiteral("Scale - k"), QStringLiteral("Probe - k"),
                                      QStringLiteral("Gauge - k")});

    int written = 0;
    int lines = -1; // none: memory does not run out
    QStringList logged;
    TReportWorkflow workflow(budget,
                             [&](const QStringList& columns)
                             {
                                 // The counter stops at the limit, so once memory has run out
                                 // every later call throws as well. The refusal therefore cannot
                                 // be logged either, and its lines must reach the caller through
                                 // the result.
                                 if (lines >= 0 && written >= lines)
                                     throw std::bad_alloc();
                                 ++written;
                                 logged.append(columns.value(0));
                             });
    // Two undisturbed runs count the log lines first, so the limits below follow the real length
    // of the log instead of a fixed number.
    workflow.Report(request);
    const int report_lines = written;
    written = 0;
    TExportData counted;
    QVERIFY(workflow.Export(request, &counted).generated);
    const int export_lines = written;
    // With at least six lines, two tenths is at least one line (6 * 2 / 10 = 1), which keeps the
    // early row distinct from the first-line row.
    QVERIFY(report_lines > 5 && export_lines > report_lines);

    written = 0;
    lines = report_lines * tenths / 10;
    const TReportResult report = workflow.Report(request);
    QVERIFY(!report.generated);
    // Sections already built when the failure came must be gone, so that no partial table is taken
    // for a complete one.
    QVERIFY(report.sections.empty());
    QCOMPARE(report.errors, (QStringList{"ERR:  There is not enough memory for the report.",
                                         "ERR:  Cannot generate report data."}));

    written = 0;
    lines = export_lines * tenths / 10;
    TExportData data;
    const TExportResult result = workflow.Export(request, &data);
    QVERIFY(!result.generated);
    QCOMPARE(result.errors, (QStringList{"ERR:  There is not enough memory for the export.",
                                         "ERR:  Cannot generate export data."}));
    // Series, variables and lines are checked separately, since each could keep something from
    // before the failure.
    QVERIFY(data.Series().empty());
    QVERIFY(data.Variables().empty());
    QVERIFY(data.Data_Lines().isEmpty());

    // Lifts the limit on the same workflow object, because the failure must not leave it in a
    // state that spoils later runs.
    lines = -1;
    logged.clear();
    QVERIFY(workflow.Report(request).Exportable());
    QVERIFY(workflow.Export(request, &data).generated);
    // One series for each of the three group items, as in a run that never failed.
    QCOMPARE(data.Series().size(), std::size_t(3));
    // The refusal that could not be logged at the time must not turn up in the log of a later,
    // successful export.
    QVERIFY(!logged.contains(QStringLiteral("ERR:  There is not enough memory for the export.")));
}

// A choice made before its identifier was renamed or removed: the chooser can
// only show "[Default]", so the numbers must be the component's own.
void TestReportWorkflow::vanishedIdentifierChoiceIsTheComponentsOwn()
{
    TBudget budget;
    Add_Component(budget, QStringLiteral("Gauge"), MODE_SUM, 100.0, false, 0.020);
    // G1 has its own length and coefficient, 0.0355 against the component's 0.020, so the two
    // cannot be mistaken for each other.
    Add_Identifier(budget, QStringLiteral("Gauge"), QStringLiteral("G1"), 250.0, 0.0355);
    // The item is the bare coefficient, so its value tells directly which one was used.
    Add_Item(budget, QStringLiteral("Gauge"), QStringLiteral("Item"), QStringLiteral("CTEc"),
             EXPRESSION_CONSTANT_LINEAR);

    QStringList log;
    TReportWorkflow workflow(budget, [&log](const QStringList& columns)
                             { log.append(Format_Log_Line(columns)); });
    TReportRequest request = Request(QStringLiteral("G"), {QStringLiteral("Gauge")});
    // G0 is not an identifier of the component. The choice falls back to the component's own
    // values without making the report unexportable.
    request.identifiers.insert(QStringLiteral("Gauge"), QStringLiteral("G0"));
    const TReportResult result = workflow.Report(request);
    QVERIFY(result.Exportable());
    QVERIFY(log.contains(Log_Line({"Identifier", "[Default]"})));
    // The section names no identifier, so the table does not claim G0 while showing the
    // component's own numbers.
    QVERIFY(result.sections.front().identifier.isEmpty());
    QCOMPARE(Find_Row(result, QStringLiteral("Gauge"), QStringLiteral("Item"))->value, 0.020);

    // Inserting under the same key replaces the choice. An identifier that does exist must still
    // take effect, which rules out that choices are simply ignored.
    request.identifiers.insert(QStringLiteral("Gauge"), QStringLiteral("G1"));
    QCOMPARE(
        Find_Row(workflow.Report(request), QStringLiteral("Gauge"), QStringLiteral("Item"))->value,
        0.0355);
}

// The request takes the group, the variables, the conditions and the
// deviation from the document, the range overrides as the fields would hold
// them (three decimals), and the identifier choices as they are given.
void TestReportWorkflow::requestFromTheDocument_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<double>("start");
    // A negative end or increment in a row means that the choice is left unset, and the value must
    // then come from the document.
    QTest::addColumn<double>("end"); // < 0: none given
    QTest::addColumn<double>("increment");
    QTest::addColumn<double>("expected_start");
    QTest::addColumn<double>("expected_end");
    QTest::addColumn<double>("expected_increment");

    const QStringList first{QStringLiteral("Gauge"), QStringLiteral("Probe")};
    QTest::newRow("the document's range")
        << "G" << first << 0.0 << -1.0 << -1.0 << 0.0 << 500.0 << 100.0;
    // To three decimals 0.0004 becomes 0, 700.0004 becomes 700 and 99.9996 becomes 100.
    QTest::newRow("overrides rounded as the fields hold them")
        << "G" << first << 0.0004 << 700.0004 << 99.9996 << 0.0 << 700.0 << 100.0;
    QTest::newRow("end alone") << "G" << first << 0.0 << 250.5 << -1.0 << 0.0 << 250.5 << 100.0;
    // Each override stands alone: the increment is rounded to 12.346 while the end stays at the
    // document's 500.
    QTest::newRow("increment alone")
        << "G" << first << 0.0 << -1.0 << 12.3456 << 0.0 << 500.0 << 12.346;
    // An unknown group still gives a request, with an empty item list and the document's range.
    QTest::newRow("no such group")
        << "None" << QStringList() << 0.0 << -1.0 << -1.0 << 0.0 << 500.0 << 100.0;
}

void TestReportWorkflow::requestFromTheDocument()
{
    QFETCH(QString, group);
    QFETCH(QStringList, items);
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(double, increment);
    QFETCH(double, expected_start);
    QFETCH(double, expected_end);
    QFETCH(double, expected_increment);

    TBudgetDocument document;
    // Borrows only the measurement conditions of the helper; the range of the document is set in
    // the two lines below.
    TUserInput input = Request(QString(), {}).user_input;
    input.report_end = 500.0;
    input.report_increment = 100.0;
    const std::vector<TVariable> variables{
        User_Variable(QStringLiteral("Uholder"), QStringLiteral("Holder"))};
    // the first group of the name is the one reported
    const std::vector<TReportGroup> groups{
        {QStringLiteral("G"), {QStringLiteral("Gauge"), QStringLiteral("Probe")}},
        {QStringLiteral("G"), {QStringLiteral("Other")}}};
    document.Set_Content(TBudget(), variables, groups, input);
    document.Set_Standard_Deviation(0.0025);

    TReportChoices choices;
    choices.start = start;
    if (end >= 0.0)
        choices.end = end;
    if (increment >= 0.0)
        choices.increment = increment;
    // The word shown for no choice is passed on unchanged; it is not turned into an empty choice
    // while the request is built.
    choices.identifiers.insert(QStringLiteral("Gauge"), QStringLiteral("[Default]"));
    const TReportRequest request = Build_Report_Request(document, group, choices);

    // The name is kept as asked for, even in the row where no group bears it.
    QCOMPARE(request.group_name, group);
    QCOMPARE(request.group_items, items);
    QVERIFY(request.user_variables == variables);
    QVERIFY(request.user_input == input);
    QCOMPARE(request.standard_deviation, 0.0025);
    QCOMPARE(request.start, expected_start);
    QCOMPARE(request.end, expected_end);
    QCOMPARE(request.increment, expected_increment);
    QCOMPARE(request.identifiers, choices.identifiers);
}

QTEST_GUILESS_MAIN(TestReportWorkflow)
#include "tst_reportworkflow.moc"
