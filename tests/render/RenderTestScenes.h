// Scene fixtures for the GPU tests and the frame benchmark: boxes and a
// ground plane made in code as CModelData, built into render models on a
// renderer, and a camera like the view's.
#pragma once

#include "RenderTestModels.h"
#include "render/CCamera.h"
#include "render/CRenderModel.h"
#include "render/CRenderer.h"
#include "render/DrawList.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace render_test {

struct CColor3 {
    float r, g, b;
};

inline CMaterial* AddMaterial(CModelData& model, const std::string& name, CColor3 diffuse, const std::string& texture) {
    CMaterial* material = new CMaterial{};
    material->m_name.Assign(Text(name));
    const float d[4] = {diffuse.r, diffuse.g, diffuse.b, 1.0f};
    std::memcpy(material->m_diffuse, d, sizeof d);
    std::memcpy(material->m_ambient, d, sizeof d);
    const float specular[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    std::memcpy(material->m_specular, specular, sizeof specular);
    if (!texture.empty()) {
        material->m_textureName.Assign(Text(name + "_TEX"));
        CTexture* record = new CTexture{};
        record->m_id.Assign(Text(name + "_TEX"));
        record->m_fileName.Assign(Text(texture));
        model.m_textures->AppendPointer(record);
    }
    model.m_materials->AppendPointer(material);
    return material;
}

// A box from (-hx, -hy, 0) to (hx, hy, 2 hz): four positions per face so that
// every face has its own normal, texture coordinates over each face. With
// skinned, every vertex follows palette bone 1 with weight 1 (bone 0 never skins).
inline std::unique_ptr<CModelData> MakeBox(const std::string& id, float hx, float hy, float hz, CColor3 color,
                                           const std::string& texture = "", bool skinned = false) {
    auto model = std::make_unique<CModelData>();
    model->m_modelId.Assign(Text(id));
    AddMaterial(*model, id + "_MAT", color, texture);
    // Faces: -x, +x, -y, +y, -z, +z; corners counter-clockwise seen from outside.
    const float n[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    const float x0 = -hx, x1 = hx, y0 = -hy, y1 = hy, z0 = 0, z1 = 2 * hz;
    const float p[6][4][3] = {
        {{x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}}, {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}},
        {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}, {{x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}},
        {{x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}}, {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}},
    };
    CGeometry* geometry = AddGeometry(*model, 24);
    std::vector<float> positions, normals;
    for (int f = 0; f < 6; ++f) {
        for (int c = 0; c < 4; ++c) positions.insert(positions.end(), p[f][c], p[f][c] + 3);
        normals.insert(normals.end(), n[f], n[f] + 3);
    }
    auto source = [&](const std::string& sourceId, int tuple, const std::vector<float>& values) {
        CFloatArray* array = new CFloatArray();
        array->m_id.Assign(Text(sourceId));
        array->m_values->Destroy();
        array->m_values = CArray::Create(tuple * sizeof(float));
        array->m_values->AppendRange(values.data(), static_cast<int64_t>(values.size()) / tuple);
        geometry->m_floatArrays->AppendPointer(array);
    };
    source("POS", 3, positions);
    source("NRM", 3, normals);
    source("UV", 2, {0, 0, 1, 0, 1, 1, 0, 1});
    CPolygonData* polygons = AddPolygons(*geometry, id + "_MAT", "POS", "NRM");
    AddTexcoordSource(*polygons, "UV");
    for (int f = 0; f < 6; ++f)
        for (int corner : {0, 1, 2, 0, 2, 3}) {
            polygons->m_vertexIndices->AppendValue(static_cast<int32_t>(f * 4 + corner));
            polygons->m_normalIndices->AppendValue(static_cast<int32_t>(f));
            polygons->m_texcoordIndices->AppendValue(static_cast<int32_t>(corner));
        }
    if (skinned) {
        AddBone(*model, "ROOT", nullptr);
        AddBone(*model, "BODY", model->m_bones->PointerAt<CBone>(0));
        geometry->m_weightCount = 24;
        geometry->m_weights = new CBoneWeight[24 * BONE_PAIRS_PER_ROW]{};
        for (int v = 0; v < 24; ++v) geometry->m_weights[v * BONE_PAIRS_PER_ROW] = CBoneWeight{1.0f, 1.0f};
    }
    return model;
}

// A flat square of side 2 x half at height 0, facing up.
inline std::unique_ptr<CModelData> MakeGround(float half, CColor3 color, const std::string& texture = "") {
    auto model = std::make_unique<CModelData>();
    model->m_modelId.Assign(Text("GROUND"));
    AddMaterial(*model, "GROUND_MAT", color, texture);
    CGeometry* geometry = AddGeometry(*model, 4);
    AddSource(*geometry, "POS", 3, {-half, -half, 0, half, -half, 0, half, half, 0, -half, half, 0});
    AddSource(*geometry, "NRM", 3, {0, 0, 1});
    AddSource(*geometry, "UV", 2, {0, 0, half, 0, half, half, 0, half});
    CPolygonData* polygons = AddPolygons(*geometry, "GROUND_MAT", "POS", "NRM");
    AddTexcoordSource(*polygons, "UV");
    for (int corner : {0, 1, 2, 0, 2, 3}) {
        polygons->m_vertexIndices->AppendValue(static_cast<int32_t>(corner));
        polygons->m_normalIndices->AppendValue(0);
        polygons->m_texcoordIndices->AppendValue(static_cast<int32_t>(corner));
    }
    return model;
}

// A render model of `model` on the renderer's GPU, placed at (x, y, 0).
inline std::unique_ptr<CRenderModel> Place(CRenderer& renderer, const CModelData& model, float x, float y) {
    auto render = std::make_unique<CRenderModel>();
    render->Build(&model);
    render->BuildGpu(renderer, &model);
    render->m_position[0] = x;
    render->m_position[1] = y;
    render->UpdatePose();
    return render;
}

// The view's camera (CCamera::GameView at 1920 x 1080), at eye looking at target.
inline CCamera MakeViewCamera(const float eye[3], const float target[3]) {
    CCamera cam = CCamera::GameView(1920, 1080);
    std::memcpy(cam.m_eye, eye, 3 * sizeof(float));
    std::memcpy(cam.m_target, target, 3 * sizeof(float));
    return cam;
}

// One frame through the renderer's frame seam: the models into a draw list
// (the shadow pass draws the characters and the scenery, the main pass the
// scenery then the characters), the camera's frame view.
inline void RenderFrame(CRenderer& renderer, const CCamera& cam, const std::vector<CRenderModel*>& scenery,
                        const std::vector<CRenderModel*>& characters) {
    CDrawList draws;
    for (const CRenderModel* model : scenery) draws.Add(CDrawList::Layer::Scenery, *model);
    for (const CRenderModel* model : characters) draws.Add(CDrawList::Layer::Characters, *model);
    renderer.RenderFrame(cam.FrameView(), draws);
}

// Writes a 24-bit BMP of width x height whose colour comes from pixel(x, y)
// (0xRRGGBB, y from the top); with alpha a 32-bit one, pixel giving
// 0xAARRGGBB. False when the file cannot be written.
template <class TPixel> bool WriteBmp(const std::string& path, int width, int height, TPixel pixel, bool alpha = false) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const int bytesPerPixel = alpha ? 4 : 3;
    int rowBytes = (width * bytesPerPixel + 3) / 4 * 4;
    uint32_t dataBytes = static_cast<uint32_t>(rowBytes * height);
    uint8_t header[54] = {'B', 'M'};
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) header[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(2, 54 + dataBytes);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    header[26] = 1;
    header[28] = static_cast<uint8_t>(bytesPerPixel * 8);
    put32(34, dataBytes);
    std::fwrite(header, 1, sizeof header, file);
    std::vector<uint8_t> row(static_cast<std::size_t>(rowBytes), 0);
    for (int y = height - 1; y >= 0; --y) {  // bottom row first
        for (int x = 0; x < width; ++x) {
            uint32_t c = pixel(x, y);
            for (int i = 0; i < bytesPerPixel; ++i) row[x * bytesPerPixel + i] = static_cast<uint8_t>(c >> (8 * i));
        }
        std::fwrite(row.data(), 1, row.size(), file);
    }
    return std::fclose(file) == 0;
}

}  // namespace render_test
