/*
 * Drives a TMessageBox and checks its markup, fixed width, wrapping, the reset of earlier settings
 * and the answer that exec returns. Every test builds its own box on the stack, so nothing carries
 * over from one test to the next. A function ending in _data fills a table, and QtTest runs the
 * test of the same name once per row, which reads its columns through QFETCH. The geometry tests
 * show the box and wait until it is exposed before they measure it, while the markup tests only
 * read properties.
 */
#include "messagebox.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void headingAndMessageMarkup();
    void widthIsFixed_data();
    void widthIsFixed();
    void longMessageWraps();
    void questionClearsEarlierDetail();
    void execReturnsButton_data();
    void execReturnsButton();
};

namespace
{
const QString short_message = QStringLiteral("Continue?");

// Sixty words of 11 letters with 59 blanks between them make 719 characters, far more than fits on
// one line of a 500 pixel box. The blanks matter, since they are where the text can wrap.
QString Long_Message()
{
    QStringList words;
    for (int i = 0; i < 60; ++i)
        words << QStringLiteral("uncertainty");
    return words.join(QLatin1Char(' '));
}
} // namespace

void TestMessageBox::construction()
{
    TMessageBox box;
    QCOMPARE(box.textFormat(), Qt::RichText);
    // Compared as an exact string, so even the line break between the two properties has to match.
    QCOMPARE(box.styleSheet(),
             QStringLiteral("dialogbuttonbox-buttons-have-icons: 0;\nbutton-layout: 1;"));
    QVERIFY(box.text().isEmpty());
    QVERIFY(box.informativeText().isEmpty());
}

void TestMessageBox::headingAndMessageMarkup()
{
    TMessageBox box;
    box.Set_Heading(QStringLiteral("Data Not Saved"));
    box.Set_Message(QStringLiteral("Current data will be lost.  Do you want to continue?"));
    QCOMPARE(box.text(),
             QStringLiteral("<span style=\"font-size:10pt; font-weight:600; color:#000000;\" "
                            ">Data Not Saved</span>"));
    QCOMPARE(box.informativeText(),
             QStringLiteral("<span style=\"font-size:10pt; font-weight:400; color:#000000;\" "
                            ">Current data will be lost.  Do you want to continue?</span>"));
    // A percent sign in the caller's text is taken as it stands.
    box.Set_Heading(QStringLiteral("100% %1"));
    // The brackets in the search text tie it to the end of the opening tag and the start of the
    // closing one. If the markup were filled by chained arg() calls, a later call could replace
    // the caller's %1 and this would fail.
    QVERIFY(box.text().contains(QStringLiteral(">100% %1<")));
}

void TestMessageBox::widthIsFixed_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("short") << short_message;
    QTest::newRow("long") << Long_Message();
}

void TestMessageBox::widthIsFixed()
{
    QFETCH(QString, message);

    TMessageBox box;
    box.Prepare_Question(QStringLiteral("Heading"), message);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.width(), 500);

    // Asks for far more than 500 pixels. The events are processed before the width is read, so a
    // resize still waiting in the queue cannot hide a change.
    box.resize(900, 400);
    QCoreApplication::processEvents();
    QCOMPARE(box.width(), 500);
    box.hide();

    // Shown again for the next question, it keeps the width.
    box.Set_Message(short_message);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.width(), 500);
}

void TestMessageBox::longMessageWraps()
{
    // Both boxes get the same heading, so the message is the only difference. With equal widths,
    // the extra text can show up only as extra height.
    TMessageBox short_box;
    short_box.Prepare_Question(QStringLiteral("Heading"), short_message);
    short_box.show();
    TMessageBox long_box;
    long_box.Prepare_Question(QStringLiteral("Heading"), Long_Message());
    long_box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&short_box));
    QVERIFY(QTest::qWaitForWindowExposed(&long_box));

    QCOMPARE(long_box.width(), short_box.width());
    QVERIFY(long_box.height() > short_box.height());
}

void TestMessageBox::questionClearsEarlierDetail()
{
    TMessageBox box;
    // These three settings all differ from what a question needs, so the checks below can pass
    // only if Prepare_Question replaces them.
    box.setDetailedText(QStringLiteral("from an earlier question"));
    box.setStandardButtons(QMessageBox::Ok);
    box.setIcon(QMessageBox::Warning);

    box.Prepare_Question(
        QStringLiteral("Delete Components"),
        QStringLiteral("Are you sure you want to delete the selected components?"));
    QVERIFY(box.detailedText().isEmpty());
    QCOMPARE(box.standardButtons(), QMessageBox::Yes | QMessageBox::No);
    // standardButton() turns the button pointer back into its enum value. With no default button
    // it would give NoButton, so a missing default fails here too.
    QCOMPARE(box.standardButton(box.defaultButton()), QMessageBox::No);
    QCOMPARE(box.icon(), QMessageBox::Question);
    QVERIFY(box.text().contains(QStringLiteral(">Delete Components<")));
}

void TestMessageBox::execReturnsButton_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("answer");

    QTest::newRow("Yes") << "yes" << int(QMessageBox::Yes);
    QTest::newRow("No") << "no" << int(QMessageBox::No);
    // Escape must count as a refusal, never as Yes.
    QTest::newRow("Escape") << "escape" << int(QMessageBox::No);
    QTest::newRow("Enter takes the default") << "enter" << int(QMessageBox::No);
}

void TestMessageBox::execReturnsButton()
{
    QFETCH(QString, how);
    QFETCH(int, answer);

    TMessageBox box;
    box.Prepare_Question(QStringLiteral("Data Not Saved"),
                         QStringLiteral("Current data will be lost.  Do you want to continue?"));
    // Answered from inside the box's own event loop, as a user would.
    QTimer::singleShot(0, &box,
                       [&box, how]()
                       {
                           // Runs from a zero timer started before exec(), because exec() blocks
                           // until the box is closed. The box is also the timer's context object,
                           // so the call is dropped if the box is gone.
                           if (how == QLatin1String("yes"))
                               box.button(QMessageBox::Yes)->click();
                           else if (how == QLatin1String("no"))
                               box.button(QMessageBox::No)->click();
                           else if (how == QLatin1String("escape"))
                               QTest::keyClick(&box, Qt::Key_Escape);
                           else
                               QTest::keyClick(&box, Qt::Key_Return);
                       });
    QCOMPARE(box.exec(), answer);
    QCOMPARE(box.width(), 500);
}

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
