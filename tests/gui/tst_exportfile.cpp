// The export files the main window writes from its export data: the CSV and
// the PDF of the group, and the reasons of a file that could not be written.

#include "exportdata.h"
#include "exportfile.h"
#include "reportrecords.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

namespace
{
// Validity follows from the text, not from the number: a value_text of "ERR" gives valid = false,
// while a null text, as the first test passes it, still gives a valid row with its value of 0.003.
TReportRow Row(const QString& name, const QString& value_text, double value)
{
    TReportRow row;
    row.name = name;
    row.expression_type_text = QStringLiteral("Constant");
    row.expression = QStringLiteral("Sr/2");
    row.sensitivity_text = QStringLiteral("1.000000");
    row.distribution_text = QStringLiteral("Rectangular");
    row.uncertainty_type_text = QStringLiteral("Type B");
    row.divisor = 1.732051;
    row.value_text = value_text;
    row.value = value;
    row.valid = value_text != QLatin1String("ERR");
    return row;
}

// The list of identifiers is fixed, so the chosen identifier should be one of its four entries, as
// "SN1" is.
TReportSection Section(const QString& component, const QString& identifier,
                       const std::vector<TReportRow>& rows)
{
    TReportSection section;
    section.component_name = component;
    section.identifier = identifier;
    section.identifiers = QStringList{QStringLiteral("[Default]"), QStringLiteral("SN1"),
                                      QStringLiteral("SN2"), QStringLiteral("SN3")};
    section.rows = rows;
    return section;
}
} // namespace

class TestExportFile : public QObject
{
    Q_OBJECT

private slots:
    void writersForwardExportData();
    void writersReportFailures();
};

void TestExportFile::writersForwardExportData()
{
    const QString group = QStringLiteral("Gauges");
    TExportData data;
    data.Clear_Export();
    // Each pass adds the same component and identifier at another length, so the three sections
    // count as one series with three points, which is also enough for a fitted line.
    for (double length : {0.0, 100.0, 200.0})
    {
        data.Add_Export_Variable({QString(), QStringLiteral("T"), {20.5}});
        TReportSection section = Section(QStringLiteral("Block"), QStringLiteral("SN1"),
                                         {Row(QStringLiteral("Flatness"), QString(), 0.003)});
        data.Add_Export_Section(section, length);
    }
    // The sections have to be in place before the uncertainties are calculated, and the text is
    // built after that; both come before the first write.
    data.Calculate_Export_Uc();
    data.Build_Export_Text();
    QCOMPARE(data.Series().size(), std::size_t(1));
    QCOMPARE(data.Points().size(), std::size_t(3));
    QVERIFY(!data.Fit_Lines().isEmpty());

    // The folder and the files in it are deleted when this object leaves scope.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString csv_name = folder.filePath(QStringLiteral("gauges.csv"));
    const TExportWrite csv_write = Write_Export_File(data, false, group, csv_name);
    QVERIFY(csv_write.written);
    QCOMPARE(csv_write.error, QString());
    QFile csv(csv_name);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QByteArray contents = csv.readAll();
    QVERIFY(contents.startsWith("Budget Definition - Gauges"));
    // The heading joins the component name and the identifier given to Section(), here "Block" and
    // "SN1".
    QVERIFY(contents.contains("Block Component SN1"));

    const QString pdf_name = folder.filePath(QStringLiteral("gauges.pdf"));
    const TExportWrite pdf_write = Write_Export_File(data, true, group, pdf_name);
    QVERIFY(pdf_write.written);
    QCOMPARE(pdf_write.error, QString());
    QFile pdf(pdf_name);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // Reading five bytes is enough to see the signature that opens a PDF file.
    QVERIFY(pdf.read(5) == "%PDF-");
}

void TestExportFile::writersReportFailures()
{
    const QString group = QStringLiteral("Gauges");
    TExportData data;
    data.Clear_Export();
    data.Calculate_Export_Uc();
    data.Build_Export_Text();

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The subfolder "missing" is never created, so a file cannot be opened below it although the
    // temporary folder itself exists.
    const QString missing = folder.filePath(QStringLiteral("missing/out"));

    TExportWrite write = Write_Export_File(data, false, group, missing + QStringLiteral(".csv"));
    QVERIFY(!write.written);
    QVERIFY(write.error.startsWith(QStringLiteral("ERR:  ")));
    // A CSV failure is reported with the same text that the export data keeps; for the PDF below
    // it is enough that some reason is given.
    QCOMPARE(write.error, data.Export_Error());

    write = Write_Export_File(data, true, group, missing + QStringLiteral(".pdf"));
    QVERIFY(!write.written);
    QVERIFY(!write.error.isEmpty());
    QVERIFY(!QFile::exists(missing + QStringLiteral(".pdf")));

    // a later success does not keep the old error
    write = Write_Export_File(data, false, group, folder.filePath(QStringLiteral("empty.csv")));
    // The data holds no section at all, and the CSV still counts as written.
    QVERIFY(write.written);
    QCOMPARE(write.error, QString());
}

QTEST_MAIN(TestExportFile)
#include "tst_exportfile.moc"
