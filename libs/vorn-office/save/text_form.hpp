#pragma once
// The form a plain-text file keeps through a save. The engine writes every text export as UTF-8 with a
// byte-order mark; a file that had no mark, or was UTF-16, is written back the way it was.
//
//   auto form = text_form_of(path);                        // before the export, from the file on disk
//   bytes = in_text_form(bytes, form.value_or(TextForm::Utf8Bom));
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorn_office::save {

enum class TextForm { Utf8, Utf8Bom, Utf16Le, Utf16Be };

// The form of the file from its first bytes (a UTF-8 or UTF-16 byte-order mark, else UTF-8 without one);
// none when it cannot be read.
std::optional<TextForm> text_form_of(const std::filesystem::path& path);

// The engine's UTF-8 text (with or without its mark) in the form.
std::string in_text_form(std::string_view utf8, TextForm form);

}  // namespace vorn_office::save
