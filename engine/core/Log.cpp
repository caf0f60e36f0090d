/*
 * Passes a log line to one process-wide sink, if set, and independently to stderr when echo is on;
 * no lock guards either path.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <utility>

namespace engine {
namespace {
Log::Sink& CurrentSink() {
    static Log::Sink sink;
    return sink;
}
bool g_echo = false;
}  // namespace

const char* ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::Write(LogLevel level, std::string_view line) {
    if (CurrentSink()) CurrentSink()(level, line);
    // The view need not be null-terminated, so its length goes in as the precision.
    if (g_echo) std::fprintf(stderr, "[%s] %.*s\n", ToString(level), int(line.size()), line.data());
}

Log::Sink Log::SetSink(Sink sink) { return std::exchange(CurrentSink(), std::move(sink)); }

void Log::SetEcho(bool echo) { g_echo = echo; }

}  // namespace engine
