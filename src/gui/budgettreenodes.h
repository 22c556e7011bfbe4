#ifndef STROVEL_BUDGETTREENODES_H
#define STROVEL_BUDGETTREENODES_H

#include <QList>
#include <QString>
#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;

// The nodes of the main window's budget tree: the root, a node per component
// and below it a node per item. Each node also carries the name the budget
// knows it by: the tree writes an edited text into the node before the window
// hears of it, so the text alone cannot tell which record was renamed.
namespace Budget_Tree
{

QString Root_Text();
// an editable node standing for `name`
QTreeWidgetItem* New_Node(QTreeWidgetItem* parent, const QString& name);
QString Stored_Name(const QTreeWidgetItem* node);
// the node stands for `name` from now on, and shows it
void Set_Stored_Name(QTreeWidgetItem* node, const QString& name);
// How deep a node lies, and so what it stands for.
enum TNodeLevel
{
    NODE_NONE = -1, // no node, or not one alone
    NODE_ROOT = 0,
    NODE_COMPONENT = 1,
    NODE_ITEM = 2
};
TNodeLevel Node_Level(const QTreeWidgetItem* node);
// the node whose text an editor has changed, or null
QTreeWidgetItem* Edited_Node(QTreeWidget* tree);
// The selected nodes by the names they stand for, to tell whether a change of
// the nodes changed the selection.
QStringList Selection_Names(const QTreeWidget* tree);
// Gives `parent` one child per name: the children of names that stay are
// kept, the others deleted, new ones made and returned. One name gone and one
// new is a rename, done on the node itself, so that it keeps its place in the
// selection, its children and its open state. The tree sorts a renamed node
// into place by itself, and the whole tree once after new nodes.
QList<QTreeWidgetItem*> Sync_Children(QTreeWidgetItem* parent, const QStringList& names);

} // namespace Budget_Tree

#endif
