#ifndef STROVEL_EDITORSESSION_H
#define STROVEL_EDITORSESSION_H

#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

class QMainWindow;
class QSettings;

// What the editor keeps from one run to the next: the recent budget files,
// the folder last used by each kind of file dialog, and the window's geometry,
// tool bar and splitter positions. Until Use_Stored_Settings() everything is
// kept in memory only, so a window made by a test neither reads nor changes
// the user's settings.
class TEditorSession
{
public:
    enum TFolderKind
    {
        FOLDER_BUDGET = 0,
        FOLDER_CSV = 1,
        FOLDER_PDF = 2,
        FOLDER_PNG = 3,
        FOLDER_KIND_COUNT = 4
    };
    static constexpr int recent_file_limit = 8;

    TEditorSession();
    ~TEditorSession();
    TEditorSession(const TEditorSession&) = delete;
    TEditorSession& operator=(const TEditorSession&) = delete;

    // Reads what the user's settings hold and writes every later change there.
    // A settings file that is a FIFO, a folder or a device would block the
    // start or never end being read: it is left alone, everything is kept in
    // memory only, and Settings_Error() says why.
    void Use_Stored_Settings();
    bool Is_Stored() const { return settings != nullptr; }
    // Why the stored settings are not used: a Log page line ("ERR:  ..."),
    // and the same in short for the status bar. Empty when they are used.
    QString Settings_Error() const { return settings_error; }
    QString Settings_Status() const { return settings_status; }

    // Most recent first, absolute paths, no file twice.
    QStringList Recent_Files() const { return recent_files; }
    void Add_Recent_File(const QString& path);
    void Remove_Recent_File(const QString& path);
    void Clear_Recent_Files();

    // The folder a dialog of that kind last used; empty when none was used.
    QString Folder(TFolderKind kind) const;
    void Set_Folder(TFolderKind kind, const QString& folder);

    // The paper of the budget report: A4 unless US Letter was chosen.
    bool Letter_Paper() const { return letter_paper; }
    void Set_Letter_Paper(bool letter);

    // The window's geometry, tool bar and the positions of its named splitters.
    void Save_Window(const QMainWindow& window);
    // False when no geometry is stored; the window then keeps its size.
    bool Restore_Window(QMainWindow& window) const;

private:
    void Write_Recent_Files();

    std::unique_ptr<QSettings> settings;
    QString settings_error;
    QString settings_status;
    QStringList recent_files;
    QString folders[FOLDER_KIND_COUNT];
    bool letter_paper = false;
};

// Where file dialogs start before any folder was used: the user's documents,
// or the home folder when there is no documents folder.
QString Default_Dialog_Folder();

// The window's frame on a screen whose free area is `available`: the wanted
// size where it fits, else as much as there is, and the whole of it inside the
// area. With `centre` the window is put in the middle of the area.
QRect Fit_Window_Geometry(const QRect& wanted, const QRect& available, bool centre);

#endif
