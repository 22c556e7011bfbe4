// The editor and strovel-report run one report and export workflow: on the
// same budget, identifier choices, field values and range they must write
// the same CSV bytes, the same PDF text, the same Log lines and refuse the
// same exports. The fixture's measurement conditions carry more decimals
// than their fields show, so a field rounded differently in one program
// shows here.

#include "budgetdocument.h"
#include "dialogseam.h"
#include "guitestsupport.h"
#include "optioneditor.h"
#include "reportgroupwidget.h"
#include "reportrequest.h"
#include "reportwidget.h"
#include "stroveleditor.h"
#include "testsupport.h"
#include "variablewidget.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Test_Support;

namespace
{
// Positions of the two pages in "tab_widget", handed to setCurrentIndex. They must follow the
// editor's tab order: a page inserted before either one shifts it, and the typing and picking
// below would then happen with the wrong tab in front.
const int variables_tab = 1;
const int report_tab = 3;

// STROVEL_TEST_DATA comes from the build and must be a quoted string, because it is joined to the
// file name as adjacent literals at compile time.
QString Fixture()
{
    return QStringLiteral(STROVEL_TEST_DATA "/trust_budget.strovel");
}

// The result of one program: the file it wrote (empty when none), its log.
struct TOutcome
{
    // For "csv" and "pdf" this means that the output file exists. For "report" no file is made,
    // and it means that the report is sound.
    bool written = false;
    // Stays empty for a report and for a refused export, so two refusals compare equal here and
    // the log has to show that both gave the same reason.
    QByteArray content; // CSV bytes, or the PDF's text
    QString log;        // the Log page's lines, one per line
    // Both lines stay empty for "csv" and "pdf", where comparing them says nothing.
    QString uc_line;    // reports only
    QString expanded_line;
};

// Gets the text by running pdftotext, with "-" as its output file so that the text arrives on
// standard output. Layout mode keeps columns in place, so a value that moves to another column
// shows up as a difference too.
QByteArray Pdf_Text(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QByteArray("pdftotext failed");
    return process.readAllStandardOutput();
}

} // namespace

// Runs each case through the editor's widgets in this process and through the report program as a
// child process, then compares the two outcomes. A second test looks one step earlier, at the
// request both build before any report is made. Qt Test runs each slot once per row of its _data
// twin.
class TestEquivalence : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameResults_data();
    void sameResults();
    void requestIsWhatThePagesHold_data();
    void requestIsWhatThePagesHold();

private:
    TOutcome Run_Editor(const QString& group, const QStringList& choices, const QString& sdev,
                        const QString& end, const QString& increment, const QString& kind,
                        const QString& output);
    TOutcome Run_Companion(const QString& group, const QStringList& choices, const QString& sdev,
                           const QString& end, const QString& increment, const QString& kind,
                           const QString& output);
    // Holds the outputs of both programs and the companion's log, and is deleted with the test
    // object. The file names repeat from row to row, so each run first removes what an earlier row
    // left.
    QTemporaryDir folder;
};

void TestEquivalence::initTestCase()
{
    QVERIFY(folder.isValid());
}

// Six cases are repeated for each of the three kinds, which makes 18 rows, and four single rows
// follow. An empty text in a column means that nothing is typed in the editor and no option is
// passed to the companion.
void TestEquivalence::sameResults_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("choices"); // component=identifier
    QTest::addColumn<QString>("sdev");
    QTest::addColumn<QString>("end");       // empty: the file's value
    QTest::addColumn<QString>("increment"); // empty: the file's value
    QTest::addColumn<QString>("kind");      // report, csv or pdf
    QTest::addColumn<bool>("written");

    const QStringList none;
    const QStringList g1{QStringLiteral("Gauge=G1")};
    const QStringList g2{QStringLiteral("Gauge=G2")};
    // "written" for a report: it is sound, so an export of it may be written
    for (const char* kind : {"report", "csv", "pdf"})
    {
        const QString k = QString::fromLatin1(kind);
        QTest::newRow(qPrintable(k + " gauges")) << "Gauges" << none << ""
                                                 << ""
                                                 << "" << k << true;
        QTest::newRow(qPrintable(k + " gauges G1")) << "Gauges" << g1 << "0.0012345"
                                                    << ""
                                                    << "" << k << true;
        // Both numbers have four decimals, so an editor field that rounds what is typed would give
        // another range than the companion's option.
        QTest::newRow(qPrintable(k + " linked G2 range")) << "Linked" << g2 << ""
                                                          << "700.0004"
                                                          << "99.9996" << k << true;
        QTest::newRow(qPrintable(k + " bath")) << "Bath" << none << ""
                                               << ""
                                               << "" << k << true;
        // This case and the next expect false for all three kinds: the report itself is unsound,
        // so it is not only the export that fails.
        QTest::newRow(qPrintable(k + " stale")) << "Stale" << none << ""
                                                << ""
                                                << "" << k << false;
        QTest::newRow(qPrintable(k + " unset")) << "Unset" << none << ""
                                                << ""
                                                << "" << k << false;
    }
    // Pairs with the row below it: the same group with the same inputs is refused as a CSV but
    // accepted as a report.
    QTest::newRow("csv partial, fails at 0 mm") << "Partial" << none << ""
                                                << ""
                                                << ""
                                                << "csv" << false;
    // sound at the reporting length, refused over the range
    QTest::newRow("report partial") << "Partial" << none << ""
                                    << ""
                                    << ""
                                    << "report" << true;
    // "0" is not an empty text, so it is typed and passed on like any other increment, and both
    // programs have to refuse it themselves.
    QTest::newRow("csv refused range") << "Gauges" << none << ""
                                       << ""
                                       << "0"
                                       << "csv" << false;
    QTest::newRow("csv too many pages") << "Gauges" << none << ""
                                        << "1200"
                                        << "10"
                                        << "csv" << false;
}

void TestEquivalence::sameResults()
{
    QFETCH(QString, group);
    QFETCH(QStringList, choices);
    QFETCH(QString, sdev);
    QFETCH(QString, end);
    QFETCH(QString, increment);
    QFETCH(QString, kind);
    QFETCH(bool, written);

    // Only the pdf rows are skipped; QSKIP leaves the current row and the others still run.
    if (kind == QLatin1String("pdf") &&
        QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("poppler-utils (pdftotext) is not installed");

    // Gives "editor.csv" and "companion.csv" for kind "csv". For a report the suffix is empty and
    // the path is only a name that nothing is written to.
    const QString suffix = kind == QLatin1String("report") ? QString() : QStringLiteral(".") + kind;
    const TOutcome editor = Run_Editor(group, choices, sdev, end, increment, kind,
                                       folder.filePath(QStringLiteral("editor") + suffix));
    const TOutcome companion = Run_Companion(group, choices, sdev, end, increment, kind,
                                             folder.filePath(QStringLiteral("companion") + suffix));

    // Each program is held to the expected value first, not only to the other one, so a mistake
    // that both share still fails.
    QCOMPARE(editor.written, written);
    QCOMPARE(companion.written, written);
    QCOMPARE(editor.content, companion.content);
    QCOMPARE(editor.log, companion.log);
    QCOMPARE(editor.uc_line, companion.uc_line);
    QCOMPARE(editor.expanded_line, companion.expanded_line);
    // Two empty logs would compare equal, so this makes sure that there was something to compare.
    // It also catches a run that gave up early and returned an empty outcome.
    QVERIFY(!editor.log.isEmpty());
}

void TestEquivalence::requestIsWhatThePagesHold_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("identifier"); // of "Gauge"; empty: none chosen
    QTest::addColumn<QString>("sdev");
    QTest::addColumn<QString>("end");       // empty: the file's value
    QTest::addColumn<QString>("increment"); // empty: the file's value

    QTest::newRow("file's values") << "Gauges"
                                   << ""
                                   << ""
                                   << ""
                                   << "";
    QTest::newRow("identifier and deviation") << "Gauges"
                                              << "G1"
                                              << "0.0012345"
                                              << ""
                                              << "";
    QTest::newRow("typed range") << "Linked"
                                 << "G2"
                                 << ""
                                 << "700.0004"
                                 << "99.9996";
}

// Sets up the pages as a user would, then checks the editor's request against the pages and
// against a request built from a freshly loaded file with the companion's kind of options.
void TestEquivalence::requestIsWhatThePagesHold()
{
    QFETCH(QString, group);
    QFETCH(QString, identifier);
    QFETCH(QString, sdev);
    QFETCH(QString, end);
    QFETCH(QString, increment);

    TStrovelEditor editor;
    editor.show();
    editor.Open_Budget_File(Fixture());
    QTabWidget* tabs = editor.findChild<QTabWidget*>(QStringLiteral("tab_widget"));
    tabs->setCurrentIndex(variables_tab);
    if (!sdev.isEmpty())
        QVERIFY(Type_Into_Field(&editor, QStringLiteral("standard_deviation_field"), sdev));
    if (!end.isEmpty())
        QVERIFY(Type_Into_Field(&editor, QStringLiteral("end_position_field"), end));
    if (!increment.isEmpty())
        QVERIFY(Type_Into_Field(&editor, QStringLiteral("increment_field"), increment));
    tabs->setCurrentIndex(report_tab);
    QComboBox* chooser = editor.findChild<QComboBox*>(QStringLiteral("group_chooser"));
    QVERIFY(Pick_Entry(chooser, chooser->findText(group)));
    TReportWidget* page = editor.findChild<TReportWidget*>(QStringLiteral("report_page"));
    if (!identifier.isEmpty())
    {
        TOptionEditorWidget* tree =
            editor.findChild<TOptionEditorWidget*>(QStringLiteral("report_tree"));
        // Stays false when the report has no "Gauge" section, so the check after the loop fails
        // instead of going on without a choice.
        bool chosen = false;
        for (const TReportSection& section : page->Sections())
        {
            if (section.component_name != QLatin1String("Gauge"))
                continue;
            QComboBox* combo = Open_Identifier_Editor(tree, section.list_row);
            QVERIFY(combo);
            chosen = Pick_Entry(combo, combo->findText(identifier));
            break;
        }
        QVERIFY(chosen);
        QCOMPARE(page->Selected_Identifier(QStringLiteral("Gauge")), identifier);
    }

    // what the three pages hold, field by field
    const TVariableWidget* variables =
        editor.findChild<TVariableWidget*>(QStringLiteral("variables_page"));
    const TReportGroupWidget* groups =
        editor.findChild<TReportGroupWidget*>(QStringLiteral("report_groups_page"));
    QVERIFY(variables);
    QVERIFY(groups);
    TReportChoices choices;
    // Only the start and the identifiers are taken from the pages. The end and increment are left
    // unset, so the comparisons below show that a typed range reached the request through the
    // editor's document.
    choices.start = variables->Report_Start();
    choices.identifiers = page->Identifier_Choices();
    const TReportRequest request = Build_Report_Request(editor.Document(), group, choices);
    QCOMPARE(request.group_name, group);
    QCOMPARE(request.group_items, groups->Group_Items(group));
    // Without this, a group name unknown to both sides could pass as two equal empty lists.
    QVERIFY(!request.group_items.isEmpty());
    QVERIFY(request.user_variables == variables->User_Variables());
    QVERIFY(request.user_input == variables->User_Input());
    QCOMPARE(request.standard_deviation, variables->Standard_Deviation());
    QCOMPARE(request.start, variables->Report_Start());
    QCOMPARE(request.end, variables->Report_End());
    QCOMPARE(request.increment, variables->Report_Increment());
    QCOMPARE(request.identifiers, page->Identifier_Choices());

    // and what the companion builds from the file and its options
    TBudgetDocument file;
    QVERIFY(file.Load(Fixture()));
    // TReportChoices is given no deviation here, so it goes into the document before the request
    // is built. An empty column stands for 0.0.
    file.Set_Standard_Deviation(sdev.isEmpty() ? 0.0 : sdev.toDouble());
    TReportChoices options;
    // Set only when the row gives a value: "700.0004" becomes an override, while an empty text
    // leaves the file's own end in force.
    if (!end.isEmpty())
        options.end = end.toDouble();
    if (!increment.isEmpty())
        options.increment = increment.toDouble();
    if (!identifier.isEmpty())
        options.identifiers.insert(QStringLiteral("Gauge"), identifier);
    const TReportRequest companion = Build_Report_Request(file, group, options);
    QCOMPARE(companion.group_items, request.group_items);
    QVERIFY(companion.user_variables == request.user_variables);
    // the range typed on the page is the companion's override, not its input
    TUserInput companion_input = companion.user_input;
    // Copying these two fields over takes them out of the comparison, so that it covers the rest
    // of the user input. The effective end and increment are compared on their own below.
    companion_input.report_end = request.user_input.report_end;
    companion_input.report_increment = request.user_input.report_increment;
    QVERIFY(companion_input == request.user_input);
    QCOMPARE(companion.standard_deviation, request.standard_deviation);
    QCOMPARE(companion.start, request.start);
    QCOMPARE(companion.end, request.end);
    QCOMPARE(companion.increment, request.increment);
    // Looks up only the identifiers asked for, since the page's map may hold further entries. With
    // no identifier chosen the loop does nothing.
    for (auto choice = options.identifiers.constBegin(); choice != options.identifiers.constEnd();
         ++choice)
        QCOMPARE(request.identifiers.value(choice.key()), choice.value());
}

// Drives a fresh editor through its widgets: fields first, then group, identifiers and export.
// QVERIFY cannot be used here, as it returns without a value, so a step that fails has to show up
// in the outcome.
TOutcome TestEquivalence::Run_Editor(const QString& group, const QStringList& choices,
                                     const QString& sdev, const QString& end,
                                     const QString& increment, const QString& kind,
                                     const QString& output)
{
    TOutcome outcome;
    // Whether the export was written is judged by the file's existence, so a leftover from an
    // earlier row would count as a success.
    QFile::remove(output);
    TStrovelEditor editor;
    editor.show();
    editor.Open_Budget_File(Fixture());
    QTabWidget* tabs = editor.findChild<QTabWidget*>(QStringLiteral("tab_widget"));

    tabs->setCurrentIndex(variables_tab);
    if (!sdev.isEmpty())
        Type_Into_Field(&editor, QStringLiteral("standard_deviation_field"), sdev);
    if (!end.isEmpty())
        Type_Into_Field(&editor, QStringLiteral("end_position_field"), end);
    if (!increment.isEmpty())
        Type_Into_Field(&editor, QStringLiteral("increment_field"), increment);

    tabs->setCurrentIndex(report_tab);
    QComboBox* chooser = editor.findChild<QComboBox*>(QStringLiteral("group_chooser"));
    // Returns the empty outcome, whose empty log makes the caller's comparison fail.
    if (!Pick_Entry(chooser, chooser->findText(group)))
        return outcome;
    TReportWidget* page = editor.findChild<TReportWidget*>(QStringLiteral("report_page"));
    TOptionEditorWidget* tree =
        editor.findChild<TOptionEditorWidget*>(QStringLiteral("report_tree"));
    for (const QString& choice : choices)
    {
        // Splits at the first "=": "Gauge=G1" gives "Gauge" and "G1". The second call has no end
        // index, so any later "=" stays in the identifier.
        const QString component = choice.section(QLatin1Char('='), 0, 0);
        const QString identifier = choice.section(QLatin1Char('='), 1);
        for (const TReportSection& section : page->Sections())
        {
            if (section.component_name != component)
                continue;
            // Only the first section of the component is used, and the loop stops after the pick,
            // which may change the report being walked.
            QComboBox* combo = Open_Identifier_Editor(tree, section.list_row);
            if (combo)
                Pick_Entry(combo, combo->findText(identifier));
            break;
        }
    }

    if (kind == QLatin1String("report"))
    {
        outcome.uc_line = page->Uc_Text();
        outcome.expanded_line = page->Expanded_Text();
    }
    else
    {
        // The name must be queued before the export starts, as the export asks for it while it
        // runs. The slots called below for a disabled button are found by name at run time, so
        // renaming one is not caught by the compiler.
        Dialog_Seam::Queue_File_Name(output);
        QPushButton* button = editor.findChild<QPushButton*>(kind == QLatin1String("csv")
                                                                 ? QStringLiteral("csv_button")
                                                                 : QStringLiteral("pdf_button"));
        // A page that shows a report it cannot export offers no export; asked
        // for all the same, the export must refuse as the companion does.
        if (button->isEnabled())
            QTest::mouseClick(button, Qt::LeftButton);
        else
            QMetaObject::invokeMethod(page, kind == QLatin1String("csv") ? "Generate_CSV"
                                                                         : "Generate_PDF");
        // An export refused before it asks for a name leaves this one queued, and the next row's
        // export would pick it up.
        Dialog_Seam::Clear_Queue();
    }
    // Read after the export, so that the lines it logged are included.
    outcome.log = editor.findChild<QPlainTextEdit*>(QStringLiteral("log_page"))->toPlainText();
    if (kind == QLatin1String("report"))
    {
        // the page shows the report with its ERR rows; an export of it is refused
        outcome.written = page->Sections().size() > 0 &&
                          !page->Uc_Text().endsWith(QStringLiteral("ERR")) &&
                          editor.findChild<QPushButton*>(QStringLiteral("csv_button"))->isEnabled();
    }
    else
    {
        outcome.written = QFile::exists(output);
        if (outcome.written)
            outcome.content = kind == QLatin1String("csv") ? Read_File(output) : Pdf_Text(output);
    }
    return outcome;
}

// Runs the report program with the options that match what Run_Editor types and picks. Its results
// come from four places: the log file, standard output, the exit status and the output file.
TOutcome TestEquivalence::Run_Companion(const QString& group, const QStringList& choices,
                                        const QString& sdev, const QString& end,
                                        const QString& increment, const QString& kind,
                                        const QString& output)
{
    TOutcome outcome;
    QFile::remove(output);
    const QString log = folder.filePath(QStringLiteral("companion.log"));
    // The log has the same name in each row; an old one would be read as this run's if the program
    // wrote none.
    QFile::remove(log);

    QStringList arguments{Fixture(), QStringLiteral("--group"), group, QStringLiteral("--log"),
                          log};
    // Each choice gets an option of its own and is passed whole, as "Gauge=G1"; the program does
    // the splitting.
    for (const QString& choice : choices)
        arguments << QStringLiteral("--identifier") << choice;
    if (!sdev.isEmpty())
        arguments << QStringLiteral("--sdev") << sdev;
    // the editor's fields hold what was typed, as the companion's options do
    if (!end.isEmpty())
        arguments << QStringLiteral("--end") << end;
    if (!increment.isEmpty())
        arguments << QStringLiteral("--increment") << increment;
    // The kind doubles as the option name: "csv" gives "--csv" followed by the path. A report
    // needs no option, as its result is read from standard output.
    if (kind != QLatin1String("report"))
        arguments << QStringLiteral("--") + kind << output;

    QProcess process;
    process.start(QStringLiteral(STROVEL_REPORT_BINARY), arguments);
    // A program that cannot start or runs past a minute gives the empty outcome, which cannot
    // match the editor's log.
    if (!process.waitForFinished(60000))
        return outcome;
    const QString out = QString::fromUtf8(process.readAllStandardOutput());

    QString log_text = QString::fromUtf8(Read_File(log));
    // The editor's page text has no line break after its last line, so one is cut here: "a\nb\n"
    // becomes "a\nb". Only one goes, so an extra blank line still counts as a difference.
    if (log_text.endsWith(QLatin1Char('\n')))
        log_text.chop(1);
    outcome.log = log_text;
    if (kind == QLatin1String("report"))
    {
        const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The lines are found by how they begin and kept whole, because they must equal the page's
        // texts to the letter. If a beginning occurs twice, the later line wins.
        for (const QString& line : lines)
        {
            if (line.startsWith(QLatin1String("Uc at length")))
                outcome.uc_line = line;
            if (line.startsWith(QLatin1String("U (")))
                outcome.expanded_line = line;
        }
        outcome.written = process.exitCode() == 0;
    }
    else
    {
        outcome.written = QFile::exists(output);
        // A file with a failing status, or status 0 without a file, adds a line that the editor's
        // log does not have, so the log comparison reports the mismatch.
        if (outcome.written != (process.exitCode() == 0))
            outcome.log += QStringLiteral("\n[exit status does not match the file]");
        if (outcome.written)
            outcome.content = kind == QLatin1String("csv") ? Read_File(output) : Pdf_Text(output);
    }
    return outcome;
}

// Creates the application object that widgets need before any test runs. The moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestEquivalence)
#include "tst_equivalence.moc"
