/*
 * Checks how log lines are laid out in columns and how a log sink decides which lines reach its
 * function. Format_Log_Line is compared with lines assembled by hand, then with Reference_Line, a
 * plain version of the same rule, on thousands of generated inputs. The sink tests collect what
 * the function receives in a local list and look at the detail levels, copying and conversion.
 * Sinks that hold no function must accept every call and do nothing.
 */
#include "logline.h"

#include <QtTest>

class TestLogLine : public QObject
{
    Q_OBJECT

private slots:
    void columnRule_data();
    void columnRule();
    void columnRuleOnGeneratedLines();
    void sinkFromALambdaShowsEveryLine();
    void sinkDetail_data();
    void sinkDetail();
    void sinkWithoutFunction();
};

namespace
{
QString Repeat(char letter, int count)
{
    return QString(count, QLatin1Char(letter));
}

// Expected lines spell out their padding with this, so trailing blanks count in the comparison
// too.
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
    // Only pads: a list that already has eight or more columns comes back unchanged.
    while (given.size() < 8)
        given.append(QString());
    return given;
}
// The column rule as it was first written, padded copy by padded copy: the
// reference for the line built in place.
QString Reference_Line(const QStringList& columns)
{
    const int width = 20;
    QString line = columns.isEmpty() ? QString() : columns.first();
    // leftJustified pads but does not cut, so the line has at least 20 characters and overflow
    // starts at zero or more.
    line = line.leftJustified(width);
    int overflow = line.length() - width;
    for (int column = 1; column < columns.size(); ++column)
    {
        const QString text = columns.at(column);
        // An empty column takes no space and leaves overflow alone, so the shortfall passes to the
        // next column with text.
        if (text.isEmpty())
            continue;
        // The next column pays for the overflow. After 25 characters room is 15, and x with 14
        // blanks ends the line at 40. After 45 characters room is -5, and the text is
        // right-aligned in 5 places, so ab gets three blanks before it.
        const int room = width - overflow;
        QString piece;
        if (room > 0)
            piece = text.leftJustified(room);
        else if (room < 0)
            piece = text.rightJustified(-room);
        else
            piece = text;
        line += piece;
        // Overflow comes from this piece alone, not from the position in the line. After 30
        // characters, a 15-character text exceeds its room of 10 but not the width of 20, so the
        // next column gets its full 20 and the line stays off the grid.
        overflow = qMax(0, piece.length() - width);
    }
    return line;
}
} // namespace

void TestLogLine::columnRule_data()
{
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("expected");

    const QString empty;
    const QString a25 = Repeat('a', 25);
    const QString a45 = Repeat('a', 45);

    // The first column is padded even when empty, so the shortest possible line is 20 blanks.
    QTest::newRow("all empty keeps the first column") << Columns({}) << Blanks(20);
    QTest::newRow("no columns at all") << QStringList() << Blanks(20);
    QTest::newRow("first column only")
        << Columns({QStringLiteral("abc")}) << Cat({QStringLiteral("abc"), Blanks(17)});
    // The four empty columns leave no gap: end starts at position 60, right after mm and its
    // padding.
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
    // An overflow of 20 leaves no room at all, so xy goes in as it is; being shorter than 20, it
    // passes no overflow on and z is padded in full.
    QTest::newRow("40 characters leave the next text unpadded")
        << QStringList{Repeat('a', 40), QStringLiteral("xy"), QStringLiteral("z")}
        << Cat({Repeat('a', 40), QStringLiteral("xy"), QStringLiteral("z"), Blanks(19)});
    // Room is -1, and x already fills that single place, so no blank appears.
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
    // The message has 24 characters, which leaves 16 for Sr: two letters and 14 blanks.
    QTest::newRow("an error line")
        << QStringList{QStringLiteral("ERR:  Variable not found"), QStringLiteral("Sr")}
        << Cat({QStringLiteral("ERR:  Variable not found"), QStringLiteral("Sr"), Blanks(14)});
}

void TestLogLine::columnRule()
{
    QFETCH(QStringList, columns);
    QFETCH(QString, expected);
    QCOMPARE(Format_Log_Line(columns), expected);
}

void TestLogLine::columnRuleOnGeneratedLines()
{
    // lengths around every edge of the grid, and texts outside Latin-1
    const QStringList pieces{QString(), QStringLiteral("x"), QString::fromUtf8("\xc2\xb5m"),
                             QString::fromUtf8("\xf0\x9d\x91\xa5")};
    // A fixed seed makes every run test the same lines, so a failure can be repeated.
    quint32 state = 12345;
    const auto next = [&state](quint32 below)
    {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short cycles, so the lowest eight are
        // dropped before the remainder is taken. The argument must not be zero.
        return (state >> 8) % below;
    };
    for (int line = 0; line < 20000; ++line)
    {
        QStringList columns;
        // Gives 0 to 9 columns, from an empty list to one more than the editor's eight.
        const int count = static_cast<int>(next(10));
        for (int column = 0; column < count; ++column)
        {
            QString text;
            // A quarter of the columns are forced empty to exercise the skipping; the others aim
            // at 0 to 61 characters, across the edges at 20, 40 and 60.
            const int length = static_cast<int>(next(4) == 0 ? 0 : next(62));
            // Lengths count UTF-16 units. The last two pieces have two units each, so a text may
            // end one over its target; the empty piece adds nothing and the loop draws again.
            while (text.length() < length)
                text += pieces.at(static_cast<int>(next(4)));
            columns.append(text);
        }
        const QString expected = Reference_Line(columns);
        if (Format_Log_Line(columns) != expected)
            QFAIL(qPrintable(QStringLiteral("columns [%1]").arg(columns.join(QLatin1Char('|')))));
    }
}

void TestLogLine::sinkFromALambdaShowsEveryLine()
{
    std::vector<QStringList> lines;
    // The lambda converts implicitly and gives no level, which must mean LOG_ALL. It holds lines
    // by reference, so lines has to outlive the sink.
    const TLogSink sink = [&lines](const QStringList& columns) { lines.push_back(columns); };
    QVERIFY(static_cast<bool>(sink));
    QCOMPARE(sink.Detail(), LOG_ALL);
    QVERIFY(sink.Shows(LOG_ERRORS) && sink.Shows(LOG_STEPS) && sink.Shows(LOG_ALL));
    sink({QStringLiteral("Processing"), QStringLiteral("Gauge")});
    sink.Write(LOG_ALL, {QStringLiteral("0.000 mm")});
    QCOMPARE(lines.size(), std::size_t(2));
    QCOMPARE(lines.back(), QStringList{QStringLiteral("0.000 mm")});

    // a std::function converts as well, and so does a sink copied from another
    const TLogSink::TFunction function = [&lines](const QStringList&) { lines.clear(); };
    // This function empties the list, which still holds two lines, so an empty list afterwards
    // proves that the copy reached the same function.
    TLogSink copied(function, LOG_STEPS);
    const TLogSink copy = copied;
    QCOMPARE(copy.Detail(), LOG_STEPS);
    copy({});
    QVERIFY(lines.empty());
}

void TestLogLine::sinkDetail_data()
{
    // The level travels as an int and is cast back in sinkDetail, so TLogDetail needs no metatype
    // declaration.
    QTest::addColumn<int>("sink_detail");
    QTest::addColumn<QStringList>("received");

    QTest::newRow("errors") << int(LOG_ERRORS) << QStringList{QStringLiteral("ERR:  e")};
    QTest::newRow("steps") << int(LOG_STEPS)
                           << QStringList{QStringLiteral("ERR:  e"), QStringLiteral("Processing")};
    QTest::newRow("all") << int(LOG_ALL)
                         << QStringList{QStringLiteral("ERR:  e"), QStringLiteral("Processing"),
                                        QStringLiteral("0.000 mm")};
}

void TestLogLine::sinkDetail()
{
    QFETCH(int, sink_detail);
    QFETCH(QStringList, received);

    QStringList lines;
    // first() needs a non-empty list, so each line written here must carry at least one text.
    const TLogSink sink([&lines](const QStringList& columns) { lines.append(columns.first()); },
                        static_cast<TLogDetail>(sink_detail));
    sink.Write(LOG_ERRORS, {QStringLiteral("ERR:  e")});
    sink.Write(LOG_STEPS, {QStringLiteral("Processing")});
    // what a writer does for the lines a sink may not show: build them only when shown
    if (sink.Shows(LOG_ALL))
        sink.Write(LOG_ALL, {QStringLiteral("0.000 mm")});
    // Compares order as well as content: an errors sink keeps one line, a steps sink two and a
    // full sink all three.
    QCOMPARE(lines, received);
    QCOMPARE(sink.Shows(LOG_ALL), sink_detail == LOG_ALL);
}

void TestLogLine::sinkWithoutFunction()
{
    const TLogSink none;
    const TLogSink null_sink = nullptr;
    // Calling an empty std::function throws std::bad_function_call, so the sink must test for one
    // before it calls.
    const TLogSink empty_function = TLogSink::TFunction();
    for (const TLogSink& sink : {none, null_sink, empty_function})
    {
        QVERIFY(!sink);
        // Errors pass at every level in sinkDetail, so a sink that refuses even these shows
        // nothing.
        QVERIFY(!sink.Shows(LOG_ERRORS));
        sink({QStringLiteral("ERR:  nowhere")}); // nothing to call, nothing happens
        sink.Write(LOG_ERRORS, {QStringLiteral("ERR:  nowhere")});
    }
}

QTEST_GUILESS_MAIN(TestLogLine)
#include "tst_logline.moc"
