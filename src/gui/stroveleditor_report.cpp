// The report and export commands: the calculation input gathered from the
// pages, the report of a group and its export over the reporting range.

#include "stroveleditor.h"

// PLACEHOLDER: filled by the report work
void TStrovelEditor::Connect_Report_Page() {}
TCalculationInput TStrovelEditor::Calculation_Input(const QString&) const { return {}; }
void TStrovelEditor::Calculate_Group(const QString&) {}
bool TStrovelEditor::Generate_Report_Data(double) { return false; }
bool TStrovelEditor::Generate_Export_Data(double) { return false; }
void TStrovelEditor::Update_Report_View(QString) {}
void TStrovelEditor::Generate_Export_Report(QString) {}
