// The navigator's lists read from a real document on the installed engine: headings of three levels in
// order, and the bookmarks with their places.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "support/files.hpp"
#include "vorn-doc/navigate/lists_job.hpp"
#include "vorn-doc/navigate/navigator.hpp"
#include "vorn-ipc/file_url.hpp"
#include "vorn-lok/client/engine_test_support.hpp"

namespace vorn_doc::navigate {
namespace {

using vorn_lok::client::EngineClient;

constexpr std::string_view kDocument =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
    R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3")"
    R"( office:mimetype="application/vnd.oasis.opendocument.text"><office:body><office:text>)"
    R"(<text:h text:outline-level="1">Chapter</text:h><text:p>Intro <text:bookmark text:name="start"/>here.</text:p>)"
    R"(<text:h text:outline-level="2">Section</text:h><text:p>Body.</text:p>)"
    R"(<text:h text:outline-level="3">Detail</text:h><text:p>More <text:bookmark text:name="end"/>text.</text:p>)"
    R"(</office:text></office:body></office:document>)";

TEST(NavigatorOnTheEngine, ADocumentsHeadingsAndBookmarksBecomeThePanesLists) {
    ::setenv("VORN_LOK_WORKER", VORN_LOK_WORKER_PATH, 1);
    ::unsetenv("VORN_LOK_DIR");
    vorn_test_support::TempDir dir("vorn-navigate-engine");
    auto client = vorn_lok::client::test_support::start_engine(dir / "profile");
    ASSERT_TRUE(client) << client.error().message;
    EngineClient& engine = **client;
    vorn_test_support::write_file(dir / "headings.fodt", kDocument);
    auto doc = engine.open(vorn_ipc::file_url(dir / "headings.fodt"));
    ASSERT_TRUE(doc) << doc.error().message;

    auto lists = navigator_lists_job(engine, *doc);
    ASSERT_TRUE(lists) << lists.error().message;
    Navigator nav(nullptr, [](auto, auto, auto) {});
    nav.apply_lists(std::move(*lists));
    ASSERT_EQ(nav.outline().size(), 3u);
    EXPECT_EQ(nav.outline()[0].text, "Chapter");
    EXPECT_EQ(nav.outline()[1].text, "Section");
    EXPECT_EQ(nav.outline()[2].text, "Detail");
    // Each depth one level deeper (the worker's own outline reads counts them from 1).
    EXPECT_EQ(nav.outline()[1].level, nav.outline()[0].level + 1);
    EXPECT_EQ(nav.outline()[2].level, nav.outline()[0].level + 2);
    EXPECT_LT(nav.outline()[0].rect.y, nav.outline()[2].rect.y);

    ASSERT_EQ(nav.bookmarks().size(), 2u);
    EXPECT_EQ(nav.bookmarks()[0].name, "start");
    EXPECT_EQ(nav.bookmarks()[1].name, "end");
    EXPECT_GT(nav.mark_jump(1).y, nav.mark_jump(0).y);
    EXPECT_TRUE(doc->close(engine));
}

}  // namespace
}  // namespace vorn_doc::navigate
