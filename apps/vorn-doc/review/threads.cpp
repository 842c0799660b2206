/*
 * Sorts a flat comment list into threads in two passes: the first maps comment ids to their
 * parents, so an answer may stand before the comment it answers, and the second puts a comment
 * into its root's thread or, when its time cannot be read, among the notes.
 */
#include "vorn-doc/review/threads.hpp"

#include <QString>

#include <algorithm>
#include <unordered_set>

#include "vorn-doc/review/comment_time.hpp"

namespace vorn_doc::review {

namespace comments = vorn_widgets::collab::comments;

std::string thread_root(const std::string& id, const std::unordered_map<std::string, std::string>& parents) {
    // A list read from a file may link its comments in a loop; the seen set ends such a walk.
    std::unordered_set<std::string> seen;
    std::string at = id;
    // With 4 answering 2, 2 answering 3 and 3 answering 2, the walk from 4 meets 4, 2, 3 and then
    // 2 again, so 2 is returned.
    while (seen.insert(at).second) {
        const auto parent = parents.find(at);
        if (parent == parents.end() || parent->second == "0") return at;
        at = parent->second;
    }
    return at;
}

ReviewThreads build_threads(const std::vector<CommentEntry>& entries) {
    std::unordered_map<std::string, std::string> parents;
    for (const CommentEntry& c : entries) parents.insert_or_assign(c.id, c.parent_id);
    ReviewThreads shown;
    for (const CommentEntry& c : entries) {
        auto time = comment_instant(c.date_time);
        if (!time) {
            shown.notes.push_back({c.author, c.date_time, time.error().message});
            // Its id stays in `parents`, so answers to it still reach the same root.
            continue;
        }
        // Counted over the whole list, unreadable times included, so a colour stays with its author.
        const auto first = std::find_if(entries.begin(), entries.end(),
                                        [&](const CommentEntry& e) { return e.author == c.author; });
        const QString author = QString::fromStdString(c.author);
        comments::Comment comment{
            {},
            {author, author, std::nullopt, std::nullopt, static_cast<std::uint64_t>(first - entries.begin())},
            QString::fromStdString(c.text),
            *time};
        const QString root = QString::fromStdString(thread_root(c.id, parents));
        auto thread = std::find_if(shown.threads.begin(), shown.threads.end(),
                                   [&](const CommentThreadData& t) { return t.id == root; });
        // The first comment put into a thread sets its resolved state; later ones only add
        // themselves.
        if (thread != shown.threads.end())
            thread->comments.push_back(std::move(comment));
        else
            shown.threads.push_back({{std::move(comment)}, root, std::nullopt, c.resolved});
    }
    return shown;
}

}  // namespace vorn_doc::review
