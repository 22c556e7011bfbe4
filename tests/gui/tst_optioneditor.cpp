/*
 * Drives a live TOptionEditorWidget with key and mouse events and checks the stored option text,
 * the SelectionListItemChanged signal and the editors that open in column 1. Every test function
 * starts from the fresh, shown widget that init makes and cleanup deletes, so no rows carry over.
 * Directory dialogs are answered from the Dialog_Seam queue: a test queues the answer first and
 * then triggers the browse. Functions ending in _data supply the rows that their namesakes fetch.
 */
#include "dialogseam.h"
#include "optioneditor.h"
#include "testsupport.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace
{
// Takes x from the column and y from the row, both in viewport coordinates, which is what mouse
// events sent to the viewport need. A column starting at 100 and 50 wide gives x = 125. The row
// must exist and be laid out.
QPoint Cell_Centre(QTreeWidget& tree, int row, int column)
{
    const QRect rect = tree.visualItemRect(tree.topLevelItem(row));
    return QPoint(tree.columnViewportPosition(column) + tree.columnWidth(column) / 2,
                  rect.center().y());
}
// An open editor is a visible child of the viewport; closed ones are hidden
// and then deleted.
bool Editor_Open(QTreeWidget& tree)
{
    // A closed editor goes away through deleteLater, which processEvents alone can leave pending;
    // flushing it here keeps dead editors out of the search.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Direct children are enough, because the view parents its editors to the viewport; widgets
    // nested inside an editor would only repeat the answer.
    const QList<QWidget*> children =
        tree.viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (const QWidget* child : children)
    {
        if (child->isVisible())
            return true;
    }
    return false;
}
} // namespace

// Runs one slot per behaviour; moc finds the tests through the private slots section, so a helper
// placed there would run as a test too.
class TestOptionEditor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void selectionListShowsDefaultAndReportsPick();
    void openingChoiceEditorEmitsNothing();
    void rebuildingInsideThePickIsSafe();
    void selectionListPreconditions_data();
    void selectionListPreconditions();
    void selectionListIndexIgnoresOutOfRange();
    void column0IsNeverEdited();
    void yesNoUsesCheckBoxOnly();
    void textAndIntegerOptions();
    void dateTimeFormatAndEditor();
    void directoryBrowseIsQueuedAndNormalised_data();
    void directoryBrowseIsQueuedAndNormalised();
    void cancelledBrowseKeepsPath();
    void missingRows();
    void rowsAreAQuarterTaller();

private:
    // Owned by the fixture: set by init, deleted and nulled by cleanup.
    TOptionEditorWidget* tree = nullptr;
};

// Runs before each test function and again before each data row. The widget must be exposed before
// a test starts, since cell rectangles and isVisible mean nothing on a window that has not been
// shown.
void TestOptionEditor::init()
{
    Dialog_Seam::Clear_Queue();
    tree = new TOptionEditorWidget();
    tree->resize(500, 300);
    tree->show();
    QVERIFY(QTest::qWaitForWindowExposed(tree));
}

// Runs after a failed test as well. Deleting the tree takes any editor still open with it, and
// clearing the queue stops an unused dialog answer from reaching the next test.
void TestOptionEditor::cleanup()
{
    delete tree;
    tree = nullptr;
    Dialog_Seam::Clear_Queue();
}

void TestOptionEditor::selectionListShowsDefaultAndReportsPick()
{
    // Pushes the choice to row 1, so that a row number wrongly left at 0 would be noticed.
    tree->AddTextOption(QStringLiteral("first"), QStringLiteral("x"));
    // Default index 1 selects "b". The texts after it fill columns 2 to 6 in order, so "t2" lands
    // in column 2 and "t6" in column 6.
    const int row = tree->AddSelectionListOption(
        QStringLiteral("choice"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
        1, QStringLiteral("t2"), QString(), QString(), QString(), QStringLiteral("t6"));
    QCOMPARE(row, 1);
    QCOMPARE(tree->OptionName(row), QStringLiteral("choice"));
    QCOMPARE(tree->OptionValue(row), QStringLiteral("b"));
    QCOMPARE(tree->topLevelItem(row)->text(2), QStringLiteral("t2"));
    QCOMPARE(tree->topLevelItem(row)->text(6), QStringLiteral("t6"));

    // The spy starts after the row was added, so it counts only what the editor causes.
    QSignalSpy spy(tree, &TOptionEditorWidget::SelectionListItemChanged);
    tree->editItem(tree->topLevelItem(row), 1);
    QComboBox* combo = tree->viewport()->findChild<QComboBox*>();
    QVERIFY(combo);
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->currentText(), QStringLiteral("b"));

    // Down moves the combo from index 1 to 2, from "b" to "c". The signal and the stored value are
    // checked before events are processed, so both must follow the pick at once.
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), row);
    QCOMPARE(spy.at(0).at(1).toString(), QStringLiteral("c"));
    QCOMPARE(tree->OptionValue(row), QStringLiteral("c"));

    // the pick closes the drop-down; the stored value stays the choice
    QCoreApplication::processEvents();
    QVERIFY(!Editor_Open(*tree));
    QCOMPARE(tree->OptionValue(row), QStringLiteral("c"));
    // Still one: closing the editor must not report the same pick a second time.
    QCOMPARE(spy.count(), 1);
}

void TestOptionEditor::openingChoiceEditorEmitsNothing()
{
    // The choices are lower case and the value set below is "B", so the index of -1 further down
    // also shows that the match is case-sensitive.
    const int row = tree->AddSelectionListOption(QStringLiteral("choice"),
                                                 {QStringLiteral("a"), QStringLiteral("b")}, 0);
    // a value that is not among the choices selects nothing in the editor
    tree->SetOptionValue(row, QStringLiteral("B"));
    QSignalSpy spy(tree, &TOptionEditorWidget::SelectionListItemChanged);

    // A single click on the value column is enough to open the editor.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, Cell_Centre(*tree, row, 1));
    QComboBox* combo = tree->viewport()->findChild<QComboBox*>();
    QVERIFY(combo);
    QCOMPARE(combo->currentIndex(), -1);
    // The delegate has to know which cell its editor belongs to.
    QCOMPARE(tree->Delegate()->Row(), row);
    QCOMPARE(tree->Delegate()->Column(), 1);

    // closing without a pick leaves the value alone
    QTest::keyClick(combo, Qt::Key_Escape);
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 0);
    QCOMPARE(tree->OptionValue(row), QStringLiteral("B"));
}

// The report page answers a pick by rebuilding the whole list while the
// drop-down that reported it is still open.
void TestOptionEditor::rebuildingInsideThePickIsSafe()
{
    const QStringList choices = {QStringLiteral("[Default]"), QStringLiteral("S1"),
                                 QStringLiteral("S2")};
    // Seven columns, set before the first row is added.
    tree->setColumnCount(7);
    tree->AddSelectionListOption(QStringLiteral("Probe"), choices, 0);
    QStringList picked;
    // The handler runs inside the combo's own signal, so clear() removes the row being edited
    // while its editor is still on the call stack.
    connect(tree, &TOptionEditorWidget::SelectionListItemChanged, this,
            [this, &picked, choices](int, const QString& text)
            {
                picked << text;
                // Blocking keeps the rebuild from reporting changes of its own; the earlier state
                // is restored afterwards instead of assuming it was unblocked.
                const bool was_blocked = tree->blockSignals(true);
                tree->clear();
                // The new row starts on the picked choice: "S1" is at index 1.
                tree->AddSelectionListOption(QStringLiteral("Probe"), choices,
                                             static_cast<int>(choices.indexOf(text)));
                tree->blockSignals(was_blocked);
            });

    tree->editItem(tree->topLevelItem(0), 1);
    QComboBox* combo = tree->viewport()->findChild<QComboBox*>();
    QVERIFY(combo);
    QTest::keyClick(combo, Qt::Key_Down);
    QCoreApplication::processEvents();
    // Forces the orphaned editor's deletion now, so that a late write to the vanished row would
    // happen before the checks below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Exactly one entry: neither the rebuild nor the closing editor reported another pick.
    QCOMPARE(picked, QStringList{QStringLiteral("S1")});
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(tree->OptionValue(0), QStringLiteral("S1"));
    QVERIFY(!Editor_Open(*tree));
}

void TestOptionEditor::selectionListPreconditions_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("condition");
    // With three choices the last valid index is 2, so 3 is the first one refused.
    QTest::newRow("index at count") << 3 << 3 << QStringLiteral("DefaultIndex < Items.size()");
    // Index 0 is refused as well when there are no choices, so an empty list has no valid default.
    QTest::newRow("empty choices") << 0 << 0 << QStringLiteral("DefaultIndex < Items.size()");
    // Here -1 < 3 holds, so the lower bound has to be the condition reported.
    QTest::newRow("negative") << -1 << 3 << QStringLiteral("DefaultIndex >= 0");
}

void TestOptionEditor::selectionListPreconditions()
{
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(QString, condition);
    QStringList items;
    for (int i = 0; i < count; ++i)
        items << QString::number(i);

    // Hands back the text of the condition that failed, which must match the row's expectation
    // exactly.
    const QString violated = Test_Support::Violated_Precondition(
        [&]() { tree->AddSelectionListOption(QStringLiteral("x"), items, index); });
    QCOMPARE(violated, condition);
    // The check has to come before anything is added, so no half-made row remains.
    QCOMPARE(tree->topLevelItemCount(), 0);
}

// Valid indexes for the two choices are 0 and 1. The calls with 2 and -1, the call on a text row
// and the call on the absent row 7 must all change nothing. The spy stays at zero even for the
// accepted change, because only a pick by the user is reported.
void TestOptionEditor::selectionListIndexIgnoresOutOfRange()
{
    const int text_row = tree->AddTextOption(QStringLiteral("t"), QStringLiteral("keep"));
    const int row = tree->AddSelectionListOption(QStringLiteral("choice"),
                                                 {QStringLiteral("a"), QStringLiteral("b")}, 0);
    QSignalSpy spy(tree, &TOptionEditorWidget::SelectionListItemChanged);

    tree->SetSelectionListIndex(row, 1);
    QCOMPARE(tree->OptionValue(row), QStringLiteral("b"));
    tree->SetSelectionListIndex(row, 2);
    tree->SetSelectionListIndex(row, -1);
    QCOMPARE(tree->OptionValue(row), QStringLiteral("b"));
    tree->SetSelectionListIndex(text_row, 0);
    QCOMPARE(tree->OptionValue(text_row), QStringLiteral("keep"));
    tree->SetSelectionListIndex(7, 0);
    QCOMPARE(spy.count(), 0);
}

void TestOptionEditor::column0IsNeverEdited()
{
    const int row = tree->AddTextOption(QStringLiteral("name"), QStringLiteral("value"));
    // Both a click and a double click are tried, as either could start an edit.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, Cell_Centre(*tree, row, 0));
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                       Cell_Centre(*tree, row, 0));
    QVERIFY(!Editor_Open(*tree));
    // Looks for hidden line edits too, which Editor_Open would pass over.
    QVERIFY(!tree->viewport()->findChild<QLineEdit*>());
    QCOMPARE(tree->OptionName(row), QStringLiteral("name"));
}

void TestOptionEditor::yesNoUsesCheckBoxOnly()
{
    const int yes = tree->AddYesNoOption(QStringLiteral("on"), true);
    const int no = tree->AddYesNoOption(QStringLiteral("off"), false);
    QCOMPARE(tree->OptionValue(yes), QStringLiteral("Yes"));
    QCOMPARE(tree->OptionValue(no), QStringLiteral("No"));
    QVERIFY(tree->topLevelItem(yes)->flags() & Qt::ItemIsUserCheckable);

    // Asks for an editor outright, without a click, so the refusal cannot be down to the edit
    // triggers.
    tree->editItem(tree->topLevelItem(yes), 1);
    QVERIFY(!Editor_Open(*tree));

    // Changing the check state has to carry the text along, from "No" to "Yes".
    tree->topLevelItem(no)->setCheckState(1, Qt::Checked);
    QCOMPARE(tree->OptionValue(no), QStringLiteral("Yes"));
}

void TestOptionEditor::textAndIntegerOptions()
{
    const int text_row = tree->AddTextOption(QStringLiteral("text"), QStringLiteral("old"));
    // A negative number shows that the sign reaches the stored text.
    const int number_row = tree->AddIntegerOption(QStringLiteral("count"), -42);
    QCOMPARE(tree->OptionValue(number_row), QStringLiteral("-42"));
    // The integer overload stores plain decimal text and returns true for an existing row.
    QVERIFY(tree->SetOptionValue(number_row, 7));
    QCOMPARE(tree->OptionValue(number_row), QStringLiteral("7"));

    tree->editItem(tree->topLevelItem(text_row), 1);
    QLineEdit* edit = tree->viewport()->findChild<QLineEdit*>();
    QVERIFY(edit);
    QCOMPARE(edit->text(), QStringLiteral("old"));
    // Selecting everything first makes the typed text replace "old" instead of joining it.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("new text"));
    // Return commits the text and closes the editor; the events processed next let that finish
    // before the value is read.
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(tree->OptionValue(text_row), QStringLiteral("new text"));
}

void TestOptionEditor::dateTimeFormatAndEditor()
{
    // An afternoon time with one-digit parts: 14:07:09 must come out as 02:07:09 with PM at the
    // end, and day 5 as 05.
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    const int row = tree->AddDateTimeOption(QStringLiteral("when"), when);
    QCOMPARE(tree->OptionValue(row), QStringLiteral("Tue Mar 05 02:07:09 2024 PM"));

    tree->editItem(tree->topLevelItem(row), 1);
    QDateTimeEdit* edit = tree->viewport()->findChild<QDateTimeEdit*>();
    QVERIFY(edit);
    QCOMPARE(edit->displayFormat(), QStringLiteral("ddd MMM dd hh:mm:ss yyyy AP"));
    // The editor must hold 14:07:09 and not 02:07:09, so the half of the day survives on the way
    // in.
    QCOMPARE(edit->dateTime(), when);

    // A morning time covers the other half: 9:00:01 is stored as 09:00:01 with AM.
    edit->setDateTime(QDateTime(QDate(2023, 12, 31), QTime(9, 0, 1)));
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(tree->OptionValue(row), QStringLiteral("Sun Dec 31 09:00:01 2023 AM"));
}

void TestOptionEditor::directoryBrowseIsQueuedAndNormalised_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("stored");
    // Either form of the chosen path must be stored with one trailing separator, in the platform's
    // own style.
    QTest::newRow("no trailing slash") << QStringLiteral("/tmp/reports")
                                       << QDir::toNativeSeparators(QStringLiteral("/tmp/reports/"));
    QTest::newRow("trailing slash kept single")
        << QStringLiteral("/tmp/reports/")
        << QDir::toNativeSeparators(QStringLiteral("/tmp/reports/"));
}

void TestOptionEditor::directoryBrowseIsQueuedAndNormalised()
{
    QFETCH(QString, chosen);
    QFETCH(QString, stored);
    // Puts the path option on row 1, so that the row passed to the editor is told apart from a
    // default 0.
    tree->AddTextOption(QStringLiteral("t"), QString());
    const int row = tree->AddPathOption(QStringLiteral("folder"), QStringLiteral("/start"));

    tree->editItem(tree->topLevelItem(row), 1);
    TPathEdit* edit = tree->viewport()->findChild<TPathEdit*>();
    QVERIFY(edit);
    QCOMPARE(edit->text(), QStringLiteral("/start"));
    QCOMPARE(edit->Row(), row);
    QCOMPARE(edit->Column(), 1);
    QToolButton* browse = edit->findChild<QToolButton*>(QStringLiteral("browse_button"));
    QVERIFY(browse);
    QCOMPARE(browse->text(), QStringLiteral("..."));

    // Must be queued before the click, as the dialog takes its answer from here.
    Dialog_Seam::Queue_File_Name(chosen);
    QTest::mouseClick(browse, Qt::LeftButton);
    // the dialog opens only once the click has been handled
    QCOMPARE(Dialog_Seam::Pending_File_Names(), 1);
    // Keeps the event loop running until the dialog has taken the answer.
    QTRY_COMPARE(Dialog_Seam::Pending_File_Names(), 0);
    QCOMPARE(Dialog_Seam::Last_File_Request().caption, QStringLiteral("Select a directory path"));
    // The dialog starts from the path the editor was showing.
    QCOMPARE(Dialog_Seam::Last_File_Request().directory, QStringLiteral("/start"));
    QCOMPARE(tree->OptionValue(row), stored);
}

void TestOptionEditor::cancelledBrowseKeepsPath()
{
    const int row = tree->AddPathOption(QStringLiteral("folder"), QStringLiteral("/start"));
    // An empty name is what a cancelled dialog returns.
    Dialog_Seam::Queue_File_Name(QString());
    // Called directly, without the button, so the result can be checked at once.
    tree->Path_Edit_Browse(QStringLiteral("/start"), row, 1);
    QCOMPARE(tree->OptionValue(row), QStringLiteral("/start"));

    // a row that vanished while the dialog was open is left alone
    Dialog_Seam::Queue_File_Name(QStringLiteral("/elsewhere"));
    tree->Path_Edit_Browse(QStringLiteral("/start"), 5, 1);
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(tree->OptionValue(row), QStringLiteral("/start"));
}

// With no rows at all, reading gives an empty string and both overloads of SetOptionValue return
// false; neither may create the row it was asked about.
void TestOptionEditor::missingRows()
{
    QCOMPARE(tree->OptionName(0), QString());
    QCOMPARE(tree->OptionValue(-1), QString());
    QVERIFY(!tree->SetOptionValue(0, QStringLiteral("x")));
    QVERIFY(!tree->SetOptionValue(3, 1));
    QCOMPARE(tree->topLevelItemCount(), 0);
}

void TestOptionEditor::rowsAreAQuarterTaller()
{
    const int row = tree->AddTextOption(QStringLiteral("name"), QStringLiteral("value"));
    // The reference height is measured on a plain tree with the same texts and size, because it
    // depends on the style and font in use.
    QTreeWidget plain;
    plain.setColumnCount(2);
    plain.setRootIsDecorated(false);
    plain.setItemDelegate(new QItemDelegate(&plain));
    plain.addTopLevelItem(
        new QTreeWidgetItem(QStringList{QStringLiteral("name"), QStringLiteral("value")}));
    plain.resize(500, 300);
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));

    const int plain_height = plain.visualItemRect(plain.topLevelItem(0)).height();
    // Guards the comparison below, which two zero heights would pass.
    QVERIFY(plain_height > 0);
    // The quarter is rounded down by integer division: a plain row of 18 pixels gives 18 + 4 = 22.
    QCOMPARE(tree->visualItemRect(tree->topLevelItem(row)).height(),
             plain_height + plain_height / 4);
}

// The moc include below is needed because a class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_MAIN(TestOptionEditor)
#include "tst_optioneditor.moc"
