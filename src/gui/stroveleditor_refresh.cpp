// The tree and the pages of the components tab after every change of the
// document, whoever made it: an edit, an undo or redo, a file read.

#include "stroveleditor.h"

#include "budgetcommands.h"
#include "budgettreenodes.h"
#include "componentitemwidget.h"
#include "componentwidget.h"

#include <QHash>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <algorithm>

using namespace Budget_Tree;

// Ties each document signal to the narrowest refresh that fits it: a reset rebuilds the tree, a
// changed component list syncs it, a changed component reloads the fields only while it is the
// current one, and changed identifiers refill the page's list. Edits, undo and redo thus reach the
// widgets by the same path.
void TStrovelEditor::Connect_Document()
{
    connect(&document, &TBudgetDocument::Document_Reset, this, &TStrovelEditor::Document_Reset);
    connect(&document, &TBudgetDocument::Components_Changed, this,
            &TStrovelEditor::Sync_Budget_Tree);
    connect(&document, &TBudgetDocument::Component_Changed, this,
            [this](const QString& name)
            {
                if (name == current_component)
                    Refresh_Shown_Records();
            });
    connect(&document, &TBudgetDocument::Identifiers_Changed, this,
            &TStrovelEditor::Refresh_Identifiers);
}

void TStrovelEditor::Document_Reset()
{
    Rebuild_Budget_Tree();
    Report_Groups_Changed();
    component_page->setEnabled(false);
    component_item_page->Show_No_Item();
}

void TStrovelEditor::Sync_Budget_Tree()
{
    // Syncing in place needs exactly one root node; with none or several the tree is built afresh.
    if (budget_tree->topLevelItemCount() != 1)
    {
        Rebuild_Budget_Tree();
        return;
    }
    // Taken before the nodes change: the blocker below silences the tree's own selection signal,
    // so comparing the names at the end is how a changed selection is noticed.
    const QStringList selected_before = Selection_Names(budget_tree);
    {
        // one look at the selection once the nodes are right, not one per node
        const QSignalBlocker blocker(budget_tree);
        QTreeWidgetItem* root = budget_tree->topLevelItem(0);
        const std::vector<TComponent>& components = document.Budget().Components();
        QStringList component_names;
        for (const TComponent& component : components)
            component_names << component.name;
        const QList<QTreeWidgetItem*> created = Sync_Children(root, component_names);
        // The tree sorts its nodes, so a child's position says nothing about the component's place
        // in the budget; nodes are looked up by name.
        QHash<QString, QTreeWidgetItem*> nodes;
        for (int c = 0; c < root->childCount(); ++c)
            nodes.insert(Stored_Name(root->child(c)), root->child(c));
        for (const TComponent& component : components)
        {
            // An unknown name would give a null node, so the components must be synced before this
            // loop.
            QTreeWidgetItem* node = nodes.value(component.name);
            QStringList item_names;
            for (const TComponentItem& item : component.items)
                item_names << item.name;
            QStringList shown;
            for (int i = 0; i < node->childCount(); ++i)
                shown << Stored_Name(node->child(i));
            // Order does not count: items A, B shown as B, A are left alone. The sizes are
            // compared first because this form of is_permutation takes the second list to be as
            // long as the first.
            if (shown.size() != item_names.size() ||
                !std::is_permutation(shown.begin(), shown.end(), item_names.begin()))
                Sync_Children(node, item_names);
        }
        for (QTreeWidgetItem* node : created)
            node->setExpanded(true);
    }
    Keep_Names_Valid();
    if (Selection_Names(budget_tree) != selected_before)
        BudgetTree_Selection_Changed();
}

void TStrovelEditor::Refresh_Shown_Records()
{
    Keep_Names_Valid();
    // The pages show one record, so the root, an empty selection or several selected nodes leave
    // nothing to reload.
    if (selected_level < NODE_COMPONENT || current_component.isEmpty() ||
        budget_tree->selectedItems().size() != 1)
        return;
    const int component_id = document.Budget().Component_Index(current_component);
    if (component_id < 0)
        return;
    const TComponent component = document.Budget().Component(component_id);
    if (component.mode == MODE_INDIVIDUAL)
        component_page->Set_Individual();
    else
        component_page->Set_Combined();
    component_page->Set_Export_Equipment(component.export_equipment);
    component_page->Set_Limit_Uncertainty_Length(component.limit_uncertainty_length);

    // Stays -1 while the component itself is selected; the item fields are then left as they are.
    const int item_index =
        current_item.isEmpty() ? -1 : document.Budget().Item_Index(component_id, current_item);
    if (item_index >= 0)
    {
        Show_Item_Fields(document.Budget().Item(component_id, item_index));
    }
    // the identifier's (or the component's own) values and the expression that applies
    Component_Identifier_Selected(current_identifier);
}

void TStrovelEditor::Refresh_Identifiers(const QString& component_name)
{
    if (component_name != current_component || current_component.isEmpty())
        return;
    const QStringList names = document.Budget().Identifier_Names(component_name);
    // The page keeps its own list up to date while the user edits it; only a
    // change made elsewhere (an undo) refills it.
    if (component_page->Identifier_Names() == names)
        return;
    // An identifier that is gone gives an empty name, which brings back the component's own length
    // and expansion coefficient.
    const QString shown = names.contains(current_identifier) ? current_identifier : QString();
    {
        // Keeps the page's signals from relaying half-filled states; the selection is handled
        // once, after the block.
        const QSignalBlocker blocker(component_page);
        component_page->Set_Identifiers(names);
        component_page->Select_Identifier(shown);
    }
    Component_Identifier_Selected(component_page->Current_Identifier());
}

// The place an undo step records, so that Show_Location can select it again. An empty item name
// stands for the component node.
TEditLocation TStrovelEditor::Current_Location() const
{
    switch (selected_level)
    {
    case NODE_COMPONENT:
        return TEditLocation::Components(current_component, QString(), current_identifier);
    case NODE_ITEM:
        return TEditLocation::Components(current_component, current_item, current_identifier);
    default:
        return TEditLocation::Components();
    }
}
