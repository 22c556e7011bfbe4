#include "logline.h"

#include <QtTest>

class TestLogLine : public QObject
{
    Q_OBJECT

private slots:
    void Column_Rule_data();
    void Column_Rule();
};

namespace
{
QString Repeat(char letter, int count)
{
    return QString(count, QLatin1Char(letter));
}

QString Blanks(int count)
{
    return QString(count, QLatin1Char(' '));
}

// Joined without QStringBuilder, whose inlined copies trip a false GCC warning here.
QString Cat(const QStringList& pieces)
{
    return pieces.join(QString());
}

// The eight columns the editor always passes, the unnamed ones empty.
QStringList Columns(QStringList given)
{
    while (given.size() < 8)
        given.append(QString());
    return given;
}
} // namespace

void TestLogLine::Column_Rule_data()
{
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("expected");

    const QString empty;
    const QString a25 = Repeat('a', 25);
    const QString a45 = Repeat('a', 45);

    QTest::newRow("all empty keeps the first column") << Columns({}) << Blanks(20);
    QTest::newRow("no columns at all") << QStringList() << Blanks(20);
    QTest::newRow("first column only")
        << Columns({QStringLiteral("abc")}) << Cat({QStringLiteral("abc"), Blanks(17)});
    QTest::newRow("short columns line up on the grid")
        << QStringList{QStringLiteral("Name"),
                       QStringLiteral("1.000000"),
                       QStringLiteral("mm"),
                       empty,
                       empty,
                       empty,
                       empty,
                       QStringLiteral("end")}
        << Cat({QStringLiteral("Name"), Blanks(16), QStringLiteral("1.000000"), Blanks(12),
                QStringLiteral("mm"), Blanks(18), QStringLiteral("end"), Blanks(17)});
    QTest::newRow("empty columns in the middle are skipped")
        << QStringList{QStringLiteral("a"), empty, empty, QStringLiteral("b")}
        << Cat({QStringLiteral("a"), Blanks(19), QStringLiteral("b"), Blanks(19)});
    QTest::newRow("exactly 20 characters leave no overflow")
        << QStringList{Repeat('a', 20), QStringLiteral("x")}
        << Cat({Repeat('a', 20), QStringLiteral("x"), Blanks(19)});
    QTest::newRow("21 characters take one from the next column")
        << QStringList{Repeat('a', 21), QStringLiteral("x")}
        << Cat({Repeat('a', 21), QStringLiteral("x"), Blanks(18)});
    QTest::newRow("25 characters then x make 40")
        << Columns({a25, QStringLiteral("x")}) << Cat({a25, QStringLiteral("x"), Blanks(14)});
    QTest::newRow("40 characters leave the next text unpadded")
        << QStringList{Repeat('a', 40), QStringLiteral("xy"), QStringLiteral("z")}
        << Cat({Repeat('a', 40), QStringLiteral("xy"), QStringLiteral("z"), Blanks(19)});
    QTest::newRow("41 characters pad the next text on the left")
        << QStringList{Repeat('a', 41), QStringLiteral("x")}
        << Cat({Repeat('a', 41), QStringLiteral("x")});
    QTest::newRow("45 characters then ab")
        << Columns({a45, QStringLiteral("ab")}) << Cat({a45, Blanks(3), QStringLiteral("ab")});
    QTest::newRow("a right-aligned piece leaves no overflow")
        << QStringList{a45, QStringLiteral("ab"), QStringLiteral("c")}
        << Cat({a45, Blanks(3), QStringLiteral("ab"), QStringLiteral("c"), Blanks(19)});
    QTest::newRow("overflow of a later column carries on")
        << QStringList{QStringLiteral("a"), Repeat('b', 30), QStringLiteral("c")}
        << Cat({QStringLiteral("a"), Blanks(19), Repeat('b', 30), QStringLiteral("c"), Blanks(9)});
    QTest::newRow("text longer than the shortened width is not cut")
        << QStringList{Repeat('a', 30), Repeat('b', 15)} << Cat({Repeat('a', 30), Repeat('b', 15)});
    QTest::newRow("an error line")
        << QStringList{QStringLiteral("ERR:  Variable not found"), QStringLiteral("Sr")}
        << Cat({QStringLiteral("ERR:  Variable not found"), QStringLiteral("Sr"), Blanks(14)});
}

void TestLogLine::Column_Rule()
{
    QFETCH(QStringList, columns);
    QFETCH(QString, expected);
    QCOMPARE(Format_Log_Line(columns), expected);
}

QTEST_GUILESS_MAIN(TestLogLine)
#include "tst_logline.moc"
