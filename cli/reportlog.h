#ifndef STROVEL_REPORTLOG_H
#define STROVEL_REPORTLOG_H

#include <QString>

#include <memory>

class TChunkWriter;
class TSafeFile;

// The --log file of a run, written as its lines come: a large export logs
// millions of lines, far too many to hold until the end. They go into the
// file's stage (TSafeFile), which takes the file's name only when the run
// commits it, so a run that stops half way leaves the old log as it was.
class TReportLog
{
public:
    TReportLog();
    ~TReportLog();
    TReportLog(const TReportLog&) = delete;
    TReportLog& operator=(const TReportLog&) = delete;

    // Starts the log in file_name. A file that cannot be staged is reported
    // by Stage and Commit, after the run's own messages, as when the whole
    // log was written at the end.
    void Begin(const QString& file_name);
    bool Is_Begun() const { return !file_name.isEmpty(); }
    // One line of the Log page, without its line end.
    void Append(const QString& line);
    // Writes and syncs what came so far, so that only the commit is left to
    // fail; more lines may still follow. False with the reason.
    bool Stage(QString* reason);
    // Stages the rest and gives the file its name; the log is over either
    // way. False with the reason.
    bool Commit(QString* reason);
    // Removes what was staged; the file stays as it was.
    void Discard();

private:
    QString file_name;
    std::unique_ptr<TSafeFile> file;
    std::unique_ptr<TChunkWriter> writer;
    QString error;
};

#endif
