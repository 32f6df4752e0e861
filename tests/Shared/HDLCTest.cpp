/*
 * Checks HDLCEncode and HDLCDecode against each other, against a frame built by hand and against
 * pppdump. A frame is the payload and its two FCS bytes, with special bytes escaped, closed by a
 * 7E flag and on request opened by one. Decoding undoes this, checks the FCS and reports through
 * its second argument how much it read. Both functions only borrow the input buffer and return a
 * new one that the caller owns. Decode failures come back as null, some with a log line whose text
 * is compared in full.
 */
#include "Shared/HDLC.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

#include "Shared/CRC.h"
#include "Support/Bytes.h"
#include "Support/SharedBufferBytes.h"
#include "Support/Command.h"
#include "Support/LogCapture.h"
#include "Support/Pppdump.h"
#include "Support/RealTool.h"

namespace {

std::unique_ptr<sSharedBuffer> Buffer(const Bytes& bytes, u32 type = 3)
{
    return std::make_unique<sSharedBuffer>(bytes.data(), static_cast<u32>(bytes.size()), type);
}

std::unique_ptr<sSharedBuffer> Encode(const Bytes& payload, bool leadingFlag, u32 type = 3)
{
    // The input buffer lives only until the end of this statement, so the returned frame must not
    // point into it.
    return std::unique_ptr<sSharedBuffer>(HDLCEncode(Buffer(payload, type).get(), leadingFlag));
}

// The frame of payload as RFC 1662 draws it, built here from the catalogue CRC.
Bytes ReferenceFrame(const Bytes& payload)
{
    Bytes body = payload;
    // Makes room for the FCS, which SetCRC writes right behind the payload.
    body.resize(payload.size() + 2);
    SetCRC(body.data(), static_cast<u32>(payload.size()));
    Bytes frame;
    // Runs over the FCS too, since its bytes can also be special: 7E becomes 7D 5E and 7D becomes
    // 7D 5D. The closing flag is added after the loop so that it stays unescaped.
    for (u8 b : body) {
        if (b == 0x7D || b == 0x7E) {
            frame.push_back(0x7D);
            frame.push_back(b ^ 0x20);
        } else {
            frame.push_back(b);
        }
    }
    frame.push_back(0x7E);
    return frame;
}

} // namespace

TEST(HDLC, EncodesTheFlagByte)
{
    auto frame = Encode(Hex("7E"), false);
    ASSERT_NE(frame, nullptr);
    Bytes expected = ReferenceFrame(Hex("7E"));
    EXPECT_EQ(BytesOf(frame.get()), expected);
    // Fixed bytes check the reference as well, so it cannot share an escaping mistake with the
    // encoder unnoticed.
    EXPECT_EQ(Bytes(expected.begin(), expected.begin() + 2), Hex("7D 5E"));
    EXPECT_EQ(frame->protocolType, 3u);

    auto flagged = Encode(Hex("7E"), true, 4);
    expected.insert(expected.begin(), 0x7E);
    EXPECT_EQ(BytesOf(flagged.get()), expected);
    EXPECT_EQ(flagged->protocolType, 4u);
}

TEST(HDLC, EncodesTheCheckString)
{
    // FCS 0x906E, low byte first; neither byte needs escaping.
    EXPECT_EQ(BytesOf(Encode(Hex("31 32 33 34 35 36 37 38 39"), false).get()),
              Hex("31 32 33 34 35 36 37 38 39 6E 90 7E"));
    EXPECT_EQ(BytesOf(Encode(Hex("7D 00 7E"), false).get()), ReferenceFrame(Hex("7D 00 7E")));
}

TEST(HDLC, EncodeRejectsUnusablePayloads)
{
    EXPECT_EQ(HDLCEncode(nullptr, false), nullptr);
    sSharedBuffer empty(nullptr, 0, 3);
    EXPECT_EQ(HDLCEncode(&empty, true), nullptr);

    // A frame longer than a buffer can hold comes back without data.
    Bytes flags(9000, 0x7E);
    auto frame = Encode(flags, false);
    // Escaping doubles the 9000 flags to 18000 bytes. The result is not null here, so callers have
    // to check data as well as the pointer.
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->data, nullptr);
    EXPECT_EQ(frame->length, 0u);
}

TEST(HDLC, RandomRoundTrips)
{
    // The fixed seed gives the same payloads on each run.
    std::mt19937 random(7);
    for (int round = 0; round < 500; ++round) {
        Bytes payload(1 + random() % 2000);
        for (u8& b : payload) {
            // About one byte in eight becomes a flag or an escape, far more than in plain random
            // data.
            u32 r = random() % 16;
            b = r == 0 ? 0x7E : r == 1 ? 0x7D : static_cast<u8>(random());
        }
        bool leading = random() % 2;
        u32 type = random() % 600;
        auto frame = Encode(payload, leading, type);
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(frame->data, nullptr);

        u32 consumed = 12345;
        std::unique_ptr<sSharedBuffer> decoded(HDLCDecode(frame.get(), &consumed));
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(BytesOf(decoded.get()), payload);
        EXPECT_EQ(decoded->protocolType, type);
        // A leading flag is not counted: nine digits encoded with one make 13 bytes, of which 12
        // are reported.
        EXPECT_EQ(consumed, frame->length - (leading ? 1 : 0));
    }
}

// Plain bytes are copied a word at a time: a flag or escape byte at every
// position of payloads a few words long, alone and next to another one.
TEST(HDLC, SpecialBytesAtEveryPositionOfAWord)
{
    for (u32 length = 1; length <= 24; ++length)
        for (u32 at = 0; at < length; ++at)
            for (u8 special : {u8{0x7E}, u8{0x7D}}) {
                Bytes payload(length);
                // The filler runs from 0x61 to at most 0x78, below 0x7D, so the payload's only
                // special bytes are those placed on purpose.
                for (u32 i = 0; i < length; ++i)
                    payload[i] = static_cast<u8>(0x61 + i);
                payload[at] = special;
                // XOR with 3 turns 7E into 7D and back. The last position has no neighbour, which
                // gives the case of a single special byte.
                if (at + 1 < length)
                    payload[at + 1] = static_cast<u8>(special ^ 0x03); // the other one
                auto frame = Encode(payload, false);
                ASSERT_NE(frame, nullptr);
                EXPECT_EQ(BytesOf(frame.get()), ReferenceFrame(payload)) << "length " << length << " at " << at;
                u32 consumed = 0;
                std::unique_ptr<sSharedBuffer> decoded(HDLCDecode(frame.get(), &consumed));
                ASSERT_NE(decoded, nullptr);
                EXPECT_EQ(BytesOf(decoded.get()), payload);
            }
}

TEST(HDLC, DecodeStopsAtTheFirstFrame)
{
    Bytes first = ReferenceFrame(Hex("01 02 03 04"));
    Bytes both = first;
    Bytes second = ReferenceFrame(Hex("AA BB"));
    both.insert(both.end(), second.begin(), second.end());
    auto input = Buffer(both);
    u32 consumed = 0;
    std::unique_ptr<sSharedBuffer> decoded(HDLCDecode(input.get(), &consumed));
    EXPECT_EQ(BytesOf(decoded.get()), Hex("01 02 03 04"));
    // The count ends just past the first closing flag, where the second frame starts.
    EXPECT_EQ(consumed, first.size());
}

TEST(HDLC, ClosingFlagIsNotLookedForBeforeIndexThree)
{
    // The flag at index 2 follows other bytes; the frame runs on to the real
    // closing flag, so the whole of it must check.
    Bytes payload = Hex("11 22 7E 33");
    Bytes body = payload;
    body.resize(6);
    SetCRC(body.data(), 4);
    // ReferenceFrame would escape the 7E, so the payload is copied as it is and only the FCS bytes
    // are escaped below.
    Bytes frame(body.begin(), body.begin() + 4); // unstuffed 7E at index 2
    for (int i = 4; i < 6; ++i) {
        if (body[i] == 0x7D || body[i] == 0x7E) {
            frame.push_back(0x7D);
            frame.push_back(body[i] ^ 0x20);
        } else {
            frame.push_back(body[i]);
        }
    }
    frame.push_back(0x7E);
    auto input = Buffer(frame);
    u32 consumed = 0;
    std::unique_ptr<sSharedBuffer> decoded(HDLCDecode(input.get(), &consumed));
    EXPECT_EQ(BytesOf(decoded.get()), payload);
    EXPECT_EQ(consumed, frame.size());
}

TEST(HDLC, DecodeFailures)
{
    LogCapture log;
    u32 consumed = 99;

    auto lone = Buffer(Hex("7E"));
    EXPECT_EQ(HDLCDecode(lone.get(), &consumed), nullptr);
    EXPECT_EQ(consumed, 0u);
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"Shared/HDLC:113: bad sz\n"});

    // Cleared so that the next checks see only their own log lines.
    log.Clear();
    auto unclosed = Buffer(Hex("7E 01 02 03 04 05"));
    EXPECT_EQ(HDLCDecode(unclosed.get(), &consumed), nullptr);
    // A missing closing flag gives null without a log line, unlike the other failures here.
    EXPECT_TRUE(log.Texts().empty());

    Bytes damaged = ReferenceFrame(Hex("01 02 03 04"));
    // Index 4 lies behind the four payload bytes, in the FCS, so the payload is intact and only
    // the check fails.
    damaged[4] ^= 0x01;
    auto bad = Buffer(damaged);
    EXPECT_EQ(HDLCDecode(bad.get(), &consumed), nullptr);
    // The damaged frame counts as read, so a caller can step over it.
    EXPECT_EQ(consumed, damaged.size());
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"Shared/HDLC:143: CheckCRC failure\n"});
    EXPECT_EQ(log.Lines()[0].tag, "tallomar-utils");

    EXPECT_EQ(HDLCDecode(nullptr, &consumed), nullptr);
    EXPECT_EQ(HDLCDecode(bad.get(), nullptr), nullptr);
}

TEST(HDLC, FlagPairHasNothingToCheck)
{
    Bytes frame = {0x7E, 0x7E};
    auto input = Buffer(frame);
    LogCapture log;
    u32 consumed = 0;
    EXPECT_EQ(HDLCDecode(input.get(), &consumed), nullptr);
    // The first flag opens and the second closes with nothing between them; only the closing one
    // is counted.
    EXPECT_EQ(consumed, 1u);
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Shared/CRC:117: Check CRC no data\n",
                                                      "Shared/HDLC:143: CheckCRC failure\n"}));
}

// pppdump reads pppd record files and checks the FCS of each async-HDLC
// frame it finds; it is the reference reader of our encoder's output.
TEST(HDLC, FramesReadBackByPppdump)
{
    REQUIRE_TOOL(IsExecutable(kPppdump), "pppdump");

    std::mt19937 random(3);
    std::vector<Bytes> payloads;
    Bytes file = {0x07, 0x5F, 0x00, 0x00, 0x00}; // start time
    for (int i = 0; i < 40; ++i) {
        Bytes payload(100 + random() % 1900);
        for (u8& b : payload) {
            u32 r = random() % 20;
            b = r == 0 ? 0x7E : r == 1 ? 0x7D : static_cast<u8>(random());
        }
        // PPP protocol field first so pppdump names the packet.
        payload[0] = 0x00;
        // 0x0021 is the PPP protocol number of IPv4.
        payload[1] = 0x21;
        auto frame = Encode(payload, true);
        ASSERT_NE(frame->data, nullptr);
        // One record per frame: a tag, which pppdump reports as "rcvd", a 16-bit length with the
        // high byte first, then the frame. The largest payload of 1999 bytes gives at most 2 *
        // 2001 + 2 = 4004 bytes, so the length fits.
        file.push_back(0x02);
        file.push_back(static_cast<u8>(frame->length >> 8));
        file.push_back(static_cast<u8>(frame->length));
        file.insert(file.end(), frame->data, frame->data + frame->length);
        payloads.push_back(payload);
    }

    TempFile records("mistrel-pppdump", file);
    ASSERT_FALSE(records.Path().empty());
    // With -p pppdump undoes the framing and checks the FCS; 17000 is well above the largest
    // payload.
    PppdumpOutput dumped = RunPppdump("-p -m 17000", records.Path());
    std::vector<Bytes> packets;
    for (const PppdumpPacket& packet : dumped.packets) {
        EXPECT_FALSE(packet.badFcs) << ToHex(packet.bytes.data(), packet.bytes.size());
        EXPECT_EQ(packet.direction, "rcvd");
        packets.push_back(packet.bytes);
    }
    // Count and order are compared too, so a lost, split or merged frame fails the test.
    EXPECT_EQ(packets, payloads);
}
