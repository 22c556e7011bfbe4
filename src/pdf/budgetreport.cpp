#include "budgetreport.h"

#include "chartpainter.h"
#include "odtpage.h"
#include "pdfwriter.h"
#include "precondition.h"
#include "safefile.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextLength>
#include <QTextObjectInterface>
#include <QTextOption>
#include <QTextTable>
#include <QTextTableCell>
#include <QTextTableFormat>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{

// marks the block of a section's heading, which a short table is kept with
constexpr int Section_Heading_Property = QTextFormat::UserProperty + 1;
// makes the title's block format its own, so that the OpenDocument text can
// start its first page style on that paragraph alone
constexpr int First_Block_Property = QTextFormat::UserProperty + 2;
// DejaVu Sans has every sign the report uses (ν, ᵢ, ², ∞, ≤, √, µ); Qt
// embeds the subset of it that the document uses.
const char* const font_family = "DejaVu Sans";
const double body_points = 9.0;
const double table_points = 8.0;
const double note_points = 7.0;
const double title_points = 15.0;
const double section_points = 11.0;

// the page: margins, and the bands of the running head and foot (mm)
const double margin_side_mm = 20.0;
const double margin_top_mm = 14.0;
const double margin_bottom_mm = 12.0;
const double head_band_mm = 10.0;
const double foot_band_mm = 10.0;

// the chart: as wide as the text of an A4 page, drawn at 300 dpi
const double chart_width_mm = 170.0;
const double chart_height_mm = 80.0;
const double chart_dpi = 300.0;
// the chart's texts are sized for a screen: at this resolution they come out
// about as large as the notes of the page
const double chart_font_dpi = 210.0;
// QTextDocument sizes images in pixels of 96 per inch
const double document_dpi = 96.0;

const QColor rule_colour(110, 110, 110);
const QColor header_fill(225, 229, 235);
const QColor total_fill(242, 242, 242);
const QColor note_colour(60, 60, 60);

QString Chart_Resource()
{
    return QStringLiteral("uc-chart.png");
}

QFont Font(double points, bool bold = false)
{
    // Ligatures would reach the text of the PDF as such (ﬁ for fi), so none
    // are formed.
    QFont font{QLatin1String(font_family)};
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QTextCharFormat Char_Format(double points, bool bold = false, const QColor& colour = Qt::black)
{
    QTextCharFormat format;
    format.setFont(Font(points, bold));
    format.setForeground(colour);
    return format;
}

QTextBlockFormat Block_Format(double top, double bottom, Qt::Alignment alignment = Qt::AlignLeft)
{
    QTextBlockFormat format;
    format.setTopMargin(top);
    format.setBottomMargin(bottom);
    format.setAlignment(alignment);
    return format;
}

double Mm_To_Document(double mm)
{
    return mm / 25.4 * document_dpi;
}

QImage Chart_Image(const TUcChartData& chart)
{
    const int width = static_cast<int>(std::lround(chart_width_mm / 25.4 * chart_dpi));
    const int height = static_cast<int>(std::lround(chart_height_mm / 25.4 * chart_dpi));
    QImage image(width, height, QImage::Format_RGB32);
    const int dots_per_metre = static_cast<int>(std::lround(chart_font_dpi / 0.0254));
    image.setDotsPerMeterX(dots_per_metre);
    image.setDotsPerMeterY(dots_per_metre);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    Paint_Uc_Chart(painter, QRectF(0.0, 0.0, width, height), chart);
    painter.end();
    return image;
}

// Draws the document's picture of the chart at the size in mm it is given:
// Qt's own image handler sizes a picture by the screen's resolution, which
// differs between the editor and the companion, and the pages would break
// in other places.
class TChartObject : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    TChartObject(const QImage& chart, double dots_per_mm) : image(chart), scale(dots_per_mm) {}

    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat&) override
    {
        return QSizeF(chart_width_mm * scale, chart_height_mm * scale);
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                    const QTextFormat&) override
    {
        painter->drawImage(rect, image);
    }

private:
    QImage image;
    double scale;
};

// Builds the document from the report data; the same for both formats.
class TReportBuilder
{
public:
    // `table_width` is the width of every table: the whole text width for a
    // page laid out here; a length in points for the word processor, whose
    // reader takes Qt's written percentage for points
    TReportBuilder(QTextDocument& target, const QTextLength& width)
        : document(target), cursor(&target), table_width(width)
    {
    }

    void Build(const TBudgetReportData& data)
    {
        document.setDefaultFont(Font(body_points));
        document.setDocumentMargin(0.0);
        // laid out by the fonts' design metrics, not by the hinted metrics of
        // a screen: the editor and the companion break lines and pages alike
        QTextOption option = document.defaultTextOption();
        option.setUseDesignMetrics(true);
        document.setDefaultTextOption(option);
        document.setMetaInformation(QTextDocument::DocumentTitle, data.title);

        QTextBlockFormat first = Block_Format(0.0, 6.0);
        first.setProperty(First_Block_Property, true);
        cursor.setBlockFormat(first);
        cursor.setCharFormat(Char_Format(title_points, true));
        cursor.insertText(data.title);
        Heading(data);

        int number = 1;
        for (const TBudgetReportSection* section : Budget_Report_Sections(data))
            Section(*section, number++, data);
        Signatures(data);
    }

private:
    void Paragraph(const QString& text, double points, double top, double bottom,
                   const QColor& colour = Qt::black, bool bold = false)
    {
        cursor.insertBlock(Block_Format(top, bottom), Char_Format(points, bold, colour));
        cursor.insertText(text);
    }

    void Heading(const TBudgetReportData& data)
    {
        QTextTableFormat format;
        format.setBorder(0.0);
        format.setCellPadding(1.5);
        format.setCellSpacing(0.0);
        format.setWidth(table_width);
        format.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 24),
                                          QTextLength(QTextLength::PercentageLength, 76)});
        cursor.insertBlock(Block_Format(0.0, 0.0), Char_Format(body_points));
        QTextTable* table = cursor.insertTable(static_cast<int>(data.heading.size()), 2, format);
        for (int row = 0; row < static_cast<int>(data.heading.size()); ++row)
        {
            const auto& line = data.heading[static_cast<std::size_t>(row)];
            Cell_Text(table, row, 0, line.first, Char_Format(body_points, true), Qt::AlignLeft);
            Cell_Text(table, row, 1, line.second, Char_Format(body_points), Qt::AlignLeft);
        }
        cursor.movePosition(QTextCursor::End);
    }

    void Cell_Text(QTextTable* table, int row, int column, const QString& text,
                   const QTextCharFormat& format, Qt::Alignment alignment)
    {
        QTextCursor cell = table->cellAt(row, column).firstCursorPosition();
        cell.setBlockFormat(Block_Format(0.0, 0.0, alignment));
        // an empty cell is as tall as its block's font
        cell.setBlockCharFormat(format);
        cell.insertText(text, format);
    }

    void Section(const TBudgetReportSection& section, int number, const TBudgetReportData& data)
    {
        Paragraph(QStringLiteral("%1  %2").arg(number).arg(section.title), section_points, 12.0,
                  4.0, Qt::black, true);
        QTextBlockFormat heading = cursor.blockFormat();
        heading.setProperty(Section_Heading_Property, true);
        cursor.setBlockFormat(heading);
        for (const QString& paragraph : section.paragraphs)
            Paragraph(paragraph, body_points, 1.0, 1.0);
        if (!section.table_header.isEmpty())
            Table(section);
        for (const QString& paragraph : section.closing)
            Paragraph(paragraph, body_points, 1.0, 1.0);
        for (const QString& note : section.notes)
            Paragraph(note, note_points, 1.0, 0.0, note_colour);
        if (section.chart)
            Chart(data);
    }

    void Table(const TBudgetReportSection& section)
    {
        const int columns = section.table_header.size();
        const int rows = static_cast<int>(section.table_rows.size()) + 1;
        QTextTableFormat format;
        format.setBorder(0.5);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderBrush(rule_colour);
        format.setCellPadding(2.5);
        format.setCellSpacing(0.0);
        format.setWidth(table_width);
        if (static_cast<int>(section.column_percent.size()) == columns)
        {
            QVector<QTextLength> widths;
            for (const int percent : section.column_percent)
                widths.append(QTextLength(QTextLength::PercentageLength, percent));
            format.setColumnWidthConstraints(widths);
        }
        // a table that goes on over a page break repeats its header row
        format.setHeaderRowCount(1);
        format.setTopMargin(3.0);
        format.setBottomMargin(3.0);
        cursor.insertBlock(Block_Format(0.0, 0.0), Char_Format(body_points));
        QTextTable* table = cursor.insertTable(rows, columns, format);

        const auto numeric = [&section](int column)
        {
            return std::find(section.numeric_columns.begin(), section.numeric_columns.end(),
                             column) != section.numeric_columns.end();
        };
        for (int column = 0; column < columns; ++column)
            Cell_Text(table, 0, column, section.table_header.at(column),
                      Char_Format(table_points, true),
                      numeric(column) ? Qt::AlignRight : Qt::AlignLeft);
        // after the texts: a cell's format is its first block's character format
        Fill_Row(table, 0, header_fill);
        for (int row = 1; row < rows; ++row)
        {
            const QStringList& cells = section.table_rows[static_cast<std::size_t>(row - 1)];
            for (int column = 0; column < columns; ++column)
                Cell_Text(table, row, column, cells.value(column),
                          Char_Format(table_points, section.total_row && row == rows - 1),
                          numeric(column) ? Qt::AlignRight : Qt::AlignLeft);
        }
        if (section.total_row && rows > 1)
            Total_Row(table, section.table_rows.back());
        cursor.movePosition(QTextCursor::End);
    }

    static void Fill_Row(QTextTable* table, int row, const QColor& colour)
    {
        for (int column = 0; column < table->columns(); ++column)
        {
            QTextTableCell cell = table->cellAt(row, column);
            QTextCharFormat format = cell.format();
            format.setBackground(colour);
            cell.setFormat(format);
        }
    }

    void Total_Row(QTextTable* table, const QStringList& cells)
    {
        const int row = table->rows() - 1;
        int span = 1;
        while (span < cells.size() && cells.at(span).isEmpty())
            ++span;
        Fill_Row(table, row, total_fill);
        if (span > 1)
            table->mergeCells(row, 0, 1, span);
    }

    void Chart(const TBudgetReportData& data)
    {
        const QImage image = Chart_Image(data.chart);
        document.addResource(QTextDocument::ImageResource, QUrl(Chart_Resource()), image);
        QTextImageFormat format;
        format.setName(Chart_Resource());
        format.setWidth(Mm_To_Document(chart_width_mm));
        format.setHeight(Mm_To_Document(chart_height_mm));
        cursor.insertBlock(Block_Format(6.0, 2.0, Qt::AlignHCenter));
        cursor.insertImage(format);
        Paragraph(QStringLiteral("Uc and U against length over the reporting range."), note_points,
                  0.0, 0.0, note_colour);
    }

    void Signatures(const TBudgetReportData& data)
    {
        QTextTableFormat format;
        format.setBorder(0.0);
        format.setCellPadding(2.0);
        format.setCellSpacing(0.0);
        format.setWidth(table_width);
        format.setTopMargin(24.0);
        cursor.insertBlock(Block_Format(0.0, 0.0), Char_Format(body_points));
        QTextTable* table =
            cursor.insertTable(static_cast<int>(data.signature_lines.size()), 4, format);
        const QString blank = QStringLiteral("______________________________");
        for (int row = 0; row < data.signature_lines.size(); ++row)
        {
            Cell_Text(table, row, 0, data.signature_lines.at(row) + QLatin1Char(':'),
                      Char_Format(body_points, true), Qt::AlignLeft);
            Cell_Text(table, row, 1, blank, Char_Format(body_points), Qt::AlignLeft);
            Cell_Text(table, row, 2, QStringLiteral("Date:"), Char_Format(body_points, true),
                      Qt::AlignRight);
            Cell_Text(table, row, 3, QStringLiteral("______________"), Char_Format(body_points),
                      Qt::AlignLeft);
        }
        cursor.movePosition(QTextCursor::End);
    }

    QTextDocument& document;
    QTextCursor cursor;
    QTextLength table_width;
};

// The text width of the ODT's page (its styles give the PDF's margins): A4
// or Letter less the side margins.
QTextLength Text_Width_Points(TReportPaper paper)
{
    const double paper_mm = paper == REPORT_PAPER_LETTER ? 215.9 : 210.0;
    return QTextLength(QTextLength::FixedLength, (paper_mm - 2.0 * margin_side_mm) / 25.4 * 72.0);
}

std::unique_ptr<QTextDocument>
Build_Document(const TBudgetReportData& data,
               const QTextLength& table_width = QTextLength(QTextLength::PercentageLength, 100))
{
    auto document = std::make_unique<QTextDocument>();
    TReportBuilder builder(*document, table_width);
    builder.Build(data);
    return document;
}

bool Fail(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
    return false;
}

QPageSize Page_Size(TReportPaper paper)
{
    return QPageSize(paper == REPORT_PAPER_LETTER ? QPageSize::Letter : QPageSize::A4);
}

// Qt scales the document's lengths in pixels (paddings, borders, margins,
// the picture) from the resolution of the screen to that of the page, and
// the screen's differs between the editor and the companion: while a report
// is laid out, the screen counts as 96 dpi, as the lengths are meant.
class TDocumentResolution
{
public:
    TDocumentResolution() : was_set(QCoreApplication::testAttribute(Qt::AA_Use96Dpi))
    {
        QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    }
    ~TDocumentResolution() { QCoreApplication::setAttribute(Qt::AA_Use96Dpi, was_set); }
    TDocumentResolution(const TDocumentResolution&) = delete;
    TDocumentResolution& operator=(const TDocumentResolution&) = delete;

private:
    bool was_set;
};

// QTextDocument keeps no heading with what follows it. A short table that a
// page break would cut, or part from its section's heading, goes to the next
// page with that heading; a long one breaks and repeats its header row. Each move shifts
// what follows, so the tables are looked at again until none is cut.
void Keep_Short_Tables_Whole(QTextDocument& document, double page_height)
{
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (int pass = 0; pass < 20; ++pass)
    {
        bool moved = false;
        for (QTextFrame* frame : document.rootFrame()->childFrames())
        {
            QTextTable* table = qobject_cast<QTextTable*>(frame);
            if (!table)
                continue;
            QTextBlock heading = document.findBlock(table->firstPosition()).previous();
            while (heading.isValid() &&
                   !heading.blockFormat().property(Section_Heading_Property).toBool())
                heading = heading.previous();
            if (!heading.isValid() ||
                heading.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                continue;
            // from the heading to the table's last row: on one page, or a
            // page of its own when it is short
            const double top = layout->blockBoundingRect(heading).top();
            const double bottom = layout->frameBoundingRect(table).bottom();
            const auto page_of = [page_height](double y)
            { return static_cast<int>(std::floor(y / page_height)); };
            if (bottom - top > 0.4 * page_height || page_of(top) == page_of(bottom))
                continue;
            QTextBlockFormat format = heading.blockFormat();
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(heading).setBlockFormat(format);
            moved = true;
            break;
        }
        if (!moved)
            return;
    }
}

bool Render_Pdf(const TBudgetReportData& data, TReportPaper paper, QByteArray* bytes,
                QString* reason)
{
    const TDocumentResolution resolution;
    const std::unique_ptr<QTextDocument> owner = Build_Document(data);
    QTextDocument& document = *owner;

    QBuffer buffer(bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(data.title);
    writer.setCreator(Budget_Report_Program());
    writer.setPageSize(Page_Size(paper));
    writer.setPageOrientation(QPageLayout::Portrait);
    writer.setPageMargins(
        QMarginsF(margin_side_mm, margin_top_mm, margin_side_mm, margin_bottom_mm),
        QPageLayout::Millimeter);

    QPainter painter;
    if (!painter.begin(&writer))
        return Fail(reason, QStringLiteral("the PDF document cannot be started"));

    const double dots_per_mm = writer.resolution() / 25.4;
    const QRectF paint = writer.pageLayout().paintRectPixels(writer.resolution());
    const double head = head_band_mm * dots_per_mm;
    const double foot = foot_band_mm * dots_per_mm;
    const QRectF body(0.0, head, paint.width(), paint.height() - head - foot);
    // laid out for the writer: fonts in points at its resolution, pages as tall as the body
    document.documentLayout()->setPaintDevice(&writer);
    TChartObject chart_object(Chart_Image(data.chart), dots_per_mm);
    document.documentLayout()->registerHandler(QTextFormat::ImageObject, &chart_object);
    document.setPageSize(body.size());
    Keep_Short_Tables_Whole(document, body.height());
    const int pages = document.pageCount();

    const QFont band_font = Font(note_points);
    for (int page = 0; page < pages; ++page)
    {
        if (page > 0 && !writer.newPage())
        {
            painter.end();
            return Fail(reason, QStringLiteral("the PDF document cannot be finished"));
        }
        painter.save();
        painter.translate(body.left(), body.top() - page * body.height());
        const QRectF clip(0.0, page * body.height(), body.width(), body.height());
        painter.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        context.palette.setColor(QPalette::Text, Qt::black);
        document.documentLayout()->draw(&painter, context);
        painter.restore();

        painter.setFont(band_font);
        painter.setPen(QPen(rule_colour, 0.2 * dots_per_mm));
        const double text_height = QFontMetricsF(band_font, &writer).height();
        const QRectF head_text(0.0, head - 2.0 * dots_per_mm - text_height, paint.width(),
                               text_height);
        painter.drawLine(QPointF(0.0, head - 1.5 * dots_per_mm),
                         QPointF(paint.width(), head - 1.5 * dots_per_mm));
        const double foot_line = paint.height() - foot + 2.0 * dots_per_mm;
        painter.drawLine(QPointF(0.0, foot_line), QPointF(paint.width(), foot_line));
        const QRectF foot_text(0.0, foot_line + 1.0 * dots_per_mm, paint.width(), text_height);
        painter.setPen(Qt::black);
        painter.drawText(head_text, Qt::AlignLeft | Qt::AlignVCenter, data.title);
        painter.drawText(head_text, Qt::AlignRight | Qt::AlignVCenter, data.budget_file_name);
        painter.drawText(foot_text, Qt::AlignLeft | Qt::AlignVCenter, data.footer);
        painter.drawText(foot_text, Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("page %1 of %2").arg(page + 1).arg(pages));
    }
    if (!painter.end() || bytes->isEmpty())
    {
        bytes->clear();
        return Fail(reason, QStringLiteral("the PDF document cannot be finished"));
    }
    return true;
}

bool Render_Odt(const TBudgetReportData& data, TReportPaper paper, QByteArray* bytes,
                QString* reason)
{
    const std::unique_ptr<QTextDocument> document = Build_Document(data, Text_Width_Points(paper));
    QBuffer buffer(bytes);
    buffer.open(QIODevice::WriteOnly);
    QTextDocumentWriter writer(&buffer, QByteArrayLiteral("odf"));
    if (!writer.write(document.get()) || bytes->isEmpty())
    {
        bytes->clear();
        return Fail(reason, QStringLiteral("the OpenDocument text cannot be written"));
    }
    buffer.close();
    // the page the PDF has: its paper, margins, running head and foot
    TOdtPage page;
    const bool letter = paper == REPORT_PAPER_LETTER;
    page.width = letter ? QStringLiteral("8.5in") : QStringLiteral("210mm");
    page.height = letter ? QStringLiteral("11in") : QStringLiteral("297mm");
    page.width_mm = letter ? 215.9 : 210.0;
    page.margin_side_mm = margin_side_mm;
    page.margin_top_mm = margin_top_mm;
    page.margin_bottom_mm = margin_bottom_mm;
    page.head_band_mm = head_band_mm;
    page.foot_band_mm = foot_band_mm;
    page.band_points = note_points;
    page.font_family = QLatin1String(font_family);
    page.head_left = data.title;
    page.head_right = data.budget_file_name;
    page.foot_left = data.footer;
    QString why;
    if (!Add_Odt_Page(page, bytes, &why))
    {
        bytes->clear();
        return Fail(reason,
                    QStringLiteral("the OpenDocument text cannot be written (%1)").arg(why));
    }
    return true;
}
} // namespace

bool Parse_Report_Paper(const QString& text, TReportPaper* paper)
{
    STROVEL_REQUIRE(paper);
    const QString name = text.trimmed().toLower();
    if (name == QLatin1String("a4"))
        *paper = REPORT_PAPER_A4;
    else if (name == QLatin1String("letter"))
        *paper = REPORT_PAPER_LETTER;
    else
        return false;
    return true;
}

QString Report_Paper_Name(TReportPaper paper)
{
    return paper == REPORT_PAPER_LETTER ? QStringLiteral("letter") : QStringLiteral("a4");
}

bool Budget_Report_Format_Of(const QString& file_name, TBudgetReportFormat* format, QString* error)
{
    STROVEL_REQUIRE(format);
    STROVEL_REQUIRE(error);
    const QString suffix = QFileInfo(file_name).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        *format = BUDGET_REPORT_PDF;
    else if (suffix == QLatin1String("odt"))
        *format = BUDGET_REPORT_ODT;
    else
    {
        *error = QStringLiteral("ERR:  A budget report is written as PDF (.pdf) or as "
                                "OpenDocument text (.odt); %1 names neither.")
                     .arg(QDir::toNativeSeparators(file_name));
        return false;
    }
    return true;
}

bool Render_Budget_Report(const TBudgetReportData& data, TBudgetReportFormat format,
                          TReportPaper paper, QByteArray* bytes, QString* reason)
{
    STROVEL_REQUIRE(bytes);
    STROVEL_REQUIRE(data.valid);
    bytes->clear();
    return format == BUDGET_REPORT_PDF ? Render_Pdf(data, paper, bytes, reason)
                                       : Render_Odt(data, paper, bytes, reason);
}

bool Write_Budget_Report(const TBudgetReportData& data, const QString& file_name,
                         TReportPaper paper, QString* error, QString* note)
{
    STROVEL_REQUIRE(error);
    if (note)
        note->clear();
    TBudgetReportFormat format = BUDGET_REPORT_PDF;
    if (!Budget_Report_Format_Of(file_name, &format, error))
        return false;
    return Write_Rendered_File(
        file_name,
        [&](QByteArray* bytes, QString* reason)
        { return Render_Budget_Report(data, format, paper, bytes, reason); },
        error, note);
}

#include "budgetreport.moc"
