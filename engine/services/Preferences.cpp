/*
 * Keeps typed int, float and string settings in memory and moves them to and from a JSON file.
 * Loading accepts a file whole or not at all and falls back from the main file to its .bak copy.
 * Setters check values first, so that what they store can be read back, and mark the store dirty
 * only on a real change. Saving writes and syncs a .tmp file, turns the last good file into the
 * .bak, then renames the .tmp into place. Load must come before Save, because it sets the path and
 * decides whether the file on disk may become the backup.
 */
#include "engine/services/Preferences.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace engine {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// The format is three levels deep; anything far deeper is hostile or broken.
constexpr int kMaxJsonDepth = 16;
// Thrown from the parser callback to stop a deep document early. It is not a std::exception, so
// ParseChecked has to catch it itself; the handler in ParsePreferences would let it through.
struct TooDeep {};

// Takes the code as an argument, so a caller can save errno before another call changes it.
std::string ErrnoText(int err) {
    return std::generic_category().message(err);
}

// Appends to the whole name instead of replacing the extension: "a.json" with ".bak" gives
// "a.json.bak", in the same folder.
fs::path WithSuffix(const fs::path& file, const char* suffix) {
    fs::path p = file;
    p += suffix;
    return p;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view s) {
    // Indexed by sequence length: the smallest code point that needs that many bytes. The bytes C0
    // AF decode to 0x2F, which is below 0x80, so that overlong form is refused.
    static constexpr std::uint32_t kMinForLength[] = {0, 0, 0x80, 0x800, 0x10000};
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        std::uint32_t cp;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused here, before the loop below could
        // read past it. The subtraction cannot wrap because i is less than the size.
        if (s.size() - i < len) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits. E2 82 AC starts as 0x2, becomes 0x82, then
            // 0x20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (cp < kMinForLength[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += len;
    }
    return true;
}

// A short, printable rendering of a JSON value or key for a log line.
std::string Shorten(const json& value) {
    // Escaping to ASCII means the cut below cannot split a multi-byte character. The replace
    // handler matters because RejectOnce passes keys that are not UTF-8, on which the default
    // handler would throw.
    std::string text = value.dump(-1, ' ', true, json::error_handler_t::replace);
    constexpr std::size_t kMax = 48;
    if (text.size() > kMax) text = text.substr(0, kMax) + "...";
    return text;
}

// Drops the library's "[json.exception.parse_error.101] " prefix.
std::string ParseErrorText(const char* what) {
    std::string text = what;
    // Text without the bracketed prefix is returned unchanged.
    if (!text.empty() && text[0] == '[') {
        const std::size_t end = text.find("] ");
        if (end != std::string::npos) text.erase(0, end + 2);
    }
    return text;
}

// Gives nullopt for anything not stored as an integer, including 5.0. Unsigned is tested first
// because the library also counts unsigned values as integers, and one above the int64 maximum
// would otherwise turn negative.
std::optional<std::int64_t> AsInt64(const json& j) {
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return std::int64_t(u);
    }
    if (j.is_number_integer()) return j.get<std::int64_t>();
    return std::nullopt;
}

// Reads one entry's value; nullopt with the reason on any fault.
std::optional<PrefEntry> ParseEntry(const json& item, std::string& why) {
    if (!item.is_object()) {
        why = "is not an object";
        return std::nullopt;
    }
    const auto type = item.find("type");
    if (type == item.end() || !type->is_string()) {
        why = "has no \"type\" string";
        return std::nullopt;
    }
    const auto value = item.find("value");
    if (value == item.end()) {
        why = "has no \"value\"";
        return std::nullopt;
    }
    const std::string& typeName = type->get_ref<const std::string&>();
    if (typeName == "int") {
        // Stays empty for a float, a non-number or an integer too big for int64; the checks below
        // tell these cases apart.
        std::optional<std::int64_t> v = AsInt64(*value);
        if (value->is_number_float()) {
            // 5.0 is still five; 5.5 is not an int, and 1e30 is one far out of range.
            const double d = value->get<double>();
            if (std::trunc(d) != d) {
                why = "int value " + Shorten(*value) + " is not a whole number";
                return std::nullopt;
            }
            // Converting a double that does not fit int64 is undefined, so only magnitudes up to
            // 2^31 are converted. 2147483648.0 passes here and is refused by the int32 check
            // below, while 1e30 leaves v empty.
            if (std::fabs(d) <= 2147483648.0) v = std::int64_t(d);
        }
        if (!v && !value->is_number()) {
            why = "int value " + Shorten(*value) + " is not a number";
            return std::nullopt;
        }
        // An empty v at this point means a number too large to convert, so it gets the range
        // message, not the type one.
        if (!v || *v < std::numeric_limits<std::int32_t>::min() ||
            *v > std::numeric_limits<std::int32_t>::max()) {
            why = "int value " + Shorten(*value) + " is outside the int32 range";
            return std::nullopt;
        }
        return PrefEntry{std::int32_t(*v)};
    }
    if (typeName == "float") {
        if (!value->is_number()) {
            why = "float value " + Shorten(*value) + " is not a number";
            return std::nullopt;
        }
        const double d = value->get<double>();
        // Checked while still a double, because narrowing a value beyond the float range is
        // undefined. 1e39 is refused here. A whole number such as 5 is accepted as a float.
        if (!std::isfinite(d) || std::fabs(d) > double(FLT_MAX)) {
            why = "float value " + Shorten(*value) + " is outside the float range";
            return std::nullopt;
        }
        return PrefEntry{float(d)};
    }
    if (typeName == "string") {
        if (!value->is_string()) {
            why = "string value " + Shorten(*value) + " is not a string";
            return std::nullopt;
        }
        return PrefEntry{value->get<std::string>()};
    }
    why = "has the unknown type " + Shorten(*type);
    return std::nullopt;
}

// Does the checks for ParsePreferences and may still throw, for instance when memory runs out. The
// first fault ends the parse with its reason in why. Members of the top level other than "version"
// and "entries" are ignored.
std::optional<PrefEntries> ParseChecked(std::string_view text, std::string& why) {
    if (text.empty()) {
        why = "the file is empty";
        return std::nullopt;
    }
    if (text.size() > kMaxPreferencesFileBytes) {
        why = "the file is " + std::to_string(text.size()) + " bytes, over the 8 MiB limit";
        return std::nullopt;
    }
    json root;
    try {
        const json::parser_callback_t limitDepth = [](int depth, json::parse_event_t, json&) {
            // The callback runs during parsing, so the limit takes effect before the whole tree
            // has been built.
            if (depth > kMaxJsonDepth) throw TooDeep{};
            return true;
        };
        root = json::parse(text.begin(), text.end(), limitDepth);
    } catch (const TooDeep&) {
        why = "the JSON is nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return std::nullopt;
    } catch (const json::exception& e) {
        why = ParseErrorText(e.what());
        return std::nullopt;
    }
    if (!root.is_object()) {
        why = "the top level is not a JSON object";
        return std::nullopt;
    }
    const auto version = root.find("version");
    if (version == root.end()) {
        why = "\"version\" is missing";
        return std::nullopt;
    }
    // AsInt64 gives nullopt for 1.0 and "1", and nullopt differs from 1, so only the integer 1
    // passes.
    if (AsInt64(*version) != std::optional<std::int64_t>(1)) {
        why = "unsupported \"version\" " + Shorten(*version);
        return std::nullopt;
    }
    const auto entries = root.find("entries");
    if (entries == root.end() || !entries->is_object()) {
        why = "\"entries\" is missing or not an object";
        return std::nullopt;
    }
    PrefEntries result;
    for (auto it = entries->begin(); it != entries->end(); ++it) {
        std::string entryWhy;
        std::optional<PrefEntry> entry = ParseEntry(it.value(), entryWhy);
        if (!entry) {
            // One bad entry refuses the whole file, which lets Load turn to the backup instead of
            // silently losing a setting. A typical reason reads: entry "volume" int value 5.5 is
            // not a whole number.
            why = "entry " + Shorten(json(it.key())) + " " + entryWhy;
            return std::nullopt;
        }
        result.emplace(it.key(), std::move(*entry));
    }
    return result;
}

// Missing is kept apart from Failed because a first run without files is normal, while an
// unreadable file deserves a warning.
enum class ReadStatus { Ok, Missing, Failed };

// Reads a whole regular file of at most kMaxPreferencesFileBytes.
ReadStatus ReadWholeFile(const fs::path& path, std::string& out, std::string& why) {
    // Only ENOENT counts as Missing, which also covers a parent folder that does not exist. Any
    // other error, such as denied permission, is a failure.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) return ReadStatus::Missing;
        why = "cannot open: " + ErrnoText(err);
        return ReadStatus::Failed;
    }
    struct stat st {};
    ReadStatus status = ReadStatus::Ok;
    // Asking about the open descriptor, not the path, ensures that the checks describe the very
    // file that is read below.
    if (::fstat(fd, &st) != 0) {
        why = "cannot stat: " + ErrnoText(errno);
        status = ReadStatus::Failed;
    } else if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        status = ReadStatus::Failed;
    } else if (std::uint64_t(st.st_size) > kMaxPreferencesFileBytes) {
        why = "the file is " + std::to_string(st.st_size) + " bytes, over the 8 MiB limit";
        status = ReadStatus::Failed;
    } else {
        out.clear();
        out.reserve(std::size_t(st.st_size));
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            // A signal may interrupt the read before any data arrives; that is not an error, so
            // the read is repeated.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                why = "cannot read: " + ErrnoText(errno);
                status = ReadStatus::Failed;
                break;
            }
            if (n == 0) break;
            out.append(buffer, std::size_t(n));
            // The file may have grown since fstat.
            if (out.size() > kMaxPreferencesFileBytes) {
                why = "the file is over the 8 MiB limit";
                status = ReadStatus::Failed;
                break;
            }
        }
    }
    ::close(fd);
    // After Failed, out may hold part of the file, so callers must use it only on Ok.
    return status;
}

// The outcome of trying one file. Entries are filled only for Good and why only for Bad; for
// Missing, Load supplies the word itself.
struct LoadAttempt {
    enum Status { Good, Missing, Bad } status = Missing;
    PrefEntries entries;
    std::string why;
};

// Reads and parses one path without logging or touching the store, so Load can try both files and
// then report them in a single warning.
LoadAttempt TryLoad(const fs::path& path) {
    LoadAttempt attempt;
    std::string text;
    switch (ReadWholeFile(path, text, attempt.why)) {
        case ReadStatus::Missing:
            attempt.status = LoadAttempt::Missing;
            return attempt;
        case ReadStatus::Failed:
            attempt.status = LoadAttempt::Bad;
            return attempt;
        case ReadStatus::Ok:
            break;
    }
    // An empty file reads as Ok but is refused by the parser, so it ends up Bad and not Missing.
    std::optional<PrefEntries> parsed = ParsePreferences(text, &attempt.why);
    if (!parsed) {
        attempt.status = LoadAttempt::Bad;
        return attempt;
    }
    attempt.status = LoadAttempt::Good;
    attempt.entries = std::move(*parsed);
    return attempt;
}

// The type counts as part of the value: replacing int 1 with float 1 is a change. Equal indexes
// also guarantee that the std::get on b below cannot throw.
bool SameValue(const PrefEntry::Value& a, const PrefEntry::Value& b) {
    if (a.index() != b.index()) return false;
    // Bits, not ==: -0 replacing 0 is a change worth saving.
    if (const float* fa = std::get_if<float>(&a)) {
        return std::bit_cast<std::uint32_t>(*fa) ==
               std::bit_cast<std::uint32_t>(std::get<float>(b));
    }
    return a == b;
}

fs::path HomeFromPasswd() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may have no answer and return -1, so a fixed size is used then.
    if (size <= 0) size = 16384;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    passwd pw{};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_dir && *result->pw_dir) {
        // pw_dir points into buffer, so the text is copied into the returned path before buffer is
        // destroyed. With no usable entry the result is an empty path.
        return result->pw_dir;
    }
    return {};
}

}  // namespace

// These names go into the file as "type" and must match the ones ParseEntry compares against, or
// saved files would no longer load.
const char* ToString(PrefType type) {
    switch (type) {
        case PrefType::Int:
            return "int";
        case PrefType::Float:
            return "float";
        case PrefType::String:
            return "string";
    }
    return "int";
}

// Throws if a string is not valid UTF-8, which Save catches. Float 0.1 is written as
// 0.10000000149011612, and ParseEntry narrows that back to the same float.
std::string SerializePreferences(const PrefEntries& entries) {
    // Ordered, so "version" comes first and each entry reads "type" then "value".
    using ordered = nlohmann::ordered_json;
    ordered list = ordered::object();
    for (const auto& [key, entry] : entries) {
        ordered item = ordered::object();
        item["type"] = ToString(entry.type());
        switch (entry.type()) {
            case PrefType::Int:
                item["value"] = std::get<std::int32_t>(entry.value);
                break;
            // Written as the exact double of the float: the shortest text that reads back to
            // that double, hence to the same float bits.
            case PrefType::Float:
                item["value"] = double(std::get<float>(entry.value));
                break;
            case PrefType::String:
                item["value"] = std::get<std::string>(entry.value);
                break;
        }
        list[key] = std::move(item);
    }
    ordered root = ordered::object();
    root["version"] = 1;
    root["entries"] = std::move(list);
    return root.dump(2) + "\n";
}

// Turns exceptions into a refusal, so callers only need to test the result. The reason pointer may
// be null and is left untouched on success.
std::optional<PrefEntries> ParsePreferences(std::string_view text, std::string* reason) {
    std::string why;
    std::optional<PrefEntries> result;
    try {
        result = ParseChecked(text, why);
    } catch (const std::exception& e) {
        // Out of memory or a library fault: still a clean refusal.
        result.reset();
        why = e.what();
    }
    if (!result && reason) *reason = std::move(why);
    return result;
}

// ---- POSIX file operations ----

int FileOps::CreateDirectories(const fs::path& dir) {
    std::error_code ec;
    // The overload with an error code does not throw, and a folder that already exists is a
    // success.
    fs::create_directories(dir, ec);
    return ec ? (ec.value() ? ec.value() : EIO) : 0;
}

// Returns 0 or an errno value, as the other operations here do, and hands the descriptor back
// through fd. Truncation discards whatever an interrupted save left in the file.
int FileOps::OpenForWrite(const fs::path& path, int& fd) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return fd < 0 ? errno : 0;
}

int FileOps::Write(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // A write may take only part of the bytes: if 6 of 10 are taken, the loop continues with
        // the last 4. A result of zero becomes EIO, since repeating it could loop forever.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        bytes.remove_prefix(std::size_t(n));
    }
    return 0;
}

int FileOps::Fsync(int fd) {
    return ::fsync(fd) != 0 ? errno : 0;
}

int FileOps::Close(int fd) {
    return ::close(fd) != 0 ? errno : 0;
}

// Fails with EEXIST when the target exists, unlike Rename, which replaces it. That is why Save
// removes the old backup first.
int FileOps::Link(const fs::path& from, const fs::path& to) {
    return ::link(from.c_str(), to.c_str()) != 0 ? errno : 0;
}

int FileOps::Rename(const fs::path& from, const fs::path& to) {
    return ::rename(from.c_str(), to.c_str()) != 0 ? errno : 0;
}

int FileOps::Remove(const fs::path& path) {
    return ::unlink(path.c_str()) != 0 ? errno : 0;
}

// A rename changes the folder, not the file's data, so the folder needs its own fsync for the new
// name to survive a power loss.
int FileOps::SyncDirectory(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    // The error is saved before close, which could overwrite errno.
    int err = ::fsync(fd) != 0 ? errno : 0;
    ::close(fd);
    // Some file systems cannot sync a folder; there is nothing more to do there.
    if (err == EINVAL || err == ENOTSUP) err = 0;
    return err;
}

FileOps& FileOps::Posix() {
    static FileOps ops;
    return ops;
}

// ---- PreferencesStore ----

int PreferencesStore::GetInt(std::string_view key, int def) const {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return def;
    // An entry of another type counts as absent: there is no conversion between int, float and
    // string, and the caller's default is returned.
    const auto* v = std::get_if<std::int32_t>(&it->second.value);
    return v ? *v : def;
}

float PreferencesStore::GetFloat(std::string_view key, float def) const {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return def;
    const auto* v = std::get_if<float>(&it->second.value);
    return v ? *v : def;
}

std::string PreferencesStore::GetString(std::string_view key, std::string_view def) const {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return std::string(def);
    const auto* v = std::get_if<std::string>(&it->second.value);
    // Returns a copy, so the result stays valid after the entry is changed or cleared.
    return v ? *v : std::string(def);
}

bool PreferencesStore::Has(std::string_view key) const {
    return entries_.contains(key);
}

void PreferencesStore::SetInt(std::string_view key, int value) {
    // Guarantees that the cast below loses nothing.
    static_assert(sizeof(int) == sizeof(std::int32_t));
    Set(key, std::int32_t(value));
}

void PreferencesStore::SetFloat(std::string_view key, float value) {
    // JSON cannot express NaN or infinity. Such an entry would come back without a number, and
    // ParseEntry would then refuse the whole file.
    if (!std::isfinite(value)) {
        RejectOnce(key, "a float that is NaN or infinite");
        return;
    }
    Set(key, value);
}

void PreferencesStore::SetString(std::string_view key, std::string_view value) {
    // One such string would make the serializer throw, and every Save would fail until it was
    // replaced.
    if (!IsValidUtf8(value)) {
        RejectOnce(key, "a string that is not UTF-8");
        return;
    }
    // Rewriting the same text every frame must neither allocate nor dirty the store.
    const auto it = entries_.find(key);
    if (it != entries_.end()) {
        // An existing entry of another type falls through to Set, which replaces both type and
        // value.
        if (auto* s = std::get_if<std::string>(&it->second.value)) {
            if (*s == value) return;
            s->assign(value);
            dirty_ = true;
            return;
        }
    }
    Set(key, std::string(value));
}

void PreferencesStore::Set(std::string_view key, PrefEntry::Value value) {
    const auto it = entries_.find(key);
    if (it != entries_.end()) {
        if (SameValue(it->second.value, value)) return;
        it->second.value = std::move(value);
        dirty_ = true;
        return;
    }
    // Only a new key needs this check; one already in the map passed it when it was added or came
    // through the JSON parser.
    if (!IsValidUtf8(key)) {
        RejectOnce(key, "a key that is not UTF-8");
        return;
    }
    entries_.emplace(std::string(key), PrefEntry{std::move(value)});
    dirty_ = true;
}

// Warns once per key, whatever the reason: after a refused NaN, a refused string for the same key
// stays silent. Load resets this.
void PreferencesStore::RejectOnce(std::string_view key, std::string_view why) {
    if (!rejectedKeys_.emplace(key).second) return;
    Log::Warning("Preferences: refused " + std::string(why) + " for key " +
                 Shorten(json(std::string(key))) + "; the old value stays");
}

void PreferencesStore::Clear() {
    // Clearing an empty store changes nothing, so it does not cause a save.
    if (!entries_.empty()) dirty_ = true;
    entries_.clear();
}

// Returns true for a good main file and also when neither file exists, the normal first run. It
// returns false when the backup was used or nothing could be loaded. The previous entries are
// replaced in every case.
bool PreferencesStore::Load(const fs::path& file) {
    file_ = file;
    dirty_ = false;
    // Stays false unless the main file itself loads. After a load from the backup, the next Save
    // therefore skips the backup step and does not overwrite the good .bak with a broken file.
    fileGood_ = false;
    lastSaveError_.clear();
    rejectedKeys_.clear();

    LoadAttempt main = TryLoad(file);
    if (main.status == LoadAttempt::Good) {
        entries_ = std::move(main.entries);
        source_ = PrefsSource::File;
        fileGood_ = true;
        return true;
    }
    const fs::path bak = WithSuffix(file, ".bak");
    LoadAttempt backup = TryLoad(bak);
    const std::string problem = main.status == LoadAttempt::Missing ? "missing" : main.why;
    if (backup.status == LoadAttempt::Good) {
        entries_ = std::move(backup.entries);
        source_ = PrefsSource::Backup;
        Log::Warning("Preferences: " + file.string() + ": " + problem + "; loaded the backup " +
                     bak.filename().string());
        return false;
    }
    entries_.clear();
    if (main.status == LoadAttempt::Missing && backup.status == LoadAttempt::Missing) {
        source_ = PrefsSource::Missing;
        return true;
    }
    source_ = PrefsSource::Empty;
    const std::string backupProblem =
        backup.status == LoadAttempt::Missing ? "missing" : backup.why;
    Log::Warning("Preferences: " + file.string() + ": " + problem + "; backup " +
                 bak.filename().string() + ": " + backupProblem + "; starting empty");
    return false;
}

// Returns false so that Save can return its result directly. It leaves dirty_ alone, so a later
// Save tries again. A different reason is logged anew.
bool PreferencesStore::FailSave(std::string reason) {
    // Save runs every frame while dirty: say it once, not every frame.
    if (reason != lastSaveError_) {
        Log::Warning("Preferences: cannot save " + file_.string() + ": " + reason);
        lastSaveError_ = std::move(reason);
    }
    return false;
}

// Writes whether or not the store is dirty; checking that is up to the caller. Without a path
// there is nothing to do, and it reports success.
bool PreferencesStore::Save() {
    if (file_.empty()) return true;
    FileOps& ops = ops_ ? *ops_ : FileOps::Posix();

    std::string text;
    try {
        text = SerializePreferences(entries_);
    } catch (const std::exception& e) {
        return FailSave(std::string("cannot encode the entries: ") + e.what());
    }
    // A file that could not be loaded back would lose everything.
    if (text.size() > kMaxPreferencesFileBytes) {
        return FailSave("the entries take " + std::to_string(text.size()) +
                        " bytes, over the 8 MiB limit");
    }

    fs::path dir = file_.parent_path();
    // A bare file name has an empty parent, which could not be opened for the folder sync.
    if (dir.empty()) dir = ".";
    // The temporary file sits beside the target because a rename cannot cross file systems.
    const fs::path tmp = WithSuffix(file_, ".tmp");
    const fs::path bak = WithSuffix(file_, ".bak");
    const std::string tmpName = tmp.filename().string();

    if (int err = ops.CreateDirectories(dir)) {
        return FailSave("cannot create the folder " + dir.string() + ": " + ErrnoText(err));
    }
    int fd = -1;
    if (int err = ops.OpenForWrite(tmp, fd)) {
        return FailSave("cannot create " + tmpName + ": " + ErrnoText(err));
    }
    const char* step = "write";
    int err = ops.Write(fd, text);
    if (err == 0) {
        step = "fsync";
        // The data must reach the disk before the rename, or a power loss could leave the new name
        // pointing at incomplete contents.
        err = ops.Fsync(fd);
    }
    // Closes even after a failed write so the descriptor does not leak. The first error is the one
    // reported; a close error counts only if nothing failed before it.
    const int closeErr = ops.Close(fd);
    if (err == 0 && closeErr != 0) {
        step = "close";
        err = closeErr;
    }
    if (err != 0) {
        ops.Remove(tmp);
        return FailSave(std::string("cannot ") + step + " " + tmpName + ": " + ErrnoText(err));
    }

    if (fileGood_) {
        // A hard link keeps the file in place throughout; where links are not possible the
        // rename leaves a moment without the file, which Load covers from the backup.
        ops.Remove(bak);
        const int linkErr = ops.Link(file_, bak);
        // ENOENT means the main file has vanished since it was loaded or saved, so there is
        // nothing to back up and the save goes on. Any other error, including EEXIST from a backup
        // that could not be removed, leads to the rename.
        if (linkErr != 0 && linkErr != ENOENT) {
            const int renameErr = ops.Rename(file_, bak);
            if (renameErr != 0 && renameErr != ENOENT) {
                ops.Remove(tmp);
                return FailSave("cannot keep the backup " + bak.filename().string() + ": " +
                                ErrnoText(renameErr));
            }
        }
    }
    // The rename replaces the target in one step, so a reader sees either the old contents or the
    // complete new ones.
    if (int renameErr = ops.Rename(tmp, file_)) {
        ops.Remove(tmp);
        return FailSave("cannot rename " + tmpName + " over " + file_.filename().string() + ": " +
                        ErrnoText(renameErr));
    }
    // Set before the folder sync because the new file is already complete and in place. If the
    // sync fails, dirty_ stays set, and the next Save may keep this file as its backup.
    fileGood_ = true;
    if (int syncErr = ops.SyncDirectory(dir)) {
        return FailSave("cannot fsync the folder " + dir.string() + ": " + ErrnoText(syncErr));
    }
    dirty_ = false;
    lastSaveError_.clear();
    return true;
}

// ---- Facade and location ----

namespace {
// Returns a reference so that Install can assign through it. A static inside a function is
// initialised on first use, which makes it usable from other static initialisers.
PreferencesStore*& InstalledStore() {
    static PreferencesStore* store = nullptr;
    return store;
}
}  // namespace

// The built-in store keeps its own entries while another is installed; nothing is copied between
// them, and they are visible again after Install(nullptr).
PreferencesStore& Prefs::Store() {
    static PreferencesStore builtIn;
    PreferencesStore* store = InstalledStore();
    return store ? *store : builtIn;
}

// Keeps only the pointer, so the store must outlive its installation.
void Prefs::Install(PreferencesStore* store) {
    InstalledStore() = store;
}

fs::path DefaultDataDir(std::optional<fs::path> dataDirFlag) {
    // A folder given by the caller is used exactly as it is, without the game folder name
    // appended.
    if (dataDirFlag && !dataDirFlag->empty()) return *dataDirFlag;
    fs::path base;
    // The XDG rule: a relative value is ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        fs::path homeDir = (home && *home) ? fs::path(home) : HomeFromPasswd();
        // With HOME set to /home/user the base is /home/user/.local/share. If no home folder is
        // found, the path is relative and depends on the working directory.
        base = homeDir.empty() ? fs::path(".local") / "share" : homeDir / ".local" / "share";
    }
    return base / kGameFolderName;
}

fs::path DefaultPrefsFile(std::optional<fs::path> dataDirFlag) {
    return DefaultDataDir(std::move(dataDirFlag)) / kPrefsFileName;
}

}  // namespace engine
