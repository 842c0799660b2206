// The unit conversions, the number and pair parsing, and the pending pairs brought up to pushed states.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "vorn-doc/props/pairs.hpp"
#include "vorn-doc/props/units.hpp"

using namespace vorn_doc::props;

namespace {

constexpr auto kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr auto kInt32Min = std::numeric_limits<std::int32_t>::min();

// The signs are not symmetric, because 36 is added before the division whatever the sign: 240
// gives 30516 / 72 = 423, but -240 gives -30444 / 72 = -422. The two limits check that the widened
// product saturates instead of wrapping.
TEST(Units, TwipsBecomeHundredthsOfAMillimetreRoundedAndTruncatedTowardZero) {
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {0, 0},
        {1, 2},
        {240, 423},
        {567, 1000},
        {1440, 2540},
        {-1, -1},
        {-240, -422},
        {-1440, -2539},
        {kInt32Max, kInt32Max},
        {kInt32Min, kInt32Min},
    };
    for (const auto& [twips, hmm] : cases) EXPECT_EQ(twips_to_hmm(twips), hmm) << twips;
}

// Negative input separates floor from truncation: -1000 gives -71937 / 127 = -566.4, which must
// become -567. The 1e300 cases lie far outside 64 bits and must land on the limits.
TEST(Units, HundredthsOfAMillimetreBecomeTwipsRoundedDown) {
    const std::pair<double, std::int64_t> cases[] = {
        {0, 0},
        {423, 240},
        {1000, 567},
        {2540, 1440},
        {5000, 2835},
        {2500, 1417},
        {-1000, -567},
        {std::nan(""), 0},
        {1e300, std::numeric_limits<std::int64_t>::max()},
        {-1e300, std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto& [hmm, twips] : cases) EXPECT_EQ(hmm_to_twips(hmm), twips) << hmm;
}

// 0.125 points is exactly 2.5 twips, so it shows the half going away from zero on both sides, to 3
// and -3; 0.124 is 2.48 and goes down to 2.
TEST(Units, CentimetresAndPointsBecomeTwipsRoundedHalfAwayFromZero) {
    const std::pair<double, std::int32_t> centimetres[] = {
        {0, 0},      {1, 567},          {2.54, 1440},       {-1, -567},
        {2.5, 1417}, {1e12, kInt32Max}, {-1e12, kInt32Min}, {std::nan(""), 0},
    };
    for (const auto& [cm, twips] : centimetres) EXPECT_EQ(cm_to_twips(cm), twips) << cm;
    const std::pair<double, std::int32_t> points[] = {
        {12, 240}, {0.125, 3}, {-0.125, -3}, {0.124, 2}, {10.5, 210}, {1e12, kInt32Max}, {std::nan(""), 0},
    };
    for (const auto& [pt, twips] : points) EXPECT_EQ(points_to_twips(pt), twips) << pt;
}

// An empty optional marks text that must be refused. 2147483648 is one past the maximum, while
// -2147483648 is still the valid minimum.
TEST(Units, OnlyASignedDecimalNumberAloneParses) {
    const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
        {"0", 0},
        {"+12", 12},
        {"-12", -12},
        {"2147483647", kInt32Max},
        {"-2147483648", kInt32Min},
        {"2147483648", {}},
        {"", {}},
        {"+", {}},
        {"+-1", {}},
        {"--1", {}},
        {" 1", {}},
        {"1 ", {}},
        {"1.5", {}},
        {"0x10", {}},
    };
    for (const auto& [text, value] : cases) {
        std::int32_t out = 0;
        const bool parsed = parse_i32(text, out);
        EXPECT_EQ(parsed, value.has_value()) << text;
        // The value is compared only after a successful parse, since a refused text promises
        // nothing about out.
        if (value && parsed) {
            EXPECT_EQ(out, *value) << text;
        }
    }
}

// Each half follows the rules of a single number, so "+7" is accepted and " 2" is not. With the
// split at the first comma, "1,2,3" leaves "2,3" as the second half, which is no number.
TEST(Pairs, APairIsTwoNumbersSplitAtTheFirstComma) {
    const std::pair<const char*, std::optional<Pair>> cases[] = {
        {"423,0", Pair{423, 0}},
        {"-5,+7", Pair{-5, 7}},
        {"1,2,3", {}},
        {"1, 2", {}},
        {"1", {}},
        {",", {}},
        {"", {}},
    };
    for (const auto& [text, pair] : cases) EXPECT_EQ(parse_pair(text), pair) << text;
}

// The pairs map after one sync with the given state of ".uno:ULSpacing".
PairsMap synced(PendingPairs entry, std::optional<std::string> state) {
    PairsMap pairs;
    pairs.emplace(".uno:ULSpacing", std::move(entry));
    // The lookup stands in for the engine's states: it answers for the one key in the map and
    // reports no state for any other.
    sync_pairs(pairs, [&](std::string_view key) {
        return key == ".uno:ULSpacing" ? state : std::optional<std::string>{};
    });
    return pairs;
}

// The pending list is in order, oldest first. With 423,0 then 846,0 waiting on the basis "0,0", a
// report of "423,0" drops the first and becomes the new basis, while "846,0" uses up both and
// removes the entry.
TEST(Pairs, AReportedPairConsumesThePendingPairsUpToItAndAnyOtherReportEndsTheEntry) {
    const PendingPairs a_then_b{{{423, 0}, {846, 0}}, "0,0"};
    struct Case {
        const char* name;
        PendingPairs entry;
        std::optional<std::string> state;
        // Without a value, the entry must be gone from the map, not just emptied.
        std::optional<PendingPairs> left;
    };
    const Case cases[] = {
        {"unchanged basis keeps it", a_then_b, "0,0", a_then_b},
        {"report of A keeps B on a new basis", a_then_b, "423,0", PendingPairs{{{846, 0}}, "423,0"}},
        {"report of B ends it", a_then_b, "846,0", std::nullopt},
        {"report of neither ends it", a_then_b, "5,5", std::nullopt},
        {"unreadable report ends it", a_then_b, "wide", std::nullopt},
        {"state gone ends an entry with a basis", a_then_b, std::nullopt, std::nullopt},
        {"state still absent keeps an entry without one", PendingPairs{{{423, 0}}, std::nullopt},
         std::nullopt, PendingPairs{{{423, 0}}, std::nullopt}},
        {"first state for an entry without basis is compared", PendingPairs{{{423, 0}}, std::nullopt},
         "423,0", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto pairs = synced(c.entry, c.state);
        const auto it = pairs.find(".uno:ULSpacing");
        // This has to stop the test on a mismatch, because the block below dereferences the
        // iterator whenever an entry is expected.
        ASSERT_EQ(it != pairs.end(), c.left.has_value()) << c.name;
        if (c.left) {
            EXPECT_EQ(it->second.pending, c.left->pending) << c.name;
            EXPECT_EQ(it->second.basis, c.left->basis) << c.name;
        }
    }
}

}  // namespace
