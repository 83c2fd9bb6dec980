// CRenderer's size: the targets follow the view's pixels by the render-size
// policy and, on a CPU device, the resolution controller's scale; a change
// of targets keeps the picture finished before it for TakePicture.
#include "render/CRenderer.h"

void CRenderer::SetViewSize(std::int32_t width, std::int32_t height) {
    m_viewWidth = width;
    m_viewHeight = height;
}

void CRenderer::HoldRenderScale(int percent) {
    if (percent < render_size::MIN_SCALE || percent > render_size::MAX_SCALE) return;
    m_heldScale = percent;
    m_resolution.Reset(percent);
}

int CRenderer::CurrentScale() const { return m_heldScale != 0 ? m_heldScale : m_resolution.Scale(); }

// Between frames: another drawn size when the view or the scale asks for it;
// new targets when the view's size changed or the scale went down. A view with no pixels
// (minimised) keeps the targets it has.
void CRenderer::FollowView() {
    if (!m_followView || !HasDevice() || m_inFrame) return;
    const int scale = CurrentScale();
    CRenderSizes sizes = ChooseRenderSizes(m_viewWidth, m_viewHeight, Kind(), scale);
    if (sizes.IsEmpty()) return;
    sizes.m_compactFormats = m_sizes.m_compactFormats;
    if (sizes == m_sizes) {
        m_targetScale = scale;
        return;
    }
    if (!sizes.GrowsWithin(m_sizes)) HoldFinishedPicture();  // before the new targets replace it
    if (SetRenderSizes(sizes)) m_targetScale = scale;
}

void CRenderer::HoldFinishedPicture() {
    if (!m_pictureReady) return;
    CopyPicture(m_heldPicture);
    m_heldPictureReady = true;
    m_heldFrame = m_pictureFrame;
}
