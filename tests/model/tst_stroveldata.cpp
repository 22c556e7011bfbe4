/*
 * Exercises TBudgetData, a store of components that hold items and identifiers, by adding,
 * renaming, removing, updating and comparing entries and by calling it with indices out of range.
 * Most tests start from Fixture(), and their literal indices rely on its order: component 0 is G
 * with x at 0 and y at 1, and component 1 is the empty H. Test functions build their own store, so
 * no state passes from one to the next. The table-driven tests carry callables as row data, which
 * lets one short body run many edits, field changes or failing calls. Many checks compare whole
 * values with operator==, which equalitySeesEveryField() tests in turn.
 */
#include "stroveldata.h"
#include "testsupport.h"

#include <QDate>
#include <QtTest>

#include <functional>

namespace
{
// Copies the components in index order, so comparing two snapshots covers names, order, items and
// identifiers, not just the count.
std::vector<TComponent> Snapshot(const TBudgetData& store)
{
    std::vector<TComponent> components;
    for (int id = 0; id < store.Component_Count(); ++id)
        components.push_back(store.Component(id));
    return components;
}

// Fields are assigned by name, so the expected values in the tests don't depend on the order in
// which the struct declares them.
TReplacementItem Replacement(const QString& identifier, const QString& expression, bool use_default)
{
    TReplacementItem replacement;
    replacement.identifier = identifier;
    replacement.expression = expression;
    replacement.use_default = use_default;
    return replacement;
}

// Component G with items x, y (expressions "1.5", "2.5"), identifiers S1, S2,
// and an empty component H.
TBudgetData Fixture()
{
    // G has to be added before H, because the tests address them as components 0 and 1.
    TBudgetData store;
    store.Add_Component(QStringLiteral("G"));
    store.Add_Component(QStringLiteral("H"));
    store.Add_Item(QStringLiteral("G"), QStringLiteral("x"));
    store.Add_Item(QStringLiteral("G"), QStringLiteral("y"));
    // Item values are edited in a local copy and written back. Update_Item() finds its target by
    // name, so the name must stay as it was read; a changed name matches nothing, as the row
    // "update unknown item" shows.
    TComponentItem x = store.Item(0, 0);
    x.expression = QStringLiteral("1.5");
    store.Update_Item(0, x);
    TComponentItem y = store.Item(0, 1);
    y.expression = QStringLiteral("2.5");
    store.Update_Item(0, y);
    // Identifiers come after the expressions are set, because Add_Instance() gives each item a
    // replacement entry with the item's expression of that moment. Here x gets "1.5" for S1 and
    // S2, and y gets "2.5"; added earlier, the entries would hold the default "0.0000".
    store.Add_Instance(QStringLiteral("G"), QStringLiteral("S1"));
    store.Add_Instance(QStringLiteral("G"), QStringLiteral("S2"));
    return store;
}

using TEdit = std::function<bool(TBudgetData&)>;
using TChange = std::function<void(TComponent&)>;
using TCall = std::function<void(const TBudgetData&)>;
} // namespace

// Test table columns and QFETCH pass values through Qt's metatype system, which needs these
// declarations. They stand outside the anonymous namespace because the macro specialises a Qt
// template at global scope. The three aliases must keep different signatures, or two declarations
// would specialise the same type.
Q_DECLARE_METATYPE(TEdit)
Q_DECLARE_METATYPE(TChange)
Q_DECLARE_METATYPE(TCall)

class TestBudgetData : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these private slots in the order of declaration. A slot ending in _data isn't a
    // test itself: it fills the table for the slot with the same name before the suffix, which
    // then runs once per row. Rename such a pair together, or the test loses its rows.
    void newComponentDefaults();
    void namesAreCaseSensitive();
    void refusedEditsChangeNothing_data();
    void refusedEditsChangeNothing();
    void addItemFollowsIdentifiers();
    void addInstanceFollowsItems();
    void renameAndRemoveIdentifier();
    void removeInstancesErasesFirstMatches();
    void removeItems();
    void removingShiftsIndices();
    void renameItemAndComponent();
    void updateComponentAndItem();
    void updateInstance();
    void findItem();
    void clearComponents();
    void equalitySeesEveryField_data();
    void equalitySeesEveryField();
    void preconditions_data();
    void preconditions();
};

// Pins the values that a new component and a new item start with. The item has no replacement
// entries because its component has no identifiers yet.
void TestBudgetData::newComponentDefaults()
{
    TBudgetData store;
    QVERIFY(store.Add_Component(QStringLiteral("A")));
    // A duplicate name is refused by the return value, and the count below shows that no second
    // entry was made.
    QVERIFY(!store.Add_Component(QStringLiteral("A")));
    QCOMPARE(store.Component_Count(), 1);
    const TComponent a = store.Component(0);
    QCOMPARE(a.name, QStringLiteral("A"));
    QCOMPARE(a.mode, 0);
    // QCOMPARE allows doubles a small relative tolerance. Against 0.0 that tolerance vanishes, so
    // just a true zero passes here, while 0.01 below may differ by rounding.
    QCOMPARE(a.length, 0.0);
    QCOMPARE(a.expansion_coefficient, 0.01);
    QVERIFY(!a.export_equipment);
    QVERIFY(!a.limit_uncertainty_length);
    QVERIFY(a.items.empty());
    QVERIFY(a.instances.empty());

    QVERIFY(store.Add_Item(QStringLiteral("A"), QStringLiteral("i")));
    const TComponentItem item = store.Item(0, 0);
    QCOMPARE(item.name, QStringLiteral("i"));
    // The expression is text, so its four decimals count: "0" or "0.0" would fail.
    QCOMPARE(item.expression, QStringLiteral("0.0000"));
    QCOMPARE(item.distribution, 0);
    QCOMPARE(item.expression_type, 0);
    QCOMPARE(item.uncertainty_type, 1);
    QCOMPARE(item.sensitivity, 1.0);
    QVERIFY(item.replacement_items.empty());
}

// Names that differ in case are separate entries for components, items and identifiers alike, and
// a lookup without a match gives -1. If case were ignored, the second add of each pair would be
// refused.
void TestBudgetData::namesAreCaseSensitive()
{
    TBudgetData store;
    QVERIFY(store.Add_Component(QStringLiteral("a")));
    QVERIFY(store.Add_Component(QStringLiteral("A")));
    QCOMPARE(store.Component_Count(), 2);
    QCOMPARE(store.Component_Index(QStringLiteral("A")), 1);
    QCOMPARE(store.Component_Index(QStringLiteral("b")), -1);
    QVERIFY(store.Add_Item(QStringLiteral("a"), QStringLiteral("x")));
    QVERIFY(store.Add_Item(QStringLiteral("a"), QStringLiteral("X")));
    QCOMPARE(store.Item_Index(0, QStringLiteral("X")), 1);
    // The search stays within the given component: "x" exists in component 0, but component 1 has
    // no items.
    QCOMPARE(store.Item_Index(1, QStringLiteral("x")), -1);
    QVERIFY(store.Add_Instance(QStringLiteral("a"), QStringLiteral("s")));
    QVERIFY(store.Add_Instance(QStringLiteral("a"), QStringLiteral("S")));
    QCOMPARE(store.Instance_Index(0, QStringLiteral("S")), 1);
    QCOMPARE(store.Instance_Index(0, QStringLiteral("t")), -1);
}

// The rows hold edits that must return false on the store from Fixture(). The lambdas capture by
// value because they run after this function has returned, when references to g, h and none would
// dangle.
void TestBudgetData::refusedEditsChangeNothing_data()
{
    QTest::addColumn<TEdit>("edit");
    const QString g = QStringLiteral("G");
    const QString h = QStringLiteral("H");
    const QString none = QStringLiteral("none");

    QTest::newRow("add existing component")
        << TEdit([=](TBudgetData& s) { return s.Add_Component(g); });
    QTest::newRow("add empty component")
        << TEdit([](TBudgetData& s) { return s.Add_Component(QString()); });
    QTest::newRow("remove missing component")
        << TEdit([=](TBudgetData& s) { return s.Remove_Component(none); });
    // The present name counts as taken, so renaming a component to itself is a refusal and not a
    // successful no-op. Items behave the same way below.
    QTest::newRow("rename component to itself")
        << TEdit([=](TBudgetData& s) { return s.Rename_Component(g, g); });
    QTest::newRow("rename component to other")
        << TEdit([=](TBudgetData& s) { return s.Rename_Component(g, h); });
    // The new name is free, which leaves the unknown old name as the reason for the refusal.
    QTest::newRow("rename missing component")
        << TEdit([=](TBudgetData& s) { return s.Rename_Component(none, QStringLiteral("new")); });
    QTest::newRow("rename component to empty")
        << TEdit([=](TBudgetData& s) { return s.Rename_Component(g, QString()); });
    QTest::newRow("add item to missing")
        << TEdit([=](TBudgetData& s) { return s.Add_Item(none, QStringLiteral("z")); });
    QTest::newRow("add existing item")
        << TEdit([=](TBudgetData& s) { return s.Add_Item(g, QStringLiteral("y")); });
    QTest::newRow("add empty item")
        << TEdit([=](TBudgetData& s) { return s.Add_Item(g, QString()); });
    // The missing component causes the refusal. Unknown item names in an existing component are
    // skipped and the call succeeds, see removeItems().
    QTest::newRow("remove items of missing")
        << TEdit([=](TBudgetData& s) { return s.Remove_Items(none, {QStringLiteral("x")}); });
    QTest::newRow("rename item to other item") << TEdit(
        [=](TBudgetData& s) { return s.Rename_Item(g, QStringLiteral("x"), QStringLiteral("y")); });
    QTest::newRow("rename item to itself") << TEdit(
        [=](TBudgetData& s) { return s.Rename_Item(g, QStringLiteral("x"), QStringLiteral("x")); });
    QTest::newRow("rename missing item") << TEdit(
        [=](TBudgetData& s) { return s.Rename_Item(g, QStringLiteral("q"), QStringLiteral("z")); });
    QTest::newRow("rename item of missing")
        << TEdit([=](TBudgetData& s)
                 { return s.Rename_Item(none, QStringLiteral("x"), QStringLiteral("z")); });
    QTest::newRow("rename item to empty")
        << TEdit([=](TBudgetData& s) { return s.Rename_Item(g, QStringLiteral("x"), QString()); });
    QTest::newRow("add identifier to missing")
        << TEdit([=](TBudgetData& s) { return s.Add_Instance(none, QStringLiteral("S3")); });
    QTest::newRow("add existing identifier")
        << TEdit([=](TBudgetData& s) { return s.Add_Instance(g, QStringLiteral("S2")); });
    QTest::newRow("add empty identifier")
        << TEdit([=](TBudgetData& s) { return s.Add_Instance(g, QString()); });
    QTest::newRow("remove identifiers of missing")
        << TEdit([=](TBudgetData& s) { return s.Remove_Instances(none, {QStringLiteral("S1")}); });
    QTest::newRow("rename identifier of missing")
        << TEdit([=](TBudgetData& s)
                 { return s.Rename_Instance(none, QStringLiteral("S1"), QStringLiteral("S9")); });
    QTest::newRow("rename identifier to empty") << TEdit(
        [=](TBudgetData& s) { return s.Rename_Instance(g, QStringLiteral("S1"), QString()); });
    // The result of Update_Component() isn't examined: the lambda returns false itself to suit the
    // shared test body, so the snapshot comparison does the checking. The length 5.0 differs from
    // the 0.0 in the store, so a write to the wrong component would show.
    QTest::newRow("update unknown component") << TEdit(
        [=](TBudgetData& s)
        {
            TComponent c = s.Component(0);
            c.name = none;
            c.length = 5.0;
            s.Update_Component(c);
            return false;
        });
    // As above, the false is supplied by the lambda. The expression "7" differs from "1.5" and
    // "2.5", so a write to either item would be noticed.
    QTest::newRow("update unknown item") << TEdit(
        [=](TBudgetData& s)
        {
            TComponentItem item = s.Item(0, 0);
            item.name = none;
            item.expression = QStringLiteral("7");
            s.Update_Item(0, item);
            return false;
        });
}

// Runs one edit per row. The snapshot must be taken before the edit, since it is what reveals an
// edit that returns false after changing part of the data.
void TestBudgetData::refusedEditsChangeNothing()
{
    QFETCH(TEdit, edit);
    TBudgetData store = Fixture();
    const std::vector<TComponent> before = Snapshot(store);
    QVERIFY(!edit(store));
    QVERIFY(Snapshot(store) == before);
}

// A new item receives one replacement entry per existing identifier, in the identifiers' order,
// with the item's starting expression and the default flag set. The item z lands at index 2,
// behind x and y.
void TestBudgetData::addItemFollowsIdentifiers()
{
    TBudgetData store = Fixture();
    QVERIFY(store.Add_Item(QStringLiteral("G"), QStringLiteral("z")));
    const TComponentItem z = store.Item(0, 2);
    const std::vector<TReplacementItem> expected{
        Replacement(QStringLiteral("S1"), QStringLiteral("0.0000"), true),
        Replacement(QStringLiteral("S2"), QStringLiteral("0.0000"), true)};
    QVERIFY(z.replacement_items == expected);
}

void TestBudgetData::addInstanceFollowsItems()
{
    TBudgetData store = Fixture();
    // The name is left unset on purpose: Update_Instance() then writes the length and coefficient
    // to the component itself, and identifiers added later take them over.
    TComponentIdentifier defaults;
    defaults.length = 250.0;
    defaults.expansion_coefficient = 0.0115;
    store.Update_Instance(0, defaults);

    // Both dates of a new identifier are expected to be the current day in Qt::TextDate form, so
    // the expected text is built the same way.
    const QString today = QDate::currentDate().toString(Qt::TextDate);
    QVERIFY(store.Add_Instance(QStringLiteral("G"), QStringLiteral("S3")));
    const TComponent g = store.Component(0);
    QCOMPARE(g.instances.size(), std::size_t(3));
    const TComponentIdentifier s3 = g.instances[2];
    QCOMPARE(s3.name, QStringLiteral("S3"));
    QCOMPARE(s3.length, 250.0);
    QCOMPARE(s3.expansion_coefficient, 0.0115);
    QCOMPARE(s3.calibration_date, today);
    QCOMPARE(s3.calibration_due_date, today);
    // the earlier identifiers kept the component's values of their own time
    QCOMPARE(g.instances[0].length, 0.0);

    // The new entry goes to the end of each item's list and copies that item's own expression,
    // "1.5" for x and "2.5" for y, not the "0.0000" of a fresh item.
    QVERIFY(g.items[0].replacement_items.back() ==
            Replacement(QStringLiteral("S3"), QStringLiteral("1.5"), true));
    QVERIFY(g.items[1].replacement_items.back() ==
            Replacement(QStringLiteral("S3"), QStringLiteral("2.5"), true));
    QCOMPARE(g.items[0].replacement_items[0].identifier, QStringLiteral("S1"));
    QCOMPARE(g.items[0].replacement_items[1].identifier, QStringLiteral("S2"));
    QCOMPARE(g.items[0].replacement_items.size(), std::size_t(3));
}

// An identifier's name is stored in the component's list and again in the replacement list of each
// item. Renaming and removing must change both, or an item would keep an entry for an identifier
// that no longer exists. Renaming also keeps the position: S9 takes the place of S1, ahead of S2.
void TestBudgetData::renameAndRemoveIdentifier()
{
    TBudgetData store = Fixture();
    QVERIFY(store.Rename_Instance(QStringLiteral("G"), QStringLiteral("S1"), QStringLiteral("S9")));
    QCOMPARE(store.Instance_Name(0, 0), QStringLiteral("S9"));
    for (const TComponentItem& item : store.Component(0).items)
    {
        QCOMPARE(item.replacement_items.size(), std::size_t(2));
        QCOMPARE(item.replacement_items[0].identifier, QStringLiteral("S9"));
        QCOMPARE(item.replacement_items[1].identifier, QStringLiteral("S2"));
    }
    // a name that matches nothing finds the component and changes nothing
    const std::vector<TComponent> before = Snapshot(store);
    // S1 is already called S9 here, so nothing matches, yet the call returns true because the
    // component exists.
    QVERIFY(store.Rename_Instance(QStringLiteral("G"), QStringLiteral("S1"), QStringLiteral("S7")));
    QVERIFY(Snapshot(store) == before);

    QVERIFY(store.Remove_Instances(QStringLiteral("G"), {QStringLiteral("S9")}));
    const TComponent g = store.Component(0);
    QCOMPARE(g.instances.size(), std::size_t(1));
    QCOMPARE(g.instances[0].name, QStringLiteral("S2"));
    for (const TComponentItem& item : g.items)
    {
        QCOMPARE(item.replacement_items.size(), std::size_t(1));
        QCOMPARE(item.replacement_items[0].identifier, QStringLiteral("S2"));
    }
}

void TestBudgetData::removeInstancesErasesFirstMatches()
{
    TBudgetData store = Fixture();
    // Replacement lists set by the caller may hold duplicates; each name removes one.
    TComponentItem x = store.Item(0, 0);
    x.replacement_items = {Replacement(QStringLiteral("S2"), QStringLiteral("a"), false),
                           Replacement(QStringLiteral("S1"), QStringLiteral("b"), false),
                           Replacement(QStringLiteral("S2"), QStringLiteral("c"), false)};
    // The caller's list is stored as given, without being matched against the identifiers S1 and
    // S2.
    store.Update_Item(0, x);
    QVERIFY(store.Add_Instance(QStringLiteral("G"), QStringLiteral("S3")));

    // The list of x is now S2 "a", S1 "b", S2 "c", S3. Removing S2 takes out "a" alone, removing
    // S3 takes out the last entry, and the unknown name is passed over, which leaves "b" and "c".
    // The list of y goes from S1, S2, S3 to S1.
    QVERIFY(store.Remove_Instances(QStringLiteral("G"), {QStringLiteral("S2"), QStringLiteral("S3"),
                                                         QStringLiteral("missing")}));
    const TComponent g = store.Component(0);
    QCOMPARE(g.instances.size(), std::size_t(1));
    QCOMPARE(g.instances[0].name, QStringLiteral("S1"));
    const std::vector<TReplacementItem> expected_x{
        Replacement(QStringLiteral("S1"), QStringLiteral("b"), false),
        Replacement(QStringLiteral("S2"), QStringLiteral("c"), false)};
    QVERIFY(g.items[0].replacement_items == expected_x);
    QCOMPARE(g.items[1].replacement_items.size(), std::size_t(1));
    QCOMPARE(g.items[1].replacement_items[0].identifier, QStringLiteral("S1"));
}

void TestBudgetData::removeItems()
{
    TBudgetData store = Fixture();
    QVERIFY(store.Add_Item(QStringLiteral("G"), QStringLiteral("z")));
    // The unknown "q" neither stops the removal of the other names nor makes the call fail. From
    // x, y, z just y remains, and it moves to index 0.
    QVERIFY(store.Remove_Items(QStringLiteral("G"),
                               {QStringLiteral("q"), QStringLiteral("x"), QStringLiteral("z")}));
    QCOMPARE(store.Item_Count(0), 1);
    QCOMPARE(store.Item_Name(0, 0), QStringLiteral("y"));
    // An existing component is enough for success, even when it has no items or the list of names
    // is empty.
    QVERIFY(store.Remove_Items(QStringLiteral("H"), {QStringLiteral("x")}));
    QVERIFY(store.Remove_Items(QStringLiteral("G"), {}));
    QCOMPARE(store.Item_Count(0), 1);
}

// An index is a position, not a lasting id. Removing B from A, B, C, D moves C from 2 to 1 and D
// from 3 to 2, so an index kept across a removal may point to a different component.
void TestBudgetData::removingShiftsIndices()
{
    TBudgetData store;
    for (const char* name : {"A", "B", "C", "D"})
        store.Add_Component(QString::fromLatin1(name));
    QVERIFY(store.Remove_Component(QStringLiteral("B")));
    QCOMPARE(store.Component_Count(), 3);
    QCOMPARE(store.Component_Name(0), QStringLiteral("A"));
    QCOMPARE(store.Component_Name(1), QStringLiteral("C"));
    QCOMPARE(store.Component_Index(QStringLiteral("D")), 2);
    QVERIFY(!store.Remove_Component(QStringLiteral("B")));
}

// A rename changes the name in place: the index, the expression and the replacement entries of the
// item survive, and so do the items of a renamed component.
void TestBudgetData::renameItemAndComponent()
{
    TBudgetData store = Fixture();
    QVERIFY(store.Rename_Item(QStringLiteral("G"), QStringLiteral("x"), QStringLiteral("w")));
    QCOMPARE(store.Item_Name(0, 0), QStringLiteral("w"));
    QCOMPARE(store.Item(0, 0).expression, QStringLiteral("1.5"));
    QCOMPARE(store.Item(0, 0).replacement_items.size(), std::size_t(2));

    QVERIFY(store.Rename_Component(QStringLiteral("G"), QStringLiteral("K")));
    QCOMPARE(store.Component_Index(QStringLiteral("G")), -1);
    QCOMPARE(store.Component_Index(QStringLiteral("K")), 0);
    QCOMPARE(store.Item_Count(0), 2);
}

void TestBudgetData::updateComponentAndItem()
{
    TBudgetData store = Fixture();
    // Update_Component() finds its target by name and replaces the whole value. H takes over items
    // whose replacement entries name S1 and S2, which H itself doesn't have, and they must be
    // stored unchanged. Comparing G with a newly built one shows that the neighbour wasn't
    // touched.
    TComponent h = store.Component(1);
    h.mode = 1;
    h.length = 300.0;
    h.expansion_coefficient = 0.0023;
    h.export_equipment = true;
    h.limit_uncertainty_length = true;
    h.items = store.Component(0).items;
    store.Update_Component(h);
    QVERIFY(store.Component(1) == h);
    QVERIFY(store.Component(0) == Fixture().Component(0));

    TComponentItem y = store.Item(0, 1);
    y.distribution = 4;
    y.expression_type = 3;
    y.uncertainty_type = 0;
    y.sensitivity = -2.0;
    // "other" is no identifier of G; the entry is still expected back exactly as it was written.
    y.replacement_items = {Replacement(QStringLiteral("other"), QStringLiteral("9"), false)};
    store.Update_Item(0, y);
    QVERIFY(store.Item(0, 1) == y);
    QVERIFY(store.Item(0, 0) == Fixture().Item(0, 0));
}

// Update_Instance() has two targets, chosen by the name in the value passed. A name such as S2
// selects that identifier and leaves the component's own length and coefficient alone; an unset
// name selects the component and leaves the identifiers alone.
void TestBudgetData::updateInstance()
{
    TBudgetData store = Fixture();
    TComponentIdentifier s2 = store.Instance(0, 1);
    s2.calibration_date = QStringLiteral("Mon Jan 5 2026");
    s2.calibration_due_date = QStringLiteral("Tue Jan 5 2027");
    s2.length = 125.0;
    s2.expansion_coefficient = 0.0185;
    store.Update_Instance(0, s2);
    QVERIFY(store.Instance(0, 1) == s2);
    QCOMPARE(store.Component(0).length, 0.0);
    QCOMPARE(store.Component(0).expansion_coefficient, 0.01);

    // With no name, the length and coefficient go to the component, and the calibration date is
    // dropped. S1 is copied before the call so that it can be compared afterwards.
    TComponentIdentifier defaults;
    defaults.calibration_date = QStringLiteral("ignored");
    defaults.length = 600.0;
    defaults.expansion_coefficient = 0.0115;
    const TComponentIdentifier s1 = store.Instance(0, 0);
    store.Update_Instance(0, defaults);
    const TComponent g = store.Component(0);
    QCOMPARE(g.length, 600.0);
    QCOMPARE(g.expansion_coefficient, 0.0115);
    QVERIFY(g.instances[0] == s1);
    QVERIFY(g.instances[1] == s2);
}

// Looking up by names must give the same item as the indices 0 and 1. Unknown names are a violated
// precondition here, not an empty result, see preconditions_data().
void TestBudgetData::findItem()
{
    const TBudgetData store = Fixture();
    QVERIFY(store.Find_Item(QStringLiteral("G"), QStringLiteral("y")) == store.Item(0, 1));
}

void TestBudgetData::clearComponents()
{
    TBudgetData store = Fixture();
    // The copy must own its data: clearing the original leaves both components in the copy.
    // Afterwards the name G is free again in the cleared store.
    TBudgetData copy = store;
    store.Clear_Components();
    QCOMPARE(store.Component_Count(), 0);
    QCOMPARE(copy.Component_Count(), 2);
    QVERIFY(store.Add_Component(QStringLiteral("G")));
}

// The rows change one thing each in component G and must make it unequal to the original. A new
// value has to differ from what Fixture() yields, for example uncertainty_type from 1 to 0 or
// use_default from true to false; otherwise the row would fail although the comparison works. A
// field added to these types needs a row here.
void TestBudgetData::equalitySeesEveryField_data()
{
    QTest::addColumn<TChange>("change");
    QTest::newRow("name") << TChange([](TComponent& c) { c.name += QLatin1Char('x'); });
    QTest::newRow("mode") << TChange([](TComponent& c) { c.mode = 1; });
    QTest::newRow("length") << TChange([](TComponent& c) { c.length = 1.0; });
    QTest::newRow("cte") << TChange([](TComponent& c) { c.expansion_coefficient = 0.02; });
    QTest::newRow("export") << TChange([](TComponent& c) { c.export_equipment = true; });
    QTest::newRow("limit") << TChange([](TComponent& c) { c.limit_uncertainty_length = true; });
    QTest::newRow("item name") << TChange([](TComponent& c)
                                          { c.items[0].name = QStringLiteral("q"); });
    QTest::newRow("item expression")
        << TChange([](TComponent& c) { c.items[0].expression = QStringLiteral("3"); });
    QTest::newRow("item distribution")
        << TChange([](TComponent& c) { c.items[0].distribution = 2; });
    QTest::newRow("item type") << TChange([](TComponent& c) { c.items[0].expression_type = 2; });
    QTest::newRow("item uncertainty")
        << TChange([](TComponent& c) { c.items[0].uncertainty_type = 0; });
    QTest::newRow("item sensitivity")
        << TChange([](TComponent& c) { c.items[0].sensitivity = 3.0; });
    QTest::newRow("replacement id") << TChange(
        [](TComponent& c) { c.items[0].replacement_items[0].identifier = QStringLiteral("q"); });
    QTest::newRow("replacement expr") << TChange(
        [](TComponent& c) { c.items[0].replacement_items[0].expression = QStringLiteral("q"); });
    QTest::newRow("replacement flag")
        << TChange([](TComponent& c) { c.items[0].replacement_items[0].use_default = false; });
    // The shorter list matches the original in its remaining entry, so this row depends on the
    // sizes being compared.
    QTest::newRow("replacement count")
        << TChange([](TComponent& c) { c.items[0].replacement_items.pop_back(); });
    QTest::newRow("identifier name")
        << TChange([](TComponent& c) { c.instances[0].name = QStringLiteral("q"); });
    QTest::newRow("calibration") << TChange(
        [](TComponent& c) { c.instances[0].calibration_date = QStringLiteral("q"); });
    QTest::newRow("due") << TChange([](TComponent& c)
                                    { c.instances[0].calibration_due_date = QStringLiteral("q"); });
    QTest::newRow("identifier length")
        << TChange([](TComponent& c) { c.instances[0].length = 9.0; });
    QTest::newRow("identifier cte")
        << TChange([](TComponent& c) { c.instances[0].expansion_coefficient = 9.0; });
    // The same two items in another order must count as a difference, since items are addressed by
    // position.
    QTest::newRow("item order") << TChange([](TComponent& c)
                                           { std::swap(c.items[0], c.items[1]); });
}

void TestBudgetData::equalitySeesEveryField()
{
    QFETCH(TChange, change);
    const TComponent original = Fixture().Component(0);
    TComponent changed = original;
    // Checked before the change, so that an operator== that reports everything as different can't
    // pass the test.
    QVERIFY(changed == original);
    change(changed);
    QVERIFY(!(changed == original));
}

// The rows pair a call with the text of the condition it must violate. That text has to match the
// source of the check in the store character for character, so rewording a check or renaming its
// variables means changing the strings here. The cast to unsigned lets one comparison cover both
// ends: -1 becomes a huge number and fails just like an index past the end.
void TestBudgetData::preconditions_data()
{
    QTest::addColumn<TCall>("call");
    QTest::addColumn<QString>("condition");
    const QString component =
        QStringLiteral("static_cast<unsigned int>(index) < d_components.size()");
    const QString component_id =
        QStringLiteral("static_cast<unsigned int>(component_id) < d_components.size()");
    const QString item = QStringLiteral(
        "static_cast<unsigned int>(index) < d_components[component_id].items.size()");
    const QString instance = QStringLiteral(
        "static_cast<unsigned int>(index) < d_components[component_id].instances.size()");

    QTest::newRow("Component_Name -1")
        << TCall([](const TBudgetData& s) { s.Component_Name(-1); }) << component;
    // The store holds two components, so 2 is the first invalid index.
    QTest::newRow("Component past end")
        << TCall([](const TBudgetData& s) { s.Component(2); }) << component;
    QTest::newRow("Item_Count") << TCall([](const TBudgetData& s) { s.Item_Count(2); })
                                << component_id;
    QTest::newRow("Item_Index") << TCall([](const TBudgetData& s)
                                         { s.Item_Index(-1, QStringLiteral("x")); })
                                << component_id;
    // The component must be checked before the item, because the item's condition itself reads
    // d_components[component_id].
    QTest::newRow("Item_Name component")
        << TCall([](const TBudgetData& s) { s.Item_Name(5, 0); }) << component_id;
    QTest::newRow("Item_Name index")
        << TCall([](const TBudgetData& s) { s.Item_Name(0, 2); }) << item;
    QTest::newRow("Item index -1") << TCall([](const TBudgetData& s) { s.Item(0, -1); }) << item;
    // H has no items, so even index 0 is out of range.
    QTest::newRow("Item of empty") << TCall([](const TBudgetData& s) { s.Item(1, 0); }) << item;
    QTest::newRow("Instance_Count")
        << TCall([](const TBudgetData& s) { s.Instance_Count(-1); }) << component_id;
    QTest::newRow("Instance_Index")
        << TCall([](const TBudgetData& s) { s.Instance_Index(2, QStringLiteral("S1")); })
        << component_id;
    QTest::newRow("Instance_Name index")
        << TCall([](const TBudgetData& s) { s.Instance_Name(0, 2); }) << instance;
    QTest::newRow("Instance index -1")
        << TCall([](const TBudgetData& s) { s.Instance(0, -1); }) << instance;
    QTest::newRow("Instance component")
        << TCall([](const TBudgetData& s) { s.Instance(-1, 0); }) << component_id;
    // An unknown component name must end in the component check, in line with Component_Index()
    // returning -1 for it. In the next row the component exists, so the failure moves on to the
    // item check.
    QTest::newRow("Find_Item component")
        << TCall([](const TBudgetData& s)
                 { s.Find_Item(QStringLiteral("none"), QStringLiteral("x")); })
        << component_id;
    QTest::newRow("Find_Item item")
        << TCall([](const TBudgetData& s)
                 { s.Find_Item(QStringLiteral("G"), QStringLiteral("none")); })
        << item;
    QTest::newRow("Update_Item") << TCall(
                                        [](const TBudgetData& s)
                                        {
                                            // The rows receive a const store, so a modifying call
                                            // has to work on a copy.
                                            TBudgetData c = s;
                                            c.Update_Item(2, TComponentItem());
                                        })
                                 << component_id;
    // The identifier has no name, so this also shows that the index is checked when the
    // component's own values are the target.
    QTest::newRow("Update_Instance") << TCall(
                                            [](const TBudgetData& s)
                                            {
                                                TBudgetData c = s;
                                                c.Update_Instance(-1, TComponentIdentifier());
                                            })
                                     << component_id;
}

void TestBudgetData::preconditions()
{
    QFETCH(TCall, call);
    QFETCH(QString, condition);
    const TBudgetData store = Fixture();
    // The call is wrapped in a lambda so that it runs inside Violated_Precondition() and not
    // before it. Comparing the text, not just the fact of a failure, shows which check stopped the
    // call.
    QCOMPARE(Test_Support::Violated_Precondition([&]() { call(store); }), condition);
}

// The guiless variant creates a QCoreApplication, so the test needs no display. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBudgetData)
#include "tst_stroveldata.moc"
