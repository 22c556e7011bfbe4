#ifndef STROVEL_XMLSIMPLE_H
#define STROVEL_XMLSIMPLE_H

// Internal to the XML reading (core/xml*.cpp).
//
// The documents the program writes are simple: UTF-8 without a byte order
// mark, at most the plain XML declaration, one element tree of ASCII names
// (of at most Xml_Maximum_Name_Length characters) with quoted attributes,
// text with the five predefined entities, line feeds.
// Such a document is read here in one pass over its bytes, several times
// faster than the general reader; it hands over what the general reader would
// hand a builder. Anything else is left to the general reader, which then
// also gives every error its message.

#include <QByteArray>
#include <QStringView>

#include <utility>
#include <vector>

class TSimpleXmlSink
{
public:
    using TAttributes = std::vector<std::pair<QStringView, QStringView>>; // name, value

    virtual ~TSimpleXmlSink() = default;
    // The views are valid for the call only.
    virtual void Start_Element(QStringView name, const TAttributes& attributes) = 0;
    virtual void End_Element() = 0;
    // A whole run of character data inside an element, never one made only
    // of blanks.
    virtual void Text(QStringView text) = 0;
};

// Reads data into sink when it is a simple document (see above) and well
// formed within the bounds of Read_Xml; false as soon as it meets anything
// else, with what the sink got until then to be thrown away.
bool Read_Simple_Xml(const QByteArray& data, TSimpleXmlSink* sink);

#endif
