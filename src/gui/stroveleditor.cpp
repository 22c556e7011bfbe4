// The frame of the main window: actions, tool bar, menus, tabs, the Log page
// and the close guard.

#include "stroveleditor.h"

#include "componentitemwidget.h"
#include "componentwidget.h"
#include "dialogseam.h"
#include "logline.h"
#include "messagebox.h"
#include "pagewidgets.h"
#include "reportgroupwidget.h"
#include "reportwidget.h"
#include "variablewidget.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QGridLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

#include <iterator>

namespace
{
// Builds one action as a child of parent, which then owns and deletes it. Text and object name are
// set in every case, while an empty shortcut, help text or icon path is skipped, leaving Qt's
// default. exit_action, for example, passes three empty strings and ends up with a name and a text
// only. object_name is read as Latin-1, so it must stay plain ASCII or Latin-1.
QAction* Make_Action(QWidget* parent, const char* object_name, const QString& text,
                     const QString& shortcut, const QString& whats_this, const QString& icon)
{
    QAction* action = new QAction(text, parent);
    action->setObjectName(QLatin1String(object_name));
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    if (!whats_this.isEmpty())
        action->setWhatsThis(whats_this);
    if (!icon.isEmpty())
        action->setIcon(QIcon(icon));
    return action;
}
} // namespace

// Builds the window in dependency order: central widget and Log page, then the actions, then the
// tool bar and menus that show them, then the connections, and last the pages and the tree. Child
// widgets belong to Qt's parent chain, so the raw pointers kept in members are never deleted by
// hand.
TStrovelEditor::TStrovelEditor(QWidget* parent, Qt::WindowFlags flags) : QMainWindow(parent, flags)
{
    // Courier New where it exists; the hint finds another fixed-pitch face
    // elsewhere, since the log's columns only line up in one.
    QFont log_font(QStringLiteral("Courier New"));
    log_font.setFixedPitch(true);
    log_font.setStyleHint(QFont::TypeWriter);
    QFont footer_font;
    footer_font.setPointSize(8);
    footer_font.setItalic(true);

    resize(1101, 801);
    // Without this the window would get no drag events, and dragEnterEvent and dropEvent would not
    // be reached.
    setAcceptDrops(true);
    file_directory = Default_Dialog_Folder();

    QWidget* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central_widget"));
    QGridLayout* central_grid = new QGridLayout(central);
    tab_widget = new QTabWidget(central);
    tab_widget->setObjectName(QStringLiteral("tab_widget"));

    // Created without a parent; addTab below hands it to the tab widget, which then owns it. The
    // same goes for log_page.
    components_container = new QWidget();
    components_container->setObjectName(QStringLiteral("components_container"));
    QGridLayout* components_grid = new QGridLayout(components_container);
    components_grid->setContentsMargins(0, 0, 0, 0);
    tab_widget->addTab(components_container, QStringLiteral("Budget Components"));

    log_page = new QPlainTextEdit();
    log_page->setObjectName(QStringLiteral("log_page"));
    log_page->setReadOnly(true);
    // A wrapped line would break the column grid. It is also why long lines need the horizontal
    // scroll bar that the log methods set back to 0.
    log_page->setLineWrapMode(QPlainTextEdit::NoWrap);
    log_page->setFont(log_font);
    // Read-only: an undo record of every appended line would only cost the
    // time and memory of large exports.
    log_page->document()->setUndoRedoEnabled(false);
    tab_widget->addTab(log_page, QStringLiteral("Log"));

    // The tabs span both grid columns; the footer and the logo share the row beneath, one column
    // each.
    central_grid->addWidget(tab_widget, 0, 0, 1, 2);
    footer_label = new QLabel(central);
    footer_label->setObjectName(QStringLiteral("footer_label"));
    footer_label->setFont(footer_font);
    footer_label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    central_grid->addWidget(footer_label, 1, 0);
    logo_label = new QLabel(central);
    logo_label->setObjectName(QStringLiteral("logo_label"));
    // Equal minimum and maximum fix the logo at 100 x 40, so the rest of the row's width goes to
    // the footer text.
    logo_label->setMinimumSize(100, 40);
    logo_label->setMaximumSize(100, 40);
    central_grid->addWidget(logo_label, 1, 1);
    setCentralWidget(central);

    // Must come before the tool bar and the menus: both add the action pointers, which are null
    // until this has run.
    Create_Actions();
    Create_Tool_Bar();
    Create_Menus();

    file_name.clear();
    tab_widget->setCurrentIndex(PAGE_COMPONENTS);
    // currentChanged is not connected yet at this point, so Tab_Selection_Changed does not run for
    // the first page and its check mark is set by hand.
    view_components_action->setChecked(true);
    remove_budget_item_action->setEnabled(false);
    add_budget_item_action->setEnabled(true);

    message_box = new TMessageBox(this);
    message_box->setObjectName(QStringLiteral("message_box"));
    logo_label->setPixmap(QPixmap(QStringLiteral(":/images/logo.png")));
    statusBar()->setObjectName(QStringLiteral("status_bar"));
    Show_File_State();
    footer_label->setText(QStringLiteral("Strovel Editor " STROVEL_VERSION
                                         " - uncertainty budgets for dimensional calibration"));

    connect(exit_action, &QAction::triggered, this, &TStrovelEditor::Exit);
    connect(view_log_action, &QAction::triggered, this, &TStrovelEditor::View_Log);
    connect(view_report_action, &QAction::triggered, this, &TStrovelEditor::View_Report);
    connect(view_groups_action, &QAction::triggered, this, &TStrovelEditor::View_Groups);
    connect(view_variables_action, &QAction::triggered, this, &TStrovelEditor::View_Variables);
    connect(view_components_action, &QAction::triggered, this, &TStrovelEditor::View_Budget_Data);
    connect(tab_widget, &QTabWidget::currentChanged, this, &TStrovelEditor::Tab_Selection_Changed);

    Create_Pages();
    Create_Budget_Tree();
    Connect_File_Commands();
    Connect_Report_Page();
}

// The body runs while the members and the child widgets still exist. Afterwards the members go in
// reverse order of declaration, so undo_stack goes before the document it points to, and the base
// class deletes the children last.
TStrovelEditor::~TStrovelEditor()
{
    // The pages outlive the budget: they are children, destroyed after the
    // members. A field that loses its focus on the way out must no longer reach
    // a relay of this window.
    Disconnect_Senders(this,
                       {tab_widget, budget_tree,
                        budget_tree ? budget_tree->itemDelegate() : nullptr, component_page,
                        component_item_page, variables_page, report_groups_page, report_page});
    // The stack empties itself when it goes, which nobody is to hear of any more.
    undo_stack.disconnect();
    // Drops every connection from the document's signals, so nothing it emits from here on can
    // call a slot of a window that is being taken down.
    document.disconnect();
}

// Creates the actions that the tool bar and the menus share, and ties Undo, Redo and Save to the
// undo stack's signals. Those signals report changes only, so the state that fits an empty, clean
// stack is set here by hand.
void TStrovelEditor::Create_Actions()
{
    new_action = Make_Action(
        this, "new_action", QStringLiteral("&New..."), QStringLiteral("Ctrl+N"),
        QStringLiteral("Create a new uncertainty budget"), QStringLiteral(":/actions/new.png"));
    open_action =
        Make_Action(this, "open_action", QStringLiteral("&Open..."), QStringLiteral("Ctrl+O"),
                    QStringLiteral("Open an existing uncertainty budget"),
                    QStringLiteral(":/actions/open.png"));
    save_action =
        Make_Action(this, "save_action", QStringLiteral("&Save"), QStringLiteral("Ctrl+S"),
                    QStringLiteral("Saves the current uncertainty budget"),
                    QStringLiteral(":/actions/save.png"));
    // Save stays off until Clean_State_Changed or Set_Modified turns it on with the first change.
    save_action->setEnabled(false);
    save_as_action = Make_Action(
        this, "save_as_action", QStringLiteral("&Save As"), QString(),
        QStringLiteral("Saves the current uncertainty budget with a different file name"),
        QStringLiteral(":/actions/save_as.png"));
    save_as_action->setEnabled(false);
    exit_action = Make_Action(this, "exit_action", QStringLiteral("Exit Program"), QString(),
                              QString(), QString());

    undo_action = Make_Action(this, "undo_action", QStringLiteral("Undo"), QString(),
                              QStringLiteral("Undo the last change of the budget"),
                              QStringLiteral(":/actions/undo.png"));
    // Takes the platform's own list of undo keys, which can hold more than one; Make_Action sets a
    // single key, hence the empty shortcut above.
    undo_action->setShortcuts(QKeySequence::Undo);
    redo_action = Make_Action(this, "redo_action", QStringLiteral("Redo"), QString(),
                              QStringLiteral("Redo the change last undone"),
                              QStringLiteral(":/actions/redo.png"));
    // Ctrl+Y and Ctrl+Shift+Z on every desktop, whichever the platform prefers
    QList<QKeySequence> redo_keys = QKeySequence::keyBindings(QKeySequence::Redo);
    for (const QKeySequence& key :
         {QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))})
    {
        // Adds a key only if the platform's list lacks it, and adds it at the end, so the
        // platform's preferred key stays first and is the one the menu shows. If the list already
        // holds Ctrl+Y, only Ctrl+Shift+Z is appended.
        if (!redo_keys.contains(key))
            redo_keys.append(key);
    }
    redo_action->setShortcuts(redo_keys);
    undo_action->setEnabled(false);
    redo_action->setEnabled(false);
    // The menu names the step: "Undo Rename Component". A step may name a
    // group, whose "&" would otherwise be taken for a shortcut mark.
    const auto step_text = [](const QString& text)
    {
        // Works on a copy, as replace changes the string in place. A step text with "R&D" becomes
        // "R&&D", which the menu shows as "R&D".
        QString escaped = text;
        return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    };
    connect(&undo_stack, &QUndoStack::undoTextChanged, undo_action,
            [this, step_text](const QString& text)
            {
                // The text is empty when there is nothing to undo, and the plain word comes back.
                undo_action->setText(text.isEmpty()
                                         ? QStringLiteral("Undo")
                                         : QStringLiteral("Undo %1").arg(step_text(text)));
            });
    connect(&undo_stack, &QUndoStack::redoTextChanged, redo_action,
            [this, step_text](const QString& text)
            {
                redo_action->setText(text.isEmpty()
                                         ? QStringLiteral("Redo")
                                         : QStringLiteral("Redo %1").arg(step_text(text)));
            });
    // The stack alone decides whether Undo and Redo are available; no other code here has to keep
    // the two actions up to date.
    connect(&undo_stack, &QUndoStack::canUndoChanged, undo_action, &QAction::setEnabled);
    connect(&undo_stack, &QUndoStack::canRedoChanged, redo_action, &QAction::setEnabled);
    connect(undo_action, &QAction::triggered, this, &TStrovelEditor::Undo);
    connect(redo_action, &QAction::triggered, this, &TStrovelEditor::Redo);
    // cleanChanged fires when the stack leaves or regains its saved state, by an edit, an undo, a
    // redo or a save, so each of these reaches Save and the title by the same path.
    connect(&undo_stack, &QUndoStack::cleanChanged, this, &TStrovelEditor::Clean_State_Changed);

    add_budget_item_action =
        Make_Action(this, "add_budget_item_action", QStringLiteral("Add Budget Item"), QString(),
                    QString(), QStringLiteral(":/gui/add.png"));
    remove_budget_item_action =
        Make_Action(this, "remove_budget_item_action", QStringLiteral("Remove Budget Item"),
                    QString(), QString(), QStringLiteral(":/gui/remove.png"));
    remove_budget_item_action->setEnabled(false);

    view_components_action = Make_Action(
        this, "view_components_action", QStringLiteral("Budget &Components"),
        QStringLiteral("Alt+C"), QStringLiteral("Display the page for uncertainty components"),
        QStringLiteral(":/actions/components.png"));
    view_variables_action = Make_Action(this, "view_variables_action", QStringLiteral("&Variables"),
                                        QStringLiteral("Alt+V"),
                                        QStringLiteral("Display the page for report variables"),
                                        QStringLiteral(":/actions/variables.png"));
    view_groups_action =
        Make_Action(this, "view_groups_action", QStringLiteral("&Groups"), QStringLiteral("Alt+G"),
                    QStringLiteral("Display the page for the report groups"),
                    QStringLiteral(":/actions/group.png"));
    view_report_action = Make_Action(
        this, "view_report_action", QStringLiteral("&Report"), QStringLiteral("Alt+R"),
        QStringLiteral("Display the page for the report"), QStringLiteral(":/actions/report.png"));
    view_log_action =
        Make_Action(this, "view_log_action", QStringLiteral("&Log"), QStringLiteral("Alt+L"),
                    QStringLiteral("Display the log page"), QStringLiteral(":/actions/log.png"));
    // The views are checkable but not in a QActionGroup, so Qt does not keep them exclusive.
    // Check_View_Action does that, and a new view must be added to its array as well.
    for (QAction* view : {view_components_action, view_variables_action, view_groups_action,
                          view_report_action, view_log_action})
        view->setCheckable(true);
}

// Adds the same QAction objects that the menus use, so a change of text, enabled state or check
// mark shows in both places at once.
void TStrovelEditor::Create_Tool_Bar()
{
    QToolBar* tool_bar = new QToolBar(this);
    tool_bar->setObjectName(QStringLiteral("tool_bar"));
    tool_bar->setOrientation(Qt::Horizontal);
    tool_bar->setIconSize(QSize(32, 32));
    tool_bar->addAction(new_action);
    tool_bar->addSeparator();
    tool_bar->addAction(open_action);
    tool_bar->addAction(save_action);
    tool_bar->addAction(save_as_action);
    tool_bar->addSeparator();
    tool_bar->addAction(undo_action);
    tool_bar->addAction(redo_action);
    tool_bar->addSeparator();
    tool_bar->addAction(view_components_action);
    tool_bar->addAction(view_variables_action);
    tool_bar->addAction(view_groups_action);
    tool_bar->addAction(view_report_action);
    tool_bar->addAction(view_log_action);
    addToolBar(tool_bar);
}

// Needs the actions of Create_Actions. setMenuBar at the end makes this bar the window's own.
void TStrovelEditor::Create_Menus()
{
    QMenuBar* menu_bar = new QMenuBar(this);
    menu_bar->setObjectName(QStringLiteral("menu_bar"));

    QMenu* file_menu = menu_bar->addMenu(QStringLiteral("File"));
    file_menu->setObjectName(QStringLiteral("file_menu"));
    file_menu->addAction(new_action);
    file_menu->addSeparator();
    recent_menu = file_menu->addMenu(QStringLiteral("Open &Recent"));
    recent_menu->setObjectName(QStringLiteral("recent_menu"));
    // The submenu's entry in the File menu is an action separate from the menu itself, so it gets
    // its own object name.
    recent_menu->menuAction()->setObjectName(QStringLiteral("recent_menu_action"));
    // Called only once recent_menu is set, since the pointer is null before.
    Update_Recent_Menu();
    file_menu->addSeparator();
    file_menu->addAction(save_action);
    file_menu->addAction(save_as_action);
    file_menu->addSeparator();
    file_menu->addAction(exit_action);

    QMenu* edit_menu = menu_bar->addMenu(QStringLiteral("Edit"));
    edit_menu->setObjectName(QStringLiteral("edit_menu"));
    edit_menu->addAction(undo_action);
    edit_menu->addAction(redo_action);
    edit_menu->addSeparator();
    edit_menu->addAction(add_budget_item_action);
    edit_menu->addAction(remove_budget_item_action);
    edit_menu->addSeparator();

    QMenu* view_menu = menu_bar->addMenu(QStringLiteral("View"));
    view_menu->setObjectName(QStringLiteral("view_menu"));
    view_menu->addAction(view_components_action);
    view_menu->addAction(view_variables_action);
    view_menu->addAction(view_groups_action);
    view_menu->addAction(view_report_action);
    view_menu->addAction(view_log_action);

    setMenuBar(menu_bar);
}

// Hands on eight columns every time, those not given as empty strings; Log_Columns takes a list of
// any length. Both end in Append_Log, so a batch collects lines from either.
void TStrovelEditor::Log_Message(const QString& c1, const QString& c2, const QString& c3,
                                 const QString& c4, const QString& c5, const QString& c6,
                                 const QString& c7, const QString& c8)
{
    Append_Log(Format_Log_Line({c1, c2, c3, c4, c5, c6, c7, c8}));
}

void TStrovelEditor::Log_Columns(const QStringList& columns)
{
    Append_Log(Format_Log_Line(columns));
}

void TStrovelEditor::Append_Log(const QString& paragraph)
{
    // With a batch open the line is only queued, and the page does not show it until the outermost
    // batch ends. Since every single line passes through here, the order of writing is kept.
    if (log_batch_depth > 0)
    {
        pending_log.append(paragraph);
        return;
    }
    log_page->appendPlainText(paragraph);
    // Appending follows the cursor to the end of a long line; the columns are
    // read from the left.
    log_page->horizontalScrollBar()->setValue(0);
}

void TStrovelEditor::Clear_Log()
{
    // Queued lines go too; otherwise the end of an open batch would bring back lines written
    // before the clearing. The batch itself stays open and collects what follows.
    pending_log.clear();
    log_page->clear();
}

void TStrovelEditor::Flush_Log()
{
    // An empty text passed to appendPlainText would still add a blank paragraph, so a batch that
    // logged nothing must stop here.
    if (pending_log.isEmpty())
        return;
    // one paragraph per line, exactly as appended one by one
    const QString lines = pending_log.join(QLatin1Char('\n'));
    pending_log.clear();
    log_page->appendPlainText(lines);
    log_page->horizontalScrollBar()->setValue(0);
}

// Counts the open batches, so that they can nest. The owner must not be null and must outlive the
// batch, since the destructor uses it again.
TStrovelEditor::TLogBatch::TLogBatch(TStrovelEditor* owner) : editor(owner)
{
    ++editor->log_batch_depth;
}

TStrovelEditor::TLogBatch::~TLogBatch()
{
    // Only the outermost batch writes. With two nested batches the depth goes 1, 2, then 1 when
    // the inner one ends, with the lines still queued, and 0 when the outer one ends, which
    // flushes them. As this is a destructor, it also happens on an early return or an exception.
    if (--editor->log_batch_depth == 0)
        editor->Flush_Log();
}

// For changes that undoing cannot take back to the saved state. resetClean emits cleanChanged only
// if the stack was clean until now; the lines after it set the actions and the title in either
// case, and Budget_Changed renews the report in view.
void TStrovelEditor::Set_Modified()
{
    undo_stack.resetClean();
    save_action->setEnabled(true);
    save_as_action->setEnabled(true);
    Show_File_State();
    Budget_Changed();
}

void TStrovelEditor::Clean_State_Changed(bool clean)
{
    // Save follows the state both ways, while Save As is only ever switched on here: a budget just
    // saved can still be written under another name.
    save_action->setEnabled(!clean);
    if (!clean)
        save_as_action->setEnabled(true);
    // the title marks unsaved changes where it carries the [*] placeholder
    if (windowTitle().contains(QLatin1String("[*]")))
        setWindowModified(!clean);
}

// Clearing the focus makes the field finish its edit, and the page's change then becomes a step on
// the undo stack. Callers rely on this having happened before they look at the stack. With no
// focused widget there is no open edit to finish.
void TStrovelEditor::Commit_Pending_Edit()
{
    QWidget* focused = QApplication::focusWidget();
    if (!focused)
        return;
    // A page not created yet is null and is skipped. The casts give the list one common element
    // type, which the loop over a braced list needs.
    for (QWidget* page :
         {static_cast<QWidget*>(component_page), static_cast<QWidget*>(component_item_page),
          static_cast<QWidget*>(variables_page)})
    {
        if (page && page->isAncestorOf(focused))
        {
            // leaving the field finishes its edit, as a click elsewhere would
            focused->clearFocus();
            return;
        }
    }
}

void TStrovelEditor::Undo()
{
    Commit_Pending_Edit();
    undo_stack.undo();
}

// If finishing the open edit adds a step, the stack discards the steps that could be redone, as
// with any new change, and redo then has nothing to do.
void TStrovelEditor::Redo()
{
    Commit_Pending_Edit();
    undo_stack.redo();
}

// Runs for a click on a tab as well as for a page chosen by Show_Page, as both arrive through
// currentChanged. This keeps the check marks right whichever way the page was changed.
void TStrovelEditor::Tab_Selection_Changed(int index)
{
    Check_View_Action(index);
    // The report is refreshed each time its tab comes into view. The pointer is tested because the
    // signal is connected before the pages are created.
    if (index == PAGE_REPORT && report_page)
        report_page->Refresh();
    // The lines are read from their first column; a page left scrolled
    // sideways would show their ends only.
    if (index == PAGE_LOG)
        log_page->horizontalScrollBar()->setValue(0);
}

void TStrovelEditor::Exit()
{
    // Goes through close() rather than quitting the application, so that closeEvent can still ask
    // about unsaved data.
    close();
}

void TStrovelEditor::View_Budget_Data()
{
    Show_Page(PAGE_COMPONENTS);
}

void TStrovelEditor::View_Variables()
{
    Show_Page(PAGE_VARIABLES);
}

void TStrovelEditor::View_Groups()
{
    Show_Page(PAGE_GROUPS);
}

void TStrovelEditor::View_Report()
{
    Show_Page(PAGE_REPORT);
}

void TStrovelEditor::View_Log()
{
    Show_Page(PAGE_LOG);
}

// Changing the index emits currentChanged, and Tab_Selection_Changed then sets the check marks.
void TStrovelEditor::Show_Page(int index)
{
    // Choosing the view of the page already shown changes no tab, so no
    // currentChanged restores the check mark that the trigger just toggled off.
    if (tab_widget->currentIndex() == index)
        Check_View_Action(index);
    else
        tab_widget->setCurrentIndex(index);
}

void TStrovelEditor::Check_View_Action(int index)
{
    // A view's position in this array is the tab index of its page, so the order here must match
    // the order of the tabs.
    QAction* const views[] = {view_components_action, view_variables_action, view_groups_action,
                              view_report_action, view_log_action};
    const int count = static_cast<int>(std::size(views));
    // QTabWidget reports -1 when no tab is current; the marks are then left as they are.
    if (index < 0 || index >= count)
        return;
    // Checks one view and clears the others: index 3 checks view_report_action and unchecks the
    // other four. setChecked emits toggled but not triggered, so no View slot is called in turn.
    for (int page = 0; page < count; ++page)
        views[page]->setChecked(page == index);
}

void TStrovelEditor::closeEvent(QCloseEvent* event)
{
    // Must come before Is_Modified: an edit still open in a field is not on the stack yet, and the
    // window would close without asking about it.
    Commit_Pending_Edit();
    if (Is_Modified())
    {
        message_box->Prepare_Question(
            QStringLiteral("Data Not Saved"),
            QStringLiteral("Current data will be lost.  Are you sure you want to close?"));
        if (Dialog_Seam::Exec(*message_box) == QMessageBox::No)
        {
            // An ignored close event leaves the window open, and nothing of the session has been
            // saved by then.
            event->ignore();
            return;
        }
    }
    // Reached only when the window really closes, while it still has its final place and size.
    session.Save_Window(*this);
    event->accept();
}
