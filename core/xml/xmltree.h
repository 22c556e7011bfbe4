#ifndef STROVEL_XMLTREE_H
#define STROVEL_XMLTREE_H

#include "xmlreader.h"

#include <QByteArray>
#include <QString>

#include <memory>

struct TXmlTreeData;

// One element of a TXmlTree, or no element at all (null). A small value to
// copy freely; it stays valid as long as the tree it came from.
class TXmlElement
{
public:
    TXmlElement() = default;

    bool Is_Null() const { return tree == nullptr; }
    // The name as the DOM has it: the qualified name of the start tag, or the
    // local name of an element in a namespace read with namespace processing.
    // Attributes are named the same way.
    QString Tag_Name() const;

    // True when the element's first child node is character data (text or
    // a CDATA section); its text is then First_Text. Later nodes of mixed
    // content are not kept: no file of the program has any.
    bool Has_Text() const;
    QString First_Text() const;

    bool Has_Attribute(const QString& name) const;
    QString Attribute(const QString& name) const;

    // The first child or following sibling element of that name,
    // of any name when name is empty; null when there is none.
    TXmlElement First_Child_Element(const QString& name = QString()) const;
    TXmlElement Next_Sibling_Element(const QString& name = QString()) const;

    bool operator==(const TXmlElement& other) const
    {
        return tree == other.tree && index == other.index;
    }
    bool operator!=(const TXmlElement& other) const { return !(*this == other); }

private:
    friend class TXmlTree;
    TXmlElement(const TXmlTreeData* data, int element) : tree(data), index(element) {}
    TXmlElement Element_At(int element) const
    {
        return element < 0 ? TXmlElement() : TXmlElement(tree, element);
    }

    const TXmlTreeData* tree = nullptr;
    int index = -1;
};

// A document read for reading only: its elements in document order in one
// array, with their names shared, attributes and the text of their first
// child. Several times smaller and faster to build than a DOM, and built by
// the same bounded pass (see Read_Xml), so that a document is refused, and
// read, the same way by both.
class TXmlTree
{
public:
    TXmlTree();
    ~TXmlTree();
    TXmlTree(TXmlTree&& other) noexcept;
    TXmlTree& operator=(TXmlTree&& other) noexcept;
    TXmlTree(const TXmlTree&) = delete;
    TXmlTree& operator=(const TXmlTree&) = delete;

    // Null for an empty tree.
    TXmlElement Document_Element() const;
    // The name in the document type declaration, empty without one.
    QString Document_Type() const;
    int Element_Count() const;

    // Reads data as Read_Xml does. On failure returns false with error set
    // and leaves the tree as it was. An allocation failure throws
    // std::bad_alloc.
    bool Read(const QByteArray& bytes, bool namespace_processing, TXmlReadError* error);
    // The two ways Read takes: a simple document (as the program writes it,
    // see xmlsimple.h) is read by a reader of its own, several times faster;
    // false, with the tree as it was, for any other, which the general
    // reader takes. Both give the same tree of a simple document.
    bool Read_Simple(const QByteArray& bytes, bool namespace_processing);
    bool Read_General(const QByteArray& bytes, bool namespace_processing, TXmlReadError* error);
    void Clear();

    // The same elements, names, attributes and texts, stored alike.
    bool operator==(const TXmlTree& other) const;
    bool operator!=(const TXmlTree& other) const { return !(*this == other); }

private:
    std::unique_ptr<TXmlTreeData> data;
};

#endif
