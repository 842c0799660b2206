#pragma once
// What typing left of a document's paragraphs, told from two plain-text copies and the engine's undo lists
// (".uno:Undo") before and after it: a copy of the whole document in a flat file, which names each
// paragraph's style and level, takes about a second in some hundreds of pages, the plain text and the undo
// list a few hundredths of that.
#include <string_view>
#include <vector>

namespace vorn_lok::worker {

// The paragraphs of a plain-text copy that ends each paragraph with "\r".
std::vector<std::string_view> plain_paragraphs(std::string_view plain);

// What the undo list `now` tells of the edits since the list `before`: typing alone when nothing was added
// but typing, replacing a selection and deleting (actions whose comment the engine starts with "Typing: ",
// "Replace: " or "Delete “"), and no paragraph end was typed ("Typing: “\r”"): none of that makes a
// paragraph or moves one, though it may join some ("Replace: Paragraphs → “x”"; the deletions that join,
// "Delete paragraph" and "Delete Paragraphs", are none of them). Of that, insertions alone when all of it
// was "Typing: ". The newest action of `before` may have taken more of the same typing. An unreadable list
// tells of other edits.
enum class Typed { Other, Inserted, Edited };
Typed typed_since(std::string_view before, std::string_view now);

}  // namespace vorn_lok::worker
