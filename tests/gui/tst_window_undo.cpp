// Undo and redo through the real main window: every kind of edit made on the
// pages is undone and redone from the Edit menu's actions, the budget and every
// page then show the document before and after, the view goes back to where
// the edit was made, and the modified state follows the saved state.

#include "budgetdocument.h"
#include "budgetundostack.h"
#include "componentwidget.h"
#include "conformance.h"
#include "correlationpanel.h"
#include "coverage.h"
#include "guitestsupport.h"
#include "optioneditor.h"
#include "readings.h"
#include "reportgroupwidget.h"
#include "seamanswers.h"
#include "stroveleditor.h"
#include "testsupport.h"
#include "variablewidget.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>
#include <set>

using Test_Support::Type_Into_Field;
using Test_Support::Type_Without_Finishing;

namespace
{
// The path is joined at compile time from the STROVEL_TEST_DATA macro and a literal, so the macro
// has to expand to a string literal. Open_Fixture() compares the window's file name with this same
// text.
QString Fixture()
{
    return QStringLiteral(STROVEL_TEST_DATA "/undo_budget.strovel");
}

// These are positions in tab_widget. The data rows use them as the page an undo must return to, so
// moving a tab means changing them here. log_tab belongs to no edit, which makes it the place to
// stand before an undo that has to bring the view back.
const int components_tab = 0;
const int variables_tab = 1;
const int groups_tab = 2;
const int log_tab = 4;

// Object names of the two pages that hang on the tree selection. On_Page() takes them to search
// inside one page only.
const char* const component_page = "component_page";
const char* const item_page = "component_item_page";

// A snapshot held by value: once taken, later edits to the document leave it alone, so states
// before and after an edit can be kept side by side. Correlations are not part of it; the
// correlation test compares those by themselves.
struct TContent
{
    std::vector<TComponent> components;
    std::vector<TVariable> variables;
    std::vector<TReportGroup> groups;
    TUserInput input;
    double deviation = 0.0;
};

// The braces fill the members in the order TContent declares them, so a new member has to be added
// at the same place here and to Same() as well, or a change in it would go unnoticed.
TContent Content(TBudgetDocument& document)
{
    return {document.Budget().Components(), document.Variables(), document.Groups(),
            document.User_Input(), document.Standard_Deviation()};
}

// Doubles are compared exactly, without a tolerance. An undo therefore has to put back the very
// value that was there, not one read again from the rounded text of a field.
bool Same(const TContent& a, const TContent& b)
{
    return a.components == b.components && a.variables == b.variables && a.groups == b.groups &&
           a.input == b.input && a.deviation == b.deviation;
}

// Order and duplicates are lost on purpose: this serves comparisons where a page may list the same
// names in another order than the document.
std::set<QString> Set_Of(const QStringList& names)
{
    return std::set<QString>(names.begin(), names.end());
}

// Returns the first replacement stored for that identifier, or null when the item has none and the
// default expression applies. The pointer leads into the item passed in, so that item must outlive
// it and its list must stay unchanged meanwhile.
const TReplacementItem* Replacement(const TComponentItem& item, const QString& identifier)
{
    for (const TReplacementItem& replacement : item.replacement_items)
    {
        if (replacement.identifier == identifier)
            return &replacement;
    }
    return nullptr;
}
} // namespace

// Declared ahead because TAction names the class in its signature before the class is defined.
class TestWindowUndo;
using TAction = std::function<void(TestWindowUndo&)>;
// Lets a test data column carry a std::function, so that each row brings its own code. The
// declaration has to stand at global scope and before the first use of TAction in addColumn or
// QFETCH.
Q_DECLARE_METATYPE(TAction)

class TestWindowUndo : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() once before the tests, and init() and cleanup() around each
    // test function and each of its data rows. Every row thus gets a fresh window with no steps
    // left from the row before.
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test pairs this with eachEditUndoneAndRedone() by the _data suffix; renaming one without
    // the other would leave the test without its rows.
    void eachEditUndoneAndRedone_data();
    void eachEditUndoneAndRedone();
    void actionsKeysAndTexts();
    void fieldBeingEditedIsTheStepUndone();
    void stepsOfADateAreOneStep();
    void modifiedFollowsSaveUndoAndRedo();
    void newAndOpenStartEmptyFailedOpenKeepsSteps();
    void unsavedQuestionFollowsCleanState();
    void renamesAndRemovalsReachTheGroupsPage();
    void visitingEveryPageLeavesTheBudgetUnmodified();
    void readingsClearedAndRefused();
    void toleranceRuleAndRefusal();
    void correlationsThroughUndoRenameAndRemoval();

private:
    // Searches the whole window below the editor and gives null when no child has both the type
    // and the object name. Asking for the wrong widget class therefore looks the same as a missing
    // widget.
    template <class T> T* Find(const char* name) const
    {
        return editor->findChild<T*>(QLatin1String(name));
    }
    // Looks the page up first and searches only below it, so that a name has to be unique within
    // its page rather than in the whole window. The result is null when either the page or the
    // widget is not found.
    template <class T> T* On_Page(const char* page, const char* name) const
    {
        QWidget* widget = Find<QWidget>(page);
        return widget ? widget->findChild<T*>(QLatin1String(name)) : nullptr;
    }
    QAction* Action(const char* name) const { return Find<QAction>(name); }
    QTreeWidget* Tree() const { return Find<QTreeWidget>("budget_tree"); }
    QTabWidget* Tabs() const { return Find<QTabWidget>("tab_widget"); }
    QListWidget* Identifiers() const
    {
        return On_Page<QListWidget>(component_page, "identifier_list");
    }
    QTreeWidgetItem* Node(const QString& component = QString(),
                          const QString& item = QString()) const;
    void Select(const QString& component = QString(), const QString& item = QString());
    // A plain click selects the identifier alone, while Qt::ControlModifier toggles it, which is
    // how a test takes the selection away again.
    void Click_Identifier(const QString& name, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void Edit_Entry(QTreeWidget* tree, QTreeWidgetItem* node, const QString& text);
    void Edit_Entry(QListWidget* list, QListWidgetItem* entry, const QString& text);
    void Finish_Entry(QAbstractItemView* view, const QString& text);
    QString Selected_Path() const;
    QString Selected_Identifier() const;
    void Open_Fixture();
    // The pages show exactly what the document holds.
    void Check_Pages();
    void Check_Component_Pages();
    void Check_Variables_Page();
    void Check_Groups_Page();

    // a stale name passed on as an index fails the test instead of the run
    const Test_Support::TThrowingPreconditions throwing_preconditions;
    // Built anew in init() and destroyed in cleanup(), so pointers to its widgets and actions are
    // good within one test only.
    std::unique_ptr<TStrovelEditor> editor;
    QTemporaryDir folder;
};

void TestWindowUndo::initTestCase()
{
    QVERIFY(folder.isValid());
}

void TestWindowUndo::init()
{
    // Answers left over from a test that stopped early must not reply to the dialogs of this one.
    Dialog_Seam::Clear_Queue();
    editor = std::make_unique<TStrovelEditor>();
    editor->show();
    // Mouse clicks, item rectangles and keyboard focus need a window that is really on screen.
    // Being the active window as well is what lets a field report hasFocus() and lose it again in
    // the ordinary way.
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    QApplication::setActiveWindow(editor.get());
}

void TestWindowUndo::cleanup()
{
    // The window goes first, so that whatever its destruction does with dialogs is over before the
    // queue is counted.
    editor.reset();
    // An answer still waiting means that a question the test expected was never asked. When this
    // comparison fails it returns at once and the clearing below is skipped, which is why init()
    // clears the queue too.
    QCOMPARE(Dialog_Seam::Pending_Answers(), 0);
    Dialog_Seam::Clear_Queue();
}

void TestWindowUndo::Open_Fixture()
{
    editor->Open_Budget_File(Fixture());
    // The name shows that the file was taken over, and the modified check that reading it counts
    // as no edit. A failure here leaves only this helper; the calling test runs on and is reported
    // as failed.
    QCOMPARE(editor->File_Name(), Fixture());
    QVERIFY(!editor->Is_Modified());
}

QTreeWidgetItem* TestWindowUndo::Node(const QString& component, const QString& item) const
{
    return Test_Support::Budget_Tree_Node(Tree(), component, item);
}

void TestWindowUndo::Select(const QString& component, const QString& item)
{
    // The names must be those the tree shows at this moment: after a rename the old name finds
    // nothing and the check below fails with the path that was asked for. Left empty, both names
    // stand for the root.
    QTreeWidgetItem* node = Node(component, item);
    QVERIFY2(node, qPrintable(component + QLatin1Char('/') + item));
    // alone, whatever modifier the last click left pressed
    Tree()->setCurrentItem(node, 0, QItemSelectionModel::ClearAndSelect);
}

void TestWindowUndo::Click_Identifier(const QString& name, Qt::KeyboardModifiers modifiers)
{
    // The list shows the identifiers of the component selected in the tree, so Select() has to
    // come first. Exactly one match is required, and the names shown go into the failure message
    // together with the selected path, which tells a wrong component from a missing identifier.
    QListWidget* list = Identifiers();
    const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    QStringList shown;
    for (int row = 0; row < list->count(); ++row)
        shown << list->item(row)->text();
    QVERIFY2(found.size() == 1,
             qPrintable(name + QStringLiteral(" among ") + shown.join(QLatin1Char(',')) +
                        QStringLiteral(" on ") + Selected_Path()));
    // The click goes to the viewport because visualItemRect() gives coordinates within it. A real
    // click is used instead of setting the selection, so the list's own handling of modifiers
    // takes part.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                      list->visualItemRect(found.first()).center());
}

void TestWindowUndo::Edit_Entry(QTreeWidget* tree, QTreeWidgetItem* node, const QString& text)
{
    QVERIFY(node);
    // Opens the entry's editor in the first column, as a user's rename would. Finish_Entry() then
    // looks for that editor, so nothing may close it in between.
    tree->editItem(node);
    Finish_Entry(tree, text);
}

void TestWindowUndo::Edit_Entry(QListWidget* list, QListWidgetItem* entry, const QString& text)
{
    QVERIFY(entry);
    list->editItem(entry);
    Finish_Entry(list, text);
}

// Ends a rename that an Edit_Entry() overload has begun. The editor is a line edit the view has
// put inside its viewport; it is found there by type, since the view hands out no pointer to it.
void TestWindowUndo::Finish_Entry(QAbstractItemView* view, const QString& text)
{
    QLineEdit* line_edit = nullptr;
    for (QLineEdit* candidate : view->viewport()->findChildren<QLineEdit*>())
    {
        // An editor closed earlier is hidden at once but deleted only later from the event loop,
        // so it can still be among the children. Only the visible one belongs to the entry now
        // being edited.
        if (candidate->isVisible())
            line_edit = candidate;
    }
    QVERIFY(line_edit);
    line_edit->setText(text);
    QTest::keyClick(line_edit, Qt::Key_Return);
    // Qt's item delegate commits the text after Return through a queued call. Without running the
    // events here the rename would not have reached the document when the caller checks it.
    QCoreApplication::processEvents();
}

// Tells the depth of the node by counting its parents. The root gives an empty string, a component
// its name such as "Gauge", an item "Gauge/Form". With none or several selected the answer is a
// text like "(2 selected)", whose opening bracket Check_Component_Pages() looks for.
QString TestWindowUndo::Selected_Path() const
{
    const QList<QTreeWidgetItem*> selected = Tree()->selectedItems();
    if (selected.size() != 1)
        return QStringLiteral("(%1 selected)").arg(selected.size());
    const QTreeWidgetItem* node = selected.first();
    if (!node->parent())
        return QString();
    if (!node->parent()->parent())
        return node->text(0);
    return node->parent()->text(0) + QLatin1Char('/') + node->text(0);
}

// None and several selected both give an empty string, which the callers read as the component's
// default being shown.
QString TestWindowUndo::Selected_Identifier() const
{
    const QList<QListWidgetItem*> selected = Identifiers()->selectedItems();
    return selected.size() == 1 ? selected.first()->text() : QString();
}

// Compares tree and budget first, then the three pages in turn. It reads the pages as they stand
// and selects nothing itself, so what it covers depends on the selection the caller has left:
// without a selected item or group the finer comparisons are skipped.
void TestWindowUndo::Check_Pages()
{
    // Both sides become flat lists of paths, such as "Probe" followed by "Probe/Scale". An item
    // under the wrong component shows up as a difference, which comparing bare item names would
    // miss.
    QStringList tree;
    QStringList budget;
    QTreeWidgetItem* root = Tree()->topLevelItem(0);
    for (int c = 0; c < root->childCount(); ++c)
    {
        tree << root->child(c)->text(0);
        for (int i = 0; i < root->child(c)->childCount(); ++i)
            tree << root->child(c)->text(0) + QLatin1Char('/') + root->child(c)->child(i)->text(0);
    }
    for (const TComponent& component : editor->Budget().Components())
    {
        budget << component.name;
        for (const TComponentItem& item : component.items)
            budget << component.name + QLatin1Char('/') + item.name;
    }
    // Sorting makes the comparison independent of order: the tree has to hold the same nodes as
    // the budget, not in the same sequence.
    tree.sort();
    budget.sort();
    QCOMPARE(tree, budget);

    Check_Component_Pages();
    // A failing QCOMPARE returns only from the function it stands in. Without this check the next
    // page would be examined as well and would bury the first failure under others that follow
    // from it.
    if (QTest::currentTestFailed())
        return;
    Check_Variables_Page();
    if (QTest::currentTestFailed())
        return;
    Check_Groups_Page();
}

// Works out from the selection what the page and the item page should show, formats the budget's
// values the same way and compares the texts. An identifier, when selected, takes precedence over
// the component's own values and over the item's default expression.
void TestWindowUndo::Check_Component_Pages()
{
    const QString path = Selected_Path();
    // With the root selected, or not exactly one node, there is no component to show. Both pages
    // must then be disabled, and there is nothing further to compare.
    if (path.isEmpty() || path.startsWith(QLatin1Char('(')))
    {
        QVERIFY(!Find<QWidget>(component_page)->isEnabled());
        QVERIFY(!Find<QWidget>(item_page)->isEnabled());
        return;
    }
    const QStringList names = path.split(QLatin1Char('/'));
    const TBudget& budget = editor->Budget();
    const int component_id = budget.Component_Index(names.first());
    // The tree shows a component the budget does not know. Stopping here keeps the index of -1
    // from being passed on.
    QVERIFY2(component_id >= 0, qPrintable(path));
    const TComponent component = budget.Component(component_id);
    QVERIFY(Find<QWidget>(component_page)->isEnabled());

    QStringList shown_identifiers;
    for (int row = 0; row < Identifiers()->count(); ++row)
        shown_identifiers << Identifiers()->item(row)->text();
    QCOMPARE(Set_Of(shown_identifiers), Set_Of(budget.Identifier_Names(component.name)));

    const QString identifier_name = Selected_Identifier();
    // These start as the component's own values and are replaced below by the identifier's when
    // one is selected, because the same two fields serve both.
    double length = component.length;
    double coefficient = component.expansion_coefficient;
    const int identifier_index =
        identifier_name.isEmpty() ? -1 : budget.Instance_Index(component_id, identifier_name);
    if (!identifier_name.isEmpty())
    {
        // An identifier that is shown but missing from the component would otherwise be looked up
        // with -1.
        QVERIFY2(identifier_index >= 0, qPrintable(identifier_name));
        const TComponentIdentifier identifier = budget.Instance(component_id, identifier_index);
        length = identifier.length;
        coefficient = identifier.expansion_coefficient;
        TComponentWidget* page = Find<TComponentWidget>(component_page);
        // The stored text goes through the page's own conversion before it is compared, because
        // the date shown can differ from the text stored: one that reads as no date still puts
        // some date in the field.
        QCOMPARE(page->Calibration_Date(),
                 TComponentWidget::Shown_Date_Text(identifier.calibration_date));
        QCOMPARE(page->Calibration_Due_Date(),
                 TComponentWidget::Shown_Date_Text(identifier.calibration_due_date));
    }
    // The field shows five decimals whatever was typed, so 42 is expected back as "42.00000".
    QCOMPARE(On_Page<QLineEdit>(component_page, "length_field")->text(),
             QString::number(length, 'f', 5));
    // The field shows a thousand times the stored coefficient, with two decimals: 0.023 in the
    // budget is "23.00" on the page.
    QCOMPARE(On_Page<QLineEdit>(component_page, "expansion_coefficient_field")->text(),
             QString::number(coefficient * 1000.0, 'f', 2));
    QCOMPARE(On_Page<QRadioButton>(component_page, "individual_radio")->isChecked(),
             component.mode == MODE_INDIVIDUAL);
    QCOMPARE(On_Page<QCheckBox>(component_page, "hint_check")->isChecked(),
             component.export_equipment);
    QCOMPARE(On_Page<QCheckBox>(component_page, "limit_check")->isChecked(),
             component.limit_uncertainty_length);

    // A path of one part is a component without an item. The item page then has to be disabled
    // even though the component page is in use.
    if (names.size() < 2)
    {
        QVERIFY(!Find<QWidget>(item_page)->isEnabled());
        return;
    }
    QVERIFY(Find<QWidget>(item_page)->isEnabled());
    const TComponentItem item = budget.Find_Item(names.at(0), names.at(1));
    QCOMPARE(On_Page<QComboBox>(item_page, "distribution_box")->currentText(),
             TBudget::Distribution_Name(item.distribution));
    QCOMPARE(On_Page<QComboBox>(item_page, "uncertainty_type_box")->currentText(),
             TBudget::Uncertainty_Type_Name(item.uncertainty_type));
    QCOMPARE(On_Page<QLineEdit>(item_page, "sensitivity_field")->text(),
             QString::number(item.sensitivity, 'f', 6));
    QCOMPARE(On_Page<QLineEdit>(item_page, "degrees_of_freedom_field")->text(),
             Degrees_Of_Freedom_Text(item.degrees_of_freedom));
    QCOMPARE(On_Page<QLineEdit>(item_page, "reliability_field")->text(),
             Reliability_Text(item.reliability_percent));
    QCOMPARE(On_Page<QPlainTextEdit>(item_page, "readings_field")->toPlainText(),
             Readings_Text(item.readings.values));
    QCOMPARE(On_Page<QLineEdit>(item_page, "pooled_deviation_field")->text(),
             item.readings.pooled_standard_deviation);
    QCOMPARE(On_Page<QRadioButton>(item_page, "dependent_radio")->isChecked(),
             TBudget::Is_Length_Dependent(item.expression_type));
    QCOMPARE(On_Page<QRadioButton>(item_page, "temperature_radio")->isChecked(),
             TBudget::Is_Temperature(item.expression_type));
    // The heading tells whose expression is being edited. Without an identifier it reads
    // "Identifier: [Default]", with P1 selected "Identifier: P1".
    QCOMPARE(On_Page<QLabel>(item_page, "heading_label")->text(),
             QStringLiteral("Identifier: %1")
                 .arg(identifier_name.isEmpty() ? QStringLiteral("[Default]") : identifier_name));
    // Three cases decide the expression shown. With no identifier, or one without a replacement,
    // it is the item's own. A replacement flagged use_default shows the item's own too, with the
    // box checked. Only a replacement without that flag shows its own text: "0.0041" entered for
    // P1 is expected while P1 is selected.
    const TReplacementItem* replacement =
        identifier_name.isEmpty() ? nullptr : Replacement(item, identifier_name);
    const bool use_default = replacement && replacement->use_default;
    QCOMPARE(On_Page<QCheckBox>(item_page, "use_default_check")->isChecked(), use_default);
    QCOMPARE(On_Page<QLineEdit>(item_page, "expression_field")->text(),
             replacement && !use_default ? replacement->expression : item.expression);
}

void TestWindowUndo::Check_Variables_Page()
{
    TBudgetDocument& document = editor->Document();
    const TUserInput input = document.User_Input();
    // Each entry pairs a field's object name with the value the document holds, so one loop can
    // check them all. The name also serves as the failure message, since a plain true or false
    // would not say which field is off.
    const struct
    {
        const char* field;
        double value;
    } fields[] = {{"machine_expansion_coefficient_field", input.machine_expansion_coefficient},
                  {"scale_resolution_field", input.machine_scale},
                  {"minimum_temperature_field", input.temperature_minimum},
                  {"maximum_temperature_field", input.temperature_maximum},
                  {"temperature_gradient_field", input.temperature_gradient},
                  {"increment_field", input.report_increment},
                  {"end_position_field", input.report_end},
                  {"standard_deviation_field", document.Standard_Deviation()}};
    // The text is read back as a number instead of being formatted, so trailing zeros do not
    // matter. It must still give exactly the stored value, which means the field may not round it.
    // Text that is no number reads as 0 and passes only where 0 is stored.
    for (const auto& field : fields)
        QVERIFY2(On_Page<QLineEdit>("variables_page", field.field)->text().toDouble() ==
                     field.value,
                 field.field);

    TOptionEditorWidget* list = On_Page<TOptionEditorWidget>("variables_page", "variable_list");
    const std::vector<TVariable>& variables = document.Variables();
    // The list begins with ten rows that are not the document's variables. Variable i stands in
    // row 10 + i, which is why the data rows below address the first three as 10, 11 and 12.
    QCOMPARE(list->topLevelItemCount(), 10 + static_cast<int>(variables.size()));
    const QStringList group_items = editor->Budget().Group_Item_Names();
    for (std::size_t i = 0; i < variables.size(); ++i)
    {
        const int row = 10 + static_cast<int>(i);
        QCOMPARE(list->OptionName(row), variables[i].name);
        // A variable keeps its description when the budget no longer has such an item. The page
        // then shows "[no selection]", though the stored text is still there and comes into view
        // again once the item does.
        QCOMPARE(list->OptionValue(row), group_items.contains(variables[i].description)
                                             ? variables[i].description
                                             : QStringLiteral("[no selection]"));
    }
}

void TestWindowUndo::Check_Groups_Page()
{
    TBudgetDocument& document = editor->Document();
    QListWidget* groups = On_Page<QListWidget>("report_groups_page", "group_list");
    QStringList names;
    for (int row = 0; row < groups->count(); ++row)
        names << groups->item(row)->text();
    // Here the order counts, unlike in the tree: both lists are compared as they stand with the
    // document's group names. The data rows rely on that when they pick a group by its row.
    QCOMPARE(names, document.Group_Names());

    QComboBox* chooser = On_Page<QComboBox>("report_page", "group_chooser");
    QStringList offered;
    // Counting starts at 1 because the first entry of the chooser is not one of the groups.
    for (int index = 1; index < chooser->count(); ++index)
        offered << chooser->itemText(index);
    QCOMPARE(offered, document.Group_Names());

    // The remaining fields describe a single group. With none or several selected there is no one
    // group to compare them with, so the check ends here without failing.
    const QList<QListWidgetItem*> selected = groups->selectedItems();
    if (selected.size() != 1)
        return;
    QListWidget* available = On_Page<QListWidget>("report_groups_page", "available_list");
    QStringList shown;
    const QStringList budget_items = editor->Budget().Group_Item_Names();
    for (int row = 0; row < available->count(); ++row)
    {
        // The list offers items and shows through its selection which of them belong to the group.
        // The selected entries are collected for the comparison after the loop; the tool tip is
        // checked on every entry, selected or not.
        const QListWidgetItem* entry = available->item(row);
        if (entry->isSelected())
            shown << entry->text();
        // only what the budget lacks is marked
        QCOMPARE(entry->toolTip().isEmpty(), budget_items.contains(entry->text()));
    }
    QCOMPARE(Set_Of(shown), Set_Of(document.Group_Items(selected.first()->text())));

    // the tolerance fields show the group's tolerance, or nothing
    const TReportGroup& group =
        document.Groups()[static_cast<std::size_t>(document.Group_Index(selected.first()->text()))];
    // A term of zero is shown as an empty field, not as "0", and so is every term of a group
    // without a tolerance. A group with only a per metre term therefore has an empty constant
    // field.
    const auto term = [&group](double value)
    { return group.has_tolerance && value != 0.0 ? Tolerance_Field_Text(value) : QString(); };
    QCOMPARE(On_Page<QLineEdit>("report_groups_page", "tolerance_constant_field")->text(),
             term(group.tolerance_constant));
    QCOMPARE(On_Page<QLineEdit>("report_groups_page", "tolerance_per_metre_field")->text(),
             term(group.tolerance_per_metre));
    // The rule is compared by the data stored with the entry, so the order of the entries in the
    // chooser does not matter.
    QCOMPARE(On_Page<QComboBox>("report_groups_page", "group_decision_rule_chooser")
                 ->currentData()
                 .toInt(),
             group.decision_rule);
}

// --- every edit ---------------------------------------------------------------

void TestWindowUndo::eachEditUndoneAndRedone_data()
{
    // The values of each row have to follow in the order of these columns, and their types have to
    // match. The small builders below put an action together from parts. They capture by value,
    // because the actions run long after this function has returned.
    QTest::addColumn<TAction>("action");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("tab");
    // the tree node and identifier shown again by the undo ("-": not on the tree)
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("identifier");

    const auto component_field = [](const char* field, const QString& text)
    {
        return [field, text](TestWindowUndo& t)
        { Type_Into_Field(t.On_Page<QLineEdit>(component_page, field), text); };
    };
    const auto item_field = [](const char* field, const QString& text)
    {
        return [field, text](TestWindowUndo& t)
        { Type_Into_Field(t.On_Page<QLineEdit>(item_page, field), text); };
    };
    // Chains two actions and can be nested: then(a, then(b, c)) runs a, b, c. Nothing stops
    // between them, so a check that fails in the first does not keep the second from running; the
    // test looks for failures once the whole action is done.
    const auto then = [](const TAction& first, const TAction& second)
    {
        return TAction(
            [first, second](TestWindowUndo& t)
            {
                first(t);
                second(t);
            });
    };
    // The tree comes before the identifier, since selecting a component is what fills the
    // identifier list. This is also the position an undo has to bring back, so most rows repeat
    // the same names in their last columns.
    const auto select = [](const QString& component, const QString& item = QString(),
                           const QString& identifier = QString())
    {
        return TAction(
            [component, item, identifier](TestWindowUndo& t)
            {
                t.Select(component, item);
                if (!identifier.isEmpty())
                    t.Click_Identifier(identifier);
            });
    };
    const auto on_tab = [](int tab)
    { return TAction([tab](TestWindowUndo& t) { t.Tabs()->setCurrentIndex(tab); }); };
    // Finds tool buttons only; the push buttons of the readings are clicked by their own action
    // further down.
    const auto button = [](const char* page, const char* name)
    {
        return TAction([page, name](TestWindowUndo& t)
                       { t.On_Page<QToolButton>(page, name)->click(); });
    };
    // Only queues the reply. It has to run before the action that opens the dialog, because that
    // dialog is answered while the click or trigger is still in progress.
    const auto answer_name = [](const QString& name)
    { return TAction([name](TestWindowUndo&) { Seam_Answers::Name(name); }); };
    const auto answer_yes = TAction([](TestWindowUndo&) { Seam_Answers::Yes(); });
    // The row counts from the top of the list, fixed rows included, so 10 is the document's first
    // variable.
    const auto variable_row = [](int row)
    {
        return TAction(
            [row](TestWindowUndo& t)
            {
                TOptionEditorWidget* list =
                    t.On_Page<TOptionEditorWidget>("variables_page", "variable_list");
                list->setCurrentItem(list->topLevelItem(row), 0);
            });
    };
    const auto group_row = [](int row)
    {
        return TAction(
            [row](TestWindowUndo& t)
            {
                QListWidget* list = t.On_Page<QListWidget>("report_groups_page", "group_list");
                list->setCurrentItem(list->item(row), QItemSelectionModel::ClearAndSelect);
            });
    };
    // As a component name the empty string stands for the root of the tree, as an identifier for
    // none selected. That differs from the "-" below, which says that the tree is not to be looked
    // at.
    const QString none;
    const QString off_tree = QStringLiteral("-");

    // the tree
    QTest::newRow("add a component")
        << then(select(none), then(answer_name("Table"), [](TestWindowUndo& t)
                                   { t.Action("add_budget_item_action")->trigger(); }))
        << "Add Component" << components_tab << none << none;
    QTest::newRow("add an item") << then(select("Probe"),
                                         then(answer_name("Tip"), [](TestWindowUndo& t)
                                              { t.Action("add_budget_item_action")->trigger(); }))
                                 << "Add Item" << components_tab << "Probe" << none;
    // Probe is selected alone and Oven then added to the selection, so one trigger removes both.
    // The undo is expected to select Probe by itself, the node that was current, and not the pair.
    QTest::newRow("remove two components")
        << then(select("Probe"), then(answer_yes,
                                      [](TestWindowUndo& t)
                                      {
                                          t.Node("Oven")->setSelected(true);
                                          t.Action("remove_budget_item_action")->trigger();
                                      }))
        << "Remove Components" << components_tab << "Probe" << none;
    QTest::newRow("remove two items")
        << then(select("Probe", "Scale"),
                then(answer_yes,
                     [](TestWindowUndo& t)
                     {
                         t.Node("Probe", "Repeatability")->setSelected(true);
                         t.Find<QToolButton>("remove_item_button")->click();
                     }))
        << "Remove Items" << components_tab << "Probe/Scale" << none;
    // An identifier is selected as well, so this row also shows that an undone rename brings back
    // both the node under its old name and the identifier.
    QTest::newRow("rename a component")
        << then(select("Gauge", none, "G1"),
                [](TestWindowUndo& t) { t.Edit_Entry(t.Tree(), t.Node("Gauge"), "Block"); })
        << "Rename Component" << components_tab << "Gauge"
        << "G1";
    QTest::newRow("rename an item")
        << then(select("Gauge", "Form"), [](TestWindowUndo& t)
                { t.Edit_Entry(t.Tree(), t.Node("Gauge", "Form"), "Flatness"); })
        << "Rename Item" << components_tab << "Gauge/Form" << none;

    // identifiers
    QTest::newRow("add an identifier")
        << then(select("Gauge"),
                then(answer_name("G2"), button(component_page, "add_identifier_button")))
        << "Add Identifier" << components_tab << "Gauge" << none;
    QTest::newRow("rename an identifier")
        << then(select("Probe", "Repeatability", "P1"),
                [](TestWindowUndo& t)
                {
                    QListWidget* list = t.Identifiers();
                    t.Edit_Entry(list,
                                 list->findItems(QStringLiteral("P1"), Qt::MatchExactly).first(),
                                 "P9");
                })
        << "Rename Identifier" << components_tab << "Probe/Repeatability"
        << "P1";
    QTest::newRow("remove an identifier")
        << then(select("Probe", none, "P2"),
                then(answer_yes, button(component_page, "remove_identifier_button")))
        << "Remove Identifier" << components_tab << "Probe"
        << "P2";

    // the component page
    QTest::newRow("the report mode")
        << then(select("Probe"), [](TestWindowUndo& t)
                { t.On_Page<QRadioButton>(component_page, "individual_radio")->click(); })
        << "Change Report Mode" << components_tab << "Probe" << none;
    QTest::newRow("the length limit")
        << then(select("Gauge"), [](TestWindowUndo& t)
                { t.On_Page<QCheckBox>(component_page, "limit_check")->click(); })
        << "Change Length Limit" << components_tab << "Gauge" << none;
    QTest::newRow("the component's own length")
        << then(select("Oven"), component_field("length_field", "42")) << "Change Length"
        << components_tab << "Oven" << none;
    // The component's coefficient is edited while one of its items is selected. The undo has to go
    // back to that item, not just to the component whose value changes.
    QTest::newRow("the component's own expansion coefficient")
        << then(select("Gauge", "Form"), component_field("expansion_coefficient_field", "23"))
        << "Change Expansion Coefficient" << components_tab << "Gauge/Form" << none;
    // The same field as for the component's own length and the same step text; the selected
    // identifier alone decides whose length is written.
    QTest::newRow("an identifier's length")
        << then(select("Probe", none, "P2"), component_field("length_field", "210"))
        << "Change Length" << components_tab << "Probe"
        << "P2";
    QTest::newRow("an identifier's calibration date")
        << then(select("Gauge", none, "G1"),
                [](TestWindowUndo& t) {
                    t.On_Page<QDateEdit>(component_page, "calibration_date_edit")
                        ->setDate(QDate(2024, 4, 2));
                })
        << "Change Calibration Date" << components_tab << "Gauge"
        << "G1";

    // the item page
    QTest::newRow("the distribution")
        << then(select("Probe", "Scale"), [](TestWindowUndo& t)
                { t.On_Page<QComboBox>(item_page, "distribution_box")->setCurrentIndex(3); })
        << "Change Distribution" << components_tab << "Probe/Scale" << none;
    QTest::newRow("the uncertainty type")
        << then(select("Oven", "Drift"), [](TestWindowUndo& t)
                { t.On_Page<QComboBox>(item_page, "uncertainty_type_box")->setCurrentIndex(0); })
        << "Change Uncertainty Type" << components_tab << "Oven/Drift" << none;
    QTest::newRow("the sensitivity")
        << then(select("Gauge", "Form"), item_field("sensitivity_field", "2.5"))
        << "Change Sensitivity" << components_tab << "Gauge/Form" << none;
    QTest::newRow("the degrees of freedom")
        << then(select("Gauge", "Form"), item_field("degrees_of_freedom_field", "12"))
        << "Change Degrees of Freedom" << components_tab << "Gauge/Form" << none;
    // stated as a reliability instead: the same kind of step
    QTest::newRow("the reliability")
        << then(select("Probe", "Scale"), item_field("reliability_field", "25"))
        << "Change Degrees of Freedom" << components_tab << "Probe/Scale" << none;
    QTest::newRow("the expression type")
        << then(select("Gauge", "Expansion"), [](TestWindowUndo& t)
                { t.On_Page<QRadioButton>(item_page, "temperature_radio")->click(); })
        << "Change Expression Type" << components_tab << "Gauge/Expansion" << none;
    QTest::newRow("the default expression")
        << then(select("Oven", "Drift"), item_field("expression_field", "Tr*0.2"))
        << "Change Expression" << components_tab << "Oven/Drift" << none;
    QTest::newRow("a replacement expression")
        << then(select("Probe", "Repeatability", "P1"), item_field("expression_field", "0.0041"))
        << "Change Replacement Expression" << components_tab << "Probe/Repeatability"
        << "P1";
    // readings: the expression, nu, the type and distribution in one step
    const auto readings = [](const QString& text, const QString& s, const QString& nu)
    {
        return [text, s, nu](TestWindowUndo& t)
        {
            t.On_Page<QPlainTextEdit>(item_page, "readings_field")->setPlainText(text);
            Type_Into_Field(t.On_Page<QLineEdit>(item_page, "pooled_deviation_field"), s);
            Type_Into_Field(t.On_Page<QLineEdit>(item_page, "pooled_degrees_of_freedom_field"), nu);
            QTest::mouseClick(t.On_Page<QPushButton>(item_page, "readings_apply_button"),
                              Qt::LeftButton);
        };
    };
    QTest::newRow("the readings") << then(select("Gauge", "Form"),
                                          readings("10.0012\n10.0015\n10.0009\n10.0013\n10.0011",
                                                   "", ""))
                                  << "Change Item" << components_tab << "Gauge/Form" << none;
    QTest::newRow("the readings with a pooled s")
        << then(select("Oven", "Drift"), readings("1.2\n1.4\n1.3", "0.05", "24")) << "Change Item"
        << components_tab << "Oven/Drift" << none;
    QTest::newRow("the use-default flag")
        << then(select("Probe", "Repeatability", "P2"), [](TestWindowUndo& t)
                { t.On_Page<QCheckBox>(item_page, "use_default_check")->click(); })
        << "Change Use Default Expression" << components_tab << "Probe/Repeatability"
        << "P2";

    // the variables page
    const auto variables_field = [](const char* field, const QString& text)
    {
        return [field, text](TestWindowUndo& t)
        {
            t.Tabs()->setCurrentIndex(variables_tab);
            Type_Into_Field(t.On_Page<QLineEdit>("variables_page", field), text);
        };
    };
    QTest::newRow("a temperature")
        << TAction(variables_field("minimum_temperature_field", "18.75"))
        << "Change Minimum Temperature" << variables_tab << off_tree << none;
    QTest::newRow("the end of the range")
        << TAction(variables_field("end_position_field", "600")) << "Change End Position"
        << variables_tab << off_tree << none;
    QTest::newRow("the standard deviation")
        << TAction(variables_field("standard_deviation_field", "0.002"))
        << "Change Mean Standard Deviation" << variables_tab << off_tree << none;
    QTest::newRow("add a variable")
        << then(on_tab(variables_tab),
                then(answer_name("Unew"), button("variables_page", "add_button")))
        << "Add Variable" << variables_tab << off_tree << none;
    QTest::newRow("rename a variable")
        << then(on_tab(variables_tab),
                then(variable_row(10),
                     then(answer_name("Ustylus"), button("variables_page", "edit_button"))))
        << "Rename Variable" << variables_tab << off_tree << none;
    // Removing a variable queues no answer, unlike removing a component or an identifier. A
    // question asked here would find the queue empty.
    QTest::newRow("remove a variable")
        << then(on_tab(variables_tab),
                then(variable_row(11), button("variables_page", "remove_button")))
        << "Remove Variable" << variables_tab << off_tree << none;
    QTest::newRow("a variable's item")
        << then(on_tab(variables_tab),
                [](TestWindowUndo& t)
                {
                    TOptionEditorWidget* list =
                        t.On_Page<TOptionEditorWidget>("variables_page", "variable_list");
                    // The item column is edited through a combo box the list creates inside its
                    // viewport. One press of Down moves to the next entry, and no Return follows:
                    // the key alone has to make the step.
                    list->setFocus();
                    list->editItem(list->topLevelItem(12), 1);
                    QComboBox* combo = list->viewport()->findChild<QComboBox*>();
                    // A failure here returns from the action alone. eachEditUndoneAndRedone()
                    // notices it through currentTestFailed() before it examines any steps.
                    QVERIFY(combo);
                    QTest::keyClick(combo, Qt::Key_Down);
                })
        << "Change Variable Item" << variables_tab << off_tree << none;

    // the report groups page
    QTest::newRow("add a group") << then(on_tab(groups_tab),
                                         then(answer_name("Extra"),
                                              button("report_groups_page", "add_button")))
                                 << "Add Report Group" << groups_tab << off_tree << none;
    // Row 1 is the group "Heat", which the step texts of the later rows name. Row 0, removed in
    // the next one, is "Main".
    QTest::newRow("rename a group")
        << then(on_tab(groups_tab), then(group_row(1),
                                         [](TestWindowUndo& t)
                                         {
                                             QListWidget* list = t.On_Page<QListWidget>(
                                                 "report_groups_page", "group_list");
                                             t.Edit_Entry(list, list->item(1), "Thermal");
                                         }))
        << "Rename Report Group" << groups_tab << off_tree << none;
    QTest::newRow("remove a group")
        << then(on_tab(groups_tab),
                then(group_row(0), button("report_groups_page", "remove_button")))
        << "Remove Report Group" << groups_tab << off_tree << none;
    QTest::newRow("a group's items")
        << then(
               on_tab(groups_tab),
               then(group_row(1),
                    [](TestWindowUndo& t)
                    {
                        QListWidget* available =
                            t.On_Page<QListWidget>("report_groups_page", "available_list");
                        QListWidgetItem* probe =
                            available->findItems(QStringLiteral("Probe"), Qt::MatchExactly).first();
                        // Ctrl adds Probe to the entries already selected. A plain click would
                        // select it alone and so drop the group's other items, which would be
                        // another edit with another step text.
                        QTest::mouseClick(available->viewport(), Qt::LeftButton,
                                          Qt::ControlModifier,
                                          available->visualItemRect(probe).center());
                    }))
        << "Add \"Probe\" to Report Group \"Heat\"" << groups_tab << off_tree << none;
    QTest::newRow("a group's tolerance")
        << then(on_tab(groups_tab),
                then(group_row(1),
                     [](TestWindowUndo& t)
                     {
                         Type_Into_Field(t.On_Page<QLineEdit>("report_groups_page",
                                                              "tolerance_per_metre_field"),
                                         "2.5");
                     }))
        << "Change Tolerance of Report Group \"Heat\"" << groups_tab << off_tree << none;
}

// Runs one row: take a snapshot, perform the action, take another, then go back and forth between
// the two. After each move the document is compared with its snapshot and the pages with the
// document, so a fault in either the data or the display is caught.
void TestWindowUndo::eachEditUndoneAndRedone()
{
    QFETCH(TAction, action);
    QFETCH(QString, text);
    QFETCH(int, tab);
    QFETCH(QString, shown);
    QFETCH(QString, identifier);

    Open_Fixture();
    TBudgetDocument& document = editor->Document();
    const TContent before = Content(document);
    Check_Pages();

    action(*this);
    // The action's own checks return only from the action, so this test has to stop by itself when
    // one of them has failed.
    if (QTest::currentTestFailed())
        return;
    // whatever the pages did on the way, the user's action is one step
    QCOMPARE(editor->Undo_Stack().count(), 1);
    QVERIFY(editor->Is_Modified());
    QCOMPARE(Action("undo_action")->text(), QString(QStringLiteral("Undo ") + text));
    QVERIFY(Action("undo_action")->isEnabled());
    // A new edit leaves nothing to redo.
    QVERIFY(!Action("redo_action")->isEnabled());
    const TContent after = Content(document);
    // Makes sure that the action changed something the snapshot covers. If it had not, the
    // comparisons after undo and redo would hold without proving anything.
    QVERIFY(!Same(after, before));
    Check_Pages();

    // The second round starts from a redone state instead of a freshly edited one, which shows
    // that undo and redo leave the step fit to be used again.
    for (int round = 0; round < 2; ++round)
    {
        // from elsewhere: the undo shows the page and the records again
        Tabs()->setCurrentIndex(log_tab);
        // With the root selected and the log page in front, nothing of the expected view is there
        // beforehand. Whatever tab, node and identifier are found afterwards came from the undo.
        Select();
        Action("undo_action")->trigger();
        QVERIFY(Same(Content(document), before));
        QVERIFY(!editor->Is_Modified());
        // Back at the state of the file there is nothing to save, so the action has to follow the
        // clean state and not merely the fact that something was done.
        QVERIFY(!Action("save_action")->isEnabled());
        QCOMPARE(Tabs()->currentIndex(), tab);
        if (shown != QLatin1String("-"))
        {
            QCOMPARE(Selected_Path(), shown);
            QCOMPARE(Selected_Identifier(), identifier);
        }
        Check_Pages();
        QCOMPARE(Action("redo_action")->text(), QStringLiteral("Redo ") + text);

        // Only the tab is changed before the redo; the selection stays where the undo has put it.
        // The redo, too, has to bring its page to the front.
        Tabs()->setCurrentIndex(log_tab);
        Action("redo_action")->trigger();
        QVERIFY(Same(Content(document), after));
        QVERIFY(editor->Is_Modified());
        QVERIFY(Action("save_action")->isEnabled());
        QCOMPARE(Tabs()->currentIndex(), tab);
        Check_Pages();
    }
}

// --- the actions ---------------------------------------------------------------

void TestWindowUndo::actionsKeysAndTexts()
{
    QAction* undo = Action("undo_action");
    QAction* redo = Action("redo_action");
    // Both actions are looked up by object name, so this stops the test before a missing one is
    // used.
    QVERIFY(undo && redo);
    QCOMPARE(undo->parent(), editor.get());
    QCOMPARE(undo->text(), QStringLiteral("Undo"));
    QCOMPARE(redo->text(), QStringLiteral("Redo"));
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());
    // An icon whose picture was not found gives a null pixmap here, although the QIcon object
    // itself exists.
    QVERIFY(!undo->icon().pixmap(32, 32).isNull());
    QVERIFY(!redo->icon().pixmap(32, 32).isNull());
    QVERIFY(undo->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Z"))));
    QVERIFY(redo->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Shift+Z"))));
    QVERIFY(redo->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Y"))));

    Open_Fixture();
    Select(QStringLiteral("Probe"));
    // Sets up two steps of different kinds: the rename to Stylus, then a third item under it. The
    // adding goes to the renamed component because that node is still the selected one.
    Edit_Entry(Tree(), Node(QStringLiteral("Probe")), QStringLiteral("Stylus"));
    Seam_Answers::Name(QStringLiteral("Tip"));
    Action("add_budget_item_action")->trigger();
    QCOMPARE(undo->text(), QStringLiteral("Undo Add Item"));

    // the keys, from the tree
    Tree()->setFocus();
    // The keys now walk those two steps. The first Ctrl+Z removes the item, leaving 2, and the
    // second restores the name Probe. Ctrl+Y then brings Stylus back, and Ctrl+Shift+Z the item,
    // making 3 again. The texts of both actions move along at each step.
    QTest::keyClick(Tree(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor->Budget().Item_Names(QStringLiteral("Stylus")).size(), 2);
    QCOMPARE(undo->text(), QStringLiteral("Undo Rename Component"));
    QCOMPARE(redo->text(), QStringLiteral("Redo Add Item"));
    QTest::keyClick(Tree(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor->Budget().Component_Name(0), QStringLiteral("Probe"));
    QVERIFY(!undo->isEnabled());
    QCOMPARE(redo->text(), QStringLiteral("Redo Rename Component"));
    QTest::keyClick(Tree(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(editor->Budget().Component_Name(0), QStringLiteral("Stylus"));
    QTest::keyClick(Tree(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(editor->Budget().Item_Names(QStringLiteral("Stylus")).size(), 3);
    QVERIFY(!redo->isEnabled());
    // With nothing left to redo the text falls back to the bare word, without the name of the last
    // step.
    QCOMPARE(redo->text(), QStringLiteral("Redo"));

    // a step that names a group shows its "&" as it stands, not as a shortcut mark
    TBudgetUndoStack& stack = editor->Undo_Stack();
    // The stack is used directly here, to get a group with "&" in its name. The call replaces the
    // whole list of groups by this one, which holds Oven; emptying it next gives a step whose text
    // names the group. Qt draws "&&" in an action's text as a single "&".
    QVERIFY(stack.Change_Groups(QStringLiteral("Rename Report Group"),
                                {{QStringLiteral("R&D"), {QStringLiteral("Oven")}}},
                                TEditLocation::Groups(), TEditLocation::Groups()));
    QVERIFY(stack.Change_Group_Items(QStringLiteral("R&D"), {}, TEditLocation::Groups()));
    QCOMPARE(undo->text(), QStringLiteral("Undo Clear Report Group \"R&&D\""));
    stack.undo();
    QCOMPARE(redo->text(), QStringLiteral("Redo Clear Report Group \"R&&D\""));
}

void TestWindowUndo::fieldBeingEditedIsTheStepUndone()
{
    Open_Fixture();
    Select(QStringLiteral("Gauge"), QStringLiteral("Form"));
    QLineEdit* sensitivity = On_Page<QLineEdit>(item_page, "sensitivity_field");
    // The text is in the field but editing has not ended, so the document still holds the old
    // value and counts as unmodified. The two checks below make sure that this really is the
    // situation tested.
    Type_Without_Finishing(sensitivity, QStringLiteral("7"));
    QVERIFY(sensitivity->hasFocus());
    QVERIFY(!editor->Is_Modified());

    // the menu's Undo finishes the edit first, and that edit is what it undoes
    Action("undo_action")->trigger();
    // 2 is the value in the file. Had the trigger not finished the edit first, there would have
    // been no step to undo, the field would still show 7 and the redo below would have nothing to
    // bring back.
    QCOMPARE(
        editor->Budget().Find_Item(QStringLiteral("Gauge"), QStringLiteral("Form")).sensitivity,
        2.0);
    QCOMPARE(sensitivity->text(), QStringLiteral("2.000000"));
    QCOMPARE(Action("redo_action")->text(), QStringLiteral("Redo Change Sensitivity"));
    Action("redo_action")->trigger();
    QCOMPARE(
        editor->Budget().Find_Item(QStringLiteral("Gauge"), QStringLiteral("Form")).sensitivity,
        7.0);
    QCOMPARE(sensitivity->text(), QStringLiteral("7.000000"));

    // a variables field being typed in is saved as typed
    Tabs()->setCurrentIndex(variables_tab);
    QLineEdit* gradient = On_Page<QLineEdit>("variables_page", "temperature_gradient_field");
    Type_Without_Finishing(gradient, QStringLiteral("0.35"));
    const QString path = folder.filePath(QStringLiteral("typed.strovel"));
    // The file name has to be waiting before the action runs, since the file dialog is answered
    // from the queue during the trigger.
    Dialog_Seam::Queue_File_Name(path);
    Action("save_as_action")->trigger();
    QVERIFY(!editor->Is_Modified());
    // A second document reads the file, so the value is checked as written to disk and not as held
    // by the window.
    TBudgetDocument reread;
    QVERIFY(reread.Load(path));
    QCOMPARE(reread.User_Input().temperature_gradient, 0.35);
}

void TestWindowUndo::stepsOfADateAreOneStep()
{
    Open_Fixture();
    Select(QStringLiteral("Gauge"));
    Click_Identifier(QStringLiteral("G1"));
    // G1 is identifier 0 of component 1, which is how the checks below address it in the budget.
    QDateEdit* date = On_Page<QDateEdit>(component_page, "calibration_date_edit");
    date->setFocus();
    // the arrow key steps the day the cursor is on, three times
    QTest::keyClick(date, Qt::Key_Up);
    QTest::keyClick(date, Qt::Key_Up);
    QTest::keyClick(date, Qt::Key_Up);
    // The date is compared with its start only by being different, as the section the cursor
    // stands in decides what a key press steps.
    const QString stepped = editor->Budget().Instance(1, 0).calibration_date;
    QVERIFY(stepped != QLatin1String("Mar 1 2024"));
    // Consecutive changes of the same date are merged into one step, so one undo goes back to the
    // date before the first key press and not to one in between.
    QCOMPARE(editor->Undo_Stack().count(), 1);
    QCOMPARE(Action("undo_action")->text(), QStringLiteral("Undo Change Calibration Date"));

    // the due date is a step of its own
    QDateEdit* due = On_Page<QDateEdit>(component_page, "due_date_edit");
    // Another field of the same identifier, changed directly afterwards, must not be merged into
    // the step before it.
    due->setDate(QDate(2025, 6, 1));
    QCOMPARE(editor->Undo_Stack().count(), 2);
    Action("undo_action")->trigger();
    Action("undo_action")->trigger();
    QCOMPARE(editor->Budget().Instance(1, 0).calibration_date, QStringLiteral("Mar 1 2024"));
    QCOMPARE(date->date(), QDate(2024, 3, 1));
    QVERIFY(!editor->Is_Modified());
    // One redo brings back the result of all three key presses, because the merged step keeps only
    // the first and the last date.
    Action("redo_action")->trigger();
    QCOMPARE(editor->Budget().Instance(1, 0).calibration_date, stepped);
}

void TestWindowUndo::modifiedFollowsSaveUndoAndRedo()
{
    Open_Fixture();
    QAction* save = Action("save_action");
    QVERIFY(!save->isEnabled());
    QVERIFY(Action("save_as_action")->isEnabled());

    Select(QStringLiteral("Oven"));
    // From here the test follows one step across a save. The save is made with that step done, so
    // afterwards the clean state is the one holding length 5 and no longer the one read from the
    // fixture.
    Type_Into_Field(On_Page<QLineEdit>(component_page, "length_field"), QStringLiteral("5"));
    QVERIFY(editor->Is_Modified());
    QVERIFY(save->isEnabled());

    // Saved into the temporary folder, so the fixture stays as the other tests need it.
    const QString path = folder.filePath(QStringLiteral("saved.strovel"));
    Dialog_Seam::Queue_File_Name(path);
    Action("save_as_action")->trigger();
    QVERIFY(!editor->Is_Modified());
    QVERIFY(!save->isEnabled());
    // saving makes no step
    QCOMPARE(editor->Undo_Stack().count(), 1);

    Action("undo_action")->trigger();
    // The undo leads back to the contents of the fixture, yet the budget is modified: what counts
    // is the file it was last saved to, which has the length of 5.
    QVERIFY(editor->Is_Modified());
    QVERIFY(save->isEnabled());
    Action("redo_action")->trigger();
    QVERIFY(!editor->Is_Modified());
    QVERIFY(!save->isEnabled());

    // Set_Modified marks a budget that no undo brings back to its file
    Action("undo_action")->trigger();
    Action("redo_action")->trigger();
    // The position in the stack is the saved one again, but the mark set here outweighs it. Undo
    // followed by redo, which led back to unmodified above, no longer does, and only a save clears
    // it.
    editor->Set_Modified();
    QVERIFY(editor->Is_Modified());
    Action("undo_action")->trigger();
    Action("redo_action")->trigger();
    QVERIFY(editor->Is_Modified());
    Action("save_action")->trigger();
    QVERIFY(!editor->Is_Modified());
}

void TestWindowUndo::newAndOpenStartEmptyFailedOpenKeepsSteps()
{
    Open_Fixture();
    Select(QStringLiteral("Oven"));
    // Two edits of the same length field stay two steps, unlike the key presses in a date field.
    Type_Into_Field(On_Page<QLineEdit>(component_page, "length_field"), QStringLiteral("5"));
    Type_Into_Field(On_Page<QLineEdit>(component_page, "length_field"), QStringLiteral("6"));
    QCOMPARE(editor->Undo_Stack().count(), 2);
    const TContent edited = Content(editor->Document());

    // a file that cannot be read changes nothing, the steps included
    Seam_Answers::Yes();
    // The budget is modified, so the attempt brings up a dialog, which uses the queued answer;
    // cleanup() would fail if it were left over. The steps may be dropped only once the new file
    // has been read, which the checks below confirm by count and position.
    editor->Open_Budget_File(QStringLiteral(STROVEL_TEST_DATA "/file_truncated.strovel"));
    QCOMPARE(editor->Undo_Stack().count(), 2);
    QCOMPARE(editor->Undo_Stack().index(), 2);
    QVERIFY(editor->Is_Modified());
    QVERIFY(Same(Content(editor->Document()), edited));
    Action("undo_action")->trigger();
    // Going from 6 back to 5 shows that the surviving steps still work and are not just still
    // counted. Component 2 is Oven.
    QCOMPARE(editor->Budget().Component(2).length, 5.0);

    // a file read starts with no steps
    Seam_Answers::Yes();
    editor->Open_Budget_File(Fixture());
    QCOMPARE(editor->Undo_Stack().count(), 0);
    QVERIFY(!Action("undo_action")->isEnabled());
    QVERIFY(!Action("redo_action")->isEnabled());
    QVERIFY(!editor->Is_Modified());

    Select(QStringLiteral("Oven"));
    Type_Into_Field(On_Page<QLineEdit>(component_page, "length_field"), QStringLiteral("5"));
    Seam_Answers::Yes();
    // New goes the same way as a successful open: the question is answered, the budget is emptied
    // and the steps go with it, since they refer to components that are no longer there.
    Action("new_action")->trigger();
    QCOMPARE(editor->Undo_Stack().count(), 0);
    QVERIFY(!editor->Is_Modified());
    QCOMPARE(editor->Budget().Component_Count(), 0);
    Check_Pages();
}

void TestWindowUndo::unsavedQuestionFollowsCleanState()
{
    Open_Fixture();
    Select(QStringLiteral("Oven"));
    Type_Into_Field(On_Page<QLineEdit>(component_page, "length_field"), QStringLiteral("5"));
    Action("undo_action")->trigger();
    QVERIFY(!editor->Is_Modified());

    // back at the file's state: New asks nothing
    bool asked = false;
    // The answer records that it was used and then declines. It takes the flag by reference, so
    // this function has to be still running when the dialog asks.
    Dialog_Seam::Queue_Answer(
        [&asked](QDialog&)
        {
            asked = true;
            return static_cast<int>(QMessageBox::No);
        });
    // No dialog comes up, so the answer is not used and stays in the queue for the second half of
    // the test.
    Action("new_action")->trigger();
    QVERIFY(!asked);
    QCOMPARE(editor->Budget().Component_Count(), 0);

    // a step away from it: New asks, and No keeps everything
    Open_Fixture();
    // The budget emptied by New is unmodified, so opening the fixture has asked nothing either.
    // The count proves that the answer is still there for the question to come.
    QCOMPARE(Dialog_Seam::Pending_Answers(), 1);
    Select(QStringLiteral("Oven"));
    Type_Into_Field(On_Page<QLineEdit>(component_page, "length_field"), QStringLiteral("5"));
    Action("new_action")->trigger();
    QVERIFY(asked);
    // All three components and the one step are still there, so declining gives up the whole
    // command and not just the saving.
    QCOMPARE(editor->Budget().Component_Count(), 3);
    QCOMPARE(editor->Undo_Stack().count(), 1);
}

void TestWindowUndo::renamesAndRemovalsReachTheGroupsPage()
{
    Open_Fixture();
    QListWidget* groups = On_Page<QListWidget>("report_groups_page", "group_list");
    QListWidget* available = On_Page<QListWidget>("report_groups_page", "available_list");
    groups->setCurrentItem(groups->item(0), QItemSelectionModel::ClearAndSelect);
    // Collects the entries that carry exactly the missing item tip, in the order shown. Each call
    // reads the list afresh, so it tells the state at that moment for whichever group is selected.
    const auto marked = [available]()
    {
        QStringList texts;
        for (int row = 0; row < available->count(); ++row)
        {
            if (available->item(row)->toolTip() == TReportGroupWidget::Missing_Item_Tip())
                texts << available->item(row)->text();
        }
        return texts;
    };
    // The file itself lists "Removed part" in Main without having such an item in the budget, so
    // one entry is marked before anything is edited.
    QCOMPARE(marked(), QStringList{QStringLiteral("Removed part")});

    Select(QStringLiteral("Gauge"));
    Edit_Entry(Tree(), Node(QStringLiteral("Gauge")), QStringLiteral("Block"));
    // The groups and variables refer to items by text, such as "Gauge - Form". The rename has to
    // rewrite those texts in place, keeping their order, or they would end up marked as missing.
    QCOMPARE(editor->Document().Group_Items(QStringLiteral("Main")),
             (QStringList{QStringLiteral("Probe"), QStringLiteral("Block - Expansion"),
                          QStringLiteral("Block - Form"), QStringLiteral("Removed part")}));
    QCOMPARE(editor->Document().Variables()[1].description, QStringLiteral("Block - Form"));
    QCOMPARE(marked(), QStringList{QStringLiteral("Removed part")});
    Check_Pages();

    // a removed component stays in its group, marked
    Select(QStringLiteral("Probe"));
    Seam_Answers::Yes();
    Action("remove_budget_item_action")->trigger();
    // Selects Main again after the removal, because the available list and its marks describe the
    // group selected at the time.
    groups->setCurrentItem(groups->item(0), QItemSelectionModel::ClearAndSelect);
    QCOMPARE(editor->Document().Group_Items(QStringLiteral("Main")).first(),
             QStringLiteral("Probe"));
    QCOMPARE(marked(), (QStringList{QStringLiteral("Probe"), QStringLiteral("Removed part")}));
    // The group itself is flagged as well when something in it is missing. Heat has nothing
    // missing and carries no tip.
    QVERIFY(!groups->item(0)->toolTip().isEmpty());
    QVERIFY(groups->item(1)->toolTip().isEmpty());
    Check_Pages();

    // the user sees it and takes it out
    QListWidgetItem* probe =
        available->findItems(QStringLiteral("Probe"), Qt::MatchExactly).first();
    // Ctrl takes this one entry out of the selection and leaves the others in the group.
    QTest::mouseClick(available->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      available->visualItemRect(probe).center());
    QVERIFY(
        !editor->Document().Group_Items(QStringLiteral("Main")).contains(QStringLiteral("Probe")));

    // undone: back in the group, then back in the budget, unmarked
    Action("undo_action")->trigger();
    QCOMPARE(editor->Document().Group_Items(QStringLiteral("Main")).first(),
             QStringLiteral("Probe"));
    // Each undo takes back one of the three edits in reverse order: the group's change, the
    // removal, the rename. This one restores the component, so the view goes to the components
    // page, and the group has to be selected again before its marks can be read.
    Action("undo_action")->trigger();
    QCOMPARE(Tabs()->currentIndex(), components_tab);
    Tabs()->setCurrentIndex(groups_tab);
    groups->setCurrentItem(groups->item(0), QItemSelectionModel::ClearAndSelect);
    QCOMPARE(marked(), QStringList{QStringLiteral("Removed part")});
    Action("undo_action")->trigger();
    // The last step undone is the rename, which turns the group's entries back into their old
    // texts along with the component. With that the document is at the state of the file.
    QCOMPARE(editor->Document().Group_Items(QStringLiteral("Main")).at(1),
             QStringLiteral("Gauge - Expansion"));
    QVERIFY(!editor->Is_Modified());
    Check_Pages();
}

void TestWindowUndo::visitingEveryPageLeavesTheBudgetUnmodified()
{
    Open_Fixture();
    // Goes into each field that can be used and out again through Return and the loss of focus,
    // the two ways an edit ends. The text is not touched, so neither may be taken for a change,
    // even where the field shows fewer digits than the budget holds.
    const auto leave_fields = [this](const char* page)
    {
        for (QLineEdit* field : Find<QWidget>(page)->findChildren<QLineEdit*>())
        {
            if (!field->isEnabled() || !field->isVisible())
                continue;
            field->setFocus();
            QTest::keyClick(field, Qt::Key_End);
            QTest::keyClick(field, Qt::Key_Return);
            field->clearFocus();
        }
    };
    // A click on the button that is already checked still emits clicked(), so a page that listened
    // only to that would record a change that is none.
    const auto click_checked = [this](const char* page)
    {
        for (QRadioButton* radio : Find<QWidget>(page)->findChildren<QRadioButton*>())
        {
            if (radio->isChecked() && radio->isEnabled())
                radio->click();
        }
    };

    const TBudget& budget = editor->Budget();
    for (const QString& component : budget.Component_Names())
    {
        Select(component);
        // First the component's own values, then those of each identifier, which the same fields
        // show once one is selected.
        leave_fields(component_page);
        click_checked(component_page);
        for (const QString& identifier : budget.Identifier_Names(component))
        {
            // P1's dates read as no date and show today: that is not written back
            Click_Identifier(identifier);
            leave_fields(component_page);
        }
        for (const QString& item : budget.Item_Names(component))
        {
            Select(component, item);
            leave_fields(item_page);
            click_checked(item_page);
            for (const QString& identifier : budget.Identifier_Names(component))
            {
                Click_Identifier(identifier);
                leave_fields(item_page);
                leave_fields(component_page);
                // Clicks the identifier a second time with Ctrl, which deselects it, so the round
                // over an item ends on its default expression.
                Click_Identifier(identifier, Qt::ControlModifier);
            }
        }
    }
    // Counted here as well as at the end, so a step made by the components page is not mistaken
    // for one of the pages visited later.
    QCOMPARE(editor->Undo_Stack().count(), 0);

    Tabs()->setCurrentIndex(variables_tab);
    leave_fields("variables_page");
    TOptionEditorWidget* list = On_Page<TOptionEditorWidget>("variables_page", "variable_list");
    // Choosing a row without editing it may cause updates on the page, but no step.
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        list->setCurrentItem(list->topLevelItem(row), 0);

    Tabs()->setCurrentIndex(groups_tab);
    QListWidget* groups = On_Page<QListWidget>("report_groups_page", "group_list");
    for (int row = 0; row < groups->count(); ++row)
        groups->setCurrentItem(groups->item(row), QItemSelectionModel::ClearAndSelect);

    Tabs()->setCurrentIndex(3);
    Tabs()->setCurrentIndex(log_tab);
    Tabs()->setCurrentIndex(components_tab);

    QCOMPARE(editor->Undo_Stack().count(), 0);
    QVERIFY(!editor->Is_Modified());
    QVERIFY(!Action("save_action")->isEnabled());
}

void TestWindowUndo::toleranceRuleAndRefusal()
{
    Open_Fixture();
    TBudgetDocument& document = editor->Document();
    Tabs()->setCurrentIndex(groups_tab);
    QListWidget* list = On_Page<QListWidget>("report_groups_page", "group_list");
    list->setCurrentItem(list->item(1), QItemSelectionModel::ClearAndSelect);
    QLineEdit* constant = On_Page<QLineEdit>("report_groups_page", "tolerance_constant_field");
    QComboBox* rule = On_Page<QComboBox>("report_groups_page", "group_decision_rule_chooser");
    QLabel* note = On_Page<QLabel>("report_groups_page", "tolerance_note");
    // without a tolerance there is no rule to choose: the file would not keep it
    QVERIFY(!rule->isEnabled());

    // The first value entered gives the group a tolerance, and only then does the rule become
    // available.
    Type_Into_Field(constant, "0.12");
    QCOMPARE(editor->Undo_Stack().count(), 1);
    // This reference is used at once and not kept for the later checks. They fetch the group from
    // the document again, since an edit or undo may replace the list it stands in.
    const TReportGroup& heat = document.Groups()[1];
    QVERIFY(heat.has_tolerance);
    QCOMPARE(heat.tolerance_constant, 0.12);
    QVERIFY(rule->isEnabled());
    const TContent with_tolerance = Content(document);

    // a value the file could not keep as typed: a message, and no step
    Type_Into_Field(constant, "0.12345");
    // "0.12345" has five decimals where four can be kept. It is refused instead of being rounded,
    // so the document stays equal to the snapshot taken at 0.12.
    QCOMPARE(editor->Undo_Stack().count(), 1);
    QVERIFY(Same(Content(document), with_tolerance));
    QVERIFY(!note->isHidden());
    QCOMPARE(note->text(),
             QStringLiteral("Tolerance not changed: T0: '0.12345' has more than 4 decimals."));

    // the rule alone is a step of its own, named for it
    Type_Into_Field(constant, "0.12");
    // Typing the value that is already stored takes the message away and makes no step: the rule
    // change below is only the second.
    QVERIFY(note->isHidden());
    // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user. It
    // is emitted by hand so that the page takes this as one.
    rule->setCurrentIndex(rule->findData(int(DECISION_GUARD_BAND)));
    emit rule->activated(rule->currentIndex());
    QCOMPARE(editor->Undo_Stack().count(), 2);
    QCOMPARE(document.Groups()[1].decision_rule, int(DECISION_GUARD_BAND));
    QCOMPARE(Action("undo_action")->text(),
             QStringLiteral("Undo Change Decision Rule of Report Group \"Heat\""));
    Action("undo_action")->trigger();
    QVERIFY(Same(Content(document), with_tolerance));
    QCOMPARE(rule->currentData().toInt(), int(DECISION_SIMPLE_ACCEPTANCE));

    // emptied, the tolerance goes, and its rule with it
    Action("redo_action")->trigger();
    // The redo has brought the guard band rule back, so there is a rule other than the default to
    // be lost. Emptying the field removes both in one step, the third after the tolerance and the
    // rule.
    Type_Into_Field(constant, "");
    QCOMPARE(editor->Undo_Stack().count(), 3);
    QVERIFY(!document.Groups()[1].has_tolerance);
    QCOMPARE(document.Groups()[1].decision_rule, int(DECISION_SIMPLE_ACCEPTANCE));
    Check_Pages();
}

void TestWindowUndo::readingsClearedAndRefused()
{
    Open_Fixture();
    TBudgetDocument& document = editor->Document();
    Select(QStringLiteral("Gauge"), QStringLiteral("Form"));
    QPlainTextEdit* field = On_Page<QPlainTextEdit>(item_page, "readings_field");
    QPushButton* apply = On_Page<QPushButton>(item_page, "readings_apply_button");
    field->setPlainText(QStringLiteral("10.0012\n10.0015\n10.0009\n10.0013\n10.0011"));
    QTest::mouseClick(apply, Qt::LeftButton);
    QCOMPARE(editor->Undo_Stack().count(), 1);
    // The readings average 10.0012. Their deviations in units of 0.0001 are 0, 3, -3, 1 and -1,
    // whose squares add up to 20. Divided by n - 1 = 4 that is 5, so s is 0.0001 times the root of
    // 5, and s over the root of n = 5 is 0.0001, the expression expected. The degrees of freedom
    // are n - 1 = 4.
    const TComponentItem applied =
        document.Budget().Find_Item(QStringLiteral("Gauge"), QStringLiteral("Form"));
    QCOMPARE(applied.readings.values.size(), 5);
    QCOMPARE(applied.expression, QStringLiteral("0.000100000000000"));
    QCOMPARE(applied.degrees_of_freedom, 4.0);
    QCOMPARE(applied.uncertainty_type, 0);
    QCOMPARE(applied.distribution, 0);
    const TContent with_readings = Content(document);

    // readings that cannot be used: a message, and no step
    field->setPlainText(QStringLiteral("10.0012\nten"));
    // One bad line refuses the whole entry, the good first line included, so the five readings
    // applied before stay as they are. The message counts lines from 1.
    QTest::mouseClick(apply, Qt::LeftButton);
    QCOMPARE(editor->Undo_Stack().count(), 1);
    QVERIFY(Same(Content(document), with_readings));
    QVERIFY(On_Page<QLabel>(item_page, "readings_note")
                ->text()
                .startsWith(QStringLiteral("Line 2 is not a number")));

    // cleared: one step of its own, undone to the readings again
    QTest::mouseClick(On_Page<QPushButton>(item_page, "readings_clear_button"), Qt::LeftButton);
    QCOMPARE(editor->Undo_Stack().count(), 2);
    // Clearing has a name of its own, different from the "Change Item" of applying, because it
    // touches the readings alone.
    QCOMPARE(Action("undo_action")->text(), QStringLiteral("Undo Change Readings"));
    const TComponentItem cleared =
        document.Budget().Find_Item(QStringLiteral("Gauge"), QStringLiteral("Form"));
    QVERIFY(cleared.readings.Is_Empty());
    // The expression worked out from the readings stays when they are cleared: only its source is
    // gone, not the value in use.
    QCOMPARE(cleared.expression, applied.expression);
    Action("undo_action")->trigger();
    QVERIFY(Same(Content(document), with_readings));
    QCOMPARE(field->toPlainText(), Readings_Text(applied.readings.values));
    Check_Pages();
}

void TestWindowUndo::correlationsThroughUndoRenameAndRemoval()
{
    const QString fixture = QStringLiteral(STROVEL_TEST_DATA "/file_correlations.strovel");
    editor->Open_Budget_File(fixture);
    QVERIFY(!editor->Is_Modified());
    TBudgetDocument& document = editor->Document();
    // A copy, kept to compare with after the undos. TContent does not hold the correlations, so
    // this test needs its own.
    const std::vector<TCorrelation> loaded = document.Correlations();
    QCOMPARE(loaded.size(), std::size_t(3));

    Tabs()->setCurrentIndex(groups_tab);
    QListWidget* groups = On_Page<QListWidget>("report_groups_page", "group_list");
    QTableWidget* table = On_Page<QTableWidget>("report_groups_page", "correlation_table");
    QVERIFY(groups && table);
    groups->setCurrentItem(groups->item(0), QItemSelectionModel::ClearAndSelect);
    // Main's rows: the pair with Other's item is not among them
    QCOMPARE(table->rowCount(), 2);

    QComboBox* first = On_Page<QComboBox>("report_groups_page", "correlation_first");
    QComboBox* second = On_Page<QComboBox>("report_groups_page", "correlation_second");
    // The entries are found by their text, so the test does not depend on their order.
    // Pick_Entry() reports whether the choice could be made, for instance when the text was not
    // found.
    QVERIFY(Test_Support::Pick_Entry(first,
                                     first->findText(QStringLiteral("Reference - Thermometer"))));
    QVERIFY(Test_Support::Pick_Entry(second, second->findText(QStringLiteral("Gauge - Form"))));
    // The coefficient is left unfinished on purpose: the click on the button has to take what
    // stands in the field.
    Type_Without_Finishing(On_Page<QLineEdit>("report_groups_page", "correlation_coefficient"),
                           QStringLiteral("0.2"));
    QTest::mouseClick(On_Page<QPushButton>("report_groups_page", "add_correlation_button"),
                      Qt::LeftButton);
    QCOMPARE(document.Correlations().size(), std::size_t(4));
    QCOMPARE(Action("undo_action")->text(),
             QStringLiteral("Undo Correlate \"Reference - Thermometer\" with \"Gauge - Form\""));
    QVERIFY(editor->Is_Modified());
    Action("undo_action")->trigger();
    QVERIFY(document.Correlations() == loaded);
    QVERIFY(!editor->Is_Modified());
    Action("redo_action")->trigger();
    QCOMPARE(document.Correlations().size(), std::size_t(4));
    // Both ends of the new pair are in Main, so the table gains the row that the document has
    // gained: 2 become 3 while the document goes from 3 to 4.
    QCOMPARE(table->rowCount(), 3);

    // a rename carries the entries in its own step
    Tabs()->setCurrentIndex(components_tab);
    Select(QStringLiteral("Reference"));
    Edit_Entry(Tree(), Node(QStringLiteral("Reference")), QStringLiteral("Standard"));
    // Entries refer to items by the text "component - item". Checking the first and the last
    // covers one that came from the file and the one added above. A single undo below has to take
    // the rename back in all of them.
    QCOMPARE(document.Correlations().front().first, QStringLiteral("Standard - Thermometer"));
    QCOMPARE(document.Correlations().back().first, QStringLiteral("Standard - Thermometer"));
    QCOMPARE(document.Group_Items(QStringLiteral("Main")).front(),
             QStringLiteral("Standard - Calibration"));

    // a removal keeps the entry, flagged on the page, and out of every calculation
    Select(QStringLiteral("Gauge"), QStringLiteral("Form"));
    Seam_Answers::Yes();
    Action("remove_budget_item_action")->trigger();
    QCOMPARE(document.Correlations().size(), std::size_t(4));
    Tabs()->setCurrentIndex(groups_tab);
    groups->setCurrentItem(groups->item(0), QItemSelectionModel::ClearAndSelect);
    // Reads the flag from the first column and joins both names of the row, since the missing item
    // can stand on either side of the pair. Only the two rows with "Gauge - Form" may be flagged;
    // the third has both of its items.
    QStringList flagged;
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 0)->toolTip() == TCorrelationPanel::Missing_Entry_Tip())
            flagged << table->item(row, 0)->text() + QStringLiteral(", ") +
                           table->item(row, 1)->text();
    QCOMPARE(flagged, (QStringList{QStringLiteral("Gauge - Form, Standard - Calibration"),
                                   QStringLiteral("Standard - Thermometer, Gauge - Form")}));

    // undone to the file as it was read
    Action("undo_action")->trigger();
    Action("undo_action")->trigger();
    // The three undos take back the removal, the rename and the added correlation. A rename or
    // removal that had made extra steps would leave the document short of its loaded state here.
    Action("undo_action")->trigger();
    QVERIFY(document.Correlations() == loaded);
    QVERIFY(!editor->Is_Modified());
}

// Provides main() with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestWindowUndo)
#include "tst_window_undo.moc"
