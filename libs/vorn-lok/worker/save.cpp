/*
 * Answers the requests that write a document out (save as, PDF, delimited text) and the one that
 * opens delimited text as a sheet. Each handler decodes and checks its payload first, so a bad
 * request fails before a document is touched. The three writers then take the document by id,
 * settle its pending input, call the engine's save with an option string built here, and answer
 * with empty bytes. Opening goes the other way: it loads a new document, checks its kind and
 * answers with its id and type.
 */
#include "vorn-lok/worker/save.hpp"

#include <fmt/format.h>

#include <array>
#include <nlohmann/json.hpp>

#include "vorn-ipc/payload.hpp"
#include "vorn-lok/client/frames.hpp"
#include "vorn-lok/worker/delimited.hpp"
#include "vorn-lok/worker/docs.hpp"
#include "vorn-lok/worker/handlers.hpp"
#include "vorn-lok/worker/named.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace vorn_lok::worker {

namespace log = vorn_platform::logging;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Unicode scalar values only: the surrogates 0xd800 to 0xdfff are not characters by themselves,
// and nothing lies above 0x10ffff.
bool is_scalar(std::uint64_t c) { return c <= 0x10ffff && (c < 0xd800 || c > 0xdfff); }

// The value is passed as text whatever the type says, so a number goes out as "3" and a boolean as
// "true", both in quotes.
nlohmann::json typed(std::string_view type, std::string value) {
    return {{"type", type}, {"value", std::move(value)}};
}

std::string_view truth(bool value) { return value ? "true" : "false"; }

vorn::Result<std::uint64_t> read_number(vorn_ipc::PayloadReader& r) { return r.get_u64(); }

}  // namespace

std::string pdf_options(std::uint64_t first_page, std::uint64_t last_page, bool comments_in_margin,
                        bool tracked_changes, std::uint64_t handouts) {
    nlohmann::json options = nlohmann::json::object();  // keys in ascending order
    if (handouts != 0) options["ExportHandouts"] = typed("long", std::to_string(handouts));
    options["ExportNotes"] = typed("boolean", std::string(truth(comments_in_margin)));
    options["ExportNotesInMargin"] = typed("boolean", "false");
    options["ExportTrackedChanges"] = typed("boolean", std::string(truth(tracked_changes)));
    // Page 0 stands for no range: the key is left out and `last_page` is not looked at. Pages 2 to
    // 5 give "2-5".
    if (first_page != 0) options["PageRange"] = typed("string", fmt::format("{}-{}", first_page, last_page));
    return options.dump();
}

// The separator goes in as its decimal code, because a comma written as itself would split the
// option list. A comma gives "44,34,76,..." and a tab "9,34,76,...".
std::string text_export_options(std::uint32_t separator) {
    // The engine fails the whole export when the sheet piece (the twelfth) is there;
    // without it, and without the three after it that only repeat the defaults, it writes the current sheet.
    return fmt::format("{},34,76,1,1/1,1033,false,false,true,false,false", separator);
}

// Makes a separator readable in the log: characters that would break or hide in a line are
// escaped, the rest is written as UTF-8 between single quotes.
std::string quoted_char(char32_t c) {
    switch (c) {
        case '\t':
            return "'\\t'";
        case '\n':
            return "'\\n'";
        case '\r':
            return "'\\r'";
        case '\0':
            return "'\\0'";
        case '\'':
            return "'\\''";
        case '\\':
            return "'\\\\'";
        default:
            break;
    }
    if (c < 0x20 || c == 0x7f) return fmt::format("'\\u{{{:x}}}'", static_cast<std::uint32_t>(c));
    std::string utf8;
    auto cp = static_cast<std::uint32_t>(c);
    // The first byte tells the length and each later byte carries six bits. U+00E9 takes two: 0xe9
    // >> 6 is 3, giving 0xc3, and the low six bits 0x29 give 0xa9. Surrogates are not tested here;
    // the caller in this file has already refused them.
    if (cp < 0x80) {
        utf8.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        utf8 += static_cast<char>(0xc0 | (cp >> 6));
        utf8 += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        utf8 += static_cast<char>(0xe0 | (cp >> 12));
        utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        utf8 += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        utf8 += static_cast<char>(0xf0 | (cp >> 18));
        utf8 += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        utf8 += static_cast<char>(0x80 | (cp & 0x3f));
    }
    return "'" + utf8 + "'";
}

Reply open_reply(std::uint64_t id) {
    auto type =
        with_document(id, [](const ffi::Document& d) -> vorn::Result<int> { return ffi::document_type(d); });
    if (!type) return vorn::fail(type.error());
    // The cast through a signed 64-bit number keeps a negative type's sign bits: -1 travels as
    // 2^64 - 1, which a reader can cast back.
    return client::OpenReply{id, static_cast<std::uint64_t>(static_cast<std::int64_t>(*type))}.encode();
}

Reply save_as(const ffi::Office&, Payload payload) {
    auto request = client::SaveAsRequest::decode(payload);
    if (!request) return vorn::fail(request.error());
    // Options are passed on to the engine's filter string, so only the empty one and this one are
    // let through.
    if (!request->option.empty() && request->option != "TakeOwnership")
        return vorn::fail(vorn::ErrorKind::InvalidInput, "unknown save option");
    auto saved = with_document(request->doc, [&](const ffi::Document& d) -> vorn::Status {
        // Settling comes before the save, and its failure ends the request with nothing written.
        if (auto settled = settle_input(request->doc, d); !settled) return settled;
        return ffi::save_as(d, request->url, request->format, engine_save_options(*request));
    });
    if (!saved) return vorn::fail(saved.error());
    log::info(kTarget, "lok-worker: saved as {} to {} ({})", request->format, request->url, request->option);
    return Bytes{};
}

std::string engine_save_options(const client::SaveAsRequest& request) {
    // The text export writes the worker's locale encoding unless asked for UTF-8 (under the C locale
    // "Grüße 你好" came out as "Gr\xfc\xdfe ??"); asked for it, it writes UTF-8 with a byte-order mark.
    if (request.format != "txt") return request.option;
    // UTF8 must lead when both are there: "TakeOwnership" for a text file becomes
    // "UTF8,TakeOwnership".
    return request.option.empty() ? "UTF8" : "UTF8," + request.option;
}

Reply export_pdf(const ffi::Office&, Payload payload) {
    auto request = client::ExportPdfRequest::decode(payload);
    if (!request) return vorn::fail(request.error());
    // Equal ends are a range of one page. With a first page of 0 the whole document is meant, so
    // the last page is not compared.
    if (request->first_page != 0 && request->last_page < request->first_page)
        return vorn::fail(vorn::ErrorKind::InvalidInput, "a page range ends first");
    std::string options = pdf_options(request->first_page, request->last_page, request->comments_in_margin,
                                      request->tracked_changes, request->handouts);
    auto saved = with_document(request->doc, [&](const ffi::Document& d) -> vorn::Status {
        if (auto settled = settle_input(request->doc, d); !settled) return settled;
        return ffi::save_as(d, request->url, "pdf", options);
    });
    if (!saved) return vorn::fail(saved.error());
    log::info(kTarget, "lok-worker: exported PDF pages {}-{}, comments {}, changes {}, handouts {}",
              request->first_page, request->last_page, request->comments_in_margin, request->tracked_changes,
              request->handouts);
    return Bytes{};
}

Reply export_delimited_text(const ffi::Office&, Payload payload) {
    auto request = client::ExportTextRequest::decode(payload);
    if (!request) return vorn::fail(request.error());
    // Tested on the full 64 bits before the narrowing below; otherwise 0x10000002c would be cut to
    // 0x2c and pass as a comma.
    if (!is_scalar(request->separator)) return vorn::fail(vorn::ErrorKind::InvalidInput, "a bad separator");
    auto separator = static_cast<std::uint32_t>(request->separator);
    auto saved = with_document(request->doc, [&](const ffi::Document& d) -> vorn::Status {
        if (auto settled = settle_input(request->doc, d); !settled) return settled;
        return ffi::save_as(d, request->url, "csv", text_export_options(separator));
    });
    if (!saved) return vorn::fail(saved.error());
    log::info(kTextTarget, "lok-worker: exported text split by {}", quoted_char(separator));
    return Bytes{};
}

Reply open_delimited_text(const ffi::Office& office, Payload payload) {
    // Read and test in order: the first bad field is refused even when the payload ends after it.
    vorn_ipc::PayloadReader r(payload);
    auto url = r.get_text();
    if (!url) return vorn::fail(url.error());
    auto bad = [](std::string_view field) {
        return vorn::fail(vorn::ErrorKind::InvalidInput, fmt::format("a bad {}", field));
    };
    auto separator = read_number(r);
    if (!separator) return vorn::fail(separator.error());
    if (!is_scalar(*separator)) return bad("separator");
    auto quote = read_number(r);
    if (!quote) return vorn::fail(quote.error());
    if (*quote != 0 && !is_scalar(*quote)) return bad("quote");
    auto encoding = read_number(r);
    if (!encoding) return vorn::fail(encoding.error());
    if (*encoding > 8) return bad("encoding");
    auto count = read_number(r);
    if (!count) return vorn::fail(count.error());
    std::vector<std::uint64_t> columns;
    // A count larger than the fields that follow fails at the first missing one. The vector grows
    // as kinds are read, so a huge count reserves no memory ahead.
    for (std::uint64_t i = 0; i < *count; ++i) {
        auto kind = read_number(r);
        if (!kind) return vorn::fail(kind.error());
        if (*kind > 5) return bad("column");
        columns.push_back(*kind);
    }
    // The engine's own import takes nothing of a load's options: it opens its import dialog, whose detected
    // settings a load without a person keeps. The worker reads the text itself and loads it as a flat sheet.
    auto id = load_delimited_as_sheet(office, *url, static_cast<char32_t>(*separator),
                                      static_cast<char32_t>(*quote), *encoding, columns);
    if (!id) return vorn::fail(id.error());
    auto type =
        with_document(*id, [](const ffi::Document& d) -> vorn::Result<int> { return ffi::document_type(d); });
    if (!type) return vorn::fail(type.error());
    // The caller never learns this id, so the document is closed here or it would stay open with
    // nobody to close it. The close's own result is dropped, so that the answer names the wrong
    // kind.
    if (*type != 1) {
        (void)serve_close(office, client::encode_doc(*id));
        return vorn::fail(vorn::ErrorKind::Other,
                          fmt::format("the text loaded as kind {}, not a sheet", *type));
    }
    return open_reply(*id);
}

}  // namespace vorn_lok::worker
