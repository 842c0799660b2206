/*
 * Builds small zip and compound-file images byte by byte and passes them, with XML and plain text,
 * to the macro scan, checking the answer or the error. The builders fill in a few fields and leave
 * the rest zero, and the damage tests then overwrite bytes at fixed offsets, so a change to a
 * builder's layout moves the places those tests hit. The in-memory tests call the byte scan; the
 * path tests use present and absent files to tell which answers come from the extension alone.
 */
#include "vorn-office/files/macro_scan.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/files.hpp"

using namespace vorn_office::files;
using vorn_test_support::TempDir;
using vorn_test_support::write_file;

namespace {

// Appends the lowest `width` bytes of `v`, least significant first, and drops higher bits: 0x0144
// with width 2 gives 44 01. The width must not exceed 4, since shifting a 32-bit value by 32 or
// more is undefined.
void put_le(std::string& out, std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i) out += char((v >> (8 * i)) & 0xFF);
}

// A stored zip in the shape the scan reads: a local header at 0, then the central directory and the end
// record. `comment` trails the end record.
std::string zip_of(const std::vector<std::string>& names, std::string_view comment = {}) {
    std::string out = "PK\x03\x04";
    out.append(26, '\0');
    // The signature and 26 zeros make a 30-byte local header, so the directory starts at offset
    // 30. The damage tests count from that number.
    std::uint32_t dir_at = std::uint32_t(out.size());
    for (const auto& name : names) {
        out += "PK\x01\x02";
        // These zeros reach offset 28 of the entry, where the name length goes. With the three
        // lengths and the 12 zeros after them, the fixed part comes to 46 bytes.
        std::string fixed(24, '\0');
        out += fixed;
        put_le(out, std::uint32_t(name.size()), 2);
        // Extra and comment are never empty, so the scan has to step over them to reach the next
        // entry: a 17-byte name puts it 46 + 17 + 3 + 2 = 68 bytes on.
        put_le(out, 3, 2);  // extra length
        put_le(out, 2, 2);  // comment length
        out.append(12, '\0');
        out += name;
        out += "xyz";  // extra
        out += "c!";   // comment
    }
    // Measured before the end record is appended, so it covers the entries alone.
    std::uint32_t dir_size = std::uint32_t(out.size()) - dir_at;
    out += "PK\x05\x06";
    // The zeros put the entry count at offset 10 of the record, the directory size at 12, its
    // offset at 16 and the comment length at 20. The record is 22 bytes without its comment.
    out.append(6, '\0');
    put_le(out, std::uint32_t(names.size()), 2);
    put_le(out, dir_size, 4);
    put_le(out, dir_at, 4);
    put_le(out, std::uint32_t(comment.size()), 2);
    out += comment;
    return out;
}

// Puts a zero high byte after each character, which is right for ASCII only; "Stream" becomes 12
// bytes.
std::string utf16(std::string_view ascii) {
    std::string out;
    for (char c : ascii) out += {c, '\0'};
    return out;
}

// A compound file of a 512-byte header and `slot_count` 128-byte directory slots; `vba_at` holds the VBA
// project stream entry. `tail` bytes are appended after the last slot.
std::string compound_of(std::size_t slot_count, std::optional<std::size_t> vba_at, std::size_t tail = 0) {
    std::string out = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    out.resize(512, '\0');
    for (std::size_t k = 0; k < slot_count; ++k) {
        std::string slot(128, '\0');
        // An empty `vba_at` equals no index, so every slot is then an ordinary stream.
        std::string name = utf16(k == vba_at ? "_VBA_PROJECT" : "Stream");
        slot.replace(0, name.size(), name);
        // The stored length is in bytes and counts the two-byte terminator: "_VBA_PROJECT" gives
        // 24 + 2 = 26.
        slot[64] = char(name.size() + 2);
        slot[66] = 2;
        out += slot;
    }
    out.append(tail, '\0');
    return out;
}

// The outer end record counts no entries; its comment holds a second one that counts the VBA project's.
std::string comment_holding_end_record() {
    std::string inner = zip_of({"word/vbaProject.bin"});
    // With no comment the end record is exactly the last 22 bytes. The copy is taken before the
    // count is cleared, so it still counts one entry and points at the directory at offset 30.
    std::string record = inner.substr(inner.size() - 22);
    inner[inner.size() - 12] = 0;  // the outer entry count
    inner[inner.size() - 11] = 0;
    // The low byte of the comment length; 22 fits in it, and the high byte is already zero.
    inner[inner.size() - 2] = char(record.size());
    return inner + record;
}

struct Case {
    const char* what;
    std::string bytes;
    bool macros;
};

TEST(MacroScan, FindsMacrosInEachContainerKindAndNowhereElse) {
    const std::string ooo = "http://openoffice.org/2004/office";
    // The compound sizes matter: 8 slots give 512 + 1024 = 1536 bytes, a multiple of 512, while 5
    // slots and a 50-byte tail give 1202, where the last whole slot ends before the file does.
    std::vector<Case> cases = {
        {"a docx with the VBA project part", zip_of({"[Content_Types].xml", "word/vbaProject.bin"}), true},
        {"a docx with only its document part", zip_of({"[Content_Types].xml", "word/document.xml"}), false},
        {"an odt with a Basic module", zip_of({"mimetype", "Basic/Standard/Module1.xml"}), true},
        {"an entry named only Basic", zip_of({"mimetype", "Basic"}), false},
        {"a name that only ends like the project part", zip_of({"vbaProject.bi"}), false},
        {"an archive with no entries", zip_of({}), false},
        {"a comment holding an end record is read from that last one", comment_holding_end_record(), true},
        {"a compound file of 640 bytes with the project", compound_of(1, 0), false},
        {"a compound file with the project in a middle slot", compound_of(6, 3), true},
        {"a sector-aligned compound file with the project in its last slot", compound_of(8, 7), true},
        {"an unaligned compound file with the project in its last whole slot", compound_of(5, 4, 50), true},
        {"a compound file without the project", compound_of(8, std::nullopt), false},
        {"flat ODF with embedded libraries in the ooo namespace",
         "\xEF\xBB\xBF <?xml version=\"1.0\"?><office:document xmlns:office=\"urn:o\" xmlns:ooo=\"" + ooo +
             "\"><ooo:library-embedded ooo:name=\"Standard\"/></office:document>",
         true},
        {"the same element under a default namespace",
         "<doc xmlns=\"" + ooo + "\"><x><library-embedded/></x></doc>", true},
        {"the local name in another namespace", "<doc xmlns:ooo=\"urn:other\"><ooo:library-embedded/></doc>",
         false},
        {"the local name with an unbound prefix", "<doc><ooo:library-embedded/></doc>", false},
        {"a binding that went out of scope",
         "<doc><a xmlns:ooo=\"" + ooo + "\"/><ooo:library-embedded/></doc>", false},
        {"an empty file", "", false},
        {"a text file", "  \n\tplain words <not xml", false},
    };
    for (const auto& c : cases) {
        auto scanned = scan_bytes_for_macros(c.bytes);
        // Finding no macros is a successful false, so empty input and plain text must not come
        // back as errors.
        ASSERT_TRUE(scanned.has_value()) << c.what << ": " << scanned.error().message;
        EXPECT_EQ(*scanned, c.macros) << c.what;
    }
}

TEST(MacroScan, DamagedContainersFailAsInvalidData) {
    std::string past_end = zip_of({"word/document.xml"});
    // Changes the low byte of the directory offset from 30 to 240, in a file of 120 bytes.
    past_end[past_end.size() - 6] = char(0xF0);  // directory offset far past the file
    std::string wrong_signature = zip_of({"word/document.xml"});
    // The third signature byte of the first entry, which begins at offset 30.
    wrong_signature[30 + 2] = 'X';
    std::string short_name = zip_of({"word/document.xml"});
    short_name[30 + 28] = char(0xFF);  // a name length past the file
    short_name[30 + 29] = char(0xFF);
    std::vector<std::pair<const char*, std::string>> damaged = {
        {"a zip of 21 bytes", std::string("PK\x03\x04", 4) + std::string(17, '\0')},
        {"a zip without an end record", std::string("PK\x03\x04", 4) + std::string(40, '\0')},
        {"an end record past the file", past_end},
        {"a directory entry with a wrong signature", wrong_signature},
        {"an entry name past the end", short_name},
    };
    for (const auto& [what, bytes] : damaged) {
        auto scanned = scan_bytes_for_macros(bytes);
        ASSERT_FALSE(scanned.has_value()) << what;
        EXPECT_EQ(scanned.error().kind, vorn::ErrorKind::InvalidData) << what;
        EXPECT_EQ(scanned.error().message, "a damaged zip directory") << what;
    }
    // The XML error text comes from the reader, so only its kind and its presence are checked.
    auto broken_xml = scan_bytes_for_macros("<doc><open></doc>");
    ASSERT_FALSE(broken_xml.has_value());
    EXPECT_EQ(broken_xml.error().kind, vorn::ErrorKind::InvalidData);
    EXPECT_FALSE(broken_xml.error().message.empty());
}

TEST(MacroScan, MacroEnabledExtensionsAnswerWithoutReadingTheFile) {
    TempDir dir;
    // Neither file exists: an answer proves nothing was read.
    auto upper = scan_for_macros(vorn_office::doc_formats(), dir / "report.DOCM");
    ASSERT_TRUE(upper.has_value());
    EXPECT_TRUE(*upper);
    auto template_file = scan_for_macros(vorn_office::doc_formats(), dir / "letter.dotm");
    ASSERT_TRUE(template_file.has_value());
    EXPECT_TRUE(*template_file);

    auto missing = scan_for_macros(vorn_office::doc_formats(), dir / "gone.docx");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, vorn::ErrorKind::NotFound);

    // With an empty third list even a .docm name gives false, and the absent file causes no error,
    // so the format check comes before the read.
    vorn_office::OfficeFormats no_macros{{"txt"}, {"txt"}, {}};
    auto skipped = scan_for_macros(no_macros, dir / "gone.docm");
    ASSERT_TRUE(skipped.has_value());
    EXPECT_FALSE(*skipped);
}

TEST(MacroScan, ReadsTheFileForOtherExtensions) {
    TempDir dir;
    write_file(dir / "macro.docx", zip_of({"word/vbaProject.bin"}));
    write_file(dir / "broken.odt", std::string("PK\x03\x04", 4) + std::string(17, '\0'));
    auto found = scan_for_macros(vorn_office::doc_formats(), dir / "macro.docx");
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(*found);
    auto damaged = scan_for_macros(vorn_office::doc_formats(), dir / "broken.odt");
    ASSERT_FALSE(damaged.has_value());
    EXPECT_EQ(damaged.error().message, "a damaged zip directory");
}

}  // namespace
