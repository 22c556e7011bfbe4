#ifndef STROVEL_LITERAL_EXPORTDATA_H
#define STROVEL_LITERAL_EXPORTDATA_H

#include "exportdata.h"
#include "reportrecords.h"
#include "vector2.h"

#include <QStringList>

#include <vector>

// Reference export data for tests: the collection and the export text read as
// literally as possible, each series and variable found by a scan of all of
// them, every number written by QString::number, every line a string of its
// own. Slow on purpose; TExportData must give the same series, variables,
// points and text.
class TLiteralExportData
{
public:
    void Clear_Export();
    void Add_Export_Section(const TReportSection& section, double length);
    void Add_Export_Variable(const TExportVariable& variable);
    void Calculate_Export_Uc();
    void Build_Export_Text();
    // uc^2 = sum v^2 + 2 sum r v_i v_j over the entries, each found by a scan
    // of the group's series ("Component - Item", the first of a name)
    void Set_Correlations(const std::vector<TCorrelation>& entries) { correlations = entries; }

    const std::vector<TExportSeries>& Series() const { return d_series; }
    const std::vector<TExportVariable>& Variables() const { return d_variables; }
    const std::vector<TVector2>& Points() const { return d_points; }

    QStringList definition_lines;
    QStringList variable_lines;
    QStringList data_lines;
    QStringList data_display_lines;
    QStringList fit_lines;
    QStringList fit_display_lines;

private:
    std::vector<TExportSeries> d_series;
    std::vector<TExportVariable> d_variables;
    std::vector<TVector2> d_points;
    std::vector<TCorrelation> correlations;
};

// The Latin-1 bytes of a text, one character at a time: every character
// outside Latin-1 (a whole surrogate pair counts as one) becomes '?'.
QByteArray Literal_Latin1(const QString& text);

#endif
