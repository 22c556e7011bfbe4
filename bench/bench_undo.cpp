// Undo and redo in a budget of 1000 components (5 items and 2 identifiers
// each, report groups holding every group item): the steps a user takes back
// most, on the document alone and in the editor's window, whose tree and pages
// then show the document again. Each iteration is one undo and one redo.

#include "budgetdocument.h"
#include "budgetgenerator.h"
#include "budgetundostack.h"
#include "stroveleditor.h"

#include <QApplication>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

namespace
{
int application_argc = 1;
char application_name[] = "bench_undo";
char* application_argv[] = {application_name, nullptr};

struct TLargeBudget
{
    TBudget budget;
    TGeneratedBudget generated;

    explicit TLargeBudget(int components)
    {
        TBudgetShape shape;
        shape.components = components;
        shape.items_per_component = 5;
        shape.identifiers_per_component = 2;
        Generate_Budget(shape, &budget, &generated);
    }

    // the generator's list starts with the ten reserved variables
    std::vector<TVariable> User_Variables() const
    {
        return std::vector<TVariable>(generated.variables.begin() + 10, generated.variables.end());
    }
};

const TLargeBudget& Large(int components)
{
    static std::map<int, std::unique_ptr<TLargeBudget>> budgets;
    std::unique_ptr<TLargeBudget>& budget = budgets[components];
    if (!budget)
        budget = std::make_unique<TLargeBudget>(components);
    return *budget;
}

using TStep = std::function<bool(TBudgetUndoStack&)>;

// A component in the middle of the budget, and the steps taken on it.
QString Middle(const TBudgetDocument& document)
{
    return document.Budget().Component_Name(document.Budget().Component_Count() / 2);
}

TStep Step(int kind)
{
    switch (kind)
    {
    case 0:
        return [](TBudgetUndoStack& stack)
        {
            TComponent component = stack.Document()->Budget().Component(
                stack.Document()->Budget().Component_Index(Middle(*stack.Document())));
            component.items.front().sensitivity = 2.5;
            return stack.Change_Component(QStringLiteral("Change Sensitivity"), component,
                                          TEditLocation::Components());
        };
    case 1:
        return [](TBudgetUndoStack& stack)
        {
            // with its entries in the report groups and the user variables
            return stack.Rename_Component(Middle(*stack.Document()), QStringLiteral("Renamed"),
                                          TEditLocation::Components());
        };
    default:
        return [](TBudgetUndoStack& stack) {
            return stack.Remove_Components({Middle(*stack.Document())},
                                           TEditLocation::Components());
        };
    }
}

const char* Step_Name(int kind)
{
    switch (kind)
    {
    case 0:
        return "field";
    case 1:
        return "rename";
    default:
        return "remove";
    }
}

void Fill(TBudgetDocument& document, const TLargeBudget& large)
{
    document.Set_Content(large.budget, large.User_Variables(), large.generated.groups,
                         large.generated.input_data);
}

void BM_Document_Undo_Redo(benchmark::State& state)
{
    const TLargeBudget& large = Large(static_cast<int>(state.range(0)));
    TBudgetDocument document;
    Fill(document, large);
    TBudgetUndoStack stack(&document);
    if (!Step(static_cast<int>(state.range(1)))(stack))
    {
        state.SkipWithError("the step was refused");
        return;
    }
    for (auto _ : state)
    {
        stack.undo();
        stack.redo();
    }
    state.SetLabel(Step_Name(static_cast<int>(state.range(1))));
}

void BM_Window_Undo_Redo(benchmark::State& state)
{
    auto application = std::make_unique<QApplication>(application_argc, application_argv);
    const TLargeBudget& large = Large(static_cast<int>(state.range(0)));
    {
        TStrovelEditor editor;
        editor.show();
        QCoreApplication::processEvents();
        Fill(editor.Document(), large);
        // the user works on the component in the middle of the tree
        QTreeWidget* tree = editor.findChild<QTreeWidget*>(QStringLiteral("budget_tree"));
        const QString middle = Middle(editor.Document());
        QTreeWidgetItem* root = tree->topLevelItem(0);
        for (int c = 0; c < root->childCount(); ++c)
        {
            if (root->child(c)->text(0) == middle)
                tree->setCurrentItem(root->child(c)->child(0));
        }
        if (!Step(static_cast<int>(state.range(1)))(editor.Undo_Stack()))
        {
            state.SkipWithError("the step was refused");
            return;
        }
        for (auto _ : state)
        {
            editor.Undo();
            editor.Redo();
        }
        state.SetLabel(Step_Name(static_cast<int>(state.range(1))));
    }
    application.reset();
}

} // namespace

BENCHMARK(BM_Document_Undo_Redo)
    ->ArgsProduct({{100, 1000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Window_Undo_Redo)
    ->ArgsProduct({{100, 1000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // No display is needed, and none is used if there is one.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
