/*
 * Keeps what the editor remembers between runs: recent files, dialog folders, paper size and
 * window layout. Use_Stored_Settings checks the settings files, opens the store and loads the
 * values into members; the getters read those members and the setters change them first, then the
 * store. While `settings` is null, before that call or after it failed, the session works from
 * memory and writes nothing. The window layout has no copy in memory and passes straight between
 * the window and the store. Two free functions choose a starting folder for dialogs and fit a
 * window into a screen area.
 */
#include "editorsession.h"

#include "precondition.h"
#include "safefile.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QMainWindow>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>

#include <algorithm>

namespace
{
// Indexed by TFolderKind, so the order must follow that enum. A kind added without a key here
// would leave a null pointer at the end of the array.
const char* const folder_keys[TEditorSession::FOLDER_KIND_COUNT] = {"folders/budget", "folders/csv",
                                                                    "folders/pdf", "folders/png"};

QString Paper_Key()
{
    return QStringLiteral("report/paper");
}

QString Recent_Key()
{
    return QStringLiteral("recent_files");
}

QString Splitter_Key(const QString& name)
{
    return QStringLiteral("window/splitters/") + name;
}

const QString organisation_name = QStringLiteral("strovel");
const QString application_name = QStringLiteral("stroveleditor");

// The files QSettings reads for the editor's settings: the user's file and its
// organisation's, then the system's. Qt tells its folders (the user's may be
// set by XDG_CONFIG_HOME or by QSettings::setPath) only through a settings
// object; one of a name that nothing uses reads nothing that could block.
QStringList Settings_Files()
{
    // For a user folder /home/u/.config the first two entries are
    // /home/u/.config/strovel/stroveleditor.conf and /home/u/.config/strovel.conf; the system
    // folder adds the same two names.
    QStringList files;
    for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
    {
        const QSettings probe(QSettings::NativeFormat, scope,
                              QStringLiteral("strovel-settings-folder-probe"));
        const QString folder = QFileInfo(probe.fileName()).absolutePath();
        files << folder + QLatin1Char('/') + organisation_name + QLatin1Char('/') +
                     application_name + QStringLiteral(".conf")
              << folder + QLatin1Char('/') + organisation_name + QStringLiteral(".conf");
    }
    return files;
}

// One spelling per file, so that the same file opened by two routes is listed once.
QString Recent_Path(const QString& path)
{
    // A relative path is resolved against the process's current folder, so it has to be converted
    // while that folder is still the one it was meant for.
    return QFileInfo(path).absoluteFilePath();
}

// Moves a span back inside the available range. With position 1800, length 400, start 0 and
// available 1920 the result is min(1800, 1520) = 1520. The start is applied last, so a span longer
// than the range begins at its start.
int Clamp_Into(int position, int length, int start, int available)
{
    return std::max(start, std::min(position, start + available - length));
}
} // namespace

TEditorSession::TEditorSession() = default;

TEditorSession::~TEditorSession() = default;

void TEditorSession::Use_Stored_Settings()
{
    // The old store is closed first, so that the early return below leaves `settings` null and the
    // other methods write nothing.
    settings.reset();
    settings_error.clear();
    settings_status.clear();
    for (const QString& file : Settings_Files())
    {
        // QSettings would open a FIFO and wait for a writer, or read a
        // device without end, before the window is ever shown.
        QString reason;
        if (!TSafeFile::Check_Target(file, &reason))
        {
            settings_error = QStringLiteral("ERR:  Settings not read from %1: %2.  The editor "
                                            "starts without them and keeps none of this run.")
                                 .arg(QDir::toNativeSeparators(file), reason);
            settings_status = QStringLiteral("Started without the settings: %1 is not a "
                                             "regular file")
                                  .arg(QFileInfo(file).fileName());
            return;
        }
    }

    settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                           organisation_name, application_name);
    recent_files.clear();
    const QStringList stored = settings->value(Recent_Key()).toStringList();
    for (const QString& path : stored)
    {
        const QString clean = Recent_Path(path);
        // The stored list can have been edited outside the editor, so empty, repeated and surplus
        // entries are dropped. The first of several equal paths keeps its place.
        if (!path.isEmpty() && !recent_files.contains(clean) &&
            recent_files.size() < recent_file_limit)
            recent_files.append(clean);
    }
    // A key that is not stored gives an empty string, which stands for no remembered folder.
    for (int kind = 0; kind < FOLDER_KIND_COUNT; ++kind)
        folders[kind] = settings->value(QLatin1String(folder_keys[kind])).toString();
    // Any other value, or none, means A4.
    letter_paper = settings->value(Paper_Key()).toString() == QLatin1String("letter");
}

void TEditorSession::Set_Letter_Paper(bool letter)
{
    letter_paper = letter;
    if (!settings)
        return;
    settings->setValue(Paper_Key(), letter ? QStringLiteral("letter") : QStringLiteral("a4"));
    settings->sync();
}

// A path already listed moves to the front: adding C to A, B, C gives C, A, B. Removing it first
// keeps the list free of duplicates and lets the limit drop only the oldest entry.
void TEditorSession::Add_Recent_File(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString clean = Recent_Path(path);
    recent_files.removeAll(clean);
    recent_files.prepend(clean);
    while (recent_files.size() > recent_file_limit)
        recent_files.removeLast();
    Write_Recent_Files();
}

void TEditorSession::Remove_Recent_File(const QString& path)
{
    // The store is written only if the path was listed.
    if (recent_files.removeAll(Recent_Path(path)) > 0)
        Write_Recent_Files();
}

void TEditorSession::Clear_Recent_Files()
{
    recent_files.clear();
    Write_Recent_Files();
}

void TEditorSession::Write_Recent_Files()
{
    if (!settings)
        return;
    settings->setValue(Recent_Key(), recent_files);
    // another run started meanwhile sees the list at once
    settings->sync();
}

QString TEditorSession::Folder(TFolderKind kind) const
{
    STROVEL_REQUIRE(kind >= 0 && kind < FOLDER_KIND_COUNT);
    return folders[kind];
}

void TEditorSession::Set_Folder(TFolderKind kind, const QString& folder)
{
    STROVEL_REQUIRE(kind >= 0 && kind < FOLDER_KIND_COUNT);
    // An empty folder is ignored, so the last known one is kept. Unlike the recent files, a folder
    // is not synced at once; QSettings writes it later.
    if (folder.isEmpty() || folders[kind] == folder)
        return;
    folders[kind] = folder;
    if (settings)
        settings->setValue(QLatin1String(folder_keys[kind]), folder);
}

// Splitters are stored under their object names. One without a name has no key to be found by and
// is skipped, and two with the same name would overwrite each other.
void TEditorSession::Save_Window(const QMainWindow& window)
{
    if (!settings)
        return;
    settings->setValue(QStringLiteral("window/geometry"), window.saveGeometry());
    settings->setValue(QStringLiteral("window/state"), window.saveState());
    const QList<QSplitter*> splitters = window.findChildren<QSplitter*>();
    for (const QSplitter* splitter : splitters)
    {
        if (!splitter->objectName().isEmpty())
            settings->setValue(Splitter_Key(splitter->objectName()), splitter->saveState());
    }
    settings->sync();
}

// True only if the geometry was restored, so the caller knows when it has to place the window
// itself. Splitters and window state may have been restored even when the result is false.
bool TEditorSession::Restore_Window(QMainWindow& window) const
{
    if (!settings)
        return false;
    const QList<QSplitter*> splitters = window.findChildren<QSplitter*>();
    for (QSplitter* splitter : splitters)
    {
        if (splitter->objectName().isEmpty())
            continue;
        const QByteArray state =
            settings->value(Splitter_Key(splitter->objectName())).toByteArray();
        // A splitter with nothing stored keeps the sizes it was built with.
        if (!state.isEmpty())
            splitter->restoreState(state);
    }
    window.restoreState(settings->value(QStringLiteral("window/state")).toByteArray());
    const QByteArray geometry = settings->value(QStringLiteral("window/geometry")).toByteArray();
    return !geometry.isEmpty() && window.restoreGeometry(geometry);
}

// The documents folder may be configured but not exist, so it is used only if it is really a
// folder; otherwise the home folder is.
QString Default_Dialog_Folder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

QRect Fit_Window_Geometry(const QRect& wanted, const QRect& available, bool centre)
{
    // Without a valid screen area there is nothing to fit into, and the wanted rectangle is
    // returned unchanged.
    if (!available.isValid())
        return wanted;
    // The size is cut before the position is clamped, so both edges can fit. A window of 3000 x
    // 900 at (2000, 100) on a 1920 x 1080 area at (0, 0) becomes 1920 x 900 at (0, 100).
    const QSize size = wanted.size().boundedTo(available.size());
    QRect fitted(wanted.topLeft(), size);
    if (centre)
        fitted.moveCenter(available.center());
    fitted.moveTo(Clamp_Into(fitted.x(), size.width(), available.x(), available.width()),
                  Clamp_Into(fitted.y(), size.height(), available.y(), available.height()));
    return fitted;
}
