// platform::gdi upscaling: a picture drawn below the view's size (the 3D
// view at a render scale under 100 %) brought to the view's size with its
// edges kept sharp.
//
// Plain bilinear filtering spreads every edge over a whole source pixel of
// the target, so at 50 % a roof line or an ink outline blurs over two view
// pixels. This filter scales rows, then columns, each a blend of two source
// pixels: bilinear where the two are alike (smooth shading); where they
// differ strongly (an edge) the blend is narrowed towards the nearer one,
// and a light sharpen pushes the blend away from the pair's mean. Flat
// colour stays exactly flat, and a picture of the target's size is copied
// as it is.
#pragma once

#include "platform/gdi/bitmap.h"

namespace platform::gdi {

// Fills target (whose size it keeps) from source, scaled to fit; every
// channel alike, alpha too. Either empty: nothing happens.
void UpscaleSharp(const CBitmap& source, CBitmap& target);

// The same scaling with plain bilinear filtering (for comparison).
void UpscaleBilinear(const CBitmap& source, CBitmap& target);

}  // namespace platform::gdi
