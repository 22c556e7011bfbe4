#ifndef STROVEL_ZIPARCHIVE_H
#define STROVEL_ZIPARCHIVE_H

#include <QByteArray>
#include <QString>

#include <vector>

// A zip archive in memory: its entries read through the central directory,
// or written anew, each stored or deflated. Enough for the packages the
// program writes (OpenDocument text); no ZIP64, no encryption, one disk.

struct TZipEntry
{
    QString name;
    QByteArray data; // uncompressed
    // stored as it is, or compressed (raw deflate)
    bool deflated = true;
    // the modification time in MS-DOS form; 1980-01-01 00:00 by default
    quint16 dos_time = 0;
    quint16 dos_date = (1 << 5) | 1;
};

// Reads every entry of `archive` in the order of its central directory,
// inflated and checked against its CRC-32 and sizes. An archive that is
// truncated, garbled, uses what is not supported here, or whose entries
// would be larger than `maximum_size` bytes together, is refused: false with
// the reason, and `entries` (required) is empty then.
bool Read_Zip_Archive(const QByteArray& archive, qint64 maximum_size,
                      std::vector<TZipEntry>* entries, QString* reason);

// Writes the entries in their order, without extra fields, so that an entry
// that is first and stored (the `mimetype` of an OpenDocument package) can
// be found at a fixed place. False with the reason when an entry is too large
// for a zip without ZIP64 or cannot be compressed; `archive` (required) is
// empty then.
bool Write_Zip_Archive(const std::vector<TZipEntry>& entries, QByteArray* archive, QString* reason);

// The first entry of that name, or null.
const TZipEntry* Find_Zip_Entry(const std::vector<TZipEntry>& entries, const QString& name);

#endif
