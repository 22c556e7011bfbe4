// The budget report: the shipped GUM example's report read back from the PDF
// (pdftotext) and from the OpenDocument text (content.xml) against values
// worked out here by hand from the budget's rows; the same document from the
// editor and from strovel-report; the paper, the embedded fonts, a table
// that breaks across pages with its header repeated; and no report for a
// budget with ERR rows or an impossible range.

#include "budgetdocument.h"
#include "budgetreport.h"
#include "budgetreportdata.h"
#include "dialogseam.h"
#include "guitestsupport.h"
#include "reportrequest.h"
#include "reportwidget.h"
#include "reportworkflow.h"
#include "stroveleditor.h"
#include "testsupport.h"

#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <cmath>

using namespace Test_Support;

namespace
{
// Index in tab_widget of the page that holds the group chooser and the budget report button. The
// editor tests select it first; a page moved in the editor's tab order has to be moved here too.
const int report_tab = 3;
// Used in three ways: as the value of --group, as the entry to find in the chooser, and as the
// heading's text. It must match the name in the example file to the letter; odtCarriesThePage
// replaces the same bytes in its copy.
const QString group = QStringLiteral("End gauge 50 mm");

QString Example()
{
    return QStringLiteral(STROVEL_GUM_EXAMPLE);
}

QString Fixture()
{
    // The macro has to expand to a string literal, because it is joined to the file name at
    // compile time.
    return QStringLiteral(STROVEL_TEST_DATA "/cli_budget.strovel");
}

// findExecutable() searches PATH and gives an empty string when the tool is absent; initTestCase
// turns that into a skip.
bool Have(const char* tool)
{
    return !QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty();
}

// Returns the tool's standard output or, when it does not finish or exits with an error, the text
// "<tool> failed". A search for expected content then fails and shows that text in its message, so
// callers need no check of their own.
QString Run_Tool(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.start(tool, arguments);
    // waitForFinished() is also false when the program could not be started. It collects the
    // output while it waits, so a long text does not block the tool on a full pipe.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("%1 failed").arg(tool);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Trims each line and turns its runs of blanks into one but keeps the line breaks, so "a    b" is
// found as "a b" however wide the columns are and a table row stays one line.
QString Simplified_Lines(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n')))
        lines.append(line.simplified());
    return lines.join(QLatin1Char('\n'));
}

// The text of a PDF, each line's blanks run together; `page` 0 for all pages.
QString Pdf_Lines(const QString& pdf, int page = 0)
{
    // With -layout, pdftotext keeps the cells of a table row side by side on one line; the row
    // searches in the tests depend on it.
    QStringList arguments{QStringLiteral("-layout")};
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
                  << QString::number(page);
    // The "-" sends the text to standard output, where Run_Tool reads it, instead of to a file
    // beside the PDF.
    arguments << pdf << QStringLiteral("-");
    return Simplified_Lines(Run_Tool(QStringLiteral("pdftotext"), arguments));
}

// Undoes the five predefined XML entities. "&amp;" has to come last: done first, "&amp;lt;" would
// turn into "&lt;" and then into "<", although the text it stands for is "&lt;".
QString Unescaped(QString text)
{
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

// The text of an ODT's content.xml: one line per paragraph outside tables,
// one line per table row with its cells' texts in order.
QString Odt_Lines(const QString& odt)
{
    QString xml = Run_Tool(QStringLiteral("unzip"),
                           {QStringLiteral("-p"), odt, QStringLiteral("content.xml")});
    // the writer indents its elements: the blanks between tags are no text
    xml.replace(QRegularExpression(QStringLiteral(">\\s+<")), QStringLiteral("><"));
    // The order counts. The ends of rows and paragraphs become a line break and a blank while they
    // are still there to be found; the removal of all remaining tags would otherwise run
    // neighbouring cells together.
    xml.replace(QRegularExpression(QStringLiteral("</table:table-row>")), QStringLiteral("\n"));
    xml.replace(QRegularExpression(QStringLiteral("</text:p>")), QStringLiteral(" "));
    // ODF writes repeated blanks as a text:s element. One blank is enough here, since
    // Simplified_Lines would merge more of them anyway.
    xml.replace(QRegularExpression(QStringLiteral("<text:s[^>]*/>")), QStringLiteral(" "));
    xml.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QString());
    // Entities are resolved after the tags are gone. A name such as "Gauge <50>" would otherwise
    // lose its "<50>" to the pattern that strips tags.
    return Simplified_Lines(Unescaped(xml));
}

QString Resistors_Example()
{
    return QStringLiteral(STROVEL_EXAMPLES "/gum_5_2_2_resistors_in_series.strovel");
}

QString Companion()
{
    return QStringLiteral(STROVEL_REPORT_BINARY);
}

// The outcome of one companion run. exit_code keeps -1 when the program did not start or finish in
// time, which matches none of the codes 0, 1 and 2 that the tests expect.
struct TRun
{
    int exit_code = -1;
    QString errors;
};

// Runs strovel-report with the arguments handed over as a list, without a shell, so names with
// blanks, quotes or "&" need no quoting. *output is left as it was when the run does not finish.
TRun Run_Companion(const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    process.start(Companion(), arguments);
    TRun run;
    if (!process.waitForFinished(120000))
        return run;
    run.exit_code = process.exitCode();
    run.errors = QString::fromUtf8(process.readAllStandardError());
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return run;
}

// The rows of the GUM example at 50 mm in µm, from the expressions of the
// file and GUM H.1: u, divisor 1 or sqrt(3), length dependent ones times L/1000.
struct THandRow
{
    // The expression as the report prints it; the test searches for it together with the numbers
    // that follow it in the row.
    const char* expression;
    // Standard uncertainty u_i in µm at 50 mm, with the divisor and the length already applied.
    double value;
    // Degrees of freedom nu_i, printed in the row and used in the Welch-Satterthwaite sum.
    double degrees_of_freedom;
};

std::vector<THandRow> Hand_Rows()
{
    const double td = 0.1;      // Td of the example
    const double ctec = 0.0115; // the gauge's 11.5 µm/(m·°C) in mm/(m·°C)
    // The length in metres, 0.05. For "CTEc*0.05" this gives 1000 · 0.0115 · 0.05 / sqrt(3) · 0.05
    // = 0.0166 µm, where the 1000 turns mm into µm. The rows without this factor do not depend on
    // the length.
    const double scale = 50.0 / 1000.0;
    return {
        {"0.000075/3", 0.075 / 3.0, 18.0},
        {"0.000013/SQRT(5)", 0.013 / std::sqrt(5.0), 24.0},
        {"0.00001/2.57", 0.01 / 2.57, 5.0},
        {"0.00002/3", 0.02 / 3.0, 8.0},
        {"0.001*Td", 1000.0 * 0.001 * td / std::sqrt(3.0) * scale, 50.0},
        {"CTEc*0.05", 1000.0 * ctec * 0.05 / std::sqrt(3.0) * scale, 2.0},
    };
}
} // namespace

// QtTest runs the private slots in the order of their declaration, initTestCase first. A slot
// ending in _data is no test of its own: it fills the table whose rows the slot of the same stem
// is run with, once per row.
class TestBudgetReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exampleStatesTheHandCheckedBudget_data();
    void exampleStatesTheHandCheckedBudget();
    void editorAndCompanionWriteTheSameDocument();
    void paperSize_data();
    void paperSize();
    void everyFontIsEmbedded();
    void odtCarriesThePage_data();
    void odtCarriesThePage();
    void longTableRepeatsItsHeaderOnTheNextPage();
    void shortTableStaysWithItsHeading_data();
    void shortTableStaysWithItsHeading();
    void noReportForErrRowsOrImpossibleRange_data();
    void noReportForErrRowsOrImpossibleRange();
    void editorLogsWhyThereIsNoReport();
    void printedValuesAndSharesAddUp();
    void correlationsAreStated();
    void conformityIsStatedAsTheReportStatesIt();

private:
    // Holds the files that the tests write and is deleted with the test object. It is shared, so a
    // test needs file names of its own; a name reused by several rows of one test is overwritten.
    QTemporaryDir folder;
};

void TestBudgetReport::initTestCase()
{
    // A skip in initTestCase skips the whole class, so a machine without these tools reports
    // skipped tests instead of failures.
    if (!Have("pdftotext") || !Have("pdfinfo") || !Have("pdffonts") || !Have("unzip"))
        QSKIP("poppler-utils (pdftotext, pdfinfo, pdffonts) and unzip are needed "
              "(scripts/install-deps.sh installs them)");
    QVERIFY(folder.isValid());
}

void TestBudgetReport::exampleStatesTheHandCheckedBudget_data()
{
    // The column names have to agree with the variable names in QFETCH, which looks the values up
    // by name. The plain literals in the rows are stored as QString, matching the column type.
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("coverage");
    QTest::addColumn<QString>("k");
    QTest::addColumn<QString>("expanded");

    // k = t_p(16): 2.17 at 95.45 % and 2.92 at 99 % (GUM table G.2);
    // U = k · 0.031658 µm
    QTest::newRow("pdf 95.45") << "pdf"
                               << "95.45"
                               << "2.17"
                               << "0.069";
    // 2.92 · 0.031658 = 0.0924, printed as 0.092; at 95.45 %, 2.17 · 0.031658 = 0.0687, printed as
    // 0.069.
    QTest::newRow("pdf 99") << "pdf"
                            << "99"
                            << "2.92"
                            << "0.092";
    // The OpenDocument rows expect the same numbers as the PDF rows, so a value that differs
    // between the two formats shows up here.
    QTest::newRow("odt 95.45") << "odt"
                               << "95.45"
                               << "2.17"
                               << "0.069";
    QTest::newRow("odt 99") << "odt"
                            << "99"
                            << "2.92"
                            << "0.092";
}

void TestBudgetReport::exampleStatesTheHandCheckedBudget()
{
    QFETCH(QString, extension);
    QFETCH(QString, coverage);
    QFETCH(QString, k);
    QFETCH(QString, expanded);

    // The format is chosen by nothing but the file's extension. Coverage and extension are both
    // part of the name, so the four rows write four files.
    const QString file = folder.filePath(QStringLiteral("gum-%1.%2").arg(coverage, extension));
    const TRun run =
        Run_Companion({Example(), QStringLiteral("--group"), group, QStringLiteral("--coverage"),
                       coverage, QStringLiteral("--budget-report"), file});
    // Compared before the exit code so that a failing run shows what it wrote to standard error.
    QCOMPARE(run.errors, QString());
    QCOMPARE(run.exit_code, 0);
    const QString text = extension == QLatin1String("pdf") ? Pdf_Lines(file) : Odt_Lines(file);

    // the shares by hand: u_i^2 / sum u^2, in tenths of a per cent; here
    // their plain roundings already add up to 100.0
    const std::vector<THandRow> rows = Hand_Rows();
    // Sum of the squared u_i, 0.00100224 µm², whose root is uc = 0.03166 µm. The first row's share
    // is 0.000625 / 0.00100224 = 62.4 %.
    double sum = 0.0;
    double fourth = 0.0;
    for (const THandRow& row : rows)
        sum += row.value * row.value;
    // The denominator of the Welch-Satterthwaite formula, u_i^4 / nu_i added up. The result is
    // about 16.74: the cast cuts it to 16, where rounding would give 17 and another coverage
    // factor.
    for (const THandRow& row : rows)
        fourth += std::pow(row.value, 4.0) / row.degrees_of_freedom;
    QCOMPARE(QString::number(std::sqrt(sum), 'f', 3), QStringLiteral("0.032"));
    // Welch-Satterthwaite, truncated
    QCOMPARE(static_cast<int>(sum * sum / fourth), 16);

    // The figures expected in print. They are first compared with the hand calculation and then
    // searched for in the report, so a failure tells whether the hand rows or the document is off.
    const QStringList expected_values = {"0.0250", "0.0058", "0.0039",
                                         "0.0067", "0.0029", "0.0166"};
    const QStringList expected_shares = {"62.4", "3.4", "1.5", "4.4", "0.8", "27.5"};
    int tenths = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const THandRow& row = rows[i];
        const double share = row.value * row.value / sum;
        QCOMPARE(QString::number(share * 100.0, 'f', 1), expected_shares.at(int(i)));
        QCOMPARE(QString::number(row.value, 'f', 4), expected_values.at(int(i)));
        // Counts whole tenths of a per cent: 624 + 34 + 15 + 44 + 8 + 275 = 1000. Had the plain
        // roundings missed 1000, the report would have had to shift a tenth and expected_shares
        // could not be the rounded values.
        tenths += static_cast<int>(std::lround(share * 1000.0));
        // expression, c_i, nu_i, u_i and share, one after the other in the row
        const QString cells = QStringLiteral("%1 1 %2 %3 %4")
                                  .arg(QLatin1String(row.expression))
                                  .arg(row.degrees_of_freedom)
                                  .arg(expected_values.at(int(i)), expected_shares.at(int(i)));
        // The first row is searched for as "0.000075/3 1 18 0.0250 62.4"; arg() prints the double
        // 18.0 as "18". The cells have to follow one another directly, so a swapped column fails.
        QVERIFY2(text.contains(cells), qPrintable(cells + QStringLiteral(" not in:\n") + text));
    }
    QCOMPARE(tenths, 1000);

    // uc is looked for in two places: with its unit among the results, and as the closing row of
    // the budget table beside the share total 100.0. In the line with "p = %2 %," the second per
    // cent sign is literal, since arg() replaces only numbered markers.
    for (const QString& line :
         {QStringLiteral("Combined standard uncertainty uc 0.032 µm"),
          QStringLiteral("Effective degrees of freedom ν_eff 16"),
          QStringLiteral("Coverage factor k %1").arg(k),
          QStringLiteral("Expanded uncertainty U = k·uc %1 µm").arg(expanded),
          QStringLiteral("U (k = %1, p = %2 %, ν_eff = 16) at length 50.000 mm: %3 µm")
              .arg(k, coverage, expanded),
          QStringLiteral("Combined standard uncertainty uc 0.032 100.0"),
          QStringLiteral("The Monte Carlo check was not run for this report."),
          QStringLiteral("File revision Dec 18 2026"), QStringLiteral("Reference gauge [Default]")})
        QVERIFY2(text.contains(line), qPrintable(line + QStringLiteral(" not in:\n") + text));
    // Only the presence of the CMC statement is checked here, not its figures.
    QVERIFY(text.contains(QStringLiteral("CMC: U = ")));
}

void TestBudgetReport::editorAndCompanionWriteTheSameDocument()
{
    const QString from_editor = folder.filePath(QStringLiteral("editor.pdf"));
    const QString from_companion = folder.filePath(QStringLiteral("companion.pdf"));
    {
        TStrovelEditor editor;
        editor.show();
        editor.Open_Budget_File(Example());
        // The report page is brought to the front first, so that the click goes to a visible
        // button.
        editor.findChild<QTabWidget*>(QStringLiteral("tab_widget"))->setCurrentIndex(report_tab);
        QComboBox* chooser = editor.findChild<QComboBox*>(QStringLiteral("group_chooser"));
        // findText() gives -1 when no entry has the group's name.
        QVERIFY(Pick_Entry(chooser, chooser->findText(group)));
        QPushButton* button =
            editor.findChild<QPushButton*>(QStringLiteral("budget_report_button"));
        QVERIFY(button && button->isEnabled());
        // The name is queued before the click because the file dialog is answered while the click
        // is being handled. No name pending afterwards shows that the click did ask for a file.
        Dialog_Seam::Queue_File_Name(from_editor);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(Dialog_Seam::Pending_File_Names(), 0);
        QVERIFY(Dialog_Seam::Last_File_Request().filter.contains(QStringLiteral("*.odt")));
    }
    // Neither side is told a coverage, so the comparison also covers what the editor and the
    // companion take when nothing is chosen.
    const TRun run = Run_Companion({Example(), QStringLiteral("--group"), group,
                                    QStringLiteral("--budget-report"), from_companion});
    QCOMPARE(run.exit_code, 0);
    QVERIFY(QFile::exists(from_editor));
    const QString text = Pdf_Lines(from_editor);
    // Checked before the two texts are compared: if pdftotext failed on both files, the two
    // failure texts would be equal and the comparison would pass.
    QVERIFY(text.contains(QStringLiteral("Uncertainty budget: End gauge 50 mm")));
    // the same text on the same pages; pdftotext's blank lines follow
    // positions to a fraction of a point
    const auto without_blank_lines = [](const QString& lines)
    { return lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts); };
    QCOMPARE(without_blank_lines(text), without_blank_lines(Pdf_Lines(from_companion)));
    const QRegularExpression pages(QStringLiteral("Pages: *([0-9]+)"));
    QCOMPARE(pages.match(Run_Tool(QStringLiteral("pdfinfo"), {from_editor})).captured(1),
             pages.match(Run_Tool(QStringLiteral("pdfinfo"), {from_companion})).captured(1));
}

void TestBudgetReport::paperSize_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("size");

    // Without --paper the report has to come out on A4, the same size as when it is asked for.
    QTest::newRow("default") << QStringList() << "595 x 842 pts (A4)";
    QTest::newRow("a4") << QStringList{"--paper", "a4"} << "595 x 842 pts (A4)";
    QTest::newRow("letter") << QStringList{"--paper", "letter"} << "612 x 792 pts (letter)";
}

void TestBudgetReport::paperSize()
{
    QFETCH(QStringList, options);
    QFETCH(QString, size);
    const QString file = folder.filePath(QStringLiteral("paper.pdf"));
    const TRun run = Run_Companion(QStringList{Example(), QStringLiteral("--group"), group,
                                               QStringLiteral("--budget-report"), file} +
                                   options);
    QCOMPARE(run.exit_code, 0);
    const QString info = Run_Tool(QStringLiteral("pdfinfo"), {file});
    // pdfinfo's output is used here without Simplified_Lines, so the blanks after the label have
    // to match its padding exactly.
    QVERIFY2(info.contains(QStringLiteral("Page size:       ") + size), qPrintable(info));
    // a lone Letter page of the A4 document would show here too
    const QString all_pages =
        Run_Tool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                             QStringLiteral("-l"), QStringLiteral("99"), file});
    // Given a page range, pdfinfo states a size for each page in it. The name that must not appear
    // is that of the other paper: "letter" for an A4 report, "(A4)" for a Letter one.
    QVERIFY(!all_pages.contains(size.contains(QStringLiteral("A4")) ? QStringLiteral("letter")
                                                                    : QStringLiteral("(A4)")));
}

void TestBudgetReport::odtCarriesThePage_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");

    // Each paper is expected in its own unit, millimetres for A4 and inches for Letter, because
    // styles.xml is compared as text.
    QTest::newRow("a4") << QStringList() << "210mm"
                        << "297mm";
    QTest::newRow("letter") << QStringList{"--paper", "letter"} << "8.5in"
                            << "11in";
}

// Qt writes no styles.xml: the page, its margins and its running head and
// foot are added to the package, which stays a sound zip whose manifest
// declares them. Names from the budget (group, file) are escaped there.
void TestBudgetReport::odtCarriesThePage()
{
    QFETCH(QStringList, options);
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFile example(Example());
    QVERIFY(example.open(QIODevice::ReadOnly));
    const QString odd_group = QStringLiteral("Gauge <50> & \"co\"");
    QByteArray budget = example.readAll();
    // The budget file stores names as escaped XML, so the replacement is written escaped while
    // odd_group, passed on the command line, is the plain name. Both have to stand for the same
    // text or the group is not found.
    budget.replace("End gauge 50 mm", "Gauge &lt;50&gt; &amp; &quot;co&quot;");
    const QString budget_file = folder.filePath(QStringLiteral("R&D <1>.strovel"));
    QFile copy(budget_file);
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.write(budget);
    // Closing writes out what is still buffered; the companion, a separate process, would
    // otherwise read an incomplete file.
    copy.close();

    const QString file = folder.filePath(QStringLiteral("page.odt"));
    const TRun run = Run_Companion(QStringList{budget_file, QStringLiteral("--group"), odd_group,
                                               QStringLiteral("--budget-report"), file} +
                                   options);
    QCOMPARE(run.errors, QString());
    QCOMPARE(run.exit_code, 0);

    QProcess test;
    // unzip -t checks each entry against its checksum and reports through its exit code, which is
    // why it is run here directly instead of through Run_Tool.
    test.start(QStringLiteral("unzip"), {QStringLiteral("-t"), file});
    QVERIFY(test.waitForFinished(60000));
    QCOMPARE(test.exitCode(), 0);
    // the media type stays the first entry, stored
    const QString listing = Run_Tool(QStringLiteral("unzip"), {QStringLiteral("-v"), file});
    // The leading "-\n" is the end of the listing's ruled line, so the match has to be the first
    // entry. Its 39 bytes are the length of "application/vnd.oasis.opendocument.text", and equal
    // sizes with "Stored" mean no compression; ODF readers recognise the file by these bytes near
    // its start.
    QVERIFY2(QRegularExpression(QStringLiteral("-\\n +39 +Stored +39 .* mimetype\\n"))
                 .match(listing)
                 .hasMatch(),
             qPrintable(listing));

    const QString manifest =
        Run_Tool(QStringLiteral("unzip"),
                 {QStringLiteral("-p"), file, QStringLiteral("META-INF/manifest.xml")});
    // An ODF package lists its files in the manifest, so an added styles.xml has to be entered
    // there as well.
    QVERIFY2(manifest.contains(QStringLiteral("manifest:full-path=\"styles.xml\"")),
             qPrintable(manifest));
    const QString styles = Run_Tool(QStringLiteral("unzip"),
                                    {QStringLiteral("-p"), file, QStringLiteral("styles.xml")});
    // Searched in the raw XML and not through Odt_Lines, because the escaping is part of what is
    // tested: each special character has to be escaped once, neither left plain nor escaped twice.
    for (const QString& part :
         {QStringLiteral("fo:page-width=\"%1\" fo:page-height=\"%2\"").arg(width, height),
          QStringLiteral("style:print-orientation=\"portrait\""),
          QStringLiteral("fo:margin-top=\"14.00mm\" fo:margin-bottom=\"12.00mm\" "
                         "fo:margin-left=\"20.00mm\" fo:margin-right=\"20.00mm\""),
          QStringLiteral("<style:master-page style:name=\"Standard\""),
          QStringLiteral("Uncertainty budget: Gauge &lt;50&gt; &amp; &quot;co&quot;<text:tab/>"
                         "R&amp;D &lt;1&gt;.strovel</text:p>"),
          QStringLiteral("<text:tab/>page <text:page-number text:select-page=\"current\">1"
                         "</text:page-number> of <text:page-count>1</text:page-count></text:p>")})
        QVERIFY2(styles.contains(part), qPrintable(part + QStringLiteral(" not in:\n") + styles));
    // the document starts on that page
    const QString content = Run_Tool(QStringLiteral("unzip"),
                                     {QStringLiteral("-p"), file, QStringLiteral("content.xml")});
    // In ODF a paragraph style that names a master page starts a new page, so a second such
    // reference would break the document apart.
    QCOMPARE(content.count(QStringLiteral("style:master-page-name=\"Standard\"")), 1);
    // the columns keep their shares as ODF states them, not as a percentage
    // length a word processor ignores; the budget table's first column is 15 %
    QVERIFY(
        !content.contains(QRegularExpression(QStringLiteral("style:column-width=\"[0-9.]+%\""))));
    QVERIFY(content.contains(QStringLiteral("style:rel-column-width=\"15*\"")));
    // The closing blank comes from the end of the heading's paragraph and shows that nothing
    // follows the group's name in it.
    QVERIFY(Odt_Lines(file).startsWith(QStringLiteral("Uncertainty budget: Gauge <50> & \"co\" ")));
}

void TestBudgetReport::everyFontIsEmbedded()
{
    const QString file = folder.filePath(QStringLiteral("fonts.pdf"));
    QCOMPARE(Run_Companion({Example(), QStringLiteral("--group"), group,
                            QStringLiteral("--budget-report"), file})
                 .exit_code,
             0);
    const QStringList lines =
        Run_Tool(QStringLiteral("pdffonts"), {file}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.size() > 2); // two lines of headings, then one per font
    for (const QString& line : lines.mid(2))
    {
        // name, type (one or two words), encoding, then emb sub uni
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        // Counted from the end, because the type may have one or two words. In "AB+Font CID
        // TrueType Identity-H yes yes yes 12 0" the last two fields are the object number, before
        // them stand uni and sub, and the fifth from the end is emb. The size is checked first so
        // that at() stays in range.
        QVERIFY2(fields.size() >= 6 && fields.at(fields.size() - 5) == QLatin1String("yes"),
                 qPrintable(line));
    }
}

void TestBudgetReport::longTableRepeatsItsHeaderOnTheNextPage()
{
    TBudgetDocument document;
    TBudget budget;
    TReportGroup long_group;
    long_group.name = QStringLiteral("Long");
    for (int c = 0; c < 90; ++c)
    {
        // Padded to three digits, 1 becoming "Part 001", so that no part's name is the beginning
        // of another's.
        const QString name = QStringLiteral("Part %1").arg(c + 1, 3, 10, QLatin1Char('0'));
        Add_Component(budget, name, MODE_SUM);
        Add_Item(budget, name, QStringLiteral("Item"), QStringLiteral("0.0001"),
                 EXPRESSION_CONSTANT_LINEAR);
        long_group.items.append(name);
    }
    TUserInput input = Default_User_Input();
    input.report_end = 100.0;
    input.report_increment = 10.0;
    document.Set_Content(budget, {}, {long_group}, input);

    // The report is built in the test's own process, so the long group needs no budget file. The
    // document has to be filled before the workflow and the request are made from it, and the data
    // has to be valid before it is rendered.
    TReportWorkflow workflow(document.Calculation_Budget());
    const TReportRequest request =
        Build_Report_Request(document, long_group.name, TReportChoices());
    TBudgetReportSource source;
    const TBudgetReportData data =
        Make_Budget_Report_Data(workflow, document.Budget(), request, source);
    QVERIFY(data.valid);
    QByteArray pdf;
    QString reason;
    QVERIFY(Render_Budget_Report(data, BUDGET_REPORT_PDF, REPORT_PAPER_A4, &pdf, &reason));
    const QString file = folder.filePath(QStringLiteral("long.pdf"));
    QVERIFY(Write_File(file, pdf));

    // The header row as Pdf_Lines returns it, cells joined by single blanks.
    const QString header =
        QStringLiteral("Component Item Type Distribution Expression cᵢ νᵢ uᵢ (µm)");
    const int page_count = QRegularExpression(QStringLiteral("Pages: *([0-9]+)"))
                               .match(Run_Tool(QStringLiteral("pdfinfo"), {file}))
                               .captured(1)
                               .toInt();
    // A failed search for the page count gives 0 and ends the test here, before the loop could
    // pass without looking at a page.
    QVERIFY(page_count >= 3);
    // 0 means not found, since pages are counted from 1.
    int first_row_page = 0;
    int last_row_page = 0;
    for (int page = 1; page <= page_count; ++page)
    {
        const QString text = Pdf_Lines(file, page);
        // The running foot is checked on each page, with the total that pdfinfo counted.
        QVERIFY(text.contains(QStringLiteral("page %1 of %2").arg(page).arg(page_count)));
        if (text.contains(QStringLiteral("Part 001 Item Type B")))
            first_row_page = page;
        if (text.contains(QStringLiteral("Part 090 Item Type B")))
        {
            last_row_page = page;
            // the table goes on on this page under its header row
            QVERIFY2(text.contains(header), qPrintable(text));
            QVERIFY(text.indexOf(header) < text.indexOf(QStringLiteral("Part 090 Item Type B")));
        }
    }
    QVERIFY(first_row_page > 0);
    // The first and last rows have to lie on different pages, otherwise a header printed once
    // would satisfy the check in the loop.
    QVERIFY(last_row_page > first_row_page);
    QVERIFY(Pdf_Lines(file, first_row_page).contains(header));
}

void TestBudgetReport::shortTableStaysWithItsHeading_data()
{
    QTest::addColumn<QString>("paper");
    QTest::newRow("A4") << QStringLiteral("a4");
    QTest::newRow("Letter") << QStringLiteral("letter");
}

// On A4 the results' table of the example would start at the foot of the
// first page; the section goes to the next page whole instead.
void TestBudgetReport::shortTableStaysWithItsHeading()
{
    QFETCH(QString, paper);
    // The paper is part of the file name, so the two rows keep separate files.
    const QString file = folder.filePath(QStringLiteral("kept-%1.pdf").arg(paper));
    QCOMPARE(
        Run_Companion({Example(), QStringLiteral("--group"), group,
                       QStringLiteral("--budget-report"), file, QStringLiteral("--paper"), paper})
            .exit_code,
        0);
    const QRegularExpression pages(QStringLiteral("Pages: *([0-9]+)"));
    const int count = pages.match(Run_Tool(QStringLiteral("pdfinfo"), {file})).captured(1).toInt();
    QVERIFY(count >= 2);
    int heading_page = 0;
    int last_row_page = 0;
    for (int page = 1; page <= count; ++page)
    {
        const QString text = Pdf_Lines(file, page);
        if (text.contains(QStringLiteral("4 Result")))
            heading_page = page;
        // This row stands for the end of the section: if the table broke across pages or parted
        // from its heading, the two page numbers would differ.
        if (text.contains(QStringLiteral("Expanded uncertainty U = k·uc")))
            last_row_page = page;
    }
    // Rules out that both texts are missing, in which case the comparison below would find 0 equal
    // to 0.
    QVERIFY(heading_page > 0);
    QCOMPARE(last_row_page, heading_page);
}

void TestBudgetReport::noReportForErrRowsOrImpossibleRange_data()
{
    QTest::addColumn<QString>("group_name");
    QTest::addColumn<QStringList>("options");
    // Pieces of text expected on standard error. The last one must also end the output, so each
    // row lists the closing message last.
    QTest::addColumn<QStringList>("errors");

    QTest::newRow("ERR row") << "Faulty" << QStringList()
                             << QStringList{"ERR:  ", "Broken",
                                            "ERR:  Cannot generate the budget report."};
    QTest::newRow("unidentified item")
        << "Missing" << QStringList()
        << QStringList{"ERR:  Group item 'Removed - Item' cannot be identified.",
                       "ERR:  Cannot generate the budget report."};
    // Here the group itself is usable; the increment of 0 given as an option makes the range
    // impossible.
    QTest::newRow("increment 0") << "Gauges" << QStringList{"--increment", "0"}
                                 << QStringList{"ERR:  ",
                                                "ERR:  Cannot generate the budget report."};
}

void TestBudgetReport::noReportForErrRowsOrImpossibleRange()
{
    QFETCH(QString, group_name);
    QFETCH(QStringList, options);
    QFETCH(QStringList, errors);
    const QString file = folder.filePath(QStringLiteral("refused.pdf"));
    // The rows share this name, and a file left from before would be taken for a report that
    // should not exist.
    QFile::remove(file);
    const TRun run = Run_Companion(QStringList{Fixture(), QStringLiteral("--group"), group_name,
                                               QStringLiteral("--budget-report"), file} +
                                   options);
    QCOMPARE(run.exit_code, 1);
    for (const QString& error : errors)
        QVERIFY2(run.errors.contains(error), qPrintable(run.errors));
    QVERIFY(run.errors.trimmed().endsWith(errors.last()));
    QVERIFY(!QFile::exists(file));
}

void TestBudgetReport::editorLogsWhyThereIsNoReport()
{
    const QString file = folder.filePath(QStringLiteral("editor-refused.pdf"));
    TStrovelEditor editor;
    editor.show();
    editor.Open_Budget_File(Fixture());
    QTabWidget* tabs = editor.findChild<QTabWidget*>(QStringLiteral("tab_widget"));
    tabs->setCurrentIndex(report_tab);
    QComboBox* chooser = editor.findChild<QComboBox*>(QStringLiteral("group_chooser"));
    QVERIFY(Pick_Entry(chooser, chooser->findText(QStringLiteral("Faulty"))));
    QPushButton* button = editor.findChild<QPushButton*>(QStringLiteral("budget_report_button"));
    // the page offers no report of a budget with an ERR row; asked for all the
    // same, the window refuses it and says why
    QVERIFY(!button->isEnabled());
    // A name is waiting in case the window asks for one, so the absence of the file at the end
    // cannot be put down to a cancelled dialog.
    Dialog_Seam::Queue_File_Name(file);
    // The disabled button would ignore a click, so the method is called by name. Within one thread
    // the call is direct, and the log is complete when it returns.
    QMetaObject::invokeMethod(editor.findChild<TReportWidget*>(QStringLiteral("report_page")),
                              "Generate_Budget_Report");
    // A refusal that comes before the file dialog leaves the name in the queue, where the next
    // dialog would take it.
    Dialog_Seam::Clear_Queue();
    const QString log =
        editor.findChild<QPlainTextEdit*>(QStringLiteral("log_page"))->toPlainText();
    QVERIFY2(log.contains(QStringLiteral("Broken")), qPrintable(log));
    QVERIFY(log.trimmed().endsWith(QStringLiteral("ERR:  Cannot generate the budget report.")));
    // The refusal has brought another page to the front; before the call, report_tab (3) was the
    // current one.
    QCOMPARE(tabs->currentIndex(), 4);
    QVERIFY(!QFile::exists(file));
}

void TestBudgetReport::printedValuesAndSharesAddUp()
{
    // Largest remainder against a hand count: 1/3 each gives 333 + 333 + 333
    // and the one tenth left to the first of the equal remainders.
    QCOMPARE(Largest_Remainder_Tenths({1.0, 1.0, 1.0}), (std::vector<int>{334, 333, 333}));
    // plain rounding gives 33.4 + 33.4 + 33.3 = 100.1 here
    const std::vector<int> tenths = Largest_Remainder_Tenths({0.3335, 0.3335, 0.3330});
    QCOMPARE(tenths[0] + tenths[1] + tenths[2], 1000);
    // In tenths the shares are 333.5, 333.5 and 333.0. Cut down they make 999, and the missing
    // tenth goes to the first of the two equal remainders.
    QCOMPARE(tenths, (std::vector<int>{334, 333, 333}));
    // With a sum of zero no share can be formed, and the result is an empty list, not a list of
    // zeros.
    QVERIFY(Largest_Remainder_Tenths({0.0, 0.0}).empty());

    // Two digits alone would give 0.015 twice, whose root sum of squares
    // 0.0212 states uc as 0.021 where the values give 0.0218, 0.022: the
    // texts have a decimal more than uc.
    const QStringList texts = Budget_Value_Texts({0.0154, 0.0154}, QStringLiteral("0.022"), {});
    QCOMPARE(texts, (QStringList{QStringLiteral("0.0154"), QStringLiteral("0.0154")}));
    // Adds up the printed texts, not the values passed in, as a reader of the table would: sqrt(2
    // · 0.0154²) = 0.0218, which rounds to the stated 0.022.
    double printed = 0.0;
    for (const QString& text : texts)
        printed += text.toDouble() * text.toDouble();
    QCOMPARE(QString::number(std::sqrt(printed), 'f', 3), QStringLiteral("0.022"));
}

// GUM 5.2.2 Note 1: ten resistors calibrated against one standard, u = 0.1
// each (read as µm) at r = 1 between every two: uc = 10 x 0.1 = 1, and each
// row carries u_i sum_j r_ij u_j / uc^2 = 0.1 x 1 / 1 = 10 % of uc^2.
void TestBudgetReport::correlationsAreStated()
{
    const QString file = folder.filePath(QStringLiteral("resistors.odt"));
    const TRun run = Run_Companion({Resistors_Example(), QStringLiteral("--group"),
                                    QStringLiteral("R_ref = R1 + ... + R10"),
                                    QStringLiteral("--budget-report"), file});
    QCOMPARE(run.errors, QString());
    QCOMPARE(run.exit_code, 0);
    const QString text = Odt_Lines(file);
    for (int i = 1; i <= 10; ++i)
    {
        // The expression 0.0001 is in mm and appears as 0.10 µm. The text after the number keeps
        // "R1" from matching the row of R10.
        const QString row =
            QStringLiteral("Resistors R%1 Type B Normal (1) 0.0001 1 ∞ 0.10 10.0").arg(i);
        QVERIFY2(text.contains(row), qPrintable(row + QStringLiteral(" not in:\n") + text));
    }
    for (const QString& line :
         {QStringLiteral("Combined standard uncertainty uc 1.0 100.0"),
          QStringLiteral("Resistors - R1 Resistors - R2 1.00"),
          QStringLiteral("Resistors - R9 Resistors - R10 1.00"),
          QStringLiteral("U (k = 2, with correlations) at length 100.000 mm: 2.0 µm")})
        QVERIFY2(text.contains(line), qPrintable(line + QStringLiteral(" not in:\n") + text));
    // Ten inputs have 10 · 9 / 2 = 45 pairs, so a pair listed in both directions or an input
    // paired with itself changes the count. The anchors work because Simplified_Lines has trimmed
    // the blank left by the last cell.
    QCOMPARE(text.count(QRegularExpression(QStringLiteral("^Resistors - R\\d+ Resistors - R\\d+ "
                                                          "1\\.00$"),
                                           QRegularExpression::MultilineOption)),
             45);
}

// The conformity section says what the companion's printed report says after
// its U line, for the same tolerance, rule and measured deviations.
void TestBudgetReport::conformityIsStatedAsTheReportStatesIt()
{
    // A measured deviation is given as length=deviation, in mm and µm, and the option is repeated
    // for each one.
    const QStringList judged{QStringLiteral("--tolerance"),     QStringLiteral("0.1,1"),
                             QStringLiteral("--decision-rule"), QStringLiteral("guard-band"),
                             QStringLiteral("--measured"),      QStringLiteral("50=0.02"),
                             QStringLiteral("--measured"),      QStringLiteral("25=-0.09")};
    QString printed;
    const TRun report =
        Run_Companion(QStringList{Example(), QStringLiteral("--group"), group} + judged, &printed);
    QCOMPARE(report.exit_code, 0);
    const QStringList printed_lines = printed.split(QLatin1Char('\n'));
    // indexOf() with an expression matches the whole entry, hence the ".*" after the label.
    const int first = printed_lines.indexOf(QRegularExpression(QStringLiteral("Tolerance: .*")));
    QVERIFY(first > 0);
    // Six lines from the tolerance to the last measured deviation. The check below makes sure the
    // cut ends there; a further line or --measured option changes the number.
    const QStringList conformity = printed_lines.mid(first, 6);
    QVERIFY(conformity.last().startsWith(QStringLiteral("Measured deviation -0.09 µm at length "
                                                        "25.000 mm")));

    const QString file = folder.filePath(QStringLiteral("judged.odt"));
    const TRun run = Run_Companion(QStringList{Example(), QStringLiteral("--group"), group,
                                               QStringLiteral("--budget-report"), file} +
                                   judged);
    QCOMPARE(run.errors, QString());
    QCOMPARE(run.exit_code, 0);
    const QString text = Odt_Lines(file);
    QVERIFY(text.contains(QStringLiteral("Conformity with the tolerance")));
    // The printed lines are reduced to single blanks as well, since Odt_Lines has done the same
    // with the document's text.
    for (const QString& line : conformity)
        QVERIFY2(text.contains(line.simplified()),
                 qPrintable(line + QStringLiteral(" not in:\n") + text));

    // without a tolerance there is no such section, and a rule alone is refused
    const QString plain = folder.filePath(QStringLiteral("plain.odt"));
    QCOMPARE(Run_Companion({Example(), QStringLiteral("--group"), group,
                            QStringLiteral("--budget-report"), plain})
                 .exit_code,
             0);
    QVERIFY(!Odt_Lines(plain).contains(QStringLiteral("Conformity")));
    // Exit code 2 stands for options that are refused, as opposed to 1 for a budget that yields no
    // report.
    QCOMPARE(Run_Companion({Example(), QStringLiteral("--group"), group,
                            QStringLiteral("--decision-rule"), QStringLiteral("risk"),
                            QStringLiteral("--budget-report"), plain})
                 .exit_code,
             2);
}

// Supplies main() with the application object that the editor's widgets need. The class is
// declared in a .cpp file, so its moc output has to be included below.
QTEST_MAIN(TestBudgetReport)
#include "tst_budgetreport.moc"
