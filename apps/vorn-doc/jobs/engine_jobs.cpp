/*
 * Asks the engine for its styles and narrows the answer to the page style family; a failed
 * request's error is passed on unchanged.
 */
#include "vorn-doc/jobs/engine_jobs.hpp"

#include "vorn-lok/values.hpp"

namespace vorn_doc::jobs {

namespace {
constexpr std::string_view kPageStyleFamily = "8";
}

vorn::Result<std::vector<std::string>> read_page_styles(EngineClient& client, const DocHandle& doc) {
    auto values = doc.command_values(client, ".uno:StyleApply");
    if (!values) return vorn::fail(std::move(values.error()));
    return vorn_lok::values::read_style_families(*values, kPageStyleFamily);
}

}  // namespace vorn_doc::jobs
