// The key table of config.ini: every key with its type and the field it
// fills, in the order Save writes them. Load compares each line's key with
// every entry.
#pragma once

#include "app/CConfig.h"

#include <vector>

struct CConfigKey {
    enum class Kind { String, Integer, Float };
    const char* m_name;
    Kind m_kind;
    CText* m_text;
    int32_t* m_integer;
    float* m_float;
};

std::vector<CConfigKey> ConfigKeys(CConfig& config);
