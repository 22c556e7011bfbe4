// The relays of the component page and the component item page: what the user
// edits there is stored in the budget under the current names.

#include "stroveleditor.h"

#include "componentitemwidget.h"
#include "componentwidget.h"

namespace
{
const TReplacementItem* Find_Replacement(const TComponentItem& item, const QString& identifier)
{
    for (const TReplacementItem& replacement : item.replacement_items)
    {
        if (replacement.identifier == identifier)
            return &replacement;
    }
    return nullptr;
}
} // namespace

void TStrovelEditor::Component_Identifier_Selected(QString identifier_name)
{
    const int component_id = budget.Component_Index(current_component);
    if (component_id < 0)
    {
        current_identifier.clear();
        component_item_page->Set_Identifier(default_identifier_label);
        component_item_page->Set_Use_Default_Expression(false);
        component_item_page->Enable_Use_Default(false);
        component_page->Disable_Dates();
        return;
    }

    const int identifier_index =
        identifier_name.isEmpty() ? -1 : budget.Instance_Index(component_id, identifier_name);
    if (identifier_index >= 0)
    {
        current_identifier = identifier_name;
        const TComponentIdentifier identifier = budget.Instance(component_id, identifier_index);
        component_page->Set_Dates(identifier.calibration_date, identifier.calibration_due_date);
        component_page->Set_Expansion_Coefficient(identifier.expansion_coefficient);
        component_page->Set_Length(identifier.length);
        component_item_page->Set_Identifier(identifier.name);
        component_item_page->Enable_Use_Default(true);
    }
    else
    {
        current_identifier.clear();
        const TComponent component = budget.Component(component_id);
        component_page->Set_Expansion_Coefficient(component.expansion_coefficient);
        component_page->Set_Length(component.length);
        component_item_page->Set_Identifier(default_identifier_label);
        component_item_page->Enable_Use_Default(false);
    }

    Show_Item_Expression();
}

void TStrovelEditor::Show_Item_Expression()
{
    QString default_expression;
    if (!budget.Default_Expression(current_component, current_item, &default_expression))
        return;

    bool use_default = false;
    QString replacement_expression;
    if (budget.Replacement_Expression(current_component, current_item, current_identifier,
                                      &use_default, &replacement_expression))
    {
        component_item_page->Set_Expression(use_default ? default_expression
                                                        : replacement_expression);
        component_item_page->Set_Use_Default_Expression(use_default);
    }
    else
    {
        component_item_page->Set_Expression(default_expression);
        component_item_page->Set_Use_Default_Expression(false);
    }
}

void TStrovelEditor::Component_Add_Identifier(QString name)
{
    budget.Add_Instance(current_component, name);
    Set_Modified();
}

void TStrovelEditor::Component_Rename_Identifier(QString old_name, QString new_name)
{
    if (budget.Rename_Instance(current_component, old_name, new_name) &&
        current_identifier == old_name)
        current_identifier = new_name;
    Set_Modified();
}

void TStrovelEditor::Component_Remove_Identifiers(QStringList names)
{
    budget.Remove_Instances(current_component, names);
    // The identifier on show may be among those gone; the item page then edits
    // the item's defaults again.
    const int component_id = budget.Component_Index(current_component);
    if (!current_identifier.isEmpty() &&
        (component_id < 0 || budget.Instance_Index(component_id, current_identifier) < 0))
        Component_Identifier_Selected(QString());
    Set_Modified();
}

void TStrovelEditor::Component_Data_Changed()
{
    const int component_id = budget.Component_Index(current_component);
    if (component_id < 0)
        return;

    TComponent component = budget.Component(component_id);
    component.mode = component_page->Is_Individual() ? MODE_INDIVIDUAL : MODE_SUM;
    component.export_equipment = component_page->Export_Equipment();
    component.limit_uncertainty_length = component_page->Limit_Uncertainty_Length();
    budget.Update_Component(component);

    const QString identifier_name = component_page->Current_Identifier();
    if (!identifier_name.isEmpty())
    {
        const int identifier_index = budget.Instance_Index(component_id, identifier_name);
        if (identifier_index >= 0)
        {
            TComponentIdentifier identifier = budget.Instance(component_id, identifier_index);
            identifier.calibration_date = component_page->Calibration_Date();
            identifier.calibration_due_date = component_page->Calibration_Due_Date();
            identifier.expansion_coefficient = component_page->Expansion_Coefficient();
            identifier.length = component_page->Length();
            budget.Update_Instance(component_id, identifier);
        }
    }

    Update_Group_Items();
    Set_Modified();
}

void TStrovelEditor::Component_Item_Data_Changed()
{
    const int component_id = budget.Component_Index(current_component);
    if (component_id < 0)
        return;
    const int item_index = budget.Item_Index(component_id, current_item);
    if (item_index < 0)
        return;

    TComponentItem item = budget.Item(component_id, item_index);
    item.distribution = TBudget::Distribution(component_item_page->Distribution_Text());
    item.uncertainty_type = TBudget::Uncertainty_Type(component_item_page->Uncertainty_Type_Text());
    item.sensitivity = component_item_page->Sensitivity();
    item.degrees_of_freedom = component_item_page->Degrees_Of_Freedom();
    item.reliability_percent = component_item_page->Reliability_Percent();
    const int expression_type = component_item_page->Expression_Type();
    if (expression_type >= EXPRESSION_CONSTANT_LINEAR &&
        expression_type <= EXPRESSION_LENGTH_DEPENDENT_TEMPERATURE)
        item.expression_type = expression_type;
    budget.Update_Item(component_id, item);

    if (!current_identifier.isEmpty() &&
        budget.Instance_Index(component_id, current_identifier) < 0)
    {
        // never file an identifier's expression as the item's default
        Set_Modified();
        return;
    }

    const bool use_default = component_item_page->Use_Default_Expression();
    QString expression = component_item_page->Expression();
    // While an identifier uses the default, the field shows the default text
    // and cannot be edited: that text must not be written over the identifier's
    // own expression, which is kept for the day the default is given up again.
    const TReplacementItem* replacement =
        current_identifier.isEmpty() ? nullptr : Find_Replacement(item, current_identifier);
    const bool flag_switched = replacement && replacement->use_default != use_default;
    if (replacement && (use_default || flag_switched))
        expression = replacement->expression;
    budget.Set_Expression(current_component, current_item, current_identifier, expression,
                          use_default);
    if (flag_switched)
        Show_Item_Expression();

    Set_Modified();
}
