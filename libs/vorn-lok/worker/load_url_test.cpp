/*
 * Checks the text that URLs resolve to, in tables of input and expected result. Absolute URLs and
 * relative references run against a fixed base, so their results do not depend on where the test
 * runs; the last test uses the real working folder. No document is opened.
 */
#include "vorn-lok/worker/load_url.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "vorn-ipc/file_url.hpp"

namespace {

using vorn_lok::worker::resolve_url;

struct Case {
    const char* url;
    const char* resolved;
};

// The engine's key for a password question is the load's URL in this form: a mismatch is an answer for a
// load the engine does not hold.
TEST(LoadUrl, AbsoluteUrlsLoseOnlyTheirDotSegments) {
    constexpr const char* base = "file:///home/ann/";
    // Extra ".." segments stop at the root, names such as "..secret" and ".doc." are ordinary
    // segments, and dots in a query or fragment stay.
    for (const Case& c : {
             Case{"file:///tmp/secret.doc", "file:///tmp/secret.doc"},
             Case{"file:///tmp/./secret.doc", "file:///tmp/secret.doc"},
             Case{"file:///tmp/sub/../secret.doc", "file:///tmp/secret.doc"},
             Case{"file:///tmp/a/b/../../secret.doc", "file:///tmp/secret.doc"},
             Case{"file:///../../tmp/secret.doc", "file:///tmp/secret.doc"},
             Case{"file:///tmp/..", "file:///"},
             Case{"file:///tmp/.", "file:///tmp/"},
             Case{"file:///tmp/..secret/.doc./x", "file:///tmp/..secret/.doc./x"},
             // Escapes, case and the host stay as written.
             Case{"file:///tmp/locked%20%C3%BC%20%231.doc", "file:///tmp/locked%20%C3%BC%20%231.doc"},
             Case{"FILE://Host/Tmp/%2e/x.odt", "FILE://Host/Tmp/%2e/x.odt"},
             Case{"file:///tmp/x.odt?a/../b#c/./d", "file:///tmp/x.odt?a/../b#c/./d"},
             Case{"vnd.sun.star.pkg://x/./y", "vnd.sun.star.pkg://x/y"},
         })
        EXPECT_EQ(resolve_url(base, c.url), c.resolved) << c.url;
}

TEST(LoadUrl, RelativeReferencesResolveAgainstTheFolder) {
    constexpr const char* base = "file:///home/ann/work/";
    // Each ".." removes one folder, and four of them stop at the root. A leading slash keeps only
    // the base's scheme and host, while "//host" replaces the host too.
    for (const Case& c : {
             Case{"secret.doc", "file:///home/ann/work/secret.doc"},
             Case{"./docs/secret.doc", "file:///home/ann/work/docs/secret.doc"},
             Case{"../secret.doc", "file:///home/ann/secret.doc"},
             Case{"../../../../secret.doc", "file:///secret.doc"},
             Case{"/tmp/../secret.doc", "file:///secret.doc"},
             Case{"//host/x/./y.odt", "file://host/x/y.odt"},
             Case{"a%20b.odt", "file:///home/ann/work/a%20b.odt"},
             Case{"", "file:///home/ann/work/"},
             Case{"#part", "file:///home/ann/work/#part"},
             // A colon after a slash starts no scheme.
             Case{"a/b:c.odt", "file:///home/ann/work/a/b:c.odt"},
         })
        EXPECT_EQ(resolve_url(base, c.url), c.resolved) << c.url;
}

TEST(LoadUrl, TheWorkingFolderIsTheBase) {
    std::string folder = vorn_ipc::file_url(std::filesystem::current_path());
    // "x/.." cancels out, so the folder "x" need not exist and the file lands directly in the
    // working folder.
    EXPECT_EQ(vorn_lok::worker::engine_load_url("x/../secret.odt"), folder + "/secret.odt");
    EXPECT_EQ(vorn_lok::worker::engine_load_url("file:///tmp/secret.odt"), "file:///tmp/secret.odt");
}

}  // namespace
