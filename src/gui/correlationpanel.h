#ifndef STROVEL_CORRELATIONPANEL_H
#define STROVEL_CORRELATIONPANEL_H

#include "strovel.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class TBudgetDocument;
class TBudgetUndoStack;

// The correlations section of the Report Groups page. The coefficients are
// the budget's: a pair of items has one coefficient whichever group reports
// it. The panel shows those among the rows of the group shown on the page
// (all of them while no single group is), adds a pair of the group's rows,
// changes a coefficient in place and removes pairs, each as one step on the
// undo stack. A coefficient that is not a number in -1..1, or an edit that
// would leave coefficients that cannot hold together, is refused with the
// reason under the table and changes nothing. An entry whose item the budget
// no longer has is shown in red; it enters no calculation.
class TCorrelationPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TCorrelationPanel(QWidget* parent = nullptr);
    ~TCorrelationPanel() override;

    // The document and stack it works on; the panel refreshes from the
    // document's signals.
    void Set_Undo_Stack(TBudgetUndoStack* stack);
    // The group whose rows are shown; empty when none or several are
    // selected. Emits nothing.
    void Set_Group(const QString& group_name);
    QString Group() const { return group; }

    // The tool tip of an entry that names an item the budget does not have.
    static QString Missing_Entry_Tip();

private slots:
    void Add_Correlation();
    void Remove_Selected_Correlations();
    void Coefficient_Edited(QTableWidgetItem* cell);

private:
    void Connect_Document();
    void Refresh();
    void Fill_Row_Choosers(const QStringList& rows);
    // The message of the budget's own coefficients: empty, or the rows that
    // cannot hold together.
    void Show_Budget_State();
    void Refuse(const QString& message);
    // Pushes the entries as one step unless they would be impossible where
    // the present ones are not; false when refused.
    bool Push(const QString& text, const std::vector<TCorrelation>& entries,
              const QString& refusal);

    QLabel* note_label = nullptr;
    QTableWidget* table = nullptr;
    QComboBox* first_chooser = nullptr;
    QComboBox* second_chooser = nullptr;
    QLineEdit* coefficient_field = nullptr;
    QPushButton* add_button = nullptr;
    QPushButton* remove_button = nullptr;
    QLabel* message_label = nullptr;

    QString group;
    // the document's entries the table shows, row by row
    std::vector<int> shown;
    // true while the panel pushes an edit of its own
    bool pushing = false;

    QPointer<TBudgetDocument> document;
    QPointer<TBudgetUndoStack> undo_stack;
};

#endif
