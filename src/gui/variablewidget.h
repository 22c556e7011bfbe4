#ifndef STROVEL_VARIABLEWIDGET_H
#define STROVEL_VARIABLEWIDGET_H

#include "strovel.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class QLineEdit;
class QToolButton;
class TBudgetDocument;
class TBudgetUndoStack;
class TOptionEditorWidget;
struct TEditLocation;

// The "Variables" page: the measurement conditions and the report range, and
// the list of variables that expressions may use. The ten reserved variables
// come first and take their values from the conditions; each user variable
// stands for one group item, chosen in the list's second column.
//
// The page shows a budget document and changes it only through the document's
// undo stack: every user edit is one command (and one Variable_Changed), a
// field that is left unchanged none. It refreshes from the document whenever
// the document changes, whoever changed it. A page made on its own works on a
// document of its own until Set_Undo_Stack hands it the window's.
class TVariableWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TVariableWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~TVariableWidget() override;

    // Shows the stack's document from now on and edits it through the stack.
    void Set_Undo_Stack(TBudgetUndoStack* stack);
    TBudgetUndoStack* Undo_Stack() const;

    // all variables, reserved first, in list order
    const std::vector<TVariable>& Variables() const { return d_variables; }
    unsigned int Variable_Count() const { return static_cast<unsigned int>(d_variables.size()); }
    int Fixed_Count() const { return fixed_count; }
    TVariable Variable(unsigned int index) const;
    // the variables after the reserved ones, as the file keeps them
    std::vector<TVariable> User_Variables() const;
    double Reserved_Value(unsigned int index, bool* valid) const;
    QString Variable_Description(const QString& name) const;
    double Machine_Expansion_Coefficient() const;
    double Report_Start() const;
    double Report_End() const;
    double Report_Increment() const;
    double Standard_Deviation() const;

    TUserInput User_Input() const;
    // These replace the document's user input (as the fields show it) and user
    // variables, as one undoable step each, without Variable_Changed.
    void Set_User_Input(const TUserInput& input);
    void Set_Variables(const std::vector<TVariable>& user_variables);
    // The group items offered for a user variable; the page takes the
    // document's whenever they change.
    void Set_Group_Items(const QStringList& items);

signals:
    void Variable_Changed();
    // A name the user typed was refused; `reason` says why, for the status bar.
    void Name_Refused(QString reason);

private slots:
    void Variable_Selection_Changed();
    void Variable_Selection_List_Changed(int row, QString text);
    void Add_Variable();
    void Rename_Variable();
    void Remove_Variable();
    void Variable_Value_Changed();

private:
    struct TInputField;
    // the seven fields the user input is made of, with what they stand for
    std::vector<TInputField> Input_Fields() const;
    void Connect_Document();
    void Update_Variable_List();
    // Brings the list and the fields in line with the document.
    void Refresh_Variables();
    void Refresh_Fields(bool every_field);
    void Refresh_Group_Items();
    void Reset_From_Document();
    void Show_Location(const TEditLocation& location);
    int Selected_User_Record() const;
    QString Selected_Variable_Name() const;
    bool Name_Used(const QString& name, int except_record) const;
    bool Push_Variables(const QString& text, const std::vector<TVariable>& variables,
                        const QString& before, const QString& after);

    QLineEdit* machine_expansion_coefficient_field = nullptr;
    QLineEdit* scale_resolution_field = nullptr;
    QLineEdit* minimum_temperature_field = nullptr;
    QLineEdit* maximum_temperature_field = nullptr;
    QLineEdit* temperature_gradient_field = nullptr;
    QLineEdit* standard_deviation_field = nullptr;
    QLineEdit* start_position_field = nullptr;
    QLineEdit* end_position_field = nullptr;
    QLineEdit* increment_field = nullptr;
    QToolButton* add_button = nullptr;
    QToolButton* edit_button = nullptr;
    QToolButton* remove_button = nullptr;
    TOptionEditorWidget* variable_list = nullptr;
    int fixed_count = 0;
    QStringList group_items;
    // the reserved variables, then the document's user variables with the
    // rows the page shows them in
    std::vector<TVariable> d_variables;

    std::unique_ptr<TBudgetDocument> own_document;
    std::unique_ptr<TBudgetUndoStack> own_stack;
    // The window's document may go before the page does, while the page's
    // fields still report their last edits; these then read null.
    QPointer<TBudgetDocument> document;
    QPointer<TBudgetUndoStack> undo_stack;
};

#endif
