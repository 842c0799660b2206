// The recovery index's byte form and its reader: what a later run trusts of a file it did not write.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vorn-office/recovery/kept.hpp"
#include "vorn-platform/logging/logging.hpp"
#include "vorn-qt/testing/gui_test.hpp"

namespace {

using namespace vorn_office::recover;
namespace capture_log = vorn_platform::logging::capture_log;

// Leaves `file` unset, so an entry built here has only the five members in its byte form. The
// defaults describe a docx that is neither sealed nor held, so a row spells out only what differs
// from that.
Kept entry(std::string slot, std::string name, std::string format = "docx", bool sealed = false,
           bool held = false) {
    return Kept{std::move(slot), std::move(name), std::move(format), sealed, held};
}

// Each row is checked in both directions: the entries must give exactly these bytes, and those
// bytes must read back as the same entries. Comparing the text as well as the round trip matters,
// because a change made alike in writer and reader would pass the round trip and still break
// indexes already on disk.
TEST(RecoveryIndex, IsWrittenCompactlyWithTheFiveMembersInOrder) {
    struct Case {
        std::vector<Kept> entries;
        std::string bytes;
    };
    // The expected bytes are raw literals, so an escape in them is literal text: `\t` there is a
    // backslash and a t, while in the plain literal given to `entry` it is a single tab character.
    // Members stand in the order slot, name, format, sealed, held, with no spaces between them.
    const Case cases[] = {
        {{}, "[]"},
        {{entry("4242-3", "Untitled 1")},
         R"([{"slot":"4242-3","name":"Untitled 1","format":"docx","sealed":false,"held":false}])"},
        {{entry("1-0", "a.odt", "odt", true, true), entry("1-1", "b.rtf", "rtf")},
         R"([{"slot":"1-0","name":"a.odt","format":"odt","sealed":true,"held":true},)"
         R"({"slot":"1-1","name":"b.rtf","format":"rtf","sealed":false,"held":false}])"},
        // A quotation mark and a backslash are escaped, control characters take their short or \u00XX form.
        {{entry("1-2", "say \"hi\" \\ now")},
         R"([{"slot":"1-2","name":"say \"hi\" \\ now","format":"docx","sealed":false,"held":false}])"},
        {{entry("1-3", std::string("a\x01\t\n\b\f\r\x1f") + "z")},
         R"([{"slot":"1-3","name":"a\u0001\t\n\b\f\r\u001fz","format":"docx","sealed":false,"held":false}])"},
        // Everything else, Chinese included, is plain UTF-8.
        {{entry("1-4", "季度报告.docx")},
         R"([{"slot":"1-4","name":"季度报告.docx","format":"docx","sealed":false,"held":false}])"},
    };
    for (const Case& c : cases) {
        auto bytes = index_bytes(c.entries);
        // An ASSERT rather than an EXPECT, since the next lines dereference the result and a
        // failed one has no value to read.
        ASSERT_TRUE(bytes) << bytes.error().message;
        EXPECT_EQ(*bytes, c.bytes);
        auto back = read_index(*bytes);
        ASSERT_TRUE(back) << back.error().message;
        EXPECT_EQ(*back, c.entries) << c.bytes;
    }
}

// The byte 0xff occurs nowhere in valid UTF-8. A bad name costs the whole index, unlike a bad file
// path, which costs only that entry its file.
TEST(RecoveryIndex, ANameThatIsNotUtf8FailsTheWriteWithTheSerializersMessage) {
    auto bytes = index_bytes({entry("1-1", "bad \xff name")});
    ASSERT_FALSE(bytes);
    // Failures of the writer are told apart by kind: this one is `Other`, while text the reader
    // refuses is `InvalidData`.
    EXPECT_EQ(bytes.error().kind, vorn::ErrorKind::Other);
    EXPECT_NE(bytes.error().message.find("invalid UTF-8 byte"), std::string::npos) << bytes.error().message;
}

TEST(RecoveryIndex, TheReaderKeepsToItsRules) {
    // The members of one entry without the braces around them and without "held", so that a row
    // can close the object at once or first append further members, such as a second "name".
    const std::string one = R"("slot":"7-1","name":"n.odt","format":"odt","sealed":false)";
    struct Case {
        std::string bytes;
        std::optional<std::vector<Kept>> entries;  // none: invalid data
        std::string fault = {};                    // part of the error's text
    };
    // Two kinds of refusal are kept apart. Text that is not one whole JSON value is a "parse
    // error", and that includes "[]x", where something other than white space follows the array.
    // Valid JSON of the wrong shape, such as "{}" or "[1]", is an "invalid type". The order of
    // members does not matter, but a repeated one is refused even when its name is unknown, as
    // with "x".
    const Case cases[] = {
        {"[]", std::vector<Kept>{}},
        {"[] \n\t", std::vector<Kept>{}},
        {"[]x", std::nullopt, "parse error"},
        {"", std::nullopt, "parse error"},
        {"[", std::nullopt, "parse error"},
        {"{}", std::nullopt, "invalid type"},
        {"[1]", std::nullopt, "invalid type"},
        {"[[]]", std::nullopt, "invalid type"},
        // "held" may be missing and reads false; unknown members are skipped whatever they hold.
        {"[{" + one + "}]", std::vector{entry("7-1", "n.odt", "odt")}},
        {"[{" + one + R"(,"held":true,"extra":{"a":[1,{"b":null}]},"more":[])" + "}]",
         std::vector{entry("7-1", "n.odt", "odt", false, true)}},
        {R"([{"held":true,"sealed":true,"format":"rtf","name":"x","slot":"2-2"}])",
         std::vector{entry("2-2", "x", "rtf", true, true)}},
        // A member given twice, a missing one, a wrong type.
        {"[{" + one + R"(,"name":"again"}])", std::nullopt, "duplicate field `name`"},
        {"[{" + one + R"(,"x":1,"x":2}])", std::nullopt, "duplicate field `x`"},
        {R"([{"slot":"7-1","name":"n","format":"odt"}])", std::nullopt, "missing field `sealed`"},
        {R"([{"slot":"7-1","name":"n","sealed":true}])", std::nullopt, "missing field `format`"},
        {R"([{"slot":"7-1","name":"n","format":"odt","sealed":"yes"}])", std::nullopt, "`sealed`"},
        {R"([{"slot":7,"name":"n","format":"odt","sealed":true}])", std::nullopt, "`slot`"},
        {R"([{"slot":"7-1","name":{"x":1},"format":"odt","sealed":true}])", std::nullopt, "`name`"},
        {"[{" + one + R"(,"held":null}])", std::nullopt, "`held`"},
    };
    for (const Case& c : cases) {
        auto read = read_index(c.bytes);
        // A row with entries must read back as exactly those. A row without them must fail as
        // invalid data with its `fault` somewhere in the message, so the rest of the wording may
        // change freely.
        if (c.entries) {
            ASSERT_TRUE(read) << c.bytes << ": " << read.error().message;
            EXPECT_EQ(*read, *c.entries) << c.bytes;
        } else {
            ASSERT_FALSE(read) << c.bytes;
            EXPECT_EQ(read.error().kind, vorn::ErrorKind::InvalidData) << c.bytes;
            EXPECT_NE(read.error().message.find(c.fault), std::string::npos)
                << c.bytes << ": " << read.error().message;
        }
    }
}

// An entry with a file, named after the last component of the path: "/home/me/k.docx" gives the
// name "k.docx". The name has to be taken before `path` is moved into the KeptFile.
Kept filed(std::string slot, std::string path, vorn_files::session::DiskStamp disk) {
    Kept kept = entry(std::move(slot), std::filesystem::path(path).filename().string());
    kept.file = KeptFile{std::move(path), disk};
    return kept;
}

// Values at the edges of what the stamp's fields must carry: the inode is the largest unsigned
// 64-bit number, which a signed or floating-point reading would spoil, the seconds are negative,
// and 999999999 is the largest `nanos` the reader takes. The mode is octal here and decimal in the
// index: 0644 is 6*64 + 4*8 + 4 = 420.
const vorn_files::session::DiskStamp kStamp{vorn_files::session::FileId{2049, 18446744073709551615u}, -5,
                                            999999999, 12, 0644};

// The file an entry belongs to comes after the five members; an index written before entries had one reads
// as before, with no file.
TEST(RecoveryIndex, AnEntryNamesItsFileAndTheStampItsSessionSaw) {
    struct Case {
        Kept kept;
        std::string bytes;
    };
    // Ends in a comma, so a row continues directly with the "file" member after "held".
    const std::string head = R"([{"slot":"1-1","name":"k.docx","format":"docx","sealed":false,"held":false,)";
    // A stamp's device, inode and mode are left out when unknown, not written as null or zero. Its
    // seconds, nanos and size are written even when they are 0.
    const Case cases[] = {
        {filed("1-1", "/home/me/k.docx", kStamp),
         head + R"("file":{"path":"/home/me/k.docx","device":2049,"inode":18446744073709551615,)"
                R"("seconds":-5,"nanos":999999999,"size":12,"mode":420}}])"},
        // Neither the file's identity nor its mode known: a stamp that matches no file.
        {filed("1-1", "/home/me/k.docx", {}),
         head + R"("file":{"path":"/home/me/k.docx","seconds":0,"nanos":0,"size":0}}])"},
        {filed("1-1", "/文档/k \"v2\".docx", kStamp),
         R"([{"slot":"1-1","name":"k \"v2\".docx","format":"docx","sealed":false,"held":false,)"
         R"("file":{"path":"/文档/k \"v2\".docx","device":2049,"inode":18446744073709551615,)"
         R"("seconds":-5,"nanos":999999999,"size":12,"mode":420}}])"},
    };
    for (const Case& c : cases) {
        auto bytes = index_bytes({c.kept});
        ASSERT_TRUE(bytes) << bytes.error().message;
        EXPECT_EQ(*bytes, c.bytes);
        auto back = read_index(*bytes);
        ASSERT_TRUE(back) << back.error().message;
        // Also shows that the left out members read back as unset, since the second row's stamp
        // must compare equal to a default one.
        EXPECT_EQ(*back, std::vector{c.kept}) << c.bytes;
    }
}

TEST(RecoveryIndex, TheFileOfAnEntryKeepsToItsRules) {
    // Stops right after "file":, so `index` can put any value there, an object or not, and close
    // the entry and the array behind it.
    const std::string one = R"({"slot":"7-1","name":"n.odt","format":"odt","sealed":false,"file":)";
    auto index = [&](const std::string& file) { return "[" + one + file + "}]"; };
    const std::string stamp = R"("seconds":1,"nanos":2,"size":3)";
    Kept plain = entry("7-1", "n.odt", "odt");
    Kept with_file = plain;
    // What the first row must read as: `stamp` gives seconds 1, nanos 2 and size 3, and neither
    // the device and inode nor the mode is present, so both stay unset.
    with_file.file = KeptFile{"/d/n.odt", {std::nullopt, 1, 2, 3, std::nullopt}};
    struct Case {
        std::string bytes;
        std::optional<Kept> kept;  // none: invalid data
        std::string fault = {};
    };
    // A relative or empty path drops only the file, while a malformed "file" makes the whole index
    // invalid. Device and inode come together or not at all, and 1000000000 nanos is refused as
    // one past the largest value. The member may be absent, but null does not count as absent,
    // just as for "held".
    const Case cases[] = {
        // Unknown members inside it are skipped like those of the entry.
        {index(R"({"path":"/d/n.odt",)" + stamp + R"(,"later":{"x":[1]},"also":-1})"), with_file},
        // A path that is not absolute names no file: the copy comes back untitled, the entry stays.
        {index(R"({"path":"n.odt",)" + stamp + "}"), plain},
        {index(R"({"path":"",)" + stamp + "}"), plain},
        {index(R"({)" + stamp + "}"), std::nullopt, "missing field `path` in `file`"},
        {index(R"({"path":"/d/n.odt","seconds":1,"nanos":2})"), std::nullopt,
         "missing field `size` in `file`"},
        {index(R"({"path":"/d/n.odt","device":1,)" + stamp + "}"), std::nullopt, "`device` and `inode`"},
        {index(R"({"path":"/d/n.odt","path":"/e",)" + stamp + "}"), std::nullopt, "duplicate field `path`"},
        {index(R"({"path":7,)" + stamp + "}"), std::nullopt, "`path` in `file`"},
        {index(R"({"path":"/d/n.odt","seconds":1,"nanos":2,"size":-3})"), std::nullopt, "`size` in `file`"},
        {index(R"({"path":"/d/n.odt","seconds":1,"nanos":1000000000,"size":3})"), std::nullopt,
         "`nanos` in `file`"},
        {index(R"({"path":"/d/n.odt",)" + stamp + R"(,"mode":"rw"})"), std::nullopt, "`mode` in `file`"},
        {index(R"("/d/n.odt")"), std::nullopt, "`file`"},
        {index("null"), std::nullopt, "`file`"},
        {index("[]"), std::nullopt, "`file`"},
    };
    for (const Case& c : cases) {
        auto read = read_index(c.bytes);
        if (c.kept) {
            ASSERT_TRUE(read) << c.bytes << ": " << read.error().message;
            EXPECT_EQ(*read, std::vector{*c.kept}) << c.bytes;
        } else {
            ASSERT_FALSE(read) << c.bytes;
            EXPECT_EQ(read.error().kind, vorn::ErrorKind::InvalidData) << c.bytes;
            EXPECT_NE(read.error().message.find(c.fault), std::string::npos)
                << c.bytes << ": " << read.error().message;
        }
    }
}

// A file name on disk need not be UTF-8, but the index is: such a file is left out, and the rest of the
// index is written.
TEST(RecoveryIndex, AFilePathThatIsNotUtf8IsLeftOutAndTheIndexIsStillWritten) {
    // Capturing has to start before the index is written and read, or the message looked for at
    // the end would not be among the records.
    capture_log::capture("info");
    // Only the path holds the bad byte. In the name it would fail the whole write, and the case
    // meant here would not be reached.
    Kept bad = entry("1-1", "bad.docx");
    bad.file = KeptFile{"/d/bad \xff.docx", kStamp};
    auto bytes = index_bytes({bad, filed("1-2", "/d/good.docx", kStamp)});
    ASSERT_TRUE(bytes) << bytes.error().message;
    auto read = read_index(*bytes);
    ASSERT_TRUE(read) << read.error().message;
    // Both entries survive; the first has merely lost its file, and the second shows that the loss
    // does not spread to its neighbour.
    ASSERT_EQ(read->size(), 2u);
    EXPECT_FALSE((*read)[0].file);
    ASSERT_TRUE((*read)[1].file);
    EXPECT_EQ((*read)[1].file->path, "/d/good.docx");
    EXPECT_FALSE(vorn_qt::testing::logged("recovery: slot 1-1 keeps no file: its path is no UTF-8 text",
                                          "vorn_office::recover")
                     .empty());
}

TEST(RecoveryIndex, AnEntryWhoseSlotNameOrFormatCouldLeaveTheRecoveryFolderIsSkippedAndLogged) {
    capture_log::capture("info");
    struct Case {
        Kept kept;
        bool sound;
    };
    // A sound slot is two numbers joined by one hyphen, like "4242-3". A sound name is a single
    // path component: dots inside it are fine, as in "Report..final.docx", but "." and "..", a
    // slash, a NUL byte or no text at all are not. The format must match a known one exactly,
    // lower case included. The NUL row passes its length 3, because a string built from the bare
    // literal would end at "a".
    const Case cases[] = {
        {entry("4242-3", "Untitled 1"), true},
        {entry("4242-3", "Report..final.docx"), true},
        {entry("4242-3", "报告 \"v2\".odt", "odt"), true},
        {entry("../4242-3", "x"), false},
        {entry("4242-3/..", "x"), false},
        {entry("4242", "x"), false},
        {entry("-3", "x"), false},
        {entry("4242-", "x"), false},
        {entry("4242-3-1", "x"), false},
        {entry("/tmp", "x"), false},
        {entry("", "x"), false},
        {entry("4242-3", "../../.bashrc"), false},
        {entry("4242-3", "a/b"), false},
        {entry("4242-3", ".."), false},
        {entry("4242-3", "."), false},
        {entry("4242-3", ""), false},
        {entry("4242-3", std::string("a\0b", 3)), false},
        {entry("4242-3", "x", "exe"), false},
        {entry("4242-3", "x", "DOCX"), false},
        {entry("4242-3", "x", "odt/../../x"), false},
    };
    for (const Case& c : cases) {
        // Records add up across rows, so without this a skip logged for an earlier row would count
        // for the next sound one.
        capture_log::clear();
        // The entry under test stands between two sound ones, which shows that a skip neither ends
        // the reading nor changes the order of the others.
        auto bytes = index_bytes({entry("1-1", "first"), c.kept, entry("1-2", "last")});
        ASSERT_TRUE(bytes);
        auto read = read_index(*bytes);
        ASSERT_TRUE(read) << read.error().message;
        std::vector<Kept> expected{entry("1-1", "first")};
        if (c.sound) expected.push_back(c.kept);
        expected.push_back(entry("1-2", "last"));
        EXPECT_EQ(*read, expected) << c.kept.slot << " " << c.kept.name << " " << c.kept.format;
        bool skipped = false;
        for (const auto& record : capture_log::records())
            skipped |= record.target == "vorn_office::recover" &&
                       record.message.starts_with("recovery: an index entry is skipped: ");
        // Checked for sound rows too: an entry that is kept must not be logged as skipped.
        EXPECT_EQ(skipped, !c.sound) << c.kept.slot << " " << c.kept.name;
    }
}

}  // namespace
