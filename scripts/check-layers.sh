#!/usr/bin/env bash
# The layer map: which folder may include which, and where each outside library
# may be included. Checks every source file under a repository root (default: the
# one this script lives in) and lists each include that breaks the map.
#
#   usage: scripts/check-layers.sh [ROOT]
#   exit 0: clean (one summary line); exit 1: violations (one line each, then a count)
#
# A new folder or a new dependency goes into these tables in the same change, with
# its reason: the reason is what a violation prints.
set -euo pipefail

# --- Folders -----------------------------------------------------------------
# folder (from the root)  may include (besides itself)      # why
# A file belongs to the longest matching folder; a folder listed here also covers
# the folders inside it, except where a stack below lists them one by one.
# "*" means anything in the repository.
LAYERS='
core          -                                                # the base of everything: it knows no subsystem
engine        core                                             # the owner of the engine managers sits on top of the engine stack
audio         core                                             # sound stands beside the engine and draws nothing
particles     core engine                                      # particle systems render through the engine
physics       core                                             # physics reports contacts and draws through interfaces, never through engine headers
game          core engine audio particles physics              # the world and its entities drive every subsystem below them
ui            core engine audio particles physics game         # game modes, menus and the HUD sit on the game
sequences     core engine audio particles physics game ui      # sequences draw through the GUI manager
app/settings  core                                             # a GLFW-free library the tool links
app/platform  core                                             # the platform layer calls the shell through callbacks, never includes it
app           core engine audio particles physics game ui sequences  # the shell on top creates and drives everything
tools         core engine audio particles app/settings         # tools sit beside app and link its settings, never the shell
tools/preview core engine particles app/platform audio ui sequences  # previews draw offscreen through the engine and write PNG images with the platform layer; films play through the game player, its GUI labels and silent music
tools/halcyra-level  core engine audio app/settings tools game physics  # "level lint" runs the level loader of the game, physics included; a program beside the tool, which stays free of GL
tests         *                                                # tests check anything in the repository
bench         *                                                # benchmarks measure anything in the repository
fuzz          *                                                # fuzz targets feed anything in the repository
'

# Inside engine/ every folder has its place in a stack; a folder missing from it
# is not in the map. Each may include core, itself and the engine folders listed.
STACKED=engine
ENGINE_STACK='
device        -                                                # the bottom of the stack wraps GL and knows no engine folder above it
textures      device                                           # textures upload through the device
shaders       device                                           # shaders compile and bind through the device
materials     device textures shaders                          # a material binds its textures and shaders
geometry      device textures shaders materials                # meshes carry their materials
scene         device textures shaders materials geometry       # nodes, cameras and lights place geometry; they know nothing of 2D or the queue
draw2d        device textures shaders materials geometry scene # 2D and debug drawing fill buffers seen through a camera
renderqueue   device textures shaders materials geometry scene draw2d  # the queue sorts and submits everything drawable
fx            device textures shaders materials geometry scene draw2d renderqueue  # electric rays and their manager draw through the render queue
postprocess   device textures shaders materials geometry scene draw2d renderqueue anim models  # full-screen passes run after the queue; lightmaps are handed to model instances
anim          device textures shaders materials geometry scene # clips, layers and graphs pose skeletons of scene nodes
models        device textures shaders materials geometry scene draw2d renderqueue anim  # model instances own their animation layers and queue their meshes
'

# --- Outside libraries (angle includes) --------------------------------------
# library      headers                                in  allowed in (folders or files)   # why
LIBRARIES='
OpenGL         GL/*                                   in  engine/device engine/textures engine/shaders tests bench fuzz  # only the device, textures and shaders call GL; the rest produces commands
OpenAL         AL/*                                   in  audio tests                     # voices and buffers live in audio
Vorbis         vorbis/codec.h vorbis/vorbisfile.h ogg/*  in  audio tools/assetlib/audio tests  # sound is decoded in audio; the audio writer shares the codec types
VorbisEncoder  vorbis/vorbisenc.h                     in  tools/assetlib/audio            # only the tools encode sound
GLFW           GLFW/*                                 in  app/platform tests              # the window and its input belong to the platform layer
Bullet         bt*.h LinearMath/* BulletCollision/* BulletDynamics/*  in  physics bench   # physics is the only place that knows Bullet; its benchmark steps Bullet bare as the baseline
FreeType       ft2build.h freetype/* FT_FREETYPE_H FT_TRUETYPE_TABLES_H  in  tools/halcyra-tool tools/fontbake  # fonts are baked offline by the tool; the game reads baked pages
DevIL          IL/*                                   in  tests                           # a reference decoder our image readers are checked against
libpng         png.h                                  in  engine/textures app/platform tools/assetlib  # image files are read by textures, written by screenshots and the asset writers
libjpeg        jpeglib.h                              in  engine/textures app/platform tools/assetlib  # image files are read by textures, written by screenshots and the asset writers
zlib           zlib.h                                 in  core/filesystem engine/textures app/platform tools/assetlib tests bench fuzz  # packs, PNG textures, screenshots and the pack writer inflate or deflate
libsndfile     sndfile.h                              in  tools/halcyra-tool tests        # the tool converts sound files of any layout (WAV, FLAC, Ogg, AIFF) to the wave layout of the game; tests write such files
libsamplerate  samplerate.h                           in  tools/halcyra-tool              # the tool resamples converted sounds through a well-kept resampler
GoogleTest     gtest/* gmock/*                        in  tests                           # the test framework
Benchmark      benchmark/*                            in  bench                           # the benchmark framework
RapidJSON      rapidjson/*                            in  bench                           # a baseline parser the definition-block reader is measured against
FluidSynth     fluidsynth.h fluidsynth/*              in  tools/halcyra-tool              # scores are rendered to sound offline by the tool; the game plays the encoded files
'
# Standard library and POSIX headers are free everywhere: C++ headers (no folder,
# no extension) and these.
SYSTEM_HEADERS='
aio.h alloca.h arpa/* assert.h byteswap.h complex.h cpio.h ctype.h dirent.h dlfcn.h
elf.h endian.h err.h errno.h error.h execinfo.h fcntl.h features.h fenv.h float.h
fmtmsg.h fnmatch.h ftw.h getopt.h glob.h grp.h iconv.h inttypes.h iso646.h langinfo.h
libgen.h limits.h link.h linux/* locale.h malloc.h math.h monetary.h mqueue.h ndbm.h
net/* netdb.h netinet/* nl_types.h poll.h pthread.h pwd.h regex.h sched.h search.h
semaphore.h setjmp.h signal.h spawn.h stdalign.h stdarg.h stdatomic.h stdbool.h
stddef.h stdint.h stdio.h stdlib.h stdnoreturn.h string.h strings.h sys/* syslog.h
tar.h termios.h tgmath.h threads.h time.h uchar.h ulimit.h unistd.h utime.h utmpx.h
wchar.h wctype.h wordexp.h
'

# Folders that are data, not sources of the program.
EXCLUDED='tests/layers/fixture'

# --- The check ---------------------------------------------------------------
read -r -d '' CHECK <<'AWK' || true
# Splits a table row "name words... # reason" into row_name, row_list, row_reason.
function parse_row(line,    hash, n, w, i) {
    hash = index(line, "#")
    row_reason = hash ? substr(line, hash + 1) : ""
    sub(/^ +/, "", row_reason)
    if (hash) line = substr(line, 1, hash - 1)
    n = split(line, w, " ")
    row_name = w[1]
    row_list = ""
    for (i = 2; i <= n; i++) if (w[i] != "-") row_list = row_list " " w[i]
    return n
}

function glob_to_regex(glob) {
    gsub(/\./, "\\.", glob)
    gsub(/\*/, ".*", glob)
    return "^" glob "$"
}

function add_layer(name, list, reason) {
    layer_allowed[name] = list " " name
    layer_reason[name] = reason
}

# Whether path is folder or lies inside it.
function inside(path, folder) {
    return folder == "*" || path == folder || index(path, folder "/") == 1
}

function dir_of(path) {
    return path ~ /\// ? substr(path, 1, match(path, /\/[^\/]*$/) - 1) : "."
}

# The layer a path belongs to: the longest matching folder of the map, or "" when
# none holds it (and then unknown_folder names the folder that is missing).
function layer_of(path,    dir, best, name, below) {
    best = ""
    for (name in layer_allowed)
        if (inside(path, name) && length(name) > length(best)) best = name
    dir = dir_of(path)
    if (best == "") {
        unknown_folder = dir
        sub(/\/.*/, "", unknown_folder)
        if (unknown_folder == ".") unknown_folder = "the repository root"
        return ""
    }
    # A stacked folder holds files directly; each folder inside it needs its own row.
    if (best in stacked_set && dir != best) {
        below = substr(dir, length(best) + 2)
        sub(/\/.*/, "", below)
        unknown_folder = best "/" below
        return ""
    }
    return best
}

# Resolves "a/../b" and "./" in a path from the root.
function normalise(path,    n, part, out, i, depth) {
    n = split(path, part, "/")
    depth = 0
    for (i = 1; i <= n; i++) {
        if (part[i] == "" || part[i] == ".") continue
        if (part[i] == ".." && depth > 0) { depth--; continue }
        out[++depth] = part[i]
    }
    path = ""
    for (i = 1; i <= depth; i++) path = path (i > 1 ? "/" : "") out[i]
    return path
}

# A quoted include is found next to the including file first, then from the root,
# as the compiler looks for it.
function resolve(file, name,    beside) {
    beside = normalise(dir_of(file) "/" name)
    if (beside in known_file) return beside
    return normalise(name)
}

function system_header(name,    i) {
    if (name !~ /[.\/]/) return 1
    for (i = 1; i <= n_system; i++) if (name ~ system_regex[i]) return 1
    return 0
}

function report(file, line, folder, header, reason) {
    printf "%s:%d: %s may not include %s (%s)\n", file, line, folder, header, reason
    violations++
}

function check_repo_include(file, line, folder, header, target,    target_layer, n, allowed, i) {
    target_layer = layer_of(target)
    n = split(layer_allowed[folder], allowed, " ")
    for (i = 1; i <= n; i++) if (allowed[i] == "*") return
    if (target_layer == "") { report(file, line, folder, header, "folder not in the layer map"); return }
    for (i = 1; i <= n; i++) if (inside(target_layer, allowed[i])) return
    report(file, line, folder, header, layer_reason[folder])
}

function check_library_include(file, line, folder, header, name,    lib, n, places, i) {
    for (lib = 1; lib <= n_library; lib++)
        if (name ~ library_regex[lib]) break
    if (lib > n_library) {
        # Only an angle include can name a standard header; a macro names a library.
        if (header !~ /^</ || !system_header(name))
            report(file, line, folder, header, "outside library not in the layer map")
        return
    }
    n = split(library_places[lib], places, " ")
    for (i = 1; i <= n; i++) if (inside(file, places[i])) return
    report(file, line, folder, header, library_name[lib] ": " library_reason[lib])
}

function check_file(file,    folder, line_no, text, name) {
    folder = layer_of(file)
    if (folder == "") {
        printf "%s:1: %s holds sources (folder not in the layer map)\n", file, unknown_folder
        violations++
        return
    }
    files++
    line_no = 0
    while ((getline text < file) > 0) {
        line_no++
        if (text !~ /^[ \t]*#[ \t]*include[ \t"<A-Z_]/) continue
        sub(/^[ \t]*#[ \t]*include[ \t]*/, "", text)
        includes++
        if (text ~ /^"/) {
            name = substr(text, 2); sub(/".*/, "", name)
            check_repo_include(file, line_no, folder, "\"" name "\"", resolve(file, name))
        } else if (text ~ /^</) {
            name = substr(text, 2); sub(/>.*/, "", name)
            if (normalise(name) in known_file)
                check_repo_include(file, line_no, folder, "<" name ">", normalise(name))
            else
                check_library_include(file, line_no, folder, "<" name ">", name)
        } else {
            # A computed include names its header through a macro.
            name = text; sub(/[^A-Za-z0-9_].*/, "", name)
            check_library_include(file, line_no, folder, name, name)
        }
    }
    close(file)
}

BEGIN {
    n = split(layers, rows, "\n")
    for (r = 1; r <= n; r++) if (parse_row(rows[r])) add_layer(row_name, row_list, row_reason)
    stacked_set[stacked] = 1
    n = split(stack, rows, "\n")
    for (r = 1; r <= n; r++) {
        if (!parse_row(rows[r])) continue
        m = split(row_list, below, " ")
        list = "core"
        for (i = 1; i <= m; i++) list = list " " stacked "/" below[i]
        add_layer(stacked "/" row_name, list, row_reason)
    }
    n = split(libraries, rows, "\n")
    for (r = 1; r <= n; r++) {
        if (!parse_row(rows[r])) continue
        # Header patterns come before the word "in", the places allowed after it.
        m = split(row_list, words, " ")
        regex = ""; places = ""; after_in = 0
        for (i = 1; i <= m; i++) {
            if (words[i] == "in") after_in = 1
            else if (after_in) places = places " " words[i]
            else regex = regex (regex == "" ? "" : "|") glob_to_regex(words[i])
        }
        library_name[++n_library] = row_name
        library_regex[n_library] = regex
        library_places[n_library] = places
        library_reason[n_library] = row_reason
    }
    n_system = split(system_headers, words, " ")
    for (i = 1; i <= n_system; i++) system_regex[i] = glob_to_regex(words[i])
}

{ known_file[$0] = 1; sources[++n_files] = $0 }

END {
    for (f = 1; f <= n_files; f++) check_file(sources[f])
    if (violations) {
        printf "%d layer map violation%s\n", violations, violations == 1 ? "" : "s"
        exit 1
    }
    printf "layer map: %d files checked, %d includes checked, no violations\n", files, includes
}
AWK

root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
if [[ ! -d $root ]]; then
    echo "check-layers: no folder $root" >&2
    exit 2
fi
cd "$root"

prune=(-name .git -o -path './build' -o -path './build-*')
for folder in $EXCLUDED; do prune+=(-o -path "./$folder"); done

find . \( "${prune[@]}" \) -prune -o -type f \
    \( -name '*.h' -o -name '*.hpp' -o -name '*.inl' -o -name '*.cpp' -o -name '*.cc' \) -print |
    sed 's|^\./||' | LC_ALL=C sort |
    awk -v layers="$LAYERS" -v stack="$ENGINE_STACK" -v stacked="$STACKED" \
        -v libraries="$LIBRARIES" -v system_headers="$SYSTEM_HEADERS" "$CHECK"
