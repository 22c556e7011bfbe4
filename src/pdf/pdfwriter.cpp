/*
 * Lays out the export lines of an uncertainty budget as a landscape PDF report in memory and puts
 * finished documents on disk. Write_PDF hands Render_PDF as a callback to Write_Rendered_File,
 * which checks the target, collects the rendered bytes and then has TSafeFile write them.
 * Render_PDF sets up the page and runs TPdfReport, whose parts share a row counter, a pending page
 * request and a pending header. Compute_Geometry must come first, as every position depends on it,
 * and the parts follow in reading order, each continuing at the row where the last one stopped.
 */
#include "pdfwriter.h"

#include "exportdata.h"
#include "pdfcelltext.h"
#include "precondition.h"
#include "safefile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QPrinter>

#include <cmath>

namespace
{

const char* const footer_text = "Strovel Editor - measurement uncertainty budgets";

// Where the machine has no Verdana, Qt substitutes a similar family.
QFont Make_Font(int point_size, int weight)
{
    return QFont(QStringLiteral("verdana"), point_size, weight);
}

// The cells of a line with the quotes that protected their commas removed.
QStringList Cells(const QString& line, int minimum_count)
{
    // Splitting has to come before the quotes go, or the commas they protect would separate cells.
    QStringList cells = Split_Export_Line(line);
    for (QString& cell : cells)
        cell.remove(QLatin1Char('"'));
    // The padding lets callers index cells[0] to cells[minimum_count - 1] without a check, even
    // for an empty line, which yields no cells of its own.
    while (cells.size() < minimum_count)
        cells.append(QString());
    return cells;
}

// A filled first cell marks a heading line; an empty line is no title but still takes up a row in
// the tables.
bool Is_Title(const QStringList& cells)
{
    return !cells.isEmpty() && !cells.first().isEmpty();
}

// Draws the report onto the printer's pages. All positions derive from the
// paint rectangle and the line height, so the layout follows the paper size
// and the resolution.
//
// A page break is only asked for; the page begins when something is drawn on
// it, so a part that ends exactly at the bottom of a page leaves no empty page
// behind.
class TPdfReport
{
public:
    // Keeps references to the writer and the painter, so both must outlive the report.
    TPdfReport(QPdfWriter& pdf, QPainter& pdf_painter, const QString& name, TPdfText text_kind)
        : printer(pdf), painter(pdf_painter), cell_text(pdf_painter), group_name(name)
    {
        cell_text.Set_Prepared(text_kind == TPdfText::PREPARED);
        black_pen = QPen(QColor(0, 0, 0));
        grey_pen = QPen(QColor(164, 164, 164));
        normal_font = Make_Font(8, QFont::Normal);
        header_font = Make_Font(10, QFont::Bold);
        bold_font = Make_Font(8, QFont::Bold);
        footer_font = Make_Font(6, QFont::Normal);
    }

    // False when no usable font gives the line height.
    bool Compute_Geometry()
    {
        const QRect paint_rect = printer.pageLayout().paintRectPixels(printer.resolution());
        const int x1 = paint_rect.left();
        const int y1 = paint_rect.top();
        const int x2 = paint_rect.right();
        const int y2 = paint_rect.bottom();
        // The writer's own margins are 0, so these 3 percent are the border of the page. A paint
        // width of 1010 pixels gives a margin of 30, left = 30 and right = 979.
        const int margin = static_cast<int>((x2 - x1 + 1) * 0.03);
        left = x1 + margin;
        right = x2 - margin;
        top = y1 + 2 * margin;
        bottom = y2 - margin;

        // The row height is measured in the table font, so this font has to be set on the painter
        // before boundingRect is asked.
        cell_text.Use_Font(normal_font);
        painter.setPen(black_pen);
        line_height =
            painter.boundingRect(QRect(), Qt::AlignLeft, QStringLiteral("10000.0000j")).height();
        // Also keeps the division by line_height below from dividing by zero.
        if (line_height <= 0)
            return false;
        // Rounded to the nearest pixel: 950 usable pixels give 52.8, hence 53, and 18 units then
        // span 954. The full width can thus differ from right - left + 1 by up to 9 pixels.
        column_unit = static_cast<int>(std::floor((right - left + 1) / 18.0 + 0.5));
        // With top = 100, bottom = 1100 and line_height = 20 this is 920 / 20 = 46. Next_Row lets
        // rows run up to 44, whose band ends at 1060, a line above the footer at 1080.
        row_count = (bottom - 4 * line_height - top) / line_height;
        return true;
    }

    bool Failed() const { return failed; }

    void Draw_Definition(const QStringList& lines)
    {
        header_title = QStringLiteral("Budget Definition - %1").arg(group_name);
        bool after_title = false;
        for (const QString& line : lines)
        {
            const QStringList cells = Cells(line, 8);
            const bool title = Is_Title(cells);
            // Must precede the choice of font, because starting a page or drawing its header
            // leaves the normal font set.
            Begin_Table_Line();
            // The line right after a title is bold too, as the second line of the table's heading.
            cell_text.Use_Font(title || after_title ? bold_font : normal_font);
            Draw_Cell(cells[0], 0, 3);
            Draw_Cell(cells[1], 1, 3);
            Draw_Cell(cells[2], 5, 3);
            Draw_Cell(cells[3], 7, 3);
            Draw_Cell(cells[4], 11, 1);
            Draw_Cell(cells[5], 12, 2);
            Draw_Cell(cells[6], 14, 2);
            Draw_Cell(cells[7], 16, 3);
            if (title)
                Draw_Title_Rule();
            cell_text.Use_Font(normal_font);
            after_title = title;
            Next_Row();
        }
    }

    void Draw_Global_Variables(const QStringList& lines)
    {
        ++row;
        // With row_count = 46 the title stands on row 40 at the latest and its lines start at 41,
        // so at least four fit (41 to 44) before the next break.
        if (row >= row_count - 5)
            Break_Page();
        Draw_Part_Title(QStringLiteral("Global Variables"));
        ++row;
        for (const QString& line : lines)
        {
            const QStringList cells = Cells(line, 3);
            Begin_Table_Line();
            Draw_Cell(cells[0], 0, 3);
            Draw_Cell(cells[1], 1, 1);
            Draw_Cell(cells[2], 2, 1);
            Next_Row();
        }
    }

    // Eleven lengths per block; every block starts on a new page and repeats
    // the row labels so that each page can be read on its own.
    void Draw_Data(const QStringList& lines)
    {
        // Set before the first break of this part, since a header is drawn with whatever title is
        // current when the page's first table line begins.
        header_title = QStringLiteral("Budget Data - %1").arg(group_name);
        std::vector<QStringList> split_lines;
        split_lines.reserve(static_cast<std::size_t>(lines.size()));
        for (const QString& line : lines)
            split_lines.push_back(Cells(line, 0));

        for (int block = 0;; ++block)
        {
            // If the previous part has just asked for a page, this adds no second one, as the
            // request is a flag. With no lines at all, the request stays open for the next part.
            Break_Page();
            const int first = 11 * block + 3;
            bool more = false;
            for (const QStringList& cells : split_lines)
            {
                // Block 0 shows cells 3 to 13 and block 1 cells 14 to 24, so a line of 15 cells
                // (15 >= 3 + 12) calls for another block. The longest line decides; padded lines
                // would falsify the count.
                if (cells.size() >= first + 12)
                    more = true;
                const bool title = Is_Title(cells);
                Begin_Table_Line();
                if (title)
                    cell_text.Use_Font(bold_font);
                // a line shorter than the block leaves its cells empty
                Draw_Cell(cells.value(0), 0, 3);
                Draw_Cell(cells.value(1), 1, 2);
                Draw_Cell(cells.value(2), 3, 3);
                for (int k = 0; k < 11; ++k)
                    Draw_Cell(cells.value(first + k), 7 + k, 1, Qt::AlignCenter);
                if (title)
                    Draw_Title_Rule();
                cell_text.Use_Font(normal_font);
                Next_Row();
            }
            if (!more)
                break;
        }
    }

    void Draw_Polynomial(const QStringList& lines)
    {
        ++row;
        // The title is followed by an empty row here, hence the larger reserve: with row_count =
        // 46 it stands on row 38 at the latest, leaving rows 40 to 44 for five lines.
        if (row >= row_count - 7)
            Break_Page();
        Draw_Part_Title(QStringLiteral("Uncertainty Expression"));
        row += 2;
        for (const QString& line : lines)
        {
            const QStringList cells = Cells(line, 6);
            Begin_Table_Line();
            Draw_Cell(cells[0], 0, 3);
            Draw_Cell(cells[2], 1, 1);
            Draw_Cell(cells[3], 2, 1);
            Draw_Cell(cells[4], 3, 1);
            Draw_Cell(cells[5], 6, 1);
            Next_Row();
        }
    }

private:
    int Column(int k) const { return left + k * column_unit; }

    void Draw_Cell(const QString& text, int column, int width_units,
                   Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
    {
        if (text.isEmpty())
            return;
        // Row 1 starts four line heights below top, clear of the two that the header takes. The
        // width matters for centred texts; a left-aligned one longer than its band runs on over
        // the next columns, as nothing clips it.
        const QRect band(Column(column), top + 3 * line_height + row * line_height,
                         width_units * column_unit, line_height);
        cell_text.Draw(band, alignment, text);
    }

    void Draw_Title_Rule()
    {
        // The last pixel line of the current row, so the rule has to be drawn before Next_Row
        // moves on.
        const int y = top + 3 * line_height + row * line_height + line_height - 1;
        painter.setPen(grey_pen);
        painter.drawLine(Column(0), y, Column(0) + 18 * column_unit - 1, y);
        painter.setPen(black_pen);
    }

    // The part titles do not bring the page header with them.
    void Draw_Part_Title(const QString& title)
    {
        Begin_Page_If_Asked();
        cell_text.Use_Font(bold_font);
        Draw_Cell(title, 0, 3);
        Draw_Title_Rule();
        cell_text.Use_Font(normal_font);
    }

    void Begin_Table_Line()
    {
        Begin_Page_If_Asked();
        // The header waits for the first table line, so a page gets it once and with the title
        // valid by then.
        if (header_pending)
            Draw_Header();
    }

    void Draw_Header()
    {
        header_pending = false;
        cell_text.Use_Font(header_font);
        cell_text.Draw(QRect(Column(0), top, 18 * column_unit, 2 * line_height),
                       Qt::AlignLeft | Qt::AlignTop, header_title);
        cell_text.Use_Font(footer_font);
        const int footer_top = bottom - line_height;
        cell_text.Draw(QRect(Column(0), footer_top, 10 * column_unit, line_height),
                       Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(footer_text));
        cell_text.Draw(QRect(Column(16), footer_top, 2 * column_unit, line_height),
                       Qt::AlignRight | Qt::AlignVCenter,
                       QStringLiteral("Page %1").arg(page_number));
        cell_text.Use_Font(normal_font);
    }

    void Next_Row()
    {
        ++row;
        // Only asks for the page: after the last line of the report the request is never taken up.
        if (row > row_count - 2)
            Break_Page();
    }

    void Break_Page()
    {
        page_asked = true;
        row = 1;
    }

    void Begin_Page_If_Asked()
    {
        if (!page_asked)
            return;
        page_asked = false;
        // Drawing goes on after a failure; Render_PDF asks Failed() once at the end and discards
        // the document.
        if (!printer.newPage())
            failed = true;
        ++page_number;
        header_pending = true;
        cell_text.Use_Font(normal_font);
    }

    QPdfWriter& printer;
    QPainter& painter;
    TPdfCellText cell_text;
    QString group_name;
    QString header_title;

    QPen black_pen;
    QPen grey_pen;
    QFont normal_font;
    QFont header_font;
    QFont bold_font;
    QFont footer_font;

    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    int line_height = 0;
    int column_unit = 0;
    int row_count = 0;

    int row = 1;
    int page_number = 1;
    bool page_asked = false;
    bool header_pending = true;
    bool failed = false;
};

bool Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

// Quotes stay in the cells, and commas between them do not separate: a,"b,c",d gives three cells.
// After an unclosed quote the rest of the line is one cell, and a,,b keeps its empty middle cell.
QStringList Split_Export_Line(const QString& line)
{
    QStringList cells;
    if (line.isEmpty())
        return cells;

    bool inside_quotes = false;
    int start = 0;
    const int length = line.size();
    for (int i = 0; i < length; ++i)
    {
        const QChar character = line[i];
        if (character == QLatin1Char('"'))
            inside_quotes = !inside_quotes;
        else if (character == QLatin1Char(',') && !inside_quotes)
        {
            cells.append(line.mid(start, i - start));
            start = i + 1;
        }
    }
    // A separator at the very end opens no cell.
    if (start < length)
        cells.append(line.mid(start));
    return cells;
}

bool Render_PDF(const TExportData& data, const QString& group_name, QByteArray* pdf,
                QString* reason, TPdfText text_kind)
{
    STROVEL_REQUIRE(pdf != nullptr);
    pdf->clear();

    // The page the printer would choose by default, at its resolution, so
    // that the report is laid out as it always was.
    int resolution = 0;
    QPageSize page_size;
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        resolution = printer.resolution();
        page_size = printer.pageLayout().pageSize();
    }

    // Drawn into memory: no file exists until the document is complete.
    QBuffer buffer(pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter printer(&buffer);
    printer.setResolution(resolution);
    printer.setPageSize(page_size);
    printer.setPageOrientation(QPageLayout::Landscape);
    // Makes the paint rectangle the whole page, from which Compute_Geometry takes its own margins.
    printer.setPageMargins(QMarginsF(0.0, 0.0, 0.0, 0.0), QPageLayout::Millimeter);

    QPainter painter;
    if (!painter.begin(&printer))
        return Fail(reason, QStringLiteral("the PDF document cannot be started"));

    TPdfReport report(printer, painter, group_name, text_kind);
    if (!report.Compute_Geometry())
    {
        painter.end();
        pdf->clear();
        return Fail(reason, QStringLiteral("no usable font (the line height is 0)"));
    }

    report.Draw_Definition(data.Definition_Lines());
    report.Draw_Global_Variables(data.Variable_Lines());
    report.Draw_Data(data.Data_Display_Lines());
    report.Draw_Polynomial(data.Fit_Display_Lines());

    // Ending the painter completes the document in the buffer, so the size of *pdf says something
    // only afterwards.
    const bool finished = painter.end();
    if (report.Failed() || !finished || pdf->isEmpty())
    {
        pdf->clear();
        return Fail(reason, QStringLiteral("the PDF document cannot be finished"));
    }
    return true;
}

bool Write_PDF(const TExportData& data, const QString& group_name, const QString& file_name,
               QString* error, QString* note)
{
    return Write_Rendered_File(
        file_name,
        [&](QByteArray* pdf, QString* reason) { return Render_PDF(data, group_name, pdf, reason); },
        error, note);
}

bool Write_Rendered_File(const QString& file_name,
                         const std::function<bool(QByteArray* bytes, QString* reason)>& render,
                         QString* error, QString* note)
{
    if (note)
        note->clear();
    const QString shown = QDir::toNativeSeparators(file_name);
    QString reason;
    // Target and folder are checked before rendering, so a hopeless path costs no layout work.
    if (!TSafeFile::Check_Target(file_name, &reason))
        return Fail(error, QStringLiteral("ERR:  Cannot write %1: %2").arg(shown, reason));
    if (!QFileInfo(file_name).absoluteDir().exists())
        return Fail(error,
                    QStringLiteral("ERR:  Cannot create %1: the folder does not exist").arg(shown));

    QByteArray bytes;
    // Both texts go into one arg call, so a "%2" inside the file name is not mistaken for the
    // place of the reason.
    if (!render(&bytes, &reason))
        return Fail(error, QStringLiteral("ERR:  Cannot write %1: %2").arg(shown, reason));

    TSafeFile file(file_name);
    if (!file.Write(bytes))
        return Fail(error, QStringLiteral("ERR:  Cannot write %1: %2").arg(shown, file.Error()));
    // Set on success only; after a failure the note stays empty, as cleared at the start.
    if (note)
        *note = file.Note();
    return true;
}
