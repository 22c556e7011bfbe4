#ifndef STROVEL_BUDGETREPORT_H
#define STROVEL_BUDGETREPORT_H

#include "budgetreportdata.h"

#include <QByteArray>
#include <QString>

// The budget report as a document: one rich-text document built from the
// report data, written as PDF (portrait, running head, "page x of y" at the
// foot, fonts embedded) or as OpenDocument text, which word processors open
// and edit. Both come from the same document, so they say the same.

enum TReportPaper
{
    REPORT_PAPER_A4 = 0,
    REPORT_PAPER_LETTER = 1
};

enum TBudgetReportFormat
{
    BUDGET_REPORT_PDF = 0,
    BUDGET_REPORT_ODT = 1
};

// "a4" and "letter" (any case); false for anything else. `paper` is required.
bool Parse_Report_Paper(const QString& text, TReportPaper* paper);
QString Report_Paper_Name(TReportPaper paper);

// The format a file name asks for by its extension: .pdf or .odt (any case).
// False with the reason ("ERR:  ...") for any other name. `format` and
// `error` are required.
bool Budget_Report_Format_Of(const QString& file_name, TBudgetReportFormat* format, QString* error);

// The document in memory. False with the reason (without "ERR:  ") when it
// cannot be made; `bytes` is empty then. The data must be valid.
bool Render_Budget_Report(const TBudgetReportData& data, TBudgetReportFormat format,
                          TReportPaper paper, QByteArray* bytes, QString* reason);

// Renders the document in the format of the file's extension and writes it
// through TSafeFile, which replaces the file only once it is complete. False
// with the reason ("ERR:  ...") in `error` (required); `note` (optional)
// receives the note of a write in place.
bool Write_Budget_Report(const TBudgetReportData& data, const QString& file_name,
                         TReportPaper paper, QString* error, QString* note = nullptr);

#endif
