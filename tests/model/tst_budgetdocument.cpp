// The budget document: what it reads and writes, what it announces for each
// change, and that a refused read leaves it as it was.

#include "budgetdocument.h"
#include "testsupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using Test_Support::Read_File;

namespace
{
// Compile-time path of the budget that many of the tests below load: the macro and the literal
// beside it join into one string. Those tests count on its content and order: components Probe,
// Gauge and Oven at 0, 1 and 2, three variables, groups Main and Heat. Reordering the file breaks
// the indices written in them.
QString Fixture()
{
    return QStringLiteral(STROVEL_TEST_DATA "/undo_budget.strovel");
}

// True only if the file opened and took every byte; after a failed open nothing is written. The
// QFile closes when it goes out of scope, so the caller can load the path straight after the
// return.
bool Write_Bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every signal of the document in the order it came, with the component
// named where the signal names one.
class TSignalLog
{
public:
    // Connects for as long as the log lives. A test that wants only later signals creates the log
    // after its own setup, since loading or setting a value would otherwise add lines of its own.
    explicit TSignalLog(TBudgetDocument* document)
    {
        QObject::connect(document, &TBudgetDocument::Document_Reset, &context,
                         [this]() { lines << QStringLiteral("reset"); });
        QObject::connect(document, &TBudgetDocument::Components_Changed, &context,
                         [this]() { lines << QStringLiteral("components"); });
        QObject::connect(document, &TBudgetDocument::Component_Changed, &context,
                         [this](const QString& name)
                         { lines << QStringLiteral("component ") + name; });
        QObject::connect(document, &TBudgetDocument::Identifiers_Changed, &context,
                         [this](const QString& name)
                         { lines << QStringLiteral("identifiers ") + name; });
        QObject::connect(document, &TBudgetDocument::Group_Items_Changed, &context,
                         [this]() { lines << QStringLiteral("group items"); });
        QObject::connect(document, &TBudgetDocument::Variables_Changed, &context,
                         [this]() { lines << QStringLiteral("variables"); });
        QObject::connect(document, &TBudgetDocument::Groups_Changed, &context,
                         [this]() { lines << QStringLiteral("groups"); });
        QObject::connect(document, &TBudgetDocument::User_Input_Changed, &context,
                         [this]() { lines << QStringLiteral("input"); });
        QObject::connect(document, &TBudgetDocument::Changed, &context,
                         [this]() { lines << QStringLiteral("changed"); });
    }

    QStringList lines;

private:
    // Receiver of every connection above: Qt drops them when it is destroyed, so no lambda runs
    // with a dangling this. Being declared after lines, it is destroyed before lines.
    QObject context;
};

// A snapshot held by value, so later changes to the document do not reach it. Correlations are not
// in it; correlationsGoWithTheFile compares them on their own.
struct TContent
{
    std::vector<TComponent> components;
    std::vector<TVariable> variables;
    std::vector<TReportGroup> groups;
    TUserInput input;
    double deviation = 0.0;
};

// The braces fill TContent by position, so this order has to follow the order of its fields.
TContent Content(const TBudgetDocument& document)
{
    return {document.Budget().Components(), document.Variables(), document.Groups(),
            document.User_Input(), document.Standard_Deviation()};
}

// Exact equality, also for the doubles: a deviation that came back even slightly different from
// 0.003 would count as a change.
bool Same(const TContent& a, const TContent& b)
{
    return a.components == b.components && a.variables == b.variables && a.groups == b.groups &&
           a.input == b.input && a.deviation == b.deviation;
}

// Sets only the name, the mode and the item names, in the order given; every other field keeps its
// default. An empty list gives a component without items.
TComponent Component(const QString& name, int mode, const QStringList& items)
{
    TComponent component;
    component.name = name;
    component.mode = mode;
    for (const QString& item_name : items)
    {
        TComponentItem item;
        item.name = item_name;
        component.items.push_back(item);
    }
    return component;
}
} // namespace

using TChange = std::function<void(TBudgetDocument&)>;
// Lets QVariant hold a std::function, which addColumn and QFETCH need for the change column. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(TChange)

class TestBudgetDocument : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests, this one before the others. A slot whose name ends
    // in _data fills the table for the slot of the same name without the ending, which then runs
    // once for each row.
    void initTestCase();

    void freshDocument();
    void loadKeepsTheInputAsTheFieldsShowIt();
    void failedLoadChangesNothing_data();
    void failedLoadChangesNothing();
    void saveThenLoadGivesTheSameDocument();
    void failedSaveReportsWhy();
    void clearBudgetKeepsVariablesAndInput();
    void correlationsGoWithTheFile();
    void changeAnnouncements_data();
    void changeAnnouncements();
    void batchAnnouncesOnceAtItsEnd();
    void groupItemsOfAComponent();
    void lookups();
    void preconditions();

private:
    // One folder for the whole run, deleted with its content when the test object goes. The tests
    // share it, so each file written there needs a name of its own.
    QTemporaryDir folder;
};

void TestBudgetDocument::initTestCase()
{
    // A failure here makes Qt Test skip the tests, so none of them writes to a folder that could
    // not be created.
    QVERIFY(folder.isValid());
}

void TestBudgetDocument::freshDocument()
{
    TBudgetDocument document;
    QCOMPARE(document.Budget().Component_Count(), 0);
    QVERIFY(document.Variables().empty());
    QVERIFY(document.Groups().empty());
    QCOMPARE(document.Standard_Deviation(), 0.0);
    const TUserInput input = document.User_Input();
    // the values a fresh variables page starts with
    QCOMPARE(input.machine_expansion_coefficient, 11.5);
    QCOMPARE(input.machine_scale, 0.001);
    QCOMPARE(input.temperature_minimum, 20.0);
    QCOMPARE(input.temperature_maximum, 20.0);
    QCOMPARE(input.temperature_gradient, 0.0);
    QCOMPARE(input.report_increment, 50.0);
    QCOMPARE(input.report_end, 1000.0);
    // The literals above pin single values; this compares the whole struct, so a field not listed
    // there has to agree with Default_User_Input too.
    QVERIFY(document.User_Input() == Default_User_Input());
}

void TestBudgetDocument::loadKeepsTheInputAsTheFieldsShowIt()
{
    // a hand-edited file with more decimals than the fields keep
    QByteArray bytes = Read_File(Fixture());
    // An empty read would turn the replacements below into no-ops and blame the parser for a
    // missing fixture.
    QVERIFY(!bytes.isEmpty());
    // QByteArray::replace does nothing if the text is not found. Should the fixture's spelling
    // change, the file keeps 0.0001 and the check for 0.000123 further down fails.
    bytes.replace("<Machine_Scale>0.000100</Machine_Scale>",
                  "<Machine_Scale>0.00012345678</Machine_Scale>");
    bytes.replace("<Temperature_Minimum>19.50</Temperature_Minimum>",
                  "<Temperature_Minimum>19.4567</Temperature_Minimum>");
    const QString path = folder.filePath(QStringLiteral("decimals.strovel"));
    QVERIFY(Write_Bytes(path, bytes));

    TBudgetDocument document;
    // Set before the log exists, so its own announcement stays out of the list, and not zero, so
    // that a Load that reset it would show.
    document.Set_Standard_Deviation(0.002);
    TSignalLog log(&document);
    QVERIFY2(document.Load(path), qPrintable(document.Last_Error()));
    // Components, variables, groups and input are all new, yet only the reset is announced in
    // place of their own signals. A listener has to take reset as a change of everything.
    QCOMPARE(log.lines, (QStringList{QStringLiteral("reset"), QStringLiteral("changed")}));

    QCOMPARE(
        document.Budget().Component_Names(),
        (QStringList{QStringLiteral("Probe"), QStringLiteral("Gauge"), QStringLiteral("Oven")}));
    QCOMPARE(document.Variables().size(), std::size_t(3));
    QCOMPARE(document.Variables()[1].description, QStringLiteral("Gauge - Form"));
    QCOMPARE(document.Group_Names(), (QStringList{QStringLiteral("Main"), QStringLiteral("Heat")}));
    // Six decimals are kept: 0.00012345678 becomes 0.000123. The temperature below keeps two, so
    // 19.4567 becomes 19.46. QCOMPARE allows doubles only a tiny relative difference, so an
    // unrounded value would not pass.
    QCOMPARE(document.User_Input().machine_scale, 0.000123);
    QCOMPARE(document.User_Input().temperature_minimum, 19.46);
    // A fresh document has 50 here, so 250 can only come from the file.
    QCOMPARE(document.User_Input().report_increment, 250.0);
    // no file holds the deviation
    QCOMPARE(document.Standard_Deviation(), 0.002);
    QVERIFY(document.Last_Error().isEmpty());
}

// Each row is a path that Load has to refuse. The test makes the same checks for all of them, so
// another kind of refusal needs just one more row.
void TestBudgetDocument::failedLoadChangesNothing_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing") << QStringLiteral(STROVEL_TEST_DATA "/no such file.strovel");
    QTest::newRow("truncated") << QStringLiteral(STROVEL_TEST_DATA "/file_truncated.strovel");
    QTest::newRow("version 4") << QStringLiteral(STROVEL_TEST_DATA "/file_version_4.strovel");
    QTest::newRow("wrong root") << QStringLiteral(STROVEL_TEST_DATA "/file_wrong_root.strovel");
}

void TestBudgetDocument::failedLoadChangesNothing()
{
    QFETCH(QString, path);
    TBudgetDocument document;
    QVERIFY(document.Load(Fixture()));
    // Differs from the 0.0 of a fresh document, so a refused load that reset the deviation would
    // be noticed. A loaded budget is in place for the same reason: an empty document could not
    // show a loss.
    document.Set_Standard_Deviation(0.003);
    const TContent before = Content(document);

    TSignalLog log(&document);
    QVERIFY(!document.Load(path));
    QVERIFY(!document.Last_Error().isEmpty());
    // Not even a reset may be sent, since listeners would rebuild from a document that has not
    // changed.
    QVERIFY(log.lines.isEmpty());
    QVERIFY(Same(Content(document), before));
}

// Checks in two stages: the content after rereading shows lost or altered values, and the text of
// a second save shows formatting that drifts from one save to the next.
void TestBudgetDocument::saveThenLoadGivesTheSameDocument()
{
    TBudgetDocument document;
    QVERIFY(document.Load(Fixture()));
    const QString first = folder.filePath(QStringLiteral("first.strovel"));
    QVERIFY2(document.Save(first), qPrintable(document.Last_Error()));

    TBudgetDocument reread;
    QVERIFY(reread.Load(first));
    // The deviation is compared as well, although no file holds it; it matches because neither
    // document ever set it and both still have 0.0.
    QVERIFY(Same(Content(reread), Content(document)));
    const QString second = folder.filePath(QStringLiteral("second.strovel"));
    QVERIFY(reread.Save(second));
    // the root's attributes may come in either order; the rest is the same text
    static const QRegularExpression root(QStringLiteral("<Strovel_Data[^>]*>"));
    // The pattern takes out the opening root tag with its attributes. The closing tag begins with
    // "</", does not match and stays in the comparison.
    QCOMPARE(QString::fromUtf8(Read_File(second)).remove(root),
             QString::fromUtf8(Read_File(first)).remove(root));
}

void TestBudgetDocument::failedSaveReportsWhy()
{
    TBudgetDocument document;
    QVERIFY(document.Load(Fixture()));
    // The parent folder does not exist, and Save is expected to fail rather than create it.
    const QString path = folder.filePath(QStringLiteral("no folder/budget.strovel"));
    QVERIFY(!document.Save(path));
    QVERIFY(document.Last_Error().startsWith(QLatin1String("ERR:  ")));
    QVERIFY(!QFile::exists(path));
}

void TestBudgetDocument::clearBudgetKeepsVariablesAndInput()
{
    TBudgetDocument document;
    QVERIFY(document.Load(Fixture()));
    document.Set_Standard_Deviation(0.004);
    // Taken before the clear, as the reference for what has to survive it: variables and input.
    // Components and groups have to go.
    const TContent before = Content(document);
    TSignalLog log(&document);
    document.Clear_Budget();
    // The same two lines as after a Load, so a listener handles a new budget and an opened file
    // alike.
    QCOMPARE(log.lines, (QStringList{QStringLiteral("reset"), QStringLiteral("changed")}));
    QCOMPARE(document.Budget().Component_Count(), 0);
    QVERIFY(document.Groups().empty());
    QVERIFY(document.Variables() == before.variables);
    QVERIFY(document.User_Input() == before.input);
    QCOMPARE(document.Standard_Deviation(), 0.004);
}

void TestBudgetDocument::correlationsGoWithTheFile()
{
    TBudgetDocument document;
    QVERIFY(document.Load(QStringLiteral(STROVEL_TEST_DATA "/file_correlations.strovel")));
    QCOMPARE(document.Correlations().size(), std::size_t(3));
    // A copy, not a reference: the document is cleared and refilled further down while this list
    // still serves as the reference.
    const std::vector<TCorrelation> loaded = document.Correlations();

    const QString path = folder.filePath(QStringLiteral("correlations.strovel"));
    QVERIFY2(document.Save(path), qPrintable(document.Last_Error()));
    TBudgetDocument reread;
    QVERIFY(reread.Load(path));
    QVERIFY(reread.Correlations() == loaded);

    // a file that fails to load keeps them; one without them leaves none
    QVERIFY(!reread.Load(QStringLiteral(STROVEL_TEST_DATA "/file_truncated.strovel")));
    // The failed load stands before the good one on purpose of the check: correlations are still
    // there to lose at this point.
    QVERIFY(reread.Correlations() == loaded);
    QVERIFY(reread.Load(Fixture()));
    QVERIFY(reread.Correlations().empty());

    // a new budget has none; a content set whole brings its own
    TSignalLog log(&document);
    document.Clear_Budget();
    QVERIFY(document.Correlations().empty());
    QCOMPARE(log.lines, (QStringList{QStringLiteral("reset"), QStringLiteral("changed")}));
    document.Set_Content(TBudgetData(), {}, {}, Default_User_Input(), loaded);
    QVERIFY(document.Correlations() == loaded);
    // Leaving out the last argument empties the correlations; it does not keep those set by the
    // call before.
    document.Set_Content(TBudgetData(), {}, {}, Default_User_Input());
    QVERIFY(document.Correlations().empty());
}

// Each row pairs one edit with the full list of lines it must cause, in order. What the lists
// share: "components" comes before "group items", both come before the lines of single components,
// and "changed" ends every list.
void TestBudgetDocument::changeAnnouncements_data()
{
    QTest::addColumn<TChange>("change");
    QTest::addColumn<QStringList>("expected");

    // the fixture: Probe (Sum, items Repeatability and Scale, identifiers P1
    // and P2), Gauge (Individual, items Expansion and Form), Oven (Sum)
    const auto replaced = [](const QString& name, std::function<void(TComponent&)> edit)
    {
        // The returned function runs long after this call, when the row is executed, so name and
        // edit are captured by value.
        return TChange(
            [name, edit](TBudgetDocument& document)
            {
                // Looked up before the edit, because the edit may change the name.
                const int index = document.Budget().Component_Index(name);
                // Works on a copy and hands it back whole. The document has to find out by itself
                // what differs and which signals follow.
                TComponent component = document.Budget().Component(index);
                edit(component);
                document.Replace_Component(index, component);
            });
    };
    const QString changed = QStringLiteral("changed");
    QTest::newRow("a field") << replaced(QStringLiteral("Probe"),
                                         [](TComponent& c) { c.length = 3.0; })
                             << QStringList{QStringLiteral("component Probe"), changed};
    QTest::newRow("an item's field")
        << replaced(QStringLiteral("Gauge"), [](TComponent& c) { c.items[1].sensitivity = 4.0; })
        << QStringList{QStringLiteral("component Gauge"), changed};
    // Going from Sum to Individual replaces the group item "Probe" by one for each item, such as
    // "Probe - Scale". No component or item name changes, so "components" is not sent.
    QTest::newRow("the mode") << replaced(QStringLiteral("Probe"),
                                          [](TComponent& c) { c.mode = MODE_INDIVIDUAL; })
                              << QStringList{QStringLiteral("group items"),
                                             QStringLiteral("component Probe"), changed};
    // A Sum component appears in groups under its own name only, so renaming an item leaves the
    // group items alone.
    QTest::newRow("an item of a Sum component renamed")
        << replaced(QStringLiteral("Probe"), [](TComponent& c) { c.items[0].name = "R"; })
        << QStringList{QStringLiteral("components"), QStringLiteral("component Probe"), changed};
    // Here the item name is part of the group item: "Gauge - Expansion" becomes "Gauge - E", hence
    // the extra line compared with the row above.
    QTest::newRow("an item of an Individual component renamed")
        << replaced(QStringLiteral("Gauge"), [](TComponent& c) { c.items[0].name = "E"; })
        << QStringList{QStringLiteral("components"), QStringLiteral("group items"),
                       QStringLiteral("component Gauge"), changed};
    // A rename is announced under both names, old before new, so that views keyed by either one
    // can follow.
    QTest::newRow("the component renamed")
        << replaced(QStringLiteral("Oven"), [](TComponent& c) { c.name = "Bath"; })
        << QStringList{QStringLiteral("components"), QStringLiteral("group items"),
                       QStringLiteral("component Oven"), QStringLiteral("component Bath"), changed};
    QTest::newRow("an identifier removed")
        << replaced(QStringLiteral("Probe"), [](TComponent& c) { c.instances.pop_back(); })
        << QStringList{QStringLiteral("component Probe"), QStringLiteral("identifiers Probe"),
                       changed};
    QTest::newRow("inserted") << TChange([](TBudgetDocument& d)
                                         { d.Insert_Component(1, Component("New", MODE_SUM, {})); })
                              << QStringList{QStringLiteral("components"),
                                             QStringLiteral("group items"),
                                             QStringLiteral("component New"), changed};
    // Index 3 equals the component count and appends. An Individual component without items adds
    // no group item, unlike the Sum component above, which adds its own name even when empty.
    QTest::newRow("an Individual one without items inserted")
        << TChange([](TBudgetDocument& d)
                   { d.Insert_Component(3, Component("New", MODE_INDIVIDUAL, {})); })
        << QStringList{QStringLiteral("components"), QStringLiteral("component New"), changed};
    // The line names a component that is already gone, so a listener cannot count on finding it in
    // the budget.
    QTest::newRow("removed") << TChange([](TBudgetDocument& d) { d.Remove_Component(0); })
                             << QStringList{QStringLiteral("components"),
                                            QStringLiteral("group items"),
                                            QStringLiteral("component Probe"), changed};
    QTest::newRow("variables") << TChange([](TBudgetDocument& d) { d.Set_Variables({}); })
                               << QStringList{QStringLiteral("variables"), changed};
    QTest::newRow("groups") << TChange([](TBudgetDocument& d) { d.Set_Groups({}); })
                            << QStringList{QStringLiteral("groups"), changed};
    QTest::newRow("input") << TChange([](TBudgetDocument& d) { d.Set_User_Input({}); })
                           << QStringList{QStringLiteral("input"), changed};
    // The deviation has no signal of its own; it is announced through the same one as the user
    // input.
    QTest::newRow("deviation") << TChange([](TBudgetDocument& d) { d.Set_Standard_Deviation(1); })
                               << QStringList{QStringLiteral("input"), changed};
}

void TestBudgetDocument::changeAnnouncements()
{
    QFETCH(TChange, change);
    QFETCH(QStringList, expected);

    // A fresh document for each row, so no edit carries over, and the log starts after the load,
    // so the reset is not in it.
    TBudgetDocument document;
    QVERIFY(document.Load(Fixture()));
    TSignalLog log(&document);
    change(document);
    QCOMPARE(log.lines, expected);
}

void TestBudgetDocument::batchAnnouncesOnceAtItsEnd()
{
    TBudgetDocument document;
    QVERIFY(document.Load(Fixture()));
    TSignalLog log(&document);
    {
        // A batch lasts as long as its object, so it needs a name: an unnamed temporary would end
        // with its own statement and hold nothing back.
        const TBudgetDocument::TChangeBatch outer(&document);
        TComponent oven = document.Budget().Component(2);
        oven.name = QStringLiteral("Bath");
        document.Replace_Component(2, oven);
        {
            // A nested batch. Its end must stay silent because the outer one is still open, which
            // the check for an empty log below confirms.
            const TBudgetDocument::TChangeBatch inner(&document);
            document.Set_Groups({});
            document.Set_Variables({});
        }
        document.Set_Groups({});
        QVERIFY(log.lines.isEmpty());
    }
    // The lines follow a fixed order, not the order of the calls: groups were set first, yet come
    // after variables. Setting them twice still gives one line, and the four setter calls share a
    // single "changed".
    QCOMPARE(log.lines, (QStringList{QStringLiteral("components"), QStringLiteral("group items"),
                                     QStringLiteral("component Oven"),
                                     QStringLiteral("component Bath"), QStringLiteral("variables"),
                                     QStringLiteral("groups"), QStringLiteral("changed")}));
}

void TestBudgetDocument::groupItemsOfAComponent()
{
    // A Sum component counts as one group item whatever its items are; an Individual one gives
    // "name - item" for each item, and so nothing when it has none.
    QCOMPARE(TBudgetDocument::Component_Group_Items(Component("A", MODE_SUM, {"x", "y"})),
             QStringList{QStringLiteral("A")});
    QCOMPARE(TBudgetDocument::Component_Group_Items(Component("B", MODE_INDIVIDUAL, {"x", "y"})),
             (QStringList{QStringLiteral("B - x"), QStringLiteral("B - y")}));
    QCOMPARE(TBudgetDocument::Component_Group_Items(Component("C", MODE_INDIVIDUAL, {})),
             QStringList());

    // the same names, component by component, as the budget's list
    TBudgetDocument document;
    QVERIFY(document.Load(Fixture()));
    QStringList names;
    for (const TComponent& component : document.Budget().Components())
        names << TBudgetDocument::Component_Group_Items(component);
    // Ties the static helper to the budget's own list, order included, so the two cannot drift
    // apart.
    QCOMPARE(names, document.Budget().Group_Item_Names());
}

void TestBudgetDocument::lookups()
{
    TBudgetDocument document;
    QVERIFY(document.Load(Fixture()));
    // Lookups give a position counted from 0, or -1 if there is no match, and they distinguish
    // case: "heat" does not find "Heat".
    QCOMPARE(document.Group_Index(QStringLiteral("Heat")), 1);
    QCOMPARE(document.Group_Index(QStringLiteral("heat")), -1);
    QCOMPARE(document.Group_Items(QStringLiteral("Heat")), QStringList{QStringLiteral("Oven")});
    QCOMPARE(document.Group_Items(QStringLiteral("None")), QStringList());
    QCOMPARE(document.Variable_Index(QStringLiteral("Unone")), 2);
    QCOMPARE(document.Variable_Index(QStringLiteral("unone")), -1);

    // the page's row and a calculated value are not the budget's
    TVariable variable;
    variable.name = QStringLiteral("V");
    variable.list_row = 12;
    variable.value = 3.5;
    document.Set_Variables({variable});
    // Set_Variables does not keep these two fields as given: the row 12 comes back as -1 and the
    // value 3.5 as 0.
    QCOMPARE(document.Variables().front().list_row, -1);
    QCOMPARE(document.Variables().front().value, 0.0);
}

void TestBudgetDocument::preconditions()
{
    TBudgetDocument document;
    QVERIFY(document.Load(Fixture()));
    // Yields the text of the condition that the call broke. The comparisons below are with that
    // exact text, so rewording a condition in the document means changing it here too.
    const auto violated = Test_Support::Violated_Precondition;
    QCOMPARE(violated([&]() { document.Insert_Component(4, TComponent()); }),
             QStringLiteral("index >= 0 && index <= budget.Component_Count()"));
    // With three components, index 3 is refused for removal but would be allowed for insertion,
    // where it means appending; that is why the insertion above tries 4.
    QCOMPARE(violated([&]() { document.Remove_Component(3); }),
             QStringLiteral("index >= 0 && index < budget.Component_Count()"));
    QCOMPARE(violated([&]() { document.Replace_Component(-1, TComponent()); }),
             QStringLiteral("index >= 0 && index < budget.Component_Count()"));
    // None of the refused calls may have altered the budget before its check stopped it.
    QCOMPARE(document.Budget().Component_Count(), 3);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file included below
// belongs to the Q_OBJECT class defined in this .cpp; without it the program does not link.
QTEST_GUILESS_MAIN(TestBudgetDocument)
#include "tst_budgetdocument.moc"
