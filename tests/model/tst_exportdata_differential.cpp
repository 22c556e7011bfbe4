// The export data against the literal reference (a scan per row and variable,
// QString::number for every number): the same series, variables, points and
// export text, on the generated benchmark budgets over a whole export range
// and on random exports with the awkward values and names.

#include "budgetgenerator.h"
#include "exportdata.h"
#include "groupcalculation.h"
#include "literal_exportdata.h"
#include "testsupport.h"

#include <QtTest>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using Test_Support::TRandom;

namespace
{
// Both collections receive the same export. With `by_value` the export data
// gets it as a calculation may hand it over after the first length: a
// variable's one value on its own, a row's value alone wherever its series
// exists already.
class TBoth
{
public:
    // Both members live as long as the TBoth, so one object can take several exports in turn.
    // Clear_Export has to open each of them, and Finish has to run before the two sides are
    // compared.
    TExportData data;
    TLiteralExportData literal;
    // Chooses the path into `data` only; `literal` gets whole sections and variables either way,
    // so the expected result does not depend on it. Set it before the first Add call of an export.
    bool by_value = false;

    void Clear_Export()
    {
        data.Clear_Export();
        literal.Clear_Export();
    }
    // With by_value each row is first offered as a bare number. A false return from
    // Add_Export_Row_Value means the row still has to arrive with its texts, so it follows as a
    // section of its own. Within one section some rows may therefore take the short way and others
    // the long one.
    void Add_Export_Section(const TReportSection& section, double length)
    {
        literal.Add_Export_Section(section, length);
        if (!by_value)
        {
            data.Add_Export_Section(section, length);
            return;
        }
        for (const TReportRow& row : section.rows)
        {
            if (data.Add_Export_Row_Value(section.is_variable, section.component_name, row.name,
                                          row.value, length))
                continue;
            // The copy keeps the component name, identifier and variable flag of the full section,
            // so a row added this way carries the same surroundings as it does on the literal
            // side.
            TReportSection one_row = section;
            one_row.rows = {row};
            data.Add_Export_Section(one_row, length);
        }
    }
    void Add_Export_Variable(const TExportVariable& variable)
    {
        literal.Add_Export_Variable(variable);
        // Add_Export_Value takes a single number, so a variable with no values or with several
        // goes over whole even in by_value mode. The size test also keeps front() away from an
        // empty vector.
        if (by_value && variable.values.size() == 1)
            data.Add_Export_Value(variable.component_name, variable.name, variable.values.front());
        else
            data.Add_Export_Variable(variable);
    }
    // Call once after the last Add of an export. Both sides go through the same two steps in the
    // same order, the combined uncertainty before the text.
    void Finish()
    {
        data.Calculate_Export_Uc();
        literal.Calculate_Export_Uc();
        data.Build_Export_Text();
        literal.Build_Export_Text();
    }
};

// Compares the stored bytes, not the numbers. With == a NaN would differ from itself and 0.0 would
// equal -0.0; here identical NaNs match and the two zeros are told apart.
bool Same_Bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The sizes are compared first, which also keeps b[i] within range in the loop.
bool Same_Values(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        if (!Same_Bits(a[i], b[i]))
            return false;
    }
    return true;
}

// The first difference, or an empty text.
QString Difference(const QStringList& actual, const QStringList& expected, const char* list)
{
    for (int i = 0; i < std::max(actual.size(), expected.size()); ++i)
    {
        const QString a = i < actual.size() ? actual.at(i) : QStringLiteral("<none>");
        const QString e = i < expected.size() ? expected.at(i) : QStringLiteral("<none>");
        // The whole lines are compared, but at most 400 characters of each are shown. Both texts
        // go into one arg() call because a chained call would also replace a %4 that happens to
        // occur inside the first text.
        if (a != e)
            return QStringLiteral("%1 line %2:\n  %3\ninstead of\n  %4")
                .arg(QLatin1String(list))
                .arg(i)
                .arg(a.left(400), e.left(400));
    }
    return QString();
}

// Goes from the stored series, variables and points to the text made from them, so a wrong value
// is reported where it is held and not as a changed line. Each count is checked before its loop,
// since the loops index both sides with one counter.
QString Difference(const TBoth& both)
{
    const TExportData& data = both.data;
    const TLiteralExportData& literal = both.literal;
    if (data.Series().size() != literal.Series().size())
        return QStringLiteral("series count");
    for (std::size_t i = 0; i < data.Series().size(); ++i)
    {
        const TExportSeries& a = data.Series()[i];
        const TExportSeries& e = literal.Series()[i];
        if (a.component_name != e.component_name || a.name != e.name ||
            a.expression_type_text != e.expression_type_text || a.expression != e.expression ||
            a.sensitivity_text != e.sensitivity_text ||
            a.distribution_text != e.distribution_text ||
            a.uncertainty_type_text != e.uncertainty_type_text ||
            !Same_Bits(a.divisor, e.divisor) || a.identifier != e.identifier ||
            a.is_variable != e.is_variable || !Same_Values(a.values, e.values) ||
            !Same_Values(a.lengths, e.lengths))
            return QStringLiteral("series %1 (%2)").arg(i).arg(e.name);
    }
    if (data.Variables().size() != literal.Variables().size())
        return QStringLiteral("variable count");
    for (std::size_t i = 0; i < data.Variables().size(); ++i)
    {
        const TExportVariable& a = data.Variables()[i];
        const TExportVariable& e = literal.Variables()[i];
        if (a.component_name != e.component_name || a.name != e.name ||
            !Same_Values(a.values, e.values))
            return QStringLiteral("variable %1 (%2)").arg(i).arg(e.name);
    }
    if (data.Points().size() != literal.Points().size())
        return QStringLiteral("point count");
    for (std::size_t i = 0; i < data.Points().size(); ++i)
    {
        if (!Same_Bits(data.Points()[i].x, literal.Points()[i].x) ||
            !Same_Bits(data.Points()[i].y, literal.Points()[i].y))
            return QStringLiteral("point %1").arg(i);
    }
    // All six lists are compared before the first non-empty result is picked, so the order here
    // decides which difference gets reported.
    const QString lists[] = {
        Difference(data.Definition_Lines(), literal.definition_lines, "definition"),
        Difference(data.Variable_Lines(), literal.variable_lines, "variable"),
        Difference(data.Data_Lines(), literal.data_lines, "data"),
        Difference(data.Data_Display_Lines(), literal.data_display_lines, "data display"),
        Difference(data.Fit_Lines(), literal.fit_lines, "fit"),
        Difference(data.Fit_Display_Lines(), literal.fit_display_lines, "fit display")};
    for (const QString& difference : lists)
    {
        if (!difference.isEmpty())
            return difference;
    }
    // The lines are known to be equal by now, so the text of one side is enough. The same string
    // goes through both Latin-1 conversions and only their bytes can differ.
    const QString text =
        data.Data_Lines().join(QLatin1Char('\n')) + data.Definition_Lines().join(QLatin1Char('\n'));
    if (To_Latin1_Replacing(text) != Literal_Latin1(text))
        return QStringLiteral("Latin-1 bytes");
    return QString();
}

// What an export hands over at one length, from the report of the group at
// that length: the global variables, every section, and the variables of each
// section's component (the user variable of a variable section, the local
// variables of the others).
void Feed_Length(TBoth* both, TGroupCalculation* calculation, const TBudget& budget, double length)
{
    std::vector<TReportSection> sections;
    QVERIFY(calculation->Generate_Report_Data(length, &sections));
    // An empty component name marks a variable as global; the ones added further down carry the
    // component name of their result.
    for (const TVariable& variable : calculation->global_variables)
        both->Add_Export_Variable({QString(), variable.name, {variable.value}});
    // A section holds no index of its result, so the two are matched by position, with one counter
    // per kind. For the sections variable, group, variable the lookups are variable_results 0,
    // group_results 0 and variable_results 1. Skipping a section without advancing its counter
    // would shift all later ones of that kind.
    std::size_t variable_index = 0;
    std::size_t group_index = 0;
    for (const TReportSection& section : sections)
    {
        if (section.is_variable)
        {
            const TGroupItemResult& result = calculation->variable_results.at(variable_index++);
            for (const TVariable& variable : result.local_variables)
            {
                bool found = false;
                // The value comes from the budget's evaluator, not from the variable in the
                // result. A name the evaluator does not find is left out on both sides.
                const double value = budget.evaluator.Find_Variable(variable.name, &found);
                if (found)
                    both->Add_Export_Variable({result.component_name, variable.name, {value}});
            }
        }
        else
        {
            // Local variables can depend on the length, so their value is asked for at this length
            // instead of being read from the variable.
            const TGroupItemResult& result = calculation->group_results.at(group_index++);
            for (const TVariable& variable : result.local_variables)
                both->Add_Export_Variable(
                    {result.component_name,
                     variable.name,
                     {TGroupCalculation::Local_Variable_Value(result, variable, length)}});
        }
        both->Add_Export_Section(section, length);
    }
}

// Names as budgets have them, and the awkward ones: commas, quotes, text
// outside Latin-1, a surrogate pair, the reserved local names, nothing.
QString Random_Name(TRandom* random, const char* kind)
{
    static const QStringList odd{QString(),
                                 QStringLiteral("L"),
                                 QStringLiteral("CTEc"),
                                 QStringLiteral("Lc"),
                                 QStringLiteral("a,b"),
                                 QStringLiteral("\"q\""),
                                 QString::fromUtf8("\xc2\xb5m"),
                                 QString::fromUtf8("\xe2\x80\x94"),
                                 QString::fromUtf8("\xf0\x9d\x91\xa5")};
    if (random->Chance(15))
        return odd.at(random->Below(odd.size()));
    // Only twelve numbers per kind, so names repeat often, within a section as well as between
    // components, and duplicates are part of the test.
    return QStringLiteral("%1 %2").arg(QLatin1String(kind)).arg(random->Below(12));
}

double Random_Value(TRandom* random)
{
    // Several of these sit where rounding changes more than the last digit: 99.99995 at four
    // decimals lies on the edge between 99.9999 and 100.0000, and -0.0003 at three decimals leaves
    // a zero with a sign.
    static const double specials[] = {0.0,
                                      -0.0,
                                      0.000005,
                                      0.0000125,
                                      0.125,
                                      9.99999,
                                      9.999995,
                                      99.99995,
                                      999.9995,
                                      1e15,
                                      1e300,
                                      -0.0003,
                                      -1e-12,
                                      std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::denorm_min()};
    switch (random->Below(5))
    {
    case 0:
        return specials[random->Below(static_cast<int>(sizeof specials / sizeof specials[0]))];
    case 1:
    {
        // next to a half of the display's last decimal
        const int decimals = 2 + random->Below(4);
        // With decimals = 2 and a draw of 1234 this gives 1234.5 / 100 = 12.345, halfway between
        // 12.34 and 12.35. Most such halves have no exact double, so the rounding hangs on the
        // last bits.
        double value = (random->Below(200000) + 0.5) / std::pow(10.0, decimals);
        // Moves the value by up to two neighbouring doubles, each step up or down on its own, to
        // land just beside the half as well as on it. The value is positive, so stepping towards
        // 0.0 makes it smaller.
        for (int i = random->Below(3); i > 0; --i)
            value = std::nextafter(value, random->Chance(50) ? 1e300 : 0.0);
        return value;
    }
    case 2:
        return random->Unit() * 0.01;
    case 3:
        // Spreads the values over magnitudes, with exponents from -10 to 6, where an even spread
        // would hardly ever give a small one.
        return std::pow(10.0, random->Unit() * 16.0 - 10.0);
    default:
        // Apart from the special values, this is the only branch that gives negative numbers, from
        // -1200 to 1200.
        return (random->Unit() - 0.5) * 2400.0;
    }
}
} // namespace

class TestExportDataDifferential : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this slot with generatedBudgets by its name and runs the test once per row
    // added here, so the two must be renamed together.
    void generatedBudgets_data();
    void generatedBudgets();
    void randomExports();
};

void TestExportDataDifferential::generatedBudgets_data()
{
    QTest::addColumn<int>("components");
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("identifiers");
    QTest::addColumn<bool>("shared");
    // Index into the generated groups, not a count; the thermometer row is the one that picks the
    // second group.
    QTest::addColumn<int>("group");

    QTest::newRow("10 x 5, shared texts") << 10 << 5 << 2 << true << 0;
    QTest::newRow("40 x 5, distinct texts") << 40 << 5 << 2 << false << 0;
    QTest::newRow("25 x 8, 3 identifiers") << 25 << 8 << 3 << false << 0;
    QTest::newRow("40 x 5, thermometers") << 40 << 5 << 2 << false << 1;
    // enough cells for the data lines to be written on several threads
    QTest::newRow("200 x 5, distinct texts") << 200 << 5 << 2 << false << 0;
}

void TestExportDataDifferential::generatedBudgets()
{
    QFETCH(int, components);
    QFETCH(int, items);
    QFETCH(int, identifiers);
    QFETCH(bool, shared);
    QFETCH(int, group);

    TBudgetShape shape;
    shape.components = components;
    shape.items_per_component = items;
    shape.identifiers_per_component = identifiers;
    shape.expression_texts = shared ? EXPRESSIONS_SHARED : EXPRESSIONS_DISTINCT;
    TBudget budget;
    TGeneratedBudget generated;
    Generate_Budget(shape, &budget, &generated);
    const TCalculationInput input =
        Calculation_Input(generated, generated.groups.at(static_cast<std::size_t>(group)).name);

    TGroupCalculation calculation(budget);
    // The group is calculated once; Feed_Length then takes a report from the same calculation for
    // each length, so this has to come before the loop.
    calculation.Calculate_Group(input);
    TBoth both;
    // a first export, then another into the same data as the editor does
    for (int run = 0; run < 2; ++run)
    {
        // The first run sends whole sections at every length, the second single values at every
        // other length (indexes 0, 2, 4 and so on). The second export is shorter, so anything left
        // over from the first would show as a difference.
        both.by_value = run == 1;
        both.Clear_Export();
        const std::vector<double> lengths = Export_Range_Lengths();
        for (std::size_t i = 0; i < lengths.size(); i += static_cast<std::size_t>(1 + run))
            Feed_Length(&both, &calculation, budget, lengths[i]);
        both.Finish();
        const QString difference = Difference(both);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
    // Two empty exports would compare as equal, so these checks make sure that the comparison had
    // something to work on. They look at the second, shorter run.
    QVERIFY(both.data.Series().size() >= 20);
    QCOMPARE(both.data.Points().size(), std::size_t(60));
}

void TestExportDataDifferential::randomExports()
{
    // The fixed seed makes a failing case number repeatable. The generator runs on through all
    // cases, so a case has to be reached from the start of the loop to see the same values.
    TRandom random(0xE4907DA7AULL);
    TBoth both;
    for (int c = 0; c < 600; ++c)
    {
        // Even cases take the whole path and odd ones the single values, all into one TBoth, so
        // each export follows one made the other way.
        both.by_value = c % 2 == 1;
        both.Clear_Export();
        // May be zero, which leaves an export with nothing added between Clear_Export and Finish.
        const int lengths = random.Below(8);
        const int components = 1 + random.Below(6);
        for (int l = 0; l < lengths; ++l)
        {
            // Normally 0, 100, 200 and so on; now and then any awkward value, so lengths can also
            // be repeated, out of order, negative or not a number.
            const double length = random.Chance(90) ? l * 100.0 : Random_Value(&random);
            // Gives a variable zero, one or two copies of a value. Only the single one can take
            // the by_value path.
            for (int g = random.Below(4); g > 0; --g)
                both.Add_Export_Variable(
                    {QString(), Random_Name(&random, "G"),
                     std::vector<double>(static_cast<std::size_t>(random.Below(3)),
                                         Random_Value(&random))});
            for (int k = 0; k < components; ++k)
            {
                // the same components in the same order at most lengths
                TRandom shape(static_cast<std::uint64_t>(c * 100 + k + 1) * 7919ULL);
                // Leaves the component out at this length only, so its series can end up with
                // fewer values than the others or start later. The draw comes from `random`,
                // because one from `shape` would be the same at each length.
                if (random.Chance(5))
                    continue;
                TReportSection section;
                // `shape` is seeded from the case and the component but not from the length:
                // component 2 of case 3 starts from 303 * 7919 at each of its lengths. What is
                // drawn from it stays fixed over the export, and what is drawn from `random`
                // changes with the length.
                section.component_name = Random_Name(&shape, "Component");
                section.identifier = Random_Name(&shape, "S");
                section.is_variable = shape.Chance(20);
                for (int r = 1 + shape.Below(4); r > 0; --r)
                {
                    TReportRow row;
                    row.name = Random_Name(&shape, "Item");
                    row.expression_type_text = QStringLiteral("Constant");
                    row.expression = QStringLiteral("SQRT(Tg^2 + 0.01)");
                    row.sensitivity_text = QStringLiteral("1.000000");
                    row.distribution_text = QStringLiteral("Normal");
                    row.uncertainty_type_text = QStringLiteral("Type B");
                    row.divisor = shape.Chance(50) ? 1.0 : std::sqrt(3.0);
                    // A constant item keeps its value over the lengths, another
                    // steps between a few (zero and negative zero among them).
                    const double palette[] = {Random_Value(&shape), 0.0, -0.0,
                                              Random_Value(&shape)};
                    // The kind of item comes from `shape` and so holds for all lengths. The
                    // changing draws inside the cases use `random`, which leaves the sequence of
                    // `shape` the same for the rows that follow.
                    switch (shape.Below(3))
                    {
                    case 0:
                        row.value = palette[0];
                        break;
                    case 1:
                        row.value = palette[random.Below(4)];
                        break;
                    default:
                        row.value = Random_Value(&random);
                    }
                    section.rows.push_back(row);
                }
                // The count varies with the length while the names come from `shape`. They are its
                // last draws, so a smaller count only cuts the list short: the first name is the
                // same at each length.
                for (int v = random.Below(3); v > 0; --v)
                    both.Add_Export_Variable({section.component_name,
                                              Random_Name(&shape, "V"),
                                              {Random_Value(&random)}});
                both.Add_Export_Section(section, length);
            }
        }
        both.Finish();
        const QString difference = Difference(both);
        // Stops at the first differing case and names its number, as the cases have no data rows
        // of their own to identify them.
        if (!difference.isEmpty())
            QFAIL(qPrintable(QStringLiteral("case %1: %2").arg(c).arg(difference)));
    }
}

// Supplies main() without a GUI application, so the test runs without a display. The moc output is
// included after it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestExportDataDifferential)
#include "tst_exportdata_differential.moc"
