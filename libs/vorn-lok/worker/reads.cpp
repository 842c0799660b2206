#include "vorn-lok/worker/reads.hpp"

#include <fmt/format.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/worker/flat_text.hpp"
#include "vorn-lok/worker/process.hpp"
#include "vorn-lok/worker/revisions.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::worker {

namespace fs = std::filesystem;
namespace log = vorn_platform::logging;
using Json = nlohmann::ordered_json;

namespace {

constexpr std::string_view kTarget = "vorn_lok::worker::reads";

constexpr std::array<std::string_view, 3> kOwnReads = {".uno:WordCount", ".uno:Bookmarks", ".uno:Formula"};

// A flat ODF copy of the document in the profile's tmp folder, removed when read ("lu" names are
// teardown's to remove if the worker ends first). The engine stores a copy without moving the document
// to it or clearing its modified flag.
vorn::Result<std::string> snapshot(const ffi::Document& doc) {
    auto profile = profile_folder();
    if (!profile) return vorn::fail(vorn::ErrorKind::Other, "the worker has no profile folder");
    fs::path tmp = *profile / "tmp";
    std::error_code ec;
    fs::create_directories(tmp, ec);
    std::string path = (tmp / "luXXXXXX.fodt").string();
    int fd = ::mkstemps(path.data(), 5);
    if (fd < 0) return vorn::fail_errno(errno, fmt::format("cannot write a snapshot into {}", tmp.string()));
    ::close(fd);
    auto saved = ffi::save_as(doc, vorn_ipc::file_url(path), "fodt", "");
    std::string xml;
    if (saved) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        xml = std::move(bytes).str();
    }
    fs::remove(path, ec);
    if (!saved) return vorn::fail(saved.error());
    return xml;
}

vorn::Result<FlatText> read_snapshot(const ffi::Document& doc) {
    auto xml = snapshot(doc);
    if (!xml) return vorn::fail(xml.error());
    return read_flat_text(*xml);
}

vorn::Result<TextCounts> count_document(const ffi::Document& doc) {
    auto text = read_snapshot(doc);
    if (!text) return vorn::fail(text.error());
    TextCounts counts{0, text->citation_characters};
    for (const std::string& paragraph : text->paragraphs) counts += count_paragraph(paragraph);
    return counts;
}

// The document's counts, kept while its revision stands: every request that can change the text raises
// it, and a snapshot of a long document takes far longer than the status bar may wait.
vorn::Result<TextCounts> document_counts(std::uint64_t id, const ffi::Document& doc) {
    struct Kept {
        std::uint64_t revision = 0;
        TextCounts counts;
    };
    static std::map<std::uint64_t, Kept> kept;
    auto revision = revision_of(id);
    if (!revision) return count_document(doc);
    if (auto it = kept.find(id); it != kept.end() && it->second.revision == *revision)
        return it->second.counts;
    auto counts = count_document(doc);
    if (counts) kept[id] = {*revision, *counts};
    return counts;
}

vorn::Result<std::string> own_word_count(std::uint64_t id, const ffi::Document& doc) {
    auto counted = document_counts(id, doc);
    if (!counted) return vorn::fail(counted.error());
    const TextCounts& document = *counted;
    if (ffi::selection_type(doc) == 0) return statistics_json(document, {});
    auto selected = ffi::text_selection(doc);
    if (!selected) return vorn::fail(selected.error());
    return statistics_json(document, count_paragraphs(*selected));
}

// The bookmarks by name, in document order. Their rectangles are left out: 7.4 offers no way to place a
// bookmark without moving the user's cursor to it.
vorn::Result<std::string> own_bookmarks(const ffi::Document& doc) {
    auto text = read_snapshot(doc);
    if (!text) return vorn::fail(text.error());
    Json list = Json::array();
    for (const std::string& name : text->bookmarks) list.push_back({{"name", name}});
    return Json{{"bookmarks", std::move(list)}}.dump();
}

vorn::Result<std::string> own_read(std::uint64_t id, const ffi::Document& doc, std::string_view query) {
    if (query == ".uno:WordCount") return own_word_count(id, doc);
    if (query == ".uno:Bookmarks") return own_bookmarks(doc);
    // No read of the formula under the cursor exists on this engine: the formula dialog inserts a new one.
    return std::string(R"({"formula":null})");
}

}  // namespace

bool has_own_read(std::string_view query) {
    return std::find(kOwnReads.begin(), kOwnReads.end(), query) != kOwnReads.end();
}

std::string statistics_json(const TextCounts& document, const TextCounts& selection) {
    Json out;
    out["document"] = {{"words", document.words}, {"characters", document.characters}};
    out["selection"] = {{"words", selection.words}, {"characters", selection.characters}};
    return out.dump();
}

vorn::Result<std::string> read_values(std::uint64_t id, const ffi::Document& doc, std::string_view query) {
    if (!has_own_read(query)) return ffi::command_values(doc, query);
    // Whether the engine answers the query; one engine build serves the whole worker.
    static std::map<std::string, bool, std::less<>> engine_answers;
    auto known = engine_answers.find(query);
    if (known == engine_answers.end() || known->second) {
        auto values = ffi::command_values(doc, query);
        if (known == engine_answers.end()) {
            bool answered = values.has_value();
            engine_answers.emplace(std::string(query), answered);
            log::info(kTarget, "lok-worker: {} served by {}", query, answered ? "the kernel" : "the worker");
        }
        if (values || engine_answers.find(query)->second) return values;
    }
    return own_read(id, doc, query);
}

}  // namespace vorn_lok::worker
