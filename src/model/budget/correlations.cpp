/*
 * Translates correlation entries, which refer to budget items by row name, into index pairs for a
 * calculation and into texts for the user. Row names are built in one place, Correlation_Row_Name,
 * and compared exactly, so the lists of rows and the entries have to share that format. Lists of
 * rows for a component, a budget or a group feed Row_Correlations, whose pairs are then checked
 * for consistency or written out. Coefficients pass through one formatter for both parsing and
 * display.
 */
#include "correlations.h"

#include "precondition.h"

#include <QHash>
#include <QSet>

#include <cmath>
#include <utility>

QString Correlation_Row_Name(const QString& component_name, const QString& item_name)
{
    return QStringLiteral("%1 - %2").arg(component_name, item_name);
}

std::vector<TRowCorrelation> Row_Correlations(const QStringList& row_names,
                                              const std::vector<TCorrelation>& entries)
{
    QHash<QString, int> row_of;
    for (int i = 0; i < row_names.size(); ++i)
        if (!row_of.contains(row_names.at(i)))
            row_of.insert(row_names.at(i), i);

    std::vector<TRowCorrelation> pairs;
    QSet<QPair<int, int>> seen;
    for (const TCorrelation& entry : entries)
    {
        const auto first = row_of.constFind(entry.first);
        const auto second = row_of.constFind(entry.second);
        if (first == row_of.constEnd() || second == row_of.constEnd() || *first == *second)
            continue;
        // Ordering the two indexes makes the pair independent of direction. With rows A, B, C, an
        // entry C, A with 0.5 gives {0, 2, 0.5}, and a later A, C with 0.2 is skipped as already
        // seen.
        const QPair<int, int> key = qMakePair(std::min(*first, *second), std::max(*first, *second));
        if (seen.contains(key))
            continue;
        // Marked as seen before the zero test, so a first entry of 0 also keeps a later non-zero
        // entry for the same pair from counting.
        seen.insert(key);
        if (entry.coefficient != 0.0)
            pairs.push_back({key.first, key.second, entry.coefficient});
    }
    return pairs;
}

QString Impossible_Correlations_Text(const QStringList& row_names,
                                     const std::vector<TCorrelation>& entries)
{
    // Impossible_Rows answers with positions in row_names, which are turned back into names below.
    const std::vector<int> rows =
        Impossible_Rows(static_cast<int>(row_names.size()), Row_Correlations(row_names, entries));
    if (rows.empty())
        return QString();
    QStringList names;
    for (const int row : rows)
        names.append(row_names.at(row));
    // The list is not empty at this point, so there is a last name to take. Rows A, B and C are
    // joined as "A, B and C".
    const QString last = names.takeLast();
    const QString listed =
        names.isEmpty() ? last
                        : QStringLiteral("%1 and %2").arg(names.join(QStringLiteral(", ")), last);
    return QStringLiteral("Impossible correlations: the coefficients among %1 cannot all hold "
                          "(their correlation matrix is not positive semi-definite)")
        .arg(listed);
}

QString Correlations_Used_Text(const QStringList& row_names,
                               const std::vector<TRowCorrelation>& pairs)
{
    if (pairs.empty())
        return QString();
    QStringList stated;
    for (const TRowCorrelation& pair : pairs)
        stated.append(QStringLiteral("%1, %2: r = %3")
                          .arg(row_names.value(pair.first), row_names.value(pair.second),
                               Correlation_Coefficient_Text(pair.coefficient)));
    return QStringLiteral("Correlations: ") + stated.join(QStringLiteral("; "));
}

// Rounds by formatting the number and reading the text back, so the stored value equals what its
// written form yields: 0.1234567 becomes 0.123457.
bool Parse_Correlation_Coefficient(const QString& text, double* value, QString* error)
{
    STROVEL_REQUIRE(value);
    STROVEL_REQUIRE(error);
    error->clear();
    const QString trimmed = text.trimmed();
    bool number = false;
    const double parsed = trimmed.toDouble(&number);
    if (!number || !std::isfinite(parsed))
    {
        *error = QStringLiteral("The coefficient is not a number: \"%1\".").arg(trimmed);
        return false;
    }
    if (parsed < -1.0 || parsed > 1.0)
    {
        *error = QStringLiteral("The coefficient must lie between -1 and 1: \"%1\".").arg(trimmed);
        return false;
    }
    *value = Correlation_Coefficient_Text(parsed).toDouble();
    return true;
}

QString Correlation_Coefficient_Text(double value)
{
    // no "-0.00" for a coefficient of nothing
    const double shown = value == 0.0 ? 0.0 : value;
    // Takes the shortest text that reads back as the same number: 0.5 stops at "0.50", while 0.125
    // fails with two decimals and stops at "0.125". A value that needs more than five falls
    // through to six and may be rounded there.
    for (int decimals = 2; decimals < 6; ++decimals)
    {
        const QString text = QString::number(shown, 'f', decimals);
        if (text.toDouble() == shown)
            return text;
    }
    return QString::number(shown, 'f', 6);
}

int Correlation_Index(const std::vector<TCorrelation>& entries, const QString& first,
                      const QString& second)
{
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const TCorrelation& entry = entries[i];
        if ((entry.first == first && entry.second == second) ||
            (entry.first == second && entry.second == first))
            return static_cast<int>(i);
    }
    return -1;
}

QStringList Component_Correlation_Rows(const TComponent& component)
{
    QStringList rows;
    rows.reserve(static_cast<int>(component.items.size()));
    for (const TComponentItem& item : component.items)
        rows.append(Correlation_Row_Name(component.name, item.name));
    return rows;
}

QStringList Budget_Correlation_Rows(const TBudget& budget)
{
    QStringList rows;
    for (const TComponent& component : budget.Components())
        rows.append(Component_Correlation_Rows(component));
    return rows;
}

// Resolves each group item to a component and perhaps an item. An item name gives one row; an
// empty one means the whole component, which is expanded into its items.
QStringList Group_Correlation_Rows(const TBudget& budget, const QStringList& group_items)
{
    QStringList rows;
    QSet<QString> seen;
    const auto add = [&](const QString& row)
    {
        // The same row can be reached twice, for instance when a group lists an item again; only
        // its first place is kept, which preserves group order.
        if (!seen.contains(row))
        {
            seen.insert(row);
            rows.append(row);
        }
    };
    for (const QString& group_item : group_items)
    {
        QString component_name;
        QString item_name;
        if (!budget.Identify_Group_Item(group_item, &component_name, &item_name))
            continue;
        if (!item_name.isEmpty())
        {
            add(Correlation_Row_Name(component_name, item_name));
            continue;
        }
        // a Sum component reports the sum of its items, each a row of its own
        const int index = budget.Component_Index(component_name);
        if (index < 0)
            continue;
        for (const TComponentItem& item :
             budget.Components()[static_cast<std::size_t>(index)].items)
            add(Correlation_Row_Name(component_name, item.name));
    }
    return rows;
}

std::vector<int> Group_Correlation_Entries(const TBudget& budget, const QStringList& group_items,
                                           const std::vector<TCorrelation>& entries)
{
    const QStringList group_rows = Group_Correlation_Rows(budget, group_items);
    const QStringList budget_rows = Budget_Correlation_Rows(budget);
    QSet<QString> of_group(group_rows.begin(), group_rows.end());
    // The group's own item names are added as well, so that an entry still matches when the group
    // names an item the budget no longer has and which therefore gave no row.
    for (const QString& item : group_items)
        of_group.insert(item);
    const QSet<QString> in_budget(budget_rows.begin(), budget_rows.end());

    std::vector<int> shown;
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const TCorrelation& entry = entries[i];
        const bool first = of_group.contains(entry.first);
        const bool second = of_group.contains(entry.second);
        // At least one side must belong to the group, and a side that does not must be gone from
        // the budget. If only A - x is in the group, an entry with B - y is left out while B - y
        // exists elsewhere in the budget, and shown once it has been removed.
        if ((first || second) && (first || !in_budget.contains(entry.first)) &&
            (second || !in_budget.contains(entry.second)))
            shown.push_back(static_cast<int>(i));
    }
    return shown;
}

QString Budget_Impossible_Correlations_Text(const TBudget& budget,
                                            const std::vector<TCorrelation>& entries)
{
    const QStringList budget_rows = Budget_Correlation_Rows(budget);
    const QSet<QString> in_budget(budget_rows.begin(), budget_rows.end());
    // only the rows the entries name, in the order they name them, so that
    // a large budget with a few entries is a small matrix
    QStringList rows;
    QSet<QString> seen;
    for (const TCorrelation& entry : entries)
        for (const QString* name : {&entry.first, &entry.second})
            if (in_budget.contains(*name) && !seen.contains(*name))
            {
                seen.insert(*name);
                rows.append(*name);
            }
    return Impossible_Correlations_Text(rows, entries);
}
