/*
 * Edits the measurement conditions and the user variables of a budget document through its undo
 * stack, and mirrors the document back into the fields and the list. An edit is read from the
 * widgets into a copy and pushed as a command; the document's change signals, wired in
 * Connect_Document, then refresh what is shown. The first fixed_count entries of d_variables are
 * the reserved variables, so an index there less fixed_count is the place among the user
 * variables. The first entry of group_items is the no-selection text, so choice 0 means that no
 * item is chosen.
 */
#include "variablewidget.h"

#include "pagewidgets.h"

#include "budgetdocument.h"
#include "budgetundostack.h"
#include "dialogseam.h"
#include "namedialog.h"
#include "optioneditor.h"
#include "precondition.h"
#include "reservedvariables.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
QString No_Selection()
{
    return QStringLiteral("[no selection]");
}

// The text is read with a decimal point whatever the user's locale. Text that is no number, such
// as a blank field or "1,5", gives 0.
double Field_Value(const QLineEdit* field)
{
    return field->text().toDouble();
}

// The value in the field's decimals, or in as many digits as it takes when
// those would show another number, so that reading the field back gives the
// value again.
QString Shown_Field_Text(double value, int decimals)
{
    const QString fixed = QString::number(value, 'f', decimals);
    // The exact comparison is meant: 0.00125 at three decimals gives "0.001", which reads back as
    // another number, so the shortest exact form "0.00125" is shown instead.
    if (fixed.toDouble() == value)
        return fixed;
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Variable names are single words in expressions.
QString Variable_Name(const QString& typed)
{
    QString name = typed;
    // Each space, tab or line break becomes its own underscore, so two spaces in a row give two
    // underscores. An empty text stays empty, which the callers test for.
    name.replace(QRegularExpression(QStringLiteral("\\s")), QStringLiteral("_"));
    return name;
}

// The standard deviation is no part of the file; its field shows millimetres
// to three decimals, like its first text.
const int deviation_decimals = 3;
} // namespace

// Ties a line edit to the member of TUserInput it edits, so that one loop can load, read or
// compare the fields. The command is the undo text used when that field alone has changed.
struct TVariableWidget::TInputField
{
    QLineEdit* field;
    double TUserInput::*value;
    TFieldDecimals decimals; // as the file and the field keep the value
    const char* command;
};

TVariableWidget::TVariableWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    QGridLayout* grid = new QGridLayout(this);

    grid->addWidget(Section_Label(QStringLiteral("Variable Values:"), this), 0, 0);

    QWidget* values_panel = new QWidget(this);
    QGridLayout* values = new QGridLayout(values_panel);
    values->setContentsMargins(0, 0, 0, 0);
    // Holds the address of the member pointer, not the pointer itself, since the loop below
    // creates the line edit and stores it in the member.
    struct TFieldRow
    {
        QLineEdit** field;
        const char* object_name;
        QString label;
        QString initial;
        QString unit;
    };
    // The order here is the order on the page. The initial texts stay until Refresh_Fields meets a
    // document value that differs from them or is told to rewrite the fields.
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
    // After the loop row is 9, one below the last field, so the stretching spacer takes up the
    // spare height and keeps the fields together at the top.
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

    // The stack is built on the document, so the document comes first. Both serve until
    // Set_Undo_Stack brings another stack; document and undo_stack only point at whichever pair is
    // in use.
    own_document = std::make_unique<TBudgetDocument>();
    own_stack = std::make_unique<TBudgetUndoStack>(own_document.get());
    document = own_document.get();
    undo_stack = own_stack.get();

    group_items = QStringList{No_Selection()};
    // Needs the document, group_items and the buttons in place, since it reads the first two and
    // ends by setting the state of the buttons.
    Update_Variable_List();
    edit_button->setEnabled(false);
    remove_button->setEnabled(false);

    connect(variable_list, &QTreeWidget::itemSelectionChanged, this,
            &TVariableWidget::Variable_Selection_Changed);
    connect(variable_list, &TOptionEditorWidget::SelectionListItemChanged, this,
            &TVariableWidget::Variable_Selection_List_Changed);
    // The slot takes no arguments and works on the list's current item, so a double click and the
    // edit button share one path.
    connect(variable_list, &QTreeWidget::itemDoubleClicked, this,
            &TVariableWidget::Rename_Variable);
    // editingFinished comes with Return or when the field loses the focus, so a half-typed number
    // never becomes a command.
    for (QLineEdit* field :
         {machine_expansion_coefficient_field, scale_resolution_field, minimum_temperature_field,
          maximum_temperature_field, temperature_gradient_field, standard_deviation_field,
          start_position_field, end_position_field, increment_field})
        connect(field, &QLineEdit::editingFinished, this, &TVariableWidget::Variable_Value_Changed);
    connect(add_button, &QToolButton::clicked, this, &TVariableWidget::Add_Variable);
    connect(edit_button, &QToolButton::clicked, this, &TVariableWidget::Rename_Variable);
    connect(remove_button, &QToolButton::clicked, this, &TVariableWidget::Remove_Variable);
    Connect_Document();
}

// The QWidget base destructor deletes the child widgets, and by then this class's own members are
// gone. The connections therefore have to be cut here, while the pointers can still be read.
TVariableWidget::~TVariableWidget()
{
    // Tearing the children down moves the focus and the selection; the
    // half-destroyed page must not hear of it.
    Disconnect_Senders(
        this, {machine_expansion_coefficient_field, scale_resolution_field,
               minimum_temperature_field, maximum_temperature_field, temperature_gradient_field,
               standard_deviation_field, start_position_field, end_position_field, increment_field,
               variable_list, add_button, edit_button, remove_button, document, undo_stack});
}

TBudgetUndoStack* TVariableWidget::Undo_Stack() const
{
    return undo_stack;
}

// Moves the page to another stack and its document, which the caller keeps alive. Handing over the
// page's own stack again is allowed and keeps the own pair.
void TVariableWidget::Set_Undo_Stack(TBudgetUndoStack* stack)
{
    STROVEL_REQUIRE(stack);
    // The old senders go first. Otherwise they would keep refreshing the page, and setting the
    // same stack twice would run each slot twice.
    Disconnect_Senders(this, {document, undo_stack});
    undo_stack = stack;
    document = stack->Document();
    // The page's own pair is dropped once another stack takes over, the stack before the document
    // it was built on.
    if (stack != own_stack.get())
    {
        own_stack.reset();
        own_document.reset();
    }
    Connect_Document();
    // a field that shows the document's value already keeps its text
    Refresh_Fields(false);
    // Set before the list is rebuilt, because the rebuild looks up each variable's description in
    // group_items.
    group_items = QStringList{No_Selection()} + document->Budget().Group_Item_Names();
    Update_Variable_List();
}

// Has to run again after document or undo_stack is pointed elsewhere, with the old pair
// disconnected first.
void TVariableWidget::Connect_Document()
{
    connect(document, &TBudgetDocument::Document_Reset, this,
            &TVariableWidget::Reset_From_Document);
    connect(document, &TBudgetDocument::Variables_Changed, this,
            &TVariableWidget::Refresh_Variables);
    // Passing false spares a text that already stands for the stored value, such as the one the
    // user has just typed.
    connect(document, &TBudgetDocument::User_Input_Changed, this,
            [this]() { Refresh_Fields(false); });
    connect(document, &TBudgetDocument::Group_Items_Changed, this,
            &TVariableWidget::Refresh_Group_Items);
    connect(undo_stack, &TBudgetUndoStack::Location_Shown, this, &TVariableWidget::Show_Location);
}

// Two fields are left out on purpose: the start position, which is disabled and keeps its first
// text, and the mean standard deviation, which the document holds apart from the user input and
// which has its own command.
std::vector<TVariableWidget::TInputField> TVariableWidget::Input_Fields() const
{
    return {
        {machine_expansion_coefficient_field, &TUserInput::machine_expansion_coefficient,
         DECIMALS_EXPANSION_COEFFICIENT, "Change Machine Expansion Coefficient"},
        {scale_resolution_field, &TUserInput::machine_scale, DECIMALS_SCALE_RESOLUTION,
         "Change Machine Scale Resolution"},
        {minimum_temperature_field, &TUserInput::temperature_minimum, DECIMALS_TEMPERATURE,
         "Change Minimum Temperature"},
        {maximum_temperature_field, &TUserInput::temperature_maximum, DECIMALS_TEMPERATURE,
         "Change Maximum Temperature"},
        {temperature_gradient_field, &TUserInput::temperature_gradient, DECIMALS_TEMPERATURE,
         "Change Temperature Gradient"},
        {increment_field, &TUserInput::report_increment, DECIMALS_POSITION, "Change Increment"},
        {end_position_field, &TUserInput::report_end, DECIMALS_POSITION, "Change End Position"},
    };
}

TVariable TVariableWidget::Variable(unsigned int index) const
{
    STROVEL_REQUIRE(static_cast<unsigned int>(index) < d_variables.size());
    return d_variables[index];
}

std::vector<TVariable> TVariableWidget::User_Variables() const
{
    // The copies keep their list_row, by which Variable_Selection_List_Changed finds the variable
    // whose drop-down was used.
    return std::vector<TVariable>(d_variables.begin() + fixed_count, d_variables.end());
}

double TVariableWidget::Reserved_Value(unsigned int index, bool* valid) const
{
    STROVEL_REQUIRE(static_cast<unsigned int>(index) < d_variables.size());
    STROVEL_REQUIRE(valid);
    // The leading :: reaches the free function; without it the name would mean this method. The
    // index counts from the first reserved variable, as in Variable.
    return ::Reserved_Value(d_variables[index].name, User_Input(), Standard_Deviation(), valid);
}

QString TVariableWidget::Variable_Description(const QString& name) const
{
    // The match is exact, letter case included, unlike in Name_Used. An empty result can mean an
    // unknown name or a variable without a description.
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

double TVariableWidget::Report_Start() const
{
    // Read from the field, as the start position has no counterpart in Input_Fields, while the end
    // and the increment come from the document.
    return Field_Value(start_position_field);
}

double TVariableWidget::Report_End() const
{
    return User_Input().report_end;
}

double TVariableWidget::Report_Increment() const
{
    return User_Input().report_increment;
}

double TVariableWidget::Standard_Deviation() const
{
    // The pointer turns null when the window's document goes before the page. The page then
    // answers with 0, and User_Input with the defaults, instead of reading a deleted object.
    return document ? document->Standard_Deviation() : 0.0;
}

TUserInput TVariableWidget::User_Input() const
{
    return document ? document->User_Input() : Default_User_Input();
}

void TVariableWidget::Set_User_Input(const TUserInput& input)
{
    // The input is rounded as a typed one is in Variable_Value_Changed, so both ways leave values
    // of the same precision in the document. Without a stack the call does nothing.
    if (undo_stack)
        undo_stack->Change_User_Input(QStringLiteral("Change Variable Values"),
                                      Field_Rounded_User_Input(input),
                                      TEditLocation::Variables(Selected_Variable_Name()));
}

void TVariableWidget::Set_Variables(const std::vector<TVariable>& user_variables)
{
    // The place after the change names no variable, since the selected one may be missing from the
    // new list.
    if (undo_stack)
        undo_stack->Change_Variables(QStringLiteral("Change Variables"), user_variables,
                                     TEditLocation::Variables(Selected_Variable_Name()),
                                     TEditLocation::Variables());
}

void TVariableWidget::Set_Group_Items(const QStringList& items)
{
    // The no-selection text must stay in front: the lookups fall back to index 0 for a description
    // that is not among the items.
    group_items = QStringList{No_Selection()} + items;
    Update_Variable_List();
}

void TVariableWidget::Refresh_Group_Items()
{
    if (document)
        Set_Group_Items(document->Budget().Group_Item_Names());
}

void TVariableWidget::Reset_From_Document()
{
    // A document that was reset gets its fields written afresh, so that no text typed for the
    // former contents stays behind, even where the number is the same.
    Refresh_Fields(true);
    if (document)
        group_items = QStringList{No_Selection()} + document->Budget().Group_Item_Names();
    Update_Variable_List();
}

void TVariableWidget::Refresh_Fields(bool every_field)
{
    if (!document)
        return;
    // A field keeps the text it shows while that stands for the document's
    // value (a typed "20.0" stays as typed); otherwise it shows the value.
    const TUserInput input = document->User_Input();
    // The numbers are compared, not the texts: "20" and a stored 20.0 are equal and the text
    // stays. setText does not emit editingFinished, so a refresh does not start another edit.
    for (const TInputField& binding : Input_Fields())
    {
        const double value = input.*binding.value;
        if (every_field || Field_Value(binding.field) != value)
            binding.field->setText(Shown_Field_Text(value, binding.decimals));
    }
    // No file holds the deviation, so a file read leaves it as it was.
    const double deviation = document->Standard_Deviation();
    if (Field_Value(standard_deviation_field) != deviation)
        standard_deviation_field->setText(Shown_Field_Text(deviation, deviation_decimals));
}

// Chooses between a full rebuild and an update in place. Added, removed, renamed or reordered
// variables need new rows; when just the chosen group items differ, the drop-downs are set and the
// rows are left alone.
void TVariableWidget::Refresh_Variables()
{
    if (!document)
        return;
    const std::vector<TVariable>& stored = document->Variables();
    const std::size_t first = static_cast<std::size_t>(fixed_count);
    // With 10 reserved and 3 stored variables the page must hold 13 entries, and the names must
    // agree in the same order, before the rows can be reused.
    bool same_names = d_variables.size() == first + stored.size();
    for (std::size_t i = 0; same_names && i < stored.size(); ++i)
        same_names = d_variables[first + i].name == stored[i].name;
    if (!same_names)
    {
        Update_Variable_List();
        return;
    }
    // Only choices changed: the rows stay, so a drop-down the user is working
    // in is not torn away under the mouse.
    for (std::size_t i = 0; i < stored.size(); ++i)
    {
        TVariable& shown = d_variables[first + i];
        if (shown.description == stored[i].description)
            continue;
        shown.description = stored[i].description;
        // indexOf gives -1 for a description that is not among the items; max turns that into 0,
        // the no-selection entry.
        const int choice = std::max(0, static_cast<int>(group_items.indexOf(shown.description)));
        variable_list->SetSelectionListIndex(shown.list_row, choice);
    }
}

// Rebuilds the list and d_variables from the reserved variables and the document. User variables
// are taken from the document, not from the old d_variables, so the page cannot carry on with
// outdated ones. Item pointers taken before the call are no longer valid after it.
void TVariableWidget::Update_Variable_List()
{
    const std::vector<TVariable> previous =
        document ? document->Variables() : std::vector<TVariable>();

    variable_list->clear();
    variable_list->setHeaderLabels({QStringLiteral("Variable"), QStringLiteral("Description")});
    d_variables = Reserved_Variables();
    for (const TVariable& variable : d_variables)
        variable_list->addTopLevelItem(
            new QTreeWidgetItem(QStringList{variable.name, variable.description}));
    // Counted while the list holds just the reserved rows, so up to here row and index in
    // d_variables are the same. User variables added below must be looked up by their list_row.
    fixed_count = variable_list->topLevelItemCount();

    // a budget of thousands of group items and hundreds of variables looks each
    // choice up once
    QHash<QString, int> choices;
    choices.reserve(group_items.size());
    // Runs backwards so that the first of several equal items wins, as with indexOf in
    // Refresh_Variables. For "[no selection]", "A", "B", "A" the entry for "A" is first 3 and ends
    // as 1.
    for (int index = group_items.size() - 1; index >= 0; --index)
        choices.insert(group_items.at(index), index);
    for (const TVariable& stored : previous)
    {
        TVariable variable = stored;
        // A description that is not among the items shows as no selection, but the stored text is
        // kept. It is found again once an item of that name is back.
        const int choice = choices.value(variable.description, 0);
        variable.list_row =
            variable_list->AddSelectionListOption(variable.name, group_items, choice);
        d_variables.push_back(variable);
    }
    // Called directly because the buttons must follow the rebuilt list even in the constructor,
    // where the selection signal is not connected yet.
    Variable_Selection_Changed();
}

// Selects the variable an undo or redo step belongs to. It looks the name up in d_variables, so
// the list has to be refreshed before the stack sends this. A place on another page is ignored; a
// name that is empty or not found clears the selection.
void TVariableWidget::Show_Location(const TEditLocation& location)
{
    if (location.page != PAGE_VARIABLES)
        return;
    for (std::size_t i = static_cast<std::size_t>(fixed_count); i < d_variables.size(); ++i)
    {
        if (d_variables[i].name == location.variable)
        {
            variable_list->setCurrentItem(variable_list->topLevelItem(d_variables[i].list_row), 0);
            return;
        }
    }
    variable_list->clearSelection();
}

// Gives an index into d_variables, reserved entries counted, or -1 when no row or more than one is
// selected or the row is a reserved one. Subtract fixed_count before using it on User_Variables().
int TVariableWidget::Selected_User_Record() const
{
    const QList<QTreeWidgetItem*> selected = variable_list->selectedItems();
    if (selected.size() != 1)
        return -1;
    QTreeWidgetItem* item = selected.first();
    // list_row numbers top-level rows, so a selected child item has to be traced up to its
    // variable first.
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

QString TVariableWidget::Selected_Variable_Name() const
{
    const int record = Selected_User_Record();
    return record < 0 ? QString() : d_variables[static_cast<std::size_t>(record)].name;
}

// Searches the reserved names as well as the user's. A rename passes its own record, so that
// "temp" can become "Temp"; -1 leaves none out.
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

// Shared end of the list edits: pushes one command and emits Variable_Changed only when the stack
// took it. before and after name the variables to point at on either side of the change; an empty
// name stands for none.
bool TVariableWidget::Push_Variables(const QString& text, const std::vector<TVariable>& variables,
                                     const QString& before, const QString& after)
{
    if (!undo_stack)
        return false;
    if (!undo_stack->Change_Variables(text, variables, TEditLocation::Variables(before),
                                      TEditLocation::Variables(after)))
        return false;
    emit Variable_Changed();
    return true;
}

void TVariableWidget::Variable_Selection_Changed()
{
    const bool user_row = Selected_User_Record() >= 0;
    edit_button->setEnabled(user_row);
    remove_button->setEnabled(user_row);
}

// The choice goes into a copy and through the stack. When the document reports it,
// Refresh_Variables finds the same names and leaves the rows standing, so the drop-down in use
// survives.
void TVariableWidget::Variable_Selection_List_Changed(int row, QString text)
{
    std::vector<TVariable> variables = User_Variables();
    QString name;
    for (TVariable& variable : variables)
    {
        if (variable.list_row == row)
        {
            variable.description = text;
            name = variable.name;
        }
    }
    Push_Variables(QStringLiteral("Change Variable Item"), variables, name, name);
}

void TVariableWidget::Add_Variable()
{
    TNameDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("New Variable"));
    if (Dialog_Seam::Exec(dialog) != QDialog::Accepted)
        return;
    // The name is checked as it will be stored, after the underscores are put in: a typed "My var"
    // becomes "My_var" and is refused if "my_var" exists.
    const QString name = Variable_Name(dialog.Name());
    // an empty name would make a file that cannot be opened again
    if (name.isEmpty() || Name_Used(name, -1))
    {
        emit Name_Refused(name.isEmpty() ? QStringLiteral("Not added: a name cannot be blank")
                                         : QStringLiteral("Not added: the name \"%1\" is used "
                                                          "already (letter case aside)")
                                               .arg(name));
        return;
    }

    std::vector<TVariable> variables = User_Variables();
    TVariable variable;
    variable.name = name;
    variables.push_back(variable);
    // The variable selected so far is the place to go back to on undo, the new one the place to
    // show once it is added.
    Push_Variables(QStringLiteral("Add Variable"), variables, Selected_Variable_Name(), name);
}

void TVariableWidget::Rename_Variable()
{
    // Works on the current item, where Remove_Variable works on the selection. The two can differ,
    // so the row is checked against the reserved ones here as well.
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

    // Copied now, because the item is deleted when the list is rebuilt after the rename.
    const QString old_name = item->text(0);
    TNameDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Rename Variable"));
    dialog.Set_Name(old_name);
    if (Dialog_Seam::Exec(dialog) != QDialog::Accepted)
        return;
    const QString new_name = Variable_Name(dialog.Name());
    // Confirming the dialog without a change makes no command.
    if (new_name == old_name)
        return;
    // Names stay unique (letter case ignored), as when adding: a second
    // variable of the same name, or one named like a reserved variable,
    // could never be told apart in an expression.
    if (new_name.isEmpty() || Name_Used(new_name, record))
    {
        emit Name_Refused(new_name.isEmpty()
                              ? QStringLiteral("Not renamed: a name cannot be blank")
                              : QStringLiteral("Not renamed: the name \"%1\" is used already "
                                               "(letter case aside)")
                                    .arg(new_name));
        return;
    }

    std::vector<TVariable> variables = User_Variables();
    // record counts the reserved entries and the copy does not: record 12 with a fixed_count of 10
    // is element 2.
    variables[static_cast<std::size_t>(record - fixed_count)].name = new_name;
    // The item pointer may be stale by now, so the row is looked up again. Renaming does not
    // change the order, so the number still fits.
    if (Push_Variables(QStringLiteral("Rename Variable"), variables, old_name, new_name))
        variable_list->setCurrentItem(variable_list->topLevelItem(row), 0);
}

void TVariableWidget::Remove_Variable()
{
    const int record = Selected_User_Record();
    if (record < 0)
        return;
    std::vector<TVariable> variables = User_Variables();
    // The name is copied before erase, since it is still needed as the place an undo returns to.
    const QString name = variables[static_cast<std::size_t>(record - fixed_count)].name;
    variables.erase(variables.begin() + (record - fixed_count));
    Push_Variables(QStringLiteral("Remove Variable"), variables, name, QString());
}

// Runs for any of the fields and reads them together instead of asking which one sent the signal.
// Comparing with the stored values finds what changed, so leaving a field untouched makes no
// command.
void TVariableWidget::Variable_Value_Changed()
{
    if (!undo_stack)
        return;
    const TEditLocation where = TEditLocation::Variables(Selected_Variable_Name());
    const std::vector<TInputField> fields = Input_Fields();
    // Starts from the stored input so that a member without a field here keeps its value.
    TUserInput typed = User_Input();
    for (const TInputField& binding : fields)
        typed.*binding.value = Field_Value(binding.field);
    // Each value as the file keeps it, so that a report shows what the saved
    // and reopened budget will show.
    const TUserInput input = Field_Rounded_User_Input(typed);
    const TUserInput stored = User_Input();
    QString text;
    int changed = 0;
    for (const TInputField& binding : fields)
    {
        if (input.*binding.value != stored.*binding.value)
        {
            // Holds the text of the last changed field, and is used only if that was the sole one;
            // two or more changes share the general text.
            text = QLatin1String(binding.command);
            ++changed;
        }
    }
    // Must be read before the push below. A User_Input_Changed during the push runs
    // Refresh_Fields, which would put the stored deviation back over the one just typed.
    const double deviation = Field_Value(standard_deviation_field);
    bool pushed = false;
    if (changed > 0)
        pushed = undo_stack->Change_User_Input(
            changed == 1 ? text : QStringLiteral("Change Variable Values"), input, where);
    // The call stands left of the || so that it runs even if the user input was already pushed;
    // the other way round a typed deviation would be skipped.
    pushed = undo_stack->Change_Standard_Deviation(QStringLiteral("Change Mean Standard Deviation"),
                                                   deviation, where) ||
             pushed;
    // a typed text that stands for another number than the stored one shows
    // the stored one
    Refresh_Fields(false);
    // Sent once at the end, even when both the user input and the deviation were pushed.
    if (pushed)
        emit Variable_Changed();
}
