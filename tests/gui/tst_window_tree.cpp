// The budget tree, its commands and the page relays, driven through the real
// main window: every edit is made on a page and read back from the budget.

#include "componentitemwidget.h"
#include "componentwidget.h"
#include "guitestsupport.h"
#include "reportgroupwidget.h"
#include "reportwidget.h"
#include "seamanswers.h"
#include "stroveleditor.h"
#include "testsupport.h"
#include "variablewidget.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <cmath>
#include <memory>

using Test_Support::Type_Into_Field;

// Drives a real TStrovelEditor window through its tree, pages and actions, and reads the results
// back from editor->Budget(). The framework runs init() before a test function or data row and
// cleanup() after it, so a test starts with an empty budget and an empty queue of dialog answers.
// A dialog takes its answer from that queue, so the answer is queued before the click that opens
// the dialog. The helpers find widgets by object name and leave a known node selected, which the
// tests rely on when they type into a page straight afterwards.
class TestWindowTree : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tabsAndTreeConfiguration();
    void startState();
    void buildBudgetThroughPages();
    void degreesOfFreedomReachTheBudget();
    void pageStates_data();
    void pageStates();
    void refusals_data();
    void refusals();
    void removeAsksFirst();
    void removeWithRootSelected();
    void removeComponentsAndItems();
    void ctrlSelectedItemOfOtherComponent_data();
    void ctrlSelectedItemOfOtherComponent();
    void removingCurrentComponentLeavesNoStaleNames();
    void renameThenEdit_data();
    void renameThenEdit();
    void refusedRenameShowsStoredName_data();
    void refusedRenameShowsStoredName();
    void identifierSwitchesItemPage();
    void useDefaultKeepsReplacementExpression();
    void lengthFieldsEditIdentifierOrComponent();
    void identifierRenameAndRemoval();
    void itemOfOtherComponentClearsIdentifier();
    void variableAndGroupEditsEnableSave();
    void newGroupReachesReportChooser();
    void reportTabRefreshesReportPage();

private:
    template <class T> T* Find(const char* name) const
    {
        // The search goes through all descendants and matches both object name and type T. It
        // yields null if either differs, so a renamed widget shows up as a failed check or a null
        // pointer here.
        return editor->findChild<T*>(QLatin1String(name));
    }
    // Starts the search at one page because object names repeat between pages: "add_button" exists
    // on both variables_page and report_groups_page, and a search from the window could return
    // either. A missing page gives null just as a missing widget does.
    template <class T> T* On_Page(const char* page, const char* name) const
    {
        QWidget* widget = Find<QWidget>(page);
        return widget ? widget->findChild<T*>(QLatin1String(name)) : nullptr;
    }
    QTreeWidget* Tree() const { return Find<QTreeWidget>("budget_tree"); }
    QAction* Action(const char* name) const { return Find<QAction>(name); }
    // Names the node by its path: no argument means the root, one a component, two an item of that
    // component. The result belongs to the tree and lasts no longer than the node, so tests look
    // it up again after a change that may rebuild the tree.
    QTreeWidgetItem* Node(const QString& component = QString(),
                          const QString& item = QString()) const;
    void Select(const QString& component = QString(), const QString& item = QString());
    void Add_Component(const QString& name);
    void Add_Item(const QString& component, const QString& name);
    void Add_Identifier(const QString& component, const QString& name);
    void Click_Identifier(const QString& name, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void Edit_Node(QTreeWidgetItem* node, const QString& text);
    // Flattens the tree in display order, so one comparison covers the nodes, their nesting and
    // their sorting.
    QStringList Tree_Texts() const;
    void Fresh_Window();

    // A stale name passed on as an index then fails the test instead of the run.
    const Test_Support::TThrowingPreconditions throwing_preconditions;
    // Declared after throwing_preconditions and therefore destroyed before it, so a window still
    // alive when the test object goes away is torn down with the throwing checks in place.
    std::unique_ptr<TStrovelEditor> editor;
};

namespace
{
// Object names of the two pages beside the tree. They must match what the window sets, since the
// lookups find the pages by these strings.
const char* const components_page = "component_page";
const char* const item_page = "component_item_page";
} // namespace

// Empties the answer queue before the window is built, so an answer left by a test that stopped
// early cannot be taken by a dialog of this one.
void TestWindowTree::init()
{
    Dialog_Seam::Clear_Queue();
    Fresh_Window();
}

void TestWindowTree::Fresh_Window()
{
    // Destroys the old window before the new one is constructed. Assigning the new pointer
    // directly would construct the second window while the first still existed, since the
    // right-hand side is evaluated first.
    editor.reset();
    editor = std::make_unique<TStrovelEditor>();
    editor->show();
    // The later steps need a window that is really on screen: Click_Identifier() sends mouse
    // events to item positions, and Edit_Node() looks for a visible line edit.
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
}

// Checks that the test used up its answers. One left over means a dialog the test counted on never
// opened.
void TestWindowTree::cleanup()
{
    editor.reset();
    // A failed comparison returns from here, so the clearing below is skipped. The clearing in
    // init() covers that case before the next test.
    QCOMPARE(Dialog_Seam::Pending_Answers(), 0);
    Dialog_Seam::Clear_Queue();
}

QTreeWidgetItem* TestWindowTree::Node(const QString& component, const QString& item) const
{
    return Test_Support::Budget_Tree_Node(Tree(), component, item);
}

// Makes one node current and replaces the earlier selection with it. Calling setSelected(true) on
// a node instead adds it to the selection and leaves the current item alone, which is how the
// tests build selections of several nodes.
void TestWindowTree::Select(const QString& component, const QString& item)
{
    QTreeWidgetItem* node = Node(component, item);
    // A failed check ends this helper and not the test function that called it. The message gives
    // the path, such as "A/x", so the log shows which node was missing.
    QVERIFY2(node, qPrintable(component + QLatin1Char('/') + item));
    Tree()->setCurrentItem(node);
}

// Selects the root first, because Add makes a component there but an item when a component or item
// is selected. The name is queued before the trigger, as the dialog runs inside it. Afterwards the
// new component is the current node.
void TestWindowTree::Add_Component(const QString& name)
{
    Select();
    Seam_Answers::Name(name);
    Action("add_budget_item_action")->trigger();
}

// Works like Add_Component() but from a component node, so Add creates an item under it. The new
// item becomes current, and tests type into the item page right after this call without selecting
// again.
void TestWindowTree::Add_Item(const QString& component, const QString& name)
{
    Select(component);
    Seam_Answers::Name(name);
    Action("add_budget_item_action")->trigger();
}

// The identifier goes to the selected component. This leaves the component node selected and not
// one of its items, so a test that wants the item page must select the item again afterwards.
void TestWindowTree::Add_Identifier(const QString& component, const QString& name)
{
    Select(component);
    Seam_Answers::Name(name);
    QToolButton* add = On_Page<QToolButton>(components_page, "add_identifier_button");
    QVERIFY(add);
    add->click();
}

// Uses a real mouse click so that the list applies its own selection rules. With
// Qt::ControlModifier a click on a selected identifier deselects it, which is how tests return to
// the default values.
void TestWindowTree::Click_Identifier(const QString& name, Qt::KeyboardModifiers modifiers)
{
    QListWidget* list = On_Page<QListWidget>(components_page, "identifier_list");
    QVERIFY(list);
    const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    QVERIFY2(found.size() == 1, qPrintable(name));
    // visualItemRect() is in viewport coordinates, so the event goes to the viewport. Sent to the
    // list itself, the point would be off by the frame.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                      list->visualItemRect(found.first()).center());
}

// Renames a node as a user would: opens the inline editor, replaces its text and presses Return.
// The window then accepts the name or puts the stored one back, and the caller checks which.
void TestWindowTree::Edit_Node(QTreeWidgetItem* node, const QString& text)
{
    QVERIFY(node);
    QTreeWidget* tree = Tree();
    tree->editItem(node);
    QLineEdit* line_edit = nullptr;
    // The inline editor is a child of the viewport. An editor from an earlier rename may still be
    // there, hidden and waiting for deletion, so the visible one is taken.
    for (QLineEdit* candidate : tree->viewport()->findChildren<QLineEdit*>())
    {
        if (candidate->isVisible())
            line_edit = candidate;
    }
    QVERIFY(line_edit);
    line_edit->setText(text);
    QTest::keyClick(line_edit, Qt::Key_Return);
    // The item delegate commits on Return through a queued call, so without this the caller would
    // read the budget before the rename had reached it.
    QCoreApplication::processEvents();
}

// Walks the tree from top to bottom. A node with a grandparent is an item and is written with its
// component, such as "Probe/form"; the root and the components appear as their plain text. Items
// of the same name under two components therefore stay distinct.
QStringList TestWindowTree::Tree_Texts() const
{
    QStringList texts;
    QTreeWidgetItemIterator it(Tree());
    for (; *it; ++it)
    {
        const QTreeWidgetItem* node = *it;
        texts << (node->parent() && node->parent()->parent()
                      ? node->parent()->text(0) + QLatin1Char('/') + node->text(0)
                      : node->text(0));
    }
    return texts;
}

// --- assembly ------------------------------------------------------------------

void TestWindowTree::tabsAndTreeConfiguration()
{
    QTabWidget* tabs = Find<QTabWidget>("tab_widget");
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 5);
    const QStringList texts = {QStringLiteral("Budget Components"), QStringLiteral("Variables"),
                               QStringLiteral("Report Groups"), QStringLiteral("Report"),
                               QStringLiteral("Log")};
    const char* const pages[] = {"components_container", "variables_page", "report_groups_page",
                                 "report_page", "log_page"};
    // The position of a tab matters beyond its looks: reportTabRefreshesReportPage() switches by
    // index and counts on the report page being tab 3.
    for (int i = 0; i < texts.size(); ++i)
    {
        QCOMPARE(tabs->tabText(i), texts.at(i));
        QCOMPARE(tabs->widget(i)->objectName(), QLatin1String(pages[i]));
    }
    QCOMPARE(tabs->currentIndex(), 0);
    QVERIFY(Action("view_components_action")->isChecked());

    // The object name alone would also match a placeholder widget, so the casts check that the
    // tabs hold the real page classes.
    QVERIFY(qobject_cast<TVariableWidget*>(tabs->widget(1)));
    QVERIFY(qobject_cast<TReportGroupWidget*>(tabs->widget(2)));
    QVERIFY(qobject_cast<TReportWidget*>(tabs->widget(3)));
    QWidget* container = tabs->widget(0);
    QVERIFY(container->findChild<TComponentWidget*>(QLatin1String(components_page)));
    QVERIFY(container->findChild<TComponentItemWidget*>(QLatin1String(item_page)));
    QVERIFY(container->findChild<QTreeWidget*>(QStringLiteral("budget_tree")));
    QGridLayout* grid = qobject_cast<QGridLayout*>(container->layout());
    QVERIFY(grid);
    QCOMPARE(grid->itemAtPosition(0, 0)->widget()->objectName(), QStringLiteral("tree_panel"));
    // The grid alternates content and separators: tree in column 0, component page in 2, item page
    // in 4, with sunken vertical lines in columns 1 and 3.
    for (int column : {1, 3})
    {
        const QFrame* line = qobject_cast<QFrame*>(grid->itemAtPosition(0, column)->widget());
        QVERIFY(line);
        QCOMPARE(line->frameShape(), QFrame::VLine);
        QCOMPARE(line->frameShadow(), QFrame::Sunken);
    }
    QCOMPARE(grid->itemAtPosition(0, 2)->widget()->objectName(), QLatin1String(components_page));
    QCOMPARE(grid->itemAtPosition(0, 4)->widget()->objectName(), QLatin1String(item_page));

    QTreeWidget* tree = Tree();
    QCOMPARE(tree->selectionMode(), QAbstractItemView::ExtendedSelection);
    QVERIFY(tree->isAnimated());
    QVERIFY(tree->isHeaderHidden());
    // Sorting applies to the tree and not to the budget, which keeps the order of creation. Tests
    // that compare both therefore expect two different orders.
    QVERIFY(tree->isSortingEnabled());
    QCOMPARE(tree->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    QVERIFY(!tree->expandsOnDoubleClick());
    QCOMPARE(tree->contextMenuPolicy(), Qt::ActionsContextMenu);
    // With Qt::ActionsContextMenu the tree's own action list is the context menu, so this checks
    // both its entries and their order.
    const QList<QAction*> menu = tree->actions();
    QCOMPARE(menu.size(), 2);
    QCOMPARE(menu.at(0), Action("add_budget_item_action"));
    QCOMPARE(menu.at(1), Action("remove_budget_item_action"));

    QToolButton* add = Find<QToolButton>("add_item_button");
    QToolButton* remove = Find<QToolButton>("remove_item_button");
    QVERIFY(add && remove);
    QCOMPARE(add->size(), QSize(16, 16));
    QCOMPARE(remove->size(), QSize(16, 16));

    QComboBox* distributions = On_Page<QComboBox>(item_page, "distribution_box");
    QComboBox* types = On_Page<QComboBox>(item_page, "uncertainty_type_box");
    QVERIFY(distributions && types);
    QStringList distribution_texts;
    for (int i = 0; i < distributions->count(); ++i)
        distribution_texts << distributions->itemText(i);
    // The order of the entries has to match as well as the texts, because the chosen index is what
    // ends up in the item: entry 1 is stored as DISTRIBUTION_RECTANGULAR in
    // buildBudgetThroughPages().
    QCOMPARE(distribution_texts, TBudget::Distribution_Names());
    QCOMPARE(types->count(), 2);
    QCOMPARE(types->itemText(1), QStringLiteral("Type B"));
}

void TestWindowTree::startState()
{
    QTreeWidget* tree = Tree();
    QCOMPARE(Tree_Texts(), QStringList{QStringLiteral("Strovel Data")});
    // The root is current and selected from the start, so Add works at once in an empty budget and
    // creates a component.
    QCOMPARE(tree->currentItem(), Node());
    QVERIFY(Node()->isSelected());
    // The root is not a record of the budget, so it can be neither renamed nor removed, unlike the
    // component and item nodes.
    QVERIFY(!(Node()->flags() & Qt::ItemIsEditable));
    QVERIFY(!Find<QWidget>(components_page)->isEnabled());
    QVERIFY(!Find<QWidget>(item_page)->isEnabled());
    QVERIFY(Action("add_budget_item_action")->isEnabled());
    QVERIFY(Find<QToolButton>("add_item_button")->isEnabled());
    QVERIFY(!Action("remove_budget_item_action")->isEnabled());
    QVERIFY(!Find<QToolButton>("remove_item_button")->isEnabled());
    QVERIFY(!editor->Is_Modified());

    // a refused name leaves an unmodified budget unmodified, and Save with it
    Seam_Answers::Name(QStringLiteral("   "));
    Action("add_budget_item_action")->trigger();
    QCOMPARE(editor->Budget().Component_Count(), 0);
    QVERIFY(!editor->Is_Modified());
    QVERIFY(!Action("save_action")->isEnabled());
    QVERIFY(Action("save_as_action")->isEnabled());
}

// --- building a budget -----------------------------------------------------------

void TestWindowTree::buildBudgetThroughPages()
{
    QString title;
    Select();
    // The second argument receives the title of the dialog that took the answer, so the wording
    // can be checked after the click.
    Seam_Answers::Name(QStringLiteral("Probe"), &title);
    Find<QToolButton>("add_item_button")->click();
    QCOMPARE(title, QStringLiteral("New Budget Item"));
    QCOMPARE(Tree()->currentItem(), Node(QStringLiteral("Probe")));
    QVERIFY(editor->Is_Modified());
    QVERIFY(Action("save_action")->isEnabled());
    QVERIFY(Find<QWidget>(components_page)->isEnabled());
    QCOMPARE(On_Page<QLineEdit>(components_page, "length_field")->text(),
             QStringLiteral("0.00000"));
    QCOMPARE(On_Page<QLineEdit>(components_page, "expansion_coefficient_field")->text(),
             QStringLiteral("10.00"));

    // Gauge is created after Probe but sorts before it, so the tree comparison below can tell
    // sorted order from order of creation.
    Add_Component(QStringLiteral("Gauge"));
    Add_Item(QStringLiteral("Probe"), QStringLiteral("repeatability"));
    QCOMPARE(Tree()->currentItem(), Node(QStringLiteral("Probe"), QStringLiteral("repeatability")));
    // with an item selected, Add adds another item to its component
    Seam_Answers::Name(QStringLiteral("form"));
    Action("add_budget_item_action")->trigger();
    QCOMPARE(Tree_Texts(), (QStringList{QStringLiteral("Strovel Data"), QStringLiteral("Gauge"),
                                        QStringLiteral("Probe"), QStringLiteral("Probe/form"),
                                        QStringLiteral("Probe/repeatability")}));
    // The tree shows form before repeatability, while the budget still lists them as they were
    // added. Code must not use a node's row as an index into the budget.
    QCOMPARE(editor->Budget().Item_Names(QStringLiteral("Probe")),
             (QStringList{QStringLiteral("repeatability"), QStringLiteral("form")}));
    QVERIFY(Node()->isExpanded() && Node(QStringLiteral("Probe"))->isExpanded());

    // component options
    Select(QStringLiteral("Probe"));
    On_Page<QRadioButton>(components_page, "individual_radio")->click();
    On_Page<QCheckBox>(components_page, "limit_check")->click();
    On_Page<QCheckBox>(components_page, "hint_check")->click();
    // A copy taken after the three clicks, so it holds what they wrote. Taken earlier, it would go
    // on showing the old options.
    TComponent probe =
        editor->Budget().Component(editor->Budget().Component_Index(QStringLiteral("Probe")));
    QCOMPARE(probe.mode, static_cast<int>(MODE_INDIVIDUAL));
    QVERIFY(probe.limit_uncertainty_length);
    QVERIFY(probe.export_equipment);
    // the mode changes the group items offered on the other pages
    QListWidget* available = On_Page<QListWidget>("report_groups_page", "available_list");
    QStringList offered;
    for (int i = 0; i < available->count(); ++i)
        offered << available->item(i)->text();
    // The list on the groups page must equal the budget's own list in content and order. In
    // individual mode the items are offered one by one, as "component - item".
    QCOMPARE(offered, editor->Budget().Group_Item_Names());
    QVERIFY(offered.contains(QStringLiteral("Probe - form")));

    // item values
    Select(QStringLiteral("Probe"), QStringLiteral("form"));
    QVERIFY(Find<QWidget>(item_page)->isEnabled());
    On_Page<QComboBox>(item_page, "distribution_box")->setCurrentIndex(1);
    On_Page<QComboBox>(item_page, "uncertainty_type_box")->setCurrentIndex(0);
    Type_Into_Field(On_Page<QLineEdit>(item_page, "sensitivity_field"), QStringLiteral("2.5"));
    Type_Into_Field(On_Page<QLineEdit>(item_page, "expression_field"), QStringLiteral("0.5*L"));
    On_Page<QRadioButton>(item_page, "dependent_radio")->click();
    On_Page<QRadioButton>(item_page, "temperature_radio")->click();
    // Again a copy made once the edits are done. There is no save or apply step between the page
    // and the budget, so the values must already be there.
    const TComponentItem form =
        editor->Budget().Find_Item(QStringLiteral("Probe"), QStringLiteral("form"));
    QCOMPARE(form.distribution, static_cast<int>(DISTRIBUTION_RECTANGULAR));
    QCOMPARE(form.uncertainty_type, static_cast<int>(UNCERTAINTY_TYPE_A));
    QCOMPARE(form.sensitivity, 2.5);
    QCOMPARE(form.expression, QStringLiteral("0.5*L"));
    // Two separate radio choices, length dependent and temperature, end up in one expression_type
    // value, so a click on either must take the other into account.
    QCOMPARE(form.expression_type, static_cast<int>(EXPRESSION_LENGTH_DEPENDENT_TEMPERATURE));
    // the other item is untouched
    const TComponentItem repeatability =
        editor->Budget().Find_Item(QStringLiteral("Probe"), QStringLiteral("repeatability"));
    QCOMPARE(repeatability.expression, QStringLiteral("0.0000"));
    QCOMPARE(repeatability.distribution, static_cast<int>(DISTRIBUTION_NORMAL));

    // selecting the items again shows what each holds
    Select(QStringLiteral("Probe"), QStringLiteral("repeatability"));
    QCOMPARE(On_Page<QLineEdit>(item_page, "expression_field")->text(), QStringLiteral("0.0000"));
    QCOMPARE(On_Page<QComboBox>(item_page, "distribution_box")->currentText(),
             QStringLiteral("Normal"));
    QCOMPARE(On_Page<QComboBox>(item_page, "uncertainty_type_box")->currentText(),
             QStringLiteral("Type B"));
    Select(QStringLiteral("Probe"), QStringLiteral("form"));
    QCOMPARE(On_Page<QLineEdit>(item_page, "expression_field")->text(), QStringLiteral("0.5*L"));
    // The field formats the stored number with six decimals, so 2.5 comes back as 2.500000, while
    // the expression above is text and returns exactly as typed.
    QCOMPARE(On_Page<QLineEdit>(item_page, "sensitivity_field")->text(),
             QStringLiteral("2.500000"));
    QVERIFY(On_Page<QRadioButton>(item_page, "dependent_radio")->isChecked());
    QVERIFY(On_Page<QRadioButton>(item_page, "temperature_radio")->isChecked());
}

// Follows the two fields of an item, degrees of freedom and reliability, into the budget and back.
// An empty field stands for a value not given: infinite degrees of freedom, or a reliability of 0.
void TestWindowTree::degreesOfFreedomReachTheBudget()
{
    Add_Component(QStringLiteral("Probe"));
    Add_Item(QStringLiteral("Probe"), QStringLiteral("repeat"));
    Add_Item(QStringLiteral("Probe"), QStringLiteral("scale"));
    // Reads the item from the budget again at each call, so the checks see the state after the
    // latest edit and not an old copy.
    const auto item = [this](const char* name)
    { return editor->Budget().Find_Item(QStringLiteral("Probe"), QLatin1String(name)); };

    Select(QStringLiteral("Probe"), QStringLiteral("repeat"));
    // These pointers are used through all the selection changes below, because the page keeps its
    // widgets and only refills them for another item.
    QLineEdit* nu = On_Page<QLineEdit>(item_page, "degrees_of_freedom_field");
    QLineEdit* reliability = On_Page<QLineEdit>(item_page, "reliability_field");
    QVERIFY(nu && reliability);
    QCOMPARE(nu->text(), QString());
    Type_Into_Field(nu, QStringLiteral("9"));
    QCOMPARE(item("repeat").degrees_of_freedom, 9.0);
    QCOMPARE(item("repeat").reliability_percent, 0.0);
    QVERIFY(editor->Is_Modified());

    // refused on the page: the budget keeps what it had
    Type_Into_Field(nu, QStringLiteral("-2"));
    QCOMPARE(item("repeat").degrees_of_freedom, 9.0);
    QCOMPARE(nu->text(), QStringLiteral("9"));
    // The refused text is quoted in the note, since the field itself has gone back to 9 and no
    // longer shows what was typed.
    QVERIFY(On_Page<QLabel>(item_page, "degrees_of_freedom_note")->text().contains("\"-2\""));

    Select(QStringLiteral("Probe"), QStringLiteral("scale"));
    // the refusal belonged to the other item
    QVERIFY(!On_Page<QLabel>(item_page, "degrees_of_freedom_note")->isVisible());
    QCOMPARE(nu->text(), QString());
    Type_Into_Field(reliability, QStringLiteral("25"));
    QCOMPARE(item("scale").reliability_percent, 25.0);
    // Entering a reliability does not fill in the degrees of freedom: they stay infinite in the
    // budget, and their field is still empty when scale is selected again.
    QVERIFY(std::isinf(item("scale").degrees_of_freedom));
    QCOMPARE(item("repeat").degrees_of_freedom, 9.0);

    // each item shows its own again
    Select(QStringLiteral("Probe"), QStringLiteral("repeat"));
    QCOMPARE(nu->text(), QStringLiteral("9"));
    QCOMPARE(reliability->text(), QString());
    Select(QStringLiteral("Probe"), QStringLiteral("scale"));
    QCOMPARE(nu->text(), QString());
    QCOMPARE(reliability->text(), QStringLiteral("25"));
}

// --- page states -------------------------------------------------------------------

void TestWindowTree::pageStates_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<bool>("add");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<bool>("component_enabled");
    QTest::addColumn<bool>("item_enabled");

    QTest::newRow("nothing") << "none" << false << false << false << false;
    // With two nodes selected, Remove stays available, but Add and both pages are disabled, as
    // there is no single record for them to work on.
    QTest::newRow("two nodes") << "two" << false << true << false << false;
    QTest::newRow("root") << "root" << true << false << false << false;
    QTest::newRow("component") << "component" << true << true << true << false;
    QTest::newRow("item") << "item" << true << true << true << true;
    // Ends in the same state as the "root" row but arrives from an enabled item page, so it
    // catches a page that is not disabled again.
    QTest::newRow("item, then root") << "item root" << true << false << false << false;
}

void TestWindowTree::pageStates()
{
    QFETCH(QString, selection);
    QFETCH(bool, add);
    QFETCH(bool, remove);
    QFETCH(bool, component_enabled);
    QFETCH(bool, item_enabled);

    Add_Component(QStringLiteral("A"));
    Add_Item(QStringLiteral("A"), QStringLiteral("x"));
    Add_Component(QStringLiteral("B"));
    // starts from a component of its own, so every row is a change of selection
    Select(QStringLiteral("B"));

    const QStringList steps = selection.split(QLatin1Char(' '));
    for (const QString& step : steps)
    {
        if (step == QLatin1String("none"))
            Tree()->clearSelection();
        else if (step == QLatin1String("two"))
        {
            // Select() leaves A as the only selected node, and setSelected() then adds x. A second
            // Select() would replace A instead and give the "item" state.
            Select(QStringLiteral("A"));
            Node(QStringLiteral("A"), QStringLiteral("x"))->setSelected(true);
        }
        else if (step == QLatin1String("root"))
            Select();
        else if (step == QLatin1String("component"))
            Select(QStringLiteral("A"));
        else if (step == QLatin1String("item"))
            Select(QStringLiteral("A"), QStringLiteral("x"));
    }

    QCOMPARE(Action("add_budget_item_action")->isEnabled(), add);
    QCOMPARE(Find<QToolButton>("add_item_button")->isEnabled(), add);
    QCOMPARE(Action("remove_budget_item_action")->isEnabled(), remove);
    QCOMPARE(Find<QToolButton>("remove_item_button")->isEnabled(), remove);
    QCOMPARE(Find<QWidget>(components_page)->isEnabled(), component_enabled);
    QCOMPARE(Find<QWidget>(item_page)->isEnabled(), item_enabled);
    // Matches both "root" and "item root": with the root selected the item page must name no
    // identifier, whatever it showed before.
    if (selection.endsWith(QLatin1String("root")))
        QCOMPARE(On_Page<QLabel>(item_page, "heading_label")->text(),
                 QStringLiteral("Identifier: [Default]"));
}

// --- refusals ------------------------------------------------------------------------

void TestWindowTree::refusals_data()
{
    QTest::addColumn<QString>("selected_component");
    QTest::addColumn<QString>("selected_item");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("cancel");

    QTest::newRow("component already there") << ""
                                             << ""
                                             << "A" << false;
    QTest::newRow("blank component name") << ""
                                          << ""
                                          << "   " << false;
    QTest::newRow("empty component name") << ""
                                          << ""
                                          << "" << false;
    QTest::newRow("item already there") << "A"
                                        << ""
                                        << "x" << false;
    // With an item selected, Add goes to that item's component, so x is looked for among the items
    // of A and found to be taken.
    QTest::newRow("item already there, item selected") << "A"
                                                       << "x"
                                                       << "x" << false;
    QTest::newRow("blank item name") << "A"
                                     << "x"
                                     << "  " << false;
    // The name y is free in A, so the cancelled dialog is the one thing that keeps it out of the
    // budget.
    QTest::newRow("cancelled") << "A"
                               << ""
                               << "y" << true;
}

void TestWindowTree::refusals()
{
    QFETCH(QString, selected_component);
    QFETCH(QString, selected_item);
    QFETCH(QString, name);
    QFETCH(bool, cancel);

    Add_Component(QStringLiteral("A"));
    Add_Item(QStringLiteral("A"), QStringLiteral("x"));
    // A full copy, so the budget after the refused Add can be compared with it. A reference would
    // compare the budget with itself.
    const TBudget before = editor->Budget();
    const QStringList tree_before = Tree_Texts();

    Select(selected_component, selected_item);
    // Kept as a pointer on purpose: after the refusal the very same node must be current and
    // selected, not a new node with the same text.
    QTreeWidgetItem* const selected = Tree()->currentItem();
    // Either way exactly one answer is queued for the one dialog. A refusal that asked a second
    // time would find no answer, and one that never asked would fail in cleanup().
    if (cancel)
        Seam_Answers::Cancel();
    else
        Seam_Answers::Name(name);
    Action("add_budget_item_action")->trigger();

    QCOMPARE(editor->Budget().Component_Names(), before.Component_Names());
    QCOMPARE(editor->Budget().Component(0), before.Component(0));
    QCOMPARE(Tree_Texts(), tree_before);
    QCOMPARE(Tree()->currentItem(), selected);
    QVERIFY(selected->isSelected());
    // Compared with the modified flag and not with a fixed value, because adding A and x has
    // already changed the budget before the refusal.
    QCOMPARE(Action("save_action")->isEnabled(), editor->Is_Modified());
    QVERIFY(Action("save_as_action")->isEnabled());
}

// --- removing -------------------------------------------------------------------------

void TestWindowTree::removeAsksFirst()
{
    Add_Component(QStringLiteral("A"));
    Select(QStringLiteral("A"));
    const TBudget before = editor->Budget();
    QString question;
    Seam_Answers::No(&question);
    Find<QToolButton>("remove_item_button")->click();
    QVERIFY2(question.contains(
                 QLatin1String("Are you sure you want to delete the selected components?")),
             qPrintable(question));
    QCOMPARE(editor->Budget().Component_Names(), before.Component_Names());
    QVERIFY(Node(QStringLiteral("A"))->isSelected());
}

void TestWindowTree::removeWithRootSelected()
{
    // the root was selected alone last, so the component selected with it
    // counts as the root too
    Add_Component(QStringLiteral("A"));
    Add_Item(QStringLiteral("A"), QStringLiteral("x"));
    Select();
    // Remove is disabled for the root alone, but with a second node selected it becomes available,
    // which makes this mixed selection possible.
    Node(QStringLiteral("A"))->setSelected(true);
    QVERIFY(Action("remove_budget_item_action")->isEnabled());
    QString question;
    Seam_Answers::Yes(&question);
    Action("remove_budget_item_action")->trigger();
    QVERIFY2(question.contains(
                 QLatin1String("Are you sure you want to delete the selected components?")),
             qPrintable(question));
    // Even after Yes nothing is removed: A counts as belonging to the root's level, and the root
    // is not a record that can be deleted.
    QCOMPARE(editor->Budget().Component_Names(), QStringList{QStringLiteral("A")});
    QCOMPARE(editor->Budget().Item_Names(QStringLiteral("A")), QStringList{QStringLiteral("x")});
    QVERIFY(editor->Is_Modified());
    QVERIFY(Action("save_action")->isEnabled());
    QVERIFY(Action("save_as_action")->isEnabled());
}

// Removes two items at once and then two components at once, the first time with the action and
// the second with the button, which must do the same.
void TestWindowTree::removeComponentsAndItems()
{
    Add_Component(QStringLiteral("A"));
    Add_Item(QStringLiteral("A"), QStringLiteral("x"));
    Add_Item(QStringLiteral("A"), QStringLiteral("y"));
    Add_Item(QStringLiteral("A"), QStringLiteral("z"));
    Add_Component(QStringLiteral("B"));
    Add_Component(QStringLiteral("C"));

    // Selects x and z but not y, which lies between them, so a removal that worked on a range or
    // on shifting positions would take the wrong item.
    Select(QStringLiteral("A"), QStringLiteral("x"));
    Node(QStringLiteral("A"), QStringLiteral("z"))->setSelected(true);
    Seam_Answers::Yes();
    Action("remove_budget_item_action")->trigger();
    QCOMPARE(editor->Budget().Item_Names(QStringLiteral("A")), QStringList{QStringLiteral("y")});

    Select(QStringLiteral("B"));
    Node(QStringLiteral("C"))->setSelected(true);
    Seam_Answers::Yes();
    Find<QToolButton>("remove_item_button")->click();
    QCOMPARE(editor->Budget().Component_Names(), QStringList{QStringLiteral("A")});
    QCOMPARE(Tree_Texts(), (QStringList{QStringLiteral("Strovel Data"), QStringLiteral("A"),
                                        QStringLiteral("A/y")}));
    // the rebuild leaves nothing selected
    QVERIFY(Tree()->selectedItems().isEmpty());
    QVERIFY(!Find<QWidget>(components_page)->isEnabled());
    QVERIFY(!Action("add_budget_item_action")->isEnabled());
    const QStringList offered = editor->Budget().Group_Item_Names();
    // The groups page must be refilled after a removal, or it would go on offering the names of B
    // and C.
    QCOMPARE(On_Page<QListWidget>("report_groups_page", "available_list")->count(), offered.size());
}

void TestWindowTree::ctrlSelectedItemOfOtherComponent_data()
{
    QTest::addColumn<bool>("component_first");
    QTest::newRow("component, then an item of another") << true;
    QTest::newRow("item, then another component") << false;
}

// Selects nodes of two levels in two components and removes them. The node picked with Select()
// sets the level. In the first row A is removed as a component and "y" matches none; in the second
// x is removed from A and "B" matches none of its items.
void TestWindowTree::ctrlSelectedItemOfOtherComponent()
{
    QFETCH(bool, component_first);

    Add_Component(QStringLiteral("A"));
    Add_Item(QStringLiteral("A"), QStringLiteral("x"));
    Add_Identifier(QStringLiteral("A"), QStringLiteral("S1"));
    Add_Component(QStringLiteral("B"));
    Add_Item(QStringLiteral("B"), QStringLiteral("y"));

    if (component_first)
    {
        Select(QStringLiteral("A"));
        Click_Identifier(QStringLiteral("S1"));
        // Adds y to the selection while A stays the current item, as a Ctrl+click on another node
        // would extend it.
        Node(QStringLiteral("B"), QStringLiteral("y"))->setSelected(true);
    }
    else
    {
        Select(QStringLiteral("A"), QStringLiteral("x"));
        Click_Identifier(QStringLiteral("S1"));
        Node(QStringLiteral("B"))->setSelected(true);
    }
    QCOMPARE(Tree()->selectedItems().size(), 2);
    Seam_Answers::Yes();
    Action("remove_budget_item_action")->trigger();

    // every node counts as one of the level selected alone last: the item's
    // text names no component, the component's text no item of A
    if (component_first)
        QCOMPARE(editor->Budget().Component_Names(), QStringList{QStringLiteral("B")});
    else
        QCOMPARE(editor->Budget().Item_Names(QStringLiteral("A")), QStringList());
    QCOMPARE(editor->Budget().Item_Names(QStringLiteral("B")), QStringList{QStringLiteral("y")});

    // whatever reaches the relays now finds nothing stale to pass on
    editor->Component_Data_Changed();
    editor->Component_Item_Data_Changed();
    editor->Component_Identifier_Selected(QStringLiteral("S1"));
    editor->Component_Add_Identifier(QStringLiteral("S2"));
    editor->Component_Remove_Identifiers({QStringLiteral("S1")});
    // After the direct relay calls the window must still be usable: selecting B's item and typing
    // has to reach B and must not bring back S1, which belonged to A.
    Select(QStringLiteral("B"), QStringLiteral("y"));
    Type_Into_Field(On_Page<QLineEdit>(item_page, "expression_field"), QStringLiteral("0.3"));
    QCOMPARE(editor->Budget().Find_Item(QStringLiteral("B"), QStringLiteral("y")).expression,
             QStringLiteral("0.3"));
    QCOMPARE(On_Page<QLabel>(item_page, "heading_label")->text(),
             QStringLiteral("Identifier: [Default]"));
}

// Removes the component whose item and identifier were both on show, then calls the relays by
// hand. With A gone, a name the window still remembered would be passed to the budget and break a
// precondition.
void TestWindowTree::removingCurrentComponentLeavesNoStaleNames()
{
    Add_Component(QStringLiteral("A"));
    Add_Item(QStringLiteral("A"), QStringLiteral("x"));
    Add_Identifier(QStringLiteral("A"), QStringLiteral("S1"));
    Select(QStringLiteral("A"), QStringLiteral("x"));
    Click_Identifier(QStringLiteral("S1"));
    QCOMPARE(On_Page<QLabel>(item_page, "heading_label")->text(), QStringLiteral("Identifier: S1"));

    Select(QStringLiteral("A"));
    // Selecting the component node cleared the identifier, so S1 is clicked again to have both A
    // and S1 current at the moment of removal.
    Click_Identifier(QStringLiteral("S1"));
    Seam_Answers::Yes();
    Action("remove_budget_item_action")->trigger();
    QCOMPARE(editor->Budget().Component_Count(), 0);

    editor->Component_Data_Changed();
    editor->Component_Item_Data_Changed();
    editor->Component_Identifier_Selected(QStringLiteral("S1"));
    editor->Component_Identifier_Selected(QString());
    editor->Component_Rename_Identifier(QStringLiteral("S1"), QStringLiteral("S2"));
    // None of the calls above may create a component as a side effect of being handed a name that
    // no longer exists.
    QCOMPARE(editor->Budget().Component_Count(), 0);

    // a new component of the old name starts from its defaults
    Add_Component(QStringLiteral("A"));
    Add_Item(QStringLiteral("A"), QStringLiteral("x"));
    QCOMPARE(On_Page<QLabel>(item_page, "heading_label")->text(),
             QStringLiteral("Identifier: [Default]"));
    Type_Into_Field(On_Page<QLineEdit>(item_page, "expression_field"), QStringLiteral("1.5"));
    QCOMPARE(editor->Budget().Find_Item(QStringLiteral("A"), QStringLiteral("x")).expression,
             QStringLiteral("1.5"));
}

// --- renaming -------------------------------------------------------------------------

void TestWindowTree::renameThenEdit_data()
{
    QTest::addColumn<bool>("rename_item");
    QTest::newRow("component") << false;
    QTest::newRow("item") << true;
}

// Renames the selected record and then edits it without selecting again. The window finds records
// by name, so it has to replace the name it remembers; otherwise the edit would go to the old one.
void TestWindowTree::renameThenEdit()
{
    QFETCH(bool, rename_item);

    Add_Component(QStringLiteral("A"));
    Add_Item(QStringLiteral("A"), QStringLiteral("x"));
    Add_Component(QStringLiteral("C"));

    if (rename_item)
    {
        Select(QStringLiteral("A"), QStringLiteral("x"));
        Edit_Node(Node(QStringLiteral("A"), QStringLiteral("x")), QStringLiteral("w"));
        QCOMPARE(editor->Budget().Item_Names(QStringLiteral("A")),
                 QStringList{QStringLiteral("w")});
        QVERIFY(Node(QStringLiteral("A"), QStringLiteral("w")));
        QVERIFY(editor->Is_Modified());
        Type_Into_Field(On_Page<QLineEdit>(item_page, "expression_field"), QStringLiteral("0.25"));
        QCOMPARE(editor->Budget().Find_Item(QStringLiteral("A"), QStringLiteral("w")).expression,
                 QStringLiteral("0.25"));
        // renamed twice without a new selection: the same item again
        Edit_Node(Node(QStringLiteral("A"), QStringLiteral("w")), QStringLiteral("v"));
        Type_Into_Field(On_Page<QLineEdit>(item_page, "sensitivity_field"), QStringLiteral("3"));
        QCOMPARE(editor->Budget().Find_Item(QStringLiteral("A"), QStringLiteral("v")).sensitivity,
                 3.0);
    }
    else
    {
        Select(QStringLiteral("A"));
        Edit_Node(Node(QStringLiteral("A")), QStringLiteral("B"));
        // B takes the place of A ahead of C, so a rename changes the record where it stands and
        // does not remove it and add it again.
        QCOMPARE(editor->Budget().Component_Names(),
                 (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
        QVERIFY(Node(QStringLiteral("B"), QStringLiteral("x")));
        QVERIFY(editor->Is_Modified());
        On_Page<QCheckBox>(components_page, "limit_check")->click();
        QVERIFY(editor->Budget()
                    .Component(editor->Budget().Component_Index(QStringLiteral("B")))
                    .limit_uncertainty_length);
        // the node stands for the new name: selecting one of its items works
        Select(QStringLiteral("B"), QStringLiteral("x"));
        Type_Into_Field(On_Page<QLineEdit>(item_page, "expression_field"), QStringLiteral("0.75"));
        QCOMPARE(editor->Budget().Find_Item(QStringLiteral("B"), QStringLiteral("x")).expression,
                 QStringLiteral("0.75"));
        QVERIFY(editor->Budget().Group_Item_Names().contains(QStringLiteral("B")));
        QListWidget* available = On_Page<QListWidget>("report_groups_page", "available_list");
        // Exactly one B and no A means the list was refilled after the rename. Adding the new name
        // to the old list would leave A in it.
        QCOMPARE(available->findItems(QStringLiteral("B"), Qt::MatchExactly).size(), 1);
        QVERIFY(available->findItems(QStringLiteral("A"), Qt::MatchExactly).isEmpty());
    }
}

void TestWindowTree::refusedRenameShowsStoredName_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("new_name");

    QTest::newRow("component to another's name") << ""
                                                 << "C";
    QTest::newRow("component to nothing") << ""
                                          << "";
    QTest::newRow("component to blanks") << ""
                                         << "   ";
    // Both x and y belong to A, and item names must differ within a component, so x cannot take
    // the name y.
    QTest::newRow("item to another's name") << "x"
                                            << "y";
    QTest::newRow("item to nothing") << "x"
                                     << "";
}

void TestWindowTree::refusedRenameShowsStoredName()
{
    QFETCH(QString, item);
    QFETCH(QString, new_name);

    Add_Component(QStringLiteral("A"));
    Add_Item(QStringLiteral("A"), QStringLiteral("x"));
    Add_Item(QStringLiteral("A"), QStringLiteral("y"));
    Add_Component(QStringLiteral("C"));
    const TBudget before = editor->Budget();
    const QStringList tree_before = Tree_Texts();

    Select(QStringLiteral("A"), item);
    // The pointer is kept across the rename because the refused text sits in this very node, and
    // the window must write the stored name back into it.
    QTreeWidgetItem* node = Tree()->currentItem();
    Edit_Node(node, new_name);

    // An empty item column marks a row that renames the component, so the text to expect back is
    // then A.
    QCOMPARE(node->text(0), item.isEmpty() ? QStringLiteral("A") : item);
    QCOMPARE(Tree_Texts(), tree_before);
    QCOMPARE(editor->Budget().Component_Names(), before.Component_Names());
    QCOMPARE(editor->Budget().Item_Names(QStringLiteral("A")),
             before.Item_Names(QStringLiteral("A")));
    // the window still edits the records it showed
    Select(QStringLiteral("A"), QStringLiteral("x"));
    Type_Into_Field(On_Page<QLineEdit>(item_page, "expression_field"), QStringLiteral("2"));
    QCOMPARE(editor->Budget().Find_Item(QStringLiteral("A"), QStringLiteral("x")).expression,
             QStringLiteral("2"));
}

// --- identifiers ---------------------------------------------------------------------

void TestWindowTree::identifierSwitchesItemPage()
{
    Add_Component(QStringLiteral("A"));
    Add_Item(QStringLiteral("A"), QStringLiteral("x"));
    Type_Into_Field(On_Page<QLineEdit>(item_page, "expression_field"), QStringLiteral("0.5"));
    Add_Identifier(QStringLiteral("A"), QStringLiteral("S1"));
    QCOMPARE(editor->Budget().Identifier_Names(QStringLiteral("A")),
             QStringList{QStringLiteral("S1")});

    QLabel* heading = On_Page<QLabel>(item_page, "heading_label");
    QLineEdit* expression = On_Page<QLineEdit>(item_page, "expression_field");
    QCheckBox* use_default = On_Page<QCheckBox>(item_page, "use_default_check");

    // Add_Identifier() left the component selected, so the item has to be selected again before
    // its page can show anything.
    Select(QStringLiteral("A"), QStringLiteral("x"));
    QCOMPARE(heading->text(), QStringLiteral("Identifier: [Default]"));
    QVERIFY(!use_default->isEnabled());

    Click_Identifier(QStringLiteral("S1"));
    QCOMPARE(heading->text(), QStringLiteral("Identifier: S1"));
    QVERIFY(use_default->isEnabled());
    // a new identifier uses the default expression
    QVERIFY(use_default->isChecked());
    QCOMPARE(expression->text(), QStringLiteral("0.5"));
    QVERIFY(!expression->isEnabled());

    // Clearing the box unlocks the field. What is typed from here on is stored for S1 alone, and
    // the item's own expression stays 0.5.
    use_default->click();
    QVERIFY(expression->isEnabled());
    Type_Into_Field(expression, QStringLiteral("0.7"));
    // Starts as the opposite of the expected result, so a call that wrote nothing through the
    // pointer would be noticed.
    bool flag = true;
    QString replacement;
    QVERIFY(editor->Budget().Replacement_Expression(QStringLiteral("A"), QStringLiteral("x"),
                                                    QStringLiteral("S1"), &flag, &replacement));
    QVERIFY(!flag);
    QCOMPARE(replacement, QStringLiteral("0.7"));
    QCOMPARE(editor->Budget().Find_Item(QStringLiteral("A"), QStringLiteral("x")).expression,
             QStringLiteral("0.5"));

    // deselecting goes back to the default expression, reselecting to S1's
    Click_Identifier(QStringLiteral("S1"), Qt::ControlModifier);
    QCOMPARE(heading->text(), QStringLiteral("Identifier: [Default]"));
    QCOMPARE(expression->text(), QStringLiteral("0.5"));
    QVERIFY(!use_default->isEnabled());
    QVERIFY(!use_default->isChecked());
    QVERIFY(expression->isEnabled());
    Click_Identifier(QStringLiteral("S1"));
    QCOMPARE(expression->text(), QStringLiteral("0.7"));
    QVERIFY(!use_default->isChecked());

    // selecting the item again keeps the identifier on show
    Select(QStringLiteral("A"));
    // Going through the component node drops the identifier, so the item comes back with its
    // default expression.
    Select(QStringLiteral("A"), QStringLiteral("x"));
    QCOMPARE(heading->text(), QStringLiteral("Identifier: [Default]"));
    Click_Identifier(QStringLiteral("S1"));
    // The item is still the current node here, since clicking the identifier list does not move
    // the tree's selection. S1 therefore stays on show.
    Select(QStringLiteral("A"), QStringLiteral("x"));
    QCOMPARE(heading->text(), QStringLiteral("Identifier: S1"));
    QCOMPARE(expression->text(), QStringLiteral("0.7"));
}

// Ticking "use default" sets a flag and leaves the stored replacement alone. With 0.5 as default
// and 0.7 as replacement, the field and the effective expression switch to 0.5, and clearing the
// box brings 0.7 back without typing.
void TestWindowTree::useDefaultKeepsReplacementExpression()
{
    Add_Component(QStringLiteral("A"));
    Add_Item(QStringLiteral("A"), QStringLiteral("x"));
    Type_Into_Field(On_Page<QLineEdit>(item_page, "expression_field"), QStringLiteral("0.5"));
    Add_Identifier(QStringLiteral("A"), QStringLiteral("S1"));
    Select(QStringLiteral("A"), QStringLiteral("x"));
    Click_Identifier(QStringLiteral("S1"));
    QLineEdit* expression = On_Page<QLineEdit>(item_page, "expression_field");
    QCheckBox* use_default = On_Page<QCheckBox>(item_page, "use_default_check");
    use_default->click();
    Type_Into_Field(expression, QStringLiteral("0.7"));

    use_default->click();
    bool flag = false;
    QString replacement;
    editor->Budget().Replacement_Expression(QStringLiteral("A"), QStringLiteral("x"),
                                            QStringLiteral("S1"), &flag, &replacement);
    QVERIFY(flag);
    QCOMPARE(replacement, QStringLiteral("0.7"));
    QCOMPARE(expression->text(), QStringLiteral("0.5"));
    // Replacement_Expression() gives what is stored for S1, whereas Expression() gives what counts
    // for it. With the flag set they differ: 0.7 against 0.5.
    QCOMPARE(
        editor->Budget().Expression(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("S1")),
        QStringLiteral("0.5"));

    use_default->click();
    editor->Budget().Replacement_Expression(QStringLiteral("A"), QStringLiteral("x"),
                                            QStringLiteral("S1"), &flag, &replacement);
    QVERIFY(!flag);
    QCOMPARE(replacement, QStringLiteral("0.7"));
    QCOMPARE(expression->text(), QStringLiteral("0.7"));
}

// The same three fields serve the component and its identifiers. What is selected in the list
// decides which record an edit reaches, so the test checks that the other record keeps its values.
void TestWindowTree::lengthFieldsEditIdentifierOrComponent()
{
    Add_Component(QStringLiteral("A"));
    Add_Identifier(QStringLiteral("A"), QStringLiteral("S1"));
    Select(QStringLiteral("A"));
    QLineEdit* length = On_Page<QLineEdit>(components_page, "length_field");

    // without an identifier the fields edit the component's own values
    Type_Into_Field(length, QStringLiteral("120"));
    Type_Into_Field(On_Page<QLineEdit>(components_page, "expansion_coefficient_field"),
                    QStringLiteral("23"));
    QCOMPARE(editor->Budget().Component(0).length, 120.0);
    // The field shows the coefficient a thousand times larger than it is stored: 23 typed gives
    // 0.023, and 11.5 for the identifier below gives 0.0115.
    QCOMPARE(editor->Budget().Component(0).expansion_coefficient, 0.023);
    QCOMPARE(editor->Budget().Instance(0, 0).length, 0.0);
    // Moves to the root and back so that the page is filled from the budget again. Selecting A
    // while it was already current would change nothing and leave the typed text in the field.
    Select();
    Select(QStringLiteral("A"));
    QCOMPARE(length->text(), QStringLiteral("120.00000"));

    Click_Identifier(QStringLiteral("S1"));
    Type_Into_Field(length, QStringLiteral("250"));
    Type_Into_Field(On_Page<QLineEdit>(components_page, "expansion_coefficient_field"),
                    QStringLiteral("11.5"));
    On_Page<QDateEdit>(components_page, "calibration_date_edit")->setDate(QDate(2024, 3, 5));
    const TComponentIdentifier identifier = editor->Budget().Instance(0, 0);
    QCOMPARE(identifier.length, 250.0);
    QCOMPARE(identifier.expansion_coefficient, 0.0115);
    // The date is stored as text in this form, with the day not padded to two digits.
    QCOMPARE(identifier.calibration_date, QStringLiteral("Mar 5 2024"));
    QCOMPARE(editor->Budget().Component(0).length, 120.0);
    QCOMPARE(editor->Budget().Component(0).expansion_coefficient, 0.023);

    // deselecting shows the component's own values, selecting the identifier's
    Click_Identifier(QStringLiteral("S1"), Qt::ControlModifier);
    QCOMPARE(length->text(), QStringLiteral("120.00000"));
    Click_Identifier(QStringLiteral("S1"));
    QCOMPARE(length->text(), QStringLiteral("250.00000"));
}

// Renames the identifier on show and then removes it. The item page must follow both times: first
// to the new name, then back to the default, so that no edit goes to a name that has gone.
void TestWindowTree::identifierRenameAndRemoval()
{
    Add_Component(QStringLiteral("A"));
    Add_Item(QStringLiteral("A"), QStringLiteral("x"));
    Add_Identifier(QStringLiteral("A"), QStringLiteral("S1"));
    Add_Identifier(QStringLiteral("A"), QStringLiteral("S2"));
    Select(QStringLiteral("A"), QStringLiteral("x"));
    Click_Identifier(QStringLiteral("S1"));
    QCheckBox* use_default = On_Page<QCheckBox>(item_page, "use_default_check");
    // S1 gets its own expression here. Without this the field would be locked, and the text typed
    // after the rename could not reach the identifier.
    use_default->click();

    // rename S1 in the list
    QListWidget* list = On_Page<QListWidget>(components_page, "identifier_list");
    list->editItem(list->findItems(QStringLiteral("S1"), Qt::MatchExactly).first());
    QLineEdit* line_edit = nullptr;
    // The list opens its inline editor as the tree does in Edit_Node(), so again the visible line
    // edit is the one to use.
    for (QLineEdit* candidate : list->viewport()->findChildren<QLineEdit*>())
    {
        if (candidate->isVisible())
            line_edit = candidate;
    }
    QVERIFY(line_edit);
    line_edit->setText(QStringLiteral("S9"));
    QTest::keyClick(line_edit, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(editor->Budget().Identifier_Names(QStringLiteral("A")),
             (QStringList{QStringLiteral("S9"), QStringLiteral("S2")}));
    QCOMPARE(On_Page<QLabel>(item_page, "heading_label")->text(), QStringLiteral("Identifier: S9"));
    Type_Into_Field(On_Page<QLineEdit>(item_page, "expression_field"), QStringLiteral("0.9"));
    // The cleared "use default" flag moved along with the rename: if it had been lost, the
    // effective expression for S9 would be the item's default.
    QCOMPARE(
        editor->Budget().Expression(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("S9")),
        QStringLiteral("0.9"));

    // remove the identifier on show: the item page edits the default again
    Click_Identifier(QStringLiteral("S9"));
    Seam_Answers::Yes();
    On_Page<QToolButton>(components_page, "remove_identifier_button")->click();
    QCOMPARE(editor->Budget().Identifier_Names(QStringLiteral("A")),
             QStringList{QStringLiteral("S2")});
    QCOMPARE(On_Page<QLabel>(item_page, "heading_label")->text(),
             QStringLiteral("Identifier: [Default]"));
    Type_Into_Field(On_Page<QLineEdit>(item_page, "expression_field"), QStringLiteral("0.4"));
    QCOMPARE(editor->Budget().Find_Item(QStringLiteral("A"), QStringLiteral("x")).expression,
             QStringLiteral("0.4"));
    const TComponentItem item =
        editor->Budget().Find_Item(QStringLiteral("A"), QStringLiteral("x"));
    // The item holds one replacement entry per identifier, and removing S9 must take its entry out
    // too, leaving the one for S2.
    QCOMPARE(item.replacement_items.size(), std::size_t(1));
    QCOMPARE(item.replacement_items.front().identifier, QStringLiteral("S2"));
    // Called with no identifier on show any more: the relay must not pass on the removed name,
    // which would break a precondition and fail the test.
    editor->Component_Data_Changed();
}

// Both components have an item called x, so a window that compared item names alone would take
// this for no change and keep S1 on show.
void TestWindowTree::itemOfOtherComponentClearsIdentifier()
{
    Add_Component(QStringLiteral("A"));
    Add_Item(QStringLiteral("A"), QStringLiteral("x"));
    Add_Identifier(QStringLiteral("A"), QStringLiteral("S1"));
    Add_Component(QStringLiteral("B"));
    Add_Item(QStringLiteral("B"), QStringLiteral("x"));
    Add_Identifier(QStringLiteral("B"), QStringLiteral("T1"));

    Select(QStringLiteral("A"), QStringLiteral("x"));
    Click_Identifier(QStringLiteral("S1"));
    On_Page<QCheckBox>(item_page, "use_default_check")->click();
    Type_Into_Field(On_Page<QLineEdit>(item_page, "expression_field"), QStringLiteral("0.8"));

    // Jumps from an item of A straight to an item of B without passing a component node, so this
    // one step has to refill the component page, its identifier list and the item page.
    Select(QStringLiteral("B"), QStringLiteral("x"));
    QCOMPARE(On_Page<QLabel>(item_page, "heading_label")->text(),
             QStringLiteral("Identifier: [Default]"));
    QListWidget* list = On_Page<QListWidget>(components_page, "identifier_list");
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QStringLiteral("T1"));
    QCOMPARE(On_Page<QLineEdit>(item_page, "expression_field")->text(), QStringLiteral("0.0000"));
    QVERIFY(!On_Page<QCheckBox>(item_page, "use_default_check")->isChecked());
    QVERIFY(On_Page<QLineEdit>(item_page, "expression_field")->isEnabled());

    Type_Into_Field(On_Page<QLineEdit>(item_page, "expression_field"), QStringLiteral("0.2"));
    QCOMPARE(editor->Budget().Find_Item(QStringLiteral("B"), QStringLiteral("x")).expression,
             QStringLiteral("0.2"));
    // S1's expression in A still reads 0.8, so the 0.2 typed for B's item did not go to the
    // identifier shown before.
    QCOMPARE(
        editor->Budget().Expression(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("S1")),
        QStringLiteral("0.8"));
}

// --- the other pages ------------------------------------------------------------------

void TestWindowTree::variableAndGroupEditsEnableSave()
{
    QVERIFY(!Action("save_action")->isEnabled());
    Seam_Answers::Name(QStringLiteral("offset"));
    On_Page<QToolButton>("variables_page", "add_button")->click();
    QVERIFY(editor->Is_Modified());
    QVERIFY(Action("save_action")->isEnabled());
    QVERIFY(Action("save_as_action")->isEnabled());

    // A new window starts unmodified with Save disabled. Without it, the variable added above
    // would already have enabled Save, and the next edit would prove nothing.
    Fresh_Window();
    Type_Into_Field(On_Page<QLineEdit>("variables_page", "minimum_temperature_field"),
                    QStringLiteral("19.5"));
    QVERIFY(editor->Is_Modified());
    QVERIFY(Action("save_action")->isEnabled());

    Fresh_Window();
    Seam_Answers::Name(QStringLiteral("G1"));
    On_Page<QToolButton>("report_groups_page", "add_button")->click();
    QVERIFY(editor->Is_Modified());
    QVERIFY(Action("save_action")->isEnabled());
    QVERIFY(Action("save_as_action")->isEnabled());
}

void TestWindowTree::newGroupReachesReportChooser()
{
    Add_Component(QStringLiteral("A"));
    Seam_Answers::Name(QStringLiteral("G1"));
    On_Page<QToolButton>("report_groups_page", "add_button")->click();
    QComboBox* chooser = On_Page<QComboBox>("report_page", "group_chooser");
    QVERIFY(chooser);
    // The chooser has an entry of its own at index 0, so the first group lands at 1. A missing
    // group would give -1.
    QCOMPARE(chooser->findText(QStringLiteral("G1")), 1);

    Seam_Answers::Name(QStringLiteral("G2"));
    On_Page<QToolButton>("report_groups_page", "add_button")->click();
    // The fixed first entry plus G1 and G2. A chooser that appended the whole list again would
    // count more.
    QCOMPARE(chooser->count(), 3);
    QCOMPARE(chooser->itemText(2), QStringLiteral("G2"));
}

// Entering the report tab must ask for a new report, so that it reflects edits made on the other
// pages since it was last shown.
void TestWindowTree::reportTabRefreshesReportPage()
{
    Seam_Answers::Name(QStringLiteral("G1"));
    On_Page<QToolButton>("report_groups_page", "add_button")->click();
    TReportWidget* report = Find<TReportWidget>("report_page");
    QComboBox* chooser = On_Page<QComboBox>("report_page", "group_chooser");
    // A group has to be chosen first, because its name is what the signal is expected to carry.
    chooser->setCurrentIndex(chooser->findText(QStringLiteral("G1")));
    // Created after the group is chosen, so a signal sent by that choice is not counted and the
    // count starts at 0.
    QSignalSpy refreshed(report, &TReportWidget::Create_Report);
    QTabWidget* tabs = Find<QTabWidget>("tab_widget");

    tabs->setCurrentIndex(1);
    tabs->setCurrentIndex(2);
    QCOMPARE(refreshed.count(), 0);

    tabs->setCurrentIndex(3);
    QCOMPARE(refreshed.count(), 1);
    QCOMPARE(refreshed.at(0).at(0).toString(), QStringLiteral("G1"));
    // Switching by tab must also update the matching view action, as the two are separate ways to
    // the same page.
    QVERIFY(Action("view_report_action")->isChecked());

    Action("view_log_action")->trigger();
    Action("view_components_action")->trigger();
    // Leaving the report page and visiting the log and component pages must not ask for a report.
    QCOMPARE(refreshed.count(), 1);

    // Entering by the menu action refreshes just like the tab does, and a second visit refreshes
    // again although nothing was edited.
    Action("view_report_action")->trigger();
    QCOMPARE(refreshed.count(), 2);
}

// Supplies main() with an application object and runs the private slots. The .moc include after it
// is needed because the Q_OBJECT class is defined in a .cpp file, so its generated code has to be
// compiled here.
QTEST_MAIN(TestWindowTree)
#include "tst_window_tree.moc"
