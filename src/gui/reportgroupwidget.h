#ifndef STROVEL_REPORTGROUPWIDGET_H
#define STROVEL_REPORTGROUPWIDGET_H

#include "strovel.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QListWidget;
class QListWidgetItem;
class QToolButton;

// The "Report Groups" page: named sets of group items. Selecting one group
// shows its items as the selection of the available list, where the user
// changes them.
class TReportGroupWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TReportGroupWidget(QWidget* parent = nullptr,
                                Qt::WindowFlags flags = Qt::WindowFlags());
    ~TReportGroupWidget() override;

    void Set_Group_Items(const QStringList& items);
    void Set_Groups(const std::vector<TReportGroup>& groups);
    void Clear_Groups();
    QStringList Group_Names() const;
    QStringList Group_Items(const QString& name) const;
    // the groups in list order, for saving
    const std::vector<TReportGroup>& Groups() const { return d_groups; }
    // the single selected group; empty when none or several are selected
    QString Current_Group() const { return current_group; }

signals:
    void Report_Groups_Changed();

private slots:
    void Uc_Item_Selection_Changed();
    void Report_Group_Selection_Changed();
    void Create_New_Group();
    void Remove_Selected_Groups();
    void Rename_Current_Group(QWidget* editor);

private:
    void Show_Group_Items(const QString& name);
    void Add_Group_Entry(const QString& name);
    QStringList Selected_Available_Items() const;

    QListWidget* available_list = nullptr;
    QListWidget* group_list = nullptr;
    QToolButton* add_button = nullptr;
    QToolButton* remove_button = nullptr;
    QString current_group;
    std::vector<TReportGroup> d_groups;
};

#endif
