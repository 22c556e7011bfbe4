#ifndef STROVEL_QUIETPOLICY_H
#define STROVEL_QUIETPOLICY_H

// For the statistics' sources only: it brings in Boost.Math, which the
// model's headers keep out.
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>

namespace Statistics_Internal
{
// Arguments are checked before they reach Boost; should one slip through,
// a NaN is better than an exception unwinding through the report.
using TQuietPolicy = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::errno_on_error>,
    boost::math::policies::overflow_error<boost::math::policies::errno_on_error>,
    boost::math::policies::evaluation_error<boost::math::policies::errno_on_error>,
    boost::math::policies::pole_error<boost::math::policies::errno_on_error>>;
} // namespace Statistics_Internal

#endif
