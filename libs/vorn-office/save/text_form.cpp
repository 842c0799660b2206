/*
 * Keeps a text file's encoding through a save: one function recognises the byte-order mark of the
 * file on disk, the other rewrites the engine's UTF-8 export to match. The form has to be read
 * before the file is overwritten.
 */
#include "vorn-office/save/text_form.hpp"

#include <QString>

#include <fstream>

namespace vorn_office::save {

namespace {
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
}  // namespace

std::optional<TextForm> text_form_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    char head[3] = {};
    in.read(head, sizeof head);
    // The view covers only the bytes actually read, so an empty or one-byte file matches no mark
    // and counts as plain UTF-8.
    std::string_view read(head, static_cast<std::size_t>(in.gcount()));
    if (read.starts_with(kUtf8Mark)) return TextForm::Utf8Bom;
    if (read.starts_with(kUtf16LeMark)) return TextForm::Utf16Le;
    if (read.starts_with(kUtf16BeMark)) return TextForm::Utf16Be;
    return TextForm::Utf8;
}

std::string in_text_form(std::string_view utf8, TextForm form) {
    // Dropped for every form, so that the mark added below is never doubled.
    if (utf8.starts_with(kUtf8Mark)) utf8.remove_prefix(kUtf8Mark.size());
    switch (form) {
        case TextForm::Utf8:
            return std::string(utf8);
        case TextForm::Utf8Bom:
            return std::string(kUtf8Mark) + std::string(utf8);
        case TextForm::Utf16Le:
        case TextForm::Utf16Be:
            break;
    }
    const bool little = form == TextForm::Utf16Le;
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    std::string out(little ? kUtf16LeMark : kUtf16BeMark);
    out.reserve(out.size() + static_cast<std::size_t>(text.size()) * 2);
    // QChar is one UTF-16 unit, so characters outside the basic plane come out as their two
    // surrogates. U+20AC becomes AC 20 in little-endian order and 20 AC in big-endian.
    for (QChar c : text) {
        const char low = static_cast<char>(c.unicode() & 0xFF);
        const char high = static_cast<char>(c.unicode() >> 8);
        out += little ? low : high;
        out += little ? high : low;
    }
    return out;
}

}  // namespace vorn_office::save
