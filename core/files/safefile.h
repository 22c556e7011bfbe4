#ifndef STROVEL_SAFEFILE_H
#define STROVEL_SAFEFILE_H

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QBuffer;
class QIODevice;
class QSaveFile;

// Writing one file so that it is either replaced whole or left as it was.
// Every file the program writes (budgets, exports, images, logs) goes through
// it.
//
// The content is written to a temporary file beside the target (QSaveFile),
// which takes the target's name only once it is complete and on disk. The new
// file keeps the mode, the group and, where the user may set it, the owner of
// the file it replaces. A symbolic link is followed: its target is written
// and the link stays. A target that exists but is not a regular file (a
// folder, a device, a FIFO, a socket) is refused and left alone.
//
// In a folder where no new file can be created but the existing target may be
// written (a shared folder with write access to the file only), the file is
// written in place instead, and Note() says so. Before anything of the old
// content is overwritten, room for the whole new content is reserved
// (posix_fallocate); a full disk or a file size limit then refuses the write
// and leaves the file as it was. The new content is written from the start,
// synced, and only then is the file cut to its new length. A failure after
// the reservation (an I/O error, a crash, a kill) leaves the file
// incomplete, and the error says so.
//
// A target that is a loop of symbolic links (or a chain longer than the
// system follows) is refused with the system's reason, as opening it would
// be, instead of being replaced by a file.
//
// Where the file system can make unnamed files (O_TMPFILE on Linux), the
// temporary file has no name until it replaces the target, so no signal, not
// even SIGKILL, can leave it behind. Elsewhere it is named beside the target
// and removed when the process is ended by SIGINT, SIGTERM or SIGHUP (see
// Remove_Partial_Files_On_Signals).
//
// Two phases serve several outputs of one run: Stage writes the content
// completely to its temporary file, Commit replaces the target with it, and
// Discard (or the destructor) removes it again. TSafeFileSet commits all
// outputs of a run only when every one of them is staged.
class TSafeFile
{
public:
    explicit TSafeFile(const QString& target_name);
    ~TSafeFile();
    TSafeFile(const TSafeFile&) = delete;
    TSafeFile& operator=(const TSafeFile&) = delete;

    // Stage and Commit in one.
    bool Write(const QByteArray& content);

    // Writes content completely to the temporary file (or, in a folder that
    // takes no new file, keeps it for writing in place). False with Error()
    // set when the target is refused or the content cannot be written; the
    // target is untouched either way.
    bool Stage(const QByteArray& content);
    // Stage in pieces, for content too large to be whole in memory first:
    // Begin_Stage gives the device to write it to (the temporary file, or for
    // a file that is to be written in place a buffer in memory), or null with
    // Error() set; End_Stage, once every byte is written and flushed, makes
    // it staged. A failed write is the caller's to report; Discard then. The
    // device stays until Commit or Discard: more written to it after
    // End_Stage needs End_Stage again before Commit.
    QIODevice* Begin_Stage();
    bool End_Stage();
    // Replaces the target with the staged content. False with Error() set.
    bool Commit();
    // Removes the staged content; the target stays as it was.
    void Discard();

    const QString& File_Name() const { return file_name; }
    bool Is_Staged() const { return staged; }
    // True once Stage found that the file must be written in place.
    bool Is_In_Place() const { return in_place; }
    // The reason of the last failure, without the file name: "No space left
    // on device", "it is a FIFO, not a regular file", ...
    QString Error() const { return error; }
    // Set after a commit that wrote the file in place, for the log.
    QString Note() const { return note; }

    // False with the reason when file_name exists and is neither a regular
    // file nor a symbolic link to one.
    static bool Check_Target(const QString& file_name, QString* reason);

    // Writes every byte to device, retrying short writes, and flushes a file
    // device. False with the device's reason (never "Unknown error") when it
    // does not take them all.
    static bool Write_All(QIODevice* device, const QByteArray& bytes, QString* reason);

    // Reads the regular file file_name (in text mode, as QIODevice::Text)
    // into content. A folder, a device or a FIFO is refused without being
    // read or waited for, and so is a file larger than maximum_size. False
    // with the reason.
    static bool Read_Regular_File(const QString& file_name, qint64 maximum_size,
                                  QByteArray* content, QString* reason);

    // Installs handlers for SIGINT, SIGTERM and SIGHUP that remove the
    // temporary files of staged outputs and then let the signal take its
    // previous course (the default ends the process; a signal that was
    // ignored is left alone). Stage calls it; calling it again does nothing.
    static void Remove_Partial_Files_On_Signals();

private:
    bool Fail(const QString& reason);
    QIODevice* Begin_In_Place(const QString& open_error);
    bool Commit_In_Place();
    bool Write_In_Place(const QByteArray& content);
    void Release_Temporary();

    QString file_name;
    // the file that is written: file_name with its symbolic links followed
    QString final_name;
    std::unique_ptr<QSaveFile> file;
    QByteArray in_place_content;
    std::unique_ptr<QBuffer> in_place_buffer;
    int cleanup_slot = -1;
    bool staged = false;
    bool in_place = false;
    QString error;
    QString note;
};

// The outputs of one run (an export and its log, say), all or none: each is
// staged completely first, and only when every one is staged are they
// committed. On a failure nothing is committed, and Discard (or the
// destructor) removes what was staged.
class TSafeFileSet
{
public:
    TSafeFileSet();
    ~TSafeFileSet();
    TSafeFileSet(const TSafeFileSet&) = delete;
    TSafeFileSet& operator=(const TSafeFileSet&) = delete;

    // Stages one output. False with Error() and Failed_File() set when it
    // cannot be staged (also when another output of the set names the same
    // file). After a failure the set stages nothing more and Commit commits
    // nothing, until Discard starts it afresh.
    bool Stage(const QString& file_name, const QByteArray& content);
    // Takes an output staged by the caller (TSafeFile::Begin_Stage and
    // End_Stage), with the same checks and failures as Stage.
    bool Add(std::unique_ptr<TSafeFile> staged_file);
    // Commits every staged output: those written in place first (the only
    // commits that can fail part way), then the others. False with Error()
    // and Failed_File() set; the outputs not yet committed are then discarded.
    bool Commit();
    // Discards every output not yet committed and forgets an earlier failure.
    void Discard();

    int Count() const { return static_cast<int>(files.size()); }
    QString Error() const { return error; }
    QString Failed_File() const { return failed_file; }
    // The notes of the committed outputs (see TSafeFile::Note).
    QStringList Notes() const { return notes; }

private:
    void Discard_Files();

    std::vector<std::unique_ptr<TSafeFile>> files;
    QString error;
    QString failed_file;
    QStringList notes;
};

#endif
