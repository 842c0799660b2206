#include "vorn-lok/worker/flat_text.hpp"

#include <fmt/format.h>

#include <QXmlStreamReader>

#include <map>
#include <set>

namespace vorn_lok::worker {

namespace {

constexpr std::u16string_view kText = u"urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::u16string_view kOffice = u"urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::u16string_view kMeta = u"urn:oasis:names:tc:opendocument:xmlns:meta:1.0";
constexpr std::u16string_view kStyle = u"urn:oasis:names:tc:opendocument:xmlns:style:1.0";
const QLatin1StringView kStyleNs("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QLatin1StringView kMetaNs("urn:oasis:names:tc:opendocument:xmlns:meta:1.0");
const QLatin1StringView kTextNs("urn:oasis:names:tc:opendocument:xmlns:text:1.0");

std::optional<StoredCount> stored_count(const QXmlStreamAttributes& attributes) {
    bool words_read = false;
    bool characters_read = false;
    StoredCount count{
        attributes.value(kMetaNs, QLatin1StringView("word-count")).toULongLong(&words_read),
        attributes.value(kMetaNs, QLatin1StringView("character-count")).toULongLong(&characters_read)};
    if (!words_read || !characters_read) return std::nullopt;
    return count;
}

// A paragraph style as far as headings go; a name the copy defines twice (a common and an automatic style)
// joins both.
struct ParagraphStyle {
    std::set<QString> parents_and_nexts;
    bool outline = false;
};

void note_style(const QXmlStreamAttributes& a, std::map<QString, ParagraphStyle>& styles) {
    if (a.value(kStyleNs, QLatin1StringView("family")) != u"paragraph") return;
    ParagraphStyle& style = styles[a.value(kStyleNs, QLatin1StringView("name")).toString()];
    for (const char* link : {"parent-style-name", "next-style-name"})
        if (auto name = a.value(kStyleNs, QLatin1StringView(link)); !name.isEmpty())
            style.parents_and_nexts.insert(name.toString());
    auto level = a.value(kStyleNs, QLatin1StringView("default-outline-level"));
    if (!level.isEmpty() && level != u"0") style.outline = true;
}

// Whether a style with an outline level, or one the copy does not define, is reachable from the styles in
// use through parents (whose levels a style inherits) and next styles (which Enter gives a new paragraph).
bool reaches_outline(std::set<QString> pending, const std::map<QString, ParagraphStyle>& styles) {
    std::set<QString> seen;
    while (!pending.empty()) {
        QString name = *pending.begin();
        pending.erase(pending.begin());
        if (!seen.insert(name).second) continue;
        auto it = styles.find(name);
        if (it == styles.end() || it->second.outline) return true;
        pending.insert(it->second.parents_and_nexts.begin(), it->second.parents_and_nexts.end());
    }
    return false;
}

struct Open {
    std::string text;
    bool heading = false;
    std::uint64_t level = 0;
    bool after_space = true;  // white space at a paragraph's start is dropped
    bool in_flow = false;     // in the body's own flow
};

}  // namespace

vorn::Result<FlatText> read_flat_text(std::string_view xml) {
    QXmlStreamReader reader(QByteArray::fromRawData(xml.data(), static_cast<qsizetype>(xml.size())));
    FlatText out;
    std::vector<Open> open;  // paragraphs inside paragraphs (notes, frames) nest
    int skipped = 0;         // depth inside content the count leaves out
    int body = 0;            // depth inside office:text
    int aside = 0;           // depth inside notes, tables and frames there
    // Depth inside a hidden section: the engine lays its paragraphs out nowhere, and its outline leaves
    // their headings out.
    int hidden = 0;
    // For each note open, how many paragraphs were open when it started: white space between the note's
    // elements is no text of the paragraph around it.
    std::vector<std::size_t> notes;
    std::map<QString, ParagraphStyle> styles;
    std::set<QString> used;  // the paragraph styles that paragraphs name
    bool any_heading = false;
    bool aside_in_body = false;      // a paragraph in a note, a table or a frame in the body
    bool heading_elsewhere = false;  // a listed heading outside the body's flow (in a header, say)
    while (!reader.atEnd()) {
        auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            auto ns = reader.namespaceUri();
            auto name = reader.name();
            bool text_ns = ns == QStringView(kText);
            if (ns == QStringView(kMeta) && name == u"document-statistic") {
                out.counts = stored_count(reader.attributes());
                continue;
            }
            if (ns == QStringView(kStyle) && name == u"style") note_style(reader.attributes(), styles);
            if (text_ns && (name == u"p" || name == u"h")) {
                // Outside the count too: a comment's paragraphs take styles as well.
                auto style = reader.attributes().value(kTextNs, QLatin1StringView("style-name"));
                used.insert(style.isEmpty() ? QStringLiteral("Standard") : style.toString());
                if (name == u"h") any_heading = true;
            }
            if (skipped == 0 && text_ns && name == u"note-citation") {
                reader.skipCurrentElement();  // a note's mark is no text of the paragraph
                continue;
            }
            if (skipped > 0 || (ns == QStringView(kOffice) && name == u"annotation") ||
                (text_ns && name == u"tracked-changes")) {
                ++skipped;
                continue;
            }
            bool office_text = ns == QStringView(kOffice) && name == u"text";
            bool aside_start = (text_ns && name == u"note-body") ||
                               ns == u"urn:oasis:names:tc:opendocument:xmlns:table:1.0" ||
                               ns == u"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
            if (office_text || body > 0) ++body;
            if (body > 0 && (aside > 0 || aside_start)) ++aside;
            if (hidden > 0 || (text_ns && name == u"section" &&
                               reader.attributes().value(kTextNs, QLatin1StringView("display")) == u"none"))
                ++hidden;
            if (!text_ns) continue;
            if (name == u"note") notes.push_back(open.size());
            if (name == u"p" || name == u"h") {
                if (body == 0 || aside > 0) out.all_in_body = false;
                if (body > 0 && aside > 0) aside_in_body = true;
                Open p;
                p.in_flow = body > 0 && aside == 0;
                p.heading = name == u"h";
                if (p.heading) {
                    bool ok = false;
                    p.level = reader.attributes()
                                  .value(kTextNs, QLatin1StringView("outline-level"))
                                  .toULongLong(&ok);
                    if (!ok) p.level = 1;
                }
                open.push_back(std::move(p));
            } else if (open.empty()) {
                continue;
            } else if (name == u"s") {
                bool ok = false;
                auto n = reader.attributes().value(kTextNs, QLatin1StringView("c")).toULongLong(&ok);
                open.back().text.append(ok ? n : 1, ' ');
                open.back().after_space = true;
            } else if (name == u"tab") {
                open.back().text += '\t';
                open.back().after_space = true;
            } else if (name == u"line-break") {
                open.back().text += '\n';
                open.back().after_space = true;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (skipped > 0) {
                --skipped;
                continue;
            }
            if (aside > 0) --aside;
            if (body > 0) --body;
            if (hidden > 0) --hidden;
            if (reader.namespaceUri() == QStringView(kText) && reader.name() == u"note" && !notes.empty())
                notes.pop_back();
            if (reader.namespaceUri() == QStringView(kText) &&
                (reader.name() == u"p" || reader.name() == u"h") && !open.empty()) {
                Open p = std::move(open.back());
                open.pop_back();
                std::optional<std::size_t> listed;
                if (p.heading && hidden == 0) {
                    std::string title = p.text;
                    for (char& c : title)
                        if (c == '\n' || c == '\t') c = ' ';
                    listed = out.headings.size();
                    out.headings.push_back({std::move(title), p.level});
                }
                if (p.in_flow)
                    out.paragraphs.push_back(listed);
                else if (listed)
                    heading_elsewhere = true;
            }
        } else if (token == QXmlStreamReader::Characters && skipped == 0 && !open.empty() &&
                   (notes.empty() || notes.back() != open.size())) {
            // ODF white space: every run of spaces, tabs and line ends reads as one space.
            Open& p = open.back();
            QString run;
            for (QChar c : reader.text()) {
                if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
                    if (!p.after_space) run += u' ';
                    p.after_space = true;
                } else {
                    run += c;
                    p.after_space = false;
                }
            }
            p.text += run.toStdString();
        }
    }
    if (reader.hasError())
        return vorn::fail(vorn::ErrorKind::InvalidData,
                          fmt::format("a bad snapshot: {}", reader.errorString().toStdString()));
    if (aside_in_body || heading_elsewhere) out.paragraphs.clear();
    out.typing_makes_no_heading = !any_heading && !reaches_outline(std::move(used), styles);
    return out;
}

}  // namespace vorn_lok::worker
