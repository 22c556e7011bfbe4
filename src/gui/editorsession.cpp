/*
 * Holds the recent files and dialog folders in memory and copies changes to QSettings once
 * Use_Stored_Settings has created that object. Before then the settings pointer is null and the
 * writing steps are skipped. The window layout has no copy in memory: Save_Window and
 * Restore_Window move it straight between the widgets and the settings, so without settings they
 * do nothing. The two free functions at the end use no session state.
 */
#include "editorsession.h"

#include "precondition.h"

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
// Indexed by TFolderKind, so the order must follow the enum: FOLDER_PDF is 2 and gives
// "folders/pdf".
const char* const folder_keys[TEditorSession::FOLDER_KIND_COUNT] = {"folders/budget", "folders/csv",
                                                                    "folders/pdf", "folders/png"};

QString Recent_Key()
{
    return QStringLiteral("recent_files");
}

QString Splitter_Key(const QString& name)
{
    return QStringLiteral("window/splitters/") + name;
}

// One spelling per file, so that the same file opened by two routes is listed once.
QString Recent_Path(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

// The outer max lets the start win when the length exceeds the space. With start 0, available 1000
// and length 400, position 800 becomes 600 and position -50 becomes 0.
int Clamp_Into(int position, int length, int start, int available)
{
    return std::max(start, std::min(position, start + available - length));
}
} // namespace

TEditorSession::TEditorSession() = default;

TEditorSession::~TEditorSession() = default;

void TEditorSession::Use_Stored_Settings()
{
    settings =
        std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                    QStringLiteral("strovel"), QStringLiteral("stroveleditor"));
    // The stored values replace what was gathered in memory; the two are not merged.
    recent_files.clear();
    const QStringList stored = settings->value(Recent_Key()).toStringList();
    for (const QString& path : stored)
    {
        // The stored list is held to the same rules as Add_Recent_File: absolute paths, no repeats
        // and at most recent_file_limit entries.
        const QString clean = Recent_Path(path);
        if (!path.isEmpty() && !recent_files.contains(clean) &&
            recent_files.size() < recent_file_limit)
            recent_files.append(clean);
    }
    for (int kind = 0; kind < FOLDER_KIND_COUNT; ++kind)
        folders[kind] = settings->value(QLatin1String(folder_keys[kind])).toString();
}

void TEditorSession::Add_Recent_File(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString clean = Recent_Path(path);
    // Removing before prepending moves a known file to the front. With eight entries, a known file
    // leaves eight, while a new one makes nine and the oldest is dropped.
    recent_files.removeAll(clean);
    recent_files.prepend(clean);
    while (recent_files.size() > recent_file_limit)
        recent_files.removeLast();
    Write_Recent_Files();
}

void TEditorSession::Remove_Recent_File(const QString& path)
{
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
    // An empty folder is ignored, so the one remembered before stays.
    if (folder.isEmpty() || folders[kind] == folder)
        return;
    folders[kind] = folder;
    if (settings)
        settings->setValue(QLatin1String(folder_keys[kind]), folder);
}

void TEditorSession::Save_Window(const QMainWindow& window)
{
    if (!settings)
        return;
    settings->setValue(QStringLiteral("window/geometry"), window.saveGeometry());
    settings->setValue(QStringLiteral("window/state"), window.saveState());
    const QList<QSplitter*> splitters = window.findChildren<QSplitter*>();
    for (const QSplitter* splitter : splitters)
    {
        // The object name is part of the key, so an unnamed splitter cannot be stored, and names
        // must differ within the window.
        if (!splitter->objectName().isEmpty())
            settings->setValue(Splitter_Key(splitter->objectName()), splitter->saveState());
    }
    settings->sync();
}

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
    // The outcome is not looked at, because the return value speaks for the geometry alone.
    window.restoreState(settings->value(QStringLiteral("window/state")).toByteArray());
    const QByteArray geometry = settings->value(QStringLiteral("window/geometry")).toByteArray();
    return !geometry.isEmpty() && window.restoreGeometry(geometry);
}

QString Default_Dialog_Folder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The system can name a documents folder that does not exist on disk.
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

QRect Fit_Window_Geometry(const QRect& wanted, const QRect& available, bool centre)
{
    if (!available.isValid())
        return wanted;
    // Width and height are cut separately: 1200 x 700 in an area of 1000 x 800 becomes 1000 x 700.
    const QSize size = wanted.size().boundedTo(available.size());
    QRect fitted(wanted.topLeft(), size);
    if (centre)
        fitted.moveCenter(available.center());
    // The size fits the area by now, so moving the corner is enough to bring the whole frame
    // inside.
    fitted.moveTo(Clamp_Into(fitted.x(), size.width(), available.x(), available.width()),
                  Clamp_Into(fitted.y(), size.height(), available.y(), available.height()));
    return fitted;
}
