#pragma once
// Internal to engine/io (never included by a public header): reflected values to and from JSON,
// as scene files, saves and state dumps write them. The format is in docs/scene-format.md.
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

namespace engine::io_detail {

// Keys keep the order they were read or written in, so saved files read naturally.
using Json = nlohmann::ordered_json;

// Resolves the reference values of a file (ids, id paths) into handles.
class RefReader {
public:
    virtual ~RefReader() = default;
    // `v` is not null. On failure: false and a message such as "no object has id 7".
    virtual bool ReadObjectRef(const Json& v, Handle& out, std::string& error) = 0;
    virtual bool ReadComponentRef(const Json& v, const ValueType& type, Handle& out,
                                  std::string& error) = 0;
};

// Writes handles as reference values (ids in files, object paths in dumps).
class RefWriter {
public:
    virtual ~RefWriter() = default;
    virtual Json WriteObjectRef(Handle h) = 0;
    virtual Json WriteComponentRef(Handle h) = 0;
};

// Reads `v` into the value of `type` at `address`. `where` names the value in messages
// ("speed", "waypoints[2].time"); on failure the message starts with it.
bool ReadValue(const Json& v, const ValueType& type, void* address, RefReader& refs,
               const std::string& where, std::string& error);
Json WriteValue(const ValueType& type, const void* address, RefWriter& refs);

// Floats as the shortest decimal that reads back to the same bits; non-finite values as the
// strings "Infinity", "-Infinity" and "NaN".
Json FloatToJson(float f);
bool JsonToFloat(const Json& v, float& out);
// "a number", "a string", "an array of 3"... for messages.
std::string Describe(const Json& v);

// Parses a file's text; on failure the message has the line and column.
bool ParseJson(std::string_view text, Json& out, std::string& error);
// Reads a whole file; false and a message naming the reason when it cannot.
bool ReadTextFile(const std::string& path, std::string& out, std::string& error);

}  // namespace engine::io_detail
