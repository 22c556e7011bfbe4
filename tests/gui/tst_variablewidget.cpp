/*
 * Drives a real TVariableWidget through mouse, keyboard and setter calls and checks that its
 * fields, variable list, signals, preconditions and undo steps agree. A new page is built for each
 * test, and the tests reach its child widgets by object name. Dialogs are answered through a queue
 * filled before the click that opens them, so the order of queueing and clicking matters. Ten
 * reserved variables occupy indexes 0 to 9, which is why user variables start at index 10
 * throughout.
 */
#include "budgetundostack.h"
#include "guitestsupport.h"
#include "optioneditor.h"
#include "seamanswers.h"
#include "testsupport.h"
#include "variablewidget.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <functional>

using Test_Support::Type_Into_Field;

namespace
{
// The order matters: freshPage pairs these names by index with its list of initial texts and
// treats index 6, the start position, as the one disabled field. A new name needs a matching entry
// there, as well as a new loop bound.
const char* const field_names[] = {"machine_expansion_coefficient_field",
                                   "scale_resolution_field",
                                   "minimum_temperature_field",
                                   "maximum_temperature_field",
                                   "temperature_gradient_field",
                                   "standard_deviation_field",
                                   "start_position_field",
                                   "end_position_field",
                                   "increment_field"};

// Queues a name dialog answer that records the pre-filled name before typing.
void Rename_Answer(const QString& name, QString* title, QString* prefilled)
{
    // The answer runs later, when the dialog opens, so name is captured by value. title and
    // prefilled are plain pointers and must stay alive until then; renameVariable passes locals
    // that outlive its click on the edit button.
    Dialog_Seam::Queue_Answer(
        [name, title, prefilled](QDialog& dialog)
        {
            *title = dialog.windowTitle();
            // The lookup can give null if the dialog has no such field. prefilled is then empty
            // and nothing is typed, so the caller's comparison reports the failure instead of the
            // test crashing.
            QLineEdit* edit = dialog.findChild<QLineEdit*>(QStringLiteral("name_field"));
            *prefilled = edit ? edit->text() : QString();
            if (edit)
                edit->setText(name);
            // The returned code stands for the user's choice, so the new name is handed in as if
            // OK had been pressed, even when the page is expected to refuse it.
            return static_cast<int>(QDialog::Accepted);
        });
}
} // namespace

// Qt Test calls the private slots by itself, in the order of their declaration. A slot whose name
// ends in _data is not a test; it supplies the rows for the slot of the same name, which then runs
// once per row, with init and cleanup around each run. Helpers must therefore stay outside the
// slots section, or they would run as tests.
class TestVariableWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void freshPage();
    void reservedValues_data();
    void reservedValues();
    void fieldEditEmitsOnce();
    void addVariable_data();
    void addVariable();
    void addCancelled();
    void editButtonsFollowSelection();
    void renameVariable_data();
    void renameVariable();
    void renameReservedRowAsksNothing();
    void removeVariable();
    void choiceColumnSetsDescription();
    void groupItemsThatVanishKeepDescription();
    void settersEmitNothing();
    void preconditions();
    void editsAreStepsOfTheDocument();
    void fieldsKeepWhatTheFileKeeps();
    void pagesOnOneDocumentShowTheSame();

private:
    QLineEdit* Field(const char* name) const;
    QToolButton* Button(const char* name) const;
    void Click_Row(int row, int column = 0);
    int Add(const QString& name);
    double Reserved(const QString& name) const;

    // Created in init and deleted in cleanup. A test may delete it earlier if it also sets it to
    // null, as choiceColumnSetsDescription does, because cleanup deletes it again.
    TVariableWidget* page = nullptr;
    // Found inside page and destroyed along with it, so it must not be used once page is gone.
    // init looks it up anew for each run.
    TOptionEditorWidget* list = nullptr;
};

void TestVariableWidget::init()
{
    // Answers left over from a failed run would otherwise be given to the wrong dialog, since
    // cleanup does not reach its own clearing when its check fails.
    Dialog_Seam::Clear_Queue();
    page = new TVariableWidget();
    page->resize(1000, 700);
    page->show();
    // Clicks and focus changes need a window that is really on screen, so nothing goes on before
    // it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(page));
    list = page->findChild<TOptionEditorWidget*>(QStringLiteral("variable_list"));
    QVERIFY(list);
}

void TestVariableWidget::cleanup()
{
    // Deletion comes before the check because a failing QCOMPARE returns from the function at once
    // and would leave the page behind. Deleting null is allowed, which covers the test that has
    // already deleted it.
    delete page;
    page = nullptr;
    // An answer still in the queue means that an expected dialog never opened. Each test must
    // therefore use up what it queues, or it fails here.
    QCOMPARE(Dialog_Seam::Pending_Answers(), 0);
    Dialog_Seam::Clear_Queue();
}

QLineEdit* TestVariableWidget::Field(const char* name) const
{
    // Gives null when no child has that name or when the child is of another class; freshPage
    // checks each field for this before using it.
    return page->findChild<QLineEdit*>(QLatin1String(name));
}

QToolButton* TestVariableWidget::Button(const char* name) const
{
    return page->findChild<QToolButton*>(QLatin1String(name));
}

void TestVariableWidget::Click_Row(int row, int column)
{
    QTreeWidgetItem* item = list->topLevelItem(row);
    // visualItemRect is measured in viewport coordinates, so the row has to be scrolled into view
    // first, or the click could land outside the visible area.
    list->scrollToItem(item);
    const QRect rect = list->visualItemRect(item);
    // The click goes to the viewport, because that is the widget that receives the mouse events of
    // an item view. Five pixels into the column is enough to hit the cell, so column 0 selects the
    // row and column 1 opens the choice of description.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(list->columnViewportPosition(column) + 5, rect.center().y()));
}

int TestVariableWidget::Add(const QString& name)
{
    // The answer has to be queued before the click, since the dialog opens while the click is
    // being handled and would otherwise wait for a user.
    Seam_Answers::Name(name);
    QTest::mouseClick(Button("add_button"), Qt::LeftButton);
    // The count includes the reserved variables, so the first successful call on a new page gives
    // 11. A refused name leaves the count as it was.
    return static_cast<int>(page->Variable_Count());
}

double TestVariableWidget::Reserved(const QString& name) const
{
    // Finds the value by name, with case respected. The two negative results mark failures: -1 for
    // a variable whose value is not valid and -2 for an unknown name. The values the tests expect
    // are 0 or more, so neither can pass for a real result.
    for (unsigned int i = 0; i < page->Variable_Count(); ++i)
    {
        if (page->Variable(i).name == name)
        {
            bool valid = false;
            const double value = page->Reserved_Value(i, &valid);
            return valid ? value : -1.0;
        }
    }
    return -2.0;
}

void TestVariableWidget::freshPage()
{
    const QStringList initial = {
        QStringLiteral("11.5"),  QStringLiteral("0.001"),    QStringLiteral("20.0"),
        QStringLiteral("20.0"),  QStringLiteral("0.0"),      QStringLiteral("0.000"),
        QStringLiteral("0.000"), QStringLiteral("1000.000"), QStringLiteral("50.000")};
    for (int i = 0; i < 9; ++i)
    {
        QLineEdit* field = Field(field_names[i]);
        QVERIFY2(field, field_names[i]);
        QCOMPARE(field->text(), initial.at(i));
        // Only the start position, at index 6, is locked; the page shows it but the user cannot
        // change it.
        QCOMPARE(field->isEnabled(), i != 6);
    }
    bool unit_found = false;
    // The literal is split before the C because a hex escape takes in as many hex digits as follow
    // it, and C is one of them.
    for (const QLabel* label : page->findChildren<QLabel*>())
        unit_found = unit_found || label->text() == QString::fromUtf8("um/m/\xCB\x9A"
                                                                      "C");
    QVERIFY(unit_found);

    // This order is the contract for indexes 0 to 9. Other tests rely on it, for example when they
    // take row 4 for Td and index 9 for L.
    const QStringList names = {QStringLiteral("CTEm"), QStringLiteral("CTEc"),
                               QStringLiteral("CTEd"), QStringLiteral("Sr"),
                               QStringLiteral("Td"),   QStringLiteral("Tr"),
                               QStringLiteral("Tg"),   QStringLiteral("Sdev"),
                               QStringLiteral("Lc"),   QStringLiteral("L")};
    QCOMPARE(page->Variable_Count(), 10u);
    QCOMPARE(page->Fixed_Count(), 10);
    QCOMPARE(list->topLevelItemCount(), 10);
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("Variable"));
    QCOMPARE(list->headerItem()->text(1), QStringLiteral("Description"));
    for (int i = 0; i < 10; ++i)
    {
        const TVariable variable = page->Variable(static_cast<unsigned int>(i));
        QCOMPARE(variable.name, names.at(i));
        // Reserved variables carry -1 here although they are shown in the list; only user
        // variables hold their row number.
        QCOMPARE(variable.list_row, -1);
        QCOMPARE(list->topLevelItem(i)->text(0), names.at(i));
        QCOMPARE(list->topLevelItem(i)->text(1), variable.description);
        QVERIFY(!(list->topLevelItem(i)->flags() & Qt::ItemIsEditable));
    }
    QCOMPARE(page->Variable_Description(QStringLiteral("Td")),
             QStringLiteral("Temperature Deviation from 20 C"));
    // Looking up a description respects case, unlike the check for name clashes, which refuses
    // ctem because of CTEm.
    QCOMPARE(page->Variable_Description(QStringLiteral("td")), QString());

    QVERIFY(Button("add_button")->isEnabled());
    QVERIFY(!Button("edit_button")->isEnabled());
    QVERIFY(!Button("remove_button")->isEnabled());

    const TUserInput input = page->User_Input();
    QCOMPARE(input.machine_expansion_coefficient, 11.5);
    QCOMPARE(input.machine_scale, 0.001);
    QCOMPARE(input.temperature_minimum, 20.0);
    QCOMPARE(input.temperature_maximum, 20.0);
    QCOMPARE(input.temperature_gradient, 0.0);
    QCOMPARE(input.report_increment, 50.0);
    QCOMPARE(input.report_end, 1000.0);
    QCOMPARE(page->Report_Start(), 0.0);
    QCOMPARE(page->Report_End(), 1000.0);
    QCOMPARE(page->Report_Increment(), 50.0);
    // The field and the user input hold 11.5, while this getter gives the value divided by 1000,
    // the same figure that the reserved variable CTEm shows.
    QCOMPARE(page->Machine_Expansion_Coefficient(), 0.0115);
}

// The inputs are texts because they are typed into the fields as a user would, which also allows
// rows that are not numbers. The expected list follows the order of the names in reservedValues,
// so both must be changed together.
void TestVariableWidget::reservedValues_data()
{
    QTest::addColumn<QString>("cte");
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<QString>("maximum");
    QTest::addColumn<QString>("gradient");
    QTest::addColumn<QString>("deviation");
    // expected CTEm, Sr, Td, Tr, Tg, Sdev
    QTest::addColumn<QList<double>>("expected");

    QTest::newRow("defaults") << "11.5"
                              << "0.001"
                              << "20.0"
                              << "20.0"
                              << "0.0"
                              << "0.000" << QList<double>{0.0115, 0.001, 0.0, 0.0, 0.0, 0.0};
    // Td is the distance of the middle of the range from 20, and Tr is the width of the range.
    // Here the middle of 18 and 21 is 19.5, which gives 0.5, and the width is 3.
    QTest::newRow("warm range") << "11.5"
                                << "0.001"
                                << "18.0"
                                << "21.0"
                                << "0.0"
                                << "0.000" << QList<double>{0.0115, 0.001, 0.5, 3.0, 0.0, 0.0};
    // The sign and the order of the limits must not matter. With 19 and 17 the middle is 18, so Td
    // is 2, and the width is 2 rather than -2. The gradient and the deviation lose their minus
    // sign as well.
    QTest::newRow("cold, reversed range")
        << "23"
        << "0.0005"
        << "19.0"
        << "17.0"
        << "-0.2"
        << "-0.001" << QList<double>{0.023, 0.0005, 2.0, 2.0, 0.2, 0.001};
    // Both temperatures become 0 here, so the range has no width but its middle lies 20 away from
    // 20, which is why Td is 20 and not 0. The text 1,5 is in this row because a decimal comma is
    // not accepted.
    QTest::newRow("not numbers count as 0")
        << "abc"
        << "1,5"
        << ""
        << "x"
        << "0.1.2"
        << "--1" << QList<double>{0.0, 0.0, 20.0, 0.0, 0.0, 0.0};
}

void TestVariableWidget::reservedValues()
{
    QFETCH(QString, cte);
    QFETCH(QString, scale);
    QFETCH(QString, minimum);
    QFETCH(QString, maximum);
    QFETCH(QString, gradient);
    QFETCH(QString, deviation);
    QFETCH(QList<double>, expected);

    Type_Into_Field(Field("machine_expansion_coefficient_field"), cte);
    Type_Into_Field(Field("scale_resolution_field"), scale);
    Type_Into_Field(Field("minimum_temperature_field"), minimum);
    Type_Into_Field(Field("maximum_temperature_field"), maximum);
    Type_Into_Field(Field("temperature_gradient_field"), gradient);
    Type_Into_Field(Field("standard_deviation_field"), deviation);

    const QStringList names = {QStringLiteral("CTEm"), QStringLiteral("Sr"),
                               QStringLiteral("Td"),   QStringLiteral("Tr"),
                               QStringLiteral("Tg"),   QStringLiteral("Sdev")};
    // One is added to both sides because qFuzzyCompare works with a relative tolerance and is of
    // no use when one side is 0, which many of the expected values are. The message prints 17
    // digits so that small differences can be seen.
    for (int i = 0; i < names.size(); ++i)
        QVERIFY2(qFuzzyCompare(1.0 + Reserved(names.at(i)), 1.0 + expected.at(i)),
                 qPrintable(names.at(i) % QStringLiteral(" = ") %
                            QString::number(Reserved(names.at(i)), 'g', 17)));
    // values the calculation fills in are valid placeholders
    for (const QString& name : {QStringLiteral("CTEc"), QStringLiteral("CTEd"),
                                QStringLiteral("Lc"), QStringLiteral("L")})
        QCOMPARE(Reserved(name), 0.0);
    QCOMPARE(page->Machine_Expansion_Coefficient(), expected.at(0));
}

void TestVariableWidget::fieldEditEmitsOnce()
{
    QSignalSpy spy(page, &TVariableWidget::Variable_Changed);
    Type_Into_Field(Field("end_position_field"), QStringLiteral("250"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(page->Report_End(), 250.0);
    QCOMPARE(page->User_Input().report_end, 250.0);
    // Focus is taken away and the spy cleared before the next field is typed into, so the second
    // count covers the increment edit alone.
    Field("end_position_field")->clearFocus();
    spy.clear();
    Type_Into_Field(Field("increment_field"), QStringLiteral("12.5"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(page->Report_Increment(), 12.5);
}

void TestVariableWidget::addVariable_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // empty: refused

    QTest::newRow("plain") << "Uprobe"
                           << "Uprobe";
    // Each blank turns into an underscore of its own, so two blanks give two underscores. Blanks
    // at the ends are cut off instead, as the next row shows.
    QTest::newRow("blanks inside") << "probe  error x"
                                   << "probe__error_x";
    QTest::newRow("blanks around are trimmed") << "  Up  "
                                               << "Up";
    QTest::newRow("reserved name") << "CTEm"
                                   << "";
    QTest::newRow("reserved in other case") << "ctem"
                                            << "";
    QTest::newRow("single letter reserved") << "l"
                                            << "";
    // Clashes with the variable called first that addVariable adds before it types this text.
    QTest::newRow("existing user name in other case") << "FIRST"
                                                      << "";
    QTest::newRow("only blanks") << "   "
                                 << "";
}

void TestVariableWidget::addVariable()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    Add(QStringLiteral("first"));
    QCOMPARE(page->Variable_Count(), 11u);

    // The spy starts after the first variable is in, so that its signal is not counted with the
    // one under test.
    QSignalSpy spy(page, &TVariableWidget::Variable_Changed);
    QString title;
    Seam_Answers::Name(typed, &title);
    QTest::mouseClick(Button("add_button"), Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("New Variable"));

    // A refused name must leave both the stored variables and the visible rows at 11. The early
    // return is needed, as index 11 does not exist in this case and reading it would break the
    // precondition of Variable.
    if (stored.isEmpty())
    {
        QCOMPARE(spy.count(), 0);
        QCOMPARE(page->Variable_Count(), 11u);
        QCOMPARE(list->topLevelItemCount(), 11);
        return;
    }
    QCOMPARE(spy.count(), 1);
    QCOMPARE(page->Variable_Count(), 12u);
    const TVariable variable = page->Variable(11);
    QCOMPARE(variable.name, stored);
    QCOMPARE(variable.description, QString());
    QCOMPARE(variable.list_row, 11);
    QCOMPARE(list->OptionName(11), stored);
    // A new variable has an empty description, and the list shows that as this placeholder. The
    // placeholder is display text only and is not stored in the variable.
    QCOMPARE(list->OptionValue(11), QStringLiteral("[no selection]"));
}

void TestVariableWidget::addCancelled()
{
    QSignalSpy spy(page, &TVariableWidget::Variable_Changed);
    Seam_Answers::Cancel();
    QTest::mouseClick(Button("add_button"), Qt::LeftButton);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(page->Variable_Count(), 10u);
}

void TestVariableWidget::editButtonsFollowSelection()
{
    Add(QStringLiteral("U1"));
    Add(QStringLiteral("U2"));
    // Row 3 is a reserved variable and row 11 is U2, so the buttons depend on the kind of row and
    // not just on whether something is selected.
    Click_Row(3);
    QVERIFY(!Button("edit_button")->isEnabled());
    QVERIFY(!Button("remove_button")->isEnabled());
    Click_Row(11);
    QVERIFY(Button("edit_button")->isEnabled());
    QVERIFY(Button("remove_button")->isEnabled());

    // the list is cleared when rebuilt, so nothing stays selected
    page->Set_Group_Items({QStringLiteral("A")});
    QVERIFY(!Button("edit_button")->isEnabled());
    QVERIFY(!Button("remove_button")->isEnabled());
}

void TestVariableWidget::renameVariable_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // empty: refused

    QTest::newRow("new name with blank") << "probe error"
                                         << "probe_error";
    // The clash check ignores case but must leave out the variable being renamed, or U2 could
    // never become u2. The next row differs: an identical name changes nothing, so no signal is
    // expected.
    QTest::newRow("own name in other case") << "u2"
                                            << "u2";
    QTest::newRow("same name") << "U2"
                               << "";
    QTest::newRow("only blanks") << "  "
                                 << "";
    QTest::newRow("other variable's name") << "u1"
                                           << "";
    QTest::newRow("reserved name") << "Sdev"
                                   << "";
}

void TestVariableWidget::renameVariable()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    page->Set_Group_Items({QStringLiteral("A"), QStringLiteral("B - x")});
    Add(QStringLiteral("U1"));
    Add(QStringLiteral("U2"));
    Add(QStringLiteral("U3"));
    // Set_Variables replaces all user variables, so the first and third are passed back unchanged
    // just to give the middle one a description. That description shows later that a rename
    // touches the name alone.
    page->Set_Variables({page->Variable(10),
                         {QStringLiteral("U2"), QStringLiteral("B - x"), -1, 0},
                         page->Variable(12)});

    // Created after the setup, whose three additions each emit a signal.
    QSignalSpy spy(page, &TVariableWidget::Variable_Changed);
    Click_Row(11);
    QString title;
    QString prefilled;
    Rename_Answer(typed, &title, &prefilled);
    QTest::mouseClick(Button("edit_button"), Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("Rename Variable"));
    QCOMPARE(prefilled, QStringLiteral("U2"));

    const QString expected = stored.isEmpty() ? QStringLiteral("U2") : stored;
    QCOMPARE(spy.count(), stored.isEmpty() ? 0 : 1);
    QCOMPARE(page->Variable(11).name, expected);
    QCOMPARE(page->Variable(11).description, QStringLiteral("B - x"));
    QCOMPARE(list->OptionName(11), expected);
    QCOMPARE(list->OptionValue(11), QStringLiteral("B - x"));
    QCOMPARE(page->Variable(10).name, QStringLiteral("U1"));
    QCOMPARE(page->Variable(12).name, QStringLiteral("U3"));
    QCOMPARE(page->Variable_Count(), 13u);
}

void TestVariableWidget::renameReservedRowAsksNothing()
{
    Add(QStringLiteral("U1"));
    QSignalSpy spy(page, &TVariableWidget::Variable_Changed);
    // One answer serves both halves of the test. It must still be waiting after the double click
    // on the reserved row and is used up by the one on the user row, which leaves the queue empty
    // for cleanup.
    Seam_Answers::Name(QStringLiteral("never"));
    // Row 4 is Td. The page must ignore the double click before any dialog opens, not merely
    // refuse the name afterwards.
    QTreeWidgetItem* reserved = list->topLevelItem(4);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                       QPoint(5, list->visualItemRect(reserved).center().y()));
    QCOMPARE(Dialog_Seam::Pending_Answers(), 1);
    QCOMPARE(page->Variable(4).name, QStringLiteral("Td"));

    // a double click on a user row renames it
    Click_Row(10);
    QTreeWidgetItem* user = list->topLevelItem(10);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                       QPoint(5, list->visualItemRect(user).center().y()));
    QCOMPARE(Dialog_Seam::Pending_Answers(), 0);
    QCOMPARE(page->Variable(10).name, QStringLiteral("never"));
    QCOMPARE(spy.count(), 1);
}

void TestVariableWidget::removeVariable()
{
    page->Set_Group_Items({QStringLiteral("A"), QStringLiteral("B - x")});
    page->Set_Variables({{QStringLiteral("U1"), QStringLiteral("A"), -1, 0},
                         {QStringLiteral("U2"), QString(), -1, 0},
                         {QStringLiteral("U3"), QStringLiteral("B - x"), -1, 0}});
    QSignalSpy spy(page, &TVariableWidget::Variable_Changed);
    // Row 11 is U2, the middle one of the three, so the removal has to close a gap: U3 moves from
    // index 12 to 11, and its list_row and its shown description must move with it.
    Click_Row(11);
    // no question is asked: a queued answer would stay unused, a real box would block
    QTest::mouseClick(Button("remove_button"), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(page->Variable_Count(), 12u);
    QCOMPARE(page->Variable(10).name, QStringLiteral("U1"));
    QCOMPARE(page->Variable(11).name, QStringLiteral("U3"));
    QCOMPARE(page->Variable(11).list_row, 11);
    QCOMPARE(list->OptionValue(11), QStringLiteral("B - x"));
    QVERIFY(!Button("remove_button")->isEnabled());

    // reserved variables cannot be removed
    Click_Row(0);
    // The button is disabled while a reserved row is selected, so the click has no effect and both
    // counts stay the same.
    QTest::mouseClick(Button("remove_button"), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(page->Variable_Count(), 12u);
}

void TestVariableWidget::choiceColumnSetsDescription()
{
    page->Set_Group_Items({QStringLiteral("A"), QStringLiteral("B - x")});
    Add(QStringLiteral("U1"));
    Add(QStringLiteral("U2"));
    QSignalSpy spy(page, &TVariableWidget::Variable_Changed);

    // A click in column 1 creates the drop-down as a child of the list's viewport. Opening it is
    // not a change, so no signal may come before a key is pressed.
    Click_Row(11, 1);
    QComboBox* combo = list->viewport()->findChild<QComboBox*>();
    QVERIFY(combo);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(combo->currentText(), QStringLiteral("[no selection]"));
    // The placeholder is the first entry, so one step down picks A. The choice takes effect at
    // once, without the drop-down being closed.
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(page->Variable(11).description, QStringLiteral("A"));
    QCOMPARE(page->Variable(10).description, QString());
    QCOMPARE(page->Variable_Description(QStringLiteral("U2")), QStringLiteral("A"));
    QCOMPARE(page->Variable_Description(QStringLiteral("u2")), QString());
    QCOMPARE(list->OptionValue(11), QStringLiteral("A"));

    // the page may go while a drop-down is open (the window closes)
    Click_Row(10, 1);
    QVERIFY(list->viewport()->findChild<QComboBox*>());
    // Setting page to null after this keeps cleanup from deleting it twice. The spy outlives the
    // page and can still be read; its count of 1 shows that closing the open drop-down did not
    // store another choice.
    delete page;
    page = nullptr;
    QCOMPARE(spy.count(), 1);
}

void TestVariableWidget::groupItemsThatVanishKeepDescription()
{
    page->Set_Group_Items({QStringLiteral("A"), QStringLiteral("B - x")});
    page->Set_Variables({{QStringLiteral("U1"), QStringLiteral("B - x"), -1, 0}});
    QCOMPARE(list->OptionValue(10), QStringLiteral("B - x"));

    QSignalSpy spy(page, &TVariableWidget::Variable_Changed);
    // The list can only show a description that is among the current items, so it falls back to
    // the placeholder. The variable itself must keep its text, or a group that is missing for a
    // while would lose the assignment for good.
    page->Set_Group_Items({QStringLiteral("A")});
    QCOMPARE(list->OptionValue(10), QStringLiteral("[no selection]"));
    QCOMPARE(page->Variable(10).description, QStringLiteral("B - x"));
    // User_Variables leaves out the reserved ones, so its size is 1 while the page holds 11
    // variables.
    QCOMPARE(page->User_Variables().size(), std::size_t(1));
    QCOMPARE(page->User_Variables().front().description, QStringLiteral("B - x"));

    page->Set_Group_Items({QStringLiteral("B - x"), QStringLiteral("A")});
    QCOMPARE(list->OptionValue(10), QStringLiteral("B - x"));
    QCOMPARE(spy.count(), 0);
}

void TestVariableWidget::settersEmitNothing()
{
    QSignalSpy spy(page, &TVariableWidget::Variable_Changed);
    Type_Into_Field(Field("standard_deviation_field"), QStringLiteral("0.002"));
    // Typing into the field is a user edit and emits a signal, which is dropped here so that only
    // the setters are counted.
    spy.clear();

    TUserInput input;
    input.machine_expansion_coefficient = 11.456;
    input.machine_scale = 0.0005;
    input.temperature_minimum = 19.5;
    input.temperature_maximum = 21.125;
    input.temperature_gradient = -0.3;
    input.report_increment = 25;
    input.report_end = 500.25;
    page->Set_User_Input(input);
    page->Set_Variables({{QStringLiteral("U1"), QString(), 7, 0}});
    QCOMPARE(spy.count(), 0);

    // The setter writes each value with a fixed number of decimals: two for the coefficient, the
    // temperatures and the gradient, six for the scale and three for the positions. Thus 21.125 is
    // shown as 21.13. The deviation typed before is not part of the input record and must survive
    // the call.
    QCOMPARE(Field("machine_expansion_coefficient_field")->text(), QStringLiteral("11.46"));
    QCOMPARE(Field("scale_resolution_field")->text(), QStringLiteral("0.000500"));
    QCOMPARE(Field("minimum_temperature_field")->text(), QStringLiteral("19.50"));
    QCOMPARE(Field("maximum_temperature_field")->text(), QStringLiteral("21.13"));
    QCOMPARE(Field("temperature_gradient_field")->text(), QStringLiteral("-0.30"));
    QCOMPARE(Field("increment_field")->text(), QStringLiteral("25.000"));
    QCOMPARE(Field("end_position_field")->text(), QStringLiteral("500.250"));
    QCOMPARE(Field("standard_deviation_field")->text(), QStringLiteral("0.002"));
    QCOMPARE(Field("start_position_field")->text(), QStringLiteral("0.000"));
    // the row index is the page's, whatever the record came with
    QCOMPARE(page->Variable(10).list_row, 10);

    // a reload replaces the user variables and keeps the reserved ones
    page->Set_Variables(
        {{QStringLiteral("V1"), QString(), -1, 0}, {QStringLiteral("V2"), QString(), -1, 0}});
    QCOMPARE(page->Variable_Count(), 12u);
    QCOMPARE(page->Variable(9).name, QStringLiteral("L"));
    QCOMPARE(page->Variable(10).name, QStringLiteral("V1"));
    QCOMPARE(spy.count(), 0);
}

void TestVariableWidget::preconditions()
{
    QStringList violated;
    // A new page has ten variables, so index 10 is the first one out of range. The second call
    // breaks both conditions and is expected to report the index, which fixes the order of the
    // checks: index first, then the pointer.
    const std::function<void()> calls[] = {[this]() { page->Variable(10); },
                                           [this]() { page->Reserved_Value(10, nullptr); },
                                           [this]() { page->Reserved_Value(0, nullptr); }};
    for (const std::function<void()>& call : calls)
    {
        const QString condition = Test_Support::Violated_Precondition(call);
        if (!condition.isEmpty())
            violated << condition;
    }
    // The text must match the condition as it is written in the widget's source, so renaming a
    // variable there means changing it here too.
    const QString index_condition =
        QStringLiteral("static_cast<unsigned int>(index) < d_variables.size()");
    QCOMPARE(violated, QStringList({index_condition, index_condition, QStringLiteral("valid")}));

    // a user variable is not a reserved value
    Add(QStringLiteral("U1"));
    // Starts as true so that the check below proves that the call really wrote false. The value
    // returned is 0, which could pass for a real one, so callers have to look at the flag.
    bool valid = true;
    QCOMPARE(page->Reserved_Value(10, &valid), 0.0);
    QVERIFY(!valid);
}

void TestVariableWidget::editsAreStepsOfTheDocument()
{
    TBudgetUndoStack* stack = page->Undo_Stack();
    QVERIFY(stack);
    page->Set_Group_Items({QStringLiteral("A"), QStringLiteral("B - x")});

    // leaving fields unchanged is no step
    for (const char* name : field_names)
    {
        Field(name)->setFocus();
        Field(name)->clearFocus();
    }
    // Shows as well that setting the group items is not a step, since that was done before the
    // loop.
    QCOMPARE(stack->count(), 0);

    Type_Into_Field(Field("minimum_temperature_field"), QStringLiteral("18.5"));
    Add(QStringLiteral("U1"));
    Click_Row(10, 1);
    QComboBox* combo = list->viewport()->findChild<QComboBox*>();
    QVERIFY(combo);
    QTest::keyClick(combo, Qt::Key_Down);
    // Three steps: the temperature, the added variable and its description. The undo calls below
    // take them back in the reverse order.
    QCOMPARE(stack->count(), 3);
    QCOMPARE(stack->undoText(), QStringLiteral("Change Variable Item"));
    QCOMPARE(page->Variable(10).description, QStringLiteral("A"));

    stack->undo();
    QCOMPARE(page->Variable(10).description, QString());
    QCOMPARE(list->OptionValue(10), QStringLiteral("[no selection]"));
    stack->undo();
    QCOMPARE(page->Variable_Count(), 10u);
    QCOMPARE(list->topLevelItemCount(), 10);
    stack->undo();
    QCOMPARE(page->User_Input().temperature_minimum, 20.0);
    // Compared as a number because undo may write the text with other decimals than the new page
    // had.
    QCOMPARE(Field("minimum_temperature_field")->text().toDouble(), 20.0);
    QCOMPARE(Reserved(QStringLiteral("Td")), 0.0);

    stack->redo();
    stack->redo();
    stack->redo();
    // Typed as 18.5, but redo writes the stored value with the field's two decimals. Td follows
    // from the restored input: the middle of 18.5 and 20 is 19.25, which is 0.75 away from 20.
    QCOMPARE(Field("minimum_temperature_field")->text(), QStringLiteral("18.50"));
    QCOMPARE(Reserved(QStringLiteral("Td")), 0.75);
    QCOMPARE(list->OptionName(10), QStringLiteral("U1"));
    QCOMPARE(list->OptionValue(10), QStringLiteral("A"));
}

void TestVariableWidget::fieldsKeepWhatTheFileKeeps()
{
    // a typed value that has more decimals than the file keeps is taken as the
    // file will keep it, and shown so
    Type_Into_Field(Field("machine_expansion_coefficient_field"), QStringLiteral("11.567"));
    QCOMPARE(page->User_Input().machine_expansion_coefficient, 11.57);
    QCOMPARE(Field("machine_expansion_coefficient_field")->text(), QStringLiteral("11.57"));
    Type_Into_Field(Field("scale_resolution_field"), QStringLiteral("0.00012345"));
    QCOMPARE(page->User_Input().machine_scale, 0.000123);
    // a value the field's decimals show exactly keeps its text as typed
    Type_Into_Field(Field("increment_field"), QStringLiteral("25"));
    QCOMPARE(Field("increment_field")->text(), QStringLiteral("25"));
    QCOMPARE(page->Report_Increment(), 25.0);
    // typing the stored value with more zeros is no change
    TBudgetUndoStack* stack = page->Undo_Stack();
    const int steps = stack->count();
    // Rounded to three decimals this is 25.000, equal to the stored 25, so no step is made. The
    // text is still rewritten, so that the field does not show digits that were dropped.
    Type_Into_Field(Field("increment_field"), QStringLiteral("25.0004"));
    QCOMPARE(stack->count(), steps);
    QCOMPARE(Field("increment_field")->text(), QStringLiteral("25.000"));
    // the deviation is no part of the file and is kept as typed
    Type_Into_Field(Field("standard_deviation_field"), QStringLiteral("0.00125"));
    QCOMPARE(page->Standard_Deviation(), 0.00125);
    QCOMPARE(Field("standard_deviation_field")->text(), QStringLiteral("0.00125"));
    // The deviation is a step on the same stack even though it is not part of the user input. Undo
    // goes back to the initial 0.000, and redo must bring back all five decimals, not a value
    // rounded to three.
    stack->undo();
    QCOMPARE(Field("standard_deviation_field")->text(), QStringLiteral("0.000"));
    stack->redo();
    QCOMPARE(Field("standard_deviation_field")->text().toDouble(), 0.00125);
}

void TestVariableWidget::pagesOnOneDocumentShowTheSame()
{
    TVariableWidget other;
    // Sharing the undo stack is what ties the two pages to one document. Being a local variable,
    // the second page is destroyed at the end of the test, before cleanup deletes the first one.
    other.Set_Undo_Stack(page->Undo_Stack());
    other.Set_Group_Items({QStringLiteral("A")});
    page->Set_Group_Items({QStringLiteral("A")});
    QLineEdit* other_field =
        other.findChild<QLineEdit*>(QStringLiteral("maximum_temperature_field"));

    Type_Into_Field(Field("maximum_temperature_field"), QStringLiteral("22"));
    Add(QStringLiteral("Shared"));
    QCOMPARE(other_field->text().toDouble(), 22.0);
    QCOMPARE(other.Variable_Count(), 11u);
    QCOMPARE(other.Variable(10).name, QStringLiteral("Shared"));

    // The added variable was the last step and goes first; the second undo then restores the
    // temperature. Both are triggered through one page and must show on the other.
    page->Undo_Stack()->undo();
    QCOMPARE(other.Variable_Count(), 10u);
    page->Undo_Stack()->undo();
    QCOMPARE(other_field->text().toDouble(), 20.0);
    QCOMPARE(Field("maximum_temperature_field")->text().toDouble(), 20.0);
}

// Supplies main, which creates the application object and runs the class. The include after it is
// needed because the class with Q_OBJECT is defined in a source file, so its generated code has to
// be compiled in here.
QTEST_MAIN(TestVariableWidget)
#include "tst_variablewidget.moc"
