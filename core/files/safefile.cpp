#include "safefile.h"

#include "precondition.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// ---------------------------------------------------------------- removal on signals

// The temporary files of staged outputs, for a signal handler to remove. The
// handler may only read plain memory, so each path is kept as bytes in a
// fixed slot whose state is an atomic flag.
constexpr int cleanup_slot_count = 64;
constexpr int cleanup_path_size = 4096;
enum TSlotState
{
    SLOT_FREE = 0,
    SLOT_FILLING = 1,
    SLOT_ARMED = 2
};
struct TCleanupSlot
{
    std::atomic<int> state;
    char path[cleanup_path_size];
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free flags");
TCleanupSlot cleanup_slots[cleanup_slot_count];

const int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int cleanup_signal_count = sizeof cleanup_signals / sizeof cleanup_signals[0];
struct sigaction previous_actions[cleanup_signal_count];

extern "C" void Remove_Partial_Files(int signal_number)
{
    const int saved_errno = errno;
    for (TCleanupSlot& slot : cleanup_slots)
    {
        if (slot.state.load() == SLOT_ARMED)
            ::unlink(slot.path);
    }
    // The signal then takes the course it would have taken without us: the
    // default ends the process right here (the handler runs with SA_NODEFER),
    // an earlier handler runs and returns.
    for (int i = 0; i < cleanup_signal_count; ++i)
    {
        if (cleanup_signals[i] != signal_number)
            continue;
        struct sigaction ours;
        ::sigaction(signal_number, &previous_actions[i], &ours);
        ::raise(signal_number);
        ::sigaction(signal_number, &ours, nullptr);
    }
    errno = saved_errno;
}

int Arm_Cleanup(const QByteArray& path)
{
    if (path.isEmpty() || path.size() >= cleanup_path_size)
        return -1;
    for (int i = 0; i < cleanup_slot_count; ++i)
    {
        int expected = SLOT_FREE;
        if (cleanup_slots[i].state.compare_exchange_strong(expected, SLOT_FILLING))
        {
            std::memcpy(cleanup_slots[i].path, path.constData(),
                        static_cast<std::size_t>(path.size()) + 1);
            cleanup_slots[i].state.store(SLOT_ARMED);
            return i;
        }
    }
    return -1;
}

void Disarm_Cleanup(int* slot)
{
    if (*slot >= 0)
        cleanup_slots[*slot].state.store(SLOT_FREE);
    *slot = -1;
}

// The name under which an open file can be found, from the process's own
// table of open files.
QByteArray Descriptor_Path(int descriptor)
{
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(descriptor);
    char path[cleanup_path_size];
    const ssize_t length = ::readlink(link.constData(), path, sizeof path - 1);
    if (length <= 0)
        return QByteArray();
    return QByteArray(path, static_cast<int>(length));
}

// ---------------------------------------------------------------- helpers

QString Errno_Text(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

QString Kind_Text(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO (named pipe)");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a special file");
}

QString Not_Regular_Text(mode_t mode)
{
    return QStringLiteral("it is %1, not a regular file").arg(Kind_Text(mode));
}

QString Size_Text(qint64 bytes)
{
    const qint64 mebibyte = 1024 * 1024;
    if (bytes < mebibyte)
        return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes % mebibyte == 0)
        return QStringLiteral("%1 MiB").arg(bytes / mebibyte);
    return QStringLiteral("%1 MiB").arg(QString::number(double(bytes) / mebibyte, 'f', 1));
}

// The file QSaveFile writes: the name with its symbolic links followed, in
// the same way as QSaveFile follows them.
QString Final_Name(const QString& file_name)
{
    QFileInfo info(file_name);
    int depth = 128;
    while (--depth && info.isSymLink())
        info.setFile(info.symLinkTarget());
    return depth > 0 ? info.filePath() : file_name;
}

bool Stat(const QString& file_name, struct stat* status)
{
    return ::stat(QFile::encodeName(file_name).constData(), status) == 0;
}

bool Same_File(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The new file takes the place of the old one, so it keeps its permissions
// and, as far as the user may set them, its owner and group (a group may only
// be set by a member of it, an owner only by root).
void Keep_Owner_And_Mode(int descriptor, const struct stat& existing)
{
    struct stat created;
    if (::fstat(descriptor, &created) != 0)
        return;
    if (created.st_uid != existing.st_uid || created.st_gid != existing.st_gid)
    {
        if (::fchown(descriptor, existing.st_uid, existing.st_gid) != 0 &&
            ::fchown(descriptor, static_cast<uid_t>(-1), existing.st_gid) != 0)
        {
            // the group is not one of the user's: the file gets the user's own
        }
    }
    // after fchown, which clears the set-id bits
    if (::fchmod(descriptor, existing.st_mode & 07777) != 0)
    {
        // QSaveFile has already copied the permission bits
    }
}

// A full disk or a failing network file system may show only when the data
// reaches the disk; QSaveFile ignores the result of its own sync.
bool Sync(int descriptor, QString* reason)
{
    if (descriptor < 0 || ::fsync(descriptor) == 0 || errno == EINVAL)
        return true;
    *reason = Errno_Text(errno);
    return false;
}

bool Is_Unknown(const QString& reason)
{
    return reason.isEmpty() || reason == QCoreApplication::translate("QIODevice", "Unknown error");
}

// Makes sure that size bytes from the start of the file have room on the
// disk, so that writing them cannot run out of it (nor past a file size
// limit). On failure the file is cut back to old_size: a partial
// reservation may have lengthened it.
bool Reserve(int descriptor, qint64 size, qint64 old_size, QString* reason)
{
    if (size <= 0)
        return true;
    int result = 0;
    do
        result = ::posix_fallocate(descriptor, 0, static_cast<off_t>(size));
    while (result == EINTR);
    if (result == 0)
        return true;
    *reason = Errno_Text(result);
    // A reservation that failed part way may have grown the file: cut it back.
    // The old content is intact whether or not that works; only the length
    // could show the attempt.
    const bool cut_back = ::ftruncate(descriptor, static_cast<off_t>(old_size)) == 0;
    Q_UNUSED(cut_back)
    return false;
}

// Writes every byte from the start of the file, retrying short writes.
bool Write_Descriptor(int descriptor, const QByteArray& bytes, QString* reason)
{
    const qint64 size = bytes.size();
    qint64 written = 0;
    while (written < size)
    {
        const ssize_t count =
            ::pwrite(descriptor, bytes.constData() + written, static_cast<size_t>(size - written),
                     static_cast<off_t>(written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
        {
            *reason =
                count < 0
                    ? Errno_Text(errno)
                    : QStringLiteral("only %1 of %2 bytes could be written").arg(written).arg(size);
            return false;
        }
        written += count;
    }
    return true;
}

bool Truncate(int descriptor, qint64 size, QString* reason)
{
    if (::ftruncate(descriptor, static_cast<off_t>(size)) == 0)
        return true;
    *reason = Errno_Text(errno);
    return false;
}

} // namespace

// ---------------------------------------------------------------- TSafeFile

TSafeFile::TSafeFile(const QString& target_name) : file_name(target_name) {}

TSafeFile::~TSafeFile()
{
    Discard();
}

bool TSafeFile::Fail(const QString& reason)
{
    error = reason;
    return false;
}

bool TSafeFile::Write(const QByteArray& content)
{
    return Stage(content) && Commit();
}

bool TSafeFile::Stage(const QByteArray& content)
{
    QIODevice* device = Begin_Stage();
    if (!device)
        return false;
    QString reason;
    if (!Write_All(device, content, &reason))
    {
        Discard();
        return Fail(reason);
    }
    return End_Stage();
}

QIODevice* TSafeFile::Begin_Stage()
{
    Discard();
    error.clear();
    note.clear();

    QString reason;
    if (!Check_Target(file_name, &reason))
    {
        Fail(reason);
        return nullptr;
    }
    final_name = Final_Name(file_name);
    Remove_Partial_Files_On_Signals();

    struct stat existing;
    const bool exists = Stat(final_name, &existing);
    // QSaveFile refuses a file the user may not write with a text of its own
    // that hides the reason ("Permission denied", "Read-only file system").
    if (exists && ::access(QFile::encodeName(final_name).constData(), W_OK) != 0)
    {
        Fail(Errno_Text(errno));
        return nullptr;
    }

    file.reset(new QSaveFile(file_name));
    file->setDirectWriteFallback(false);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    {
        const QString open_error = file->errorString();
        file.reset();
        return Begin_In_Place(open_error);
    }

    const int descriptor = static_cast<int>(file->handle());
    cleanup_slot = Arm_Cleanup(Descriptor_Path(descriptor));
    if (exists)
        Keep_Owner_And_Mode(descriptor, existing);
    return file.get();
}

bool TSafeFile::End_Stage()
{
    STROVEL_REQUIRE(file || in_place_buffer);
    if (in_place_buffer)
    {
        staged = true;
        return true;
    }
    QString reason;
    if (!Sync(static_cast<int>(file->handle()), &reason))
    {
        Release_Temporary();
        return Fail(reason);
    }
    staged = true;
    return true;
}

QIODevice* TSafeFile::Begin_In_Place(const QString& open_error)
{
    // Only an existing, writable regular file in a folder that refuses new
    // files is written in place; any other failure to create the temporary
    // file stands.
    const QByteArray target = QFile::encodeName(final_name);
    const QByteArray folder = QFile::encodeName(QFileInfo(final_name).absolutePath());
    struct stat existing;
    if (::stat(target.constData(), &existing) != 0 || !S_ISREG(existing.st_mode) ||
        ::access(target.constData(), W_OK) != 0 || ::access(folder.constData(), W_OK | X_OK) == 0)
    {
        Fail(open_error);
        return nullptr;
    }

    // opened without truncating, to be sure that writing it will be possible
    const int probe = ::open(target.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (probe < 0)
    {
        Fail(open_error);
        return nullptr;
    }
    struct stat probed;
    const bool regular = ::fstat(probe, &probed) == 0 && S_ISREG(probed.st_mode);
    ::close(probe);
    if (!regular)
    {
        Fail(open_error);
        return nullptr;
    }

    // The content is complete before the file is opened for writing, so it
    // is kept in memory meanwhile.
    in_place = true;
    in_place_buffer.reset(new QBuffer(&in_place_content));
    in_place_buffer->open(QIODevice::WriteOnly);
    return in_place_buffer.get();
}

bool TSafeFile::Commit()
{
    STROVEL_REQUIRE(staged);
    error.clear();
    if (in_place)
        return Commit_In_Place();

    // the target may have been replaced by something else since it was staged
    QString reason;
    if (!Check_Target(file_name, &reason))
    {
        Discard();
        return Fail(reason);
    }
    const bool committed = file->commit();
    const QString commit_error = file->errorString();
    file.reset();
    Disarm_Cleanup(&cleanup_slot);
    staged = false;
    if (!committed)
        return Fail(commit_error);
    return true;
}

bool TSafeFile::Commit_In_Place()
{
    in_place_buffer.reset();
    QByteArray content;
    content.swap(in_place_content);
    staged = false;

    QString reason;
    if (!Check_Target(file_name, &reason))
        return Fail(reason);
    struct stat existing;
    const bool exists = Stat(final_name, &existing);

    // The folder may take a temporary file by now after all.
    QSaveFile replacement(file_name);
    replacement.setDirectWriteFallback(false);
    if (!replacement.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    {
        if (!Write_In_Place(content))
            return false;
        note = QStringLiteral("%1 was written in place: its folder does not allow new files")
                   .arg(QDir::toNativeSeparators(file_name));
        return true;
    }
    const int descriptor = static_cast<int>(replacement.handle());
    cleanup_slot = Arm_Cleanup(Descriptor_Path(descriptor));
    if (exists)
        Keep_Owner_And_Mode(descriptor, existing);
    const bool written = Write_All(&replacement, content, &reason) && Sync(descriptor, &reason);
    if (!written)
        replacement.cancelWriting();
    const bool committed = written && replacement.commit();
    if (written && !committed)
        reason = replacement.errorString();
    Disarm_Cleanup(&cleanup_slot);
    if (!committed)
        return Fail(reason);
    return true;
}

bool TSafeFile::Write_In_Place(const QByteArray& content)
{
    // Opened without truncating: the old content stays until the new one is
    // sure to fit. Reading is asked for too, because where the file system
    // cannot reserve room itself the C library does it by reading each block.
    const QByteArray target = QFile::encodeName(final_name);
    const int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int descriptor = ::open(target.constData(), O_RDWR | flags);
    if (descriptor < 0 && errno == EACCES)
        descriptor = ::open(target.constData(), O_WRONLY | flags);
    if (descriptor < 0)
        return Fail(Errno_Text(errno));
    QString reason;
    struct stat opened;
    if (::fstat(descriptor, &opened) != 0)
        reason = Errno_Text(errno);
    else if (!S_ISREG(opened.st_mode))
        reason = Not_Regular_Text(opened.st_mode);
    if (!reason.isEmpty() || !Reserve(descriptor, content.size(), opened.st_size, &reason))
    {
        ::close(descriptor);
        return Fail(reason);
    }
    // From here on the old content is overwritten.
    const bool written = Write_Descriptor(descriptor, content, &reason) &&
                         Sync(descriptor, &reason) &&
                         Truncate(descriptor, content.size(), &reason) && Sync(descriptor, &reason);
    const bool closed = ::close(descriptor) == 0;
    if (written && !closed)
        reason = Errno_Text(errno);
    if (!written || !closed)
        return Fail(reason +
                    QStringLiteral("; it was being written in place and may now be incomplete"));
    return true;
}

void TSafeFile::Release_Temporary()
{
    if (file)
    {
        // QSaveFile removes its temporary file when destroyed uncommitted
        file->cancelWriting();
        file.reset();
    }
    Disarm_Cleanup(&cleanup_slot);
}

void TSafeFile::Discard()
{
    Release_Temporary();
    in_place_buffer.reset();
    in_place_content.clear();
    staged = false;
    in_place = false;
}

bool TSafeFile::Check_Target(const QString& file_name, QString* reason)
{
    STROVEL_REQUIRE(reason != nullptr);
    struct stat status;
    if (!Stat(file_name, &status))
    {
        // The links would otherwise be followed only as far as they go and
        // the last one replaced by the new file.
        if (errno == ELOOP)
        {
            *reason = Errno_Text(ELOOP);
            return false;
        }
        // any other name that cannot be looked at is left to the opening to report
        return true;
    }
    if (S_ISREG(status.st_mode))
        return true;
    *reason = Not_Regular_Text(status.st_mode);
    return false;
}

bool TSafeFile::Write_All(QIODevice* device, const QByteArray& bytes, QString* reason)
{
    STROVEL_REQUIRE(device != nullptr);
    STROVEL_REQUIRE(reason != nullptr);
    // A write that stops short reports no error: the next one, with nothing
    // written, tells why (a full disk, a file size limit).
    qint64 written = 0;
    int stalls = 0;
    while (written < bytes.size())
    {
        const qint64 count = device->write(bytes.constData() + written, bytes.size() - written);
        if (count < 0)
            break;
        if (count == 0)
        {
            if (++stalls > 2)
                break;
            continue;
        }
        stalls = 0;
        written += count;
    }
    // a file device may hold the bytes in its buffer, where a full disk
    // does not show yet
    QFileDevice* file = qobject_cast<QFileDevice*>(device);
    if (written == bytes.size() && (!file || file->flush()))
        return true;
    *reason = device->errorString();
    if (Is_Unknown(*reason))
    {
        *reason =
            QStringLiteral("only %1 of %2 bytes could be written").arg(written).arg(bytes.size());
    }
    return false;
}

bool TSafeFile::Read_Regular_File(const QString& file_name, qint64 maximum_size,
                                  QByteArray* content, QString* reason)
{
    STROVEL_REQUIRE(content != nullptr);
    STROVEL_REQUIRE(reason != nullptr);
    content->clear();

    // Opened without waiting, so that a FIFO cannot block: what it is shows
    // only once it is open.
    const int descriptor = ::open(QFile::encodeName(file_name).constData(),
                                  O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
    {
        *reason = Errno_Text(errno);
        return false;
    }
    struct stat status;
    if (::fstat(descriptor, &status) != 0)
    {
        *reason = Errno_Text(errno);
        ::close(descriptor);
        return false;
    }
    if (!S_ISREG(status.st_mode))
    {
        *reason = Not_Regular_Text(status.st_mode);
        ::close(descriptor);
        return false;
    }
    const auto too_large = [&](qint64 size)
    {
        *reason = QStringLiteral("it holds %1, more than the %2 that can be read")
                      .arg(Size_Text(size), Size_Text(maximum_size));
        content->clear();
        return false;
    };
    if (status.st_size > maximum_size)
    {
        ::close(descriptor);
        return too_large(status.st_size);
    }

    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly | QIODevice::Text, QFileDevice::AutoCloseHandle))
    {
        *reason = file.errorString();
        ::close(descriptor);
        return false;
    }
    try
    {
        content->reserve(static_cast<int>(status.st_size));
        char buffer[65536];
        for (;;)
        {
            const qint64 count = file.read(buffer, sizeof buffer);
            if (count < 0)
            {
                *reason = file.errorString();
                content->clear();
                return false;
            }
            if (count == 0)
                break;
            // it may have grown since it was looked at
            if (content->size() + count > maximum_size)
                return too_large(content->size() + count);
            content->append(buffer, static_cast<int>(count));
        }
    }
    catch (const std::bad_alloc&)
    {
        *content = QByteArray();
        *reason = QStringLiteral("there is not enough memory to read it");
        return false;
    }
    return true;
}

void TSafeFile::Remove_Partial_Files_On_Signals()
{
    static std::once_flag installed;
    std::call_once(installed,
                   []
                   {
                       for (int i = 0; i < cleanup_signal_count; ++i)
                       {
                           struct sigaction previous;
                           if (::sigaction(cleanup_signals[i], nullptr, &previous) != 0)
                               continue;
                           // a signal the process ignores (nohup) stays ignored
                           if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN)
                               continue;
                           previous_actions[i] = previous;
                           struct sigaction ours;
                           std::memset(&ours, 0, sizeof ours);
                           ours.sa_handler = Remove_Partial_Files;
                           sigemptyset(&ours.sa_mask);
                           ours.sa_flags = SA_NODEFER | SA_RESTART;
                           ::sigaction(cleanup_signals[i], &ours, nullptr);
                       }
                   });
}

// ---------------------------------------------------------------- TSafeFileSet

namespace
{

// Two names for one file: the same file once links are followed, or the
// same existing file under two paths.
bool Same_Target(const QString& a, const QString& b)
{
    const QString final_a = Final_Name(a);
    const QString final_b = Final_Name(b);
    if (QDir::cleanPath(QFileInfo(final_a).absoluteFilePath()) ==
        QDir::cleanPath(QFileInfo(final_b).absoluteFilePath()))
        return true;
    struct stat status_a;
    struct stat status_b;
    return Stat(final_a, &status_a) && Stat(final_b, &status_b) && Same_File(status_a, status_b);
}

} // namespace

TSafeFileSet::TSafeFileSet() = default;

TSafeFileSet::~TSafeFileSet()
{
    Discard_Files();
}

bool TSafeFileSet::Stage(const QString& file_name, const QByteArray& content)
{
    const auto fail = [this, &file_name](const QString& reason)
    {
        if (error.isEmpty())
        {
            error = reason;
            failed_file = file_name;
        }
        return false;
    };
    if (!error.isEmpty())
        return fail(error);
    for (const std::unique_ptr<TSafeFile>& staged : files)
    {
        if (Same_Target(staged->File_Name(), file_name))
            return fail(QStringLiteral("the same file is named for two outputs"));
    }
    std::unique_ptr<TSafeFile> file(new TSafeFile(file_name));
    if (!file->Stage(content))
        return fail(file->Error());
    files.push_back(std::move(file));
    return true;
}

bool TSafeFileSet::Add(std::unique_ptr<TSafeFile> staged_file)
{
    STROVEL_REQUIRE(staged_file && staged_file->Is_Staged());
    const QString file_name = staged_file->File_Name();
    if (error.isEmpty())
    {
        for (const std::unique_ptr<TSafeFile>& staged : files)
        {
            if (Same_Target(staged->File_Name(), file_name))
            {
                error = QStringLiteral("the same file is named for two outputs");
                failed_file = file_name;
                break;
            }
        }
    }
    if (!error.isEmpty())
    {
        staged_file->Discard();
        return false;
    }
    files.push_back(std::move(staged_file));
    return true;
}

bool TSafeFileSet::Commit()
{
    notes.clear();
    // all or none: after a failed Stage nothing is committed
    if (!error.isEmpty())
    {
        Discard_Files();
        return false;
    }
    for (const bool in_place : {true, false})
    {
        for (const std::unique_ptr<TSafeFile>& file : files)
        {
            if (file->Is_In_Place() != in_place || !file->Is_Staged())
                continue;
            if (!file->Commit())
            {
                error = file->Error();
                failed_file = file->File_Name();
                Discard_Files();
                return false;
            }
            if (!file->Note().isEmpty())
                notes.append(file->Note());
        }
    }
    files.clear();
    return true;
}

void TSafeFileSet::Discard()
{
    Discard_Files();
    error.clear();
    failed_file.clear();
}

void TSafeFileSet::Discard_Files()
{
    for (const std::unique_ptr<TSafeFile>& file : files)
        file->Discard();
    files.clear();
}
