#include "vorn-lok/worker/reads.hpp"

#include <fmt/format.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/events/parse.hpp"
#include "vorn-lok/events/store.hpp"
#include "vorn-lok/worker/flat_text.hpp"
#include "vorn-lok/worker/outline.hpp"
#include "vorn-lok/worker/process.hpp"
#include "vorn-lok/worker/pushed_counts.hpp"
#include "vorn-lok/worker/reads_view.hpp"
#include "vorn-lok/worker/revisions.hpp"
#include "vorn-lok/worker/typed_edits.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::worker {

namespace fs = std::filesystem;
namespace log = vorn_platform::logging;
using Json = nlohmann::ordered_json;

namespace {

constexpr std::array<std::string_view, 3> kOwnReads = {".uno:WordCount", ".uno:Outline", ".uno:Formula"};

// A copy of the document in the profile's tmp folder, removed when read ("lu" names are teardown's to
// remove if the worker ends first). The engine stores a copy without moving the document to it or
// clearing its modified flag.
vorn::Result<std::string> copy_of(const ffi::Document& doc, std::string_view format,
                                  std::string_view options) {
    auto profile = profile_folder();
    if (!profile) return vorn::fail(vorn::ErrorKind::Other, "the worker has no profile folder");
    fs::path tmp = *profile / "tmp";
    std::error_code ec;
    fs::create_directories(tmp, ec);
    std::string path = (tmp / fmt::format("luXXXXXX.{}", format)).string();
    int fd = ::mkstemps(path.data(), static_cast<int>(format.size() + 1));
    if (fd < 0) return vorn::fail_errno(errno, fmt::format("cannot write a snapshot into {}", tmp.string()));
    ::close(fd);
    auto saved = ffi::save_as(doc, vorn_ipc::file_url(path), format, options);
    std::string bytes;
    if (saved) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream read;
        read << in.rdbuf();
        bytes = std::move(read).str();
    }
    fs::remove(path, ec);
    if (!saved) return vorn::fail(saved.error());
    return bytes;
}

// A flat ODF copy: the text and its headings.
vorn::Result<std::string> snapshot(const ffi::Document& doc) { return copy_of(doc, "fodt", ""); }

// The body's plain text, a tenth of a flat copy's cost: it tells whether the body's text moved.
// Asked for with "\r" ending paragraphs, so a line break inside one ("\n") stays apart from a paragraph end.
vorn::Result<std::string> plain_copy(const ffi::Document& doc) {
    auto plain = copy_of(doc, "txt", "UTF8,CR");
    if (plain && plain->starts_with("\xEF\xBB\xBF")) plain->erase(0, 3);  // the byte-order mark
    return plain;
}

// The undo and redo lists: a change of the document that the plain text does not show (a bookmark, a
// format) adds a step.
struct History {
    std::string undo;
    std::string redo;
    bool operator==(const History&) const = default;
};

History history(const ffi::Document& doc) {
    return {ffi::command_values(doc, ".uno:Undo").value_or(""),
            ffi::command_values(doc, ".uno:Redo").value_or("")};
}

vorn::Result<FlatText> read_snapshot(std::uint64_t id, const ffi::Document& doc) {
    const auto start = std::chrono::steady_clock::now();
    auto xml = snapshot(doc);
    if (!xml) return vorn::fail(xml.error());
    auto text = read_flat_text(*xml);
    log::info(kReadsTarget, "lok-worker: document {} copied flat for its reads in {} ms", id,
              std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                  .count());
    return text;
}

// What the reads found of one state of a document.
struct Kept {
    std::uint64_t text_revision = 0;
    std::uint64_t style_revision = 0;
    FlatText text;
    // Kept for a text whose paragraphs all lie in the body's flow, which the plain text shows whole, or
    // whose body's paragraphs are listed.
    std::optional<std::string> plain;
    // When the plain text's paragraphs are the copy's body paragraphs, one for one: for each heading the
    // number the plain text writes before its title ("" for none).
    std::optional<std::vector<std::string>> numbers;
    History history;
    // False once typing has changed the text after the copy: the counts it stores are those of before.
    bool counts_current = true;
    std::optional<std::vector<PlacedHeading>> headings;
};

// A plain paragraph as a heading's title reads: tabs and line breaks as spaces.
std::string as_title(std::string_view shown) {
    std::string out(shown);
    for (char& c : out)
        if (c == '\n' || c == '\t') c = ' ';
    return out;
}

std::optional<std::vector<std::string>> heading_numbers(const FlatText& text, std::string_view plain) {
    auto paragraphs = plain_paragraphs(plain);
    if (text.paragraphs.empty() || paragraphs.size() != text.paragraphs.size()) return std::nullopt;
    std::vector<std::string> numbers(text.headings.size());
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        if (!text.paragraphs[i]) continue;
        std::string shown = as_title(paragraphs[i]);
        const std::string& title = text.headings[*text.paragraphs[i]].text;
        if (!shown.ends_with(title)) return std::nullopt;
        numbers[*text.paragraphs[i]] = shown.substr(0, shown.size() - title.size());
    }
    return numbers;
}

// The kept headings after the edits since, when those were typing that left every paragraph where it was
// with its style and level: typing gives no paragraph a style or a level, and nothing that only types makes
// a paragraph, so while their number stands none was joined either. A heading's text that changed is its
// plain paragraph's after its number, when nothing but typing went in; a deletion may leave text the plain
// text shows but the heading does not (a deletion the document tracks).
std::optional<std::vector<FlatHeading>> typed_headings(const Kept& k, std::uint64_t style_revision,
                                                       std::string_view plain, const History& now) {
    if (!k.plain || !k.numbers || style_revision != k.style_revision) return std::nullopt;
    const Typed typed = typed_since(k.history.undo, now.undo);
    if (typed == Typed::Other) return std::nullopt;
    auto before = plain_paragraphs(*k.plain);
    auto after = plain_paragraphs(plain);
    if (before.size() != after.size()) return std::nullopt;
    std::vector<FlatHeading> headings = k.text.headings;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (!k.text.paragraphs[i] || before[i] == after[i]) continue;
        if (typed != Typed::Inserted) return std::nullopt;
        std::string shown = as_title(after[i]);
        const std::string& number = (*k.numbers)[*k.text.paragraphs[i]];
        if (!shown.starts_with(number)) return std::nullopt;
        headings[*k.text.paragraphs[i]].text = shown.substr(number.size());
    }
    return headings;
}

// The document's kept reads while it stands, from a fresh snapshot when it has changed: a snapshot of a
// long document takes far longer than the status bar may wait. It stands while the text revision does
// (nothing but cursor keys came); after a key or a click that may have changed the text it still stands
// when the plain text and the undo and redo lists are the same. After typing that left the paragraphs as
// they were, its headings stand with the text typed into them, to be placed again, but not the counts the
// copy stored.
std::map<std::uint64_t, Kept>& kept_map() {
    static std::map<std::uint64_t, Kept> kept;
    return kept;
}

enum class Need { Headings, Counts };

vorn::Result<Kept*> kept_reads(std::uint64_t id, const ffi::Document& doc, Need need) {
    auto& kept = kept_map();
    auto text_revision = text_revision_of(id);
    if (!text_revision) return vorn::fail(text_revision.error());
    auto style_revision = style_revision_of(id);
    if (!style_revision) return vorn::fail(style_revision.error());
    auto it = kept.find(id);
    const bool counts_old = need == Need::Counts && it != kept.end() && !it->second.counts_current;
    if (it != kept.end() && it->second.text_revision == *text_revision && !counts_old) return &it->second;
    const auto start = std::chrono::steady_clock::now();
    History now = history(doc);
    std::optional<std::string> plain;
    if (it != kept.end() && it->second.plain) {
        Kept& k = it->second;
        if (auto copied = plain_copy(doc)) plain = std::move(*copied);
        if (plain && k.text.all_in_body && k.history == now && plain == k.plain && !counts_old) {
            k.text_revision = *text_revision;
            k.style_revision = *style_revision;
            return &k;
        }
        auto headings =
            plain && need == Need::Headings ? typed_headings(k, *style_revision, *plain, now) : std::nullopt;
        if (headings) {
            k.text_revision = *text_revision;
            k.text.headings = std::move(*headings);
            k.plain = std::move(plain);
            k.history = std::move(now);
            k.counts_current = false;
            k.headings.reset();
            log::info(kReadsTarget, "lok-worker: document {} typed into, read without a copy in {} ms", id,
                      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                            start)
                          .count());
            return &k;
        }
    }
    auto text = read_snapshot(id, doc);
    if (!text) return vorn::fail(text.error());
    Kept& k = kept[id];
    k = Kept{};
    k.text_revision = *text_revision;
    k.style_revision = *style_revision;
    k.history = std::move(now);
    const bool plain_kept = text->all_in_body || !text->paragraphs.empty();
    if (plain_kept && !plain)
        if (auto copied = plain_copy(doc)) plain = std::move(*copied);
    if (plain_kept && plain) {
        k.numbers = heading_numbers(*text, *plain);
        k.plain = std::move(plain);
    }
    k.text = std::move(*text);
    return &k;
}

struct PushedCounts {
    std::optional<std::string> last;      // the last ".uno:StateWordCount"
    std::optional<std::string> document;  // the last of the whole document
};

PushedCounts pushed_counts(std::uint64_t id) {
    PushedCounts pushed;
    events::event_store().with_entry(id, [&](events::DocEntry& e) {
        if (auto it = e.command_states.find(".uno:StateWordCount"); it != e.command_states.end())
            pushed.last = it->second;
        pushed.document = e.document_word_count;
    });
    return pushed;
}

// The counts when the engine has pushed all of them.
std::optional<vorn::Result<std::string>> pushed_word_count(const PushedCounts& pushed) {
    const auto& [last, document] = pushed;
    if (last && (document || !last->starts_with("Selected: "))) return pushed_statistics(*last, document);
    return std::nullopt;
}

// The engine's own counts, as its status bar shows them. It pushes its first count of the document a while
// after the load, or, when that count was done before the view listened, not before the next edit: until
// then the counts are the ones its snapshot stores, which are the same. Nothing waits for the push, since
// every request behind this one (the tiles of the page being opened) would wait too.
vorn::Result<std::string> own_word_count(std::uint64_t id, const ffi::Document& doc) {
    const PushedCounts pushed = pushed_counts(id);
    if (auto answer = pushed_word_count(pushed)) return std::move(*answer);
    auto kept = kept_reads(id, doc, Need::Counts);
    if (!kept) return vorn::fail(kept.error());
    const std::optional<StoredCount>& stored = (*kept)->text.counts;
    if (!stored) return vorn::fail(vorn::ErrorKind::Other, "the kernel has counted nothing so far");
    PushedCount selection;
    if (pushed.last) {
        auto counted = read_pushed_count(*pushed.last);
        if (!counted) return vorn::fail(counted.error());
        selection = *counted;
    }
    return counts_json({.words = stored->words, .characters = stored->characters}, selection);
}

std::optional<TwipRect> user_cursor(std::uint64_t id) {
    std::optional<TwipRect> cursor;
    events::event_store().with_entry(id, [&](events::DocEntry& e) { cursor = e.state.cursor; });
    return cursor;
}

// Whether the document has no headings and has had none since its kept reads: they found none and no way
// for typing to make one, and every edit since was typing. A long document's copy takes about a second,
// which the next key would wait for.
bool still_without_headings(std::uint64_t id) {
    auto& kept = kept_map();
    auto it = kept.find(id);
    if (it == kept.end() || !it->second.text.typing_makes_no_heading) return false;
    auto style_revision = style_revision_of(id);
    return style_revision && *style_revision == it->second.style_revision;
}

vorn::Result<std::string> own_outline(std::uint64_t id, const ffi::Document& doc) {
    auto kept = kept_reads(id, doc, Need::Headings);
    if (!kept) return vorn::fail(kept.error());
    Kept& k = **kept;
    // Nothing to place opens no reads view: opening one took 80-150 ms, ahead of a fresh load's first tiles.
    if (!k.headings && k.text.headings.empty()) k.headings.emplace();
    if (!k.headings) {
        const auto start = std::chrono::steady_clock::now();
        k.headings =
            with_reads_view(id, doc, [&](ReadsView& view) { return place_headings(k.text.headings, view); });
        log::info(
            kReadsTarget, "lok-worker: document {} placed {} headings in {} ms", id, k.headings->size(),
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count());
    }
    return outline_json(*k.headings, user_cursor(id));
}

// The engine's bookmark names when they were placed, at a text revision, and their places.
struct PlacedMarks {
    std::uint64_t text_revision = 0;
    std::vector<std::string> names;
    std::vector<std::optional<TwipRect>> places;
};

std::map<std::uint64_t, PlacedMarks>& marks_map() {
    static std::map<std::uint64_t, PlacedMarks> marks;
    return marks;
}

// The engine's bookmark list, each entry with the cursor's place at its bookmark where a jump there answers:
// the engine lists names only. A list without entries is its answer as it stands, with no reads view. The
// places stand while the text revision does; placing them again takes a jump each, no copy.
vorn::Result<std::string> placed_bookmarks(std::uint64_t id, const ffi::Document& doc, const Settle& settle) {
    auto values = ffi::command_values(doc, ".uno:Bookmarks");
    if (!values) return values;
    Json answer = Json::parse(*values, nullptr, false);
    if (answer.is_discarded() || !answer.contains("bookmarks") || !answer["bookmarks"].is_array() ||
        answer["bookmarks"].empty())
        return values;
    std::vector<std::string> names;
    for (const Json& entry : answer["bookmarks"]) {
        // An entry the reader refuses is the reader's to report; one with a place is the engine's own.
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() ||
            entry.contains("rect"))
            return values;
        names.push_back(entry["name"].get<std::string>());
    }
    if (auto settled = settle(); !settled) return vorn::fail(settled.error());
    auto text_revision = text_revision_of(id);
    if (!text_revision) return vorn::fail(text_revision.error());
    auto [it, fresh] = marks_map().try_emplace(id);
    PlacedMarks& marks = it->second;
    if (fresh || marks.text_revision != *text_revision || marks.names != names) {
        marks.text_revision = *text_revision;
        marks.names = names;
        marks.places = with_reads_view(id, doc, [&](ReadsView& view) {
            std::vector<std::optional<TwipRect>> places;
            for (const std::string& name : names) places.push_back(view.jump_to_mark(name));
            return places;
        });
    }
    for (std::size_t i = 0; i < names.size(); ++i)
        if (marks.places[i]) answer["bookmarks"][i]["rect"] = rect_text(*marks.places[i]);
    return answer.dump();
}

// An own read's answer that needs neither the engine nor the input laid out: the outline of a document
// that still has no headings, the counts the engine pushed.
std::optional<vorn::Result<std::string>> answer_as_it_stands(std::uint64_t id, std::string_view query) {
    if (query == ".uno:Outline")
        return still_without_headings(id) ? std::optional(outline_json({}, user_cursor(id))) : std::nullopt;
    if (query == ".uno:WordCount") return pushed_word_count(pushed_counts(id));
    return std::nullopt;
}

vorn::Result<std::string> own_read(std::uint64_t id, const ffi::Document& doc, std::string_view query) {
    if (query == ".uno:WordCount") return own_word_count(id, doc);
    if (query == ".uno:Outline") return own_outline(id, doc);
    // 25.2 answers no ".uno:Formula", and the engine as installed (Writer without the formula module) drops
    // a formula object on load and inserts none: no formula is ever under the cursor.
    return std::string(R"({"formula":null})");
}

}  // namespace

void forget_reads(std::uint64_t id) {
    kept_map().erase(id);
    marks_map().erase(id);
}

bool has_own_read(std::string_view query) {
    return std::find(kOwnReads.begin(), kOwnReads.end(), query) != kOwnReads.end();
}

vorn::Result<std::string> read_values(std::uint64_t id, const ffi::Document& doc, std::string_view query,
                                      const Settle& settle) {
    if (query == ".uno:Bookmarks") return placed_bookmarks(id, doc, settle);
    // Whether the engine answers the query; one engine build serves the whole worker.
    static std::map<std::string, bool, std::less<>> engine_answers;
    auto known = engine_answers.find(query);
    if (known != engine_answers.end() && !known->second)
        if (auto answer = answer_as_it_stands(id, query)) return std::move(*answer);
    if (auto settled = settle(); !settled) return vorn::fail(settled.error());
    if (!has_own_read(query)) return ffi::command_values(doc, query);
    if (known == engine_answers.end() || known->second) {
        auto values = ffi::command_values(doc, query);
        if (known == engine_answers.end()) {
            bool answered = values.has_value();
            engine_answers.emplace(std::string(query), answered);
            log::info(kReadsTarget, "lok-worker: {} served by {}", query,
                      answered ? "the kernel" : "the worker");
        }
        if (values || engine_answers.find(query)->second) return values;
    }
    return own_read(id, doc, query);
}

}  // namespace vorn_lok::worker
