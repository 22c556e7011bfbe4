// The pages of the main window and the relays of the variables and report groups pages.

#include "stroveleditor.h"

// PLACEHOLDER: filled by the page assembly
void TStrovelEditor::Create_Pages() {}
void TStrovelEditor::Update_Group_Items() {}
void TStrovelEditor::Variable_Data_Chanaged() {}
void TStrovelEditor::Report_Groups_Changed() {}
