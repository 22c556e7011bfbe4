/*
 * Runs the page on which a component's identifiers are listed, added, renamed and removed, and its
 * dates, length, expansion coefficient and report options are edited. The page holds no budget:
 * setters fill the fields, getters read them back, and edits leave as signals. Setters raise the
 * shared filling flag, so that Data_Changed tells a fill from a user's edit. Identifiers live
 * twice, as entries of a sorted list widget and in identifier_names, and the add, remove and
 * rename slots keep the two in step. Selection changes pass through Identifier_Selected, which
 * keeps selected_identifier and decides whether the dates can be edited.
 */
#include "componentwidget.h"

#include "pagewidgets.h"

#include "dialogseam.h"
#include "messagebox.h"
#include "namedialog.h"
#include "reservedvariables.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
// Each entry also carries the name the budget knows it by. When the list has
// written an edited text into an entry, this is how the rename finds the
// entry and its previous name, whatever the selection is.
const int Stored_Name_Role = Qt::UserRole + 1;

// The stored form, such as "Mar 5 2024". Date_Text and Date_From_Text must share it, since a text
// written in one format would not parse in another.
const QString Date_Format = QStringLiteral("MMM d yyyy");
// For the screen alone, with the weekday in front, as in "Tue Mar 5 2024". Text in this form does
// not parse with Date_Format.
const QString Date_Display_Format = QStringLiteral("ddd MMM d yyyy");

// Dates are stored in the budget file, so they must read back on any machine:
// month names are always the English ones, never the user's locale.
QString Date_Text(const QDate& date)
{
    return QLocale::c().toString(date, Date_Format);
}

// Reads a stored date with the same English month names that Date_Text writes. An empty or
// unreadable text gives today's date, so callers get a valid date but cannot tell from it that
// nothing usable was stored.
QDate Date_From_Text(const QString& text)
{
    if (!text.isEmpty())
    {
        const QDate date = QLocale::c().toDate(text, Date_Format);
        if (date.isValid())
            return date;
    }
    return QDate::currentDate();
}

// Gives the name under which the entry is filed, which differs from entry->text() between the
// list's write of an edit and the end of Rename_Identifier. Lookups go by this name; an entry made
// without New_Entry would yield an empty one.
QString Stored_Name(const QListWidgetItem* entry)
{
    return entry->data(Stored_Name_Role).toString();
}
} // namespace

// Builds the widgets first and connects them last, so that initial settings such as the checked
// combined option run no slot of this page.
TComponentWidget::TComponentWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    QGridLayout* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);

    grid->addWidget(Section_Label(QStringLiteral("Identifiers:"), this), 0, 0, 1, 3);

    QWidget* identifier_panel = new QWidget(this);
    QVBoxLayout* panel_layout = new QVBoxLayout(identifier_panel);
    panel_layout->setContentsMargins(0, 0, 0, 0);
    panel_layout->setSpacing(4);
    identifier_list = new QListWidget(identifier_panel);
    identifier_list->setObjectName(QStringLiteral("identifier_list"));
    // Several entries can be selected at once for removal; Identifier_Selected treats anything but
    // exactly one as no current identifier.
    identifier_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Sorting makes a row number differ from the position in identifier_names, which keeps the
    // order it was given. A row must therefore not be used as an index into that list.
    identifier_list->setSortingEnabled(true);
    panel_layout->addWidget(identifier_list);

    QHBoxLayout* button_row = new QHBoxLayout();
    add_button = new QToolButton(identifier_panel);
    add_button->setObjectName(QStringLiteral("add_identifier_button"));
    add_button->setFixedSize(16, 16);
    add_button->setIcon(QIcon(QStringLiteral(":/gui/add.png")));
    remove_button = new QToolButton(identifier_panel);
    remove_button->setObjectName(QStringLiteral("remove_identifier_button"));
    remove_button->setFixedSize(16, 16);
    remove_button->setIcon(QIcon(QStringLiteral(":/gui/remove.png")));
    // Nothing is selected yet; Identifier_Selected enables the button once something is.
    remove_button->setEnabled(false);
    button_row->addWidget(add_button);
    button_row->addWidget(remove_button);
    button_row->addItem(new QSpacerItem(40, 16, QSizePolicy::Expanding, QSizePolicy::Minimum));
    panel_layout->addLayout(button_row);
    grid->addWidget(identifier_panel, 1, 0, 1, 3);

    grid->addWidget(new QLabel(QStringLiteral("Calibration Date:"), this), 2, 0);
    calibration_date_edit = new QDateEdit(this);
    calibration_date_edit->setObjectName(QStringLiteral("calibration_date_edit"));
    calibration_date_edit->setDisplayFormat(Date_Display_Format);
    grid->addWidget(calibration_date_edit, 2, 1, 1, 2);

    grid->addWidget(new QLabel(QStringLiteral("Calibration Due Date:"), this), 3, 0);
    due_date_edit = new QDateEdit(this);
    due_date_edit->setObjectName(QStringLiteral("due_date_edit"));
    due_date_edit->setDisplayFormat(Date_Display_Format);
    grid->addWidget(due_date_edit, 3, 1, 1, 2);

    grid->addWidget(new QLabel(QStringLiteral("Length:"), this), 4, 0);
    length_field = new QLineEdit(this);
    length_field->setObjectName(QStringLiteral("length_field"));
    grid->addWidget(length_field, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("mm"), this), 4, 2);

    grid->addWidget(new QLabel(QStringLiteral("Expansion Coefficient:"), this), 5, 0);
    expansion_coefficient_field = new QLineEdit(this);
    expansion_coefficient_field->setObjectName(QStringLiteral("expansion_coefficient_field"));
    grid->addWidget(expansion_coefficient_field, 5, 1);
    // U+02DA RING ABOVE, not the degree sign
    grid->addWidget(
        new QLabel(QString(QStringLiteral("um/m/")) + QChar(0x02DA) + QLatin1Char('C'), this), 5,
        2);

    QFrame* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 6, 0, 1, 3);

    grid->addWidget(Section_Label(QStringLiteral("Options:"), this), 7, 0, 1, 3);

    individual_radio =
        new QRadioButton(QStringLiteral("Report as individual uncertainty items"), this);
    individual_radio->setObjectName(QStringLiteral("individual_radio"));
    grid->addWidget(individual_radio, 8, 0, 1, 3);
    combined_radio =
        new QRadioButton(QStringLiteral("Report as a combined uncertainty item"), this);
    combined_radio->setObjectName(QStringLiteral("combined_radio"));
    combined_radio->setChecked(true);
    grid->addWidget(combined_radio, 9, 0, 1, 3);

    hint_check = new QCheckBox(QStringLiteral("Report component hint"), this);
    hint_check->setObjectName(QStringLiteral("hint_check"));
    grid->addWidget(hint_check, 10, 0, 1, 3);
    limit_check = new QCheckBox(QStringLiteral("Limit uncertainty to component length"), this);
    limit_check->setObjectName(QStringLiteral("limit_check"));
    grid->addWidget(limit_check, 11, 0, 1, 3);

    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 12, 0, 1,
                  3);

    // Built once and kept as a child of the page; Remove_Identifiers prepares it anew for each
    // question.
    message_box = new TMessageBox(this);

    // The two radio buttons exclude each other, so one click toggles both and Data_Changed runs
    // twice, once for each button.
    connect(individual_radio, &QRadioButton::toggled, this, &TComponentWidget::Data_Changed);
    connect(combined_radio, &QRadioButton::toggled, this, &TComponentWidget::Data_Changed);
    connect(hint_check, &QCheckBox::toggled, this, &TComponentWidget::Data_Changed);
    connect(limit_check, &QCheckBox::toggled, this, &TComponentWidget::Data_Changed);
    connect(calibration_date_edit, &QDateEdit::dateChanged, this, &TComponentWidget::Data_Changed);
    connect(due_date_edit, &QDateEdit::dateChanged, this, &TComponentWidget::Data_Changed);
    // Text fields report when editing finishes, on Enter or loss of focus, so half-typed numbers
    // are not announced as changes.
    connect(length_field, &QLineEdit::editingFinished, this, &TComponentWidget::Data_Changed);
    connect(expansion_coefficient_field, &QLineEdit::editingFinished, this,
            &TComponentWidget::Data_Changed);
    connect(identifier_list, &QListWidget::itemSelectionChanged, this,
            &TComponentWidget::Identifier_Selected);
    // The list connected its own handler to this delegate when it was constructed, and Qt calls
    // slots in the order of connection, so the edited text is in the entry before
    // Rename_Identifier runs. The connection belongs to this delegate: installing another one
    // would leave renames unreported.
    connect(identifier_list->itemDelegate(), &QAbstractItemDelegate::commitData, this,
            &TComponentWidget::Rename_Identifier);
    connect(add_button, &QToolButton::clicked, this, &TComponentWidget::Add_Identifier);
    connect(remove_button, &QToolButton::clicked, this, &TComponentWidget::Remove_Identifiers);
}

TComponentWidget::~TComponentWidget()
{
    // An editor still open on an entry commits while the base class tears the
    // children down; by then this page can no longer take the rename.
    // Likewise a field being edited finishes its edit when the base class
    // hides the page and moves the focus out of it.
    Disconnect_Senders(this, QList<QObject*>{identifier_list->itemDelegate()}
                                 << findChildren<QObject*>());
}

// Creates an editable entry whose text and stored name start out equal. Rename_Identifier depends
// on that, as it takes a difference between the two for a pending edit. The stored name is set
// before the entry joins the list, so that no slot meets an entry without one. The list owns the
// entry afterwards.
QListWidgetItem* TComponentWidget::New_Entry(const QString& name)
{
    QListWidgetItem* entry = new QListWidgetItem(name);
    entry->setFlags(entry->flags() | Qt::ItemIsEditable);
    entry->setData(Stored_Name_Role, name);
    identifier_list->addItem(entry);
    return entry;
}

void TComponentWidget::Set_Identifiers(const QStringList& names)
{
    // Dropping the selection first reports the empty identifier, so that the
    // window lets go of an identifier of the component shown before.
    identifier_list->clearSelection();
    identifier_list->clear();
    identifier_names = names;
    selected_identifier.clear();
    for (const QString& name : names)
        New_Entry(name);
}

// Selects the entry stored under the name, replacing any selection of several entries. An empty or
// unknown name clears the selection instead. Either way a change of selection runs
// Identifier_Selected, so the window is told just as if the user had clicked.
void TComponentWidget::Select_Identifier(const QString& name)
{
    for (int row = 0; !name.isEmpty() && row < identifier_list->count(); ++row)
    {
        QListWidgetItem* entry = identifier_list->item(row);
        if (Stored_Name(entry) == name)
        {
            identifier_list->setCurrentItem(entry, QItemSelectionModel::ClearAndSelect);
            return;
        }
    }
    identifier_list->clearSelection();
}

// Empty when no entry or more than one is selected.
QString TComponentWidget::Current_Identifier() const
{
    return selected_identifier;
}

QString TComponentWidget::Calibration_Date() const
{
    return Date_Text(calibration_date_edit->date());
}

QString TComponentWidget::Calibration_Due_Date() const
{
    return Date_Text(due_date_edit->date());
}

// Both dates are set under the guard, as each setDate can emit dateChanged. The guard puts filling
// back to its former value when the method returns, so it also works inside another fill.
void TComponentWidget::Set_Dates(const QString& calibration_date, const QString& due_date)
{
    const QScopedValueRollback<bool> fill_guard(filling, true);
    calibration_date_edit->setDate(Date_From_Text(calibration_date));
    due_date_edit->setDate(Date_From_Text(due_date));
}

// Gives the text that the page would return after being filled with the stored one: a readable
// date comes back in the stored format, an empty or unreadable one as today's. A caller can thus
// compare a stored date with what the page shows without touching the fields.
QString TComponentWidget::Shown_Date_Text(const QString& stored)
{
    return Date_Text(Date_From_Text(stored));
}

// Lasts until the selection next changes to a single entry, when Identifier_Selected enables both
// fields again.
void TComponentWidget::Disable_Dates()
{
    calibration_date_edit->setEnabled(false);
    due_date_edit->setEnabled(false);
}

// Text that is not a number, an empty field included, reads as 0. The parse takes a point as the
// decimal sign whatever the user's locale, which matches what Set_Length writes.
double TComponentWidget::Length() const
{
    return length_field->text().toDouble();
}

void TComponentWidget::Set_Length(double length)
{
    const QScopedValueRollback<bool> fill_guard(filling, true);
    // Five decimals are kept, so 25.1234567 is shown, and read back by Length, as 25.12346.
    length_field->setText(QString::number(length, 'f', 5));
}

// The field shows um while callers work in the mm-based value, so this conversion and the one in
// Set_Expansion_Coefficient have to stay inverse to each other. Text that is not a number counts
// as 0.
double TComponentWidget::Expansion_Coefficient() const
{
    return Expansion_Mm_From_Um(expansion_coefficient_field->text().toDouble());
}

void TComponentWidget::Set_Expansion_Coefficient(double value)
{
    const QScopedValueRollback<bool> fill_guard(filling, true);
    // Rounds to two decimals in the displayed unit: 11.504 is shown as 11.50, and
    // Expansion_Coefficient then returns the rounded value.
    expansion_coefficient_field->setText(QString::number(Expansion_Um_From_Mm(value), 'f', 2));
}

bool TComponentWidget::Is_Individual() const
{
    return individual_radio->isChecked();
}

void TComponentWidget::Set_Individual()
{
    const QScopedValueRollback<bool> fill_guard(filling, true);
    individual_radio->setChecked(true);
}

// Checking this button unchecks the other one. Both toggled signals arrive while the guard is
// still held, so neither is reported as an edit.
void TComponentWidget::Set_Combined()
{
    const QScopedValueRollback<bool> fill_guard(filling, true);
    combined_radio->setChecked(true);
}

bool TComponentWidget::Export_Equipment() const
{
    return hint_check->isChecked();
}

void TComponentWidget::Set_Export_Equipment(bool on)
{
    const QScopedValueRollback<bool> fill_guard(filling, true);
    hint_check->setChecked(on);
}

bool TComponentWidget::Limit_Uncertainty_Length() const
{
    return limit_check->isChecked();
}

void TComponentWidget::Set_Limit_Uncertainty_Length(bool on)
{
    const QScopedValueRollback<bool> fill_guard(filling, true);
    limit_check->setChecked(on);
}

// Asks for a name and adds it to the list widget and identifier_names before emitting the signal,
// so that a slot already finds the page up to date. A cancelled dialog changes nothing, and a
// refused name is reported through Name_Refused.
void TComponentWidget::Add_Identifier()
{
    TNameDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Add Identifier"));
    if (Dialog_Seam::Exec(dialog) != QDialog::Accepted)
        return;

    const QString name = dialog.Name();
    // An empty name would be filed as an empty element, which the reader refuses.
    if (name.isEmpty())
    {
        emit Name_Refused(QStringLiteral("Not added: a name cannot be blank"));
        return;
    }
    // MatchFixedString compares whole texts without regard to case: with "Ring 1" in the list,
    // "ring 1" is refused as well.
    if (!identifier_list->findItems(name, Qt::MatchFixedString).isEmpty())
    {
        emit Name_Refused(
            QStringLiteral("Not added: an identifier named \"%1\" exists already").arg(name));
        return;
    }

    New_Entry(name);
    identifier_names.append(name);
    emit Add_Component_Identifier(name);
}

// Removes the selected entries after a confirmation. The names are copied first, because the
// entries are deleted before the signal that carries the names is sent.
void TComponentWidget::Remove_Identifiers()
{
    const QList<QListWidgetItem*> selected = identifier_list->selectedItems();
    if (selected.isEmpty())
        return;

    message_box->Prepare_Question(
        QStringLiteral("Delete Selected Component Identifiers"),
        QStringLiteral("Are you sure you want to delete the selected component identifier items?"));
    if (Dialog_Seam::Exec(*message_box) == QMessageBox::No)
        return;

    QStringList names;
    names.reserve(selected.size());
    for (const QListWidgetItem* entry : selected)
        names.append(Stored_Name(entry));

    // Each deletion changes the selection, and a slot that hears of it may
    // refill the list, so entries are looked up afresh by name every time.
    for (const QString& name : qAsConst(names))
    {
        for (int row = 0; row < identifier_list->count(); ++row)
        {
            if (Stored_Name(identifier_list->item(row)) == name)
            {
                // takeItem hands the entry over to the caller, so it has to be deleted here. The
                // loop stops at once, as the rows behind it have moved up.
                delete identifier_list->takeItem(row);
                break;
            }
        }
    }

    // Done after the loop, so names that a slot put back by refilling the page during the
    // deletions are dropped from identifier_names too.
    for (const QString& name : qAsConst(names))
        identifier_names.removeAll(name);
    emit Remove_Component_Identifiers(names);
}

// Completes or undoes an edit made in the list. An accepted name goes into identifier_names, the
// entry's text and stored name, and selected_identifier where it applies, all before the signals
// are sent, so that slots see one consistent state.
void TComponentWidget::Rename_Identifier(QWidget* editor)
{
    // The list has already written the edited text into its entry; that entry
    // is the one whose text no longer matches the name it is stored under.
    // Going by the entry rather than by the selection keeps a rename made while
    // several entries (or another entry) are selected on the right identifier.
    QListWidgetItem* entry = nullptr;
    for (int row = 0; row < identifier_list->count(); ++row)
    {
        QListWidgetItem* candidate = identifier_list->item(row);
        if (candidate->text() != Stored_Name(candidate))
        {
            entry = candidate;
            break;
        }
    }
    // No entry differs from its stored name, so the edit left the text as it was and there is
    // nothing to rename.
    if (!entry)
        return;

    const QString old_name = Stored_Name(entry);
    const QLineEdit* line_edit = qobject_cast<const QLineEdit*>(editor);
    const QString new_name = line_edit ? line_edit->text() : entry->text();

    // A refused name puts the stored name back, so the entry always shows what
    // the budget holds. A blank name would make a file the reader refuses.
    if (new_name.trimmed().isEmpty() || identifier_names.contains(new_name, Qt::CaseSensitive))
    {
        // Text and stored name agree again, so the next commit does not mistake this entry for the
        // edited one.
        entry->setText(old_name);
        if (new_name != old_name)
            emit Name_Refused(new_name.trimmed().isEmpty()
                                  ? QStringLiteral("Not renamed: a name cannot be blank")
                                  : QStringLiteral("Not renamed: an identifier named \"%1\" "
                                                   "exists already")
                                        .arg(new_name));
        return;
    }

    // Replacing in place keeps the order of identifier_names; the list widget may move the entry
    // to a new row because it sorts by text.
    const int position = identifier_names.lastIndexOf(old_name);
    if (position >= 0)
        identifier_names.replace(position, new_name);
    entry->setText(new_name);
    entry->setData(Stored_Name_Role, new_name);
    const bool was_selected = !selected_identifier.isEmpty() && selected_identifier == old_name;
    if (was_selected)
        selected_identifier = new_name;

    // The rename goes out before the selection, so a slot that looks up the selected name has
    // already been told of it.
    emit Rename_Component_Identifiers(old_name, new_name);
    if (was_selected)
        emit Component_Identifier_Selected(new_name);
}

// Exactly one selected entry makes a current identifier. With none or several, the dates are
// disabled and an empty name is sent, while removal stays possible for several.
// selected_identifier is updated before the signal, so Current_Identifier gives a slot the new
// answer.
void TComponentWidget::Identifier_Selected()
{
    const QList<QListWidgetItem*> selected = identifier_list->selectedItems();
    if (selected.size() == 1)
    {
        calibration_date_edit->setEnabled(true);
        due_date_edit->setEnabled(true);
        selected_identifier = Stored_Name(selected.first());
        emit Component_Identifier_Selected(selected_identifier);
    }
    else
    {
        calibration_date_edit->setEnabled(false);
        due_date_edit->setEnabled(false);
        selected_identifier.clear();
        emit Component_Identifier_Selected(QString());
    }
    remove_button->setEnabled(!selected.isEmpty());
}

// Shared by the option, date and number fields. It stays silent while a setter is filling, since
// showing stored values would otherwise count as the user's change.
void TComponentWidget::Data_Changed()
{
    if (!filling)
        emit Component_Changed();
}
