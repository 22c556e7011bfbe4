#ifndef STROVEL_TESTS_GUITESTSUPPORT_H
#define STROVEL_TESTS_GUITESTSUPPORT_H

// What the widget tests share: typing into a field and picking an entry as a
// user does, and opening the identifier chooser of a report row.

#include <QString>

class QComboBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TOptionEditorWidget;

namespace Test_Support
{

// Replaces the field's text by typing it, then ends the edit with Return, so
// that the field reports it (editingFinished) as a user's edit does.
void Type_Into_Field(QLineEdit* field, const QString& text);
// Replaces the field's text by typing it and leaves the edit open, as a user
// who has not yet left the field.
void Type_Without_Finishing(QLineEdit* field, const QString& text);
// The same for the field named `name` under `root`; false when there is none.
bool Type_Into_Field(QWidget* root, const QString& name, const QString& text);

// Picks the entry in the chooser's open drop-down, as the user would; this
// activates only that entry, not those passed on the way.
bool Pick_Entry(QComboBox* chooser, int index);

// Opens the identifier chooser (column 1) of the report tree's row; null when
// no editor opened.
QComboBox* Open_Identifier_Editor(TOptionEditorWidget* tree, int row);

// The budget tree's node of the component (and of its item when `item` is
// not empty), the root for no component; null when there is none.
QTreeWidgetItem* Budget_Tree_Node(const QTreeWidget* tree, const QString& component,
                                  const QString& item);

} // namespace Test_Support

#endif
