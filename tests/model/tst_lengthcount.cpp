#include "groupcalculation.h"

#include <QtTest>

// Lc counts how many whole item lengths a reported length holds. A length up
// to 0.1 % over a whole count still counts one fewer: a 1000.4 mm row of a
// 500 mm item is one step and the start, not two steps.
class TestLengthCount : public QObject
{
    Q_OBJECT

private slots:
    void lengthCount_data();
    void lengthCount();
};

void TestLengthCount::lengthCount_data()
{
    QTest::addColumn<double>("item_length");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("count");

    QTest::newRow("1000.4 of 500 is within the tolerance") << 500.0 << 1000.4 << 1.0;
    // the edges of the tolerance of each count, 0.1 mm either side
    QTest::newRow("500.4 of 500") << 500.0 << 500.4 << 0.0;
    QTest::newRow("500.6 of 500") << 500.0 << 500.6 << 1.0;
    QTest::newRow("1000.9 of 500") << 500.0 << 1000.9 << 1.0;
    QTest::newRow("1001.1 of 500") << 500.0 << 1001.1 << 2.0;
    QTest::newRow("1501.4 of 500") << 500.0 << 1501.4 << 2.0;
    QTest::newRow("1501.6 of 500") << 500.0 << 1501.6 << 3.0;
    QTest::newRow("shorter than the item") << 500.0 << 250.0 << 0.0;
    QTest::newRow("an item without a length") << 0.0 << 1000.0 << 0.0;
}

void TestLengthCount::lengthCount()
{
    QFETCH(double, item_length);
    QFETCH(double, length);
    QFETCH(double, count);

    TGroupItemResult result;
    result.length = item_length;
    TVariable lc;
    lc.name = QStringLiteral("Lc");
    QCOMPARE(TGroupCalculation::Local_Variable_Value(result, lc, length), count);
}

QTEST_APPLESS_MAIN(TestLengthCount)
#include "tst_lengthcount.moc"
