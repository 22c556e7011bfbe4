/*
 * Builds and reads the nodes of the budget tree, keeping in each node, beside its visible text,
 * the name it stands for under a data role of its own. Both are written together when a node is
 * made or renamed, so a difference between them marks a node that has just been edited.
 * Sync_Children matches the children of a node to a list of names by these stored names, not by
 * the text.
 */
#include "budgettreenodes.h"

#include <QHash>
#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace
{
const int Stored_Name_Role = Qt::UserRole + 1;
} // namespace

namespace Budget_Tree
{

QString Root_Text()
{
    return QStringLiteral("Strovel Data");
}

QTreeWidgetItem* New_Node(QTreeWidgetItem* parent, const QString& name)
{
    QTreeWidgetItem* node = new QTreeWidgetItem(parent, QStringList(name));
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    node->setData(0, Stored_Name_Role, name);
    return node;
}

QString Stored_Name(const QTreeWidgetItem* node)
{
    return node->data(0, Stored_Name_Role).toString();
}

void Set_Stored_Name(QTreeWidgetItem* node, const QString& name)
{
    node->setText(0, name);
    node->setData(0, Stored_Name_Role, name);
}

// Counts the ancestors: a top-level node gives 0, its child 1, a grandchild 2. The node must not
// be null; NODE_NONE is never returned here.
TNodeLevel Node_Level(const QTreeWidgetItem* node)
{
    int level = 0;
    for (const QTreeWidgetItem* parent = node->parent(); parent; parent = parent->parent())
        ++level;
    return static_cast<TNodeLevel>(level);
}

QTreeWidgetItem* Edited_Node(QTreeWidget* tree)
{
    for (int top = 0; top < tree->topLevelItemCount(); ++top)
    {
        const QTreeWidgetItem* root = tree->topLevelItem(top);
        for (int c = 0; c < root->childCount(); ++c)
        {
            QTreeWidgetItem* component = root->child(c);
            if (component->text(0) != Stored_Name(component))
                return component;
            for (int i = 0; i < component->childCount(); ++i)
            {
                QTreeWidgetItem* item = component->child(i);
                if (item->text(0) != Stored_Name(item))
                    return item;
            }
        }
    }
    return nullptr;
}

QStringList Selection_Names(const QTreeWidget* tree)
{
    QStringList names;
    const QList<QTreeWidgetItem*> selected = tree->selectedItems();
    for (const QTreeWidgetItem* node : selected)
    {
        const QTreeWidgetItem* parent = node->parent();
        // An item is written as "component/item", so that items of the same name under two
        // components stay distinct.
        names << (parent && parent->parent() ? Stored_Name(parent) + QLatin1Char('/') : QString()) +
                     Stored_Name(node);
    }
    return names;
}

QList<QTreeWidgetItem*> Sync_Children(QTreeWidgetItem* parent, const QStringList& names)
{
    QHash<QString, QTreeWidgetItem*> children;
    for (int i = 0; i < parent->childCount(); ++i)
        children.insert(Stored_Name(parent->child(i)), parent->child(i));
    QStringList missing;
    for (const QString& name : names)
    {
        if (!children.remove(name))
            missing << name;
    }
    // With children A and B and the names A and C, A is matched and leaves the hash; C is missing
    // and B is left over, so B becomes C.
    if (missing.size() == 1 && children.size() == 1)
    {
        Set_Stored_Name(children.begin().value(), missing.first());
        return {};
    }
    QList<QTreeWidgetItem*> created;
    for (const QString& name : qAsConst(missing))
        created << New_Node(parent, name);
    // Deleting a tree item also takes it out of its parent.
    for (QTreeWidgetItem* gone : qAsConst(children))
        delete gone;
    return created;
}
} // namespace Budget_Tree
