// The budget tree and its commands: building, selecting, adding, removing and
// renaming components and items.

#include "stroveleditor.h"

#include "budgettreenodes.h"
#include "componentitemwidget.h"
#include "componentwidget.h"
#include "dialogseam.h"
#include "messagebox.h"
#include "namedialog.h"
#include "reportrecords.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QHash>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <algorithm>

using namespace Budget_Tree;

// Presents the budget as a tree of root, components and items, and turns selecting, adding,
// removing and renaming nodes into page updates and edits on the undo stack. A selection goes from
// BudgetTree_Selection_Changed to the component or item handler, which looks the record up by name
// and fills the pages. The slots share selected_level and the current component, item and
// identifier names, which say what the pages show and what a command acts on. Open page edits must
// therefore be stored before those names move on, and a rebuild must drop the names whose records
// have gone.
void TStrovelEditor::Create_Budget_Tree()
{
    selected_level = NODE_NONE;
    // Set before any selection can run, because Select_No_Record and Show_Component_Records put
    // this label on the item page.
    default_identifier_label = Default_Identifier_Text();

    Rebuild_Budget_Tree();
    // Selected before the connections are made, so that the start runs no slot.
    Select_Budget_Node(QString(), QString());

    connect(budget_tree, &QTreeWidget::itemSelectionChanged, this,
            &TStrovelEditor::BudgetTree_Selection_Changed);
    // The tree stores the edited text first: its own connection was made when
    // the view adopted the delegate.
    connect(budget_tree->itemDelegate(), &QAbstractItemDelegate::commitData, this,
            &TStrovelEditor::BudgetTree_Rename_Item);
    connect(add_budget_item_action, &QAction::triggered, this,
            &TStrovelEditor::BudgetTree_Add_Item);
    connect(add_button, &QToolButton::clicked, this, &TStrovelEditor::BudgetTree_Add_Item);
    connect(remove_budget_item_action, &QAction::triggered, this,
            &TStrovelEditor::BudgetTree_Remove_Item);
    connect(remove_button, &QToolButton::clicked, this, &TStrovelEditor::BudgetTree_Remove_Item);
    connect(component_page, &TComponentWidget::Add_Component_Identifier, this,
            &TStrovelEditor::Component_Add_Identifier);
    connect(component_page, &TComponentWidget::Rename_Component_Identifiers, this,
            &TStrovelEditor::Component_Rename_Identifier);
    connect(component_page, &TComponentWidget::Remove_Component_Identifiers, this,
            &TStrovelEditor::Component_Remove_Identifiers);
    connect(component_page, &TComponentWidget::Component_Changed, this,
            &TStrovelEditor::Component_Data_Changed);
    connect(component_page, &TComponentWidget::Component_Identifier_Selected, this,
            &TStrovelEditor::Component_Identifier_Selected);
    connect(component_item_page, &TComponentItemWidget::Component_Item_Changed, this,
            &TStrovelEditor::Component_Item_Data_Changed);
    Connect_Document();
}

// Builds all nodes anew from the document, so node pointers held from before the call are dead
// afterwards. It selects nothing itself; a caller that wants a node selected calls
// Select_Budget_Node afterwards.
void TStrovelEditor::Rebuild_Budget_Tree()
{
    budget_tree->clear();

    QTreeWidgetItem* root = new QTreeWidgetItem(budget_tree, QStringList(Root_Text()));
    for (const TComponent& component : document.Budget().Components())
    {
        QTreeWidgetItem* component_node = New_Node(root, component.name);
        for (const TComponentItem& item : component.items)
            New_Node(component_node, item.name);
    }
    // Sorting reaches the children too, so a node's position says nothing about the record's index
    // in the budget. That is why nodes and records are matched by name throughout.
    budget_tree->sortItems(0, Qt::AscendingOrder);
    budget_tree->expandAll();

    Keep_Names_Valid();
}

// Clears the current names that no longer lead to a record. Items and identifiers are looked up
// inside the component, so a missing component takes both with it. With component "A" and item "x"
// current, removing "x" leaves "A" with no item, while removing "A" leaves all three names empty.
void TStrovelEditor::Keep_Names_Valid()
{
    const int component_id = document.Budget().Component_Index(current_component);
    if (component_id < 0)
    {
        current_component.clear();
        current_item.clear();
        current_identifier.clear();
        return;
    }
    if (!current_item.isEmpty() && document.Budget().Item_Index(component_id, current_item) < 0)
        current_item.clear();
    if (!current_identifier.isEmpty() &&
        document.Budget().Instance_Index(component_id, current_identifier) < 0)
        current_identifier.clear();
}

// Selects the node with the given names and falls back one level at a time: an item not found
// selects its component, a component not found selects the root. Empty names ask for the higher
// level directly, so ("A", "") gives the component "A" and ("", "") the root. An item name without
// a component name is ignored.
void TStrovelEditor::Select_Budget_Node(const QString& component_name, const QString& item_name)
{
    // The level is NODE_NONE until a node is found. It is then set before setCurrentItem, so it is
    // right even while the selection slot is not yet connected, as at the start.
    selected_level = NODE_NONE;
    // A built tree has exactly one top-level node, the root; without it there is nothing to
    // select.
    if (budget_tree->topLevelItemCount() != 1)
        return;
    QTreeWidgetItem* root = budget_tree->topLevelItem(0);

    if (!component_name.isEmpty())
    {
        for (int c = 0; c < root->childCount(); ++c)
        {
            QTreeWidgetItem* component_node = root->child(c);
            if (component_node->text(0) != component_name)
                continue;
            if (!item_name.isEmpty())
            {
                for (int i = 0; i < component_node->childCount(); ++i)
                {
                    QTreeWidgetItem* item_node = component_node->child(i);
                    if (item_node->text(0) == item_name)
                    {
                        selected_level = NODE_ITEM;
                        budget_tree->setCurrentItem(item_node);
                        return;
                    }
                }
            }
            selected_level = NODE_COMPONENT;
            budget_tree->setCurrentItem(component_node);
            return;
        }
    }
    selected_level = NODE_ROOT;
    budget_tree->setCurrentItem(root);
}

void TStrovelEditor::Show_Component(const TComponent& component)
{
    component_page->Disable_Dates();
    component_page->Set_Expansion_Coefficient(component.expansion_coefficient);
    component_page->Set_Length(component.length);
    // Every mode other than MODE_INDIVIDUAL is shown as combined.
    if (component.mode == MODE_INDIVIDUAL)
        component_page->Set_Individual();
    else
        component_page->Set_Combined();
    component_page->Set_Export_Equipment(component.export_equipment);
    component_page->Set_Limit_Uncertainty_Length(component.limit_uncertainty_length);
}

// Runs whenever the set of selected nodes changes. It stores an open edit, sets the commands for
// the number of nodes, and shows records only when exactly one node is selected.
void TStrovelEditor::BudgetTree_Selection_Changed()
{
    // An edit still open in a field of the pages belongs to the records shown
    // so far: it is stored now, before the current names move on.
    QWidget* focused = QApplication::focusWidget();
    if (focused &&
        (component_page->isAncestorOf(focused) || component_item_page->isAncestorOf(focused)))
        focused->clearFocus();

    const QList<QTreeWidgetItem*> selected = budget_tree->selectedItems();
    const int count = selected.size();
    // Adding needs a single place to add to, whereas removing accepts several nodes at once.
    add_budget_item_action->setEnabled(count == 1);
    add_button->setEnabled(count == 1);
    remove_budget_item_action->setEnabled(count >= 1);
    remove_button->setEnabled(count >= 1);

    // With none or several selected, the pages are closed to input but selected_level and the
    // current names keep their last values. BudgetTree_Remove_Item depends on this: it reads the
    // level and the component from the node that was last selected alone.
    if (count != 1)
    {
        component_page->setEnabled(false);
        component_item_page->Show_No_Item();
        return;
    }

    const QTreeWidgetItem* node = selected.first();
    selected_level = Node_Level(node);
    // Each handler returns false, before changing any page or name, when the budget has no such
    // record. The root matches neither level, so it ends in Select_No_Record as well.
    const bool shown = (selected_level == NODE_COMPONENT && Select_Component_Node(node)) ||
                       (selected_level == NODE_ITEM && Select_Item_Node(node));
    if (!shown)
        Select_No_Record();
}

// Shows a component without an item. The records are loaded again even if the component was
// current already, so selecting its node also drops the identifier shown, unlike selecting one of
// its items.
bool TStrovelEditor::Select_Component_Node(const QTreeWidgetItem* node)
{
    const QString component_name = Stored_Name(node);
    const int component_id = document.Budget().Component_Index(component_name);
    if (component_id < 0)
        return false;

    Show_Component_Records(component_name, component_id);
    remove_budget_item_action->setEnabled(true);
    remove_button->setEnabled(true);
    component_page->setEnabled(true);
    component_item_page->Show_No_Item();
    return true;
}

bool TStrovelEditor::Select_Item_Node(const QTreeWidgetItem* node)
{
    const QString component_name = Stored_Name(node->parent());
    const QString item_name = Stored_Name(node);
    const int component_id = document.Budget().Component_Index(component_name);
    // The index is -1 when either the component or the item is missing, so one test below covers
    // both.
    const int item_index =
        component_id >= 0 ? document.Budget().Item_Index(component_id, item_name) : -1;
    if (item_index < 0)
        return false;

    // The identifier shown belonged to the other component, and so did the
    // item: neither may reach this component's records. Within the component
    // the identifier stays, and the item is shown for it.
    if (component_name != current_component)
        Show_Component_Records(component_name, component_id);

    // Must follow Show_Component_Records, which clears the current item.
    current_item = item_name;
    remove_budget_item_action->setEnabled(true);
    remove_button->setEnabled(true);
    // The component page may still be disabled from a root or multiple selection, and
    // Show_Component_Records does not enable it.
    component_page->setEnabled(true);
    component_item_page->Show_No_Item();
    Show_Item(document.Budget().Item(component_id, item_index));
    component_item_page->setEnabled(true);
    return true;
}

void TStrovelEditor::Select_No_Record()
{
    // The root, or a node whose record is not in the budget (which a rebuild
    // rules out): nothing to edit.
    remove_budget_item_action->setEnabled(selected_level != NODE_ROOT);
    remove_button->setEnabled(selected_level != NODE_ROOT);
    // With the names empty, no later command can take the record shown before for the current one.
    current_component.clear();
    current_item.clear();
    current_identifier.clear();
    component_page->setEnabled(false);
    component_item_page->Show_No_Item();
    component_item_page->Set_Identifier(default_identifier_label);
}

// Makes a component current and fills its page. The name and the id must belong to the same
// component, and the id must be valid, since neither is checked here.
void TStrovelEditor::Show_Component_Records(const QString& component_name, int component_id)
{
    // The names change before the pages are filled, so anything that reads them meanwhile finds
    // the new component with no item or identifier, not a mixture of two components.
    current_component = component_name;
    current_item.clear();
    current_identifier.clear();
    component_page->Set_Identifiers(document.Budget().Identifier_Names(component_name));
    component_item_page->Set_Identifier(default_identifier_label);
    // The choice of the default expression only has meaning for an identifier, and none is
    // selected now.
    component_item_page->Enable_Use_Default(false);
    Show_Component(document.Budget().Component(component_id));
}

// Fills the fields that do not depend on the identifier. The expression is left out because it can
// differ between identifiers; Show_Item sets it.
void TStrovelEditor::Show_Item_Fields(const TComponentItem& item)
{
    component_item_page->Set_Expression_Type(item.expression_type);
    component_item_page->Set_Distribution(TBudget::Distribution_Name(item.distribution));
    component_item_page->Set_Uncertainty_Type(
        TBudget::Uncertainty_Type_Name(item.uncertainty_type));
    component_item_page->Set_Sensitivity(item.sensitivity);
    component_item_page->Set_Degrees_Of_Freedom(item.degrees_of_freedom);
    component_item_page->Set_Reliability_Percent(item.reliability_percent);
    component_item_page->Set_Readings(item.readings);
}

void TStrovelEditor::Show_Item(const TComponentItem& item)
{
    Show_Item_Fields(item);
    // Without an identifier the item's own expression is shown, and the mark for using the default
    // is off because there is nothing to override.
    if (current_identifier.isEmpty())
    {
        component_item_page->Set_Expression(item.expression);
        component_item_page->Set_Use_Default_Expression(false);
    }
    else
    {
        // the expression that applies for the identifier shown
        Component_Identifier_Selected(current_identifier);
    }
}

void TStrovelEditor::BudgetTree_Add_Item()
{
    TNameDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("New Budget Item"));

    // The selection is tested first, so the dialog does not open unless exactly one node is
    // selected.
    if (budget_tree->selectedItems().size() == 1 && Dialog_Seam::Exec(dialog) == QDialog::Accepted)
    {
        // The stack refuses an empty name (the reader refuses empty elements)
        // and one already used.
        const QString name = dialog.Name();
        if (name.isEmpty())
        {
            Show_Status(QStringLiteral("Not added: a name cannot be blank"));
        }
        else if (selected_level == NODE_ROOT)
        {
            // On success the new node is selected by name, which works only if the tree already
            // holds it; otherwise Select_Budget_Node would fall back to the root.
            if (undo_stack.Add_Component(name, Current_Location()))
                Select_Budget_Node(name, QString());
            else
                Show_Status(
                    QStringLiteral("Not added: a component named \"%1\" exists already").arg(name));
        }
        else if (selected_level == NODE_COMPONENT || selected_level == NODE_ITEM)
        {
            // With an item selected, the new item becomes its sibling in the same component. The
            // name is copied because the selection slots overwrite current_component, and it is
            // needed again after the edit.
            const QString component_name = current_component;
            if (undo_stack.Add_Item(component_name, name, Current_Location()))
                Select_Budget_Node(component_name, name);
            else
                Show_Status(QStringLiteral("Not added: %1 has an item named \"%2\" already")
                                .arg(component_name, name));
        }
    }

    // Reached after a cancelled or refused addition too, so the save action follows the real
    // modified state instead of assuming a change.
    save_action->setEnabled(Is_Modified());
    save_as_action->setEnabled(true);
}

void TStrovelEditor::BudgetTree_Remove_Item()
{
    message_box->Prepare_Question(
        QStringLiteral("Delete Components"),
        QStringLiteral("Are you sure you want to delete the selected components?"));
    if (Dialog_Seam::Exec(*message_box) == QMessageBox::No)
        return;

    const QList<QTreeWidgetItem*> selected = budget_tree->selectedItems();
    // The names are copied out before the edit, since a rebuild of the tree deletes the nodes they
    // come from.
    QStringList names;
    for (const QTreeWidgetItem* node : selected)
        names.append(Stored_Name(node));

    // Every selected node counts as a node of the level last selected alone;
    // all of them go in one step.
    bool removed = false;
    // With the root as the level neither branch runs, and removed stays false.
    if (selected_level == NODE_COMPONENT)
        removed = undo_stack.Remove_Components(names, Current_Location());
    else if (selected_level == NODE_ITEM && !names.isEmpty())
        removed = undo_stack.Remove_Items(current_component, names, Current_Location());
    // A confirmed removal marks the budget modified even when nothing went.
    if (!removed)
        Set_Modified();
    // as after a rebuild, nothing stays selected
    budget_tree->clearSelection();

    save_action->setEnabled(Is_Modified());
    save_as_action->setEnabled(true);
}

// Runs after the tree has put the typed text into the node. The node's stored name still holds the
// old one, so the two can be compared and the text put back if the budget cannot take the new
// name.
void TStrovelEditor::BudgetTree_Rename_Item(QWidget* editor)
{
    QTreeWidgetItem* node = Edited_Node(budget_tree);
    if (!node)
        return;

    const QLineEdit* line_edit = qobject_cast<const QLineEdit*>(editor);
    const QString new_name = line_edit ? line_edit->text() : node->text(0);
    const QString old_name = Stored_Name(node);
    const TNodeLevel level = Node_Level(node);
    const TBudget& budget = document.Budget();
    // Taken before the current names are altered below, so the undo step receives the location as
    // it was before the rename.
    const TEditLocation before = Current_Location();

    // Blank names are refused like empty ones: the file keeps no blank text.
    bool acceptable = !new_name.trimmed().isEmpty() && new_name != old_name;
    QString component_name;
    if (acceptable && level == NODE_COMPONENT)
    {
        // The old name must exist and the new one must be free among the components.
        acceptable = budget.Component_Index(old_name) >= 0 && budget.Component_Index(new_name) < 0;
    }
    else if (acceptable && level == NODE_ITEM)
    {
        // An item name need only be free within its own component: "x" may become "y" under "A"
        // even when "B" has a "y".
        component_name = Stored_Name(node->parent());
        const int component_id = budget.Component_Index(component_name);
        acceptable = component_id >= 0 && budget.Item_Index(component_id, old_name) >= 0 &&
                     budget.Item_Index(component_id, new_name) < 0;
    }
    else
    {
        // Also reached when the name was already turned down above, and for the root, which has no
        // record to rename.
        acceptable = false;
    }
    if (!acceptable)
    {
        // show the name that the budget really holds
        node->setText(0, old_name);
        // Closing the editor with the text unchanged comes through here as well; it matches
        // neither message and ends silently.
        if (new_name.trimmed().isEmpty())
            Show_Status(QStringLiteral("Not renamed: a name cannot be blank"));
        else if (new_name != old_name)
            Show_Status(QStringLiteral("Not renamed: \"%1\" is taken already").arg(new_name));
        return;
    }

    // The node and the current names stand for the new name before the budget
    // announces it, so the tree keeps this node (and its open editor) and the
    // pages keep showing the record.
    Set_Stored_Name(node, new_name);
    // Kept so that a rename the undo stack refuses can be rolled back completely.
    const QString previous_component = current_component;
    const QString previous_item = current_item;
    bool renamed = false;
    if (level == NODE_COMPONENT)
    {
        // The renamed node need not be the one the pages show; the current name follows only if it
        // is.
        if (current_component == old_name)
            current_component = new_name;
        renamed = undo_stack.Rename_Component(old_name, new_name, before);
    }
    else
    {
        // Both names are compared, because another component may have an item of the same name.
        if (current_component == component_name && current_item == old_name)
            current_item = new_name;
        renamed = undo_stack.Rename_Item(component_name, old_name, new_name, before);
    }
    // The budget still holds the old name, so the current names and the node's stored name go back
    // together; otherwise later lookups by name would fail.
    if (!renamed)
    {
        current_component = previous_component;
        current_item = previous_item;
        Set_Stored_Name(node, old_name);
    }
}
