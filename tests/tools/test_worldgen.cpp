// The generated world: the committed file is what the committed seed makes, it loads, and the
// places the game's systems rely on are where a player, a car or a pedestrian can be.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/io/ContentPaths.h"
#include "engine/io/SceneFile.h"
#include "engine/io/SceneManager.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "tools/worldgen/WorldLayout.h"
#include "tools/worldgen/WorldScene.h"

namespace {

using namespace worldgen;
namespace fs = std::filesystem;

const fs::path kContent = fs::path(GAME_SOURCE_DIR) / "content";
const fs::path kWorldFile = kContent / "scenes" / "World.json";
const fs::path kExtrasFile = kContent / "scenes" / "WorldExtras.json";
// Height of the pavement surface in metres. The pavement walk places its samples at this height
// instead of using the path points' own y.
constexpr double kPavement = 0.15;

// Binary mode keeps line endings as they are on disk, which the byte-for-byte comparison needs. A
// file that cannot be opened gives an empty string, so the tests that use it fail on the content
// rather than here.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The options the committed file was made with: the committed seed and the extras file.
SceneOptions CommittedOptions() {
    SceneOptions o;
    o.seed = kWorldSeed;
    // The extras are set only when the file is there, because generation fails when a named extras
    // file cannot be read.
    if (fs::exists(kExtrasFile)) o.extrasFile = kExtrasFile.string();
    return o;
}

// Walks both texts in step and reports the first line that differs, counted from 1. Lines are cut
// to 200 characters to keep the failure message readable.
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::istringstream sa(a), sb(b);
    std::string la, lb;
    for (int line = 1;; ++line) {
        // Both reads happen before either result is tested, so the two streams stay on the same
        // line number. The flags matter as well as the text: when one side has run out and the
        // other has an empty line, both strings can be empty and only ga != gb shows the
        // difference.
        const bool ga = bool(std::getline(sa, la)), gb = bool(std::getline(sb, lb));
        if (!ga && !gb) return "none";
        if (la != lb || ga != gb)
            return "line " + std::to_string(line) + ":\n  generated: " + la.substr(0, 200) +
                   "\n  committed: " + lb.substr(0, 200);
    }
}

// Plans the scene from its text, then builds it in a throwaway engine with a single Step call
// given the largest int. Either stage can fail and leaves its reason in error. The result is taken
// before Abort, which runs after a success too, since the caller wants the verdict and not the
// scene.
bool BuildsCleanly(const std::string& text, const std::string& name, std::string& error) {
    auto plan = engine::PlanSceneText(text, name, error);
    if (!plan) return false;
    engine::Engine engine;
    engine::SceneBuild build(engine, plan, engine.NewSceneId());
    const bool ok = build.Step(INT_MAX, error);
    build.Abort();
    return ok;
}

TEST(Worldgen, CommittedWorldIsWhatTheCommittedSeedMakes) {
    std::string text, error;
    ASSERT_TRUE(GenerateWorldScene(CommittedOptions(), text, error)) << error;
    const std::string committed = ReadFile(kWorldFile);
    // Compared with == inside EXPECT_TRUE so that a mismatch does not print two whole scene files.
    // The streamed operands are evaluated only on failure, so FirstDifference costs nothing when
    // the texts match.
    EXPECT_TRUE(text == committed)
        << "content/scenes/World.json is stale: run worldgen and commit the result. First "
           "difference at "
        << FirstDifference(text, committed);
}

TEST(Worldgen, SameSeedSameBytesAnotherSeedAnotherCityThatAlsoLoads) {
    engine::SetContentRoot(kContent);
    std::string a, b, c, error;
    // Default options, without an extras file, so these cities depend on the generator alone. The
    // first two runs must match byte for byte, which catches state carried from one run to the
    // next or an unstable order.
    SceneOptions o;
    ASSERT_TRUE(GenerateWorldScene(o, a, error)) << error;
    ASSERT_TRUE(GenerateWorldScene(o, b, error)) << error;
    EXPECT_TRUE(a == b);
    // The third run shows that the seed really reaches the generator. Its text is also built,
    // because a layout that works for one seed may still break for another.
    o.seed = 7;
    ASSERT_TRUE(GenerateWorldScene(o, c, error)) << error;
    EXPECT_FALSE(a == c);
    EXPECT_TRUE(BuildsCleanly(c, "seed 7", error)) << error;
    // The content root is a global setting, so it is cleared again for the tests that follow.
    engine::SetContentRoot({});
}

TEST(Worldgen, SceneCheckerAcceptsTheCommittedWorld) {
    engine::SetContentRoot(kContent);
    std::string error;
    EXPECT_TRUE(BuildsCleanly(ReadFile(kWorldFile), kWorldFile.string(), error)) << error;
    engine::SetContentRoot({});
}

TEST(Worldgen, NumbersAreWrittenTheSameEverywhere) {
    struct Case {
        double value;
        const char* text;
    };
    // Values are rounded to three decimals, trailing zeros are dropped and large values get no
    // exponent. Anything that rounds to zero loses its sign: -0.0004 becomes "0", while -0.0005
    // rounds away from zero to "-0.001". The sum 0.1 + 0.2 is slightly over 0.3 in binary and must
    // not show it.
    const Case cases[] = {{0, "0"},
                          {-0.0, "0"},
                          {-0.0004, "0"},
                          {1.5, "1.5"},
                          {-2.25, "-2.25"},
                          {0.1 + 0.2, "0.3"},
                          {12345.6789, "12345.679"},
                          {0.001, "0.001"},
                          {-0.0005, "-0.001"},
                          {700, "700"},
                          {-1300, "-1300"},
                          {1e9, "1000000000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FormatNumber(c.value), c.text);
    }
    // 0.125 is exact in binary, so this is a true tie; rounding halves to even would give 0.12.
    EXPECT_EQ(FormatNumber(0.125, 2), "0.13");  // halves away from zero
}

// ---- The layout as data ----------------------------------------------------------------------

class Layout : public ::testing::Test {
protected:
    // The layout is built once and shared by the suite. Tests reach it through the const accessor
    // L(), so one test cannot change what the next one sees.
    static void SetUpTestSuite() {
        layout_ = std::make_unique<WorldLayout>(BuildLayout(kWorldSeed));
    }
    static void TearDownTestSuite() { layout_.reset(); }
    static const WorldLayout& L() { return *layout_; }

    // The strip a road segment occupies: carriageway and pavements.
    static Rect Corridor(const RoadSegment& s) {
        const RoadProfile& p = Profile(s.road);
        const double w = p.halfWidth() + p.pavementWidth;
        // Only the two end points are used, so the segment is taken to be straight and parallel to
        // an axis. The exact comparisons below find the axis it does not run along and widen it
        // there by w: with w = 10, a road from (0, 0) to (0, 100) covers x from -10 to 10 and z
        // from 0 to 100. The ends are not extended.
        const Vec3 a = s.centre.front(), b = s.centre.back();
        return {
            std::min(a.x, b.x) - (a.x == b.x ? w : 0), std::min(a.z, b.z) - (a.z == b.z ? w : 0),
            std::max(a.x, b.x) + (a.x == b.x ? w : 0), std::max(a.z, b.z) + (a.z == b.z ? w : 0)};
    }

    static std::unique_ptr<WorldLayout> layout_;
};
std::unique_ptr<WorldLayout> Layout::layout_;

// Three facts together prove an exact cover: each piece lies within the rectangle and off the
// holes, no two pieces overlap, and the areas add up to what the holes leave. Pieces share edges
// with holes and with each other, so Overlaps has to treat a shared edge as no overlap.
TEST(Subtract, PiecesCoverTheRestExactlyWithoutOverlap) {
    struct Case {
        const char* name;
        Rect r;
        std::vector<Rect> holes;
    };
    const Case cases[] = {
        {"no holes", {0, 0, 10, 10}, {}},
        {"hole inside", {0, 0, 10, 10}, {{2, 2, 4, 4}}},
        {"hole over an edge", {0, 0, 10, 10}, {{-5, 3, 5, 6}}},
        {"hole covering all", {0, 0, 10, 10}, {{-1, -1, 11, 11}}},
        {"hole outside", {0, 0, 10, 10}, {{20, 20, 30, 30}}},
        {"two holes", {0, 0, 10, 10}, {{1, 1, 3, 9}, {5, 0, 10, 2}}},
        {"touching holes", {0, 0, 10, 10}, {{2, 2, 5, 5}, {5, 2, 8, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Rect> pieces = Subtract(c.r, c.holes);
        double area = 0, holesArea = 0;
        for (const Rect& p : pieces) {
            area += p.width() * p.depth();
            EXPECT_FALSE(p.empty());
            // Clipping a piece to the rectangle must not change its area, which means no part of
            // it sticks out.
            EXPECT_DOUBLE_EQ(p.Intersect(c.r).width() * p.Intersect(c.r).depth(),
                             p.width() * p.depth());
            for (const Rect& h : c.holes)
                EXPECT_FALSE(p.Overlaps(h));
        }
        for (const Rect& h : c.holes) {
            // Only the part of a hole inside the rectangle removes area. The hole over the edge, x
            // -5 to 5 and z 3 to 6, counts as 5 x 3 = 15 and leaves 85. Adding the holes up is
            // valid because those within one case do not overlap; a case with overlapping holes
            // would need a different sum.
            const Rect in = h.Intersect(c.r);
            holesArea += in.width() * in.depth();
        }
        for (size_t i = 0; i < pieces.size(); ++i)
            for (size_t j = i + 1; j < pieces.size(); ++j)
                EXPECT_FALSE(pieces[i].Overlaps(pieces[j]));
        EXPECT_DOUBLE_EQ(area, c.r.width() * c.r.depth() - holesArea);
    }
}

TEST_F(Layout, BuildingsKeepOffRoadsPavementsAndWaterWhateverTheSeed) {
    for (uint64_t seed : {kWorldSeed, uint64_t(1), uint64_t(7), uint64_t(12345)}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The committed seed reuses the suite's layout as a copy; the other seeds are generated
        // here.
        const WorldLayout layout = seed == kWorldSeed ? WorldLayout(L()) : BuildLayout(seed);
        int buildings = 0;
        for (const Block& b : layout.blocks) {
            for (const Building& bl : b.buildings) {
                ++buildings;
                SCOPED_TRACE(b.name + " building at " + std::to_string(bl.footprint.cx()) + ", " +
                             std::to_string(bl.footprint.cz()));
                // The footprint must survive clipping to the block, shrunk by 3 m, with its size
                // unchanged. Exact equality suits this, as clipping a rectangle that is fully
                // inside leaves its edges alone.
                const Rect in = bl.footprint.Intersect(b.rect.Inset(3));
                EXPECT_TRUE(in.width() == bl.footprint.width() &&
                            in.depth() == bl.footprint.depth())
                    << "outside its block's pavement ring";
                // Every road is checked, not just those around the block, so a building that lands
                // in a distant corridor is caught as well.
                for (const RoadSegment& s : layout.roads)
                    EXPECT_FALSE(bl.footprint.Overlaps(Corridor(s))) << "on " << s.line;
                for (const WaterBody& w : layout.water)
                    EXPECT_FALSE(bl.footprint.Overlaps(w.area)) << "in " << w.name;
                EXPECT_GT(bl.height, 3.0);
                EXPECT_GT(bl.footprint.width(), 5.0);
                EXPECT_GT(bl.footprint.depth(), 5.0);
            }
        }
        EXPECT_GT(buildings, 1500);  // a city, not a village
    }
}

TEST_F(Layout, RoadNetworkIsOneConnectedGraphWithTwoDeadEnds) {
    const auto& J = L().junctions;
    // Flood fill from junction 0 over the road segments. Segment ids index the roads and junction
    // ids index both the junction list and seen, so the ids have to match their positions.
    std::vector<int> seen(J.size(), 0);
    std::vector<int> todo{0};
    seen[0] = 1;
    while (!todo.empty()) {
        const Junction& j = J[size_t(todo.back())];
        todo.pop_back();
        for (int sid : j.segments) {
            const RoadSegment& s = L().roads[size_t(sid)];
            // One of the two ends is the junction being visited, which is already marked, so no
            // test for it is needed. A junction is marked when it is pushed and therefore enters
            // the list once, even where roads form loops.
            for (int n : {s.from, s.to})
                if (!seen[size_t(n)]) seen[size_t(n)] = 1, todo.push_back(n);
        }
    }
    std::vector<Vec3> deadEnds;
    for (const Junction& j : J) {
        EXPECT_TRUE(seen[size_t(j.id)]) << "junction " << j.id << " unreachable";
        EXPECT_FALSE(j.segments.empty());
        if (j.deadEnd()) deadEnds.push_back(j.position);
    }
    // This has to be an ASSERT, because the next check indexes both entries. That check adds the
    // two heights so it does not depend on which dead end comes first; a sum above 10 means at
    // least one lies higher than 5 m.
    ASSERT_EQ(deadEnds.size(), 2u);  // the hill top and the animal park's car park
    EXPECT_GT(deadEnds[0].y + deadEnds[1].y, 10.0);
    // The ring road and the streets: 15 lines each way less the ones the squares close.
    EXPECT_GT(L().roads.size(), 380u);
}

TEST_F(Layout, TrafficKeepsLeft) {
    for (const RoadSegment& s : L().roads) {
        const std::vector<LaneLine> lanes = LanesOf(s);
        ASSERT_EQ(int(lanes.size()), 2 * Profile(s.road).lanesPerDirection);
        const Vec3 a = s.centre.front(), b = s.centre.back();
        // Direction from the front to the back of the centre line. Backward lanes start at b and
        // travel the other way, so both the reference point and the direction are switched for
        // them below.
        const double dx = b.x - a.x, dz = b.z - a.z;
        for (const LaneLine& l : lanes) {
            // The lane's start point lies left of the direction of travel.
            const Vec3 start = l.points.front();
            const Vec3 from = l.forward ? a : b;
            const double tx = l.forward ? dx : -dx, tz = l.forward ? dz : -dz;
            // The sign of this cross product tells the side. Travelling towards +x, tx is positive
            // and tz is 0, so the result is positive when the lane lies towards +z, which is the
            // left.
            const double cross = tx * (start.z - from.z) - tz * (start.x - from.x);
            EXPECT_GT(cross, 0) << s.line << " segment " << s.id;
            const double off = std::hypot(start.x - from.x, start.z - from.z);
            // Lanes count outwards from the centre line and their line runs through the middle:
            // lane 0 lies half a lane width out, lane 1 one and a half.
            EXPECT_NEAR(off, Profile(s.road).laneWidth * (l.lane + 0.5), 1e-9);
        }
    }
}

TEST_F(Layout, EveryCrossingJoinsTwoPavements) {
    ASSERT_GT(L().crossings.size(), 500u);
    for (const PavementCrossing& x : L().crossings) {
        SCOPED_TRACE("crossing " + std::to_string(x.id));
        // The indices are asserted before use, since a negative one would turn into a huge vector
        // index when cast to size_t.
        ASSERT_GE(x.pathA, 0);
        ASSERT_GE(x.pathB, 0);
        EXPECT_NE(x.pathA, x.pathB);
        const Vec3& pa = L().pavements[size_t(x.pathA)].points[size_t(x.pointA)];
        const Vec3& pb = L().pavements[size_t(x.pathB)].points[size_t(x.pointB)];
        EXPECT_NEAR(pa.x, x.a.x, 1e-9);
        EXPECT_NEAR(pb.z, x.b.z, 1e-9);
        // Each end lies 1.5 m beyond the edge of the carriageway. With a half width of 5 m the
        // crossing is 2 * (5 + 1.5) = 13 m long.
        const double w = Profile(L().roads[size_t(x.segment)].road).halfWidth();
        EXPECT_NEAR(std::hypot(x.a.x - x.b.x, x.a.z - x.b.z), 2 * (w + 1.5), 1e-9);
    }
}

// ---- Extras --------------------------------------------------------------------------------

TEST(WorldgenExtras, ObjectsAreCopiedAndForeignIdsRefused) {
    // The extras text is passed straight to EmitScene, so no file is needed until the last case.
    const WorldLayout layout = BuildLayout(kWorldSeed);
    std::string out, error;
    ASSERT_TRUE(EmitScene(
        layout, R"({"objects": [{"id": 5, "name": "HUD", "components": [{"type": "Canvas"}]}]})",
        "extras.json", out, error))
        << error;
    const nlohmann::json doc = nlohmann::json::parse(out);
    const auto& objects = doc["objects"];
    // Extra objects come after the generated ones and keep the id they were given.
    EXPECT_EQ(objects.back()["name"], "HUD");
    EXPECT_EQ(objects.back()["id"], 5);
    std::set<long long> ids;
    // insert reports false in second for an id already in the set, so a clash between a generated
    // object and an extra one is caught here.
    for (const auto& o : objects)
        EXPECT_TRUE(ids.insert(o["id"].get<long long>()).second) << "id " << o["id"] << " twice";

    struct Case {
        const char* name;
        const char* text;
        const char* expect;
    };
    // Each case is one way to get the extras wrong, with the part of the message that points to
    // it. Id 10000 is the first reserved one and must be refused itself; in the last case the
    // object's id is fine and only its component's id is reserved.
    const Case bad[] = {
        {"not json", "{\"objects\": [", "extras.json: not valid JSON"},
        {"no list", "{\"things\": []}", "expected a scene file with an \"objects\" list"},
        {"no id", R"({"objects": [{"name": "A"}]})", "object \"A\": needs a whole-number \"id\""},
        {"generator's id", R"({"objects": [{"id": 10000, "name": "A"}]})",
         "object \"A\" (id 10000): ids from 10000 up belong to the generator"},
        {"generator's component id",
         R"({"objects": [{"id": 1, "name": "A", "components": [{"type": "Canvas", "id": 12345}]}]})",
         "component id 12345"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        // Cleared so that a message left by the previous case cannot satisfy this one.
        error.clear();
        EXPECT_FALSE(EmitScene(layout, c.text, "extras.json", out, error));
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
    }
    // A named file that cannot be read is an error; the world is not quietly generated without its
    // extras.
    SceneOptions missing;
    missing.extrasFile = "/nonexistent/WorldExtras.json";
    EXPECT_FALSE(GenerateWorldScene(missing, out, error));
    EXPECT_NE(error.find("/nonexistent/WorldExtras.json: cannot be read"), std::string::npos);
}

// ---- The loaded world --------------------------------------------------------------------

class LoadedWorld : public ::testing::Test {
protected:
    // The world is loaded once for the suite. The content root is set before the engine loads the
    // scene, and the tick comes before any test queries physics. The layout is rebuilt from the
    // same seed, so the tests can compare the loaded objects with the plan behind them.
    static void SetUpTestSuite() {
        engine::SetContentRoot(kContent);
        engine_ = std::make_unique<engine::Engine>();
        std::string error;
        ASSERT_TRUE(
            engine_->GetSubsystem<engine::SceneManager>().LoadSceneFileNow(kWorldFile, &error))
            << error;
        engine_->Tick(0.02f);  // colliders into the physics world
        layout_ = std::make_unique<WorldLayout>(BuildLayout(kWorldSeed));
    }
    static void TearDownTestSuite() {
        // The engine goes first, while the content root it was loaded with is still set.
        engine_.reset();
        layout_.reset();
        engine::SetContentRoot({});
    }

    static engine::PhysicsWorld& Physics() { return engine_->GetSubsystem<engine::PhysicsWorld>(); }
    static engine::Vector3 V(const Vec3& p) { return {float(p.x), float(p.y), float(p.z)}; }

    // The height of the solid surface under a point (from 1 m above it), or NaN.
    static double GroundUnder(const Vec3& p) {
        // The ray is 3 m long, so it finds a surface from 1 m above the point to 2 m below it.
        // Triggers are ignored, otherwise a zone or water volume could pass for ground. NaN is a
        // useful answer for a miss, because EXPECT_NEAR fails on it whatever height is expected.
        engine::RaycastHit hit;
        if (!Physics().Raycast(V({p.x, p.y + 1, p.z}), {0, -1, 0}, hit, 3,
                               engine::kDefaultRaycastLayers, engine::QueryTriggers::Ignore))
            return std::nan("");
        return hit.point.y;
    }
    // Something solid where a person would stand (the player standing at its spawn aside).
    static bool Blocked(const Vec3& p) {
        std::vector<engine::Collider*> found;
        const uint32_t notPlayer = engine::kAllLayers & ~engine::Physics::GetMask({"Player"});
        // The sphere is centred 0.9 m up with a radius of 0.25 m, so it covers heights from 0.65
        // to 1.15 m. That keeps the floor itself and a low kerb out of the result and catches
        // walls, props and vehicles at body height.
        Physics().OverlapSphere(V({p.x, p.y + 0.9, p.z}), 0.25f, found, notPlayer,
                                engine::QueryTriggers::Ignore);
        return !found.empty();
    }

    static std::unique_ptr<engine::Engine> engine_;
    static std::unique_ptr<WorldLayout> layout_;
};
std::unique_ptr<engine::Engine> LoadedWorld::engine_;
std::unique_ptr<WorldLayout> LoadedWorld::layout_;

TEST_F(LoadedWorld, ObjectsTheGameLooksUpAreThere) {
    // Exactly one object may carry each of these tags; a second one is as much a failure as none.
    for (const char* tag : {"GameManager", "GlobalSet", "Player", "MainCamera"}) {
        std::vector<engine::SceneObject*> found;
        engine_->FindObjectsWithTag(tag, found);
        EXPECT_EQ(found.size(), 1u) << tag;
    }
    const char* paths[] = {"Spawn/PlayerSpawn",
                           "Spawn/RespawnPoint",
                           "GlobalSet/Vehicles",
                           "GlobalSet/Pedestrians",
                           "Parking/ParkedCar",
                           "Parking/ParkedMotorbike",
                           "Parking/ParkedBicycle",
                           "Parking/ParkedTank",
                           "Parking/ParkedHelicopter",
                           "Shops/GunShop/Interior",
                           "Shops/GunShop/Counter",
                           "Missions/Mission2/Mission2Start",
                           "Missions/Mission3/Mission3Start",
                           "Missions/Mission4/Mission4Start",
                           "Missions/Mission4/M4Obj2Marker",
                           "Missions/Mission5/Mission5Start",
                           "Missions/Prologue/PlayerSpawn",
                           "Missions/Prologue/CarSpawn",
                           "Animals/Gorilla 1",
                           "Traversal/Ladder 1/EnterBottom",
                           "Traversal/Ladder 3/ExitTop",
                           "Water/Lake/WaterLevel",
                           "Boundary/OutOfBounds North"};
    for (const char* p : paths)
        EXPECT_NE(engine_->Find(p), nullptr) << p;
    // Every clothes zone has where the shopper stands and where the camera looks from.
    for (const char* shop : {"ClothTopShop", "ClothBottomShop", "EyeWearTrigger", "HairsTrigger",
                             "BeardsTrigger", "MoustachesTrigger", "MaskTrigger"}) {
        const std::string base = std::string("Shops/") + shop;
        EXPECT_NE(engine_->Find(base + "/PlayerPos"), nullptr) << shop;
        EXPECT_NE(engine_->Find(base + "/CamPos"), nullptr) << shop;
    }
    EXPECT_TRUE(engine_->Find("Shops/ClothTopShop")->CompareTag("ClothTopShop"));
    EXPECT_TRUE(engine_->Find("Shops/GunShop/Interior")->CompareTag("GunShopTrigger"));
    // Anchors land where the layout says, through their parents' frames.
    for (const Site& s : layout_->sites) {
        const engine::SceneObject* o = engine_->Find(s.path);
        ASSERT_NE(o, nullptr) << s.path;
        // The position is the one in the world, so an anchor written relative to the wrong parent
        // shows up here. The 2 mm tolerance leaves room for float coordinates combined through
        // several parents.
        const engine::Vector3 p = o->transform().position();
        EXPECT_NEAR(p.x, s.position.x, 0.002) << s.path;
        EXPECT_NEAR(p.y, s.position.y, 0.002) << s.path;
        EXPECT_NEAR(p.z, s.position.z, 0.002) << s.path;
    }
}

TEST_F(LoadedWorld, AnchorsStandOnOpenWalkableGround) {
    // Counts the anchors that were really tested, so that a filter that skips too much fails the
    // test instead of emptying it.
    int checked = 0;
    for (const Site& s : layout_->sites) {
        // Groups and camera points are left out, as nobody has to stand there.
        if (s.kind == SiteKind::Group || s.path.rfind("Cameras/", 0) == 0 ||
            s.path.find("/CamPos") != std::string::npos)
            continue;
        bool inWater = false;
        for (const WaterBody& w : layout_->water)
            if (w.area.Contains(s.position.x, s.position.z)) inWater = true;
        if (inWater) continue;  // a swimmer's approach to the river steps
        SCOPED_TRACE(s.path);
        ++checked;
        EXPECT_NEAR(GroundUnder(s.position), s.position.y, 0.03) << "not standing on ground";
        EXPECT_FALSE(Blocked(s.position)) << "inside something solid";
    }
    EXPECT_GT(checked, 100);
}

// Samples points along each lane and pavement and requires a surface at the expected height with
// nothing solid at body height. The checks are ASSERTs, so one missing stretch stops the test
// instead of printing thousands of failures.
TEST_F(LoadedWorld, LanesCanBeDrivenAndPavementsWalked) {
    int samples = 0;
    for (const RoadSegment& s : layout_->roads) {
        for (const LaneLine& lane : LanesOf(s)) {
            const Vec3 a = lane.points.front(), b = lane.points.back();
            const double len = std::hypot(b.x - a.x, b.z - a.z);
            // Steps of 7 m from the start, so a 20 m lane is sampled at 0, 7 and 14 m. The length
            // is measured on the ground plane, while the height is interpolated with the same
            // fraction so that samples follow a slope.
            for (double t = 0; t <= len; t += 7) {
                const double f = t / len;
                const Vec3 p{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
                ++samples;
                ASSERT_NEAR(GroundUnder(p), p.y, 0.06)
                    << s.line << " at " << p.x << ", " << p.z << ": no road surface";
                ASSERT_FALSE(Blocked(p)) << s.line << " at " << p.x << ", " << p.z;
            }
        }
    }
    for (const PavementPath& path : layout_->pavements) {
        const size_t n = path.points.size();
        // A closed path has one more stretch, from its last point back to the first, which the
        // modulo provides. With 4 points a closed path gives 4 stretches and an open one 3.
        for (size_t k = 0; k < (path.closed ? n : n - 1); ++k) {
            const Vec3 a = path.points[k], b = path.points[(k + 1) % n];
            const double len = std::hypot(b.x - a.x, b.z - a.z);
            for (double t = 0; t <= len; t += 5) {
                const Vec3 p{a.x + (b.x - a.x) * t / len, kPavement, a.z + (b.z - a.z) * t / len};
                ++samples;
                ASSERT_NEAR(GroundUnder(p), kPavement, 0.01)
                    << path.name << " at " << p.x << ", " << p.z << ": no pavement";
                ASSERT_FALSE(Blocked(p)) << path.name << " at " << p.x << ", " << p.z;
            }
        }
    }
    EXPECT_GT(samples, 10000);
}

TEST_F(LoadedWorld, WaterVolumesReachTheSurfaceAndKeepTheirTag) {
    for (const WaterBody& w : layout_->water) {
        SCOPED_TRACE(w.name);
        // The trigger has to reach both below and above the surface, so something floating partly
        // out of the water still touches it.
        for (double dy : {-0.5, 0.3}) {
            std::vector<engine::Collider*> found;
            Physics().OverlapSphere(V({w.area.cx(), w.surface + dy, w.area.cz()}), 0.1f, found,
                                    engine::kAllLayers, engine::QueryTriggers::Collide);
            bool water = false;
            // Other colliders may overlap the same spot; it is enough that one of them is a
            // trigger with the tag and layer expected of water.
            for (engine::Collider* c : found)
                water = water || (c->isTrigger && c->CompareTag("Water") && c->layer() == 4);
            EXPECT_TRUE(water) << "no Water trigger " << dy << " m from the surface";
        }
        // The floor is solid below the surface.
        EXPECT_NEAR(GroundUnder({w.area.cx(), w.floor + 0.5, w.area.cz()}), w.floor, 0.01);
    }
}

}  // namespace
