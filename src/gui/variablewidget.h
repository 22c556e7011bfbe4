#ifndef STROVEL_VARIABLEWIDGET_H
#define STROVEL_VARIABLEWIDGET_H

#include "strovel.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QLineEdit;
class QToolButton;
class TOptionEditorWidget;

// The "Variables" page: the measurement conditions and the report range, and
// the list of variables that expressions may use. The ten reserved variables
// come first and take their values from the fields; each user variable stands
// for one group item, chosen in the list's second column.
class TVariableWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TVariableWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~TVariableWidget() override;

    // all variables, reserved first, in list order
    const std::vector<TVariable>& Variables() const { return d_variables; }
    unsigned int Variable_Count() const { return static_cast<unsigned int>(d_variables.size()); }
    int Fixed_Count() const { return fixed_count; }
    TVariable Variable(unsigned int index) const;
    // the variables after the reserved ones, as the file keeps them
    std::vector<TVariable> User_Variables() const;
    // the mean standard deviation field (mm), which files do not keep
    double Standard_Deviation() const;

    double Reserved_Value(unsigned int index, bool* valid) const;
    QString Variable_Description(const QString& name) const;
    double Machine_Expansion_Coefficient() const;
    double Report_Start() const;
    double Report_End() const;
    double Report_Increment() const;

    TUserInput User_Input() const;
    void Set_User_Input(const TUserInput& input);
    void Set_Group_Items(const QStringList& items);
    void Set_Variables(const std::vector<TVariable>& user_variables);

signals:
    void Variable_Changed();

private slots:
    void Variable_Selection_Changed();
    void Variable_Selection_List_Changed(int row, QString text);
    void Add_Variable();
    void Rename_Variable();
    void Remove_Variable();
    void Variable_Value_Changed();

private:
    void Update_Variable_List();
    int Selected_User_Record() const;
    bool Name_Used(const QString& name, int except_record) const;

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
    std::vector<TVariable> d_variables;
};

#endif
