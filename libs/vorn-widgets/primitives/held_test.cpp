/*
 * Checks the shared image cache by counting holders and started loads around polls. Results arrive
 * on the UI thread, so tests use wait_until() where they need a finished load, and a closed Gate
 * keeps one pending. Load counts last for the whole process, which is why each test uses sources
 * of its own.
 */
#include "vorn-widgets/primitives/held.hpp"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "vorn-widgets/kit_test.hpp"

namespace vorn_widgets::primitives {
namespace {

// Holds a load on its pool thread until the test opens it, so a poll before that is surely still pending
// (a load that is already done when its continuation is attached comes back at once).
class Gate {
  public:
    void wait() {
        std::unique_lock lock(mutex_);
        // The predicate covers a gate opened before the load got here, and spurious wake-ups.
        opened_.wait(lock, [this] { return open_; });
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

class HeldTest : public test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        view = std::make_unique<QWidget>();
        view_ = view.get();
    }
    static HeldLoader image_loader() {
        return [] {
            QImage img(4, 4, QImage::Format_ARGB32);
            img.fill(Qt::red);
            return std::expected<QImage, std::string>(img);
        };
    }
    // The loader shares ownership of the gate, so the gate outlives the test's own pointer while a
    // pool thread waits on it.
    static HeldLoader gated_loader(std::shared_ptr<Gate> gate) {
        return [gate] {
            gate->wait();
            return image_loader()();
        };
    }
    static HeldLoader failing_loader() {
        return [] { return std::expected<QImage, std::string>(std::unexpected("no such diagram type")); };
    }
    std::unique_ptr<QWidget> view;
    QWidget* view_ = nullptr;
};

TEST_F(HeldTest, holdersOfOneSourceShareOneLoadAndTheLastToGoDropsIt) {
    auto gate = std::make_shared<Gate>();
    auto a = std::make_unique<Held>("formula");
    auto b = std::make_unique<Held>("formula");
    EXPECT_EQ(a->get("x^2", gated_loader(gate), view_).state, HeldPoll::Pending);
    EXPECT_EQ(b->get("x^2", gated_loader(gate), view_).state, HeldPoll::Pending);
    EXPECT_EQ(held_count("formula", "x^2"), 2u);
    gate->open();
    // The ungated loader passed here is never run: the entry already has its load, so only the
    // first call's loader counts, and loads_started() stays at 1.
    ASSERT_TRUE(wait_until([&] { return a->get("x^2", image_loader(), view_).state == HeldPoll::Ready; }));
    EXPECT_EQ(b->get("x^2", image_loader(), view_).image.size(), QSize(4, 4));
    EXPECT_EQ(loads_started("formula", "x^2"), 1u);
    a.reset();
    EXPECT_EQ(held_count("formula", "x^2"), 1u);
    EXPECT_EQ(b->get("x^2", image_loader(), view_).state, HeldPoll::Ready);
    b.reset();
    EXPECT_EQ(held_count("formula", "x^2"), 0u);
    // The first gate is already open and could let this load finish before the poll sees it
    // pending.
    auto again_gate = std::make_shared<Gate>();
    Held again("formula");
    EXPECT_EQ(again.get("x^2", gated_loader(again_gate), view_).state, HeldPoll::Pending);  // loaded anew
    EXPECT_EQ(loads_started("formula", "x^2"), 2u);
    again_gate->open();
    EXPECT_TRUE(wait_until([&] { return again.get("x^2", image_loader(), view_).state == HeldPoll::Ready; }));
}

TEST_F(HeldTest, anotherSourceReleasesTheOldOneAtOnce) {
    Held h("formula");
    // This load may still be running when the next call drops its entry; its result is then
    // discarded.
    h.get("a+b", image_loader(), view_);
    h.get("a+b+c", image_loader(), view_);
    EXPECT_EQ(held_count("formula", "a+b"), 0u);
    EXPECT_EQ(held_count("formula", "a+b+c"), 1u);
}

TEST_F(HeldTest, aFailedLoadIsNotRetriedWhileHeldButIsWhenANewHolderComesAfterAllWent) {
    auto h = std::make_unique<Held>("diagram");
    h->get("graph ?", failing_loader(), view_);
    ASSERT_TRUE(
        wait_until([&] { return h->get("graph ?", failing_loader(), view_).state == HeldPoll::Failed; }));
    // Repeated polls, as repaints would make, read the cached error; none of them starts another
    // load.
    for (int i = 0; i < 20; ++i) {
        auto poll = h->get("graph ?", failing_loader(), view_);
        EXPECT_EQ(poll.state, HeldPoll::Failed);
        EXPECT_EQ(poll.error, "no such diagram type");
    }
    Held second("diagram");
    EXPECT_EQ(second.get("graph ?", failing_loader(), view_).state,
              HeldPoll::Failed);  // still held: no retry
    EXPECT_EQ(loads_started("diagram", "graph ?"), 1u);
    h.reset();
    // The entry goes only when both holders have let go: the count falls from 2 to 1 with `h` and
    // to 0 here.
    second.release();
    Held later("diagram");
    later.get("graph ?", failing_loader(), view_);
    EXPECT_EQ(loads_started("diagram", "graph ?"), 2u);
}

}  // namespace
}  // namespace vorn_widgets::primitives
