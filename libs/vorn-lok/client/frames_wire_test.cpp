// The protocol's bytes, pinned: one sample of every payload type against its bytes as the worker and the
// window read them, so a change of a field's order or type shows here and not as a misread document.
#include <gtest/gtest.h>

#include <string>

#include "vorn-lok/client/frames.hpp"

using namespace vorn_lok::client;
using vorn_ipc::Bytes;

namespace {

// Writes two lowercase digits per byte in payload order, so a mismatch prints as readable text. No
// bytes give an empty string, which is what the types without fields are compared with.
std::string hex(const Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        // High half first: 0x2f gives 2 from the shift and 15 from the mask, so "2f". Both indexes
        // stay within 0 to 15 because the byte is unsigned.
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

}  // namespace

TEST(FramesWire, EveryPayloadTypeKeepsItsBytes) {
    // The samples are encoded while the array is built, so payloads of different types fit one
    // element type. Signed numbers are sign-extended to eight bytes: -3840 becomes
    // 00f1ffffffffffff. An unsigned 32-bit maximum is zero-extended to ffffffff00000000, so a
    // change of signedness shows in the upper four bytes.
    struct Case {
        Bytes wire;
        // Long strings are split into adjacent literals that the compiler joins. Trailing pixels
        // carry no length: TileReply has 01020304 right after its number, while LayerPieceReply
        // puts 02000000 before its two bytes. A truth value takes a full eight-byte number.
        const char* expected;
    } cases[] = {
        {VersionInfoRequest{}.encode(), ""},
        {OpenRequest{"file:///a", "pw"}.encode(), "0900000066696c653a2f2f2f61020000007077"},
        {DocumentSizeRequest{7}.encode(), "0700000000000000"},
        {SaveAsRequest{7, "u", "docx", "TakeOwnership"}.encode(),
         "0700000000000000010000007504000000646f63780d00000054616b654f776e657273686970"},
        {SelfCheckRequest{"c"}.encode(), "0100000063"},
        {MouseRequest{7, 0, -1, 2, 3, 1, -2}.encode(),
         "07000000000000000000000000000000ffffffffffffffff020000000000000003000000000000000100000000000000fef"
         "fffffffffffff"},
        {RunMacroRequest{"m"}.encode(), "010000006d"},
        {KeyRequest{7, 0xffffffffu, -1}.encode(), "0700000000000000ffffffff00000000ffffffffffffffff"},
        {TileRequest{7, -3840, 0, 3840, 3840, 256, 256}.encode(),
         "070000000000000000f1ffffffffffff0000000000000000000f000000000000000f0000000000000001000000000000000"
         "1000000000000"},
        {CommandRequest{7, "t", {"2", "3"}}.encode(),
         "07000000000000000100000074020000000000000001000000320100000033"},
        {TextInputRequest{7, 2, "x"}.encode(), "070000000000000002000000000000000100000078"},
        {PasteRequest{7, "image/png", {0x89, 0}}.encode(),
         "070000000000000009000000696d6167652f706e67020000008900"},
        {CommandValuesRequest{7, ".q"}.encode(), "0700000000000000020000002e71"},
        {GraphicSelectionRequest{7, 1, -5, 6}.encode(),
         "07000000000000000100000000000000fbffffffffffffff0600000000000000"},
        {ExportPdfRequest{7, "p", 2, 3, true, false, 4}.encode(),
         "070000000000000001000000700200000000000000030000000000000001000000000000000000000000000000040000000"
         "0000000"},
        {SetPartRequest{7, 2}.encode(), "07000000000000000200000000000000"},
        {ViewAreaRequest{7, 0, -1, 12000, 8000, 256, 3840}.encode(),
         "07000000000000000000000000000000ffffffffffffffffe02e000000000000401f0000000000000001000000000000000"
         "f000000000000"},
        {AuthorRequest{"A"}.encode(), "0100000041"},
        {CompleteFunctionRequest{7, "SUM"}.encode(), "07000000000000000300000053554d"},
        {OpenDelimitedRequest{"c", ';', '"', 8, {0, 5}}.encode(),
         "01000000633b000000000000002200000000000000080000000000000002000000000000000000000000000000050000000"
         "0000000"},
        {ExportTextRequest{7, "o", 9}.encode(), "0700000000000000010000006f0900000000000000"},
        {PartPictureRequest{7, 1, 1, 64, 48}.encode(),
         "07000000000000000100000000000000010000000000000040000000000000003000000000000000"},
        {SlideLayersRequest{7, 0, 1920, 1080}.encode(),
         "0700000000000000000000000000000080070000000000003804000000000000"},
        {RequireRevisionRequest{7, 12}.encode(), "07000000000000000c00000000000000"},
        {LayerPieceRequest{7, 2, 16}.encode(), "070000000000000002000000000000001000000000000000"},
        {StepPartRequest{7, -1, 'a', 0x2000}.encode(),
         "0700000000000000ffffffffffffffff61000000000000000020000000000000"},
        {EmptyReply{}.encode(), ""},
        {ErrorReply{"no"}.encode(), "020000006e6f"},
        {VersionInfoReply{"{}"}.encode(), "020000007b7d"},
        {OpenReply{0x1234567800000001, 0}.encode(), "01000000785634120000000000000000"},
        {DocumentSizeReply{12240, 15840, -1, 3840}.encode(),
         "d02f000000000000e03d000000000000ffffffffffffffff000f000000000000"},
        {SelfCheckReply{4096}.encode(), "0010000000000000"},
        {TileReply{3, Bytes{1, 2, 3, 4}}.encode(), "030000000000000001020304"},
        {CopyReply{{{"a", {'h'}}, {"b", {}}}}.encode(),
         "020000000000000001000000610100000068010000006200000000"},
        {CommandValuesReply{"{}"}.encode(), "020000007b7d"},
        {PageRectsReply{"1, 2"}.encode(), "04000000312c2032"},
        {PartsReply{1, {{{'A'}, {'{', '}'}}}}.encode(),
         "010000000000000001000000000000000100000041020000007b7d"},
        {SelectionTextReply{{0xff}}.encode(), "01000000ff"},
        {PartPictureReply{{1, 2, 3}}.encode(), "010203"},
        {SlideLayersReply{2, 3, {{{'m'}, true}, {{}, false}}}.encode(),
         "020000000000000003000000000000000200000000000000010000006d010000000000000000000000000000000000000"
         "0"},
        {RevisionReply{9}.encode(), "0900000000000000"},
        {LayerPieceReply{100, {1, 2}}.encode(), "6400000000000000020000000102"},
        {StepPartReply{-1}.encode(), "ffffffffffffffff"},
    };
    // EXPECT and not ASSERT, so one changed layout doesn't hide the others. hex() returns a
    // std::string, which makes this a comparison of contents and not of pointers.
    for (const auto& c : cases) EXPECT_EQ(hex(c.wire), c.expected);
}
