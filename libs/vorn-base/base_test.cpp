/*
 * Checks the error, debug text and named mutex helpers against exact strings and, for a poisoned
 * lock, against what a dying process prints.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

#include "vorn-base/debug_text.hpp"
#include "vorn-base/error.hpp"
#include "vorn-base/named_mutex.hpp"

using namespace vorn;

TEST(Error, ContextIsAddedInFront) {
    Error e = Error::from_errno(ENOENT, "cannot open /x").context("saving a recovery point");
    EXPECT_EQ(e.kind, ErrorKind::NotFound);
    // The context comes first, then the call's own text, then the system's wording and number for
    // ENOENT.
    EXPECT_EQ(e.message, "saving a recovery point: cannot open /x: No such file or directory (os error 2)");
    EXPECT_EQ(e.os_code, ENOENT);
    Result<int> r = fail(ErrorKind::InvalidData, "a cut frame header");
    EXPECT_EQ(with_context(r, "reading").error().message, "reading: a cut frame header");
    EXPECT_EQ(kind_name(ErrorKind::InvalidInput), "InvalidInput");
}

TEST(DebugText, QuotesAndEscapes) {
    // Inputs with control bytes are built with an explicit length, since a plain literal would end
    // at the NUL. The four bytes 00 7f c2 85 give three escapes, because c2 85 is one code point,
    // U+0085; the lone ff becomes U+FFFD.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"x", "\"x\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"l1\nl2\t\r", "\"l1\\nl2\\t\\r\""},
        {std::string("\x01", 1), "\"\\u{1}\""},
        {std::string("\0\x7f\xc2\x85", 4), "\"\\0\\u{7f}\\u{85}\""},
        {"中文", "\"中文\""},
        {"\xff", "\"\xef\xbf\xbd\""},
    };
    for (auto& c : cases) EXPECT_EQ(debug_text(c.in), c.out) << c.in;
    EXPECT_EQ(debug_option(std::optional<std::string>("x")), "Some(\"x\")");
    EXPECT_EQ(debug_option(std::optional<std::string>()), "None");
}

TEST(NamedMutexDeathTest, PoisonedLockStopsWithItsName) {
    EXPECT_DEATH(
        {
            NamedMutex m("the worker lock");
            try {
                // The throw below unwinds through this guard, and a release during an exception is
                // what poisons the mutex. The lock after the catch must then end the process.
                auto g = m.lock();
                throw std::runtime_error("holder failed");
            } catch (...) {
            }
            auto g = m.lock();
        },
        "the worker lock");
}

TEST(NamedMutex, CleanHolderLeavesItUsable) {
    NamedMutex m("the feed lock");
    { auto g = m.lock(); }
    { auto g = m.lock(); }
    EXPECT_FALSE(m.poisoned());
}
