// The names the group calculation reads from an expression: the one-pass scan
// against the reference route (remove function calls with a regular
// expression, blank the operators, split), on tricky cases and a generated
// corpus.

#include "groupcalculation.h"
#include "testsupport.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <cstdint>

using Test_Support::TRandom;

namespace
{

// Names come out in the order of their first appearance, each once. The function calls must go
// before the operators are blanked, since it is the bracket that tells a call from a name.
QStringList Reference_Names(const QString& expression)
{
    // There is no word boundary in the pattern, so the end of XSQRT( matches too. Ignoring case
    // also folds the long s, U+017F, to s, and with Unicode properties \s takes the no-break
    // space.
    static const QRegularExpression functions(QStringLiteral("(sumsq|sqrt)\\s*\\("),
                                              QRegularExpression::CaseInsensitiveOption |
                                                  QRegularExpression::UseUnicodePropertiesOption);
    QString text = expression;
    // A blank takes the place of the call so that its neighbours stay apart: XSQRT(2) becomes "X
    // 2)" and gives X, where plain removal would give the name X2.
    text.replace(functions, QStringLiteral(" "));
    for (const QChar c : QStringLiteral("*+-/^,()"))
        text.replace(c, QLatin1Char(' '));

    QStringList names;
    QSet<QString> seen;
    // simplified() turns tabs, line breaks and no-break spaces into single blanks. Empty parts are
    // skipped, so each token has a first character to look at.
    const QStringList tokens = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& token : tokens)
    {
        // Only the first character decides: 2e5 and _x are dropped whole, while a_1 is kept whole.
        // The set tells case apart, so L and l are two names.
        if (token.at(0).isLetter() && !seen.contains(token))
        {
            seen.insert(token);
            names.append(token);
        }
    }
    return names;
}

} // namespace

class TestExpressionNames : public QObject
{
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void generatedCorpus();
};

void TestExpressionNames::names_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("plain") << QStringLiteral("Tr * CTEd") << QStringList{"Tr", "CTEd"};
    QTest::newRow("functions in any case")
        << QStringLiteral("sqrt(Sdev^2) + SuMsQ(a, b)") << QStringList{"Sdev", "a", "b"};
    QTest::newRow("blanks before the bracket") << QStringLiteral("SQRT \t (x)") << QStringList{"x"};
    QTest::newRow("function word without bracket is a name")
        << QStringLiteral("SQRT + SUMSQ") << QStringList{"SQRT", "SUMSQ"};
    QTest::newRow("function word inside a longer word")
        << QStringLiteral("XSQRT(2)+SQRTX(3)") << QStringList{"X", "SQRTX"};
    QTest::newRow("duplicates once, case kept") << QStringLiteral("L*l*L") << QStringList{"L", "l"};
    QTest::newRow("numbers and underscores are not names")
        << QStringLiteral("2e5 + _x + .5 + a_1") << QStringList{"a_1"};
    // The length is passed because fromUtf16 would otherwise stop at the nul and leave just "a".
    QTest::newRow("nul is part of a word") << QString::fromUtf16(u"a\u0000b+c", 5)
                                           << QStringList{QString::fromUtf16(u"a\u0000b", 3), "c"};
    QTest::newRow("other punctuation is part of a word")
        << QStringLiteral("a.b + c;d") << QStringList{"a.b", "c;d"};
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("non-ascii letters")
        << QStringLiteral("\u00e9t\u00e9 * \u0394T")
        << QStringList{QStringLiteral("\u00e9t\u00e9"), QStringLiteral("\u0394T")};
}

void TestExpressionNames::names()
{
    QFETCH(QString, expression);
    QFETCH(QStringList, names);
    // The table is checked against both routes, which also pins down the reference that the
    // generated corpus relies on.
    QCOMPARE(TGroupCalculation::Names_In_Expression(expression), names);
    QCOMPARE(Reference_Names(expression), names);
}

void TestExpressionNames::generatedCorpus()
{
    // Pieces that meet at every boundary the scan must handle alike.
    const QStringList pieces = {
        "sqrt", "SQRT", "sumsq", "SuMsQ", "sum",    "sq",         "s",      "(", ")",
        " ",    "\t",   "\n",    "\x0b",  "*",      "+",          "-",      "/", "^",
        ",",    "L",    "Lc",    "CTEd",  "x1",     "1",          "0.5",    ".", "_",
        "e",    ";",    "\"",    "\x1f",  "\u00a0", "\u017fqrt(", "\u00e9",
    };
    TRandom random(0x5eed1234u);
    for (int n = 0; n < 20000; ++n)
    {
        QString expression;
        const int count = random.Below(12);
        // The pieces are joined without a separator, which is how calls arise across them: "sum",
        // "sq", " " and "(" make "sumsq (". A count of 0 leaves the expression empty.
        for (int i = 0; i < count; ++i)
            expression += pieces.at(random.Below(pieces.size()));
        const QStringList expected = Reference_Names(expression);
        const QStringList actual = TGroupCalculation::Names_In_Expression(expression);
        // No piece contains the bar, so the joined lists in the message show clearly where each
        // name ends.
        if (actual != expected)
            QFAIL(qPrintable(QStringLiteral("\"%1\": %2 instead of %3")
                                 .arg(expression, actual.join(QLatin1Char('|')),
                                      expected.join(QLatin1Char('|')))));
    }
}

QTEST_GUILESS_MAIN(TestExpressionNames)
#include "tst_expression_names.moc"
