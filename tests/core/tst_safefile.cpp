/*
 * Runs TSafeFile and TSafeFileSet against real files, links, FIFOs and devices, with a new
 * temporary folder for each test. Tests that depend on permissions pass a lambda to
 * Run_As_Ordinary_User and check the string it returns. The signal tests start this same
 * executable again, and main sends that child to Stage_And_Wait instead of to the tests. The
 * program also defines open and open64 itself, so that the child can be made to use named
 * temporary files. Most checks look at three things: the content of the target, the text of the
 * error, and the folder listing, which shows any file left behind.
 */
#include "safefile.h"
#include "unprivileged.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Strovel_Test;

namespace
{

// WriteOnly empties an existing file but keeps its inode and mode. The file is closed when the
// QFile goes out of scope, before the caller goes on.
bool Write_Bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened gives the same empty result as an empty file, so absence has to be
// checked with Entries or QFile::exists.
QByteArray Read_Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden and System entries are included so that a leftover with a dot name, a FIFO or a broken
// link is listed too. Sorting by name lets callers compare the whole list.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Follows symbolic links, so a link reports the status of its target. When stat fails the
// structure stays zeroed, and the mode and inode read as 0.
struct stat Status(const QString& path)
{
    struct stat status;
    std::memset(&status, 0, sizeof status);
    ::stat(QFile::encodeName(path).constData(), &status);
    return status;
}

bool Make_Fifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Takes the first `capacity` bytes and then reports a full disk.
class TFailingBuffer : public QBuffer
{
public:
    // The capacity limits the total held by the buffer, not the length of one write.
    explicit TFailingBuffer(qint64 capacity) : capacity(capacity) {}

protected:
    // A write that does not fit is first cut short and only the next one fails. With capacity 1
    // and 50000 bytes, the first call takes 1 byte, and a second call finds no room and returns
    // -1. A caller that takes a short write for success would miss the error.
    qint64 writeData(const char* data, qint64 length) override
    {
        const qint64 room = capacity - size();
        if (room <= 0)
        {
            // Set before returning, because the test expects this very text as the reason given by
            // Write_All.
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        return QBuffer::writeData(data, qMin(room, length));
    }

private:
    qint64 capacity;
};

// Stops taking bytes without saying why.
class TSilentBuffer : public QBuffer
{
public:
    explicit TSilentBuffer(qint64 capacity) : capacity(capacity) {}

protected:
    // Returns 0 and sets no error text once full. A caller that repeats until all bytes are taken
    // must treat 0 as the end, or it would loop for ever.
    qint64 writeData(const char* data, qint64 length) override
    {
        const qint64 room = capacity - size();
        return room <= 0 ? 0 : QBuffer::writeData(data, qMin(room, length));
    }

private:
    qint64 capacity;
};

// Where the file system can make unnamed files (O_TMPFILE), QSaveFile
// writes into one, which no signal can leave behind. The child of the signal
// tests refuses them, as a file system without them does, so that QSaveFile
// makes the named temporary file that the handler must remove.
bool refuse_unnamed_files = false;

// Shared body of the two replacements below. It forwards to the next definition of the function,
// except for the unnamed files that the child refuses.
template <typename TOpen> int Open(const char* name, const char* path, int flags, va_list arguments)
{
    // RTLD_NEXT skips the definition in this program; a plain lookup could find it again and
    // recurse without end. The pointer is looked up on the first call and kept.
    static const auto next = reinterpret_cast<TOpen>(::dlsym(RTLD_NEXT, name));
    // The caller passes a mode only when a file may be created, and reading an argument that was
    // not passed is undefined. O_TMPFILE includes the bits of O_DIRECTORY, so all its bits are
    // compared: a plain test for non-zero would also match the opening of a folder.
    const mode_t mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE
                            ? static_cast<mode_t>(va_arg(arguments, int))
                            : 0;
    // Fails with the error that Linux gives for a file system without O_TMPFILE, and does not
    // reach the real function.
    if (refuse_unnamed_files && (flags & O_TMPFILE) == O_TMPFILE)
    {
        errno = EOPNOTSUPP;
        return -1;
    }
    // The mode is passed in any case; without a flag that creates a file it has no effect.
    return next(path, flags, mode);
}

// The child process of the signal tests: stages new content for the file and
// waits to be ended.
int Stage_And_Wait(const char* file_name, bool ignore_hangup)
{
    // Must be set before staging, which is when the temporary file is made.
    refuse_unnamed_files = true;
    // Ignored before anything is staged, so that the signal is already ignored when TSafeFile
    // starts its work, as it would be for a program started with nohup.
    if (ignore_hangup)
        std::signal(SIGHUP, SIG_IGN);
    TSafeFile file(QString::fromLocal8Bit(file_name));
    // On failure nothing is printed, so the parent's wait for output fails instead of the test
    // going on without a staged file.
    if (!file.Stage(QByteArray(200000, 'n')))
        return 3;
    // The line tells the parent that it may send the signal. Output to a pipe is fully buffered,
    // so without the flush the line would stay in the child.
    std::printf("staged\n");
    std::fflush(stdout);
    // pause returns after a handler has run, hence the loop. It never ends, so the destructor of
    // file is not reached and cannot be what removes the temporary file.
    for (;;)
        ::pause();
}

} // namespace

using TOpen = int (*)(const char*, int, ...);

// A definition in the program comes before the one in the C library, so calls from shared
// libraries such as Qt can arrive here as well. In the test process the flag stays false and calls
// are only passed on.
extern "C" int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const int result = Open<TOpen>("open", path, flags, arguments);
    va_end(arguments);
    return result;
}

// Code built for large files may call this name instead of open, so both have to be covered.
extern "C" int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const int result = Open<TOpen>("open64", path, flags, arguments);
    va_end(arguments);
    return result;
}

// QTest calls init before each slot and before each row of a table, so no test depends on files
// made by another. Path can be used only after init has made the folder.
class TestSafeFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void writeReplacesTheWholeFile();
    void modeIsKept_data();
    void modeIsKept();
    void groupIsKept();
    void symbolicLinkTargetIsWritten();
    void otherKindsAreRefused_data();
    void otherKindsAreRefused();
    void folderWithoutRoomForNewFiles_data();
    void folderWithoutRoomForNewFiles();
    void inPlaceWriteMustFitFirst_data();
    void inPlaceWriteMustFitFirst();
    void fileSizeLimitNamesTheReason();
    void readOnlyTargetNamesTheReason();
    void symbolicLinkLoopIsRefused_data();
    void symbolicLinkLoopIsRefused();
    void failingDevicesGiveTheirReason();
    void fullDiskReadsNoSpaceLeft();
    void stagedFileIsDiscarded();
    void setCommitsAllOrNone();
    void setRefusesOneFileTwice();
    void signalsRemoveTheTemporaryFile_data();
    void signalsRemoveTheTemporaryFile();
    void ignoredHangupStaysIgnored();
    void readingRefusesOtherKinds_data();
    void readingRefusesOtherKinds();
    void readingRefusesLargeFiles();

private:
    QString Path(const QString& name) const { return folder->filePath(name); }
    // Owns the folder of the current test; destroying the QTemporaryDir removes the folder with
    // its content.
    std::unique_ptr<QTemporaryDir> folder;
};

void TestSafeFile::init()
{
    // Replacing the pointer destroys the previous QTemporaryDir, and its files go with it.
    folder.reset(new QTemporaryDir);
    QVERIFY(folder->isValid());
}

void TestSafeFile::writeReplacesTheWholeFile()
{
    const QString path = Path(QStringLiteral("out.txt"));
    // Much longer than the 12 bytes written next, so a rest of the old content would show.
    QVERIFY(Write_Bytes(path, QByteArray(100000, 'o')));
    TSafeFile file(path);
    QVERIFY2(file.Write("new content\n"), qPrintable(file.Error()));
    QCOMPARE(Read_Bytes(path), QByteArray("new content\n"));
    // A note tells of a file written in place, as folderWithoutRoomForNewFiles expects; an
    // ordinary replacement gives none.
    QCOMPARE(file.Note(), QString());
    // The only entry is the target, so no temporary file was left.
    QCOMPARE(Entries(folder->path()), QStringList{QStringLiteral("out.txt")});

    // a new file, likewise
    const QString created = Path(QStringLiteral("created.txt"));
    QVERIFY(TSafeFile(created).Write("x"));
    QCOMPARE(Read_Bytes(created), QByteArray("x"));
}

void TestSafeFile::modeIsKept_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("0600") << 0600;
    QTest::newRow("0640") << 0640;
    QTest::newRow("0660") << 0660;
    QTest::newRow("0664") << 0664;
    QTest::newRow("0604") << 0604;
    // The set-group-id bit lies outside the nine permission bits, so this row fails if only those
    // are carried over.
    QTest::newRow("set-group-id 2660") << 02660;
}

void TestSafeFile::modeIsKept()
{
    QFETCH(int, mode);
    const QString path = Path(QStringLiteral("kept.txt"));
    QVERIFY(Write_Bytes(path, "old"));
    // chmod is not subject to the umask, which could have taken bits away if the mode were given
    // at creation.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)), 0);
    TSafeFile file(path);
    QVERIFY2(file.Write("new"), qPrintable(file.Error()));
    QCOMPARE(Read_Bytes(path), QByteArray("new"));
    // The mask drops the file type and keeps the permissions and the three special bits: a st_mode
    // of 0102660 gives 02660.
    QCOMPARE(static_cast<int>(Status(path).st_mode & 07777), mode);
}

void TestSafeFile::groupIsKept()
{
    const gid_t group = Other_Group();
    if (group == static_cast<gid_t>(-1))
        QSKIP("the user has no second group to give a file");
    const QString path = Path(QStringLiteral("shared.txt"));
    QVERIFY(Write_Bytes(path, "old"));
    const QByteArray name = QFile::encodeName(path);
    // An owner of -1 leaves the owner as it is; only the group changes.
    QCOMPARE(::chown(name.constData(), static_cast<uid_t>(-1), group), 0);
    QCOMPARE(::chmod(name.constData(), 0660), 0);

    TSafeFile file(path);
    QVERIFY2(file.Write("new"), qPrintable(file.Error()));
    const struct stat status = Status(path);
    QCOMPARE(status.st_gid, group);
    QCOMPARE(static_cast<int>(status.st_mode & 07777), 0660);
    QCOMPARE(status.st_uid, ::geteuid());

    // and root keeps another user's file that user's
    if (Running_As_Root() && Ordinary_User() != static_cast<uid_t>(-1))
    {
        // Only a privileged process may give a file to another user, so this part runs just for
        // root. A new file made by root would belong to root, so the owner has to be put back.
        QCOMPARE(::chown(name.constData(), Ordinary_User(), group), 0);
        QVERIFY(TSafeFile(path).Write("again"));
        QCOMPARE(Status(path).st_uid, Ordinary_User());
        QCOMPARE(Status(path).st_gid, group);
    }
}

void TestSafeFile::symbolicLinkTargetIsWritten()
{
    // Link and target are in different folders, so the listing of real also shows that nothing
    // stayed beside the target.
    QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("real")));
    const QString target = Path(QStringLiteral("real/target.txt"));
    QVERIFY(Write_Bytes(target, "old"));
    QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    const QString link = Path(QStringLiteral("link.txt"));
    // a relative link, resolved from its own folder
    QVERIFY(QFile::link(QStringLiteral("real/target.txt"), link));

    TSafeFile file(link);
    QVERIFY2(file.Write("through the link"), qPrintable(file.Error()));
    // Renaming a new file over the link itself would have turned the link into a regular file and
    // left the target old.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), QFileInfo(target).absoluteFilePath());
    QCOMPARE(Read_Bytes(target), QByteArray("through the link"));
    QCOMPARE(static_cast<int>(Status(target).st_mode & 07777), 0640);
    // the temporary file was made beside the target and is gone
    QCOMPARE(Entries(Path(QStringLiteral("real"))), QStringList{QStringLiteral("target.txt")});
}

void TestSafeFile::otherKindsAreRefused_data()
{
    // The kind selects what otherKindsAreRefused creates. The reason is the whole message, and the
    // same text is expected from the check, the single file and the set.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO") << "fifo"
                          << "it is a FIFO (named pipe), not a regular file";
    QTest::newRow("folder") << "folder"
                            << "it is a folder, not a regular file";
    QTest::newRow("character device") << "device"
                                      << "it is a character device, not a regular file";
    QTest::newRow("link to a FIFO") << "link"
                                    << "it is a FIFO (named pipe), not a regular file";
}

void TestSafeFile::otherKindsAreRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    QString path = Path(QStringLiteral("target"));
    if (kind == QLatin1String("fifo"))
        QVERIFY(Make_Fifo(path));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("target")));
    else if (kind == QLatin1String("device"))
        path = QStringLiteral("/dev/null");
    else
    {
        // The link and its FIFO make two entries, which is why the last check of this test expects
        // 2 for this kind and 1 for the others.
        QVERIFY(Make_Fifo(Path(QStringLiteral("fifo"))));
        QVERIFY(QFile::link(Path(QStringLiteral("fifo")), path));
    }
    // Status follows links, so for the link this is the type of the FIFO, and the later comparison
    // covers the thing it points to.
    const mode_t type = Status(path).st_mode & S_IFMT;

    QString checked;
    QVERIFY(!TSafeFile::Check_Target(path, &checked));
    QCOMPARE(checked, reason);
    TSafeFile file(path);
    // Opening a FIFO for writing waits until there is a reader, and here there is none, so the
    // refusal has to come before a blocking open.
    QVERIFY(!file.Write("must not arrive"));
    QCOMPARE(file.Error(), reason);
    TSafeFileSet set;
    QVERIFY(!set.Stage(path, "must not arrive"));
    QCOMPARE(set.Error(), reason);
    QCOMPARE(set.Failed_File(), path);

    // still what it was, and nothing was made beside it
    QCOMPARE(Status(path).st_mode & S_IFMT, type);
    // The device is outside the folder, so counting entries would say nothing about it.
    if (kind != QLatin1String("device"))
        QCOMPARE(Entries(folder->path()).size(), kind == QLatin1String("link") ? 2 : 1);
}

void TestSafeFile::folderWithoutRoomForNewFiles_data()
{
    // A folder in which the user may create nothing, with or without a file
    // that the user may write.
    QTest::addColumn<bool>("file_exists");
    QTest::addColumn<int>("file_mode");
    QTest::addColumn<bool>("written");
    QTest::newRow("writable file: written in place") << true << 0666 << true;
    QTest::newRow("read-only file") << true << 0444 << false;
    // Without a file the mode is not used.
    QTest::newRow("no file") << false << 0 << false;
}

void TestSafeFile::folderWithoutRoomForNewFiles()
{
    QFETCH(bool, file_exists);
    QFETCH(int, file_mode);
    QFETCH(bool, written);
    // Permission bits do not hold root back, so the test needs a user to whom they apply.
    if (Ordinary_User() == static_cast<uid_t>(-1))
        QSKIP("no ordinary user to run as");

    const QString locked = Path(QStringLiteral("locked"));
    QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("locked")));
    const QString path = locked + QStringLiteral("/shared.txt");
    if (file_exists)
    {
        QVERIFY(Write_Bytes(path, QByteArray(5000, 'o')));
        QVERIFY(Give_To_Ordinary_User(path));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(file_mode)), 0);
    }
    // The file had to be made first: after the next line an ordinary user can add nothing to this
    // folder. Mode 0555 still allows listing and entering it.
    QVERIFY(Give_To_Ordinary_User(locked));
    QCOMPARE(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
    // Kept to tell a file written in place from a new one with the same name. It is 0 when there
    // is no file.
    const ino_t inode = Status(path).st_ino;

    // the child reports "ok|note", "ok-set|notes" or "failed|reason"
    const QString result = Run_As_Ordinary_User(
        [&path]() -> QString
        {
            // The file is written twice, first alone and then through a set, so the content left
            // at the end is that of the set.
            TSafeFile file(path);
            if (!file.Write("written in place\n"))
                return QStringLiteral("failed|") + file.Error();
            TSafeFileSet set;
            if (!set.Stage(path, "again, with the set\n") || !set.Commit())
                return QStringLiteral("failed-set|") + set.Error();
            return QStringLiteral("ok|") + file.Note() + QLatin1Char('|') +
                   set.Notes().join(QLatin1Char(';'));
        });
    ::chmod(QFile::encodeName(locked).constData(), 0755);
    // Checked only after the folder is writable again: a failed check leaves the test at once, and
    // the temporary folder could then not be emptied by an ordinary user.
    QVERIFY2(!result.startsWith(QLatin1String("no child")), qPrintable(result));

    if (written)
    {
        QVERIFY2(result.startsWith(QLatin1String("ok|")), qPrintable(result));
        const QStringList parts = result.split(QLatin1Char('|'));
        // The parts are "ok", the note of the single file and the joined notes of the set.
        QCOMPARE(parts.size(), 3);
        QVERIFY2(parts[1].contains(QStringLiteral("written in place")), qPrintable(parts[1]));
        QVERIFY(parts[1].contains(path));
        // The set holds one file and so gives one note, with no separator added, and it has to
        // read like the note of the single file.
        QCOMPARE(parts[2], parts[1]);
        QCOMPARE(Read_Bytes(path), QByteArray("again, with the set\n"));
        // the same file, not a new one
        QCOMPARE(Status(path).st_ino, inode);
        QCOMPARE(static_cast<int>(Status(path).st_mode & 07777), file_mode);
    }
    else
    {
        QVERIFY2(result.startsWith(QLatin1String("failed|")), qPrintable(result));
        // The first letter is left out so that both "Permission denied" and "permission denied"
        // match.
        QVERIFY2(result.contains(QStringLiteral("ermission denied")) ||
                     result.contains(QStringLiteral("not writable")),
                 qPrintable(result));
        QCOMPARE(QFile::exists(path), file_exists);
        if (file_exists)
            QCOMPARE(Read_Bytes(path), QByteArray(5000, 'o'));
    }
    // Neither way of writing may leave a temporary file in the locked folder.
    QCOMPARE(Entries(locked).size(), file_exists ? 1 : 0);
}

void TestSafeFile::inPlaceWriteMustFitFirst_data()
{
    // A file written in place, in a folder that takes no new file, under a
    // file size limit that stands for a disk with that much room.
    QTest::addColumn<int>("old_size");
    QTest::addColumn<int>("new_size");
    QTest::addColumn<bool>("fits");
    // The limit set in the child is 40000 bytes: 100000 is over it, while the new sizes of the
    // other rows, 8000, 3000 and 0, are under it.
    QTest::newRow("grows beyond the room") << 5000 << 100000 << false;
    QTest::newRow("grows within the room") << 5000 << 8000 << true;
    QTest::newRow("shrinks") << 20000 << 3000 << true;
    QTest::newRow("emptied") << 5000 << 0 << true;
}

void TestSafeFile::inPlaceWriteMustFitFirst()
{
    QFETCH(int, old_size);
    QFETCH(int, new_size);
    QFETCH(bool, fits);
    if (Ordinary_User() == static_cast<uid_t>(-1))
        QSKIP("no ordinary user to run as");

    const QString locked = Path(QStringLiteral("locked"));
    QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("locked")));
    const QString path = locked + QStringLiteral("/budget.strovel");
    const QByteArray old_content(old_size, 'o');
    QVERIFY(Write_Bytes(path, old_content));
    QVERIFY(Give_To_Ordinary_User(path));
    QVERIFY(Give_To_Ordinary_User(locked));
    QCOMPARE(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
    const ino_t inode = Status(path).st_ino;
    // an output beside it that a set would commit with it
    const QString other = Path(QStringLiteral("report.csv"));
    QVERIFY(Write_Bytes(other, "old report"));
    QVERIFY(Give_To_Ordinary_User(other));
    // The outer folder stays writable for the user, so the report can get a temporary file there
    // while the file in locked has to be written in place. The set thus mixes both ways.
    QVERIFY(Give_To_Ordinary_User(folder->path()));

    const QByteArray new_content(new_size, 'n');
    // the child reports "single|set" with "ok" or the reason for each
    const QString result = Run_As_Ordinary_User(
        [&]() -> QString
        {
            struct rlimit previous;
            if (::getrlimit(RLIMIT_FSIZE, &previous) != 0)
                return QStringLiteral("no limit");
            struct rlimit limited = previous;
            // Only the soft limit is lowered. The hard limit stays, so the process may raise the
            // soft one again afterwards.
            limited.rlim_cur = 40000;
            // By default SIGXFSZ ends the process that writes beyond the limit. Ignored, it lets
            // the write fail with EFBIG, which can be reported.
            const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
            if (::setrlimit(RLIMIT_FSIZE, &limited) != 0)
                return QStringLiteral("no limit");
            TSafeFile file(path);
            const QString single = file.Write(new_content) ? QStringLiteral("ok") : file.Error();
            QString in_set = QStringLiteral("ok");
            // Only a successful write has changed the file. After a refusal the old content should
            // still be there, and the set can be tried at once.
            if (single == QLatin1String("ok"))
            {
                // put back for the set to try again
                QFile again(path);
                // The old sizes, 5000 and 20000, are themselves below the limit, so this write is
                // not stopped by it.
                if (!again.open(QIODevice::WriteOnly) ||
                    again.write(old_content) != old_content.size())
                    in_set = QStringLiteral("not put back");
                // Closing flushes what QFile has buffered, so the set finds the complete old
                // content.
                again.close();
            }
            TSafeFileSet set;
            // The report is staged first and could be replaced without trouble. If the second file
            // is refused, at Stage or at Commit, the report must stay old as well.
            if (in_set == QLatin1String("ok") &&
                (!set.Stage(other, "new report") || !set.Stage(path, new_content) || !set.Commit()))
                in_set = set.Error();
            ::setrlimit(RLIMIT_FSIZE, &previous);
            std::signal(SIGXFSZ, previous_handler);
            return single + QLatin1Char('|') + in_set;
        });
    ::chmod(QFile::encodeName(locked).constData(), 0755);
    // Catches "no limit" from the lambda as well as a result that starts with "no child".
    QVERIFY2(!result.startsWith(QLatin1String("no ")), qPrintable(result));

    // the same file, never a new one
    QCOMPARE(Status(path).st_ino, inode);
    QCOMPARE(Entries(locked), QStringList{QStringLiteral("budget.strovel")});
    if (fits)
    {
        QCOMPARE(result, QStringLiteral("ok|ok"));
        QCOMPARE(Read_Bytes(path), new_content);
        QCOMPARE(Read_Bytes(other), QByteArray("new report"));
    }
    else
    {
        // refused before anything was overwritten, with the system's reason
        const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
        // The single file and the set give the same reason, so the text appears on both sides of
        // the bar.
        QCOMPARE(result, reason + QLatin1Char('|') + reason);
        QCOMPARE(Read_Bytes(path), old_content);
        QCOMPARE(static_cast<int>(Status(path).st_size), old_size);
        // The report fitted, yet it was not replaced, because the other file of its set did not
        // fit.
        QCOMPARE(Read_Bytes(other), QByteArray("old report"));
    }
}

void TestSafeFile::fileSizeLimitNamesTheReason()
{
    // A file size limit stops the write part way, as a full disk would; the
    // reason is the system's, never "Unknown error".
    const QString path = Path(QStringLiteral("limited.txt"));
    QVERIFY(Write_Bytes(path, "old"));

    struct rlimit previous;
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    struct rlimit limited = previous;
    // The 100000 new bytes pass this limit after the first 4096, so the failure comes in the
    // middle of the write.
    limited.rlim_cur = 4096;
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    TSafeFile file(path);
    // The result is kept and checked only after limit and handler are restored. A check that
    // failed here would leave the test with the limit still set for all later tests in this
    // process.
    const bool written = file.Write(QByteArray(100000, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previous_handler);

    QVERIFY(!written);
    QCOMPARE(file.Error(), QString::fromLocal8Bit(std::strerror(EFBIG)));
    QCOMPARE(Read_Bytes(path), QByteArray("old"));
    // The part that was written before the limit must be gone too.
    QCOMPARE(Entries(folder->path()), QStringList{QStringLiteral("limited.txt")});
}

void TestSafeFile::readOnlyTargetNamesTheReason()
{
    if (Ordinary_User() == static_cast<uid_t>(-1))
        QSKIP("no ordinary user to run as");
    // a read-only file in a folder where new files may be made
    const QString path = Path(QStringLiteral("read-only.csv"));
    QVERIFY(Write_Bytes(path, "old"));
    QVERIFY(Give_To_Ordinary_User(path));
    QVERIFY(Give_To_Ordinary_User(folder->path()));
    // Replacing a file by a rename needs write permission only on the folder, which the user has.
    // The system would therefore allow it, and the refusal has to come from a check of the file's
    // own mode.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0444), 0);

    const QString result = Run_As_Ordinary_User(
        [&path]() -> QString
        {
            TSafeFile file(path);
            const QString single = file.Write("new") ? QStringLiteral("written") : file.Error();
            TSafeFileSet set;
            // Commit is called only if Stage succeeded; whichever of them fails, the set's error
            // is reported.
            const QString in_set =
                set.Stage(path, "new") && set.Commit() ? QStringLiteral("written") : set.Error();
            return single + QLatin1Char('|') + in_set;
        });
    const QString reason = QString::fromLocal8Bit(std::strerror(EACCES));
    QCOMPARE(result, reason + QLatin1Char('|') + reason);
    QCOMPARE(Read_Bytes(path), QByteArray("old"));
    QCOMPARE(Entries(folder->path()), QStringList{QStringLiteral("read-only.csv")});
}

void TestSafeFile::symbolicLinkLoopIsRefused_data()
{
    QTest::addColumn<int>("links");
    QTest::newRow("a link to itself") << 1;
    QTest::newRow("two links to each other") << 2;
    QTest::newRow("a ring of five") << 5;
}

void TestSafeFile::symbolicLinkLoopIsRefused()
{
    QFETCH(int, links);
    const auto name = [](int i) { return QStringLiteral("link%1").arg(i); };
    // Each link points to the next and the last to the first. With two links, link0 leads to link1
    // and link1 to link0; with one, (0 + 1) % 1 = 0 makes the link point to itself. The targets
    // are bare names, resolved from the folder of the link.
    for (int i = 0; i < links; ++i)
        QVERIFY(QFile::link(name((i + 1) % links), Path(name(i))));
    const QString path = Path(name(0));
    // The expected text comes from strerror and not from a literal, so it follows the system's own
    // wording.
    const QString reason = QString::fromLocal8Bit(std::strerror(ELOOP));

    QString checked;
    QVERIFY(!TSafeFile::Check_Target(path, &checked));
    QCOMPARE(checked, reason);
    TSafeFile file(path);
    QVERIFY(!file.Write("must not arrive"));
    QCOMPARE(file.Error(), reason);
    TSafeFileSet set;
    QVERIFY(!set.Stage(path, "must not arrive"));
    QCOMPARE(set.Error(), reason);

    // the links are still links, and nothing was made beside them
    QCOMPARE(Entries(folder->path()).size(), links);
    for (int i = 0; i < links; ++i)
        QVERIFY(QFileInfo(Path(name(i))).isSymLink());
}

void TestSafeFile::failingDevicesGiveTheirReason()
{
    const QByteArray bytes(50000, 'b');
    // No room at all, room for one byte, and room for all but the last byte: failures on the first
    // write and after a partial one.
    for (const qint64 capacity : {qint64(0), qint64(1), qint64(49999)})
    {
        TFailingBuffer failing(capacity);
        QVERIFY(failing.open(QIODevice::WriteOnly));
        QString reason;
        QVERIFY(!TSafeFile::Write_All(&failing, bytes, &reason));
        QCOMPARE(reason, QStringLiteral("No space left on device"));
        // All the bytes that fit were handed over before the error was reported.
        QCOMPARE(failing.size(), capacity);
    }

    TSilentBuffer silent(1000);
    QVERIFY(silent.open(QIODevice::WriteOnly));
    QString reason;
    QVERIFY(!TSafeFile::Write_All(&silent, bytes, &reason));
    // The device gives no text of its own, so the reason has to be made from the counts: 1000
    // taken out of 50000.
    QCOMPARE(reason, QStringLiteral("only 1000 of 50000 bytes could be written"));

    // A device that takes everything, to show that Write_All also succeeds and keeps the bytes
    // unchanged.
    QBuffer whole;
    QVERIFY(whole.open(QIODevice::WriteOnly));
    QVERIFY(TSafeFile::Write_All(&whole, bytes, &reason));
    QCOMPARE(whole.data(), bytes);
}

void TestSafeFile::fullDiskReadsNoSpaceLeft()
{
    // /dev/full fails every write as a full disk does
    QFile full(QStringLiteral("/dev/full"));
    // Not every system has this device, and without it there is nothing to test.
    if (!full.open(QIODevice::WriteOnly))
        QSKIP("no /dev/full");
    QString reason;
    QVERIFY(!TSafeFile::Write_All(&full, QByteArray(100000, 'f'), &reason));
    QCOMPARE(reason, QString::fromLocal8Bit(std::strerror(ENOSPC)));
}

void TestSafeFile::stagedFileIsDiscarded()
{
    const QString path = Path(QStringLiteral("kept.txt"));
    QVERIFY(Write_Bytes(path, "old"));
    {
        TSafeFile file(path);
        QVERIFY(file.Stage("new"));
        QVERIFY(file.Is_Staged());
        // the target is untouched until the commit
        QCOMPARE(Read_Bytes(path), QByteArray("old"));
        // Discard removes the temporary file but leaves the object usable, as the second Stage
        // below shows.
        file.Discard();
        QVERIFY(!file.Is_Staged());
        QCOMPARE(Entries(folder->path()), QStringList{QStringLiteral("kept.txt")});
        // Left staged on purpose: the end of the block destroys the object without Commit or
        // Discard.
        QVERIFY(file.Stage("newer"));
    }
    // a staged file that goes out of scope is discarded too
    QCOMPARE(Read_Bytes(path), QByteArray("old"));
    QCOMPARE(Entries(folder->path()), QStringList{QStringLiteral("kept.txt")});
}

void TestSafeFile::setCommitsAllOrNone()
{
    const QString csv = Path(QStringLiteral("out.csv"));
    const QString pdf = Path(QStringLiteral("out.pdf"));
    const QString log = Path(QStringLiteral("out.log"));
    QVERIFY(Write_Bytes(csv, "old csv"));
    QVERIFY(Write_Bytes(pdf, "old pdf"));

    {
        // the log cannot be written: nothing is
        QVERIFY(Make_Fifo(log));
        TSafeFileSet set;
        QVERIFY(set.Stage(csv, "new csv"));
        QVERIFY(set.Stage(pdf, "new pdf"));
        QVERIFY(!set.Stage(log, "new log"));
        QCOMPARE(set.Failed_File(), log);
        // nothing more is staged after a failure, and nothing committed
        QVERIFY(!set.Stage(Path(QStringLiteral("other")), "x"));
        QVERIFY(!set.Commit());
        // Still the log and not "other": the first failure is the one kept.
        QCOMPARE(set.Failed_File(), log);
        QCOMPARE(Read_Bytes(csv), QByteArray("old csv"));
        QCOMPARE(Read_Bytes(pdf), QByteArray("old pdf"));
        // The out.log listed here is the FIFO itself; the temporary files of the other two are
        // gone.
        QCOMPARE(Entries(folder->path()),
                 QStringList({QStringLiteral("out.csv"), QStringLiteral("out.log"),
                              QStringLiteral("out.pdf")}));
        // Makes room for the next block, in which the log is written as a new regular file.
        QVERIFY(QFile::remove(log));
    }
    {
        TSafeFileSet set;
        QVERIFY(set.Stage(csv, "new csv"));
        QVERIFY(set.Stage(pdf, "new pdf"));
        QVERIFY(set.Stage(log, "new log"));
        QCOMPARE(set.Count(), 3);
        // staged completely, but nothing replaced yet
        QCOMPARE(Read_Bytes(csv), QByteArray("old csv"));
        QVERIFY(!QFile::exists(log));
        QVERIFY2(set.Commit(), qPrintable(set.Error()));
        QCOMPARE(set.Notes(), QStringList());
    }
    QCOMPARE(Read_Bytes(csv), QByteArray("new csv"));
    QCOMPARE(Read_Bytes(pdf), QByteArray("new pdf"));
    QCOMPARE(Read_Bytes(log), QByteArray("new log"));
    QCOMPARE(Entries(folder->path()).size(), 3);

    {
        // a set that goes out of scope uncommitted leaves everything as it was
        TSafeFileSet set;
        QVERIFY(set.Stage(csv, "lost"));
        QVERIFY(set.Stage(pdf, "lost"));
    }
    QCOMPARE(Read_Bytes(csv), QByteArray("new csv"));
    QCOMPARE(Entries(folder->path()).size(), 3);

    // after Discard a set starts afresh
    TSafeFileSet set;
    // The folder "missing" does not exist, so staging fails and puts the set into its failed
    // state.
    QVERIFY(!set.Stage(Path(QStringLiteral("missing/x")), "x"));
    set.Discard();
    QCOMPARE(set.Error(), QString());
    // Without the Discard above, this would be refused like the staging after a failure in the
    // first block.
    QVERIFY(set.Stage(csv, "fresh"));
    QVERIFY(set.Commit());
    QCOMPARE(Read_Bytes(csv), QByteArray("fresh"));
}

void TestSafeFile::setRefusesOneFileTwice()
{
    const QString path = Path(QStringLiteral("one.txt"));
    const QString link = Path(QStringLiteral("other-name.txt"));
    QVERIFY(Write_Bytes(path, "old"));
    QVERIFY(QFile::link(path, link));
    // The same path, a link to it, and a spelling with "/./" all lead to one file. Comparing the
    // names as text would find only the first.
    for (const QString& second :
         {path, link, QString(folder->path() + QStringLiteral("/./one.txt"))})
    {
        TSafeFileSet set;
        QVERIFY(set.Stage(path, "first"));
        QVERIFY(!set.Stage(second, "second"));
        QCOMPARE(set.Error(), QStringLiteral("the same file is named for two outputs"));
        // The first output was staged without error, but the refusal of the second keeps it from
        // being committed.
        QVERIFY(!set.Commit());
        QCOMPARE(Read_Bytes(path), QByteArray("old"));
    }
}

void TestSafeFile::signalsRemoveTheTemporaryFile_data()
{
    QTest::addColumn<int>("signal_number");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestSafeFile::signalsRemoveTheTemporaryFile()
{
    QFETCH(int, signal_number);
    const QString path = Path(QStringLiteral("report.pdf"));
    QVERIFY(Write_Bytes(path, "old report"));

    QProcess child;
    // Starts this executable again. With the option and the path argc is 3, the form main looks
    // for.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--stage-and-wait"), path});
    QVERIFY(child.waitForStarted());
    // A signal sent before this line arrives could find nothing staged yet. The 20 seconds are
    // only an upper limit for a slow machine.
    QVERIFY(child.waitForReadyRead(20000));
    QCOMPARE(child.readAllStandardOutput(), QByteArray("staged\n"));
    // the temporary file is there while the output is staged
    QCOMPARE(Entries(folder->path()).size(), 2);

    QCOMPARE(::kill(static_cast<pid_t>(child.processId()), signal_number), 0);
    QVERIFY(child.waitForFinished(20000));
    // QProcess reports CrashExit for a process ended by a signal. A handler that cleaned up and
    // then called exit would give NormalExit, and the parent could not tell that the child was
    // interrupted.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(Entries(folder->path()), QStringList{QStringLiteral("report.pdf")});
    QCOMPARE(Read_Bytes(path), QByteArray("old report"));
}

void TestSafeFile::ignoredHangupStaysIgnored()
{
    const QString path = Path(QStringLiteral("report.pdf"));
    QVERIFY(Write_Bytes(path, "old report"));
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--stage-and-wait-ignoring-hangup"), path});
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForReadyRead(20000));
    QCOMPARE(::kill(static_cast<pid_t>(child.processId()), SIGHUP), 0);
    // The wait is expected to run out: the child must still be alive 300 ms after the signal.
    QVERIFY(!child.waitForFinished(300));
    // The temporary file must also be there still, since the staged output is still waiting.
    QCOMPARE(Entries(folder->path()).size(), 2);
    // Ends the child, and shows that ignoring SIGHUP does not switch off the cleaning up for
    // SIGTERM.
    QCOMPARE(::kill(static_cast<pid_t>(child.processId()), SIGTERM), 0);
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(Entries(folder->path()), QStringList{QStringLiteral("report.pdf")});
}

void TestSafeFile::readingRefusesOtherKinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // a FIFO without a writer would block for ever if it were opened to read
    QTest::newRow("FIFO") << "fifo"
                          << "it is a FIFO (named pipe), not a regular file";
    QTest::newRow("folder") << "folder"
                            << "it is a folder, not a regular file";
    // For a device the kind is the path itself, which the last branch of the test uses as it
    // stands.
    QTest::newRow("endless device") << "/dev/zero"
                                    << "it is a character device, not a regular file";
}

void TestSafeFile::readingRefusesOtherKinds()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QString path = Path(QStringLiteral("source"));
    if (kind == QLatin1String("fifo"))
        QVERIFY(Make_Fifo(path));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("source")));
    else
        path = kind;
    // Filled beforehand to show that a refused read empties the output and does not leave the
    // caller with old data.
    QByteArray content = "stale";
    QString found;
    QVERIFY(!TSafeFile::Read_Regular_File(path, 1024, &content, &found));
    QCOMPARE(found, reason);
    QVERIFY(content.isEmpty());
}

void TestSafeFile::readingRefusesLargeFiles()
{
    const QString path = Path(QStringLiteral("large"));
    QVERIFY(Write_Bytes(path, QByteArray(100, 'x')));
    QByteArray content;
    QString reason;
    // The limit is inclusive: 100 bytes pass with a limit of 100, and 101 are refused below.
    QVERIFY2(TSafeFile::Read_Regular_File(path, 100, &content, &reason), qPrintable(reason));
    QCOMPARE(content, QByteArray(100, 'x'));

    QVERIFY(Write_Bytes(path, QByteArray(101, 'x')));
    QVERIFY(!TSafeFile::Read_Regular_File(path, 100, &content, &reason));
    QCOMPARE(reason,
             QStringLiteral("it holds 101 bytes, more than the 100 bytes that can be read"));

    // a sparse file takes no room on disk
    QFile sparse(path);
    // resize sets the length without writing data, so the file counts as 600 MiB while holding
    // next to nothing.
    QVERIFY(sparse.resize(qint64(600) * 1024 * 1024));
    QVERIFY(!TSafeFile::Read_Regular_File(path, qint64(512) * 1024 * 1024, &content, &reason));
    // Sizes this large are given in MiB, where the small file above was given in bytes.
    QCOMPARE(reason, QStringLiteral("it holds 600 MiB, more than the 512 MiB that can be read"));
    QVERIFY(content.isEmpty());
}

int main(int argc, char** argv)
{
    // Decided before any Qt application object exists, so the child runs only the staging code.
    // The count is tested first, so argv[1] and argv[2] are known to be there.
    if (argc == 3 && std::strcmp(argv[1], "--stage-and-wait") == 0)
        return Stage_And_Wait(argv[2], false);
    if (argc == 3 && std::strcmp(argv[1], "--stage-and-wait-ignoring-hangup") == 0)
        return Stage_And_Wait(argv[2], true);
    // Has to exist before the tests run: applicationFilePath, which the signal tests use to start
    // the child, needs it.
    QCoreApplication application(argc, argv);
    TestSafeFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_safefile.moc"
