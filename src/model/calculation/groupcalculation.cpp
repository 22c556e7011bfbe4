/*
 * Resolves the items of a budget group to components, finds the variables their expressions need,
 * and values the rows of a report or an export at given lengths. Calculate_Group comes first: it
 * loads the global variables into the budget and fills group_results and variable_results, which
 * the later steps read. Walk_Group then goes through both lists at one length, setting variables
 * in the shared budget just before the rows that read them, while a visitor turns each step into
 * report sections or export values. Failures gather in problems, named once each.
 */
#include "groupcalculation.h"

#include "correlations.h"
#include "coverage.h"
#include "exportdata.h"
#include "expressionnames.h"
#include "fixednumber.h"
#include "precondition.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace
{

// A fixed text without the item's name, for the log line of Identify_Result; the message that
// names the item comes from TCalculationProblem::Message.
const QString& Unidentified_Message()
{
    static const QString text = QStringLiteral("ERR:  Group item cannot be identified.");
    return text;
}

// Linear and temperature items cannot combine into one Uc: the first row of
// the group fixes its class, and a row of the other class is refused.
class TUnitClass
{
public:
    // Asking has an effect: the first call stores the class it is given and accepts it. Walk_Group
    // makes a new object for each walk and asks it only about group rows, so the rows of a user
    // variable may be of either class.
    bool Accepts(int expression_type)
    {
        const bool is_temperature = TBudget::Is_Temperature(expression_type);
        if (!fixed)
        {
            fixed = true;
            temperature = is_temperature;
        }
        return is_temperature == temperature;
    }

private:
    bool fixed = false;
    bool temperature = false;
};

QString Number(double value, int decimals)
{
    return Fixed_Number(value, decimals);
}

// The same text for values that repeat over a whole report or export (the
// sensitivities, the divisors, the length of every row at one length):
// formatting them anew for each of thousands of rows was a large share of
// the cost of a big group. Keyed by the value's bits, so the text is exact.
QString Repeated_Number(double value, int decimals)
{
    struct TEntry
    {
        // The -1 marks an unused entry. Without it, the value 0.0, whose bits are all zero, would
        // match an entry that has no text yet.
        quint64 bits = 0;
        int decimals = -1;
        QString text;
    };
    // One cache per thread, so no lock is needed. The text is handed out as a QString of its own,
    // so a later value that takes over the entry does not change it.
    thread_local std::array<TEntry, 64> cache;

    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // The shifts bring the sign and exponent bits down to where the remainder by 64 sees them, as
    // round values differ only there. With 6 decimals, 1.0 has 0x3FF as its top twelve bits and
    // gets entry 57, while 2.0 has 0x400 and gets entry 6; without the shift by 52 both would land
    // on entry 6.
    TEntry& entry =
        cache[(bits ^ (bits >> 32) ^ (bits >> 52) ^ static_cast<quint64>(decimals)) % cache.size()];
    // Different values can share an entry, so the whole key is compared, and a newcomer replaces
    // the text held before.
    if (entry.decimals != decimals || entry.bits != bits)
    {
        entry.bits = bits;
        entry.decimals = decimals;
        entry.text = Number(value, decimals);
    }
    return entry.text;
}

// A variable section is named as its "Processing" line names it.
QString Section_Group_Item(const TGroupItemResult& result, bool is_variable)
{
    // For a variable result the first local variable is the user variable itself, put there by
    // Calculate_Group.
    if (!is_variable || result.local_variables.empty())
        return result.group_item;
    const TVariable& variable = result.local_variables.front();
    // as the variables page shows a variable without a chosen item
    const QString description =
        variable.description.isEmpty() ? QStringLiteral("[no selection]") : variable.description;
    // Both texts go in through one call of arg, so a "%2" inside a description is not taken for a
    // place marker.
    return QStringLiteral("%1 (%2)").arg(description, variable.name);
}

QString Section_Variable_Name(const TGroupItemResult& result, bool is_variable)
{
    return is_variable && !result.local_variables.empty() ? result.local_variables.front().name
                                                          : QString();
}

QString Identifier_Text(const QString& identifier)
{
    return identifier.isEmpty() ? Default_Identifier_Text() : identifier;
}

// The derived variables are set per item and per length; the page's zero
// placeholders for them are not worth a log line.
bool Is_Local_Name(const QString& name)
{
    return name == QLatin1String("CTEc") || name == QLatin1String("CTEd") ||
           name == QLatin1String("Lc") || name == QLatin1String("L");
}

// The caller keeps the set between calls, so the list stays unique over several of them: {L, A}
// followed by {A, B} gives L, A, B. Names are compared with regard to case here, so two spellings
// of one name both get in.
void Append_Unique(QStringList* list, QSet<QString>* seen, const QStringList& names)
{
    for (const QString& name : names)
    {
        if (!seen->contains(name))
        {
            seen->insert(name);
            list->append(name);
        }
    }
}

// The names the group results use, in order and without duplicates, less
// the global ones.
QStringList Needed_From(const std::vector<QStringList>& result_names,
                        const std::vector<TVariable>& global_variables)
{
    // With the results {L, Temp} and {temp, Roundness} and the globals L and TEMP, the joined list
    // is L, Temp, temp, Roundness, and only Roundness is left at the end.
    QStringList names;
    QSet<QString> seen;
    for (const QStringList& result : result_names)
        Append_Unique(&names, &seen, result);

    // Every spelling of a global name goes, not only the first: the evaluator
    // reads names without regard to case, so "cted" and "CTEd" in two items
    // are both the global variable, never a user variable to resolve.
    for (const TVariable& variable : global_variables)
    {
        names.erase(std::remove_if(names.begin(), names.end(),
                                   [&variable](const QString& name) {
                                       return name.compare(variable.name, Qt::CaseInsensitive) == 0;
                                   }),
                    names.end());
    }
    return names;
}

QString Selected_Identifier(const TCalculationInput& input, const QString& component_name)
{
    // The chooser is a callable that the input may leave unset; every component then has the empty
    // identifier, which stands for its own values.
    return input.selected_identifier ? input.selected_identifier(component_name) : QString();
}

QStringList Report_Header()
{
    // The titles stand in the order of the columns that Build_Row logs, so the two change
    // together.
    return {
        QStringLiteral("Name"),    QStringLiteral("Unit Type"),   QStringLiteral("Expression Type"),
        QStringLiteral("Value"),   QStringLiteral("Sensitivity"), QStringLiteral("Distribution"),
        QStringLiteral("Divisor"), QStringLiteral("Source")};
}

QStringList Export_Header()
{
    // The order of these titles is that of the columns in Log_Export_Row.
    return {QStringLiteral("Position"), QStringLiteral("Value"), QStringLiteral("Component"),
            QStringLiteral("Component Item")};
}

} // namespace

const QString& Mix_Message()
{
    static const QString text =
        QStringLiteral("ERR:  Cannot mix linear and temperature expressions.  Use a variable to "
                       "combine un-related items");
    return text;
}

// Fills the lengths from start to end in steps of the increment. On a refusal it returns false
// with the message in error and no lengths; on success error is empty.
bool Export_Lengths(double start, double end, double increment, std::vector<double>* lengths,
                    QString* error)
{
    STROVEL_REQUIRE(lengths);
    STROVEL_REQUIRE(error);
    lengths->clear();
    error->clear();

    // Written as a negation so that a NaN in either position is refused too, since every
    // comparison with NaN is false. The tests of the increment and of the pages below do the same.
    if (!(end > start))
    {
        *error = QStringLiteral("ERR:  Start and End position invalid.  %1  to  %2")
                     .arg(Number(start, 6), Number(end, 6));
        return false;
    }
    if (!(increment > 0.0))
    {
        *error = QStringLiteral("ERR:  Increment cannot be zero or negative.  %1")
                     .arg(Number(increment, 6));
        return false;
    }

    // Counted in doubles: a tiny increment must give a large page count, not
    // an overflowing integer conversion.
    const double count = std::trunc((end - start) / increment + 0.5);
    // A page takes 12 steps. From 0 to 100 by 10 the count is 10 and gives 1 page; a count of 119
    // still gives 10 pages, and 120 gives 11 and is refused. This keeps the loop below to about
    // 120 lengths.
    const double pages = std::floor(count / 12.0) + 1.0;
    if (!(pages <= 10.0))
    {
        *error = QStringLiteral("ERR:  Range and increment will create a %1 page report (maximum "
                                "is 10)")
                     .arg(Number(pages, 0));
        return false;
    }

    // Half an increment of slack keeps the last length when the repeated additions have drifted a
    // little above the end. It also lets the last length pass the end: 0 to 10 by 4 gives 0, 4, 8,
    // 12, while 0 to 10 by 3 stops at 9.
    const double limit = end + increment * 0.5;
    for (double x = start; x <= limit;)
    {
        lengths->push_back(x);
        const double next = x + increment;
        // At very large positions an increment below the spacing of doubles
        // would leave x where it is for ever.
        if (!(next > x))
            break;
        x = next;
    }
    return true;
}

namespace
{
// An expression is echoed in a message as far as it fits a line: a budget may
// hold one of a megabyte.
const int echo_limit = 80;
} // namespace

QString Echoed_Expression(const QString& expression)
{
    if (expression.size() <= echo_limit)
        return expression;
    // A cut between the two halves of a surrogate pair would leave a broken character, so the cut
    // moves back by one when the 80th unit opens a pair.
    int cut = echo_limit;
    if (expression.at(cut - 1).isHighSurrogate())
        --cut;
    // Here arg works on the literal alone, so percent signs in the expression stay as they are. An
    // expression of 100 units gives its first 80 and "… (100 characters)"; the size counts UTF-16
    // units.
    return expression.left(cut) + QStringLiteral("… (%1 characters)").arg(expression.size());
}

QString Variable_Source_Text(const TReportSection& section)
{
    return QStringLiteral("Source of %1, not counted in Uc").arg(section.variable_name);
}

// The cases for an unidentified item go from the least known to the most: a group item without a
// variable, a name that is no variable, a variable with nothing chosen, and a variable whose
// choice was not found. The order matters, as a later text relies on the fields that the earlier
// tests have checked.
QString TCalculationProblem::Message() const
{
    const QString length_text = Number(length, 3);
    switch (kind)
    {
    case PROBLEM_UNIDENTIFIED:
        if (variable_name.isEmpty())
            return QStringLiteral("ERR:  Group item '%1' cannot be identified.").arg(group_item);
        if (!known_variable)
            return QStringLiteral("ERR:  '%1' is used in an expression but is not a variable.")
                .arg(variable_name);
        if (group_item.isEmpty())
            return QStringLiteral("ERR:  Variable '%1' has no group item chosen.")
                .arg(variable_name);
        return QStringLiteral("ERR:  Variable '%1' stands for group item '%2', which cannot be "
                              "identified.")
            .arg(variable_name, group_item);
    case PROBLEM_VARIABLE:
        return QStringLiteral("ERR:  Variable '%1' (%2) cannot be evaluated at %3 mm.")
            .arg(variable_name, group_item, length_text);
    // Leaves the switch for the text below, which needs the expression and the reason as well.
    case PROBLEM_ITEM:
        break;
    }
    QString text =
        QStringLiteral("ERR:  Item '%1' of component '%2' cannot be evaluated at %3 mm: %4")
            .arg(item_name, component_name, length_text, Echoed_Expression(expression));
    if (!reason.isEmpty())
        text += QStringLiteral(" — ") + reason;
    return text;
}

// The budget is held by reference and must outlive this object. Its variables are changed by every
// calculation, report and export made here, so two of these objects working on one budget would
// disturb each other.
TGroupCalculation::TGroupCalculation(TBudget& calculated, TLogSink log)
    : budget(calculated), log_sink(std::move(log))
{
}

void TGroupCalculation::Set_Log_Sink(TLogSink log)
{
    log_sink = std::move(log);
}

void TGroupCalculation::Log(const QStringList& columns) const
{
    // Without a sink the line is dropped, so callers log without asking first.
    if (log_sink)
        log_sink(columns);
}

double TGroupCalculation::Evaluate_Group_Item(const TStoreIndex& index, const QString& group_item,
                                              const QString& identifier, double length,
                                              bool* valid) const
{
    // the index identifies group items by the budget's own rule, first match
    // in store order
    *valid = false;
    // The index gives a pair of places in the store: the component, and the item within it, which
    // is negative when the group item means the whole component. That case passes a null item on.
    const auto found = index.group_items.constFind(group_item);
    if (found == index.group_items.constEnd())
        return 0.0;
    const TComponent& component = (*index.components)[static_cast<size_t>(found->first)];
    const TComponentItem* item =
        found->second >= 0 ? &component.items[static_cast<size_t>(found->second)] : nullptr;
    return budget.Evaluate_Located_Group_Item(component, item, identifier, length, valid);
}

QStringList TGroupCalculation::Names_In_Expression(const QString& expression)
{
    return Expression_Names_Of(expression);
}

// The variable names in the expressions that a result stands for. With an item name only that
// item's expression counts; an empty item name means the whole component and joins the names of
// all its items. A component that the index does not find gives an empty list.
QStringList TGroupCalculation::Result_Names(const TStoreIndex& index,
                                            const TGroupItemResult& result) const
{
    const TComponent* component = index.Find(result.component_name);
    if (!component)
        return {};

    QStringList names;
    QSet<QString> seen;
    for (const TComponentItem& item : component->items)
    {
        if (result.component_item_name.isEmpty())
        {
            Append_Unique(&names, &seen,
                          Names_In_Expression(TBudget::Item_Expression(item, result.identifier)));
        }
        else if (item.name == result.component_item_name)
        {
            return Names_In_Expression(TBudget::Item_Expression(item, result.identifier));
        }
    }
    return names;
}

QStringList TGroupCalculation::Expression_Names(const QString& component_name,
                                                const QString& item_name,
                                                const QString& identifier_name) const
{
    // Result_Names reads an empty item name as the whole component, so it must not get there from
    // here.
    if (item_name.isEmpty())
        return {};
    TStoreIndex index;
    Build_Store_Index(budget, &index);
    TGroupItemResult result;
    result.component_name = component_name;
    result.component_item_name = item_name;
    result.identifier = identifier_name;
    return Result_Names(index, result);
}

// Leaves component_item_name empty on purpose, which makes Result_Names join the names of all the
// items.
QStringList TGroupCalculation::Component_Expression_Names(const QString& component_name,
                                                          const QString& identifier_name) const
{
    TStoreIndex index;
    Build_Store_Index(budget, &index);
    TGroupItemResult result;
    result.component_name = component_name;
    result.identifier = identifier_name;
    return Result_Names(index, result);
}

// Reads group_results and global_variables, so the answer belongs to the last Calculate_Group.
// Calculate_Group itself calls Needed_From directly, having worked out the names of each result
// already.
QStringList TGroupCalculation::Needed_Names(const TStoreIndex& index) const
{
    std::vector<QStringList> result_names;
    result_names.reserve(group_results.size());
    for (const TGroupItemResult& result : group_results)
        result_names.push_back(Result_Names(index, result));
    return Needed_From(result_names, global_variables);
}

QStringList TGroupCalculation::Needed_Variable_Names() const
{
    TStoreIndex index;
    Build_Store_Index(budget, &index);
    return Needed_Names(index);
}

// What a group item denotes, with the identifier chosen for its component; the
// "Identifier" line is logged. Null, with the error logged, when the group
// item identifies nothing; the result then keeps only its group item.
const TComponent* TGroupCalculation::Identify_Result(const TStoreIndex& index,
                                                     const TCalculationInput& input,
                                                     const QString& group_item,
                                                     TGroupItemResult* result) const
{
    // Set before the lookup, so that a result that identifies nothing can still be named in a
    // section or a problem.
    result->group_item = group_item;
    const auto found = index.group_items.constFind(group_item);
    if (found == index.group_items.constEnd())
    {
        result->identified = false;
        Log({Unidentified_Message()});
        return nullptr;
    }
    const TComponent& component = (*index.components)[static_cast<size_t>(found->first)];
    result->component_name = component.name;
    // The name stays empty for a whole component, and the walk then takes every item of it.
    if (found->second >= 0)
        result->component_item_name = component.items[static_cast<size_t>(found->second)].name;
    result->identifier = Selected_Identifier(input, component.name);
    // A choice of an identifier that was renamed or removed since stands for
    // the component's own values, as its chooser then shows "[Default]".
    if (!result->identifier.isEmpty() && result->identifier != Default_Identifier_Text() &&
        std::none_of(component.instances.begin(), component.instances.end(),
                     [result](const TComponentIdentifier& identifier)
                     { return identifier.name == result->identifier; }))
        result->identifier.clear();
    Log({QStringLiteral("Identifier"), Identifier_Text(result->identifier)});
    return &component;
}

// The variables that a component supplies to its own expressions, made only when the names ask for
// them. CTEd and CTEc get their values here, being the same at every length; with a coefficient of
// 11.5 and a machine coefficient of 10, CTEd is 1.5 and CTEc 11.5.
std::vector<TVariable>
TGroupCalculation::Derived_Variables(const TComponent& component, const QString& identifier,
                                     const QStringList& names,
                                     double machine_expansion_coefficient) const
{
    // The evaluator reads names without regard to case, so "cted" is CTEd too.
    const auto uses = [&names](const QString& name)
    { return names.contains(name, Qt::CaseInsensitive); };

    // Each is stored under its one fixed spelling, whatever the expression used, because
    // Local_Variable_Value compares the names exactly.
    std::vector<TVariable> derived;
    const double expansion_coefficient =
        TBudget::Identifier_Expansion_Coefficient(component, identifier);
    if (uses(QStringLiteral("CTEd")))
    {
        TVariable local;
        local.name = QStringLiteral("CTEd");
        local.value = std::fabs(expansion_coefficient - machine_expansion_coefficient);
        Log({QStringLiteral("Local variable"), local.name, Number(local.value, 6)});
        derived.push_back(local);
    }
    if (uses(QStringLiteral("CTEc")))
    {
        TVariable local;
        local.name = QStringLiteral("CTEc");
        local.value = expansion_coefficient;
        Log({QStringLiteral("Local variable"), local.name, Number(local.value, 6)});
        derived.push_back(local);
    }
    // Lc and L are valued per length.
    if (uses(QStringLiteral("Lc")))
    {
        TVariable local;
        local.name = QStringLiteral("Lc");
        derived.push_back(local);
    }
    if (uses(QStringLiteral("L")))
    {
        TVariable local;
        local.name = QStringLiteral("L");
        derived.push_back(local);
    }
    return derived;
}

// Prepares everything that does not depend on a length: the global variables, the group results,
// and then one variable result for each further name those need. The order is fixed by the data:
// the needed names come from the group results, and the global names are taken out of them.
void TGroupCalculation::Calculate_Group(const TCalculationInput& input)
{
    Log({QStringLiteral("Calculating data for group: %1").arg(input.group_name)});
    Log({QStringLiteral("Global variables")});

    global_variables.clear();
    user_variable_names.clear();
    for (const TCalculationVariable& variable : input.variables)
    {
        // A variable without a valid value is a user variable: its value is to come from the group
        // item its description names. The set of these names later tells a variable with a bad
        // choice from a name that is no variable.
        if (!variable.valid)
        {
            user_variable_names.insert(variable.name);
            continue;
        }
        TVariable global;
        global.name = variable.name;
        global.description = variable.description;
        global.value = variable.value;
        global_variables.push_back(global);
        if (!Is_Local_Name(variable.name))
            Log({QStringLiteral("Variable"), variable.name, Number(variable.value, 6)});
    }

    group_results.clear();
    variable_results.clear();
    problems.clear();
    problem_keys.clear();
    correlations = input.correlations;
    group_row_names.clear();
    row_correlations.clear();

    // Loaded before anything else: no evaluation of this calculation may see
    // the values of the one before.
    budget.Clear_Variables();
    for (const TVariable& variable : global_variables)
        budget.Set_Variable(variable.name, variable.value);

    TStoreIndex index;
    Build_Store_Index(budget, &index);

    // the names of each group result, worked out once for its local variables
    // and again needed for the user variables
    std::vector<QStringList> result_names;
    result_names.reserve(static_cast<std::size_t>(input.group_items.size()));
    for (const QString& group_item : input.group_items)
    {
        Log({QStringLiteral("Processing"), group_item});

        TGroupItemResult result;
        const TComponent* found = Identify_Result(index, input, group_item, &result);
        // An unidentified item keeps its place in group_results, so that the report can show it
        // where it stands in the group. It adds no names and no rows.
        if (!found)
        {
            group_results.push_back(result);
            continue;
        }
        const TComponent& component = *found;
        result.length = TBudget::Identifier_Length(component, result.identifier);

        // The test is the one Walk_Group applies to its rows, so group_row_names follows the
        // group's rows in the same order. The rows of user variables are not listed and so take no
        // part in the correlations.
        for (const TComponentItem& item : component.items)
        {
            if (result.component_item_name.isEmpty() || item.name == result.component_item_name)
                group_row_names.append(Correlation_Row_Name(component.name, item.name));
        }

        const QStringList names = Result_Names(index, result);
        result_names.push_back(names);
        result.local_variables = Derived_Variables(component, result.identifier, names,
                                                   input.machine_expansion_coefficient);
        group_results.push_back(result);
    }

    // The first of several variables with one name decides the description. A needed name that the
    // input does not hold gets an empty one.
    QHash<QString, QString> descriptions;
    for (const TCalculationVariable& variable : input.variables)
    {
        if (!descriptions.contains(variable.name))
            descriptions.insert(variable.name, variable.description);
    }

    // Each needed name is treated as a group item in its own right, the one its description names.
    const QStringList needed = Needed_From(result_names, global_variables);
    for (const QString& name : needed)
    {
        const QString description = descriptions.value(name);
        Log({QStringLiteral("Processing"), QStringLiteral("%1 (%2)").arg(description, name)});

        TGroupItemResult result;
        TVariable variable;
        variable.name = name;
        variable.description = description;
        // A variable result holds exactly one local variable, the user variable itself, even when
        // nothing is identified; other methods read it with front(). The variables derived from
        // its component go to component_variables instead.
        result.local_variables.push_back(variable);

        const TComponent* found = Identify_Result(index, input, description, &result);
        if (found)
        {
            result.length = TBudget::Identifier_Length(*found, result.identifier);
            result.component_variables =
                Derived_Variables(*found, result.identifier, Result_Names(index, result),
                                  input.machine_expansion_coefficient);
        }
        variable_results.push_back(result);
    }
    // Both lists are complete only now, and without correlations row_correlations stays empty as
    // cleared above.
    if (!correlations.empty())
        row_correlations = Row_Correlations(group_row_names, correlations);
}

// The value of a derived variable at one length; CTEd and CTEc keep the value they were made with.
double TGroupCalculation::Local_Variable_Value(const TGroupItemResult& result,
                                               const TVariable& variable, double length)
{
    // Truncated, and with a margin of 0.1 percent, so that an exact multiple still counts as the
    // step below. With a result length of 500, a length of 500 gives 0, 1000 gives 1 (1000 / 500.5
    // = 1.998) and 1002 gives 2. A result length of zero gives 0 and avoids the division.
    if (variable.name == QLatin1String("Lc"))
        return result.length > 0.0 ? std::trunc(length / (result.length * 1.001)) : 0.0;
    if (variable.name == QLatin1String("L"))
        return length;
    return variable.value;
}

// Fills what is known of a section before any row is valued. The identifiers start with the
// default text, followed by the component's own, hence the one extra place reserved.
TReportSection TGroupCalculation::Start_Section(const TComponent& component,
                                                const TGroupItemResult& result,
                                                bool is_variable) const
{
    TReportSection section;
    section.component_name = result.component_name;
    section.identifier = result.identifier;
    section.identifiers.reserve(static_cast<int>(component.instances.size()) + 1);
    section.identifiers.append(Default_Identifier_Text());
    for (const TComponentIdentifier& identifier : component.instances)
        section.identifiers.append(identifier.name);
    section.is_variable = is_variable;
    section.group_item = Section_Group_Item(result, is_variable);
    section.variable_name = Section_Variable_Name(result, is_variable);
    return section;
}

// The parts of a row that depend on neither the length nor the variables. The value, its text and
// validity are left to the caller, which lets Export_Row build this once for a series.
TReportRow TGroupCalculation::Row_Texts(const TComponentItem& item, const QString& identifier)
{
    TReportRow row;
    row.name = item.name;
    row.length_dependent = TBudget::Is_Length_Dependent(item.expression_type);
    row.temperature = TBudget::Is_Temperature(item.expression_type);
    // as the names read an unknown number: Normal, Type A
    row.distribution =
        item.distribution >= DISTRIBUTION_NORMAL && item.distribution <= DISTRIBUTION_STEP
            ? static_cast<TDistribution>(item.distribution)
            : DISTRIBUTION_NORMAL;
    row.uncertainty_type =
        item.uncertainty_type == UNCERTAINTY_TYPE_B ? UNCERTAINTY_TYPE_B : UNCERTAINTY_TYPE_A;
    row.expression_type_text =
        row.length_dependent ? QStringLiteral("Length Dependent") : QStringLiteral("Constant");
    row.expression = TBudget::Item_Expression(item, identifier);
    row.uncertainty_type_text = TBudget::Uncertainty_Type_Name(item.uncertainty_type);
    row.sensitivity_text = Repeated_Number(item.sensitivity, 6);
    row.distribution_text = TBudget::Distribution_Name(item.distribution);
    row.divisor = TBudget::Divisor(item.distribution);
    row.degrees_of_freedom =
        Effective_Degrees_Of_Freedom(item.degrees_of_freedom, item.reliability_percent);
    return row;
}

void TGroupCalculation::Log_Export_Row(const TComponent& component, const TComponentItem& item,
                                       double value, const QString& length_text) const
{
    // Asked before any text is made, since an export comes here for each row at each length and
    // the formatting would be wasted on a sink that does not show these lines.
    if (!log_sink.Shows(LOG_ALL))
        return;
    // The list is a member reused from row to row to save allocations, and is filled with four
    // places at its first use. The columns are overwritten by place, so it must have its full size
    // before the lines below.
    if (export_columns.size() != 4)
        export_columns = QStringList{QString(), QString(), QString(), QString()};
    export_columns[0] = length_text;
    QString& value_text = export_columns[1];
    value_text.resize(0); // keeps its room when the sink kept no copy
    Append_Fixed_Number(&value_text, value, 6);
    export_columns[2] = component.name;
    export_columns[3] = item.name;
    log_sink(export_columns);
}

TReportRow TGroupCalculation::Build_Row(const TComponent& component, const TComponentItem& item,
                                        const QString& identifier, double length) const
{
    TReportRow row = Row_Texts(item, identifier);

    bool valid = false;
    const double value = budget.Evaluate_Item(component, item, identifier, length, &valid);
    row.valid = valid;
    // An invalid row counts as 0 in the numbers, while its text says ERR and its valid flag is
    // false.
    row.value = valid ? value : 0.0;

    row.value_text = valid ? Number(value, 6) : QStringLiteral("ERR");
    const QString unit_class =
        row.temperature ? QStringLiteral("Temperature") : QStringLiteral("Linear");
    // The first column, under the title "Name", is left empty: the component name was logged on a
    // line of its own when the section began.
    Log({QString(), unit_class, row.expression_type_text, row.value_text, row.sensitivity_text,
         row.distribution_text, Repeated_Number(row.divisor, 6), item.name});
    return row;
}

// Values one row at one length and hands it to the export data. A failed evaluation is exported as
// 0, so the series still gets a value at this length.
void TGroupCalculation::Export_Row(const TComponent& component, const TComponentItem& item,
                                   const TGroupItemResult& result, bool is_variable, double length,
                                   const QString& length_text, TExportData& data)
{
    // After the first length a row's series exists and only its value is
    // new: its texts are built once, for the series.
    bool valid = false;
    double value = budget.Evaluate_Item(component, item, result.identifier, length, &valid);
    if (!valid)
        value = 0.0;
    Log_Export_Row(component, item, value, length_text);
    // Only group rows are reported. When a user variable cannot be worked out, Set_User_Variable
    // has already reported the variable, and its rows would repeat that.
    if (!valid && !is_variable)
    {
        TCalculationProblem problem;
        problem.kind = TCalculationProblem::PROBLEM_ITEM;
        problem.component_name = result.component_name;
        problem.item_name = item.name;
        problem.expression = TBudget::Item_Expression(item, result.identifier);
        problem.length = length;
        Add_Problem(problem);
    }
    if (data.Add_Export_Row_Value(is_variable, result.component_name, item.name, value, length))
        return;

    // No series took the value, so a section with this single row is made to start one.
    TReportSection section;
    section.component_name = result.component_name;
    section.identifier = result.identifier;
    section.is_variable = is_variable;
    TReportRow row = Row_Texts(item, result.identifier);
    row.valid = valid;
    row.value = value;
    section.rows.push_back(std::move(row));
    data.Add_Export_Section(section, length);
}

void TGroupCalculation::Add_Problem(const TCalculationProblem& problem)
{
    // Named once, at the first length: the kind and the names make the key.
    const QString key = QString::number(problem.kind) % QLatin1Char('\n') % problem.component_name %
                        QLatin1Char('\n') % problem.item_name % QLatin1Char('\n') %
                        problem.variable_name % QLatin1Char('\n') % problem.group_item;
    // The length is no part of the key, so an item that fails at 100 lengths makes one problem,
    // which carries the first of them. The line breaks between the parts keep names such as "AB"
    // and "C" apart from "A" and "BC".
    if (problem_keys.contains(key))
        return;
    problem_keys.insert(key);
    problems.push_back(problem);
    // Worked out here, while the variables are those the item was evaluated
    // with, and once per problem: a lane hands its problems on with the reason.
    TCalculationProblem& added = problems.back();
    if (added.kind == TCalculationProblem::PROBLEM_ITEM && added.reason.isEmpty())
    {
        added.reason = budget.evaluator.Problem(added.expression);
        // the text reads, but the contribution is 1/0, SQRT(-1) or the like
        if (added.reason.isEmpty())
            added.reason = QStringLiteral("the result is not a finite number");
    }
}

// Tells apart, for Message, a group item that was not found and a user variable whose item was not
// found; only the latter carries a variable name.
void TGroupCalculation::Add_Unidentified(const TGroupItemResult& result, bool is_variable)
{
    TCalculationProblem problem;
    problem.kind = TCalculationProblem::PROBLEM_UNIDENTIFIED;
    problem.group_item = result.group_item;
    if (is_variable && !result.local_variables.empty())
    {
        problem.variable_name = result.local_variables.front().name;
        problem.known_variable = user_variable_names.contains(problem.variable_name);
    }
    Add_Problem(problem);
}

// Must run before the walk sets the variables of the next result, since Add_Problem works out the
// reason with the variables the budget holds at that moment.
void TGroupCalculation::Add_Invalid_Rows(const TReportSection& section, double length)
{
    for (const TReportRow& row : section.rows)
    {
        if (row.valid)
            continue;
        TCalculationProblem problem;
        problem.kind = TCalculationProblem::PROBLEM_ITEM;
        problem.component_name = section.component_name;
        problem.item_name = row.name;
        problem.expression = row.expression;
        problem.length = length;
        Add_Problem(problem);
    }
}

// Works out a user variable at the length and puts it into the budget for the rows that follow. On
// failure the value is 0, the problem is noted and the budget's variable is not set here.
bool TGroupCalculation::Set_User_Variable(const TStoreIndex& index, const TGroupItemResult& result,
                                          double length, double* value)
{
    // These come first because the evaluation below reads them from the budget.
    for (const TVariable& derived : result.component_variables)
        budget.Set_Variable(derived.name, Local_Variable_Value(result, derived, length));

    const TVariable& variable = result.local_variables.front();
    bool valid = false;
    *value = Evaluate_Group_Item(index, variable.description, result.identifier, length, &valid);
    if (!valid)
    {
        *value = 0.0;
        TCalculationProblem problem;
        problem.kind = TCalculationProblem::PROBLEM_VARIABLE;
        problem.variable_name = variable.name;
        problem.group_item = variable.description;
        problem.length = length;
        Add_Problem(problem);
        return false;
    }
    budget.Set_Variable(variable.name, *value);
    return true;
}

namespace
{
// The section of a group item that identifies nothing: no rows, its name.
TReportSection Unidentified_Section(const TGroupItemResult& result, bool is_variable)
{
    TReportSection section;
    section.is_variable = is_variable;
    section.identified = false;
    section.group_item = Section_Group_Item(result, is_variable);
    section.variable_name = Section_Variable_Name(result, is_variable);
    return section;
}
} // namespace

// The walk that a report and an export share over the group at one length:
// the variable results first (each sets its user variable), then the group
// results (each sets its local variables); each identified result's items
// become rows. What each step makes of it is the visitor's. False when the
// group mixes linear and temperature items.
template <typename TVisitor>
bool TGroupCalculation::Walk_Group(const TStoreIndex& index, double length, TVisitor& visitor)
{
    // User variables come before the group results because the group's expressions read them.
    for (std::size_t r = 0; r < variable_results.size(); ++r)
    {
        const TGroupItemResult& result = variable_results[r];
        if (!result.identified)
        {
            Add_Unidentified(result, true);
            visitor.Unidentified(result, true);
            continue;
        }
        // The visitor chooses how the component is found: the report looks it up by name, the
        // export takes it from its plan by the place r.
        const TComponent& component = visitor.Component(index, result, true, r);
        visitor.Begin_Section(component, result, true);
        double value = 0.0;
        // Has to come before the rows, which are valued with the variables that the budget holds
        // at that moment.
        const bool valid = Set_User_Variable(index, result, length, &value);
        visitor.User_Variable(result, r, valid, value);
        for (const TComponentItem& item : component.items)
        {
            if (result.component_item_name.isEmpty() || item.name == result.component_item_name)
                visitor.Row(component, item, result, true);
        }
        visitor.End_Section(true);
    }

    TUnitClass unit_class;
    for (std::size_t r = 0; r < group_results.size(); ++r)
    {
        const TGroupItemResult& result = group_results[r];
        if (!result.identified)
        {
            Add_Unidentified(result, false);
            visitor.Unidentified(result, false);
            continue;
        }
        const TComponent& component = visitor.Component(index, result, false, r);
        visitor.Begin_Section(component, result, false);
        // The budget keeps one value per name, so each result sets its own again. Without this,
        // the rows would be valued with the L or CTEc of the result before.
        for (std::size_t v = 0; v < result.local_variables.size(); ++v)
        {
            const TVariable& variable = result.local_variables[v];
            const double value = Local_Variable_Value(result, variable, length);
            visitor.Local_Variable(result, r, v, value);
            budget.Set_Variable(variable.name, value);
        }
        for (const TComponentItem& item : component.items)
        {
            if (!result.component_item_name.isEmpty() && item.name != result.component_item_name)
                continue;
            // Refusing ends the walk midway, after earlier rows have reached the visitor. An item
            // outside the result was skipped above and cannot cause a refusal.
            if (!unit_class.Accepts(item.expression_type))
            {
                Log({Mix_Message()});
                return false;
            }
            visitor.Row(component, item, result, false);
        }
        visitor.End_Section(false);
    }
    return true;
}

// Makes the sections of the report at one length, from the results of the last Calculate_Group.
// False means that the group mixes its classes, and then sections and problems are both empty.
bool TGroupCalculation::Generate_Report_Data(double length, std::vector<TReportSection>* sections)
{
    STROVEL_REQUIRE(sections);
    sections->clear();
    problems.clear();
    problem_keys.clear();

    TStoreIndex index;
    Build_Store_Index(budget, &index);

    Log({QStringLiteral("Generating report")});
    Log({QStringLiteral("Reporting length"), Number(length, 3)});
    Log(Report_Header());

    // Each result a section of rows, every step logged.
    class TReportVisitor
    {
    public:
        // The visitor is local to a member function and so has the access that function has. It
        // holds references only and must not outlive this call.
        TReportVisitor(TGroupCalculation& owner, std::vector<TReportSection>& made, double at)
            : calculation(owner), sections(made), length(at)
        {
        }
        const TComponent& Component(const TStoreIndex& store, const TGroupItemResult& result, bool,
                                    std::size_t)
        {
            // Looked up by name each time, which is cheap enough for a report that walks the group
            // once.
            return store.Component(result.component_name);
        }
        void Unidentified(const TGroupItemResult& result, bool is_variable)
        {
            sections.push_back(Unidentified_Section(result, is_variable));
        }
        void Begin_Section(const TComponent& component, const TGroupItemResult& result,
                           bool is_variable)
        {
            section = calculation.Start_Section(component, result, is_variable);
            calculation.Log({result.component_name});
        }
        void User_Variable(const TGroupItemResult& result, std::size_t, bool valid, double value)
        {
            const TVariable& variable = result.local_variables.front();
            section.variable_valid = valid;
            if (valid)
                calculation.Log(
                    {QString(), QStringLiteral("%1 = %2").arg(variable.name, Number(value, 6))});
            else
                calculation.Log({QStringLiteral("ERR:  Variable"), variable.name});
        }
        void Local_Variable(const TGroupItemResult& result, std::size_t, std::size_t v,
                            double value)
        {
            calculation.Log({QString(), QStringLiteral("%1 = %2").arg(
                                            result.local_variables[v].name, Number(value, 6))});
        }
        void Row(const TComponent& component, const TComponentItem& item,
                 const TGroupItemResult& result, bool)
        {
            section.rows.push_back(
                calculation.Build_Row(component, item, result.identifier, length));
        }
        // Only group rows are reported as problems, as in Export_Row. The section is moved into
        // the list, and a fresh one takes its place so that nothing carries over to the next.
        void End_Section(bool is_variable)
        {
            if (!is_variable)
                calculation.Add_Invalid_Rows(section, length);
            sections.push_back(std::move(section));
            section = TReportSection();
        }

    private:
        TGroupCalculation& calculation;
        std::vector<TReportSection>& sections;
        double length;
        TReportSection section;
    };

    TReportVisitor visitor(*this, *sections, length);
    if (!Walk_Group(index, length, visitor))
    {
        // Drops the sections made before the refused row, so a caller never sees half a report.
        sections->clear();
        problems.clear();
        problem_keys.clear();
        return false;
    }
    return true;
}

// Works out once what does not change from length to length: the component of each result and a
// number for each pair of component and variable name. The lists run parallel to variable_results
// and group_results, so a plan is good only for the results it was made from and while the
// components stay where they are.
TGroupCalculation::TExportPlan TGroupCalculation::Plan_Export(const TStoreIndex& index) const
{
    TExportPlan plan;
    QHash<QPair<QString, QString>, int> keys;
    // Gives equal pairs the same number. Two group entries for items of one component that both
    // use L get the key lists {0} and {0}, with a key_count of 1.
    const auto key = [&](const QString& component_name, const QString& name)
    {
        const auto found = keys.constFind(qMakePair(component_name, name));
        if (found != keys.constEnd())
            return found.value();
        keys.insert(qMakePair(component_name, name), plan.key_count);
        return plan.key_count++;
    };
    for (const TGroupItemResult& result : variable_results)
    {
        // An unidentified result takes a null pointer and the key -1 only to keep the places
        // aligned. Neither is used, as Walk_Group passes over such a result before asking for its
        // component.
        plan.variable_components.push_back(
            result.identified ? &index.Component(result.component_name) : nullptr);
        plan.variable_keys.push_back(
            result.identified ? key(result.component_name, result.local_variables.front().name)
                              : -1);
    }
    for (const TGroupItemResult& result : group_results)
    {
        plan.group_components.push_back(result.identified ? &index.Component(result.component_name)
                                                          : nullptr);
        std::vector<int> result_keys;
        if (result.identified)
        {
            for (const TVariable& variable : result.local_variables)
                result_keys.push_back(key(result.component_name, variable.name));
        }
        plan.group_keys.push_back(std::move(result_keys));
    }
    return plan;
}

// Exports a single length with an index and plan of its own, needing no Begin_Export. It clears
// neither the export data nor the problems, so both add to what is there.
bool TGroupCalculation::Generate_Export_Data(double length, TExportData& data)
{
    TStoreIndex index;
    Build_Store_Index(budget, &index);
    return Export_At(index, Plan_Export(index), length, data);
}

// Clears the export data and takes the lengths in the order given. It stops at the first length
// that is refused and returns false, leaving in data what was handed over by then.
bool TGroupCalculation::Generate_Export(const std::vector<double>& lengths, TExportData& data)
{
    data.Clear_Export();
    Begin_Export();
    for (const double length : lengths)
    {
        if (!Export_Length(length, data))
            return false;
    }
    return true;
}

// Makes the index and the plan that every Export_Length shares. It has to be called again after
// another Calculate_Group or a change to the budget's components, since the plan points to
// components and follows the results by place.
void TGroupCalculation::Begin_Export()
{
    problems.clear();
    problem_keys.clear();
    Build_Store_Index(budget, &export_index);
    export_plan = Plan_Export(export_index);
    export_begun = true;
}

bool TGroupCalculation::Export_Length(double length, TExportData& data)
{
    // Without Begin_Export there would be no plan for the walk to read.
    STROVEL_REQUIRE(export_begun);
    return Export_At(export_index, export_plan, length, data);
}

bool TGroupCalculation::Export_At(const TStoreIndex& index, const TExportPlan& plan, double length,
                                  TExportData& data)
{
    // Each length starts from the global variables alone, so no user or derived variable of the
    // length before can reach a row of this one.
    budget.Clear_Variables();
    for (const TVariable& variable : global_variables)
    {
        // Handed over at each length under an empty component name, which keeps the globals apart
        // from the variables of a component.
        data.Add_Export_Value(QString(), variable.name, variable.value);
        budget.Set_Variable(variable.name, variable.value);
    }

    Log({});
    Log(Export_Header());

    // Each row's value handed to the export data, with the variables the
    // rows were valued with.
    class TExportVisitor
    {
    public:
        // The length's text is formatted once here for all the rows. The marks in exported start
        // at zero with each visitor, and thus for each length.
        TExportVisitor(TGroupCalculation& owner, const TExportPlan& export_plan,
                       TExportData& export_data, double at)
            : calculation(owner), plan(export_plan), data(export_data), length(at),
              length_text(Number(at, 3) % QLatin1String(" mm")),
              exported(static_cast<std::size_t>(export_plan.key_count), 0)
        {
        }
        const TComponent& Component(const TStoreIndex&, const TGroupItemResult&, bool is_variable,
                                    std::size_t r)
        {
            return is_variable ? *plan.variable_components[r] : *plan.group_components[r];
        }
        void Unidentified(const TGroupItemResult&, bool) {}
        void Begin_Section(const TComponent&, const TGroupItemResult&, bool) {}
        void User_Variable(const TGroupItemResult& result, std::size_t r, bool valid, double value)
        {
            const TVariable& variable = result.local_variables.front();
            if (valid)
            {
                Export_Once(plan.variable_keys[r], result.component_name, variable.name, value);
                return;
            }
            calculation.Log({QStringLiteral("ERR:  Variable"), variable.name});
            // The rows that follow are then valued with 0 for this variable, and not with an
            // unknown name.
            calculation.budget.Set_Variable(variable.name, 0.0);
        }
        void Local_Variable(const TGroupItemResult& result, std::size_t r, std::size_t v,
                            double value)
        {
            Export_Once(plan.group_keys[r][v], result.component_name,
                        result.local_variables[v].name, value);
        }
        void Row(const TComponent& component, const TComponentItem& item,
                 const TGroupItemResult& result, bool is_variable)
        {
            calculation.Export_Row(component, item, result, is_variable, length, length_text, data);
        }
        void End_Section(bool) {}

    private:
        // Two items of one Individual component are two group entries with
        // the same local variables; handing them over twice would give that
        // variable two values at this length and shift every later column of
        // its line.
        void Export_Once(int key, const QString& component_name, const QString& name, double value)
        {
            // Marked by the plan's number, which spares a lookup by two strings for each variable
            // at each length. The elements are char because a vector of bool could not give a
            // plain reference to one.
            char& done = exported[static_cast<std::size_t>(key)];
            if (done)
                return;
            done = 1;
            data.Add_Export_Value(component_name, name, value);
        }

        TGroupCalculation& calculation;
        const TExportPlan& plan;
        TExportData& data;
        double length;
        QString length_text;
        std::vector<char> exported;
    };

    TExportVisitor visitor(*this, plan, data, length);
    return Walk_Group(index, length, visitor);
}
