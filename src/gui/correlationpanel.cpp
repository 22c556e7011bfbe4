/*
 * Edits the budget's list of correlation coefficients through a table and a small entry form. The
 * table is a view of the document's list: `shown` maps each table row to an index in that list,
 * and Refresh rebuilds both together whenever the document, its signals or the group change. An
 * edit copies the list, alters the copy and hands it to Push, which either refuses it with a
 * message or gives it to the undo stack. The document's signals then bring the result back through
 * Refresh, except for an edit made in a cell, which updates its own cell while `pushing` holds the
 * rebuild off.
 */
#include "correlationpanel.h"

#include "pagewidgets.h"

#include "budgetdocument.h"
#include "budgetundostack.h"
#include "correlations.h"
#include "precondition.h"

#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSet>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
// The column numbers follow the order of the header labels and of the texts Refresh puts in a row.
// All three have to change together.
const int first_column = 0;
const int second_column = 1;
const int coefficient_column = 2;

QPushButton* Button(const QString& text, const QString& object_name, const QString& tip,
                    QWidget* parent)
{
    QPushButton* button = new QPushButton(text, parent);
    button->setObjectName(object_name);
    button->setToolTip(tip);
    return button;
}

QLabel* Plain_Label(const QString& object_name, QWidget* parent)
{
    QLabel* label = new QLabel(parent);
    label->setObjectName(object_name);
    // names come from budget files: never markup
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Quotes a name for display only. The result goes to labels made by Plain_Label, so nothing in the
// name is escaped.
QString Plain_Quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}
} // namespace

// Builds the widgets first, then the connections, and calls Refresh last because it writes to
// nearly every widget made here. With no document yet, that call leaves an empty table and a
// disabled form until Set_Undo_Stack is called.
TCorrelationPanel::TCorrelationPanel(QWidget* parent) : QWidget(parent)
{
    QVBoxLayout* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    note_label = Plain_Label(QStringLiteral("correlation_note"), this);
    layout->addWidget(note_label);

    table = new QTableWidget(0, 3, this);
    table->setObjectName(QStringLiteral("correlation_table"));
    table->setHorizontalHeaderLabels(
        {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("r")});
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->verticalHeader()->setVisible(false);
    // The two name columns share whatever width the fixed 90 pixels of the coefficient column
    // leave over.
    table->horizontalHeader()->setSectionResizeMode(first_column, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(second_column, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(coefficient_column, QHeaderView::Fixed);
    table->horizontalHeader()->resizeSection(coefficient_column, 90);
    table->setToolTip(QStringLiteral("Double-click a coefficient to change it."));
    layout->addWidget(table);

    QHBoxLayout* form = new QHBoxLayout();
    first_chooser = new QComboBox(this);
    first_chooser->setObjectName(QStringLiteral("correlation_first"));
    // With this policy the chooser's width comes from the minimum contents length set next, not
    // from its entries, so a long row name does not widen the panel.
    first_chooser->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    first_chooser->setMinimumContentsLength(12);
    second_chooser = new QComboBox(this);
    second_chooser->setObjectName(QStringLiteral("correlation_second"));
    second_chooser->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    second_chooser->setMinimumContentsLength(12);
    coefficient_field = new QLineEdit(this);
    coefficient_field->setObjectName(QStringLiteral("correlation_coefficient"));
    coefficient_field->setPlaceholderText(QStringLiteral("r, -1 to 1"));
    coefficient_field->setMaximumWidth(100);
    add_button = Button(QStringLiteral("Add"), QStringLiteral("add_correlation_button"),
                        QStringLiteral("Correlate the two rows with the coefficient r"), this);
    remove_button = Button(QStringLiteral("Remove"), QStringLiteral("remove_correlation_button"),
                           QStringLiteral("Remove the selected coefficients"), this);
    form->addWidget(first_chooser, 1);
    form->addWidget(new QLabel(QStringLiteral("with"), this));
    form->addWidget(second_chooser, 1);
    form->addWidget(new QLabel(QStringLiteral("r ="), this));
    form->addWidget(coefficient_field);
    form->addWidget(add_button);
    form->addSpacing(12);
    form->addWidget(remove_button);
    layout->addLayout(form);

    message_label = Plain_Label(QStringLiteral("correlation_message"), this);
    // The label shows both refusals and the state of the budget's own coefficients, so its text
    // colour is set to red once and for all.
    QPalette palette = message_label->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    message_label->setPalette(palette);
    layout->addWidget(message_label);

    connect(add_button, &QPushButton::clicked, this, &TCorrelationPanel::Add_Correlation);
    connect(coefficient_field, &QLineEdit::returnPressed, this,
            &TCorrelationPanel::Add_Correlation);
    connect(remove_button, &QPushButton::clicked, this,
            &TCorrelationPanel::Remove_Selected_Correlations);
    connect(table, &QTableWidget::itemChanged, this, &TCorrelationPanel::Coefficient_Edited);
    // Refresh blocks the table's signals while it rebuilds, so this handler covers only selections
    // made between rebuilds. Refresh sets the button itself.
    connect(table, &QTableWidget::itemSelectionChanged, this,
            [this]() { remove_button->setEnabled(!table->selectedItems().isEmpty()); });
    Refresh();
}

// The child widgets outlive this destructor: the QWidget base destroys them after the members of
// this class are gone. Their connections are dropped here so that no late signal reaches a slot or
// lambda that uses those members.
TCorrelationPanel::~TCorrelationPanel()
{
    Disconnect_Senders(this,
                       {table, add_button, remove_button, coefficient_field, document, undo_stack});
}

QString TCorrelationPanel::Missing_Entry_Tip()
{
    return QStringLiteral("Not in the budget: this coefficient enters no calculation");
}

// The stack must not be null, and the document is taken from it, so the two always belong
// together. The old document is disconnected before its pointer is overwritten; afterwards it
// could not be reached, and its signals would go on refreshing a panel that shows another budget.
// On the first call both old pointers are null.
void TCorrelationPanel::Set_Undo_Stack(TBudgetUndoStack* stack)
{
    STROVEL_REQUIRE(stack);
    Disconnect_Senders(this, {document, undo_stack});
    undo_stack = stack;
    document = stack->Document();
    Connect_Document();
    Refresh();
}

void TCorrelationPanel::Connect_Document()
{
    // The test of `pushing` is made when the signal arrives, not when it is connected. Changes to
    // components and groups count too, since they can alter which rows exist and which entries
    // name a missing item.
    const auto refresh = [this]()
    {
        if (!pushing)
            Refresh();
    };
    connect(document, &TBudgetDocument::Document_Reset, this, refresh);
    connect(document, &TBudgetDocument::Correlations_Changed, this, refresh);
    connect(document, &TBudgetDocument::Components_Changed, this, refresh);
    connect(document, &TBudgetDocument::Group_Items_Changed, this, refresh);
    connect(document, &TBudgetDocument::Groups_Changed, this, refresh);
}

// May be called before there is a document; the name is kept and takes effect at the next Refresh.
void TCorrelationPanel::Set_Group(const QString& group_name)
{
    group = group_name;
    Refresh();
}

void TCorrelationPanel::Refresh()
{
    // A group name the document does not know counts as no single group. After the shown group is
    // removed or renamed, the panel therefore falls back to the whole list until Set_Group gives a
    // current name.
    const bool one_group = document && !group.isEmpty() && document->Group_Index(group) >= 0;
    shown.clear();
    QStringList rows;
    QSet<QString> in_budget;
    if (document)
    {
        const TBudget& budget = document->Budget();
        const std::vector<TCorrelation>& entries = document->Correlations();
        if (one_group)
        {
            const QStringList items = document->Group_Items(group);
            shown = Group_Correlation_Entries(budget, items, entries);
            rows = Group_Correlation_Rows(budget, items);
        }
        else
        {
            for (std::size_t i = 0; i < entries.size(); ++i)
                shown.push_back(static_cast<int>(i));
        }
        // An entry is judged missing against the rows of the whole budget, not those of the group,
        // so an item that merely belongs to another group is not marked.
        const QStringList budget_rows = Budget_Correlation_Rows(budget);
        in_budget = QSet<QString>(budget_rows.begin(), budget_rows.end());
    }

    {
        // Filling cells would emit itemChanged for each one and run Coefficient_Edited as if the
        // user had typed. The block ends with this scope, before the buttons are set.
        const QSignalBlocker blocker(table);
        table->clearContents();
        table->setRowCount(static_cast<int>(shown.size()));
        for (int row = 0; row < static_cast<int>(shown.size()); ++row)
        {
            // With no document `shown` is empty, so the loop body never runs and the pointer is
            // not followed. Each value in `shown` is an index into the document's list: if it
            // holds 2 and 5, table row 1 shows entry 5.
            const TCorrelation& entry = document->Correlations()[static_cast<std::size_t>(
                shown[static_cast<std::size_t>(row)])];
            const bool missing =
                !in_budget.contains(entry.first) || !in_budget.contains(entry.second);
            const QStringList texts = {entry.first, entry.second,
                                       Correlation_Coefficient_Text(entry.coefficient)};
            for (int column = 0; column < texts.size(); ++column)
            {
                QTableWidgetItem* cell = new QTableWidgetItem(texts.at(column));
                // Names are selectable but not editable; only the coefficient cell gets the edit
                // flag.
                Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
                if (column == coefficient_column)
                {
                    flags |= Qt::ItemIsEditable;
                    cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                }
                cell->setFlags(flags);
                if (missing)
                {
                    cell->setForeground(QBrush(Qt::red));
                    cell->setToolTip(Missing_Entry_Tip());
                }
                // The table takes ownership of the cell, and the next clearContents deletes it.
                table->setItem(row, column, cell);
            }
        }
    }
    // The selection may have changed while the table's signals were blocked, so the button is
    // brought up to date by hand.
    remove_button->setEnabled(!table->selectedItems().isEmpty());

    Fill_Row_Choosers(rows);
    // A pair needs two rows. Without a single group `rows` is empty, so the choosers are cleared
    // as well as disabled.
    const bool can_add = one_group && rows.size() >= 2;
    first_chooser->setEnabled(can_add);
    second_chooser->setEnabled(can_add);
    coefficient_field->setEnabled(can_add);
    add_button->setEnabled(can_add);

    if (one_group)
        note_label->setText(
            QStringLiteral("Coefficients between the rows of %1 (each item of a Sum component "
                           "is a row). A pair has one coefficient in every group that reports "
                           "it.")
                .arg(Plain_Quoted(group)));
    else
        note_label->setText(QStringLiteral("Every coefficient of the budget. Select one report "
                                           "group to correlate two of its rows."));
    Show_Budget_State();
}

void TCorrelationPanel::Fill_Row_Choosers(const QStringList& rows)
{
    // The chosen names are read before the choosers are cleared, which would lose them. They are
    // looked up again by name because a row's position may have changed.
    const QString first = first_chooser->currentText();
    const QString second = second_chooser->currentText();
    const QSignalBlocker first_blocker(first_chooser);
    const QSignalBlocker second_blocker(second_chooser);
    first_chooser->clear();
    second_chooser->clear();
    first_chooser->addItems(rows);
    second_chooser->addItems(rows);
    // the rows chosen stay chosen while the group has them
    const int first_index = rows.indexOf(first);
    const int second_index = rows.indexOf(second);
    first_chooser->setCurrentIndex(first_index >= 0 ? first_index : 0);
    // The second chooser falls back to the second row so that a fresh form offers two different
    // rows. With three rows the index is min(1, 2) = 1, with one row it is 0, and with none it is
    // -1, which selects nothing.
    second_chooser->setCurrentIndex(second_index >= 0 ? second_index
                                                      : std::min(1, rows.size() - 1));
}

// Overwrites whatever the label says, a refusal included, so it runs after a successful change and
// not after a refused one.
void TCorrelationPanel::Show_Budget_State()
{
    const QString text =
        document ? Budget_Impossible_Correlations_Text(document->Budget(), document->Correlations())
                 : QString();
    message_label->setText(text.isEmpty() ? QString() : text + QLatin1Char('.'));
}

// The message stays until another refusal or the next Show_Budget_State replaces it.
void TCorrelationPanel::Refuse(const QString& message)
{
    message_label->setText(message);
}

bool TCorrelationPanel::Push(const QString& text, const std::vector<TCorrelation>& entries,
                             const QString& refusal)
{
    // Both are guarded pointers that turn null when their object is destroyed, so this also covers
    // a budget closed under the panel.
    if (!document || !undo_stack)
        return false;
    // A budget read with coefficients that cannot hold takes any edit, so
    // that it can be mended in any order; otherwise none may make them so.
    const QString impossible = Budget_Impossible_Correlations_Text(document->Budget(), entries);
    // The proposed list is checked first; the present one is examined only if that fails. An edit
    // is refused only when it would take the budget from possible to impossible.
    if (!impossible.isEmpty() &&
        Budget_Impossible_Correlations_Text(document->Budget(), document->Correlations()).isEmpty())
    {
        // Giving both texts to one arg call replaces them in a single pass, so a row name that
        // contains a percent sign and a digit is not taken for a placeholder.
        Refuse(QStringLiteral("%1 %2.").arg(refusal, impossible));
        return false;
    }
    return undo_stack->Change_Correlations(text, entries, TEditLocation::Groups(group));
}

// Reached from the button and from Enter in the coefficient field. The checks run from the choice
// of rows to the number to an existing pair, and the first that fails gives the message and leaves
// the typed text for correction.
void TCorrelationPanel::Add_Correlation()
{
    if (!document || !add_button->isEnabled())
        return;
    const QString refusal = QStringLiteral("Not added.");
    const QString first = first_chooser->currentText();
    const QString second = second_chooser->currentText();
    if (first.isEmpty() || second.isEmpty() || first == second)
    {
        Refuse(QStringLiteral("%1 Choose two different rows of the group.").arg(refusal));
        return;
    }
    double coefficient = 0.0;
    QString error;
    if (!Parse_Correlation_Coefficient(coefficient_field->text(), &coefficient, &error))
    {
        Refuse(QStringLiteral("%1 %2").arg(refusal, error));
        return;
    }
    std::vector<TCorrelation> entries = document->Correlations();
    if (Correlation_Index(entries, first, second) >= 0)
    {
        Refuse(QStringLiteral("%1 %2 and %3 have a coefficient already: change it in the table.")
                   .arg(refusal, Plain_Quoted(first), Plain_Quoted(second)));
        return;
    }
    entries.push_back({first, second, coefficient});
    // The field is cleared only after a successful push; the chosen rows stay.
    if (Push(QStringLiteral("Correlate %1 with %2").arg(Step_Name(first), Step_Name(second)),
             entries, refusal))
        coefficient_field->clear();
}

void TCorrelationPanel::Remove_Selected_Correlations()
{
    if (!document)
        return;
    // The selection holds one item per selected cell, so a fully selected row comes up three
    // times. The set reduces that to one.
    QSet<int> rows;
    const QList<QTableWidgetItem*> selected = table->selectedItems();
    for (const QTableWidgetItem* cell : selected)
        rows.insert(cell->row());
    std::vector<int> indices;
    for (const int row : rows)
        if (row >= 0 && static_cast<std::size_t>(row) < shown.size())
            indices.push_back(shown[static_cast<std::size_t>(row)]);
    if (indices.empty())
        return;
    // The set has no fixed order, while the binary search below needs sorted indices. If `shown`
    // is 1, 4, 6 and rows 0 and 2 are selected, the indices are 1 and 6, and every other entry is
    // kept in its order.
    std::sort(indices.begin(), indices.end());
    const std::vector<TCorrelation>& stored = document->Correlations();
    const TCorrelation& one = stored[static_cast<std::size_t>(indices.front())];
    const QString text = indices.size() == 1 ? QStringLiteral("Remove Correlation of %1 and %2")
                                                   .arg(Step_Name(one.first), Step_Name(one.second))
                                             : QStringLiteral("Remove Correlations");
    std::vector<TCorrelation> entries;
    for (std::size_t i = 0; i < stored.size(); ++i)
        if (!std::binary_search(indices.begin(), indices.end(), static_cast<int>(i)))
            entries.push_back(stored[i]);
    // A removal passes the same check as other edits and can be refused. The selection then stays,
    // since nothing was rebuilt.
    Push(text, entries, QStringLiteral("Not removed."));
}

void TCorrelationPanel::Coefficient_Edited(QTableWidgetItem* cell)
{
    if (!document || cell->column() != coefficient_column || cell->row() < 0 ||
        static_cast<std::size_t>(cell->row()) >= shown.size())
        return;
    const int index = shown[static_cast<std::size_t>(cell->row())];
    // A copy, because the push below changes the document's list and the old names and coefficient
    // are still needed after it.
    const TCorrelation entry = document->Correlations()[static_cast<std::size_t>(index)];
    const auto show = [this, cell](double coefficient)
    {
        // Setting the text emits itemChanged, which would call this method again from within
        // itself.
        const QSignalBlocker blocker(table);
        cell->setText(Correlation_Coefficient_Text(coefficient));
    };

    const QString refusal = QStringLiteral("Not changed.");
    double coefficient = 0.0;
    QString error;
    if (!Parse_Correlation_Coefficient(cell->text(), &coefficient, &error))
    {
        show(entry.coefficient);
        Refuse(QStringLiteral("%1 %2").arg(refusal, error));
        return;
    }
    // The same number typed in another way makes no undo step; only the cell's text is put back
    // into the usual form.
    if (coefficient == entry.coefficient)
    {
        show(entry.coefficient);
        return;
    }
    std::vector<TCorrelation> entries = document->Correlations();
    entries[static_cast<std::size_t>(index)].coefficient = coefficient;
    bool pushed = false;
    {
        // the table already shows the edit: it is not rebuilt under the
        // cell that is being committed
        const QScopedValueRollback<bool> guard(pushing, true);
        pushed = Push(QStringLiteral("Change Correlation of %1 and %2")
                          .arg(Step_Name(entry.first), Step_Name(entry.second)),
                      entries, refusal);
    }
    if (!pushed)
    {
        show(entry.coefficient);
        return;
    }
    // Changing a coefficient neither moves nor removes entries, so `shown` still matches the table
    // without a rebuild. The cell text and the message are the parts of the skipped Refresh that
    // have to be done here.
    show(coefficient);
    Show_Budget_State();
}
