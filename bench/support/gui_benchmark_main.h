#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <functional>

// Runs the registered benchmarks inside a QApplication, on the offscreen platform unless
// QT_QPA_PLATFORM names another. Widgets kept between benchmarks must go before the
// application does: release drops them.
inline int run_gui_benchmarks(int argc, char** argv, const std::function<void()>& release = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (release) release();
    return 0;
}
