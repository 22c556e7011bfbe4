#ifndef STROVEL_GROUPCALCULATION_H
#define STROVEL_GROUPCALCULATION_H

#include "correlation.h"
#include "logline.h"
#include "reportrecords.h"
#include "storeindex.h"
#include "strovel.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TExportData;

// One prepared group item of a calculation: what a report-group item (or the
// group item behind a user variable) denotes and the derived variables its
// expressions need.
struct TGroupItemResult
{
    QString component_name;
    QString component_item_name; // empty for a Sum-mode component
    QString identifier;          // empty: the component's own values ("[Default]")
    double length = 0.0;         // mm; not used for variable results
    // group results: CTEd, CTEc, Lc, L as the expressions use them;
    // variable results: exactly the user variable {name, description, 0.0}
    std::vector<TVariable> local_variables;
    // The group item as the group names it, or the description of the user
    // variable (what is identified).
    QString group_item;
    // false when nothing in the budget has that name; the result then denotes
    // no component and is reported as an error
    bool identified = true;
    // Variable results: the derived variables (CTEd, CTEc, Lc, L) of the
    // component the variable stands for, valued as a group section of that
    // component would value them, so that the variable equals the
    // component's contribution at every length.
    std::vector<TVariable> component_variables;
};

// Something that keeps a group from a sound Uc, at the first length where it
// was found. The calculation carries on past it, so that every one of them
// can be named; a report shows it and an export refuses to be written.
struct TCalculationProblem
{
    enum TKind
    {
        // a group item, or the item a user variable stands for, names nothing
        PROBLEM_UNIDENTIFIED,
        // a user variable's group item cannot be evaluated
        PROBLEM_VARIABLE,
        // an item's expression cannot be evaluated or gives no finite number
        PROBLEM_ITEM
    };

    TKind kind = PROBLEM_ITEM;
    QString component_name;
    QString item_name;
    QString variable_name; // variable problems, and unidentified variable items
    QString group_item;    // the group item, or the variable's description
    QString expression;    // item problems
    // item problems: why the expression could not be evaluated, in a few
    // words, worked out with the variables it was evaluated with
    QString reason;
    bool known_variable = true; // unidentified variable items: the name is a user variable
    double length = 0.0;

    // The "ERR:  " line that names the problem.
    QString Message() const;
};

// The words that mark a variable section where the report lists it beside
// the contributors: it gives a user variable its value and is not counted in
// Uc ("Source of Uprobe, not counted in Uc").
QString Variable_Source_Text(const TReportSection& section);

// An expression as a message echoes it: whole up to 80 characters, beyond
// that its start, "…" and its length.
QString Echoed_Expression(const QString& expression);

// One row of the variables page as the calculation sees it: the variable and
// what the page's Reserved_Value returned for it.
struct TCalculationVariable
{
    QString name;
    QString description;
    double value = 0.0;
    bool valid = false; // true for the reserved variables, false for user variables
};

// Everything a group calculation needs from the pages, gathered by the caller
// (the main window, or the command-line companion from a budget file).
struct TCalculationInput
{
    QString group_name;
    QStringList group_items;                     // the group's items in group order
    std::vector<TCalculationVariable> variables; // the variables page's list, in order
    // mm per metre per degree C: the typed value divided by 1000
    double machine_expansion_coefficient = 0.0;
    // identifier chosen for a component on the report page; empty (or no
    // function) means the component's own values
    std::function<QString(const QString& component_name)> selected_identifier;
    // the budget's correlation coefficients between contributors
    std::vector<TCorrelation> correlations;
};

// The refusal of a group that mixes linear and temperature items.
const QString& Mix_Message();

// The lengths of an export range. False, with the "ERR:  " message to log in
// `error`, when the range is refused; both out-parameters are required.
bool Export_Lengths(double start, double end, double increment, std::vector<double>* lengths,
                    QString* error);

// The group calculation, the report data at one length and the export data
// over a range, working on one budget (its store and its evaluator). The
// editor and the command-line companion both run their reports through it.
// Every progress and error line goes to the log sink as its column texts.
class TGroupCalculation
{
public:
    explicit TGroupCalculation(TBudget& calculated, TLogSink log = TLogSink());

    void Set_Log_Sink(TLogSink log);

    // Loads the evaluator's variables, then fills the three result lists. A
    // group item that identifies nothing is logged and kept as an
    // unidentified result, and the calculation goes on with the next.
    void Calculate_Group(const TCalculationInput& input);

    QStringList Expression_Names(const QString& component_name, const QString& item_name,
                                 const QString& identifier_name) const;
    QStringList Component_Expression_Names(const QString& component_name,
                                           const QString& identifier_name) const;
    QStringList Needed_Variable_Names() const;

    // The sections of the report at reporting length L (mm), variable sections
    // first; `problems` holds what the report found in the way of a sound Uc.
    // False when linear and temperature items are mixed in the group;
    // `sections` is then empty. `sections` is required.
    bool Generate_Report_Data(double length, std::vector<TReportSection>* sections);

    // Hands the export values at length L (mm) to `data` and adds what it
    // finds to `problems` (each at most once). False when linear and
    // temperature items are mixed.
    bool Generate_Export_Data(double length, TExportData& data);

    // Clears `data` and `problems` and runs Generate_Export_Data for every
    // length in order, stopping only at a mix of units (false). Problems do
    // not stop it: each is named with the first length where it was found.
    bool Generate_Export(const std::vector<double>& lengths, TExportData& data);

    // Generate_Export on up to `threads` threads, each calculating the next
    // length not taken yet on a copy of the budget, with the same data,
    // problems, log lines (through this calculation's sink, in the same
    // order) and result. The budget's own evaluator is left as it was.
    bool Generate_Export(const std::vector<double>& lengths, TExportData& data, int threads);
    // The threads a calculation spreads over by default: those of the
    // machine, at most 8.
    static int Default_Threads();
    // The threads an export spreads over: at most 4. Each lane holds a copy
    // of the budget and compiles the group's expressions for itself; more
    // lanes gain less and less on a large budget (its calculation waits on
    // memory) and each costs that copy.
    static int Export_Threads();

    // An export whose lengths come one at a time (the chart's): Begin_Export
    // clears `problems` and works out once what every length looks up the
    // same way; Export_Length then does what Generate_Export_Data does, for
    // as long as the budget and the results stay as they are.
    void Begin_Export();
    bool Export_Length(double length, TExportData& data);

    // Words that begin with a letter in an expression, in order, without
    // duplicates; the function words SQRT and SUMSQ are not names.
    static QStringList Names_In_Expression(const QString& expression);

    // Per-length value of a group result's local variable.
    static double Local_Variable_Value(const TGroupItemResult& result, const TVariable& variable,
                                       double length);

    std::vector<TVariable> global_variables;
    std::vector<TGroupItemResult> group_results;
    std::vector<TGroupItemResult> variable_results;
    std::vector<TCalculationProblem> problems;
    // The budget's coefficients, and what they make of this group: the names
    // of the rows that enter Uc ("Component - Item", in the report's order)
    // and the pairs of those rows that are correlated, worked out once by
    // Calculate_Group for every length.
    std::vector<TCorrelation> correlations;
    QStringList group_row_names;
    std::vector<TRowCorrelation> row_correlations;

private:
    // What every length of an export looks up the same way, worked out once
    // for the export: the component of each result (null when unidentified)
    // and, for each variable the export hands over, the number of its
    // (component, name) pair, so that a length need not compare names.
    struct TExportPlan
    {
        std::vector<const TComponent*> variable_components;
        std::vector<const TComponent*> group_components;
        std::vector<int> variable_keys;           // one per variable result
        std::vector<std::vector<int>> group_keys; // one per local variable
        int key_count = 0;
    };
    TExportPlan Plan_Export(const TStoreIndex& index) const;
    const TComponent* Identify_Result(const TStoreIndex& index, const TCalculationInput& input,
                                      const QString& group_item, TGroupItemResult* result) const;
    // Evaluate_Group_Item of the budget, identified through the index.
    double Evaluate_Group_Item(const TStoreIndex& index, const QString& group_item,
                               const QString& identifier, double length, bool* valid) const;
    QStringList Needed_Names(const TStoreIndex& index) const;
    QStringList Result_Names(const TStoreIndex& index, const TGroupItemResult& result) const;
    TReportSection Start_Section(const TComponent& component, const TGroupItemResult& result,
                                 bool is_variable) const;
    // The derived variables that `names` use, for the component and
    // identifier; CTEd and CTEc are logged.
    std::vector<TVariable> Derived_Variables(const TComponent& component, const QString& identifier,
                                             const QStringList& names,
                                             double machine_expansion_coefficient) const;
    // Sets the variable result's user variable at `length`, after the derived
    // variables of its component. False when the group item cannot be
    // evaluated; the variable is then left unset.
    bool Set_User_Variable(const TStoreIndex& index, const TGroupItemResult& result, double length,
                           double* value);
    void Add_Problem(const TCalculationProblem& problem);
    void Add_Unidentified(const TGroupItemResult& result, bool is_variable);
    void Add_Invalid_Rows(const TReportSection& section, double length);
    // A row of the report at `length`, logged as the report logs it.
    TReportRow Build_Row(const TComponent& component, const TComponentItem& item,
                         const QString& identifier, double length) const;
    bool Export_At(const TStoreIndex& index, const TExportPlan& plan, double length,
                   TExportData& data);
    template <typename TVisitor>
    bool Walk_Group(const TStoreIndex& index, double length, TVisitor& visitor);
    // The texts of an item's row for the identifier; no value yet.
    static TReportRow Row_Texts(const TComponentItem& item, const QString& identifier);
    // The export form's log line of a row, when the sink shows such lines;
    // `length_text` is its length column, the same for every row of a length.
    void Log_Export_Row(const TComponent& component, const TComponentItem& item, double value,
                        const QString& length_text) const;
    // One row of the export at `length`, handed to `data`; a row that cannot
    // be evaluated counts as 0.0 there and is named among the problems.
    void Export_Row(const TComponent& component, const TComponentItem& item,
                    const TGroupItemResult& result, bool is_variable, double length,
                    const QString& length_text, TExportData& data);
    void Log(const QStringList& columns) const;
    // A calculation of this one's group on `copy`, a copy of its budget.
    std::unique_ptr<TGroupCalculation> Lane(TBudget& copy, TLogSink log) const;

    TBudget& budget;
    TLogSink log_sink;
    // The columns of the export form's log line, kept between rows so that a
    // line per item and length does not allocate a list of its own.
    mutable QStringList export_columns;
    // names of user variables (for the wording of an unidentified one)
    QSet<QString> user_variable_names;
    // the problems already named, by kind and names
    QSet<QString> problem_keys;
    // what Begin_Export worked out
    TStoreIndex export_index;
    TExportPlan export_plan;
    bool export_begun = false;
};

#endif
