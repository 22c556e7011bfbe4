// The reader of simple documents against the general reader: whatever it
// takes, it reads into the very tree the general reader builds, and it takes
// the files the program writes. It is tried on hand-made documents and on a
// budget file cut and changed at random.

#include "xmltree.h"

#include <QFile>
#include <QtTest>

#include <random>

namespace
{

// Feeds documents to Read_Simple and Read_General of TXmlTree and demands equal trees wherever the
// first one accepts. Disagreement makes that comparison and returns an empty string for agreement,
// so an accepted document and a declined one look alike in its result; callers tell them apart by
// its taken flag. The documents come from literal rows, from files under STROVEL_TEST_DATA, and
// from one such file mutated with a seeded generator. Fixture gives an empty array when a file
// cannot be opened, and its callers rule that out before they go on.
QByteArray Fixture(const char* name)
{
    QFile file(QStringLiteral(STROVEL_TEST_DATA "/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Empty when the simple reader declines or reads what the general one reads.
QString Disagreement(const QByteArray& document, bool namespaces, bool* taken = nullptr)
{
    TXmlTree simple;
    const bool simple_read = simple.Read_Simple(document, namespaces);
    if (taken)
        *taken = simple_read;
    // A decline ends the comparison as agreement, so a simple reader that declined everything
    // would pass here. Callers must check the taken flag as well.
    if (!simple_read)
        return QString();
    TXmlTree general;
    TXmlReadError error;
    // A document the simple reader took but the general one refuses is the worse disagreement:
    // malformed input would be accepted. The error text goes into the message to show what was
    // overlooked.
    if (!general.Read_General(document, namespaces, &error))
        return QStringLiteral("taken, but the general reader refuses it: ") + error.text;
    return simple == general ? QString() : QStringLiteral("taken into another tree");
}

} // namespace

class TestXmlSimple : public QObject
{
    Q_OBJECT

private slots:
    void sameTreeAsTheGeneralReader_data();
    void sameTreeAsTheGeneralReader();
    void takesTheFilesOfTheProgram_data();
    void takesTheFilesOfTheProgram();
    void changedAtRandom();
};

// The taken column says whether Read_Simple must accept the row. False covers both well-formed XML
// outside its subset and malformed XML; the test tells these apart by comparing Read with
// Read_General.
void TestXmlSimple::sameTreeAsTheGeneralReader_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("taken");

    // what the program writes
    QTest::newRow("declaration, nesting, texts")
        << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<R V=\"3\" W='x'>\n"
                      "    <A>one</A>\n    <B><C>two</C><C/></B>\n    <D></D>\n</R>\n")
        << true;
    QTest::newRow("entities in texts and attributes")
        << QByteArray("<R a=\"1 &amp; 2 &lt;3&gt;\" b='&quot;&apos;'><A>x &amp; y &lt; z</A></R>")
        << true;
    QTest::newRow("text before and after a child")
        << QByteArray("<R><A>first<B/>second</A><C> <D/>later</C></R>") << true;
    QTest::newRow("blank texts") << QByteArray("<R>\n\t <A> \n</A>\t</R>\n\n") << true;
    // The C of the degree sign's text is written \x43 because a plain C after \xb0 is a hex digit
    // and would be absorbed into that escape.
    QTest::newRow("non-ascii texts")
        << QByteArray("<R a=\"\xc2\xb5m\"><A>\xc2\xb0\x43 \xe2\x80\x93 \xf0\x9f\x98\x80</A></R>")
        << true;
    QTest::newRow("tabs and '>' in texts") << QByteArray("<R><A>\ta > b</A></R>") << true;
    QTest::newRow("blanks in tags") << QByteArray("<R\n  a = \"1\"\tb='2' ></R >") << true;
    QTest::newRow("names with '-', '.' and '_'")
        << QByteArray("<_R a-b.c=\"1\"><x.y-z/></_R>") << true;
    QTest::newRow("no declaration") << QByteArray("<R/>") << true;
    // Depth 256 is the last one taken; the "nested too deep" row with 257 elements pins the other
    // side of the limit.
    QTest::newRow("nested at the limit")
        << QByteArray(QByteArray("<a>").repeated(256) + QByteArray("</a>").repeated(256)) << true;
    // QString::fromUtf8 would take these for byte order marks and drop them
    QTest::newRow("U+FEFF starting a text") << QByteArray("<R><A>\xef\xbb\xbfname</A></R>") << true;
    QTest::newRow("U+FEFF after an entity")
        << QByteArray("<R><A>a &amp;\xef\xbb\xbf\xc2\xb5</A></R>") << true;
    QTest::newRow("U+FEFF twice, and inside")
        << QByteArray("<R><A>\xef\xbb\xbf\xef\xbb\xbfx\xef\xbb\xbfy</A></R>") << true;
    QTest::newRow("U+FEFF alone") << QByteArray("<R><A>\xef\xbb\xbf</A></R>") << true;
    QTest::newRow("U+FEFF in attributes")
        << QByteArray("<R a='\xef\xbb\xbfx' b=\"&lt;\xef\xbb\xbf\"/>") << true;
    // The two names differ by one byte, so the rows using them fail if the limit is off by one in
    // either direction.
    const QByteArray longest(Xml_Maximum_Name_Length, 'n');
    const QByteArray too_long = longest + 'n';
    // The longest name stands in each place a name can occur: start tag, end tag, empty element
    // and attribute, with and without blanks around the equals sign.
    QTest::newRow("names at the length limit")
        << QByteArray("<" + longest + " " + longest + "='1'><" + longest + "/><" + longest + " " +
                      longest + " = '2' ></" + longest + "></" + longest + ">")
        << true;

    // the general reader's, or refused by it
    QTest::newRow("element name beyond the limit") << QByteArray("<" + too_long + "/>") << false;
    QTest::newRow("inner element name beyond the limit")
        << QByteArray("<R><A>x</A><" + too_long + ">y</" + too_long + "></R>") << false;
    QTest::newRow("attribute name beyond the limit")
        << QByteArray("<R><A " + too_long + "='1'/></R>") << false;
    // The same three bytes are kept as text inside an element, but at the very start of the
    // document they make the simple reader decline.
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf<R/>") << false;
    QTest::newRow("carriage returns") << QByteArray("<R>\r\n<A>x\ry</A></R>") << false;
    // The byte \xb5 is a character in ISO-8859-1 but not valid UTF-8 by itself, so the declared
    // encoding decides how this document reads.
    QTest::newRow("other declaration")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R>\xb5</R>") << false;
    QTest::newRow("standalone") << QByteArray("<?xml version=\"1.0\" standalone=\"yes\"?><R/>")
                                << false;
    QTest::newRow("comment") << QByteArray("<R><!-- c --><A>x</A></R>") << false;
    QTest::newRow("processing instruction") << QByteArray("<R><?p d?></R>") << false;
    QTest::newRow("cdata") << QByteArray("<R><A><![CDATA[x]]></A></R>") << false;
    QTest::newRow("document type") << QByteArray("<!DOCTYPE R><R/>") << false;
    QTest::newRow("character reference") << QByteArray("<R>&#65;</R>") << false;
    QTest::newRow("other entity") << QByteArray("<R>&nbsp;</R>") << false;
    QTest::newRow("namespace") << QByteArray("<n:R xmlns:n=\"urn:n\"/>") << false;
    QTest::newRow("default namespace") << QByteArray("<R xmlns=\"urn:n\"/>") << false;
    QTest::newRow("non-ascii name") << QByteArray("<R\xc3\xa9/>") << false;
    QTest::newRow("line feed in an attribute") << QByteArray("<R a=\"1\n2\"/>") << false;
    QTest::newRow("control character") << QByteArray("<R>\x01</R>") << false;
    // These three bytes are well-formed UTF-8, but XML does not allow the character U+FFFE, so
    // checking the encoding alone would let it through.
    QTest::newRow("U+FFFE") << QByteArray("<R>\xef\xbf\xbe</R>") << false;
    // \xc3 opens a two-byte sequence, and the '<' that follows is not a continuation byte.
    QTest::newRow("bad utf-8") << QByteArray("<R>\xc3</R>") << false;
    QTest::newRow("nested too deep")
        << QByteArray(QByteArray("<a>").repeated(257) + QByteArray("</a>").repeated(257)) << false;
    QTest::newRow("duplicate attribute") << QByteArray("<R a='1' a='2'/>") << false;
    QTest::newRow("attributes without a blank") << QByteArray("<R a='1'b='2'/>") << false;
    QTest::newRow("mismatched end tag") << QByteArray("<R><A></B></R>") << false;
    QTest::newRow("unclosed") << QByteArray("<R><A>x</A>") << false;
    QTest::newRow("text after the root") << QByteArray("<R/>x") << false;
    QTest::newRow("second root") << QByteArray("<R/><S/>") << false;
    QTest::newRow("']]>' in a text") << QByteArray("<R>a]]>b</R>") << false;
    QTest::newRow("'<' in an attribute") << QByteArray("<R a='<'/>") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestXmlSimple::sameTreeAsTheGeneralReader()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, taken);
    // The expected flag is the same in both modes, so the rows with xmlns must be declined even
    // when namespaces are off.
    for (const bool namespaces : {true, false})
    {
        bool simple_read = false;
        const QString disagreement = Disagreement(document, namespaces, &simple_read);
        QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
        // Without this, a reader that began to decline a supported form, or to take an unsupported
        // one correctly, would go unnoticed.
        QCOMPARE(simple_read, taken);

        // Read takes either way to the same tree, or to the same refusal
        TXmlTree read;
        TXmlTree general;
        TXmlReadError read_error;
        TXmlReadError general_error;
        QCOMPARE(read.Read(document, namespaces, &read_error),
                 general.Read_General(document, namespaces, &general_error));
        // The trees are compared after a refusal too, so Read must leave the same tree behind as
        // Read_General does when both fail.
        QVERIFY(read == general);
        QCOMPARE(read_error.text, general_error.text);
        QCOMPARE(read_error.line, general_error.line);
        QCOMPARE(read_error.column, general_error.column);
    }
}

void TestXmlSimple::takesTheFilesOfTheProgram_data()
{
    QTest::addColumn<QString>("file");
    for (const char* name : {"report_budget.strovel", "trust_budget.strovel", "undo_budget.strovel",
                             "cli_budget.strovel", "file_degrees_of_freedom.strovel"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestXmlSimple::takesTheFilesOfTheProgram()
{
    QFETCH(QString, file);
    const QByteArray document = Fixture(file.toLatin1().constData());
    // Reports a missing or unreadable file here, instead of as a document that was not taken.
    QVERIFY(!document.isEmpty());
    bool taken = false;
    const QString disagreement = Disagreement(document, true, &taken);
    QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
    QVERIFY(taken);
}

// Each round makes one to three edits to a fresh copy of the file and checks the two readers
// against each other. No expected result is stored: a round fails only on disagreement.
void TestXmlSimple::changedAtRandom()
{
    const QByteArray base = Fixture("report_budget.strovel");
    QVERIFY(!base.isEmpty());
    // bytes that make or break markup
    const QByteArray pieces[] = {"<",        ">",   "/",    "&",    "&amp;", "&lt;",        "\"",
                                 "'",        "=",   " ",    "\n",   "\r",    "\t",          "a",
                                 "-",        ":",   "!",    "?",    "]]>",   "\x01",        "\xc3",
                                 "\xc3\xa9", "<A>", "</A>", "<A/>", "xmlns", "\xef\xbb\xbf"};
    // The seed is fixed and the output of this engine is laid down by the C++ standard, so a
    // failing round number leads back to the same document on a later run.
    std::mt19937_64 random(0x5EED0F51ULL);
    // Gives 0 to count - 1, and count must be above zero because it is the divisor. A standard
    // distribution in its place could differ between libraries and change which documents are
    // tried.
    const auto below = [&random](int count)
    { return static_cast<int>(random() % static_cast<std::uint64_t>(count)); };
    int taken_count = 0;
    for (int round = 0; round < 3000; ++round)
    {
        QByteArray document = base;
        const int changes = 1 + below(3);
        for (int c = 0; c < changes; ++c)
        {
            // The position may equal the size, which lets an insertion land after the last byte
            // and keeps the count at one even if the document were empty.
            const int at = below(document.size() + 1);
            const QByteArray& piece =
                pieces[below(static_cast<int>(sizeof pieces / sizeof pieces[0]))];
            switch (below(3))
            {
            case 0:
                document.insert(at, piece);
                break;
            case 1:
                document.remove(at, 1 + below(4));
                break;
            default:
                // Overwrites as many bytes as the piece has, so the length stays the same except
                // near the end. For example, "</A>" at 10 replaces bytes 10 to 13.
                document.replace(at, piece.size(), piece);
                break;
            }
        }
        bool taken = false;
        // Even rounds read with namespaces and odd ones without.
        const QString disagreement = Disagreement(document, round % 2 == 0, &taken);
        QVERIFY2(disagreement.isEmpty(),
                 qPrintable(QStringLiteral("round %1: %2").arg(round).arg(disagreement)));
        taken_count += taken ? 1 : 0;
    }
    // enough of the changed files are still simple for the comparison to mean something
    QVERIFY2(taken_count > 300, qPrintable(QString::number(taken_count)));
}

// Supplies main without needing a display. The moc output is included below because the Q_OBJECT
// class is declared in this source file, not in a header.
QTEST_GUILESS_MAIN(TestXmlSimple)
#include "tst_xmlsimple.moc"
