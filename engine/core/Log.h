#pragma once
// Plain-text engine log. Lines go to an optional sink (the app prints them, tests capture them).
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Info(std::string_view line) { Write(LogLevel::Info, line); }
    static void Warning(std::string_view line) { Write(LogLevel::Warning, line); }
    static void Error(std::string_view line) { Write(LogLevel::Error, line); }
    static void Write(LogLevel level, std::string_view line);

    // Replaces the sink; returns the previous one so a scope can restore it.
    static Sink SetSink(Sink sink);
    // Echo to stderr when no sink is set (the default is silent).
    static void SetEcho(bool echo);
};

const char* ToString(LogLevel level);

}  // namespace engine
