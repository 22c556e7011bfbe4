#ifndef STROVEL_XMLWRITER_H
#define STROVEL_XMLWRITER_H

#include <QByteArray>
#include <QDomDocument>

// The text of document in the layout of QDomNode::save with `indent` blanks
// per level and the encoding of its XML declaration (UTF-8 without one), in
// time linear in its size, and the same text for the same document in every
// process: the attributes of an element are written File_Version first, then
// by name, instead of in the order of Qt's hash table, which changes from one
// run to the next.
//
// Documents that need what only Qt's serialiser does (namespaces, entity
// references, a document type with identifiers or declarations, an encoding
// other than UTF-8) are written by Qt's serialiser.
QByteArray Write_Xml_Document(const QDomDocument& document, int indent);

#endif
