/*
 * Checks when Qt Quick's software scene graph is chosen. preferred_scene_graph decides from a
 * GraphicsEnvironment value. has_gpu_device looks for GPU nodes under a given device folder, which
 * the GpuDevice fixture fakes with a fresh temporary tree for each test.
 */
#include "framework/services/scene_graph_choice.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvane::framework::services {
namespace {

struct SceneGraphCase {
    const char* name;
    GraphicsEnvironment environment;
    SceneGraph expected;
};

class PreferredSceneGraph : public ::testing::TestWithParam<SceneGraphCase> {};

TEST_P(PreferredSceneGraph, SoftwareOnlyWithoutAGpuAndWithoutAChoiceOfTheUser) {
    // Software is chosen with no GPU, or when libgl_always_software is 1; a value of 0 turns that
    // off, and any non-empty backend choice of the user wins even without a GPU.
    EXPECT_EQ(preferred_scene_graph(GetParam().environment), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, PreferredSceneGraph,
    ::testing::Values(
        SceneGraphCase{"NoGpu", {.gpu_device = false}, SceneGraph::Software},
        SceneGraphCase{"Gpu", {.gpu_device = true}, SceneGraph::Default},
        SceneGraphCase{"GpuButMesaToldToUseSoftware", {.libgl_always_software = "1", .gpu_device = true},
                       SceneGraph::Software},
        SceneGraphCase{"MesaSoftwareSwitchedOff", {.libgl_always_software = "0", .gpu_device = true},
                       SceneGraph::Default},
        SceneGraphCase{"UserChoseAQuickBackend", {.quick_backend = "rhi", .gpu_device = false},
                       SceneGraph::Default},
        SceneGraphCase{"UserChoseAnRhiBackend", {.rhi_backend = "opengl", .gpu_device = false},
                       SceneGraph::Default},
        SceneGraphCase{"EmptyChoicesCountAsNone", {.quick_backend = "", .rhi_backend = "", .gpu_device = false},
                       SceneGraph::Software}),
    [](const ::testing::TestParamInfo<SceneGraphCase>& info) { return std::string(info.param.name); });

class GpuDevice : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name carries the process id and the test name so runs and tests do not share
        // it; anything left from an earlier run is removed first.
        dev_ = std::filesystem::temp_directory_path() /
               ("orvane-dev-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dev_);
        std::filesystem::create_directories(dev_);
    }
    void TearDown() override { std::filesystem::remove_all(dev_); }

    void node(const std::filesystem::path& relative) {
        std::filesystem::create_directories((dev_ / relative).parent_path());
        // Writes a single byte just so the file exists; only the node's presence is checked.
        std::ofstream(dev_ / relative).put('\0');
    }

    std::filesystem::path dev_;
};

TEST_F(GpuDevice, ARenderOrCardNodeOrNvidiasControlNodeIsAGpu) {
    for (const char* relative : {"dri/renderD128", "dri/card0", "nvidiactl"}) {
        SCOPED_TRACE(relative);
        // Clears the previous round's nodes so each round shows that this one kind alone is
        // enough.
        std::filesystem::remove_all(dev_ / "dri");
        std::filesystem::remove(dev_ / "nvidiactl");
        node(relative);
        EXPECT_TRUE(has_gpu_device(dev_));
    }
}

TEST_F(GpuDevice, NoDeviceFolderOrOnlyOtherEntriesIsNone) {
    EXPECT_FALSE(has_gpu_device(dev_));
    // A folder that does not exist gives false rather than an error.
    EXPECT_FALSE(has_gpu_device(dev_ / "missing"));
    std::filesystem::create_directories(dev_ / "dri" / "by-path");
    // A subfolder of dri and a node other than the control node are both not counted as a GPU.
    node("nvidia-uvm");
    EXPECT_FALSE(has_gpu_device(dev_));
}

} // namespace
} // namespace orvane::framework::services
