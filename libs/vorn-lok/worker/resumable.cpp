#include "vorn-lok/worker/resumable.hpp"

#include <sys/mman.h>
#include <ucontext.h>

#include <atomic>
#include <cstdlib>

#include "vorn-base/contract.hpp"

namespace vorn_lok::worker {

namespace {

// The engine's loads, saves and layouts run on this stack: as much room as a main thread gets by default
// several times over. Pages are taken only as they are touched; the lowest one stays unmapped, so an
// overflow faults there instead of writing into other memory.
constexpr std::size_t kStackBytes = std::size_t{64} << 20;
constexpr std::size_t kGuardBytes = 64 << 10;

// Touched only by the main thread.
struct RequestStack {
    ucontext_t poll{};
    ucontext_t request{};
    void* stack = nullptr;
    std::function<void()> body;
    bool paused = false;
    bool ended = false;
    Clock::time_point until{};
};

RequestStack g_stack;
// Whether this thread runs on the request stack now: only the main thread ever does.
thread_local bool t_inside = false;
std::atomic<bool> g_pauses{false};

void request_entry() noexcept {
    g_stack.body();
    g_stack.body = nullptr;
    g_stack.ended = true;
    // Returning switches to uc_link: the poll callback that ran or resumed the request.
}

bool run_request() {
    t_inside = true;
    if (::swapcontext(&g_stack.poll, &g_stack.request) != 0) vorn::contract_stop("the request stack runs");
    t_inside = false;
    g_stack.paused = !g_stack.ended;
    return g_stack.ended;
}

void* request_stack() {
    if (!g_stack.stack) {
        void* stack = ::mmap(nullptr, kStackBytes, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
        if (stack == MAP_FAILED) vorn::contract_stop("the request stack is mapped");
        (void)::mprotect(stack, kGuardBytes, PROT_NONE);
        g_stack.stack = stack;
    }
    return g_stack.stack;
}

}  // namespace

void allow_pauses() { g_pauses.store(true); }

bool start_request(std::function<void()> request) {
    if (g_stack.paused || t_inside) vorn::contract_stop("one request at a time");
    if (::getcontext(&g_stack.request) != 0) vorn::contract_stop("the request stack runs");
    g_stack.request.uc_stack.ss_sp = request_stack();
    g_stack.request.uc_stack.ss_size = kStackBytes;
    g_stack.request.uc_link = &g_stack.poll;
    ::makecontext(&g_stack.request, request_entry, 0);
    g_stack.body = std::move(request);
    g_stack.ended = false;
    return run_request();
}

bool resume_request() {
    if (!g_stack.paused) vorn::contract_stop("a request is paused");
    return run_request();
}

bool request_paused() { return g_stack.paused; }

Clock::time_point paused_until() { return g_stack.until; }

bool can_pause() { return t_inside && g_pauses.load(); }

void pause_request(Clock::time_point until) {
    if (!can_pause()) vorn::contract_stop("a request can pause");
    g_stack.until = until;
    if (::swapcontext(&g_stack.request, &g_stack.poll) != 0) vorn::contract_stop("the request stack runs");
}

}  // namespace vorn_lok::worker
