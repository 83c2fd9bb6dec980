// The GPU half of a collider set: a vertex buffer per polygon block of every
// mesh collider (its corner records, 88 bytes each), the set's 256-byte
// constant buffer and, when a collider is a primitive, the 12288-byte shape
// buffer, each constant buffer with a descriptor slot. Only the collider
// overlay, which nothing switches on, would draw them.
//
// Use: model loading calls BuildColliderGpu right after the set's
// BuildRecords (or MakeInstanceOf), after the render model's own GPU half,
// so that slots follow in load order. ReleaseColliderGpu must run before the
// set is destroyed; it frees the buffers and gives the slots back. An
// instance set owns only its two constant buffers: the block buffers belong
// to the source set, which must be released after its instances.
//
// Threads: the loading thread, like the rest of model loading.
#pragma once

class CColliderSet;
class CRenderer;

// False (and nothing made) without a device.
bool BuildColliderGpu(CRenderer& renderer, CColliderSet& set);
// Safe on a set that was never built; afterwards all its GPU fields are empty.
void ReleaseColliderGpu(CColliderSet& set);
