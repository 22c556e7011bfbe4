/*
 * Translates a budget's enumerations to and from text, finds components, items and replacements by
 * name, and evaluates them to standard uncertainties. A group item's text is first resolved by
 * Locate_Group_Item to a component and perhaps one of its items; that item is then evaluated
 * alone, or all the component's items are combined as a root sum of squares. Both ways go through
 * Item_Value, which picks the expression for the identifier, runs the evaluator and applies
 * sensitivity and divisor. Length scaling comes after that, for length-dependent items only. The
 * evaluator is shared state: the variables an expression uses must be set before evaluation.
 */
#include "strovel.h"

#include "precondition.h"

#include <QLatin1String>

#include <cmath>

namespace
{
// Component_Group_Item_Names builds names with this separator and Is_Group_Item_Of matches them
// with it, so the two stay in step.
const QLatin1String group_item_separator(" - ");

// The replacement of an item for an identifier, or null. The empty identifier
// name stands for the component's defaults and never has a replacement.
const TReplacementItem* Find_Replacement(const TComponentItem& item, const QString& identifier_name)
{
    if (identifier_name.isEmpty())
        return nullptr;
    // The first match wins. The pointer refers into the item's own list, so it holds only while
    // that list is unchanged.
    for (const TReplacementItem& replacement : item.replacement_items)
    {
        if (replacement.identifier == identifier_name)
            return &replacement;
    }
    return nullptr;
}

// True when text is exactly "<component> - <item>", checked without building it:
// this runs for every group item at every reported length.
bool Is_Group_Item_Of(const QString& text, const QString& component, const QString& item)
{
    const int separator_size = group_item_separator.size();
    // Besides being a cheap first test, the equal length guarantees that the positions used below
    // lie inside the text. Comparing by known lengths also lets names contain " - " themselves.
    if (text.size() != component.size() + separator_size + item.size())
        return false;
    return text.startsWith(component) &&
           text.midRef(component.size(), separator_size) == group_item_separator &&
           text.midRef(component.size() + separator_size) == item;
}
} // namespace

// Only name and description count; list_row is left out of the comparison.
bool operator==(const TVariable& a, const TVariable& b)
{
    return a.name == b.name && a.description == b.description;
}

// The tolerance numbers are compared even when neither group has a tolerance, so leftover values
// there make two groups unequal.
bool operator==(const TReportGroup& a, const TReportGroup& b)
{
    return a.name == b.name && a.items == b.items && a.has_tolerance == b.has_tolerance &&
           a.tolerance_constant == b.tolerance_constant &&
           a.tolerance_per_metre == b.tolerance_per_metre && a.decision_rule == b.decision_rule;
}

// The order of the pair matters: (a, b) and (b, a) with the same coefficient are not equal.
bool operator==(const TCorrelation& a, const TCorrelation& b)
{
    return a.first == b.first && a.second == b.second && a.coefficient == b.coefficient;
}

// Compares the doubles exactly, so 20.004 and 20.0 differ although a field with two decimals shows
// both as 20.00. Field_Rounded_User_Input brings both sides to the same form.
bool operator==(const TUserInput& a, const TUserInput& b)
{
    return a.machine_expansion_coefficient == b.machine_expansion_coefficient &&
           a.machine_scale == b.machine_scale && a.temperature_minimum == b.temperature_minimum &&
           a.temperature_maximum == b.temperature_maximum &&
           a.temperature_gradient == b.temperature_gradient &&
           a.report_increment == b.report_increment && a.report_end == b.report_end;
}

// ---------------------------------------------------------------- enumerations

QString TBudget::Distribution_Name(int distribution)
{
    switch (distribution)
    {
    case DISTRIBUTION_RECTANGULAR:
        return QStringLiteral("Rectangular");
    case DISTRIBUTION_TRIANGULAR:
        return QStringLiteral("Triangular");
    case DISTRIBUTION_U:
        return QStringLiteral("U");
    case DISTRIBUTION_STEP:
        return QStringLiteral("Step");
    default:
        return QStringLiteral("Normal");
    }
}

// The reverse of Distribution_Name, by exact, case-sensitive text. Unknown text becomes Normal,
// whose divisor is 1.
int TBudget::Distribution(const QString& text)
{
    if (text == QLatin1String("Rectangular"))
        return DISTRIBUTION_RECTANGULAR;
    if (text == QLatin1String("Triangular"))
        return DISTRIBUTION_TRIANGULAR;
    if (text == QLatin1String("U"))
        return DISTRIBUTION_U;
    if (text == QLatin1String("Step"))
        return DISTRIBUTION_STEP;
    return DISTRIBUTION_NORMAL;
}

// Dividing by this turns an expression's value into a standard uncertainty: 3 with a rectangular
// distribution gives 3 / 1.732, about 1.732. Normal and unknown values divide by 1, so such an
// expression counts as a standard uncertainty already.
double TBudget::Divisor(int distribution)
{
    // Fixed decimal constants rather than computed roots, so that reports and
    // exports stay digit-for-digit the same as those of earlier budgets.
    switch (distribution)
    {
    case DISTRIBUTION_RECTANGULAR:
        return 1.732050807568877;
    case DISTRIBUTION_TRIANGULAR:
        return 2.449489742783178;
    case DISTRIBUTION_U:
        return 1.414213562373095;
    case DISTRIBUTION_STEP:
        return 3.46410161513775;
    default:
        return 1.0;
    }
}

QString TBudget::Expression_Type_Name(int expression_type)
{
    switch (expression_type)
    {
    case EXPRESSION_CONSTANT_TEMPERATURE:
        return QStringLiteral("Constant Temperature");
    case EXPRESSION_LENGTH_DEPENDENT_LINEAR:
        return QStringLiteral("Length Dependent Linear");
    case EXPRESSION_LENGTH_DEPENDENT_TEMPERATURE:
        return QStringLiteral("Length Dependent Temperature");
    default:
        return QStringLiteral("Constant Linear");
    }
}

// Texts must match Expression_Type_Name exactly; all others give the constant linear type, which
// is not scaled by length.
int TBudget::Expression_Type(const QString& text)
{
    if (text == QLatin1String("Constant Temperature"))
        return EXPRESSION_CONSTANT_TEMPERATURE;
    if (text == QLatin1String("Length Dependent Linear"))
        return EXPRESSION_LENGTH_DEPENDENT_LINEAR;
    if (text == QLatin1String("Length Dependent Temperature"))
        return EXPRESSION_LENGTH_DEPENDENT_TEMPERATURE;
    return EXPRESSION_CONSTANT_LINEAR;
}

QString TBudget::Uncertainty_Type_Name(int uncertainty_type)
{
    return uncertainty_type == UNCERTAINTY_TYPE_B ? QStringLiteral("Type B")
                                                  : QStringLiteral("Type A");
}

int TBudget::Uncertainty_Type(const QString& text)
{
    return text == QLatin1String("Type B") ? UNCERTAINTY_TYPE_B : UNCERTAINTY_TYPE_A;
}

QString TBudget::Mode_Name(int mode)
{
    return mode == MODE_INDIVIDUAL ? QStringLiteral("Individual") : QStringLiteral("Sum");
}

// Gives one of the two modes for any text. Listing group items tests for MODE_SUM while locating
// them tests for MODE_INDIVIDUAL, so a third mode would need both places changed.
int TBudget::Mode(const QString& text)
{
    return text == QLatin1String("Individual") ? MODE_INDIVIDUAL : MODE_SUM;
}

QString TBudget::Flag_Name(bool flag)
{
    return flag ? QStringLiteral("Yes") : QStringLiteral("No");
}

// Only the exact text "Yes" is true; "yes" and empty text are false.
bool TBudget::Flag(const QString& text)
{
    return text == QLatin1String("Yes");
}

// ---------------------------------------------------------------- name lists

QStringList TBudget::Component_Names() const
{
    QStringList names;
    names.reserve(static_cast<int>(d_components.size()));
    for (const TComponent& component : d_components)
        names.append(component.name);
    return names;
}

// An unknown component gives an empty list, just as one without items does.
QStringList TBudget::Item_Names(const QString& component_name) const
{
    QStringList names;
    if (const TComponent* component = Find_Component(component_name))
    {
        for (const TComponentItem& item : component->items)
            names.append(item.name);
    }
    return names;
}

QStringList TBudget::Identifier_Names(const QString& component_name) const
{
    QStringList names;
    if (const TComponent* component = Find_Component(component_name))
    {
        for (const TComponentIdentifier& identifier : component->instances)
            names.append(identifier.name);
    }
    return names;
}

// These texts have to be the ones Distribution recognises, or a chosen name would be read back as
// Normal.
QStringList TBudget::Distribution_Names()
{
    return {QStringLiteral("Normal"), QStringLiteral("Rectangular"), QStringLiteral("Triangular"),
            QStringLiteral("U"), QStringLiteral("Step")};
}

QStringList TBudget::Uncertainty_Type_Names()
{
    return {QStringLiteral("Type A"), QStringLiteral("Type B")};
}

QStringList TBudget::Group_Item_Names() const
{
    QStringList names;
    for (const TComponent& component : d_components)
        names.append(Component_Group_Item_Names(component));
    return names;
}

// A component "Scale" with items "Error" and "Drift" gives just "Scale" in sum mode, but "Scale -
// Error" and "Scale - Drift" in individual mode. Locate_Group_Item resolves the same forms.
QStringList TBudget::Component_Group_Item_Names(const TComponent& component)
{
    if (component.mode == MODE_SUM)
        return QStringList{component.name};
    QStringList names;
    names.reserve(static_cast<int>(component.items.size()));
    for (const TComponentItem& item : component.items)
        names.append(component.name + group_item_separator + item.name);
    return names;
}

// ---------------------------------------------------------------- expressions

bool TBudget::Default_Expression(const QString& component_name, const QString& item_name,
                                 QString* default_expression) const
{
    STROVEL_REQUIRE(default_expression);
    const TComponent* component = Find_Component(component_name);
    const TComponentItem* item = component ? Find_Component_Item(*component, item_name) : nullptr;
    if (!item)
        return false;
    *default_expression = item->expression;
    return true;
}

// Reports what is stored, not what is evaluated: a replacement's own text comes back even when
// use_default sets it aside. Item_Expression makes the choice for evaluation. Without a
// replacement, the item's expression is returned with use_default false.
bool TBudget::Replacement_Expression(const QString& component_name, const QString& item_name,
                                     const QString& identifier_name, bool* use_default,
                                     QString* replacement_expression) const
{
    STROVEL_REQUIRE(use_default);
    STROVEL_REQUIRE(replacement_expression);
    const TComponent* component = Find_Component(component_name);
    const TComponentItem* item = component ? Find_Component_Item(*component, item_name) : nullptr;
    if (!item)
        return false;
    if (const TReplacementItem* replacement = Find_Replacement(*item, identifier_name))
    {
        *use_default = replacement->use_default;
        *replacement_expression = replacement->expression;
    }
    else
    {
        *use_default = false;
        *replacement_expression = item->expression;
    }
    return true;
}

// An empty result can also be a stored empty expression; only valid tells this apart from an
// unknown component or item. valid may be null here, unlike in the evaluation methods.
QString TBudget::Expression(const QString& component_name, const QString& item_name,
                            const QString& identifier_name, bool* valid) const
{
    if (valid)
        *valid = false;
    const TComponent* component = Find_Component(component_name);
    const TComponentItem* item = component ? Find_Component_Item(*component, item_name) : nullptr;
    if (!item)
        return QString();
    if (valid)
        *valid = true;
    return Item_Expression(*item, identifier_name);
}

// Writes to the identifier's replacement when there is one. Otherwise the text goes to the item's
// own expression and use_default is not used, matching Replacement_Expression, which reads that
// same expression in this case.
bool TBudget::Set_Expression(const QString& component_name, const QString& item_name,
                             const QString& identifier_name, const QString& expression,
                             bool use_default)
{
    const int component_id = Component_Index(component_name);
    if (component_id == -1)
        return false;
    const int item_index = Item_Index(component_id, item_name);
    if (item_index == -1)
        return false;

    // This is a copy, so nothing in the budget changes until Update_Item is called. The
    // replacement pointer below refers into this copy, whose replacement list must therefore not
    // be resized in between.
    TComponentItem item = Item(component_id, item_index);
    TReplacementItem* replacement = nullptr;
    if (!identifier_name.isEmpty())
    {
        for (TReplacementItem& candidate : item.replacement_items)
        {
            if (candidate.identifier == identifier_name)
            {
                replacement = &candidate;
                break;
            }
        }
    }
    if (replacement)
    {
        replacement->expression = expression;
        replacement->use_default = use_default;
    }
    else
    {
        item.expression = expression;
    }
    Update_Item(component_id, item);
    return true;
}

double TBudget::Length(const QString& component_name, const QString& identifier_name) const
{
    const int component_id = Component_Index(component_name);
    // Component_Index gives -1 for an unknown name; as an unsigned number that is huge, so this
    // one comparison covers both a missing component and an index past the end. An unknown name is
    // thus a broken precondition here, not a false result.
    STROVEL_REQUIRE(static_cast<unsigned int>(component_id) < d_components.size());
    return Identifier_Length(d_components[component_id], identifier_name);
}

double TBudget::Expansion_Coefficient(const QString& component_name,
                                      const QString& identifier_name) const
{
    const int component_id = Component_Index(component_name);
    STROVEL_REQUIRE(static_cast<unsigned int>(component_id) < d_components.size());
    return Identifier_Expansion_Coefficient(d_components[component_id], identifier_name);
}

// Returns a reference into item, so the item must outlive its use. The replacement counts only
// when it exists and use_default is off.
const QString& TBudget::Item_Expression(const TComponentItem& item, const QString& identifier_name)
{
    const TReplacementItem* replacement = Find_Replacement(item, identifier_name);
    if (replacement && !replacement->use_default)
        return replacement->expression;
    return item.expression;
}

// An identifier that is not found takes the component's own length, so an unknown name gives no
// error.
double TBudget::Identifier_Length(const TComponent& component, const QString& identifier_name)
{
    const TComponentIdentifier* identifier = Find_Identifier(component, identifier_name);
    return identifier ? identifier->length : component.length;
}

double TBudget::Identifier_Expansion_Coefficient(const TComponent& component,
                                                 const QString& identifier_name)
{
    const TComponentIdentifier* identifier = Find_Identifier(component, identifier_name);
    return identifier ? identifier->expansion_coefficient : component.expansion_coefficient;
}

// Searches in component order and returns the first match. The order can decide: component "A"
// with item "B - C" and component "A - B" with item "C" both give "A - B - C". A null *item means
// the whole of a sum component. The pointers refer into d_components and hold only until it
// changes; on failure neither output is touched.
bool TBudget::Locate_Group_Item(const QString& group_item, const TComponent** component,
                                const TComponentItem** item) const
{
    for (const TComponent& candidate : d_components)
    {
        if (candidate.mode == MODE_INDIVIDUAL)
        {
            for (const TComponentItem& candidate_item : candidate.items)
            {
                if (Is_Group_Item_Of(group_item, candidate.name, candidate_item.name))
                {
                    *component = &candidate;
                    *item = &candidate_item;
                    return true;
                }
            }
        }
        else if (candidate.name == group_item)
        {
            *component = &candidate;
            *item = nullptr;
            return true;
        }
    }
    return false;
}

// An empty component_item_name together with true means a sum component, not a failed search.
bool TBudget::Identify_Group_Item(const QString& group_item, QString* component_name,
                                  QString* component_item_name) const
{
    STROVEL_REQUIRE(component_name);
    STROVEL_REQUIRE(component_item_name);
    component_name->clear();
    component_item_name->clear();
    const TComponent* component = nullptr;
    const TComponentItem* item = nullptr;
    if (!Locate_Group_Item(group_item, &component, &item))
        return false;
    *component_name = component->name;
    if (item)
        *component_item_name = item->name;
    return true;
}

// ---------------------------------------------------------------- evaluation

void TBudget::Clear_Variables()
{
    evaluator.Clear_Variables();
}

// Item_Value evaluates with this same evaluator. The length passed to the evaluation methods only
// scales results and never reaches the evaluator, so a variable that depends on length has to be
// set again before each new length.
void TBudget::Set_Variable(const QString& name, double value)
{
    evaluator.Set_Variable(name, value);
}

// Gives the contribution before any length scaling. An expression worth 0.006 with sensitivity 2
// and a rectangular distribution gives 0.012 / 1.732, about 0.00693. *value is untouched on
// failure.
bool TBudget::Item_Value(const TComponentItem& item, const QString& identifier_name,
                         double* value) const
{
    bool valid = false;
    const double evaluated = evaluator.Evaluate(Item_Expression(item, identifier_name), &valid);
    if (!valid)
        return false;
    // An infinite or undefined contribution (1/0, SQRT(-1)) is no uncertainty.
    const double contribution = evaluated * item.sensitivity / Divisor(item.distribution);
    // Checking after the multiplication also catches an infinite expression with sensitivity 0,
    // since infinity times 0 is not a number.
    if (!std::isfinite(contribution))
        return false;
    *value = contribution;
    return true;
}

// With the limit on, a component 500 long evaluated at 800 counts as 500, and at 300 as 300. The
// limit is the identifier's length where the identifier is known.
double TBudget::Effective_Length(const TComponent& component, const QString& identifier_name,
                                 double length)
{
    if (!component.limit_uncertainty_length)
        return length;
    const double component_length = Identifier_Length(component, identifier_name);
    return length > component_length ? component_length : length;
}

double TBudget::Evaluate_Item(const TComponent& component, const TComponentItem& item,
                              const QString& identifier_name, double length, bool* valid) const
{
    STROVEL_REQUIRE(valid);
    *valid = false;
    double value = 0.0;
    if (!Item_Value(item, identifier_name, &value))
        return 0.0;
    // The division by 1000 makes the item's value one per metre for a length in mm: 0.01 at 500 mm
    // gives 0.005. The length is capped before scaling.
    if (Is_Length_Dependent(item.expression_type))
        value = value * Effective_Length(component, identifier_name, length) / 1000.0;
    // A finite contribution can still overflow when multiplied by the length, or the length itself
    // may not be finite, so the check is repeated.
    if (!std::isfinite(value))
        return 0.0;
    *valid = true;
    return value;
}

double TBudget::Evaluate_Item(const QString& component_name, const QString& item_name,
                              const QString& identifier_name, double length, bool* valid) const
{
    STROVEL_REQUIRE(valid);
    *valid = false;
    const TComponent* component = Find_Component(component_name);
    const TComponentItem* item = component ? Find_Component_Item(*component, item_name) : nullptr;
    if (!item)
        return 0.0;
    return Evaluate_Item(*component, *item, identifier_name, length, valid);
}

// Searches all components by text on every call. Code that needs many lengths can locate the group
// item once and call Evaluate_Located_Group_Item for each.
double TBudget::Evaluate_Group_Item(const QString& group_item, const QString& identifier_name,
                                    double length, bool* valid) const
{
    STROVEL_REQUIRE(valid);
    *valid = false;
    const TComponent* component = nullptr;
    const TComponentItem* item = nullptr;
    if (!Locate_Group_Item(group_item, &component, &item))
        return 0.0;
    return Evaluate_Located_Group_Item(*component, item, identifier_name, length, valid);
}

// A null item means the whole component, as Locate_Group_Item reports it for sum mode.
double TBudget::Evaluate_Located_Group_Item(const TComponent& component, const TComponentItem* item,
                                            const QString& identifier_name, double length,
                                            bool* valid) const
{
    STROVEL_REQUIRE(valid);
    *valid = false;
    if (item)
        return Evaluate_Item(component, *item, identifier_name, length, valid);

    // Without items there is nothing to combine, so the result is not valid, rather than a valid
    // uncertainty of 0.
    if (component.items.empty())
        return 0.0;
    const double effective_length = Effective_Length(component, identifier_name, length);
    double constant_sum = 0.0;
    double length_sum = 0.0;
    for (const TComponentItem& component_item : component.items)
    {
        double value = 0.0;
        // The combined value of a component without one of its items would
        // pass for the whole: an unreadable item voids it.
        if (!Item_Value(component_item, identifier_name, &value))
            return 0.0;
        // Constant items of 0.003 and 0.004 give a constant part of 0.005. A length-dependent item
        // of 0.024 at 500 mm scales to 0.012, and the two parts combine to sqrt(0.005² + 0.012²) =
        // 0.013.
        if (Is_Length_Dependent(component_item.expression_type))
        {
            const double scaled = value * effective_length / 1000.0;
            length_sum += scaled * scaled;
        }
        else
        {
            constant_sum += value * value;
        }
    }
    const double constant_part = std::sqrt(constant_sum);
    const double length_part = std::sqrt(length_sum);
    // Mathematically this equals the root of one common sum of squares; merging the two sums could
    // change only the last digits through rounding.
    const double combined = std::sqrt(constant_part * constant_part + length_part * length_part);
    // Squaring very large contributions can overflow to infinity even though each was finite on
    // its own.
    if (!std::isfinite(combined))
        return 0.0;
    *valid = true;
    return combined;
}
