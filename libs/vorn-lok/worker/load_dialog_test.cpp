/*
 * Feeds choose_dialog_answer with JSON records and checks the window, response code, button and
 * log text it returns. One test takes records that open a dialog and also checks the event built
 * from an answer; the other takes records that must give no answer. The input is literal text, so
 * no engine runs.
 */
#include "vorn-lok/worker/load_dialog.hpp"

#include <gtest/gtest.h>

namespace w = vorn_lok::worker;

namespace {

// The records 25.2 sends through the office callback, cut down to the members the choice reads.
constexpr std::string_view kRepairQuestion =
    R"({ "id": "", "type": "messagebox", "text": "LibreOffice 25.2", "children": [ { "id": "", "type": "container",
         "children": [ { "id": "", "type": "multilineedit",
                         "text": "The file 'broken.odt' is corrupt and therefore cannot be opened." } ] },
         { "id": "no", "type": "pushbutton", "text": "~No" }, { "id": "yes", "type": "pushbutton", "text": "~Yes" } ],
       "responses": [ { "id": "yes", "response": 2 }, { "id": "no", "response": 3 } ], "init_focus_id": "no",
       "jsontype": "dialog", "id": 7 })";
// The only button is "ok", which a message box does not look for by name, so this record reaches
// the fallback for a single button.
constexpr std::string_view kNotRepaired =
    R"({ "id": "", "type": "messagebox", "children": [ { "type": "multilineedit",
         "text": "The file 'broken.odt' could not be repaired and therefore cannot be opened." } ],
       "responses": [ { "id": "ok", "response": 1 } ], "jsontype": "dialog", "id": 8 })";
// Has both "ok" and "cancel". A dialog that is no message box tries "ok" first, so response 1 wins
// over 0. The expected text is empty because the title is not read, only text nodes are.
constexpr std::string_view kTextImport =
    R"({ "id": "TextImportCsvDialog", "type": "dialog", "text": "Text Import", "dialogid": "TextImportCsvDialog",
       "responses": [ { "id": "ok", "response": 1 }, { "id": "help", "response": 10 }, { "id": "cancel", "response": 0 } ],
       "jsontype": "dialog", "id": 9 })";

}  // namespace

TEST(LoadDialogs, EachDialogGetsTheAnswerOfALoadWithoutAPerson) {
    struct Case {
        std::string_view payload;
        std::uint64_t window;
        int response;
        std::string_view button;
        std::string_view text;
    } const cases[] = {
        {kRepairQuestion, 7, 3, "no", "The file 'broken.odt' is corrupt and therefore cannot be opened."},
        {kNotRepaired, 8, 1, "ok",
         "The file 'broken.odt' could not be repaired and therefore cannot be opened."},
        {kTextImport, 9, 1, "ok", ""},
    };
    for (const Case& c : cases) {
        auto answer = w::choose_dialog_answer(c.payload);
        // Stops the test here on an empty answer, before the lines below dereference it.
        ASSERT_TRUE(answer) << c.payload;
        EXPECT_EQ(answer->window, c.window);
        EXPECT_EQ(answer->response, c.response);
        EXPECT_EQ(answer->button, c.button);
        EXPECT_EQ(answer->text, c.text);
    }
    // The JSON library sorts object keys, so "cmd" comes first although the code lists "id" first.
    // The response code 3 is sent as a string.
    EXPECT_EQ(w::dialog_response_event(*w::choose_dialog_answer(kRepairQuestion)),
              R"({"cmd":"response","data":"3","id":"__DIALOG__","type":"dialog"})");
}

TEST(LoadDialogs, RecordsThatOpenNoDialogAreLeftAlone) {
    for (
        std::string_view payload : {
            // The reasons, from top to bottom: "action" is present, twice, the second time despite
            // a usable button; the button list is empty; the window id is a string; neither of two
            // buttons has a known id; the text is no JSON.
            std::string_view(R"({ "jsontype": "dialog", "action": "close", "id": 7 })"),
            std::string_view(
                R"({ "jsontype": "dialog", "action": "update", "id": 7, "responses": [ { "id": "ok", "response": 1 } ] })"),
            std::string_view(R"({ "type": "dialog", "id": 7, "responses": [] })"),
            std::string_view(
                R"({ "type": "messagebox", "id": "", "responses": [ { "id": "ok", "response": 1 } ] })"),
            std::string_view(
                R"({ "type": "messagebox", "id": 7, "responses": [ { "id": "a", "response": 1 }, { "id": "b", "response": 2 } ] })"),
            std::string_view("not json"),
        })
        EXPECT_FALSE(w::choose_dialog_answer(payload)) << payload;
}
