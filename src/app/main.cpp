/*
 * Program entry: marks startup for tracing, chooses platform and scene graph, sets the web
 * engine's Chromium flags, then runs the desktop program.
 */
#include "app/engine_flags.hpp"
#include "desktop/run.hpp"
#include "framework/services/platform_choice.hpp"
#include "framework/services/scene_graph_choice.hpp"
#include "framework/startup_trace.hpp"

int main() {
    orvane::framework::startup_mark("main");
    orvane::framework::services::choose_platform();
    orvane::framework::services::choose_scene_graph();
    orvane::app::set_engine_flags();
    return orvane::desktop::run();
}
