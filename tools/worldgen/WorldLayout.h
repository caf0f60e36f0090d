#pragma once
// The bundled world as plain data: the road network with its lanes, the pavement paths and
// zebra crossings, the city blocks, the water bodies, every named site, and the static geometry
// grouped into chunks. BuildLayout() makes it from a seed; the scene emitter (WorldScene.h)
// turns it into the scene file. Systems that need the layout itself (the traffic graphs, the
// map) read these structures instead of re-deriving them from the scene.
//
// Frame: world space, metres; x east, y up, z north; yaw in degrees about +y (0 faces +z, 90
// faces +x). Ground level is y = 0; pavements and plazas are 0.15 m higher. Traffic keeps left.
#include <cstdint>
#include <string>
#include <vector>

namespace worldgen {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

// An axis-aligned rectangle on the ground (x/z), m.
struct Rect {
    double x0 = 0, z0 = 0, x1 = 0, z1 = 0;  // min and max corners

    double width() const { return x1 - x0; }  // along x
    double depth() const { return z1 - z0; }  // along z
    double cx() const { return (x0 + x1) / 2; }
    double cz() const { return (z0 + z1) / 2; }
    bool empty() const { return x1 <= x0 || z1 <= z0; }
    bool Contains(double x, double z) const { return x >= x0 && x <= x1 && z >= z0 && z <= z1; }
    // Open overlap: touching edges do not count.
    bool Overlaps(const Rect& o) const { return x0 < o.x1 && o.x0 < x1 && z0 < o.z1 && o.z0 < z1; }
    Rect Intersect(const Rect& o) const;
    Rect Inset(double d) const { return {x0 + d, z0 + d, x1 - d, z1 - d}; }
};

// `r` minus every rectangle of `holes`, as non-overlapping rectangles in a stable order.
std::vector<Rect> Subtract(const Rect& r, const std::vector<Rect>& holes);

// ---- Roads ------------------------------------------------------------------------------------

enum class RoadClass {
    Street,    // a city street: one lane each way
    Ring,      // the ring road round the city: two lanes each way
    Spur,      // a road out of the city on open ground: one lane each way
    HillRoad,  // the climb up the hill: one lane each way, no pavements
};

struct RoadProfile {
    int lanesPerDirection = 1;
    double laneWidth = 4;                                               // m
    double pavementWidth = 3;                                           // m, each side; 0 = none
    double halfWidth() const { return lanesPerDirection * laneWidth; }  // carriageway half, m
};
const RoadProfile& Profile(RoadClass road);

// Where roads meet, or where one ends.
struct Junction {
    int id = 0;                 // index in WorldLayout::junctions
    Vec3 position;              // centre on the road surface
    std::vector<int> segments;  // road segments that start or end here, in id order
    bool deadEnd() const { return segments.size() == 1; }  // traffic turns round here
};

// A road between two junctions. The centre line runs from junction `from` to junction `to`
// (both centres included) and may climb (the hill road).
struct RoadSegment {
    int id = 0;  // index in WorldLayout::roads
    int from = 0, to = 0;
    RoadClass road = RoadClass::Street;
    std::vector<Vec3> centre;  // polyline on the road surface, m
    // Distance from each end along the centre line to where the crossing roads' carriageways
    // end (the edge of the junction box), m; 0 at a dead end.
    double trimStart = 0, trimEnd = 0;
    // Distance from each end to the middle of its zebra crossing, m; 0 = no crossing there.
    double crossingStart = 0, crossingEnd = 0;
    std::string line;  // the road line it belongs to, e.g. "Street x=-500", "Ring south"
};

// The centre line of one lane, in driving order (traffic keeps left).
struct LaneLine {
    int segment = 0;           // road segment id
    bool forward = true;       // true: from -> to; false: to -> from
    int lane = 0;              // 0 = the lane nearest the road's centre line
    std::vector<Vec3> points;  // m, untrimmed: from junction centre to junction centre
};
// Every lane of a segment: the forward lanes first, each side counted from the centre out.
std::vector<LaneLine> LanesOf(const RoadSegment& segment);

// ---- Pavements ---------------------------------------------------------------------------------

// The walking line along the middle of a pavement. Paths that share an end point are joined.
struct PavementPath {
    int id = 0;                // index in WorldLayout::pavements
    std::string name;          // "Block 3,5", "Outer ring", "Spur east north side"
    std::vector<Vec3> points;  // m, on the pavement surface
    bool closed = false;       // the last point joins the first
};

// A zebra crossing over a carriageway, joining two points of pavement paths.
struct PavementCrossing {
    int id = 0;
    int junction = 0;             // the junction it belongs to
    int segment = 0;              // the road segment it crosses
    int pathA = -1, pointA = -1;  // pavement path and point index at one end (-1: none)
    int pathB = -1, pointB = -1;  // the other end
    Vec3 a, b;                    // the two ends, m
};

// ---- Blocks, water, sites -------------------------------------------------------------------

enum class BlockKind { City, Market, Park, Riverside };

struct Building {
    Rect footprint;                                    // m
    double height = 0;                                 // m above the pavement
    int paint = 0;                                     // index into the paint table (WorldScene.h)
    bool shopFront[4] = {false, false, false, false};  // faces +x, -x, +z, -z have shops
    std::string use;  // "" for an ordinary building; "GunShop", "Club", "PumpHouse", ...
};

struct Block {
    std::string name;  // "Block 3,5" (column, row from the south-west), "Market", "Park"
    BlockKind kind = BlockKind::City;
    Rect rect;  // from kerb to kerb: the pavement ring and everything inside it, m
    std::vector<Building> buildings;
};

struct WaterBody {
    std::string name;    // "Lake", "River", "Animal Pond"
    Rect area;           // m
    double surface = 0;  // world height of the water surface, m
    double floor = 0;    // world height of the bottom, m
};

enum class SiteKind {
    Marker,         // a point for later systems (spawns, mission markers, camera poses)
    Zone,           // a volume of `size` around the point (shop zones, mission start triggers)
    Traversal,      // the approach to a wall or ledge; `detail` is the action, `size` the volume
    LadderPoint,    // a ladder's enter or exit pose
    AnimalSpawn,    // `detail` is the animal kind
    GardenNpc,      // `detail` is the pose ("MaleSitting", "Standing", ...)
    ParkedVehicle,  // `detail` is the kind: "Car", "Bike", "Bicycle", "Tank", "Chopper"
    Group,          // an empty parent that only holds other sites
};

// A named place. Sites form a tree by path ("Shops/HairsTrigger/PlayerPos"); a site's parent
// is the site whose path is its path minus the last name, and the scene places it there. Only
// yaws that are multiples of 90 may carry children.
struct Site {
    std::string path;
    SiteKind kind = SiteKind::Marker;
    Vec3 position;     // world, m
    double yaw = 0;    // degrees
    double pitch = 0;  // degrees, positive looks down (camera poses)
    Vec3 size;         // Zone and Traversal: full extents of the volume, m
    std::string tag;   // tag for the anchor object ("" = untagged)
    std::string detail;
};

// ---- Paints ---------------------------------------------------------------------------------

// A colour the grey-box renderer draws; linear RGB with alpha, 0..1. A texture name draws as
// the renderer's stripe pattern, repeated `scaleX` / `scaleZ` times per metre of x / z.
struct Paint {
    const char* name;
    double r, g, b, a;
    const char* texture = nullptr;
    double scaleX = 1, scaleZ = 1;
};
// The paint table: indexes are stable (the layout stores them).
enum PaintId : int {
    kAsphalt,
    kPavement,
    kGrass,
    kPlaza,
    kStone,
    kMud,
    kSand,
    kDirt,
    kConcrete,
    kMarking,
    kMarkingYellow,
    kCrossing,
    kTrunk,
    kLeaves,
    kLeavesLight,
    kRock,
    kMetal,
    kFence,
    kBoundaryRed,
    kWhite,
    kShutter,
    kGlass,
    kWaterTank,
    kHillGrass,
    kOlive,
    kClub,
    kFountainWater,
    kPath,
    kCrossingTurned,                    // zebra stripes across a road that runs along x
    kAwningFirst,                       // five awning colours
    kBuildingFirst = kAwningFirst + 5,  // ten wall colours
    kPaintCount = kBuildingFirst + 10,
};
constexpr int kAwningCount = 5;
constexpr int kBuildingPaintCount = 10;
const Paint& PaintOf(int paint);

// ---- Static geometry --------------------------------------------------------------------------

enum class ShapeKind {
    Box,      // min..max
    Wedge,    // a ramp over min..max (x/z), rising from min.y to max.y towards `rise`
    Frustum,  // a flat-topped hill: base min..max at min.y, top inset by `inset` at max.y
    Prism,    // an upright octagonal column inscribed in min..max
    Blob,     // an icosahedron inscribed in min..max (tree tops, rocks)
    Quad,     // the four `corners`, drawn one-sided
};
enum class Collide { None, Box, Mesh };  // no collider / its bounding box / its triangles
enum class Rise { PosX, NegX, PosZ, NegZ };

struct Shape {
    ShapeKind kind = ShapeKind::Box;
    Vec3 min, max;  // bounds, world, m
    Rise rise = Rise::PosZ;
    double inset = 0;  // Frustum only, m
    Vec3 corners[4];   // Quad only, world, m, in order round the quad
    int paint = -1;    // paint table index; -1 = not drawn
    Collide collide = Collide::Box;
};

// Static geometry that becomes one scene object: colliders on it, one renderer per paint.
struct Chunk {
    std::string path;  // "City/Blocks/Block 3,5"
    std::vector<Shape> shapes;
};

// ---- The whole world ----------------------------------------------------------------------

struct WorldLayout {
    uint64_t seed = 0;
    Rect city;        // the carriageway edge of the ring road, m
    Rect playArea;    // inside the boundary walls, m
    Rect groundArea;  // the ground slab, m
    std::vector<Junction> junctions;
    std::vector<RoadSegment> roads;
    std::vector<PavementPath> pavements;
    std::vector<PavementCrossing> crossings;
    std::vector<Block> blocks;
    std::vector<WaterBody> water;
    std::vector<Site> sites;
    std::vector<Chunk> chunks;

    const Site* FindSite(const std::string& path) const;
};

// The seed the committed World.json was made with.
constexpr uint64_t kWorldSeed = 1947;

// Deterministic: the same seed gives the same layout on every platform.
WorldLayout BuildLayout(uint64_t seed);

}  // namespace worldgen
