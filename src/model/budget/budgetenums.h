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

// How a report group states conformity with its tolerance: the acceptance
// limits are the tolerance itself, or the tolerance narrowed by a guard band.
enum TDecisionRule
{
    DECISION_SIMPLE_ACCEPTANCE = 0, // acceptance limits +-T
    DECISION_GUARD_BAND = 1,        // +-(T - U)
    DECISION_SPECIFIC_RISK = 2      // +-(T - t uc), t the one-sided 97.5 % quantile
};

#endif
