#ifndef STROVEL_RESERVEDVARIABLES_H
#define STROVEL_RESERVEDVARIABLES_H

#include "groupcalculation.h"
#include "strovel.h"

#include <QString>

#include <vector>

// The ten reserved variables and their values, worked out from the user input
// (the measurement conditions of the variables page) and the mean standard
// deviation, which the budget file does not keep. The variables page and the
// command-line companion both value them here, so a report run from a file
// sees the numbers the page would show.

// The reserved variables in list order (CTEm, CTEc, CTEd, Sr, Td, Tr, Tg, Sdev,
// Lc, L), each with its description and list_row -1.
std::vector<TVariable> Reserved_Variables();

// True for a name that is exactly one of the reserved names.
bool Is_Reserved_Name(const QString& name);

// The value of the variable named `name`. CTEm, Sr, Td, Tr, Tg and Sdev come
// from the input; CTEc, CTEd, Lc and L are valid placeholders of 0 that the
// calculation sets per item and length. Any other name (a user variable) is
// not valid and gives 0. `valid` is required.
double Reserved_Value(const QString& name, const TUserInput& input, double standard_deviation,
                      bool* valid);

// Expansion coefficients are typed, shown and stored in files in um per metre
// per degree C, and calculated in mm per metre per degree C, as the
// expressions take lengths in mm.
double Expansion_Mm_From_Um(double um_per_m_per_c);
double Expansion_Um_From_Mm(double mm_per_m_per_c);

// The machine expansion coefficient in mm per metre per degree C (the typed
// value is in um/m/C).
double Machine_Expansion_Coefficient(const TUserInput& input);

// The decimals of the variables page's measurement-condition fields. A value
// from a file is used as its field shows it, in the editor and the companion.
enum TFieldDecimals
{
    DECIMALS_EXPANSION_COEFFICIENT = 2, // um/m/C
    DECIMALS_SCALE_RESOLUTION = 6,      // mm
    DECIMALS_TEMPERATURE = 2,           // minimum, maximum, gradient
    DECIMALS_POSITION = 3               // start, end, increment
};

// The text a field shows for a value.
QString Field_Text(double value, TFieldDecimals decimals);
// The value as its field holds it once typed: rounded to the field's decimals.
double Field_Rounded(double value, TFieldDecimals decimals);

// The user input as the variables page holds it after showing it: every value
// rounded to the decimals of its field, as the page's fields write them.
TUserInput Field_Rounded_User_Input(const TUserInput& input);

// The variables of a calculation as the variables page hands them over: the
// reserved ones first, then `user_variables` in order, each valued by
// Reserved_Value.
std::vector<TCalculationVariable>
Calculation_Variables(const std::vector<TVariable>& user_variables, const TUserInput& input,
                      double standard_deviation);

#endif
