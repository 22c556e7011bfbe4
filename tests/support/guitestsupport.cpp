/*
 * Drives widgets through QTest key events, so that their signals fire as they do for a user, and
 * finds the editors and tree nodes that tests inspect. The lookup by object name hands over to the
 * pointer version, which types through Type_Without_Finishing and then adds the Return that ends
 * the edit. A failed lookup comes back as false or null for the caller to check, whereas a null
 * field fails the running test.
 */
#include "guitestsupport.h"

#include "optioneditor.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

namespace Test_Support
{

void Type_Into_Field(QLineEdit* field, const QString& text)
{
    QVERIFY(field);
    Type_Without_Finishing(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

void Type_Without_Finishing(QLineEdit* field, const QString& text)
{
    // A failing QVERIFY records the failure and returns from this helper only; the calling code
    // runs on.
    QVERIFY(field);
    field->setFocus();
    field->selectAll();
    // Typing an empty text sends no key at all, so the selected old text would stay; Delete
    // removes it.
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    else
        QTest::keyClicks(field, text);
}

bool Type_Into_Field(QWidget* root, const QString& name, const QString& text)
{
    QLineEdit* field = root->findChild<QLineEdit*>(name);
    if (!field)
        return false;
    Type_Into_Field(field, text);
    return true;
}

bool Pick_Entry(QComboBox* chooser, int index)
{
    if (index < 0 || index >= chooser->count())
        return false;
    chooser->showPopup();
    QAbstractItemView* list = chooser->view();
    if (!QTest::qWaitForWindowExposed(list->window()))
        return false;
    list->setCurrentIndex(list->model()->index(index, 0));
    QTest::keyClick(list, Qt::Key_Return);
    // the report may have put the chooser back already, so only the pick is checked
    return !list->isVisible();
}

QComboBox* Open_Identifier_Editor(TOptionEditorWidget* tree, int row)
{
    tree->setFocus();
    tree->editItem(tree->topLevelItem(row), 1);
    const QList<QComboBox*> combos = tree->viewport()->findChildren<QComboBox*>();
    // Hidden combo boxes under the viewport are passed over; only a visible one counts as the open
    // editor.
    for (QComboBox* combo : combos)
    {
        if (combo->isVisible())
            return combo;
    }
    return nullptr;
}

QTreeWidgetItem* Budget_Tree_Node(const QTreeWidget* tree, const QString& component,
                                  const QString& item)
{
    if (!tree || tree->topLevelItemCount() != 1)
        return nullptr;
    QTreeWidgetItem* root = tree->topLevelItem(0);
    if (component.isEmpty())
        return root;
    for (int c = 0; c < root->childCount(); ++c)
    {
        QTreeWidgetItem* component_node = root->child(c);
        if (component_node->text(0) != component)
            continue;
        if (item.isEmpty())
            return component_node;
        for (int i = 0; i < component_node->childCount(); ++i)
        {
            if (component_node->child(i)->text(0) == item)
                return component_node->child(i);
        }
    }
    return nullptr;
}

} // namespace Test_Support
