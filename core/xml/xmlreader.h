#ifndef STROVEL_XMLREADER_H
#define STROVEL_XMLREADER_H

#include "xmllimits.h"

#include <QByteArray>
#include <QDomDocument>
#include <QString>
#include <QStringRef>

class QXmlStreamReader;

// Where and why a document was refused: line and column as the parser counts
// them (lines from 1, the column of the character at fault).
struct TXmlReadError
{
    QString text;
    qint64 line = 0;
    qint64 column = 0;
};

// What one pass over a document hands to the structure being built from it.
// Every node is reported at its place in the document: a node belongs to the
// innermost element started and not yet ended, or to the document itself when
// there is none.
class TXmlBuilder
{
public:
    virtual ~TXmlBuilder() = default;

    // The XML declaration, if any, and the document type declaration.
    virtual void Start_Document(const QXmlStreamReader&) {}
    virtual void Document_Type(const QXmlStreamReader&) {}
    // The reader stands on the start tag: its name and attributes are there.
    virtual void Start_Element(const QXmlStreamReader& reader) = 0;
    virtual void End_Element() = 0;
    // A whole run of character data inside an element, never one made only
    // of blanks; the text is valid for the call only.
    virtual void Text(const QString& text) = 0;
    // A CDATA section inside an element.
    virtual void Cdata(const QStringRef& text) = 0;
    // A comment, processing instruction or entity reference (the reader's
    // token type tells which).
    virtual void Other_Node(const QXmlStreamReader& reader) = 0;
};

// Reads data into builder, in time linear in the size of data:
// - a first pass over the characters bounds the attributes per element and
//   the namespace declarations in scope, and refuses entity and attribute
//   list declarations (a few hundred bytes of entities expand to gigabytes;
//   declared attribute defaults cost work on every element);
// - the builder is then fed from one pass of QXmlStreamReader, which
//   reports malformed data, refuses nesting beyond Xml_Maximum_Depth, reads
//   character references beyond U+FFFF correctly and keeps CDATA sections,
//   while text made only of blanks is dropped;
// - an encoding error names the position of the first byte that is not
//   UTF-8 in a UTF-8 document.
// On failure returns false with error set; what the builder got until then
// is to be thrown away. An allocation failure throws std::bad_alloc.
bool Read_Xml(const QByteArray& data, bool namespace_processing, TXmlBuilder* builder,
              TXmlReadError* error);

// Read_Xml into a DOM document. On failure returns false with error set and
// leaves document untouched.
bool Read_Xml_Document(const QByteArray& data, bool namespace_processing, QDomDocument* document,
                       TXmlReadError* error);

#endif
