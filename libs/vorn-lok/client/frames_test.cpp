/*
 * Checks that request and reply types of the worker protocol come back unchanged from encode and
 * decode, and that damaged payloads end as errors and not as wrong values. Most samples pass
 * through one template helper that encodes, decodes, compares and then cuts the bytes at each
 * shorter length. Later tests build payloads by hand to show what a sample can't, such as a count
 * with no items behind it. The last ones pin kind numbers, the kinds that bump a revision and the
 * limits of the narrowing helpers.
 */
#include "vorn-lok/client/frames.hpp"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "vorn-ipc/payload.hpp"

using namespace vorn_lok::client;
using vorn_ipc::Bytes;

namespace {

// Round-trips a sample through its encoder and decoder, and checks that every cut of its payload shorter
// than `whole_from` bytes fails as a short frame.
template <class T>
void check_sample(const T& sample, std::size_t whole_from = SIZE_MAX) {
    Bytes wire = sample.encode();
    auto back = T::decode(wire);
    // A failed ASSERT leaves this helper only, so the calling test goes on with its next sample.
    // It also keeps the line below from dereferencing an error.
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, sample);

    Bytes longer = wire;
    longer.insert(longer.end(), {1, 2, 3});  // bytes after the last field are ignored
    // A last field that runs to the end would take in the three extra bytes and differ from the
    // sample, so such types skip this check.
    if (whole_from == SIZE_MAX) {
        auto with_tail = T::decode(longer);
        ASSERT_TRUE(with_tail);
        EXPECT_EQ(*with_tail, sample);
    }

    // A 16-byte payload is cut at 0 to 15 bytes, a TileReply with `whole_from` 8 at 0 to 7. An
    // empty payload gives no rounds.
    std::size_t limit = std::min(whole_from, wire.size());
    for (std::size_t n = 0; n < limit; ++n) {
        auto cut = T::decode(std::span(wire).first(n));
        ASSERT_FALSE(cut) << "cut at " << n << " of " << wire.size();
        EXPECT_EQ(cut.error().kind, vorn::ErrorKind::InvalidData);
        EXPECT_EQ(cut.error().message, "a short frame");
    }
}

Bytes numbers(std::initializer_list<std::uint64_t> ns) {
    vorn_ipc::PayloadBuilder b;
    for (auto n : ns) b.put_u64(n);
    return b.take();
}

}  // namespace

TEST(Frames, EveryRequestRoundTrips) {
    auto requests = std::make_tuple(
        VersionInfoRequest{}, OpenRequest{"file:///tmp/a%20b.odt", "sesame"}, OpenRequest{"file:///x", ""},
        DocumentSizeRequest{7}, SaveAsRequest{7, "file:///o.docx", "docx", "TakeOwnership"}, CloseRequest{7},
        ShutdownRequest{}, SelfCheckRequest{"file:///p/lok-verify.fodt"},
        MouseRequest{7, 0, -1, 2147483647, 2, 1, -2147483648LL}, RunMacroRequest{"macro:///x"},
        KeyRequest{7, 0xffffffffu, -1}, TileRequest{7, -3840, 0, 3840, 3840, 256, 256},
        CommandRequest{7, "table.insert", {"2", "3"}}, CommandRequest{7, "edit.undo", {}},
        TextInputRequest{7, 2, "中文"}, CopyRequest{7}, PasteRequest{7, "image/png", {0x89, 'P', 0, 0xff}},
        CutRequest{7}, CommandValuesRequest{7, ".uno:StyleApply"}, PageRectsRequest{7},
        GraphicSelectionRequest{7, 1, -5, 6}, ExportPdfRequest{7, "file:///o.pdf", 2, 3, true, false, 4},
        PartsRequest{7}, SetPartRequest{7, 2147483648u}, ViewAreaRequest{7, 0, -1, 12000, 8000, 256, 3840},
        SelectionTextRequest{7}, AuthorRequest{"Zoë"}, CompleteFunctionRequest{7, "SUM"},
        OpenDelimitedRequest{"file:///a.csv", ';', '"', 8, {0, 5, 2}},
        OpenDelimitedRequest{"file:///b.csv", 9, 0, 0, {}}, ExportTextRequest{7, "file:///o.csv", 0x10ffff},
        PartPictureRequest{7, 1, 1, 64, 48}, SlideLayersRequest{7, 0, 1920, 1080},
        RequireRevisionRequest{7, 12}, RevisionRequest{7}, LayerPieceRequest{7, 2, 16777216},
        StepPartRequest{7, -1, 'a', 0x2000});
    // The comma fold calls the helper once per tuple element, in order, with T deduced anew each
    // time.
    std::apply([](const auto&... r) { (check_sample(r), ...); }, requests);

    // Every kind of the table has its request type.
    std::set<int> kinds;
    std::apply([&](const auto&... r) { (kinds.insert(static_cast<int>(r.kind)), ...); }, requests);
    // Works in both directions: a kind that is_request_kind accepts but no sample has fails, and
    // so does a sample whose kind it rejects. A new request type therefore needs a sample above.
    for (int k = 0; k < 256; ++k)
        EXPECT_EQ(kinds.count(k) == 1, is_request_kind(static_cast<std::uint8_t>(k))) << k;
}

TEST(Frames, EveryReplyRoundTrips) {
    check_sample(EmptyReply{});
    check_sample(ErrorReply{"stale: document 7 is at 3, not 2"});
    check_sample(VersionInfoReply{R"({"ProductName":"x"})"});
    // The id needs more than 32 bits: a decoder that cut it to its low half would return 1 and
    // fail the comparison.
    check_sample(OpenReply{0x1234567800000001, 0});
    check_sample(DocumentSizeReply{12240, 15840, 256, 3840});
    check_sample(DocumentSizeReply{~0ull, 1, -1, 0});
    check_sample(SelfCheckReply{4096});
    check_sample(TileReply{3, Bytes(16, 0x7f)}, 8);  // the pixels run to the end: any cut after 8 bytes reads
    check_sample(CopyReply{{{"text/plain;charset=utf-8", {'h', 'i'}}, {"text/html", {}}}});
    check_sample(CopyReply{});
    check_sample(CommandValuesReply{R"({"commandName":".uno:Undo"})"});
    check_sample(PageRectsReply{"284, 284, 11906, 16838; 284, 17406, 11906, 16838"});
    check_sample(PartsReply{1, {{{'A'}, {'{', '}'}}, {{}, {}}}});
    check_sample(SelectionTextReply{{0xff, 'x'}});  // a byte string: no UTF-8 check
    check_sample(SlideLayersReply{1920, 1080, {{{'m'}, true}, {{}, false}}});
    check_sample(RevisionReply{9});
    check_sample(LayerPieceReply{100, Bytes(10, 1)});
    check_sample(StepPartReply{-1});
    check_sample(StepPartReply{4});

    // The picture reply is its pixels with no length in front, so the bytes can't tell a cut from
    // a smaller picture and the helper's short-frame check doesn't fit.
    Bytes raw = {1, 2, 3};
    auto picture = PartPictureReply::decode(raw);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixels, raw);
    EXPECT_EQ(PartPictureReply{raw}.encode(), raw);
}

TEST(Frames, WireFormOfNumbers) {
    // A signed -1 travels as eight bytes of 0xFF; an unsigned 32-bit maximum zero-extended.
    Bytes key = KeyRequest{1, 0xffffffffu, -1}.encode();
    EXPECT_EQ(key, numbers({1, 0xffffffffu, ~0ull}));
    Bytes mouse = MouseRequest{5, 2, -1, 3, 1, 0, 0}.encode();
    EXPECT_EQ(mouse, numbers({5, 2, ~0ull, 3, 1, 0, 0}));
    // A step-part answer of all ones is the text-edit mark, -1.
    auto step = StepPartReply::decode(numbers({18446744073709551615u}));
    ASSERT_TRUE(step);
    EXPECT_EQ(step->part, -1);
    // A tile reply for a 256 by 256 canvas is 8 + 262,144 bytes.
    EXPECT_EQ((TileReply{1, Bytes(256 * 256 * 4)}.encode().size()), 8u + 262144u);
    // Truth values are 0 or 1 on the wire and any non-zero number reads as true.
    Bytes pdf = ExportPdfRequest{1, "", 0, 0, true, false, 0}.encode();
    // An 8-byte document number, a 4-byte length for the empty text, then five 8-byte numbers: 52
    // bytes.
    EXPECT_EQ(pdf.size(), 8u + 4 + 8 * 5);
    EXPECT_EQ(pdf[8 + 4 + 16], 1);
    // Byte 36 is the low byte of the fourth number, the flag that was encoded as false.
    pdf[8 + 4 + 24] = 9;
    EXPECT_TRUE(ExportPdfRequest::decode(pdf)->tracked_changes);
}

TEST(Frames, HugeCountsInShortPayloadsFailCleanly) {
    constexpr std::uint64_t huge = 1ull << 40;
    vorn_ipc::PayloadBuilder command;
    command.put_u64(7);
    command.put_text("table.insert");
    command.put_u64(huge);
    command.put_text("2");
    vorn_ipc::PayloadBuilder delimited;
    delimited.put_text("file:///a.csv");
    // The count stands after three numbers and has one item behind it, so the list is short from
    // its second item on.
    for (std::uint64_t n : {std::uint64_t{59}, std::uint64_t{0}, std::uint64_t{0}, huge, std::uint64_t{1}})
        delimited.put_u64(n);
    // The eight zero bytes after the count read as two empty fields with a 4-byte length each.
    // That makes one whole empty entry, and the payload runs out at the second.
    Bytes counts = numbers({huge, 0});

    auto expect_short = [](const auto& r) {
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message, "a short frame");
    };
    expect_short(CommandRequest::decode(command.bytes()));
    expect_short(OpenDelimitedRequest::decode(delimited.bytes()));
    expect_short(CopyReply::decode(counts));
    expect_short(SlideLayersReply::decode(numbers({1, 1, huge})));
    expect_short(PartsReply::decode(numbers({0, huge, 0})));
}

TEST(Frames, InvalidUtf8InATextField) {
    vorn_ipc::PayloadBuilder b;
    b.put_u64(7);
    // 0xc3 opens a two-byte sequence and 0x28 can't continue it. The length in front is right, so
    // the failure is about the content and not the size.
    b.put_text("\xc3\x28");
    auto r = CommandValuesRequest::decode(b.bytes());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, vorn::ErrorKind::InvalidData);
    EXPECT_EQ(r.error().message, "payload is no text");
    // Past the 8-byte document number only a length and its text are left, which is the layout of
    // an error reply, so one payload serves both checks.
    auto e = ErrorReply::decode(std::span(b.bytes()).subspan(8));
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().message, "payload is no text");
}

TEST(Frames, KindNumbersAndRevisionBumps) {
    EXPECT_EQ(kind_byte(ReplyKind::Data), 'd');
    EXPECT_EQ(kind_byte(ReplyKind::Error), 'e');
    EXPECT_EQ(kStateRecordKind, 13);
    const std::set<int> bumping = {8, 11, 14, 15, 17, 18, 21, 28, 36};
    // Going through all byte values also catches a kind that bumps the revision without standing
    // in the list.
    for (int k = 0; k < 256; ++k)
        EXPECT_EQ(bumps_revision(static_cast<std::uint8_t>(k)), bumping.count(k) == 1) << k;
}

TEST(Frames, Narrowing) {
    EXPECT_EQ(*to_i32(std::int64_t{-1}), -1);
    EXPECT_EQ(*to_i32(static_cast<std::int64_t>(~std::uint64_t{0})), -1);  // a sign-extended -1
    EXPECT_EQ(*to_i32(std::int64_t{2147483647}), 2147483647);
    // One past each end of the 32-bit range; a plain cast would wrap these to the opposite end.
    EXPECT_FALSE(to_i32(std::int64_t{2147483648}));
    EXPECT_FALSE(to_i32(std::int64_t{-2147483649}));
    EXPECT_EQ(to_i32(std::int64_t{1} << 31).error(),
              vorn::Error::other("out of range integral type conversion attempted"));
    EXPECT_EQ(*to_u32(0xffffffffull), 0xffffffffu);
    EXPECT_FALSE(to_u32(0x100000000ull));
}
