// One glTF document as the import steps see it: the parsed model (tinygltf's
// Model, whose buffers hold the bytes of every buffer), the import's memory
// budget, its notices and what the steps hand on to later steps.
//
// Loading (GltfDocument.cpp) checks what tinygltf would take on trust before
// the library sees it: the .glb header and chunk lengths, the JSON's nesting
// depth and number of values (the library's parse recurses and allocates per
// value), and every file a URI names (inside the model's folder, a regular
// file, within the budget). The library reads files only through callbacks of
// this module and decodes no images: the bytes of an image are kept as they
// are, for the renderer to decode. The document keeps its copy of the file:
// the buffers in a .glb's BIN chunk are read from it, not from a copy the
// library makes (GlbEmbeddedBuffers.h).
//
// The budget is the model readers': READ_BUDGET_FLOOR bytes plus
// READ_BUDGET_PER_FILE_BYTE bytes per byte of input (the document and each
// external file it reads), charged for the library's copies and parse as well
// as for every record. Anything the steps find wrong stops the import by
// throwing CGltfStop (Stop), which the driver turns into the report.
//
// Internal to src/gltf; one thread per document.
#pragma once

#include "core/CText.h"
#include "core/Matrix.h"

#include <tiny_gltf.h>

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct CBone;
struct CGeometry;

namespace gltf {

class CGltfStop : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Stops the import with the reason.
[[noreturn]] void Stop(const std::string& what);

// A node's transform as the file gives it: translation, rotation (x, y, z, w)
// and scale, or a whole matrix (then m_hasMatrix, and TRS are identity).
struct CNodeTransform {
    float m_translation[3] = {0, 0, 0};
    float m_rotation[4] = {0, 0, 0, 1};
    float m_scale[3] = {1, 1, 1};
    bool m_hasMatrix = false;
    CMatrix m_matrix = matrix::Identity();  // row-vector form
};

// What the steps hand on to later steps, indexed by glTF index.
struct CGltfIndex {
    std::vector<CText> m_materialNames;        // per glTF material
    std::vector<int> m_materialTexCoord;       // per glTF material: the set its base colour texture reads
    CText m_defaultMaterialName{};             // for primitives without material; empty until needed
    std::vector<CNodeTransform> m_transforms;  // per node
    std::vector<CBone*> m_bones;               // per node: its bone, null for nodes outside the scene
    std::vector<CMatrix> m_worlds;             // per node: its world matrix at rest (row-vector form)
    std::vector<int> m_sceneNodes;             // the scene's nodes, parents before children
    std::unordered_set<int> m_animatedNodes;   // nodes some animation channel moves (with their descendants)
    std::vector<std::vector<int64_t>> m_skinSlots;  // per skin: the palette position of each joint
    std::unordered_map<const CBone*, int64_t> m_paletteSlots;
    std::unordered_set<const CBone*> m_skinBound;  // bones whose inverse bind matrix a skin gave
    std::unordered_set<const CGeometry*> m_zUpGeometries;  // geometries whose vertices the mesh step turned
};

class CGltfDocument {
public:
    // Reads and parses the file; false with the reason in `problem`.
    bool Load(std::u16string_view fileName, std::string& problem);

    const tinygltf::Model& Model() const { return m_model; }
    // The bytes of buffer `buffer` (a valid index of Model().buffers).
    std::span<const unsigned char> BufferBytes(int buffer) const;
    CGltfIndex& Index() { return m_index; }

    // Reserves `bytes` of the budget, or stops the import.
    void Charge(int64_t bytes);
    // The encoded bytes of image `image` when the file holds them (data: URI,
    // or an external file that was read); empty otherwise.
    const std::vector<unsigned char>& ImageBytes(int image) const;

    // Things the import left out or changed (each distinct text once).
    void Notice(const std::string& text);
    const std::vector<std::string>& Notices() const { return m_notices; }

    // Called by the file and image callbacks of the library (GltfDocument.cpp).
    bool FileExists(const std::string& path);
    bool ReadExternalFile(const std::string& path, std::vector<unsigned char>& out, std::string& error);
    bool IsAllowedPath(const std::string& path) const;
    void KeepImage(int image, const unsigned char* bytes, int size);

private:
    bool Parse(std::span<unsigned char> bytes, bool binary, std::string& problem);

    tinygltf::Model m_model;
    std::unique_ptr<unsigned char[]> m_file;  // the document's bytes as read
    std::span<const unsigned char> m_bin;      // a .glb's BIN chunk within them
    std::vector<int64_t> m_binBufferLengths;   // per buffer: its length in the BIN chunk, -1: the library's copy
    CGltfIndex m_index;
    std::vector<std::string> m_notices;
    std::unordered_map<int, std::vector<unsigned char>> m_images;
    std::string m_refusal;  // the first URI refused, for people
    std::string m_folder;  // the model's folder as tinygltf joins it ("." for the current one)
    int64_t m_budget = 0;
};

}  // namespace gltf
