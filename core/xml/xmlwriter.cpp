/*
 * Turns a DOM document into UTF-8 bytes by walking its nodes and appending to one string. When the
 * TXmlWriter returns false, at whatever depth, its partial text is dropped and Qt serialises the
 * whole document from the start. That happens for namespaces, other encodings, document types with
 * more than a name, and node kinds without a branch in Node. Elements and comments get indentation
 * and line breaks only away from text, where added blanks would change the content.
 */
#include "xmlwriter.h"

#include <QBuffer>
#include <QDomDocumentType>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QDomProcessingInstruction>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{

const QString file_version_attribute = QStringLiteral("File_Version");

// EncodingFromDocument leaves the choice of codec to the XML declaration, so a document that
// declares another encoding is written in that one.
QByteArray Write_With_Qt(const QDomDocument& document, int indent)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QTextStream stream(&buffer);
    document.save(stream, indent, QDomNode::EncodingFromDocument);
    // The text stream has a buffer of its own, so bytes may still lack its end before this.
    stream.flush();
    return bytes;
}

// A null node is not text, so a missing neighbour allows a line break just as an element does.
bool Is_Text(const QDomNode& node)
{
    return !node.isNull() && (node.isText() || node.isCDATASection());
}

// The document as Qt would write it with the UTF-8 codec, with the escapes of
// Qt's serialiser made in one pass: Qt replaces every escaped character in a
// copy of the text, which takes time quadratic in the number of them.
class TXmlWriter
{
public:
    TXmlWriter(const QDomDocument& written, int indent_width)
        : document(written), indent(indent_width)
    {
    }

    // False when the document needs Qt's serialiser.
    bool Write();
    const QString& Text() const { return text; }

private:
    bool Node(const QDomNode& node, int depth);
    bool Element(const QDomElement& element, int depth);
    bool Document_Type();
    void Indentation(int depth)
    {
        // Depth 2 with an indent of 4 gives 8 spaces; an indent of 0 or less gives none, while the
        // line breaks stay.
        if (indent > 0)
            text.append(QString(depth * indent, QLatin1Char(' ')));
    }
    // Appended piece by piece: QString::append grows the text by half again
    // when it is full, where `text += a + b` would make room for exactly
    // a + b each time and copy the whole text as it grows.
    void Put(const char* markup) { text.append(QLatin1String(markup)); }
    void Put(const char* markup, const QString& value)
    {
        Put(markup);
        text.append(value);
    }
    void Put(const char* before, const QString& value, const char* after)
    {
        Put(before, value);
        Put(after);
    }
    void Put(const QString& value, const char* after)
    {
        text.append(value);
        Put(after);
    }
    void Escaped(const QString& value, bool attribute);

    const QDomDocument& document;
    const int indent;
    QString text;
};

// Looks at the XML declaration only, which has to be the first node. Without one, or without an
// encoding in it, the document counts as UTF-8.
bool Declares_Other_Encoding(const QDomNode& first)
{
    if (first.isNull() || !first.isProcessingInstruction() ||
        first.nodeName() != QLatin1String("xml"))
        return false;
    static const QRegularExpression encoding(
        QStringLiteral("encoding\\s*=\\s*((\"([^\"]*)\")|('([^']*)'))"));
    // Group 3 holds a double-quoted name and group 5 a single-quoted one: for encoding='latin1'
    // group 3 is empty and group 5 gives latin1, so the result is true.
    const QRegularExpressionMatch match = encoding.match(first.nodeValue());
    QString name = match.captured(3);
    if (name.isEmpty())
        name = match.captured(5);
    return !name.isEmpty() && name.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) != 0 &&
           name.compare(QLatin1String("utf8"), Qt::CaseInsensitive) != 0;
}

bool TXmlWriter::Write()
{
    const QDomNode first = document.firstChild();
    if (Declares_Other_Encoding(first))
        return false;
    bool type_written = false;
    for (QDomNode node = first; !node.isNull(); node = node.nextSibling())
    {
        // the document type follows the XML declaration
        if (!type_written &&
            !(node.isProcessingInstruction() && node.nodeName() == QLatin1String("xml")))
        {
            if (!Document_Type())
                return false;
            type_written = true;
        }
        if (!Node(node, 0))
            return false;
    }
    return true;
}

bool TXmlWriter::Document_Type()
{
    const QDomDocumentType type = document.doctype();
    if (type.isNull() || type.name().isEmpty())
        return true;
    // Only a bare name is written here. The identifiers are tested for null, not for emptiness, so
    // one that is set but empty also leads to Qt.
    if (!type.publicId().isNull() || !type.systemId().isNull() || type.entities().count() > 0 ||
        type.notations().count() > 0)
        return false;
    Put("<!DOCTYPE ", type.name(), ">\n");
    return true;
}

bool TXmlWriter::Node(const QDomNode& node, int depth)
{
    switch (node.nodeType())
    {
    case QDomNode::ElementNode:
        return Element(node.toElement(), depth);
    case QDomNode::TextNode:
        Escaped(node.nodeValue(), false);
        return true;
    case QDomNode::CDATASectionNode:
        // The text goes out unescaped, since references are not resolved inside a CDATA section.
        Put("<![CDATA[", node.nodeValue(), "]]>");
        return true;
    case QDomNode::CommentNode:
    {
        if (!Is_Text(node.previousSibling()))
            Indentation(depth);
        const QString value = node.nodeValue();
        Put("<!--", value);
        // a comment must not end in "--->"
        if (value.endsWith(QLatin1Char('-')))
            Put(" ");
        Put("-->");
        if (!Is_Text(node.nextSibling()))
            Put("\n");
        return true;
    }
    case QDomNode::ProcessingInstructionNode:
    {
        // This also writes the XML declaration, whose target is xml. The line break follows
        // whatever the neighbours are.
        const QDomProcessingInstruction instruction = node.toProcessingInstruction();
        Put("<?", instruction.target(), " ");
        Put(instruction.data(), "?>\n");
        return true;
    }
    default:
        return false;
    }
}

bool TXmlWriter::Element(const QDomElement& element, int depth)
{
    if (!element.namespaceURI().isNull())
        return false;
    if (!Is_Text(element.previousSibling()))
        Indentation(depth);
    const QString name = element.nodeName();
    Put("<", name);

    const QDomNamedNodeMap map = element.attributes();
    std::vector<std::pair<QString, QString>> attributes;
    attributes.reserve(static_cast<std::size_t>(map.count()));
    for (int i = 0; i < map.count(); ++i)
    {
        const QDomNode attribute = map.item(i);
        if (!attribute.namespaceURI().isNull())
            return false;
        attributes.emplace_back(attribute.nodeName(), attribute.nodeValue());
    }
    // Makes the output independent of the order in which the map lists the attributes: B,
    // File_Version, A comes out as File_Version, A, B.
    std::sort(attributes.begin(), attributes.end(),
              [](const std::pair<QString, QString>& a, const std::pair<QString, QString>& b)
              {
                  const bool a_version = a.first == file_version_attribute;
                  const bool b_version = b.first == file_version_attribute;
                  if (a_version != b_version)
                      return a_version;
                  return a.first < b.first;
              });
    for (const std::pair<QString, QString>& attribute : attributes)
    {
        Put(" ", attribute.first, "=\"");
        Escaped(attribute.second, true);
        Put("\"");
    }

    const QDomNode first = element.firstChild();
    if (first.isNull())
    {
        Put("/>");
    }
    else
    {
        Put(">");
        // Leading text has to follow the start tag directly: a line break before it would be read
        // back as part of the text.
        if (!Is_Text(first))
            Put("\n");
        for (QDomNode child = first; !child.isNull(); child = child.nextSibling())
        {
            if (!Node(child, depth + 1))
                return false;
        }
        // A root a that holds an empty element b gives three lines at indent 1: the start tag of
        // a, b behind one space, and the end tag of a.
        if (!Is_Text(element.lastChild()))
            Indentation(depth);
        Put("</", name, ">");
    }
    if (!Is_Text(element.nextSibling()))
        Put("\n");
    return true;
}

// The escapes of Qt's serialiser: markup characters always, ">" after "]]",
// carriage returns; in attribute values also quotes, line feeds and tabs.
void TXmlWriter::Escaped(const QString& value, bool attribute)
{
    // Unescaped characters are copied in stretches, and plain is the first one not yet written.
    // For "a<b" the loop appends "a" and the escape at i = 1 and sets plain to 2; the append after
    // the loop adds "b".
    const QChar* characters = value.constData();
    const int size = value.size();
    int plain = 0;
    for (int i = 0; i < size; ++i)
    {
        const ushort c = characters[i].unicode();
        const char* escape = nullptr;
        switch (c)
        {
        case '<':
            escape = "&lt;";
            break;
        case '&':
            escape = "&amp;";
            break;
        case '>':
            if (i >= 2 && characters[i - 1] == QLatin1Char(']') &&
                characters[i - 2] == QLatin1Char(']'))
                escape = "&gt;";
            break;
        // Written raw, a carriage return would be read back as a line feed.
        case '\r':
            escape = "&#xd;";
            break;
        case '"':
            if (attribute)
                escape = "&quot;";
            break;
        // Raw line feeds and tabs in an attribute value turn into spaces when a parser normalizes
        // it; in text they survive.
        case '\n':
            if (attribute)
                escape = "&#xa;";
            break;
        case '\t':
            if (attribute)
                escape = "&#x9;";
            break;
        default:
            break;
        }
        if (!escape)
            continue;
        text.append(characters + plain, i - plain);
        text.append(QLatin1String(escape));
        plain = i + 1;
    }
    text.append(characters + plain, size - plain);
}

} // namespace

QByteArray Write_Xml_Document(const QDomDocument& document, int indent)
{
    TXmlWriter writer(document, indent);
    if (!writer.Write())
        return Write_With_Qt(document, indent);
    return writer.Text().toUtf8();
}
