/*
 * Checks an expression evaluator through its public interface: what a text evaluates to, which
 * texts are refused and with what message, how the variable list is ordered, and how much compiled
 * work is kept between calls. Table-driven tests get their rows from the slot of the same name
 * ending in _data, and small helpers build long or deeply nested texts. Every test makes its own
 * evaluators, so the state they have in common is the static cache bound, which a guard object
 * puts back. The cache tests replay a whole export several times and compare the evaluator's
 * running count of compilations between passes.
 */
#include "expression.h"
#include "testsupport.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using TVariables = std::vector<TExpressionVariable>;
// Lets a variable list travel through QVariant, which QTest::addColumn and QFETCH rely on. It has
// to stand at global scope, outside the anonymous namespace, because it specializes a Qt template.
Q_DECLARE_METATYPE(TVariables)

namespace
{
// NaN compares unequal to itself, so a row expecting it has to be checked with Same_Result and not
// with ==.
const double nan_value = std::numeric_limits<double>::quiet_NaN();
const double inf_value = std::numeric_limits<double>::infinity();

// The list order is left to Append_Variable: longer names first, equal lengths in the order given
// here. Rows with two names of one length therefore depend on the order in which they are written.
// A refused name would be dropped silently, as the return value is not looked at.
TExpression Loaded(const TVariables& variables)
{
    TExpression expression;
    for (const TExpressionVariable& variable : variables)
        expression.Append_Variable(variable);
    return expression;
}

// The full size is reserved first because some callers ask for 200000 pieces. A count of zero
// gives an empty text.
QString Repeated(const QString& piece, int count)
{
    QString text;
    text.reserve(piece.size() * count);
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// Each copy of open must contain exactly one unclosed parenthesis, since exactly one closing
// parenthesis is added per level. It may carry more text than that: "SQRT(" with depth 2 and inner
// "1" gives "SQRT(SQRT(1))".
QString Nested(const QString& open, int depth, const QString& inner)
{
    return Repeated(open, depth) + inner + Repeated(QStringLiteral(")"), depth);
}

// Equality is exact, with no tolerance, and two NaNs count as the same. It cannot tell 0.0 from
// -0.0, which is why the sign-bit test compares bit patterns instead.
bool Same_Result(double actual, double expected)
{
    return (std::isnan(actual) && std::isnan(expected)) || actual == expected;
}

// The bound set for one test, and the one before restored however it ends.
class TCacheBound
{
public:
    // The old bound is read in the initializer list, before the body replaces it; the other way
    // round the new value would be saved and later "restored". The bound is static, so without the
    // restore it would carry over into the tests that run afterwards.
    explicit TCacheBound(std::size_t bytes) : before(TExpression::Cache_Bound())
    {
        TExpression::Set_Cache_Bound(bytes);
    }
    ~TCacheBound() { TExpression::Set_Cache_Bound(before); }
    // A copy would reset the bound when it is destroyed, possibly while the original is still
    // meant to hold it.
    TCacheBound(const TCacheBound&) = delete;
    TCacheBound& operator=(const TCacheBound&) = delete;

private:
    std::size_t before;
};

// One length of an export as the group calculation runs it: the global
// variables loaded afresh, then the user variables one after another with
// the texts of their group item evaluated before each is set, then every
// item's text (a distinct one per item) under the full list of names. The
// texts are "k+L*2" and the like, whose results are exact. False (with the
// failing text) on a wrong result.
bool Run_Export_Length(TExpression* evaluator, int user_variables, int items, double length,
                       QString* failure)
{
    // L is among these names so that it is first added with 0.0 like the rest and then updated to
    // the real length, which exercises both adding and replacing in every pass.
    static const char* const globals[] = {"CTEm", "Sr",   "Td",   "Tr", "Tg",
                                          "Sdev", "CTEc", "CTEd", "Lc", "L"};
    // Dropping all names at the start of each length is the point of the exercise: the caller then
    // checks that compiled texts are still found although the variables they use were removed and
    // added again.
    evaluator->Clear_Variables();
    for (const char* name : globals)
        evaluator->Set_Variable(QLatin1String(name), 0.0);
    evaluator->Set_Variable(QStringLiteral("L"), length);
    // The flag starts as false, so a call that leaves it untouched counts as a failure. The
    // failure text is written only when a check fails. Exact comparison works because the sums and
    // products stay whole numbers that a double holds exactly.
    const auto check = [&](const QString& text, double expected)
    {
        bool valid = false;
        const double value = evaluator->Evaluate(text, &valid);
        if (valid && value == expected)
            return true;
        *failure = text;
        return false;
    };
    // Evaluations are mixed with additions on purpose, so the list of names differs from one text
    // to the next. For v = 3 and length 10 the loop evaluates "100003+L" as 100013, adds UV0003
    // with value 3, then evaluates "UV0002*2+1" as 5.
    for (int v = 0; v < user_variables; ++v)
    {
        // the user variable's own item, then the variable
        if (!check(QStringLiteral("%1+L").arg(100000 + v), 100000 + v + length))
            return false;
        // Padding to four digits gives all user variables names of six characters, so they line up
        // in the order they are added, ahead of the shorter global names.
        evaluator->Set_Variable(QStringLiteral("UV%1").arg(v, 4, 10, QLatin1Char('0')), v);
        // The first variable has no predecessor to refer to, hence v > 0. That makes one text
        // fewer of this kind than there are user variables.
        if (v > 0 && !check(QStringLiteral("UV%1*2+1").arg(v - 1, 4, 10, QLatin1Char('0')),
                            (v - 1) * 2.0 + 1.0))
            return false;
    }
    // By now all names are present. Item 4 at length 10 is "4+L*2" and must give 24. The text does
    // not contain the length, so it is the same text in every pass and can be found again.
    for (int k = 0; k < items; ++k)
    {
        if (!check(QStringLiteral("%1+L*2").arg(k), k + length * 2.0))
            return false;
    }
    return true;
}
} // namespace

// Qt Test runs the private slots in the order of declaration and pairs each with its _data slot by
// name, so a new test has to be declared here to run at all. Because the class with Q_OBJECT is
// defined in a source file, the moc output is included at the end.
class TestExpression : public QObject
{
    Q_OBJECT

private slots:
    void evaluation_data();
    void evaluation();
    void problemNamesTheFault_data();
    void problemNamesTheFault();
    void problemOfValidTextsIsEmpty();
    void validityFlagIsResetOnEntry();
    void variablesAreKeptLongestNameFirst();
    void setVariableUpdatesOrRefuses();
    void findVariable();
    void indexPreconditions_data();
    void indexPreconditions();
    void nonFiniteValuesMakeTheirExpressionInvalid_data();
    void nonFiniteValuesMakeTheirExpressionInvalid();
    void nestingLimit_data();
    void nestingLimit();
    void hostileNestingIsInvalid_data();
    void hostileNestingIsInvalid();
    void longFlatExpressions();
    void resultsFollowChangedValuesAndNames();
    void copiesAreIndependent();
    void aChangeOfSignBitAloneIsAChange_data();
    void aChangeOfSignBitAloneIsAChange();
    void anExportCompilesEachTextOnce_data();
    void anExportCompilesEachTextOnce();
    void cacheStaysWithinItsBound();
};

// Column names and types must agree with the QFETCH lines of evaluation(), and the row lambda
// fixes the order in which the values are streamed. Rows for refused texts expect 0, as that is
// what Evaluate returns with the flag cleared.
void TestExpression::evaluation_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<TVariables>("variables");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("expected");

    const TVariables none;
    auto row = [](const char* name, const QString& text, const TVariables& variables, bool valid,
                  double expected)
    { QTest::newRow(name) << text << variables << valid << expected; };

    // precedence, associativity, leading signs
    row("precedence", QStringLiteral("2+3*4"), none, true, 14);
    row("precedence left", QStringLiteral("2*3+4"), none, true, 10);
    // Read from the left this is 8^2 = 64; the usual mathematical reading from the right would
    // give 2^9 = 512.
    row("power left associative", QStringLiteral("2^3^2"), none, true, 64);
    // (10-4)-3 is 3, whereas grouping from the right would give 9. The division row below
    // separates the same way: 1 against 4.
    row("minus left associative", QStringLiteral("10-4-3"), none, true, 3);
    row("divide left associative", QStringLiteral("8/4/2"), none, true, 1);
    row("power above product", QStringLiteral("2*3^2"), none, true, 18);
    row("leading minus", QStringLiteral("-5+2"), none, true, -3);
    row("leading plus", QStringLiteral("+5"), none, true, 5);
    row("leading star", QStringLiteral("*5"), none, false, 0);
    // A sign is accepted at the start of a text or group but not straight after another operator.
    // A negative operand therefore needs parentheses, as in the next two rows.
    row("operator after operator", QStringLiteral("2*-3"), none, false, 0);
    row("negative group", QStringLiteral("2*(-3)"), none, true, -6);
    row("power of negative group", QStringLiteral("2^(-1)"), none, true, 0.5);
    // The minus belongs to the first term alone: -2+1 = -1, not -(2+1) = -3.
    row("leading minus negates group", QStringLiteral("-(2)+1"), none, true, -1);
    row("leading minus negates function", QStringLiteral("-SQRT(4)*3"), none, true, -6);
    // A leading star is refused before a number, as in "*5", but passed over before a group. Both
    // behaviours are pinned down so that neither changes unnoticed.
    row("leading star keeps group", QStringLiteral("*(5)"), none, true, 5);
    row("lone sign", QStringLiteral("-"), none, false, 0);
    row("double sign", QStringLiteral("--5"), none, false, 0);
    row("trailing operator", QStringLiteral("2+"), none, false, 0);

    // numbers
    row("decimal point first", QStringLiteral(".5+.25"), none, true, 0.75);
    row("decimal point last", QStringLiteral("5.+1"), none, true, 6);
    row("two decimal points", QStringLiteral("1.2.3"), none, false, 0);
    row("lone decimal point", QStringLiteral("."), none, false, 0);
    row("no scientific notation", QStringLiteral("1E5"), none, false, 0);
    row("blanks removed", QStringLiteral(" 2 +\t3 \n"), none, true, 5);
    // Blanks go before anything is read, so the text becomes "12+1".
    row("blanks inside a number", QStringLiteral("1 2+1"), none, true, 13);
    // A number directly before a group is not a factor: the 2 is dropped and 3+1 remains, giving 4
    // and not 7. The row after it shows the same for digits that follow a group.
    row("number before group discarded", QStringLiteral("2(3)+1"), none, true, 4);
    row("digits after group ignored", QStringLiteral("(3)2+1"), none, true, 4);
    // 400 nines lie beyond the largest double, about 1.8e308. Such a literal makes the text
    // invalid, unlike a calculation that ends in infinity.
    row("number too large", Repeated(QStringLiteral("9"), 400), none, false, 0);

    // groups and functions
    row("functions in any case", QStringLiteral("sqrt(16)+sumsq(3,4)"), none, true, 9);
    row("function spelled with blanks", QStringLiteral("s q r t (9)"), none, true, 3);
    row("double parentheses", QStringLiteral("SQRT((2+2))"), none, true, 2);
    row("unknown name in sumsq", QStringLiteral("SUMSQ(3,X)"), none, false, 0);
    // SUMSQ is the root of the sum of squares, so 3 and 4 give 5. A parenthesized part is fine as
    // long as it holds no comma.
    row("group in sumsq", QStringLiteral("SUMSQ(3,(4))"), none, true, 5);
    row("signed parts in sumsq", QStringLiteral("SUMSQ(-3,-4)"), none, true, 5);
    row("empty sumsq", QStringLiteral("SUMSQ()"), none, false, 0);
    row("empty part in sumsq", QStringLiteral("SUMSQ(3,)"), none, false, 0);
    // The split happens at every comma regardless of depth, which leaves the parts "(3" and "4)",
    // neither of them a complete expression.
    row("comma in nested parentheses splits", QStringLiteral("SUMSQ((3,4))"), none, false, 0);
    row("comma outside sumsq", QStringLiteral("3,4"), none, false, 0);
    row("sqrt with two arguments", QStringLiteral("SQRT(3,4)"), none, false, 0);
    row("function without parenthesis", QStringLiteral("SQRT4"), none, false, 0);
    row("unknown function", QStringLiteral("ABS(4)"), none, false, 0);
    row("unclosed group", QStringLiteral("(1+2"), none, false, 0);
    row("stray closing", QStringLiteral("1+2)"), none, false, 0);
    row("empty text", QString(), none, false, 0);
    row("blank text", QStringLiteral("   "), none, false, 0);
    row("empty group", QStringLiteral("()"), none, false, 0);

    // numeric problems are results
    row("square root of negative", QStringLiteral("SQRT(-4)"), none, true, nan_value);
    // Infinity and NaN that arise during the calculation are returned with the flag set. Callers
    // that need a finite number have to test the result themselves.
    row("divide by zero", QStringLiteral("1/0"), none, true, inf_value);
    row("negative divide by zero", QStringLiteral("-1/0"), none, true, -inf_value);
    row("zero by zero", QStringLiteral("0/0"), none, true, nan_value);
    // 1/3 is not a whole exponent, so a negative base gives NaN and not the real cube root -2.
    row("fractional power of negative", QStringLiteral("(-8)^(1/3)"), none, true, nan_value);

    // substitution
    const TVariables a_minus_3{{QStringLiteral("A"), -3}};
    row("negative value in parentheses", QStringLiteral("A*2"), a_minus_3, true, -6);
    // A negative value goes into the text in parentheses, giving "-(-3)" here. Without them it
    // would read "--3" and be refused like the double sign above.
    row("minus negative value", QStringLiteral("-A"), a_minus_3, true, 3);
    row("minus positive value", QStringLiteral("-A"), {{QStringLiteral("A"), 3}}, true, -3);
    row("star before value", QStringLiteral("*A"), {{QStringLiteral("A"), 3}}, false, 0);
    const TVariables l_and_lc{{QStringLiteral("L"), 1}, {QStringLiteral("LC"), 10}};
    row("whole words only", QStringLiteral("LC+L"), l_and_lc, true, 11);
    // L must not be replaced inside LX. The longer word stays unknown, and one unknown word makes
    // the whole text invalid.
    row("name inside a longer word", QStringLiteral("LX+L"), l_and_lc, false, 0);
    row("names in any case", QStringLiteral("lc*l"), l_and_lc, true, 10);
    // 0.1+0.2 is slightly above 0.3 as a double. Written with 16 decimals it becomes
    // 0.3000000000000000, which reads back as exactly the double 0.3, so the exact comparison
    // holds.
    row("value written with 16 decimals", QStringLiteral("A"), {{QStringLiteral("A"), 0.1 + 0.2}},
        true, 0.3);
    row("tiny value written as zero", QStringLiteral("A+1"), {{QStringLiteral("A"), 4e-17}}, true,
        1);
    // Values are substituted as text: "2.A" turns into "2.1.0000000000000000", a number with two
    // decimal points. The next row fails for the same reason from the other side.
    row("value next to a decimal point", QStringLiteral("2.A"), {{QStringLiteral("A"), 1}}, false,
        0);
    row("value before a decimal point", QStringLiteral("A.5"), {{QStringLiteral("A"), 1}}, false,
        0);
    // The parentheses around a negative value change the outcome: "2.(-3.0000000000000000)" is a
    // number before a group, so the 2. is dropped and -3 remains.
    row("negative value next to a decimal point", QStringLiteral("2.A"), a_minus_3, true, -3);
    row("digit after name is another word", QStringLiteral("A2"), {{QStringLiteral("A"), 1}}, false,
        0);
    row("value before group discarded", QStringLiteral("A(5)"), {{QStringLiteral("A"), 1}}, true,
        5);
    // The variable wins over the function. Its value 2 replaces the word SQRT, leaving a number
    // before the group (4); that number is dropped and the result is 4, not the root 2.
    row("variable named like a function", QStringLiteral("SQRT(4)"), {{QStringLiteral("Sqrt"), 2}},
        true, 4);
    // Both names match when case is ignored. They have the same length, so the one added first
    // comes first in the list and supplies the value.
    row("first of two names equal in upper case", QStringLiteral("A"),
        {{QStringLiteral("a"), 1}, {QStringLiteral("A"), 2}}, true, 1);
    row("digit name", QStringLiteral("0+1"), {{QStringLiteral("0"), 5}}, true, 6);
    // Names are replaced one after another in text that already contains earlier values. "00"
    // becomes "0.5000000000000000"; then the name 0 matches the lone digit before the point and
    // yields "7.0000000000000000.5000000000000000", which is no number.
    row("digit name inside an earlier value", QStringLiteral("00"),
        {{QStringLiteral("00"), 0.5}, {QStringLiteral("0"), 7}}, false, 0);
    // The name 0 is not a whole word within "00", so those digits stay a plain zero and the sum is
    // 2+0.
    row("digit name after the value", QStringLiteral("X+00"),
        {{QStringLiteral("0"), 7}, {QStringLiteral("X"), 2}}, true, 2);
    row("greek name", QString::fromUtf8("\xce\x94t*2"), {{QString::fromUtf8("\xce\x94t"), 1.5}},
        true, 3);
    // The literals are split after the escape because a hexadecimal escape swallows every hex
    // digit that follows, and c would be taken as one. The row itself shows that case is ignored
    // for accented letters too.
    row("accented name",
        QString::fromUtf8("\xc3\xa9"
                          "cart+1"),
        {{QString::fromUtf8("\xc3\x89"
                            "CART"),
          2}},
        true, 3);
    // The text starts with A followed by a combining acute accent. The mark counts as part of the
    // word, so the plain name A does not match there and the word is unknown.
    row("combining mark joins the word", QString::fromUtf8("A\xcc\x81+A"),
        {{QStringLiteral("A"), 1}}, false, 0);
    row("name with combining mark", QString::fromUtf8("A\xcc\x81*3"),
        {{QString::fromUtf8("A\xcc\x81"), 2}}, true, 6);
    row("underscore joins the word", QStringLiteral("T_1+T"),
        {{QStringLiteral("T"), 1}, {QStringLiteral("T_1"), 5}}, true, 6);
    // The dot in the name stands for itself. Were the name used as a search pattern without
    // escaping, it would also match AXB.
    row("name is not a pattern", QStringLiteral("AXB"), {{QStringLiteral("A.B"), 2}}, false, 0);
    row("name with a dot", QStringLiteral("A.B*2"), {{QStringLiteral("A.B"), 2}}, true, 4);
    // The text has lost its blanks by the time names are compared, so it reads "AB", which can
    // never equal a name containing one.
    row("name with blanks never matches", QStringLiteral("A B"), {{QStringLiteral("A B"), 2}},
        false, 0);
}

void TestExpression::evaluation()
{
    QFETCH(QString, expression);
    QFETCH(TVariables, variables);
    QFETCH(bool, valid);
    QFETCH(double, expected);

    const TExpression evaluator = Loaded(variables);
    // Starting from the opposite of the expected flag makes the test fail if Evaluate does not
    // write it.
    bool is_valid = !valid;
    const double value = evaluator.Evaluate(expression, &is_valid);
    QCOMPARE(is_valid, valid);
    // QCOMPARE allows doubles a small relative difference, so the exact helper is used here.
    // Seventeen significant digits in the message are enough to tell any two doubles apart.
    QVERIFY2(Same_Result(value, expected), qPrintable(QString::number(value, 'g', 17)));
    // a second evaluation of the same text must not depend on what was kept from the first
    QVERIFY(Same_Result(evaluator.Evaluate(expression), expected));
    // a reason is given exactly for what cannot be evaluated
    QCOMPARE(evaluator.Problem(expression).isEmpty(), valid);
}

// Whole messages are compared, so wording, quotes and singular or plural are part of what is fixed
// here. A change to a message in the evaluator needs the same change in its row.
void TestExpression::problemNamesTheFault_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<TVariables>("variables");
    QTest::addColumn<QString>("problem");

    const TVariables none;
    const TVariables l_and_tr{{QStringLiteral("L"), 50}, {QStringLiteral("Tr"), 0.5}};
    auto row = [](const char* name, const QString& text, const TVariables& variables,
                  const QString& problem) { QTest::newRow(name) << text << variables << problem; };

    // Two parentheses open and one closes, so a single one is missing and the message uses the
    // singular. The next row leaves two open and expects the count.
    row("unclosed group", QStringLiteral("0.0001/(SQRT(3)"), none,
        QStringLiteral("a parenthesis is not closed"));
    row("two unclosed", QStringLiteral("((1+2"), none,
        QStringLiteral("2 parentheses are not closed"));
    row("stray closing", QStringLiteral("1+2)"), none,
        QStringLiteral("a closing parenthesis has no opening one"));
    // The numbers of opening and closing parentheses match, so a mere count would find nothing
    // wrong. The fault lies in the order.
    row("closing before opening", QStringLiteral(")1+2("), none,
        QStringLiteral("a closing parenthesis has no opening one"));
    row("empty", QStringLiteral("  "), none, QStringLiteral("the expression is empty"));
    row("empty group", QStringLiteral("2*()"), none, QStringLiteral("empty parentheses"));
    // the name as it was typed, not as the evaluator compares it
    row("unknown name", QStringLiteral("Tr*Ustylus/2"), l_and_tr,
        QStringLiteral("unknown name 'Ustylus'"));
    row("name inside a longer word", QStringLiteral("Lx+L"), l_and_tr,
        QStringLiteral("unknown name 'Lx'"));
    row("unknown function", QStringLiteral("abs(-4)"), none, QStringLiteral("unknown name 'abs'"));
    row("function without parenthesis", QStringLiteral("sqrt+4"), none,
        QStringLiteral("'sqrt' needs its argument in parentheses"));
    // The quoted part covers the whole intended number, including the sign and digits after the E,
    // and leaves out the "2*" before it.
    row("exponent", QStringLiteral("2*1.5E-3"), none,
        QStringLiteral("a number cannot be written with an exponent: '1.5E-3'"));
    // Digits and letters form one word, so L is not recognized in "2L" and no multiplication is
    // implied.
    row("number onto name", QStringLiteral("2L"), l_and_tr,
        QStringLiteral("a number and a name run together: '2L'"));
    row("odd character", QStringLiteral("2×3"), none,
        QStringLiteral("the character '×' cannot be read"));
    row("operators in a row", QStringLiteral("2*-3"), none,
        QStringLiteral("two operators in a row: '*-'"));
    row("double sign", QStringLiteral("--5"), none, QStringLiteral("two operators in a row: '--'"));
    row("trailing operator", QStringLiteral("L+"), l_and_tr,
        QStringLiteral("the operator '+' has no value after it"));
    row("operator before closing", QStringLiteral("(L*)+1"), l_and_tr,
        QStringLiteral("the operator '*' has no value after it"));
    row("leading star", QStringLiteral("*5"), none,
        QStringLiteral("the operator '*' has no value before it"));
    // The quote ends where the malformed number ends; the valid "+1" after it is not repeated.
    row("two decimal points", QStringLiteral("1.2.3+1"), none,
        QStringLiteral("'1.2.3' cannot be read as a number"));
    row("comma outside sumsq", QStringLiteral("3,4"), none,
        QStringLiteral("a comma outside SUMSQ"));
    row("sqrt with two arguments", QStringLiteral("SQRT(3,4)"), none,
        QStringLiteral("SQRT takes one argument"));
    row("empty part of sumsq", QStringLiteral("SUMSQ(3,)"), none,
        QStringLiteral("an argument of SUMSQ is empty"));
    row("comma in parentheses in sumsq", QStringLiteral("SUMSQ((3,4))"), none,
        QStringLiteral("SUMSQ splits its arguments at every comma, also one inside parentheses"));
    row("value not finite", QStringLiteral("L*2"), {{QStringLiteral("L"), nan_value}},
        QStringLiteral("the value of 'L' is not a finite number"));
    // The text follows Max_Nesting but the expected message spells out 256, so changing the limit
    // requires an edit here.
    row("too deep", Nested(QStringLiteral("("), TExpression::Max_Nesting + 1, QStringLiteral("1")),
        none, QStringLiteral("parentheses and functions nest more than 256 levels deep"));
    // the first fault from the left
    row("first of several", QStringLiteral("Foo+(1"), none, QStringLiteral("unknown name 'Foo'"));
    // a long name is quoted in part
    row("long name", QStringLiteral("1+") + Repeated(QStringLiteral("x"), 5000), none,
        QStringLiteral("unknown name '") + Repeated(QStringLiteral("x"), 40) + QChar(0x2026) +
            QLatin1Char('\''));
}

void TestExpression::problemNamesTheFault()
{
    QFETCH(QString, expression);
    QFETCH(TVariables, variables);
    QFETCH(QString, problem);

    const TExpression evaluator = Loaded(variables);
    // The flag starts as true so that the check below proves that Evaluate cleared it. Problem is
    // then asked separately for the same text.
    bool valid = true;
    evaluator.Evaluate(expression, &valid);
    QVERIFY(!valid);
    QCOMPARE(evaluator.Problem(expression), problem);
}

// Texts that look doubtful but evaluate must yield no message: infinity from 1/0, NaN from the
// root of -50, a dropped number before a group and a skipped leading star.
void TestExpression::problemOfValidTextsIsEmpty()
{
    const TExpression evaluator = Loaded({{QStringLiteral("L"), 50}});
    // numeric results are results, not faults
    for (const char* text : {"1/0", "SQRT(-L)", "2(3)+1", "*(5)", "L"})
        QVERIFY2(evaluator.Problem(QLatin1String(text)).isEmpty(), text);
}

// The flag pointer is optional, as the last call shows; a refused text returns 0.0, which without
// the flag cannot be told from a genuine zero. The last call also shows that earlier failures
// leave the evaluator usable.
void TestExpression::validityFlagIsResetOnEntry()
{
    TExpression expression;
    bool valid = true;
    QCOMPARE(expression.Evaluate(QStringLiteral("1+"), &valid), 0.0);
    QVERIFY(!valid);
    QCOMPARE(expression.Evaluate(QString(), &valid), 0.0);
    QVERIFY(!valid);
    QCOMPARE(expression.Evaluate(QStringLiteral("1+1")), 2.0);
}

// Each value is the position at which its name was added, so a name that got separated from its
// value while being sorted in would show up. L stays ahead of A: equal lengths keep the order of
// addition and are not sorted by letter.
void TestExpression::variablesAreKeptLongestNameFirst()
{
    TExpression expression;
    const QStringList added{QStringLiteral("L"),  QStringLiteral("LC"), QStringLiteral("CTEm"),
                            QStringLiteral("Td"), QStringLiteral("A"),  QStringLiteral("Sdev"),
                            QStringLiteral("Tr")};
    for (int i = 0; i < added.size(); ++i)
        QVERIFY(expression.Set_Variable(added.at(i), i));
    const QStringList expected{QStringLiteral("CTEm"), QStringLiteral("Sdev"), QStringLiteral("LC"),
                               QStringLiteral("Td"),   QStringLiteral("Tr"),   QStringLiteral("L"),
                               QStringLiteral("A")};
    QCOMPARE(expression.Variable_Count(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
    {
        QCOMPARE(expression.Variable_Name(i), expected.at(i));
        QCOMPARE(expression.Variable_Value(i), double(added.indexOf(expected.at(i))));
    }

    // Lc differs from LC by case and is therefore a new entry. It goes behind the other two-letter
    // names at indices 2 to 4, which moves L from index 5 to 6.
    QVERIFY(expression.Append_Variable({QStringLiteral("Lc"), 9.0}));
    QCOMPARE(expression.Variable_Name(5), QStringLiteral("Lc"));
    expression.Clear_Variables();
    QCOMPARE(expression.Variable_Count(), 0);
    QCOMPARE(expression.Evaluate(QStringLiteral("L")), 0.0);
}

void TestExpression::setVariableUpdatesOrRefuses()
{
    TExpression expression;
    QVERIFY(expression.Set_Variable(QStringLiteral("Td"), 1.0));
    QVERIFY(expression.Set_Variable(QStringLiteral("L"), 2.0));
    // Setting an existing name replaces its value in place: the count stays 2 and Td keeps index
    // 0.
    QVERIFY(expression.Set_Variable(QStringLiteral("Td"), 3.0));
    QCOMPARE(expression.Variable_Count(), 2);
    QCOMPARE(expression.Variable_Name(0), QStringLiteral("Td"));
    QCOMPARE(expression.Variable_Value(0), 3.0);

    // An empty name is refused by both ways of adding, and the list is left as it was.
    QVERIFY(!expression.Set_Variable(QString(), 4.0));
    QVERIFY(!expression.Append_Variable({QString(), 4.0}));
    QCOMPARE(expression.Variable_Count(), 2);

    // names are exact: another case is another variable
    QVERIFY(expression.Set_Variable(QStringLiteral("td"), 5.0));
    QCOMPARE(expression.Variable_Count(), 3);
    QCOMPARE(expression.Variable_Name(1), QStringLiteral("td"));
    QCOMPARE(expression.Variable_Value(0), 3.0);
    // ... and the first of them in the list order is the one substituted
    QCOMPARE(expression.Evaluate(QStringLiteral("TD")), 3.0);
}

// Lookup by name is exact in case, unlike matching during evaluation, so CTEM is not found here. A
// missing name returns 0.0, which may also be a real value; the flag is what separates the two.
void TestExpression::findVariable()
{
    TExpression expression;
    expression.Set_Variable(QStringLiteral("CTEm"), 0.0115);
    bool found = false;
    QCOMPARE(expression.Find_Variable(QStringLiteral("CTEm"), &found), 0.0115);
    QVERIFY(found);
    QCOMPARE(expression.Find_Variable(QStringLiteral("CTEM"), &found), 0.0);
    QVERIFY(!found);
    QCOMPARE(expression.Find_Variable(QStringLiteral("CTEm")), 0.0115);
}

// The test adds two variables, so 0 and 1 are the valid indices and the rows try the first value
// outside at either end. The bool column chooses which accessor is called.
void TestExpression::indexPreconditions_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("name");
    QTest::newRow("name at count") << 2 << true;
    QTest::newRow("name negative") << -1 << true;
    QTest::newRow("value at count") << 2 << false;
    QTest::newRow("value negative") << -1 << false;
}

void TestExpression::indexPreconditions()
{
    QFETCH(int, index);
    QFETCH(bool, name);
    TExpression expression;
    expression.Set_Variable(QStringLiteral("A"), 1.0);
    expression.Set_Variable(QStringLiteral("B"), 2.0);

    // The violated condition is compared as text, so rewriting that check in either accessor
    // requires the same edit here. The cast to unsigned lets a single comparison cover both ends,
    // as -1 turns into a very large number.
    const Test_Support::TViolation violation = Test_Support::Precondition_Violation(
        [&]()
        {
            if (name)
                expression.Variable_Name(index);
            else
                expression.Variable_Value(index);
        });
    QCOMPARE(violation.condition,
             QStringLiteral("static_cast<unsigned int>(index) < d_variables.size()"));
    QCOMPARE(violation.unit, QStringLiteral("expression.cpp"));
}

// A non-finite value in a variable spoils each text that uses it, even X*0, whereas a non-finite
// result from finite input is valid. The row with Y+1 shows that an unused NaN does no harm.
void TestExpression::nonFiniteValuesMakeTheirExpressionInvalid_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("expected");
    QTest::newRow("nan") << nan_value << QStringLiteral("X*0") << false << 0.0;
    QTest::newRow("nan in sumsq") << nan_value << QStringLiteral("SUMSQ(X,3)") << false << 0.0;
    QTest::newRow("inf") << inf_value << QStringLiteral("X") << false << 0.0;
    QTest::newRow("minus inf") << -inf_value << QStringLiteral("2*X") << false << 0.0;
    QTest::newRow("nan not used") << nan_value << QStringLiteral("Y+1") << true << 3.0;
    // the text nan that NaN is written as is lower case, so no name can match it
    QTest::newRow("name NAN") << nan_value << QStringLiteral("X") << false << 0.0;
}

void TestExpression::nonFiniteValuesMakeTheirExpressionInvalid()
{
    QFETCH(double, value);
    QFETCH(QString, expression);
    QFETCH(bool, valid);
    QFETCH(double, expected);
    TExpression evaluator;
    evaluator.Set_Variable(QStringLiteral("X"), value);
    evaluator.Set_Variable(QStringLiteral("Y"), 2.0);
    evaluator.Set_Variable(QStringLiteral("NAN"), 1.0);
    bool is_valid = !valid;
    QCOMPARE(evaluator.Evaluate(expression, &is_valid), expected);
    QCOMPARE(is_valid, valid);
}

// The limit itself is still allowed and one more level is not. Every valid row must come to 1 or
// -1, as the test checks the magnitude; nested SUMSQ therefore has no valid row, since already
// SUMSQ(1,1) gives the root of 2.
void TestExpression::nestingLimit_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("valid");
    const int limit = TExpression::Max_Nesting;
    QTest::newRow("groups at the limit")
        << Nested(QStringLiteral("("), limit, QStringLiteral("1")) << true;
    QTest::newRow("groups beyond the limit")
        << Nested(QStringLiteral("("), limit + 1, QStringLiteral("1")) << false;
    QTest::newRow("calls at the limit")
        << Nested(QStringLiteral("SQRT("), limit, QStringLiteral("1")) << true;
    QTest::newRow("calls beyond the limit")
        << Nested(QStringLiteral("SQRT("), limit + 1, QStringLiteral("1")) << false;
    QTest::newRow("sumsq beyond the limit")
        << Nested(QStringLiteral("SUMSQ(1,"), limit + 1, QStringLiteral("1")) << false;
    // a negative value is written as a group of its own
    QTest::newRow("negative value at the limit")
        << Nested(QStringLiteral("("), limit - 1, QStringLiteral("N")) << true;
    // The parentheses written around the negative value add a level, making limit + 1 in total.
    // The row above leaves room for it with one group fewer, while a positive value adds none and
    // fits within the full limit.
    QTest::newRow("negative value beyond the limit")
        << Nested(QStringLiteral("("), limit, QStringLiteral("N")) << false;
    QTest::newRow("positive value at the limit")
        << Nested(QStringLiteral("("), limit, QStringLiteral("P")) << true;
}

void TestExpression::nestingLimit()
{
    QFETCH(QString, expression);
    QFETCH(bool, valid);
    TExpression evaluator;
    evaluator.Set_Variable(QStringLiteral("N"), -1.0);
    evaluator.Set_Variable(QStringLiteral("P"), 1.0);
    bool is_valid = !valid;
    const double value = evaluator.Evaluate(expression, &is_valid);
    QCOMPARE(is_valid, valid);
    // The magnitude is compared because N evaluates to -1 while the other valid rows give 1. A
    // refused text must give 0.
    QCOMPARE(std::fabs(value), valid ? 1.0 : 0.0);
}

// Far beyond the nesting limit, these texts would exhaust the stack of a parser that descended
// into every level before checking. Unclosed forms are included, so the missing closing
// parentheses must not lead to a different path that descends without limit.
void TestExpression::hostileNestingIsInvalid_data()
{
    QTest::addColumn<QString>("expression");
    const int count = 100000;
    QTest::newRow("opening parentheses") << Repeated(QStringLiteral("("), count);
    QTest::newRow("nested groups") << Nested(QStringLiteral("("), count, QStringLiteral("1"));
    QTest::newRow("nested sqrt") << Nested(QStringLiteral("SQRT("), count, QStringLiteral("4"));
    QTest::newRow("open sqrt") << Repeated(QStringLiteral("SQRT("), count);
    QTest::newRow("nested negative values")
        << Nested(QStringLiteral("-("), count, QStringLiteral("N"));
}

void TestExpression::hostileNestingIsInvalid()
{
    QFETCH(QString, expression);
    TExpression evaluator;
    evaluator.Set_Variable(QStringLiteral("N"), -1.0);
    bool valid = true;
    QCOMPARE(evaluator.Evaluate(expression, &valid), 0.0);
    QVERIFY(!valid);
    // once more through the substituting path: a name with a non-word character forces it
    evaluator.Set_Variable(QStringLiteral("N.1"), 1.0);
    // Set back to true, so that the second evaluation has to clear the flag on its own.
    valid = true;
    QCOMPARE(evaluator.Evaluate(expression, &valid), 0.0);
    QVERIFY(!valid);
}

// Nesting is limited but length is not: texts with 200000 terms must evaluate correctly, which
// rules out recursion per term. The second text adds 2*3^1 = 6 per repetition, so the sum is
// 1200000.
void TestExpression::longFlatExpressions()
{
    TExpression evaluator;
    evaluator.Set_Variable(QStringLiteral("A"), 2.0);
    const int count = 200000;
    bool valid = false;
    QCOMPARE(
        evaluator.Evaluate(Repeated(QStringLiteral("1+"), count) + QStringLiteral("1"), &valid),
        double(count + 1));
    QVERIFY(valid);
    QCOMPARE(
        evaluator.Evaluate(Repeated(QStringLiteral("A*3^1+"), count) + QStringLiteral("0"), &valid),
        6.0 * count);
    QVERIFY(valid);
    // One more A closes the list without an empty last part, which makes count + 1 parts. Each
    // contributes 2 squared, hence the root of 4*(count+1).
    const QString parts =
        QStringLiteral("SUMSQ(") + Repeated(QStringLiteral("A,"), count) + QStringLiteral("A)");
    QCOMPARE(evaluator.Evaluate(parts, &valid), std::sqrt(4.0 * (count + 1)));
    QVERIFY(valid);
    // Groups standing side by side without an operator are accepted, and they are not added up:
    // the result is 1.
    QCOMPARE(evaluator.Evaluate(Repeated(QStringLiteral("(1)"), count), &valid), 1.0);
    QVERIFY(valid);
}

void TestExpression::resultsFollowChangedValuesAndNames()
{
    TExpression evaluator;
    const QString text = QStringLiteral("L*CTEm+Lc");
    evaluator.Set_Variable(QStringLiteral("L"), 100.0);
    evaluator.Set_Variable(QStringLiteral("CTEm"), 0.5);
    bool valid = true;
    // This evaluation is meant to fail, so that a refusal kept from it would be noticed when the
    // same text has to succeed once Lc exists.
    evaluator.Evaluate(text, &valid);
    QVERIFY(!valid); // Lc is unknown yet
    evaluator.Set_Variable(QStringLiteral("Lc"), 1.0);
    QCOMPARE(evaluator.Evaluate(text, &valid), 51.0);
    QVERIFY(valid);
    evaluator.Set_Variable(QStringLiteral("L"), 200.0);
    QCOMPARE(evaluator.Evaluate(text), 101.0);
    // The new value changes sign and so brings its own parentheses into the text. The result goes
    // from 200*0.5+1 = 101 to 200*0.5-1 = 99.
    evaluator.Set_Variable(QStringLiteral("Lc"), -1.0);
    QCOMPARE(evaluator.Evaluate(text), 99.0);

    // the same names loaded afresh, as every export length does
    for (int length = 0; length < 3; ++length)
    {
        evaluator.Clear_Variables();
        evaluator.Set_Variable(QStringLiteral("CTEm"), 0.5);
        evaluator.Set_Variable(QStringLiteral("L"), length);
        // Lc is missing again after the clearing, so the earlier success must not be reused. With
        // Lc back, length 2 gives 2*0.5+2 = 3.
        QVERIFY(evaluator.Evaluate(text, &valid) == 0.0 && !valid);
        evaluator.Set_Variable(QStringLiteral("Lc"), 2.0);
        QCOMPARE(evaluator.Evaluate(text), length * 0.5 + 2.0);
    }

    // a digit name added later now interacts with the value written for L
    evaluator.Set_Variable(QStringLiteral("L"), 0.5);
    QCOMPARE(evaluator.Evaluate(QStringLiteral("L")), 0.5);
    // L is written as "0.5000000000000000". The name 0 comes after L in the list and now replaces
    // the digit before the point, leaving two decimal points. A result kept from before the name
    // was added would be wrong.
    evaluator.Set_Variable(QStringLiteral("0"), 3.0);
    QVERIFY(evaluator.Evaluate(QStringLiteral("L"), &valid) == 0.0 && !valid);
}

void TestExpression::aChangeOfSignBitAloneIsAChange_data()
{
    QTest::addColumn<double>("before");
    QTest::addColumn<double>("after");
    QTest::addColumn<QString>("text");
    const struct
    {
        const char* name;
        double before;
        double after;
    } changes[] = {{"0 to -0", 0.0, -0.0}, {"-0 to 0", -0.0, 0.0}};
    for (const auto& change : changes)
    {
        for (const char* text : {"X", "1/X", "2*X", "X+1"})
            QTest::addRow("%s, %s", change.name, text)
                << change.before << change.after << QString::fromLatin1(text);
    }
}

// -0.0 equals 0.0 but is written otherwise: an evaluator that has written one
// must not keep that text for the other.
void TestExpression::aChangeOfSignBitAloneIsAChange()
{
    QFETCH(double, before);
    QFETCH(double, after);
    QFETCH(QString, text);
    // Comparing bit patterns is needed because == treats 0.0 and -0.0 as equal. Copying the bytes
    // with memcpy is a well-defined way to read them as an integer.
    const auto bits = [](double value)
    {
        quint64 result = 0;
        std::memcpy(&result, &value, sizeof result);
        return result;
    };
    TExpression changed;
    changed.Set_Variable(QStringLiteral("X"), before);
    // Evaluated once with the old value and the result ignored, so that there is something kept
    // that could wrongly be used again. The fresh evaluator below never sees the old value and
    // serves as the reference.
    changed.Evaluate(text);
    changed.Set_Variable(QStringLiteral("X"), after);
    TExpression fresh;
    fresh.Set_Variable(QStringLiteral("X"), after);

    // The stored value must have changed as well; an update skipped because the old and new values
    // compare equal would fail here.
    QCOMPARE(bits(changed.Find_Variable(QStringLiteral("X"))), bits(after));
    bool changed_valid = false;
    bool fresh_valid = false;
    const double changed_value = changed.Evaluate(text, &changed_valid);
    const double fresh_value = fresh.Evaluate(text, &fresh_valid);
    QCOMPARE(changed_valid, fresh_valid);
    QCOMPARE(bits(changed_value), bits(fresh_value));
}

void TestExpression::copiesAreIndependent()
{
    TExpression original;
    original.Set_Variable(QStringLiteral("A"), 1.0);
    QCOMPARE(original.Evaluate(QStringLiteral("A+1")), 2.0);
    // Copied after an evaluation, so whatever the original has kept is there to be copied or
    // shared. Changing A to 5 must then give 6 in the original and still 2 in the copy.
    TExpression copy(original);
    original.Set_Variable(QStringLiteral("A"), 5.0);
    original.Set_Variable(QStringLiteral("B"), 1.0);
    QCOMPARE(copy.Evaluate(QStringLiteral("A+1")), 2.0);
    QCOMPARE(original.Evaluate(QStringLiteral("A+1")), 6.0);
    // Assignment is tried on an object that already holds variables and results of its own: B must
    // arrive, and A must be 5 rather than the former 1. Clearing the copy afterwards must leave
    // the original intact.
    copy = original;
    QCOMPARE(copy.Evaluate(QStringLiteral("A+B")), 6.0);
    copy.Clear_Variables();
    QCOMPARE(original.Evaluate(QStringLiteral("A+B")), 6.0);
    QCOMPARE(copy.Variable_Count(), 0);
}

// Each row has five items per component and one user variable for every five components. The
// largest evaluates 25000 + 1000 + 999 = 26999 texts in each pass.
void TestExpression::anExportCompilesEachTextOnce_data()
{
    QTest::addColumn<int>("user_variables");
    QTest::addColumn<int>("items");

    // 5000 components of 5 items: some 25 000 texts and 1000 user variables
    QTest::newRow("100 components") << 20 << 500;
    QTest::newRow("1000 components") << 200 << 5000;
    QTest::newRow("5000 components") << 1000 << 25000;
}

void TestExpression::anExportCompilesEachTextOnce()
{
    QFETCH(int, user_variables);
    QFETCH(int, items);

    TExpression evaluator;
    QString failure;
    QVERIFY2(Run_Export_Length(&evaluator, user_variables, items, 0.0, &failure),
             qPrintable(failure));
    // Compiled_Count keeps growing over the evaluator's life, so equal readings before and after
    // further passes mean that nothing was compiled in between. The lower bound below makes sure
    // the counter really counts, as otherwise that equality would prove nothing.
    const unsigned long long first_length = evaluator.Compiled_Count();
    QVERIFY(first_length >= static_cast<unsigned long long>(items));
    for (int length = 1; length <= 3; ++length)
        QVERIFY2(Run_Export_Length(&evaluator, user_variables, items, length * 10.0, &failure),
                 qPrintable(failure));
    // every later length finds everything it needs
    QCOMPARE(evaluator.Compiled_Count(), first_length);
    QVERIFY(evaluator.Cached_Bytes() <= TExpression::Cache_Bound());
}

void TestExpression::cacheStaysWithinItsBound()
{
    const std::size_t bound = 96 * 1024;
    // Set before the evaluator is created and released when the function is left, which includes
    // the early return of a failed QVERIFY.
    const TCacheBound guard(bound);
    TExpression evaluator;
    QString failure;
    unsigned long long compiled_before = 0;
    for (int length = 0; length < 6; ++length)
    {
        QVERIFY2(Run_Export_Length(&evaluator, 40, 3000, length * 10.0, &failure),
                 qPrintable(failure));
        QVERIFY2(evaluator.Cached_Bytes() <= bound,
                 qPrintable(QString::number(evaluator.Cached_Bytes())));
        // The first pass has to compile its texts in any case, so counting starts after it. Five
        // passes follow, which is the divisor below.
        if (length == 0)
            compiled_before = evaluator.Compiled_Count();
    }
    // Too small for the whole export, but what it keeps is still found: the
    // later lengths compile well under all of their texts again.
    const unsigned long long per_length = (evaluator.Compiled_Count() - compiled_before) / 5;
    // A pass evaluates 3000 + 40 + 39 = 3079 texts. Staying below 2900 means that on average some
    // 180 of them are found again, whereas a cache that pushed out each text just before its next
    // use would find none.
    QVERIFY2(per_length < 2900, qPrintable(QString::number(per_length)));

    // a copy keeps its own cache, within the same bound
    TExpression copy(evaluator);
    QVERIFY2(Run_Export_Length(&copy, 40, 3000, 5.0, &failure), qPrintable(failure));
    QVERIFY(copy.Cached_Bytes() <= bound);

    // lowering the bound takes effect with the next text compiled
    TExpression::Set_Cache_Bound(8 * 1024);
    QVERIFY2(Run_Export_Length(&evaluator, 40, 3000, 7.0, &failure), qPrintable(failure));
    QVERIFY2(evaluator.Cached_Bytes() <= 8 * 1024,
             qPrintable(QString::number(evaluator.Cached_Bytes())));
}

// Provides a main function with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestExpression)
#include "tst_expression.moc"
