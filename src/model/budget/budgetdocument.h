#ifndef STROVEL_BUDGETDOCUMENT_H
#define STROVEL_BUDGETDOCUMENT_H

#include "strovel.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

// Everything one budget file holds, in one place: the budget (the component
// store and its evaluator), the user variables with the group items they stand
// for, the report groups and the user input; beside them the mean standard
// deviation of the variables page, which no file keeps but every report uses.
//
// The editor changes a document only through undoable commands, which call the
// change operations below; the pages, the tree and the report read it and
// refresh from its signals, whoever made the change. Every change operation
// announces what it changed; operations inside one TChangeBatch are announced
// together when the outermost batch ends, followed by a single Changed().
class TBudgetDocument : public QObject
{
    Q_OBJECT

public:
    explicit TBudgetDocument(QObject* parent = nullptr);
    ~TBudgetDocument() override;

    const TBudget& Budget() const { return budget; }
    // The budget for a group calculation, which loads the evaluator's
    // variables; nothing else may be changed through it.
    TBudget& Calculation_Budget() { return budget; }

    // the user variables in file order (the reserved ones are no part of a
    // budget: the variables page puts them in front)
    const std::vector<TVariable>& Variables() const { return d_variables; }
    const std::vector<TReportGroup>& Groups() const { return d_groups; }
    // the correlation coefficients between contributors, in file order
    const std::vector<TCorrelation>& Correlations() const { return d_correlations; }
    const TUserInput& User_Input() const { return user_input; }
    double Standard_Deviation() const { return standard_deviation; }

    QStringList Group_Names() const;
    // the items of the first group of exactly that name; empty if there is none
    QStringList Group_Items(const QString& group_name) const;
    int Group_Index(const QString& group_name) const;
    // the first user variable of exactly that name, or -1
    int Variable_Index(const QString& variable_name) const;

    // The file. A load that fails changes nothing; one that succeeds replaces
    // the components, the variables, the groups, the correlations and the user
    // input (kept as the variables page's fields show them) and keeps the
    // standard deviation.
    bool Load(const QString& file_name);
    bool Save(const QString& file_name);
    QString Last_Error() const { return last_error; }

    // A new budget: no components, no groups and no correlations. The user
    // variables, the user input and the standard deviation stay, as the
    // variables page keeps them.
    void Clear_Budget();
    // Replaces the whole content at once (a budget built elsewhere).
    void Set_Content(const TBudgetData& components, const std::vector<TVariable>& variables,
                     const std::vector<TReportGroup>& groups, const TUserInput& input,
                     const std::vector<TCorrelation>& correlations = {});

    // The change operations the commands are made of. Components are taken
    // whole and by position, so that an undo puts back exactly what was there;
    // the caller keeps names unique.
    void Insert_Component(int index, const TComponent& component);
    void Remove_Component(int index);
    void Replace_Component(int index, const TComponent& component);
    void Set_Variables(const std::vector<TVariable>& variables);
    void Set_Groups(const std::vector<TReportGroup>& groups);
    void Set_Correlations(const std::vector<TCorrelation>& correlations);
    void Set_User_Input(const TUserInput& input);
    void Set_Standard_Deviation(double value);

    // The group item names one component contributes: its own name in Sum
    // mode, "%1 - %2" per item in Individual mode (as Group_Item_Names).
    static QStringList Component_Group_Items(const TComponent& component);

    // Announces the operations made while it lives as one change.
    class TChangeBatch
    {
    public:
        explicit TChangeBatch(TBudgetDocument* owner);
        ~TChangeBatch();
        TChangeBatch(const TChangeBatch&) = delete;
        TChangeBatch& operator=(const TChangeBatch&) = delete;

    private:
        TBudgetDocument* document;
    };

signals:
    // Everything was replaced: a file was read, a new budget begun.
    void Document_Reset();
    // Components or items were added, removed, renamed or moved: the tree's nodes.
    void Components_Changed();
    // Anything of that component changed (its fields, items, identifiers),
    // or it was added or removed; after a rename both names are announced.
    void Component_Changed(const QString& component_name);
    // The component's identifiers were added, removed or renamed.
    void Identifiers_Changed(const QString& component_name);
    // The budget's Group_Item_Names changed (names, modes, items).
    void Group_Items_Changed();
    void Variables_Changed();
    void Groups_Changed();
    void Correlations_Changed();
    // The user input or the standard deviation changed.
    void User_Input_Changed();
    // Once after every change, whatever it was.
    void Changed();

private:
    void Begin_Change();
    void End_Change();
    void Note_Component(const QString& name);

    TBudget budget;
    std::vector<TVariable> d_variables;
    std::vector<TReportGroup> d_groups;
    std::vector<TCorrelation> d_correlations;
    TUserInput user_input;
    double standard_deviation = 0.0;
    QString last_error;

    // what the open batch has changed so far
    int batch_depth = 0;
    bool reset_pending = false;
    bool components_pending = false;
    bool group_items_pending = false;
    bool variables_pending = false;
    bool groups_pending = false;
    bool correlations_pending = false;
    bool user_input_pending = false;
    bool any_pending = false;
    QStringList changed_components;
    QStringList changed_identifiers;
};

// The user input of a fresh variables page: the values its fields start with.
TUserInput Default_User_Input();

#endif
