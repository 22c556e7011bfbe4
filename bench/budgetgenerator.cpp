/*
 * Builds a repeatable budget from formulas on the component index, without random numbers, so
 * equal shapes give equal budgets. Components come in decades: place 0 is a thermometer and places
 * 1 to 9 are linear equipment, some of whose expressions use variables standing for the components
 * at places 0 and 5. Generate_Budget fills the budget and a TGeneratedBudget side by side and has
 * to run first; the calculation input, the saved file's variables and groups and the command-line
 * arguments are then derived from that second structure.
 */
#include "budgetgenerator.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <cstdlib>

namespace
{

// A template that Make_Item turns into an item. It owns none of its texts, so a text built at run
// time needs storage that outlives the pattern. A null name gives a numbered one.
struct TItemPattern
{
    const char* name;
    const char* expression;
    const char* replacement; // null: the replacement follows the default
    int expression_type;
    int distribution;
    int uncertainty_type;
    double sensitivity;
};

// The linear contributors of a piece of CMM equipment; the fifth item is
// chosen by the component's place in its decade (see Linear_Item).
const TItemPattern linear_items[] = {
    {"Calibration", "0.0004 + 0.0002 * Lc", "0.00035 + 0.0002 * Lc", EXPRESSION_CONSTANT_LINEAR,
     DISTRIBUTION_NORMAL, UNCERTAINTY_TYPE_B, 1.0},
    {"Resolution", "Sr / 2", nullptr, EXPRESSION_CONSTANT_LINEAR, DISTRIBUTION_RECTANGULAR,
     UNCERTAINTY_TYPE_B, 1.0},
    {"Repeatability", "SQRT(Sdev^2 + 0.00025^2)", "sqrt(Sdev^2 + 0.0002^2)",
     EXPRESSION_CONSTANT_LINEAR, DISTRIBUTION_NORMAL, UNCERTAINTY_TYPE_A, 0.5},
    {"Thermal Expansion", "SUMSQ(Tr * CTEd, Td * CTEc, Tg * CTEm)", nullptr,
     EXPRESSION_LENGTH_DEPENDENT_LINEAR, DISTRIBUTION_RECTANGULAR, UNCERTAINTY_TYPE_B, 1.0},
};

// The first entry matters: a thermometer's user variable refers to its first group item, as in
// "Thermometer 0001 - Air". From the sixth item on the table is used again from the top.
const TItemPattern temperature_items[] = {
    {"Air", "SQRT(Tg^2 + 0.01)", "SQRT(Tg^2 + 0.0064)", EXPRESSION_CONSTANT_TEMPERATURE,
     DISTRIBUTION_NORMAL, UNCERTAINTY_TYPE_B, 1.0},
    {"Calibration", "0.02", nullptr, EXPRESSION_CONSTANT_TEMPERATURE, DISTRIBUTION_NORMAL,
     UNCERTAINTY_TYPE_B, 1.0},
    {"Resolution", "0.01 / 2", nullptr, EXPRESSION_CONSTANT_TEMPERATURE, DISTRIBUTION_RECTANGULAR,
     UNCERTAINTY_TYPE_B, 1.0},
    {"Drift", "Tr * 0.01", "Tr * 0.015", EXPRESSION_LENGTH_DEPENDENT_TEMPERATURE,
     DISTRIBUTION_RECTANGULAR, UNCERTAINTY_TYPE_B, 1.0},
    {"Self Heating", "SUMSQ(0.005, Td * 0.01)", nullptr, EXPRESSION_LENGTH_DEPENDENT_TEMPERATURE,
     DISTRIBUTION_TRIANGULAR, UNCERTAINTY_TYPE_A, 1.0},
};

const char* const equipment_kinds[] = {"Scale",          "Probe",    "Gauge Block",
                                       "Rotary Table",   "Artefact", "Stylus",
                                       "Interferometer", "Fixture",  "Reference Sphere"};

QString Number_Text(int number)
{
    return QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
}

bool Is_Thermometer(int index)
{
    return index % 10 == 0;
}

// Index 0 gives "Thermometer 0001" and index 6 "Stylus 0007". The thermometer has to be handled
// first, since place 0 would read the kinds at -1.
QString Component_Name(int index)
{
    if (Is_Thermometer(index))
        return QStringLiteral("Thermometer ") + Number_Text(index + 1);
    return QLatin1String(equipment_kinds[index % 10 - 1]) + QLatin1Char(' ') +
           Number_Text(index + 1);
}

int Component_Mode(int index)
{
    // the decade's fifth component is referred to by its bare name
    if (Is_Thermometer(index))
        return MODE_INDIVIDUAL;
    // Place 5 is odd and would otherwise be individual; Group_Items would then list its items, and
    // the reference variable would stand for one item instead of the component.
    if (index % 10 == 5)
        return MODE_SUM;
    return index % 2 == 1 ? MODE_INDIVIDUAL : MODE_SUM;
}

// Rounds down to the decade's thermometer: index 37 gives 37 / 10 * 10 + 1 = 31, hence "UT0031".
// The thermometer's own index 30 gives the same name, so definition and use agree.
QString Thermometer_Variable(int index)
{
    return QStringLiteral("UT") + Number_Text(index / 10 * 10 + 1);
}

// Index 37 gives "UR0036", the variable of the component at index 35. Places 6 to 9 use it and
// come after place 5, so a budget that ends inside a decade still defines it.
QString Reference_Variable(int index)
{
    return QStringLiteral("UR") + Number_Text(index / 10 * 10 + 6);
}

// A built text lives in `storage` and the returned pattern only points at it, so the caller keeps
// `storage` alive and unchanged until the item is made. The first four items do not touch it.
TItemPattern Linear_Item(int component_index, int item_index, QByteArray* storage)
{
    if (item_index < 4)
        return linear_items[item_index];

    const int place = component_index % 10;
    TItemPattern pattern{"Drift",
                         nullptr,
                         nullptr,
                         EXPRESSION_CONSTANT_LINEAR,
                         DISTRIBUTION_NORMAL,
                         UNCERTAINTY_TYPE_B,
                         1.0};
    if (item_index > 4)
    {
        pattern.name = nullptr;
        *storage = QStringLiteral("0.0001 * %1").arg(item_index).toLatin1();
    }
    else if (place >= 1 && place <= 4)
    {
        // a thermometer's uncertainty acting on the part's expansion
        *storage = (Thermometer_Variable(component_index) + QStringLiteral(" * CTEc")).toLatin1();
        pattern.expression_type = EXPRESSION_LENGTH_DEPENDENT_LINEAR;
        pattern.distribution = DISTRIBUTION_RECTANGULAR;
    }
    else if (place == 5)
    {
        *storage = QByteArrayLiteral("0.0001 + 0.0002 * L / 1000");
        pattern.distribution = DISTRIBUTION_TRIANGULAR;
    }
    else
    {
        *storage = (QStringLiteral("SUMSQ(") + Reference_Variable(component_index) +
                    QStringLiteral(", 0.0001)"))
                       .toLatin1();
    }
    pattern.expression = storage->constData();
    return pattern;
}

// The text of an item whose figures were typed for this one item: the first
// number with a decimal point (else the first whole number) gets six more
// digits from `serial`, so the value stays within one unit of its last digit
// and the text is the budget's only one with that serial. A text without a
// number is scaled by a factor just above 1.
QString Distinct_Text(const QString& text, int serial)
{
    // The lookbehind skips digits inside names: "UT0031 * CTEc" matches neither pattern, so serial
    // 7 makes it "UT0031 * CTEc * 1.000007" and the variable name stays whole.
    static const QRegularExpression decimal(QStringLiteral("(?<![\\w.])\\d*\\.\\d+"));
    static const QRegularExpression whole(QStringLiteral("(?<![\\w.])\\d+(?![\\w.])"));
    // Serials repeat after one million; 5000 components of 5 items with 2 identifiers span 5000 *
    // 5 * 3 = 75000.
    const QString digits = QStringLiteral("%1").arg(serial % 1000000, 6, 10, QLatin1Char('0'));

    // Decimals are tried first so that an exponent is not picked while a decimal exists: with
    // serial 7, "SQRT(Sdev^2 + 0.00025^2)" gets 0.00025000007 and its powers stay 2. "Sr / 2" has
    // only a whole number and becomes "Sr / 2.000007".
    QRegularExpressionMatch match = decimal.match(text);
    if (match.hasMatch())
    {
        QString result = text;
        result.insert(match.capturedEnd(), digits);
        return result;
    }
    match = whole.match(text);
    if (match.hasMatch())
    {
        QString result = text;
        result.insert(match.capturedEnd(), QLatin1Char('.') + digits);
        return result;
    }
    return text + QStringLiteral(" * 1.") + digits;
}

// serial: the item's number in the budget, for distinct texts; -1 keeps the
// pattern's texts.
TComponentItem Make_Item(const TItemPattern& pattern, int item_index,
                         const std::vector<TComponentIdentifier>& identifiers, int serial)
{
    // one serial for the default text and one per identifier's replacement
    const int texts_per_item = static_cast<int>(identifiers.size()) + 1;
    // With two identifiers an item spans three serials: item 4 has 12 for its default text and 13
    // and 14 for replacements, so neighbouring items do not overlap.
    const auto text = [&](const char* pattern_text, int offset)
    {
        const QString shared = QLatin1String(pattern_text);
        return serial < 0 ? shared : Distinct_Text(shared, serial * texts_per_item + offset);
    };

    TComponentItem item;
    item.name =
        pattern.name ? QLatin1String(pattern.name) : QStringLiteral("Item %1").arg(item_index + 1);
    item.expression = text(pattern.expression, 0);
    item.expression_type = pattern.expression_type;
    item.distribution = pattern.distribution;
    item.uncertainty_type = pattern.uncertainty_type;
    item.sensitivity = pattern.sensitivity;
    // The component page gives every identifier a replacement; most keep
    // following the default.
    for (std::size_t i = 0; i < identifiers.size(); ++i)
    {
        TReplacementItem replacement;
        replacement.identifier = identifiers[i].name;
        if (pattern.replacement && i % 2 == 0)
        {
            replacement.expression = text(pattern.replacement, static_cast<int>(i) + 1);
            replacement.use_default = false;
        }
        else
        {
            // Copied from the finished item and not from the pattern, so the added digits are the
            // same as in the default.
            replacement.expression = item.expression;
            replacement.use_default = true;
        }
        item.replacement_items.push_back(replacement);
    }
    return item;
}

TComponent Make_Component(const TBudgetShape& shape, int index)
{
    TComponent component;
    component.name = Component_Name(index);
    component.mode = Component_Mode(index);
    component.length = 100.0 * (1 + index % 5);
    component.expansion_coefficient = 0.0115;
    component.export_equipment = index % 3 == 0;
    component.limit_uncertainty_length = index % 4 == 3;

    for (int i = 0; i < shape.identifiers_per_component; ++i)
    {
        TComponentIdentifier identifier;
        // Index 0 gives "S0001A" and "S0001B". The letters start again after 26, so a component
        // with more identifiers than that would repeat names.
        identifier.name =
            QStringLiteral("S%1%2").arg(Number_Text(index + 1)).arg(QChar('A' + i % 26));
        identifier.calibration_date = QStringLiteral("Mar %1 2024").arg(1 + (index + i) % 28);
        identifier.calibration_due_date = QStringLiteral("Mar %1 2025").arg(1 + (index + i) % 28);
        identifier.length = component.length * (1 + i) + 0.00025;
        identifier.expansion_coefficient = 0.0112 - 0.0004 * (i % 3);
        component.instances.push_back(identifier);
    }

    for (int j = 0; j < shape.items_per_component; ++j)
    {
        // Declared before the pattern and inside the loop, so a built text lives until Make_Item
        // has copied it into the item's strings.
        QByteArray storage;
        const TItemPattern pattern =
            Is_Thermometer(index) ? temperature_items[j % 5] : Linear_Item(index, j, &storage);
        const int serial = shape.expression_texts == EXPRESSIONS_DISTINCT
                               ? index * shape.items_per_component + j
                               : -1;
        TComponentItem item = Make_Item(pattern, j, component.instances, serial);
        // The sixth temperature item becomes "Air 6". Without the number, two items of a
        // thermometer would have the same name and the same group entry.
        if (Is_Thermometer(index) && j >= 5)
            item.name = QStringLiteral("%1 %2").arg(item.name).arg(j + 1);
        component.items.push_back(item);
    }
    return component;
}

QStringList Group_Items(const TComponent& component)
{
    if (component.mode != MODE_INDIVIDUAL)
        return {component.name};
    QStringList names;
    for (const TComponentItem& item : component.items)
        names.append(component.name + QStringLiteral(" - ") + item.name);
    return names;
}

TVariable Variable(const char* name, const char* description, int list_row = -1)
{
    TVariable variable;
    variable.name = QLatin1String(name);
    variable.description = QLatin1String(description);
    variable.list_row = list_row;
    return variable;
}

// The values the variables page works out from its fields.
bool Reserved_Value(const TGeneratedBudget& generated, const QString& name, double* value)
{
    const TUserInput& input = generated.input_data;
    *value = 0.0;
    // With the generated inputs CTEm is 11.5 / 1000 = 0.0115, Td is |(19.6 + 20.8) * 0.5 - 20| =
    // 0.2 and Tr is 1.2. CTEc, CTEd, Lc and L are accepted with the value 0; a user variable
    // returns false, also with 0.
    if (name == QLatin1String("CTEm"))
        *value = input.machine_expansion_coefficient / 1000.0;
    else if (name == QLatin1String("Sr"))
        *value = input.machine_scale;
    else if (name == QLatin1String("Td"))
        *value = std::fabs((input.temperature_minimum + input.temperature_maximum) * 0.5 - 20.0);
    else if (name == QLatin1String("Tr"))
        *value = std::fabs(input.temperature_maximum - input.temperature_minimum);
    else if (name == QLatin1String("Tg"))
        *value = std::fabs(input.temperature_gradient);
    else if (name == QLatin1String("Sdev"))
        *value = std::fabs(generated.standard_deviation);
    else if (name != QLatin1String("CTEc") && name != QLatin1String("CTEd") &&
             name != QLatin1String("Lc") && name != QLatin1String("L"))
        return false;
    return true;
}

} // namespace

// Replaces the former content of both outputs. The shape needs at least one item per component,
// because a thermometer's variable takes the first of its group entries. Zero components give two
// empty groups.
void Generate_Budget(const TBudgetShape& shape, TBudget* budget, TGeneratedBudget* generated)
{
    budget->Clear_Components();
    *generated = TGeneratedBudget();

    generated->input_data.machine_expansion_coefficient = 11.5;
    generated->input_data.machine_scale = 0.0001;
    generated->input_data.temperature_minimum = 19.6;
    generated->input_data.temperature_maximum = 20.8;
    generated->input_data.temperature_gradient = 0.3;
    generated->input_data.report_increment = 10.0;
    generated->input_data.report_end = 1190.0;
    generated->standard_deviation = 0.0003;

    // User variables are appended behind these ten. The undo benchmark skips exactly ten entries
    // to reach them, so a change in this number has to be made there too.
    generated->variables = {
        Variable("CTEm", "Machine Expansion Coefficient"),
        Variable("CTEc", "Component Expansion Coefficient"),
        Variable("CTEd", "Expansion Coefficient Difference"),
        Variable("Sr", "Scale Resolution"),
        Variable("Td", "Temperature Deviation from 20 C"),
        Variable("Tr", "Temperature Range"),
        Variable("Tg", "Temperature Gradient"),
        Variable("Sdev", "Standard Deviation"),
        Variable("Lc", "Length Count"),
        Variable("L", "Test Length"),
    };

    TReportGroup linear_group;
    linear_group.name = QStringLiteral("CMM Length");
    TReportGroup thermometer_group;
    thermometer_group.name = QStringLiteral("Thermometers");

    for (int index = 0; index < shape.components; ++index)
    {
        const TComponent component = Make_Component(shape, index);
        budget->Append_Component(component);

        const QStringList group_items = Group_Items(component);
        if (Is_Thermometer(index))
            thermometer_group.items += group_items;
        else
            linear_group.items += group_items;

        // Index 0, 3, 6 and so on get no choice. Index 2 with two identifiers takes instance (2 -
        // 1) % 2 = 1, which is "S0003B"; with one identifier the remainder falls back to instance
        // 0.
        if (index % 3 != 0 && !component.instances.empty())
            generated->selected_identifiers.insert(
                component.name,
                component
                    .instances[static_cast<std::size_t>(index % 3 - 1) % component.instances.size()]
                    .name);

        // The decade's thermometer and its fifth component stand behind the
        // user variables that the other components' expressions use.
        if (Is_Thermometer(index) || index % 10 == 5)
        {
            TVariable user;
            user.name =
                Is_Thermometer(index) ? Thermometer_Variable(index) : Reference_Variable(index);
            user.description = group_items.front();
            // The size before the append is the variable's own position: the first thermometer
            // gets row 10 and the component at index 5 row 11.
            user.list_row = static_cast<int>(generated->variables.size());
            generated->variables.push_back(user);
        }
    }

    // Counts the linear group only. That group also has to be added first, since the benchmarks
    // and Export_Arguments take the front group as the one to export.
    generated->group_item_count = static_cast<int>(linear_group.items.size());
    generated->groups.push_back(linear_group);
    generated->groups.push_back(thermometer_group);
}

// An unknown group name is not reported and leaves the item list empty. User variables are passed
// on marked as not valid.
TCalculationInput Calculation_Input(const TGeneratedBudget& generated, const QString& group_name)
{
    TCalculationInput input;
    input.group_name = group_name;
    for (const TReportGroup& group : generated.groups)
    {
        if (group.name == group_name)
        {
            input.group_items = group.items;
            break;
        }
    }
    for (const TVariable& variable : generated.variables)
    {
        TCalculationVariable entry;
        entry.name = variable.name;
        entry.description = variable.description;
        entry.valid = Reserved_Value(generated, variable.name, &entry.value);
        input.variables.push_back(entry);
    }
    input.machine_expansion_coefficient =
        generated.input_data.machine_expansion_coefficient / 1000.0;
    // The function holds its own copy of the hash, so the input can outlive `generated`. A
    // component without a choice gets an empty string.
    const QHash<QString, QString> selected = generated.selected_identifiers;
    input.selected_identifier = [selected](const QString& component_name)
    { return selected.value(component_name); };
    return input;
}

// Either returns the 120 lengths or ends the program, so callers have no failure to handle.
std::vector<double> Export_Range_Lengths()
{
    std::vector<double> lengths;
    QString error;
    // 0 to 1190 mm by 10 mm: 120 lengths, the ten pages the export allows
    if (!Export_Lengths(0.0, 1190.0, 10.0, &lengths, &error) || lengths.size() != 120)
        std::abort();
    return lengths;
}

bool Save_Generated_Budget(TBudget* budget, const TGeneratedBudget& generated,
                           const QString& file_name)
{
    return budget->Save_Budget(file_name, generated.variables, generated.groups,
                               generated.input_data);
}

QStringList Export_Arguments(const TGeneratedBudget& generated, const QString& csv_file)
{
    QStringList arguments{QStringLiteral("--group"), generated.groups.front().name};
    // in component order, as a script would list them
    QStringList components = generated.selected_identifiers.keys();
    // QHash gives its keys in no fixed order; sorting by name makes the argument list the same on
    // each run.
    components.sort();
    for (const QString& component : components)
        arguments << QStringLiteral("--identifier")
                  << component + QLatin1Char('=') + generated.selected_identifiers.value(component);
    // Fixed notation writes 0.0003 as "0.000300" and keeps an exponent out of the argument.
    arguments << QStringLiteral("--sdev") << QString::number(generated.standard_deviation, 'f', 6)
              << QStringLiteral("--csv") << csv_file;
    return arguments;
}
