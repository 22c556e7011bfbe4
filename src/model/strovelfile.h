#ifndef STROVEL_STROVELFILE_H
#define STROVEL_STROVELFILE_H

#include "strovel.h"
#include "xmlfile.h"

#include <vector>

// The reading half of the budget file, apart from the file itself, so that a
// document already in memory (the fuzz target) goes through the very readers
// that TBudget::Load_Budget uses.

// What one reading produces; a load adopts it only when the whole file was read.
struct TBudgetFileContent
{
    std::vector<TComponent> components;
    std::vector<TVariable> variables;
    std::vector<TReportGroup> groups;
    TUserInput input_data;
};

// Reads the opened document xml of file version 1, 2 or 3 into content and
// returns true; any other version returns false and reads nothing. A missing
// element or text throws TXmlFileException.
bool Read_Budget_File(const TXmlFile& xml, int version, TBudgetFileContent* content);

#endif
