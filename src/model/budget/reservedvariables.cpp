/*
 * Keeps the table of reserved variables and turns a TUserInput and a standard deviation into their
 * values. Calculation_Variables joins the table's entries with the user's variables and passes
 * each name through Reserved_Value, which decides the number and whether it is valid. The table
 * and the name tests in Reserved_Value have to agree: a name added only to the table would come
 * out as not valid. The field functions round by way of text, so that a calculation can use
 * exactly the number a field displays.
 */
#include "reservedvariables.h"

#include "precondition.h"

#include <cmath>

namespace
{
struct TReservedVariable
{
    const char* name;
    const char* description;
};

// The order here is the order Reserved_Variables returns, and so the order at the head of every
// list from Calculation_Variables.
const TReservedVariable reserved_variables[] = {
    {"CTEm", "Machine Expansion Coefficient"},
    {"CTEc", "Component Expansion Coefficient"},
    {"CTEd", "Expansion Coefficient Difference"},
    {"Sr", "Scale Resolution"},
    {"Td", "Temperature Deviation from 20 C"},
    {"Tr", "Temperature Range"},
    {"Tg", "Temperature Gradient"},
    {"Sdev", "Standard Deviation"},
    {"Lc", "Length Count"},
    {"L", "Test Length"},
};

} // namespace

std::vector<TVariable> Reserved_Variables()
{
    std::vector<TVariable> variables;
    variables.reserve(sizeof(reserved_variables) / sizeof(reserved_variables[0]));
    for (const TReservedVariable& reserved : reserved_variables)
    {
        TVariable variable;
        variable.name = QLatin1String(reserved.name);
        variable.description = QLatin1String(reserved.description);
        variable.list_row = -1;
        variables.push_back(variable);
    }
    return variables;
}

bool Is_Reserved_Name(const QString& name)
{
    for (const TReservedVariable& reserved : reserved_variables)
    {
        // The comparison is case-sensitive: "Sdev" is reserved, "sdev" is not.
        if (name == QLatin1String(reserved.name))
            return true;
    }
    return false;
}

double Expansion_Mm_From_Um(double um_per_m_per_c)
{
    // For example 11.5 um/m/C becomes 0.0115 mm/m/C.
    return um_per_m_per_c / 1000.0;
}

double Expansion_Um_From_Mm(double mm_per_m_per_c)
{
    return mm_per_m_per_c * 1000.0;
}

double Machine_Expansion_Coefficient(const TUserInput& input)
{
    return Expansion_Mm_From_Um(input.machine_expansion_coefficient);
}

// Matches exact names, and *valid is set before each return. A result of 0 alone says nothing,
// since it can be a real value, a placeholder or an unknown name; callers have to look at *valid.
double Reserved_Value(const QString& name, const TUserInput& input, double standard_deviation,
                      bool* valid)
{
    STROVEL_REQUIRE(valid);
    *valid = false;

    if (name == QLatin1String("CTEm"))
    {
        *valid = true;
        return Machine_Expansion_Coefficient(input);
    }
    if (name == QLatin1String("Sr"))
    {
        *valid = true;
        return input.machine_scale;
    }
    if (name == QLatin1String("Td"))
    {
        *valid = true;
        // Distance of the middle of the range from 20 C, without sign: 18 to 21 C has its middle
        // at 19.5, which gives 0.5.
        return std::fabs((input.temperature_minimum + input.temperature_maximum) * 0.5 - 20.0);
    }
    if (name == QLatin1String("Tr"))
    {
        *valid = true;
        // The absolute value makes the order of minimum and maximum irrelevant.
        return std::fabs(input.temperature_maximum - input.temperature_minimum);
    }
    if (name == QLatin1String("Tg"))
    {
        *valid = true;
        return std::fabs(input.temperature_gradient);
    }
    if (name == QLatin1String("Sdev"))
    {
        *valid = true;
        return std::fabs(standard_deviation);
    }
    // the calculation sets these per item and per length
    if (name == QLatin1String("CTEc") || name == QLatin1String("CTEd") ||
        name == QLatin1String("Lc") || name == QLatin1String("L"))
        *valid = true;
    return 0.0;
}

QString Field_Text(double value, TFieldDecimals decimals)
{
    return QString::number(value, 'f', static_cast<int>(decimals));
}

// Going through the text makes the result the very double that reading the field back gives:
// 11.456 with two decimals becomes "11.46" and then 11.46. Both conversions use a decimal point
// whatever the locale.
double Field_Rounded(double value, TFieldDecimals decimals)
{
    return Field_Text(value, decimals).toDouble();
}

// Builds a fresh TUserInput, so a member not assigned here would keep its default instead of the
// input's value. The seven members are the same ones operator== compares in strovel.cpp.
TUserInput Field_Rounded_User_Input(const TUserInput& input)
{
    TUserInput shown;
    shown.machine_expansion_coefficient =
        Field_Rounded(input.machine_expansion_coefficient, DECIMALS_EXPANSION_COEFFICIENT);
    shown.machine_scale = Field_Rounded(input.machine_scale, DECIMALS_SCALE_RESOLUTION);
    shown.temperature_minimum = Field_Rounded(input.temperature_minimum, DECIMALS_TEMPERATURE);
    shown.temperature_maximum = Field_Rounded(input.temperature_maximum, DECIMALS_TEMPERATURE);
    shown.temperature_gradient = Field_Rounded(input.temperature_gradient, DECIMALS_TEMPERATURE);
    shown.report_increment = Field_Rounded(input.report_increment, DECIMALS_POSITION);
    shown.report_end = Field_Rounded(input.report_end, DECIMALS_POSITION);
    return shown;
}

std::vector<TCalculationVariable>
Calculation_Variables(const std::vector<TVariable>& user_variables, const TUserInput& input,
                      double standard_deviation)
{
    std::vector<TVariable> variables = Reserved_Variables();
    variables.insert(variables.end(), user_variables.begin(), user_variables.end());

    std::vector<TCalculationVariable> result;
    result.reserve(variables.size());
    for (const TVariable& variable : variables)
    {
        TCalculationVariable entry;
        entry.name = variable.name;
        entry.description = variable.description;
        // User variables leave here with valid false and value 0. Valuing goes by name alone, so a
        // user variable that bears a reserved name would get the reserved value too.
        entry.value = Reserved_Value(variable.name, input, standard_deviation, &entry.valid);
        result.push_back(entry);
    }
    return result;
}
