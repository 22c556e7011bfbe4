// strovel-report run as a process on fixture budgets; its results are checked
// against the model's own calculation of the same budget, group and choices,
// which is what the editor runs.

#include "../core/unprivileged.h"
#include "budgetgenerator.h"
#include "coverage.h"
#include "exportdata.h"
#include "groupcalculation.h"
#include "logline.h"
#include "montecarlo.h"
#include "pdfwriter.h"
#include "reportsummary.h"
#include "reservedvariables.h"
#include "strovel.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <boost/math/distributions/students_t.hpp>

#include <QtTest>

#include <cmath>
#include <limits>
#include <unistd.h>

// An address-space limit and the sanitizers' shadow memory cannot go together.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define STROVEL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer)
#define STROVEL_SANITIZED 1
#endif
#endif

namespace
{
// The directories and the example file come from macros that the build has to define; the two
// fixtures lie in the test data directory.
const QString budget_file = QStringLiteral(STROVEL_TEST_DATA "/cli_budget.strovel");
const QString version2_file = QStringLiteral(STROVEL_TEST_DATA "/file_version2.strovel");
const QString gum_example = QStringLiteral(STROVEL_GUM_EXAMPLE);

// The result of one process. The exit code stays -1 when the process did not start, crashed or ran
// out of time, so a comparison with 0, 1 or 2 fails then.
struct TRun
{
    int exit_code = -1;
    QString out;
    QString err;
};

// Standard error without the notices that a sanitizer's runtime prints about
// itself in the sanitizer builds ("==1234==WARNING: ...", such as a symbolizer
// it cannot start): they are not the program's. A finding is never such a
// line (an ERROR, a "runtime error" or a ThreadSanitizer report), and it also
// makes the program exit with a failure.
QString Program_Errors(const QString& err)
{
    static const QRegularExpression notice(QStringLiteral("^==[0-9]+==WARNING: [^\n]*(\n|$)"),
                                           QRegularExpression::MultilineOption);
    QString kept = err;
    kept.remove(notice);
    return kept;
}

TRun Run_Report(const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                const QString& program = QStringLiteral(STROVEL_REPORT_BINARY))
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    TRun run;
    if (!process.waitForFinished(120000))
        return run;
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // a comparison shows only the start of a text: a sanitizer's report whole
    if (err.contains(QLatin1String("Sanitizer")) || err.contains(QLatin1String("runtime error")))
        qWarning().noquote() << "strovel-report's standard error:\n" << err;
    if (process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exit_code = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = Program_Errors(err);
    return run;
}

// A file that cannot be opened reads as empty, just like an empty one. A test comparing two files
// therefore has to make sure that the expected one holds something.
QByteArray Read_All(const QString& file_name)
{
    QFile file(file_name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A budget file read as the editor reads it, and the calculation input that
// its pages would hand over after the file was opened.
struct TLoadedBudget
{
    TBudget budget;
    std::vector<TVariable> variables;
    std::vector<TReportGroup> groups;
    TUserInput input;

    // Has to succeed before Input is called, which works on the variables, groups and user input
    // that this fills.
    bool Load(const QString& file_name)
    {
        return budget.Load_Budget(file_name, &variables, &groups, &input);
    }

    // Builds what Calculate_Group needs for one group. An unknown group name is not reported:
    // group_items then stays as a new TCalculationInput has it. `identifiers` maps component to
    // identifier, and `sdev` stands for the value given with --sdev, 0.0 when there is none.
    TCalculationInput Input(const QString& group_name, const QMap<QString, QString>& identifiers,
                            double sdev) const
    {
        // Variables and expansion coefficient are both derived from this rounded copy. Taking one
        // of them from the raw `input` could make the expected values differ in their last digits.
        const TUserInput shown = Field_Rounded_User_Input(input);
        TCalculationInput calculation;
        calculation.group_name = group_name;
        for (const TReportGroup& group : groups)
        {
            if (group.name == group_name)
            {
                calculation.group_items = group.items;
                break;
            }
        }
        calculation.variables = Calculation_Variables(variables, shown, sdev);
        calculation.machine_expansion_coefficient = Machine_Expansion_Coefficient(shown);
        // The map is captured by value: the function object lives on in the returned input, while
        // `identifiers` may be a temporary of the caller. A component that is not in the map gives
        // an empty string.
        calculation.selected_identifier = [identifiers](const QString& component)
        { return identifiers.value(component); };
        return calculation;
    }
};

// Cuts each choice at its first '=': "Block=SN2" gives Block and SN2. A component name that holds
// '=' itself comes out wrong, "Gauge=5=X=Y" as Gauge and "5=X=Y", so tests with that name build
// their pair themselves.
QMap<QString, QString> Identifier_Map(const QStringList& choices)
{
    QMap<QString, QString> identifiers;
    for (const QString& choice : choices)
    {
        const int equals = choice.indexOf(QLatin1Char('='));
        identifiers.insert(choice.left(equals), choice.mid(equals + 1));
    }
    return identifiers;
}

// Repeats the option for each choice: Block=SN1 and Probe=P1 become four arguments, --identifier
// Block=SN1 --identifier Probe=P1. No choices give no arguments.
QStringList Identifier_Arguments(const QStringList& choices)
{
    QStringList arguments;
    for (const QString& choice : choices)
        arguments << QStringLiteral("--identifier") << choice;
    return arguments;
}

void Log_Collector(QStringList* lines, const QStringList& columns)
{
    lines->append(Format_Log_Line(columns));
}

#if !defined(STROVEL_SANITIZED)
// strovel-report run with its address space limited to `megabytes`.
TRun Run_Report_Limited(int megabytes, const QStringList& arguments)
{
    return Run_Report(
        QStringList{QStringLiteral("-c"), QStringLiteral("ulimit -v $0 && exec \"$@\""),
                    QString::number(megabytes * 1024), QStringLiteral(STROVEL_REPORT_BINARY)} +
            arguments,
        QProcessEnvironment::systemEnvironment(), QStringLiteral("/bin/sh"));
}
#endif

QStringList Folder_Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// "/Type /Page" is also the beginning of "/Type /Pages", the node that holds the page tree, so
// those hits are taken off again: four pages under one node give 5 - 1 = 4.
int Pdf_Page_Count(const QByteArray& pdf)
{
    return pdf.count("/Type /Page") - pdf.count("/Type /Pages");
}
} // namespace

class TestStrovelReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void listOutput();
    void listOutputWithCorrelations();
    void reportLines_data();
    void reportLines();
    void reportByHand();
    void csvIdentical_data();
    void csvIdentical();
    void pdfSamePages();
    void logContent_data();
    void logContent();
    void saveAsUpgradesVersion2();
    void errors_data();
    void errors();
    void failedExportKeepsOldFiles();
    void failedRunWritesItsLogAlone();
    void outputsNamedThroughLinks();
    void saveAsInPlaceSaysSo();
    void exportWithinBoundedMemory();
    void runsWithoutDisplay();
    void helpAndVersion();
    void coverageOfTheGumExample_data();
    void coverageOfTheGumExample();
    void cmcCoversTheRange();
    void monteCarloCheck();
    void conformityAfterTheULine();
    void correlatedReportAndExport();

private:
    // One folder for the whole test object, removed with it. Files stay in it from slot to slot
    // and row to row, so a test that checks whether a file was written deletes the old one first
    // or uses a folder of its own.
    QTemporaryDir temporary;
};

// Qt Test runs this before the other slots and skips them when it fails, so a tool that was not
// built shows up here once instead of in each test.
void TestStrovelReport::initTestCase()
{
    QVERIFY(temporary.isValid());
    QVERIFY(QFile::exists(QStringLiteral(STROVEL_REPORT_BINARY)));
}

void TestStrovelReport::listOutput()
{
    const TRun run = Run_Report({budget_file, QStringLiteral("--list")});
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.err, QString());
    const QStringList lines = run.out.split(QLatin1Char('\n'));
    // a budget without correlations lists none, not even the heading
    QVERIFY(!run.out.contains(QStringLiteral("Correlation")));

    // every section in its order, with what the file holds
    const QStringList expected_in_order = {
        QStringLiteral("Components:"),
        QStringLiteral("  Block (Sum)"),
        QStringLiteral("    Item: Flatness (Constant Linear, Rectangular, Type B): 0.0003"),
        QStringLiteral("    Item: Expansion (Length Dependent Linear, Normal, Type B): CTEd*Td"),
        QStringLiteral("    Identifier: SN1 (100.000000 mm, 11.50 um/m/C, calibrated Mar 3 2025, "
                       "due Mar 3 2027)"),
        QStringLiteral("    Identifier: SN2 (200.000000 mm, 8.00 um/m/C, calibrated Apr 1 2025, "
                       "due Apr 1 2026)"),
        QStringLiteral("  Probe (Individual)"),
        QStringLiteral("  Gauge=5 (Sum)"),
        QStringLiteral("Report groups:"),
        QStringLiteral("  Gauges"),
        QStringLiteral("    Block"),
        QStringLiteral("    Probe - Repeat"),
        QStringLiteral("    Probe - Scale"),
        QStringLiteral("  Missing"),
        QStringLiteral("    Removed - Item"),
        QStringLiteral("Variables:"),
        QStringLiteral("  U: Probe - Scale"),
        QStringLiteral("  Spare: [no selection]"),
        QStringLiteral("User input:"),
        QStringLiteral("  Machine Expansion Coefficient: 11.50 um/m/C"),
        QStringLiteral("  Machine Scale Resolution: 0.000500 mm"),
        QStringLiteral("  Minimum Temperature: 19.50 C"),
        QStringLiteral("  Maximum Temperature: 20.70 C"),
        QStringLiteral("  Temperature Gradient: -0.10 C"),
        QStringLiteral("  Start Position: 0.000 mm"),
        QStringLiteral("  End Position: 500.000 mm"),
        QStringLiteral("  Increment: 100.000 mm"),
    };
    int position = 0;
    for (const QString& expected : expected_in_order)
    {
        const int found = lines.indexOf(expected, position);
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("missing or out of order: ") + expected));
        position = found + 1;
    }

    // an empty budget says so instead of printing bare headings
    const TRun empty =
        Run_Report({QStringLiteral(STROVEL_TEST_DATA "/file_empty_budget.strovel"), "--list"});
    QCOMPARE(empty.exit_code, 0);
    QVERIFY(empty.out.contains(QStringLiteral("Components:\n  (none)\n")));
}

void TestStrovelReport::listOutputWithCorrelations()
{
    const QString file = QStringLiteral(STROVEL_TEST_DATA "/file_correlations.strovel");
    const TRun run = Run_Report({file, QStringLiteral("--list")});
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.err, QString());
    // after the groups, before the variables, in file order
    const QString expected =
        QStringLiteral("    Reference - Calibration\n"
                       "Correlations:\n"
                       "  Reference - Thermometer, Gauge - Thermometer: r = 0.50\n"
                       "  Gauge - Form, Reference - Calibration: r = -0.125\n"
                       "  Other - Drift, Reference - Calibration: r = 0.75\n"
                       "Variables:\n");
    QVERIFY2(run.out.contains(expected), qPrintable(run.out));

    // an entry whose item has gone is listed, and said to be so
    QTemporaryDir dir;
    QString text = QString::fromUtf8(Read_All(file));
    text.replace(QStringLiteral("<Name>Drift</Name>"), QStringLiteral("<Name>Creep</Name>"));
    const QString changed = dir.filePath(QStringLiteral("gone.strovel"));
    QFile out(changed);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QVERIFY(out.write(text.toUtf8()) > 0);
    out.close();
    const TRun gone = Run_Report({changed, QStringLiteral("--list")});
    QCOMPARE(gone.exit_code, 0);
    QVERIFY2(gone.out.contains(QStringLiteral(
                 "  Other - Drift, Reference - Calibration: r = 0.75 (not in the budget)\n")),
             qPrintable(gone.out));

    // --save-as keeps them
    const QString saved = dir.filePath(QStringLiteral("saved.strovel"));
    QCOMPARE(Run_Report({file, QStringLiteral("--save-as"), saved}).exit_code, 0);
    QCOMPARE(Run_Report({saved, QStringLiteral("--list")}).out, run.out);
}

// `extra` holds options as the tool gets them, `sdev` and `length` the same choices as numbers for
// the model. They have to be kept in step by hand: a row with "--end 260" needs 260.0 as its
// length.
void TestStrovelReport::reportLines_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("identifiers");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<double>("sdev");
    QTest::addColumn<double>("length");

    // Without --end the length is the end position stored in the file, 500 mm for this budget, as
    // listOutput shows.
    QTest::newRow("defaults") << budget_file << "Gauges" << QStringList() << QStringList() << 0.0
                              << 500.0;
    // The negative value also checks that "-0.002" is taken as the value of --sdev and not as an
    // option.
    QTest::newRow("identifiers and sdev")
        << budget_file << "Gauges" << QStringList{"Block=SN2", "Probe=P1"}
        << QStringList{"--sdev", "-0.002"} << -0.002 << 500.0;
    // The group has a variable section, whose rows are printed but do not enter Uc. --end moves
    // the length of the table, so the lines name 260 mm.
    QTest::newRow("variable section and end")
        << budget_file << "With variable" << QStringList{"Block=SN1"} << QStringList{"--end", "260"}
        << 0.0 << 260.0;
    // Naming [Default] has to give the same as choosing nothing.
    QTest::newRow("explicit default") << budget_file << "Gauges" << QStringList{"Block=[Default]"}
                                      << QStringList() << 0.0 << 500.0;
    // Both the component "Gauge=5" and its identifier "X=Y" hold '=', so the tool cannot simply
    // cut at the first one.
    QTest::newRow("names holding =")
        << budget_file << "Equals" << QStringList{"Gauge=5=X=Y"} << QStringList() << 0.0 << 500.0;
    QTest::newRow("version 2 file")
        << version2_file << "Plate" << QStringList{"Granite Plate=GP-17"} << QStringList() << 0.0
        << 600.0;
}

void TestStrovelReport::reportLines()
{
    QFETCH(QString, file);
    QFETCH(QString, group);
    QFETCH(QStringList, identifiers);
    QFETCH(QStringList, extra);
    QFETCH(double, sdev);
    QFETCH(double, length);

    const TRun run = Run_Report(QStringList{file, QStringLiteral("--group"), group} +
                                Identifier_Arguments(identifiers) + extra);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exit_code, 0);

    QMap<QString, QString> chosen;
    for (const QString& choice : identifiers)
    {
        // the component is the part before the '=' that leaves a component name
        const int split = choice.startsWith(QLatin1String("Gauge=5=")) ? 7 : choice.indexOf('=');
        chosen.insert(choice.left(split), choice.mid(split + 1));
    }
    TLoadedBudget loaded;
    QVERIFY(loaded.Load(file));
    TGroupCalculation calculation(loaded.budget);
    calculation.Calculate_Group(loaded.Input(group, chosen, sdev));
    std::vector<TReportSection> sections;
    QVERIFY(calculation.Generate_Report_Data(length, &sections));

    // the page's cells, read back from the columns of the printed table
    std::vector<QStringList> expected;
    expected.push_back({"Description", "Identifier", "Type", "Expression", "Sensitivity",
                        "Distribution Type", "Value"});
    double sum = 0.0;
    for (const TReportSection& section : sections)
    {
        if (section.rows.empty())
            continue;
        const QString shown =
            section.identifier.isEmpty() ? QStringLiteral("[Default]") : section.identifier;
        // a variable's section is marked as the source of the variable, not counted in Uc
        QStringList heading{section.component_name, shown};
        if (section.is_variable)
        {
            QCOMPARE(section.variable_name, QStringLiteral("U"));
            heading << QStringLiteral("Source of U, not counted in Uc");
        }
        expected.push_back(heading);
        for (const TReportRow& row : section.rows)
        {
            expected.push_back({row.name, row.expression_type_text, row.expression,
                                row.sensitivity_text, row.distribution_text, row.value_text});
            if (!section.is_variable)
                sum += row.value * row.value;
        }
    }

    QStringList lines = run.out.split(QLatin1Char('\n'));
    QCOMPARE(lines.takeLast(), QString());
    // the U line after the Uc line; no item of these budgets states degrees of freedom
    QCOMPARE(lines.takeLast(), QStringLiteral("U (k = 2) at length %1 mm: %2 µm")
                                   .arg(QString::number(length, 'f', 3),
                                        Uncertainty_Value_Text(2.0 * std::sqrt(sum) * 1000.0)));
    // below 0.00095 mm the four decimals show at most one digit: two follow in µm
    const double uc = std::sqrt(sum);
    QString uc_line = QStringLiteral("Uc at length %1 mm: %2 mm")
                          .arg(QString::number(length, 'f', 3), QString::number(uc, 'f', 4));
    if (uc > 0.0 && uc < 0.00095)
        uc_line += QStringLiteral(" (%1 µm)").arg(Uncertainty_Value_Text(uc * 1000.0));
    QCOMPARE(lines.takeLast(), uc_line);
    QCOMPARE(lines.size(), static_cast<int>(expected.size()));
    static const QRegularExpression gap(QStringLiteral("\\s{2,}"));
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(lines.at(i).split(gap), expected[static_cast<size_t>(i)]);
}

// The one check of a whole report that does not use the model: the values are worked out here from
// the numbers in the fixture, so a mistake in the shared calculation cannot hide.
void TestStrovelReport::reportByHand()
{
    // Block SN2: flatness 0.0005 / sqrt(3); expansion |8.0 - 11.5| / 1000 x
    // Td 0.1 x 500 / 1000; probe scale 0.0005 x 2 / sqrt(3); repeat from
    // Sdev 0.003 / sqrt(5).
    const TRun run = Run_Report(
        {budget_file, "--group", "Gauges", "--identifier", "Block=SN2", "--sdev", "0.003"});
    QCOMPARE(run.exit_code, 0);
    const double flatness = 0.0005 / std::sqrt(3.0);
    const double expansion = 0.0035 * 0.1 * 0.5;
    const double scale = 0.001 / std::sqrt(3.0);
    const double repeat = 0.003 / std::sqrt(5.0);
    // The line break after each number ties it to the last column of its row, where the value
    // stands, with six decimals.
    QVERIFY(run.out.contains(QStringLiteral("0.000289\n")));
    QVERIFY(run.out.contains(QStringLiteral("0.000175\n")));
    QVERIFY(run.out.contains(QStringLiteral("0.000577\n")));
    QVERIFY(run.out.contains(QStringLiteral("0.001342\n")));
    // The squares are about 8.3e-8, 3.1e-8, 3.33e-7 and 1.8e-6; their sum 2.247e-6 has the root
    // 0.001499, so Uc prints as 0.0015 mm and twice that as 3.0 µm.
    const double uc =
        std::sqrt(flatness * flatness + expansion * expansion + scale * scale + repeat * repeat);
    QVERIFY(run.out.endsWith(
        QStringLiteral("Uc at length 500.000 mm: %1 mm\nU (k = 2) at length 500.000 mm: %2 µm\n")
            .arg(QString::number(uc, 'f', 4), QString::number(2.0 * uc * 1000.0, 'f', 1))));
    // The same two lines as fixed text, so that a slip in the formulas above would show as well.
    QVERIFY(run.out.endsWith(QStringLiteral(
        "Uc at length 500.000 mm: 0.0015 mm\nU (k = 2) at length 500.000 mm: 3.0 µm\n")));
}

// As in reportLines_data, the option texts and the numbers for the model describe the same run and
// have to agree. Rows without range options repeat the range stored in the file, 0 to 500 in steps
// of 100 for the main fixture.
void TestStrovelReport::csvIdentical_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("identifiers");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<double>("sdev");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<double>("increment");

    QTest::newRow("file range") << budget_file << "Gauges" << QStringList() << QStringList() << 0.0
                                << 0.0 << 500.0 << 100.0;
    // Changes each part of the range at once. From 50 to 950 in steps of 75 there are 13 lengths,
    // and none of the three numbers is the one in the file.
    QTest::newRow("identifiers, sdev, range")
        << budget_file << "Gauges" << QStringList{"Block=SN1", "Probe=P1"}
        << QStringList{"--sdev", "0.0012", "--start", "50", "--end", "950", "--increment", "75"}
        << 0.0012 << 50.0 << 950.0 << 75.0;
    QTest::newRow("variable section") << budget_file << "With variable" << QStringList{"Block=SN2"}
                                      << QStringList() << 0.0 << 0.0 << 500.0 << 100.0;
    // Steps of 300 from 0 leave just 0 and 300 below 500, too few points for a curve with three
    // coefficients, so this row covers the text that is written without one.
    QTest::newRow("two lengths, no fit")
        << budget_file << "Gauges" << QStringList() << QStringList{"--increment", "300"} << 0.0
        << 0.0 << 500.0 << 300.0;
    QTest::newRow("version 2 file")
        << version2_file << "Plate" << QStringList{"Granite Plate=GP-17"} << QStringList() << 0.0
        << 0.0 << 600.0 << 50.0;
    QTest::newRow("names holding =") << budget_file << "Equals" << QStringList{"Gauge=5=X=Y"}
                                     << QStringList() << 0.0 << 0.0 << 500.0 << 100.0;
}

// The file of the tool has to match the one the model writes byte for byte, so line ends, decimals
// and quotes are covered along with the values.
void TestStrovelReport::csvIdentical()
{
    QFETCH(QString, file);
    QFETCH(QString, group);
    QFETCH(QStringList, identifiers);
    QFETCH(QStringList, extra);
    QFETCH(double, sdev);
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(double, increment);

    const QString output = temporary.filePath(QStringLiteral("cli.csv"));
    // Each row writes to the same name; a file left by the row before must not pass for the output
    // of this run.
    QFile::remove(output);
    const TRun run = Run_Report(QStringList{file, "--group", group, "--csv", output} +
                                Identifier_Arguments(identifiers) + extra);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exit_code, 0);
    // With an export the report is not printed: standard output stays empty.
    QCOMPARE(run.out, QString());

    QMap<QString, QString> chosen = Identifier_Map(identifiers);
    // Identifier_Map would cut this choice at the first '=', so the pair is put in by hand.
    if (group == QLatin1String("Equals"))
        chosen = {{QStringLiteral("Gauge=5"), QStringLiteral("X=Y")}};
    TLoadedBudget loaded;
    QVERIFY(loaded.Load(file));
    std::vector<double> lengths;
    QString error;
    QVERIFY(Export_Lengths(start, end, increment, &lengths, &error));
    TGroupCalculation calculation(loaded.budget);
    calculation.Calculate_Group(loaded.Input(group, chosen, sdev));
    TExportData data;
    // The order matters: the values are generated for the lengths, Uc is calculated from them, and
    // the text that Write_CSV writes is built last.
    QVERIFY(calculation.Generate_Export(lengths, data));
    data.Calculate_Export_Uc();
    data.Build_Export_Text();
    const QString editor_output = temporary.filePath(QStringLiteral("editor.csv"));
    QVERIFY(data.Write_CSV(editor_output, group));

    const QByteArray expected = Read_All(editor_output);
    // Read_All gives an empty array for a file it cannot open, and two empty arrays would compare
    // equal.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(Read_All(output), expected);
}

// Compares the number of pages and not the bytes, since a PDF written by Qt records when it was
// created. It also asks for both formats in one run, so the CSV has to appear beside the PDF.
void TestStrovelReport::pdfSamePages()
{
    const QString output = temporary.filePath(QStringLiteral("cli.pdf"));
    const QString csv = temporary.filePath(QStringLiteral("beside.csv"));
    const TRun run = Run_Report(
        {budget_file, "--group", "Gauges", "--increment", "20", "--pdf", output, "--csv", csv});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exit_code, 0);
    const QByteArray pdf = Read_All(output);
    QVERIFY(pdf.startsWith("%PDF"));
    QVERIFY(QFile::exists(csv));
    // no temporary document stays beside the report
    QCOMPARE(QDir(temporary.path()).entryList(QDir::Files | QDir::Hidden).filter(".cli.pdf"),
             QStringList());

    TLoadedBudget loaded;
    QVERIFY(loaded.Load(budget_file));
    std::vector<double> lengths;
    QString error;
    // The same range as on the command line: start and end from the file, and the increment of 20
    // given as an option.
    QVERIFY(Export_Lengths(0.0, 500.0, 20.0, &lengths, &error));
    TGroupCalculation calculation(loaded.budget);
    calculation.Calculate_Group(loaded.Input("Gauges", {}, 0.0));
    TExportData data;
    QVERIFY(calculation.Generate_Export(lengths, data));
    data.Calculate_Export_Uc();
    data.Build_Export_Text();
    const QString editor_output = temporary.filePath(QStringLiteral("editor.pdf"));
    // Draws the text made by Build_Export_Text, so it cannot be called before that.
    QVERIFY(Write_PDF(data, QStringLiteral("Gauges"), editor_output, &error));

    // 26 lengths: three data blocks of eleven lengths, so several pages
    const int pages = Pdf_Page_Count(Read_All(editor_output));
    // A guard against a count of zero on both sides, which would make the comparison below pass
    // without any page found.
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    QCOMPARE(Pdf_Page_Count(pdf), pages);
}

// `final_lines` are the lines the tool adds after those the calculation logs itself. They are
// compared exactly, so a row breaks when the tool logs one line more or less.
void TestStrovelReport::logContent_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("is_export");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QStringList>("final_lines");

    QTest::newRow("report") << "With variable" << false << 0 << QStringList();
    QTest::newRow("export") << "With variable" << true << 0 << QStringList();
    // The group mixes linear and temperature items. The message about the mixing comes from the
    // calculation and so is not listed here; just the closing line of the tool is, and it differs
    // between report and export.
    QTest::newRow("report that mixes")
        << "Mixed" << false << 1 << QStringList{"ERR:  Cannot generate report data."};
    QTest::newRow("export that mixes")
        << "Mixed" << true << 1 << QStringList{"ERR:  Cannot generate export data."};
    // An export stops at an item that cannot be identified and says so in a second line; for the
    // report below, the first line is the last one.
    QTest::newRow("unidentified item")
        << "Missing" << true << 1
        << QStringList{"ERR:  Group item 'Removed - Item' cannot be identified.",
                       "ERR:  Cannot generate export data."};
    QTest::newRow("report with unidentified item")
        << "Missing" << false << 1
        << QStringList{"ERR:  Group item 'Removed - Item' cannot be identified."};
}

// Checks the log file line by line against the lines that the model sends to its log callback for
// the same steps.
void TestStrovelReport::logContent()
{
    QFETCH(QString, group);
    QFETCH(bool, is_export);
    QFETCH(int, exit_code);
    QFETCH(QStringList, final_lines);

    const QString log = temporary.filePath(QStringLiteral("run.log"));
    const QString csv = temporary.filePath(QStringLiteral("log.csv"));
    // Both are shared by the rows. A CSV left by an earlier row would spoil the check at the end
    // that a failed run writes none.
    QFile::remove(log);
    QFile::remove(csv);
    QStringList arguments{budget_file, "--group", group, "--identifier", "Block=SN1", "--sdev",
                          "0.001",     "--log",   log};
    if (is_export)
        arguments << QStringLiteral("--csv") << csv;
    const TRun run = Run_Report(arguments);
    QCOMPARE(run.exit_code, exit_code);

    TLoadedBudget loaded;
    QVERIFY(loaded.Load(budget_file));
    QStringList expected;
    // The callback appends to `expected` by reference, so the list is declared first and outlives
    // the calculation. The lines arrive in the order in which the steps below run.
    TGroupCalculation calculation(loaded.budget, [&expected](const QStringList& columns)
                                  { Log_Collector(&expected, columns); });
    calculation.Calculate_Group(
        loaded.Input(group, {{QStringLiteral("Block"), QStringLiteral("SN1")}}, 0.001));
    // Report and export log different lines, so the branch has to follow what the tool was asked
    // for. The range and the length of 500 mm are those stored in the file.
    if (is_export)
    {
        std::vector<double> lengths;
        QString error;
        QVERIFY(Export_Lengths(0.0, 500.0, 100.0, &lengths, &error));
        TExportData data;
        // The result is not checked: in some rows the generation is meant to fail, and the lines
        // it logs on the way are what counts.
        calculation.Generate_Export(lengths, data);
    }
    else
    {
        std::vector<TReportSection> sections;
        calculation.Generate_Report_Data(500.0, &sections);
    }
    for (const QString& line : final_lines)
        expected.append(Format_Log_Line({line}));

    // The join puts no line break after the last line, while the file ends with one.
    QCOMPARE(QString::fromUtf8(Read_All(log)), expected.join(QLatin1Char('\n')) + '\n');
    // The CSV exists just when an export was asked for and went well; a report and a failed export
    // leave none.
    QCOMPARE(QFile::exists(csv), is_export && exit_code == 0);
}

// Saving a version 2 file has to change its form but not its content. That is checked twice: by
// loading both files and comparing what they hold, and by comparing the reports made from them.
void TestStrovelReport::saveAsUpgradesVersion2()
{
    const QString output = temporary.filePath(QStringLiteral("upgraded.strovel"));
    const TRun run = Run_Report({version2_file, "--save-as", output});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exit_code, 0);
    // The attribute in the file itself shows that the new version was written, which the loaded
    // data would not tell.
    QVERIFY(Read_All(output).contains("File_Version=\"3\""));

    TLoadedBudget original;
    TLoadedBudget upgraded;
    QVERIFY(original.Load(version2_file));
    QVERIFY(upgraded.Load(output));
    // Compared first, so that the index in the loop is valid for both budgets.
    QCOMPARE(upgraded.budget.Component_Count(), original.budget.Component_Count());
    for (int c = 0; c < original.budget.Component_Count(); ++c)
        QVERIFY(upgraded.budget.Component(c) == original.budget.Component(c));
    QVERIFY(upgraded.variables == original.variables);
    QVERIFY(upgraded.groups == original.groups);
    QVERIFY(upgraded.input == original.input);

    // and the upgraded file reports as the original does
    const TRun before = Run_Report({version2_file, "--group", "Plate"});
    const TRun after = Run_Report({output, "--group", "Plate"});
    QCOMPARE(after.exit_code, 0);
    // The exit code above is 0, so equal output means two equal reports and not two runs that both
    // printed nothing.
    QCOMPARE(after.out, before.out);
}

void TestStrovelReport::errors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QStringList>("messages");

    const QString csv = QStringLiteral("@out.csv");
    QTest::newRow("no arguments") << QStringList() << 2
                                  << QStringList{"ERR:  No budget file is given.", "Usage:"};
    QTest::newRow("unknown option") << QStringList{budget_file, "--list", "--colour"} << 2
                                    << QStringList{"ERR:  Unknown option '--colour'.", "Usage:"};
    QTest::newRow("two commands") << QStringList{budget_file, "--list", "--group", "Gauges"} << 2
                                  << QStringList{"Only one of --list, --group and --save-as"};
    QTest::newRow("export option without group")
        << QStringList{budget_file, "--list", "--csv", csv} << 2
        << QStringList{"ERR:  --csv can only be used with --group."};
    QTest::newRow("value missing")
        << QStringList{budget_file, "--group"} << 2 << QStringList{"ERR:  --group needs a value."};
    QTest::newRow("not a number") << QStringList{budget_file, "--group", "Gauges", "--sdev",
                                                 "0.0x1",     "--csv",   csv}
                                  << 2
                                  << QStringList{"ERR:  --sdev needs a number in mm, not '0.0x1'."};
    QTest::newRow("output over the budget")
        << QStringList{budget_file, "--group", "Gauges", "--csv", budget_file} << 2
        << QStringList{"ERR:  --csv would write over the budget file"};
    QTest::newRow("missing file")
        << QStringList{QStringLiteral(STROVEL_TEST_DATA "/no_such.strovel"), "--group", "Gauges",
                       "--csv", csv}
        << 2 << QStringList{"ERR:  Cannot read the budget file", "ERR:  Cannot open file"};
    QTest::newRow("truncated file")
        << QStringList{QStringLiteral(STROVEL_TEST_DATA "/file_truncated.strovel"), "--list"} << 2
        << QStringList{"ERR:  Cannot read the budget file", "parse error"};
    QTest::newRow("unsupported version")
        << QStringList{QStringLiteral(STROVEL_TEST_DATA "/file_version_4.strovel"), "--list"} << 2
        << QStringList{"ERR:  Strovel_Data file version not supported"};
    QTest::newRow("unknown group")
        << QStringList{budget_file, "--group", "Gauge", "--csv", csv} << 2
        << QStringList{"ERR:  There is no report group 'Gauge'.  Report groups: 'Gauges', "
                       "'With variable', 'Mixed', 'Missing', 'Faulty', 'Equals'"};
    QTest::newRow("unknown component")
        << QStringList{budget_file, "--group", "Gauges", "--identifier", "block=SN1", "--csv", csv}
        << 2
        << QStringList{"ERR:  There is no component 'block'.  Components: 'Block', 'Probe', "
                       "'Fixture', 'Thermometer', 'Faulty', 'Gauge=5'"};
    QTest::newRow("unknown identifier")
        << QStringList{budget_file, "--group", "Gauges", "--identifier", "Block=SN3", "--csv", csv}
        << 2
        << QStringList{"ERR:  Component 'Block' has no identifier 'SN3'.  Identifiers: "
                       "'[Default]', 'SN1', 'SN2'"};
    QTest::newRow("start not below end")
        << QStringList{budget_file, "--group", "Gauges", "--start", "500", "--csv", csv} << 1
        << QStringList{"ERR:  Start and End position invalid.  500.000000  to  500.000000"};
    QTest::newRow("increment zero")
        << QStringList{budget_file, "--group", "Gauges", "--increment", "0", "--csv", csv} << 1
        << QStringList{"ERR:  Increment cannot be zero or negative.  0.000000"};
    QTest::newRow("too many pages")
        << QStringList{budget_file,   "--group", "Gauges", "--end", "1200",
                       "--increment", "10",      "--csv",  csv}
        << 1
        << QStringList{"ERR:  Range and increment will create a 11 page report (maximum is 10)"};
    QTest::newRow("mixed units") << QStringList{budget_file, "--group", "Mixed", "--csv", csv} << 1
                                 << QStringList{
                                        "ERR:  Cannot mix linear and temperature expressions.",
                                        "ERR:  Cannot generate export data."};
    QTest::newRow("unidentified group item")
        << QStringList{budget_file, "--group", "Missing", "--csv", csv} << 1
        << QStringList{"ERR:  Group item 'Removed - Item' cannot be identified.",
                       "ERR:  Cannot generate export data."};
    QTest::newRow("item without value")
        << QStringList{budget_file, "--group", "Faulty", "--csv", csv} << 1
        << QStringList{"ERR:  Item 'Broken' of component 'Faulty' cannot be evaluated at 0.000 "
                       "mm: 0.001*"};
    QTest::newRow("report with ERR rows")
        << QStringList{budget_file, "--group", "Faulty"} << 1
        << QStringList{"ERR:  Item 'Broken' of component 'Faulty' cannot be evaluated at "
                       "500.000 mm"};
    QTest::newRow("csv folder missing")
        << QStringList{budget_file, "--group", "Gauges", "--csv", "@missing/out.csv"} << 1
        << QStringList{"ERR:  Export not written to "};
    QTest::newRow("pdf folder missing")
        << QStringList{budget_file, "--group", "Gauges", "--pdf", "@missing/out.pdf"} << 1
        << QStringList{"ERR:  Export not written to "};
    QTest::newRow("csv fails, so no pdf either")
        << QStringList{budget_file,  "--group", "Gauges",          "--pdf",
                       csv + ".pdf", "--csv",   "@missing/out.csv"}
        << 1 << QStringList{"ERR:  Export not written to "};
    // the outputs of one run are written all or none
    QTest::newRow("log cannot be written, so no csv or pdf either")
        << QStringList{budget_file, "--group",  "Gauges", "--csv",           "@out.csv",
                       "--pdf",     "@out.pdf", "--log",  "@missing/run.log"}
        << 1 << QStringList{"ERR:  Cannot write the log file"};
    QTest::newRow("coverage a fraction")
        << QStringList{budget_file, "--group", "Gauges", "--coverage", "0.95"} << 2
        << QStringList{"ERR:  --coverage needs a percentage from 50 to below 100, for example "
                       "95.45, not '0.95'."};
    QTest::newRow("coverage twice")
        << QStringList{budget_file, "--group", "Gauges", "--coverage", "95", "--coverage", "99"}
        << 2 << QStringList{"ERR:  --coverage is given more than once."};
    QTest::newRow("cmc without group") << QStringList{budget_file, "--list", "--cmc"} << 2
                                       << QStringList{"ERR:  --cmc can only be used with --group."};
    QTest::newRow("cmc with an export")
        << QStringList{budget_file, "--group", "Gauges", "--cmc", "--csv", csv} << 2
        << QStringList{"ERR:  --cmc cannot be used with --csv or --pdf"};
    QTest::newRow("monte carlo with an export")
        << QStringList{budget_file, "--group", "Gauges", "--pdf", csv + ".pdf", "--monte-carlo"}
        << 2 << QStringList{"ERR:  --monte-carlo cannot be used with --csv or --pdf"};
    QTest::newRow("monte carlo without group")
        << QStringList{budget_file, "--save-as", csv, "--monte-carlo", "1000"} << 2
        << QStringList{"ERR:  --monte-carlo can only be used with --group."};
    QTest::newRow("monte carlo of no draws")
        << QStringList{budget_file, "--group", "Gauges", "--monte-carlo", "0"} << 2
        << QStringList{"ERR:  --monte-carlo needs a whole number of draws from 1 to 20000000 or "
                       "'adaptive', not '0'."};
    QTest::newRow("monte carlo of a fraction of draws")
        << QStringList{budget_file, "--group", "Gauges", "--monte-carlo=2.5e3.1"} << 2
        << QStringList{"ERR:  --monte-carlo needs a whole number of draws"};
    // a number is meant as the count, even when it is none
    QTest::newRow("monte carlo of a fraction")
        << QStringList{budget_file, "--group", "Gauges", "--monte-carlo", "1.5"} << 2
        << QStringList{"ERR:  --monte-carlo needs a whole number of draws from 1 to 20000000 or "
                       "'adaptive', not '1.5'."};
    QTest::newRow("monte carlo of a negative count")
        << QStringList{budget_file, "--group", "Gauges", "--monte-carlo", "-3"} << 2
        << QStringList{"ERR:  --monte-carlo needs a whole number of draws from 1 to 20000000 or "
                       "'adaptive', not '-3'."};
    QTest::newRow("monte carlo twice")
        << QStringList{budget_file, "--group", "Gauges", "--monte-carlo", "--monte-carlo", "1e5"}
        << 2 << QStringList{"ERR:  --monte-carlo is given more than once."};
    QTest::newRow("seed without monte carlo")
        << QStringList{budget_file, "--group", "Gauges", "--seed", "4"} << 2
        << QStringList{"ERR:  --seed can only be used with --monte-carlo."};
    QTest::newRow("negative seed")
        << QStringList{budget_file, "--group", "Gauges", "--monte-carlo", "--seed", "-4"} << 2
        << QStringList{"ERR:  --seed needs a whole number from 0 to 18446744073709551615, not "
                       "'-4'."};
    QTest::newRow("too few draws for 99 %")
        << QStringList{budget_file, "--group", "Gauges", "--coverage", "99", "--monte-carlo", "500"}
        << 1 << QStringList{};
    QTest::newRow("cmc of a refused range")
        << QStringList{budget_file, "--group", "Gauges", "--increment", "0", "--cmc"} << 1
        << QStringList{};
    QTest::newRow("tolerance with an export")
        << QStringList{budget_file, "--group", "Gauges", "--tolerance", "1,2", "--csv", csv} << 2
        << QStringList{"ERR:  --tolerance cannot be used with --csv or --pdf: it adds to the "
                       "printed report, which an export does not print."};
    QTest::newRow("decision rule with an export")
        << QStringList{budget_file,  "--group",         "Gauges", "--pdf",
                       csv + ".pdf", "--decision-rule", "risk"}
        << 2 << QStringList{"ERR:  --decision-rule cannot be used with --csv or --pdf"};
    QTest::newRow("measured with an export")
        << QStringList{budget_file, "--group", "Gauges", "--measured", "10=0.1", "--csv", csv} << 2
        << QStringList{"ERR:  --measured cannot be used with --csv or --pdf"};
    QTest::newRow("tolerance of five decimals")
        << QStringList{budget_file, "--group", "Gauges", "--tolerance", "0.12345"} << 2
        << QStringList{"ERR:  --tolerance needs T0 or T0,T1 (µm and µm/m, °C and °C/m for a "
                       "temperature group), not '0.12345': T0: '0.12345' has more than 4 "
                       "decimals."};
    QTest::newRow("tolerance of three terms")
        << QStringList{budget_file, "--group", "Gauges", "--tolerance", "1,2,3"} << 2
        << QStringList{"ERR:  --tolerance needs T0 or T0,T1"};
    QTest::newRow("unknown rule")
        << QStringList{budget_file, "--group",         "Gauges", "--tolerance",
                       "1",         "--decision-rule", "strict"}
        << 2
        << QStringList{"ERR:  --decision-rule needs simple, guard-band or risk, not 'strict'."};
    QTest::newRow("measured without a tolerance")
        << QStringList{budget_file, "--group", "Gauges", "--measured", "10=0.1"} << 2
        << QStringList{"ERR:  --measured needs a tolerance: report group 'Gauges' has none; "
                       "give --tolerance."};
    QTest::newRow("measured without its length")
        << QStringList{budget_file, "--group", "Gauges", "--tolerance", "1", "--measured", "0.1"}
        << 2
        << QStringList{"ERR:  --measured needs L=X (L in mm, X in µm or °C): '0.1' is not "
                       "LENGTH=DEVIATION, such as 25=0.1."};
    QTest::newRow("measured without a group")
        << QStringList{budget_file, "--list", "--measured", "10=0.1"} << 2
        << QStringList{"ERR:  --measured can only be used with --group."};
    QTest::newRow("save into missing folder")
        << QStringList{budget_file, "--save-as", "@missing/out.strovel"} << 2
        << QStringList{"ERR:  Cannot save the budget as"};
}

// Runs one faulty command in an empty folder of its own and checks the exit code, the messages and
// that the folder is still empty afterwards.
void TestStrovelReport::errors()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exit_code);
    QFETCH(QStringList, messages);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // "@missing/out.csv" becomes a path in a subfolder that is never made, which is how the rows
    // bring about an output that cannot be written.
    for (QString& argument : arguments)
    {
        if (argument.startsWith(QLatin1Char('@')))
            argument = folder.filePath(argument.mid(1));
    }

    const TRun run = Run_Report(arguments);
    QCOMPARE(run.exit_code, exit_code);
    for (const QString& message : messages)
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // A run that is refused, or one that exports, prints nothing. Other runs with code 1 are left
    // out, since a report with rows in error is still printed.
    if (exit_code == 2 || arguments.contains(QStringLiteral("--csv")))
        QCOMPARE(run.out, QString());
    // a failed run leaves no output file behind, not even a temporary one
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

// The counterpart of the empty folder in errors(): where files of the same names exist already, a
// failed export has to leave them as they were.
void TestStrovelReport::failedExportKeepsOldFiles()
{
    QTemporaryDir folder;
    const QString csv = folder.filePath(QStringLiteral("old.csv"));
    const QString pdf = folder.filePath(QStringLiteral("old.pdf"));
    for (const QString& name : {csv, pdf})
    {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("previous certificate\n");
    }
    const TRun run = Run_Report({budget_file, "--group", "Mixed", "--csv", csv, "--pdf", pdf});
    QCOMPARE(run.exit_code, 1);
    QCOMPARE(Read_All(csv), QByteArray("previous certificate\n"));
    QCOMPARE(Read_All(pdf), QByteArray("previous certificate\n"));
    // Hidden files are counted too, so a temporary file left beside the two old ones would make it
    // three.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// The log is the record of why a run failed: it is written, while the export
// outputs are not.
void TestStrovelReport::failedRunWritesItsLogAlone()
{
    QTemporaryDir folder;
    const QString csv = folder.filePath(QStringLiteral("old.csv"));
    const QString log = folder.filePath(QStringLiteral("old.log"));
    for (const QString& name : {csv, log})
    {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("previous run\n");
    }
    const TRun run = Run_Report({budget_file, "--group", "Mixed", "--csv", csv, "--log", log});
    QCOMPARE(run.exit_code, 1);
    QCOMPARE(Read_All(csv), QByteArray("previous run\n"));
    QVERIFY(Read_All(log).endsWith(
        Format_Log_Line({"ERR:  Cannot generate export data."}).toUtf8() + '\n'));
    QCOMPARE(Folder_Entries(folder.path()), (QStringList{"old.csv", "old.log"}));
}

// Two outputs that are one file once links are followed would overwrite each
// other, also when the file does not exist yet.
void TestStrovelReport::outputsNamedThroughLinks()
{
    QTemporaryDir folder;
    const QString csv = folder.filePath(QStringLiteral("out.csv"));
    const QString link = folder.filePath(QStringLiteral("run.log"));
    QVERIFY(QFile::link(csv, link));
    const TRun run = Run_Report({budget_file, "--group", "Gauges", "--csv", csv, "--log", link});
    QCOMPARE(run.exit_code, 2);
    QVERIFY2(run.err.contains(QStringLiteral("ERR:  --csv and --log name the same file")),
             qPrintable(run.err));
    QCOMPARE(Folder_Entries(folder.path()), QStringList{"run.log"});

    // and a hard link of the budget is the budget
    const QString budget_copy = folder.filePath(QStringLiteral("budget.strovel"));
    const QString hard_link = folder.filePath(QStringLiteral("hard.csv"));
    QVERIFY(QFile::copy(budget_file, budget_copy));
    QCOMPARE(::link(QFile::encodeName(budget_copy).constData(),
                    QFile::encodeName(hard_link).constData()),
             0);
    const TRun over = Run_Report({budget_copy, "--group", "Gauges", "--csv", hard_link});
    QCOMPARE(over.exit_code, 2);
    QVERIFY2(over.err.contains(QStringLiteral("ERR:  --csv would write over the budget file")),
             qPrintable(over.err));
}

// A folder that takes no new file, with a budget in it that may be written:
// --save-as writes it in place and says so, as an export does.
void TestStrovelReport::saveAsInPlaceSaysSo()
{
    if (Strovel_Test::Ordinary_User() == static_cast<uid_t>(-1))
        QSKIP("no ordinary user to run as");
    if (Strovel_Test::Running_As_Root() &&
        QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv is not installed");
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("source.strovel"));
    const QString locked = folder.filePath(QStringLiteral("shared"));
    const QString target = locked + QStringLiteral("/budget.strovel");
    QVERIFY(QFile::copy(version2_file, source));
    QVERIFY(QDir().mkpath(locked));
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("previous budget\n");
    }
    QVERIFY(Strovel_Test::Give_To_Ordinary_User(source));
    QVERIFY(Strovel_Test::Give_To_Ordinary_User(target));
    QVERIFY(Strovel_Test::Give_To_Ordinary_User(locked));
    QCOMPARE(::chmod(QFile::encodeName(locked).constData(), 0555), 0);

    const QStringList arguments{source, "--save-as", target};
    const TRun run =
        Strovel_Test::Running_As_Root()
            ? Run_Report(
                  QStringList{QStringLiteral("--reuid=%1").arg(Strovel_Test::Ordinary_User()),
                              QStringLiteral("--regid=%1").arg(Strovel_Test::Ordinary_Group()),
                              QStringLiteral("--clear-groups"),
                              QStringLiteral(STROVEL_REPORT_BINARY)} +
                      arguments,
                  QProcessEnvironment::systemEnvironment(),
                  QStandardPaths::findExecutable(QStringLiteral("setpriv")))
            : Run_Report(arguments);
    ::chmod(QFile::encodeName(locked).constData(), 0755);
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.err,
             QStringLiteral("%1 was written in place: its folder does not allow new files\n")
                 .arg(target));
    QVERIFY(Read_All(target).contains("File_Version=\"3\""));
}

// A budget whose export text and log are several times its data: written as
// they are made, they fit into an address space in which either text built
// whole would not (the export and log of this budget once needed about 1.9
// GB; they need some 0.6 GB now). With far too little memory, the run stops
// with a message and leaves nothing behind.
void TestStrovelReport::exportWithinBoundedMemory()
{
#if defined(STROVEL_SANITIZED)
    QSKIP("the sanitizers' shadow memory takes more address space than any limit here");
#else
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString budget = folder.filePath(QStringLiteral("large.strovel"));
    TBudgetShape shape;
    shape.components = 15000;
    shape.items_per_component = 1;
    TBudget generated_budget;
    TGeneratedBudget generated;
    Generate_Budget(shape, &generated_budget, &generated);
    QVERIFY(Save_Generated_Budget(&generated_budget, generated, budget));
    const QString group = generated.groups.front().name;

    const QString output = folder.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(output));
    const QString csv = output + QStringLiteral("/large.csv");
    const QString log = output + QStringLiteral("/large.log");
    const TRun run =
        Run_Report_Limited(1200, {budget, "--group", group, "--csv", csv, "--log", log});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exit_code, 0);

    TLoadedBudget loaded;
    QVERIFY(loaded.Load(budget));
    TGroupCalculation calculation(loaded.budget);
    calculation.Calculate_Group(loaded.Input(group, {}, 0.0));
    TExportData data;
    QVERIFY(calculation.Generate_Export(Export_Range_Lengths(), data, 4));
    data.Calculate_Export_Uc();
    data.Build_Export_Text();
    const QByteArray written = Read_All(csv);
    QVERIFY(written.size() > 20 * 1024 * 1024);
    QVERIFY(written == data.CSV_Bytes(group));
    QFile log_file(log);
    QVERIFY(log_file.size() > 100 * 1024 * 1024);
    QVERIFY(log_file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(log_file.readLine()),
             Format_Log_Line({QStringLiteral("Calculating data for group: %1").arg(group)}) +
                 QLatin1Char('\n'));
    log_file.close();
    QCOMPARE(Folder_Entries(output), (QStringList{"large.csv", "large.log"}));

    QVERIFY(QFile::remove(csv));
    QVERIFY(QFile::remove(log));
    const TRun starved = Run_Report_Limited(200, {budget, "--group", group, "--csv", csv});
    QVERIFY2(starved.exit_code == 1 || starved.exit_code == 2, qPrintable(starved.err));
    QVERIFY2(starved.err.contains(QStringLiteral("not enough memory")), qPrintable(starved.err));
    QCOMPARE(Folder_Entries(output), QStringList());
#endif
}

// The variables that name a display or a Qt platform are taken out, so the tool has to draw its
// PDF without either. The empty error text shows that Qt does not complain about it.
void TestStrovelReport::runsWithoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const QString pdf = temporary.filePath(QStringLiteral("headless.pdf"));
    const TRun run = Run_Report({budget_file, "--group", "Gauges", "--pdf", pdf}, environment);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exit_code, 0);
    QVERIFY(Read_All(pdf).startsWith("%PDF"));
}

void TestStrovelReport::helpAndVersion()
{
    const TRun help = Run_Report({QStringLiteral("--help")});
    QCOMPARE(help.exit_code, 0);
    QVERIFY(help.out.contains(QStringLiteral("--identifier COMPONENT=IDENTIFIER")));
    for (const char* option :
         {"--coverage P", "--cmc", "--monte-carlo [M]", "--seed S", "'adaptive'",
          "--tolerance T0[,T1]", "--decision-rule RULE", "--measured L=X"})
        QVERIFY2(help.out.contains(QLatin1String(option)), option);
    const TRun version = Run_Report({budget_file, QStringLiteral("--version")});
    QCOMPARE(version.exit_code, 0);
    QVERIFY(version.out.startsWith(QStringLiteral("strovel-report ")));
}

// One report at three coverage probabilities. ν_eff is 16 in each, so k is larger than for a
// normal law: 2.17 instead of 2 at 95.45 %. Uc is about 0.032 µm, which gives 0.069 µm with k =
// 2.17 and 0.092 µm with k = 2.92.
void TestStrovelReport::coverageOfTheGumExample_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("line");

    QTest::newRow("default: 95.45 %")
        << QStringList()
        << QStringLiteral("U (k = 2.17, p = 95.45 %, ν_eff = 16) at length 50.000 mm: 0.069 µm");
    QTest::newRow("99 %: the published result")
        << QStringList{"--coverage", "99"}
        << QStringLiteral("U (k = 2.92, p = 99 %, ν_eff = 16) at length 50.000 mm: 0.092 µm");
    // The percent sign and the blank before it are part of one argument. U has two significant
    // digits, so it reads 0.11 here where the rows above show three decimals.
    QTest::newRow("99.73 % with the sign")
        << QStringList{"--coverage", "99.73 %"}
        << QStringLiteral("U (k = 3.54, p = 99.73 %, ν_eff = 16) at length 50.000 mm: 0.11 µm");
}

void TestStrovelReport::coverageOfTheGumExample()
{
    QFETCH(QStringList, options);
    QFETCH(QString, line);
    const TRun run = Run_Report(QStringList{gum_example, "--group", "End gauge 50 mm"} + options);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exit_code, 0);
    QStringList lines = run.out.split(QLatin1Char('\n'));
    QCOMPARE(lines.takeLast(), QString());
    QCOMPARE(lines.takeLast(), line);
    QCOMPARE(lines.takeLast(), QStringLiteral("Uc at length 50.000 mm: 0.0000 mm (0.032 µm)"));
}

// The GUM gauge against ±(0.12 µm + 2 µm/m · L) with a guard band w = U:
// the lines follow the U line, a deviation at a length off the range's grid
// is judged with Uc worked out there.
void TestStrovelReport::conformityAfterTheULine()
{
    const TRun run = Run_Report({gum_example, "--group", "End gauge 50 mm", "--tolerance", "0.12,2",
                                 "--decision-rule", "guard-band", "--measured", "50=0.1",
                                 "--measured", "37.5=-0.2", "--cmc"});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exit_code, 0);
    QStringList lines = run.out.split(QLatin1Char('\n'));
    const int u_line = lines.indexOf(
        QStringLiteral("U (k = 2.17, p = 95.45 %, ν_eff = 16) at length 50.000 mm: 0.069 µm"));
    QVERIFY(u_line > 0);
    QCOMPARE(lines.at(u_line + 1),
             QStringLiteral("Tolerance: T = ±(0.12 µm + 2 µm/m · L); decision rule: guard band "
                            "w = U (ILAC G8:2019), acceptance limits ±(T − U)"));
    // T(50) = 0.22 µm; U = 2.17 x 31.658 nm = 0.0687 µm
    QCOMPARE(lines.at(u_line + 2),
             QStringLiteral("TUR at length 50.000 mm: 3.2 (T = 0.22 µm, U = 0.069 µm)"));
    QVERIFY2(lines.at(u_line + 3).startsWith(QStringLiteral("Minimum TUR over 0 mm ≤ L ≤ 50 mm: ")),
             qPrintable(lines.at(u_line + 3)));
    // 0.22 - 0.0687 = 0.1513, stated rounded towards zero
    QVERIFY2(lines.at(u_line + 4).startsWith(QStringLiteral("Acceptance limits: ±")) &&
                 lines.at(u_line + 4).endsWith(QStringLiteral(", ±0.151 µm at length 50.000 mm")),
             qPrintable(lines.at(u_line + 4)));

    // P from Student's t with nu_eff = 16 about x, uc = 31.658 nm (the CSV's
    // Uc at 50 mm), worked out here
    const boost::math::students_t_distribution<double> t(16.0);
    const double uc = 0.031658;
    const double p =
        boost::math::cdf(t, (0.22 - 0.1) / uc) - boost::math::cdf(t, (-0.22 - 0.1) / uc);
    static const QRegularExpression measured(QStringLiteral(
        "^Measured deviation \\+0\\.1 µm at length 50\\.000 mm: probability of conformance "
        "([0-9.]+) % \\(T = ±0\\.22 µm, uc = 0\\.032 µm, ν_eff = 16\\); accepted under guard "
        "band w = U: within the acceptance limits ±0\\.151 µm$"));
    const QRegularExpressionMatch match = measured.match(lines.at(u_line + 5));
    QVERIFY2(match.hasMatch(), qPrintable(lines.at(u_line + 5)));
    QVERIFY(std::fabs(match.captured(1).toDouble() / 100.0 - p) < 0.0006);
    // at 37.5 mm, beyond T itself: rejected, with the length's own Uc
    QVERIFY2(lines.at(u_line + 6)
                     .startsWith(QStringLiteral("Measured deviation -0.2 µm at length 37.500 mm: "
                                                "probability of conformance ")) &&
                 lines.at(u_line + 6).contains(QStringLiteral("T = ±0.195 µm")) &&
                 lines.at(u_line + 6)
                     .contains(QStringLiteral("rejected under guard band w = U: "
                                              "beyond the acceptance limits")),
             qPrintable(lines.at(u_line + 6)));
    QVERIFY(lines.at(u_line + 7).startsWith(QStringLiteral("CMC: U = ")));
}

// The statements a scope of accreditation would print: on or above U at
// every length of the range, U worked out by the model's own calculation.
void TestStrovelReport::cmcCoversTheRange()
{
    // SN2's expansion coefficient differs from the machine's: U grows with L
    const TRun run = Run_Report({budget_file, "--group", "Gauges", "--identifier", "Block=SN2",
                                 "--coverage", "99", "--cmc", "--end", "900", "--increment", "50"});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exit_code, 0);
    QStringList lines = run.out.split(QLatin1Char('\n'));
    QCOMPARE(lines.takeLast(), QString());
    const QString root_sum_square = lines.takeLast();
    const QString linear = lines.takeLast();
    QVERIFY(
        lines.takeLast().startsWith(QStringLiteral("U (k = 2.58, p = 99 %) at length 900.000")));

    static const QRegularExpression linear_form(
        QStringLiteral("^CMC: U = ([0-9.]+) µm \\+ ([0-9.]+) µm/m · L, 0 mm ≤ L ≤ 900 mm$"));
    static const QRegularExpression root_sum_square_form(
        QStringLiteral("^CMC: U = Q\\[([0-9.]+) µm, ([0-9.]+) µm/m · L\\], 0 mm ≤ L ≤ 900 mm$"));
    const QRegularExpressionMatch linear_match = linear_form.match(linear);
    const QRegularExpressionMatch root_match = root_sum_square_form.match(root_sum_square);
    QVERIFY2(linear_match.hasMatch(), qPrintable(linear));
    QVERIFY2(root_match.hasMatch(), qPrintable(root_sum_square));

    TLoadedBudget loaded;
    QVERIFY(loaded.Load(budget_file));
    TGroupCalculation calculation(loaded.budget);
    calculation.Calculate_Group(
        loaded.Input(QStringLiteral("Gauges"), Identifier_Map({QStringLiteral("Block=SN2")}), 0.0));
    int lengths = 0;
    double smallest = std::numeric_limits<double>::infinity();
    double largest = 0.0;
    double closest = std::numeric_limits<double>::infinity();
    for (double length = 0.0; length <= 900.0; length += 50.0, ++lengths)
    {
        std::vector<TReportSection> sections;
        QVERIFY(calculation.Generate_Report_Data(length, &sections));
        double uc = 0.0;
        QVERIFY(Combined_Uncertainty(sections, {}, &uc));
        const double u_um = Coverage_Factor(0.99, Infinite_Degrees_Of_Freedom) * uc * 1000.0;
        smallest = std::min(smallest, u_um);
        largest = std::max(largest, u_um);
        const double a = linear_match.captured(1).toDouble();
        const double b = linear_match.captured(2).toDouble();
        QVERIFY2(a + b * length / 1000.0 >= u_um * (1.0 - 1.0e-9),
                 qPrintable(QStringLiteral("%1 mm: %2").arg(length).arg(u_um)));
        closest = std::min(closest, a + b * length / 1000.0 - u_um);
        const double q_a = root_match.captured(1).toDouble();
        const double q_b = root_match.captured(2).toDouble() * length / 1000.0;
        QVERIFY2(std::sqrt(q_a * q_a + q_b * q_b) >= u_um * (1.0 - 1.0e-9),
                 qPrintable(QStringLiteral("%1 mm: %2").arg(length).arg(u_um)));
    }
    QCOMPARE(lengths, 19);
    QVERIFY(largest > 1.1 * smallest);
    // and no larger than its rounding up to two digits needs
    QVERIFY2(closest < 0.1 * std::max(linear_match.captured(1).toDouble(), 0.01),
             qPrintable(QString::number(closest)));
}

void TestStrovelReport::monteCarloCheck()
{
    const QStringList report{budget_file, "--group", "Gauges"};
    const TRun first = Run_Report(report + QStringList{"--monte-carlo", "40000", "--seed", "11"});
    QCOMPARE(first.err, QString());
    QCOMPARE(first.exit_code, 0);
    QStringList lines = first.out.split(QLatin1Char('\n'));
    QCOMPARE(lines.takeLast(), QString());
    const QString check = lines.takeLast();
    QVERIFY2(check.startsWith(QStringLiteral("Monte Carlo (M = 40000): u = ")), qPrintable(check));
    QVERIFY(lines.takeLast().startsWith(QStringLiteral("U (k = 2) at length 500.000 mm: ")));

    // the same as the model's check of the same report
    TLoadedBudget loaded;
    QVERIFY(loaded.Load(budget_file));
    TGroupCalculation calculation(loaded.budget);
    calculation.Calculate_Group(loaded.Input(QStringLiteral("Gauges"), {}, 0.0));
    std::vector<TReportSection> sections;
    QVERIFY(calculation.Generate_Report_Data(500.0, &sections));
    TMonteCarloInput input =
        Report_Monte_Carlo_Input(sections, Default_Coverage_Probability, false, {});
    input.draws = 40000;
    input.seed = 11;
    QCOMPARE(check, Monte_Carlo_Text(Run_Monte_Carlo(input)));

    // the same seed, the same numbers; another seed, others
    const TRun again = Run_Report(report + QStringList{"--seed", "11", "--monte-carlo", "40000"});
    QCOMPARE(again.out, first.out);
    const TRun other = Run_Report(report + QStringList{"--monte-carlo", "40000", "--seed", "12"});
    QVERIFY(other.out != first.out);
    // M by default 10^6, or adaptive; the budget file may follow the option
    const TRun adaptive =
        Run_Report({"--group", "Gauges", "--monte-carlo", "adaptive", budget_file});
    QCOMPARE(adaptive.exit_code, 0);
    QVERIFY2(adaptive.out.contains(QStringLiteral("\nMonte Carlo (adaptive, M = ")),
             qPrintable(adaptive.out + adaptive.err));
    const TRun by_default = Run_Report(report + QStringList{"--monte-carlo"});
    QVERIFY(by_default.out.contains(QStringLiteral("\nMonte Carlo (M = 1000000): ")));

    // with the CMC statements too, in the order of the help text
    const TRun both = Run_Report(report + QStringList{"--monte-carlo", "20000", "--cmc"});
    lines = both.out.split(QLatin1Char('\n'));
    QVERIFY(lines.at(lines.size() - 2).startsWith(QStringLiteral("Monte Carlo (M = 20000)")));
    QVERIFY(lines.at(lines.size() - 3).startsWith(QStringLiteral("CMC: U = ")));
    QVERIFY(lines.at(lines.size() - 4).startsWith(QStringLiteral("CMC: U = ")));

    // a report with an item that has no value has no U to check
    const TRun faulty = Run_Report({budget_file, "--group", "Faulty", "--monte-carlo"});
    QCOMPARE(faulty.exit_code, 1);
    QVERIFY(faulty.out.contains(
        QStringLiteral("Monte Carlo: no U to check: an item of the report cannot be evaluated\n")));
}

// GUM 5.2.2 Note 1: ten resistors of u = 0.1 (read as µm) at r = 1 with
// each other add up, uc = 10 x 0.1 = 1 µm, where their root sum of squares
// would be 0.32 µm; the report and the CSV say which coefficients entered.
void TestStrovelReport::correlatedReportAndExport()
{
    const QString example =
        QStringLiteral(STROVEL_EXAMPLES "/gum_5_2_2_resistors_in_series.strovel");
    const QString group = QStringLiteral("R_ref = R1 + ... + R10");
    const TRun run = Run_Report({example, QStringLiteral("--group"), group});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exit_code, 0);
    const QStringList lines = run.out.split(QLatin1Char('\n'));
    const int u_line =
        lines.indexOf(QStringLiteral("U (k = 2, with correlations) at length 100.000 mm: 2.0 µm"));
    QVERIFY2(u_line > 0, qPrintable(run.out));
    QCOMPARE(lines.at(u_line - 1), QStringLiteral("Uc at length 100.000 mm: 0.0010 mm"));
    const QString stated = lines.at(u_line + 1);
    QVERIFY(stated.startsWith(
        QStringLiteral("Correlations: Resistors - R1, Resistors - R2: r = 1.00; ")));
    QCOMPARE(stated.count(QStringLiteral(": r = 1.00")), 45);

    QTemporaryDir folder;
    const QString csv = folder.filePath(QStringLiteral("resistors.csv"));
    QCOMPARE(Run_Report({example, QStringLiteral("--group"), group, QStringLiteral("--csv"), csv})
                 .exit_code,
             0);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.contains(
        QStringLiteral(",,Correlations:,\"Resistors - R1, Resistors - R2: r = 1.00\",")));
    // Uc at every length of the range is the correlated 1 µm, and so is the fit
    QVERIFY(text.contains(QStringLiteral(",,Combined,0.001000000,0.001000000,")));
    QVERIFY(text.contains(QStringLiteral(",,Uc(K=1):,0.001000+0.000000L-0.000000L^2 mm")));
}

// Provides main() for the test class. The include below is needed because a class with Q_OBJECT is
// declared in this source file and not in a header.
QTEST_MAIN(TestStrovelReport)
#include "tst_strovelreport.moc"
