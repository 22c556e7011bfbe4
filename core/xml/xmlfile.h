#ifndef STROVEL_XMLFILE_H
#define STROVEL_XMLFILE_H

#include "xmlreader.h"
#include "xmltree.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QDomNode>
#include <QString>

// Thrown by every failing TXmlFile operation. The message is complete and shown
// to the user as it stands; it always begins with "ERR:  ".
class TXmlFileException
{
public:
    explicit TXmlFileException(const QString& text, int error_code = 1)
        : message(text), code(error_code)
    {
    }

    QString message;
    // 0 for the failures to open a file, 1 for all others
    int code = 1;
};

// One XML document with the checks and the fixed layout that every file format
// of the program needs: opening with a check of the root element and of its
// File_Version attribute, small read operations that either find what they are
// asked for or fail with a precise message, write operations with
// locale-independent number formatting, and saving that never leaves a
// half-written file behind.
class TXmlFile
{
public:
    // Documents nested deeper than this are refused while the DOM is built:
    // the DOM's destructor recurses once per level.
    static constexpr int Maximum_Depth = Xml_Maximum_Depth;
    // Larger files are refused before they are read: the document takes
    // several times the size of the file in memory.
    static constexpr qint64 Maximum_File_Size = 512 * 1024 * 1024;

    TXmlFile();

    // Opening into the DOM, for a document to change and save.
    void Open_File(const QString& identification, int* file_version, bool namespace_processing);
    void Open_Data(const QByteArray& data, const QString& identification, int* file_version,
                   bool namespace_processing);
    // Opening for reading only: the same checks and messages, but the
    // document goes into a TXmlTree (Tree(), Root()), which takes a fraction
    // of the DOM's time and memory. The DOM is left empty.
    void Read_File(const QString& identification, int* file_version, bool namespace_processing);
    void Read_Data(const QByteArray& data, const QString& identification, int* file_version,
                   bool namespace_processing);

    void New_Document(const QString& identification, int file_version);
    void New_Document(const QString& document_type, const QString& identification,
                      int file_version);
    void Clear();

    void Save_File(bool compact);
    void Save_Data(QByteArray* data, bool compact) const;

    // Read operations. With optional false a missing node, text or attribute
    // throws; with optional true it gives a null node or an empty text. The
    // element and node forms differ only in the name the message shows.
    static QString Get_Node_Text(const QDomElement& node, bool optional = false);
    static QString Get_Node_Text(const QDomNode& node, bool optional = false);
    static QString Get_Attribute(const QDomElement& node, const QString& name,
                                 bool optional = false);
    static QString Get_Attribute(const QDomNode& node, const QString& name, bool optional = false);
    static QDomElement Get_Child_Element(const QDomElement& node, const QString& name,
                                         bool optional = false);
    static QDomElement Get_Child_Element(const QDomNode& node, const QString& name,
                                         bool optional = false);
    static QDomElement Get_Next_Element(const QDomElement& current_node, const QString& name,
                                        bool optional = false);
    static QDomNode Get_First_Node(const QDomElement& parent, bool optional = false);
    static QDomNode Get_First_Node(const QDomNode& parent, bool optional = false);
    static QDomNode Get_Next_Node(const QDomNode& current_node, bool optional = false);
    // The same on a document opened for reading, with the same messages.
    static QString Get_Node_Text(const TXmlElement& node, bool optional = false);
    static QString Get_Attribute(const TXmlElement& node, const QString& name,
                                 bool optional = false);
    static TXmlElement Get_Child_Element(const TXmlElement& node, const QString& name,
                                         bool optional = false);
    static TXmlElement Get_Next_Element(const TXmlElement& current_node, const QString& name,
                                        bool optional = false);

    // Write operations. A name that the readers would refuse (not an XML
    // name, or longer than Xml_Maximum_Name_Length) gives a null element, or
    // a failure for an attribute.
    QDomElement Create_Element(const QDomElement& parent, const QString& name);
    void Append_Data(const QDomElement& node, const QString& text);
    void Append_Data(const QDomElement& node, double value, int precision);
    void Append_Data(const QDomElement& node, int value);
    void Set_Attribute(const QDomElement& node, const QString& name, const QString& text);
    void Set_Attribute(const QDomElement& node, const QString& name, double value, int precision);
    void Set_Attribute(const QDomElement& node, const QString& name, int value);
    // A real value without a precision would silently become an integer.
    void Append_Data(const QDomElement& node, double value) = delete;
    void Set_Attribute(const QDomElement& node, const QString& name, double value) = delete;

    // True when every character of text is one that an XML 1.0 document can hold.
    static bool Is_Valid_Xml_Text(const QString& text);

    // Set by a Save_File that had to write the file in place (see TSafeFile),
    // for the log; empty otherwise.
    QString Save_Note() const { return save_note; }

    QString Identification() const { return root_name; }
    QString Document_Type() const { return doctype_name; }
    const QDomDocument& Document() const { return document; }
    // Of a document opened with Read_File or Read_Data; empty otherwise.
    const TXmlTree& Tree() const { return tree; }
    TXmlElement Root() const { return tree.Document_Element(); }

    QString file_name;
    QDomElement root_element;

private:
    template <typename TTarget>
    void Parse(const QByteArray& data, bool namespace_processing, const QString& parse_message,
               const QString& memory_message, TTarget* target);
    void Check_Root(const QString& identification, int* file_version);
    void Check_Tree_Root(const QString& identification, int* file_version);
    QByteArray Read_Whole_File() const;

    QDomDocument document;
    TXmlTree tree;
    QString root_name;    // of the opened document
    QString doctype_name; // of the opened document
    QString save_note;
};

#endif
