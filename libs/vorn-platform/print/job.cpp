// The logger's header comes before Qt's, whose emit macro it must not see.
#include "vorn-platform/logging/logging.hpp"

#include "vorn-platform/print/job.hpp"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "vorn-platform/print/linux/sheets.hpp"

namespace vorn_platform::print {

namespace {

// Used both as the log target here and as the exact text that the test of the late answer looks
// for.
constexpr std::string_view kTarget = "vorn_platform::print";

// Runs step on a new detached thread and hands back the receiving end at once. Step has to report
// failure inside its answer, because an exception leaving the thread function ends the process.
template <class T, class Step>
vorn::Result<Receiver<T>> start_job(Step step) {
    auto [sender, receiver] = one_shot<T>();
    try {
        // On the heap the step can be destroyed before the answer is sent; as a plain capture it
        // would live until the thread function is left.
        auto owned = std::make_unique<Step>(std::move(step));
        std::thread thread([owned = std::move(owned), sender = std::move(sender)]() mutable {
            pthread_setname_np(pthread_self(), "vorn-print");
            T answer = (*owned)();
            owned.reset();  // the owned inputs go as soon as the step returns
            if (!sender.send(std::move(answer)))
                logging::warn(kTarget, "print: the job ended after its caller left");
        });
        // A std::thread destroyed while still joinable would terminate the process.
        thread.detach();
    } catch (const std::system_error& e) {
        return vorn::fail(vorn::Error::from_errno(e.code().value()));
    }
    // A structured binding is not moved implicitly on return, and the receiver cannot be copied.
    return std::move(receiver);
}

}  // namespace

vorn::Result<Receiver<SizesAnswer>> start_page_sizes_job(std::string path) {
    return start_job<SizesAnswer>([path = std::move(path)] { return linux::sheets::page_sizes(path); });
}

vorn::Result<Receiver<PdfAnswer>> start_imposition_job(std::string path,
                                                       linux::PrintDialogSettings settings) {
    return start_job<PdfAnswer>([path = std::move(path), settings = std::move(settings)] {
        return linux::sheets::impose_pages(path, settings);
    });
}

JobFile& JobFile::operator=(JobFile&& o) noexcept {
    // Without this check a self-move would close the descriptor and lose it.
    if (this != &o) {
        close();
        fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
}

JobFile::~JobFile() { close(); }

void JobFile::close() {
    if (fd_ >= 0) ::close(fd_);
    // A second close, or the destructor after one, then finds nothing to do and cannot hit a
    // reused number.
    fd_ = -1;
}

vorn::Result<JobFile> print_job_fd(std::span<const std::uint8_t> bytes) {
    int fd = memfd_create("vorn-print", MFD_CLOEXEC);
    if (fd < 0) return vorn::fail(vorn::Error::from_errno(errno, "no file for the print job"));
    // From here each early return closes the descriptor.
    JobFile file(fd);
    std::size_t done = 0;
    // write may take fewer bytes than asked, so done marks where the next call goes on; empty
    // input skips the loop and yields an empty file.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return vorn::fail(vorn::Error::from_errno(errno));
        if (n == 0)
            return vorn::fail(vorn::Error(vorn::ErrorKind::WriteZero, "failed to write whole buffer"));
        done += static_cast<std::size_t>(n);
    }
    // The offset goes along with a descriptor that is passed on, so a reader would otherwise start
    // at the end and see no data.
    if (::lseek(fd, 0, SEEK_SET) < 0) return vorn::fail(vorn::Error::from_errno(errno));
    return file;
}

}  // namespace vorn_platform::print
