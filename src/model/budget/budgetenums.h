#ifndef STROVEL_BUDGETENUMS_H
#define STROVEL_BUDGETENUMS_H

// The enumerations of the budget's records, on their own so that the report
// records and the statistics can name them without the whole budget.

enum TDistribution
{
    DISTRIBUTION_NORMAL = 0,
    DISTRIBUTION_RECTANGULAR = 1,
    DISTRIBUTION_TRIANGULAR = 2,
    DISTRIBUTION_U = 3,
    DISTRIBUTION_STEP = 4
};

enum TExpressionType
{
    EXPRESSION_CONSTANT_LINEAR = 0,
    EXPRESSION_CONSTANT_TEMPERATURE = 1,
    EXPRESSION_LENGTH_DEPENDENT_LINEAR = 2,
    EXPRESSION_LENGTH_DEPENDENT_TEMPERATURE = 3
};

enum TUncertaintyType
{
    UNCERTAINTY_TYPE_A = 0,
    UNCERTAINTY_TYPE_B = 1
};

enum TComponentMode
{
    MODE_SUM = 0,
    MODE_INDIVIDUAL = 1
};

#endif
