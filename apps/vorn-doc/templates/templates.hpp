#pragma once
// The built-in new-document templates (blank, report, letter): each becomes a small flat ODF text written
// into the work folder of the tab to be and opened as an untitled document. Texts come from the active
// catalog when the document is made, so a report made under zh-CN has Chinese headings.
//
//   new_document_from_template(host, 1);   // report.fodt in "doc-{n}", then the office open flow
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-office/lib/host.hpp"

namespace vorn_doc::templates {

// Level 0 is a body paragraph, 1 to 8 a heading of that outline level, 9 the title. An empty key is an
// empty paragraph.
struct TemplateParagraph {
    std::uint8_t level = 0;
    std::string_view key;
};

struct Template {
    std::string_view
        name;  // "blank": the file is "blank.fodt", the picker keys "doc.template.blank{,.about}"
    std::span<const TemplateParagraph> paragraphs;
};

// By index: 0 blank, 1 report, 2 letter; another index stops the program.
const Template& template_at(int index);
inline constexpr int kTemplateCount = 3;

// "&", "<" and ">" escaped in that order; quotes stay, they only occur in element content.
std::string escape_xml_text(std::string_view text);

// The complete flat ODF file of the template, texts from the active catalog.
std::string template_body(int index);

// The template's paragraphs as markdown blocks joined with blank lines.
std::string template_preview(int index);

// A template as the new-document dialog's picker shows it.
struct TemplateEntry {
    std::string title;        // "doc.template.{name}"
    std::string icon;         // "▤"
    std::string category;     // "doc.template.category"
    std::string description;  // "doc.template.{name}.about"
    std::string preview;      // template_preview
    bool operator==(const TemplateEntry&) const = default;
};

// The entries of the indices 0, 1, 2 in that order, texts from the active catalog.
std::vector<TemplateEntry> template_entries();

// Writes the template's file into the next tab's work folder and opens it as an untitled tab; a failure is
// the office open-error report, and the tab counter stays where it was.
void new_document_from_template(vorn_office::OfficeHost& host, int index);

}  // namespace vorn_doc::templates
