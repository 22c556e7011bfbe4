/*
 * Drives a real TStrovelEditor window and checks its start state, actions, tabs, log, close
 * question, stored placement and the messages for refused names. Qt Test calls init() and
 * cleanup() around every data row, so each row gets a new window and no state passes from one to
 * the next. Widgets are looked up by object name, which makes those names part of what is tested.
 * Dialogs are answered from a queue that has to be filled before the action that opens them, and
 * cleanup() fails a test that leaves an answer unused. The settings path is redirected once,
 * before the first window is built.
 */
#include "dialogseam.h"
#include "editorsession.h"
#include "seamanswers.h"
#include "stroveleditor.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

// Qt Test runs the private slots as test functions; one whose name ends in _data fills the table
// for the function of the same name without the ending, and the columns are fetched there by name
// and type.
class TestMainFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void startState();
    void actionTable_data();
    void actionTable();
    void toolBarAndMenus();
    void viewActionSelectsTab_data();
    void viewActionSelectsTab();
    void tabBarChecksViewAction_data();
    void tabBarChecksViewAction();
    void viewActionOfCurrentTabStaysChecked();
    void logMessageAppendsLines();
    void setModifiedEnablesSaving();
    void closeWithoutChangesAsksNothing();
    void closeGuard_data();
    void closeGuard();
    void ctrlSReachesSave();
    void titleShowsTheModifiedState();
    void logPageOpensAtColumn0_data();
    void logPageOpensAtColumn0();
    void fitWindowGeometry_data();
    void fitWindowGeometry();
    void windowPlacementKeptBetweenRuns();
    void withoutRestoreNoSettingsAreWritten();
    void refusedNamesAreExplained_data();
    void refusedNamesAreExplained();
    void refusedRenamesAreExplained();
    void refusedPageNamesAreExplained_data();
    void refusedPageNamesAreExplained();

private:
    // Gives null for an unknown name. Most callers use the result at once, so a renamed action
    // shows up as a crash of the test and not as a failed check.
    QAction* Action(const char* name) const;
    QTabWidget* Tabs() const;

    // Holds a window from init() to cleanup() and is null outside them. A test may put a second
    // window in its place to play another run of the program.
    std::unique_ptr<TStrovelEditor> editor;
    // the settings of this test run, never the user's
    QTemporaryDir settings_folder;
};

namespace
{
// The order is that of the tabs: tabBarChecksViewAction_data() uses the tab number as the index,
// so entry 4 has to be the action of the Log tab.
const char* const view_actions[] = {"view_components_action", "view_variables_action",
                                    "view_groups_action", "view_report_action", "view_log_action"};

// Names of a widget's actions in order, separators as "-".
QStringList Action_Names(const QWidget* widget)
{
    QStringList names;
    const QList<QAction*> actions = widget->actions();
    for (const QAction* action : actions)
        names << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    return names;
}

// Returns all checked view actions instead of the first one, so that comparing with a list of one
// name proves both that this action is checked and that the other four are not.
QStringList Checked_View_Actions(const TStrovelEditor& editor)
{
    QStringList checked;
    for (const char* name : view_actions)
    {
        const QAction* action = editor.findChild<QAction*>(QLatin1String(name));
        if (action && action->isChecked())
            checked << QLatin1String(name);
    }
    return checked;
}
} // namespace

void TestMainFrame::initTestCase()
{
    QVERIFY(settings_folder.isValid());
    // Test mode makes QStandardPaths answer with locations set apart for tests.
    QStandardPaths::setTestModeEnabled(true);
    // QSettings objects that exist already keep their old path, so this has to run before a window
    // or a test creates one.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_folder.path());
}

void TestMainFrame::cleanupTestCase()
{
    // Test mode must end first: the location asked for below would otherwise still be the one for
    // tests, and the settings path would be put back to the wrong folder.
    QStandardPaths::setTestModeEnabled(false);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

void TestMainFrame::init()
{
    // cleanup() returns at its failed comparison before it reaches its own Clear_Queue(), so
    // answers left by such a test are dropped here.
    Dialog_Seam::Clear_Queue();
    editor = std::make_unique<TStrovelEditor>();
    // Until the pages are assembled into the window, stand-ins hold tabs 1 to 3
    // so that the view actions meet the final tab order.
    QTabWidget* tabs = Tabs();
    QVERIFY(tabs);
    // A window with two tabs has Budget Components at 0 and the Log at 1. Inserting at 1, 2 and 3
    // in this order pushes the Log to 4; a window that brings more tabs is left as it is.
    if (tabs->count() == 2)
    {
        tabs->insertTab(1, new QWidget(), QStringLiteral("Variables"));
        tabs->insertTab(2, new QWidget(), QStringLiteral("Report Groups"));
        tabs->insertTab(3, new QWidget(), QStringLiteral("Report"));
    }
}

void TestMainFrame::cleanup()
{
    // The window goes first, so the count below is taken when nothing can use up an answer any
    // more. One still pending means that an expected dialog was not opened.
    editor.reset();
    QCOMPARE(Dialog_Seam::Pending_Answers(), 0);
    Dialog_Seam::Clear_Queue();
}

QAction* TestMainFrame::Action(const char* name) const
{
    return editor->findChild<QAction*>(QLatin1String(name));
}

QTabWidget* TestMainFrame::Tabs() const
{
    return editor->findChild<QTabWidget*>(QStringLiteral("tab_widget"));
}

void TestMainFrame::startState()
{
    // windowTitle() returns the raw text with Qt's placeholder [*]; the mark for unsaved changes
    // replaces it just in the title that is displayed.
    QCOMPARE(editor->windowTitle(),
             QStringLiteral("Untitled[*] - Strovel Editor - Version " STROVEL_VERSION));
    QVERIFY(!editor->isWindowModified());
    QVERIFY(editor->windowFilePath().isEmpty());
    QCOMPARE(editor->statusBar()->objectName(), QStringLiteral("status_bar"));
    QCOMPARE(editor->size(), QSize(1101, 801));
    QVERIFY(editor->acceptDrops());
    QVERIFY(!editor->Is_Modified());

    QTabWidget* tabs = Tabs();
    const QStringList texts = {QStringLiteral("Budget Components"), QStringLiteral("Variables"),
                               QStringLiteral("Report Groups"), QStringLiteral("Report"),
                               QStringLiteral("Log")};
    // The count is compared first, so that the loop does not ask for the text of a tab that is not
    // there.
    QCOMPARE(tabs->count(), texts.size());
    for (int index = 0; index < texts.size(); ++index)
        QCOMPARE(tabs->tabText(index), texts.at(index));
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(Checked_View_Actions(*editor), QStringList{QStringLiteral("view_components_action")});

    QPlainTextEdit* log = editor->findChild<QPlainTextEdit*>(QStringLiteral("log_page"));
    QVERIFY(log);
    // The editor found by name has to be the page of tab 4 itself, not a child of it.
    QCOMPARE(tabs->widget(4), log);
    QVERIFY(log->isReadOnly());
    QCOMPARE(log->lineWrapMode(), QPlainTextEdit::NoWrap);
    // The log lines up its columns by padding with spaces, which works only if all characters have
    // the same width.
    QVERIFY(log->font().fixedPitch());
    QVERIFY(log->toPlainText().isEmpty());

    QLabel* logo = editor->findChild<QLabel*>(QStringLiteral("logo_label"));
    QVERIFY(logo);
    // Qt::ReturnByValue selects the overload that returns a pixmap object, which is null if the
    // label has none.
    QVERIFY(!logo->pixmap(Qt::ReturnByValue).isNull());
    // Equal minimum and maximum sizes fix the logo at 100 x 40, whatever the layout would give it.
    QCOMPARE(logo->minimumSize(), QSize(100, 40));
    QCOMPARE(logo->maximumSize(), QSize(100, 40));
    QLabel* footer = editor->findChild<QLabel*>(QStringLiteral("footer_label"));
    QVERIFY(footer);
    QVERIFY(!footer->text().isEmpty());
    QVERIFY(footer->font().italic());
}

// The enabled column describes a window in which nothing was changed yet: saving and removing an
// item are off. setModifiedEnablesSaving() covers the change of the two save actions.
void TestMainFrame::actionTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<QString>("whats_this");
    QTest::addColumn<bool>("has_icon");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("enabled");

    // Stands for an action without a shortcut or without a help text.
    const QString none;
    QTest::newRow("new") << "new_action"
                         << "&New..."
                         << "Ctrl+N"
                         << "Create a new uncertainty budget" << true << false << true;
    QTest::newRow("open") << "open_action"
                          << "&Open..."
                          << "Ctrl+O"
                          << "Open an existing uncertainty budget" << true << false << true;
    QTest::newRow("save") << "save_action"
                          << "&Save"
                          << "Ctrl+S"
                          << "Saves the current uncertainty budget" << true << false << false;
    QTest::newRow("save as") << "save_as_action"
                             << "&Save As" << none
                             << "Saves the current uncertainty budget with a different file name"
                             << true << false << false;
    QTest::newRow("exit") << "exit_action"
                          << "Exit Program" << none << none << false << false << true;
    QTest::newRow("add item") << "add_budget_item_action"
                              << "Add Budget Item" << none << none << true << false << true;
    QTest::newRow("remove item") << "remove_budget_item_action"
                                 << "Remove Budget Item" << none << none << true << false << false;
    QTest::newRow("components") << "view_components_action"
                                << "Budget &Components"
                                << "Alt+C"
                                << "Display the page for uncertainty components" << true << true
                                << true;
    QTest::newRow("variables") << "view_variables_action"
                               << "&Variables"
                               << "Alt+V"
                               << "Display the page for report variables" << true << true << true;
    QTest::newRow("groups") << "view_groups_action"
                            << "&Groups"
                            << "Alt+G"
                            << "Display the page for the report groups" << true << true << true;
    QTest::newRow("report") << "view_report_action"
                            << "&Report"
                            << "Alt+R"
                            << "Display the page for the report" << true << true << true;
    QTest::newRow("log") << "view_log_action"
                         << "&Log"
                         << "Alt+L"
                         << "Display the log page" << true << true << true;
}

void TestMainFrame::actionTable()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, shortcut);
    QFETCH(QString, whats_this);
    QFETCH(bool, has_icon);
    QFETCH(bool, checkable);
    QFETCH(bool, enabled);

    QAction* action = editor->findChild<QAction*>(name);
    QVERIFY(action);
    // The window has to own the action itself; findChild() searches all levels and would also find
    // one that belongs to a menu or a tool bar.
    QCOMPARE(action->parent(), editor.get());
    QCOMPARE(action->text(), text);
    // Comparing key sequences instead of their text makes the check independent of how a shortcut
    // is spelled, and no shortcut compares equal to an empty sequence.
    QCOMPARE(action->shortcut(), QKeySequence(shortcut));
    QCOMPARE(action->whatsThis(), whats_this);
    // The icon must come from the compiled resources, not just be requested.
    QCOMPARE(!action->icon().pixmap(32, 32).isNull(), has_icon);
    QCOMPARE(action->isCheckable(), checkable);
    QCOMPARE(action->isEnabled(), enabled);
}

void TestMainFrame::toolBarAndMenus()
{
    QToolBar* tool_bar = editor->findChild<QToolBar*>(QStringLiteral("tool_bar"));
    QVERIFY(tool_bar);
    QCOMPARE(tool_bar->iconSize(), QSize(32, 32));
    QCOMPARE(tool_bar->orientation(), Qt::Horizontal);
    // The comparison covers the order and the separators too, so a new tool bar action has to be
    // entered here at its place.
    QCOMPARE(Action_Names(tool_bar),
             QStringList({"new_action", "-", "open_action", "save_action", "save_as_action", "-",
                          "undo_action", "redo_action", "-", "view_components_action",
                          "view_variables_action", "view_groups_action", "view_report_action",
                          "view_log_action"}));

    QMenuBar* menu_bar = editor->menuBar();
    QCOMPARE(menu_bar->objectName(), QStringLiteral("menu_bar"));
    QStringList menu_titles;
    const QList<QAction*> menus = menu_bar->actions();
    for (const QAction* menu : menus)
        menu_titles << menu->text();
    // The macro returns on a mismatch, so menus.at(0) to menus.at(2) below are in range once this
    // has passed.
    QCOMPARE(menu_titles, QStringList({"File", "Edit", "View"}));

    // A submenu appears in its parent as an action; recent_menu_action is that entry, while
    // recent_menu, looked up below, is the menu behind it.
    QCOMPARE(Action_Names(menus.at(0)->menu()),
             QStringList({"new_action", "-", "recent_menu_action", "-", "save_action",
                          "save_as_action", "-", "exit_action"}));
    // nothing opened yet: the recent files are there, but empty
    QMenu* recent = editor->findChild<QMenu*>(QStringLiteral("recent_menu"));
    QVERIFY(recent);
    QVERIFY(!recent->isEnabled());
    QVERIFY(recent->actions().isEmpty());
    QCOMPARE(Action_Names(menus.at(1)->menu()),
             QStringList({"undo_action", "redo_action", "-", "add_budget_item_action",
                          "remove_budget_item_action", "-"}));
    QCOMPARE(Action_Names(menus.at(2)->menu()),
             QStringList({"view_components_action", "view_variables_action", "view_groups_action",
                          "view_report_action", "view_log_action"}));
}

// The row back to components starts at tab 4, because a new window shows tab 0 already and
// triggering the action there would not move anything.
void TestMainFrame::viewActionSelectsTab_data()
{
    QTest::addColumn<int>("start_tab");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("tab");

    QTest::newRow("variables") << 0 << "view_variables_action" << 1;
    QTest::newRow("groups") << 0 << "view_groups_action" << 2;
    QTest::newRow("report") << 0 << "view_report_action" << 3;
    QTest::newRow("log") << 0 << "view_log_action" << 4;
    QTest::newRow("back to components") << 4 << "view_components_action" << 0;
    QTest::newRow("log to report") << 4 << "view_report_action" << 3;
}

void TestMainFrame::viewActionSelectsTab()
{
    QFETCH(int, start_tab);
    QFETCH(QString, action);
    QFETCH(int, tab);

    // The start tab is set directly on the tab widget, so the action under test is triggered once
    // and from a known page.
    Tabs()->setCurrentIndex(start_tab);
    editor->findChild<QAction*>(action)->trigger();
    QCOMPARE(Tabs()->currentIndex(), tab);
    QCOMPARE(Checked_View_Actions(*editor), QStringList{action});
}

void TestMainFrame::tabBarChecksViewAction_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("action");

    // The bound has to match the length of view_actions, which is indexed with the same number.
    for (int tab = 0; tab < 5; ++tab)
        QTest::addRow("tab %d", tab) << tab << QString::fromLatin1(view_actions[tab]);
}

void TestMainFrame::tabBarChecksViewAction()
{
    QFETCH(int, tab);
    QFETCH(QString, action);

    // Leave from a different tab each time, so every row is a real change.
    Tabs()->setCurrentIndex(tab == 2 ? 1 : 2);
    Tabs()->setCurrentIndex(tab);
    QCOMPARE(Checked_View_Actions(*editor), QStringList{action});
}

void TestMainFrame::viewActionOfCurrentTabStaysChecked()
{
    // Triggering a checkable action toggles it; choosing the page already
    // shown must not leave every view action unchecked.
    QAction* components = Action("view_components_action");
    components->trigger();
    QCOMPARE(Tabs()->currentIndex(), 0);
    QCOMPARE(Checked_View_Actions(*editor), QStringList{QStringLiteral("view_components_action")});

    // The first trigger changes the page, the second meets the page already shown; so the rule is
    // checked for a page other than the one at start, too.
    Action("view_log_action")->trigger();
    Action("view_log_action")->trigger();
    QCOMPARE(Tabs()->currentIndex(), 4);
    QCOMPARE(Checked_View_Actions(*editor), QStringList{QStringLiteral("view_log_action")});
}

void TestMainFrame::logMessageAppendsLines()
{
    editor->Log_Message(QStringLiteral("abc"));
    // Columns are 20 characters wide and a long text is not cut. The 25 letters run 5 into the
    // second column, so "x" is padded to 15 and the line still ends at 40.
    editor->Log_Message(QString(25, QLatin1Char('a')), QStringLiteral("x"));
    // The empty middle column takes no room: the number starts at 20, right after the padded first
    // text, and not at 40.
    editor->Log_Columns({QStringLiteral("ERR:  Bad"), QString(), QStringLiteral("1.000000")});

    QPlainTextEdit* log = editor->findChild<QPlainTextEdit*>(QStringLiteral("log_page"));
    const QStringList lines = log->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QStringLiteral("abc").leftJustified(20));
    QCOMPARE(lines.at(1),
             QString(QString(25, QLatin1Char('a')) + QStringLiteral("x").leftJustified(15)));
    QCOMPARE(lines.at(2), QString(QStringLiteral("ERR:  Bad").leftJustified(20) +
                                  QStringLiteral("1.000000").leftJustified(20)));
    // Writing to the log does not change the page the user is looking at.
    QCOMPARE(Tabs()->currentIndex(), 0);
}

void TestMainFrame::setModifiedEnablesSaving()
{
    editor->Set_Modified();
    QVERIFY(editor->Is_Modified());
    QVERIFY(Action("save_action")->isEnabled());
    QVERIFY(Action("save_as_action")->isEnabled());
    // A second change keeps the state as it is.
    editor->Set_Modified();
    QVERIFY(Action("save_action")->isEnabled());
}

void TestMainFrame::closeWithoutChangesAsksNothing()
{
    // The window is shown first, as a hidden one would pass the check of isVisible() below without
    // having been closed.
    editor->show();
    QVERIFY(editor->close());
    QVERIFY(!editor->isVisible());
}

// The close button and the exit action run through the same guard, so both are tested with both
// answers. Only No keeps the window open.
void TestMainFrame::closeGuard_data()
{
    QTest::addColumn<bool>("through_exit");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");

    QTest::newRow("close button, No") << false << int(QMessageBox::No) << false;
    QTest::newRow("close button, Yes") << false << int(QMessageBox::Yes) << true;
    QTest::newRow("Exit, No") << true << int(QMessageBox::No) << false;
    QTest::newRow("Exit, Yes") << true << int(QMessageBox::Yes) << true;
    // A box dismissed some other way is not a refusal.
    QTest::newRow("close button, no button") << false << int(QMessageBox::NoButton) << true;
}

void TestMainFrame::closeGuard()
{
    QFETCH(bool, through_exit);
    QFETCH(int, answer);
    QFETCH(bool, closed);

    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    editor->Set_Modified();
    editor->Log_Message(QStringLiteral("kept"));

    // An earlier question may have left a detailed text; this one must not show it.
    QMessageBox* box = editor->findChild<QMessageBox*>(QStringLiteral("message_box"));
    QVERIFY(box);
    box->setDetailedText(QStringLiteral("left over"));

    // Takes copies of what the box shows while it is open. The checks follow after the close,
    // because QCOMPARE and QVERIFY leave their function with a plain return, which a lambda that
    // returns the answer does not allow.
    struct
    {
        QString heading, message, detail;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton default_button = QMessageBox::NoButton;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    } asked;
    // The lambda must be queued before the close, which asks it in the middle of the call. It
    // writes to asked by reference, and the cast holds because the dialog asked here is a message
    // box.
    Dialog_Seam::Queue_Answer(
        [&asked, answer](QDialog& dialog)
        {
            QMessageBox& question = static_cast<QMessageBox&>(dialog);
            asked.heading = question.text();
            asked.message = question.informativeText();
            asked.detail = question.detailedText();
            asked.buttons = question.standardButtons();
            // defaultButton() gives a button object; standardButton() turns it back into the enum
            // value that can be compared.
            asked.default_button = question.standardButton(question.defaultButton());
            asked.icon = question.icon();
            return answer;
        });

    if (through_exit)
        Action("exit_action")->trigger();
    else
        editor->close();

    QCOMPARE(Dialog_Seam::Pending_Answers(), 0);
    // The angle brackets are part of the search: the wording has to fill a whole markup element,
    // while the markup around it may change.
    QVERIFY(asked.heading.contains(QStringLiteral(">Data Not Saved<")));
    QVERIFY(asked.message.contains(
        QStringLiteral(">Current data will be lost.  Are you sure you want to close?<")));
    // The text "left over" set above must be gone by the time the question is shown.
    QVERIFY(asked.detail.isEmpty());
    QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(asked.default_button, QMessageBox::No);
    QCOMPARE(asked.icon, QMessageBox::Question);

    // With Yes or with no button the window is hidden, with No it stays; the checks below hold for
    // all these rows.
    QCOMPARE(editor->isVisible(), !closed);
    // Nothing is saved or discarded on the way.
    QVERIFY(editor->Is_Modified());
    QVERIFY(Action("save_action")->isEnabled());
    QPlainTextEdit* log = editor->findChild<QPlainTextEdit*>(QStringLiteral("log_page"));
    QCOMPARE(log->toPlainText(), QStringLiteral("kept").leftJustified(20));
}

void TestMainFrame::ctrlSReachesSave()
{
    editor->show();
    editor->activateWindow();
    // Shortcuts are matched against the active window, so a key sent earlier could be lost and the
    // first check would then pass for the wrong reason.
    QVERIFY(QTest::qWaitForWindowActive(editor.get()));

    QAction* save = Action("save_action");
    // The spy counts from here to the end of the test, so the count of 1 further down also covers
    // the key press made while the action was disabled.
    QSignalSpy triggered(save, &QAction::triggered);

    // Disabled at start, so the shortcut must not reach it yet.
    QTest::keyClick(editor.get(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(triggered.count(), 0);

    // A budget without a file name is saved through Save As: cancel its dialog.
    editor->Set_Modified();
    // The null name plays a cancelled file dialog. It has to be queued before the key press,
    // because the dialog is opened while the key is handled.
    Dialog_Seam::Queue_File_Name(QString());
    QTest::keyClick(editor.get(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(triggered.count(), 1);
    QCOMPARE(Dialog_Seam::Pending_File_Names(), 0);
    QCOMPARE(Dialog_Seam::Last_File_Request().caption,
             QStringLiteral("Enter the name of the file to save"));

    // Save As has no shortcut in the action table, so adding Shift must not reach it.
    QSignalSpy save_as(Action("save_as_action"), &QAction::triggered);
    QTest::keyClick(editor.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(save_as.count(), 0);
}

void TestMainFrame::titleShowsTheModifiedState()
{
    QVERIFY(!editor->isWindowModified());
    editor->Set_Modified();
    QVERIFY(editor->isWindowModified());
    // The text of the title stays the same; the modified flag of the window is what changes.
    QCOMPARE(editor->windowTitle(),
             QStringLiteral("Untitled[*] - Strovel Editor - Version " STROVEL_VERSION));
}

void TestMainFrame::logPageOpensAtColumn0_data()
{
    QTest::addColumn<bool>("log_shown");
    QTest::addColumn<bool>("user_scrolled");

    QTest::newRow("written while another page is shown") << false << false;
    QTest::newRow("written while the Log page is shown") << true << false;
    QTest::newRow("scrolled sideways, left and opened again") << false << true;
}

void TestMainFrame::logPageOpensAtColumn0()
{
    QFETCH(bool, log_shown);
    QFETCH(bool, user_scrolled);

    // Small enough that the lines of more than 300 characters written below do not fit, which
    // gives the log a horizontal range to scroll.
    editor->resize(700, 500);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    QPlainTextEdit* log = editor->findChild<QPlainTextEdit*>(QStringLiteral("log_page"));
    QScrollBar* sideways = log->horizontalScrollBar();
    if (log_shown)
        Tabs()->setCurrentIndex(4);

    for (int line = 0; line < 40; ++line)
        editor->Log_Message(QStringLiteral("ERR:  long"),
                            QString(300, QLatin1Char('x')) + QString::number(line));
    if (user_scrolled)
    {
        // The page must be shown and laid out before its scroll bar has a range, hence the event
        // processing. Moving to the end and then to the maximum makes sure that there is an offset
        // to undo, and going back to tab 0 makes the next opening a real page change.
        Tabs()->setCurrentIndex(4);
        QCoreApplication::processEvents();
        log->moveCursor(QTextCursor::End);
        log->ensureCursorVisible();
        sideways->setValue(sideways->maximum());
        QVERIFY(sideways->value() > 0);
        Tabs()->setCurrentIndex(0);
    }

    // In the row with the Log page shown this changes nothing, as tab 4 is current already; there
    // the writing itself must leave the view at column 0.
    Tabs()->setCurrentIndex(4);
    QCoreApplication::processEvents();
    // the lines are wider than the page, so it could be scrolled sideways
    QVERIFY(sideways->maximum() > 0);
    QCOMPARE(sideways->value(), 0);
}

// The rows are worked out by hand. A size is cut to the available area, and the position is then
// centred or, without centring, moved just as far as needed.
void TestMainFrame::fitWindowGeometry_data()
{
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<bool>("centre");
    QTest::addColumn<QRect>("fitted");

    const QRect large(0, 0, 1600, 1000);
    // Half of the free room goes to each side, rounded down: (1600 - 1101) / 2 = 249 and (1000 -
    // 801) / 2 = 99.
    QTest::newRow("fits, centred")
        << QRect(0, 0, 1101, 801) << large << true << QRect(249, 99, 1101, 801);
    QTest::newRow("fits, kept where it is")
        << QRect(40, 60, 1101, 801) << large << false << QRect(40, 60, 1101, 801);
    // 1024 x 768 less a panel of 32 at the top
    QTest::newRow("too large for a small screen")
        << QRect(0, 0, 1101, 801) << QRect(0, 32, 1024, 736) << true << QRect(0, 32, 1024, 736);
    // The two directions are handled apart: the width is cut to 1000 and starts at 0, while the
    // height of 801 is kept and centred at (900 - 801) / 2 = 49.
    QTest::newRow("too wide only")
        << QRect(0, 0, 1101, 801) << QRect(0, 0, 1000, 900) << true << QRect(0, 49, 1000, 801);
    // The right and lower edges decide here: 1600 - 1101 = 499 and 1000 - 801 = 199.
    QTest::newRow("partly off the screen is moved in")
        << QRect(900, 500, 1101, 801) << large << false << QRect(499, 199, 1101, 801);
    QTest::newRow("a second screen to the right")
        << QRect(0, 0, 1101, 801) << QRect(1920, 0, 1024, 768) << true << QRect(1920, 0, 1024, 768);
    // The left edge moves from 100 to 1920, where the screen begins; the top of 10 lies inside
    // already and stays.
    QTest::newRow("left of a second screen is moved in")
        << QRect(100, 10, 800, 600) << QRect(1920, 0, 1024, 768) << false
        << QRect(1920, 10, 800, 600);
    QTest::newRow("no screen leaves it alone")
        << QRect(5, 5, 1101, 801) << QRect() << true << QRect(5, 5, 1101, 801);
}

void TestMainFrame::fitWindowGeometry()
{
    QFETCH(QRect, wanted);
    QFETCH(QRect, available);
    QFETCH(bool, centre);
    QFETCH(QRect, fitted);

    // The function works on plain rectangles, so screens of any size can be tested without having
    // them.
    QCOMPARE(::Fit_Window_Geometry(wanted, available, centre), fitted);
}

void TestMainFrame::windowPlacementKeptBetweenRuns()
{
    // This temporary object writes its change out when it is destroyed at the end of the
    // statement, before the new window is built. Placement stored by an earlier test would spoil
    // the first check.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("strovel"),
              QStringLiteral("stroveleditor"))
        .clear();
    editor = std::make_unique<TStrovelEditor>();
    editor->Restore_Session();
    // nothing stored yet: the window is fitted into the screen it opens on
    const QRect available = editor->screen()->availableGeometry();
    QVERIFY(available.contains(editor->geometry()));

    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    // neither the first size nor the smallest; the offscreen screen is smaller
    // than the window can be, so only the size is compared
    const QSize placed = editor->minimumSizeHint() + QSize(4, 0);
    editor->resize(placed);
    // The report page has to be shown and laid out before its splitter has a height to divide.
    Tabs()->setCurrentIndex(3);
    QCoreApplication::processEvents();
    QSplitter* splitter = editor->findChild<QSplitter*>(QStringLiteral("report_splitter"));
    QVERIFY(splitter);
    // the charts pushed out of the way
    splitter->setSizes({splitter->height(), 0});
    // Qt fits the requested sizes to the room there is, so the sizes actually taken are read back
    // and compared later, not the ones asked for.
    const QList<int> sizes = splitter->sizes();
    QCOMPARE(sizes.at(1), 0);
    // The window has to be closed before the next one is built, so that the second
    // Restore_Session() finds the placement of this run.
    QVERIFY(editor->close());

    editor = std::make_unique<TStrovelEditor>();
    editor->Restore_Session();
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    QCOMPARE(editor->size(), placed);
    // As before, the page is opened first, because the splitter has its final sizes only after the
    // layout.
    Tabs()->setCurrentIndex(3);
    QCoreApplication::processEvents();
    QCOMPARE(editor->findChild<QSplitter*>(QStringLiteral("report_splitter"))->sizes(), sizes);
}

// init() does not call Restore_Session(), and a window without that call must not store its
// placement on closing; otherwise the other tests would leave settings behind.
void TestMainFrame::withoutRestoreNoSettingsAreWritten()
{
    QSettings stored(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("strovel"),
                     QStringLiteral("stroveleditor"));
    stored.clear();
    // Writes the cleared state out before the window closes; the second sync() reads in whatever
    // was stored since then.
    stored.sync();
    editor->show();
    QVERIFY(editor->close());
    stored.sync();
    QVERIFY(stored.allKeys().isEmpty());
}

void TestMainFrame::refusedNamesAreExplained_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("status");

    QTest::newRow("duplicate") << "Probe"
                               << "Not added: a component named \"Probe\" exists already";
    QTest::newRow("blank") << "   "
                           << "Not added: a name cannot be blank";
}

void TestMainFrame::refusedNamesAreExplained()
{
    QFETCH(QString, name);
    QFETCH(QString, status);

    QTreeWidget* tree = editor->findChild<QTreeWidget*>(QStringLiteral("budget_tree"));
    QVERIFY(tree);
    tree->setCurrentItem(tree->topLevelItem(0));
    Seam_Answers::Name(QStringLiteral("Probe"));
    Action("add_budget_item_action")->trigger();
    // The duplicate row depends on this first component; if it were not added, the second attempt
    // would be no duplicate.
    QCOMPARE(editor->Budget().Component_Count(), 1);

    // Selected again because adding a component may move the selection, and the next one has to be
    // added from the same place.
    tree->setCurrentItem(tree->topLevelItem(0));
    Seam_Answers::Name(name);
    Action("add_budget_item_action")->trigger();
    QCOMPARE(editor->Budget().Component_Count(), 1);
    QCOMPARE(editor->statusBar()->currentMessage(), status);
}

void TestMainFrame::refusedRenamesAreExplained()
{
    QTreeWidget* tree = editor->findChild<QTreeWidget*>(QStringLiteral("budget_tree"));
    // Two components are needed, so that renaming one of them can collide with the other.
    for (const QString& name : {QStringLiteral("Probe"), QStringLiteral("Plate")})
    {
        tree->setCurrentItem(tree->topLevelItem(0));
        Seam_Answers::Name(name);
        Action("add_budget_item_action")->trigger();
    }
    // The components lie below the top level item, hence the recursive search; value(0) gives null
    // if nothing matches, where at(0) would stop the program.
    QTreeWidgetItem* plate = tree->findItems(QStringLiteral("Plate"), Qt::MatchRecursive).value(0);
    QVERIFY(plate);

    // the tree has taken the typed text when the window hears of the edit
    plate->setText(0, QStringLiteral("Probe"));
    // The window gets no item here, so it has to find the edited one itself and put its old name
    // back.
    editor->BudgetTree_Rename_Item(nullptr);
    QCOMPARE(plate->text(0), QStringLiteral("Plate"));
    QCOMPARE(editor->statusBar()->currentMessage(),
             QStringLiteral("Not renamed: \"Probe\" is taken already"));

    plate->setText(0, QStringLiteral("  "));
    editor->BudgetTree_Rename_Item(nullptr);
    QCOMPARE(plate->text(0), QStringLiteral("Plate"));
    QCOMPARE(editor->statusBar()->currentMessage(),
             QStringLiteral("Not renamed: a name cannot be blank"));
    // The budget must still hold both names in their order, not just the tree. The extra
    // parentheses keep the macro from splitting its arguments at the comma in the braces.
    QCOMPARE(editor->Budget().Component_Names(),
             (QStringList{QStringLiteral("Probe"), QStringLiteral("Plate")}));
}

// Both pages refuse a blank name in the same words; the other rows differ, as variables are
// compared without regard to letter case and with reserved names as well.
void TestMainFrame::refusedPageNamesAreExplained_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("status");

    QTest::newRow("variable named like a reserved one")
        << "variables_page"
        << "ctem"
        << "Not added: the name \"ctem\" is used already (letter case aside)";
    QTest::newRow("blank variable") << "variables_page"
                                    << ""
                                    << "Not added: a name cannot be blank";
    QTest::newRow("second group of a name")
        << "report_groups_page"
        << "Gauges"
        << "Not added: a report group named \"Gauges\" exists already";
    QTest::newRow("blank group") << "report_groups_page"
                                 << ""
                                 << "Not added: a name cannot be blank";
}

void TestMainFrame::refusedPageNamesAreExplained()
{
    QFETCH(QString, page);
    QFETCH(QString, name);
    QFETCH(QString, status);

    QWidget* shown = editor->findChild<QWidget*>(page);
    QVERIFY(shown);
    // Searched from the page and not from the window, since both pages name their button
    // add_button.
    QToolButton* add = shown->findChild<QToolButton*>(QStringLiteral("add_button"));
    QVERIFY(add);
    Seam_Answers::Name(QStringLiteral("Gauges"));
    add->click(); // a first group of the name; a variable "Gauges" on the variables page
    Seam_Answers::Name(name);
    add->click();
    // The message is that of the second click, since the first name is new on either page.
    QCOMPARE(editor->statusBar()->currentMessage(), status);
}

// Supplies main(). The moc file has to be included below because the class with Q_OBJECT is
// defined in a source file and not in a header.
QTEST_MAIN(TestMainFrame)
#include "tst_mainframe.moc"
