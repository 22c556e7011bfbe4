/*
 * Log lines go through a chunk writer into the stage of a TSafeFile, and the first failure is kept
 * in error until Stage or Commit hands it out.
 */
#include "reportlog.h"

#include "chunkwriter.h"
#include "precondition.h"
#include "safefile.h"

TReportLog::TReportLog() = default;

TReportLog::~TReportLog() = default;

void TReportLog::Begin(const QString& name)
{
    Discard();
    file_name = name;
    file = std::make_unique<TSafeFile>(name);
    QIODevice* device = file->Begin_Stage();
    if (!device)
    {
        error = file->Error();
        file.reset();
        return;
    }
    writer = std::make_unique<TChunkWriter>(device);
}

void TReportLog::Append(const QString& line)
{
    // Before Begin, or once staging has failed, there is no writer and the line is dropped.
    if (!writer)
        return;
    writer->Append(line.toUtf8());
    writer->Append('\n');
}

bool TReportLog::Stage(QString* reason)
{
    STROVEL_REQUIRE(reason != nullptr);
    STROVEL_REQUIRE(Is_Begun());
    // error is tested first because a failed Begin leaves writer and file null.
    if (error.isEmpty() && !writer->Flush())
        error = writer->Error();
    if (error.isEmpty() && !file->End_Stage())
        error = file->Error();
    if (error.isEmpty())
        return true;
    *reason = error;
    writer.reset();
    if (file)
        file->Discard();
    file.reset();
    return false;
}

bool TReportLog::Commit(QString* reason)
{
    STROVEL_REQUIRE(reason != nullptr);
    const bool committed = Stage(reason) && file->Commit();
    // A failed Stage has reset file and filled reason, so a file still here means its own Commit
    // failed.
    if (file && !committed)
        *reason = file->Error();
    Discard();
    return committed;
}

void TReportLog::Discard()
{
    writer.reset();
    if (file)
        file->Discard();
    file.reset();
    file_name.clear();
    error.clear();
}
