/*
 * Loads scenes and prefabs in two stages and writes scenes back as text. Planning parses the
 * files, expands placed prefabs and checks names, ids and parents into a ScenePlan without
 * creating an object; a SceneBuild then creates the objects and fills their fields. Nodes,
 * components and scopes refer to each other by index, and a build keeps its objects and components
 * under the same indices. Step is called until built() is true, then Activate or Release; a build
 * dropped earlier removes what it made. Saving runs from live objects through WriteValue to
 * formatted text.
 */
#include "engine/io/SceneFile.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <system_error>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/io/ContentPaths.h"
#include "engine/io/detail/FieldJson.h"

namespace engine {

using io_detail::Json;

namespace {
// Counts the prefabs open on the planner's stack, including one that is planned on its own. The
// limit bounds the recursion between PlanEntry and PlanFile.
constexpr int kMaxPrefabDepth = 16;
}

// --- The plan --------------------------------------------------------------------------------

struct PlanSource {
    // The Json is owned by ScenePlan::documents, so a source is valid only as long as its plan.
    const Json* fields = nullptr;  // into one of the plan's documents
    // For an override this is the scope of the file that places the prefab, not the prefab's own.
    int scope = 0;                 // the id space its references resolve in
    std::string where;             // "file: object "X" (id 3), component T"
};

// Components of all nodes sit in one flat list, and the position there is also the index in
// SceneBuild::components_.
struct PlanComponent {
    const TypeInfo* type = nullptr;
    int node = -1;
    std::vector<PlanSource> sources;  // applied in order: the prefab's, then overrides
};

// One object to create, with the defaults that hold when an entry leaves a key out. For a placed
// prefab it is the prefab's root, whose values the placing entry then changes through ReadProps.
struct PlanNode {
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale = Vector3::one;
    // -1 for a root. Otherwise an index into ScenePlan::nodes that is lower than the node's own,
    // since a parent is planned before its children.
    int parent = -1;
    std::vector<int> components;
    std::string where;
};

// What an id in a file stands for. `inner` is set only for an entry that places a prefab and lets
// an id path go on into that prefab; -1 ends the path.
struct PlanTarget {
    bool component = false;
    int index = -1;  // node or component
    int inner = -1;  // the scope of the prefab placed by this object entry
};

// One id space per planned file. A prefab placed twice gets two scopes, so the same id in it leads
// to two different nodes. Objects and components share the space.
struct PlanScope {
    std::string file;
    std::map<int64_t, PlanTarget> ids;
};

// Complete once MakePlan returns and handed out as const from there, so a build reads it but does
// not change it.
class ScenePlan {
public:
    std::string file;
    // Each document sits behind its own pointer, so its address holds when the vector grows.
    // PlanSource and the planner's prefab cache keep such addresses.
    std::vector<std::unique_ptr<Json>> documents;  // the parsed files; sources point into them
    std::vector<PlanNode> nodes;                   // creation order: parents first
    std::vector<PlanComponent> components;
    std::vector<PlanScope> scopes;  // 0 is the file itself
    std::vector<int> roots;
};

size_t PlanObjectCount(const ScenePlan& plan) {
    return plan.nodes.size();
}
size_t PlanComponentCount(const ScenePlan& plan) {
    return plan.components.size();
}
const std::string& PlanFileName(const ScenePlan& plan) {
    return plan.file;
}

namespace {

// References are not read while planning (nothing exists yet).
class NoRefs final : public io_detail::RefReader {
public:
    bool ReadObjectRef(const Json&, Handle&, std::string& e) override {
        e = "a reference is not allowed here";
        return false;
    }
    bool ReadComponentRef(const Json&, const ValueType&, Handle&, std::string& e) override {
        e = "a reference is not allowed here";
        return false;
    }
};

std::string FieldNames(const TypeInfo& type) {
    std::string names;
    type.ForEachField([&](const FieldInfo& f) { names += (names.empty() ? "" : ", ") + f.name; });
    return names.empty() ? "none" : names;
}

// The upper limit keeps an unsigned value from turning negative when it is read as int64_t, the
// key type of the id maps. 0 is not an id; the build's reference reader takes it as null.
bool IsId(const Json& v) {
    if (v.is_number_unsigned())
        return v.get<uint64_t>() > 0 && v.get<uint64_t>() <= uint64_t(INT64_MAX);
    return v.is_number_integer() && v.get<int64_t>() > 0;
}

// Works on entries that are not checked yet, so each key is tested before use. A valid id ends the
// label, as in "(id 3)"; without one it ends in the one-based place in the array, so index 0 reads
// "#1".
std::string EntryLabel(const std::string& file, const Json& entry, size_t index) {
    std::string s = file + ": object";
    if (entry.is_object()) {
        auto n = entry.find("name");
        if (n != entry.end() && n->is_string())
            s += " \"" + n->get<std::string>() + "\"";
        else if (auto p = entry.find("prefab"); p != entry.end() && p->is_string())
            s += " (prefab " + p->get<std::string>() + ")";
        auto id = entry.find("id");
        if (id != entry.end() && IsId(*id)) return s + " (id " + id->dump() + ")";
    }
    return s + " #" + std::to_string(index + 1);
}

// Refuses a key outside `allowed`, so a misspelt key is an error and does not go unnoticed.
// Callers that permit a "comment" key list it like the others and never read it.
bool CheckKeys(const Json& o, std::initializer_list<const char*> allowed, const std::string& where,
               const char* what, std::string& error) {
    for (auto it = o.begin(); it != o.end(); ++it) {
        bool ok = false;
        for (const char* a : allowed)
            ok = ok || it.key() == a;
        if (ok) continue;
        std::string list;
        for (const char* a : allowed)
            list += (list.empty() ? "" : ", ") + std::string(a);
        error = where + ": unknown " + what + " key \"" + it.key() + "\" (allowed: " + list + ")";
        return false;
    }
    return true;
}

// An id, or an id path [placed prefab id, ..., id] into placed prefabs, in `scope`.
bool ResolveRef(const ScenePlan& plan, int scope, const Json& ref, PlanTarget& out,
                std::string& error);

// Fills a ScenePlan by recursion: PlanFile plans one document, PlanEntry one object with its
// children, and an entry that places a prefab calls PlanFile again. A planner belongs to one plan,
// because its prefab cache points into that plan's documents. After a failure the plan is half
// filled and has to be dropped, as MakePlan does.
class Planner {
public:
    explicit Planner(ScenePlan& plan) : plan_(plan) {}
    // A prefab file planned on its own: it may not place itself.
    void Enter(const std::string& prefabName) { stack_.push_back(prefabName); }

    // Plans the objects of one file into a new scope. Roots get `parentNode` as parent. For a
    // prefab, `root` receives its single root node.
    bool PlanFile(const Json& doc, const std::string& file, int parentNode, bool prefab,
                  const std::string& placedBy, int& scope, int& root, std::string& error);

    bool Resolve(int scope, const Json& ref, PlanTarget& out, std::string& error) const;

private:
    bool PlanEntry(const Json& objects, size_t index, int scope, int parentNode,
                   const std::string& file, const std::string& placedBy,
                   const std::vector<std::vector<size_t>>& children, int& made, std::string& error);
    bool ReadProps(const Json& e, PlanNode& n, const std::string& where, std::string& error);
    bool AddComponents(const Json& e, int node, int scope, const std::string& where,
                       std::string& error);
    bool AddOverrides(const Json& e, int root, int inner, int scope, const std::string& where,
                      std::string& error);
    bool LoadPrefab(const std::string& name, const std::string& where, const Json*& doc,
                    std::string& file, std::string& error);
    bool CheckFieldNames(const TypeInfo& type, const Json& fields, const std::string& where,
                         std::string& error);

    ScenePlan& plan_;
    // Saves reading and parsing, not planning: a prefab placed five times is parsed once but
    // planned five times, each time with its own nodes and scope.
    std::map<std::string, std::pair<const Json*, std::string>> prefabs_;  // name -> doc, file
    std::vector<std::string> stack_;                                      // prefabs being placed
};

bool Planner::Resolve(int scope, const Json& ref, PlanTarget& out, std::string& error) const {
    return ResolveRef(plan_, scope, ref, out, error);
}

// A lone id is looked up in `scope`. A path walks down: for [5, 2], id 5 must be a placed prefab
// in `scope`, and 2 is then looked up in that prefab's own scope. `out` holds the last target
// found, which after a failure may be a step on the way.
bool ResolveRef(const ScenePlan& plan, int scope, const Json& ref, PlanTarget& out,
                std::string& error) {
    auto look = [&](int s, const Json& id, PlanTarget& t) {
        if (!IsId(id)) {
            error = "expected an id (a positive whole number) or an id path, got " +
                    io_detail::Describe(id);
            return false;
        }
        const PlanScope& sc = plan.scopes[size_t(s)];
        auto it = sc.ids.find(id.get<int64_t>());
        if (it == sc.ids.end()) {
            error = "no object or component has id " + id.dump() + " in " + sc.file;
            return false;
        }
        t = it->second;
        return true;
    };
    if (!ref.is_array()) return look(scope, ref, out);
    if (ref.empty()) {
        error = "an id path needs at least one id";
        return false;
    }
    int s = scope;
    for (size_t i = 0; i < ref.size(); ++i) {
        if (!look(s, ref[i], out)) return false;
        // Each id but the last has to open a further scope. The last may be an object, a component
        // or a placed prefab, which stands for that prefab's root node.
        if (i + 1 < ref.size()) {
            if (out.component || out.inner < 0) {
                error = "id " + ref[i].dump() + " in the path " + ref.dump() +
                        " is not a placed prefab";
                return false;
            }
            s = out.inner;
        }
    }
    return true;
}

// Changes only what the entry names. A plain object starts from the PlanNode defaults, a placed
// prefab from the values of its root, so an entry with just a "position" keeps the prefab's
// rotation and scale.
bool Planner::ReadProps(const Json& e, PlanNode& n, const std::string& where, std::string& error) {
    NoRefs none;
    std::string err;
    if (auto it = e.find("name"); it != e.end()) {
        // The comma form stores the message and then returns false in one statement; it is used
        // throughout this file.
        if (!it->is_string()) return error = where + ": \"name\" must be a string", false;
        n.name = it->get<std::string>();
    }
    if (auto it = e.find("tag"); it != e.end()) {
        if (!it->is_string() || it->get_ref<const std::string&>().empty())
            return error = where + ": \"tag\" must be a non-empty string", false;
        n.tag = it->get<std::string>();
    }
    if (auto it = e.find("layer"); it != e.end()) {
        // An unsigned number above INT64_MAX reads as a negative int64_t, so the lower bound
        // catches it as well.
        if (!it->is_number_integer() || it->get<int64_t>() < 0 || it->get<int64_t>() > 31)
            return error = where + ": \"layer\" must be a whole number from 0 to 31, got " +
                           io_detail::Describe(*it),
                   false;
        n.layer = int(it->get<int64_t>());
    }
    if (auto it = e.find("active"); it != e.end()) {
        if (!it->is_boolean()) return error = where + ": \"active\" must be true or false", false;
        n.active = it->get<bool>();
    }
    if (auto it = e.find("transform"); it != e.end()) {
        if (!it->is_object()) return error = where + ": \"transform\" must be an object", false;
        if (!CheckKeys(*it, {"position", "rotation", "scale"}, where, "transform", error))
            return false;
        const Json& t = *it;
        if (auto p = t.find("position");
            p != t.end() &&
            !io_detail::ReadValue(*p, ValueTypeOf<Vector3>(), &n.position, none, "position", err))
            return error = where + ", transform " + err, false;
        if (auto r = t.find("rotation");
            r != t.end() && !io_detail::ReadValue(*r, ValueTypeOf<Quaternion>(), &n.rotation, none,
                                                  "rotation", err))
            return error = where + ", transform " + err, false;
        if (auto s = t.find("scale");
            s != t.end() &&
            !io_detail::ReadValue(*s, ValueTypeOf<Vector3>(), &n.scale, none, "scale", err))
            return error = where + ", transform " + err, false;
        // JsonToFloat accepts "NaN" and "Infinity", so the transform needs a test of its own after
        // the values have been read.
        if (!Mathf::IsFinite(n.position) || !Mathf::IsFinite(n.scale) ||
            !Mathf::IsFinite(n.rotation))
            return error = where + ": the transform must be finite", false;
    }
    return true;
}

// Checks names only. Values are converted in SceneBuild::Apply, when the objects that references
// point to exist, so a value of the wrong kind fails the build and not the plan.
bool Planner::CheckFieldNames(const TypeInfo& type, const Json& fields, const std::string& where,
                              std::string& error) {
    if (!fields.is_object()) return error = where + ": \"fields\" must be an object", false;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        if (!type.FindField(it.key())) {
            error = where + ": unknown field \"" + it.key() + "\" (fields of " + type.name + ": " +
                    FieldNames(type) + ")";
            return false;
        }
    return true;
}

// Appends the entry's components to the plan and to the node. On a placed prefab they follow those
// of the prefab's root. `scope` is that of the file holding the entry, for the component ids and
// for references in the fields alike.
bool Planner::AddComponents(const Json& e, int node, int scope, const std::string& where,
                            std::string& error) {
    auto it = e.find("components");
    if (it == e.end()) return true;
    if (!it->is_array()) return error = where + ": \"components\" must be an array", false;
    for (size_t i = 0; i < it->size(); ++i) {
        const Json& c = (*it)[i];
        const std::string at = where + ", component #" + std::to_string(i + 1);
        if (!c.is_object()) return error = at + ": must be an object", false;
        if (!CheckKeys(c, {"type", "id", "fields", "comment"}, at, "component", error))
            return false;
        auto t = c.find("type");
        if (t == c.end() || !t->is_string())
            return error = at + ": \"type\" (the component type's name) is missing", false;
        const std::string typeName = t->get<std::string>();
        const TypeInfo* type = TypeRegistry::Find(typeName);
        if (!type) return error = where + ": unknown component type \"" + typeName + "\"", false;
        if (!type->create)
            return error = where + ": component type " + typeName + " cannot be created (abstract)",
                   false;
        PlanComponent pc;
        pc.type = type;
        pc.node = node;
        const std::string cwhere = where + ", component " + typeName;
        // The index this component will have once it is pushed at the end of the round; the id map
        // needs it before that.
        const int index = int(plan_.components.size());
        if (auto id = c.find("id"); id != c.end()) {
            if (!IsId(*id))
                return error = cwhere + ": \"id\" must be a positive whole number, got " +
                               io_detail::Describe(*id),
                       false;
            auto& ids = plan_.scopes[size_t(scope)].ids;
            // emplace refuses a key that is already present, which also catches a component that
            // uses an object's id, as both kinds share the map.
            if (!ids.emplace(id->get<int64_t>(), PlanTarget{true, index, -1}).second)
                return error = cwhere + ": duplicate id " + id->dump(), false;
        }
        if (auto f = c.find("fields"); f != c.end()) {
            if (!CheckFieldNames(*type, *f, cwhere, error)) return false;
            pc.sources.push_back({&*f, scope, cwhere});
        }
        plan_.components.push_back(std::move(pc));
        plan_.nodes[size_t(node)].components.push_back(index);
    }
    return true;
}

// Two scopes are at work. `inner` belongs to the prefab and is where "object" and "component" are
// looked up. `scope` belongs to the placing file and goes with the new source, so references in
// the override's fields can name objects around the prefab. An override adds no component; it only
// appends a source to one that is already planned.
bool Planner::AddOverrides(const Json& e, int root, int inner, int scope, const std::string& where,
                           std::string& error) {
    auto it = e.find("overrides");
    if (it == e.end()) return true;
    if (!it->is_array()) return error = where + ": \"overrides\" must be an array", false;
    for (size_t i = 0; i < it->size(); ++i) {
        const Json& o = (*it)[i];
        const std::string at = where + ", override #" + std::to_string(i + 1);
        if (!o.is_object()) return error = at + ": must be an object", false;
        if (!CheckKeys(o, {"object", "type", "component", "fields", "comment"}, at, "override",
                       error))
            return false;
        // Without "object" the override is aimed at the prefab's root.
        int node = root;
        if (auto ob = o.find("object"); ob != o.end()) {
            PlanTarget t;
            std::string err;
            if (!Resolve(inner, *ob, t, err)) return error = at + ": \"object\": " + err, false;
            if (t.component)
                return error = at + ": \"object\": id " + ob->dump() + " is a component", false;
            node = t.index;
        }
        int comp = -1;
        auto ty = o.find("type");
        auto co = o.find("component");
        // A component id decides which component is changed; "type" is consulted only when there
        // is no such id.
        if (co != o.end()) {
            PlanTarget t;
            std::string err;
            if (!Resolve(inner, *co, t, err)) return error = at + ": \"component\": " + err, false;
            if (!t.component)
                return error = at + ": \"component\": id " + co->dump() + " is an object", false;
            comp = t.index;
        } else if (ty != o.end() && ty->is_string()) {
            const TypeInfo* type = TypeRegistry::Find(ty->get<std::string>());
            if (!type)
                return error = at + ": unknown component type \"" + ty->get<std::string>() + "\"",
                       false;
            // Takes the first component of the type or of a type derived from it, so a second one
            // on the same object is reached through its id. Components that the placing entry adds
            // to the root count too, because PlanEntry calls AddComponents first.
            for (int ci : plan_.nodes[size_t(node)].components)
                if (plan_.components[size_t(ci)].type->IsA(*type)) {
                    comp = ci;
                    break;
                }
            if (comp < 0)
                return error = at + ": " + plan_.nodes[size_t(node)].where + " has no " +
                               type->name + " component",
                       false;
        } else {
            return error = at + ": give the \"type\" or the \"component\" id it changes", false;
        }
        PlanComponent& pc = plan_.components[size_t(comp)];
        const std::string owhere =
            at + " (" + pc.type->name + " of " + plan_.nodes[size_t(pc.node)].where + ")";
        auto f = o.find("fields");
        if (f == o.end()) return error = at + ": \"fields\" is missing", false;
        if (!CheckFieldNames(*pc.type, *f, owhere, error)) return false;
        // Goes behind the sources already there, and Apply works in that order, so the override
        // wins. With nested prefabs the inner file is planned first, so the outermost file has the
        // last word.
        pc.sources.push_back({&*f, scope, owhere});
    }
    return true;
}

// Finds the parsed file of a prefab, reading it the first time its name turns up. The plan keeps
// ownership of `doc`. A failure is not remembered, since it ends the whole plan.
bool Planner::LoadPrefab(const std::string& name, const std::string& where, const Json*& doc,
                         std::string& file, std::string& error) {
    if (auto it = prefabs_.find(name); it != prefabs_.end()) {
        doc = it->second.first;
        file = it->second.second;
        return true;
    }
    if (!IsSafeContentName(name))
        return error = where + ": \"" + name +
                       "\" is not a prefab name (letters, digits, ' ', '_', "
                       "'-', '.', and '/' between folders)",
               false;
    file = PrefabPath(name).string();
    std::string text, err;
    if (!io_detail::ReadTextFile(file, text, err))
        return error = where + ": prefab \"" + name + "\": " + file + ": " + err, false;
    auto parsed = std::make_unique<Json>();
    if (!io_detail::ParseJson(text, *parsed, err)) return error = file + ": " + err, false;
    // Taken before the pointer moves into the plan; the Json itself stays where it is.
    doc = parsed.get();
    plan_.documents.push_back(std::move(parsed));
    prefabs_[name] = {doc, file};
    return true;
}

// Plans one object and then its children. `made` receives the node index; for a placed prefab that
// is the prefab's root, and the children this file gives the entry are hung below it. PlanFile
// must have checked the entries first, because the id is read here without a test.
bool Planner::PlanEntry(const Json& objects, size_t index, int scope, int parentNode,
                        const std::string& file, const std::string& placedBy,
                        const std::vector<std::vector<size_t>>& children, int& made,
                        std::string& error) {
    const Json& e = objects[index];
    std::string where = EntryLabel(file, e, index);
    if (!placedBy.empty()) where += " (in the prefab placed by " + placedBy + ")";
    const int64_t id = e["id"].get<int64_t>();
    int node;
    PlanTarget target;
    if (auto pf = e.find("prefab"); pf != e.end()) {
        if (!pf->is_string()) return error = where + ": \"prefab\" must be a prefab name", false;
        const std::string name = pf->get<std::string>();
        // Looks at the whole chain and not just the nearest prefab: if A places B and B places A,
        // the stack holds A and B when A turns up again.
        for (const std::string& s : stack_)
            if (s == name) return error = where + ": prefab \"" + name + "\" places itself", false;
        // The stack holds the prefabs around this one. With 16 of them open, a 17th is refused.
        if (int(stack_.size()) >= kMaxPrefabDepth)
            return error = where + ": prefabs nested more than " + std::to_string(kMaxPrefabDepth) +
                           " deep",
                   false;
        const Json* doc;
        std::string prefabFile;
        if (!LoadPrefab(name, where, doc, prefabFile, error)) return false;
        stack_.push_back(name);
        int inner, root;
        // The prefab's root is hung directly from this entry's parent, so the placing entry gets
        // no node of its own.
        const bool ok = PlanFile(*doc, prefabFile, parentNode, true, where, inner, root, error);
        stack_.pop_back();
        if (!ok) return false;
        node = root;
        // Taken only after PlanFile, which grows plan_.nodes and may move its elements. No node is
        // added between here and the last use of `n`.
        PlanNode& n = plan_.nodes[size_t(node)];
        if (!ReadProps(e, n, where, error)) return false;
        // From here on, errors about this node name the entry that places it and not the prefab's
        // file.
        n.where = where;
        target = {false, node, inner};
        // The scope is looked up by index here, because planning the prefab has added scopes and a
        // reference taken earlier could dangle.
        if (!plan_.scopes[size_t(scope)].ids.emplace(id, target).second)
            return error = where + ": duplicate id " + std::to_string(id), false;
        if (!AddComponents(e, node, scope, where, error)) return false;
        if (!AddOverrides(e, node, inner, scope, where, error)) return false;
    } else {
        if (e.contains("overrides"))
            return error = where + ": \"overrides\" needs a \"prefab\" to change", false;
        PlanNode n;
        n.parent = parentNode;
        n.where = where;
        if (!ReadProps(e, n, where, error)) return false;
        node = int(plan_.nodes.size());
        plan_.nodes.push_back(std::move(n));
        target = {false, node, -1};
        if (!plan_.scopes[size_t(scope)].ids.emplace(id, target).second)
            return error = where + ": duplicate id " + std::to_string(id), false;
        if (!AddComponents(e, node, scope, where, error)) return false;
    }
    made = node;
    // Children follow in file order, which also becomes their creation order.
    for (size_t child : children[index]) {
        int c;
        if (!PlanEntry(objects, child, scope, node, file, placedBy, children, c, error))
            return false;
    }
    return true;
}

// Works in passes over the entries: keys and ids, parent links, a search for loops, and then
// PlanEntry for each root. The early passes let PlanEntry rely on objects with valid ids and known
// keys. `scope` receives the index of the new id space, which the caller needs to resolve ids in
// this file.
bool Planner::PlanFile(const Json& doc, const std::string& file, int parentNode, bool prefab,
                       const std::string& placedBy, int& scope, int& root, std::string& error) {
    if (!doc.is_object())
        return error = file + ": the file must hold an object with \"objects\"", false;
    if (!CheckKeys(doc, {"version", "name", "objects", "comment"}, file, "file", error))
        return false;
    // The version may be left out. If it is there it must be the integer 1, so 1.0 and "1" are
    // refused.
    if (auto v = doc.find("version"); v != doc.end() && !(v->is_number_integer() && *v == 1))
        return error = file + ": unsupported \"version\" " + v->dump() + " (this build reads 1)",
               false;
    auto obj = doc.find("objects");
    if (obj == doc.end() || !obj->is_array())
        return error = file + ": \"objects\" (an array of objects) is missing", false;
    const Json& objects = *obj;

    // The index is fixed before the entries are planned, because nested prefabs push scopes of
    // their own.
    scope = int(plan_.scopes.size());
    plan_.scopes.push_back({file, {}});

    // Ids first, so parents may come after their children in the file.
    std::map<int64_t, size_t> byId;
    for (size_t i = 0; i < objects.size(); ++i) {
        const Json& e = objects[i];
        const std::string where = EntryLabel(file, e, i);
        if (!e.is_object()) return error = where + ": must be an object", false;
        if (!CheckKeys(e,
                       {"id", "name", "tag", "layer", "active", "parent", "transform", "components",
                        "prefab", "overrides", "comment"},
                       where, "object", error))
            return false;
        auto id = e.find("id");
        if (id == e.end() || !IsId(*id))
            return error = where + ": \"id\" (a positive whole number) is missing", false;
        // Catches two objects with one id. A clash between an object and a component shows up
        // later, when PlanEntry and AddComponents fill the scope's map.
        if (!byId.emplace(id->get<int64_t>(), i).second)
            return error = where + ": duplicate id " + id->dump(), false;
    }
    std::vector<std::vector<size_t>> children(objects.size());
    std::vector<size_t> roots;
    for (size_t i = 0; i < objects.size(); ++i) {
        const Json& e = objects[i];
        auto p = e.find("parent");
        if (p == e.end() || p->is_null()) {
            roots.push_back(i);
            continue;
        }
        const std::string where = EntryLabel(file, e, i);
        if (!IsId(*p))
            return error =
                       where + ": \"parent\" must be an object id, got " + io_detail::Describe(*p),
                   false;
        // Only this file's own entries are searched, and an id path is not accepted, so an object
        // cannot be hung below an inner object of a placed prefab.
        auto it = byId.find(p->get<int64_t>());
        if (it == byId.end())
            return error = where + ": \"parent\": no object has id " + p->dump() + " in " + file,
                   false;
        if (it->second == i) return error = where + ": is its own parent", false;
        children[it->second].push_back(i);
    }
    // An entry no root reaches sits on a loop of parents.
    std::vector<bool> reached(objects.size(), false);
    std::vector<size_t> work(roots.begin(), roots.end());
    while (!work.empty()) {
        size_t i = work.back();
        work.pop_back();
        reached[i] = true;
        for (size_t c : children[i])
            work.push_back(c);
    }
    // An entry has at most one parent, so what the roots reach is a tree. If 2 is under 3 and 3
    // under 2, neither is a root and neither is reached, nor is anything below them. Without this
    // test such entries would be left out of the plan silently.
    for (size_t i = 0; i < objects.size(); ++i)
        if (!reached[i])
            return error = EntryLabel(file, objects[i], i) + ": its parents loop back to it", false;
    // The placing entry takes over a single node, so with several roots, or none, it would be
    // undecided which one that is.
    if (prefab && roots.size() != 1)
        return error = file + ": a prefab needs exactly one root object, it has " +
                       std::to_string(roots.size()),
               false;

    root = -1;
    // `root` keeps the first node made. For a prefab that is the only root; for a scene the value
    // is not used, and it stays -1 when there are no objects.
    for (size_t r : roots) {
        int made;
        if (!PlanEntry(objects, r, scope, parentNode, file, placedBy, children, made, error))
            return false;
        if (root < 0) root = made;
    }
    return true;
}

// `prefabName` is empty for a scene. Otherwise the file is held to the one-root rule and the name
// goes on the stack, so the prefab cannot place itself through others either.
std::shared_ptr<ScenePlan> MakePlan(std::unique_ptr<Json> doc, std::string fileName,
                                    const std::string& prefabName, std::string& error) {
    auto plan = std::make_shared<ScenePlan>();
    plan->file = fileName;
    // Refers to the Json and not to `doc`, so it stays valid when the pointer moves into the plan
    // on the next line.
    const Json& d = *doc;
    plan->documents.push_back(std::move(doc));
    Planner planner(*plan);
    if (!prefabName.empty()) planner.Enter(prefabName);
    int scope, root;
    if (!planner.PlanFile(d, fileName, -1, !prefabName.empty(), "", scope, root, error))
        return nullptr;
    // Goes through all nodes, including those from placed prefabs. The root of a prefab placed at
    // the top level has no parent and counts as a root of the plan.
    for (size_t i = 0; i < plan->nodes.size(); ++i)
        if (plan->nodes[i].parent < 0) plan->roots.push_back(int(i));
    return plan;
}

std::shared_ptr<const ScenePlan> PlanText(std::string_view text, std::string fileName,
                                          const std::string& prefabName, std::string& error) {
    auto doc = std::make_unique<Json>();
    std::string err;
    if (!io_detail::ParseJson(text, *doc, err)) {
        error = fileName + ": " + err;
        return nullptr;
    }
    return MakePlan(std::move(doc), std::move(fileName), prefabName, error);
}

}  // namespace

std::shared_ptr<const ScenePlan> PlanSceneText(std::string_view text, std::string fileName,
                                               std::string& error) {
    return PlanText(text, std::move(fileName), "", error);
}

std::shared_ptr<const ScenePlan> PlanSceneFile(const std::filesystem::path& file,
                                               std::string& error) {
    std::string text, err;
    if (!io_detail::ReadTextFile(file.string(), text, err)) {
        error = file.string() + ": " + err;
        return nullptr;
    }
    return PlanText(text, file.string(), "", error);
}

// Plans a prefab as the top file of a new plan, with the same name test that Planner::LoadPrefab
// makes for prefabs placed in a file.
std::shared_ptr<const ScenePlan> PlanPrefab(std::string_view name, std::string& error) {
    if (!IsSafeContentName(name)) {
        error = "\"" + std::string(name) + "\" is not a prefab name";
        return nullptr;
    }
    const std::string file = PrefabPath(name).string();
    std::string text, err;
    if (!io_detail::ReadTextFile(file, text, err)) {
        error = file + ": " + err;
        return nullptr;
    }
    return PlanText(text, file, std::string(name), error);
}

// --- The build -------------------------------------------------------------------------------

// Resolves a plan's references to the objects and components this build made.
class SceneBuild::Refs final : public io_detail::RefReader {
public:
    // A helper for one PlanSource: it holds the build by reference and the scope in which that
    // source's ids count. It is of use only once the nodes exist, which the order in Step
    // provides.
    Refs(const SceneBuild& b, int scope) : b_(b), scope_(scope) {}

    bool ReadObjectRef(const Json& v, Handle& out, std::string& error) override {
        // A 0 in the file means null, like a JSON null, which ReadValue handles before it gets
        // here.
        if (IsZero(v)) return out = {}, true;
        PlanTarget t;
        if (!Resolve(v, t, error)) return false;
        if (t.component)
            return error = "id " + v.dump() + " is a component; the field wants an object", false;
        out = b_.objects_[size_t(t.index)].handle();
        return true;
    }

    // Takes three forms: the id of a component; the id of an object, which stands for the first
    // fitting component on it; and {"object": id, "type": "T"}, which narrows the search to T. A
    // component has to pass both the field's own test, `type.accepts`, and the named type, `only`,
    // where they are given.
    bool ReadComponentRef(const Json& v, const ValueType& type, Handle& out,
                          std::string& error) override {
        if (IsZero(v)) return out = {}, true;
        const std::string want =
            type.target && type.target()->registered() ? type.target()->name : "component";
        const TypeInfo* only = nullptr;
        const Json* ref = &v;
        if (v.is_object()) {
            auto o = v.find("object");
            auto t = v.find("type");
            if (o == v.end() || v.size() > 2 || (t != v.end() && !t->is_string()))
                return error = "expected {\"object\": id, \"type\": \"Type\"}, got " + v.dump(),
                       false;
            // The assignment inside the condition is intended: `only` keeps the type for the tests
            // below.
            if (t != v.end() && !(only = TypeRegistry::Find(t->get<std::string>())))
                return error = "unknown component type \"" + t->get<std::string>() + "\"", false;
            ref = &*o;
        }
        PlanTarget t;
        if (!Resolve(*ref, t, error)) return false;
        const ScenePlan& plan = *b_.plan_;
        if (t.component) {
            Component* c = b_.components_[size_t(t.index)].get();
            if (!c || (type.accepts && !type.accepts(*c)) || (only && !c->type().IsA(*only)))
                return error = "component " + ref->dump() + " is a " +
                               plan.components[size_t(t.index)].type->name +
                               "; the field wants a " + (only ? only->name : want),
                       false;
            out = c->handle();
            return true;
        }
        // Follows the plan's order, so of two fitting components the first listed is taken. One
        // that was destroyed in the meantime is passed over.
        for (int ci : plan.nodes[size_t(t.index)].components) {
            Component* c = b_.components_[size_t(ci)].get();
            if (c && (!type.accepts || type.accepts(*c)) && (!only || c->type().IsA(*only))) {
                out = c->handle();
                return true;
            }
        }
        error = plan.nodes[size_t(t.index)].where + " has no " + (only ? only->name : want) +
                " component";
        return false;
    }

private:
    static bool IsZero(const Json& v) { return v.is_number_integer() && v.get<int64_t>() == 0; }
    bool Resolve(const Json& v, PlanTarget& t, std::string& error) const {
        return ResolveRef(*b_.plan_, scope_, v, t, error);
    }
    const SceneBuild& b_;
    int scope_;
};

// Sizes both arrays at once, so the plan's indices are valid in them from the start. An entry
// stays null until its node has been created.
SceneBuild::SceneBuild(Engine& engine, std::shared_ptr<const ScenePlan> plan, int scene, Mode mode)
    : engine_(engine), plan_(std::move(plan)), scene_(scene), mode_(mode) {
    objects_.resize(plan_->nodes.size());
    components_.resize(plan_->components.size());
}

// A build dropped before Activate or Release takes its objects with it.
SceneBuild::~SceneBuild() {
    if (!released_) Abort();
}

// Tells whether the work is finished, which a true from Step does not.
bool SceneBuild::built() const {
    return !failed_ && nextNode_ == plan_->nodes.size() && nextApply_ == plan_->components.size();
}

// One unit is one node created, together with its components, or one component whose fields have
// been applied.
size_t SceneBuild::totalUnits() const {
    return plan_->nodes.size() + plan_->components.size();
}

float SceneBuild::progress() const {
    const size_t total = totalUnits();
    // An empty plan counts as complete, which also avoids dividing by zero.
    return total ? float(double(doneUnits()) / double(total)) : 1.0f;
}

// Makes one object and its components but reads no fields, as those may refer to objects that do
// not exist yet. Relies on the plan's order, since the parent must already be in objects_.
bool SceneBuild::CreateNode(size_t index, std::string& error) {
    const PlanNode& n = plan_->nodes[index];
    const bool asset = mode_ == Mode::Asset;
    SceneObject* parent = n.parent >= 0 ? objects_[size_t(n.parent)].get() : nullptr;
    // A build can be spread over several Step calls, and code that runs between them may destroy
    // objects.
    if (n.parent >= 0 && !parent)
        return error = n.where + ": its parent was destroyed while loading", false;
    // The target scene is handed over by way of the engine's active scene, which is put back right
    // after the object is created.
    const int previous = engine_.activeScene();
    engine_.SetActiveScene(asset ? kDontDestroyScene : scene_);
    SceneObject& o = asset ? engine_.CreateAsset(n.name) : engine_.CreateObject(n.name);
    engine_.SetActiveScene(previous);
    // Scene objects stay inactive until the whole scene is there; templates keep their flag,
    // which clones copy.
    o.SetActive(asset ? n.active : false);
    o.SetTag(n.tag);
    o.SetLayer(n.layer);
    o.transform().SetLocalPosition(n.position);
    o.transform().SetLocalRotation(n.rotation);
    o.transform().SetLocalScale(n.scale);
    // A root is recorded before its components are added, so that Abort also reaches an object
    // whose component could not be created.
    if (parent)
        o.transform().SetParent(&parent->transform(), false);
    else
        roots_.emplace_back(&o);
    objects_[index] = &o;
    for (int ci : n.components) {
        Component* c = o.AddComponent(*plan_->components[size_t(ci)].type);
        if (!c)
            return error = n.where + ": cannot create " + plan_->components[size_t(ci)].type->name,
                   false;
        components_[size_t(ci)] = c;
    }
    return true;
}

// Runs the sources of one component in order: the fields from the file that defines it, then the
// overrides, inner files before outer ones. A field set by two sources ends with the later value,
// and one that no source names keeps what the component was created with.
bool SceneBuild::Apply(size_t index, std::string& error) {
    const PlanComponent& pc = plan_->components[index];
    Component* c = components_[index].get();
    if (!c)
        return error = plan_->nodes[size_t(pc.node)].where +
                       ": a component was destroyed while loading",
               false;
    // Field addresses are worked out from the Component pointer, not from one to the derived type.
    // SerializeScene passes the same kind of pointer, and the two must agree.
    void* self = static_cast<Component*>(c);
    for (const PlanSource& s : pc.sources) {
        // A new reader for each source, as the ids in an override belong to another file than
        // those in the component's own fields.
        Refs refs(*this, s.scope);
        for (auto it = s.fields->begin(); it != s.fields->end(); ++it) {
            const FieldInfo* f = pc.type->FindField(it.key());
            std::string err;
            if (!f) return error = s.where + ": unknown field \"" + it.key() + "\"", false;
            if (!io_detail::ReadValue(it.value(), *f->type, f->Address(self), refs, it.key(), err))
                return error = s.where + ", " + err, false;
        }
    }
    return true;
}

// Spends up to `budget` units and remembers its place. With 3 nodes, 4 components and a budget of
// 5, the first call makes the 3 nodes and fills 2 components, and a second call fills the other 2.
// Nodes come first because a field may refer to any of them. True means that nothing has failed,
// whether or not work is left.
bool SceneBuild::Step(int budget, std::string& error) {
    if (failed_) return error = "the build already failed", false;
    std::string err;
    while (budget > 0 && nextNode_ < plan_->nodes.size()) {
        if (!CreateNode(nextNode_++, err)) {
            // Removes everything made so far, so a failed build leaves no half scene behind. Later
            // calls are turned away at the top through failed_.
            Abort();
            failed_ = true;
            return error = err, false;
        }
        --budget;
    }
    while (budget > 0 && nextApply_ < plan_->components.size()) {
        if (!Apply(nextApply_++, err)) {
            Abort();
            failed_ = true;
            return error = err, false;
        }
        --budget;
    }
    return true;
}

// Does nothing on a build that is unfinished, failed or already released. released_ is set before
// the first object wakes, so the destructor leaves the objects alone from then on. Templates are
// only released, not woken.
void SceneBuild::Activate() {
    if (released_ || !built()) return;
    released_ = true;
    if (mode_ == Mode::Asset) return;
    // Children first take their own flag (nothing wakes: their roots are still inactive), then
    // each root wakes its tree in order.
    for (size_t i = plan_->nodes.size(); i-- > 0;)
        if (plan_->nodes[i].parent >= 0)
            if (SceneObject* o = objects_[i].get()) o->SetActive(plan_->nodes[i].active);
    // Each object is looked up again, because waking one root can destroy another.
    for (int r : plan_->roots)
        if (SceneObject* o = objects_[size_t(r)].get())
            o->SetActive(plan_->nodes[size_t(r)].active);
}

// Gives up the objects without waking them. PrefabLibrary relies on this to keep a template after
// its build is gone.
void SceneBuild::Release() {
    released_ = true;
}

// Destroys the roots in reverse order of creation and skips those already gone. The two arrays
// keep their size and lose only their references, and released_ keeps the destructor from doing
// this again.
void SceneBuild::Abort() {
    for (size_t i = roots_.size(); i-- > 0;)
        if (SceneObject* o = roots_[i].get()) engine_.DestroyImmediate(o);
    roots_.clear();
    for (auto& o : objects_)
        o.reset();
    for (auto& c : components_)
        c.reset();
    released_ = true;
}

// Loads a scene in one call. A budget of INT_MAX leaves no work for a second Step, so the build is
// ready to be activated, and on failure Step has already removed the objects. `roots` is appended
// to, not cleared.
bool LoadSceneFile(Engine& engine, const std::filesystem::path& file, int scene, std::string& error,
                   std::vector<SceneObject*>* roots) {
    auto plan = PlanSceneFile(file, error);
    if (!plan) return false;
    SceneBuild build(engine, plan, scene);
    if (!build.Step(INT_MAX, error)) return false;
    build.Activate();
    // Collected after Activate, so a root that was destroyed while the scene woke is not handed
    // out.
    if (roots)
        for (auto& r : build.roots())
            if (SceneObject* o = r.get()) roots->push_back(o);
    return true;
}

// --- Saving ----------------------------------------------------------------------------------

namespace {

// Tells 0 from -0, which == does not. NaN equals nothing, so it counts as different even from
// itself.
bool SameBits(float a, float b) {
    return a == b && std::signbit(a) == std::signbit(b);
}

Json Vec3Json(const Vector3& v) {
    return Json::array(
        {io_detail::FloatToJson(v.x), io_detail::FloatToJson(v.y), io_detail::FloatToJson(v.z)});
}

// Euler degrees when they load back to the same quaternion bits (the transform normalises what
// it is given), so hand-written rotations stay readable; else the quaternion itself.
Json RotationJson(const Quaternion& q) {
    const Vector3 e = q.eulerAngles();
    // Tries the angles as computed, then rounded to 3 and to 4 decimals, and takes the first set
    // that gives the same quaternion. Rounding turns 29.999998 into 30: times 1000 it is
    // 29999.998, which rounds to 30000.
    for (float scale : {1.0f, 1000.0f, 10000.0f}) {
        Vector3 r = scale == 1.0f
                        ? e
                        : Vector3{std::round(e.x * scale) / scale, std::round(e.y * scale) / scale,
                                  std::round(e.z * scale) / scale};
        for (float* c : {&r.x, &r.y, &r.z}) {
            // Rounding can lift 359.9996 to 360, the same angle as 0.
            if (*c >= 360.0f) *c -= 360.0f;
            *c += 0.0f;  // -0 reads as 0
        }
        const Quaternion back = Quaternion::Euler(r).normalized();
        if (SameBits(back.x, q.x) && SameBits(back.y, q.y) && SameBits(back.z, q.z) &&
            SameBits(back.w, q.w))
            return Vec3Json(r);
    }
    // Four numbers, which ReadValue takes as a quaternion and stores unchanged when its length is
    // close enough to 1.
    return Json::array({io_detail::FloatToJson(q.x), io_detail::FloatToJson(q.y),
                        io_detail::FloatToJson(q.z), io_detail::FloatToJson(q.w)});
}

class SaveRefs final : public io_detail::RefWriter {
public:
    // SerializeScene fills both id maps before it writes the first field, sets `context` for each
    // field and looks at usedComponents when all fields are done.
    std::map<uint64_t, int64_t> objectIds, componentIds;  // handle key -> id
    std::map<uint64_t, bool> usedComponents;
    std::string context;

    // Generation in the upper half and index in the lower, so two handles with the same index but
    // different generations get different keys. Generation 2 and index 5 give 2 * 4294967296 + 5 =
    // 8589934597.
    static uint64_t Key(Handle h) { return (uint64_t(h.generation) << 32) | h.index; }

    Json WriteObjectRef(Handle h) override {
        // A null handle, or one whose target is gone, becomes null without a warning. A warning is
        // kept for a living target that this file cannot name.
        if (h.null() || !ObjectTable::Current() || !ObjectTable::Current()->Get(h)) return nullptr;
        auto it = objectIds.find(Key(h));
        if (it != objectIds.end()) return it->second;
        Log::Warning("SaveScene: " + context +
                     " refers to an object outside the scene; saved as null");
        return nullptr;
    }
    Json WriteComponentRef(Handle h) override {
        if (h.null() || !ObjectTable::Current() || !ObjectTable::Current()->Get(h)) return nullptr;
        auto it = componentIds.find(Key(h));
        if (it != componentIds.end()) {
            // Makes SerializeScene write an "id" for this component; without it the number saved
            // here would lead nowhere on loading.
            usedComponents[Key(h)] = true;
            return it->second;
        }
        Log::Warning("SaveScene: " + context +
                     " refers to a component outside the scene; saved as null");
        return nullptr;
    }
};

// A null writer for the default instance (its references are all null).
class NullRefs final : public io_detail::RefWriter {
public:
    Json WriteObjectRef(Handle) override { return nullptr; }
    Json WriteComponentRef(Handle) override { return nullptr; }
};

// True for what may stand on one line: a scalar, or an array of up to 8 items that holds no object
// and only arrays passing the same test. [[0, 1], [2, 5]] passes, nine numbers do not.
bool Inline(const Json& v) {
    if (!v.is_array()) return !v.is_object();
    if (v.size() > 8) return false;
    for (const Json& e : v)
        if (e.is_object() || (e.is_array() && !Inline(e))) return false;
    return true;
}

// Two-space indentation; short arrays of numbers (vectors, keys) stay on one line.
void Pretty(const Json& v, int indent, std::string& out) {
    // `pad` belongs to the line on which `v` starts. With an indent of 1 the closing bracket gets
    // 2 spaces and the members 4.
    const std::string pad(size_t(indent) * 2, ' ');
    if (v.is_object()) {
        if (v.empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        size_t i = 0;
        for (auto it = v.begin(); it != v.end(); ++it, ++i) {
            // Dumping the key as a Json string quotes and escapes it.
            out += pad + "  " + Json(it.key()).dump() + ": ";
            Pretty(it.value(), indent + 1, out);
            out += i + 1 < v.size() ? ",\n" : "\n";
        }
        out += pad + "}";
    } else if (v.is_array()) {
        if (v.empty()) {
            out += "[]";
            return;
        }
        if (Inline(v)) {
            out += "[";
            for (size_t i = 0; i < v.size(); ++i) {
                if (i) out += ", ";
                Pretty(v[i], indent + 1, out);
            }
            out += "]";
            return;
        }
        out += "[\n";
        for (size_t i = 0; i < v.size(); ++i) {
            out += pad + "  ";
            Pretty(v[i], indent + 1, out);
            out += i + 1 < v.size() ? ",\n" : "\n";
        }
        out += pad + "]";
    } else {
        out += v.dump();
    }
}

// Goes depth first with the parent ahead of its children, so a saved file lists objects in that
// order and their ids rise with it.
void Collect(SceneObject& o, std::vector<SceneObject*>& out) {
    out.push_back(&o);
    for (Transform* c : o.transform().children())
        Collect(c->sceneObject(), out);
}

}  // namespace

// Works in three rounds: number everything, write the fields, then put the entries together. No
// entry is written as a placed prefab: objects that came from one are saved like the others, so
// the saved scene no longer follows the prefab's file. Templates are left out through isAsset().
std::string SerializeScene(const Engine& engine, int scene, const SaveOptions& options) {
    std::vector<SceneObject*> roots, all;
    engine.RootObjects(scene, roots);
    for (SceneObject* r : roots)
        if (!r->isAsset()) Collect(*r, all);

    SaveRefs refs;
    // Objects and components share one run of numbers, because a file has a single id space. With
    // 2 objects and 3 components, the objects get 1 and 2 and the components 3, 4 and 5.
    int64_t next = 1;
    for (SceneObject* o : all)
        refs.objectIds[SaveRefs::Key(o->handle())] = next++;
    for (SceneObject* o : all)
        for (auto& c : o->components())
            refs.componentIds[SaveRefs::Key(c->handle())] = next++;

    // Fields first: which components are referenced (and so need an id) is known only after.
    struct Written {
        const Component* component;
        Json fields;
    };
    std::vector<std::vector<Written>> perObject(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        for (auto& c : all[i]->components()) {
            const TypeInfo& type = c->type();
            std::unique_ptr<Component> defaults;
            // A fresh instance shows the defaults. Without one, because writeDefaults is set or
            // the type cannot be created, each field is written.
            if (!options.writeDefaults && type.create) defaults = type.create();
            Json fields = Json::object();
            const void* self = static_cast<const Component*>(c.get());
            type.ForEachField([&](const FieldInfo& f) {
                refs.context = "object \"" + all[i]->name() + "\", component " + type.name +
                               ", field \"" + f.name + "\"";
                Json v = io_detail::WriteValue(*f.type, f.Address(self), refs);
                if (defaults) {
                    NullRefs none;
                    const void* d = static_cast<const Component*>(defaults.get());
                    // Compares the JSON forms, so one test covers all kinds of field. NaN is a
                    // string there, so a NaN value matches a NaN default, which two float NaNs
                    // would not.
                    if (io_detail::WriteValue(*f.type, f.Address(d), none) == v) return;
                }
                fields[f.name] = std::move(v);
            });
            perObject[i].push_back({c.get(), std::move(fields)});
        }
    }

    Json objects = Json::array();
    for (size_t i = 0; i < all.size(); ++i) {
        SceneObject& o = *all[i];
        Json e = Json::object();
        e["id"] = refs.objectIds[SaveRefs::Key(o.handle())];
        e["name"] = o.name();
        // Tag, layer and active are left out when they equal the defaults in PlanNode, so a change
        // of a default there has to be made here as well.
        if (o.tag() != "Untagged") e["tag"] = o.tag();
        if (o.layer() != 0) e["layer"] = o.layer();
        if (!o.activeSelf()) e["active"] = false;
        // The parent is in the map, because Collect reached this object through it.
        if (Transform* p = o.transform().parent())
            e["parent"] = refs.objectIds[SaveRefs::Key(p->sceneObject().handle())];
        const Transform& t = o.transform();
        Json tr = Json::object();
        const Vector3 pos = t.localPosition(), scale = t.localScale();
        const Quaternion rot = t.localRotation();
        // SameBits is used so that a position of -0 is written too; == would take it for the
        // default.
        if (!SameBits(pos.x, 0) || !SameBits(pos.y, 0) || !SameBits(pos.z, 0))
            tr["position"] = Vec3Json(pos);
        if (!SameBits(rot.x, 0) || !SameBits(rot.y, 0) || !SameBits(rot.z, 0) ||
            !SameBits(rot.w, 1))
            tr["rotation"] = RotationJson(rot);
        if (!SameBits(scale.x, 1) || !SameBits(scale.y, 1) || !SameBits(scale.z, 1))
            tr["scale"] = Vec3Json(scale);
        if (!tr.empty()) e["transform"] = std::move(tr);
        if (!perObject[i].empty()) {
            Json comps = Json::array();
            for (Written& w : perObject[i]) {
                Json c = Json::object();
                c["type"] = w.component->type().name;
                const uint64_t key = SaveRefs::Key(w.component->handle());
                if (refs.usedComponents.count(key)) c["id"] = refs.componentIds[key];
                if (!w.fields.empty()) c["fields"] = std::move(w.fields);
                comps.push_back(std::move(c));
            }
            e["components"] = std::move(comps);
        }
        objects.push_back(std::move(e));
    }
    Json doc = Json::object();
    doc["version"] = 1;
    doc["objects"] = std::move(objects);
    std::string out;
    Pretty(doc, 0, out);
    out += "\n";
    return out;
}

bool SaveScene(const Engine& engine, int scene, const std::filesystem::path& file,
               std::string& error, const SaveOptions& options) {
    const std::string text = SerializeScene(engine, scene, options);
    // The text goes to a file beside the target, which is then renamed over it, so a write that
    // fails half way leaves the old file as it was. Being in the same folder keeps both on one
    // volume, where a rename needs no copying.
    std::filesystem::path tmp = file;
    tmp += ".tmp";
    {
        // The stream lives in its own block so that it is closed before the rename, which some
        // platforms refuse for an open file.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return error = file.string() + ": cannot write " + tmp.string(), false;
        out << text;
        // An error such as a full disk may show only when the buffer is written out, so the stream
        // is tested after the flush.
        out.flush();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            return error = file.string() + ": writing failed", false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return error = file.string() + ": cannot replace the file (" + ec.message() + ")", false;
    }
    return true;
}

}  // namespace engine
