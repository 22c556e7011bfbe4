// The budget tree and its commands: building, selecting, adding, removing and
// renaming components and items.

#include "stroveleditor.h"

#include "componentitemwidget.h"
#include "componentwidget.h"
#include "dialogseam.h"
#include "messagebox.h"
#include "namedialog.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace
{
// The name a node stands for in the budget. The tree writes an edited text into
// the node before the window hears of it, so the text alone cannot tell which
// record was renamed.
const int Stored_Name_Role = Qt::UserRole + 1;

QString Root_Text()
{
    return QStringLiteral("Strovel Data");
}

QTreeWidgetItem* New_Node(QTreeWidgetItem* parent, const QString& name)
{
    QTreeWidgetItem* node = new QTreeWidgetItem(parent, QStringList(name));
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    node->setData(0, Stored_Name_Role, name);
    return node;
}

QString Stored_Name(const QTreeWidgetItem* node)
{
    return node->data(0, Stored_Name_Role).toString();
}

// 0 the root, 1 a component, 2 an item
int Node_Level(const QTreeWidgetItem* node)
{
    int level = 0;
    for (const QTreeWidgetItem* parent = node->parent(); parent; parent = parent->parent())
        ++level;
    return level;
}

QTreeWidgetItem* Edited_Node(QTreeWidget* tree)
{
    for (int top = 0; top < tree->topLevelItemCount(); ++top)
    {
        const QTreeWidgetItem* root = tree->topLevelItem(top);
        for (int c = 0; c < root->childCount(); ++c)
        {
            QTreeWidgetItem* component = root->child(c);
            if (component->text(0) != Stored_Name(component))
                return component;
            for (int i = 0; i < component->childCount(); ++i)
            {
                QTreeWidgetItem* item = component->child(i);
                if (item->text(0) != Stored_Name(item))
                    return item;
            }
        }
    }
    return nullptr;
}

} // namespace

void TStrovelEditor::Create_Budget_Tree()
{
    selected_level = -1;
    default_identifier_label = QStringLiteral("[Default]");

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
}

void TStrovelEditor::Rebuild_Budget_Tree()
{
    budget_tree->clear();

    QTreeWidgetItem* root = new QTreeWidgetItem(budget_tree, QStringList(Root_Text()));
    const QStringList component_names = budget.Component_Names();
    for (const QString& component_name : component_names)
    {
        QTreeWidgetItem* component_node = New_Node(root, component_name);
        const QStringList item_names = budget.Item_Names(component_name);
        for (const QString& item_name : item_names)
            New_Node(component_node, item_name);
    }
    budget_tree->sortItems(0, Qt::AscendingOrder);
    budget_tree->expandAll();

    Keep_Names_Valid();
}

void TStrovelEditor::Keep_Names_Valid()
{
    const int component_id = budget.Component_Index(current_component);
    if (component_id < 0)
    {
        current_component.clear();
        current_item.clear();
        current_identifier.clear();
        return;
    }
    if (!current_item.isEmpty() && budget.Item_Index(component_id, current_item) < 0)
        current_item.clear();
    if (!current_identifier.isEmpty() &&
        budget.Instance_Index(component_id, current_identifier) < 0)
        current_identifier.clear();
}

void TStrovelEditor::Select_Budget_Node(const QString& component_name, const QString& item_name)
{
    selected_level = -1;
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
                        selected_level = 2;
                        budget_tree->setCurrentItem(item_node);
                        return;
                    }
                }
            }
            selected_level = 1;
            budget_tree->setCurrentItem(component_node);
            return;
        }
    }
    selected_level = 0;
    budget_tree->setCurrentItem(root);
}

void TStrovelEditor::Show_Component(const TComponent& component)
{
    component_page->Disable_Dates();
    component_page->Set_Expansion_Coefficient(component.expansion_coefficient);
    component_page->Set_Length(component.length);
    if (component.mode == MODE_INDIVIDUAL)
        component_page->Set_Individual();
    else
        component_page->Set_Combined();
    component_page->Set_Export_Equipment(component.export_equipment);
    component_page->Set_Limit_Uncertainty_Length(component.limit_uncertainty_length);
}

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
    add_budget_item_action->setEnabled(count == 1);
    add_button->setEnabled(count == 1);
    remove_budget_item_action->setEnabled(count >= 1);
    remove_button->setEnabled(count >= 1);

    if (count != 1)
    {
        component_page->setEnabled(false);
        component_item_page->setEnabled(false);
        return;
    }

    const QTreeWidgetItem* node = selected.first();
    selected_level = Node_Level(node);

    if (selected_level == 1)
    {
        const QString component_name = Stored_Name(node);
        const int component_id = budget.Component_Index(component_name);
        if (component_id >= 0)
        {
            current_component = component_name;
            current_item.clear();
            current_identifier.clear();
            component_item_page->Set_Identifier(default_identifier_label);
            component_item_page->Enable_Use_Default(false);
            component_page->Set_Identifiers(budget.Identifier_Names(component_name));
            Show_Component(budget.Component(component_id));

            remove_budget_item_action->setEnabled(true);
            remove_button->setEnabled(true);
            component_page->setEnabled(true);
            component_item_page->setEnabled(false);
            return;
        }
    }
    else if (selected_level == 2)
    {
        const QString component_name = Stored_Name(node->parent());
        const QString item_name = Stored_Name(node);
        const int component_id = budget.Component_Index(component_name);
        const int item_index = component_id >= 0 ? budget.Item_Index(component_id, item_name) : -1;
        if (item_index >= 0)
        {
            if (component_name != current_component)
            {
                current_component = component_name;
                // The identifier shown belonged to the other component, and so
                // did the item: neither may reach this component's records.
                current_item.clear();
                current_identifier.clear();
                component_page->Set_Identifiers(budget.Identifier_Names(component_name));
                component_item_page->Set_Identifier(default_identifier_label);
                component_item_page->Enable_Use_Default(false);
                Show_Component(budget.Component(component_id));
            }

            current_item = item_name;
            remove_budget_item_action->setEnabled(true);
            remove_button->setEnabled(true);
            component_page->setEnabled(true);
            component_item_page->setEnabled(false);

            const TComponentItem item = budget.Item(component_id, item_index);
            component_item_page->Set_Expression_Type(item.expression_type);
            component_item_page->Set_Distribution(TBudget::Distribution_Name(item.distribution));
            component_item_page->Set_Uncertainty_Type(
                TBudget::Uncertainty_Type_Name(item.uncertainty_type));
            component_item_page->Set_Sensitivity(item.sensitivity);
            component_item_page->Set_Degrees_Of_Freedom(item.degrees_of_freedom);
            component_item_page->Set_Reliability_Percent(item.reliability_percent);
            if (current_identifier.isEmpty())
            {
                component_item_page->Set_Expression(item.expression);
                component_item_page->Set_Use_Default_Expression(false);
            }
            else
            {
                Component_Identifier_Selected(current_identifier);
            }

            component_item_page->setEnabled(true);
            return;
        }
    }

    // The root, or a node whose record is not in the budget (which a rebuild
    // rules out): nothing to edit.
    remove_budget_item_action->setEnabled(selected_level != 0);
    remove_button->setEnabled(selected_level != 0);
    current_component.clear();
    current_item.clear();
    current_identifier.clear();
    component_page->setEnabled(false);
    component_item_page->setEnabled(false);
    component_item_page->Set_Identifier(default_identifier_label);
}

void TStrovelEditor::BudgetTree_Add_Item()
{
    TNameDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("New Budget Item"));

    if (budget_tree->selectedItems().size() == 1 && TDialogSeam::Exec(dialog) == QDialog::Accepted)
    {
        const QString name = dialog.Name();
        // An empty name would be filed as an empty element, which the reader refuses.
        if (name.isEmpty())
            Show_Status(QStringLiteral("Not added: a name cannot be blank"));
        else
        {
            if (selected_level == 0)
            {
                if (budget.Add_Component(name))
                {
                    Rebuild_Budget_Tree();
                    Update_Group_Items();
                    Select_Budget_Node(name, QString());
                    Set_Modified();
                }
                else
                    Show_Status(QStringLiteral("Not added: a component named \"%1\" exists already")
                                    .arg(name));
            }
            else if (selected_level == 1 || selected_level == 2)
            {
                const QString component_name = current_component;
                if (budget.Add_Item(component_name, name))
                {
                    Rebuild_Budget_Tree();
                    Update_Group_Items();
                    Select_Budget_Node(component_name, name);
                    Set_Modified();
                }
                else
                    Show_Status(QStringLiteral("Not added: %1 has an item named \"%2\" already")
                                    .arg(component_name, name));
            }
        }
    }

    save_action->setEnabled(modified);
    save_as_action->setEnabled(true);
}

void TStrovelEditor::BudgetTree_Remove_Item()
{
    message_box->Prepare_Question(
        QStringLiteral("Delete Components"),
        QStringLiteral("Are you sure you want to delete the selected components?"));
    if (TDialogSeam::Exec(*message_box) == QMessageBox::No)
        return;

    Set_Modified();

    const QList<QTreeWidgetItem*> selected = budget_tree->selectedItems();
    QStringList names;
    for (const QTreeWidgetItem* node : selected)
        names.append(Stored_Name(node));

    // Every selected node counts as a node of the level last selected alone.
    if (selected_level == 1)
    {
        for (const QString& name : qAsConst(names))
            budget.Remove_Component(name);
    }
    else if (selected_level == 2 && !names.isEmpty())
    {
        budget.Remove_Items(current_component, names);
    }

    Rebuild_Budget_Tree();
    Update_Group_Items();

    save_action->setEnabled(modified);
    save_as_action->setEnabled(true);
}

void TStrovelEditor::BudgetTree_Rename_Item(QWidget* editor)
{
    QTreeWidgetItem* node = Edited_Node(budget_tree);
    if (!node)
        return;

    const QLineEdit* line_edit = qobject_cast<const QLineEdit*>(editor);
    const QString new_name = line_edit ? line_edit->text() : node->text(0);
    const QString old_name = Stored_Name(node);
    const int level = Node_Level(node);

    // Blank names are refused like empty ones: the file keeps no blank text.
    bool renamed = false;
    if (!new_name.trimmed().isEmpty() && new_name != old_name)
    {
        if (level == 1)
        {
            renamed = budget.Rename_Component(old_name, new_name);
            if (renamed && current_component == old_name)
                current_component = new_name;
        }
        else if (level == 2)
        {
            const QString component_name = Stored_Name(node->parent());
            renamed = budget.Rename_Item(component_name, old_name, new_name);
            if (renamed && current_component == component_name && current_item == old_name)
                current_item = new_name;
        }
    }

    if (!renamed)
    {
        // show the name that the budget really holds
        node->setText(0, old_name);
        if (new_name.trimmed().isEmpty())
            Show_Status(QStringLiteral("Not renamed: a name cannot be blank"));
        else if (new_name != old_name)
            Show_Status(QStringLiteral("Not renamed: \"%1\" is taken already").arg(new_name));
        return;
    }

    node->setText(0, new_name);
    node->setData(0, Stored_Name_Role, new_name);
    // the group items carry the new name from now on
    Update_Group_Items();
    Set_Modified();
}
