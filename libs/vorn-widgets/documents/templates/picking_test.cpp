// The picker's filter rules on a small list: which templates a category and a query let through, which one
// is chosen when the stored one is hidden, the chips' options and the list keys' steps.
#include <gtest/gtest.h>

#include <vector>

#include "vorn-widgets/documents/templates/picking.hpp"

using namespace vorn_widgets::documents::templates;

namespace {

const std::vector<Template> sample = {
    {"Blank", "▤", "Basic", "An empty page", ""},
    {"Report", "▤", "Work", "Headings, a table and a formula", ""},
    {"Letter", "▤", "Basic", "Sender, date and greeting", ""},
    {"Minutes", "▤", "work", "What a meeting decided", ""},
    {"Agenda", "▤", "All", "Items for the next meeting", ""},
};

}  // namespace

TEST(TemplateFilter, KeepsTheTemplatesWhoseCategoryAndQueryPass) {
    struct Case {
        const char* category;
        const char* query;
        std::vector<std::size_t> visible;
    };
    const Case cases[] = {
        {"All", "", {0, 1, 2, 3, 4}},
        {"Basic", "", {0, 2}},
        // Categories compare exactly: "work" is not "Work", and a template category "All" is only itself.
        {"Work", "", {1}},
        {"work", "", {3}},
        {"all", "", {}},
        // The query was lower-cased by the caller; names and abouts are lower-cased here.
        {"All", "rep", {1}},
        // Found in the about line when the name does not hold it.
        {"All", "meeting", {3, 4}},
        {"All", "table", {1}},
        {"Basic", "report", {}},
        {"All", "nothing like it", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(visible_templates(sample, c.category, c.query), c.visible)
            << c.category << " / " << c.query;
}

TEST(TemplateFilter, ChoosesTheStoredTemplateOnlyWhileItIsVisible) {
    const std::vector<std::size_t> basic = {0, 2};
    EXPECT_EQ(effective_selection(basic, 2), 2u);
    EXPECT_EQ(effective_selection(basic, 1), 0u);
    EXPECT_EQ(effective_selection({}, 1), std::nullopt);
}

TEST(TemplateFilter, OffersAllThenEachCategoryOnceInOrderOfFirstAppearance) {
    EXPECT_EQ(category_options(sample), (std::vector<QString>{"All", "Basic", "Work", "work"}));
}

TEST(TemplateFilter, StepsThroughTheVisibleListWithoutWrapping) {
    const std::vector<std::size_t> visible = {1, 3, 4};
    struct Case {
        std::optional<std::size_t> effective;
        const char* key;
        std::optional<std::size_t> to;
    };
    const Case cases[] = {
        {3, "down", 4}, {3, "up", 1},  {1, "up", std::nullopt},   {4, "down", std::nullopt},
        {3, "home", 1}, {3, "end", 4}, {3, "left", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(stepped_selection(visible, c.effective, c.key), c.to) << c.key;
    // Nothing visible: no key moves anything.
    for (const char* key : {"up", "down", "home", "end"})
        EXPECT_EQ(stepped_selection({}, std::nullopt, key), std::nullopt) << key;
}
