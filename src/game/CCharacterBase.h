// CCharacterBase: the base of every scene object — the player, the enemy, the
// stick, and the scenery (field, hut, fence sections), which are plain
// CCharacterBase objects.
//
// An object holds its registry name, its model triples (model data, render
// model, collider set, each tagged with a caller's key; filled by LoadModel
// and CloneInstance of ModelLoading.h), the movement fields the characters
// use, the two switches m_isActive (takes part in collision) and m_isVisible
// (is drawn), and the results of its last collision test.
//
// The frame tick calls Update and PostCollision; the view's input dispatch
// calls the key and mouse-button operations. All eight do nothing here. Only
// the player and the stick override any (the keys); the mouse-button ones are
// the dispatch's contract with every object, which none of the game's
// objects needs yet. The non-virtual operations act on every render model of the object at once, so
// that switching the current model never moves the object.
//
// Threads: built on the main thread; afterwards used only under the view's
// scene lock (frame tick on the timer thread, input on the main thread).
// Nothing here allocates after the scene is built.
//
// Destroyed through a base pointer (the scene script drops an object whose
// model failed to load), so the destructor is virtual. It frees each model
// triple exactly once; an instance's render model and collider set never free
// what they share with their source.
#pragma once

#include "core/CArray.h"
#include "core/CList.h"
#include "core/CText.h"

#include <cstdint>
#include <string_view>

class CModelData;
class CRenderModel;
class CColliderSet;

class CCharacterBase {
public:
    CText m_name;                 // registry name
    CText m_currentAnimation;     // the animation last selected by SwitchAnimation
    int32_t m_isInstance;         // 1: made by CloneInstance
    CArray* m_animationNames;     // per model: a CArray of const char16_t* names, in load order
    float m_heading;              // target heading in degrees (player)
    float m_move[3];              // the last planar step of the player's movement
    float m_speed;                // walking speed per tick
    uint8_t m_isActive;           // 1: an obstacle for others, and runs its own collision test
    uint8_t m_isVisible;          // 1: drawn
    // Where scenery hides the object, it is drawn flat in this colour (r, g,
    // b) so that the player never loses it; a = 0: no silhouette.
    float m_silhouette[4];
    CModelData* m_currentModel;
    CRenderModel* m_currentRenderModel;
    CColliderSet* m_currentColliders;
    CList* m_models;              // CModelData*, load order (none for an instance)
    CList* m_renderModels;        // CRenderModel*, same order
    CList* m_colliderSets;        // CColliderSet*, same order
    CArray* m_modelKeys;          // uint64_t per model, same order

    // The last collision test's results; cleared and filled by the collision pass.
    uint8_t m_onFloor;
    uint8_t m_onWall;
    float m_floorDepth;
    float m_wallDepth;
    float m_floorPoint[4];
    float m_wallPoint[4];
    float m_floorNormal[4];
    float m_wallNormal[4];
    CCharacterBase* m_wallObject;
    CCharacterBase* m_floorObject;

    CCharacterBase();
    virtual ~CCharacterBase();
    CCharacterBase(const CCharacterBase&) = delete;
    CCharacterBase& operator=(const CCharacterBase&) = delete;

    virtual void Update() {}
    virtual void PostCollision() {}
    virtual void OnKeyDown(uint32_t key) {}
    virtual void OnKeyUp(uint32_t key) {}
    virtual void OnLButtonDown(uint32_t flags, int64_t point) {}
    virtual void OnLButtonUp(uint32_t flags, int64_t point) {}
    virtual void OnRButtonDown(uint32_t flags, int64_t point) {}
    virtual void OnRButtonUp(uint32_t flags, int64_t point) {}

    // Switches the first model that has a clip of this name (models in load
    // order) to that clip; only that one model. False, with nothing changed,
    // when no model has it.
    bool SwitchAnimation(std::u16string_view name, int32_t blendUpdates, float speed, uint8_t loop, uint8_t restart);
    // Whether the model holding this clip has finished its one-shot play;
    // true when no model has a clip of this name.
    bool IsAnimationFinished(std::u16string_view name) const;
    // Sets every render model's clock to 0. False without a current render model.
    bool RewindAnimation();
    // Add to the rotation (degrees) / position of every render model. False
    // without a current render model.
    bool RotateBy(float dx, float dy, float dz);
    bool MoveBy(float dx, float dy, float dz);

    // The render model at 0-based model position k, or null.
    CRenderModel* RenderModelAt(int64_t k) const;

    // Placement of the current render model (x, y, z, w); zeros without one.
    const float* Position() const;
    const float* Angles() const;
    // Writes a placement into every render model (all of them stay together).
    void PlaceAt(float x, float y, float z);
    void PlaceAt(const float position[4]);
    void SetAngles(float x, float y, float z);

private:
    // The model position and clip index of the first clip named `name`; false if none.
    bool FindAnimation(std::u16string_view name, int64_t& model, int32_t& clip) const;
};
