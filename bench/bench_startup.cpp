// The editor's start up to its first shown window, on the offscreen platform:
// with the application object as main() makes it (the start a user waits
// for, less loading the program), and the window alone in a running
// application.

#include "stroveleditor.h"

#include <QApplication>
#include <QIcon>
#include <QStyleFactory>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{

int application_argc = 1;
char application_name[] = "bench_startup";
char* application_argv[] = {application_name, nullptr};

// As main() prepares the application before it makes the window.
std::unique_ptr<QApplication> Make_Application()
{
    auto application = std::make_unique<QApplication>(application_argc, application_argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/stroveleditor.png")));
    return application;
}

// Shows the window and runs the event loop until the platform has shown it.
bool Show_Until_Exposed(TStrovelEditor* editor)
{
    editor->show();
    for (int round = 0; round < 100000; ++round)
    {
        QCoreApplication::processEvents();
        const QWindow* window = editor->windowHandle();
        if (window && window->isExposed())
            return true;
    }
    return false;
}

void BM_Application_And_Editor_Start(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::unique_ptr<QApplication> application = Make_Application();
        auto editor = std::make_unique<TStrovelEditor>();
        if (!Show_Until_Exposed(editor.get()))
        {
            state.SkipWithError("the window was never shown");
            return;
        }
        state.PauseTiming();
        editor.reset();
        application.reset();
        state.ResumeTiming();
    }
}

void BM_Editor_Start(benchmark::State& state)
{
    std::unique_ptr<QApplication> application = Make_Application();
    for (auto _ : state)
    {
        auto editor = std::make_unique<TStrovelEditor>();
        if (!Show_Until_Exposed(editor.get()))
        {
            state.SkipWithError("the window was never shown");
            return;
        }
        state.PauseTiming();
        editor.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_Application_And_Editor_Start)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Editor_Start)->Unit(benchmark::kMillisecond);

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
