// Synthetic modem traffic for the capture road: IP packets with correct
// checksums (IPv4 and IPv6; TCP, UDP, ICMP and ICMPv6), cut into the
// data-protocol-logging (DPL) log frames the modem writes, the control
// records that set the logging up, and legacy PPP frames, each as the log
// record every log format presents.
//
//   DPL log frame, log code 0x11EB:
//   +--------+-------+---------+------------------+
//   | u32 IID| u16 seq| u16 seg | segment bytes... |   seg: number in bits 0-14,
//   +--------+-------+---------+------------------+        bit 15 on the last one
//
//   IID: bit 31 link (1) or flow (0), bit 30 direction, bit 29 with bit 31
//   the log type, bits 16-23 the interface id, 8-15 the protocol, 0-7 the
//   link or flow number.
//
// A DIAG response of the modem stays a response (SessionEntry::response):
// the item store and the memory-device recordings keep it as one, the
// record logs store its raw packet (log code 0x1FF0, the whole command).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Support/Bytes.h"
#include "Support/HdlcEncoder.h"
#include "Support/LogRecords.h"

namespace DplTraffic {

// Log codes of the records the session holds.
constexpr std::uint16_t kLogDiagRequest = 0x0FEA;
constexpr std::uint16_t kLogDplFrame = 0x11EB;
constexpr std::uint16_t kLogIfaceDescription = 0x189E;
constexpr std::uint16_t kLogQosRequested = 0x132B;
constexpr std::uint16_t kLogDiagResponse = 0x1FF0;
constexpr std::uint16_t kLogPppLSent = 0x109C;
constexpr std::uint16_t kLogPppLReceived = 0x109D;
constexpr std::uint16_t kLogPppUmSent = 0x1123;
constexpr std::uint16_t kLogPppUmReceived = 0x1113;

constexpr std::size_t kDplHeader = 8;       // u32 IID, u16 sequence, u16 segment word
constexpr std::uint16_t kLastSegment = 0x8000;
constexpr std::uint32_t kDirectionBit = 0x40000000;

// DPL subsystem commands: 0x4B, subsystem 0x2A, u16 command.
constexpr std::uint8_t kDiagSubsystemCommand = 0x4B;
constexpr std::uint8_t kDplSubsystem = 0x2A;
constexpr std::uint16_t kDplIfaceDescription = 3;  // response: u8 id, text
constexpr std::uint16_t kDplLogging = 4;           // request: u8 id, u8 n, n x (IID, snap)
                                                   // response: u8 id, u8 n, n x (IID, link type)

// DIAG time stamps: bits 16-63 count 1.25 ms since 1980-01-06 00:00 UTC.
constexpr std::uint64_t kUnitsPerSecond = 800;
constexpr unsigned kUnitShift = 16;
constexpr std::uint64_t kGpsEpochUnix = 315964800;  // 1980-01-06 in seconds since 1970
constexpr std::uint64_t kFiletimeToGps = 119604384000000000ull; // 100 ns ticks 1601-01-01 to 1980-01-06
constexpr std::uint64_t kTicksPerUnit = 12500;

inline Bytes Filler(std::size_t length, char first)
{
    Bytes out;
    for (std::size_t i = 0; i < length; ++i)
        out.push_back(static_cast<std::uint8_t>(first + i % 26));
    return out;
}

// ---------------------------------------------------------------------------
// IP packets (RFC 791, 8200, 768, 793, 792, 4443), checksums set.

// The ones'-complement sum of 16-bit big-endian words, an odd byte padded.
inline std::uint32_t SumWords(const Bytes& bytes, std::uint32_t sum = 0)
{
    for (std::size_t i = 0; i < bytes.size(); i += 2)
        sum += static_cast<std::uint32_t>(bytes[i] << 8) | (i + 1 < bytes.size() ? bytes[i + 1] : 0);
    return sum;
}

inline std::uint16_t Checksum(std::uint32_t sum)
{
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

typedef std::vector<std::uint8_t> Address; // 4 or 16 bytes

constexpr std::uint8_t kProtoIcmp = 1;
constexpr std::uint8_t kProtoTcp = 6;
constexpr std::uint8_t kProtoUdp = 17;
constexpr std::uint8_t kProtoIcmpv6 = 58;
constexpr std::uint8_t kHopLimit = 64;

// The pseudo-header sum of a transport checksum.
inline std::uint32_t PseudoSum(const Address& source, const Address& destination, std::uint8_t protocol,
                               std::size_t length)
{
    Bytes pseudo = source + destination;
    if (source.size() == 4) {
        AppendBE(pseudo, protocol, 2);
        AppendBE(pseudo, length, 2);
    } else {
        AppendBE(pseudo, length, 4);
        AppendBE(pseudo, protocol, 4);
    }
    return SumWords(pseudo);
}

// An IPv4 packet (20-byte header, don't-fragment) or an IPv6 packet around
// the transport bytes, by the size of the addresses.
inline Bytes IpPacket(const Address& source, const Address& destination, std::uint8_t protocol,
                      const Bytes& transport, std::uint16_t id = 1)
{
    Bytes out;
    if (source.size() == 4) {
        constexpr std::size_t kIpv4Header = 20;
        AppendBE(out, 0x4500, 2);
        AppendBE(out, kIpv4Header + transport.size(), 2);
        AppendBE(out, id, 2);
        AppendBE(out, 0x4000, 2);
        out.push_back(kHopLimit);
        out.push_back(protocol);
        AppendBE(out, 0, 2);
        out = out + source + destination;
        PutBE(out, 10, Checksum(SumWords(out)), 2);
    } else {
        AppendBE(out, 0x60000000, 4);
        AppendBE(out, transport.size(), 2);
        out.push_back(protocol);
        out.push_back(kHopLimit);
        out = out + source + destination;
    }
    return out + transport;
}

// Sets the transport checksum at `at` over the pseudo-header and the bytes.
inline Bytes WithChecksum(Bytes transport, std::size_t at, const Address& source, const Address& destination,
                          std::uint8_t protocol)
{
    std::uint16_t sum = Checksum(SumWords(transport, PseudoSum(source, destination, protocol, transport.size())));
    // UDP sends a computed 0 as all ones.
    if (protocol == kProtoUdp && sum == 0)
        sum = 0xFFFF;
    PutBE(transport, at, sum, 2);
    return transport;
}

inline Bytes Udp(const Address& source, const Address& destination, std::uint16_t sourcePort,
                 std::uint16_t destinationPort, const Bytes& payload)
{
    Bytes udp;
    AppendBE(udp, sourcePort, 2);
    AppendBE(udp, destinationPort, 2);
    AppendBE(udp, 8 + payload.size(), 2);
    AppendBE(udp, 0, 2);
    return IpPacket(source, destination, kProtoUdp, WithChecksum(udp + payload, 6, source, destination, kProtoUdp));
}

constexpr std::uint8_t kTcpFin = 0x01;
constexpr std::uint8_t kTcpSyn = 0x02;
constexpr std::uint8_t kTcpPush = 0x08;
constexpr std::uint8_t kTcpAck = 0x10;

inline Bytes Tcp(const Address& source, const Address& destination, std::uint16_t sourcePort,
                 std::uint16_t destinationPort, std::uint32_t sequence, std::uint32_t acknowledgement,
                 std::uint8_t flags, const Bytes& payload = {})
{
    constexpr std::uint16_t kWindow = 65535;
    constexpr std::uint8_t kDataOffset = 5 << 4; // 20 bytes, no options
    Bytes tcp;
    AppendBE(tcp, sourcePort, 2);
    AppendBE(tcp, destinationPort, 2);
    AppendBE(tcp, sequence, 4);
    AppendBE(tcp, acknowledgement, 4);
    tcp.push_back(kDataOffset);
    tcp.push_back(flags);
    AppendBE(tcp, kWindow, 2);
    AppendBE(tcp, 0, 2); // checksum
    AppendBE(tcp, 0, 2); // urgent pointer
    return IpPacket(source, destination, kProtoTcp, WithChecksum(tcp + payload, 16, source, destination, kProtoTcp));
}

// An echo request (reply false) or reply of ICMP, or of ICMPv6 for IPv6 addresses.
inline Bytes Echo(const Address& source, const Address& destination, bool reply, std::uint16_t id,
                  std::uint16_t sequence, const Bytes& payload)
{
    bool v6 = source.size() == 16;
    Bytes icmp;
    icmp.push_back(v6 ? (reply ? 129 : 128) : (reply ? 0 : 8));
    icmp.push_back(0);
    AppendBE(icmp, 0, 2);
    AppendBE(icmp, id, 2);
    AppendBE(icmp, sequence, 2);
    icmp = icmp + payload;
    if (v6)
        icmp = WithChecksum(icmp, 2, source, destination, kProtoIcmpv6);
    else
        PutBE(icmp, 2, Checksum(SumWords(icmp)), 2);
    return IpPacket(source, destination, v6 ? kProtoIcmpv6 : kProtoIcmp, icmp);
}

// A DNS query for name (type A) or its answer with one address.
inline Bytes DnsMessage(std::uint16_t id, const std::string& name, const Address& answer = {})
{
    Bytes out;
    AppendBE(out, id, 2);
    AppendBE(out, answer.empty() ? 0x0100 : 0x8180, 2); // recursion desired (and available)
    AppendBE(out, 1, 2);                                // one question
    AppendBE(out, answer.empty() ? 0 : 1, 2);
    AppendBE(out, 0, 4);
    std::size_t label = 0;
    std::string labels = name + ".";
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (labels[i] != '.')
            continue;
        out.push_back(static_cast<std::uint8_t>(i - label));
        out.insert(out.end(), labels.begin() + static_cast<long>(label), labels.begin() + static_cast<long>(i));
        label = i + 1;
    }
    out.push_back(0);
    AppendBE(out, 1, 2); // type A
    AppendBE(out, 1, 2); // class IN
    if (!answer.empty()) {
        AppendBE(out, 0xC00C, 2); // the question's name
        AppendBE(out, 1, 2);
        AppendBE(out, 1, 2);
        AppendBE(out, 300, 4); // TTL
        AppendBE(out, answer.size(), 2);
        out = out + answer;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Log records and DPL frames.

inline Bytes DplFrame(std::uint32_t iid, std::uint16_t sequence, std::uint16_t segment, bool last,
                      const Bytes& bytes)
{
    Bytes out;
    AppendLE(out, iid, 4);
    AppendLE(out, sequence, 2);
    AppendLE(out, segment | (last ? kLastSegment : 0), 2);
    return out + bytes;
}

inline Bytes DplCommand(std::uint16_t command)
{
    Bytes out{kDiagSubsystemCommand, kDplSubsystem};
    AppendLE(out, command, 2);
    return out;
}

// One (IID, value) list of the logging request or the link-type response.
struct IidValue
{
    std::uint32_t iid;
    std::uint32_t value;
};

inline Bytes DplIidList(std::uint8_t iface, const std::vector<IidValue>& entries)
{
    Bytes out = DplCommand(kDplLogging);
    out.push_back(iface);
    out.push_back(static_cast<std::uint8_t>(entries.size()));
    for (const IidValue& entry : entries) {
        AppendLE(out, entry.iid, 4);
        AppendLE(out, entry.value, 4);
    }
    return out;
}

// The interface description and status record: a word with the interface
// id in bits 16-23, then the text and its zero.
inline Bytes IfaceDescriptionRecord(std::uint8_t iface, const std::string& text)
{
    Bytes out;
    AppendLE(out, static_cast<std::uint32_t>(iface) << 16, 4);
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    return out;
}

// PPP in async HDLC (RFC 1662): all-stations address, UI control, protocol.
constexpr std::uint16_t kPppLcp = 0xC021;
constexpr std::uint16_t kPppIpcp = 0x8021;
constexpr std::uint16_t kPppIp = 0x0021;

inline Bytes PppFrame(std::uint16_t protocol, const Bytes& information)
{
    Bytes body{0xFF, 0x03};
    AppendBE(body, protocol, 2);
    return HdlcEncode(body + information);
}

// An LCP or IPCP packet: code, identifier, length, options.
inline Bytes PppControl(std::uint8_t code, std::uint8_t identifier, const Bytes& options)
{
    Bytes out{code, identifier};
    AppendBE(out, 4 + options.size(), 2);
    return out + options;
}

// ---------------------------------------------------------------------------
// A session: what the modem sent, in order.

struct SessionEntry
{
    Bytes record;   // the log record every log presents
    Bytes response; // a DIAG response (command byte first) for which the record stands, or empty
};

// The item the modem sent for an entry.
inline Bytes ItemOf(const SessionEntry& entry)
{
    return entry.response.empty() ? LogResponse(entry.record) : entry.response;
}

// A DIAG time stamp `ms` milliseconds into the second `unixSeconds`.
inline std::uint64_t DiagStamp(std::uint64_t unixSeconds, std::uint64_t ms)
{
    std::uint64_t units = (unixSeconds - kGpsEpochUnix) * kUnitsPerSecond + ms * 4 / 5;
    return units << kUnitShift;
}

// The PC time (100 ns ticks since 1601) of a DIAG time stamp.
inline std::uint64_t FiletimeOf(std::uint64_t stamp)
{
    return kFiletimeToGps + (stamp >> kUnitShift) * kTicksPerUnit;
}

inline std::uint64_t StampOf(const Bytes& record)
{
    std::uint64_t stamp = 0;
    for (int i = 7; i >= 0; --i)
        stamp = (stamp << 8) | record[4 + static_cast<std::size_t>(i)];
    return stamp;
}

// Builds a session entry by entry on a clock that advances by whole
// multiples of 1.25 ms.
class SessionBuilder
{
public:
    // 2026-12-27 10:00:00 UTC.
    static constexpr std::uint64_t kStart = 1798365600;

    explicit SessionBuilder(std::uint64_t unixSeconds = kStart) : mSeconds(unixSeconds) {}

    // Moves the clock on.
    void Wait(std::uint64_t ms) { mMs += ms; }
    std::uint64_t Stamp() const { return DiagStamp(mSeconds, mMs); }

    void Add(std::uint16_t logCode, const Bytes& payload)
    {
        mEntries.push_back({LogRecord(logCode, Stamp(), payload), {}});
        Wait(kStep);
    }

    void AddResponse(const Bytes& command)
    {
        mEntries.push_back({LogRecord(kLogDiagResponse, Stamp(), command), command});
        Wait(kStep);
    }

    void Frame(std::uint32_t iid, std::uint16_t sequence, std::uint16_t segment, bool last, const Bytes& bytes)
    {
        Add(kLogDplFrame, DplFrame(iid, sequence, segment, last, bytes));
    }

    // A packet in `segments` frames of nearly equal size; `skip` names a
    // segment that is never logged (-1: none).
    void Packet(std::uint32_t iid, std::uint16_t sequence, const Bytes& packet, unsigned segments = 1,
                int skip = -1)
    {
        std::vector<std::size_t> sizes(segments, (packet.size() + segments - 1) / segments);
        sizes.back() = packet.size() - (segments - 1) * sizes.front();
        Segmented(iid, sequence, packet, sizes, skip);
    }

    // A packet in frames of the given sizes; `skip` names a segment that is
    // never logged (-1: none).
    void Segmented(std::uint32_t iid, std::uint16_t sequence, const Bytes& packet,
                   const std::vector<std::size_t>& sizes, int skip = -1)
    {
        mPackets.push_back(packet);
        std::size_t from = 0;
        for (std::size_t k = 0; k < sizes.size(); ++k) {
            Bytes bytes(packet.begin() + static_cast<long>(from), packet.begin() + static_cast<long>(from + sizes[k]));
            from += sizes[k];
            if (static_cast<int>(k) != skip)
                Frame(iid, sequence, static_cast<std::uint16_t>(k), k + 1 == sizes.size(), bytes);
        }
    }

    std::vector<SessionEntry>& Entries() { return mEntries; }
    // Every packet handed to Packet, whole, in order.
    const std::vector<Bytes>& Packets() const { return mPackets; }

private:
    static constexpr std::uint64_t kStep = 5; // ms between two entries

    std::uint64_t mSeconds;
    std::uint64_t mMs = 0;
    std::vector<SessionEntry> mEntries;
    std::vector<Bytes> mPackets;
};

// The interface described by the modem (a DIAG description response).
inline void AddDescription(SessionBuilder& s, std::uint8_t iface, const std::string& text)
{
    Bytes out = DplCommand(kDplIfaceDescription);
    out.push_back(iface);
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    s.AddResponse(out);
}

// ---------------------------------------------------------------------------
// The session of the end-to-end checks.
//
//   interface 1 "rmnet_data0": IPv4 flow 5, both directions (uplink
//     0x20010105, downlink 0x60010105), enabled with a snap length of 2048;
//     DNS, ping, a TCP exchange whose data go in three segments; two
//     packets lost (uplink 5 and 6), one segment lost (downlink packet 4),
//     a restart of the uplink numbering, and at the end an interface
//     description and status record followed by more traffic;
//   interface 0x81, its dropped-packets twin: one packet;
//   interface 2 "rmnet_data1": IPv6 flow 1, link type 229 (IPv6) announced
//     for both directions; ping, UDP and TCP; a QoS flow request on the
//     downlink starts a new flow there;
//   interface 3 (no description): an IPv4 flow of log type 1 (no flow
//     bit), ping both ways;
//   legacy PPP on the L and UM codes: LCP and IPCP negotiation and an IP
//     packet, sent and received.

constexpr std::uint8_t kIfaceV4 = 1;
constexpr std::uint8_t kIfaceV6 = 2;
constexpr std::uint8_t kIfacePlain = 3;
constexpr std::uint32_t kV4Up = 0x20010105;
constexpr std::uint32_t kV4Down = kV4Up | kDirectionBit;
constexpr std::uint32_t kV4Twin = 0x20810105;
constexpr std::uint32_t kV6Up = 0x20020101;
constexpr std::uint32_t kV6Down = kV6Up | kDirectionBit;
constexpr std::uint32_t kPlainUp = 0x00030101;
constexpr std::uint32_t kPlainDown = kPlainUp | kDirectionBit;
constexpr std::uint32_t kV4SnapLength = 2048;
constexpr std::uint32_t kLinkTypeIpv6 = 229;

inline const Address kPhoneV4{10, 64, 12, 7};
inline const Address kDnsV4{8, 8, 8, 8};
inline const Address kServerV4{93, 184, 216, 34};
inline const Address kTetherV4{192, 168, 42, 129};
inline const Address kTetherHostV4{192, 168, 42, 1};
inline const Address kPhoneV6{0x20, 0x01, 0x0d, 0xb8, 0, 0x42, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
inline const Address kServerV6{0x20, 0x01, 0x0d, 0xb8, 0x0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x53};

inline void AddIpv4Traffic(SessionBuilder& s)
{
    constexpr std::uint16_t kClientPort = 40001;
    constexpr std::uint16_t kDnsPort = 53;
    constexpr std::uint16_t kHttpPort = 80;
    constexpr std::uint32_t kClientIsn = 1000;
    constexpr std::uint32_t kServerIsn = 5000;
    const std::string request = "GET /index.html HTTP/1.1\r\nHost: example.com\r\n\r\n";
    Bytes body = Bytes(request.begin(), request.end()) + Filler(1300, 'a');

    s.Packet(kV4Up, 0, Udp(kPhoneV4, kDnsV4, kClientPort, kDnsPort, DnsMessage(0x1234, "example.com")));
    s.Packet(kV4Down, 0, Udp(kDnsV4, kPhoneV4, kDnsPort, kClientPort, DnsMessage(0x1234, "example.com", kServerV4)));
    s.Packet(kV4Up, 1, Echo(kPhoneV4, kServerV4, false, 7, 1, Filler(56, 'A')));
    s.Packet(kV4Down, 1, Echo(kServerV4, kPhoneV4, true, 7, 1, Filler(56, 'A')));
    s.Packet(kV4Up, 2, Tcp(kPhoneV4, kServerV4, kClientPort + 1, kHttpPort, kClientIsn, 0, kTcpSyn));
    s.Packet(kV4Down, 2, Tcp(kServerV4, kPhoneV4, kHttpPort, kClientPort + 1, kServerIsn, kClientIsn + 1,
                             kTcpSyn | kTcpAck));
    s.Packet(kV4Up, 3, Tcp(kPhoneV4, kServerV4, kClientPort + 1, kHttpPort, kClientIsn + 1, kServerIsn + 1, kTcpAck));
    // The request in three segments.
    s.Packet(kV4Up, 4, Tcp(kPhoneV4, kServerV4, kClientPort + 1, kHttpPort, kClientIsn + 1, kServerIsn + 1,
                           kTcpAck | kTcpPush, body), 3);
    std::uint32_t acked = kClientIsn + 1 + static_cast<std::uint32_t>(body.size());
    s.Packet(kV4Down, 3, Tcp(kServerV4, kPhoneV4, kHttpPort, kClientPort + 1, kServerIsn + 1, acked, kTcpAck));
    // The answer in three segments, the middle one lost: its record holds
    // the first segment and the placeholder, and its wire length is the
    // packet's own, so the tools read it as a capture cut short.
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 900\r\n\r\n";
    s.Packet(kV4Down, 4, Tcp(kServerV4, kPhoneV4, kHttpPort, kClientPort + 1, kServerIsn + 1, acked,
                             kTcpAck | kTcpPush, Bytes(answer.begin(), answer.end()) + Filler(900, 'k')),
             3, 1);
    // Uplink packets 5 and 6 never logged.
    s.Packet(kV4Up, 7, Tcp(kPhoneV4, kServerV4, kClientPort + 1, kHttpPort, acked, kServerIsn + 1, kTcpAck));
    s.Packet(kV4Down, 5, Tcp(kServerV4, kPhoneV4, kHttpPort, kClientPort + 1, kServerIsn + 1, acked,
                             kTcpFin | kTcpAck));
    // The modem numbers the uplink afresh.
    s.Packet(kV4Up, 1, Tcp(kPhoneV4, kServerV4, kClientPort + 1, kHttpPort, acked, kServerIsn + 2,
                           kTcpFin | kTcpAck));
    s.Packet(kV4Up, 2, Udp(kPhoneV4, kDnsV4, kClientPort, kDnsPort, DnsMessage(0x1235, "example.org")));
    s.Packet(kV4Down, 6, Udp(kDnsV4, kPhoneV4, kDnsPort, kClientPort, DnsMessage(0x1235, "example.org", kServerV4)));
}

inline void AddIpv6Traffic(SessionBuilder& s)
{
    constexpr std::uint16_t kClientPort = 50000;
    constexpr std::uint16_t kServerPort = 443;
    s.Packet(kV6Up, 0, Echo(kPhoneV6, kServerV6, false, 9, 1, Filler(32, 'a')));
    s.Packet(kV6Down, 0, Echo(kServerV6, kPhoneV6, true, 9, 1, Filler(32, 'a')));
    s.Packet(kV6Up, 1, Udp(kPhoneV6, kServerV6, kClientPort, kClientPort + 1, Filler(100, 'm')));
    s.Packet(kV6Up, 2, Tcp(kPhoneV6, kServerV6, kClientPort, kServerPort, 77, 0, kTcpSyn));
    s.Packet(kV6Down, 1, Tcp(kServerV6, kPhoneV6, kServerPort, kClientPort, 900, 78, kTcpSyn | kTcpAck));
    s.Add(kLogQosRequested, [] { Bytes b; AppendLE(b, kV6Down, 4); AppendLE(b, 0, 4); return b; }());
    s.Packet(kV6Up, 3, Tcp(kPhoneV6, kServerV6, kClientPort, kServerPort, 78, 901, kTcpAck));
    s.Packet(kV6Down, 2, Tcp(kServerV6, kPhoneV6, kServerPort, kClientPort, 901, 78, kTcpAck | kTcpPush,
                             Filler(1200, 'q')), 2);
}

inline void AddPlainTraffic(SessionBuilder& s)
{
    for (std::uint16_t n = 0; n < 3; ++n) {
        s.Packet(kPlainUp, n, Echo(kTetherHostV4, kTetherV4, false, 3, n, Filler(24, 'p')));
        s.Packet(kPlainDown, n, Echo(kTetherV4, kTetherHostV4, true, 3, n, Filler(24, 'p')));
    }
}

// Legacy PPP: the L codes carry one frame a packet; the UM codes a byte
// stream, a frame split across two packets and two frames in one.
inline void AddPppTraffic(SessionBuilder& s)
{
    const Bytes lcpRequest = PppFrame(kPppLcp, PppControl(1, 1, {0x01, 0x04, 0x05, 0xDC}));
    const Bytes lcpAck = PppFrame(kPppLcp, PppControl(2, 1, {0x01, 0x04, 0x05, 0xDC}));
    const Bytes ipcpRequest = PppFrame(kPppIpcp, PppControl(1, 2, {0x03, 0x06, 10, 64, 12, 7}));
    const Bytes ipcpAck = PppFrame(kPppIpcp, PppControl(2, 2, {0x03, 0x06, 10, 64, 12, 7}));
    const Bytes ping = PppFrame(kPppIp, Echo(kPhoneV4, kServerV4, false, 11, 1, Filler(16, 'z')));
    const Bytes flag{0x7E};

    s.Add(kLogPppLSent, flag + lcpRequest);
    s.Add(kLogPppLReceived, flag + lcpAck);
    s.Add(kLogPppLSent, ipcpRequest);
    s.Add(kLogPppLReceived, ipcpAck);

    std::size_t half = ping.size() / 2;
    s.Add(kLogPppUmSent, flag + Bytes(ping.begin(), ping.begin() + static_cast<long>(half)));
    s.Add(kLogPppUmSent, Bytes(ping.begin() + static_cast<long>(half), ping.end()));
    s.Add(kLogPppUmReceived, flag + lcpRequest + lcpAck);
}

inline void AddEndToEndSession(SessionBuilder& s)
{
    const std::string v4Name = "rmnet_data0";
    AddDescription(s, kIfaceV4, v4Name);
    s.Add(kLogDiagRequest, DplIidList(kIfaceV4, {{kV4Up, kV4SnapLength}}));
    AddDescription(s, kIfaceV6, "rmnet_data1");
    s.AddResponse(DplIidList(kIfaceV6, {{kV6Up, kLinkTypeIpv6}, {kV6Down, kLinkTypeIpv6}}));

    AddIpv4Traffic(s);
    s.Wait(40);
    AddIpv6Traffic(s);
    s.Wait(40);
    AddPlainTraffic(s);
    s.Packet(kV4Twin, 0, Udp(kPhoneV4, kDnsV4, 40002, 53, DnsMessage(0x2222, "dropped.example")));
    AddPppTraffic(s);

    // The modem describes interface 1 again: its log points start over.
    s.Wait(1000);
    s.Add(kLogIfaceDescription, IfaceDescriptionRecord(kIfaceV4, v4Name));
    s.Packet(kV4Up, 0, Echo(kPhoneV4, kServerV4, false, 8, 1, Filler(56, 'B')));
    s.Packet(kV4Down, 0, Echo(kServerV4, kPhoneV4, true, 8, 1, Filler(56, 'B')));
}

// The sample session's DPL traffic (samples/modem-session.txt): interface
// 1 named by the modem, a DNS lookup, a ping and a TCP handshake whose
// request goes in two segments, an IPv6 ping on interface 2, and an LCP
// exchange on the legacy L codes.
inline void AddSampleTraffic(SessionBuilder& s)
{
    constexpr std::uint16_t kClientPort = 40100;
    AddDescription(s, kIfaceV4, "rmnet_data0");
    s.Packet(kV4Up, 0, Udp(kPhoneV4, kDnsV4, kClientPort, 53, DnsMessage(0x4242, "example.com")));
    s.Packet(kV4Down, 0, Udp(kDnsV4, kPhoneV4, 53, kClientPort, DnsMessage(0x4242, "example.com", kServerV4)));
    s.Packet(kV4Up, 1, Echo(kPhoneV4, kServerV4, false, 5, 1, Filler(32, 'A')));
    s.Packet(kV4Down, 1, Echo(kServerV4, kPhoneV4, true, 5, 1, Filler(32, 'A')));
    s.Packet(kV4Up, 2, Tcp(kPhoneV4, kServerV4, kClientPort, 80, 100, 0, kTcpSyn));
    s.Packet(kV4Down, 2, Tcp(kServerV4, kPhoneV4, 80, kClientPort, 700, 101, kTcpSyn | kTcpAck));
    const std::string request = "GET / HTTP/1.1\r\nHost: example.com\r\n\r\n";
    s.Packet(kV4Up, 3, Tcp(kPhoneV4, kServerV4, kClientPort, 80, 101, 701, kTcpAck | kTcpPush,
                           Bytes(request.begin(), request.end())), 2);
    s.Packet(kV6Up, 0, Echo(kPhoneV6, kServerV6, false, 6, 1, Filler(16, 'a')));
    s.Packet(kV6Down, 0, Echo(kServerV6, kPhoneV6, true, 6, 1, Filler(16, 'a')));
    const Bytes flag{0x7E};
    s.Add(kLogPppLSent, flag + PppFrame(kPppLcp, PppControl(1, 1, {0x01, 0x04, 0x05, 0xDC})));
    s.Add(kLogPppLReceived, flag + PppFrame(kPppLcp, PppControl(2, 1, {0x01, 0x04, 0x05, 0xDC})));
}

// ---------------------------------------------------------------------------
// Heavy traffic: many packets on eight flows of three interfaces, for the
// outputs' fixtures and the benchmarks. Deterministic: the same count gives
// the same records.
//
//   interface 1 "rmnet_data0": IPv4 flows 5, 6 and 7;
//   interface 2 "rmnet_data1": IPv6 flows 1 and 2;
//   interface 4 (no description): IPv4 flows 1, 2 and 3;
//   each packet on the uplink or the downlink of its flow, TCP with 0 to
//   1,399 bytes of data; the flows take turns in bursts of 1 to 16 packets
//   (more files than stay open at once, so files are closed and reopened);
//   every fifth packet in two or three segments, every 97th of those with
//   its middle segment lost; every 131st sequence number never logged;
//   halfway, interface 4's flow 1 numbers its uplink afresh; a legacy PPP
//   frame on the L codes every 50 packets.
class HeavyTraffic
{
public:
    static constexpr unsigned kFlows = 8;

    explicit HeavyTraffic(SessionBuilder& s) : mSession(s)
    {
        AddDescription(s, kIfaceV4, "rmnet_data0");
        AddDescription(s, kIfaceV6, "rmnet_data1");
    }

    // The next `count` packets.
    void Add(unsigned count)
    {
        for (unsigned n = 0; n < count; ++n)
            Next();
    }

private:
    struct Flow
    {
        std::uint32_t iid;
        std::uint16_t sequence[2];
    };

    static constexpr unsigned kSegmentedEvery = 5;
    static constexpr unsigned kLostSegmentEvery = 97;
    static constexpr unsigned kLostSequenceEvery = 131;
    static constexpr unsigned kPppEvery = 50;
    static constexpr unsigned kMaxBurst = 16;
    static constexpr std::size_t kMaxData = 1400;

    // A linear congruential generator: the same numbers on every platform.
    std::uint32_t Random()
    {
        mRandom = mRandom * 1664525u + 1013904223u;
        return mRandom >> 8;
    }

    void Next()
    {
        if (mBurstLeft == 0) {
            mFlow = Random() % kFlows;
            mBurstLeft = 1 + Random() % kMaxBurst;
        }
        --mBurstLeft;
        Flow& flow = mFlowTable[mFlow];
        const unsigned direction = Random() % 2;
        const std::uint32_t iid = flow.iid | (direction != 0 ? kDirectionBit : 0);
        if (mCount == kHalfway)
            mFlowTable[kRestartingFlow].sequence[0] = 0;
        std::uint16_t& sequence = flow.sequence[direction];
        if (++mSequences % kLostSequenceEvery == 0)
            ++sequence;
        const bool v6 = (flow.iid >> 16 & 0xFF) == kIfaceV6;
        const Address& phone = v6 ? kPhoneV6 : kPhoneV4;
        const Address& server = v6 ? kServerV6 : kServerV4;
        const Bytes data = Filler(Random() % kMaxData, static_cast<char>('a' + mCount % 26));
        const Bytes packet = direction == 0 ? Tcp(phone, server, 40000, 443, mCount, 1, kTcpAck, data)
                                            : Tcp(server, phone, 443, 40000, 1, mCount, kTcpAck, data);
        unsigned segments = 1;
        int skip = -1;
        if (mCount % kSegmentedEvery == kSegmentedEvery - 1) {
            segments = 2 + Random() % 2;
            if (++mSegmented % kLostSegmentEvery == 0)
                skip = 1;
        }
        mSession.Packet(iid, sequence, packet, segments, skip);
        ++sequence;
        if (++mCount % kPppEvery == 0) {
            const Bytes flag{0x7E};
            mSession.Add(mCount % (2 * kPppEvery) == 0 ? kLogPppLSent : kLogPppLReceived,
                         flag + PppFrame(kPppIp, Echo(kPhoneV4, kServerV4, false, 12, 1, Filler(20, 'p'))));
        }
    }

    static constexpr unsigned kRestartingFlow = 5;
    static constexpr unsigned kHalfway = 2000;

    SessionBuilder& mSession;
    Flow mFlowTable[kFlows] = {
        {0x20010105, {0, 0}}, {0x20010106, {0, 0}}, {0x20010107, {0, 0}}, {0x20020101, {0, 0}},
        {0x20020102, {0, 0}}, {0x20040101, {0, 0}}, {0x20040102, {0, 0}}, {0x20040103, {0, 0}},
    };
    std::uint32_t mRandom = 2026;
    unsigned mFlow = 0;
    unsigned mBurstLeft = 0;
    unsigned mCount = 0;
    unsigned mSequences = 0;
    unsigned mSegmented = 0;
};

// ---------------------------------------------------------------------------
// Hostile traffic: what a damaged modem or a crafted log may hold.

// One frame for each of `flows` flows of interface `iface`, each the last
// possible segment number (32,767) of a packet, without the last flag and
// with one byte: a packet in hand per flow that never completes.
inline void AddLoneLastSegments(SessionBuilder& s, std::uint8_t iface, unsigned flows)
{
    constexpr std::uint16_t kLastSegmentNumber = 0x7FFF;
    for (unsigned n = 0; n < flows; ++n)
        s.Frame(0x20000000u | static_cast<std::uint32_t>(iface) << 16 | n, 0, kLastSegmentNumber, false, {0x45});
}

// `packets` one-frame packets of a flow, each numbered `step` past the one
// before (wrapping at 65,536): step - 1 lost packets before each.
inline void AddSkippingPackets(SessionBuilder& s, std::uint32_t iid, unsigned packets, std::uint16_t step)
{
    std::uint16_t sequence = 0;
    for (unsigned n = 0; n < packets; ++n, sequence = static_cast<std::uint16_t>(sequence + step))
        s.Packet(iid, sequence, Udp(kPhoneV4, kDnsV4, 40000, 40001, Filler(16, 'a')));
}

// The IID of PPP-in-HDLC link `link` of interface `iface`, sent side
// (protocol 2, bit 30 set).
inline std::uint32_t PppLink(std::uint8_t iface, std::uint8_t link)
{
    return 0xC0000200u | static_cast<std::uint32_t>(iface) << 16 | link;
}

// One LCP Configure-Request on the PPP-in-HDLC link, framed as the modem
// logs it (opening flag first), identified by `id`.
inline void AddPppLinkFrame(SessionBuilder& s, std::uint32_t iid, std::uint8_t id)
{
    const Bytes flag{0x7E};
    s.Frame(iid, 0, 0, true, flag + PppFrame(kPppLcp, PppControl(1, id, {0x01, 0x04, 0x05, 0xDC})));
}

// The session as lines of a sample-session text: "5  3  <item in hex>"
// (5 ms after the item before, from the modem).
inline std::vector<std::string> SessionLines(const std::vector<SessionEntry>& entries)
{
    std::vector<std::string> lines;
    for (const SessionEntry& entry : entries) {
        Bytes item = ItemOf(entry);
        lines.push_back("5    3  " + ToHex(item.data(), item.size()));
    }
    return lines;
}

inline std::vector<SessionEntry> EndToEndSession()
{
    SessionBuilder s;
    AddEndToEndSession(s);
    return std::move(s.Entries());
}

} // namespace DplTraffic
