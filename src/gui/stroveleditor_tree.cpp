// The budget tree, its commands and the relays of the component pages.

#include "stroveleditor.h"

// PLACEHOLDER: filled by the budget tree work
void TStrovelEditor::Create_Budget_Tree() {}
void TStrovelEditor::Rebuild_Budget_Tree() {}
void TStrovelEditor::Select_Budget_Node(const QString&, const QString&) {}
void TStrovelEditor::Show_Component(const TComponent&) {}
void TStrovelEditor::BudgetTree_Selection_Changed() {}
void TStrovelEditor::BudgetTree_Rename_Item(QWidget*) {}
void TStrovelEditor::BudgetTree_Add_Item() {}
void TStrovelEditor::BudgetTree_Remove_Item() {}
void TStrovelEditor::Component_Identifier_Selected(QString) {}
void TStrovelEditor::Component_Add_Identifier(QString) {}
void TStrovelEditor::Component_Rename_Identifier(QString, QString) {}
void TStrovelEditor::Component_Remove_Identifiers(QStringList) {}
void TStrovelEditor::Component_Data_Changed() {}
void TStrovelEditor::Component_Item_Data_Changed() {}
