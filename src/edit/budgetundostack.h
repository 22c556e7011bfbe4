#ifndef STROVEL_BUDGETUNDOSTACK_H
#define STROVEL_BUDGETUNDOSTACK_H

#include "budgetcommands.h"
#include "strovel.h"

#include <QString>
#include <QStringList>
#include <QUndoStack>

#include <vector>

class TBudgetDocument;

// A name in the text of a step ("Add "Probe" to Report Group "Main""): in
// quotes, cut where it would make the menu entry long.
QString Step_Name(const QString& name);

// The one way the editor changes a budget document: every user action is one
// of the edits below, which works out the records before and after from the
// document, pushes them as one TBudgetCommand and so makes them undoable. An
// edit that is refused (a name already used, a record not found) or that would
// change nothing pushes nothing and returns false, so an unchanged field never
// marks the budget modified.
//
// The stack's clean state is the budget's saved state. After an undo or a redo
// from the stack (not the first redo of a push) Location_Shown tells the
// window and the pages where the change was made.
class TBudgetUndoStack : public QUndoStack
{
    Q_OBJECT

public:
    explicit TBudgetUndoStack(TBudgetDocument* document, QObject* parent = nullptr);
    ~TBudgetUndoStack() override;

    TBudgetDocument* Document() const { return document; }

    // the budget tree
    bool Add_Component(const QString& name, const TEditLocation& where);
    bool Add_Item(const QString& component_name, const QString& item_name,
                  const TEditLocation& where);
    // one step for all of them; names that are not there are skipped
    bool Remove_Components(const QStringList& names, const TEditLocation& where);
    bool Remove_Items(const QString& component_name, const QStringList& item_names,
                      const TEditLocation& where);
    // Renames the component (item) and, in the same step, every report group
    // entry, every user variable's item and every correlation entry that
    // denotes it, so that they keep their contributor. Removals leave the
    // group and correlation entries as they are, for the pages to flag.
    bool Rename_Component(const QString& old_name, const QString& new_name,
                          const TEditLocation& where);
    bool Rename_Item(const QString& component_name, const QString& old_name,
                     const QString& new_name, const TEditLocation& where);

    // the component page's identifiers
    bool Add_Identifier(const QString& component_name, const QString& identifier_name,
                        const TEditLocation& where);
    bool Rename_Identifier(const QString& component_name, const QString& old_name,
                           const QString& new_name, const TEditLocation& where);
    bool Remove_Identifiers(const QString& component_name, const QStringList& names,
                            const TEditLocation& where);

    // Any field of a component, its items or identifiers: `changed` is the
    // whole component as it should be, found by its name. Edits of the same
    // non-empty merge key in a row make one step.
    bool Change_Component(const QString& text, const TComponent& changed,
                          const TEditLocation& where, const QString& merge_key = QString());

    // the variables and report groups pages
    bool Change_Variables(const QString& text, const std::vector<TVariable>& variables,
                          const TEditLocation& before, const TEditLocation& after);
    bool Change_Groups(const QString& text, const std::vector<TReportGroup>& groups,
                       const TEditLocation& before, const TEditLocation& after);
    // The items of the first group of that name, as one step whose text names
    // the group and, for one item added or taken out, the item. False when
    // there is no such group or its items would not change.
    bool Change_Group_Items(const QString& group_name, const QStringList& items,
                            const TEditLocation& where);
    // The tolerance and decision rule of the first group of that name, as one
    // step "Change Tolerance of Report Group "Main"" ("Change Decision Rule
    // of ..." when only the rule changes); `changed` carries them, its name
    // and items are not used. False when there is no such group or nothing
    // would change.
    bool Change_Group_Tolerance(const QString& group_name, const TReportGroup& changed,
                                const TEditLocation& where);
    // The budget's correlation entries, whole, as one step.
    bool Change_Correlations(const QString& text, const std::vector<TCorrelation>& correlations,
                             const TEditLocation& where);
    bool Change_User_Input(const QString& text, const TUserInput& input,
                           const TEditLocation& where);
    bool Change_Standard_Deviation(const QString& text, double value, const TEditLocation& where);

    // For the commands: the location to show once the stack has finished the
    // undo or redo under way (a slot that hears of it may push a new step).
    void Show_Location(const TEditLocation& location);

signals:
    void Location_Shown(const TEditLocation& location);

private:
    bool Push(TBudgetCommand* command);
    // Adds to `command` the renames of the group entries, user variable
    // items and correlation entries that denote the component at `index`
    // once it becomes `renamed`.
    void Rename_References(TBudgetCommand* command, int index, const TComponent& renamed) const;

    TBudgetDocument* document;
    TEditLocation pending_location;
    bool location_pending = false;
};

#endif
