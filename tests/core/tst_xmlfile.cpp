/*
 * Checks how XML documents are built, saved, read back and refused, chiefly through TXmlFile. A
 * document is started with New_Document, filled with Create_Element, Append_Data and
 * Set_Attribute, and leaves through Save_Data or Save_File; it comes back through Open_Data or
 * Open_File as a DOM, or through Read_Data or Read_File as a lighter tree. Failures arrive as
 * TXmlFileException, whose message and code are compared with literal texts, so rewording a
 * message breaks tests here. Qt Test runs a slot once for each row that the slot of the same name
 * ending in _data supplies. The tests share one temporary folder, so their file names must not
 * clash.
 */
#include "testsupport.h"
#include "unprivileged.h"
#include "xmlfile.h"
#include "xmlwriter.h"

#include <QBuffer>
#include <QDir>
#include <QDomCDATASection>
#include <QDomComment>
#include <QDomProcessingInstruction>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextStream>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using TXmlAction = std::function<void(TXmlFile&)>;
// QVariant carries the test rows, and it can hold a type of ours only once that type is declared
// here. addColumn and QFETCH with TXmlAction or QDomDocument would not compile without these
// declarations.
Q_DECLARE_METATYPE(TXmlAction)
Q_DECLARE_METATYPE(QDomDocument)

namespace
{

bool Write_Bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray Read_Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Open_Data with the identification Root and no version.
QDomElement Open_Root(TXmlFile& xml, const QByteArray& data, bool namespace_processing = false)
{
    // A null version pointer switches the check for File_Version off, so test documents can be as
    // short as <Root/>. When parsing fails the exception passes straight through and nothing is
    // returned.
    xml.Open_Data(data, QStringLiteral("Root"), nullptr, namespace_processing);
    return xml.root_element;
}

struct stat Status(const QString& path)
{
    struct stat status;
    // The result of stat is not looked at. Zeroing first means a failed call gives st_mode 0, for
    // which S_ISFIFO and S_ISCHR are both false, so a test fails instead of judging random bytes.
    std::memset(&status, 0, sizeof status);
    ::stat(QFile::encodeName(path).constData(), &status);
    return status;
}

// An element with `count` attributes a0="0" a1="1" ...
QByteArray Attributes(int count, const QByteArray& prefix = "a")
{
    // piece by piece: `text += a + b` would make room for exactly a + b each time
    QByteArray text;
    // The blank comes before the attribute, so the result can follow an element name directly:
    // "<e" + Attributes(1) is <e a0="0". A count of 0 gives an empty text. The names differ by
    // their number, as an element may not hold the same attribute twice.
    for (int i = 0; i < count; ++i)
    {
        const QByteArray number = QByteArray::number(i);
        text.append(' ').append(prefix).append(number).append("=\"").append(number).append('"');
    }
    return text;
}

// What Qt's own serialiser writes for the document.
QByteArray Qt_Text(const QDomDocument& document, int indent)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QTextStream stream(&buffer);
    // EncodingFromDocument takes the encoding from the XML declaration in the document instead of
    // from the stream, which matches a writer that is given nothing but the document and the
    // indent.
    document.save(stream, indent, QDomNode::EncodingFromDocument);
    // The stream keeps text in a buffer of its own and is still alive at the return. Without the
    // flush the array could be returned with its end missing.
    stream.flush();
    return bytes;
}

} // namespace

// Slots run in the order of their declaration, and an _data slot runs before the first row of its
// test. One object serves the whole run, so whatever a test leaves in the folder or in
// process-wide settings is met by the tests after it.
class TestXmlFile : public QObject
{
    Q_OBJECT

private slots:
    void messages_data();
    void messages();
    void parseErrorPosition();
    void versionAttribute_data();
    void versionAttribute();
    void nodeText_data();
    void nodeText();
    void attributesAndNavigation();
    void numberFormatting_data();
    void numberFormatting();
    void indentedLayout();
    void compactLayout();
    void documentTypeVariant();
    void textRoundTrip_data();
    void textRoundTrip();
    void invalidElementNameIsNotAppended();
    void namesTooLongToReadAreNotWritten();
    void savedTextsReadTheSameThroughBothReaders_data();
    void savedTextsReadTheSameThroughBothReaders();
    void parseErrorsAreTheSameThroughBothReaders_data();
    void parseErrorsAreTheSameThroughBothReaders();
    void hostileDocuments_data();
    void hostileDocuments();
    void nestingAtTheLimitIsAccepted();
    void boundsAcceptWhatTheyAllow();
    void encodingErrorPosition_data();
    void encodingErrorPosition();
    void referencesBeyondTheBmp_data();
    void referencesBeyondTheBmp();
    void serialisationMatchesQt_data();
    void serialisationMatchesQt();
    void attributeOrderIsFixed();
    void longEscapedTextRoundTrips();
    void openRefusesOtherKinds_data();
    void openRefusesOtherKinds();
    void saveRefusesOtherKinds_data();
    void saveRefusesOtherKinds();
    void saveKeepsModeAndGroup();
    void utf16DocumentsAreBoundedToo();
    void failedOpenKeepsTheDocument();
    void saveFileWritesWhatSaveDataGives();
    void saveFailingPartWayKeepsTheOldFile();
    void saveOverReadOnlyFileKeepsIt();
    void saveIntoUnusableFolder();
    void saveDataRequiresTarget();

private:
    // Created with the test object and removed with everything in it when the object goes. Tests
    // that take write permission from a folder inside it must give it back, or the removal fails.
    QTemporaryDir folder;
};

// A row holds something to do, the text expected from the exception, its code, and whether that
// text is complete. The files made here must outlast this function, because the actions run later,
// in messages().
void TestXmlFile::messages_data()
{
    QTest::addColumn<TXmlAction>("action");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("code");
    // false: the message ends with a library text, so only its beginning is fixed
    QTest::addColumn<bool>("exact");

    // This name is never created, which makes the first row a read of a file that does not exist.
    const QString missing = folder.filePath(QStringLiteral("missing.xml"));
    const QString directory = folder.filePath(QStringLiteral("a_folder.xml"));
    QDir().mkpath(directory);
    const QString malformed = folder.filePath(QStringLiteral("malformed.xml"));
    Write_Bytes(malformed, "<Root>\n<a>\n</b>\n</Root>\n");
    // The three children are chosen for what they lack: <b/> has no text and no children, and n:c
    // is last, so it has no next sibling. Its prefix also shows whether a message uses the full
    // name, n:c, or the local name, c.
    const QByteArray doc = "<Root><a>x</a><b/><n:c xmlns:n=\"urn:x\">y</n:c></Root>";

    // Actions capture their paths by value. They run after this function has returned, when a
    // reference to a local variable would point to nothing.
    QTest::newRow("open: file not readable")
        << TXmlAction(
               [missing](TXmlFile& xml)
               {
                   xml.file_name = missing;
                   xml.Open_File(QStringLiteral("Root"), nullptr, false);
               })
        << QStringLiteral("ERR:  Cannot open file '%1' for reading.").arg(missing) << 0 << true;
    // A folder exists, so it gets past the check that refuses the missing file above and fails at
    // the next step. That message goes on with a reason, so its end is left open here. Both rows
    // carry code 0, unlike the errors in the content of a document, which carry 1.
    QTest::newRow("open: opening fails")
        << TXmlAction(
               [directory](TXmlFile& xml)
               {
                   xml.file_name = directory;
                   xml.Open_File(QStringLiteral("Root"), nullptr, false);
               })
        << QStringLiteral("ERR:  Cannot open file: '%1'.  Reason: ").arg(directory) << 0 << false;
    QTest::newRow("open file: parse error")
        << TXmlAction(
               [malformed](TXmlFile& xml)
               {
                   xml.file_name = malformed;
                   xml.Open_File(QStringLiteral("Root"), nullptr, false);
               })
        << QStringLiteral("ERR:  Reference file XML parse error at line 3 column ") << 1 << false;
    QTest::newRow("open data: parse error")
        << TXmlAction([](TXmlFile& xml) { Open_Root(xml, "<Root>\n<a>\n</b>\n</Root>\n"); })
        << QStringLiteral("ERR:  Reference data XML parse error at line 3 column ") << 1 << false;
    QTest::newRow("open: identification differs")
        << TXmlAction([](TXmlFile& xml) { Open_Root(xml, "<Other/>"); })
        << QStringLiteral("ERR:  Identification 'Root' does not match 'Other'") << 1 << true;
    QTest::newRow("open: identification is case-sensitive")
        << TXmlAction([](TXmlFile& xml) { Open_Root(xml, "<root/>"); })
        << QStringLiteral("ERR:  Identification 'Root' does not match 'root'") << 1 << true;
    // The same document is accepted when no version is asked for. The pointer alone makes the
    // attribute compulsory.
    QTest::newRow("open: version wanted, attribute absent")
        << TXmlAction(
               [](TXmlFile& xml)
               {
                   int version = 9;
                   xml.Open_Data("<Root/>", QStringLiteral("Root"), &version, false);
               })
        << QStringLiteral("ERR:  The 'File_Version' attribute is missing.") << 1 << true;

    QTest::newRow("node text: null node")
        << TXmlAction([](TXmlFile&) { TXmlFile::Get_Node_Text(QDomElement()); })
        << QStringLiteral("ERR:  Cannot read data from a NULL node") << 1 << true;
    QTest::newRow("node text: missing, element form names the tag")
        << TXmlAction(
               [doc](TXmlFile& xml) {
                   TXmlFile::Get_Node_Text(
                       Open_Root(xml, doc).firstChildElement(QStringLiteral("b")));
               })
        << QStringLiteral("ERR:  Node Text for 'b' is not optional.") << 1 << true;
    // The declared type of the variable picks the overload: a const QDomNode reaches the node
    // form, while the QDomElement of the row above reaches the element form. Writing auto here
    // would test the element form twice.
    QTest::newRow("node text: missing, node form names the local name")
        << TXmlAction(
               [doc](TXmlFile& xml)
               {
                   const QDomNode node =
                       Open_Root(xml, doc, true).firstChildElement(QStringLiteral("b"));
                   TXmlFile::Get_Node_Text(node);
               })
        << QStringLiteral("ERR:  Node Text for 'b' is not optional.") << 1 << true;
    // The node form reports the local name, and the DOM fills that in only when namespaces are
    // processed. Opened without them, the same <b/> is reported with an empty name.
    QTest::newRow("node text: node form without namespace processing shows no name")
        << TXmlAction(
               [doc](TXmlFile& xml)
               {
                   const QDomNode node = Open_Root(xml, doc).firstChildElement(QStringLiteral("b"));
                   TXmlFile::Get_Node_Text(node);
               })
        << QStringLiteral("ERR:  Node Text for '' is not optional.") << 1 << true;

    QTest::newRow("attribute: null node")
        << TXmlAction([](TXmlFile&)
                      { TXmlFile::Get_Attribute(QDomElement(), QStringLiteral("a")); })
        << QStringLiteral("ERR:  Cannot read attribute from a NULL node") << 1 << true;
    QTest::newRow("attribute: null node, node form")
        << TXmlAction([](TXmlFile&) { TXmlFile::Get_Attribute(QDomNode(), QStringLiteral("a")); })
        << QStringLiteral("ERR:  Cannot read attribute from a NULL node") << 1 << true;
    QTest::newRow("attribute: absent")
        << TXmlAction([doc](TXmlFile& xml)
                      { TXmlFile::Get_Attribute(Open_Root(xml, doc), QStringLiteral("size")); })
        << QStringLiteral("ERR:  Node attribute 'size' missing and not optional.") << 1 << true;
    QTest::newRow("attribute: absent, node form on a node without attributes")
        << TXmlAction(
               [doc](TXmlFile& xml)
               {
                   const QDomNode node = Open_Root(xml, doc);
                   TXmlFile::Get_Attribute(node, QStringLiteral("size"));
               })
        << QStringLiteral("ERR:  Node attribute 'size' missing and not optional.") << 1 << true;

    QTest::newRow("child: null node")
        << TXmlAction([](TXmlFile&)
                      { TXmlFile::Get_Child_Element(QDomElement(), QStringLiteral("a")); })
        << QStringLiteral("ERR:  Cannot get child from a NULL node") << 1 << true;
    QTest::newRow("child: missing, element form")
        << TXmlAction([doc](TXmlFile& xml)
                      { TXmlFile::Get_Child_Element(Open_Root(xml, doc), QStringLiteral("Item")); })
        << QStringLiteral("ERR:  Node 'Item' is missing from node 'Root' and not optional.") << 1
        << true;
    // This message uses the full node name, 'n:c', whereas the one for a missing next node further
    // down uses the local name, 'c', for the same element. Both texts are fixed here, so the two
    // forms cannot be merged unnoticed.
    QTest::newRow("child: missing, node form names the node name")
        << TXmlAction(
               [doc](TXmlFile& xml)
               {
                   const QDomNode node = Open_Root(xml, doc, true).lastChild();
                   TXmlFile::Get_Child_Element(node, QStringLiteral("Item"));
               })
        << QStringLiteral("ERR:  Node 'Item' is missing from node 'n:c' and not optional.") << 1
        << true;
    QTest::newRow("next element: null node")
        << TXmlAction([](TXmlFile&)
                      { TXmlFile::Get_Next_Element(QDomElement(), QStringLiteral("a")); })
        << QStringLiteral("ERR:  Cannot get sibling from a NULL node") << 1 << true;
    // The siblings after <a> are b and n:c, so none matches. The message names first the wanted
    // element and then the starting one, and both happen to be 'a'.
    QTest::newRow("next element: missing")
        << TXmlAction(
               [doc](TXmlFile& xml)
               {
                   const QDomElement a = Open_Root(xml, doc).firstChildElement(QStringLiteral("a"));
                   TXmlFile::Get_Next_Element(a, QStringLiteral("a"));
               })
        << QStringLiteral("ERR:  Node 'a' is missing from node 'a' and not optional.") << 1 << true;
    QTest::newRow("first node: none, element form")
        << TXmlAction(
               [doc](TXmlFile& xml) {
                   TXmlFile::Get_First_Node(
                       Open_Root(xml, doc).firstChildElement(QStringLiteral("b")));
               })
        << QStringLiteral("ERR:  Parent 'b' does not have nodes and they are not optional.") << 1
        << true;
    QTest::newRow("first node: none, node form")
        << TXmlAction(
               [doc](TXmlFile& xml)
               {
                   const QDomNode node =
                       Open_Root(xml, doc, true).firstChildElement(QStringLiteral("b"));
                   TXmlFile::Get_First_Node(node);
               })
        << QStringLiteral("ERR:  Parent 'b' does not have nodes and they are not optional.") << 1
        << true;
    QTest::newRow("next node: none")
        << TXmlAction([doc](TXmlFile& xml)
                      { TXmlFile::Get_Next_Node(Open_Root(xml, doc, true).lastChild()); })
        << QStringLiteral("ERR:  Node 'c' does not have siblings and they are not optional.") << 1
        << true;

    QTest::newRow("create element: null parent")
        << TXmlAction([](TXmlFile& xml) { xml.Create_Element(QDomElement(), QStringLiteral("a")); })
        << QStringLiteral("ERR:  Cannot create node from a NULL node") << 1 << true;
    // New_Document comes first so that the parent is a real element. With a null parent the row
    // above shows that a different message is given.
    QTest::newRow("create element: empty name")
        << TXmlAction(
               [](TXmlFile& xml)
               {
                   xml.New_Document(QStringLiteral("Root"), 1);
                   xml.Create_Element(xml.root_element, QString());
               })
        << QStringLiteral("ERR:  Cannot create an unnamed node") << 1 << true;
    QTest::newRow("append data: null node")
        << TXmlAction([](TXmlFile& xml) { xml.Append_Data(QDomElement(), QStringLiteral("x")); })
        << QStringLiteral("ERR:  Cannot append data to a NULL node") << 1 << true;
    // XML 1.0 has no way to hold U+0001, not even as a reference, so the text has to be refused
    // when it is appended and not when the file is read again. In the literal the escape ends at
    // z, which is no hexadecimal digit.
    QTest::newRow("append data: character XML cannot hold")
        << TXmlAction(
               [](TXmlFile& xml)
               {
                   xml.New_Document(QStringLiteral("Root"), 1);
                   const QDomElement name =
                       xml.Create_Element(xml.root_element, QStringLiteral("Name"));
                   xml.Append_Data(name, QStringLiteral("a\x01z"));
               })
        << QStringLiteral("ERR:  Cannot write node 'Name' with data 'a\x01z'") << 1 << true;
    // Half of a surrogate pair is no character and has no form in UTF-8. The message still repeats
    // the text as it was given.
    QTest::newRow("append data: lone surrogate")
        << TXmlAction(
               [](TXmlFile& xml)
               {
                   xml.New_Document(QStringLiteral("Root"), 1);
                   const QDomElement name =
                       xml.Create_Element(xml.root_element, QStringLiteral("Name"));
                   xml.Append_Data(name, QString(QChar(0xD800)));
               })
        << QStringLiteral("ERR:  Cannot write node 'Name' with data '%1'").arg(QChar(0xD800)) << 1
        << true;
    // A carriage return among other characters is accepted, and so are blanks without one, as the
    // rows of textRoundTrip show. The two together, with nothing else in the text, are refused.
    QTest::newRow("append data: blanks with a carriage return")
        << TXmlAction(
               [](TXmlFile& xml)
               {
                   xml.New_Document(QStringLiteral("Root"), 1);
                   const QDomElement name =
                       xml.Create_Element(xml.root_element, QStringLiteral("Name"));
                   xml.Append_Data(name, QStringLiteral(" \r"));
               })
        << QStringLiteral("ERR:  Cannot write node 'Name' with data ' \r'") << 1 << true;
    QTest::newRow("set attribute: empty name")
        << TXmlAction(
               [](TXmlFile& xml)
               {
                   xml.New_Document(QStringLiteral("Root"), 1);
                   xml.Set_Attribute(xml.root_element, QString(), QStringLiteral("x"));
               })
        << QStringLiteral("ERR:  Cannot create an unnamed attribute") << 1 << true;
    QTest::newRow("set attribute: value XML cannot hold")
        << TXmlAction(
               [](TXmlFile& xml)
               {
                   xml.New_Document(QStringLiteral("Root"), 1);
                   xml.Set_Attribute(xml.root_element, QStringLiteral("a"),
                                     QStringLiteral("x\x02"));
               })
        << QStringLiteral("ERR:  Cannot write attribute 'a' with data 'x\x02'") << 1 << true;
    // The name begins with a digit and contains a blank, and XML allows neither. The value is
    // passed as an integer, and the message shows it already turned into text.
    QTest::newRow("set attribute: invalid name")
        << TXmlAction(
               [](TXmlFile& xml)
               {
                   xml.New_Document(QStringLiteral("Root"), 1);
                   xml.Set_Attribute(xml.root_element, QStringLiteral("1 a"), 2);
               })
        << QStringLiteral("ERR:  Cannot write attribute '1 a' with data '2'") << 1 << true;

    // A path below a regular file cannot be opened by any user, root included, so this row gives
    // the same result whatever rights the tests run with.
    const QString under_file = malformed + QStringLiteral("/new.xml");
    QTest::newRow("save: opening for writing fails")
        << TXmlAction(
               [under_file](TXmlFile& xml)
               {
                   xml.New_Document(QStringLiteral("Root"), 1);
                   xml.file_name = under_file;
                   xml.Save_File(false);
               })
        << QStringLiteral("ERR:  Cannot write file '%1'.  Reason: ").arg(under_file) << 1 << false;
}

void TestXmlFile::messages()
{
    QFETCH(TXmlAction, action);
    QFETCH(QString, message);
    QFETCH(int, code);
    QFETCH(bool, exact);

    TXmlFile xml;
    try
    {
        action(xml);
        // QFAIL reports and returns from the function; it throws nothing, so the handler below
        // does not swallow it. An exception of another type is not caught here either and fails
        // the test.
        QFAIL("no exception thrown");
    }
    catch (const TXmlFileException& error)
    {
        // For an open-ended message the size is compared too. A text that stops right after
        // "Reason: " would pass startsWith while telling the user nothing.
        if (exact)
            QCOMPARE(error.message, message);
        else
            QVERIFY2(error.message.startsWith(message) && error.message.size() > message.size(),
                     qPrintable(error.message));
        QCOMPARE(error.code, code);
    }
}

void TestXmlFile::parseErrorPosition()
{
    // line, column and parser text all reach the message
    TXmlFile xml;
    try
    {
        Open_Root(xml, "<Root>\n  <a>\n  </b>\n</Root>\n");
        QFAIL("no exception thrown");
    }
    catch (const TXmlFileException& error)
    {
        const QRegularExpression pattern(
            QStringLiteral("^ERR:  Reference data XML parse error at line 3 column (\\d+): (.+)$"));
        const QRegularExpressionMatch match = pattern.match(error.message);
        QVERIFY2(match.hasMatch(), qPrintable(error.message));
        // The column is checked against a lower bound because the parser decides where it stops.
        // The wrong tag is indented by two blanks, and "  </" alone takes four columns, so the
        // mismatch cannot be known any earlier.
        QVERIFY(match.captured(1).toInt() >= 4);
    }
}

// Text that is no integer gives version 0 and is not an error, so callers cannot tell "abc" from a
// written 0. A negative number passes through unchanged.
void TestXmlFile::versionAttribute_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("version");
    QTest::newRow("3") << QByteArray("<Root File_Version=\"3\"/>") << 3;
    QTest::newRow("not a number") << QByteArray("<Root File_Version=\"abc\"/>") << 0;
    QTest::newRow("empty") << QByteArray("<Root File_Version=\"\"/>") << 0;
    QTest::newRow("negative") << QByteArray("<Root File_Version=\"-2\"/>") << -2;
    // 99999999999 is above 2147483647, the largest 32-bit int. It counts as no number, so the
    // result is 0 and not a wrapped value.
    QTest::newRow("too large") << QByteArray("<Root File_Version=\"99999999999\"/>") << 0;
}

void TestXmlFile::versionAttribute()
{
    QFETCH(QByteArray, data);
    QFETCH(int, version);
    TXmlFile xml;
    // No row expects 77, so a version that was never stored would show up in the comparison.
    int found = 77;
    xml.Open_Data(data, QStringLiteral("Root"), &found, true);
    QCOMPARE(found, version);
    QCOMPARE(xml.Identification(), QStringLiteral("Root"));

    // without a version pointer a missing attribute is no failure
    TXmlFile other;
    other.Open_Data("<Root/>", QStringLiteral("Root"), nullptr, true);
    QCOMPARE(other.root_element.tagName(), QStringLiteral("Root"));
}

// The text of a node is what its first child holds, provided that child is text or CDATA. In
// x<!--c-->y the result is x, and when the comment or an element comes first the y behind it is
// not looked for.
void TestXmlFile::nodeText_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty element tag") << QByteArray("<v/>") << false << QString();
    QTest::newRow("separate end tag") << QByteArray("<v></v>") << false << QString();
    QTest::newRow("text, comment, text")
        << QByteArray("<v>x<!--c-->y</v>") << true << QStringLiteral("x");
    QTest::newRow("comment first") << QByteArray("<v><!--c-->y</v>") << false << QString();
    QTest::newRow("element first") << QByteArray("<v><e/>y</v>") << false << QString();
    QTest::newRow("escaped markup")
        << QByteArray("<v>a &amp; b &lt; c</v>") << true << QStringLiteral("a & b < c");
    QTest::newRow("CDATA section")
        << QByteArray("<v><![CDATA[ <b> ]]></v>") << true << QStringLiteral(" <b> ");
    // Plain blanks between tags are dropped on reading, so this counts as no text. The CDATA row
    // above keeps its outer blanks. textRoundTrip demands that blanks which were appended come
    // back, so the writer has to store them in some form other than bare blanks.
    QTest::newRow("blanks only") << QByteArray("<v>   </v>") << false << QString();
}

void TestXmlFile::nodeText()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, found);
    QFETCH(QString, text);

    TXmlFile xml;
    const QDomElement v =
        Open_Root(xml, "<Root>" + content + "</Root>").firstChildElement(QStringLiteral("v"));
    // With the optional flag set, a missing text gives an empty string in the element form and in
    // the node form alike.
    QCOMPARE(TXmlFile::Get_Node_Text(v, true), text);
    QCOMPARE(TXmlFile::Get_Node_Text(QDomNode(v), true), text);
    bool threw = false;
    try
    {
        QCOMPARE(TXmlFile::Get_Node_Text(v, false), text);
    }
    catch (const TXmlFileException&)
    {
        threw = true;
    }
    // Without the flag, the call throws exactly in those rows that have no text. The variable is
    // needed because a comparison inside the handler would not notice a missing exception.
    QCOMPARE(threw, !found);
}

void TestXmlFile::attributesAndNavigation()
{
    TXmlFile xml;
    // The root has five children: a comment, Item, Other, Item and the text t. The elements are
    // spread out so that a search by name has something to step over.
    const QDomElement root = Open_Root(
        xml, "<Root a=\"1\" e=\"\"><!--c--><Item n=\"1\"/><Other/><Item n=\"2\"/>t</Root>");

    QCOMPARE(TXmlFile::Get_Attribute(root, QStringLiteral("a")), QStringLiteral("1"));
    QCOMPARE(TXmlFile::Get_Attribute(QDomNode(root), QStringLiteral("a")), QStringLiteral("1"));
    // present but empty is not missing
    QCOMPARE(TXmlFile::Get_Attribute(root, QStringLiteral("e")), QString());
    QCOMPARE(TXmlFile::Get_Attribute(QDomNode(root), QStringLiteral("e")), QString());
    QCOMPARE(TXmlFile::Get_Attribute(root, QStringLiteral("z"), true), QString());
    QCOMPARE(TXmlFile::Get_Attribute(QDomNode(root), QStringLiteral("z"), true), QString());

    const QDomElement first = TXmlFile::Get_Child_Element(root, QStringLiteral("Item"));
    QCOMPARE(first.attribute(QStringLiteral("n")), QStringLiteral("1"));
    // The search goes past <Other/> to the second Item. Asked once more from there, nothing is
    // left, and the optional flag turns what would be an exception into a null element.
    const QDomElement second = TXmlFile::Get_Next_Element(first, QStringLiteral("Item"));
    QCOMPARE(second.attribute(QStringLiteral("n")), QStringLiteral("2"));
    QVERIFY(TXmlFile::Get_Next_Element(second, QStringLiteral("Item"), true).isNull());
    QVERIFY(TXmlFile::Get_Child_Element(root, QStringLiteral("None"), true).isNull());
    QVERIFY(TXmlFile::Get_Child_Element(QDomNode(root), QStringLiteral("None"), true).isNull());

    QDomNode node = TXmlFile::Get_First_Node(root);
    QVERIFY(node.isComment());
    int count = 1;
    // Unlike the search for elements, this walk stops at nodes of every kind. The count starts at
    // 1 for the comment already fetched, and four more steps reach Item, Other, Item and the text,
    // which makes 5.
    while (!(node = TXmlFile::Get_Next_Node(node, true)).isNull())
        ++count;
    QCOMPARE(count, 5);
    // a null start node has no children and no siblings, and is no failure
    QVERIFY(TXmlFile::Get_First_Node(QDomNode(), true).isNull());
    QVERIFY(TXmlFile::Get_Next_Node(QDomNode(), true).isNull());
}

// The precision is the number of digits after the point, zeros included: 2.5 at 3 gives 2.500, and
// a value too small for the digits gives 0.000000 instead of an exponent. At precision 0 the point
// goes as well.
void TestXmlFile::numberFormatting_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("precision");
    QTest::addColumn<QString>("text");
    QTest::newRow("2.5 at 3") << 2.5 << 3 << QStringLiteral("2.500");
    QTest::newRow("0.0115 at 2") << 0.0115 << 2 << QStringLiteral("0.01");
    QTest::newRow("-3 at 3") << -3.0 << 3 << QStringLiteral("-3.000");
    QTest::newRow("no grouping") << 1234567.25 << 2 << QStringLiteral("1234567.25");
    QTest::newRow("tiny at 6") << 0.0000004 << 6 << QStringLiteral("0.000000");
    QTest::newRow("0 decimals") << 2.4 << 0 << QStringLiteral("2");
}

void TestXmlFile::numberFormatting()
{
    QFETCH(double, value);
    QFETCH(int, precision);
    QFETCH(QString, text);

    // a user locale with ',' decimals and '.' grouping must not show through
    const QLocale previous;
    // In this locale 1234567.25 would read 1.234.567,25, which other programs could not parse as a
    // number. The default locale belongs to the whole process, so it is put back below before the
    // first comparison; a failing QCOMPARE returns at once and would leave it set for later tests.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TXmlFile xml;
    xml.New_Document(QStringLiteral("Root"), 1);
    const QDomElement element = xml.Create_Element(xml.root_element, QStringLiteral("v"));
    xml.Append_Data(element, value, precision);
    xml.Set_Attribute(element, QStringLiteral("a"), value, precision);
    xml.Set_Attribute(element, QStringLiteral("i"), -1234567);
    const QDomElement integer = xml.Create_Element(xml.root_element, QStringLiteral("i"));
    xml.Append_Data(integer, -1234567);
    QLocale::setDefault(previous);

    QCOMPARE(TXmlFile::Get_Node_Text(element), text);
    QCOMPARE(element.attribute(QStringLiteral("a")), text);
    QCOMPARE(element.attribute(QStringLiteral("i")), QStringLiteral("-1234567"));
    QCOMPARE(TXmlFile::Get_Node_Text(integer), QStringLiteral("-1234567"));
}

void TestXmlFile::indentedLayout()
{
    TXmlFile xml;
    xml.New_Document(QStringLiteral("Root"), 3);
    const QDomElement a = xml.Create_Element(xml.root_element, QStringLiteral("A"));
    xml.Append_Data(xml.Create_Element(a, QStringLiteral("B")), 2.5, 3);
    xml.Create_Element(a, QStringLiteral("C"));
    xml.Append_Data(xml.Create_Element(a, QStringLiteral("D")), 7);
    const QDomElement e =
        xml.Create_Element(xml.Create_Element(a, QStringLiteral("E")), QStringLiteral("F"));
    // In element text < and & are escaped, while the double quotes stay as they are, as the
    // expected lines show.
    xml.Append_Data(e, QStringLiteral("x < y & \"z\""));

    // A level is indented by four blanks. An element that holds text stays on one line, since a
    // break inside it would become part of the text, and an element without content is written as
    // <C/>.
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                "<Root File_Version=\"3\">\n"
                                "    <A>\n"
                                "        <B>2.500</B>\n"
                                "        <C/>\n"
                                "        <D>7</D>\n"
                                "        <E>\n"
                                "            <F>x &lt; y &amp; \"z\"</F>\n"
                                "        </E>\n"
                                "    </A>\n"
                                "</Root>\n";
    // The array starts with other content to show that Save_Data replaces what it is given and
    // does not append to it.
    QByteArray data("left over");
    xml.Save_Data(&data, false);
    QCOMPARE(data, expected);
}

void TestXmlFile::compactLayout()
{
    TXmlFile xml;
    xml.New_Document(QStringLiteral("Root"), 2);
    const QDomElement a = xml.Create_Element(xml.root_element, QStringLiteral("A"));
    // The compact form drops line feeds inside texts too, so it does not give this text back:
    // "line one\nline two" becomes "line oneline two". Texts whose line breaks matter need the
    // indented form.
    xml.Append_Data(a, QStringLiteral("line one\nline two\r\n"));
    xml.Create_Element(xml.root_element, QStringLiteral("B"));

    QByteArray data;
    xml.Save_Data(&data, true);
    QVERIFY(!data.contains('\n'));
    QVERIFY(!data.contains('\r'));
    // the carriage return is written as a character reference, which stays
    QCOMPARE(data, QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><Root File_Version=\"2\">"
                              "<A>line oneline two&#xd;</A><B/></Root>"));

    xml.file_name = folder.filePath(QStringLiteral("compact.xml"));
    xml.Save_File(true);
    QCOMPARE(Read_Bytes(xml.file_name), data);
}

void TestXmlFile::documentTypeVariant()
{
    TXmlFile xml;
    // The form with a document type writes <!DOCTYPE Kind> and no XML declaration. The file
    // therefore names no encoding, and the é is still written as the two UTF-8 bytes C3 A9, the
    // encoding XML assumes by default.
    xml.New_Document(QStringLiteral("Kind"), QStringLiteral("Root"), 5);
    xml.Append_Data(xml.Create_Element(xml.root_element, QStringLiteral("A")), QStringLiteral("é"));
    QByteArray data;
    xml.Save_Data(&data, false);
    QCOMPARE(data, QByteArray("<!DOCTYPE Kind>\n<Root File_Version=\"5\">\n    <A>\xc3\xa9</A>\n"
                              "</Root>\n"));

    TXmlFile reader;
    int version = 0;
    reader.Open_Data(data, QStringLiteral("Root"), &version, true);
    QCOMPARE(version, 5);
    QCOMPARE(reader.Document_Type(), QStringLiteral("Kind"));

    // Clear must empty the document and root_element together. A root left set would keep pointing
    // into a tree the object no longer holds.
    reader.Clear();
    QVERIFY(reader.Document().documentElement().isNull());
    QVERIFY(reader.root_element.isNull());
}

// The texts are those that change easily on the way: markup that needs escaping, text that already
// looks escaped, blanks at the ends, and carriage returns, which an XML reader turns into line
// feeds unless they are written as references.
void TestXmlFile::textRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("markup") << QStringLiteral("a & b < c > d ]]> e");
    QTest::newRow("quotes") << QStringLiteral("'single' \"double\"");
    // The ampersands must be escaped again on writing. If &amp; were written as it stands, the
    // reader would give back a bare &.
    QTest::newRow("entity lookalike") << QStringLiteral("&amp; &#x41; &lt;");
    QTest::newRow("non-Latin-1") << QStringLiteral("Längenmaß Ω 長さ ДЛИНА");
    QTest::newRow("beyond the BMP") << QString::fromUtf8("gauge \xf0\x9f\x93\x8f \xf0\x90\x80\x80");
    QTest::newRow("outer blanks") << QStringLiteral("  padded\t ");
    QTest::newRow("line breaks") << QStringLiteral("one\ntwo\r\nthree\rfour");
    QTest::newRow("one blank") << QStringLiteral(" ");
    QTest::newRow("blanks only") << QStringLiteral(" \t\n ");
    QTest::newRow("carriage return among text") << QStringLiteral("\r\rx\r");
    // Three characters repeated 30000 times make 90000, two thirds of which need escaping, so the
    // text comes back in many parts that have to be joined.
    QTest::newRow("very long") << QStringLiteral("x&<").repeated(30000);
}

void TestXmlFile::textRoundTrip()
{
    QFETCH(QString, text);

    TXmlFile writer;
    writer.New_Document(QStringLiteral("Root"), 1);
    // The same text goes into an element and an attribute because the rules differ: an attribute
    // value also needs its quotes and line breaks protected, as a reader turns bare line breaks in
    // attributes into blanks.
    writer.Append_Data(writer.Create_Element(writer.root_element, QStringLiteral("v")), text);
    writer.Set_Attribute(writer.root_element, QStringLiteral("a"), text);
    QByteArray data;
    writer.Save_Data(&data, false);

    TXmlFile reader;
    const QDomElement root = Open_Root(reader, data, true);
    QCOMPARE(TXmlFile::Get_Node_Text(TXmlFile::Get_Child_Element(root, QStringLiteral("v"))), text);
    QCOMPARE(TXmlFile::Get_Attribute(root, QStringLiteral("a")), text);

    // and once more, through a file
    writer.file_name = folder.filePath(QStringLiteral("round_trip.xml"));
    // Saving a second time from the same object must give the same bytes, so the first save may
    // not have altered the document.
    writer.Save_File(false);
    QCOMPARE(Read_Bytes(writer.file_name), data);
}

void TestXmlFile::invalidElementNameIsNotAppended()
{
    TXmlFile xml;
    xml.New_Document(QStringLiteral("Root"), 1);
    // An invalid name gives a null element and no exception, whereas an empty name throws. The
    // caller must check the result or, as shown below, get the exception from the next
    // Append_Data.
    const QDomElement bad = xml.Create_Element(xml.root_element, QStringLiteral("1 bad"));
    QVERIFY(bad.isNull());
    QVERIFY(xml.root_element.firstChild().isNull());
    // and data cannot be hung on it
    QVERIFY_EXCEPTION_THROWN(xml.Append_Data(bad, QStringLiteral("x")), TXmlFileException);
}

void TestXmlFile::namesTooLongToReadAreNotWritten()
{
    // The two names differ by one character and lie on either side of the limit. The writer keeps
    // the limit that the readers enforce, so a file that was saved can be opened again.
    const QString longest(Xml_Maximum_Name_Length, QLatin1Char('n'));
    const QString too_long = longest + QLatin1Char('n');
    TXmlFile xml;
    xml.New_Document(QStringLiteral("Root"), 1);
    QVERIFY(xml.Create_Element(xml.root_element, too_long).isNull());
    QVERIFY(xml.root_element.firstChild().isNull());
    // Set_Attribute returns no element that could be null, so here a name beyond the limit is
    // reported by an exception.
    QVERIFY_EXCEPTION_THROWN(xml.Set_Attribute(xml.root_element, too_long, 1), TXmlFileException);

    // at the limit, both are written and read back
    xml.Append_Data(xml.Create_Element(xml.root_element, longest), QStringLiteral("x"));
    xml.Set_Attribute(xml.root_element, longest, 2);
    QByteArray data;
    xml.Save_Data(&data, false);
    // The file goes through both ways of reading, Open_Data into the DOM and Read_Data into the
    // tree. A name of exactly the longest length must pass each of them.
    TXmlFile dom;
    const QDomElement root = Open_Root(dom, data, true);
    QCOMPARE(TXmlFile::Get_Node_Text(TXmlFile::Get_Child_Element(root, longest)),
             QStringLiteral("x"));
    QCOMPARE(TXmlFile::Get_Attribute(root, longest), QStringLiteral("2"));
    TXmlFile tree;
    tree.Read_Data(data, QStringLiteral("Root"), nullptr, true);
    QCOMPARE(TXmlFile::Get_Node_Text(TXmlFile::Get_Child_Element(tree.Root(), longest)),
             QStringLiteral("x"));
}

void TestXmlFile::savedTextsReadTheSameThroughBothReaders_data()
{
    // A budget's names are texts; these reach the reader of simple documents
    // (which takes the file as it is saved) and the general reader (which
    // takes it once it holds a comment, and which the DOM always uses).
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("comment");
    const QString bom(QChar(0xFEFF));
    // U+FEFF at the very start of a file marks the byte order and is dropped there, but inside a
    // text it is a character like any other. The places chosen are those where a reader may start
    // a new piece of text, such as right after an entity, and take the character for a mark again.
    const std::pair<const char*, QString> texts[] = {
        {"U+FEFF first", bom + QStringLiteral("Gauge block")},
        {"U+FEFF after an entity", QStringLiteral("R&") + bom + QStringLiteral("D")},
        {"U+FEFF after a non-ASCII character", QStringLiteral("\u00b5") + bom + bom},
        {"U+FEFF alone", bom},
        {"a name of 100 000 characters", QString(100000, QLatin1Char('L')) + bom},
    };
    // The five texts give ten rows: one with the file as it was saved, and one with a comment
    // added to it.
    for (const auto& text : texts)
    {
        QTest::newRow(text.first) << text.second << false;
        QTest::newRow(qPrintable(QLatin1String(text.first) + QLatin1String(", with a comment")))
            << text.second << true;
    }
}

void TestXmlFile::savedTextsReadTheSameThroughBothReaders()
{
    QFETCH(QString, text);
    QFETCH(bool, comment);
    const QString identification = QStringLiteral("Strovel_Data");
    const QString path = folder.filePath(QStringLiteral("names.strovel"));
    {
        TXmlFile writer;
        writer.New_Document(identification, 3);
        const QDomElement component = writer.Create_Element(
            writer.Create_Element(writer.root_element, QStringLiteral("Components")),
            QStringLiteral("Component"));
        writer.Append_Data(writer.Create_Element(component, QStringLiteral("Name")), text);
        writer.Set_Attribute(component, QStringLiteral("Label"), text);
        writer.file_name = path;
        writer.Save_File(false);
    }
    if (comment)
    {
        QByteArray data = Read_Bytes(path);
        const int at = data.indexOf("<Components>");
        QVERIFY(at > 0);
        // The indentation already in front of <Components> now stands before the comment, and the
        // inserted line break and four blanks indent the element again. The check above matters
        // because indexOf gives -1 when the text is not found.
        data.insert(at, "<!-- checked by hand -->\n    ");
        QVERIFY(Write_Bytes(path, data));
    }

    int version = 0;
    TXmlFile tree;
    tree.file_name = path;
    // One file is read in both ways and all four texts are compared with the original, not with
    // each other, so a mistake common to both readers shows as well.
    tree.Read_File(identification, &version, true);
    const TXmlElement tree_component = TXmlFile::Get_Child_Element(
        TXmlFile::Get_Child_Element(tree.Root(), QStringLiteral("Components")),
        QStringLiteral("Component"));
    TXmlFile dom;
    dom.file_name = path;
    dom.Open_File(identification, &version, true);
    const QDomElement dom_component = TXmlFile::Get_Child_Element(
        TXmlFile::Get_Child_Element(dom.root_element, QStringLiteral("Components")),
        QStringLiteral("Component"));

    // optional: a text that lost its only character is compared, not thrown
    QCOMPARE(TXmlFile::Get_Node_Text(
                 TXmlFile::Get_Child_Element(tree_component, QStringLiteral("Name")), true),
             text);
    QCOMPARE(TXmlFile::Get_Node_Text(
                 TXmlFile::Get_Child_Element(dom_component, QStringLiteral("Name")), true),
             text);
    QCOMPARE(TXmlFile::Get_Attribute(tree_component, QStringLiteral("Label")), text);
    QCOMPARE(TXmlFile::Get_Attribute(dom_component, QStringLiteral("Label")), text);
}

// The position is that of the last character read. "  <a>" has five characters, so the document
// ends at column 5, while behind a line feed no character has been read and the column is still 1.
void TestXmlFile::parseErrorsAreTheSameThroughBothReaders_data()
{
    QTest::addColumn<QByteArray>("data");
    // the message after "parse error at "
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("reason");
    // the first column is column 1, also where nothing stands
    const QString premature = QStringLiteral("Premature end of document.");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("line 1 column 1") << premature;
    QTest::newRow("ends after a line feed")
        << QByteArray("<Root>\n") << QStringLiteral("line 2 column 1") << premature;
    QTest::newRow("ends in a line")
        << QByteArray("<Root>\n  <a>") << QStringLiteral("line 2 column 5") << premature;
    const QByteArray too_long(Xml_Maximum_Name_Length + 1, 'n');
    QTest::newRow("name beyond the length limit")
        << QByteArray("<Root>\n<" + too_long + "/>\n</Root>")
        << QStringLiteral("line 2 column %1").arg(Xml_Maximum_Name_Length + 3)
        << QStringLiteral("a name is longer than %1 characters").arg(Xml_Maximum_Name_Length);
}

void TestXmlFile::parseErrorsAreTheSameThroughBothReaders()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, position);
    QFETCH(QString, reason);
    const QString path = folder.filePath(QStringLiteral("refused.xml"));
    QVERIFY(Write_Bytes(path, data));

    // Two sources times two readers give four cases. The word in front of an action is the one its
    // message must use, "Reference data" or "Reference file"; all else in the message must be
    // equal.
    const std::pair<const char*, TXmlAction> readers[] = {
        {"data",
         [&data](TXmlFile& xml) { xml.Open_Data(data, QStringLiteral("Root"), nullptr, true); }},
        {"data",
         [&data](TXmlFile& xml) { xml.Read_Data(data, QStringLiteral("Root"), nullptr, true); }},
        {"file",
         [&path](TXmlFile& xml)
         {
             xml.file_name = path;
             xml.Open_File(QStringLiteral("Root"), nullptr, true);
         }},
        {"file",
         [&path](TXmlFile& xml)
         {
             xml.file_name = path;
             xml.Read_File(QStringLiteral("Root"), nullptr, true);
         }},
    };
    for (const auto& reader : readers)
    {
        // A new object for each reader keeps a document or file name from one case out of the
        // next.
        TXmlFile xml;
        try
        {
            reader.second(xml);
            QFAIL("the document was accepted");
        }
        catch (const TXmlFileException& error)
        {
            QCOMPARE(error.message, QStringLiteral("ERR:  Reference %1 XML parse error at %2: %3")
                                        .arg(QLatin1String(reader.first), position, reason));
        }
    }
}

// All rows must be refused with a parse error, quickly and within little memory. Where a reason is
// given, it also proves that the intended bound stopped the document and not some later error.
void TestXmlFile::hostileDocuments_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("reason");

    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE Root [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i)
    {
        // For i = 1 this declares l1 as ten times &l0;. Each step multiplies by ten, so &l9;
        // stands for 10^9 copies of "lol", about 3 GB, from a document of a few hundred bytes.
        laughs += "<!ENTITY l" + QByteArray::number(i) + " \"" +
                  QByteArray("&l" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
    }
    laughs += "]><Root>&l9;</Root>";
    QTest::newRow("billion laughs") << laughs << QStringLiteral("entity");

    // each expansion is small; there are many of them
    QByteArray quadratic = "<!DOCTYPE Root [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]><Root>" +
                           QByteArray("&e;").repeated(200000) + "</Root>";
    // 200000 references to 4000 characters would grow to 800 million characters, although the
    // document itself has about 600 kB and no entity refers to another.
    QTest::newRow("quadratic blow-up") << quadratic << QStringLiteral("entity");

    QByteArray parameter = "<!DOCTYPE Root [<!ENTITY % p \"<!ENTITY q 'x'>\"> %p;]><Root/>";
    QTest::newRow("parameter entity") << parameter << QStringLiteral("entity");

    // Code that handles a level by calling itself would run out of stack at such a depth. The
    // unclosed row has no end tags at all: its reason must still be the nesting, so the refusal
    // has to come on the way down and not at the end of the data.
    const int deep = 200000;
    QTest::newRow("deep nesting") << QByteArray("<Root>") + QByteArray("<a>").repeated(deep) +
                                         QByteArray("</a>").repeated(deep) + QByteArray("</Root>")
                                  << QStringLiteral("nested");
    QTest::newRow("deep nesting, unclosed")
        << QByteArray("<Root>") + QByteArray("<a>").repeated(deep) << QStringLiteral("nested");
    // The rows with QString() fix no reason, since every text contains the empty one. For them the
    // start of the message, the code and the null root are what is tested.
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("truncated") << QByteArray("<?xml version=\"1.0\"?>\n<Root><a>x</a><b>")
                               << QString();
    // The length is passed because the first byte is zero; without it the array would end before
    // it began.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe\x01<\x80\x81>", 9) << QString();
    QTest::newRow("two roots") << QByteArray("<Root/><Root/>") << QString();
    QTest::newRow("undeclared entity") << QByteArray("<Root>&nope;</Root>") << QString();
    QTest::newRow("control character reference") << QByteArray("<Root>&#x1;</Root>") << QString();
    // Unicode ends at U+10FFFF, so this is the first number past the end. The row below names the
    // two halves of a surrogate pair separately, and XML accepts neither as a character even when
    // they stand side by side.
    QTest::newRow("reference beyond Unicode") << QByteArray("<Root>&#x110000;</Root>") << QString();
    QTest::newRow("surrogate reference")
        << QByteArray("<Root>&#xD83D;&#xDE00;</Root>") << QString();

    // each attribute costs work for every one before it
    QTest::newRow("too many attributes")
        << "<Root>\n  <a" + Attributes(Xml_Maximum_Attributes + 1) + "/>\n</Root>"
        << QStringLiteral("at line 2 column %1: an element has more than %2 attributes")
               // "  <a", the attributes allowed, the name of the next, then its '='
               .arg(4 + Attributes(Xml_Maximum_Attributes).size() +
                    QByteArray(" a" + QByteArray::number(Xml_Maximum_Attributes)).size() + 1)
               .arg(Xml_Maximum_Attributes);
    // The message must still speak of the limit when the count is far beyond it, which means that
    // reading stops at the first attribute too many.
    QTest::newRow("far too many attributes")
        << "<Root" + Attributes(200000) + "/>"
        << QStringLiteral("more than %1 attributes").arg(Xml_Maximum_Attributes);
    // every name looks through the declarations in scope
    QByteArray nested = "<Root>";
    for (int level = 0; level < 5; ++level)
        nested += "<e" + Attributes(13, "xmlns:p" + QByteArray::number(level) + "_") + ">";
    // Five levels with 13 declarations each make 65, one more than the limit, and none of the
    // elements has more than 13. The bound therefore has to count the open parents too. The
    // elements are never closed, so the reason also shows that the end of the data was not
    // reached.
    QTest::newRow("too many namespace declarations in scope")
        << nested << QStringLiteral("more than 64 namespace declarations are in scope");
    QTest::newRow("attribute list declaration")
        << QByteArray("<!DOCTYPE Root [<!ATTLIST Root a CDATA \"x\">]><Root/>")
        << QStringLiteral("attribute list declarations are not accepted");
}

void TestXmlFile::hostileDocuments()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, reason);

    TXmlFile xml;
    try
    {
        // Namespace processing is on, since the bound on declarations in scope concerns documents
        // read that way.
        Open_Root(xml, data, true);
        QFAIL("the document was accepted");
    }
    catch (const TXmlFileException& error)
    {
        QVERIFY2(error.message.startsWith(QStringLiteral("ERR:  Reference data XML parse error")),
                 qPrintable(error.message));
        QVERIFY2(error.message.contains(reason), qPrintable(error.message));
        QCOMPARE(error.code, 1);
    }
    // The object was new, so after the refusal it must be as empty as before and hold no part of
    // the refused tree.
    QVERIFY(xml.root_element.isNull());
}

void TestXmlFile::nestingAtTheLimitIsAccepted()
{
    // Root is a level itself, so Maximum_Depth - 1 elements inside it reach the limit exactly.
    // Walking down all of them also shows that none was dropped.
    const int levels = TXmlFile::Maximum_Depth - 1;
    const QByteArray data = QByteArray("<Root>") + QByteArray("<a>").repeated(levels) + "x" +
                            QByteArray("</a>").repeated(levels) + QByteArray("</Root>");
    TXmlFile xml;
    QDomElement element = Open_Root(xml, data);
    for (int level = 0; level < levels; ++level)
        element = TXmlFile::Get_Child_Element(element, QStringLiteral("a"));
    QCOMPARE(TXmlFile::Get_Node_Text(element), QStringLiteral("x"));
}

void TestXmlFile::boundsAcceptWhatTheyAllow()
{
    // as many attributes as allowed, some of them quoted lookalikes
    const QByteArray lookalikes = " q=\"a='1' b='2'\" r='x=\"y\"'";
    TXmlFile xml;
    // The two lookalikes are q and r, whose quoted values contain text that resembles further
    // attributes; with the generated ones the total is the limit exactly. The comment, the CDATA
    // section and the processing instruction hold equals signs as well, and counting any of these
    // would refuse the document.
    QDomElement root =
        Open_Root(xml, "<Root" + lookalikes + Attributes(Xml_Maximum_Attributes - 2) +
                           "><!-- <x a=1 b=2> --><![CDATA[ c=d e=f ]]><?p g=h?></Root>");
    QCOMPARE(root.attributes().count(), Xml_Maximum_Attributes);
    QCOMPARE(TXmlFile::Get_Attribute(root, QStringLiteral("q")), QStringLiteral("a='1' b='2'"));

    // declarations go out of scope with their elements
    QByteArray siblings = "<Root>";
    // One element declares 60 prefixes, just within the 64 allowed, and twenty such elements
    // follow one another. A count that was not lowered at the end of an element would fail at the
    // second. Both ways of ending are used, <e/> and <f></f>.
    for (int i = 0; i < 10; ++i)
        siblings += "<e" + Attributes(60, "xmlns:p") + "/><f" + Attributes(60, "xmlns:q") + "></f>";
    siblings += "</Root>";
    Open_Root(xml, siblings, true);

    // a large document of elements with many attributes reads, in linear time
    QByteArray large = "<Root>";
    const QByteArray element = "<e" + Attributes(Xml_Maximum_Attributes) + "/>\n";
    // The same full element is repeated until the text has two million bytes. The limit on
    // attributes must hold for one element and not add up over the document.
    while (large.size() < 2000000)
        large += element;
    large += "</Root>";
    root = Open_Root(xml, large);
    QCOMPARE(root.firstChildElement().attributes().count(), Xml_Maximum_Attributes);
}

void TestXmlFile::encodingErrorPosition_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");

    // The byte FF stands behind "  <a>ab", which takes seven columns, so the error is at column 8.
    // The literal is split after \xff because c and d are hexadecimal digits and would be read as
    // part of the escape.
    QTest::newRow("invalid byte")
        << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Root>\n  <a>ab\xff"
                      "cd</a>\n</Root>\n")
        << 3 << 8;
    QTest::newRow("no declaration, first line") << QByteArray("<Root>\xc3(</Root>") << 1 << 7;
    // Columns count UTF-16 units, not bytes or characters: é takes column 1, the four-byte
    // character columns 2 and 3, and x column 4, so the error is at column 5. The bytes ED A0 80
    // would encode half a surrogate pair, which UTF-8 does not allow.
    QTest::newRow("after characters of two and four bytes")
        << QByteArray("<Root>\n\xc3\xa9\xf0\x9f\x98\x80x\xed\xa0\x80</Root>") << 2 << 5;
    // C0 AF spells a slash in two bytes where one is enough. UTF-8 forbids such forms, and the
    // position is that of the first byte.
    QTest::newRow("overlong form") << QByteArray("<Root>\n<a/>\n\xc0\xaf</Root>") << 3 << 1;
    QTest::newRow("carriage return line ends")
        << QByteArray("<Root>\r\n\r\n  \xfe</Root>") << 3 << 3;
    QTest::newRow("far into a long file")
        << QByteArray("<Root>\n") + QByteArray("<a>text</a>\n").repeated(20000) +
               QByteArray("<b>\x80</b></Root>")
        << 20002 << 4;
}

void TestXmlFile::encodingErrorPosition()
{
    QFETCH(QByteArray, data);
    QFETCH(int, line);
    QFETCH(int, column);
    TXmlFile xml;
    try
    {
        Open_Root(xml, data);
        QFAIL("the document was accepted");
    }
    catch (const TXmlFileException& error)
    {
        // The whole message is compared, so an encoding error has a fixed position and text,
        // unlike the mismatched tags above, where part of it is left to the parser.
        QCOMPARE(error.message,
                 QStringLiteral("ERR:  Reference data XML parse error at line %1 column %2: "
                                "Encountered incorrectly encoded content.")
                     .arg(line)
                     .arg(column));
    }
}

// QString holds a character above U+FFFF as two units, so a reference to one has to be turned into
// a pair. The first and the last such character are the ends of that range, and decimal 128207 is
// U+1F4CF.
void TestXmlFile::referencesBeyondTheBmp_data()
{
    QTest::addColumn<QByteArray>("reference");
    QTest::addColumn<uint>("code_point");
    QTest::newRow("U+1F600") << QByteArray("&#x1F600;") << 0x1F600u;
    QTest::newRow("U+10000, the first") << QByteArray("&#x10000;") << 0x10000u;
    QTest::newRow("U+10FFFF, the last") << QByteArray("&#x10FFFF;") << 0x10FFFFu;
    QTest::newRow("decimal") << QByteArray("&#128207;") << 128207u;
    // 0xF600 is what would remain of 0x1F600 if it were cut to 16 bits. It is a valid character by
    // itself and must come back as one unit.
    QTest::newRow("in the BMP") << QByteArray("&#xF600;") << 0xF600u;
}

void TestXmlFile::referencesBeyondTheBmp()
{
    QFETCH(QByteArray, reference);
    QFETCH(uint, code_point);
    // The letters on both sides show that the pair neither swallows a neighbour nor splits the
    // text so that only its first part is returned.
    const QString expected =
        QStringLiteral("x") + QString::fromUcs4(&code_point, 1) + QStringLiteral("y");

    TXmlFile xml;
    const QDomElement root =
        Open_Root(xml, "<Root a=\"x" + reference + "y\"><v>x" + reference + "y</v></Root>", true);
    const QString text = TXmlFile::Get_Node_Text(root.firstChildElement());
    QCOMPARE(text, expected);
    QCOMPARE(TXmlFile::Get_Attribute(root, QStringLiteral("a")), expected);

    // what was read can be written, and reads back the same
    TXmlFile writer;
    writer.New_Document(QStringLiteral("Root"), 1);
    writer.Append_Data(writer.Create_Element(writer.root_element, QStringLiteral("v")), text);
    QByteArray data;
    writer.Save_Data(&data, false);
    TXmlFile reader;
    QCOMPARE(TXmlFile::Get_Node_Text(Open_Root(reader, data).firstChildElement()), expected);
}

void TestXmlFile::serialisationMatchesQt_data()
{
    // Documents with at most one attribute per element, where Qt's order
    // does not matter: the layout must be Qt's, byte for byte.
    QTest::addColumn<QDomDocument>("document");

    {
        QDomDocument document;
        document.appendChild(document.createProcessingInstruction(
            QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"utf-8\"")));
        QDomElement root = document.createElement(QStringLiteral("Root"));
        // The value has quotes, markup and all three control characters that XML permits. In an
        // attribute these need references, as a reader would otherwise turn line breaks and tabs
        // into blanks.
        root.setAttribute(QStringLiteral("a"), QStringLiteral("x\"y<z>&\r\n\t]]>' end"));
        document.appendChild(root);
        QDomElement text = document.createElement(QStringLiteral("T"));
        root.appendChild(text);
        text.appendChild(document.createTextNode(QStringLiteral("a\rb\"c'd<e>f]]>g&h\ni\tj>")));
        QDomElement cdata = document.createElement(QStringLiteral("C"));
        root.appendChild(cdata);
        cdata.appendChild(document.createCDATASection(QStringLiteral(" \t ")));
        QDomElement mixed = document.createElement(QStringLiteral("M"));
        root.appendChild(mixed);
        mixed.appendChild(document.createTextNode(QStringLiteral("t1")));
        mixed.appendChild(document.createElement(QStringLiteral("E")));
        // A hyphen right before the closing --> would give three in a row, which is not well
        // formed, so this comment needs special care from the writer.
        mixed.appendChild(document.createComment(QStringLiteral("ends with -")));
        mixed.appendChild(document.createTextNode(QStringLiteral("t2")));
        // Text between elements changes where lines may be broken. M begins with text and M2
        // begins with an element that text follows, so the layout is compared for both orders.
        QDomElement second = document.createElement(QStringLiteral("M2"));
        root.appendChild(second);
        second.appendChild(document.createElement(QStringLiteral("E")));
        second.appendChild(document.createTextNode(QStringLiteral("t3")));
        second.appendChild(
            document.createProcessingInstruction(QStringLiteral("pi"), QStringLiteral("data")));
        second.appendChild(document.createComment(QStringLiteral("c2")));
        QDomElement deep = document.createElement(QStringLiteral("D1"));
        root.appendChild(deep);
        // appendChild returns the node it added, so the chain goes downwards: D3 ends up inside
        // D2, and the text inside D3.
        deep.appendChild(document.createElement(QStringLiteral("D2")))
            .appendChild(document.createElement(QStringLiteral("D3")))
            .appendChild(document.createTextNode(QString::fromUtf8("\xc3\xa9 \xf0\x9f\x98\x80")));
        root.appendChild(document.createElement(QStringLiteral("Empty")));
        document.appendChild(document.createComment(QStringLiteral("after")));
        QTest::newRow("every kind of node") << document;
    }
    {
        // With no XML declaration there is no encoding to take from the document, so both writers
        // must fall back on the same one.
        QDomDocument document(QStringLiteral("Kind"));
        QDomElement root = document.createElement(QStringLiteral("Root"));
        document.appendChild(root);
        root.appendChild(document.createElement(QStringLiteral("A")));
        QTest::newRow("document type, no declaration") << document;
    }
    {
        QDomDocument document;
        document.appendChild(document.createComment(QStringLiteral("before")));
        document.appendChild(document.createElement(QStringLiteral("Root")));
        QTest::newRow("comment before the root") << document;
    }
    {
        TXmlFile xml;
        const QByteArray budget =
            Read_Bytes(QStringLiteral(STROVEL_TEST_DATA "/file_layout.strovel"));
        xml.Open_Data(budget, QStringLiteral("Strovel_Data"), nullptr, false);
        // A deep copy is changed and the document that was read stays as it is. Taking
        // File_Revision away leaves the root with no second attribute whose order could differ
        // between the two writers.
        QDomDocument document = xml.Document().cloneNode(true).toDocument();
        document.documentElement().removeAttribute(QStringLiteral("File_Revision"));
        QTest::newRow("a budget read without namespaces") << document;
    }
}

void TestXmlFile::serialisationMatchesQt()
{
    QFETCH(QDomDocument, document);
    // Indent 0 breaks lines without blanks in front, 1 shows a single step, and 4 is the width
    // used in the files this program saves.
    for (const int indent : {0, 1, 4})
        QCOMPARE(Write_Xml_Document(document, indent), Qt_Text(document, indent));
}

void TestXmlFile::attributeOrderIsFixed()
{
    // Qt writes attributes in the order of its hash table, which differs
    // from run to run: the order is File_Version, then by name.
    const QStringList names = {QStringLiteral("zeta"), QStringLiteral("File_Revision"),
                               QStringLiteral("alpha"), QStringLiteral("Mid"), QStringLiteral("b")};
    QByteArray first;
    for (int rotation = 0; rotation < names.size(); ++rotation)
    {
        TXmlFile xml;
        xml.New_Document(QStringLiteral("Root"), 3);
        for (int i = 0; i < names.size(); ++i)
        {
            // The names are rotated, not shuffled, so failures can be repeated: in rotation 1
            // File_Revision is set first and zeta last. The five rotations all have to give the
            // bytes of the first.
            const QString& name = names[(i + rotation) % names.size()];
            xml.Set_Attribute(xml.root_element, name, name.toLower());
        }
        QByteArray data;
        xml.Save_Data(&data, false);
        if (rotation == 0)
            first = data;
        QCOMPARE(data, first);
    }
    // By name means by character code, in which capitals come before small letters: File_Revision
    // and Mid stand before alpha. File_Version is first by the special rule and not by its name,
    // which would put it behind File_Revision.
    QCOMPARE(first, QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                               "<Root File_Version=\"3\" File_Revision=\"file_revision\" "
                               "Mid=\"mid\" alpha=\"alpha\" b=\"b\" zeta=\"zeta\"/>\n"));
}

void TestXmlFile::longEscapedTextRoundTrips()
{
    // Qt's serialiser takes time quadratic in the characters it escapes
    const QString text =
        QStringLiteral("&").repeated(1000000) + QStringLiteral("<>\"").repeated(100000);
    TXmlFile writer;
    writer.New_Document(QStringLiteral("Root"), 1);
    writer.Append_Data(writer.Create_Element(writer.root_element, QStringLiteral("v")), text);
    writer.Set_Attribute(writer.root_element, QStringLiteral("a"), text);
    QByteArray data;
    writer.Save_Data(&data, false);
    // This is the place where the two repeated parts meet. The bare > and the bare quote also show
    // that the match lies in the element, since a quote inside the attribute value has to be
    // escaped.
    QVERIFY(data.contains("&amp;&amp;&lt;>\"&lt;"));
    TXmlFile reader;
    const QDomElement root = Open_Root(reader, data);
    QCOMPARE(TXmlFile::Get_Node_Text(root.firstChildElement()), text);
    QCOMPARE(TXmlFile::Get_Attribute(root, QStringLiteral("a")), text);
}

void TestXmlFile::openRefusesOtherKinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO") << "fifo"
                          << "it is a FIFO (named pipe), not a regular file";
    QTest::newRow("folder") << "folder"
                            << "it is a folder, not a regular file";
    QTest::newRow("endless device") << "/dev/zero"
                                    << "it is a character device, not a regular file";
    // The size in the message is in MiB: 3 GiB is 3 * 1024 = 3072. The file is refused by its size
    // before any of it is read.
    QTest::newRow("larger than 512 MiB")
        << "sparse"
        << "it holds 3072 MiB, more than the 512 MiB that can be read";
}

void TestXmlFile::openRefusesOtherKinds()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QString path = folder.filePath(QStringLiteral("refused_") + kind);
    // The kind is either a word for something to create in the folder or, in the last branch, the
    // path of a device that already exists.
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else if (kind == QLatin1String("sparse"))
    {
        // a sparse file takes no room on disk
        QVERIFY(Write_Bytes(path, QByteArray()));
        QVERIFY(QFile(path).resize(qint64(3) * 1024 * 1024 * 1024));
    }
    else
        path = kind;

    TXmlFile xml;
    xml.file_name = path;
    try
    {
        // The check has to come before an ordinary open and read: opening a FIFO waits for a
        // writer that never comes, and /dev/zero never ends. A mistake here hangs the test or
        // fills the memory instead of giving a failure.
        xml.Open_File(QStringLiteral("Root"), nullptr, true);
        QFAIL("the file was read");
    }
    catch (const TXmlFileException& error)
    {
        QCOMPARE(error.message,
                 QStringLiteral("ERR:  Cannot open file: '%1'.  Reason: %2").arg(path, reason));
        // Code 0 marks a file that could not be opened at all, as in the first rows of messages(),
        // and separates it from a document that was read and found wrong.
        QCOMPARE(error.code, 0);
    }
    if (kind == QLatin1String("sparse"))
        QFile::remove(path);
}

void TestXmlFile::saveRefusesOtherKinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO") << "fifo"
                          << "it is a FIFO (named pipe), not a regular file";
    QTest::newRow("/dev/null") << "/dev/null"
                               << "it is a character device, not a regular file";
    // replacing the link with the new file would break it for good
    QTest::newRow("loop of symbolic links")
        << "loop" << QString::fromLocal8Bit(std::strerror(ELOOP));
}

void TestXmlFile::saveRefusesOtherKinds()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QString path = folder.filePath(QStringLiteral("target_fifo"));
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("loop"))
    {
        path = folder.filePath(QStringLiteral("target_loop"));
        // Each link names the other, and the names are relative to the folder in which the links
        // lie. Following them never ends, so the system reports ELOOP, and the row takes its
        // expected text from strerror to match the wording of the platform.
        QVERIFY(QFile::link(QStringLiteral("target_loop_back"), path));
        QVERIFY(QFile::link(QStringLiteral("target_loop"),
                            folder.filePath(QStringLiteral("target_loop_back"))));
    }
    else
        path = kind;

    TXmlFile xml;
    xml.New_Document(QStringLiteral("Root"), 3);
    xml.file_name = path;
    try
    {
        xml.Save_File(false);
        QFAIL("the file was written");
    }
    catch (const TXmlFileException& error)
    {
        QCOMPARE(error.message,
                 QStringLiteral("ERR:  Cannot write file '%1'.  Reason: %2").arg(path, reason));
        QCOMPARE(error.code, 1);
    }
    if (kind == QLatin1String("loop"))
    {
        // Saving replaces a file by name, which would also succeed on a link. The link must still
        // be there, or the failed save has destroyed it.
        QVERIFY(QFileInfo(path).isSymLink());
        QFile::remove(path);
        QFile::remove(folder.filePath(QStringLiteral("target_loop_back")));
        // The check below follows links, and this one leads nowhere, so the case ends here with
        // both links removed.
        return;
    }
    // The target must still be a FIFO or a device after the refused save. Were it replaced by a
    // regular file, the message could be right and the harm done all the same; as root that would
    // hit /dev/null for the entire system.
    QVERIFY(kind == QLatin1String("fifo") ? S_ISFIFO(Status(path).st_mode)
                                          : S_ISCHR(Status(path).st_mode));
    if (kind == QLatin1String("fifo"))
        QFile::remove(path);
}

void TestXmlFile::saveKeepsModeAndGroup()
{
    const gid_t group = Strovel_Test::Other_Group();
    if (group == static_cast<gid_t>(-1))
        QSKIP("the user has no second group to give a file");
    const QString path = folder.filePath(QStringLiteral("shared.xml"));
    QVERIFY(Write_Bytes(path, "<Root File_Version=\"1\"/>"));
    const QByteArray name = QFile::encodeName(path);
    // An owner of -1 tells chown to leave the owner alone. A user who is not root may change the
    // group to one they belong to, which is why the test needs a second group and is skipped
    // without one.
    QCOMPARE(::chown(name.constData(), static_cast<uid_t>(-1), group), 0);
    QCOMPARE(::chmod(name.constData(), 0660), 0);

    TXmlFile xml;
    xml.New_Document(QStringLiteral("Root"), 3);
    xml.file_name = path;
    // A new file put in the place of the old would get the user's main group and a mode cut down
    // by the umask. Save_File has to carry both over, or the others in the group lose their
    // access.
    xml.Save_File(false);
    QCOMPARE(xml.Save_Note(), QString());
    QCOMPARE(Status(path).st_gid, group);
    // st_mode also holds the kind of file; the mask 07777 leaves the permission bits and the three
    // special ones.
    QCOMPARE(static_cast<int>(Status(path).st_mode & 07777), 0660);
    QVERIFY(Read_Bytes(path).contains("File_Version=\"3\""));
}

void TestXmlFile::failedOpenKeepsTheDocument()
{
    TXmlFile xml;
    Open_Root(xml, "<Root><a>kept</a></Root>");
    // The second document breaks off inside <a>. The new text must be parsed completely before the
    // old tree is given up, so that a user who picks a broken file keeps the open document.
    QVERIFY_EXCEPTION_THROWN(Open_Root(xml, "<Root><a>"), TXmlFileException);
    QCOMPARE(TXmlFile::Get_Node_Text(xml.root_element.firstChildElement()), QStringLiteral("kept"));
}

void TestXmlFile::saveFileWritesWhatSaveDataGives()
{
    TXmlFile xml;
    xml.New_Document(QStringLiteral("Root"), 3);
    xml.Append_Data(xml.Create_Element(xml.root_element, QStringLiteral("A")), QStringLiteral("1"));
    xml.file_name = folder.filePath(QStringLiteral("plain.xml"));
    // The old file has 5000 bytes, more than the new document, so writing over it without cutting
    // it would leave a visible tail of the letter o.
    QVERIFY(Write_Bytes(xml.file_name, QByteArray(5000, 'o')));
    xml.Save_File(false);
    QByteArray data;
    xml.Save_Data(&data, false);
    QCOMPARE(Read_Bytes(xml.file_name), data);

    // only the file itself is left in the folder: no temporary files
    const QStringList left = QDir(folder.path()).entryList({QStringLiteral("plain.xml*")});
    QCOMPARE(left, QStringList{QStringLiteral("plain.xml")});

    TXmlFile reader;
    reader.file_name = xml.file_name;
    int version = 0;
    reader.Open_File(QStringLiteral("Root"), &version, true);
    QCOMPARE(version, 3);
}

void TestXmlFile::saveFailingPartWayKeepsTheOldFile()
{
    // A file size limit makes the write fail part way, as a full disk would;
    // it binds root as well.
    const QString path = folder.filePath(QStringLiteral("limited.xml"));
    const QByteArray old_content = "<Root File_Version=\"1\"><Old/></Root>";
    QVERIFY(Write_Bytes(path, old_content));

    TXmlFile xml;
    xml.New_Document(QStringLiteral("Root"), 3);
    // An element takes at least 21 bytes with its indentation and line feed, so 2000 of them need
    // more than 42000 bytes. That is far above the limit of 4096 set below, while the old file is
    // far under it.
    for (int i = 0; i < 2000; ++i)
        xml.Append_Data(xml.Create_Element(xml.root_element, QStringLiteral("Value")), i);
    xml.file_name = path;

    struct rlimit previous;
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    struct rlimit limited = previous;
    // The soft limit alone is lowered. The hard limit stays, so the process may raise its own
    // limit again without special rights.
    limited.rlim_cur = 4096;
    // The system answers a write beyond the limit with SIGXFSZ, which ends the process by default.
    // Ignored, the write returns an error instead, so the signal must be set before the limit
    // takes effect.
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    QString message;
    try
    {
        xml.Save_File(false);
    }
    catch (const TXmlFileException& error)
    {
        // The message is kept and judged later. A check that failed here would leave the function
        // with the limit still in force, and later tests would fail when they write their files.
        message = error.message;
    }
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previous_handler);

    QVERIFY2(
        message.startsWith(QStringLiteral("ERR:  Cannot write file '%1'.  Reason: ").arg(path)),
        qPrintable(message));
    // The old content is whole, so the new one must have been written elsewhere and never have
    // taken the name. The list below shows that the unfinished copy was removed as well.
    QCOMPARE(Read_Bytes(path), old_content);
    const QStringList left = QDir(folder.path()).entryList({QStringLiteral("limited.xml*")});
    QCOMPARE(left, QStringList{QStringLiteral("limited.xml")});
}

void TestXmlFile::saveOverReadOnlyFileKeepsIt()
{
    // run as an ordinary user: permission bits do not stop root
    if (Strovel_Test::Ordinary_User() == static_cast<uid_t>(-1))
        QSKIP("no ordinary user to run as");
    const QString path = folder.filePath(QStringLiteral("read_only.xml"));
    const QByteArray old_content = "<Root File_Version=\"1\"/>";
    QVERIFY(Write_Bytes(path, old_content));
    QVERIFY(Strovel_Test::Give_To_Ordinary_User(path));
    // The file belongs to the ordinary user but may not be written by them. Its folder is not what
    // forbids the save here, so replacing the file by name must be refused because of the file's
    // own mode.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));

    // The result comes back as one string, with code and message joined, and is judged outside.
    // QCOMPARE leaves its function by a plain return and so cannot be used in a lambda that
    // returns a value.
    const QString result = Strovel_Test::Run_As_Ordinary_User(
        [&path]() -> QString
        {
            TXmlFile xml;
            xml.New_Document(QStringLiteral("Root"), 3);
            xml.file_name = path;
            try
            {
                xml.Save_File(false);
                return QStringLiteral("no exception thrown");
            }
            catch (const TXmlFileException& error)
            {
                return QString::number(error.code) + QLatin1Char(' ') + error.message;
            }
        });
    // Code 0 stands first, as for other files that cannot be opened. The message has no reason at
    // its end, unlike the failures that start with "Cannot write file".
    QCOMPARE(result, QStringLiteral("0 ERR:  Cannot open file '%1' for writing").arg(path));
    QCOMPARE(Read_Bytes(path), old_content);
}

void TestXmlFile::utf16DocumentsAreBoundedToo()
{
    // the first pass reads the characters, not the bytes, of a document in
    // UTF-16 (QXmlStreamReader reads no UTF-32)
    for (const char* codec_name : {"UTF-16LE", "UTF-16BE", "UTF-16"})
    {
        const QString declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>")
                                        .arg(QLatin1String(codec_name));
        const QString good =
            declaration + QStringLiteral("<Root a=\"1\"><v>\u00e9\U0001F600</v></Root>");
        const QString bad = declaration + QStringLiteral("\n<Root") +
                            QString::fromLatin1(Attributes(Xml_Maximum_Attributes + 1)) +
                            QStringLiteral("/>");
        QTextCodec* codec = QTextCodec::codecForName(codec_name);
        QVERIFY(codec);
        TXmlFile xml;
        const QDomElement root = Open_Root(xml, codec->fromUnicode(good));
        QCOMPARE(TXmlFile::Get_Node_Text(root.firstChildElement()),
                 QStringLiteral("\u00e9\U0001F600"));
        try
        {
            Open_Root(xml, codec->fromUnicode(bad));
            // The loop is not made of named rows, so the failure text has to say which encoding it
            // was.
            QFAIL(codec_name);
        }
        catch (const TXmlFileException& error)
        {
            QVERIFY2(error.message.contains(QStringLiteral("at line 2 column ")) &&
                         error.message.endsWith(
                             QStringLiteral("more than %1 attributes").arg(Xml_Maximum_Attributes)),
                     qPrintable(error.message));
        }
    }
}

void TestXmlFile::saveIntoUnusableFolder()
{
    // A folder that takes no new file (a shared folder with write access to
    // the file only): an existing writable file is written in place, with a
    // note for the log; a new file cannot be made.
    if (Strovel_Test::Ordinary_User() == static_cast<uid_t>(-1))
        QSKIP("no ordinary user to run as");
    const QString locked = folder.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(locked));
    const QString path = locked + QStringLiteral("/budget.xml");
    const QString new_path = locked + QStringLiteral("/new.xml");
    const QByteArray old_content = "<Root File_Version=\"1\"/>";
    QVERIFY(Write_Bytes(path, old_content));
    QVERIFY(Strovel_Test::Give_To_Ordinary_User(path));
    QVERIFY(Strovel_Test::Give_To_Ordinary_User(locked));
    // Reading and entering the folder is allowed, adding or removing names is not. The existing
    // file inside keeps its own write permission, and this difference decides the two outcomes.
    QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    const QString result = Strovel_Test::Run_As_Ordinary_User(
        [&path, &new_path]() -> QString
        {
            QString outcome;
            // Both names are tried in one run, each with an object of its own, so a note from the
            // first save cannot be taken for one of the second. An outcome is one line, marked
            // saved or failed.
            for (const QString& name : {path, new_path})
            {
                TXmlFile xml;
                xml.New_Document(QStringLiteral("Root"), 3);
                xml.file_name = name;
                try
                {
                    xml.Save_File(false);
                    outcome += QStringLiteral("saved:") + xml.Save_Note() + QLatin1Char('\n');
                }
                catch (const TXmlFileException& error)
                {
                    outcome += QStringLiteral("failed:") + error.message + QLatin1Char('\n');
                }
            }
            return outcome;
        });
    // Write permission is returned before any comparison can end the test early, because the
    // temporary folder can be removed only when the names inside this one can be.
    QFile::setPermissions(locked,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Every outcome ends in a line feed, which leaves an empty part behind the last;
    // SkipEmptyParts drops it, so that two names give two lines.
    const QStringList lines = result.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("saved:%1 was written in place: its folder does not "
                                      "allow new files")
                           .arg(path));
    // The reason after the fixed beginning comes from the system, so it is left open. In the two
    // checks that follow, the existing file has its new version and the refused name left no file
    // behind.
    QVERIFY2(lines[1].startsWith(
                 QStringLiteral("failed:ERR:  Cannot write file '%1'.  Reason: ").arg(new_path)),
             qPrintable(lines[1]));
    QVERIFY(Read_Bytes(path).contains("File_Version=\"3\""));
    QVERIFY(!QFile::exists(new_path));
}

void TestXmlFile::saveDataRequiresTarget()
{
    TXmlFile xml;
    xml.New_Document(QStringLiteral("Root"), 1);
    // The expected text is the condition exactly as it is spelt in the checked code. Renaming the
    // parameter of Save_Data or writing the condition in another way changes it.
    QCOMPARE(Test_Support::Violated_Precondition([&]() { xml.Save_Data(nullptr, false); }),
             QStringLiteral("data != nullptr"));
}

// This main function sets up an application without a user interface, so the tests run where no
// display exists. The .moc file is included below because a class with Q_OBJECT that is defined in
// a source file needs its generated code in the same unit.
QTEST_GUILESS_MAIN(TestXmlFile)
#include "tst_xmlfile.moc"
