// The zip unit: entries written and read back, stored and deflated; the first
// entry where an OpenDocument reader looks for it; an archive of another
// writer (Python's zipfile, with a comment) read; and every truncation and
// every garbled byte of an archive refused or read without a crash.

#include "ziparchive.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

// Builds small archives in memory with Write_Zip_Archive, reads them back with Read_Zip_Archive,
// and damages copies to see that they are refused. Package supplies the three-entry archive that
// most of the byte offsets and entry counts below depend on, so its order and contents cannot
// change freely. A refused read must leave the entry vector empty, and the tests check that along
// with the result. Registering the vector as a metatype lets roundTrip receive whole entry lists
// from its data table.
Q_DECLARE_METATYPE(std::vector<TZipEntry>)

namespace
{
const QByteArray media_type = QByteArrayLiteral("application/vnd.oasis.opendocument.text");
// 64 MiB, far above the data of each archive here, so the size limit plays no part except in the
// row that sets its own.
const qint64 plenty = 64 * 1024 * 1024;

TZipEntry Entry(const QString& name, const QByteArray& data, bool deflated)
{
    TZipEntry entry;
    entry.name = name;
    entry.data = data;
    entry.deflated = deflated;
    return entry;
}

// A linear congruential generator whose 32-bit state wraps by unsigned arithmetic. The top byte is
// taken because the low bits of such a generator repeat after short periods. From 12345 the first
// state is 3554416254, which gives the byte 0xD3. The start is fixed, so equal sizes give equal
// bytes.
QByteArray Noise(int size)
{
    QByteArray bytes(size, '\0');
    quint32 state = 12345;
    for (char& c : bytes)
    {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

// The mimetype entry must stay first and stored: tests address its name at byte 30 and its data at
// byte 38. The other two are deflated, one highly repetitive (480 bytes) and one that hardly
// compresses.
std::vector<TZipEntry> Package()
{
    return {Entry(QStringLiteral("mimetype"), media_type, false),
            Entry(QStringLiteral("content.xml"), QByteArray("<a>text</a>\n").repeated(40), true),
            Entry(QStringLiteral("Pictures/noise"), Noise(200), true)};
}

QByteArray Read_File(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestZipArchive : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void firstStoredEntryIsAtItsFixedPlace();
    void readsAnotherWritersArchive();
    void refusesEveryTruncation();
    void garbledBytesNeverCrash();
    void refusesWhatItCannotTrust_data();
    void refusesWhatItCannotTrust();
};

void TestZipArchive::roundTrip_data()
{
    QTest::addColumn<std::vector<TZipEntry>>("entries");
    QTest::newRow("none") << std::vector<TZipEntry>{};
    QTest::newRow("package") << Package();
    QTest::newRow("empty stored and deflated")
        << std::vector<TZipEntry>{Entry(QStringLiteral("a"), QByteArray(), false),
                                  Entry(QStringLiteral("b"), QByteArray(), true)};
    // The same 300000 bytes go through both methods. Their size does not fit in 16 bits, and
    // deflating them cannot make them much smaller.
    QTest::newRow("large, incompressible")
        << std::vector<TZipEntry>{Entry(QStringLiteral("noise"), Noise(300000), true),
                                  Entry(QStringLiteral("copy"), Noise(300000), false)};
    std::vector<TZipEntry> named{Entry(QStringLiteral("Größe µm.txt"), "x", true)};
    // DOS time packs hours, minutes and seconds halved: 13, 45 and 15 mean 13:45:30. The date
    // packs years since 1980, month and day: 44, 6 and 30 mean 2024-06-30.
    named[0].dos_time = (13 << 11) | (45 << 5) | 15;
    named[0].dos_date = (44 << 9) | (6 << 5) | 30;
    QTest::newRow("UTF-8 name, a date") << named;
}

void TestZipArchive::roundTrip()
{
    QFETCH(std::vector<TZipEntry>, entries);
    QByteArray archive;
    QString reason;
    QVERIFY2(Write_Zip_Archive(entries, &archive, &reason), qPrintable(reason));
    std::vector<TZipEntry> read;
    QVERIFY2(Read_Zip_Archive(archive, plenty, &read, &reason), qPrintable(reason));
    // Must come before the loop, which indexes read by the size of entries.
    QCOMPARE(read.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        QCOMPARE(read[i].name, entries[i].name);
        QCOMPARE(read[i].data, entries[i].data);
        QCOMPARE(read[i].deflated, entries[i].deflated);
        QCOMPARE(read[i].dos_time, entries[i].dos_time);
        QCOMPARE(read[i].dos_date, entries[i].dos_date);
    }

    // and another reader agrees
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        QSKIP("unzip is needed for the independent check");
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("a.zip")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(archive);
    // Closing flushes the buffered bytes to disk before the other process opens the file.
    file.close();
    QProcess unzip;
    // The -t option makes unzip unpack each entry in memory and check its CRC without writing
    // files.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), file.fileName()});
    QVERIFY(unzip.waitForFinished(30000));
    // an archive without entries is a warning (1) to unzip, and still whole
    QCOMPARE(unzip.exitCode(), entries.empty() ? 1 : 0);
}

// ODF: the first entry is "mimetype", stored, with no extra field, so that
// its name is at byte 30 and the media type right after it.
void TestZipArchive::firstStoredEntryIsAtItsFixedPlace()
{
    QByteArray archive;
    QVERIFY(Write_Zip_Archive(Package(), &archive, nullptr));
    QCOMPARE(archive.left(4), QByteArray("PK\x03\x04"));
    QCOMPARE(archive.mid(8, 2), QByteArray(2, '\0'));  // method: stored
    QCOMPARE(archive.mid(28, 2), QByteArray(2, '\0')); // no extra field
    QCOMPARE(archive.mid(30, 8), QByteArray("mimetype"));
    // The name takes bytes 30 to 37, so the 39 bytes of the media type run from 38 to 76.
    QCOMPARE(archive.mid(38, media_type.size()), media_type);
}

void TestZipArchive::readsAnotherWritersArchive()
{
    const QByteArray archive = Read_File(QStringLiteral(STROVEL_TEST_DATA "/zip_python.zip"));
    QVERIFY(!archive.isEmpty());
    std::vector<TZipEntry> entries;
    QString reason;
    QVERIFY2(Read_Zip_Archive(archive, plenty, &entries, &reason), qPrintable(reason));
    QCOMPARE(entries.size(), std::size_t(2));
    QCOMPARE(entries[0].name, QStringLiteral("mimetype"));
    QCOMPARE(entries[0].data, media_type);
    QVERIFY(!entries[0].deflated);
    QCOMPARE(entries[1].name, QStringLiteral("folder/text.txt"));
    QCOMPARE(entries[1].data, QByteArray("one line\n").repeated(50));
    QVERIFY(entries[1].deflated);
    // 2024-05-06 07:08:10
    QCOMPARE(entries[1].dos_date, quint16((44 << 9) | (5 << 5) | 6));
    // The last field is 5 because seconds are stored in steps of two.
    QCOMPARE(entries[1].dos_time, quint16((7 << 11) | (8 << 5) | 5));
    // Comparing addresses shows that the result points into the vector and is no copy, so it is
    // valid only as long as the vector's elements stay where they are.
    QVERIFY(Find_Zip_Entry(entries, QStringLiteral("folder/text.txt")) == &entries[1]);
    // A name without its folder must not match; the result is then null.
    QVERIFY(!Find_Zip_Entry(entries, QStringLiteral("text.txt")));
}

void TestZipArchive::refusesEveryTruncation()
{
    QByteArray archive;
    QVERIFY(Write_Zip_Archive(Package(), &archive, nullptr));
    for (int size = 0; size < archive.size(); ++size)
    {
        // The vector starts with a stale entry, so the emptiness check below proves that a refused
        // read clears what the caller passed in.
        std::vector<TZipEntry> entries{Entry(QStringLiteral("stale"), "x", false)};
        QString reason;
        QVERIFY2(!Read_Zip_Archive(archive.left(size), plenty, &entries, &reason),
                 qPrintable(QString::number(size)));
        QVERIFY(entries.empty());
        QVERIFY(!reason.isEmpty());
    }
}

// Each byte in turn set to three values: whatever is read is refused or
// passes every check (a byte of a date, say); nothing reads out of bounds,
// which the sanitizer build would report.
void TestZipArchive::garbledBytesNeverCrash()
{
    QByteArray archive;
    QVERIFY(Write_Zip_Archive(Package(), &archive, nullptr));
    int refused = 0;
    // Zero or 0xFF may equal the byte already there, which leaves the archive intact and readable;
    // flipping the lowest bit changes it each time.
    for (int at = 0; at < archive.size(); ++at)
        for (const char value : {'\0', '\xff', static_cast<char>(archive[at] ^ 0x01)})
        {
            QByteArray garbled = archive;
            garbled[at] = value;
            std::vector<TZipEntry> entries;
            if (!Read_Zip_Archive(garbled, plenty, &entries, nullptr))
            {
                QVERIFY(entries.empty());
                ++refused;
            }
            else
                QCOMPARE(entries.size(), std::size_t(3));
        }
    // There are three tries per byte, so more than a third must be refused. This guards against a
    // reader that accepts nearly everything.
    QVERIFY(refused > archive.size());
}

void TestZipArchive::refusesWhatItCannotTrust_data()
{
    QByteArray archive;
    Write_Zip_Archive(Package(), &archive, nullptr);
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<qint64>("maximum_size");
    QTest::addColumn<QString>("reason");

    // Carries the signature of the end record but only 11 bytes in all, while a complete end
    // record needs at least 22.
    QTest::newRow("no archive") << QByteArray("PK\x05\x06 hardly") << plenty
                                << QStringLiteral("it is no zip archive");
    QByteArray changed = archive;
    changed[38] = 'A'; // the stored media type's first byte
    QTest::newRow("stored data changed")
        << changed << plenty << QStringLiteral("mimetype fails its CRC-32");
    // The limit is 139 bytes: the 39 of mimetype fit, but the 480 of content.xml do not.
    QTest::newRow("larger than allowed")
        << archive << qint64(media_type.size() + 100) << QStringLiteral("too large");
    QByteArray encrypted = archive;
    // Finds the first central directory header, which belongs to mimetype; the offsets in the two
    // rows below count from here.
    const int central = encrypted.indexOf("PK\x01\x02");
    // Byte 8 of a central header is the low byte of the general purpose flags, whose lowest bit
    // marks an encrypted entry.
    encrypted[central + 8] = 1;
    QTest::newRow("encrypted") << encrypted << plenty << QStringLiteral("mimetype is encrypted");
    QByteArray far = archive;
    // The offset is a little-endian number in bytes 42 to 45, so this sets its highest byte and
    // puts the header beyond 2 GB.
    far[central + 45] = '\x7f'; // the local header's offset far beyond the data
    QTest::newRow("local header outside")
        << far << plenty << QStringLiteral("mimetype lies outside the archive");
}

void TestZipArchive::refusesWhatItCannotTrust()
{
    QFETCH(QByteArray, archive);
    QFETCH(qint64, maximum_size);
    QFETCH(QString, reason);
    std::vector<TZipEntry> entries;
    QString why;
    QVERIFY(!Read_Zip_Archive(archive, maximum_size, &entries, &why));
    // Looks for the reason as a part of the message, so that the wording around it can vary while
    // the cause must be the expected one.
    QVERIFY2(why.contains(reason), qPrintable(why));
    QVERIFY(entries.empty());
}

QTEST_GUILESS_MAIN(TestZipArchive)
#include "tst_ziparchive.moc"
