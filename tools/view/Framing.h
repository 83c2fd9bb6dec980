// Framing a posed model for the preview: its bounds as the vertex shaders
// place it, the placement that puts it at the origin within the renderer's
// depth range, and a camera from which the whole model fits the picture.
#pragma once

class CCamera;
class CRenderModel;

namespace view {

struct CBounds {
    float m_centre[3] = {0, 0, 0};
    float m_radius = 0;  // of the sphere around m_centre that holds every vertex
    bool m_empty = true;
};

// The bounding sphere of every vertex of the posed model: through the mesh's
// bind-shape matrix, skinned with the palette by the shaders' rule, then
// through the model's world matrix. Vertices that come out non-finite are
// left out.
CBounds MeasurePosedModel(const CRenderModel& model);

// The uniform scale that brings a model of this radius into the range the
// renderer shows well (near plane 1, far plane 50, the light's shadow about
// 10 units around the origin): 1 when it already fits.
float FittingScale(float radius);

// The game's camera settings, with the eye on a fixed direction (front left,
// above) looking at the origin, at the distance at which a sphere of `radius`
// around the origin fills the part of the 1920 x 1080 frame that is kept
// (cropWidth x cropHeight pixels, centred).
void AimCamera(CCamera* camera, float radius, float cropWidth, float cropHeight);

}  // namespace view
