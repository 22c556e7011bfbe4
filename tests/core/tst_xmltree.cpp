// The read-only tree against the DOM: every document opens, or is refused,
// the same way through both, and every read operation gives the same text or
// the same message on the same element.

#include "xmlfile.h"
#include "xmltree.h"

#include <QTextCodec>
#include <QtTest>

#include <functional>

namespace
{

// What a read operation gave: its text, or the message it threw.
QString Outcome(const std::function<QString()>& read)
{
    try
    {
        const QString text = read();
        // A null and an empty QString compare equal, so the prefix is what keeps them apart: a
        // null text gives "null:" and an empty one "text:".
        return (text.isNull() ? QStringLiteral("null:") : QStringLiteral("text:")) + text;
    }
    catch (const TXmlFileException& error)
    {
        // The code goes in with the message, so two failures match only when both are the same.
        return QStringLiteral("throw %1:").arg(error.code) + error.message;
    }
}

// An element as text: "none" when null, else its tag name, '=' and the outcome of reading its
// text, such as "A=text:one". The inner Outcome turns a failed text read into part of the
// description, so an exception that reaches the caller's Outcome comes from the lookup of the
// element itself.
QString Describe(const QDomElement& element)
{
    return element.isNull() ? QStringLiteral("none")
                            : element.tagName() + QLatin1Char('=') +
                                  Outcome([&] { return TXmlFile::Get_Node_Text(element, true); });
}

QString Describe(const TXmlElement& element)
{
    return element.Is_Null() ? QStringLiteral("none")
                             : element.Tag_Name() + QLatin1Char('=') +
                                   Outcome([&] { return TXmlFile::Get_Node_Text(element, true); });
}

// These two overloads give Walk one spelling for the null check, which the two element types name
// differently.
bool Is_Null(const QDomElement& element)
{
    return element.isNull();
}

bool Is_Null(const TXmlElement& element)
{
    return element.Is_Null();
}

// Every outcome of the read operations on element, its children and their
// siblings, in document order, for the names asked and for the attributes it
// has; the DOM and the tree give the list in the same form.
template <typename TElement>
void Walk(const TElement& element, const QStringList& names, QStringList* out)
{
    // Each read runs with optional off and on, as a missing item may fail in one case and not in
    // the other. An element adds 2 + 6n outcomes for n names, so 32 for five names, before its
    // children are walked.
    for (const bool optional : {false, true})
    {
        out->append(Outcome([&] { return TXmlFile::Get_Node_Text(element, optional); }));
        for (const QString& name : names)
        {
            out->append(Outcome([&] { return TXmlFile::Get_Attribute(element, name, optional); }));
            out->append(Outcome(
                [&] { return Describe(TXmlFile::Get_Child_Element(element, name, optional)); }));
            out->append(Outcome(
                [&] { return Describe(TXmlFile::Get_Next_Element(element, name, optional)); }));
        }
    }
    // The lookups are optional here because the loop needs a null element, not an exception, to
    // end after the last child.
    for (TElement child = TXmlFile::Get_Child_Element(element, QString(), true); !Is_Null(child);
         child = TXmlFile::Get_Next_Element(child, QString(), true))
    {
        // The "child" and "end" entries record the nesting. B inside A gives child A, child B,
        // end, end, while B after A gives child A, end, child B, end; without them a child put at
        // the wrong level could go unnoticed.
        out->append(QStringLiteral("child ") + Describe(child));
        Walk(child, names, out);
        out->append(QStringLiteral("end"));
    }
}

// What one attempt to open a document gave. After a refusal only the message is filled and the
// version stays -1; after a success the message stays null. The reads are plain strings, so they
// outlive the TXmlFile they came from.
struct TOpened
{
    QString message;
    int version = -1;
    QString identification;
    QString document_type;
    QStringList reads;
};

// The names the walk asks for: those of the document's elements and
// attributes, and a few that no document has.
QStringList Names_In(const QDomElement& root)
{
    // The null name asks for the lookups without a name, and the fixed names are there even when
    // the document has no root.
    QStringList names = {QString(), QStringLiteral("Missing"), QStringLiteral("File_Version"),
                         QStringLiteral("xmlns"), QStringLiteral("xmlns:n")};
    // A std::function, because the lambda has to call itself by name. It holds references to the
    // locals, so it must not be kept beyond this call.
    std::function<void(const QDomElement&)> gather = [&](const QDomElement& element)
    {
        names.append(element.tagName());
        const QDomNamedNodeMap attributes = element.attributes();
        for (int i = 0; i < attributes.count(); ++i)
            names.append(attributes.item(i).nodeName());
        for (QDomElement child = element.firstChildElement(); !child.isNull();
             child = child.nextSiblingElement())
            gather(child);
    };
    if (!root.isNull())
        gather(root);
    // Repeated tag names would only repeat the same reads in Walk, where each name costs six per
    // element.
    names.removeDuplicates();
    return names;
}

// Opens data in one of the two forms and walks the result. The callers differ only in open, which
// picks the reading method, and root_of, which picks the root, so both forms pass through the same
// steps and their results can be compared field by field.
template <typename TOpen, typename TRoot>
TOpened Open(const QByteArray& data, const QString& identification, bool namespaces,
             const QStringList& names, TOpen open, TRoot root_of)
{
    TOpened opened;
    TXmlFile xml;
    int version = -1;
    try
    {
        open(xml, data, identification, &version, namespaces);
    }
    catch (const TXmlFileException& error)
    {
        opened.message = QString::number(error.code) + error.message;
        return opened;
    }
    // Copied only after open has returned, so a version set by an open that then throws is not
    // recorded.
    opened.version = version;
    opened.identification = xml.Identification();
    opened.document_type = xml.Document_Type();
    // The walk runs while xml is still alive, since the elements come from it.
    Walk(root_of(xml), names, &opened.reads);
    return opened;
}

// The texts passed here have no XML declaration, so the byte order mark is what tells a reader
// that the bytes are UTF-16.
QByteArray Utf16(const QString& text)
{
    return QTextCodec::codecForName("UTF-16LE")->fromUnicode(QChar(QChar::ByteOrderMark) + text);
}

// Root counts as a level of its own: Deep(3) nests four elements. Deep(Maximum_Depth - 1)
// therefore reaches exactly Maximum_Depth, and Deep(Maximum_Depth) goes one beyond it.
QByteArray Deep(int levels)
{
    return QByteArray("<Root File_Version=\"1\">") + QByteArray("<a>").repeated(levels) +
           QByteArray("</a>").repeated(levels) + "</Root>";
}

// The attributes sit on a child of Root, and the number keeps their names distinct.
// With_Attributes(2, "a") gives an element e with a0="0" and a1="1"; with the prefix "xmlns:n"
// each attribute is a namespace declaration instead.
QByteArray With_Attributes(int count, const QByteArray& prefix)
{
    QByteArray text = "<Root File_Version=\"1\"><e";
    for (int i = 0; i < count; ++i)
        text += ' ' + prefix + QByteArray::number(i) + "=\"" + QByteArray::number(i) + '"';
    return text + "/></Root>";
}

} // namespace

class TestXmlTree : public QObject
{
    Q_OBJECT

private slots:
    void readsAsTheDom_data();
    void readsAsTheDom();
    void nullElementsFailAsInTheDom();
    void openingOneFormEmptiesTheOther();
    void failedReadKeepsTheTree();
    void treeOfADocument();
};

// Qt Test runs this before readsAsTheDom and then calls that test once per row. Each row must
// stream its values in the order and with the types of the two columns, because QFETCH looks them
// up by name and type.
void TestXmlTree::readsAsTheDom_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("identification");

    const QString root = QStringLiteral("Root");
    QTest::newRow("nested elements and texts")
        << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Root File_Version=\"3\" "
                      "File_Revision=\"Jan 01 2024\">\n  <A>one</A>\n  <B><C>two</C><C>three</C>"
                      "<D/><C>four</C></B>\n  <A>five</A>\n</Root>\n")
        << root;
    QTest::newRow("empty elements and blank texts")
        << QByteArray("<Root File_Version=\"2\"><A></A><B>   </B><C>\n\t\r\n</C><D/></Root>")
        << root;
    // The elements differ in what comes before their text: nothing, an element, a comment, a
    // processing instruction, or blanks and then a comment.
    QTest::newRow("first child kinds")
        << QByteArray("<Root File_Version=\"1\"><T>x<E/>y</T><E2><E/>x</E2><M><!--c-->x</M>"
                      "<P><?pi data?>x</P><Q>  <!--c-->x</Q></Root>")
        << root;
    // Markup characters are plain text inside a section. The other elements have an empty section,
    // blanks inside and outside one, and a section after or before ordinary text.
    QTest::newRow("cdata sections")
        << QByteArray("<Root File_Version=\"1\"><A><![CDATA[ <x> & ]]></A><B><![CDATA[]]></B>"
                      "<C>  <![CDATA[  ]]></C><D>t<![CDATA[c]]></D><E><![CDATA[a]]>b</E></Root>")
        << root;
    // U+1F600 and U+10FFFF, the last code point, lie above 16 bits and take two QChars each. A
    // carriage return written as a reference is not a line end to XML, so it is not turned into a
    // line feed.
    QTest::newRow("references")
        << QByteArray("<Root File_Version=\"1\" a=\"&lt;&amp;&quot;&#x1F600;\">"
                      "<A>&lt;x&gt; &amp; &apos;&quot;</A><B>&#x1F600;&#65;&#x10FFFF;</B>"
                      "<C>a&#10;b&#13;c</C></Root>")
        << root;
    // XML reads CR LF and a lone CR as a line feed, and a literal tab in an attribute as a space,
    // while the tab written as a reference stays. The row asks only that both forms agree.
    QTest::newRow("carriage returns and tabs")
        << QByteArray("<Root File_Version=\"1\" a=\"x&#9;y\tz\">\r\n<A>line\r\nnext\rlast</A>"
                      "</Root>\r\n")
        << root;
    QTest::newRow("namespaces")
        << QByteArray("<Root xmlns=\"urn:d\" xmlns:n=\"urn:n\" File_Version=\"1\" n:a=\"1\">"
                      "<n:A n:b=\"2\">x</n:A><A>y</A><m:B xmlns:m=\"urn:m\">z</m:B></Root>")
        << root;
    QTest::newRow("one local name in two namespaces")
        << QByteArray("<Root xmlns:n=\"urn:n\" xmlns:m=\"urn:m\" File_Version=\"1\" n:a=\"1\" "
                      "m:a=\"2\" a=\"3\"><n:A>x</n:A><m:A>y</m:A></Root>")
        << root;
    QTest::newRow("prefix of no namespace")
        << QByteArray("<Root File_Version=\"1\"><n:A>x</n:A></Root>") << root;
    QTest::newRow("document type and comments")
        << QByteArray("<?xml version=\"1.0\"?><!-- before --><!DOCTYPE Budget><Root "
                      "File_Version=\"1\"><!--a--><A>x</A></Root><!-- after -->")
        << root;
    QTest::newRow("version not a number")
        << QByteArray("<Root File_Version=\"abc\"><A>x</A></Root>") << root;
    QTest::newRow("empty version") << QByteArray("<Root File_Version=\"\"/>") << root;
    QTest::newRow("non-ascii names and texts")
        << QString::fromUtf8("<Root File_Version=\"1\" \u00e9=\"\u00e8\"><\u00c5ngstr\u00f6m>"
                             "\u00b5m \u2103</\u00c5ngstr\u00f6m></Root>")
               .toUtf8()
        << root;
    // The byte B5 is the micro sign in Latin-1 but not valid UTF-8 by itself, so the declared
    // encoding has to be followed.
    QTest::newRow("latin-1 document")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Root File_Version=\"1\">"
                      "<A>\xb5m</A></Root>")
        << root;
    QTest::newRow("utf-16 document")
        << Utf16(QStringLiteral("<Root File_Version=\"1\"><A>x</A><B a=\"1\">\u00b5</B></Root>"))
        << root;
    QTest::newRow("nesting at the limit") << Deep(TXmlFile::Maximum_Depth - 1) << root;
    QTest::newRow("attributes at the limit")
        << With_Attributes(Xml_Maximum_Attributes - 1, "a") << root;

    // refusals and failures
    QTest::newRow("root differs") << QByteArray("<Other File_Version=\"1\"/>") << root;
    QTest::newRow("prefixed root") << QByteArray("<n:Root xmlns:n=\"urn:n\"/>") << root;
    // Open always passes a version pointer, so the attribute is asked for here. The later tests
    // pass null and open roots without it.
    QTest::newRow("version missing") << QByteArray("<Root><A>x</A></Root>") << root;
    // The wrong end tag is on the third line, so any position given in the messages has to match
    // too.
    QTest::newRow("malformed") << QByteArray("<Root>\n<a>\n</b>\n</Root>\n") << root;
    QTest::newRow("truncated") << QByteArray("<Root File_Version=\"1\"><A>x</A><B>") << root;
    QTest::newRow("empty") << QByteArray() << root;
    QTest::newRow("undeclared entity") << QByteArray("<Root><A>&nbsp;</A></Root>") << root;
    QTest::newRow("entity declaration")
        << QByteArray("<!DOCTYPE Root [<!ENTITY e \"x\">]><Root>&e;</Root>") << root;
    QTest::newRow("attribute list declaration")
        << QByteArray("<!DOCTYPE Root [<!ATTLIST Root a CDATA \"1\">]><Root/>") << root;
    QTest::newRow("nested too deep") << Deep(TXmlFile::Maximum_Depth) << root;
    QTest::newRow("too many attributes")
        << With_Attributes(Xml_Maximum_Attributes + 1, "a") << root;
    QTest::newRow("too many namespace declarations")
        << With_Attributes(Xml_Maximum_Namespace_Declarations + 1, "xmlns:n") << root;
    // C3 starts a two-byte sequence that 28 cannot continue. The 5000 characters before it put the
    // bad bytes far behind the start of the data.
    QTest::newRow("bad utf-8 late in the file") << QByteArray("<Root File_Version=\"1\">\n<A>") +
                                                       QByteArray(5000, 'x') + "\xC3\x28</A></Root>"
                                                << root;
    QTest::newRow("duplicate attribute")
        << QByteArray("<Root File_Version=\"1\" File_Version=\"2\"/>") << root;
    QTest::newRow("empty identification asked") << QByteArray("<Root/>") << QString();
}

void TestXmlTree::readsAsTheDom()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, identification);

    // Every row runs twice, because namespace processing can change both the names and whether a
    // document is accepted.
    for (const bool namespaces : {false, true})
    {
        QDomDocument document;
        TXmlReadError ignored;
        // This read only supplies names for the walk. Its result is not checked, as rows with
        // unreadable documents are still compared by their messages below.
        Read_Xml_Document(data, namespaces, &document, &ignored);
        const QStringList names = Names_In(document.documentElement());

        // Both calls get the same list of names, which is what lets the two lists of reads line up
        // entry by entry.
        const TOpened dom = Open(
            data, identification, namespaces, names,
            [](TXmlFile& xml, const QByteArray& bytes, const QString& name, int* version,
               bool processing) { xml.Open_Data(bytes, name, version, processing); },
            [](const TXmlFile& xml) { return xml.root_element; });
        const TOpened tree = Open(
            data, identification, namespaces, names,
            [](TXmlFile& xml, const QByteArray& bytes, const QString& name, int* version,
               bool processing) { xml.Read_Data(bytes, name, version, processing); },
            [](const TXmlFile& xml) { return xml.Root(); });

        // QCOMPARE leaves the test at the first difference, so the message comes first: it shows
        // when one form opened the document and the other refused it.
        QCOMPARE(tree.message, dom.message);
        QCOMPARE(tree.version, dom.version);
        QCOMPARE(tree.identification, dom.identification);
        QCOMPARE(tree.document_type, dom.document_type);
        // The sizes must be equal before the loop, which indexes both lists by the count of one.
        QCOMPARE(tree.reads.size(), dom.reads.size());
        for (int i = 0; i < dom.reads.size(); ++i)
            QCOMPARE(tree.reads.at(i), dom.reads.at(i));
    }
}

void TestXmlTree::nullElementsFailAsInTheDom()
{
    // Gives the message an action threw, or a null string if it threw nothing. A pair therefore
    // also matches when neither form throws.
    const auto message = [](const std::function<void()>& action)
    {
        try
        {
            action();
        }
        catch (const TXmlFileException& error)
        {
            return error.message;
        }
        return QString();
    };
    const QString name = QStringLiteral("a");
    for (const bool optional : {false, true})
    {
        QCOMPARE(message([&] { TXmlFile::Get_Node_Text(TXmlElement(), optional); }),
                 message([&] { TXmlFile::Get_Node_Text(QDomElement(), optional); }));
        QCOMPARE(message([&] { TXmlFile::Get_Attribute(TXmlElement(), name, optional); }),
                 message([&] { TXmlFile::Get_Attribute(QDomElement(), name, optional); }));
        QCOMPARE(message([&] { TXmlFile::Get_Child_Element(TXmlElement(), name, optional); }),
                 message([&] { TXmlFile::Get_Child_Element(QDomElement(), name, optional); }));
        QCOMPARE(message([&] { TXmlFile::Get_Next_Element(TXmlElement(), name, optional); }),
                 message([&] { TXmlFile::Get_Next_Element(QDomElement(), name, optional); }));
    }
    // The pairs above only compare the two forms with each other; this fixed text makes sure that
    // a null element really fails when optional is left at its default.
    QCOMPARE(message([&] { TXmlFile::Get_Child_Element(TXmlElement(), name); }),
             QStringLiteral("ERR:  Cannot get child from a NULL node"));
}

void TestXmlTree::openingOneFormEmptiesTheOther()
{
    // One TXmlFile serves all three opens, since the test is about what each open does to the form
    // left by the one before: tree, then DOM, then tree again.
    TXmlFile xml;
    xml.Read_Data("<Root><A>x</A></Root>", QStringLiteral("Root"), nullptr, true);
    QVERIFY(!xml.Root().Is_Null());
    QVERIFY(xml.root_element.isNull());
    QVERIFY(xml.Document().documentElement().isNull());

    xml.Open_Data("<Root><B>y</B></Root>", QStringLiteral("Root"), nullptr, true);
    QVERIFY(xml.Root().Is_Null());
    QCOMPARE(xml.Tree().Element_Count(), 0);
    QCOMPARE(TXmlFile::Get_Node_Text(xml.root_element.firstChildElement()), QStringLiteral("y"));

    xml.Read_Data("<Root><C>z</C></Root>", QStringLiteral("Root"), nullptr, true);
    QVERIFY(xml.root_element.isNull());
    QCOMPARE(TXmlFile::Get_Node_Text(TXmlFile::Get_Child_Element(xml.Root(), QStringLiteral("C"))),
             QStringLiteral("z"));
}

void TestXmlTree::failedReadKeepsTheTree()
{
    TXmlFile xml;
    xml.Read_Data("<Root><A>kept</A></Root>", QStringLiteral("Root"), nullptr, true);
    // The input ends inside A, so the read fails after it has already seen a valid start; none of
    // that may replace the kept document.
    QVERIFY_EXCEPTION_THROWN(xml.Read_Data("<Root><A>", QStringLiteral("Root"), nullptr, true),
                             TXmlFileException);
    QCOMPARE(TXmlFile::Get_Node_Text(TXmlFile::Get_Child_Element(xml.Root(), QStringLiteral("A"))),
             QStringLiteral("kept"));
}

void TestXmlTree::treeOfADocument()
{
    TXmlTree tree;
    QVERIFY(tree.Document_Element().Is_Null());
    TXmlReadError error;
    QVERIFY(tree.Read("<R><A>1</A><B/><A>2</A></R>", true, &error));
    // R, both A elements and B; texts are not counted.
    QCOMPARE(tree.Element_Count(), 4);
    const TXmlElement root = tree.Document_Element();
    const TXmlElement first = root.First_Child_Element(QStringLiteral("A"));
    // The name makes the search pass over B, which stands between the two A elements.
    const TXmlElement second = first.Next_Sibling_Element(QStringLiteral("A"));
    QCOMPARE(first.First_Text(), QStringLiteral("1"));
    QCOMPARE(second.First_Text(), QStringLiteral("2"));
    QVERIFY(first != second);
    // Without a name the next sibling of any name is taken. The comparison also shows that one
    // element reached by two routes compares equal.
    QCOMPARE(first.Next_Sibling_Element(), root.First_Child_Element(QStringLiteral("B")));
    QVERIFY(second.Next_Sibling_Element().Is_Null());
    QVERIFY(root.Next_Sibling_Element().Is_Null());

    // moved, the tree's elements stay valid
    TXmlTree moved(std::move(tree));
    // This element was taken before the move, so it cannot depend on the address of the TXmlTree
    // object it came from.
    QCOMPARE(second.First_Text(), QStringLiteral("2"));
    // A failed read leaves the four elements in place; only Clear empties the tree, and the
    // elements taken earlier are not used after it.
    QVERIFY(!moved.Read("<R>", true, &error));
    QCOMPARE(moved.Element_Count(), 4);
    moved.Clear();
    QVERIFY(moved.Document_Element().Is_Null());
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(TestXmlTree)
#include "tst_xmltree.moc"
