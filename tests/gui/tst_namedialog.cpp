/*
 * Checks a TNameDialog from its start state through typing, trimming and prefilling to the result
 * code it closes with. The tests reach its widgets through Parts, which looks them up by object
 * name, and then act on them with simulated keys and clicks or direct calls. Tests that need a
 * running dialog use open(), which returns at once, and a QSignalSpy attached beforehand counts
 * the finished signals. Tables in the _data functions supply the cases.
 */
#include "namedialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

class TestNameDialog : public QObject
{
    Q_OBJECT

private slots:
    void startState();
    void typingEnablesOk_data();
    void typingEnablesOk();
    void nameIsTrimmed_data();
    void nameIsTrimmed();
    void setNamePrefills();
    void resultCodes_data();
    void resultCodes();
    void enterOnEmptyFieldDoesNothing();
};

namespace
{
// Borrowed pointers into one dialog, which owns the widgets, so a TParts must not be used after
// its dialog is destroyed.
struct TParts
{
    QLineEdit* field = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};

// findChild needs both the object name and the type to match and gives null otherwise. Renaming a
// widget in the dialog therefore breaks the tests here, not the build.
TParts Parts(const TNameDialog& dialog)
{
    return TParts{dialog.findChild<QLineEdit*>(QStringLiteral("name_field")),
                  dialog.findChild<QPushButton*>(QStringLiteral("ok_button")),
                  dialog.findChild<QPushButton*>(QStringLiteral("cancel_button"))};
}
} // namespace

void TestNameDialog::startState()
{
    TNameDialog dialog;
    const TParts parts = Parts(dialog);
    // Comes first because the checks after it dereference these pointers.
    QVERIFY(parts.field && parts.ok && parts.cancel);
    QVERIFY(parts.field->text().isEmpty());
    QVERIFY(!parts.field->validator());
    QVERIFY(!parts.ok->isEnabled());
    // Ok is the default button while autoDefault is off for both, so moving the focus to Cancel
    // does not make Cancel the button that Enter presses.
    QVERIFY(parts.ok->isDefault());
    QVERIFY(!parts.ok->autoDefault());
    QVERIFY(!parts.cancel->autoDefault());
    QCOMPARE(parts.ok->text(), QStringLiteral("Ok"));
    QCOMPARE(parts.cancel->text(), QStringLiteral("Cancel"));
    QLabel* label = dialog.findChild<QLabel*>();
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Name"));
    QCOMPARE(dialog.size(), QSize(315, 100));
    QVERIFY(dialog.windowTitle().isEmpty());
}

void TestNameDialog::typingEnablesOk_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("backspaces");
    QTest::addColumn<bool>("enabled");

    // The rows show that Ok depends on the raw length of the text. Three blanks enable it although
    // Name() would trim them away, and "abc" less two characters leaves "a", which is still
    // enough.
    QTest::newRow("one character") << "a" << 0 << true;
    QTest::newRow("one character deleted again") << "a" << 1 << false;
    QTest::newRow("three blanks") << "   " << 0 << true;
    QTest::newRow("word partly deleted") << "abc" << 2 << true;
    QTest::newRow("word deleted") << "abc" << 3 << false;
}

void TestNameDialog::typingEnablesOk()
{
    QFETCH(QString, typed);
    QFETCH(int, backspaces);
    QFETCH(bool, enabled);

    TNameDialog dialog;
    const TParts parts = Parts(dialog);
    QTest::keyClicks(parts.field, typed);
    for (int i = 0; i < backspaces; ++i)
        QTest::keyClick(parts.field, Qt::Key_Backspace);
    QCOMPARE(parts.ok->isEnabled(), enabled);
}

void TestNameDialog::nameIsTrimmed_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");

    QTest::newRow("plain") << "abc"
                           << "abc";
    QTest::newRow("blank before and after") << " abc "
                                            << "abc";
    QTest::newRow("inner blanks kept") << "  Gauge  block "
                                       << "Gauge  block";
    // A null and an empty QString compare equal, so this row accepts either from Name().
    QTest::newRow("only blanks") << "   " << QString();
    QTest::newRow("tab") << "\tabc"
                         << "abc";
}

void TestNameDialog::nameIsTrimmed()
{
    QFETCH(QString, typed);
    QFETCH(QString, name);

    TNameDialog dialog;
    // Set directly and not typed, since a Tab key press would normally move the focus instead of
    // entering a tab character.
    Parts(dialog).field->setText(typed);
    QCOMPARE(dialog.Name(), name);
}

void TestNameDialog::setNamePrefills()
{
    TNameDialog dialog;
    dialog.Set_Name(QStringLiteral("abc"));
    QVERIFY(Parts(dialog).ok->isEnabled());
    QCOMPARE(Parts(dialog).field->text(), QStringLiteral("abc"));
    QCOMPARE(dialog.Name(), QStringLiteral("abc"));

    // Ok was enabled by the name above, so this shows that clearing the name disables it again.
    dialog.Set_Name(QString());
    QVERIFY(!Parts(dialog).ok->isEnabled());
}

void TestNameDialog::resultCodes_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");

    // The numbers are QDialog::Accepted, 1, and QDialog::Rejected, 0.
    QTest::newRow("Ok button") << "ok" << 1;
    QTest::newRow("Enter") << "enter" << 1;
    QTest::newRow("Cancel button") << "cancel" << 0;
    QTest::newRow("Escape") << "escape" << 0;
    QTest::newRow("window closed") << "close" << 0;
}

void TestNameDialog::resultCodes()
{
    QFETCH(QString, how);
    QFETCH(int, result);

    TNameDialog dialog;
    dialog.setWindowTitle(QStringLiteral("New Budget Item"));
    const TParts parts = Parts(dialog);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    parts.field->setFocus();
    QTest::keyClicks(parts.field, QStringLiteral(" Probe "));

    // Return and Escape are sent to the field, not to the dialog. The line edit leaves them
    // unhandled, so they travel up to the dialog, which presses the default button or rejects.
    if (how == QLatin1String("ok"))
        QTest::mouseClick(parts.ok, Qt::LeftButton);
    else if (how == QLatin1String("enter"))
        QTest::keyClick(parts.field, Qt::Key_Return);
    else if (how == QLatin1String("cancel"))
        QTest::mouseClick(parts.cancel, Qt::LeftButton);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(parts.field, Qt::Key_Escape);
    else
        dialog.close();

    // Exactly one signal is expected on each way out, including close(), which ends in a
    // rejection.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), result);
    QCOMPARE(dialog.result(), result);
    QVERIFY(!dialog.isVisible());
    // The name stays readable after the dialog has closed, even when it was cancelled, and comes
    // back without the blanks typed around it.
    QCOMPARE(dialog.Name(), QStringLiteral("Probe"));
}

void TestNameDialog::enterOnEmptyFieldDoesNothing()
{
    TNameDialog dialog;
    const TParts parts = Parts(dialog);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    parts.field->setFocus();
    // Return would press the default button, but Ok is disabled while the field is empty, so the
    // dialog stays open.
    QTest::keyClick(parts.field, Qt::Key_Return);
    QCOMPARE(finished.count(), 0);
    QVERIFY(dialog.isVisible());
    // Closes the dialog only after the count was checked, as this emits finished itself.
    dialog.reject();
}

QTEST_MAIN(TestNameDialog)
#include "tst_namedialog.moc"
