// Loading a budget reads the file into a compact tree, not a DOM. Here every
// load is done both ways, through TBudget::Load_Budget and through the DOM with
// the same readers, and the two must agree on every record and on every
// message: on the fixtures, the example, generated budgets, and on budgets
// with each element removed in turn, each text emptied, and cut short at many
// places.

#include "budgetgenerator.h"
#include "strovel.h"
#include "strovelfile.h"
#include "testsupport.h"
#include "xmlfile.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using Test_Support::Read_File;

namespace
{

// Only the DOM way needs this, as Open_File takes it from the caller; Load_Budget is given just
// the path.
const QString identification = QStringLiteral("Strovel_Data");

// Seventeen significant digits are enough to tell any two different doubles apart, so rounding
// can't hide a difference: 0.1 becomes 0.10000000000000001. As text, two NaN values also compare
// equal, which they would not as numbers.
QString Number(double value)
{
    return QString::number(value, 'g', 17);
}

// Every field of what a load gave, null texts told from empty ones.
QStringList Describe(const std::vector<TComponent>& components,
                     const std::vector<TVariable>& variables,
                     const std::vector<TReportGroup>& groups, const TUserInput& input,
                     const std::vector<TCorrelation>& correlations)
{
    QStringList out;
    // QString's == treats null and empty as equal, so the difference has to be written into the
    // text. A null gives <null>, an empty text gives a lone quote, and a text that really reads
    // <null> starts with the quote, so the three can't be confused.
    const auto text = [&out](const QString& value)
    { out.append(value.isNull() ? QStringLiteral("<null>") : QLatin1Char('"') + value); };
    for (const TComponent& component : components)
    {
        // The bare words such as component and item mark where a record starts. Texts from the
        // file carry a leading quote, so a component named item can't be mistaken for a marker
        // when generatedBudgetsLoadAlike counts them.
        out.append(QStringLiteral("component"));
        text(component.name);
        out << QString::number(component.mode) << Number(component.length)
            << Number(component.expansion_coefficient)
            << QString::number(component.export_equipment)
            << QString::number(component.limit_uncertainty_length);
        for (const TComponentIdentifier& instance : component.instances)
        {
            out.append(QStringLiteral("identifier"));
            text(instance.name);
            text(instance.calibration_date);
            text(instance.calibration_due_date);
            out << Number(instance.length) << Number(instance.expansion_coefficient);
        }
        for (const TComponentItem& item : component.items)
        {
            out.append(QStringLiteral("item"));
            text(item.name);
            text(item.expression);
            out << QString::number(item.distribution) << QString::number(item.expression_type)
                << QString::number(item.uncertainty_type) << Number(item.sensitivity)
                << Number(item.degrees_of_freedom) << Number(item.reliability_percent);
            for (const QString& reading : item.readings.values)
                text(reading);
            text(item.readings.pooled_standard_deviation);
            out << Number(item.readings.pooled_degrees_of_freedom);
            for (const TReplacementItem& replacement : item.replacement_items)
            {
                out.append(QStringLiteral("replacement"));
                text(replacement.identifier);
                text(replacement.expression);
                out << QString::number(replacement.use_default);
            }
        }
    }
    for (const TVariable& variable : variables)
    {
        out.append(QStringLiteral("variable"));
        text(variable.name);
        text(variable.description);
        out << QString::number(variable.list_row) << Number(variable.value);
    }
    for (const TReportGroup& group : groups)
    {
        out.append(QStringLiteral("group"));
        text(group.name);
        for (const QString& item : group.items)
            text(item);
        out << QString::number(group.has_tolerance) << Number(group.tolerance_constant)
            << Number(group.tolerance_per_metre) << QString::number(group.decision_rule);
    }
    for (const TCorrelation& correlation : correlations)
    {
        out.append(QStringLiteral("correlation"));
        text(correlation.first);
        text(correlation.second);
        out << Number(correlation.coefficient);
    }
    out << QStringLiteral("input") << Number(input.machine_expansion_coefficient)
        << Number(input.machine_scale) << Number(input.temperature_minimum)
        << Number(input.temperature_maximum) << Number(input.temperature_gradient)
        << Number(input.report_increment) << Number(input.report_end);
    return out;
}

// Either loaded is true and records is filled, or loaded is false and message holds the reason
// while records stays empty. Starting as false lets the failure paths return without setting it.
struct TLoaded
{
    bool loaded = false;
    QString message;
    QStringList records;
};

// The way loading went before it had the tree: the DOM, then the readers.
TLoaded Load_Through_Dom(const QString& path)
{
    TLoaded result;
    TBudgetFileContent content;
    // The content is declared outside the block so that it outlives the XML file. Both opening and
    // reading are inside, so a TXmlFileException from either becomes an ordinary refusal with its
    // message.
    try
    {
        TXmlFile xml;
        xml.file_name = path;
        int version = 0;
        xml.Open_File(identification, &version, true);
        // Open_File has to come first, because it fills in the version that the readers depend on.
        // A false return carries no text of its own, so the message is supplied here; it must
        // match the one from Load_Budget letter for letter, or Difference reports it.
        if (!Read_Budget_File(xml, version, &content))
        {
            result.message = QStringLiteral("Strovel_Data file version not supported");
            return result;
        }
    }
    catch (const TXmlFileException& error)
    {
        result.message = error.message;
        return result;
    }
    result.loaded = true;
    result.records = Describe(content.components, content.variables, content.groups,
                              content.input_data, content.correlations);
    return result;
}

// Loads the way the program does. The components stay in the budget while the other records come
// back through the pointers. Everything is created afresh for each call, so nothing from an
// earlier load can leak into the comparison.
TLoaded Load(const QString& path)
{
    TLoaded result;
    TBudget budget;
    std::vector<TVariable> variables;
    std::vector<TReportGroup> groups;
    TUserInput input;
    std::vector<TCorrelation> correlations;
    result.loaded = budget.Load_Budget(path, &variables, &groups, &input, &correlations);
    if (!result.loaded)
        result.message = budget.Last_Error();
    else
        result.records = Describe(budget.Components(), variables, groups, input, correlations);
    return result;
}

// Empty when both ways agree, else what differs.
QString Difference(const QString& path)
{
    const TLoaded dom = Load_Through_Dom(path);
    const TLoaded tree = Load(path);
    // Outcome and message are compared first. Two refusals with the same message go on with empty
    // record lists and count as agreement, so an empty result does not by itself mean that the
    // file loaded.
    if (dom.loaded != tree.loaded || dom.message != tree.message)
        return QStringLiteral("DOM: %1 '%2'; tree: %3 '%4'")
            .arg(dom.loaded)
            .arg(dom.message)
            .arg(tree.loaded)
            .arg(tree.message);
    // Equal sizes are also what keeps the index below within range for both lists.
    if (dom.records.size() != tree.records.size())
        return QStringLiteral("%1 fields through the DOM, %2 through the tree")
            .arg(dom.records.size())
            .arg(tree.records.size());
    for (int i = 0; i < dom.records.size(); ++i)
    {
        // The two texts go into one arg call, which fills both places at once, so a percent marker
        // inside a budget's text is not taken for a place to fill.
        if (dom.records.at(i) != tree.records.at(i))
            return QStringLiteral("field %1: DOM '%2', tree '%3'")
                .arg(i)
                .arg(dom.records.at(i), tree.records.at(i));
    }
    return QString();
}

// Opening with WriteOnly empties an existing file, so a short text leaves no tail of a longer one
// before it. The file is closed on return, so the bytes can be read back at once. Zero bytes count
// as success, which the cut at 0 relies on.
bool Write_Bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Lists a parent before its children, in document order, with the root at index 0. The order
// depends only on the structure, so index k means the same element in every copy of a document.
// The elements are handles to the document's own nodes: changing one changes the document.
std::vector<QDomElement> Elements_Of(const QDomDocument& document)
{
    std::vector<QDomElement> elements;
    // A std::function rather than auto, because the lambda has to call itself by name.
    std::function<void(const QDomElement&)> gather = [&](const QDomElement& element)
    {
        elements.push_back(element);
        for (QDomElement child = element.firstChildElement(); !child.isNull();
             child = child.nextSiblingElement())
            gather(child);
    };
    gather(document.documentElement());
    return elements;
}

} // namespace

class TestStrovelFileDifferential : public QObject
{
    Q_OBJECT

private slots:
    void filesLoadAlike_data();
    void filesLoadAlike();
    void generatedBudgetsLoadAlike_data();
    void generatedBudgetsLoadAlike();
    void damagedBudgetsFailAlike_data();
    void damagedBudgetsFailAlike();

private:
    // Shared by the tests and removed with the object. Tests write under fixed names here, so each
    // row overwrites the file of the row before.
    QTemporaryDir folder;
};

void TestStrovelFileDifferential::filesLoadAlike_data()
{
    QTest::addColumn<QString>("path");
    const QDir data(QStringLiteral(STROVEL_TEST_DATA));
    const QStringList names = data.entryList({QStringLiteral("*.strovel")}, QDir::Files);
    // A wrong or empty directory would otherwise leave hardly any rows and still pass.
    QVERIFY(names.size() >= 20);
    for (const QString& name : names)
        QTest::newRow(qPrintable(name)) << data.filePath(name);
    QTest::newRow("example") << QStringLiteral(STROVEL_GUM_EXAMPLE);
    // These two rows compare how a path that can't be read as a file is reported.
    QTest::newRow("missing file") << folder.filePath(QStringLiteral("none.strovel"));
    QTest::newRow("folder") << folder.path();
}

void TestStrovelFileDifferential::filesLoadAlike()
{
    QFETCH(QString, path);
    // Comparing with an empty text, rather than verifying a bool, prints the difference when the
    // test fails.
    QCOMPARE(Difference(path), QString());
}

void TestStrovelFileDifferential::generatedBudgetsLoadAlike_data()
{
    QTest::addColumn<int>("components");
    QTest::addColumn<int>("items");
    QTest::addColumn<bool>("shared");
    QTest::newRow("empty") << 0 << 0 << false;
    QTest::newRow("10 x 5, distinct texts") << 10 << 5 << false;
    QTest::newRow("10 x 5, shared texts") << 10 << 5 << true;
    QTest::newRow("120 x 10, distinct texts") << 120 << 10 << false;
}

void TestStrovelFileDifferential::generatedBudgetsLoadAlike()
{
    QFETCH(int, components);
    QFETCH(int, items);
    QFETCH(bool, shared);
    TBudgetShape shape;
    shape.components = components;
    shape.items_per_component = items;
    shape.expression_texts = shared ? EXPRESSIONS_SHARED : EXPRESSIONS_DISTINCT;
    TBudget budget;
    TGeneratedBudget generated;
    Generate_Budget(shape, &budget, &generated);
    const QString path = folder.filePath(QStringLiteral("generated.strovel"));
    QVERIFY(Save_Generated_Budget(&budget, generated, path));

    QCOMPARE(Difference(path), QString());
    // Difference is also empty when both ways refuse the file, so success is checked separately.
    // The item count then shows that nothing was lost by both alike: 10 components of 5 items must
    // give 50.
    const TLoaded loaded = Load(path);
    QVERIFY2(loaded.loaded, qPrintable(loaded.message));
    QCOMPARE(loaded.records.count(QStringLiteral("item")), components * items);
}

// A file added here needs more than 30 elements, and damage to it must be refused more often than
// it has elements, or the test's own checks fail.
void TestStrovelFileDifferential::damagedBudgetsFailAlike_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("version 3 with degrees of freedom")
        << QStringLiteral(STROVEL_TEST_DATA "/file_degrees_of_freedom.strovel");
    QTest::newRow("version 3 with readings")
        << QStringLiteral(STROVEL_TEST_DATA "/file_readings.strovel");
    QTest::newRow("version 3 with tolerances")
        << QStringLiteral(STROVEL_TEST_DATA "/file_tolerance.strovel");
    QTest::newRow("version 3 with correlations")
        << QStringLiteral(STROVEL_TEST_DATA "/file_correlations.strovel");
    QTest::newRow("version 2") << QStringLiteral(STROVEL_TEST_DATA "/file_version2.strovel");
    QTest::newRow("version 1") << QStringLiteral(STROVEL_TEST_DATA "/file_version1.strovel");
}

void TestStrovelFileDifferential::damagedBudgetsFailAlike()
{
    QFETCH(QString, path);
    const QByteArray original = Read_File(path);
    QDomDocument parsed;
    QVERIFY(parsed.setContent(original, true));
    const int count = static_cast<int>(Elements_Of(parsed).size());
    QVERIFY(count > 30);
    const QString damaged = folder.filePath(QStringLiteral("damaged.strovel"));
    int refused = 0;
    // QVERIFY returns only from the lambda, not from the test, so callers must look at
    // currentTestFailed after each call. The refusals are counted from the tree alone, which is
    // enough once Difference has found both ways equal.
    const auto check = [&](const QByteArray& bytes, const QString& what)
    {
        QVERIFY(Write_Bytes(damaged, bytes));
        const QString difference = Difference(damaged);
        QVERIFY2(difference.isEmpty(), qPrintable(what + QStringLiteral(": ") + difference));
        refused += Load(damaged).loaded ? 0 : 1;
    };

    for (int k = 0; k < count; ++k)
    {
        for (const bool remove : {true, false})
        {
            // Copying a QDomDocument only shares its nodes, so a deep clone is needed to keep the
            // damage out of parsed and out of later rounds. The element is then looked up in the
            // clone, not in the original.
            QDomDocument document = parsed.cloneNode(true).toDocument();
            QDomElement element = Elements_Of(document).at(static_cast<size_t>(k));
            const QString what =
                QStringLiteral("%1 element %2 (%3)")
                    .arg(remove ? QStringLiteral("without") : QStringLiteral("emptied"))
                    .arg(k)
                    .arg(element.tagName());
            if (remove)
                element.parentNode().removeChild(element);
            else
            {
                // Takes out child elements as well as text but leaves the attributes, so an
                // emptied root still has its own.
                while (!element.firstChild().isNull())
                    element.removeChild(element.firstChild());
            }
            check(document.toByteArray(4), what);
            if (QTest::currentTestFailed())
                return;
        }
    }
    // Starts with an empty file and never reaches the whole one: 1000 bytes would give 28 cuts,
    // from 0 to 999. Cuts fall wherever the count lands, inside tags and texts too.
    for (int cut = 0; cut < original.size(); cut += 37)
    {
        check(original.left(cut), QStringLiteral("cut at %1").arg(cut));
        if (QTest::currentTestFailed())
            return;
    }
    // most damage is refused, so the messages were compared, not only records
    QVERIFY(refused > count);
}

// Runs without a GUI application, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStrovelFileDifferential)
#include "tst_strovelfile_differential.moc"
