#ifndef STROVEL_STROVELFILE_H
#define STROVEL_STROVELFILE_H

#include "strovel.h"
#include "xmlfile.h"

#include <vector>

// The budget file apart from the file itself, so that a document in memory
// (the fuzz targets) goes through the very writer and readers that
// TBudget::Save_Budget and TBudget::Load_Budget use.

// What one reading produces; a load adopts it only when the whole file was read.
struct TBudgetFileContent
{
    std::vector<TComponent> components;
    std::vector<TVariable> variables;
    std::vector<TReportGroup> groups;
    TUserInput input_data;
    std::vector<TCorrelation> correlations;
};

// Reads the opened document xml of file version 1, 2 or 3 into content and
// returns true; any other version returns false and reads nothing. A missing
// element or text throws TXmlFileException. The document may have been opened
// for reading (TXmlFile::Read_File, as loading does) or into the DOM; both
// read to the same records with the same messages.
bool Read_Budget_File(const TXmlFile& xml, int version, TBudgetFileContent* content);

// Makes xml a new budget document of the current file version holding the
// components, variables, groups, correlations (an element only when there
// are any) and user input, dated today. A text that XML cannot hold throws
// TXmlFileException.
void Write_Budget_File(TXmlFile& xml, const std::vector<TComponent>& components,
                       const std::vector<TVariable>& variables,
                       const std::vector<TReportGroup>& groups, const TUserInput& input_data,
                       const std::vector<TCorrelation>& correlations = {});

#endif
