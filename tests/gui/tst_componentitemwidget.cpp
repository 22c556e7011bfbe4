/*
 * Fills and operates the page on which one component item is edited, and checks what it shows,
 * stores and reports. A fresh page, already on the screen, and a spy on its change signal are made
 * before each test and dropped after it. Values set from code must leave the spy's count alone,
 * while an edit made with mouse or keys must be reported once if it changes the item. Controls are
 * found by object name, so renaming one in the page breaks the tests here. Tests with a _data
 * partner run once for each row of its table.
 */
#include "componentitemwidget.h"
#include "expression.h"
#include "guitestsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

using Test_Support::Type_Into_Field;

// Drives the component item page as a user would and checks what it reports.
class TestComponentItemWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void destroyedWhileEditingAField();

    void constructionState();
    void setExpressionType_data();
    void setExpressionType();
    void setExpressionTypeOutOfRange_data();
    void setExpressionTypeOutOfRange();
    void fillingSameValuesKeepsInitialWording();
    void userChangesExpressionType_data();
    void userChangesExpressionType();
    void listsAndChoices();
    void userChoosesFromBoxes();
    void sensitivity_data();
    void sensitivity();
    void expressionField();
    void useDefaultExpression();
    void identifierHeading();
    void degreesOfFreedomEntry_data();
    void degreesOfFreedomEntry();
    void degreesOfFreedomAlternatives();
    void degreesOfFreedomFilled();
    void expressionNoteFollowsTheTyping();
    void notesKeepTheirRoom_data();
    void notesKeepTheirRoom();
    void noItemShowsNothingOfTheLast();
    void readingsApplied_data();
    void readingsApplied();
    void badReadingsChangeNothing_data();
    void badReadingsChangeNothing();
    void readingsFilledAndCleared();

private:
    // Searches the page's whole tree of children. A missing name ends the program, so callers may
    // use the pointer unchecked; QVERIFY could not serve here, as on failure it returns without a
    // value.
    template <typename T> T* Child(const char* name)
    {
        T* child = page->findChild<T*>(QLatin1String(name));
        if (!child)
            qFatal("no child %s", name);
        return child;
    }
    // Reads the label anew at each call, so it can be compared before and after a change.
    QString Unit_Text() { return Child<QLabel>("unit_label")->text(); }

    // Declared before the spy, so that it is destroyed after it: members go in reverse order.
    std::unique_ptr<TComponentItemWidget> page;
    std::unique_ptr<QSignalSpy> changed;
};

namespace
{
// The order counts: one step down from Normal has to give Rectangular, and Step has to be at index
// 4.
const QStringList Distributions{QStringLiteral("Normal"), QStringLiteral("Rectangular"),
                                QStringLiteral("Triangular"), QStringLiteral("U"),
                                QStringLiteral("Step")};
const QStringList Uncertainty_Types{QStringLiteral("Type A"), QStringLiteral("Type B")};
} // namespace

// Runs before each test function, and for a test with a table before each of its rows, so nothing
// set in one row reaches the next. The page has to be exposed because many tests ask whether a
// note is visible or move the focus.
void TestComponentItemWidget::init()
{
    page = std::make_unique<TComponentItemWidget>();
    page->resize(400, 500);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    // Made after the page is built and shown, so the count starts at 0 and holds just what the
    // test itself causes.
    changed =
        std::make_unique<QSignalSpy>(page.get(), &TComponentItemWidget::Component_Item_Changed);
}

// The spy goes before the page it listens to. A test may have destroyed the page already;
// resetting an empty pointer does nothing.
void TestComponentItemWidget::cleanup()
{
    changed.reset();
    page.reset();
}

void TestComponentItemWidget::constructionState()
{
    // The new page says "f(exp)", while an update of the unit writes "f(expression)". Other tests
    // use this difference to tell whether the update has run.
    QCOMPARE(Unit_Text(), QStringLiteral("Uc = f(exp) mm"));
    QCOMPARE(Child<QLabel>("heading_label")->text(), QStringLiteral("Identifier: [Default]"));
    QVERIFY(Child<QRadioButton>("linear_radio")->isChecked());
    QVERIFY(Child<QRadioButton>("independent_radio")->isChecked());
    QVERIFY(!Child<QRadioButton>("temperature_radio")->isChecked());
    QVERIFY(!Child<QRadioButton>("dependent_radio")->isChecked());
    QCOMPARE(page->Expression_Type(), 0);
    QVERIFY(!page->Use_Default_Expression());
    QVERIFY(Child<QLineEdit>("expression_field")->isEnabled());
    // Both boxes stay empty until the lists are handed in, so a choice made by name before that
    // has nothing to match.
    QCOMPARE(Child<QComboBox>("distribution_box")->count(), 0);
    QCOMPARE(Child<QComboBox>("uncertainty_type_box")->count(), 0);
    QCOMPARE(page->minimumWidth(), 300);
    QCOMPARE(changed->count(), 0);
}

// The type joins two yes-or-no choices: 1 is added for temperature and 2 for length dependence.
// Type 3 = 2 + 1 is thus a temperature that depends on length, in C/m.
void TestComponentItemWidget::setExpressionType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("independent");
    QTest::addColumn<bool>("linear");
    QTest::addColumn<QString>("unit");

    QTest::newRow("0 constant linear") << 0 << true << true << "Uc = f(expression) mm";
    QTest::newRow("1 constant temperature") << 1 << true << false << "Uc = f(expression) C";
    QTest::newRow("2 length dependent linear") << 2 << false << true << "Uc = f(expression) mm/m";
    QTest::newRow("3 length dependent temperature")
        << 3 << false << false << "Uc = f(expression) C/m";
}

void TestComponentItemWidget::setExpressionType()
{
    QFETCH(int, type);
    QFETCH(bool, independent);
    QFETCH(bool, linear);
    QFETCH(QString, unit);

    // start from the opposite type so that both pairs have to move
    page->Set_Expression_Type(3 - type);
    // For type 1 the page stands at 3 - 1 = 2 before this call, so both pairs change. For type 0
    // the detour matters for the label as well: setting the type the new page already has would
    // leave the first wording, "f(exp)".
    page->Set_Expression_Type(type);
    QCOMPARE(page->Expression_Type(), type);
    QCOMPARE(Child<QRadioButton>("independent_radio")->isChecked(), independent);
    QCOMPARE(Child<QRadioButton>("dependent_radio")->isChecked(), !independent);
    QCOMPARE(Child<QRadioButton>("linear_radio")->isChecked(), linear);
    QCOMPARE(Child<QRadioButton>("temperature_radio")->isChecked(), !linear);
    QCOMPARE(Unit_Text(), unit);
    // Both calls moved radio buttons, yet a fill from code is not an edit and reports nothing.
    QCOMPARE(changed->count(), 0);
}

// The valid types are 0 to 3, so 4 and -1 are the nearest values on either side.
void TestComponentItemWidget::setExpressionTypeOutOfRange_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("7") << 7;
    QTest::newRow("4") << 4;
    QTest::newRow("-1") << -1;
}

void TestComponentItemWidget::setExpressionTypeOutOfRange()
{
    QFETCH(int, type);
    // Type 2 instead of the initial 0, so that a page falling back to its default on a bad value
    // would be noticed.
    page->Set_Expression_Type(2);
    page->Set_Expression_Type(type);
    QCOMPARE(page->Expression_Type(), 2);
    QCOMPARE(Unit_Text(), QStringLiteral("Uc = f(expression) mm/m"));
    QCOMPARE(changed->count(), 0);
}

// Type 0 and the unticked default box are what a new page has already, so the unit label is not
// written again. The expression is new text, but it has no part in the wording.
void TestComponentItemWidget::fillingSameValuesKeepsInitialWording()
{
    page->Set_Expression_Type(0);
    page->Set_Sensitivity(1.0);
    page->Set_Expression(QStringLiteral("CTEm*Tr"));
    page->Set_Use_Default_Expression(false);
    QCOMPARE(Unit_Text(), QStringLiteral("Uc = f(exp) mm"));
    QCOMPARE(changed->count(), 0);
}

// The first two rows start from type 0, where one click adds 1 or 2 to the type. The last starts
// from type 1 and goes back to 0.
void TestComponentItemWidget::userChangesExpressionType_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("unit");

    QTest::newRow("temperature") << "temperature_radio" << 1 << "Uc = f(expression) C";
    QTest::newRow("dependent") << "dependent_radio" << 2 << "Uc = f(expression) mm/m";
    QTest::newRow("linear again") << "linear_radio" << 0 << "Uc = f(expression) mm";
}

void TestComponentItemWidget::userChangesExpressionType()
{
    QFETCH(QString, radio);
    QFETCH(int, type);
    QFETCH(QString, unit);

    // Linear is already checked on a new page, and a click on it would change nothing. Temperature
    // is set first, silently, so that the click has something to undo.
    if (radio == QLatin1String("linear_radio"))
        page->Set_Expression_Type(1);
    QRadioButton* button = page->findChild<QRadioButton*>(radio);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(page->Expression_Type(), type);
    QCOMPARE(Unit_Text(), unit);
    // one change of a pair is one report
    QCOMPARE(changed->count(), 1);

    // clicking the radio that is already checked changes nothing
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(changed->count(), 1);
}

// The setters choose by name, and the name must match an entry exactly. A name that does not match
// is passed over without an error, so a caller that has to know must read the text back.
void TestComponentItemWidget::listsAndChoices()
{
    page->Set_Distribution_List(Distributions);
    page->Set_Uncertainty_Type_List(Uncertainty_Types);
    QComboBox* distribution = Child<QComboBox>("distribution_box");
    QCOMPARE(distribution->count(), 5);
    QCOMPARE(distribution->itemText(4), QStringLiteral("Step"));
    QCOMPARE(Child<QComboBox>("uncertainty_type_box")->count(), 2);

    page->Set_Distribution(QStringLiteral("Triangular"));
    QCOMPARE(page->Distribution_Text(), QStringLiteral("Triangular"));
    page->Set_Uncertainty_Type(QStringLiteral("Type B"));
    QCOMPARE(page->Uncertainty_Type_Text(), QStringLiteral("Type B"));

    // names that are not in the box, or differ in letter case, leave the choice alone
    page->Set_Distribution(QStringLiteral("Gaussian"));
    page->Set_Distribution(QStringLiteral("normal"));
    page->Set_Distribution(QString());
    // Had "normal" matched Normal regardless of letter case, or had a miss emptied the box, the
    // text would no longer be Triangular.
    QCOMPARE(page->Distribution_Text(), QStringLiteral("Triangular"));
    page->Set_Uncertainty_Type(QStringLiteral("Type C"));
    QCOMPARE(page->Uncertainty_Type_Text(), QStringLiteral("Type B"));

    // a new list replaces the old one
    page->Set_Uncertainty_Type_List({QStringLiteral("Type A")});
    // The chosen Type B went with the old list, so the first entry of the new one becomes the
    // choice.
    QCOMPARE(Child<QComboBox>("uncertainty_type_box")->count(), 1);
    QCOMPARE(page->Uncertainty_Type_Text(), QStringLiteral("Type A"));

    // The current entry of the boxes moved several times above, and none of those moves may count
    // as an edit.
    QCOMPARE(changed->count(), 0);
}

void TestComponentItemWidget::userChoosesFromBoxes()
{
    page->Set_Distribution_List(Distributions);
    page->Set_Uncertainty_Type_List(Uncertainty_Types);

    // A box that has just been filled stands at its first entry, so one press of the down key
    // moves Normal to Rectangular and, further below, Type A to Type B.
    QComboBox* distribution = Child<QComboBox>("distribution_box");
    distribution->setFocus();
    QTest::keyClick(distribution, Qt::Key_Down);
    QCOMPARE(page->Distribution_Text(), QStringLiteral("Rectangular"));
    QCOMPARE(changed->count(), 1);

    QComboBox* type = Child<QComboBox>("uncertainty_type_box");
    type->setFocus();
    QTest::keyClick(type, Qt::Key_Down);
    QCOMPARE(page->Uncertainty_Type_Text(), QStringLiteral("Type B"));
    // The count runs on through the test: one report for each box.
    QCOMPARE(changed->count(), 2);
}

// Each row tests two directions: the value is set from code and must appear as shown, then the
// typed text must be read back as the last column says.
void TestComponentItemWidget::sensitivity_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("read");

    QTest::newRow("one") << 1.0 << "1.000000"
                         << "0.5" << 0.5;
    // Six decimals turn 0.12345678 into 0.123457 in the field. The typed text has an exponent, and
    // -2e-3 must be read as -0.002.
    QTest::newRow("rounds to 6 decimals") << 0.12345678 << "0.123457"
                                          << "-2e-3" << -0.002;
    // The rounding belongs to the setter's display. A typed 1.0000005 must come back with its
    // seventh decimal, not as 1.000001.
    QTest::newRow("negative") << -1.5 << "-1.500000"
                              << "1.0000005" << 1.0000005;
    QTest::newRow("not a number reads 0") << 2.0 << "2.000000"
                                          << "abc" << 0.0;
    // The decimal point is the only separator understood, so "0,5" is no number and gives 0. The
    // value is 0 before and after, and the finished edit is still reported, unlike an unchanged nu
    // further below.
    QTest::newRow("comma reads 0") << 0.0 << "0.000000"
                                   << "0,5" << 0.0;
}

void TestComponentItemWidget::sensitivity()
{
    QFETCH(double, value);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(double, read);

    QLineEdit* field = Child<QLineEdit>("sensitivity_field");
    page->Set_Sensitivity(value);
    QCOMPARE(field->text(), shown);
    QCOMPARE(changed->count(), 0);

    Type_Into_Field(field, typed);
    QCOMPARE(page->Sensitivity(), read);
    // One finished edit, one report, even where the text could not be read as a number.
    QCOMPARE(changed->count(), 1);
    // finishing the sensitivity runs the unit update too
    QCOMPARE(Unit_Text(), QStringLiteral("Uc = f(expression) mm"));
}

// The field keeps the text exactly as given, outer blanks included. Neither the setter nor a
// finished edit touches the unit label, which depends on the type.
void TestComponentItemWidget::expressionField()
{
    QLineEdit* field = Child<QLineEdit>("expression_field");
    page->Set_Expression(QStringLiteral("SQRT(a)"));
    QCOMPARE(field->text(), QStringLiteral("SQRT(a)"));
    QCOMPARE(changed->count(), 0);

    Type_Into_Field(field, QStringLiteral("  sumsq(Tr, 0.5) "));
    QCOMPARE(changed->count(), 1);
    // the page does not touch the text; the evaluator reads it as it stands
    QCOMPARE(page->Expression(), QStringLiteral("  sumsq(Tr, 0.5) "));
    // the expression does not say what its result means
    QCOMPARE(Unit_Text(), QStringLiteral("Uc = f(exp) mm"));
}

// While the default expression is in use, the expression field is locked. The lock has to follow
// the tick whether it was set from code or by a click, but the click alone is reported.
void TestComponentItemWidget::useDefaultExpression()
{
    QCheckBox* check = Child<QCheckBox>("use_default_check");
    QLineEdit* field = Child<QLineEdit>("expression_field");

    page->Set_Use_Default_Expression(true);
    QVERIFY(page->Use_Default_Expression());
    QVERIFY(!field->isEnabled());
    page->Set_Use_Default_Expression(false);
    QVERIFY(field->isEnabled());
    QCOMPARE(changed->count(), 0);
    // the setter leaves the check box's own signals working
    QVERIFY(!check->signalsBlocked());

    QTest::mouseClick(check, Qt::LeftButton);
    QVERIFY(page->Use_Default_Expression());
    QVERIFY(!field->isEnabled());
    QCOMPARE(changed->count(), 1);

    QTest::mouseClick(check, Qt::LeftButton);
    QVERIFY(!page->Use_Default_Expression());
    QVERIFY(field->isEnabled());
    QCOMPARE(changed->count(), 2);

    page->Enable_Use_Default(false);
    QVERIFY(!check->isEnabled());
    // A disabled check box ignores the click, so both the tick and the count stay as they were.
    QTest::mouseClick(check, Qt::LeftButton);
    QVERIFY(!page->Use_Default_Expression());
    QCOMPARE(changed->count(), 2);
    page->Enable_Use_Default(true);
    QVERIFY(check->isEnabled());
}

// The heading is "Identifier: " and the text as handed in. "[Default]" goes the same way as a
// serial number and gives back the heading of a new page.
void TestComponentItemWidget::identifierHeading()
{
    page->Set_Identifier(QStringLiteral("SN 4711"));
    QCOMPARE(Child<QLabel>("heading_label")->text(), QStringLiteral("Identifier: SN 4711"));
    page->Set_Identifier(QStringLiteral("[Default]"));
    QCOMPARE(Child<QLabel>("heading_label")->text(), QStringLiteral("Identifier: [Default]"));
    QCOMPARE(changed->count(), 0);
}

// Here accepted means that no refusal is shown, not that the item changed: an unchanged nu and an
// empty reliability are accepted and report nothing. A refused entry must bring back the field's
// earlier text, "12" for nu and nothing for the reliability.
void TestComponentItemWidget::degreesOfFreedomEntry_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("shown");
    // the item's nu and reliability afterwards (from nu 12 and no reliability)
    QTest::addColumn<double>("degrees_of_freedom");
    QTest::addColumn<double>("reliability");
    QTest::addColumn<int>("emitted");

    const double infinite = std::numeric_limits<double>::infinity();
    const QString nu = QStringLiteral("degrees_of_freedom_field");
    const QString reliability = QStringLiteral("reliability_field");
    // Blanks around a number are dropped, so " 24 " in the next row is stored and shown as 24.
    QTest::newRow("nu") << nu << "18" << true << "18" << 18.0 << 0.0 << 1;
    QTest::newRow("nu with blanks") << nu << " 24 " << true << "24" << 24.0 << 0.0 << 1;
    QTest::newRow("nu kept as the file keeps it")
        << nu << "5.1234567" << true << "5.123457" << 5.123457 << 0.0 << 1;
    // An empty field is how the page states an infinite nu, so clearing the 12 is a real change
    // and is reported.
    QTest::newRow("nu emptied: infinite") << nu << "" << true << "" << infinite << 0.0 << 1;
    // "12.0" and 12 are the same number. The field is written again as "12", but there is nothing
    // to report.
    QTest::newRow("nu unchanged") << nu << "12.0" << true << "12" << 12.0 << 0.0 << 0;
    QTest::newRow("nu zero") << nu << "0" << false << "12" << 12.0 << 0.0 << 0;
    QTest::newRow("nu negative") << nu << "-3" << false << "12" << 12.0 << 0.0 << 0;
    QTest::newRow("nu text") << nu << "many" << false << "12" << 12.0 << 0.0 << 0;
    // The word is refused, since infinite is stated by leaving the field empty.
    QTest::newRow("nu inf") << nu << "inf" << false << "12" << 12.0 << 0.0 << 0;
    QTest::newRow("nu decimal comma") << nu << "4,5" << false << "12" << 12.0 << 0.0 << 0;
    QTest::newRow("reliability replaces nu")
        << reliability << "25" << true << "25" << infinite << 25.0 << 1;
    QTest::newRow("reliability with the sign")
        << reliability << "10 %" << true << "10" << infinite << 10.0 << 1;
    // The page returns 0 to say that no reliability is given, so 0 cannot be entered as a value of
    // its own.
    QTest::newRow("reliability zero") << reliability << "0" << false << "" << 12.0 << 0.0 << 0;
    QTest::newRow("reliability above 100")
        << reliability << "150" << false << "" << 12.0 << 0.0 << 0;
    QTest::newRow("reliability empty: nothing changes")
        << reliability << "" << true << "" << 12.0 << 0.0 << 0;
}

void TestComponentItemWidget::degreesOfFreedomEntry()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, shown);
    QFETCH(double, degrees_of_freedom);
    QFETCH(double, reliability);
    QFETCH(int, emitted);

    // Gives the item a nu to lose. A refused entry can then be told from one that made nu
    // infinite, which is what a new page has.
    page->Set_Degrees_Of_Freedom(12.0);
    QCOMPARE(Child<QLineEdit>("degrees_of_freedom_field")->text(), QStringLiteral("12"));
    QCOMPARE(changed->count(), 0);

    // The name comes from the table as a QString, so it is looked up directly and the pointer
    // checked here.
    QLineEdit* edited = page->findChild<QLineEdit*>(field);
    QVERIFY(edited);
    Type_Into_Field(edited, typed);
    // the focus leaving the field finishes the edit once more: nothing new
    Child<QLineEdit>("sensitivity_field")->setFocus();
    QCOMPARE(edited->text(), shown);
    QCOMPARE(page->Degrees_Of_Freedom(), degrees_of_freedom);
    QCOMPARE(page->Reliability_Percent(), reliability);
    // The edit was finished twice, once by the typing helper and once by the loss of focus. The
    // second time must add no report.
    QCOMPARE(changed->count(), emitted);

    QLabel* note = Child<QLabel>("degrees_of_freedom_note");
    if (accepted)
    {
        QCOMPARE(page->Degrees_Of_Freedom_Error(), QString());
    }
    else
    {
        // refused on the page, in red, naming what was typed; the item keeps its value
        QVERIFY(page->Degrees_Of_Freedom_Error().contains(typed.trimmed()));
        QVERIFY(page->Degrees_Of_Freedom_Error().contains(QStringLiteral(" must be ")));
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), page->Degrees_Of_Freedom_Error());
        // The refusal repeats what the user typed. As plain text, any markup in it appears as it
        // was typed instead of being rendered.
        QCOMPARE(note->textFormat(), Qt::PlainText);
        QCOMPARE(note->palette().color(QPalette::WindowText), QColor(200, 0, 0));
    }
    // A reliability of 0 means none is given, so the accepted but empty reliability row belongs to
    // the branch below, where no note is shown.
    if (accepted && reliability > 0.0)
    {
        // the nu that the reliability gives is shown beside it
        QVERIFY(note->isVisible());
        // The nu follows from half the inverse square of the reliability: 25 % gives 0.5 / 0.25² =
        // 8, and 10 % gives 0.5 / 0.1² = 50. These are the two reliabilities that the table has
        // accepted.
        QCOMPARE(note->text(),
                 QStringLiteral("ν = %1 from the reliability").arg(reliability == 25.0 ? 8 : 50));
    }
    else if (accepted)
    {
        QVERIFY(!note->isVisible());
    }
}

// Follows one page through a row of entries, as each must undo the one before: nu and reliability
// are two ways to state one quantity and must not both be set. The count runs on, so a refused
// entry shows as a count that stays the same.
void TestComponentItemWidget::degreesOfFreedomAlternatives()
{
    QLineEdit* nu = Child<QLineEdit>("degrees_of_freedom_field");
    QLineEdit* reliability = Child<QLineEdit>("reliability_field");
    const double infinite = std::numeric_limits<double>::infinity();
    // A new page has an infinite nu and no reliability, both shown as empty fields.
    QCOMPARE(page->Degrees_Of_Freedom(), infinite);
    QCOMPARE(page->Reliability_Percent(), 0.0);
    QCOMPARE(nu->text(), QString());
    QCOMPARE(reliability->text(), QString());

    Type_Into_Field(reliability, QStringLiteral("50"));
    QCOMPARE(page->Reliability_Percent(), 50.0);
    QCOMPARE(changed->count(), 1);
    // typing nu clears the reliability: one or the other states the item's nu
    Type_Into_Field(nu, QStringLiteral("7"));
    QCOMPARE(page->Degrees_Of_Freedom(), 7.0);
    QCOMPARE(page->Reliability_Percent(), 0.0);
    QCOMPARE(reliability->text(), QString());
    QCOMPARE(changed->count(), 2);
    Type_Into_Field(reliability, QStringLiteral("25"));
    // The 7 is gone, not merely hidden. While a reliability is given, Degrees_Of_Freedom returns
    // infinite, so a caller has to look at both values to know the item's nu.
    QCOMPARE(page->Degrees_Of_Freedom(), infinite);
    QCOMPARE(nu->text(), QString());
    QCOMPARE(page->Reliability_Percent(), 25.0);
    QCOMPARE(changed->count(), 3);
    // a refused nu clears nothing
    Type_Into_Field(nu, QStringLiteral("-1"));
    // The reliability would be cleared by an accepted nu. The check for a valid number therefore
    // has to come before the clearing.
    QCOMPARE(page->Reliability_Percent(), 25.0);
    QCOMPARE(reliability->text(), QStringLiteral("25"));
    QCOMPARE(changed->count(), 3);
    QVERIFY(!page->Degrees_Of_Freedom_Error().isEmpty());
    // the next accepted entry takes the refusal away
    Type_Into_Field(reliability, QStringLiteral("10"));
    QCOMPARE(page->Degrees_Of_Freedom_Error(), QString());
    QCOMPARE(Child<QLabel>("degrees_of_freedom_note")->text(),
             QStringLiteral("ν = 50 from the reliability"));
}

void TestComponentItemWidget::degreesOfFreedomFilled()
{
    // the setters fill the fields without a signal, and a new item's values
    // take the place of a refusal still shown for the last one
    Type_Into_Field(Child<QLineEdit>("degrees_of_freedom_field"), QStringLiteral("x"));
    // The refused "x" must leave a message behind, or the later check that the setters remove it
    // would prove nothing.
    QVERIFY(!page->Degrees_Of_Freedom_Error().isEmpty());
    page->Set_Degrees_Of_Freedom(std::numeric_limits<double>::infinity());
    // Shown as "12.5", without zeros at the end.
    page->Set_Reliability_Percent(12.5);
    QCOMPARE(changed->count(), 0);
    QCOMPARE(page->Degrees_Of_Freedom_Error(), QString());
    QCOMPARE(Child<QLineEdit>("degrees_of_freedom_field")->text(), QString());
    QCOMPARE(Child<QLineEdit>("reliability_field")->text(), QStringLiteral("12.5"));
    QCOMPARE(page->Reliability_Percent(), 12.5);
    // what a file could not hold is not shown as if it were
    page->Set_Degrees_Of_Freedom(-4.0);
    page->Set_Reliability_Percent(0.0);
    // A nu of -4 cannot be a number of degrees of freedom. The setter takes it as infinite and
    // leaves the field empty, without a refusal, since nobody typed it.
    QCOMPARE(page->Degrees_Of_Freedom(), std::numeric_limits<double>::infinity());
    QCOMPARE(Child<QLineEdit>("degrees_of_freedom_field")->text(), QString());
    // With the reliability set back to 0 there is no derived nu left to show.
    QVERIFY(!Child<QLabel>("degrees_of_freedom_note")->isVisible());
    QCOMPARE(changed->count(), 0);
}

namespace
{
// The evaluator's answer with the variables of a small budget.
TComponentItemWidget::TExpressionCheck Check_With(const QStringList& names)
{
    // The names are captured by value because the page keeps the function and calls it again while
    // the user types, long after the caller's list is gone.
    return [names](const QString& text)
    {
        // A new evaluator for each question, so nothing remains from an earlier text. Every name
        // gets the same value of 0.5, and the answer is an empty string if the text can be
        // evaluated.
        TExpression evaluator;
        for (const QString& name : names)
            evaluator.Set_Variable(name, 0.5);
        return evaluator.Problem(text);
    };
}
} // namespace

// Goes through the life of the note: it comes and goes with single key strokes, stays when a
// faulty text is stored, and is worked out again when the variables or the item change. A faulty
// expression is only pointed out, never refused, unlike a faulty nu.
void TestComponentItemWidget::expressionNoteFollowsTheTyping()
{
    QLineEdit* field = Child<QLineEdit>("expression_field");
    QLabel* note = Child<QLabel>("expression_note");
    page->Set_Expression_Check(Check_With({QStringLiteral("L"), QStringLiteral("Tr")}));
    QVERIFY(!note->isVisible());

    // shown while the text is typed, before the edit is finished
    field->setFocus();
    // The next key removes the selected text, so the expression typed below starts from an empty
    // field.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, QStringLiteral("0.0001/(SQRT(3)"));
    QVERIFY(note->isVisible());
    // Two parentheses are opened and one is closed. The page puts its own opening words and a full
    // stop around the evaluator's answer; Expression_Problem returns the bare answer.
    QCOMPARE(note->text(), QStringLiteral("Cannot be evaluated with the present variables: a "
                                          "parenthesis is not closed."));
    QCOMPARE(note->textFormat(), Qt::PlainText);
    QCOMPARE(note->palette().color(QPalette::WindowText), QColor(200, 0, 0));
    QCOMPARE(page->Expression_Problem(), QStringLiteral("a parenthesis is not closed"));
    // The note follows each key, but the item changes only once the edit is finished.
    QCOMPARE(changed->count(), 0);
    QTest::keyClicks(field, QStringLiteral(")"));
    QVERIFY(!note->isVisible());
    QCOMPARE(page->Expression_Problem(), QString());

    // the text is stored as typed all the same
    QTest::keyClicks(field, QStringLiteral("*Tr*Ux"));
    // The check set above knows L and Tr, so Ux is the name it has to complain about.
    QCOMPARE(page->Expression_Problem(), QStringLiteral("unknown name 'Ux'"));
    // Return finishes the edit: one report, and the text is stored although it cannot be evaluated
    // yet.
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(changed->count(), 1);
    QCOMPARE(page->Expression(), QStringLiteral("0.0001/(SQRT(3))*Tr*Ux"));
    QVERIFY(note->isVisible());

    // the variables change elsewhere: asked again, the note goes
    page->Set_Expression_Check(
        Check_With({QStringLiteral("L"), QStringLiteral("Tr"), QStringLiteral("Ux")}));
    // No key was pressed in between, so setting a new check has to run it on the text already in
    // the field.
    QVERIFY(!note->isVisible());
    // an item shown is checked at once; an empty field is no fault
    page->Set_Expression(QStringLiteral("L+"));
    QCOMPARE(note->text(), QStringLiteral("Cannot be evaluated with the present variables: the "
                                          "operator '+' has no value after it."));
    page->Set_Expression(QString());
    QVERIFY(!note->isVisible());
    // Still the one report from Return: neither the new check nor the two fills from code add
    // another.
    QCOMPARE(changed->count(), 1);
}

// Each row names the field to type in and the note that has to appear because of it.
void TestComponentItemWidget::notesKeepTheirRoom_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("note");

    QTest::newRow("refused nu") << "degrees_of_freedom_field"
                                << "many"
                                << "degrees_of_freedom_note";
    QTest::newRow("refused reliability, the longest refusal") << "reliability_field"
                                                              << "150 per cent of it"
                                                              << "degrees_of_freedom_note";
    // The one row whose note is no complaint. Its text begins with ν, and it is the one that is
    // expected to have no tool tip.
    QTest::newRow("reliability accepted") << "reliability_field"
                                          << "25"
                                          << "degrees_of_freedom_note";
    QTest::newRow("expression") << "expression_field"
                                << "SUMSQ((Tr,2)"
                                << "expression_note";
}

// Records where the controls are, makes a note appear and compares. If the layout gave a note its
// room only when shown, the controls would jump while the user is moving the pointer to them.
void TestComponentItemWidget::notesKeepTheirRoom()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, note);

    // the page at its narrowest, where a note wraps most
    page->resize(page->minimumSizeHint().width(), 700);
    page->Set_Expression_Check(Check_With({QStringLiteral("Tr")}));
    // The resize and the new check may leave layout work waiting in the event queue. It has to be
    // done before the positions are recorded, or that movement would be blamed on the note.
    QCoreApplication::processEvents();
    const char* const below[] = {
        "degrees_of_freedom_field", "reliability_field", "use_default_check", "independent_radio",
        "dependent_radio",          "linear_radio",      "temperature_radio"};
    QHash<QString, QRect> before;
    for (const char* name : below)
    {
        QWidget* widget = Child<QWidget>(name);
        // Positions are taken relative to the page, so a control inside a nested box is caught as
        // well when the box itself moves.
        before.insert(QLatin1String(name),
                      QRect(widget->mapTo(page.get(), QPoint()), widget->size()));
    }
    QLabel* shown = page->findChild<QLabel*>(note);
    // The note must be hidden at the start, otherwise its appearance would not be tested at all.
    QVERIFY(shown && !shown->isVisible());

    // typed, then the pointer goes to the next control: the note appears as the edit ends
    QLineEdit* edited = page->findChild<QLineEdit*>(field);
    QVERIFY(edited);
    edited->setFocus();
    QTest::keyClicks(edited, typed);
    Child<QLineEdit>("sensitivity_field")->setFocus();
    // Gives the layout its chance to move things before the second measurement.
    QCoreApplication::processEvents();
    QVERIFY(shown->isVisible());
    for (const char* name : below)
    {
        QWidget* widget = Child<QWidget>(name);
        if (widget == edited)
            continue;
        // Position and size both count, so a control that is squeezed to make room fails as well
        // as one that is pushed down.
        QCOMPARE(QRect(widget->mapTo(page.get(), QPoint()), widget->size()),
                 before.value(QLatin1String(name)));
    }
    // the whole text is at hand where the room cuts it
    QCOMPARE(shown->toolTip().isEmpty(), shown->text().startsWith(QStringLiteral("ν")));
}

// Gives every part of the page something to show, takes the item away and looks for leftovers.
// Then it fills the page again, to show that the empty state does not stick.
void TestComponentItemWidget::noItemShowsNothingOfTheLast()
{
    page->Set_Distribution_List(Distributions);
    page->Set_Uncertainty_Type_List(Uncertainty_Types);
    // A check that knows no names, so "Gone*2" below is a problem and its note is on the page
    // before the item is taken away.
    page->Set_Expression_Check(Check_With({}));
    page->Set_Expression_Type(3);
    page->Set_Distribution(QStringLiteral("Triangular"));
    page->Set_Uncertainty_Type(QStringLiteral("Type A"));
    page->Set_Sensitivity(2.0);
    page->Set_Expression(QStringLiteral("Gone*2"));
    page->Set_Degrees_Of_Freedom(9.0);
    page->Enable_Use_Default(true);
    page->Set_Use_Default_Expression(true);
    QVERIFY(Child<QLabel>("expression_note")->isVisible());

    page->Show_No_Item();
    QVERIFY(!page->isEnabled());
    for (const char* name :
         {"expression_field", "sensitivity_field", "degrees_of_freedom_field", "reliability_field"})
        QCOMPARE(Child<QLineEdit>(name)->text(), QString());
    // QComboBox uses -1 for no entry chosen. Staying at the first entry would look like an item
    // with a Normal distribution.
    QCOMPARE(Child<QComboBox>("distribution_box")->currentIndex(), -1);
    QCOMPARE(Child<QComboBox>("uncertainty_type_box")->currentIndex(), -1);
    // Not one of the four may stay checked. Qt does not let the checked button of an exclusive
    // group be unchecked by setChecked(false) alone, so code that clears them has to lift the
    // exclusiveness for a moment. The name is printed on failure, as the loop hides which button
    // it was.
    for (const char* name :
         {"independent_radio", "dependent_radio", "linear_radio", "temperature_radio"})
        QVERIFY2(!Child<QRadioButton>(name)->isChecked(), name);
    QVERIFY(!page->Use_Default_Expression());
    QVERIFY(!Child<QCheckBox>("use_default_check")->isEnabled());
    QCOMPARE(Unit_Text(), QString());
    // The hint "infinite" in the empty field has to go too, or the page would state a nu for an
    // item that is not there.
    QVERIFY(Child<QLineEdit>("degrees_of_freedom_field")->placeholderText().isEmpty());
    QVERIFY(!Child<QLabel>("expression_note")->isVisible());
    QVERIFY(!Child<QLabel>("degrees_of_freedom_note")->isVisible());
    QCOMPARE(changed->count(), 0);

    // the next item fills every field again
    page->Set_Degrees_Of_Freedom(std::numeric_limits<double>::infinity());
    // With an item again, the empty field means infinite and says so.
    QCOMPARE(Child<QLineEdit>("degrees_of_freedom_field")->placeholderText(),
             QStringLiteral("infinite"));
    // The label was emptied and the radios cleared, so this fill has to write all of them again.
    page->Set_Expression_Type(0);
    QVERIFY(Child<QRadioButton>("independent_radio")->isChecked());
    QVERIFY(Child<QRadioButton>("linear_radio")->isChecked());
    QCOMPARE(Unit_Text(), QStringLiteral("Uc = f(expression) mm"));
    QCOMPARE(page->Expression_Type(), 0);
    QCOMPARE(changed->count(), 0);
}

void TestComponentItemWidget::destroyedWhileEditingAField()
{
    // The focus leaves the edited field while the base class takes the page
    // down; the page, half gone, must not report that edit to anyone.
    QLineEdit* field = page->findChild<QLineEdit*>(QStringLiteral("sensitivity_field"));
    QVERIFY(field);
    field->setFocus();
    // Typed but not finished: the edit is still open when the page is destroyed.
    QTest::keyClicks(field, QStringLiteral("2"));
    int reports = 0;
    // A counter of its own, which lives on after the page; the page is destroyed before this
    // function ends, so the reference stays valid.
    connect(page.get(), &TComponentItemWidget::Component_Item_Changed, [&reports]() { ++reports; });
    page.reset();
    QCOMPARE(reports, 0);
}

// In the first row the squared deviations add up to 0.20 µm². Divided by nu = 4 that is 0.05, so s
// = 0.2236 µm, and s/√5 = 0.1 µm. In the second row the pooled s and its nu of 24 take the place
// of the readings' own s and their nu of 4, while the number of readings is still the divisor. The
// expression is expected with twelve significant digits.
void TestComponentItemWidget::readingsApplied_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pooled_s");
    QTest::addColumn<QString>("pooled_nu");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<double>("degrees_of_freedom");

    // deviations 0, +0.3, -0.3, +0.1, -0.1 µm: s/√5 = 0.1 µm = 0.0001 mm, nu = 4
    QTest::newRow("the readings' own s")
        << "10.0012\r\n10.0015\r\n10.0009\r\n10.0013\r\n10.0011\r\n"
        << ""
        << ""
        << "0.000100000000000" << 4.0;
    // GUM H.1: s_p = 13 nm (nu = 24), the mean of 5: 13/√5 nm = 5.8 nm
    QTest::newRow("a pooled s") << "0.000215\n0.000212\n0.000218\n0.000214\n0.000216"
                                << "0.000013"
                                << "24"
                                << "0.00000581377674150" << 24.0;
}

// Starts from Rectangular, Type B, another expression and a reliability, so each value that the
// button has to write is different beforehand.
void TestComponentItemWidget::readingsApplied()
{
    QFETCH(QString, text);
    QFETCH(QString, pooled_s);
    QFETCH(QString, pooled_nu);
    QFETCH(QString, expression);
    QFETCH(double, degrees_of_freedom);

    page->Set_Distribution_List(Distributions);
    page->Set_Uncertainty_Type_List(Uncertainty_Types);
    page->Set_Distribution(QStringLiteral("Rectangular"));
    page->Set_Uncertainty_Type(QStringLiteral("Type B"));
    page->Set_Expression(QStringLiteral("0.001"));
    page->Set_Reliability_Percent(25.0);
    changed->clear();

    QCOMPARE(Child<QLabel>("readings_unit_label")->text(),
             QStringLiteral("Readings in mm, the unit of the expression, one per line:"));
    Child<QPlainTextEdit>("readings_field")->setPlainText(text);
    Type_Into_Field(Child<QLineEdit>("pooled_deviation_field"), pooled_s);
    Type_Into_Field(Child<QLineEdit>("pooled_degrees_of_freedom_field"), pooled_nu);
    // Cleared once more after the fields are filled in, so that the count belongs to the button
    // alone.
    changed->clear();
    QTest::mouseClick(Child<QPushButton>("readings_apply_button"), Qt::LeftButton);

    // one edit: the expression, nu, Type A and Normal together
    QCOMPARE(changed->count(), 1);
    QVERIFY(page->Readings_Error().isEmpty());
    QCOMPARE(page->Expression(), expression);
    QCOMPARE(page->Degrees_Of_Freedom(), degrees_of_freedom);
    // The readings state nu directly, so the reliability of 25 % has to give way, as it does when
    // nu is typed.
    QCOMPARE(page->Reliability_Percent(), 0.0);
    QCOMPARE(page->Uncertainty_Type_Text(), QStringLiteral("Type A"));
    QCOMPARE(page->Distribution_Text(), QStringLiteral("Normal"));
    QCOMPARE(page->Readings().values.size(), 5);
    QCOMPARE(page->Readings().pooled_standard_deviation, pooled_s);
    // A pooled nu of 0 stands for none given, in line with the empty pooled s.
    QCOMPARE(page->Readings().pooled_degrees_of_freedom, pooled_s.isEmpty() ? 0.0 : 24.0);
    const QString summary = page->Readings_Summary();
    QVERIFY2(summary.startsWith(QStringLiteral("n = 5, mean = ")), qPrintable(summary));
    // The nu in the summary is the one applied to the item: 4 from five readings, or the pooled
    // 24.
    QVERIFY2(summary.contains(QStringLiteral("with ν = %1.").arg(degrees_of_freedom)),
             qPrintable(summary));
    // The expression is still the one that the readings gave, so there is nothing to warn about
    // yet.
    QVERIFY(!summary.contains(QStringLiteral("differs")));
    // the line ends of the paste are gone
    QVERIFY(!Child<QPlainTextEdit>("readings_field")->toPlainText().contains(QLatin1Char('\r')));

    // an expression typed over the readings' value is said to differ
    Type_Into_Field(Child<QLineEdit>("expression_field"), QStringLiteral("0.0002"));
    QVERIFY(page->Readings_Summary().contains(QStringLiteral("differs")));
}

// Each row fails for its own reason, and the message has to name it. The faulty line is counted
// from 1 and quoted.
void TestComponentItemWidget::badReadingsChangeNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pooled_s");
    QTest::addColumn<QString>("pooled_nu");
    QTest::addColumn<QString>("message");

    QTest::newRow("decimal comma")
        << "10.0012\n10,0015"
        << ""
        << ""
        << "Line 2 is not a number: \"10,0015\" (one reading per line, with a decimal point).";
    // The line end after the single reading does not start a second one: the message must say 1
    // given, not complain about an empty line.
    QTest::newRow("one reading")
        << "10.0012\n"
        << ""
        << ""
        << "At least two readings are needed for a standard deviation; 1 given.";
    // The readings themselves are fine here. The empty quotes at the end of the message repeat
    // what the nu field held.
    QTest::newRow("pooled s without nu")
        << "1\n2"
        << "0.000013"
        << ""
        << "The pooled standard deviation needs its degrees of freedom, a positive number: \"\".";
}

// Applying readings is all or nothing: they have to be checked in full before the first value of
// the item is written. The item is given an expression, a nu, a type and earlier readings, so a
// half-done change would show in one of them.
void TestComponentItemWidget::badReadingsChangeNothing()
{
    QFETCH(QString, text);
    QFETCH(QString, pooled_s);
    QFETCH(QString, pooled_nu);
    QFETCH(QString, message);

    page->Set_Distribution_List(Distributions);
    page->Set_Uncertainty_Type_List(Uncertainty_Types);
    page->Set_Uncertainty_Type(QStringLiteral("Type B"));
    page->Set_Expression(QStringLiteral("0.001"));
    page->Set_Degrees_Of_Freedom(9.0);
    TItemReadings earlier;
    earlier.values = QStringList{"1.5", "2.5"};
    page->Set_Readings(earlier);
    changed->clear();

    Child<QPlainTextEdit>("readings_field")->setPlainText(text);
    Type_Into_Field(Child<QLineEdit>("pooled_deviation_field"), pooled_s);
    Type_Into_Field(Child<QLineEdit>("pooled_degrees_of_freedom_field"), pooled_nu);
    QTest::mouseClick(Child<QPushButton>("readings_apply_button"), Qt::LeftButton);

    // Filling in the readings and the pooled fields is not reported either, as the count was
    // cleared before that and not since.
    QCOMPARE(changed->count(), 0);
    QCOMPARE(page->Readings_Error(), message);
    QVERIFY(Child<QLabel>("readings_note")->isVisible());
    QCOMPARE(Child<QLabel>("readings_note")->text(), message);
    // Readings returns what was last applied or set, here 1.5 and 2.5, while the field already
    // holds the refused text.
    QVERIFY(page->Readings() == earlier);
    QCOMPARE(page->Expression(), QStringLiteral("0.001"));
    QCOMPARE(page->Degrees_Of_Freedom(), 9.0);
    QCOMPARE(page->Uncertainty_Type_Text(), QStringLiteral("Type B"));
    // what was typed stays, to be mended
    QCOMPARE(Child<QPlainTextEdit>("readings_field")->toPlainText(), text);
}

void TestComponentItemWidget::readingsFilledAndCleared()
{
    // Set before the readings are filled in, so that both the field's heading and the summary have
    // to use mm/m.
    page->Set_Expression_Type(2);
    TItemReadings readings;
    readings.values = QStringList{"1", "2", "3", "4"};
    readings.pooled_standard_deviation = QStringLiteral("0.5");
    readings.pooled_degrees_of_freedom = 30.0;
    page->Set_Readings(readings);
    QCOMPARE(changed->count(), 0);
    // The list becomes one reading per line, with no line end after the last.
    QCOMPARE(Child<QPlainTextEdit>("readings_field")->toPlainText(), QStringLiteral("1\n2\n3\n4"));
    QCOMPARE(Child<QLineEdit>("pooled_deviation_field")->text(), QStringLiteral("0.5"));
    QCOMPARE(Child<QLineEdit>("pooled_degrees_of_freedom_field")->text(), QStringLiteral("30"));
    // the unit follows the expression type: here mm per metre of length
    QCOMPARE(Child<QLabel>("readings_unit_label")->text(),
             QStringLiteral("Readings in mm/m, the unit of the expression, one per line:"));
    // mean 2.5, s = √(5/3) = 1.29099, s/√4 = 0.645497; s_p/√4 = 0.25
    QVERIFY2(page->Readings_Summary().startsWith(
                 QStringLiteral("n = 4, mean = 2.50 mm/m, s = 1.29099 mm/m, s/√n = 0.645497 "
                                "mm/m; pooled s_p = 0.5 mm/m")),
             qPrintable(page->Readings_Summary()));
    QVERIFY(page->Readings_Summary().contains(QStringLiteral("s_p/√n = 0.250000 mm/m")));

    // while an identifier is shown, its expression is on the page: the
    // readings, which give the default one, wait
    page->Enable_Use_Default(true);
    // The same call that makes the default box available locks the readings, so the two are never
    // open together in this test.
    QVERIFY(!Child<QWidget>("readings_box")->isEnabled());
    page->Enable_Use_Default(false);
    QVERIFY(Child<QWidget>("readings_box")->isEnabled());

    QTest::mouseClick(Child<QPushButton>("readings_clear_button"), Qt::LeftButton);
    // The button is a user's edit and is reported once, while the fill above was silent.
    QCOMPARE(changed->count(), 1);
    QVERIFY(page->Readings().Is_Empty());
    QVERIFY(Child<QPlainTextEdit>("readings_field")->toPlainText().isEmpty());
    // With the readings gone there is nothing left to clear, so the button locks itself.
    QVERIFY(!Child<QPushButton>("readings_clear_button")->isEnabled());

    // Filled once more, so that taking the item away has readings to remove.
    page->Set_Readings(readings);
    page->Show_No_Item();
    QVERIFY(page->Readings().Is_Empty());
    QVERIFY(Child<QPlainTextEdit>("readings_field")->toPlainText().isEmpty());
    QVERIFY(page->Readings_Summary().isEmpty());
}

// Supplies main with the application object that widgets need. The moc output below belongs to the
// test class, which is declared in this source file.
QTEST_MAIN(TestComponentItemWidget)
#include "tst_componentitemwidget.moc"
