// What the editor keeps between runs when its settings file is no file: a
// FIFO, a folder or a device in its place. Reading one would block the start
// before any window appears, or never end; the editor starts without its
// settings, says why, and leaves the thing alone.

#include "editorsession.h"
#include "stroveleditor.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
enum TKind
{
    KIND_FIFO,
    KIND_FOLDER,
    KIND_DEVICE
};

bool Make(TKind kind, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    switch (kind)
    {
    case KIND_FIFO:
        return ::mkfifo(name.constData(), 0600) == 0;
    case KIND_FOLDER:
        return QDir().mkpath(path);
    case KIND_DEVICE:
        // a link to one, as a user might leave it; the device is what is read
        return ::symlink("/dev/null", name.constData()) == 0;
    }
    return false;
}

bool Is_Fifo(const QString& path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// A reader blocked in opening the FIFO is let go by a writer that comes and
// goes, so that a failing test fails instead of hanging.
void Release_Reader(const QString& fifo)
{
    const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0)
        ::close(writer);
}
} // namespace

class TestEditorSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void settingsThatAreNoFile_data();
    void settingsThatAreNoFile();
    void windowSaysWhy();
    void regularSettingsAreRead();

private:
    QString User_File() const
    {
        return user_folder.filePath(QStringLiteral("strovel/stroveleditor.conf"));
    }

    // the settings of this test run, never the user's
    QTemporaryDir user_folder;
    QTemporaryDir system_folder;
};

void TestEditorSession::initTestCase()
{
    QVERIFY(user_folder.isValid());
    QVERIFY(system_folder.isValid());
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, user_folder.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, system_folder.path());
}

void TestEditorSession::cleanupTestCase()
{
    QStandardPaths::setTestModeEnabled(false);
}

void TestEditorSession::init()
{
    // every case starts from empty settings folders
    for (QTemporaryDir* folder : {&user_folder, &system_folder})
    {
        QDir dir(folder->path());
        for (const QString& entry :
             dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        {
            const QString path = dir.filePath(entry);
            if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
                QDir(path).removeRecursively();
            else
                QFile::remove(path);
        }
    }
    QVERIFY(QDir().mkpath(user_folder.filePath(QStringLiteral("strovel"))));
}

void TestEditorSession::settingsThatAreNoFile_data()
{
    QTest::addColumn<int>("kind");
    // where it stands, below the user's or the system's settings folder
    QTest::addColumn<bool>("system");
    QTest::addColumn<QString>("relative_path");
    QTest::addColumn<QString>("reason");

    const QString own = QStringLiteral("strovel/stroveleditor.conf");
    QTest::newRow("FIFO") << int(KIND_FIFO) << false << own
                          << QStringLiteral("it is a FIFO (named pipe), not a regular file");
    QTest::newRow("folder") << int(KIND_FOLDER) << false << own
                            << QStringLiteral("it is a folder, not a regular file");
    QTest::newRow("link to a device")
        << int(KIND_DEVICE) << false << own
        << QStringLiteral("it is a character device, not a regular file");
    // QSettings reads the organisation's file and the system's too
    QTest::newRow("FIFO as the organisation's file")
        << int(KIND_FIFO) << false << QStringLiteral("strovel.conf")
        << QStringLiteral("it is a FIFO (named pipe), not a regular file");
    QTest::newRow("FIFO as the system's file")
        << int(KIND_FIFO) << true << own
        << QStringLiteral("it is a FIFO (named pipe), not a regular file");
}

void TestEditorSession::settingsThatAreNoFile()
{
    QFETCH(int, kind);
    QFETCH(bool, system);
    QFETCH(QString, relative_path);
    QFETCH(QString, reason);

    const QString path = (system ? system_folder : user_folder).filePath(relative_path);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QVERIFY(Make(static_cast<TKind>(kind), path));

    // on a thread of its own, so that a session that waits for the FIFO
    // fails the test instead of hanging it
    TEditorSession session;
    std::future<void> started =
        std::async(std::launch::async, [&session]() { session.Use_Stored_Settings(); });
    const bool returned = started.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!returned)
    {
        Release_Reader(path);
        started.wait();
    }
    QVERIFY2(returned, "reading the settings waited for the FIFO");

    QVERIFY(!session.Is_Stored());
    QCOMPARE(session.Settings_Error(),
             QStringLiteral("ERR:  Settings not read from %1: %2.  The editor starts without "
                            "them and keeps none of this run.")
                 .arg(QDir::toNativeSeparators(path), reason));
    QCOMPARE(session.Settings_Status(),
             QStringLiteral("Started without the settings: %1 is not a regular file")
                 .arg(QFileInfo(path).fileName()));

    // kept in memory only; the thing in the file's place is left as it was
    session.Add_Recent_File(QStringLiteral("/tmp/kept_in_memory.strovel"));
    session.Set_Folder(TEditorSession::FOLDER_CSV, QStringLiteral("/tmp"));
    QCOMPARE(session.Recent_Files(), QStringList{QStringLiteral("/tmp/kept_in_memory.strovel")});
    QCOMPARE(session.Folder(TEditorSession::FOLDER_CSV), QStringLiteral("/tmp"));
    if (kind == KIND_FIFO)
        QVERIFY(Is_Fifo(path));
    if (kind == KIND_FOLDER)
        QVERIFY(QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    if (kind == KIND_DEVICE)
        QVERIFY(QFileInfo(path).isSymLink());
    QCOMPARE(QDir(QFileInfo(path).absolutePath())
                 .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)
                 .filter(QStringLiteral(".lock")),
             QStringList());
}

void TestEditorSession::windowSaysWhy()
{
    // a folder, which cannot block even if it were read
    QVERIFY(Make(KIND_FOLDER, User_File()));
    TStrovelEditor editor;
    editor.Restore_Session();

    QPlainTextEdit* log = editor.findChild<QPlainTextEdit*>(QStringLiteral("log_page"));
    QVERIFY(log);
    QVERIFY2(log->toPlainText().contains(
                 QStringLiteral("ERR:  Settings not read from %1: it is a folder, not a regular "
                                "file.")
                     .arg(QDir::toNativeSeparators(User_File()))),
             qPrintable(log->toPlainText()));
    QTabWidget* tabs = editor.findChild<QTabWidget*>();
    QVERIFY(tabs);
    QVERIFY(tabs->currentWidget() == log || tabs->currentWidget()->isAncestorOf(log));
    QCOMPARE(editor.statusBar()->currentMessage(),
             QStringLiteral("Started without the settings: stroveleditor.conf is not a regular "
                            "file"));
}

void TestEditorSession::regularSettingsAreRead()
{
    {
        QSettings stored(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("strovel"),
                         QStringLiteral("stroveleditor"));
        stored.setValue(QStringLiteral("recent_files"),
                        QStringList{QStringLiteral("/tmp/stored.strovel")});
        stored.sync();
        QCOMPARE(stored.status(), QSettings::NoError);
    }
    QVERIFY(QFileInfo(User_File()).isFile());

    TEditorSession session;
    session.Use_Stored_Settings();
    QVERIFY(session.Is_Stored());
    QCOMPARE(session.Settings_Error(), QString());
    QCOMPARE(session.Recent_Files(), QStringList{QStringLiteral("/tmp/stored.strovel")});

    TStrovelEditor editor;
    editor.Restore_Session();
    QCOMPARE(editor.statusBar()->currentMessage(), QString());
    QCOMPARE(editor.Recent_Files(), QStringList{QStringLiteral("/tmp/stored.strovel")});
}

QTEST_MAIN(TestEditorSession)
#include "tst_editorsession.moc"
