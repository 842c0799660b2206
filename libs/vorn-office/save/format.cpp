/*
 * Turns a file name into a save format and builds the texts around that choice. Both lookups use
 * the same lower-cased extension, so they agree on which paths can be saved. The format they
 * return is a view into the caller's list, which has to outlive it.
 */
#include "vorn-office/save/format.hpp"

#include <QString>

#include "vorn-ipc/utf8.hpp"

namespace vorn_office::save {

std::string save_extension(const std::filesystem::path& path) {
    const std::string name = path.filename().native();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {};
    const std::string_view ext = std::string_view(name).substr(dot + 1);
    // Checked before the conversion, since QString would put replacement characters in place of
    // broken bytes.
    if (!vorn_ipc::is_utf8(ext)) return {};
    return QString::fromUtf8(ext.data(), static_cast<qsizetype>(ext.size())).toLower().toStdString();
}

std::optional<std::string_view> find_save_format(std::span<const std::string> formats,
                                                 const std::filesystem::path& path) {
    const std::string ext = save_extension(path);
    for (const std::string& format : formats) {
        // The comparison is exact, so an entry with capitals would not match a lower-cased
        // extension.
        if (format == ext) return format;
    }
    return std::nullopt;
}

vorn::Result<std::string_view> check_save_format(std::span<const std::string> formats,
                                                 const std::filesystem::path& path) {
    if (auto found = find_save_format(formats, path)) return *found;
    return vorn::fail(vorn::ErrorKind::InvalidInput, "cannot save ." + save_extension(path));
}

std::string named_formats_text(std::span<const std::string> named) {
    std::string text;
    for (const std::string& format : named) {
        if (!text.empty()) text += ", .";
        text += format;
    }
    return text;
}

std::string suggested_save_name(std::string_view display_name, std::string_view format) {
    const auto dot = display_name.rfind('.');
    // A name without a dot stays whole: "Untitled 2" with "docx" gives "Untitled 2.docx".
    std::string name(dot == std::string_view::npos ? display_name : display_name.substr(0, dot));
    name += '.';
    name += format;
    return name;
}

}  // namespace vorn_office::save
