// A delimited text opens as a sheet with its cells, against the installed engine, through one worker.
#include "support/files.hpp"
#include "support/worker.hpp"
#include "vorn-ipc/file_url.hpp"

namespace {

using namespace vorn_test_support;
namespace fs = std::filesystem;
using Reply = WorkerReply;
using namespace vorn_lok::client;

class Delimited : public WorkerSuite {
  protected:
    // Opens the text as a sheet and gives it back as the engine exports it, split by ';'.
    std::string round_trip(const fs::path& csv, std::uint64_t encoding, std::vector<std::uint64_t> kinds,
                           char32_t quote = '"') {
        Reply r =
            w().send(OpenDelimitedRequest{vorn_ipc::file_url(csv), ',', quote, encoding, std::move(kinds)});
        if (!r.ok()) return "(" + r.error() + ")";
        auto open = OpenReply::decode(r.payload);
        EXPECT_TRUE(open);
        if (!open) return "(no reply)";
        EXPECT_EQ(open->doc_type, 1u);
        fs::path out = file(csv.stem().string() + "-out.csv");
        Reply saved = w().send(ExportTextRequest{open->doc, vorn_ipc::file_url(out), ';'});
        EXPECT_TRUE(saved.ok()) << saved.error();
        EXPECT_TRUE(w().send(CloseRequest{open->doc}).ok());
        return read_file(out);
    }
    static std::vector<std::string> temp_entries() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root_ / "profile" / "tmp"))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(Delimited, ATextOpensAsASheetWithItsCells) {
    write_file(file("people.csv"),
               "\xEF\xBB\xBFname,code,secret,count\r\n"
               "\"Doe, Jane\",007,x,3\r\n"
               "\"say \"\"hi\"\"\",0.5,y,-2.5\r\n"
               "\"</text:p><text:p>injected\",\"two\nlines\",z,12%\r\n");
    // The export quotes numbers: "3" is a number, 007 stayed text.
    EXPECT_EQ(round_trip(file("people.csv"), 0, {0, 1, 5, 0}),
              "name;code;count\n"
              "Doe, Jane;007;\"3\"\n"
              "\"say \"\"hi\"\"\";0.5;\"-2.5\"\n"
              "</text:p><text:p>injected;\"two\nlines\";12%\n");
    EXPECT_TRUE(w().wait_for_log("lok-worker: read " + vorn_ipc::file_url(file("people.csv")) +
                                 " as 4 rows of 3 columns, split by ','"));
    // The flat sheet was removed after the load. The engine may add folders of its own meanwhile (its
    // certificate store is made on first use), so only sheets count.
    auto sheets = temp_entries();
    std::erase_if(sheets, [](const std::string& name) { return !name.ends_with(".fods"); });
    EXPECT_EQ(sheets, std::vector<std::string>{});
}

TEST_F(Delimited, EightBitEncodingsAreRead) {
    write_file(file("latin.csv"), "caf\xE9,\x80 5\n");
    EXPECT_EQ(round_trip(file("latin.csv"), 6, {}), "caf\xC3\xA9;\xE2\x82\xAC 5\n");
    EXPECT_EQ(round_trip(file("latin.csv"), 8, {}), "caf\xC3\xA9;\xC2\x80 5\n");
}

TEST_F(Delimited, BadTextsAndOversizedSheetsAreRefused) {
    write_file(file("broken.csv"), "caf\xE9\n");
    EXPECT_EQ(round_trip(file("broken.csv"), 0, {}), "(the text is no valid UTF-8)");
    std::string missing = file("missing.csv").string();
    EXPECT_EQ(round_trip(file("missing.csv"), 0, {}),
              "(cannot read " + missing + ": No such file or directory (os error 2))");
    auto row = [](int n, char separator) {
        std::string text = "a";
        for (int i = 1; i < n; ++i) text += std::string{separator, 'a'};
        return text + "\n";
    };
    write_file(file("wide.csv"), row(1026, ','));
    EXPECT_EQ(round_trip(file("wide.csv"), 0, {}), "(the text has 1026 columns; a sheet holds 1024)");
    // Skipped columns do not count.
    EXPECT_EQ(round_trip(file("wide.csv"), 0, {5, 5}), row(1024, ';'));
}

TEST_F(Delimited, APlainOpenOfDelimitedTextOpensAsASheetWithTheSettingsTheEngineDetects) {
    write_file(file("plain.csv"), "a;b\n1;2\n");
    Reply r = w().send(OpenRequest{vorn_ipc::file_url(file("plain.csv")), ""});
    ASSERT_TRUE(r.ok()) << r.error();
    auto open = OpenReply::decode(r.payload);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->doc_type, 1u);
    fs::path out = file("plain-out.csv");
    ASSERT_TRUE(w().send(ExportTextRequest{open->doc, vorn_ipc::file_url(out), ','}).ok());
    EXPECT_EQ(read_file(out), "a,b\n\"1\",\"2\"\n");
    EXPECT_TRUE(w().send(CloseRequest{open->doc}).ok());
}

}  // namespace
