// SPDX-License-Identifier: MIT
// sphere.cpp - the sphere's projection tables, and the draw handed to the
// loops of the processor's vector set. All floating point is here in
// sphere_build, carried in extended precision and rounded to single or
// double exactly where the tables need it; the draws are table look-ups and
// additions only.
#include <globe/sphere.h>

#include "sphere_draw.h"

#include <globe/pc.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {
constexpr long double pi = 3.141592653589793;
constexpr long double two_pi = 6.283185307179586;
constexpr long double half_pi = 1.5707963267948966;

// Truncation toward zero through a 64-bit integer, as the tables convert.
int64_t trunc64(long double x) { return static_cast<int64_t>(x); }

// A drawn row: its pixels from `start` on, `count` of them, their texel
// distances in SphereMap::across from `at`, and its texture row's start.
struct Row {
    int start, count, at;
    uint16_t base;
};

// The piece of `row` from pixel j on, with its lanes.
template <int lanes>
SpherePiece piece_at(const SphereMap& map, const Row& row, int j, int pixels, SphereLanes<lanes>* distances)
{
    const int16_t* across = map.across.data() + row.at + j;
    for (int k = 0; k < pixels; ++k) distances->distance[k] = static_cast<uint8_t>(across[k] - across[0]);
    return {row.start + j, static_cast<uint16_t>(row.base + across[0]), static_cast<int16_t>(pixels)};
}

// The pieces of 64 lanes: each the longest that starts where the one
// before it ended.
void add_pieces(SphereMap* map, const Row& row)
{
    const int16_t* across = map->across.data() + row.at;
    for (int j = 0, taken = 0; j < row.count; j += taken) {
        for (taken = 1; taken < sphere_piece_pixels && j + taken < row.count; ++taken)
            if (across[j + taken] - across[j] >= sphere_piece_texels) break;
        SphereLanes<sphere_piece_pixels> lanes{};
        map->pieces.push_back(piece_at(*map, row, j, taken, &lanes));
        map->piece_lanes.push_back(lanes);
    }
}

// Where the cut of `lanes` pixels from pixel j of a row of `count` (at
// least `lanes`) begins: at j, the last one ending at the row's end; and how
// far its last texel lies from its first.
struct CutAt {
    int from, span;
};
CutAt cut_at(const int16_t* across, int count, int lanes, int j)
{
    const int from = std::min(j, count - lanes);
    return {from, across[from + lanes - 1] - across[from]};
}

// Rows cut into `lanes` pixels at a time as they are found, in their
// groups: the texels of group g lie within windows[g] from the first one's.
template <int lanes, const auto& windows>
struct Cuts {
    static constexpr size_t groups = std::size(windows);
    std::vector<SpherePiece> pieces[groups];
    std::vector<SphereLanes<lanes>> lanes_of[groups];

    // The row's cuts from its left, the last one ending at the row's end;
    // the row whole as a run when it is narrower, and a cut that no window
    // holds.
    void add(const SphereMap& map, const Row& row, std::vector<SphereRun>* runs)
    {
        const int16_t* across = map.across.data() + row.at;
        if (row.count < lanes) runs->push_back({row.start, row.at, row.base, static_cast<int16_t>(row.count)});
        for (int j = 0; row.count >= lanes && j < row.count; j += lanes) {
            const CutAt cut = cut_at(across, row.count, lanes, j);
            const int from = cut.from, span = cut.span;
            const size_t group = std::find_if(std::begin(windows), std::end(windows), [&](int w) { return span < w; }) -
                                 std::begin(windows);
            if (group == groups) {
                runs->push_back({row.start + from, row.at + from, row.base, lanes});
                continue;
            }
            SphereLanes<lanes> distances;
            pieces[group].push_back(piece_at(map, row, from, lanes, &distances));
            lanes_of[group].push_back(distances);
        }
    }

    // The groups one after the other, and where each ends.
    void put(std::vector<SpherePiece>* all, std::vector<SphereLanes<lanes>>* all_lanes, int* ends) const
    {
        for (size_t group = 0; group < groups; ++group) {
            all->insert(all->end(), pieces[group].begin(), pieces[group].end());
            all_lanes->insert(all_lanes->end(), lanes_of[group].begin(), lanes_of[group].end());
            ends[group] = static_cast<int>(all->size());
        }
    }
};

// The windows of the 32-lane draw's groups of chunks (SphereMap::chunk_ends).
constexpr int chunk_windows[] = {32, 64, 128};

// Whether the 64-lane draw takes the row as chunks (SphereMap::
// piece_rows_chunked): a row longer than a piece whose chunks' texels each
// lie within 64, so that one 256-bit permute looks each chunk up. A
// processor that does a 512-bit operation as two 256-bit ones draws such a
// row's chunks faster than its pieces; a row of fewer pixels, or whose
// texels lie further apart, it draws faster as pieces.
bool chunked_by_64_lanes(const SphereMap& map, const Row& row)
{
    if (row.count <= sphere_piece_pixels) return false;
    const int16_t* across = map.across.data() + row.at;
    for (int j = 0; j < row.count; j += sphere_chunk_pixels)
        if (cut_at(across, row.count, sphere_chunk_pixels, j).span >= chunk_windows[1]) return false;
    return true;
}
}

SphereMap sphere_build(int16_t w, int16_t h)
{
    SphereMap map;
    map.rows = static_cast<int16_t>(trunc64(w / pi));
    map.radius = static_cast<int16_t>(trunc64(w / two_pi));
    int rows = std::max<int>(map.rows, 0);
    map.half_width.resize(rows);
    map.offset.resize(rows);
    map.row_start.resize(rows);

    int16_t r = map.radius;
    for (int i = 0; i < rows; ++i) {
        int16_t d = static_cast<int16_t>(r - i);
        int16_t v = static_cast<int16_t>(r * r - d * d);
        map.half_width[i] = static_cast<int16_t>(trunc64(std::sqrt(static_cast<double>(v))));
    }

    float b = static_cast<float>(w / 4.0L);
    for (int i = 0; i < rows; ++i) {
        int16_t hw = map.half_width[i];
        map.offset[i].resize(std::max<int>(hw, 0));
        for (int k = 0; k < hw; ++k) {
            double q = static_cast<double>(static_cast<long double>(k) / hw);
            double s = static_cast<double>(asinl(q));
            float a = static_cast<float>(s / half_pi);
            map.offset[i][k] = static_cast<int16_t>(trunc64(static_cast<long double>(a) * b));
        }
    }

    if (rows > 0) {
        float step = static_cast<float>(static_cast<long double>(h) / rows);
        for (int i = 0; i < rows; ++i) {
            int64_t texture_row = trunc64(static_cast<long double>(i) * step);
            map.row_start[i] = static_cast<uint16_t>(w * texture_row);
        }
    }

    // The vector draws' rows, as the screen and the tables above give them.
    std::vector<Row> drawn;
    for (int i = 0; i < sphere_visible_rows(map); ++i) {
        const std::vector<int16_t>& o = map.offset[i];
        const int n = map.half_width[i];
        if (n <= 0) continue;
        SphereRowPixels pixels = sphere_row_pixels(i, n);
        // A row wider than the screen runs on into the next one, which is
        // drawn after it: the pixels they share are the next row's.
        if (i + 1 < sphere_visible_rows(map) && map.half_width[i + 1] > 0)
            pixels.count = std::min(pixels.count, sphere_row_pixels(i + 1, map.half_width[i + 1]).start - pixels.start);
        const int at = static_cast<int>(map.across.size());
        for (int k = n - 1; k >= 0; --k) map.across.push_back(static_cast<int16_t>(-o[k]));
        for (int k = 1; k < n; ++k) map.across.push_back(o[k]);
        map.across.resize(at + pixels.count);
        // Each path's cut only where a build has the path that draws from it.
        if constexpr (pc_target_arm64) {
            map.spans.push_back({static_cast<int16_t>(i), static_cast<int16_t>(pixels.count), pixels.start, at,
                                 static_cast<int16_t>(-o[n - 1])});
            for (int j = at; j < at + pixels.count; ++j)
                map.across_low.push_back(static_cast<uint8_t>(map.across[j] + o[n - 1]));
        }
        drawn.push_back({pixels.start, pixels.count, at, map.row_start[i]});
    }
    // The pieces, which every build draws, and the x86-64 and WebAssembly paths' cuts.
    if constexpr (pc_target_x86_64) {
        // The rows the 64-lane draw takes as chunks: their pieces last,
        // their chunks first in their groups.
        std::vector<bool> chunked(drawn.size());
        for (size_t r = 0; r < drawn.size(); ++r) chunked[r] = chunked_by_64_lanes(map, drawn[r]);
        for (size_t r = 0; r < drawn.size(); ++r)
            if (!chunked[r]) add_pieces(&map, drawn[r]);
        map.piece_rows_chunked = static_cast<int>(map.pieces.size());
        Cuts<sphere_chunk_pixels, chunk_windows> chunks;
        for (size_t r = 0; r < drawn.size(); ++r)
            if (chunked[r]) add_pieces(&map, drawn[r]), chunks.add(map, drawn[r], &map.chunk_runs);
        const size_t chunked_in[2] = {chunks.pieces[0].size(), chunks.pieces[1].size()};
        for (size_t r = 0; r < drawn.size(); ++r)
            if (!chunked[r]) chunks.add(map, drawn[r], &map.chunk_runs);
        chunks.put(&map.chunks, &map.chunk_lanes, map.chunk_ends);
        map.chunked_ends[0] = static_cast<int>(chunked_in[0]);
        map.chunked_ends[1] = map.chunk_ends[0] + static_cast<int>(chunked_in[1]);
    } else {
        for (const Row& row : drawn) add_pieces(&map, row);
    }
    if constexpr (pc_target_wasm128) {
        Cuts<sphere_slice_pixels, sphere_slice_windows> slices;
        for (const Row& row : drawn) slices.add(map, row, &map.slice_runs);
        slices.put(&map.slices, &map.slice_lanes, map.slice_ends);
    }
    map.across.resize(map.across.size() + sphere_across_spare);
    if constexpr (pc_target_arm64) map.across_low.resize(map.across.size());
    return map;
}

namespace {
// Each vector path's loops, in the order of pc_vectors.
using Draw = void (*)(const SphereMap&, const uint8_t*, int16_t);
#define DRAW(name, target, has) GLOBE_PATH_LOOPS(target, sphere_draw_##name, sphere_draw_plain),
constexpr Draw draws[] = {sphere_draw_plain, GLOBE_VECTOR_PATHS(DRAW)};
#undef DRAW
static_assert(std::size(draws) == std::size(pc_vectors));
}

void sphere_draw(const SphereMap& map, const uint8_t* texture, int16_t phase)
{
    // A map not made by sphere_build lacks what the vector loops read; and
    // a sphere of a few pieces (a texture under 32 texels wide, 33 pixels
    // at most) takes the plain loops no more time than the vector loops
    // take to set about it.
    if (map.pieces.size() <= 7) return sphere_draw_plain(map, texture, phase);
    draws[static_cast<int>(pc_vector())](map, texture, phase);
}
