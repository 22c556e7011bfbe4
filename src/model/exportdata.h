#ifndef STROVEL_EXPORTDATA_H
#define STROVEL_EXPORTDATA_H

#include "reportrecords.h"
#include "vector2.h"

#include <QString>
#include <QStringList>

#include <vector>

class QIODevice;

// The values of one reported item over all exported lengths.
struct TExportSeries
{
    QString component_name;
    QString name;
    QString expression_type_text;
    QString expression;
    QString sensitivity_text;
    QString distribution_text;
    QString uncertainty_type_text;
    double divisor = 1.0;
    QString identifier;
    bool is_variable = false;
    std::vector<double> values;
    std::vector<double> lengths;
};

// The values of one variable over the exported lengths.
struct TExportVariable
{
    QString component_name;
    QString name;
    std::vector<double> values;
};

// The export data of a report group over a range of lengths, the text both
// export formats are made of, and the CSV writer. Owned by the report page;
// the command-line companion uses it directly.
class TExportData
{
public:
    void Clear_Export();
    void Add_Export_Section(const TReportSection& section, double length);
    void Add_Export_Variable(const TExportVariable& variable);
    void Calculate_Export_Uc();
    void Build_Export_Text();
    bool Write_CSV(const QString& file_name);
    bool Write_CSV(QIODevice* device); // the CSV bytes to any open device

    const std::vector<TExportSeries>& Series() const { return d_series; }
    const std::vector<TExportVariable>& Variables() const { return d_variables; }
    const std::vector<TVector2>& Points() const { return d_points; }

    const QStringList& Definition_Lines() const { return definition_lines; }
    const QStringList& Variable_Lines() const { return variable_lines; }
    const QStringList& Data_Lines() const { return data_lines; }
    const QStringList& Data_Display_Lines() const { return data_display_lines; }
    const QStringList& Fit_Lines() const { return fit_lines; }
    const QStringList& Fit_Display_Lines() const { return fit_display_lines; }
    QString Export_Error() const { return export_error; }

private:
    std::vector<TExportSeries> d_series;
    std::vector<TExportVariable> d_variables;
    std::vector<TVector2> d_points;
    QStringList definition_lines;
    QStringList variable_lines;
    QStringList data_lines;
    QStringList data_display_lines;
    QStringList fit_lines;
    QStringList fit_display_lines;
    QString export_error;
};

#endif
