/*
 * Turns a seed into the plan of a whole world: road graph, blocks, buildings, pavement paths,
 * water, coloured shapes grouped in chunks, and named sites for game systems. BuildLayout runs one
 * Builder, whose steps fill a shared WorldLayout in a fixed order. Roads and blocks come first as
 * plain data, pavements and crossings are derived from them, and the geometry steps then turn the
 * data into shapes. Water rects are cut out of whatever would cover them. Sites placed early keep
 * scattered trees and rocks away, and random values come from streams derived from the seed, so
 * the order of steps and draws is part of the result.
 */
#include "tools/worldgen/WorldLayout.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace worldgen {

// ---- Small pieces ------------------------------------------------------------------------------

Rect Rect::Intersect(const Rect& o) const {
    // Rects that miss each other give max edges beyond the min edges; that inside-out result is
    // replaced by a default Rect so callers need to test just empty().
    Rect r{std::max(x0, o.x0), std::max(z0, o.z0), std::min(x1, o.x1), std::min(z1, o.z1)};
    if (r.empty()) return {};
    return r;
}

// Cuts the holes out one after another, and the pieces left by one hole become the input for the
// next. The result covers the rest of `r` without overlaps, so it can be used for colliders as
// well as for faces. An empty `r` gives no pieces. Cutting {4, 4, 6, 6} from {0, 0, 10, 10} gives
// the strips z 0..4 and z 6..10 at full width, then x 0..4 and x 6..10 for z 4..6.
std::vector<Rect> Subtract(const Rect& r, const std::vector<Rect>& holes) {
    std::vector<Rect> pieces;
    if (!r.empty()) pieces.push_back(r);
    for (const Rect& h : holes) {
        std::vector<Rect> next;
        for (const Rect& p : pieces) {
            // A piece clear of the hole passes through whole; splitting it anyway would produce
            // strips that reach outside it.
            if (!p.Overlaps(h)) {
                next.push_back(p);
                continue;
            }
            // South and north strips span the whole width; west and east fill between them.
            const double zLo = std::max(p.z0, h.z0), zHi = std::min(p.z1, h.z1);
            // Each strip is added just where the hole stops short of that side of the piece, so a
            // hole that covers the piece completely leaves nothing.
            if (h.z0 > p.z0) next.push_back({p.x0, p.z0, p.x1, h.z0});
            if (h.z1 < p.z1) next.push_back({p.x0, h.z1, p.x1, p.z1});
            if (h.x0 > p.x0) next.push_back({p.x0, zLo, h.x0, zHi});
            if (h.x1 < p.x1) next.push_back({h.x1, zLo, p.x1, zHi});
        }
        pieces = std::move(next);
    }
    return pieces;
}

// The returned reference is to a static, so it stays good for the whole run. The ring's two 3.5 m
// lanes make the 7 m that kRingHalf states separately, and the pavement width 3 is repeated in
// kPave; change them together. The hill road has pavement width 0, which also keeps zebra
// crossings off it.
const RoadProfile& Profile(RoadClass road) {
    static const RoadProfile kStreet{1, 4, 3}, kRing{2, 3.5, 3}, kSpur{1, 4, 3}, kHill{1, 4, 0};
    switch (road) {
        case RoadClass::Ring:
            return kRing;
        case RoadClass::Spur:
            return kSpur;
        case RoadClass::HillRoad:
            return kHill;
        case RoadClass::Street:
            break;
    }
    // Street leaves the switch and lands here, as would a value outside the enum.
    return kStreet;
}

std::vector<LaneLine> LanesOf(const RoadSegment& s) {
    const RoadProfile& p = Profile(s.road);
    std::vector<LaneLine> lanes;
    for (int dir = 0; dir < 2; ++dir) {
        const bool forward = dir == 0;
        for (int lane = 0; lane < p.lanesPerDirection; ++lane) {
            LaneLine l;
            l.segment = s.id;
            l.forward = forward;
            l.lane = lane;
            const double offset = p.laneWidth * (lane + 0.5);
            const size_t n = s.centre.size();
            for (size_t k = 0; k < n; ++k) {
                // Backward lanes walk the centre line from its last point, so their points too
                // come out in the direction of travel.
                const size_t i = forward ? k : n - 1 - k;
                // Direction of travel at this point, from its neighbours on the line.
                const Vec3& a = s.centre[forward ? (i == 0 ? 0 : i - 1) : (i + 1 < n ? i + 1 : i)];
                // At an end of the line the missing neighbour is replaced by the point itself, so
                // the direction comes from the one edge there; an inner point uses the chord
                // between both neighbours.
                const Vec3& b = s.centre[forward ? (i + 1 < n ? i + 1 : i) : (i == 0 ? 0 : i - 1)];
                double dx = b.x - a.x, dz = b.z - a.z;
                const double len = std::sqrt(dx * dx + dz * dz);
                // Coincident neighbours leave the direction at zero, which puts the point on the
                // centre line instead of dividing by zero.
                if (len > 0) dx /= len, dz /= len;
                // Keep left: the lane lies to the left of the direction of travel.
                l.points.push_back(
                    {s.centre[i].x - dz * offset, s.centre[i].y, s.centre[i].z + dx * offset});
            }
            lanes.push_back(std::move(l));
        }
    }
    return lanes;
}

// Rows are looked up by the paint constants, so their order must match those. The awning rows and
// the wall rows must also stay in unbroken runs, because the builder picks them as kAwningFirst or
// kBuildingFirst plus an offset; the animal park's banner, for one, takes kAwningFirst + 3 for
// saffron.
const Paint& PaintOf(int paint) {
    static const Paint kTable[kPaintCount] = {
        {"Asphalt", 0.2, 0.2, 0.21, 1},
        {"Pavement", 0.6, 0.58, 0.55, 1},
        {"Grass", 0.34, 0.5, 0.24, 1},
        {"Plaza", 0.78, 0.7, 0.56, 1},
        {"Stone", 0.52, 0.5, 0.47, 1},
        {"Mud", 0.25, 0.22, 0.17, 1},
        {"Sand", 0.8, 0.72, 0.52, 1},
        {"Dirt", 0.56, 0.46, 0.31, 1},
        {"Concrete", 0.62, 0.62, 0.6, 1},
        {"Marking", 0.92, 0.92, 0.9, 1},
        {"Marking Yellow", 0.95, 0.78, 0.2, 1},
        // Zebra stripes across a road that runs along z (the pattern changes along x only).
        {"Crossing", 0.88, 0.88, 0.86, 1, "Zebra", 0.35, 0.01},
        {"Trunk", 0.38, 0.26, 0.16, 1},
        {"Leaves", 0.2, 0.42, 0.16, 1},
        {"Leaves Light", 0.35, 0.55, 0.2, 1},
        {"Rock", 0.5, 0.48, 0.44, 1},
        {"Metal", 0.27, 0.28, 0.3, 1},
        {"Fence", 0.45, 0.33, 0.2, 1},
        {"Boundary Red", 0.75, 0.18, 0.15, 1},
        {"White", 0.95, 0.95, 0.93, 1},
        {"Shutter", 0.42, 0.45, 0.5, 1},
        {"Glass", 0.22, 0.3, 0.36, 1},
        {"Water Tank", 0.08, 0.08, 0.09, 1},
        {"Hill Grass", 0.42, 0.5, 0.28, 1},
        {"Olive", 0.36, 0.4, 0.26, 1},
        {"Club", 0.45, 0.2, 0.5, 1},
        {"Fountain Water", 0.3, 0.55, 0.7, 1},
        {"Path", 0.72, 0.64, 0.48, 1},
        {"Crossing Turned", 0.88, 0.88, 0.86, 1, "Zebra", 0.01, 0.35},
        // Awnings.
        {"Awning Red", 0.78, 0.2, 0.16, 1},
        {"Awning Green", 0.18, 0.55, 0.3, 1},
        {"Awning Blue", 0.2, 0.35, 0.72, 1},
        {"Awning Saffron", 0.95, 0.6, 0.12, 1},
        {"Awning Yellow", 0.95, 0.82, 0.2, 1},
        // Walls: the pastel and earth colours of the old town.
        {"Wall Cream", 0.93, 0.85, 0.68, 1},
        {"Wall Terracotta", 0.8, 0.5, 0.38, 1},
        {"Wall Ochre", 0.9, 0.7, 0.4, 1},
        {"Wall Turquoise", 0.5, 0.75, 0.76, 1},
        {"Wall Pink", 0.9, 0.62, 0.7, 1},
        {"Wall Pistachio", 0.7, 0.82, 0.6, 1},
        {"Wall Whitewash", 0.86, 0.86, 0.83, 1},
        {"Wall Sky", 0.6, 0.7, 0.88, 1},
        {"Wall Sandstone", 0.78, 0.66, 0.5, 1},
        {"Wall Lemon", 0.93, 0.88, 0.5, 1},
    };
    // An index outside the table, such as the -1 given to boxes that serve as colliders, reads the
    // first row rather than memory beyond the table.
    return kTable[paint >= 0 && paint < kPaintCount ? paint : 0];
}

// Searches from the front and returns the first site with exactly this path, or null. The pointer
// leads into `sites`, so it does not outlive the layout or a change to that list.
const Site* WorldLayout::FindSite(const std::string& path) const {
    for (const Site& s : sites)
        if (s.path == path) return &s;
    return nullptr;
}

namespace {

// ---- Layout constants (m) ------------------------------------------------------------------

constexpr double kP = 0.15;           // pavement and plaza height above the road
// Has to equal the pavement width in the street, ring and spur profiles, since blocks are inset by
// this value while bridges use the profile's.
constexpr double kPave = 3;           // pavement width
// Lies below the deepest basin floor, the lake's at -4, so the sides of the slab close the basins
// all the way down.
constexpr double kGroundBottom = -5;  // underside of the ground slab
constexpr int kLineCount = 15;        // road lines each way, 100 m apart
constexpr double kFirstLine = -700;
constexpr double kSpacing = 100;
constexpr double kRingHalf = 7;  // the ring road's carriageway half-width
constexpr double kCityEdge = 700 + kRingHalf;
// Centre of the pavement outside the ring: 707 + 1.5 = 708.5.
constexpr double kOuterPath = kCityEdge + kPave / 2;
constexpr double kBoundary = 1200;  // the boundary walls' inner faces
// The ground goes 100 m past the boundary walls, so it does not end at their feet.
constexpr double kGroundHalf = 1300;

// The hill east of the city and the road up its west face.
constexpr double kHillFootX = 860, kHillTopX = 960, kHillZ = 300, kHillHeight = 18;
// Centred on x 1000, z 300. With the inset of 100 the flat top spans x 960..1040 and z 260..340.
// The road climbs from x 860 to 960, exactly the width of the sloping face, so its straight line
// lies on the slope; moving the base, the inset or kHillTopX alone would lift it off or bury it.
const Rect kHillBase{860, 160, 1140, 440};
constexpr double kHillInset = 100;
// The road south to the animal park ends at its car park.
constexpr double kSouthSpurEnd = -770;

// Lies inside the park, which spans x -500..-200 and z 200..500.
const Rect kLake{-430, 290, -270, 410};
// Its east end is exactly the lake's west edge, x -430. Water() compares the two with == to leave
// the mouth open, so both must keep the same number.
const Rect kRiver{-kGroundHalf, 340, -430, 360};
// Lies inside the animal park; the animal places there are chosen to stay off it.
const Rect kPond{120, -1000, 180, -960};
const Rect kAnimalPark{-250, -1120, 250, -795};
const Rect kDepot{350, -840, 470, -730};
const Rect kRampPark{-150, 760, 150, 960};

// Coordinate of road line `k`, the same for x and z: Line(0) is -700, Line(7) is 0 and Line(14) is
// 700.
double Line(int k) {
    return kFirstLine + kSpacing * k;
}
bool RingLine(int k) {
    return k == 0 || k == kLineCount - 1;
}
// Half the carriageway on that line, 7 m on the ring and 4 m elsewhere. Blocks start at this
// distance from the line.
double LineHalf(int k) {
    return RingLine(k) ? kRingHalf : Profile(RoadClass::Street).halfWidth();
}

// splitmix64: small, fast and the same everywhere. Ranges are mapped with integer steps so no
// floating-point library call decides a value.
class Rng {
public:
    // The seed is the whole state, so equal seeds give equal sequences.
    explicit Rng(uint64_t seed) : s_(seed) {}
    // Steps the state by a fixed odd constant and scrambles a copy of it. Unsigned overflow wraps
    // by definition, so the values are the same on each platform.
    uint64_t Next() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // lo..hi, both included.
    int Int(int lo, int hi) {
        // A range with one value, or an inverted one, returns `lo` without drawing. A change that
        // makes a range collapse therefore shifts the later values of the same stream.
        if (hi <= lo) return lo;
        return lo + int(Next() % uint64_t(hi - lo + 1));
    }
    // lo, lo + step, ... up to hi.
    double Step(double lo, double hi, double step) {
        // Counts whole steps. The small addend saves the last step when the division falls just
        // under a whole number: 1.8 to 2.8 in steps of 0.2 can come out slightly below 5, and `hi`
        // would then be unreachable.
        const int n = int(std::floor((hi - lo) / step + 1e-9));
        return lo + step * Int(0, std::max(0, n));
    }
    // 0 is never true and 100 always is; either way one number is drawn.
    bool Chance(int percent) { return Int(0, 99) < percent; }

private:
    uint64_t s_;
};

// A stream per purpose, so changing one part of the generator leaves the rest of the city as it
// was.
Rng Stream(uint64_t seed, uint64_t salt) {
    // Seed and salt are mixed and the first output seeds the real stream, so neighbouring salts do
    // not start from neighbouring states. Uses with the same salt would get identical values: city
    // blocks take 1000 to 2313, roofs 5000 plus the chunk count, the special places 6001 to 6004,
    // riverside trees 6307 and 6404.
    Rng mix(seed * 0x100000001B3ull ^ (salt + 0x51ED270B27ull));
    return Rng(mix.Next());
}

// A horizontal direction, kept at unit length so that multiplying by metres gives an offset.
struct Dir {
    double x, z;
};
// Rise names a side of a box here: the result points out of that side. For a wedge the same enum
// names the side at which it is high.
Dir Outward(Rise r) {
    switch (r) {
        case Rise::PosX:
            return {1, 0};
        case Rise::NegX:
            return {-1, 0};
        case Rise::PosZ:
            return {0, 1};
        case Rise::NegZ:
            break;
    }
    return {0, -1};
}
// The yaw that faces a wall whose outward normal is `r`.
double YawFacing(Rise r) {
    // Yaw 0 looks along +z and 90 along +x. Someone before a wall that faces +x must look along
    // -x, hence 270.
    switch (r) {
        case Rise::PosX:
            return 270;
        case Rise::NegX:
            return 90;
        case Rise::PosZ:
            return 180;
        case Rise::NegZ:
            break;
    }
    return 0;
}

// Holds the state shared by the steps: the layout being filled, the water holes, and the counters
// that number sites and bridges. It is good for one Build(), which hands the layout away.
class Builder {
public:
    explicit Builder(uint64_t seed) : seed_(seed) { L_.seed = seed; }

    WorldLayout Build() {
        L_.city = {-kCityEdge, -kCityEdge, kCityEdge, kCityEdge};
        L_.playArea = {-kBoundary, -kBoundary, kBoundary, kBoundary};
        L_.groundArea = {-kGroundHalf, -kGroundHalf, kGroundHalf, kGroundHalf};
        // These must be the same rects that Water() gives its basins. Ground, plinths, pavements
        // and paths are cut by this list, so a basin missing from it would be covered over.
        holes_ = {kLake, kRiver, kPond};
        // Roads come first because crossings need the junctions and their trims.
        Roads();
        Blocks();
        // Must run before anything that scatters trees or rocks, since Scatter() keeps clear of
        // the sites that exist at that moment.
        Anchors();
        Pavements();
        // Needs the junctions from Roads() as well as the paths from Pavements(), into which it
        // inserts points.
        Crossings();
        Ground();
        Water();
        RoadGeometry();
        OuterPavements();
        for (Block& b : L_.blocks)
            BlockGeometry(b);
        Hill();
        AnimalPark();
        Depot();
        RampPark();
        Outskirts();
        Boundary();
        // A member is not moved out by a plain return, so without std::move the whole layout would
        // be copied.
        return std::move(L_);
    }

private:
    // ---- Chunks and shapes --------------------------------------------------------------

    Chunk& C(const std::string& path) {
        // Finds the chunk for a path or creates it. Use the reference only until the next call
        // with a new path, because adding a chunk may move the others. For the same reason the map
        // stores an index instead of a pointer.
        auto it = chunkIndex_.find(path);
        if (it != chunkIndex_.end()) return L_.chunks[it->second];
        // Stored before the push, while size() is still the index the new chunk will get.
        chunkIndex_[path] = L_.chunks.size();
        L_.chunks.push_back({path, {}});
        return L_.chunks.back();
    }

    static void Box(Chunk& c, const Rect& r, double y0, double y1, int paint,
                    Collide collide = Collide::Box) {
        // Silently drops boxes without area or height, so callers can pass the results of
        // intersections and differences unchecked.
        if (r.empty() || y1 <= y0) return;
        Shape s;
        s.kind = ShapeKind::Box;
        s.min = {r.x0, y0, r.z0};
        s.max = {r.x1, y1, r.z1};
        // Ground() and BlockGeometry() pass paint -1 for a box that carries the collision while
        // Top() supplies the coloured surface.
        s.paint = paint;
        s.collide = collide;
        c.shapes.push_back(s);
    }
    // A level face seen from above. It comes without collision, so something solid has to lie
    // beneath it.
    static void Top(Chunk& c, const Rect& r, double y, int paint) {
        if (r.empty()) return;
        Quad(c, {r.x0, y, r.z0}, {r.x1, y, r.z0}, {r.x1, y, r.z1}, {r.x0, y, r.z1}, paint);
    }
    // The corners go round the edge in order and need not be level, which is how road strips
    // follow the hill. The bounds are computed from all four, so a level quad has equal min.y and
    // max.y.
    static void Quad(Chunk& c, Vec3 a, Vec3 b, Vec3 d, Vec3 e, int paint) {
        Shape s;
        s.kind = ShapeKind::Quad;
        s.corners[0] = a, s.corners[1] = b, s.corners[2] = d, s.corners[3] = e;
        s.min = {std::min({a.x, b.x, d.x, e.x}), std::min({a.y, b.y, d.y, e.y}),
                 std::min({a.z, b.z, d.z, e.z})};
        s.max = {std::max({a.x, b.x, d.x, e.x}), std::max({a.y, b.y, d.y, e.y}),
                 std::max({a.z, b.z, d.z, e.z})};
        s.paint = paint;
        s.collide = Collide::None;
        c.shapes.push_back(s);
    }
    // A ramp from `y0` up to `y1`, high on the side named by `rise`. It collides as a mesh, since
    // a box would turn the slope into a wall. Unlike Box() it does not filter out empty rects.
    static void Wedge(Chunk& c, const Rect& r, double y0, double y1, Rise rise, int paint) {
        Shape s;
        s.kind = ShapeKind::Wedge;
        s.min = {r.x0, y0, r.z0};
        s.max = {r.x1, y1, r.z1};
        s.rise = rise;
        s.paint = paint;
        s.collide = Collide::Mesh;
        c.shapes.push_back(s);
    }
    // The caller chooses the collision: Mesh where the player stands on the shape, as on the
    // fountain rim and the helipad, Box for posts such as tree trunks, and None for decoration.
    static void Prism(Chunk& c, const Rect& r, double y0, double y1, int paint, Collide collide) {
        Shape s;
        s.kind = ShapeKind::Prism;
        s.min = {r.x0, y0, r.z0};
        s.max = {r.x1, y1, r.z1};
        s.paint = paint;
        s.collide = collide;
        c.shapes.push_back(s);
    }
    static void Blob(Chunk& c, const Rect& r, double y0, double y1, int paint, Collide collide) {
        Shape s;
        s.kind = ShapeKind::Blob;
        s.min = {r.x0, y0, r.z0};
        s.max = {r.x1, y1, r.z1};
        s.paint = paint;
        s.collide = collide;
        c.shapes.push_back(s);
    }
    // `hx` and `hz` are half sizes: Around(x, z, 0.3, 0.3) is 0.6 m wide.
    static Rect Around(double x, double z, double hx, double hz) {
        return {x - hx, z - hz, x + hx, z + hz};
    }

    // Draws trunk height, crown radius and leaf colour, in that order. The crown starts 0.6 m
    // below the top of the trunk so no gap shows. With a trunk of 3 m and a radius of 2 on ground
    // at 0.15, it spans 2.55 to 5.95. The trunk alone collides, so one can walk under the leaves.
    void Tree(Chunk& c, double x, double z, double y, Rng& rng) {
        const double trunk = rng.Step(2.4, 3.6, 0.2);
        const double r = rng.Step(1.8, 2.8, 0.2);
        Prism(c, Around(x, z, 0.3, 0.3), y, y + trunk, kTrunk, Collide::Box);
        const double base = y + trunk - 0.6;
        Blob(c, Around(x, z, r, r), base, base + r * 1.7, rng.Chance(50) ? kLeaves : kLeavesLight,
             Collide::None);
    }

    // Points at least `spacing` apart inside `area` and outside every rect of `avoid`.
    std::vector<Vec3> Scatter(const Rect& area, int count, double spacing,
                              const std::vector<Rect>& avoid, Rng& rng, double siteMargin = 4) {
        // Tries random points on a half-metre grid and keeps those that pass all the tests. The 30
        // tries per wanted point bound the work, so a crowded area returns fewer points than asked
        // for. The points have y 0; callers supply the ground height.
        std::vector<Vec3> out;
        for (int attempt = 0; attempt < count * 30 && int(out.size()) < count; ++attempt) {
            const double x = rng.Step(area.x0, area.x1, 0.5);
            const double z = rng.Step(area.z0, area.z1, 0.5);
            bool ok = true;
            // The rects are tested against the point alone, so callers enlarge them to leave room
            // for a crown or a rock.
            for (const Rect& a : avoid)
                if (a.Contains(x, z)) ok = false;
            // Nothing grows on a place the game uses.
            for (const Site& s : L_.sites)
                if (s.kind != SiteKind::Group && std::abs(s.position.x - x) < siteMargin &&
                    std::abs(s.position.z - z) < siteMargin)
                    ok = false;
            // Compares squared distances with the points accepted so far, which needs no square
            // root.
            for (const Vec3& p : out)
                if ((p.x - x) * (p.x - x) + (p.z - z) * (p.z - z) < spacing * spacing) ok = false;
            if (ok) out.push_back({x, 0, z});
        }
        return out;
    }

    // ---- Sites ----------------------------------------------------------------------------

    Site& AddSite(const std::string& path, SiteKind kind, Vec3 pos, double yaw = 0, Vec3 size = {},
                  const std::string& tag = "", const std::string& detail = "", double pitch = 0) {
        // Paths work like folders, with "/" between a site and its children. Duplicates are not
        // rejected, and FindSite() would see just the first, so callers number repeated names.
        Site s;
        s.path = path;
        s.kind = kind;
        s.position = pos;
        s.yaw = yaw;
        s.pitch = pitch;
        s.size = size;
        s.tag = tag;
        s.detail = detail;
        L_.sites.push_back(s);
        return L_.sites.back();
    }

    // A wall, ledge or step: the volume at its foot and where the move ends.
    void Traversal(const std::string& action, Vec3 approach, double yaw, Vec3 size, Vec3 target) {
        // A new action's counter starts at 0, so its first path ends in " 1". The numbers follow
        // the order of the calls: a move added earlier in the build renames the later ones of the
        // same action.
        const std::string path =
            "Traversal/" + action + " " + std::to_string(++traversals_[action]);
        AddSite(path, SiteKind::Traversal, approach, yaw, size, "", action);
        AddSite(path + "/Target", SiteKind::LadderPoint, target, yaw);
    }

    // A ladder on a wall face: `x`, `z` on the face, `out` the face's outward normal.
    void Ladder(Chunk& c, double x, double z, Rise out, double y0, double y1) {
        // `side` is the outward normal turned by 90 degrees and runs along the wall, so one piece
        // of code serves all four faces.
        const Dir o = Outward(out);
        const Dir side{-o.z, o.x};
        const double off = 0.12;
        // Two rails 0.5 m apart, 0.12 m off the wall, which continue 0.9 m above the top as a
        // handhold.
        for (int rail = -1; rail <= 1; rail += 2) {
            const double rx = x + o.x * off + side.x * 0.25 * rail;
            const double rz = z + o.z * off + side.z * 0.25 * rail;
            Box(c, Around(rx, rz, 0.03, 0.03), y0, y1 + 0.9, kMetal, Collide::None);
        }
        // The 0.01 keeps a rung that falls exactly on the top. On the 6 m depot tower the
        // twentieth rung is at 6.0, and repeated adding of 0.3 could put it a hair above.
        for (double y = y0 + 0.3; y < y1 + 0.01; y += 0.3) {
            // The rung is 0.54 m long along the wall and 0.04 m deep; `side` is zero on one axis,
            // which selects the short size there.
            const double hx = std::abs(side.x) * 0.25 + 0.02, hz = std::abs(side.z) * 0.25 + 0.02;
            Box(c, Around(x + o.x * off, z + o.z * off, hx, hz), y - 0.02, y + 0.02, kMetal,
                Collide::None);
        }
        // The climber looks at the wall. Points at the bottom stand outside the face, along +`o`,
        // and points at the top lie behind it on the roof, along -`o`.
        const double face = YawFacing(out);
        const std::string path = "Traversal/Ladder " + std::to_string(++ladders_);
        // The parent is a Group, which Scatter() ignores; its children are the places to keep
        // clear.
        AddSite(path, SiteKind::Group, {x + o.x * 0.55, y0, z + o.z * 0.55}, face);
        AddSite(path + "/EnterBottom", SiteKind::LadderPoint, {x + o.x * 0.55, y0, z + o.z * 0.55},
                face);
        AddSite(path + "/ExitBottom", SiteKind::LadderPoint, {x + o.x * 0.8, y0, z + o.z * 0.8},
                face);
        // Whoever enters from the roof looks outward, the opposite way. The fmod wraps the sum:
        // 270 + 180 = 450 becomes 90.
        AddSite(path + "/EnterTop", SiteKind::LadderPoint, {x - o.x * 0.6, y1, z - o.z * 0.6},
                std::fmod(face + 180, 360));
        AddSite(path + "/ExitTop", SiteKind::LadderPoint, {x - o.x * 1.2, y1, z - o.z * 1.2}, face);
        AddSite(path + "/BottomZone", SiteKind::Zone, {x + o.x * 0.6, y0, z + o.z * 0.6}, face,
                {1.2, 2, 1.2});
        AddSite(path + "/TopZone", SiteKind::Zone, {x - o.x * 0.8, y1, z - o.z * 0.8}, face,
                {1.2, 2, 1.2});
    }

    // ---- Roads ------------------------------------------------------------------------------

    // 0: ordinary block; 1: the market square; 2: the park. Cells outside the grid are -1.
    static int Area(int i, int j) {
        // Cell i lies between lines i and i + 1. The market covers cells 6 and 7 both ways, x and
        // z -100..100; the park covers columns 2 to 4 and rows 9 to 11. Blocks() repeats these
        // ranges, so change both together.
        if (i < 0 || j < 0 || i >= kLineCount - 1 || j >= kLineCount - 1) return -1;
        if (i >= 6 && i <= 7 && j >= 6 && j <= 7) return 1;
        if (i >= 2 && i <= 4 && j >= 9 && j <= 11) return 2;
        return 0;
    }
    // Ordinary cells (0) and cells outside the grid (-1) do not count as a shared feature, so the
    // streets between plain blocks and the ring at the border survive.
    static bool SameFeature(int a, int b) { return a > 0 && a == b; }

    int AddJunction(Vec3 p) {
        Junction j;
        // The id is the index in the list, and all lookups depend on that; junctions must not be
        // removed or reordered.
        j.id = int(L_.junctions.size());
        j.position = p;
        L_.junctions.push_back(j);
        return j.id;
    }
    // Both junctions must exist already, and `centre` must run from `a` to `b` with at least two
    // points, because Away() reads the neighbour of each end. The segment registers itself with
    // both junctions, which is how trims and crossings find the other arms.
    int AddSegment(int a, int b, RoadClass road, std::string line, std::vector<Vec3> centre) {
        RoadSegment s;
        s.id = int(L_.roads.size());
        s.from = a;
        s.to = b;
        s.road = road;
        s.line = std::move(line);
        s.centre = std::move(centre);
        L_.junctions[size_t(a)].segments.push_back(s.id);
        L_.junctions[size_t(b)].segments.push_back(s.id);
        L_.roads.push_back(std::move(s));
        return L_.roads.back().id;
    }

    // All segments of one line share the name, so RoadGeometry() collects them in one chunk. The
    // four ring sides have their own names.
    static std::string LineName(bool vertical, int k) {
        if (vertical) {
            if (k == 0) return "Ring west";
            if (k == kLineCount - 1) return "Ring east";
            return "Street x=" + std::to_string(int(Line(k)));
        }
        if (k == 0) return "Ring south";
        if (k == kLineCount - 1) return "Ring north";
        return "Street z=" + std::to_string(int(Line(k)));
    }

    // Builds the graph in four passes: list the grid segments, create the junctions they touch,
    // join them, then add the roads out of town. Trims come last, because they need the complete
    // list of arms at each junction.
    void Roads() {
        // Which grid segments exist: a street between two cells of one feature area is gone.
        struct Seg {
            bool vertical;
            int line, step;  // line index, and the cell index along it
        };
        std::vector<Seg> segs;
        // A segment along z on line kx separates cells kx - 1 and kx. On the first line the left
        // cell is outside and yields -1, which keeps the ring.
        for (int kx = 0; kx < kLineCount; ++kx)
            for (int kz = 0; kz + 1 < kLineCount; ++kz)
                if (!SameFeature(Area(kx - 1, kz), Area(kx, kz))) segs.push_back({true, kx, kz});
        // The same for segments along x, with the cells below and above the line.
        for (int kz = 0; kz < kLineCount; ++kz)
            for (int kx = 0; kx + 1 < kLineCount; ++kx)
                if (!SameFeature(Area(kx, kz - 1), Area(kx, kz))) segs.push_back({false, kz, kx});
        // Marks the grid points that a road touches. The middle of the market and four points
        // inside the park touch none and get no junction, so no isolated ones appear.
        std::vector<int> used(kLineCount * kLineCount, 0);
        for (const Seg& s : segs) {
            // `line` is the fixed index and `step` the running one. A segment along z starts at
            // (line, step) and ends at (line, step + 1); along x the two roles swap.
            const int ax = s.vertical ? s.line : s.step, az = s.vertical ? s.step : s.line;
            const int bx = s.vertical ? ax : ax + 1, bz = s.vertical ? az + 1 : az;
            used[size_t(az * kLineCount + ax)] = used[size_t(bz * kLineCount + bx)] = 1;
        }
        // Maps a grid point to its junction id. The -1 of a point without a road is not read
        // below, since the segments are the same ones that set `used`.
        std::vector<int> grid(kLineCount * kLineCount, -1);
        for (int kz = 0; kz < kLineCount; ++kz)
            for (int kx = 0; kx < kLineCount; ++kx)
                if (used[size_t(kz * kLineCount + kx)])
                    grid[size_t(kz * kLineCount + kx)] = AddJunction({Line(kx), 0, Line(kz)});
        for (const Seg& s : segs) {
            const int ax = s.vertical ? s.line : s.step, az = s.vertical ? s.step : s.line;
            const int bx = s.vertical ? ax : ax + 1, bz = s.vertical ? az + 1 : az;
            const int a = grid[size_t(az * kLineCount + ax)],
                      b = grid[size_t(bz * kLineCount + bx)];
            AddSegment(a, b, RingLine(s.line) ? RoadClass::Ring : RoadClass::Street,
                       LineName(s.vertical, s.line),
                       {L_.junctions[size_t(a)].position, L_.junctions[size_t(b)].position});
        }
        // Out of the city: east to the hill and up it, south to the animal park.
        const int ringEast = grid[size_t(10 * kLineCount + 14)];
        const int foot = AddJunction({kHillFootX, 0, kHillZ});
        const int top = AddJunction({kHillTopX, kHillHeight, kHillZ});
        AddSegment(ringEast, foot, RoadClass::Spur, "Spur east",
                   {L_.junctions[size_t(ringEast)].position, L_.junctions[size_t(foot)].position});
        AddSegment(foot, top, RoadClass::HillRoad, "Hill road",
                   {L_.junctions[size_t(foot)].position, L_.junctions[size_t(top)].position});
        // Row 0, column 7 is the point (0, -700), straight north of the car park.
        const int ringSouth = grid[size_t(0 * kLineCount + 7)];
        const int carPark = AddJunction({0, 0, kSouthSpurEnd});
        AddSegment(
            ringSouth, carPark, RoadClass::Spur, "Spur south",
            {L_.junctions[size_t(ringSouth)].position, L_.junctions[size_t(carPark)].position});

        // The junction box ends where the crossing roads' carriageways end; the zebra crossing
        // lies on the pavement band just beyond.
        for (RoadSegment& s : L_.roads) {
            // Handles both ends separately, as a segment may meet the wide ring at one end and a
            // street at the other.
            for (int end = 0; end < 2; ++end) {
                const Junction& j = L_.junctions[size_t(end == 0 ? s.from : s.to)];
                const Dir d = Away(s, end == 0 ? s.from : s.to);
                double trim = 0;
                // Takes the widest road that crosses this one. Arms within 60 degrees of the same
                // axis are skipped, so the continuation straight ahead does not count. A street
                // meeting another street gets trim 4 and its crossing at 4 + 1.5 = 5.5; where it
                // meets the ring they are 7 and 8.5.
                for (int other : j.segments) {
                    if (other == s.id) continue;
                    const RoadSegment& o = L_.roads[size_t(other)];
                    const Dir od = Away(o, j.id);
                    if (std::abs(od.x * d.x + od.z * d.z) < 0.5)
                        trim = std::max(trim, Profile(o.road).halfWidth());
                }
                // 0 stands for no crossing, at a dead end, at a plain continuation such as the
                // foot of the hill, or on a road without pavement. The later steps test for it.
                const double crossing =
                    trim > 0 && Profile(s.road).pavementWidth > 0 ? trim + kPave / 2 : 0;
                (end == 0 ? s.trimStart : s.trimEnd) = trim;
                (end == 0 ? s.crossingStart : s.crossingEnd) = crossing;
            }
        }
    }

    // Unit direction along a segment, leaving junction `j`, on the ground plane.
    Dir Away(const RoadSegment& s, int j) const {
        // Ignores height, so the hill road gets a unit vector as well. The two points used must
        // differ in x or z, or the division fails.
        const bool atFrom = s.from == j;
        const Vec3& a = atFrom ? s.centre[0] : s.centre.back();
        const Vec3& b = atFrom ? s.centre[1] : s.centre[s.centre.size() - 2];
        const double dx = b.x - a.x, dz = b.z - a.z, len = std::sqrt(dx * dx + dz * dz);
        return {dx / len, dz / len};
    }

    // ---- Blocks ----------------------------------------------------------------------------

    void Blocks() {
        // The cells of a feature area merge into one block, created at the first cell the scan
        // reaches; the flags skip the others.
        bool marketDone = false, parkDone = false;
        for (int j = 0; j + 1 < kLineCount; ++j) {
            for (int i = 0; i + 1 < kLineCount; ++i) {
                const int area = Area(i, j);
                Block b;
                int i0 = i, i1 = i, j0 = j, j1 = j;
                if (area == 1) {
                    if (marketDone) continue;
                    marketDone = true;
                    b.name = "Market";
                    b.kind = BlockKind::Market;
                    i0 = 6, i1 = 7, j0 = 6, j1 = 7;
                } else if (area == 2) {
                    if (parkDone) continue;
                    parkDone = true;
                    b.name = "Park";
                    b.kind = BlockKind::Park;
                    i0 = 2, i1 = 4, j0 = 9, j1 = 11;
                } else {
                    b.name = "Block " + std::to_string(i) + "," + std::to_string(j);
                    // The river runs through these two cells. They keep open grass instead of
                    // lots, which would otherwise stand in the water.
                    b.kind = j == 10 && i <= 1 ? BlockKind::Riverside : BlockKind::City;
                }
                // The block begins where the carriageways end, so its outer 3 m are pavement.
                // Between two streets it is 100 - 4 - 4 = 92 m wide; beside the ring it is 100 - 7
                // - 4 = 89 m.
                b.rect = {Line(i0) + LineHalf(i0), Line(j0) + LineHalf(j0),
                          Line(i1 + 1) - LineHalf(i1 + 1), Line(j1 + 1) - LineHalf(j1 + 1)};
                // Must come after the name and the rect are set: the first is the key for awnings
                // and the second bounds the lots.
                if (b.kind == BlockKind::City) CityBuildings(b, i, j);
                if (b.kind == BlockKind::Riverside && i == 1) {
                    // Stands on the north bank, 10 m from the river. The `use` string makes
                    // BlockGeometry() add the ladder.
                    Building pump;
                    pump.footprint = {-530, 370, -522, 376};
                    pump.height = 6.4;
                    pump.paint = kBuildingFirst + 1;
                    pump.use = "PumpHouse";
                    b.buildings.push_back(pump);
                }
                L_.blocks.push_back(std::move(b));
            }
        }
    }

    // Widths that fill `length` with pieces of lo..hi, m.
    static std::vector<double> Split(double length, double lo, double hi, Rng& rng) {
        // The pieces add up to `length`. A length of at most `hi` comes back as a single piece,
        // even one shorter than `lo`.
        std::vector<double> w;
        double left = length;
        while (left > hi) {
            // Holding back `lo` keeps the rest from ending up as a sliver.
            const double most = std::min(hi, left - lo);
            // No legal cut exists when the rest is longer than `hi` but shorter than two `lo`, so
            // it is halved. With 14 and 26, a rest of 27 gives two pieces of 13.5, slightly under
            // `lo`.
            if (most < lo) {
                w.push_back(left / 2);
                left /= 2;
                break;
            }
            const double take = rng.Step(lo, most, 0.5);
            w.push_back(take);
            left -= take;
        }
        w.push_back(left);
        return w;
    }

    // Divides the block into a grid of lots and fills them: shops and flats along the streets, low
    // houses or courtyards inside. Each block has its own stream, so edits to one leave the others
    // alone. The draws happen in a fixed order, and an extra one changes the rest of the block.
    void CityBuildings(Block& b, int i, int j) {
        Rng rng = Stream(seed_, uint64_t(1000 + j * 100 + i));
        const Rect area = b.rect.Inset(kPave);
        // Taller towards the centre: the old bazaar streets are ringed by newer blocks of flats.
        const double d = std::max(std::abs(b.rect.cx()), std::abs(b.rect.cz()));
        // `d` is the larger of the centre's distances along x and z, so the height zones are
        // squares. Storeys run 4 to 12 up to 250 m, 3 to 8 up to 450 m and 2 to 5 beyond.
        const int lo = d <= 250 ? 4 : d <= 450 ? 3 : 2;
        const int hi = d <= 250 ? 12 : d <= 450 ? 8 : 5;
        int palette[kBuildingPaintCount];
        for (int k = 0; k < kBuildingPaintCount; ++k)
            palette[k] = kBuildingFirst + k;
        // A Fisher-Yates shuffle. Buildings then use the first four entries, so a block shows at
        // most four wall colours, and which ones differs from block to block.
        for (int k = kBuildingPaintCount - 1; k > 0; --k)
            std::swap(palette[k], palette[rng.Int(0, k)]);
        // One awning colour per block: every paint is a draw call.
        const int awning = kAwningFirst + rng.Int(0, kAwningCount - 1);
        // The clothes shops need an unbroken row of shop fronts facing the market.
        const bool noGaps = i == 6 && j == 5;

        // The same widths serve all rows and the same depths all columns, so the alleys run
        // straight through the block.
        const std::vector<double> xs = Split(area.width(), 14, 26, rng);
        const std::vector<double> zs = Split(area.depth(), 14, 26, rng);
        const int nx = int(xs.size()), nz = int(zs.size());
        double z = area.z0;
        for (int c = 0; c < nz; ++c) {
            double x = area.x0;
            for (int a = 0; a < nx; ++a) {
                const Rect cell{x, z, x + xs[size_t(a)], z + zs[size_t(c)]};
                x = cell.x1;
                // True for the lots at the west, east, south and north edge. In a row or column
                // with a single lot both opposite flags are set.
                const bool w = a == 0, e = a == nx - 1, s = c == 0, n = c == nz - 1;
                const bool perimeter = w || e || s || n;
                const bool corner = (w || e) && (s || n);
                Building bl;
                // Half a 1.5 m alley on every side that faces another lot.
                bl.footprint = {cell.x0 + (w ? 0 : 0.75), cell.z0 + (s ? 0 : 0.75),
                                cell.x1 - (e ? 0 : 0.75), cell.z1 - (n ? 0 : 0.75)};
                bl.paint = palette[rng.Int(0, 3)];
                if (perimeter) {
                    // Corner lots are not left open, so street corners stay built up. Open lots
                    // happen in 8 of 100 cases.
                    if (!corner && !noGaps && rng.Chance(8)) continue;  // an open lot
                    int storeys = rng.Int(lo, hi);
                    // Some of the central buildings become towers, replacing the storeys drawn
                    // above.
                    if (d <= 250 && rng.Chance(8)) storeys = rng.Int(14, 20);
                    // The ground floor is 4 m and the others 3.2 m: 4 storeys make 13.6 m and 20
                    // make 64.8 m.
                    bl.height = 4.0 + 3.2 * (storeys - 1);
                    // The indexes mean +x, -x, +z and -z, the order of `faces` in ShopFronts().
                    // Keep the two in step, or shutters appear on alley walls.
                    bl.shopFront[0] = e, bl.shopFront[1] = w, bl.shopFront[2] = n,
                    bl.shopFront[3] = s;
                } else {
                    if (!rng.Chance(35)) continue;  // a courtyard
                    // One or two storeys, 4.0 or 7.2 m.
                    bl.height = 4.0 + 3.2 * rng.Int(0, 1);
                }
                b.buildings.push_back(bl);
                // Runs parallel to `buildings`, index for index. The skipped lots add to neither
                // list.
                awningOf_[b.name].push_back(awning);
            }
            z += zs[size_t(c)];
        }
        // Lots kept for buildings the game needs.
        auto reserve = [&](const Rect& lot, Building special) {
            // Removes the buildings in the way of a special one, and filters the awnings in the
            // same loop so both lists still match. The special building goes last in both.
            std::vector<Building> kept;
            std::vector<int> keptAwnings;
            std::vector<int>& aw = awningOf_[b.name];
            for (size_t k = 0; k < b.buildings.size(); ++k) {
                // The lot is widened by 0.75 m for the test, so the neighbours that remain leave a
                // passage.
                if (b.buildings[k].footprint.Overlaps(lot.Inset(-0.75))) continue;
                kept.push_back(b.buildings[k]);
                keptAwnings.push_back(aw[k]);
            }
            special.footprint = lot;
            kept.push_back(special);
            keptAwnings.push_back(kAwningFirst);
            b.buildings = std::move(kept);
            aw = std::move(keptAwnings);
        };
        // This cell lies just south of the market's eastern half, so the shop's north door opens
        // towards the square.
        if (i == 7 && j == 5) {
            Building gun;
            gun.height = 4.8;
            gun.paint = kOlive;
            gun.use = "GunShop";
            reserve(kGunShop, gun);
        }
        if (i == 9 && j == 7) {
            Building club;
            club.height = 9;
            club.paint = kClub;
            club.use = "Club";
            // Index 3 is the -z side, where the club meets the street.
            club.shopFront[3] = true;
            reserve(kClubLot, club);
        }
    }

    // ---- Pavements and crossings -----------------------------------------------------------

    int AddPath(const std::string& name, std::vector<Vec3> points, bool closed) {
        // As with junctions, the id is the index in the list.
        PavementPath p;
        p.id = int(L_.pavements.size());
        p.name = name;
        p.points = std::move(points);
        p.closed = closed;
        L_.pavements.push_back(std::move(p));
        return L_.pavements.back().id;
    }

    // Lays paths along the middle of the pavements: a closed loop per block, then open lines
    // outside the ring and beside the spurs. The outer ring comes in two parts, because the spurs
    // interrupt it in the south and the east.
    void Pavements() {
        const double h = kPave / 2;
        for (const Block& b : L_.blocks) {
            const Rect r = b.rect.Inset(h);
            AddPath(b.name,
                    {{r.x0, kP, r.z0}, {r.x1, kP, r.z0}, {r.x1, kP, r.z1}, {r.x0, kP, r.z1}}, true);
        }
        // Distance of the path from the spur's centre line, 4 + 1.5 = 5.5. Ring parts and spur
        // paths end at the same points, so the lines join up.
        const double o = kOuterPath, spur = Profile(RoadClass::Spur).halfWidth() + h;
        AddPath("Outer ring north",
                {{o, kP, kHillZ + spur}, {o, kP, o}, {-o, kP, o}, {-o, kP, -o}, {-spur, kP, -o}},
                false);
        AddPath("Outer ring south east", {{spur, kP, -o}, {o, kP, -o}, {o, kP, kHillZ - spur}},
                false);
        // Stops 2 m short of the foot of the hill, where the paved strips in OuterPavements() end
        // too.
        const double footEnd = kHillFootX - 2;
        AddPath("Spur east north side", {{o, kP, kHillZ + spur}, {footEnd, kP, kHillZ + spur}},
                false);
        AddPath("Spur east south side", {{o, kP, kHillZ - spur}, {footEnd, kP, kHillZ - spur}},
                false);
        AddPath("Spur south west side", {{-spur, kP, -o}, {-spur, kP, kSouthSpurEnd}}, false);
        AddPath("Spur south east side", {{spur, kP, -o}, {spur, kP, kSouthSpurEnd}}, false);
    }

    // Compares on the ground plane with a tolerance, since both points are sums of decimals that
    // may round differently. Height is ignored.
    static bool Near(const Vec3& a, const Vec3& b) {
        return std::abs(a.x - b.x) < 1e-6 && std::abs(a.z - b.z) < 1e-6;
    }

    // Puts `p` on the pavement path it lies on (a new point on an edge when needed); false when
    // no path passes there.
    bool Insert(const Vec3& p) {
        // Existing points are looked at first, which avoids doubles at the corners. Otherwise the
        // point must lie strictly inside an edge. This works for edges parallel to x or z, which
        // is what Pavements() makes.
        for (PavementPath& path : L_.pavements) {
            const size_t n = path.points.size();
            for (size_t k = 0; k < n; ++k)
                if (Near(path.points[k], p)) return true;
            // A closed path has one edge more, from the last point back to the first, which the
            // modulo below picks up.
            const size_t edges = path.closed ? n : n - 1;
            for (size_t k = 0; k < edges; ++k) {
                const Vec3& a = path.points[k];
                const Vec3& b = path.points[(k + 1) % n];
                const bool onX = std::abs(a.x - b.x) < 1e-9 && std::abs(p.x - a.x) < 1e-6 &&
                                 p.z > std::min(a.z, b.z) && p.z < std::max(a.z, b.z);
                const bool onZ = std::abs(a.z - b.z) < 1e-9 && std::abs(p.z - a.z) < 1e-6 &&
                                 p.x > std::min(a.x, b.x) && p.x < std::max(a.x, b.x);
                if (onX || onZ) {
                    // The insertion shifts the indexes of the later points, so indexes into a path
                    // cannot be recorded until all insertions are done. It also ends the use of
                    // `a` and `b`, hence the return.
                    path.points.insert(path.points.begin() + long(k + 1), {p.x, kP, p.z});
                    return true;
                }
            }
        }
        return false;
    }
    void Locate(const Vec3& p, int& path, int& point) const {
        // Takes the first match, so a point shared by two paths belongs to the one with the lower
        // id. Without a match `path` and `point` keep their values.
        for (const PavementPath& pp : L_.pavements)
            for (size_t k = 0; k < pp.points.size(); ++k)
                if (Near(pp.points[k], p)) {
                    path = pp.id;
                    point = int(k);
                    return;
                }
    }

    // Works in three passes: create the crossings, put their ends on the pavement paths, then look
    // up where they ended up. Joining the last two would leave stale indexes, as a later insertion
    // can shift a point already recorded.
    void Crossings() {
        for (const Junction& j : L_.junctions) {
            for (int sid : j.segments) {
                const RoadSegment& s = L_.roads[size_t(sid)];
                const double at = s.from == j.id ? s.crossingStart : s.crossingEnd;
                if (at <= 0) continue;
                const Dir d = Away(s, j.id);
                // The ends lie in the middle of the pavements. At a junction of two streets both
                // distances are 5.5, so each end meets a corner of a block's path. Along the
                // market's long side, where a street stops, it falls in mid-edge and Insert() adds
                // a point.
                const double half = Profile(s.road).halfWidth() + kPave / 2;
                const Vec3 c{j.position.x + d.x * at, kP, j.position.z + d.z * at};
                PavementCrossing x;
                x.id = int(L_.crossings.size());
                x.junction = j.id;
                x.segment = sid;
                // `a` is to the left and `b` to the right when leaving the junction.
                x.a = {c.x - d.z * half, kP, c.z + d.x * half};
                x.b = {c.x + d.z * half, kP, c.z - d.x * half};
                L_.crossings.push_back(x);
            }
        }
        for (const PavementCrossing& x : L_.crossings) {
            Insert(x.a);
            Insert(x.b);
        }
        for (PavementCrossing& x : L_.crossings) {
            Locate(x.a, x.pathA, x.pointA);
            Locate(x.b, x.pathB, x.pointB);
        }
    }

    // ---- Ground and water ------------------------------------------------------------------

    void Ground() {
        // Five regions that do not overlap make up the ground: asphalt under the city, and grass
        // around it, of which the north and south strips include the corners. Road surfaces in the
        // city need no shape of their own for that reason.
        Chunk& g = C("City/Ground");
        const Rect all = L_.groundArea;
        const std::vector<std::pair<Rect, int>> regions = {
            {L_.city, kAsphalt},
            {{all.x0, L_.city.z1, all.x1, all.z1}, kGrass},
            {{all.x0, all.z0, all.x1, L_.city.z0}, kGrass},
            {{all.x0, L_.city.z0, L_.city.x0, L_.city.z1}, kGrass},
            {{L_.city.x1, L_.city.z0, all.x1, L_.city.z1}, kGrass},
        };
        for (const auto& [region, paint] : regions)
            for (const Rect& tile : Subtract(region, holes_)) {
                // The collider reaches down to -5, so its sides hold back anyone in a basin; the
                // visible face is added separately in the region's paint.
                Box(g, tile, kGroundBottom, 0, -1);
                Top(g, tile, 0, paint);
            }
    }

    // Makes the basins: a mud floor, stone on the sides, then ways out of the water. The areas
    // must be the ones in `holes_`.
    void Water() {
        L_.water.push_back({"Lake", kLake, -1.2, -4});
        L_.water.push_back({"River", kRiver, -1.6, -3.5});
        L_.water.push_back({"Animal Pond", kPond, -0.8, -2.5});
        for (const WaterBody& w : L_.water) {
            Chunk& c = C("Water/" + w.name + " Basin");
            // The top of this 1 m slab is the basin's floor.
            Box(c, w.area, w.floor - 1, w.floor, kMud);
            // Stone walls on the edges that face ground (not another basin, not the world's edge).
            const Rect& a = w.area;
            struct Edge {
                bool alongX;  // the edge runs along x
                double at, lo, hi;
                Rise out;  // from the water towards the ground
            };
            const Edge edges[4] = {{true, a.z0, a.x0, a.x1, Rise::NegZ},
                                   {true, a.z1, a.x0, a.x1, Rise::PosZ},
                                   {false, a.x0, a.z0, a.z1, Rise::NegX},
                                   {false, a.x1, a.z0, a.z1, Rise::PosX}};
            for (const Edge& e : edges) {
                // The river runs out at the edge of the world at x -1300, where there is no ground
                // to line.
                if (!e.alongX && std::abs(e.at) >= kGroundHalf) continue;
                // Stretches of this edge that still need a wall. Each touching basin cuts its own
                // span out.
                std::vector<std::pair<double, double>> open{{e.lo, e.hi}};
                for (const WaterBody& other : L_.water) {
                    if (&other == &w) continue;
                    const Rect& b = other.area;
                    // Exact comparison works because touching basins use the same constant. For
                    // the lake's west edge, z 290..410, the river removes 340..360 and leaves
                    // 290..340 and 360..410. The river's east edge is covered by the lake entirely
                    // and gets no wall.
                    const bool touches = e.alongX
                                             ? (e.out == Rise::NegZ ? b.z1 == e.at : b.z0 == e.at)
                                             : (e.out == Rise::NegX ? b.x1 == e.at : b.x0 == e.at);
                    if (!touches) continue;
                    const double cut0 = e.alongX ? b.x0 : b.z0, cut1 = e.alongX ? b.x1 : b.z1;
                    std::vector<std::pair<double, double>> next;
                    for (auto [lo, hi] : open) {
                        if (cut1 <= lo || cut0 >= hi) {
                            next.push_back({lo, hi});
                            continue;
                        }
                        // Keeps what sticks out on either side of the cut: two stretches, one, or
                        // none.
                        if (cut0 > lo) next.push_back({lo, cut0});
                        if (cut1 < hi) next.push_back({cut1, hi});
                    }
                    open = std::move(next);
                }
                const Dir o = Outward(e.out);
                for (auto [lo, hi] : open) {
                    // `o` points to the ground, so the negative offset moves the wall into the
                    // water. In the same plane as the slab's side the two faces would flicker.
                    const double inward = -0.02;  // just inside the water, off the ground's face
                    if (e.alongX) {
                        const double z = e.at + o.z * inward;
                        Quad(c, {lo, w.floor, z}, {hi, w.floor, z}, {hi, 0, z}, {lo, 0, z}, kStone);
                    } else {
                        const double x = e.at + o.x * inward;
                        Quad(c, {x, w.floor, lo}, {x, w.floor, hi}, {x, 0, hi}, {x, 0, lo}, kStone);
                    }
                }
            }
        }
        // A beach out of the lake and one out of the pond; steps down to the river.
        Wedge(C("Water/Lake Basin"), {-300, 290, -280, 312}, -4, kP, Rise::NegZ, kSand);
        // Rises from the pond's floor to the ground at its north edge, 2.5 m over 15 m.
        Wedge(C("Water/Animal Pond Basin"), {140, -975, 160, -960}, -2.5, 0, Rise::PosZ, kSand);
        Chunk& ghat = C("Water/River Basin");
        for (int k = 0; k < 5; ++k) {
            // The tops go down by 0.35 each, from -0.2 to -1.6, and each step lies 1.2 m further
            // into the river. The lowest one is level with the approach point of the move below,
            // so whoever swims up can step out.
            const double top = kP - 0.35 * (k + 1);
            Box(ghat, {-580, 360 - 1.2 * (k + 1), -550, 360 - 1.2 * k}, -3.5, top, kStone);
        }
        Traversal("StepUp", {-565, -1.6, 352.5}, 0, {3, 2, 1.5}, {-565, kP, 361});
    }

    // ---- Roads: markings, crossings, spurs, bridges ---------------------------------------------

    void RoadGeometry() {
        // Draws road surfaces, lines, zebras and bridges. The carriageway is treated as one
        // straight piece from the first to the last centre point.
        for (const RoadSegment& s : L_.roads) {
            Chunk& c = C("City/Roads/" + s.line);
            const RoadProfile& p = Profile(s.road);
            const Vec3 a = s.centre.front(), b = s.centre.back();
            const double dx = b.x - a.x, dz = b.z - a.z;
            const double len = std::sqrt(dx * dx + dz * dz);
            const double ux = dx / len, uz = dz / len;
            // Along the line, from just past the crossings (or the junction box).
            const double t0 = s.crossingStart > 0 ? s.crossingStart + 2.5 : s.trimStart + 1;
            // The same margin measured from the far end. Between two street junctions 100 m apart
            // the crossings lie at 5.5 and 94.5, so the lines run from 8 to 92, 1 m clear of the
            // stripes.
            const double t1 = len - (s.crossingEnd > 0 ? s.crossingEnd + 2.5 : s.trimEnd + 1);
            const bool flat = a.y == b.y;
            // Markings sit above the asphalt strip, which is raised by 0.01 on the level and 0.05
            // on the hill. Equal heights would make the surfaces flicker.
            const double lift = flat ? 0.02 : 0.07;
            auto strip = [&](double off, double halfW, double from, double to, double y,
                             int paint) {
                // A strip parallel to the centre line at lateral offset `off` (left positive).
                const double lx = -uz, lz = ux;
                // The height is interpolated over the horizontal length, so a strip on the hill
                // road follows the slope: halfway along it is at 9 m plus the lift.
                const double ya = a.y + (b.y - a.y) * from / len + y;
                const double yb = a.y + (b.y - a.y) * to / len + y;
                const Vec3 p0{a.x + ux * from + lx * (off - halfW), ya,
                              a.z + uz * from + lz * (off - halfW)};
                const Vec3 p1{a.x + ux * to + lx * (off - halfW), yb,
                              a.z + uz * to + lz * (off - halfW)};
                const Vec3 p2{a.x + ux * to + lx * (off + halfW), yb,
                              a.z + uz * to + lz * (off + halfW)};
                const Vec3 p3{a.x + ux * from + lx * (off + halfW), ya,
                              a.z + uz * from + lz * (off + halfW)};
                Quad(c, p0, p1, p2, p3, paint);
            };
            if (s.road == RoadClass::Spur || s.road == RoadClass::HillRoad) {
                // Asphalt over the grass; the hill road lies on the hill's face.
                strip(0, p.halfWidth(), 0, len, flat ? 0.01 : 0.05, kAsphalt);
            }
            // On a piece too short for its two margins the lines are left out instead of drawn
            // backwards.
            if (t1 > t0) {
                if (s.road == RoadClass::Ring) {
                    // The ring has a double yellow line in the middle and a white one at 3.5 m on
                    // each side between the lanes. The other roads get one white centre line.
                    strip(0.15, 0.06, t0, t1, lift, kMarkingYellow);
                    strip(-0.15, 0.06, t0, t1, lift, kMarkingYellow);
                    strip(p.laneWidth, 0.06, t0, t1, lift, kMarking);
                    strip(-p.laneWidth, 0.06, t0, t1, lift, kMarking);
                } else {
                    strip(0, 0.08, t0, t1, lift, kMarking);
                }
            }
            // The stripe pattern is tied to the world's axes, so roads along x need the turned
            // version.
            const int zebra = std::abs(ux) < 0.5 ? kCrossing : kCrossingTurned;
            if (s.crossingStart > 0)
                strip(0, p.halfWidth(), s.crossingStart - 1.5, s.crossingStart + 1.5, lift, zebra);
            if (s.crossingEnd > 0)
                strip(0, p.halfWidth(), len - s.crossingEnd - 1.5, len - s.crossingEnd + 1.5, lift,
                      zebra);

            // Bridges where the road's corridor crosses water.
            if (!flat || s.road == RoadClass::HillRoad) continue;
            // Level roads alone get this far. The river crosses three of them: the ring's west
            // side and the streets at x -600 and -500.
            const double w = p.halfWidth(), pv = p.pavementWidth;
            const bool alongZ = std::abs(ux) < 0.5;
            const Rect corridor =
                alongZ ? Rect{a.x - w - pv, std::min(a.z, b.z), a.x + w + pv, std::max(a.z, b.z)}
                       : Rect{std::min(a.x, b.x), a.z - w - pv, std::max(a.x, b.x), a.z + w + pv};
            for (const Rect& hole : holes_) {
                // The corridor includes the pavements, so on a street the deck is 14 m wide, and
                // as long as the water it crosses, 20 m over the river.
                const Rect deck = corridor.Intersect(hole);
                if (deck.empty()) continue;
                Chunk& br = C("City/Bridges/Bridge " + std::to_string(++bridges_));
                // The deck's top is at 0, flush with the ground that was cut away, so vehicles
                // meet no edge.
                Box(br, deck, -0.4, 0, kAsphalt);
                for (int side = -1; side <= 1; side += 2) {
                    // The pavement strip, then the railing on its outer edge.
                    const double in = w * side, outer = (w + pv) * side;
                    // On the negative side the outer edge is the smaller number, hence the
                    // sorting. For a street with side -1 the pavement runs from -7 to -4 and the
                    // railing from -7 to -6.7.
                    const double lo = std::min(in, outer), hi = std::max(in, outer);
                    const double rlo = side > 0 ? hi - 0.3 : lo, rhi = side > 0 ? hi : lo + 0.3;
                    const Rect pave = alongZ ? Rect{a.x + lo, deck.z0, a.x + hi, deck.z1}
                                             : Rect{deck.x0, a.z + lo, deck.x1, a.z + hi};
                    const Rect rail = alongZ ? Rect{a.x + rlo, deck.z0, a.x + rhi, deck.z1}
                                             : Rect{deck.x0, a.z + rlo, deck.x1, a.z + rhi};
                    Box(br, pave, 0, kP, kPavement);
                    // Uses the default box collision, so the railing stops people from walking off
                    // the bridge.
                    Box(br, rail, kP, 1.1, kMetal);
                }
            }
        }
    }

    // Plinths outside the blocks: the ring road's outer pavement and the spurs' pavements.
    void OuterPavements() {
        const double e = kCityEdge, o = kCityEdge + kPave;
        const double sw = Profile(RoadClass::Spur).halfWidth();
        // Besides the water the strips leave out the two mouths of the spurs, 8 m wide, or a kerb
        // would lie across the road.
        std::vector<Rect> cuts = holes_;
        cuts.push_back({e, kHillZ - sw, o, kHillZ + sw});
        cuts.push_back({-sw, -o, sw, -e});
        Chunk& ring = C("City/Pavements/Outer ring");
        // The north and south strips include the corners and the other two fit between them, so no
        // two plinths overlap.
        for (const Rect& strip :
             {Rect{-o, -o, o, -e}, Rect{-o, e, o, o}, Rect{-o, -e, -e, e}, Rect{e, -e, o, e}})
            for (const Rect& piece : Subtract(strip, cuts))
                Box(ring, piece, 0, kP, kPavement);
        Chunk& east = C("City/Pavements/Spur east");
        const double footEnd = kHillFootX - 2;
        Box(east, {o, kHillZ + sw, footEnd, kHillZ + sw + kPave}, 0, kP, kPavement);
        Box(east, {o, kHillZ - sw - kPave, footEnd, kHillZ - sw}, 0, kP, kPavement);
        Chunk& south = C("City/Pavements/Spur south");
        Box(south, {-sw - kPave, kSouthSpurEnd, -sw, -o}, 0, kP, kPavement);
        Box(south, {sw, kSouthSpurEnd, sw + kPave, -o}, 0, kP, kPavement);
    }

    // ---- Blocks: plinths, buildings, special places ----------------------------------------

    void BlockGeometry(Block& b) {
        // Builds everything on one block: the raised plinth, the buildings, then the extras for
        // its kind. The reference `c` stays good because nothing called from here opens another
        // chunk.
        Chunk& c = C("City/Blocks/" + b.name);
        const int inner = b.kind == BlockKind::Market                                   ? kPlaza
                          : b.kind == BlockKind::Park || b.kind == BlockKind::Riverside ? kGrass
                                                                                        : kPavement;
        // One collider per piece of the plinth; the pavement ring drawn apart when the inside
        // has its own colour.
        for (const Rect& piece : Subtract(b.rect, holes_))
            Box(c, piece, 0, kP, inner == kPavement ? kPavement : -1);
        if (inner != kPavement) {
            const Rect in = b.rect.Inset(kPave);
            // The frame is split so that its four parts do not overlap. It needs no collider, as
            // the plinth already has one.
            for (const Rect& ringPart :
                 {Rect{b.rect.x0, b.rect.z0, b.rect.x1, in.z0},
                  Rect{b.rect.x0, in.z1, b.rect.x1, b.rect.z1},
                  Rect{b.rect.x0, in.z0, in.x0, in.z1}, Rect{in.x1, in.z0, b.rect.x1, in.z1}})
                for (const Rect& piece : Subtract(ringPart, holes_))
                    Box(c, piece, 0, kP, kPavement, Collide::None);
            for (const Rect& piece : Subtract(in, holes_))
                Top(c, piece, kP, inner);
        }
        // The chunk count is different for each block, because C() has just added one. A new chunk
        // earlier in the build changes the salt and with it the water tanks on the roofs.
        Rng rng = Stream(seed_, uint64_t(5000 + L_.chunks.size()));
        const std::vector<int>& awnings = awningOf_[b.name];
        for (size_t k = 0; k < b.buildings.size(); ++k) {
            const Building& bl = b.buildings[k];
            // The shop can be entered, so it is built from separate walls in place of one solid
            // box.
            if (bl.use == "GunShop") {
                GunShop(c, bl);
                continue;
            }
            Box(c, bl.footprint, kP, kP + bl.height, bl.paint);
            // Buildings added outside CityBuildings(), such as the pump house, have no entry in
            // the list and fall back to the first awning.
            const int awning = k < awnings.size() ? awnings[k] : kAwningFirst;
            ShopFronts(c, bl, awning);
            // Low and special buildings are sorted out before the draw and take no number from the
            // stream.
            if (bl.height >= 7 && bl.use.empty() && rng.Chance(30)) {
                // The tank's centre stays 1.5 m inside the walls, so with its half width of 0.8 it
                // keeps 0.7 m from the edge.
                const Rect roof = bl.footprint.Inset(1.5);
                if (!roof.empty()) {
                    const double x = rng.Step(roof.x0, roof.x1, 0.5),
                                 z = rng.Step(roof.z0, roof.z1, 0.5);
                    const double top = kP + bl.height;
                    Prism(c, Around(x, z, 0.8, 0.8), top, top + 1.4, kWaterTank, Collide::None);
                }
            }
            // Goes up the east face at its middle, from the plinth to the roof 6.4 m higher.
            if (bl.use == "PumpHouse")
                Ladder(c, bl.footprint.x1, bl.footprint.cz(), Rise::PosX, kP, kP + bl.height);
        }
        if (b.kind == BlockKind::Market) Market(c);
        if (b.kind == BlockKind::Park) Park(c, b);
        if (b.kind == BlockKind::Riverside) {
            // x0 is -693 for the first riverside block and -596 for the second, so their salts
            // differ and are positive, as the conversion to unsigned requires.
            Rng trees = Stream(seed_, uint64_t(7000 + b.rect.x0));
            std::vector<Rect> avoid = holes_;
            for (const Building& bl : b.buildings)
                avoid.push_back(bl.footprint.Inset(-3));
            // Keeps the river steps and the way to them free of trees.
            avoid.push_back({-582, 340, -548, 366});  // the ghat
            for (const Vec3& p : Scatter(b.rect.Inset(kPave + 3), 6, 9, avoid, trees))
                Tree(c, p.x, p.z, kP, trees);
        }
    }

    // Shutters on the ground floor and an awning over the pavement, on every street face.
    void ShopFronts(Chunk& c, const Building& bl, int awning) {
        const Rect& f = bl.footprint;
        const int shutter = kShutter;
        const Rise faces[4] = {Rise::PosX, Rise::NegX, Rise::PosZ, Rise::NegZ};
        for (int side = 0; side < 4; ++side) {
            if (!bl.shopFront[side]) continue;
            const Dir o = Outward(faces[side]);
            // One axis of the normal is zero, so a normal along z means the wall runs along x.
            const bool alongX = o.z != 0;  // the face runs along x
            const double at = alongX ? (o.z > 0 ? f.z1 : f.z0) : (o.x > 0 ? f.x1 : f.x0);
            const double lo = (alongX ? f.x0 : f.z0) + 0.6, hi = (alongX ? f.x1 : f.z1) - 0.6;
            // After the 0.6 m margins at both ends less than 2 m would remain, too narrow for a
            // shop front.
            if (hi - lo < 2) continue;
            // 3 cm in front of the wall, so that wall and shutter do not share a plane.
            const double sOff = at + 0.03 * (alongX ? o.z : o.x);
            const double y0 = kP + 0.2, y1 = kP + 3.0;
            if (alongX)
                Quad(c, {lo, y0, sOff}, {hi, y0, sOff}, {hi, y1, sOff}, {lo, y1, sOff}, shutter);
            else
                Quad(c, {sOff, y0, lo}, {sOff, y0, hi}, {sOff, y1, hi}, {sOff, y1, lo}, shutter);
            const double out = at + 1.3 * (alongX ? o.z : o.x);
            // On the -x and -z sides the awning's outer edge is the smaller coordinate, so the two
            // are sorted before making a rect.
            const double a0 = std::min(at, out), a1 = std::max(at, out);
            const Rect r =
                alongX ? Rect{lo - 0.2, a0, hi + 0.2, a1} : Rect{a0, lo - 0.2, a1, hi + 0.2};
            Box(c, r, kP + 3.1, kP + 3.25, awning, Collide::None);
        }
    }

    // Four walls with a 3 m door in the north one, a lintel above it, a roof, a counter and a
    // sign. The walls meet at the corners without overlapping. The door is centred: on this lot x
    // runs from 20 to 36, so it spans 26.5 to 29.5.
    void GunShop(Chunk& c, const Building& bl) {
        const Rect& f = bl.footprint;
        const double t = 0.3, top = kP + bl.height, door0 = f.cx() - 1.5, door1 = f.cx() + 1.5;
        Box(c, {f.x0, f.z0, f.x1, f.z0 + t}, kP, top, bl.paint);
        Box(c, {f.x0, f.z0 + t, f.x0 + t, f.z1 - t}, kP, top, bl.paint);
        Box(c, {f.x1 - t, f.z0 + t, f.x1, f.z1 - t}, kP, top, bl.paint);
        Box(c, {f.x0, f.z1 - t, door0, f.z1}, kP, top, bl.paint);
        Box(c, {door1, f.z1 - t, f.x1, f.z1}, kP, top, bl.paint);
        Box(c, {door0, f.z1 - t, door1, f.z1}, kP + 3, top, bl.paint);
        Box(c, f, top, top + 0.3, kConcrete);
        Box(c, {f.x0 + 3, f.z0 + 2, f.x1 - 3, f.z0 + 3}, kP, kP + 1.1, kFence);
        Box(c, {f.cx() - 4, f.z1, f.cx() + 4, f.z1 + 0.15}, kP + 3.2, kP + 4.2, kAwningFirst,
            Collide::None);
        const Rect in = f.Inset(t);
        // Outside the door on the pavement, looking south into the shop.
        AddSite("Shops/GunShop", SiteKind::Marker, {f.cx(), kP, f.z1 + 1.5}, 180);
        // Covers the room between the walls and carries the tag, so it has to follow any change of
        // the footprint or wall thickness.
        AddSite("Shops/GunShop/Interior", SiteKind::Zone, {in.cx(), kP, in.cz()}, 180,
                {in.width(), bl.height - 0.3, in.depth()}, "GunShopTrigger");
        // Centred 1.2 m in front of the counter, on the customer's side.
        AddSite("Shops/GunShop/Counter", SiteKind::Zone, {f.cx(), kP, f.z0 + 4.2}, 180, {6, 2.5, 2},
                "", "ArmsShop");
    }

    // Places everything by fixed coordinates around the fountain at the origin; just the stall
    // canopies are random. Each obstacle to climb or vault comes with a Traversal() whose points
    // must move along with it.
    void Market(Chunk& c) {
        const double P = kP;
        Rng rng = Stream(seed_, 6001);
        // The fountain: a rim to step onto, a column, a bowl.
        Prism(c, Around(0, 0, 7, 7), P, P + 0.6, kStone, Collide::Mesh);
        // A thin sheet inside the rim. It does not collide, so one stands on the stone below it.
        Prism(c, Around(0, 0, 6.3, 6.3), P + 0.6, P + 0.62, kFountainWater, Collide::None);
        Prism(c, Around(0, 0, 0.8, 0.8), P + 0.6, P + 3.2, kStone, Collide::Box);
        Blob(c, Around(0, 0, 2, 2), P + 2.6, P + 3.6, kStone, Collide::None);
        Traversal("StepUp", {0, P, -7.8}, 0, {3, 2, 1.5}, {0, P + 0.6, -6.4});
        // Stalls in pairs facing an aisle, east and west of the fountain.
        for (double ax : {-50.0, 50.0}) {
            // Two rows per aisle, 10 m to each side of its centre, so `side` is also the direction
            // away from it.
            for (int side = -1; side <= 1; side += 2) {
                const double x = ax + 10 * side;  // back of the stall away from the aisle
                for (double z = -45; z <= 45; z += 10) {
                    const double dir = -side;  // towards the aisle
                    // For the east aisle at 50 with side 1, `x` is 60, the counter spans
                    // 59.25..60, the rear panel 60.63..60.75, and the canopy reaches to 58.65 over
                    // the aisle. In the other row the directions flip, so the rects below sort
                    // their edges.
                    const double front = x + dir * 0.75, back = x - dir * 0.75;
                    const Rect counter{std::min(x, front), z - 1.4, std::max(x, front), z + 1.4};
                    const Rect panel{std::min(back, back + dir * 0.12), z - 1.4,
                                     std::max(back, back + dir * 0.12), z + 1.4};
                    const Rect canopy{std::min(back, front + dir * 0.6), z - 1.6,
                                      std::max(back, front + dir * 0.6), z + 1.6};
                    Box(c, counter, P, P + 1.0, kFence);
                    Box(c, panel, P, P + 2.4, kFence);
                    Box(c, canopy, P + 2.4, P + 2.52, kAwningFirst + rng.Int(0, kAwningCount - 1),
                        Collide::None);
                }
            }
        }
        // A stage to climb, with a ramp at its side.
        Box(c, {-10, 62, 10, 72}, P, P + 1.8, kStone);
        // High on its -x side, where it meets the stage, and 9 m long for a rise of 1.8 m.
        Wedge(c, {10, 62, 19, 72}, P, P + 1.8, Rise::NegX, kStone);
        // The approach is 0.8 m before the stage's face and the target 1.2 m behind its edge, at
        // the height of the top.
        Traversal("ClimbUp", {0, P, 61.2}, 0, {4, 2, 1.5}, {0, P + 1.8, 63.2});
        // The watch tower and its ladder.
        Box(c, {70, 70, 74, 74}, P, P + 8, kStone);
        Ladder(c, 72, 70, Rise::NegZ, P, P + 8);
        // Planters to step onto, low walls to vault.
        for (double x : {-24.0, -14.0, 14.0, 24.0}) {
            // 0.6 m high, low enough for the StepUp below; the bush on top is decoration.
            Box(c, {x - 1.5, -57, x + 1.5, -54}, P, P + 0.6, kStone);
            Blob(c, Around(x, -55.5, 1.2, 1.2), P + 0.5, P + 1.6, kLeavesLight, Collide::None);
        }
        Traversal("StepUp", {14, P, -57.8}, 0, {2.5, 2, 1.5}, {14, P + 0.6, -56.4});
        for (double x : {-30.0, 30.0}) {
            Box(c, {x - 4, -30.4, x + 4, -30}, P, P + 1.0, kStone);
            // The target lies beyond the wall on the same level, unlike a climb, which ends on
            // top.
            Traversal("JumpOver", {x, P, -31.2}, 0, {3, 2, 1.5}, {x, P, -29});
        }
        // A ledge at the west end.
        Box(c, {-86, 40, -78, 46}, P, P + 1.8, kStone);
        // This move runs along -x, so the wide side of its volume lies along z and the sizes swap
        // places.
        Traversal("ClimbUp", {-77.2, P, 43}, 270, {1.5, 2, 4}, {-79.2, P + 1.8, 43});
        // The parking bay by the spawn.
        Top(c, {-46, -93, -12, -72}, P + 0.01, kAsphalt);
        for (double x : {-40.0, -32.0, -24.0, -16.0})
            Top(c, {x - 0.06, -92, x + 0.06, -80}, P + 0.02, kMarking);
    }

    void Park(Chunk& c, const Block& b) {
        const double P = kP;
        Rng rng = Stream(seed_, 6002);
        // The path runs 7 to 10 m from the water, which makes it 3 m wide.
        const Rect ring = kLake.Inset(-10), ringIn = kLake.Inset(-7);
        // The path round the lake and the paths in from the south and the east.
        std::vector<Rect> paths;
        for (const Rect& r : {Rect{ring.x0, ring.z0, ring.x1, ringIn.z0},
                              Rect{ring.x0, ringIn.z1, ring.x1, ring.z1},
                              Rect{ring.x0, ringIn.z0, ringIn.x0, ringIn.z1},
                              Rect{ringIn.x1, ringIn.z0, ring.x1, ringIn.z1},
                              Rect{-351.5, b.rect.z0 + kPave, -348.5, ring.z0},
                              Rect{ring.x1, 348.5, b.rect.x1 - kPave, 351.5}})
            for (const Rect& piece : Subtract(r, holes_)) {
                // The holes are cut out first, so the path breaks off where the river reaches the
                // lake. The pieces are also remembered, to keep trees off them.
                Top(c, piece, P + 0.01, kPath);
                paths.push_back(piece);
            }
        // Benches facing the lake along the path, with the garden characters' places.
        static const char* kPoses[] = {"MaleSitting",   "FemaleSitting", "Arguing",
                                       "Greeting",      "FemaleTalking", "Standing",
                                       "TalkingOnPhone"};
        // `yaw` is the way the sitter looks, towards the lake; the backrest goes on the opposite
        // side.
        const struct {
            double x, z, yaw;
        } benches[] = {{-400, 278, 0},   {-330, 278, 0},   {-300, 278, 0},   {-258, 320, 270},
                       {-258, 380, 270}, {-330, 422, 180}, {-400, 422, 180}, {-442, 320, 90}};
        int n = 0;
        for (const auto& bn : benches) {
            // Just yaws 0, 90, 180 and 270 work here; another value would be taken for 270 by the
            // choice of `back`.
            const bool alongX = bn.yaw == 0 || bn.yaw == 180;
            const Rect seat = alongX ? Around(bn.x, bn.z, 1, 0.3) : Around(bn.x, bn.z, 0.3, 1);
            Box(c, seat, P, P + 0.45, kFence);
            const Dir back = bn.yaw == 0     ? Dir{0, -1}
                             : bn.yaw == 180 ? Dir{0, 1}
                             : bn.yaw == 90  ? Dir{-1, 0}
                                             : Dir{1, 0};
            const Rect rest = alongX ? Around(bn.x, bn.z + back.z * 0.35, 1, 0.05)
                                     : Around(bn.x + back.x * 0.35, bn.z, 0.05, 1);
            Box(c, rest, P + 0.45, P + 0.95, kFence, Collide::None);
            // The sitter's feet, just in front of the seat.
            const std::string name = "Garden/Bench " + std::to_string(++n);
            // Benches alternate between the first two poses, the seated ones. The standing
            // characters below start at index 2 and use the other five.
            AddSite(name, SiteKind::GardenNpc, {bn.x - back.x * 0.6, P, bn.z - back.z * 0.6},
                    bn.yaw, {}, "", kPoses[(n - 1) % 2]);
        }
        const struct {
            double x, z, yaw;
        } standing[] = {{-460, 250, 45},
                        {-240, 250, 300},
                        {-240, 470, 210},
                        {-470, 470, 135},
                        {-350, 460, 180}};
        for (size_t k = 0; k < std::size(standing); ++k)
            AddSite("Garden/Group " + std::to_string(k + 1), SiteKind::GardenNpc,
                    {standing[k].x, P, standing[k].z}, standing[k].yaw, {}, "", kPoses[2 + k % 5]);
        // Hedges to vault.
        for (double x : {-246.0, -226.0}) {
            // 0.8 m thick and 1 m high. The move starts 0.8 m in front and ends 0.8 m behind.
            Box(c, {x - 4, 455, x + 4, 455.8}, P, P + 1.0, kLeaves);
            Traversal("JumpOver", {x, P, 454.2}, 0, {3, 2, 1.5}, {x, P, 456.6});
        }
        // Trees, away from the water, the paths and the benches.
        std::vector<Rect> avoid = holes_;
        // Reaches 2 m beyond the outer edge of the lake path, so crowns do not crowd it.
        avoid.push_back(kLake.Inset(-12));
        for (const Rect& p : paths)
            avoid.push_back(p.Inset(-3));
        // Covers both hedges with the ground for run-up and landing.
        avoid.push_back({-252, 452, -220, 459});
        for (const Vec3& p : Scatter(b.rect.Inset(kPave + 3), 70, 9, avoid, rng))
            Tree(c, p.x, p.z, P, rng);
    }

    // ---- Out of town -----------------------------------------------------------------------

    void Hill() {
        // One solid with sloping sides. `inset` is how far the top edge lies inside the base, so
        // each face rises 18 m over 100 m. Its mesh collider is what the hill road is driven on,
        // because the road strip itself has no collision.
        Chunk& c = C("Outskirts/Hill");
        Shape s;
        s.kind = ShapeKind::Frustum;
        s.min = {kHillBase.x0, 0, kHillBase.z0};
        s.max = {kHillBase.x1, kHillHeight, kHillBase.z1};
        s.inset = kHillInset;
        s.paint = kHillGrass;
        s.collide = Collide::Mesh;
        c.shapes.push_back(s);
        // The helipad on the top.
        const double top = kHillHeight, cx = 1000, cz = kHillZ;
        Prism(c, Around(cx, cz, 9, 9), top, top + 0.25, kConcrete, Collide::Mesh);
        // 1 cm above the pad, so the H painted on it stays visible.
        const double y = top + 0.26;
        Top(c, {cx - 3.5, cz - 4, cx - 2.5, cz + 4}, y, kWhite);
        Top(c, {cx + 2.5, cz - 4, cx + 3.5, cz + 4}, y, kWhite);
        Top(c, {cx - 2.5, cz - 0.5, cx + 2.5, cz + 0.5}, y, kWhite);
        AddSite("Landmarks/Helipad", SiteKind::Marker, {cx, top + 0.25, cz}, 270);
        // Stands on the pad, whose top is 0.25 m above the hill; both heights have to change
        // together.
        AddSite("Parking/ParkedHelicopter", SiteKind::ParkedVehicle, {cx, top + 0.25, cz}, 270, {},
                "", "Chopper");
        AddSite("Landmarks/Hill Top", SiteKind::Marker, {kHillTopX + 10, top, kHillZ - 20}, 270);
    }

    void AnimalPark() {
        Chunk& c = C("Outskirts/Animal Park");
        const Rect& f = kAnimalPark;
        Rng rng = Stream(seed_, 6003);
        // The dirt stops at the fence and leaves out the pond.
        for (const Rect& piece : Subtract(f.Inset(0.3), holes_))
            Top(c, piece, 0.02, kDirt);
        // The gate opening is twice `gate`, 12 m, in the north fence, in line with the south spur
        // at x 0.
        const double t = 0.3, h = 2.4, gate = 6;
        Box(c, {f.x0, f.z0, f.x1, f.z0 + t}, 0, h, kFence);
        Box(c, {f.x0, f.z0 + t, f.x0 + t, f.z1 - t}, 0, h, kFence);
        Box(c, {f.x1 - t, f.z0 + t, f.x1, f.z1 - t}, 0, h, kFence);
        Box(c, {f.x0, f.z1 - t, -gate, f.z1}, 0, h, kFence);
        Box(c, {gate, f.z1 - t, f.x1, f.z1}, 0, h, kFence);
        Box(c, Around(-gate - 0.3, f.z1 - 0.15, 0.3, 0.3), 0, 4.4, kStone);
        Box(c, Around(gate + 0.3, f.z1 - 0.15, 0.3, 0.3), 0, 4.4, kStone);
        // The banner starts at 3.6 m and does not collide, so vehicles pass beneath it.
        Box(c, {-gate - 0.6, f.z1 - 0.3, gate + 0.6, f.z1}, 3.6, 4.4,
            kAwningFirst + 3 /* saffron */, Collide::None);
        // The car park at the end of the south spur.
        Top(c, {-40, f.z1 + 0.5, 40, kSouthSpurEnd}, 0.01, kAsphalt);
        // Each kind's ground, two places each.
        const struct {
            const char* kind;
            double x, z;
        } kinds[] = {{"Crocodile", 110, -985}, {"Hippo", 150, -1012},   {"Elephant", -180, -880},
                     {"Giraffe", -100, -900},  {"Zebra", -20, -950},    {"Gazelle", 40, -900},
                     {"Buffalo", -60, -1030},  {"Lion", 180, -860},     {"Lioness", 200, -885},
                     {"Tiger", 210, -1060},    {"Cheetah", 100, -1080}, {"Hyena", 30, -1090},
                     {"Gorilla", -200, -1070}, {"Rhino", -120, -1000}};
        for (const auto& k : kinds)
            for (int i = 1; i <= 2; ++i) {
                // Spreads the two places of a kind by up to 8 m. The crocodile thus reaches x 118
                // at most and the hippo z -1004, both short of the pond, which starts at x 120 and
                // z -1000. Keep that distance when moving an entry.
                const double x = k.x + rng.Step(-8, 8, 0.5), z = k.z + rng.Step(-8, 8, 0.5);
                // These sites exist before the scattering below, so rocks and trees keep clear of
                // the animals.
                AddSite(std::string("Animals/") + k.kind + " " + std::to_string(i),
                        SiteKind::AnimalSpawn, {x, 0, z}, rng.Step(0, 345, 15), {}, "", k.kind);
            }
        // Rocks and trees; the gorilla's rocks in the south-west.
        std::vector<Rect> avoid = {kPond.Inset(-6), Around(0, f.z1 - 20, 12, 20)};
        // Rocks use a margin of 7 m to sites instead of 4, since they are up to 3.5 m in radius
        // and collide.
        for (const Vec3& p : Scatter(f.Inset(8), 16, 25, avoid, rng, 7)) {
            const double r = rng.Step(1.5, 3.5, 0.5);
            Blob(c, Around(p.x, p.z, r, r * 0.8), -0.3, r * 1.2, kRock, Collide::Box);
            // Does not affect the rocks, whose places are already chosen; it keeps the trees 2 m
            // off each rock.
            avoid.push_back(Around(p.x, p.z, r + 2, r + 2));
        }
        for (const Vec3& p : Scatter(f.Inset(6), 30, 14, avoid, rng))
            Tree(c, p.x, p.z, 0, rng);
    }

    void Depot() {
        Chunk& c = C("Outskirts/Army Depot");
        const Rect& d = kDepot;
        Top(c, d, 0.02, kConcrete);
        // `g0` and `g1` are the sides of a 20 m gate in the north wall. The tank at x 410 stands
        // in line with its middle, facing it.
        const double t = 0.4, h = 1.2, g0 = 400, g1 = 420;
        Box(c, {d.x0, d.z0, d.x1, d.z0 + t}, 0, h, kOlive);
        Box(c, {d.x0, d.z0 + t, d.x0 + t, d.z1 - t}, 0, h, kOlive);
        Box(c, {d.x1 - t, d.z0 + t, d.x1, d.z1 - t}, 0, h, kOlive);
        Box(c, {d.x0, d.z1 - t, g0, d.z1}, 0, h, kOlive);
        Box(c, {g1, d.z1 - t, d.x1, d.z1}, 0, h, kOlive);
        // Over the west wall: it starts 0.8 m outside and lands 1.2 m past the inner face.
        Traversal("JumpOver", {d.x0 - 0.8, 0, -785}, 90, {1.5, 2, 3}, {d.x0 + 1.6, 0, -785});
        Box(c, {462, -836, 466, -832}, 0, 6, kOlive);
        Ladder(c, 464, -832, Rise::PosZ, 0, 6);
        Box(c, {360, -835, 385, -815}, 0, 4.5, kOlive);  // the shed
        AddSite("Parking/ParkedTank", SiteKind::ParkedVehicle, {410, 0, -785}, 0, {}, "", "Tank");
    }

    void RampPark() {
        Chunk& c = C("Outskirts/Ramp Park");
        const Rect& r = kRampPark;
        Top(c, r, 0.01, kAsphalt);
        // The first three ramps get steeper: 1.2 m over 12, 2 over 16 and 3 over 20.
        Wedge(c, {-120, 800, -110, 812}, 0, 1.2, Rise::PosZ, kConcrete);
        Wedge(c, {-80, 800, -68, 816}, 0, 2.0, Rise::PosZ, kConcrete);
        Wedge(c, {-30, 800, -16, 820}, 0, 3.0, Rise::PosZ, kConcrete);
        // The landing ramp for the 3 m jump. Its high edge at z 850 faces the take-off edge at z
        // 820 across a 30 m gap.
        Wedge(c, {-30, 850, -16, 870}, 0, 3.0, Rise::NegZ, kConcrete);
        Wedge(c, {40, 800, 52, 812}, 0, 1.5, Rise::PosZ, kConcrete);
        // The flat middle of a table-top; the ramps before and after it have the same height and
        // width.
        Box(c, {40, 812, 52, 830}, 0, 1.5, kConcrete);
        Wedge(c, {40, 830, 52, 842}, 0, 1.5, Rise::NegZ, kConcrete);
        Wedge(c, {100, 880, 112, 890}, 0, 1.5, Rise::PosX, kConcrete);
        AddSite("Landmarks/Ramp Park", SiteKind::Marker, {0, 0, 780}, 0);
    }

    void Outskirts() {
        // Trees for the open country. By now all sites exist, so Scatter() respects every place
        // laid out earlier.
        Rng rng = Stream(seed_, 6004);
        std::vector<Rect> avoid = holes_;
        for (const Rect& r : {kHillBase, kAnimalPark, kDepot, kRampPark})
            avoid.push_back(r.Inset(-10));
        avoid.push_back(L_.city.Inset(-20));
        // A corridor of 20 m to each side of the east spur; the next one does the same for the
        // south spur and its car park.
        avoid.push_back({kCityEdge, kHillZ - 20, kHillFootX, kHillZ + 20});
        avoid.push_back({-50, -800, 50, -kCityEdge});
        avoid.push_back(kRiver.Inset(-8));
        // Stays 15 m inside the boundary walls.
        const Rect play = L_.playArea.Inset(15);
        const std::vector<Vec3> trees = Scatter(play, 90, 30, avoid, rng);
        for (const Vec3& p : trees) {
            const char* quarter = p.z >= 0 ? (p.x >= 0 ? "North East" : "North West")
                                           : (p.x >= 0 ? "South East" : "South West");
            // Splits the trees by quarter into four chunks at most. A coordinate of exactly 0
            // counts as north or east.
            Tree(C(std::string("Outskirts/Trees ") + quarter), p.x, p.z, 0, rng);
        }
    }

    void Boundary() {
        Chunk& c = C("Boundary/Walls");
        const double b = kBoundary, t = 2;
        for (const Rect& r : {Rect{-b - t, -b - t, b + t, -b}, Rect{-b - t, b, b + t, b + t},
                              Rect{-b - t, -b, -b, b}, Rect{b, -b, b + t, b}}) {
            // Starts at -6, below the ground slab, so the wall also closes the river's channel
            // where it passes underneath.
            Box(c, r, -6, 6, kBoundaryRed);
            Box(c, r, 6, 8, kWhite);
        }
    }

    // ---- Anchors for the systems that fill the world -----------------------------------------

    void Anchors() {
        // Fixed places, in numbers tied to the rest of the layout. On pavements, plinths and park
        // grass y is kP; on roads and open ground it is 0.
        const double P = kP;
        AddSite("Spawn/PlayerSpawn", SiteKind::Marker, {0, P, -80}, 0);
        AddSite("Spawn/RespawnPoint", SiteKind::Marker, {6, P, -80}, 0);
        AddSite("Parking/ParkedCar", SiteKind::ParkedVehicle, {-36, P, -86}, 0, {}, "", "Car");
        AddSite("Parking/ParkedMotorbike", SiteKind::ParkedVehicle, {-28, P, -86}, 0, {}, "",
                "Bike");
        AddSite("Parking/ParkedBicycle", SiteKind::ParkedVehicle, {-20, P, -86}, 0, {}, "",
                "Bicycle");

        // Clothes shops along the north face of the block south-west of the market: each zone
        // on the pavement, where the shopper stands and where the camera looks from.
        const struct {
            const char* name;
            const char* tag;
        } shops[] = {{"ClothTopShop", "ClothTopShop"},
                     {"ClothBottomShop", "ClothBottomShop"},
                     {"EyeWearTrigger", ""},
                     {"HairsTrigger", ""},
                     {"BeardsTrigger", ""},
                     {"MoustachesTrigger", ""},
                     {"MaskTrigger", ""}};
        // Seven shops 12 m apart, from x -88 to -16. That fits the block's front, which
        // CityBuildings() builds without gaps for this purpose.
        double x = -88;
        for (const auto& s : shops) {
            const std::string path = std::string("Shops/") + s.name;
            AddSite(path, SiteKind::Zone, {x, P, -105.5}, 0, {3, 2.5, 3}, s.tag);
            AddSite(path + "/PlayerPos", SiteKind::Marker, {x, P, -106.3}, 0);
            // The camera is 3.1 m north of the shopper and 1.5 m above the pavement, looks south
            // at them and tilts down by 8 degrees.
            AddSite(path + "/CamPos", SiteKind::Marker, {x, P + 1.5, -103.2}, 180, {}, "", "", 8);
            x += 12;
        }

        // Mission places. The start triggers sit under each mission's root.
        AddSite("Missions/Prologue/PlayerSpawn", SiteKind::Marker, {-380, P, -691.5}, 180);
        // In the outer left lane for traffic heading along +x, whose centre is 5.25 m from the
        // ring's centre line.
        AddSite("Missions/Prologue/CarSpawn", SiteKind::Marker, {-372, 0, -695}, 90);
        AddSite("Missions/Prologue/Goal", SiteKind::Zone, {0, P, -60}, 0, {6, 3, 6});
        // A Group is just a parent for the paths below it. Its position at the origin marks no
        // place, and Scatter() skips it.
        AddSite("Missions/Mission2", SiteKind::Group, {0, 0, 0});
        AddSite("Missions/Mission2/Mission2Start", SiteKind::Zone, {85, P, 0}, 0, {4, 3, 4});
        AddSite("Missions/Mission2/Mission2Objective1Marker", SiteKind::Marker, {725, 0, -250}, 0);
        AddSite("Missions/Mission2/StolenCar", SiteKind::Marker, {725, 0, -250}, 0);
        // 5.5 m off the centre of the street at z 400, the middle of the pavement. The objectives
        // at z 105.5, 5.5 and -205.5 follow the same rule.
        AddSite("Missions/Mission2/Mission2Objective2Marker", SiteKind::Zone, {450, P, 405.5}, 0,
                {6, 3, 3});
        AddSite("Missions/Mission3", SiteKind::Group, {0, 0, 0});
        AddSite("Missions/Mission3/Mission3Start", SiteKind::Zone, {20, 0, -780}, 0, {4, 3, 4});
        AddSite("Missions/Mission3/Mission3Objective1Marker", SiteKind::Marker, {-195, 0, -1060},
                0);
        AddSite("Missions/Mission3/Mission3Objective2Marker", SiteKind::Zone, {-20, 0, -780}, 0,
                {4, 3, 4});
        AddSite("Missions/Mission4", SiteKind::Group, {0, 0, 0});
        AddSite("Missions/Mission4/Mission4Start", SiteKind::Zone, {-350, P, 230}, 0, {4, 3, 4});
        AddSite("Missions/Mission4/Mission4Objective1Marker", SiteKind::Zone, {150, P, 105.5}, 0,
                {4, 3, 3});
        AddSite("Missions/Mission4/M4Obj2Marker", SiteKind::Zone, {225, P, 5.5}, 0, {4, 3, 3});
        AddSite("Missions/Mission4/Mission4Objective3Marker", SiteKind::Zone, {-150, P, -205.5}, 0,
                {4, 3, 3});
        AddSite("Missions/Mission5", SiteKind::Group, {0, 0, 0});
        AddSite("Missions/Mission5/Mission5Start", SiteKind::Zone, {-550, P, 375}, 0, {4, 3, 4});
        // On the flat top of the hill, clear of its edges at x 960 and z 340.
        AddSite("Missions/Mission5/Mission5Objective1Marker", SiteKind::Zone,
                {kHillTopX + 12, kHillHeight, kHillZ + 25}, 0, {6, 3, 6});
        AddSite("Missions/Mission5/Mission5Objective2Marker", SiteKind::Zone, {410, 0, -760}, 0,
                {6, 3, 6});

        AddSite("Landmarks/Market", SiteKind::Marker, {0, P, -20}, 0);
        AddSite("Landmarks/Park", SiteKind::Marker, {-350, P, 215}, 0);
        AddSite("Landmarks/Animal Park", SiteKind::Marker, {0, 0, -800}, 180);
        AddSite("Landmarks/Army Depot", SiteKind::Marker, {410, 0, -760}, 0);

        // Poses for the overview pictures and for tests that look at the city.
        // Where the orbit camera starts: 4 m back from the look point 1.85 m above the spawn and
        // 0.4 m to its right, tilted 10 degrees down (4 sin 10 = 0.695, 4 cos 10 = 3.939).
        AddSite("Cameras/Spawn View", SiteKind::Marker, {0.4, P + 1.85 + 0.695, -80 - 3.939}, 0, {},
                "", "", 10);
        AddSite("Cameras/Street Corner", SiteKind::Marker, {-105.5, 1.8, -66}, 160, {}, "", "", 3);
        AddSite("Cameras/High Above", SiteKind::Marker, {-500, 420, -700}, 35, {}, "", "", 35);
    }

    // The north edge at -107 is the building line of its block: street at -100, minus 4 m of
    // carriageway and 3 m of pavement.
    static constexpr Rect kGunShop{20, -119, 36, -107};
    // Its south edge at 7 is the building line beside the street at z 0, 4 m plus 3 m away.
    static constexpr Rect kClubLot{210, 7, 240, 27};

    uint64_t seed_;
    WorldLayout L_;
    // The water rects, set at the start of Build() and not changed afterwards.
    std::vector<Rect> holes_;
    // From chunk path to index in L_.chunks; relies on chunks being appended and not removed.
    std::map<std::string, size_t> chunkIndex_;
    // Filled by CityBuildings() and read by BlockGeometry(). Both lists of a block must be
    // filtered together.
    std::map<std::string, std::vector<int>> awningOf_;  // per block, per building
    // Number last used for each action, for the site names.
    std::map<std::string, int> traversals_;
    int ladders_ = 0;
    int bridges_ = 0;
};

}  // namespace

// Uses a fresh Builder for each call, so no counter or stream carries over and the same seed gives
// the same layout.
WorldLayout BuildLayout(uint64_t seed) {
    return Builder(seed).Build();
}

}  // namespace worldgen
