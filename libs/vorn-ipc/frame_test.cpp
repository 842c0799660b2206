/*
 * Checks the frame codec, the payload fields inside frames, and the path and text helpers, mostly
 * by fixing exact bytes and exact error messages. Frames go through memory first, where a stream
 * can be cut or altered at a chosen byte, and then through real pipes and a file, where buffering,
 * signals and lending by reference come into play. A frame read has three outcomes: an error, a
 * success holding no frame when the stream ends between frames, and a success holding a frame.
 * Tests that need a blocking peer run it on a second thread and close the write end to end the
 * stream.
 */
#include "vorn-ipc/frame.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "vorn-ipc/file_url.hpp"
#include "vorn-ipc/payload.hpp"
#include "vorn-ipc/utf8.hpp"

using namespace vorn_ipc;
using vorn::ErrorKind;

namespace {

// Encodes one frame in memory. A failed write is recorded with EXPECT rather than ASSERT, because
// ASSERT returns without a value and cannot be used in a function that returns one.
Bytes frame_bytes(std::uint8_t kind, std::uint64_t id, const Bytes& payload) {
    BytesWriter w;
    EXPECT_TRUE(write_frame(w, kind, id, payload));
    return w.bytes();
}

// The first n bytes as a copy; n must not exceed the size of `b`, since the end iterator is
// computed without a check.
Bytes prefix(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + n); }

}  // namespace

TEST(Frame, LayoutIsLengthKindIdPayload) {
    // Numbers are little-endian: the id 0x0102030405060708 goes out as 8, 7, ... 1. The header is
    // 4 bytes of length, 1 of kind and 8 of id, 13 in all, and the length counts the payload
    // alone, so it is 0 here and 2 for the next frame.
    Bytes b = frame_bytes(1, 0x0102030405060708, {});
    Bytes want = {0, 0, 0, 0, 1, 8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(b, want);  // a version request: 13 bytes, no payload
    b = frame_bytes(100, 7, {0xaa, 0xbb});
    want = {2, 0, 0, 0, 100, 7, 0, 0, 0, 0, 0, 0, 0, 0xaa, 0xbb};
    EXPECT_EQ(b, want);
}

TEST(Frame, ReadsWhatWasWritten) {
    for (const Bytes& payload : {Bytes{}, Bytes{1}, Bytes(100'000, 0x5a)}) {
        Bytes wire = frame_bytes(13, 0, payload);
        // Two frames back to back show that a read stops exactly at the end of its frame: one byte
        // too many or too few would spoil the second header.
        Bytes two = wire;
        two.insert(two.end(), wire.begin(), wire.end());
        SliceReader r(two);
        for (int i = 0; i < 2; ++i) {
            auto f = read_frame(r, kFrameCap);
            ASSERT_TRUE(f && *f);
            EXPECT_EQ((*f)->kind, 13);
            EXPECT_EQ((*f)->id, 0u);
            EXPECT_EQ((*f)->payload, payload);
        }
        // The stream ends on a frame boundary, which is a success without a frame and not an
        // error.
        auto end = read_frame(r, kFrameCap);
        ASSERT_TRUE(end);
        EXPECT_FALSE(*end);
    }
}

TEST(Frame, CutStreams) {
    Bytes wire = frame_bytes(100, 42, {1, 2, 3, 4, 5});
    // The whole frame is 13 + 5 = 18 bytes. Keeping none of them is an ordinary end of stream.
    // Keeping 1 to 3 cuts the length itself, which has its own message; from 4 on the length is
    // known and the general message of an exact read applies.
    struct Case {
        std::size_t keep;
        bool clean_end;
        std::string message;
    } cases[] = {
        {0, true, ""},
        {1, false, "a cut frame header"},
        {2, false, "a cut frame header"},
        {3, false, "a cut frame header"},
        {4, false, "failed to fill whole buffer"},   // after the length
        {5, false, "failed to fill whole buffer"},   // after the kind
        {9, false, "failed to fill whole buffer"},   // inside the id
        {13, false, "failed to fill whole buffer"},  // before the payload
        {16, false, "failed to fill whole buffer"},  // inside the payload
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keep);
        Bytes cut = prefix(wire, c.keep);
        SliceReader r(cut);
        auto f = read_frame(r, kFrameCap);
        if (c.clean_end) {
            ASSERT_TRUE(f);
            EXPECT_FALSE(*f);
        } else {
            ASSERT_FALSE(f);
            EXPECT_EQ(f.error().kind, ErrorKind::UnexpectedEof);
            EXPECT_EQ(f.error().message, c.message);
        }
    }
}

TEST(Frame, CapOnRead) {
    // A payload of exactly the cap is still accepted. The cap is 67108864, or 0x04000000, so only
    // the highest byte of the little-endian length, at index 3, is set. The mark 0x77 in the last
    // byte shows that the payload was read to its very end.
    Bytes at_cap(kHeaderSize + kFrameCap, 0);
    at_cap[3] = 0x04;  // 0x04000000
    at_cap[4] = 100;
    at_cap[kHeaderSize + kFrameCap - 1] = 0x77;
    SliceReader ok(at_cap);
    auto f = read_frame(ok, kFrameCap);
    ASSERT_TRUE(f && *f);
    EXPECT_EQ((*f)->payload.size(), kFrameCap);
    EXPECT_EQ((*f)->payload.back(), 0x77);

    // One byte over the cap, with only 10 payload bytes behind the header. A reader that went for
    // the payload first would report an unexpected end, so InvalidData shows that the length is
    // checked before anything is read or allocated for it.
    Bytes over = prefix(at_cap, kHeaderSize);
    over[0] = 1;  // 0x04000001
    over.resize(kHeaderSize + 10, 0);
    SliceReader r(over);
    auto g = read_frame(r, kFrameCap);
    ASSERT_FALSE(g);
    EXPECT_EQ(g.error().kind, ErrorKind::InvalidData);
    EXPECT_EQ(g.error().message, "a 67108865 byte frame is over the 67108864 byte cap");
    EXPECT_EQ(r.position(), 4u);  // nothing after the length was read

    // The cap is the caller's argument, not a fixed limit of the reader: the same bytes fail
    // against 16, and the message names that cap.
    SliceReader small(over);
    auto h = read_frame(small, 16);
    ASSERT_FALSE(h);
    EXPECT_EQ(h.error().message, "a 67108865 byte frame is over the 16 byte cap");
}

TEST(Frame, CapOnWrite) {
    Bytes at_cap(kFrameCap, 1);
    BytesWriter ok;
    ASSERT_TRUE(write_frame(ok, 100, 1, at_cap));
    EXPECT_EQ(ok.bytes().size(), kHeaderSize + kFrameCap);

    // One byte more than the size that has just passed. On the writing side this is the caller's
    // mistake, hence InvalidInput where a read gives InvalidData.
    at_cap.push_back(1);
    BytesWriter w;
    auto s = write_frame(w, 100, 1, at_cap);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().kind, ErrorKind::InvalidInput);
    EXPECT_EQ(s.error().message, "a 67108865 byte frame is over the 67108864 byte cap");
    // The size is checked before the header is written. A header left behind without its payload
    // would put every later frame on the stream out of step.
    EXPECT_TRUE(w.bytes().empty());
}

TEST(Frame, ThroughAPipeInPieces) {
    Pipe p;
    ASSERT_TRUE(p.open());
    // 3 * 8192 + 17 = 24593 bytes, larger than the buffers on both sides and no multiple of them,
    // so the payload ends in a partial piece. The byte pattern repeats only after 256 bytes, so a
    // small shift in the data shows up.
    Bytes big(3 * kBufferSize + 17);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
    std::thread writer([&] {
        FdWriter w(p.write);
        // Small, large, small: the large frame takes the path around the buffer, and the small
        // ones on either side show that order is kept. Nothing here calls flush, so the small
        // frames arrive only because write_frame does not leave them in the buffer.
        for (std::uint64_t id = 1; id <= 3; ++id) {
            EXPECT_TRUE(write_frame(w, 14, id, id == 2 ? big : Bytes{9}));
        }
        // Gives the reader its end of stream; with the write end still open, the last read below
        // would block forever.
        p.close_write();
    });
    FdReader r(p.read);
    for (std::uint64_t id = 1; id <= 3; ++id) {
        auto f = read_frame(r, kFrameCap);
        ASSERT_TRUE(f && *f) << (f ? "no frame" : f.error().message);
        EXPECT_EQ((*f)->id, id);
        EXPECT_EQ((*f)->payload, id == 2 ? big : Bytes{9});
    }
    writer.join();
    auto end = read_frame(r, kFrameCap);
    ASSERT_TRUE(end);
    EXPECT_FALSE(*end);
}

TEST(Frame, ALargePayloadReadInPartsThroughAPipeIsTheBytesWritten) {
    // Larger than the pipe's default size and several of the reader's slices, so both sides go round.
    Pipe p;
    ASSERT_TRUE(p.open());
    Bytes big(1'234'567);
    // The first term repeats every 256 bytes; the second changes once per 65536 bytes, so whole
    // blocks that were swapped or repeated are noticed too.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 13 + (i >> 16));
    std::thread writer([&] {
        FdWriter w(p.write);
        EXPECT_TRUE(write_frame(w, 100, 5, big));
        EXPECT_TRUE(write_frame(w, 100, 6, big));
        p.close_write();
    });
    FdReader r(p.read);
    // Reading the header alone leaves the stream at the first payload byte. The caller must then
    // take exactly `length` bytes, in as many parts as it likes (here 8 and the rest), before the
    // next frame can be read. The second frame checks that nothing was left over or taken twice.
    auto header = read_frame_header(r, kFrameCap);
    ASSERT_TRUE(header && *header);
    EXPECT_EQ((*header)->kind, 100);
    EXPECT_EQ((*header)->id, 5u);
    ASSERT_EQ((*header)->length, big.size());
    Bytes head, tail;
    EXPECT_TRUE(read_payload(r, head, 8));
    EXPECT_TRUE(read_payload(r, tail, big.size() - 8));
    EXPECT_EQ(head, prefix(big, 8));
    EXPECT_EQ(tail, Bytes(big.begin() + 8, big.end()));
    auto whole = read_frame(r, kFrameCap);
    ASSERT_TRUE(whole && *whole);
    EXPECT_EQ((*whole)->id, 6u);
    EXPECT_EQ((*whole)->payload, big);
    writer.join();
}

// A lent payload goes into a pipe by reference and into anything else as a plain write; either way the reader
// gets the bytes in order, with the frames around it.
TEST(Frame, ALentPayloadIsTheBytesWrittenThroughAPipeOrAFile) {
    // Lent by reference to the pipe, so it has to stay allocated and unchanged until the reader is
    // done. It is declared outside both blocks and outlives the writer thread. The shifted term
    // changes every 4096 bytes, which tells neighbouring stretches of that size apart.
    Bytes big(1'234'567);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7 + (i >> 12));
    // `lends` is the answer expected for the large block: true on a pipe, false on a file, where
    // vmsplice is refused and the same bytes are written plainly. The first frame may still be
    // unread when the block is lent, since only an earlier lent block stands in the way of a new
    // one.
    auto write_three = [&](int fd, bool lends) {
        FdWriter w(fd);
        EXPECT_TRUE(write_frame(w, 13, 0, Bytes{1, 2}));
        auto lent = write_frame_lent(w, 100, 8, big);
        ASSERT_TRUE(lent);
        EXPECT_EQ(*lent, lends);
        auto small = write_frame_lent(w, 100, 9, Bytes{3});  // short: buffered as any write
        ASSERT_TRUE(small);
        EXPECT_FALSE(*small);
    };
    auto read_three = [&](int fd) {
        FdReader r(fd);
        auto first = read_frame(r, kFrameCap);
        ASSERT_TRUE(first && *first);
        EXPECT_EQ((*first)->payload, (Bytes{1, 2}));
        auto lent = read_frame(r, kFrameCap);
        ASSERT_TRUE(lent && *lent);
        EXPECT_EQ((*lent)->id, 8u);
        EXPECT_EQ((*lent)->payload, big);
        auto last = read_frame(r, kFrameCap);
        ASSERT_TRUE(last && *last);
        EXPECT_EQ((*last)->payload, (Bytes{3}));
    };
    {
        SCOPED_TRACE("pipe");
        Pipe p;
        ASSERT_TRUE(p.open());
        // The payload is larger than a pipe holds by default, so the writer blocks until the
        // reader drains it and needs its own thread.
        std::thread writer([&] {
            write_three(p.write, true);
            p.close_write();
        });
        read_three(p.read);
        writer.join();
    }
    {
        SCOPED_TRACE("file");
        FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        write_three(fileno(file), false);
        // Writing and reading share one descriptor and so one file offset, which stands at the end
        // after the writes. No second thread is needed, as a file takes the bytes without waiting
        // for a reader.
        ASSERT_EQ(::lseek(fileno(file), 0, SEEK_SET), 0);
        read_three(fileno(file));
        std::fclose(file);
    }
}

// The pipe holds a lent block's pages, so the writer lends again, and its owner may change the block, only
// once the reader has emptied the pipe; until then a block is copied.
TEST(Frame, ABlockIsLentAgainOnlyOnceTheReaderEmptiedThePipe) {
    Pipe p;
    ASSERT_TRUE(p.open());
    // Both 100000-byte frames must fit in the pipe unread, because one thread writes them before
    // it reads. At the usual default of 64 KiB the first write would block for good. fcntl gives
    // the size actually set, which may be larger than asked.
    ASSERT_GE(::fcntl(p.write, F_SETPIPE_SZ, 1 << 20), 1 << 20);
    Bytes first(100'000, 0x11);
    Bytes second(100'000, 0x22);
    FdWriter w(p.write);
    EXPECT_TRUE(w.lent_taken());
    auto lent = write_frame_lent(w, 100, 1, first);
    ASSERT_TRUE(lent);
    EXPECT_TRUE(*lent);
    EXPECT_FALSE(w.lent_taken());
    // The first block is still unread, so this one is copied into the pipe, with the same bytes on
    // the wire. Only the returned false tells the caller that the block is free again at once.
    auto copied = write_frame_lent(w, 100, 2, second);
    ASSERT_TRUE(copied);
    EXPECT_FALSE(*copied);
    // The copied block is the writer's no longer: changing it does not reach the reader.
    std::fill(second.begin(), second.end(), 0x33);

    FdReader r(p.read);
    auto one = read_frame(r, kFrameCap);
    ASSERT_TRUE(one && *one);
    EXPECT_FALSE(w.lent_taken());  // the second frame is still in the pipe
    auto two = read_frame(r, kFrameCap);
    ASSERT_TRUE(two && *two);
    EXPECT_EQ((*one)->payload, first);
    EXPECT_EQ((*two)->payload, Bytes(100'000, 0x22));
    // The pipe is empty now, so the query answers true and also clears the writer's mark, which
    // lets the next block be lent.
    EXPECT_TRUE(w.lent_taken());
    // `second` now holds 0x33 throughout and is lent as it stands, so it must not change again
    // before the third frame is read.
    auto again = write_frame_lent(w, 100, 3, second);
    ASSERT_TRUE(again);
    EXPECT_TRUE(*again);
    auto three = read_frame(r, kFrameCap);
    ASSERT_TRUE(three && *three);
    EXPECT_EQ((*three)->payload, second);
}

TEST(Frame, APayloadCutInALaterSliceFailsToFill) {
    Bytes wire = frame_bytes(100, 1, Bytes(700'000, 0x3c));
    // Only the last of 700000 bytes is missing. The header is whole and still promises them all,
    // so it reads well and the loss appears only at the end of the payload.
    wire.resize(wire.size() - 1);
    SliceReader r(wire);
    auto header = read_frame_header(r, kFrameCap);
    ASSERT_TRUE(header && *header);
    Bytes into;
    auto read = read_payload(r, into, (*header)->length);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), vorn::Error(ErrorKind::UnexpectedEof, "failed to fill whole buffer"));
}

namespace {
// Changed inside a signal handler on the reader thread and polled by the test thread, so it has to
// be atomic.
std::atomic<int> g_signals{0};
void count_signal(int) { g_signals.fetch_add(1); }
}  // namespace

TEST(Frame, InterruptedReadLosesNoBytes) {
    struct sigaction sa {};
    sa.sa_handler = count_signal;  // no SA_RESTART: a blocked read returns EINTR
    sigemptyset(&sa.sa_mask);
    struct sigaction old {};
    ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);

    Pipe p;
    ASSERT_TRUE(p.open());
    Bytes wire = frame_bytes(100, 5, {1, 2, 3});
    std::atomic<bool> done{false};
    // Starts as a success without a frame, so the check at the end fails unless the reader really
    // stored one.
    vorn::Result<std::optional<Frame>> got = std::optional<Frame>();
    std::thread reader([&] {
        FdReader r(p.read);
        got = read_frame(r, kFrameCap);
        done = true;
    });
    // The reader now holds 2 of the 4 length bytes and blocks for the rest. If an interrupted read
    // dropped them or started over, the length and everything behind it would be misread.
    ASSERT_EQ(::write(p.write, wire.data(), 2), 2);  // half of the length
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Counts handler runs, not signals sent, because a signal sent while the same one is pending
    // is merged with it. The deadline keeps a reader that gets no signals from hanging the test.
    while (g_signals.load() < 20 && std::chrono::steady_clock::now() < deadline) {
        pthread_kill(reader.native_handle(), SIGUSR1);
        std::this_thread::yield();
    }
    ASSERT_EQ(::write(p.write, wire.data() + 2, wire.size() - 2), static_cast<ssize_t>(wire.size() - 2));
    // The join comes before `got` is read, since nothing else orders the two threads' use of it,
    // and before the old handler returns, so no late signal meets the default action, which would
    // end the process.
    reader.join();
    sigaction(SIGUSR1, &old, nullptr);
    EXPECT_GE(g_signals.load(), 20);
    ASSERT_TRUE(got && *got);
    EXPECT_EQ((*got)->id, 5u);
    EXPECT_EQ((*got)->payload, (Bytes{1, 2, 3}));
}

TEST(Frame, WritingToAClosedPipeIsABrokenPipe) {
    Pipe p;
    ASSERT_TRUE(p.open());
    p.close_read();
    FdWriter w(p.write);
    auto s = write_frame(w, 1, 1, {});
    ASSERT_FALSE(s);  // and the process is still here: SIGPIPE was not raised on it
    EXPECT_EQ(s.error().kind, ErrorKind::BrokenPipe);
    // The write did raise SIGPIPE, but while it was blocked for this thread, and the writer then
    // took it off the queue. One left pending would strike as soon as the thread unblocked it.
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
    // 2 * 8192 bytes is at least the writer's capacity, so the block goes straight to the
    // descriptor. The failed write before it emptied the buffer, so no old bytes are in front.
    Bytes big(2 * kBufferSize);
    auto t = write_frame(w, 1, 2, big);  // a payload that bypasses the buffer
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().kind, ErrorKind::BrokenPipe);
    // A closed reader is an error of the lend itself, not the refusal of a descriptor that is no
    // pipe, so there is no second try with a plain write.
    auto lent = write_frame_lent(w, 1, 3, big);
    ASSERT_FALSE(lent);
    EXPECT_EQ(lent.error().kind, ErrorKind::BrokenPipe);
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

// The block runs in a child process, as its success is the death of that process. Either exit code
// fails the test: 1 means there was no pipe, 0 that the write came back.
TEST(Frame, WorkerOutputLeavesSigpipeInForce) {
    // The worker's stdout writer: a closed reader ends the process by SIGPIPE before any error is seen.
    EXPECT_EXIT(
        {
            signal(SIGPIPE, SIG_DFL);
            Pipe p;
            if (!p.open()) std::_Exit(1);
            p.close_read();
            FdWriter w(p.write, Sigpipe::Default);
            (void)write_frame(w, 100, 1, {});
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGPIPE), "");
}

TEST(Pipe, EndsCloseOnExecAndGoWithThePipe) {
    // Kept outside the block so that the descriptor numbers can still be queried after the pipe is
    // gone.
    int read_end = -1, write_end = -1;
    {
        Pipe p;
        ASSERT_TRUE(p.open());
        for (int fd : {p.read, p.write}) EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
        read_end = p.read;
        // Taking an end sets the field to -1, which the destructor skips, so the descriptor is
        // closed once, by its new owner.
        write_end = p.take_write();
        EXPECT_EQ(p.write, -1);
    }
    EXPECT_EQ(::fcntl(read_end, F_GETFD), -1);  // closed with the pipe
    EXPECT_GE(::fcntl(write_end, F_GETFD), 0);  // taken: the caller's to close
    ::close(write_end);
}

TEST(Payload, FieldsRoundTrip) {
    // Fields carry no type or name, so they must be read in the order they were put. Every integer
    // takes 8 bytes whatever its width, which is why get_u64 can show how each was widened. Text
    // and bytes have a length in front; raw bytes have none and can only be taken as the rest of
    // the payload.
    PayloadBuilder b;
    b.put_u64(0x1122334455667788);
    b.put_i32(-1);
    b.put_u32(0xffffffff);
    b.put_bool(true);
    b.put_text("");
    b.put_text("héllo");
    b.put_bytes(Bytes{0, 0xff});
    b.put_raw(Bytes{7, 8, 9});
    PayloadReader r(b.bytes());
    EXPECT_EQ(*r.get_u64(), 0x1122334455667788u);
    EXPECT_EQ(*r.get_u64(), 18446744073709551615u);  // -1 travels sign-extended
    EXPECT_EQ(*r.get_u64(), 0xffffffffu);            // unsigned values zero-extended
    EXPECT_EQ(*r.get_bool(), true);
    EXPECT_EQ(*r.get_text(), "");
    EXPECT_EQ(*r.get_text(), "héllo");
    EXPECT_EQ(*r.get_bytes(), (Bytes{0, 0xff}));
    auto rest = r.remaining_bytes();
    EXPECT_EQ(Bytes(rest.begin(), rest.end()), (Bytes{7, 8, 9}));
    EXPECT_EQ(r.remaining(), 3u);  // remaining_bytes did not move
}

TEST(Payload, GrowFillsInPlace) {
    PayloadBuilder b;
    b.put_u64(3);
    // Gives a pointer to the 4 new bytes behind the 8 of the number. Writing through it changes
    // the payload directly, with no further put, and bytes left alone stay zero.
    std::uint8_t* px = b.grow(4);
    EXPECT_EQ(Bytes(px, px + 4), Bytes(4, 0));  // zeroed until painted
    px[0] = 0xb, px[3] = 0xa;
    EXPECT_EQ(b.bytes(), (Bytes{3, 0, 0, 0, 0, 0, 0, 0, 0xb, 0, 0, 0xa}));
}

TEST(Payload, EmptyTextIsFourZeroBytes) {
    PayloadBuilder b;
    b.put_text("");
    // The four bytes are the length, 0; there is no terminator.
    EXPECT_EQ(b.bytes(), (Bytes{0, 0, 0, 0}));
}

TEST(Payload, ShortPayloadsPerFieldForm) {
    // Each getter reports a field that does not fit in the same way, whether its length or its
    // content is cut. In the last case the length is 4294967295: added to the position 4 in 32
    // bits it would wrap to 3 and seem to fit.
    struct Case {
        const char* name;
        Bytes bytes;
        int form;  // 0 number, 1 bytes, 2 text
    } cases[] = {
        {"no number", {}, 0},
        {"seven bytes of a number", {1, 2, 3, 4, 5, 6, 7}, 0},
        {"no length", {}, 1},
        {"three bytes of a length", {1, 0, 0}, 1},
        {"length beyond the end", {5, 0, 0, 0, 'a', 'b'}, 1},
        {"text length beyond the end", {1, 0, 0, 0}, 2},
        {"huge length", {0xff, 0xff, 0xff, 0xff, 'a'}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PayloadReader r(c.bytes);
        vorn::Error e;
        if (c.form == 0) e = r.get_u64().error();
        if (c.form == 1) e = r.get_bytes().error();
        if (c.form == 2) e = r.get_text().error();
        EXPECT_EQ(e.kind, ErrorKind::InvalidData);
        EXPECT_EQ(e.message, "a short frame");
    }
}

TEST(Payload, InvalidUtf8IsNoText) {
    const char* bad[] = {
        "\xff", "a\x80", "\xc0\x80", "\xed\xa0\x80", "\xe2\x82", "\xf5\x80\x80\x80", "\xf4\x90\x80\x80"};
    for (const char* s : bad) {
        PayloadBuilder b;
        // The builder takes the bytes without checking them; it is the reader that refuses them as
        // text.
        b.put_text(s);
        PayloadReader r(b.bytes());
        auto t = r.get_text();
        ASSERT_FALSE(t) << s;
        EXPECT_EQ(t.error().kind, ErrorKind::InvalidData);
        EXPECT_EQ(t.error().message, "payload is no text");
        PayloadReader raw(b.bytes());
        EXPECT_TRUE(raw.get_bytes());  // the same field read as bytes is fine
    }
}

TEST(Payload, Narrowing) {
    // `low` keeps the low 32 bits whatever the rest holds, while the checked forms look at all 64.
    // 0xffffffff is -1 by its low half but 4294967295 as a whole, so it fits only the unsigned
    // form; with all 64 bits set it is -1 and fits only the signed one.
    struct Case {
        std::uint64_t value;
        std::int32_t low;
        bool i32_ok;
        bool u32_ok;
    } cases[] = {
        {0, 0, true, true},
        {~0ull, -1, true, false},
        {0x7fffffff, 0x7fffffff, true, true},
        {0x80000000, INT32_MIN, false, true},  // 2^31 is no signed 32-bit value
        {0xffffffff80000000, INT32_MIN, true, false},
        {0xffffffff, -1, false, true},
        {0x100000000, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        PayloadBuilder b;
        // Three copies, because each of the three getters below consumes one number.
        for (int i = 0; i < 3; ++i) b.put_u64(c.value);
        PayloadReader r(b.bytes());
        EXPECT_EQ(*r.get_i32_low(), c.low);
        auto i = r.get_i32_checked();
        EXPECT_EQ(bool(i), c.i32_ok);
        if (!i) {
            EXPECT_EQ(i.error(), vorn::Error::other("out of range integral type conversion attempted"));
        }
        EXPECT_EQ(bool(r.get_u32_checked()), c.u32_ok);
    }
}

TEST(Payload, IdMismatch) {
    // The arguments are the id asked for, the id answered and the value, which is handed through
    // only when the ids agree.
    auto same = id_mismatch<int>(4, 4, 9);
    ASSERT_TRUE(same);
    EXPECT_EQ(*same, 9);
    auto other = id_mismatch<int>(4, 3, 9);
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().kind, ErrorKind::InvalidData);
    EXPECT_EQ(other.error().message, "the worker answered request 3, not 4");
}

TEST(FileUrl, EscapesEveryOtherByte) {
    // Letters, digits and the marks / : - _ . ~ stay; other bytes become % and two capital hex
    // digits, so é, two bytes in UTF-8, gives two escapes. A byte that is no UTF-8 is replaced by
    // U+FFFD first and appears as that character's three bytes. A relative path is not resolved,
    // only prefixed.
    struct Case {
        const char* path;
        const char* url;
    } cases[] = {
        {"/home/a b/é.odt", "file:///home/a%20b/%C3%A9.odt"},
        {"/tmp/x+y#1.odt", "file:///tmp/x%2By%231.odt"},
        {"/A-Z_a.z~09:/%?", "file:///A-Z_a.z~09:/%25%3F"},
        {"/bad\xff.odt", "file:///bad%EF%BF%BD.odt"},
        {"relative", "file://relative"},
    };
    for (const auto& c : cases) EXPECT_EQ(file_url(c.path), c.url);
}

TEST(Utf8, LossyReplacesEachMaximalSubpart) {
    // A sequence that starts well and is cut short gives one replacement, however many of its
    // bytes are there; bytes that cannot begin or continue a sequence give one each. The literal
    // after \xff is split because a hex escape would take the following b as another digit.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"a\xff"
         "b",
         "a\uFFFD"
         "b"},
        {"\xe2\x82", "\uFFFD"},
        {"\xf0\x9f\x98x", "\uFFFDx"},
        {"\xc0\x80", "\uFFFD\uFFFD"},
        {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},
        {"é€😀", "é€😀"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_lossy(c.in), c.out) << c.in;
        // Valid text is what the lossy conversion leaves unchanged, so the two functions are
        // checked against each other.
        EXPECT_EQ(is_utf8(c.in), c.in == c.out);
    }
}
