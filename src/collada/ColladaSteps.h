// The six steps of the COLLADA import, in the order ImportCollada runs them:
// images, materials, geometries, skin controllers, the node hierarchy and the
// animations. The order matters: materials refer to images by id, the
// controllers find their geometries among those already read and create the
// skin's bones, the node step completes those bones by name, and the
// animation step finds bones by id.
//
// Each step appends complete records to the model, in document order. A step
// returns false when required data is missing or the memory budget runs out
// (the reason in `stopReason`); what it appended before stays in the model and
// the driver runs no further step. Internal to src/collada.
#pragma once

#include "assets/CModelData.h"
#include "collada/ColladaDocument.h"

#include <string>

namespace collada {

bool ImportColladaImages(CModelData& model, CColladaDocument& document, std::string& stopReason);
bool ImportColladaMaterials(CModelData& model, CColladaDocument& document, std::string& stopReason);
bool ImportColladaGeometries(CModelData& model, CColladaDocument& document, std::string& stopReason);
bool ImportColladaControllers(CModelData& model, CColladaDocument& document, std::string& stopReason);
bool ImportColladaNodes(CModelData& model, CColladaDocument& document, std::string& stopReason);
bool ImportColladaAnimations(CModelData& model, CColladaDocument& document, std::string& stopReason);
// Last: the document's unit and up axis converted into the engine's world (Z up, metres).
bool ImportColladaUnits(CModelData& model, CColladaDocument& document, std::string& stopReason);

// Runs `body`; false with the reason when it stops the import.
template <class TBody> bool RunStep(std::string& stopReason, TBody&& body) {
    try {
        body();
        return true;
    } catch (const CColladaStop& stop) {
        stopReason = stop.what();
        return false;
    }
}

}  // namespace collada
