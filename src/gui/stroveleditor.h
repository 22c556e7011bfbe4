#ifndef STROVEL_STROVELEDITOR_H
#define STROVEL_STROVELEDITOR_H

#include "budgetdocument.h"
#include "budgettreenodes.h"
#include "budgetundostack.h"
#include "editorpage.h"
#include "editorsession.h"
#include "exportdata.h"
#include "reportworkflow.h"
#include "strovel.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>

class QAction;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TComponentItemWidget;
class TComponentWidget;
class TMessageBox;
class TReportGroupWidget;
class TReportWidget;
class TVariableWidget;
struct TEditLocation;

// The editor's single main window. It owns the budget document and its undo
// stack: every edit on the tree and the pages is a step on that stack, and the
// tree and the pages show the document again after every change, whoever made
// it. Its implementation is split by concern:
//   stroveleditor.cpp          the frame: actions, menus, tool bar, tabs, Log
//                              page, close guard, Undo and Redo
//   stroveleditor_pages.cpp    the pages, and the relays of the variables and
//                              report groups pages
//   stroveleditor_tree.cpp     the budget tree and its commands
//   stroveleditor_refresh.cpp  the tree and the components tab shown again
//                              after every change of the document
//   stroveleditor_relays.cpp   the relays of the component and component item
//                              pages
//   stroveleditor_files.cpp    the file commands, dropped files and the file
//                              dialogs of the exports
//   stroveleditor_session.cpp  what is kept between runs (recent files,
//                              folders, window placement), the title and the
//                              status bar
//   stroveleditor_report.cpp   the report and export commands
// with budgettreenodes.h (the tree's nodes) and editorsession.h (the settings
// kept between runs) as units of their own.
class TStrovelEditor : public QMainWindow
{
    Q_OBJECT

public:
    explicit TStrovelEditor(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~TStrovelEditor() override;

    // Appends one line to the Log page, the columns on a 20-character grid.
    void Log_Message(const QString& c1, const QString& c2 = QString(),
                     const QString& c3 = QString(), const QString& c4 = QString(),
                     const QString& c5 = QString(), const QString& c6 = QString(),
                     const QString& c7 = QString(), const QString& c8 = QString());
    // The same for a line given as a list of columns, as the model's log sink delivers it.
    void Log_Columns(const QStringList& columns);

    // The budget now differs from its file: Save and Save As become available,
    // and no undo makes it unmodified again until it is saved.
    void Set_Modified();
    // The budget differs from its file: the undo stack is away from its saved state.
    bool Is_Modified() const { return !undo_stack.isClean(); }

    // The budget as it stands (for tests and the file commands).
    const TBudget& Budget() const { return document.Budget(); }
    // Everything the file holds, and the one way to change it.
    TBudgetDocument& Document() { return document; }
    TBudgetUndoStack& Undo_Stack() { return undo_stack; }
    // the data of the last export, which its file was written from
    const TExportData& Export_Data() const { return export_data; }
    QString File_Name() const { return file_name; }
    QString File_Directory() const { return file_directory; }

    // Reads a budget file; used by Open and by dropping a file on the window.
    void Open_Budget_File(const QString& path);

    // What the program does at start, in this order: Restore_Session before
    // the window is shown (recent files, dialog folders, the window's place,
    // fitted to the screen), Open_Files with the files named on the command
    // line once it is shown. Without Restore_Session the window keeps
    // everything in memory and touches no settings.
    void Restore_Session();
    // Each file is opened as Open opens it, with its unsaved-data question.
    void Open_Files(const QStringList& paths);
    // Opens a file of the recent list; one that is gone is reported and dropped.
    void Open_Recent_File(const QString& path);
    QStringList Recent_Files() const { return session.Recent_Files(); }

    // Says for a few seconds in the status bar what a command did or why it refused.
    void Show_Status(const QString& text);

public slots:
    void BudgetTree_Selection_Changed();
    void Tab_Selection_Changed(int index);
    void BudgetTree_Rename_Item(QWidget* editor);
    void BudgetTree_Add_Item();
    void BudgetTree_Remove_Item();
    void Component_Identifier_Selected(QString identifier_name);
    void Component_Add_Identifier(QString name);
    void Component_Rename_Identifier(QString old_name, QString new_name);
    void Component_Remove_Identifiers(QStringList names);
    void Component_Data_Changed();
    void Component_Item_Data_Changed();
    void Variable_Data_Chanaged();
    void Report_Groups_Changed();
    // Undo and Redo of the Edit menu: an edit still open in a field is
    // finished first, so that it is the step undone.
    void Undo();
    void Redo();
    void Update_Report_View(QString group_name);
    void Generate_Export_Report(QString group_name);
    void Generate_Budget_Report(QString group_name);
    void New();
    void Open();
    void Save();
    void SaveAs();
    void Exit();
    void View_Budget_Data();
    void View_Variables();
    void View_Groups();
    void View_Report();
    void View_Log();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // frame (stroveleditor.cpp)
    void Create_Actions();
    void Create_Tool_Bar();
    void Create_Menus();
    void Show_Page(int index);
    void Check_View_Action(int index);
    void Append_Log(const QString& paragraph); // one paragraph on the Log page
    void Clear_Log();
    // Save's state and the title's mark follow the undo stack's clean state.
    void Clean_State_Changed(bool clean);
    // Finishes an edit still open in a field of the pages, as leaving it would.
    void Commit_Pending_Edit();

    // Collects the Log page's lines while it lives and appends them in one go:
    // a report of a large budget writes thousands of lines, and laying each out
    // on its own costs more than the calculation.
    class TLogBatch
    {
    public:
        explicit TLogBatch(TStrovelEditor* owner);
        ~TLogBatch();
        TLogBatch(const TLogBatch&) = delete;
        TLogBatch& operator=(const TLogBatch&) = delete;

    private:
        TStrovelEditor* editor;
    };
    void Flush_Log();

    // page assembly (stroveleditor_pages.cpp)
    void Create_Pages();
    // undo and redo show again the page and the records the step changed
    void Show_Location(const TEditLocation& location);

    // budget tree (stroveleditor_tree.cpp)
    void Create_Budget_Tree();
    void Rebuild_Budget_Tree();
    void Select_Budget_Node(const QString& component_name, const QString& item_name);
    void Show_Component(const TComponent& component);
    // The cases of a single selected node; the first two are false, showing
    // nothing, when the node's record is not in the budget.
    bool Select_Component_Node(const QTreeWidgetItem* node);
    bool Select_Item_Node(const QTreeWidgetItem* node);
    void Select_No_Record();
    // The component becomes the current one, with no item or identifier yet.
    void Show_Component_Records(const QString& component_name, int component_id);
    // the item's fields on the item page, its expression for the current identifier
    void Show_Item(const TComponentItem& item);
    // the item's fields but its expression
    void Show_Item_Fields(const TComponentItem& item);

    // refresh from the document (stroveleditor_refresh.cpp)
    void Connect_Document();
    void Document_Reset();
    // Brings the tree's nodes in line with the budget, keeping the nodes that
    // stay (and their selection and any open editor).
    void Sync_Budget_Tree();
    void Refresh_Shown_Records();
    void Refresh_Identifiers(const QString& component_name);
    // where an edit on the components page is made: the selection
    TEditLocation Current_Location() const;
    // Shows on the item page the expression that applies for the current identifier.
    void Show_Item_Expression();
    // Lets go of current names whose records are no longer in the budget.
    void Keep_Names_Valid();

    // file commands (stroveleditor_files.cpp)
    void Connect_File_Commands();
    bool Ask_Unsaved_Data();
    bool Save_Budget_As(const QString& name);
    void Reset_Report_Pages();
    void Log_Failure(const QString& text);
    // the export file asked for with the folder and extension of its kind; empty when cancelled
    QString Ask_Export_File_Name(bool pdf);
    // the budget report's file, .pdf or .odt; empty when cancelled
    QString Ask_Budget_Report_File_Name();
    void Show_Export_Status(int length_count, const QString& export_file);

    // session (stroveleditor_session.cpp)
    void Update_Recent_Menu();
    void Show_File_State(); // the title names the file and shows the modified state
    QString Start_Folder(TEditorSession::TFolderKind kind) const;
    void Set_File_Directory(const QString& folder);
    void Update_Chart_Folder();
    void Fit_To_Screen(bool centre);

    // report and export (stroveleditor_report.cpp)
    void Connect_Report_Page();
    // the request of a report or an export of the group: the document with
    // the choices of the report shown
    TReportRequest Report_Request(const QString& group_name) const;
    // The budget, its variables or its groups changed: the report in view is
    // made anew.
    void Budget_Changed();

    TEditorSession session;
    QMenu* recent_menu = nullptr;

    QTabWidget* tab_widget = nullptr;
    QWidget* components_container = nullptr;
    QPlainTextEdit* log_page = nullptr;
    QLabel* footer_label = nullptr;
    QLabel* logo_label = nullptr;
    TMessageBox* message_box = nullptr;

    QAction* new_action = nullptr;
    QAction* open_action = nullptr;
    QAction* save_action = nullptr;
    QAction* save_as_action = nullptr;
    QAction* exit_action = nullptr;
    QAction* undo_action = nullptr;
    QAction* redo_action = nullptr;
    QAction* add_budget_item_action = nullptr;
    QAction* remove_budget_item_action = nullptr;
    QAction* view_components_action = nullptr;
    QAction* view_variables_action = nullptr;
    QAction* view_groups_action = nullptr;
    QAction* view_report_action = nullptr;
    QAction* view_log_action = nullptr;

    QString file_name;
    QString file_directory;
    QStringList pending_log; // lines of an open log batch
    int log_batch_depth = 0;

    // Everything the file holds; changed only through the undo stack.
    TBudgetDocument document;
    TBudgetUndoStack undo_stack{&document};
    // the last report or export, logging to the Log page
    TReportWorkflow workflow{document.Calculation_Budget()};
    TExportData export_data;
    bool report_refresh_pending = false;

    QTreeWidget* budget_tree = nullptr;
    QToolButton* add_button = nullptr;
    QToolButton* remove_button = nullptr;
    TComponentWidget* component_page = nullptr;
    TComponentItemWidget* component_item_page = nullptr;
    TVariableWidget* variables_page = nullptr;
    TReportGroupWidget* report_groups_page = nullptr;
    TReportWidget* report_page = nullptr;

    QString current_component;
    QString current_identifier;
    // the identifier shown before the last one was let go, which a removal of
    // identifiers on the component page lets go just before it reports them
    QString previous_identifier;
    QString current_item;
    QString default_identifier_label;
    Budget_Tree::TNodeLevel selected_level = Budget_Tree::NODE_NONE;
};

#endif
