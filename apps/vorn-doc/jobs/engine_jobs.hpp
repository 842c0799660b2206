#pragma once
// The word processor's engine jobs: each is the step that the office job runner (spawn_tab_job) runs on the
// window's engine pool with "the worker lock" held, one or two requests on one document, and its result.
//
//   vorn_office::spawn_tab_job(host, tab_id, pdf_export_job(url, pdf),
//       [](vorn_office::OfficeHost& h, vorn::Status written) { ... });
#include <string>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-doc/jobs/pdf.hpp"
#include "vorn-doc/merge/run/fields.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/doc.hpp"

namespace vorn_doc::jobs {

using vorn_lok::client::DocHandle;
using vorn_lok::client::EngineClient;

// The document as a PDF at the file URL.
inline auto pdf_export_job(std::string url, docs::Pdf pdf) {
    return [url = std::move(url), pdf](EngineClient& client, const DocHandle& doc) -> vorn::Status {
        return doc.export_pdf(client, url, wire_pages(pdf), pdf.comments, pdf.changes, pdf.handouts);
    };
}

// An ODF text copy at the file URL; the document keeps its own location.
inline auto save_odt_job(std::string url) {
    return [url = std::move(url)](EngineClient& client, const DocHandle& doc) -> vorn::Status {
        return doc.save_as(client, url, "odt");
    };
}

// The command values the query names, as the engine's JSON text.
inline auto command_values_job(std::string query) {
    return [query = std::move(query)](EngineClient& client, const DocHandle& doc) {
        return doc.command_values(client, query);
    };
}

// One record into the document's «name» placeholders.
inline auto merge_fields_job(std::vector<std::string> names, std::vector<std::string> values) {
    return
        [names = std::move(names), values = std::move(values)](EngineClient& client, const DocHandle& doc) {
            return merge::run::replace_merge_fields(client, doc, names, values);
        };
}

// The page style names, in the engine's order.
vorn::Result<std::vector<std::string>> read_page_styles(EngineClient& client, const DocHandle& doc);
inline auto page_styles_job() {
    return [](EngineClient& client, const DocHandle& doc) { return read_page_styles(client, doc); };
}

}  // namespace vorn_doc::jobs
