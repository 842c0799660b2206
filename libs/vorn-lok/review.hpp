#pragma once
// Readers of the engine's review and navigation answers: comments (".uno:ViewAnnotations"), tracked changes
// (".uno:AcceptTrackedChanges"), counts (".uno:WordCount"), headings (".uno:Outline"), bookmarks
// (".uno:Bookmarks") and the current formula (".uno:Formula"), plus the rectangle texts they and the page
// rectangles carry. One bad entry fails the whole read; nothing partial is returned.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn-base/error.hpp"
#include "vorn-lok/client/feed.hpp"

namespace vorn_lok::review {

// The document state record's rectangle in document twips.
using TwipRect = client::TwipRect;

struct CommentEntry {
    std::string id;         // decimal text
    std::string parent_id;  // decimal text, "0" for a thread's first comment
    std::string author;
    std::string text;  // plain text
    bool resolved = false;
    std::string date_time;
    TwipRect anchor;
    bool operator==(const CommentEntry&) const = default;
};

struct RedlineEntry {
    std::optional<TwipRect> range;  // the first rectangle of the change
    std::uint64_t index = 0;
    std::string author;
    std::string type;
    std::string description;
    std::string date_time;
    bool operator==(const RedlineEntry&) const = default;
};

struct OutlineEntry {
    std::string text;
    std::uint64_t level = 0;
    TwipRect rect;
    bool current = false;
    bool operator==(const OutlineEntry&) const = default;
};

struct BookmarkEntry {
    std::string name;
    std::optional<TwipRect> rect;
    bool operator==(const BookmarkEntry&) const = default;
};

struct DocumentCounts {
    std::uint64_t document_words = 0;
    std::uint64_t document_characters = 0;
    std::uint64_t selection_words = 0;
    std::uint64_t selection_characters = 0;
    bool operator==(const DocumentCounts&) const = default;
};

vorn::Result<std::vector<CommentEntry>> read_comments(std::string_view json);
vorn::Result<std::vector<RedlineEntry>> read_redlines(std::string_view json);
vorn::Result<std::vector<OutlineEntry>> read_outline(std::string_view json);
vorn::Result<std::vector<BookmarkEntry>> read_bookmarks(std::string_view json);
vorn::Result<DocumentCounts> read_statistics(std::string_view json);
// The current formula, none when the answer holds none.
vorn::Result<std::optional<std::string>> read_formula(std::string_view json);

// "x, y, width, height" as four signed 32-bit decimals.
vorn::Result<TwipRect> read_rect(std::string_view text);
// The page-rectangle reply: rectangles separated by ";", one a page; failures are of kind other.
vorn::Result<std::vector<TwipRect>> read_page_rects(std::string_view text);

// A comment's HTML as plain text: paragraph ends and line breaks become newlines, tags are dropped,
// the common entities are decoded.
std::string plain_text_of_html(std::string_view html);

}  // namespace vorn_lok::review
