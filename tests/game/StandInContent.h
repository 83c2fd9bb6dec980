// Stand-in content for the scene script: the small model fixture under every
// model name of the game and its clip under every clip name, with the
// fixture's colliders, written into dir/model/. The real content is generated
// at build time; these tests need only something of each kind to load.
#pragma once

#include "TempDir.h"
#include "game/CGameWorld.h"
#include "game/CModelRegistry.h"
#include "game/SceneScript.h"

#include <filesystem>
#include <string>

inline void WriteStandInContent(const std::filesystem::path& dir) {
    const std::filesystem::path fixtures = std::filesystem::path(QR_TEST_DATA_DIR) / "assets";
    std::filesystem::create_directories(dir / "model");
    for (const char* name : {"mabu", "dezuv_normal", "dezuv_down", "mabu_stick", "jimen", "koya", "saku"})
        std::filesystem::copy_file(fixtures / "small_model.mdl", dir / "model" / (std::string(name) + ".mdl"));
    for (const char* name : {"mabu_stop", "mabu_walk", "mabu_attack", "dezuv_stand", "dezuv_walk", "dezuv_down_up",
                             "dezuv_down", "dezuv_down_down", "mabu_stick_stop", "mabu_stick_walk", "mabu_stick_attack"})
        std::filesystem::copy_file(fixtures / "walk.ani", dir / "model" / (std::string(name) + ".ani"));
    std::filesystem::copy_file(fixtures / "colliders.cdr", dir / "model" / "model1.cdr");  // the fixture's collider file
}

// The whole scene built by the scene script over the stand-in content, in a
// scratch directory that is current while the object lives. No renderer.
struct CStandInScene {
    CTempDir m_dir;
    CModelRegistry m_registry{nullptr};
    CGameWorld m_world;

    CStandInScene() {
        WriteStandInContent(m_dir.Path());
        EXPECT_TRUE(m_dir.MakeCurrent());
        m_world.ConnectTo(m_registry);
        BuildScene(m_registry, m_world);
    }
};
