// The relays of the component page and the component item page: what the user
// edits there is stored in the budget under the current names.

#include "stroveleditor.h"

#include "componentitemwidget.h"
#include "componentwidget.h"
#include "reservedvariables.h"

#include <QStringList>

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

// A field shows its number to fewer decimals than the budget may hold: while
// it still shows the stored number, the stored number stays, so that leaving a
// field untouched changes nothing.
double Edited_Value(double stored, double read, int decimals)
{
    const double shown = QString::number(stored, 'f', decimals).toDouble();
    return read == shown ? stored : read;
}

// The same for an expansion coefficient, which its field shows in um/m/C.
double Edited_Expansion_Coefficient(double stored, double read)
{
    const double shown =
        Expansion_Mm_From_Um(QString::number(Expansion_Um_From_Mm(stored), 'f', 2).toDouble());
    return read == shown ? stored : read;
}

QString Edited_Date(const QString& stored, const QString& read)
{
    return read == TComponentWidget::Shown_Date_Text(stored) ? stored : read;
}

// The step's name: the one field that changed, or the record as a whole.
QString Step_Text(const QStringList& changed, const QString& whole)
{
    return changed.size() == 1 ? changed.first() : whole;
}
} // namespace

void TStrovelEditor::Component_Identifier_Selected(QString identifier_name)
{
    if (identifier_name != current_identifier)
        previous_identifier = current_identifier;
    const int component_id = document.Budget().Component_Index(current_component);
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
        identifier_name.isEmpty() ? -1
                                  : document.Budget().Instance_Index(component_id, identifier_name);
    if (identifier_index >= 0)
    {
        current_identifier = identifier_name;
        const TComponentIdentifier identifier =
            document.Budget().Instance(component_id, identifier_index);
        component_page->Set_Dates(identifier.calibration_date, identifier.calibration_due_date);
        component_page->Set_Expansion_Coefficient(identifier.expansion_coefficient);
        component_page->Set_Length(identifier.length);
        component_item_page->Set_Identifier(identifier.name);
        component_item_page->Enable_Use_Default(true);
    }
    else
    {
        current_identifier.clear();
        const TComponent component = document.Budget().Component(component_id);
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
    if (!document.Budget().Default_Expression(current_component, current_item, &default_expression))
        return;

    bool use_default = false;
    QString replacement_expression;
    if (document.Budget().Replacement_Expression(current_component, current_item,
                                                 current_identifier, &use_default,
                                                 &replacement_expression))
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
    undo_stack.Add_Identifier(current_component, name, Current_Location());
}

void TStrovelEditor::Component_Rename_Identifier(QString old_name, QString new_name)
{
    const TBudget& budget = document.Budget();
    const int component_id = budget.Component_Index(current_component);
    if (component_id < 0 || budget.Instance_Index(component_id, old_name) < 0 ||
        budget.Instance_Index(component_id, new_name) >= 0)
        return;
    const TEditLocation before = Current_Location();
    // The identifier on show goes on under its new name while the budget
    // announces the rename.
    const bool shown = current_identifier == old_name;
    if (shown)
        current_identifier = new_name;
    if (!undo_stack.Rename_Identifier(current_component, old_name, new_name, before) && shown)
        current_identifier = old_name;
}

void TStrovelEditor::Component_Remove_Identifiers(QStringList names)
{
    // the undo shows the identifier again that was shown when it went
    TEditLocation before = Current_Location();
    if (before.identifier.isEmpty() && names.contains(previous_identifier))
        before.identifier = previous_identifier;
    undo_stack.Remove_Identifiers(current_component, names, before);
    // The identifier on show may be among those gone; the item page then edits
    // the item's defaults again.
    const int component_id = document.Budget().Component_Index(current_component);
    if (!current_identifier.isEmpty() &&
        (component_id < 0 ||
         document.Budget().Instance_Index(component_id, current_identifier) < 0))
        Component_Identifier_Selected(QString());
}

void TStrovelEditor::Component_Data_Changed()
{
    const TBudget& budget = document.Budget();
    const int component_id = budget.Component_Index(current_component);
    if (component_id < 0)
        return;

    const TComponent stored = budget.Component(component_id);
    TComponent component = stored;
    component.mode = component_page->Is_Individual() ? MODE_INDIVIDUAL : MODE_SUM;
    component.export_equipment = component_page->Export_Equipment();
    component.limit_uncertainty_length = component_page->Limit_Uncertainty_Length();

    QStringList changed;
    if (component.mode != stored.mode)
        changed << QStringLiteral("Change Report Mode");
    if (component.export_equipment != stored.export_equipment)
        changed << QStringLiteral("Change Component Hint");
    if (component.limit_uncertainty_length != stored.limit_uncertainty_length)
        changed << QStringLiteral("Change Length Limit");

    // The length and expansion coefficient fields edit the selected
    // identifier's values, and the component's own values while none is
    // selected.
    const QString identifier_name = component_page->Current_Identifier();
    const int identifier_index =
        identifier_name.isEmpty() ? -1 : budget.Instance_Index(component_id, identifier_name);
    QString merge_key;
    if (identifier_index >= 0)
    {
        TComponentIdentifier& identifier =
            component.instances[static_cast<std::size_t>(identifier_index)];
        const TComponentIdentifier before = identifier;
        identifier.calibration_date =
            Edited_Date(before.calibration_date, component_page->Calibration_Date());
        identifier.calibration_due_date =
            Edited_Date(before.calibration_due_date, component_page->Calibration_Due_Date());
        identifier.expansion_coefficient = Edited_Expansion_Coefficient(
            before.expansion_coefficient, component_page->Expansion_Coefficient());
        identifier.length = Edited_Value(before.length, component_page->Length(), 5);
        if (identifier.calibration_date != before.calibration_date)
        {
            changed << QStringLiteral("Change Calibration Date");
            merge_key = QStringLiteral("calibration date");
        }
        if (identifier.calibration_due_date != before.calibration_due_date)
        {
            changed << QStringLiteral("Change Calibration Due Date");
            merge_key = QStringLiteral("calibration due date");
        }
        if (identifier.expansion_coefficient != before.expansion_coefficient)
            changed << QStringLiteral("Change Expansion Coefficient");
        if (identifier.length != before.length)
            changed << QStringLiteral("Change Length");
    }
    else if (identifier_name.isEmpty())
    {
        component.expansion_coefficient = Edited_Expansion_Coefficient(
            stored.expansion_coefficient, component_page->Expansion_Coefficient());
        component.length = Edited_Value(stored.length, component_page->Length(), 5);
        if (component.expansion_coefficient != stored.expansion_coefficient)
            changed << QStringLiteral("Change Expansion Coefficient");
        if (component.length != stored.length)
            changed << QStringLiteral("Change Length");
    }
    if (changed.isEmpty())
        return;

    // A date editor reports every step of its arrows: the steps of one date
    // in a row are one undo step.
    if (changed.size() == 1 && !merge_key.isEmpty())
        merge_key = QStringLiteral("%1/%2/%3").arg(merge_key, current_component, identifier_name);
    else
        merge_key.clear();
    undo_stack.Change_Component(Step_Text(changed, QStringLiteral("Change Component")), component,
                                Current_Location(), merge_key);
}

void TStrovelEditor::Component_Item_Data_Changed()
{
    const TBudget& budget = document.Budget();
    const int component_id = budget.Component_Index(current_component);
    if (component_id < 0)
        return;
    const int item_index = budget.Item_Index(component_id, current_item);
    if (item_index < 0)
        return;

    // The edit is worked out on a copy of the component, by the budget's own
    // rules, and stored as one step.
    TBudget scratch;
    scratch.Append_Component(budget.Component(component_id));
    const TComponentItem stored = budget.Item(component_id, item_index);
    TComponentItem item = stored;
    item.distribution = TBudget::Distribution(component_item_page->Distribution_Text());
    item.uncertainty_type = TBudget::Uncertainty_Type(component_item_page->Uncertainty_Type_Text());
    item.sensitivity = Edited_Value(stored.sensitivity, component_item_page->Sensitivity(), 6);
    item.degrees_of_freedom = component_item_page->Degrees_Of_Freedom();
    item.reliability_percent = component_item_page->Reliability_Percent();
    item.readings = component_item_page->Readings();
    const int expression_type = component_item_page->Expression_Type();
    if (expression_type >= EXPRESSION_CONSTANT_LINEAR &&
        expression_type <= EXPRESSION_LENGTH_DEPENDENT_TEMPERATURE)
        item.expression_type = expression_type;
    scratch.Update_Item(0, item);

    QStringList changed;
    if (item.distribution != stored.distribution)
        changed << QStringLiteral("Change Distribution");
    if (item.uncertainty_type != stored.uncertainty_type)
        changed << QStringLiteral("Change Uncertainty Type");
    if (item.sensitivity != stored.sensitivity)
        changed << QStringLiteral("Change Sensitivity");
    if (item.expression_type != stored.expression_type)
        changed << QStringLiteral("Change Expression Type");
    // nu and the reliability are alternatives: stating one clears the other
    if (item.degrees_of_freedom != stored.degrees_of_freedom ||
        item.reliability_percent != stored.reliability_percent)
        changed << QStringLiteral("Change Degrees of Freedom");
    if (!(item.readings == stored.readings))
        changed << QStringLiteral("Change Readings");

    // never file an identifier's expression as the item's default
    const bool identifier_gone = !current_identifier.isEmpty() &&
                                 budget.Instance_Index(component_id, current_identifier) < 0;
    if (!identifier_gone)
    {
        const bool use_default = component_item_page->Use_Default_Expression();
        QString expression = component_item_page->Expression();
        // While an identifier uses the default, the field shows the default text
        // and cannot be edited: that text must not be written over the identifier's
        // own expression, which is kept for the day the default is given up again.
        const TReplacementItem* replacement =
            current_identifier.isEmpty() ? nullptr : Find_Replacement(stored, current_identifier);
        const bool flag_switched = replacement && replacement->use_default != use_default;
        if (replacement && (use_default || flag_switched))
            expression = replacement->expression;
        scratch.Set_Expression(current_component, current_item, current_identifier, expression,
                               use_default);
        const TComponentItem with_expression = scratch.Item(0, item_index);
        if (flag_switched)
            changed << QStringLiteral("Change Use Default Expression");
        else if (with_expression.expression != stored.expression)
            changed << QStringLiteral("Change Expression");
        else if (!(with_expression.replacement_items == stored.replacement_items))
            changed << QStringLiteral("Change Replacement Expression");
    }
    if (changed.isEmpty())
        return;
    undo_stack.Change_Component(Step_Text(changed, QStringLiteral("Change Item")),
                                scratch.Component(0), Current_Location());
}
