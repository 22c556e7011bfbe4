/*
 * Builds synthetic reports with Make_Data, turns them into PDF and checks the result in two ways:
 * by the text that pdfinfo and pdftotext read back, and by comparing the bytes of documents drawn
 * with prepared glyph runs against ones laid out afresh. Byte comparisons first blank the creation
 * date with Without_Date, and First_Difference words the failure. init skips the tests that need
 * the command-line tools when these are absent. Output goes to one folder shared by the class,
 * except in tests that check a directory listing and so make their own.
 */
#include "exportdata.h"
#include "pdfcelltext.h"
#include "pdfwriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <sys/stat.h>

namespace
{

// Only the name, expression and value vary between rows; the remaining cells are fixed, so tests
// can look for texts such as "Constant".
TReportRow Row(const QString& name, const QString& expression, double value)
{
    TReportRow row;
    row.name = name;
    row.expression_type_text = QStringLiteral("Constant");
    row.expression = expression;
    row.sensitivity_text = QStringLiteral("1.000000");
    row.distribution_text = QStringLiteral("Rectangular");
    row.uncertainty_type_text = QStringLiteral("Type B");
    row.divisor = 1.732051;
    row.value = value;
    return row;
}

// A group of one component Block with the given number of items over the
// lengths 0, 10, 20, ... mm, with two global variables and a local one. The
// first item grows by `growth` per mm.
TExportData Make_Data(int items, int lengths, const QString& component = QStringLiteral("Block"),
                      const QString& first_item = QStringLiteral("Flatness"), double growth = 1e-6)
{
    TExportData data;
    for (int i = 0; i < lengths; ++i)
    {
        // Lengths step by 10 mm: four lengths give 0, 10, 20 and 30.
        const double length = 10.0 * i;
        // An empty component name marks the variable as global. The two globals are added again at
        // every length with the same value, while L carries the length itself.
        data.Add_Export_Variable({QString(), QStringLiteral("Sr"), {0.5}});
        data.Add_Export_Variable({QString(), QStringLiteral("Td"), {1.25}});
        data.Add_Export_Variable({component, QStringLiteral("L"), {length}});

        TReportSection section;
        section.component_name = component;
        section.identifier = QStringLiteral("SN1");
        // The expression holds a comma and quotes on purpose, to test how cells are split. With
        // the default growth the value at 20 mm is 0.001 + 0.000001 * 20 = 0.00102.
        section.rows.push_back(
            Row(first_item, QStringLiteral("Max(a, \"b\")"), 0.001 + growth * length));
        // Starts at 1 because the first item is already in: three items give Flatness, Item 01 and
        // Item 02. The padding to two digits keeps one name from being the start of another, as
        // "Item 1" would be of "Item 10".
        for (int item = 1; item < items; ++item)
            section.rows.push_back(Row(QStringLiteral("Item %1").arg(item, 2, 10, QLatin1Char('0')),
                                       QStringLiteral("0.0001"), 0.0001));
        data.Add_Export_Section(section, length);
    }
    // Both steps work on the complete set of lengths, so they come after the loop, with the Uc
    // values ahead of the text.
    data.Calculate_Export_Uc();
    data.Build_Export_Text();
    return data;
}

// Both programs must be on the search path; one without the other counts as missing.
bool Have_Poppler()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// Returns the program's standard output, or an empty string if it does not start, takes more than
// 60 seconds or exits with an error. Callers see a failure as missing text or a count of -1.
QString Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of every page, in order. The font may set "fi" as a ligature,
// which the compatibility normalisation takes apart again.
QStringList Page_Texts(const QString& pdf)
{
    // The "-" sends the text to standard output, and -layout keeps the columns in place, which
    // Number_Centres depends on.
    QStringList pages =
        Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
            .normalized(QString::NormalizationForm_KC)
            .split(QLatin1Char('\f'));
    // pdftotext ends each page with a form feed, so two pages split into three pieces, the last of
    // them blank. A failed run gives a single blank piece and so ends as an empty list.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Returns -1 when pdfinfo fails or prints no page count, which no real document can match.
int Page_Count(const QString& pdf)
{
    const QString info = Run(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The words of the text as cells, so that "10.0" does not match "110.0".
QStringList Words(const QString& text)
{
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// The middle of every number in a line of `pdftotext -layout` text, in
// characters from the start of the line.
QList<double> Number_Centres(const QString& line)
{
    QList<double> centres;
    // Accepts decimals standing alone, with an optional minus. The look-arounds reject digits that
    // touch a letter, an underscore or another point, so neither "SN1.5" nor any part of "1.2.3"
    // counts; whole numbers are passed over too.
    const QRegularExpression number(QStringLiteral("(?<![\\w.])-?\\d+\\.\\d+(?![\\w.])"));
    for (QRegularExpressionMatchIterator it = number.globalMatch(line); it.hasNext();)
    {
        const QRegularExpressionMatch match = it.next();
        // A number of four characters starting at 20 has its centre at 22, one of five at 22.5.
        // Comparing centres lets numbers of different widths in one column be matched.
        centres.append(match.capturedStart() + match.capturedLength() / 2.0);
    }
    return centres;
}

// Gives the first line containing the text. Without one the result is empty, and so is any list of
// numbers taken from it, which the size checks then catch.
QString Line_With(const QString& page, const QString& text)
{
    for (const QString& line : page.split(QLatin1Char('\n')))
    {
        if (line.contains(text))
            return line;
    }
    return QString();
}

// The document with its creation date blanked: two renderings of the same
// report differ in nothing else.
QByteArray Without_Date(QByteArray pdf)
{
    const QByteArray key("/CreationDate (");
    // Only the first creation date is handled. A document without one keeps end at -1 and comes
    // back unchanged.
    const int start = pdf.indexOf(key);
    const int end = start < 0 ? -1 : pdf.indexOf(')', start);
    if (end > start)
        for (int i = start + key.size(); i < end; ++i)
            pdf[i] = 'X';
    return pdf;
}

// Where two documents first differ, named by their streams (inflated) and
// lines, so that a failure shows the glyph or position that moved.
QString First_Difference(const QByteArray& a, const QByteArray& b)
{
    const auto streams = [](const QByteArray& pdf)
    {
        QList<QByteArray> found;
        for (int at = pdf.indexOf("stream\n"); at >= 0; at = pdf.indexOf("stream\n", at))
        {
            // Steps over the seven characters of the keyword and its newline to the first byte
            // after them.
            at += 7;
            const int end = pdf.indexOf("endstream", at);
            if (end < 0)
                break;
            const QByteArray raw = pdf.mid(at, end - at);
            // Data that does not begin with the usual zlib header byte is kept as it is.
            if (!raw.startsWith('\x78'))
            {
                found.append(raw);
                at = end;
                continue;
            }
            // qUncompress wants the expected size in front; it grows beyond it
            QByteArray sized(4, '\0');
            // The size prefix is four bytes, highest first, so this announces 0x01000000 bytes, or
            // 16 MiB.
            sized[0] = 0x01;
            const QByteArray inflated = qUncompress(sized + raw);
            found.append(inflated);
            at = end;
        }
        return found;
    };
    const QList<QByteArray> first = streams(a);
    const QList<QByteArray> second = streams(b);
    // Goes only as far as the shorter list; a difference in the number of streams is left to the
    // last message.
    for (int i = 0; i < qMin(first.size(), second.size()); ++i)
    {
        if (first[i] == second[i])
            continue;
        const QList<QByteArray> lines_a = first[i].split('\n');
        const QList<QByteArray> lines_b = second[i].split('\n');
        for (int j = 0; j < qMin(lines_a.size(), lines_b.size()); ++j)
            if (lines_a[j] != lines_b[j])
                return QStringLiteral("stream %1, line %2: %3 | %4")
                    .arg(i)
                    .arg(j)
                    .arg(QString::fromLatin1(lines_a[j].left(80)),
                         QString::fromLatin1(lines_b[j].left(80)));
        // Reached when all the lines both streams share are equal, so that one is merely longer
        // than the other.
        return QStringLiteral("stream %1: %2 lines | %3 lines")
            .arg(i)
            .arg(lines_a.size())
            .arg(lines_b.size());
    }
    // Reached when no pair of streams differs, which leaves their number or the remaining bytes as
    // the cause.
    return QStringLiteral("%1 streams | %2 streams, %3 bytes | %4 bytes")
        .arg(first.size())
        .arg(second.size())
        .arg(a.size())
        .arg(b.size());
}

// One page with the text in rectangles of even and odd sizes (one narrower
// than the text), at even and odd places, in the report's fonts; each text
// is drawn twice, so that the second comes from what the first prepared.
QByteArray Cell_Page(const QString& text, Qt::Alignment alignment, bool prepared,
                     int* prepared_count)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter printer(&buffer);
    // Fixes a pixel at 1/1200 inch, so the rectangle sizes below mean the same on every machine.
    printer.setResolution(1200);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter(&printer);
    TPdfCellText cells(painter);
    // The mode is chosen before the first text is drawn, so that one page never mixes the two ways
    // of drawing.
    cells.Set_Prepared(prepared);
    int y = 100;
    // Four fonts, two passes and three rectangles make 24 draws, the number that
    // cellTextsMatchDrawText expects.
    for (const QFont& font : {QFont(QStringLiteral("verdana"), 8, QFont::Normal),
                              QFont(QStringLiteral("verdana"), 8, QFont::Bold),
                              QFont(QStringLiteral("verdana"), 10, QFont::Bold),
                              QFont(QStringLiteral("verdana"), 6, QFont::Normal)})
    {
        cells.Use_Font(font);
        for (int pass = 0; pass < 2; ++pass)
        {
            // Odd and even widths and heights leave different remainders when a text is centred,
            // which is where rounding would go wrong. The last rectangle ends 351 below y, so the
            // step of 500 keeps the passes apart.
            for (const QRect& rect : {QRect(137, y, 701, 133), QRect(450, y + 160, 700, 134),
                                      QRect(1300, y + 320, 81, 31)})
                cells.Draw(rect, alignment, text);
            y += 500;
        }
    }
    // Ending the painter completes the document; before that the buffer lacks its closing parts.
    painter.end();
    *prepared_count = cells.Prepared_Count();
    return Without_Date(pdf);
}

// One text in the report's bold font, drawn twice into one rectangle on a
// page; width is the text's advance on that page in pixels.
QByteArray One_Cell_Page(const QString& text, bool prepared, int* prepared_count, qint64* width)
{
    // Set up in the same way as in Cell_Page, but with a single font and rectangle, since the
    // texts used here are huge.
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter printer(&buffer);
    printer.setResolution(1200);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter(&printer);
    TPdfCellText cells(painter);
    cells.Set_Prepared(prepared);
    const QFont font(QStringLiteral("verdana"), 10, QFont::Bold);
    cells.Use_Font(font);
    // The passes sit at y = 100 and y = 600, so the second does not cover the first.
    for (int pass = 0; pass < 2; ++pass)
        cells.Draw(QRect(137, 100 + 500 * pass, 701, 133), Qt::AlignLeft | Qt::AlignVCenter, text);
    // added up here: Qt's own sum of a text this wide does not fit its
    // 26.6 fixed point
    const QFontMetrics metrics(font, &printer);
    *width = 0;
    // Adds the advance of each character alone into 64 bits. The metrics come from the printer, so
    // the unit is a pixel of the page and not of the screen.
    for (const QChar character : text)
        *width += metrics.horizontalAdvance(character);
    painter.end();
    *prepared_count = cells.Prepared_Count();
    return Without_Date(pdf);
}

// Follows symbolic links, as stat does. The structure is zeroed first, so after a failed call the
// mode is 0 and passes no test for a file type.
struct stat Status(const QString& path)
{
    struct stat status;
    std::memset(&status, 0, sizeof status);
    ::stat(QFile::encodeName(path).constData(), &status);
    return status;
}

} // namespace

// Each test renders its own report; the only state they share is the folder below, so the order in
// which they run does not matter.
class TestPdfWriter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void splitExportLine_data();
    void splitExportLine();
    void smallReportIsLandscapeWithHeaders();
    void thirtyLengthsGiveThreeDataBlocks();
    void longDefinitionContinuesOnNextPage();
    void pageNumbersRunWithoutGaps_data();
    void pageNumbersRunWithoutGaps();
    void writeIntoMissingFolderFails();
    void writeReplacesExistingFile();
    void commasInNamesKeepTheirCells();
    void writeRefusesOtherKinds();
    void writeKeepsModeAndFollowsLinks();
    void renderNeedsNoFile();
    void cellTextsMatchDrawText_data();
    void cellTextsMatchDrawText();
    void textTooWideForAnIntMatchesDrawText_data();
    void textTooWideForAnIntMatchesDrawText();
    void preparedReportMatchesDrawText_data();
    void preparedReportMatchesDrawText();

private:
    // Lives as long as the test object, not one test, so tests writing here must use different
    // file names. The folder is removed with its contents at the end.
    QTemporaryDir folder;
};

void TestPdfWriter::init()
{
    const QByteArray test = QTest::currentTestFunction();
    // The tests named here do not depend on the command-line tools and run without them. The names
    // are compared as text, so renaming one of these slots means changing it here too.
    if (!Have_Poppler() && test != "splitExportLine" && test != "writeRefusesOtherKinds" &&
        test != "renderNeedsNoFile" && test != "cellTextsMatchDrawText" &&
        test != "preparedReportMatchesDrawText")
        QSKIP("poppler-utils (pdfinfo, pdftotext) are not installed");
    QVERIFY(folder.isValid());
}

// A comma closes a cell, and nothing after the last comma means no further cell. Quotes shield the
// commas between them but remain part of the cell's text.
void TestPdfWriter::splitExportLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("cells");

    // No text gives no cells at all, not one empty cell.
    QTest::newRow("empty line") << QString() << QStringList();
    QTest::newRow("one cell") << QStringLiteral("Uncertainty") << QStringList({"Uncertainty"});
    QTest::newRow("leading comma")
        << QStringLiteral(",T,20.000000") << QStringList({"", "T", "20.000000"});
    QTest::newRow("two commas in a row")
        << QStringLiteral(",,Combined") << QStringList({"", "", "Combined"});
    // The trailing comma only closes "b", so there are two cells and not three; in the same way
    // ",," below gives two empty ones.
    QTest::newRow("trailing comma") << QStringLiteral("a,b,") << QStringList({"a", "b"});
    QTest::newRow("only commas") << QStringLiteral(",,") << QStringList({"", ""});
    QTest::newRow("quoted comma stays in its cell")
        << QStringLiteral(",Flat,\"Max(a, b)\",Type B")
        << QStringList({"", "Flat", "\"Max(a, b)\"", "Type B"});
    // A doubled quote closes and reopens the quoted part, so the comma in x,y is still shielded
    // and only the one before c splits.
    QTest::newRow("quotes inside a quoted cell")
        << QStringLiteral("\"a \"\"x,y\"\" b\",c") << QStringList({"\"a \"\"x,y\"\" b\"", "c"});
    QTest::newRow("unclosed quote keeps the rest")
        << QStringLiteral("a,\"b,c,") << QStringList({"a", "\"b,c,"});
    // Curly quotes are ordinary characters and do not shield the comma between them.
    QTest::newRow("characters beyond Latin-1") << QStringLiteral("\u03A9,\u201Cx,y\u201D")
                                               << QStringList({"\u03A9", "\u201Cx", "y\u201D"});
}

void TestPdfWriter::splitExportLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, cells);
    QCOMPARE(Split_Export_Line(line), cells);
}

void TestPdfWriter::smallReportIsLandscapeWithHeaders()
{
    // Three items and four lengths are few enough for each part of the report to fit on one page.
    const TExportData data = Make_Data(3, 4);
    const QString pdf = folder.filePath(QStringLiteral("small.pdf"));
    QString error;
    QVERIFY(Write_PDF(data, QStringLiteral("Gauges"), pdf, &error));
    QVERIFY(error.isEmpty());

    const QString info = Run(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    QVERIFY2(size.hasMatch(), qPrintable(info));
    // Wider than tall, which is what makes the page landscape.
    QVERIFY(size.captured(1).toDouble() > size.captured(2).toDouble());

    // Definition and global variables on page 1, the data and the polynomial
    // on page 2.
    QCOMPARE(Page_Count(pdf), 2);
    const QStringList pages = Page_Texts(pdf);
    QCOMPARE(pages.size(), 2);
    QVERIFY(pages[0].contains(QStringLiteral("Budget Definition - Gauges")));
    QVERIFY(pages[0].contains(QStringLiteral("Global Variables")));
    QVERIFY(pages[0].contains(QStringLiteral("Page 1")));
    // Checked as a whole word, since two letters could easily turn up inside another one.
    QVERIFY(Words(pages[0]).contains(QStringLiteral("Sr")));
    QVERIFY(pages[1].contains(QStringLiteral("Budget Data - Gauges")));
    QVERIFY(pages[1].contains(QStringLiteral("Page 2")));
    QVERIFY(pages[1].contains(QStringLiteral("Uncertainty Expression")));
    QVERIFY(pages[1].contains(QStringLiteral("Uc(K=1):")));
    QVERIFY(pages[1].contains(QStringLiteral("Uc(K=2):")));

    // The expression keeps its comma in one cell and loses its quotes.
    QVERIFY(pages[0].contains(QStringLiteral("Max(a, b)")));
    // Looks through all pages together, so that no quote is left in the definition or the data.
    QVERIFY(!pages.join(QString()).contains(QLatin1Char('"')));
}

void TestPdfWriter::thirtyLengthsGiveThreeDataBlocks()
{
    // A data block takes at most eleven lengths, so thirty are split into 11, 11 and 8.
    const TExportData data = Make_Data(3, 30);
    const QString pdf = folder.filePath(QStringLiteral("thirty.pdf"));
    QString error;
    QVERIFY2(Write_PDF(data, QStringLiteral("G"), pdf, &error), qPrintable(error));

    const QStringList pages = Page_Texts(pdf);
    // Compares the counts of two separate tools, which also catches text that was cut short.
    QCOMPARE(Page_Count(pdf), pages.size());
    QStringList data_pages;
    for (const QString& page : pages)
        if (page.contains(QStringLiteral("Budget Data - G")))
            data_pages.append(page);
    // One page per block, each repeating the data header.
    QCOMPARE(data_pages.size(), 3);

    // Both ends are included: indexes 0 to 10, 11 to 21 and 22 to 29.
    const int first_length[] = {0, 11, 22};
    const int last_length[] = {10, 21, 29};
    for (int block = 0; block < 3; ++block)
    {
        const QStringList words = Words(data_pages[block]);
        // The row labels have to be repeated in every block. "Item" is matched alone because Words
        // splits "Item 01" at its blank.
        for (const char* label : {"Position", "Block", "Flatness", "Item", "Combined"})
            QVERIFY2(words.contains(QLatin1String(label)), label);
        for (int i = 0; i < 30; ++i)
        {
            const QString position = QString::number(10.0 * i, 'f', 1);
            const bool shown = i >= first_length[block] && i <= last_length[block];
            // Tests both ways: a length must appear in its own block and be absent from the other
            // two. Index 11, which is 110.0, belongs to the second page only.
            QVERIFY2(words.contains(position) == shown, qPrintable(position));
        }
    }
}

void TestPdfWriter::longDefinitionContinuesOnNextPage()
{
    // Seventy items are Flatness and Item 01 to Item 69, more than one definition page can hold.
    const TExportData data = Make_Data(70, 3);
    const QString pdf = folder.filePath(QStringLiteral("long.pdf"));
    QString error;
    QVERIFY2(Write_PDF(data, QStringLiteral("Long"), pdf, &error), qPrintable(error));

    const QStringList pages = Page_Texts(pdf);
    QVERIFY(pages.size() >= 4);
    QVERIFY(pages[0].contains(QStringLiteral("Budget Definition - Long")));
    QVERIFY(pages[1].contains(QStringLiteral("Budget Definition - Long")));
    QVERIFY(!pages[0].contains(QStringLiteral("Item 69")));
    QVERIFY(pages[1].contains(QStringLiteral("Item 69")));

    // Every item appears once in the definition pages.
    const QString definition = pages[0] + pages[1];
    // A count of 1 rules out both a row lost at the page break and a row printed on either side of
    // it.
    for (int item = 1; item < 70; ++item)
        QCOMPARE(definition.count(QStringLiteral("Item %1").arg(item, 2, 10, QLatin1Char('0'))), 1);
}

void TestPdfWriter::pageNumbersRunWithoutGaps_data()
{
    // The item counts step through the row at which a part exactly fills a
    // page, so that every page-break rule meets its boundary once; twelve
    // lengths make two data blocks.
    QTest::addColumn<int>("items");
    // Both ends count, so this makes 25 data rows.
    for (int items = 36; items <= 60; ++items)
        QTest::newRow(qPrintable(QStringLiteral("%1 items").arg(items))) << items;
}

void TestPdfWriter::pageNumbersRunWithoutGaps()
{
    QFETCH(int, items);
    const TExportData data = Make_Data(items, 12);
    // The item count is part of the name, because all data rows write into the same folder.
    const QString pdf = folder.filePath(QStringLiteral("pages%1.pdf").arg(items));
    QString error;
    QVERIFY2(Write_PDF(data, QStringLiteral("Run"), pdf, &error), qPrintable(error));

    const QStringList pages = Page_Texts(pdf);
    QCOMPARE(Page_Count(pdf), pages.size());
    for (int i = 0; i < pages.size(); ++i)
    {
        // No page is left empty: each carries its header and its number.
        const QStringList words = Words(pages[i]);
        QVERIFY2(words.contains(QStringLiteral("Budget")), qPrintable(QString::number(i + 1)));
        // Takes the last "Page" on the page, as the number follows it; the bounds check comes
        // before the word after it is read.
        const int at = words.lastIndexOf(QStringLiteral("Page"));
        QVERIFY(at >= 0 && at + 1 < words.size());
        QCOMPARE(words[at + 1], QString::number(i + 1));
    }
    // The closing Uc line must be on the last page, so nothing is printed after it.
    QVERIFY(pages.last().contains(QStringLiteral("Uc(K=2):")));
}

void TestPdfWriter::writeIntoMissingFolderFails()
{
    const TExportData data = Make_Data(2, 2);
    // The folder "missing" is never created, and Write_PDF must fail instead of making it.
    const QString pdf = folder.filePath(QStringLiteral("missing/report.pdf"));
    QString error;
    QVERIFY(!Write_PDF(data, QStringLiteral("G"), pdf, &error));
    QVERIFY(error.startsWith(QStringLiteral("ERR:  ")));
    QVERIFY(!QFile::exists(pdf));
    // The error text is optional: a null pointer must be accepted on the failing path too.
    QVERIFY(!Write_PDF(data, QStringLiteral("G"), pdf, nullptr));
}

void TestPdfWriter::writeReplacesExistingFile()
{
    // A folder of its own, because the test lists everything in it and the shared one holds other
    // tests' files.
    QTemporaryDir own_folder;
    QVERIFY(own_folder.isValid());
    const QString pdf = own_folder.filePath(QStringLiteral("report.pdf"));
    {
        // The inner scope closes the old file before the report replaces it.
        QFile old(pdf);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("not a report");
    }

    const TExportData data = Make_Data(2, 2);
    QString error;
    QVERIFY2(Write_PDF(data, QStringLiteral("G"), pdf, &error), qPrintable(error));
    // The old content was no PDF, so a page count of 2 shows that it was fully replaced.
    QCOMPARE(Page_Count(pdf), 2);
    // The document was written beside it under another name; nothing is left over.
    QCOMPARE(QDir(own_folder.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({QStringLiteral("report.pdf")}));
}

void TestPdfWriter::commasInNamesKeepTheirCells()
{
    // A comma in a name once moved the values of its line under the wrong
    // lengths, without a word.
    const TExportData data =
        Make_Data(2, 4, QStringLiteral("Block, big"), QStringLiteral("Flat, \"ness\""));
    const QString pdf = folder.filePath(QStringLiteral("commas.pdf"));
    QString error;
    QVERIFY2(Write_PDF(data, QStringLiteral("Gauges"), pdf, &error), qPrintable(error));
    const QStringList pages = Page_Texts(pdf);
    QCOMPARE(pages.size(), 2);

    QVERIFY(Line_With(pages[0], QStringLiteral("Component")).trimmed() ==
            QStringLiteral("Block, big Component SN1"));
    // the name whole in its column, followed by the item's other cells
    const QStringList definition =
        Words(Line_With(pages[0], QStringLiteral("Flat, ness")).section(QStringLiteral("ness"), 1));
    QCOMPARE(definition.mid(0, 2),
             QStringList({QStringLiteral("Constant"), QStringLiteral("Max(a,")}));

    QVERIFY(Line_With(pages[1], QStringLiteral("Component")).trimmed() ==
            QStringLiteral("Block, big Component SN1"));
    // The position line gives the columns of the four lengths, and the item's line must have its
    // values under them.
    const QList<double> lengths = Number_Centres(Line_With(pages[1], QStringLiteral("Position")));
    const QList<double> values = Number_Centres(Line_With(pages[1], QStringLiteral("Flat, ness")));
    QCOMPARE(lengths.size(), 4);
    QCOMPARE(values.size(), 4);
    // A tolerance of two characters allows for the rounding that pdftotext applies when it places
    // text on a character grid.
    for (int i = 0; i < 4; ++i)
        QVERIFY2(std::abs(values[i] - lengths[i]) <= 2.0,
                 qPrintable(QStringLiteral("value %1 at %2, its length at %3")
                                .arg(i)
                                .arg(values[i])
                                .arg(lengths[i])));
}

void TestPdfWriter::writeRefusesOtherKinds()
{
    const QString fifo = folder.filePath(QStringLiteral("report_fifo.pdf"));
    // Opening a FIFO for writing waits for a reader, so the kind of file has to be checked before
    // the open, or this test would hang.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const TExportData data = Make_Data(2, 2);
    for (const QString& path : {fifo, QStringLiteral("/dev/null")})
    {
        QString error;
        QVERIFY(!Write_PDF(data, QStringLiteral("G"), path, &error));
        // Only the start and end of the message are fixed; the words for the kind of file differ
        // between the two paths.
        QVERIFY2(error.startsWith(QStringLiteral("ERR:  Cannot write %1: it is a ").arg(path)),
                 qPrintable(error));
        QVERIFY(error.endsWith(QLatin1String(", not a regular file")));
    }
    // Both must still be what they were: a refusal may not replace the path with a regular file.
    QVERIFY(S_ISFIFO(Status(fifo).st_mode));
    QVERIFY(S_ISCHR(Status(QStringLiteral("/dev/null")).st_mode));
    // Leaves no FIFO behind in the folder that the other tests use.
    QFile::remove(fifo);
}

void TestPdfWriter::writeKeepsModeAndFollowsLinks()
{
    QTemporaryDir own_folder;
    QVERIFY(own_folder.isValid());
    const QString target = own_folder.filePath(QStringLiteral("kept.pdf"));
    const QString link = own_folder.filePath(QStringLiteral("link.pdf"));
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("not a report");
    }
    // Sets the mode explicitly, so that the check below does not depend on the umask of the
    // process.
    QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    QVERIFY(QFile::link(target, link));

    const TExportData data = Make_Data(2, 2);
    QString error;
    // Starts with a text, so the empty result further down shows that Write_PDF clears the note
    // when it has nothing to say.
    QString note = QStringLiteral("stale");
    QVERIFY2(Write_PDF(data, QStringLiteral("G"), link, &error, &note), qPrintable(error));
    QCOMPARE(note, QString());
    // The link must remain a link while the report appears in its target; replacing the link
    // itself would leave the old text in kept.pdf.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(Page_Count(target), 2);
    // The mask keeps the permission bits and drops those for the file type.
    QCOMPARE(static_cast<int>(Status(target).st_mode & 07777), 0640);
    // System entries are listed as well, so that a leftover broken link or special file would be
    // seen.
    QCOMPARE(QDir(own_folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList({QStringLiteral("kept.pdf"), QStringLiteral("link.pdf")}));
}

void TestPdfWriter::renderNeedsNoFile()
{
    const TExportData data = Make_Data(3, 4);
    QByteArray pdf;
    QString reason;
    QVERIFY2(Render_PDF(data, QStringLiteral("Gauges"), &pdf, &reason), qPrintable(reason));
    // The header and the end marker together show that the document in memory is complete.
    QVERIFY(pdf.startsWith("%PDF"));
    QVERIFY(pdf.trimmed().endsWith("%%EOF"));

    // the file holds exactly what was drawn in memory, apart from the date
    const QString path = folder.filePath(QStringLiteral("same.pdf"));
    QString error;
    QVERIFY(Write_PDF(data, QStringLiteral("Gauges"), path, &error));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // Only the sizes are compared. The creation date has a fixed width, so a different time of
    // writing does not change them.
    QCOMPARE(written.size(), qint64(pdf.size()));
}

// Pairs each text and alignment with the way it has to be drawn. The last column matters as much
// as the picture: without it, a text that quietly fell back to the ordinary layout would still
// pass the comparison.
void TestPdfWriter::cellTextsMatchDrawText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("alignment");
    // whether the text is drawn from a prepared glyph run
    QTest::addColumn<bool>("prepared");

    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    const int centre = Qt::AlignCenter;
    QTest::newRow("number") << QStringLiteral("0.000447919") << centre << true;
    QTest::newRow("negative number") << QStringLiteral("-12.500") << centre << true;
    QTest::newRow("signed number on the left") << QStringLiteral("+3.25") << left << true;
    QTest::newRow("long number") << QStringLiteral("1234567890.0123456789") << centre << true;
    QTest::newRow("digits alone") << QStringLiteral("7") << centre << true;
    QTest::newRow("label") << QStringLiteral("Artefact 0006") << left << true;
    QTest::newRow("centred label") << QStringLiteral("Position (mm)") << centre << true;
    // the ink of a last f or K reaches past its advance
    QTest::newRow("centred overhang") << QStringLiteral("Half of K") << centre << true;
    // Pairs such as AV and To move closer together, so adding up single advances would put the
    // letters in the wrong places.
    QTest::newRow("kerning pairs") << QStringLiteral("AVATAR Type WAVE To Yo") << left << true;
    QTest::newRow("ligatures") << QStringLiteral("fine flow office") << left << true;
    QTest::newRow("expression") << QStringLiteral("SUMSQ(Tr * CTEd, Td * CTEc) * 1.000084") << left
                                << true;
    QTest::newRow("leading blanks") << QStringLiteral("  Flat") << left << true;
    QTest::newRow("trailing blank") << QStringLiteral("Flat ") << left << true;
    QTest::newRow("only blanks") << QStringLiteral("   ") << left << true;
    QTest::newRow("ampersand") << QStringLiteral("R&D") << left << true;
    QTest::newRow("Latin-1") << QStringLiteral("Ebenheit \u00fc\u00df \u00e9\u00c5") << left
                             << true;
    QTest::newRow("Latin Extended") << QStringLiteral("\u0141\u00f3d\u017a \u0159") << left << true;
    QTest::newRow("header at the top") << QStringLiteral("Budget Definition - CMM Length")
                                       << int(Qt::AlignLeft | Qt::AlignTop) << true;
    // From here on the ordinary layout is expected. The same text aligned left is prepared above,
    // so it is the blank together with the centring that rules it out.
    QTest::newRow("trailing blank centred") << QStringLiteral("Flat ") << centre << false;
    // Right and bottom alignment are not prepared, even for plain text.
    QTest::newRow("page number on the right")
        << QStringLiteral("Page 12") << int(Qt::AlignRight | Qt::AlignVCenter) << false;
    QTest::newRow("bottom") << QStringLiteral("0.5") << int(Qt::AlignHCenter | Qt::AlignBottom)
                            << false;
    QTest::newRow("Greek") << QStringLiteral("\u03A9 = 5") << left << false;
    // This character takes two QChars, so one unit of the string is not one glyph.
    QTest::newRow("beyond the BMP") << QStringLiteral("x \U0001D4AE") << left << false;
    // A tab, a line break and a soft hyphen each need layout decisions that a single run of glyphs
    // cannot carry.
    QTest::newRow("tab") << QStringLiteral("a\tb") << left << false;
    QTest::newRow("line break") << QStringLiteral("two\nlines") << centre << false;
    QTest::newRow("soft hyphen") << QStringLiteral("Ther\u00admometer") << left << false;
}

void TestPdfWriter::cellTextsMatchDrawText()
{
    QFETCH(QString, text);
    QFETCH(int, alignment);
    QFETCH(bool, prepared);

    int prepared_count = 0;
    int laid_out_count = 0;
    // The two calls differ only in the mode, so any difference between the pages comes from how
    // the text was drawn.
    const QByteArray fast = Cell_Page(text, Qt::Alignment(alignment), true, &prepared_count);
    const QByteArray reference = Cell_Page(text, Qt::Alignment(alignment), false, &laid_out_count);
    if (fast != reference)
        QFAIL(qPrintable(First_Difference(fast, reference)));
    // Shows that the reference really was drawn without prepared runs.
    QCOMPARE(laid_out_count, 0);
    // Every draw counts, not every distinct text: four fonts, two passes and three rectangles give
    // 24. Anything between 0 and 24 would mean that some font or size fell back.
    QCOMPARE(prepared_count, prepared ? 24 : 0);
}

void TestPdfWriter::textTooWideForAnIntMatchesDrawText_data()
{
    // Expressions of some 400 000 characters, whose widths in 1/64 pixel run
    // past what an int holds: one of number characters only, which would be
    // added up from the characters' advances, and one with letters, which
    // would be laid out.
    QTest::addColumn<QString>("text");
    // Two characters repeated 200 000 times make the 400 000.
    QTest::newRow("number characters") << QStringLiteral("1+").repeated(200000);
    QTest::newRow("letters") << QStringLiteral("L+").repeated(200000);
}

void TestPdfWriter::textTooWideForAnIntMatchesDrawText()
{
    QFETCH(QString, text);
    int prepared_count = 0;
    int laid_out_count = 0;
    qint64 width = 0;
    const QByteArray fast = One_Cell_Page(text, true, &prepared_count, &width);
    const QByteArray reference = One_Cell_Page(text, false, &laid_out_count, &width);
    // Guards the test itself. An int ends at 2 147 483 647, or about 33.5 million pixels in 1/64
    // steps, so the characters must average roughly 84 pixels; with a narrower font the case would
    // no longer be tested.
    QVERIFY2(width * 64 > std::numeric_limits<int>::max(), qPrintable(QString::number(width)));
    if (fast != reference)
        QFAIL(qPrintable(First_Difference(fast, reference)));
    // Such a text must be left to the ordinary layout, since its width cannot be held.
    QCOMPARE(prepared_count, 0);
}

void TestPdfWriter::preparedReportMatchesDrawText_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("lengths");
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("first_item");
    QTest::addColumn<double>("growth");

    const QString block = QStringLiteral("Block");
    const QString flatness = QStringLiteral("Flatness");
    QTest::newRow("small report") << 3 << 4 << block << flatness << 1e-6;
    QTest::newRow("three data blocks") << 3 << 30 << block << flatness << 1e-6;
    QTest::newRow("two definition pages") << 70 << 3 << block << flatness << 1e-6;
    // The value falls by 0.00002 per mm from 0.001, so it reaches zero at 50 mm and is negative
    // beyond that, which brings minus signs into the data cells.
    QTest::newRow("falling uncertainty") << 2 << 30 << block << flatness << -2e-5;
    QTest::newRow("commas and quotes")
        << 2 << 4 << QStringLiteral("Block, big") << QStringLiteral("Flat, \"ness\"") << 1e-6;
    // Names made of number characters must be drawn correctly in cells meant for labels.
    QTest::newRow("names like numbers")
        << 2 << 12 << QStringLiteral("0.5") << QStringLiteral("-12.5") << 1e-6;
    // These names hold characters that are not prepared, so both ways of drawing meet on one page.
    QTest::newRow("names beyond Latin") << 2 << 12 << QStringLiteral("\u00c9talon \u03A9")
                                        << QStringLiteral("\u0141 \U0001D4AE") << 1e-6;
}

void TestPdfWriter::preparedReportMatchesDrawText()
{
    QFETCH(int, items);
    QFETCH(int, lengths);
    QFETCH(QString, component);
    QFETCH(QString, first_item);
    QFETCH(double, growth);

    // One set of data serves both renderings, so the mode is the only thing that differs.
    const TExportData data = Make_Data(items, lengths, component, first_item, growth);
    QByteArray fast;
    QByteArray reference;
    QString reason;
    QVERIFY2(Render_PDF(data, QStringLiteral("Gauges"), &fast, &reason, TPdfText::PREPARED),
             qPrintable(reason));
    QVERIFY2(Render_PDF(data, QStringLiteral("Gauges"), &reference, &reason, TPdfText::LAID_OUT),
             qPrintable(reason));
    // The two renderings can fall into different seconds, so the dates must be blanked before the
    // bytes are compared.
    fast = Without_Date(fast);
    reference = Without_Date(reference);
    if (fast != reference)
        QFAIL(qPrintable(First_Difference(fast, reference)));
}

// Supplies the application object as well as main; fonts and painting need it before the first
// test runs.
QTEST_MAIN(TestPdfWriter)
#include "tst_pdfwriter.moc"
