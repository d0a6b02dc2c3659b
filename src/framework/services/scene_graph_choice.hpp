#pragma once

#include <filesystem>

namespace orvane::framework::services {

// What the windows' scene graph is drawn with. Without a GPU, OpenGL is Mesa's software rasterizer: the
// engine's frames then go through an emulated GPU pipeline (shaders compiled at start-up, every frame copied in
// and read back), which costs more time and memory than Qt Quick's own software renderer drawing them
// directly. Chromium already refuses such an OpenGL for web content, so nothing a page can use is lost.
enum class SceneGraph { Default, Software };

struct GraphicsEnvironment {
    const char* quick_backend = nullptr;         // QT_QUICK_BACKEND: the user's own choice
    const char* rhi_backend = nullptr;           // QSG_RHI_BACKEND: the user's own choice
    const char* libgl_always_software = nullptr; // LIBGL_ALWAYS_SOFTWARE: Mesa told to rasterize in software
    bool gpu_device = false;                     // a GPU device node this user may open
};

SceneGraph preferred_scene_graph(const GraphicsEnvironment& environment);

// A DRM node (`<dev>/dri/renderD*`, `<dev>/dri/card*`) or NVIDIA's control node that this user may read and
// write. Without one, Mesa can only rasterize in software.
bool has_gpu_device(const std::filesystem::path& dev = "/dev");

// Applies the preferred scene graph. Call before the QApplication exists. It is set through Qt's API, not the
// environment, so that programs the user opens from here do not inherit it.
SceneGraph choose_scene_graph();

} // namespace orvane::framework::services
