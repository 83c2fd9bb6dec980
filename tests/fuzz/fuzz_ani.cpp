// Fuzz target: ReadAnimationFile on arbitrary bytes, into a model with a small
// palette. A clip is either refused (nothing added) or appended whole, and
// every track's bone belongs to the model.
#include "FuzzFile.h"
#include "assets/AnimationFileReader.h"

using namespace assets;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CFuzzFile file(data, size);
    CModelData model;
    model.m_modelId.Assign(u"model1");
    for (const char16_t* id : {u"root_id", u"arm_id"}) {
        CBone* bone = new CBone();
        bone->m_id.Assign(id);
        model.m_bones->AppendPointer(bone);
    }
    bool accepted = ReadAnimationFile(&model, file.Path());
    FUZZ_CHECK(model.m_animations->m_count == (accepted ? 1 : 0));
    if (!accepted) return 0;
    const CAnimation* clip = model.m_animations->PointerAt<CAnimation>(0);
    for (int64_t i = 0; i < clip->m_tracks->m_count; ++i) {
        const CAnimationTrack* track = clip->m_tracks->PointerAt<CAnimationTrack>(i);
        FUZZ_CHECK(track->m_bone == nullptr || track->m_bone == model.FindBoneById(track->m_target.View()));
    }
    return 0;
}
