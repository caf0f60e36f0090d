#include "tools/worldgen/WorldScene.h"

#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

namespace worldgen {

std::string FormatNumber(double value, int decimals) {
    long long scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const long long q = std::llround(value * double(scale));
    if (q == 0) return "0";
    const unsigned long long a = q < 0 ? 0ull - (unsigned long long)q : (unsigned long long)q;
    std::string s = (q < 0 ? "-" : "") + std::to_string(a / (unsigned long long)scale);
    unsigned long long frac = a % (unsigned long long)scale;
    if (frac != 0) {
        std::string f = std::to_string(frac);
        f.insert(0, size_t(decimals) - f.size(), '0');
        while (!f.empty() && f.back() == '0')
            f.pop_back();
        s += "." + f;
    }
    return s;
}

namespace {

// ---- Text helpers --------------------------------------------------------------------------

std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char ch : s) {
        const unsigned char c = (unsigned char)ch;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            static const char* kHex = "0123456789abcdef";
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out + "\"";
}
std::string N(double v) {
    return FormatNumber(v, 3);
}
std::string V3(const Vec3& v) {
    return "[" + N(v.x) + ", " + N(v.y) + ", " + N(v.z) + "]";
}
// Vertex lists are long: no spaces.
std::string V3c(const Vec3& v) {
    return "[" + N(v.x) + "," + N(v.y) + "," + N(v.z) + "]";
}

Vec3 Sub(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 Add(const Vec3& a, const Vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 Mul(const Vec3& a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// ---- Meshes ----------------------------------------------------------------------------------

struct Mesh {
    std::vector<Vec3> v;
    std::vector<int> t;

    int Vertex(const Vec3& p) {
        v.push_back(p);
        return int(v.size()) - 1;
    }
    // A triangle wound so that its normal points along `out`.
    void Tri(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& out) {
        const bool flip = Dot(Cross(Sub(b, a), Sub(c, a)), out) < 0;
        const int ia = Vertex(a), ib = Vertex(flip ? c : b), ic = Vertex(flip ? b : c);
        t.insert(t.end(), {ia, ib, ic});
    }
    // Corners in order round the quad; shared vertices.
    void QuadShared(int a, int b, int c, int d, const Vec3& out) {
        const bool flip =
            Dot(Cross(Sub(v[size_t(b)], v[size_t(a)]), Sub(v[size_t(c)], v[size_t(a)])), out) < 0;
        if (flip)
            t.insert(t.end(), {a, d, c, a, c, b});
        else
            t.insert(t.end(), {a, b, c, a, c, d});
    }
    void TriShared(int a, int b, int c, const Vec3& out) {
        const bool flip =
            Dot(Cross(Sub(v[size_t(b)], v[size_t(a)]), Sub(v[size_t(c)], v[size_t(a)])), out) < 0;
        if (flip)
            t.insert(t.end(), {a, c, b});
        else
            t.insert(t.end(), {a, b, c});
    }
};

constexpr double kHalfRoot2 = 0.70710678118654752;

// Adds the shape's visible faces (no underside) to `m`, relative to `o`.
void AddShape(Mesh& m, const Shape& s, const Vec3& o) {
    const Vec3 lo = Sub(s.min, o), hi = Sub(s.max, o);
    switch (s.kind) {
        case ShapeKind::Box: {
            int c[8];
            for (int i = 0; i < 8; ++i)
                c[i] = m.Vertex({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
            m.QuadShared(c[0], c[2], c[6], c[4], {-1, 0, 0});
            m.QuadShared(c[1], c[5], c[7], c[3], {1, 0, 0});
            m.QuadShared(c[2], c[3], c[7], c[6], {0, 1, 0});
            m.QuadShared(c[0], c[1], c[3], c[2], {0, 0, -1});
            m.QuadShared(c[4], c[6], c[7], c[5], {0, 0, 1});
            break;
        }
        case ShapeKind::Wedge: {
            // s runs from the low edge to the high edge, t across.
            auto P = [&](int sIdx, int tIdx, double y) -> Vec3 {
                switch (s.rise) {
                    case Rise::PosZ:
                        return {tIdx ? hi.x : lo.x, y, sIdx ? hi.z : lo.z};
                    case Rise::NegZ:
                        return {tIdx ? hi.x : lo.x, y, sIdx ? lo.z : hi.z};
                    case Rise::PosX:
                        return {sIdx ? hi.x : lo.x, y, tIdx ? hi.z : lo.z};
                    case Rise::NegX:
                        break;
                }
                return {sIdx ? lo.x : hi.x, y, tIdx ? hi.z : lo.z};
            };
            const Vec3 rise = s.rise == Rise::PosZ   ? Vec3{0, 0, 1}
                              : s.rise == Rise::NegZ ? Vec3{0, 0, -1}
                              : s.rise == Rise::PosX ? Vec3{1, 0, 0}
                                                     : Vec3{-1, 0, 0};
            const Vec3 across = rise.x != 0 ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
            const int b00 = m.Vertex(P(0, 0, lo.y)), b01 = m.Vertex(P(0, 1, lo.y));
            const int b10 = m.Vertex(P(1, 0, lo.y)), b11 = m.Vertex(P(1, 1, lo.y));
            const int h0 = m.Vertex(P(1, 0, hi.y)), h1 = m.Vertex(P(1, 1, hi.y));
            m.QuadShared(b00, b01, h1, h0, {0, 1, 0});
            m.QuadShared(b10, b11, h1, h0, rise);
            m.TriShared(b00, b10, h0, Mul(across, -1));
            m.TriShared(b01, b11, h1, across);
            break;
        }
        case ShapeKind::Frustum: {
            const double in = s.inset;
            const int b0 = m.Vertex({lo.x, lo.y, lo.z}), b1 = m.Vertex({hi.x, lo.y, lo.z});
            const int b2 = m.Vertex({hi.x, lo.y, hi.z}), b3 = m.Vertex({lo.x, lo.y, hi.z});
            const int t0 = m.Vertex({lo.x + in, hi.y, lo.z + in});
            const int t1 = m.Vertex({hi.x - in, hi.y, lo.z + in});
            const int t2 = m.Vertex({hi.x - in, hi.y, hi.z - in});
            const int t3 = m.Vertex({lo.x + in, hi.y, hi.z - in});
            m.QuadShared(b0, b1, t1, t0, {0, 0, -1});
            m.QuadShared(b1, b2, t2, t1, {1, 0, 0});
            m.QuadShared(b2, b3, t3, t2, {0, 0, 1});
            m.QuadShared(b3, b0, t0, t3, {-1, 0, 0});
            m.QuadShared(t0, t1, t2, t3, {0, 1, 0});
            break;
        }
        case ShapeKind::Prism: {
            static const double kDir[8][2] = {
                {1, 0},  {kHalfRoot2, kHalfRoot2},   {0, 1},  {-kHalfRoot2, kHalfRoot2},
                {-1, 0}, {-kHalfRoot2, -kHalfRoot2}, {0, -1}, {kHalfRoot2, -kHalfRoot2}};
            const double cx = (lo.x + hi.x) / 2, cz = (lo.z + hi.z) / 2;
            const double rx = (hi.x - lo.x) / 2, rz = (hi.z - lo.z) / 2;
            int bot[8], top[8];
            for (int k = 0; k < 8; ++k) {
                bot[k] = m.Vertex({cx + kDir[k][0] * rx, lo.y, cz + kDir[k][1] * rz});
                top[k] = m.Vertex({cx + kDir[k][0] * rx, hi.y, cz + kDir[k][1] * rz});
            }
            const int centre = m.Vertex({cx, hi.y, cz});
            for (int k = 0; k < 8; ++k) {
                const int n = (k + 1) % 8;
                const Vec3 out{kDir[k][0] + kDir[n][0], 0, kDir[k][1] + kDir[n][1]};
                m.QuadShared(bot[k], bot[n], top[n], top[k], out);
                m.TriShared(centre, top[k], top[n], {0, 1, 0});
            }
            break;
        }
        case ShapeKind::Blob: {
            const double p = 1.6180339887498949;  // the golden ratio
            const double unit = std::sqrt(1 + p * p);
            static const int kFaces[20][3] = {
                {0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
            const double raw[12][3] = {{-1, p, 0}, {1, p, 0}, {-1, -p, 0}, {1, -p, 0},
                                       {0, -1, p}, {0, 1, p}, {0, -1, -p}, {0, 1, -p},
                                       {p, 0, -1}, {p, 0, 1}, {-p, 0, -1}, {-p, 0, 1}};
            const Vec3 c{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
            const Vec3 h{(hi.x - lo.x) / 2, (hi.y - lo.y) / 2, (hi.z - lo.z) / 2};
            int idx[12];
            for (int k = 0; k < 12; ++k)
                idx[k] = m.Vertex({c.x + raw[k][0] / unit * h.x, c.y + raw[k][1] / unit * h.y,
                                   c.z + raw[k][2] / unit * h.z});
            for (const auto& f : kFaces) {
                const Vec3 mid{raw[f[0]][0] + raw[f[1]][0] + raw[f[2]][0],
                               raw[f[0]][1] + raw[f[1]][1] + raw[f[2]][1],
                               raw[f[0]][2] + raw[f[1]][2] + raw[f[2]][2]};
                m.TriShared(idx[f[0]], idx[f[1]], idx[f[2]], mid);
            }
            break;
        }
        case ShapeKind::Quad: {
            int c[4];
            for (int k = 0; k < 4; ++k)
                c[k] = m.Vertex(Sub(s.corners[k], o));
            Vec3 n = Cross(Sub(s.corners[1], s.corners[0]), Sub(s.corners[2], s.corners[0]));
            if (n.y < 0 && std::abs(n.y) >= std::abs(n.x) && std::abs(n.y) >= std::abs(n.z))
                n = Mul(n, -1);  // ground markings face up
            m.QuadShared(c[0], c[1], c[2], c[3], n);
            break;
        }
    }
}

std::string MeshFields(const Mesh& m, const char* vertexKey, const char* indexKey) {
    std::string s = "\"";
    s += vertexKey;
    s += "\": [";
    for (size_t i = 0; i < m.v.size(); ++i) {
        if (i) s += ",";
        s += V3c(m.v[i]);
    }
    s += "], \"";
    s += indexKey;
    s += "\": [";
    for (size_t i = 0; i < m.t.size(); ++i) {
        if (i) s += ",";
        s += std::to_string(m.t[i]);
    }
    return s + "]";
}

std::string Colour(double r, double g, double b, double a) {
    std::string s = "[" + FormatNumber(r) + ", " + FormatNumber(g) + ", " + FormatNumber(b);
    if (a < 1) s += ", " + FormatNumber(a);
    return s + "]";
}

std::string BoxColliderJson(const Vec3& centre, const Vec3& size, bool trigger) {
    std::string s = "{\"type\": \"BoxCollider\", \"fields\": {";
    if (trigger) s += "\"isTrigger\": true, ";
    return s + "\"center\": " + V3(centre) + ", \"size\": " + V3(size) + "}}";
}

// ---- Objects -------------------------------------------------------------------------------

struct Obj {
    int id = 0;
    std::string prefab;  // "": a plain object; else the prefab placed here (its root's tag and
                         // layer stay the prefab's unless set)
    std::string name, tag, comment;
    int layer = 0;
    int parent = 0;  // 0: a root
    Vec3 position;
    double pitch = 0, yaw = 0;
    Vec3 scale{1, 1, 1};
    std::vector<std::string> components;
    std::vector<std::string> overrides;  // with `prefab`: field changes inside it
};

std::string ObjectLine(const Obj& o) {
    std::string s = "{\"id\": " + std::to_string(o.id);
    if (!o.prefab.empty()) s += ", \"prefab\": " + Quote(o.prefab);
    s += ", \"name\": " + Quote(o.name);
    if (!o.tag.empty()) s += ", \"tag\": " + Quote(o.tag);
    if (o.layer != 0) s += ", \"layer\": " + std::to_string(o.layer);
    if (o.parent != 0) s += ", \"parent\": " + std::to_string(o.parent);
    if (!o.comment.empty()) s += ", \"comment\": " + Quote(o.comment);
    const bool placed = N(o.position.x) != "0" || N(o.position.y) != "0" || N(o.position.z) != "0";
    const bool turned = N(o.pitch) != "0" || N(o.yaw) != "0";
    const bool scaled = N(o.scale.x) != "1" || N(o.scale.y) != "1" || N(o.scale.z) != "1";
    if (placed || turned || scaled) {
        std::string t;
        if (placed) t += "\"position\": " + V3(o.position);
        if (turned)
            t += std::string(t.empty() ? "" : ", ") + "\"rotation\": [" + N(o.pitch) + ", " +
                 N(o.yaw) + ", 0]";
        if (scaled) t += std::string(t.empty() ? "" : ", ") + "\"scale\": " + V3(o.scale);
        s += ", \"transform\": {" + t + "}";
    }
    if (!o.components.empty()) {
        s += ", \"components\": [";
        for (size_t i = 0; i < o.components.size(); ++i)
            s += (i ? ", " : "") + o.components[i];
        s += "]";
    }
    if (!o.overrides.empty()) {
        s += ", \"overrides\": [";
        for (size_t i = 0; i < o.overrides.size(); ++i)
            s += (i ? ", " : "") + o.overrides[i];
        s += "]";
    }
    return s + "}";
}

// Rotates a world offset into the frame of a parent turned by `yaw` (a multiple of 90).
Vec3 IntoYaw(const Vec3& d, double yaw) {
    const int quarter = ((int(std::lround(yaw / 90)) % 4) + 4) % 4;
    switch (quarter) {
        case 1:
            return {-d.z, d.y, d.x};
        case 2:
            return {-d.x, d.y, -d.z};
        case 3:
            return {d.z, d.y, -d.x};
        default:
            return d;
    }
}

double Wrap360(double a) {
    while (a < 0)
        a += 360;
    while (a >= 360)
        a -= 360;
    return a;
}
// Into -180..180, the range the orbit camera's yaw is clamped to.
double Wrap180(double a) {
    a = Wrap360(a);
    return a > 180 ? a - 360 : a;
}

const char* KindWord(SiteKind k) {
    switch (k) {
        case SiteKind::Zone:
            return "zone";
        case SiteKind::Traversal:
            return "volume";
        default:
            return "";
    }
}

// Prefab-local id of the first-person head anchor ("FPS Head") in content/prefabs/Player.json.
constexpr int kPlayerFpsHeadId = 11;
constexpr int kPlayerLayer = 8;

class Emitter {
public:
    // gameOverId: the extras object the camera shows during the death look; 0 for none.
    Emitter(const WorldLayout& layout, SceneStats& stats, int gameOverId)
        : L_(layout), stats_(stats), gameOverId_(gameOverId) {}

    void Run() {
        Fixed();
        for (const Site& s : L_.sites)
            SiteObject(s);
        Player();
        WaterObjects();
        OutOfBounds();
        for (const Chunk& c : L_.chunks)
            ChunkObject(c);
    }

    std::vector<std::string> lines;

private:
    int Emit(Obj o) {
        o.id = nextId_++;
        lines.push_back(ObjectLine(o));
        ++stats_.objects;
        return o.id;
    }
    // An id whose line Write() fills in later: for objects that refer to ones made after them.
    int Reserve() {
        lines.emplace_back();
        ++stats_.objects;
        return nextId_++;
    }
    void Write(const Obj& o) { lines[size_t(o.id - kFirstGeneratedId)] = ObjectLine(o); }

    // The group object for a path prefix, made on first use (at the origin, unturned).
    int Group(const std::string& path) {
        if (path.empty()) return 0;
        auto it = ids_.find(path);
        if (it != ids_.end()) return it->second;
        const size_t cut = path.rfind('/');
        const int parent = Group(cut == std::string::npos ? "" : path.substr(0, cut));
        Obj o;
        o.name = cut == std::string::npos ? path : path.substr(cut + 1);
        o.parent = parent;
        const int id = Emit(o);
        ids_[path] = id;
        return id;
    }

    static std::string Ref(int id) { return id ? std::to_string(id) : "null"; }

    void Fixed() {
        Obj sun;
        sun.name = "Sun";
        sun.pitch = 50;
        sun.yaw = 330;
        sun.components.push_back(
            "{\"type\": \"Light\", \"fields\": {\"type\": \"Directional\", \"color\": " +
            Colour(1, 0.96, 0.88, 1) + ", \"intensity\": 1}}");
        Emit(sun);

        // The camera refers to the player and its pivot, made below.
        const Site* view = L_.FindSite("Cameras/Spawn View");
        Obj cam;
        cam.id = Reserve();
        cam.name = "Main Camera";
        cam.tag = "MainCamera";
        cam.comment = "the orbit camera: 4 m behind and a little above the player's right shoulder";
        if (view) cam.position = view->position, cam.yaw = view->yaw, cam.pitch = view->pitch;

        Obj gm;
        gm.name = "GameManager";
        gm.tag = "GameManager";
        gm.comment = "the input handler every controller finds by its tag";
        gm.components.push_back(
            "{\"type\": \"InputHandler\", \"fields\": {\"isMobileControl\": false}}");
        Emit(gm);
        Obj gs;
        gs.name = "GlobalSet";
        gs.tag = "GlobalSet";
        const int gsId = Emit(gs);
        for (const char* n : {"Vehicles", "Pedestrians"}) {
            Obj c;
            c.name = n;
            c.parent = gsId;
            Emit(c);
        }

        // The player's line needs its respawn point, a site: written after the sites.
        const Site* spawn = L_.FindSite("Spawn/PlayerSpawn");
        player_.id = Reserve();
        player_.prefab = "Player";
        player_.name = "Player";
        player_.comment = "the player at its spawn";
        if (spawn) player_.position = spawn->position, player_.yaw = spawn->yaw;

        Obj pivot;
        pivot.name = "CamTarget";
        pivot.layer = kPlayerLayer;
        pivot.comment = "the orbit camera's pivot; the player takes it under itself when it starts";
        const int pivotId = Emit(pivot);

        const std::string playerRef = std::to_string(player_.id);
        cam.components.push_back(
            "{\"type\": \"Camera\", \"fields\": {\"fieldOfView\": 60, \"nearClipPlane\": 0.3, "
            "\"farClipPlane\": 1500}}");
        // Behind the player as it spawns: the orbit's yaw is the spawn's heading.
        cam.components.push_back(
            "{\"type\": \"OrbitCam\", \"fields\": {\"Target\": " + Ref(pivotId) +
            ", \"nextTarget\": " + playerRef + ", \"fpsHeadTarget\": [" + playerRef + ", " +
            std::to_string(kPlayerFpsHeadId) +
            "], \"offset\": [0.4, 1.85, 0], \"carOffset\": [0, 2, 0], "
            "\"ragdollOffset\": [0, 0.5, 0], \"Distance\": 4, \"Rotation\": " +
            N(spawn ? Wrap180(spawn->yaw) : 0) +
            ", \"Tilt\": 10, \"CamStateDampening\": 2, \"minFpsTilt\": -60, "
            "\"maxFpsTilt\": 60, \"FollowTiltOffset\": 15, \"AutoSetIgnoreLayers\": true}}");
        cam.components.push_back(
            "{\"type\": \"OrbitCamMouse\", \"fields\": {\"mobileRotateSpeed\": 200, "
            "\"mobileTiltSpeed\": 100}}");
        cam.components.push_back(
            "{\"type\": \"CameraManager\", \"fields\": {\"gameOverUI\": " + Ref(gameOverId_) +
            ", \"deathFilter\": {\"enabled\": true, \"lookupTexture\": \"DeathGrade\", "
            "\"contribution\": 1}, \"mainFilter\": {\"enabled\": true, \"lookupTexture\": \"\", "
            "\"contribution\": 1}}}");
        cam.components.push_back("{\"type\": \"ColorGrading\", \"fields\": {\"contrast\": 1}}");
        cam.components.push_back("{\"type\": \"AudioListener\"}");
        Write(cam);
    }

    void Player() {
        auto respawn = ids_.find("Spawn/RespawnPoint");
        player_.overrides.push_back(
            "{\"type\": \"TPSUserControls\", \"fields\": {\"respawnPos\": " +
            Ref(respawn == ids_.end() ? 0 : respawn->second) + "}}");
        Write(player_);
    }

    void SiteObject(const Site& s) {
        if (ids_.count(s.path)) return;
        const size_t cut = s.path.rfind('/');
        const std::string parentPath = cut == std::string::npos ? "" : s.path.substr(0, cut);
        // A parent that is a site is placed first, so the child can sit in its frame.
        const Site* parentSite = parentPath.empty() ? nullptr : L_.FindSite(parentPath);
        if (parentSite) SiteObject(*parentSite);
        Obj o;
        o.name = cut == std::string::npos ? s.path : s.path.substr(cut + 1);
        o.parent = Group(parentPath);
        o.tag = s.tag;
        o.position = s.position;
        o.yaw = s.yaw;
        o.pitch = s.pitch;
        if (parentSite) {
            o.position = IntoYaw(Sub(s.position, parentSite->position), parentSite->yaw);
            o.yaw = Wrap360(s.yaw - parentSite->yaw);
        }
        const std::string sizeText = FormatNumber(s.size.x) + " x " + FormatNumber(s.size.y) +
                                     " x " + FormatNumber(s.size.z) + " m";
        switch (s.kind) {
            case SiteKind::Zone:
            case SiteKind::Traversal:
                o.comment = std::string(KindWord(s.kind)) + " " + sizeText + " above this point" +
                            (s.detail.empty() ? "" : std::string(", action ") + s.detail);
                break;
            case SiteKind::AnimalSpawn:
                o.comment = "animal: " + s.detail;
                break;
            case SiteKind::GardenNpc:
                o.comment = "pose: " + s.detail;
                break;
            case SiteKind::ParkedVehicle:
                o.comment = "vehicle: " + s.detail;
                break;
            default:
                break;
        }
        ids_[s.path] = Emit(o);
        ++stats_.anchors;
    }

    void WaterObjects() {
        for (const WaterBody& w : L_.water) {
            Obj o;
            o.name = w.name;
            o.tag = "Water";
            o.layer = 4;
            o.parent = Group("Water");
            o.position = {w.area.cx(), w.surface, w.area.cz()};
            o.comment = "water surface at y " + FormatNumber(w.surface);
            const double depth = w.surface - w.floor;
            o.components.push_back(BoxColliderJson(
                {0, (1 - depth) / 2, 0}, {w.area.width(), depth + 1, w.area.depth()}, true));
            Mesh m;
            const double hx = w.area.width() / 2, hz = w.area.depth() / 2;
            const int a = m.Vertex({-hx, 0, -hz}), b = m.Vertex({hx, 0, -hz});
            const int c = m.Vertex({hx, 0, hz}), d = m.Vertex({-hx, 0, hz});
            m.QuadShared(a, b, c, d, {0, 1, 0});
            o.components.push_back(
                "{\"type\": \"MeshRenderer\", \"fields\": {\"mesh\": \"Custom\", \"material\": "
                "{\"color\": " +
                Colour(0.18, 0.4, 0.52, 0.85) +
                ", \"texture\": \"Water\", \"textureScale\": [0.08, 0.08]}, " +
                MeshFields(m, "vertices", "triangles") + "}}");
            const int id = Emit(o);
            stats_.triggers += 1;
            stats_.renderers += 1;
            stats_.triangles += 2;
            Obj level;
            level.name = "WaterLevel";
            level.tag = "WaterLevel";
            level.layer = 4;
            level.parent = id;
            level.components.push_back(
                BoxColliderJson({0, 0, 0}, {w.area.width(), 0.6, w.area.depth()}, true));
            Emit(level);
            stats_.triggers += 1;
        }
    }

    void OutOfBounds() {
        const Rect& p = L_.playArea;
        const double wall = 2, reach = 60, lo = -10, hi = 600;
        struct Side {
            const char* name;
            Rect r;
        };
        const Side sides[4] = {
            {"North", {p.x0 - wall - reach, p.z1 + wall, p.x1 + wall + reach, p.z1 + wall + reach}},
            {"South", {p.x0 - wall - reach, p.z0 - wall - reach, p.x1 + wall + reach, p.z0 - wall}},
            {"West", {p.x0 - wall - reach, p.z0 - wall, p.x0 - wall, p.z1 + wall}},
            {"East", {p.x1 + wall, p.z0 - wall, p.x1 + wall + reach, p.z1 + wall}}};
        for (const Side& s : sides) {
            Obj o;
            o.name = std::string("OutOfBounds ") + s.name;
            o.tag = "OutOfBounds";
            o.layer = 2;
            o.parent = Group("Boundary");
            o.position = {s.r.cx(), 0, s.r.cz()};
            o.components.push_back(
                BoxColliderJson({0, (lo + hi) / 2, 0}, {s.r.width(), hi - lo, s.r.depth()}, true));
            Emit(o);
            stats_.triggers += 1;
        }
    }

    void ChunkObject(const Chunk& c) {
        if (c.shapes.empty()) return;
        Vec3 lo = c.shapes[0].min, hi = c.shapes[0].max;
        for (const Shape& s : c.shapes) {
            lo = {std::min(lo.x, s.min.x), std::min(lo.y, s.min.y), std::min(lo.z, s.min.z)};
            hi = {std::max(hi.x, s.max.x), std::max(hi.y, s.max.y), std::max(hi.z, s.max.z)};
        }
        // Whole metres keep the local numbers short and the world numbers exact.
        const Vec3 origin{std::round((lo.x + hi.x) / 2), 0, std::round((lo.z + hi.z) / 2)};
        const size_t cut = c.path.rfind('/');
        Obj o;
        o.name = cut == std::string::npos ? c.path : c.path.substr(cut + 1);
        o.parent = Group(cut == std::string::npos ? "" : c.path.substr(0, cut));
        o.position = origin;
        Mesh collision;
        std::map<int, Mesh> byPaint;
        for (const Shape& s : c.shapes) {
            if (s.collide == Collide::Box) {
                o.components.push_back(BoxColliderJson(Sub(Mul(Add(s.min, s.max), 0.5), origin),
                                                       Sub(s.max, s.min), false));
                ++stats_.boxColliders;
            } else if (s.collide == Collide::Mesh) {
                AddShape(collision, s, origin);
            }
            if (s.paint >= 0) AddShape(byPaint[s.paint], s, origin);
        }
        if (!collision.t.empty()) {
            o.components.push_back("{\"type\": \"MeshCollider\", \"fields\": {" +
                                   MeshFields(collision, "vertices", "indices") + "}}");
            ++stats_.meshColliders;
        }
        auto renderer = [&](int paint, const Mesh& m) {
            const Paint& p = PaintOf(paint);
            stats_.renderers += 1;
            stats_.triangles += int(m.t.size() / 3);
            std::string material = "{\"color\": " + Colour(p.r, p.g, p.b, p.a);
            if (p.texture)
                material += ", \"texture\": " + Quote(p.texture) + ", \"textureScale\": [" +
                            FormatNumber(p.scaleX) + ", " + FormatNumber(p.scaleZ) + "]";
            return "{\"type\": \"MeshRenderer\", \"fields\": {\"mesh\": \"Custom\", "
                   "\"material\": " +
                   material + "}, " + MeshFields(m, "vertices", "triangles") + "}}";
        };
        if (byPaint.size() == 1) {
            o.components.push_back(renderer(byPaint.begin()->first, byPaint.begin()->second));
            Emit(o);
            return;
        }
        const int id = Emit(o);
        for (const auto& [paint, mesh] : byPaint) {
            Obj child;
            child.name = PaintOf(paint).name;
            child.parent = id;
            child.components.push_back(renderer(paint, mesh));
            Emit(child);
        }
    }

    const WorldLayout& L_;
    SceneStats& stats_;
    const int gameOverId_;
    Obj player_;
    std::map<std::string, int> ids_;
    int nextId_ = kFirstGeneratedId;
};

// The extras object the camera shows during the death look.
constexpr const char* kGameOverName = "GameOver";

// The extras file's objects as lines, checked: a list of objects whose ids stay below ours.
// gameOverId: the id of its first object named kGameOverName, else left as it is.
bool ExtrasLines(const std::string& text, const std::string& name, std::vector<std::string>& out,
                 int& gameOverId, std::string& error) {
    using Json = nlohmann::ordered_json;
    Json doc;
    try {
        doc = Json::parse(text);
    } catch (const Json::parse_error& e) {
        error = name + ": not valid JSON: " + e.what();
        return false;
    }
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        error = name + ": expected a scene file with an \"objects\" list";
        return false;
    }
    for (const Json& o : doc["objects"]) {
        const std::string label = o.is_object() && o.contains("name") && o["name"].is_string()
                                      ? "object \"" + o["name"].get<std::string>() + "\""
                                      : std::string("an object");
        if (!o.is_object() || !o.contains("id") || !o["id"].is_number_integer()) {
            error = name + ": " + label + ": needs a whole-number \"id\"";
            return false;
        }
        auto tooHigh = [&](const Json& id) {
            return id.is_number_integer() && id.get<long long>() >= kFirstGeneratedId;
        };
        if (tooHigh(o["id"])) {
            error = name + ": " + label + " (id " + o["id"].dump() + "): ids from " +
                    std::to_string(kFirstGeneratedId) + " up belong to the generator";
            return false;
        }
        if (o.contains("components") && o["components"].is_array())
            for (const Json& c : o["components"])
                if (c.is_object() && c.contains("id") && tooHigh(c["id"])) {
                    error = name + ": " + label + ": component id " + c["id"].dump() +
                            ": ids from " + std::to_string(kFirstGeneratedId) +
                            " up belong to the generator";
                    return false;
                }
        if (gameOverId == 0 && o.contains("name") && o["name"] == kGameOverName &&
            o["id"].get<long long>() > 0)
            gameOverId = int(o["id"].get<long long>());
        out.push_back(o.dump(-1, ' ', false));
    }
    return true;
}

}  // namespace

bool EmitScene(const WorldLayout& layout, const std::string& extrasJson,
               const std::string& extrasName, std::string& out, std::string& error,
               SceneStats* stats) {
    SceneStats local;
    SceneStats& st = stats ? *stats : local;
    st = {};
    std::vector<std::string> extras;
    int gameOverId = 0;
    if (!extrasJson.empty() && !ExtrasLines(extrasJson, extrasName, extras, gameOverId, error))
        return false;
    Emitter e(layout, st, gameOverId);
    e.Run();
    std::string s;
    s.reserve(4 << 20);
    s += "{\n  \"version\": 1,\n  \"name\": \"World\",\n  \"comment\": " +
         Quote("Generated by tools/worldgen --seed " + std::to_string(layout.seed) +
               ": do not edit. Hand-written objects belong in WorldExtras.json, which the "
               "generator copies in.") +
         ",\n  \"objects\": [\n";
    const size_t total = e.lines.size() + extras.size();
    size_t k = 0;
    for (const std::vector<std::string>* list : {&e.lines, &extras})
        for (const std::string& line : *list)
            s += "    " + line + (++k < total ? ",\n" : "\n");
    s += "  ]\n}\n";
    st.objects += int(extras.size());
    st.bytes = s.size();
    out = std::move(s);
    return true;
}

bool GenerateWorldScene(const SceneOptions& options, std::string& out, std::string& error,
                        SceneStats* stats) {
    std::string extras;
    if (!options.extrasFile.empty()) {
        std::ifstream in(options.extrasFile, std::ios::binary);
        if (!in) {
            error = options.extrasFile + ": cannot be read";
            return false;
        }
        std::ostringstream buf;
        buf << in.rdbuf();
        extras = buf.str();
    }
    return EmitScene(BuildLayout(options.seed), extras, options.extrasFile, out, error, stats);
}

}  // namespace worldgen
