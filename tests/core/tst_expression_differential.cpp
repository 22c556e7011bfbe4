// The evaluator against the literal reference (a regular expression per
// variable, a character scan over copies) on a large generated corpus: every
// value bit for bit, NaN equal to NaN, and every validity flag.

#include "expression.h"
#include "literalexpression.h"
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
// The text is decoded as UTF-8, so the hex escapes in the lists below stand for whole characters:
// \xce\x94 becomes one Greek letter.
QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Ordinary names as a budget has them, names inside other names, long names.
const std::vector<QString>& Plain_Names()
{
    // Built on the first call and shared by reference afterwards. Several entries differ only in
    // case, such as LC and Lc, or spell a function, such as SQRT and sumsq, so a lookup that folds
    // case or puts functions before variables must do so exactly as the reference does. Changing
    // the list can change the cases drawn from the fixed seeds.
    static const std::vector<QString> names{
        U("L"),
        U("LC"),
        U("Lc"),
        U("CTEm"),
        U("CTEc"),
        U("CTEd"),
        U("Td"),
        U("Tr"),
        U("Tg"),
        U("Sr"),
        U("Sdev"),
        U("A"),
        U("a"),
        U("B"),
        U("X1"),
        U("X_1"),
        U("_"),
        U("U2"),
        U("Probe_Radius"),
        U("Thermal_Expansion_Coeff_1"),
        U("Thermal_Expansion_Coeff_2"),
        U("Length_Of_Gauge_Block_Set"),
        U("Length_Of_Gauge"),
        U("SQRT"),
        U("sumsq"),
        U("NAN"),
        U("nan"),
        U("INF"),
        U("E"),
        U("\xce\x94t"), // Greek capital delta, t
        U("\xce\xb4T"), // Greek small delta, T: the same in upper case
        U("\xce\xb1"),  // alpha
        U("\xc3\x89"
          "cart"),      // accented capital
        U("e\xcc\x81"), // e with a combining acute
        U("A\xcc\x81"), // A with a combining acute
        U("\xc2\xb2"),  // superscript two: a number, so a word character
        U("\xd9\xa3"),  // Arabic-Indic digit three
        U("stra\xc3\x9f"
          "e"), // sharp s grows in upper case
    };
    return names;
}

// Names that can match inside the digits written for other values, names with
// non-word characters (taken literally), names that never match.
const std::vector<QString>& Odd_Names()
{
    static const std::vector<QString> names{
        U("0"),
        U("00"),
        U("2"),
        U("5"),
        U("5000000000000000"),
        U("0000000000000000"),
        U("3"),
        U("1"),
        U("A.B"),
        U("T-1"),
        U("(X)"),
        U("Q+"),
        U("2.5"),
        U("-1"),
        U("A B"),
        U("\xf0\x9d\x91\xa5"), // mathematical italic x: two surrogates
        U("x\xe2\x80\x8b"),    // with a zero-width space
    };
    return names;
}

// One of four sources is drawn first: the special list, a spread of about -1000 to 1000, a power
// of ten, or a whole number from -10 to 10. Negative zero comes only from the special list, since
// a whole zero converted from int is positive.
double Random_Value(TRandom* random)
{
    // The sum 0.1 + 0.2 needs 17 significant digits to be written exactly enough to read back, and
    // the largest double overflows to infinity when doubled. The values from 4e-17 to 6e-17 lie on
    // either side of half of 1e-16.
    static const std::vector<double> special{
        0.0,
        -0.0,
        1.0,
        -1.0,
        2.5,
        -3.0,
        0.1 + 0.2,
        1e-17,
        -1e-17,
        4e-17,
        5e-17,
        6e-17,
        1e20,
        -1e20,
        1e300,
        -1e300,
        123.456,
        0.0115,
        0.5,
        std::numeric_limits<double>::max(),
        std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
    };
    switch (random->Below(4))
    {
    case 0:
        return random->Pick(special);
    case 1:
        return (random->Unit() - 0.5) * 2000.0;
    case 2:
    {
        // The exponent is what is spread evenly, not the value, so tiny and huge numbers are
        // equally likely: a Unit of 0.25 gives an exponent of -10 and thus 1e-10.
        const double magnitude = std::pow(10.0, random->Unit() * 40.0 - 20.0);
        return random->Chance(30) ? -magnitude : magnitude;
    }
    default:
        return static_cast<double>(random->Below(21) - 10);
    }
}

QString Random_Number(TRandom* random)
{
    // Malformed entries such as "1.2.3" and "." belong here as much as good ones. Nothing in this
    // file says which of them are valid; the two evaluators only have to agree.
    static const std::vector<QString> odd{U("0"),
                                          U(".5"),
                                          U("5."),
                                          U("1.2.3"),
                                          U("007"),
                                          U("."),
                                          U("1e5"),
                                          U("0.25"),
                                          U("100"),
                                          U("3.0"),
                                          U("99999999999999999999999")};
    if (random->Chance(10))
        return random->Pick(odd);
    QString number = QString::number(random->Below(1000));
    // The decimals are a number of their own without padding, so a drawn 7 gives ".7" and never
    // ".007", while 12 and 50 give "12.50".
    if (random->Chance(40))
        number += QLatin1Char('.') + QString::number(random->Below(1000));
    return number;
}

// The result need not find the variable it came from. Upper case can even change the length, as
// when the sharp s becomes SS, and the reference decides whether such a spelling still matches.
QString Random_Case(TRandom* random, const QString& name)
{
    switch (random->Below(3))
    {
    case 0:
        return name.toLower();
    case 1:
        return name.toUpper();
    default:
        return name;
    }
}

// A small random grammar: Sum joins operands, and Operand may call Sum or itself again one level
// deeper. The random source is borrowed, not owned, so it must outlive the generator, and every
// draw here moves the sequence on for the test that shares it.
class TGenerator
{
public:
    explicit TGenerator(TRandom* random) : random(random) {}

    // Filled by the tests before they ask for texts. A name loaded twice stands here twice and is
    // picked more often; an empty list makes Name fall back on the two fixed lists.
    std::vector<QString> names; // names loaded in this case, for the expressions to use

    // The grammar gives the text its shape and Mutate then damages some of them, so callers must
    // expect refused texts as well as valid ones. The outer blank and tab are added last, which
    // keeps them at the ends whatever the edits did.
    QString Expression()
    {
        QString text = Sum(0);
        if (random->Chance(10))
            Mutate(&text);
        if (random->Chance(10))
            text = U(" ") + text + U("\t");
        return text;
    }

private:
    TRandom* random;

    // Names from the loaded set get a random case. The rest keep their listed spelling and may
    // well not be loaded, which brings unknown names into the corpus.
    QString Name()
    {
        if (!names.empty() && random->Chance(85))
            return Random_Case(random, random->Pick(names));
        return random->Chance(50) ? random->Pick(Plain_Names()) : random->Pick(Odd_Names());
    }

    QString Operand(int depth)
    {
        // Choices 0 to 5 are the plain numbers and names, and only 6 to 9 recurse. Beyond depth 4
        // the draw is cut to the first six, which is what ends the recursion; a new recursive case
        // must therefore keep a number of 6 or more.
        const int choice = random->Below(depth > 4 ? 6 : 10);
        switch (choice)
        {
        case 0:
        case 1:
            return Random_Number(random);
        case 2:
        case 3:
        case 4:
        case 5:
            return Name();
        case 6:
            return U("(") + Sum(depth + 1) + U(")");
        case 7:
            return (random->Chance(50) ? U("SQRT(") : U("sqrt(")) + Sum(depth + 1) + U(")");
        case 8:
        {
            QString call = random->Chance(50) ? U("SUMSQ(") : U("SumSq(");
            // One to three arguments, each a full Sum. The comma is written before every argument
            // but the first, so two parts give "SUMSQ(a,b)".
            const int parts = 1 + random->Below(3);
            for (int i = 0; i < parts; ++i)
                call += (i ? U(",") : QString()) + Sum(depth + 1);
            return call + U(")");
        }
        default:
        {
            // pieces written right against each other: "2(3)", "A(5)", "(2)A", "2.A", "A.5"
            static const std::vector<QString> joints{U(""), U("."), U(" "), U("")};
            // The empty joint is listed twice among four, so about half of these pairs touch: the
            // operands "2" and "A" then give "2A". Both sides go one level deeper, so this case
            // ends by the same depth limit.
            return Operand(depth + 1) + random->Pick(joints) + Operand(depth + 1);
        }
        }
    }

    QString Sum(int depth)
    {
        static const std::vector<QString> operators{U("+"), U("-"), U("*"), U("/"), U("^")};
        QString text;
        // Any of the five operators may lead, so "*A" turns up as well as the signs in "-A" and
        // "+A".
        if (random->Chance(15))
            text += random->Pick(operators);
        // One to four terms down to depth 2, then one or two, which keeps the length of nested
        // texts in check.
        const int terms = 1 + random->Below(depth > 2 ? 2 : 4);
        for (int i = 0; i < terms; ++i)
        {
            if (i > 0)
            {
                text += random->Pick(operators);
                // A second operator right after the first gives "A*-B", where the minus can be
                // read as a sign, but also pairs such as "A+*B".
                if (random->Chance(4))
                    text += random->Pick(operators);
            }
            text += Operand(depth);
        }
        return text;
    }

    // Edits count in UTF-16 units, not characters, so a removal can leave half of a surrogate pair
    // behind and an insertion can land between a letter and its accent.
    void Mutate(QString* text)
    {
        static const std::vector<QString> pieces{U("("),        U(")"),
                                                 U(","),        U("."),
                                                 U("-"),        U("#"),
                                                 U("_"),        U("E"),
                                                 U(" "),        U("\xcc\x81"),
                                                 U("\xc3\xa9"), U("0"),
                                                 U("SQRT("),    U("\xf0\x9d\x91\xa5")};
        const int edits = 1 + random->Below(3);
        for (int i = 0; i < edits; ++i)
        {
            // The extra one allows an insertion after the last unit. An empty text gives position
            // 0, fails the size test below and so gets an insertion, never a removal.
            const int position = random->Below(text->size() + 1);
            if (random->Chance(50) && position < text->size())
                text->remove(position, 1);
            else
                text->insert(position, random->Pick(pieces));
        }
    }
};

// Any two NaNs count as equal whatever their sign or payload. Everything else is compared by its
// bits, so 0.0 and -0.0 differ here although == calls them equal; a lost sign of zero is a
// mismatch.
bool Same(double a, double b)
{
    if (std::isnan(a) && std::isnan(b))
        return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The bound set for one case, and the one before restored however it ends.
class TCacheBound
{
public:
    // The old bound is read in the initializer, before the body replaces it. The bound is static
    // in TExpression, so the change reaches every expression until the destructor runs.
    explicit TCacheBound(std::size_t bytes) : before(TExpression::Cache_Bound())
    {
        TExpression::Set_Cache_Bound(bytes);
    }
    ~TCacheBound() { TExpression::Set_Cache_Bound(before); }
    // Copying is ruled out because each copy would put the old bound back when it dies, possibly
    // while another is still in use.
    TCacheBound(const TCacheBound&) = delete;
    TCacheBound& operator=(const TCacheBound&) = delete;

private:
    std::size_t before;
};

// Seventeen significant digits identify any finite double, so the values in a message are enough
// to repeat a failure. The reference's substituted text is added to show what was actually
// calculated after the names were replaced.
QString Describe(const TLiteralExpression& literal, const QString& expression)
{
    QString variables;
    for (const TExpressionVariable& variable : literal.Variables())
        variables += variable.name + U("=") + QString::number(variable.value, 'g', 17) + U(" ");
    return U("expression [") + expression + U("] variables [") + variables + U("] text [") +
           literal.Substitute(expression) + U("]");
}
} // namespace

// Each test makes its own random source from a fixed seed, so it generates the same draws whether
// it runs alone or after the others.
class TestExpressionDifferential : public QObject
{
    Q_OBJECT

private slots:
    void generatedCorpus();
    void handPickedAgainstManyVariableSets();
    void exportRunsUnderSmallCacheBounds();
    void problemOfGeneratedTexts();
};

// The reason for a refused text is given exactly when the text is refused,
// and it names a fault: the catch-all wording stays rare.
void TestExpressionDifferential::problemOfGeneratedTexts()
{
    TRandom random(0xFA17ED2026ULL);
    int invalid = 0;
    int unnamed = 0;
    for (int c = 0; c < 3000; ++c)
    {
        TExpression expression;
        TGenerator generator(&random);
        // Zero to eleven variables. The same name may be drawn again, in which case the later
        // Set_Variable meets a name already loaded.
        const int count = random.Below(12);
        for (int i = 0; i < count; ++i)
        {
            const QString name =
                random.Chance(20) ? random.Pick(Odd_Names()) : random.Pick(Plain_Names());
            expression.Set_Variable(name, Random_Value(&random));
            generator.names.push_back(name);
        }
        for (int i = 0; i < 4; ++i)
        {
            const QString text = generator.Expression();
            bool valid = false;
            expression.Evaluate(text, &valid);
            // Asked after Evaluate on the same expression with no change of variables in between,
            // so both answers concern the same state.
            const QString problem = expression.Problem(text);
            // Checks both directions at once: a valid text with a reason fails, and so does a
            // refused text without one.
            QVERIFY2(problem.isEmpty() == valid, qPrintable(text + QStringLiteral(": ") + problem));
            if (valid)
                continue;
            ++invalid;
            // This must stay word for word what Problem returns as its catch-all. If the wording
            // there changes alone, the count stays at zero and the share checked below means
            // nothing.
            if (problem == QLatin1String("it is not a complete expression"))
                ++unnamed;
        }
    }
    // Out of 12,000 texts more than 1,000 must be refused, so that the share below rests on a fair
    // number of cases.
    QVERIFY(invalid > 1000);
    // Less than one in fifty may be unnamed: with 2,000 refused texts, 39 pass and 40 fail.
    QVERIFY2(unnamed * 50 < invalid,
             qPrintable(QStringLiteral("%1 of %2 unnamed").arg(unnamed).arg(invalid)));
}

void TestExpressionDifferential::generatedCorpus()
{
    TRandom random(0x5EED5EED2024ULL);
    int evaluations = 0;
    int valid_count = 0;
    int mismatches = 0;
    const int cases = 4000;
    // Both evaluators get the same calls in the same order throughout a case. The loop gives up
    // after five mismatches, since one fault tends to repeat and would flood the log.
    for (int c = 0; c < cases && mismatches < 5; ++c)
    {
        TExpression expression;
        TLiteralExpression literal;
        TGenerator generator(&random);
        // Decided once per case, so most cases hold plain names alone and the others mix in some
        // odd ones.
        const bool odd = random.Chance(25);
        const int count = random.Below(16);
        for (int i = 0; i < count; ++i)
        {
            const QString name =
                odd && random.Chance(30) ? random.Pick(Odd_Names()) : random.Pick(Plain_Names());
            const double value = Random_Value(&random);
            // The return values must agree too, also when a name is drawn a second time.
            QCOMPARE(expression.Set_Variable(name, value), literal.Set_Variable(name, value));
            generator.names.push_back(name);
        }
        // Compared with the reference's list rather than with count, because repeated names can
        // leave fewer variables than calls.
        QCOMPARE(expression.Variable_Count(), static_cast<int>(literal.Variables().size()));
        std::vector<QString> texts;
        for (int i = 0; i < 6; ++i)
            texts.push_back(generator.Expression());
        // each text several times, with values, then names, changing in between
        for (int round = 0; round < 4 && mismatches < 5; ++round)
        {
            for (const QString& text : texts)
            {
                bool valid = false;
                bool literal_valid = false;
                const double value = expression.Evaluate(text, &valid);
                const double literal_value = literal.Evaluate(text, &literal_valid);
                ++evaluations;
                valid_count += valid ? 1 : 0;
                if (valid != literal_valid || !Same(value, literal_value))
                {
                    ++mismatches;
                    qWarning("%s: %s (%d) against %s (%d)", qPrintable(Describe(literal, text)),
                             qPrintable(QString::number(value, 'g', 17)), valid,
                             qPrintable(QString::number(literal_value, 'g', 17)), literal_valid);
                }
            }
            // After the first round a loaded name gets another value, so a result kept from before
            // would show up as stale. With no names loaded this round changes nothing.
            if (round == 0 && !generator.names.empty())
            {
                const QString name = random.Pick(generator.names);
                const double value = Random_Value(&random);
                expression.Set_Variable(name, value);
                literal.Set_Variable(name, value);
            }
            else if (round == 1)
            {
                // This may add a name or overwrite a loaded one. It is not passed to the
                // generator, as the texts of this case are already written; what can change is how
                // the names in them are read.
                const QString name =
                    random.Chance(50) ? random.Pick(Odd_Names()) : random.Pick(Plain_Names());
                const double value = Random_Value(&random);
                expression.Set_Variable(name, value);
                literal.Set_Variable(name, value);
            }
            else if (round == 2)
            {
                // the same names again after a clear, as every export length loads them
                const std::vector<TExpressionVariable> kept = literal.Variables();
                // The list in kept is a copy, so clearing the reference does not empty it before
                // the reload.
                expression.Clear_Variables();
                literal.Clear_Variables();
                // Loaded in reverse, so the same names come back at other positions. Anything
                // remembered by position instead of by name would now read the wrong value.
                for (auto variable = kept.rbegin(); variable != kept.rend(); ++variable)
                {
                    const double value =
                        random.Chance(30) ? Random_Value(&random) : variable->value;
                    expression.Set_Variable(variable->name, value);
                    literal.Set_Variable(variable->name, value);
                }
            }
        }
    }
    QCOMPARE(mismatches, 0);
    // 4,000 cases of 6 texts in 4 rounds make 96,000 evaluations; the floor notices if a loop is
    // cut short.
    QVERIFY(evaluations >= 90000);
    // the corpus must not be mostly noise
    QVERIFY2(valid_count > evaluations / 5, qPrintable(QString::number(valid_count)));
}

void TestExpressionDifferential::handPickedAgainstManyVariableSets()
{
    // The texts stay fixed while the variables change, so one text is read in different ways:
    // "A.B" may be a loaded name in one set and hold just the name A in another.
    const std::vector<QString> texts{
        U("2.A"),
        U("A2"),
        U("3A"),
        U("A.5"),
        U("-A"),
        U("+A"),
        U("*A"),
        U("-(A)"),
        U("A(2)"),
        U("(2)A"),
        U("A^-1"),
        U("A*-B"),
        U("SQRT(A)"),
        U("SUMSQ(A,B)"),
        U("SUMSQ(A,,B)"),
        U("0"),
        U("00+0"),
        U("2.5*2"),
        U("-1+A"),
        U("A.B"),
        U("T-1"),
        U("(X)"),
        U("Q++1"),
        U("NAN"),
        U("nan+1"),
        U("INF"),
        U("lc+l"),
        U("LCL"),
        U("L_C"),
        U("\xce\x94t*L"),
        U("\xce\xb4t"),
        U("e\xcc\x81+E"),
        U("A\xcc\x81"),
        U("\xc2\xb2+1"),
        U("\xd9\xa3*2"),
        U("STRASSE"),
        U("sqrt(L)"),
        U("Sqrt"),
        U("SUMSQ"),
        U("A B"),
        U("\xf0\x9d\x91\xa5+A"),
        U("5000000000000000"),
        U("A+0000000000000000"),
        U("(((((A)))))"),
        U("-(-(-A))"),
        U("2(3)+1"),
        U("1/0"),
        U("SQRT(-A)"),
    };
    TRandom random(20240601ULL);
    int mismatches = 0;
    for (int c = 0; c < 1500 && mismatches < 5; ++c)
    {
        TExpression expression;
        TLiteralExpression literal;
        const int count = 1 + random.Below(12);
        for (int i = 0; i < count; ++i)
        {
            // Odd names are more frequent than in the generated corpus because many of the texts
            // above spell them out, such as "T-1" and "(X)".
            const QString name =
                random.Chance(35) ? random.Pick(Odd_Names()) : random.Pick(Plain_Names());
            const double value = Random_Value(&random);
            expression.Set_Variable(name, value);
            literal.Set_Variable(name, value);
        }
        for (const QString& text : texts)
        {
            bool valid = false;
            bool literal_valid = false;
            const double value = expression.Evaluate(text, &valid);
            const double literal_value = literal.Evaluate(text, &literal_valid);
            if (valid != literal_valid || !Same(value, literal_value))
            {
                ++mismatches;
                qWarning("%s: %s (%d) against %s (%d)", qPrintable(Describe(literal, text)),
                         qPrintable(QString::number(value, 'g', 17)), valid,
                         qPrintable(QString::number(literal_value, 'g', 17)), literal_valid);
            }
        }
    }
    QCOMPARE(mismatches, 0);
}

// Runs as an export makes them: the global names loaded afresh, further names
// added one at a time with texts evaluated in between (the user variables),
// then every text, and all of it again after a clear (the next length), now
// and then with the names in another order or another value, and half-way
// through with other names and texts, as for another group. Under bounds so
// small that lists of names and programs are refused, swept and dropped all
// the time, and under the normal one.
void TestExpressionDifferential::exportRunsUnderSmallCacheBounds()
{
    // The last entry is read before any TCacheBound exists, so it is the bound in normal use. With
    // 120 cases each of the four bounds gets 30.
    const std::size_t bounds[] = {512, 4 * 1024, 32 * 1024, TExpression::Cache_Bound()};
    TRandom random(0xCAC4EB0C4DULL);
    int mismatches = 0;
    int evaluations = 0;
    // Captures the counters by reference, so every call adds to the totals checked at the end.
    const auto compare =
        [&](TExpression& expression, const TLiteralExpression& literal, const QString& text)
    {
        bool valid = false;
        bool literal_valid = false;
        const double value = expression.Evaluate(text, &valid);
        const double literal_value = literal.Evaluate(text, &literal_valid);
        ++evaluations;
        if (valid == literal_valid && Same(value, literal_value))
            return;
        ++mismatches;
        qWarning("%s: %s (%d) against %s (%d)", qPrintable(Describe(literal, text)),
                 qPrintable(QString::number(value, 'g', 17)), valid,
                 qPrintable(QString::number(literal_value, 'g', 17)), literal_valid);
    };

    for (int c = 0; c < 120 && mismatches < 5; ++c)
    {
        // Declared before the expression and therefore destroyed after it: the expression lives
        // entirely under this bound, and a failing check that leaves the function early still
        // restores the old one.
        const TCacheBound bound(bounds[c % 4]);
        TExpression expression;
        TLiteralExpression literal;
        TGenerator generator(&random);
        std::vector<TExpressionVariable> base;
        std::vector<TExpressionVariable> added;
        const bool odd = random.Chance(25);
        // The draw is made once, in the loop's start, and gives zero to eight global names.
        for (int i = random.Below(9); i > 0; --i)
            base.push_back({random.Pick(Plain_Names()), Random_Value(&random)});
        // At least one is added, which the front and back calls further down rely on.
        for (int i = 1 + random.Below(10); i > 0; --i)
            added.push_back(
                {odd && random.Chance(30) ? random.Pick(Odd_Names()) : random.Pick(Plain_Names()),
                 Random_Value(&random)});
        for (const TExpressionVariable& variable : base)
            generator.names.push_back(variable.name);
        for (const TExpressionVariable& variable : added)
            generator.names.push_back(variable.name);
        std::vector<QString> texts;
        for (int i = 0; i < 24; ++i)
            texts.push_back(generator.Expression());

        for (int length = 0; length < 6 && mismatches < 5; ++length)
        {
            // The global names stay as they were. The generator also keeps the old added names, so
            // new texts can use names that are no longer loaded.
            if (length == 3)
            {
                // another group: the lists and texts used so far go out of use
                for (TExpressionVariable& variable : added)
                    variable.name = random.Pick(Plain_Names()) + QStringLiteral("_2");
                for (const TExpressionVariable& variable : added)
                    generator.names.push_back(variable.name);
                for (QString& text : texts)
                    text = generator.Expression();
            }
            expression.Clear_Variables();
            literal.Clear_Variables();
            for (TExpressionVariable& variable : base)
            {
                // A new value is stored in base and so carries over to the following lengths; most
                // values repeat unchanged from one length to the next.
                if (random.Chance(20))
                    variable.value = Random_Value(&random);
                expression.Set_Variable(variable.name, variable.value);
                literal.Set_Variable(variable.name, variable.value);
            }
            // Happens at lengths 2 and 5 only, the last of each group. The names and values are
            // the same, but they load in another order.
            if (length % 3 == 2 && random.Chance(50))
                std::swap(added.front(), added.back());
            for (const TExpressionVariable& variable : added)
            {
                // Evaluated before the next variable is set, so a text can meet a name that is
                // still unknown and must give the new result once it is loaded.
                for (int i = 0; i < 3; ++i)
                    compare(expression, literal, random.Pick(texts));
                expression.Set_Variable(variable.name, variable.value);
                literal.Set_Variable(variable.name, variable.value);
            }
            for (const QString& text : texts)
                compare(expression, literal, text);
        }
        // Checked while the case's bound is still in force, so the small limits are the ones
        // tested.
        QVERIFY(expression.Cached_Bytes() <= TExpression::Cache_Bound());
    }
    QCOMPARE(mismatches, 0);
    // The full passes alone make 120 * 6 * 24 = 17,280 evaluations; the three before each added
    // variable bring the rest.
    QVERIFY(evaluations >= 20000);
}

// Runs the tests without a GUI application. The moc output is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestExpressionDifferential)
#include "tst_expression_differential.moc"
