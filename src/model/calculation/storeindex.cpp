#include "storeindex.h"

const TComponent* TStoreIndex::Find(const QString& component_name) const
{
    const auto found = component_index.constFind(component_name);
    return found == component_index.constEnd() ? nullptr
                                               : &(*components)[static_cast<size_t>(*found)];
}

const TComponent& TStoreIndex::Component(const QString& component_name) const
{
    // A component removed since the calculation reports as one without items.
    static const TComponent removed;
    const TComponent* component = Find(component_name);
    return component ? *component : removed;
}

void Build_Store_Index(const TBudgetData& budget, TStoreIndex* index)
{
    const int count = budget.Component_Count();
    index->components = &budget.Components();
    index->component_index.clear();
    index->component_index.reserve(count);
    index->group_items.clear();

    // The first component of a name wins, as with a scan of the store; group
    // items follow the store's identification rule (mode 1 is Individual,
    // every other mode Sum), first match in store order.
    for (int c = 0; c < count; ++c)
    {
        const TComponent& component = (*index->components)[static_cast<size_t>(c)];
        if (!index->component_index.contains(component.name))
            index->component_index.insert(component.name, c);

        if (component.mode == MODE_INDIVIDUAL)
        {
            for (int i = 0; i < static_cast<int>(component.items.size()); ++i)
            {
                const QString key = QStringLiteral("%1 - %2").arg(
                    component.name, component.items[static_cast<size_t>(i)].name);
                if (!index->group_items.contains(key))
                    index->group_items.insert(key, qMakePair(c, i));
            }
        }
        else if (!index->group_items.contains(component.name))
        {
            index->group_items.insert(component.name, qMakePair(c, -1));
        }
    }
}
