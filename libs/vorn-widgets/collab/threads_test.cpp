// Grouping a document's comments into threads: replies join the thread they lead back to, and a comment
// whose answer chain is broken or loops opens a thread of its own instead of hanging the grouping.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "vorn-widgets/collab/comments.hpp"

using namespace vorn_widgets::collab::comments;

namespace {

// Comments given as (id, parent), each with its id as the body.
std::vector<PostedComment> posted(std::vector<std::pair<const char*, const char*>> links) {
    std::vector<PostedComment> out;
    for (auto [id, parent] : links) {
        PostedComment c;
        c.id = id;
        c.parent = parent;
        c.comment.body = id;
        // An id that starts with "r" marks the comment as resolved, so the tests set the flag
        // through the id alone.
        c.resolved = std::string(id).starts_with("r");
        out.push_back(std::move(c));
    }
    return out;
}

// Each thread as "id: body body ...".
std::vector<std::string> shape(const std::vector<CommentThreadData>& threads) {
    std::vector<std::string> out;
    for (const auto& t : threads) {
        std::string line = t.id.toStdString() + ":";
        for (const auto& c : t.comments) line += " " + c.body.toStdString();
        out.push_back(line);
    }
    return out;
}

}  // namespace

// Ids within a line of the expected shape follow the order in which the thread lists its comments.
// In the first case 4 answers 3 and 3 answers 1, so both land in thread 1, while 5 goes to thread
// 2. In the case that runs into a loop, b and c answer each other and open a thread each; a
// answers b and follows it, although a comes first in the input.
TEST(GroupThreads, RepliesJoinTheThreadTheirChainLeadsBackTo) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> links;
        std::vector<std::string> threads;
    };
    const Case cases[] = {
        {"replies in document order, nested replies under their opening comment",
         {{"1", ""}, {"2", ""}, {"3", "1"}, {"4", "3"}, {"5", "2"}},
         {"1: 1 3 4", "2: 2 5"}},
        {"a reply listed before the comment it answers follows it", {{"3", "1"}, {"1", ""}}, {"1: 1 3"}},
        {"a missing parent opens a thread at the top level",
         {{"1", ""}, {"2", "99"}, {"3", "2"}},
         {"1: 1", "2: 2 3"}},
        {"a comment answering itself", {{"1", "1"}, {"2", "1"}}, {"1: 1 2"}},
        {"a loop of answers puts each of its comments at the top level",
         {{"1", "2"}, {"2", "1"}, {"3", "2"}},
         {"1: 1", "2: 2 3"}},
        {"a chain that runs into a loop joins the loop's comment",
         {{"a", "b"}, {"b", "c"}, {"c", "b"}},
         {"b: b a", "c: c"}},
        {"no comments", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(shape(group_threads(posted(c.links))), c.threads) << c.what;
}

TEST(GroupThreads, AThreadTakesItsResolvedFlagFromItsOpeningComment) {
    // The flags of replies must not count: thread r1 is resolved although its reply 2 is not, and
    // thread 3 stays open although its reply r4 is resolved.
    const auto threads = group_threads(posted({{"r1", ""}, {"2", "r1"}, {"3", ""}, {"r4", "3"}}));
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_TRUE(threads[0].resolved);
    EXPECT_FALSE(threads[1].resolved);
    EXPECT_FALSE(threads[0].quote);
}

TEST(GroupThreads, ALongLoopEndsInTime) {
    std::vector<PostedComment> ring(2000);
    // Each comment answers the next and the last, 1999, answers 0, so no chain has a natural end
    // and the grouping must notice the loop by itself.
    for (std::size_t i = 0; i < ring.size(); ++i) {
        ring[i].id = QString::number(i);
        ring[i].parent = QString::number((i + 1) % ring.size());
    }
    EXPECT_EQ(group_threads(ring).size(), ring.size()) << "every comment of the ring stands at the top level";
}
