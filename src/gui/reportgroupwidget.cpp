/*
 * Shows a budget's report groups and lets the user add, rename and remove them, choose their items
 * and set their tolerance. The document holds the groups and the group list mirrors them row by
 * row. Edits go through the undo stack, and the document's Groups_Changed brings the lists up to
 * date through Refresh_Groups, unless pushing says the page made the edit itself. The rest of the
 * page follows the one selected group, whose name is kept in current_group. Code that fills the
 * available list blocks its signals, because a selection change there counts as an edit by the
 * user.
 */
#include "reportgroupwidget.h"

#include "correlationpanel.h"
#include "pagewidgets.h"

#include "budgetdocument.h"
#include "budgetundostack.h"
#include "conformance.h"
#include "dialogseam.h"
#include "namedialog.h"
#include "precondition.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QBrush>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QScopedValueRollback>
#include <QSet>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace
{
// Marks the available entries that stand for no group item of the budget.
const int Missing_Role = Qt::UserRole + 1;

// Budget items never get this role; their data is then an invalid QVariant, which reads as false.
bool Is_Missing(const QListWidgetItem* entry)
{
    return entry->data(Missing_Role).toBool();
}

QString Missing_Group_Tip()
{
    return QStringLiteral("Holds items no longer in the budget");
}

// The available items: a plain click takes one item in or out of the group,
// and never drops the others. Dragging over the list toggles nothing, so a
// slip of the mouse changes at most the item it began on.
class TToggleList : public QListWidget
{
public:
    using QListWidget::QListWidget;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override
    {
        // The event may be null, so it is tested before its type. Every event but a mouse move
        // gets the list's usual multi-selection handling.
        if (event && event->type() == QEvent::MouseMove)
            return QItemSelectionModel::NoUpdate;
        return QListWidget::selectionCommand(index, event);
    }
};

QToolButton* Text_Button(const QString& text, const QString& object_name, const QString& tip,
                         QWidget* parent)
{
    QToolButton* button = new QToolButton(parent);
    button->setObjectName(object_name);
    button->setText(text);
    button->setToolTip(tip);
    return button;
}
} // namespace

// Builds the page from top to bottom, then gives it a document and stack, and connects the signals
// last. The order matters: Enable_Available needs the list and both buttons, and the connections
// need the fields that Make_Tolerance_Panel creates as well as the document and the stack.
TReportGroupWidget::TReportGroupWidget(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    QGridLayout* grid = new QGridLayout(this);

    grid->addWidget(Section_Label(QStringLiteral("Current Report Groups:"), this), 0, 0);
    QWidget* group_panel = new QWidget(this);
    QVBoxLayout* panel = new QVBoxLayout(group_panel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(4);
    group_list = new QListWidget(group_panel);
    group_list->setObjectName(QStringLiteral("group_list"));
    group_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    panel->addWidget(group_list);
    QHBoxLayout* buttons = new QHBoxLayout();
    add_button = Small_Button(QStringLiteral(":/gui/add.png"), QStringLiteral("add_button"),
                              QStringLiteral("Add Report Group"), group_panel);
    remove_button =
        Small_Button(QStringLiteral(":/gui/remove.png"), QStringLiteral("remove_button"),
                     QStringLiteral("Remove Selected Report Groups"), group_panel);
    buttons->addWidget(add_button);
    buttons->addWidget(remove_button);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    panel->addLayout(buttons);
    grid->addWidget(group_panel, 1, 0);

    grid->addWidget(Section_Label(QStringLiteral("Available Budget Components:"), this), 0, 1);
    QWidget* available_panel = new QWidget(this);
    QVBoxLayout* available_layout = new QVBoxLayout(available_panel);
    available_layout->setContentsMargins(0, 0, 0, 0);
    available_layout->setSpacing(4);
    available_list = new TToggleList(available_panel);
    available_list->setObjectName(QStringLiteral("available_list"));
    available_list->setSelectionMode(QAbstractItemView::MultiSelection);
    available_list->setToolTip(
        QStringLiteral("Click an item to take it into the shown group, or out of it."));
    available_layout->addWidget(available_list);
    QHBoxLayout* item_buttons = new QHBoxLayout();
    select_all_button =
        Text_Button(QStringLiteral("Select All"), QStringLiteral("select_all_button"),
                    QStringLiteral("Take every available item into the group"), available_panel);
    clear_button = Text_Button(QStringLiteral("Clear"), QStringLiteral("clear_items_button"),
                               QStringLiteral("Take every item out of the group"), available_panel);
    item_buttons->addWidget(select_all_button);
    item_buttons->addWidget(clear_button);
    item_buttons->addStretch(1);
    available_layout->addLayout(item_buttons);
    grid->addWidget(available_panel, 1, 1);
    grid->addWidget(Make_Tolerance_Panel(), 2, 0, 1, 2);
    // No group is selected yet, so there is nothing the items could be taken into.
    Enable_Available(false);

    grid->addWidget(Section_Label(QStringLiteral("Correlations:"), this), 3, 0, 1, 2);
    correlation_panel = new TCorrelationPanel(this);
    correlation_panel->setObjectName(QStringLiteral("correlation_panel"));
    grid->addWidget(correlation_panel, 4, 0, 1, 2);
    // Spare height is shared between the lists and the correlation panel as 3 to 2; the other rows
    // keep the height they need.
    grid->setRowStretch(1, 3);
    grid->setRowStretch(4, 2);

    // With a document and stack of its own the page works before Set_Undo_Stack is called. The
    // document is made first because the stack is built on it.
    own_document = std::make_unique<TBudgetDocument>();
    own_stack = std::make_unique<TBudgetUndoStack>(own_document.get());
    document = own_document.get();
    undo_stack = own_stack.get();
    correlation_panel->Set_Undo_Stack(undo_stack);

    connect(group_list, &QListWidget::itemSelectionChanged, this,
            &TReportGroupWidget::Report_Group_Selection_Changed);
    // connected after the list's own commit, so the entry already holds the new text
    connect(group_list->itemDelegate(), &QAbstractItemDelegate::commitData, this,
            &TReportGroupWidget::Rename_Current_Group);
    connect(available_list, &QListWidget::itemSelectionChanged, this,
            &TReportGroupWidget::Uc_Item_Selection_Changed);
    // Select All needs no slot of its own: the selection change it causes reaches
    // Uc_Item_Selection_Changed like a click. Clear does need one, because an empty selection
    // arriving that way lets go of the group instead of emptying it.
    connect(select_all_button, &QToolButton::clicked, available_list, &QListWidget::selectAll);
    connect(clear_button, &QToolButton::clicked, this, &TReportGroupWidget::Clear_Current_Group);
    // editingFinished comes on Enter and when the field loses focus, so a tolerance is read when
    // the user is done with a field and not at each key.
    connect(tolerance_constant_field, &QLineEdit::editingFinished, this,
            &TReportGroupWidget::Tolerance_Edited);
    connect(tolerance_per_metre_field, &QLineEdit::editingFinished, this,
            &TReportGroupWidget::Tolerance_Edited);
    // activated is sent for a choice by the user and not for setCurrentIndex, so filling the
    // chooser from the group is not taken for an edit.
    connect(decision_rule_chooser, QOverload<int>::of(&QComboBox::activated), this,
            &TReportGroupWidget::Tolerance_Edited);
    connect(add_button, &QToolButton::clicked, this, &TReportGroupWidget::Create_New_Group);
    connect(remove_button, &QToolButton::clicked, this,
            &TReportGroupWidget::Remove_Selected_Groups);
    Connect_Document();
}

// The child widgets are deleted by the QWidget destructor, which runs after this body and after
// the page's own members are gone, so the connections have to be cut here.
TReportGroupWidget::~TReportGroupWidget()
{
    // An entry still being edited is committed, and the selections change,
    // while the lists are torn down; by then this page must no longer hear of it.
    Disconnect_Senders(this,
                       {group_list->itemDelegate(), group_list, available_list, add_button,
                        remove_button, select_all_button, clear_button, tolerance_constant_field,
                        tolerance_per_metre_field, decision_rule_chooser, document, undo_stack});
}

// Makes the tolerance fields, the rule chooser and the hidden error note, and sets the members
// that point to them. It must run before the constructor connects their signals.
QWidget* TReportGroupWidget::Make_Tolerance_Panel()
{
    QWidget* panel = new QWidget(this);
    QGridLayout* layout = new QGridLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString tip =
        QStringLiteral("The tolerance ±(T0 + T1·L) the group's results are judged against, L the "
                       "length in m: T0 in µm and T1 in µm/m (°C and °C/m for a temperature "
                       "group), at most %1 decimals. Both empty: no tolerance.")
            .arg(Tolerance_Decimals);
    QLabel* label = new QLabel(QStringLiteral("Tolerance ±(T0 + T1·L):"), panel);
    label->setToolTip(tip);
    layout->addWidget(label, 0, 0);
    tolerance_constant_field = new QLineEdit(panel);
    tolerance_constant_field->setObjectName(QStringLiteral("tolerance_constant_field"));
    tolerance_constant_field->setPlaceholderText(QStringLiteral("T0 (µm)"));
    tolerance_constant_field->setToolTip(tip);
    layout->addWidget(tolerance_constant_field, 0, 1);
    tolerance_per_metre_field = new QLineEdit(panel);
    tolerance_per_metre_field->setObjectName(QStringLiteral("tolerance_per_metre_field"));
    tolerance_per_metre_field->setPlaceholderText(QStringLiteral("T1 (µm/m)"));
    tolerance_per_metre_field->setToolTip(tip);
    layout->addWidget(tolerance_per_metre_field, 0, 2);
    layout->addWidget(new QLabel(QStringLiteral("Decision rule:"), panel), 0, 3);
    decision_rule_chooser = new QComboBox(panel);
    decision_rule_chooser->setObjectName(QStringLiteral("group_decision_rule_chooser"));
    decision_rule_chooser->setToolTip(
        QStringLiteral("How conformity with the tolerance is stated (ILAC G8:2019); the Report "
                       "page may choose another for one report."));
    // Each entry carries its rule's number as data. Show_Tolerance and Tolerance_Edited go by that
    // number, so the order of the entries does not matter to them.
    for (const TDecisionRule rule : Decision_Rules())
        decision_rule_chooser->addItem(Decision_Rule_Short_Name(rule), static_cast<int>(rule));
    layout->addWidget(decision_rule_chooser, 0, 4);
    layout->setColumnStretch(5, 1);
    tolerance_note = new QLabel(panel);
    tolerance_note->setObjectName(QStringLiteral("tolerance_note"));
    // Plain text keeps anything in the message that looks like markup from being interpreted.
    tolerance_note->setTextFormat(Qt::PlainText);
    tolerance_note->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
    tolerance_note->setWordWrap(true);
    tolerance_note->hide();
    layout->addWidget(tolerance_note, 1, 0, 1, 6);
    return panel;
}

// Fills the tolerance fields and the rule from the shown group. With no group or several selected
// the fields are emptied and disabled. An error note from an earlier edit is hidden too, as it no
// longer belongs to what the fields show.
void TReportGroupWidget::Show_Tolerance()
{
    const TReportGroup* group = Shown_Group();
    const bool shown = group != nullptr;
    tolerance_constant_field->setEnabled(shown);
    tolerance_per_metre_field->setEnabled(shown);
    tolerance_note->hide();
    // Testing shown first keeps a null group from being read; the lines below rely on the same
    // test.
    const bool has_tolerance = shown && group->has_tolerance;
    // a term of 0 is shown empty, as it is read: emptying the other field
    // then takes the tolerance away
    const auto term = [has_tolerance](double value)
    { return has_tolerance && value != 0.0 ? Tolerance_Field_Text(value) : QString(); };
    // A group with a constant of 0.5 and 0 per metre shows its value in the first field and leaves
    // the second empty. Without a tolerance both are empty, whatever numbers the group holds.
    tolerance_constant_field->setText(term(shown ? group->tolerance_constant : 0.0));
    tolerance_per_metre_field->setText(term(shown ? group->tolerance_per_metre : 0.0));
    // the file keeps a rule only with its tolerance
    decision_rule_chooser->setEnabled(has_tolerance);
    const QSignalBlocker blocker(decision_rule_chooser);
    // A group without a tolerance shows simple acceptance. findData gives -1 for a number that has
    // no entry, and the max below turns that into the first entry.
    const int index = decision_rule_chooser->findData(
        has_tolerance ? group->decision_rule : static_cast<int>(DECISION_SIMPLE_ACCEPTANCE));
    decision_rule_chooser->setCurrentIndex(std::max(index, 0));
}

// Reads both fields and the rule into a copy of the shown group and pushes the copy as one undo
// step. The document's group is not touched until the push, so a text that cannot be read leaves
// it unchanged.
void TReportGroupWidget::Tolerance_Edited()
{
    const TReportGroup* group = Shown_Group();
    if (!group || !undo_stack)
        return;
    TReportGroup changed = *group;
    TTolerance tolerance;
    QString error;
    // Both texts are parsed together, whichever field was left, since the two terms make one
    // tolerance. The parse also decides whether the group has a tolerance at all.
    if (!Parse_Tolerance(tolerance_constant_field->text(), tolerance_per_metre_field->text(),
                         &changed.has_tolerance, &tolerance, &error))
    {
        // the fields keep what was typed, to be mended; the group is as it was
        tolerance_note->setText(QStringLiteral("Tolerance not changed: %1").arg(error));
        tolerance_note->show();
        return;
    }
    tolerance_note->hide();
    changed.tolerance_constant = tolerance.constant;
    changed.tolerance_per_metre = tolerance.per_metre;
    changed.decision_rule = decision_rule_chooser->currentData().toInt();
    // Copied because group points into the document's own vector, which the push may change.
    const QString name = group->name;
    bool pushed = false;
    {
        // The guard ends with this block and puts the earlier value back, so only a refresh that
        // arrives during the push is cut short.
        const QScopedValueRollback<bool> push_guard(pushing, true);
        pushed = undo_stack->Change_Group_Tolerance(name, changed, TEditLocation::Groups(name));
    }
    // the fields as the group now holds them: "0.50" reads back as "0.5"
    Show_Tolerance();
    if (pushed)
        emit Report_Groups_Changed();
}

QString TReportGroupWidget::Missing_Item_Tip()
{
    return QStringLiteral("No longer in the budget");
}

TBudgetUndoStack* TReportGroupWidget::Undo_Stack() const
{
    return undo_stack;
}

// Moves the page to another stack and its document; the stack must not be null. The old
// connections are cut while the old objects still exist, which also prevents double connections
// when the same stack is passed again. The correlation panel gets the new stack before the page's
// own pair is deleted.
void TReportGroupWidget::Set_Undo_Stack(TBudgetUndoStack* stack)
{
    STROVEL_REQUIRE(stack);
    Disconnect_Senders(this, {document, undo_stack});
    undo_stack = stack;
    document = stack->Document();
    correlation_panel->Set_Undo_Stack(stack);
    if (stack != own_stack.get())
    {
        // The stack goes before the document it was built on. Once another stack has been set, the
        // page has no pair of its own any more.
        own_stack.reset();
        own_document.reset();
    }
    Connect_Document();
    Set_Group_Items(document->Budget().Group_Item_Names());
    {
        // Emptying the list first leaves Refresh_Groups no selection to carry over; otherwise a
        // group of the same name in the new budget would come up selected.
        const QSignalBlocker blocker(group_list);
        group_list->clear();
    }
    Refresh_Groups();
}

// Connects the current document and stack. It runs once from the constructor and again at each
// change of stack, after the old connections were cut.
void TReportGroupWidget::Connect_Document()
{
    connect(document, &TBudgetDocument::Document_Reset, this,
            [this]()
            {
                {
                    // a budget of its own: nothing of the last one stays selected
                    const QSignalBlocker blocker(group_list);
                    group_list->clear();
                }
                // The items come before the groups, because showing and marking groups compares
                // them with budget_items.
                Refresh_Group_Items();
                Refresh_Groups();
            });
    connect(document, &TBudgetDocument::Groups_Changed, this, &TReportGroupWidget::Refresh_Groups);
    connect(document, &TBudgetDocument::Group_Items_Changed, this,
            &TReportGroupWidget::Refresh_Group_Items);
    connect(undo_stack, &TBudgetUndoStack::Location_Shown, this,
            &TReportGroupWidget::Show_Location);
}

void TReportGroupWidget::Refresh_Group_Items()
{
    if (document)
        Set_Group_Items(document->Budget().Group_Item_Names());
}

// Takes over the names the budget offers and rebuilds the available list from them. The new rows
// start unselected, so the current group's items have to be selected again, and every group is
// checked anew for items the budget lacks.
void TReportGroupWidget::Set_Group_Items(const QStringList& items)
{
    budget_items = items;
    {
        // Unblocked, clearing the list could report an empty selection, and
        // Uc_Item_Selection_Changed would then deselect the group.
        const QSignalBlocker blocker(available_list);
        available_list->clear();
        available_list->addItems(items);
    }
    // the group on show keeps showing its items
    if (!current_group.isEmpty())
        Show_Group_Items(current_group);
    Mark_Groups_With_Missing_Items();
}

// Replaces all groups in one undo step. pushing stays false here, so Refresh_Groups does a full
// update when the document reports the change.
void TReportGroupWidget::Set_Groups(const std::vector<TReportGroup>& groups)
{
    if (undo_stack)
        undo_stack->Change_Groups(QStringLiteral("Change Report Groups"), groups,
                                  TEditLocation::Groups(current_group), TEditLocation::Groups());
}

void TReportGroupWidget::Clear_Groups()
{
    Set_Groups({});
}

const std::vector<TReportGroup>& TReportGroupWidget::Groups() const
{
    // Gives the returned reference something that lives on when there is no document.
    static const std::vector<TReportGroup> none;
    return document ? document->Groups() : none;
}

QStringList TReportGroupWidget::Group_Names() const
{
    return document ? document->Group_Names() : QStringList();
}

QStringList TReportGroupWidget::Group_Items(const QString& name) const
{
    return document ? document->Group_Items(name) : QStringList();
}

void TReportGroupWidget::Add_Group_Entry(const QString& name)
{
    QListWidgetItem* entry = new QListWidgetItem(name);
    // List entries are not editable by default; this flag allows the renaming in place that
    // Rename_Current_Group completes.
    entry->setFlags(entry->flags() | Qt::ItemIsEditable);
    group_list->addItem(entry);
}

// Brings the group list in line with the document. It is rebuilt only if the names or their order
// differ. If A, B, C with B selected becomes A, B, the list is refilled and B is selected again; a
// selected group whose name is gone drops out of the selection.
void TReportGroupWidget::Refresh_Groups()
{
    if (!document)
        return;
    // A full refresh here would run Show_Group_Items, which removes missing items the group no
    // longer holds. An item the user has just deselected would vanish under the click instead of
    // staying there to be taken back.
    if (pushing)
    {
        // the page's own edit: its lists show it already
        Mark_Groups_With_Missing_Items();
        return;
    }
    const QStringList names = document->Group_Names();
    QStringList shown;
    QStringList selected;
    for (int row = 0; row < group_list->count(); ++row)
    {
        const QListWidgetItem* entry = group_list->item(row);
        shown << entry->text();
        if (entry->isSelected())
            selected << entry->text();
    }
    if (shown != names)
    {
        const QSignalBlocker blocker(group_list);
        group_list->clear();
        for (const QString& name : names)
            Add_Group_Entry(name);
        // the groups still there stay selected
        for (int row = 0; row < group_list->count(); ++row)
        {
            if (selected.contains(group_list->item(row)->text()))
                group_list->item(row)->setSelected(true);
        }
    }
    // Called directly because the rebuild was silent, and because an undo can change a group's
    // items or tolerance while the names and the selection stay the same.
    Report_Group_Selection_Changed();
    Mark_Groups_With_Missing_Items();
}

// Selects the group an undo step belongs to, and ignores steps of other pages. The signals are
// left on, so the items, tolerance and correlations follow the new selection. A name that is not
// in the list clears the selection.
void TReportGroupWidget::Show_Location(const TEditLocation& location)
{
    if (location.page != PAGE_GROUPS)
        return;
    for (int row = 0; row < group_list->count(); ++row)
    {
        if (group_list->item(row)->text() == location.group)
        {
            group_list->setCurrentItem(group_list->item(row), QItemSelectionModel::ClearAndSelect);
            return;
        }
    }
    group_list->clearSelection();
}

// Shows a group's items as the selection of the available list, in three steps: drop the missing
// entries of the group shown before, add this group's own, then select what it holds. With A and B
// in the budget and B, X, X in the group, one X is added below B, and B and X end up selected.
void TReportGroupWidget::Show_Group_Items(const QString& name)
{
    const QStringList items = Group_Items(name);
    // The selection set here is a display of the group, not an edit of it; unblocked, it would
    // come back through Uc_Item_Selection_Changed.
    const QSignalBlocker blocker(available_list);
    // Going from the last row up, a removal does not shift the rows still to be looked at.
    // takeItem hands the entry over to the caller, hence the delete.
    for (int row = available_list->count() - 1; row >= 0; --row)
    {
        if (Is_Missing(available_list->item(row)))
            delete available_list->takeItem(row);
    }
    // What the group holds and the budget does not (a removed or renamed
    // contributor) is shown below the budget's items, so that it can be seen
    // and deselected.
    const QSet<QString> offered(budget_items.begin(), budget_items.end());
    QSet<QString> added;
    for (const QString& item : items)
    {
        if (offered.contains(item) || added.contains(item))
            continue;
        added.insert(item);
        QListWidgetItem* entry = new QListWidgetItem(item);
        entry->setData(Missing_Role, true);
        QFont font = entry->font();
        font.setItalic(true);
        entry->setFont(font);
        entry->setForeground(QApplication::palette().brush(QPalette::Disabled, QPalette::Text));
        entry->setToolTip(Missing_Item_Tip());
        available_list->addItem(entry);
    }

    available_list->clearSelection();
    for (const QString& item : items)
    {
        for (int row = 0; row < available_list->count(); ++row)
        {
            if (available_list->item(row)->text() == item)
            {
                available_list->item(row)->setSelected(true);
                // Of several rows with the same text only the first is selected.
                // Uc_Item_Selection_Changed reads such rows by the same rule.
                break;
            }
        }
    }
}

// Sets the tool tip on each group that holds an item the budget does not offer, and takes it off
// the others. Rows and groups are matched by position. The size check covers a list that is longer
// than the document's groups, as can happen while the items are refreshed before the groups.
void TReportGroupWidget::Mark_Groups_With_Missing_Items()
{
    if (!document)
        return;
    const QSet<QString> offered(budget_items.begin(), budget_items.end());
    const std::vector<TReportGroup>& groups = document->Groups();
    for (int row = 0; row < group_list->count(); ++row)
    {
        QListWidgetItem* entry = group_list->item(row);
        bool missing = false;
        if (static_cast<std::size_t>(row) < groups.size())
        {
            for (const QString& item : groups[static_cast<std::size_t>(row)].items)
                missing = missing || !offered.contains(item);
        }
        entry->setToolTip(missing ? Missing_Group_Tip() : QString());
    }
}

// Missing entries count as well if they are selected. Disabling the list does not clear its
// selection, so this also gives an answer when no single group is selected.
QStringList TReportGroupWidget::Selected_Available_Items() const
{
    QStringList texts;
    const QList<QListWidgetItem*> selected = available_list->selectedItems();
    for (const QListWidgetItem* entry : selected)
        texts << entry->text();
    return texts;
}

// Hands a complete new set of groups to the undo stack as one step; before and after name the
// groups its two locations point to. Returns false, and emits nothing, without a stack or when the
// stack does not take the change.
bool TReportGroupWidget::Push_Groups(const QString& text, const std::vector<TReportGroup>& groups,
                                     const QString& before, const QString& after)
{
    if (!undo_stack)
        return false;
    if (!undo_stack->Change_Groups(text, groups, TEditLocation::Groups(before),
                                   TEditLocation::Groups(after)))
        return false;
    emit Report_Groups_Changed();
    return true;
}

// Makes the rest of the page follow the group list. Items, tolerance and correlations belong to
// exactly one group, so none and several selected are treated alike: current_group becomes empty
// and editing is switched off. Only removal works on several groups at once.
void TReportGroupWidget::Report_Group_Selection_Changed()
{
    const QList<QListWidgetItem*> selected = group_list->selectedItems();
    remove_button->setEnabled(!selected.isEmpty());
    if (selected.size() == 1)
    {
        Enable_Available(true);
        current_group = selected.first()->text();
        Show_Group_Items(current_group);
        Show_Tolerance();
        correlation_panel->Set_Group(current_group);
        return;
    }
    // the available list keeps showing the last group's items
    Enable_Available(false);
    current_group.clear();
    Show_Tolerance();
    correlation_panel->Set_Group(current_group);
}

void TReportGroupWidget::Enable_Available(bool on)
{
    available_list->setEnabled(on);
    select_all_button->setEnabled(on);
    clear_button->setEnabled(on);
}

// Turns a change of selection in the available list into the group's new item list. If the group
// holds C, A and the list shows A, B, C, a click on B gives C, A, B; a click on C then gives A, B.
void TReportGroupWidget::Uc_Item_Selection_Changed()
{
    if (available_list->selectedItems().isEmpty())
    {
        // a group cannot be emptied here: deselecting its last item lets go of the group
        group_list->clearSelection();
        return;
    }
    const TReportGroup* group = Shown_Group();
    if (!group)
        return;
    // The group keeps the order of its items; what is taken in comes last,
    // in the order of the list.
    QHash<QString, bool> chosen;
    for (int row = 0; row < available_list->count(); ++row)
    {
        const QListWidgetItem* entry = available_list->item(row);
        // The first row of a text decides. A second row with the same text stays unselected in
        // Show_Group_Items and would otherwise take the item out of the group.
        if (!chosen.contains(entry->text()))
            chosen.insert(entry->text(), entry->isSelected());
    }
    QStringList items;
    for (const QString& item : group->items)
    {
        // An item that has no row in the list counts as chosen, so it is not lost from the group.
        if (chosen.value(item, true))
            items << item;
    }
    for (int row = 0; row < available_list->count(); ++row)
    {
        const QListWidgetItem* entry = available_list->item(row);
        if (entry->isSelected() && !items.contains(entry->text()))
            items << entry->text();
    }
    Push_Group_Items(group->name, items);
}

// Finds the document's group for the one selected row, or null when none or several are selected
// or the row has no group. The pointer leads into the document's vector, so it must not be used
// after the groups have changed.
const TReportGroup* TReportGroupWidget::Shown_Group() const
{
    const QList<QListWidgetItem*> selected_groups = group_list->selectedItems();
    if (selected_groups.size() != 1 || !document)
        return nullptr;
    const int row = group_list->row(selected_groups.first());
    const std::vector<TReportGroup>& groups = document->Groups();
    if (row < 0 || static_cast<std::size_t>(row) >= groups.size())
        return nullptr;
    return &groups[static_cast<std::size_t>(row)];
}

void TReportGroupWidget::Push_Group_Items(const QString& group_name, const QStringList& items)
{
    if (!undo_stack)
        return;
    // The guard also covers the signal below, so a Groups_Changed caused by a listener in that
    // time only updates the marks.
    const QScopedValueRollback<bool> push_guard(pushing, true);
    if (undo_stack->Change_Group_Items(group_name, items, TEditLocation::Groups(group_name)))
        emit Report_Groups_Changed();
}

// Empties the shown group, which deselecting its items one by one cannot do. The group itself
// stays selected, so items can be taken in again at once.
void TReportGroupWidget::Clear_Current_Group()
{
    const TReportGroup* group = Shown_Group();
    if (!group)
        return;
    // The name has to outlast the push, which may change the vector that group points into.
    const QString name = group->name;
    {
        // the list shows the group as it will be; the step is the clearing
        const QSignalBlocker blocker(available_list);
        available_list->clearSelection();
    }
    Push_Group_Items(name, QStringList());
}

// Asks for a name and adds a group that starts with the items now selected in the available list,
// often those of the group shown last. A blank or taken name changes nothing and is reported
// through Name_Refused. Names are compared with case, so "Lab" and "lab" are two groups.
void TReportGroupWidget::Create_New_Group()
{
    TNameDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Add Report Group"));
    if (Dialog_Seam::Exec(dialog) != QDialog::Accepted || !document)
        return;
    const QString name = dialog.Name();
    // an empty name would make a file that cannot be opened again
    if (name.isEmpty() || Group_Names().contains(name))
    {
        emit Name_Refused(name.isEmpty() ? QStringLiteral("Not added: a name cannot be blank")
                                         : QStringLiteral("Not added: a report group named "
                                                          "\"%1\" exists already")
                                               .arg(name));
        return;
    }

    std::vector<TReportGroup> groups = document->Groups();
    TReportGroup group;
    group.name = name;
    group.items = Selected_Available_Items();
    groups.push_back(group);
    // Made without the pushing guard: the group list does not have the new entry yet and gets it
    // from Refresh_Groups.
    Push_Groups(QStringLiteral("Add Report Group"), groups, current_group, name);
}

// Removes all selected groups in one undo step, so that one undo brings them all back. It works on
// a copy of the groups, with the list's rows as indexes.
void TReportGroupWidget::Remove_Selected_Groups()
{
    const QList<QListWidgetItem*> selected = group_list->selectedItems();
    if (selected.isEmpty() || !document)
        return;
    std::vector<int> rows;
    for (QListWidgetItem* entry : selected)
        rows.push_back(group_list->row(entry));
    // from the bottom up, so the rows still to go keep their numbers
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    std::vector<TReportGroup> groups = document->Groups();
    // With A, B, C, D and rows 1 and 3 selected, D goes first and then B. In rising order B would
    // go first, row 3 would then be past the end, and D would stay.
    for (int row : rows)
    {
        if (row >= 0 && static_cast<std::size_t>(row) < groups.size())
            groups.erase(groups.begin() + row);
    }
    Push_Groups(rows.size() == 1 ? QStringLiteral("Remove Report Group")
                                 : QStringLiteral("Remove Report Groups"),
                groups, current_group, QString());
}

// Runs when an entry's editor commits its text, and either stores the new name or puts the old one
// back. The editor passed in is not used; the row is found by comparing texts, and an edit that
// changed nothing finds none.
void TReportGroupWidget::Rename_Current_Group(QWidget*)
{
    if (!document)
        return;
    // The groups and the list hold the same names in the same order, so the
    // edited entry is the one whose text no longer matches its group.
    std::vector<TReportGroup> groups = document->Groups();
    int row = -1;
    for (int i = 0; i < group_list->count() && static_cast<std::size_t>(i) < groups.size(); ++i)
    {
        if (group_list->item(i)->text() != groups[static_cast<std::size_t>(i)].name)
        {
            row = i;
            break;
        }
    }
    if (row < 0)
        return;
    QListWidgetItem* entry = group_list->item(row);
    TReportGroup& group = groups[static_cast<std::size_t>(row)];
    // Blanks around the name are dropped, so "Lab " typed over "Lab" is no new name; it is put
    // back without a message.
    const QString new_name = entry->text().trimmed();

    // Only the one selected group is renamed, to a name no other group has
    // (an empty name would make a file that cannot be opened again). Any
    // other edit is undone, so the entry always shows the stored name.
    bool refused = current_group.isEmpty() || group.name != current_group || new_name.isEmpty() ||
                   new_name == group.name;
    // The edited row is left out of the search, since its own name was compared above.
    for (std::size_t i = 0; !refused && i < groups.size(); ++i)
        refused = static_cast<int>(i) != row && groups[i].name == new_name;
    if (refused)
    {
        // setText does not go through the delegate, so this correction does not call the slot
        // again.
        entry->setText(group.name);
        if (new_name.isEmpty())
            emit Name_Refused(QStringLiteral("Not renamed: a name cannot be blank"));
        else if (new_name != group.name && group.name == current_group)
            emit Name_Refused(
                QStringLiteral("Not renamed: a report group named \"%1\" exists already")
                    .arg(new_name));
        return;
    }

    // Kept before it is overwritten, as the undo step needs the old name for its location.
    const QString old_name = group.name;
    group.name = new_name;
    // The entry gets the trimmed name, so that the list and the document agree and the next
    // Refresh_Groups does not rebuild the list.
    entry->setText(new_name);
    current_group = new_name;
    const QScopedValueRollback<bool> push_guard(pushing, true);
    Push_Groups(QStringLiteral("Rename Report Group"), groups, old_name, new_name);
    // The guard keeps Refresh_Groups from passing the new name on, so current_group was set by
    // hand above and the panel is told here.
    correlation_panel->Set_Group(current_group);
}
