#pragma once
// The recovery index `index.json`: one compact JSON array of `Kept` records, one per points folder that a
// later run still needs. The file is read back at start, so every record is checked before its slot, name
// or format becomes part of a path.
//
//   auto bytes = index_bytes(entries);              // [{"slot":"4242-3","name":"Untitled 1",...}]
//   auto read = read_index(bytes);                  // invalid data with the parser's message
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-files/session/session.hpp"

namespace vorn_office::recover {

// The file a document belongs to, and the file as its session saw it when the newest point was written: a
// copy restored from the points saves to that file, and finds a file that changed since a conflict rather
// than something to overwrite.
struct KeptFile {
    std::filesystem::path path;  // absolute
    vorn_files::session::DiskStamp disk;
    bool operator==(const KeptFile&) const = default;
};

struct Kept {
    std::string slot;    // the points folder inside "recovery"
    std::string name;    // the tab's display name; a restored copy takes it as its file name
    std::string format;  // the extension points are written in and a copy is restored as
    bool sealed = false;
    bool held = false;  // outlives a clean end of the run
    // Absent for an untitled document, a sealed one (its file keeps a password the points do not), and in
    // an index written before entries named their file.
    std::optional<KeptFile> file{};
    bool operator==(const Kept&) const = default;
};

// The formats a point may be written in: "odt", "docx", "doc", "rtf", "txt", "fodt".
bool known_format(std::string_view format);

// Why the record must not be followed (a slot not of the "{pid}-{tabid}" shape, a name that is empty, "." or
// "..", or holds "/" or NUL, an unknown format); none when it is sound.
std::optional<std::string> kept_fault(const Kept& entry);

// The byte form: no whitespace, the five members in order, then "file" when the entry has one
// ({"path":…,"device":…,"inode":…,"seconds":…,"nanos":…,"size":…,"mode":…}; device, inode and mode when
// known), RFC 8259 escapes. A name that is not UTF-8 fails with kind Other and the serializer's message; a
// file path that is not UTF-8 is left out, and its copy comes back untitled.
vorn::Result<std::string> index_bytes(const std::vector<Kept>& entries);

// The reader's rules: "slot", "name", "format", "sealed" required, "held" false when missing, "file" absent
// when missing (with "path", "seconds", "nanos" and "size" required in it, "device" and "inode" together),
// other members skipped, a member given twice, a wrong type, malformed JSON or anything but whitespace after
// the array is invalid data. Records that parse but fail `kept_fault` are left out and logged; a file path
// that is not absolute is dropped and logged, and its copy comes back untitled.
vorn::Result<std::vector<Kept>> read_index(std::string_view bytes);

}  // namespace vorn_office::recover
