#ifndef STROVEL_PDFWRITER_H
#define STROVEL_PDFWRITER_H

#include <QString>
#include <QStringList>

class TExportData;

// Cuts one export line into its cells at every comma outside double quotes.
// Two commas in a row give an empty cell, a comma at the very end gives no
// trailing empty cell and an empty line gives no cells. The quotes stay in the
// cells.
QStringList Split_Export_Line(const QString& line);

// Draws the export text of the data (after Build_Export_Text) as a landscape
// PDF report of the group. The document is written under a temporary name in
// the same folder and replaces file_name only when complete. On failure returns
// false, leaves no file behind and, when error is given, sets it to the reason
// ("ERR:  ...").
bool Write_PDF(const TExportData& data, const QString& group_name, const QString& file_name,
               QString* error);

#endif
