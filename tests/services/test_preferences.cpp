/*
 * Exercises the preferences store from outside: setters fill one store, Save writes it as JSON,
 * and a second store loads the same path to show what really reached the disk. The fixture
 * supplies a private folder and the names of the main, backup and temp files, so a test can plant
 * damaged content before Load. Outcomes are read from three places together: the return value,
 * source() and the captured warnings. Disk errors are injected by handing the store a FileOps
 * subclass. Tests that change the log sink, the built-in store or the environment put them back or
 * clear them, because that state belongs to the whole process.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/services/Preferences.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Captures warnings for one test and restores the previous sink.
class LogCapture {
public:
    // The sink holds this, so the object must stay at one address while installed. Captures have
    // to end in reverse order of creation, which block scope guarantees, or an older sink would be
    // put back too early.
    LogCapture() {
        previous_ = Log::SetSink([this](LogLevel level, std::string_view line) {
            // Everything except Info is kept, so anything more severe than a warning would count
            // too. The view is copied into a string because its characters may not outlive the
            // call.
            if (level != LogLevel::Info) warnings.emplace_back(line);
        });
    }
    ~LogCapture() { Log::SetSink(std::move(previous_)); }
    std::vector<std::string> warnings;

private:
    Log::Sink previous_;
};

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened yields an empty
// string instead of an error.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes by length, not up to a terminator, so the zero-filled case reaches the disk with all its
// NUL bytes. An existing file is cut to nothing first.
void WriteText(const fs::path& p, std::string_view text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
}

std::uint32_t Bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// A fresh folder per test, removed afterwards.
class PrefsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six trailing X characters in place, so it needs a writable string,
        // and tmpl holds the real folder name afterwards.
        std::string tmpl = (fs::temp_directory_path() / "prefs-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        file_ = dir_ / "prefs.json";
    }
    void TearDown() override {
        std::error_code ec;
        // Restores the owner's rights first, since a folder without write permission would refuse
        // to give up its contents. Both calls report through ec, so cleanup cannot throw.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    // The suffix is appended to the whole name, giving prefs.json.bak and prefs.json.tmp rather
    // than replacing .json.
    fs::path Bak() const { return fs::path(file_.string() + ".bak"); }
    fs::path Tmp() const { return fs::path(file_.string() + ".tmp"); }

    // The state every corrupt-file case falls back to when a backup exists.
    static void FillBackupState(PreferencesStore& s) {
        s.SetInt("TotalMoneyState", 50000);
        s.SetFloat("fpsSensivityState", 0.4f);
        s.SetString("freePackResetDate", "12/23/2026 6:00:00 PM");
    }
    // Differs from the backup state in one value (75000 against 50000) and one extra key, so a
    // test can tell which of the two was loaded and whether they were mixed.
    static void FillLaterState(PreferencesStore& s) {
        FillBackupState(s);
        s.SetInt("TotalMoneyState", 75000);
        s.SetInt("PrologueCompletedState", 1);
    }

    fs::path dir_;
    // SetUp only picks this path and creates nothing there, so a first Load finds no file.
    fs::path file_;
};

TEST_F(PrefsFileTest, EveryTypeSurvivesAReopen) {
    // The literal is split because a hex escape takes as many hex digits as follow: joined up,
    // \xB9 would swallow the 5 and 0 of "50,000".
    const std::string unicode =
        "\xE2\x82\xB9"
        "50,000 \"quoted\"\n\ttab \\ slash";
    // The explicit length 3 keeps the embedded NUL; built from the pointer alone the string would
    // be just "a".
    const std::string withNul("a\0b", 3);
    {
        PreferencesStore s;
        // A missing file is a normal start: Load returns true and only source() reveals that
        // nothing was read.
        ASSERT_TRUE(s.Load(file_));
        EXPECT_EQ(s.source(), PrefsSource::Missing);
        s.SetInt("min", std::numeric_limits<int>::min());
        s.SetInt("max", std::numeric_limits<int>::max());
        s.SetInt("zero", 0);
        s.SetFloat("tenth", 0.1f);
        s.SetFloat("negZero", -0.0f);
        s.SetFloat("denormMin", std::numeric_limits<float>::denorm_min());
        // With the exponent bits zero and all 23 fraction bits set, this is the last value below
        // the smallest normal float, 0x00800000.
        s.SetFloat("largestDenorm", std::bit_cast<float>(0x007FFFFFu));
        s.SetFloat("fltMax", -FLT_MAX);
        s.SetString("unicode", unicode);
        s.SetString("nul", withNul);
        s.SetString("empty", "");
        s.SetString("", "empty key");
        EXPECT_TRUE(s.dirty());
        ASSERT_TRUE(s.Save());
        EXPECT_FALSE(s.dirty());
    }
    PreferencesStore r;
    ASSERT_TRUE(r.Load(file_));
    EXPECT_EQ(r.source(), PrefsSource::File);
    EXPECT_FALSE(r.dirty());
    EXPECT_EQ(r.GetInt("min"), std::numeric_limits<int>::min());
    EXPECT_EQ(r.GetInt("max"), std::numeric_limits<int>::max());
    EXPECT_TRUE(r.Has("zero"));
    EXPECT_EQ(Bits(r.GetFloat("tenth")), Bits(0.1f));
    EXPECT_EQ(Bits(r.GetFloat("negZero", 1.0f)), Bits(-0.0f));
    EXPECT_EQ(Bits(r.GetFloat("denormMin")), 1u);
    EXPECT_EQ(Bits(r.GetFloat("largestDenorm")), 0x007FFFFFu);
    EXPECT_EQ(Bits(r.GetFloat("fltMax")), Bits(-FLT_MAX));
    EXPECT_EQ(r.GetString("unicode"), unicode);
    EXPECT_EQ(r.GetString("nul"), withNul);
    // A stored empty string must stay distinct from an absent key, so the next line would read
    // "default" if the entry had been dropped.
    EXPECT_TRUE(r.Has("empty"));
    EXPECT_EQ(r.GetString("empty", "default"), "");
    EXPECT_EQ(r.GetString(""), "empty key");
    // Three ints, five floats and four strings, counting the entry whose key is empty.
    EXPECT_EQ(r.entries().size(), 12u);
}

TEST_F(PrefsFileTest, FloatBitsSurviveTheFile) {
    // Every denormal exponent edge, both zeros, the normal limits, and a spread of patterns.
    std::vector<std::uint32_t> patterns = {0x00000000u, 0x80000000u, 0x00000001u, 0x80000001u,
                                           0x00000002u, 0x007FFFFFu, 0x00800000u, 0x00800001u,
                                           0x7F7FFFFFu, 0xFF7FFFFFu, 0x3F800000u, 0x3F800001u,
                                           0x3EAAAAABu, 0x4B7FFFFFu, 0x4B800001u};
    // The fixed seed and the wrap-around of unsigned arithmetic produce the same sequence on each
    // run, so a failing index can be reproduced.
    std::uint32_t x = 12345;
    while (patterns.size() < 3000) {
        x = x * 1664525u + 1013904223u;
        // Infinities and NaNs are skipped because SetFloat refuses them and would leave no entry
        // to read back.
        if (std::isfinite(std::bit_cast<float>(x))) patterns.push_back(x);
    }
    PreferencesStore s;
    s.Load(file_);
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        // Keys come from the index, not the value, so a repeated pattern would still get an entry
        // of its own.
        s.SetFloat("f" + std::to_string(i), std::bit_cast<float>(patterns[i]));
    }
    ASSERT_TRUE(s.Save());
    PreferencesStore r;
    ASSERT_TRUE(r.Load(file_));
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        SCOPED_TRACE(i);
        // The default must not be 0.0f: patterns[0] is 0x00000000, and a lost entry would then
        // pass as a correct zero.
        EXPECT_EQ(Bits(r.GetFloat("f" + std::to_string(i), 7.0f)), patterns[i]);
    }
}

TEST_F(PrefsFileTest, FileHasTheDocumentedShape) {
    PreferencesStore s;
    s.Load(file_);
    s.SetInt("Money", 5);
    s.SetFloat("Sens", 0.5f);
    s.SetString("Date", "1/2/2026");
    ASSERT_TRUE(s.Save());
    const auto j = nlohmann::json::parse(ReadText(file_));
    EXPECT_EQ(j.at("version"), 1);
    // Compares the whole object, so an extra member beside type and value would fail as well.
    EXPECT_EQ(j.at("entries").at("Money"), (nlohmann::json{{"type", "int"}, {"value", 5}}));
    EXPECT_EQ(j.at("entries").at("Sens").at("type"), "float");
    // 0.5 has an exact binary form, so the comparison needs no tolerance.
    EXPECT_EQ(j.at("entries").at("Sens").at("value"), 0.5);
    EXPECT_EQ(j.at("entries").at("Date"),
              (nlohmann::json{{"type", "string"}, {"value", "1/2/2026"}}));
}

// A file the game cannot use: the store falls back to the backup (when there is one) or to
// empty, with one warning naming the file and the reason, and the next save works.
TEST_F(PrefsFileTest, UnusableFilesFallBackAndTheNextWriteSucceeds) {
    PreferencesStore good;
    FillLaterState(good);
    const std::string goodText = SerializePreferences(good.entries());
    // The cuts and flips below index into this text. The minimum length keeps the cut at 17 inside
    // it and stops size() - 3 from wrapping around.
    ASSERT_GT(goodText.size(), 40u);

    // An empty reason accepts any wording, because find("") matches at position 0. It is used
    // where the exact message depends on how the parser meets the damage.
    struct Case {
        std::string name;
        std::string text;
        std::string reason;  // part of the warning
    };
    // Many rows spoil one thing in an otherwise valid document, so the reason shows which check
    // caught it. The numbers sit just past a limit where possible: 2147483648 is one above the
    // int32 maximum, and 1e39 is beyond the largest float, about 3.4e38. The oversized row is
    // valid JSON behind leading spaces, so only its length can be refused.
    std::vector<Case> cases = {
        {"empty", "", "empty"},
        {"zero-filled", std::string(goodText.size(), '\0'), "parse error"},
        {"not an object", "[1, 2, 3]", "not a JSON object"},
        {"a bare string", "\"prefs\"", "not a JSON object"},
        {"null", "null", "not a JSON object"},
        {"no version", R"({"entries":{}})", "version"},
        {"future version", R"({"version":2,"entries":{}})", "version"},
        {"entries an array", R"({"version":1,"entries":[]})", "entries"},
        {"entry not an object", R"({"version":1,"entries":{"A":5}})", "\"A\""},
        {"int holding a string", R"({"version":1,"entries":{"A":{"type":"int","value":"5"}}})",
         "not a number"},
        {"int holding a fraction", R"({"version":1,"entries":{"A":{"type":"int","value":5.5}}})",
         "whole number"},
        {"string holding a number", R"({"version":1,"entries":{"A":{"type":"string","value":5}}})",
         "not a string"},
        {"float holding a bool", R"({"version":1,"entries":{"A":{"type":"float","value":true}}})",
         "not a number"},
        {"unknown type", R"({"version":1,"entries":{"A":{"type":"bool","value":true}}})",
         "unknown type"},
        {"no value", R"({"version":1,"entries":{"A":{"type":"int"}}})", "value"},
        {"int above int32", R"({"version":1,"entries":{"A":{"type":"int","value":2147483648}}})",
         "int32"},
        {"int below int32", R"({"version":1,"entries":{"A":{"type":"int","value":-2147483649}}})",
         "int32"},
        {"int beyond 64 bits",
         R"({"version":1,"entries":{"A":{"type":"int","value":123456789012345678901234}}})", "int"},
        {"float beyond float", R"({"version":1,"entries":{"A":{"type":"float","value":1e39}}})",
         "float range"},
        {"float beyond double", R"({"version":1,"entries":{"A":{"type":"float","value":1e400}}})",
         ""},
        {"NaN literal", R"({"version":1,"entries":{"A":{"type":"float","value":NaN}}})",
         "parse error"},
        {"bad UTF-8",
         "{\"version\":1,\"entries\":{\"A\":{\"type\":\"string\",\"value\":\"\xC3\x28\"}}}",
         "UTF-8"},
        {"deep nesting", std::string(200000, '[') + std::string(200000, ']'), "nested"},
        {"over 8 MiB", std::string(kMaxPreferencesFileBytes, ' ') + goodText, "8 MiB"},
        {"trailing junk", goodText + "x", "parse error"},
    };
    // Truncations at several lengths (the last byte is a newline, so keep at least two off).
    for (std::size_t len : {std::size_t(1), std::size_t(2), std::size_t(17), goodText.size() / 2,
                            goodText.size() - 3, goodText.size() - 2}) {
        cases.push_back({"truncated to " + std::to_string(len), goodText.substr(0, len), ""});
    }
    // Bit flips in the structure: the opening brace, a quote and a colon.
    for (char target : {'{', '"', ':'}) {
        std::string flipped = goodText;
        // Starting at offset 10 passes over the brace at offset 0, so the damage lands further
        // inside the document.
        const std::size_t at = flipped.find(target, 10);
        // Flipping bit 2 turns { (0x7B) into the control byte 0x7F, a quote (0x22) into & and a
        // colon (0x3A) into >, none of which can stand in for the original.
        flipped[at] = char(flipped[at] ^ 0x04);
        cases.push_back({std::string("bit flip at ") + target, flipped, ""});
    }

    for (bool withBackup : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + (withBackup ? " (with backup)" : " (no backup)"));
            // All cases share one folder, and the save at the end of a round may leave files
            // behind. Without this the rounds without a backup could find one.
            fs::remove(Bak());
            fs::remove(Tmp());
            PreferencesStore backupState;
            FillBackupState(backupState);
            if (withBackup) WriteText(Bak(), SerializePreferences(backupState.entries()));
            WriteText(file_, c.text);

            // Begins after the files are planted and before Load, so the count of one covers just
            // the load.
            LogCapture log;
            PreferencesStore s;
            // False means the main file was not usable, even when the backup supplied good
            // entries; source() tells those two outcomes apart.
            EXPECT_FALSE(s.Load(file_));
            ASSERT_EQ(log.warnings.size(), 1u);
            EXPECT_NE(log.warnings[0].find(file_.string()), std::string::npos) << log.warnings[0];
            EXPECT_NE(log.warnings[0].find(c.reason), std::string::npos) << log.warnings[0];
            if (withBackup) {
                EXPECT_EQ(s.source(), PrefsSource::Backup);
                EXPECT_EQ(s.GetInt("TotalMoneyState"), 50000);
                EXPECT_EQ(s.GetString("freePackResetDate"), "12/23/2026 6:00:00 PM");
                EXPECT_FALSE(s.Has("PrologueCompletedState"));  // nothing merged from the file
                EXPECT_EQ(s.entries().size(), backupState.entries().size());
            } else {
                EXPECT_EQ(s.source(), PrefsSource::Empty);
                EXPECT_TRUE(s.entries().empty());
            }

            s.SetInt("TotalMoneyState", 123);
            ASSERT_TRUE(s.Save());
            // A fresh store proves that the bad file was replaced on disk, not merely corrected in
            // memory.
            PreferencesStore reopened;
            EXPECT_TRUE(reopened.Load(file_));
            EXPECT_EQ(reopened.GetInt("TotalMoneyState"), 123);
            // The unusable file never replaces a good backup.
            if (withBackup) {
                // Loads the backup as if it were a main file. It must still hold 50000: had the
                // save rotated the damaged file into its place, the last good copy would be lost.
                PreferencesStore fromBackup;
                EXPECT_TRUE(fromBackup.Load(Bak()));
                EXPECT_EQ(fromBackup.GetInt("TotalMoneyState"), 50000);
            }
        }
    }
}

// Hand-edited files that still say exactly one thing load as they read.
TEST_F(PrefsFileTest, UnusualButSoundFilesLoad) {
    struct Case {
        const char* name;
        const char* text;
        const char* key;
        PrefEntry expect;
    };
    // Each expected value is spelled as int32, float or string on purpose, so 5.0 has to arrive as
    // an int and 3 as a float, following the declared type and not the way the number is written.
    const Case kCases[] = {
        {"int written as 5.0",
         R"({"version":1,"entries":{"A":{"type":"int","value":5.0}}})",
         "A",
         {std::int32_t(5)}},
        {"float written as an integer",
         R"({"version":1,"entries":{"A":{"type":"float","value":3}}})",
         "A",
         {3.0f}},
        {"int32 minimum",
         R"({"version":1,"entries":{"A":{"type":"int","value":-2147483648}}})",
         "A",
         {std::numeric_limits<std::int32_t>::min()}},
        {"unknown top-level member",
         R"({"version":1,"note":{"x":[1]},"entries":{"A":{"type":"string","value":"s"}}})",
         "A",
         {std::string("s")}},
        {"escaped unicode",
         R"({"version":1,"entries":{"\u20b9":{"type":"string","value":"\u20b9"}}})",
         "\xE2\x82\xB9",
         {std::string("\xE2\x82\xB9")}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteText(file_, c.text);
        LogCapture log;
        PreferencesStore s;
        EXPECT_TRUE(s.Load(file_));
        EXPECT_TRUE(log.warnings.empty());
        ASSERT_TRUE(s.Has(c.key));
        EXPECT_EQ(s.entries().at(c.key).value, c.expect.value);
    }
}

TEST_F(PrefsFileTest, UnusableBackupToo) {
    // Both files are broken in different ways, a parse error and an empty file, yet the user
    // should see one warning that covers the pair.
    WriteText(file_, "{");
    WriteText(Bak(), "");
    LogCapture log;
    PreferencesStore s;
    EXPECT_FALSE(s.Load(file_));
    EXPECT_EQ(s.source(), PrefsSource::Empty);
    ASSERT_EQ(log.warnings.size(), 1u);
    EXPECT_NE(log.warnings[0].find("starting empty"), std::string::npos) << log.warnings[0];
}

TEST_F(PrefsFileTest, MissingFile) {
    {
        SCOPED_TRACE("nothing at all: a fresh install, silently");
        LogCapture log;
        PreferencesStore s;
        // Load replaces what the store held, even when there is nothing to read, so this entry
        // must be gone afterwards.
        s.SetInt("stale", 1);
        EXPECT_TRUE(s.Load(file_));
        EXPECT_EQ(s.source(), PrefsSource::Missing);
        EXPECT_TRUE(s.entries().empty());
        EXPECT_TRUE(log.warnings.empty());
    }
    {
        SCOPED_TRACE("only a backup: the moment between moving the file and the rename");
        PreferencesStore backupState;
        FillBackupState(backupState);
        WriteText(Bak(), SerializePreferences(backupState.entries()));
        LogCapture log;
        PreferencesStore s;
        // Unlike a fresh install this returns false and warns, since a backup without its main
        // file means an earlier save was cut short.
        EXPECT_FALSE(s.Load(file_));
        EXPECT_EQ(s.source(), PrefsSource::Backup);
        EXPECT_EQ(s.GetInt("TotalMoneyState"), 50000);
        EXPECT_EQ(log.warnings.size(), 1u);
    }
}

TEST_F(PrefsFileTest, SavingKeepsThePreviousFileAsBackup) {
    PreferencesStore s;
    s.Load(file_);
    s.SetInt("Money", 1);
    ASSERT_TRUE(s.Save());
    // The first save has no previous file to keep, so no backup appears.
    EXPECT_FALSE(fs::exists(Bak()));
    s.SetInt("Money", 2);
    ASSERT_TRUE(s.Save());
    s.SetInt("Money", 3);
    ASSERT_TRUE(s.Save());
    // After three saves the file holds 3 and the backup 2; the value 1 is in neither.
    EXPECT_FALSE(fs::exists(Tmp()));

    PreferencesStore file, backup;
    file.Load(file_);
    backup.Load(Bak());
    EXPECT_EQ(file.GetInt("Money"), 3);
    EXPECT_EQ(backup.GetInt("Money"), 2);
}

TEST_F(PrefsFileTest, StaleTempFileIsIgnoredAndReplaced) {
    PreferencesStore good;
    FillLaterState(good);
    WriteText(file_, SerializePreferences(good.entries()));
    WriteText(Tmp(), "{\"version\":1,\"entr");  // a write that died half way

    LogCapture log;
    PreferencesStore s;
    EXPECT_TRUE(s.Load(file_));
    EXPECT_TRUE(log.warnings.empty());
    EXPECT_EQ(s.GetInt("TotalMoneyState"), 75000);
    // The save has to succeed although its temp name is already taken, and the leftover must not
    // survive it.
    s.SetInt("TotalMoneyState", 80000);
    ASSERT_TRUE(s.Save());
    EXPECT_FALSE(fs::exists(Tmp()));
    PreferencesStore r;
    EXPECT_TRUE(r.Load(file_));
    EXPECT_EQ(r.GetInt("TotalMoneyState"), 80000);
}

// Fails one chosen step once; every other call is the real one.
class FailingOps : public FileOps {
public:
    enum Step { kNone, kOpen, kWrite, kFsync, kClose, kLink, kRenameTemp, kSyncDir, kMakeDir };
    // Tests arm this after the setup saves have passed, so the fault hits the save under test.
    Step failAt = kNone;
    // Overrides report failure by returning an errno value. EIO also fixes the message text that
    // the failed-save test looks for.
    int error = EIO;

    int CreateDirectories(const fs::path& d) override {
        return Fail(kMakeDir) ? error : FileOps::CreateDirectories(d);
    }
    int OpenForWrite(const fs::path& p, int& fd) override {
        return Fail(kOpen) ? error : FileOps::OpenForWrite(p, fd);
    }
    // The half write is real and its result is ignored, so a partial temp file exists when the
    // error is reported and the store has something to clean up.
    int Write(int fd, std::string_view bytes) override {
        // Half the bytes reach the disk, as a full disk would leave them.
        if (Fail(kWrite)) {
            FileOps::Write(fd, bytes.substr(0, bytes.size() / 2));
            return error;
        }
        return FileOps::Write(fd, bytes);
    }
    int Fsync(int fd) override { return Fail(kFsync) ? error : FileOps::Fsync(fd); }
    int Close(int fd) override {
        // Closes for real before reporting the failure, otherwise each injected error would leak a
        // descriptor.
        const int r = FileOps::Close(fd);
        return Fail(kClose) ? error : r;
    }
    int Link(const fs::path& a, const fs::path& b) override {
        return Fail(kLink) ? error : FileOps::Link(a, b);
    }
    int Rename(const fs::path& a, const fs::path& b) override {
        // The extension is tested first, so a rename of another file neither fails nor uses up the
        // armed step.
        if (a.extension() == ".tmp" && Fail(kRenameTemp)) return error;
        return FileOps::Rename(a, b);
    }
    int SyncDirectory(const fs::path& d) override {
        return Fail(kSyncDir) ? error : FileOps::SyncDirectory(d);
    }

private:
    // Disarms itself on the first match, which lets the following save run on the real operations
    // without any reset by the test.
    bool Fail(Step step) {
        if (failAt != step) return false;
        failAt = kNone;
        return true;
    }
};

TEST_F(PrefsFileTest, AFailedSaveKeepsTheLastGoodFileAndTheNextSaveWorks) {
    struct Case {
        const char* name;
        FailingOps::Step step;
        bool saveSucceeds;     // the step has a fallback
        bool fileHasNewState;  // the new state reached the file before the failure
    };
    // Two rows stand out. A failed link still ends in success, because the backup can be made by a
    // rename. A failed folder fsync comes after the new file is in place, so Save reports failure
    // although the file already holds the new value.
    const Case kCases[] = {
        {"create folder", FailingOps::kMakeDir, false, false},
        {"open temp", FailingOps::kOpen, false, false},
        {"write temp", FailingOps::kWrite, false, false},
        {"fsync temp", FailingOps::kFsync, false, false},
        {"close temp", FailingOps::kClose, false, false},
        {"rename temp over the file", FailingOps::kRenameTemp, false, false},
        {"link backup (falls back to a rename)", FailingOps::kLink, true, true},
        {"fsync folder", FailingOps::kSyncDir, false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::remove(file_);
        fs::remove(Bak());
        fs::remove(Tmp());
        // Declared before the store, so it is destroyed after the store that was given its
        // address.
        FailingOps ops;
        PreferencesStore s;
        s.SetFileOps(&ops);
        s.Load(file_);
        s.SetInt("Money", 1);
        ASSERT_TRUE(s.Save());
        s.SetInt("Money", 2);  // a second write, so a backup is due

        LogCapture log;
        ops.failAt = c.step;
        EXPECT_EQ(s.Save(), c.saveSucceeds);
        // A failed save leaves the store dirty, which is what makes a later SaveIfDirty try again.
        EXPECT_EQ(s.dirty(), !c.saveSucceeds);
        if (!c.saveSucceeds) {
            ASSERT_EQ(log.warnings.size(), 1u);
            EXPECT_NE(log.warnings[0].find("Input/output error"), std::string::npos)
                << log.warnings[0];
            EXPECT_FALSE(fs::exists(Tmp()));
        }
        {
            PreferencesStore onDisk;
            onDisk.Load(file_);
            // The file must hold one complete state, 2 or 1. A torn or missing file would read as
            // the default 0 or fall back elsewhere.
            EXPECT_EQ(onDisk.GetInt("Money"), c.fileHasNewState ? 2 : 1);
        }

        s.SetInt("Money", 3);
        EXPECT_TRUE(s.Save());
        EXPECT_FALSE(s.dirty());
        PreferencesStore reopened;
        EXPECT_TRUE(reopened.Load(file_));
        EXPECT_EQ(reopened.GetInt("Money"), 3);
        PreferencesStore backup;
        EXPECT_TRUE(backup.Load(Bak()));
        // How far the failed save got decides which earlier value the backup holds, so only a
        // lower bound is checked; 0 would mean the entry is absent.
        EXPECT_GE(backup.GetInt("Money"), 1);
    }
}

TEST_F(PrefsFileTest, ARepeatedSaveFailureIsLoggedOnce) {
    // The override is private but still runs, since the store calls it through the FileOps
    // interface.
    class AlwaysFullDisk : public FileOps {
        int Write(int, std::string_view) override { return ENOSPC; }
    } ops;
    PreferencesStore s;
    s.SetFileOps(&ops);
    s.Load(file_);
    s.SetInt("Money", 1);
    LogCapture log;
    // Stands for a caller that retries every frame: all ten attempts fail and say so in the return
    // value, but the log gets one line.
    for (int frame = 0; frame < 10; ++frame)
        EXPECT_FALSE(s.SaveIfDirty());
    EXPECT_EQ(log.warnings.size(), 1u);
    EXPECT_TRUE(s.dirty());
    // Null puts the store back on the real file operations, and the change still pending is then
    // written.
    s.SetFileOps(nullptr);
    EXPECT_TRUE(s.SaveIfDirty());
}

TEST_F(PrefsFileTest, SavingCreatesTheFolder) {
    const fs::path nested = dir_ / "a" / "b" / "prefs.json";
    PreferencesStore s;
    // Neither a nor b exists yet; a missing folder counts as a missing file, not as an error.
    EXPECT_TRUE(s.Load(nested));
    s.SetInt("x", 1);
    ASSERT_TRUE(s.Save());
    PreferencesStore r;
    r.Load(nested);
    EXPECT_EQ(r.GetInt("x"), 1);
}

TEST_F(PrefsFileTest, SaveIfDirtyWritesOnlyAfterAChange) {
    PreferencesStore s;
    s.Load(file_);
    EXPECT_TRUE(s.SaveIfDirty());
    EXPECT_FALSE(fs::exists(file_));  // nothing to persist yet
    s.SetInt("x", 1);
    EXPECT_TRUE(s.SaveIfDirty());
    EXPECT_TRUE(fs::exists(file_));
    // With the file deleted, any unwanted write would show up as the file coming back.
    fs::remove(file_);
    s.SetInt("x", 1);  // the same value: nothing new to write
    EXPECT_FALSE(s.dirty());
    EXPECT_TRUE(s.SaveIfDirty());
    EXPECT_FALSE(fs::exists(file_));
    // The sign of zero is a change worth saving.
    s.SetFloat("z", 0.0f);
    EXPECT_TRUE(s.SaveIfDirty());
    // The two zeros compare equal as floats, so change detection has to notice the sign by other
    // means.
    s.SetFloat("z", -0.0f);
    EXPECT_TRUE(s.dirty());
}

TEST(Preferences, ReadsAndWritesInMemory) {
    LogCapture log;
    PreferencesStore s;
    EXPECT_EQ(s.GetInt("absent"), 0);
    EXPECT_EQ(s.GetInt("absent", 7), 7);
    EXPECT_EQ(s.GetFloat("absent"), 0.0f);
    EXPECT_EQ(s.GetString("absent"), "");
    EXPECT_EQ(s.GetString("absent", "now"), "now");
    // Reading absent keys, with or without a default, must not count as a change.
    EXPECT_FALSE(s.dirty());

    s.SetInt("k", 5);
    EXPECT_TRUE(s.dirty());
    // Another type reads as its default.
    EXPECT_EQ(s.GetFloat("k", 1.5f), 1.5f);
    EXPECT_EQ(s.GetString("k", "d"), "d");
    // A setter of another type replaces the entry.
    s.SetString("k", "text");
    EXPECT_EQ(s.GetInt("k", -1), -1);
    EXPECT_EQ(s.GetString("k"), "text");
    EXPECT_EQ(s.entries().at("k").type(), PrefType::String);

    // Refused values keep the old one and say so once per key.
    s.SetFloat("f", 2.0f);
    s.SetFloat("f", std::numeric_limits<float>::quiet_NaN());
    s.SetFloat("f", std::numeric_limits<float>::infinity());
    s.SetFloat("f", -std::numeric_limits<float>::infinity());
    EXPECT_EQ(s.GetFloat("f"), 2.0f);
    s.SetString("s", "ok");
    // 0xC3 opens a two-byte sequence, but 0x28 is a plain parenthesis and not a continuation byte.
    s.SetString("s", "\xC3\x28");
    s.SetString("s", "\xED\xA0\x80");  // a UTF-16 surrogate in UTF-8
    s.SetString("s", "\xC0\xAF");      // overlong
    EXPECT_EQ(s.GetString("s"), "ok");
    // Keys go through the same UTF-8 check as values, and a refused key creates no entry.
    s.SetInt("\xFF", 1);
    EXPECT_FALSE(s.Has("\xFF"));
    // Seven refusals give three warnings: one for "f", one for "s" and one for the bad key.
    EXPECT_EQ(log.warnings.size(), 3u);

    s.Clear();
    EXPECT_TRUE(s.entries().empty());
    // An in-memory store has nowhere to save.
    EXPECT_TRUE(s.Save());
    EXPECT_EQ(s.source(), PrefsSource::Memory);
}

TEST(Preferences, EntriesAreInKeyOrder) {
    PreferencesStore s;
    for (const char* k : {"b", "a", "B", "aa", "A"})
        s.SetInt(k, 1);
    std::vector<std::string> keys;
    for (const auto& [k, e] : s.entries())
        keys.push_back(k);
    // Order is by byte value: capitals (from 0x41) come before small letters (from 0x61), and "a"
    // precedes "aa" as its prefix.
    EXPECT_EQ(keys, (std::vector<std::string>{"A", "B", "a", "aa", "b"}));
}

TEST(Preferences, FacadeForwardsToTheInstalledStore) {
    Prefs::Store().Clear();
    Prefs::SetInt("TotalMoneyState", 10);
    EXPECT_EQ(Prefs::GetInt("TotalMoneyState"), 10);  // the built-in store just works

    PreferencesStore mine;
    // The facade keeps the address and does not copy the store, so mine must be uninstalled before
    // it goes out of scope.
    Prefs::Install(&mine);
    EXPECT_FALSE(Prefs::Has("TotalMoneyState"));
    Prefs::SetFloat("cameraSensivityState", 0.8f);
    Prefs::SetString("adPackResetDate", "1/2/2026");
    EXPECT_EQ(mine.GetFloat("cameraSensivityState"), 0.8f);
    EXPECT_EQ(Prefs::GetString("adPackResetDate"), "1/2/2026");
    EXPECT_EQ(&Prefs::Store(), &mine);

    // Null brings back the built-in store with its contents untouched, which the 10 set at the
    // start confirms.
    Prefs::Install(nullptr);
    EXPECT_EQ(Prefs::GetInt("TotalMoneyState"), 10);
    Prefs::Store().Clear();
}

// Sets or clears an environment variable for one scope.
class EnvVar {
public:
    // A null value means unset, which differs from an empty one. The name is kept as a bare
    // pointer and must outlive the object, as the literals used here do.
    EnvVar(const char* name, const char* value) : name_(name) {
        // Copies the old text at once, because the setenv below may invalidate the pointer from
        // getenv.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~EnvVar() {
        // The optional separates "was not set" from "was set to empty", so the destructor restores
        // either state exactly.
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(Preferences, DefaultDataDir) {
    struct Case {
        const char* name;
        const char* xdg;
        const char* home;
        std::optional<fs::path> flag;
        fs::path expect;
    };
    // The flag is returned as given, with no application folder added, while both environment
    // routes append one. A relative or empty XDG_DATA_HOME behaves as if it were unset and HOME
    // decides.
    const Case kCases[] = {
        {"the flag wins", "/xdg", "/home/u", fs::path("/data/run1"), "/data/run1"},
        {"XDG_DATA_HOME", "/xdg", "/home/u", std::nullopt, "/xdg/indiancity"},
        {"relative XDG_DATA_HOME is ignored", "rel", "/home/u", std::nullopt,
         "/home/u/.local/share/indiancity"},
        {"empty XDG_DATA_HOME", "", "/home/u", std::nullopt, "/home/u/.local/share/indiancity"},
        {"no XDG_DATA_HOME", nullptr, "/home/u", std::nullopt, "/home/u/.local/share/indiancity"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Both guards end with the iteration, so no row inherits the environment of the one
        // before.
        EnvVar xdg("XDG_DATA_HOME", c.xdg);
        EnvVar home("HOME", c.home);
        EXPECT_EQ(DefaultDataDir(c.flag), c.expect);
    }
    EnvVar xdg("XDG_DATA_HOME", "/xdg");
    EXPECT_EQ(DefaultPrefsFile(std::nullopt), fs::path("/xdg/indiancity/prefs.json"));
}

}  // namespace
}  // namespace engine
