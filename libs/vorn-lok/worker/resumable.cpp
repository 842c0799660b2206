#include "vorn-lok/worker/resumable.hpp"

#include <sys/mman.h>
#include <ucontext.h>

#include <atomic>
#include <cstdlib>

#include "vorn-base/contract.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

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

// The address sanitizer is told of every switch between the two stacks, so that it keeps apart what each
// one holds: each side's saved state, and the poll side's stack as the sanitizer reports it.
struct SanitizerSides {
    void* poll_state = nullptr;
    void* request_state = nullptr;
    const void* poll_bottom = nullptr;
    std::size_t poll_size = 0;
};
SanitizerSides g_sides;

// Before a switch. `save` keeps the side that leaves (none when it leaves for good).
void switching(void** save, const void* bottom, std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_start_switch_fiber(save, bottom, size);
#else
    (void)save, (void)bottom, (void)size;
#endif
}

// After a switch, on the side that now runs.
void switched_to_request() {
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_finish_switch_fiber(g_sides.request_state, &g_sides.poll_bottom, &g_sides.poll_size);
#endif
}

void switched_to_poll() {
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_finish_switch_fiber(g_sides.poll_state, nullptr, nullptr);
#endif
}

void request_entry() noexcept {
    switched_to_request();
    g_stack.body();
    g_stack.body = nullptr;
    g_stack.ended = true;
    // Returning switches to uc_link: the poll callback that ran or resumed the request.
    switching(nullptr, g_sides.poll_bottom, g_sides.poll_size);
}

bool run_request() {
    t_inside = true;
    switching(&g_sides.poll_state, g_stack.stack, kStackBytes);
    if (::swapcontext(&g_stack.poll, &g_stack.request) != 0) vorn::contract_stop("the request stack runs");
    switched_to_poll();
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
    g_sides.request_state = nullptr;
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
    switching(&g_sides.request_state, g_sides.poll_bottom, g_sides.poll_size);
    if (::swapcontext(&g_stack.request, &g_stack.poll) != 0) vorn::contract_stop("the request stack runs");
    switched_to_request();
}

}  // namespace vorn_lok::worker
