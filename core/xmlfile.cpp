/*
 * Reads, queries, builds and saves an XML document held as a Qt DOM tree in document, with its top
 * element kept in root_element. Reading runs from Open_File or Open_Data into Parse, where
 * Check_Structure screens the bytes before the DOM is built, and then into Check_Root, which
 * compares the root's name and takes the version. Writing starts with New_Document and goes on
 * with Create_Element, Append_Data and Set_Attribute; Save_File and Save_Data then turn the tree
 * into bytes through Serialise. Open_File and Save_File act on the path in file_name, so it must
 * be set before either is called. Errors are thrown by Fail as TXmlFileException.
 */
#include "xmlfile.h"

#include "precondition.h"

#include <QBuffer>
#include <QDomCDATASection>
#include <QDomDocumentType>
#include <QDomImplementation>
#include <QDomNamedNodeMap>
#include <QDomProcessingInstruction>
#include <QDomText>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>
#include <QXmlStreamReader>

namespace
{

// Shared by New_Document, which writes it, and Check_Root, which looks for it, so the two cannot
// drift apart.
const QString file_version_attribute = QStringLiteral("File_Version");

// Does not return, so callers go on as if the tested condition held. A code of 0 is passed when a
// file cannot be opened or read, or an existing one is not writable; other failures, a broken-off
// write among them, carry the default 1.
[[noreturn]] void Fail(const QString& message, int code = 1)
{
    throw TXmlFileException(message, code);
}

// Tests for XML's own four blanks only, so a no-break space counts as content. Empty text gives
// true, which is why Append_Data tests for emptiness first.
bool Is_Blank(const QString& text)
{
    for (const QChar c : text)
    {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
            c != QLatin1Char('\r'))
            return false;
    }
    return true;
}

// The first pass over the bytes refuses what the DOM parser cannot take safely:
// entity declarations (a few hundred bytes can expand to gigabytes, and Qt's
// per-entity limit does not stop many references to one large entity) and
// nesting deep enough to exhaust the stack. It also reports malformed data, so
// that the DOM parser only ever sees a document already known to be sound.
void Check_Structure(const QByteArray& data, bool namespace_processing,
                     const QString& parse_message)
{
    QXmlStreamReader reader(data);
    reader.setNamespaceProcessing(namespace_processing);
    int depth = 0;
    while (!reader.atEnd())
    {
        switch (reader.readNext())
        {
        case QXmlStreamReader::StartElement:
            // The root brings depth to 1, so Maximum_Depth nested levels pass and the next start
            // tag is refused.
            if (++depth > TXmlFile::Maximum_Depth)
            {
                // Each arg call fills the lowest marker left: line, column, then reason. The
                // reason goes in last, so a percent sign within it is not taken for a marker.
                Fail(parse_message.arg(reader.lineNumber())
                         .arg(reader.columnNumber())
                         .arg(QStringLiteral("elements are nested more than %1 levels deep")
                                  .arg(TXmlFile::Maximum_Depth)));
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::DTD:
            // The text search is wider than the parsed list: it matches the string anywhere in the
            // document type declaration, even inside a comment.
            if (!reader.entityDeclarations().isEmpty() ||
                reader.text().contains(QLatin1String("<!ENTITY")))
            {
                Fail(parse_message.arg(reader.lineNumber())
                         .arg(reader.columnNumber())
                         .arg(QStringLiteral("entity declarations are not accepted")));
            }
            break;
        default:
            break;
        }
    }
    // An error makes atEnd true, so the loop stops by itself and the cause is looked up here. Data
    // that is empty or breaks off early also ends up here.
    if (reader.hasError())
    {
        Fail(parse_message.arg(reader.lineNumber())
                 .arg(reader.columnNumber())
                 .arg(reader.errorString()));
    }
}

// Fixed notation with a decimal point whatever the locale: 2.5 with precision 3 gives "2.500".
// There is never an exponent, so a tiny value such as 4e-17 with precision 6 becomes "0.000000".
QString Format(double value, int precision)
{
    return QString::number(value, 'f', precision);
}

} // namespace

TXmlFile::TXmlFile()
{
    // This setting belongs to the whole process, not to this object. Append_Data and Set_Attribute
    // depend on it: Qt then answers a bad name or character with a null node, which they can test
    // for.
    QDomImplementation::setInvalidDataPolicy(QDomImplementation::ReturnNullNode);
}

void TXmlFile::Open_File(const QString& identification, int* file_version,
                         bool namespace_processing)
{
    // Also false for a file that does not exist.
    if (!QFileInfo(file_name).isReadable())
        Fail(QStringLiteral("ERR:  Cannot open file '%1' for reading.").arg(file_name), 0);

    QFile file(file_name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    {
        Fail(QStringLiteral("ERR:  Cannot open file: '%1'.  Reason: %2")
                 .arg(file_name, file.errorString()),
             0);
    }
    // readAll has no failure result and returns whatever it got, so the device's error state is
    // the only sign of a short read. State and text are copied before close, which can reset them.
    const QByteArray data = file.readAll();
    const bool read_failed = file.error() != QFileDevice::NoError;
    const QString read_error = file.errorString();
    file.close();
    if (read_failed)
    {
        Fail(QStringLiteral("ERR:  Cannot open file: '%1'.  Reason: %2").arg(file_name, read_error),
             0);
    }

    // The template needs its three markers in the order line, column, reason, because both
    // Check_Structure and Parse fill them in that order.
    Parse(data, namespace_processing,
          QStringLiteral("ERR:  Reference file XML parse error at line %1 column %2: %3"));
    Check_Root(identification, file_version);
}

void TXmlFile::Open_Data(const QByteArray& data, const QString& identification, int* file_version,
                         bool namespace_processing)
{
    Parse(data, namespace_processing,
          QStringLiteral("ERR:  Reference data XML parse error at line %1 column %2: %3"));
    Check_Root(identification, file_version);
}

// Malformed data throws before document is assigned, so the earlier document stays. A refusal by
// Check_Root comes later, when the new document is already in place.
void TXmlFile::Parse(const QByteArray& data, bool namespace_processing,
                     const QString& parse_message)
{
    Check_Structure(data, namespace_processing, parse_message);

    // Under the null-node policy Qt's DOM builder crashes on characters beyond
    // the Basic Multilingual Plane, which its own check wrongly refuses. The
    // first pass has already checked every character, so the builder may take
    // the data as it stands.
    struct TPolicyGuard
    {
        // Initialised before the constructor body runs, so it holds the policy from before the
        // change. The destructor puts it back on every way out, including the exception thrown
        // when setContent fails.
        const QDomImplementation::InvalidDataPolicy previous =
            QDomImplementation::invalidDataPolicy();
        TPolicyGuard()
        {
            QDomImplementation::setInvalidDataPolicy(QDomImplementation::AcceptInvalidChars);
        }
        ~TPolicyGuard() { QDomImplementation::setInvalidDataPolicy(previous); }
    } policy_guard;

    QDomDocument parsed;
    QString error_text;
    int error_line = 0;
    int error_column = 0;
    if (!parsed.setContent(data, namespace_processing, &error_text, &error_line, &error_column))
        Fail(parse_message.arg(error_line).arg(error_column).arg(error_text));
    document = parsed;
}

// The name must match exactly, including case. A document without a root has an empty tag name and
// so fails against any non-empty identification.
void TXmlFile::Check_Root(const QString& identification, int* file_version)
{
    root_element = document.documentElement();
    if (root_element.tagName() != identification)
    {
        Fail(QStringLiteral("ERR:  Identification '%1' does not match '%2'")
                 .arg(identification, root_element.tagName()));
    }

    // Empty when the document has no document type.
    document_type = document.doctype().name();
    this->identification = identification;

    // A null file_version means the caller does not want the version, and the attribute may then
    // be absent. Otherwise a missing attribute is an error, while one that is not a whole number
    // is reported as version 0: "3" gives 3, "3a" gives 0.
    if (file_version)
    {
        if (!root_element.hasAttribute(file_version_attribute))
            Fail(QStringLiteral("ERR:  The 'File_Version' attribute is missing."));
        bool ok = false;
        const int version = root_element.attribute(file_version_attribute).toInt(&ok, 10);
        *file_version = ok ? version : 0;
    }
}

void TXmlFile::New_Document(const QString& identification, int file_version)
{
    document = QDomDocument();
    // Appended before the root because an XML declaration may stand only at the very start. Its
    // encoding is also what Serialise follows through EncodingFromDocument.
    document.appendChild(document.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"utf-8\"")));
    root_element = document.createElement(identification);
    root_element.setAttribute(file_version_attribute, QString::number(file_version));
    document.appendChild(root_element);
}

void TXmlFile::New_Document(const QString& document_type, const QString& identification,
                            int file_version)
{
    // The name given here becomes the DOCTYPE line. This form adds no XML declaration, so saving
    // falls back to UTF-8.
    document = QDomDocument(document_type);
    root_element = document.createElement(identification);
    root_element.setAttribute(file_version_attribute, QString::number(file_version));
    document.appendChild(root_element);
}

void TXmlFile::Clear()
{
    document.clear();
    // A QDomElement is a counted handle on its node, so keeping the old one would hold on to part
    // of the discarded tree.
    root_element = QDomElement();
}

// Needs a device already open for writing. The readable layout goes straight to it with 4 blanks
// per level; the compact one is built in memory first because it is edited before being written.
void TXmlFile::Serialise(QIODevice* device, bool compact) const
{
    if (!compact)
    {
        QTextStream stream(device);
        document.save(stream, 4, QDomNode::EncodingFromDocument);
        // The stream keeps its own buffer; flushing hands the rest to the device before the caller
        // looks at it.
        stream.flush();
        return;
    }

    // The inner scope closes the stream and the buffer before the array is changed, so neither can
    // still write into it.
    QByteArray serialised;
    {
        QBuffer buffer(&serialised);
        buffer.open(QIODevice::WriteOnly);
        QTextStream stream(&buffer);
        document.save(stream, 0, QDomNode::EncodingFromDocument);
        stream.flush();
    }
    // With an indent of 0 Qt still puts line breaks between elements, so they are taken out of the
    // finished bytes.
    serialised.replace('\n', QByteArray()).replace('\r', QByteArray());
    device->write(serialised);
}

void TXmlFile::Save_File(bool compact)
{
    const QFileInfo info(file_name);
    // A file that does not exist yet passes this test; whether it can be created shows when the
    // save file is opened.
    if (info.exists() && !info.isWritable())
        Fail(QStringLiteral("ERR:  Cannot open file '%1' for writing").arg(file_name), 0);

    // The whole text is made first, so that a write that stops short (a full
    // disk, a file size limit) can be noticed: the file device reports a
    // partial write as success.
    QByteArray data;
    Save_Data(&data, compact);

    // The new content goes to a temporary file beside the old one, which is
    // replaced only once everything has been written: a failure, a crash or a
    // kill part way through leaves the previous file as it was.
    QSaveFile file(file_name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
    {
        Fail(QStringLiteral("ERR:  Cannot write file '%1'.  Reason: %2")
                 .arg(file_name, file.errorString()));
    }
    qint64 written = 0;
    // A write may take only part of the data, so each turn goes on from where the last stopped: if
    // 4 of 10 bytes are taken, the next call offers 6 from offset 4. A count of zero or less ends
    // the loop with written still short, which the test below reports.
    while (written < data.size())
    {
        const qint64 count = file.write(data.constData() + written, data.size() - written);
        if (count <= 0)
            break;
        written += count;
    }
    // commit is called only when all bytes were taken, and it is the step that replaces the old
    // file. The reason is copied before cancelWriting, so that cancelling cannot alter it.
    if (written < data.size() || !file.commit())
    {
        const QString reason = file.errorString();
        file.cancelWriting();
        Fail(QStringLiteral("ERR:  Cannot write file '%1'.  Reason: %2").arg(file_name, reason));
    }
}

void TXmlFile::Save_Data(QByteArray* data, bool compact) const
{
    STROVEL_REQUIRE(data != nullptr);
    // Earlier contents are dropped, so the array ends up holding this document alone.
    data->clear();
    QBuffer buffer(data);
    buffer.open(QIODevice::WriteOnly);
    Serialise(&buffer, compact);
}

// Looks at the first child only, a CDATA section counting as text. In <a><!--x-->5</a> the comment
// comes first, so the 5 is not found. Empty text counts as missing: it throws unless optional is
// set, and then absent and empty text both give an empty string.
QString TXmlFile::Get_Node_Text(const QDomElement& node, bool optional)
{
    if (node.isNull())
        Fail(QStringLiteral("ERR:  Cannot read data from a NULL node"));
    const QDomNode child = node.firstChild();
    if (child.isText())
    {
        const QString text = child.toText().data();
        if (!text.isEmpty() || optional)
            return text;
    }
    if (!optional)
        Fail(QStringLiteral("ERR:  Node Text for '%1' is not optional.").arg(node.tagName()));
    return QString();
}

// The same rules as the element form, for callers that hold a plain node, such as one from
// Get_First_Node or Get_Next_Node.
QString TXmlFile::Get_Node_Text(const QDomNode& node, bool optional)
{
    if (node.isNull())
        Fail(QStringLiteral("ERR:  Cannot read data from a NULL node"));
    const QDomNode child = node.firstChild();
    if (child.isText())
    {
        const QString text = child.toText().data();
        if (!text.isEmpty() || optional)
            return text;
    }
    if (!optional)
        Fail(QStringLiteral("ERR:  Node Text for '%1' is not optional.").arg(node.localName()));
    return QString();
}

// An attribute that is present but empty satisfies a required one, unlike empty text in
// Get_Node_Text.
QString TXmlFile::Get_Attribute(const QDomElement& node, const QString& name, bool optional)
{
    if (node.isNull())
        Fail(QStringLiteral("ERR:  Cannot read attribute from a NULL node"));
    if (node.hasAttribute(name))
        return node.attribute(name);
    if (!optional)
        Fail(QStringLiteral("ERR:  Node attribute '%1' missing and not optional.").arg(name));
    return QString();
}

QString TXmlFile::Get_Attribute(const QDomNode& node, const QString& name, bool optional)
{
    if (node.isNull())
        Fail(QStringLiteral("ERR:  Cannot read attribute from a NULL node"));
    // A plain node has no attribute lookup by name, so the map is searched. Nodes other than
    // elements have no attributes and are treated as lacking the name.
    if (node.hasAttributes())
    {
        const QDomNamedNodeMap attributes = node.attributes();
        if (attributes.contains(name))
            return attributes.namedItem(name).nodeValue();
    }
    if (!optional)
        Fail(QStringLiteral("ERR:  Node attribute '%1' missing and not optional.").arg(name));
    return QString();
}

// Searches direct children only and returns the first match. With optional set, a missing child
// comes back as a null element, which the caller must test before passing it on, since the getters
// here throw on null.
QDomElement TXmlFile::Get_Child_Element(const QDomElement& node, const QString& name, bool optional)
{
    if (node.isNull())
        Fail(QStringLiteral("ERR:  Cannot get child from a NULL node"));
    const QDomElement child = node.firstChildElement(name);
    if (child.isNull() && !optional)
    {
        Fail(QStringLiteral("ERR:  Node '%1' is missing from node '%2' and not optional.")
                 .arg(name, node.tagName()));
    }
    return child;
}

QDomElement TXmlFile::Get_Child_Element(const QDomNode& node, const QString& name, bool optional)
{
    if (node.isNull())
        Fail(QStringLiteral("ERR:  Cannot get child from a NULL node"));
    const QDomElement child = node.firstChildElement(name);
    if (child.isNull() && !optional)
    {
        Fail(QStringLiteral("ERR:  Node '%1' is missing from node '%2' and not optional.")
                 .arg(name, node.nodeName()));
    }
    return child;
}

// Passes over siblings with other names. A loop over repeated elements starts with
// Get_Child_Element and needs optional set here, so that the end of the list gives a null element
// rather than an exception.
QDomElement TXmlFile::Get_Next_Element(const QDomElement& current_node, const QString& name,
                                       bool optional)
{
    if (current_node.isNull())
        Fail(QStringLiteral("ERR:  Cannot get sibling from a NULL node"));
    const QDomElement sibling = current_node.nextSiblingElement(name);
    if (sibling.isNull() && !optional)
    {
        Fail(QStringLiteral("ERR:  Node '%1' is missing from node '%2' and not optional.")
                 .arg(name, current_node.tagName()));
    }
    return sibling;
}

// Returns a child of any kind, comments and text included. A null parent is not tested separately:
// Qt gives it no children, so it yields a null node or the error below.
QDomNode TXmlFile::Get_First_Node(const QDomElement& parent, bool optional)
{
    const QDomNode child = parent.firstChild();
    if (child.isNull() && !optional)
    {
        Fail(QStringLiteral("ERR:  Parent '%1' does not have nodes and they are not optional.")
                 .arg(parent.tagName()));
    }
    return child;
}

QDomNode TXmlFile::Get_First_Node(const QDomNode& parent, bool optional)
{
    const QDomNode child = parent.firstChild();
    if (child.isNull() && !optional)
    {
        Fail(QStringLiteral("ERR:  Parent '%1' does not have nodes and they are not optional.")
                 .arg(parent.localName()));
    }
    return child;
}

// Like Get_First_Node, it does not filter by kind, and a null node counts as having no sibling.
QDomNode TXmlFile::Get_Next_Node(const QDomNode& current_node, bool optional)
{
    const QDomNode sibling = current_node.nextSibling();
    if (sibling.isNull() && !optional)
    {
        Fail(QStringLiteral("ERR:  Node '%1' does not have siblings and they are not optional.")
                 .arg(current_node.localName()));
    }
    return sibling;
}

// A name that XML does not allow makes createElement return null under the policy set in the
// constructor. Nothing is attached then and the null element is returned; Append_Data and
// Set_Attribute throw if given it.
QDomElement TXmlFile::Create_Element(const QDomElement& parent, const QString& name)
{
    if (parent.isNull())
        Fail(QStringLiteral("ERR:  Cannot create node from a NULL node"));
    if (name.isEmpty())
        Fail(QStringLiteral("ERR:  Cannot create an unnamed node"));
    QDomElement element = document.createElement(name);
    if (!element.isNull())
    {
        // Copying the handle gives a non-const one on the same node, so the child lands in the
        // real tree, not in a copy.
        QDomElement target = parent;
        target.appendChild(element);
    }
    return element;
}

void TXmlFile::Append_Data(const QDomElement& node, const QString& text)
{
    if (node.isNull())
        Fail(QStringLiteral("ERR:  Cannot append data to a NULL node"));

    // Stays null until a branch succeeds, and null is what leads to the error below. Two blanks
    // become a CDATA section, "" and "a b" become text nodes, and a blank text with a carriage
    // return leaves it null.
    QDomText data_node;
    if (!text.isEmpty() && Is_Blank(text))
    {
        // The parser drops text made only of blanks; in a CDATA section it
        // survives, except for carriage returns, which reading removes there.
        if (!text.contains(QLatin1Char('\r')))
            data_node = document.createCDATASection(text);
    }
    else
    {
        data_node = document.createTextNode(text);
        // Qt's own check refuses characters outside the Basic Multilingual Plane,
        // which XML can hold; only what XML cannot hold is refused here.
        if (data_node.isNull() && Is_Valid_Xml_Text(text))
        {
            // setData does not apply the check that createTextNode does, so an empty node is made
            // first and filled afterwards. U+1F600, stored as D83D DE00, gets into the tree this
            // way.
            data_node = document.createTextNode(QString());
            data_node.setData(text);
        }
    }
    if (data_node.isNull())
    {
        Fail(QStringLiteral("ERR:  Cannot write node '%1' with data '%2'")
                 .arg(node.tagName(), text));
    }
    QDomElement target = node;
    target.appendChild(data_node);
}

void TXmlFile::Append_Data(const QDomElement& node, double value, int precision)
{
    // Numbers go through the text form, so the null check and the appending exist once.
    Append_Data(node, Format(value, precision));
}

void TXmlFile::Append_Data(const QDomElement& node, int value)
{
    Append_Data(node, QString::number(value));
}

// An existing attribute of the same name gets the new value, and empty text is allowed. The
// attribute created in the check only tests the name and is then dropped; the value is set through
// the element.
void TXmlFile::Set_Attribute(const QDomElement& node, const QString& name, const QString& text)
{
    if (name.isEmpty())
        Fail(QStringLiteral("ERR:  Cannot create an unnamed attribute"));
    if (node.isNull())
        Fail(QStringLiteral("ERR:  Cannot set attribute '%1' on a NULL node").arg(name));
    // The serialiser writes attribute names and values without checking them,
    // so a bad one would make the saved file unreadable.
    if (document.createAttribute(name).isNull() || !Is_Valid_Xml_Text(text))
        Fail(QStringLiteral("ERR:  Cannot write attribute '%1' with data '%2'").arg(name, text));
    QDomElement target = node;
    target.setAttribute(name, text);
}

void TXmlFile::Set_Attribute(const QDomElement& node, const QString& name, double value,
                             int precision)
{
    // Rounded to precision digits by Format: 0.1 with precision 2 is stored as "0.10".
    Set_Attribute(node, name, Format(value, precision));
}

void TXmlFile::Set_Attribute(const QDomElement& node, const QString& name, int value)
{
    Set_Attribute(node, name, QString::number(value));
}

// Walks the UTF-16 units and accepts the characters XML 1.0 allows. Empty text is valid; other
// control characters, U+FFFE, U+FFFF and half a surrogate pair are not.
bool TXmlFile::Is_Valid_Xml_Text(const QString& text)
{
    const int size = text.size();
    for (int i = 0; i < size; ++i)
    {
        const ushort c = text.at(i).unicode();
        // The common case comes first. The range stops at D7FF because D800 to DFFF are
        // surrogates, which count only as a pair.
        if (c >= 0x20 && c <= 0xD7FF)
            continue;
        if (c == 0x09 || c == 0x0A || c == 0x0D)
            continue;
        if (c >= 0xE000 && c <= 0xFFFD)
            continue;
        // a character beyond the Basic Multilingual Plane: a complete surrogate pair
        if (QChar::isHighSurrogate(c) && i + 1 < size && text.at(i + 1).isLowSurrogate())
        {
            // Steps over the low half, which would be refused on its own in the next turn. For
            // D83D DE00, i goes from 0 to 1 here and to 2 in the loop. A high half at the end of
            // the text has no partner and falls through to the refusal.
            ++i;
            continue;
        }
        return false;
    }
    return true;
}
