#ifndef STROVEL_XMLREADER_H
#define STROVEL_XMLREADER_H

#include <QByteArray>
#include <QDomDocument>
#include <QString>

// Bounds on what a document may hold. Beyond them it is refused before the
// DOM is built: the parser's work per element grows with the square of its
// attributes and with the namespace declarations in scope, and the DOM's
// destructor recurses once per level of nesting.
constexpr int Xml_Maximum_Depth = 256;
constexpr int Xml_Maximum_Attributes = 64;
constexpr int Xml_Maximum_Namespace_Declarations = 64;

// Where and why a document was refused: line and column as the parser counts
// them (lines from 1, the column of the character at fault).
struct TXmlReadError
{
    QString text;
    qint64 line = 0;
    qint64 column = 0;
};

// Parses data into document, in time linear in the size of data:
// - a first pass over the characters bounds the attributes per element and
//   the namespace declarations in scope, and refuses entity and attribute
//   list declarations (a few hundred bytes of entities expand to gigabytes;
//   declared attribute defaults cost work on every element);
// - the document is then built from one pass of QXmlStreamReader, which
//   reports malformed data, refuses nesting beyond Xml_Maximum_Depth, reads
//   character references beyond U+FFFF correctly and keeps CDATA sections,
//   while text made only of blanks is dropped;
// - an encoding error names the position of the first byte that is not
//   UTF-8 in a UTF-8 document.
// On failure returns false with error set and leaves document untouched. An
// allocation failure throws std::bad_alloc.
bool Read_Xml_Document(const QByteArray& data, bool namespace_processing, QDomDocument* document,
                       TXmlReadError* error);

#endif
