// The file commands: New, Open, Save, Save As, opening a dropped file and the
// file dialogs of the exports.

#include "stroveleditor.h"

#include "componentitemwidget.h"
#include "componentwidget.h"
#include "dialogseam.h"
#include "messagebox.h"
#include "reportgroupwidget.h"
#include "reportwidget.h"
#include "ucchartwidget.h"
#include "variablewidget.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QList>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QUrl>

#include <vector>

namespace
{
const QString budget_extension = QStringLiteral(".strovel");
const QString budget_filter = QStringLiteral("Strovel files (*.strovel)");

QString Shown_Name(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The folder part of a path as the file dialogs return it ("/" on every platform);
// empty when the path names no folder, so that the caller keeps the one it has.
QString Directory_Of(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}
} // namespace

void TStrovelEditor::Connect_File_Commands()
{
    connect(new_action, &QAction::triggered, this, &TStrovelEditor::New);
    connect(open_action, &QAction::triggered, this, &TStrovelEditor::Open);
    connect(save_action, &QAction::triggered, this, &TStrovelEditor::Save);
    connect(save_as_action, &QAction::triggered, this, &TStrovelEditor::SaveAs);

    // The chart saves itself; the window remembers its folder and says where it went.
    if (TUcChartWidget* chart = report_page->findChild<TUcChartWidget*>())
    {
        connect(chart, &TUcChartWidget::Chart_Saved, this,
                [this](const QString& image_file)
                {
                    session.Set_Folder(TEditorSession::FOLDER_PNG, Directory_Of(image_file));
                    Update_Chart_Folder();
                    Show_Status(
                        QStringLiteral("Saved the chart to %1").arg(Shown_Name(image_file)));
                });
    }
    Update_Chart_Folder();
}

bool TStrovelEditor::Ask_Unsaved_Data()
{
    // an edit still open in a field is unsaved data too
    Commit_Pending_Edit();
    if (!Is_Modified())
        return true;
    message_box->Prepare_Question(
        QStringLiteral("Data Not Saved"),
        QStringLiteral("Current data will be lost.  Do you want to continue?"));
    return Dialog_Seam::Exec(*message_box) != QMessageBox::No;
}

bool TStrovelEditor::Save_Budget_As(const QString& name)
{
    if (!document.Save(name))
    {
        // the stack stays away from its clean state, so the close guard still
        // protects the changes
        Log_Failure(document.Last_Error());
        Show_Status(QStringLiteral("%1 was not saved (see the Log page)").arg(Shown_Name(name)));
        return false;
    }
    // a save in place, where the folder takes no new file, is worth knowing
    if (!document.Budget().Last_Note().isEmpty())
        Log_Message(document.Budget().Last_Note());
    file_name = name;
    // undoing from here on makes the budget differ from this file
    undo_stack.setClean();
    save_action->setEnabled(false);
    save_as_action->setEnabled(true);
    session.Add_Recent_File(name);
    Update_Recent_Menu();
    Show_File_State();
    Show_Status(QStringLiteral("Saved %1").arg(Shown_Name(name)));
    return true;
}

void TStrovelEditor::Reset_Report_Pages()
{
    report_page->Reset_Selection();
    report_page->Clear_Report();
    report_page->Set_Group_Names(QStringList());
}

void TStrovelEditor::Log_Failure(const QString& text)
{
    Append_Log(text);
    tab_widget->setCurrentIndex(PAGE_LOG);
}

void TStrovelEditor::Open_Budget_File(const QString& path)
{
    if (path.isEmpty())
        return;
    if (!Ask_Unsaved_Data())
        return;
    Clear_Log();

    // The document changes nothing unless the whole file reads, so on failure
    // the budget, the tree, every page and the undo steps stay as they were.
    if (!document.Load(path))
    {
        // the reason alone does not always say which file it was about
        Log_Failure(document.Last_Error());
        Log_Message(
            QStringLiteral("ERR:  Budget not opened: %1").arg(QDir::toNativeSeparators(path)));
        Show_Status(QStringLiteral("%1 was not opened (see the Log page)").arg(Shown_Name(path)));
        return;
    }

    file_name = path;
    Set_File_Directory(Directory_Of(path));

    // The report of the previous budget goes only now that there is a new one
    // to replace it; a refused file leaves the report and the groups standing.
    // The pages and the tree show the new document already.
    Reset_Report_Pages();
    Report_Groups_Changed();
    // the steps of the budget before are no steps of this one, and it is as
    // its file holds it (clear alone keeps a stack without steps unclean)
    undo_stack.clear();
    undo_stack.setClean();

    save_action->setEnabled(false);
    save_as_action->setEnabled(true);
    component_page->setEnabled(false);
    component_item_page->Show_No_Item();
    session.Add_Recent_File(path);
    Update_Recent_Menu();
    Show_File_State();
    Show_Status(QStringLiteral("Opened %1").arg(Shown_Name(path)));
}

void TStrovelEditor::New()
{
    if (!Ask_Unsaved_Data())
        return;
    Clear_Log();
    // no components and no groups; the variables page keeps what it shows
    document.Clear_Budget();
    Reset_Report_Pages();
    undo_stack.clear();
    undo_stack.setClean();

    // Untitled: a later Save asks for a name instead of writing over the file
    // that was open before.
    file_name.clear();
    save_action->setEnabled(false);
    save_as_action->setEnabled(false);
    component_page->setEnabled(false);
    component_item_page->Show_No_Item();
    Show_File_State();
}

void TStrovelEditor::Open()
{
    if (!Ask_Unsaved_Data())
        return;
    const QString path = Dialog_Seam::Open_File_Name(
        this, QStringLiteral("Enter the name of the file to open"), file_directory, budget_filter);
    if (path.isEmpty())
        return;
    Open_Budget_File(path);
}

void TStrovelEditor::Save()
{
    Commit_Pending_Edit();
    if (file_name.isEmpty())
    {
        SaveAs();
        return;
    }
    Save_Budget_As(file_name);
}

void TStrovelEditor::SaveAs()
{
    Commit_Pending_Edit();
    const QString name =
        Dialog_Seam::Save_File_Name(this, QStringLiteral("Enter the name of the file to save"),
                                    file_directory, budget_filter, budget_extension);
    if (name.isEmpty())
        return;
    Set_File_Directory(Directory_Of(name));
    Save_Budget_As(name);
}

QString TStrovelEditor::Ask_Export_File_Name(bool pdf)
{
    const TEditorSession::TFolderKind kind =
        pdf ? TEditorSession::FOLDER_PDF : TEditorSession::FOLDER_CSV;
    const QString name = Dialog_Seam::Save_File_Name(
        this,
        pdf ? QStringLiteral("Enter the name of the PDF to create")
            : QStringLiteral("Enter the name of the CSV to create"),
        Start_Folder(kind),
        pdf ? QStringLiteral("PDF Files (*.pdf)") : QStringLiteral("CSV files (*.csv)"),
        pdf ? QStringLiteral(".pdf") : QStringLiteral(".csv"));
    if (!name.isEmpty())
        session.Set_Folder(kind, Directory_Of(name));
    // what the last export did is no longer the news
    statusBar()->clearMessage();
    return name;
}

QString TStrovelEditor::Ask_Budget_Report_File_Name()
{
    // the extension chooses the format; the writer refuses any other
    const QString name = Dialog_Seam::Save_File_Name(
        this, QStringLiteral("Enter the name of the budget report to create"),
        Start_Folder(TEditorSession::FOLDER_PDF),
        QStringLiteral("PDF Files (*.pdf);;OpenDocument Text (*.odt)"));
    if (!name.isEmpty())
        session.Set_Folder(TEditorSession::FOLDER_PDF, Directory_Of(name));
    statusBar()->clearMessage();
    return name;
}

void TStrovelEditor::Show_Export_Status(int length_count, const QString& export_file)
{
    Show_Status(QStringLiteral("Exported %1 %2 to %3")
                    .arg(length_count)
                    .arg(length_count == 1 ? QStringLiteral("length") : QStringLiteral("lengths"),
                         Shown_Name(export_file)));
}

void TStrovelEditor::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TStrovelEditor::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1)
        return;
    event->acceptProposedAction();
    // a URL that is no local file gives an empty path, which opens nothing
    Open_Budget_File(urls.first().toLocalFile());
}
