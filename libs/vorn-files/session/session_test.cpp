/*
 * Plays a FileSession through edits, saves, refusals, stray reports and outside changes, checking
 * its status, tickets and log messages along the way. The fixture gives each test a fresh
 * directory with one three-byte file and a cleared log. Sessions opened on that file keep their
 * own state, so one test can hold several. The saves write no content: begin_save hands out a
 * ticket, and save_done is simply told a stamp.
 */
#include "vorn-files/session/session.hpp"

#include <gtest/gtest.h>

#include "vorn-files/files_test_support.hpp"

namespace fs = std::filesystem;
using namespace vorn_files::session;
using namespace vorn_files::testing;
namespace capture_log = vorn_platform::logging::capture_log;

namespace {

constexpr std::string_view kSessionTarget = "vorn_files::session";

struct Session : ::testing::Test {
    TempDir dir;
    // Declared after dir, because its initializer uses dir and members are built in declaration
    // order.
    fs::path file = dir / "a.odt";
    void SetUp() override {
        capture_log::capture("trace");
        capture_log::clear();
        write_file(file, "one");
    }
    FileSession open() {
        auto s = FileSession::open(file);
        // EXPECT_TRUE, since ASSERT_TRUE returns without a value and would not compile in a
        // function that gives one.
        EXPECT_TRUE(s.has_value());
        return std::move(*s);
    }
};

TEST_F(Session, StatusNamesAreTheirTexts) {
    // Indexed by the enumerator's number, so a new SessionStatus needs its text at that place and
    // a higher loop bound.
    const char* names[] = {"loading",   "load-failed",       "saved",      "dirty", "saving",
                           "read-only", "external-modified", "save-failed"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(session_error_text(static_cast<SessionStatus>(i)), names[i]);
}

TEST_F(Session, CreationReadsTheStampAndMissingFilesFail) {
    FileSession s = open();
    EXPECT_EQ(s.status(), SessionStatus::Saved);
    ASSERT_TRUE(s.disk());
    EXPECT_EQ(s.disk()->size, 3u);
    ASSERT_TRUE(s.disk()->file_id);
    EXPECT_EQ(s.disk(), disk_stamp(file).value());
    auto missing = FileSession::open(dir / "none");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, vorn::ErrorKind::NotFound);
}

TEST_F(Session, AnEditDuringASaveLeavesItDirty) {
    FileSession s = open();
    s.note_edit();
    EXPECT_EQ(s.status(), SessionStatus::Dirty);
    auto ticket = s.begin_save(false);
    ASSERT_TRUE(ticket);
    EXPECT_EQ(*ticket, (SaveTicket{0, 0, 1}));
    EXPECT_EQ(s.status(), SessionStatus::Saving);
    // Raises the revision to 2 while the ticket still holds 1, so the finished save covers only
    // revision 1 and the session ends dirty.
    s.note_edit();
    EXPECT_EQ(s.status(), SessionStatus::Saving);
    EXPECT_FALSE(s.save_done(*ticket, file, disk_stamp(file).value()));
    EXPECT_EQ(s.status(), SessionStatus::Dirty);
    EXPECT_EQ(s.saved_revision(), 1u);
    EXPECT_EQ(s.revision(), 2u);
    EXPECT_TRUE(logged(kSessionTarget, "session: saved revision 1 to " + file.string()));
    // A save without edits since ends clean; the next ticket has the next id.
    auto second = s.begin_save(false);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->id, 1u);
    // The second ticket took revision 2 and no edit has come since, so the saved and the current
    // revision meet.
    EXPECT_FALSE(s.save_done(*second, file, disk_stamp(file).value()));
    EXPECT_EQ(s.status(), SessionStatus::Saved);
}

TEST_F(Session, RefusalsComeInTheirOrder) {
    // Each session holds its refusal and every weaker one, so the order decides which comes back.
    FileSession t = open();
    // All three reasons hold at once, so getting Loading back shows that it is asked before
    // LoadFailed and ReadOnly.
    t.set_load_running(true);
    t.set_loaded(false);
    t.set_read_only();
    EXPECT_EQ(t.begin_save(false).error(), SessionStatus::Loading);
    EXPECT_TRUE(logged(kSessionTarget, "session: a load is still running"));

    FileSession u = open();
    auto first = u.begin_save(false);
    ASSERT_TRUE(first);
    // Force does not get past a save in flight, and the refusal leaves the status as it was.
    EXPECT_EQ(u.begin_save(true).error(), SessionStatus::Saving);
    EXPECT_EQ(u.status(), SessionStatus::Saving);
    EXPECT_TRUE(logged(kSessionTarget, "session: a save is already running"));

    FileSession v = open();
    v.set_loaded(false);
    v.set_read_only();
    EXPECT_EQ(v.begin_save(true).error(), SessionStatus::LoadFailed);
    EXPECT_TRUE(logged(kSessionTarget, "session: nothing loaded yet to save"));

    FileSession w = open();
    w.set_read_only();
    EXPECT_EQ(w.begin_save(true).error(), SessionStatus::ReadOnly);
    EXPECT_TRUE(logged(kSessionTarget, "session: a read-only view cannot save"));
    w.note_external_change();  // a read-only view records no conflict
    EXPECT_FALSE(w.conflict());

    FileSession x = open();
    x.note_external_change();
    EXPECT_EQ(x.status(), SessionStatus::ExternalModified);
    EXPECT_EQ(x.begin_save(false).error(), SessionStatus::ExternalModified);
    EXPECT_TRUE(logged(kSessionTarget, "session: an unresolved conflict refuses a plain save"));
    auto keep = x.begin_keep_local();
    ASSERT_TRUE(keep);
    EXPECT_FALSE(x.conflict());
    EXPECT_TRUE(logged(kSessionTarget, "session: keep-local overwrites the external change"));
}

TEST_F(Session, ReportsThatDoNotBelongAreDropped) {
    FileSession s = open();
    auto t0 = s.begin_save(false).value();
    EXPECT_FALSE(s.save_done(t0, file, disk_stamp(file).value()));
    // The ticket of a finished save.
    EXPECT_TRUE(s.save_done(t0, file, disk_stamp(file).value()));
    EXPECT_TRUE(logged(kSessionTarget, "session: no save is running for " + file.string()));
    EXPECT_TRUE(s.save_failed(t0));
    EXPECT_TRUE(logged(kSessionTarget, "session: a failure for an unknown save is dropped"));

    auto t1 = s.begin_save(false).value();
    // A foreign id leaves the pending ticket alone, so the real report can still arrive.
    EXPECT_TRUE(s.save_done(SaveTicket{99, 0, 0}, file, {}));
    EXPECT_TRUE(logged(kSessionTarget, "session: an unknown ticket for " + file.string() + " is dropped"));
    EXPECT_TRUE(s.pending());
    // Matching id, other generation: the pending ticket goes, the status stays "saving".
    EXPECT_TRUE(s.save_done(SaveTicket{t1.id, 7, 0}, file, {}));
    EXPECT_TRUE(logged(kSessionTarget, "session: a stale ticket for " + file.string() + " is dropped"));
    EXPECT_FALSE(s.pending());
    EXPECT_EQ(s.status(), SessionStatus::Saving);

    // Accepted although the status still reads Saving: what blocks a new save is a pending ticket,
    // and the stale report removed it.
    auto t2 = s.begin_save(false).value();
    EXPECT_TRUE(s.save_failed(SaveTicket{t2.id, 7, 0}));
    EXPECT_TRUE(logged(kSessionTarget, "session: a stale save failure is dropped"));
    // Possible only because the stale failure cleared the pending ticket as well.
    auto t3 = s.begin_save(false).value();
    s.note_edit();
    // The ticket was taken at revision 0, but the message names revision 1, the one current when
    // the failure is reported.
    EXPECT_FALSE(s.save_failed(t3));
    EXPECT_EQ(s.status(), SessionStatus::SaveFailed);
    EXPECT_TRUE(logged(kSessionTarget, "session: save failed at revision 1"));
}

TEST_F(Session, FailureBeforeWriteAndDiskSeen) {
    FileSession s = open();
    s.mark_save_failed_before_write();
    EXPECT_EQ(s.status(), SessionStatus::SaveFailed);
    EXPECT_TRUE(logged(kSessionTarget, "session: a save failed before writing"));

    FileSession t = open();
    auto ticket = t.begin_save(false).value();
    // With a save in flight this leaves the status alone.
    t.mark_save_failed_before_write();
    EXPECT_EQ(t.status(), SessionStatus::Saving);
    // The disk seen during a save: dirty, and the save's end recomputes the status.
    t.disk_seen(disk_stamp(file).value());
    EXPECT_EQ(t.status(), SessionStatus::Dirty);
    EXPECT_TRUE(t.pending());
    // disk_seen kept the ticket, so this report is accepted; without edits both revisions are 0,
    // which makes the session saved.
    EXPECT_FALSE(t.save_done(ticket, file, disk_stamp(file).value()));
    EXPECT_EQ(t.status(), SessionStatus::Saved);

    FileSession u = open();
    u.note_external_change();
    u.mark_save_failed_before_write();
    EXPECT_EQ(u.status(), SessionStatus::ExternalModified);
    u.disk_seen(disk_stamp(file).value());
    EXPECT_FALSE(u.conflict());
    EXPECT_EQ(u.status(), SessionStatus::Dirty);
    u.back_to_saved();
    EXPECT_EQ(u.status(), SessionStatus::Saved);
    EXPECT_TRUE(logged(kSessionTarget, "session: back to the saved content"));
}

TEST_F(Session, DiskChangedSeesSizeTimeAndIdentity) {
    FileSession untitled = FileSession::untitled();
    // Without a file there is nothing to compare, which counts as unchanged and not as an error.
    EXPECT_FALSE(untitled.disk_changed().value());

    FileSession s = open();
    EXPECT_FALSE(s.disk_changed().value());
    // Four bytes instead of three, so the size differs even when both writes get the same
    // timestamp.
    write_file(file, "one!");
    EXPECT_TRUE(s.disk_changed().value());

    // A new session takes the rewritten file as its starting point; s would report a change
    // whatever came next.
    FileSession t = open();
    // UTIME_OMIT leaves the access time alone; only the modification time moves, with size and
    // inode unchanged.
    struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 678}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_TRUE(t.disk_changed().value());

    // Same size and time, another inode.
    FileSession u = open();
    auto st = disk_stamp(file).value();
    fs::path other = dir / "b.odt";
    write_file(other, "one!");
    struct timespec same[2] = {{0, UTIME_OMIT}, {st.modified_seconds, static_cast<long>(st.modified_nanos)}};
    ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), same, 0), 0);
    // Puts the second inode under the session's path; comparing size and time alone would miss it.
    fs::rename(other, file);
    EXPECT_TRUE(u.disk_changed().value());

    fs::remove(file);
    auto gone = u.disk_changed();
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().kind, vorn::ErrorKind::NotFound);
}

}  // namespace
