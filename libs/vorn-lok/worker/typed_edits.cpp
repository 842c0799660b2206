#include "vorn-lok/worker/typed_edits.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace vorn_lok::worker {

std::vector<std::string_view> plain_paragraphs(std::string_view plain) {
    std::vector<std::string_view> out;
    while (!plain.empty()) {
        auto end = plain.find('\r');
        out.push_back(plain.substr(0, end));
        plain.remove_prefix(end == std::string_view::npos ? plain.size() : end + 1);
    }
    return out;
}

namespace {

struct Action {
    std::string comment;
    std::string time;
    bool operator==(const Action&) const = default;
};

// The actions newest first. The engine writes an empty list as "".
std::optional<std::vector<Action>> actions_of(std::string_view undo) {
    auto json = nlohmann::json::parse(undo, nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("actions")) return std::nullopt;
    const auto& actions = json["actions"];
    if (actions == "") return std::vector<Action>{};
    if (!actions.is_array()) return std::nullopt;
    std::vector<Action> out;
    for (const auto& a : actions) {
        if (!a.is_object() || !a.contains("comment") || !a["comment"].is_string()) return std::nullopt;
        auto time = a.find("dateTime");
        out.push_back({a["comment"].get<std::string>(),
                       time != a.end() && time->is_string() ? time->get<std::string>() : ""});
    }
    return out;
}

// Typed text that holds a paragraph end ("Typing: “\r”", which text input may bring) makes a paragraph. The
// engine ends its typing action at a paragraph end, so a long text it shortens ("Typing: “abcdefgh...xyz”")
// hides none; a replacement's text it shortens might.
bool makes_no_paragraph(const Action& a) { return a.comment.find('\r') == std::string::npos; }

bool inserted(const Action& a) { return a.comment.starts_with("Typing: ") && makes_no_paragraph(a); }

bool typed(const Action& a) {
    const bool replaced = a.comment.starts_with("Replace: ") && a.comment.find("...") == std::string::npos;
    return inserted(a) || ((replaced || a.comment.starts_with("Delete \u201c")) && makes_no_paragraph(a));
}

}  // namespace

Typed typed_since(std::string_view before, std::string_view now) {
    auto old_actions = actions_of(before);
    auto new_actions = actions_of(now);
    if (!old_actions || !new_actions) return Typed::Other;
    const std::vector<Action>& was = *old_actions;
    const std::vector<Action>& is = *new_actions;
    // The actions before `added` are new; the one there may be `was`'s newest with more typing.
    auto kind = [&](std::size_t added) {
        for (std::size_t i = 0; i < added; ++i)
            if (!inserted(is[i])) return Typed::Edited;
        if (added < is.size() && !was.empty() && is[added] != was.front() && !inserted(is[added]))
            return Typed::Edited;
        return Typed::Inserted;
    };
    if (was.empty()) return std::all_of(is.begin(), is.end(), typed) ? kind(is.size()) : Typed::Other;
    // `was`'s newest action at `at`, the older ones after it as they were (the oldest may have dropped off a
    // full list), everything before it typing.
    for (std::size_t at = 0; at < is.size(); ++at) {
        if (at > 0 && !typed(is[at - 1])) return Typed::Other;
        if (is[at] != was.front() && !(typed(is[at]) && typed(was.front()))) continue;
        const std::size_t older = is.size() - at - 1;
        const bool dropped = older < was.size() - 1 && is.size() >= was.size();
        if ((older == was.size() - 1 || dropped) &&
            std::equal(is.begin() + static_cast<std::ptrdiff_t>(at) + 1, is.end(), was.begin() + 1))
            return kind(at);
    }
    return Typed::Other;
}

}  // namespace vorn_lok::worker
