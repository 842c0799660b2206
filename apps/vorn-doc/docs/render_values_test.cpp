// What the window shows for the state it is given: the status counts with their plural forms, the loading
// placeholders, the open-mode and font notices, and the tab-strip keys.
#include <gtest/gtest.h>

#include <string>

#include "vorn-doc/chrome/status_counts.hpp"
#include "vorn-doc/docs/render_values.hpp"
#include "vorn-ui/i18n/i18n.hpp"
#include "vorn-widgets/kit_test.hpp"

namespace vorn_doc::docs {
namespace {

using vorn_office::OpenMode;
using vorn_office::WordCounts;

// The tests compare whole English sentences, so the en-US catalogue has to be installed before
// each one.
class RenderValues : public vorn_widgets::test::KitTest {
  protected:
    void SetUp() override {
        // The override replaces the kit's own set-up, so it has to run that here.
        KitTest::SetUp();
        vorn_ui::i18n::install_catalogs("en-US");
    }
};

TEST_F(RenderValues, StatusCountsUseTheSingularExactlyForOne) {
    struct Case {
        WordCounts counts;
        std::string shown;
    };
    // Without a selection, words and characters each choose their own plural, and zero takes the
    // plural. With one, the characters drop out and the noun follows the total: "1 of 1 word", but
    // "3 of 12 words".
    const Case cases[] = {
        {{.words = 1, .characters = 5}, "1 word, 5 characters"},
        {{.words = 12, .characters = 1}, "12 words, 1 character"},
        {{.words = 0, .characters = 0}, "0 words, 0 characters"},
        {{.words = 1, .characters = 5, .selected_words = 1, .selected_characters = 5}, "1 of 1 word"},
        {{.words = 12, .characters = 60, .selected_words = 3, .selected_characters = 14}, "3 of 12 words"},
        // A selection of spaces only has no word, and still is a selection.
        {{.words = 12, .characters = 60, .selected_words = 0, .selected_characters = 2}, "0 of 12 words"},
    };
    for (const auto& c : cases) EXPECT_EQ(chrome::status_count_text(c.counts).toStdString(), c.shown);
}

// One state goes through three steps: nothing open, two opens loading with no active id, then the
// second of them active. `tabs` stays empty throughout, so every text comes from the pending opens
// or the fallbacks.
TEST_F(RenderValues, WithoutATabTheWindowNamesTheOpenStillLoadingItShows) {
    vorn_office::OfficeState office;
    EXPECT_EQ(window_title(office).toStdString(), "VornDoc");
    EXPECT_EQ(state_text(office).toStdString(), "");
    EXPECT_EQ(empty_title(office).toStdString(), "No open document");
    EXPECT_TRUE(tab_items(office).empty());

    // No active id is set yet, so the first open, tab 4, is the one shown.
    office.pending_opens = {{.tab_id = 4, .display_name = "report.docx"},
                            {.tab_id = 5, .display_name = "b.odt"}};
    EXPECT_EQ(state_text(office).toStdString(), "Opening report.docx…");
    EXPECT_EQ(empty_title(office).toStdString(), "Opening report.docx…");
    const auto items = tab_items(office);
    // An assertion that ends the test, since the lines below index both items.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, "4");
    EXPECT_EQ(items[0].title, "report.docx");
    EXPECT_EQ(items[0].icon, vorn_widgets::primitives::IconName::LoaderCircle);
    EXPECT_EQ(items[1].id, "5");
    EXPECT_EQ(shown_open(office)->tab_id, 4u);

    // An open the window brought forward is the one it names.
    office.active_tab = 5;
    // Id 5 matches no document tab, so the search goes on to the pending opens and picks the
    // second rather than the first.
    EXPECT_EQ(shown_open(office)->tab_id, 5u);
    EXPECT_EQ(state_text(office).toStdString(), "Opening b.odt…");
    EXPECT_EQ(empty_title(office).toStdString(), "Opening b.odt…");
}

// The same tab is changed step by step, so the order counts: the plain open without a banner is
// checked before the session becomes read-only, which nothing here undoes.
TEST_F(RenderValues, TheBannerNamesAnOpenModeWithItsSaveAsFormatsOrAFileNoSaveMayReach) {
    vorn_office::DocumentTab tab;
    tab.display_name = "budget.docm";
    // The expected "DOCX/ODT" depends on the order of this list, as only its first two entries are
    // named.
    const std::vector<std::string> formats = vorn_office::doc_formats().save_formats;
    tab.open_mode = OpenMode::Macros;
    auto notice = open_mode_notice(tab, formats);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->id, "office-risk");
    EXPECT_EQ(notice->text.toStdString(),
              "budget.docm holds macros. Vorn runs none; Save As writes a DOCX/ODT copy.");
    EXPECT_EQ(notice->kind, vorn_widgets::feedback::MessageKind::Warning);
    tab.open_mode = OpenMode::Repaired;
    // A search backwards from position 0 can match only at the start, so this checks the opening
    // words and leaves the rest of the sentence free.
    EXPECT_EQ(open_mode_notice(tab, formats)->text.toStdString().rfind("budget.docm is damaged.", 0), 0u);
    tab.open_mode = OpenMode::Plain;
    EXPECT_FALSE(open_mode_notice(tab, formats));

    // A plain tab whose file no save may reach says so, and why, before the first key.
    tab.display_name = "ch1.docx";
    // From here the plain tab reaches the read-only banner; `held_by` stays unset, so the access
    // value alone chooses the text.
    tab.session.set_read_only();
    const std::pair<vorn_files::save::WriteAccess, std::string> cases[] = {
        {vorn_files::save::WriteAccess::FileReadOnly,
         "ch1.docx is read-only: the file does not let you write to it. Save As writes a copy; the file "
         "stays "
         "as it is."},
        {vorn_files::save::WriteAccess::FolderReadOnly,
         "ch1.docx is read-only: its folder does not let you write to it. Save As writes a copy elsewhere; "
         "the "
         "file stays as it is."},
    };
    for (const auto& [access, text] : cases) {
        tab.access = access;
        auto read_only = open_mode_notice(tab, formats);
        ASSERT_TRUE(read_only);
        EXPECT_EQ(read_only->id, "office-read-only");
        EXPECT_EQ(read_only->text.toStdString(), text);
        EXPECT_EQ(read_only->kind, vorn_widgets::feedback::MessageKind::Warning);
    }
}

TEST_F(RenderValues, MissingFontsAreListedInOneNotice) {
    // An empty list gives no notice at all, rather than one with no names.
    EXPECT_FALSE(fonts_notice({}));
    auto notice = fonts_notice({"Calibri", "Cambria"});
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->id, "doc-fonts");
    EXPECT_EQ(notice->text.toStdString(),
              "Fonts not on this computer: Calibri, Cambria. Others stand in, so lines and pages may move.");
}

TEST_F(RenderValues, TabKeysAreTheTabIdsInDecimal) {
    EXPECT_EQ(parse_tab_key("0"), 0u);
    // The largest 64-bit value still has to parse; the last key in the loop below is one more and
    // has to stop the program.
    EXPECT_EQ(parse_tab_key("18446744073709551615"), 18446744073709551615u);
    // Each death check runs in a child process, so the loop goes on after a stop. The keys cover
    // no digits, a letter, a trailing letter, a sign and overflow.
    for (const char* key : {"", "x", "1x", "-1", "18446744073709551616"})
        EXPECT_DEATH(parse_tab_key(key), "tab ids are numbers") << key;
}

}  // namespace
}  // namespace vorn_doc::docs
