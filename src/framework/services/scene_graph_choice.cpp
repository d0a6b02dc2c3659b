/*
 * Picks Qt Quick's renderer at start-up. choose_scene_graph reads three environment variables and
 * probes /dev for a GPU node. preferred_scene_graph turns those facts into a choice, and only a
 * Software choice is applied, through QQuickWindow.
 */
#include "framework/services/scene_graph_choice.hpp"

#include "framework/services/environment_value.hpp"

#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstdlib>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace orvane::framework::services {
namespace {

bool usable(const std::filesystem::path& node) {
    // access checks against the real user and group ids, and a node counts only when both reading
    // and writing are allowed.
    return ::access(node.c_str(), R_OK | W_OK) == 0;
}

} // namespace

SceneGraph preferred_scene_graph(const GraphicsEnvironment& environment) {
    // A backend the user named takes priority, even on a machine without a GPU, and Qt's own
    // choice is left alone.
    if (has_value(environment.quick_backend) || has_value(environment.rhi_backend)) {
        return SceneGraph::Default;
    }
    // Any value except "0" or "false" forces software; for example, "1" and "true" both do.
    const bool forced_software = has_value(environment.libgl_always_software) &&
                                 std::string_view(environment.libgl_always_software) != "0" &&
                                 std::string_view(environment.libgl_always_software) != "false";
    return forced_software || !environment.gpu_device ? SceneGraph::Software : SceneGraph::Default;
}

bool has_gpu_device(const std::filesystem::path& dev) {
    std::error_code error;
    // A missing or unreadable dri folder sets error and ends the loop without throwing, and the
    // NVIDIA node is then the only check left.
    for (std::filesystem::directory_iterator it(dev / "dri", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if ((name.starts_with("renderD") || name.starts_with("card")) && usable(it->path())) {
            return true;
        }
    }
    return usable(dev / "nvidiactl");
}

SceneGraph choose_scene_graph() {
    const GraphicsEnvironment environment{
        .quick_backend = std::getenv("QT_QUICK_BACKEND"),
        .rhi_backend = std::getenv("QSG_RHI_BACKEND"),
        .libgl_always_software = std::getenv("LIBGL_ALWAYS_SOFTWARE"),
        .gpu_device = has_gpu_device(),
    };
    const SceneGraph choice = preferred_scene_graph(environment);
    // Default changes nothing, so Qt keeps its usual graphics API.
    if (choice == SceneGraph::Software) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    return choice;
}

} // namespace orvane::framework::services
