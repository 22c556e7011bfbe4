#include "variablewidget.h"

#include "pagewidgets.h"

#include "dialogseam.h"
#include "namedialog.h"
#include "optioneditor.h"
#include "precondition.h"
#include "reservedvariables.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include <initializer_list>

namespace
{
QString No_Selection()
{
    return QStringLiteral("[no selection]");
}

double Field_Value(const QLineEdit* field)
{
    return field->text().toDouble();
}

// Variable names are single words in expressions.
QString Variable_Name(const QString& typed)
{
    QString name = typed;
    name.replace(QRegularExpression(QStringLiteral("\\s")), QStringLiteral("_"));
    return name;
}

} // namespace

TVariableWidget::TVariableWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    QGridLayout* grid = new QGridLayout(this);

    grid->addWidget(Section_Label(QStringLiteral("Variable Values:"), this), 0, 0);

    QWidget* values_panel = new QWidget(this);
    QGridLayout* values = new QGridLayout(values_panel);
    values->setContentsMargins(0, 0, 0, 0);
    struct TFieldRow
    {
        QLineEdit** field;
        const char* object_name;
        QString label;
        QString initial;
        QString unit;
    };
    const TFieldRow rows[] = {
        {&machine_expansion_coefficient_field, "machine_expansion_coefficient_field",
         QStringLiteral("Machine Expansion Coefficient:"), QStringLiteral("11.5"),
         QStringLiteral("um/m/\u02DAC")},
        {&scale_resolution_field, "scale_resolution_field",
         QStringLiteral("Machine Scale Resolution:"), QStringLiteral("0.001"),
         QStringLiteral("mm")},
        {&minimum_temperature_field, "minimum_temperature_field",
         QStringLiteral("Minimum Temperature:"), QStringLiteral("20.0"), QStringLiteral("C")},
        {&maximum_temperature_field, "maximum_temperature_field",
         QStringLiteral("Maximum Temperature:"), QStringLiteral("20.0"), QStringLiteral("C")},
        {&temperature_gradient_field, "temperature_gradient_field",
         QStringLiteral("Temperature Gradient:"), QStringLiteral("0.0"), QStringLiteral("C")},
        {&standard_deviation_field, "standard_deviation_field",
         QStringLiteral("Mean Standard Deviation:"), QStringLiteral("0.000"), QStringLiteral("mm")},
        {&start_position_field, "start_position_field", QStringLiteral("Start Position:"),
         QStringLiteral("0.000"), QStringLiteral("mm")},
        {&end_position_field, "end_position_field", QStringLiteral("End Position:"),
         QStringLiteral("1000.000"), QStringLiteral("mm")},
        {&increment_field, "increment_field", QStringLiteral("Increment:"),
         QStringLiteral("50.000"), QStringLiteral("mm")},
    };
    int row = 0;
    for (const TFieldRow& field_row : rows)
    {
        QLineEdit* field = new QLineEdit(field_row.initial, values_panel);
        field->setObjectName(QLatin1String(field_row.object_name));
        *field_row.field = field;
        values->addWidget(new QLabel(field_row.label, values_panel), row, 0);
        values->addWidget(field, row, 1);
        values->addWidget(new QLabel(field_row.unit, values_panel), row, 2);
        ++row;
    }
    values->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), row, 0,
                    1, 3);
    // the report range always starts at zero
    start_position_field->setEnabled(false);
    grid->addWidget(values_panel, 1, 0);

    QFrame* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 0, 1, 2, 1);

    grid->addWidget(Section_Label(QStringLiteral("Variable Entries:"), this), 0, 2);

    QWidget* entries_panel = new QWidget(this);
    QVBoxLayout* entries = new QVBoxLayout(entries_panel);
    entries->setContentsMargins(0, 0, 0, 0);
    entries->setSpacing(4);
    variable_list = new TOptionEditorWidget(entries_panel);
    variable_list->setObjectName(QStringLiteral("variable_list"));
    entries->addWidget(variable_list);
    QHBoxLayout* buttons = new QHBoxLayout();
    add_button = Small_Button(QStringLiteral(":/gui/add.png"), QStringLiteral("add_button"),
                              QStringLiteral("Add Variable"), entries_panel);
    edit_button = Small_Button(QStringLiteral(":/gui/edit.png"), QStringLiteral("edit_button"),
                               QStringLiteral("Rename Variable"), entries_panel);
    remove_button =
        Small_Button(QStringLiteral(":/gui/remove.png"), QStringLiteral("remove_button"),
                     QStringLiteral("Remove Variable"), entries_panel);
    buttons->addWidget(add_button);
    buttons->addWidget(edit_button);
    buttons->addWidget(remove_button);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    entries->addLayout(buttons);
    grid->addWidget(entries_panel, 1, 2);

    group_items = QStringList{No_Selection()};
    Update_Variable_List();
    edit_button->setEnabled(false);
    remove_button->setEnabled(false);

    connect(variable_list, &QTreeWidget::itemSelectionChanged, this,
            &TVariableWidget::Variable_Selection_Changed);
    connect(variable_list, &TOptionEditorWidget::SelectionListItemChanged, this,
            &TVariableWidget::Variable_Selection_List_Changed);
    connect(variable_list, &QTreeWidget::itemDoubleClicked, this,
            &TVariableWidget::Rename_Variable);
    for (QLineEdit* field :
         {machine_expansion_coefficient_field, scale_resolution_field, minimum_temperature_field,
          maximum_temperature_field, temperature_gradient_field, standard_deviation_field,
          start_position_field, end_position_field, increment_field})
        connect(field, &QLineEdit::editingFinished, this, &TVariableWidget::Variable_Value_Changed);
    connect(add_button, &QToolButton::clicked, this, &TVariableWidget::Add_Variable);
    connect(edit_button, &QToolButton::clicked, this, &TVariableWidget::Rename_Variable);
    connect(remove_button, &QToolButton::clicked, this, &TVariableWidget::Remove_Variable);
}

TVariableWidget::~TVariableWidget()
{
    // Tearing the children down moves the focus and the selection; the
    // half-destroyed page must not hear of it.
    for (QObject* sender : std::initializer_list<QObject*>{
             machine_expansion_coefficient_field, scale_resolution_field, minimum_temperature_field,
             maximum_temperature_field, temperature_gradient_field, standard_deviation_field,
             start_position_field, end_position_field, increment_field, variable_list, add_button,
             edit_button, remove_button})
        disconnect(sender, nullptr, this, nullptr);
}

TVariable TVariableWidget::Variable(unsigned int index) const
{
    STROVEL_REQUIRE(static_cast<unsigned int>(index) < d_variables.size());
    return d_variables[index];
}

std::vector<TVariable> TVariableWidget::User_Variables() const
{
    return std::vector<TVariable>(d_variables.begin() + fixed_count, d_variables.end());
}

double TVariableWidget::Reserved_Value(unsigned int index, bool* valid) const
{
    STROVEL_REQUIRE(static_cast<unsigned int>(index) < d_variables.size());
    STROVEL_REQUIRE(valid);
    return ::Reserved_Value(d_variables[index].name, User_Input(),
                            Field_Value(standard_deviation_field), valid);
}

QString TVariableWidget::Variable_Description(const QString& name) const
{
    for (const TVariable& variable : d_variables)
    {
        if (variable.name == name)
            return variable.description;
    }
    return QString();
}

double TVariableWidget::Machine_Expansion_Coefficient() const
{
    return ::Machine_Expansion_Coefficient(User_Input());
}

double TVariableWidget::Standard_Deviation() const
{
    return Field_Value(standard_deviation_field);
}

double TVariableWidget::Report_Start() const
{
    return Field_Value(start_position_field);
}

double TVariableWidget::Report_End() const
{
    return Field_Value(end_position_field);
}

double TVariableWidget::Report_Increment() const
{
    return Field_Value(increment_field);
}

TUserInput TVariableWidget::User_Input() const
{
    TUserInput input;
    input.machine_expansion_coefficient = Field_Value(machine_expansion_coefficient_field);
    input.machine_scale = Field_Value(scale_resolution_field);
    input.temperature_minimum = Field_Value(minimum_temperature_field);
    input.temperature_maximum = Field_Value(maximum_temperature_field);
    input.temperature_gradient = Field_Value(temperature_gradient_field);
    input.report_increment = Field_Value(increment_field);
    input.report_end = Field_Value(end_position_field);
    return input;
}

void TVariableWidget::Set_User_Input(const TUserInput& input)
{
    // setText emits no editingFinished, so filling reports no edit
    machine_expansion_coefficient_field->setText(
        Field_Text(input.machine_expansion_coefficient, DECIMALS_EXPANSION_COEFFICIENT));
    scale_resolution_field->setText(Field_Text(input.machine_scale, DECIMALS_SCALE_RESOLUTION));
    minimum_temperature_field->setText(Field_Text(input.temperature_minimum, DECIMALS_TEMPERATURE));
    maximum_temperature_field->setText(Field_Text(input.temperature_maximum, DECIMALS_TEMPERATURE));
    temperature_gradient_field->setText(
        Field_Text(input.temperature_gradient, DECIMALS_TEMPERATURE));
    increment_field->setText(Field_Text(input.report_increment, DECIMALS_POSITION));
    end_position_field->setText(Field_Text(input.report_end, DECIMALS_POSITION));
}

void TVariableWidget::Set_Group_Items(const QStringList& items)
{
    group_items = QStringList{No_Selection()} + items;
    Update_Variable_List();
}

void TVariableWidget::Set_Variables(const std::vector<TVariable>& user_variables)
{
    d_variables.resize(std::min<std::size_t>(d_variables.size(), fixed_count));
    d_variables.insert(d_variables.end(), user_variables.begin(), user_variables.end());
    Update_Variable_List();
}

void TVariableWidget::Update_Variable_List()
{
    const std::vector<TVariable> previous = d_variables;
    const std::size_t previous_fixed = static_cast<std::size_t>(fixed_count);

    variable_list->clear();
    variable_list->setHeaderLabels({QStringLiteral("Variable"), QStringLiteral("Description")});
    d_variables = Reserved_Variables();
    for (const TVariable& variable : d_variables)
        variable_list->addTopLevelItem(
            new QTreeWidgetItem(QStringList{variable.name, variable.description}));
    fixed_count = variable_list->topLevelItemCount();

    for (std::size_t i = previous_fixed; i < previous.size(); ++i)
    {
        TVariable variable = previous[i];
        const int choice = std::max(0, static_cast<int>(group_items.indexOf(variable.description)));
        variable.list_row =
            variable_list->AddSelectionListOption(variable.name, group_items, choice);
        d_variables.push_back(variable);
    }
    Variable_Selection_Changed();
}

int TVariableWidget::Selected_User_Record() const
{
    const QList<QTreeWidgetItem*> selected = variable_list->selectedItems();
    if (selected.size() != 1)
        return -1;
    QTreeWidgetItem* item = selected.first();
    while (item->parent())
        item = item->parent();
    const int row = variable_list->indexOfTopLevelItem(item);
    if (row < fixed_count)
        return -1;
    for (std::size_t i = static_cast<std::size_t>(fixed_count); i < d_variables.size(); ++i)
    {
        if (d_variables[i].list_row == row)
            return static_cast<int>(i);
    }
    return -1;
}

bool TVariableWidget::Name_Used(const QString& name, int except_record) const
{
    for (std::size_t i = 0; i < d_variables.size(); ++i)
    {
        if (static_cast<int>(i) != except_record &&
            d_variables[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void TVariableWidget::Variable_Selection_Changed()
{
    const bool user_row = Selected_User_Record() >= 0;
    edit_button->setEnabled(user_row);
    remove_button->setEnabled(user_row);
}

void TVariableWidget::Variable_Selection_List_Changed(int row, QString text)
{
    for (TVariable& variable : d_variables)
    {
        if (variable.list_row == row)
            variable.description = text;
    }
    emit Variable_Changed();
}

void TVariableWidget::Add_Variable()
{
    TNameDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("New Variable"));
    if (TDialogSeam::Exec(dialog) != QDialog::Accepted)
        return;
    const QString name = Variable_Name(dialog.Name());
    // an empty name would make a file that cannot be opened again
    if (name.isEmpty() || Name_Used(name, -1))
        return;

    TVariable variable;
    variable.name = name;
    variable.list_row = variable_list->AddSelectionListOption(name, group_items, 0);
    d_variables.push_back(variable);
    emit Variable_Changed();
}

void TVariableWidget::Rename_Variable()
{
    QTreeWidgetItem* item = variable_list->currentItem();
    if (!item)
        return;
    while (item->parent())
        item = item->parent();
    const int row = variable_list->indexOfTopLevelItem(item);
    if (row < fixed_count)
        return;
    int record = -1;
    for (std::size_t i = static_cast<std::size_t>(fixed_count); i < d_variables.size(); ++i)
    {
        if (d_variables[i].list_row == row)
            record = static_cast<int>(i);
    }
    if (record < 0)
        return;

    const QString old_name = item->text(0);
    TNameDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Rename Variable"));
    dialog.Set_Name(old_name);
    if (TDialogSeam::Exec(dialog) != QDialog::Accepted)
        return;
    const QString new_name = Variable_Name(dialog.Name());
    if (new_name == old_name)
        return;
    // Names stay unique (letter case ignored), as when adding: a second
    // variable of the same name, or one named like a reserved variable,
    // could never be told apart in an expression.
    if (new_name.isEmpty() || Name_Used(new_name, record))
        return;

    d_variables[static_cast<std::size_t>(record)].name = new_name;
    Update_Variable_List();
    variable_list->setCurrentItem(variable_list->topLevelItem(row), 0);
    emit Variable_Changed();
}

void TVariableWidget::Remove_Variable()
{
    const int record = Selected_User_Record();
    if (record < 0)
        return;
    d_variables.erase(d_variables.begin() + record);
    Update_Variable_List();
    emit Variable_Changed();
}

void TVariableWidget::Variable_Value_Changed()
{
    emit Variable_Changed();
}
