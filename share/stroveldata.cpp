/*
 * Keeps a budget's components in one vector and answers queries and edits against it, finding
 * records by a linear scan for an equal name. Names are the links between records: an item holds
 * replacement expressions that point to the component's identifiers by name, so adding, removing
 * or renaming an identifier also walks the replacement items of that component. Add and rename
 * calls refuse empty names, while the whole-record calls by position and Append_Component store
 * what they get. Component and item ids are plain vector positions, so an id or pointer taken
 * earlier may be stale after an insertion or removal.
 */
#include "stroveldata.h"

#include "precondition.h"

#include <QDate>

#include <algorithm>

namespace
{
// Scans from the front and returns the first exact, case-sensitive match, or -1. With duplicate
// names the later record can't be reached through this lookup.
template <typename TRecord> int Index_Of(const std::vector<TRecord>& records, const QString& name)
{
    for (std::size_t index = 0; index < records.size(); ++index)
    {
        if (records[index].name == name)
            return static_cast<int>(index);
    }
    return -1;
}

// The pointer goes into the vector itself, so an insertion or removal in that same vector can
// invalidate it. Growing component->items leaves a TComponent pointer valid, because d_components
// is not touched; Add_Item and Add_Instance rely on this.
template <typename TRecord>
TRecord* Record_Named(std::vector<TRecord>& records, const QString& name)
{
    for (TRecord& record : records)
    {
        if (record.name == name)
            return &record;
    }
    return nullptr;
}

// Chosen when the records are const, as in the const lookups below, so that those callers can't
// change the store through the result.
template <typename TRecord>
const TRecord* Record_Named(const std::vector<TRecord>& records, const QString& name)
{
    for (const TRecord& record : records)
    {
        if (record.name == name)
            return &record;
    }
    return nullptr;
}

// Erases the first element whose key equals the name; the rest keep their order.
template <typename TRecord, typename TKey>
void Erase_First(std::vector<TRecord>& records, const QString& name, TKey key)
{
    // The key is passed in because items and identifiers are matched by name but replacement items
    // by identifier. With keys a, b, a, erasing "a" leaves b, a.
    const auto found = std::find_if(records.begin(), records.end(),
                                    [&](const TRecord& record) { return key(record) == name; });
    // A name that isn't there leaves the vector as it was; erasing at end() would be undefined
    // behaviour.
    if (found != records.end())
        records.erase(found);
}
} // namespace

// The expression counts even when use_default is set, so two records that both use the default but
// hold different own expressions are unequal.
bool operator==(const TReplacementItem& a, const TReplacementItem& b)
{
    return a.identifier == b.identifier && a.expression == b.expression &&
           a.use_default == b.use_default;
}

// Readings are compared as the texts entered: "1.0" and "1.00" differ although the number is the
// same.
bool operator==(const TItemReadings& a, const TItemReadings& b)
{
    return a.values == b.values && a.pooled_standard_deviation == b.pooled_standard_deviation &&
           a.pooled_degrees_of_freedom == b.pooled_degrees_of_freedom;
}

// Numbers are compared exactly, without a tolerance. Two infinite degrees of freedom are equal, so
// untouched defaults match; a NaN would make an item unequal even to its own copy. The replacement
// items must agree in order as well as in content.
bool operator==(const TComponentItem& a, const TComponentItem& b)
{
    return a.name == b.name && a.expression == b.expression && a.distribution == b.distribution &&
           a.expression_type == b.expression_type && a.uncertainty_type == b.uncertainty_type &&
           a.sensitivity == b.sensitivity && a.replacement_items == b.replacement_items &&
           a.degrees_of_freedom == b.degrees_of_freedom &&
           a.reliability_percent == b.reliability_percent && a.readings == b.readings;
}

// The dates are texts here, so the same day written in two ways counts as a difference.
bool operator==(const TComponentIdentifier& a, const TComponentIdentifier& b)
{
    return a.name == b.name && a.calibration_date == b.calibration_date &&
           a.calibration_due_date == b.calibration_due_date && a.length == b.length &&
           a.expansion_coefficient == b.expansion_coefficient;
}

// Items and instances are compared element by element through the operators above, so the same
// items in another order make a different component.
bool operator==(const TComponent& a, const TComponent& b)
{
    return a.name == b.name && a.mode == b.mode && a.length == b.length &&
           a.expansion_coefficient == b.expansion_coefficient &&
           a.export_equipment == b.export_equipment &&
           a.limit_uncertainty_length == b.limit_uncertainty_length && a.items == b.items &&
           a.instances == b.instances;
}

// ---------------------------------------------------------------- reading

int TBudgetData::Component_Count() const
{
    return static_cast<int>(d_components.size());
}

// Gives -1 for an unknown name. Passed on as an index, that value fails the range checks of the
// other readers.
int TBudgetData::Component_Index(const QString& name) const
{
    return Index_Of(d_components, name);
}

QString TBudgetData::Component_Name(int index) const
{
    // The cast lets one comparison cover both ends: -1 becomes 4294967295, which is beyond the
    // size of the vector.
    STROVEL_REQUIRE(static_cast<unsigned int>(index) < d_components.size());
    return d_components[index].name;
}

// Copies the component with its items and identifiers. A change to the copy reaches the store only
// when it is handed back, for example through Update_Component or Replace_Component.
TComponent TBudgetData::Component(int index) const
{
    STROVEL_REQUIRE(static_cast<unsigned int>(index) < d_components.size());
    return d_components[index];
}

int TBudgetData::Item_Count(int component_id) const
{
    STROVEL_REQUIRE(static_cast<unsigned int>(component_id) < d_components.size());
    return static_cast<int>(d_components[component_id].items.size());
}

// The component id must be valid, but an unknown item name is an ordinary result and gives -1.
int TBudgetData::Item_Index(int component_id, const QString& item_name) const
{
    STROVEL_REQUIRE(static_cast<unsigned int>(component_id) < d_components.size());
    return Index_Of(d_components[component_id].items, item_name);
}

QString TBudgetData::Item_Name(int component_id, int index) const
{
    STROVEL_REQUIRE(static_cast<unsigned int>(component_id) < d_components.size());
    // This check indexes d_components, so the check of component_id has to come before it.
    STROVEL_REQUIRE(static_cast<unsigned int>(index) < d_components[component_id].items.size());
    return d_components[component_id].items[index].name;
}

TComponentItem TBudgetData::Item(int component_id, int index) const
{
    STROVEL_REQUIRE(static_cast<unsigned int>(component_id) < d_components.size());
    STROVEL_REQUIRE(static_cast<unsigned int>(index) < d_components[component_id].items.size());
    return d_components[component_id].items[index];
}

TComponentItem TBudgetData::Find_Item(const QString& component_name, const QString& item_name) const
{
    // A name that does not exist arrives here as -1 and stops at the index check.
    const int component_id = Component_Index(component_name);
    // Item_Index is evaluated first, as an argument, so an unknown component already fails its
    // check there. With a known component and an unknown item, Item_Index returns -1 and the
    // second check in Item fails.
    return Item(component_id, Item_Index(component_id, item_name));
}

int TBudgetData::Instance_Count(int component_id) const
{
    STROVEL_REQUIRE(static_cast<unsigned int>(component_id) < d_components.size());
    return static_cast<int>(d_components[component_id].instances.size());
}

int TBudgetData::Instance_Index(int component_id, const QString& identifier_name) const
{
    STROVEL_REQUIRE(static_cast<unsigned int>(component_id) < d_components.size());
    return Index_Of(d_components[component_id].instances, identifier_name);
}

QString TBudgetData::Instance_Name(int component_id, int index) const
{
    STROVEL_REQUIRE(static_cast<unsigned int>(component_id) < d_components.size());
    STROVEL_REQUIRE(static_cast<unsigned int>(index) < d_components[component_id].instances.size());
    return d_components[component_id].instances[index].name;
}

TComponentIdentifier TBudgetData::Instance(int component_id, int index) const
{
    STROVEL_REQUIRE(static_cast<unsigned int>(component_id) < d_components.size());
    STROVEL_REQUIRE(static_cast<unsigned int>(index) < d_components[component_id].instances.size());
    return d_components[component_id].instances[index];
}

const TComponent* TBudgetData::Find_Component(const QString& name) const
{
    return Record_Named(d_components, name);
}

// Needs no store, hence static: the pointer goes into the component passed in and lives no longer
// than that object, whether it is the stored one or a copy.
const TComponentItem* TBudgetData::Find_Component_Item(const TComponent& component,
                                                       const QString& item_name)
{
    return Record_Named(component.items, item_name);
}

const TComponentIdentifier* TBudgetData::Find_Identifier(const TComponent& component,
                                                         const QString& identifier_name)
{
    return Record_Named(component.instances, identifier_name);
}

// ---------------------------------------------------------------- components

// Empty names are refused throughout: the budget file cannot hold an empty name,
// and an empty identifier name stands for the component's own defaults.

bool TBudgetData::Add_Component(const QString& name)
{
    // The new component takes the defaults of TComponent, with no items or identifiers, and goes
    // to the end, so the positions of the existing ones stay as they are.
    if (name.isEmpty() || Component_Index(name) != -1)
        return false;
    TComponent component;
    component.name = name;
    d_components.push_back(std::move(component));
    return true;
}

bool TBudgetData::Remove_Component(const QString& name)
{
    const int component_id = Component_Index(name);
    if (component_id == -1)
        return false;
    // Later components move down by one: after removing position 1, the former 2 is found at 1.
    // Ids held by a caller have to be looked up again.
    d_components.erase(d_components.begin() + component_id);
    return true;
}

bool TBudgetData::Rename_Component(const QString& old_name, const QString& new_name)
{
    // The new name is checked against all components including the one being renamed, so renaming
    // a component to its present name returns false.
    if (new_name.isEmpty() || Component_Index(new_name) != -1)
        return false;
    TComponent* component = Record_Named(d_components, old_name);
    if (!component)
        return false;
    component->name = new_name;
    return true;
}

void TBudgetData::Update_Component(const TComponent& component)
{
    // The name in the record is the key, so this call can't rename. An unknown name changes
    // nothing and isn't reported; otherwise items and identifiers are replaced together with the
    // rest.
    TComponent* stored = Record_Named(d_components, component.name);
    if (stored)
        *stored = component;
}

void TBudgetData::Clear_Components()
{
    d_components.clear();
}

void TBudgetData::Append_Component(const TComponent& component)
{
    // If a component of this name is already stored, lookups by name go on finding the earlier
    // one.
    d_components.push_back(component);
}

// ---------------------------------------------------------------- items

bool TBudgetData::Add_Item(const QString& component_name, const QString& item_name)
{
    TComponent* component = Record_Named(d_components, component_name);
    // The null test has to stand first, because the last test reads through the pointer. An item
    // name needs to be unique within its component only; another component may use it too.
    if (!component || item_name.isEmpty() || Record_Named(component->items, item_name))
        return false;

    TComponentItem item;
    item.name = item_name;
    // The new item gets one replacement per existing identifier, in the order of the instances, so
    // that it matches items that were there when the identifiers were added.
    item.replacement_items.reserve(component->instances.size());
    for (const TComponentIdentifier& identifier : component->instances)
    {
        TReplacementItem replacement;
        replacement.identifier = identifier.name;
        // The same text as the default expression of a new TComponentItem, so the replacement and
        // the item start out equal.
        replacement.expression = QStringLiteral("0.0000");
        replacement.use_default = true;
        item.replacement_items.push_back(std::move(replacement));
    }
    component->items.push_back(std::move(item));
    return true;
}

bool TBudgetData::Remove_Items(const QString& component_name, const QStringList& item_names)
{
    TComponent* component = Record_Named(d_components, component_name);
    if (!component)
        return false;
    // Names that match no item are passed over. The result tells whether the component exists, not
    // whether anything was removed.
    for (const QString& name : item_names)
        Erase_First(component->items, name, [](const TComponentItem& item) { return item.name; });
    return true;
}

bool TBudgetData::Rename_Item(const QString& component_name, const QString& old_name,
                              const QString& new_name)
{
    TComponent* component = Record_Named(d_components, component_name);
    // As with components, a name already taken in this component is refused, and that includes the
    // item's own present name.
    if (!component || new_name.isEmpty() || Record_Named(component->items, new_name))
        return false;
    TComponentItem* item = Record_Named(component->items, old_name);
    if (!item)
        return false;
    item->name = new_name;
    return true;
}

void TBudgetData::Update_Item(int component_id, const TComponentItem& item)
{
    STROVEL_REQUIRE(static_cast<unsigned int>(component_id) < d_components.size());
    // The stored item is found by the name in the record, and an unknown name changes nothing. The
    // replacement items are overwritten too, so a copy taken before an identifier was added would
    // drop that identifier's replacement.
    TComponentItem* stored = Record_Named(d_components[component_id].items, item.name);
    if (stored)
        *stored = item;
}

// ---------------------------------------------------------------- identifiers

bool TBudgetData::Add_Instance(const QString& component_name, const QString& identifier_name)
{
    TComponent* component = Record_Named(d_components, component_name);
    if (!component || identifier_name.isEmpty() ||
        Record_Named(component->instances, identifier_name))
        return false;

    TComponentIdentifier identifier;
    identifier.name = identifier_name;
    // Both dates start as today's date in Qt's text form, and the length and expansion coefficient
    // start as the component's own values.
    identifier.calibration_date = QDate::currentDate().toString(Qt::TextDate);
    identifier.calibration_due_date = identifier.calibration_date;
    identifier.length = component->length;
    identifier.expansion_coefficient = component->expansion_coefficient;
    component->instances.push_back(std::move(identifier));

    // Each item needs an entry for the new identifier. It starts from the item's current
    // expression, not from "0.0000" as in Add_Item, and is marked to use the default.
    for (TComponentItem& item : component->items)
    {
        TReplacementItem replacement;
        replacement.identifier = identifier_name;
        replacement.expression = item.expression;
        replacement.use_default = true;
        item.replacement_items.push_back(std::move(replacement));
    }
    return true;
}

bool TBudgetData::Remove_Instances(const QString& component_name,
                                   const QStringList& identifier_names)
{
    TComponent* component = Record_Named(d_components, component_name);
    if (!component)
        return false;
    for (const QString& name : identifier_names)
    {
        Erase_First(component->instances, name,
                    [](const TComponentIdentifier& identifier) { return identifier.name; });
    }
    // The replacements have to go along with the identifiers. If one stayed, adding an identifier
    // of the same name later would append a second entry, and the stale one would be found first.
    for (TComponentItem& item : component->items)
    {
        for (const QString& name : identifier_names)
        {
            Erase_First(item.replacement_items, name,
                        [](const TReplacementItem& replacement) { return replacement.identifier; });
        }
    }
    return true;
}

bool TBudgetData::Rename_Instance(const QString& component_name, const QString& old_name,
                                  const QString& new_name)
{
    TComponent* component = Record_Named(d_components, component_name);
    if (!component)
        return false;
    // Uniqueness of the new name is the caller's check; an empty name would turn
    // the identifier into the component's defaults, so that one is refused here.
    if (new_name.isEmpty())
        return false;
    // Goes through all identifiers instead of stopping at the first match. An old name that
    // matches nothing changes nothing, yet the call still returns true.
    for (TComponentIdentifier& identifier : component->instances)
    {
        if (identifier.name == old_name)
            identifier.name = new_name;
    }
    // Replacements refer to an identifier by its text, so they must take the new name too or they
    // would no longer belong to any identifier.
    for (TComponentItem& item : component->items)
    {
        for (TReplacementItem& replacement : item.replacement_items)
        {
            if (replacement.identifier == old_name)
                replacement.identifier = new_name;
        }
    }
    return true;
}

void TBudgetData::Update_Instance(int component_id, const TComponentIdentifier& identifier)
{
    STROVEL_REQUIRE(static_cast<unsigned int>(component_id) < d_components.size());
    TComponent& component = d_components[component_id];
    TComponentIdentifier* stored = Record_Named(component.instances, identifier.name);
    if (stored)
    {
        *stored = identifier;
        return;
    }
    // Reached when no identifier has this name, as with the empty name that stands for the
    // component's defaults. Only the length and the coefficient are taken over, since a component
    // has no calibration dates.
    component.length = identifier.length;
    component.expansion_coefficient = identifier.expansion_coefficient;
}

void TBudgetData::Insert_Component(int index, const TComponent& component)
{
    // With three components the valid positions are 0 to 3, and 3 appends. Components at or after
    // the position move up by one.
    STROVEL_REQUIRE(index >= 0 && static_cast<unsigned int>(index) <= d_components.size());
    d_components.insert(d_components.begin() + index, component);
}

void TBudgetData::Replace_Component(int index, const TComponent& component)
{
    // The record is chosen by position, so its name may change here, which Update_Component can't
    // do.
    STROVEL_REQUIRE(static_cast<unsigned int>(index) < d_components.size());
    d_components[static_cast<std::size_t>(index)] = component;
}

void TBudgetData::Remove_Component_At(int index)
{
    STROVEL_REQUIRE(static_cast<unsigned int>(index) < d_components.size());
    d_components.erase(d_components.begin() + index);
}
