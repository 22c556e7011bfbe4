/*
 * Exercises the saving and loading of budget files through TBudget. Some tests save a budget built
 * in memory and compare the bytes with a fixture or load them back; others damage a fixture and
 * check that the load is refused with a given message and leaves earlier data alone. The helpers
 * in the unnamed namespace build budgets and compare them, and the Expect functions of the test
 * class carry out the refusals. One temporary folder serves the whole run, so tests write their
 * own files there and leave the fixtures untouched. The program also starts itself again as a
 * child where a test needs a fresh process.
 */
#include "../core/unprivileged.h"
#include "correlations.h"
#include "strovel.h"
#include "testsupport.h"
#include "xmlfile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using Test_Support::Read_File;

namespace
{

// STROVEL_TEST_DATA must be defined by the build as a string literal without a trailing slash: the
// compiler joins it to "/" before QStringLiteral sees it.
QString Data_Path(const QString& name)
{
    return QStringLiteral(STROVEL_TEST_DATA "/") + name;
}

// Rows of a round trip through both readers: a fixture without the element
// and one with it. A comment leaves a file to the general reader; as saved,
// the one-pass reader takes it.
void Add_Reader_Rows(const QString& element, const QString& without, const QString& with)
{
    // The column names and types must match the QFETCH lines of the tests that use these rows,
    // which read fixture and comment. Four rows result; with the element "readings" the first is
    // called "without readings, one-pass reader" and the last "with readings, general reader".
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("comment");
    for (const bool comment : {false, true})
    {
        const QString reader =
            comment ? QStringLiteral(", general reader") : QStringLiteral(", one-pass reader");
        QTest::newRow(qPrintable(QStringLiteral("without ") + element + reader))
            << without << comment;
        QTest::newRow(qPrintable(QStringLiteral("with ") + element + reader)) << with << comment;
    }
}

// Replaces whatever the file held, since WriteOnly without Append truncates it. A failed write
// gives -1 and a short one a smaller count, so both compare unequal to the size and return false.
// The file closes when the function returns, before a caller reads the path again.
bool Write_Bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The save date is the only part of a saved file that changes from day to day,
// and the DOM writes the two root attributes in either order.
QByteArray Without_Revision(QByteArray bytes)
{
    // The pattern takes the blank before the attribute with it, so the order of the two does not
    // matter: both File_Version="3" File_Revision="x" and File_Revision="x" File_Version="3" leave
    // the root with one blank and File_Version="3". Both sides of a comparison have to pass
    // through here.
    static const QRegularExpression revision(QStringLiteral(" File_Revision=\"[^\"]*\""));
    return QString::fromUtf8(bytes).remove(revision).toUtf8();
}

// Copies the components out in the order of their ids, which run from 0 to the count less one.
// Comparing two of these vectors therefore checks the order and number of the components as well
// as their contents.
std::vector<TComponent> Components(const TBudgetData& budget)
{
    std::vector<TComponent> components;
    for (int id = 0; id < budget.Component_Count(); ++id)
        components.push_back(budget.Component(id));
    return components;
}

// The component is first added under its name, then given the rest of its fields. QVERIFY returns
// from this helper alone when it fails: the test is marked as failed, but the calling function
// carries on with its next statement.
void Put_Component(TBudget* budget, const TComponent& component)
{
    QVERIFY(budget->Add_Component(component.name));
    budget->Update_Component(component);
}

// Sets the two texts and leaves the other members at their defaults. That matters where whole
// variables are compared, as layoutMatchesFixture does, which also expects a list_row of -1 after
// loading.
TVariable Variable(const QString& name, const QString& description)
{
    TVariable variable;
    variable.name = name;
    variable.description = description;
    return variable;
}

// Everything a load hands back, to compare before and after.
struct TLoaded
{
    // Correlations are not held here. Load_Budget takes them through a further, optional argument,
    // and the tests that want them pass a vector of their own.
    std::vector<TComponent> components;
    std::vector<TVariable> variables;
    std::vector<TReportGroup> groups;
    TUserInput input;
};

// The budget of file_layout.strovel.
struct TLayoutBudget
{
    TBudget budget;
    std::vector<TVariable> variables;
    std::vector<TReportGroup> groups;
    TUserInput input;

    // Every value here has its counterpart in the fixture, which layoutMatchesFixture compares
    // byte for byte, so a change on one side needs the same change on the other. The children
    // started by savesAreDeterministicAcrossProcesses build the same budget from this constructor.
    TLayoutBudget()
    {
        TComponent gauge;
        // Holds characters that have to be escaped in XML. The report group below refers to this
        // component by the same text, so the two must be changed together.
        gauge.name = QStringLiteral("Gauge & <Block>");
        gauge.mode = MODE_INDIVIDUAL;
        gauge.export_equipment = true;
        gauge.length = 100.5;
        gauge.expansion_coefficient = 0.0115;
        TComponentIdentifier s1;
        s1.name = QStringLiteral("S1");
        s1.calibration_date = QStringLiteral("Mar 1 2024");
        s1.calibration_due_date = QStringLiteral("Mar 1 2025");
        s1.length = 100.00025;
        s1.expansion_coefficient = 0.01234;
        gauge.instances.push_back(s1);
        TComponentItem item;
        item.name = QStringLiteral("Length");
        item.expression = QStringLiteral("0.5 * L");
        item.distribution = DISTRIBUTION_RECTANGULAR;
        item.expression_type = EXPRESSION_LENGTH_DEPENDENT_LINEAR;
        item.uncertainty_type = UNCERTAINTY_TYPE_B;
        // Less than half a unit of the sixth decimal (0.0000005), so six decimals turn it into
        // 0.000000. This is the one value of the budget that does not survive a save, and
        // layoutMatchesFixture corrects its expected copy for it.
        item.sensitivity = 0.0000004;
        TReplacementItem replacement;
        // The replacement is tied to the instance by name: this is the S1 added to gauge.instances
        // above.
        replacement.identifier = QStringLiteral("S1");
        replacement.expression = QStringLiteral("0.4 * L");
        replacement.use_default = false;
        item.replacement_items.push_back(replacement);
        gauge.items.push_back(item);
        budget.Add_Component(gauge.name);
        budget.Update_Component(gauge);
        // Added second, so the gauge has id 0 and this one id 1; tests rely on that when they look
        // at component 0. It gets no identifiers or items, which puts empty containers into the
        // file.
        budget.Add_Component(QStringLiteral("Empty"));

        variables = {
            Variable(QStringLiteral("CTEm"), QStringLiteral("Machine expansion coefficient")),
            Variable(QStringLiteral("Ugauge"), QString())};
        TReportGroup main;
        main.name = QStringLiteral("Main");
        // An entry names either a whole component, as "Empty" does, or one item in the form
        // "component - item". The second group has no entries and so covers an empty list.
        main.items =
            QStringList{QStringLiteral("Empty"), QStringLiteral("Gauge & <Block> - Length")};
        TReportGroup none;
        none.name = QStringLiteral("None");
        groups = {main, none};
        input.machine_expansion_coefficient = 11.5;
        input.machine_scale = 0.0001;
        input.temperature_minimum = 19.5;
        input.temperature_maximum = 20.5;
        input.temperature_gradient = 0.5;
        input.report_increment = 10.0;
        input.report_end = 100.0;
    }
};

// A budget that is already loaded, so that a failing load has something to keep.
struct TLoadedBudget
{
    // Expect_Refused loads into before.budget but passes the three containers declared below, not
    // the ones inside before. Their contents differ from those of the layout budget, so a load
    // that overwrote them with data from a copy of file_layout.strovel would be noticed.
    TLayoutBudget before;
    std::vector<TVariable> variables{Variable(QStringLiteral("kept"), QStringLiteral("yes"))};
    std::vector<TReportGroup> groups{TReportGroup{QStringLiteral("kept"), {QStringLiteral("x")}}};
    TUserInput input;

    TLoadedBudget() { input.report_end = 42.0; }
};

// Joins up to five random pieces, many of which are XML markup, blanks or characters outside
// ASCII. With allow_empty false the result has at least one character. If the pieces drawn are a
// blank and a carriage return, the return is taken out and the blank stays; a carriage return
// alone becomes empty and is then replaced by a single blank.
QString Random_Text(QRandomGenerator& random, bool allow_empty)
{
    // The number and order of the pieces decide what a given random draw stands for, so an
    // addition here changes all budgets that the fixed seed of randomBudgetsRoundTrip produces.
    // The piece given as UTF-8 bytes is U+1F4CF, which takes two UTF-16 units in a QString.
    static const QStringList pieces{QStringLiteral("&"),
                                    QStringLiteral("<"),
                                    QStringLiteral(">"),
                                    QStringLiteral("\""),
                                    QStringLiteral("'"),
                                    QStringLiteral("]]>"),
                                    QStringLiteral("&amp;"),
                                    QStringLiteral("é"),
                                    QStringLiteral("Ω"),
                                    QStringLiteral("長さ"),
                                    QString::fromUtf8("\xf0\x9f\x93\x8f"),
                                    QStringLiteral(" "),
                                    QStringLiteral("\t"),
                                    QStringLiteral("\n"),
                                    QStringLiteral("\r"),
                                    QStringLiteral("Gauge"),
                                    QStringLiteral("x"),
                                    QStringLiteral("0.5*L"),
                                    QStringLiteral("<!--"),
                                    QStringLiteral("<![CDATA["),
                                    QStringLiteral("\\")};
    // The upper bound is excluded, so this gives 0 to 5 pieces, or 1 to 5 when the text must not
    // be empty.
    const int count = static_cast<int>(random.bounded(allow_empty ? 0 : 1, 6));
    QString text;
    for (int i = 0; i < count; ++i)
        text += pieces.at(static_cast<int>(random.bounded(pieces.size())));
    // a value of blanks with a carriage return is refused on saving (tested in the file layer)
    if (text.trimmed().isEmpty())
        text.remove(QLatin1Char('\r'));
    if (text.isEmpty() && !allow_empty)
        text = QStringLiteral(" ");
    return text;
}

// Numbers that the file's fixed decimals hold exactly.
double Random_Fixed(QRandomGenerator& random, double scale)
{
    // Draws a whole number and divides it once, which gives the double nearest to a short decimal:
    // 123456789 with a scale of 1e6 is 123.456789. Written with six decimals and read again, that
    // is the same double. A scale of 100 leaves two decimals and 1000 leaves three, so the scale
    // has to suit the decimals the file keeps for the field.
    return static_cast<double>(random.bounded(-1000000000, 1000000000)) / scale;
}

// The parts that Save_Budget takes, kept together so that the loaded parts can be compared with
// them one by one.
struct TRandomBudget
{
    TBudget budget;
    std::vector<TVariable> variables;
    std::vector<TReportGroup> groups;
    TUserInput input;
    std::vector<TCorrelation> correlations;
};

// Appends to out, so it expects a new TRandomBudget. The draws come from one generator in a fixed
// order: with the same seed the same budgets appear, and a draw added or moved changes everything
// that follows it.
void Fill_Random(QRandomGenerator& random, TRandomBudget* out)
{
    const int components = static_cast<int>(random.bounded(0, 5));
    for (int c = 0; c < components; ++c)
    {
        TComponent component;
        // The index is a single digit and the last character of the name, so two components of one
        // budget cannot have the same name, whatever the random part is. Instances and items are
        // numbered in the same way within their component.
        component.name = Random_Text(random, false) + QString::number(c);
        component.mode = static_cast<int>(random.bounded(2));
        component.length = Random_Fixed(random, 1e6);
        // Made in two steps, as a number with two decimals and then a thousandth of it: the draw
        // 1234 gives 12.34 and then 0.01234. One division by 100000 could round differently in the
        // last bit, and the round trip compares the loaded components with these values.
        component.expansion_coefficient = Random_Fixed(random, 100.0) / 1000.0;
        component.export_equipment = random.bounded(2) == 1;
        component.limit_uncertainty_length = random.bounded(2) == 1;
        const int identifiers = static_cast<int>(random.bounded(0, 4));
        for (int i = 0; i < identifiers; ++i)
        {
            TComponentIdentifier identifier;
            identifier.name = Random_Text(random, false) + QString::number(i);
            identifier.calibration_date = Random_Text(random, false);
            identifier.calibration_due_date = Random_Text(random, false);
            identifier.length = Random_Fixed(random, 1e6);
            identifier.expansion_coefficient = Random_Fixed(random, 100.0) / 1000.0;
            component.instances.push_back(identifier);
        }
        const int items = static_cast<int>(random.bounded(0, 4));
        for (int i = 0; i < items; ++i)
        {
            TComponentItem item;
            item.name = Random_Text(random, false) + QString::number(i);
            // Expressions may be empty, whereas names and dates may not: the file needs text in
            // those elements, as emptyRequiredText shows.
            item.expression = Random_Text(random, true);
            item.distribution = static_cast<int>(random.bounded(5));
            item.expression_type = static_cast<int>(random.bounded(4));
            item.uncertainty_type = static_cast<int>(random.bounded(2));
            item.sensitivity = Random_Fixed(random, 1e6);
            // nu and the reliability as the item page keeps them
            switch (random.bounded(4))
            {
            // Case 1 gives whole numbers from 1 to 199, case 2 six decimals from 0.000001 to
            // 999.999999, and case 3 a percentage from 0.000001 to 100, since 100000000 is the
            // largest draw. A draw of 0 leaves both fields at their defaults, so an item here
            // states one of the two at most.
            case 1:
                item.degrees_of_freedom = static_cast<double>(random.bounded(1, 200));
                break;
            case 2:
                item.degrees_of_freedom = static_cast<double>(random.bounded(1, 1000000000)) / 1e6;
                break;
            case 3:
                item.reliability_percent = static_cast<double>(random.bounded(1, 100000001)) / 1e6;
                break;
            default:
                break;
            }
            // Gives the item one replacement for each instance of its component, in the same order
            // and under the same name.
            for (const TComponentIdentifier& identifier : component.instances)
            {
                TReplacementItem replacement;
                replacement.identifier = identifier.name;
                replacement.expression = Random_Text(random, true);
                replacement.use_default = random.bounded(2) == 1;
                item.replacement_items.push_back(replacement);
            }
            component.items.push_back(item);
        }
        out->budget.Add_Component(component.name);
        out->budget.Update_Component(component);
    }
    // Variables and groups get no index in their names, so two in one budget can be called the
    // same. The round trip expects such duplicates back as they were, in their order.
    const int variables = static_cast<int>(random.bounded(0, 5));
    for (int v = 0; v < variables; ++v)
        out->variables.push_back(Variable(Random_Text(random, false), Random_Text(random, true)));
    const int groups = static_cast<int>(random.bounded(0, 4));
    for (int g = 0; g < groups; ++g)
    {
        TReportGroup group;
        group.name = Random_Text(random, false);
        const int entries = static_cast<int>(random.bounded(0, 4));
        for (int e = 0; e < entries; ++e)
            group.items.append(Random_Text(random, false));
        out->groups.push_back(group);
    }
    // The values are drawn independently, so the minimum temperature can lie above the maximum and
    // the report end can be negative. Saving and loading must keep them as they are; the file
    // layer is not expected to judge them.
    out->input.machine_expansion_coefficient = Random_Fixed(random, 100.0);
    out->input.machine_scale = Random_Fixed(random, 1e6);
    out->input.temperature_minimum = Random_Fixed(random, 100.0);
    out->input.temperature_maximum = Random_Fixed(random, 100.0);
    out->input.temperature_gradient = Random_Fixed(random, 100.0);
    out->input.report_increment = Random_Fixed(random, 1000.0);
    out->input.report_end = Random_Fixed(random, 1000.0);

    // distinct pairs of distinct names, coefficients as the page keeps them
    const int correlations = static_cast<int>(random.bounded(0, 4));
    for (int c = 0; c < correlations; ++c)
    {
        TCorrelation entry;
        // The suffixes make the names of a pair differ from each other and from those of the other
        // pairs: the second entry ends in " - 1a" and " - 1b". Without them a pair could join an
        // item to itself or repeat an earlier pair, and the load refuses both. The names need not
        // belong to items of the budget.
        entry.first = Random_Text(random, false) + QStringLiteral(" - %1a").arg(c);
        entry.second = Random_Text(random, false) + QStringLiteral(" - %1b").arg(c);
        // The upper bound is excluded, so the draw goes from -1000000 to 1000000 and the
        // coefficient from -1 to 1, both ends included, with at most six decimals.
        entry.coefficient = static_cast<double>(random.bounded(-1000000, 1000001)) / 1e6;
        out->correlations.push_back(entry);
    }
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data fills the table for the test of the same name, which then runs once for each row. The
// functions under plain private are helpers and are not run by themselves. They report through
// QVERIFY and QCOMPARE, which return from the helper but not from the test that called it.
class TestStrovelFile : public QObject
{
    Q_OBJECT

private slots:
    void layoutMatchesFixture();
    void emptyBudgetLayout();
    void revisionIsTodaysDate();
    void olderVersionsLoad_data();
    void olderVersionsLoad();
    void reorderedAndUnknownElements();
    void conversionsSurviveRoundTrips();
    void emptiedExpressionsLoadBack();
    void degreesOfFreedomLoadAndSaveBack_data();
    void degreesOfFreedomLoadAndSaveBack();
    void badDegreesOfFreedomRefused_data();
    void badDegreesOfFreedomRefused();
    void readingsLoadAndSaveBack_data();
    void readingsLoadAndSaveBack();
    void badReadingsRefused_data();
    void badReadingsRefused();
    void toleranceLoadsAndSavesBack_data();
    void toleranceLoadsAndSavesBack();
    void badToleranceRefused_data();
    void badToleranceRefused();
    void correlationsLoadAndSaveBack_data();
    void correlationsLoadAndSaveBack();
    void filesWithoutCorrelationsSaveBackUnchanged_data();
    void filesWithoutCorrelationsSaveBackUnchanged();
    void badCorrelationsRefused_data();
    void badCorrelationsRefused();
    void coefficientsAsWritten_data();
    void coefficientsAsWritten();
    void refusedFiles_data();
    void refusedFiles();
    void missingElement_data();
    void missingElement();
    void emptyRequiredText_data();
    void emptyRequiredText();
    void generatedHostileFiles_data();
    void generatedHostileFiles();
    void longTextsLoad();
    void randomBudgetsRoundTrip();
    void unsavableTextIsRefusedBeforeTheFileIsTouched();
    void failedSaveKeepsTheOldFile();
    void saveOverReadOnlyFile();
    void saveIntoMissingFolder();
    void loadRequiresContainers_data();
    void loadRequiresContainers();
    void refusedKindsAndSizes_data();
    void refusedKindsAndSizes();
    void memoryExhaustionIsReported();
    void referencesBeyondTheBmpLoadAndSave();
    void manyAttributesLoad();
    void savesAreDeterministicAcrossProcesses();
    void saveKeepsModeAndGroup();
    void saveRefusesOtherKinds();
    void saveInPlaceLeavesANote();

private:
    // With exact true the whole message has to match; with false, message is the beginning of a
    // longer one.
    void Expect_Refused(const QString& path, const QString& message, bool exact);
    // The damaged text refused, with that message, by the one-pass reader and
    // by the general one (a comment leaves a file to the latter); the budget
    // loaded before stays as it was.
    void Expect_Refused_By_Both_Readers(const QString& text, const QString& message);
    // The fixture with the first match of `from` replaced by `to` (in which
    // \1 stands for the match's first group), refused by both readers.
    void Expect_Damaged_Refused(const QString& fixture, const QString& from, const QString& to,
                                const QString& message);
    // The fixture for the one-pass reader, or a copy with a comment for the
    // general one.
    QString Reader_Path(const QString& fixture, bool comment);

    // Created with the test object and removed with it, so it outlives the single test. Several
    // tests write to the same name in it, such as saved_back.strovel, and replace what an earlier
    // row left there.
    QTemporaryDir folder;
};

// Checks both directions. The comparison with the fixture fixes the bytes of the format, including
// the order of the elements, the indentation and the way numbers are written, which a round trip
// alone would not notice if the writer and the reader changed together.
void TestStrovelFile::layoutMatchesFixture()
{
    TLayoutBudget layout;
    const QString path = folder.filePath(QStringLiteral("layout.strovel"));
    QVERIFY2(layout.budget.Save_Budget(path, layout.variables, layout.groups, layout.input),
             qPrintable(layout.budget.last_error));
    QCOMPARE(Without_Revision(Read_File(path)),
             Without_Revision(Read_File(Data_Path(QStringLiteral("file_layout.strovel")))));

    // and it loads back to the same budget
    TBudget loaded;
    TLoaded result;
    QVERIFY2(loaded.Load_Budget(path, &result.variables, &result.groups, &result.input),
             qPrintable(loaded.last_error));
    std::vector<TComponent> expected = Components(layout.budget);
    // the sensitivity 0.0000004 is kept to 6 decimals
    expected[0].items[0].sensitivity = 0.0;
    QVERIFY(Components(loaded) == expected);
    QVERIFY(result.variables == layout.variables);
    QCOMPARE(result.variables[1].description, QString());
    QCOMPARE(result.variables[0].list_row, -1);
    QVERIFY(result.groups == layout.groups);
    QVERIFY(result.input == layout.input);
    // The coefficients are also checked by value, apart from the comparison of whole components
    // above. QCOMPARE compares doubles with a small relative tolerance.
    QCOMPARE(loaded.Component(0).expansion_coefficient, 0.0115);
    QCOMPARE(loaded.Component(0).instances[0].expansion_coefficient, 0.01234);
}

// A budget without components, variables or groups still has to write their containers, because a
// load refuses a file that lacks one of them (see missingElement).
void TestStrovelFile::emptyBudgetLayout()
{
    TBudget budget;
    const QString path = folder.filePath(QStringLiteral("empty.strovel"));
    QVERIFY(budget.Save_Budget(path, {}, {}, TUserInput()));
    QCOMPARE(Without_Revision(Read_File(path)),
             Without_Revision(Read_File(Data_Path(QStringLiteral("file_empty_budget.strovel")))));
}

void TestStrovelFile::revisionIsTodaysDate()
{
    TBudget budget;
    const QString path = folder.filePath(QStringLiteral("revision.strovel"));
    // The date is taken before and after the save and either is accepted, because midnight may
    // fall between the two calls.
    const QString before = QDate::currentDate().toString(QStringLiteral("MMM dd yyyy"));
    QVERIFY(budget.Save_Budget(path, {}, {}, TUserInput()));
    const QString after = QDate::currentDate().toString(QStringLiteral("MMM dd yyyy"));

    TXmlFile xml;
    xml.file_name = path;
    int version = 0;
    // Opens the saved file through the XML layer rather than through Load_Budget, since the
    // revision is an attribute of the root that a load does not hand back. The version number
    // comes back through the pointer and must be the one that saves write, 3.
    xml.Open_File(QStringLiteral("Strovel_Data"), &version, true);
    QCOMPARE(version, 3);
    const QString revision =
        TXmlFile::Get_Attribute(xml.root_element, QStringLiteral("File_Revision"));
    QVERIFY2(revision == before || revision == after, qPrintable(revision));
}

void TestStrovelFile::olderVersionsLoad_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("version 1") << QStringLiteral("file_version1.strovel");
    QTest::newRow("version 2") << QStringLiteral("file_version2.strovel");
}

// Both fixtures hold the same budget in different versions of the format, so a single list of
// expected values serves both rows.
void TestStrovelFile::olderVersionsLoad()
{
    QFETCH(QString, fixture);

    TBudget budget;
    TLoaded result;
    // A value that the load has to replace. These versions have no temperature gradient, and the
    // test expects 0 for it below; had the load just skipped the field, the 7 would still be
    // there.
    result.input.temperature_gradient = 7.0;
    QVERIFY2(
        budget.Load_Budget(Data_Path(fixture), &result.variables, &result.groups, &result.input),
        qPrintable(budget.last_error));

    QCOMPARE(budget.Component_Count(), 1);
    const TComponent plate = budget.Component(0);
    QCOMPARE(plate.name, QStringLiteral("Granite Plate"));
    QCOMPARE(plate.mode, int(MODE_INDIVIDUAL));
    QVERIFY(plate.export_equipment);
    QVERIFY(!plate.limit_uncertainty_length);
    QCOMPARE(plate.length, 600.0);
    QCOMPARE(plate.expansion_coefficient, 0.0065);
    QCOMPARE(plate.instances.size(), size_t(1));
    QCOMPARE(plate.instances[0].name, QStringLiteral("GP-17"));
    QCOMPARE(plate.instances[0].calibration_date, QStringLiteral("Jan 5 2009"));
    QCOMPARE(plate.instances[0].calibration_due_date, QStringLiteral("Jan 5 2011"));
    QCOMPARE(plate.instances[0].length, 630.5);
    QCOMPARE(plate.instances[0].expansion_coefficient, 0.00625);
    QCOMPARE(plate.items.size(), size_t(1));
    const TComponentItem& item = plate.items[0];
    QCOMPARE(item.name, QStringLiteral("Flatness"));
    QCOMPARE(item.expression, QStringLiteral("0.0012"));
    QCOMPARE(item.distribution, int(DISTRIBUTION_RECTANGULAR));
    QCOMPARE(item.expression_type, int(EXPRESSION_LENGTH_DEPENDENT_LINEAR));
    QCOMPARE(item.uncertainty_type, int(UNCERTAINTY_TYPE_B));
    QCOMPARE(item.sensitivity, 1.0);
    QCOMPARE(item.replacement_items.size(), size_t(1));
    QCOMPARE(item.replacement_items[0].identifier, QStringLiteral("GP-17"));
    QCOMPARE(item.replacement_items[0].expression, QStringLiteral("0.0009"));
    QVERIFY(!item.replacement_items[0].use_default);

    QCOMPARE(result.variables.size(), size_t(2));
    QCOMPARE(result.variables[0].name, QStringLiteral("CTEm"));
    QCOMPARE(result.variables[0].description, QStringLiteral("Machine expansion coefficient"));
    QCOMPARE(result.variables[1].description, QString());
    QCOMPARE(result.groups.size(), size_t(1));
    QCOMPARE(result.groups[0].items, QStringList{QStringLiteral("Granite Plate - Flatness")});
    QCOMPARE(result.input.machine_expansion_coefficient, 11.5);
    QCOMPARE(result.input.machine_scale, 0.0001);
    QCOMPARE(result.input.temperature_minimum, 19.5);
    QCOMPARE(result.input.temperature_maximum, 20.5);
    QCOMPARE(result.input.temperature_gradient, 0.0);
    QCOMPARE(result.input.report_increment, 50.0);
    QCOMPARE(result.input.report_end, 600.0);
}

// The loader finds elements by name, so their order does not matter, and it passes over names that
// it does not know. Texts that it does not recognise are not refused but fall back to MODE_SUM,
// DISTRIBUTION_NORMAL, UNCERTAINTY_TYPE_A or false, and a length that is not a number becomes 0.
// The remarks at the ends of the lines give the text in the fixture; "type b" shows that case
// counts.
void TestStrovelFile::reorderedAndUnknownElements()
{
    TBudget budget;
    TLoaded result;
    QVERIFY2(budget.Load_Budget(Data_Path(QStringLiteral("file_reordered.strovel")),
                                &result.variables, &result.groups, &result.input),
             qPrintable(budget.last_error));

    QCOMPARE(budget.Component_Count(), 1);
    const TComponent probe = budget.Component(0);
    QCOMPARE(probe.name, QStringLiteral("Probe"));
    QCOMPARE(probe.mode, int(MODE_SUM)); // "individual"
    QVERIFY(!probe.export_equipment);    // "yes"
    QVERIFY(probe.limit_uncertainty_length);
    QCOMPARE(probe.length, -3.5);
    QCOMPARE(probe.expansion_coefficient, 0.0115);
    QCOMPARE(probe.instances[0].length, 0.0); // not a number
    QCOMPARE(probe.instances[0].expansion_coefficient, 0.01234);
    const TComponentItem& item = probe.items[0];
    QCOMPARE(item.name, QStringLiteral("Repeatability"));
    QCOMPARE(item.expression, QString());
    QCOMPARE(item.distribution, int(DISTRIBUTION_NORMAL)); // "Gaussian"
    QCOMPARE(item.expression_type, int(EXPRESSION_LENGTH_DEPENDENT_TEMPERATURE));
    QCOMPARE(item.uncertainty_type, int(UNCERTAINTY_TYPE_A)); // "type b"
    QCOMPARE(item.sensitivity, 0.0);
    QCOMPARE(item.replacement_items[0].expression, QString());
    QVERIFY(!item.replacement_items[0].use_default); // "yes"

    QCOMPARE(result.variables.size(), size_t(1));
    QCOMPARE(result.variables[0].name, QStringLiteral("Up"));
    QCOMPARE(result.variables[0].description, QStringLiteral("Probe"));
    QCOMPARE(result.groups[0].name, QStringLiteral("All"));
    QCOMPARE(result.groups[0].items,
             (QStringList{QStringLiteral("Probe"), QStringLiteral("Probe & Stylus")}));
    QCOMPARE(result.input.temperature_gradient, 0.25);
    QCOMPARE(result.input.report_increment, 25.0);
    QCOMPARE(result.input.report_end, 250.0);
    QCOMPARE(result.input.machine_expansion_coefficient, 10.2);
}

// Saves and loads the same budget object five times, so that a conversion done once too often
// would add up. If "&" were escaped twice, for example, the name would grow with each cycle. It
// also shows that a load replaces the components already there. The variables are saved from the
// original vector each time and do not accumulate.
void TestStrovelFile::conversionsSurviveRoundTrips()
{
    TBudget budget;
    TComponent component;
    component.name = QStringLiteral("a & b < c");
    component.expansion_coefficient = 0.0115;
    Put_Component(&budget, component);
    const QString path = folder.filePath(QStringLiteral("cycles.strovel"));
    const std::vector<TVariable> variables{Variable(QStringLiteral("x&y"), QStringLiteral("<z>"))};
    for (int cycle = 0; cycle < 5; ++cycle)
    {
        TLoaded result;
        QVERIFY(budget.Save_Budget(path, variables, {}, TUserInput()));
        QVERIFY2(budget.Load_Budget(path, &result.variables, &result.groups, &result.input),
                 qPrintable(budget.last_error));
        QCOMPARE(budget.Component(0).name, QStringLiteral("a & b < c"));
        QCOMPARE(budget.Component(0).expansion_coefficient, 0.0115);
        QVERIFY(result.variables == variables);
    }
}

// An Expression element must be present but may be empty, and the two cases must not be confused
// on loading. The identifiers S and T have no matching instance in the component, and the load has
// to keep their replacements nevertheless.
void TestStrovelFile::emptiedExpressionsLoadBack()
{
    TBudget budget;
    TComponent component;
    component.name = QStringLiteral("C");
    TComponentItem item;
    item.name = QStringLiteral("i");
    item.expression = QString();
    TReplacementItem replacement;
    replacement.identifier = QStringLiteral("S");
    replacement.expression = QString();
    item.replacement_items.push_back(replacement);
    // an expression of blanks comes back as it was
    replacement.identifier = QStringLiteral("T");
    replacement.expression = QStringLiteral("   ");
    item.replacement_items.push_back(replacement);
    component.items.push_back(item);
    Put_Component(&budget, component);

    const QString path = folder.filePath(QStringLiteral("emptied.strovel"));
    QVERIFY(budget.Save_Budget(path, {}, {}, TUserInput()));
    TBudget loaded;
    TLoaded result;
    QVERIFY2(loaded.Load_Budget(path, &result.variables, &result.groups, &result.input),
             qPrintable(loaded.last_error));
    QVERIFY(Components(loaded) == Components(budget));
}

void TestStrovelFile::degreesOfFreedomLoadAndSaveBack_data()
{
    QTest::addColumn<QString>("path");
    // (item, nu, reliability) of the component "Empty", or none
    QTest::addColumn<QStringList>("items");
    // These two lists run parallel to items: the number at a position belongs to the name at that
    // position. Infinity stands for no stated degrees of freedom and 0 for no stated reliability,
    // the values an item has when the file leaves the elements out.
    QTest::addColumn<QList<double>>("degrees_of_freedom");
    QTest::addColumn<QList<double>>("reliability");

    const double infinite = std::numeric_limits<double>::infinity();
    QTest::newRow("without them") << Data_Path(QStringLiteral("file_layout.strovel"))
                                  << QStringList() << QList<double>() << QList<double>();
    QTest::newRow("with them") << Data_Path(QStringLiteral("file_degrees_of_freedom.strovel"))
                               << QStringList{"Repeat", "Scale", "Both", "Small", "None"}
                               << QList<double>{9.0, infinite, 4.5, 5.555556, infinite}
                               << QList<double>{0.0, 25.0, 12.5, 0.0, 0.0};
    // This macro is the path of the example itself, not of a folder, so Data_Path is not used. The
    // empty lists make the test skip the comparison by item and go on to the general check and the
    // round trip.
    QTest::newRow("the GUM example") << QStringLiteral(STROVEL_GUM_EXAMPLE) << QStringList()
                                     << QList<double>() << QList<double>();
}

void TestStrovelFile::degreesOfFreedomLoadAndSaveBack()
{
    QFETCH(QString, path);
    QFETCH(QStringList, items);
    QFETCH(QList<double>, degrees_of_freedom);
    QFETCH(QList<double>, reliability);

    TBudget budget;
    TLoaded loaded;
    QVERIFY2(budget.Load_Budget(path, &loaded.variables, &loaded.groups, &loaded.input),
             qPrintable(budget.last_error));
    for (int i = 0; i < items.size(); ++i)
    {
        const TComponentItem item = budget.Find_Item(QStringLiteral("Empty"), items.at(i));
        // The name is compared first, so that the two numbers below are known to belong to the
        // item that was asked for.
        QCOMPARE(item.name, items.at(i));
        QCOMPARE(item.degrees_of_freedom, degrees_of_freedom.at(i));
        QCOMPARE(item.reliability_percent, reliability.at(i));
    }
    if (items.isEmpty())
    {
        // a file that states none has none: every contributor known exactly,
        // or (the GUM example) exactly those it states
        for (const TComponent& component : Components(budget))
            for (const TComponentItem& item : component.items)
                QCOMPARE(item.reliability_percent, 0.0);
    }

    // saved back, it is the same file, element for element
    const QString saved = folder.filePath(QStringLiteral("saved_back.strovel"));
    QVERIFY2(budget.Save_Budget(saved, loaded.variables, loaded.groups, loaded.input),
             qPrintable(budget.last_error));
    // This works only with fixtures laid out exactly as a save writes them. A fixture added to the
    // table must have the same indentation and number format, or it fails here although it loads.
    QCOMPARE(Without_Revision(Read_File(saved)), Without_Revision(Read_File(path)));

    // and loads back to the same budget
    TBudget again;
    TLoaded reloaded;
    QVERIFY(again.Load_Budget(saved, &reloaded.variables, &reloaded.groups, &reloaded.input));
    QVERIFY(Components(again) == Components(budget));
}

void TestStrovelFile::badDegreesOfFreedomRefused_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");

    // The %1 stays in the text as a place for the refused value, which the rows fill in. The item
    // named in each message is the one that holds the first element of that kind in the fixture.
    const QString nu_message =
        QStringLiteral("ERR:  Degrees_Of_Freedom of item 'Repeat': Degrees of freedom must be a "
                       "positive number, or empty for infinite: \"%1\"");
    const QString reliability_message =
        QStringLiteral("ERR:  Reliability of item 'Scale': Reliability must be a percentage "
                       "greater than 0 and at most 100, or empty for infinite degrees of freedom: "
                       "\"%1\"");
    QTest::newRow("nu zero") << "Degrees_Of_Freedom"
                             << "0" << nu_message.arg(QStringLiteral("0"));
    QTest::newRow("nu negative") << "Degrees_Of_Freedom"
                                 << "-3" << nu_message.arg(QStringLiteral("-3"));
    QTest::newRow("nu text") << "Degrees_Of_Freedom"
                             << "many" << nu_message.arg(QStringLiteral("many"));
    QTest::newRow("nu inf") << "Degrees_Of_Freedom"
                            << "inf" << nu_message.arg(QStringLiteral("inf"));
    QTest::newRow("nu decimal comma") << "Degrees_Of_Freedom"
                                      << "4,5" << nu_message.arg(QStringLiteral("4,5"));
    // Refused by the XML layer before the number is looked at, hence the different message. An
    // element that is present needs text, so a file states infinite degrees of freedom by leaving
    // the element out.
    QTest::newRow("nu empty") << "Degrees_Of_Freedom"
                              << ""
                              << QStringLiteral(
                                     "ERR:  Node Text for 'Degrees_Of_Freedom' is not optional.");
    QTest::newRow("reliability zero") << "Reliability"
                                      << "0" << reliability_message.arg(QStringLiteral("0"));
    QTest::newRow("reliability above 100")
        << "Reliability"
        << "150" << reliability_message.arg(QStringLiteral("150"));
    QTest::newRow("reliability text") << "Reliability"
                                      << "high" << reliability_message.arg(QStringLiteral("high"));
}

void TestStrovelFile::badDegreesOfFreedomRefused()
{
    QFETCH(QString, element);
    QFETCH(QString, value);
    QFETCH(QString, message);

    // the first element of its name in the fixture is Repeat's nu, Scale's reliability
    QString text =
        QString::fromUtf8(Read_File(Data_Path(QStringLiteral("file_degrees_of_freedom.strovel"))));
    // Since [^<]* cannot run past the next tag, the match is one element with its text, and match
    // finds the first of them in the file.
    const QRegularExpression first(QStringLiteral("<%1>[^<]*</%1>").arg(element));
    const QRegularExpressionMatch match = first.match(text);
    QVERIFY(match.hasMatch());
    // The two-argument form of arg fills both places in one pass, so a value that itself contained
    // a percent sign and a digit would not be substituted again. For the row "nu zero" the element
    // becomes <Degrees_Of_Freedom>0</Degrees_Of_Freedom>.
    text.replace(match.capturedStart(), match.capturedLength(),
                 QStringLiteral("<%1>%2</%1>").arg(element, value));
    const QString path = folder.filePath(QStringLiteral("bad_nu.strovel"));
    QVERIFY(Write_Bytes(path, text.toUtf8()));
    // refused whole: the budget loaded before stays as it was
    Expect_Refused(path, message, true);
}

void TestStrovelFile::readingsLoadAndSaveBack_data()
{
    Add_Reader_Rows(QStringLiteral("readings"), QStringLiteral("file_layout.strovel"),
                    QStringLiteral("file_readings.strovel"));
}

void TestStrovelFile::readingsLoadAndSaveBack()
{
    QFETCH(QString, fixture);
    QFETCH(bool, comment);

    // Read from the fixture and not from path, because path may be the copy with a comment in it.
    // A save does not write comments back, so in those rows too the result has to equal the plain
    // fixture.
    const QByteArray original = Read_File(Data_Path(fixture));
    const QString path = Reader_Path(fixture, comment);
    QVERIFY(!path.isEmpty());

    TBudget budget;
    TLoaded loaded;
    QVERIFY2(budget.Load_Budget(path, &loaded.variables, &loaded.groups, &loaded.input),
             qPrintable(budget.last_error));
    const bool with_readings = fixture == QLatin1String("file_readings.strovel");
    if (with_readings)
    {
        const TComponentItem own =
            budget.Find_Item(QStringLiteral("Comparator"), QStringLiteral("Readings"));
        // The readings are kept as texts, so their digits come back as they were written and the
        // save does not have to format them anew.
        QCOMPARE(own.readings.values,
                 (QStringList{"10.0012", "10.0015", "10.0009", "10.0013", "10.0011"}));
        QVERIFY(own.readings.pooled_standard_deviation.isEmpty());
        const TComponentItem pooled =
            budget.Find_Item(QStringLiteral("Comparator"), QStringLiteral("Repeatability"));
        QCOMPARE(pooled.readings.values.size(), 5);
        QCOMPARE(pooled.readings.pooled_standard_deviation, QStringLiteral("0.000013"));
        QCOMPARE(pooled.readings.pooled_degrees_of_freedom, 24.0);
        QVERIFY(budget.Find_Item(QStringLiteral("Comparator"), QStringLiteral("Scale"))
                    .readings.Is_Empty());
    }
    else
    {
        for (const TComponent& component : Components(budget))
            for (const TComponentItem& item : component.items)
                QVERIFY(item.readings.Is_Empty());
    }

    // saved back, it is the file it was, byte for byte but the revision date
    const QString saved = folder.filePath(QStringLiteral("saved_back.strovel"));
    QVERIFY2(budget.Save_Budget(saved, loaded.variables, loaded.groups, loaded.input),
             qPrintable(budget.last_error));
    QCOMPARE(Without_Revision(Read_File(saved)), Without_Revision(original));
    // The comparison works both ways: an item without readings must not leave an empty Readings
    // element behind.
    QCOMPARE(Read_File(saved).contains("<Readings>"), with_readings);

    TBudget again;
    TLoaded reloaded;
    QVERIFY(again.Load_Budget(saved, &reloaded.variables, &reloaded.groups, &reloaded.input));
    QVERIFY(Components(again) == Components(budget));
}

void TestStrovelFile::badReadingsRefused_data()
{
    // a pattern, and what its first match becomes (\\1: its first group)
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("message");

    const QString own = QStringLiteral("ERR:  Readings of item 'Readings': %1");
    const QString pooled = QStringLiteral("ERR:  Readings of item 'Repeatability': %1");
    QTest::newRow("a reading not a number")
        << "<Reading>10.0015</Reading>"
        << "<Reading>10,0015</Reading>"
        << own.arg(QStringLiteral("A reading is not a number: \"10,0015\"."));
    // The pattern runs from the first reading to the last of the item, 10.0012 to 10.0011, across
    // line breaks. The replacement keeps group 1, the first reading, so one of the five remains.
    QTest::newRow("one reading")
        << "(<Reading>10.0012</Reading>)\\s*<Reading>10.0015.*10.0011</Reading>"
        << "\\1"
        << own.arg(QStringLiteral(
               "At least two readings are needed for a standard deviation; 1 given."));
    // The lazy .*? stops at the first closing tag. A greedy match would run on to the end of the
    // next item's readings and damage that item too.
    QTest::newRow("no reading") << "<Readings>\\s*<Reading>10.0012.*?</Readings>"
                                << "<Readings/>"
                                << own.arg(QStringLiteral("At least two readings are needed for "
                                                          "a standard deviation; 0 given."));
    // Removes one half of the pooled pair and leaves the other. Either part without its partner is
    // an error, not a value to be filled in.
    QTest::newRow("pooled s without its nu")
        << "<Pooled_Degrees_Of_Freedom>24</Pooled_Degrees_Of_Freedom>"
        << ""
        << pooled.arg(QStringLiteral(
               "the pooled standard deviation and its degrees of freedom go together."));
    QTest::newRow("pooled s zero")
        << "<Pooled_Standard_Deviation>0.000013</Pooled_Standard_Deviation>"
        << "<Pooled_Standard_Deviation>0</Pooled_Standard_Deviation>"
        << pooled.arg(
               QStringLiteral("The pooled standard deviation must be a positive number: \"0\"."));
    QTest::newRow("pooled nu text")
        << "<Pooled_Degrees_Of_Freedom>24</Pooled_Degrees_Of_Freedom>"
        << "<Pooled_Degrees_Of_Freedom>many</Pooled_Degrees_Of_Freedom>"
        << pooled.arg(QStringLiteral("The pooled standard deviation needs its degrees of "
                                     "freedom, a positive number: \"many\"."));
}

void TestStrovelFile::badReadingsRefused()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, message);
    // the first match in the fixture is in the item named by the message
    Expect_Damaged_Refused(QStringLiteral("file_readings.strovel"), from, to, message);
}

// The layout fixture serves as the file without the element, and both fixtures have two report
// groups, Main and None, which the test counts on.
void TestStrovelFile::toleranceLoadsAndSavesBack_data()
{
    Add_Reader_Rows(QStringLiteral("tolerance"), QStringLiteral("file_layout.strovel"),
                    QStringLiteral("file_tolerance.strovel"));
}

void TestStrovelFile::toleranceLoadsAndSavesBack()
{
    QFETCH(QString, fixture);
    QFETCH(bool, comment);

    QByteArray original = Read_File(Data_Path(fixture));
    const QString path = Reader_Path(fixture, comment);
    QVERIFY(!path.isEmpty());

    TBudget budget;
    TLoaded loaded;
    QVERIFY2(budget.Load_Budget(path, &loaded.variables, &loaded.groups, &loaded.input),
             qPrintable(budget.last_error));
    QCOMPARE(loaded.groups.size(), std::size_t(2));
    const TReportGroup& main = loaded.groups[0];
    const TReportGroup& none = loaded.groups[1];
    if (fixture == QLatin1String("file_tolerance.strovel"))
    {
        QVERIFY(main.has_tolerance);
        QCOMPARE(main.tolerance_constant, 0.12);
        QCOMPARE(main.tolerance_per_metre, 2.5);
        QCOMPARE(main.decision_rule, int(DECISION_GUARD_BAND));
        // A constant part of 0 is valid as long as the part per metre is not 0 as well; the row
        // "both zero" of badToleranceRefused_data covers that case.
        QVERIFY(none.has_tolerance);
        QCOMPARE(none.tolerance_constant, 0.0);
        QCOMPARE(none.tolerance_per_metre, 1.0005);
        QCOMPARE(none.decision_rule, int(DECISION_SIMPLE_ACCEPTANCE));
    }
    else
    {
        // A group without a Tolerance element gets simple acceptance as its rule, so
        // has_tolerance, not the rule, tells whether there is a tolerance.
        QVERIFY(!main.has_tolerance && !none.has_tolerance);
        QCOMPARE(main.decision_rule, int(DECISION_SIMPLE_ACCEPTANCE));
    }

    // saved back, it is the file it was, byte for byte but the revision date
    const QString saved = folder.filePath(QStringLiteral("saved_back.strovel"));
    QVERIFY2(budget.Save_Budget(saved, loaded.variables, loaded.groups, loaded.input),
             qPrintable(budget.last_error));
    QCOMPARE(Without_Revision(Read_File(saved)), Without_Revision(original));

    TBudget again;
    TLoaded reloaded;
    QVERIFY(again.Load_Budget(saved, &reloaded.variables, &reloaded.groups, &reloaded.input));
    QVERIFY(reloaded.groups == loaded.groups);
}

void TestStrovelFile::badToleranceRefused_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("message");

    const QString main = QStringLiteral("ERR:  Tolerance of report group 'Main': %1");
    QTest::newRow("a comma") << "<Constant>0.1200</Constant>"
                             << "<Constant>0,12</Constant>"
                             << main.arg(QStringLiteral(
                                    "T0: '0,12' is not a number from 0 upward, such as 0.12."));
    QTest::newRow("negative") << "<Per_Metre>2.5000</Per_Metre>"
                              << "<Per_Metre>-2.5</Per_Metre>"
                              << main.arg(QStringLiteral(
                                     "T1: '-2.5' is not a number from 0 upward, such as 0.12."));
    // The value is refused rather than rounded to 0.1200 or 0.1201. Correlation coefficients
    // behave differently: their surplus decimals are rounded (see coefficientsAsWritten_data).
    QTest::newRow("five decimals") << "<Constant>0.1200</Constant>"
                                   << "<Constant>0.12005</Constant>"
                                   << main.arg(QStringLiteral("T0: '0.12005' has more than 4 "
                                                              "decimals."));
    QTest::newRow("both zero") << "<Constant>0.1200</Constant>\\s*<Per_Metre>2.5000</Per_Metre>"
                               << "<Constant>0</Constant><Per_Metre>0</Per_Metre>"
                               << main.arg(QStringLiteral(
                                      "A tolerance of 0 leaves nothing that could conform; leave "
                                      "both fields empty for no tolerance."));
    // An unknown rule is an error, and case counts. This is stricter than the older texts such as
    // Mode and Distribution, where an unknown value falls back to a default.
    QTest::newRow("unknown rule")
        << "<Decision_Rule>Guard Band</Decision_Rule>"
        << "<Decision_Rule>guard band</Decision_Rule>"
        << QStringLiteral("ERR:  Decision_Rule of report group 'Main': 'guard band' is none of "
                          "'Simple Acceptance', 'Guard Band' and 'Specific Risk'.");
    QTest::newRow("no constant") << "<Constant>0.1200</Constant>"
                                 << ""
                                 << QStringLiteral("ERR:  Node 'Constant' is missing from node "
                                                   "'Tolerance' and not optional.");
}

void TestStrovelFile::badToleranceRefused()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, message);
    Expect_Damaged_Refused(QStringLiteral("file_tolerance.strovel"), from, to, message);
}

void TestStrovelFile::correlationsLoadAndSaveBack_data()
{
    Add_Reader_Rows(QStringLiteral("correlations"), QStringLiteral("file_readings.strovel"),
                    QStringLiteral("file_correlations.strovel"));
}

void TestStrovelFile::correlationsLoadAndSaveBack()
{
    QFETCH(QString, fixture);
    QFETCH(bool, comment);

    const QByteArray original = Read_File(Data_Path(fixture));
    const QString path = Reader_Path(fixture, comment);
    QVERIFY(!path.isEmpty());

    TBudget budget;
    TLoaded loaded;
    // Starts with an entry that is in neither fixture. The load has to clear the vector even when
    // the file has no correlations, or the entry would remain and be saved with the wrong budget.
    std::vector<TCorrelation> correlations{
        TCorrelation{QStringLiteral("stale - a"), QStringLiteral("stale - b"), 0.5}};
    QVERIFY2(
        budget.Load_Budget(path, &loaded.variables, &loaded.groups, &loaded.input, &correlations),
        qPrintable(budget.last_error));
    const bool with_correlations = fixture == QLatin1String("file_correlations.strovel");
    // The order of the entries is part of the comparison, as is the order of the two names in a
    // pair; the file has to keep both.
    const std::vector<TCorrelation> expected =
        with_correlations
            ? std::vector<TCorrelation>{{QStringLiteral("Reference - Thermometer"),
                                         QStringLiteral("Gauge - Thermometer"), 0.5},
                                        {QStringLiteral("Gauge - Form"),
                                         QStringLiteral("Reference - Calibration"), -0.125},
                                        {QStringLiteral("Other - Drift"),
                                         QStringLiteral("Reference - Calibration"), 0.75}}
            : std::vector<TCorrelation>{};
    QVERIFY(correlations == expected);

    // saved back, it is the file it was, byte for byte but the revision date
    const QString saved = folder.filePath(QStringLiteral("saved_back.strovel"));
    QVERIFY2(budget.Save_Budget(saved, loaded.variables, loaded.groups, loaded.input, correlations),
             qPrintable(budget.last_error));
    QCOMPARE(Without_Revision(Read_File(saved)), Without_Revision(original));
    // The text also occurs in the name of the container, so this shows that a budget without
    // correlations does not write an empty one either.
    QCOMPARE(Read_File(saved).contains("Correlation"), with_correlations);

    // a load that does not ask for them still reads the rest alike
    TBudget again;
    TLoaded reloaded;
    QVERIFY(again.Load_Budget(saved, &reloaded.variables, &reloaded.groups, &reloaded.input));
    QVERIFY(Components(again) == Components(budget));
    QVERIFY(reloaded.groups == loaded.groups);
}

void TestStrovelFile::filesWithoutCorrelationsSaveBackUnchanged_data()
{
    QTest::addColumn<QString>("path");
    const QDir examples(QStringLiteral(STROVEL_EXAMPLES));
    const QStringList names = examples.entryList({QStringLiteral("*.strovel")}, QDir::Files);
    // Guards the table itself: with a wrong folder the list would be empty and the examples would
    // drop out of the test unnoticed.
    QVERIFY(names.size() >= 4);
    // Examples that do have correlations are left out, since the test begins by checking that its
    // file has none. A new example in the folder becomes a row by itself.
    for (const QString& name : names)
        if (!Read_File(examples.filePath(name)).contains("<Correlations>"))
            QTest::newRow(qPrintable(name)) << examples.filePath(name);
    for (const char* name :
         {"cli_budget.strovel", "file_degrees_of_freedom.strovel", "file_empty_budget.strovel",
          "file_layout.strovel", "file_readings.strovel", "report_budget.strovel",
          "undo_budget.strovel"})
        QTest::newRow(name) << Data_Path(QLatin1String(name));
}

void TestStrovelFile::filesWithoutCorrelationsSaveBackUnchanged()
{
    QFETCH(QString, path);
    const QByteArray original = Read_File(path);
    QVERIFY(!original.contains("Correlation"));
    TBudget budget;
    TLoaded loaded;
    std::vector<TCorrelation> correlations;
    QVERIFY2(
        budget.Load_Budget(path, &loaded.variables, &loaded.groups, &loaded.input, &correlations),
        qPrintable(budget.last_error));
    QVERIFY(correlations.empty());
    const QString saved = folder.filePath(QStringLiteral("unchanged.strovel"));
    QVERIFY(budget.Save_Budget(saved, loaded.variables, loaded.groups, loaded.input, correlations));
    // Comments, and an empty container written with an end tag, have never
    // been kept: beside them the file is what it was.
    static const QRegularExpression comment(QStringLiteral("<!--.*?-->\\n"),
                                            QRegularExpression::DotMatchesEverythingOption);
    // Finds an empty element written with two tags and turns it into the short form:
    // <Items></Items> becomes <Items/>. The \1 in the pattern ensures that the closing tag belongs
    // to the opening one. Both sides go through as_written, so it makes no difference which of
    // them has the long form.
    static const QRegularExpression empty(QStringLiteral("<(\\w+)></\\1>"));
    const auto as_written = [](const QByteArray& bytes)
    {
        return QString::fromUtf8(Without_Revision(bytes))
            .remove(comment)
            .replace(empty, QStringLiteral("<\\1/>"))
            .toUtf8();
    };
    QCOMPARE(as_written(Read_File(saved)), as_written(original));
    // Where the file has no comment and no tag closed directly after another, the tolerant
    // comparison above is not needed, and the bytes must agree apart from the revision.
    if (!original.contains("<!--") && !original.contains("></"))
        QCOMPARE(Without_Revision(Read_File(saved)), Without_Revision(original));
}

void TestStrovelFile::badCorrelationsRefused_data()
{
    // the first match in the fixture, and what it becomes
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("message");

    const QString first_entry = QStringLiteral(
        "ERR:  Correlation of 'Reference - Thermometer' and 'Gauge - Thermometer': %1");
    QTest::newRow("not a number") << "<Coefficient>0.50</Coefficient>"
                                  << "<Coefficient>0,50</Coefficient>"
                                  << first_entry.arg(QStringLiteral(
                                         "The coefficient is not a number: \"0,50\"."));
    // Rounded to six decimals this would be 1 and allowed, yet it is refused: the range applies to
    // the number as written, before rounding. The message quotes the text from the file and not a
    // converted number.
    QTest::newRow("above 1") << "<Coefficient>0.50</Coefficient>"
                             << "<Coefficient>1.0000001</Coefficient>"
                             << first_entry.arg(QStringLiteral(
                                    "The coefficient must lie between -1 and 1: \"1.0000001\"."));
    QTest::newRow("below -1") << "<Coefficient>0.50</Coefficient>"
                              << "<Coefficient>-1.5</Coefficient>"
                              << first_entry.arg(QStringLiteral(
                                     "The coefficient must lie between -1 and 1: \"-1.5\"."));
    QTest::newRow("infinite") << "<Coefficient>0.50</Coefficient>"
                              << "<Coefficient>inf</Coefficient>"
                              << first_entry.arg(
                                     QStringLiteral("The coefficient is not a number: \"inf\"."));
    QTest::newRow("one item twice")
        << "<Second>Gauge - Thermometer</Second>"
        << "<Second>Reference - Thermometer</Second>"
        << QStringLiteral("ERR:  Correlation of 'Reference - Thermometer' and 'Reference - "
                          "Thermometer': an item cannot be correlated with itself.");
    // Stopped by the XML layer, since the element has no text at all. The next row gets past that
    // layer and is refused by the check on the names.
    QTest::newRow("empty name") << "<First>Reference - Thermometer</First>"
                                << "<First></First>"
                                << QStringLiteral("ERR:  Node Text for 'First' is not optional.");
    // blanks alone are no text to the XML layer; a no-break space is
    QTest::newRow("blank name")
        << "<Second>Gauge - Thermometer</Second>"
        << "<Second>&#160;</Second>"
        << QStringLiteral("ERR:  Correlation of 'Reference - Thermometer' and '%1': an entry "
                          "must name two items.")
               .arg(QChar(0xA0));
    QTest::newRow("no coefficient") << "<Coefficient>0.50</Coefficient>"
                                    << ""
                                    << QStringLiteral("ERR:  Node 'Coefficient' is missing from "
                                                      "node 'Correlation' and not optional.");
    // The message gives the two names in the order of the entry that comes second in the file, so
    // the row with the pair turned round expects them turned round as well.
    const QString again =
        QStringLiteral("ERR:  Correlation of '%1' and '%2': the pair has a coefficient already.");
    QTest::newRow("a pair twice")
        << "<First>Gauge - Form</First>\\s*<Second>Reference - Calibration</Second>"
        << "<First>Reference - Thermometer</First><Second>Gauge - Thermometer</Second>"
        << again.arg(QStringLiteral("Reference - Thermometer"),
                     QStringLiteral("Gauge - Thermometer"));
    // A pair has no direction: the same two items in the other order count as the same pair.
    QTest::newRow("a pair twice, the other way round")
        << "<First>Gauge - Form</First>\\s*<Second>Reference - Calibration</Second>"
        << "<First>Gauge - Thermometer</First><Second>Reference - Thermometer</Second>"
        << again.arg(QStringLiteral("Gauge - Thermometer"),
                     QStringLiteral("Reference - Thermometer"));
}

void TestStrovelFile::badCorrelationsRefused()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, message);
    Expect_Damaged_Refused(QStringLiteral("file_correlations.strovel"), from, to, message);
}

void TestStrovelFile::coefficientsAsWritten_data()
{
    // The three columns follow a coefficient from the typed text through the number kept to the
    // text in the file. That text has at least two decimals and at most six, without further
    // trailing zeros: "-1.000000" is written as -1.00 and "0.1234567", kept as 0.123457, with six.
    // Blanks around the number are accepted, and minus zero loses its sign.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");    // as kept
    QTest::addColumn<QString>("written"); // in the file

    QTest::newRow("r = 1") << "1" << 1.0 << "1.00";
    QTest::newRow("r = -1") << "-1" << -1.0 << "-1.00";
    QTest::newRow("r = -1, six decimals") << "-1.000000" << -1.0 << "-1.00";
    QTest::newRow("two decimals") << "0.5" << 0.5 << "0.50";
    QTest::newRow("three decimals") << "-0.125" << -0.125 << "-0.125";
    QTest::newRow("six decimals") << " 0.123456 " << 0.123456 << "0.123456";
    QTest::newRow("beyond six, rounded") << "0.1234567" << 0.123457 << "0.123457";
    QTest::newRow("an exponent") << "5e-1" << 0.5 << "0.50";
    QTest::newRow("minus zero") << "-0" << 0.0 << "0.00";
}

void TestStrovelFile::coefficientsAsWritten()
{
    QFETCH(QString, typed);
    QFETCH(double, value);
    QFETCH(QString, written);

    // Lies outside the permitted range, so a parser that reported success without storing a result
    // would be caught by the comparison below.
    double parsed = 2.0;
    QString error;
    QVERIFY2(Parse_Correlation_Coefficient(typed, &parsed, &error), qPrintable(error));
    QCOMPARE(parsed, value);
    QCOMPARE(Correlation_Coefficient_Text(parsed), written);

    // through the file and back, unchanged
    TBudget budget;
    // The budget has no components, so neither name belongs to an item. The file layer accepts
    // such entries; it checks a pair for its names, its coefficient and repetition.
    const std::vector<TCorrelation> correlations{
        {QStringLiteral("A - x"), QStringLiteral("B - y"), parsed}};
    const QString path = folder.filePath(QStringLiteral("coefficient.strovel"));
    QVERIFY(budget.Save_Budget(path, {}, {}, TUserInput(), correlations));
    QVERIFY(Read_File(path).contains(
        QStringLiteral("<Coefficient>%1</Coefficient>").arg(written).toUtf8()));
    TBudget loaded;
    TLoaded result;
    std::vector<TCorrelation> read;
    QVERIFY2(loaded.Load_Budget(path, &result.variables, &result.groups, &result.input, &read),
             qPrintable(loaded.last_error));
    QVERIFY(read == correlations);
}

void TestStrovelFile::refusedFiles_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("message");
    // false: the message ends with a parser text, so only its beginning is fixed
    QTest::addColumn<bool>("exact");

    const QString unsupported = QStringLiteral("Strovel_Data file version not supported");
    QTest::newRow("version 0") << QStringLiteral("file_version_0.strovel") << unsupported << true;
    QTest::newRow("version 4") << QStringLiteral("file_version_4.strovel") << unsupported << true;
    QTest::newRow("version abc") << QStringLiteral("file_version_abc.strovel") << unsupported
                                 << true;
    QTest::newRow("version missing")
        << QStringLiteral("file_no_version.strovel")
        << QStringLiteral("ERR:  The 'File_Version' attribute is missing.") << true;
    QTest::newRow("wrong root")
        << QStringLiteral("file_wrong_root.strovel")
        << QStringLiteral("ERR:  Identification 'Strovel_Data' does not match 'Strovel_Budget'")
        << true;
    // From version 3 on the gradient is required, while a file of version 1 or 2 loads without it
    // and gets 0 (see olderVersionsLoad).
    QTest::newRow("version 3 without gradient")
        << QStringLiteral("file_version3_without_gradient.strovel")
        << QStringLiteral("ERR:  Node 'Temperature_Gradient' is missing from node 'User_Input' and "
                          "not optional.")
        << true;
    // The position and the parser's own wording follow this text, so these rows are not exact.
    const QString parse_error = QStringLiteral("ERR:  Reference file XML parse error at line ");
    QTest::newRow("truncated") << QStringLiteral("file_truncated.strovel") << parse_error << false;
    QTest::newRow("0 bytes") << QStringLiteral("file_empty.strovel") << parse_error << false;
    QTest::newRow("binary") << QStringLiteral("file_binary.strovel") << parse_error << false;
    QTest::newRow("entities") << QStringLiteral("file_entities.strovel") << parse_error << false;
    QTest::newRow("missing file") << QStringLiteral("no_such_file.strovel")
                                  << QStringLiteral("ERR:  Cannot open file '%1' for reading.")
                                         .arg(Data_Path(QStringLiteral("no_such_file.strovel")))
                                  << true;
}

void TestStrovelFile::refusedFiles()
{
    QFETCH(QString, fixture);
    QFETCH(QString, message);
    QFETCH(bool, exact);
    Expect_Refused(Data_Path(fixture), message, exact);
}

// Loads path into a budget that already holds data and checks that the load is
// refused with message and that neither the budget nor the containers changed.
void TestStrovelFile::Expect_Refused_By_Both_Readers(const QString& text, const QString& message)
{
    for (const bool comment : {false, true})
    {
        // A new copy for each round, so the comment does not end up in the text that the one-pass
        // reader gets. The comment goes in before the Components tag, which the damaged text must
        // therefore still contain.
        QString damaged = text;
        if (comment)
            damaged.insert(damaged.indexOf(QStringLiteral("<Components>")),
                           QStringLiteral("<!-- read by the general reader -->\n    "));
        const QString path = folder.filePath(QStringLiteral("damaged.strovel"));
        QVERIFY(Write_Bytes(path, damaged.toUtf8()));
        Expect_Refused(path, message, true);
    }
}

void TestStrovelFile::Expect_Damaged_Refused(const QString& fixture, const QString& from,
                                             const QString& to, const QString& message)
{
    QString text = QString::fromUtf8(Read_File(Data_Path(fixture)));
    const QRegularExpression pattern(from, QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(text);
    // Without this check a pattern that no longer fits the fixture would leave the text undamaged,
    // and the failure would appear later as a load that unexpectedly works.
    QVERIFY2(match.hasMatch(), qPrintable(from));
    // The \1 is replaced as plain text, on a copy because replace changes its object. For "one
    // reading", where to is just \1, the whole match shrinks to the first reading. In a pattern
    // without a group captured(1) is empty, but then to has no \1 either.
    text.replace(match.capturedStart(), match.capturedLength(),
                 QString(to).replace(QStringLiteral("\\1"), match.captured(1)));
    Expect_Refused_By_Both_Readers(text, message);
}

// QVERIFY cannot be used in a function that returns a value, so a failure comes back as an empty
// path, which the callers check. Without a comment the fixture itself is returned and must not be
// written to; with one, the copy in the temporary folder is overwritten by the next call.
QString TestStrovelFile::Reader_Path(const QString& fixture, bool comment)
{
    if (!comment)
        return Data_Path(fixture);
    QByteArray data = Read_File(Data_Path(fixture));
    const int at = data.indexOf("<Components>");
    if (at < 0)
        return QString();
    data.insert(at, "<!-- read by the general reader -->\n    ");
    const QString path = folder.filePath(QStringLiteral("commented.strovel"));
    return Write_Bytes(path, data) ? path : QString();
}

// Copies everything before the load and compares it afterwards, so a load that fails half way must
// not have stored the part it had already read. The correlations vector starts with an entry as
// well, because it too must come through a refused load unchanged.
void TestStrovelFile::Expect_Refused(const QString& path, const QString& message, bool exact)
{
    TLoadedBudget loaded;
    const std::vector<TComponent> components = Components(loaded.before.budget);
    const std::vector<TVariable> variables = loaded.variables;
    const std::vector<TReportGroup> groups = loaded.groups;
    const TUserInput input = loaded.input;
    std::vector<TCorrelation> correlations{
        TCorrelation{QStringLiteral("kept - a"), QStringLiteral("kept - b"), 0.5}};
    const std::vector<TCorrelation> correlations_before = correlations;

    QVERIFY(!loaded.before.budget.Load_Budget(path, &loaded.variables, &loaded.groups,
                                              &loaded.input, &correlations));
    const QString error = loaded.before.budget.last_error;
    // In the second form the error must be longer than message, which makes sure that the parser
    // has added its position and reason.
    if (exact)
        QCOMPARE(error, message);
    else
        QVERIFY2(error.startsWith(message) && error.size() > message.size(), qPrintable(error));

    QVERIFY(Components(loaded.before.budget) == components);
    QVERIFY(loaded.variables == variables);
    QVERIFY(loaded.groups == groups);
    QVERIFY(loaded.input == input);
    QVERIFY(correlations == correlations_before);
}

void TestStrovelFile::missingElement_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("parent");

    // Each row removes the first element with that path from the layout file.
    const QStringList paths{
        QStringLiteral("Components"),
        QStringLiteral("Components/Component/Name"),
        QStringLiteral("Components/Component/Mode"),
        QStringLiteral("Components/Component/Export_Equipment"),
        QStringLiteral("Components/Component/Limit_Uncertainty_Length"),
        QStringLiteral("Components/Component/Length"),
        QStringLiteral("Components/Component/Expansion_Coefficient"),
        QStringLiteral("Components/Component/Identifiers"),
        QStringLiteral("Components/Component/Identifiers/Identifier/Name"),
        QStringLiteral("Components/Component/Identifiers/Identifier/Calibration_Date"),
        QStringLiteral("Components/Component/Identifiers/Identifier/Calibration_Due_Date"),
        QStringLiteral("Components/Component/Identifiers/Identifier/Length"),
        QStringLiteral("Components/Component/Identifiers/Identifier/Expansion_Coefficient"),
        QStringLiteral("Components/Component/Component_Items"),
        QStringLiteral("Components/Component/Component_Items/Item/Name"),
        QStringLiteral("Components/Component/Component_Items/Item/Expression"),
        QStringLiteral("Components/Component/Component_Items/Item/Distribution"),
        QStringLiteral("Components/Component/Component_Items/Item/Expression_Type"),
        QStringLiteral("Components/Component/Component_Items/Item/Uncertainty_Type"),
        QStringLiteral("Components/Component/Component_Items/Item/Sensitivity"),
        QStringLiteral("Components/Component/Component_Items/Item/Replacement_Items"),
        QStringLiteral(
            "Components/Component/Component_Items/Item/Replacement_Items/Item/Identifier"),
        QStringLiteral(
            "Components/Component/Component_Items/Item/Replacement_Items/Item/Expression"),
        QStringLiteral("Components/Component/Component_Items/Item/Replacement_Items/Item/"
                       "Use_Default_Expression"),
        QStringLiteral("Variables"),
        QStringLiteral("Variables/Variable/Name"),
        QStringLiteral("Variables/Variable/Description"),
        QStringLiteral("Report_Groups"),
        QStringLiteral("Report_Groups/Group/Name"),
        QStringLiteral("Report_Groups/Group/Items"),
        QStringLiteral("User_Input"),
        QStringLiteral("User_Input/Machine_Expansion_Coefficient"),
        QStringLiteral("User_Input/Machine_Scale"),
        QStringLiteral("User_Input/Temperature_Minimum"),
        QStringLiteral("User_Input/Temperature_Maximum"),
        QStringLiteral("User_Input/Temperature_Gradient"),
        QStringLiteral("User_Input/Report_Increment"),
        QStringLiteral("User_Input/Report_End"),
    };
    for (const QString& path : paths)
    {
        // The last part of the path is the element removed and the one before it the parent named
        // in the message: "Components/Component/Name" gives Name and Component. A path with a
        // single part lies directly under the root, whose name is filled in here.
        const QStringList parts = path.split(QLatin1Char('/'));
        const QString parent =
            parts.size() > 1 ? parts.at(parts.size() - 2) : QStringLiteral("Strovel_Data");
        QTest::newRow(qPrintable(path)) << path << parts.last() << parent;
    }
}

void TestStrovelFile::missingElement()
{
    QFETCH(QString, path);
    QFETCH(QString, element);
    QFETCH(QString, parent);

    TXmlFile xml;
    xml.file_name = Data_Path(QStringLiteral("file_layout.strovel"));
    xml.Open_File(QStringLiteral("Strovel_Data"), nullptr, true);
    QDomElement target = xml.root_element;
    // Follows the first child of each name. A wrong part yields a null element, and the search
    // from a null element stays null, so a misspelt path is caught by the check after the loop.
    for (const QString& part : path.split(QLatin1Char('/')))
        target = target.firstChildElement(part);
    QVERIFY(!target.isNull());
    target.parentNode().removeChild(target);
    // The document in memory is given another name before it is saved, so the fixture it came from
    // stays as it is.
    xml.file_name = folder.filePath(QStringLiteral("missing.strovel"));
    xml.Save_File(false);

    Expect_Refused(xml.file_name,
                   QStringLiteral("ERR:  Node '%1' is missing from node '%2' and not optional.")
                       .arg(element, parent),
                   true);
}

void TestStrovelFile::emptyRequiredText_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("element");

    // Every value element except Description and Expression needs its text.
    const QStringList paths{
        QStringLiteral("Components/Component/Name"),
        QStringLiteral("Components/Component/Mode"),
        QStringLiteral("Components/Component/Export_Equipment"),
        QStringLiteral("Components/Component/Limit_Uncertainty_Length"),
        QStringLiteral("Components/Component/Length"),
        QStringLiteral("Components/Component/Expansion_Coefficient"),
        QStringLiteral("Components/Component/Identifiers/Identifier/Name"),
        QStringLiteral("Components/Component/Identifiers/Identifier/Calibration_Date"),
        QStringLiteral("Components/Component/Identifiers/Identifier/Calibration_Due_Date"),
        QStringLiteral("Components/Component/Identifiers/Identifier/Length"),
        QStringLiteral("Components/Component/Identifiers/Identifier/Expansion_Coefficient"),
        QStringLiteral("Components/Component/Component_Items/Item/Name"),
        QStringLiteral("Components/Component/Component_Items/Item/Distribution"),
        QStringLiteral("Components/Component/Component_Items/Item/Expression_Type"),
        QStringLiteral("Components/Component/Component_Items/Item/Uncertainty_Type"),
        QStringLiteral("Components/Component/Component_Items/Item/Sensitivity"),
        QStringLiteral(
            "Components/Component/Component_Items/Item/Replacement_Items/Item/Identifier"),
        QStringLiteral("Components/Component/Component_Items/Item/Replacement_Items/Item/"
                       "Use_Default_Expression"),
        QStringLiteral("Variables/Variable/Name"),
        QStringLiteral("Report_Groups/Group/Name"),
        QStringLiteral("Report_Groups/Group/Items/Item"),
        QStringLiteral("User_Input/Machine_Expansion_Coefficient"),
        QStringLiteral("User_Input/Machine_Scale"),
        QStringLiteral("User_Input/Temperature_Minimum"),
        QStringLiteral("User_Input/Temperature_Maximum"),
        QStringLiteral("User_Input/Temperature_Gradient"),
        QStringLiteral("User_Input/Report_Increment"),
        QStringLiteral("User_Input/Report_End"),
    };
    // Unlike missingElement, the message names just the element, so no parent is needed.
    for (const QString& path : paths)
        QTest::newRow(qPrintable(path)) << path << path.split(QLatin1Char('/')).last();
}

void TestStrovelFile::emptyRequiredText()
{
    QFETCH(QString, path);
    QFETCH(QString, element);

    TXmlFile xml;
    xml.file_name = Data_Path(QStringLiteral("file_layout.strovel"));
    xml.Open_File(QStringLiteral("Strovel_Data"), nullptr, true);
    QDomElement target = xml.root_element;
    for (const QString& part : path.split(QLatin1Char('/')))
        target = target.firstChildElement(part);
    QVERIFY(!target.isNull());
    // Takes out the text and whatever else is inside, but leaves the element in place. That
    // separates this error from the one for a missing element, which has a message of its own.
    while (!target.firstChild().isNull())
        target.removeChild(target.firstChild());
    xml.file_name = folder.filePath(QStringLiteral("empty_text.strovel"));
    xml.Save_File(false);

    Expect_Refused(xml.file_name,
                   QStringLiteral("ERR:  Node Text for '%1' is not optional.").arg(element), true);
}

void TestStrovelFile::generatedHostileFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");

    const QByteArray head =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Strovel_Data File_Version=\"3\">";
    // The tags are well formed and balanced, so depth is the only thing to object to. The load has
    // to stop with an error rather than exhaust the stack, which a recursive reader would risk at
    // 500000 levels.
    const int deep = 500000;
    QTest::newRow("deep nesting") << head + QByteArray("<Components>").repeated(deep) +
                                         QByteArray("</Components>").repeated(deep) +
                                         "</Strovel_Data>"
                                  << QStringLiteral(
                                         "ERR:  Reference file XML parse error at line 2 column ");
    // Defines twelve entities, each of them ten times the one before. The last, l11, would expand
    // to 10 to the power of 11 copies of "lol", some 300 thousand million characters, from a file
    // of less than two kilobytes. The load must refuse it without expanding it.
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE Strovel_Data [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 12; ++i)
    {
        laughs += "<!ENTITY l" + QByteArray::number(i) + " \"" +
                  QByteArray("&l" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
    }
    laughs += "]><Strovel_Data File_Version=\"3\"><Components><Component><Name>&l11;</Name>"
              "</Component></Components></Strovel_Data>";
    QTest::newRow("billion laughs")
        << laughs << QStringLiteral("ERR:  Reference file XML parse error at line 1 column ");
    // The number does not fit into 64 bits. It has to be refused as a version, not wrap round or
    // be cut to some number that is supported.
    QTest::newRow("huge version") << QByteArray(
                                         "<Strovel_Data File_Version=\"300000000000000000000\"/>")
                                  << QStringLiteral("Strovel_Data file version not supported");
}

void TestStrovelFile::generatedHostileFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString path = folder.filePath(QStringLiteral("hostile.strovel"));
    QVERIFY(Write_Bytes(path, content));
    // Only the message on the version is complete; the two parse errors go on with a column and a
    // reason, so just their beginning is compared.
    Expect_Refused(path, message, message.endsWith(QLatin1String("supported")));
}

void TestStrovelFile::longTextsLoad()
{
    TBudget budget;
    TComponent component;
    // Two million characters in a single name, and below an expression of 100000 times four
    // characters plus one, 400001 in all. Texts of this length must come back whole, not be cut or
    // refused.
    component.name = QStringLiteral("N").repeated(2000000);
    TComponentItem item;
    item.name = QStringLiteral("i");
    item.expression = QStringLiteral("1 + ").repeated(100000) + QStringLiteral("1");
    component.items.push_back(item);
    Put_Component(&budget, component);
    const QString path = folder.filePath(QStringLiteral("long.strovel"));
    QVERIFY(budget.Save_Budget(path, {}, {}, TUserInput()));
    TBudget loaded;
    TLoaded result;
    QVERIFY2(loaded.Load_Budget(path, &result.variables, &result.groups, &result.input),
             qPrintable(loaded.last_error));
    QVERIFY(Components(loaded) == Components(budget));
}

void TestStrovelFile::randomBudgetsRoundTrip()
{
    // The fixed seed makes the 150 budgets the same in each run, so the run number in a failure
    // message is enough to find the budget again.
    QRandomGenerator random(20240917);
    const QString first_path = folder.filePath(QStringLiteral("random_1.strovel"));
    const QString second_path = folder.filePath(QStringLiteral("random_2.strovel"));
    for (int run = 0; run < 150; ++run)
    {
        TRandomBudget original;
        Fill_Random(random, &original);
        QVERIFY2(original.budget.Save_Budget(first_path, original.variables, original.groups,
                                             original.input, original.correlations),
                 qPrintable(original.budget.last_error));

        TBudget loaded;
        TLoaded result;
        std::vector<TCorrelation> correlations;
        QVERIFY2(loaded.Load_Budget(first_path, &result.variables, &result.groups, &result.input,
                                    &correlations),
                 qPrintable(QStringLiteral("run %1: %2").arg(run).arg(loaded.last_error)));
        QVERIFY2(Components(loaded) == Components(original.budget),
                 qPrintable(QString::number(run)));
        QVERIFY(result.variables == original.variables);
        QVERIFY(result.groups == original.groups);
        QVERIFY(result.input == original.input);
        QVERIFY(correlations == original.correlations);

        // Saves what was loaded, not the original, and expects the same bytes. A value that
        // changed slightly in loading but still compared equal would show up here if it altered
        // the text.
        QVERIFY(loaded.Save_Budget(second_path, result.variables, result.groups, result.input,
                                   correlations));
        QCOMPARE(Read_File(second_path), Read_File(first_path));
    }
}

void TestStrovelFile::unsavableTextIsRefusedBeforeTheFileIsTouched()
{
    const QString path = folder.filePath(QStringLiteral("unsavable.strovel"));
    const QByteArray old_content = "previous budget";
    QVERIFY(Write_Bytes(path, old_content));

    TBudget budget;
    TComponent component;
    // XML 1.0 does not allow this control character, not even as a reference, so the text cannot
    // be stored. The check has to come before the file is opened for writing, or the old budget
    // would be lost to a save that fails.
    component.name = QStringLiteral("bell\x07");
    Put_Component(&budget, component);
    QVERIFY(!budget.Save_Budget(path, {}, {}, TUserInput()));
    QCOMPARE(budget.last_error,
             QStringLiteral("ERR:  Cannot write node 'Name' with data 'bell\x07'"));
    QCOMPARE(Read_File(path), old_content);

    // a variable description with a lone surrogate, likewise
    TBudget other;
    // Half of a surrogate pair has no valid form in UTF-8. Just the beginning of the message is
    // compared, since the rest would quote that text.
    QVERIFY(!other.Save_Budget(path, {Variable(QStringLiteral("v"), QString(QChar(0xDC00)))}, {},
                               TUserInput()));
    QVERIFY(other.last_error.startsWith(QStringLiteral("ERR:  Cannot write node 'Description'")));
    QCOMPARE(Read_File(path), old_content);
}

void TestStrovelFile::failedSaveKeepsTheOldFile()
{
    // A file size limit stops the write part way, as a full disk would; it
    // binds root as well.
    const QString path = folder.filePath(QStringLiteral("limited.strovel"));
    const QByteArray old_content = Read_File(Data_Path(QStringLiteral("file_version2.strovel")));
    QVERIFY(Write_Bytes(path, old_content));

    TBudget budget;
    // Two hundred components with an item each take far more than the 8192 bytes allowed below, so
    // the save is cut off in the middle.
    for (int c = 0; c < 200; ++c)
    {
        QVERIFY(budget.Add_Component(QStringLiteral("Component %1").arg(c)));
        QVERIFY(budget.Add_Item(QStringLiteral("Component %1").arg(c), QStringLiteral("item")));
    }

    struct rlimit previous;
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards without special rights.
    struct rlimit limited = previous;
    limited.rlim_cur = 8192;
    // A write beyond the limit sends this signal, which by default ends the process. When it is
    // ignored, the write fails with EFBIG instead, and that is the reason expected in the message.
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The result is just stored here and checked after the limit and the signal handler are
    // restored. A QVERIFY at this point would leave the function on failure and keep the limit in
    // force for the tests that follow.
    const bool saved = budget.Save_Budget(path, {}, {}, TUserInput());
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previous_handler);

    QVERIFY(!saved);
    QCOMPARE(budget.last_error, QStringLiteral("ERR:  Cannot write file '%1'.  Reason: %2")
                                    .arg(path, QString::fromLocal8Bit(std::strerror(EFBIG))));
    QCOMPARE(Read_File(path), old_content);
    // No partly written helper file may remain beside the old one; the pattern would find one
    // whose name begins with that of the budget.
    QCOMPARE(QDir(folder.path()).entryList({QStringLiteral("limited.strovel*")}),
             QStringList{QStringLiteral("limited.strovel")});
}

void TestStrovelFile::saveOverReadOnlyFile()
{
    // run as an ordinary user: permission bits do not stop root
    if (Strovel_Test::Ordinary_User() == static_cast<uid_t>(-1))
        QSKIP("no ordinary user to run as");
    const QString path = folder.filePath(QStringLiteral("read_only.strovel"));
    const QByteArray old_content = "previous budget";
    QVERIFY(Write_Bytes(path, old_content));
    QVERIFY(Strovel_Test::Give_To_Ordinary_User(path));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
    // The function returns the outcome as a string, "saved" or the error, and the comparison is
    // made out here. The file belongs to that user but may only be read, so the refusal comes from
    // its own permission bits.
    const QString result = Strovel_Test::Run_As_Ordinary_User(
        [&path]() -> QString
        {
            TBudget budget;
            if (budget.Save_Budget(path, {}, {}, TUserInput()))
                return QStringLiteral("saved");
            return budget.last_error;
        });
    QCOMPARE(result, QStringLiteral("ERR:  Cannot open file '%1' for writing").arg(path));
    QCOMPARE(Read_File(path), old_content);
}

void TestStrovelFile::saveIntoMissingFolder()
{
    // a path below a regular file cannot be created, also not by root
    const QString file = folder.filePath(QStringLiteral("plain_file"));
    QVERIFY(Write_Bytes(file, "x"));
    const QString path = file + QStringLiteral("/budget.strovel");
    TBudget budget;
    QVERIFY(!budget.Save_Budget(path, {}, {}, TUserInput()));
    // The reason after the colon is the system's text, so it is left out of the comparison.
    QVERIFY2(budget.last_error.startsWith(
                 QStringLiteral("ERR:  Cannot write file '%1'.  Reason: ").arg(path)),
             qPrintable(budget.last_error));
    QCOMPARE(Read_File(file), QByteArray("x"));
}

void TestStrovelFile::loadRequiresContainers_data()
{
    QTest::addColumn<int>("missing");
    QTest::addColumn<QString>("condition");
    QTest::newRow("variables") << 0 << QStringLiteral("variables != nullptr");
    QTest::newRow("groups") << 1 << QStringLiteral("groups != nullptr");
    QTest::newRow("input_data") << 2 << QStringLiteral("input_data != nullptr");
}

// Each row passes a null pointer for one of the three containers. Violated_Precondition gives back
// the text of the condition that failed, which has to name that argument. The fixture is a valid
// file with one component, so the count of 0 shows that the check comes before anything is loaded.
void TestStrovelFile::loadRequiresContainers()
{
    QFETCH(int, missing);
    QFETCH(QString, condition);

    TBudget budget;
    TLoaded result;
    const QString violated = Test_Support::Violated_Precondition(
        [&]()
        {
            budget.Load_Budget(Data_Path(QStringLiteral("file_version2.strovel")),
                               missing == 0 ? nullptr : &result.variables,
                               missing == 1 ? nullptr : &result.groups,
                               missing == 2 ? nullptr : &result.input);
        });
    QCOMPARE(violated, condition);
    QCOMPARE(budget.Component_Count(), 0);
}

void TestStrovelFile::refusedKindsAndSizes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // a FIFO would block the program for ever, a device never end
    QTest::newRow("FIFO") << "fifo"
                          << "Reason: it is a FIFO (named pipe), not a regular file";
    QTest::newRow("folder") << "folder"
                            << "Reason: it is a folder, not a regular file";
    QTest::newRow("/dev/zero") << "/dev/zero"
                               << "Reason: it is a character device, not a regular file";
    // 3 GiB are 3 x 1024 = 3072 MiB. The row below exceeds the limit by one byte, and there the
    // size is given with a decimal, 512.0.
    QTest::newRow("a video of 3 GiB")
        << "large"
        << "Reason: it holds 3072 MiB, more than the 512 MiB that can be read";
    QTest::newRow("just above 512 MiB")
        << "above"
        << "Reason: it holds 512.0 MiB, more than the 512 MiB that can be read";
}

void TestStrovelFile::refusedKindsAndSizes()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QString path = folder.filePath(QStringLiteral("refused_") + kind);
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else if (kind == QLatin1String("large") || kind == QLatin1String("above"))
    {
        // sparse: no room on disk
        QVERIFY(Write_Bytes(path, "<?xml version=\"1.0\"?>"));
        // Growing the file with resize leaves a hole instead of written data, so its size is large
        // while it takes up next to nothing. The length in qint64 is needed because 3 GiB do not
        // fit into an int.
        QVERIFY(QFile(path).resize(kind == QLatin1String("large")
                                       ? qint64(3) * 1024 * 1024 * 1024
                                       : TXmlFile::Maximum_File_Size + 1));
    }
    else
        path = kind;
    // For /dev/zero the kind is itself the path, set in the last branch above; for the others it
    // is part of a name in the temporary folder. The budget loaded before must survive here too.
    Expect_Refused(path, QStringLiteral("ERR:  Cannot open file: '%1'.  %2").arg(path, reason),
                   true);
    if (kind == QLatin1String("large") || kind == QLatin1String("above"))
        QFile::remove(path);
}

void TestStrovelFile::memoryExhaustionIsReported()
{
    // gcc and clang say that AddressSanitizer is on in their own ways
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the sanitizer's shadow memory cannot live with a limit on the address space");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    QSKIP("the sanitizer's shadow memory cannot live with a limit on the address space");
#endif
#endif
    // A budget of some megabytes, loaded with less and less memory to spare:
    // each load either works or reports the shortage; none ends the program.
    TBudget budget;
    // An expression has 20 x 22 + 1 = 441 characters, so the 4000 items hold about 1.76 million
    // characters, to which the names and tags are added. That is enough for a load to run short
    // within the smaller limits below.
    for (int c = 0; c < 400; ++c)
    {
        TComponent component;
        component.name = QStringLiteral("Component %1 ").arg(c) + QStringLiteral("n").repeated(400);
        for (int i = 0; i < 10; ++i)
        {
            TComponentItem item;
            item.name = QStringLiteral("Item %1").arg(i);
            item.expression =
                QStringLiteral("SQRT(a*a + b*b) / 3 + ").repeated(20) + QStringLiteral("1");
            component.items.push_back(item);
        }
        Put_Component(&budget, component);
    }
    const QString path = folder.filePath(QStringLiteral("large.strovel"));
    QVERIFY(budget.Save_Budget(path, {}, {}, TUserInput()));
    const QString memory_message =
        QStringLiteral("ERR:  Cannot open file: '%1'.  Reason: there is not enough memory to "
                       "read it")
            .arg(path);

    // Each load runs in a new process, whose heap holds no memory freed by
    // earlier tests.
    QStringList outcomes;
    // The numbers are megabytes beyond what the child already uses. Those in between may go either
    // way, depending on the system, so the loop accepts both outcomes, and just the two ends are
    // fixed after it.
    for (const int spare : {2, 4, 6, 8, 10, 12, 14, 16, 20, 24, 32, 48, 96, 400})
    {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--load-with-spare"), path, QString::number(spare)});
        QVERIFY(child.waitForFinished(60000));
        // A crash or an exception that is not caught fails here. A load that is refused still ends
        // the child with 0, because it reports the refusal in its output.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(QStringLiteral("the load with %1 MB to spare ended the program: %2")
                                .arg(spare)
                                .arg(QString::fromLocal8Bit(child.readAllStandardError()))));
        const QString text = QString::fromUtf8(child.readAllStandardOutput());
        QVERIFY2(text == QLatin1String("loaded 400") ||
                     text == QStringLiteral("failed ") + memory_message,
                 qPrintable(text));
        outcomes.append(text);
    }
    // the least memory is too little, the most enough
    QVERIFY2(outcomes.first().startsWith(QLatin1String("failed")), qPrintable(outcomes.first()));
    QCOMPARE(outcomes.last(), QStringLiteral("loaded 400"));
}

void TestStrovelFile::referencesBeyondTheBmpLoadAndSave()
{
    TBudget budget;
    TLoaded result;
    QVERIFY2(budget.Load_Budget(Data_Path(QStringLiteral("file_beyond_bmp.strovel")),
                                &result.variables, &result.groups, &result.input),
             qPrintable(budget.last_error));
    const TComponent component = budget.Component(0);
    // These characters lie above U+FFFF and take two UTF-16 units each: U+1F4CF and U+10000, the
    // first beyond the basic plane. The description below has U+10FFFF, the last code point there
    // is. A reader that cut a reference to 16 bits would produce other characters.
    QCOMPARE(component.name, QString::fromUtf8("Gauge \xf0\x9f\x93\x8f \xf0\x90\x80\x80"));
    QCOMPARE(component.instances.at(0).name, QString::fromUtf8("\xf0\x9f\x98\x80-1"));
    QCOMPARE(result.variables.at(0).description,
             QString::fromUtf8("last plane \xf4\x8f\xbf\xbf and literal \xf0\x9f\x98\x80"));

    // a budget that loads can be saved, and loads back the same
    const QString path = folder.filePath(QStringLiteral("beyond_bmp.strovel"));
    QVERIFY2(budget.Save_Budget(path, result.variables, result.groups, result.input),
             qPrintable(budget.last_error));
    TBudget again;
    TLoaded second;
    QVERIFY(again.Load_Budget(path, &second.variables, &second.groups, &second.input));
    QVERIFY(Components(again) == Components(budget));
    QVERIFY(second.variables == result.variables);
}

void TestStrovelFile::manyAttributesLoad()
{
    // attributes the reader does not look at, as many as an element may have
    QByteArray content = Read_File(Data_Path(QStringLiteral("file_layout.strovel")));
    QByteArray attributes;
    // Two fewer than the maximum, because the root already has its version and revision and thus
    // reaches the limit exactly. Each attribute brings its own leading blank, so the text can be
    // put in directly after an element name.
    for (int i = 0; i < Xml_Maximum_Attributes - 2; ++i)
        attributes += " extra" + QByteArray::number(i) + "=\"x\"";
    content.replace("<Strovel_Data ", "<Strovel_Data" + attributes + " ");
    // The closing bracket in the search text keeps Components from matching. Both components of
    // the fixture get the attributes.
    content.replace("<Component>", "<Component" + attributes + ">");
    const QString path = folder.filePath(QStringLiteral("attributes.strovel"));
    QVERIFY(Write_Bytes(path, content));
    TBudget budget;
    TLoaded result;
    QVERIFY2(budget.Load_Budget(path, &result.variables, &result.groups, &result.input),
             qPrintable(budget.last_error));
    QCOMPARE(budget.Component_Count(), 2);

    // one more is refused, naming where
    content.replace("<Strovel_Data ", "<Strovel_Data more=\"1\" ");
    QVERIFY(Write_Bytes(path, content));
    // The expected column lies just after the name File_Revision, the last attribute and the one
    // too many. It is the length of the text up to there plus 1, as columns count from 1. The line
    // is 2 because the XML declaration takes the first.
    Expect_Refused(path,
                   QStringLiteral("ERR:  Reference file XML parse error at line 2 column %1: an "
                                  "element has more than %2 attributes")
                       .arg(QByteArray("<Strovel_Data more=\"1\"").size() + attributes.size() +
                            QByteArray(" File_Version=\"3\" File_Revision").size() + 1)
                       .arg(Xml_Maximum_Attributes),
                   true);
}

void TestStrovelFile::savesAreDeterministicAcrossProcesses()
{
    // Qt orders attributes by a hash that is seeded anew in every process;
    // the same budget must give the same bytes in each.
    TLayoutBudget layout;
    const QString own = folder.filePath(QStringLiteral("own.strovel"));
    QVERIFY(layout.budget.Save_Budget(own, layout.variables, layout.groups, layout.input));
    const QByteArray expected = Read_File(own);
    // Fixes the order of the two root attributes, version first, which the DOM alone would not
    // guarantee.
    QVERIFY(expected.contains("<Strovel_Data File_Version=\"3\" File_Revision=\""));

    // Eight fixed seeds, and an empty entry for which the environment is passed on without setting
    // one. The fixed ones make the test cover the same orders in each run instead of depending on
    // chance.
    for (const char* seed : {"1", "2", "3", "4", "5", "6", "7", "8", ""})
    {
        const QString path = folder.filePath(QStringLiteral("seed_%1.strovel").arg(seed));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (*seed)
            environment.insert(QStringLiteral("QT_HASH_SEED"), QString::fromLatin1(seed));
        child.setProcessEnvironment(environment);
        // Starts this same program with the argument that main recognises; the child builds its
        // own TLayoutBudget, saves it to path and tells by its exit code whether that worked.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--save-layout-budget"), path});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(Read_File(path), expected);
    }
}

void TestStrovelFile::saveKeepsModeAndGroup()
{
    const gid_t group = Strovel_Test::Other_Group();
    if (group == static_cast<gid_t>(-1))
        QSKIP("the user has no second group to give a file");
    const QString path = folder.filePath(QStringLiteral("shared.strovel"));
    QVERIFY(Write_Bytes(path, "previous budget"));
    const QByteArray name = QFile::encodeName(path);
    // An owner of -1 leaves the owner unchanged, so just the group is set. An ordinary user may do
    // this for a group he belongs to, which is why the test asks for a second group first.
    QCOMPARE(::chown(name.constData(), static_cast<uid_t>(-1), group), 0);
    QCOMPARE(::chmod(name.constData(), 0660), 0);
    TLayoutBudget layout;
    QVERIFY(layout.budget.Save_Budget(path, layout.variables, layout.groups, layout.input));
    // An empty note means that the save had nothing to remark on; saveInPlaceLeavesANote shows the
    // other case.
    QCOMPARE(layout.budget.Last_Note(), QString());
    struct stat status;
    QCOMPARE(::stat(name.constData(), &status), 0);
    QCOMPARE(status.st_gid, group);
    // The mask removes the bits for the file type, so the permission bits alone are compared with
    // 0660.
    QCOMPARE(static_cast<int>(status.st_mode & 07777), 0660);
}

void TestStrovelFile::saveRefusesOtherKinds()
{
    const QString fifo = folder.filePath(QStringLiteral("budget_fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The FIFO has no reader, so opening it for writing in the ordinary way would block. The kind
    // therefore has to be found out before the file is opened.
    for (const QString& path : {fifo, QStringLiteral("/dev/null")})
    {
        TBudget budget;
        QVERIFY(!budget.Save_Budget(path, {}, {}, TUserInput()));
        QVERIFY2(budget.last_error.startsWith(
                     QStringLiteral("ERR:  Cannot write file '%1'.  Reason: it is a ").arg(path)),
                 qPrintable(budget.last_error));
        QVERIFY(budget.last_error.endsWith(QLatin1String(", not a regular file")));
    }
    // Checks the paths themselves after the refusal: a save that put a new file in their place
    // would have turned them into regular files.
    struct stat status;
    QCOMPARE(::stat(QFile::encodeName(fifo).constData(), &status), 0);
    QVERIFY(S_ISFIFO(status.st_mode));
    QCOMPARE(::stat("/dev/null", &status), 0);
    QVERIFY(S_ISCHR(status.st_mode));
}

void TestStrovelFile::saveInPlaceLeavesANote()
{
    if (Strovel_Test::Ordinary_User() == static_cast<uid_t>(-1))
        QSKIP("no ordinary user to run as");
    const QString locked = folder.filePath(QStringLiteral("shared_folder"));
    QVERIFY(QDir().mkpath(locked));
    const QString path = locked + QStringLiteral("/budget.strovel");
    QVERIFY(Write_Bytes(path, "previous budget"));
    QVERIFY(Strovel_Test::Give_To_Ordinary_User(path));
    QVERIFY(Strovel_Test::Give_To_Ordinary_User(locked));
    // The folder can be read and entered, but no file can be created in it, while the budget
    // inside stays writable for its owner. A save therefore has to write into the existing file.
    // The mode is set back after the save so that the folder can be changed again.
    QCOMPARE(::chmod(QFile::encodeName(locked).constData(), 0555), 0);

    // A prefix tells the two outcomes apart, so a failure brings its reason into the comparison
    // below. The file is loaded again at the end, since a note alone does not prove that the
    // content arrived.
    const QString result = Strovel_Test::Run_As_Ordinary_User(
        [&path]() -> QString
        {
            TLayoutBudget layout;
            if (!layout.budget.Save_Budget(path, layout.variables, layout.groups, layout.input))
                return QStringLiteral("failed ") + layout.budget.Last_Error();
            return QStringLiteral("saved ") + layout.budget.Last_Note();
        });
    ::chmod(QFile::encodeName(locked).constData(), 0755);
    QCOMPARE(result,
             QStringLiteral("saved %1 was written in place: its folder does not allow new files")
                 .arg(path));
    TBudget loaded;
    TLoaded content;
    QVERIFY(loaded.Load_Budget(path, &content.variables, &content.groups, &content.input));
    QCOMPARE(loaded.Component_Count(), 2);
}

// Without arguments of its own it runs the tests. The two special arguments make it the child
// process of a test, which does one save or load and returns before any test is started.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // the child of saves_are_deterministic_across_processes
    if (argc == 3 && std::strcmp(argv[1], "--save-layout-budget") == 0)
    {
        TLayoutBudget layout;
        return layout.budget.Save_Budget(QString::fromLocal8Bit(argv[2]), layout.variables,
                                         layout.groups, layout.input)
                   ? 0
                   : 1;
    }
    // the child of memory_exhaustion_is_reported: a load with little memory
    if (argc == 4 && std::strcmp(argv[1], "--load-with-spare") == 0)
    {
        // The first number in statm is the size of the process's address space in pages. The limit
        // is set to that size plus the spare megabytes: with 50000 pages of 4096 bytes and 2 to
        // spare, 204800000 + 2097152 = 206897152 bytes.
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r"))
        {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        struct rlimit limit;
        ::getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur =
            static_cast<rlim_t>(pages * ::sysconf(_SC_PAGESIZE) + std::atol(argv[3]) * 1048576L);
        ::setrlimit(RLIMIT_AS, &limit);
        // Created after the limit is in force, so the budget and everything the load needs have to
        // fit into the spare memory.
        TBudget loaded;
        TLoaded result;
        const QByteArray outcome =
            loaded.Load_Budget(QString::fromLocal8Bit(argv[2]), &result.variables, &result.groups,
                               &result.input)
                ? "loaded " + QByteArray::number(loaded.Component_Count())
                : "failed " + loaded.last_error.toUtf8();
        // Written without a line end, because the parent compares the whole output with "loaded
        // 400" or the failure message. The exit code is 0 in both cases; another one tells the
        // parent that the load ended the program.
        std::fwrite(outcome.constData(), 1, static_cast<size_t>(outcome.size()), stdout);
        return 0;
    }
    // Created after the special cases, so that a child process does not make a temporary folder
    // that it has no use for.
    TestStrovelFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_strovelfile.moc"
