#include "correlations.h"

#include <QHash>
#include <QSet>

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
        const QPair<int, int> key = qMakePair(std::min(*first, *second), std::max(*first, *second));
        if (seen.contains(key))
            continue;
        seen.insert(key);
        if (entry.coefficient != 0.0)
            pairs.push_back({key.first, key.second, entry.coefficient});
    }
    return pairs;
}

QString Impossible_Correlations_Text(const QStringList& row_names,
                                     const std::vector<TCorrelation>& entries)
{
    const std::vector<int> rows =
        Impossible_Rows(static_cast<int>(row_names.size()), Row_Correlations(row_names, entries));
    if (rows.empty())
        return QString();
    QStringList names;
    for (const int row : rows)
        names.append(row_names.at(row));
    const QString last = names.takeLast();
    const QString listed =
        names.isEmpty() ? last
                        : QStringLiteral("%1 and %2").arg(names.join(QStringLiteral(", ")), last);
    return QStringLiteral("Impossible correlations: the coefficients among %1 cannot all hold "
                          "(their correlation matrix is not positive semi-definite)")
        .arg(listed);
}

QString Correlation_Coefficient_Text(double coefficient)
{
    QString text = QString::number(coefficient, 'f', 6);
    const int point = static_cast<int>(text.indexOf(QLatin1Char('.')));
    while (text.size() > point + 3 && text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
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
