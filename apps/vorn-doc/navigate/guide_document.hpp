/*
 * Holds a flat OpenDocument text as one compile-time string, which tests write to disk and open in
 * the engine. The second and third pages start at paragraphs with the "Break" style, so the page
 * count comes from forced breaks and not from how much text fits.
 */
#pragma once
// The navigator tests' document: four headings of three levels over three pages, and a bookmark on each of
// the first two pages.
#include <string_view>

namespace vorn_doc::navigate::testing {

// The raw literals join with nothing between them, so a continued attribute needs the space at its
// start. Tests expect these exact heading texts, levels and bookmark names.
inline constexpr std::string_view kGuideDocument =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
    R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
    R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")"
    R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3")"
    R"( office:mimetype="application/vnd.oasis.opendocument.text">)"
    R"(<office:automatic-styles><style:style style:name="Break" style:family="paragraph">)"
    R"(<style:paragraph-properties fo:break-before="page"/></style:style></office:automatic-styles>)"
    R"(<office:body><office:text>)"
    R"(<text:h text:outline-level="1">Chapter one</text:h><text:p>Opening <text:bookmark text:name="start"/>words.</text:p>)"
    R"(<text:h text:outline-level="2">Section</text:h><text:p>Body of the section.</text:p>)"
    R"(<text:p text:style-name="Break">The second page.</text:p>)"
    R"(<text:h text:outline-level="3">Detail</text:h><text:p>More <text:bookmark text:name="end"/>text.</text:p>)"
    R"(<text:p text:style-name="Break">The third page.</text:p>)"
    R"(<text:h text:outline-level="1">Chapter two</text:h><text:p>Closing words.</text:p>)"
    R"(</office:text></office:body></office:document>)";

}  // namespace vorn_doc::navigate::testing
