#ifndef STROVEL_STOREINDEX_H
#define STROVEL_STOREINDEX_H

#include "strovel.h"

#include <QHash>
#include <QPair>
#include <QString>

#include <vector>

// The components with a name index, built once per operation so that
// per-item and per-length lookups do not scan the store. The budget's
// components do not change while an operation runs.
struct TStoreIndex
{
    const std::vector<TComponent>* components = nullptr; // the budget's own
    QHash<QString, int> component_index;
    // group item name -> (component index, item index or -1 for Sum)
    QHash<QString, QPair<int, int>> group_items;

    const TComponent* Find(const QString& component_name) const;
    const TComponent& Component(const QString& component_name) const;
};

// Indexes the budget's components by name and its group items by the
// store's rule of identification. The index points into the budget's
// components, which must outlive it unchanged.
void Build_Store_Index(const TBudgetData& budget, TStoreIndex* index);

#endif
