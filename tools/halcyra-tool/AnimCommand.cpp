// halcyra-tool anim: builds animation clips from readable recipes for one
// model's skeleton, shows what the game reads from a clip file, and checks an
// animation graph against the data it will run on. The readers are the
// game's own, so the tool refuses exactly what the game does.

#include "core/defblock/DefBlock.h"
#include "core/filesystem/File.h"
#include "core/filesystem/FileSystem.h"
#include "engine/anim/Anim.h"
#include "engine/anim/AnimGraph.h"
#include "engine/models/MemoryFile.h"
#include "engine/models/ModelInfo.h"
#include "tools/assetlib/AnimRecipe.h"
#include "tools/assetlib/Json.h"
#include "tools/halcyra-tool/Command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
const char kUsage[] = "usage: halcyra-tool anim build RECIPE OUT [--model FILE.mdl]\n"
                      "       halcyra-tool anim info FILE [--model FILE.mdl]\n"
                      "       halcyra-tool anim graph DATA_ROOT GRAPH [--model MODEL]\n"
                      "\n"
                      "build  builds the clip recipe RECIPE (definition-block text: MODEL, FRAMES, RATE,\n"
                      "       STEP, MOTION and BONES, each bone's POSITION, ROTATION and SCALE made of\n"
                      "       HOLD, SWING, BOB and KEYS entries) into OUT. The skeleton (bone order and\n"
                      "       link id) comes from the model: --model FILE.mdl, whose base name must\n"
                      "       match the recipe's MODEL, or else MODEL itself as a path relative to the\n"
                      "       recipe's folder (\".mdl\" added when missing). The same recipe and model\n"
                      "       always give the same bytes.\n"
                      "info   prints the frames, rate, motion, link id, tracks and key counts the game\n"
                      "       reads from FILE as JSON; with --model, also the bone of each track and\n"
                      "       whether the clip fits the model. A file the game refuses is an error.\n"
                      "graph  loads GRAPH (a data path such as AnimGraphs/Vael.ang) from the data root\n"
                      "       DATA_ROOT with the game's graph loader, prints its layers and nodes as\n"
                      "       JSON and checks them against MODEL (a data path; default Models/ + the\n"
                      "       graph's base name + .mdl): every clip must play on that model (link id,\n"
                      "       at least 2 frames, a track for every bone), every FIRST_BONE must be one\n"
                      "       of its bones and every event frame inside its clip. Any problem is an\n"
                      "       error.\n";

// The index is the node's play mode: 1 and 3 are the one-time modes that FormatNode tests for when
// it checks event frames.
const char* const kPlayModes[] = {"LOOP", "ONE_TIME", "LOOP_REVERSE", "ONE_TIME_REVERSE"};
const char* const kTransitionModes[] = {"REPLACE", "FADE", "FADE_SYNC"};

// Any mode outside the table prints as "?" instead of failing, so `anim graph` still reports a
// graph with an unknown mode value.
const char* Keyword(const char* const* table, int32_t count, int32_t value)
{
    return value >= 0 && value < count ? table[value] : "?";
}

// The model is read from a host path, not the data root. It is parsed by the game's own
// InspectModel, so a model the game rejects fails here with a message in `error`.
bool ReadModel(const std::string& path, Engine::SModelInfo& info, std::string& error)
{
    std::string bytes;
    if (!ReadHostFile(path, bytes))
    {
        error = "cannot read the model '" + path + "'";
        return false;
    }
    if (!Engine::InspectModel(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), info))
    {
        error = "'" + path + "' is not a model the game can load";
        return false;
    }
    return true;
}

// Bone names are copied in the model's order. That order fixes which clip track belongs to which
// bone, and the link id is stamped into the built clip.
AnimKit::SAnimSkeleton Skeleton(const Engine::SModelInfo& info)
{
    AnimKit::SAnimSkeleton skeleton;
    skeleton.linkId = info.linkId;
    for (const Engine::SModelInfo::SBone& bone : info.bones)
        skeleton.boneNames.push_back(bone.name);
    return skeleton;
}

// The recipe's MODEL as a host path: relative to the recipe's folder.
std::string RecipeModelPath(const std::string& recipePath, const std::string& model)
{
    // ".mdl" is added only when ModelBaseName returns the final path component unchanged. With no
    // slash, find_last_of gives npos and npos + 1 wraps to 0, so the whole string is compared.
    std::string path = model;
    if (AnimKit::ModelBaseName(path) == path.substr(path.find_last_of("/\\") + 1)) path += ".mdl";
    // An absolute model path is used as it stands.
    if (path[0] == '/') return path;
    // Only '/' separates the recipe's folder. For example, recipe "clips/walk.txt" with MODEL
    // "Vael.mdl" gives "clips/Vael.mdl". A recipe with no slash leaves the path relative to the
    // working directory.
    const size_t slash = recipePath.find_last_of('/');
    return slash == std::string::npos ? path : recipePath.substr(0, slash + 1) + path;
}

// Reads a clip exactly as the game does: header, body size, payload.
bool ReadClip(const std::string& bytes, Engine::CAnim& clip)
{
    // The memory file reads straight from `bytes`, which must stay alive until ReadFile returns.
    Engine::CMemoryFile file(bytes.data(), bytes.size());
    return clip.ReadFile(&file);
}

// RunAnim calls this only with argc >= 4, so argv[2] (recipe) and argv[3] (output) exist. Options
// start at index 4.
int Build(int argc, char** argv)
{
    const std::string recipePath = argv[2], outPath = argv[3];
    std::string modelPath;
    for (int i = 4; i < argc; ++i)
    {
        // A trailing "--model" with no value falls through to the unknown-option error.
        if (std::strcmp(argv[i], "--model") == 0 && i + 1 < argc)
            modelPath = argv[++i];
        else
            return ToolError(std::string("unknown option '") + argv[i] + "'");
    }
    CDefBlock block;
    // A failed recipe read returns status 1 without adding a message here.
    if (!ReadRecipeFile(recipePath, block)) return 1;
    AnimKit::SAnimRecipe recipe;
    std::string error;
    if (!AnimKit::ReadAnimRecipe(block, &recipe, &error)) return ToolError("'" + recipePath + "': " + error);
    // A missing --model is derived from the recipe. An explicit one must share the recipe MODEL's
    // base name, so a clip cannot be built against another model's skeleton.
    if (modelPath.empty())
        modelPath = RecipeModelPath(recipePath, recipe.model);
    else if (AnimKit::ModelBaseName(modelPath) != AnimKit::ModelBaseName(recipe.model))
        return ToolError("'" + recipePath + "': the clip belongs to the model " + recipe.model +
                         ", not to '" + modelPath + "'");
    Engine::SModelInfo model;
    if (!ReadModel(modelPath, model, error)) return ToolError("'" + recipePath + "': " + error);
    SAnimDesc desc;
    if (!AnimKit::BuildAnimFromRecipe(recipe, Skeleton(model), &desc, &error))
        return ToolError("'" + recipePath + "': " + error);
    // The bytes go through the game's clip reader before anything is written. A clip the reader
    // refuses leaves OUT untouched.
    const std::vector<uint8_t> bytes = BuildAnim(desc);
    // What we write must be what the game loads.
    Engine::CAnim check(nullptr, nullptr, -1);
    if (!ReadClip(std::string(bytes.begin(), bytes.end()), check))
        return ToolError("internal: the built clip is refused by the game's reader");
    if (!WriteHostFile(outPath, bytes)) return ToolError("cannot write '" + outPath + "'");
    return 0;
}

std::string JsonTransform(const Engine::STransform& t)
{
    // The separator is added once the string holds more than the opening "[", so the first value
    // has no leading comma.
    auto list = [](std::initializer_list<float> values)
    {
        std::string out = "[";
        for (float v : values)
            out += (out.size() > 1 ? ", " : "") + JsonFloat(v);
        return out + "]";
    };
    // Rotation is written as four components in x, y, z, w order. Position and scale have three
    // each.
    return "{\"position\": " + list({t.position.x, t.position.y, t.position.z}) +
           ", \"rotation\": " + list({t.rotation.x, t.rotation.y, t.rotation.z, t.rotation.w}) +
           ", \"scale\": " + list({t.scale.x, t.scale.y, t.scale.z}) + "}";
}

std::string FormatClipInfo(const std::string& path, const Engine::CAnim& clip,
                           const Engine::SModelInfo* model)
{
    const Engine::SAnimData& data = clip.GetData();
    // keyCount indices 0, 1 and 2 are the position, rotation and scale key totals. Each track's
    // count uses the same order.
    std::string out =
        "{\n  \"file\": " + JsonQuote(path) + ",\n  \"link_id\": " + std::to_string(clip.GetLinkId()) +
        ",\n  \"frames\": " + std::to_string(data.frameCount) +
        ",\n  \"rate\": " + JsonFloat(data.frameRate) + ",\n  \"motion\": " + JsonTransform(data.motion) +
        ",\n  \"keys\": {\"position\": " + std::to_string(data.keyCount[0]) +
        ", \"rotation\": " + std::to_string(data.keyCount[1]) +
        ", \"scale\": " + std::to_string(data.keyCount[2]) + "}";
    // A clip fits when link ids match and it has at least one track per model bone. Extra tracks
    // do not make it unfit.
    if (model)
        out += ",\n  \"model_link_id\": " + std::to_string(model->linkId) + ",\n  \"fits_model\": " +
               (model->linkId == clip.GetLinkId() && data.boneTrackCount >= model->bones.size() ? "true"
                                                                                                : "false");
    out += ",\n  \"tracks\": [";
    for (uint32_t i = 0; i < data.boneTrackCount; ++i)
    {
        Engine::SAnimTrack track;
        // Each track is fetched through the engine's accessor, so the counts printed are the ones
        // the game sees.
        Engine::GetAnimTrack(data, int32_t(i), track);
        out += std::string(i ? "," : "") + "\n    {\"index\": " + std::to_string(i);
        // Tracks whose index is past the model's last bone get "bone": null.
        if (model)
            out += ", \"bone\": " +
                   (i < model->bones.size() ? JsonQuote(model->bones[i].name) : std::string("null"));
        out += ", \"position\": " + std::to_string(track.count[0]) +
               ", \"rotation\": " + std::to_string(track.count[1]) +
               ", \"scale\": " + std::to_string(track.count[2]) + "}";
    }
    // An empty track list closes as "[]" on the same line. Otherwise the bracket goes on its own
    // line.
    return out + (data.boneTrackCount ? "\n  ]\n}\n" : "]\n}\n");
}

int Info(int argc, char** argv)
{
    // RunAnim guarantees argc >= 3 for info. Options start at index 3.
    const std::string path = argv[2];
    std::string modelPath;
    for (int i = 3; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--model") == 0 && i + 1 < argc)
            modelPath = argv[++i];
        else
            return ToolError(std::string("unknown option '") + argv[i] + "'");
    }
    std::string bytes, error;
    if (!ReadHostFile(path, bytes)) return ToolError("cannot read '" + path + "'");
    Engine::SModelInfo model;
    // The model is loaded before the clip, so a bad --model fails first, with ReadModel's message.
    if (!modelPath.empty() && !ReadModel(modelPath, model, error)) return ToolError(error);
    Engine::CAnim clip(nullptr, nullptr, -1);
    if (!ReadClip(bytes, clip))
        return ToolError(
            "'" + path +
            "' is not a clip the game can load: a bad resource header, or a body shorter than its "
            "counts announce or whose tracks point outside their keys");
    // A null model pointer tells FormatClipInfo to leave out the bone names and the fit fields.
    const std::string out = FormatClipInfo(path, clip, modelPath.empty() ? nullptr : &model);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

// Everything `anim graph` reports and checks, gathered while the graph and
// its clips are loaded.
struct SGraphCheck
{
    // Filled by ReadDataModel before FormatGraph runs. Every check compares clips and bones
    // against it.
    Engine::SModelInfo model;
    // Each entry becomes one ToolError line once the JSON has been printed.
    std::vector<std::string> problems;
};

bool ReadDataModel(const std::string& path, Engine::SModelInfo& info)
{
    // Paths resolve inside the data root started by StartToolFileSystem, not the host filesystem.
    CFileSystem* fs = CFileSystem::Get();
    IFile* file = fs ? fs->OpenFile(path) : nullptr;
    if (!file) return false;
    // The buffer is sized from GetSize. A file is accepted only if Read returns exactly that many
    // bytes.
    std::string bytes(file->GetSize(), '\0');
    // An empty file skips Read and goes to InspectModel with size 0.
    const bool read = bytes.empty() || file->Read(bytes.data(), uint32_t(bytes.size())) == bytes.size();
    // The file is closed before parsing, on success and on a short read alike.
    fs->CloseFile(file);
    return read && Engine::InspectModel(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), info);
}

bool HasBone(const Engine::SModelInfo& model, const std::string& name)
{
    // Exact, case-sensitive name match over all bones.
    for (const Engine::SModelInfo::SBone& bone : model.bones)
        if (bone.name == name) return true;
    return false;
}

// Phases (frame over the loop's span) of each event kind of a node, sorted.
std::map<std::pair<uint32_t, int32_t>, std::vector<float>> EventPhases(const Engine::AnimGraphNode& node,
                                                                        const Engine::CAnim& clip)
{
    // Keys are (group, type) pairs. The span is frames minus one, so for a 31-frame clip an event
    // at frame 15 gets phase 15 / 30 = 0.5.
    std::map<std::pair<uint32_t, int32_t>, std::vector<float>> phases;
    // The only caller has already rejected clips under 2 frames, so the span is never zero.
    const float span = float(clip.GetFrameCount() - 1);
    for (const Engine::AnimGraphEventDef& event : node.events)
        phases[{event.group, event.type}].push_back(float(event.frame) / span);
    for (auto& entry : phases)
        std::sort(entry.second.begin(), entry.second.end());
    return phases;
}

// An in-phase switch carries the playback's phase into the target: an event
// kind both nodes play must sit at the same phases in both, or a switch
// landing between the two phases skips or repeats it (a double footstep).
void CheckSyncedEvents(const Engine::AnimGraphLayer& layer, const Engine::AnimGraphNode& node,
                       const Engine::AnimGraphTransition& transition, Engine::CAnimManager& clips,
                       SGraphCheck& check)
{
    // Only FADE_SYNC transitions whose target exists in the layer are compared. FormatNode reports
    // missing targets itself.
    const int32_t targetIndex = layer.FindNode(transition.target.c_str());
    if (transition.mode != Engine::TRANSITION_MODE_FADE_SYNC || targetIndex < 0) return;
    const Engine::AnimGraphNode& target = layer.nodes[size_t(targetIndex)];
    const Engine::CAnim* from = node.clipIndex >= 0 ? clips.Get(node.clipIndex) : nullptr;
    const Engine::CAnim* to = target.clipIndex >= 0 ? clips.Get(target.clipIndex) : nullptr;
    // Missing or too-short clips are skipped here because FormatNode already reports them.
    if (!from || !to || from->GetFrameCount() < 2 || to->GetFrameCount() < 2) return;
    const auto fromPhases = EventPhases(node, *from), toPhases = EventPhases(target, *to);
    // Only event kinds both nodes carry are compared. A kind present on one side only is ignored.
    for (const auto& [kind, phases] : fromPhases)
    {
        auto other = toPhases.find(kind);
        if (other == toPhases.end()) continue;
        // Different event counts are a mismatch. Otherwise sorted phases are paired and must agree
        // within 1e-4. For example, frame 15 of 31 and frame 10 of 21 both give 0.5.
        bool same = phases.size() == other->second.size();
        for (size_t i = 0; same && i < phases.size(); ++i)
            same = std::fabs(phases[i] - other->second[i]) < 1e-4f;
        // The message quotes only the first phase on each side, even when a later pair is the one
        // that differs.
        if (!same)
            check.problems.push_back("layer " + layer.name + ", node " + node.name + ": the in-phase switch to " +
                                     target.name + " meets event type " + std::to_string(kind.second) +
                                     " at other phases there (" + JsonFloat(phases.front()) + " here, " +
                                     JsonFloat(other->second.front()) +
                                     " there): a switch between them skips or repeats it");
    }
}

std::string FormatNode(const Engine::AnimGraphLayer& layer, const Engine::AnimGraphNode& node,
                       Engine::CAnimManager& clips, SGraphCheck& check)
{
    // Returns the node's JSON object and appends any problems it finds to `check`.
    const std::string where = "layer " + layer.name + ", node " + node.name + ": ";
    std::string out =
        "{\"name\": " + JsonQuote(node.name) + ", \"anim\": " + JsonQuote(node.clipPath) +
        ", \"play_mode\": " + JsonQuote(Keyword(kPlayModes, 4, node.playMode)) +
        ", \"in_transition\": " + JsonQuote(Keyword(kTransitionModes, 3, node.inTransitionMode)) +
        ", \"allow_loop\": " + (node.allowLoop ? "true" : "false") +
        ", \"transitions\": " + std::to_string(node.transitions.size()) +
        ", \"events\": " + std::to_string(node.events.size());
    // A node without a loaded clip prints no frames, rate or link id and gets no clip checks.
    const Engine::CAnim* clip = node.clipIndex >= 0 ? clips.Get(node.clipIndex) : nullptr;
    if (clip)
    {
        out += ", \"frames\": " + std::to_string(clip->GetFrameCount()) +
               ", \"rate\": " + JsonFloat(clip->GetFrameRate()) +
               ", \"link_id\": " + std::to_string(clip->GetLinkId());
        if (clip->GetLinkId() != check.model.linkId)
            check.problems.push_back(where + "the clip " + node.clipPath + " has link id " +
                                     std::to_string(clip->GetLinkId()) + ", the model " +
                                     std::to_string(check.model.linkId));
        if (clip->GetFrameCount() < 2)
            check.problems.push_back(where + "the clip " + node.clipPath + " has fewer than 2 frames");
        if (clip->GetBoneTrackCount() < check.model.bones.size())
            check.problems.push_back(where + "the clip " + node.clipPath + " has " +
                                     std::to_string(clip->GetBoneTrackCount()) + " tracks for " +
                                     std::to_string(check.model.bones.size()) + " bones");
        // An event fires when the playback strictly passes its frame; a
        // one-time clip starts on one end and stops exactly on the other, so
        // events on either end never fire.
        const uint32_t last = clip->GetFrameCount() >= 1 ? clip->GetFrameCount() - 1 : 0;
        // playMode 1 and 3 are ONE_TIME and ONE_TIME_REVERSE in kPlayModes. For a one-time
        // 24-frame clip, an event at 23 never fires and one at 24 lies past the end.
        const bool oneTime = node.playMode == 1 || node.playMode == 3;
        for (const Engine::AnimGraphEventDef& event : node.events)
            if (event.frame > last)
                check.problems.push_back(where + "an event at frame " + std::to_string(event.frame) +
                                         " lies past the clip's last frame");
            else if (oneTime && (event.frame == 0 || event.frame == last))
                check.problems.push_back(where + "an event at frame " + std::to_string(event.frame) +
                                         " never fires: a one-time clip starts and stops on its end frames");
    }
    // An unknown transition target is reported. Any other target goes on to the phase check.
    for (const Engine::AnimGraphTransition& transition : node.transitions)
        if (layer.FindNode(transition.target.c_str()) < 0)
            check.problems.push_back(where + "a transition names " + transition.target +
                                     ", which is no node of this layer");
        else
            CheckSyncedEvents(layer, node, transition, clips, check);
    return out + "}";
}

std::string FormatGraph(const std::string& path, const std::string& modelPath,
                        const Engine::CAnimGraph& graph, Engine::CAnimManager& clips, SGraphCheck& check)
{
    // The link id printed at the top is the model's. Each node lists its clip's own id for
    // comparison.
    std::string out = "{\n  \"graph\": " + JsonQuote(path) + ",\n  \"model\": " + JsonQuote(modelPath) +
                      ",\n  \"link_id\": " + std::to_string(check.model.linkId) + ",\n  \"layers\": [";
    for (size_t i = 0; i < graph.GetLayerCount(); ++i)
    {
        const Engine::AnimGraphLayer& layer = graph.GetLayer(i);
        // An empty FIRST_BONE is not checked. A named one must exist on the model.
        if (!layer.firstBone.empty() && !HasBone(check.model, layer.firstBone))
            check.problems.push_back("layer " + layer.name + ": FIRST_BONE " + layer.firstBone +
                                     " is no bone of the model (the layer would cover every bone)");
        out += std::string(i ? "," : "") + "\n    {\"name\": " + JsonQuote(layer.name) +
               ", \"first_bone\": " + JsonQuote(layer.firstBone) +
               ", \"weight\": " + JsonFloat(layer.weight) + ", \"nodes\": [";
        for (size_t j = 0; j < layer.nodes.size(); ++j)
            out += std::string(j ? "," : "") + "\n      " + FormatNode(layer, layer.nodes[j], clips, check);
        out += "\n    ]}";
    }
    return out + "\n  ]\n}\n";
}

int Graph(int argc, char** argv)
{
    const std::string root = argv[2], path = argv[3];
    // The default model follows the graph's base name, as the usage text describes. --model
    // replaces it with another data path.
    std::string modelPath = "Models/" + AnimKit::ModelBaseName(path) + ".mdl";
    for (int i = 4; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--model") == 0 && i + 1 < argc)
            modelPath = argv[++i];
        else
            return ToolError(std::string("unknown option '") + argv[i] + "'");
    }
    // The data root must be started before any manager or ReadDataModel call. It is stopped only
    // after the managers' block has closed.
    if (!StartToolFileSystem(root, "")) return 1;
    SGraphCheck check;
    int status = 0;
    {
        // The graph manager receives the clip manager, so clips loaded while the graph is acquired
        // are the same ones FormatNode looks up by clipIndex.
        Engine::CAnimManager clips(nullptr);
        Engine::CAnimGraphManager graphs(nullptr, &clips);
        // The clip manager is initialised before the graph manager and shut down after it.
        clips.Init();
        graphs.Init();
        const int32_t handle = graphs.Acquire(path);
        // A model that cannot be loaded is reported ahead of a graph that cannot be loaded.
        if (!ReadDataModel(modelPath, check.model))
            status = ToolError("the model " + modelPath + " cannot be loaded from '" + root + "'");
        else if (handle < 0)
            status = ToolError("'" + path +
                               "' is not a graph the game can load: unreadable, no layers, a layer without "
                               "nodes, a clip that cannot be loaded, or a repeated layer or node name");
        else
        {
            // The JSON is printed even when problems are found. Each problem is then reported, and
            // status keeps what ToolError returned for the last one.
            const std::string out = FormatGraph(path, modelPath, *graphs.Get(handle), clips, check);
            std::fwrite(out.data(), 1, out.size(), stdout);
            for (const std::string& problem : check.problems)
                status = ToolError("'" + path + "': " + problem);
        }
        if (handle >= 0) graphs.Release(handle);
        graphs.Shutdown();
        clips.Shutdown();
    }
    StopToolFileSystem();
    return status;
}

int RunAnim(int argc, char** argv)
{
    // A help flag anywhere on the line prints the usage to stdout and wins over every subcommand.
    for (int i = 1; i < argc; ++i)
        if (IsHelpFlag(argv[i]))
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
    // build and graph need two operands, info needs one. Anything shorter or unknown prints the
    // usage to stderr and returns 1.
    if (argc >= 4 && std::strcmp(argv[1], "build") == 0) return Build(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "info") == 0) return Info(argc, argv);
    if (argc >= 4 && std::strcmp(argv[1], "graph") == 0) return Graph(argc, argv);
    std::fputs(kUsage, stderr);
    return 1;
}
} // namespace

// Registers RunAnim under the command name "anim" with its one-line description.
HALCYRA_TOOL_COMMAND("anim", "build clips from recipes, inspect clips, check animation graphs", RunAnim);
