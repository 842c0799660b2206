#pragma once
// The engine's comment list as the comment sidebar's threads: each comment joins the thread of the comment
// its chain of answers starts from, in list order, with its author's colour and its time as an instant.
//
//   ReviewThreads shown = build_threads(comments);   // shown.threads for the sidebar, shown.notes below it
#include <string>
#include <unordered_map>
#include <vector>

#include "vorn-lok/review.hpp"
#include "vorn-widgets/collab/comments.hpp"

namespace vorn_doc::review {

using vorn_lok::review::CommentEntry;
using vorn_widgets::collab::comments::CommentThreadData;

// A comment left out of the threads because its time could not be read.
struct TimeNote {
    std::string author;
    std::string time;   // as read
    std::string error;  // why it could not be read
    bool operator==(const TimeNote&) const = default;
};

struct ReviewThreads {
    std::vector<CommentThreadData> threads;
    std::vector<TimeNote> notes;
};

// The root of a comment's thread: its chain of parents followed to a comment answering "0" or to an id no
// comment has. The chain stops at the first id it meets again, which is the root, so comments whose answers
// form a loop each open a thread of their own and a comment answering into the loop joins where it entered.
std::string thread_root(const std::string& id, const std::unordered_map<std::string, std::string>& parents);

ReviewThreads build_threads(const std::vector<CommentEntry>& comments);

}  // namespace vorn_doc::review
