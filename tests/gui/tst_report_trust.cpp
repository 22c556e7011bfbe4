// What the report page shows is always the budget in front of it: group
// items that name nothing, identifier choices, lines that outlive nothing,
// reports made anew after edits, units, and exports refused at the first
// failing length, driven through the real window.

#include "guitestsupport.h"
#include "optioneditor.h"
#include "reportwidget.h"
#include "seamanswers.h"
#include "stroveleditor.h"
#include "testsupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>

#include <memory>

using namespace Test_Support;

namespace
{
// Position of the report page in the tab widget. Moving tabs around means changing this number and
// the literal 4 in the export test.
const int report_tab = 3;

// The path is joined from adjacent literals at compile time, so STROVEL_TEST_DATA has to be
// defined as a string literal by the build.
QString Fixture()
{
    return QStringLiteral(STROVEL_TEST_DATA "/trust_budget.strovel");
}
} // namespace

// Drives a complete editor window made anew for each test and each data row. The accessors find
// widgets by object name on every call instead of keeping pointers, so nothing can dangle once
// init() has replaced the editor.
class TestReportTrust : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void unidentifiedGroupItemIsARedRow_data();
    void unidentifiedGroupItemIsARedRow();
    void identifierChoiceAppliesToEverySection();
    void linesClearedWithTheReport();
    void reportFollowsALateEdit();
    void temperatureGroupUcLineNamesDegrees();
    void exportRefusedAtFirstFailingLength();

private:
    void Choose_Group(const QString& group);
    TReportWidget* Page() const;
    TOptionEditorWidget* Tree() const;
    QComboBox* Chooser() const;
    QTabWidget* Tabs() const;
    QStringList Log_Lines() const;
    bool Exports_Enabled() const;
    int Row_Of(const QString& text) const;

    std::unique_ptr<TStrovelEditor> editor;
    std::unique_ptr<QTemporaryDir> folder;
};

// The queue of dialog answers is shared beyond this object, so it is emptied before the editor
// exists and an answer left over from another test can't be consumed here. Comparing the file name
// at the end shows that the fixture was taken up before a test relies on it.
void TestReportTrust::init()
{
    Dialog_Seam::Clear_Queue();
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    editor = std::make_unique<TStrovelEditor>();
    editor->show();
    editor->Open_Budget_File(Fixture());
    QCOMPARE(editor->File_Name(), Fixture());
}

// The editor goes before the folder, so no window is left that could still use a file in the
// directory when it is deleted.
void TestReportTrust::cleanup()
{
    editor.reset();
    folder.reset();
    Dialog_Seam::Clear_Queue();
}

TReportWidget* TestReportTrust::Page() const
{
    return editor->findChild<TReportWidget*>(QStringLiteral("report_page"));
}

TOptionEditorWidget* TestReportTrust::Tree() const
{
    return editor->findChild<TOptionEditorWidget*>(QStringLiteral("report_tree"));
}

QComboBox* TestReportTrust::Chooser() const
{
    return editor->findChild<QComboBox*>(QStringLiteral("group_chooser"));
}

QTabWidget* TestReportTrust::Tabs() const
{
    return editor->findChild<QTabWidget*>(QStringLiteral("tab_widget"));
}

// Brings the report page to the front, then picks the group by its text. A failed QVERIFY here
// returns from this helper only; the calling test is marked as failed but runs on.
void TestReportTrust::Choose_Group(const QString& group)
{
    Tabs()->setCurrentIndex(report_tab);
    QVERIFY(Pick_Entry(Chooser(), Chooser()->findText(group)));
}

QStringList TestReportTrust::Log_Lines() const
{
    const QString text =
        editor->findChild<QPlainTextEdit*>(QStringLiteral("log_page"))->toPlainText();
    // Splitting an empty string would give a list with one empty entry, so an empty log is turned
    // into an empty list explicitly.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// True as soon as one of the two buttons is enabled. Its negation therefore proves that both are
// disabled, while a plain true doesn't tell which one is open.
bool TestReportTrust::Exports_Enabled() const
{
    return editor->findChild<QPushButton*>(QStringLiteral("pdf_button"))->isEnabled() ||
           editor->findChild<QPushButton*>(QStringLiteral("csv_button"))->isEnabled();
}

// Compares the whole text of column 0 among the top-level rows and returns the first match, or -1
// when there is none.
int TestReportTrust::Row_Of(const QString& text) const
{
    for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
    {
        if (Tree()->topLevelItem(i)->text(0) == text)
            return i;
    }
    return -1;
}

// Qt Test pairs this with the test of the same name and runs that test once per row. Both rows
// expect the same red row and differ in the text it carries and in the logged message.
void TestReportTrust::unidentifiedGroupItemIsARedRow_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("row_text");
    QTest::addColumn<QString>("message");

    QTest::newRow("removed item") << "Stale"
                                  << "Gauge - Removed"
                                  << "ERR:  Group item 'Gauge - Removed' cannot be identified.";
    QTest::newRow("variable without item") << "Unset"
                                           << "[no selection] (Unone)"
                                           << "ERR:  Variable 'Unone' has no group item chosen.";
}

void TestReportTrust::unidentifiedGroupItemIsARedRow()
{
    QFETCH(QString, group);
    QFETCH(QString, row_text);
    QFETCH(QString, message);

    Choose_Group(group);
    const int row = Row_Of(row_text);
    // Checked before the row is used, since topLevelItem() returns null for -1 and the next lines
    // dereference it.
    QVERIFY(row >= 0);
    const QTreeWidgetItem* item = Tree()->topLevelItem(row);
    QCOMPARE(item->text(6), QStringLiteral("ERR"));
    QCOMPARE(item->foreground(0).color(), QColor(255, 0, 0));
    QVERIFY(!item->toolTip(0).isEmpty());
    // One row that can't be identified is enough to turn both result lines to ERR, rather than
    // being left out of the sum.
    QCOMPARE(Page()->Uc_Text(), QStringLiteral("Uc at length 1000.001 mm: ERR"));
    QVERIFY(Page()->Expanded_Text().endsWith(QStringLiteral(": ERR")));
    QVERIFY(!Exports_Enabled());
    QVERIFY(Log_Lines().contains(Log_Line({message})));
    // the report stays in view: the red row says what is wrong
    QCOMPARE(Tabs()->currentIndex(), report_tab);
}

void TestReportTrust::identifierChoiceAppliesToEverySection()
{
    Choose_Group(QStringLiteral("Gauges"));
    // "Gauge - Expansion" and "Gauge - Form" are two sections of one component
    std::vector<int> chooser_rows;
    // Collects the tree row of each Gauge section; list_row is an index among the top-level items,
    // as the later lookups use it.
    for (const TReportSection& section : Page()->Sections())
    {
        if (section.component_name == QLatin1String("Gauge"))
            chooser_rows.push_back(section.list_row);
    }
    QCOMPARE(chooser_rows.size(), std::size_t(2));

    // The choice is made in the second section, so the check below fails if only the edited
    // section, or only those after it, were changed.
    QComboBox* combo = Open_Identifier_Editor(Tree(), chooser_rows[1]);
    QVERIFY(combo);
    QVERIFY(Pick_Entry(combo, combo->findText(QStringLiteral("G2"))));

    int gauge_sections = 0;
    // The sections are asked for again after the pick, because the rows collected before it
    // describe the earlier report.
    for (const TReportSection& section : Page()->Sections())
    {
        if (section.component_name != QLatin1String("Gauge"))
            continue;
        ++gauge_sections;
        QCOMPARE(section.identifier, QStringLiteral("G2"));
        QCOMPARE(Tree()->topLevelItem(section.list_row)->text(1), QStringLiteral("G2"));
    }
    // Without this count the loop would also pass if no Gauge section were left.
    QCOMPARE(gauge_sections, 2);
    // G2 is 600 mm long: Lc = trunc(1000.001 / 600.6) = 1, so Form = 0.0007 / sqrt(3)
    QVERIFY(Log_Lines().contains(Log_Line({"Identifier", "G2"})));
    const int form = Row_Of(QStringLiteral("Form"));
    // 0.0007 / 1.732051 = 0.00040415, shown with six decimals as 0.000404.
    QCOMPARE(Tree()->topLevelItem(form)->text(6), QStringLiteral("0.000404"));
}

void TestReportTrust::linesClearedWithTheReport()
{
    // Fills both lines and proves that they hold text, so that each later check for empty lines
    // starts from a report that was really there.
    const auto shown = [this]()
    {
        Choose_Group(QStringLiteral("Gauges"));
        QVERIFY(!Page()->Uc_Text().isEmpty());
        QVERIFY(!Page()->Expanded_Text().isEmpty());
    };
    const auto cleared = [this]()
    { return Page()->Uc_Text().isEmpty() && Page()->Expanded_Text().isEmpty(); };

    shown();
    QVERIFY(Pick_Entry(Chooser(), 0)); // "<no selection>"
    QVERIFY(cleared());

    shown();
    editor->Open_Budget_File(QStringLiteral(STROVEL_TEST_DATA "/report_budget.strovel"));
    QVERIFY(cleared());

    // a failed report (the group mixes units) leaves no line behind
    Choose_Group(QStringLiteral("Main"));
    // The lines are filled by a good group first; otherwise they would still be empty from the
    // file change and the check after "Mixed" would prove nothing.
    QVERIFY(!Page()->Uc_Text().isEmpty());
    Choose_Group(QStringLiteral("Mixed"));
    QVERIFY(cleared());

    editor->Open_Budget_File(Fixture());
    shown();
    editor->New();
    QVERIFY(cleared());
}

void TestReportTrust::reportFollowsALateEdit()
{
    Choose_Group(QStringLiteral("Bath"));
    QCOMPARE(Page()->Uc_Text(), QStringLiteral("Uc at length 1000.001 mm: 0.1350 °C"));

    // A field's edit can arrive after the report page was shown (the field
    // loses its focus to the tab): the report must follow it.
    QLineEdit* maximum = editor->findChild<QLineEdit*>(QStringLiteral("maximum_temperature_field"));
    QVERIFY(maximum);
    // setText() doesn't emit editingFinished(), so the signal is sent by hand. The report page is
    // already in front at this point, which is the late arrival being tested.
    maximum->setText(QStringLiteral("22.88"));
    emit maximum->editingFinished();
    // Tr = 22.88 - 19.88 = 3.00: Drift = 0.3, Sensor = 0.005/sqrt(3)
    QTRY_COMPARE(Page()->Uc_Text(), QStringLiteral("Uc at length 1000.001 mm: 0.3000 °C"));
    QVERIFY(Log_Lines().contains(Log_Line({"Variable", "Tr", "3.000000"})));
}

// Both lines must carry the unit of the group's result, while the length in the first one stays in
// mm.
void TestReportTrust::temperatureGroupUcLineNamesDegrees()
{
    Choose_Group(QStringLiteral("Bath"));
    QCOMPARE(Page()->Uc_Text(), QStringLiteral("Uc at length 1000.001 mm: 0.1350 °C"));
    QVERIFY(Page()->Expanded_Text().endsWith(QStringLiteral(" °C")));
}

// The item holds SQRT(L-300)*0.0001. At the reporting length of 1000.001 the root is taken of
// 700.001 and the value is about 0.002646, but at length 0 it would be the root of -300, so a
// report can succeed where the export over several lengths can't.
void TestReportTrust::exportRefusedAtFirstFailingLength()
{
    Choose_Group(QStringLiteral("Partial"));
    // sound at the reporting length, so the page offers the export
    QVERIFY(Exports_Enabled());

    const QString csv = folder->filePath(QStringLiteral("partial.csv"));
    // The answer has to be queued before the click, as the file dialog is asked for while the
    // click is handled.
    Dialog_Seam::Queue_File_Name(csv);
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("csv_button")),
                      Qt::LeftButton);
    // A refused export must not leave even an empty or partly written file behind.
    QVERIFY(!QFile::exists(csv));
    const QStringList log = Log_Lines();
    // Only the last two entries are compared, as choosing the group may have logged lines of its
    // own. Their order matters: first the item and length that failed, then the refusal as a
    // whole.
    QCOMPARE(
        log.mid(log.size() - 2),
        (QStringList{Log_Line({"ERR:  Item 'Root' of component 'Limited' cannot be "
                               "evaluated at 0.000 mm: SQRT(L-300)*0.0001 — the result is not a "
                               "finite number"}),
                     Log_Line({"ERR:  Cannot generate export data."})}));
    // Unlike a red row, which keeps the report in view, the refused export moves the window on to
    // another tab.
    QCOMPARE(Tabs()->currentIndex(), 4);
}

QTEST_MAIN(TestReportTrust)
#include "tst_report_trust.moc"
