// Image references as COLLADA documents write them: URIs, relative to the
// document ("textures/skin%20tone.png") or absolute ("file:///home/a/b.png",
// "file://C:/art/b.png"). Internal to src/collada.
#pragma once

#include <string>
#include <string_view>

namespace collada {

// The file path an image's init_from names: a "file:" scheme and an empty
// authority removed, %XX escapes decoded (a malformed escape stays as
// written), '\' left for the platform layer, which treats it as a separator.
std::string DecodeImageUri(std::string_view uri);

}  // namespace collada
