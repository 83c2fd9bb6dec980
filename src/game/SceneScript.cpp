/*
 * Builds the scene object by object: each is created, given to the registry to load its model,
 * appended to the characters or scenery list, and then has its clips, scale, position and rotation
 * set through the registry by name. Every later call finds the object by name, so it must come
 * after that object's load, and for an object whose model was refused those lookups find nothing.
 * The enemy carries a second model under key 1, and the fence model is followed by named instances
 * placed from FENCE_CHAIN.
 */
#include "game/SceneScript.h"

#include "game/CDezuv.h"
#include "game/CGameWorld.h"
#include "game/CMabu.h"
#include "game/CModelRegistry.h"
#include "game/CStick.h"
#include "game/GameContent.h"
#include "game/ModelLoading.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

// One fence instance's position, and the two angles passed to SetRotation as its first and third
// components.
struct CFenceSection {
    float m_x, m_y, m_z, m_tilt, m_turn;
};

// The fence chain from "SAKU" counter-clockwise around the origin, leaving an
// opening between the last section and the first. The values are the stored
// single-precision ones.
constexpr CFenceSection FENCE_CHAIN[content::FENCE_INSTANCES] = {
    {-0.39999998f, 4.9f, -0.1f, 0, 80},         {-1.8199999f, 4.9f, -0.1f, 0, 100},
    {-3.12f, 4.2000003f, -0.1f, 0, 130},        {-4.42f, 3.5000002f, 0, 0, 110},
    {-5.42f, 2.6000004f, 0, 0, 150},            {-5.92f, 1.2000004f, 0, 0, 170},
    {-5.92f, -0.19999957f, -0.1f, 0, 190},      {-5.32f, -1.4999995f, -0.1f, 0, 220},
    {-4.12f, -2.2999995f, -0.1f, 0, 250},       {-2.9199998f, -3.0999994f, 0, 0, 230},
    {-1.6199999f, -3.7999995f, 0, 0, 260},      {-0.21999991f, -3.7999995f, 0, 0, 280},
    {1.2800001f, -3.6999996f, 0.1f, 10, 270},   {2.48f, -3.3999996f, 0.3f, 0, 300},
    {3.48f, -2.3999996f, 0.20000002f, -5, 330}, {3.88f, -0.8999996f, 0.10000002f, 0, 360},
    {3.5800002f, 0.6000004f, 1.4901161e-8f, 5, 390},
};

// Loads the object's model and appends it to the list; a refused model drops the object.
template <class T> T* LoadAndAdd(std::unique_ptr<T> object, CModelRegistry& registry, CList& list, const char16_t* path,
                                 const char16_t* name) {
    // On refusal the unique_ptr still owns the object and destroys it on return, so no list holds
    // a pointer to it.
    if (!registry.LoadObjectModel(object.get(), path, name, 0)) return nullptr;
    // Pushed before release, so ownership leaves the unique_ptr only once the list holds the
    // pointer.
    list.PushBack(object.get());
    return object.release();
}

// Loads the clips made for one of the object's model files into its models tagged `key`.
void LoadClips(CModelRegistry& registry, const char16_t* object, const content::CModelFile& model, uint64_t key) {
    // Each clip carries the same key as the model it was made for, so on a two-model object the
    // clips reach the right model.
    for (const content::CClipFile& clip : model.m_clips) registry.LoadAnimation(clip.m_path, clip.m_clip, object, key);
}

constexpr float MABU_SILHOUETTE[4] = {0.22f, 0.42f, 0.95f, 1.0f};
constexpr float DEZUV_SILHOUETTE[4] = {0.62f, 0.28f, 0.85f, 1.0f};

// An object dropped for a refused model is not found, and its colour is simply not set.
void SetSilhouette(CModelRegistry& registry, std::u16string_view name, const float (&color)[4]) {
    if (CCharacterBase* object = registry.FindObject(name)) std::copy(color, color + 4, object->m_silhouette);
}

}  // namespace

void BuildScene(CModelRegistry& registry, CGameWorld& world) {
    CList& characters = *registry.m_characters;
    CList& scenery = *registry.m_scenery;

    // The characters reach the sound manager, the camera and the collision
    // test through the world they are given.
    using namespace content;
    LoadAndAdd(std::make_unique<CMabu>(&world), registry, characters, PLAYER_MODEL.m_path, PLAYER);
    LoadClips(registry, PLAYER, PLAYER_MODEL, 0);
    registry.PrepareAnimations(PLAYER);
    registry.SetScale(PLAYER, 0.35f, 0.35f, 0.35f, 0.35f);
    registry.SetPosition(PLAYER, 0.0f, 0.0f, 1.2f);

    auto enemyObject = std::make_unique<CDezuv>(&world);
    // NextRandom() % 360 gives 0 to 359, so the heading lies from -180 to 179; a draw of 400 gives
    // 40 and then -140.
    enemyObject->m_wanderHeading = static_cast<float>(static_cast<int>(world.NextRandom() % 360) - 180);
    enemyObject->m_walkSpeed = 0.25f;
    CDezuv* enemy = LoadAndAdd(std::move(enemyObject), registry, characters, ENEMY_MODEL.m_path, ENEMY);
    // List positions run from 1 to m_count. The enemy is found by name, so if its first model was
    // refused the loop matches nothing and no second model is loaded.
    for (int32_t p = 1; p <= characters.m_count; ++p) {
        CCharacterBase* object = characters.ItemAt<CCharacterBase>(p);
        if (!object->m_name.Equals(ENEMY)) continue;
        // The second model takes key 1; SelectModel(object, 0) runs only when it loaded.
        if (registry.LoadObjectModel(object, ENEMY_DOWN_MODEL.m_path, ENEMY, 1)) SelectModel(object, 0);
        break;
    }
    LoadClips(registry, ENEMY, ENEMY_MODEL, 0);
    // Keys 0 and 1 match the keys the two enemy models were loaded with.
    LoadClips(registry, ENEMY, ENEMY_DOWN_MODEL, 1);
    registry.PrepareAnimations(ENEMY);
    // Seen through whatever hides them: Mabu (and his stick) in his tunic's
    // blue, Dezuv in his purple.
    SetSilhouette(registry, PLAYER, MABU_SILHOUETTE);
    SetSilhouette(registry, ENEMY, DEZUV_SILHOUETTE);
    registry.SetScale(ENEMY, 0.25f, 0.25f, 0.25f, 0.3f);
    registry.SetPosition(ENEMY, -1.0f, 2.0f, 0.6f);
    // enemy is null when its model was refused, so the walk clip starts only on a loaded enemy.
    if (enemy) enemy->SwitchAnimation(CLIP_WALK, 0, 4.0f, 1, 0);

    LoadAndAdd(std::make_unique<CStick>(&world), registry, characters, STICK_MODEL.m_path, STICK);
    LoadClips(registry, STICK, STICK_MODEL, 0);
    registry.PrepareAnimations(STICK);
    registry.SetScale(STICK, 0.3f, 0.3f, 0.3f, 0.3f);
    SetSilhouette(registry, STICK, MABU_SILHOUETTE);
    registry.SetPosition(STICK, 0.0f, 0.0f, 1.2f);

    LoadAndAdd(std::make_unique<CCharacterBase>(), registry, scenery, FIELD_MODEL.m_path, FIELD);
    LoadAndAdd(std::make_unique<CCharacterBase>(), registry, scenery, HUT_MODEL.m_path, HUT);
    registry.SetScale(HUT, 1.6f, 1.6f, 1.6f, 1.0f);
    registry.SetPosition(HUT, 0.0f, -0.8f, 0.0f);
    LoadAndAdd(std::make_unique<CCharacterBase>(), registry, scenery, FENCE_MODEL.m_path, FENCE);
    registry.SetPosition(FENCE, 1.0f, 4.3f, -0.1f);
    registry.SetRotation(FENCE, 0.0f, 0.0f, 50.0f);
    registry.SetScale(FENCE, 1.1f, 1.1f, 1.1f, 1.1f);

    for (int n = 1; n <= FENCE_INSTANCES; ++n) {
        std::u16string name = FENCE;
        // The decimal digits of n are ASCII and widen directly: n = 12 appends '1' then '2',
        // giving FENCE followed by 12. The table is indexed from 0, hence n - 1 below.
        for (char digit : std::to_string(n)) name += static_cast<char16_t>(digit);
        const CFenceSection& section = FENCE_CHAIN[n - 1];
        registry.AddFenceInstance(name);
        registry.SetPosition(name, section.m_x, section.m_y, section.m_z);
        registry.SetRotation(name, section.m_tilt, 0.0f, section.m_turn);
        registry.SetScale(name, 1.1f, 1.1f, 1.1f, 1.1f);
    }
}
