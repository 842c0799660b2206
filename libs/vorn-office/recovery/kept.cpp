#include "vorn-office/recovery/kept.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <set>

#include "vorn-platform/logging/logging.hpp"

namespace vorn_office::recover {

namespace {
constexpr std::string_view kKeptTarget = "vorn_office::recover";
constexpr std::array<std::string_view, 6> kFormats = {"odt", "docx", "doc", "rtf", "txt", "fodt"};

bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads the array of entries as the parser walks it, so that a member given twice is seen (a DOM keeps the
// last one) and members outside the five are skipped whatever they hold.
class IndexReader final : public nlohmann::json_sax<nlohmann::json> {
  public:
    std::vector<Kept> entries;
    std::string fault;

    bool null() override { return scalar("null"); }
    bool boolean(bool value) override {
        if (skipping()) return true;
        if (!in_member()) return wrong("a boolean");
        if (member_ == "sealed")
            current_.sealed = value;
        else if (member_ == "held")
            current_.held = value;
        else if (known(member_))
            return wrong("a boolean");
        member_.clear();
        return true;
    }
    bool number_integer(number_integer_t) override { return scalar("a number"); }
    bool number_unsigned(number_unsigned_t) override { return scalar("a number"); }
    bool number_float(number_float_t, const string_t&) override { return scalar("a number"); }
    bool binary(binary_t&) override { return scalar("binary data"); }
    bool string(string_t& value) override {
        if (skipping()) return true;
        if (!in_member()) return wrong("a string");
        if (member_ == "slot")
            current_.slot = value;
        else if (member_ == "name")
            current_.name = value;
        else if (member_ == "format")
            current_.format = value;
        else if (known(member_))
            return wrong("a string");
        member_.clear();
        return true;
    }
    bool start_object(std::size_t) override {
        if (skipping() || in_unknown_member()) return nest();
        if (depth_ != 1) return wrong("an object");
        depth_ = 2;
        current_ = {};
        seen_.clear();
        return true;
    }
    bool key(string_t& key) override {
        if (skipping()) return true;
        if (!seen_.insert(key).second) return fail(fmt::format("duplicate field `{}`", key));
        member_ = key;
        return true;
    }
    bool end_object() override {
        if (skipping()) return unnest();
        for (std::string_view required : {"slot", "name", "format", "sealed"})
            if (!seen_.contains(std::string(required)))
                return fail(fmt::format("missing field `{}`", required));
        entries.push_back(std::move(current_));
        depth_ = 1;
        return true;
    }
    bool start_array(std::size_t) override {
        if (skipping() || in_unknown_member()) return nest();
        if (depth_ != 0) return wrong("an array");
        depth_ = 1;
        return true;
    }
    bool end_array() override {
        if (skipping()) return unnest();
        depth_ = 0;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        return fail(e.what());
    }

  private:
    static bool known(std::string_view name) {
        return name == "slot" || name == "name" || name == "format" || name == "sealed" || name == "held";
    }
    bool in_member() const { return depth_ == 2 && !member_.empty(); }
    bool in_unknown_member() const { return in_member() && !known(member_); }
    bool skipping() const { return skip_ > 0; }
    bool nest() {
        ++skip_;
        return true;
    }
    bool unnest() {
        if (--skip_ == 0) member_.clear();
        return true;
    }
    bool scalar(std::string_view what) {
        if (skipping()) return true;
        if (in_unknown_member()) {
            member_.clear();
            return true;
        }
        return wrong(what);
    }
    bool wrong(std::string_view what) {
        if (in_member()) return fail(fmt::format("invalid type: {} for `{}`", what, member_));
        return fail(fmt::format("invalid type: {}, expected {}", what,
                                depth_ == 0 ? "an array of entries" : "an entry object"));
    }
    bool fail(std::string text) {
        if (fault.empty()) fault = std::move(text);
        return false;
    }

    int depth_ = 0;  // 0 outside, 1 in the array, 2 in an entry
    int skip_ = 0;   // nesting inside a skipped member's value
    std::string member_;
    std::set<std::string> seen_;
    Kept current_;
};
}  // namespace

bool known_format(std::string_view format) {
    return std::find(kFormats.begin(), kFormats.end(), format) != kFormats.end();
}

std::optional<std::string> kept_fault(const Kept& entry) {
    auto dash = entry.slot.find('-');
    if (entry.slot.size() > 64 || dash == std::string::npos || !all_digits(entry.slot.substr(0, dash)) ||
        !all_digits(entry.slot.substr(dash + 1)))
        return fmt::format("the slot {:?} is not of the form {{pid}}-{{tab}}", entry.slot);
    if (entry.name.empty() || entry.name == "." || entry.name == ".." ||
        entry.name.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
        return fmt::format("the name {:?} is no file name", entry.name);
    if (!known_format(entry.format)) return fmt::format("the format {:?} is not known", entry.format);
    return std::nullopt;
}

vorn::Result<std::string> index_bytes(const std::vector<Kept>& entries) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const Kept& e : entries)
        array.push_back({{"slot", e.slot},
                         {"name", e.name},
                         {"format", e.format},
                         {"sealed", e.sealed},
                         {"held", e.held}});
    try {
        return array.dump();
    } catch (const nlohmann::json::exception& e) {
        return vorn::fail(vorn::ErrorKind::Other, e.what());
    }
}

vorn::Result<std::vector<Kept>> read_index(std::string_view bytes) {
    IndexReader reader;
    bool ok = nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &reader,
                                        nlohmann::json::input_format_t::json, true);
    if (!ok) return vorn::fail(vorn::ErrorKind::InvalidData, reader.fault);
    std::vector<Kept> sound;
    for (Kept& entry : reader.entries) {
        if (auto fault = kept_fault(entry)) {
            vorn_platform::logging::error(kKeptTarget, "recovery: an index entry is skipped: {}", *fault);
            continue;
        }
        sound.push_back(std::move(entry));
    }
    return sound;
}

}  // namespace vorn_office::recover
