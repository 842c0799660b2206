/*
 * Runs the print jobs against small PDFs written to a temporary directory and checks what comes
 * out of their one-shot channels: a value, an error carried as a value, an empty close, or a
 * logged warning when the receiver is gone. The memory file is tested separately by reading back
 * its bytes, offset, flags and link name. The job threads are never joined, so the test without a
 * receiver has to poll the captured log to learn that its job ended.
 */
#include "vorn-platform/logging/logging.hpp"

#include "vorn-platform/print/job.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "vorn-platform/print/linux/test_pdf.hpp"

namespace fs = std::filesystem;
using namespace vorn_platform::print;
namespace capture_log = vorn_platform::logging::capture_log;

namespace {

linux::PrintDialogSettings letter() {
    linux::PrintDialogSettings s;
    s.sheet_width = 612;
    s.sheet_height = 792;
    return s;
}

std::size_t left_warnings() {
    std::size_t n = 0;
    for (const auto& r : capture_log::records())
        if (r.target == "vorn_platform::print" && r.level == vorn_platform::logging::Level::Warn &&
            r.message == "print: the job ended after its caller left")
            ++n;
    return n;
}

}  // namespace

TEST(PrintJob, AnswersAndErrorsArriveAsValues) {
    fs::path dir = vorn_test_pdf::make_temp_dir("vorn-job");
    vorn_test_pdf::write_pdf(dir / "two.pdf", {{.label = "A"}, {.media = {0, 0, 792, 612}, .label = "B"}});
    auto sizes = start_page_sizes_job((dir / "two.pdf").string());
    ASSERT_TRUE(sizes);
    auto answer = sizes->wait();
    ASSERT_TRUE(answer && *answer);
    // The second page is wider than tall, so swapped sides or a swapped page order would show.
    EXPECT_EQ(**answer, (PageSizes{{612, 792}, {792, 612}}));

    auto s = letter();
    // The file has two pages, so this range selects none; the channel still delivers a value, and
    // the error sits inside it.
    s.pages = {{{7, 9}}};
    auto pdf = start_imposition_job((dir / "two.pdf").string(), s);
    ASSERT_TRUE(pdf);
    auto failed = pdf->wait();
    ASSERT_TRUE(failed);
    ASSERT_FALSE(*failed);
    EXPECT_EQ(failed->error().message, "none of the chosen pages are in the document");
    fs::remove_all(dir);
}

TEST(PrintJob, ASenderDroppedUnsentClosesTheChannelEmpty) {
    auto [sender, receiver] = one_shot<int>();
    { auto gone = std::move(sender); }
    // The moved-from sender holds no slot, so only the destructor of gone closes the channel, and
    // wait returns without blocking.
    EXPECT_FALSE(receiver.wait());
}

TEST(PrintJob, AnAnswerWithoutItsCallerIsDroppedWithAWarning) {
    capture_log::capture("info");
    // Earlier records would spoil the exact count at the end.
    capture_log::clear();
    fs::path dir = vorn_test_pdf::make_temp_dir("vorn-job");
    // Many pages keep the job at work while the receiver is dropped.
    std::vector<vorn_test_pdf::PageSpec> pages(200, {.label = "Page"});
    vorn_test_pdf::write_pdf(dir / "many.pdf", pages);
    {
        auto pdf = start_imposition_job((dir / "many.pdf").string(), letter());
        ASSERT_TRUE(pdf);
    }  // the caller leaves while the imposition runs
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (left_warnings() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(left_warnings(), 1u);
    // The job reads its input from this directory, so it goes only after the wait.
    fs::remove_all(dir);
}

TEST(PrintJobFile, HoldsExactlyTheBytesFromTheStart) {
    std::vector<std::uint8_t> bytes(200000);
    // The pattern repeats only every 256 bytes, so a chunk lost or written twice at another
    // distance shows up.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    auto file = print_job_fd(bytes);
    ASSERT_TRUE(file) << file.error().message;
    // Moving by 0 from the current place reads the offset; it has to come before the reads below
    // change it.
    EXPECT_EQ(lseek(file->get(), 0, SEEK_CUR), 0);
    EXPECT_TRUE(fcntl(file->get(), F_GETFD) & FD_CLOEXEC);
    // The spare byte lets one byte too many be noticed.
    std::vector<std::uint8_t> back(bytes.size() + 1);
    std::size_t got = 0;
    while (ssize_t n = read(file->get(), back.data() + got, back.size() - got)) {
        ASSERT_GT(n, 0);
        got += static_cast<std::size_t>(n);
    }
    back.resize(got);
    EXPECT_EQ(back, bytes);
    char link[64], target[256] = {};
    snprintf(link, sizeof link, "/proc/self/fd/%d", file->get());
    // readlink adds no terminator; the zeroed buffer and the byte held back supply it.
    ASSERT_GT(readlink(link, target, sizeof target - 1), 0);
    EXPECT_TRUE(std::string(target).starts_with("/memfd:vorn-print")) << target;
    auto empty = print_job_fd({});
    ASSERT_TRUE(empty);
}
