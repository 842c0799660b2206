#pragma once
// The smallest document the engine opens, for tests and the programs they start.
#include <string>
#include <string_view>

namespace vorn_office::testing {

// A flat ODF text document holding `body` as its one paragraph.
inline std::string flat_text(std::string_view body) {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>)"
                       R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
                       R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3")"
                       R"( office:mimetype="application/vnd.oasis.opendocument.text">)"
                       R"(<office:body><office:text><text:p>)") +
           std::string(body) + "</text:p></office:text></office:body></office:document>";
}

}  // namespace vorn_office::testing
