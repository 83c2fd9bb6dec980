// The buffers of a .glb that live in its BIN chunk, read where they are.
//
// tinygltf copies the BIN chunk into each buffer without a URI, a copy of
// most of the file that the import already holds. Before the library sees the
// JSON, CutEmbeddedBufferLengths gives each such buffer a byteLength of 1 in
// the text (the same number of characters, so the JSON stays as it was
// otherwise): the library copies one byte, and the import reads the buffer
// from its own copy of the file with the length the file gave.
//
// The walk is only as much JSON as it needs (the top level, the buffers and
// the images). Whatever it does not understand for certain (a key written
// with escapes, a key twice, a length that is not plain digits, an image in a
// buffer view, whose bytes the library hands on from its copy) leaves the
// text untouched, and the library copies as it always does.
//
// Internal to src/gltf.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gltf {

// Per buffer of the document, in order: the byteLength the file gave for a
// buffer whose length was cut, -1 for one left as it was. Empty when nothing
// was cut. Lengths beyond `binLength` are left for the library to refuse.
std::vector<int64_t> CutEmbeddedBufferLengths(char* json, size_t length, uint64_t binLength);

}  // namespace gltf
