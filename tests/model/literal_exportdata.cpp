/*
 * Collects the rows of a report at one length after another into a series per source, combines
 * them into an uncertainty at each length, and writes the results as comma-separated lines.
 * Sections and variables are added first, Calculate_Export_Uc then turns the stored series into
 * points, and Build_Export_Text reads series, variables and points together, so it needs the
 * points to be up to date. The data and fit lines come in two versions, one with more decimals and
 * a display one with fewer, built side by side so that their rows match. Literal_Latin1 stands
 * apart and turns text into single bytes.
 */
#include "literal_exportdata.h"

#include "interpolation.h"

#include <algorithm>
#include <cmath>

namespace
{
// QString::number ignores the locale and writes a point for the decimals, so a number never brings
// a comma into a row and needs no quoting.
QString Number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// RFC 4180: a cell with a comma, a double quote or a line break is quoted,
// inner quotes doubled.
QString Quoted(const QString& text)
{
    // The copy is needed because replace changes the string it is called on.
    return QStringLiteral("\"") +
           QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) +
           QStringLiteral("\"");
}

// Quotes only where the text needs it: a,b becomes "a,b", while ab stays as it is.
QString Cell(const QString& text)
{
    const bool special = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
                         text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    return special ? Quoted(text) : text;
}

QString Title(const TExportSeries& series)
{
    // Both names go through a single arg call, so a %2 inside a component name is not taken for a
    // placeholder. Cell runs on the finished title, since quotes around one part of it would not
    // make a valid cell.
    if (series.is_variable)
        return Cell(QStringLiteral("%1 Component %2 Variable")
                        .arg(series.component_name, series.identifier));
    return Cell(QStringLiteral("%1 Component %2").arg(series.component_name, series.identifier));
}

// Fewer decimals as the value grows: 9.5 gets 5, 12.3456 gets 4, 250 gets 3 and 1000 gets 2. The
// choice is made before rounding and without regard to sign.
int Variable_Display_Decimals(double value)
{
    const double magnitude = std::fabs(value);
    if (magnitude < 10.0)
        return 5;
    if (magnitude < 100.0)
        return 4;
    if (magnitude < 1000.0)
        return 3;
    return 2;
}

// Takes the constant term first, then the linear and the quadratic one. A negative number carries
// its own minus, so a plus is added only for the others: 0.5, -0.2 and 0.1 at one decimal give
// 0.5-0.2L+0.1L^2.
QString Fit_Line(const QString& label, double c, double b, double a, int decimals)
{
    QString line = QStringLiteral(",,%1,%2").arg(label, Number(c, decimals));
    line += (b < 0.0 ? QString() : QStringLiteral("+")) + Number(b, decimals) + QStringLiteral("L");
    line += (a < 0.0 ? QString() : QStringLiteral("+")) + Number(a, decimals) +
            QStringLiteral("L^2 mm  (L is length in meters)");
    return line;
}
} // namespace

// Empties the gathered data and the text built from it; correlations is left as it stands.
void TLiteralExportData::Clear_Export()
{
    d_series.clear();
    d_variables.clear();
    d_points.clear();
    definition_lines.clear();
    variable_lines.clear();
    data_lines.clear();
    data_display_lines.clear();
    fit_lines.clear();
    fit_display_lines.clear();
}

// Called once for each length. A row joins the series with the same component, name and
// is_variable flag, or starts a new one at the end, so series keep the order in which they were
// first seen. Row names must be unique within a section, because a repeated one would add a second
// value at the same length and shift the later ones.
void TLiteralExportData::Add_Export_Section(const TReportSection& section, double length)
{
    for (const TReportRow& row : section.rows)
    {
        TExportSeries series;
        series.component_name = section.component_name;
        series.name = row.name;
        series.expression_type_text = row.expression_type_text;
        series.expression = row.expression;
        series.sensitivity_text = row.sensitivity_text;
        series.distribution_text = row.distribution_text;
        series.uncertainty_type_text = row.uncertainty_type_text;
        series.divisor = row.divisor;
        series.identifier = section.identifier;
        series.is_variable = section.is_variable;

        bool found = false;
        for (TExportSeries& existing : d_series)
        {
            if (existing.is_variable == series.is_variable &&
                existing.component_name == series.component_name && existing.name == series.name)
            {
                // Only the value and length are taken; the expression, divisor and other texts
                // stay those of the first row seen.
                existing.values.push_back(row.value);
                existing.lengths.push_back(length);
                found = true;
                break;
            }
        }
        if (!found)
        {
            series.values.push_back(row.value);
            series.lengths.push_back(length);
            d_series.push_back(series);
        }
    }
}

// Values of a variable already known by name and component are appended to it in call order;
// otherwise the variable is stored whole.
void TLiteralExportData::Add_Export_Variable(const TExportVariable& variable)
{
    for (TExportVariable& existing : d_variables)
    {
        if (existing.name == variable.name && existing.component_name == variable.component_name)
        {
            for (const double value : variable.values)
                existing.values.push_back(value);
            return;
        }
    }
    d_variables.push_back(variable);
}

// Index i stands for the same length in each series. The root of the summed squares gives one
// point per index, with the correlation terms added when there are any.
void TLiteralExportData::Calculate_Export_Uc()
{
    d_points.clear();
    if (d_series.empty())
        return;
    for (std::size_t i = 0;; ++i)
    {
        double sum = 0.0;
        for (const TExportSeries& series : d_series)
        {
            // This is the loop's only way out: the first series to run short ends it, dropping the
            // partial sum, so there are as many points as the shortest series has entries.
            // Variable series count here too, though they add nothing to the sum.
            if (series.lengths.size() < i + 1 || series.values.size() < i + 1)
                return;
            if (!series.is_variable)
                sum += series.values[i] * series.values[i];
        }
        if (!correlations.empty())
        {
            // names and values run in parallel, so an index found by name also picks the value.
            // Variable series are left out, and a correlation that names one is skipped.
            std::vector<QString> names;
            std::vector<double> values;
            for (const TExportSeries& series : d_series)
            {
                if (series.is_variable)
                    continue;
                names.push_back(series.component_name + QStringLiteral(" - ") + series.name);
                values.push_back(series.values[i]);
            }
            const auto find = [&names](const QString& name)
            {
                for (std::size_t k = 0; k < names.size(); ++k)
                    if (names[k] == name)
                        return static_cast<int>(k);
                return -1;
            };
            std::vector<std::pair<int, int>> seen;
            for (const TCorrelation& entry : correlations)
            {
                const int a = find(entry.first);
                const int b = find(entry.second);
                if (a < 0 || b < 0 || a == b)
                    continue;
                // Ordering the pair makes A with B and B with A the same key. The first entry for
                // a pair wins, even one with a zero coefficient, since the key is stored before
                // the coefficient is tested.
                const std::pair<int, int> key(std::min(a, b), std::max(a, b));
                if (std::find(seen.begin(), seen.end(), key) != seen.end())
                    continue;
                seen.push_back(key);
                // The cross term of two correlated inputs: values 3 and 4 with coefficient 0.5
                // give 9 + 16 + 12 = 37, whose root is about 6.083.
                if (entry.coefficient != 0.0)
                    sum += 2.0 * entry.coefficient * values[static_cast<std::size_t>(key.first)] *
                           values[static_cast<std::size_t>(key.second)];
            }
            // Negative coefficients can bring the sum below zero, by rounding or by not fitting
            // together, and the square root would then be NaN.
            sum = std::max(sum, 0.0);
        }
        d_points.push_back(TVector2(d_series.front().lengths[i], std::sqrt(sum)));
    }
}

void TLiteralExportData::Build_Export_Text()
{
    definition_lines.clear();
    variable_lines.clear();
    data_lines.clear();
    data_display_lines.clear();
    fit_lines.clear();
    fit_display_lines.clear();

    for (std::size_t i = 0; i < d_series.size(); ++i)
    {
        const TExportSeries& series = d_series[i];
        // A heading is written whenever the component name differs from the series before, so the
        // series of a component must be adjacent to share one.
        if (i == 0 || series.component_name != d_series[i - 1].component_name)
        {
            definition_lines.append(QString());
            definition_lines.append(Title(series));
            definition_lines.append(
                QStringLiteral(",Source,Value,Expression,Type,Sensitivity,Distribution,Divisor"));
        }
        definition_lines.append(
            QStringLiteral(",") + Cell(series.name) + QStringLiteral(",") +
            Cell(series.expression_type_text) + QStringLiteral(",") + Quoted(series.expression) +
            QStringLiteral(",") + Cell(series.uncertainty_type_text) + QStringLiteral(",") +
            Cell(series.sensitivity_text) + QStringLiteral(",") + Cell(series.distribution_text) +
            QStringLiteral(",") + Number(series.divisor, 6));
    }

    for (const TExportVariable& variable : d_variables)
    {
        // Variables that belong to a component are written with its data rows further down; here
        // only the first value of the others is listed.
        if (!variable.component_name.isEmpty() || variable.values.empty())
            continue;
        if (variable.name == QLatin1String("CTEc") || variable.name == QLatin1String("CTEd") ||
            variable.name == QLatin1String("Lc") || variable.name == QLatin1String("L"))
            continue;
        variable_lines.append(
            QStringLiteral(",%1,%2").arg(Cell(variable.name), Number(variable.values.front(), 6)));
    }

    if (!d_series.empty())
    {
        // The two leading commas leave room for the label column, so the positions stand above the
        // values of the rows below.
        QString full = QStringLiteral(",,Position (mm)");
        QString display = full;
        for (const double length : d_series.front().lengths)
        {
            full += QStringLiteral(",") + Number(length, 3);
            display += QStringLiteral(",") + Number(length, 1);
        }
        data_lines.append(full);
        data_display_lines.append(display);
    }
    // The label is kept across series: the first row of a group carries its text, and the
    // following rows get a bare comma that leaves the column blank.
    QString label;
    for (std::size_t i = 0; i < d_series.size(); ++i)
    {
        const TExportSeries& series = d_series[i];
        if (i == 0 || series.component_name != d_series[i - 1].component_name)
        {
            data_lines.append(QString());
            data_display_lines.append(QString());
            data_lines.append(Title(series));
            data_display_lines.append(Title(series));
            label = series.is_variable ? QStringLiteral(",Export Variables")
                                       : QStringLiteral(",Local Variables");
            for (const TExportVariable& variable : d_variables)
            {
                if (variable.component_name != series.component_name)
                    continue;
                QString full = label + QStringLiteral(",") + Cell(variable.name);
                QString display = full;
                for (const double value : variable.values)
                {
                    full += QStringLiteral(",") + Number(value, 9);
                    display +=
                        QStringLiteral(",") + Number(value, Variable_Display_Decimals(value));
                }
                data_lines.append(full);
                data_display_lines.append(display);
                label = QStringLiteral(",");
            }
            label = QStringLiteral(",Source");
        }
        QString full = label + QStringLiteral(",") + Cell(series.name);
        QString display = full;
        for (const double value : series.values)
        {
            full += QStringLiteral(",") + Number(value, 9);
            display += QStringLiteral(",") + Number(value, 5);
        }
        data_lines.append(full);
        data_display_lines.append(display);
        label = QStringLiteral(",");
    }
    data_lines.append(QString());
    data_display_lines.append(QString());
    data_lines.append(QStringLiteral("Uncertainty"));
    data_display_lines.append(QStringLiteral("Uncertainty"));
    QString full = QStringLiteral(",,Combined");
    QString display = full;
    for (const TVector2& point : d_points)
    {
        full += QStringLiteral(",") + Number(point.y, 9);
        display += QStringLiteral(",") + Number(point.y, 5);
    }
    data_lines.append(full);
    data_display_lines.append(display);

    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    // On failure the data lines built so far are kept, and only the fit lines are replaced by the
    // error text.
    if (!Quadratic_Fit(d_points, &a, &b, &c))
    {
        fit_lines =
            QStringList{QStringLiteral(",,,Uc(K=1):, ERR"), QStringLiteral(",,,Uc(K=2):, ERR")};
        fit_display_lines = fit_lines;
        return;
    }
    // The fit is over positions in millimetres, while the text gives L in metres, so the linear
    // term is scaled by 1000 and the quadratic one by 1000000. A slope of 0.000002 per mm becomes
    // 0.002 per metre; at 500 mm, or 0.5 m, both give 0.001. For K=2 all three terms are doubled.
    fit_lines.append(Fit_Line(QStringLiteral("Uc(K=1):"), c, b * 1000.0, a * 1000000.0, 6));
    fit_lines.append(Fit_Line(QStringLiteral("Uc(K=2):"), 2.0 * c, b * 2000.0, a * 2000000.0, 6));
    fit_display_lines.append(Fit_Line(QStringLiteral("Uc(K=1):"), c, b * 1000.0, a * 1000000.0, 5));
    fit_display_lines.append(
        Fit_Line(QStringLiteral("Uc(K=2):"), 2.0 * c, b * 2000.0, a * 2000000.0, 5));
}

// Code units up to 0xFF become the byte of the same value, and anything above becomes a question
// mark.
QByteArray Literal_Latin1(const QString& text)
{
    QByteArray bytes;
    for (int i = 0; i < text.size(); ++i)
    {
        const QChar character = text.at(i);
        if (character.unicode() <= 0xFF)
        {
            bytes.append(static_cast<char>(character.unicode()));
            continue;
        }
        // A surrogate pair is one character in two code units; skipping the second half yields one
        // question mark, not two. An unpaired half gives one as well.
        if (character.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        bytes.append('?');
    }
    return bytes;
}
