// The statistics of a Type A item's readings.

#include "readings.h"

#include "fixednumber.h"
#include "precondition.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

bool Reading_Value(const QString& text, double* value)
{
    bool ok = false;
    *value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(*value);
}

// Zero fails as well as negatives. The && order matters, because *value means something only once
// Reading_Value has succeeded.
bool Positive_Number(const QString& text, double* value)
{
    return Reading_Value(text, value) && *value > 0.0;
}

} // namespace

// Collects into a local list and assigns it only after the last line has passed, which is what
// leaves values untouched on failure. Text with blank lines only succeeds with an empty list; the
// minimum of two readings is enforced later, by Summarise_Readings.
bool Parse_Readings(const QString& text, QStringList* values, QString* error)
{
    STROVEL_REQUIRE(values);
    STROVEL_REQUIRE(error);
    error->clear();
    QStringList parsed;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i)
    {
        // Splitting at LF leaves the CR of a CR LF pair on the line, and trimming removes it with
        // the blanks.
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        double value = 0.0;
        if (!Reading_Value(line, &value))
        {
            *error = QStringLiteral("Line %1 is not a number: \"%2\" (one reading per line, "
                                    "with a decimal point).")
                         .arg(i + 1)
                         .arg(line);
            return false;
        }
        // The text is kept, not the double, because Mean_Text counts the decimals as they were
        // typed.
        parsed.append(line);
    }
    *values = parsed;
    return true;
}

// Both outputs are written together or not at all. Filling in just one of the two fields is an
// error, since empty text does not read as a positive number.
bool Parse_Pooled(const QString& standard_deviation_text, const QString& degrees_of_freedom_text,
                  QString* standard_deviation, double* degrees_of_freedom, QString* error)
{
    STROVEL_REQUIRE(standard_deviation);
    STROVEL_REQUIRE(degrees_of_freedom);
    STROVEL_REQUIRE(error);
    error->clear();
    const QString s_text = standard_deviation_text.trimmed();
    const QString nu_text = degrees_of_freedom_text.trimmed();
    if (s_text.isEmpty() && nu_text.isEmpty())
    {
        // An empty standard deviation is the mark for "no pooled value" that Summarise_Readings
        // tests.
        standard_deviation->clear();
        *degrees_of_freedom = 0.0;
        return true;
    }
    double s = 0.0;
    if (!Positive_Number(s_text, &s))
    {
        *error = QStringLiteral("The pooled standard deviation must be a positive number: "
                                "\"%1\".")
                     .arg(s_text);
        return false;
    }
    double nu = 0.0;
    if (!Positive_Number(nu_text, &nu))
    {
        *error = QStringLiteral("The pooled standard deviation needs its degrees of freedom, a "
                                "positive number: \"%1\".")
                     .arg(nu_text);
        return false;
    }
    *standard_deviation = s_text;
    *degrees_of_freedom = nu;
    return true;
}

// Converts the texts again and checks the pooled values itself, so it does not depend on
// Parse_Readings or Parse_Pooled having run. *summary is written only on success.
bool Summarise_Readings(const TItemReadings& readings, TReadingsSummary* summary, QString* error)
{
    STROVEL_REQUIRE(summary);
    STROVEL_REQUIRE(error);
    error->clear();
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(readings.values.size()));
    for (const QString& text : readings.values)
    {
        double value = 0.0;
        if (!Reading_Value(text, &value))
        {
            *error = QStringLiteral("A reading is not a number: \"%1\".").arg(text);
            return false;
        }
        values.push_back(value);
    }
    const int n = static_cast<int>(values.size());
    // Two readings are required even with a pooled value; this also keeps the n - 1 divisor below
    // from being zero.
    if (n < 2)
    {
        *error = QStringLiteral("At least two readings are needed for a standard deviation; "
                                "%1 given.")
                     .arg(n);
        return false;
    }
    double pooled_s = 0.0;
    const bool pooled = !readings.pooled_standard_deviation.isEmpty();
    if (pooled)
    {
        const double nu = readings.pooled_degrees_of_freedom;
        if (!Positive_Number(readings.pooled_standard_deviation, &pooled_s))
        {
            *error = QStringLiteral("The pooled standard deviation must be a positive number: "
                                    "\"%1\".")
                         .arg(readings.pooled_standard_deviation);
            return false;
        }
        if (!std::isfinite(nu) || !(nu > 0.0))
        {
            *error = QStringLiteral("The pooled standard deviation needs its degrees of "
                                    "freedom, a positive number.");
            return false;
        }
    }

    // Readings of a length differ in their last digits only: summing their
    // differences from the first keeps those digits that a plain sum of
    // the readings would round away.
    const double shift = values.front();
    double sum = 0.0;
    for (const double value : values)
        sum += value - shift;
    // For 10.1, 10.2 and 10.3 the shift is 10.1, the sum 0.3 and the offset 0.1, so the mean is
    // 10.2. The squares add up to 0.02, giving s = sqrt(0.02 / 2) = 0.1 and an uncertainty of 0.1
    // / sqrt(3), about 0.0577, with nu = 2.
    const double mean_offset = sum / n;
    double squares = 0.0;
    for (const double value : values)
    {
        const double deviation = (value - shift) - mean_offset;
        squares += deviation * deviation;
    }

    TReadingsSummary result;
    result.count = n;
    result.mean = shift + mean_offset;
    result.standard_deviation = std::sqrt(squares / (n - 1));
    result.pooled = pooled;
    // The pooled value replaces only the uncertainty and its degrees of freedom;
    // standard_deviation stays that of these readings. With s_p = 0.2 and n = 4 the uncertainty is
    // 0.1.
    if (pooled)
    {
        result.standard_uncertainty = pooled_s / std::sqrt(static_cast<double>(n));
        result.degrees_of_freedom = readings.pooled_degrees_of_freedom;
    }
    else
    {
        result.standard_uncertainty = result.standard_deviation / std::sqrt(static_cast<double>(n));
        result.degrees_of_freedom = n - 1;
    }
    *summary = result;
    return true;
}

// Zero has no leading digit to count significant digits from, so it is written as "0.000000", and
// so is a value that is not finite.
QString Significant_Text(double value, int digits)
{
    if (!std::isfinite(value) || value == 0.0)
        return QString::number(std::isfinite(value) ? value : 0.0, 'f', 6);
    return Significant_Number(value, digits);
}

QString Readings_Expression(double standard_uncertainty)
{
    return Significant_Text(standard_uncertainty, 12);
}

QString Mean_Text(const QStringList& values, double mean)
{
    int decimals = 0;
    for (const QString& value : values)
    {
        // With an exponent, counting the characters after the point would mislead: "1.5e-3" would
        // seem to have four decimals.
        if (value.contains(QLatin1Char('e'), Qt::CaseInsensitive))
            return Significant_Text(mean, 12);
        const int point = value.indexOf(QLatin1Char('.'));
        if (point >= 0)
            decimals = std::max(decimals, static_cast<int>(value.size()) - point - 1);
    }
    // For "10.12" and "10.1" the finest reading has two decimals, so the mean shows four. The cap
    // of 60 bounds the text when a reading was typed with very many digits.
    return QString::number(mean, 'f', std::min(decimals + 2, 60));
}

QString Readings_Text(const QStringList& values)
{
    return values.join(QLatin1Char('\n'));
}
