/*
 * Drives the report group page through simulated mouse clicks, key presses and queued dialog
 * answers, then checks what the page shows, what it stores and which steps land on the undo stack.
 * The group tests fill the page directly with Set_Group_Items and Set_Groups and use the undo
 * stack the page already has. The correlation tests instead build a document with a stack of its
 * own and hand that stack to the page. A new page is made for each test run and deleted
 * afterwards, so the widget pointers kept in the class are valid for one run.
 */
#include "budgetdocument.h"
#include "budgetundostack.h"
#include "correlationpanel.h"
#include "guitestsupport.h"
#include "reportgroupwidget.h"
#include "seamanswers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <memory>

// Qt Test runs the private slots as tests, apart from init and cleanup, which it calls around each
// test and each data row, and the slots ending in _data, which supply the rows for the test they
// are named after. The helpers sit under plain private so that they are not run as tests.
class TestReportGroupWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void freshPage();
    void createGroup_data();
    void createGroup();
    void selectingGroupShowsItemsSilently();
    void changingItemsEmitsOnce();
    void plainClickTakesOneItemInOrOut();
    void dragChangesAtMostOneItem();
    void selectAllAndClearAreSteps();
    void lastItemCannotBeDeselected();
    void twoGroupsSelectedThenRemoved();
    void newGroupCopiesShownItems();
    void renameTwiceRenamesSameGroup();
    void refusedRenameShowsStoredName_data();
    void refusedRenameShowsStoredName();
    void renameWithSeveralSelectedChangesNothing();
    void settersEmitNothing();
    void closingWhileEditingIsSafe();
    void editsAreStepsOfTheDocument();
    void correlationsAddedChangedRemovedThroughUndo();
    void badCoefficientChangesNothing_data();
    void badCoefficientChangesNothing();
    void impossibleCoefficientsRefusedNamingRows();
    void correlationsOfTheShownGroupOnly();

private:
    // A budget of its own on the page: A (Individual: x, y), S (Sum: p, q),
    // B (Individual: z); the group "G" reports A - x, A - y and S.
    void Use_Correlation_Budget(const std::vector<TCorrelation>& correlations = {});
    QStringList Table_Rows() const;
    void Add_Correlation(const QString& first, const QString& second, const QString& r);
    void Edit_Coefficient(int row, const QString& text);
    QString Message() const
    {
        return page->findChild<QLabel*>(QStringLiteral("correlation_message"))->text();
    }
    QTableWidget* Correlation_Table() const
    {
        return page->findChild<QTableWidget*>(QStringLiteral("correlation_table"));
    }
    void Click(QListWidget* list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void Create(const QString& name);
    void Rename_Entry(int row, const QString& text);
    QStringList Selected_Available() const;
    // The name is the object name set on the widget. An unknown name gives null, which the callers
    // dereference without a check, so renaming a button in the page means changing it here too.
    QToolButton* Button(const char* name) const
    {
        return page->findChild<QToolButton*>(QLatin1String(name));
    }

    // Owned by the test, not by a parent widget. It must be null whenever the page is gone,
    // because cleanup deletes whatever it points to.
    TReportGroupWidget* page = nullptr;
    // This pointer and the three after it are children of the page, found again in init. They
    // dangle once the page is deleted and must not be used after that.
    QListWidget* groups = nullptr;
    QListWidget* available = nullptr;
    QToolButton* add = nullptr;
    QToolButton* remove = nullptr;
    // Null except in the tests that call Use_Correlation_Budget. Declared before the stack, which
    // is built on a pointer to the document, so that the stack is also destroyed first when the
    // members go.
    std::unique_ptr<TBudgetDocument> document;
    std::unique_ptr<TBudgetUndoStack> stack;
};

void TestReportGroupWidget::init()
{
    // Cleared here as well as in cleanup, since a failed comparison in cleanup returns before its
    // own clearing and would leave answers for the next test.
    Dialog_Seam::Clear_Queue();
    page = new TReportGroupWidget();
    page->resize(800, 500);
    page->show();
    // The clicks are aimed at positions taken from item rectangles, so the window has to be shown
    // and laid out before a test starts.
    QVERIFY(QTest::qWaitForWindowExposed(page));
    groups = page->findChild<QListWidget*>(QStringLiteral("group_list"));
    available = page->findChild<QListWidget*>(QStringLiteral("available_list"));
    add = page->findChild<QToolButton*>(QStringLiteral("add_button"));
    remove = page->findChild<QToolButton*>(QStringLiteral("remove_button"));
    // The lookup goes by object name and gives null when a name does not match. Failing here makes
    // Qt Test skip the test function instead of letting it run into a null pointer.
    QVERIFY(groups && available && add && remove);
}

void TestReportGroupWidget::cleanup()
{
    // The page goes first because it may still be using the stack handed to it, then the stack,
    // then the document the stack points to. Deleting null is harmless, which covers a test that
    // has already deleted the page.
    delete page;
    page = nullptr;
    stack.reset();
    document.reset();
    // An answer still queued means that a dialog the test expected never opened, so this fails the
    // test even when its own checks passed.
    QCOMPARE(Dialog_Seam::Pending_Answers(), 0);
    Dialog_Seam::Clear_Queue();
}

// Clicks the middle of a row as the user would, so the list's own selection mode decides what the
// click does. The row has to exist.
void TestReportGroupWidget::Click(QListWidget* list, int row, Qt::KeyboardModifiers modifiers)
{
    QListWidgetItem* entry = list->item(row);
    // The item rectangle is in viewport coordinates. Without scrolling first, a row outside the
    // visible part would give a point that the click cannot hit.
    list->scrollToItem(entry);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                      list->visualItemRect(entry).center());
}

void TestReportGroupWidget::Create(const QString& name)
{
    // The answer has to be queued before the click, because the click runs the page's handler,
    // prompt included, before mouseClick returns.
    Seam_Answers::Name(name);
    QTest::mouseClick(add, Qt::LeftButton);
}

// Renames through the list's in-place editor, so the page sees the change the same way as from a
// user. It does not select the entry, which lets a test try to rename an entry that is not the
// shown group.
void TestReportGroupWidget::Rename_Entry(int row, const QString& text)
{
    // NoUpdate moves the current item without touching the selection. F2 edits the current item,
    // and a plain setCurrentItem would select the row and so change which group is shown.
    groups->setCurrentItem(groups->item(row), QItemSelectionModel::NoUpdate);
    QTest::keyClick(groups->viewport(), Qt::Key_F2);
    QLineEdit* editor = groups->viewport()->findChild<QLineEdit*>();
    // A failed check in a helper returns from the helper alone. The test is marked as failed but
    // its remaining lines still run.
    QVERIFY(editor);
    Test_Support::Type_Into_Field(editor, text);
    // the list commits the editor's text after the key press has been handled
    QCoreApplication::processEvents();
    // The view disposes of its editor with deleteLater, and processEvents does not carry out such
    // deletions here. Sending them explicitly makes sure that a second rename finds its new editor
    // and not the old one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Gives the selected texts in the order of the list's rows, which can differ from the order in
// which Group_Items reports the names of the group.
QStringList TestReportGroupWidget::Selected_Available() const
{
    QStringList texts;
    for (int row = 0; row < available->count(); ++row)
    {
        if (available->item(row)->isSelected())
            texts << available->item(row)->text();
    }
    return texts;
}

void TestReportGroupWidget::freshPage()
{
    QCOMPARE(groups->count(), 0);
    QCOMPARE(available->count(), 0);
    QVERIFY(!available->isEnabled());
    // The button is on before the page has been filled. The click further down checks that using
    // it with no groups neither changes nor reports anything.
    QVERIFY(remove->isEnabled());
    QCOMPARE(groups->selectionMode(), QAbstractItemView::ExtendedSelection);
    // a plain click takes one item in or out
    QCOMPARE(available->selectionMode(), QAbstractItemView::MultiSelection);
    QVERIFY(!Button("select_all_button")->isEnabled());
    QVERIFY(!Button("clear_items_button")->isEnabled());
    QCOMPARE(page->Current_Group(), QString());

    QSignalSpy spy(page, &TReportGroupWidget::Report_Groups_Changed);
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(page->Group_Names(), QStringList());
}

void TestReportGroupWidget::createGroup_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("names"); // the groups afterwards

    // Each row starts from the one group Probe, and the names column is the full list expected
    // after the attempt. A refused name therefore expects the list unchanged.
    const QStringList before = {QStringLiteral("Probe")};
    QTest::newRow("new name") << "Table" << (before + QStringList{QStringLiteral("Table")});
    QTest::newRow("trimmed") << "  Table " << (before + QStringList{QStringLiteral("Table")});
    QTest::newRow("same name refused") << "Probe" << before;
    // Names are compared with regard to letter case, so "probe" is a new group beside "Probe".
    QTest::newRow("other letter case created")
        << "probe" << (before + QStringList{QStringLiteral("probe")});
    QTest::newRow("blanks refused") << "   " << before;
}

void TestReportGroupWidget::createGroup()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, names);
    // Created before the spy exists, so that its signal is not counted below.
    Create(QStringLiteral("Probe"));

    QSignalSpy spy(page, &TReportGroupWidget::Report_Groups_Changed);
    QString title;
    // The prompt's title is written through the pointer while the click is handled, so the string
    // has to live until after the click.
    Seam_Answers::Name(typed, &title);
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("Add Report Group"));
    // One group was there before the spy, so the expected count is the number of groups added: two
    // names give 2 - 1 = 1 signal, and a refused name gives 1 - 1 = 0.
    QCOMPARE(spy.count(), names.size() - 1);
    QCOMPARE(page->Group_Names(), names);
    QCOMPARE(groups->count(), names.size());
    QCOMPARE(groups->item(groups->count() - 1)->text(), names.last());
    QVERIFY(groups->item(groups->count() - 1)->flags() & Qt::ItemIsEditable);

    // A cancelled prompt must leave the names as they were, whether or not the attempt before it
    // was accepted.
    Seam_Answers::Cancel();
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(page->Group_Names(), names);
}

void TestReportGroupWidget::selectingGroupShowsItemsSilently()
{
    page->Set_Group_Items({QStringLiteral("A"), QStringLiteral("B - x"), QStringLiteral("B - y"),
                           QStringLiteral("C")});
    // G1 is stored in an order unlike that of the list and holds a name that is not on offer. This
    // tells the stored order (C, Gone, A) apart from the shown order (A, C, Gone).
    page->Set_Groups(
        {{QStringLiteral("G1"), {QStringLiteral("C"), QStringLiteral("Gone"), QStringLiteral("A")}},
         {QStringLiteral("G2"), {QStringLiteral("B - y")}}});
    QSignalSpy spy(page, &TReportGroupWidget::Report_Groups_Changed);

    Click(groups, 0);
    QVERIFY(available->isEnabled());
    QCOMPARE(page->Current_Group(), QStringLiteral("G1"));
    // a name the budget does not offer is shown below its items, marked
    QCOMPARE(Selected_Available(),
             QStringList({QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("Gone")}));
    // Four items on offer plus one marked entry for "Gone" make five rows, the marked one last at
    // row 4.
    QCOMPARE(available->count(), 5);
    QListWidgetItem* gone = available->item(4);
    QVERIFY(gone->font().italic());
    QCOMPARE(gone->toolTip(), QStringLiteral("No longer in the budget"));
    QVERIFY(!available->item(0)->font().italic());
    QVERIFY(available->item(0)->toolTip().isEmpty());
    // The group entry itself carries a tip when one of its names is no longer on offer. G2, whose
    // only item is on offer, has none.
    QVERIFY(!groups->item(0)->toolTip().isEmpty());
    QVERIFY(groups->item(1)->toolTip().isEmpty());
    Click(groups, 1);
    QCOMPARE(page->Current_Group(), QStringLiteral("G2"));
    QCOMPARE(Selected_Available(), QStringList({QStringLiteral("B - y")}));
    // the marked entry belonged to the group shown before
    QCOMPARE(available->count(), 4);
    // Two groups have been shown by now. Filling the item list and selecting its rows must not be
    // taken for an edit by the user.
    QCOMPARE(spy.count(), 0);
    // a name without an entry stays in the group
    QCOMPARE(page->Group_Items(QStringLiteral("G1")),
             QStringList({QStringLiteral("C"), QStringLiteral("Gone"), QStringLiteral("A")}));
    // Looking up a group minds letter case, and an unknown name gives an empty list rather than an
    // error.
    QCOMPARE(page->Group_Items(QStringLiteral("g1")), QStringList());
}

void TestReportGroupWidget::changingItemsEmitsOnce()
{
    // With G1 shown the rows are A at 0, B - x at 1, C at 2 and the marked entry Gone at 3. The
    // row numbers clicked below rely on this.
    page->Set_Group_Items({QStringLiteral("A"), QStringLiteral("B - x"), QStringLiteral("C")});
    page->Set_Groups({{QStringLiteral("G1"), {QStringLiteral("A"), QStringLiteral("Gone")}},
                      {QStringLiteral("G2"), {QStringLiteral("C")}}});
    Click(groups, 0);
    QSignalSpy spy(page, &TReportGroupWidget::Report_Groups_Changed);

    // the marked entry stays selected, and so in the group, until the user deselects it
    Click(available, 2, Qt::ControlModifier);
    QCOMPARE(spy.count(), 1);
    QStringList items = page->Group_Items(QStringLiteral("G1"));
    // Sorted because this check is about which names are in the group, not about their order.
    items.sort();
    QCOMPARE(items,
             QStringList({QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("Gone")}));
    Click(available, 3, Qt::ControlModifier);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(page->Group_Items(QStringLiteral("G1")),
             QStringList({QStringLiteral("A"), QStringLiteral("C")}));
    // a plain click adds the item and keeps the others
    Click(available, 1);
    QCOMPARE(spy.count(), 3);
    // B - x stands above C in the list but comes last in the group: an item taken in is appended
    // to the names already there.
    QCOMPARE(page->Group_Items(QStringLiteral("G1")),
             QStringList({QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("B - x")}));
    QCOMPARE(page->Group_Items(QStringLiteral("G2")), QStringList({QStringLiteral("C")}));
}

void TestReportGroupWidget::plainClickTakesOneItemInOrOut()
{
    // the budget of the issue: one click on the reference gauge dropped the other five
    const QStringList six = {QStringLiteral("Reference gauge"), QStringLiteral("Comparator - R"),
                             QStringLiteral("Comparator - S"),  QStringLiteral("Comparator - T"),
                             QStringLiteral("Thermal - E"),     QStringLiteral("Thermal - T")};
    page->Set_Group_Items(six);
    page->Set_Groups({{QStringLiteral("End gauge"), six}});
    Click(groups, 0);
    // The page's own stack. The local name hides the member, which is null in this test.
    TBudgetUndoStack* stack = page->Undo_Stack();
    // The steps are counted from here, so that the test does not depend on whether filling the
    // page moved the index.
    const int start = stack->index();

    Click(available, 0);
    // The five other items keep their order when the first one is taken out. A change of one item
    // names that item in the undo text, unlike a change of several.
    QCOMPARE(page->Group_Items(QStringLiteral("End gauge")), six.mid(1));
    QCOMPARE(Selected_Available(), six.mid(1));
    QCOMPARE(stack->undoText(),
             QStringLiteral("Remove \"Reference gauge\" from Report Group \"End gauge\""));
    // and back in, after the others
    Click(available, 0);
    QCOMPARE(page->Group_Items(QStringLiteral("End gauge")),
             six.mid(1) + QStringList{QStringLiteral("Reference gauge")});
    QCOMPARE(stack->undoText(),
             QStringLiteral("Add \"Reference gauge\" to Report Group \"End gauge\""));
    QCOMPARE(stack->index(), start + 2);
    // Two undos restore the original order as well: the step puts back the list as it was and does
    // not merely add the gauge again at the end.
    stack->undo();
    stack->undo();
    QCOMPARE(page->Group_Items(QStringLiteral("End gauge")), six);
    QCOMPARE(Selected_Available(), six);

    // the space key toggles the current item, as a click does
    available->setFocus();
    // Makes Thermal - E current without selecting or deselecting it. A selection change here would
    // be an edit of its own and spoil the count after the key press.
    available->setCurrentItem(available->item(4), QItemSelectionModel::NoUpdate);
    QTest::keyClick(available->viewport(), Qt::Key_Space);
    QCOMPARE(page->Group_Items(QStringLiteral("End gauge")).size(), 5);
    QVERIFY(
        !page->Group_Items(QStringLiteral("End gauge")).contains(QStringLiteral("Thermal - E")));
}

// The press on A toggles A and the rest of the drag must change nothing, although a
// multi-selection list would normally let a drag run over several rows.
void TestReportGroupWidget::dragChangesAtMostOneItem()
{
    page->Set_Group_Items(
        {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    page->Set_Groups({{QStringLiteral("G1"), {QStringLiteral("B")}}});
    Click(groups, 0);
    QSignalSpy spy(page, &TReportGroupWidget::Report_Groups_Changed);

    // pressed on A, dragged over B and C, let go on D
    const QPoint from = available->visualItemRect(available->item(0)).center();
    QTest::mousePress(available->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    for (int row = 1; row < 4; ++row)
    {
        // Built by hand so that the event reports the left button as held, which is what makes it
        // a drag. The moves pass over rows 1 to 3, one event for each row.
        QMouseEvent move(QEvent::MouseMove,
                         available->visualItemRect(available->item(row)).center(), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(available->viewport(), &move);
    }
    QTest::mouseRelease(available->viewport(), Qt::LeftButton, Qt::NoModifier,
                        available->visualItemRect(available->item(3)).center());
    // B was in the group from the start and A was appended by the press. C and D, which the drag
    // only passed over, stay out, and the whole gesture is reported once.
    QCOMPARE(page->Group_Items(QStringLiteral("G1")),
             QStringList({QStringLiteral("B"), QStringLiteral("A")}));
    QCOMPARE(spy.count(), 1);
}

void TestReportGroupWidget::selectAllAndClearAreSteps()
{
    page->Set_Group_Items({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    page->Set_Groups({{QStringLiteral("G1"), {QStringLiteral("C"), QStringLiteral("Gone")}},
                      {QStringLiteral("G2"), {QStringLiteral("A")}}});
    TBudgetUndoStack* stack = page->Undo_Stack();
    Click(groups, 0);
    QVERIFY(Button("select_all_button")->isEnabled());
    QVERIFY(Button("clear_items_button")->isEnabled());
    QSignalSpy spy(page, &TReportGroupWidget::Report_Groups_Changed);
    const int start = stack->index();

    QTest::mouseClick(Button("select_all_button"), Qt::LeftButton);
    // The names already in the group keep their places, the missing one included, and those not
    // yet in it follow in list order: C, Gone, then A and B.
    QCOMPARE(page->Group_Items(QStringLiteral("G1")),
             QStringList({QStringLiteral("C"), QStringLiteral("Gone"), QStringLiteral("A"),
                          QStringLiteral("B")}));
    QCOMPARE(stack->undoText(), QStringLiteral("Change Items of Report Group \"G1\""));
    QCOMPARE(spy.count(), 1);

    QTest::mouseClick(Button("clear_items_button"), Qt::LeftButton);
    // The clear button can leave a group without items, where deselecting the last item by a click
    // cannot.
    QCOMPARE(page->Group_Items(QStringLiteral("G1")), QStringList());
    QCOMPARE(Selected_Available(), QStringList());
    QCOMPARE(stack->undoText(), QStringLiteral("Clear Report Group \"G1\""));
    QCOMPARE(spy.count(), 2);
    // the group stays shown, ready for the items to be picked one by one
    QCOMPARE(page->Current_Group(), QStringLiteral("G1"));
    QVERIFY(available->isEnabled());
    Click(available, 1);
    QCOMPARE(page->Group_Items(QStringLiteral("G1")), QStringList({QStringLiteral("B")}));
    // Three steps so far: select all, clear, and the click on B.
    QCOMPARE(stack->index(), start + 3);
    // the other group was never touched
    QCOMPARE(page->Group_Items(QStringLiteral("G2")), QStringList({QStringLiteral("A")}));

    // nothing to clear, nothing to take in: no step
    stack->undo();
    QTest::mouseClick(Button("clear_items_button"), Qt::LeftButton);
    QCOMPARE(stack->index(), start + 2);
    // The first Ctrl+A takes the items in and makes a step. The second finds them all selected and
    // makes none.
    QTest::keyClick(available->viewport(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(stack->index(), start + 3);
    QTest::keyClick(available->viewport(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(stack->index(), start + 3);
    // Select all, clear, the click on B and the first Ctrl+A make four signals. The undo in
    // between is not reported through this signal.
    QCOMPARE(spy.count(), 4);

    // several groups shown: the buttons are off like the list
    Click(groups, 1, Qt::ControlModifier);
    QVERIFY(!Button("select_all_button")->isEnabled());
    QVERIFY(!Button("clear_items_button")->isEnabled());
}

// Deselecting the only item of a group does not empty the group. The page drops the selection of
// the group instead, which turns the item list off, and the stored items stay as they were.
void TestReportGroupWidget::lastItemCannotBeDeselected()
{
    page->Set_Group_Items({QStringLiteral("A"), QStringLiteral("B")});
    page->Set_Groups({{QStringLiteral("G1"), {QStringLiteral("B")}}});
    Click(groups, 0);
    QSignalSpy spy(page, &TReportGroupWidget::Report_Groups_Changed);

    Click(available, 1, Qt::ControlModifier);
    QCOMPARE(spy.count(), 0);
    QVERIFY(groups->selectedItems().isEmpty());
    QVERIFY(!available->isEnabled());
    QCOMPARE(page->Current_Group(), QString());
    QCOMPARE(page->Group_Items(QStringLiteral("G1")), QStringList({QStringLiteral("B")}));
}

void TestReportGroupWidget::twoGroupsSelectedThenRemoved()
{
    page->Set_Group_Items({QStringLiteral("A")});
    page->Set_Groups({{QStringLiteral("G1"), {QStringLiteral("A")}},
                      {QStringLiteral("G2"), {QStringLiteral("A")}},
                      {QStringLiteral("G3"), {}}});
    // Once the page has been filled, removing needs a selected group.
    QVERIFY(!remove->isEnabled());
    Click(groups, 0);
    Click(groups, 2, Qt::ControlModifier);
    // With two groups selected there is no single group whose items could be shown, so
    // Current_Group is empty and the list is off, while removing still works.
    QVERIFY(!available->isEnabled());
    QVERIFY(remove->isEnabled());
    QCOMPARE(page->Current_Group(), QString());

    QSignalSpy spy(page, &TReportGroupWidget::Report_Groups_Changed);
    QTest::mouseClick(remove, Qt::LeftButton);
    // Both groups go in one change, so there is one signal and not one for each group removed.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(page->Group_Names(), QStringList({QStringLiteral("G2")}));
    QCOMPARE(groups->count(), 1);
    QCOMPARE(groups->item(0)->text(), QStringLiteral("G2"));
    QVERIFY(!remove->isEnabled());
}

// A group added while another one is shown starts with that group's items. Other tests rely on
// this when they check the items of a group they have just created.
void TestReportGroupWidget::newGroupCopiesShownItems()
{
    page->Set_Group_Items({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    page->Set_Groups({{QStringLiteral("G1"), {QStringLiteral("A"), QStringLiteral("C")}}});
    Click(groups, 0);
    Create(QStringLiteral("G2"));
    QCOMPARE(page->Group_Items(QStringLiteral("G2")),
             QStringList({QStringLiteral("A"), QStringLiteral("C")}));
}

void TestReportGroupWidget::renameTwiceRenamesSameGroup()
{
    page->Set_Group_Items({QStringLiteral("A")});
    page->Set_Groups({{QStringLiteral("G1"), {QStringLiteral("A")}}, {QStringLiteral("G2"), {}}});
    Click(groups, 1);
    QSignalSpy spy(page, &TReportGroupWidget::Report_Groups_Changed);

    // After the first rename the page has to know the group by its new name. If it kept the old
    // one, the second rename would find no group to change.
    Rename_Entry(1, QStringLiteral("First"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(page->Current_Group(), QStringLiteral("First"));
    Rename_Entry(1, QStringLiteral("Second"));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(page->Group_Names(), QStringList({QStringLiteral("G1"), QStringLiteral("Second")}));
    QCOMPARE(groups->item(1)->text(), QStringLiteral("Second"));
    QCOMPARE(page->Current_Group(), QStringLiteral("Second"));

    // the same name again is no change
    Rename_Entry(1, QStringLiteral("Second"));
    QCOMPARE(spy.count(), 2);
}

// The stored column is the name expected in the list afterwards and emitted is the number of
// change signals. The rows with 0 are refusals, which put the old name back into the entry, and
// those with 1 are accepted renames.
void TestReportGroupWidget::refusedRenameShowsStoredName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("emitted");

    QTest::newRow("empty") << ""
                           << "G2" << 0;
    QTest::newRow("blanks") << "   "
                            << "G2" << 0;
    QTest::newRow("other group's name") << "G1"
                                        << "G2" << 0;
    // Accepted, because "g1" and "G1" differ in letter case and so are two names.
    QTest::newRow("other group's name in other case") << "g1"
                                                      << "g1" << 1;
    QTest::newRow("blanks around are trimmed") << " New "
                                               << "New" << 1;
}

void TestReportGroupWidget::refusedRenameShowsStoredName()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(int, emitted);
    page->Set_Groups({{QStringLiteral("G1"), {}}, {QStringLiteral("G2"), {QStringLiteral("A")}}});
    Click(groups, 1);
    QSignalSpy spy(page, &TReportGroupWidget::Report_Groups_Changed);

    Rename_Entry(1, typed);
    QCOMPARE(spy.count(), emitted);
    QCOMPARE(groups->item(1)->text(), stored);
    QCOMPARE(page->Group_Names(), QStringList({QStringLiteral("G1"), stored}));
    // The items are looked up under the resulting name, which shows that a rename, accepted or
    // refused, keeps the group's contents.
    QCOMPARE(page->Group_Items(stored), QStringList({QStringLiteral("A")}));
    QCOMPARE(page->Current_Group(), stored);
}

void TestReportGroupWidget::renameWithSeveralSelectedChangesNothing()
{
    page->Set_Groups({{QStringLiteral("G1"), {}}, {QStringLiteral("G2"), {}}});
    Click(groups, 0);
    Click(groups, 1, Qt::ControlModifier);
    QSignalSpy spy(page, &TReportGroupWidget::Report_Groups_Changed);

    // Entry 1 is current and one of two selected. The editor opens and takes the text, but the
    // page has no single shown group to rename, so it writes the old name back.
    Rename_Entry(1, QStringLiteral("Other"));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(page->Group_Names(), QStringList({QStringLiteral("G1"), QStringLiteral("G2")}));
    QCOMPARE(groups->item(1)->text(), QStringLiteral("G2"));

    // an entry that is current but not the selected group is not renamed either
    Click(groups, 0);
    Rename_Entry(1, QStringLiteral("Other"));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(page->Group_Names(), QStringList({QStringLiteral("G1"), QStringLiteral("G2")}));
    QCOMPARE(groups->item(1)->text(), QStringLiteral("G2"));
}

void TestReportGroupWidget::settersEmitNothing()
{
    QSignalSpy spy(page, &TReportGroupWidget::Report_Groups_Changed);
    page->Set_Group_Items({QStringLiteral("A"), QStringLiteral("B")});
    page->Set_Groups({{QStringLiteral("G1"), {QStringLiteral("B")}}});
    Click(groups, 0);
    QCOMPARE(Selected_Available(), QStringList({QStringLiteral("B")}));

    // a refill while a group is shown keeps showing its items
    page->Set_Group_Items({QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")});
    QCOMPARE(Selected_Available(), QStringList({QStringLiteral("B")}));
    QCOMPARE(available->count(), 3);
    QCOMPARE(page->Group_Items(QStringLiteral("G1")), QStringList({QStringLiteral("B")}));

    page->Clear_Groups();
    QCOMPARE(groups->count(), 0);
    QCOMPARE(page->Group_Names(), QStringList());
    QVERIFY(!available->isEnabled());
    QCOMPARE(page->Current_Group(), QString());
    QCOMPARE(spy.count(), 0);
}

// Deleting the page destroys the list together with its open editor. What this may set off on the
// way, such as a late commit or a lost focus, must not reach parts of the page that are already
// gone.
void TestReportGroupWidget::closingWhileEditingIsSafe()
{
    page->Set_Groups({{QStringLiteral("G1"), {}}});
    Click(groups, 0);
    QTest::keyClick(groups->viewport(), Qt::Key_F2);
    QLineEdit* editor = groups->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("half typed"));
    // the page goes while the entry is still being edited (the window closes)
    delete page;
    // Keeps cleanup from deleting the page a second time.
    page = nullptr;
}

void TestReportGroupWidget::editsAreStepsOfTheDocument()
{
    // The page's own stack, under a local name that hides the member, which is null here.
    TBudgetUndoStack* stack = page->Undo_Stack();
    QVERIFY(stack);
    page->Set_Group_Items({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    page->Set_Groups({{QStringLiteral("G1"), {QStringLiteral("A")}}});
    const int start = stack->index();
    QSignalSpy shown(stack, &TBudgetUndoStack::Location_Shown);

    Click(groups, 0);
    // Showing a group is not an edit, so it adds no step.
    QCOMPARE(stack->index(), start);
    Click(available, 2, Qt::ControlModifier);
    Create(QStringLiteral("G2"));
    Click(groups, 1);
    Rename_Entry(1, QStringLiteral("Second"));
    // Taking in C, creating G2 and renaming it are the three steps. The click on G2 in between
    // adds none.
    QCOMPARE(stack->index(), start + 3);
    QCOMPARE(stack->undoText(), QStringLiteral("Rename Report Group"));

    stack->undo();
    QCOMPARE(page->Group_Names(), (QStringList{QStringLiteral("G1"), QStringLiteral("G2")}));
    QCOMPARE(groups->item(1)->text(), QStringLiteral("G2"));
    stack->undo();
    QCOMPARE(page->Group_Names(), QStringList{QStringLiteral("G1")});
    QCOMPARE(groups->count(), 1);
    // The third undo reaches the first edit, which was made on G1, so the page goes back to that
    // group although G2 was the last one shown.
    stack->undo();
    // the undo shows the group it changed, with its items as they were
    QCOMPARE(page->Current_Group(), QStringLiteral("G1"));
    QCOMPARE(Selected_Available(), QStringList{QStringLiteral("A")});
    // One signal for each undo. The spy was there before the edits, so this also shows that making
    // them sent none.
    QCOMPARE(shown.count(), 3);

    stack->redo();
    stack->redo();
    stack->redo();
    QCOMPARE(page->Group_Names(), (QStringList{QStringLiteral("G1"), QStringLiteral("Second")}));
    QCOMPARE(page->Current_Group(), QStringLiteral("Second"));
    // The group was created while G1 held A and C, so it copied both. After the redos it has them
    // again under its new name.
    QCOMPARE(Selected_Available(), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));

    Click(groups, 0);
    Click(groups, 1, Qt::ControlModifier);
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(stack->undoText(), QStringLiteral("Remove Report Groups"));
    QCOMPARE(groups->count(), 0);
    // The removal is one step, so a single undo brings both groups back with their items.
    stack->undo();
    QCOMPARE(groups->count(), 2);
    QCOMPARE(page->Group_Items(QStringLiteral("Second")),
             (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
}

// Sets up a new document and stack, gives the stack to the page and shows group G. Group H is
// there so that a test can switch away from G. The correlations are put into the document as they
// are, so a test can start from a set that the page would refuse as an edit.
void TestReportGroupWidget::Use_Correlation_Budget(const std::vector<TCorrelation>& correlations)
{
    TBudgetData store;
    // Adds a component with its items and then sets its mode. The mode is set on a local copy, so
    // it has no effect until Update_Component writes it back. The name hides the add button member
    // inside this function.
    const auto add = [&store](const QString& name, TComponentMode mode, const QStringList& items)
    {
        store.Add_Component(name);
        for (const QString& item : items)
            store.Add_Item(name, item);
        TComponent component = store.Component(store.Component_Index(name));
        component.mode = mode;
        store.Update_Component(component);
    };
    add(QStringLiteral("A"), MODE_INDIVIDUAL, {QStringLiteral("x"), QStringLiteral("y")});
    add(QStringLiteral("S"), MODE_SUM, {QStringLiteral("p"), QStringLiteral("q")});
    add(QStringLiteral("B"), MODE_INDIVIDUAL, {QStringLiteral("z")});
    document = std::make_unique<TBudgetDocument>();
    stack = std::make_unique<TBudgetUndoStack>(document.get());
    document->Set_Content(
        store, {},
        {{QStringLiteral("G"),
          {QStringLiteral("A - x"), QStringLiteral("A - y"), QStringLiteral("S")}},
         {QStringLiteral("H"), {QStringLiteral("B - z")}}},
        Default_User_Input(), correlations);
    page->Set_Undo_Stack(stack.get());
    Click(groups, 0);
    QCOMPARE(page->Current_Group(), QStringLiteral("G"));
}

// Turns each table row into one string such as "A - x, S - p: 0.50", so that a test can compare
// the whole table at once. The coefficient is the text shown in the cell, not the stored number.
QStringList TestReportGroupWidget::Table_Rows() const
{
    QStringList rows;
    const QTableWidget* table = Correlation_Table();
    // The three texts go to a single arg call, which replaces the markers in one pass. Chained
    // calls would read a percent sign followed by a digit in an item name as another marker.
    for (int row = 0; row < table->rowCount(); ++row)
        rows << QStringLiteral("%1, %2: %3")
                    .arg(table->item(row, 0)->text(), table->item(row, 1)->text(),
                         table->item(row, 2)->text());
    return rows;
}

// Fills in the two choosers and the coefficient and presses the add button. It does not check
// whether the entry was accepted, so the caller looks at the message, the table or the stack.
void TestReportGroupWidget::Add_Correlation(const QString& first, const QString& second,
                                            const QString& r)
{
    QComboBox* first_chooser = page->findChild<QComboBox*>(QStringLiteral("correlation_first"));
    QComboBox* second_chooser = page->findChild<QComboBox*>(QStringLiteral("correlation_second"));
    QVERIFY(first_chooser && second_chooser);
    QVERIFY(Test_Support::Pick_Entry(first_chooser, first_chooser->findText(first)));
    QVERIFY(Test_Support::Pick_Entry(second_chooser, second_chooser->findText(second)));
    // typed and left open: the Add button makes the step (Return would too)
    QLineEdit* field = page->findChild<QLineEdit*>(QStringLiteral("correlation_coefficient"));
    QVERIFY(field);
    Test_Support::Type_Without_Finishing(field, r);
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("add_correlation_button")),
                      Qt::LeftButton);
}

void TestReportGroupWidget::Edit_Coefficient(int row, const QString& text)
{
    QTableWidget* table = Correlation_Table();
    // Column 2 holds the coefficient. The editor opened here is a child of the table's viewport,
    // where the next line looks for it.
    table->editItem(table->item(row, 2));
    QLineEdit* editor = table->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    // Removes the closed editor at once, so that the next edit in the same test does not find it
    // in place of its own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestReportGroupWidget::correlationsAddedChangedRemovedThroughUndo()
{
    Use_Correlation_Budget();
    QSignalSpy groups_changed(page, &TReportGroupWidget::Report_Groups_Changed);
    // the group's rows: a Sum component gives each of its items
    QComboBox* first = page->findChild<QComboBox*>(QStringLiteral("correlation_first"));
    QStringList offered;
    for (int i = 0; i < first->count(); ++i)
        offered << first->itemText(i);
    // G reports S as one name, yet the chooser offers S - p and S - q, since coefficients are
    // given between single items. B - z belongs to the other group and is not offered.
    QCOMPARE(offered, (QStringList{"A - x", "A - y", "S - p", "S - q"}));

    Add_Correlation(QStringLiteral("A - x"), QStringLiteral("S - p"), QStringLiteral("0.5"));
    QCOMPARE(stack->undoText(), QStringLiteral("Correlate \"A - x\" with \"S - p\""));
    QCOMPARE(Table_Rows(), QStringList{QStringLiteral("A - x, S - p: 0.50")});
    QCOMPARE(Message(), QString());

    Edit_Coefficient(0, QStringLiteral("-1"));
    QCOMPARE(stack->undoText(), QStringLiteral("Change Correlation of \"A - x\" and \"S - p\""));
    // The number is checked in the document as well as in the table, because the table shows two
    // decimals and could hide a difference.
    QCOMPARE(document->Correlations().front().coefficient, -1.0);
    QCOMPARE(Table_Rows(), QStringList{QStringLiteral("A - x, S - p: -1.00")});

    Add_Correlation(QStringLiteral("A - y"), QStringLiteral("S - q"), QStringLiteral("1"));
    QCOMPARE(Table_Rows(), (QStringList{"A - x, S - p: -1.00", "A - y, S - q: 1.00"}));
    Correlation_Table()->selectRow(0);
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("remove_correlation_button")),
                      Qt::LeftButton);
    QCOMPARE(stack->undoText(), QStringLiteral("Remove Correlation of \"A - x\" and \"S - p\""));
    QCOMPARE(Table_Rows(), QStringList{QStringLiteral("A - y, S - q: 1.00")});
    // Add, change, add and remove make four steps. Setting the content of the document beforehand
    // has left none on the stack.
    QCOMPARE(stack->count(), 4);

    stack->undo();
    // The removed pair comes back in its old place at the top, not at the end.
    QCOMPARE(Table_Rows(), (QStringList{"A - x, S - p: -1.00", "A - y, S - q: 1.00"}));
    stack->undo();
    stack->undo();
    // These two undos take back the second pair and then the change to -1, which leaves the first
    // pair with the 0.5 it was added with.
    QCOMPARE(Table_Rows(), QStringList{QStringLiteral("A - x, S - p: 0.50")});
    stack->undo();
    QCOMPARE(Table_Rows(), QStringList());
    QVERIFY(document->Correlations().empty());
    // the undo shows the group the edit was made on
    QCOMPARE(page->Current_Group(), QStringLiteral("G"));
    for (int i = 0; i < 4; ++i)
        stack->redo();
    QCOMPARE(Table_Rows(), QStringList{QStringLiteral("A - y, S - q: 1.00")});
    // Coefficients are not part of the groups, so none of the edits, undos or redos here may be
    // reported as a change of the groups.
    QCOMPARE(groups_changed.count(), 0);
}

void TestReportGroupWidget::badCoefficientChangesNothing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");
    // The decimal sign is a point, so "0,5" is refused as text and not read as 0 or 0.5.
    QTest::newRow("not a number") << "0,5"
                                  << "The coefficient is not a number: \"0,5\".";
    QTest::newRow("empty") << ""
                           << "The coefficient is not a number: \"\".";
    QTest::newRow("above 1") << "1.01"
                             << "The coefficient must lie between -1 and 1: \"1.01\".";
    QTest::newRow("below -1") << "-2"
                              << "The coefficient must lie between -1 and 1: \"-2\".";
}

void TestReportGroupWidget::badCoefficientChangesNothing()
{
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    Use_Correlation_Budget({{QStringLiteral("A - x"), QStringLiteral("A - y"), 0.25}});
    const int steps = stack->count();

    // This pair has no coefficient yet and its rows differ, so the typed value is the one possible
    // reason for a refusal.
    Add_Correlation(QStringLiteral("A - x"), QStringLiteral("S - q"), typed);
    QCOMPARE(Message(), QString(QStringLiteral("Not added. ") + reason));
    QCOMPARE(stack->count(), steps);

    // The same reason follows a different opening, "Not changed." in place of "Not added.", and
    // the cell goes back to the stored 0.25.
    Edit_Coefficient(0, typed);
    QCOMPARE(Message(), QString(QStringLiteral("Not changed. ") + reason));
    QCOMPARE(stack->count(), steps);
    QCOMPARE(Table_Rows(), QStringList{QStringLiteral("A - x, A - y: 0.25")});
    QCOMPARE(document->Correlations().size(), std::size_t(1));

    // the same row twice, or a pair that has its coefficient, is no new entry
    Add_Correlation(QStringLiteral("S - p"), QStringLiteral("S - p"), QStringLiteral("0.5"));
    QCOMPARE(Message(), QStringLiteral("Not added. Choose two different rows of the group."));
    // The stored pair is A - x with A - y. Asking for it the other way round must count as the
    // same pair, and the message names the rows in the order in which they were chosen.
    Add_Correlation(QStringLiteral("A - y"), QStringLiteral("A - x"), QStringLiteral("0.5"));
    QCOMPARE(Message(), QStringLiteral("Not added. \"A - y\" and \"A - x\" have a coefficient "
                                       "already: change it in the table."));
    QCOMPARE(stack->count(), steps);
}

// With two coefficients of 0.7 among three rows, the third can lie between 0.49 - 0.51 = -0.02 and
// 0.49 + 0.51 = 1. So -0.9 and -0.5 are refused here, while 0.81, 0.5 and 1 are accepted.
void TestReportGroupWidget::impossibleCoefficientsRefusedNamingRows()
{
    // strongly alike pairwise, then a third that says the opposite
    Use_Correlation_Budget({{QStringLiteral("A - x"), QStringLiteral("A - y"), 0.7},
                            {QStringLiteral("A - y"), QStringLiteral("S - p"), 0.7}});
    const int steps = stack->count();
    const QString impossible = QStringLiteral(
        "Impossible correlations: the coefficients among A - x, A - y and S - p cannot all "
        "hold (their correlation matrix is not positive semi-definite).");
    Add_Correlation(QStringLiteral("A - x"), QStringLiteral("S - p"), QStringLiteral("-0.9"));
    QCOMPARE(Message(), QString(QStringLiteral("Not added. ") + impossible));
    QCOMPARE(stack->count(), steps);
    QCOMPARE(document->Correlations().size(), std::size_t(2));

    // a change to the same effect, and a removal that leaves an impossible set
    Add_Correlation(QStringLiteral("A - x"), QStringLiteral("S - p"), QStringLiteral("0.81"));
    // An accepted edit also clears the message that the refused one before it left behind.
    QCOMPARE(Message(), QString());
    Edit_Coefficient(2, QStringLiteral("-0.5"));
    QCOMPARE(Message(), QString(QStringLiteral("Not changed. ") + impossible));
    QCOMPARE(Table_Rows().at(2), QStringLiteral("A - x, S - p: 0.81"));
    QCOMPARE(stack->count(), steps + 1);

    // the limit holds: x and p fully alike is possible, as both are alike y
    Edit_Coefficient(2, QStringLiteral("1"));
    QCOMPARE(Message(), QString());
    QCOMPARE(Table_Rows().at(2), QStringLiteral("A - x, S - p: 1.00"));
    QCOMPARE(stack->count(), steps + 2);

    // a budget read with coefficients that cannot hold says so on the page
    // and takes the edits that mend it
    Use_Correlation_Budget({{QStringLiteral("A - x"), QStringLiteral("A - y"), 0.7},
                            {QStringLiteral("A - y"), QStringLiteral("S - p"), 0.7},
                            {QStringLiteral("A - x"), QStringLiteral("S - p"), -0.9}});
    // The bare text without "Not added." or "Not changed." tells that the budget itself is at
    // fault and not an edit. It stays when another group is shown, since it concerns the whole
    // budget.
    QCOMPARE(Message(), impossible);
    Click(groups, 1);
    QCOMPARE(Message(), impossible);
    Click(groups, 0);
    Edit_Coefficient(2, QStringLiteral("0.5"));
    QCOMPARE(Message(), QString());
    QCOMPARE(document->Correlations().back().coefficient, 0.5);
}

void TestReportGroupWidget::correlationsOfTheShownGroupOnly()
{
    Use_Correlation_Budget({{QStringLiteral("A - x"), QStringLiteral("B - z"), 0.5},
                            {QStringLiteral("S - q"), QStringLiteral("A - y"), 0.25},
                            {QStringLiteral("A - x"), QStringLiteral("Gone - w"), 0.75}});
    // the pair with B's item is H's and G's rows together: G shows it not;
    // the entry whose item has gone is shown beside its row, in red
    QCOMPARE(Table_Rows(), (QStringList{"S - q, A - y: 0.25", "A - x, Gone - w: 0.75"}));
    QTableWidget* table = Correlation_Table();
    // The tip and the red colour are on the cell of the missing item, not on the whole row.
    QCOMPARE(table->item(1, 1)->toolTip(), TCorrelationPanel::Missing_Entry_Tip());
    QCOMPARE(table->item(1, 1)->foreground().color(), QColor(Qt::red));
    QVERIFY(table->item(0, 0)->toolTip().isEmpty());
    const QLabel* note = page->findChild<QLabel*>(QStringLiteral("correlation_note"));
    QVERIFY2(note->text().contains(QStringLiteral("\"G\"")), qPrintable(note->text()));

    Click(groups, 1);
    // A - x with B - z is not shown for H either, because A - x is still in the budget but is no
    // row of H. Adding is off, as H has the one row B - z and a pair needs two different ones.
    QCOMPARE(Table_Rows(), QStringList());
    QVERIFY(!page->findChild<QPushButton*>(QStringLiteral("add_correlation_button"))->isEnabled());

    // with no one group shown, every entry of the budget
    groups->clearSelection();
    QCOMPARE(Table_Rows().size(), 3);
    QVERIFY(note->text().startsWith(QStringLiteral("Every coefficient of the budget")));
}

// Supplies main with an application object that can show widgets. The moc output is included after
// it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestReportGroupWidget)
#include "tst_reportgroupwidget.moc"
