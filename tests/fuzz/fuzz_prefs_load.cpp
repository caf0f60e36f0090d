// Fuzzes the preferences loader: any bytes as the file (with a good backup beside it) must load
// without a crash, either as a whole or not at all, and whatever loads must save and load back
// the same.
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/services/Preferences.h"

namespace {

namespace fs = std::filesystem;

bool SameEntries(const engine::PrefEntries& a, const engine::PrefEntries& b) {
    if (a.size() != b.size()) return false;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        if (ia->first != ib->first || ia->second.type() != ib->second.type()) return false;
        if (const float* f = std::get_if<float>(&ia->second.value)) {
            if (std::bit_cast<std::uint32_t>(*f) !=
                std::bit_cast<std::uint32_t>(std::get<float>(ib->second.value))) {
                return false;
            }
        } else if (ia->second.value != ib->second.value) {
            return false;
        }
    }
    return true;
}

// A folder for one input, removed when the input is done (libFuzzer may end without running
// exit handlers).
class TempFolder {
public:
    TempFolder() {
        std::string tmpl = (fs::temp_directory_path() / "fuzz-prefs-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        path = tmpl;
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

void Write(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // The parser alone: a result, or a refusal with a reason.
    std::string reason;
    const auto parsed = engine::ParsePreferences(bytes, &reason);
    if (!parsed && reason.empty()) std::abort();
    if (parsed) {
        const auto again = engine::ParsePreferences(engine::SerializePreferences(*parsed));
        if (!again || !SameEntries(*parsed, *again)) std::abort();
    }

    // Through the file: the store holds the file's entries or the backup's, never a mix.
    static const engine::PrefEntries backupEntries = [] {
        engine::PreferencesStore s;
        s.SetInt("TotalMoneyState", 50000);
        s.SetString("adPackResetDate", "1/2/2026");
        return s.entries();
    }();
    static const std::string backupText = engine::SerializePreferences(backupEntries);
    const TempFolder folder;
    const fs::path file = folder.path / "prefs.json";
    Write(file, bytes);
    Write(fs::path(file.string() + ".bak"), backupText);
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    engine::PreferencesStore store;
    const bool fromFile = store.Load(file);
    if (fromFile != parsed.has_value()) std::abort();
    if (!SameEntries(store.entries(), fromFile ? *parsed : backupEntries)) std::abort();
    return 0;
}
