#ifndef STROVEL_XMLLIMITS_H
#define STROVEL_XMLLIMITS_H

// Bounds on what a document may hold. Beyond them it is refused before the
// DOM is built: the parser's work per element grows with the square of its
// attributes and with the namespace declarations in scope, and the DOM's
// destructor recurses once per level of nesting.
constexpr int Xml_Maximum_Depth = 256;
constexpr int Xml_Maximum_Attributes = 64;
constexpr int Xml_Maximum_Namespace_Declarations = 64;
// QXmlStreamReader refuses a longer name (of an element, an attribute, a
// processing instruction's target or an entity reference).
constexpr int Xml_Maximum_Name_Length = 4096;

#endif
