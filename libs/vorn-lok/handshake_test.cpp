#include "vorn-lok/handshake.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace hs = vorn_lok::handshake;

namespace {

std::string pinned_version_text() {
    return fmt::format(R"({{"ProductName": "LibreOffice", "ProductVersion": "{}", "BuildId": "{}"}})",
                       hs::pinned_product_version(), hs::pinned_build_id());
}

TEST(VersionField, ReadsFlatObjects) {
    struct Case {
        const char* json;
        const char* key;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {R"({"a": "x"})", "a", "x"},
        {" \t\r\n{ \"a\" : \"x\" , \"b\":\"y\" } \n", "b", "y"},
        {R"({"a": "x"})", "b", std::nullopt},
        {R"({})", "a", std::nullopt},
        // Only strings count; other values read as missing.
        {R"({"a": 26.2})", "a", std::nullopt},
        {R"({"a": true, "b": false, "c": null, "d": -0.5e+10, "e": "ok"})", "e", "ok"},
        {R"({"a": true})", "a", std::nullopt},
        // The last of repeated keys counts, also when it is no string.
        {R"({"a": "1", "a": "2"})", "a", "2"},
        {R"({"a": "1", "a": 2})", "a", std::nullopt},
        // Nested values, trailing text and broken syntax make the whole text unreadable.
        {R"({"a": "x", "b": {"c": 1}})", "a", std::nullopt},
        {R"({"a": "x", "b": [1]})", "a", std::nullopt},
        {R"({"a": "x"} x)", "a", std::nullopt},
        {R"({"a": "x"}})", "a", std::nullopt},
        {R"({"a": "x",})", "a", std::nullopt},
        {R"({"a" "x"})", "a", std::nullopt},
        {R"(["a"])", "a", std::nullopt},
        {"", "a", std::nullopt},
        // Numbers follow JSON's grammar.
        {R"({"n": 01, "a": "x"})", "a", std::nullopt},
        {R"({"n": 1., "a": "x"})", "a", std::nullopt},
        {R"({"n": 1e, "a": "x"})", "a", std::nullopt},
        {R"({"n": +1, "a": "x"})", "a", std::nullopt},
        {R"({"n": 0, "a": "x"})", "a", "x"},
        // Escapes, and \u escapes decoded one by one with surrogate halves as U+FFFD.
        {R"({"a": "q\"b\\s\/\b\f\n\r\t"})", "a", "q\"b\\s/\b\f\n\r\t"},
        {R"({"a": "\u0041\u00e9\u20AC"})", "a", "A\xC3\xA9\xE2\x82\xAC"},
        {R"({"a": "\ud83d\ude00"})", "a", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {R"({"a": "\u12"})", "a", std::nullopt},
        {R"({"a": "\x"})", "a", std::nullopt},
        {"{\"a\": \"tab\there\"}", "a", std::nullopt},
        {R"({"a": "open)", "a", std::nullopt},
        // An escaped key is matched by what it decodes to.
        {R"({"\u0061": "x"})", "a", "x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hs::version_field(c.json, c.key), c.want) << c.json;
    }
}

TEST(VersionRefusal, HoldsTheThreeFieldsAgainstThePinnedBuild) {
    EXPECT_EQ(hs::version_refusal(pinned_version_text()), std::nullopt);
    // The engine's real answer carries more members, which do not matter.
    std::string real = fmt::format(
        R"({{ "ProductName": "LibreOffice", "ProductVersion": "{}", "ProductExtension": ".7.2", "BuildId": "{}" }})",
        hs::pinned_product_version(), hs::pinned_build_id());
    EXPECT_EQ(hs::version_refusal(real), std::nullopt);

    std::string numeric =
        fmt::format(R"({{"ProductName": "LibreOffice", "ProductVersion": 26.2, "BuildId": "{}"}})",
                    hs::pinned_build_id());
    EXPECT_EQ(hs::version_refusal(numeric), "version misses ProductVersion: " + numeric);

    std::string other_name = R"({"ProductName": "Other"})";
    EXPECT_EQ(hs::version_refusal(other_name), "version ProductName is Other, not LibreOffice");

    std::string longer =
        fmt::format(R"({{"ProductName": "LibreOffice", "ProductVersion": "{}", "BuildId": "{}0"}})",
                    hs::pinned_product_version(), hs::pinned_build_id());
    EXPECT_EQ(hs::version_refusal(longer),
              fmt::format("version BuildId is {}0, not {}", hs::pinned_build_id(), hs::pinned_build_id()));

    std::string no_build = fmt::format(R"({{"ProductName": "LibreOffice", "ProductVersion": "{}"}})",
                                       hs::pinned_product_version());
    EXPECT_EQ(hs::version_refusal(no_build), "version misses BuildId: " + no_build);
}

TEST(VersionRefusal, WantsTheIdentifierAsPlainCharacters) {
    // The same identifier written with a JSON escape reads equal but is not in the text as it stands.
    std::string id(hs::pinned_build_id());
    ASSERT_FALSE(id.empty());
    std::string escaped =
        fmt::format("{}\\u{:04x}", id.substr(0, id.size() - 1), static_cast<unsigned char>(id.back()));
    std::string text =
        fmt::format(R"({{"ProductName": "LibreOffice", "ProductVersion": "{}", "BuildId": "{}"}})",
                    hs::pinned_product_version(), escaped);
    EXPECT_EQ(hs::version_refusal(text), fmt::format("not the pinned build {}: {}", id, text));
}

TEST(CheckDocument, IsTheFlatRedTextDocument) {
    std::string_view doc = hs::check_document();
    EXPECT_EQ(doc.size(), 729u);
    EXPECT_EQ(doc.find('\n'), std::string_view::npos);
    EXPECT_TRUE(doc.starts_with(R"(<?xml version="1.0" encoding="UTF-8"?><office:document xmlns:office=)"));
    EXPECT_NE(doc.find(R"(fo:color="#ff0000" fo:font-size="28pt" fo:font-weight="bold")"),
              std::string_view::npos);
    EXPECT_NE(doc.find(R"(<text:span text:style-name="T1">verify</text:span>)"), std::string_view::npos);
    EXPECT_TRUE(doc.ends_with("</office:document>"));
}

TEST(PinnedBuild, ComesFromTheInstalledEngine) {
    // Debian's 7.4 reports {"ProductVersion": "7.4", "BuildId": "40(Build:2)"}; whatever is installed, the
    // pins must be set, or every worker would be refused.
    EXPECT_FALSE(hs::pinned_product_version().empty());
    EXPECT_FALSE(hs::pinned_build_id().empty());
}

}  // namespace
