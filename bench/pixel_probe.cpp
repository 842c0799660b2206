// An outside probe for the window benchmarks (bench/key_to_pixel.sh): input goes in through XTEST, the
// answer is read off the screen with XShmGetImage, polled every 0.2 ms until the pixels change. It knows
// nothing of the program it measures, so VornDoc's window and the engine's own window are timed alike.
//
//     vorn-pixel-probe keys  X,Y,W,H KEY COUNT [PAUSE_MS] one key at a time, each once the screen is quiet
//                                                       (and PAUSE_MS more have passed)
//     vorn-pixel-probe burst X,Y,W,H KEY COUNT GAP_MS   COUNT keys GAP_MS apart
//     vorn-pixel-probe wheel X,Y,W,H COUNT              one wheel step down at a time, pointer at the centre
//     vorn-pixel-probe open  X,Y,W,H DARK -- PROGRAM…  starts it; time until DARK dark pixels show
//
// KEY is an X keysym name ("x", "BackSpace", "Next"). Within the region a change is "wide" when the
// changed columns run at least four pixels side by side: a caret moving or blinking is narrower, a glyph
// or a scrolled line is not. Per event the probe prints the milliseconds from the input to the first
// change, to the first wide change ("the letter"), and to the last wide change before the screen stays
// still for 300 ms ("complete"); -1 where it never came; and the input's wall-clock time, to find it in a
// program's log.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int kWide = 4;                 // changed columns side by side that make a wide change
constexpr double kPollMs = 0.2;          // pause between two reads of the screen
constexpr double kQuietMs = 300;         // no wide change for this long: the screen has settled
constexpr double kSettleLimitMs = 5000;  // the screen settles before an input at the latest after this
constexpr double kEventLimitMs = 10000;  // an answer that has not come by then is "-1"

double now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double wall_seconds() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void pause_ms(double ms) {
    timespec t{time_t(ms / 1e3), long((ms - double(time_t(ms / 1e3)) * 1e3) * 1e6)};
    nanosleep(&t, nullptr);
}

[[noreturn]] void fail(const std::string& text) {
    std::fprintf(stderr, "vorn-pixel-probe: %s\n", text.c_str());
    std::exit(2);
}

struct Area {
    int x = 0, y = 0, width = 0, height = 0;
};

Area parse_area(const char* text) {
    Area r;
    if (std::sscanf(text, "%d,%d,%d,%d", &r.x, &r.y, &r.width, &r.height) != 4 || r.width <= 0 ||
        r.height <= 0)
        fail(std::string("a region is X,Y,W,H, not ") + text);
    return r;
}

// How a frame differs from another.
struct Change {
    bool any = false;
    int widest = 0;  // the longest run of changed columns
    bool wide() const { return widest >= kWide; }
};

// The region of the root window, read through shared memory.
class Screen {
  public:
    Screen(Display* display, Area region) : display_(display), region_(region) {
        const int screen = DefaultScreen(display);
        if (!XShmQueryExtension(display)) fail("the X server has no MIT-SHM");
        image_ = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                                 ZPixmap, nullptr, &shm_, unsigned(region.width), unsigned(region.height));
        if (!image_ || image_->bits_per_pixel != 32) fail("the screen is not 32 bits per pixel");
        shm_.shmid = shmget(IPC_PRIVATE, size_t(image_->bytes_per_line) * image_->height, IPC_CREAT | 0600);
        if (shm_.shmid < 0) fail("no shared memory");
        shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
        shm_.readOnly = False;
        XShmAttach(display, &shm_);
        XSync(display, False);
        shmctl(shm_.shmid, IPC_RMID, nullptr);  // gone once both sides detach
        changed_columns_.resize(size_t(region.width));
    }
    ~Screen() {
        XShmDetach(display_, &shm_);
        shmdt(shm_.shmaddr);
    }

    // One read of the region into `into`.
    void read(std::vector<std::uint32_t>& into) {
        if (!XShmGetImage(display_, DefaultRootWindow(display_), image_, region_.x, region_.y, AllPlanes))
            fail("XShmGetImage failed");
        into.resize(size_t(region_.width) * region_.height);
        for (int row = 0; row < region_.height; ++row)
            std::memcpy(&into[size_t(row) * region_.width],
                        image_->data + size_t(row) * image_->bytes_per_line, size_t(region_.width) * 4);
    }

    Change compare(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
        Change change;
        const size_t w = size_t(region_.width);
        std::fill(changed_columns_.begin(), changed_columns_.end(), 0);
        for (int row = 0; row < region_.height; ++row) {
            const std::uint32_t* pa = &a[size_t(row) * w];
            const std::uint32_t* pb = &b[size_t(row) * w];
            if (std::memcmp(pa, pb, w * 4) == 0) continue;
            change.any = true;
            for (size_t c = 0; c < w; ++c)
                if ((pa[c] & 0xffffff) != (pb[c] & 0xffffff)) changed_columns_[c] = 1;
        }
        if (!change.any) return change;
        int run = 0;
        for (char c : changed_columns_) {
            run = c ? run + 1 : 0;
            change.widest = std::max(change.widest, run);
        }
        return change;
    }

    // Pixels darker than mid-grey: text on a page.
    static long dark_pixels(const std::vector<std::uint32_t>& frame) {
        long n = 0;
        for (std::uint32_t p : frame) {
            const unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            if ((r * 3 + g * 6 + b) / 10 < 110) ++n;
        }
        return n;
    }

  private:
    Display* display_;
    Area region_;
    XImage* image_ = nullptr;
    XShmSegmentInfo shm_{};
    std::vector<char> changed_columns_;
};

// What one input did to the screen, in milliseconds from the input.
struct Answer {
    double at = 0;  // the wall-clock time of the input, seconds since the epoch (to match log stamps)
    double first = -1;
    double letter = -1;
    double complete = -1;
};

class Probe {
  public:
    Probe(Display* display, Area region) : display_(display), screen_(display, region), region_(region) {
        screen_.read(previous_);
    }

    // Reads until no wide change has come for `quiet` ms, at most `limit` ms.
    void settle(double quiet = kQuietMs, double limit = kSettleLimitMs) {
        const double start = now_ms();
        double last = start;
        while (now_ms() - last < quiet && now_ms() - start < limit) {
            pause_ms(kPollMs);
            screen_.read(current_);
            if (screen_.compare(previous_, current_).wide()) last = now_ms();
            previous_.swap(current_);
        }
    }

    // Sends the input `pause` ms after the screen has settled and watches it until it has settled again.
    template <typename Send>
    Answer answer(Send send, double pause = 0) {
        settle();
        if (pause > 0) {
            pause_ms(pause);
            screen_.read(previous_);
        }
        std::vector<std::uint32_t> base = previous_;
        Answer a;
        const double t0 = now_ms();
        a.at = wall_seconds();
        send();
        XSync(display_, False);
        double last_wide = -1;
        while (true) {
            screen_.read(current_);
            const double t = now_ms() - t0;
            const Change from_base = screen_.compare(base, current_);
            if (from_base.any && a.first < 0) a.first = t;
            if (from_base.wide() && a.letter < 0) a.letter = t;
            if (screen_.compare(previous_, current_).wide()) last_wide = t;
            previous_.swap(current_);
            if (a.letter >= 0 && t - last_wide >= kQuietMs) break;
            if (t >= kEventLimitMs) break;
            pause_ms(kPollMs);
        }
        a.complete = last_wide;
        return a;
    }

    // `count` inputs `gap` ms apart while watching the screen; then until it settles. Prints the last
    // input to the last wide change, the number of wide changes (redraws) and, per input, the time to the
    // first wide change after it.
    template <typename Send>
    void burst(int count, double gap, Send send) {
        settle();
        std::vector<double> presses;
        std::vector<double> wides;
        const double t0 = now_ms();
        const double wall0 = wall_seconds();
        while (true) {
            const double t = now_ms() - t0;
            if (int(presses.size()) < count && t >= gap * double(presses.size())) {
                send();
                XFlush(display_);
                presses.push_back(t);
            }
            screen_.read(current_);
            const double seen = now_ms() - t0;
            if (screen_.compare(previous_, current_).wide()) wides.push_back(seen);
            previous_.swap(current_);
            if (int(presses.size()) == count) {
                const double since = wides.empty() ? seen - presses.back() : seen - wides.back();
                if (since >= 1000 && !wides.empty() && wides.back() > presses.back()) break;
                if (seen - presses.back() >= 20000) break;
            }
            pause_ms(kPollMs);
        }
        std::vector<double> lags;
        for (double p : presses) {
            auto next = std::lower_bound(wides.begin(), wides.end(), p);
            if (next != wides.end()) lags.push_back(*next - p);
        }
        // Each key's lag in the order pressed, with the wall-clock time of the first press, to find a
        // slow one in a program's log.
        std::string each;
        for (double lag : lags) {
            char text[32];
            std::snprintf(text, sizeof text, "%.1f,", lag);
            each += text;
        }
        if (!each.empty()) each.pop_back();
        std::sort(lags.begin(), lags.end());
        const double last =
            wides.empty() || wides.back() < presses.back() ? -1 : wides.back() - presses.back();
        std::printf("last %.1f redraws %zu lag_median %.1f lag_worst %.1f at %.6f lags %s\n", last,
                    wides.size(), lags.empty() ? -1 : lags[lags.size() / 2], lags.empty() ? -1 : lags.back(),
                    wall0, each.empty() ? "-" : each.c_str());
    }

    // Until the region holds at least `dark` dark pixels; ms from `t0`, or -1 after `limit` ms.
    double until_text(double t0, long dark, double limit) {
        while (now_ms() - t0 < limit) {
            screen_.read(current_);
            if (Screen::dark_pixels(current_) >= dark) return now_ms() - t0;
            pause_ms(1);
        }
        return -1;
    }

    Area region() const { return region_; }

  private:
    Display* display_;
    Screen screen_;
    Area region_;
    std::vector<std::uint32_t> previous_, current_;
};

KeyCode key_code(Display* display, const char* name) {
    const KeySym sym = XStringToKeysym(name);
    if (sym == NoSymbol) fail(std::string("no keysym ") + name);
    const KeyCode code = XKeysymToKeycode(display, sym);
    if (code == 0) fail(std::string("no key for ") + name);
    return code;
}

void press(Display* display, KeyCode code) {
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
}

void print(const Answer& a) {
    std::printf("first %.1f letter %.1f complete %.1f at %.6f\n", a.first, a.letter, a.complete, a.at);
}

int count_of(const char* text) {
    const int n = std::atoi(text);
    if (n <= 0) fail(std::string("a count is a positive number, not ") + text);
    return n;
}

// The probe's shared memory is let go before the display closes.
void run(Display* display, const std::string& command, int argc, char** argv) {
    Probe probe(display, parse_area(argv[2]));
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (command == "keys" && (argc == 5 || argc == 6)) {
        const KeyCode code = key_code(display, argv[3]);
        const double pause = argc == 6 ? std::atof(argv[5]) : 0;
        for (int i = count_of(argv[4]); i > 0; --i) print(probe.answer([&] { press(display, code); }, pause));
    } else if (command == "burst" && argc == 6) {
        const KeyCode code = key_code(display, argv[3]);
        probe.burst(count_of(argv[4]), std::atof(argv[5]), [&] { press(display, code); });
    } else if (command == "wheel" && argc == 4) {
        const Area r = probe.region();
        XTestFakeMotionEvent(display, -1, r.x + r.width / 2, r.y + r.height / 2, CurrentTime);
        XSync(display, False);
        for (int i = count_of(argv[3]); i > 0; --i)
            print(probe.answer([&] {
                XTestFakeButtonEvent(display, 5, True, CurrentTime);
                XTestFakeButtonEvent(display, 5, False, CurrentTime);
            }));
    } else if (command == "open" && argc >= 6 && std::strcmp(argv[4], "--") == 0) {
        const long dark = std::atol(argv[3]);
        // The bare screen mid-grey, not the server's black, so that only the program's text counts.
        const Window root = DefaultRootWindow(display);
        XSetWindowBackground(display, root, 0x808080);
        XClearWindow(display, root);
        XSync(display, False);
        const double t0 = now_ms();
        const pid_t pid = fork();
        if (pid == 0) {
            // The program's output is not the probe's: whoever reads the probe's would wait for it to end.
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execvp(argv[5], argv + 5);
            _exit(127);
        }
        std::printf("pid %d open %.1f\n", int(pid), probe.until_text(t0, dark, 60000));
    } else {
        fail(
            "usage: keys X,Y,W,H KEY COUNT [PAUSE_MS] | burst X,Y,W,H KEY COUNT GAP_MS | wheel X,Y,W,H COUNT "
            "| "
            "open X,Y,W,H DARK -- PROGRAM ARGS…");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) fail("usage: keys|burst|wheel|open X,Y,W,H …");
    Display* display = XOpenDisplay(nullptr);
    if (!display) fail("no X display");
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor))
        fail("the X server has no XTEST");
    const std::string command = argv[1];
    run(display, command, argc, argv);
    XCloseDisplay(display);
    return 0;
}
