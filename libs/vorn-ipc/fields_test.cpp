/*
 * Pins the wire form of declared fields by comparing encode_fields with the same message written
 * by hand, then decodes it back. The other tests feed decode_fields cut, malformed and
 * over-counted payloads and expect one error for the whole message, never a partly filled one.
 */
#include "vorn-ipc/fields.hpp"

#include <gtest/gtest.h>

using namespace vorn_ipc;

namespace {

// Nested in a list, it takes at least 12 bytes by min_size: 4 for the length of an empty name and
// 8 for the flag.
struct Item {
    std::string name;
    bool flag = false;
    VORN_IPC_FIELDS(name, flag);
    bool operator==(const Item&) const = default;
};

// Every field type once, with the pixels-style rest last.
struct Sample {
    std::uint64_t id = 0;
    std::int64_t offset = 0;
    bool on = false;
    std::string text;
    Bytes blob;
    std::vector<std::uint64_t> numbers;
    std::vector<Item> items;
    Bytes tail;
    // This order is the wire order, so sample_by_hand must follow it. Only the rest() wrapper
    // makes tail go without a length; blob has the same type and carries one.
    VORN_IPC_FIELDS(id, offset, on, text, blob, numbers, items, rest(tail));
    bool operator==(const Sample&) const = default;
};

const Sample kSample{7, -2, true, "Zoë", {0, 0xff}, {3, 4}, {{"a", true}, {"", false}}, {9, 8, 7}};

// The same message written field by field with the payload codec.
Bytes sample_by_hand() {
    PayloadBuilder b;
    b.put_u64(7);
    b.put_u64(~std::uint64_t{1});  // -2 sign-extended
    b.put_bool(true);
    b.put_text("Zoë");
    b.put_bytes(Bytes{0, 0xff});
    b.put_u64(2);
    b.put_u64(3);
    b.put_u64(4);
    b.put_u64(2);
    b.put_text("a");
    b.put_bool(true);
    b.put_text("");
    b.put_bool(false);
    b.put_raw(Bytes{9, 8, 7});
    return b.take();
}

struct Empty {
    VORN_IPC_FIELDS();
    bool operator==(const Empty&) const = default;
};

}  // namespace

TEST(Fields, EachTypeTakesThePayloadCodecsWireFormBothWays) {
    Bytes wire = encode_fields(kSample);
    EXPECT_EQ(wire, sample_by_hand());
    auto back = decode_fields<Sample>(wire);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, kSample);

    EXPECT_TRUE(encode_fields(Empty{}).empty());
    EXPECT_TRUE(decode_fields<Empty>(wire));  // bytes after the last field are ignored
}

TEST(Fields, TheFirstBadFieldFailsTheWholeMessage) {
    Bytes wire = encode_fields(kSample);
    // Every cut before the rest starts is a short frame; from there on the rest is simply shorter.
    std::size_t rest_at = wire.size() - kSample.tail.size();
    // By wire_size the fields before the tail take 95 bytes: 24 for the three numbers, 8 for the
    // text, 6 for the blob, 24 and 33 for the lists.
    for (std::size_t n = 0; n < rest_at; ++n) {
        auto cut = decode_fields<Sample>(std::span(wire).first(n));
        ASSERT_FALSE(cut) << "cut at " << n;
        EXPECT_EQ(cut.error().kind, vorn::ErrorKind::InvalidData);
        EXPECT_EQ(cut.error().message, "a short frame");
    }
    auto shorter = decode_fields<Sample>(std::span(wire).first(rest_at + 1));
    ASSERT_TRUE(shorter);
    EXPECT_EQ(shorter->tail, Bytes{9});

    Sample bad_text = kSample;
    // 0xC3 opens a two-byte UTF-8 sequence that 0x28 cannot continue. Encoding lets it through;
    // reading refuses it, even inside a list item.
    bad_text.items[1].name = "\xc3\x28";
    auto r = decode_fields<Sample>(encode_fields(bad_text));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "payload is no text");
}

TEST(Fields, AHugeCountInAShortPayloadFailsCleanly) {
    PayloadBuilder b;
    for (std::uint64_t n : {1, 2}) b.put_u64(n);
    b.put_bool(false);
    b.put_text("t");
    b.put_bytes({});
    // Claims 2^40 numbers with one following. The second read fails and ends the loop through
    // r.ok(), and reserve_hint keeps the count from reserving 8 TiB up front.
    b.put_u64(1ull << 40);  // numbers
    b.put_u64(1);
    auto numbers = decode_fields<Sample>(b.bytes());
    ASSERT_FALSE(numbers);
    EXPECT_EQ(numbers.error().message, "a short frame");

    struct Items {
        std::vector<Item> items;
        VORN_IPC_FIELDS(items);
    };
    PayloadBuilder items;
    items.put_u64(1ull << 40);
    items.put_text("x");
    items.put_bool(true);
    auto listed = decode_fields<Items>(items.bytes());
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().message, "a short frame");
}
