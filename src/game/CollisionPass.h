// The collision test of one character and the collision pass of the tick.
//
// The frame tick runs, in this order: PoseAndMoveColliders (every object's
// current render model posed, then its current collider set moved; characters
// before scenery), RunCollisionPass, then every object's PostCollision, where
// the characters read their contact fields. A character that moves objects
// in its PostCollision updates their colliders (PoseAndMoveObject) and calls
// RunCollisionTest again.
//
// RunCollisionTest fills the contact fields of CCharacterBase (m_onFloor ...
// m_floorObject) against every other object of the registry, characters then
// scenery, in list order. An object is left out when it has the tested
// character's name, has no current collider set, is inactive (m_isActive 0),
// has unusable bounds (a pose or placement that is not finite, see
// ColliderUpdate.h), or when the two sets' bounding spheres do not overlap.
// Every non-mesh collider of the character is tested against every collider
// of the other object with the pair tests of ContactTests.h:
//
//   a \ b     sphere          capsule         mesh
//   sphere    SphereSphere    SphereCapsule   SphereTriangle
//   capsule   CapsuleSphere   CapsuleCapsule  CapsuleTriangle
//
// (box and rect colliders only count in the bounds; mesh triangles whose
// corners all lie on one side of the character's bounding box are skipped).
// Radii are scaled by each owner's collision scale, m_scale[3]. A hit is a
// floor contact when |normal.z| > 0.5 and a wall contact when |normal.z| < 0.7
// (both in between); for each kind the hit with the largest value wins, the
// first on a tie. A hit whose numbers are not all finite is dropped, so no NaN
// reaches a character.
//
// Nothing here allocates. Timer thread, under the scene lock; one test at a
// time.
#pragma once

class CCharacterBase;
class CModelRegistry;

// Recomputes the contact fields of `character` against the registry's
// objects. Without a current collider set the fields keep their values.
void RunCollisionTest(CCharacterBase* character, const CModelRegistry& registry);

// Clears m_onFloor and m_onWall of every object of both lists, then runs the
// collision test for every active character. Scenery is never tested itself.
void RunCollisionPass(const CModelRegistry& registry);

// Poses `object`'s current render model and moves its current collider set
// to that pose: what a character's PostCollision does to an object it moved,
// before testing again.
void PoseAndMoveObject(CCharacterBase* object);

// For every character, then every scenery object: poses its current render
// model and moves its current collider set to that pose.
void PoseAndMoveColliders(const CModelRegistry& registry);
