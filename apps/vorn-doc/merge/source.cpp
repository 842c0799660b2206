/*
 * Turns a CSV file into a MergeSource and maps typed or stored record numbers onto its records.
 * The bytes pass through fixed steps: read whole, byte-order mark removed, UTF-8 checked, split
 * into rows, blank rows dropped, names trimmed and checked, records measured against the names.
 * The first step that fails ends the read with its error, so no partial source is returned. The
 * number functions build on the result holding at least one record.
 */
#include "vorn-doc/merge/source.hpp"

#include <fmt/format.h>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string_view>

#include "vorn-base/contract.hpp"
#include "vorn-base/delimited.hpp"
#include "vorn-ipc/utf8.hpp"
#include "vorn-office/open/open_flow.hpp"

namespace vorn_doc::merge {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

vorn::Error invalid(std::string message) {
    return vorn::Error{vorn::ErrorKind::InvalidData, std::move(message)};
}

// The sentence follows the file's name in the user's message, so it does not repeat the path.
vorn::Result<std::string> read_whole(const std::filesystem::path& path) {
    // A folder opens as a stream here and only fails on its first read, which the stream hides.
    if (std::error_code ec; std::filesystem::is_directory(path, ec)) return vorn::fail_errno(EISDIR);
    // Cleared first, so that a value left by an earlier call is not reported as this file's error.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return vorn::fail_errno(errno ? errno : ENOENT);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return vorn::fail_errno(errno ? errno : EIO);
    return bytes;
}

// Unicode white space, as a user sees a name.
std::string trimmed(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }

// Expects trimmed names, so a header cell of spaces counts as empty here.
vorn::Status check_names(const std::vector<std::string>& names) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i].empty()) return vorn::fail(invalid(fmt::format("column {} has no name", i + 1)));
    for (const std::string& name : names)
        if (name.find("«") != std::string::npos || name.find("»") != std::string::npos)
            return vorn::fail(invalid(fmt::format("column {} holds « or »", name)));
    // Looks only at the names before i, so the later of two equal names is the one found: in A,B,A
    // the match for i = 2 is index 0.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (std::find(names.begin(), names.begin() + i, names[i]) != names.begin() + i)
            return vorn::fail(invalid(fmt::format("two columns are named {}", names[i])));
    return {};
}

// An empty line splits into one empty field. A row of ",," has three and stays a record.
bool blank_line(const std::vector<std::string>& row) { return row.size() == 1 && row.front().empty(); }

}  // namespace

vorn::Result<MergeSource> merge_csv_source(const std::filesystem::path& path) {
    auto bytes = read_whole(path);
    if (!bytes) return vorn::fail(bytes.error());
    std::string_view text = *bytes;
    // Left in place, the mark would become part of the first column's name.
    if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
    if (!vorn_ipc::is_utf8(text)) return vorn::fail(invalid("the file is not UTF-8 text"));
    auto rows = vorn::delimited::split(text, {.separator = ",", .quote = "\"", .strict = true});
    if (!rows) return vorn::fail(rows.error());
    // Done before the header is taken, so blank lines above it are skipped too and do not count in
    // the record numbers.
    std::erase_if(*rows, blank_line);
    if (rows->empty()) return vorn::fail(invalid("the file has no header row"));

    MergeSource source;
    for (const std::string& field : rows->front()) source.names.push_back(trimmed(field));
    if (auto checked = check_names(source.names); !checked) return vorn::fail(checked.error());
    // Row 0 is the header, so r is also the record's number, counted from 1, in the message.
    for (std::size_t r = 1; r < rows->size(); ++r) {
        auto& row = (*rows)[r];
        if (row.size() != source.names.size())
            return vorn::fail(invalid(fmt::format("record {} has {} fields, the header has {}", r, row.size(),
                                                  source.names.size())));
        source.records.push_back(std::move(row));
    }
    if (source.records.empty()) return vorn::fail(invalid("the file has no rows"));
    source.display_name = vorn_office::open::path_display_name(path);
    return source;
}

std::uint64_t record_number(const MergeSource& source, double value) {
    const double last = static_cast<double>(source.records.size());
    // NaN compares false everywhere and ends at the first record.
    const double rounded = std::round(value);
    if (!(rounded >= 1)) return 1;
    // Compared before the cast, because casting infinity or a too large double to an integer is
    // undefined.
    return rounded >= last ? source.records.size() : static_cast<std::uint64_t>(rounded);
}

std::size_t record_index(const MergeSource& source, std::uint64_t number) {
    if (source.records.empty()) vorn::contract_stop("a merge source has records");
    // The empty check must come first: clamp needs its upper bound to be no less than 1. With
    // three records, 0 gives index 0 and 4 gives index 2.
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(number, 1, source.records.size()) - 1);
}

}  // namespace vorn_doc::merge
