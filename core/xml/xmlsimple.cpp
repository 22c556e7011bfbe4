/*
 * Parses a narrow subset of XML straight from its UTF-8 bytes and returns false at the first thing
 * outside it. The characters are checked first, so that the later steps can count on well-formed
 * UTF-8 without carriage returns; then one cursor moves forward through declaration, tags and
 * text. Open elements are kept as byte ranges of their names, which end tags are compared with.
 * The sink is called while parsing goes on, so it may have received elements before the result
 * turns out false.
 */
#include "xmlsimple.h"

#include "precondition.h"
#include "utf8.h"
#include "xmllimits.h"

#include <QString>

#include <cstring>

namespace
{

bool Is_Blank(uchar c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

bool Is_Name_Start(uchar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// A colon is not among them, so prefixed names fall out: in a start tag named a:b the name ends
// after a, and Start_Tag then finds the colon with no blank before it and returns false.
bool Is_Name_Char(uchar c)
{
    return Is_Name_Start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Every byte is a character the general reader takes without remark: no
// control character but tab and line feed (a carriage return would have to be
// folded with the line feed after it), and well-formed UTF-8 without the
// non-characters U+FFFE and U+FFFF.
bool Plain_Characters(const uchar* bytes, qint64 size)
{
    for (qint64 i = 0; i < size;)
    {
        const uchar lead = bytes[i];
        if (lead < 0x80)
        {
            if (lead < 0x20 && lead != '\t' && lead != '\n')
                return false;
            ++i;
            continue;
        }
        // A length of 0 means that no valid sequence starts here. That test comes first, so the
        // next two bytes are read only for a sequence already accepted; EF BF BE and EF BF BF are
        // U+FFFE and U+FFFF.
        const int length = Utf8_Sequence_Length(bytes, i, size);
        if (length == 0 || (lead == 0xEF && bytes[i + 1] == 0xBF && bytes[i + 2] >= 0xBE))
            return false;
        i += length;
    }
    return true;
}

// QString::fromUtf8 takes a U+FEFF at the start of what it decodes for a
// byte order mark and drops it; inside a document it is a character like any
// other, which the general reader keeps.
void Append_Utf8(const char* bytes, int size, QString* out)
{
    int start = 0;
    // A loop, because fromUtf8 would drop a second mark in turn: with two in a row, decoding
    // starts at byte 6.
    while (size - start >= 3 && std::memcmp(bytes + start, "\xEF\xBB\xBF", 3) == 0)
    {
        out->append(QChar(0xFEFF));
        start += 3;
    }
    out->append(QString::fromUtf8(bytes + start, size - start));
}

// The parser for one run over one document. It borrows the bytes and the sink, so both must
// outlive it. The cursor and the stack of open names are not reset, so Run is good for one call.
class TSimpleParser
{
public:
    TSimpleParser(const QByteArray& data, TSimpleXmlSink& target)
        : bytes(reinterpret_cast<const uchar*>(data.constData())), size(data.size()), sink(target)
    {
    }

    bool Run();

private:
    bool Declaration();
    void Skip_Blanks()
    {
        while (at < size && Is_Blank(bytes[at]))
            ++at;
    }
    // The name that starts here, as byte positions; false when there is none.
    bool Name(qint64* start, qint64* end);
    bool Start_Tag();
    bool End_Tag();
    bool Character_Data();
    // Decodes bytes [begin, end) into `out` (after what it holds), with the
    // predefined entities resolved; false for any other '&' and for a '<'.
    bool Decode(qint64 begin, qint64 end, QString* out) const;

    const uchar* bytes;
    qint64 size;
    qint64 at = 0;
    TSimpleXmlSink& sink;
    // the open elements' names, as byte positions
    std::vector<std::pair<qint64, qint64>> open;
    // room kept from one element to the next
    QString names_text;
    QString values_text;
    QString text;
    std::vector<std::pair<qint64, qint64>> attribute_names;
    // Start and length within values_text, not pointers, because that string can move while later
    // values are appended.
    std::vector<std::pair<int, int>> value_spans;
    TSimpleXmlSink::TAttributes attributes;
};

// The loop ends when the root closes, and only blanks may follow. Comments, processing
// instructions, CDATA sections and a document type fail in Start_Tag, since '!' and '?' start no
// name.
bool TSimpleParser::Run()
{
    if (!Plain_Characters(bytes, size) || !Declaration())
        return false;
    Skip_Blanks();
    if (at >= size || bytes[at] != '<' || !Start_Tag())
        return false;
    while (!open.empty())
    {
        if (at >= size)
            return false;
        if (bytes[at] != '<')
        {
            if (!Character_Data())
                return false;
            continue;
        }
        if (at + 1 < size && bytes[at + 1] == '/')
        {
            if (!End_Tag())
                return false;
        }
        else if (!Start_Tag())
        {
            return false;
        }
    }
    Skip_Blanks();
    return at == size;
}

bool TSimpleParser::Declaration()
{
    static const char* const forms[] = {"<?xml version=\"1.0\" encoding=\"utf-8\"?>",
                                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                        "<?xml version=\"1.0\"?>"};
    // Without a declaration the cursor stays at 0. Once the first five bytes match, one of the
    // three exact forms has to follow, so a declaration with other spacing or single quotes ends
    // in false.
    if (size < 5 || std::memcmp(bytes, "<?xml", 5) != 0)
        return true;
    for (const char* form : forms)
    {
        const auto length = static_cast<qint64>(std::strlen(form));
        if (size >= length && std::memcmp(bytes, form, static_cast<size_t>(length)) == 0)
        {
            at = length;
            return true;
        }
    }
    return false;
}

bool TSimpleParser::Name(qint64* start, qint64* end)
{
    if (at >= size || !Is_Name_Start(bytes[at]))
        return false;
    *start = at;
    while (at < size && Is_Name_Char(bytes[at]))
        ++at;
    *end = at;
    // a longer one the general reader refuses
    return *end - *start <= Xml_Maximum_Name_Length;
}

// Expects the cursor on '<'. The whole tag is read and checked before the sink hears of it; names
// and values are gathered in two strings, and the views handed over are made last.
bool TSimpleParser::Start_Tag()
{
    ++at; // '<'
    qint64 name_start = 0;
    qint64 name_end = 0;
    // The stack holds the ancestors, so with Xml_Maximum_Depth of them open this element would be
    // one too deep, even when it is empty.
    if (!Name(&name_start, &name_end) || open.size() >= static_cast<size_t>(Xml_Maximum_Depth))
        return false;

    names_text.truncate(0);
    values_text.truncate(0);
    attribute_names.clear();
    value_spans.clear();
    for (;;)
    {
        const qint64 before_blanks = at;
        Skip_Blanks();
        if (at >= size)
            return false;
        if (bytes[at] == '>' || bytes[at] == '/')
            break;
        qint64 start = 0;
        qint64 end = 0;
        // an attribute needs a blank before it
        if (at == before_blanks || !Name(&start, &end))
            return false;
        const qint64 length = end - start;
        // namespace declarations are the general reader's
        if (length >= 5 && std::memcmp(bytes + start, "xmlns", 5) == 0)
            return false;
        for (const auto& known : attribute_names)
        {
            if (known.second - known.first == length &&
                std::memcmp(bytes + known.first, bytes + start, static_cast<size_t>(length)) == 0)
                return false;
        }
        if (attribute_names.size() >= static_cast<size_t>(Xml_Maximum_Attributes))
            return false;
        attribute_names.emplace_back(start, end);
        Skip_Blanks();
        if (at >= size || bytes[at] != '=')
            return false;
        ++at;
        Skip_Blanks();
        if (at >= size || (bytes[at] != '"' && bytes[at] != '\''))
            return false;
        const uchar quote = bytes[at];
        const qint64 value_start = ++at;
        while (at < size && bytes[at] != quote)
        {
            // a blank other than ' ' would be normalized, a '<' is an error
            if (bytes[at] == '\t' || bytes[at] == '\n' || bytes[at] == '<')
                return false;
            ++at;
        }
        if (at >= size)
            return false;
        // Values share one string: "ab" followed by "c" gives the spans (0, 2) and (2, 1).
        const int value_begin = values_text.size();
        if (!Decode(value_start, at, &values_text))
            return false;
        value_spans.emplace_back(value_begin, values_text.size() - value_begin);
        ++at; // the closing quote
    }
    const bool empty = bytes[at] == '/';
    if (empty && (at + 1 >= size || bytes[at + 1] != '>'))
        return false;
    at += empty ? 2 : 1;

    // Names are ASCII: one character per byte.
    const auto append_name = [this](qint64 start, qint64 end)
    {
        names_text.append(QLatin1String(reinterpret_cast<const char*>(bytes + start),
                                        static_cast<int>(end - start)));
    };
    append_name(name_start, name_end);
    for (const auto& name : attribute_names)
        append_name(name.first, name.second);
    // The views can be taken now that both strings have stopped growing. For element a with bc="1"
    // and d="2", names_text is "abcd": the offset starts at 1, bc is taken at 1 with length 2, and
    // d at 3.
    attributes.clear();
    int offset = static_cast<int>(name_end - name_start);
    for (std::size_t a = 0; a < attribute_names.size(); ++a)
    {
        const int length = static_cast<int>(attribute_names[a].second - attribute_names[a].first);
        attributes.emplace_back(
            QStringView(names_text.constData() + offset, length),
            QStringView(values_text.constData() + value_spans[a].first, value_spans[a].second));
        offset += length;
    }
    sink.Start_Element(QStringView(names_text.constData(), name_end - name_start), attributes);
    if (empty)
        sink.End_Element();
    else
        open.emplace_back(name_start, name_end);
    return true;
}

// Called with an element open and the cursor on "</". Only the name of the innermost open element
// is accepted, so crossed end tags fail.
bool TSimpleParser::End_Tag()
{
    at += 2; // "</"
    qint64 start = 0;
    qint64 end = 0;
    if (!Name(&start, &end))
        return false;
    const auto& expected = open.back();
    if (end - start != expected.second - expected.first ||
        std::memcmp(bytes + start, bytes + expected.first, static_cast<size_t>(end - start)) != 0)
        return false;
    Skip_Blanks();
    if (at >= size || bytes[at] != '>')
        return false;
    ++at;
    open.pop_back();
    sink.End_Element();
    return true;
}

bool TSimpleParser::Character_Data()
{
    const qint64 begin = at;
    const void* next = std::memchr(bytes + at, '<', static_cast<size_t>(size - at));
    if (!next)
        return false; // an element is left open
    at = static_cast<const uchar*>(next) - bytes;
    // A run of blanks is dropped here; with one other byte in it the run is passed on whole,
    // blanks at its ends included.
    bool blank = true;
    for (qint64 i = begin; i < at && blank; ++i)
        blank = Is_Blank(bytes[i]);
    if (blank)
        return true;
    // "]]>" may not stand in character data
    for (qint64 i = begin; i + 2 < at; ++i)
    {
        if (bytes[i] == ']' && bytes[i + 1] == ']' && bytes[i + 2] == '>')
            return false;
    }
    text.truncate(0);
    if (!Decode(begin, at, &text))
        return false;
    sink.Text(QStringView(text));
    return true;
}

// Copies the stretches between ampersands and replaces entities in a single pass. What an entity
// yields is not looked at again, so "&amp;lt;" becomes "&lt;".
bool TSimpleParser::Decode(qint64 begin, qint64 end, QString* out) const
{
    static const struct
    {
        const char* name;
        char character;
    } entities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};

    qint64 i = begin;
    while (i < end)
    {
        qint64 run = i;
        while (run < end && bytes[run] != '&')
            ++run;
        if (run > i)
        {
            const auto* run_bytes = reinterpret_cast<const char*>(bytes + i);
            const int run_size = static_cast<int>(run - i);
            bool ascii = true;
            for (int k = 0; k < run_size && ascii; ++k)
                ascii = static_cast<uchar>(run_bytes[k]) < 0x80;
            // Cutting at '&' cannot split a UTF-8 sequence, whose bytes are all 0x80 or above. A
            // stretch after an entity may begin with U+FEFF too, which Append_Utf8 keeps.
            if (ascii)
                out->append(QLatin1String(run_bytes, run_size));
            else
                Append_Utf8(run_bytes, run_size, out);
        }
        i = run;
        if (i >= end)
            break;
        bool known = false;
        for (const auto& entity : entities)
        {
            const auto length = static_cast<qint64>(std::strlen(entity.name));
            // The length test keeps the comparison inside the range: "&am" before a closing quote
            // is refused instead of being compared with the bytes behind it.
            if (end - i >= length &&
                std::memcmp(bytes + i, entity.name, static_cast<size_t>(length)) == 0)
            {
                out->append(QLatin1Char(entity.character));
                i += length;
                known = true;
                break;
            }
        }
        if (!known)
            return false;
    }
    return true;
}

} // namespace

bool Read_Simple_Xml(const QByteArray& data, TSimpleXmlSink* sink)
{
    STROVEL_REQUIRE(sink != nullptr);
    return TSimpleParser(data, *sink).Run();
}
