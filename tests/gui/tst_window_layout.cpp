// The window's layout as the user meets it on a 1024 x 768 screen: what a
// Monte Carlo check adds must fit in it, the greyed item page shows no item
// that is not the current one, and the notes under the item's fields appear
// without moving the controls below them.

#include "guitestsupport.h"
#include "reportwidget.h"
#include "seamanswers.h"
#include "stroveleditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using Test_Support::Pick_Entry;

namespace
{
const QSize small_screen(1024, 768);
const int components_tab = 0;
const int variables_tab = 1;
const int report_tab = 3;

QString Report_Fixture()
{
    return QStringLiteral(STROVEL_TEST_DATA "/report_budget.strovel");
}

// Where a widget is in the window, as the pointer finds it.
QRect In_Window(const QWidget* widget, const QWidget* window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// Lets the posted layout requests run, as the event loop would between two
// user actions.
void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}
} // namespace

class TestWindowLayout : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void monteCarloKeepsTheWindowOnTheScreen();
    void itemPageShowsOnlyTheCurrentItem();
    void expressionNoteKnowsThePresentVariables();
    void replacementExpressionIsCheckedToo();
    void notesDoNotMoveTheControlsBelow_data();
    void notesDoNotMoveTheControlsBelow();

private:
    template <class T> T* Find(const char* name) const
    {
        return editor->findChild<T*>(QLatin1String(name));
    }
    QTabWidget* Tabs() const { return Find<QTabWidget>("tab_widget"); }
    QTreeWidget* Tree() const { return Find<QTreeWidget>("budget_tree"); }
    void Select(const QString& component, const QString& item = QString());
    void Click_Identifier(const QString& name);
    void Check_Within_Window(const QWidget* widget);
    void Check_Item_Page_Follows_Selection();

    std::unique_ptr<TStrovelEditor> editor;
};

void TestWindowLayout::init()
{
    Dialog_Seam::Clear_Queue();
    editor = std::make_unique<TStrovelEditor>();
    editor->resize(small_screen);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    Settle();
    QCOMPARE(editor->size(), small_screen);
}

void TestWindowLayout::cleanup()
{
    editor.reset();
    QCOMPARE(Dialog_Seam::Pending_Answers(), 0);
    Dialog_Seam::Clear_Queue();
}

void TestWindowLayout::Select(const QString& component, const QString& item)
{
    QTreeWidgetItem* node = Test_Support::Budget_Tree_Node(Tree(), component, item);
    QVERIFY2(node, qPrintable(component + QLatin1Char('/') + item));
    Tree()->setCurrentItem(node);
}

void TestWindowLayout::Click_Identifier(const QString& name)
{
    QListWidget* list = Find<QListWidget>("identifier_list");
    QVERIFY(list);
    const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    QVERIFY2(found.size() == 1, qPrintable(name));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(found.first()).center());
}

void TestWindowLayout::Check_Within_Window(const QWidget* widget)
{
    QVERIFY2(widget->isVisible(), qPrintable(widget->objectName()));
    QVERIFY2(editor->rect().contains(In_Window(widget, editor.get())),
             qPrintable(widget->objectName()));
}

// The item page shows the one item selected in the tree, or nothing at all.
void TestWindowLayout::Check_Item_Page_Follows_Selection()
{
    const QList<QTreeWidgetItem*> selected = Tree()->selectedItems();
    const QTreeWidgetItem* node = selected.size() == 1 ? selected.first() : nullptr;
    const bool item_shown = node && node->parent() && node->parent()->parent();
    QCOMPARE(Find<QWidget>("component_item_page")->isEnabled(), item_shown);
    const QString shown = Find<QLineEdit>("expression_field")->text();
    if (!item_shown)
    {
        QCOMPARE(shown, QString());
        return;
    }
    const TComponentItem item = editor->Budget().Find_Item(node->parent()->text(0), node->text(0));
    QCOMPARE(shown, item.expression);
}

void TestWindowLayout::monteCarloKeepsTheWindowOnTheScreen()
{
    editor->Open_Budget_File(QStringLiteral(STROVEL_GUM_EXAMPLE));
    Tabs()->setCurrentIndex(report_tab);
    QComboBox* chooser = Find<QComboBox>("group_chooser");
    QVERIFY(Pick_Entry(chooser, chooser->findText(QStringLiteral("End gauge 50 mm"))));
    TReportWidget* page = Find<TReportWidget>("report_page");
    page->Complete_Chart();
    page->Set_Monte_Carlo_Options(100000, 7);
    QPushButton* button = Find<QPushButton>("monte_carlo_button");
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    page->Complete_Monte_Carlo();
    QVERIFY(!page->Monte_Carlo_Line().isEmpty());
    Settle();

    // The result's line and histogram make the page ask for no room the
    // screen does not have: the window keeps its size.
    QCOMPARE(editor->size(), small_screen);
    QVERIFY2(editor->minimumSize().width() <= small_screen.width() &&
                 editor->minimumSize().height() <= small_screen.height(),
             qPrintable(QStringLiteral("%1 x %2")
                            .arg(editor->minimumSize().width())
                            .arg(editor->minimumSize().height())));
    QWidget* histogram = Find<QWidget>("monte_carlo_chart");
    Check_Within_Window(button);
    Check_Within_Window(histogram);
    Check_Within_Window(Find<QLabel>("monte_carlo_label"));
    QVERIFY(histogram->width() >= histogram->minimumSizeHint().width());

    // and the other pages of the same window are whole too
    Tabs()->setCurrentIndex(components_tab);
    Select(QStringLiteral("Comparator"), QStringLiteral("Random effects"));
    Settle();
    QCOMPARE(editor->size(), small_screen);
    Check_Within_Window(Find<QWidget>("component_item_page"));
    Check_Within_Window(Find<QLineEdit>("expression_field"));
}

void TestWindowLayout::itemPageShowsOnlyTheCurrentItem()
{
    editor->Open_Budget_File(Report_Fixture());
    QWidget* item_page = Find<QWidget>("component_item_page");
    QLineEdit* expression = Find<QLineEdit>("expression_field");
    QLineEdit* sensitivity = Find<QLineEdit>("sensitivity_field");
    QComboBox* distribution = Find<QComboBox>("distribution_box");
    QLabel* heading = Find<QLabel>("heading_label");

    Select(QStringLiteral("Probe"), QStringLiteral("Repeatability"));
    QVERIFY(item_page->isEnabled());
    QCOMPARE(expression->text(), QStringLiteral("0.003"));
    Settle();
    const QRect options = In_Window(Find<QCheckBox>("use_default_check"), editor.get());

    // another component: its page is shown, and none of the probe's item
    Select(QStringLiteral("Gauge"));
    QVERIFY(!item_page->isEnabled());
    QCOMPARE(expression->text(), QString());
    QCOMPARE(sensitivity->text(), QString());
    QCOMPARE(distribution->currentIndex(), -1);
    // the emptied page keeps its rows where they were
    Settle();
    QCOMPARE(In_Window(Find<QCheckBox>("use_default_check"), editor.get()), options);
    // nor under that component's identifier
    Click_Identifier(QStringLiteral("G1"));
    QCOMPARE(heading->text(), QStringLiteral("Identifier: G1"));
    QVERIFY(!item_page->isEnabled());
    QCOMPARE(expression->text(), QString());

    Select(QStringLiteral("Gauge"), QStringLiteral("Expansion"));
    QVERIFY(item_page->isEnabled());
    QCOMPARE(expression->text(), QStringLiteral("CTEd*Td"));

    // the item removed is not shown as if it were still there
    Seam_Answers::Yes();
    Find<QToolButton>("remove_item_button")->click();
    QVERIFY(editor->Budget().Item_Names(QStringLiteral("Gauge")).isEmpty());
    QVERIFY(!item_page->isEnabled());
    QCOMPARE(expression->text(), QString());
    QCOMPARE(sensitivity->text(), QString());
    // after the undo the page shows the item selected, or none
    editor->Undo_Stack().undo();
    Check_Item_Page_Follows_Selection();
    editor->Undo_Stack().redo();
    Check_Item_Page_Follows_Selection();

    // two nodes selected: no one item
    Select(QStringLiteral("Probe"), QStringLiteral("Scale"));
    QCOMPARE(expression->text(), QStringLiteral("0.004"));
    Test_Support::Budget_Tree_Node(Tree(), QStringLiteral("Oven"), QString())->setSelected(true);
    QVERIFY(!item_page->isEnabled());
    QCOMPARE(expression->text(), QString());
}

void TestWindowLayout::expressionNoteKnowsThePresentVariables()
{
    editor->Open_Budget_File(Report_Fixture());
    QLabel* note = Find<QLabel>("expression_note");
    QLineEdit* expression = Find<QLineEdit>("expression_field");

    // a user variable and the reserved and local ones are known
    Select(QStringLiteral("Transfer"), QStringLiteral("Probe link"));
    QCOMPARE(expression->text(), QStringLiteral("Uprobe*2"));
    QVERIFY(!note->isVisible());
    Select(QStringLiteral("Gauge"), QStringLiteral("Expansion"));
    QVERIFY(!note->isVisible());

    Select(QStringLiteral("Transfer"), QStringLiteral("Probe link"));
    expression->setFocus();
    expression->selectAll();
    QTest::keyClick(expression, Qt::Key_Delete);
    QTest::keyClicks(expression, QStringLiteral("Uprobe*Ustylus"));
    QVERIFY(note->isVisible());
    QVERIFY2(note->text().endsWith(QStringLiteral("unknown name 'Ustylus'.")),
             qPrintable(note->text()));
    QTest::keyClick(expression, Qt::Key_Return);
    // stored as typed
    QCOMPARE(editor->Budget()
                 .Find_Item(QStringLiteral("Transfer"), QStringLiteral("Probe link"))
                 .expression,
             QStringLiteral("Uprobe*Ustylus"));

    // the variable added on the Variables page: the note goes
    Tabs()->setCurrentIndex(variables_tab);
    Seam_Answers::Name(QStringLiteral("Ustylus"));
    QWidget* variables_page = Find<QWidget>("variables_page");
    variables_page->findChild<QToolButton*>(QStringLiteral("add_button"))->click();
    Tabs()->setCurrentIndex(components_tab);
    QVERIFY(!note->isVisible());
    // and comes back with the undo
    editor->Undo_Stack().undo();
    Tabs()->setCurrentIndex(components_tab);
    Select(QStringLiteral("Transfer"), QStringLiteral("Probe link"));
    QVERIFY(note->isVisible());
}

void TestWindowLayout::replacementExpressionIsCheckedToo()
{
    editor->Open_Budget_File(QStringLiteral(STROVEL_TEST_DATA "/undo_budget.strovel"));
    QLabel* note = Find<QLabel>("expression_note");
    QLineEdit* expression = Find<QLineEdit>("expression_field");
    Select(QStringLiteral("Probe"), QStringLiteral("Repeatability"));
    const QString default_expression = expression->text();
    Click_Identifier(QStringLiteral("P1"));
    QVERIFY(!Find<QCheckBox>("use_default_check")->isChecked());
    QVERIFY(!note->isVisible());

    expression->setFocus();
    expression->selectAll();
    QTest::keyClick(expression, Qt::Key_Delete);
    QTest::keyClicks(expression, QStringLiteral("Sdev*(Tr"));
    QVERIFY(note->isVisible());
    QVERIFY2(note->text().endsWith(QStringLiteral("a parenthesis is not closed.")),
             qPrintable(note->text()));
    QTest::keyClick(expression, Qt::Key_Return);
    // the identifier's own expression, stored as typed; the default keeps its text
    bool use_default = true;
    QString replacement;
    QVERIFY(editor->Budget().Replacement_Expression(
        QStringLiteral("Probe"), QStringLiteral("Repeatability"), QStringLiteral("P1"),
        &use_default, &replacement));
    QCOMPARE(replacement, QStringLiteral("Sdev*(Tr"));
    QCOMPARE(editor->Budget()
                 .Find_Item(QStringLiteral("Probe"), QStringLiteral("Repeatability"))
                 .expression,
             default_expression);
    // another item, whose expression can be evaluated, takes the note away
    Select(QStringLiteral("Probe"), QStringLiteral("Scale"));
    QVERIFY(!note->isVisible());
}

void TestWindowLayout::notesDoNotMoveTheControlsBelow_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("note");

    QTest::newRow("degrees of freedom refused") << "degrees_of_freedom_field"
                                                << "abc"
                                                << "degrees_of_freedom_note";
    QTest::newRow("reliability refused") << "reliability_field"
                                         << "200"
                                         << "degrees_of_freedom_note";
    QTest::newRow("expression") << "expression_field"
                                << "0.0001/(SQRT(3)"
                                << "expression_note";
}

void TestWindowLayout::notesDoNotMoveTheControlsBelow()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, note);

    editor->Open_Budget_File(Report_Fixture());
    Select(QStringLiteral("Probe"), QStringLiteral("Scale"));
    Settle();
    const char* const below[] = {"reliability_field", "use_default_check", "independent_radio",
                                 "dependent_radio",   "linear_radio",      "temperature_radio"};
    QHash<QString, QRect> before;
    for (const char* name : below)
        before.insert(QLatin1String(name), In_Window(Find<QWidget>(name), editor.get()));

    // Typed, then the pointer presses on the option below: the press moves
    // the focus, which ends the edit and brings up the note. The option must
    // still be where the pointer is.
    QLineEdit* edited = Find<QLineEdit>(field.toLatin1().constData());
    edited->setFocus();
    QTest::keyClicks(edited, typed);
    QRadioButton* target = Find<QRadioButton>("dependent_radio");
    const QPoint pointer = before.value(QStringLiteral("dependent_radio")).center();
    target->setFocus(Qt::MouseFocusReason);
    Settle();
    QVERIFY(Find<QLabel>(note.toLatin1().constData())->isVisible());
    for (const char* name : below)
    {
        if (QLatin1String(name) == field)
            continue;
        QCOMPARE(In_Window(Find<QWidget>(name), editor.get()), before.value(QLatin1String(name)));
    }
    QCOMPARE(editor->childAt(pointer) == target || target->isAncestorOf(editor->childAt(pointer)),
             true);
}

QTEST_MAIN(TestWindowLayout)
#include "tst_window_layout.moc"
