// The file commands: New, Open, Save, Save As and opening a dropped file.

#include "stroveleditor.h"

#include <QDragEnterEvent>
#include <QDropEvent>

// PLACEHOLDER: filled by the file commands work
void TStrovelEditor::Connect_File_Commands() {}
bool TStrovelEditor::Ask_Unsaved_Data() { return true; }
bool TStrovelEditor::Save_Budget_As(const QString&) { return false; }
void TStrovelEditor::Reset_Report_Pages() {}
void TStrovelEditor::Log_Failure(const QString&) {}
void TStrovelEditor::Open_Budget_File(const QString&) {}
void TStrovelEditor::New() {}
void TStrovelEditor::Open() {}
void TStrovelEditor::Save() {}
void TStrovelEditor::SaveAs() {}
void TStrovelEditor::dragEnterEvent(QDragEnterEvent* event) { QMainWindow::dragEnterEvent(event); }
void TStrovelEditor::dropEvent(QDropEvent* event) { QMainWindow::dropEvent(event); }
