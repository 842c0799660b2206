#include "vorn-lok/worker/pushed_counts.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

namespace vorn_lok::worker {

namespace {

constexpr std::string_view kSelected = "Selected: ";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A number at the front of `text`, its digit groups joined by one separator (",", ".", "'", a space, a
// no-break or narrow no-break space), as the engine's locale writes it; the text after it is left.
std::optional<std::uint64_t> take_number(std::string_view& text) {
    static constexpr std::string_view kSeparators[] = {",", ".", "'", " ", "\u00a0", "\u202f"};
    std::uint64_t n = 0;
    std::size_t at = 0;
    bool any = false;
    while (at < text.size()) {
        if (is_digit(text[at])) {
            n = n * 10 + static_cast<std::uint64_t>(text[at] - '0');
            any = true;
            ++at;
            continue;
        }
        // A separator counts only between a digit and the next three digits.
        bool grouped = false;
        for (std::string_view sep : kSeparators) {
            std::string_view rest = text.substr(at);
            if (any && rest.starts_with(sep) && rest.size() >= sep.size() + 3 && is_digit(rest[sep.size()]) &&
                is_digit(rest[sep.size() + 1]) && is_digit(rest[sep.size() + 2])) {
                at += sep.size();
                grouped = true;
                break;
            }
        }
        if (!grouped) break;
    }
    if (!any) return std::nullopt;
    text.remove_prefix(at);
    return n;
}

// `text` opens with the noun, in its singular or plural form; the noun is taken.
bool take_noun(std::string_view& text, std::string_view singular) {
    if (!text.starts_with(' ') || !text.substr(1).starts_with(singular)) return false;
    text.remove_prefix(1 + singular.size());
    if (text.starts_with('s')) text.remove_prefix(1);
    return true;
}

}  // namespace

std::string counts_json(const PushedCount& document, const PushedCount& selection) {
    nlohmann::ordered_json out;
    out["document"] = {{"words", document.words}, {"characters", document.characters}};
    out["selection"] = {{"words", selection.words}, {"characters", selection.characters}};
    return out.dump();
}

vorn::Result<PushedCount> read_pushed_count(std::string_view state) {
    auto bad = [&] {
        return vorn::fail(vorn::ErrorKind::InvalidData, fmt::format("not a word count: {}", state));
    };
    PushedCount out;
    std::string_view text = state;
    if (text.starts_with(kSelected)) {
        out.selected = true;
        text.remove_prefix(kSelected.size());
    }
    auto words = take_number(text);
    if (!words || !take_noun(text, "word") || !text.starts_with(", ")) return bad();
    text.remove_prefix(2);
    auto characters = take_number(text);
    if (!characters || !take_noun(text, "character") || !text.empty()) return bad();
    out.words = *words;
    out.characters = *characters;
    return out;
}

vorn::Result<std::string> pushed_statistics(std::string_view last, std::optional<std::string_view> document) {
    auto now = read_pushed_count(last);
    if (!now) return vorn::fail(now.error());
    PushedCount whole = *now;
    PushedCount selection;
    if (now->selected) {
        if (!document)
            return vorn::fail(vorn::ErrorKind::Other, "the kernel has counted only the selection so far");
        auto counted = read_pushed_count(*document);
        if (!counted) return vorn::fail(counted.error());
        whole = *counted;
        selection = *now;
    }
    return counts_json(whole, selection);
}

}  // namespace vorn_lok::worker
