#ifndef STROVEL_REPORTGROUPWIDGET_H
#define STROVEL_REPORTGROUPWIDGET_H

#include "strovel.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QToolButton;
class TBudgetDocument;
class TCorrelationPanel;
class TBudgetUndoStack;
struct TEditLocation;

// The "Report Groups" page: named sets of group items. Selecting one group
// shows its items as the selection of the available list, where a click takes
// one item in or out of the group; "Select All" and "Clear" take in or out
// every item at once. A group item that the budget no longer has (its component or
// item was removed, or its mode changed) is shown there too, marked, so that
// the user sees it and can take it out of the group. Below them, the
// correlation coefficients among the shown group's rows (TCorrelationPanel).
//
// The groups are the budget document's; every user edit is one command on the
// document's undo stack (and one Report_Groups_Changed), and the page
// refreshes from the document whoever changed it. A page made on its own works
// on a document of its own until Set_Undo_Stack hands it the window's.
class TReportGroupWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TReportGroupWidget(QWidget* parent = nullptr,
                                Qt::WindowFlags flags = Qt::WindowFlags());
    ~TReportGroupWidget() override;

    void Set_Undo_Stack(TBudgetUndoStack* stack);
    TBudgetUndoStack* Undo_Stack() const;

    // The group items the budget offers; the page takes the document's
    // whenever they change.
    void Set_Group_Items(const QStringList& items);
    // These replace the document's groups as one undoable step each.
    void Set_Groups(const std::vector<TReportGroup>& groups);
    void Clear_Groups();
    QStringList Group_Names() const;
    QStringList Group_Items(const QString& name) const;
    // the groups in list order, for saving
    const std::vector<TReportGroup>& Groups() const;
    // the single selected group; empty when none or several are selected
    QString Current_Group() const { return current_group; }

    // The tool tip of an item that the budget no longer has.
    static QString Missing_Item_Tip();

signals:
    void Report_Groups_Changed();
    // A name the user typed was refused; `reason` says why, for the status bar.
    void Name_Refused(QString reason);

private slots:
    void Uc_Item_Selection_Changed();
    void Report_Group_Selection_Changed();
    void Create_New_Group();
    void Remove_Selected_Groups();
    void Rename_Current_Group(QWidget* editor);
    // takes every item out of the shown group, as one step
    void Clear_Current_Group();
    // the tolerance fields or the rule were edited: one step, or a refusal
    void Tolerance_Edited();

private:
    void Connect_Document();
    // Brings the group list in line with the document.
    void Refresh_Groups();
    void Refresh_Group_Items();
    void Show_Location(const TEditLocation& location);
    void Show_Group_Items(const QString& name);
    void Mark_Groups_With_Missing_Items();
    void Add_Group_Entry(const QString& name);
    QStringList Selected_Available_Items() const;
    // the one group selected, as the document holds it; null when none or several
    const TReportGroup* Shown_Group() const;
    void Push_Group_Items(const QString& group_name, const QStringList& items);
    void Enable_Available(bool on);
    bool Push_Groups(const QString& text, const std::vector<TReportGroup>& groups,
                     const QString& before, const QString& after);
    QWidget* Make_Tolerance_Panel();
    // the shown group's tolerance in the fields, or empty fields without one
    void Show_Tolerance();

    QListWidget* available_list = nullptr;
    QListWidget* group_list = nullptr;
    QToolButton* add_button = nullptr;
    QToolButton* remove_button = nullptr;
    QToolButton* select_all_button = nullptr;
    QToolButton* clear_button = nullptr;
    QLineEdit* tolerance_constant_field = nullptr;
    QLineEdit* tolerance_per_metre_field = nullptr;
    QComboBox* decision_rule_chooser = nullptr;
    QLabel* tolerance_note = nullptr;
    TCorrelationPanel* correlation_panel = nullptr;
    QString current_group;
    // the budget's group items, as the available list offers them
    QStringList budget_items;
    // true while the page pushes an edit of its own: its lists already show it
    bool pushing = false;

    std::unique_ptr<TBudgetDocument> own_document;
    std::unique_ptr<TBudgetUndoStack> own_stack;
    QPointer<TBudgetDocument> document;
    QPointer<TBudgetUndoStack> undo_stack;
};

#endif
