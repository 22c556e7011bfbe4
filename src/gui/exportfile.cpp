/*
 * Writes export data to a file as PDF or CSV and reports the outcome in the same form whichever
 * writer ran.
 */
#include "exportfile.h"

#include "exportdata.h"
#include "pdfwriter.h"

TExportWrite Write_Export_File(TExportData& data, bool pdf, const QString& group_name,
                               const QString& file_name)
{
    TExportWrite result;
    if (pdf)
    {
        QString error;
        QString note;
        result.written = Write_PDF(data, group_name, file_name, &error, &note);
        // Error and note exclude each other: a failed write drops the note, a successful one drops
        // the error.
        result.error = result.written ? QString() : error;
        result.note = result.written ? note : QString();
        return result;
    }
    result.written = data.Write_CSV(file_name, group_name);
    result.error = result.written ? QString() : data.Export_Error();
    result.note = result.written ? data.Export_Note() : QString();
    return result;
}
