/*
 * Holds an XML document as flat arrays and answers questions about it through light element
 * handles. Reading feeds a TTreeBuilder, from the simple reader or the general one, and the
 * TXmlTreeData it fills replaces the tree's data only on success. Elements refer to each other, to
 * their names and to their attributes by index, and to texts by position in one common string. A
 * TXmlElement is a pointer to that data with an index, so it must not be used once the data is
 * replaced or cleared.
 */
#include "xmltree.h"

#include "precondition.h"
#include "xmlsimple.h"

#include <QHash>
#include <QStringView>
#include <QXmlStreamReader>

#include <algorithm>
#include <vector>

namespace
{

// What the first child node of an element is.
enum class TFirst : quint8
{
    NOTHING,
    CHARACTER_DATA,
    ELEMENT,
    OTHER
};

// A piece of TXmlTreeData::characters.
struct TSpan
{
    int start = 0;
    int size = 0;
};

// Elements form a tree by index: first_child leads to the first child element, next_sibling from
// one child to the next, and -1 ends the chain. The text is set only when first is CHARACTER_DATA;
// the attributes are the attribute_count entries from first_attribute on.
struct TNode
{
    int name = 0;
    int first_child = -1;
    int next_sibling = -1;
    int first_attribute = 0;
    int attribute_count = 0;
    TSpan text;
    TFirst first = TFirst::NOTHING;
};

struct TAttribute
{
    TSpan name;
    TSpan value;
};

} // namespace

// Elements stand in the order of their start tags, so the root has index 0. The data is filled by
// one TTreeBuilder and only read afterwards.
struct TXmlTreeData
{
    std::vector<TNode> elements;
    std::vector<TAttribute> attributes;
    // Element names, each once; the views of the index point into them.
    std::vector<QString> names;
    QHash<QStringView, int> name_index;
    // every text and attribute of the document, one after the other
    QString characters;
    QString document_type;

    // The view is good until characters grows again; String makes a copy that can outlive the
    // tree.
    QStringView View(const TSpan& span) const
    {
        return QStringView(characters.constData() + span.start, span.size);
    }
    QString String(const TSpan& span) const
    {
        return QString(characters.constData() + span.start, span.size);
    }
    // -1 for a name that no element has; -2 for the empty name, any element
    int Name_Index(const QString& name) const
    {
        if (name.isEmpty())
            return -2;
        return name_index.value(QStringView(name), -1);
    }
    const TAttribute* Find_Attribute(int element, const QString& name) const
    {
        // the last of a name, as in the DOM, where two attributes of one local
        // name in different namespaces are both kept and the later one found
        const TNode& node = elements[static_cast<size_t>(element)];
        for (int i = node.attribute_count - 1; i >= 0; --i)
        {
            const TAttribute& attribute =
                attributes[static_cast<size_t>(node.first_attribute) + static_cast<size_t>(i)];
            if (View(attribute.name) == QStringView(name))
                return &attribute;
        }
        return nullptr;
    }
    // element itself or the first of its following siblings named name
    int Match(int element, int name) const
    {
        if (name == -1)
            return -1;
        // An index of -1 passes straight through, and a name of -2 stops at the first element.
        // With siblings whose names are 1, 2, 1, a search for 2 moves one step on.
        while (element >= 0 && name != -2 && elements[static_cast<size_t>(element)].name != name)
            element = elements[static_cast<size_t>(element)].next_sibling;
        return element;
    }
};

namespace
{

// Builds the tree from either reader: the general one as a TXmlBuilder, the
// one for simple documents as a TSimpleXmlSink.
class TTreeBuilder : public TXmlBuilder, public TSimpleXmlSink
{
public:
    TTreeBuilder(TXmlTreeData& target, bool namespaces)
        : tree(target), namespace_processing(namespaces)
    {
    }

    void Document_Type(const QXmlStreamReader& reader) override
    {
        tree.document_type = reader.dtdName().toString();
    }
    void Start_Element(const QXmlStreamReader& reader) override;
    void Start_Element(QStringView name, const TAttributes& attributes) override;
    void End_Element() override
    {
        if (!open.empty())
            open.pop_back();
    }
    void Text(const QString& text) override { Text(QStringView(text)); }
    void Text(QStringView text) override
    {
        // A later run is not stored: for text x followed by a CDATA section y, only x is kept.
        if (TNode* node = Take_First(TFirst::CHARACTER_DATA))
            node->text = Append(text);
    }
    void Cdata(const QStringRef& text) override
    {
        if (TNode* node = Take_First(TFirst::CHARACTER_DATA))
            node->text = Append(QStringView(text.constData(), text.size()));
    }
    // Nothing of the node is stored, but it takes the first place: text after a leading comment is
    // no longer the first child, so Has_Text is false there.
    void Other_Node(const QXmlStreamReader&) override { Take_First(TFirst::OTHER); }

private:
    // The innermost open element when this node is its first child.
    TNode* Take_First(TFirst kind)
    {
        if (open.empty())
            return nullptr;
        // The pointer returned leads into elements and is good until the next element is added;
        // the callers use it at once, and Append touches only characters.
        TNode& node = tree.elements[static_cast<size_t>(open.back().element)];
        if (node.first != TFirst::NOTHING)
            return nullptr;
        node.first = kind;
        return &node;
    }
    TSpan Append(QStringView text)
    {
        TSpan span;
        span.start = tree.characters.size();
        span.size = static_cast<int>(text.size());
        tree.characters.append(text.data(), span.size);
        return span;
    }
    int Name(QStringView name);

    // What is needed about an element only while it is open; last_child spares a walk along the
    // siblings to attach the next one.
    struct TOpen
    {
        int element;
        // the last child element so far, -1 before the first
        int last_child;
    };

    TXmlTreeData& tree;
    const bool namespace_processing;
    std::vector<TOpen> open;
    TAttributes attribute_views; // room kept from one element to the next
};

// The name the DOM gives a node: with namespace processing, one in a
// namespace goes by its local name.
template <typename TNode> QStringRef Dom_Name(const TNode& node, bool namespace_processing)
{
    // The template parameter hides the struct TNode: here it stands for the stream reader or one
    // of its attributes, which share these three accessors.
    return namespace_processing && !node.namespaceUri().isEmpty() ? node.name()
                                                                  : node.qualifiedName();
}

int TTreeBuilder::Name(QStringView name)
{
    const auto found = tree.name_index.constFind(name);
    if (found != tree.name_index.constEnd())
        return found.value();
    const int index = static_cast<int>(tree.names.size());
    tree.names.push_back(name.toString());
    // the view is of the stored string, whose characters never move
    tree.name_index.insert(QStringView(tree.names.back()), index);
    return index;
}

void TTreeBuilder::Start_Element(const QXmlStreamReader& reader)
{
    const QStringRef name = Dom_Name(reader, namespace_processing);
    // Kept in a local up to the call at the end, because the views gathered below point at
    // characters that this list keeps alive.
    const QXmlStreamAttributes attributes = reader.attributes();
    attribute_views.clear();
    for (const QXmlStreamAttribute& attribute : attributes)
    {
        const QStringRef attribute_name = Dom_Name(attribute, namespace_processing);
        const QStringRef value = attribute.value();
        attribute_views.emplace_back(QStringView(attribute_name.constData(), attribute_name.size()),
                                     QStringView(value.constData(), value.size()));
    }
    Start_Element(QStringView(name.constData(), name.size()), attribute_views);
}

void TTreeBuilder::Start_Element(QStringView name, const TAttributes& attributes)
{
    const int index = static_cast<int>(tree.elements.size());
    TNode node;
    node.name = Name(name);
    node.first_attribute = static_cast<int>(tree.attributes.size());
    node.attribute_count = static_cast<int>(attributes.size());
    // Name and value go into characters in turn: with x="10" as the first attribute of a document,
    // characters becomes "x10", the name is (0, 1) and the value (1, 2).
    for (const auto& attribute : attributes)
    {
        TAttribute stored;
        stored.name = Append(attribute.first);
        stored.value = Append(attribute.second);
        tree.attributes.push_back(stored);
    }
    if (!open.empty())
    {
        TOpen& parent = open.back();
        // The parent is changed before elements grows, since push_back may move the array this
        // reference points into. For a root with children b and c, at indexes 1 and 2, b sets the
        // root's first_child to 1 and c sets b's next_sibling to 2.
        TNode& parent_node = tree.elements[static_cast<size_t>(parent.element)];
        if (parent_node.first == TFirst::NOTHING)
            parent_node.first = TFirst::ELEMENT;
        if (parent.last_child < 0)
            parent_node.first_child = index;
        else
            tree.elements[static_cast<size_t>(parent.last_child)].next_sibling = index;
        parent.last_child = index;
    }
    tree.elements.push_back(node);
    open.push_back(TOpen{index, -1});
}

} // namespace

// ---------------------------------------------------------------- element

QString TXmlElement::Tag_Name() const
{
    if (!tree)
        return QString();
    return tree->names[static_cast<size_t>(tree->elements[static_cast<size_t>(index)].name)];
}

bool TXmlElement::Has_Text() const
{
    return tree && tree->elements[static_cast<size_t>(index)].first == TFirst::CHARACTER_DATA;
}

QString TXmlElement::First_Text() const
{
    if (!Has_Text())
        return QString();
    return tree->String(tree->elements[static_cast<size_t>(index)].text);
}

bool TXmlElement::Has_Attribute(const QString& name) const
{
    return tree && tree->Find_Attribute(index, name) != nullptr;
}

// Empty both for a missing attribute and for an empty value; Has_Attribute tells them apart.
QString TXmlElement::Attribute(const QString& name) const
{
    if (!tree)
        return QString();
    const TAttribute* attribute = tree->Find_Attribute(index, name);
    return attribute ? tree->String(attribute->value) : QString();
}

TXmlElement TXmlElement::First_Child_Element(const QString& name) const
{
    if (!tree)
        return TXmlElement();
    return Element_At(tree->Match(tree->elements[static_cast<size_t>(index)].first_child,
                                  tree->Name_Index(name)));
}

// The search starts behind this element, so repeated calls with one name visit each match once.
TXmlElement TXmlElement::Next_Sibling_Element(const QString& name) const
{
    if (!tree)
        return TXmlElement();
    return Element_At(tree->Match(tree->elements[static_cast<size_t>(index)].next_sibling,
                                  tree->Name_Index(name)));
}

// ---------------------------------------------------------------- tree

TXmlTree::TXmlTree() = default;
// Defaulted here rather than in the header because unique_ptr needs the complete TXmlTreeData to
// delete it.
TXmlTree::~TXmlTree() = default;
// Elements taken from the other tree stay valid, as the data itself does not move; from now on
// they depend on this tree.
TXmlTree::TXmlTree(TXmlTree&& other) noexcept = default;
TXmlTree& TXmlTree::operator=(TXmlTree&& other) noexcept = default;

TXmlElement TXmlTree::Document_Element() const
{
    if (!data || data->elements.empty())
        return TXmlElement();
    return TXmlElement(data.get(), 0);
}

QString TXmlTree::Document_Type() const
{
    return data ? data->document_type : QString();
}

int TXmlTree::Element_Count() const
{
    return data ? static_cast<int>(data->elements.size()) : 0;
}

// The general reader runs only after the simple one has refused, and starts again from the first
// byte. When the simple reader succeeds, error is not touched.
bool TXmlTree::Read(const QByteArray& bytes, bool namespace_processing, TXmlReadError* error)
{
    return Read_Simple(bytes, namespace_processing) ||
           Read_General(bytes, namespace_processing, error);
}

bool TXmlTree::Read_Simple(const QByteArray& bytes, bool namespace_processing)
{
    // Built apart from the current data, so a refusal halfway drops the partial tree and changes
    // nothing.
    std::unique_ptr<TXmlTreeData> read(new TXmlTreeData);
    TTreeBuilder builder(*read, namespace_processing);
    if (!Read_Simple_Xml(bytes, &builder))
        return false;
    data = std::move(read);
    return true;
}

bool TXmlTree::Read_General(const QByteArray& bytes, bool namespace_processing,
                            TXmlReadError* error)
{
    STROVEL_REQUIRE(error != nullptr);
    std::unique_ptr<TXmlTreeData> read(new TXmlTreeData);
    TTreeBuilder builder(*read, namespace_processing);
    if (!Read_Xml(bytes, namespace_processing, &builder, error))
        return false;
    data = std::move(read);
    return true;
}

void TXmlTree::Clear()
{
    data.reset();
}

bool TXmlTree::operator==(const TXmlTree& other) const
{
    if (!data || !other.data)
        return !data == !other.data;
    const TXmlTreeData& a = *data;
    const TXmlTreeData& b = *other.data;
    // Spans are compared by position, which is enough because the characters are compared as a
    // whole too; in the same way, equal name indexes mean equal names only because the name lists
    // are compared.
    const auto same_span = [](const TSpan& x, const TSpan& y)
    { return x.start == y.start && x.size == y.size; };
    const auto same_node = [&](const TNode& x, const TNode& y)
    {
        return x.name == y.name && x.first_child == y.first_child &&
               x.next_sibling == y.next_sibling && x.first_attribute == y.first_attribute &&
               x.attribute_count == y.attribute_count && same_span(x.text, y.text) &&
               x.first == y.first;
    };
    const auto same_attribute = [&](const TAttribute& x, const TAttribute& y)
    { return same_span(x.name, y.name) && same_span(x.value, y.value); };
    // name_index is left out, as it follows from names. This form of std::equal also returns false
    // when the lengths differ.
    return a.names == b.names && a.characters == b.characters &&
           a.document_type == b.document_type &&
           std::equal(a.elements.begin(), a.elements.end(), b.elements.begin(), b.elements.end(),
                      same_node) &&
           std::equal(a.attributes.begin(), a.attributes.end(), b.attributes.begin(),
                      b.attributes.end(), same_attribute);
}
