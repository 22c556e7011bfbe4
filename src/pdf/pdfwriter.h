#ifndef STROVEL_PDFWRITER_H
#define STROVEL_PDFWRITER_H

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class TExportData;

// Cuts one export line into its cells at every comma outside double quotes.
// Two commas in a row give an empty cell, a comma at the very end gives no
// trailing empty cell and an empty line gives no cells. The quotes stay in the
// cells.
QStringList Split_Export_Line(const QString& line);

// How the texts of the report reach the page. PREPARED reuses the glyph runs
// of texts met before and assembles numbers from their characters' glyphs;
// LAID_OUT lays out every text through QPainter::drawText. Both put the same
// glyphs at the same positions: the documents differ only in their dates.
enum class TPdfText
{
    PREPARED,
    LAID_OUT
};

// Draws the export text of the data (after Build_Export_Text) as a landscape
// PDF report of the group, in memory, on the page the printer chooses by
// default. False with the reason (without "ERR:  ") when no document can be
// drawn; pdf is then empty.
bool Render_PDF(const TExportData& data, const QString& group_name, QByteArray* pdf,
                QString* reason, TPdfText text_kind = TPdfText::PREPARED);

// Renders the report and writes it through TSafeFile: the document replaces
// file_name only when complete, keeping its mode and group; a symbolic link
// is followed; a target that is not a regular file is refused. Nothing is
// written before the document is complete, so a failure or an interruption
// leaves no partial file behind. On failure returns false and, when error is
// given, sets it to the reason ("ERR:  ..."). When note is given it receives
// the note of a write in place (see TSafeFile::Note).
bool Write_PDF(const TExportData& data, const QString& group_name, const QString& file_name,
               QString* error, QString* note = nullptr);

// The same for any document: `render` makes its bytes or gives the reason
// (without "ERR:  ") why it cannot.
bool Write_Rendered_File(const QString& file_name,
                         const std::function<bool(QByteArray* bytes, QString* reason)>& render,
                         QString* error, QString* note);

#endif
