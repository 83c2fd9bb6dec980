/*
 * Imports a COLLADA file into a model. The document is loaded once and the model id is taken from
 * the file name. A fixed list of steps then runs in order on the same model and document, all
 * writing into one problem text, and the outcome goes into a report.
 */
#include "collada/ColladaImport.h"

#include "collada/ColladaDocument.h"
#include "collada/ColladaSteps.h"

namespace collada {

// Drops a case-sensitive ".dae" suffix, then everything up to the last '/', '\' or newline:
// "art/hero.dae" gives "hero".
std::u16string ColladaModelId(std::u16string_view fileName) {
    constexpr std::u16string_view EXTENSION = u".dae";
    if (fileName.size() >= EXTENSION.size() && fileName.substr(fileName.size() - EXTENSION.size()) == EXTENSION)
        fileName.remove_suffix(EXTENSION.size());
    size_t separator = fileName.find_last_of(u"/\\\n");
    return std::u16string(separator == std::u16string_view::npos ? fileName : fileName.substr(separator + 1));
}

bool ImportCollada(CModelData* model, std::u16string_view fileName, CColladaReport* report) {
    CColladaReport ignored;
    // A null report is replaced by a local one, so the code below always has a result to write
    // into. It is reset first, so no earlier outcome carries over.
    CColladaReport& result = report ? *report : ignored;
    result = CColladaReport();
    if (model == nullptr) {
        result.m_problem = "no model to import into";
        return false;
    }
    CColladaDocument document;
    if (!document.Load(fileName)) {
        result.m_problem = "the file cannot be read or is not well-formed XML";
        return false;
    }
    result.m_loaded = true;
    model->m_modelId.Assign(ColladaModelId(fileName));

    using CStep = bool (*)(CModelData&, CColladaDocument&, std::string&);
    static constexpr CStep STEPS[] = {ImportColladaImages,      ImportColladaMaterials, ImportColladaGeometries,
                                      ImportColladaControllers, ImportColladaNodes,     ImportColladaAnimations, ImportColladaUnits};
    bool complete = true;
    for (CStep step : STEPS)
        if (!(complete = step(*model, document, result.m_problem))) break;
    result.m_notices = document.Notices();
    result.m_complete = complete;
    return complete;
}

}  // namespace collada
