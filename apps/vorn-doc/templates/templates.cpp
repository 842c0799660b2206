/*
 * Turns one of three paragraph tables into a new document: the texts are looked up, wrapped as
 * flat ODF, written to a file in the next tab's work folder and passed to the open flow. The same
 * tables give the markdown previews for the picker. They hold catalog keys instead of texts, so
 * both results follow the catalog active at the call. The tab counter names the folder and is
 * raised only after the file is written, so a failed attempt leaves its number for the next.
 */
#include "vorn-doc/templates/templates.hpp"

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "vorn-base/contract.hpp"
#include "vorn-base/error.hpp"
#include "vorn-office/lib/office_state.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-ui/i18n/i18n.hpp"

namespace vorn_doc::templates {

namespace fs = std::filesystem;

namespace {
constexpr std::array<TemplateParagraph, 1> kBlank{{{0, ""}}};
constexpr std::array<TemplateParagraph, 5> kReport{{
    {9, "doc.report.title"},
    {1, "doc.report.summary"},
    {0, "doc.body"},
    {1, "doc.report.details"},
    {0, "doc.body"},
}};
constexpr std::array<TemplateParagraph, 10> kLetter{{
    {0, "doc.letter.sender"},
    {0, "doc.letter.date"},
    {0, ""},
    {0, "doc.letter.recipient"},
    {0, ""},
    {0, "doc.letter.greeting"},
    {0, "doc.body"},
    {0, ""},
    {0, "doc.letter.closing"},
    {0, "doc.letter.sender"},
}};
// The position is the template's public index. The name goes into both the file name and the
// catalog keys, so renaming one means renaming its "doc.template." keys too.
constexpr std::array<Template, kTemplateCount> kTemplates{{
    {"blank", kBlank},
    {"report", kReport},
    {"letter", kLetter},
}};

// Only the office and text prefixes are declared, so a paragraph written with another prefix would
// make the file malformed. The three elements left open here are closed by kFooter.
constexpr std::string_view kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.3\" "
    "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:body><office:text>";
constexpr std::string_view kFooter = "</office:text></office:body></office:document>\n";

std::string paragraph_text(const TemplateParagraph& paragraph) {
    // An empty key means an empty paragraph and is never looked up.
    if (paragraph.key.empty()) return {};
    return vorn_ui::i18n::i18n_text(paragraph.key).toStdString();
}

// Create or truncate, then all of the bytes; the system's error with the path otherwise.
vorn::Status write_all(const fs::path& path, std::string_view bytes) {
    // Truncating matters on a retry: a failed attempt keeps its tab number, so the same path may
    // already hold part of a file.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return vorn::fail_errno(errno, path.string());
    // A write may take only part of the bytes; what it took is cut from the front and the rest is
    // tried again. An interrupted call is simply repeated.
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The code is saved before close, which may change errno. A write of 0 bytes sets no
            // errno, so it is reported as a full disk.
            int code = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return vorn::fail_errno(code, path.string());
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    // Some file systems report a failed write only at close, so its result counts as well.
    if (::close(fd) != 0) return vorn::fail_errno(errno, path.string());
    return {};
}
}  // namespace

const Template& template_at(int index) {
    if (index < 0 || index >= kTemplateCount) vorn::contract_stop("a template index is 0, 1 or 2");
    return kTemplates[static_cast<std::size_t>(index)];
}

std::string escape_xml_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the input, so an ampersand that was just added is not escaped again, while
    // "&lt;" in the input becomes "&amp;lt;".
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string template_body(int index) {
    std::string body(kHeader);
    for (const auto& paragraph : template_at(index).paragraphs) {
        std::string text = escape_xml_text(paragraph_text(paragraph));
        // Nothing is put between the elements, not even a line break. Level 9 is a styled
        // paragraph and not a heading, so the title has no outline level.
        if (paragraph.level == 0)
            body += fmt::format("<text:p>{}</text:p>", text);
        else if (paragraph.level == 9)
            body += fmt::format("<text:p text:style-name=\"Title\">{}</text:p>", text);
        else
            body += fmt::format("<text:h text:outline-level=\"{}\">{}</text:h>", paragraph.level, text);
    }
    body += kFooter;
    return body;
}

std::string template_preview(int index) {
    std::string preview;
    bool first = true;
    for (const auto& paragraph : template_at(index).paragraphs) {
        // An empty paragraph still gets its separator, so two texts with one between them are four
        // line breaks apart.
        if (!first) preview += "\n\n";
        first = false;
        std::string text = paragraph_text(paragraph);
        // An empty text gets no marks, which would otherwise stand alone. The title takes the
        // single "#", so headings move down by one: level 1 gives "##".
        if (paragraph.level == 0 || text.empty())
            preview += text;
        else if (paragraph.level == 9)
            preview += fmt::format("# {}", text);
        else
            preview += fmt::format("{} {}", std::string(paragraph.level + 1u, '#'), text);
    }
    return preview;
}

std::vector<TemplateEntry> template_entries() {
    std::vector<TemplateEntry> entries;
    for (int index = 0; index < kTemplateCount; ++index) {
        const std::string key = fmt::format("doc.template.{}", template_at(index).name);
        entries.push_back({
            vorn_ui::i18n::i18n_text(key).toStdString(),
            "\u25A4",
            vorn_ui::i18n::i18n_text("doc.template.category").toStdString(),
            vorn_ui::i18n::i18n_text(key + ".about").toStdString(),
            template_preview(index),
        });
    }
    return entries;
}

void new_document_from_template(vorn_office::OfficeHost& host, int index) {
    const std::string name = fmt::format("{}.fodt", template_at(index).name);
    const std::string body = template_body(index);
    auto& state = host.office();
    // A copy, because the counter has moved on by the time start_open needs this number.
    const std::uint64_t n = state.tab_counter;
    const fs::path folder = state.work_folder / fmt::format("doc-{}", n);
    std::error_code ec;
    // The error code is tested and not the return value, which is also false when the folder
    // already exists, as it may after a failed attempt.
    if (fs::create_directories(folder, ec); ec)
        return vorn_office::open::show_open_error(
            host, name,
            vorn::Error(vorn::kind_of_errno(ec.value()), fmt::format("{}: {}", folder.string(), ec.message()),
                        ec.value()));
    const fs::path file = folder / name;
    if (auto written = write_all(file, body); !written)
        return vorn_office::open::show_open_error(host, name, written.error());
    // From here the number is used up, whatever becomes of the open.
    ++state.tab_counter;
    vorn_office::open::start_open(host, n, vorn_office::open::CopyRequest{file});
}

}  // namespace vorn_doc::templates
