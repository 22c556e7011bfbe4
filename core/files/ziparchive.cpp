/*
 * Reads a zip archive held in memory into a list of entries, writes such a list back to archive
 * bytes, and looks an entry up by name. Reading starts at the tail: the end record gives the place
 * of the central directory, each directory record leads to a local header, and the data behind it
 * is copied or inflated and then checked against its CRC-32. Writing runs the other way, appending
 * headers and data while the directory grows in a second buffer that goes on last. Encryption,
 * ZIP64 and archives split over disks are refused. Failures return false with a reason in words,
 * and the result is left empty.
 */
#include "ziparchive.h"

#include "precondition.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace
{

// Read as little-endian, so the bytes 50 4b 03 04 in the archive, "PK" and two more, give
// 0x04034b50.
const quint32 local_signature = 0x04034b50;
const quint32 central_signature = 0x02014b50;
const quint32 end_signature = 0x06054b50;
// The sizes cover only the fixed part of each record; names, extra fields and comments follow it
// and have their lengths stated inside it.
const qint64 local_size = 30;
const qint64 central_size = 46;
const qint64 end_size = 22;
const quint16 method_stored = 0;
const quint16 method_deflated = 8;
const quint16 flag_encrypted = 1 << 0;
const quint16 flag_utf8 = 1 << 11;
// sizes, offsets and counts at their greatest mean that ZIP64 holds them
const quint32 zip64_marker = 0xffffffffu;
const quint16 zip64_count = 0xffffu;

// Little-endian fields of a byte range whose bounds the caller has checked.
class TFields
{
public:
    // Keeps a bare pointer into bytes, so the array must outlive this object and must not be
    // changed while it is in use.
    TFields(const QByteArray& bytes, qint64 offset) : data(bytes.constData() + offset) {}
    quint16 U16(int at) const { return static_cast<quint16>(Byte(at) | Byte(at + 1) << 8); }
    quint32 U32(int at) const
    {
        return static_cast<quint32>(Byte(at)) | static_cast<quint32>(Byte(at + 1)) << 8 |
               static_cast<quint32>(Byte(at + 2)) << 16 | static_cast<quint32>(Byte(at + 3)) << 24;
    }

private:
    // The cast to unsigned char comes first because a plain char may be signed: 0xff would then
    // widen to 0xffffffff and spoil the other bytes of the field.
    unsigned Byte(int at) const { return static_cast<unsigned char>(data[at]); }
    const char* data;
};

// Only the low 16 bits of value are written, low byte first: 0x0314 becomes 14 03.
void Put16(QByteArray& out, quint32 value)
{
    out.append(static_cast<char>(value & 0xff));
    out.append(static_cast<char>((value >> 8) & 0xff));
}

void Put32(QByteArray& out, quint32 value)
{
    Put16(out, value & 0xffff);
    Put16(out, value >> 16);
}

quint32 Crc32(const QByteArray& data)
{
    // The inner call with Z_NULL yields zlib's starting value, and the outer one runs the data
    // through it. Empty data gives 0.
    return static_cast<quint32>(crc32(crc32(0L, Z_NULL, 0),
                                      reinterpret_cast<const Bytef*>(data.constData()),
                                      static_cast<uInt>(data.size())));
}

// Always returns false, so that a caller can set the reason and leave in one statement. A null
// reason is allowed and drops the text.
bool Fail(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
    return false;
}

// Unpacks in a single call into a buffer of exactly the stated size. An entry that holds more than
// it states cannot grow the buffer; it fails instead.
bool Inflate(const char* input, qint64 input_size, qint64 output_size, QByteArray* output)
{
    output->resize(static_cast<int>(output_size));
    z_stream stream{};
    // Negative window bits select raw deflate data, which is how zip stores it, without the zlib
    // header and checksum. The CRC-32 check in Read_Entries takes the checksum's place.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    // cast away const for zlib's interface only: inflate does not write it
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input));
    stream.avail_in = static_cast<uInt>(input_size);
    stream.next_out = reinterpret_cast<Bytef*>(output->data());
    stream.avail_out = static_cast<uInt>(output_size);
    const int result = inflate(&stream, Z_FINISH);
    // the stream must end exactly where the stated sizes say
    const bool whole = result == Z_STREAM_END &&
                       static_cast<qint64>(stream.total_out) == output_size &&
                       static_cast<qint64>(stream.total_in) == input_size;
    inflateEnd(&stream);
    return whole;
}

bool Deflate(const QByteArray& input, QByteArray* output)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // With room for the worst case, one call with Z_FINISH can complete the stream, and no loop is
    // needed. The bound must also fit the int that resize takes.
    const uLong bound = deflateBound(&stream, static_cast<uLong>(input.size()));
    if (bound > static_cast<uLong>(std::numeric_limits<int>::max()))
    {
        deflateEnd(&stream);
        return false;
    }
    output->resize(static_cast<int>(bound));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(output->data());
    stream.avail_out = static_cast<uInt>(bound);
    const int result = deflate(&stream, Z_FINISH);
    // Cuts the buffer from the worst-case bound to the bytes really produced; its size is later
    // written as the packed size.
    output->resize(static_cast<int>(stream.total_out));
    deflateEnd(&stream);
    return result == Z_STREAM_END;
}

// The end of central directory record: the last one whose comment reaches
// exactly to the end of the archive.
qint64 Find_End(const QByteArray& archive)
{
    const qint64 size = archive.size();
    // The comment's length is a 16-bit field, so the record cannot start further back than its own
    // 22 bytes plus 65535. An archive shorter than 22 bytes makes the first position negative, and
    // the loop does not run.
    const qint64 lowest = std::max<qint64>(0, size - end_size - 0xffff);
    for (qint64 at = size - end_size; at >= lowest; --at)
    {
        const TFields end(archive, at);
        // The length test rejects signature bytes that merely occur in other data. In an archive
        // of 127 bytes, a record at 100 with a comment of 5 matches, since 100 + 22 + 5 = 127.
        if (end.U32(0) == end_signature && at + end_size + end.U16(20) == size)
            return at;
    }
    return -1;
}

// Appends entries as it goes and may leave some behind on failure; Read_Zip_Archive clears them.
bool Read_Entries(const QByteArray& archive, qint64 maximum_size, std::vector<TZipEntry>* entries,
                  QString* reason)
{
    const qint64 end_at = Find_End(archive);
    if (end_at < 0)
        return Fail(reason, QStringLiteral("it is no zip archive (no end of central directory)"));
    const TFields end(archive, end_at);
    const quint16 count = end.U16(10);
    const quint32 directory_size = end.U32(12);
    const quint32 directory_at = end.U32(16);
    if (end.U16(4) != 0 || end.U16(6) != 0 || end.U16(8) != count)
        return Fail(reason, QStringLiteral("the archive spans several disks"));
    if (count == zip64_count || directory_size == zip64_marker || directory_at == zip64_marker)
        return Fail(reason, QStringLiteral("the archive needs ZIP64"));
    // Widened to 64 bits before adding, because two 32-bit values could wrap round to a small sum
    // and pass.
    if (static_cast<qint64>(directory_at) + directory_size > end_at)
        return Fail(reason, QStringLiteral("the central directory lies outside the archive"));

    qint64 total = 0;
    qint64 at = directory_at;
    const qint64 directory_end = static_cast<qint64>(directory_at) + directory_size;
    for (int index = 0; index < count; ++index)
    {
        if (at + central_size > directory_end)
            return Fail(reason, QStringLiteral("the central directory is truncated"));
        const TFields central(archive, at);
        if (central.U32(0) != central_signature)
            return Fail(reason, QStringLiteral("the central directory is garbled"));
        const quint16 flags = central.U16(8);
        const quint16 method = central.U16(10);
        const quint32 crc = central.U32(16);
        const quint32 packed_size = central.U32(20);
        const quint32 size = central.U32(24);
        const qint64 name_size = central.U16(28);
        const qint64 rest_size = name_size + central.U16(30) + central.U16(32);
        const quint32 local_at = central.U32(42);
        // Checked before the name is read, since the name, extra field and comment have lengths
        // taken from the archive itself.
        if (at + central_size + rest_size > directory_end)
            return Fail(reason, QStringLiteral("the central directory is truncated"));
        TZipEntry entry;
        entry.name =
            QString::fromUtf8(archive.constData() + at + central_size, static_cast<int>(name_size));
        entry.dos_time = central.U16(12);
        entry.dos_date = central.U16(14);
        at += central_size + rest_size;

        if (flags & flag_encrypted)
            return Fail(reason, QStringLiteral("%1 is encrypted").arg(entry.name));
        if (method != method_stored && method != method_deflated)
            return Fail(reason,
                        QStringLiteral("%1 is compressed in a way not supported").arg(entry.name));
        if (packed_size == zip64_marker || size == zip64_marker || local_at == zip64_marker)
            return Fail(reason, QStringLiteral("the archive needs ZIP64"));
        // Stored data is copied by size, while the bounds check below uses packed_size; this
        // equality makes that check hold for the copy too.
        if (method == method_stored && packed_size != size)
            return Fail(reason, QStringLiteral("%1 states two sizes").arg(entry.name));
        // Adds up the stated sizes before anything is unpacked, so maximum_size limits the memory
        // for all entries together. With a limit of 100, entries of 60 and 50 fail at the second.
        total += size;
        if (total > maximum_size || size > static_cast<quint32>(std::numeric_limits<int>::max()))
            return Fail(reason, QStringLiteral("the archive's entries are too large"));

        // the data lies between its local header and the central directory
        if (static_cast<qint64>(local_at) + local_size > directory_at)
            return Fail(reason, QStringLiteral("%1 lies outside the archive").arg(entry.name));
        const TFields local(archive, local_at);
        if (local.U32(0) != local_signature)
            return Fail(reason,
                        QStringLiteral("the local header of %1 is garbled").arg(entry.name));
        // The name and extra lengths come from the local header, because its extra field may
        // differ in length from the one in the directory.
        const qint64 data_at = local_at + local_size + local.U16(26) + local.U16(28);
        if (data_at + packed_size > directory_at)
            return Fail(reason, QStringLiteral("%1 is truncated").arg(entry.name));

        const char* packed = archive.constData() + data_at;
        entry.deflated = method == method_deflated;
        if (!entry.deflated)
            entry.data = QByteArray(packed, static_cast<int>(size));
        else if (!Inflate(packed, packed_size, size, &entry.data))
            return Fail(reason, QStringLiteral("%1 cannot be inflated").arg(entry.name));
        // The checksum is that of the unpacked content, for stored and deflated entries alike.
        if (Crc32(entry.data) != crc)
            return Fail(reason, QStringLiteral("%1 fails its CRC-32").arg(entry.name));
        entries->push_back(std::move(entry));
    }
    return true;
}

} // namespace

// All or nothing: one bad entry fails the whole archive and leaves entries empty. What entries
// held before the call is dropped in either case.
bool Read_Zip_Archive(const QByteArray& archive, qint64 maximum_size,
                      std::vector<TZipEntry>* entries, QString* reason)
{
    STROVEL_REQUIRE(entries);
    entries->clear();
    if (Read_Entries(archive, maximum_size, entries, reason))
        return true;
    entries->clear();
    return false;
}

bool Write_Zip_Archive(const std::vector<TZipEntry>& entries, QByteArray* archive, QString* reason)
{
    STROVEL_REQUIRE(archive);
    archive->clear();
    // A count of 65535 is itself the ZIP64 marker, so 65534 entries are the most that can be
    // written.
    if (entries.size() >= zip64_count)
        return Fail(reason, QStringLiteral("the archive has too many entries"));
    QByteArray directory;
    for (const TZipEntry& entry : entries)
    {
        const QByteArray name = entry.name.toUtf8();
        QByteArray packed;
        if (entry.deflated && !Deflate(entry.data, &packed))
        {
            archive->clear();
            return Fail(reason, QStringLiteral("%1 cannot be compressed").arg(entry.name));
        }
        const QByteArray& stored = entry.deflated ? packed : entry.data;
        // Taken before the local header is appended, as the directory record must point at the
        // header's first byte.
        const qint64 offset = archive->size();
        // the archive must stay below the sizes that would need ZIP64, and
        // within what a QByteArray holds
        const qint64 room = std::numeric_limits<int>::max() / 2;
        if (name.size() > 0xffff || offset + stored.size() + name.size() + local_size > room)
        {
            archive->clear();
            return Fail(reason, QStringLiteral("%1 is too large").arg(entry.name));
        }
        const quint32 crc = Crc32(entry.data);
        const quint16 method = entry.deflated ? method_deflated : method_stored;
        const quint16 version = entry.deflated ? 20 : 10;
        bool ascii = true;
        for (const char c : name)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        const quint16 flags = ascii ? 0 : flag_utf8;

        // These 26 bytes are the same in both headers. With the signature they make the 30 of
        // local_size; the directory record adds 16 more bytes of its own to reach 46.
        const auto common = [&](QByteArray& out)
        {
            Put16(out, version);
            Put16(out, flags);
            Put16(out, method);
            Put16(out, entry.dos_time);
            Put16(out, entry.dos_date);
            Put32(out, crc);
            Put32(out, static_cast<quint32>(stored.size()));
            Put32(out, static_cast<quint32>(entry.data.size()));
            Put16(out, static_cast<quint32>(name.size()));
            Put16(out, 0); // no extra field
        };
        Put32(*archive, local_signature);
        common(*archive);
        archive->append(name);
        archive->append(stored);

        Put32(directory, central_signature);
        Put16(directory, 0x0300 | 20); // made by: Unix, zip 2.0
        common(directory);
        Put16(directory, 0);              // comment
        Put16(directory, 0);              // disk
        Put16(directory, 0);              // internal attributes
        // The upper 16 bits of this field hold the Unix file mode, which readers interpret by the
        // "made by" value above.
        Put32(directory, 0100644u << 16); // a regular file, rw-r--r--
        Put32(directory, static_cast<quint32>(offset));
        directory.append(name);
    }
    const qint64 directory_at = archive->size();
    archive->append(directory);
    Put32(*archive, end_signature);
    Put16(*archive, 0);
    Put16(*archive, 0);
    // The count is written twice, for this disk and for the whole archive; Read_Entries refuses an
    // archive where the two differ.
    Put16(*archive, static_cast<quint32>(entries.size()));
    Put16(*archive, static_cast<quint32>(entries.size()));
    Put32(*archive, static_cast<quint32>(directory.size()));
    Put32(*archive, static_cast<quint32>(directory_at));
    Put16(*archive, 0);
    return true;
}

// Compares names exactly, including case, and returns the first match or null. The pointer leads
// into entries and is valid only until that vector is changed or destroyed.
const TZipEntry* Find_Zip_Entry(const std::vector<TZipEntry>& entries, const QString& name)
{
    for (const TZipEntry& entry : entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}
