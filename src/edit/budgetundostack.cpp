/*
 * Turns user edits of the budget into undoable commands and pushes them. An editing method reads
 * the document's present state, works out the new records on a copy, and records old and new in
 * one TBudgetCommand; the document itself changes only when the push runs that command. Edits that
 * follow the store's own rules run on a scratch TBudgetData holding just the one component.
 * Renames carry the new name into correlations, groups and variables within the same command. A
 * false result means that the edit was refused or changed nothing, and that no step was added. The
 * location handed in by an undo or redo is held back until the stack's index has moved.
 */
#include "budgetundostack.h"

#include "budgetdocument.h"
#include "correlations.h"
#include "precondition.h"

#include <QHash>
#include <QPair>
#include <QSet>

#include <algorithm>
#include <functional>
#include <memory>

namespace
{
// A name a file can keep: the reader refuses empty elements, and blanks alone
// cannot be told apart on any page.
bool Usable_Name(const QString& name)
{
    return !name.trimmed().isEmpty();
}

// Only a count of exactly 1 takes the singular; 0 reads as the plural.
QString Plural(int count, const QString& one, const QString& several)
{
    return count == 1 ? one : several;
}

// "Add "Probe" to Report Group "Main"" and the like: the step says which
// group it changed, and how when it took in or out one item.
QString Group_Items_Step_Text(const QString& group_name, const QStringList& before,
                              const QStringList& after)
{
    const QString group = Step_Name(group_name);
    QStringList added;
    QStringList removed;
    // Membership alone counts here: a change of order or of repeats adds nothing to either list.
    for (const QString& item : after)
    {
        if (!before.contains(item))
            added << item;
    }
    for (const QString& item : before)
    {
        if (!after.contains(item))
            removed << item;
    }
    // Tested first, so taking out the only item of a group reads as clearing it rather than as
    // removing that item.
    if (after.isEmpty())
        return QStringLiteral("Clear Report Group %1").arg(group);
    // Both texts go in through one call of arg, which replaces the markers in a single pass; a
    // name that itself contains %2 is therefore left as it is.
    if (added.size() == 1 && removed.isEmpty())
        return QStringLiteral("Add %1 to Report Group %2").arg(Step_Name(added.first()), group);
    if (removed.size() == 1 && added.isEmpty())
        return QStringLiteral("Remove %1 from Report Group %2")
            .arg(Step_Name(removed.first()), group);
    // Reached by reordering, by several items at once and by a swap: from A, B to A, C one item is
    // added and one removed, so neither single-item text fits.
    return QStringLiteral("Change Items of Report Group %1").arg(group);
}

// Old name to new for the names (by `names_of`) of the component at `index`
// that a rename changes. A name denotes the first component that gives it,
// so a name an earlier component gives as well is not this component's.
QHash<QString, QString> Renamed_Names(const std::vector<TComponent>& components, int index,
                                      const QStringList& old_names, const QStringList& new_names,
                                      QStringList (*names_of)(const TComponent&))
{
    QHash<QString, QString> renames;
    // Old and new names are paired by position, which means nothing when the lists differ in
    // length, so no rename is reported then.
    if (old_names.size() != new_names.size())
        return renames;
    // Two components can give the same name: item "B - C" of component "A" and item "C" of
    // component "A - B" both read "A - B - C". If "A" comes first, the name is in this set when "A
    // - B" is renamed, and the references to it stay with "A".
    QSet<QString> taken;
    for (int earlier = 0; earlier < index; ++earlier)
    {
        const QStringList names = names_of(components[static_cast<std::size_t>(earlier)]);
        for (const QString& name : names)
            taken.insert(name);
    }
    for (int i = 0; i < old_names.size(); ++i)
    {
        if (old_names.at(i) != new_names.at(i) && !taken.contains(old_names.at(i)))
            renames.insert(old_names.at(i), new_names.at(i));
    }
    return renames;
}

// The entries with their items renamed. An entry left over from an item
// that has gone may come to name the same pair as a renamed one, or one item
// twice: it goes, in the same step, so that the file can be read again.
std::vector<TCorrelation> Renamed_Correlations(const std::vector<TCorrelation>& entries,
                                               const QHash<QString, QString>& renames)
{
    // Puts the two names in a fixed order, so that an entry for A and B and one for B and A count
    // as the same pair.
    const auto key = [](const TCorrelation& entry)
    {
        return entry.first < entry.second ? qMakePair(entry.first, entry.second)
                                          : qMakePair(entry.second, entry.first);
    };
    std::vector<TCorrelation> renamed;
    // The first pass collects the pairs that the renamed entries will take. It has to finish
    // before anything is kept, because a leftover entry may stand earlier in the list than the
    // renamed one it collides with.
    QSet<QPair<QString, QString>> carried;
    for (const TCorrelation& entry : entries)
    {
        if (renames.contains(entry.first) || renames.contains(entry.second))
        {
            TCorrelation changed = entry;
            changed.first = renames.value(entry.first, entry.first);
            changed.second = renames.value(entry.second, entry.second);
            carried.insert(key(changed));
        }
    }
    // The second pass builds the result in the old order and keeps one entry for each pair.
    QSet<QPair<QString, QString>> kept;
    for (const TCorrelation& entry : entries)
    {
        const bool carries = renames.contains(entry.first) || renames.contains(entry.second);
        TCorrelation changed = entry;
        changed.first = renames.value(entry.first, entry.first);
        changed.second = renames.value(entry.second, entry.second);
        const QPair<QString, QString> pair = key(changed);
        // With A renamed to X, a leftover entry X, C gives way to the entry A, C, which becomes X,
        // C, even when the leftover comes first. An entry A, X would become X, X and is dropped.
        // Of two renamed entries that end as the same pair, the first stays.
        if (changed.first == changed.second || kept.contains(pair) ||
            (!carries && carried.contains(pair)))
            continue;
        kept.insert(pair);
        renamed.push_back(changed);
    }
    return renamed;
}

// One component as stored, and as an edit by the store's own rules
// (defaults, replacement lists) leaves it, worked on a copy.
struct TComponentEdit
{
    // Position in the document's budget, not in the scratch store, where the component is at 0.
    int index = -1;
    TComponent stored;
    TComponent changed;
};

// False when the budget has no component of that name, or when `edit`
// refuses; `edit` works on a store that holds only a copy of it.
template <typename TEdit>
bool Edit_Copy(const TBudget& budget, const QString& component_name, TEdit edit,
               TComponentEdit* result)
{
    // The result is filled in piece by piece, so after a false return it may be half set and must
    // not be used.
    result->index = budget.Component_Index(component_name);
    if (result->index < 0)
        return false;
    result->stored = budget.Component(result->index);
    // The edit finds the component in the scratch store by the name it has in the budget. The
    // document is not touched, so a refused edit leaves nothing to take back.
    TBudgetData scratch;
    scratch.Append_Component(result->stored);
    if (!edit(scratch))
        return false;
    // The scratch store holds a single component, so the edited one is read back from position 0.
    result->changed = scratch.Component(0);
    return true;
}
} // namespace

// Quotes a name for a step text and shortens a long one. The length counts UTF-16 units: 40 are
// shown whole, 41 become the first 40 and an ellipsis.
QString Step_Name(const QString& name)
{
    const int limit = 40;
    if (name.size() <= limit)
        return QLatin1Char('"') + name + QLatin1Char('"');
    // When the unit at position 39 opens a surrogate pair, the cut moves to 39, so that half a
    // character is not left before the ellipsis.
    const int cut = name.at(limit - 1).isHighSurrogate() ? limit - 1 : limit;
    return QLatin1Char('"') + name.left(cut) + QChar(0x2026) + QLatin1Char('"');
}

TBudgetUndoStack::TBudgetUndoStack(TBudgetDocument* owner_document, QObject* parent)
    : QUndoStack(parent), document(owner_document)
{
    STROVEL_REQUIRE(document);
    // The stack names its new index only after the command's undo or redo.
    connect(this, &QUndoStack::indexChanged, this,
            [this]()
            {
                // The index also changes on a push, whose first redo hands in no location; without
                // this test an old location would be shown again.
                if (!location_pending)
                    return;
                // Cleared before the signal goes out, so that a receiver which moves the index
                // again does not set off the same location a second time.
                location_pending = false;
                emit Location_Shown(pending_location);
            });
}

TBudgetUndoStack::~TBudgetUndoStack()
{
    // The base empties the stack when it goes, after this part is gone.
    disconnect(this, &QUndoStack::indexChanged, this, nullptr);
}

// Takes ownership of the command in either case: an empty one is deleted here, any other passes to
// QUndoStack, which runs its redo at once. The caller must not use the pointer afterwards, since a
// merge deletes the command inside push.
bool TBudgetUndoStack::Push(TBudgetCommand* command)
{
    std::unique_ptr<TBudgetCommand> owned(command);
    if (owned->Changes_Nothing())
        return false;
    push(owned.release());
    return true;
}

// Called by a command from within its undo or redo. When the stack jumps over several steps, each
// call overwrites the one before, and the single index change at the end shows only the last
// location.
void TBudgetUndoStack::Show_Location(const TEditLocation& location)
{
    pending_location = location;
    location_pending = true;
}

bool TBudgetUndoStack::Add_Component(const QString& name, const TEditLocation& where)
{
    const TBudget& budget = document->Budget();
    if (!Usable_Name(name) || budget.Component_Index(name) >= 0)
        return false;
    // The store creates the component, so the record carries whatever defaults the store gives a
    // new one.
    TBudgetData scratch;
    scratch.Add_Component(name);
    TBudgetCommand* command = new TBudgetCommand(this, QStringLiteral("Add Component"), where,
                                                 TEditLocation::Components(name));
    // The count is one past the last position, so the new component goes to the end of the list.
    command->Insert_Component(budget.Component_Count(), scratch.Component(0));
    return Push(command);
}

bool TBudgetUndoStack::Add_Item(const QString& component_name, const QString& item_name,
                                const TEditLocation& where)
{
    TComponentEdit edit;
    // The name is tested first, and the edit is read below only once Edit_Copy has returned true.
    // A refusal by the store, passed on by the lambda, ends the method before any command exists.
    if (!Usable_Name(item_name) ||
        !Edit_Copy(
            document->Budget(), component_name,
            [&](TBudgetData& store) { return store.Add_Item(component_name, item_name); }, &edit))
        return false;
    TBudgetCommand* command =
        new TBudgetCommand(this, QStringLiteral("Add Item"), where,
                           TEditLocation::Components(component_name, item_name));
    command->Replace_Component(edit.index, edit.stored, edit.changed);
    return Push(command);
}

bool TBudgetUndoStack::Remove_Components(const QStringList& names, const TEditLocation& where)
{
    const TBudget& budget = document->Budget();
    std::vector<int> indices;
    for (const QString& name : names)
    {
        const int index = budget.Component_Index(name);
        // Unknown names are skipped, and a name given twice counts once: a second removal at the
        // same index would take the component that had moved up into its place.
        if (index >= 0 && std::find(indices.begin(), indices.end(), index) == indices.end())
            indices.push_back(index);
    }
    if (indices.empty())
        return false;
    // from the back, so that the positions still to go stay right, and the
    // undo puts each back where it was
    std::sort(indices.begin(), indices.end(), std::greater<int>());
    const int count = static_cast<int>(indices.size());
    TBudgetCommand* command = new TBudgetCommand(
        this,
        Plural(count, QStringLiteral("Remove Component"), QStringLiteral("Remove Components")),
        where, TEditLocation::No_Tree_Selection());
    // Recording leaves the document as it is, so the indices still fit the budget while this loop
    // reads the records.
    for (const int index : indices)
        command->Remove_Component(index, budget.Components()[static_cast<std::size_t>(index)]);
    return Push(command);
}

bool TBudgetUndoStack::Remove_Items(const QString& component_name, const QStringList& item_names,
                                    const TEditLocation& where)
{
    TComponentEdit edit;
    if (!Edit_Copy(
            document->Budget(), component_name,
            [&](TBudgetData& store)
            {
                // The outcome of the removal is not asked for here. If the component comes back
                // unchanged, the replacement records no step and Push returns false.
                store.Remove_Items(component_name, item_names);
                return true;
            },
            &edit))
        return false;
    // Counted from the records and not from the names passed in: three names of which one matched,
    // taking 5 items to 4, give 1 and the singular text.
    const int removed = static_cast<int>(edit.stored.items.size() - edit.changed.items.size());
    TBudgetCommand* command = new TBudgetCommand(
        this, Plural(removed, QStringLiteral("Remove Item"), QStringLiteral("Remove Items")), where,
        TEditLocation::No_Tree_Selection());
    command->Replace_Component(edit.index, edit.stored, edit.changed);
    return Push(command);
}

// Renames a component and everything that refers to its items, all in one step, so that a single
// undo restores the whole.
bool TBudgetUndoStack::Rename_Component(const QString& old_name, const QString& new_name,
                                        const TEditLocation& where)
{
    const TBudget& budget = document->Budget();
    const int index = budget.Component_Index(old_name);
    // The last test also refuses the old name as the new one, because the component itself is then
    // found under it.
    if (index < 0 || !Usable_Name(new_name) || budget.Component_Index(new_name) >= 0)
        return false;
    const TComponent stored = budget.Component(index);
    TComponent renamed = stored;
    renamed.name = new_name;

    // The selection follows the rename only if it was on this component; otherwise redo would show
    // a name that is gone.
    TEditLocation after = where;
    if (after.component == old_name)
        after.component = new_name;
    TBudgetCommand* command =
        new TBudgetCommand(this, QStringLiteral("Rename Component"), where, after);
    // The reference steps come before the component's own, so redo changes the references first
    // and undo puts the component back first.
    Rename_References(command, index, renamed);
    command->Replace_Component(index, stored, renamed);
    return Push(command);
}

// Whether the old item exists and the new name is allowed is left to the store's Rename_Item on
// the copy; this method itself tests only that the new name is not blank.
bool TBudgetUndoStack::Rename_Item(const QString& component_name, const QString& old_name,
                                   const QString& new_name, const TEditLocation& where)
{
    TComponentEdit edit;
    if (!Usable_Name(new_name) ||
        !Edit_Copy(
            document->Budget(), component_name,
            [&](TBudgetData& store)
            { return store.Rename_Item(component_name, old_name, new_name); },
            &edit))
        return false;

    TEditLocation after = where;
    // Both names have to match, since another component may have an item of the same name.
    if (after.component == component_name && after.item == old_name)
        after.item = new_name;
    TBudgetCommand* command = new TBudgetCommand(this, QStringLiteral("Rename Item"), where, after);
    Rename_References(command, edit.index, edit.changed);
    command->Replace_Component(edit.index, edit.stored, edit.changed);
    return Push(command);
}

// Adds the steps that bring references in line with a component's new names. It compares the
// component at index, as the document still holds it, with the renamed record, so it must run
// before the command is pushed.
void TBudgetUndoStack::Rename_References(TBudgetCommand* command, int index,
                                         const TComponent& renamed) const
{
    const std::vector<TComponent>& components = document->Budget().Components();
    const TComponent& stored = components[static_cast<std::size_t>(index)];

    // Correlation entries name every item as "Component - Item", a Sum
    // component's too; the first component that gives a name owns it, as
    // with group items.
    const QHash<QString, QString> row_renames =
        Renamed_Names(components, index, Component_Correlation_Rows(stored),
                      Component_Correlation_Rows(renamed), Component_Correlation_Rows);
    if (!row_renames.isEmpty())
    {
        command->Replace_Correlations(document->Correlations(),
                                      Renamed_Correlations(document->Correlations(), row_renames));
    }

    // Group items have their own list of names, so their renames are worked out apart from the
    // correlation rows, by the same rule.
    const QHash<QString, QString> renames = Renamed_Names(
        components, index, TBudgetDocument::Component_Group_Items(stored),
        TBudgetDocument::Component_Group_Items(renamed), TBudgetDocument::Component_Group_Items);
    // Groups and variables use the same renames, so with none of them both can be left out.
    if (renames.isEmpty())
        return;

    std::vector<TReportGroup> groups = document->Groups();
    for (TReportGroup& group : groups)
    {
        // The second argument is the fallback: an item without a rename gets its own name back,
        // and the order of the group is kept.
        for (QString& item : group.items)
            item = renames.value(item, item);
    }
    command->Replace_Groups(document->Groups(), groups);

    std::vector<TVariable> variables = document->Variables();
    // A description follows only when the whole text equals an old name; one that merely contains
    // the name stays as it was.
    for (TVariable& variable : variables)
        variable.description = renames.value(variable.description, variable.description);
    // When no description matched, the lists are equal and this adds no step; the same holds for
    // the groups above.
    command->Replace_Variables(document->Variables(), variables);
}

// The location after the edit equals the one before, so a redo returns to the place where the
// identifier was added and does not select the new one.
bool TBudgetUndoStack::Add_Identifier(const QString& component_name, const QString& identifier_name,
                                      const TEditLocation& where)
{
    TComponentEdit edit;
    if (!Usable_Name(identifier_name) ||
        !Edit_Copy(
            document->Budget(), component_name,
            [&](TBudgetData& store) { return store.Add_Instance(component_name, identifier_name); },
            &edit))
        return false;
    TBudgetCommand* command =
        new TBudgetCommand(this, QStringLiteral("Add Identifier"), where, where);
    command->Replace_Component(edit.index, edit.stored, edit.changed);
    return Push(command);
}

bool TBudgetUndoStack::Rename_Identifier(const QString& component_name, const QString& old_name,
                                         const QString& new_name, const TEditLocation& where)
{
    TComponentEdit edit;
    if (!Usable_Name(new_name) || new_name == old_name ||
        !Edit_Copy(
            document->Budget(), component_name,
            [&](TBudgetData& store)
            {
                // Checked here because the outcome of Rename_Instance is not used: the old
                // identifier must exist and the new one must still be free. Component 0 is the
                // only one in the scratch store.
                if (store.Instance_Index(0, old_name) < 0 || store.Instance_Index(0, new_name) >= 0)
                    return false;
                store.Rename_Instance(component_name, old_name, new_name);
                return true;
            },
            &edit))
        return false;

    TEditLocation after = where;
    // Keeps the renamed identifier selected after a redo; a selection elsewhere is passed through
    // unchanged.
    if (after.component == component_name && after.identifier == old_name)
        after.identifier = new_name;
    TBudgetCommand* command =
        new TBudgetCommand(this, QStringLiteral("Rename Identifier"), where, after);
    command->Replace_Component(edit.index, edit.stored, edit.changed);
    return Push(command);
}

bool TBudgetUndoStack::Remove_Identifiers(const QString& component_name, const QStringList& names,
                                          const TEditLocation& where)
{
    TComponentEdit edit;
    if (!Edit_Copy(
            document->Budget(), component_name,
            [&](TBudgetData& store)
            {
                store.Remove_Instances(component_name, names);
                return true;
            },
            &edit))
        return false;
    // The difference in size leaves out names that matched nothing, so the step text tells what
    // really went.
    const int removed =
        static_cast<int>(edit.stored.instances.size() - edit.changed.instances.size());

    TEditLocation after = where;
    // A selected identifier that is removed cannot be shown after a redo, so only that part is
    // cleared and the component stays selected.
    if (after.component == component_name && names.contains(after.identifier))
        after.identifier.clear();
    TBudgetCommand* command = new TBudgetCommand(
        this,
        Plural(removed, QStringLiteral("Remove Identifier"), QStringLiteral("Remove Identifiers")),
        where, after);
    command->Replace_Component(edit.index, edit.stored, edit.changed);
    return Push(command);
}

// Replaces the stored component by an edited record found through its name. The name must
// therefore be the stored one: a new name is refused as unknown, and renaming goes through
// Rename_Component, which also updates the references.
bool TBudgetUndoStack::Change_Component(const QString& text, const TComponent& changed,
                                        const TEditLocation& where, const QString& merge_key)
{
    const TBudget& budget = document->Budget();
    const int index = budget.Component_Index(changed.name);
    if (index < 0)
        return false;
    TBudgetCommand* command = new TBudgetCommand(this, text, where, where);
    command->Replace_Component(index, budget.Components()[static_cast<std::size_t>(index)],
                               changed);
    // Set before the push, because the stack asks for the id during it. With an empty key each
    // change stays a separate undo step.
    command->Set_Merge_Key(merge_key);
    return Push(command);
}

// Expects the complete new list, not a difference; a list equal to the document's gives false and
// no step.
bool TBudgetUndoStack::Change_Variables(const QString& text,
                                        const std::vector<TVariable>& variables,
                                        const TEditLocation& before, const TEditLocation& after)
{
    TBudgetCommand* command = new TBudgetCommand(this, text, before, after);
    command->Replace_Variables(document->Variables(), variables);
    return Push(command);
}

bool TBudgetUndoStack::Change_Groups(const QString& text, const std::vector<TReportGroup>& groups,
                                     const TEditLocation& before, const TEditLocation& after)
{
    TBudgetCommand* command = new TBudgetCommand(this, text, before, after);
    command->Replace_Groups(document->Groups(), groups);
    return Push(command);
}

bool TBudgetUndoStack::Change_Group_Items(const QString& group_name, const QStringList& items,
                                          const TEditLocation& where)
{
    // The edit is made on a copy, because the document's own list is still needed as the before
    // value in Change_Groups.
    std::vector<TReportGroup> groups = document->Groups();
    const auto group = std::find_if(groups.begin(), groups.end(),
                                    [&](const TReportGroup& g) { return g.name == group_name; });
    // The comparison of lists respects order, so moving an item within the group is a change and
    // gets its own step.
    if (group == groups.end() || group->items == items)
        return false;
    // The text is built before the assignment, while the group still holds its old items to
    // compare with.
    const QString text = Group_Items_Step_Text(group_name, group->items, items);
    group->items = items;
    return Change_Groups(text, groups, where, where);
}

bool TBudgetUndoStack::Change_Group_Tolerance(const QString& group_name,
                                              const TReportGroup& changed,
                                              const TEditLocation& where)
{
    std::vector<TReportGroup> groups = document->Groups();
    const auto group = std::find_if(groups.begin(), groups.end(),
                                    [&](const TReportGroup& g) { return g.name == group_name; });
    if (group == groups.end())
        return false;
    // Starts from the stored group and takes over only the tolerance and the decision rule, so a
    // different name or item list in the record passed in has no effect.
    TReportGroup edited = *group;
    edited.has_tolerance = changed.has_tolerance;
    // Without a tolerance the numbers are set to zero. A record with the tolerance off and a
    // constant of 0.5 then equals a stored group that has none, and no step arises.
    edited.tolerance_constant = changed.has_tolerance ? changed.tolerance_constant : 0.0;
    edited.tolerance_per_metre = changed.has_tolerance ? changed.tolerance_per_metre : 0.0;
    // the file keeps a rule only with its tolerance
    edited.decision_rule =
        changed.has_tolerance ? changed.decision_rule : DECISION_SIMPLE_ACCEPTANCE;
    if (edited == *group)
        return false;
    // Only four fields can differ at this point and at least one does, so when the three tolerance
    // fields agree it must be the rule.
    const bool rule_only = edited.has_tolerance == group->has_tolerance &&
                           edited.tolerance_constant == group->tolerance_constant &&
                           edited.tolerance_per_metre == group->tolerance_per_metre;
    const QString text = QStringLiteral("%1 of Report Group %2")
                             .arg(rule_only ? QStringLiteral("Change Decision Rule")
                                            : QStringLiteral("Change Tolerance"),
                                  Step_Name(group_name));
    *group = edited;
    return Change_Groups(text, groups, where, where);
}

// Takes the full list of entries and stores it as given; clearing out entries that name the same
// pair happens only on a rename.
bool TBudgetUndoStack::Change_Correlations(const QString& text,
                                           const std::vector<TCorrelation>& correlations,
                                           const TEditLocation& where)
{
    TBudgetCommand* command = new TBudgetCommand(this, text, where, where);
    command->Replace_Correlations(document->Correlations(), correlations);
    return Push(command);
}

// The whole input record is one value here, so a change to several of its fields in one call is
// undone together.
bool TBudgetUndoStack::Change_User_Input(const QString& text, const TUserInput& input,
                                         const TEditLocation& where)
{
    TBudgetCommand* command = new TBudgetCommand(this, text, where, where);
    command->Replace_User_Input(document->User_Input(), input);
    return Push(command);
}

// No merge key is set, so going from 1.0 to 2.0 and then to 3.0 makes two undo steps. Passing the
// value already stored gives false.
bool TBudgetUndoStack::Change_Standard_Deviation(const QString& text, double value,
                                                 const TEditLocation& where)
{
    TBudgetCommand* command = new TBudgetCommand(this, text, where, where);
    command->Replace_Standard_Deviation(document->Standard_Deviation(), value);
    return Push(command);
}
