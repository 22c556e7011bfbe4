// A Type A item from its readings, against values worked by hand.

#include "expression.h"
#include "readings.h"

#include <QtTest>

#include <cmath>

// Turns readings typed as text into a standard uncertainty and checks each stage. The parsers
// bring pasted lines and the pooled fields into a TItemReadings, Summarise_Readings reduces that
// to mean, standard deviation, uncertainty and degrees of freedom, and Readings_Expression writes
// the uncertainty as text that TExpression must evaluate back to the same number. A slot with a
// _data twin runs once per row of the twin, fetching the columns by name and type. Objects are
// local to each run, so no state passes between tests.
class TestReadings : public QObject
{
    Q_OBJECT

private slots:
    void statisticsOfTheReadings_data();
    void statisticsOfTheReadings();
    void pooledStandardDeviationOfGumH1();
    void pastedColumnsAreRead();
    void badReadingsRefused_data();
    void badReadingsRefused();
    void badPooledValuesRefused_data();
    void badPooledValuesRefused();
    void expressionStatesTheValue_data();
    void expressionStatesTheValue();
};

void TestReadings::statisticsOfTheReadings_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("s");
    QTest::addColumn<double>("u");

    // deviations from 10.0012 of 0, +0.3, -0.3, +0.1, -0.1 µm: s² = 0.2/4 µm²,
    // s/√5 = √(0.05/5) µm = 0.1 µm
    QTest::newRow("five readings of a length")
        << QStringList{"10.0012", "10.0015", "10.0009", "10.0013", "10.0011"} << 10.0012
        << std::sqrt(0.05) * 1.0e-3 << 1.0e-4;
    // 1..4: mean 2.5, s² = (2.25 + 0.25 + 0.25 + 2.25)/3 = 5/3, u = s/2
    QTest::newRow("one to four") << QStringList{"1", "2", "3", "4"} << 2.5 << std::sqrt(5.0 / 3.0)
                                 << std::sqrt(5.0 / 3.0) / 2.0;
    // Mean 0, s² = (0.25 + 0.25)/1 = 0.5, u = √0.5/√2 = 0.5. The zero mean also exercises the
    // floor in the tolerance of the comparison.
    QTest::newRow("two readings") << QStringList{"-0.5", "0.5"} << 0.0 << std::sqrt(0.5) << 0.5;
    // a large value whose spread is in its last digits: s = 0.0001 for
    // 0.0001 steps (deviations -1, 0, 1 in 0.0001: s² = 2/2)
    QTest::newRow("spread in the last digits") << QStringList{"1000.0001", "1000.0002", "1000.0003"}
                                               << 1000.0002 << 1.0e-4 << 1.0e-4 / std::sqrt(3.0);
    // No spread is a valid result and not a refusal: both s and u must come out as zero.
    QTest::newRow("all alike") << QStringList{"2.5", "2.5", "2.5"} << 2.5 << 0.0 << 0.0;
}

void TestReadings::statisticsOfTheReadings()
{
    QFETCH(QStringList, values);
    QFETCH(double, mean);
    QFETCH(double, s);
    QFETCH(double, u);

    TItemReadings readings;
    readings.values = values;
    TReadingsSummary summary;
    QString error;
    QVERIFY2(Summarise_Readings(readings, &summary, &error), qPrintable(error));
    QVERIFY(error.isEmpty());
    QCOMPARE(summary.count, values.size());
    // The tolerance is relative above 1 and absolute below it; without the floor a mean of 0 would
    // allow no rounding at all.
    QVERIFY(std::fabs(summary.mean - mean) <= 1.0e-12 * std::max(1.0, std::fabs(mean)));
    // For the readings near 1000 this allows 1e-13 on s = 1e-4. Subtracting squares near 1e6 could
    // not meet that, since doubles there lie about 1.2e-10 apart while the squared deviations are
    // only 1e-8.
    QVERIFY2(std::fabs(summary.standard_deviation - s) <= 1.0e-9 * std::max(s, 1.0e-12),
             qPrintable(QString::number(summary.standard_deviation, 'g', 17)));
    QVERIFY(std::fabs(summary.standard_uncertainty - u) <= 1.0e-9 * std::max(u, 1.0e-12));
    // Without a pooled value the readings supply their own degrees of freedom, n - 1, so 3 for the
    // row of four.
    QCOMPARE(summary.degrees_of_freedom, double(values.size() - 1));
    QVERIFY(!summary.pooled);
}

void TestReadings::pooledStandardDeviationOfGumH1()
{
    // GUM H.1: the repeatability of the comparison, s_p = 13 nm from 25
    // observations (nu = 24), for the mean of 5 readings: 13/√5 = 5.8 nm
    TItemReadings readings;
    readings.values = QStringList{"0.000215", "0.000212", "0.000218", "0.000214", "0.000216"};
    QString error;
    // The blanks around the number must be dropped. The deviation stays text while its degrees of
    // freedom become a double.
    QVERIFY(Parse_Pooled(QStringLiteral(" 0.000013 "), QStringLiteral("24"),
                         &readings.pooled_standard_deviation, &readings.pooled_degrees_of_freedom,
                         &error));
    // The digits stay as typed; a round trip through a default number format would give 1.3e-05.
    QCOMPARE(readings.pooled_standard_deviation, QStringLiteral("0.000013"));
    QCOMPARE(readings.pooled_degrees_of_freedom, 24.0);

    TReadingsSummary summary;
    QVERIFY2(Summarise_Readings(readings, &summary, &error), qPrintable(error));
    QVERIFY(summary.pooled);
    QCOMPARE(summary.count, 5);
    // The degrees of freedom belong to the pooled estimate, so 24 and not 5 - 1 = 4.
    QCOMPARE(summary.degrees_of_freedom, 24.0);
    QVERIFY(std::fabs(summary.standard_uncertainty - 13.0e-6 / std::sqrt(5.0)) <= 1.0e-18);
    // Values are in mm, so the factor 1e6 gives nm: 13/2.236 = 5.81, shown as 5.8.
    QCOMPARE(QString::number(summary.standard_uncertainty * 1.0e6, 'f', 1), QStringLiteral("5.8"));
    // the readings' own s is still shown: deviations 0, -3, 3, -1, 1 nm
    // from 0.000215: s² = 20/4 nm²
    QVERIFY(std::fabs(summary.standard_deviation - std::sqrt(5.0) * 1.0e-6) <= 1.0e-15);
}

void TestReadings::pastedColumnsAreRead()
{
    // as a spreadsheet copies a column: CR LF, a trailing line end, blanks
    QStringList values;
    QString error;
    // The text holds three readings among five line pieces; the empty fourth line and the piece
    // after the last line end are skipped without an error.
    QVERIFY(Parse_Readings(QStringLiteral("10.0012\r\n 10.0015\t\r\n\r\n10.0009\r\n"), &values,
                           &error));
    QCOMPARE(values, (QStringList{"10.0012", "10.0015", "10.0009"}));
    QCOMPARE(Readings_Text(values), QStringLiteral("10.0012\n10.0015\n10.0009"));
    // the mean is shown two decimals beyond the finest reading
    QCOMPARE(Mean_Text(values, 10.0012), QStringLiteral("10.001200"));
    // Whole numbers count as zero decimals, which leaves two; the four decimals above give six.
    QCOMPARE(Mean_Text(QStringList{"1", "2"}, 1.5), QStringLiteral("1.50"));
}

void TestReadings::badReadingsRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    const QString not_a_number = QStringLiteral(
        "Line %1 is not a number: \"%2\" (one reading per line, with a decimal point).");
    QTest::newRow("decimal comma") << "10.0012\n10,0015" << not_a_number.arg(2).arg("10,0015");
    QTest::newRow("text") << "1\n\nabc\n2" << not_a_number.arg(3).arg("abc");
    QTest::newRow("two on a line") << "1 2\n3" << not_a_number.arg(1).arg("1 2");
    // Qt's text conversion accepts inf and nan as doubles, so a successful conversion alone is not
    // enough to take a reading.
    QTest::newRow("infinite") << "1\ninf" << not_a_number.arg(2).arg("inf");
    QTest::newRow("not a number") << "nan\n1" << not_a_number.arg(1).arg("nan");
    const QString too_few =
        QStringLiteral("At least two readings are needed for a standard deviation; %1 given.");
    QTest::newRow("one reading") << "10.0012\n\n" << too_few.arg(1);
    QTest::newRow("none") << " \n" << too_few.arg(0);
}

void TestReadings::badReadingsRefused()
{
    QFETCH(QString, text);
    QFETCH(QString, message);

    TItemReadings readings;
    // Marker values that no parse could produce, to show that a refused text leaves the caller's
    // list untouched.
    readings.values = QStringList{"kept", "as they were"};
    QString error;
    TReadingsSummary summary;
    // A bad line is refused while parsing, too few readings possibly only in the summary. Either
    // step may refuse, but the message must be the expected one.
    if (!Parse_Readings(text, &readings.values, &error))
    {
        QCOMPARE(error, message);
        QCOMPARE(readings.values, (QStringList{"kept", "as they were"}));
        return;
    }
    QVERIFY(!Summarise_Readings(readings, &summary, &error));
    QCOMPARE(error, message);
}

void TestReadings::badPooledValuesRefused_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("nu");
    QTest::addColumn<QString>("message");

    const QString s_message =
        QStringLiteral("The pooled standard deviation must be a positive number: \"%1\".");
    const QString nu_message = QStringLiteral("The pooled standard deviation needs its degrees "
                                              "of freedom, a positive number: \"%1\".");
    // The two fields go together: one filled in without the other is refused, and the message
    // names the field that is empty.
    QTest::newRow("s without nu") << "0.000013"
                                  << "" << nu_message.arg("");
    QTest::newRow("nu without s") << ""
                                  << "24" << s_message.arg("");
    QTest::newRow("s zero") << "0"
                            << "24" << s_message.arg("0");
    QTest::newRow("s negative") << "-0.1"
                                << "24" << s_message.arg("-0.1");
    QTest::newRow("nu zero") << "0.000013"
                             << "0" << nu_message.arg("0");
    QTest::newRow("nu comma") << "0.000013"
                              << "2,5" << nu_message.arg("2,5");
}

void TestReadings::badPooledValuesRefused()
{
    QFETCH(QString, s);
    QFETCH(QString, nu);
    QFETCH(QString, message);

    // Both outputs start with recognisable values, because a refusal must change neither, even
    // when only the second field is bad.
    QString standard_deviation = QStringLiteral("kept");
    double degrees_of_freedom = 7.0;
    QString error;
    QVERIFY(!Parse_Pooled(s, nu, &standard_deviation, &degrees_of_freedom, &error));
    QCOMPARE(error, message);
    QCOMPARE(standard_deviation, QStringLiteral("kept"));
    QCOMPARE(degrees_of_freedom, 7.0);
}

void TestReadings::expressionStatesTheValue_data()
{
    QTest::addColumn<double>("u");
    QTest::addColumn<QString>("text");

    QTest::newRow("GUM H.1, in mm") << 13.0e-6 / std::sqrt(5.0) << "0.00000581377674150";
    QTest::newRow("0.1 µm") << 1.0e-4 << "0.000100000000000";
    // Six leading zeros and then twelve digits; the thirteenth significant digit, 3, is rounded
    // away.
    QTest::newRow("a tenth of a nanometre") << 1.234567890123e-7 << "0.000000123456789012";
    QTest::newRow("degrees") << 0.0123 << "0.0123000000000";
    QTest::newRow("above one") << 12.5 << "12.5000000000";
    // Zero has no first significant digit to count from, so it is written with six decimals.
    QTest::newRow("zero") << 0.0 << "0.000000";
}

void TestReadings::expressionStatesTheValue()
{
    QFETCH(double, u);
    QFETCH(QString, text);

    // fixed-point, because the evaluator takes no exponent, and twelve
    // significant digits, so that the evaluated value is the computed one
    QCOMPARE(Readings_Expression(u), text);
    TExpression evaluator;
    bool valid = false;
    const double value = evaluator.Evaluate(Readings_Expression(u), &valid);
    QVERIFY(valid);
    // Rounding to twelve digits moves the value by at most 5e-12 of itself, within this limit; for
    // u = 0 the match must be exact.
    QVERIFY(std::fabs(value - u) <= 1.0e-11 * u);
}

// The Q_OBJECT class lives in this source file, so the moc output has to be included after it. The
// main function needs no display.
QTEST_GUILESS_MAIN(TestReadings)
#include "tst_readings.moc"
