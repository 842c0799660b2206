#pragma once
// Test fixtures: small real PDFs written with qpdf, and the checks every imposed output must pass.
// Page specs are written with designated initializers, for which GCC 12 warns about every member left out.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/files.hpp"

namespace vorn_test_pdf {

struct PageSpec {
    std::vector<double> media{0, 0, 612, 792};
    std::optional<int> rotate;
    std::string label;  // drawn in large type with a filled box
    // Extra entries, given the page dictionary and the document, before it is added.
    std::function<void(QPDF&, QPDFObjectHandle&)> edit;
};

// Writes a PDF whose page tree holds the pages directly under the root node.
void write_pdf(const std::filesystem::path& path, const std::vector<PageSpec>& pages,
               std::function<void(QPDF&)> finish = {});

// A stream object holding an appearance: a filled box of colour rgb over bbox.
QPDFObjectHandle appearance(QPDF& pdf, std::vector<double> bbox, const char* rgb);

// A fresh folder "<stem>-XXXXXX" in the temp folder.
using vorn_test_support::make_temp_dir;

// Output of a command run through the shell, with its exit status.
struct ShellRun {
    int status = -1;
    std::string out;
};
ShellRun shell(const std::string& command);

std::filesystem::path write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// The process in a locale whose decimal mark is a comma while this lives, as the app's Qt start sets it from
// LANG; built with localedef into a temporary folder when the system has none. `active` is false when no such
// locale can be had.
struct CommaLocale {
    CommaLocale();
    ~CommaLocale();
    bool active = false;

  private:
    bool own_path = false;  // LOCPATH set to the built locale
};

// The content streams of each page of an output, decoded.
std::vector<std::string> page_contents(const std::vector<std::uint8_t>& bytes);

}  // namespace vorn_test_pdf
