#pragma once

// The entry point of benchmarks that make real widgets: a QApplication on the offscreen
// platform, with a private runtime folder so Qt does not warn about a missing one.

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#define PINORA_WIDGETS_BENCHMARK_MAIN()                                                                      \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                             \
        QTemporaryDir runtime;                                                                               \
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());                                                 \
        QApplication app(argc, argv);                                                                        \
        benchmark::Initialize(&argc, argv);                                                                  \
        benchmark::RunSpecifiedBenchmarks();                                                                 \
        benchmark::Shutdown();                                                                               \
        return 0;                                                                                            \
    }
