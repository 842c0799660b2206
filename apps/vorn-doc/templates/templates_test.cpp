// The template files and previews as the catalogs make them, and the flat ODF escaping.
#include <gtest/gtest.h>

#include <string>

#include "vorn-doc/templates/templates.hpp"
#include "vorn-ui/i18n/i18n.hpp"
#include "vorn-widgets/i18n/i18n.hpp"

using namespace vorn_doc::templates;

namespace {

// Written out again because the constants in templates.cpp are local to that file. A change to the
// header or footer there has to be made here as well, or the exact comparisons below fail.
constexpr std::string_view kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.3\" "
    "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:body><office:text>";
constexpr std::string_view kFooter = "</office:text></office:body></office:document>\n";

class Templates : public ::testing::Test {
  protected:
    // The texts expected below are the English ones, so the catalog is set for each test and
    // removed afterwards; no test inherits another's language.
    void SetUp() override { vorn_ui::i18n::install_catalogs("en-US"); }
    void TearDown() override { vorn_widgets::i18n::uninstall(); }
};

TEST_F(Templates, TheBlankTemplateIsOneEmptyParagraphBetweenHeaderAndFooter) {
    EXPECT_EQ(template_body(0), std::string(kHeader) + "<text:p></text:p>" + std::string(kFooter));
}

TEST_F(Templates, TheEnglishReportIsATitleAndTwoHeadedSectionsWithNothingBetweenThem) {
    EXPECT_EQ(template_body(1), std::string(kHeader) +
                                    "<text:p text:style-name=\"Title\">Report Title</text:p>"
                                    "<text:h text:outline-level=\"1\">Summary</text:h>"
                                    "<text:p>Write here.</text:p>"
                                    "<text:h text:outline-level=\"1\">Details</text:h>"
                                    "<text:p>Write here.</text:p>" +
                                    std::string(kFooter));
}

TEST_F(Templates, TheLetterKeepsItsEmptyParagraphsInPlace) {
    // The first and last paragraphs use the same key, so "Your Name" stands at both ends.
    EXPECT_EQ(template_body(2), std::string(kHeader) +
                                    "<text:p>Your Name</text:p><text:p>Date</text:p><text:p></text:p>"
                                    "<text:p>Recipient Name</text:p><text:p></text:p>"
                                    "<text:p>Dear Recipient,</text:p><text:p>Write here.</text:p>"
                                    "<text:p></text:p><text:p>Sincerely,</text:p><text:p>Your Name</text:p>" +
                                    std::string(kFooter));
}

TEST_F(Templates, TheChineseReportHasChineseHeadings) {
    // Replaces the English catalog from SetUp; the body is built afterwards because texts are
    // looked up at the call.
    vorn_ui::i18n::install_catalogs("zh-CN");
    const std::string body = template_body(1);
    const std::string title = vorn_ui::i18n::i18n_text("doc.report.title").toStdString();
    // Without this check a fallback to English would pass the next one, since the title and the
    // body come from the same catalog.
    EXPECT_NE(title, "Report Title");
    EXPECT_NE(body.find("<text:p text:style-name=\"Title\">" + title + "</text:p>"), std::string::npos);
    EXPECT_EQ(body.find("Summary"), std::string::npos);
}

TEST(EscapeXmlText, EscapesAmpersandAndAnglesOnceAndLeavesQuotes) {
    // The case "&lt;" shows that input which looks escaped is treated as plain text. The Chinese
    // case shows that the bytes of longer UTF-8 characters pass through unchanged.
    const struct {
        std::string_view in, out;
    } cases[] = {
        {"", ""},
        {"Tom & Jerry", "Tom &amp; Jerry"},
        {"a <b> c", "a &lt;b&gt; c"},
        {"&lt;", "&amp;lt;"},
        {"\"it's\"", "\"it's\""},
        {"报告 & 摘要", "报告 &amp; 摘要"},
    };
    for (const auto& c : cases) EXPECT_EQ(escape_xml_text(c.in), c.out) << c.in;
}

TEST_F(Templates, PreviewsAreMarkdownBlocksJoinedWithBlankLines) {
    // A single empty paragraph has no separator before it, so the preview is empty.
    EXPECT_EQ(template_preview(0), "");
    EXPECT_EQ(template_preview(1),
              "# Report Title\n\n## Summary\n\nWrite here.\n\n## Details\n\nWrite here.");
    // Date, an empty paragraph and the recipient give two separators in a row, hence the four line
    // breaks.
    EXPECT_EQ(template_preview(2),
              "Your Name\n\nDate\n\n\n\nRecipient Name\n\n\n\nDear Recipient,\n\nWrite here.\n\n\n\n"
              "Sincerely,\n\nYour Name");
}

TEST_F(Templates, ThePickerListsBlankReportAndLetterWithTheirTextsAndPreviews) {
    const auto entries = template_entries();
    ASSERT_EQ(entries.size(), 3u);
    // The whole entry is compared here, icon and category included; the other two are checked by
    // the fields that differ between templates.
    EXPECT_EQ(entries[0], (TemplateEntry{"Blank", "\u25A4", "Documents", "An empty page", ""}));
    EXPECT_EQ(entries[1].title, "Report");
    EXPECT_EQ(entries[1].description, "A title and two sections");
    EXPECT_EQ(entries[1].preview, template_preview(1));
    EXPECT_EQ(entries[2].title, "Letter");
    EXPECT_EQ(entries[2].description, "Sender, date, recipient, greeting");
}

// No catalog is installed, and none is needed: the index is checked before a text is looked up.
TEST(TemplatesDeath, AnIndexOutsideTheTableStops) {
    // 3 is the first index past the table. The call runs in a child process, so the stop does not
    // end the test program.
    EXPECT_DEATH(template_at(3), "a template index is 0, 1 or 2");
}

}  // namespace
