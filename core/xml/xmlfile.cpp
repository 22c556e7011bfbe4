/*
 * Reads, checks, navigates, builds and saves XML documents whose root element has an expected name
 * and a version attribute. Bytes from a file or from the caller go through Parse into either a
 * QDomDocument, which can be changed and saved, or a TXmlTree, which is only read here; a reading
 * call empties the other form. The root is checked after the new content is in place. The Get_
 * methods fetch text, attributes and nodes, and a required item that is missing ends in Fail,
 * which throws TXmlFileException. The building methods rely on the Qt policy set in the
 * constructor to notice names and text that Qt refuses.
 */
#include "xmlfile.h"

#include "precondition.h"
#include "safefile.h"
#include "xmlwriter.h"

#include <QDomCDATASection>
#include <QDomImplementation>
#include <QDomNamedNodeMap>
#include <QDomProcessingInstruction>
#include <QDomText>
#include <QFileInfo>

#include <new>

namespace
{

// New_Document writes this attribute and both root checks look for it. The message in
// Check_File_Version spells the name out by itself, so a change has to be made in both places.
const QString file_version_attribute = QStringLiteral("File_Version");

// Code 0 is passed when the file cannot be opened for reading or is not writable; failures of
// parsing, checking, memory and the write itself keep the default 1.
[[noreturn]] void Fail(const QString& message, int code = 1)
{
    throw TXmlFileException(message, code);
}

// True for an empty text as well, so Append_Data tests for emptiness first. Only the four
// white-space characters of XML count: a no-break space is not blank.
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

// Fixed notation without an exponent and with a point in any locale: 2.5 with precision 3 gives
// "2.500".
QString Format(double value, int precision)
{
    return QString::number(value, 'f', precision);
}

} // namespace

TXmlFile::TXmlFile()
{
    QDomImplementation::setInvalidDataPolicy(QDomImplementation::ReturnNullNode);
}

namespace
{

const QString file_message =
    QStringLiteral("ERR:  Reference file XML parse error at line %1 column %2: %3");
const QString data_message =
    QStringLiteral("ERR:  Reference data XML parse error at line %1 column %2: %3");
const QString data_memory_message =
    QStringLiteral("ERR:  There is not enough memory to read the document.");

// The callers build this text before parsing begins, so it is already at hand when memory runs
// out.
QString File_Memory_Message(const QString& file_name)
{
    return QStringLiteral("ERR:  Cannot open file: '%1'.  Reason: there is not enough memory to "
                          "read it")
        .arg(file_name);
}

// The two overloads give Parse one call for both kinds of target; the type of the target pointer
// selects the reader.
bool Read_Into(const QByteArray& data, bool namespace_processing, QDomDocument* target,
               TXmlReadError* error)
{
    return Read_Xml_Document(data, namespace_processing, target, error);
}

bool Read_Into(const QByteArray& data, bool namespace_processing, TXmlTree* target,
               TXmlReadError* error)
{
    return target->Read(data, namespace_processing, error);
}

void Check_Identification(const QString& identification, const QString& found)
{
    if (found != identification)
    {
        Fail(QStringLiteral("ERR:  Identification '%1' does not match '%2'")
                 .arg(identification, found));
    }
}

// A missing attribute is an error, but one that is not a decimal integer yields version 0: "3"
// gives 3, "1.2" gives 0. The caller has to treat 0 as an unreadable version.
void Check_File_Version(bool present, const QString& text, int* file_version)
{
    if (!present)
        Fail(QStringLiteral("ERR:  The 'File_Version' attribute is missing."));
    bool ok = false;
    const int version = text.toInt(&ok, 10);
    *file_version = ok ? version : 0;
}

// The messages of the read operations, one text for the DOM and the tree.
[[noreturn]] void Fail_Missing_Text(const QString& node)
{
    Fail(QStringLiteral("ERR:  Node Text for '%1' is not optional.").arg(node));
}

[[noreturn]] void Fail_Missing_Attribute(const QString& name)
{
    Fail(QStringLiteral("ERR:  Node attribute '%1' missing and not optional.").arg(name));
}

[[noreturn]] void Fail_Missing_Element(const QString& name, const QString& node)
{
    Fail(QStringLiteral("ERR:  Node '%1' is missing from node '%2' and not optional.")
             .arg(name, node));
}

const char* const null_text = "ERR:  Cannot read data from a NULL node";
const char* const null_attribute = "ERR:  Cannot read attribute from a NULL node";
const char* const null_child = "ERR:  Cannot get child from a NULL node";
const char* const null_sibling = "ERR:  Cannot get sibling from a NULL node";

} // namespace

// Both failures carry code 0, which separates a file that could not be read from one whose content
// was refused. A file that does not exist already fails the first test, as isReadable is false for
// it.
QByteArray TXmlFile::Read_Whole_File() const
{
    if (!QFileInfo(file_name).isReadable())
        Fail(QStringLiteral("ERR:  Cannot open file '%1' for reading.").arg(file_name), 0);

    // A folder, a device or a FIFO is refused before it is read (a FIFO
    // would block, a device may never end), and so is a file too large to
    // hold in memory together with its document.
    QByteArray data;
    QString reason;
    if (!TSafeFile::Read_Regular_File(file_name, Maximum_File_Size, &data, &reason))
    {
        Fail(QStringLiteral("ERR:  Cannot open file: '%1'.  Reason: %2").arg(file_name, reason), 0);
    }
    return data;
}

// A failed read or parse throws before anything is replaced, so the previous content stays. If the
// root check fails, the new document is already in place and the tree is already empty.
void TXmlFile::Open_File(const QString& identification, int* file_version,
                         bool namespace_processing)
{
    Parse(Read_Whole_File(), namespace_processing, file_message, File_Memory_Message(file_name),
          &document);
    tree.Clear();
    Check_Root(identification, file_version);
}

void TXmlFile::Open_Data(const QByteArray& data, const QString& identification, int* file_version,
                         bool namespace_processing)
{
    Parse(data, namespace_processing, data_message, data_memory_message, &document);
    tree.Clear();
    Check_Root(identification, file_version);
}

// Fills the tree in place of the DOM. Clear empties only the document and root_element, so it does
// not undo the tree that Parse has just stored; root_element is null afterwards.
void TXmlFile::Read_File(const QString& identification, int* file_version,
                         bool namespace_processing)
{
    Parse(Read_Whole_File(), namespace_processing, file_message, File_Memory_Message(file_name),
          &tree);
    Clear();
    Check_Tree_Root(identification, file_version);
}

void TXmlFile::Read_Data(const QByteArray& data, const QString& identification, int* file_version,
                         bool namespace_processing)
{
    Parse(data, namespace_processing, data_message, data_memory_message, &tree);
    Clear();
    Check_Tree_Root(identification, file_version);
}

// Builds into a local object and moves it to the target only after success, so a syntax error or a
// lack of memory leaves the target as it was.
template <typename TTarget>
void TXmlFile::Parse(const QByteArray& data, bool namespace_processing,
                     const QString& parse_message, const QString& memory_message, TTarget* target)
{
    TTarget parsed;
    TXmlReadError error;
    try
    {
        // The error's own text is inserted last, so that a "%1" inside it is not taken for a
        // placeholder of the message.
        if (!Read_Into(data, namespace_processing, &parsed, &error))
            Fail(parse_message.arg(error.line).arg(error.column).arg(error.text));
    }
    catch (const std::bad_alloc&)
    {
        // the partly built document goes with `parsed`
        Fail(memory_message);
    }
    *target = std::move(parsed);
}

// On a wrong identification root_element already belongs to the new document, while doctype_name
// and root_name still hold their earlier values. A null file_version skips the version check, and
// the attribute may then be missing.
void TXmlFile::Check_Root(const QString& identification, int* file_version)
{
    root_element = document.documentElement();
    Check_Identification(identification, root_element.tagName());

    doctype_name = document.doctype().name();
    root_name = identification;

    if (file_version)
    {
        Check_File_Version(root_element.hasAttribute(file_version_attribute),
                           root_element.attribute(file_version_attribute), file_version);
    }
}

// The tree's counterpart of Check_Root. It leaves root_element alone, so code that reads through
// the tree has to start from the tree's document element.
void TXmlFile::Check_Tree_Root(const QString& identification, int* file_version)
{
    const TXmlElement root = tree.Document_Element();
    Check_Identification(identification, root.Tag_Name());

    doctype_name = tree.Document_Type();
    root_name = identification;

    if (file_version)
    {
        Check_File_Version(root.Has_Attribute(file_version_attribute),
                           root.Attribute(file_version_attribute), file_version);
    }
}

// The instruction node is appended before the root because an XML declaration must come first in
// the text. The version is written as a decimal number, the form that Check_File_Version reads
// back.
void TXmlFile::New_Document(const QString& identification, int file_version)
{
    document = QDomDocument();
    document.appendChild(document.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"utf-8\"")));
    root_element = document.createElement(identification);
    root_element.setAttribute(file_version_attribute, QString::number(file_version));
    document.appendChild(root_element);
}

// Naming the document type in the constructor gives the document its DOCTYPE. Unlike the other
// overload, this one adds no xml instruction node.
void TXmlFile::New_Document(const QString& document_type, const QString& identification,
                            int file_version)
{
    document = QDomDocument(document_type);
    root_element = document.createElement(identification);
    root_element.setAttribute(file_version_attribute, QString::number(file_version));
    document.appendChild(root_element);
}

// root_element is a handle of its own into the document and is therefore reset with it. The tree
// is left alone, which Read_File and Read_Data depend on.
void TXmlFile::Clear()
{
    document.clear();
    root_element = QDomElement();
}

// The checks that need no document text come first, then the text is made, then the file is
// written. The note is emptied at the start, so after a failed save no note from an earlier one
// remains. A file that does not exist yet passes the first test.
void TXmlFile::Save_File(bool compact)
{
    save_note.clear();
    const QFileInfo info(file_name);
    if (info.exists() && !info.isWritable())
        Fail(QStringLiteral("ERR:  Cannot open file '%1' for writing").arg(file_name), 0);
    // Throws by way of Fail, so the statements after a call to it are not reached.
    const auto cannot_write = [this](const QString& reason)
    { Fail(QStringLiteral("ERR:  Cannot write file '%1'.  Reason: %2").arg(file_name, reason)); };
    QString reason;
    if (!TSafeFile::Check_Target(file_name, &reason))
        cannot_write(reason);

    // The whole text is made before the file is opened, so that nothing but
    // the write itself can fail once it is.
    QByteArray data;
    try
    {
        Save_Data(&data, compact);
    }
    catch (const std::bad_alloc&)
    {
        cannot_write(QStringLiteral("there is not enough memory to write it"));
    }

    TSafeFile file(file_name);
    if (!file.Write(data))
        cannot_write(file.Error());
    save_note = file.Note();
}

// Writes the DOM only: after Read_File or Read_Data the document is empty, and nothing of what was
// read would be written.
void TXmlFile::Save_Data(QByteArray* data, bool compact) const
{
    STROVEL_REQUIRE(data != nullptr);
    *data = Write_Xml_Document(document, compact ? 0 : 4);
    if (compact)
        data->replace('\n', QByteArray()).replace('\r', QByteArray());
}

// Looks at the first child only: <a>x<b/>y</a> gives "x", while <a><b/>x</a> counts as having no
// text. An empty text is accepted only when optional. Qt also counts a CDATA section as text, so
// blanks stored by Append_Data are found.
QString TXmlFile::Get_Node_Text(const QDomElement& node, bool optional)
{
    if (node.isNull())
        Fail(QString::fromLatin1(null_text));
    const QDomNode child = node.firstChild();
    if (child.isText())
    {
        const QString text = child.toText().data();
        if (!text.isEmpty() || optional)
            return text;
    }
    if (!optional)
        Fail_Missing_Text(node.tagName());
    return QString();
}

QString TXmlFile::Get_Node_Text(const QDomNode& node, bool optional)
{
    if (node.isNull())
        Fail(QString::fromLatin1(null_text));
    const QDomNode child = node.firstChild();
    if (child.isText())
    {
        const QString text = child.toText().data();
        if (!text.isEmpty() || optional)
            return text;
    }
    if (!optional)
        Fail_Missing_Text(node.localName());
    return QString();
}

// An attribute that is present but empty is returned even when it is required; only its absence is
// an error. Get_Node_Text differs here, since it refuses an empty required text.
QString TXmlFile::Get_Attribute(const QDomElement& node, const QString& name, bool optional)
{
    if (node.isNull())
        Fail(QString::fromLatin1(null_attribute));
    if (node.hasAttribute(name))
        return node.attribute(name);
    if (!optional)
        Fail_Missing_Attribute(name);
    return QString();
}

QString TXmlFile::Get_Attribute(const QDomNode& node, const QString& name, bool optional)
{
    if (node.isNull())
        Fail(QString::fromLatin1(null_attribute));
    // Only elements have attributes, so any other kind of node is treated as one that lacks the
    // attribute.
    if (node.hasAttributes())
    {
        const QDomNamedNodeMap attributes = node.attributes();
        if (attributes.contains(name))
            return attributes.namedItem(name).nodeValue();
    }
    if (!optional)
        Fail_Missing_Attribute(name);
    return QString();
}

// Finds direct children only, not deeper descendants. When an optional child is missing the result
// is a null element, which the caller must test: handing it to another Get_ method for elements
// throws, even with optional set.
QDomElement TXmlFile::Get_Child_Element(const QDomElement& node, const QString& name, bool optional)
{
    if (node.isNull())
        Fail(QString::fromLatin1(null_child));
    const QDomElement child = node.firstChildElement(name);
    if (child.isNull() && !optional)
    {
        Fail_Missing_Element(name, node.tagName());
    }
    return child;
}

QDomElement TXmlFile::Get_Child_Element(const QDomNode& node, const QString& name, bool optional)
{
    if (node.isNull())
        Fail(QString::fromLatin1(null_child));
    const QDomElement child = node.firstChildElement(name);
    if (child.isNull() && !optional)
    {
        Fail_Missing_Element(name, node.nodeName());
    }
    return child;
}

// Skips siblings of other names: in <p><a/><b/><a/></p> the first a leads straight to the second.
// A loop over repeated elements passes optional as true and ends at the null element.
QDomElement TXmlFile::Get_Next_Element(const QDomElement& current_node, const QString& name,
                                       bool optional)
{
    if (current_node.isNull())
        Fail(QString::fromLatin1(null_sibling));
    const QDomElement sibling = current_node.nextSiblingElement(name);
    if (sibling.isNull() && !optional)
    {
        Fail_Missing_Element(name, current_node.tagName());
    }
    return sibling;
}

// A null parent is not refused separately: it has no first child, so it gives a null node when
// optional and the error otherwise. The node found can be of any kind, text and comments included.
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

// As in Get_First_Node, a null current_node behaves like a node without siblings, so a loop with
// optional set simply ends.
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

// From here on come the tree's versions of the reading methods. They keep the DOM versions' rules
// and messages, so a caller can change form without handling other errors.
QString TXmlFile::Get_Node_Text(const TXmlElement& node, bool optional)
{
    if (node.Is_Null())
        Fail(QString::fromLatin1(null_text));
    if (node.Has_Text())
    {
        QString text = node.First_Text();
        if (!text.isEmpty() || optional)
            return text;
    }
    if (!optional)
        Fail_Missing_Text(node.Tag_Name());
    return QString();
}

QString TXmlFile::Get_Attribute(const TXmlElement& node, const QString& name, bool optional)
{
    if (node.Is_Null())
        Fail(QString::fromLatin1(null_attribute));
    if (node.Has_Attribute(name))
        return node.Attribute(name);
    if (!optional)
        Fail_Missing_Attribute(name);
    return QString();
}

TXmlElement TXmlFile::Get_Child_Element(const TXmlElement& node, const QString& name, bool optional)
{
    if (node.Is_Null())
        Fail(QString::fromLatin1(null_child));
    const TXmlElement child = node.First_Child_Element(name);
    if (child.Is_Null() && !optional)
        Fail_Missing_Element(name, node.Tag_Name());
    return child;
}

TXmlElement TXmlFile::Get_Next_Element(const TXmlElement& current_node, const QString& name,
                                       bool optional)
{
    if (current_node.Is_Null())
        Fail(QString::fromLatin1(null_sibling));
    const TXmlElement sibling = current_node.Next_Sibling_Element(name);
    if (sibling.Is_Null() && !optional)
        Fail_Missing_Element(name, current_node.Tag_Name());
    return sibling;
}

// A null parent or an empty name throws, but a name that is too long or that Qt refuses returns a
// null element and adds nothing. The caller has to test for it; passing it on to Append_Data or
// Set_Attribute throws.
QDomElement TXmlFile::Create_Element(const QDomElement& parent, const QString& name)
{
    if (parent.isNull())
        Fail(QStringLiteral("ERR:  Cannot create node from a NULL node"));
    if (name.isEmpty())
        Fail(QStringLiteral("ERR:  Cannot create an unnamed node"));
    // a longer name is valid XML, but the file would not read back
    if (name.size() > Xml_Maximum_Name_Length)
        return QDomElement();
    QDomElement element = document.createElement(name);
    if (!element.isNull())
    {
        // A copy of a QDomElement refers to the same node, so appending through this non-const
        // copy changes the parent itself.
        QDomElement target = parent;
        target.appendChild(element);
    }
    return element;
}

// Adds a node after the existing children and replaces nothing: after a second call Get_Node_Text
// still sees only the first text in this document. Empty text becomes an empty text node.
void TXmlFile::Append_Data(const QDomElement& node, const QString& text)
{
    if (node.isNull())
        Fail(QStringLiteral("ERR:  Cannot append data to a NULL node"));

    QDomText data_node;
    // Two spaces go into a CDATA section. A space with a carriage return leaves data_node null,
    // and the call ends in the error below instead of storing text that would read back changed.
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
            // The node is created empty, which passes Qt's check, and setData then stores the text
            // without that check. Is_Valid_Xml_Text has to approve the text beforehand.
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
    Append_Data(node, Format(value, precision));
}

void TXmlFile::Append_Data(const QDomElement& node, int value)
{
    Append_Data(node, QString::number(value));
}

// The attribute made by createAttribute is thrown away; it serves only to learn whether Qt accepts
// the name, which it signals with a null node under the constructor's policy. An existing
// attribute of the same name gets the new value.
void TXmlFile::Set_Attribute(const QDomElement& node, const QString& name, const QString& text)
{
    if (name.isEmpty())
        Fail(QStringLiteral("ERR:  Cannot create an unnamed attribute"));
    if (node.isNull())
        Fail(QStringLiteral("ERR:  Cannot set attribute '%1' on a NULL node").arg(name));
    // The serialiser writes attribute names and values without checking them,
    // so a bad one would make the saved file unreadable.
    if (document.createAttribute(name).isNull() || name.size() > Xml_Maximum_Name_Length ||
        !Is_Valid_Xml_Text(text))
        Fail(QStringLiteral("ERR:  Cannot write attribute '%1' with data '%2'").arg(name, text));
    QDomElement target = node;
    target.setAttribute(name, text);
}

void TXmlFile::Set_Attribute(const QDomElement& node, const QString& name, double value,
                             int precision)
{
    Set_Attribute(node, name, Format(value, precision));
}

void TXmlFile::Set_Attribute(const QDomElement& node, const QString& name, int value)
{
    Set_Attribute(node, name, QString::number(value));
}

// Works on UTF-16 units. Control characters other than tab, line feed and carriage return are
// refused, as are U+FFFE, U+FFFF and a surrogate without its partner; empty text is valid.
bool TXmlFile::Is_Valid_Xml_Text(const QString& text)
{
    const int size = text.size();
    for (int i = 0; i < size; ++i)
    {
        const ushort c = text.at(i).unicode();
        if (c >= 0x20 && c <= 0xD7FF)
            continue;
        if (c == 0x09 || c == 0x0A || c == 0x0D)
            continue;
        if (c >= 0xE000 && c <= 0xFFFD)
            continue;
        // a character beyond the Basic Multilingual Plane: a complete surrogate pair
        if (QChar::isHighSurrogate(c) && i + 1 < size && text.at(i + 1).isLowSurrogate())
        {
            // Steps over the low half of the pair. U+1F600 is stored as D83D DE00; without this
            // step DE00 would be tested alone and refused.
            ++i;
            continue;
        }
        return false;
    }
    return true;
}
