/*
 * Shows options as rows of a flat tree and edits their second column in place, with an editor that
 * depends on the row. The kind of a row is kept in column 1 under Qt::UserRole: an integer for
 * text, directory, date or yes/no, or a string list that is itself the set of choices. The widget
 * stores it when a row is added, and the delegate reads it back to create, fill and save the
 * editor. Values are kept as text in the item, except yes/no, which is its check state. Drop-down
 * changes and browse requests travel by signal to the widget, which writes the item.
 */
#include "optioneditor.h"

#include "dialogseam.h"
#include "precondition.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QHBoxLayout>
#include <QLocale>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QToolButton>

QString Option_Date_Time_Format()
{
    // With AP in the format, hh counts twelve hours: 14:07:09 is written as 02:07:09, with PM
    // after the year. Storing, parsing and the date editor share this one format, so changing it
    // makes texts already stored unreadable.
    return QStringLiteral("ddd MMM dd hh:mm:ss yyyy AP");
}

namespace
{
// Stored dates are fixed English text, never the user's locale, so that a
// value written on one machine reads back on any other.
QString Date_Time_Text(const QDateTime& value)
{
    return QLocale::c().toString(value, Option_Date_Time_Format());
}

QDateTime Date_Time_Value(const QString& text)
{
    return QLocale::c().toDateTime(text, Option_Date_Time_Format());
}

bool Is_Kind(const QVariant& kind)
{
    // The exact type is tested, not convertibility, so that a text which happens to look like a
    // number is not taken for a kind.
    return kind.type() == QVariant::Int;
}

bool Is_Choice_List(const QVariant& kind)
{
    return !Is_Kind(kind) && kind.canConvert<QStringList>();
}

QVariant Kind_Of(const QModelIndex& index)
{
    // The kind is read from column 1 whichever column the index is in.
    return index.sibling(index.row(), 1).data(Qt::UserRole);
}
} // namespace

// --- TPathEdit ---------------------------------------------------------------

TPathEdit::TPathEdit(QWidget* parent) : QLineEdit(parent)
{
    QHBoxLayout* box = new QHBoxLayout(this);
    box->setSpacing(0);
    box->setContentsMargins(0, 0, 0, 0);
    // The expanding spacer takes the free width and so keeps the button at the right end of the
    // edit.
    box->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    browse_button = new QToolButton(this);
    browse_button->setObjectName(QStringLiteral("browse_button"));
    browse_button->setText(QStringLiteral("..."));
    // Without its own cursor the button would show the text cursor of the line edit it lies in.
    browse_button->setCursor(Qt::ArrowCursor);
    box->addWidget(browse_button);

    connect(browse_button, &QToolButton::clicked, this, &TPathEdit::Browse_Path_Clicked);
}

void TPathEdit::Set_Cell(int cell_row, int cell_column)
{
    // The cell is sent along with each browse request, since the receiver has no other way to tell
    // which row the editor belongs to.
    row = cell_row;
    column = cell_column;
}

void TPathEdit::Browse_Path_Clicked()
{
    // Sends the text as it stands in the editor, so the dialog starts from what was just typed
    // even if it is not stored yet.
    emit Browse_Path(text(), row, column);
}

// --- TOptionItemDelegate -----------------------------------------------------

TOptionItemDelegate::TOptionItemDelegate(QObject* parent) : QItemDelegate(parent) {}

QSize TOptionItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    QSize size = QItemDelegate::sizeHint(option, index);
    // A quarter more height, in whole pixels: 17 becomes 21, since 17 / 4 is 4.
    size.setHeight(size.height() + size.height() / 4);
    return size;
}

QWidget* TOptionItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                           const QModelIndex& index) const
{
    // The items are flagged editable as a whole, so this test is what keeps names and further
    // texts read-only.
    if (index.column() != 1)
        return nullptr;
    const QVariant kind = Kind_Of(index);
    if (Is_Kind(kind))
    {
        switch (kind.toInt())
        {
        case OPTION_TEXT:
        {
            QLineEdit* edit = new QLineEdit(parent);
            edit->setFrame(false);
            // The editor lies over the cell; without a filled background the item's own text could
            // show through.
            edit->setAutoFillBackground(true);
            return edit;
        }
        case OPTION_DIRECTORY_PATH:
        {
            TPathEdit* edit = new TPathEdit(parent);
            edit->setFrame(false);
            edit->setAutoFillBackground(true);
            edit->Set_Cell(index.row(), index.column());
            // queued: the directory dialog must not open inside the button's click
            if (owner)
                connect(edit, &TPathEdit::Browse_Path, owner,
                        &TOptionEditorWidget::Path_Edit_Browse, Qt::QueuedConnection);
            return edit;
        }
        case OPTION_DATE_TIME:
        {
            QDateTimeEdit* edit = new QDateTimeEdit(parent);
            edit->setFrame(false);
            edit->setAutoFillBackground(true);
            // The C locale gives the editor the same English day and month names as the stored
            // text.
            edit->setLocale(QLocale::c());
            edit->setDisplayFormat(Option_Date_Time_Format());
            return edit;
        }
        // Yes/no rows end here: they are changed through their check box and need no editor.
        default:
            return nullptr;
        }
    }
    if (!Is_Choice_List(kind))
        return nullptr;

    QComboBox* combo = new QComboBox(parent);
    combo->setFrame(false);
    combo->addItems(kind.toStringList());
    combo->setAutoFillBackground(true);
    // Connected only after addItems: filling an empty drop-down selects its first entry, which
    // would otherwise be announced as a change. This signal also comes when the selection moves
    // without a final pick, for instance by the wheel.
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TOptionItemDelegate::Combo_Item_Changed);
    // a choice picked by the user is final: write it and close the drop-down
    connect(combo, QOverload<int>::of(&QComboBox::activated), this,
            &TOptionItemDelegate::commitAndCloseEditor);
    return combo;
}

void TOptionItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // Remembered for Combo_Item_Changed, which is told the position in the drop-down but not the
    // row being edited. The view fills an editor through this method when it opens it, so the row
    // is known before the user can choose.
    row = index.row();
    column = index.column();

    const QVariant kind = Kind_Of(index);
    const QString text = index.data(Qt::EditRole).toString();
    if (Is_Kind(kind))
    {
        switch (kind.toInt())
        {
        case OPTION_TEXT:
        case OPTION_DIRECTORY_PATH:
            if (QLineEdit* edit = qobject_cast<QLineEdit*>(editor))
                edit->setText(text);
            break;
        case OPTION_DATE_TIME:
            if (QDateTimeEdit* edit = qobject_cast<QDateTimeEdit*>(editor))
                edit->setDateTime(Date_Time_Value(text));
            break;
        default:
            break;
        }
        return;
    }
    if (!Is_Choice_List(kind))
        return;
    if (QComboBox* combo = qobject_cast<QComboBox*>(editor))
    {
        // filling the editor is not a choice of the user's
        const QSignalBlocker blocker(combo);
        // The whole text must match, case included. A stored value that is not among the choices
        // gives -1, so the drop-down shows no choice and setModelData leaves the value alone.
        combo->setCurrentIndex(
            combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    }
}

void TOptionItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                       const QModelIndex& index) const
{
    const QVariant kind = Kind_Of(index);
    if (Is_Kind(kind))
    {
        switch (kind.toInt())
        {
        case OPTION_TEXT:
        case OPTION_DIRECTORY_PATH:
            if (QLineEdit* edit = qobject_cast<QLineEdit*>(editor))
                model->setData(index, edit->text(), Qt::EditRole);
            break;
        case OPTION_DATE_TIME:
            // Converted from the date value with the same function that AddDateTimeOption uses, so
            // edited and initial values have one form.
            if (QDateTimeEdit* edit = qobject_cast<QDateTimeEdit*>(editor))
                model->setData(index, Date_Time_Text(edit->dateTime()), Qt::EditRole);
            break;
        default:
            break;
        }
        return;
    }
    if (!Is_Choice_List(kind))
        return;
    QComboBox* combo = qobject_cast<QComboBox*>(editor);
    // a drop-down showing no choice must not blank the stored value
    if (combo && combo->currentIndex() >= 0)
        model->setData(index, combo->currentText(), Qt::EditRole);
}

void TOptionItemDelegate::Combo_Item_Changed(int index)
{
    QComboBox* combo = qobject_cast<QComboBox*>(sender());
    // A cleared selection arrives as -1 and is not passed on.
    if (!combo || index < 0 || index >= combo->count())
        return;
    emit List_Item_Changed(row, combo->itemText(index));
}

void TOptionItemDelegate::commitAndCloseEditor()
{
    // Depends on sender(), so this works only as a slot invoked by an editor's signal; called
    // directly it finds no editor and does nothing.
    QObject* source = sender();
    QWidget* editor = nullptr;
    if (TPathEdit* path_edit = qobject_cast<TPathEdit*>(source))
        editor = path_edit;
    else if (QLineEdit* line_edit = qobject_cast<QLineEdit*>(source))
        editor = line_edit;
    else if (QDateTimeEdit* date_edit = qobject_cast<QDateTimeEdit*>(source))
        editor = date_edit;
    else if (QComboBox* combo = qobject_cast<QComboBox*>(source))
        editor = combo;
    if (!editor)
        return;
    // The order matters: commitData makes the view call setModelData while the editor still
    // exists, and only then may closeEditor release it. NoHint keeps the view from moving on to
    // another cell.
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// --- TOptionEditorWidget -----------------------------------------------------

TOptionEditorWidget::TOptionEditorWidget(QWidget* parent) : QTreeWidget(parent)
{
    // A view does not own its delegate and this one gets no parent, so the destructor deletes it.
    delegate = new TOptionItemDelegate(nullptr);
    // Must be set before the first editor is created: createEditor connects the browse button of a
    // path only when it knows the owner.
    delegate->Set_Owner(this);
    setItemDelegate(delegate);

    setLayoutDirection(Qt::LeftToRight);
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setAlternatingRowColors(true);
    setTextElideMode(Qt::ElideRight);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setAnimated(false);

    setColumnCount(2);
    clear();

    connect(delegate, &TOptionItemDelegate::List_Item_Changed, this,
            &TOptionEditorWidget::Edit_List_Changed);
}

TOptionEditorWidget::~TOptionEditorWidget()
{
    // the view must not keep a dangling delegate while its base is torn down
    setItemDelegate(nullptr);
    delete delegate;
}

QTreeWidgetItem* TOptionEditorWidget::Append_Option(const QString& name, const QString& value,
                                                    const QVariant& kind,
                                                    const QStringList& further_texts,
                                                    Qt::ItemFlags flags)
{
    QTreeWidgetItem* item = new QTreeWidgetItem();
    item->setText(0, name);
    item->setText(1, value);
    item->setData(1, Qt::UserRole, kind);
    // The further texts start at column 2, so t4, at i = 2, lands in column 4.
    for (int i = 0; i < further_texts.size(); ++i)
        item->setText(2 + i, further_texts.at(i));
    item->setFlags(flags);
    // The tree takes ownership here; the returned pointer is for finishing the item and must not
    // be deleted by the caller.
    addTopLevelItem(item);
    return item;
}

int TOptionEditorWidget::AddSelectionListOption(const QString& name, const QStringList& Items,
                                                int DefaultIndex, const QString& t2,
                                                const QString& t3, const QString& t4,
                                                const QString& t5, const QString& t6)
{
    // An empty list fails for every index, since even 0 is not below its size of 0.
    STROVEL_REQUIRE(DefaultIndex >= 0);
    STROVEL_REQUIRE(DefaultIndex < Items.size());
    Append_Option(name, Items.at(DefaultIndex), QVariant(Items), {t2, t3, t4, t5, t6},
                  Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    // The returned row number is what the other methods take; it holds only as long as no row
    // above it is inserted, removed or moved.
    return topLevelItemCount() - 1;
}

int TOptionEditorWidget::AddTextOption(const QString& name, const QString& value, const QString& t2,
                                       const QString& t3, const QString& t4, const QString& t5,
                                       const QString& t6)
{
    Append_Option(name, value, QVariant(static_cast<int>(OPTION_TEXT)), {t2, t3, t4, t5, t6},
                  Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    return topLevelItemCount() - 1;
}

int TOptionEditorWidget::AddIntegerOption(const QString& name, int value, const QString& t2,
                                          const QString& t3, const QString& t4, const QString& t5,
                                          const QString& t6)
{
    // The number becomes an ordinary text option, so the editor accepts any text and whoever reads
    // the value must convert it.
    return AddTextOption(name, QString::number(value), t2, t3, t4, t5, t6);
}

int TOptionEditorWidget::AddPathOption(const QString& name, const QString& path)
{
    // The path is stored as given; a closing separator is added only to a directory picked in the
    // dialog.
    Append_Option(name, path, QVariant(static_cast<int>(OPTION_DIRECTORY_PATH)), {},
                  Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    return topLevelItemCount() - 1;
}

int TOptionEditorWidget::AddDateTimeOption(const QString& name, const QDateTime& value)
{
    Append_Option(name, Date_Time_Text(value), QVariant(static_cast<int>(OPTION_DATE_TIME)), {},
                  Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    return topLevelItemCount() - 1;
}

int TOptionEditorWidget::AddYesNoOption(const QString& name, bool value, const QString& t2,
                                        const QString& t3, const QString& t4, const QString& t5,
                                        const QString& t6)
{
    QTreeWidgetItem* item = Append_Option(
        name, QString(), QVariant(static_cast<int>(OPTION_YES_NO)), {t2, t3, t4, t5, t6},
        Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    // The answer is kept here and not in the text, which stays empty; OptionValue turns it into
    // "Yes" or "No".
    item->setCheckState(1, value ? Qt::Checked : Qt::Unchecked);
    return topLevelItemCount() - 1;
}

QString TOptionEditorWidget::OptionName(int row) const
{
    // A row outside the list gives null, and so an empty name.
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(0) : QString();
}

QString TOptionEditorWidget::OptionValue(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return QString();
    const QVariant kind = item->data(1, Qt::UserRole);
    if (Is_Kind(kind) && kind.toInt() == OPTION_YES_NO)
        return item->checkState(1) == Qt::Checked ? QStringLiteral("Yes") : QStringLiteral("No");
    return item->text(1);
}

bool TOptionEditorWidget::SetOptionValue(int row, const QString& text)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return false;
    // Only the text is set: it is not compared with the choices of a list, and the check state of
    // a yes/no row stays as it is.
    item->setText(1, text);
    return true;
}

bool TOptionEditorWidget::SetOptionValue(int row, int value)
{
    return SetOptionValue(row, QString::number(value));
}

void TOptionEditorWidget::SetSelectionListIndex(int row, int index)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return;
    const QVariant kind = item->data(1, Qt::UserRole);
    if (!Is_Choice_List(kind))
        return;
    const QStringList choices = kind.toStringList();
    // An index out of range is ignored here, while AddSelectionListOption stops the program for
    // one.
    if (index < 0 || index >= choices.size())
        return;
    item->setText(1, choices.at(index));
}

void TOptionEditorWidget::Path_Edit_Browse(QString path, int row, int column)
{
    QString directory =
        Dialog_Seam::Existing_Directory(this, QStringLiteral("Select a directory path"), path);
    if (directory.isEmpty())
        return;
    // Done while the separators are still '/', as Qt's dialogs return them. On Windows "C:/work"
    // becomes "C:/work/" and then "C:\work\", while the root "C:/" does not get a second one.
    if (!directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');
    directory = QDir::toNativeSeparators(directory);

    // The item is looked up by row only after the dialog has closed and is written directly, so
    // the result arrives even if the editor that asked is gone by then.
    QTreeWidgetItem* item = topLevelItem(row);
    if (item && column >= 0)
        item->setText(column, directory);
}

void TOptionEditorWidget::Edit_List_Changed(int row, QString text)
{
    // Stored before the signal goes out, so a receiver that calls OptionValue for this row gets
    // the new text.
    SetOptionValue(row, text);
    emit SelectionListItemChanged(row, text);
}
