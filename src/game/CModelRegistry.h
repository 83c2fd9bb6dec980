// CModelRegistry: the scene's objects, in two lists — the characters (moving:
// player "MABU1", enemy "DEZUV", stick "STICK") and the scenery (static:
// "FIELD", "KOYA", "SAKU", "SAKU1" … "SAKU17") — with look-up by name, clip
// loading and per-object transform setters.
//
// The view creates it right after its renderer and owns it; the scene script
// fills it at start-up; the characters' updates look each other up through
// FindObject during the tick. Look-ups are by exact, case-sensitive name,
// characters before scenery, first match wins. The registry owns the objects
// it lists (each object owns its models) and frees them when it goes.
//
// Threads: filled on the start-up thread; afterwards read under the view's
// scene lock. The lists do not change after the scene is built.
#pragma once

#include "core/CList.h"
#include "game/ModelSource.h"

#include <cstdint>
#include <string_view>
#include <vector>

class CCharacterBase;
class CRenderer;

class CModelRegistry {
public:
    CRenderer* m_renderer;
    CList* m_characters;      // CCharacterBase*
    CList* m_scenery;         // CCharacterBase*

    // Where every model triple loaded through LoadObjectModel came from, in
    // load order (hot reload loads them again).
    std::vector<CModelSource> m_sources;

    explicit CModelRegistry(CRenderer* renderer);
    ~CModelRegistry();
    CModelRegistry(const CModelRegistry&) = delete;
    CModelRegistry& operator=(const CModelRegistry&) = delete;

    CCharacterBase* FindObject(std::u16string_view name) const;

    // LoadModel with this registry's renderer, and the model's source noted
    // in m_sources when it loads.
    bool LoadObjectModel(CCharacterBase* object, std::u16string_view path, std::u16string_view name, uint64_t key);

    // Reads the clip at `path` into every model tagged `key` of every object
    // named `objectName`, and records `animationName` (a string constant that
    // lives for the whole run) in that model's name list — only when the clip
    // was added, so that names and clips stay aligned for switching by name —
    // and in the model's source. Always true.
    bool LoadAnimation(std::u16string_view path, const char16_t* animationName, std::u16string_view objectName,
                       uint64_t key);
    // Copies the loaded clips of every model of the named objects into their
    // render models. Always true.
    bool PrepareAnimations(std::u16string_view objectName);

    // Write into every render model of the first object with this name; false
    // when there is no such object.
    bool SetScale(std::u16string_view name, float x, float y, float z, float w);
    bool SetRotation(std::u16string_view name, float x, float y, float z);
    bool SetPosition(std::u16string_view name, float x, float y, float z);

    // A new scenery object that shares the model of "SAKU"; false when "SAKU"
    // does not exist.
    bool AddFenceInstance(std::u16string_view name);

    // Calls visit(CCharacterBase*) for every character, then every scenery object.
    template <class TVisit> void ForEachObject(TVisit&& visit) const {
        for (int32_t p = 1; p <= m_characters->m_count; ++p) visit(m_characters->ItemAt<CCharacterBase>(p));
        for (int32_t p = 1; p <= m_scenery->m_count; ++p) visit(m_scenery->ItemAt<CCharacterBase>(p));
    }

private:
    // Calls apply(CRenderModel&) on every render model of the first object
    // named `name`, if it has a current render model; false when there is no object.
    template <class TApply> bool ApplyToRenderModels(std::u16string_view name, TApply&& apply);
};
