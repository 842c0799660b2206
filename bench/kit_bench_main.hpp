#pragma once
// The entry of a benchmark program that needs the widget kit: an offscreen application unless a platform is
// named, the kit's assets and start, then every benchmark asked for.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "vorn-qt/asset_source.hpp"
#include "vorn-widgets/assets.hpp"
#include "vorn-widgets/lib.hpp"

namespace vorn_bench {

inline int run_kit_benchmarks(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    vorn_qt::set_asset_source(std::make_shared<vorn_widgets::Assets>());
    if (auto started = vorn_widgets::init(); !started) {
        std::fprintf(stderr, "%s\n", started.error().message.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace vorn_bench
