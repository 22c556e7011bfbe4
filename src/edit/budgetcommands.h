#ifndef STROVEL_BUDGETCOMMANDS_H
#define STROVEL_BUDGETCOMMANDS_H

#include "editorpage.h"
#include "strovel.h"

#include <QString>
#include <QUndoCommand>

#include <vector>

class TBudgetDocument;
class TBudgetUndoStack;

// Where an edit was made, so that its undo and redo can show that place
// again: the page, and on it the tree node and identifier, the group or the
// variable that was selected. Plain names: a location stays valid however
// often the records are replaced.
struct TEditLocation
{
    TPage page = PAGE_NONE;
    // components page: the selected tree node (no component: the root; with
    // tree_selection false, nothing) and the identifier selected on the
    // component page
    bool tree_selection = true;
    QString component;
    QString item;
    QString identifier;
    // report groups page: the group shown
    QString group;
    // variables page: the variable selected
    QString variable;

    static TEditLocation Components(const QString& component = QString(),
                                    const QString& item = QString(),
                                    const QString& identifier = QString());
    static TEditLocation No_Tree_Selection();
    static TEditLocation Variables(const QString& variable = QString());
    static TEditLocation Groups(const QString& group = QString());
};

bool operator==(const TEditLocation& a, const TEditLocation& b);

// One undoable step: a list of whole-record replacements in the document,
// applied in order by redo and in reverse by undo, so that an undo gives back
// exactly what was there. The undo stack builds one per user action from the
// document's state (TBudgetUndoStack); the command itself knows no rules.
class TBudgetCommand : public QUndoCommand
{
public:
    TBudgetCommand(TBudgetUndoStack* owner, const QString& text,
                   const TEditLocation& location_before, const TEditLocation& location_after);
    ~TBudgetCommand() override;

    void Insert_Component(int index, const TComponent& component);
    void Remove_Component(int index, const TComponent& component);
    void Replace_Component(int index, const TComponent& before, const TComponent& after);
    void Replace_Variables(const std::vector<TVariable>& before,
                           const std::vector<TVariable>& after);
    void Replace_Groups(const std::vector<TReportGroup>& before,
                        const std::vector<TReportGroup>& after);
    void Replace_Correlations(const std::vector<TCorrelation>& before,
                              const std::vector<TCorrelation>& after);
    void Replace_User_Input(const TUserInput& before, const TUserInput& after);
    void Replace_Standard_Deviation(double before, double after);

    // Consecutive commands of the same non-empty key merge into one step (the
    // steps of a date editor's arrows, for instance).
    void Set_Merge_Key(const QString& key) { merge_key = key; }

    bool Changes_Nothing() const;
    const TEditLocation& Location_Before() const { return before; }
    const TEditLocation& Location_After() const { return after; }

    void undo() override;
    void redo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

private:
    enum TStepKind
    {
        STEP_INSERT_COMPONENT,
        STEP_REMOVE_COMPONENT,
        STEP_REPLACE_COMPONENT,
        STEP_VARIABLES,
        STEP_GROUPS,
        STEP_CORRELATIONS,
        STEP_USER_INPUT,
        STEP_STANDARD_DEVIATION
    };
    struct TStep
    {
        TStepKind kind = STEP_REPLACE_COMPONENT;
        int index = -1;
        TComponent component_before;
        TComponent component_after;
        std::vector<TVariable> variables_before;
        std::vector<TVariable> variables_after;
        std::vector<TReportGroup> groups_before;
        std::vector<TReportGroup> groups_after;
        std::vector<TCorrelation> correlations_before;
        std::vector<TCorrelation> correlations_after;
        TUserInput input_before;
        TUserInput input_after;
        double deviation_before = 0.0;
        double deviation_after = 0.0;
    };

    void Apply(const TStep& step, bool forward) const;
    // A step that replaces one value by another, none when they are equal.
    template <typename TValue>
    void Add_Replacement(TStepKind kind, int index, TValue TStep::*before_member,
                         TValue TStep::*after_member, const TValue& value_before,
                         const TValue& value_after);

    TBudgetUndoStack* stack;
    TBudgetDocument* document;
    TEditLocation before;
    TEditLocation after;
    std::vector<TStep> steps;
    QString merge_key;
    // The first redo runs while the command is pushed, where the user already
    // is: only later undos and redos move the view to the location.
    bool pushed = false;
};

#endif
