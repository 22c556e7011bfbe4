#ifndef STROVEL_EXPORTDATA_H
#define STROVEL_EXPORTDATA_H

#include "correlation.h"
#include "exportseries.h"
#include "exporttext.h"
#include "reportrecords.h"
#include "strovel.h"
#include "vector2.h"

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>

#include <vector>

class QIODevice;
class TChunkWriter;
class TSafeFile;

// The export data of a report group over a range of lengths: its series,
// variables and Uc points, the journal of an export on several threads, and
// the CSV writers. The text both formats are made of is exporttext's; the
// functions here that give it forward to it. Owned by the report page;
// the command-line companion uses it directly, so both write the same files.
//
// Calling order: Clear_Export, then per length Add_Export_Section and
// Add_Export_Variable, then Calculate_Export_Uc, Build_Export_Text and a writer.
class TExportData
{
public:
    void Clear_Export();
    void Add_Export_Section(const TReportSection& section, double length);
    void Add_Export_Variable(const TExportVariable& variable);
    void Calculate_Export_Uc();
    void Build_Export_Text();

    // The budget's correlation coefficients, which Calculate_Export_Uc uses
    // among the group's series (as "Component - Item"): uc^2 = sum v_i^2 +
    // 2 sum r_ij v_i v_j. A setting, as Keep_Journal is: Clear_Export keeps it.
    void Set_Correlations(const std::vector<TCorrelation>& entries);
    // What Calculate_Export_Uc made of them: the names of the group's series
    // (those that enter Uc) in order, and the correlated pairs among them.
    const QStringList& Group_Series_Names() const { return group_series_names; }
    const std::vector<TRowCorrelation>& Correlated_Pairs() const { return correlated_pairs; }

    // The same as Add_Export_Variable({component_name, name, {value}}),
    // without a vector for the one value.
    void Add_Export_Value(const QString& component_name, const QString& name, double value);
    // The value of a row whose series exists already, as Add_Export_Section
    // would add it: true when there is that series. After the first length a
    // calculation needs only this, not the texts of every row again; false
    // means the row is new and Add_Export_Section must create its series.
    bool Add_Export_Row_Value(bool is_variable, const QString& component_name, const QString& name,
                              double value, double length);

    // The whole CSV file for the group, in Latin-1 with '\n' line ends. A
    // cell holding a comma, a double quote or a line break is quoted as
    // RFC 4180 does; the expression cell is always quoted.
    QByteArray CSV_Bytes(const QString& group_name) const;

    // The writers produce the file as they write it, a stretch of lines at a
    // time, so that an export of any size needs no more memory than its data.
    //
    // Writes the CSV through TSafeFile: a temporary file that replaces
    // file_name only when complete, keeping its mode and group. False with
    // Export_Error() set ("ERR:  ...") when the file cannot be created or
    // written, or is not a regular file, or memory runs out; no partial file
    // is left behind. Export_Note() says when the file had to be written in
    // place.
    bool Write_CSV(const QString& file_name, const QString& group_name);
    // Writes the CSV bytes to an open device; false with Export_Error() set when
    // the device does not take all of them.
    bool Write_CSV(QIODevice* device, const QString& group_name);
    // Stages the CSV in `file` (TSafeFile::Begin_Stage and End_Stage), for a
    // caller that commits it with other outputs. False with Export_Error()
    // set; nothing is staged then. Memory running out is the caller's to
    // catch.
    bool Stage_CSV(TSafeFile* file, const QString& group_name);

    // An export on several threads: each thread's calculation hands its
    // lengths to export data of its own, which with a journal kept notes every
    // value handed over, in order. Take_Journal gives what was handed over
    // since the last take; Append_Journal hands that to this data as if it had
    // been handed here. The data that keeps a journal keeps its series and
    // variables for their names only: their values are in the journals.
    struct TExportJournal
    {
        // the series and variables that first came with this journal, in
        // their order, without values
        std::vector<TExportSeries> new_series;
        std::vector<TExportVariable> new_variables;
        // per value: the position of its series (low bit 0) or variable (low
        // bit 1) in the data that noted it, shifted left by one
        std::vector<quint32> entries;
        std::vector<double> values;
        std::vector<double> lengths; // 0.0 for a variable's value
    };
    // The positions here of the series and variables of another data, as
    // found by earlier journals of it; one per other data, starting empty.
    struct TJournalCursor
    {
        std::vector<std::size_t> series_here;
        std::vector<std::size_t> variables_here;
    };
    // Off by default; Clear_Export clears the journal and keeps the setting.
    void Keep_Journal(bool on);
    // The number of lengths an export will hand over, when known: each new
    // series and variable takes room for that many values at once, instead
    // of growing to nearly twice that. Clear_Export keeps it.
    void Expect_Lengths(std::size_t count) { expected_lengths = count; }
    TExportJournal Take_Journal();
    // Precondition: each journal holds one length, and every one meets the
    // series in the export's order. The series values of the first journal
    // appended since Clear_Export set that order (with any series met twice
    // at a length); those of every later journal must name the same series in
    // that order, or a beginning of it for a length that stopped early.
    // Values that came in another order would still land in their series,
    // so a lane that broke the order would go unnoticed in the bytes.
    void Append_Journal(const TExportJournal& other_journal, TJournalCursor* cursor);

    const std::vector<TExportSeries>& Series() const { return d_series; }
    const std::vector<TExportVariable>& Variables() const { return d_variables; }
    const std::vector<TVector2>& Points() const { return d_points; }

    // The export text (exporttext.h); the data lines are made when first
    // asked for, and are not to be asked for from two threads at once.
    const QStringList& Definition_Lines() const { return text.Definition_Lines(); }
    const QStringList& Variable_Lines() const { return text.Variable_Lines(); }
    const QStringList& Correlation_Lines() const { return text.Correlation_Lines(); }
    const QStringList& Data_Lines() const { return text.Data_Lines(d_series, d_variables); }
    const QStringList& Data_Display_Lines() const
    {
        return text.Data_Display_Lines(d_series, d_variables);
    }
    const QStringList& Fit_Lines() const { return text.Fit_Lines(); }
    const QStringList& Fit_Display_Lines() const { return text.Fit_Display_Lines(); }
    // The error text of the last failed CSV write.
    QString Export_Error() const { return export_error; }
    // The error text of a writer that ran out of memory.
    static QString Memory_Error();
    // Set by the last Write_CSV to a file when it wrote the file in place
    // because its folder takes no new file; empty otherwise.
    QString Export_Note() const { return export_note; }

private:
    // Positions of a series or variable; the size of the list when there is none.
    std::size_t Find_Series(bool is_variable, const QString& component_name,
                            const QString& name) const;
    std::size_t Find_Variable(const QString& component_name, const QString& name) const;

    // A new series with the texts of `texts` and no values; its position.
    std::size_t Add_Series(TExportSeries texts);
    // A new variable without values; its position.
    std::size_t Add_Variable(const QString& component_name, const QString& name);
    void Note(std::size_t position, bool is_variable, double value, double length)
    {
        if (!journal_kept)
            return;
        journal.entries.push_back(static_cast<quint32>(position << 1) | (is_variable ? 1u : 0u));
        journal.values.push_back(value);
        journal.lengths.push_back(length);
    }

    // (component_name, name) of a series or variable
    using TExportKey = QPair<QString, QString>;

    std::vector<TExportSeries> d_series;
    std::vector<TExportVariable> d_variables;
    // Positions in d_series (one index per is_variable) and in d_variables:
    // an export adds every row at every length, and a scan per row made large
    // budgets take quadratic time.
    QHash<TExportKey, std::size_t> series_index[2];
    QHash<TExportKey, std::size_t> variable_index;
    // Every length hands over the same rows and variables in the same order,
    // so the one after the last found is nearly always the next one asked
    // for; checking it first spares the hash lookups.
    std::size_t next_series = 0;
    std::size_t next_variable = 0;
    std::vector<TVector2> d_points;
    std::vector<TCorrelation> correlation_entries;
    QStringList group_series_names;
    std::vector<TRowCorrelation> correlated_pairs;
    std::size_t expected_lengths = 0;
    bool journal_kept = false;
    TExportJournal journal;
    // the series and variables there were at the last Take_Journal
    std::size_t journal_series = 0;
    std::size_t journal_variables = 0;
    // The positions of the series values of the first appended journal, in
    // their order: the order every later journal is held to.
    bool journal_order_set = false;
    std::vector<std::size_t> journal_order;
    // made from the series, variables and points by Build_Export_Text
    TExportText text;
    QString export_error;
    QString export_note;
};

#endif
