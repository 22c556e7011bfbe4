// The report and export commands of the main window, driven through the real
// window: a budget file opened as the user would, the group chosen on the
// report page, the exports asked for with its buttons and the file dialogs
// answered through the seam.

#include "budgetundostack.h"
#include "exportdata.h"
#include "groupcalculation.h"
#include "guitestsupport.h"
#include "optioneditor.h"
#include "reportwidget.h"
#include "seamanswers.h"
#include "strovel.h"
#include "stroveleditor.h"
#include "testsupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using Test_Support::Open_Identifier_Editor;
using Test_Support::Pick_Entry;
using Test_Support::Read_File;

namespace
{
// Positions of the pages in tab_widget, compared with its currentIndex(). If the window's pages
// are reordered, both numbers must follow, or the tests check the wrong page.
const int log_tab = 4;
const int report_tab = 3;

QString Fixture()
{
    // STROVEL_TEST_DATA has to expand to a plain string literal, since it is joined to the path as
    // adjacent literals at compile time.
    return QStringLiteral(STROVEL_TEST_DATA "/report_budget.strovel");
}

// A log line of short columns: each written column takes its 20 characters.
QString Line(const QStringList& columns)
{
    QString line;
    for (int i = 0; i < columns.size(); ++i)
    {
        // An empty first column still takes its 20 spaces, which indents the line, while a later
        // empty column is dropped and the next one moves left into its place. So {"", "Linear"}
        // gives 20 spaces and then "Linear" padded to 20, 40 characters in all. leftJustified()
        // pads but does not cut, so a text longer than 20 stays whole and pushes the rest to the
        // right.
        if (i == 0 || !columns.at(i).isEmpty())
            line += columns.at(i).leftJustified(20);
    }
    return line;
}

// Builds the log line of one report row in the column order of the report's header line. The Name
// column stays blank, which indents the row under its component. Sensitivity and divisor are fixed
// at 1 and the distribution at Normal, so this helper suits only rows with those settings.
QString Row_Line(const QString& unit_class, const QString& type, const QString& value,
                 const QString& source)
{
    return Line({QString(), unit_class, type, value, QStringLiteral("1.000000"),
                 QStringLiteral("Normal"), QStringLiteral("1.000000"), source});
}

// The variables page's list as the fixture leaves it: the reserved variables
// with the values of the fixture's measurement conditions, then its user
// variable, which has no value of its own.
TCalculationInput Fixture_Input(const QString& group, const QStringList& items,
                                const QString& gauge_identifier)
{
    TCalculationInput input;
    input.group_name = group;
    input.group_items = items;
    const struct
    {
        const char* name;
        double value;
    } reserved[] = {{"CTEm", 0.0115}, {"CTEc", 0.0}, {"CTEd", 0.0}, {"Sr", 0.0001}, {"Td", 0.5},
                    {"Tr", 1.0},      {"Tg", 0.0},   {"Sdev", 0.0}, {"Lc", 0.0},    {"L", 0.0}};
    // The last member is true for the reserved variables and false for the user variable added
    // after them.
    for (const auto& variable : reserved)
        input.variables.push_back({QLatin1String(variable.name), QString(), variable.value, true});
    // The 0.0 is only a placeholder. When Linked is calculated, Uprobe gets its value from the
    // Probe component, and the log then shows "Uprobe = 0.005000".
    input.variables.push_back({QStringLiteral("Uprobe"), QStringLiteral("Probe"), 0.0, false});
    // The same figure as CTEm in the table above; the two must be changed together.
    input.machine_expansion_coefficient = 0.0115;
    // The identifier is captured by value because the callback is called after this function has
    // returned. An empty answer means that the component keeps its own values, which the page
    // lists as "[Default]".
    input.selected_identifier = [gauge_identifier](const QString& component)
    { return component == QLatin1String("Gauge") ? gauge_identifier : QString(); };
    return input;
}

} // namespace

// Qt Test runs init() before and cleanup() after each test function, and does so again for each
// row of a _data function, so no row sees the window, folder or queued answers of another. The
// helpers are kept out of the private slots because Qt Test would otherwise run those without
// arguments as tests. Helpers that use QVERIFY return void, since the macro leaves the function
// with a bare return.
class TestWindowReport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void reportShowsRowsAndUc_data();
    void reportShowsRowsAndUc();
    void noSelectionClearsReport();
    void reportLogLines();
    void identifierChoiceReReports();
    void mixedUnitsRefuseReport();
    void conformityLinesAndMeasuredDeviation();

    void exportRangeRefused_data();
    void exportRangeRefused();
    void exportAsksForFile_data();
    void exportAsksForFile();
    void csvExportMatchesModel_data();
    void csvExportMatchesModel();
    void pdfExportWritesDocument();
    void exportOfMixedUnitsWritesNothing();
    void exportShowsAWaitCursor_data();
    void exportShowsAWaitCursor();
    void writeFailureIsLogged_data();
    void writeFailureIsLogged();

private:
    void Choose_Group(const QString& group);
    void Choose_Gauge_Identifier(const QString& identifier);
    QStringList Log_Lines() const;
    QStringList Tree_Rows() const;
    QComboBox* Chooser() const;
    TOptionEditorWidget* Tree() const;
    TReportWidget* Page() const;
    QTabWidget* Tabs() const;
    void Set_Field(const char* name, const QString& text);
    QPushButton* Button(const char* name) const;

    std::unique_ptr<TStrovelEditor> editor;
    std::unique_ptr<QTemporaryDir> folder;
};

void TestWindowReport::init()
{
    // The queue of dialog answers does not belong to the window or to this object, so an answer
    // left by an earlier test would be handed to the next dialog. It is emptied on both sides of
    // each test.
    Dialog_Seam::Clear_Queue();
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    editor = std::make_unique<TStrovelEditor>();
    editor->show();
    editor->Open_Budget_File(Fixture());
    // Confirms that the budget was really opened, so that a missing fixture fails here and not as
    // a puzzling mismatch in a later test.
    QCOMPARE(editor->File_Name(), Fixture());
    // Four entries: the one at index 0 that stands for no selection, and the groups Main, Linked
    // and Mixed.
    QCOMPARE(Chooser()->count(), 4);
}

void TestWindowReport::cleanup()
{
    // The window goes before the folder, so nothing in it can still be using a file when the
    // temporary folder is deleted.
    editor.reset();
    folder.reset();
    Dialog_Seam::Clear_Queue();
}

// This lookup and the ones below go by object name and widget type together. findChild() gives
// null if either differs, so renaming a widget in the window means changing the name here too.
QComboBox* TestWindowReport::Chooser() const
{
    return editor->findChild<QComboBox*>(QStringLiteral("group_chooser"));
}

TOptionEditorWidget* TestWindowReport::Tree() const
{
    return editor->findChild<TOptionEditorWidget*>(QStringLiteral("report_tree"));
}

TReportWidget* TestWindowReport::Page() const
{
    return editor->findChild<TReportWidget*>(QStringLiteral("report_page"));
}

QTabWidget* TestWindowReport::Tabs() const
{
    return editor->findChild<QTabWidget*>(QStringLiteral("tab_widget"));
}

QPushButton* TestWindowReport::Button(const char* name) const
{
    return editor->findChild<QPushButton*>(QLatin1String(name));
}

void TestWindowReport::Set_Field(const char* name, const QString& text)
{
    QLineEdit* field = editor->findChild<QLineEdit*>(QLatin1String(name));
    QVERIFY(field);
    // setText() does not emit editingFinished(), so the signal is raised by hand below.
    field->setText(text);
    // as leaving the field does: the page then stores the value in the budget
    emit field->editingFinished();
}

// Brings the report page to the front and picks the group by its visible text. The pick itself
// sets off the report, so callers read the tree, the texts and the log straight afterwards. A test
// that later finds the Log page in front therefore knows that the window switched to it.
void TestWindowReport::Choose_Group(const QString& group)
{
    Tabs()->setCurrentIndex(report_tab);
    QVERIFY(Pick_Entry(Chooser(), Chooser()->findText(group)));
}

// Needs a report that contains the Gauge component, so Choose_Group() has to come first. The row
// is looked up in the page's sections and not fixed, because it depends on how many rows the
// components above it take. Passing "[Default]" goes back to the component's own values.
void TestWindowReport::Choose_Gauge_Identifier(const QString& identifier)
{
    int gauge_row = -1;
    for (const TReportSection& section : Page()->Sections())
    {
        if (section.component_name == QLatin1String("Gauge"))
            gauge_row = section.list_row;
    }
    // Still -1 when no section is named Gauge; opening an editor on that row would make no sense.
    QVERIFY(gauge_row >= 0);
    QComboBox* combo = Open_Identifier_Editor(Tree(), gauge_row);
    QVERIFY(combo);
    QVERIFY(Pick_Entry(combo, combo->findText(identifier)));
}

QStringList TestWindowReport::Log_Lines() const
{
    const QString text =
        editor->findChild<QPlainTextEdit*>(QStringLiteral("log_page"))->toPlainText();
    // Splitting an empty string gives a list with one empty entry, not an empty list. Without this
    // case the isEmpty() checks on the log could not tell a blank log from one with lines.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// Each tree row as "description|value".
QStringList TestWindowReport::Tree_Rows() const
{
    QStringList rows;
    for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
    {
        // Component headings and their value rows are both top-level items, so one flat loop sees
        // them in display order. A heading has no text in column 6, which is why it appears as
        // "Probe|" in the expected lists.
        const QTreeWidgetItem* item = Tree()->topLevelItem(i);
        rows << item->text(0) + QLatin1Char('|') + item->text(6);
    }
    return rows;
}

void TestWindowReport::reportShowsRowsAndUc_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("uc");

    // At the end of the range, 1000 mm: 0.003 constant, 0.004 per metre, and no
    // expansion difference for the gauge's own coefficient.
    QTest::newRow("two components")
        << QStringLiteral("Main")
        << QStringList{QStringLiteral("Probe|"), QStringLiteral("Repeatability|0.003000"),
                       QStringLiteral("Scale|0.004000"), QStringLiteral("Gauge|"),
                       QStringLiteral("Expansion|0.000000")}
        << QStringLiteral("Uc at length 1000.000 mm: 0.0050 mm");
    // Uprobe stands for the whole probe, sqrt(0.003^2 + 0.004^2) = 0.005, and
    // is doubled; the probe's own rows are shown but stay out of Uc.
    QTest::newRow("user variable")
        << QStringLiteral("Linked")
        << QStringList{QStringLiteral("Probe|"), QStringLiteral("Repeatability|0.003000"),
                       QStringLiteral("Scale|0.004000"), QStringLiteral("Transfer|"),
                       QStringLiteral("Probe link|0.010000")}
        << QStringLiteral("Uc at length 1000.000 mm: 0.0100 mm");
}

void TestWindowReport::reportShowsRowsAndUc()
{
    QFETCH(QString, group);
    QFETCH(QStringList, rows);
    QFETCH(QString, uc);

    Choose_Group(group);
    QCOMPARE(Tree_Rows(), rows);
    QCOMPARE(Page()->Uc_Text(), uc);
    QVERIFY(Button("csv_button")->isEnabled());
    QVERIFY(Button("pdf_button")->isEnabled());
    // A successful report leaves the user on the report page; only a failure moves to the log.
    QCOMPARE(Tabs()->currentIndex(), report_tab);
}

void TestWindowReport::noSelectionClearsReport()
{
    Choose_Group(QStringLiteral("Main"));
    // Shows that the tree was filled first, so that the zero after the next pick really means it
    // was cleared.
    QCOMPARE(Tree()->topLevelItemCount(), 5);
    QVERIFY(Pick_Entry(Chooser(), 0));
    QCOMPARE(Tree()->topLevelItemCount(), 0);
    QVERIFY(Page()->Sections().empty());
    QVERIFY(!Button("csv_button")->isEnabled());
}

// Pins the whole log of one report, in order: the global variables, then each item of the group
// with its identifier and local variables, then the table. CTEd is missing from the global
// variables and appears as a local variable of the Gauge item, because its value depends on the
// identifier chosen there.
void TestWindowReport::reportLogLines()
{
    Choose_Group(QStringLiteral("Main"));
    const QString blank;
    const QStringList expected{
        QStringLiteral("Calculating data for group: Main"),
        Line({QStringLiteral("Global variables")}),
        Line({QStringLiteral("Variable"), QStringLiteral("CTEm"), QStringLiteral("0.011500")}),
        Line({QStringLiteral("Variable"), QStringLiteral("Sr"), QStringLiteral("0.000100")}),
        Line({QStringLiteral("Variable"), QStringLiteral("Td"), QStringLiteral("0.500000")}),
        Line({QStringLiteral("Variable"), QStringLiteral("Tr"), QStringLiteral("1.000000")}),
        Line({QStringLiteral("Variable"), QStringLiteral("Tg"), QStringLiteral("0.000000")}),
        Line({QStringLiteral("Variable"), QStringLiteral("Sdev"), QStringLiteral("0.000000")}),
        Line({QStringLiteral("Processing"), QStringLiteral("Probe")}),
        Line({QStringLiteral("Identifier"), QStringLiteral("[Default]")}),
        Line({QStringLiteral("Processing"), QStringLiteral("Gauge - Expansion")}),
        Line({QStringLiteral("Identifier"), QStringLiteral("[Default]")}),
        Line(
            {QStringLiteral("Local variable"), QStringLiteral("CTEd"), QStringLiteral("0.000000")}),
        Line({QStringLiteral("Generating report")}),
        Line({QStringLiteral("Reporting length"), QStringLiteral("1000.000")}),
        Line({QStringLiteral("Name"), QStringLiteral("Unit Type"),
              QStringLiteral("Expression Type"), QStringLiteral("Value"),
              QStringLiteral("Sensitivity"), QStringLiteral("Distribution"),
              QStringLiteral("Divisor"), QStringLiteral("Source")}),
        Line({QStringLiteral("Probe")}),
        Row_Line(QStringLiteral("Linear"), QStringLiteral("Constant"), QStringLiteral("0.003000"),
                 QStringLiteral("Repeatability")),
        Row_Line(QStringLiteral("Linear"), QStringLiteral("Length Dependent"),
                 QStringLiteral("0.004000"), QStringLiteral("Scale")),
        Line({QStringLiteral("Gauge")}),
        Line({blank, QStringLiteral("CTEd = 0.000000")}),
        Row_Line(QStringLiteral("Linear"), QStringLiteral("Length Dependent"),
                 QStringLiteral("0.000000"), QStringLiteral("Expansion")),
    };
    // The full lists are compared, so an extra, missing or moved line fails as well as a changed
    // one.
    QCOMPARE(Log_Lines(), expected);

    // every report starts from a cleared log
    Choose_Group(QStringLiteral("Linked"));
    QCOMPARE(Log_Lines().first(), QStringLiteral("Calculating data for group: Linked"));
    // When a component is calculated on behalf of a user variable, the variable's name follows it
    // in brackets.
    QVERIFY(Log_Lines().contains(
        Line({QStringLiteral("Processing"), QStringLiteral("Probe (Uprobe)")})));
    QVERIFY(Log_Lines().contains(Line({blank, QStringLiteral("Uprobe = 0.005000")})));
}

void TestWindowReport::identifierChoiceReReports()
{
    Choose_Group(QStringLiteral("Main"));
    // With nothing chosen the page answers with an empty string, although the log and the list
    // call the same state "[Default]".
    QCOMPARE(Page()->Selected_Identifier(QStringLiteral("Gauge")), QString());

    // G1 expands by 35.5 um/m/C against the machine's 11.5: CTEd = 0.024 mm/m/C,
    // times Td = 0.5 C over one metre gives 0.012 mm; Uc = sqrt(9 + 16 + 144) um.
    Choose_Gauge_Identifier(QStringLiteral("G1"));
    QCOMPARE(Page()->Selected_Identifier(QStringLiteral("Gauge")), QStringLiteral("G1"));
    QCOMPARE(Tree_Rows().last(), QStringLiteral("Expansion|0.012000"));
    QCOMPARE(Page()->Uc_Text(), QStringLiteral("Uc at length 1000.000 mm: 0.0130 mm"));
    // The first line is the heading again, so the new choice ran a complete report on a cleared
    // log and did not just add to the old lines.
    const QStringList lines = Log_Lines();
    QCOMPARE(lines.first(), QStringLiteral("Calculating data for group: Main"));
    QVERIFY(lines.contains(Line({QStringLiteral("Identifier"), QStringLiteral("G1")})));
    QVERIFY(lines.contains(Line(
        {QStringLiteral("Local variable"), QStringLiteral("CTEd"), QStringLiteral("0.024000")})));

    // Going back must restore the first figures exactly: 0 for the expansion and sqrt(9 + 16) = 5
    // um for Uc. A calculation that kept the 0.024 of G1 would fail here.
    Choose_Gauge_Identifier(QStringLiteral("[Default]"));
    QCOMPARE(Tree_Rows().last(), QStringLiteral("Expansion|0.000000"));
    QCOMPARE(Page()->Uc_Text(), QStringLiteral("Uc at length 1000.000 mm: 0.0050 mm"));
}

void TestWindowReport::mixedUnitsRefuseReport()
{
    Choose_Group(QStringLiteral("Mixed"));
    const QStringList lines = Log_Lines();
    QVERIFY(lines.size() >= 2);
    // The cause comes first and the summary last. Only the end of the log is checked, since
    // progress lines may stand before it.
    QCOMPARE(lines.at(lines.size() - 2),
             QStringLiteral("ERR:  Cannot mix linear and temperature expressions.  Use a variable "
                            "to combine un-related items"));
    QCOMPARE(lines.last(), QStringLiteral("ERR:  Cannot generate report data."));
    // After a refusal the chooser falls back to its empty entry and the page holds no sections, so
    // no export can be started from a report that does not exist.
    QCOMPARE(Tabs()->currentIndex(), log_tab);
    QCOMPARE(Chooser()->currentIndex(), 0);
    QCOMPARE(Tree()->topLevelItemCount(), 0);
    QVERIFY(Page()->Sections().empty());
    QVERIFY(!Button("csv_button")->isEnabled());
    QVERIFY(!Button("pdf_button")->isEnabled());
}

// Main: Uc = 5 µm at 1000 mm, every nu infinite, so U = 10 µm; T = 20 µm.
void TestWindowReport::conformityLinesAndMeasuredDeviation()
{
    TReportGroup tolerance;
    tolerance.has_tolerance = true;
    tolerance.tolerance_constant = 20.0;
    // The tolerance is set through the undo stack, as an edit of the budget, and before the group
    // is chosen, so that the report below already includes it. The constant 20.0 is in µm, as the
    // texts show, while the lengths are in mm.
    QVERIFY(editor->Undo_Stack().Change_Group_Tolerance(
        QStringLiteral("Main"), tolerance, TEditLocation::Groups(QStringLiteral("Main"))));
    Choose_Group(QStringLiteral("Main"));
    Page()->Complete_Chart();
    QCOMPARE(Page()->Expanded_Text(), QStringLiteral("U (k = 2) at length 1000.000 mm: 10 µm"));
    const QStringList lines = Page()->Conformity_Text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 4);
    // TUR is the tolerance over the expanded uncertainty, T / U = 20 / 10 = 2.0.
    QCOMPARE(lines.at(1), QStringLiteral("TUR at length 1000.000 mm: 2.0 (T = 20 µm, U = 10 µm)"));
    QVERIFY(lines.at(3).endsWith(QStringLiteral("±20 µm at length 1000.000 mm")));
    QVERIFY(Page()->Chart_Data().has_tolerance);

    // this report by a guard band: the lines and the chart follow
    Page()->Set_Decision_Rule_Choice(DECISION_GUARD_BAND);
    // With w = U the acceptance limits shrink to T - U = 20 - 10 = 10 µm on either side, which the
    // judgements below rely on.
    QVERIFY(Page()->Conformity_Text().contains(QStringLiteral("guard band w = U")));
    QCOMPARE(Page()->Chart_Data().decision_rule, int(DECISION_GUARD_BAND));
    // P = Phi(11/5) - Phi(-29/5) = 0.98610
    Page()->Judge_Measured(QStringLiteral("1000"), QStringLiteral("9"));
    // The limits lie (20 - 9) / 5 = 11/5 above and (-20 - 9) / 5 = -29/5 below the measured value,
    // in units of uc. The value is accepted because 9 is within 10.
    QCOMPARE(Page()->Measured_Text(),
             QStringLiteral("Measured deviation +9 µm at length 1000.000 mm: probability of "
                            "conformance 98.6 % (T = ±20 µm, uc = 5.0 µm); accepted under guard "
                            "band w = U: within the acceptance limits ±10.0 µm"));
    // -10.5 µm is still inside the tolerance of ±20 but outside the acceptance limits of ±10, so
    // only the guard band rejects it.
    Page()->Judge_Measured(QStringLiteral("1000"), QStringLiteral("-10.5"));
    QVERIFY(Page()->Measured_Text().contains(QStringLiteral("rejected under guard band w = U")));
    // Text that is not a number gives a message in place of a verdict.
    Page()->Judge_Measured(QStringLiteral("1000"), QStringLiteral("ten"));
    QVERIFY(Page()->Measured_Text().startsWith(QStringLiteral("Not judged: ")));
    // the group's own rule again, and the group's tolerance is untouched
    Page()->Set_Decision_Rule_Choice(-1);
    QVERIFY(Page()->Conformity_Text().contains(QStringLiteral("simple acceptance")));
    // Read from the document and not from the page: the rule chosen on the page applies to this
    // report alone, and -1 gives the decision back to the group.
    QCOMPARE(editor->Document().Groups().front().decision_rule, int(DECISION_SIMPLE_ACCEPTANCE));
}

// Start is left at the fixture's 0, so each row needs only an end and an increment. An end equal
// to the start is refused, not just one below it. From 0 to 1200 in steps of 10 is 121 lengths,
// which comes to 11 pages, and the last row shows that the page limit applies to CSV although a
// CSV file has no pages.
void TestWindowReport::exportRangeRefused_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("increment");
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QString>("message");

    QTest::newRow("end at start")
        << QStringLiteral("0") << QStringLiteral("50") << QByteArray("csv_button")
        << QStringLiteral("ERR:  Start and End position invalid.  0.000000  to  0.000000");
    QTest::newRow("end below start")
        << QStringLiteral("-10") << QStringLiteral("50") << QByteArray("pdf_button")
        << QStringLiteral("ERR:  Start and End position invalid.  0.000000  to  -10.000000");
    QTest::newRow("zero increment")
        << QStringLiteral("1000") << QStringLiteral("0") << QByteArray("csv_button")
        << QStringLiteral("ERR:  Increment cannot be zero or negative.  0.000000");
    QTest::newRow("negative increment")
        << QStringLiteral("1000") << QStringLiteral("-2.5") << QByteArray("pdf_button")
        << QStringLiteral("ERR:  Increment cannot be zero or negative.  -2.500000");
    QTest::newRow("eleven pages")
        << QStringLiteral("1200") << QStringLiteral("10") << QByteArray("pdf_button")
        << QStringLiteral("ERR:  Range and increment will create a 11 page report (maximum is 10)");
    QTest::newRow("eleven pages as CSV")
        << QStringLiteral("1200") << QStringLiteral("10") << QByteArray("csv_button")
        << QStringLiteral("ERR:  Range and increment will create a 11 page report (maximum is 10)");
}

void TestWindowReport::exportRangeRefused()
{
    QFETCH(QString, end);
    QFETCH(QString, increment);
    QFETCH(QByteArray, button);
    QFETCH(QString, message);

    Choose_Group(QStringLiteral("Main"));
    Set_Field("end_position_field", end);
    Set_Field("increment_field", increment);
    const QString target = folder->filePath(QStringLiteral("refused"));
    // An answer is queued although no dialog is expected. If one did open it would take this name,
    // and the count of pending names would drop to 0.
    Dialog_Seam::Queue_File_Name(target);

    QTest::mouseClick(Button(button.constData()), Qt::LeftButton);
    // The log holds the message alone, so the lines of the report made by Choose_Group() were
    // cleared first.
    QCOMPARE(Log_Lines(), QStringList{message});
    QCOMPARE(Tabs()->currentIndex(), log_tab);
    // refused before the file dialog
    QCOMPARE(Dialog_Seam::Pending_File_Names(), 1);
    QVERIFY(!QFile::exists(target));
}

void TestWindowReport::exportAsksForFile_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("filter");

    QTest::newRow("PDF") << QByteArray("pdf_button")
                         << QStringLiteral("Enter the name of the PDF to create")
                         << QStringLiteral("PDF Files (*.pdf)");
    QTest::newRow("CSV") << QByteArray("csv_button")
                         << QStringLiteral("Enter the name of the CSV to create")
                         << QStringLiteral("CSV files (*.csv)");
}

void TestWindowReport::exportAsksForFile()
{
    QFETCH(QByteArray, button);
    QFETCH(QString, caption);
    QFETCH(QString, filter);

    Choose_Group(QStringLiteral("Main"));
    const QString uc = Page()->Uc_Text();
    // An empty name is what a file dialog returns when the user cancels.
    Dialog_Seam::Queue_File_Name(QString());
    QTest::mouseClick(Button(button.constData()), Qt::LeftButton);

    // The queued answer was used up, so the dialog really was shown.
    QCOMPARE(Dialog_Seam::Pending_File_Names(), 0);
    const Dialog_Seam::TFileRequest request = Dialog_Seam::Last_File_Request();
    QCOMPARE(request.caption, caption);
    QCOMPARE(request.filter, filter);
    QCOMPARE(request.directory, editor->File_Directory());

    // cancelled: nothing written, nothing logged, the report left as it was
    QVERIFY(Log_Lines().isEmpty());
    QCOMPARE(Tabs()->currentIndex(), report_tab);
    QVERIFY(editor->Export_Data().Series().empty());
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files), QStringList());
    QCOMPARE(Page()->Uc_Text(), uc);
}

// The items are written out because the model layer is given them directly, while the window takes
// them from the group in the budget file. They must match the fixture. "Probe" names a whole
// component and "Gauge - Expansion" a single expression of one. Linked lists only Transfer, since
// Probe is brought in through Uprobe.
void TestWindowReport::csvExportMatchesModel_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("identifier");

    QTest::newRow("own values") << QStringLiteral("Main")
                                << QStringList{QStringLiteral("Probe"),
                                               QStringLiteral("Gauge - Expansion")}
                                << QString();
    QTest::newRow("chosen identifier")
        << QStringLiteral("Main")
        << QStringList{QStringLiteral("Probe"), QStringLiteral("Gauge - Expansion")}
        << QStringLiteral("G1");
    QTest::newRow("user variable")
        << QStringLiteral("Linked") << QStringList{QStringLiteral("Transfer")} << QString();
}

void TestWindowReport::csvExportMatchesModel()
{
    QFETCH(QString, group);
    QFETCH(QStringList, items);
    QFETCH(QString, identifier);

    Choose_Group(group);
    if (!identifier.isEmpty())
        Choose_Gauge_Identifier(identifier);
    const QString target = folder->filePath(QStringLiteral("budget.csv"));
    Dialog_Seam::Queue_File_Name(target);
    QTest::mouseClick(Button("csv_button"), Qt::LeftButton);
    QCOMPARE(Dialog_Seam::Pending_File_Names(), 0);
    // Checked for being non-empty first, because an empty log would also pass the search for
    // "ERR:" below.
    QVERIFY(!Log_Lines().isEmpty());
    QVERIFY(!Log_Lines().join(QLatin1Char('\n')).contains(QLatin1String("ERR:")));
    const QByteArray written = Read_File(target);

    // The same budget through the model layer alone, with the page's variables
    // written out by hand: what the command-line companion would write.
    TBudget budget;
    std::vector<TVariable> variables;
    std::vector<TReportGroup> groups;
    TUserInput input_data;
    QVERIFY(budget.Load_Budget(Fixture(), &variables, &groups, &input_data));
    TGroupCalculation calculation(budget);
    calculation.Calculate_Group(Fixture_Input(group, items, identifier));
    std::vector<double> lengths;
    QString error;
    // The test does not set the range fields, so these figures must equal the range in the
    // fixture: 0 to 1000 mm in steps of 250, five lengths with both ends included.
    QVERIFY(Export_Lengths(0.0, 1000.0, 250.0, &lengths, &error));
    TExportData data;
    // The order matters: the series are generated from the calculated group, Uc is combined from
    // the series, and the text is built from both before the bytes are taken.
    QVERIFY(calculation.Generate_Export(lengths, data));
    data.Calculate_Export_Uc();
    data.Build_Export_Text();
    // Compared byte for byte, so number format, separators and line ends all have to agree, not
    // just the values.
    QCOMPARE(written, data.CSV_Bytes(group));

    // and by hand: five lengths, Uc from 0.003 at 0 mm
    const QList<QByteArray> lines = written.split('\n');
    QVERIFY(lines.contains(QByteArray(",,Position (mm),0.000,250.000,500.000,750.000,1000.000")));
    // Only Main with its own values has these figures. With the length in metres, Uc = sqrt(3^2 +
    // (4 x length)^2) µm: at 250 mm sqrt(9 + 1) = 3.162278, at 500 mm sqrt(9 + 4) = 3.605551, and
    // at 1000 mm sqrt(9 + 16) = 5.
    if (group == QLatin1String("Main") && identifier.isEmpty())
    {
        QVERIFY(lines.contains(QByteArray(",,Combined,0.003000000,0.003162278,0.003605551,"
                                          "0.004242641,0.005000000")));
    }
}

void TestWindowReport::pdfExportWritesDocument()
{
    Choose_Group(QStringLiteral("Main"));
    const QString target = folder->filePath(QStringLiteral("budget.pdf"));
    Dialog_Seam::Queue_File_Name(target);
    QTest::mouseClick(Button("pdf_button"), Qt::LeftButton);
    QCOMPARE(Dialog_Seam::Pending_File_Names(), 0);
    QVERIFY(!Log_Lines().join(QLatin1Char('\n')).contains(QLatin1String("ERR:")));
    QVERIFY(Read_File(target).startsWith("%PDF"));
    // the page's export data is what the PDF was drawn from
    QCOMPARE(editor->Export_Data().Points().size(), std::size_t(5));

    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    // The skip comes after the checks that need no outside tool, so those still run on a machine
    // without pdfinfo and only the page count is left out.
    if (pdfinfo.isEmpty())
        QSKIP("pdfinfo is not installed");
    QProcess process;
    process.start(pdfinfo, {target});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QString info = QString::fromLocal8Bit(process.readAllStandardOutput());
    // definition and variables on page 1, the one data block with the
    // polynomial on page 2
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))), qPrintable(info));
}

void TestWindowReport::exportOfMixedUnitsWritesNothing()
{
    const QString target = folder->filePath(QStringLiteral("mixed.csv"));
    Dialog_Seam::Queue_File_Name(target);
    // Called directly because choosing Mixed on the page is refused and leaves both export buttons
    // disabled.
    editor->Generate_Export_Report(QStringLiteral("Mixed"));
    // Here the name has been asked for before the failure, unlike a refused range, which stops
    // ahead of the dialog. The units are only found to clash once the calculation runs, and the
    // file must not be created by then.
    QCOMPARE(Dialog_Seam::Pending_File_Names(), 0);
    const QStringList lines = Log_Lines();
    QVERIFY(lines.size() >= 2);
    QCOMPARE(lines.at(lines.size() - 2),
             QStringLiteral("ERR:  Cannot mix linear and temperature expressions.  Use a variable "
                            "to combine un-related items"));
    QCOMPARE(lines.last(), QStringLiteral("ERR:  Cannot generate export data."));
    QCOMPARE(Tabs()->currentIndex(), log_tab);
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files), QStringList());
}

// The flag selects how the test starts the export as well as whether a file is expected at the
// end.
void TestWindowReport::exportShowsAWaitCursor_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("written");
    QTest::newRow("written") << QStringLiteral("Main") << true;
    QTest::newRow("refused") << QStringLiteral("Mixed") << false;
}

void TestWindowReport::exportShowsAWaitCursor()
{
    QFETCH(QString, group);
    QFETCH(bool, written);

    // the cursor when the export's lines reach the Log page, at its end
    int shape_at_lines = -1;
    auto* log = editor->findChild<QPlainTextEdit*>(QStringLiteral("log_page"));
    QVERIFY(log);
    // Each change of the log overwrites the shape, so the last one counts. In the written case
    // Choose_Group() also fills the log, and the export's own lines then replace that reading.
    const QMetaObject::Connection watch =
        connect(log, &QPlainTextEdit::textChanged, this,
                [&shape_at_lines]()
                {
                    const QCursor* cursor = QApplication::overrideCursor();
                    shape_at_lines = cursor ? static_cast<int>(cursor->shape()) : -1;
                });
    const QString target = folder->filePath(QStringLiteral("export.csv"));
    Dialog_Seam::Queue_File_Name(target);
    if (written)
    {
        Choose_Group(group);
        QTest::mouseClick(Button("csv_button"), Qt::LeftButton);
    }
    else
    {
        // a group that cannot be reported has no export button to click
        editor->Generate_Export_Report(group);
    }
    // The lambda refers to a local variable, and the test object used as its context outlives this
    // function. Left connected, a change of the log during cleanup() would write to a variable
    // that is gone.
    disconnect(watch);

    QCOMPARE(QFileInfo::exists(target), written);
    QCOMPARE(shape_at_lines, static_cast<int>(Qt::WaitCursor));
    // A null pointer means that no override cursor remains, so the wait cursor was taken off again
    // after both success and failure.
    QVERIFY(!QApplication::overrideCursor());
}

void TestWindowReport::writeFailureIsLogged_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::newRow("PDF") << QByteArray("pdf_button");
    QTest::newRow("CSV") << QByteArray("csv_button");
}

void TestWindowReport::writeFailureIsLogged()
{
    QFETCH(QByteArray, button);

    // a regular file where the folder should be
    const QString blocker = folder->filePath(QStringLiteral("blocker"));
    {
        // The inner block closes the file before the export runs. A path that leads through a
        // regular file cannot be opened even by a user with full rights, so the failure does not
        // depend on folder permissions.
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a folder");
    }
    const QString target = blocker + (button == "pdf_button" ? QStringLiteral("/export.pdf")
                                                             : QStringLiteral("/export.csv"));

    Choose_Group(QStringLiteral("Main"));
    Dialog_Seam::Queue_File_Name(target);
    QTest::mouseClick(Button(button.constData()), Qt::LeftButton);
    QCOMPARE(Dialog_Seam::Pending_File_Names(), 0);

    const QStringList lines = Log_Lines();
    QVERIFY(!lines.isEmpty());
    const QString prefix =
        QStringLiteral("ERR:  Export not written to %1:  ").arg(QDir::toNativeSeparators(target));
    QVERIFY2(lines.last().startsWith(prefix), qPrintable(lines.last()));
    // Some reason must follow the prefix. Its wording comes from outside the test and may differ
    // between systems, so only its presence is checked.
    QVERIFY(lines.last().size() > prefix.size());
    QCOMPARE(Tabs()->currentIndex(), log_tab);
    // The blocker is still the only file, so the failed export left no partial or temporary file
    // beside it.
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files), QStringList{QStringLiteral("blocker")});
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestWindowReport)
#include "tst_window_report.moc"
