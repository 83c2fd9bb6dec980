// The game's content in one place: the registry names of the scene objects,
// the names of the clips the characters switch between, and every file the
// program reads at run time — the models with their clips, the sounds and the
// title-bar button pictures.
//
// The scene script and the application load these files; the content
// generator (tools/assetgen) writes exactly these, so a renamed or added file
// changes here and nowhere else. Paths are relative to the start directory.
// Names are exact and case-sensitive. Header only: the generator reads it
// without linking the game.
#pragma once

#include <span>

namespace content {

// Registry names of the scene objects.
inline constexpr char16_t PLAYER[] = u"MABU1";
inline constexpr char16_t ENEMY[] = u"DEZUV";
inline constexpr char16_t STICK[] = u"STICK";
inline constexpr char16_t FIELD[] = u"FIELD";
inline constexpr char16_t HUT[] = u"KOYA";
inline constexpr char16_t FENCE[] = u"SAKU";  // its instances are "SAKU1" … "SAKU17"
inline constexpr int FENCE_INSTANCES = 17;

// Clip names. The player and the stick share STOP, WALK and ATTACK, so the
// stick follows the player's moves; the enemy walks, is knocked DOWN, lies
// (DOWNDOWN) and gets UP again.
inline constexpr char16_t CLIP_STOP[] = u"STOP";
inline constexpr char16_t CLIP_WALK[] = u"WALK";
inline constexpr char16_t CLIP_ATTACK[] = u"ATTACK";
inline constexpr char16_t CLIP_UP[] = u"UP";
inline constexpr char16_t CLIP_DOWN[] = u"DOWN";
inline constexpr char16_t CLIP_DOWNDOWN[] = u"DOWNDOWN";

// A clip file and the name the clip is known by once loaded.
struct CClipFile {
    const char16_t* m_clip;
    const char16_t* m_path;
};

// A model file with the clips that are made for its skeleton, in load order.
// Its collider file lies beside it, named after it (".cdr").
struct CModelFile {
    const char16_t* m_path;
    std::span<const CClipFile> m_clips;
};

inline constexpr CClipFile PLAYER_CLIPS[] = {
    {CLIP_STOP, u"./model/mabu_stop.ani"},
    {CLIP_WALK, u"./model/mabu_walk.ani"},
    {CLIP_ATTACK, u"./model/mabu_attack.ani"},
};
inline constexpr CClipFile STICK_CLIPS[] = {
    {CLIP_STOP, u"./model/mabu_stick_stop.ani"},
    {CLIP_WALK, u"./model/mabu_stick_walk.ani"},
    {CLIP_ATTACK, u"./model/mabu_stick_attack.ani"},
};
// The standing enemy's clips, then the knocked-down model's.
inline constexpr CClipFile ENEMY_CLIPS[] = {
    {CLIP_STOP, u"./model/dezuv_stand.ani"},
    {CLIP_WALK, u"./model/dezuv_walk.ani"},
    {CLIP_UP, u"./model/dezuv_down_up.ani"},
};
inline constexpr CClipFile ENEMY_DOWN_CLIPS[] = {
    {CLIP_DOWN, u"./model/dezuv_down.ani"},
    {CLIP_DOWNDOWN, u"./model/dezuv_down_down.ani"},
};

inline constexpr CModelFile PLAYER_MODEL{u"./model/mabu.mdl", PLAYER_CLIPS};
inline constexpr CModelFile STICK_MODEL{u"./model/mabu_stick.mdl", STICK_CLIPS};
inline constexpr CModelFile ENEMY_MODEL{u"./model/dezuv_normal.mdl", ENEMY_CLIPS};            // key 0
inline constexpr CModelFile ENEMY_DOWN_MODEL{u"./model/dezuv_down.mdl", ENEMY_DOWN_CLIPS};   // key 1
inline constexpr CModelFile FIELD_MODEL{u"./model/jimen.mdl", {}};
inline constexpr CModelFile HUT_MODEL{u"./model/koya.mdl", {}};
inline constexpr CModelFile FENCE_MODEL{u"./model/saku.mdl", {}};

// Every model file of the game.
inline constexpr const CModelFile* MODEL_FILES[] = {
    &PLAYER_MODEL, &STICK_MODEL, &ENEMY_MODEL, &ENEMY_DOWN_MODEL, &FIELD_MODEL, &HUT_MODEL, &FENCE_MODEL,
};

// The sounds, loaded under the ids of audio/SoundIds.h.
inline constexpr char16_t MUSIC_FILE[] = u"sound/ukiukilalala.mp3";
inline constexpr char16_t ATTACK_SOUND_FILE[] = u"sound/SE1.mp3";
inline constexpr char16_t KNOCKDOWN_SOUND_FILE[] = u"sound/SE2.mp3";

// A title-bar button's two pictures.
struct CButtonPictures {
    const char16_t* m_normal;
    const char16_t* m_pressed;
};
inline constexpr CButtonPictures CLOSE_BUTTON{u"./pict/ButtonClose.png", u"./pict/ButtonCloseDown.png"};
inline constexpr CButtonPictures MAXIMIZE_BUTTON{u"./pict/ButtonSize.png", u"./pict/ButtonSizeDown.png"};
inline constexpr CButtonPictures MINIMIZE_BUTTON{u"./pict/ButtonMin.png", u"./pict/ButtonMinDown.png"};

}  // namespace content
