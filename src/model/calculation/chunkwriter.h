#ifndef STROVEL_CHUNKWRITER_H
#define STROVEL_CHUNKWRITER_H

#include <QByteArray>
#include <QString>

class QIODevice;

// Bytes for a device, handed on a mebibyte at a time: a staged file is written
// unbuffered, and an export or its log is millions of short lines, too many to
// be built whole in memory first and too many for a write each. After a write
// that fails it takes nothing more, and Error() says why.
class TChunkWriter
{
public:
    // `chunk` bytes are held before they are written.
    explicit TChunkWriter(QIODevice* output, int chunk = 1 << 20);
    TChunkWriter(const TChunkWriter&) = delete;
    TChunkWriter& operator=(const TChunkWriter&) = delete;

    void Append(const char* data, int size);
    void Append(const QByteArray& bytes) { Append(bytes.constData(), bytes.size()); }
    void Append(char character);

    // Writes what is held. False when this or an earlier write failed.
    bool Flush();
    bool Failed() const { return failed; }
    // The reason of the failed write (as TSafeFile::Write_All gives it).
    QString Error() const { return error; }

private:
    bool Write(const char* data, int size);

    QIODevice* device;
    int chunk_size;
    QByteArray buffer;
    bool failed = false;
    QString error;
};

#endif
