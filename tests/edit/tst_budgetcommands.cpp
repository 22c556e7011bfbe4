// The undoable edits of a budget document: every edit undone and redone gives
// back the whole document and the very bytes of the file it would save, edits
// that change nothing make no step, and a long random run of edits undone to
// its start gives back the file that was loaded.

#include "budgetdocument.h"
#include "budgetundostack.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace
{
// STROVEL_TEST_DATA has to be a string literal, because the compiler joins it with the file name
// inside QStringLiteral. The expected lists further down are written out for this file's contents,
// so a change of the fixture means a change of those lists.
QString Fixture()
{
    return QStringLiteral(STROVEL_TEST_DATA "/undo_budget.strovel");
}

// A snapshot of a document's content, held by value so that it stays as it was while later edits
// go on in the document. Snapshots from before and after an edit are what the undo and redo checks
// compare.
struct TContent
{
    std::vector<TComponent> components;
    std::vector<TVariable> variables;
    std::vector<TReportGroup> groups;
    TUserInput input;
    double deviation = 0.0;
    std::vector<TCorrelation> correlations;
};

TContent Content(const TBudgetDocument& document)
{
    // The values fill the members by position, so their order here must follow the order of
    // declaration in TContent. A new member needs a place here and a term in Same, or a difference
    // in it would go unnoticed.
    return {document.Budget().Components(), document.Variables(),          document.Groups(),
            document.User_Input(),          document.Standard_Deviation(), document.Correlations()};
}

// The comparison is exact, also for the doubles: undo has to bring back the very value that was
// there, not one computed again that is merely close.
bool Same(const TContent& a, const TContent& b)
{
    return a.components == b.components && a.variables == b.variables && a.groups == b.groups &&
           a.input == b.input && a.deviation == b.deviation && a.correlations == b.correlations;
}

// The order of the variables is kept and a variable without an item gives an empty string, so a
// list compared with this one also checks position and number.
QStringList Descriptions(const TBudgetDocument& document)
{
    QStringList descriptions;
    for (const TVariable& variable : document.Variables())
        descriptions << variable.description;
    return descriptions;
}

// The place handed to edits whose test does not look at where the edit was.
// undoAndRedoShowWhereTheEditWas passes real places instead.
TEditLocation Nowhere()
{
    return TEditLocation::Components();
}

using TEdit = std::function<bool(TBudgetUndoStack&)>;

// Gives a copy of the record, so a caller can change it freely and nothing reaches the document
// until the copy is passed to Change_Component. The name must be that of a component in the
// budget: the index is used without a check, and a name that is not there has the index -1.
TComponent Stored(const TBudgetUndoStack& stack, const QString& name)
{
    const TBudget& budget = stack.Document()->Budget();
    return budget.Component(budget.Component_Index(name));
}

// A change of a stored component's record, as the component and item pages make it.
TEdit Changed(const QString& component, const QString& text,
              const std::function<void(TComponent&)>& change)
{
    // The captures are copies because the edit runs long after the function that built it has
    // returned. The record is fetched inside the lambda for the same reason: when the rows are
    // built there is no stack yet, and the record must be the one the document holds when the edit
    // runs.
    return [component, text, change](TBudgetUndoStack& stack)
    {
        TComponent record = Stored(stack, component);
        change(record);
        return stack.Change_Component(text, record, Nowhere());
    };
}

// Makes an edit that takes the document's groups, lets the given function change that copy and
// hands the whole list back. A function that leaves the list alone therefore makes an edit without
// effect, which the table of edits that change nothing relies on.
TEdit Groups_Changed(const std::function<void(std::vector<TReportGroup>&)>& change)
{
    return [change](TBudgetUndoStack& stack)
    {
        std::vector<TReportGroup> groups = stack.Document()->Groups();
        change(groups);
        return stack.Change_Groups(QStringLiteral("Change Report Groups"), groups, Nowhere(),
                                   Nowhere());
    };
}

// The same scheme for the variables: copy the list, change the copy, hand it back whole. The
// function may add, erase or alter entries, since the stack is given the finished list and not a
// description of the change.
TEdit Variables_Changed(const std::function<void(std::vector<TVariable>&)>& change)
{
    return [change](TBudgetUndoStack& stack)
    {
        std::vector<TVariable> variables = stack.Document()->Variables();
        change(variables);
        return stack.Change_Variables(QStringLiteral("Change Variables"), variables, Nowhere(),
                                      Nowhere());
    };
}
} // namespace

// QTest carries the columns of a data table as QVariant values, and a std::function needs this
// declaration to be stored in one. The macro specializes a template of Qt and so has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(TEdit)

class TestBudgetCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // QTest runs init and cleanup around every row of a data table, not just once for a test
    // function. So each row starts with the fixture freshly loaded and an empty stack, and the
    // order of the rows does not matter.
    void init();
    void cleanup();

    void eachEditUndoneAndRedone_data();
    void eachEditUndoneAndRedone();
    void editsThatChangeNothingMakeNoStep_data();
    void editsThatChangeNothingMakeNoStep();
    void renameLeavesEntriesThatDenoteAnother();
    void renamesCarryCorrelationsRemovalsKeepThem();
    void cleanStateFollowsSaveUndoAndRedo();
    void dateStepsMergeIntoOne();
    void undoAndRedoShowWhereTheEditWas();
    void randomEditsUndoneGiveBackTheFile();

private:
    // the file the document would save, without its save date
    QByteArray Saved_Bytes(TBudgetDocument& document);

    // Lives as long as the test object and takes its files along when it is destroyed, so nothing
    // saved here has to be deleted by hand.
    QTemporaryDir folder;
    std::unique_ptr<TBudgetDocument> document;
    // Works on the document through a bare pointer. It is declared after the document so that it
    // is also destroyed before it if cleanup has not run.
    std::unique_ptr<TBudgetUndoStack> stack;
    // Numbers the files written by Saved_Bytes. It is not set back between tests, so no save
    // overwrites or reads the file of an earlier one.
    int saves = 0;
};

void TestBudgetCommands::initTestCase()
{
    // A failure in initTestCase makes QTest skip the test functions, which is wanted here because
    // Saved_Bytes cannot work without the folder.
    QVERIFY(folder.isValid());
    // the DOM writes attributes in hash order: the same order in every save
    qSetGlobalQHashSeed(0);
}

void TestBudgetCommands::init()
{
    document = std::make_unique<TBudgetDocument>();
    // If the load fails, the test function is not run and the stack stays null. The message
    // carries the document's own error, so the log shows why.
    QVERIFY2(document->Load(Fixture()), qPrintable(document->Last_Error()));
    stack = std::make_unique<TBudgetUndoStack>(document.get());
}

void TestBudgetCommands::cleanup()
{
    // The stack goes first, since it points to the document. The other way round it would hold a
    // dangling pointer while it is being destroyed. Resetting pointers that are still null after a
    // failed init does no harm.
    stack.reset();
    document.reset();
}

// Saves the document to a new file, reads that file back and cuts out the one attribute that
// differs from save to save. The comparison thus covers the real writing code and not just the
// content in memory. The save leaves the stack's clean mark where it is: eachEditUndoneAndRedone
// saves after the edit and still finds the stack clean once the edit is undone.
QByteArray TestBudgetCommands::Saved_Bytes(TBudgetDocument& saved)
{
    const QString path = folder.filePath(QStringLiteral("saved%1.strovel").arg(++saves));
    // A failure is returned as text in place of the bytes, so the QCOMPARE in the caller fails
    // against the real bytes and prints the reason with it.
    if (!saved.Save(path))
        return QByteArray("not saved: ") + saved.Last_Error().toUtf8();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("not read");
    // The pattern takes the leading blank and everything up to the next quotation mark, so one
    // whole attribute goes and its neighbours stay. Being static, it is compiled once for the many
    // saves of the random run.
    static const QRegularExpression revision(QStringLiteral(" File_Revision=\"[^\"]*\""));
    return QString::fromUtf8(file.readAll()).remove(revision).toUtf8();
}

// Each row gives an edit, the text expected for its step, and two lists that entries refer to
// components and items by: the items of the group "Main" and the items of the variables, both as
// they must be after the edit. QTest runs this function before init, so an edit may use the stack
// it is passed but not the members of the test.
void TestBudgetCommands::eachEditUndoneAndRedone_data()
{
    QTest::addColumn<TEdit>("edit");
    QTest::addColumn<QString>("text");
    // the report group "Main" and the user variables' items after the edit
    QTest::addColumn<QStringList>("main");
    QTest::addColumn<QStringList>("descriptions");

    // The fixture's own lists. Rows whose edit must leave them alone use them as they are, and the
    // other rows write out or derive what changes. The order counts, as the lists are compared
    // entry by entry.
    const QStringList main = {QStringLiteral("Probe"), QStringLiteral("Gauge - Expansion"),
                              QStringLiteral("Gauge - Form"), QStringLiteral("Removed part")};
    const QStringList descriptions = {QStringLiteral("Probe"), QStringLiteral("Gauge - Form"),
                                      QString()};

    // The lambda is wrapped in TEdit because the data table checks the type of a value against its
    // column, and a bare lambda has a type of its own. The step's text can be a plain literal,
    // which QTest turns into a QString.
    QTest::newRow("add a component")
        << TEdit([](TBudgetUndoStack& s)
                 { return s.Add_Component(QStringLiteral("Table"), Nowhere()); })
        << "Add Component" << main << descriptions;
    QTest::newRow("add an item")
        << TEdit([](TBudgetUndoStack& s)
                 { return s.Add_Item(QStringLiteral("Probe"), QStringLiteral("Tip"), Nowhere()); })
        << "Add Item" << main << descriptions;
    // A name that is not there does not stop the removal of the others, and with two components
    // found the text is in the plural. "Probe" stays in the group and in the variable although the
    // component is gone: removals do not touch the entries that name what was removed.
    QTest::newRow("remove two components")
        << TEdit(
               [](TBudgetUndoStack& s)
               {
                   return s.Remove_Components(
                       {QStringLiteral("Oven"), QStringLiteral("Probe"), QStringLiteral("Unknown")},
                       Nowhere());
               })
        << "Remove Components" << main << descriptions;
    // One component gives the text in the singular. Again the entries "Gauge - Expansion" and
    // "Gauge - Form" outlive the component they name.
    QTest::newRow("remove a component")
        << TEdit([](TBudgetUndoStack& s)
                 { return s.Remove_Components({QStringLiteral("Gauge")}, Nowhere()); })
        << "Remove Component" << main << descriptions;
    // The items are named in an order of the caller's choosing. Undo must put them back in their
    // old places, or the saved bytes would differ from those before the edit.
    QTest::newRow("remove two items")
        << TEdit(
               [](TBudgetUndoStack& s)
               {
                   return s.Remove_Items(QStringLiteral("Probe"),
                                         {QStringLiteral("Scale"), QStringLiteral("Repeatability")},
                                         Nowhere());
               })
        << "Remove Items" << main << descriptions;
    // A component in Sum mode is listed under its plain name, so "Probe" becomes "Stylus" in the
    // group and in the variable within the same step. The entry "Removed part" and the variable
    // without an item stay as they are.
    QTest::newRow("rename a Sum component")
        << TEdit([](TBudgetUndoStack& s)
                 { return s.Rename_Component("Probe", "Stylus", Nowhere()); })
        << "Rename Component"
        << QStringList{QStringLiteral("Stylus"), QStringLiteral("Gauge - Expansion"),
                       QStringLiteral("Gauge - Form"), QStringLiteral("Removed part")}
        << QStringList{QStringLiteral("Stylus"), QStringLiteral("Gauge - Form"), QString()};
    // An Individual component is listed item by item as "component - item", so the rename has to
    // change the front part of each such entry: "Gauge - Form" becomes "Block - Form" in both
    // lists, and "Gauge - Expansion" changes in the group.
    QTest::newRow("rename an Individual component")
        << TEdit([](TBudgetUndoStack& s)
                 { return s.Rename_Component("Gauge", "Block", Nowhere()); })
        << "Rename Component"
        << QStringList{QStringLiteral("Probe"), QStringLiteral("Block - Expansion"),
                       QStringLiteral("Block - Form"), QStringLiteral("Removed part")}
        << QStringList{QStringLiteral("Probe"), QStringLiteral("Block - Form"), QString()};
    // Here the back part of the entry changes, and just for the item renamed: "Gauge - Form"
    // becomes "Gauge - Flatness" while "Gauge - Expansion" stays.
    QTest::newRow("rename an item reported on its own")
        << TEdit([](TBudgetUndoStack& s)
                 { return s.Rename_Item("Gauge", "Form", "Flatness", Nowhere()); })
        << "Rename Item"
        << QStringList{QStringLiteral("Probe"), QStringLiteral("Gauge - Expansion"),
                       QStringLiteral("Gauge - Flatness"), QStringLiteral("Removed part")}
        << QStringList{QStringLiteral("Probe"), QStringLiteral("Gauge - Flatness"), QString()};
    // The items of "Probe" go into the report combined under the component's name, so no entry of
    // the two lists names "Scale" and the rename leaves both alone.
    QTest::newRow("rename an item of a combined component")
        << TEdit([](TBudgetUndoStack& s)
                 { return s.Rename_Item("Probe", "Scale", "Resolution", Nowhere()); })
        << "Rename Item" << main << descriptions;
    QTest::newRow("add an identifier")
        << TEdit([](TBudgetUndoStack& s) { return s.Add_Identifier("Gauge", "G2", Nowhere()); })
        << "Add Identifier" << main << descriptions;
    QTest::newRow("rename an identifier")
        << TEdit([](TBudgetUndoStack& s)
                 { return s.Rename_Identifier("Probe", "P1", "P9", Nowhere()); })
        << "Rename Identifier" << main << descriptions;
    // As with components, the unknown "Px" is passed over and the two identifiers found make the
    // text plural.
    QTest::newRow("remove two identifiers")
        << TEdit(
               [](TBudgetUndoStack& s) {
                   return s.Remove_Identifiers("Probe", {"P2", "P1", "Px"}, Nowhere());
               })
        << "Remove Identifiers" << main << descriptions;
    QTest::newRow("remove an identifier")
        << TEdit([](TBudgetUndoStack& s)
                 { return s.Remove_Identifiers("Gauge", {"G1"}, Nowhere()); })
        << "Remove Identifier" << main << descriptions;
    // The entry "Probe" is not split into entries for the items when the component turns
    // Individual. A change of mode alters the record and leaves the lists to the user, unlike a
    // rename.
    QTest::newRow("the report mode") << Changed("Probe", QStringLiteral("Change Report Mode"),
                                                [](TComponent& c) { c.mode = MODE_INDIVIDUAL; })
                                     << "Change Report Mode" << main << descriptions;
    QTest::newRow("the component's own length")
        << Changed("Oven", QStringLiteral("Change Length"), [](TComponent& c) { c.length = 75.5; })
        << "Change Length" << main << descriptions;
    QTest::newRow("the flags") << Changed("Gauge", QStringLiteral("Change Component"),
                                          [](TComponent& c)
                                          {
                                              c.export_equipment = true;
                                              c.limit_uncertainty_length = false;
                                          })
                               << "Change Component" << main << descriptions;
    // Three fields change in one step, because Change_Component replaces the record as a whole.
    // The text comes from the caller and is not worked out from what changed. The fixture must
    // hold at least two identifiers for "Probe".
    QTest::newRow("an identifier's dates and length")
        << Changed("Probe", QStringLiteral("Change Calibration Date"),
                   [](TComponent& c)
                   {
                       c.instances[1].calibration_date = QStringLiteral("Apr 2 2024");
                       c.instances[1].length = 201.0;
                       c.instances[1].expansion_coefficient = 0.0125;
                   })
        << "Change Calibration Date" << main << descriptions;
    QTest::newRow("an item's values")
        << Changed("Gauge", QStringLiteral("Change Sensitivity"),
                   [](TComponent& c)
                   {
                       c.items[1].sensitivity = 3.0;
                       c.items[1].distribution = DISTRIBUTION_STEP;
                       c.items[1].expression_type = EXPRESSION_CONSTANT_TEMPERATURE;
                       c.items[1].uncertainty_type = UNCERTAINTY_TYPE_A;
                   })
        << "Change Sensitivity" << main << descriptions;
    QTest::newRow("the default expression")
        << Changed("Probe", QStringLiteral("Change Expression"),
                   [](TComponent& c) { c.items[0].expression = QStringLiteral("SQRT(Sr)"); })
        << "Change Expression" << main << descriptions;
    QTest::newRow("a replacement expression and its flag")
        << Changed("Probe", QStringLiteral("Change Use Default Expression"),
                   [](TComponent& c)
                   {
                       c.items[0].replacement_items[1].use_default = false;
                       c.items[0].replacement_items[1].expression = QStringLiteral("0.006");
                   })
        << "Change Use Default Expression" << main << descriptions;
    QTest::newRow("add a variable")
        << Variables_Changed(
               [](std::vector<TVariable>& v) {
                   v.push_back({QStringLiteral("Unew"), QStringLiteral("Oven"), -1, 0});
               })
        << "Change Variables" << main << (descriptions + QStringList{QStringLiteral("Oven")});
    // The third variable is the fixture's one without an item, so the empty string at the end of
    // the list becomes "Oven" and the other two stay.
    QTest::newRow("a variable's item")
        << Variables_Changed([](std::vector<TVariable>& v) { v[2].description = "Oven"; })
        << "Change Variables" << main
        << QStringList{QStringLiteral("Probe"), QStringLiteral("Gauge - Form"),
                       QStringLiteral("Oven")};
    QTest::newRow("remove a variable")
        << Variables_Changed([](std::vector<TVariable>& v) { v.erase(v.begin()); })
        << "Change Variables" << main << QStringList{QStringLiteral("Gauge - Form"), QString()};
    // "Main" is the first of the fixture's groups: taking the last item from g[0] leaves the first
    // three of its four entries.
    QTest::newRow("a group's items")
        << Groups_Changed([](std::vector<TReportGroup>& g) { g[0].items.removeLast(); })
        << "Change Report Groups" << QStringList(main.mid(0, 3)) << descriptions;
    // the items of one group, named in the step
    const auto items_of_main = [](const QStringList& items)
    {
        // Change_Group_Items takes no text from the caller but words the step by comparing the old
        // items with the new. The rows that follow cover its four wordings: one item out, one item
        // in, none left, and anything else.
        return TEdit([items](TBudgetUndoStack& s)
                     { return s.Change_Group_Items(QStringLiteral("Main"), items, Nowhere()); });
    };
    QTest::newRow("one item taken out of a group")
        << items_of_main(main.mid(0, 3)) << "Remove \"Removed part\" from Report Group \"Main\""
        << QStringList(main.mid(0, 3)) << descriptions;
    QTest::newRow("one item added to a group")
        << items_of_main(main + QStringList{QStringLiteral("Oven")})
        << "Add \"Oven\" to Report Group \"Main\"" << (main + QStringList{QStringLiteral("Oven")})
        << descriptions;
    // Going from four items to none is worded as clearing the group, not as a removal of items.
    QTest::newRow("a group cleared")
        << items_of_main({}) << "Clear Report Group \"Main\"" << QStringList() << descriptions;
    // From four items to "Oven" and "Probe", one is new and three are gone, so neither the wording
    // for one item added nor that for one removed fits and the general one is used. The new order
    // has to be kept as well.
    QTest::newRow("a group's items exchanged")
        << items_of_main({QStringLiteral("Oven"), QStringLiteral("Probe")})
        << "Change Items of Report Group \"Main\""
        << QStringList{QStringLiteral("Oven"), QStringLiteral("Probe")} << descriptions;
    // Takes away the last group. "Main" is the first and keeps its items, so the fixture must have
    // more than one group for this row to hold.
    QTest::newRow("remove a group")
        << Groups_Changed([](std::vector<TReportGroup>& g) { g.pop_back(); })
        << "Change Report Groups" << main << descriptions;
    // The list passed is the complete new list of correlations, not an entry to be added to those
    // already there.
    QTest::newRow("the correlations")
        << TEdit(
               [](TBudgetUndoStack& s)
               {
                   return s.Change_Correlations(
                       QStringLiteral("Correlate \"Gauge - Form\" with \"Probe - P1\""),
                       {{QStringLiteral("Gauge - Form"), QStringLiteral("Probe - P1"), 0.5}},
                       TEditLocation::Groups(QStringLiteral("Main")));
               })
        << "Correlate \"Gauge - Form\" with \"Probe - P1\"" << main << descriptions;
    QTest::newRow("the user input")
        << TEdit(
               [](TBudgetUndoStack& s)
               {
                   // Starts from the input the document holds and alters one field, so the other
                   // fields are handed back unchanged and cannot be the cause of the step.
                   TUserInput input = s.Document()->User_Input();
                   input.temperature_maximum = 22.25;
                   return s.Change_User_Input(QStringLiteral("Change Maximum Temperature"), input,
                                              TEditLocation::Variables());
               })
        << "Change Maximum Temperature" << main << descriptions;
    QTest::newRow("the standard deviation")
        << TEdit(
               [](TBudgetUndoStack& s)
               {
                   return s.Change_Standard_Deviation(
                       QStringLiteral("Change Mean Standard Deviation"), 0.0015,
                       TEditLocation::Variables());
               })
        << "Change Mean Standard Deviation" << main << descriptions;
}

// Takes a snapshot and the saved bytes before and after the edit, then expects undo and redo to
// switch between exactly these two states. The edit must report true and leave one step, however
// many parts of the document it touches.
void TestBudgetCommands::eachEditUndoneAndRedone()
{
    QFETCH(TEdit, edit);
    QFETCH(QString, text);
    QFETCH(QStringList, main);
    QFETCH(QStringList, descriptions);

    const TContent before = Content(*document);
    const QByteArray before_bytes = Saved_Bytes(*document);
    QVERIFY(edit(*stack));
    QCOMPARE(stack->count(), 1);
    QCOMPARE(stack->undoText(), text);
    QVERIFY(!stack->isClean());
    const TContent after = Content(*document);
    const QByteArray after_bytes = Saved_Bytes(*document);
    // Without a real difference the comparisons after undo and redo would pass without proving
    // anything. The next check works both ways: a rename changes the bytes and keeps the
    // deviation, so both sides are true, while the row that sets 0.0015 changes the deviation and
    // keeps the bytes, so both are false. A row that changed both would not fit it.
    QVERIFY(!Same(after, before));
    // the standard deviation is the one thing of a document that no file holds
    QCOMPARE(after_bytes != before_bytes, after.deviation == before.deviation);
    QCOMPARE(document->Group_Items(QStringLiteral("Main")), main);
    QCOMPARE(Descriptions(*document), descriptions);

    // The second round undoes a state that redo has made, not the one the first push left behind.
    // A step whose redo fails to renew what its undo needs would pass the first round and fail
    // here.
    for (int round = 0; round < 2; ++round)
    {
        stack->undo();
        QVERIFY(Same(Content(*document), before));
        QCOMPARE(Saved_Bytes(*document), before_bytes);
        QVERIFY(stack->isClean());
        QCOMPARE(stack->redoText(), text);
        stack->redo();
        QVERIFY(Same(Content(*document), after));
        QCOMPARE(Saved_Bytes(*document), after_bytes);
    }
}

void TestBudgetCommands::editsThatChangeNothingMakeNoStep_data()
{
    QTest::addColumn<TEdit>("edit");
    // The parameter is a TEdit, so the rows can pass bare lambdas, which convert on the call. The
    // stream operator then sees the type of the column.
    const auto row = [](const char* name, const TEdit& edit) { QTest::newRow(name) << edit; };

    row("component of a name in use",
        [](TBudgetUndoStack& s) { return s.Add_Component("Probe", Nowhere()); });
    // Blanks count as no name at all, here and in the rows for items, identifiers and renames.
    row("component of blanks",
        [](TBudgetUndoStack& s) { return s.Add_Component("  ", Nowhere()); });
    row("component without a name",
        [](TBudgetUndoStack& s) { return s.Add_Component(QString(), Nowhere()); });
    row("item of a name in use",
        [](TBudgetUndoStack& s) { return s.Add_Item("Probe", "Scale", Nowhere()); });
    row("item of blanks", [](TBudgetUndoStack& s) { return s.Add_Item("Probe", " ", Nowhere()); });
    row("item of no component",
        [](TBudgetUndoStack& s) { return s.Add_Item("Nothing", "x", Nowhere()); });
    // "Scale" is an item of "Probe" and not a component, so a name is looked up just among the
    // things the edit removes. In the next row "Form" is likewise an item, but of "Gauge" and not
    // of "Probe".
    row("components not there",
        [](TBudgetUndoStack& s) {
            return s.Remove_Components({"Nothing", "Scale"}, Nowhere());
        });
    row("items not there",
        [](TBudgetUndoStack& s) { return s.Remove_Items("Probe", {"Form"}, Nowhere()); });
    row("items of no component",
        [](TBudgetUndoStack& s) { return s.Remove_Items("Nothing", {"Form"}, Nowhere()); });
    row("rename to a name in use",
        [](TBudgetUndoStack& s) { return s.Rename_Component("Probe", "Oven", Nowhere()); });
    row("rename to its own name",
        [](TBudgetUndoStack& s) { return s.Rename_Component("Probe", "Probe", Nowhere()); });
    row("rename to blanks",
        [](TBudgetUndoStack& s) { return s.Rename_Component("Probe", "   ", Nowhere()); });
    row("rename of no component",
        [](TBudgetUndoStack& s) { return s.Rename_Component("Nothing", "New", Nowhere()); });
    row("item renamed to a name in use",
        [](TBudgetUndoStack& s) { return s.Rename_Item("Gauge", "Form", "Expansion", Nowhere()); });
    row("item renamed to blanks",
        [](TBudgetUndoStack& s) { return s.Rename_Item("Gauge", "Form", "", Nowhere()); });
    row("item not there renamed",
        [](TBudgetUndoStack& s) { return s.Rename_Item("Gauge", "Scale", "New", Nowhere()); });
    row("identifier of a name in use",
        [](TBudgetUndoStack& s) { return s.Add_Identifier("Probe", "P2", Nowhere()); });
    row("identifier of blanks",
        [](TBudgetUndoStack& s) { return s.Add_Identifier("Probe", " ", Nowhere()); });
    row("identifier renamed to a name in use",
        [](TBudgetUndoStack& s) { return s.Rename_Identifier("Probe", "P1", "P2", Nowhere()); });
    row("identifier renamed to its own name",
        [](TBudgetUndoStack& s) { return s.Rename_Identifier("Probe", "P1", "P1", Nowhere()); });
    row("identifier not there renamed",
        [](TBudgetUndoStack& s) { return s.Rename_Identifier("Probe", "G1", "P7", Nowhere()); });
    row("identifiers not there",
        [](TBudgetUndoStack& s) { return s.Remove_Identifiers("Probe", {"G1"}, Nowhere()); });
    row("a record as it is", Changed("Gauge", QStringLiteral("Change Length"), [](TComponent&) {}));
    row("group items as they are",
        [](TBudgetUndoStack& s)
        {
            return s.Change_Group_Items(QStringLiteral("Main"),
                                        s.Document()->Group_Items(QStringLiteral("Main")),
                                        Nowhere());
        });
    // The fixture's group is "Main". The small letter makes it another name, so group names are
    // compared with regard to case.
    row("items of no group",
        [](TBudgetUndoStack& s) {
            return s.Change_Group_Items(QStringLiteral("main"), {QStringLiteral("Oven")},
                                        Nowhere());
        });
    // The name in the record selects the component to be changed. A record with an unknown name is
    // therefore refused, neither added as a new component nor taken as a rename of "Gauge".
    row("a record of no component",
        [](TBudgetUndoStack& s)
        {
            TComponent record = Stored(s, QStringLiteral("Gauge"));
            record.name = QStringLiteral("Nothing");
            return s.Change_Component(QStringLiteral("Change Length"), record, Nowhere());
        });
    row("the variables as they are", Variables_Changed([](std::vector<TVariable>&) {}));
    // A new list_row alone does not count as an edit: the stack refuses it and the content still
    // compares equal to the snapshot.
    row("the variables' rows only",
        Variables_Changed([](std::vector<TVariable>& v) { v[0].list_row = 14; }));
    row("the groups as they are", Groups_Changed([](std::vector<TReportGroup>&) {}));
    row("the input as it is", [](TBudgetUndoStack& s)
        { return s.Change_User_Input("Change", s.Document()->User_Input(), Nowhere()); });
    // A document just loaded has the deviation 0.0, since the file does not hold one, so setting
    // 0.0 changes nothing.
    row("the deviation as it is",
        [](TBudgetUndoStack& s) { return s.Change_Standard_Deviation("Change", 0.0, Nowhere()); });
}

void TestBudgetCommands::editsThatChangeNothingMakeNoStep()
{
    QFETCH(TEdit, edit);
    const TContent before = Content(*document);
    // The spies must exist before the edit runs. They make the test stricter than the step count
    // alone: a step pushed and taken back at once would leave the count at 0 but would have sent
    // signals on the way.
    QSignalSpy changed(document.get(), &TBudgetDocument::Changed);
    QSignalSpy clean(stack.get(), &QUndoStack::cleanChanged);
    QVERIFY(!edit(*stack));
    QCOMPARE(stack->count(), 0);
    QVERIFY(stack->isClean());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(clean.count(), 0);
    QVERIFY(Same(Content(*document), before));
}

void TestBudgetCommands::renameLeavesEntriesThatDenoteAnother()
{
    // "A - x" names A's item x, which comes first, before the Sum component
    // of that very name; "Gone" names nothing.
    TBudgetData store;
    store.Add_Component(QStringLiteral("A"));
    store.Add_Item(QStringLiteral("A"), QStringLiteral("x"));
    // Component gives a record that is copied here, so the new mode takes effect just when
    // Update_Component hands the record back to the store.
    TComponent a = store.Component(0);
    a.mode = MODE_INDIVIDUAL;
    store.Update_Component(a);
    store.Add_Component(QStringLiteral("A - x"));
    store.Add_Item(QStringLiteral("A - x"), QStringLiteral("y"));
    const std::vector<TReportGroup> groups = {
        {QStringLiteral("G"), {QStringLiteral("A - x"), QStringLiteral("Gone")}}};
    const std::vector<TVariable> variables = {
        {QStringLiteral("V"), QStringLiteral("A - x"), -1, 0.0}};
    // Replaces the content loaded by init. This is possible at this point because the stack has no
    // steps yet that refer to the old content.
    document->Set_Content(store, variables, groups, Default_User_Input());

    // The component "A - x" is renamed to "B", yet the entries stay "A - x", because they mean the
    // item x of A. Changing every entry with matching text would move them to the wrong thing.
    QVERIFY(stack->Rename_Component(QStringLiteral("A - x"), QStringLiteral("B"), Nowhere()));
    QCOMPARE(document->Group_Items(QStringLiteral("G")),
             (QStringList{QStringLiteral("A - x"), QStringLiteral("Gone")}));
    QCOMPARE(document->Variables().front().description, QStringLiteral("A - x"));

    // Now the thing the entries do mean is renamed, so they follow to "A - w". "Gone" names
    // nothing and stays through both renames.
    QVERIFY(stack->Rename_Item(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("w"),
                               Nowhere()));
    QCOMPARE(document->Group_Items(QStringLiteral("G")),
             (QStringList{QStringLiteral("A - w"), QStringLiteral("Gone")}));
    QCOMPARE(document->Variables().front().description, QStringLiteral("A - w"));
    QCOMPARE(stack->count(), 2);

    // One undo takes back the item's name and the entries that followed it, so both belong to the
    // same step.
    stack->undo();
    QCOMPARE(document->Group_Items(QStringLiteral("G")),
             (QStringList{QStringLiteral("A - x"), QStringLiteral("Gone")}));
    QCOMPARE(document->Budget().Item_Names(QStringLiteral("A")), QStringList{QStringLiteral("x")});
}

void TestBudgetCommands::renamesCarryCorrelationsRemovalsKeepThem()
{
    TBudgetData store;
    store.Add_Component(QStringLiteral("A"));
    store.Add_Item(QStringLiteral("A"), QStringLiteral("x"));
    store.Add_Item(QStringLiteral("A"), QStringLiteral("y"));
    TComponent a = store.Component(0);
    a.mode = MODE_INDIVIDUAL;
    store.Update_Component(a);
    // a Sum component's items are named in entries as well
    store.Add_Component(QStringLiteral("S"));
    store.Add_Item(QStringLiteral("S"), QStringLiteral("p"));
    store.Add_Item(QStringLiteral("S"), QStringLiteral("q"));
    // The entries name the things on either side, so a rename must look at first and second alike:
    // item p of S is a second, item q of S a first.
    const std::vector<TCorrelation> entries = {
        {QStringLiteral("A - x"), QStringLiteral("S - p"), 0.5},
        {QStringLiteral("S - q"), QStringLiteral("A - y"), -0.25},
        // left over from a component C that was removed
        {QStringLiteral("C - x"), QStringLiteral("A - x"), 0.3},
        {QStringLiteral("C - y"), QStringLiteral("Gone - z"), 0.2}};
    // The snapshot for the final comparison is taken after this call, because the undo steps lead
    // back to this content and not to the fixture.
    document->Set_Content(store, {}, {}, Default_User_Input(), entries);
    const TContent start = Content(*document);

    QVERIFY(stack->Rename_Item(QStringLiteral("S"), QStringLiteral("p"), QStringLiteral("r"),
                               Nowhere()));
    QCOMPARE(document->Correlations().front().second, QStringLiteral("S - r"));
    QCOMPARE(stack->count(), 1);

    // the entry of the old C would come to name C - x twice: it goes in the
    // same step, and so does the one that now names the same pair as a
    // carried one
    QVERIFY(stack->Rename_Component(QStringLiteral("A"), QStringLiteral("C"), Nowhere()));
    // With A now called C, the first entry becomes "C - x" with "S - r" and the second "S - q"
    // with "C - y". The third would read "C - x" with "C - x" and is dropped. The last names
    // nothing of A and is kept. The order of those left does not change.
    const std::vector<TCorrelation> renamed = {
        {QStringLiteral("C - x"), QStringLiteral("S - r"), 0.5},
        {QStringLiteral("S - q"), QStringLiteral("C - y"), -0.25},
        {QStringLiteral("C - y"), QStringLiteral("Gone - z"), 0.2}};
    QVERIFY(document->Correlations() == renamed);
    QCOMPARE(stack->count(), 2);
    QCOMPARE(stack->undoText(), QStringLiteral("Rename Component"));

    // removals keep the entries, for the page to flag
    QVERIFY(stack->Remove_Items(QStringLiteral("C"), {QStringLiteral("x")}, Nowhere()));
    QVERIFY(stack->Remove_Components({QStringLiteral("S")}, Nowhere()));
    QVERIFY(document->Correlations() == renamed);

    // An empty list removes every correlation in one step. The same call once more finds nothing
    // to change and makes no step.
    QVERIFY(stack->Change_Correlations(QStringLiteral("Remove Correlations"), {}, Nowhere()));
    QVERIFY(document->Correlations().empty());
    QVERIFY(!stack->Change_Correlations(QStringLiteral("Remove Correlations"), {}, Nowhere()));

    // Five steps are undone here: two renames, two removals and the change of the correlations.
    // The entry dropped by the rename of A has to come back with them, since the whole content is
    // compared.
    while (stack->canUndo())
        stack->undo();
    QVERIFY(Same(Content(*document), start));
    while (stack->canRedo())
        stack->redo();
    QVERIFY(document->Correlations().empty());
    QCOMPARE(document->Budget().Component_Index(QStringLiteral("S")), -1);
}

void TestBudgetCommands::cleanStateFollowsSaveUndoAndRedo()
{
    QSignalSpy clean(stack.get(), &QUndoStack::cleanChanged);
    QVERIFY(stack->Add_Component(QStringLiteral("One"), Nowhere()));
    QVERIFY(!stack->isClean());
    stack->setClean(); // saved
    QVERIFY(stack->Add_Component(QStringLiteral("Two"), Nowhere()));
    QVERIFY(!stack->isClean());
    stack->undo();
    QVERIFY(stack->isClean());
    stack->undo();
    QVERIFY(!stack->isClean());
    stack->redo();
    QVERIFY(stack->isClean());
    // an edit after undoing drops the step undone; the saved state cannot come back
    stack->undo();
    // Both earlier steps have been undone by now, so the push drops the two of them and the new
    // one stands alone. The state marked by setClean lay after the first of them and can no longer
    // be reached, so even the empty start is not clean.
    QVERIFY(stack->Add_Component(QStringLiteral("Three"), Nowhere()));
    QCOMPARE(stack->count(), 1);
    while (stack->canUndo())
        stack->undo();
    QVERIFY(!stack->isClean());
    // The signal comes when the clean state flips, not on every step: the first push, setClean,
    // the second push, undo, undo, redo and the last undo before "Three" make 7. Pushing "Three"
    // and undoing it add none, as the stack is unclean throughout.
    QCOMPARE(clean.count(), 7);
}

void TestBudgetCommands::dateStepsMergeIntoOne()
{
    const TComponent original = Stored(*stack, QStringLiteral("Gauge"));
    // Reads the record anew on each call, so every date is set on top of the one before, as when a
    // user steps through a date field. The key is what allows a step to merge with the one before
    // it.
    const auto set_date = [this](const QString& date, const QString& key)
    {
        TComponent record = Stored(*stack, QStringLiteral("Gauge"));
        record.instances[0].calibration_date = date;
        return stack->Change_Component(QStringLiteral("Change Calibration Date"), record, Nowhere(),
                                       key);
    };
    const QString key = QStringLiteral("calibration date/Gauge/G1");
    QVERIFY(set_date(QStringLiteral("Mar 2 2024"), key));
    QVERIFY(set_date(QStringLiteral("Mar 3 2024"), key));
    QVERIFY(set_date(QStringLiteral("Mar 4 2024"), key));
    // The three dates are one step that keeps the state before the first and the state after the
    // last: undo leads to the original record, not to Mar 3, and redo leads to Mar 4.
    QCOMPARE(stack->count(), 1);
    stack->undo();
    QVERIFY(Stored(*stack, QStringLiteral("Gauge")) == original);
    stack->redo();
    QCOMPARE(Stored(*stack, QStringLiteral("Gauge")).instances[0].calibration_date,
             QStringLiteral("Mar 4 2024"));

    // stepping back to where it began is no step at all
    QVERIFY(set_date(QStringLiteral("Mar 1 2024"), key));
    // Mar 1 is the fixture's date, so the merged step would lead from Mar 1 to Mar 1. Such a step
    // is taken off the stack, which is then empty and clean again.
    QCOMPARE(stack->count(), 0);
    QVERIFY(stack->isClean());

    // another field, or a save in between, starts a step of its own
    QVERIFY(set_date(QStringLiteral("Mar 5 2024"), key));
    // This call changes the same field under the same text as the one before. The other key alone
    // keeps the two apart.
    QVERIFY(
        set_date(QStringLiteral("Mar 6 2024"), QStringLiteral("calibration due date/Gauge/G1")));
    QCOMPARE(stack->count(), 2);
    stack->setClean();
    // The key equals that of the step before, but that step is the saved state. Merging into it
    // would alter what was saved and leave no way back to clean, whereas one undo now leads there.
    QVERIFY(
        set_date(QStringLiteral("Mar 7 2024"), QStringLiteral("calibration due date/Gauge/G1")));
    QCOMPARE(stack->count(), 3);
    stack->undo();
    QVERIFY(stack->isClean());
}

void TestBudgetCommands::undoAndRedoShowWhereTheEditWas()
{
    QList<TEditLocation> shown;
    connect(stack.get(), &TBudgetUndoStack::Location_Shown, this,
            [&shown](const TEditLocation& location) { shown << location; });
    // Names a component, an item and an identifier at once, to show that undo gives back the place
    // in full and that redo changes just the part affected by the rename.
    const TEditLocation where = TEditLocation::Components(
        QStringLiteral("Probe"), QStringLiteral("Scale"), QStringLiteral("P1"));
    QVERIFY(stack->Rename_Component(QStringLiteral("Probe"), QStringLiteral("Stylus"), where));
    QVERIFY(stack->Add_Component(QStringLiteral("Table"), TEditLocation::Components()));
    QVERIFY(stack->Remove_Components({QStringLiteral("Oven")},
                                     TEditLocation::Components(QStringLiteral("Oven"))));
    // pushing shows nothing: the user is there already
    QVERIFY(shown.isEmpty());

    // Undo runs backwards, so the removal of "Oven" comes first. It shows the place that was
    // passed with each edit, which is the place as it was before that edit.
    stack->undo();
    stack->undo();
    stack->undo();
    QCOMPARE(shown.size(), 3);
    QVERIFY(shown.at(0) == TEditLocation::Components(QStringLiteral("Oven")));
    QVERIFY(shown.at(1) == TEditLocation::Components());
    QVERIFY(shown.at(2) == where);

    stack->redo();
    stack->redo();
    stack->redo();
    QCOMPARE(shown.size(), 6);
    // Redo shows the place as it is after the edit. The renamed component appears under its new
    // name with item and identifier kept, the added one is selected although its edit was pushed
    // without a name, and after the removal nothing is left to select.
    QVERIFY(shown.at(3) == TEditLocation::Components(QStringLiteral("Stylus"),
                                                     QStringLiteral("Scale"),
                                                     QStringLiteral("P1")));
    QVERIFY(shown.at(4) == TEditLocation::Components(QStringLiteral("Table")));
    QVERIFY(shown.at(5) == TEditLocation::No_Tree_Selection());

    // an identifier renamed is shown by its new name, one removed not at all
    QVERIFY(stack->Rename_Identifier(QStringLiteral("Stylus"), QStringLiteral("P1"),
                                     QStringLiteral("P9"), shown.at(3)));
    QVERIFY(stack->Remove_Identifiers(
        QStringLiteral("Stylus"), {QStringLiteral("P9")},
        TEditLocation::Components(QStringLiteral("Stylus"), QString(), QStringLiteral("P9"))));
    stack->undo();
    stack->undo();
    stack->redo();
    stack->redo();
    // Six places were shown before and four more follow. Entries 6 and 7 come from the two undos.
    // Entry 8 is the rename done again, with P1 turned into P9, and entry 9 the removal done
    // again, with no identifier left to show.
    QCOMPARE(shown.size(), 10);
    QCOMPARE(shown.at(8).identifier, QStringLiteral("P9"));
    QCOMPARE(shown.at(9).identifier, QString());
}

void TestBudgetCommands::randomEditsUndoneGiveBackTheFile()
{
    // The file as this program writes it is the file the run starts from.
    const QByteArray loaded = Saved_Bytes(*document);
    const QString start_file = folder.filePath(QStringLiteral("start.strovel"));
    QVERIFY(document->Save(start_file));
    // The document now holds what reading its own file gives, and a further save must produce the
    // same bytes. Otherwise the comparison at the end of the run could fail for a reason that has
    // nothing to do with undo.
    QVERIFY(document->Load(start_file));
    const TContent start = Content(*document);
    QCOMPARE(Saved_Bytes(*document), loaded);

    // The fixed seed lets a failure be repeated. Adding, removing or reordering a draw anywhere in
    // the loop gives a different run, so the number of steps reached also changes.
    QRandomGenerator random(20240611);
    const auto pick = [&random](const QStringList& names)
    {
        // now and then a name that is not there
        if (names.isEmpty() || random.bounded(8) == 0)
            return QStringLiteral("N%1").arg(random.bounded(12));
        return names.at(static_cast<int>(random.bounded(names.size())));
    };
    // Just twelve names, N0 to N11, so a fresh name is often in use already and the edit is
    // refused. The names that pick makes up come from the same twelve and may likewise turn out to
    // exist.
    const auto fresh_name = [&random]() { return QStringLiteral("N%1").arg(random.bounded(12)); };
    // Gives a number from 0 to just under the scale, in thousandths: number(5) runs from 0.000 to
    // 4.999.
    const auto number = [&random](int scale) { return random.bounded(scale * 1000) / 1000.0; };

    int steps = 0;
    // The entry k holds the bytes after 50 * k steps, and entry 0 is the start. The way back at
    // the end looks them up by this rule.
    QList<QByteArray> step_bytes{loaded};
    for (int attempt = 0; attempt < 600; ++attempt)
    {
        const TBudget& budget = document->Budget();
        const QStringList components = budget.Component_Names();
        const QString component = pick(components);
        // The component may be one that pick made up. The edits below are still tried with it, and
        // pick copes with an empty list by making up a name.
        const QStringList items = budget.Item_Names(component);
        const QStringList identifiers = budget.Identifier_Names(component);
        bool pushed = false;
        switch (random.bounded(14))
        {
        case 0:
            pushed = stack->Add_Component(fresh_name(), Nowhere());
            break;
        case 1:
            pushed = stack->Add_Item(component, fresh_name(), Nowhere());
            break;
        case 2:
            // The two picks can give the same name twice or one that is not there, so the removal
            // is also tried with duplicates.
            pushed = stack->Remove_Components({pick(components), pick(components)}, Nowhere());
            break;
        case 3:
            pushed = stack->Remove_Items(component, {pick(items), pick(items)}, Nowhere());
            break;
        case 4:
            pushed = stack->Rename_Component(component, fresh_name(), Nowhere());
            break;
        case 5:
            pushed = stack->Rename_Item(component, pick(items), fresh_name(), Nowhere());
            break;
        case 6:
            pushed = stack->Add_Identifier(component, fresh_name(), Nowhere());
            break;
        case 7:
            pushed =
                stack->Rename_Identifier(component, pick(identifiers), fresh_name(), Nowhere());
            break;
        case 8:
            pushed = stack->Remove_Identifiers(component, {pick(identifiers)}, Nowhere());
            break;
        case 9:
        {
            const int index = budget.Component_Index(component);
            // Component must not be asked for the index -1. Leaving the switch here keeps pushed
            // false, and the attempt is not counted.
            if (index < 0)
                break;
            TComponent record = budget.Component(index);
            switch (random.bounded(5))
            {
            case 0:
                // Switches between the two modes, which relies on their values being 0 and 1.
                record.mode = 1 - record.mode;
                break;
            case 1:
                record.length = number(1000);
                record.limit_uncertainty_length = !record.limit_uncertainty_length;
                break;
            case 2:
                if (!record.instances.empty())
                {
                    TComponentIdentifier& identifier = record.instances.front();
                    identifier.calibration_date =
                        QStringLiteral("Jun %1 2024").arg(1 + random.bounded(28));
                    identifier.expansion_coefficient = number(30) / 1000.0;
                }
                break;
            default:
                if (!record.items.empty())
                {
                    TComponentItem& item =
                        record.items[random.bounded(static_cast<int>(record.items.size()))];
                    item.expression = QStringLiteral("%1*L").arg(number(1));
                    item.sensitivity = number(5);
                    item.distribution = random.bounded(5);
                    item.expression_type = random.bounded(4);
                    for (TReplacementItem& replacement : item.replacement_items)
                        replacement.use_default = random.bounded(2) == 0;
                }
                break;
            }
            pushed = stack->Change_Component(QStringLiteral("Change"), record, Nowhere());
            break;
        }
        case 10:
        {
            std::vector<TVariable> variables = document->Variables();
            const QStringList group_items = budget.Group_Item_Names();
            // Testing for an empty list first guarantees an entry for the erase and the change
            // below. The chances come out even: a third add, and half of the other two thirds
            // remove while the other half change. The attempt number in the name keeps the
            // variables added in this run apart.
            if (variables.empty() || random.bounded(3) == 0)
                variables.push_back({QStringLiteral("V%1").arg(attempt), QString(), -1, 0.0});
            else if (random.bounded(2) == 0)
                variables.erase(variables.begin() +
                                random.bounded(static_cast<int>(variables.size())));
            else
                variables[random.bounded(static_cast<int>(variables.size()))].description =
                    pick(group_items);
            pushed =
                stack->Change_Variables(QStringLiteral("Change"), variables, Nowhere(), Nowhere());
            break;
        }
        case 11:
        {
            std::vector<TReportGroup> groups = document->Groups();
            const QStringList group_items = budget.Group_Item_Names();
            // The same three equal chances for the groups. An item is appended without a look at
            // those already there, so a group may come to hold a name twice, or one that denotes
            // nothing.
            if (groups.empty() || random.bounded(3) == 0)
                groups.push_back({QStringLiteral("G%1").arg(attempt), {pick(group_items)}});
            else if (random.bounded(2) == 0)
                groups.erase(groups.begin() + random.bounded(static_cast<int>(groups.size())));
            else
                groups[random.bounded(static_cast<int>(groups.size()))].items << pick(group_items);
            pushed = stack->Change_Groups(QStringLiteral("Change"), groups, Nowhere(), Nowhere());
            break;
        }
        case 12:
        {
            TUserInput input = document->User_Input();
            input.temperature_minimum = 18.0 + random.bounded(400) / 100.0;
            input.report_end = 100.0 * (1 + random.bounded(10));
            pushed = stack->Change_User_Input(QStringLiteral("Change"), input, Nowhere());
            break;
        }
        default:
            pushed = stack->Change_Standard_Deviation(QStringLiteral("Change"), number(1) / 100.0,
                                                      Nowhere());
            break;
        }
        // Refused edits must not count, as steps has to match the number of steps on the stack.
        if (!pushed)
            continue;
        ++steps;
        // now and then a look back: a few steps undone and redone change nothing
        if (steps % 50 == 0)
            step_bytes << Saved_Bytes(*document);
        // Five steps are there to undo, since this first happens at step 37. Because redo follows
        // in full, the next push finds nothing undone to drop, and the stack keeps its steps.
        if (steps % 37 == 0)
        {
            const QByteArray here = Saved_Bytes(*document);
            for (int back = 0; back < 5; ++back)
                stack->undo();
            for (int forward = 0; forward < 5; ++forward)
                stack->redo();
            QCOMPARE(Saved_Bytes(*document), here);
        }
    }
    // Holds because no edit of the loop passes a merge key and every step undone on the way was
    // redone.
    QCOMPARE(stack->count(), steps);
    // Guards the test itself: if most attempts were refused, the run would still pass below while
    // testing very little.
    QVERIFY2(steps > 300, qPrintable(QString::number(steps)));
    const TContent end = Content(*document);
    const QByteArray edited = Saved_Bytes(*document);
    QVERIFY(edited != loaded);

    // what was saved reads back as it stands
    const QString end_file = folder.filePath(QStringLiteral("end.strovel"));
    QVERIFY(document->Save(end_file));
    TBudgetDocument reread;
    QVERIFY2(reread.Load(end_file), qPrintable(reread.Last_Error()));
    // Compares the saved bytes and not the content, because the standard deviation set during the
    // run is not in the file and the document read back cannot have it.
    QCOMPARE(Saved_Bytes(reread), edited);

    // undone to the start: the loaded file, byte for byte, and the marks on the way
    int undone = 0;
    while (stack->canUndo())
    {
        stack->undo();
        ++undone;
        // The difference is the number of steps still applied. With 430 steps, for example, after
        // 280 undone there are 150 left and the bytes must equal entry 3. Zero is left out here
        // because the start is compared after the loop.
        if ((steps - undone) % 50 == 0 && steps - undone > 0)
            QCOMPARE(Saved_Bytes(*document), step_bytes.at((steps - undone) / 50));
    }
    // The stack was never marked clean during the run, so the clean state is still the empty
    // start.
    QVERIFY(stack->isClean());
    QVERIFY(Same(Content(*document), start));
    QCOMPARE(Saved_Bytes(*document), loaded);

    // redone to the end: the edited file
    while (stack->canRedo())
        stack->redo();
    QVERIFY(Same(Content(*document), end));
    QCOMPARE(Saved_Bytes(*document), edited);
}

// The guiless main sets up a core application without a window system, so the tests run where
// there is no display. The moc file is included after it because the class with Q_OBJECT is
// declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBudgetCommands)
#include "tst_budgetcommands.moc"
