// What the window keeps between runs (recent files, the folders of its file
// dialogs, its place on the screen), its title and its status bar.

#include "stroveleditor.h"

#include "reportwidget.h"
#include "ucchartwidget.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>

namespace
{
const QString program_title = QStringLiteral("Strovel Editor - Version " STROVEL_VERSION);
// long enough to be read, short enough not to be taken for the state of things
const int status_timeout_ms = 6000;

// A "&" in a file name would be taken for a shortcut mark in a menu.
QString Menu_Text(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}
} // namespace

void TStrovelEditor::Show_Status(const QString& text)
{
    statusBar()->showMessage(text, status_timeout_ms);
}

void TStrovelEditor::Show_File_State()
{
    QString shown =
        file_name.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(file_name).fileName();
    // the title's modified mark is "[*]"; one in the name itself is shown as it stands
    shown.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowFilePath(file_name);
    setWindowTitle(shown + QStringLiteral("[*] - ") + program_title);
    setWindowModified(Is_Modified());
}

void TStrovelEditor::Restore_Session()
{
    session.Use_Stored_Settings();
    if (!session.Settings_Error().isEmpty())
    {
        Log_Failure(session.Settings_Error());
        Show_Status(session.Settings_Status());
    }
    const QString budget_folder = session.Folder(TEditorSession::FOLDER_BUDGET);
    if (!budget_folder.isEmpty())
        file_directory = budget_folder;
    Update_Chart_Folder();
    Update_Recent_Menu();
    report_page->Set_Letter_Paper(session.Letter_Paper());
    const bool restored = session.Restore_Window(*this);
    Fit_To_Screen(!restored);
}

void TStrovelEditor::Fit_To_Screen(bool centre)
{
    const QScreen* shown_on = screen();
    if (!shown_on)
        return;
    const QRect fitted = Fit_Window_Geometry(geometry(), shown_on->availableGeometry(), centre);
    if (fitted != geometry())
        setGeometry(fitted);
}

void TStrovelEditor::Open_Files(const QStringList& paths)
{
    for (const QString& path : paths)
    {
        if (!path.isEmpty())
            Open_Budget_File(QFileInfo(path).absoluteFilePath());
    }
}

void TStrovelEditor::Open_Recent_File(const QString& path)
{
    if (!QFileInfo(path).isFile())
    {
        session.Remove_Recent_File(path);
        Update_Recent_Menu();
        Log_Failure(QStringLiteral("ERR:  Recent file not found, removed from the list: %1")
                        .arg(QDir::toNativeSeparators(path)));
        Show_Status(QStringLiteral("%1 was not found and is no longer listed")
                        .arg(QFileInfo(path).fileName()));
        return;
    }
    Open_Budget_File(path);
}

void TStrovelEditor::Update_Recent_Menu()
{
    recent_menu->clear();
    const QStringList files = session.Recent_Files();
    QStringList names;
    for (const QString& path : files)
        names.append(QFileInfo(path).fileName());

    for (int index = 0; index < files.size(); ++index)
    {
        const QString& path = files.at(index);
        QString text = names.at(index);
        // two budgets of one name in different folders are told apart by their folder
        if (names.count(text) > 1)
            text += QStringLiteral("  (%1)").arg(
                QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
        QAction* action =
            recent_menu->addAction(QStringLiteral("&%1 ").arg(index + 1) + Menu_Text(text));
        action->setObjectName(QStringLiteral("recent_file_%1").arg(index + 1));
        action->setData(path);
        action->setStatusTip(QDir::toNativeSeparators(path));
        connect(action, &QAction::triggered, this, [this, path]() { Open_Recent_File(path); });
    }
    if (!files.isEmpty())
    {
        recent_menu->addSeparator();
        QAction* clear = recent_menu->addAction(QStringLiteral("&Clear Recent Files"));
        clear->setObjectName(QStringLiteral("clear_recent_action"));
        connect(clear, &QAction::triggered, this,
                [this]()
                {
                    session.Clear_Recent_Files();
                    Update_Recent_Menu();
                });
    }
    recent_menu->setEnabled(!files.isEmpty());
}

QString TStrovelEditor::Start_Folder(TEditorSession::TFolderKind kind) const
{
    const QString folder = kind == TEditorSession::FOLDER_BUDGET ? QString() : session.Folder(kind);
    // an export goes beside the budget until the user picks a folder for it
    return folder.isEmpty() ? file_directory : folder;
}

void TStrovelEditor::Set_File_Directory(const QString& folder)
{
    if (folder.isEmpty())
        return;
    file_directory = folder;
    session.Set_Folder(TEditorSession::FOLDER_BUDGET, folder);
    Update_Chart_Folder();
}

void TStrovelEditor::Update_Chart_Folder()
{
    if (TUcChartWidget* chart = report_page ? report_page->findChild<TUcChartWidget*>() : nullptr)
        chart->Set_Save_Directory(Start_Folder(TEditorSession::FOLDER_PNG));
}
