// Spelling suggestions on the real worker with the installed engine: a right click on a misspelt word offers
// the engine's suggestions, and choosing one replaces the word in the document.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/files.hpp"
#include "vorn-doc/docs/docs.hpp"
#include "vorn-doc/menu/spelling_menu.hpp"
#include "vorn-doc/tests/docs_on_engine.hpp"
#include "vorn-lok/view/pointer.hpp"
#include "vorn-office/open/open_flow.hpp"
#include "vorn-ui/i18n/i18n.hpp"
#include "vorn-widgets/feedback/toast.hpp"

namespace fs = std::filesystem;
using vorn_lok::view::LokView;

namespace {

constexpr auto kSpellingDeadline = std::chrono::seconds(30);
// The worker's first load starts the engine's document machinery; on a busy machine that alone takes tens of
// seconds.
constexpr auto kLoadDeadline = std::chrono::seconds(120);

// One paragraph in US English, so the engine checks it with the installed dictionary.
std::string english_text(std::string_view body) {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>)"
                       R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
                       R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
                       R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")"
                       R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3")"
                       R"( office:mimetype="application/vnd.oasis.opendocument.text">)"
                       R"(<office:styles><style:default-style style:family="paragraph">)"
                       R"(<style:text-properties fo:language="en" fo:country="US"/>)"
                       R"(</style:default-style></office:styles>)"
                       R"(<office:body><office:text><text:p>)") +
           std::string(body) + "</text:p></office:text></office:body></office:document>";
}

class SpellingOnEngine : public vorn_doc::testing::DocsOnEngine {
  protected:
    vorn_office::DocumentTab* doc_tab(std::uint64_t id) { return vorn_office::find_tab(docs_->office(), id); }
    bool doc_idle(std::uint64_t id) {
        auto* t = doc_tab(id);
        return t && t->view->inputs_applied == t->view->inputs_queued;
    }
    std::uint64_t open_text(std::string_view text) {
        const fs::path path = root_ / "spelling.fodt";
        vorn_test_support::write_file(path, english_text(text));
        const std::uint64_t id = docs_->office().tab_counter;
        vorn_office::open::open_path(*docs_, path, "");
        EXPECT_TRUE(wait_until([&] { return doc_idle(id); }, kLoadDeadline)) << path;
        return id;
    }

    // The open document's text as the engine writes it.
    std::string document_text(std::uint64_t id) {
        const fs::path out = root_ / "text.txt";
        auto done = lock_->with([&](auto& client) {
            return doc_tab(id)->view->handle().save_as(*client, vorn_ipc::file_url(out), "txt");
        });
        EXPECT_TRUE(done) << done.error().message;
        return vorn_test_support::read_file(out);
    }
};

TEST_F(SpellingOnEngine, ARightClickOnAMisspeltWordOffersSuggestionsAndOneReplacesTheWord) {
    const auto id = open_text("Helol world");
    ASSERT_TRUE(doc_tab(id));
    docs_->office().active_tab = id;
    LokView& view = *doc_tab(id)->view;
    // Spelling is checked as one types: the view shows the engine's own switch.
    ASSERT_TRUE(
        wait_until([&] { return view.command_state(".uno:SpellOnline") != nullptr; }, kSpellingDeadline));
    EXPECT_EQ(*view.command_state(".uno:SpellOnline"), "true");
    ASSERT_TRUE(view.cursor);
    // Inside the first word, on the caret's line.
    const auto at = view.window_point_of(view.cursor->x + 150, view.cursor->y + view.cursor->height / 2);
    vorn_lok::view::on_mouse_down(view, at, Qt::RightButton, 1, {});
    vorn_lok::view::on_mouse_up(view, at, Qt::RightButton, 1, {});
    auto& slot = docs_->offered_menu();
    ASSERT_TRUE(wait_until([&] { return slot.menu.has_value(); }, kSpellingDeadline));
    ASSERT_TRUE(slot.menu->menu.suggestions) << "the engine offered its plain text menu over a misspelt word";
    const auto& suggestions = *slot.menu->menu.suggestions;
    ASSERT_FALSE(suggestions.empty());
    const auto hello =
        std::ranges::find(suggestions, std::string("Hello"), &vorn_lok::values::Suggestion::text);
    ASSERT_NE(hello, suggestions.end());

    const auto menu = vorn_doc::menu::spelling_menu(*docs_, slot.menu->menu);
    const auto* row = menu[static_cast<std::size_t>(hello - suggestions.begin())].row();
    ASSERT_TRUE(row);
    ASSERT_EQ(row->label, "Hello");
    (*row->handler)(nullptr);
    ASSERT_TRUE(wait_until([&] { return doc_idle(id); }, kSpellingDeadline));
    const std::string text = document_text(id);
    EXPECT_NE(text.find("Hello world"), std::string::npos) << text;
    EXPECT_EQ(text.find("Helol"), std::string::npos) << text;
}

}  // namespace
