// The file commands: New, Open, Save, Save As and opening a dropped file.

#include "stroveleditor.h"

#include "componentitemwidget.h"
#include "componentwidget.h"
#include "dialogseam.h"
#include "messagebox.h"
#include "reportgroupwidget.h"
#include "reportwidget.h"
#include "variablewidget.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QList>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QUrl>

#include <vector>

namespace
{
const QString budget_extension = QStringLiteral(".strovel");
const QString budget_filter = QStringLiteral("Strovel files (*.strovel)");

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
    return TDialogSeam::Exec(*message_box) != QMessageBox::No;
}

bool TStrovelEditor::Save_Budget_As(const QString& name)
{
    if (!document.Save(name))
    {
        // the stack stays away from its clean state, so the close guard still
        // protects the changes
        Log_Failure(document.Last_Error());
        return false;
    }
    file_name = name;
    // undoing from here on makes the budget differ from this file
    undo_stack.setClean();
    save_action->setEnabled(false);
    save_as_action->setEnabled(true);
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
        Log_Failure(document.Last_Error());
        return;
    }

    file_name = path;
    const QString directory = Directory_Of(path);
    if (!directory.isEmpty())
        file_directory = directory;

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
    component_item_page->setEnabled(false);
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

    // file_name stays: a later Save writes the new budget over the file that was open
    save_action->setEnabled(false);
    save_as_action->setEnabled(false);
    component_page->setEnabled(false);
    component_item_page->setEnabled(false);
}

void TStrovelEditor::Open()
{
    if (!Ask_Unsaved_Data())
        return;
    const QString path = TDialogSeam::Open_File_Name(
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
    QString name = TDialogSeam::Save_File_Name(
        this, QStringLiteral("Enter the name of the file to save"), file_directory, budget_filter);
    if (name.isEmpty())
        return;
    if (!name.endsWith(budget_extension, Qt::CaseInsensitive))
        name += budget_extension;
    const QString directory = Directory_Of(name);
    if (!directory.isEmpty())
        file_directory = directory;
    Save_Budget_As(name);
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
