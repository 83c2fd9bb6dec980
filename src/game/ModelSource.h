// CModelSource: what one model triple of a scene object was loaded from —
// the model file and, in load order, the clips read into it — so that the
// triple can be loaded again when one of its files changes (hot reload).
// The registry records one per LoadObjectModel and adds the clips that
// LoadAnimation reads into that model. Paths are as the scene gave them,
// relative to the start directory.
//
// Threads: recorded on the start-up thread; read under the view's scene lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CCharacterBase;

struct CClipSource {
    std::u16string m_path;
    const char16_t* m_name;  // the scene's string constant, alive for the whole run
};

struct CModelSource {
    CCharacterBase* m_object = nullptr;
    uint64_t m_key = 0;
    std::u16string m_modelPath;
    std::vector<CClipSource> m_clips;
};
