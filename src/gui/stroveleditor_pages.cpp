// The pages of the main window and the relays of the variables and report groups pages.

#include "stroveleditor.h"

#include "budgetcommands.h"
#include "componentitemwidget.h"
#include "componentwidget.h"
#include "expression.h"
#include "reportgroupwidget.h"
#include "reportwidget.h"
#include "reservedvariables.h"
#include "variablewidget.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QSpacerItem>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace
{
// The parent passed in owns the line, so the caller keeps no pointer and never deletes it.
QFrame* Vertical_Line(QWidget* parent)
{
    QFrame* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Only the look and the object name are set here. The name is read as Latin-1, and the button
// belongs to the parent.
QToolButton* Tree_Button(const char* object_name, const QString& icon, QWidget* parent)
{
    QToolButton* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(object_name));
    button->setFixedSize(16, 16);
    button->setIcon(QIcon(icon));
    return button;
}
} // namespace

void TStrovelEditor::Create_Pages()
{
    QWidget* tree_panel = new QWidget(components_container);
    tree_panel->setObjectName(QStringLiteral("tree_panel"));
    budget_tree = new QTreeWidget(tree_panel);
    budget_tree->setObjectName(QStringLiteral("budget_tree"));
    add_button = Tree_Button("add_item_button", QStringLiteral(":/gui/add.png"), tree_panel);
    remove_button =
        Tree_Button("remove_item_button", QStringLiteral(":/gui/remove.png"), tree_panel);
    component_page = new TComponentWidget(components_container);
    component_page->setObjectName(QStringLiteral("component_page"));
    component_item_page = new TComponentItemWidget(components_container);
    component_item_page->setObjectName(QStringLiteral("component_item_page"));

    QVBoxLayout* panel_layout = new QVBoxLayout(tree_panel);
    panel_layout->setContentsMargins(0, 0, 0, 0);
    panel_layout->setSpacing(4);
    panel_layout->addWidget(budget_tree);
    QHBoxLayout* button_row = new QHBoxLayout();
    button_row->addWidget(add_button);
    button_row->addWidget(remove_button);
    button_row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    panel_layout->addLayout(button_row);

    QGridLayout* components_grid = qobject_cast<QGridLayout*>(components_container->layout());
    components_grid->addWidget(tree_panel, 0, 0);
    components_grid->addWidget(Vertical_Line(components_container), 0, 1);
    components_grid->addWidget(component_page, 0, 2);
    components_grid->addWidget(Vertical_Line(components_container), 0, 3);
    components_grid->addWidget(component_item_page, 0, 4);

    budget_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    budget_tree->setAnimated(true);
    budget_tree->setHeaderHidden(true);
    budget_tree->setSortingEnabled(true);
    budget_tree->sortByColumn(0, Qt::AscendingOrder);
    // a double click edits the name instead
    budget_tree->setExpandsOnDoubleClick(false);
    // Every node is one line of text: a tree of thousands of nodes then finds
    // a node's place without measuring every node above it.
    budget_tree->setUniformRowHeights(true);

    variables_page = new TVariableWidget();
    variables_page->setObjectName(QStringLiteral("variables_page"));
    variables_page->Set_Undo_Stack(&undo_stack);
    report_groups_page = new TReportGroupWidget();
    report_groups_page->setObjectName(QStringLiteral("report_groups_page"));
    report_groups_page->Set_Undo_Stack(&undo_stack);
    report_page = new TReportWidget();
    report_page->setObjectName(QStringLiteral("report_page"));
    // inserted before the Log page, which becomes the last tab
    tab_widget->insertTab(PAGE_VARIABLES, variables_page, QStringLiteral("Variables"));
    tab_widget->insertTab(PAGE_GROUPS, report_groups_page, QStringLiteral("Report Groups"));
    tab_widget->insertTab(PAGE_REPORT, report_page, QStringLiteral("Report"));

    budget_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    budget_tree->addAction(add_budget_item_action);
    budget_tree->addAction(remove_budget_item_action);

    component_page->setEnabled(false);
    component_item_page->setEnabled(false);
    remove_button->setEnabled(false);
    add_button->setEnabled(true);

    component_item_page->Set_Distribution_List(TBudget::Distribution_Names());
    component_item_page->Set_Uncertainty_Type_List(TBudget::Uncertainty_Type_Names());
    // An expression is checked against the variables a report would give it:
    // the reserved ones (CTEc, CTEd, Lc and L among them) and the user
    // variables, with their present values. The evaluator is loaded once per
    // change of the variables, not at every key typed: a budget may have
    // thousands of them.
    const auto evaluator = std::make_shared<TExpression>();
    const auto stale = std::make_shared<bool>(true);
    const auto variables_changed = [stale]() { *stale = true; };
    connect(&document, &TBudgetDocument::Variables_Changed, this, variables_changed);
    connect(&document, &TBudgetDocument::User_Input_Changed, this, variables_changed);
    connect(&document, &TBudgetDocument::Document_Reset, this, variables_changed);
    component_item_page->Set_Expression_Check(
        [this, evaluator, stale](const QString& expression)
        {
            if (*stale)
            {
                evaluator->Clear_Variables();
                for (const TCalculationVariable& variable :
                     Calculation_Variables(document.Variables(), document.User_Input(),
                                           document.Standard_Deviation()))
                    evaluator->Set_Variable(variable.name, variable.value);
                *stale = false;
            }
            return evaluator->Problem(expression);
        });
    // after the evaluator heard of the change: the note is worked out anew
    connect(&document, &TBudgetDocument::Variables_Changed, component_item_page,
            &TComponentItemWidget::Check_Expression);
    connect(&document, &TBudgetDocument::Document_Reset, component_item_page,
            &TComponentItemWidget::Check_Expression);

    connect(variables_page, &TVariableWidget::Variable_Changed, this,
            &TStrovelEditor::Variable_Data_Chanaged);
    // a refused name says why instead of doing nothing in silence
    const auto refused = [this](const QString& reason) { Show_Status(reason); };
    connect(component_page, &TComponentWidget::Name_Refused, this, refused);
    connect(variables_page, &TVariableWidget::Name_Refused, this, refused);
    connect(report_groups_page, &TReportGroupWidget::Name_Refused, this, refused);
    // The groups reach the report page's chooser from the document, after an
    // undo as after an edit.
    connect(&document, &TBudgetDocument::Groups_Changed, this,
            &TStrovelEditor::Report_Groups_Changed);
    connect(&undo_stack, &TBudgetUndoStack::Location_Shown, this, &TStrovelEditor::Show_Location);
}

// Save follows the stack in both directions: it is disabled again when the stack is back at its
// saved state.
void TStrovelEditor::Variable_Data_Chanaged()
{
    // the edit is a step on the undo stack, which marks the budget modified
    save_action->setEnabled(Is_Modified());
}

// Open_Budget_File also calls this directly, because Reset_Report_Pages has just emptied the
// chooser after the load.
void TStrovelEditor::Report_Groups_Changed()
{
    report_page->Set_Group_Names(document.Group_Names());
}

void TStrovelEditor::Show_Location(const TEditLocation& location)
{
    switch (location.page)
    {
    case PAGE_COMPONENTS:
        Show_Page(PAGE_COMPONENTS);
        break;
    case PAGE_VARIABLES:
        Show_Page(PAGE_VARIABLES);
        return;
    case PAGE_GROUPS:
        Show_Page(PAGE_GROUPS);
        return;
    default:
        return;
    }

    if (!location.tree_selection)
    {
        budget_tree->clearSelection();
        return;
    }
    const QList<QTreeWidgetItem*> selected = budget_tree->selectedItems();
    const bool shown = selected.size() == 1 &&
                       selected_level == (location.component.isEmpty() ? Budget_Tree::NODE_ROOT
                                          : location.item.isEmpty()    ? Budget_Tree::NODE_COMPONENT
                                                                       : Budget_Tree::NODE_ITEM) &&
                       current_component == location.component && current_item == location.item;
    if (!shown)
        Select_Budget_Node(location.component, location.item);
    if (selected_level >= Budget_Tree::NODE_COMPONENT &&
        component_page->Current_Identifier() != location.identifier)
        component_page->Select_Identifier(location.identifier);
}
