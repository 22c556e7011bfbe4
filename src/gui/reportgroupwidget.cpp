#include "reportgroupwidget.h"

#include "pagewidgets.h"

#include "dialogseam.h"
#include "namedialog.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <initializer_list>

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
    available_list = new QListWidget(this);
    available_list->setObjectName(QStringLiteral("available_list"));
    available_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    available_list->setEnabled(false);
    grid->addWidget(available_list, 1, 1);

    connect(group_list, &QListWidget::itemSelectionChanged, this,
            &TReportGroupWidget::Report_Group_Selection_Changed);
    // connected after the list's own commit, so the entry already holds the new text
    connect(group_list->itemDelegate(), &QAbstractItemDelegate::commitData, this,
            &TReportGroupWidget::Rename_Current_Group);
    connect(available_list, &QListWidget::itemSelectionChanged, this,
            &TReportGroupWidget::Uc_Item_Selection_Changed);
    connect(add_button, &QToolButton::clicked, this, &TReportGroupWidget::Create_New_Group);
    connect(remove_button, &QToolButton::clicked, this,
            &TReportGroupWidget::Remove_Selected_Groups);
}

TReportGroupWidget::~TReportGroupWidget()
{
    // An entry still being edited is committed, and the selections change,
    // while the lists are torn down; by then this page must no longer hear of it.
    for (QObject* sender : std::initializer_list<QObject*>{
             group_list->itemDelegate(), group_list, available_list, add_button, remove_button})
        disconnect(sender, nullptr, this, nullptr);
}

void TReportGroupWidget::Set_Group_Items(const QStringList& items)
{
    {
        const QSignalBlocker blocker(available_list);
        available_list->clear();
        available_list->addItems(items);
    }
    // the group on show keeps showing its items
    if (!current_group.isEmpty())
        Show_Group_Items(current_group);
}

void TReportGroupWidget::Set_Groups(const std::vector<TReportGroup>& groups)
{
    {
        const QSignalBlocker blocker(group_list);
        group_list->clear();
        d_groups = groups;
        for (const TReportGroup& group : d_groups)
            Add_Group_Entry(group.name);
    }
    Report_Group_Selection_Changed();
}

void TReportGroupWidget::Clear_Groups()
{
    Set_Groups({});
}

QStringList TReportGroupWidget::Group_Names() const
{
    QStringList names;
    for (const TReportGroup& group : d_groups)
        names << group.name;
    return names;
}

QStringList TReportGroupWidget::Group_Items(const QString& name) const
{
    for (const TReportGroup& group : d_groups)
    {
        if (group.name == name)
            return group.items;
    }
    return QStringList();
}

void TReportGroupWidget::Add_Group_Entry(const QString& name)
{
    QListWidgetItem* entry = new QListWidgetItem(name);
    entry->setFlags(entry->flags() | Qt::ItemIsEditable);
    group_list->addItem(entry);
}

void TReportGroupWidget::Show_Group_Items(const QString& name)
{
    const QStringList items = Group_Items(name);
    const QSignalBlocker blocker(available_list);
    available_list->clearSelection();
    for (const QString& item : items)
    {
        for (int row = 0; row < available_list->count(); ++row)
        {
            if (available_list->item(row)->text() == item)
            {
                available_list->item(row)->setSelected(true);
                break;
            }
        }
    }
}

QStringList TReportGroupWidget::Selected_Available_Items() const
{
    QStringList texts;
    const QList<QListWidgetItem*> selected = available_list->selectedItems();
    for (const QListWidgetItem* entry : selected)
        texts << entry->text();
    return texts;
}

void TReportGroupWidget::Report_Group_Selection_Changed()
{
    const QList<QListWidgetItem*> selected = group_list->selectedItems();
    remove_button->setEnabled(!selected.isEmpty());
    if (selected.size() == 1)
    {
        available_list->setEnabled(true);
        current_group = selected.first()->text();
        Show_Group_Items(current_group);
        return;
    }
    // the available list keeps showing the last group's items
    available_list->setEnabled(false);
    current_group.clear();
}

void TReportGroupWidget::Uc_Item_Selection_Changed()
{
    if (available_list->selectedItems().isEmpty())
    {
        // a group cannot be emptied here: deselecting its last item lets go of the group
        group_list->clearSelection();
        return;
    }
    const QStringList items = Selected_Available_Items();
    const QList<QListWidgetItem*> selected_groups = group_list->selectedItems();
    if (selected_groups.size() != 1)
        return;
    const int row = group_list->row(selected_groups.first());
    if (row < 0 || static_cast<std::size_t>(row) >= d_groups.size())
        return;
    TReportGroup& group = d_groups[static_cast<std::size_t>(row)];
    if (group.items == items)
        return;
    group.items = items;
    emit Report_Groups_Changed();
}

void TReportGroupWidget::Create_New_Group()
{
    TNameDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Add Report Group"));
    if (TDialogSeam::Exec(dialog) != QDialog::Accepted)
        return;
    const QString name = dialog.Name();
    // an empty name would make a file that cannot be opened again
    if (name.isEmpty() || Group_Names().contains(name))
        return;

    TReportGroup group;
    group.name = name;
    group.items = Selected_Available_Items();
    d_groups.push_back(group);
    Add_Group_Entry(name);
    emit Report_Groups_Changed();
}

void TReportGroupWidget::Remove_Selected_Groups()
{
    const QList<QListWidgetItem*> selected = group_list->selectedItems();
    if (selected.isEmpty())
        return;
    std::vector<int> rows;
    for (QListWidgetItem* entry : selected)
        rows.push_back(group_list->row(entry));
    // from the bottom up, so the rows still to go keep their numbers
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    {
        const QSignalBlocker blocker(group_list);
        for (int row : rows)
        {
            if (row < 0 || static_cast<std::size_t>(row) >= d_groups.size())
                continue;
            d_groups.erase(d_groups.begin() + row);
            delete group_list->takeItem(row);
        }
    }
    Report_Group_Selection_Changed();
    emit Report_Groups_Changed();
}

void TReportGroupWidget::Rename_Current_Group(QWidget*)
{
    // d_groups and the list hold the same names in the same order, so the
    // edited entry is the one whose text no longer matches its group
    int row = -1;
    for (int i = 0; i < group_list->count() && static_cast<std::size_t>(i) < d_groups.size(); ++i)
    {
        if (group_list->item(i)->text() != d_groups[static_cast<std::size_t>(i)].name)
        {
            row = i;
            break;
        }
    }
    if (row < 0)
        return;
    QListWidgetItem* entry = group_list->item(row);
    TReportGroup& group = d_groups[static_cast<std::size_t>(row)];
    const QString new_name = entry->text().trimmed();

    // Only the one selected group is renamed, to a name no other group has
    // (an empty name would make a file that cannot be opened again). Any
    // other edit is undone, so the entry always shows the stored name.
    bool refused = current_group.isEmpty() || group.name != current_group || new_name.isEmpty() ||
                   new_name == group.name;
    for (std::size_t i = 0; !refused && i < d_groups.size(); ++i)
        refused = static_cast<int>(i) != row && d_groups[i].name == new_name;
    if (refused)
    {
        entry->setText(group.name);
        return;
    }

    group.name = new_name;
    entry->setText(new_name);
    current_group = new_name;
    emit Report_Groups_Changed();
}
