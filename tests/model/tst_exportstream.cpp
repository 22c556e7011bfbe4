// The CSV as it is written a stretch at a time into its file: the same bytes
// as the export text of Build_Export_Text line by line, for exports of many
// blocks and threads and for names whose Latin-1 form is awkward; the
// writer's pieces, and a device that fails or runs out of memory half way.

#include "budgetgenerator.h"
#include "chunkwriter.h"
#include "exportdata.h"
#include "groupcalculation.h"

#include <QBuffer>
#include <QtTest>

#include <new>
#include <vector>

namespace
{

// The CSV file from the line lists, converted as one text: what the writers
// wrote before they wrote as they went.
QByteArray Csv_From_Lines(const TExportData& data, const QString& title)
{
    // appended piece by piece: a builder expression reserves its exact size
    // each time, which makes a text of megabytes quadratic
    QString text;
    const auto add_lines = [&text](const QStringList& lines)
    {
        for (const QString& line : lines)
        {
            text.append(line);
            text.append(QLatin1Char('\n'));
        }
    };
    text.append(title);
    text.append(QStringLiteral("\n\n"));
    add_lines(data.Definition_Lines());
    text.append(QStringLiteral("Global Variables\n\n"));
    add_lines(data.Variable_Lines());
    text.append(QStringLiteral("Budget Data\n\n"));
    add_lines(data.Data_Lines());
    text.append(QLatin1Char('\n'));
    add_lines(data.Fit_Lines());
    return To_Latin1_Replacing(text);
}

// Records the size of every write; fails (a full disk) once `capacity` bytes
// are taken, or throws std::bad_alloc as memory running out would.
class TRecordingBuffer : public QBuffer
{
public:
    explicit TRecordingBuffer(qint64 room = -1, bool out_of_memory = false)
        : capacity(room), throws(out_of_memory)
    {
    }
    std::vector<qint64> writes;

protected:
    qint64 writeData(const char* data, qint64 length) override
    {
        writes.push_back(length);
        if (capacity < 0)
            return QBuffer::writeData(data, length);
        const qint64 room = capacity - size();
        if (length > room)
        {
            if (throws)
                throw std::bad_alloc();
            setErrorString(QStringLiteral("No space left on device"));
        }
        if (room <= 0)
            return -1;
        return QBuffer::writeData(data, qMin(room, length));
    }

private:
    qint64 capacity;
    bool throws;
};

TReportSection Section(const QString& component, const QString& item, double value)
{
    TReportRow row;
    row.name = item;
    row.expression_type_text = QStringLiteral("Constant");
    row.expression = QStringLiteral("0.001");
    row.sensitivity_text = QStringLiteral("1.000000");
    row.distribution_text = QStringLiteral("Normal");
    row.uncertainty_type_text = QStringLiteral("Type B");
    row.divisor = 1.0;
    row.value = value;
    TReportSection section;
    section.component_name = component;
    section.identifier = QStringLiteral("SN1");
    section.rows = {row};
    return section;
}

} // namespace

class TestExportStream : public QObject
{
    Q_OBJECT

private slots:
    void largeExportAsItsLines_data();
    void largeExportAsItsLines();
    void awkwardNamesAsTheirLines();
    void chunksOfTheWriter();
    void failingDevice_data();
    void failingDevice();
    void dataLinesFollowTheExport();
};

void TestExportStream::largeExportAsItsLines_data()
{
    QTest::addColumn<int>("components");
    QTest::addColumn<int>("lengths");

    QTest::newRow("one block") << 30 << 11;
    // some 650 000 cells: more than one block, each on several threads
    QTest::newRow("several blocks") << 1000 << 121;
}

void TestExportStream::largeExportAsItsLines()
{
    QFETCH(int, components);
    QFETCH(int, lengths);

    TBudgetShape shape;
    shape.components = components;
    TBudget budget;
    TGeneratedBudget generated;
    Generate_Budget(shape, &budget, &generated);
    const TCalculationInput input = Calculation_Input(generated, generated.groups.front().name);
    TGroupCalculation calculation(budget);
    calculation.Calculate_Group(input);
    std::vector<double> range;
    for (int i = 0; i < lengths; ++i)
        range.push_back(10.0 * i);
    TExportData data;
    QVERIFY(calculation.Generate_Export(range, data, 4));
    data.Calculate_Export_Uc();
    data.Build_Export_Text();

    const QByteArray written = data.CSV_Bytes(input.group_name);
    const QByteArray expected =
        Csv_From_Lines(data, QStringLiteral("Budget Definition - ") + input.group_name);
    QCOMPARE(written.size(), expected.size());
    QVERIFY(written == expected);

    TRecordingBuffer device;
    QVERIFY(device.open(QIODevice::WriteOnly));
    QVERIFY(data.Write_CSV(&device, input.group_name));
    QVERIFY(device.data() == expected);
}

void TestExportStream::awkwardNamesAsTheirLines()
{
    // outside Latin-1, a surrogate pair (one '?'), a lone surrogate at the end
    // of a name and at its start, commas and quotes that quote the cell
    const QStringList names{QString::fromUtf8("\xc2\xb5m, \"gauge\""),
                            QString::fromUtf8("Probe \xf0\x9d\x91\xa5"),
                            QStringLiteral("end ") + QChar(0xD835),
                            QChar(0xDC65) + QStringLiteral(" start"), QString()};
    TExportData data;
    for (int i = 0; i < 3; ++i)
    {
        const double length = 100.0 * i;
        for (const QString& name : names)
        {
            data.Add_Export_Variable({name, name, {0.5 * i}});
            data.Add_Export_Section(Section(name, name + QStringLiteral(" item"), 0.001 * i),
                                    length);
        }
    }
    data.Calculate_Export_Uc();
    data.Build_Export_Text();
    const QString group = QString::fromUtf8("L\xc3\xa4nge \xe2\x89\xa4 1 m");
    QVERIFY(data.CSV_Bytes(group) ==
            Csv_From_Lines(data, QStringLiteral("Budget Definition - ") + group));
    QVERIFY(data.CSV_Bytes(group).contains("Probe ?"));
}

void TestExportStream::chunksOfTheWriter()
{
    TRecordingBuffer device;
    QVERIFY(device.open(QIODevice::WriteOnly));
    TChunkWriter writer(&device, 8);
    writer.Append(QByteArray("abc"));
    writer.Append('d');
    QVERIFY(device.writes.empty());
    writer.Append(QByteArray("efghi"));      // past the chunk: what is held goes first
    writer.Append(QByteArray("0123456789")); // larger than a chunk: written as it is
    writer.Append(QByteArray("xy"));
    QVERIFY(writer.Flush());
    QVERIFY(writer.Flush());
    QCOMPARE(device.data(), QByteArray("abcdefghi0123456789xy"));
    QCOMPARE(device.writes, (std::vector<qint64>{4, 5, 10, 2}));
    QVERIFY(!writer.Failed());
}

void TestExportStream::failingDevice_data()
{
    QTest::addColumn<qint64>("room");
    QTest::addColumn<bool>("out_of_memory");
    QTest::addColumn<QString>("error");

    QTest::newRow("full at once") << qint64(0) << false
                                  << QStringLiteral("ERR:  No space left on device");
    QTest::newRow("full half way")
        << qint64(1500000) << false << QStringLiteral("ERR:  No space left on device");
    QTest::newRow("out of memory half way")
        << qint64(1500000) << true
        << QStringLiteral("ERR:  There is not enough memory to write the export.");
}

void TestExportStream::failingDevice()
{
    QFETCH(qint64, room);
    QFETCH(bool, out_of_memory);
    QFETCH(QString, error);

    TBudgetShape shape;
    shape.components = 400;
    TBudget budget;
    TGeneratedBudget generated;
    Generate_Budget(shape, &budget, &generated);
    const TCalculationInput input = Calculation_Input(generated, generated.groups.front().name);
    TGroupCalculation calculation(budget);
    calculation.Calculate_Group(input);
    std::vector<double> range;
    for (int i = 0; i < 120; ++i)
        range.push_back(10.0 * i);
    TExportData data;
    QVERIFY(calculation.Generate_Export(range, data));
    data.Calculate_Export_Uc();
    data.Build_Export_Text();
    QVERIFY(data.CSV_Bytes(input.group_name).size() > 2 * room);

    TRecordingBuffer device(room, out_of_memory);
    QVERIFY(device.open(QIODevice::WriteOnly));
    QVERIFY(!data.Write_CSV(&device, input.group_name));
    QCOMPARE(data.Export_Error(), error);
    // nothing more is tried once the device has failed
    QVERIFY(device.writes.size() <= static_cast<std::size_t>(room / (1 << 20)) + 3);
}

void TestExportStream::dataLinesFollowTheExport()
{
    TExportData data;
    for (int i = 0; i < 3; ++i)
        data.Add_Export_Section(Section(QStringLiteral("Block"), QStringLiteral("Flat"), 0.001 * i),
                                100.0 * i);
    data.Calculate_Export_Uc();
    data.Build_Export_Text();
    const QStringList lines = data.Data_Lines();
    QCOMPARE(lines.first(), QStringLiteral(",,Position (mm),0.000,100.000,200.000"));
    QCOMPARE(data.Data_Lines(), lines);
    QCOMPARE(data.Data_Display_Lines().first(), QStringLiteral(",,Position (mm),0.0,100.0,200.0"));

    // a cleared export has no lines, and the next one its own
    data.Clear_Export();
    QVERIFY(data.Data_Lines().isEmpty());
    QVERIFY(data.Data_Display_Lines().isEmpty());
    data.Add_Export_Section(Section(QStringLiteral("Block"), QStringLiteral("Flat"), 0.002), 50.0);
    data.Calculate_Export_Uc();
    data.Build_Export_Text();
    QCOMPARE(data.Data_Lines().first(), QStringLiteral(",,Position (mm),50.000"));
}

QTEST_GUILESS_MAIN(TestExportStream)
#include "tst_exportstream.moc"
