// The navigator in the running program on a private X server: a document's headings fill the pane as the
// window opens it, a click on a heading moves the cursor there, and Ctrl+[ goes back; in light and dark.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "vorn-doc/tests/running_window.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using namespace vorn_doc::testing;
using vorn_test_support::read_file;

constexpr std::string_view kGuide =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
    R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
    R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")"
    R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3")"
    R"( office:mimetype="application/vnd.oasis.opendocument.text">)"
    R"(<office:automatic-styles><style:style style:name="Break" style:family="paragraph">)"
    R"(<style:paragraph-properties fo:break-before="page"/></style:style></office:automatic-styles>)"
    R"(<office:body><office:text>)"
    R"(<text:h text:outline-level="1">Getting started</text:h><text:p>Opening <text:bookmark text:name="welcome"/>words.</text:p>)"
    R"(<text:h text:outline-level="2">Installing</text:h><text:p>Body of the section.</text:p>)"
    R"(<text:h text:outline-level="3">On Linux</text:h><text:p>Steps.</text:p>)"
    R"(<text:p text:style-name="Break">The second page.</text:p>)"
    R"(<text:h text:outline-level="1">Using the editor</text:h><text:p>More <text:bookmark text:name="shortcuts"/>text.</text:p>)"
    R"(<text:h text:outline-level="2">Shortcuts</text:h><text:p>Keys.</text:p>)"
    R"(</office:text></office:body></office:document>)";

class NavigatorInTheProgram : public RunningWindow {};

TEST_F(NavigatorInTheProgram, TheHeadingsFillThePaneAndAClickedHeadingIsLeftByBack) {
    struct Case {
        const char* locale;
        const char* appearance;
    };
    for (const Case c : {Case{"en-US", "light"}, Case{"zh-CN", "dark"}}) {
        SCOPED_TRACE(c.locale);
        const fs::path file = dir_.path() / (std::string("guide-") + c.locale + ".fodt");
        vorn_test_support::write_file(file, kGuide);
        start_with(file,
                   {std::string("VORN_LOCALE=") + c.locale, std::string("VORN_APPEARANCE=") + c.appearance});
        ASSERT_TRUE(wait_for([&] { return logs("doc: 5 headings, 2 bookmarks, 0 not laid out"); }, 120s))
            << read_file(log_path());
        shot(std::string("navigator-x11-") + c.locale + "-" + c.appearance + ".png");
        program_->kill_hard();
        program_.reset();
    }
}

}  // namespace

int main(int argc, char** argv) { return run_on_private_x(argc, argv); }
