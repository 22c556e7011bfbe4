#include "xmlreader.h"

#include "precondition.h"
#include "utf8.h"

#include <QCoreApplication>
#include <QDomCDATASection>
#include <QDomComment>
#include <QDomDocumentType>
#include <QDomElement>
#include <QDomImplementation>
#include <QDomProcessingInstruction>
#include <QDomText>
#include <QTextCodec>
#include <QXmlStreamReader>

#include <algorithm>
#include <vector>

namespace
{

const char* const entity_text = "entity declarations are not accepted";
const char* const attribute_list_text = "attribute list declarations are not accepted";

// ---------------------------------------------------------------- positions

// The line and column of the character at index: lines end at a line feed,
// or at a carriage return not followed by one; columns count UTF-16 code
// units, as QXmlStreamReader does.
template <typename TUnit>
void Position(const TUnit* data, qint64 index, bool utf8, TXmlReadError* error)
{
    qint64 line = 1;
    qint64 column = 0;
    for (qint64 i = 0; i < index; ++i)
    {
        const uint c = data[i];
        if (c == '\n' || (c == '\r' && (i + 1 >= index || data[i + 1] != '\n')))
        {
            ++line;
            column = 0;
        }
        else if (c == '\r')
        {
            // the line feed that follows ends the line
        }
        else if (!utf8 || (c & 0xC0) != 0x80)
        {
            column += (utf8 && c >= 0xF0) ? 2 : 1;
        }
    }
    error->line = line;
    error->column = column + 1;
}

// ---------------------------------------------------------------- first pass

// Looks at the markup only: comments, CDATA sections, processing
// instructions, the document type declaration and quoted attribute values are
// skipped as the parser skips them, so that a '=' is counted only where the
// parser sees an attribute. Malformed markup ends the pass; the parser then
// reports it before it does any of the work bounded here.
template <typename TUnit> class TMarkupScan
{
public:
    TMarkupScan(const TUnit* units, qint64 unit_count) : data(units), size(unit_count) {}

    // False with the reason and the index of the character at fault.
    bool Run(QString* reason, qint64* at);

private:
    bool Starts_With(qint64 i, const char* text) const
    {
        for (; *text; ++text, ++i)
        {
            if (i >= size || data[i] != static_cast<TUnit>(*text))
                return false;
        }
        return true;
    }
    qint64 Find(qint64 from, TUnit c) const
    {
        for (qint64 i = from; i < size; ++i)
        {
            if (data[i] == c)
                return i;
        }
        return -1;
    }
    // The first text at or after from that begins before stop, or -1.
    qint64 Find(qint64 from, const char* text, qint64 stop = -1) const
    {
        if (stop < 0)
            stop = size;
        for (qint64 i = Find(from, static_cast<TUnit>(*text)); i >= 0 && i < stop;
             i = Find(i + 1, static_cast<TUnit>(*text)))
        {
            if (Starts_With(i, text))
                return i;
        }
        return -1;
    }
    static bool Is_Blank(uint c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    qint64 Doctype_End(qint64 from) const;
    // The index after the start tag that begins at from, or -1 when the
    // rest need not be looked at.
    qint64 Start_Tag(qint64 from, QString* reason, qint64* at);
    bool Is_Namespace_Declaration(qint64 name) const;

    const TUnit* data;
    qint64 size;
    // namespace declarations of the open elements, and their sum
    std::vector<int> scope;
    int in_scope = 0;
};

template <typename TUnit> bool TMarkupScan<TUnit>::Run(QString* reason, qint64* at)
{
    qint64 i = 0;
    while (i >= 0 && i < size)
    {
        const qint64 open = Find(i, static_cast<TUnit>('<'));
        if (open < 0 || open + 1 >= size)
            return true;
        const qint64 next = open + 1;
        qint64 end = -1;
        if (Starts_With(next, "!--"))
        {
            end = Find(next + 3, "-->");
            i = end < 0 ? -1 : end + 3;
        }
        else if (Starts_With(next, "![CDATA["))
        {
            end = Find(next + 8, "]]>");
            i = end < 0 ? -1 : end + 3;
        }
        else if (Starts_With(next, "!DOCTYPE"))
        {
            end = Doctype_End(next + 8);
            const qint64 stop = end < 0 ? size : end;
            for (const char* declaration : {"<!ENTITY", "<!ATTLIST"})
            {
                const qint64 found = Find(next, declaration, stop);
                if (found >= 0)
                {
                    *reason = QString::fromLatin1(declaration[2] == 'E' ? entity_text
                                                                        : attribute_list_text);
                    *at = found;
                    return false;
                }
            }
            i = end < 0 ? -1 : end + 1;
        }
        else if (data[next] == '!' || data[next] == '?')
        {
            end = data[next] == '?' ? Find(next + 1, "?>") : Find(next, static_cast<TUnit>('>'));
            i = end < 0 ? -1 : end + 1;
        }
        else if (data[next] == '/')
        {
            end = Find(next, static_cast<TUnit>('>'));
            if (!scope.empty())
            {
                in_scope -= scope.back();
                scope.pop_back();
            }
            i = end < 0 ? -1 : end + 1;
        }
        else
        {
            reason->clear();
            i = Start_Tag(next, reason, at);
            if (!reason->isEmpty())
                return false;
        }
    }
    return true;
}

template <typename TUnit> qint64 TMarkupScan<TUnit>::Doctype_End(qint64 from) const
{
    bool in_subset = false;
    for (qint64 i = from; i < size; ++i)
    {
        const uint c = data[i];
        if (c == '"' || c == '\'')
        {
            i = Find(i + 1, static_cast<TUnit>(c));
            if (i < 0)
                return -1;
        }
        else if (in_subset && Starts_With(i, "<!--"))
        {
            i = Find(i + 4, "-->");
            if (i < 0)
                return -1;
            i += 2;
        }
        else if (in_subset && Starts_With(i, "<?"))
        {
            i = Find(i + 2, "?>");
            if (i < 0)
                return -1;
            ++i;
        }
        else if (c == '[')
        {
            in_subset = true;
        }
        else if (c == ']')
        {
            in_subset = false;
        }
        else if (c == '>' && !in_subset)
        {
            return i;
        }
    }
    return -1;
}

template <typename TUnit> bool TMarkupScan<TUnit>::Is_Namespace_Declaration(qint64 name) const
{
    if (name < 0 || !Starts_With(name, "xmlns") || name + 5 >= size)
        return false;
    const uint after = data[name + 5];
    return after == ':' || after == '=' || Is_Blank(after);
}

template <typename TUnit>
qint64 TMarkupScan<TUnit>::Start_Tag(qint64 from, QString* reason, qint64* at)
{
    int attributes = 0;
    int declarations = 0;
    // the name before a '=' is the last run of characters, blanks allowed
    // between them
    qint64 word = -1;
    qint64 last_word = -1;
    for (qint64 i = from; i < size; ++i)
    {
        const uint c = data[i];
        if (Is_Blank(c))
        {
            if (word >= 0)
                last_word = word;
            word = -1;
        }
        else if (c == '"' || c == '\'')
        {
            i = Find(i + 1, static_cast<TUnit>(c));
            if (i < 0)
                return -1;
            word = last_word = -1;
        }
        else if (c == '=')
        {
            if (++attributes > Xml_Maximum_Attributes)
            {
                *reason = QStringLiteral("an element has more than %1 attributes")
                              .arg(Xml_Maximum_Attributes);
                *at = i;
                return -1;
            }
            if (Is_Namespace_Declaration(word >= 0 ? word : last_word) &&
                in_scope + ++declarations > Xml_Maximum_Namespace_Declarations)
            {
                *reason = QStringLiteral("more than %1 namespace declarations are in scope")
                              .arg(Xml_Maximum_Namespace_Declarations);
                *at = i;
                return -1;
            }
            word = last_word = -1;
        }
        else if (c == '>')
        {
            if (data[i - 1] != '/')
            {
                scope.push_back(declarations);
                in_scope += declarations;
            }
            return i + 1;
        }
        else if (c == '<')
        {
            // malformed: the parser stops here
            return -1;
        }
        else if (word < 0)
        {
            word = i;
        }
    }
    return -1;
}

// ---------------------------------------------------------------- encodings

// The encoding the XML declaration names, if any.
QByteArray Declared_Encoding(const QByteArray& data)
{
    if (!data.startsWith("<?xml"))
        return QByteArray();
    const int end = data.indexOf("?>");
    if (end < 0)
        return QByteArray();
    const QByteArray declaration = data.left(end);
    const int name = declaration.indexOf("encoding");
    if (name < 0)
        return QByteArray();
    int i = declaration.indexOf('=', name);
    if (i < 0)
        return QByteArray();
    ++i;
    while (i < declaration.size() && (declaration[i] == ' ' || declaration[i] == '\t' ||
                                      declaration[i] == '\n' || declaration[i] == '\r'))
        ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
        return QByteArray();
    const int close = declaration.indexOf(declaration[i], i + 1);
    return close < 0 ? QByteArray() : declaration.mid(i + 1, close - i - 1).toLower();
}

bool Is_Utf8(const QByteArray& encoding)
{
    return encoding.isEmpty() || encoding == "utf-8" || encoding == "utf8";
}

// Encodings in which every markup character is its ASCII byte and no byte of
// another character looks like one, so that the bytes can be scanned as they
// are.
bool Is_Ascii_Compatible(const QByteArray& encoding)
{
    return Is_Utf8(encoding) || encoding == "us-ascii" || encoding == "ascii" ||
           encoding.startsWith("iso-8859") || encoding.startsWith("iso8859") ||
           encoding.startsWith("latin") || encoding.startsWith("windows-125") ||
           encoding.startsWith("cp125") || encoding.startsWith("koi8");
}

// A codec for data in UTF-16 or UTF-32, told by its byte order mark or by
// the zero bytes around its first '<'.
QTextCodec* Wide_Codec(const QByteArray& data)
{
    const auto starts = [&data](const char* bytes, int count)
    { return data.size() >= count && std::equal(bytes, bytes + count, data.constData()); };
    // The marks hold zero bytes; their lengths are given, not taken from the text.
    // NOLINTBEGIN(bugprone-string-literal-with-embedded-nul)
    if (starts("\x00\x00\xFE\xFF", 4) || starts("\x00\x00\x00\x3C", 4))
        return QTextCodec::codecForName("UTF-32BE");
    if (starts("\xFF\xFE\x00\x00", 4) || starts("\x3C\x00\x00\x00", 4))
        return QTextCodec::codecForName("UTF-32LE");
    if (starts("\xFE\xFF", 2) || starts("\x00\x3C", 2))
        return QTextCodec::codecForName("UTF-16BE");
    if (starts("\xFF\xFE", 2) || starts("\x3C\x00", 2))
        return QTextCodec::codecForName("UTF-16LE");
    // NOLINTEND(bugprone-string-literal-with-embedded-nul)
    return nullptr;
}

// ---------------------------------------------------------------- building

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

// An empty name, URI or identifier is no name at all; the DOM would write an
// empty one back.
QString Name_Or_Null(const QStringRef& text)
{
    return text.isEmpty() ? QString() : text.toString();
}

QString Declaration_Data(const QXmlStreamReader& reader)
{
    QString data = QStringLiteral("version='%1'").arg(reader.documentVersion());
    if (!reader.documentEncoding().isEmpty())
        data += QStringLiteral(" encoding='%1'").arg(reader.documentEncoding());
    if (reader.isStandaloneDocument())
        data += QStringLiteral(" standalone='yes'");
    return data;
}

// The one pass of the reader, with the refusals and bounds that every
// builder gets alike.
class TXmlPass
{
public:
    TXmlPass(QXmlStreamReader& stream, TXmlBuilder& target) : reader(stream), builder(target)
    {
        text.reserve(256);
    }

    // False with error set.
    bool Run(TXmlReadError* error);

private:
    void Flush_Text();
    bool Check_Document_Type(QString* reason) const;

    QXmlStreamReader& reader;
    TXmlBuilder& builder;
    int depth = 0;
    // a run of character data, which the reader may hand over in pieces; its
    // room is kept from one run to the next
    QString text;
};

void TXmlPass::Flush_Text()
{
    if (text.isEmpty())
        return;
    if (depth > 0 && !Is_Blank(text))
        builder.Text(text);
    text.truncate(0);
}

bool TXmlPass::Check_Document_Type(QString* reason) const
{
    if (!reader.entityDeclarations().isEmpty() || reader.text().contains(QLatin1String("<!ENTITY")))
    {
        *reason = QString::fromLatin1(entity_text);
        return false;
    }
    if (reader.text().contains(QLatin1String("<!ATTLIST")))
    {
        *reason = QString::fromLatin1(attribute_list_text);
        return false;
    }
    return true;
}

bool TXmlPass::Run(TXmlReadError* error)
{
    QString reason;
    while (!reader.atEnd() && reason.isEmpty())
    {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token != QXmlStreamReader::Characters || reader.isCDATA())
            Flush_Text();
        switch (token)
        {
        case QXmlStreamReader::StartDocument:
            builder.Start_Document(reader);
            break;
        case QXmlStreamReader::DTD:
            if (Check_Document_Type(&reason))
                builder.Document_Type(reader);
            break;
        case QXmlStreamReader::StartElement:
            if (depth >= Xml_Maximum_Depth)
            {
                reason = QStringLiteral("elements are nested more than %1 levels deep")
                             .arg(Xml_Maximum_Depth);
                break;
            }
            ++depth;
            builder.Start_Element(reader);
            break;
        case QXmlStreamReader::EndElement:
            if (depth > 0)
            {
                --depth;
                builder.End_Element();
            }
            break;
        case QXmlStreamReader::Characters:
            if (!reader.isCDATA())
                text += reader.text();
            else if (depth > 0)
                builder.Cdata(reader.text());
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::EntityReference:
            builder.Other_Node(reader);
            break;
        default:
            break;
        }
    }
    if (reason.isEmpty() && reader.hasError())
    {
        reason = reader.errorString();
        // the reader's text says "attribute name" for every kind of name
        if (reason == QCoreApplication::translate("QXmlStream",
                                                  "Length of XML attribute name exceeds "
                                                  "implementation limits (4KiB characters)."))
            reason =
                QStringLiteral("a name is longer than %1 characters").arg(Xml_Maximum_Name_Length);
    }
    if (!reason.isEmpty())
    {
        error->text = reason;
        error->line = reader.lineNumber();
        // The reader counts the characters read on the line; at the start of
        // a line (an empty document, one that ends after a line feed) that
        // is none, but the fault is in the first column.
        error->column = std::max<qint64>(reader.columnNumber(), 1);
        return false;
    }
    Flush_Text();
    return true;
}

class TDomBuilder : public TXmlBuilder
{
public:
    explicit TDomBuilder(bool namespaces) : namespace_processing(namespaces) {}

    void Start_Document(const QXmlStreamReader& reader) override;
    void Document_Type(const QXmlStreamReader& reader) override;
    void Start_Element(const QXmlStreamReader& reader) override;
    void End_Element() override
    {
        if (!open.empty())
            open.pop_back();
    }
    void Text(const QString& text) override;
    void Cdata(const QStringRef& text) override;
    void Other_Node(const QXmlStreamReader& reader) override;

    QDomDocument document;

private:
    QDomNode Parent() const { return open.empty() ? QDomNode(document) : QDomNode(open.back()); }
    // The names seen so far, shared by every element that has one: a file
    // uses a few dozen names many thousand times.
    QString Name(const QStringRef& name);

    const bool namespace_processing;
    // the open elements, innermost last
    std::vector<QDomElement> open;
    std::vector<QString> names;
};

QString TDomBuilder::Name(const QStringRef& name)
{
    for (const QString& known : names)
    {
        if (known.size() == name.size() && name == known)
            return known;
    }
    QString added = name.toString();
    if (names.size() < 64)
        names.push_back(added);
    return added;
}

void TDomBuilder::Start_Document(const QXmlStreamReader& reader)
{
    if (!reader.documentVersion().isEmpty())
        document.appendChild(
            document.createProcessingInstruction(QStringLiteral("xml"), Declaration_Data(reader)));
}

void TDomBuilder::Document_Type(const QXmlStreamReader& reader)
{
    // The document type belongs to the document from its creation; what came
    // before it (the declaration, comments) moves over.
    const QDomDocumentType type = QDomImplementation().createDocumentType(
        reader.dtdName().toString(), Name_Or_Null(reader.dtdPublicId()),
        Name_Or_Null(reader.dtdSystemId()));
    QDomDocument typed(type);
    for (QDomNode node = document.firstChild(); !node.isNull(); node = node.nextSibling())
        typed.appendChild(typed.importNode(node, true));
    document = typed;
}

void TDomBuilder::Start_Element(const QXmlStreamReader& reader)
{
    QDomElement element;
    if (namespace_processing)
    {
        element = document.createElementNS(Name_Or_Null(reader.namespaceUri()),
                                           Name(reader.qualifiedName()));
        for (const QXmlStreamAttribute& attribute : reader.attributes())
            element.setAttributeNS(Name_Or_Null(attribute.namespaceUri()),
                                   attribute.qualifiedName().toString(),
                                   attribute.value().toString());
    }
    else
    {
        element = document.createElement(Name(reader.qualifiedName()));
        for (const QXmlStreamAttribute& attribute : reader.attributes())
            element.setAttribute(attribute.qualifiedName().toString(),
                                 attribute.value().toString());
    }
    Parent().appendChild(element);
    open.push_back(element);
}

void TDomBuilder::Text(const QString& text)
{
    // a copy of its own size, not the room of the run
    open.back().appendChild(document.createTextNode(QString(text.constData(), text.size())));
}

void TDomBuilder::Cdata(const QStringRef& text)
{
    open.back().appendChild(document.createCDATASection(text.toString()));
}

void TDomBuilder::Other_Node(const QXmlStreamReader& reader)
{
    switch (reader.tokenType())
    {
    case QXmlStreamReader::Comment:
        Parent().appendChild(document.createComment(reader.text().toString()));
        break;
    case QXmlStreamReader::ProcessingInstruction:
        Parent().appendChild(
            document.createProcessingInstruction(reader.processingInstructionTarget().toString(),
                                                 reader.processingInstructionData().toString()));
        break;
    case QXmlStreamReader::EntityReference:
        Parent().appendChild(document.createEntityReference(reader.name().toString()));
        break;
    default:
        break;
    }
}

// Qt's DOM refuses characters beyond the Basic Multilingual Plane under the
// null-node policy, which XML can hold; the reader has checked every
// character, so the builder may take them as they stand.
struct TAcceptCharacters
{
    const QDomImplementation::InvalidDataPolicy previous = QDomImplementation::invalidDataPolicy();
    TAcceptCharacters()
    {
        QDomImplementation::setInvalidDataPolicy(QDomImplementation::AcceptInvalidChars);
    }
    ~TAcceptCharacters() { QDomImplementation::setInvalidDataPolicy(previous); }
    TAcceptCharacters(const TAcceptCharacters&) = delete;
    TAcceptCharacters& operator=(const TAcceptCharacters&) = delete;
};

} // namespace

bool Read_Xml(const QByteArray& data, bool namespace_processing, TXmlBuilder* builder,
              TXmlReadError* error)
{
    STROVEL_REQUIRE(builder != nullptr);
    STROVEL_REQUIRE(error != nullptr);

    QString reason;
    qint64 at = 0;
    bool bytes_are_utf8 = false;
    QTextCodec* codec = Wide_Codec(data);
    const QByteArray encoding = Declared_Encoding(data);
    if (!codec && !Is_Ascii_Compatible(encoding))
        codec = QTextCodec::codecForName(encoding);
    if (codec)
    {
        const QString text = codec->toUnicode(data);
        const auto* units = reinterpret_cast<const ushort*>(text.utf16());
        if (!TMarkupScan<ushort>(units, text.size()).Run(&reason, &at))
        {
            error->text = reason;
            Position(units, at, false, error);
            return false;
        }
    }
    else
    {
        bytes_are_utf8 = Is_Utf8(encoding);
        const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
        if (!TMarkupScan<uchar>(bytes, data.size()).Run(&reason, &at))
        {
            error->text = reason;
            Position(bytes, at, bytes_are_utf8, error);
            return false;
        }
    }

    QXmlStreamReader reader(data);
    reader.setNamespaceProcessing(namespace_processing);
    if (TXmlPass(reader, *builder).Run(error))
        return true;

    // The reader decodes ahead of what it parses and reports a bad byte at
    // the position where decoding began.
    if (bytes_are_utf8 &&
        error->text ==
            QCoreApplication::translate("QXmlStream", "Encountered incorrectly encoded content."))
    {
        const qint64 invalid = First_Invalid_Utf8(data);
        if (invalid >= 0)
            Position(reinterpret_cast<const uchar*>(data.constData()), invalid, true, error);
    }
    return false;
}

bool Read_Xml_Document(const QByteArray& data, bool namespace_processing, QDomDocument* document,
                       TXmlReadError* error)
{
    STROVEL_REQUIRE(document != nullptr);
    STROVEL_REQUIRE(error != nullptr);
    TAcceptCharacters policy;
    TDomBuilder builder(namespace_processing);
    if (!Read_Xml(data, namespace_processing, &builder, error))
        return false;
    *document = builder.document;
    return true;
}
