/*
 * Qt Test suite for TBudget, the model that stores components, their items, per-identifier
 * replacements and named variables, and turns item expressions into uncertainty contributions.
 * Nearly every test builds its own TBudget, mostly through the Add_Component helper, so no state
 * passes from one test or data row to the next. Records are read out as copies, changed, and
 * written back through the Update calls before the budget is queried. The first tests cover names,
 * parsers and divisors, the middle ones cover lookup and the choice between default and
 * replacement expressions, and the later ones check the evaluated numbers, the precondition checks
 * and record equality.
 */
#include "strovel.h"
#include "testsupport.h"

#include <QtTest>

#include <cmath>
#include <functional>

namespace
{
using TCall = std::function<void(TBudget&)>;

// Adds a component with one item per (name, expression, type) and returns its id.
int Add_Component(TBudget& budget, const QString& name, int mode,
                  const QList<QStringList>& items = {})
{
    // The component is added by name only, so its mode has to be set on a copy and written back.
    // This happens before the first item is added, so the item-less copy is not stored over the
    // items later.
    budget.Add_Component(name);
    const int id = budget.Component_Index(name);
    TComponent component = budget.Component(id);
    component.mode = mode;
    budget.Update_Component(component);
    for (const QStringList& fields : items)
    {
        // An item also starts with just its name; the other fields go in through a second read and
        // write. Fields may be left out: QStringList::value returns an empty string past the end,
        // so {"x"} gives an empty expression, and toInt on the empty string gives type 0, Constant
        // Linear.
        budget.Add_Item(name, fields.value(0));
        TComponentItem item = budget.Find_Item(name, fields.value(0));
        item.expression = fields.value(1);
        item.expression_type = fields.value(2).toInt();
        budget.Update_Item(id, item);
    }
    return id;
}
} // namespace

// Needed before TCall can be a test data column or be fetched with QFETCH. The macro specialises a
// Qt template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(TCall)

class TestBudget : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in this order and pairs each slot with the one of the same
    // name plus _data, which fills its table and is not run as a test itself. Renaming one of a
    // pair without the other leaves the test without its rows.
    void enumerationNames_data();
    void enumerationNames();
    void enumerationParsers_data();
    void enumerationParsers();
    void divisors_data();
    void divisors();
    void expressionTypeClasses();
    void nameLists();
    void identifyGroupItem_data();
    void identifyGroupItem();
    void expressionResolution();
    void setExpression();
    void lengthAndExpansionCoefficient();
    void evaluateItem_data();
    void evaluateItem();
    void evaluateItemUsesVariablesAndIdentifier();
    void evaluateGroupItem_data();
    void evaluateGroupItem();
    void requiredOutParameters_data();
    void requiredOutParameters();
    void recordEquality();
};

void TestBudget::enumerationNames_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");

    // These rows are generated from the list itself, so they check that Distribution_Name and
    // Distribution_Names agree index by index. The literal names and their order are pinned down
    // in nameLists.
    const QStringList distributions = TBudget::Distribution_Names();
    for (int value = 0; value < distributions.size(); ++value)
        QTest::addRow("distribution %d", value) << "distribution" << value << distributions[value];
    // Values just outside the range, -1 and 5, fall back to the name of value 0 instead of
    // failing. The type, uncertainty and mode rows below expect the same fallback, for example
    // type 4 gives "Constant Linear".
    QTest::newRow("distribution -1") << "distribution" << -1 << "Normal";
    QTest::newRow("distribution 5") << "distribution" << 5 << "Normal";
    QTest::newRow("type 0") << "type" << 0 << "Constant Linear";
    QTest::newRow("type 1") << "type" << 1 << "Constant Temperature";
    QTest::newRow("type 2") << "type" << 2 << "Length Dependent Linear";
    QTest::newRow("type 3") << "type" << 3 << "Length Dependent Temperature";
    QTest::newRow("type 4") << "type" << 4 << "Constant Linear";
    QTest::newRow("type -1") << "type" << -1 << "Constant Linear";
    QTest::newRow("uncertainty 0") << "uncertainty" << 0 << "Type A";
    QTest::newRow("uncertainty 1") << "uncertainty" << 1 << "Type B";
    QTest::newRow("uncertainty 2") << "uncertainty" << 2 << "Type A";
    QTest::newRow("mode 0") << "mode" << 0 << "Sum";
    QTest::newRow("mode 1") << "mode" << 1 << "Individual";
    QTest::newRow("mode 2") << "mode" << 2 << "Sum";
    QTest::newRow("flag false") << "flag" << 0 << "No";
    QTest::newRow("flag true") << "flag" << 1 << "Yes";
}

void TestBudget::enumerationNames()
{
    QFETCH(QString, kind);
    QFETCH(int, value);
    QFETCH(QString, text);
    // One table serves five lookup functions, with kind choosing the function. The last branch
    // takes the flag rows, where the integer is reduced to a bool first.
    QString name;
    if (kind == QLatin1String("distribution"))
        name = TBudget::Distribution_Name(value);
    else if (kind == QLatin1String("type"))
        name = TBudget::Expression_Type_Name(value);
    else if (kind == QLatin1String("uncertainty"))
        name = TBudget::Uncertainty_Type_Name(value);
    else if (kind == QLatin1String("mode"))
        name = TBudget::Mode_Name(value);
    else
        name = TBudget::Flag_Name(value != 0);
    QCOMPARE(name, text);
}

void TestBudget::enumerationParsers_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");

    // The texts here must match a name exactly. Anything else gives 0, which is also the value of
    // the first name, so a caller cannot tell "Normal" from an unrecognised text by the result.
    QTest::newRow("Normal") << "distribution"
                            << "Normal" << 0;
    QTest::newRow("Rectangular") << "distribution"
                                 << "Rectangular" << 1;
    QTest::newRow("Triangular") << "distribution"
                                << "Triangular" << 2;
    QTest::newRow("U") << "distribution"
                       << "U" << 3;
    QTest::newRow("Step") << "distribution"
                          << "Step" << 4;
    // Matching is case sensitive: "rectangular" gives 0 and not 1, and "u" gives 0 and not 3.
    QTest::newRow("rectangular") << "distribution"
                                 << "rectangular" << 0;
    QTest::newRow("u") << "distribution"
                       << "u" << 0;
    // Blanks are not trimmed, so "Step " is not recognised as 4.
    QTest::newRow("Step with blank") << "distribution"
                                     << "Step " << 0;
    // A number written as text is not taken as the enumeration value; "1" gives 0, not
    // Rectangular.
    QTest::newRow("distribution number") << "distribution"
                                         << "1" << 0;
    QTest::newRow("Constant Linear") << "type"
                                     << "Constant Linear" << 0;
    QTest::newRow("Constant Temperature") << "type"
                                          << "Constant Temperature" << 1;
    QTest::newRow("Length Dependent Linear") << "type"
                                             << "Length Dependent Linear" << 2;
    QTest::newRow("Length Dependent Temperature") << "type"
                                                  << "Length Dependent Temperature" << 3;
    QTest::newRow("length dependent linear") << "type"
                                             << "length dependent linear" << 0;
    QTest::newRow("empty type") << "type"
                                << "" << 0;
    QTest::newRow("Type A") << "uncertainty"
                            << "Type A" << 0;
    QTest::newRow("Type B") << "uncertainty"
                            << "Type B" << 1;
    QTest::newRow("type b") << "uncertainty"
                            << "type b" << 0;
    QTest::newRow("B") << "uncertainty"
                       << "B" << 0;
    QTest::newRow("Sum") << "mode"
                         << "Sum" << 0;
    QTest::newRow("Individual") << "mode"
                                << "Individual" << 1;
    QTest::newRow("individual") << "mode"
                                << "individual" << 0;
    QTest::newRow("Yes") << "flag"
                         << "Yes" << 1;
    QTest::newRow("No") << "flag"
                        << "No" << 0;
    // Only the exact text "Yes" turns the flag on in these rows; "yes" and "true" both read as
    // false.
    QTest::newRow("yes") << "flag"
                         << "yes" << 0;
    QTest::newRow("true") << "flag"
                          << "true" << 0;
}

void TestBudget::enumerationParsers()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(int, value);
    // No row expects -1, so this starting value cannot be mistaken for a parsed result.
    int parsed = -1;
    if (kind == QLatin1String("distribution"))
        parsed = TBudget::Distribution(text);
    else if (kind == QLatin1String("type"))
        parsed = TBudget::Expression_Type(text);
    else if (kind == QLatin1String("uncertainty"))
        parsed = TBudget::Uncertainty_Type(text);
    else if (kind == QLatin1String("mode"))
        parsed = TBudget::Mode(text);
    else
        parsed = TBudget::Flag(text) ? 1 : 0;
    QCOMPARE(parsed, value);
}

void TestBudget::divisors_data()
{
    // The divisors are the square roots of 3, 6, 2 and 12 for Rectangular, Triangular, U and Step.
    // Normal divides by 1, and so does a distribution outside 0 to 4, which leaves the value
    // unscaled.
    QTest::addColumn<int>("distribution");
    QTest::addColumn<double>("divisor");
    QTest::newRow("Normal") << 0 << 1.0;
    QTest::newRow("Rectangular") << 1 << 1.732050807568877;
    QTest::newRow("Triangular") << 2 << 2.449489742783178;
    QTest::newRow("U") << 3 << 1.414213562373095;
    QTest::newRow("Step") << 4 << 3.46410161513775;
    QTest::newRow("-1") << -1 << 1.0;
    QTest::newRow("5") << 5 << 1.0;
}

void TestBudget::divisors()
{
    // The comparison below uses == inside QVERIFY because QCOMPARE on doubles accepts a relative
    // difference of about 1e-12. It would not notice a constant being replaced by a computed root,
    // which differs only around the fifteenth digit.
    QFETCH(int, distribution);
    QFETCH(double, divisor);
    // Exact: the stored constants, not computed roots (sqrt(12) differs in the last digits).
    QVERIFY(TBudget::Divisor(distribution) == divisor);
}

void TestBudget::expressionTypeClasses()
{
    // The two questions are independent, and the four types cover each combination: 0 is neither,
    // 1 is temperature only, 2 is length dependent only and 3 is both.
    QVERIFY(!TBudget::Is_Length_Dependent(0));
    QVERIFY(!TBudget::Is_Length_Dependent(1));
    QVERIFY(TBudget::Is_Length_Dependent(2));
    QVERIFY(TBudget::Is_Length_Dependent(3));
    QVERIFY(!TBudget::Is_Temperature(0));
    QVERIFY(TBudget::Is_Temperature(1));
    QVERIFY(!TBudget::Is_Temperature(2));
    QVERIFY(TBudget::Is_Temperature(3));
}

void TestBudget::nameLists()
{
    TBudget budget;
    // A budget without components gives empty lists, not an error.
    QVERIFY(budget.Component_Names().isEmpty());
    QVERIFY(budget.Group_Item_Names().isEmpty());

    // The three components cover the cases for group items: a Sum component with an item, an
    // Individual one with two items, and an Individual one with none.
    Add_Component(budget, QStringLiteral("A"), MODE_SUM, {{QStringLiteral("i")}});
    Add_Component(budget, QStringLiteral("B"), MODE_INDIVIDUAL,
                  {{QStringLiteral("x")}, {QStringLiteral("y")}});
    Add_Component(budget, QStringLiteral("C"), MODE_INDIVIDUAL);
    // S1 is added before S0 so that the expected list below shows insertion order, not sorted
    // order.
    budget.Add_Instance(QStringLiteral("B"), QStringLiteral("S1"));
    budget.Add_Instance(QStringLiteral("B"), QStringLiteral("S0"));

    QCOMPARE(budget.Component_Names(),
             QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    QCOMPARE(budget.Item_Names(QStringLiteral("B")),
             QStringList({QStringLiteral("x"), QStringLiteral("y")}));
    // Component names are compared with case, so "b" does not find B and yields an empty list.
    QVERIFY(budget.Item_Names(QStringLiteral("b")).isEmpty());
    QCOMPARE(budget.Identifier_Names(QStringLiteral("B")),
             QStringList({QStringLiteral("S1"), QStringLiteral("S0")}));
    // A component without instances and a component that does not exist give the same empty list.
    QVERIFY(budget.Identifier_Names(QStringLiteral("A")).isEmpty());
    QVERIFY(budget.Identifier_Names(QStringLiteral("none")).isEmpty());
    // A Sum component is offered as a whole under its own name, while an Individual one is offered
    // once per item as "component - item". C is Individual and has no items, so it adds no entry.
    QCOMPARE(budget.Group_Item_Names(),
             QStringList({QStringLiteral("A"), QStringLiteral("B - x"), QStringLiteral("B - y")}));
    QCOMPARE(
        TBudget::Distribution_Names(),
        QStringList({QStringLiteral("Normal"), QStringLiteral("Rectangular"),
                     QStringLiteral("Triangular"), QStringLiteral("U"), QStringLiteral("Step")}));
    QCOMPARE(TBudget::Uncertainty_Type_Names(),
             QStringList({QStringLiteral("Type A"), QStringLiteral("Type B")}));
}

void TestBudget::identifyGroupItem_data()
{
    QTest::addColumn<QString>("group_item");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("item");

    // A Sum component is identified by its bare name and reports an empty item name, which tells
    // the caller that the whole component is meant.
    QTest::newRow("sum by name") << "A" << true << "A"
                                 << "";
    QTest::newRow("individual item") << "B - y" << true << "B"
                                     << "y";
    // The mode decides which form is accepted. An Individual component cannot be addressed by its
    // bare name, and a Sum component cannot be addressed through one of its items, as the next row
    // shows.
    QTest::newRow("individual bare name") << "B" << false << ""
                                          << "";
    QTest::newRow("sum item text") << "A - i" << false << ""
                                   << "";
    QTest::newRow("unknown item") << "B - z" << false << ""
                                  << "";
    QTest::newRow("case differs") << "b - y" << false << ""
                                  << "";
    // The separator is a hyphen with one blank on each side, so "B-y" does not match item y of B.
    QTest::newRow("separator without blanks") << "B-y" << false << ""
                                              << "";
    QTest::newRow("empty") << "" << false << ""
                           << "";
    // "P - Q - R" is both P's item "Q - R" and "P - Q"'s item R; P comes first.
    QTest::newRow("ambiguous, first wins") << "P - Q - R" << true << "P"
                                           << "Q - R";
}

void TestBudget::identifyGroupItem()
{
    QFETCH(QString, group_item);
    QFETCH(bool, found);
    QFETCH(QString, component);
    QFETCH(QString, item);

    TBudget budget;
    Add_Component(budget, QStringLiteral("A"), MODE_SUM, {{QStringLiteral("i")}});
    Add_Component(budget, QStringLiteral("B"), MODE_INDIVIDUAL,
                  {{QStringLiteral("x")}, {QStringLiteral("y")}});
    // P has to be added before "P - Q". Both can produce the text "P - Q - R", and the component
    // that comes first in the budget wins.
    Add_Component(budget, QStringLiteral("P"), MODE_INDIVIDUAL, {{QStringLiteral("Q - R")}});
    Add_Component(budget, QStringLiteral("P - Q"), MODE_INDIVIDUAL, {{QStringLiteral("R")}});

    // The names start with a text that no row expects, so a successful call has to write both of
    // them. For "A" this proves that the item name is really cleared to empty.
    QString component_name = QStringLiteral("stale");
    QString item_name = QStringLiteral("stale");
    QCOMPARE(budget.Identify_Group_Item(group_item, &component_name, &item_name), found);
    // After a failed lookup the contents of the two names are left untested, so callers should
    // rely on the return value alone.
    if (found)
    {
        QCOMPARE(component_name, component);
        QCOMPARE(item_name, item);
    }
}

void TestBudget::expressionResolution()
{
    TBudget budget;
    Add_Component(budget, QStringLiteral("G"), MODE_SUM,
                  {{QStringLiteral("x"), QStringLiteral("1.0")}});
    budget.Add_Instance(QStringLiteral("G"), QStringLiteral("S1"));
    // The item is read only after the instance was added, because that step gives the item its
    // replacement record at index 0. A copy taken earlier would have no element to index.
    TComponentItem x = budget.Find_Item(QStringLiteral("G"), QStringLiteral("x"));
    x.replacement_items[0].expression = QStringLiteral("2.0");
    // Component 0 is G, the first and only component in this budget, so the id returned by the
    // helper is not kept.
    budget.Update_Item(0, x);

    QString text;
    QVERIFY(budget.Default_Expression(QStringLiteral("G"), QStringLiteral("x"), &text));
    QCOMPARE(text, QStringLiteral("1.0"));
    // An unknown item and an unknown component are both reported by returning false.
    QVERIFY(!budget.Default_Expression(QStringLiteral("G"), QStringLiteral("q"), &text));
    QVERIFY(!budget.Default_Expression(QStringLiteral("H"), QStringLiteral("x"), &text));

    // Replacement_Expression reports the stored replacement and its flag without choosing between
    // them. The new record still has use_default set, yet the text returned is the replacement's
    // "2.0". Starting from false shows that the call writes the flag.
    bool use_default = false;
    QVERIFY(budget.Replacement_Expression(QStringLiteral("G"), QStringLiteral("x"),
                                          QStringLiteral("S1"), &use_default, &text));
    QVERIFY(use_default);
    QCOMPARE(text, QStringLiteral("2.0"));
    // no replacement record: the default expression, flagged as not using the default
    QVERIFY(budget.Replacement_Expression(QStringLiteral("G"), QStringLiteral("x"),
                                          QStringLiteral("S7"), &use_default, &text));
    QVERIFY(!use_default);
    QCOMPARE(text, QStringLiteral("1.0"));
    QVERIFY(!budget.Replacement_Expression(QStringLiteral("G"), QStringLiteral("q"),
                                           QStringLiteral("S1"), &use_default, &text));

    bool valid = false;
    // use_default true: the default applies although the replacement text differs
    QCOMPARE(
        budget.Expression(QStringLiteral("G"), QStringLiteral("x"), QStringLiteral("S1"), &valid),
        QStringLiteral("1.0"));
    QVERIFY(valid);
    // Clearing use_default is what brings the replacement into effect: the same query for S1
    // changes from "1.0" to "2.0".
    QVERIFY(budget.Set_Expression(QStringLiteral("G"), QStringLiteral("x"), QStringLiteral("S1"),
                                  QStringLiteral("2.0"), false));
    QCOMPARE(budget.Expression(QStringLiteral("G"), QStringLiteral("x"), QStringLiteral("S1")),
             QStringLiteral("2.0"));
    // Without an identifier the item's default applies, whatever replacements exist. S7, which has
    // no replacement, gets the same default below.
    QCOMPARE(budget.Expression(QStringLiteral("G"), QStringLiteral("x"), QString(), &valid),
             QStringLiteral("1.0"));
    QVERIFY(valid);
    QCOMPARE(budget.Expression(QStringLiteral("G"), QStringLiteral("x"), QStringLiteral("S7")),
             QStringLiteral("1.0"));
    // An unknown item gives an empty text and sets valid to false. The flag was true after the
    // previous checked call, so the change is visible here.
    QVERIFY(
        budget.Expression(QStringLiteral("G"), QStringLiteral("q"), QString(), &valid).isEmpty());
    QVERIFY(!valid);
}

void TestBudget::setExpression()
{
    TBudget budget;
    Add_Component(budget, QStringLiteral("G"), MODE_SUM,
                  {{QStringLiteral("x"), QStringLiteral("1.0")}});
    budget.Add_Instance(QStringLiteral("G"), QStringLiteral("S1"));
    // Snapshot of the replacement records, used to show that the next two calls leave them
    // untouched.
    const TComponentItem before = budget.Item(0, 0);

    // empty identifier: the default changes, the replacement does not
    QVERIFY(budget.Set_Expression(QStringLiteral("G"), QStringLiteral("x"), QString(),
                                  QStringLiteral("3.0"), false));
    TComponentItem after = budget.Item(0, 0);
    QCOMPARE(after.expression, QStringLiteral("3.0"));
    QVERIFY(after.replacement_items == before.replacement_items);

    // an identifier without a replacement also sets the default; the flag is dropped
    QVERIFY(budget.Set_Expression(QStringLiteral("G"), QStringLiteral("x"), QStringLiteral("S9"),
                                  QStringLiteral("4.0"), false));
    after = budget.Item(0, 0);
    QCOMPARE(after.expression, QStringLiteral("4.0"));
    QVERIFY(after.replacement_items == before.replacement_items);

    // S1 has a replacement, so the text and the flag go to that record. The default keeps the
    // "4.0" set in the step before.
    QVERIFY(budget.Set_Expression(QStringLiteral("G"), QStringLiteral("x"), QStringLiteral("S1"),
                                  QStringLiteral("5.0"), false));
    after = budget.Item(0, 0);
    QCOMPARE(after.expression, QStringLiteral("4.0"));
    QCOMPARE(after.replacement_items[0].expression, QStringLiteral("5.0"));
    QVERIFY(!after.replacement_items[0].use_default);

    // A failed call must leave the budget as it was, so the whole component is compared before and
    // after, not just one expression.
    const TComponent component = budget.Component(0);
    QVERIFY(!budget.Set_Expression(QStringLiteral("G"), QStringLiteral("q"), QString(),
                                   QStringLiteral("6.0"), true));
    QVERIFY(!budget.Set_Expression(QStringLiteral("H"), QStringLiteral("x"), QString(),
                                   QStringLiteral("6.0"), true));
    QVERIFY(budget.Component(0) == component);
}

void TestBudget::lengthAndExpansionCoefficient()
{
    TBudget budget;
    Add_Component(budget, QStringLiteral("G"), MODE_SUM);
    // This record is given no identifier, and its values become the ones returned for the empty
    // identifier, that is, the component's own length and coefficient.
    TComponentIdentifier defaults;
    defaults.length = 100.0;
    defaults.expansion_coefficient = 0.0115;
    budget.Update_Instance(0, defaults);
    budget.Add_Instance(QStringLiteral("G"), QStringLiteral("S1"));
    // Instance 0 of component 0 is S1. The change is made on a copy and takes effect only once
    // Update_Instance stores it.
    TComponentIdentifier s1 = budget.Instance(0, 0);
    s1.length = 250.0;
    s1.expansion_coefficient = 0.0023;
    budget.Update_Instance(0, s1);

    // Both getters prefer the identifier's own value and fall back to the component's. S2 does not
    // exist and "s1" differs in case, so these get 100.0 and 0.0115.
    QCOMPARE(budget.Length(QStringLiteral("G"), QStringLiteral("S1")), 250.0);
    QCOMPARE(budget.Length(QStringLiteral("G"), QString()), 100.0);
    QCOMPARE(budget.Length(QStringLiteral("G"), QStringLiteral("S2")), 100.0);
    QCOMPARE(budget.Expansion_Coefficient(QStringLiteral("G"), QStringLiteral("S1")), 0.0023);
    QCOMPARE(budget.Expansion_Coefficient(QStringLiteral("G"), QString()), 0.0115);
    QCOMPARE(budget.Expansion_Coefficient(QStringLiteral("G"), QStringLiteral("s1")), 0.0115);
}

void TestBudget::evaluateItem_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("distribution");
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("sensitivity");
    QTest::addColumn<bool>("limit");
    QTest::addColumn<double>("length");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("expected");

    // The contribution is the expression divided by the divisor and multiplied by the sensitivity.
    // Here that is 1 / 1.7320508 * 2, about 1.1547. The length of 200 has no influence because
    // type 0 is constant.
    QTest::newRow("rectangular") << "1" << 1 << 0 << 2.0 << false << 200.0 << true
                                 << 2.0 / 1.732050807568877;
    // The sign of the sensitivity is kept: 0.25 * -2 gives -0.5, not its absolute value.
    QTest::newRow("normal temperature")
        << "0.25" << 0 << 1 << -2.0 << false << 200.0 << true << -0.5;
    QTest::newRow("step") << "1" << 4 << 0 << 1.0 << false << 0.0 << true << 1.0 / 3.46410161513775;
    // Length dependent types are scaled by length / 1000, so 0.5 at 200 gives 0.1.
    QTest::newRow("length dependent") << "0.5" << 0 << 2 << 1.0 << false << 200.0 << true << 0.1;
    // With the limit on, the length is capped at the component's 100, so 0.5 * 100 / 1000 gives
    // 0.05. At a length of 50 the cap has no effect, and both rows below give 0.025.
    QTest::newRow("limited above component")
        << "0.5" << 0 << 2 << 1.0 << true << 200.0 << true << 0.05;
    QTest::newRow("short, unlimited") << "0.5" << 0 << 2 << 1.0 << false << 50.0 << true << 0.025;
    QTest::newRow("short, limited") << "0.5" << 0 << 2 << 1.0 << true << 50.0 << true << 0.025;
    QTest::newRow("length dependent temperature")
        << "2" << 3 << 3 << 1.0 << false << 500.0 << true << 2.0 / 1.414213562373095 * 0.5;
    // The cap acts on the length alone, so a constant type keeps its full 0.5 with the limit on.
    QTest::newRow("constant ignores limit")
        << "0.5" << 0 << 0 << 1.0 << true << 200.0 << true << 0.5;
    // An expression that cannot be evaluated gives 0.0 together with valid set to false. The same
    // holds for an unknown name and for an empty text. Since 0.0 can also be a real result, the
    // flag is what has to be checked.
    QTest::newRow("invalid") << "1+" << 1 << 0 << 2.0 << false << 200.0 << false << 0.0;
    QTest::newRow("unknown name") << "NOPE*2" << 0 << 0 << 1.0 << false << 200.0 << false << 0.0;
    QTest::newRow("empty") << "" << 0 << 0 << 1.0 << false << 200.0 << false << 0.0;
}

void TestBudget::evaluateItem()
{
    QFETCH(QString, expression);
    QFETCH(int, distribution);
    QFETCH(int, type);
    QFETCH(double, sensitivity);
    QFETCH(bool, limit);
    QFETCH(double, length);
    QFETCH(bool, valid);
    QFETCH(double, expected);

    TBudget budget;
    // The component is Individual so that "G - x" can also be evaluated as a group item at the end
    // of this test.
    Add_Component(budget, QStringLiteral("G"), MODE_INDIVIDUAL, {{QStringLiteral("x")}});
    TComponent component = budget.Component(0);
    component.length = 100.0;
    component.limit_uncertainty_length = limit;
    // This refers to the item inside the local copy, so the budget sees the new fields only after
    // Update_Component stores the whole component.
    TComponentItem& item = component.items[0];
    item.expression = expression;
    item.distribution = distribution;
    item.expression_type = type;
    item.sensitivity = sensitivity;
    budget.Update_Component(component);

    // The flag starts as the opposite of the expected result, so the check passes only if the call
    // writes it. The later flags in this test are prepared in the same way.
    bool item_valid = !valid;
    const double value = budget.Evaluate_Item(QStringLiteral("G"), QStringLiteral("x"), QString(),
                                              length, &item_valid);
    QCOMPARE(item_valid, valid);
    QVERIFY2(std::abs(value - expected) < 1e-12, qPrintable(QString::number(value, 'g', 17)));
    if (!valid)
        QCOMPARE(value, 0.0);

    // the uncertainty type does not enter the value
    component.items[0].uncertainty_type = 1 - component.items[0].uncertainty_type;
    budget.Update_Component(component);
    bool other_valid = !valid;
    QVERIFY(budget.Evaluate_Item(QStringLiteral("G"), QStringLiteral("x"), QString(), length,
                                 &other_valid) == value);
    QCOMPARE(other_valid, valid);

    // the group item of an Individual component gives the same contribution
    bool group_valid = !valid;
    // The two values must be identical, sign included. For the row expecting -0.5 this rules out a
    // root of squares over the single item, which would give +0.5.
    const double group_value =
        budget.Evaluate_Group_Item(QStringLiteral("G - x"), QString(), length, &group_valid);
    QCOMPARE(group_valid, valid);
    QVERIFY(group_value == value);
}

void TestBudget::evaluateItemUsesVariablesAndIdentifier()
{
    TBudget budget;
    Add_Component(budget, QStringLiteral("G"), MODE_SUM,
                  {{QStringLiteral("x"), QStringLiteral("CTEM*TR"), QStringLiteral("2")}});
    TComponent component = budget.Component(0);
    component.length = 1000.0;
    component.limit_uncertainty_length = true;
    budget.Update_Component(component);
    budget.Add_Instance(QStringLiteral("G"), QStringLiteral("S1"));
    TComponentIdentifier s1 = budget.Instance(0, 0);
    s1.length = 300.0;
    budget.Update_Instance(0, s1);
    budget.Set_Expression(QStringLiteral("G"), QStringLiteral("x"), QStringLiteral("S1"),
                          QStringLiteral("CTEM*TR*2"), false);

    // The names differ in case from those in the expression, CTEM and TR, and must still be found.
    // Unlike component names, variable names are matched without regard to case.
    budget.Set_Variable(QStringLiteral("CTEm"), 0.0115);
    budget.Set_Variable(QStringLiteral("Tr"), 2.0);
    bool valid = false;
    // the default at 500 mm, below the component's 1000 mm
    QVERIFY(std::abs(budget.Evaluate_Item(QStringLiteral("G"), QStringLiteral("x"), QString(),
                                          500.0, &valid) -
                     0.0115) < 1e-15);
    QVERIFY(valid);
    // the identifier's replacement, limited to the identifier's 300 mm
    QVERIFY(std::abs(budget.Evaluate_Item(QStringLiteral("G"), QStringLiteral("x"),
                                          QStringLiteral("S1"), 500.0, &valid) -
                     0.0138) < 1e-15);
    QVERIFY(valid);
    // G is a Sum component with one item, so the root of the single square gives the item's value
    // again. It also shows that the identifier is passed on to the items.
    QVERIFY(std::abs(budget.Evaluate_Group_Item(QStringLiteral("G"), QStringLiteral("S1"), 500.0,
                                                &valid) -
                     0.0138) < 1e-15);
    QVERIFY(valid);

    // Once the variables are gone, the names in the expression are unknown and the item becomes
    // invalid.
    budget.Clear_Variables();
    QCOMPARE(
        budget.Evaluate_Item(QStringLiteral("G"), QStringLiteral("x"), QString(), 500.0, &valid),
        0.0);
    QVERIFY(!valid);
    QCOMPARE(
        budget.Evaluate_Item(QStringLiteral("H"), QStringLiteral("x"), QString(), 500.0, &valid),
        0.0);
    QVERIFY(!valid);
}

void TestBudget::evaluateGroupItem_data()
{
    QTest::addColumn<QString>("group_item");
    QTest::addColumn<double>("length");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("expected");

    // The items of a Sum component are combined as the root of the sum of squares. At 1000 the
    // second item counts in full, so sqrt(0.09 + 0.16) = 0.5. At 500 it shrinks to 0.2, which
    // gives sqrt(0.09 + 0.04), about 0.3606.
    QTest::newRow("sum of 0.3 and 0.4 mm/m") << "SUM" << 1000.0 << true << 0.5;
    QTest::newRow("sum at 500 mm") << "SUM" << 500.0 << true << std::sqrt(0.09 + 0.04);
    // a component without one of its items would pass for the whole
    QTest::newRow("sum voided by an invalid item") << "PARTLY" << 1000.0 << false << 0.0;
    // Items of an Individual component do not affect each other: "good" stays valid although "bad"
    // in the same component cannot be evaluated.
    QTest::newRow("invalid item alone") << "SINGLE - bad" << 1000.0 << false << 0.0;
    QTest::newRow("valid item alone") << "SINGLE - good" << 1000.0 << true << 0.3;
    // A Sum component with no items is invalid, not a valid sum of zero.
    QTest::newRow("sum without items") << "EMPTY" << 1000.0 << false << 0.0;
    // The requested 1000 is capped at the component's 500, so the result equals that of SUM at
    // 500.
    QTest::newRow("limited sum") << "LIMITED" << 1000.0 << true << std::sqrt(0.09 + 0.04);
    QTest::newRow("unknown") << "NONE" << 1000.0 << false << 0.0;
    QTest::newRow("individual by bare name") << "SINGLE" << 1000.0 << false << 0.0;
}

void TestBudget::evaluateGroupItem()
{
    QFETCH(QString, group_item);
    QFETCH(double, length);
    QFETCH(bool, valid);
    QFETCH(double, expected);

    TBudget budget;
    // The helper takes the item fields as texts and converts the type back with toInt, so the
    // enumeration values are passed as decimal strings.
    const QString linear = QString::number(EXPRESSION_CONSTANT_LINEAR);
    const QString per_metre = QString::number(EXPRESSION_LENGTH_DEPENDENT_LINEAR);
    Add_Component(budget, QStringLiteral("SUM"), MODE_SUM,
                  {{QStringLiteral("c"), QStringLiteral("0.3"), linear},
                   {QStringLiteral("l"), QStringLiteral("0.4"), per_metre}});
    // The invalid item comes first, so a valid item after it must not make the sum valid again.
    Add_Component(budget, QStringLiteral("PARTLY"), MODE_SUM,
                  {{QStringLiteral("bad"), QStringLiteral("(1"), per_metre},
                   {QStringLiteral("good"), QStringLiteral("0.3"), linear}});
    Add_Component(budget, QStringLiteral("SINGLE"), MODE_INDIVIDUAL,
                  {{QStringLiteral("bad"), QStringLiteral("(1"), linear},
                   {QStringLiteral("good"), QStringLiteral("0.3"), linear}});
    Add_Component(budget, QStringLiteral("EMPTY"), MODE_SUM);
    const int limited = Add_Component(budget, QStringLiteral("LIMITED"), MODE_SUM,
                                      {{QStringLiteral("c"), QStringLiteral("0.3"), linear},
                                       {QStringLiteral("l"), QStringLiteral("0.4"), per_metre}});
    TComponent component = budget.Component(limited);
    component.length = 500.0;
    component.limit_uncertainty_length = true;
    budget.Update_Component(component);

    bool group_valid = !valid;
    const double value = budget.Evaluate_Group_Item(group_item, QString(), length, &group_valid);
    QCOMPARE(group_valid, valid);
    QVERIFY2(std::abs(value - expected) < 1e-15, qPrintable(QString::number(value, 'g', 17)));
}

void TestBudget::requiredOutParameters_data()
{
    QTest::addColumn<TCall>("call");
    QTest::addColumn<QString>("condition");
    // The lambdas below capture these strings by value. They run later, in the test function, when
    // the locals of this function no longer exist, so capturing by reference would leave them
    // dangling.
    const QString g = QStringLiteral("G");
    const QString x = QStringLiteral("x");

    // The second column is the text reported for the violated condition and is compared exactly,
    // spacing included. Changing how a check is written in TBudget means changing the text here.
    QTest::newRow("default_expression")
        << TCall([=](TBudget& b) { b.Default_Expression(g, x, nullptr); }) << "default_expression";
    QTest::newRow("use_default") << TCall(
                                        [=](TBudget& b)
                                        {
                                            // In calls with two out parameters just one is null
                                            // and the other is real, so the reported condition
                                            // belongs to the null one.
                                            QString text;
                                            b.Replacement_Expression(g, x, QString(), nullptr,
                                                                     &text);
                                        })
                                 << "use_default";
    QTest::newRow("replacement_expression")
        << TCall(
               [=](TBudget& b)
               {
                   bool use_default = false;
                   b.Replacement_Expression(g, x, QString(), &use_default, nullptr);
               })
        << "replacement_expression";
    QTest::newRow("component_name") << TCall(
                                           [=](TBudget& b)
                                           {
                                               QString item;
                                               b.Identify_Group_Item(g, nullptr, &item);
                                           })
                                    << "component_name";
    QTest::newRow("component_item_name") << TCall(
                                                [=](TBudget& b)
                                                {
                                                    QString component;
                                                    b.Identify_Group_Item(g, &component, nullptr);
                                                })
                                         << "component_item_name";
    QTest::newRow("Evaluate_Item valid")
        << TCall([=](TBudget& b) { b.Evaluate_Item(g, x, QString(), 0.0, nullptr); }) << "valid";
    QTest::newRow("Evaluate_Group_Item valid")
        << TCall([=](TBudget& b) { b.Evaluate_Group_Item(g, QString(), 0.0, nullptr); }) << "valid";
    // Length and Expansion_Coefficient return a bare number and have no way to report a missing
    // component, so an unknown name violates a precondition. The cast to unsigned turns a negative
    // id into a very large number, so one comparison rejects ids at both ends.
    QTest::newRow("Length of unknown component")
        << TCall([](TBudget& b) { b.Length(QStringLiteral("none"), QString()); })
        << "static_cast<unsigned int>(component_id) < d_components.size()";
    QTest::newRow("Expansion_Coefficient of unknown component")
        << TCall([](TBudget& b) { b.Expansion_Coefficient(QStringLiteral("none"), QString()); })
        << "static_cast<unsigned int>(component_id) < d_components.size()";
}

void TestBudget::requiredOutParameters()
{
    QFETCH(TCall, call);
    QFETCH(QString, condition);
    TBudget budget;
    // G and its item x exist, so in the null pointer rows nothing but the pointer can violate a
    // condition.
    Add_Component(budget, QStringLiteral("G"), MODE_SUM,
                  {{QStringLiteral("x"), QStringLiteral("1")}});
    QCOMPARE(Test_Support::Violated_Precondition([&]() { call(budget); }), condition);
}

void TestBudget::recordEquality()
{
    TVariable variable;
    variable.name = QStringLiteral("Ta");
    variable.description = QStringLiteral("G - x");
    TVariable loaded = variable;
    // The row and the value do not count for equality, so a variable that differs only in these is
    // still the same. The description does count, as the next check shows.
    loaded.list_row = 12;
    loaded.value = 3.5;
    QVERIFY(loaded == variable);
    loaded.description.clear();
    QVERIFY(!(loaded == variable));

    TReportGroup group;
    group.name = QStringLiteral("Group");
    group.items = QStringList({QStringLiteral("A"), QStringLiteral("B - x")});
    TReportGroup other = group;
    QVERIFY(other == group);
    // The order of the items is part of a group's equality, and so is the case of its name.
    other.items.swapItemsAt(0, 1);
    QVERIFY(!(other == group));
    other = group;
    other.name = QStringLiteral("group");
    QVERIFY(!(other == group));

    const TUserInput input{11.5, 0.0005, 19.5, 20.5, 0.2, 100.0, 1000.0};
    // Each pass changes one field and expects inequality, so a field left out of the comparison
    // fails with its index in the message. A field added to TUserInput needs an entry in the
    // pointer array and a higher loop bound, or it goes untested.
    for (int field = 0; field < 7; ++field)
    {
        TUserInput changed = input;
        double* fields[] = {&changed.machine_expansion_coefficient,
                            &changed.machine_scale,
                            &changed.temperature_minimum,
                            &changed.temperature_maximum,
                            &changed.temperature_gradient,
                            &changed.report_increment,
                            &changed.report_end};
        // The untouched copy must be equal first; otherwise the inequality below would prove
        // nothing about the changed field.
        QVERIFY(changed == input);
        *fields[field] += 1.0;
        QVERIFY2(!(changed == input), qPrintable(QString::number(field)));
    }
}

// Provides main with a QCoreApplication, so the tests need no display. The moc output is included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBudget)
#include "tst_strovel.moc"
