/*
 * Writes a CModelData as .mdl text through a CFormatWriter in a fixed order: model id and collider
 * path, materials, textures, geometries with their polygon data and weights, the palette's names,
 * then the bone trees. Null records are skipped, and empty optional names are left out. What the
 * format cannot carry is reported with Note rather than stopping the write. That covers a bone
 * reached a second time and a palette bone outside the trees whose fields would be lost, since the
 * palette line holds names only. The keys written are those ReadModelFile dispatches on.
 */
#include "assets/ModelFileWriter.h"

#include "assets/VertexDataWriter.h"

#include <cstring>
#include <unordered_set>
#include <vector>

namespace assets {
namespace {

void WriteColor(CFormatWriter& out, std::string_view key, const float* color) {
    // The key comes first, with the four floats following it, the layout ReadFloatLine reads back.
    out.Key(key);
    out.FloatLine(color, 4);
}

void WriteMaterial(CFormatWriter& out, const CMaterial& material) {
    out.Key("MATERIAL_BEGIN");
    out.KeyName("MATERIAL_NAME", material.m_name, "material name");
    // TEXTURE_NAME is left out when empty; all four colours are always written.
    if (!material.m_textureName.IsEmpty()) out.KeyName("TEXTURE_NAME", material.m_textureName, "texture id");
    WriteColor(out, "DIFFUSE", material.m_diffuse);
    WriteColor(out, "AMBIENT", material.m_ambient);
    WriteColor(out, "SPECULAR", material.m_specular);
    WriteColor(out, "EMMITION", material.m_emission);
    out.Key("MATERIAL_END");
}

void WriteTexture(CFormatWriter& out, const CTexture& texture) {
    out.Key("TEXTURE_BEGIN");
    out.KeyName("TEXTURE_ID", texture.m_id, "texture id");
    out.KeyName("TEXTURE_NAME", texture.m_fileName, "texture file name");
    out.Key("TEXTURE_END");
}

void WriteOptionalName(CFormatWriter& out, std::string_view key, const CText& name, std::string_view what) {
    if (!name.IsEmpty()) out.KeyName(key, name, what);
}

void WritePolygons(CFormatWriter& out, const CPolygonData& polygons) {
    out.Key("POLYGON_DATA_BEGIN");
    WriteOptionalName(out, "MATERIAL_ID", polygons.m_materialId, "material name");
    WriteOptionalName(out, "VERTEX_ID", polygons.m_vertexSourceId, "float array id");
    WriteOptionalName(out, "NORMAL_ID", polygons.m_normalSourceId, "float array id");
    WriteOptionalName(out, "COLOR_ID", polygons.m_colorSourceId, "float array id");
    WriteIndexLine(out, "VERTEX_INDEX_COUNT", polygons.m_vertexIndices);
    WriteIndexLine(out, "NORMAL_INDEX_COUNT", polygons.m_normalIndices);
    WriteIndexLine(out, "COLOR_INDEX_COUNT", polygons.m_colorIndices);
    WriteIndexLine(out, "TEX_INDEX_COUNT", polygons.m_texcoordIndices);
    std::vector<const CText*> ids;
    // The ids are gathered in source order and written as one list under the texture-id line
    // length.
    for (int64_t i = 0; i < polygons.TexcoordSourceCount(); ++i) ids.push_back(polygons.TexcoordSourceId(i));
    out.NameListLines("TEX_ID_COUNT", true, ids, TEX_ID_LINE_CHARACTERS, "texture-coordinate source id");
    out.Key("POLYGON_DATA_END");
}

void WriteGeometry(CFormatWriter& out, const CGeometry& geometry) {
    out.Key("GEOMETRY_BEGIN");
    // Order within the block: head first, then each non-null polygon data block, then the weights.
    WriteGeometryHead(out, geometry.m_id, geometry.m_vertexCount, geometry.m_bindShapeMatrix, geometry.m_floatArrays);
    for (int64_t i = 0; i < geometry.m_polygons->m_count; ++i)
        if (const CPolygonData* polygons = geometry.m_polygons->PointerAt<CPolygonData>(i)) WritePolygons(out, *polygons);
    WriteWeights(out, geometry.m_weights, geometry.m_weightCount);
    out.Key("GEOMETRY_END");
}

void WriteBoneBlock(CFormatWriter& out, const CBone& bone, int64_t childCount) {
    out.KeyName("BONE_NAME", bone.m_name, "bone name");
    out.KeyName("BONE_ID", bone.m_id, "bone id");
    out.KeyInt("BONE_TYPE", bone.m_type);
    out.Key("INV_BIND_MATRIX");
    out.FloatLine(bone.m_invBindMatrix, 16);
    out.Key("JOINT_MATRIX");
    out.FloatLine(bone.m_jointMatrix, 16);
    // childCount is the number of children claimed for this place, which can be fewer than the
    // bone's children, so it matches the blocks written under it.
    out.KeyInt("CHILD_COUNT", childCount);
}

bool HasOwnFields(const CBone& bone) {
    CBone plain;
    // Compares everything but the name with a default-constructed CBone, byte by byte for the
    // matrices; true means the palette line alone would lose something.
    return !bone.m_id.IsEmpty() || bone.m_type != 0 ||
           std::memcmp(bone.m_jointMatrix, plain.m_jointMatrix, sizeof plain.m_jointMatrix) != 0 ||
           std::memcmp(bone.m_invBindMatrix, plain.m_invBindMatrix, sizeof plain.m_invBindMatrix) != 0;
}

// The bone trees, depth-first, each bone with the children written under it.
// A bone is written at the first place the walk reaches it, so the file always
// describes trees; the walk is iterative since trees can be deep.
class CBoneTreeWriter {
public:
    CBoneTreeWriter(CFormatWriter& out, const CModelData& model) : m_out(out), m_model(model) {}

    void Write() {
        // Roots are written in order, each after a BONE key; a root already written elsewhere is
        // skipped with a note.
        for (int64_t i = 0; i < m_model.m_boneRoots->m_count; ++i) {
            const CBone* root = m_model.m_boneRoots->PointerAt<CBone>(i);
            if (root == nullptr || !Claim(root)) continue;
            m_out.Key("BONE");
            WriteTree(root);
        }
        NoteUnplacedPaletteBones();
    }

private:
    bool Claim(const CBone* bone) {
        // The first reach wins; every later one is noted and refused, which also keeps a loop
        // among children from being followed again.
        if (m_written.insert(bone).second) return true;
        m_out.Note("bone \"" + CFormatWriter::Printable(bone->m_name) + "\" is reached twice in the tree; written at its first place");
        return false;
    }

    void WriteTree(const CBone* root) {
        std::vector<const CBone*> pending{root};
        while (!pending.empty()) {
            const CBone* bone = pending.back();
            pending.pop_back();
            // Children are claimed while their parent is written, so CHILD_COUNT and the blocks
            // that follow agree even when a child also appears elsewhere.
            std::vector<const CBone*> children;
            for (int64_t i = 0; i < bone->m_children->m_count; ++i) {
                const CBone* child = bone->m_children->PointerAt<CBone>(i);
                if (child != nullptr && Claim(child)) children.push_back(child);
            }
            WriteBoneBlock(m_out, *bone, static_cast<int64_t>(children.size()));
            // Pushed in reverse so the first child is popped first, giving pre-order: A with
            // children B and C, and B with child D, writes A(2), B(1), D(0), C(0).
            pending.insert(pending.end(), children.rbegin(), children.rend());
        }
    }

    void NoteUnplacedPaletteBones() {
        for (int64_t i = 0; i < m_model.m_bones->m_count; ++i) {
            const CBone* bone = m_model.m_bones->PointerAt<CBone>(i);
            // Palette bones that carry only a name lose nothing and get no note.
            if (bone != nullptr && !m_written.contains(bone) && HasOwnFields(*bone))
                m_out.Note("palette bone " + std::to_string(i) +
                           " is not in the bone tree: only its name is written, its id, type and matrices are lost");
        }
    }

    CFormatWriter& m_out;
    const CModelData& m_model;
    std::unordered_set<const CBone*> m_written;
};

template <class T, class TWrite> void WriteAll(CFormatWriter& out, const CArray* records, TWrite write) {
    // Null entries are skipped.
    for (int64_t i = 0; i < records->m_count; ++i)
        if (const T* record = records->PointerAt<T>(i)) write(out, *record);
}

}  // namespace

bool WriteModelFile(const CModelData& model, std::u16string_view fileName, CWriteNotes* notes) {
    CFormatWriter out(notes);
    // An empty model id or collider path is left out entirely.
    if (!model.m_modelId.IsEmpty()) {
        out.Key("MODEL_ID");
        out.NameLine(model.m_modelId, "model id");
    }
    if (!model.m_colliderFilePath.IsEmpty()) {
        out.Key("COLLIDER_FILE_PATH");
        out.NameLine(model.m_colliderFilePath, "collider file path");
    }
    WriteAll<CMaterial>(out, model.m_materials, WriteMaterial);
    WriteAll<CTexture>(out, model.m_textures, WriteTexture);
    WriteAll<CGeometry>(out, model.m_geometries, WriteGeometry);

    std::vector<const CText*> paletteNames;
    for (int64_t i = 0; i < model.m_bones->m_count; ++i)
        if (const CBone* bone = model.m_bones->PointerAt<CBone>(i)) paletteNames.push_back(&bone->m_name);
    // The palette names go before the trees, and only non-null bones are listed.
    out.NameListLines("BONE_ARRAY", false, paletteNames, BONE_ARRAY_LINE_CHARACTERS, "bone name");
    CBoneTreeWriter(out, model).Write();
    // fileName is used only here, after all blocks have been given to the writer.
    return out.Save(fileName);
}

}  // namespace assets
