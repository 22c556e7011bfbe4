#ifndef STROVEL_EXPORTTEXT_H
#define STROVEL_EXPORTTEXT_H

#include "correlation.h"
#include "exportseries.h"
#include "vector2.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

class TChunkWriter;

// The text both export formats are made of, and the CSV bytes, made from the
// series, the variables and the Uc points of an export. The text holds no
// copy of the values: the functions that make lines from them take the same
// series and variables its Build was given, unchanged since.
class TExportText
{
public:
    void Clear();
    void Build(const std::vector<TExportSeries>& series,
               const std::vector<TExportVariable>& variables, const std::vector<TVector2>& points);
    // The same, stating the correlations that entered Uc: the pairs among the
    // group's series of those names (Correlated_Pairs of the export data).
    void Build(const std::vector<TExportSeries>& series,
               const std::vector<TExportVariable>& variables, const std::vector<TVector2>& points,
               const QStringList& group_series_names, const std::vector<TRowCorrelation>& pairs);

    const QStringList& Definition_Lines() const { return definition_lines; }
    const QStringList& Variable_Lines() const { return variable_lines; }
    // The CSV's statement of the correlations, after the definition lines:
    // an empty line and ",,Correlations:" followed by one cell per pair,
    // "A - x, B - y: r = 0.50" (quoted, as a cell with commas is); no line
    // without correlations.
    const QStringList& Correlation_Lines() const { return correlation_lines; }
    // The data part is the bulk of an export, twice over: its lines are made
    // when first asked for (the PDF), never for the CSV, which is written
    // straight from the values. Being made then, they are not to be asked for
    // from two threads at once.
    const QStringList& Data_Lines(const std::vector<TExportSeries>& series,
                                  const std::vector<TExportVariable>& variables) const;
    const QStringList& Data_Display_Lines(const std::vector<TExportSeries>& series,
                                          const std::vector<TExportVariable>& variables) const;
    const QStringList& Fit_Lines() const { return fit_lines; }
    const QStringList& Fit_Display_Lines() const { return fit_display_lines; }

    // The whole CSV file for the group, in Latin-1 with '\n' line ends, a
    // stretch of lines at a time. A cell holding a comma, a double quote or a
    // line break is quoted as RFC 4180 does; the expression cell is always
    // quoted. Memory running out is the caller's to catch.
    void Write_CSV(TChunkWriter* writer, const QString& group_name,
                   const std::vector<TExportSeries>& series,
                   const std::vector<TExportVariable>& variables) const;
    // The same bytes at once.
    QByteArray CSV_Bytes(const QString& group_name, const std::vector<TExportSeries>& series,
                         const std::vector<TExportVariable>& variables) const;

private:
    // One line of the data part as Build lays it out: a text as it stands
    // (an empty line, a section title), or a head and the cells of the
    // lengths, a series, a variable or the combined uncertainty.
    struct TDataLine
    {
        enum TCells
        {
            CELLS_NONE,
            CELLS_POSITION,
            CELLS_SERIES,
            CELLS_VARIABLE,
            CELLS_COMBINED
        };
        QString head;
        TCells cells = CELLS_NONE;
        std::size_t index = 0; // of the series or the variable
    };
    const std::vector<double>* Line_Values(const TDataLine& line,
                                           const std::vector<TExportSeries>& series,
                                           const std::vector<TExportVariable>& variables) const;

    void Build_Definition_Lines(const std::vector<TExportSeries>& series);
    void Build_Variable_Lines(const std::vector<TExportVariable>& variables);
    void Plan_Data_Lines(const std::vector<TExportSeries>& series,
                         const std::vector<TExportVariable>& variables,
                         const std::vector<TVector2>& points);
    void Build_Data_Lines(const std::vector<TExportSeries>& series,
                          const std::vector<TExportVariable>& variables) const;
    void Build_Fit_Lines(const std::vector<TVector2>& points);
    void Write_Data_Lines(TChunkWriter* writer, const std::vector<TExportSeries>& series,
                          const std::vector<TExportVariable>& variables) const;

    QStringList definition_lines;
    QStringList correlation_lines;
    QStringList variable_lines;
    std::vector<TDataLine> data_plan;
    std::vector<double> combined; // the y of the points, as the plan's last line shows them
    // made from the plan when first asked for
    mutable bool data_lines_built = false;
    mutable QStringList data_lines;
    mutable QStringList data_display_lines;
    QStringList fit_lines;
    QStringList fit_display_lines;
};

// Latin-1 bytes of the text; every character outside Latin-1 (a whole
// surrogate pair counts as one character) becomes '?'.
QByteArray To_Latin1_Replacing(const QString& text);

#endif
