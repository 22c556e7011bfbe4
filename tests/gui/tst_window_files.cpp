// The file commands of the main window, run through the real window with the
// dialogs answered through the seam.

#include "componentitemwidget.h"
#include "componentwidget.h"
#include "reportgroupwidget.h"
#include "reportwidget.h"
#include "seamanswers.h"
#include "stroveleditor.h"
#include "variablewidget.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>

#include <memory>
#include <vector>

namespace
{

const QString open_caption = QStringLiteral("Enter the name of the file to open");
const QString save_caption = QStringLiteral("Enter the name of the file to save");
const QString filter = QStringLiteral("Strovel files (*.strovel)");
const QString question = QStringLiteral("Current data will be lost.  Do you want to continue?");

// What a budget file holds besides the components.
struct TPagesData
{
    std::vector<TVariable> variables;
    std::vector<TReportGroup> groups;
    TUserInput input;
};

void Add_Item(TBudget& budget, const QString& component, const QString& name,
              const QString& expression, int expression_type, int distribution)
{
    QVERIFY(budget.Add_Item(component, name));
    TComponentItem item = budget.Find_Item(component, name);
    item.expression = expression;
    item.expression_type = expression_type;
    item.distribution = distribution;
    item.sensitivity = 0.5;
    budget.Update_Item(budget.Component_Index(component), item);
}

// A budget with the kinds of records a real one holds: a Sum and an
// Individual component, an identifier with a replacement expression, a user
// variable standing for a group item, two groups and a full user input.
void Build_Budget(TBudget& budget, TPagesData& pages, const QString& prefix)
{
    const QString probe = prefix % QStringLiteral(" Probe");
    const QString plate = prefix % QStringLiteral(" Plate");
    QVERIFY(budget.Add_Component(probe));
    Add_Item(budget, probe, QStringLiteral("Resolution"), QStringLiteral("Sr"),
             EXPRESSION_CONSTANT_LINEAR, DISTRIBUTION_RECTANGULAR);

    QVERIFY(budget.Add_Component(plate));
    TComponent component = budget.Component(budget.Component_Index(plate));
    component.mode = MODE_INDIVIDUAL;
    component.length = 600.0;
    component.expansion_coefficient = 0.0065;
    component.export_equipment = true;
    budget.Update_Component(component);
    Add_Item(budget, plate, QStringLiteral("Flatness"), QStringLiteral("0.0012"),
             EXPRESSION_LENGTH_DEPENDENT_LINEAR, DISTRIBUTION_NORMAL);
    Add_Item(budget, plate, QStringLiteral("Thermal"), QStringLiteral("CTEd*Tr"),
             EXPRESSION_LENGTH_DEPENDENT_LINEAR, DISTRIBUTION_U);
    QVERIFY(budget.Add_Instance(plate, QStringLiteral("GP-17")));
    const int plate_id = budget.Component_Index(plate);
    TComponentIdentifier identifier = budget.Instance(plate_id, 0);
    identifier.calibration_date = QStringLiteral("Jan 5 2009");
    identifier.calibration_due_date = QStringLiteral("Jan 5 2011");
    identifier.length = 630.5;
    identifier.expansion_coefficient = 0.00625;
    budget.Update_Instance(plate_id, identifier);
    QVERIFY(budget.Set_Expression(plate, QStringLiteral("Flatness"), QStringLiteral("GP-17"),
                                  QStringLiteral("0.0009"), false));

    pages.variables = {TVariable{QStringLiteral("Uplate"), plate % QStringLiteral(" - Flatness")},
                       TVariable{QStringLiteral("Spare"), QString()}};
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

QByteArray Read_All(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool Write_All(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList Names(const std::vector<TVariable>& variables)
{
    QStringList names;
    for (const TVariable& variable : variables)
        names << variable.name % QStringLiteral(" = ") % variable.description;
    return names;
}

void Tree_Lines(const QTreeWidgetItem* node, int depth, QStringList* lines)
{
    *lines << QString(depth * 2, QLatin1Char(' ')) % node->text(0);
    for (int child = 0; child < node->childCount(); ++child)
        Tree_Lines(node->child(child), depth + 1, lines);
}

} // namespace

class TestWindowFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void Save_On_New_Budget_Asks_For_A_Name();
    void Save_As_Naming_data();
    void Save_As_Naming();
    void File_Directory_Follows_The_Last_File();
    void Save_Then_Open_Gives_Back_The_Budget();
    void Open_Questions_data();
    void Open_Questions();
    void Cancelled_Dialogs_Change_Nothing();
    void New_Keeps_The_Variables_Page();
    void New_Answered_No_Changes_Nothing();
    void Failed_Read_Changes_Nothing_data();
    void Failed_Read_Changes_Nothing();
    void Failed_Save_As_Keeps_Modified();
    void Failed_Save_Keeps_Modified_And_Close_Guard();
    void Drag_Enter_Accepts_Uri_Lists();
    void Drop_data();
    void Drop();
    void Drop_Of_Another_Kind_Of_File_Reports_Failure();
    void The_Shipped_Example_Opens();

private:
    // The whole visible and stored state the file commands may touch.
    struct TState
    {
        std::vector<TComponent> components;
        QStringList tree;
        QStringList variables;
        std::vector<TReportGroup> groups;
        TUserInput input;
        QStringList report_groups;
        QString report_group;
        QString file_name;
        bool modified = false;
        bool save = false;
        bool save_as = false;
        bool component_page = false;
        bool component_item_page = false;
    };
    TState State() const;
    void Compare_States(const TState& actual, const TState& expected);

    QString Path(const QString& name) const { return dir->filePath(name); }
    // Writes a budget file as the program writes it, with its page data.
    void Write_Budget(const QString& path, const QString& prefix, TPagesData* pages = nullptr);
    // Opens through the Open command with no unsaved changes.
    void Open_File(const QString& path);
    void Trigger(const char* action);
    // Drags the urls onto the window and drops them there, as a file manager does.
    void Drop_Urls(const QList<QUrl>& urls);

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

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TStrovelEditor> editor;
};

void TestWindowFiles::init()
{
    TDialogSeam::Clear_Queue();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    editor = std::make_unique<TStrovelEditor>();
}

void TestWindowFiles::cleanup()
{
    // a test that ends with answers left over asked fewer questions than it meant to
    QCOMPARE(TDialogSeam::Pending_Answers(), 0);
    QCOMPARE(TDialogSeam::Pending_File_Names(), 0);
    TDialogSeam::Clear_Queue();
    editor.reset();
    dir.reset();
}

TestWindowFiles::TState TestWindowFiles::State() const
{
    TState state;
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

void TestWindowFiles::Open_File(const QString& path)
{
    QVERIFY(!editor->Is_Modified());
    TDialogSeam::Queue_File_Name(path);
    Trigger("open_action");
    QCOMPARE(editor->File_Name(), path);
}

void TestWindowFiles::Trigger(const char* action)
{
    QAction* found = editor->findChild<QAction*>(QLatin1String(action));
    QVERIFY(found);
    found->trigger();
}

void TestWindowFiles::Drop_Urls(const QList<QUrl>& urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    // the application hands the drop to the widget that accepted the drag
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor.get(), &drop);
}

void TestWindowFiles::Save_On_New_Budget_Asks_For_A_Name()
{
    editor->Set_Modified();
    const QString path = Path(QStringLiteral("first.strovel"));
    TDialogSeam::Queue_File_Name(path);
    Trigger("save_action");

    const TDialogSeam::TFileRequest request = TDialogSeam::Last_File_Request();
    QCOMPARE(request.caption, save_caption);
    QCOMPARE(request.filter, filter);
    QCOMPARE(request.directory, QCoreApplication::applicationDirPath());
    QVERIFY(QFile::exists(path));
    QCOMPARE(editor->File_Name(), path);
    QVERIFY(!editor->Is_Modified());
    QVERIFY(!editor->findChild<QAction*>(QStringLiteral("save_action"))->isEnabled());
    QVERIFY(editor->findChild<QAction*>(QStringLiteral("save_as_action"))->isEnabled());

    // with a name, Save writes there without asking
    editor->Set_Modified();
    QVERIFY(QFile::remove(path));
    Trigger("save_action");
    QVERIFY(QFile::exists(path));
    QVERIFY(!editor->Is_Modified());
}

void TestWindowFiles::Save_As_Naming_data()
{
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
    QTest::newRow("another extension") << "budget.xml"
                                       << "budget.xml.strovel";
    QTest::newRow("extension without dot") << "budgetstrovel"
                                           << "budgetstrovel.strovel";
}

void TestWindowFiles::Save_As_Naming()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);

    editor->Set_Modified();
    TDialogSeam::Queue_File_Name(Path(chosen));
    Trigger("save_as_action");

    QCOMPARE(editor->File_Name(), Path(written));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{written});
    QVERIFY(!editor->Is_Modified());
}

void TestWindowFiles::File_Directory_Follows_The_Last_File()
{
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("saved")));
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("opened")));

    editor->Set_Modified();
    TDialogSeam::Queue_File_Name(Path(QStringLiteral("saved/one")));
    Trigger("save_as_action");
    QCOMPARE(editor->File_Directory(), Path(QStringLiteral("saved")));

    // the next dialog starts there; cancelling it keeps the folder
    TDialogSeam::Queue_File_Name(QString());
    Trigger("open_action");
    QCOMPARE(TDialogSeam::Last_File_Request().caption, open_caption);
    QCOMPARE(TDialogSeam::Last_File_Request().filter, filter);
    QCOMPARE(TDialogSeam::Last_File_Request().directory, Path(QStringLiteral("saved")));
    QCOMPARE(editor->File_Directory(), Path(QStringLiteral("saved")));

    const QString opened = Path(QStringLiteral("opened/two.strovel"));
    Write_Budget(opened, QStringLiteral("B"));
    Open_File(opened);
    QCOMPARE(editor->File_Directory(), Path(QStringLiteral("opened")));

    editor->Set_Modified();
    TDialogSeam::Queue_File_Name(QString());
    Trigger("save_as_action");
    QCOMPARE(TDialogSeam::Last_File_Request().directory, Path(QStringLiteral("opened")));
}

void TestWindowFiles::Save_Then_Open_Gives_Back_The_Budget()
{
    const QString original = Path(QStringLiteral("original.strovel"));
    TPagesData pages;
    Write_Budget(original, QStringLiteral("A"), &pages);
    TBudget expected;
    TPagesData unused;
    Build_Budget(expected, unused, QStringLiteral("A"));

    Open_File(original);
    QCOMPARE(Names(Variables_Page()->User_Variables()), Names(pages.variables));
    QVERIFY(Groups_Page()->Groups() == pages.groups);
    QVERIFY(Variables_Page()->User_Input() == pages.input);

    // the copy is written from what the pages hold, not from the file read
    const QString copy = Path(QStringLiteral("copy.strovel"));
    editor->Set_Modified();
    TDialogSeam::Queue_File_Name(copy);
    Trigger("save_as_action");
    QCOMPARE(editor->File_Name(), copy);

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
    QCOMPARE(state.report_groups.mid(state.report_groups.size() - 2),
             (QStringList{QStringLiteral("A all"), QStringLiteral("A probe")}));
    QVERIFY(state.tree.contains(QStringLiteral("  A Plate")));
    QVERIFY(state.tree.contains(QStringLiteral("    Flatness")));
    QVERIFY(!state.modified);
    QVERIFY(!state.save);
    QVERIFY(state.save_as);
    QVERIFY(!state.component_page);
    QVERIFY(!state.component_item_page);
    QCOMPARE(Read_All(copy).size() > 0, true);
}

void TestWindowFiles::Open_Questions_data()
{
    QTest::addColumn<bool>("first");
    QTest::addColumn<bool>("dialog_shown");
    QTest::addColumn<bool>("second");
    QTest::addColumn<bool>("opened");

    QTest::newRow("yes, yes") << true << true << true << true;
    QTest::newRow("no at the first shows no dialog") << false << false << false << false;
    QTest::newRow("no at the second") << true << true << false << false;
}

void TestWindowFiles::Open_Questions()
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
    if (first)
        SeamAnswers::Yes(&first_message);
    else
        SeamAnswers::No(&first_message);
    if (dialog_shown)
    {
        TDialogSeam::Queue_File_Name(other);
        if (second)
            SeamAnswers::Yes(&second_message);
        else
            SeamAnswers::No(&second_message);
    }
    const QString caption_before = TDialogSeam::Last_File_Request().caption;
    Trigger("open_action");

    QVERIFY(first_message.contains(question));
    if (dialog_shown)
        QVERIFY(second_message.contains(question));
    else
        QCOMPARE(TDialogSeam::Last_File_Request().caption, caption_before);

    if (opened)
    {
        QCOMPARE(editor->File_Name(), other);
        QCOMPARE(editor->Budget().Component_Name(0), QStringLiteral("B Probe"));
        QVERIFY(!editor->Is_Modified());
    }
    else
    {
        // also the report page and the groups of the open budget are kept
        Compare_States(State(), before);
    }
}

void TestWindowFiles::Cancelled_Dialogs_Change_Nothing()
{
    const QString current = Path(QStringLiteral("current.strovel"));
    Write_Budget(current, QStringLiteral("A"));
    Open_File(current);
    editor->Set_Modified();
    const TState before = State();

    SeamAnswers::Yes();
    TDialogSeam::Queue_File_Name(QString());
    Trigger("open_action");
    Compare_States(State(), before);

    TDialogSeam::Queue_File_Name(QString());
    Trigger("save_as_action");
    Compare_States(State(), before);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files),
             QStringList{QStringLiteral("current.strovel")});
}

void TestWindowFiles::New_Keeps_The_Variables_Page()
{
    const QString current = Path(QStringLiteral("current.strovel"));
    TPagesData pages;
    Write_Budget(current, QStringLiteral("A"), &pages);
    Open_File(current);
    editor->Set_Modified();

    SeamAnswers::Yes();
    Trigger("new_action");

    const TState state = State();
    QVERIFY(state.components.empty());
    QCOMPARE(state.tree.size(), 1); // the root alone
    QCOMPARE(state.variables, Names(pages.variables));
    QVERIFY(state.input == pages.input);
    QVERIFY(state.groups.empty());
    QVERIFY(!state.report_groups.contains(QStringLiteral("A all")));
    QCOMPARE(state.file_name, current);
    QVERIFY(!state.modified);
    QVERIFY(!state.save);
    QVERIFY(!state.save_as);
    QVERIFY(!state.component_page);
    QVERIFY(!state.component_item_page);
    QVERIFY(Log_Text().isEmpty());

    // a later Save writes over the file that was open, without asking
    editor->Set_Modified();
    Trigger("save_action");
    TBudget reread;
    TPagesData read;
    QVERIFY(reread.Load_Budget(current, &read.variables, &read.groups, &read.input));
    QCOMPARE(reread.Component_Count(), 0);
    QCOMPARE(Names(read.variables), Names(pages.variables));
}

void TestWindowFiles::New_Answered_No_Changes_Nothing()
{
    const QString current = Path(QStringLiteral("current.strovel"));
    Write_Budget(current, QStringLiteral("A"));
    Open_File(current);
    editor->Set_Modified();
    const TState before = State();

    QString message;
    SeamAnswers::No(&message);
    Trigger("new_action");
    QVERIFY(message.contains(question));
    Compare_States(State(), before);
}

void TestWindowFiles::Failed_Read_Changes_Nothing_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<int>("keep_bytes");
    QTest::addColumn<QString>("message");

    QTest::newRow("unsupported version")
        << QByteArray("File_Version=\"3\"") << QByteArray("File_Version=\"4\"") << -1
        << "Strovel_Data file version not supported";
    QTest::newRow("truncated") << QByteArray() << QByteArray() << 1500
                               << "ERR:  Reference file XML parse error";
    QTest::newRow("wrong root") << QByteArray("Strovel_Data") << QByteArray("Strovel_Budget") << -1
                                << "ERR:  Identification";
    // well-formed, refused only after the first component has been read
    QTest::newRow("element missing in the last component")
        << QByteArray("<Mode>Individual</Mode>") << QByteArray() << -1
        << "ERR:  Node 'Mode' is missing from node 'Component' and not optional.";
    QTest::newRow("missing user input")
        << QByteArray("Machine_Scale>") << QByteArray("Scale>") << -1
        << "ERR:  Node 'Machine_Scale' is missing from node 'User_Input' and not optional.";
}

void TestWindowFiles::Failed_Read_Changes_Nothing()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(int, keep_bytes);
    QFETCH(QString, message);

    const QString current = Path(QStringLiteral("current.strovel"));
    const QString broken = Path(QStringLiteral("broken.strovel"));
    Write_Budget(current, QStringLiteral("A"));
    Write_Budget(broken, QStringLiteral("B"));
    QByteArray bytes = Read_All(broken);
    if (!from.isEmpty())
    {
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
        const QSignalBlocker blocker(chooser);
        chooser->setCurrentIndex(chosen);
    }
    editor->Set_Modified();
    const TState before = State();

    SeamAnswers::Yes();
    TDialogSeam::Queue_File_Name(broken);
    SeamAnswers::Yes();
    Trigger("open_action");

    QVERIFY2(Log_Text().startsWith(message), qPrintable(Log_Text()));
    QCOMPARE(Tabs()->currentIndex(), 4);
    Compare_States(State(), before);
}

void TestWindowFiles::Failed_Save_As_Keeps_Modified()
{
    // no one, not even root, can make a folder below a regular file
    QVERIFY(Write_All(Path(QStringLiteral("plain")), QByteArray("x")));
    editor->Set_Modified();
    const TState before = State();

    TDialogSeam::Queue_File_Name(Path(QStringLiteral("plain/budget.strovel")));
    Trigger("save_as_action");

    QVERIFY2(Log_Text().startsWith(QStringLiteral("ERR:  ")), qPrintable(Log_Text()));
    QCOMPARE(Tabs()->currentIndex(), 4);
    Compare_States(State(), before);
}

void TestWindowFiles::Failed_Save_Keeps_Modified_And_Close_Guard()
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

    Trigger("save_action");
    QVERIFY2(Log_Text().startsWith(QStringLiteral("ERR:  ")), qPrintable(Log_Text()));
    QCOMPARE(Tabs()->currentIndex(), 4);
    Compare_States(State(), before);

    QString message;
    SeamAnswers::No(&message);
    QVERIFY(!editor->close());
    QVERIFY(message.contains(QStringLiteral("Are you sure you want to close?")));
}

void TestWindowFiles::Drag_Enter_Accepts_Uri_Lists()
{
    QMimeData uris;
    uris.setUrls({QUrl::fromLocalFile(Path(QStringLiteral("a.strovel")))});
    QDragEnterEvent accepted(QPoint(10, 10), Qt::CopyAction, &uris, Qt::LeftButton, Qt::NoModifier);
    accepted.ignore();
    QCoreApplication::sendEvent(editor.get(), &accepted);
    QVERIFY(accepted.isAccepted());
    QCOMPARE(accepted.dropAction(), Qt::CopyAction);

    QMimeData text;
    text.setText(QStringLiteral("a.strovel"));
    QDragEnterEvent ignored(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor.get(), &ignored);
    QVERIFY(!ignored.isAccepted());
}

void TestWindowFiles::Drop_data()
{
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

void TestWindowFiles::Drop()
{
    QFETCH(QStringList, urls);
    QFETCH(bool, opened);

    Write_Budget(Path(QStringLiteral("dropped.strovel")), QStringLiteral("B"));
    Write_Budget(Path(QStringLiteral("other.strovel")), QStringLiteral("C"));
    const QString current = Path(QStringLiteral("current.strovel"));
    Write_Budget(current, QStringLiteral("A"));
    Open_File(current);
    editor->Set_Modified();
    const TState before = State();

    QList<QUrl> list;
    for (const QString& url : urls)
        list << (url.contains(QLatin1Char(':')) ? QUrl(url) : QUrl::fromLocalFile(Path(url)));
    QString message;
    if (opened)
        SeamAnswers::Yes(&message);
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

void TestWindowFiles::Drop_Of_Another_Kind_Of_File_Reports_Failure()
{
    const QString picture = Path(QStringLiteral("picture.png"));
    QVERIFY(Write_All(picture, QByteArray("\x89PNG\r\n\x1a\n not a budget")));
    const TState before = State();

    Drop_Urls({QUrl::fromLocalFile(picture)});

    QVERIFY2(Log_Text().startsWith(QStringLiteral("ERR:  ")), qPrintable(Log_Text()));
    QCOMPARE(Tabs()->currentIndex(), 4);
    Compare_States(State(), before);
}

void TestWindowFiles::The_Shipped_Example_Opens()
{
    const QString example = QDir::cleanPath(
        QStringLiteral(STROVEL_TEST_DATA "/../../examples/gum_end_gauge_50mm.strovel"));
    QVERIFY(QFile::exists(example));
    Open_File(example);

    QVERIFY2(Log_Text().isEmpty(), qPrintable(Log_Text()));
    QCOMPARE(editor->Budget().Component_Count(), 3);
    QCOMPARE(Groups_Page()->Group_Names(), QStringList{QStringLiteral("End gauge 50 mm")});
    QVERIFY(State().report_groups.contains(QStringLiteral("End gauge 50 mm")));
    QCOMPARE(Variables_Page()->Report_End(), 50.0);
    QCOMPARE(Variables_Page()->Report_Increment(), 5.0);
    QVERIFY(!editor->Is_Modified());
}

QTEST_MAIN(TestWindowFiles)
#include "tst_window_files.moc"
