// The fast fixed-point writer against QString::number: the same text for
// every value and number of decimals, on values of every magnitude, on values
// exactly half-way between two results and on the values Qt alone handles.

#include "fixednumber.h"
#include "testsupport.h"

#include <QtTest>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using Test_Support::TRandom;

namespace
{

} // namespace

class TestFixedNumber : public QObject
{
    Q_OBJECT

private slots:
    void specialValues_data();
    void specialValues();
    void generatedValues();
    void latin1TextAndItsDomain();
    void valuesNextToAHalf();
    void significantDigits_data();
    void significantDigits();
    void trimmedDecimals_data();
    void trimmedDecimals();
};

namespace
{
// The Latin-1 writer's text, or the empty string when it leaves the value to Qt.
QString Latin1_Text(double value, int decimals)
{
    // The length returned by the writer marks the end of the text, so no terminating zero is
    // relied on. A negative length is its refusal, turned into an empty string here.
    char text[Fixed_Number_Latin1_Size];
    const int length = Fixed_Number_Latin1(value, decimals, text);
    return length < 0 ? QString() : QString::fromLatin1(text, length);
}

// NaN fails both comparisons and drops out by itself. Negative zero passes >= 0.0, so it needs the
// sign test.
bool In_Latin1_Domain(double value, int decimals)
{
    return value >= 0.0 && value < 1e15 && !std::signbit(value) && decimals <= 17;
}
} // namespace

void TestFixedNumber::specialValues_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    QTest::newRow("zero") << 0.0 << 6;
    QTest::newRow("negative zero") << -0.0 << 6;
    // The expected text comes from Qt, so whether a negative value rounded to zero keeps its minus
    // sign is settled there and must be matched.
    QTest::newRow("small negative rounds to zero") << -1e-12 << 9;
    QTest::newRow("negative") << -2.5 << 3;
    QTest::newRow("nan") << nan << 6;
    QTest::newRow("infinity") << infinity << 6;
    QTest::newRow("negative infinity") << -infinity << 6;
    QTest::newRow("half-way at 2 decimals") << 0.125 << 2;
    QTest::newRow("half-way at 0 decimals") << 2.5 << 0;
    // 1/1024 is exactly 0.0009765625, ten decimals ending in 5, and so a true tie at nine. 3/64 =
    // 0.046875 does the same at five.
    QTest::newRow("half-way at 9 decimals") << 1.0 / 1024.0 << 9;
    QTest::newRow("half-way at 5 decimals") << 3.0 / 64.0 << 5;
    // One step below 0.125 must give 0.12 and one step above 0.13, so the tie has to be told from
    // its nearest neighbours.
    QTest::newRow("just below a half") << std::nextafter(0.125, 0.0) << 2;
    QTest::newRow("just above a half") << std::nextafter(0.125, 1.0) << 2;
    QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min() << 17;
    // Doubles just under 1e15 are 0.125 apart, so this is 999999999999999.875 and uses all three
    // decimals.
    QTest::newRow("largest fast value") << std::nextafter(1e15, 0.0) << 3;
    QTest::newRow("first slow value") << 1e15 << 3;
    QTest::newRow("huge") << 1e300 << 2;
    QTest::newRow("17 decimals") << 0.1 << 17;
    QTest::newRow("18 decimals") << 0.1 << 18;
    // The carry runs through every digit and lengthens the whole part: 10.000000000.
    QTest::newRow("rounds up to the next power of ten") << 9.9999999996 << 9;
}

void TestFixedNumber::specialValues()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QCOMPARE(Fixed_Number(value, decimals), QString::number(value, 'f', decimals));
}

void TestFixedNumber::generatedValues()
{
    TRandom random(0x600dcafeu);
    const int decimal_choices[] = {0, 1, 2, 3, 5, 6, 9, 12, 16, 17};
    for (int n = 0; n < 200000; ++n)
    {
        double value = 0.0;
        switch (n % 4)
        {
        case 0: // any magnitude from 1e-12 to 1e16
            value = std::pow(10.0, -12.0 + 28.0 * random.Unit());
            break;
        case 1: // uncertainties and lengths as a budget has them
            // Every second value of this kind stays below 0.01, the others go up to 1200.
            value = random.Unit() * (n % 8 == 1 ? 0.01 : 1200.0);
            break;
        case 2: // odd multiples of a power of two, many of them half-way
            // An odd number over 2^k has exactly k decimals, the last a 5, so it is a tie when k
            // is one more than the decimals asked: 5/8 = 0.625 at two decimals.
            value = std::ldexp(static_cast<double>(random.Next() % 100000 * 2 + 1),
                               -static_cast<int>(random.Next() % 24));
            break;
        default: // any bit pattern
        {
            const std::uint64_t bits = random.Next();
            // Copying the bytes is the defined way to read an integer's bits as a double. It
            // brings in negatives, infinities, NaNs and subnormals.
            std::memcpy(&value, &bits, sizeof value);
            break;
        }
        }
        // The 10 must match the number of entries in decimal_choices.
        const int decimals = decimal_choices[random.Next() % 10];
        const QString expected = QString::number(value, 'f', decimals);
        const QString actual = Fixed_Number(value, decimals);
        if (actual != expected)
            QFAIL(qPrintable(QStringLiteral("%1 with %2 decimals: %3 instead of %4")
                                 .arg(QString::number(value, 'g', 17))
                                 .arg(decimals)
                                 .arg(actual, expected)));
    }
}

void TestFixedNumber::latin1TextAndItsDomain()
{
    TRandom random(0x1a7171u);
    const double specials[] = {0.0,
                               -0.0,
                               -1.0,
                               1e15,
                               1e300,
                               std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(),
                               0.5,
                               999.9999999995};
    for (const double value : specials)
    {
        for (const int decimals : {0, 5, 9, 17, 18})
        {
            const QString text = Latin1_Text(value, decimals);
            // Text that is written must equal Qt's. An empty text is accepted outside the domain,
            // or inside it with more than nine decimals: 0.5 must be written at 5, may be left to
            // Qt at 17 and must be left at 18.
            if (In_Latin1_Domain(value, decimals) && !text.isEmpty())
                QCOMPARE(text, QString::number(value, 'f', decimals));
            else
                QVERIFY2(text.isEmpty() && !(In_Latin1_Domain(value, decimals) && decimals <= 9),
                         qPrintable(QString::number(value, 'g', 17)));
        }
    }
    for (int n = 0; n < 200000; ++n)
    {
        // Both kinds stay positive and below 1e15, and the decimals end at 17, so every pair lies
        // in the writer's domain.
        const double value =
            n % 2 ? random.Unit() * 1200.0 : std::pow(10.0, -12.0 + 26.0 * random.Unit());
        const int decimals = static_cast<int>(random.Next() % 18);
        const QString text = Latin1_Text(value, decimals);
        // the values of a report are never left to Qt
        if (value < 1e9 && decimals <= 9)
            QVERIFY(!text.isEmpty());
        // An empty text passes here, as the check above has already refused it where it is not
        // allowed.
        if (!text.isEmpty() && text != QString::number(value, 'f', decimals))
            QFAIL(qPrintable(QStringLiteral("%1 with %2 decimals: %3")
                                 .arg(QString::number(value, 'g', 17))
                                 .arg(decimals)
                                 .arg(text)));
    }
}

// Values a few units in the last place from half-way between two results,
// where the quick product in doubles alone cannot tell the rounding.
void TestFixedNumber::valuesNextToAHalf()
{
    TRandom random(0x4a1fu);
    for (int n = 0; n < 100000; ++n)
    {
        const int decimals = static_cast<int>(random.Next() % 10);
        const double whole = static_cast<double>(random.Next() % 100000000);
        // For example, 12 at two decimals gives 12.5 / 100 = 0.125. In most cases the division
        // itself rounds, so the start may already lie just beside the half.
        double value = (whole + 0.5) / std::pow(10.0, decimals);
        // From three steps below to three above; zero leaves the quotient as it is.
        const int steps = static_cast<int>(random.Next() % 7) - 3;
        for (int i = 0; i < std::abs(steps); ++i)
            value = std::nextafter(value, steps > 0 ? 1e300 : 0.0);
        const QString expected = QString::number(value, 'f', decimals);
        // Values stay within 1e8 and decimals within nine, so the Latin-1 writer may not refuse:
        // its empty text would differ from the expected one and fail.
        if (Fixed_Number(value, decimals) != expected || Latin1_Text(value, decimals) != expected)
            QFAIL(qPrintable(QStringLiteral("%1 with %2 decimals: %3 instead of %4")
                                 .arg(QString::number(value, 'g', 17))
                                 .arg(decimals)
                                 .arg(Fixed_Number(value, decimals), expected)));
    }
}

void TestFixedNumber::significantDigits_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("text");

    // The expected texts are written out by hand here, not taken from Qt.
    QTest::newRow("one digit") << 0.064 << 1 << QStringLiteral("0.06");
    QTest::newRow("one digit, carried") << 0.96 << 1 << QStringLiteral("1");
    QTest::newRow("three digits") << 231.4 << 3 << QStringLiteral("231");
    // The carry adds a digit in front, and one decimal is dropped to keep three digits: 10.0 and
    // not 10.00.
    QTest::newRow("three digits, carried") << 9.996 << 3 << QStringLiteral("10.0");
    // Places beyond the digits asked are filled with zeros; no exponent is written.
    QTest::newRow("tens of thousands") << 12345.0 << 2 << QStringLiteral("12000");
    QTest::newRow("negative") << -0.00123456 << 4 << QStringLiteral("-0.001235");
    // The twelfth digit rounds 1499 up to 150, and the closing zero stays because it is one of the
    // digits asked.
    QTest::newRow("twelve digits")
        << 5.813776741499e-06 << 12 << QStringLiteral("0.00000581377674150");
    QTest::newRow("no digits asked: one") << 4.56 << 0 << QStringLiteral("5");
}

void TestFixedNumber::significantDigits()
{
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(QString, text);
    QCOMPARE(Significant_Number(value, digits), text);
}

void TestFixedNumber::trimmedDecimals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("trailing zeros") << 1.5 << 6 << QStringLiteral("1.5");
    QTest::newRow("no decimals left") << 12.0 << 3 << QStringLiteral("12");
    // without decimals the zeros of the whole number stay
    QTest::newRow("no decimals asked") << 100.0 << 0 << QStringLiteral("100");
    // Rounding gives 0.2500 and only then are the zeros cut. Trimming the unrounded digits would
    // find no zeros to remove.
    QTest::newRow("rounded first") << 0.2499999 << 4 << QStringLiteral("0.25");
    QTest::newRow("negative") << -2.5 << 2 << QStringLiteral("-2.5");
    QTest::newRow("every decimal kept") << 1.7321 << 4 << QStringLiteral("1.7321");
}

void TestFixedNumber::trimmedDecimals()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(Trimmed_Fixed_Number(value, decimals), text);
}

QTEST_GUILESS_MAIN(TestFixedNumber)
#include "tst_fixednumber.moc"
