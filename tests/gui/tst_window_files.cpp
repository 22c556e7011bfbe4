// The file commands of the main window, run through the real window with the
// dialogs answered through the seam.

#include "componentitemwidget.h"
#include "componentwidget.h"
#include "reportgroupwidget.h"
#include "reportwidget.h"
#include "seamanswers.h"
#include "stroveleditor.h"
#include "testsupport.h"
#include "ucchartwidget.h"
#include "variablewidget.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>

#include <memory>
#include <vector>

namespace
{

using Test_Support::Add_Item;
using Test_Support::Read_File;

// Compared word for word with the caption and filter the window hands to the file dialog, so a
// changed wording in the window has to be changed here as well. The question below is looked for
// inside the message text, so other text may stand around it.
const QString open_caption = QStringLiteral("Enter the name of the file to open");
const QString save_caption = QStringLiteral("Enter the name of the file to save");
const QString filter = QStringLiteral("Strovel files (*.strovel)");
const QString question = QStringLiteral("Current data will be lost.  Do you want to continue?");

// What a budget file holds besides the components.
struct TPagesData
{
    // Order counts: Names() keeps the order of the vector, and the tests compare the resulting
    // lists entry by entry.
    std::vector<TVariable> variables;
    std::vector<TReportGroup> groups;
    TUserInput input;
};

// A budget with the kinds of records a real one holds: a Sum and an
// Individual component, an identifier with a replacement expression, a user
// variable standing for a group item, two groups and a full user input.
void Build_Budget(TBudget& budget, TPagesData& pages, const QString& prefix)
{
    // The prefix tells two budgets apart. With "B" the components are "B Probe" and "B Plate", and
    // tests read Component_Name(0) to see which file is open, so the probe has to stay the first
    // one added.
    const QString probe = prefix % QStringLiteral(" Probe");
    const QString plate = prefix % QStringLiteral(" Plate");
    QVERIFY(budget.Add_Component(probe));
    Add_Item(budget, probe, QStringLiteral("Resolution"), QStringLiteral("Sr"),
             EXPRESSION_CONSTANT_LINEAR, DISTRIBUTION_RECTANGULAR, 0.5);

    QVERIFY(budget.Add_Component(plate));
    // This is a copy taken out of the budget. The changes below reach the budget through
    // Update_Component(), and the items are added to the plate after that.
    TComponent component = budget.Component(budget.Component_Index(plate));
    component.mode = MODE_INDIVIDUAL;
    component.length = 600.0;
    component.expansion_coefficient = 0.0065;
    component.export_equipment = true;
    budget.Update_Component(component);
    Add_Item(budget, plate, QStringLiteral("Flatness"), QStringLiteral("0.0012"),
             EXPRESSION_LENGTH_DEPENDENT_LINEAR, DISTRIBUTION_NORMAL, 0.5);
    Add_Item(budget, plate, QStringLiteral("Thermal"), QStringLiteral("CTEd*Tr"),
             EXPRESSION_LENGTH_DEPENDENT_LINEAR, DISTRIBUTION_U, 0.5);
    QVERIFY(budget.Add_Instance(plate, QStringLiteral("GP-17")));
    // The instance added just above is fetched at position 0, changed as a local copy and handed
    // back. Its length and expansion coefficient differ from those of the component (630.5 against
    // 600, 0.00625 against 0.0065), so a reader that mixed up the two levels would show in the
    // comparisons.
    const int plate_id = budget.Component_Index(plate);
    TComponentIdentifier identifier = budget.Instance(plate_id, 0);
    identifier.calibration_date = QStringLiteral("Jan 5 2009");
    identifier.calibration_due_date = QStringLiteral("Jan 5 2011");
    identifier.length = 630.5;
    identifier.expansion_coefficient = 0.00625;
    budget.Update_Instance(plate_id, identifier);
    // For GP-17 the flatness is 0.0009 instead of the 0.0012 of the item itself, which gives the
    // file a record that depends on both an item and an identifier.
    QVERIFY(budget.Set_Expression(plate, QStringLiteral("Flatness"), QStringLiteral("GP-17"),
                                  QStringLiteral("0.0009"), false));

    // With prefix "A" the first variable is described by "A Plate - Flatness", the component and
    // item names joined by a dash. The second has an empty description, so a variable that stands
    // for nothing has to survive the file too.
    pages.variables = {TVariable{QStringLiteral("Uplate"), plate % QStringLiteral(" - Flatness")},
                       TVariable{QStringLiteral("Spare"), QString()}};
    // Group_Item_Names() lists what the budget holds at this moment, so the groups can be filled
    // only after the components and items above are in place. The second group names the probe
    // alone, which keeps the two groups different.
    pages.groups = {TReportGroup{prefix % QStringLiteral(" all"), budget.Group_Item_Names()},
                    TReportGroup{prefix % QStringLiteral(" probe"), QStringList{probe}}};
    pages.input.machine_expansion_coefficient = 11.5;
    pages.input.machine_scale = 0.0001;
    pages.input.temperature_minimum = 19.5;
    pages.input.temperature_maximum = 20.75;
    pages.input.temperature_gradient = 0.25;
    pages.input.report_increment = 50.0;
    pages.input.report_end = 600.0;
}

// Creates the file or replaces its whole content. The result is false when the file cannot be
// opened or fewer bytes were taken than given, so callers wrap the call in QVERIFY.
bool Write_All(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Turns each variable into one line, such as "Uplate = A Plate - Flatness" or "Spare = " for an
// empty description. As a QStringList the variables can go through QCOMPARE, which reports where
// two lists differ.
QStringList Names(const std::vector<TVariable>& variables)
{
    QStringList names;
    for (const TVariable& variable : variables)
        names << variable.name % QStringLiteral(" = ") % variable.description;
    return names;
}

// Walks the tree depth first, a parent before its children, and appends to the lines already
// there. Two spaces stand for one level: the root has none, a component below it gives "  A Plate"
// and its item "    Flatness".
void Tree_Lines(const QTreeWidgetItem* node, int depth, QStringList* lines)
{
    *lines << QString(depth * 2, QLatin1Char(' ')) % node->text(0);
    for (int child = 0; child < node->childCount(); ++child)
        Tree_Lines(node->child(child), depth + 1, lines);
}

} // namespace

// Qt Test runs the private slots one after another, with init() and cleanup() around each run, so
// a test starts with a new window and an empty folder. The tests queue the answers to the dialogs
// first, trigger a command, then look at the window and the files. Where a command must not change
// anything, the state is taken before and after with State() and put through Compare_States().
class TestWindowFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void saveOnNewBudgetAsksForAName();
    // A slot ending in _data fills a table for the slot of the same name without the ending, which
    // then runs once for each row with its own init() and cleanup().
    void saveAsNaming_data();
    void saveAsNaming();
    void fileDirectoryFollowsTheLastFile();
    void saveThenOpenGivesBackTheBudget();
    void openQuestions_data();
    void openQuestions();
    void cancelledDialogsChangeNothing();
    void newKeepsTheVariablesPage();
    void newAnsweredNoChangesNothing();
    void failedReadChangesNothing_data();
    void failedReadChangesNothing();
    void failedSaveAsKeepsModified();
    void failedSaveKeepsModifiedAndCloseGuard();
    void dragEnterAcceptsUriLists();
    void drop_data();
    void drop();
    void dropOfAnotherKindOfFileReportsFailure();
    void theShippedExampleOpens();
    void titleNamesTheOpenFile();
    void commandLineFiles_data();
    void commandLineFiles();
    void commandLineFileWhileModifiedAsks();
    void failedReadNamesTheFile();
    void recentFilesFollowOpensAndSaves();
    void recentFileThatVanishedIsReportedAndRemoved();
    void sessionKeptBetweenRuns();
    void dialogsAddTheExtension_data();
    void dialogsAddTheExtension();
    void addedExtensionAsksBeforeReplacing_data();
    void addedExtensionAsksBeforeReplacing();

private:
    // The whole visible and stored state the file commands may touch.
    struct TState
    {
        std::vector<TComponent> components;
        // The budget tree as indented lines from Tree_Lines(), so names, nesting and order are
        // compared together.
        QStringList tree;
        QStringList variables;
        std::vector<TReportGroup> groups;
        TUserInput input;
        // All entries of the group chooser on the report page, in order, and below them the entry
        // chosen at that moment.
        QStringList report_groups;
        QString report_group;
        // Empty while the budget is untitled.
        QString file_name;
        bool modified = false;
        bool save = false;
        bool save_as = false;
        // Whether the two editing pages are enabled, not whether they are in front.
        bool component_page = false;
        bool component_item_page = false;
    };
    TState State() const;
    // A failed check leaves this helper, not the test that called it. The test is still marked as
    // failed but runs on, so later failures in the same test can be mere consequences.
    void Compare_States(const TState& actual, const TState& expected);

    // Names a place inside the folder of the current test; the file need not exist. Valid only
    // between init() and cleanup(), as the folder is made new for each run.
    QString Path(const QString& name) const { return dir->filePath(name); }
    // Writes a budget file as the program writes it, with its page data.
    void Write_Budget(const QString& path, const QString& prefix, TPagesData* pages = nullptr);
    // Opens through the Open command with no unsaved changes.
    void Open_File(const QString& path);
    // Finds the action by its object name in the window and runs its slots before returning, so
    // the answers to its dialogs must be queued beforehand.
    void Trigger(const char* action);
    // Drags the urls onto the window and drops them there, as a file manager does.
    void Drop_Urls(const QList<QUrl>& urls);

    // The object names here and in the functions below tie the tests to the window: findChild()
    // gives null for a name that is not there. The tests use page 3 for the report and expect page
    // 4 in front after a failure.
    QTabWidget* Tabs() const
    {
        return editor->findChild<QTabWidget*>(QStringLiteral("tab_widget"));
    }
    QString Log_Text() const
    {
        return editor->findChild<QPlainTextEdit*>(QStringLiteral("log_page"))->toPlainText();
    }
    TVariableWidget* Variables_Page() const
    {
        return editor->findChild<TVariableWidget*>(QStringLiteral("variables_page"));
    }
    TReportGroupWidget* Groups_Page() const
    {
        return editor->findChild<TReportGroupWidget*>(QStringLiteral("report_groups_page"));
    }

    QMenu* Recent_Menu() const { return editor->findChild<QMenu*>(QStringLiteral("recent_menu")); }
    // The full paths in the recent menu, newest first.
    QStringList Recent_Texts() const;
    QString Status() const { return editor->statusBar()->currentMessage(); }
    // Opens the shipped example and reports its group, so that the exports can run.
    void Report_Example();
    // Runs one kind of save dialog with the name queued: "budget", "csv", "pdf" or "png".
    void Save_Through(const QString& kind);

    // The folder is declared before the window, so if the members are destroyed without cleanup()
    // the window still goes first and its folder after it.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TStrovelEditor> editor;
    // the settings of this test run, never the user's
    QTemporaryDir settings_folder;
};

void TestWindowFiles::initTestCase()
{
    QVERIFY(settings_folder.isValid());
    // Runs once before the first init(), so even the first window is built with the test
    // locations. From here on QStandardPaths answers with folders set apart for tests.
    QStandardPaths::setTestModeEnabled(true);
    // The path counts for QSettings objects made after this call, so it has to be set before a
    // window exists.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_folder.path());
}

void TestWindowFiles::cleanupTestCase()
{
    // Test mode has to be switched off first. writableLocation() below would otherwise return the
    // test folder, and that would be set as the path for the user's settings.
    QStandardPaths::setTestModeEnabled(false);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

void TestWindowFiles::init()
{
    // Needed although cleanup() clears the queue too: a failed check in cleanup() returns before
    // its own call, and answers left by one test would then be given to the questions of the next.
    Dialog_Seam::Clear_Queue();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    editor = std::make_unique<TStrovelEditor>();
}

void TestWindowFiles::cleanup()
{
    // a test that ends with answers left over asked fewer questions than it meant to
    QCOMPARE(Dialog_Seam::Pending_Answers(), 0);
    QCOMPARE(Dialog_Seam::Pending_File_Names(), 0);
    Dialog_Seam::Clear_Queue();
    // The window goes before the folder that holds its open file.
    editor.reset();
    dir.reset();
}

// Collects copies, not references, so a state taken before a command is not changed by it. Reading
// has no side effects on the window, which lets a test call it at any step between commands.
TestWindowFiles::TState TestWindowFiles::State() const
{
    TState state;
    // The budget belongs to the window and changes with the next command; the loop copies its
    // components out by value.
    const TBudget& budget = editor->Budget();
    for (int index = 0; index < budget.Component_Count(); ++index)
        state.components.push_back(budget.Component(index));
    QTreeWidget* tree = editor->findChild<QTreeWidget*>(QStringLiteral("budget_tree"));
    for (int node = 0; node < tree->topLevelItemCount(); ++node)
        Tree_Lines(tree->topLevelItem(node), 0, &state.tree);
    state.variables = Names(Variables_Page()->User_Variables());
    state.groups = Groups_Page()->Groups();
    state.input = Variables_Page()->User_Input();
    QComboBox* chooser = editor->findChild<QComboBox*>(QStringLiteral("group_chooser"));
    for (int index = 0; index < chooser->count(); ++index)
        state.report_groups << chooser->itemText(index);
    state.report_group = chooser->currentText();
    state.file_name = editor->File_Name();
    state.modified = editor->Is_Modified();
    state.save = editor->findChild<QAction*>(QStringLiteral("save_action"))->isEnabled();
    state.save_as = editor->findChild<QAction*>(QStringLiteral("save_as_action"))->isEnabled();
    state.component_page =
        editor->findChild<TComponentWidget*>(QStringLiteral("component_page"))->isEnabled();
    state.component_item_page =
        editor->findChild<TComponentItemWidget*>(QStringLiteral("component_item_page"))
            ->isEnabled();
    return state;
}

void TestWindowFiles::Compare_States(const TState& actual, const TState& expected)
{
    // Where QVERIFY is used a failure says just that the two sides differ. The QCOMPARE lines show
    // the differing values, which is the reason the tree and the variables are kept as text.
    QVERIFY(actual.components == expected.components);
    QCOMPARE(actual.tree, expected.tree);
    QCOMPARE(actual.variables, expected.variables);
    QVERIFY(actual.groups == expected.groups);
    QVERIFY(actual.input == expected.input);
    QCOMPARE(actual.report_groups, expected.report_groups);
    QCOMPARE(actual.report_group, expected.report_group);
    QCOMPARE(actual.file_name, expected.file_name);
    QCOMPARE(actual.modified, expected.modified);
    QCOMPARE(actual.save, expected.save);
    QCOMPARE(actual.save_as, expected.save_as);
    QCOMPARE(actual.component_page, expected.component_page);
    QCOMPARE(actual.component_item_page, expected.component_item_page);
}

// Builds and saves through a TBudget of its own, so the budget, pages and file name of the window
// are untouched. A caller that passes pages gets back the data that went into the file, to compare
// with what the window shows after opening it.
void TestWindowFiles::Write_Budget(const QString& path, const QString& prefix, TPagesData* pages)
{
    TBudget budget;
    TPagesData data;
    Build_Budget(budget, data, prefix);
    QVERIFY2(budget.Save_Budget(path, data.variables, data.groups, data.input),
             qPrintable(budget.Last_Error()));
    if (pages)
        *pages = data;
}

// The window must have no unsaved changes, since the Open command would then ask questions for
// which nothing is queued here. The file name is compared at the end because a failed read keeps
// the former name, so a file that does not open is noticed at once.
void TestWindowFiles::Open_File(const QString& path)
{
    QVERIFY(!editor->Is_Modified());
    Dialog_Seam::Queue_File_Name(path);
    Trigger("open_action");
    QCOMPARE(editor->File_Name(), path);
}

void TestWindowFiles::Trigger(const char* action)
{
    // A wrong name is reported by the check below instead of ending in a call through null.
    QAction* found = editor->findChild<QAction*>(QLatin1String(action));
    QVERIFY(found);
    found->trigger();
}

void TestWindowFiles::Drop_Urls(const QList<QUrl>& urls)
{
    // The events keep a pointer to this object and do not own it, so it has to outlive both of
    // them.
    QMimeData mime;
    mime.setUrls(urls);
    // the application hands the drop to the widget that accepted the drag
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor.get(), &enter);
    // Without an accepted drag there is no drop: the check returns here and the second event is
    // not sent. This holds for an empty list of urls as well, as setUrls() still gives the data
    // the type of a uri list.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor.get(), &drop);
}

void TestWindowFiles::saveOnNewBudgetAsksForAName()
{
    // The window is new and has no file name yet, so Save has to ask for one as Save as does.
    editor->Set_Modified();
    const QString path = Path(QStringLiteral("first.strovel"));
    Dialog_Seam::Queue_File_Name(path);
    Trigger("save_action");

    // The seam keeps what the window asked for last, so the request can be looked at after the
    // command has finished.
    const Dialog_Seam::TFileRequest request = Dialog_Seam::Last_File_Request();
    QCOMPARE(request.caption, save_caption);
    QCOMPARE(request.filter, filter);
    // the user's documents (or home), not the program's own folder
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The expected folder is worked out here by the same rule on any machine: the documents folder
    // when it exists, else the home folder.
    QCOMPARE(request.directory, QFileInfo(documents).isDir() ? documents : QDir::homePath());
    QVERIFY(QFile::exists(path));
    QCOMPARE(editor->File_Name(), path);
    QVERIFY(!editor->Is_Modified());
    QVERIFY(!editor->findChild<QAction*>(QStringLiteral("save_action"))->isEnabled());
    QVERIFY(editor->findChild<QAction*>(QStringLiteral("save_as_action"))->isEnabled());

    // with a name, Save writes there without asking
    editor->Set_Modified();
    // With the file gone, finding it again after Save proves that it was written anew and not just
    // left from before. No file name is queued, as the window already has one.
    QVERIFY(QFile::remove(path));
    Trigger("save_action");
    QVERIFY(QFile::exists(path));
    QVERIFY(!editor->Is_Modified());
}

void TestWindowFiles::saveAsNaming_data()
{
    // The first column is the name given to the dialog, the second the file that must result from
    // it.
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");

    QTest::newRow("no extension") << "budget"
                                  << "budget.strovel";
    QTest::newRow("extension") << "budget.strovel"
                               << "budget.strovel";
    QTest::newRow("extension in capitals") << "budget.STROVEL"
                                           << "budget.STROVEL";
    QTest::newRow("extension in mixed case") << "budget.Strovel"
                                             << "budget.Strovel";
    // A foreign extension is kept and the right one put after it, so "budget.xml" does not turn
    // into "budget.strovel".
    QTest::newRow("another extension") << "budget.xml"
                                       << "budget.xml.strovel";
    // The letters alone do not count; the name has to end in ".strovel" with its dot, or the
    // extension is added.
    QTest::newRow("extension without dot") << "budgetstrovel"
                                           << "budgetstrovel.strovel";
}

void TestWindowFiles::saveAsNaming()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);

    editor->Set_Modified();
    Dialog_Seam::Queue_File_Name(Path(chosen));
    Trigger("save_as_action");

    QCOMPARE(editor->File_Name(), Path(written));
    // The whole folder is listed, so a second file under the name as typed, or a leftover from
    // writing, would fail here as well.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{written});
    QVERIFY(!editor->Is_Modified());
}

void TestWindowFiles::fileDirectoryFollowsTheLastFile()
{
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("saved")));
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("opened")));

    editor->Set_Modified();
    // The folder must follow from the file in fact written: "saved/one" becomes a file in "saved",
    // and that folder is expected below.
    Dialog_Seam::Queue_File_Name(Path(QStringLiteral("saved/one")));
    Trigger("save_as_action");
    QCOMPARE(editor->File_Directory(), Path(QStringLiteral("saved")));

    // the next dialog starts there; cancelling it keeps the folder
    Dialog_Seam::Queue_File_Name(QString());
    // An empty file name stands for a cancelled dialog. The save before has cleared the unsaved
    // changes, so Open shows its dialog without a question first.
    Trigger("open_action");
    QCOMPARE(Dialog_Seam::Last_File_Request().caption, open_caption);
    QCOMPARE(Dialog_Seam::Last_File_Request().filter, filter);
    QCOMPARE(Dialog_Seam::Last_File_Request().directory, Path(QStringLiteral("saved")));
    QCOMPARE(editor->File_Directory(), Path(QStringLiteral("saved")));

    const QString opened = Path(QStringLiteral("opened/two.strovel"));
    Write_Budget(opened, QStringLiteral("B"));
    Open_File(opened);
    QCOMPARE(editor->File_Directory(), Path(QStringLiteral("opened")));

    // The folder now has to be that of the file opened, not of the file saved earlier, and the
    // Save as dialog must start there just as the Open dialog did.
    editor->Set_Modified();
    Dialog_Seam::Queue_File_Name(QString());
    Trigger("save_as_action");
    QCOMPARE(Dialog_Seam::Last_File_Request().directory, Path(QStringLiteral("opened")));
}

void TestWindowFiles::saveThenOpenGivesBackTheBudget()
{
    const QString original = Path(QStringLiteral("original.strovel"));
    TPagesData pages;
    Write_Budget(original, QStringLiteral("A"), &pages);
    // A second budget built from the same prefix serves as the expected value. It has never been
    // through a file, so an error made alike in writing and reading cannot hide.
    TBudget expected;
    TPagesData unused;
    Build_Budget(expected, unused, QStringLiteral("A"));

    // First half of the trip: the file written by TBudget itself must fill the pages. The second
    // half lets the window write and read its own copy.
    Open_File(original);
    QCOMPARE(Names(Variables_Page()->User_Variables()), Names(pages.variables));
    QVERIFY(Groups_Page()->Groups() == pages.groups);
    QVERIFY(Variables_Page()->User_Input() == pages.input);

    // the copy is written from what the pages hold, not from the file read
    const QString copy = Path(QStringLiteral("copy.strovel"));
    editor->Set_Modified();
    Dialog_Seam::Queue_File_Name(copy);
    Trigger("save_as_action");
    QCOMPARE(editor->File_Name(), copy);

    // Empties the budget before the copy is opened, so the components checked below must come from
    // the copy. Save as has cleared the unsaved changes, so New asks nothing.
    Trigger("new_action");
    QCOMPARE(editor->Budget().Component_Count(), 0);
    Open_File(copy);

    const TState state = State();
    QCOMPARE(state.components.size(), std::size_t(2));
    for (int index = 0; index < expected.Component_Count(); ++index)
        QVERIFY(state.components[index] == expected.Component(index));
    QCOMPARE(state.variables, Names(pages.variables));
    QVERIFY(state.groups == pages.groups);
    QVERIFY(state.input == pages.input);
    // Only the tail of the chooser is compared, because other entries may stand before the groups.
    // With n entries, mid(n - 2) gives the last two, which must be the groups in file order.
    QCOMPARE(state.report_groups.mid(state.report_groups.size() - 2),
             (QStringList{QStringLiteral("A all"), QStringLiteral("A probe")}));
    // The leading spaces are those of Tree_Lines(): the component lies one level below the root
    // and the item two.
    QVERIFY(state.tree.contains(QStringLiteral("  A Plate")));
    QVERIFY(state.tree.contains(QStringLiteral("    Flatness")));
    QVERIFY(!state.modified);
    QVERIFY(!state.save);
    QVERIFY(state.save_as);
    QVERIFY(!state.component_page);
    QVERIFY(!state.component_item_page);
    QCOMPARE(Read_File(copy).size() > 0, true);
}

void TestWindowFiles::openQuestions_data()
{
    // The command can ask twice: before the dialog, and again when a file has been chosen. "first"
    // and "second" are the answers, and "opened" tells whether the new file ends up in the window.
    QTest::addColumn<bool>("first");
    QTest::addColumn<bool>("dialog_shown");
    QTest::addColumn<bool>("second");
    QTest::addColumn<bool>("opened");

    QTest::newRow("yes, yes") << true << true << true << true;
    QTest::newRow("no at the first shows no dialog") << false << false << false << false;
    QTest::newRow("no at the second") << true << true << false << false;
}

void TestWindowFiles::openQuestions()
{
    QFETCH(bool, first);
    QFETCH(bool, dialog_shown);
    QFETCH(bool, second);
    QFETCH(bool, opened);

    const QString current = Path(QStringLiteral("current.strovel"));
    const QString other = Path(QStringLiteral("other.strovel"));
    Write_Budget(current, QStringLiteral("A"));
    Write_Budget(other, QStringLiteral("B"));
    Open_File(current);
    editor->Set_Modified();
    const TState before = State();

    QString first_message;
    QString second_message;
    // Answers are used up in the order they are queued. The message strings are filled when the
    // question is shown, which is during Trigger(), so they must still exist then.
    if (first)
        Seam_Answers::Yes(&first_message);
    else
        Seam_Answers::No(&first_message);
    // When the first answer is No nothing more is queued, neither a file name nor a second answer,
    // as the command must stop there.
    if (dialog_shown)
    {
        Dialog_Seam::Queue_File_Name(other);
        if (second)
            Seam_Answers::Yes(&second_message);
        else
            Seam_Answers::No(&second_message);
    }
    const QString caption_before = Dialog_Seam::Last_File_Request().caption;
    Trigger("open_action");

    QVERIFY(first_message.contains(question));
    if (dialog_shown)
        QVERIFY(second_message.contains(question));
    else
        QCOMPARE(Dialog_Seam::Last_File_Request().caption, caption_before);

    if (opened)
    {
        QCOMPARE(editor->File_Name(), other);
        // The component name shows that the contents were replaced along with the file name.
        QCOMPARE(editor->Budget().Component_Name(0), QStringLiteral("B Probe"));
        QVERIFY(!editor->Is_Modified());
    }
    else
    {
        // also the report page and the groups of the open budget are kept
        Compare_States(State(), before);
    }
}

void TestWindowFiles::cancelledDialogsChangeNothing()
{
    const QString current = Path(QStringLiteral("current.strovel"));
    Write_Budget(current, QStringLiteral("A"));
    Open_File(current);
    editor->Set_Modified();
    const TState before = State();

    // One answer is enough: the cancelled dialog has to end the command before the second
    // question. Were the answer not used at all, cleanup() would find it still waiting.
    Seam_Answers::Yes();
    Dialog_Seam::Queue_File_Name(QString());
    Trigger("open_action");
    Compare_States(State(), before);

    // Save as loses no data and so asks nothing; just its cancelled dialog is queued.
    Dialog_Seam::Queue_File_Name(QString());
    Trigger("save_as_action");
    Compare_States(State(), before);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files),
             QStringList{QStringLiteral("current.strovel")});
}

void TestWindowFiles::newKeepsTheVariablesPage()
{
    const QString current = Path(QStringLiteral("current.strovel"));
    TPagesData pages;
    Write_Budget(current, QStringLiteral("A"), &pages);
    Open_File(current);
    editor->Set_Modified();

    Seam_Answers::Yes();
    Trigger("new_action");

    const TState state = State();
    QVERIFY(state.components.empty());
    QCOMPARE(state.tree.size(), 1); // the root alone
    // New treats the pages differently: the variables and the user input stay as they were, while
    // the components and the report groups go.
    QCOMPARE(state.variables, Names(pages.variables));
    QVERIFY(state.input == pages.input);
    QVERIFY(state.groups.empty());
    QVERIFY(!state.report_groups.contains(QStringLiteral("A all")));
    // untitled: the file that was open is no longer the budget's
    QVERIFY(state.file_name.isEmpty());
    QVERIFY(!state.modified);
    QVERIFY(!state.save);
    QVERIFY(!state.save_as);
    QVERIFY(!state.component_page);
    QVERIFY(!state.component_item_page);
    QVERIFY(Log_Text().isEmpty());
    // windowTitle() returns the text as it was set, with "[*]" still in it. Qt puts the modified
    // mark in its place on screen, so the text is the same for a changed and an unchanged budget.
    QCOMPARE(editor->windowTitle(),
             QStringLiteral("Untitled[*] - Strovel Editor - Version " STROVEL_VERSION));
    QVERIFY(editor->windowFilePath().isEmpty());

    // a later Save asks for a name and leaves the file that was open as it was
    const QByteArray before = Read_File(current);
    editor->Set_Modified();
    const QString named = Path(QStringLiteral("new.strovel"));
    Dialog_Seam::Queue_File_Name(named);
    Trigger("save_action");
    QCOMPARE(Dialog_Seam::Last_File_Request().caption, save_caption);
    QCOMPARE(Read_File(current), before);
    // The saved file is read by a separate TBudget, so the check does not depend on what the
    // window shows. It must hold no component and yet the variables kept from the earlier budget.
    TBudget reread;
    TPagesData read;
    QVERIFY(reread.Load_Budget(named, &read.variables, &read.groups, &read.input));
    QCOMPARE(reread.Component_Count(), 0);
    QCOMPARE(Names(read.variables), Names(pages.variables));
    QCOMPARE(editor->File_Name(), named);
}

void TestWindowFiles::newAnsweredNoChangesNothing()
{
    const QString current = Path(QStringLiteral("current.strovel"));
    Write_Budget(current, QStringLiteral("A"));
    Open_File(current);
    editor->Set_Modified();
    const TState before = State();

    QString message;
    // A single answer: New has no file dialog and asks once.
    Seam_Answers::No(&message);
    Trigger("new_action");
    QVERIFY(message.contains(question));
    Compare_States(State(), before);
}

void TestWindowFiles::failedReadChangesNothing_data()
{
    // Each row spoils a good file: "from" is replaced by "to", then the file is cut to
    // "keep_bytes", where -1 means not cut. "message" is the start of the log text expected.
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<int>("keep_bytes");
    QTest::addColumn<QString>("message");

    QTest::newRow("unsupported version")
        << QByteArray("File_Version=\"3\"") << QByteArray("File_Version=\"4\"") << -1
        << "Strovel_Data file version not supported";
    // The cut has an effect only while the budget written is longer than 1500 bytes, and must fall
    // inside the XML. A much shorter budget in Build_Budget() would turn this row into a good
    // file.
    QTest::newRow("truncated") << QByteArray() << QByteArray() << 1500
                               << "ERR:  Reference file XML parse error";
    // All occurrences are replaced, the opening and the closing tag alike, so the XML stays
    // well-formed and the refusal comes from the name of the root.
    QTest::newRow("wrong root") << QByteArray("Strovel_Data") << QByteArray("Strovel_Budget") << -1
                                << "ERR:  Identification";
    // well-formed, refused only after the first component has been read
    QTest::newRow("element missing in the last component")
        << QByteArray("<Mode>Individual</Mode>") << QByteArray() << -1
        << "ERR:  Node 'Mode' is missing from node 'Component' and not optional.";
    // The text starts after the bracket, so it fits both "<Machine_Scale>" and "</Machine_Scale>"
    // and the element is renamed as a whole.
    QTest::newRow("missing user input")
        << QByteArray("Machine_Scale>") << QByteArray("Scale>") << -1
        << "ERR:  Node 'Machine_Scale' is missing from node 'User_Input' and not optional.";
}

void TestWindowFiles::failedReadChangesNothing()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(int, keep_bytes);
    QFETCH(QString, message);

    const QString current = Path(QStringLiteral("current.strovel"));
    const QString broken = Path(QStringLiteral("broken.strovel"));
    Write_Budget(current, QStringLiteral("A"));
    Write_Budget(broken, QStringLiteral("B"));
    QByteArray bytes = Read_File(broken);
    if (!from.isEmpty())
    {
        // Guards the rows against a change in the file format: if the text to replace were no
        // longer written, the file would stay good and the row would test nothing.
        QVERIFY(bytes.contains(from));
        bytes.replace(from, to);
    }
    if (keep_bytes >= 0)
        bytes.truncate(keep_bytes);
    QVERIFY(Write_All(broken, bytes));

    Open_File(current);
    // a report group chosen on the report page stays chosen
    QComboBox* chooser = editor->findChild<QComboBox*>(QStringLiteral("group_chooser"));
    const int chosen = chooser->findText(QStringLiteral("A probe"));
    QVERIFY(chosen >= 0);
    {
        // Sets the choice without running the slots tied to the chooser. The test needs the chosen
        // entry to stay, not a finished report.
        const QSignalBlocker blocker(chooser);
        chooser->setCurrentIndex(chosen);
    }
    editor->Set_Modified();
    const TState before = State();

    // Both questions are answered Yes, so the command goes on to the read itself and the failure
    // comes as late as it can.
    Seam_Answers::Yes();
    Dialog_Seam::Queue_File_Name(broken);
    Seam_Answers::Yes();
    Trigger("open_action");

    QVERIFY2(Log_Text().startsWith(message), qPrintable(Log_Text()));
    // A failure brings the log page to the front. The page in front is not part of TState, so the
    // comparison below does not object.
    QCOMPARE(Tabs()->currentIndex(), 4);
    Compare_States(State(), before);
}

void TestWindowFiles::failedSaveAsKeepsModified()
{
    // no one, not even root, can make a folder below a regular file
    QVERIFY(Write_All(Path(QStringLiteral("plain")), QByteArray("x")));
    editor->Set_Modified();
    const TState before = State();

    // "plain" is a file, so a path that goes through it can be neither made nor opened for
    // writing.
    Dialog_Seam::Queue_File_Name(Path(QStringLiteral("plain/budget.strovel")));
    Trigger("save_as_action");

    QVERIFY2(Log_Text().startsWith(QStringLiteral("ERR:  ")), qPrintable(Log_Text()));
    QCOMPARE(Tabs()->currentIndex(), 4);
    // The budget must still be untitled and modified: taking over the new name before the write
    // succeeded would show here.
    Compare_States(State(), before);
}

void TestWindowFiles::failedSaveKeepsModifiedAndCloseGuard()
{
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("folder")));
    const QString path = Path(QStringLiteral("folder/budget.strovel"));
    Write_Budget(path, QStringLiteral("A"));
    Open_File(path);

    // the folder of the open file is replaced by a regular file
    QVERIFY(QDir(Path(QStringLiteral("folder"))).removeRecursively());
    QVERIFY(Write_All(Path(QStringLiteral("folder")), QByteArray("x")));
    editor->Set_Modified();
    const TState before = State();

    // The budget has a name, so there is no dialog, and the write fails because the folder in its
    // path is now a regular file.
    Trigger("save_action");
    QVERIFY2(Log_Text().startsWith(QStringLiteral("ERR:  ")), qPrintable(Log_Text()));
    QCOMPARE(Tabs()->currentIndex(), 4);
    Compare_States(State(), before);

    QString message;
    Seam_Answers::No(&message);
    // close() returns false when the window refuses. It can ask only because the failed save left
    // the budget modified, which is what keeps the changes from being lost.
    QVERIFY(!editor->close());
    QVERIFY(message.contains(QStringLiteral("Are you sure you want to close?")));
}

void TestWindowFiles::dragEnterAcceptsUriLists()
{
    QMimeData uris;
    uris.setUrls({QUrl::fromLocalFile(Path(QStringLiteral("a.strovel")))});
    QDragEnterEvent accepted(QPoint(10, 10), Qt::CopyAction, &uris, Qt::LeftButton, Qt::NoModifier);
    // Starts from a refused event, so the acceptance found afterwards must have been set by the
    // window.
    accepted.ignore();
    QCoreApplication::sendEvent(editor.get(), &accepted);
    QVERIFY(accepted.isAccepted());
    QCOMPARE(accepted.dropAction(), Qt::CopyAction);

    // The same file name, but as plain text and not as a uri list: the type of the data decides,
    // not how the text looks.
    QMimeData text;
    text.setText(QStringLiteral("a.strovel"));
    QDragEnterEvent ignored(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor.get(), &ignored);
    QVERIFY(!ignored.isAccepted());
}

void TestWindowFiles::drop_data()
{
    // An entry is a file name in the test folder or a full url; "opened" tells whether the drop
    // may replace the budget.
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<bool>("opened");

    QTest::newRow("one file") << QStringList{QStringLiteral("dropped.strovel")} << true;
    QTest::newRow("two files") << QStringList{QStringLiteral("dropped.strovel"),
                                              QStringLiteral("other.strovel")}
                               << false;
    QTest::newRow("remote url") << QStringList{QStringLiteral("https://example.org/x.strovel")}
                                << false;
    QTest::newRow("no url") << QStringList() << false;
}

void TestWindowFiles::drop()
{
    QFETCH(QStringList, urls);
    QFETCH(bool, opened);

    // Both files exist in each row, so when nothing opens it is because of what was dropped and
    // not because a file is missing.
    Write_Budget(Path(QStringLiteral("dropped.strovel")), QStringLiteral("B"));
    Write_Budget(Path(QStringLiteral("other.strovel")), QStringLiteral("C"));
    const QString current = Path(QStringLiteral("current.strovel"));
    Write_Budget(current, QStringLiteral("A"));
    Open_File(current);
    editor->Set_Modified();
    const TState before = State();

    QList<QUrl> list;
    // A colon marks a full url, which is used as it stands. A plain name such as "dropped.strovel"
    // is taken as a file in the test folder and made into a file url.
    for (const QString& url : urls)
        list << (url.contains(QLatin1Char(':')) ? QUrl(url) : QUrl::fromLocalFile(Path(url)));
    QString message;
    // A drop names its file already, so one question is enough where the Open command asks two.
    // The rows that open nothing queue no answer although the budget is modified, as they must not
    // ask at all.
    if (opened)
        Seam_Answers::Yes(&message);
    Drop_Urls(list);

    if (opened)
    {
        QVERIFY(message.contains(question));
        QCOMPARE(editor->File_Name(), Path(QStringLiteral("dropped.strovel")));
        QCOMPARE(editor->Budget().Component_Name(0), QStringLiteral("B Probe"));
        QCOMPARE(Groups_Page()->Group_Names(),
                 (QStringList{QStringLiteral("B all"), QStringLiteral("B probe")}));
        QVERIFY(!editor->Is_Modified());
    }
    else
    {
        Compare_States(State(), before);
    }
}

void TestWindowFiles::dropOfAnotherKindOfFileReportsFailure()
{
    const QString picture = Path(QStringLiteral("picture.png"));
    QVERIFY(Write_All(picture, QByteArray("\x89PNG\r\n\x1a\n not a budget")));
    const TState before = State();

    // The window has no unsaved changes, so the drop goes straight to reading the file. A file
    // without the budget extension is tried like others and fails in the read.
    Drop_Urls({QUrl::fromLocalFile(picture)});

    QVERIFY2(Log_Text().startsWith(QStringLiteral("ERR:  ")), qPrintable(Log_Text()));
    QCOMPARE(Tabs()->currentIndex(), 4);
    Compare_States(State(), before);
}

void TestWindowFiles::theShippedExampleOpens()
{
    // cleanPath() takes the ".." parts out of the text of the path, so the path queued is in the
    // plain form that Open_File() compares with the name the window reports.
    const QString example = QDir::cleanPath(
        QStringLiteral(STROVEL_TEST_DATA "/../../examples/gum_end_gauge_50mm.strovel"));
    QVERIFY(QFile::exists(example));
    Open_File(example);

    QVERIFY2(Log_Text().isEmpty(), qPrintable(Log_Text()));
    QCOMPARE(editor->Budget().Component_Count(), 3);
    QCOMPARE(Groups_Page()->Group_Names(), QStringList{QStringLiteral("End gauge 50 mm")});
    QVERIFY(State().report_groups.contains(QStringLiteral("End gauge 50 mm")));
    // End 50 and increment 5 give the lengths 0, 5, 10 and so on to 50, which are 50 / 5 + 1 = 11.
    // The export messages in sessionKeptBetweenRuns() count on that number.
    QCOMPARE(Variables_Page()->Report_End(), 50.0);
    QCOMPARE(Variables_Page()->Report_Increment(), 5.0);
    QVERIFY(!editor->Is_Modified());
}

QStringList TestWindowFiles::Recent_Texts() const
{
    // The path is taken from the data of the action, since its text is shortened for display.
    // Entries without a path in their data are left out.
    QStringList paths;
    const QList<QAction*> actions = Recent_Menu()->actions();
    for (const QAction* action : actions)
    {
        if (!action->data().toString().isEmpty())
            paths << action->data().toString();
    }
    return paths;
}

void TestWindowFiles::Report_Example()
{
    const QString example = QDir::cleanPath(
        QStringLiteral(STROVEL_TEST_DATA "/../../examples/gum_end_gauge_50mm.strovel"));
    // The example is copied into a folder of its own. The shipped file is not written to, and no
    // file lies in the test folder itself, where later tests list the files and expect just the
    // one exported.
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("budgets")));
    const QString copy = Path(QStringLiteral("budgets/gum_end_gauge_50mm.strovel"));
    // A test may call this twice, as sessionKeptBetweenRuns() does; QFile::copy() does not
    // overwrite, so the second call uses the copy already there.
    if (!QFile::exists(copy))
        QVERIFY(QFile::copy(example, copy));
    Open_File(copy);
    Tabs()->setCurrentIndex(3);
    QComboBox* chooser = editor->findChild<QComboBox*>(QStringLiteral("group_chooser"));
    const int group = chooser->findText(QStringLiteral("End gauge 50 mm"));
    // findText() gives -1 for a missing text, and entry 0 is not accepted as a group either.
    QVERIFY(group > 0);
    chooser->setCurrentIndex(group);
    // setCurrentIndex() does not send activated(), which Qt keeps for a choice made by the user,
    // so it is sent by hand to make the page report the group.
    emit chooser->activated(group);
    TReportWidget* page = editor->findChild<TReportWidget*>();
    page->Complete_Chart();
    // The export button is enabled once a group is reported, so this confirms that the steps above
    // took effect before an export is tried.
    QVERIFY(editor->findChild<QPushButton*>(QStringLiteral("csv_button"))->isEnabled());
}

// The caller queues the file name, and an answer if a question is expected, before the call. "csv"
// and "pdf" become the button names "csv_button" and "pdf_button", so a kind beyond the four finds
// no button and the click goes through null.
void TestWindowFiles::Save_Through(const QString& kind)
{
    if (kind == QLatin1String("budget"))
    {
        editor->Set_Modified();
        Trigger("save_as_action");
    }
    else if (kind == QLatin1String("png"))
    {
        TUcChartWidget* chart = editor->findChild<TUcChartWidget*>();
        QAction* save = chart->findChild<QAction*>(QStringLiteral("save_chart_action"));
        QVERIFY(save->isEnabled());
        save->trigger();
    }
    else
    {
        editor->findChild<QPushButton*>(kind + QStringLiteral("_button"))->click();
    }
}

void TestWindowFiles::titleNamesTheOpenFile()
{
    const QString path = Path(QStringLiteral("title.strovel"));
    Write_Budget(path, QStringLiteral("A"));
    Open_File(path);
    // The title holds the bare file name, while windowFilePath() below holds the full path.
    QCOMPARE(editor->windowTitle(),
             QStringLiteral("title.strovel[*] - Strovel Editor - Version " STROVEL_VERSION));
    QCOMPARE(editor->windowFilePath(), path);
    QVERIFY(!editor->isWindowModified());
    QCOMPARE(Status(), QStringLiteral("Opened title.strovel"));

    editor->Set_Modified();
    QVERIFY(editor->isWindowModified());
    Trigger("save_action");
    QVERIFY(!editor->isWindowModified());
    QCOMPARE(Status(), QStringLiteral("Saved title.strovel"));

    // a failed save keeps the mark: the changes are still not on disk
    editor->Set_Modified();
    QVERIFY(QFile::remove(path));
    // A folder with the name of the file makes the write fail, although the window still has a
    // name and therefore shows no dialog.
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("title.strovel")));
    Trigger("save_action");
    QVERIFY(editor->isWindowModified());
    QCOMPARE(Status(), QStringLiteral("title.strovel was not saved (see the Log page)"));
}

void TestWindowFiles::commandLineFiles_data()
{
    // "opened" is the file expected in the window, empty for none. "logged" is a file name the log
    // must mention, empty when the log must be empty.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("first_component");
    QTest::addColumn<QString>("logged");

    QTest::newRow("one file") << QStringList{QStringLiteral("a.strovel")} << "a.strovel"
                              << "A Probe" << QString();
    QTest::newRow("a second file replaces the first")
        << QStringList{QStringLiteral("a.strovel"), QStringLiteral("b.strovel")} << "b.strovel"
        << "B Probe" << QString();
    // The window has to report the plain full path, without the detour through "sub".
    QTest::newRow("relative to the working folder")
        << QStringList{QStringLiteral("./sub/../b.strovel")} << "b.strovel"
        << "B Probe" << QString();
    QTest::newRow("a file that is not there") << QStringList{QStringLiteral("missing.strovel")}
                                              << QString() << QString() << "missing.strovel";
    // The log is expected to be empty at the end: the entry about the missing file does not
    // outlast the successful open that follows it.
    QTest::newRow("a missing file does not stop the next")
        << QStringList{QStringLiteral("missing.strovel"), QStringLiteral("a.strovel")}
        << "a.strovel"
        << "A Probe" << QString();
}

void TestWindowFiles::commandLineFiles()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, opened);
    QFETCH(QString, first_component);
    QFETCH(QString, logged);

    Write_Budget(Path(QStringLiteral("a.strovel")), QStringLiteral("A"));
    Write_Budget(Path(QStringLiteral("b.strovel")), QStringLiteral("B"));
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("sub")));
    // The working folder belongs to the whole process, so it is remembered here and put back right
    // after the call. The checks come later because a failed one returns at once, and would leave
    // the process in a folder that cleanup() deletes.
    const QString working = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir->path()));
    editor->Open_Files(arguments);
    QVERIFY(QDir::setCurrent(working));

    if (opened.isEmpty())
    {
        QVERIFY(editor->File_Name().isEmpty());
        QCOMPARE(editor->Budget().Component_Count(), 0);
    }
    else
    {
        // The arguments were relative, but the window must hold the full path, as the working
        // folder has changed back by now.
        QCOMPARE(editor->File_Name(), Path(opened));
        QCOMPARE(editor->Budget().Component_Name(0), first_component);
        QVERIFY(!editor->Is_Modified());
        QCOMPARE(editor->windowTitle(),
                 opened + QStringLiteral("[*] - Strovel Editor - Version " STROVEL_VERSION));
    }
    if (logged.isEmpty())
    {
        QVERIFY2(Log_Text().isEmpty(), qPrintable(Log_Text()));
    }
    else
    {
        // The log shows paths with the separators of the platform, so the expected path is
        // converted in the same way.
        QVERIFY2(Log_Text().contains(QDir::toNativeSeparators(Path(logged))),
                 qPrintable(Log_Text()));
        QCOMPARE(Tabs()->currentIndex(), 4);
    }
}

void TestWindowFiles::commandLineFileWhileModifiedAsks()
{
    const QString first = Path(QStringLiteral("a.strovel"));
    const QString second = Path(QStringLiteral("b.strovel"));
    Write_Budget(first, QStringLiteral("A"));
    Write_Budget(second, QStringLiteral("B"));
    // The window is new and unmodified, so the first file opens without a question.
    editor->Open_Files({first});
    editor->Set_Modified();
    const TState before = State();

    QString message;
    Seam_Answers::No(&message);
    editor->Open_Files({second});
    QVERIFY(message.contains(question));
    Compare_States(State(), before);

    // One Yes opens the file, as its name is already given and the second question of the Open
    // command does not arise.
    Seam_Answers::Yes();
    editor->Open_Files({second});
    QCOMPARE(editor->File_Name(), second);
    QVERIFY(!editor->Is_Modified());
}

void TestWindowFiles::failedReadNamesTheFile()
{
    const QString picture = Path(QStringLiteral("picture.strovel"));
    QVERIFY(Write_All(picture, QByteArray("\x89PNG\r\n\x1a\n not a budget")));
    editor->Open_Files({picture});

    // The log holds more than one line: the first says why the read failed, and a later one names
    // the file.
    const QStringList lines = Log_Text().split(QLatin1Char('\n'));
    QVERIFY2(lines.first().startsWith(QStringLiteral("ERR:  ")), qPrintable(Log_Text()));
    QVERIFY(lines.contains(QStringLiteral("ERR:  Budget not opened: ") +
                           QDir::toNativeSeparators(picture)));
    QCOMPARE(Status(), QStringLiteral("picture.strovel was not opened (see the Log page)"));
    // a file that does not open is not offered again
    QVERIFY(Recent_Texts().isEmpty());
}

void TestWindowFiles::recentFilesFollowOpensAndSaves()
{
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("other")));
    QStringList budgets;
    // Ten files are more than the list can take, so the oldest entries have to drop out further
    // down.
    for (int index = 0; index < 10; ++index)
    {
        budgets << Path(QStringLiteral("b%1.strovel").arg(index));
        Write_Budget(budgets.last(), QStringLiteral("B%1").arg(index));
    }
    // The list starts empty because init() does not call Restore_Session().
    QVERIFY(!Recent_Menu()->isEnabled());

    Open_File(budgets.at(0));
    const QString copy = Path(QStringLiteral("other/b1.strovel"));
    // Save as enters its file in the list too, so the copy stands between the two files opened.
    editor->Set_Modified();
    Dialog_Seam::Queue_File_Name(copy);
    Trigger("save_as_action");
    Open_File(budgets.at(1));
    QCOMPARE(Recent_Texts(), (QStringList{budgets.at(1), copy, budgets.at(0)}));
    QVERIFY(Recent_Menu()->isEnabled());
    // one file name in two folders: the folder tells them apart
    const QList<QAction*> actions = Recent_Menu()->actions();
    // "b1.strovel" is listed from two folders and so gets its folder in brackets; "b0.strovel"
    // occurs once and stays short. The digit after "&" is the key that picks the entry.
    QCOMPARE(actions.at(0)->text(),
             QStringLiteral("&1 b1.strovel  (%1)").arg(QDir::toNativeSeparators(dir->path())));
    QCOMPARE(actions.at(2)->text(), QStringLiteral("&3 b0.strovel"));
    QCOMPARE(actions.at(2)->statusTip(), QDir::toNativeSeparators(budgets.at(0)));

    // opened again from the list: it moves to the top, listed once
    actions.at(2)->trigger();
    QCOMPARE(editor->File_Name(), budgets.at(0));
    QCOMPARE(Recent_Texts(), (QStringList{budgets.at(0), budgets.at(1), copy}));

    // Eight more files push out the three listed so far. Newest first, the list is then files 9, 8
    // and so on to 2, which are eight entries and must match the limit.
    for (int index = 2; index < 10; ++index)
        Open_File(budgets.at(index));
    QCOMPARE(Recent_Texts().size(), TEditorSession::recent_file_limit);
    QCOMPARE(Recent_Texts().first(), budgets.at(9));
    QCOMPARE(Recent_Texts().last(), budgets.at(2));

    QAction* clear = Recent_Menu()->findChild<QAction*>(QStringLiteral("clear_recent_action"));
    QVERIFY(clear);
    clear->trigger();
    QVERIFY(Recent_Texts().isEmpty());
    QVERIFY(!Recent_Menu()->isEnabled());
}

void TestWindowFiles::recentFileThatVanishedIsReportedAndRemoved()
{
    const QString gone = Path(QStringLiteral("gone.strovel"));
    const QString kept = Path(QStringLiteral("kept.strovel"));
    Write_Budget(gone, QStringLiteral("A"));
    Write_Budget(kept, QStringLiteral("B"));
    Open_File(gone);
    Open_File(kept);
    editor->Set_Modified();
    const TState before = State();
    QVERIFY(QFile::remove(gone));

    // nothing is opened, so the unsaved changes need no question
    Seam_Answers::No();
    // "gone" was opened before "kept", so it is the second entry, at position 1.
    Recent_Menu()->actions().at(1)->trigger();
    // The answer was queued as a trap and must still be there, which shows that no question was
    // asked. It is then cleared, or cleanup() would count it as left over.
    QCOMPARE(Dialog_Seam::Pending_Answers(), 1);
    Dialog_Seam::Clear_Queue();

    QVERIFY2(Log_Text().contains(QStringLiteral("ERR:  Recent file not found, removed from the "
                                                "list: ") +
                                 QDir::toNativeSeparators(gone)),
             qPrintable(Log_Text()));
    QCOMPARE(Tabs()->currentIndex(), 4);
    QCOMPARE(Status(), QStringLiteral("gone.strovel was not found and is no longer listed"));
    QCOMPARE(Recent_Texts(), QStringList{kept});
    Compare_States(State(), before);
}

void TestWindowFiles::sessionKeptBetweenRuns()
{
    // Clears what windows of earlier tests may have stored, so the first run starts without a
    // session. The temporary object is destroyed at the end of the statement, before the new
    // window is made.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("strovel"),
              QStringLiteral("stroveleditor"))
        .clear();
    for (const char* folder : {"csv", "pdf", "png"})
        QVERIFY(QDir(dir->path()).mkpath(QLatin1String(folder)));

    editor = std::make_unique<TStrovelEditor>();
    editor->Restore_Session();
    Report_Example();
    const QString budget = editor->File_Name();
    // Each export goes to a folder of its own. A window that kept one folder for all kinds of
    // dialog would give itself away in the second run.
    Dialog_Seam::Queue_File_Name(Path(QStringLiteral("csv/gum")));
    Save_Through(QStringLiteral("csv"));
    QVERIFY(QFile::exists(Path(QStringLiteral("csv/gum.csv"))));
    QCOMPARE(Status(), QStringLiteral("Exported 11 lengths to gum.csv"));
    Dialog_Seam::Queue_File_Name(Path(QStringLiteral("pdf/gum")));
    Save_Through(QStringLiteral("pdf"));
    QVERIFY(QFile::exists(Path(QStringLiteral("pdf/gum.pdf"))));
    QCOMPARE(Status(), QStringLiteral("Exported 11 lengths to gum.pdf"));
    Dialog_Seam::Queue_File_Name(Path(QStringLiteral("png/chart")));
    Save_Through(QStringLiteral("png"));
    QVERIFY(QFile::exists(Path(QStringLiteral("png/chart.png"))));
    QCOMPARE(Status(), QStringLiteral("Saved the chart to chart.png"));
    // The budget is unmodified, so closing asks nothing, and it ends the first run as a user
    // would.
    QVERIFY(editor->close());

    // the next run: the recent file and the folder of each kind of dialog
    editor = std::make_unique<TStrovelEditor>();
    editor->Restore_Session();
    QCOMPARE(Recent_Texts(), QStringList{budget});
    // A cancelled dialog is enough to see the folder it starts in, and leaves the stored folders
    // as they are.
    Dialog_Seam::Queue_File_Name(QString());
    Trigger("open_action");
    QCOMPARE(Dialog_Seam::Last_File_Request().directory, Path(QStringLiteral("budgets")));
    Recent_Menu()->actions().at(0)->trigger();
    QCOMPARE(editor->File_Name(), budget);
    Report_Example();
    // The dialog kind and the folder expected for it. Budgets belong to "budgets", where
    // Report_Example() put the copy that was opened.
    const struct
    {
        const char* kind;
        const char* folder;
    } kinds[] = {{"csv", "csv"}, {"pdf", "pdf"}, {"png", "png"}, {"budget", "budgets"}};
    for (const auto& kind : kinds)
    {
        Dialog_Seam::Queue_File_Name(QString());
        Save_Through(QLatin1String(kind.kind));
        QCOMPARE(Dialog_Seam::Last_File_Request().directory, Path(QLatin1String(kind.folder)));
    }
}

void TestWindowFiles::dialogsAddTheExtension_data()
{
    // "typed" is the name given to the dialog and "written" the file that must come out of it. The
    // rule is that of the budget files: an extension already there counts in any case and is kept
    // as typed, a foreign one is kept and added to.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");

    QTest::newRow("budget") << "budget"
                            << "plain"
                            << "plain.strovel";
    QTest::newRow("csv") << "csv"
                         << "gum"
                         << "gum.csv";
    QTest::newRow("csv in capitals") << "csv"
                                     << "gum.CSV"
                                     << "gum.CSV";
    QTest::newRow("csv after another extension") << "csv"
                                                 << "gum.txt"
                                                 << "gum.txt.csv";
    QTest::newRow("pdf") << "pdf"
                         << "report"
                         << "report.pdf";
    QTest::newRow("pdf in mixed case") << "pdf"
                                       << "report.Pdf"
                                       << "report.Pdf";
    QTest::newRow("png") << "png"
                         << "chart"
                         << "chart.png";
}

void TestWindowFiles::dialogsAddTheExtension()
{
    QFETCH(QString, kind);
    QFETCH(QString, typed);
    QFETCH(QString, written);

    Report_Example();
    Dialog_Seam::Queue_File_Name(Path(typed));
    Save_Through(kind);
    // The opened budget lies in a subfolder and QDir::Files leaves folders out, so the export must
    // be the one file listed.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{written});
    QVERIFY(QFileInfo(Path(written)).size() > 0);
}

void TestWindowFiles::addedExtensionAsksBeforeReplacing_data()
{
    // "existing" is the file already there under the name that results from "typed", and
    // "replaced" tells whether its content must have changed afterwards.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<int>("answer"); // 0: no question expected
    QTest::addColumn<bool>("replaced");

    QTest::newRow("csv, yes") << "csv"
                              << "gum"
                              << "gum.csv" << int(QMessageBox::Yes) << true;
    QTest::newRow("csv, no") << "csv"
                             << "gum"
                             << "gum.csv" << int(QMessageBox::No) << false;
    QTest::newRow("budget, no") << "budget"
                                << "gum"
                                << "gum.strovel" << int(QMessageBox::No) << false;
    QTest::newRow("png, yes") << "png"
                              << "chart"
                              << "chart.png" << int(QMessageBox::Yes) << true;
    // the dialog itself asked about the name typed
    QTest::newRow("typed with its extension") << "pdf"
                                              << "gum.pdf"
                                              << "gum.pdf" << 0 << true;
}

void TestWindowFiles::addedExtensionAsksBeforeReplacing()
{
    QFETCH(QString, kind);
    QFETCH(QString, typed);
    QFETCH(QString, existing);
    QFETCH(int, answer);
    QFETCH(bool, replaced);

    Report_Example();
    const QByteArray old_content("kept unless replaced");
    // The file is put in place after the report is ready, and its content cannot be mistaken for
    // that of an export.
    QVERIFY(Write_All(Path(existing), old_content));
    QString asked;
    QString detail;
    if (answer != 0)
    {
        // Runs when the question is shown: it notes the texts of the box and returns the button as
        // the result. The strings are held by reference, so they must live until the save is done.
        // The cast relies on the question being a QMessageBox.
        Dialog_Seam::Queue_Answer(
            [&asked, &detail, answer](QDialog& dialog)
            {
                QMessageBox& box = static_cast<QMessageBox&>(dialog);
                asked = box.text() + QLatin1Char(' ') + box.informativeText();
                detail = box.detailedText();
                return answer;
            });
    }
    // File names and answers wait in separate queues, so the answer may be queued first although
    // the file dialog comes before the question.
    Dialog_Seam::Queue_File_Name(Path(typed));
    Save_Through(kind);

    if (answer != 0)
    {
        QCOMPARE(asked, existing + QStringLiteral(" already exists. Do you want to replace it?"));
        QCOMPARE(detail, QDir::toNativeSeparators(Path(existing)));
    }
    // The content differs from the old one exactly when the row expects a replacement, so one line
    // covers both the Yes and the No rows.
    QCOMPARE(Read_File(Path(existing)) != old_content, replaced);
    // After a No there must be no file under another name either, neither the name as typed nor a
    // leftover.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{existing});
}

// Supplies main() with the application object the widgets need. The include below is required
// because the class with Q_OBJECT is declared in a source file, so the code moc makes for it has
// to be compiled here.
QTEST_MAIN(TestWindowFiles)
#include "tst_window_files.moc"
