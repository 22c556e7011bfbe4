#ifndef STROVEL_TESTS_UNPRIVILEGED_H
#define STROVEL_TESTS_UNPRIVILEGED_H

// Permission bits do not bind root, and the tests often run as root. These
// helpers run a piece of work in a child process as the user "nobody" when
// the tests run as root (as the test's own user otherwise), so that a
// read-only folder or file means what it means for a user.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Strovel_Test
{

inline bool Running_As_Root()
{
    return ::geteuid() == 0;
}

// The user that runs the work: "nobody" for root, the test's user otherwise;
// -1 when root has no "nobody" to hand.
inline uid_t Ordinary_User()
{
    if (!Running_As_Root())
        return ::geteuid();
    const struct passwd* nobody = ::getpwnam("nobody");
    return nobody ? nobody->pw_uid : static_cast<uid_t>(-1);
}

inline gid_t Ordinary_Group()
{
    if (!Running_As_Root())
        return ::getegid();
    const struct passwd* nobody = ::getpwnam("nobody");
    return nobody ? nobody->pw_gid : static_cast<gid_t>(-1);
}

// Hands path over to the ordinary user (the owner of a folder decides what
// may be created in it) and lets it through every folder above it.
inline bool Give_To_Ordinary_User(const QString& path)
{
    if (!Running_As_Root())
        return true;
    if (::chown(QFile::encodeName(path).constData(), Ordinary_User(), Ordinary_Group()) != 0)
        return false;
    for (QDir folder = QFileInfo(path).dir(); !folder.isRoot(); folder.cdUp())
    {
        struct stat status;
        const QByteArray name = QFile::encodeName(folder.absolutePath());
        if (::stat(name.constData(), &status) == 0 && (status.st_mode & S_IXOTH) == 0)
            ::chmod(name.constData(), status.st_mode | S_IXOTH);
    }
    return true;
}

// Runs work as the ordinary user and returns what it returns. For root the
// work runs in a child process, which hands its text back through a pipe;
// when that fails the result begins with "no child".
inline QString Run_As_Ordinary_User(const std::function<QString()>& work)
{
    if (!Running_As_Root())
        return work();
    int channel[2];
    if (::pipe(channel) != 0)
        return QStringLiteral("no child: pipe");
    const pid_t child = ::fork();
    if (child < 0)
        return QStringLiteral("no child: fork");
    if (child == 0)
    {
        ::close(channel[0]);
        QByteArray text;
        if (::setgroups(0, nullptr) != 0 || ::setgid(Ordinary_Group()) != 0 ||
            ::setuid(Ordinary_User()) != 0)
            text = "no child: cannot become the ordinary user";
        else
            text = work().toUtf8();
        const char* data = text.constData();
        qint64 left = text.size();
        while (left > 0)
        {
            const ssize_t count = ::write(channel[1], data, static_cast<size_t>(left));
            if (count <= 0)
                break;
            data += count;
            left -= count;
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray text;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(channel[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<int>(count));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status))
        return QStringLiteral("no child: it ended abnormally");
    return QString::fromUtf8(text);
}

// A group other than the user's own that the user may give a file (any
// group for root), or -1.
inline gid_t Other_Group()
{
    if (Running_As_Root())
    {
        const struct group* users = ::getgrnam("users");
        if (users && users->gr_gid != ::getegid())
            return users->gr_gid;
        ::setgrent();
        for (const struct group* entry = ::getgrent(); entry; entry = ::getgrent())
        {
            if (entry->gr_gid != ::getegid())
            {
                const gid_t found = entry->gr_gid;
                ::endgrent();
                return found;
            }
        }
        ::endgrent();
        return static_cast<gid_t>(-1);
    }
    gid_t groups[256];
    const int count = ::getgroups(256, groups);
    for (int i = 0; i < count; ++i)
    {
        if (groups[i] != ::getegid())
            return groups[i];
    }
    return static_cast<gid_t>(-1);
}

} // namespace Strovel_Test

#endif
