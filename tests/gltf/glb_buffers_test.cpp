// The cut of a .glb's embedded buffer lengths before tinygltf parses the
// JSON: only buffers the walk is sure of are cut, the text keeps its length
// and stays the same JSON otherwise, and anything unclear leaves it untouched.
#include "gltf/GlbEmbeddedBuffers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each case gives a JSON text, the lengths the walk should return and the text it should leave.
// The result has one entry per top-level buffer: -1 for a buffer with a uri, which is left alone,
// and the old length for an embedded one that is cut.
TEST(GlbEmbeddedBuffers, CutsOnlyWhatTheWalkIsSureOf) {
    struct Case {
        const char* name;
        std::string json;
        std::vector<int64_t> cut;  // empty: the text stays as it was
        std::string after;
    };
    // A cut writes "1" and pads with spaces so the text keeps its length, as "44" becomes "1 ".
    const Case cases[] = {
        {"one embedded buffer", R"({"asset":{},"buffers":[{"byteLength":44}]})", {44}, R"({"asset":{},"buffers":[{"byteLength":1 }]})"},
        {"spaces and other members", "{ \"buffers\" : [ { \"name\" : \"b}\\\"\" , \"byteLength\" : 40 } ] }", {40},
         "{ \"buffers\" : [ { \"name\" : \"b}\\\"\" , \"byteLength\" : 1  } ] }"},
        {"external and embedded", R"({"buffers":[{"uri":"a.bin","byteLength":8},{"byteLength":12}]})", {-1, 12},
         R"({"buffers":[{"uri":"a.bin","byteLength":8},{"byteLength":1 }]})"},
        {"buffers only at the top", R"({"extras":{"buffers":[{"byteLength":20}]},"buffers":[{"byteLength":30}]})", {30},
         R"({"extras":{"buffers":[{"byteLength":20}]},"buffers":[{"byteLength":1 }]})"},
        {"a string ending in an escaped backslash", R"({"buffers":[{"name":"a\\","byteLength":44}]})", {44},
         R"({"buffers":[{"name":"a\\","byteLength":1 }]})"},
        {"cut off after an escape", R"({"buffers":[{"name":"a\)", {}, ""},
        {"a key with escapes", R"({"buffers":[{"byte\u004cength":44}]})", {}, ""},
        {"buffers under an escaped key", R"({"buff\u0065rs":[{"byteLength":44}]})", {}, ""},
        {"the length twice", R"({"buffers":[{"byteLength":44,"byteLength":4}]})", {}, ""},
        {"buffers twice", R"({"buffers":[{"byteLength":44}],"buffers":[{"byteLength":4}]})", {}, ""},
        {"an image in a buffer view", R"({"buffers":[{"byteLength":44}],"images":[{"bufferView":0}]})", {}, ""},
        {"an image by URI", R"({"buffers":[{"byteLength":44}],"images":[{"uri":"a.png"}]})", {44},
         R"({"buffers":[{"byteLength":1 }],"images":[{"uri":"a.png"}]})"},
        {"longer than the BIN chunk", R"({"buffers":[{"byteLength":48}]})", {}, ""},
        {"not plain digits", R"({"buffers":[{"byteLength":4.4e1}]})", {}, ""},
        {"a leading zero", R"({"buffers":[{"byteLength":044}]})", {}, ""},
        {"zero", R"({"buffers":[{"byteLength":0}]})", {}, ""},
        {"cut off", R"({"buffers":[{"byteLength":44)", {}, ""},
        {"a string cut off", R"({"buffers":[{"name":"ab)", {}, ""},
        {"not an object", R"([{"buffers":[{"byteLength":44}]}])", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.json;
        // The 44 passed is the BIN chunk's length, which is why a byteLength of 48 is refused. An
        // empty result means the walk cut nothing, as for zero, leading zeros, escaped keys,
        // duplicates, or an image read through a buffer view.
        EXPECT_EQ(gltf::CutEmbeddedBufferLengths(text.data(), text.size(), 44), c.cut);
        // Refused cases leave after empty, and it is never read, because the expectation falls
        // back to the untouched json.
        EXPECT_EQ(text, c.cut.empty() ? c.json : c.after);
    }
}

}  // namespace
