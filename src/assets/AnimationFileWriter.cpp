/*
 * Writes one clip as a .ani file. The model id comes first, then the clip id, then a BEGIN..END
 * block for each non-null track, holding its target, key times and pose matrices. All of it goes
 * through one CFormatWriter, which collects the text and saves it to the file only at the end.
 */
#include "assets/AnimationFileWriter.h"

namespace assets {
namespace {

// KEY_TIME lines of at most KEY_TIME_LINE_CHARACTERS characters each.
void WriteKeyTimes(CFormatWriter& out, const CArray* times) {
    std::string line;
    std::string number;
    auto flush = [&] {
        out.Key("KEY_TIME");
        out.Text().append(line);
        out.Text().push_back('\n');
        line.clear();
    };
    for (int64_t i = 0; i < times->m_count; ++i) {
        number.clear();
        CFormatWriter::AppendFloat(number, *times->GetAs<float>(i));
        // A number starts a new line only when the current line already has numbers, so a number
        // that is longer than the limit alone still gets a line of its own and no KEY_TIME line is
        // ever empty. The 1 counts the separating space.
        if (!line.empty() && static_cast<int64_t>(line.size() + 1 + number.size()) > KEY_TIME_LINE_CHARACTERS) flush();
        if (!line.empty()) line.push_back(' ');
        line.append(number);
    }
    if (!line.empty()) flush();
}

void WriteTrack(CFormatWriter& out, const CAnimationTrack& track) {
    out.Key("ANIMATION_BEGIN");
    out.KeyName("TARGET", track.m_target, "bone id");
    WriteKeyTimes(out, track.m_keyTimes);
    out.Key("POSE_MATRIX");
    for (int64_t i = 0; i < track.m_poseMatrices->m_count; ++i) out.FloatLine(track.m_poseMatrices->GetAs<float>(i), 16);
    out.Key("POSE_MATRIX_END");
    out.Key("ANIMATION_END");
}

}  // namespace

bool WriteAnimationFile(const CModelData& model, const CAnimation& clip, std::u16string_view fileName,
                        CWriteNotes* notes) {
    CFormatWriter out(notes);
    if (!model.m_modelId.IsEmpty()) {
        out.Key("TARGET_MODEL_ID");
        out.NameLine(model.m_modelId, "model id");
    }
    out.Key("ANIMATION_ID");
    out.NameLine(clip.m_id, "clip id");
    for (int64_t i = 0; i < clip.m_tracks->m_count; ++i)
        if (const CAnimationTrack* track = clip.m_tracks->PointerAt<CAnimationTrack>(i)) WriteTrack(out, *track);
    return out.Save(fileName);
}

}  // namespace assets
