// A safe file staged in pieces (Begin_Stage, writes, End_Stage), as the
// exports and logs that are too large to be built whole are written, and such
// files committed together with others.

#include "safefile.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

using namespace Strovel_Test;

namespace
{

bool Write_Bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A missing file and an empty one both give an empty array, so a test that must tell them apart
// also looks at Entries.
QByteArray Read_Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden and System are asked for so that dotted temporary names, FIFOs and dangling links are
// listed too. A stage left behind would otherwise go unseen.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Stages `pieces` one write at a time, with End_Stage after the first ones
// too when `staged_between`.
bool Stage_Pieces(TSafeFile* file, const QList<QByteArray>& pieces, bool staged_between)
{
    QIODevice* device = file->Begin_Stage();
    if (!device)
        return false;
    for (const QByteArray& piece : pieces)
    {
        QString reason;
        if (!TSafeFile::Write_All(device, piece, &reason))
            return false;
        // With three pieces this makes End_Stage run four times, the last two with no write
        // between them. The device from the single Begin_Stage must therefore stay writable after
        // End_Stage, and a repeated End_Stage must succeed.
        if (staged_between && !file->End_Stage())
            return false;
    }
    return file->End_Stage();
}

} // namespace

class TestSafeFileStages : public QObject
{
    Q_OBJECT

private slots:
    void piecesTakeTheNameAtCommit_data();
    void piecesTakeTheNameAtCommit();
    void discardedStageLeavesTheOldFile();
    void refusedTargetGivesNoDevice();
    void inPlaceStageIsKeptUntilCommit();
    void setTakesStagedFiles();
};

void TestSafeFileStages::piecesTakeTheNameAtCommit_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("staged_between");

    QTest::newRow("new file") << false << false;
    QTest::newRow("replacing a file") << true << false;
    QTest::newRow("more written after End_Stage") << true << true;
}

void TestSafeFileStages::piecesTakeTheNameAtCommit()
{
    QFETCH(bool, existing);
    QFETCH(bool, staged_between);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("export.csv"));
    if (existing)
        QVERIFY(Write_Bytes(path, "old\n"));

    TSafeFile file(path);
    // The middle piece is 3 << 20 = 3145728 bytes, with short pieces on both sides, so a piece
    // that is lost, cut or out of order shows in the comparison after the commit.
    QVERIFY(Stage_Pieces(&file, {"first,", QByteArray(3 << 20, 'x'), "\nlast\n"}, staged_between));
    QVERIFY(file.Is_Staged());
    // nothing shows under the name before the commit
    QCOMPARE(Read_Bytes(path), existing ? QByteArray("old\n") : QByteArray());
    QCOMPARE(Entries(folder.path()), existing ? QStringList{"export.csv"} : QStringList());

    QVERIFY(file.Commit());
    QCOMPARE(Read_Bytes(path), "first," + QByteArray(3 << 20, 'x') + "\nlast\n");
    QCOMPARE(Entries(folder.path()), QStringList{"export.csv"});
    QCOMPARE(file.Note(), QString());
}

void TestSafeFileStages::discardedStageLeavesTheOldFile()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("run.log"));
    QVERIFY(Write_Bytes(path, "previous log\n"));
    {
        TSafeFile file(path);
        QIODevice* device = file.Begin_Stage();
        QVERIFY(device);
        QString reason;
        QVERIFY(TSafeFile::Write_All(device, "half of a log", &reason));
        // a run that ends before its stage does (the destructor discards)
    }
    QCOMPARE(Read_Bytes(path), QByteArray("previous log\n"));
    QCOMPARE(Entries(folder.path()), QStringList{"run.log"});

    // The second way out is an explicit Discard with nothing written. The object lives on, so
    // Is_Staged can be asked as well as the folder.
    TSafeFile file(path);
    QVERIFY(file.Begin_Stage());
    file.Discard();
    QVERIFY(!file.Is_Staged());
    QCOMPARE(Entries(folder.path()), QStringList{"run.log"});
}

void TestSafeFileStages::refusedTargetGivesNoDevice()
{
    QTemporaryDir folder;
    const QString fifo = folder.filePath(QStringLiteral("fifo.csv"));
    // Opening a FIFO for writing waits for a reader, and none exists here. Begin_Stage has to
    // recognise the kind of file first, or the test would hang instead of getting a null device.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    TSafeFile to_fifo(fifo);
    QCOMPARE(to_fifo.Begin_Stage(), nullptr);
    QCOMPARE(to_fifo.Error(), QStringLiteral("it is a FIFO (named pipe), not a regular file"));

    TSafeFile to_missing(folder.filePath(QStringLiteral("missing/out.csv")));
    QCOMPARE(to_missing.Begin_Stage(), nullptr);
    QVERIFY(!to_missing.Error().isEmpty());
    QCOMPARE(Entries(folder.path()), QStringList{"fifo.csv"});
}

// A folder that takes no new file: the pieces are kept until the commit writes
// the file in place.
void TestSafeFileStages::inPlaceStageIsKeptUntilCommit()
{
    if (Ordinary_User() == static_cast<uid_t>(-1))
        QSKIP("no ordinary user to run as");
    QTemporaryDir folder;
    const QString locked = folder.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(locked));
    const QString path = locked + QStringLiteral("/export.csv");
    QVERIFY(Write_Bytes(path, "old content that is longer than the new\n"));
    // The ordinary user owns both, so the file stays writable to that user while mode 0555 stops
    // new names in the folder. The chmod comes last, once the file is in place.
    QVERIFY(Give_To_Ordinary_User(path));
    QVERIFY(Give_To_Ordinary_User(locked));
    QCOMPARE(::chmod(QFile::encodeName(locked).constData(), 0555), 0);

    const QString result = Run_As_Ordinary_User(
        [&path]() -> QString
        {
            TSafeFile file(path);
            if (!Stage_Pieces(&file, {"new ", "content\n"}, true))
                return QStringLiteral("not staged: ") + file.Error();
            if (!file.Is_In_Place())
                return QStringLiteral("not in place");
            // Read between the last End_Stage and Commit: the old text must still be there, which
            // shows that the pieces were held back and not written through.
            const QByteArray before = Read_Bytes(path);
            if (!file.Commit())
                return QStringLiteral("not committed: ") + file.Error();
            return QString::fromUtf8(before) + QStringLiteral("|") +
                   QString::fromUtf8(Read_Bytes(path)) + QStringLiteral("|") + file.Note();
        });
    ::chmod(QFile::encodeName(locked).constData(), 0755);
    // The folder has its write bit back before this comparison can leave the function, so the
    // temporary folder can be removed. The old text has 40 bytes and the new 12, so a file not cut
    // to its new length would show a tail.
    QCOMPARE(result,
             QStringLiteral("old content that is longer than the new\n|new content\n|%1 was "
                            "written in place: its folder does not allow new files")
                 .arg(path));
}

void TestSafeFileStages::setTakesStagedFiles()
{
    QTemporaryDir folder;
    const QString csv = folder.filePath(QStringLiteral("out.csv"));
    const QString pdf = folder.filePath(QStringLiteral("out.pdf"));
    const QString link = folder.filePath(QStringLiteral("link.csv"));
    // The link is made before out.csv exists and dangles at first. The set must still see later
    // that both names lead to one file.
    QVERIFY(QFile::link(csv, link));

    TSafeFileSet set;
    QVERIFY(set.Stage(pdf, "%PDF"));
    auto staged = std::make_unique<TSafeFile>(csv);
    QVERIFY(Stage_Pieces(staged.get(), {"a,", "b\n"}, false));
    QVERIFY(set.Add(std::move(staged)));
    QCOMPARE(set.Count(), 2);

    // the same file again, through a link: refused, and its stage removed
    auto twice = std::make_unique<TSafeFile>(link);
    QVERIFY(Stage_Pieces(twice.get(), {"other\n"}, false));
    QVERIFY(!set.Add(std::move(twice)));
    QCOMPARE(set.Error(), QStringLiteral("the same file is named for two outputs"));
    QCOMPARE(set.Failed_File(), link);
    // One refused Add spoils the whole set: Commit fails, and neither out.csv, out.pdf nor a
    // temporary file is left, although the first two outputs were staged without trouble.
    QVERIFY(!set.Commit());
    QCOMPARE(Entries(folder.path()), QStringList{"link.csv"});

    // Discard clears the refusal, and the same set object can then be filled and committed again.
    // The link is still listed at the end beside the two outputs.
    set.Discard();
    auto again = std::make_unique<TSafeFile>(csv);
    QVERIFY(Stage_Pieces(again.get(), {"a,", "b\n"}, false));
    QVERIFY(set.Add(std::move(again)));
    QVERIFY(set.Stage(pdf, "%PDF"));
    QVERIFY(set.Commit());
    QCOMPARE(Read_Bytes(csv), QByteArray("a,b\n"));
    QCOMPARE(Read_Bytes(pdf), QByteArray("%PDF"));
    QCOMPARE(Entries(folder.path()), (QStringList{"link.csv", "out.csv", "out.pdf"}));
}

QTEST_GUILESS_MAIN(TestSafeFileStages)
#include "tst_safefile_stages.moc"
