/*
 * Appended pieces collect in one buffer that is written out when the next piece would not fit, so
 * the device sees few large writes. The caller must finish with Flush(), or the held tail never
 * reaches the device.
 */
#include "chunkwriter.h"

#include "precondition.h"
#include "safefile.h"

TChunkWriter::TChunkWriter(QIODevice* output, int chunk) : device(output), chunk_size(chunk)
{
    STROVEL_REQUIRE(device != nullptr);
    STROVEL_REQUIRE(chunk_size > 0);
}

void TChunkWriter::Append(const char* data, int size)
{
    if (failed || size <= 0)
        return;
    if (buffer.size() + size <= chunk_size)
    {
        if (buffer.capacity() < chunk_size)
            buffer.reserve(chunk_size);
        buffer.append(data, size);
        return;
    }
    if (!Flush())
        return;
    // The buffer is empty by now, so a large piece can go straight to the device and still keep
    // its order.
    if (size >= chunk_size)
    {
        Write(data, size);
        return;
    }
    buffer.append(data, size);
}

void TChunkWriter::Append(char character)
{
    Append(&character, 1);
}

bool TChunkWriter::Flush()
{
    if (failed)
        return false;
    if (buffer.isEmpty())
        return true;
    const bool written = Write(buffer.constData(), buffer.size());
    buffer.resize(0);
    return written;
}

bool TChunkWriter::Write(const char* data, int size)
{
    if (TSafeFile::Write_All(device, QByteArray::fromRawData(data, size), &error))
        return true;
    failed = true;
    return false;
}
