#pragma once
// The game's saved state: int, float and string entries under literal keys. Reads and writes
// are in memory; the engine persists a dirty store at the end of a frame and on pause and quit.
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

enum class PrefType { Int, Float, String };
// The type's name in the file: "int", "float", "string".
const char* ToString(PrefType type);

struct PrefEntry {
    // The alternative's index is the PrefType.
    using Value = std::variant<std::int32_t, float, std::string>;
    Value value;

    PrefType type() const { return PrefType(value.index()); }
};

// Key order (bytewise), so summaries and state hashes never depend on insertion order.
using PrefEntries = std::map<std::string, PrefEntry, std::less<>>;

// Larger files are refused on load (and never written), bytes.
inline constexpr std::size_t kMaxPreferencesFileBytes = 8u * 1024u * 1024u;

// File format: {"version":1,"entries":{"Key":{"type":"int","value":5},...}}. Floats are written
// so they read back to the same bits (-0 and denormals included).
std::string SerializePreferences(const PrefEntries& entries);
// Parses the whole text into a fresh map; nullopt on any fault, with the reason in `reason`.
// Never throws.
std::optional<PrefEntries> ParsePreferences(std::string_view text, std::string* reason = nullptr);

// The file-system calls Save makes, so tests can make any step fail. The base class is the
// POSIX implementation; every call returns 0 or an errno value.
class FileOps {
public:
    virtual ~FileOps() = default;
    virtual int CreateDirectories(const std::filesystem::path& dir);
    // Creates or truncates the file for writing.
    virtual int OpenForWrite(const std::filesystem::path& path, int& fd);
    // Writes every byte (retrying short writes).
    virtual int Write(int fd, std::string_view bytes);
    virtual int Fsync(int fd);
    virtual int Close(int fd);
    virtual int Link(const std::filesystem::path& from, const std::filesystem::path& to);
    // Atomically replaces `to`.
    virtual int Rename(const std::filesystem::path& from, const std::filesystem::path& to);
    virtual int Remove(const std::filesystem::path& path);
    virtual int SyncDirectory(const std::filesystem::path& dir);

    static FileOps& Posix();
};

// Where the current entries came from.
enum class PrefsSource {
    Memory,   // never loaded: an in-memory store
    File,     // the file
    Missing,  // no file (and no backup): a fresh install
    Backup,   // the file was missing or unusable; <file>.bak was good
    Empty,    // the file and its backup were unusable
};

class PreferencesStore {
public:
    // Reading a missing key, or a key stored with another type, gives the default.
    int GetInt(std::string_view key, int def = 0) const;
    float GetFloat(std::string_view key, float def = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view def = "") const;
    // A setter replaces the entry, whatever type it had. NaN and infinite floats and strings
    // that are not UTF-8 are refused: the old value stays, and the key is logged once.
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    // For tools and tests; the game never asks.
    bool Has(std::string_view key) const;
    // Removes every entry (tests and tools; the game never deletes).
    void Clear();

    const PrefEntries& entries() const { return entries_; }
    // Some entry changed since the last load or successful save.
    bool dirty() const { return dirty_; }

    // Replaces every entry with the file's. A missing file gives an empty store; an unusable
    // one falls back to <file>.bak, then to empty, with one warning naming the file and the
    // reason. Returns false when it had to fall back. Later saves go to `file`.
    bool Load(const std::filesystem::path& file);
    // Writes atomically: <file>.tmp beside the file, fsync, the old file kept as <file>.bak,
    // rename over the file, fsync of the folder. A store without a file does nothing and
    // returns true. On failure the file is as before, dirty() stays true and the reason is
    // logged (once while it repeats).
    bool Save();
    bool SaveIfDirty() { return dirty_ ? Save() : true; }

    const std::filesystem::path& file() const { return file_; }
    PrefsSource source() const { return source_; }
    // nullptr restores the POSIX calls. The store does not own `ops`.
    void SetFileOps(FileOps* ops) { ops_ = ops; }

private:
    void Set(std::string_view key, PrefEntry::Value value);
    void RejectOnce(std::string_view key, std::string_view why);
    bool FailSave(std::string reason);

    PrefEntries entries_;
    std::filesystem::path file_;
    PrefsSource source_ = PrefsSource::Memory;
    FileOps* ops_ = nullptr;
    bool dirty_ = false;
    // The file on disk was read or written by us and is good: only such a file becomes the
    // backup, so a corrupt file never replaces a good backup.
    bool fileGood_ = false;
    std::string lastSaveError_;
    std::set<std::string, std::less<>> rejectedKeys_;
};

// The facade game code calls with literal keys. It forwards to the installed store, or to a
// built-in in-memory store when none is installed.
class Prefs {
public:
    static int GetInt(std::string_view key, int def = 0) { return Store().GetInt(key, def); }
    static void SetInt(std::string_view key, int value) { Store().SetInt(key, value); }
    static float GetFloat(std::string_view key, float def = 0.0f) {
        return Store().GetFloat(key, def);
    }
    static void SetFloat(std::string_view key, float value) { Store().SetFloat(key, value); }
    static std::string GetString(std::string_view key, std::string_view def = "") {
        return Store().GetString(key, def);
    }
    static void SetString(std::string_view key, std::string_view value) {
        Store().SetString(key, value);
    }
    static bool Has(std::string_view key) { return Store().Has(key); }

    static PreferencesStore& Store();
    // nullptr restores the built-in store. The facade does not own `store`.
    static void Install(PreferencesStore* store);
};

// The game's folder under the data directory.
inline constexpr std::string_view kGameFolderName = "indiancity";
// The preferences file inside the data directory.
inline constexpr std::string_view kPrefsFileName = "prefs.json";

// The --data-dir flag when given; else $XDG_DATA_HOME (when absolute) or $HOME/.local/share,
// followed by the game's folder.
std::filesystem::path DefaultDataDir(std::optional<std::filesystem::path> dataDirFlag);
// DefaultDataDir(flag) / kPrefsFileName.
std::filesystem::path DefaultPrefsFile(std::optional<std::filesystem::path> dataDirFlag);

}  // namespace engine
