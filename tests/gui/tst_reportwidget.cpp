/*
 * Drives a TReportWidget the way a user and its host window would, and checks what the page shows,
 * stores and emits. Row, Value_Row and Section build report data by hand, and Fill_Report pushes
 * it through the page in a fixed order: clear, add the sections under a signal-blocking guard,
 * then work out the result lines. Each test gets its own page from init and finds child widgets by
 * object name, so those names are part of what is tested. Charts and Monte Carlo checks finish
 * later through the event loop, so the tests either wait for them or call the page's Complete
 * methods. Expected texts are worked out by hand from small numbers such as 0.003 and 0.004, which
 * combine to 0.005.
 */
#include "coverage.h"
#include "montecarlo.h"
#include "optioneditor.h"
#include "precondition.h"
#include "reportsummary.h"
#include "reportwidget.h"
#include "ucchartjob.h"

#include "guitestsupport.h"
#include "testsupport.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

// QTest::addColumn and QFETCH carry their values through QVariant, so a vector of sections has to
// be a registered metatype before the data functions below use it as a column type.
Q_DECLARE_METATYPE(std::vector<TReportSection>)

namespace
{
// Builds a row from its shown text and its number separately, so a test can make the two disagree,
// as in an ERR row with the value 0.0. The remaining fields get fixed rectangular Type B contents;
// a test that needs something else changes the returned row.
TReportRow Row(const QString& name, const QString& value_text, double value,
               const QString& type = QStringLiteral("Constant"))
{
    TReportRow row;
    row.name = name;
    row.expression_type_text = type;
    // Derived from the type text, so the flag and the shown type cannot differ in a row built
    // here. The match is exact: any text other than "Length Dependent" gives a row that is not
    // length dependent.
    row.length_dependent = type == QLatin1String("Length Dependent");
    row.expression = QStringLiteral("Sr/2");
    row.sensitivity_text = QStringLiteral("1.000000");
    row.distribution_text = QStringLiteral("Rectangular");
    row.distribution = DISTRIBUTION_RECTANGULAR;
    row.uncertainty_type_text = QStringLiteral("Type B");
    row.uncertainty_type = UNCERTAINTY_TYPE_B;
    row.divisor = 1.732051;
    row.value_text = value_text;
    row.value = value;
    // The text decides validity, not the number. "ERR" marks the row as not evaluated, and any
    // other text, even an empty one, leaves it valid.
    row.valid = value_text != QLatin1String("ERR");
    return row;
}

// The text is the value with six decimals, so 0.003 becomes "0.003000", while the value field
// keeps full precision. A value such as 0.0000195 therefore loses its last decimal in the table
// but still counts fully in the sums.
TReportRow Value_Row(const QString& name, double value,
                     const QString& type = QStringLiteral("Constant"))
{
    return Row(name, QString::number(value, 'f', 6), value, type);
}

// The identifier is stored as given, without a check against the list of choices. Tests use this
// to pass an empty, unlisted or differently cased identifier and see how the page falls back.
TReportSection Section(const QString& component, const QString& identifier,
                       const std::vector<TReportRow>& rows, bool is_variable = false)
{
    TReportSection section;
    section.component_name = component;
    section.identifier = identifier;
    // The order matters to the tests that use the arrow keys: [Default] is entry 0, SN1 is 1 and
    // SN2 is 2, so stepping to each in turn takes one key press. SN3 is last, which is where the
    // End key lands.
    section.identifiers = QStringList{QStringLiteral("[Default]"), QStringLiteral("SN1"),
                                      QStringLiteral("SN2"), QStringLiteral("SN3")};
    section.is_variable = is_variable;
    section.rows = rows;
    return section;
}

// Moves the chooser to the entry as the user would with the arrow keys, which
// activates each entry passed on the way.
void Choose_Entry(QComboBox* chooser, int index)
{
    // The index is read again after each key press, so the loops end when the chooser arrives. The
    // target must be an existing entry: for -1 the Up key stops at entry 0 and the second loop
    // would never finish.
    while (chooser->currentIndex() < index)
        QTest::keyClick(chooser, Qt::Key_Down);
    while (chooser->currentIndex() > index)
        QTest::keyClick(chooser, Qt::Key_Up);
}

using Test_Support::Open_Identifier_Editor;
} // namespace

// Test fixture in which the private slots are the tests. Qt Test calls them by name through the
// meta-object, and a slot whose name ends in _data supplies the table for the slot without that
// ending, so the two must be renamed together.
class TestReportWidget : public QObject
{
    Q_OBJECT

private slots:
    // Not tests themselves: Qt Test calls init before and cleanup after each test function, and
    // once more for each row of a data table. No state of the page carries over from one row to
    // the next.
    void init();
    void cleanup();

    void startsEmptyWithExportsDisabled();
    void choosingGroupEmitsCreateReport();
    void noSelectionClearsWithoutEmitting();
    void refreshFollowsChooser();
    void setGroupNamesKeepsOrDropsSelection_data();
    void setGroupNamesKeepsOrDropsSelection();
    void resetSelectionEmitsNothing();
    void addSectionShowsChooserAndRows_data();
    void addSectionShowsChooserAndRows();
    void sectionWithoutRowsAddsNothing();
    void sectionWithRowsNeedsChoices();
    void errRowsAreRedAndBlockExports();
    void reportUpdateBlocksTreeSignals();
    void showUc_data();
    void showUc();
    void identifierChoiceReReports_data();
    void identifierChoiceReReports();
    void identifierChoiceWithoutRefill();
    void exportButtonsSetKindAndEmit_data();
    void exportButtonsSetKindAndEmit();
    void exportsNeedAChosenGroup();
    void expandedLine_data();
    void expandedLine();
    void sharesOfUc();
    void variableSourceIsMarked();
    void sharesNotShown_data();
    void sharesNotShown();
    void overdueWarning_data();
    void overdueWarning();
    void chartFollowsReports();
    void chartNotDrawnForErr();
    void coverageProbabilityChooser();
    void noCoverageFactorBelowOneDegreeOfFreedom();
    void cmcOnceTheChartIsComplete();
    void monteCarloButtonNeedsAReport();
    void monteCarloRunsToCompletion();
    void monteCarloCancelLeavesThePageAsItWas();
    void monteCarloBelongsToItsReport();

private:
    QLabel* Label(const char* name) const { return page->findChild<QLabel*>(QLatin1String(name)); }
    QComboBox* Coverage() const
    {
        return page->findChild<QComboBox*>(QStringLiteral("coverage_chooser"));
    }
    // one rectangular contributor: its 95.45 % interval is +-1.653 u, not +-2 u
    void Fill_Rectangular_Report()
    {
        // The value is a standard uncertainty in mm, so 0.0003 is 0.3 µm and U at k = 2 is 0.60
        // µm. The Monte Carlo tests rely on this number in their expected texts.
        TReportRow scale = Value_Row(QStringLiteral("Scale"), 0.0003);
        Fill_Report({Section(QStringLiteral("Probe"), QString(), {scale})}, 100.0);
    }

    QComboBox* Chooser() const
    {
        return page->findChild<QComboBox*>(QStringLiteral("group_chooser"));
    }
    TOptionEditorWidget* Tree() const
    {
        return page->findChild<TOptionEditorWidget*>(QStringLiteral("report_tree"));
    }
    QPushButton* Button(const char* name) const
    {
        return page->findChild<QPushButton*>(QLatin1String(name));
    }
    // Demands that both buttons are enabled. It is not the opposite of Exports_Disabled: with just
    // one button enabled both helpers return false, so a test states the one it means.
    bool Exports_Enabled() const
    {
        const bool pdf = Button("pdf_button")->isEnabled();
        const bool csv = Button("csv_button")->isEnabled();
        return pdf && csv;
    }
    // Demands that both buttons are disabled, so a page that blocks one export and forgets the
    // other fails the check.
    bool Exports_Disabled() const
    {
        return !Button("pdf_button")->isEnabled() && !Button("csv_button")->isEnabled();
    }
    // Walks from the current entry to the named one, and each group passed on the way is activated
    // as well. The name has to be in the chooser, since findText gives -1 for an unknown one and
    // Choose_Entry cannot reach that.
    void Choose_Group(const QString& name) { Choose_Entry(Chooser(), Chooser()->findText(name)); }
    // What the main window does with each report: recalculate reading the
    // shown choices, then clear and refill the page.
    void Fill_Report(const std::vector<TReportSection>& sections, double length)
    {
        page->Clear_Report();
        {
            // The guard blocks the tree's signals while rows are added, so that filling the tree
            // is not taken for a user's choice. The inner braces end its life before Show_Uc runs.
            const TReportWidget::TReportUpdate update(page);
            for (const TReportSection& section : sections)
                page->Add_Section(section);
        }
        // Comes last because the result lines are worked out from the sections added above. A test
        // that adds sections without this call gets the rows but does not ask for a Uc line.
        page->Show_Uc(length);
    }

    // Owned by the fixture: created in init and deleted in cleanup. It has no parent widget, so
    // nothing else deletes it.
    TReportWidget* page = nullptr;
};

// Gives each test a shown page with two groups and nothing chosen. With the placeholder at entry
// 0, Gauges is entry 1 and Blocks is entry 2, which the tests count on when they step through the
// chooser.
void TestReportWidget::init()
{
    page = new TReportWidget();
    page->resize(900, 500);
    page->show();
    // Several tests check isVisible, which is true for a child only while its window is shown too.
    // Waiting here also keeps key and mouse events from being sent before the window is up.
    QVERIFY(QTest::qWaitForWindowExposed(page));
    page->Set_Group_Names({QStringLiteral("Gauges"), QStringLiteral("Blocks")});
}

// Deleting the page also drops the connections and spies' links made to it, so a lambda connected
// in one test cannot be called in the next.
void TestReportWidget::cleanup()
{
    delete page;
    page = nullptr;
}

// Fixes the state before any report: the placeholder and the two groups from init give three
// entries, the seven column headers are in place, and nothing can be exported.
void TestReportWidget::startsEmptyWithExportsDisabled()
{
    QVERIFY(Chooser());
    QVERIFY(Tree());
    QCOMPARE(Chooser()->itemText(0), QStringLiteral("<no selection>"));
    QCOMPARE(Chooser()->count(), 3);
    QCOMPARE(Tree()->columnCount(), 7);
    const QStringList headers{QStringLiteral("Description"), QStringLiteral("Identifier"),
                              QStringLiteral("Type"),        QStringLiteral("Expression"),
                              QStringLiteral("Sensitivity"), QStringLiteral("Distribution Type"),
                              QStringLiteral("Value")};
    for (int column = 0; column < headers.size(); ++column)
        QCOMPARE(Tree()->headerItem()->text(column), headers.at(column));
    QCOMPARE(Button("pdf_button")->text(), QStringLiteral("Export PDF"));
    QCOMPARE(Button("csv_button")->text(), QStringLiteral("Export CSV"));
    QVERIFY(Exports_Disabled());
    QCOMPARE(page->Uc_Text(), QString());
    // Plain text keeps names and units with characters such as < from being read as rich text in
    // the label.
    QCOMPARE(page->findChild<QLabel*>(QStringLiteral("uc_label"))->textFormat(), Qt::PlainText);
    // Kind 0 is PDF and 1 is CSV, as the table of the export button test shows, so a fresh page
    // starts at PDF.
    QCOMPARE(int(page->Export_Kind()), 0);
}

// The chooser reports each entry it lands on, not just the last one. Going from entry 0 to entry 2
// by arrow key therefore asks for two reports, in the order in which the groups were passed.
void TestReportWidget::choosingGroupEmitsCreateReport()
{
    QSignalSpy spy(page, &TReportWidget::Create_Report);
    Choose_Group(QStringLiteral("Blocks"));
    // passing Gauges on the way activates it too
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("Gauges"));
    QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("Blocks"));
    QCOMPARE(page->Group_Name(), QStringLiteral("Blocks"));
}

// Fills a complete report first, so the checks afterwards prove that going back to entry 0 removed
// something. The tree, the stored sections, the exports and the Uc line all have to go, and no
// report may be requested for the placeholder.
void TestReportWidget::noSelectionClearsWithoutEmitting()
{
    Choose_Group(QStringLiteral("Gauges"));
    Fill_Report({Section(QStringLiteral("Block"), QStringLiteral("SN1"),
                         {Value_Row(QStringLiteral("Flatness"), 0.003)})},
                0.0);
    QVERIFY(Exports_Enabled());
    const QString uc = page->Uc_Text();
    QVERIFY(!uc.isEmpty());

    QSignalSpy spy(page, &TReportWidget::Create_Report);
    Choose_Entry(Chooser(), 0);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(Tree()->topLevelItemCount(), 0);
    QVERIFY(page->Sections().empty());
    QVERIFY(Exports_Disabled());
    // no Uc line outlives its report
    QVERIFY(page->Uc_Text().isEmpty());
}

void TestReportWidget::refreshFollowsChooser()
{
    QSignalSpy spy(page, &TReportWidget::Create_Report);
    Fill_Report({Section(QStringLiteral("Block"), QString(),
                         {Value_Row(QStringLiteral("Flatness"), 0.003)})},
                0.0);
    // With the placeholder chosen, Refresh has no group to report, so it clears the rows filled
    // above instead of emitting.
    page->Refresh();
    QCOMPARE(spy.count(), 0);
    QCOMPARE(Tree()->topLevelItemCount(), 0);

    Choose_Group(QStringLiteral("Gauges"));
    // Choosing Gauges has already emitted once. Clearing the spy makes the count below belong to
    // Refresh alone.
    spy.clear();
    page->Refresh();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("Gauges"));
}

// Each row gives the new list of groups and what the chooser must show afterwards, starting from
// Blocks. Index 0 stands for the placeholder, so the first name in a list is at index 1.
void TestReportWidget::setGroupNamesKeepsOrDropsSelection_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("index");

    QTest::newRow("kept, moved") << QStringList{QStringLiteral("Angles"), QStringLiteral("Blocks"),
                                                QStringLiteral("Gauges")}
                                 << QStringLiteral("Blocks") << 2;
    QTest::newRow("renamed") << QStringList{QStringLiteral("Gauges"), QStringLiteral("Blocks 2")}
                             << QStringLiteral("<no selection>") << 0;
    QTest::newRow("removed") << QStringList{QStringLiteral("Gauges")}
                             << QStringLiteral("<no selection>") << 0;
    // Group names are matched with case: "blocks" is another group than "Blocks", so the selection
    // is dropped and not carried over.
    QTest::newRow("case differs") << QStringList{QStringLiteral("blocks")}
                                  << QStringLiteral("<no selection>") << 0;
    QTest::newRow("no groups") << QStringList() << QStringLiteral("<no selection>") << 0;
}

// Replacing the list keeps the selection by name. It must stay silent even when the selection
// falls back to the placeholder, since a signal here would start a report the user did not ask
// for.
void TestReportWidget::setGroupNamesKeepsOrDropsSelection()
{
    QFETCH(QStringList, names);
    QFETCH(QString, shown);
    QFETCH(int, index);

    Choose_Group(QStringLiteral("Blocks"));
    Fill_Report({Section(QStringLiteral("Block"), QString(),
                         {Value_Row(QStringLiteral("Flatness"), 0.003)})},
                0.0);
    // Both spies are created after the group was chosen and the report filled, so their counts
    // cover Set_Group_Names and nothing earlier.
    QSignalSpy report_spy(page, &TReportWidget::Create_Report);
    QSignalSpy export_spy(page, &TReportWidget::Create_Export_Report);

    page->Set_Group_Names(names);
    QCOMPARE(report_spy.count(), 0);
    QCOMPARE(export_spy.count(), 0);
    QCOMPARE(Chooser()->count(), names.size() + 1);
    QCOMPARE(Chooser()->itemText(0), QStringLiteral("<no selection>"));
    QCOMPARE(Chooser()->currentIndex(), index);
    QCOMPARE(Chooser()->currentText(), shown);
    // the report of a vanished group can no longer be exported under its name
    QCOMPARE(Exports_Enabled(), index != 0);
}

// Contrast with choosing entry 0 by hand: here the code changes the chooser from Blocks to the
// placeholder in one go, and no group passed over may request a report.
void TestReportWidget::resetSelectionEmitsNothing()
{
    Choose_Group(QStringLiteral("Blocks"));
    QSignalSpy spy(page, &TReportWidget::Create_Report);
    page->Reset_Selection();
    QCOMPARE(Chooser()->currentIndex(), 0);
    QCOMPARE(spy.count(), 0);
}

// Pairs the identifier stored in a section with the text its chooser must show. Anything not found
// exactly in the list is shown as [Default]; that covers an empty identifier, an unknown one and
// one that differs in case.
void TestReportWidget::addSectionShowsChooserAndRows_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("shown");

    QTest::newRow("listed") << QStringLiteral("SN2") << QStringLiteral("SN2");
    QTest::newRow("own values") << QString() << QStringLiteral("[Default]");
    QTest::newRow("not listed") << QStringLiteral("SN9") << QStringLiteral("[Default]");
    QTest::newRow("case differs") << QStringLiteral("sn2") << QStringLiteral("[Default]");
}

// Adds two sections so that the second one does not start at row 0, which tests list_row properly.
// The tree becomes Other, Noise, Block, Flatness, Drift, so Block's chooser is row 2 and its
// second item is row 4.
void TestReportWidget::addSectionShowsChooserAndRows()
{
    QFETCH(QString, identifier);
    QFETCH(QString, shown);

    TReportRow second =
        Value_Row(QStringLiteral("<b>Drift</b>"), 0.000125, QStringLiteral("Length Dependent"));
    // Markup in the name and the expression must come back unchanged from the tree, so it is
    // compared as literal text further down.
    second.expression = QStringLiteral("CTEd*<i>Td</i>");
    {
        const TReportWidget::TReportUpdate update(page);
        page->Add_Section(Section(QStringLiteral("Other"), QString(),
                                  {Value_Row(QStringLiteral("Noise"), 0.001)}));
        page->Add_Section(Section(QStringLiteral("Block"), identifier,
                                  {Value_Row(QStringLiteral("Flatness"), 0.003), second}));
    }

    TOptionEditorWidget* tree = Tree();
    QCOMPARE(tree->topLevelItemCount(), 5);
    QCOMPARE(page->Sections().size(), std::size_t(2));
    // A reference into the page's own sections. It is taken after both sections were added and is
    // used only while the page is left alone, because a later report would replace what it refers
    // to.
    const TReportSection& section = page->Sections().at(1);
    QCOMPARE(section.list_row, 2);
    QCOMPARE(section.identifier, identifier);
    // The stored identifier survives even when the chooser cannot show it: for SN9 the tree says
    // [Default] while the next report still gets SN9.
    QCOMPARE(page->Selected_Identifier(QStringLiteral("Block")), identifier);

    QTreeWidgetItem* chooser_row = tree->topLevelItem(2);
    QCOMPARE(tree->OptionName(2), QStringLiteral("Block"));
    QCOMPARE(tree->OptionValue(2), shown);
    // The choices travel with the row as a string list under Qt::UserRole in the Identifier
    // column. The check ties that role and column to the list in the section.
    QCOMPARE(chooser_row->data(1, Qt::UserRole).toStringList(), section.identifiers);
    // 75 is QFont::Bold on the weight scale of Qt 5. Chooser rows are bold and item rows are not,
    // which sets the components apart in the flat list.
    QCOMPARE(chooser_row->font(0).weight(), 75);
    for (int column = 2; column < 7; ++column)
        QCOMPARE(chooser_row->text(column), QString());

    QTreeWidgetItem* item = tree->topLevelItem(4);
    QVERIFY(!item->font(0).bold());
    const QStringList texts{QStringLiteral("<b>Drift</b>"),     QString(),
                            QStringLiteral("Length Dependent"), QStringLiteral("CTEd*<i>Td</i>"),
                            QStringLiteral("1.000000"),         QStringLiteral("Rectangular"),
                            QStringLiteral("0.000125")};
    for (int column = 0; column < texts.size(); ++column)
        QCOMPARE(item->text(column), texts.at(column));
    // item rows carry no choices and open no editor
    QVERIFY(!(item->flags() & Qt::ItemIsEditable));
    QVERIFY(Exports_Enabled());
}

// A section without rows is stored but gets no chooser row, so the tree rows and the stored
// sections do not run in parallel. Code that goes from a section to its tree row has to use
// list_row.
void TestReportWidget::sectionWithoutRowsAddsNothing()
{
    {
        const TReportWidget::TReportUpdate update(page);
        page->Add_Section(Section(QStringLiteral("Empty"), QStringLiteral("SN1"), {}));
        page->Add_Section(Section(QStringLiteral("Block"), QStringLiteral("SN3"),
                                  {Value_Row(QStringLiteral("Flatness"), 0.003)}));
    }

    QCOMPARE(Tree()->topLevelItemCount(), 2);
    QCOMPARE(page->Sections().size(), std::size_t(2));
    // -1 marks a section that has no row in the tree. It takes up no place, so the next section
    // starts at row 0.
    QCOMPARE(page->Sections().at(0).list_row, -1);
    QCOMPARE(page->Sections().at(1).list_row, 0);
    // the empty section still carries its identifier into the next report
    QCOMPARE(page->Selected_Identifier(QStringLiteral("Empty")), QStringLiteral("SN1"));
    QCOMPARE(page->Selected_Identifier(QStringLiteral("Missing")), QString());
}

// Rows need a chooser above them and a chooser needs at least one choice, so rows with an empty
// list of identifiers break a precondition of Add_Section. Rows may be empty, as the test before
// this one shows.
void TestReportWidget::sectionWithRowsNeedsChoices()
{
    TReportSection section =
        Section(QStringLiteral("Block"), QString(), {Value_Row(QStringLiteral("Flatness"), 0.1)});
    section.identifiers.clear();

    QCOMPARE(
        Test_Support::Violated_Precondition([this, &section]() { page->Add_Section(section); }),
        QStringLiteral("section.rows.empty() || !section.identifiers.isEmpty()"));
    // The precondition is checked before the tree is touched, so the refused section leaves no
    // half-added rows behind.
    QCOMPARE(Tree()->topLevelItemCount(), 0);
}

// One ERR row is enough to block both exports and turn the Uc line into ERR. The tree rows are
// Block, Flatness, Drift, Probe and Tip, so the ERR row is row 2.
void TestReportWidget::errRowsAreRedAndBlockExports()
{
    Choose_Group(QStringLiteral("Gauges"));
    Fill_Report(
        {Section(QStringLiteral("Block"), QString(),
                 {Value_Row(QStringLiteral("Flatness"), 0.003),
                  Row(QStringLiteral("Drift"), QStringLiteral("ERR"), 0.0)}),
         Section(QStringLiteral("Probe"), QString(), {Value_Row(QStringLiteral("Tip"), 0.002)})},
        250.0);

    QVERIFY(Exports_Disabled());
    const QColor red(255, 0, 0);
    QTreeWidgetItem* err_row = Tree()->topLevelItem(2);
    QCOMPARE(err_row->text(6), QStringLiteral("ERR"));
    for (int column = 0; column < 7; ++column)
    {
        // Each column of the ERR row is checked, and the brush style along with the colour: a
        // brush with style NoBrush would paint nothing whatever colour it holds.
        QCOMPARE(err_row->foreground(column).color(), red);
        QCOMPARE(err_row->foreground(column).style(), Qt::SolidPattern);
    }
    // Rows without an error keep the default brush, both the one beside the ERR row in the same
    // section and the one in the next section.
    QCOMPARE(Tree()->topLevelItem(1)->foreground(0).style(), Qt::NoBrush);
    QCOMPARE(Tree()->topLevelItem(4)->foreground(6).style(), Qt::NoBrush);
    QCOMPARE(page->Uc_Text(), QStringLiteral("Uc at length 250.000 mm: ERR"));

    // the next report without errors makes the exports available again
    Fill_Report({Section(QStringLiteral("Block"), QString(),
                         {Value_Row(QStringLiteral("Flatness"), 0.003)})},
                250.0);
    QVERIFY(Exports_Enabled());
}

// The guard has to put back the state it found, not simply unblock. With signals blocked
// beforehand they must still be blocked afterwards, otherwise a guard used inside an outer block
// would end that block too early.
void TestReportWidget::reportUpdateBlocksTreeSignals()
{
    Tree()->blockSignals(false);
    {
        const TReportWidget::TReportUpdate update(page);
        QVERIFY(Tree()->signalsBlocked());
    }
    QVERIFY(!Tree()->signalsBlocked());

    Tree()->blockSignals(true);
    {
        const TReportWidget::TReportUpdate update(page);
    }
    QVERIFY(Tree()->signalsBlocked());
    Tree()->blockSignals(false);
}

// Each row gives sections, a length in mm and the exact line. Uc is the root of the sum of squares
// over the rows that count, for example sqrt(0.003^2 + 0.004^2) = 0.0050, while the length is
// shown with three decimals.
void TestReportWidget::showUc_data()
{
    QTest::addColumn<std::vector<TReportSection>>("sections");
    QTest::addColumn<double>("length");
    QTest::addColumn<QString>("line");

    const QString linear = QStringLiteral("Constant");
    const QString dependent = QStringLiteral("Length Dependent");
    // Its value of 1.0 is far larger than the others, so counting it by mistake would change the
    // result from 0.0050 to about 1.0000 and could not go unnoticed.
    const TReportSection variable =
        Section(QStringLiteral("Probe"), QString(), {Value_Row(QStringLiteral("Tip"), 1.0)}, true);

    QTest::newRow("two rows") << std::vector<TReportSection>{Section(
                                     QStringLiteral("Block"), QString(),
                                     {Value_Row(QStringLiteral("A"), 0.003),
                                      Value_Row(QStringLiteral("B"), 0.004)})}
                              << 0.0 << QStringLiteral("Uc at length 0.000 mm: 0.0050 mm");
    // The sum runs over all counted sections, not per section, and the sign of -0.003 vanishes in
    // the square. The length 1234.5678 also shows the rounding to three decimals.
    QTest::newRow("constant and length dependent over sections")
        << std::vector<TReportSection>{Section(QStringLiteral("Block"), QString(),
                                               {Value_Row(QStringLiteral("A"), -0.003, linear)}),
                                       Section(QStringLiteral("Scale"), QString(),
                                               {Value_Row(QStringLiteral("B"), 0.004, dependent)})}
        << 1234.5678 << QStringLiteral("Uc at length 1234.568 mm: 0.0050 mm");
    QTest::newRow("variable rows left out")
        << std::vector<TReportSection>{variable, Section(QStringLiteral("Block"), QString(),
                                                         {Value_Row(QStringLiteral("A"), 0.003),
                                                          Value_Row(QStringLiteral("B"), 0.004)})}
        << 0.0 << QStringLiteral("Uc at length 0.000 mm: 0.0050 mm");
    QTest::newRow("ERR") << std::vector<TReportSection>{Section(QStringLiteral("Block"), QString(),
                                                                {Value_Row(QStringLiteral("A"),
                                                                           0.003)}),
                                                        Section(QStringLiteral("Scale"), QString(),
                                                                {Row(QStringLiteral("B"),
                                                                     QStringLiteral("ERR"), 0.0)})}
                         << 250.0 << QStringLiteral("Uc at length 250.000 mm: ERR");
    // A copy, so the ERR row added here does not reach the other data rows that use the variable
    // section.
    TReportSection variable_err = variable;
    variable_err.rows.push_back(Row(QStringLiteral("Wear"), QStringLiteral("ERR"), 0.0));
    QTest::newRow("ERR of a variable left out")
        << std::vector<TReportSection>{variable_err,
                                       Section(QStringLiteral("Block"), QString(),
                                               {Value_Row(QStringLiteral("A"), 0.003)})}
        << 10.0 << QStringLiteral("Uc at length 10.000 mm: 0.0030 mm");
    // With just a variable section there is nothing to sum, and Uc is a plain 0.0000 mm. No value
    // in µm follows, unlike for a small Uc that merely rounds to zero.
    QTest::newRow("no rows") << std::vector<TReportSection>{variable} << 5.5
                             << QStringLiteral("Uc at length 5.500 mm: 0.0000 mm");
    // four decimals show 31.7 nm as 0.0000 mm: two digits follow in µm
    QTest::newRow("tens of nanometres")
        << std::vector<TReportSection>{Section(QStringLiteral("Gauge"), QString(),
                                               {Value_Row(QStringLiteral("A"), 0.000025),
                                                Value_Row(QStringLiteral("B"), 0.0000195)})}
        << 50.0 << QStringLiteral("Uc at length 50.000 mm: 0.0000 mm (0.032 µm)");
    // 0.000053 mm rounds to 0.0001 mm, which is not zero but has a single digit left. The value in
    // µm is added here as well, so the addition depends on the digits lost and not on a shown
    // zero.
    QTest::newRow("one digit shown")
        << std::vector<TReportSection>{Section(QStringLiteral("Gauge"), QString(),
                                               {Value_Row(QStringLiteral("A"), 0.000053)})}
        << 50.0 << QStringLiteral("Uc at length 50.000 mm: 0.0001 mm (0.053 µm)");
}

// The length is passed on for the text alone: the row values are already fixed, so changing the
// length does not change Uc here.
void TestReportWidget::showUc()
{
    QFETCH(std::vector<TReportSection>, sections);
    QFETCH(double, length);
    QFETCH(QString, line);

    Fill_Report(sections, length);
    QCOMPARE(page->Uc_Text(), line);
}

// Both ways of picking an entry end in the same report but close the editor differently, so the
// same steps are run for each.
void TestReportWidget::identifierChoiceReReports_data()
{
    QTest::addColumn<bool>("through_popup");
    QTest::newRow("arrow key") << false;
    QTest::newRow("drop-down list") << true;
}

// Checks the hardest case of a choice: the report is cleared and refilled from inside the signal
// of the editor that belongs to the old rows. The page must neither lose the new choice nor touch
// the deleted editor, and must ask for exactly one report per pick.
void TestReportWidget::identifierChoiceReReports()
{
    QFETCH(bool, through_popup);

    // Stands in for the main window: it reads the choice back through
    // Selected_Identifier, then clears and refills the page while the
    // chooser's own editor is still delivering its signal.
    QStringList reported_identifiers;
    // The page is also the context object, so the connection ends with it. A QCOMPARE that fails
    // inside the lambda leaves just the lambda; the test function itself goes on to its next
    // check.
    connect(page, &TReportWidget::Create_Report, page,
            [&](const QString& group)
            {
                QCOMPARE(group, QStringLiteral("Gauges"));
                const QString identifier = page->Selected_Identifier(QStringLiteral("Block"));
                reported_identifiers.append(identifier);
                Fill_Report({Section(QStringLiteral("Probe"), QString(),
                                     {Value_Row(QStringLiteral("Tip"), 0.004)}, true),
                             Section(QStringLiteral("Block"), identifier,
                                     {Value_Row(QStringLiteral("Flatness"), 0.003),
                                      Value_Row(QStringLiteral("Drift"), 0.004)})},
                            100.0);
            });
    Choose_Group(QStringLiteral("Gauges"));
    QCOMPARE(reported_identifiers, QStringList{QString()});
    // Probe takes rows 0 and 1, so Block's chooser is at row 2. Each refill builds the same
    // layout, which is why the row number can be reused in the loop.
    const int block_row = page->Sections().at(1).list_row;
    QCOMPARE(block_row, 2);

    // Picked in list order, so that each is one arrow key away from the one before. A choice
    // further off would activate the entries in between and add more reports to the list checked
    // at the end.
    const QStringList choices{QStringLiteral("SN1"), QStringLiteral("SN2")};
    for (const QString& choice : choices)
    {
        // Opened anew for each choice, because the refill of the previous round replaced the rows
        // and their editor.
        QComboBox* combo = Open_Identifier_Editor(Tree(), block_row);
        QVERIFY(combo);
        // A QPointer turns null when the object is deleted, so it can show later that the editor
        // is gone. A plain pointer could not tell.
        QPointer<QComboBox> old_editor(combo);
        const int choice_index = combo->findText(choice);
        if (through_popup)
        {
            // picking in the open drop-down closes it and then reports the pick
            combo->showPopup();
            QAbstractItemView* list = combo->view();
            // The list is a window of its own and has to be exposed before a key press sent to it
            // is sure to arrive.
            QVERIFY(QTest::qWaitForWindowExposed(list->window()));
            list->setCurrentIndex(list->model()->index(choice_index, 0));
            QTest::keyClick(list, Qt::Key_Return);
            QVERIFY(!list->isVisible());
        }
        else
        {
            Choose_Entry(combo, choice_index);
        }

        // Checked straight after the pick, without running the event loop, so the report must
        // already have been made during the key press.
        QCOMPARE(reported_identifiers.last(), choice);
        QCOMPARE(page->Selected_Identifier(QStringLiteral("Block")), choice);
        QCOMPARE(page->Sections().size(), std::size_t(2));
        QCOMPARE(Tree()->topLevelItemCount(), 5);
        QCOMPARE(Tree()->OptionValue(block_row), choice);
        // Unchanged by the choice: the rows 0.003 and 0.004 give 0.0050, and Tip's 0.004 belongs
        // to a variable section and is left out.
        QCOMPARE(page->Uc_Text(), QStringLiteral("Uc at length 100.000 mm: 0.0050 mm"));
        QVERIFY(Exports_Enabled());

        // the editor of the old report goes away; the new report stays intact
        QCoreApplication::processEvents();
        // processEvents does not handle deferred deletes, so they are sent explicitly. Without
        // this the old editor could still exist at the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(old_editor.isNull());
        QCOMPARE(Tree()->topLevelItemCount(), 5);
        QCOMPARE(Tree()->OptionValue(block_row), choice);
        QCOMPARE(page->Selected_Identifier(QStringLiteral("Block")), choice);
    }
    // The full list, not just its last entry: one empty identifier for the first report, then one
    // per pick. A repeated signal would show up here as a double entry.
    QCOMPARE(reported_identifiers,
             (QStringList{QString(), QStringLiteral("SN1"), QStringLiteral("SN2")}));
}

// Only a spy listens here, so nobody refills the page. The chosen identifier has to be stored by
// the page itself and shown in the tree, without relying on a new report to write it.
void TestReportWidget::identifierChoiceWithoutRefill()
{
    Choose_Group(QStringLiteral("Gauges"));
    Fill_Report({Section(QStringLiteral("Block"), QString(),
                         {Value_Row(QStringLiteral("Flatness"), 0.003)})},
                0.0);
    QSignalSpy spy(page, &TReportWidget::Create_Report);

    QComboBox* combo = Open_Identifier_Editor(Tree(), 0);
    QVERIFY(combo);
    // End jumps from [Default] straight to SN3, so a single change is reported. The arrow keys
    // would pass SN1 and SN2 and report those too.
    QTest::keyClick(combo, Qt::Key_End);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("Gauges"));
    QCOMPARE(page->Selected_Identifier(QStringLiteral("Block")), QStringLiteral("SN3"));
    QCOMPARE(Tree()->OptionValue(0), QStringLiteral("SN3"));
}

// Maps each button to the number of its export kind. The test uses 1 - kind for the other one,
// which works as long as there are exactly the kinds 0 and 1.
void TestReportWidget::exportButtonsSetKindAndEmit_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("kind");
    QTest::newRow("PDF") << QStringLiteral("pdf_button") << 0;
    QTest::newRow("CSV") << QStringLiteral("csv_button") << 1;
}

// The receiver of Create_Export_Report is given the group name alone, so the kind has to be read
// from Export_Kind. It is kept on the page and changes with each click.
void TestReportWidget::exportButtonsSetKindAndEmit()
{
    QFETCH(QString, button);
    QFETCH(int, kind);

    Choose_Group(QStringLiteral("Blocks"));
    Fill_Report({Section(QStringLiteral("Block"), QString(),
                         {Value_Row(QStringLiteral("Flatness"), 0.003)})},
                0.0);
    // start from the other kind so that the click must change it
    QTest::mouseClick(Button(kind == 0 ? "csv_button" : "pdf_button"), Qt::LeftButton);
    QCOMPARE(int(page->Export_Kind()), 1 - kind);

    // Created after the click on the other button, so the single emission counted below belongs to
    // the button under test.
    QSignalSpy export_spy(page, &TReportWidget::Create_Export_Report);
    QSignalSpy report_spy(page, &TReportWidget::Create_Report);
    QTest::mouseClick(page->findChild<QPushButton*>(button), Qt::LeftButton);
    QCOMPARE(int(page->Export_Kind()), kind);
    QCOMPARE(export_spy.count(), 1);
    QCOMPARE(export_spy.at(0).at(0).toString(), QStringLiteral("Blocks"));
    QCOMPARE(report_spy.count(), 0);
}

void TestReportWidget::exportsNeedAChosenGroup()
{
    // a report filled while no group is chosen (a failed report) must not
    // export a group called "<no selection>"
    Fill_Report({Section(QStringLiteral("Block"), QString(),
                         {Value_Row(QStringLiteral("Flatness"), 0.003)})},
                0.0);
    QSignalSpy spy(page, &TReportWidget::Create_Export_Report);
    QTest::mouseClick(Button("csv_button"), Qt::LeftButton);
    QCOMPARE(spy.count(), 0);
    // The kind is still PDF although the CSV button was clicked, so a click without a group leaves
    // the page's state alone and does not just hold back the signal.
    QCOMPARE(int(page->Export_Kind()), 0);
}

namespace
{
// A one-component group calculated for the chart's job.
struct TChartBudget
{
    // Must be declared before calculation, which is built from it: members are initialized in the
    // order of their declaration.
    TBudget budget;
    TGroupCalculation calculation{budget};

    TChartBudget()
    {
        budget.Add_Component(QStringLiteral("Block"));
        budget.Add_Item(QStringLiteral("Block"), QStringLiteral("Flatness"));
        // A local copy is edited and handed back with Update_Item, which finds the component by
        // its index. The budget must be complete before Calculate_Group runs at the end of the
        // constructor.
        TComponentItem item = budget.Find_Item(QStringLiteral("Block"), QStringLiteral("Flatness"));
        item.expression = QStringLiteral("0.002 + 0.000001*L");
        budget.Update_Item(budget.Component_Index(QStringLiteral("Block")), item);
        TCalculationInput input;
        input.group_name = QStringLiteral("Gauges");
        input.group_items = QStringList{QStringLiteral("Block")};
        // L is the variable in the item's expression. The expression gives 0.002 mm at L = 0 and
        // 0.0025 mm at L = 500, the value the chart tests put in their report at length 500.
        input.variables = {TCalculationVariable{QStringLiteral("L"), QString(), 0.0, true}};
        calculation.Calculate_Group(input);
    }

    // Each call makes a new job over the same budget and calculation, and the caller owns it until
    // Start_Chart takes it over. The default range from 0 to 500 in steps of 10 has 51 lengths; an
    // end of 300 gives 31.
    std::unique_ptr<TUcChartJob> Job(double end = 500.0) const
    {
        return std::unique_ptr<TUcChartJob>(
            new TUcChartJob(budget, calculation, TUcChartRange{0.0, end, 10.0, end}));
    }
};

// Uses the C locale, so the month names are English whatever the machine is set to. Dates come out
// like "Jan 8 2016", the form the overdue test uses for its fixed date.
QString Date_Text(const QDate& date)
{
    return QLocale::c().toString(date, QStringLiteral("MMM d yyyy"));
}
} // namespace

// Pairs the Uc line with the expanded line made from the same rows. U is 2 × 0.005 = 0.010 mm,
// shown as 10 µm, while a temperature stays in °C with two significant digits.
void TestReportWidget::expandedLine_data()
{
    QTest::addColumn<bool>("temperature");
    QTest::addColumn<bool>("err");
    QTest::addColumn<QString>("uc");
    QTest::addColumn<QString>("expanded");

    QTest::newRow("linear") << false << false
                            << QStringLiteral("Uc at length 250.000 mm: 0.0050 mm")
                            << QStringLiteral("U (k = 2) at length 250.000 mm: 10 µm");
    QTest::newRow("temperature") << true << false
                                 << QStringLiteral("Uc at length 250.000 mm: 0.0050 °C")
                                 << QStringLiteral("U (k = 2) at length 250.000 mm: 0.010 °C");
    QTest::newRow("ERR") << false << true << QStringLiteral("Uc at length 250.000 mm: ERR")
                         << QStringLiteral("U (k = 2) at length 250.000 mm: ERR");
}

// Both lines come from the same Show_Uc call and have to agree about the unit and about ERR: one
// item that cannot be evaluated turns both into ERR.
void TestReportWidget::expandedLine()
{
    QFETCH(bool, temperature);
    QFETCH(bool, err);
    QFETCH(QString, uc);
    QFETCH(QString, expanded);

    std::vector<TReportRow> rows{Value_Row(QStringLiteral("Flatness"), 0.003),
                                 Value_Row(QStringLiteral("Parallelism"), 0.004)};
    if (err)
        rows.push_back(Row(QStringLiteral("Broken"), QStringLiteral("ERR"), 0.0));
    // the unit comes from the group's items, not from a variable section
    for (TReportRow& row : rows)
        row.temperature = temperature;
    // The variable section comes first, so taking the unit from the first row found would give the
    // wrong result in the temperature case. Its value of 1.0 would also swamp the 0.0050 if it
    // were counted.
    Fill_Report(
        {Section(QStringLiteral("Link"), QString(), {Value_Row(QStringLiteral("V"), 1.0)}, true),
         Section(QStringLiteral("Block"), QString(), rows)},
        250.0);

    QCOMPARE(page->Uc_Text(), uc);
    QCOMPARE(page->Expanded_Text(), expanded);
    QLabel* label = page->findChild<QLabel*>(QStringLiteral("expanded_label"));
    QVERIFY(label);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    // no line outlives the report it was worked out for
    page->Clear_Report();
    QVERIFY(page->Uc_Text().isEmpty());
    QVERIFY(page->Expanded_Text().isEmpty());
}

// The same component can appear twice in a report, once as the source of a variable and once as a
// counted section. The two look alike, so the source is marked by text, italics and tooltips, and
// the mark must not spread to the counted one.
void TestReportWidget::variableSourceIsMarked()
{
    Choose_Group(QStringLiteral("Gauges"));
    // the probe is reported, and also gives Uprobe its value for another item
    TReportSection source =
        Section(QStringLiteral("Probe"), QString(), {Value_Row(QStringLiteral("Form"), 0.3)}, true);
    // The name appears in the Type column and in the tooltip of the chooser row, so the reader can
    // see which variable the section feeds.
    source.variable_name = QStringLiteral("Uprobe");
    Fill_Report(
        {source,
         Section(QStringLiteral("Probe"), QString(), {Value_Row(QStringLiteral("Form"), 0.3)}),
         Section(QStringLiteral("Link"), QString(), {Value_Row(QStringLiteral("V"), 0.4)})},
        100.0);

    // tree: Probe chooser (source), Form, Probe chooser, Form, Link chooser, V
    const QTreeWidgetItem* marked = Tree()->topLevelItem(0);
    QCOMPARE(marked->text(0), QStringLiteral("Probe"));
    QCOMPARE(marked->text(2), QStringLiteral("Source of Uprobe, not counted in Uc"));
    QVERIFY(marked->font(2).italic());
    QVERIFY(marked->toolTip(0).contains(QStringLiteral("Uprobe")));
    QVERIFY(Tree()->topLevelItem(1)->font(0).italic());
    QVERIFY(Tree()->topLevelItem(1)->toolTip(6).contains(QStringLiteral("not counted in Uc")));
    // the counted sections carry no mark
    for (int row : {2, 3, 4, 5})
    {
        QVERIFY(!Tree()->topLevelItem(row)->text(2).startsWith(QStringLiteral("Source")));
        QVERIFY(!Tree()->topLevelItem(row)->font(0).italic());
    }
    // sqrt(0.3^2 + 0.4^2): the source's row is not in it
    QCOMPARE(page->Uc_Text(), QStringLiteral("Uc at length 100.000 mm: 0.5000 mm"));
}

// A share is the square of a row's value over Uc squared: 0.003^2 / 0.005^2 = 9 / 25 = 36 %, and
// 16 / 25 = 64 % for 0.004. Shares are shown as tooltips on the Value column and kept as data for
// the contribution view.
void TestReportWidget::sharesOfUc()
{
    Choose_Group(QStringLiteral("Gauges"));
    Fill_Report(
        {Section(QStringLiteral("Link"), QString(), {Value_Row(QStringLiteral("V"), 1.0)}, true),
         Section(QStringLiteral("Block"), QStringLiteral("SN1"),
                 {Value_Row(QStringLiteral("Flatness"), 0.003),
                  Value_Row(QStringLiteral("Parallelism"), 0.004)}),
         Section(QStringLiteral("Probe"), QString(), {Value_Row(QStringLiteral("Form"), 0.0)})},
        100.0);

    // tree: Link chooser, V, Block chooser, Flatness, Parallelism, Probe chooser, Form
    QCOMPARE(Tree()->columnCount(), 7);
    // a variable's row has no share: it says it is not counted
    QVERIFY(!Tree()->topLevelItem(1)->toolTip(6).contains(QStringLiteral("Share")));
    QVERIFY(Tree()->topLevelItem(1)->toolTip(6).contains(QStringLiteral("not counted in Uc")));
    QCOMPARE(Tree()->topLevelItem(3)->toolTip(6), QStringLiteral("Share of Uc²: 36.0 %"));
    QCOMPARE(Tree()->topLevelItem(4)->toolTip(6), QStringLiteral("Share of Uc²: 64.0 %"));
    // A row of zero still counts as a contributor with a share of 0.0 %. It is one of the three
    // contributions below, unlike the variable's row, which has no share.
    QCOMPARE(Tree()->topLevelItem(6)->toolTip(6), QStringLiteral("Share of Uc²: 0.0 %"));
    QCOMPARE(Tree()->topLevelItem(4)->toolTip(5), QString());

    const TContributionData& data = page->Contribution_Data();
    QCOMPARE(data.length, 100.0);
    QCOMPARE(data.contributions.size(), std::size_t(3));
    // Contributions are sorted by size, so Parallelism with 64 % comes before Flatness although it
    // was added after it.
    QCOMPARE(Contribution_Label(data.contributions.front()), QStringLiteral("Block - Parallelism"));
    double sum = 0.0;
    for (const TContribution& contribution : data.contributions)
        sum += contribution.share;
    // Compared with a tolerance, because the shares are rounded quotients and their sum need not
    // be exactly 1.
    QVERIFY(qAbs(sum - 1.0) < 1e-12);

    page->Clear_Report();
    QVERIFY(page->Contribution_Data().contributions.empty());
    // Empty after clearing: without a report there is nothing to explain. The reason is set when a
    // report exists but has no shares, as the next test shows.
    QVERIFY(page->Contribution_Data().empty_reason.isEmpty());
}

// Two cases without shares: an item that cannot be evaluated leaves Uc unknown, and a Uc of zero
// would mean dividing by zero. Each has its own text so the reader can tell them apart.
void TestReportWidget::sharesNotShown_data()
{
    QTest::addColumn<std::vector<TReportSection>>("sections");
    QTest::addColumn<QString>("reason");

    QTest::newRow("ERR") << std::vector<TReportSection>{Section(
                                QStringLiteral("Block"), QString(),
                                {Value_Row(QStringLiteral("Flatness"), 0.003),
                                 Row(QStringLiteral("Broken"), QStringLiteral("ERR"), 0.0)})}
                         << QStringLiteral(
                                "No shares: an item of the report cannot be evaluated (ERR).");
    QTest::newRow("Uc zero") << std::vector<TReportSection>{Section(
                                    QStringLiteral("Block"), QString(),
                                    {Value_Row(QStringLiteral("Flatness"), 0.0)})}
                             << QStringLiteral("No shares: Uc is zero at this length.");
}

void TestReportWidget::sharesNotShown()
{
    QFETCH(std::vector<TReportSection>, sections);
    QFETCH(QString, reason);
    Fill_Report(sections, 0.0);
    QVERIFY(page->Contribution_Data().contributions.empty());
    QCOMPARE(page->Contribution_Data().empty_reason, reason);
    // Row 1 is the Flatness row, which is valid in both cases. Even so it shows no share, since
    // the whole Uc is missing or zero.
    QCOMPARE(Tree()->topLevelItem(1)->toolTip(6), QString());
}

// An empty tooltip means that no warning is expected. The day itself is still in time: the warning
// starts the day after the due date, and a text that is not a date gives none.
void TestReportWidget::overdueWarning_data()
{
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("tooltip");

    const QDate today = QDate::currentDate();
    QTest::newRow("past")
        << Date_Text(today.addDays(-1))
        << QStringLiteral("Calibration due since %1").arg(Date_Text(today.addDays(-1)));
    QTest::newRow("long past") << QStringLiteral("Jan 8 2016")
                               << QStringLiteral("Calibration due since Jan 8 2016");
    QTest::newRow("today") << Date_Text(today) << QString();
    QTest::newRow("future") << Date_Text(today.addYears(1)) << QString();
    QTest::newRow("unparsable") << QStringLiteral("<b>soon</b>") << QString();
    QTest::newRow("none") << QString() << QString();
}

// The due dates reach the page through a callback, so the test can supply them and record which
// ones were asked for. Only Block's SN2 gets the date under test, which shows that the warning
// goes to the right component.
void TestReportWidget::overdueWarning()
{
    QFETCH(QString, due);
    QFETCH(QString, tooltip);

    TReportLookup lookup;
    QStringList asked;
    // Captures asked and due by reference. Both live as long as the test function, and the page
    // makes its calls during Fill_Report, well within that time.
    lookup.calibration_due_date = [&](const QString& component, const QString& identifier)
    {
        asked.append(component + QLatin1Char('/') + identifier);
        return identifier == QLatin1String("SN2") ? due : QString();
    };
    // Set before the report is filled, because the page asks for the dates while it builds the
    // report.
    page->Set_Report_Lookup(lookup);
    Fill_Report({Section(QStringLiteral("Block"), QStringLiteral("SN2"),
                         {Value_Row(QStringLiteral("Flatness"), 0.003)}),
                 Section(QStringLiteral("Plate"), QStringLiteral("SN1"),
                         {Value_Row(QStringLiteral("Form"), 0.001)})},
                0.0);

    // One question per section, in report order, with the section's own identifier. A lookup for
    // another identifier or a repeated one would change this list.
    QCOMPARE(asked, (QStringList{QStringLiteral("Block/SN2"), QStringLiteral("Plate/SN1")}));
    QTreeWidgetItem* chooser = Tree()->topLevelItem(0);
    QCOMPARE(chooser->toolTip(0), tooltip);
    QCOMPARE(chooser->toolTip(1), tooltip);
    // The icon and the tooltip go together: a row has both or neither.
    QCOMPARE(chooser->icon(0).isNull(), tooltip.isEmpty());
    // the item rows and the other component carry no warning
    QVERIFY(Tree()->topLevelItem(1)->icon(0).isNull());
    QVERIFY(Tree()->topLevelItem(2)->icon(0).isNull());
    QCOMPARE(Tree()->topLevelItem(2)->toolTip(0), QString());
    QCOMPARE(Tree()->topLevelItem(0)->text(0), QStringLiteral("Block"));
}

// Follows a chart through its life: started, filled in step by step, replaced by a newer one and
// dropped with its report. At no point may a chart be left that belongs to an earlier report.
void TestReportWidget::chartFollowsReports()
{
    const TChartBudget chart_budget;
    QVERIFY(page->Chart_Data().Is_Empty());

    Fill_Report({Section(QStringLiteral("Block"), QString(),
                         {Value_Row(QStringLiteral("Flatness"), 0.0025)})},
                500.0);
    page->Start_Chart(chart_budget.Job());
    QVERIFY(page->Chart_Pending());
    // the table is shown first; the chart fills in while the event loop runs
    QCOMPARE(page->Chart_Data().lengths.size(), std::size_t(51));
    // The lengths are known at once, but the values are not: complete turns true after the event
    // loop has run the job to its end.
    QVERIFY(!page->Chart_Data().complete);
    // Keeps the event loop running while it waits, which the chart needs to go on. A plain loop
    // around Chart_Pending would never see it finish.
    QTRY_VERIFY(!page->Chart_Pending());
    QVERIFY(page->Chart_Data().complete);
    QCOMPARE(page->Chart_Data().points.size(), std::size_t(51));
    QVERIFY(page->Chart_Data().fitted);

    // a newer report drops the chart of the older one before it is done
    Fill_Report({Section(QStringLiteral("Block"), QString(),
                         {Value_Row(QStringLiteral("Flatness"), 0.0025)})},
                500.0);
    QVERIFY(page->Chart_Data().Is_Empty());
    page->Start_Chart(chart_budget.Job(200.0));
    page->Start_Chart(chart_budget.Job(300.0));
    // Finishes the job at once without going back to the event loop. The 31 points belong to the
    // job that ends at 300; the one that ends at 200 would have given 21, so the later job
    // replaced the earlier one.
    page->Complete_Chart();
    QCOMPARE(page->Chart_Data().points.size(), std::size_t(31));

    page->Start_Chart(chart_budget.Job());
    // Clears while the job is still running. The page must stop waiting for it and must not keep
    // the lengths that were already set.
    page->Clear_Report();
    QVERIFY(!page->Chart_Pending());
    QVERIFY(page->Chart_Data().Is_Empty());

    // "<no selection>" clears the report and with it the chart
    Choose_Group(QStringLiteral("Gauges"));
    Fill_Report({Section(QStringLiteral("Block"), QString(),
                         {Value_Row(QStringLiteral("Flatness"), 0.0025)})},
                500.0);
    page->Start_Chart(chart_budget.Job());
    page->Complete_Chart();
    QVERIFY(!page->Chart_Data().Is_Empty());
    Choose_Entry(Chooser(), 0);
    QVERIFY(page->Chart_Data().Is_Empty());
}

// The job itself could be calculated, since its budget has no error. The page refuses it because
// the report shows ERR, and gives a message in place of an empty chart.
void TestReportWidget::chartNotDrawnForErr()
{
    const TChartBudget chart_budget;
    Fill_Report({Section(QStringLiteral("Block"), QString(),
                         {Row(QStringLiteral("Flatness"), QStringLiteral("ERR"), 0.0)})},
                500.0);
    page->Start_Chart(chart_budget.Job());
    QVERIFY(!page->Chart_Pending());
    QCOMPARE(page->Chart_Data().message,
             QStringLiteral("No chart: an item of the report cannot be evaluated (ERR)."));
    QVERIFY(page->Chart_Data().points.empty());
}

// The coverage factor k depends on the chosen probability and on the effective degrees of freedom.
// The choice belongs to the page and not to the report, so it recalculates the line at once and
// also applies to later reports.
void TestReportWidget::coverageProbabilityChooser()
{
    QComboBox* coverage = Coverage();
    QVERIFY(coverage);
    QStringList choices;
    for (int i = 0; i < coverage->count(); ++i)
        choices << coverage->itemText(i);
    QCOMPARE(choices, (QStringList{QStringLiteral("95.45 %"), QStringLiteral("95 %"),
                                   QStringLiteral("99 %"), QStringLiteral("99.73 %")}));
    QCOMPARE(coverage->currentIndex(), 0);
    QCOMPARE(page->Coverage_Probability(), Default_Coverage_Probability);

    // a Type A row of 4 degrees of freedom beside a Type B row known exactly
    TReportRow repeat = Value_Row(QStringLiteral("Repeat"), 0.004);
    // Four degrees of freedom make k come from the t distribution, which is wider than the normal
    // one. The other row sets none and counts as known exactly, so it adds nothing to the lower
    // part of the fraction below.
    repeat.degrees_of_freedom = 4.0;
    const std::vector<TReportSection> sections{
        Section(QStringLiteral("Block"), QString(),
                {repeat, Value_Row(QStringLiteral("Flatness"), 0.001)})};
    Choose_Group(QStringLiteral("Gauges"));
    Fill_Report(sections, 250.0);
    // nu_eff = (0.004^2 + 0.001^2)^2 / (0.004^4 / 4) = 4.5, truncated to 4
    QCOMPARE(page->Expanded_Text(),
             QStringLiteral("U (k = 2.87, p = 95.45 %, ν_eff = 4) at length 250.000 mm: 12 µm"));

    // another probability works the line out again; no report is made anew
    QSignalSpy reports(page, &TReportWidget::Create_Report);
    coverage->setFocus();
    // Two steps, from 95.45 % past 95 % to 99 %. Each one recalculates the line, and the check
    // sees the result of the last.
    QTest::keyClick(coverage, Qt::Key_Down);
    QTest::keyClick(coverage, Qt::Key_Down);
    QCOMPARE(coverage->currentText(), QStringLiteral("99 %"));
    QCOMPARE(page->Coverage_Probability(), 0.99);
    QCOMPARE(page->Expanded_Text(),
             QStringLiteral("U (k = 4.60, p = 99 %, ν_eff = 4) at length 250.000 mm: 19 µm"));
    QCOMPARE(reports.count(), 0);
    QCOMPARE(page->Uc_Text(), QStringLiteral("Uc at length 250.000 mm: 0.0041 mm"));

    // the choice outlives the report: the next one is shown at 99 % too
    Fill_Report({Section(QStringLiteral("Block"), QString(),
                         {Value_Row(QStringLiteral("Flatness"), 0.001)})},
                250.0);
    // With no limit on the degrees of freedom k is the normal factor 2.58, so U is 2.58 × 1 µm =
    // 2.6 µm and ν_eff is left out. At the default probability the line below shortens further to
    // k = 2 without p.
    QCOMPARE(page->Expanded_Text(),
             QStringLiteral("U (k = 2.58, p = 99 %) at length 250.000 mm: 2.6 µm"));
    QVERIFY(page->Set_Coverage_Probability(Default_Coverage_Probability));
    QCOMPARE(page->Expanded_Text(), QStringLiteral("U (k = 2) at length 250.000 mm: 2.0 µm"));
    // 90 % is not among the choices. The call reports the refusal and leaves the probability as it
    // was.
    QVERIFY(!page->Set_Coverage_Probability(0.9));
    QCOMPARE(page->Coverage_Probability(), Default_Coverage_Probability);
    // without a report there is no line to work out
    page->Clear_Report();
    // The choice is accepted without a report and kept for the next one; there is just no line to
    // show yet.
    QVERIFY(page->Set_Coverage_Probability(0.95));
    QCOMPARE(page->Expanded_Text(), QString());
}

// nu_eff below 1: the line says why U is not stated, and the Monte Carlo
// check can still be run on the same rows.
void TestReportWidget::noCoverageFactorBelowOneDegreeOfFreedom()
{
    // Half a degree of freedom pulls the effective number below 1, where no coverage factor is
    // given. Uc itself does not depend on the degrees of freedom and is still shown.
    TReportRow repeat = Value_Row(QStringLiteral("Repeat"), 0.002);
    repeat.degrees_of_freedom = 0.5;
    Choose_Group(QStringLiteral("Gauges"));
    // Number of draws and seed, set before the button is clicked because the click starts the
    // check with them. The fixed seed makes the result the same on each run.
    page->Set_Monte_Carlo_Options(20000, 20260615);
    Fill_Report({Section(QStringLiteral("Block"), QString(),
                         {repeat, Value_Row(QStringLiteral("Flatness"), 0.001)})},
                250.0);
    // nu_eff = (0.002^2 + 0.001^2)^2 / (0.002^4 / 0.5) = 25/32
    QCOMPARE(page->Expanded_Text(),
             QStringLiteral("U (p = 95.45 %) at length 250.000 mm: not stated: ν_eff = 0.78 by "
                            "Welch–Satterthwaite is below 1, so there is no coverage factor; the "
                            "Monte Carlo check can still be run"));
    QCOMPARE(page->Uc_Text(), QStringLiteral("Uc at length 250.000 mm: 0.0022 mm"));

    QPushButton* button = Button("monte_carlo_button");
    QVERIFY(button->isEnabled());
    button->click();
    QTRY_VERIFY_WITH_TIMEOUT(!page->Monte_Carlo_Pending(), 60000);
    const TMonteCarloResult result = page->Monte_Carlo_Result();
    QCOMPARE(result.status, MONTE_CARLO_DONE);
    // The check is done and has an interval, but without a stated U there is nothing to compare it
    // with, so it cannot count as validated.
    QVERIFY(!result.validated);
    QVERIFY(result.high > result.low);
}

// The CMC lines are a statement about U over the whole range, so they have to wait for the
// finished chart. They follow the chart after that: recalculated for another probability, gone
// when the report is cleared, and absent for a refused chart.
void TestReportWidget::cmcOnceTheChartIsComplete()
{
    const TChartBudget chart_budget;
    QLabel* cmc = Label("cmc_label");
    QVERIFY(cmc);
    QCOMPARE(cmc->textFormat(), Qt::PlainText);
    Fill_Report({Section(QStringLiteral("Block"), QString(),
                         {Value_Row(QStringLiteral("Flatness"), 0.0025)})},
                500.0);
    page->Start_Chart(chart_budget.Job());
    // stated only once U is known at every length
    QCOMPARE(page->Cmc_Text(), QString());
    QVERIFY(!cmc->isVisible());
    page->Complete_Chart();
    QVERIFY(cmc->isVisible());
    const QStringList lines = page->Cmc_Text().split(QLatin1Char('\n'));
    // The label must show exactly what Chart_Cmc_Lines gives for the page's own chart data, so the
    // text and the curve cannot drift apart.
    QCOMPARE(lines, Chart_Cmc_Lines(page->Chart_Data()));
    // 0.002 + 0.000001 L mm at k = 2: 4.0 um + 2.0 um/m
    QCOMPARE(lines.at(0), QStringLiteral("CMC: U = 4.0 µm + 2.0 µm/m · L, 0 mm ≤ L ≤ 500 mm"));
    // Either form has to lie at or above U at each length of the chart. A fit that ran through the
    // middle of the points would understate U somewhere and fail here.
    for (const TCmcForm form : {CMC_LINEAR, CMC_ROOT_SUM_SQUARE})
        QVERIFY(Cmc_Covers(Chart_Cmc(page->Chart_Data(), form),
                           Chart_Expanded_Points(page->Chart_Data())));

    // another probability: the chart and the statements from the same lengths
    const std::vector<TVector2> points = page->Chart_Data().points;
    // Recalculated without a new job, as Chart_Pending stays false. With k = 3 the terms grow by 3
    // / 2, from 4.0 and 2.0 to 6.0 and 3.0.
    QVERIFY(page->Set_Coverage_Probability(Coverage_Three_Sigma));
    QVERIFY(!page->Chart_Pending());
    QCOMPARE(page->Chart_Data().probability, Coverage_Three_Sigma);
    QCOMPARE(page->Chart_Data().points.size(), points.size());
    QCOMPARE(page->Cmc_Text().split(QLatin1Char('\n')).at(0),
             QStringLiteral("CMC: U = 6.0 µm + 3.0 µm/m · L, 0 mm ≤ L ≤ 500 mm"));

    page->Clear_Report();
    QCOMPARE(page->Cmc_Text(), QString());
    QVERIFY(!cmc->isVisible());
    // a refused chart states none either
    Fill_Report({Section(QStringLiteral("Block"), QString(),
                         {Row(QStringLiteral("Flatness"), QStringLiteral("ERR"), 0.0)})},
                500.0);
    page->Start_Chart(chart_budget.Job());
    QCOMPARE(page->Cmc_Text(), QString());
}

// The button follows the report: enabled once there is a U to check, disabled again for ERR or an
// empty page. No group is chosen in this test, so unlike an export the check does not need one.
void TestReportWidget::monteCarloButtonNeedsAReport()
{
    QPushButton* button = Button("monte_carlo_button");
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Monte Carlo"));
    QVERIFY(!button->isEnabled());
    QVERIFY(!Button("monte_carlo_cancel")->isVisible());
    QVERIFY(!page->findChild<QProgressBar*>(QStringLiteral("monte_carlo_progress"))->isVisible());
    Fill_Rectangular_Report();
    QVERIFY(button->isEnabled());
    // no U to check while an item shows ERR
    Fill_Report({Section(QStringLiteral("Block"), QString(),
                         {Row(QStringLiteral("Flatness"), QStringLiteral("ERR"), 0.0)})},
                500.0);
    QVERIFY(!button->isEnabled());
    page->Clear_Report();
    QVERIFY(!button->isEnabled());
}

// Runs a check whose answer is known exactly, since there is a single rectangular contributor. It
// covers the widgets during the run, the numbers afterwards and the repeatability with a fixed
// seed.
void TestReportWidget::monteCarloRunsToCompletion()
{
    const std::uint64_t draws = 200000;
    page->Set_Monte_Carlo_Options(draws, 20260615);
    Fill_Rectangular_Report();
    QCOMPARE(page->Expanded_Text(), QStringLiteral("U (k = 2) at length 100.000 mm: 0.60 µm"));

    QPushButton* button = Button("monte_carlo_button");
    QProgressBar* progress = page->findChild<QProgressBar*>(QStringLiteral("monte_carlo_progress"));
    button->click();
    // These checks come straight after the click, before the event loop runs again, so they see
    // the page in its running state: progress and Cancel shown, and the button disabled against a
    // second start.
    QVERIFY(page->Monte_Carlo_Pending());
    QVERIFY(progress->isVisible());
    QVERIFY(Button("monte_carlo_cancel")->isVisible());
    QVERIFY(!button->isEnabled());
    // the work is off the GUI thread: the page answers while it runs
    QTRY_VERIFY_WITH_TIMEOUT(!page->Monte_Carlo_Pending(), 60000);
    QVERIFY(!progress->isVisible());
    QVERIFY(!Button("monte_carlo_cancel")->isVisible());
    QVERIFY(button->isEnabled());

    const TMonteCarloResult result = page->Monte_Carlo_Result();
    QCOMPARE(result.status, MONTE_CARLO_DONE);
    QCOMPARE(result.draws, draws);
    QCOMPARE(result.probability, Default_Coverage_Probability);
    // a rectangular of half-width sqrt(3) u: +-0.9545 sqrt(3) u, within
    // five standard errors of the quantile for these draws
    const double u = 0.0003;
    // 0.9545 × 1.732 × 0.0003 is about 0.000496 mm, clearly less than the stated U of 0.0006 mm.
    // This gap is what makes the check come out as not validated.
    const double endpoint = Coverage_Two_Sigma * std::sqrt(3.0) * u;
    // The interval leaves the same probability on both sides, about 2.3 % each, so low and high
    // can be tested against the same endpoint with opposite signs.
    const double tail = 0.5 * (1.0 - Coverage_Two_Sigma);
    // The standard error of a quantile is sqrt(p(1 - p) / M) divided by the density, and the
    // density of a rectangular is 1 over its full width 2 sqrt(3) u. For 200000 draws this is
    // about 3.5e-7 mm, so the limit of five is some 0.35 % of the endpoint.
    const double error =
        std::sqrt(tail * (1.0 - tail) / static_cast<double>(draws)) * 2.0 * std::sqrt(3.0) * u;
    QVERIFY2(std::fabs(result.high - endpoint) < 5.0 * error,
             qPrintable(QString::number(result.high / u, 'f', 4)));
    QVERIFY2(std::fabs(result.low + endpoint) < 5.0 * error,
             qPrintable(QString::number(result.low / u, 'f', 4)));
    // For a rectangular the relative error of the standard deviation is about 0.1 % with this many
    // draws, so 1 % leaves ample room.
    QVERIFY(std::fabs(result.standard_uncertainty - u) < 0.01 * u);
    // +-U = +-2u is too wide for it
    QVERIFY(!result.validated);

    QLabel* line = Label("monte_carlo_label");
    QVERIFY(line->isVisible());
    QCOMPARE(line->textFormat(), Qt::PlainText);
    QCOMPARE(page->Monte_Carlo_Line(), Monte_Carlo_Text(result));
    QVERIFY(page->Monte_Carlo_Line().contains(QStringLiteral("±U not validated")));
    QWidget* histogram = page->findChild<QWidget*>(QStringLiteral("monte_carlo_chart"));
    QVERIFY(histogram && histogram->isVisible());

    // the seed is fixed: the same check shows the same numbers
    const QString first = page->Monte_Carlo_Line();
    button->click();
    // Waits for the check to end without the polling used above, so both ways of finishing have to
    // give the same line.
    page->Complete_Monte_Carlo();
    QCOMPARE(page->Monte_Carlo_Line(), first);
}

// Cancelling must bring back what was shown before the click, in two cases: nothing at all, and
// the result of an earlier check.
void TestReportWidget::monteCarloCancelLeavesThePageAsItWas()
{
    page->Set_Monte_Carlo_Options(100000, 3);
    Fill_Rectangular_Report();
    QWidget* histogram = page->findChild<QWidget*>(QStringLiteral("monte_carlo_chart"));
    QPushButton* button = Button("monte_carlo_button");

    // with nothing shown yet
    page->Set_Monte_Carlo_Options(5000000, 3);
    // The five million draws set above keep the check busy long enough for it to be still running
    // when Cancel is clicked.
    button->click();
    QVERIFY(page->Monte_Carlo_Pending());
    Button("monte_carlo_cancel")->click();
    QVERIFY(!page->Monte_Carlo_Pending());
    QCOMPARE(page->Monte_Carlo_Line(), QString());
    QVERIFY(!Label("monte_carlo_label")->isVisible());
    QVERIFY(!histogram->isVisible());
    QVERIFY(button->isEnabled());
    QVERIFY(!Button("monte_carlo_cancel")->isVisible());

    // with a result shown: it stays, and nothing of the cancelled run arrives later
    page->Set_Monte_Carlo_Options(100000, 3);
    button->click();
    page->Complete_Monte_Carlo();
    const QString shown = page->Monte_Carlo_Line();
    // Kept by value, since the page's own result is what might change in the cancelled run.
    const TMonteCarloResult result = page->Monte_Carlo_Result();
    QVERIFY(shown.startsWith(QStringLiteral("Monte Carlo (M = 100000): ")));
    // More draws and another seed than the result on show, so anything that leaked from the
    // cancelled run would change the line, the number of draws or the interval.
    page->Set_Monte_Carlo_Options(5000000, 4);
    button->click();
    Button("monte_carlo_cancel")->click();
    // Gives the event loop time to deliver a late result from the worker. Without the wait the
    // checks below would pass before such a result could arrive.
    QTest::qWait(200);
    QCOMPARE(page->Monte_Carlo_Line(), shown);
    QCOMPARE(page->Monte_Carlo_Result().draws, result.draws);
    // Compared exactly and not with a tolerance, because the stored result must be untouched
    // rather than merely close.
    QVERIFY(page->Monte_Carlo_Result().low == result.low);
    QVERIFY(histogram->isVisible());
    QVERIFY(Label("monte_carlo_label")->isVisible());
    QCOMPARE(page->Expanded_Text(), QStringLiteral("U (k = 2) at length 100.000 mm: 0.60 µm"));
}

// A result holds for the rows and the probability it was calculated with. Changing either drops
// it, even if the new report has the same rows, and a check still running at that moment is
// stopped.
void TestReportWidget::monteCarloBelongsToItsReport()
{
    page->Set_Monte_Carlo_Options(100000, 3);
    QWidget* histogram = page->findChild<QWidget*>(QStringLiteral("monte_carlo_chart"));
    Fill_Rectangular_Report();
    Button("monte_carlo_button")->click();
    page->Complete_Monte_Carlo();
    QVERIFY(!page->Monte_Carlo_Line().isEmpty());

    // a new report clears it
    Fill_Rectangular_Report();
    QCOMPARE(page->Monte_Carlo_Line(), QString());
    // The status of a page that holds no result, so it is also what callers see after the old one
    // was dropped.
    QCOMPARE(page->Monte_Carlo_Result().status, MONTE_CARLO_REFUSED);
    QVERIFY(!histogram->isVisible());

    // so does another probability: its intervals and its U are others
    Button("monte_carlo_button")->click();
    page->Complete_Monte_Carlo();
    QVERIFY(!page->Monte_Carlo_Line().isEmpty());
    // Dropped rather than recalculated: unlike the chart, the check has to be started again by
    // hand for the new interval.
    QVERIFY(page->Set_Coverage_Probability(0.99));
    QCOMPARE(page->Monte_Carlo_Line(), QString());
    Button("monte_carlo_button")->click();
    page->Complete_Monte_Carlo();
    QVERIFY(page->Monte_Carlo_Line().contains(QStringLiteral("99 % interval")));

    // and a report made while a check runs stops the check
    page->Set_Monte_Carlo_Options(5000000, 3);
    Button("monte_carlo_button")->click();
    QVERIFY(page->Monte_Carlo_Pending());
    // Fill_Report begins by clearing the page, so the running check is stopped before the new rows
    // are added. The wait after it shows that no late result lands on the new report.
    Fill_Rectangular_Report();
    QVERIFY(!page->Monte_Carlo_Pending());
    QTest::qWait(100);
    QCOMPARE(page->Monte_Carlo_Line(), QString());
    QVERIFY(Button("monte_carlo_button")->isEnabled());
}

// Supplies main() with the application object that widgets need. The include after it is required
// because the Q_OBJECT class is defined in this .cpp, so its moc code has to be compiled along
// with it.
QTEST_MAIN(TestReportWidget)
#include "tst_reportwidget.moc"
