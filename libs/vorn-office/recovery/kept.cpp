/*
 * Turns recovery entries into compact JSON and back, checking what it reads before an entry is
 * handed on. IndexReader receives the parser's events one by one and fills the current entry,
 * tracking its place by depth, by the member whose value is due and by how deep it is inside a
 * skipped value. Any fault there rejects the whole index. Entries that parse then go through
 * kept_fault and a check of the file path in read_index, where an unsound entry costs only itself
 * and a bad path only the entry's file.
 */
#include "vorn-office/recovery/kept.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "vorn-ipc/utf8.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_office::recover {

namespace {
constexpr std::string_view kKeptTarget = "vorn_office::recover";
constexpr std::array<std::string_view, 6> kFormats = {"odt", "docx", "doc", "rtf", "txt", "fodt"};

// Empty text does not count as digits, so slots such as "-3" and "4242-" are refused.
bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The members of an entry's "file", and the ones it must have.
constexpr std::array<std::string_view, 7> kFileMembers = {"path",  "device", "inode", "seconds",
                                                          "nanos", "size",   "mode"};
constexpr std::array<std::string_view, 4> kFileRequired = {"path", "seconds", "nanos", "size"};

// Reads the array of entries as the parser walks it, so that a member given twice is seen (a DOM keeps the
// last one) and members outside the known ones are skipped whatever they hold.
class IndexReader final : public nlohmann::json_sax<nlohmann::json> {
  public:
    struct Read {
        Kept entry;
        std::string file_path;  // as the index gave it; checked after the parse
    };
    std::vector<Read> entries;
    std::string fault;

    bool null() override { return scalar("null"); }
    bool boolean(bool value) override {
        if (skipping()) return true;
        if (!in_member()) return wrong("a boolean");
        // No member of "file" takes a boolean, so a known one is a fault and an unknown one is
        // passed over.
        if (depth_ == 3) return known_file_member() ? wrong("a boolean") : next_member();
        if (member_ == "sealed")
            current_.entry.sealed = value;
        else if (member_ == "held")
            current_.entry.held = value;
        else if (known(member_))
            return wrong("a boolean");
        return next_member();
    }
    // The parser reports integers without a minus sign through number_unsigned, so a "seconds" of
    // 5 is handled there and one of -5 here.
    bool number_integer(number_integer_t value) override {
        // Only a time before 1970 is negative.
        if (depth_ == 3 && !skipping() && member_ == "seconds") {
            disk_.modified_seconds = value;
            return next_member();
        }
        return scalar("a number");
    }
    bool number_unsigned(number_unsigned_t value) override {
        // Numbers belong only to known members of "file"; scalar passes over those in unknown or
        // skipped members and refuses the rest.
        if (depth_ != 3 || skipping() || !in_member() || !known_file_member()) return scalar("a number");
        if (member_ == "device") {
            device_ = value;
        } else if (member_ == "inode") {
            inode_ = value;
        } else if (member_ == "seconds") {
            // The stamp holds signed seconds, so a value of 2^63 or more would not survive the
            // cast below.
            if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return wrong("a number out of range");
            disk_.modified_seconds = static_cast<std::int64_t>(value);
        } else if (member_ == "nanos") {
            // A fraction of one second: 999,999,999 is the highest value accepted.
            if (value >= 1'000'000'000) return wrong("a number out of range");
            disk_.modified_nanos = static_cast<std::uint32_t>(value);
        } else if (member_ == "size") {
            disk_.size = value;
        } else if (member_ == "mode") {
            // The limit is octal: the nine permission bits plus set-user-ID, set-group-ID and
            // sticky, 4095 in decimal.
            if (value > 07777) return wrong("a number out of range");
            disk_.mode = static_cast<std::uint32_t>(value);
        } else {
            // Of the known members only "path" gets here, and it takes a string.
            return wrong("a number");
        }
        return next_member();
    }
    // A known member is refused even when the value is whole, such as 1e3. Integers too large for
    // 64 bits also arrive here, because the parser falls back to a float for them.
    bool number_float(number_float_t, const string_t&) override { return scalar("a number"); }
    bool binary(binary_t&) override { return scalar("binary data"); }
    bool string(string_t& value) override {
        if (skipping()) return true;
        if (!in_member()) return wrong("a string");
        if (depth_ == 3) {
            if (member_ == "path")
                current_.file_path = value;
            else if (known_file_member())
                return wrong("a string");
            return next_member();
        }
        if (member_ == "slot")
            current_.entry.slot = value;
        else if (member_ == "name")
            current_.entry.name = value;
        else if (member_ == "format")
            current_.entry.format = value;
        else if (known(member_))
            return wrong("a string");
        return next_member();
    }
    bool start_object(std::size_t) override {
        // Objects inside an unknown member are only counted. For "x":{"a":[1]} skip_ goes 1, 2, 1,
        // 0, and at 0 the reader is back in the entry.
        if (skipping() || in_unknown_member()) return nest();
        if (depth_ == 2 && member_ == "file") {
            depth_ = 3;
            // Empty until the first key of "file" arrives, so that in_member does not take "file"
            // itself for a member still waiting for its value.
            member_.clear();
            file_seen_.clear();
            // The stamp and the two ids are shared by all entries; without the reset a "file"
            // lacking "mode" or "device" would take over those of an earlier entry.
            disk_ = {};
            device_.reset();
            inode_.reset();
            return true;
        }
        // Any other object has to be an entry directly inside the array, so one at the top level,
        // or as the value of "slot", is a fault.
        if (depth_ != 1) return wrong("an object");
        depth_ = 2;
        current_ = {};
        seen_.clear();
        return true;
    }
    bool key(string_t& key) override {
        if (skipping()) return true;
        // Two sets, so that a name used in the entry may appear again inside its "file" without
        // counting as a duplicate.
        auto& seen = depth_ == 3 ? file_seen_ : seen_;
        // Unknown members count here too: "x" given twice in one entry is a fault, while keys
        // inside a skipped value are not looked at.
        if (!seen.insert(key).second) return fail(fmt::format("duplicate field `{}`", key));
        member_ = key;
        return true;
    }
    bool end_object() override {
        if (skipping()) return unnest();
        if (depth_ == 3) {
            for (std::string_view required : kFileRequired)
                if (!file_seen_.contains(std::string(required)))
                    return fail(fmt::format("missing field `{}` in `file`", required));
            // One id without the other cannot identify a file, so half a pair is a fault rather
            // than being ignored.
            if (device_.has_value() != inode_.has_value())
                return fail("`device` and `inode` come together in `file`");
            if (device_) disk_.file_id = vorn_files::session::FileId{*device_, *inode_};
            // The path stays empty at this point; read_index fills it in once file_path has passed
            // its check.
            current_.entry.file = KeptFile{{}, disk_};
            depth_ = 2;
            member_.clear();
            return true;
        }
        // "held" and "file" are left out of this list because they may be missing: they then keep
        // their defaults, false and absent.
        for (std::string_view required : {"slot", "name", "format", "sealed"})
            if (!seen_.contains(std::string(required)))
                return fail(fmt::format("missing field `{}`", required));
        // The moved-from entry is not used again before start_object resets it for the next one.
        entries.push_back(std::move(current_));
        depth_ = 1;
        return true;
    }
    bool start_array(std::size_t) override {
        if (skipping() || in_unknown_member()) return nest();
        // Only the outermost value may be an array; one directly inside it fails with "expected an
        // entry object".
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
        return name == "slot" || name == "name" || name == "format" || name == "sealed" || name == "held" ||
               name == "file";
    }
    bool known_file_member() const {
        return std::find(kFileMembers.begin(), kFileMembers.end(), member_) != kFileMembers.end();
    }
    // A key sets member_ and the end of its value clears it, so a non-empty member_ means that a
    // value is due.
    bool in_member() const { return (depth_ == 2 || depth_ == 3) && !member_.empty(); }
    bool in_unknown_member() const {
        return in_member() && (depth_ == 3 ? !known_file_member() : !known(member_));
    }
    bool skipping() const { return skip_ > 0; }
    bool next_member() {
        member_.clear();
        return true;
    }
    bool nest() {
        ++skip_;
        return true;
    }
    bool unnest() {
        // Only the close that matches the first skipped bracket ends the member; inner ones just
        // lower the count.
        if (--skip_ == 0) member_.clear();
        return true;
    }
    // The common answer for a value that no known member takes here: ignored inside skipped or
    // unknown members, a fault elsewhere.
    bool scalar(std::string_view what) {
        if (skipping()) return true;
        if (in_unknown_member()) return next_member();
        return wrong(what);
    }
    // A string given for "size" reads "invalid type: a string for `size` in `file`"; without a
    // member due, the text says what was expected at this depth.
    bool wrong(std::string_view what) {
        if (in_member())
            return fail(
                fmt::format("invalid type: {} for `{}`{}", what, member_, depth_ == 3 ? " in `file`" : ""));
        return fail(fmt::format("invalid type: {}, expected {}", what,
                                depth_ == 0 ? "an array of entries" : "an entry object"));
    }
    // Returning false makes the parser stop, and the first text is the one kept for read_index to
    // report.
    bool fail(std::string text) {
        if (fault.empty()) fault = std::move(text);
        return false;
    }

    int depth_ = 0;  // 0 outside, 1 in the array, 2 in an entry, 3 in its "file"
    int skip_ = 0;   // nesting inside a skipped member's value
    std::string member_;
    std::set<std::string> seen_;
    std::set<std::string> file_seen_;
    Read current_;
    vorn_files::session::DiskStamp disk_;
    std::optional<std::uint64_t> device_;
    std::optional<std::uint64_t> inode_;
};
}  // namespace

bool known_format(std::string_view format) {
    return std::find(kFormats.begin(), kFormats.end(), format) != kFormats.end();
}

std::optional<std::string> kept_fault(const Kept& entry) {
    // Split at the first dash: "4242-3" passes, while "4-2-3" fails because "2-3" is not all
    // digits. Digits and one dash also leave no room for a path separator or "..".
    auto dash = entry.slot.find('-');
    if (entry.slot.size() > 64 || dash == std::string::npos || !all_digits(entry.slot.substr(0, dash)) ||
        !all_digits(entry.slot.substr(dash + 1)))
        return fmt::format("the slot {:?} is not of the form {{pid}}-{{tab}}", entry.slot);
    // The view is given its length of 2 so that NUL is among the characters searched for; from the
    // literal alone it would end at the "/".
    if (entry.name.empty() || entry.name == "." || entry.name == ".." ||
        entry.name.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
        return fmt::format("the name {:?} is no file name", entry.name);
    if (!known_format(entry.format)) return fmt::format("the format {:?} is not known", entry.format);
    return std::nullopt;
}

vorn::Result<std::string> index_bytes(const std::vector<Kept>& entries) {
    // The ordered variant writes members in the order they were added; the plain json type would
    // sort them by name.
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const Kept& e : entries) {
        nlohmann::ordered_json object = {
            {"slot", e.slot}, {"name", e.name}, {"format", e.format}, {"sealed", e.sealed}, {"held", e.held}};
        // Checked up front because dump throws on text that is not UTF-8: one such path would
        // otherwise cost the whole index, not just this entry's file.
        if (e.file && vorn_ipc::is_utf8(e.file->path.native())) {
            const auto& disk = e.file->disk;
            nlohmann::ordered_json file = {{"path", e.file->path.native()}};
            if (disk.file_id) {
                file["device"] = disk.file_id->device;
                file["inode"] = disk.file_id->inode;
            }
            file["seconds"] = disk.modified_seconds;
            file["nanos"] = disk.modified_nanos;
            file["size"] = disk.size;
            if (disk.mode) file["mode"] = *disk.mode;
            object["file"] = std::move(file);
        } else if (e.file) {
            vorn_platform::logging::warn(
                kKeptTarget, "recovery: slot {} keeps no file: its path is no UTF-8 text", e.slot);
        }
        array.push_back(std::move(object));
    }
    // Names are not checked beforehand, so a name that is not UTF-8 ends up here and no bytes are
    // returned for any entry.
    try {
        return array.dump();
    } catch (const nlohmann::json::exception& e) {
        return vorn::fail(vorn::ErrorKind::Other, e.what());
    }
}

vorn::Result<std::vector<Kept>> read_index(std::string_view bytes) {
    IndexReader reader;
    // The last argument makes the parse strict, so text after the closing bracket is an error
    // instead of being left unread.
    bool ok = nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &reader,
                                        nlohmann::json::input_format_t::json, true);
    // Entries completed before the fault are discarded as well.
    if (!ok) return vorn::fail(vorn::ErrorKind::InvalidData, reader.fault);
    std::vector<Kept> sound;
    for (auto& [entry, file_path] : reader.entries) {
        if (auto fault = kept_fault(entry)) {
            vorn_platform::logging::error(kKeptTarget, "recovery: an index entry is skipped: {}", *fault);
            continue;
        }
        if (entry.file) {
            std::filesystem::path path(file_path);
            if (path.is_absolute() && file_path.find('\0') == std::string::npos) {
                entry.file->path = std::move(path);
            } else {
                vorn_platform::logging::warn(kKeptTarget,
                                             "recovery: slot {} keeps no file: {:?} is no absolute path",
                                             entry.slot, file_path);
                // Only the link to the file is dropped; the entry stays, so its recovery points
                // can still be offered.
                entry.file.reset();
            }
        }
        sound.push_back(std::move(entry));
    }
    return sound;
}

}  // namespace vorn_office::recover
