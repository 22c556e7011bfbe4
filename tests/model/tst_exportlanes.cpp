// An export spread over several threads against the same export run through
// its lengths in order: the same series, variables, problems, log lines and
// result, bit for bit, on generated budgets and on a budget that fails in
// every way a calculation can (an unidentified group item, a user variable
// that cannot be evaluated, an item that fails at some lengths only, a mix of
// units).

#include "budgetgenerator.h"
#include "exportdata.h"
#include "groupcalculation.h"
#include "testsupport.h"

#include <QtTest>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

using namespace Test_Support;

namespace
{

bool Same_Bits(const std::vector<double>& a, const std::vector<double>& b)
{
    // An empty vector may hand out a null data pointer, which memcmp must not be given even for
    // zero bytes.
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// What differs between two export data; empty when nothing does.
QString Difference(const TExportData& a, const TExportData& b)
{
    // The counts have to agree before the loop, which uses the index of a on b as well.
    if (a.Series().size() != b.Series().size())
        return QStringLiteral("series count %1 != %2")
            .arg(a.Series().size())
            .arg(b.Series().size());
    for (std::size_t i = 0; i < a.Series().size(); ++i)
    {
        const TExportSeries& x = a.Series()[i];
        const TExportSeries& y = b.Series()[i];
        // The two doubles go through memcmp like the value lists: with ==, a NaN in both exports
        // would be reported as a difference.
        const bool same_texts =
            x.component_name == y.component_name && x.name == y.name &&
            x.expression_type_text == y.expression_type_text && x.expression == y.expression &&
            x.sensitivity_text == y.sensitivity_text &&
            x.distribution_text == y.distribution_text &&
            x.uncertainty_type_text == y.uncertainty_type_text && x.identifier == y.identifier &&
            x.is_variable == y.is_variable &&
            std::memcmp(&x.divisor, &y.divisor, sizeof(double)) == 0 &&
            std::memcmp(&x.degrees_of_freedom, &y.degrees_of_freedom, sizeof(double)) == 0;
        if (!same_texts || !Same_Bits(x.values, y.values) || !Same_Bits(x.lengths, y.lengths))
            return QStringLiteral("series %1 (%2 %3)").arg(i).arg(x.component_name, x.name);
    }
    if (a.Variables().size() != b.Variables().size())
        return QStringLiteral("variable count %1 != %2")
            .arg(a.Variables().size())
            .arg(b.Variables().size());
    for (std::size_t i = 0; i < a.Variables().size(); ++i)
    {
        const TExportVariable& x = a.Variables()[i];
        const TExportVariable& y = b.Variables()[i];
        if (x.component_name != y.component_name || x.name != y.name ||
            !Same_Bits(x.values, y.values))
            return QStringLiteral("variable %1 (%2 %3)").arg(i).arg(x.component_name, x.name);
    }
    return QString();
}

// What one export leaves behind for comparison. csv stays empty when the export was incomplete or
// listed a problem, so two equal csv fields alone do not show that anything was written.
struct TRun
{
    bool complete = false;
    TExportData data;
    std::vector<QStringList> log;
    QStringList problems;
    QByteArray csv;
};

// With threads at 0 the overload without a thread count runs, which is the reference; any other
// number goes to the threaded overload. The budget comes by value, so each run hands its
// calculation an object of its own.
std::unique_ptr<TRun> Run_Export(TBudget budget, const TCalculationInput& input,
                                 const std::vector<double>& lengths, int threads, TLogDetail detail)
{
    auto run = std::make_unique<TRun>();
    // The log sink keeps this raw pointer. The run lives on the heap, so its address stays the
    // same when the unique_ptr is returned.
    TRun* target = run.get();
    TGroupCalculation calculation(
        budget,
        TLogSink([target](const QStringList& columns) { target->log.push_back(columns); }, detail));
    calculation.Calculate_Group(input);
    // Calculate_Group writes to the same sink. Its lines are dropped here so that the log compared
    // later holds only what the export wrote.
    target->log.clear();
    run->complete = threads == 0 ? calculation.Generate_Export(lengths, run->data)
                                 : calculation.Generate_Export(lengths, run->data, threads);
    for (const TCalculationProblem& problem : calculation.problems)
        run->problems.append(problem.Message());
    // Text is built for a sound export only. For the failing budgets the comparison rests on the
    // data, the log and the problems.
    if (run->complete && run->problems.isEmpty())
    {
        run->data.Calculate_Export_Uc();
        run->data.Build_Export_Text();
        run->csv = run->data.CSV_Bytes(input.group_name);
    }
    return run;
}

// Starts at 0 mm in steps of 100 mm: a count of 1 gives just 0, and 500 mm is first reached with a
// count of 6 (0, 100, 200, 300, 400, 500).
std::vector<double> Lengths(int count)
{
    std::vector<double> lengths;
    for (int i = 0; i < count; ++i)
        lengths.push_back(100.0 * i);
    return lengths;
}

TCalculationVariable Reserved(const char* name, double value)
{
    return TCalculationVariable{QString::fromUtf8(name), QString(), value, true};
}

// The failures of a calculation, each in a budget of its own kind.
enum TTrouble
{
    TROUBLE_NONE,
    TROUBLE_SOME_LENGTHS, // an item fails at 500 mm only, and a user variable at every length
    TROUBLE_UNIDENTIFIED, // a group item names nothing
    TROUBLE_MIX           // linear and temperature items
};

// The components are the same for every trouble, the broken ones included. What differs is which
// of them the group items or the variable U reach, so a case is made by the switch at the end and
// not by the budget. The input is expected fresh: its lists are assigned first and only then
// extended.
void Build_Trouble_Budget(TTrouble trouble, TBudget* budget, TCalculationInput* input)
{
    Add_Component(*budget, "Scale", MODE_SUM);
    Add_Item(*budget, "Scale", "Resolution", QStringLiteral("Sr"), EXPRESSION_CONSTANT_LINEAR,
             DISTRIBUTION_RECTANGULAR);
    Add_Item(*budget, "Scale", "Error", QStringLiteral("0.5*Lc+0.1"),
             EXPRESSION_LENGTH_DEPENDENT_LINEAR);
    Add_Component(*budget, "Gauge", MODE_INDIVIDUAL, 500.0, true, 0.0095);
    // The divisor is zero at L = 500 and nowhere else in the range: at 400 the item gives 0.001 /
    // -100 = -0.00001.
    Add_Item(*budget, "Gauge", "Pole", QStringLiteral("0.001/(L-500)"), EXPRESSION_CONSTANT_LINEAR);
    Add_Item(*budget, "Gauge", "Thermal", QStringLiteral("CTEd*Tr*L"),
             EXPRESSION_LENGTH_DEPENDENT_LINEAR);
    Add_Identifier(*budget, "Gauge", "G1", 300.0, 0.0105);
    Add_Component(*budget, "Bad", MODE_INDIVIDUAL);
    // The product lacks its right operand, so it cannot be evaluated at any length. It comes into
    // play only when U is tied to "Bad - x".
    Add_Item(*budget, "Bad", "x", QStringLiteral("2*"), EXPRESSION_CONSTANT_LINEAR);
    Add_Component(*budget, "Probe", MODE_SUM);
    // Probe needs U, so whatever goes wrong with that variable reaches this item too. Each case
    // that puts Probe in the group therefore also adds U; the unit mix does neither.
    Add_Item(*budget, "Probe", "Link", QStringLiteral("U+0.001*L"), EXPRESSION_CONSTANT_LINEAR);
    Add_Component(*budget, "Oven", MODE_SUM);
    Add_Item(*budget, "Oven", "t", QStringLiteral("0.5"), EXPRESSION_CONSTANT_TEMPERATURE);

    input->group_name = QStringLiteral("G");
    input->variables = {Reserved("CTEm", 0.0115), Reserved("CTEc", 0.0), Reserved("CTEd", 0.0),
                        Reserved("Sr", 0.001),    Reserved("Td", 0.0),   Reserved("Tr", 1.0),
                        Reserved("Tg", 0.0),      Reserved("Sdev", 0.0), Reserved("Lc", 0.0),
                        Reserved("L", 0.0)};
    input->machine_expansion_coefficient = 0.0115;
    input->group_items = QStringList{QStringLiteral("Scale"), QStringLiteral("Gauge - Thermal")};
    input->selected_identifier = [](const QString& component)
    { return component == QLatin1String("Gauge") ? QStringLiteral("G1") : QString(); };
    switch (trouble)
    {
    // U takes its value from Scale, which is itself in the group, so the sound case also covers an
    // item that depends on another component's result.
    case TROUBLE_NONE:
        input->group_items.append(QStringLiteral("Probe"));
        input->variables.push_back(
            TCalculationVariable{QStringLiteral("U"), QStringLiteral("Scale"), 0.0, false});
        break;
    case TROUBLE_SOME_LENGTHS:
        input->group_items << QStringLiteral("Gauge - Pole") << QStringLiteral("Probe");
        input->variables.push_back(
            TCalculationVariable{QStringLiteral("U"), QStringLiteral("Bad - x"), 0.0, false});
        break;
    case TROUBLE_UNIDENTIFIED:
        input->group_items << QStringLiteral("Nothing - here") << QStringLiteral("Probe");
        input->variables.push_back(
            TCalculationVariable{QStringLiteral("U"), QStringLiteral("Gone"), 0.0, false});
        break;
    // Oven is a temperature constant next to the linear Scale and Gauge items. This is the one
    // trouble for which the export as a whole returns false.
    case TROUBLE_MIX:
        input->group_items.append(QStringLiteral("Oven"));
        break;
    }
}

} // namespace

class TestExportLanes : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the rows of a test by its name with _data added, so the two slots must be
    // renamed together.
    void exportOnThreadsIsTheExportAlone_data();
    void exportOnThreadsIsTheExportAlone();
    void memoryRunningOutEndsEveryLane_data();
    void memoryRunningOutEndsEveryLane();
    void journalsKeepTheExportsOrder_data();
    void journalsKeepTheExportsOrder();
};

void TestExportLanes::exportOnThreadsIsTheExportAlone_data()
{
    QTest::addColumn<int>("components"); // 0: the trouble budget
    QTest::addColumn<int>("expressions");
    QTest::addColumn<int>("trouble");
    QTest::addColumn<int>("lengths");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("detail");

    // The counts cover uneven splits: 1 and 2 lengths are fewer than 8 threads, 7 divides by none
    // of the thread counts, and 120 divides by all of them.
    for (const int threads : {2, 3, 8})
    {
        for (const int lengths : {1, 2, 7, 120})
        {
            // The enumerators are cast because the columns are declared as int, and Qt Test
            // insists that a streamed value has exactly the type of its column.
            QTest::addRow("generated, %d lengths, %d threads", lengths, threads)
                << 24 << int(EXPRESSIONS_DISTINCT) << int(TROUBLE_NONE) << lengths << threads
                << int(LOG_ALL);
        }
        QTest::addRow("generated shared texts, %d threads", threads)
            << 24 << int(EXPRESSIONS_SHARED) << int(TROUBLE_NONE) << 30 << threads << int(LOG_ALL);
        QTest::addRow("generated, errors only, %d threads", threads)
            << 24 << int(EXPRESSIONS_DISTINCT) << int(TROUBLE_NONE) << 30 << threads
            << int(LOG_ERRORS);
        QTest::addRow("sound, %d threads", threads)
            << 0 << 0 << int(TROUBLE_NONE) << 12 << threads << int(LOG_ALL);
        for (const int lengths : {6, 7, 12})
        {
            // the pole at 500 mm is the sixth length: in a different lane for each count
            QTest::addRow("fails at some lengths, %d lengths, %d threads", lengths, threads)
                << 0 << 0 << int(TROUBLE_SOME_LENGTHS) << lengths << threads << int(LOG_ALL);
        }
        QTest::addRow("unidentified, %d threads", threads)
            << 0 << 0 << int(TROUBLE_UNIDENTIFIED) << 12 << threads << int(LOG_ALL);
        QTest::addRow("mixed units, %d threads", threads)
            << 0 << 0 << int(TROUBLE_MIX) << 12 << threads << int(LOG_ALL);
    }
}

void TestExportLanes::exportOnThreadsIsTheExportAlone()
{
    QFETCH(int, components);
    QFETCH(int, expressions);
    QFETCH(int, trouble);
    QFETCH(int, lengths);
    QFETCH(int, threads);
    QFETCH(int, detail);

    TBudget budget;
    TCalculationInput input;
    if (components > 0)
    {
        TBudgetShape shape;
        shape.components = components;
        shape.expression_texts = static_cast<TExpressionTexts>(expressions);
        TGeneratedBudget generated;
        Generate_Budget(shape, &budget, &generated);
        input = Calculation_Input(generated, generated.groups.front().name);
    }
    else
    {
        Build_Trouble_Budget(static_cast<TTrouble>(trouble), &budget, &input);
    }

    const std::vector<double> range = Lengths(lengths);
    // Both runs start from the same budget and input, so the thread count is all that differs
    // between them.
    const auto alone = Run_Export(budget, input, range, 0, static_cast<TLogDetail>(detail));
    const auto lanes = Run_Export(budget, input, range, threads, static_cast<TLogDetail>(detail));

    // A failed check leaves the test function at once, so the coarse results come first and the
    // byte comparison of the CSV last.
    QCOMPARE(lanes->complete, alone->complete);
    QCOMPARE(lanes->problems, alone->problems);
    // The text returned names the first series or variable that differs, so a failure shows where
    // to look.
    QCOMPARE(Difference(lanes->data, alone->data), QString());
    // Comparing the sizes first prints both counts on failure, which the plain QVERIFY on the
    // contents cannot do.
    QCOMPARE(lanes->log.size(), alone->log.size());
    QVERIFY(lanes->log == alone->log);
    QCOMPARE(lanes->csv, alone->csv);

    // the fixture shows what it is meant to show
    switch (static_cast<TTrouble>(trouble))
    {
    // The CSV must have content here, otherwise the comparison above could have passed on two
    // empty arrays.
    case TROUBLE_NONE:
        QVERIFY(alone->complete);
        QVERIFY(alone->problems.isEmpty());
        QVERIFY(!alone->csv.isEmpty());
        break;
    // Two problems are expected for 6, 7 and 12 lengths alike: a cause that comes back at every
    // length is not counted once per length.
    case TROUBLE_SOME_LENGTHS:
        QVERIFY(alone->complete);
        QCOMPARE(alone->problems.size(), 2);
        QVERIFY(alone->problems.join(QLatin1Char('\n')).contains(QLatin1String("500.000 mm")));
        break;
    case TROUBLE_UNIDENTIFIED:
        // the group item, the variable's item, and the item that uses the variable
        QVERIFY(alone->complete);
        QCOMPARE(alone->problems.size(), 3);
        break;
    case TROUBLE_MIX:
        QVERIFY(!alone->complete);
        break;
    }
}

void TestExportLanes::memoryRunningOutEndsEveryLane_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("threads");

    for (const int threads : {2, 6})
    {
        // The sink throws on the call after this many lines, so 3000 needs at least 3001 calls. A
        // smaller generated budget or a shorter range could end before that, and the row would
        // fail for want of an exception.
        for (const int lines : {0, 1, 40, 3000})
            QTest::addRow("after %d log lines, %d threads", lines, threads) << lines << threads;
    }
}

// Memory that runs out while this thread replays the lanes' lengths (in the
// log sink, as a large log would) stops every lane and comes out of the
// export as the allocation failure it is; the calculation then exports again.
void TestExportLanes::memoryRunningOutEndsEveryLane()
{
    QFETCH(int, lines);
    QFETCH(int, threads);

    TBudgetShape shape;
    shape.components = 24;
    TBudget budget;
    TGeneratedBudget generated;
    Generate_Budget(shape, &budget, &generated);
    const TCalculationInput input = Calculation_Input(generated, generated.groups.front().name);

    // The count runs on from Calculate_Group into the export. The flag keeps the sink from
    // throwing until the group calculation is done, and the sink holds both by reference so the
    // test can switch it.
    int written = 0;
    bool short_of_memory = false;
    TGroupCalculation calculation(budget,
                                  [&written, &short_of_memory, lines](const QStringList&)
                                  {
                                      if (short_of_memory && written >= lines)
                                          throw std::bad_alloc();
                                      ++written;
                                  });
    calculation.Calculate_Group(input);
    const std::vector<double> range = Lengths(120);
    TExportData data;
    short_of_memory = true;
    QVERIFY_EXCEPTION_THROWN(calculation.Generate_Export(range, data, threads), std::bad_alloc);

    short_of_memory = false;
    const auto alone = Run_Export(budget, input, range, 0, LOG_ALL);
    // The calculation and the data that went through the exception are used again as they are.
    // Equality with the CSV of a separate calculation shows that nothing of the broken export is
    // left in the result.
    QVERIFY(calculation.Generate_Export(range, data, threads));
    data.Calculate_Export_Uc();
    data.Build_Export_Text();
    QCOMPARE(data.CSV_Bytes(input.group_name), alone->csv);
}

// One length of a lane: its rows in the order given, taken as a journal.
TExportData::TExportJournal Lane_Length(TExportData* lane, const QStringList& rows, double length)
{
    TReportSection section;
    section.component_name = QStringLiteral("Gauge");
    for (const QString& name : rows)
    {
        TReportRow row;
        row.name = name;
        row.value = length;
        section.rows.push_back(row);
    }
    lane->Add_Export_Section(section, length);
    return lane->Take_Journal();
}

void TestExportLanes::journalsKeepTheExportsOrder_data()
{
    // A second lane is accepted when its rows are a beginning of A, B, C. "A, C, B" departs at its
    // second row, and "A, B, C, A" goes on after the first lane's order has ended.
    QTest::addColumn<QStringList>("second_lane");
    QTest::addColumn<bool>("kept");

    QTest::newRow("same order") << QStringList{"A", "B", "C"} << true;
    QTest::newRow("a beginning") << QStringList{"A", "B"} << true;
    QTest::newRow("reordered") << QStringList{"A", "C", "B"} << false;
    QTest::newRow("one more") << QStringList{"A", "B", "C", "A"} << false;
}

// A lane that meets the series in another order would still put every value
// into its series; the journal's precondition is what tells.
void TestExportLanes::journalsKeepTheExportsOrder()
{
    QFETCH(QStringList, second_lane);
    QFETCH(bool, kept);

    TExportData first;
    TExportData second;
    first.Keep_Journal(true);
    second.Keep_Journal(true);
    TExportData data;
    // Each lane has its own cursor, since each goes through the order of the series from the
    // start.
    std::vector<TExportData::TJournalCursor> cursors(2);
    // The first journal goes into empty data and so sets the order, A, B, C, that the second is
    // held against.
    data.Append_Journal(Lane_Length(&first, {"A", "B", "C"}, 0.0), &cursors[0]);
    // Taken outside the lambda, so that a precondition violated while the journal is made cannot
    // be mistaken for one of Append_Journal.
    const TExportData::TExportJournal journal = Lane_Length(&second, second_lane, 1.0);
    const QString violated =
        Violated_Precondition([&] { data.Append_Journal(journal, &cursors[1]); });
    QCOMPARE(violated.isEmpty(), kept);
    // The name is checked as well, because a violation of some other precondition would also give
    // a text that is not empty.
    if (!kept)
        QVERIFY(violated.contains(QLatin1String("journal_order")));
}

QTEST_GUILESS_MAIN(TestExportLanes)

#include "tst_exportlanes.moc"
