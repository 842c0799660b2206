// Document handles on the real worker and the installed engine: open, size, view area, page rectangles, the
// geometry read under the worker lock, the revision check of numbered commands, the author, and documents
// that cannot be opened.
#include "vorn-lok/client/doc.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/client/client.hpp"
#include "vorn-lok/client/spawn.hpp"
#include "vorn-platform/logging/logging.hpp"

namespace fs = std::filesystem;
namespace logging = vorn_platform::logging;
using namespace vorn_lok::client;

namespace {

constexpr std::string_view kDocument =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
    R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3")"
    R"( office:mimetype="application/vnd.oasis.opendocument.text">)"
    R"(<office:body><office:text><text:p>Handles.</text:p></office:text></office:body>)"
    R"(</office:document>)";

// One worker for the whole binary, behind the worker lock as the app keeps it.
class RealHandles : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ::setenv("VORN_LOK_WORKER", VORN_LOK_WORKER_PATH, 1);
        ::unsetenv("VORN_LOK_DIR");
        logging::capture_log::capture("debug");
        std::string tmpl = (fs::temp_directory_path() / "vorn-handles-engine-XXXXXX").string();
        dir_ = new fs::path(::mkdtemp(tmpl.data()));
        auto lok_dir = find_lok_dir();
        ASSERT_TRUE(lok_dir) << lok_dir.error().message;
        auto client = spawn_engine(*lok_dir, *dir_ / "profile");
        ASSERT_TRUE(client) << client.error().message;
        lock_ = new WorkerLock(std::string(kWorkerLockName), std::move(*client));
    }
    static void TearDownTestSuite() {
        delete lock_;
        std::error_code ec;
        fs::remove_all(*dir_, ec);
        delete dir_;
    }
    void SetUp() override { ASSERT_TRUE(lock_ && lock_->unguarded()) << "no worker"; }

    EngineClient& client() { return *lock_->unguarded(); }
    std::string write(const std::string& name, std::string_view content) {
        fs::path path = *dir_ / name;
        std::ofstream(path, std::ios::binary) << content;
        return vorn_ipc::file_url(path);
    }
    DocHandle open_text() {
        auto h = client().open(write("a.fodt", kDocument));
        EXPECT_TRUE(h) << h.error().message;
        return h ? *h : DocHandle{};
    }
    static bool in_feed(EngineClient& c, std::uint64_t doc) {
        return c.feed()->watch(doc, ~0ull, [] {}).has_value();
    }

    static inline fs::path* dir_ = nullptr;
    static inline WorkerLock* lock_ = nullptr;
};

TEST_F(RealHandles, OpensSizesAndCloses) {
    DocHandle h = open_text();
    EXPECT_EQ(h.worker, client().worker_number());
    EXPECT_EQ(h.revision_stamp, 0u);
    EXPECT_EQ(h.doc_type, 0u);
    EXPECT_TRUE(in_feed(client(), h.doc));

    auto size = h.document_size(client());
    ASSERT_TRUE(size) << size.error().message;
    EXPECT_GT(size->width, 10000u);
    EXPECT_GT(size->height, 15000u);
    // No view area yet: the tile zoom reads 0 and 0.
    EXPECT_EQ(h.size_and_zoom(client()), (SizeAndZoom{size->width, size->height, 0, 0}));
    ASSERT_TRUE(h.set_view_area(client(), 0, 0, 12240, 15840, 256, 3840));

    auto geometry = read_view_geometry(*lock_, h);
    ASSERT_TRUE(geometry) << geometry.error().message;
    EXPECT_EQ(geometry->size, (SizeAndZoom{size->width, size->height, 256, 3840}));
    ASSERT_EQ(geometry->pages.size(), 1u);
    EXPECT_GT(geometry->pages[0].width, 10000);
    EXPECT_EQ(h.page_rects(client()), geometry->pages);

    ASSERT_TRUE(h.close(client()));
    EXPECT_FALSE(in_feed(client(), h.doc));
    // The worker no longer knows the document: a close still answers, other requests fail.
    EXPECT_TRUE(h.close(client()));
    EXPECT_EQ(h.document_size(client()).error(), vorn::Error::other("no such document"));
}

TEST_F(RealHandles, ADocumentThatCannotOpenLeavesTheWorkerInService) {
    const std::string broken = write("broken.odt", "PK\x03\x04 this is no zip archive");
    const std::string missing = vorn_ipc::file_url(*dir_ / "missing.odt");
    for (const std::string& url : {broken, missing}) {
        auto opened = client().open(url);
        ASSERT_FALSE(opened) << url;
        EXPECT_EQ(opened.error().kind, vorn::ErrorKind::Other) << opened.error().message;
        EXPECT_FALSE(opened.error().message.empty());
    }
    DocHandle h = open_text();
    EXPECT_TRUE(h.document_size(client()));
    EXPECT_TRUE(h.close(client()));
}

TEST_F(RealHandles, NumberedCommandsAreRefusedOnceTheDocumentMoved) {
    DocHandle h = open_text();
    auto read_at = h.revision(client());
    ASSERT_TRUE(read_at) << read_at.error().message;
    // A function completion is an edit: the worker raises the revision for it, even if nothing completes.
    (void)h.complete_function(client(), "SUM");
    auto now = h.revision(client());
    ASSERT_TRUE(now);
    ASSERT_EQ(now->revision_stamp, read_at->revision_stamp + 1);

    const std::vector<CommandCall> numbered = {{"format.bold", {}}, {"paragraph.tab", {"0", "100", "false"}}};
    EXPECT_EQ(read_at->run_commands(client(), numbered),
              vorn::fail(vorn::Error::other(fmt::format("stale: document {} is at {}, not {}", h.doc,
                                                        now->revision_stamp, read_at->revision_stamp))));
    // No command went out: a command would have raised the revision again.
    EXPECT_EQ(h.revision(client())->revision_stamp, now->revision_stamp);
    bool logged = false;
    for (const auto& r : logging::capture_log::records())
        logged |= r.target == "vorn_lok::client::doc" && r.message == "lok: completes a function";
    EXPECT_TRUE(logged);
    EXPECT_TRUE(h.close(client()));
}

TEST_F(RealHandles, TheAuthorIsHandedToTheWorker) {
    ASSERT_TRUE(client().set_author("Ann Example"));
    EXPECT_EQ(client().author(), "Ann Example");
}

}  // namespace
