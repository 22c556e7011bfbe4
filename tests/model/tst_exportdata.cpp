/*
 * Tests the export of uncertainty data to CSV by feeding TExportData small made-up budgets and
 * comparing its text, points, error strings and written files with expected ones. The helpers at
 * the top build rows, sections and variables, and the fill functions add them length by length, as
 * one export would. Most tests then call Calculate_Export_Uc and Build_Export_Text, in that order,
 * before they read lines or write a file; tests that look only at series or points stop after the
 * first call. Each test has its own TExportData, so no state passes between them. The file tests
 * work in temporary folders and also read fixture files from the STROVEL_TEST_DATA folder.
 */
#include "../core/unprivileged.h"
#include "exportdata.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <sys/stat.h>

namespace
{

// The expression is stored as text next to its value, and nothing here evaluates it, so a caller
// has to keep the two consistent where that matters. The value enters the combined uncertainty as
// given: in displayLinesUseDisplayPrecision a row with divisor sqrt(3) and value 0.00300 gives a
// combined 0.00300, so the divisor is not applied again.
TReportRow Row(const QString& name, const QString& type, const QString& expression,
               const QString& sensitivity, const QString& distribution,
               const QString& uncertainty_type, double divisor, double value)
{
    TReportRow row;
    row.name = name;
    row.expression_type_text = type;
    row.expression = expression;
    row.sensitivity_text = sensitivity;
    row.distribution_text = distribution;
    row.uncertainty_type_text = uncertainty_type;
    row.divisor = divisor;
    row.value = value;
    return row;
}

// An is_variable section describes user variables, whose rows become series of their own but stay
// out of the combined uncertainty; seriesAreToldApartByKind checks this. An empty identifier is
// allowed.
TReportSection Section(const QString& component, const QString& identifier, bool is_variable,
                       const std::vector<TReportRow>& rows)
{
    TReportSection section;
    section.component_name = component;
    section.identifier = identifier;
    section.identifiers = QStringList(QStringLiteral("[Default]"));
    section.is_variable = is_variable;
    section.rows = rows;
    return section;
}

// An empty component name makes the variable global. Repeated calls with the same component and
// name append their values to one variable, so the fill functions pass one value per length.
TExportVariable Variable(const QString& component, const QString& name,
                         const std::vector<double>& values)
{
    TExportVariable variable;
    variable.component_name = component;
    variable.name = name;
    variable.values = values;
    return variable;
}

// One component Block with two items, a user-variable section of Probe, the
// global T and the reserved globals that must not be listed; two lengths.
void Fill_Variable_Section(TExportData& data)
{
    // Two lengths are one too few for a fit, so this data leads to the ERR lines in place of a
    // polynomial.
    const double lengths[] = {0.0, 100.0};
    // Combined as a root sum of squares, the items give sqrt(0.0003^2 + 0.0004^2) = 0.0005 at the
    // first length and the same at the second, where the two values are swapped. The Probe row is
    // a variable and must not add to that.
    const double flatness[] = {0.0003, 0.0004};
    const double parallel[] = {0.0004, 0.0003};
    data.Clear_Export();
    for (int i = 0; i < 2; ++i)
    {
        const double length = lengths[i];
        data.Add_Export_Variable(Variable(QString(), QStringLiteral("T"), {20.0}));
        data.Add_Export_Variable(Variable(QString(), QStringLiteral("CTEc"), {0.0000115}));
        data.Add_Export_Variable(Variable(QString(), QStringLiteral("L"), {length}));
        // A variable without values, added at the first length only, covers the case of a name
        // that has nothing to print.
        if (i == 0)
            data.Add_Export_Variable(Variable(QString(), QStringLiteral("Empty"), {}));

        data.Add_Export_Variable(
            Variable(QStringLiteral("Probe"), QStringLiteral("Probe_U"), {0.0005}));
        data.Add_Export_Section(
            Section(QStringLiteral("Probe"), QStringLiteral("P7"), true,
                    {Row(QStringLiteral("Repeat"), QStringLiteral("Constant"),
                         QStringLiteral("Sdev"), QStringLiteral("1.000000"),
                         QStringLiteral("Normal"), QStringLiteral("Type A"), 1.0, 0.0005)}),
            length);

        data.Add_Export_Variable(Variable(QStringLiteral("Block"), QStringLiteral("L"), {length}));
        data.Add_Export_Section(
            Section(QStringLiteral("Block"), QStringLiteral("SN1"), false,
                    {Row(QStringLiteral("Flatness"), QStringLiteral("Constant"),
                         QStringLiteral("0.0003"), QStringLiteral("1.000000"),
                         QStringLiteral("Rectangular"), QStringLiteral("Type B"), std::sqrt(3.0),
                         flatness[i]),
                     Row(QStringLiteral("Parallel"), QStringLiteral("Length Dependent"),
                         QStringLiteral("0.0004*(1-L/400)"), QStringLiteral("1.000000"),
                         QStringLiteral("Normal"), QStringLiteral("Type B"), 2.0, parallel[i])}),
            length);
    }
}

// An Individual component Block reported item by item, with Probe between
// its two items; three lengths on an exact parabola.
void Fill_Repeated_Titles(TExportData& data)
{
    // The flatness follows its expression: at 500 mm 0.001 + 0.001 + 0.00025 = 0.00225, at 1000 mm
    // 0.001 + 0.002 + 0.001 = 0.004. The other two items are zero, so the combined uncertainty is
    // this parabola, in metres 0.001 + 0.002L + 0.001L^2.
    const double lengths[] = {0.0, 500.0, 1000.0};
    const double flatness[] = {0.001, 0.00225, 0.004};
    data.Clear_Export();
    for (int i = 0; i < 3; ++i)
    {
        const double length = lengths[i];
        const QString block = QStringLiteral("Block");
        data.Add_Export_Variable(Variable(block, QStringLiteral("L"), {length}));
        data.Add_Export_Variable(Variable(block, QStringLiteral("Lc"), {100.0}));
        data.Add_Export_Section(
            Section(block, QStringLiteral("SN1"), false,
                    {Row(QStringLiteral("Flatness"), QStringLiteral("Constant"),
                         QStringLiteral("0.001+0.000002*L+1e-9*L^2"), QStringLiteral("1.000000"),
                         QStringLiteral("Normal"), QStringLiteral("Type B"), 1.0, flatness[i])}),
            length);
        data.Add_Export_Section(
            Section(QStringLiteral("Probe"), QString(), false,
                    {Row(QStringLiteral("Cosine"), QStringLiteral("Length Dependent"),
                         QStringLiteral("Cos(a, b)"), QStringLiteral("-1.000000"),
                         QStringLiteral("U"), QStringLiteral("Type A"), std::sqrt(2.0), 0.0)}),
            length);
        // Same component and identifier as the first section but a different item, so the title of
        // Block comes up again after Probe within one length.
        data.Add_Export_Section(Section(block, QStringLiteral("SN1"), false,
                                        {Row(QStringLiteral("Parallel"), QStringLiteral("Constant"),
                                             QStringLiteral("0"), QStringLiteral("0.500000"),
                                             QStringLiteral("Triangular"), QStringLiteral("Type B"),
                                             std::sqrt(6.0), 0.0)}),
                                length);
    }
}

// A component whose name holds a comma, falling on a parabola with negative
// linear and quadratic terms.
void Fill_Negative_Fit(TExportData& data)
{
    // These are 0.003 - 0.001L - 0.002L^2 with L in metres: at 200 mm 0.003 - 0.0002 - 0.00008 =
    // 0.00272. Four points on an exact parabola leave the fit no residual.
    const double values[] = {0.003, 0.00288, 0.00272, 0.00252};
    data.Clear_Export();
    for (int i = 0; i < 4; ++i)
    {
        const double length = 100.0 * i;
        data.Add_Export_Variable(Variable(QString(), QStringLiteral("Sr"), {0.5}));
        data.Add_Export_Variable(Variable(QString(), QStringLiteral("Td"), {1.25}));
        // The name CTEc is reserved as a global, but here it belongs to a component and is listed
        // among the local variables.
        data.Add_Export_Variable(
            Variable(QStringLiteral("Arm, left"), QStringLiteral("CTEc"), {0.0000115}));
        data.Add_Export_Section(
            Section(QStringLiteral("Arm, left"), QStringLiteral("A-1"), false,
                    {Row(QStringLiteral("Sag"), QStringLiteral("Length Dependent"),
                         QStringLiteral("k*L^2"), QStringLiteral("1.000000"),
                         QStringLiteral("Rectangular"), QStringLiteral("Type B"), std::sqrt(3.0),
                         values[i])}),
            length);
    }
}

// Clears without adding anything, which gives the export of an empty budget.
void Fill_No_Series(TExportData& data)
{
    data.Clear_Export();
}

// An unreadable file gives the same empty array as an empty one, so a caller that must tell them
// apart needs its own check.
QByteArray Read_File(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Takes the first bytes it is given and then reports a full disk.
class TFailingBuffer : public QBuffer
{
public:
    explicit TFailingBuffer(qint64 capacity) : capacity(capacity) {}

protected:
    // The limit counts the bytes already stored. With a capacity of 100 and 60 bytes held, a write
    // of 60 stores 40 and returns 40, a short write; the next one finds no room and returns -1.
    qint64 writeData(const char* data, qint64 length) override
    {
        const qint64 room = capacity - size();
        // The error text is set on the short write already, so a writer that stops at the first
        // incomplete write can report it too.
        if (length > room)
            setErrorString(QStringLiteral("No space left on device"));
        if (room <= 0)
            return -1;
        return QBuffer::writeData(data, qMin(room, length));
    }

private:
    qint64 capacity;
};

// The rows of a CSV text as RFC 4180 reads them: cells split at commas
// outside quotes, quoted cells unquoted with their doubled quotes halved, and
// line breaks inside quotes kept in the cell.
QList<QStringList> Parse_Csv(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i)
    {
        const QChar c = text.at(i);
        if (quoted)
        {
            // The doubled quote must be tested before the closing one, since both begin with the
            // same character. The bounds check comes first because a quote may be the last
            // character of the text.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"'))
            {
                cell += c;
                // Steps over the second quote of the pair, which would otherwise be taken for the
                // closing quote.
                ++i;
            }
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                cell += c;
        }
        else if (c == QLatin1Char('"'))
            quoted = true;
        else if (c == QLatin1Char(','))
        {
            row.append(cell);
            cell.clear();
        }
        else if (c == QLatin1Char('\n'))
        {
            row.append(cell);
            rows.append(row);
            row.clear();
            cell.clear();
        }
        else
            cell += c;
    }
    // A row is stored only when its line feed is reached, so text after the last line feed is
    // dropped.
    return rows;
}

// One component with one item and a local variable at two lengths, and a
// global variable, with names given by the test.
struct TNames
{
    // The defaults are plain names that need no quoting, apart from the expression cell, which is
    // quoted regardless. A test changes just the names it is about and can rely on the rest of the
    // text staying the same.
    QString component = QStringLiteral("Arm");
    QString identifier = QStringLiteral("A-1");
    QString item = QStringLiteral("Sag");
    QString expression = QStringLiteral("k*L");
    QString local = QStringLiteral("CTEc");
    QString global = QStringLiteral("Sr");
    QString group = QStringLiteral("Group");
};

// Runs the whole export in memory and returns its bytes without touching a file. The numbers are
// fixed so that tests can spell out complete lines: the local variable is 0.25 and 1.25, the item
// 0.001 and 0.002, at lengths 0 and 100.
QByteArray Csv_Of(const TNames& names)
{
    TExportData data;
    for (int i = 0; i < 2; ++i)
    {
        const double length = 100.0 * i;
        data.Add_Export_Variable(Variable(QString(), names.global, {0.5}));
        data.Add_Export_Variable(Variable(names.component, names.local, {0.25 + i}));
        data.Add_Export_Section(
            Section(names.component, names.identifier, false,
                    {Row(names.item, QStringLiteral("Constant"), names.expression,
                         QStringLiteral("1.000000"), QStringLiteral("Normal"),
                         QStringLiteral("Type B"), 2.0, 0.001 * (i + 1))}),
            length);
    }
    data.Calculate_Export_Uc();
    data.Build_Export_Text();
    return data.CSV_Bytes(names.group);
}

} // namespace

using TFill = std::function<void(TExportData&)>;
// Lets QtTest carry the type in a data column through QVariant. The macro specialises a Qt
// template, so it has to stand outside the anonymous namespace and before the first use of the
// type in addColumn or QFETCH.
Q_DECLARE_METATYPE(TNames)
Q_DECLARE_METATYPE(TFill)

class TestExportData : public QObject
{
    Q_OBJECT

private slots:
    // QtTest finds tests by slot name: a slot ending in _data is not a test but fills the table
    // for the slot of the same name without the ending, which then runs once per row. Rename both
    // together, or the test loses its data.
    void csvMatchesFixture_data();
    void csvMatchesFixture();
    void fitSignForms_data();
    void fitSignForms();
    void fitNeedsThreeLengths_data();
    void fitNeedsThreeLengths();
    void variableDisplayPrecision_data();
    void variableDisplayPrecision();
    void displayLinesUseDisplayPrecision();
    void seriesAreToldApartByKind();
    void ucStopsAtShortestSeries();
    void lookupsFollowTheKeysAfterClear();
    void charactersOutsideLatin1BecomeQuestionMarks();
    void csvWriteReplacesExistingFile();
    void csvWriteIntoMissingFolderFails();
    void csvWriteToFailingDeviceFails();
    void csvQuoting_data();
    void csvQuoting();
    void csvCellsReadBackWhole();
    void csvWriteRefusesOtherKinds();
    void csvWriteKeepsModeAndGroup();
};

void TestExportData::csvMatchesFixture_data()
{
    // Column names and types must match the QFETCH calls in the test exactly. That is why the rows
    // below wrap each function in TFill: a bare function pointer would be a different type from
    // the column's.
    QTest::addColumn<TFill>("fill");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("fixture");

    QTest::newRow("variable section, two lengths")
        << TFill(Fill_Variable_Section) << QStringLiteral("Gauges")
        << QStringLiteral("export_variable_section.csv");
    QTest::newRow("titles repeated, exact parabola")
        << TFill(Fill_Repeated_Titles) << QStringLiteral("Gauges")
        << QStringLiteral("export_repeated_titles.csv");
    QTest::newRow("comma in component, negative fit")
        << TFill(Fill_Negative_Fit) << QStringLiteral("Arm")
        << QStringLiteral("export_negative_fit.csv");
    QTest::newRow("no series") << TFill(Fill_No_Series) << QStringLiteral("Empty")
                               << QStringLiteral("export_no_series.csv");
}

// Takes the complete path from filled data to a file on disk and compares the result with a stored
// fixture byte for byte.
void TestExportData::csvMatchesFixture()
{
    QFETCH(TFill, fill);
    QFETCH(QString, group);
    QFETCH(QString, fixture);

    TExportData data;
    fill(data);
    data.Calculate_Export_Uc();
    data.Build_Export_Text();

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("export.csv"));
    QVERIFY(data.Write_CSV(path, group));

    // The macro has to expand to a string literal, since it is joined to the slash at compile
    // time.
    const QByteArray expected = Read_File(QStringLiteral(STROVEL_TEST_DATA "/") + fixture);
    // Read_File returns nothing for a missing fixture; stopping here keeps that from showing up as
    // a difference in the first line.
    QVERIFY(!expected.isEmpty());
    const QByteArray written = Read_File(path);
    // Line by line first, so that a failure names the line that differs.
    const QList<QByteArray> written_lines = written.split('\n');
    const QList<QByteArray> expected_lines = expected.split('\n');
    // The loop covers only the lines both texts have, so that neither list is read past its end.
    // Missing or extra lines are left to the comparison of the whole bytes below.
    for (int i = 0; i < qMin(written_lines.size(), expected_lines.size()); ++i)
        QCOMPARE(QString::fromLatin1(written_lines.at(i)),
                 QString::fromLatin1(expected_lines.at(i)));
    QCOMPARE(written, expected);
}

void TestExportData::fitSignForms_data()
{
    // Uc(L) = c + b*L + a*L^2 with L in metres, sampled at 0, 0.5 and 1 m.
    QTest::addColumn<double>("c");
    // The coefficients are per metre, while the export takes lengths in millimetres; the test
    // converts when it adds the sections.
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("a");
    QTest::addColumn<QString>("k1");
    QTest::addColumn<QString>("k2");

    // The samples are 0.01, 0.01 + 0.001 + 0.00025 = 0.01125 and 0.013. The K=2 line has each
    // coefficient doubled, here 0.020000, 0.004000 and 0.002000.
    QTest::newRow("both positive")
        << 0.01 << 0.002 << 0.001
        << QStringLiteral(",,Uc(K=1):,0.010000+0.002000L+0.001000L^2 mm  (L is length in meters)")
        << QStringLiteral(",,Uc(K=2):,0.020000+0.004000L+0.002000L^2 mm  (L is length in meters)");
    QTest::newRow("negative linear")
        << 0.01 << -0.002 << 0.001
        << QStringLiteral(",,Uc(K=1):,0.010000-0.002000L+0.001000L^2 mm  (L is length in meters)")
        << QStringLiteral(",,Uc(K=2):,0.020000-0.004000L+0.002000L^2 mm  (L is length in meters)");
    QTest::newRow("negative quadratic")
        << 0.01 << 0.002 << -0.001
        << QStringLiteral(",,Uc(K=1):,0.010000+0.002000L-0.001000L^2 mm  (L is length in meters)")
        << QStringLiteral(",,Uc(K=2):,0.020000+0.004000L-0.002000L^2 mm  (L is length in meters)");
    QTest::newRow("both negative")
        << 0.01 << -0.002 << -0.001
        << QStringLiteral(",,Uc(K=1):,0.010000-0.002000L-0.001000L^2 mm  (L is length in meters)")
        << QStringLiteral(",,Uc(K=2):,0.020000-0.004000L-0.002000L^2 mm  (L is length in meters)");
    // 0.015625 is 1/64 and exact in binary, so the input carries no rounding of its own. A zero
    // coefficient must print as +0.000000, without a minus sign.
    QTest::newRow("constant: zero terms take a plus sign")
        << 0.015625 << 0.0 << 0.0
        << QStringLiteral(",,Uc(K=1):,0.015625+0.000000L+0.000000L^2 mm  (L is length in meters)")
        << QStringLiteral(",,Uc(K=2):,0.031250+0.000000L+0.000000L^2 mm  (L is length in meters)");
}

void TestExportData::fitSignForms()
{
    QFETCH(double, c);
    QFETCH(double, b);
    QFETCH(double, a);
    QFETCH(QString, k1);
    QFETCH(QString, k2);

    TExportData data;
    for (double metres : {0.0, 0.5, 1.0})
    {
        // With a single item the combined uncertainty is the item's value itself, and three points
        // determine a parabola, so the fit has to return c, b and a. The value must stay positive,
        // because combining by squares would lose its sign.
        const double value = c + b * metres + a * metres * metres;
        data.Add_Export_Section(
            Section(QStringLiteral("Block"), QString(), false,
                    {Row(QStringLiteral("Flatness"), QStringLiteral("Constant"),
                         QStringLiteral("u"), QStringLiteral("1.000000"), QStringLiteral("Normal"),
                         QStringLiteral("Type B"), 1.0, value)}),
            metres * 1000.0);
    }
    data.Calculate_Export_Uc();
    data.Build_Export_Text();

    QCOMPARE(data.Fit_Lines(), QStringList({k1, k2}));
    // The display lines are the same polynomial with one decimal fewer.
    QCOMPARE(data.Fit_Display_Lines().size(), 2);
    // The polynomial's digits differ in number from those of the full line, so only the label and
    // the signs are compared. The text around the coefficients holds no minus sign, which makes
    // the count of minus signs equal the number of negative terms.
    QVERIFY(data.Fit_Display_Lines().at(0).startsWith(QStringLiteral(",,Uc(K=1):,")));
    QCOMPARE(data.Fit_Display_Lines().at(0).count(QLatin1Char('-')), k1.count(QLatin1Char('-')));
}

void TestExportData::fitNeedsThreeLengths_data()
{
    QTest::addColumn<int>("lengths");
    QTest::addColumn<bool>("fitted");
    QTest::newRow("one") << 1 << false;
    QTest::newRow("two") << 2 << false;
    QTest::newRow("three") << 3 << true;
}

// Uses one to three lengths with values 0.001, 0.002 and 0.003. The three points lie on a straight
// line, and that must still count as a fit.
void TestExportData::fitNeedsThreeLengths()
{
    QFETCH(int, lengths);
    QFETCH(bool, fitted);

    TExportData data;
    for (int i = 0; i < lengths; ++i)
        data.Add_Export_Section(
            Section(QStringLiteral("Block"), QString(), false,
                    {Row(QStringLiteral("Flatness"), QStringLiteral("Constant"),
                         QStringLiteral("u"), QStringLiteral("1.000000"), QStringLiteral("Normal"),
                         QStringLiteral("Type B"), 1.0, 0.001 * (i + 1))}),
            100.0 * i);
    data.Calculate_Export_Uc();
    data.Build_Export_Text();

    const QStringList error_lines = {QStringLiteral(",,,Uc(K=1):, ERR"),
                                     QStringLiteral(",,,Uc(K=2):, ERR")};
    // Points are made for every length even when there are too few of them to fit.
    QCOMPARE(data.Points().size(), std::size_t(lengths));
    // One comparison serves both outcomes: with one or two lengths the lines must equal the error
    // lines, with three they must differ.
    QCOMPARE(data.Fit_Lines() == error_lines, !fitted);
    QCOMPARE(data.Fit_Display_Lines() == error_lines, !fitted);
}

void TestExportData::variableDisplayPrecision_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("display");

    // The number of decimals falls as the magnitude grows: five below 10, four below 100, three
    // below 1000 and two from there on.
    QTest::newRow("below 10") << 1.234567891 << QStringLiteral("1.23457");
    // The decimals are chosen from the value before rounding. 9.999999 is below 10, gets five
    // decimals and prints as 10.00000, while an exact 10 in the next row gets four.
    QTest::newRow("rounds up to 10 with five decimals") << 9.999999 << QStringLiteral("10.00000");
    QTest::newRow("exactly 10") << 10.0 << QStringLiteral("10.0000");
    QTest::newRow("below 100") << 12.3456789 << QStringLiteral("12.3457");
    // The choice goes by absolute value; compared with its sign, -12.3 would be below 10 and get
    // five decimals.
    QTest::newRow("negative below 100") << -12.3456789 << QStringLiteral("-12.3457");
    QTest::newRow("below 1000") << 123.456789 << QStringLiteral("123.457");
    QTest::newRow("1000 and above") << 1234.56789 << QStringLiteral("1234.57");
}

void TestExportData::variableDisplayPrecision()
{
    QFETCH(double, value);
    QFETCH(QString, display);

    TExportData data;
    data.Add_Export_Variable(Variable(QStringLiteral("Block"), QStringLiteral("Lc"), {value}));
    data.Add_Export_Section(
        Section(QStringLiteral("Block"), QStringLiteral("SN1"), false,
                {Row(QStringLiteral("Flatness"), QStringLiteral("Constant"), QStringLiteral("u"),
                     QStringLiteral("1.000000"), QStringLiteral("Normal"), QStringLiteral("Type B"),
                     1.0, 0.001)}),
        250.0);
    data.Calculate_Export_Uc();
    data.Build_Export_Text();

    // The list is searched for a whole line, so extra digits or an extra value column would fail.
    // The full line keeps nine decimals whatever the size of the value; only the display line
    // adapts.
    QVERIFY(data.Data_Display_Lines().contains(QStringLiteral(",Local Variables,Lc,") + display));
    QVERIFY(data.Data_Lines().contains(QStringLiteral(",Local Variables,Lc,") +
                                       QString::number(value, 'f', 9)));
}

void TestExportData::displayLinesUseDisplayPrecision()
{
    TExportData data;
    Fill_Negative_Fit(data);
    data.Calculate_Export_Uc();
    data.Build_Export_Text();

    // Positions have one decimal here and three in the CSV. The local variable 0.0000115 shrinks
    // to 0.00001 with five decimals. The title is quoted for the comma in the component name, and
    // the globals Sr and Td do not appear among these lines.
    const QStringList expected = {
        QStringLiteral(",,Position (mm),0.0,100.0,200.0,300.0"),
        QString(),
        QStringLiteral("\"Arm, left Component A-1\""),
        QStringLiteral(",Local Variables,CTEc,0.00001,0.00001,0.00001,0.00001"),
        QStringLiteral(",Source,Sag,0.00300,0.00288,0.00272,0.00252"),
        QString(),
        QStringLiteral("Uncertainty"),
        QStringLiteral(",,Combined,0.00300,0.00288,0.00272,0.00252"),
    };
    QCOMPARE(data.Data_Display_Lines(), expected);
    // The coefficients are those of the parabola in Fill_Negative_Fit, with five decimals, and
    // doubled for K=2.
    QCOMPARE(
        data.Fit_Display_Lines(),
        QStringList(
            {QStringLiteral(",,Uc(K=1):,0.00300-0.00100L-0.00200L^2 mm  (L is length in meters)"),
             QStringLiteral(
                 ",,Uc(K=2):,0.00600-0.00200L-0.00400L^2 mm  (L is length in meters)")}));
}

void TestExportData::seriesAreToldApartByKind()
{
    // A user variable standing for an item of Block and Block's own item of
    // the same name are two series; only the latter enters Uc.
    TExportData data;
    for (double length : {0.0, 10.0})
    {
        // The value 1.0 is large on purpose: if the variable leaked into the combined uncertainty,
        // the result would be about 1 instead of 0.002.
        data.Add_Export_Section(
            Section(QStringLiteral("Block"), QString(), true,
                    {Row(QStringLiteral("Flatness"), QStringLiteral("Constant"),
                         QStringLiteral("v"), QStringLiteral("1.000000"), QStringLiteral("Normal"),
                         QStringLiteral("Type B"), 1.0, 1.0)}),
            length);
        data.Add_Export_Section(
            Section(QStringLiteral("Block"), QString(), false,
                    {Row(QStringLiteral("Flatness"), QStringLiteral("Constant"),
                         QStringLiteral("u"), QStringLiteral("1.000000"), QStringLiteral("Normal"),
                         QStringLiteral("Type B"), 1.0, -0.002)}),
            length);
        // A section without rows must add no series, which the count of two below confirms.
        data.Add_Export_Section(Section(QStringLiteral("Empty"), QString(), false, {}), length);
    }
    data.Calculate_Export_Uc();

    // Series keep the order in which they were first added, so the variable comes first. Its
    // expression and the values of the second series show that neither took over data from the
    // other.
    QCOMPARE(data.Series().size(), std::size_t(2));
    QVERIFY(data.Series()[0].is_variable);
    QCOMPARE(data.Series()[0].expression, QStringLiteral("v"));
    QCOMPARE(data.Series()[1].values, std::vector<double>({-0.002, -0.002}));
    QCOMPARE(data.Series()[1].lengths, std::vector<double>({0.0, 10.0}));
    QCOMPARE(data.Points().size(), std::size_t(2));
    QCOMPARE(data.Points()[1].x, 10.0);
    // The item is -0.002, and squaring followed by the root makes the combined value positive.
    QCOMPARE(data.Points()[1].y, 0.002);
}

void TestExportData::ucStopsAtShortestSeries()
{
    TExportData data;
    const TReportRow item = Row(QStringLiteral("A"), QStringLiteral("Constant"),
                                QStringLiteral("u"), QStringLiteral("1.000000"),
                                QStringLiteral("Normal"), QStringLiteral("Type B"), 1.0, 0.003);
    TReportRow other = item;
    other.name = QStringLiteral("B");
    other.value = 0.004;
    data.Add_Export_Section(Section(QStringLiteral("Block"), QString(), false, {item, other}), 0.0);
    // The second length lacks item B, so A has two values and B only one.
    data.Add_Export_Section(Section(QStringLiteral("Block"), QString(), false, {item}), 50.0);
    data.Calculate_Export_Uc();

    // A point needs a value from each series, so only the first length gives one: sqrt(0.003^2 +
    // 0.004^2) = 0.005. It is compared as text with nine decimals, so a rounding error in the last
    // bits does not matter.
    QCOMPARE(data.Points().size(), std::size_t(1));
    QCOMPARE(QString::number(data.Points()[0].y, 'f', 9), QStringLiteral("0.005000000"));

    // Calculating after a clear must also work with nothing to combine, and must not keep the old
    // points.
    data.Clear_Export();
    data.Calculate_Export_Uc();
    QVERIFY(data.Points().empty());
    QVERIFY(data.Series().empty());
}

void TestExportData::lookupsFollowTheKeysAfterClear()
{
    const TReportRow a = Row(QStringLiteral("A"), QStringLiteral("Constant"), QStringLiteral("u"),
                             QStringLiteral("1.000000"), QStringLiteral("Normal"),
                             QStringLiteral("Type B"), 1.0, 0.001);
    TReportRow b = a;
    b.name = QStringLiteral("B");
    TExportData data;
    for (int run = 0; run < 2; ++run)
    {
        // A second export into the same data must start new series and
        // variables, not append to those of the first.
        data.Clear_Export();
        for (double length : {0.0, 10.0, 20.0})
        {
            // Item B occurs under both P and Q, and the variable T under no component, P and Q.
            // Only a lookup by component and name together keeps them apart.
            data.Add_Export_Section(Section(QStringLiteral("P"), QString(), false, {a, b}), length);
            data.Add_Export_Section(Section(QStringLiteral("Q"), QString(), false, {b}), length);
            data.Add_Export_Variable(Variable(QString(), QStringLiteral("T"), {length}));
            data.Add_Export_Variable(Variable(QStringLiteral("P"), QStringLiteral("T"), {1.0}));
            data.Add_Export_Variable(Variable(QStringLiteral("Q"), QStringLiteral("T"), {2.0}));
        }

        // Checked in both runs: a lookup left over from the first would show in the second as a
        // wrong count, a wrong order or lengths that are not just these three.
        QCOMPARE(data.Series().size(), std::size_t(3));
        const QStringList expected = {QStringLiteral("P/A"), QStringLiteral("P/B"),
                                      QStringLiteral("Q/B")};
        for (std::size_t i = 0; i < data.Series().size(); ++i)
        {
            const TExportSeries& series = data.Series()[i];
            QCOMPARE(series.component_name + QLatin1Char('/') + series.name,
                     expected.at(static_cast<int>(i)));
            QCOMPARE(series.lengths, std::vector<double>({0.0, 10.0, 20.0}));
        }
        QCOMPARE(data.Variables().size(), std::size_t(3));
        QCOMPARE(data.Variables()[0].component_name, QString());
        QCOMPARE(data.Variables()[0].values, std::vector<double>({0.0, 10.0, 20.0}));
        QCOMPARE(data.Variables()[1].component_name, QStringLiteral("P"));
        QCOMPARE(data.Variables()[2].values, std::vector<double>({2.0, 2.0, 2.0}));
    }
}

void TestExportData::charactersOutsideLatin1BecomeQuestionMarks()
{
    TExportData data;
    data.Add_Export_Section(
        Section(QStringLiteral("Sonde \U0001F600"), QStringLiteral("\u03A9-1"), false,
                {Row(QStringLiteral("Temp \u00B0C"), QStringLiteral("Constant"),
                     QStringLiteral("0.5\u00B5"), QStringLiteral("1.000000"),
                     QStringLiteral("Normal"), QStringLiteral("Type B"), 1.0, 0.001)}),
        0.0);
    data.Calculate_Export_Uc();
    data.Build_Export_Text();

    QBuffer buffer;
    // When given a device, Write_CSV uses it as it is, so the test opens it first.
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(data.Write_CSV(&buffer, QStringLiteral("L\u00E4nge \u2264 1 m")));
    const QByteArray bytes = buffer.data();

    QVERIFY(bytes.startsWith("Budget Definition - L\xE4nge ? 1 m\n"));
    // One '?' per character, also for a character outside the basic plane.
    QVERIFY(bytes.contains("\nSonde ? Component ?-1\n"));
    // The literal is split after B0 because C is also a hex digit; written together, the escape
    // would swallow the C.
    QVERIFY(bytes.contains(",Temp \xB0"
                           "C,Constant,\"0.5\xB5\","));
}

void TestExportData::csvWriteReplacesExistingFile()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("old.csv"));
    {
        // The inner block closes the file, and so flushes it, before the export replaces it. The
        // 5000 filler bytes make any old content left behind the new text show up in the
        // comparison.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'x'));
    }

    TExportData data;
    Fill_No_Series(data);
    data.Calculate_Export_Uc();
    data.Build_Export_Text();
    QVERIFY(data.Write_CSV(path, QStringLiteral("Empty")));
    QCOMPARE(Read_File(path), Read_File(QStringLiteral(STROVEL_TEST_DATA "/export_no_series.csv")));
    // Hidden files are listed as well, so a temporary or backup file left in the folder would be
    // noticed.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({QStringLiteral("old.csv")}));
}

void TestExportData::csvWriteIntoMissingFolderFails()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("missing/export.csv"));

    TExportData data;
    Fill_Variable_Section(data);
    data.Calculate_Export_Uc();
    data.Build_Export_Text();
    QVERIFY(!data.Write_CSV(path, QStringLiteral("Gauges")));
    QVERIFY(data.Export_Error().startsWith(QStringLiteral("ERR:  ")));
    // The prefix ERR: with its two spaces is six characters long, so a longer text means that a
    // reason follows it.
    QVERIFY(data.Export_Error().size() > 6);
    // A failed write must leave nothing behind, neither the file nor a newly created folder.
    QVERIFY(!QFile::exists(path));
    QVERIFY(!QDir(folder.filePath(QStringLiteral("missing"))).exists());
}

void TestExportData::csvWriteToFailingDeviceFails()
{
    TExportData data;
    Fill_Variable_Section(data);
    data.Calculate_Export_Uc();
    data.Build_Export_Text();

    // 100 bytes hold the start of this export but not all of it, so the failure comes in the
    // middle of the writing.
    TFailingBuffer device(100);
    QVERIFY(device.open(QIODevice::WriteOnly));
    QVERIFY(!data.Write_CSV(&device, QStringLiteral("Gauges")));
    // The reason must be the device's own error text, passed on unchanged after the prefix.
    QCOMPARE(data.Export_Error(), QStringLiteral("ERR:  No space left on device"));
}

void TestExportData::csvQuoting_data()
{
    // The lines of the CSV that show the name, as RFC 4180 writes them: a cell
    // with a comma, a double quote or a line break is quoted, its quotes
    // doubled; every other cell stands as before.
    QTest::addColumn<TNames>("names");
    QTest::addColumn<QStringList>("lines");

    // Each case copies these names and changes only what it is about, so a line that fails points
    // to the cell at fault.
    TNames plain;
    // The expression is quoted even here, where it contains nothing that requires it; the other
    // cells are not.
    QTest::newRow("plain names, as before")
        << plain
        << QStringList({"Budget Definition - Group", "Arm Component A-1",
                        ",Sag,Constant,\"k*L\",Type B,1.000000,Normal,2.000000", ",Sr,0.500000",
                        ",Local Variables,CTEc,0.250000000,1.250000000",
                        ",Source,Sag,0.001000000,0.002000000"});
    TNames component = plain;
    component.component = QStringLiteral("Arm, left");
    QTest::newRow("comma in the component")
        << component << QStringList({"\"Arm, left Component A-1\""});
    // The title is a single cell made of component and identifier, so quotes in the identifier put
    // the whole title in quotes. SN "7" ends in three quotes: two for the doubled one and one that
    // closes the cell.
    TNames identifier = plain;
    identifier.identifier = QStringLiteral("SN \"7\"");
    QTest::newRow("quotes in the identifier")
        << identifier << QStringList({"\"Arm Component SN \"\"7\"\"\""});
    TNames item = plain;
    item.item = QStringLiteral("12\" block, steel");
    QTest::newRow("comma and quote in the item")
        << item
        << QStringList({",\"12\"\" block, steel\",Constant,\"k*L\",Type B,1.000000,Normal,2.000000",
                        ",Source,\"12\"\" block, steel\",0.001000000,0.002000000"});
    TNames line_break = plain;
    line_break.item = QStringLiteral("two\nlines");
    QTest::newRow("line break in the item")
        << line_break << QStringList({",Source,\"two\nlines\",0.001000000,0.002000000"});
    // A carriage return alone, without a line feed, also counts as a line break and needs the
    // quotes.
    TNames carriage_return = plain;
    carriage_return.item = QStringLiteral("a\rb");
    QTest::newRow("carriage return in the item")
        << carriage_return << QStringList({",Source,\"a\rb\",0.001000000,0.002000000"});
    TNames expression = plain;
    expression.expression = QStringLiteral("Max(a, \"b\")");
    QTest::newRow("quotes in the expression")
        << expression
        << QStringList({",Sag,Constant,\"Max(a, \"\"b\"\")\",Type B,1.000000,Normal,2.000000"});
    TNames variables = plain;
    variables.global = QStringLiteral("T,1");
    variables.local = QStringLiteral("L,x");
    QTest::newRow("commas in variable names")
        << variables
        << QStringList({",\"T,1\",0.500000", ",Local Variables,\"L,x\",0.250000000,1.250000000"});
    TNames group = plain;
    group.group = QStringLiteral("Gauges, long");
    QTest::newRow("comma in the group")
        << group << QStringList({"\"Budget Definition - Gauges, long\""});
    // Semicolons, single quotes, brackets and spaces have no meaning in a comma-separated cell and
    // must not cause quoting.
    TNames other = plain;
    other.item = QStringLiteral("semi;colon 'single' (x)");
    QTest::newRow("other punctuation stands")
        << other << QStringList({",Source,semi;colon 'single' (x),0.001000000,0.002000000"});
}

void TestExportData::csvQuoting()
{
    QFETCH(TNames, names);
    QFETCH(QStringList, lines);
    const QString text = QString::fromLatin1(Csv_Of(names));
    for (const QString& line : lines)
    {
        // The line has to be bounded by line feeds or the start of the text, so a match inside a
        // longer line does not count. Searching the text instead of splitting it lets an expected
        // line contain a line feed itself, as the line break case does.
        QVERIFY2(text.contains(QLatin1Char('\n') + line + QLatin1Char('\n')) ||
                     text.startsWith(line + QLatin1Char('\n')),
                 qPrintable(line + QStringLiteral("\n--- not in ---\n") + text));
    }
}

// Complements csvQuoting: instead of comparing the quoted text, it parses the CSV and expects the
// original names back, with commas, quotes and a line break in them at once.
void TestExportData::csvCellsReadBackWhole()
{
    TNames names;
    names.component = QStringLiteral("Arm, \"left\"");
    names.identifier = QStringLiteral("A,1");
    names.item = QStringLiteral("Sag,\nover \"two\" lines");
    names.expression = QStringLiteral("SUMSQ(a, b, \"c\")");
    names.local = QStringLiteral("L,x");
    names.global = QStringLiteral("T,\"g\"");
    names.group = QStringLiteral("G,1");
    const QList<QStringList> rows = Parse_Csv(QString::fromLatin1(Csv_Of(names)));

    const QString title = names.component + QStringLiteral(" Component ") + names.identifier;
    // QList::value returns an empty list for an index past the end, so a text with too few rows
    // fails the comparison instead of aborting the run. The line break in the item does not shift
    // the indexes, because the parser keeps it within its cell.
    QCOMPARE(rows.value(0), QStringList{QStringLiteral("Budget Definition - G,1")});
    QCOMPARE(rows.value(3), QStringList{title});
    QCOMPARE(rows.value(5),
             QStringList({QString(), names.item, QStringLiteral("Constant"), names.expression,
                          QStringLiteral("Type B"), QStringLiteral("1.000000"),
                          QStringLiteral("Normal"), QStringLiteral("2.000000")}));
    QCOMPARE(rows.value(8), QStringList({QString(), names.global, QStringLiteral("0.500000")}));
    // every value under its length
    QCOMPARE(rows.value(11), QStringList({QString(), QString(), QStringLiteral("Position (mm)"),
                                          QStringLiteral("0.000"), QStringLiteral("100.000")}));
    QCOMPARE(rows.value(13), QStringList{title});
    // Three cells precede the values in this row as in the position row, so 0.250000000 stands
    // under 0.000 and 1.250000000 under 100.000. An unquoted comma in the name would move them one
    // column to the right.
    QCOMPARE(rows.value(14),
             QStringList({QString(), QStringLiteral("Local Variables"), names.local,
                          QStringLiteral("0.250000000"), QStringLiteral("1.250000000")}));
    QCOMPARE(rows.value(15),
             QStringList({QString(), QStringLiteral("Source"), names.item,
                          QStringLiteral("0.001000000"), QStringLiteral("0.002000000")}));
}

void TestExportData::csvWriteRefusesOtherKinds()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString fifo = folder.filePath(QStringLiteral("export.csv"));
    // Nothing reads from this FIFO, and an ordinary blocking open for writing would wait for a
    // reader. Write_CSV has to refuse by the kind of file for the test to finish.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    TExportData data;
    Fill_Variable_Section(data);
    data.Calculate_Export_Uc();
    data.Build_Export_Text();

    QVERIFY(!data.Write_CSV(fifo, QStringLiteral("Gauges")));
    QCOMPARE(data.Export_Error(),
             QStringLiteral("ERR:  it is a FIFO (named pipe), not a regular file"));
    // as root, --csv /dev/null once turned /dev/null into a file
    QVERIFY(!data.Write_CSV(QStringLiteral("/dev/null"), QStringLiteral("Gauges")));
    QCOMPARE(data.Export_Error(),
             QStringLiteral("ERR:  it is a character device, not a regular file"));

    // The refusal must also leave both files as they were: still a FIFO and still a character
    // device, not replaced by a regular file.
    struct stat status;
    QCOMPARE(::stat(QFile::encodeName(fifo).constData(), &status), 0);
    QVERIFY(S_ISFIFO(status.st_mode));
    QCOMPARE(::stat("/dev/null", &status), 0);
    QVERIFY(S_ISCHR(status.st_mode));
    // QDir::System is needed because Qt lists a FIFO only with that filter. A count of one means
    // that no temporary file was left beside it.
    QCOMPARE(QDir(folder.path())
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)
                 .size(),
             1);

    // a full disk says so
    QFile full(QStringLiteral("/dev/full"));
    // Where /dev/full does not exist or cannot be opened, this part is skipped. It is a character
    // device too, but it is passed as an open device, and the refusal concerns paths. QFile
    // buffers its writes, so the error may appear only on flushing, and the writer has to notice
    // it before it returns.
    if (full.open(QIODevice::WriteOnly))
    {
        QVERIFY(!data.Write_CSV(&full, QStringLiteral("Gauges")));
        QCOMPARE(data.Export_Error(),
                 QStringLiteral("ERR:  ") + QString::fromLocal8Bit(std::strerror(ENOSPC)));
    }
}

void TestExportData::csvWriteKeepsModeAndGroup()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("shared.csv"));
    {
        // Only creates the file, empty, so that there is something whose mode and group can be
        // kept.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
    }
    const QByteArray name = QFile::encodeName(path);
    const gid_t group = Strovel_Test::Other_Group();
    // The value -1 cast to gid_t stands for no other group to use; the file then keeps the group
    // it was created with and the rest of the test still applies. In the chown call, -1 as the
    // user leaves the owner unchanged.
    if (group != static_cast<gid_t>(-1))
        QCOMPARE(::chown(name.constData(), static_cast<uid_t>(-1), group), 0);
    // chmod is not subject to the umask, so the mode is exactly 0660. A file newly created under a
    // usual umask such as 022 would lack the group's write permission, and a replacement that does
    // not copy the mode would show.
    QCOMPARE(::chmod(name.constData(), 0660), 0);
    struct stat before;
    QCOMPARE(::stat(name.constData(), &before), 0);

    TExportData data;
    Fill_Negative_Fit(data);
    data.Calculate_Export_Uc();
    data.Build_Export_Text();
    QVERIFY(data.Write_CSV(path, QStringLiteral("Arm")));
    // When mode and group could both be kept, the note must stay empty.
    QCOMPARE(data.Export_Note(), QString());
    struct stat after;
    QCOMPARE(::stat(name.constData(), &after), 0);
    // The mask removes the file type bits and keeps the permissions with the set-id and sticky
    // bits, so an added special bit would fail as well.
    QCOMPARE(static_cast<int>(after.st_mode & 07777), 0660);
    // Compared with the state before the write and not with the group variable, which may be -1.
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(Read_File(path),
             Read_File(QStringLiteral(STROVEL_TEST_DATA "/export_negative_fit.csv")));
}

// Runs the tests without a GUI application, so no display is needed. The moc output is included
// after it because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestExportData)
#include "tst_exportdata.moc"
