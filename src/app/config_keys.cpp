/*
 * Builds the table that ties each config.ini key name to the CConfig field holding its value. Each
 * entry carries a kind and a pointer into the given config, so the table is only good while that
 * config lives. Colours go in as four integer keys each, through AddColor.
 */
#include "app/config_keys.h"

namespace {

// Only the pointer matching the kind is set; the other two stay null.
CConfigKey Text(const char* name, CText& field) { return {name, CConfigKey::Kind::String, &field, nullptr, nullptr}; }
CConfigKey Integer(const char* name, int32_t& field) { return {name, CConfigKey::Kind::Integer, nullptr, &field, nullptr}; }
CConfigKey Float(const char* name, float& field) { return {name, CConfigKey::Kind::Float, nullptr, nullptr, &field}; }

// The four keys <prefix>A, <prefix>R, <prefix>G, <prefix>B of one colour.
void AddColor(std::vector<CConfigKey>& keys, const char* const names[4], int32_t color[4]) {
    // Name i binds element i, so each name array must list A, R, G, B in the same order as the
    // colour array holds them.
    for (int i = 0; i < 4; ++i) keys.push_back(Integer(names[i], color[i]));
}

}  // namespace

std::vector<CConfigKey> ConfigKeys(CConfig& config) {
    static const char* const bk[4] = {"BKColorA", "BKColorR", "BKColorG", "BKColorB"};
    static const char* const text[4] = {"TextColorA", "TextColorR", "TextColorG", "TextColorB"};
    static const char* const bar[4] = {"BarColorA", "BarColorR", "BarColorG", "BarColorB"};
    static const char* const viewer[4] = {"ViewerBKColorA", "ViewerBKColorR", "ViewerBKColorG", "ViewerBKColorB"};
    static const char* const menuBk[4] = {"MenuBKColorA", "MenuBKColorR", "MenuBKColorG", "MenuBKColorB"};
    static const char* const menuText[4] = {"MenuTextColorA", "MenuTextColorR", "MenuTextColorG",
                                            "MenuTextColorB"};
    std::vector<CConfigKey> keys;
    // Five text keys, six colours of four keys each and five floats make 34 entries, the exact
    // count.
    keys.reserve(34);
    keys.push_back(Text("ModelPath", config.m_modelPath));
    keys.push_back(Text("ExtModel", config.m_extModel));
    keys.push_back(Text("ExtAnim", config.m_extAnim));
    keys.push_back(Text("ExtCdr", config.m_extCdr));
    keys.push_back(Text("ExtDae", config.m_extDae));
    AddColor(keys, bk, config.m_bkColor);
    AddColor(keys, text, config.m_textColor);
    AddColor(keys, bar, config.m_barColor);
    AddColor(keys, viewer, config.m_viewerBkColor);
    AddColor(keys, menuBk, config.m_menuBkColor);
    AddColor(keys, menuText, config.m_menuTextColor);
    keys.push_back(Float("LightPosX", config.m_lightPos[0]));
    keys.push_back(Float("LightPosY", config.m_lightPos[1]));
    keys.push_back(Float("LightPosZ", config.m_lightPos[2]));
    keys.push_back(Float("RotationX", config.m_rotationX));
    keys.push_back(Float("RotationZ", config.m_rotationZ));
    return keys;
}
