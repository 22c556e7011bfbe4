/*
 * Drives a real component page with synthetic mouse and key events and checks both the widgets it
 * shows and the signals it emits. Qt Test calls init before and cleanup after each test function,
 * and again for each data row, so each starts with a fresh page and five empty signal spies. A
 * test that opens a dialog first queues the answer in the dialog seam, then clicks; cleanup fails
 * when an answer is left unused. Helpers find child widgets by object name and list entries by
 * text, and the in-place editor is reached through the list's viewport. The program's own main
 * sets a German locale before the application object exists, and the date tests depend on that.
 */
#include "componentwidget.h"
#include "dialogseam.h"
#include "guitestsupport.h"
#include "seamanswers.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using Test_Support::Type_Into_Field;

// Drives the component page as a user would and checks what it reports.
class TestComponentWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void constructionState();
    // Qt Test pairs a slot with the one of the same name plus _data and runs the test once for
    // each row that slot adds, so the two names must stay in step.
    void settersEmitNothing_data();
    void settersEmitNothing();
    void numberFields_data();
    void numberFields();
    void dates_data();
    void dates();
    void datesIgnoreUserLocale();
    void destroyedWhileEditing();
    void destroyedWhileEditingAField();
    void userChangesDate();
    void optionsReportChanges();
    void addIdentifier_data();
    void addIdentifier();
    void removeIdentifiers_data();
    void removeIdentifiers();
    void renameIdentifier_data();
    void renameIdentifier();
    void renameByDoubleClick();
    void renameWithSeveralSelected();
    void renameEntryOtherThanSelected();
    void selection();
    void setIdentifiersDropsSelection();
    void selectIdentifierAsAClickWould();
    void shownDateText();

private:
    // Finds a descendant of the page by type and object name. qFatal ends the whole run when there
    // is none, so callers use the result without a null check; a QVERIFY would not compile here
    // because it returns without a value.
    template <typename T> T* Child(const char* name)
    {
        T* child = page->findChild<T*>(QLatin1String(name));
        if (!child)
            qFatal("no child %s", name);
        return child;
    }
    // Looked up at each call rather than stored, so no pointer to the list survives the page it
    // belongs to.
    QListWidget* List() { return Child<QListWidget>("identifier_list"); }
    // Returns null when no entry, or more than one, has exactly this text.
    QListWidgetItem* Entry(const QString& text);
    QStringList Entry_Texts();
    void Click_Entry(const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void Edit_Current_Entry(const QString& new_text);
    // Returns null when no editor is open; callers check this before typing.
    QLineEdit* Open_Editor();

    // Each test gets its own page. The spies below are declared after it, so on destruction they
    // go first.
    std::unique_ptr<TComponentWidget> page;
    std::unique_ptr<QSignalSpy> added;
    std::unique_ptr<QSignalSpy> removed;
    std::unique_ptr<QSignalSpy> renamed;
    std::unique_ptr<QSignalSpy> changed;
    std::unique_ptr<QSignalSpy> selected;
};

void TestComponentWidget::init()
{
    // When cleanup finds leftover answers it returns at that check, before it empties the queue.
    // Clearing here as well keeps those answers from reaching the next test.
    Dialog_Seam::Clear_Queue();
    page = std::make_unique<TComponentWidget>();
    page->resize(400, 600);
    page->show();
    // Focus, clicks and item rectangles need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    // The spies are attached after construction, so whatever the page emits while it sets itself
    // up is not counted. Tests that check for silence can therefore compare with 0 directly.
    added = std::make_unique<QSignalSpy>(page.get(), &TComponentWidget::Add_Component_Identifier);
    removed =
        std::make_unique<QSignalSpy>(page.get(), &TComponentWidget::Remove_Component_Identifiers);
    renamed =
        std::make_unique<QSignalSpy>(page.get(), &TComponentWidget::Rename_Component_Identifiers);
    changed = std::make_unique<QSignalSpy>(page.get(), &TComponentWidget::Component_Changed);
    selected =
        std::make_unique<QSignalSpy>(page.get(), &TComponentWidget::Component_Identifier_Selected);
}

void TestComponentWidget::cleanup()
{
    // Each queued answer must have been taken by a dialog; one left over means that an expected
    // dialog never opened.
    QCOMPARE(Dialog_Seam::Pending_Answers(), 0);
    Dialog_Seam::Clear_Queue();
    added.reset();
    removed.reset();
    renamed.reset();
    changed.reset();
    selected.reset();
    // The page goes last, when no spy listens any more. In the tests that destroy the page
    // themselves this is a reset of an empty pointer and does nothing.
    page.reset();
}

QListWidgetItem* TestComponentWidget::Entry(const QString& text)
{
    // The exact match respects case. renameIdentifier relies on this when it renames Beta to BETA
    // and then checks that no entry called Beta is left.
    const QList<QListWidgetItem*> found = List()->findItems(text, Qt::MatchExactly);
    return found.size() == 1 ? found.first() : nullptr;
}

QStringList TestComponentWidget::Entry_Texts()
{
    QStringList texts;
    for (int row = 0; row < List()->count(); ++row)
        texts.append(List()->item(row)->text());
    return texts;
}

void TestComponentWidget::Click_Entry(const QString& text, Qt::KeyboardModifiers modifiers)
{
    QListWidgetItem* entry = Entry(text);
    // A failed check returns from this helper only. The test is marked as failed, but the caller
    // continues with its next line.
    QVERIFY2(entry, qPrintable(text));
    // The event goes to the viewport, because visualItemRect gives viewport coordinates and the
    // entries are drawn there. Besides selecting, the click makes the entry current, and that is
    // the entry the edit key later works on.
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, modifiers,
                      List()->visualItemRect(entry).center());
}

// Opens the in-place editor on the current entry with the edit key, types
// the text and commits it with Return.
void TestComponentWidget::Edit_Current_Entry(const QString& new_text)
{
    // F2 edits the current entry, so a test must click one before it calls this helper.
    QTest::keyClick(List(), Qt::Key_F2);
    QLineEdit* editor = Open_Editor();
    QVERIFY(editor);
    Type_Into_Field(editor, new_text);
    // the delegate commits on the next turn of the event loop
    QCoreApplication::processEvents();
}

// Closed editors linger until deleted later; the open one is the visible one.
QLineEdit* TestComponentWidget::Open_Editor()
{
    // The view creates its editors as children of the viewport, not of the list itself.
    for (QLineEdit* editor : List()->viewport()->findChildren<QLineEdit*>())
    {
        if (editor->isVisible())
            return editor;
    }
    return nullptr;
}

void TestComponentWidget::constructionState()
{
    // With no identifiers there is nothing to select, so removal is off while adding is possible
    // from the start.
    QVERIFY(!Child<QToolButton>("remove_identifier_button")->isEnabled());
    QVERIFY(Child<QToolButton>("add_identifier_button")->isEnabled());
    QVERIFY(Child<QRadioButton>("combined_radio")->isChecked());
    QVERIFY(!Child<QRadioButton>("individual_radio")->isChecked());
    QVERIFY(!page->Is_Individual());
    QCOMPARE(List()->count(), 0);
    // Later tests build multiple selections with Ctrl and a click, which needs this mode.
    QCOMPARE(List()->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(page->Current_Identifier(), QString());
    QCOMPARE(Child<QDateEdit>("calibration_date_edit")->displayFormat(),
             QStringLiteral("ddd MMM d yyyy"));
    QCOMPARE(Child<QDateEdit>("due_date_edit")->displayFormat(), QStringLiteral("ddd MMM d yyyy"));

    QStringList label_texts;
    // The labels are checked by their text, in no particular order, so a label may move in the
    // layout without breaking the test.
    for (const QLabel* label : page->findChildren<QLabel*>())
        label_texts.append(label->text());
    // U+02DA is the ring above, a different character from the degree sign U+00B0. The comparison
    // is exact, so the page must use this one.
    const QString unit = QStringLiteral("um/m/") + QChar(0x02DA) + QLatin1Char('C');
    // On failure the message lists every label text found, joined with bars.
    QVERIFY2(label_texts.contains(unit), qPrintable(label_texts.join(QLatin1Char('|'))));
    QVERIFY(label_texts.contains(QStringLiteral("Identifiers:")));
    QVERIFY(label_texts.contains(QStringLiteral("Calibration Due Date:")));
}

void TestComponentWidget::settersEmitNothing_data()
{
    // The number selects a case in the switch of settersEmitNothing, so a new row needs a matching
    // case there.
    QTest::addColumn<int>("setter");
    QTest::newRow("Set_Length") << 0;
    QTest::newRow("Set_Expansion_Coefficient") << 1;
    QTest::newRow("Set_Individual") << 2;
    QTest::newRow("Set_Individual then Set_Combined") << 3;
    QTest::newRow("Set_Export_Equipment") << 4;
    QTest::newRow("Set_Limit_Uncertainty_Length") << 5;
    QTest::newRow("Set_Dates") << 6;
    QTest::newRow("Set_Dates empty") << 7;
    QTest::newRow("Set_Identifiers") << 8;
    QTest::newRow("Disable_Dates") << 9;
}

void TestComponentWidget::settersEmitNothing()
{
    QFETCH(int, setter);
    // Cases with a visible effect to check also verify it, so a setter that stays silent because
    // it did nothing would still fail there.
    switch (setter)
    {
    case 0:
        page->Set_Length(12.5);
        break;
    case 1:
        page->Set_Expansion_Coefficient(0.0115);
        break;
    case 2:
        page->Set_Individual();
        QVERIFY(page->Is_Individual());
        break;
    case 3:
        // The page starts as combined, so Set_Combined alone would change nothing. Going to
        // individual first makes both radios really toggle.
        page->Set_Individual();
        page->Set_Combined();
        QVERIFY(!page->Is_Individual());
        break;
    case 4:
        page->Set_Export_Equipment(true);
        QVERIFY(page->Export_Equipment());
        break;
    case 5:
        page->Set_Limit_Uncertainty_Length(true);
        QVERIFY(page->Limit_Uncertainty_Length());
        break;
    case 6:
        page->Set_Dates(QStringLiteral("Jan 2 2020"), QStringLiteral("Feb 3 2021"));
        break;
    case 7:
        page->Set_Dates(QString(), QString());
        break;
    case 8:
        page->Set_Identifiers({QStringLiteral("A1"), QStringLiteral("B2")});
        break;
    case 9:
        page->Disable_Dates();
        QVERIFY(!Child<QDateEdit>("calibration_date_edit")->isEnabled());
        QVERIFY(!Child<QDateEdit>("due_date_edit")->isEnabled());
        break;
    }
    // Nothing clears the spies after init, so these counts cover everything the setter emitted.
    QCOMPARE(changed->count(), 0);
    QCOMPARE(added->count(), 0);
    QCOMPARE(removed->count(), 0);
    QCOMPARE(renamed->count(), 0);
    QCOMPARE(selected->count(), 0);
}

void TestComponentWidget::numberFields_data()
{
    // Each row goes both ways: "stored" is passed to the setter and must appear as "shown", then
    // "typed" is entered and must come back from the getter as "read".
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("read");

    QTest::newRow("length 1000") << "length_field" << 1000.0 << "1000.00000"
                                 << "250.125" << 250.125;
    // The sixth decimal of 0.123456789 is 6, so 0.12345 is rounded up to 0.12346. The typed -3
    // shows that negative lengths are read as they are.
    QTest::newRow("length rounds to 5 decimals") << "length_field" << 0.123456789 << "0.12346"
                                                 << "-3" << -3.0;
    // Text that is no number reads as 0, not as the value held before.
    QTest::newRow("length not a number") << "length_field" << 0.0 << "0.00000"
                                         << "abc" << 0.0;
    // A comma is not accepted as the decimal separator even under the German locale of this
    // program, so "1,5" reads as 0 and not as 1.5.
    QTest::newRow("length with comma reads 0") << "length_field" << 1.5 << "1.50000"
                                               << "1,5" << 0.0;
    // The field works in thousandths: 0.0115 times 1000 is shown as 11.50, and a typed 11.5 is
    // divided by 1000 to give 0.0115 again.
    QTest::newRow("coefficient x1000") << "expansion_coefficient_field" << 0.0115 << "11.50"
                                       << "11.5" << 0.0115;
    // Only the display is rounded. 0.000123 becomes 0.123 and is shown as 0.12, but a typed 0.123
    // keeps its third decimal and reads as 0.000123.
    QTest::newRow("coefficient rounds to 2 decimals")
        << "expansion_coefficient_field" << 0.000123 << "0.12"
        << "0.123" << 0.000123;
    QTest::newRow("coefficient not a number") << "expansion_coefficient_field" << -0.02 << "-20.00"
                                              << "x" << 0.0;
}

void TestComponentWidget::numberFields()
{
    QFETCH(QString, field);
    QFETCH(double, stored);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(double, read);

    // The field name decides which setter is used here and which getter is read at the end.
    const bool length = field == QLatin1String("length_field");
    QLineEdit* edit = page->findChild<QLineEdit*>(field);
    QVERIFY(edit);
    if (length)
        page->Set_Length(stored);
    else
        page->Set_Expansion_Coefficient(stored);
    QCOMPARE(edit->text(), shown);
    // Filling the field from code must stay silent; only the user's edit below may report.
    QCOMPARE(changed->count(), 0);

    Type_Into_Field(edit, typed);
    // The edit must be reported exactly once, also when the text is not a number and reads as 0.
    QCOMPARE(changed->count(), 1);
    // QCOMPARE compares doubles with a small relative tolerance, so the scaling of the coefficient
    // need not be exact to the last bit.
    QCOMPARE(length ? page->Length() : page->Expansion_Coefficient(), read);
}

void TestComponentWidget::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("shown");

    const QDate today = QDate::currentDate();
    QTest::newRow("stored form") << "Mar 5 2024" << QDate(2024, 3, 5);
    QTest::newRow("two-digit day") << "Dec 17 2026" << QDate(2026, 12, 17);
    // An empty text and one that cannot be parsed both show the current date, in this row and in
    // those below.
    QTest::newRow("empty") << "" << today;
    QTest::newRow("garbage") << "not a date" << today;
    // The form is right but the day does not exist; it is not moved on to Mar 1.
    QTest::newRow("impossible day") << "Feb 30 2024" << today;
    // Only the form with the month name is understood, so even this valid date falls back to
    // today.
    QTest::newRow("numeric form") << "2024-03-05" << today;
}

void TestComponentWidget::dates()
{
    QFETCH(QString, text);
    QFETCH(QDate, shown);

    // The text is tried as the calibration date first and as the due date further down, each time
    // beside a valid date. A bad text in one place must not disturb the other.
    page->Set_Dates(text, QStringLiteral("Jan 1 2030"));
    QCOMPARE(Child<QDateEdit>("calibration_date_edit")->date(), shown);
    QCOMPARE(Child<QDateEdit>("due_date_edit")->date(), QDate(2030, 1, 1));
    QCOMPARE(page->Calibration_Due_Date(), QStringLiteral("Jan 1 2030"));
    // The expected text is built with the C locale, which has English month names, and the day has
    // no leading zero: 2024-03-05 gives "Mar 5 2024".
    QCOMPARE(page->Calibration_Date(), QLocale::c().toString(shown, QStringLiteral("MMM d yyyy")));

    page->Set_Dates(QStringLiteral("Jul 4 1999"), text);
    QCOMPARE(Child<QDateEdit>("due_date_edit")->date(), shown);
    QCOMPARE(page->Calibration_Date(), QStringLiteral("Jul 4 1999"));
    QCOMPARE(changed->count(), 0);
}

// The date texts end up in the budget file and must read back on any machine;
// this test runs under a German system locale (see main), where the month
// names differ from the English ones.
void TestComponentWidget::datesIgnoreUserLocale()
{
    // Checks the precondition first. Without a German system locale the comparisons below could
    // pass even if the page used the user's locale.
    QCOMPARE(QLocale::system().language(), QLocale::German);
    page->Set_Dates(QStringLiteral("Mar 5 2024"), QStringLiteral("Oct 31 2025"));
    // March and October have other short names in German, so these texts could not be read or
    // written through the system locale.
    QCOMPARE(Child<QDateEdit>("calibration_date_edit")->date(), QDate(2024, 3, 5));
    QCOMPARE(Child<QDateEdit>("due_date_edit")->date(), QDate(2025, 10, 31));
    QCOMPARE(page->Calibration_Date(), QStringLiteral("Mar 5 2024"));
    QCOMPARE(page->Calibration_Due_Date(), QStringLiteral("Oct 31 2025"));
}

// Nothing is compared after the page is destroyed; the test passes when the teardown gets through
// without a crash.
void TestComponentWidget::destroyedWhileEditing()
{
    page->Set_Identifiers({QStringLiteral("A")});
    Click_Entry(QStringLiteral("A"));
    QTest::keyClick(List(), Qt::Key_F2);
    QLineEdit* editor = Open_Editor();
    QVERIFY(editor);
    // No Return follows, so the editor is still open with uncommitted text when the page is
    // destroyed.
    QTest::keyClicks(editor, QStringLiteral("B"));
    // closing the page with the editor open commits on the way down
    page.reset();
}

void TestComponentWidget::destroyedWhileEditingAField()
{
    // The focus leaves the edited field while the base class takes the page
    // down; the page, half gone, must not report that edit to anyone.
    QLineEdit* field = Child<QLineEdit>("length_field");
    // Only a field that has the focus can lose it during the teardown, which is the moment under
    // test.
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("12"));
    int reports = 0;
    // Connected after the typing, so only reports made during the destruction are counted. The
    // counter is a local that outlives the page, so the captured reference stays valid.
    connect(page.get(), &TComponentWidget::Component_Changed, [&reports]() { ++reports; });
    page.reset();
    QCOMPARE(reports, 0);
}

void TestComponentWidget::userChangesDate()
{
    // The date editors are enabled while exactly one identifier is selected, so one has to be
    // added and clicked before a key can change a date.
    page->Set_Identifiers({QStringLiteral("A1")});
    Click_Entry(QStringLiteral("A1"));
    page->Set_Dates(QStringLiteral("Mar 5 2024"), QStringLiteral("Mar 5 2025"));
    QDateEdit* editor = Child<QDateEdit>("calibration_date_edit");
    QVERIFY(editor->isEnabled());
    editor->setFocus();
    // The Up key steps the current section only. With the year chosen, one press turns Mar 5 2024
    // into Mar 5 2025 and gives a single report.
    editor->setCurrentSection(QDateTimeEdit::YearSection);
    QTest::keyClick(editor, Qt::Key_Up);
    QCOMPARE(changed->count(), 1);
    QCOMPARE(page->Calibration_Date(), QStringLiteral("Mar 5 2025"));
    // The due date was already Mar 5 2025 and must not have moved along with the calibration date.
    QCOMPARE(page->Calibration_Due_Date(), QStringLiteral("Mar 5 2025"));
}

void TestComponentWidget::optionsReportChanges()
{
    QRadioButton* individual = Child<QRadioButton>("individual_radio");
    QTest::mouseClick(individual, Qt::LeftButton);
    QVERIFY(page->Is_Individual());
    // both radios toggle
    QCOMPARE(changed->count(), 2);

    QTest::mouseClick(Child<QRadioButton>("combined_radio"), Qt::LeftButton);
    QVERIFY(!page->Is_Individual());
    QCOMPARE(changed->count(), 4);

    // The counts are running totals, as the spy is not cleared. Two toggles for each click on a
    // radio give 2 and 4, then one for each check box gives 5 and 6.
    QTest::mouseClick(Child<QCheckBox>("hint_check"), Qt::LeftButton);
    QVERIFY(page->Export_Equipment());
    QCOMPARE(changed->count(), 5);

    QTest::mouseClick(Child<QCheckBox>("limit_check"), Qt::LeftButton);
    QVERIFY(page->Limit_Uncertainty_Length());
    QCOMPARE(changed->count(), 6);

    // Options belong to the page as a whole, so changing them must not touch the identifier
    // signals.
    QCOMPARE(selected->count(), 0);
    QCOMPARE(added->count(), 0);
}

void TestComponentWidget::addIdentifier_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");

    // Given out of order on purpose of the check: even the rows that add nothing expect the list
    // sorted, with Gauge before SN-200.
    const QStringList existing{QStringLiteral("SN-200"), QStringLiteral("Gauge")};
    QTest::newRow("new name, sorted in")
        << existing << true << "Block 7"
        << QStringList{QStringLiteral("Block 7"), QStringLiteral("Gauge"),
                       QStringLiteral("SN-200")};
    // The name is trimmed before it is compared and stored, so the signal also carries "Alpha"
    // without blanks.
    QTest::newRow("blanks around the name are dropped")
        << existing << true << "  Alpha  "
        << QStringList{QStringLiteral("Alpha"), QStringLiteral("Gauge"), QStringLiteral("SN-200")};
    QTest::newRow("same name") << existing << true << "Gauge"
                               << QStringList{QStringLiteral("Gauge"), QStringLiteral("SN-200")};
    // Adding ignores case when it looks for duplicates, and the entry keeps its old spelling.
    // Renaming is stricter about what counts as equal, see renameIdentifier_data.
    QTest::newRow("same name in other case")
        << existing << true << "gAUGE"
        << QStringList{QStringLiteral("Gauge"), QStringLiteral("SN-200")};
    QTest::newRow("only blanks") << existing << true << "   "
                                 << QStringList{QStringLiteral("Gauge"), QStringLiteral("SN-200")};
    // The typed text is not used in this row; the dialog is answered with a cancel.
    QTest::newRow("cancelled") << existing << false << "New"
                               << QStringList{QStringLiteral("Gauge"), QStringLiteral("SN-200")};
    QTest::newRow("first of an empty list")
        << QStringList() << true << "A" << QStringList{QStringLiteral("A")};
}

void TestComponentWidget::addIdentifier()
{
    QFETCH(QStringList, existing);
    QFETCH(bool, answer);
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);

    page->Set_Identifiers(existing);
    QString title;
    if (answer)
        Seam_Answers::Name(typed, &title);
    else
        Seam_Answers::Cancel();
    QTest::mouseClick(Child<QToolButton>("add_identifier_button"), Qt::LeftButton);
    // The click must have opened the dialog and used up the answer, in the refused rows too. This
    // shows that the name was rejected after the question, not that the question was never asked.
    QCOMPARE(Dialog_Seam::Pending_Answers(), 0);
    if (answer)
        QCOMPARE(title, QStringLiteral("Add Identifier"));

    QCOMPARE(Entry_Texts(), expected);
    // An accepted name makes the list longer: "Block 7" gives 3 against 2, while "Gauge" gives 2
    // against 2 and counts as refused.
    const bool accepted = expected.size() > existing.size();
    QCOMPARE(added->count(), accepted ? 1 : 0);
    if (accepted)
    {
        QCOMPARE(added->at(0).at(0).toString(), typed.trimmed());
        // the new entry is editable like the others
        QVERIFY(Entry(typed.trimmed())->flags() & Qt::ItemIsEditable);
    }
    // A new identifier is announced by its own signal, not as a change of the component.
    QCOMPARE(changed->count(), 0);
}

void TestComponentWidget::removeIdentifiers_data()
{
    QTest::addColumn<QStringList>("clicked");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QStringList>("left");

    QTest::newRow("one, yes") << QStringList{QStringLiteral("B")} << true
                              << QStringList{QStringLiteral("A"), QStringLiteral("C")};
    QTest::newRow("two, yes") << QStringList{QStringLiteral("A"), QStringLiteral("C")} << true
                              << QStringList{QStringLiteral("B")};
    QTest::newRow("all, yes") << QStringList{QStringLiteral("A"), QStringLiteral("B"),
                                             QStringLiteral("C")}
                              << true << QStringList();
    QTest::newRow("two, no") << QStringList{QStringLiteral("A"), QStringLiteral("B")} << false
                             << QStringList{QStringLiteral("A"), QStringLiteral("B"),
                                            QStringLiteral("C")};
}

void TestComponentWidget::removeIdentifiers()
{
    QFETCH(QStringList, clicked);
    QFETCH(bool, yes);
    QFETCH(QStringList, left);

    page->Set_Identifiers({QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")});
    // A plain click selects the first entry alone and drops any other selection; Ctrl adds the
    // following ones to it.
    for (int i = 0; i < clicked.size(); ++i)
        Click_Entry(clicked.at(i), i == 0 ? Qt::NoModifier : Qt::ControlModifier);
    QToolButton* remove = Child<QToolButton>("remove_identifier_button");
    QVERIFY(remove->isEnabled());

    QString question;
    if (yes)
        Seam_Answers::Yes(&question);
    else
        Seam_Answers::No(&question);
    // The clicks above have reported selections of their own, so the spy is emptied to leave only
    // what the removal causes.
    selected->clear();
    QTest::mouseClick(remove, Qt::LeftButton);
    QVERIFY(question.contains(
        QLatin1String("Are you sure you want to delete the selected component identifier items?")));

    QCOMPARE(Entry_Texts(), left);
    if (!yes)
    {
        // After No, the entries and their selection stay as they were, which is why the button
        // remains enabled.
        QCOMPARE(removed->count(), 0);
        QCOMPARE(selected->count(), 0);
        QVERIFY(remove->isEnabled());
        return;
    }
    QCOMPARE(removed->count(), 1);
    // The order of the names in the signal is not part of the contract tested here, so both lists
    // are sorted before they are compared.
    QStringList names = removed->at(0).at(0).toStringList();
    names.sort();
    QStringList expected = clicked;
    expected.sort();
    QCOMPARE(names, expected);
    QVERIFY(!remove->isEnabled());
    QCOMPARE(page->Current_Identifier(), QString());
    // the last selection report is the empty one, before the removal itself
    QVERIFY(selected->count() >= 1);
    QCOMPARE(selected->last().at(0).toString(), QString());

    // a removed name is free again for a rename
    if (!left.isEmpty())
    {
        // With A and C removed, for example, B is renamed to A. This is accepted only if the page
        // also dropped A from its own names and not just from the list. When all entries were
        // removed, none is left to rename.
        Click_Entry(left.first());
        Edit_Current_Entry(clicked.first());
        QCOMPARE(renamed->count(), 1);
    }
}

void TestComponentWidget::renameIdentifier_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("new name") << "Beta-2" << true;
    // Renaming compares names with their case, so GAMMA may stand beside Gamma, although the add
    // button would refuse it.
    QTest::newRow("other entry's name in other case") << "GAMMA" << true;
    QTest::newRow("own name in other case") << "BETA" << true;
    QTest::newRow("other entry's name") << "Gamma" << false;
    // Committing the old name again is no rename and must not be reported.
    QTest::newRow("unchanged") << "Beta" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("only blanks") << "   " << false;
}

void TestComponentWidget::renameIdentifier()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);

    page->Set_Identifiers({QStringLiteral("Gamma"), QStringLiteral("Beta")});
    Click_Entry(QStringLiteral("Beta"));
    QCOMPARE(page->Current_Identifier(), QStringLiteral("Beta"));
    // The click has reported Beta as selected; clearing leaves only what the edit reports.
    selected->clear();

    Edit_Current_Entry(typed);

    if (accepted)
    {
        QCOMPARE(renamed->count(), 1);
        QCOMPARE(renamed->at(0).at(0).toString(), QStringLiteral("Beta"));
        QCOMPARE(renamed->at(0).at(1).toString(), typed);
        // The entry stays selected, but its name has changed, so the selection is reported once
        // more under the new name.
        QCOMPARE(selected->count(), 1);
        QCOMPARE(selected->at(0).at(0).toString(), typed);
        QCOMPARE(page->Current_Identifier(), typed);
        QVERIFY(Entry(typed));
        QVERIFY(!Entry(QStringLiteral("Beta")));
    }
    else
    {
        QCOMPARE(renamed->count(), 0);
        QCOMPARE(selected->count(), 0);
        QCOMPARE(page->Current_Identifier(), QStringLiteral("Beta"));
        // the entry shows the name that is stored
        QCOMPARE(List()->currentItem()->text(), QStringLiteral("Beta"));
    }
    // A rename neither adds nor drops an entry, whether it is accepted or not.
    QStringList shown = Entry_Texts();
    shown.sort();
    QCOMPARE(shown.size(), 2);
    QVERIFY(shown.contains(QStringLiteral("Gamma")));

    // The page's own name list follows the rename: the old name can be taken
    // by another entry, the new one cannot.
    renamed->clear();
    Click_Entry(QStringLiteral("Gamma"));
    Edit_Current_Entry(QStringLiteral("Beta"));
    // After Beta became BETA, Gamma can take the name Beta, as the two differ in case: one report.
    // After a refused edit Beta is still in use, so the second rename is refused too: none.
    QCOMPARE(renamed->count(), accepted ? 1 : 0);
}

void TestComponentWidget::renameByDoubleClick()
{
    page->Set_Identifiers({QStringLiteral("Alpha")});
    // The position is computed once, since the same point serves both the click and the double
    // click.
    const QPoint centre = List()->visualItemRect(Entry(QStringLiteral("Alpha"))).center();
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QLineEdit* editor = Open_Editor();
    QVERIFY(editor);
    // The old name must be selected so that the typed text replaces it instead of being added to
    // it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Omega"));
    QTest::keyClick(editor, Qt::Key_Return);
    // As in Edit_Current_Entry, the commit needs a turn of the event loop before the signal can be
    // counted.
    QCoreApplication::processEvents();
    QCOMPARE(renamed->count(), 1);
    QCOMPARE(renamed->at(0).at(0).toString(), QStringLiteral("Alpha"));
    QCOMPARE(renamed->at(0).at(1).toString(), QStringLiteral("Omega"));
    QCOMPARE(Entry_Texts(), QStringList{QStringLiteral("Omega")});
}

// With several entries selected no identifier is current; a rename must
// still name the entry that was edited and leave the selection report alone.
void TestComponentWidget::renameWithSeveralSelected()
{
    page->Set_Identifiers({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    Click_Entry(QStringLiteral("A"));
    Click_Entry(QStringLiteral("B"), Qt::ControlModifier);
    QCOMPARE(page->Current_Identifier(), QString());
    selected->clear();

    // The last click made B the current entry while A stayed selected too, so the edit key opens
    // B.
    Edit_Current_Entry(QStringLiteral("B2"));
    QCOMPARE(renamed->count(), 1);
    QCOMPARE(renamed->at(0).at(0).toString(), QStringLiteral("B"));
    QCOMPARE(renamed->at(0).at(1).toString(), QStringLiteral("B2"));
    QCOMPARE(selected->count(), 0);
    QCOMPARE(page->Current_Identifier(), QString());
    QCOMPARE(Entry_Texts(),
             (QStringList{QStringLiteral("A"), QStringLiteral("B2"), QStringLiteral("C")}));

    // removing afterwards reports the names as they are now
    Seam_Answers::Yes();
    QTest::mouseClick(Child<QToolButton>("remove_identifier_button"), Qt::LeftButton);
    QCOMPARE(removed->count(), 1);
    QStringList names = removed->at(0).at(0).toStringList();
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("A"), QStringLiteral("B2")}));
}

// The edit key works on the current entry, which need not be the selected one.
void TestComponentWidget::renameEntryOtherThanSelected()
{
    page->Set_Identifiers({QStringLiteral("A"), QStringLiteral("B")});
    Click_Entry(QStringLiteral("A"));
    Click_Entry(QStringLiteral("B"), Qt::ControlModifier);
    // The second Ctrl click takes B out of the selection but leaves it current. That gives the
    // state under test: A is selected, B is current.
    Click_Entry(QStringLiteral("B"), Qt::ControlModifier);
    QCOMPARE(page->Current_Identifier(), QStringLiteral("A"));
    QCOMPARE(List()->currentItem()->text(), QStringLiteral("B"));
    selected->clear();

    Edit_Current_Entry(QStringLiteral("Z"));
    QCOMPARE(renamed->count(), 1);
    QCOMPARE(renamed->at(0).at(0).toString(), QStringLiteral("B"));
    QCOMPARE(renamed->at(0).at(1).toString(), QStringLiteral("Z"));
    // A is still the one selected and its name did not change, so there is nothing new to report.
    QCOMPARE(selected->count(), 0);
    QCOMPARE(page->Current_Identifier(), QStringLiteral("A"));
    QCOMPARE(Entry_Texts(), (QStringList{QStringLiteral("A"), QStringLiteral("Z")}));
}

void TestComponentWidget::selection()
{
    page->Set_Identifiers({QStringLiteral("Second"), QStringLiteral("First")});
    QCOMPARE(Entry_Texts(), (QStringList{QStringLiteral("First"), QStringLiteral("Second")}));
    QDateEdit* calibration = Child<QDateEdit>("calibration_date_edit");
    QDateEdit* due = Child<QDateEdit>("due_date_edit");
    QToolButton* remove = Child<QToolButton>("remove_identifier_button");
    // The editors are switched off first, so finding them enabled below proves that the selection
    // did it.
    page->Disable_Dates();

    Click_Entry(QStringLiteral("Second"));
    QCOMPARE(selected->count(), 1);
    QCOMPARE(selected->at(0).at(0).toString(), QStringLiteral("Second"));
    QCOMPARE(page->Current_Identifier(), QStringLiteral("Second"));
    QVERIFY(calibration->isEnabled());
    QVERIFY(due->isEnabled());
    QVERIFY(remove->isEnabled());

    Click_Entry(QStringLiteral("First"), Qt::ControlModifier);
    QCOMPARE(selected->last().at(0).toString(), QString());
    QCOMPARE(page->Current_Identifier(), QString());
    // The dates can be edited for one identifier at a time, so a second selected entry disables
    // them. Removal works on several entries and stays enabled.
    QVERIFY(!calibration->isEnabled());
    QVERIFY(!due->isEnabled());
    QVERIFY(remove->isEnabled());

    // Clearing from code takes the same path as a click: an empty name is reported and the remove
    // button goes off.
    List()->clearSelection();
    QCOMPARE(selected->last().at(0).toString(), QString());
    QVERIFY(!remove->isEnabled());
    QCOMPARE(changed->count(), 0);
}

void TestComponentWidget::setIdentifiersDropsSelection()
{
    page->Set_Identifiers({QStringLiteral("X1")});
    Click_Entry(QStringLiteral("X1"));
    QCOMPARE(page->Current_Identifier(), QStringLiteral("X1"));
    selected->clear();

    page->Set_Identifiers({QStringLiteral("Y1"), QStringLiteral("Y2")});
    // Replacing the identifiers drops the old selection, and this is reported once with an empty
    // name, even though no user action took place.
    QCOMPARE(selected->count(), 1);
    QCOMPARE(selected->at(0).at(0).toString(), QString());
    QCOMPARE(page->Current_Identifier(), QString());
    QVERIFY(!Child<QToolButton>("remove_identifier_button")->isEnabled());
    QVERIFY(!Child<QDateEdit>("calibration_date_edit")->isEnabled());
    QCOMPARE(Entry_Texts(), (QStringList{QStringLiteral("Y1"), QStringLiteral("Y2")}));
    QCOMPARE(changed->count(), 0);

    // names of the previous component are gone: one of them can be added again
    Seam_Answers::Name(QStringLiteral("x1"));
    // "x1" differs from the old X1 only in case, which adding ignores. It would be refused if the
    // page still remembered X1.
    QTest::mouseClick(Child<QToolButton>("add_identifier_button"), Qt::LeftButton);
    QCOMPARE(added->count(), 1);
}

void TestComponentWidget::selectIdentifierAsAClickWould()
{
    page->Set_Identifiers({QStringLiteral("S2"), QStringLiteral("S1"), QStringLiteral("S3")});
    // The page returns the names in the order they were given, while the list widget shows them
    // sorted.
    QCOMPARE(page->Identifier_Names(),
             (QStringList{QStringLiteral("S2"), QStringLiteral("S1"), QStringLiteral("S3")}));
    Click_Entry(QStringLiteral("S1"));
    Click_Entry(QStringLiteral("S3"), Qt::ControlModifier);
    selected->clear();

    // the one named alone, whatever was selected
    page->Select_Identifier(QStringLiteral("S2"));
    QCOMPARE(page->Current_Identifier(), QStringLiteral("S2"));
    QCOMPARE(List()->selectedItems().size(), 1);
    // Going from two selected entries to S2 gives one report, without an empty one in between.
    QCOMPARE(selected->count(), 1);
    QCOMPARE(selected->at(0).at(0).toString(), QStringLiteral("S2"));
    QVERIFY(Child<QDateEdit>("calibration_date_edit")->isEnabled());

    // an unknown or empty name selects none
    page->Select_Identifier(QStringLiteral("s2"));
    // The lookup respects case: "s2" does not match S2, and the earlier selection is dropped
    // rather than kept.
    QCOMPARE(page->Current_Identifier(), QString());
    QVERIFY(List()->selectedItems().isEmpty());
    QCOMPARE(selected->last().at(0).toString(), QString());
    // S3 is selected first so that the empty name has a selection to drop.
    page->Select_Identifier(QStringLiteral("S3"));
    page->Select_Identifier(QString());
    QVERIFY(List()->selectedItems().isEmpty());
    QCOMPARE(changed->count(), 0);
}

void TestComponentWidget::shownDateText()
{
    // as Calibration_Date reads the editor after Set_Dates showed the text,
    // whatever the user's locale
    const QStringList stored = {QStringLiteral("Mar 5 2024"), QStringLiteral("Dec 31 1999"),
                                QStringLiteral("Thu Dec 17 2026"), QString(),
                                QStringLiteral("not a date")};
    for (const QString& text : stored)
    {
        // The same text goes into both editors, so one pass checks the static function against
        // both getters, including the fallback for empty and unreadable texts.
        page->Set_Dates(text, text);
        QCOMPARE(TComponentWidget::Shown_Date_Text(text), page->Calibration_Date());
        QCOMPARE(TComponentWidget::Shown_Date_Text(text), page->Calibration_Due_Date());
    }
    // The loop only shows that the function and the page agree with each other; this fixed text
    // pins down what they agree on.
    QCOMPARE(TComponentWidget::Shown_Date_Text(QStringLiteral("Mar 5 2024")),
             QStringLiteral("Mar 5 2024"));
    QCOMPARE(changed->count(), 0);
}

// Runs under a German system locale, so that anything the page formats or
// parses through the user's locale shows up as a failure.
int main(int argc, char** argv)
{
    // Must come before the QApplication, which takes over the locale from the environment. LC_ALL
    // has priority over LANG and the other LC_ variables, so the settings of the machine do not
    // matter.
    qputenv("LC_ALL", "de_DE.UTF-8");
    QApplication app(argc, argv);
    // Fixes the font resolution at 96 dots per inch, so that text sizes do not depend on the
    // screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestComponentWidget test;
    // QTEST_MAIN would do this too, but the program has its own main because of the locale. It
    // lets Qt Test find test data relative to the source file.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_componentwidget.moc"
