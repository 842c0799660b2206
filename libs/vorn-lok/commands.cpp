/*
 * Turns a short command id plus a list of text values into the JSON argument text for a .uno:
 * command, and answers bad input with an invalid_input error. A constant table ties each id to its
 * .uno: name, its argument specs and a check kind; find_command looks the id up, and
 * build_command_arguments matches the values to the specs by position, checks them and writes the
 * JSON. collect_commands runs both steps over a batch and keeps the calls only if the whole batch
 * passes. needs_revision_check reads the same specs to tell whether a call points at something by
 * its number. Nothing here changes shared state or runs a command; the .uno: name and the check
 * kind are only carried for callers.
 */
#include "vorn-lok/commands.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

#include "vorn-lok/white_space.hpp"

namespace vorn_lok::commands {

namespace {

// These helpers build the specs at compile time from string literals, so the name views stay valid
// for the whole run. Designated initializers must follow the member order of ArgSpec; reordering
// its members means reordering them here. A Text value must not be blank, and its content is
// otherwise passed on unchecked.
constexpr ArgSpec text(std::string_view name) { return {.kind = ArgKind::Text, .name = name}; }
// The one kind that may be blank: build_command_arguments skips its blank test for it, so an empty
// value is sent as an empty string. The argument still has to be present in the value list.
constexpr ArgSpec search_text(std::string_view name) { return {.kind = ArgKind::SearchText, .name = name}; }
// Handled here just like Text: blank is refused and the JSON type is string. Whether such a font
// exists is not tested.
constexpr ArgSpec font_name(std::string_view name) { return {.kind = ArgKind::FontName, .name = name}; }
// Carries no bounds of its own. The range 1..999 and the 0.05 step are fixed in check_float, so a
// new float argument with other limits needs a change there as well.
constexpr ArgSpec float_value(std::string_view name) { return {.kind = ArgKind::Float, .name = name}; }
// Takes exactly true or false in lower case; 1, True or yes are refused.
constexpr ArgSpec boolean(std::string_view name) { return {.kind = ArgKind::Boolean, .name = name}; }
// Both bounds are inclusive, and 64 bits wide so that they can hold an unsigned 32-bit maximum.
// Equal bounds pin the argument to one value, which the caller must still pass. The uno_type text
// goes into the JSON unchanged, so it has to be the type name that the command expects for this
// argument.
constexpr ArgSpec integer(std::string_view name, std::int64_t min, std::int64_t max,
                          std::string_view uno_type) {
    return {.kind = ArgKind::Integer, .name = name, .min = min, .max = max, .uno_type = uno_type};
}
// Describes a fixed part of a command: it uses up no caller value, and drawn alone decides what
// border_line_value writes for it.
constexpr ArgSpec border_line(std::string_view name, bool drawn) {
    return {.kind = ArgKind::BorderLine, .name = name, .drawn = drawn};
}

// The arguments of the 122 records that take any, in table order.
constexpr ArgSpec kFormatFont[] = {font_name("CharFontName.FamilyName")};
// The value is sent as the caller wrote it, so 10.5 goes out as the text 10.5 with type float.
constexpr ArgSpec kFormatSize[] = {float_value("FontHeight.Height")};
// Both names are required. Their order here is the order in which the caller must give the values,
// as in every spec array.
constexpr ArgSpec kFormatStyle[] = {text("Style"), text("FamilyName")};
// 16777215 is 2^24 - 1, so any 24-bit colour fits, written as a decimal number; a form such as
// #FF0000 fails check_integer.
constexpr ArgSpec kFormatColor[] = {integer("FontColor.Color", 0, 16777215, "long")};
// Unlike the font colour, this range also lets -1 through. The table shading and cell fill
// arguments do the same.
constexpr ArgSpec kFormatHighlight[] = {integer("CharBackColor.Color", -1, 16777215, "long")};
// There is no way to send only one of the two margins: a list with one value is refused, so a
// caller changing one must repeat the other. Zero is accepted.
constexpr ArgSpec kParagraphSpacing[] = {integer("ULSpacing.TopMargin", 0, 10000, "long"),
                                         integer("ULSpacing.BottomMargin", 0, 10000, "long")};
// Index is one of the names in names_an_item, and this is the only such argument whose range
// admits -1. That value is what needs_revision_check exempts: with -1 the call needs no check,
// with 0 it does.
constexpr ArgSpec kParagraphTab[] = {integer("Index", -1, 99, "long"), integer("Position", 0, 31680, "long"),
                                     boolean("Remove")};
// Shares its argument names with style.update but accepts more families, 1..8 against 1..2, so a
// family number valid here can be refused there.
constexpr ArgSpec kStyleNew[] = {text("Param"), integer("Family", 1, 8, "unsigned short")};
constexpr ArgSpec kStyleUpdate[] = {text("Param"), integer("Family", 1, 2, "unsigned short")};
constexpr ArgSpec kPageSize[] = {integer("AttributePageSize.Width", 1000, 600000, "long"),
                                 integer("AttributePageSize.Height", 1000, 600000, "long")};
// Goes to the same .uno: command as page.size, with three more arguments. Both records start with
// width and height, so keep those ranges in step when one changes.
constexpr ArgSpec kPageOrientation[] = {
    integer("AttributePageSize.Width", 1000, 600000, "long"),
    integer("AttributePageSize.Height", 1000, 600000, "long"), boolean("AttributePage.Landscape"),
    integer("AttributePage.Layout", 0, 3, "long"), integer("AttributePage.NumType", 0, 99, "long")};
// Left and right travel together, as do upper and lower in the next array; each pair has its own
// command, so changing all four margins takes two calls.
constexpr ArgSpec kPageMarginsLr[] = {integer("Page.Left", 0, 99990, "long"),
                                      integer("Page.Right", 0, 99990, "long")};
constexpr ArgSpec kPageMarginsUl[] = {integer("Page.Upper", 0, 99990, "long"),
                                      integer("Page.Lower", 0, 99990, "long")};
constexpr ArgSpec kPageColumns[] = {integer("PageColumnType", 1, 3, "short")};
// Kind has the single legal value 3, yet it is still a positional value: the caller passes 3 first
// and the template name second. Passing 2 gives the error "Kind is out of 3..3: 2".
constexpr ArgSpec kPageSection[] = {integer("Kind", 3, 3, "short"), text("TemplateName")};
// The argument is a real on/off value, so false is accepted too, although the id ends in on. The
// footer record works the same way.
constexpr ArgSpec kHeaderOn[] = {boolean("SwPageHeaderItem")};
constexpr ArgSpec kFooterOn[] = {boolean("SwPageFooterItem")};
constexpr ArgSpec kHeaderLayout[] = {integer("SwPageHeaderLayout", 0, 3, "short")};
constexpr ArgSpec kFooterLayout[] = {integer("SwPageFooterLayout", 0, 3, "short")};
// A table needs at least one column and one row, so zero is refused. Columns come first; swapping
// the two would pass unnoticed while both numbers are 99 or less.
constexpr ArgSpec kTableInsert[] = {integer("Columns", 1, 99, "unsigned short"),
                                    integer("Rows", 1, 999, "unsigned short")};
// Starts at 2, since splitting into one part would change nothing.
constexpr ArgSpec kTableSplit[] = {integer("Amount", 2, 9, "long"), boolean("Horizontal")};
// Index makes this call count as pointing at an item in needs_revision_check. Offset may be
// negative, so the border can move either way.
constexpr ArgSpec kTableBorder[] = {text("BorderType"), integer("Index", 0, 999, "unsigned short"),
                                    integer("Offset", -600000, 600000, "long")};
// Holds only border lines, so the caller passes an empty value list and still gets a JSON object
// with six entries.
constexpr ArgSpec kTableBordersAll[] = {
    border_line("OuterBorder.LeftBorder", true), border_line("OuterBorder.RightBorder", true),
    border_line("OuterBorder.TopBorder", true),  border_line("OuterBorder.BottomBorder", true),
    border_line("InnerBorder.Horizontal", true), border_line("InnerBorder.Vertical", true)};
// The six lines are sent with zero width, not left out, so each border is named in the command
// even when none is to be drawn. The record uses the same .uno: command as table.borders_all and
// differs only in the drawn flags.
constexpr ArgSpec kTableBordersNone[] = {
    border_line("OuterBorder.LeftBorder", false), border_line("OuterBorder.RightBorder", false),
    border_line("OuterBorder.TopBorder", false),  border_line("OuterBorder.BottomBorder", false),
    border_line("InnerBorder.Horizontal", false), border_line("InnerBorder.Vertical", false)};
constexpr ArgSpec kTableShading[] = {integer("TableCellBackgroundColor.Color", -1, 16777215, "long")};
constexpr ArgSpec kTableRowSplit[] = {boolean("RowSplit")};
constexpr ArgSpec kImageInsert[] = {text("FileName")};
// The same property names occur in object.width and object.height, but with type long and other
// ranges. Here both are required in one call and typed uint32, so the specs cannot be swapped for
// one another.
constexpr ArgSpec kImageSize[] = {integer("TransformWidth", 57, 340000, "uint32"),
                                  integer("TransformHeight", 57, 340000, "uint32")};
constexpr ArgSpec kBookmarkInsert[] = {text("Bookmark")};
// Both parts must be non-blank: a link without a visible text is refused, not filled in from its
// URL.
constexpr ArgSpec kLinkInsert[] = {text("Hyperlink.Text"), text("Hyperlink.URL")};
// Type and SubType are pinned to 13 and 2 but must still be passed, so a valid value list is 13,
// 2, a name and a format from 0 to 3.
constexpr ArgSpec kReferenceInsert[] = {integer("Type", 13, 13, "unsigned short"),
                                        integer("SubType", 2, 2, "unsigned short"), text("Name"),
                                        integer("Format", 0, 3, "uint32")};
constexpr ArgSpec kIndexInsert[] = {text("Title")};
constexpr ArgSpec kCaptionInsert[] = {text("Category"), text("Text")};
// A number-range field (type 23) counting `Name` by the formula `Content`, in arabic numerals (format 4).
constexpr ArgSpec kCaptionNumber[] = {integer("Type", 23, 23, "unsigned short"), text("Name"),
                                      text("Content"), integer("Format", 4, 4, "uint32")};
// Being Text, a value that trims to nothing is refused, so this record cannot insert blanks alone.
// A text with blanks around it is sent untrimmed.
constexpr ArgSpec kTextInsert[] = {text("Text")};
constexpr ArgSpec kFormulaInsert[] = {text("Formula")};
constexpr ArgSpec kCommentInsert[] = {text("Text")};
// Id is a Text argument, so no number range applies and needs_revision_check ignores it.
constexpr ArgSpec kCommentReply[] = {text("Id"), text("Text")};
// The engine toggles the comment between open and resolved.
constexpr ArgSpec kCommentResolve[] = {text("Id")};
// The upper bound is the largest unsigned 32-bit number, which would not fit a signed 32-bit
// bound. Zero is refused. The argument carries the name of the command itself, so accept and
// reject need separate arrays.
constexpr ArgSpec kTrackAccept[] = {integer("AcceptTrackedChange", 1, 4294967295, "uint32")};
constexpr ArgSpec kTrackReject[] = {integer("RejectTrackedChange", 1, 4294967295, "uint32")};
// Shares .uno:ExecuteSearch with find.replace. The Command ranges do not overlap, 0..1 here and
// 2..3 there, so a find.run call cannot be turned into a replacement by its values.
constexpr ArgSpec kFindRun[] = {search_text("SearchItem.SearchString"),
                                boolean("SearchItem.Backward"),
                                integer("SearchItem.Command", 0, 1, "unsigned short"),
                                integer("SearchItem.TransliterateFlags", 0, 256, "long"),
                                integer("SearchItem.SearchFlags", 0, 16, "long"),
                                integer("SearchItem.AlgorithmType2", 1, 2, "short")};
// The first six arguments follow the order of kFindRun, with the replacement added last.
// ReplaceString is SearchText so that it may be empty, which lets a caller delete what was found.
constexpr ArgSpec kFindReplace[] = {search_text("SearchItem.SearchString"),
                                    boolean("SearchItem.Backward"),
                                    integer("SearchItem.Command", 2, 3, "unsigned short"),
                                    integer("SearchItem.TransliterateFlags", 0, 256, "long"),
                                    integer("SearchItem.SearchFlags", 0, 16, "long"),
                                    integer("SearchItem.AlgorithmType2", 1, 2, "short"),
                                    search_text("SearchItem.ReplaceString")};
constexpr ArgSpec kSpellApply[] = {text("ApplyRule")};
constexpr ArgSpec kSpellIgnoreAll[] = {text("Type")};
constexpr ArgSpec kViewTheme[] = {text("NewTheme")};
constexpr ArgSpec kDocCompare[] = {text("URL"), boolean("NoAcceptDialog")};
// The sheet number runs from 1 here, whereas sheet.hide counts from 0. Insert, rename, move and
// delete use the first form, so the third sheet is 3 for them and 2 for sheet.hide.
constexpr ArgSpec kSheetInsert[] = {text("Name"), integer("Index", 1, 10000, "unsigned short")};
constexpr ArgSpec kSheetRename[] = {text("Name"), integer("Index", 1, 10000, "unsigned short")};
// Copy and UseCurrentDocument are both booleans, so values given in the wrong order pass the
// checks and silently change the meaning of the call.
constexpr ArgSpec kSheetMove[] = {integer("Index", 1, 10000, "unsigned short"), boolean("Copy"),
                                  boolean("UseCurrentDocument")};
// Hiding goes by a number starting at 0 while showing goes by name, so the two calls take
// different values for the same sheet. Only the number counts in needs_revision_check.
constexpr ArgSpec kSheetHide[] = {integer("nTabNumber", 0, 9999, "short")};
constexpr ArgSpec kSheetShow[] = {text("aTableName")};
constexpr ArgSpec kSheetDelete[] = {integer("Index", 1, 10000, "unsigned short")};
constexpr ArgSpec kCellGoto[] = {text("ToPoint")};
// An empty string is a legal entry, which a Text argument would refuse.
constexpr ArgSpec kCellEnter[] = {search_text("StringName")};
// Flags is only tested for being non-blank; an unknown flag is left for the command itself to deal
// with. The same holds for cells.delete.
constexpr ArgSpec kCellsInsert[] = {text("Flags")};
constexpr ArgSpec kCellsDelete[] = {text("Flags")};
// table.merge sends the same .uno:MergeCells without arguments, so the two ids are not
// interchangeable: this one insists on a value.
constexpr ArgSpec kCellsMerge[] = {boolean("MoveContents")};
// Rows are numbered from 1 up to 1048576 here, while select.row counts 0..1048575. Row 5 is 5 here
// and 4 there. The height must fit an unsigned 16-bit number and cannot be zero.
constexpr ArgSpec kRowsHeight[] = {integer("RowHeight", 1, 65535, "unsigned short"),
                                   integer("Row", 1, 1048576, "long")};
// Columns are numbered 1..16384 here and 0..16383 in select.column, the same shift by one as for
// rows.
constexpr ArgSpec kColumnsWidth[] = {integer("ColumnWidth", 1, 65535, "unsigned short"),
                                     integer("Column", 1, 16384, "unsigned short")};
// Uses the same .uno: command as rows.height but leaves out the row number. A separate record is
// needed because build_command_arguments has no optional arguments.
constexpr ArgSpec kRowsHeightSelected[] = {integer("RowHeight", 1, 65535, "unsigned short")};
constexpr ArgSpec kColumnsWidthSelected[] = {integer("ColumnWidth", 1, 65535, "unsigned short")};
// The extra height is pinned to 0 but still has to be passed, and the same goes for the column
// width below. table.optimal_height sends the same .uno: command with no arguments at all.
constexpr ArgSpec kRowsOptimal[] = {integer("aExtraHeight", 0, 0, "unsigned short")};
constexpr ArgSpec kColumnsOptimal[] = {integer("aExtraWidth", 0, 0, "unsigned short")};
// Numbered from 0. Col is not listed in names_an_item, so selecting a column or a row does not ask
// for a revision check.
constexpr ArgSpec kSelectColumn[] = {integer("Col", 0, 16383, "long"),
                                     integer("Modifier", 0, 12288, "short")};
constexpr ArgSpec kSelectRow[] = {integer("Row", 0, 1048575, "long"), integer("Modifier", 0, 12288, "short")};
constexpr ArgSpec kFillAuto[] = {text("EndCell")};
constexpr ArgSpec kCalcAuto[] = {boolean("AutomaticCalculation")};
// Scope may be empty but must be present, so the list always has three values. names.remove goes
// to the same .uno:DefineName without a Symbol; that absence is the whole difference between the
// two calls.
constexpr ArgSpec kNamesDefine[] = {text("Name"), text("Symbol"), search_text("Scope")};
constexpr ArgSpec kNamesRemove[] = {text("Name"), search_text("Scope")};
constexpr ArgSpec kNumberCode[] = {text("FormatCode")};
constexpr ArgSpec kCellsWrap[] = {boolean("WrapText")};
constexpr ArgSpec kCellsBordersAll[] = {
    border_line("OuterBorder.LeftBorder", true), border_line("OuterBorder.RightBorder", true),
    border_line("OuterBorder.TopBorder", true),  border_line("OuterBorder.BottomBorder", true),
    border_line("InnerBorder.Horizontal", true), border_line("InnerBorder.Vertical", true)};
// The inner lines are sent explicitly with zero width. Leaving them out would give a command that
// says nothing about the inner borders.
constexpr ArgSpec kCellsBordersOuter[] = {
    border_line("OuterBorder.LeftBorder", true),  border_line("OuterBorder.RightBorder", true),
    border_line("OuterBorder.TopBorder", true),   border_line("OuterBorder.BottomBorder", true),
    border_line("InnerBorder.Horizontal", false), border_line("InnerBorder.Vertical", false)};
constexpr ArgSpec kCellsBordersNone[] = {
    border_line("OuterBorder.LeftBorder", false), border_line("OuterBorder.RightBorder", false),
    border_line("OuterBorder.TopBorder", false),  border_line("OuterBorder.BottomBorder", false),
    border_line("InnerBorder.Horizontal", false), border_line("InnerBorder.Vertical", false)};
constexpr ArgSpec kCellsFill[] = {integer("BackgroundColor.Color", -1, 16777215, "long")};
// All seven values are required, even for a sort by one column. The column ranges admit 0 in
// addition to 1..16384, so a place can be filled without naming one of those columns.
constexpr ArgSpec kDataSort[] = {boolean("HasHeader"),  integer("Col1", 0, 16384, "long"),
                                 boolean("Ascending1"), integer("Col2", 0, 16384, "long"),
                                 boolean("Ascending2"), integer("Col3", 0, 16384, "long"),
                                 boolean("Ascending3")};
constexpr ArgSpec kDataFilter[] = {text("Query")};
// Five of these names, the four range ends and TabNo, are listed in names_an_item. Renaming one
// here without changing that list would quietly drop it from the revision check. The range ends
// are checked one by one; an end lying before its start is not noticed here.
constexpr ArgSpec kDataDedupe[] = {boolean("Remove"),
                                   boolean("IncludesHeaders"),
                                   boolean("DuplicateRows"),
                                   integer("StartColumn", 0, 1048575, "long"),
                                   integer("StartRow", 0, 1048575, "long"),
                                   integer("EndColumn", 0, 1048575, "long"),
                                   integer("EndRow", 0, 1048575, "long"),
                                   integer("TabNo", 0, 9999, "long")};
constexpr ArgSpec kDataColumns[] = {text("Options")};
// The whole rule travels as one text. Only blankness is tested here, so a malformed rule gets past
// collect_commands; the same is true of the pivot, chart, page, protection and animation texts.
constexpr ArgSpec kRulesValidation[] = {text("Rule")};
constexpr ArgSpec kRulesConditional[] = {text("Rule")};
constexpr ArgSpec kPivotMake[] = {text("Pivot")};
constexpr ArgSpec kChartInsert[] = {text("RangeList"), boolean("InNewTable"), text("Chart")};
constexpr ArgSpec kChartChange[] = {text("Name"), text("Range"), boolean("ColHeaders"), boolean("RowHeaders"),
                                    text("Chart")};
// Each of the three ranges may be empty, but the list must still hold three values, for instance
// an area followed by two empty strings.
constexpr ArgSpec kPrintArea[] = {search_text("PrintArea"), search_text("PrintRepeatRow"),
                                  search_text("PrintRepeatCol")};
constexpr ArgSpec kPageSetup[] = {text("Page")};
constexpr ArgSpec kSheetProtect[] = {text("Protection")};
constexpr ArgSpec kCellsLock[] = {boolean("CellProtection")};
constexpr ArgSpec kSlideLayout[] = {integer("WhatLayout", 0, 34, "long")};
constexpr ArgSpec kSlideSize[] = {integer("PageWidth", 1000, 300000, "long"),
                                  integer("PageHeight", 1000, 300000, "long"), boolean("ScaleObjects")};
constexpr ArgSpec kSlideMaster[] = {text("Master")};
constexpr ArgSpec kSlideTheme[] = {text("ColorSet")};
// Uses the same .uno: command as chart.insert but sends only the chart text, without a range list.
constexpr ArgSpec kShowChart[] = {text("Chart")};
constexpr ArgSpec kSlideTransition[] = {text("Transition")};
constexpr ArgSpec kAnimationAdd[] = {text("Animation")};
constexpr ArgSpec kAnimationChange[] = {text("Animation")};
constexpr ArgSpec kMediaInsert[] = {text("URL"), boolean("IsLink"), integer("Width", 1, 1000000, "long"),
                                    integer("Height", 1, 1000000, "long")};
// Text may be empty, so notes can be cleared. Part is a number from 0 and one of the names that
// make needs_revision_check answer true.
constexpr ArgSpec kNotesSet[] = {search_text("Text"), integer("Part", 0, 9999, "long")};
constexpr ArgSpec kRemarkEdit[] = {text("Id"), text("Text")};
constexpr ArgSpec kRemarkDelete[] = {text("Id")};
constexpr ArgSpec kDrawText[] = {boolean("CreateDirectly")};
constexpr ArgSpec kDrawShape[] = {text("BasicShapes"), boolean("CreateDirectly")};
constexpr ArgSpec kObjectFill[] = {integer("FillColor", 0, 16777215, "long")};
// Pinned to 0: the caller passes "0", and any other style is refused. object.line_none follows the
// same pattern.
constexpr ArgSpec kObjectFillNone[] = {integer("FillStyle", 0, 0, "long")};
constexpr ArgSpec kObjectLineNone[] = {integer("XLineStyle", 0, 0, "long")};
constexpr ArgSpec kObjectLineColor[] = {integer("XLineColor", 0, 16777215, "long")};
constexpr ArgSpec kObjectLineWidth[] = {integer("LineWidth", 0, 5000, "long")};
constexpr ArgSpec kObjectTransparency[] = {integer("FillTransparence", 0, 100, "unsigned short")};
constexpr ArgSpec kObjectShadow[] = {boolean("FillShadow")};
// Position, width and height each have a record with one argument, although they share
// .uno:TransformDialog. A call therefore names just the property to be changed and needs no values
// for the others.
constexpr ArgSpec kObjectX[] = {integer("TransformPosX", -1000000, 1000000, "long")};
constexpr ArgSpec kObjectY[] = {integer("TransformPosY", -1000000, 1000000, "long")};
constexpr ArgSpec kObjectWidth[] = {integer("TransformWidth", 1, 1000000, "long")};
constexpr ArgSpec kObjectHeight[] = {integer("TransformHeight", 1, 1000000, "long")};
// The angle stops at 35999, one step short of a full turn in hundredths of a degree, so each
// direction has one spelling: 9000 is a quarter turn, and 36000 must be sent as 0. Negative angles
// are refused.
constexpr ArgSpec kObjectRotate[] = {integer("TransformRotationAngle", 0, 35999, "long"),
                                     integer("TransformRotationX", -1000000, 1000000, "long"),
                                     integer("TransformRotationY", -1000000, 1000000, "long")};
constexpr ArgSpec kObjectLock[] = {boolean("ProtectPos"), boolean("ProtectSize")};
// object.deselect sends the same .uno:SelectObject with Add alone. The missing Index is what tells
// the two apart, so it must not be given a default here.
constexpr ArgSpec kObjectSelect[] = {integer("Index", 0, 9999, "long"), boolean("Add")};
constexpr ArgSpec kObjectDeselect[] = {boolean("Add")};
constexpr ArgSpec kImageReplace[] = {text("FileName")};
constexpr ArgSpec kTextFit[] = {text("Fit")};
// Three records share .uno:CapturePoint and differ only in their arguments: Kind with a point
// adds, Index with a point moves, Index with Delete deletes. Adding names no existing guide and so
// needs no revision check; the other two do.
constexpr ArgSpec kGuideAdd[] = {integer("Kind", 0, 1, "unsigned short"),
                                 integer("X", -1000000, 1000000, "long"),
                                 integer("Y", -1000000, 1000000, "long")};
constexpr ArgSpec kGuideMove[] = {integer("Index", 0, 999, "long"), integer("X", -1000000, 1000000, "long"),
                                  integer("Y", -1000000, 1000000, "long")};
constexpr ArgSpec kGuideDelete[] = {integer("Index", 0, 999, "long"), boolean("Delete")};

// The 256 records in their 12 groups, searched in this order.
// clang-format off
constexpr CommandSpec kTable[] = {
    // editing, character, paragraph, list and style commands (31)
    {"edit.undo", ".uno:Undo", {}, CommandCheck::UndoMoves},
    {"edit.redo", ".uno:Redo", {}, CommandCheck::UndoMoves},
    {"edit.select_all", ".uno:SelectAll", {}, CommandCheck::Succeeds},
    {"format.bold", ".uno:Bold", {}, CommandCheck::Succeeds},
    {"format.italic", ".uno:Italic", {}, CommandCheck::Succeeds},
    {"format.underline", ".uno:Underline", {}, CommandCheck::Succeeds},
    {"format.strikeout", ".uno:Strikeout", {}, CommandCheck::Succeeds},
    {"format.font", ".uno:CharFontName", kFormatFont, CommandCheck::StateShows},
    {"format.size", ".uno:FontHeight", kFormatSize, CommandCheck::StateShows},
    {"format.style", ".uno:StyleApply", kFormatStyle, CommandCheck::Succeeds},
    {"format.superscript", ".uno:SuperScript", {}, CommandCheck::Succeeds},
    {"format.subscript", ".uno:SubScript", {}, CommandCheck::Succeeds},
    {"format.color", ".uno:FontColor", kFormatColor, CommandCheck::StateShows},
    {"format.highlight", ".uno:CharBackColor", kFormatHighlight, CommandCheck::StateShows},
    {"paragraph.left", ".uno:LeftPara", {}, CommandCheck::Succeeds},
    {"paragraph.center", ".uno:CenterPara", {}, CommandCheck::Succeeds},
    {"paragraph.right", ".uno:RightPara", {}, CommandCheck::Succeeds},
    {"paragraph.justify", ".uno:JustifyPara", {}, CommandCheck::Succeeds},
    {"paragraph.indent", ".uno:IncrementIndent", {}, CommandCheck::Succeeds},
    {"paragraph.outdent", ".uno:DecrementIndent", {}, CommandCheck::Succeeds},
    {"paragraph.spacing_1", ".uno:SpacePara1", {}, CommandCheck::Succeeds},
    {"paragraph.spacing_15", ".uno:SpacePara15", {}, CommandCheck::Succeeds},
    {"paragraph.spacing_2", ".uno:SpacePara2", {}, CommandCheck::Succeeds},
    {"paragraph.spacing", ".uno:ULSpacing", kParagraphSpacing, CommandCheck::Undoable},
    {"paragraph.tab", ".uno:ChangeTabStop", kParagraphTab, CommandCheck::Undoable},
    {"list.bullets", ".uno:DefaultBullet", {}, CommandCheck::Succeeds},
    {"list.numbering", ".uno:DefaultNumbering", {}, CommandCheck::Succeeds},
    {"list.deeper", ".uno:DecrementLevel", {}, CommandCheck::Succeeds},
    {"list.higher", ".uno:IncrementLevel", {}, CommandCheck::Succeeds},
    {"style.new", ".uno:StyleNewByExample", kStyleNew, CommandCheck::StyleListed},
    {"style.update", ".uno:StyleUpdateByExample", kStyleUpdate, CommandCheck::Undoable},
    // page, header and footer, field, text table and image commands (50)
    {"page.size", ".uno:AttributePageSize", kPageSize, CommandCheck::Undoable},
    {"page.orientation", ".uno:AttributePageSize", kPageOrientation, CommandCheck::Undoable},
    {"page.margins_lr", ".uno:PageLRMargin", kPageMarginsLr, CommandCheck::Undoable},
    {"page.margins_ul", ".uno:PageULMargin", kPageMarginsUl, CommandCheck::Undoable},
    {"page.columns", ".uno:PageColumnType", kPageColumns, CommandCheck::Undoable},
    {"page.break", ".uno:InsertPagebreak", {}, CommandCheck::Undoable},
    {"page.section", ".uno:InsertBreak", kPageSection, CommandCheck::Undoable},
    {"header.on", ".uno:SwPageHeaderItem", kHeaderOn, CommandCheck::Undoable},
    {"footer.on", ".uno:SwPageFooterItem", kFooterOn, CommandCheck::Undoable},
    {"header.layout", ".uno:SwPageHeaderLayout", kHeaderLayout, CommandCheck::Undoable},
    {"footer.layout", ".uno:SwPageFooterLayout", kFooterLayout, CommandCheck::Undoable},
    {"field.page", ".uno:InsertPageNumberField", {}, CommandCheck::Undoable},
    {"field.pages", ".uno:InsertPageCountField", {}, CommandCheck::Undoable},
    {"table.insert", ".uno:InsertTable", kTableInsert, CommandCheck::Undoable},
    {"table.row_above", ".uno:InsertRowsBefore", {}, CommandCheck::Undoable},
    {"table.row_below", ".uno:InsertRowsAfter", {}, CommandCheck::Undoable},
    {"table.column_left", ".uno:InsertColumnsBefore", {}, CommandCheck::Undoable},
    {"table.column_right", ".uno:InsertColumnsAfter", {}, CommandCheck::Undoable},
    {"table.delete_rows", ".uno:DeleteRows", {}, CommandCheck::Undoable},
    {"table.delete_columns", ".uno:DeleteColumns", {}, CommandCheck::Undoable},
    {"table.delete", ".uno:DeleteTable", {}, CommandCheck::Undoable},
    {"table.merge", ".uno:MergeCells", {}, CommandCheck::Undoable},
    {"table.select", ".uno:SelectTable", {}, CommandCheck::Succeeds},
    {"table.split", ".uno:SplitCell", kTableSplit, CommandCheck::Undoable},
    {"table.even_columns", ".uno:DistributeColumns", {}, CommandCheck::Undoable},
    {"table.optimal_height", ".uno:SetOptimalRowHeight", {}, CommandCheck::Undoable},
    {"table.even_rows", ".uno:DistributeRows", {}, CommandCheck::Undoable},
    {"table.border", ".uno:TableChangeCurrentBorderPosition", kTableBorder, CommandCheck::Undoable},
    {"table.borders_all", ".uno:SetBorderStyle", kTableBordersAll, CommandCheck::Undoable},
    {"table.borders_none", ".uno:SetBorderStyle", kTableBordersNone, CommandCheck::Undoable},
    {"table.shading", ".uno:TableCellBackgroundColor", kTableShading, CommandCheck::Undoable},
    {"table.repeat_heading", ".uno:HeadingRowsRepeat", {}, CommandCheck::Undoable},
    {"table.row_split", ".uno:RowSplit", kTableRowSplit, CommandCheck::Undoable},
    {"image.insert", ".uno:InsertGraphic", kImageInsert, CommandCheck::Undoable},
    {"image.anchor_page", ".uno:SetAnchorToPage", {}, CommandCheck::Undoable},
    {"image.anchor_paragraph", ".uno:SetAnchorToPara", {}, CommandCheck::Undoable},
    {"image.anchor_char", ".uno:SetAnchorAtChar", {}, CommandCheck::Undoable},
    {"image.anchor_as_char", ".uno:SetAnchorToChar", {}, CommandCheck::Undoable},
    {"image.wrap_off", ".uno:WrapOff", {}, CommandCheck::Undoable},
    {"image.wrap_on", ".uno:WrapOn", {}, CommandCheck::Undoable},
    {"image.wrap_ideal", ".uno:WrapIdeal", {}, CommandCheck::Undoable},
    {"image.wrap_left", ".uno:WrapLeft", {}, CommandCheck::Undoable},
    {"image.wrap_right", ".uno:WrapRight", {}, CommandCheck::Undoable},
    {"image.wrap_through", ".uno:WrapThrough", {}, CommandCheck::Undoable},
    {"image.front", ".uno:BringToFront", {}, CommandCheck::Undoable},
    {"image.back", ".uno:SendToBack", {}, CommandCheck::Undoable},
    {"image.forward", ".uno:ObjectForwardOne", {}, CommandCheck::Undoable},
    {"image.backward", ".uno:ObjectBackOne", {}, CommandCheck::Undoable},
    {"image.crop", ".uno:Crop", {}, CommandCheck::CropMode},
    {"image.size", ".uno:TransformDialog", kImageSize, CommandCheck::Undoable},
    // notes, marks, references, comments and tracked changes (17)
    {"note.footnote", ".uno:InsertFootnote", {}, CommandCheck::Undoable},
    {"note.endnote", ".uno:InsertEndnote", {}, CommandCheck::Undoable},
    {"bookmark.insert", ".uno:InsertBookmark", kBookmarkInsert, CommandCheck::Undoable},
    {"link.insert", ".uno:SetHyperlink", kLinkInsert, CommandCheck::Undoable},
    {"reference.insert", ".uno:InsertField", kReferenceInsert, CommandCheck::Undoable},
    {"index.insert", ".uno:InsertMultiIndex", kIndexInsert, CommandCheck::Undoable},
    {"index.update", ".uno:UpdateAllIndexes", {}, CommandCheck::Undoable},
    {"caption.insert", ".uno:InsertCaptionDialog", kCaptionInsert, CommandCheck::Undoable},
    {"formula.insert", ".uno:InsertObjectStarMath", kFormulaInsert, CommandCheck::Undoable},
    {"comment.insert", ".uno:InsertAnnotation", kCommentInsert, CommandCheck::Undoable},
    {"comment.reply", ".uno:ReplyComment", kCommentReply, CommandCheck::Undoable},
    {"comment.resolve", ".uno:ResolveComment", kCommentResolve, CommandCheck::Succeeds},
    {"track.toggle", ".uno:TrackChanges", {}, CommandCheck::Succeeds},
    {"track.accept", ".uno:AcceptTrackedChange", kTrackAccept, CommandCheck::Undoable},
    {"track.reject", ".uno:RejectTrackedChange", kTrackReject, CommandCheck::Undoable},
    {"track.accept_all", ".uno:AcceptAllTrackedChanges", {}, CommandCheck::Undoable},
    {"track.reject_all", ".uno:RejectAllTrackedChanges", {}, CommandCheck::Undoable},
    // find, spelling, theme and comparison (6)
    {"find.run", ".uno:ExecuteSearch", kFindRun, CommandCheck::Reported},
    {"find.replace", ".uno:ExecuteSearch", kFindReplace, CommandCheck::Reported},
    {"spell.apply", ".uno:SpellCheckApplySuggestion", kSpellApply, CommandCheck::Undoable},
    {"spell.ignore_all", ".uno:SpellCheckIgnoreAll", kSpellIgnoreAll, CommandCheck::Reported},
    {"view.theme", ".uno:ChangeTheme", kViewTheme, CommandCheck::Reported},
    {"doc.compare", ".uno:CompareDocuments", kDocCompare, CommandCheck::Succeeds},
    // sheets, cells, rows and columns (33)
    {"sheet.insert", ".uno:Insert", kSheetInsert, CommandCheck::Undoable},
    {"sheet.rename", ".uno:Name", kSheetRename, CommandCheck::Undoable},
    {"sheet.move", ".uno:Move", kSheetMove, CommandCheck::Undoable},
    {"sheet.hide", ".uno:Hide", kSheetHide, CommandCheck::Undoable},
    {"sheet.show", ".uno:Show", kSheetShow, CommandCheck::Undoable},
    {"sheet.delete", ".uno:Remove", kSheetDelete, CommandCheck::Undoable},
    {"cell.goto", ".uno:GoToCell", kCellGoto, CommandCheck::Succeeds},
    {"cell.enter", ".uno:EnterString", kCellEnter, CommandCheck::Undoable},
    {"rows.insert_above", ".uno:InsertRowsBefore", {}, CommandCheck::Undoable},
    {"rows.insert_below", ".uno:InsertRowsAfter", {}, CommandCheck::Undoable},
    {"columns.insert_before", ".uno:InsertColumnsBefore", {}, CommandCheck::Undoable},
    {"columns.insert_after", ".uno:InsertColumnsAfter", {}, CommandCheck::Undoable},
    {"rows.delete", ".uno:DeleteRows", {}, CommandCheck::Undoable},
    {"columns.delete", ".uno:DeleteColumns", {}, CommandCheck::Undoable},
    {"cells.insert", ".uno:InsertCell", kCellsInsert, CommandCheck::Undoable},
    {"cells.delete", ".uno:DeleteCell", kCellsDelete, CommandCheck::Undoable},
    {"cells.merge", ".uno:MergeCells", kCellsMerge, CommandCheck::Undoable},
    {"cells.split", ".uno:SplitCell", {}, CommandCheck::Undoable},
    {"cells.clear", ".uno:ClearContents", {}, CommandCheck::Undoable},
    {"view.freeze", ".uno:FreezePanes", {}, CommandCheck::Reported},
    {"rows.hide", ".uno:HideRow", {}, CommandCheck::Undoable},
    {"rows.show", ".uno:ShowRow", {}, CommandCheck::Undoable},
    {"columns.hide", ".uno:HideColumn", {}, CommandCheck::Undoable},
    {"columns.show", ".uno:ShowColumn", {}, CommandCheck::Undoable},
    {"rows.height", ".uno:RowHeight", kRowsHeight, CommandCheck::Undoable},
    {"columns.width", ".uno:ColumnWidth", kColumnsWidth, CommandCheck::Undoable},
    {"rows.height_selected", ".uno:RowHeight", kRowsHeightSelected, CommandCheck::Undoable},
    {"columns.width_selected", ".uno:ColumnWidth", kColumnsWidthSelected, CommandCheck::Undoable},
    {"rows.optimal", ".uno:SetOptimalRowHeight", kRowsOptimal, CommandCheck::Undoable},
    {"columns.optimal", ".uno:SetOptimalColumnWidth", kColumnsOptimal, CommandCheck::Undoable},
    {"select.column", ".uno:SelectColumn", kSelectColumn, CommandCheck::Reported},
    {"select.row", ".uno:SelectRow", kSelectRow, CommandCheck::Reported},
    {"fill.auto", ".uno:AutoFill", kFillAuto, CommandCheck::Undoable},
    // calculation, names and traces (9)
    {"calc.auto", ".uno:AutomaticCalculation", kCalcAuto, CommandCheck::Reported},
    {"calc.now", ".uno:Calculate", {}, CommandCheck::Reported},
    {"calc.all", ".uno:CalculateHard", {}, CommandCheck::Reported},
    {"names.define", ".uno:DefineName", kNamesDefine, CommandCheck::Undoable},
    {"names.remove", ".uno:DefineName", kNamesRemove, CommandCheck::Undoable},
    {"trace.error", ".uno:ShowErrors", {}, CommandCheck::Undoable},
    {"trace.precedents", ".uno:ShowPrecedents", {}, CommandCheck::Undoable},
    {"trace.dependents", ".uno:ShowDependents", {}, CommandCheck::Undoable},
    {"trace.clear", ".uno:ClearArrows", {}, CommandCheck::Undoable},
    // number formats, cell alignment, cell borders, data, paste and rules (29)
    {"number.general", ".uno:NumberFormatStandard", {}, CommandCheck::Undoable},
    {"number.decimal", ".uno:NumberFormatDecimal", {}, CommandCheck::Undoable},
    {"number.currency", ".uno:NumberFormatCurrency", {}, CommandCheck::Undoable},
    {"number.percent", ".uno:NumberFormatPercent", {}, CommandCheck::Undoable},
    {"number.date", ".uno:NumberFormatDate", {}, CommandCheck::Undoable},
    {"number.code", ".uno:NumberFormat", kNumberCode, CommandCheck::Undoable},
    {"align.left", ".uno:AlignLeft", {}, CommandCheck::Undoable},
    {"align.center", ".uno:AlignHorizontalCenter", {}, CommandCheck::Undoable},
    {"align.right", ".uno:AlignRight", {}, CommandCheck::Undoable},
    {"align.justify", ".uno:AlignBlock", {}, CommandCheck::Undoable},
    {"align.top", ".uno:AlignTop", {}, CommandCheck::Undoable},
    {"align.middle", ".uno:AlignVCenter", {}, CommandCheck::Undoable},
    {"align.bottom", ".uno:AlignBottom", {}, CommandCheck::Undoable},
    {"cells.wrap", ".uno:WrapText", kCellsWrap, CommandCheck::Undoable},
    {"cells.borders_all", ".uno:SetBorderStyle", kCellsBordersAll, CommandCheck::Undoable},
    {"cells.borders_outer", ".uno:SetBorderStyle", kCellsBordersOuter, CommandCheck::Undoable},
    {"cells.borders_none", ".uno:SetBorderStyle", kCellsBordersNone, CommandCheck::Undoable},
    {"cells.fill", ".uno:BackgroundColor", kCellsFill, CommandCheck::Undoable},
    {"data.sort", ".uno:DataSort", kDataSort, CommandCheck::Undoable},
    {"data.autofilter", ".uno:DataFilterAutoFilter", {}, CommandCheck::Undoable},
    {"data.filter", ".uno:DataFilterStandardFilter", kDataFilter, CommandCheck::Undoable},
    {"data.unfilter", ".uno:DataFilterRemoveFilter", {}, CommandCheck::Undoable},
    {"data.dedupe", ".uno:HandleDuplicateRecords", kDataDedupe, CommandCheck::Undoable},
    {"data.columns", ".uno:TextToColumns", kDataColumns, CommandCheck::Undoable},
    {"select.data", ".uno:SelectData", {}, CommandCheck::Reported},
    {"paste.values", ".uno:PasteOnlyValue", {}, CommandCheck::Undoable},
    {"paste.formulas", ".uno:PasteOnlyFormula", {}, CommandCheck::Undoable},
    {"rules.validation", ".uno:Validation", kRulesValidation, CommandCheck::Undoable},
    {"rules.conditional", ".uno:ConditionalFormatEasy", kRulesConditional, CommandCheck::Undoable},
    // pivot tables and charts (5)
    {"pivot.make", ".uno:DataPilotExec", kPivotMake, CommandCheck::Undoable},
    {"pivot.refresh", ".uno:RecalcPivotTable", {}, CommandCheck::Reported},
    {"pivot.delete", ".uno:DeletePivotTable", {}, CommandCheck::Undoable},
    {"chart.insert", ".uno:InsertObjectChart", kChartInsert, CommandCheck::Undoable},
    {"chart.change", ".uno:ChangeChartData", kChartChange, CommandCheck::Undoable},
    // print area, page set-up, breaks and protection (8)
    {"print.area", ".uno:ChangePrintArea", kPrintArea, CommandCheck::Undoable},
    {"page.setup", ".uno:PageFormatDialog", kPageSetup, CommandCheck::Undoable},
    {"break.row", ".uno:InsertRowBreak", {}, CommandCheck::Undoable},
    {"break.column", ".uno:InsertColumnBreak", {}, CommandCheck::Undoable},
    {"break.row_remove", ".uno:DeleteRowbreak", {}, CommandCheck::Undoable},
    {"break.column_remove", ".uno:DeleteColumnbreak", {}, CommandCheck::Undoable},
    {"sheet.protect", ".uno:Protect", kSheetProtect, CommandCheck::Undoable},
    {"cells.lock", ".uno:CellProtection", kCellsLock, CommandCheck::StateShows},
    // slides, masters, transitions, animations, media, notes and remarks (24)
    {"slide.insert", ".uno:InsertPage", {}, CommandCheck::Undoable},
    {"slide.duplicate", ".uno:DuplicatePage", {}, CommandCheck::Undoable},
    {"slide.delete", ".uno:DeletePage", {}, CommandCheck::Undoable},
    {"slide.hide", ".uno:HideSlide", {}, CommandCheck::Undoable},
    {"slide.show", ".uno:ShowSlide", {}, CommandCheck::Undoable},
    {"slide.up", ".uno:MovePageUp", {}, CommandCheck::Undoable},
    {"slide.down", ".uno:MovePageDown", {}, CommandCheck::Undoable},
    {"slide.first", ".uno:MovePageFirst", {}, CommandCheck::Undoable},
    {"slide.last", ".uno:MovePageLast", {}, CommandCheck::Undoable},
    {"slide.layout", ".uno:AssignLayout", kSlideLayout, CommandCheck::Undoable},
    {"slide.size", ".uno:PageSize", kSlideSize, CommandCheck::Undoable},
    {"slide.master", ".uno:PresentationLayout", kSlideMaster, CommandCheck::Undoable},
    {"slide.theme", ".uno:ThemeDialog", kSlideTheme, CommandCheck::Undoable},
    {"master.edit", ".uno:SlideMasterPage", {}, CommandCheck::Reported},
    {"master.insert", ".uno:InsertMasterPage", {}, CommandCheck::Reported},
    {"master.close", ".uno:CloseMasterView", {}, CommandCheck::Reported},
    {"show.chart", ".uno:InsertObjectChart", kShowChart, CommandCheck::Undoable},
    {"slide.transition", ".uno:SetSlideTransition", kSlideTransition, CommandCheck::Undoable},
    {"animation.add", ".uno:AddAnimation", kAnimationAdd, CommandCheck::Undoable},
    {"animation.change", ".uno:ChangeAnimation", kAnimationChange, CommandCheck::Undoable},
    {"media.insert", ".uno:InsertAVMedia", kMediaInsert, CommandCheck::Undoable},
    {"notes.set", ".uno:SlideNotes", kNotesSet, CommandCheck::Undoable},
    {"remark.edit", ".uno:EditAnnotation", kRemarkEdit, CommandCheck::Undoable},
    {"remark.delete", ".uno:DeleteAnnotation", kRemarkDelete, CommandCheck::Undoable},
    // drawing, objects, alignment, grouping and guides (37)
    {"draw.text", ".uno:Text", kDrawText, CommandCheck::Undoable},
    {"draw.shape", ".uno:BasicShapes", kDrawShape, CommandCheck::Undoable},
    {"draw.line", ".uno:Line", {}, CommandCheck::Undoable},
    {"draw.arrow", ".uno:LineArrowEnd", {}, CommandCheck::Undoable},
    {"draw.connector", ".uno:Connector", {}, CommandCheck::Undoable},
    {"object.fill", ".uno:FillColor", kObjectFill, CommandCheck::Undoable},
    {"object.fill_none", ".uno:FillStyle", kObjectFillNone, CommandCheck::Undoable},
    {"object.line_none", ".uno:XLineStyle", kObjectLineNone, CommandCheck::Undoable},
    {"object.line_color", ".uno:XLineColor", kObjectLineColor, CommandCheck::Undoable},
    {"object.line_width", ".uno:LineWidth", kObjectLineWidth, CommandCheck::Undoable},
    {"object.transparency", ".uno:FillTransparence", kObjectTransparency, CommandCheck::Undoable},
    {"object.shadow", ".uno:FillShadow", kObjectShadow, CommandCheck::Undoable},
    {"object.x", ".uno:TransformDialog", kObjectX, CommandCheck::Undoable},
    {"object.y", ".uno:TransformDialog", kObjectY, CommandCheck::Undoable},
    {"object.width", ".uno:TransformDialog", kObjectWidth, CommandCheck::Undoable},
    {"object.height", ".uno:TransformDialog", kObjectHeight, CommandCheck::Undoable},
    {"object.rotate", ".uno:TransformDialog", kObjectRotate, CommandCheck::Undoable},
    {"object.lock", ".uno:TransformDialog", kObjectLock, CommandCheck::Reported},
    {"object.select", ".uno:SelectObject", kObjectSelect, CommandCheck::Reported},
    {"object.deselect", ".uno:SelectObject", kObjectDeselect, CommandCheck::Reported},
    {"image.replace", ".uno:ChangePicture", kImageReplace, CommandCheck::Undoable},
    {"object.align_left", ".uno:ObjectAlignLeft", {}, CommandCheck::Undoable},
    {"object.align_center", ".uno:AlignCenter", {}, CommandCheck::Undoable},
    {"object.align_right", ".uno:ObjectAlignRight", {}, CommandCheck::Undoable},
    {"object.align_top", ".uno:AlignUp", {}, CommandCheck::Undoable},
    {"object.align_middle", ".uno:AlignMiddle", {}, CommandCheck::Undoable},
    {"object.align_bottom", ".uno:AlignDown", {}, CommandCheck::Undoable},
    {"object.spread_across", ".uno:DistributeHorzDistance", {}, CommandCheck::Undoable},
    {"object.spread_down", ".uno:DistributeVertDistance", {}, CommandCheck::Undoable},
    {"object.group", ".uno:FormatGroup", {}, CommandCheck::Undoable},
    {"object.ungroup", ".uno:FormatUngroup", {}, CommandCheck::Undoable},
    {"text.fit", ".uno:TextAutoFitToSize", kTextFit, CommandCheck::Undoable},
    {"view.snap_grid", ".uno:GridUse", {}, CommandCheck::Reported},
    {"view.snap_guides", ".uno:HelplinesUse", {}, CommandCheck::Reported},
    {"guide.add", ".uno:CapturePoint", kGuideAdd, CommandCheck::Reported},
    {"guide.move", ".uno:CapturePoint", kGuideMove, CommandCheck::Reported},
    {"guide.delete", ".uno:CapturePoint", kGuideDelete, CommandCheck::Reported},
    // the pieces of a caption, for an engine whose caption command only opens its own dialog (7)
    {"caption.number", ".uno:InsertField", kCaptionNumber, CommandCheck::Undoable},
    {"text.insert", ".uno:InsertText", kTextInsert, CommandCheck::Undoable},
    {"paragraph.end", ".uno:GoToEndOfPara", {}, CommandCheck::Succeeds},
    {"paragraph.new", ".uno:InsertPara", {}, CommandCheck::Undoable},
    {"selection.leave", ".uno:Escape", {}, CommandCheck::Succeeds},
    {"cursor.left", ".uno:GoLeft", {}, CommandCheck::Succeeds},
    {"line.break", ".uno:InsertLinebreak", {}, CommandCheck::Undoable},
};
// clang-format on

bool all_digits(std::string_view s) {
    // No digits is not a number. This is what makes 12. and .5 fail in check_float, and a lone
    // sign fail in check_integer.
    if (s.empty()) return false;
    for (char c : s) {
        // Comparing with the ASCII digits directly keeps the test independent of the locale, and
        // any byte of a multi-byte UTF-8 character fails it.
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Shortens the failures of the value checks below, which return a Status. The functions that
// return a Result call vorn::fail themselves.
vorn::Status invalid(std::string message) {
    return vorn::fail(vorn::Error::invalid_input(std::move(message)));
}

// A plain decimal of 1 to 3 digits with an optional fraction of 1 or 2 digits, 1..999 in 0.05 steps.
vorn::Status check_float(const ArgSpec& arg, std::string_view value) {
    // Without a dot find gives npos, and substr(0, npos) then takes the whole text. A second dot
    // ends up in the fraction and fails the digit test.
    std::size_t dot = value.find('.');
    std::string_view whole = value.substr(0, dot);
    // A missing fraction counts as 0, but a dot with nothing after it gives an empty fraction,
    // which is refused. So 12 passes and 12. does not.
    std::string_view fraction = dot == std::string_view::npos ? std::string_view("0") : value.substr(dot + 1);
    // The length limits come before the arithmetic and bound it: three and two digits give at most
    // 99999 hundredths, far from overflowing an int. They also guarantee that fraction[0] exists.
    // Signs, blanks and exponents fail the digit test.
    if (!all_digits(whole) || whole.size() > 3 || !all_digits(fraction) || fraction.size() > 2) {
        return invalid(fmt::format("{} is not a plain decimal: {}", arg.name, value));
    }
    // Counts in whole hundredths so that the step test is exact; binary floating point cannot
    // represent 0.05. The variable first gathers the whole part and is scaled by 100 only after
    // the fraction has been read.
    int hundredths = 0;
    for (char c : whole) hundredths = hundredths * 10 + (c - '0');
    // A single fraction digit stands for tenths: 10.5 gives 50 cents and a total of 1050, while
    // 10.05 gives 5 cents and 1005.
    int cents = (fraction[0] - '0') * 10 + (fraction.size() == 2 ? fraction[1] - '0' : 0);
    hundredths = hundredths * 100 + cents;
    // The bounds are 1.00 and 999.00 inclusive. The digit limit alone would admit 999.95, which is
    // 99995 and is refused here, as is 0.95 with 95.
    if (hundredths < 100 || hundredths > 99900) {
        return invalid(fmt::format("{} is out of 1..999: {}", arg.name, value));
    }
    // 10.05 is 1005 and passes; 10.03 is 1003, leaves a remainder of 3 and is refused.
    if (hundredths % 5 != 0) return invalid(fmt::format("{} takes 0.05 steps: {}", arg.name, value));
    return {};
}

// An optional single sign and ASCII digits that fit a signed 64-bit number, inside min..max.
vorn::Status check_integer(const ArgSpec& arg, std::string_view value) {
    std::string_view digits = value;
    // Only one sign is removed, so +-5 still holds a sign afterwards and fails the digit test.
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    std::int64_t number = 0;
    bool whole = all_digits(digits);
    if (whole) {
        // from_chars takes a minus sign but no plus sign.
        std::string_view text = value[0] == '+' ? digits : value;
        // Digits alone do not show that the number fits: one beyond the signed 64-bit range sets
        // ec, and the value is then reported as not a whole number. Reading value[0] above is
        // possible because whole is true only if at least one digit was found.
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
        whole = ec == std::errc() && end == text.data() + text.size();
    }
    if (!whole) return invalid(fmt::format("{} is not a whole number: {}", arg.name, value));
    // Applied to the parsed number, so spellings such as +5 or 007 count as 5 and 7. The caller's
    // text itself is not normalised and reaches the JSON as written.
    if (number < arg.min || number > arg.max) {
        return invalid(fmt::format("{} is out of {}..{}: {}", arg.name, arg.min, arg.max, value));
    }
    return {};
}

// Chooses the test by kind and never alters the value. Blank values are refused earlier, in
// build_command_arguments, so the text kinds have nothing left to fail on.
vorn::Status check_value(const ArgSpec& arg, std::string_view value) {
    // There is no default label, so a compiler that warns about unhandled enumerators will point
    // here when ArgKind grows. The return after the switch covers a value outside the enumerators.
    switch (arg.kind) {
        case ArgKind::Float:
            return check_float(arg, value);
        case ArgKind::Integer:
            return check_integer(arg, value);
        case ArgKind::Boolean:
            if (value == "true" || value == "false") return {};
            return invalid(fmt::format("{} is not true or false: {}", arg.name, value));
        case ArgKind::Text:
        case ArgKind::SearchText:
        case ArgKind::FontName:
        case ArgKind::BorderLine:
            return {};
    }
    return {};
}

// Gives the type name written beside each value. Only integers carry their own name, since
// commands differ between long, short, unsigned short and uint32; for the other kinds it follows
// from the kind. A wrong name would not be noticed here, because the value itself is sent as text
// in any case.
std::string_view json_type(const ArgSpec& arg) {
    switch (arg.kind) {
        case ArgKind::Text:
        case ArgKind::SearchText:
        case ArgKind::FontName:
            return "string";
        case ArgKind::Float:
            return "float";
        case ArgKind::Integer:
            return arg.uno_type;
        case ArgKind::Boolean:
            return "boolean";
        case ArgKind::BorderLine:
            return "[]any";
    }
    return "string";
}

// Builds one border line as a typed array of six numbers, each an object with its own type and a
// text value. Drawn gives 0, 0, 18, 0, 0, 18; not drawn gives six zeros, so the shape stays the
// same in both cases.
nlohmann::ordered_json border_line_value(bool drawn) {
    const char* width = drawn ? "18" : "0";
    auto value = nlohmann::ordered_json::array();
    for (const char* t : {"0", "0", width, "0", "0", width}) {
        // The braces make an object because every inner pair starts with a string; that is how the
        // JSON library reads such lists. The elements are pushed one at a time, so their order in
        // the array is the order of the loop.
        value.push_back(nlohmann::ordered_json{{"type", "long"}, {"value", t}});
    }
    return nlohmann::ordered_json{{"type", "[]any"}, {"value", std::move(value)}};
}

// Lists the argument names that point at an existing thing by its number. The comparison is exact
// and case-sensitive, so Row, Col or Col1 do not match. A new argument of this sort has to be
// added here, or needs_revision_check will pass over it.
bool names_an_item(std::string_view name) {
    for (std::string_view n :
         {"Part", "Index", "TabNo", "StartRow", "EndRow", "StartColumn", "EndColumn", "nTabNumber"}) {
        if (name == n) return true;
    }
    return false;
}

}  // namespace

// The span refers to the constant array, so it stays valid for the whole run and no caller owns or
// frees it. Several records share one .uno: command, for example table.row_above and
// rows.insert_above, so the id is the only usable key.
std::span<const CommandSpec> command_table() { return kTable; }

// Searches from the top and compares the id exactly, so with a repeated id the earlier record
// would win and the later one could never be reached. A pointer returned on success points into
// the constant table, is never null and must not be freed; an unknown id is an error.
vorn::Result<const CommandSpec*> find_command(std::string_view id) {
    for (const CommandSpec& spec : kTable) {
        if (spec.id == id) return &spec;
    }
    return vorn::fail(vorn::Error::invalid_input(fmt::format("no command {}", id)));
}

// Returns three different outcomes: an error for bad values, an empty optional for a command
// without arguments, and otherwise the JSON text. For table.split with 3 and true the text is
// {"Amount":{"type":"long","value":"3"},"Horizontal":{"type":"boolean","value":"true"}}. Numbers
// and booleans stay quoted texts; the type field says how to read them.
vorn::Result<std::optional<std::string>> build_command_arguments(const CommandSpec& spec,
                                                                 std::span<const std::string> values) {
    // Border lines come from the spec and not from the caller, so they are left out of the count.
    // For cells.borders_all it is 0 although the spec has six entries.
    std::size_t value_args = 0;
    for (const ArgSpec& arg : spec.args) {
        if (arg.kind != ArgKind::BorderLine) ++value_args;
    }
    // Must come before the loop that reads values[next++], which relies on the count being exact.
    // Surplus values are refused as well, also for a command that takes none.
    if (values.size() != value_args) {
        return vorn::fail(vorn::Error::invalid_input(fmt::format("{} takes {} values", spec.id, value_args)));
    }
    // An empty optional, not an empty JSON object, so that the caller can tell a command without
    // arguments from one with them.
    if (spec.args.empty()) return std::optional<std::string>();

    // The ordered variant keeps the keys in the order of insertion; the plain JSON type would sort
    // them by name.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const ArgSpec& arg : spec.args) {
        if (arg.kind == ArgKind::BorderLine) object[std::string(arg.name)] = border_line_value(arg.drawn);
    }
    // Counts caller values separately from specs, because a border line moves on to the next spec
    // without using up a value.
    std::size_t next = 0;
    for (const ArgSpec& arg : spec.args) {
        if (arg.kind == ArgKind::BorderLine) continue;
        const std::string& value = values[next++];
        // Blankness is tested on a trimmed view, but the untrimmed value is what gets checked and
        // sent. The test comes before check_value so that a blank number is reported as missing
        // and not as malformed.
        if (arg.kind != ArgKind::SearchText && white_space::trim(value).empty()) {
            return vorn::fail(vorn::Error::invalid_input(fmt::format("{} needs {}", spec.id, arg.name)));
        }
        // The first bad value ends the build and the half-filled object is dropped. The error is
        // moved over into a new unexpected because the Status and the Result hold different value
        // types.
        if (auto ok = check_value(arg, value); !ok) return std::unexpected(std::move(ok.error()));
        object[std::string(arg.name)] = {{"type", json_type(arg)}, {"value", value}};
    }
    // Values come as UTF-8 texts; the lenient handler only keeps a stray byte from throwing here.
    return std::optional<std::string>(object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// True if a value is the number of a sheet, slide, guide or other item, which could mean something
// else once the document has changed. For paragraph.tab, the values -1, 500, false give false and
// 0, 500, false give true. It does not validate anything, so a bad value can also give true.
bool needs_revision_check(const CommandSpec& spec, std::span<const std::string> values) {
    // Taking the shorter length keeps the loop inside both lists, even for values whose count was
    // never checked.
    std::size_t n = std::min(spec.args.size(), values.size());
    for (std::size_t i = 0; i < n; ++i) {
        const ArgSpec& arg = spec.args[i];
        // Specs and values are paired by the same index here, with no allowance for border lines.
        // That holds as long as no record mixes border lines with value arguments; one that did
        // would need the separate counter used in build_command_arguments. The -1 test compares
        // text, so only that exact spelling is exempt.
        if (arg.kind == ArgKind::Integer && names_an_item(arg.name) && values[i] != "-1") return true;
    }
    return false;
}

// Checks a whole batch before any of it is handed back: the first unknown id or bad value returns
// its error and no calls. An empty batch succeeds with an empty list. The order of the calls is
// kept, and repeated calls are not merged.
vorn::Result<std::vector<CommandCall>> collect_commands(std::span<const CommandCall> calls) {
    std::vector<CommandCall> checked;
    checked.reserve(calls.size());
    for (const auto& [id, values] : calls) {
        auto spec = find_command(id);
        if (!spec) return std::unexpected(std::move(spec.error()));
        // Called only for its checks; the JSON is dropped. Whoever runs the calls has to build it
        // again from the id and the values returned here.
        auto built = build_command_arguments(**spec, values);
        if (!built) return std::unexpected(std::move(built.error()));
        // Stores copies of the id and the values, so the result does not depend on the lifetime of
        // the calls passed in.
        checked.emplace_back(std::string((*spec)->id), values);
    }
    return checked;
}

}  // namespace vorn_lok::commands
