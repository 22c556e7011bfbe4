#ifndef STROVEL_EXPORTFILE_H
#define STROVEL_EXPORTFILE_H

#include <QString>

class TExportData;

// What writing an export file came to.
struct TExportWrite
{
    bool written = false;
    QString error; // why it was not written ("ERR:  ..."); empty when it was
    QString note;  // set when the file had to be written in place, for the log
};

// Writes the export data (after Build_Export_Text) for the group: the CSV
// text through the export data's writer, or the landscape PDF through the
// PDF export. The data keeps the CSV writer's error and note.
TExportWrite Write_Export_File(TExportData& data, bool pdf, const QString& group_name,
                               const QString& file_name);

#endif
