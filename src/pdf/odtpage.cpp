/*
 * Gives an OpenDocument text package its page: paper size, margins, and a running head and foot
 * with page numbers. Add_Odt_Page unpacks the package into zip entries, changes content.xml so
 * that the first paragraph names the master page, puts the output of Odt_Page_Styles in as
 * styles.xml and packs the entries again. The link between the two parts is a name: the master
 * page that content.xml asks for is the one that styles.xml defines. Content that does not have
 * the expected layout keeps its paragraph styles, while a package that cannot be read or lacks a
 * needed entry is refused with a reason.
 */
#include "odtpage.h"

#include "precondition.h"
#include "ziparchive.h"

#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <vector>

namespace
{

// The reader and the writer both match elements by these URIs, not by prefix. The prefixes are
// bound in Odt_Page_Styles.
const QString office_ns = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString style_ns = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString text_ns = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString fo_ns = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
const QString table_ns = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");

// These names are references as well as definitions: the master page names the layout, the band
// paragraphs name their styles, and content.xml names the master page. Each must be spelled the
// same at both ends, which the shared constants ensure.
const QString master_page = QStringLiteral("Standard");
const QString layout_name = QStringLiteral("Report_Page");
const QString head_style = QStringLiteral("Running_Head");
const QString foot_style = QStringLiteral("Running_Foot");
// the band's rule and the gap between a band's text and the page's text
const QString rule = QStringLiteral("0.2mm solid #6e6e6e");
// This gap is part of the band's height, not added to it; Band_Properties takes it off before
// writing the minimum height.
const double band_gap_mm = 2.0;
// Qt's packages are a few MB; nothing it writes comes near this
const qint64 maximum_package_size = 256 * 1024 * 1024;

// QString::number ignores the user's locale, so the decimal sign is a point, as XML lengths need:
// 170 gives "170.00mm".
QString Millimetres(double value)
{
    return QString::number(value, 'f', 2) + QStringLiteral("mm");
}

// XML 1.0 has no control characters but tab, line feed and carriage return,
// and a band is one line: names from files and fields must not break either.
QString Band_Text(QString text)
{
    // Each bad character becomes one space. Tab and line feed are legal XML but are replaced too,
    // as they are below 0x20.
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0xfffe || c.unicode() == 0xffff)
            c = QLatin1Char(' ');
    return text;
}

// Writes the paragraph style of one band. The head has its rule below the text and the foot above
// it, so in both the rule lies on the side of the page's text. A single right-aligned tab stop
// lets one paragraph hold a left and a right part.
void Band_Style(QXmlStreamWriter& xml, const QString& name, const TOdtPage& page, bool head)
{
    xml.writeStartElement(style_ns, QStringLiteral("style"));
    xml.writeAttribute(style_ns, QStringLiteral("name"), name);
    xml.writeAttribute(style_ns, QStringLiteral("family"), QStringLiteral("paragraph"));
    xml.writeAttribute(style_ns, QStringLiteral("class"), QStringLiteral("extra"));
    xml.writeStartElement(style_ns, QStringLiteral("paragraph-properties"));
    xml.writeAttribute(fo_ns, QStringLiteral("margin-top"), QStringLiteral("0mm"));
    xml.writeAttribute(fo_ns, QStringLiteral("margin-bottom"), QStringLiteral("0mm"));
    xml.writeAttribute(fo_ns, head ? QStringLiteral("border-bottom") : QStringLiteral("border-top"),
                       rule);
    xml.writeAttribute(fo_ns,
                       head ? QStringLiteral("padding-bottom") : QStringLiteral("padding-top"),
                       QStringLiteral("0.5mm"));
    xml.writeStartElement(style_ns, QStringLiteral("tab-stops"));
    xml.writeEmptyElement(style_ns, QStringLiteral("tab-stop"));
    // The stop is at the full width between the side margins, so text after the tab ends at the
    // right margin: a 210 mm page with 20 mm sides gives 170.00mm.
    xml.writeAttribute(style_ns, QStringLiteral("position"),
                       Millimetres(page.width_mm - 2.0 * page.margin_side_mm));
    xml.writeAttribute(style_ns, QStringLiteral("type"), QStringLiteral("right"));
    xml.writeEndElement(); // tab-stops
    xml.writeEndElement(); // paragraph-properties
    // An empty element still takes the attributes written next and closes itself, so the end call
    // below belongs to the style.
    xml.writeEmptyElement(style_ns, QStringLiteral("text-properties"));
    if (!page.font_family.isEmpty())
        xml.writeAttribute(fo_ns, QStringLiteral("font-family"), page.font_family);
    xml.writeAttribute(fo_ns, QStringLiteral("font-size"),
                       QString::number(page.band_points, 'f', 1) + QStringLiteral("pt"));
    xml.writeEndElement(); // style
}

// Writes the height of one band. Minimum height and gap add up to band_mm: 12 gives 10.00mm plus
// 2.00mm. A band smaller than the gap gets height 0 and still takes the 2 mm.
void Band_Properties(QXmlStreamWriter& xml, double band_mm, bool head)
{
    xml.writeStartElement(style_ns,
                          head ? QStringLiteral("header-style") : QStringLiteral("footer-style"));
    xml.writeEmptyElement(style_ns, QStringLiteral("header-footer-properties"));
    xml.writeAttribute(fo_ns, QStringLiteral("min-height"),
                       Millimetres(std::max(0.0, band_mm - band_gap_mm)));
    xml.writeAttribute(fo_ns, head ? QStringLiteral("margin-bottom") : QStringLiteral("margin-top"),
                       Millimetres(band_gap_mm));
    xml.writeEndElement();
}

// Adds the master page to the automatic style of the body's first paragraph,
// so that the document starts on it; only when no other paragraph shares that
// style, as each paragraph that names a master page starts a new page. The
// content is returned as it was when it is not laid out so.
QString With_First_Master_Page(const QString& content)
{
    // Works in two stages: the reader finds where the style's tag starts, then the attribute is
    // inserted into the original string. The rest of the content stays character for character as
    // it was, which writing the XML anew would not ensure.
    QXmlStreamReader reader(content);
    QHash<QString, int> style_tags; // a paragraph style's name: where its start tag is
    QString first_style;
    bool in_text = false;
    bool first_seen = false;
    int uses = 0;
    while (!reader.atEnd())
    {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        // the reader has just passed the tag's end; a value holds no '<'
        const int tag_start =
            content.lastIndexOf(QLatin1Char('<'), static_cast<int>(reader.characterOffset()) - 1);
        const QXmlStreamAttributes attributes = reader.attributes();
        const QStringRef ns = reader.namespaceUri();
        const QStringRef name = reader.name();
        if (ns == style_ns && name == QLatin1String("style") &&
            attributes.value(style_ns, QStringLiteral("family")) == QLatin1String("paragraph"))
            style_tags.insert(attributes.value(style_ns, QStringLiteral("name")).toString(),
                              tag_start);
        else if (ns == office_ns && name == QLatin1String("text"))
            in_text = true;
        else if (in_text && ns == text_ns &&
                 (name == QLatin1String("p") || name == QLatin1String("h")))
        {
            // A table before the first paragraph sets first_seen while first_style is still empty.
            // The function then gives up, as a later paragraph with the master page would start a
            // new page after the table.
            const QString style =
                attributes.value(text_ns, QStringLiteral("style-name")).toString();
            if (!first_seen)
                first_style = style;
            first_seen = true;
            uses += style == first_style ? 1 : 0;
        }
        else if (in_text && ns == table_ns && name == QLatin1String("table"))
            first_seen = true;
    }
    // The reader goes by namespace, but the insertion is plain text with the "style:" prefix. The
    // literal tag is therefore checked at the found place; with another prefix the content is left
    // alone.
    const QString tag = QStringLiteral("<style:style");
    if (reader.hasError() || first_style.isEmpty() || uses != 1 ||
        !style_tags.contains(first_style))
        return content;
    // Just behind the element name: a tag starting at 100 has 12 characters, so the attribute goes
    // in at 112, before the existing ones.
    const int at = style_tags.value(first_style) + tag.size();
    if (content.midRef(at - tag.size(), tag.size()) != tag)
        return content;
    return content.left(at) + QStringLiteral(" style:master-page-name=\"") + master_page +
           QStringLiteral("\"") + content.mid(at);
}

// Qt writes a table column's share of its table as style:column-width="42%",
// which ODF does not know (a column width is a length), so a word processor
// gives every column the same width; the relative width says what was meant.
QString With_Relative_Column_Widths(const QString& content)
{
    // Only percentages match, so a width given as a length stays. A column of "42%" becomes
    // style:rel-column-width="42*", and such numbers count in proportion to each other.
    static const QRegularExpression percent(
        QStringLiteral("style:column-width=\"([0-9]+(?:\\.[0-9]+)?)%\""));
    QString result = content;
    result.replace(percent, QStringLiteral("style:rel-column-width=\"\\1*\""));
    return result;
}

// Returns false in every case, so a caller can set the reason and leave in one statement; a null
// reason is allowed.
bool Fail(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
    return false;
}

} // namespace

// Builds the whole of styles.xml in the order ODF expects: named styles, automatic styles with the
// page layout, then the master page that uses both.
QByteArray Odt_Page_Styles(const TOdtPage& page)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    // Declared before an element is open, the namespaces are held back and written on the root
    // element, so every element below can use the prefixes.
    xml.writeNamespace(office_ns, QStringLiteral("office"));
    xml.writeNamespace(style_ns, QStringLiteral("style"));
    xml.writeNamespace(text_ns, QStringLiteral("text"));
    xml.writeNamespace(fo_ns, QStringLiteral("fo"));
    xml.writeStartDocument();
    xml.writeStartElement(office_ns, QStringLiteral("document-styles"));
    xml.writeAttribute(office_ns, QStringLiteral("version"), QStringLiteral("1.2"));

    xml.writeStartElement(office_ns, QStringLiteral("styles"));
    Band_Style(xml, head_style, page, true);
    Band_Style(xml, foot_style, page, false);
    xml.writeEndElement();

    xml.writeStartElement(office_ns, QStringLiteral("automatic-styles"));
    xml.writeStartElement(style_ns, QStringLiteral("page-layout"));
    xml.writeAttribute(style_ns, QStringLiteral("name"), layout_name);
    xml.writeEmptyElement(style_ns, QStringLiteral("page-layout-properties"));
    // Width and height go out as the given strings, while the tab stop is computed from width_mm.
    // Both must describe the same paper, or the right-hand text misses the margin.
    xml.writeAttribute(fo_ns, QStringLiteral("page-width"), page.width);
    xml.writeAttribute(fo_ns, QStringLiteral("page-height"), page.height);
    xml.writeAttribute(style_ns, QStringLiteral("print-orientation"), QStringLiteral("portrait"));
    // In ODF the page margins lie outside the header and footer, so the body starts below margin
    // plus band: a 10 mm margin and a 12 mm band put it at 22 mm, or lower if the head grows.
    xml.writeAttribute(fo_ns, QStringLiteral("margin-top"), Millimetres(page.margin_top_mm));
    xml.writeAttribute(fo_ns, QStringLiteral("margin-bottom"), Millimetres(page.margin_bottom_mm));
    xml.writeAttribute(fo_ns, QStringLiteral("margin-left"), Millimetres(page.margin_side_mm));
    xml.writeAttribute(fo_ns, QStringLiteral("margin-right"), Millimetres(page.margin_side_mm));
    Band_Properties(xml, page.head_band_mm, true);
    Band_Properties(xml, page.foot_band_mm, false);
    xml.writeEndElement(); // page-layout
    xml.writeEndElement(); // automatic-styles

    xml.writeStartElement(office_ns, QStringLiteral("master-styles"));
    xml.writeStartElement(style_ns, QStringLiteral("master-page"));
    xml.writeAttribute(style_ns, QStringLiteral("name"), master_page);
    xml.writeAttribute(style_ns, QStringLiteral("page-layout-name"), layout_name);

    xml.writeStartElement(style_ns, QStringLiteral("header"));
    xml.writeStartElement(text_ns, QStringLiteral("p"));
    xml.writeAttribute(text_ns, QStringLiteral("style-name"), head_style);
    xml.writeCharacters(Band_Text(page.head_left));
    xml.writeEmptyElement(text_ns, QStringLiteral("tab"));
    xml.writeCharacters(Band_Text(page.head_right));
    xml.writeEndElement(); // p
    xml.writeEndElement(); // header

    xml.writeStartElement(style_ns, QStringLiteral("footer"));
    xml.writeStartElement(text_ns, QStringLiteral("p"));
    xml.writeAttribute(text_ns, QStringLiteral("style-name"), foot_style);
    xml.writeCharacters(Band_Text(page.foot_left));
    xml.writeEmptyElement(text_ns, QStringLiteral("tab"));
    xml.writeCharacters(QStringLiteral("page "));
    // Page number and page count are fields; the "1" in each is only the stored text, which a word
    // processor replaces with its own count.
    xml.writeStartElement(text_ns, QStringLiteral("page-number"));
    xml.writeAttribute(text_ns, QStringLiteral("select-page"), QStringLiteral("current"));
    xml.writeCharacters(QStringLiteral("1"));
    xml.writeEndElement();
    xml.writeCharacters(QStringLiteral(" of "));
    xml.writeStartElement(text_ns, QStringLiteral("page-count"));
    xml.writeCharacters(QStringLiteral("1"));
    xml.writeEndElement();
    xml.writeEndElement(); // p
    xml.writeEndElement(); // footer

    xml.writeEndElement(); // master-page
    xml.writeEndElement(); // master-styles
    xml.writeEndElement(); // document-styles
    xml.writeEndDocument();
    return bytes;
}

// Changes the package in memory. `package` is required and is assigned only after everything has
// succeeded, so on failure it still holds the old bytes.
bool Add_Odt_Page(const TOdtPage& page, QByteArray* package, QString* reason)
{
    STROVEL_REQUIRE(package);
    std::vector<TZipEntry> entries;
    QString why;
    if (!Read_Zip_Archive(*package, maximum_package_size, &entries, &why))
        return Fail(reason, QStringLiteral("the package cannot be read: %1").arg(why));
    // ODF wants the media type as the first entry and uncompressed, so that the file type can be
    // told from the first bytes. The entries keep their order below, and a new one goes to the
    // end.
    if (entries.empty() || entries.front().name != QLatin1String("mimetype") ||
        entries.front().deflated)
        return Fail(reason, QStringLiteral("the package does not start with its media type"));

    // These point into the vector and hold only until it grows; the push_back below may move the
    // entries, so none is used after it.
    TZipEntry* content = nullptr;
    TZipEntry* manifest = nullptr;
    TZipEntry* styles = nullptr;
    for (TZipEntry& entry : entries)
    {
        if (entry.name == QLatin1String("content.xml"))
            content = &entry;
        else if (entry.name == QLatin1String("META-INF/manifest.xml"))
            manifest = &entry;
        else if (entry.name == QLatin1String("styles.xml"))
            styles = &entry;
    }
    const QByteArray manifest_end = QByteArrayLiteral("</manifest:manifest>");
    // The closing tag is required because a new manifest line is inserted in front of it.
    if (!content || !manifest || !manifest->data.contains(manifest_end))
        return Fail(reason, QStringLiteral("the package has no content or no manifest"));

    content->data =
        With_Relative_Column_Widths(With_First_Master_Page(QString::fromUtf8(content->data)))
            .toUtf8();
    // An existing styles.xml is replaced whole, not merged, so styles defined only there are gone
    // afterwards.
    const QByteArray styles_xml = Odt_Page_Styles(page);
    if (styles)
        styles->data = styles_xml;
    else
    {
        // The manifest must list the new part, but only once, so the line is added only if the
        // path is not there yet.
        const QByteArray declared = QByteArrayLiteral("manifest:full-path=\"styles.xml\"");
        if (!manifest->data.contains(declared))
            manifest->data.replace(manifest_end,
                                   QByteArrayLiteral(" <manifest:file-entry "
                                                     "manifest:media-type=\"text/xml\" ") +
                                       declared + QByteArrayLiteral("/>\n") + manifest_end);
        TZipEntry entry;
        entry.name = QStringLiteral("styles.xml");
        entry.data = styles_xml;
        // The new entry takes the time stamp of content.xml, so no clock is read and the same
        // input gives it the same stamp.
        entry.dos_time = content->dos_time;
        entry.dos_date = content->dos_date;
        entries.push_back(entry);
    }

    QByteArray rewritten;
    if (!Write_Zip_Archive(entries, &rewritten, &why))
        return Fail(reason, QStringLiteral("the package cannot be written: %1").arg(why));
    *package = rewritten;
    return true;
}
