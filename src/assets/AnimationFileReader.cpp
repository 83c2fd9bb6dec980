#include "assets/AnimationFileReader.h"

#include "assets/KeyLines.h"
#include "assets/RecordBudget.h"
#include "assets/TextValues.h"
#include "platform/base/fs.h"

namespace assets {


namespace {

constexpr CLineLimit KEY_TIME_LINE_LIMIT = LimitInCharacters(39999);
constexpr CLineLimit POSE_LINE_LIMIT = LimitInBytes(1023);

void ReadKeyTimes(CLineReader& lines, CAnimationTrack* track) {
    std::string_view line;
    if (!lines.ReadLine(line, KEY_TIME_LINE_LIMIT) || track == nullptr) return;
    AppendFloats(lines, line, track->m_keyTimes);
}

// The lines after POSE_MATRIX up to POSE_MATRIX_END (or the end of the file),
// one matrix per line.
void ReadPoseMatrices(CLineReader& lines, CAnimationTrack* track) {
    std::string_view line;
    while (lines.ReadLine(line, POSE_LINE_LIMIT)) {
        if (SplitKeyLine(line, OUTER_SEPARATORS).m_key == "POSE_MATRIX_END") return;
        if (track == nullptr) continue;
        float matrix[16] = {};
        ParseFloats(line, matrix, 16);
        if (!AppendCharged(lines, track->m_poseMatrices, matrix)) return;
    }
}

// TARGET_MODEL_ID: true when the first token of the next line is the model's
// identifier (a missing line reads as an empty identifier).
bool NamesModel(CLineReader& lines, const CModelData& model) {
    CText target{};
    ReadFirstTokenLine(lines, target);
    return target.Equals(model.m_modelId);
}

}  // namespace

bool ReadAnimationFile(CModelData* model, std::u16string_view fileName) {
    auto clip = std::make_unique<CAnimation>();
    std::unique_ptr<CAnimationTrack> track;  // the current track, between its BEGIN and END
    bool forThisModel = true;
    bool opened = ReadKeyedFile(fileName, [&](CLineReader& lines, const CKeyLine& keyLine) {
        std::string_view key = keyLine.m_key;
        if (key == "TARGET_MODEL_ID") {
            forThisModel = NamesModel(lines, *model);
        } else if (key == "ANIMATION_ID") {
            ReadFirstTokenLine(lines, clip->m_id);
        } else if (key == "ANIMATION_BEGIN") {
            track = NewRecord<CAnimationTrack>(lines);
        } else if (key == "TARGET") {
            if (!track) return true;
            AssignText(track->m_target, keyLine.m_value);
            track->m_bone = model->FindBoneById(track->m_target.View());
        } else if (key == "KEY_TIME") {
            ReadKeyTimes(lines, track.get());
        } else if (key == "POSE_MATRIX") {
            ReadPoseMatrices(lines, track.get());
        } else if (key == "ANIMATION_END") {
            // The track joins the clip and is closed: there is no current
            // track until the next ANIMATION_BEGIN, so TARGET, KEY_TIME and
            // POSE_MATRIX in between change nothing (their value lines are
            // still consumed) and a further ANIMATION_END adds nothing. Were
            // the appended track kept current, a second ANIMATION_END would
            // append the same track again (two entries owning one record, freed
            // twice with the clip), and later keys would change a track that the
            // clip already holds.
            if (track && AppendPointerCharged(lines, clip->m_tracks, track.get())) track.release();
            track.reset();
        }
        return forThisModel;
    });
    if (!opened || !forThisModel) return false;
    model->m_animations->AppendPointer(clip.release());
    return true;
}

}  // namespace assets
