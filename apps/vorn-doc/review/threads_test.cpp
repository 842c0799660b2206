// The review pane's comment threads: the root walk (loops and missing parents included), the threads and
// their order, the authors' colours and the comment times read as local time.
#include "vorn-doc/review/threads.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <string>
#include <vector>

#include "vorn-doc/review/comment_time.hpp"

namespace vorn_doc::review {
namespace {

using namespace std::chrono;

// The cases pass "0" as the parent of a comment that answers nothing. The default time is a
// readable one, so a comment made without a time always reaches a thread and gives no note.
CommentEntry comment(std::string id, std::string parent, std::string author = "Ann",
                     std::string time = "2024-03-04T05:06:07", bool resolved = false) {
    // The fields are filled by position, and resolved stands before the time here, the reverse of
    // the parameters.
    return CommentEntry{
        std::move(id), std::move(parent), std::move(author), "body", resolved, std::move(time), {}};
}

// "root: author author …" per thread, the comments' authors standing for them.
std::vector<std::string> shape(const std::vector<CommentThreadData>& threads) {
    std::vector<std::string> out;
    for (const auto& t : threads) {
        std::string line = t.id.toStdString() + ":";
        // Names are added in the thread's own order, so a misplaced reply changes the line: thread
        // "1" holding A and then C gives "1: A C".
        for (const auto& c : t.comments) line += " " + c.author.name.toStdString();
        out.push_back(line);
    }
    return out;
}

// The time zone for one test, put back afterwards. POSIX rules need no zone files.
class LocalZone {
  public:
    // The old value is copied before setenv, which may overwrite the storage that getenv points
    // into. Without tzset the C library could go on using the zone it read earlier.
    explicit LocalZone(const char* tz) {
        if (const char* old = ::getenv("TZ")) old_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    // A variable that was unset is unset again instead of being set to "", because an empty TZ is
    // a setting of its own.
    ~LocalZone() {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

  private:
    // Empty when TZ was not set at all, which the destructor tells apart from a TZ set to an empty
    // string.
    std::optional<std::string> old_;
};

TEST(ThreadRoots, FollowParentsToTheOpeningCommentAndStopAtTheFirstRepeat) {
    // "0" and "99" are both missing as keys but end the walk differently: "1" is its own root
    // because parent "0" marks an opening comment, while "4" gets the missing "99" as its root.
    const std::unordered_map<std::string, std::string> parents{
        {"1", "0"},  {"2", "1"}, {"3", "2"},  // a chain
        {"4", "99"},                          // answers a comment the list lacks
        {"5", "5"},                           // answers itself
        {"6", "7"},  {"7", "6"},              // a loop of two
        {"8", "6"},                           // answers into the loop
    };
    struct Case {
        const char* id;
        const char* root;
    };
    // The root in a loop is the first id met twice, so it depends on the start: 6, 7, 6 gives "6",
    // 7, 6, 7 gives "7", and 8, 6, 7, 6 gives "6". An id without an entry, such as "42", is its
    // own root.
    for (const Case& c : {Case{"1", "1"}, Case{"3", "1"}, Case{"4", "99"}, Case{"5", "5"}, Case{"6", "6"},
                          Case{"7", "7"}, Case{"8", "6"}, Case{"42", "42"}})
        EXPECT_EQ(thread_root(c.id, parents), c.root) << c.id;
}

TEST(ReviewThreads, CommentsJoinTheirRootsThreadInListOrder) {
    struct Case {
        const char* what;
        std::vector<CommentEntry> comments;
        std::vector<std::string> threads;
    };
    // In the loop case, 1 leads to 2 and back, so A's root is "1"; B's is "2", and C, answering 2,
    // joins B. In the last case both comments with id "3" land under "2", although C is listed
    // before D replaces the parent: the parents have to be known for the whole list before the
    // first comment is placed. Threads stand in the order of their first listed comment.
    const Case cases[] = {
        {"no comments", {}, {}},
        {"replies under their opening comment, nested replies too",
         {comment("1", "0", "A"), comment("2", "0", "B"), comment("3", "1", "C"), comment("4", "3", "D")},
         {"1: A C D", "2: B"}},
        {"a reply listed first opens the thread",
         {comment("2", "1", "R"), comment("1", "0", "O")},
         {"1: R O"}},
        {"replies to a missing comment share the missing id's thread",
         {comment("5", "9", "A"), comment("6", "9", "B")},
         {"9: A B"}},
        {"a loop of answers shows its comments at the top level",
         {comment("1", "2", "A"), comment("2", "1", "B"), comment("3", "2", "C")},
         {"1: A", "2: B C"}},
        {"a later comment with the same id replaces the parent",
         {comment("1", "0", "A"), comment("2", "0", "B"), comment("3", "1", "C"), comment("3", "2", "D")},
         {"1: A", "2: B C D"}},
    };
    for (const Case& c : cases) EXPECT_EQ(shape(build_threads(c.comments).threads), c.threads) << c.what;
}

// The opener is the comment listed first, not the one whose id names the thread. Thread "1" is
// opened by the reply R, so it is resolved although comment "1" itself is not.
TEST(ReviewThreads, AThreadTakesTheResolvedFlagOfTheCommentThatOpenedIt) {
    const auto shown = build_threads({comment("2", "1", "R", "2024-01-01T00:00:00", true),
                                      comment("1", "0", "O", "2024-01-01T00:00:00", false),
                                      comment("3", "0", "P", "2024-01-01T00:00:00", false)});
    ASSERT_EQ(shown.threads.size(), 2u);
    EXPECT_TRUE(shown.threads[0].resolved);
    EXPECT_FALSE(shown.threads[1].resolved);
    EXPECT_FALSE(shown.threads[0].quote);
}

// The number is the comment's index in the whole list, not a running count of authors. Bob has 0
// from a comment that joins no thread, Ann has 1, and "bob" has 3 instead of 2 because index 2 is
// Bob's second comment. As Bob's first comment is left out, Ann's thread comes first.
TEST(ReviewThreads, AnAuthorsColourIsTheirFirstCommentsPlaceCountingUnreadableTimes) {
    const auto shown = build_threads({comment("1", "0", "Bob", "never"), comment("2", "0", "Ann"),
                                      comment("3", "2", "Bob"), comment("4", "0", "bob")});
    ASSERT_EQ(shown.threads.size(), 2u);
    const auto& ann_thread = shown.threads[0].comments;
    ASSERT_EQ(ann_thread.size(), 2u);
    EXPECT_EQ(ann_thread[0].author.number, 1u);
    EXPECT_EQ(ann_thread[1].author.number, 0u);  // Bob's first comment has an unreadable time
    EXPECT_EQ(ann_thread[1].author.id, "Bob");
    EXPECT_EQ(ann_thread[1].author.name, "Bob");
    EXPECT_FALSE(ann_thread[1].author.image);
    EXPECT_EQ(shown.threads[1].comments[0].author.number, 3u);  // compared byte for byte
}

// The parent link of an unreadable comment still counts: Bob answers "1", so his thread is named
// "1" although that comment is not in it. The notes follow list order and keep the time's text as
// it was given.
TEST(ReviewThreads, ACommentWithAnUnreadableTimeBecomesANoteAndJoinsNoThread) {
    const auto shown = build_threads({comment("1", "0", "Ann", "2024-13-01T00:00:00"),
                                      comment("2", "1", "Bob"), comment("3", "0", "Cy", "")});
    EXPECT_EQ(shape(shown.threads), (std::vector<std::string>{"1: Bob"}));
    EXPECT_EQ(shown.notes, (std::vector<TimeNote>{{"Ann", "2024-13-01T00:00:00", "input is out of range"},
                                                  {"Cy", "", "premature end of input"}}));
}

TEST(CommentTimes, CivilTimesAreReadInTheLocalZone) {
    // Central European rules: +1, and +2 from the last Sunday of March 02:00 to the last of October 03:00.
    LocalZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case {
        const char* text;
        sys_seconds utc;
        // Kept apart from the instant because sys_seconds holds whole seconds only.
        nanoseconds fraction;
    };
    // Winter times lose one hour and summer times two: 12:00 becomes 11:00 in January and 10:00 in
    // July. The skipped 02:30 in March less one hour is 01:30 UTC, and the doubled 02:30 in
    // October less two hours is 00:30 UTC. A fraction is padded or cut to nine digits, so ".5" is
    // 500 ms and the last "123" of the twelve digits is dropped.
    const Case cases[] = {
        {"2024-01-15T12:00:00", sys_days{2024y / 1 / 15} + 11h, 0ns},
        {"2024-07-15T12:00:00", sys_days{2024y / 7 / 15} + 10h, 0ns},
        {"2024-07-15T12:00:00.5", sys_days{2024y / 7 / 15} + 10h, 500ms},
        {"2024-07-15T12:00:00.123456789123", sys_days{2024y / 7 / 15} + 10h, 123456789ns},
        // As the engine writes the time of a comment made in this session.
        {"2024-07-15T12:00:00,756510205", sys_days{2024y / 7 / 15} + 10h, 756510205ns},
        // Skipped by the spring change: the winter offset, in force before it.
        {"2024-03-31T02:30:00", sys_days{2024y / 3 / 31} + 1h + 30min, 0ns},
        // Twice in the autumn: the summer offset, in force before the change.
        {"2024-10-27T02:30:00", sys_days{2024y / 10 / 27} + 30min, 0ns},
        {"2024-02-29T23:59:59", sys_days{2024y / 2 / 29} + 22h + 59min + 59s, 0ns},
    };
    for (const Case& c : cases) {
        auto instant = comment_instant(c.text);
        // The check has to end the test on failure, since the next line dereferences the result.
        ASSERT_TRUE(instant.has_value()) << c.text << ": " << instant.error().message;
        EXPECT_EQ(*instant, system_clock::time_point(c.utc) + c.fraction) << c.text;
    }
}

TEST(CommentTimes, WithoutAZoneTheTimeIsUtc) {
    LocalZone zone("UTC");
    auto instant = comment_instant("1970-01-02T00:00:01");
    ASSERT_TRUE(instant.has_value());
    // One day of 86400 seconds and one second more.
    EXPECT_EQ(*instant, system_clock::time_point(86401s));
}

TEST(CommentTimes, AnUnreadableTimeSaysWhy) {
    LocalZone zone("UTC");
    struct Case {
        const char* text;
        const char* error;
    };
    // The message depends on where reading stops: text that ends too soon, a wrong character or
    // too few digits in a fixed place, or something left over after a complete time. The years
    // 2500 and 1600 are valid dates and fail later, since a signed 64-bit count of nanoseconds
    // from 1970 reaches only from about 1677 to 2262.
    for (const Case& c : {
             Case{"", "premature end of input"},
             Case{"2024-03-04", "premature end of input"},
             Case{"2024-03-04T05:06", "premature end of input"},
             Case{"2024-03-04 05:06:07", "input contains invalid characters"},
             Case{"24-03-04T05:06:07", "input contains invalid characters"},
             Case{"2024-3-04T05:06:07", "input contains invalid characters"},
             Case{"2024-03-04T05:06:07Z", "trailing input"},
             Case{"2024-03-04T05:06:07.", "premature end of input"},
             Case{"2024-03-04T05:06:07.5x", "trailing input"},
             Case{"2024-03-04T05:06:07;5", "trailing input"},
             Case{"2023-02-29T00:00:00", "input is out of range"},
             Case{"2024-00-10T00:00:00", "input is out of range"},
             Case{"2024-03-04T24:00:00", "input is out of range"},
             Case{"2024-03-04T23:60:00", "input is out of range"},
             Case{"99999-01-01T00:00:00", "input is out of range"},
             Case{"2500-01-01T00:00:00", "the time is outside the range of instants"},
             Case{"1600-01-01T00:00:00", "the time is outside the range of instants"},
         }) {
        auto instant = comment_instant(c.text);
        ASSERT_FALSE(instant.has_value()) << c.text;
        // The kind is the same for each of these failures, so only the message tells them apart.
        EXPECT_EQ(instant.error().kind, vorn::ErrorKind::InvalidData);
        EXPECT_EQ(instant.error().message, c.error) << c.text;
    }
}

}  // namespace
}  // namespace vorn_doc::review
