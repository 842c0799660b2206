/*
 * Runs the recovery functions against real files in a temporary folder and checks the resulting
 * files, modes, errors and log lines. The fixture holds a plain and a sealed record for the same
 * tab folder, so a point written through one can be read through the other. Times are passed in
 * and fixed, which makes file names and pruning results exact. Some tests place files by hand to
 * stand for damaged points, odd names or companions that the writer does not create.
 */
#include "vorn-files/recovery.hpp"

#include <gtest/gtest.h>

#include "vorn-files/files_test_support.hpp"

namespace fs = std::filesystem;
using namespace vorn_files::recovery;
using namespace vorn_files::testing;
using namespace std::chrono_literals;
namespace capture_log = vorn_platform::logging::capture_log;

namespace {

constexpr std::string_view kRecoveryTarget = "vorn_files::recovery";

// Different seeds give different keys: seed 3 starts 3, 10, 17, and values past 255 wrap in the
// cast.
KeyBytes test_key(std::uint8_t seed) {
    KeyBytes k{};
    for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(seed + i * 7);
    return k;
}

// A repeatable pattern with a period of 251 bytes. From 'p' (112) the values run past 255 and
// wrap, so the content includes zero bytes and bytes that are not text, which would expose code
// that treats it as a C string.
std::string content_of(std::size_t size, char seed) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(seed + (i * 31) % 251);
    return s;
}

SystemTime at(std::int64_t ns) { return SystemTime(std::chrono::nanoseconds(ns)); }
// Takes the raw tick count, so it matches the stems in file names where system_clock counts
// nanoseconds.
Stem stem_at(SystemTime t) { return static_cast<Stem>(t.time_since_epoch().count()); }

struct Recovery : ::testing::Test {
    TempDir dir;
    fs::path tab = dir / "tab-1";
    RecoveryFolder plain;
    RecoveryFolder sealed;
    const SystemTime now = at(1'700'000'000'123'456'789);
    void SetUp() override {
        capture_log::capture("trace");
        // Starts each test with an empty log, so a line from an earlier one cannot satisfy
        // logged().
        capture_log::clear();
        plain = recovery_folder(tab, {}, std::nullopt);
        sealed = recovery_folder(tab, {}, test_key(3));
    }
    // Expects a point to be written. On an error or a busy record it marks the test failed and
    // returns an empty path, so the test body goes on.
    fs::path write(RecoveryFolder& f, std::string_view content, std::optional<std::string_view> cursor,
                   SystemTime t) {
        auto r = write_recovery_point(f, content, cursor, t);
        EXPECT_TRUE(r && *r) << (r ? "none" : r.error().message);
        return r && *r ? **r : fs::path();
    }
    std::vector<Stem> stems(const RecoveryFolder& f) { return list_point_stems(f).value(); }
};

TEST_F(Recovery, PlainPointsRestoreTheirBytes) {
    const std::string content = content_of(200000, 'p');
    fs::path path = write(plain, content, "cursor at 3", now);
    EXPECT_EQ(path, tab / "points" / "1700000000123456789.bin");
    EXPECT_EQ(read_file(tab / "points" / "1700000000123456789.cursor"), "cursor at 3");
    EXPECT_EQ(mode_of(path), 0600u);
    EXPECT_TRUE(logged(kRecoveryTarget, "recovery: a point at " + path.string()));
    // write_recovery_point makes no ".history" file, so it is placed by hand to see has_history
    // become true.
    write_file(tab / "points" / "1700000000123456789.history", "h");

    auto points = list_points(plain).value();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].path, path);
    EXPECT_EQ(points[0].cursor, "cursor at 3");
    EXPECT_EQ(points[0].time, now);
    EXPECT_TRUE(points[0].has_history);
    EXPECT_FALSE(points[0].sealed);

    fs::path target = dir / "restored.odt";
    ASSERT_TRUE(restore_point(plain, points[0], target));
    EXPECT_TRUE(read_file(target) == content);
    EXPECT_TRUE(logged(kRecoveryTarget, "recovery: restored to " + target.string()));

    // Never over an existing file.
    write_file(target, "mine");
    auto again = restore_point(plain, points[0], target);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind, vorn::ErrorKind::AlreadyExists);
    // The error has to name the target, which create_restore_target puts in front of the system's
    // message.
    EXPECT_TRUE(again.error().message.starts_with(target.string() + ": "));
    EXPECT_EQ(read_file(target), "mine");
}

TEST_F(Recovery, SealedPointsNeedTheirKey) {
    const std::string content = content_of(300000, 's');
    fs::path path = write(sealed, content, "c:12", now);
    EXPECT_EQ(path.extension(), ".enc");
    // 300000 bytes of content, 4 of cursor and 33 for nonce, header and tag: 300037.
    EXPECT_EQ(fs::file_size(path), content.size() + 4 + 33);
    // The start of the content must not appear in the file as it is.
    EXPECT_TRUE(read_file(path).find(content.substr(0, 64)) == std::string::npos);
    EXPECT_TRUE(logged(kRecoveryTarget, "recovery: a sealed point at " + path.string()));

    auto points = list_points(sealed).value();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_TRUE(points[0].sealed);
    EXPECT_EQ(points[0].cursor, "c:12");
    fs::path target = dir / "restored.odt";
    ASSERT_TRUE(restore_point(sealed, points[0], target));
    EXPECT_TRUE(read_file(target) == content);
    EXPECT_EQ(mode_of(target), 0600u);

    // Without the key: listed without a cursor, and not restored.
    auto keyless = list_points(plain).value();
    ASSERT_EQ(keyless.size(), 1u);
    EXPECT_TRUE(keyless[0].sealed);
    EXPECT_FALSE(keyless[0].cursor);
    auto refused = restore_point(plain, keyless[0], dir / "other.odt");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, vorn::ErrorKind::PermissionDenied);
    EXPECT_EQ(refused.error().message, "a sealed point needs its recovery key");
    // The refusal comes before the target is created, so no empty file may remain.
    EXPECT_FALSE(fs::exists(dir / "other.odt"));

    // Another key cannot open it.
    auto wrong = open_sealed_point(test_key(9), path);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().message, "the sealed point is unreadable");
}

TEST_F(Recovery, ADamagedPointIsSkippedAndOlderOnesStay) {
    const std::string older = content_of(5000, 'o');
    write(sealed, older, std::nullopt, now);
    fs::path newest = write(sealed, content_of(5000, 'n'), "x", now + 1s);
    std::string bytes = read_file(newest);
    // The file has 5000 + 1 + 33 = 5034 bytes, so the flipped bit is at offset 2517, inside the
    // encrypted content. Length and layout stay valid, and only the tag check can notice the
    // change.
    bytes[bytes.size() / 2] ^= 0x01;
    write_file(newest, bytes);
    auto opened = open_sealed_point(sealed.key, newest);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind, vorn::ErrorKind::InvalidData);
    EXPECT_EQ(opened.error().message, "the sealed point is unreadable");

    auto points = list_points(sealed).value();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].time, now);
    EXPECT_TRUE(logged(kRecoveryTarget, "recovery: the point " + stem_text(stem_at(now + 1s)) + " in " +
                                            (tab / "points").string() +
                                            " is skipped: the sealed point is unreadable"));
    fs::path target = dir / "restored.odt";
    ASSERT_TRUE(restore_point(sealed, points[0], target));
    EXPECT_TRUE(read_file(target) == older);

    // Files too short for a nonce, or for a tag.
    write_file(tab / "points" / "5.enc", std::string(11, 'x'));
    // 11 bytes are one short of a nonce. The 20 bytes below hold a nonce but not the 28 needed
    // with a tag, and get the other message.
    EXPECT_EQ(open_sealed_point(sealed.key, tab / "points" / "5.enc").error().message,
              "a short sealed point");
    write_file(tab / "points" / "5.enc", std::string(20, 'x'));
    EXPECT_EQ(open_sealed_point(sealed.key, tab / "points" / "5.enc").error().message,
              "the sealed point is unreadable");
    // A plain point whose cursor is no text is skipped the same way.
    write_file(tab / "points" / "6.bin", "b");
    // The byte 0xFF never occurs in valid UTF-8.
    write_file(tab / "points" / "6.cursor", "\xff");
    EXPECT_EQ(read_point(plain, 6).error().kind, vorn::ErrorKind::InvalidData);
    // Four stems are listed by now: the damaged newest, the intact older one, 5 and 6. Three of
    // them are skipped, and the call still succeeds.
    EXPECT_EQ(list_points(sealed).value().size(), 1u);
}

TEST_F(Recovery, OnlyPointNamesCount) {
    fs::path points = tab / "points";
    fs::create_directories(points);
    // "123" appears with two extensions and must count once. The two long numbers are 2^128, which
    // no longer fits a stem, and 2^128 - 1, which is the largest that does. The others fail on
    // their extension, on a leading dot or on letters in place of digits.
    for (const char* name :
         {"123.bin", "123.enc", "notes.txt", ".tmpAbC123", "+5.bin", "abc.bin", "7.binx", "8.cursor",
          "340282366920938463463374607431768211456.bin", "340282366920938463463374607431768211455.enc"})
        write_file(points / name, "x");
    auto found = stems(plain);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(stem_text(found[0]), "340282366920938463463374607431768211455");
    EXPECT_EQ(found[1], Stem(123));
    EXPECT_EQ(found[2], Stem(5));
    EXPECT_EQ(parse_stem("+"), std::nullopt);
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(stems(recovery_folder(dir / "no-tab", {}, std::nullopt)).empty());
}

TEST_F(Recovery, PruningByCountAgeAndSize) {
    plain.keep = 20;
    for (int i = 0; i < 20; ++i) write(plain, "p", std::nullopt, now + std::chrono::seconds(i));
    ASSERT_EQ(stems(plain).size(), 20u);
    // The 21st point goes over the count, so the one at now is removed and the one a second later
    // becomes the oldest.
    write(plain, "p", "with cursor", now + 20s);
    auto kept = stems(plain);
    EXPECT_EQ(kept.size(), 20u);
    EXPECT_EQ(kept.back(), stem_at(now + 1s));
    EXPECT_EQ(kept.front(), stem_at(now + 20s));
    EXPECT_FALSE(fs::exists(tab / "points" / (stem_text(stem_at(now)) + ".bin")));

    // Age: older than 7 days goes even within the count; one dated after now stays.
    RecoveryFolder aged = recovery_folder(dir / "tab-2", {}, std::nullopt);
    write(aged, "old", std::nullopt, now - kMaxAge - 1s);
    // Pruning uses the time passed to the write. The old point survives its own write with age 0,
    // and goes here, where it is 37 days and a second old. The last write then prunes at now,
    // where the future point has no age to exceed.
    write(aged, "future", std::nullopt, now + 24h * 30);
    write(aged, "new", std::nullopt, now);
    auto aged_stems = stems(aged);
    ASSERT_EQ(aged_stems.size(), 2u);
    EXPECT_EQ(aged_stems[0], stem_at(now + 24h * 30));
    EXPECT_EQ(aged_stems[1], stem_at(now));

    // Size: cap 10 KiB, a 6 KiB point, then another: the older goes, the new one stays.
    RecoveryFolder small = recovery_folder(dir / "tab-3", {}, std::nullopt);
    // Set directly, because the limits give the cap in whole megabytes.
    small.cap = 10 << 10;
    write(small, content_of(6 << 10, 'a'), std::nullopt, now);
    fs::path newer = write(small, content_of(6 << 10, 'b'), std::nullopt, now + 1s);
    auto small_stems = stems(small);
    ASSERT_EQ(small_stems.size(), 1u);
    EXPECT_TRUE(fs::exists(newer));
}

// Names such as "+5.bin" or "05.bin" count as stem 5, but removing stem 5 deletes only "5.*": pruning leaves
// such a file alone and keeps pruning the others instead of trying the same stem for ever.
TEST_F(Recovery, PruningPassesOverFilesItDidNotName) {
    RecoveryFolder f = recovery_folder(tab, {.keep = 1, .megabytes = 64}, std::nullopt);
    fs::create_directories(tab / "points");
    write_file(tab / "points" / "+5.bin", "odd");
    write_file(tab / "points" / "0006.bin", "odd");
    // This write already meets the odd names: stems 6 and 5 are older and over the count of 1, so
    // both are tried and set aside, and the point just written stays.
    write(f, "older", std::nullopt, now - 1s);
    fs::path newest = write(f, "new", std::nullopt, now);
    EXPECT_TRUE(fs::exists(newest));
    EXPECT_FALSE(fs::exists(tab / "points" / (stem_text(stem_at(now - 1s)) + ".bin")));
    EXPECT_TRUE(fs::exists(tab / "points" / "+5.bin"));
    EXPECT_TRUE(fs::exists(tab / "points" / "0006.bin"));

    // The age rule meets the same names.
    RecoveryFolder aged = recovery_folder(dir / "tab-2", {}, std::nullopt);
    fs::create_directories(dir / "tab-2" / "points");
    // Stem 5 is five nanoseconds after 1970, far beyond seven days, so the age rule picks it
    // first. Its removal deletes nothing, and pruning has to end all the same.
    write_file(dir / "tab-2" / "points" / "+5.bin", "odd");
    fs::path kept = write(aged, "new", std::nullopt, now);
    EXPECT_TRUE(fs::exists(kept));
}

TEST_F(Recovery, CapsRunningFlagTimeAndMarker) {
    RecoveryFolder f = recovery_folder(tab, {.keep = 20, .megabytes = 1}, std::nullopt);
    // The marker is written before any point, so the tab folder has to be made by hand.
    fs::create_directories(tab);
    write_file(tab / ".discarded", "");
    // Exactly as large as the cap, which is still allowed. The write also has to take the marker
    // away.
    write(f, std::string(1 << 20, 'x'), std::nullopt, now);
    EXPECT_FALSE(fs::exists(tab / ".discarded"));

    RecoveryFolder s = recovery_folder(tab, {.keep = 20, .megabytes = 1}, test_key(1));
    // The same content sealed comes to 1048576 + 33 = 1048609 bytes and is over the cap.
    auto over = write_recovery_point(s, std::string(1 << 20, 'x'), std::nullopt, now + 1s);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().kind, vorn::ErrorKind::InvalidInput);
    EXPECT_EQ(over.error().message, "the recovery point exceeds its 1048576 byte cap");

    // Set by hand in place of a write in progress. The call must succeed with no path, which tells
    // a busy record from a failed write.
    s.running = true;
    auto busy = write_recovery_point(s, "x", std::nullopt, now + 2s);
    ASSERT_TRUE(busy);
    EXPECT_FALSE(*busy);
    EXPECT_TRUE(logged(kRecoveryTarget, "recovery: a task is already running for " + tab.string()));

    auto early = write_recovery_point(plain, "x", std::nullopt, at(-5));
    ASSERT_FALSE(early);
    EXPECT_EQ(early.error().message, "time before 1970");
    // The time is rejected after running was set, so this shows that a failed write clears the
    // flag again.
    EXPECT_FALSE(plain.running);
    // All three records share the tab folder, and of the four attempts in this test only the first
    // left a point.
    EXPECT_EQ(stems(plain).size(), 1u);
}

}  // namespace
