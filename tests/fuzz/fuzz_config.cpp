// Fuzz target: config.ini, which players copy between machines and edit by
// hand. Any bytes load (the file opens), every float key ends finite, and
// what Save writes reads back as the same settings: the canonical text of
// the loaded record, written and loaded again, is that text once more.
#include "FuzzFile.h"
#include "app/CConfig.h"
#include "app/config_keys.h"

#include <cmath>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CFuzzFile file(data, size);
    CConfig config;
    FUZZ_CHECK(config.Load(file.NarrowPath()));
    for (const CConfigKey& key : ConfigKeys(config))
        if (key.m_kind == CConfigKey::Kind::Float) FUZZ_CHECK(std::isfinite(*key.m_float));

    // What Save writes, written plainly (Save's own write syncs the disk,
    // which would slow the fuzzer a hundredfold).
    const std::string text = config.Text();
    std::string copy = file.NarrowPath() + ".ini";
    std::ofstream(copy, std::ios::binary) << text;
    CConfig again;
    FUZZ_CHECK(again.Load(copy));
    std::remove(copy.c_str());
    FUZZ_CHECK(again.Text() == text);
    return 0;
}
