// quellaret-view: a model preview for people who make models. Loads a .mdl,
// .dae, .gltf or .glb file as the game does (textures and collider file next
// to it), loads its clips, poses it, frames it, renders one frame through the game's real
// passes on the Vulkan device and writes the picture as a PNG; prints what it
// loaded. See ViewOptions.cpp (or --help) for the command line and exit status.
//
// The program reads the shader files from shader/ beside itself (it lives in
// the run directory next to the game), or, installed, from the game's
// installed content folder; paths on the command line are taken
// relative to the current directory, as usual.
#include "Framing.h"
#include "ModelSummary.h"
#include "PictureFile.h"
#include "ViewOptions.h"

#include "app/ContentLocation.h"
#include "assets/CColliderSet.h"
#include "assets/CModelData.h"
#include "collada/ColladaImport.h"
#include "gltf/GltfImport.h"
#include "game/CCharacterBase.h"
#include "game/CModelRegistry.h"
#include "game/ColliderUpdate.h"
#include "game/ModelLoading.h"
#include "platform/base/encoding.h"
#include "platform/base/fs.h"
#include "platform/base/program_path.h"
#include "render/CCamera.h"
#include "render/CRenderModel.h"
#include "render/CRenderer.h"
#include "render/DrawList.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <thread>
#include <utility>
#include <vector>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int EXIT_FILE = 1, EXIT_USAGE = 2, EXIT_DEVICE = 3;
constexpr const char16_t* OBJECT_NAME = u"PREVIEW";
constexpr int32_t RENDER_WIDTH = 1920, RENDER_HEIGHT = 1080;

int Fail(int status, const std::string& message) {
    std::fprintf(stderr, "quellaret-view: %s\n", message.c_str());
    return status;
}

std::u16string Wide(const std::string& utf8) { return platform::encoding::Utf8ToUtf16(utf8); }

bool CanOpen(const std::string& path) { return platform::fs::OpenForRead(Wide(path)) != nullptr; }

// The folder whose shader/ the renderer reads: the run directory the program
// lies in, or, installed in bin/, the game's installed content folder.
std::filesystem::path ProgramDirectory() {
    std::filesystem::path self = platform::fs::ExecutablePath();
    if (self.empty()) {
        std::error_code error;
        return std::filesystem::current_path(error);
    }
    CContentPlace place = FindContent(self.parent_path(), self);
    return place.m_dir.empty() ? self.parent_path() : place.m_dir;
}

// Opens the device and builds the pipelines from the shader files beside the
// program. 0, or the exit status with the message printed.
int StartRenderer(CRenderer& renderer, bool colliders) {
    std::filesystem::path programDir = ProgramDirectory();
    for (const char* stage : {"vs", "ps"})
        for (int n = 1; n <= CRenderer::PIPELINE_COUNT; ++n) {
            std::filesystem::path file = programDir / "shader" / (stage + std::to_string(n) + ".spv");
            if (!std::filesystem::is_regular_file(file))
                return Fail(EXIT_DEVICE, "shader file " + file.string() + " is missing (the program belongs in the game's run directory)");
        }
    {
        platform::fs::CCurrentDirRestorer restore;
        platform::fs::SetCurrentDir(Wide(programDir.string()));
        renderer.Initialize(RENDER_WIDTH, RENDER_HEIGHT);
    }
    if (!renderer.HasDevice())
        return Fail(EXIT_DEVICE, "no usable Vulkan device (neither a GPU nor the CPU device, Mesa lavapipe, could be opened)");
    // The overlay's pipelines are built only for --colliders.
    if (colliders) {
        renderer.SetColliderOverlay(true);
        renderer.PrepareOverlay();
    }
    for (int k = 1; k <= CRenderer::PIPELINE_COUNT; ++k)
        if ((colliders || (k != 3 && k != 4)) && !renderer.HasPipeline(static_cast<CRenderer::Pipeline>(k)))
            return Fail(EXIT_DEVICE, "pipeline " + std::to_string(k) + " could not be built: shader/vs" +
                                         std::to_string(k) + ".spv or ps" + std::to_string(k) + ".spv is damaged");
    return 0;
}

// What an importer says of a .dae, .gltf or .glb model: why it stopped, and
// what it left out or changed. The game's loader keeps no report, so the
// document is imported once more for it. Empty for a .mdl.
struct CImportReport {
    std::string m_problem;
    std::vector<std::string> m_notices;
};

CImportReport ImportReport(const view::CViewOptions& options) {
    CImportReport result;
    CModelData scratch;
    if (options.m_model.ends_with(".dae")) {
        collada::CColladaReport report;
        collada::ImportCollada(&scratch, Wide(options.m_model), &report);
        result = {report.m_problem, report.m_notices};
    } else if (gltf::IsGltfFileName(Wide(options.m_model))) {
        gltf::CGltfReport report;
        gltf::ImportGltf(&scratch, Wide(options.m_model), &report);
        result = {report.m_problem, report.m_notices};
    }
    return result;
}

void PrintImportNotices(const view::CViewOptions& options, const CImportReport& report) {
    for (const std::string& notice : report.m_notices)
        std::fprintf(stderr, "quellaret-view: warning: %s: %s\n", options.m_model.c_str(), notice.c_str());
}

// Why a model came out with nothing to draw.
std::string EmptyModelReason(const CImportReport& report) {
    return report.m_problem.empty() ? "not a model file, or a damaged one" : report.m_problem;
}

// Poses at the chosen clip and clock, or as stored when there is no clip.
void Pose(CRenderModel& model, const view::CViewOptions& options) {
    if (options.m_clip < 0) {
        model.m_animate = 0;  // the skinning matrices stay the identity: the mesh as stored
    } else {
        model.SetAnimation(options.m_clip, 0, 1.0f, 1, 1);
        model.m_frameCounter = options.m_frame;
    }
    model.UpdatePose();
}

int Run(const view::CViewOptions& options) {
    if (!CanOpen(options.m_model)) return Fail(EXIT_FILE, options.m_model + ": cannot be opened (missing, a folder, or not readable)");
    for (const std::string& clip : options.m_clipFiles)
        if (!CanOpen(clip)) return Fail(EXIT_FILE, clip + ": cannot be opened (missing, a folder, or not readable)");

    CRenderer renderer;
    if (int status = StartRenderer(renderer, options.m_colliders)) return status;
    int status = 0;
    {
        CModelRegistry registry(&renderer);
        auto loaded = std::make_unique<CCharacterBase>();
        if (!LoadModel(loaded.get(), &renderer, Wide(options.m_model), OBJECT_NAME, 0))
            return Fail(EXIT_USAGE, options.m_model + ": not a .mdl, .dae, .gltf or .glb file");
        CCharacterBase* object = loaded.get();
        CModelData& model = *object->m_currentModel;
        CRenderModel& render = *object->m_currentRenderModel;
        bool asCharacter = options.m_drawAs == view::DrawAs::Auto ? model.m_bones->m_count > 0
                                                                  : options.m_drawAs == view::DrawAs::Character;
        (asCharacter ? registry.m_characters : registry.m_scenery)->PushBack(loaded.release());

        const CImportReport importReport = ImportReport(options);
        PrintImportNotices(options, importReport);
        if (view::CountMeshes(render).m_triangles == 0)
            return Fail(EXIT_FILE, options.m_model + ": nothing to draw (no triangles): " + EmptyModelReason(importReport));

        // The registry keeps pointers to the clip names: they live until the end.
        std::deque<std::u16string> clipNames;
        for (const std::string& file : options.m_clipFiles) {
            int64_t before = model.m_animations->m_count;
            std::filesystem::path stem = std::filesystem::path(file).stem();
            clipNames.push_back(Wide(stem.string()));
            registry.LoadAnimation(Wide(file), clipNames.back().c_str(), OBJECT_NAME, 0);
            if (model.m_animations->m_count == before)
                return Fail(EXIT_FILE, file + ": not a clip of this model (unreadable, or its TARGET_MODEL_ID is not \"" +
                                           view::Utf8(model.m_modelId.View()) + "\")");
        }
        if (!options.m_clipFiles.empty()) registry.PrepareAnimations(OBJECT_NAME);

        std::vector<int64_t> unloadedTextures;
        if (static_cast<int64_t>(render.m_textures.size()) < model.m_textures->m_count) {
            platform::fs::CCurrentDirRestorer restore;
            size_t slash = options.m_model.find_last_of("/\\");
            if (slash != std::string::npos) platform::fs::SetCurrentDir(Wide(options.m_model.substr(0, slash + 1)));
            unloadedTextures = view::FindUnloadedTextures(model);
        }
        view::PrintModelSummary(stdout, options.m_model, model, render, *object->m_currentColliders, unloadedTextures);

        if (options.m_clip >= render.m_animations->m_count)
            return Fail(EXIT_USAGE, "clip " + std::to_string(options.m_clip) + " does not exist: the model has " +
                                        std::to_string(render.m_animations->m_count) + " clips");
        registry.SetRotation(OBJECT_NAME, 0.0f, 0.0f, options.m_turnDegrees);
        Pose(render, options);
        if (options.m_clip >= 0) {
            const CRenderAnimation* clip = render.Animation(options.m_clip);
            float time = static_cast<float>(options.m_frame) / 50.0f;
            std::printf("pose: clip %d \"%s\" at clock %lld (%.3f s)%s\n", options.m_clip, view::Utf8(clip->m_id.View()).c_str(),
                        static_cast<long long>(options.m_frame), time,
                        time > view::ClipLength(*clip) ? ", past the clip's end: its last pose" : "");
        } else {
            std::printf("pose: as stored (no clip)\n");
        }

        view::CBounds bounds = view::MeasurePosedModel(render);
        if (bounds.m_empty) return Fail(EXIT_FILE, options.m_model + ": the posed model has no finite vertex position");
        float scale = view::FittingScale(bounds.m_radius);
        registry.SetScale(OBJECT_NAME, scale, scale, scale, scale);
        registry.SetPosition(OBJECT_NAME, -bounds.m_centre[0] * scale, -bounds.m_centre[1] * scale, -bounds.m_centre[2] * scale);
        Pose(render, options);  // again, now placed at the origin
        std::printf("framing: centre (%g, %g, %g), radius %g, shown at scale %g, drawn as %s\n", bounds.m_centre[0],
                    bounds.m_centre[1], bounds.m_centre[2], bounds.m_radius, scale, asCharacter ? "a character" : "scenery");

        int32_t width = options.m_width > 0 ? options.m_width : RENDER_WIDTH;
        int32_t height = options.m_height > 0 ? options.m_height : RENDER_HEIGHT;
        view::CCrop crop = view::CentredCrop(RENDER_WIDTH, RENDER_HEIGHT, width, height);
        CCamera camera;
        view::AimCamera(&camera, bounds.m_radius * scale, static_cast<float>(crop.m_width), static_cast<float>(crop.m_height));
        CDrawList draws;
        draws.Add(asCharacter ? CDrawList::Layer::Characters : CDrawList::Layer::Scenery, render);
        if (options.m_colliders && object->m_currentColliders) {
            UpdateColliderSet(object->m_currentColliders);  // moved with the pose and the placing
            draws.AddColliders(*object->m_currentColliders);
        }
        renderer.RenderFrame(camera.FrameView(), draws);
        platform::gdi::CBitmap frame;
        if (!renderer.ReadPresented(frame)) {
            status = Fail(EXIT_DEVICE, "the device presented no picture");
        } else {
            std::string out = options.m_out.empty() ? view::DefaultPicturePath(options.m_model) : options.m_out;
            if (!view::WritePng(out, view::CropAndScale(frame, crop, width, height), width, height))
                status = Fail(EXIT_FILE, out + ": cannot be written");
            else
                std::printf("picture: %s (%dx%d)\n", out.c_str(), width, height);
        }
        renderer.WaitIdle();
    }
    if (uint32_t messages = platform::gpu::ValidationMessageCount())
        std::fprintf(stderr, "quellaret-view: warning: the Vulkan validation layer reported %u problems\n", messages);
    return status;
}

// The time and size of each file the picture comes from.
std::vector<std::pair<std::filesystem::file_time_type, std::uintmax_t>> Stamps(const view::CViewOptions& options) {
    std::vector<std::string> files{options.m_model};
    files.insert(files.end(), options.m_clipFiles.begin(), options.m_clipFiles.end());
    std::vector<std::pair<std::filesystem::file_time_type, std::uintmax_t>> stamps;
    for (const std::string& file : files) {
        std::error_code error;
        auto time = std::filesystem::last_write_time(file, error);
        auto size = error ? 0 : std::filesystem::file_size(file, error);
        stamps.emplace_back(error ? std::filesystem::file_time_type() : time, error ? 0 : size);
    }
    return stamps;
}

// Returns once the files changed and then held still for a quarter second
// (an exporter may still be writing).
void WaitForChange(const view::CViewOptions& options) {
    auto drawn = Stamps(options), seen = drawn;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        auto now = Stamps(options);
        if (now != drawn && now == seen) return;
        seen = now;
    }
}

}  // namespace

int main(int argc, char** argv) {
    view::CViewOptions options;
    std::string problem;
    if (!view::ParseViewOptions(argc, argv, &options, &problem)) {
        std::fprintf(stderr, "quellaret-view: %s\n%s", problem.c_str(), view::UsageText());
        return EXIT_USAGE;
    }
    if (options.m_help) {
        std::fputs(view::HelpText(), stdout);
        return 0;
    }
    if (!options.m_watch) return Run(options);
    for (;;) {
        int status = Run(options);
        std::printf("watch: %s; waiting for %s or its clips to change (Ctrl+C ends)\n",
                    status == 0 ? "picture drawn" : "no picture this time", options.m_model.c_str());
        std::fflush(stdout);
        WaitForChange(options);
    }
}
