/*
 * Keeps a budget's components, variables, groups, correlations and user input together and turns
 * edits into signals. An edit opens a TChangeBatch, changes the data and raises pending flags or
 * notes component names; closing the outermost batch makes End_Change announce what was collected.
 * Batches nest through batch_depth, so several edits inside one outer batch share a single round
 * of signals. Loading fills local copies first and replaces the content only once the budget has
 * been read, whereas saving opens no batch and emits nothing.
 */
#include "budgetdocument.h"

#include "precondition.h"
#include "reservedvariables.h"

namespace
{
// A variable as the budget keeps it: the page's row and a calculated value
// belong to the page and the calculation.
std::vector<TVariable> Budget_Variables(const std::vector<TVariable>& variables)
{
    // Only the name and the description are carried over, so a field added to TVariable is dropped
    // here until it is copied too.
    std::vector<TVariable> kept;
    kept.reserve(variables.size());
    for (const TVariable& variable : variables)
    {
        TVariable copy;
        copy.name = variable.name;
        copy.description = variable.description;
        kept.push_back(copy);
    }
    return kept;
}

QStringList Item_Names(const TComponent& component)
{
    QStringList names;
    names.reserve(static_cast<int>(component.items.size()));
    for (const TComponentItem& item : component.items)
        names.append(item.name);
    return names;
}

// The list keeps the stored order, so comparing two of them reports swapped identifiers as a
// change, but not an edit to another field of an identifier.
QStringList Identifier_Names(const TComponent& component)
{
    QStringList names;
    names.reserve(static_cast<int>(component.instances.size()));
    for (const TComponentIdentifier& identifier : component.instances)
        names.append(identifier.name);
    return names;
}
} // namespace

TUserInput Default_User_Input()
{
    TUserInput input;
    input.machine_expansion_coefficient = 11.5;
    input.machine_scale = 0.001;
    input.temperature_minimum = 20.0;
    input.temperature_maximum = 20.0;
    input.temperature_gradient = 0.0;
    input.report_increment = 50.0;
    input.report_end = 1000.0;
    return input;
}

TBudgetDocument::TBudgetDocument(QObject* parent)
    : QObject(parent), user_input(Default_User_Input())
{
}

TBudgetDocument::~TBudgetDocument() = default;

QStringList TBudgetDocument::Group_Names() const
{
    QStringList names;
    names.reserve(static_cast<int>(d_groups.size()));
    for (const TReportGroup& group : d_groups)
        names.append(group.name);
    return names;
}

QStringList TBudgetDocument::Group_Items(const QString& group_name) const
{
    const int index = Group_Index(group_name);
    // The test must come before the cast: -1 turned into std::size_t would be a huge index.
    return index < 0 ? QStringList() : d_groups[static_cast<std::size_t>(index)].items;
}

int TBudgetDocument::Group_Index(const QString& group_name) const
{
    for (std::size_t index = 0; index < d_groups.size(); ++index)
    {
        if (d_groups[index].name == group_name)
            return static_cast<int>(index);
    }
    return -1;
}

int TBudgetDocument::Variable_Index(const QString& variable_name) const
{
    for (std::size_t index = 0; index < d_variables.size(); ++index)
    {
        if (d_variables[index].name == variable_name)
            return static_cast<int>(index);
    }
    return -1;
}

bool TBudgetDocument::Load(const QString& file_name)
{
    // The file is read into locals, so that after a failed read the members still hold the
    // previous content and only last_error differs.
    std::vector<TVariable> variables;
    std::vector<TReportGroup> groups;
    TUserInput input;
    std::vector<TCorrelation> correlations;
    // The budget's load replaces its components only when the whole file reads.
    if (!budget.Load_Budget(file_name, &variables, &groups, &input, &correlations))
    {
        last_error = budget.Last_Error();
        return false;
    }
    last_error.clear();
    // Opened only after a successful read, so a failed load emits no signal. The batch closes on
    // leaving the function, which means listeners have run before the caller sees true.
    const TChangeBatch batch(this);
    d_variables = Budget_Variables(variables);
    d_groups = groups;
    d_correlations = correlations;
    // as the variables page's fields show them, so that a report uses the
    // numbers the user sees
    user_input = Field_Rounded_User_Input(input);
    reset_pending = true;
    return true;
}

bool TBudgetDocument::Save(const QString& file_name)
{
    if (!budget.Save_Budget(file_name, d_variables, d_groups, user_input, d_correlations))
    {
        last_error = budget.Last_Error();
        return false;
    }
    last_error.clear();
    return true;
}

void TBudgetDocument::Clear_Budget()
{
    const TChangeBatch batch(this);
    budget.Clear_Components();
    d_groups.clear();
    d_correlations.clear();
    reset_pending = true;
}

void TBudgetDocument::Set_Content(const TBudgetData& components,
                                  const std::vector<TVariable>& variables,
                                  const std::vector<TReportGroup>& groups, const TUserInput& input,
                                  const std::vector<TCorrelation>& correlations)
{
    // Components go straight into the budget instead of through Insert_Component, and the one
    // reset flag stands for them all. Unlike Load, the user input is stored exactly as given.
    const TChangeBatch batch(this);
    budget.Clear_Components();
    for (const TComponent& component : components.Components())
        budget.Append_Component(component);
    d_variables = Budget_Variables(variables);
    d_groups = groups;
    d_correlations = correlations;
    user_input = input;
    reset_pending = true;
}

QStringList TBudgetDocument::Component_Group_Items(const TComponent& component)
{
    return TBudget::Component_Group_Item_Names(component);
}

void TBudgetDocument::Insert_Component(int index, const TComponent& component)
{
    // An index equal to the count is valid here and appends; Remove_Component and
    // Replace_Component need an existing position.
    STROVEL_REQUIRE(index >= 0 && index <= budget.Component_Count());
    const TChangeBatch batch(this);
    budget.Insert_Component(index, component);
    components_pending = true;
    // A component that contributes no group items leaves the budget's group item names as they
    // were, so the flag stays down.
    if (!Component_Group_Items(component).isEmpty())
        group_items_pending = true;
    Note_Component(component.name);
}

void TBudgetDocument::Remove_Component(int index)
{
    STROVEL_REQUIRE(index >= 0 && index < budget.Component_Count());
    const TChangeBatch batch(this);
    const TComponent& component = budget.Components()[static_cast<std::size_t>(index)];
    // Copied, because the reference points into the store and must not be used once the component
    // has been removed.
    const QString name = component.name;
    if (!Component_Group_Items(component).isEmpty())
        group_items_pending = true;
    budget.Remove_Component_At(index);
    components_pending = true;
    Note_Component(name);
}

void TBudgetDocument::Replace_Component(int index, const TComponent& component)
{
    STROVEL_REQUIRE(index >= 0 && index < budget.Component_Count());
    const TChangeBatch batch(this);
    // Every comparison with the stored component has to happen before Replace_Component below,
    // which overwrites what this reference shows.
    const TComponent& stored = budget.Components()[static_cast<std::size_t>(index)];
    const QString old_name = stored.name;
    // Names and their order decide whether the tree is affected. Editing just a value inside an
    // item leaves this flag down and is announced through Component_Changed alone.
    if (stored.name != component.name || Item_Names(stored) != Item_Names(component))
        components_pending = true;
    if (Component_Group_Items(stored) != Component_Group_Items(component))
        group_items_pending = true;
    const bool identifiers = Identifier_Names(stored) != Identifier_Names(component);
    budget.Replace_Component(index, component);
    // Without a rename both calls carry the same name and Note_Component keeps it once; after a
    // rename from A to B, listeners for either name are told.
    Note_Component(old_name);
    Note_Component(component.name);
    // Noted under the new name, since that is the one a listener can look up once the replacement
    // is done.
    if (identifiers && !changed_identifiers.contains(component.name))
        changed_identifiers.append(component.name);
}

void TBudgetDocument::Set_Variables(const std::vector<TVariable>& variables)
{
    const TChangeBatch batch(this);
    d_variables = Budget_Variables(variables);
    variables_pending = true;
}

void TBudgetDocument::Set_Groups(const std::vector<TReportGroup>& groups)
{
    const TChangeBatch batch(this);
    d_groups = groups;
    groups_pending = true;
}

void TBudgetDocument::Set_Correlations(const std::vector<TCorrelation>& correlations)
{
    const TChangeBatch batch(this);
    d_correlations = correlations;
    correlations_pending = true;
}

void TBudgetDocument::Set_User_Input(const TUserInput& input)
{
    const TChangeBatch batch(this);
    user_input = input;
    user_input_pending = true;
}

void TBudgetDocument::Set_Standard_Deviation(double value)
{
    const TChangeBatch batch(this);
    standard_deviation = value;
    // Shares the user input's flag, so listeners of User_Input_Changed also learn about a new
    // standard deviation.
    user_input_pending = true;
}

// Keeps names in the order first touched and each once: renaming A to B and then editing B in the
// same batch announces A, then B.
void TBudgetDocument::Note_Component(const QString& name)
{
    if (!changed_components.contains(name))
        changed_components.append(name);
}

TBudgetDocument::TChangeBatch::TChangeBatch(TBudgetDocument* owner) : document(owner)
{
    STROVEL_REQUIRE(document);
    document->Begin_Change();
}

// Signals are emitted from here when this is the outermost batch, so slots run at the closing
// brace of the edit and the document must outlive the batch.
TBudgetDocument::TChangeBatch::~TChangeBatch()
{
    document->End_Change();
}

void TBudgetDocument::Begin_Change()
{
    // Opening a batch is enough to set any_pending, so even a batch without edits ends with
    // Changed().
    ++batch_depth;
    any_pending = true;
}

void TBudgetDocument::End_Change()
{
    // With a command's batch around two edits, the depth goes 1, 2, 1, 2, 1, 0, and only the last
    // step gets past this return.
    if (--batch_depth > 0)
        return;

    // Taken before anything is announced: a slot may start a change of its own.
    const bool reset = reset_pending;
    const bool components = components_pending;
    const bool group_items = group_items_pending;
    const bool variables = variables_pending;
    const bool groups = groups_pending;
    const bool correlations = correlations_pending;
    const bool input = user_input_pending;
    const bool any = any_pending;
    const QStringList component_names = changed_components;
    const QStringList identifier_names = changed_identifiers;
    // Cleared before the first emit. A change made by a slot starts again at depth 0 with flags of
    // its own; clearing afterwards would wipe them, and not clearing would announce this batch
    // twice.
    reset_pending = components_pending = group_items_pending = false;
    variables_pending = groups_pending = user_input_pending = any_pending = false;
    correlations_pending = false;
    changed_components.clear();
    changed_identifiers.clear();

    // A reset tells listeners to reread everything, so finer flags raised in the same batch are
    // dropped.
    if (reset)
    {
        emit Document_Reset();
    }
    else
    {
        // Structural changes are announced ahead of the single components, so listeners hear that
        // nodes were added or renamed before a new name reaches them.
        if (components)
            emit Components_Changed();
        if (group_items)
            emit Group_Items_Changed();
        for (const QString& name : component_names)
            emit Component_Changed(name);
        for (const QString& name : identifier_names)
            emit Identifiers_Changed(name);
        if (variables)
            emit Variables_Changed();
        if (groups)
            emit Groups_Changed();
        if (correlations)
            emit Correlations_Changed();
        if (input)
            emit User_Input_Changed();
    }
    if (any)
        emit Changed();
}
