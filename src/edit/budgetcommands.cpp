/*
 * Carries out one undoable edit of the budget document as a list of steps, each holding the record
 * or value before and after it. The recording methods only append steps; the document changes
 * first when the stack's push calls redo. Redo and undo wrap their steps in one change batch on
 * the document and then give the stack the location to show. Edits of one component that share a
 * merge key fold into one command through id and mergeWith.
 */
#include "budgetcommands.h"

#include "budgetdocument.h"
#include "budgetundostack.h"

namespace
{
// one id for every mergeable budget command; the merge key tells them apart
const int merge_id = 1;
} // namespace

TEditLocation TEditLocation::Components(const QString& component, const QString& item,
                                        const QString& identifier)
{
    TEditLocation location;
    location.page = PAGE_COMPONENTS;
    location.component = component;
    location.item = item;
    location.identifier = identifier;
    return location;
}

// Serves as the location after a removal, when the node that was selected no longer exists.
TEditLocation TEditLocation::No_Tree_Selection()
{
    TEditLocation location;
    location.page = PAGE_COMPONENTS;
    location.tree_selection = false;
    return location;
}

TEditLocation TEditLocation::Variables(const QString& variable)
{
    TEditLocation location;
    location.page = PAGE_VARIABLES;
    location.variable = variable;
    return location;
}

TEditLocation TEditLocation::Groups(const QString& group)
{
    TEditLocation location;
    location.page = PAGE_GROUPS;
    location.group = group;
    return location;
}

// Compares the fields of all pages, not just those the page in question uses, so a leftover
// variable name makes two component locations differ.
bool operator==(const TEditLocation& a, const TEditLocation& b)
{
    return a.page == b.page && a.tree_selection == b.tree_selection && a.component == b.component &&
           a.item == b.item && a.identifier == b.identifier && a.group == b.group &&
           a.variable == b.variable;
}

// The document is taken from the stack in the initialiser list, so owner must not be null. The
// command keeps plain pointers to both and deletes neither.
TBudgetCommand::TBudgetCommand(TBudgetUndoStack* owner, const QString& text,
                               const TEditLocation& location_before,
                               const TEditLocation& location_after)
    : QUndoCommand(text), stack(owner), document(owner->Document()), before(location_before),
      after(location_after)
{
}

TBudgetCommand::~TBudgetCommand() = default;

// The index is the position at the moment this step runs, with the earlier steps of the same
// command already applied. The record is copied, so a redo after an undo inserts the same
// component again.
void TBudgetCommand::Insert_Component(int index, const TComponent& component)
{
    TStep step;
    step.kind = STEP_INSERT_COMPONENT;
    step.index = index;
    step.component_after = component;
    steps.push_back(step);
}

// The caller passes the full record standing at that index, because undo has nothing else to
// rebuild it from.
void TBudgetCommand::Remove_Component(int index, const TComponent& component)
{
    TStep step;
    step.kind = STEP_REMOVE_COMPONENT;
    step.index = index;
    step.component_before = component;
    steps.push_back(step);
}

// The two member pointers choose which pair of TStep fields is filled, so one body serves every
// kind of replacement.
template <typename TValue>
void TBudgetCommand::Add_Replacement(TStepKind kind, int index, TValue TStep::*before_member,
                                     TValue TStep::*after_member, const TValue& value_before,
                                     const TValue& value_after)
{
    // Equal values leave no step behind; a command made only of such replacements stays empty, and
    // Changes_Nothing reports it.
    if (value_before == value_after)
        return;
    TStep step;
    step.kind = kind;
    step.index = index;
    step.*before_member = value_before;
    step.*after_member = value_after;
    steps.push_back(step);
}

void TBudgetCommand::Replace_Component(int index, const TComponent& component_before,
                                       const TComponent& component_after)
{
    Add_Replacement(STEP_REPLACE_COMPONENT, index, &TStep::component_before,
                    &TStep::component_after, component_before, component_after);
}

void TBudgetCommand::Replace_Variables(const std::vector<TVariable>& variables_before,
                                       const std::vector<TVariable>& variables_after)
{
    // The list is replaced as a whole, so there is no position to keep: Apply does not read the
    // index for this kind.
    Add_Replacement(STEP_VARIABLES, -1, &TStep::variables_before, &TStep::variables_after,
                    variables_before, variables_after);
}

void TBudgetCommand::Replace_Groups(const std::vector<TReportGroup>& groups_before,
                                    const std::vector<TReportGroup>& groups_after)
{
    Add_Replacement(STEP_GROUPS, -1, &TStep::groups_before, &TStep::groups_after, groups_before,
                    groups_after);
}

void TBudgetCommand::Replace_Correlations(const std::vector<TCorrelation>& correlations_before,
                                          const std::vector<TCorrelation>& correlations_after)
{
    Add_Replacement(STEP_CORRELATIONS, -1, &TStep::correlations_before, &TStep::correlations_after,
                    correlations_before, correlations_after);
}

void TBudgetCommand::Replace_User_Input(const TUserInput& input_before,
                                        const TUserInput& input_after)
{
    Add_Replacement(STEP_USER_INPUT, -1, &TStep::input_before, &TStep::input_after, input_before,
                    input_after);
}

void TBudgetCommand::Replace_Standard_Deviation(double deviation_before, double deviation_after)
{
    Add_Replacement(STEP_STANDARD_DEVIATION, -1, &TStep::deviation_before, &TStep::deviation_after,
                    deviation_before, deviation_after);
}

bool TBudgetCommand::Changes_Nothing() const
{
    return steps.empty();
}

// Insert and remove mirror each other, so each direction of one is the opposite direction of the
// other; the remaining kinds only choose between the after and the before value.
void TBudgetCommand::Apply(const TStep& step, bool forward) const
{
    switch (step.kind)
    {
    case STEP_INSERT_COMPONENT:
        if (forward)
            document->Insert_Component(step.index, step.component_after);
        else
            document->Remove_Component(step.index);
        break;
    case STEP_REMOVE_COMPONENT:
        if (forward)
            document->Remove_Component(step.index);
        else
            document->Insert_Component(step.index, step.component_before);
        break;
    case STEP_REPLACE_COMPONENT:
        document->Replace_Component(step.index,
                                    forward ? step.component_after : step.component_before);
        break;
    case STEP_VARIABLES:
        document->Set_Variables(forward ? step.variables_after : step.variables_before);
        break;
    case STEP_GROUPS:
        document->Set_Groups(forward ? step.groups_after : step.groups_before);
        break;
    case STEP_CORRELATIONS:
        document->Set_Correlations(forward ? step.correlations_after : step.correlations_before);
        break;
    case STEP_USER_INPUT:
        document->Set_User_Input(forward ? step.input_after : step.input_before);
        break;
    case STEP_STANDARD_DEVIATION:
        document->Set_Standard_Deviation(forward ? step.deviation_after : step.deviation_before);
        break;
    }
}

void TBudgetCommand::redo()
{
    {
        // The batch lives only in the inner block, so it has ended before the stack hears of the
        // location.
        const TBudgetDocument::TChangeBatch batch(document);
        for (const TStep& step : steps)
            Apply(step, true);
    }
    if (pushed)
        stack->Show_Location(after);
    pushed = true;
}

void TBudgetCommand::undo()
{
    {
        const TBudgetDocument::TChangeBatch batch(document);
        // Each index holds only in the state its step met, so the last step must be taken back
        // first. Removing 3 and then 1 from A B C D leaves A C; undo puts B back at 1, giving A B
        // C, and then D at 3.
        for (auto step = steps.rbegin(); step != steps.rend(); ++step)
            Apply(*step, false);
    }
    stack->Show_Location(before);
}

int TBudgetCommand::id() const
{
    // QUndoStack tries a merge only when both ids are equal and not -1, so a command without a key
    // stays a step of its own.
    return merge_key.isEmpty() ? -1 : merge_id;
}

// Called on the older command after the newer one has already run its redo, so only the record is
// folded here and the document is left alone.
bool TBudgetCommand::mergeWith(const QUndoCommand* other)
{
    const TBudgetCommand* next = dynamic_cast<const TBudgetCommand*>(other);
    if (!next || next->merge_key != merge_key || steps.size() != 1 || next->steps.size() != 1)
        return false;
    TStep& mine = steps.front();
    const TStep& theirs = next->steps.front();
    // The same index alone could mean another component after an insertion or removal, so the name
    // must carry on from one command to the next as well.
    if (mine.kind != STEP_REPLACE_COMPONENT || theirs.kind != STEP_REPLACE_COMPONENT ||
        mine.index != theirs.index || mine.component_after.name != theirs.component_before.name)
        return false;
    // The older before value stays, so a change from 1 to 2 merged with one from 2 to 3 becomes 1
    // to 3, and a single undo returns to 1.
    mine.component_after = theirs.component_after;
    after = next->after;
    // stepped back to where it began: the step is no step at all
    if (mine.component_after == mine.component_before)
        setObsolete(true);
    // True holds for an obsolete command too: the stack deletes the newer command and then drops
    // this one as well.
    return true;
}
