// Registrations of the components the io fixtures use.
#include "tests/io/IoComponents.h"

namespace engine::iotest {

// The list is built on the first call, so it is ready whichever code asks first. Callers get the
// one list itself, and what they append or clear is seen by the rest.
std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}

// The strings are the keys inside a waypoint in a file. A key without an entry here is an error:
// "home.speed" is refused with a message that names IoWaypoint.
ENGINE_REGISTER_STRUCT(IoWaypoint) {
    s.Field("position", &IoWaypoint::position);
    s.Field("wait", &IoWaypoint::wait);
}

// The lambda is called on the spot, so the enum names are registered during static initialization.
// The bool exists only to give that call something to initialize.
[[maybe_unused]] static const bool kModeNames = [] {
    RegisterEnum<IoMode>("IoMode",
                         {{"Idle", IoMode::Idle}, {"Run", IoMode::Run}, {"Jump", IoMode::Jump}});
    return true;
}();

ENGINE_REGISTER_COMPONENT(IoProbe) {
    t.Field("label", &IoProbe::label);
}
ENGINE_REGISTER_COMPONENT(IoTarget) {
    t.Field("value", &IoTarget::value);
}
// Ties each file key to its member. A new member needs its own line here before a file can set it.
ENGINE_REGISTER_COMPONENT(IoKinds) {
    t.Field("flag", &IoKinds::flag);
    t.Field("count", &IoKinds::count);
    t.Field("small", &IoKinds::small);
    t.Field("big", &IoKinds::big);
    t.Field("speed", &IoKinds::speed);
    t.Field("label", &IoKinds::label);
    t.Field("v2", &IoKinds::v2);
    t.Field("v3", &IoKinds::v3);
    t.Field("v4", &IoKinds::v4);
    t.Field("qEuler", &IoKinds::qEuler);
    t.Field("qRaw", &IoKinds::qRaw);
    t.Field("tint", &IoKinds::tint);
    t.Field("hexTint", &IoKinds::hexTint);
    t.Field("curve", &IoKinds::curve);
    t.Field("mode", &IoKinds::mode);
    t.Field("modeNumber", &IoKinds::modeNumber);
    t.Field("numbers", &IoKinds::numbers);
    t.Field("waypoints", &IoKinds::waypoints);
    t.Field("home", &IoKinds::home);
    t.Field("target", &IoKinds::target);
    t.Field("targetComp", &IoKinds::targetComp);
    t.Field("targetByObject", &IoKinds::targetByObject);
    t.Field("byType", &IoKinds::byType);
    t.Field("list", &IoKinds::list);
    t.Field("prefabName", &IoKinds::prefabName);
}

}  // namespace engine::iotest
