// Logs of DPL traffic for the converter's tests: DLF files built record by
// record (a DLF file is its records back to back: u16 length with the
// 12-byte header, u16 log code, u64 DIAG time stamp, payload), the payloads
// of the DPL records, and IPv4 UDP packets with correct checksums.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Support/Bytes.h"
#include "Support/LogRecords.h"

// Little-endian fields as byte strings.
inline std::string Le16(std::uint16_t value)
{
    std::string out;
    AppendLE(out, value, 2);
    return out;
}

inline std::string Le32(std::uint32_t value)
{
    std::string out;
    AppendLE(out, value, 4);
    return out;
}

// A DIAG time stamp: 1.25 ms units since 1980-01-06 in bits 16-63.
inline std::uint64_t DiagTime(std::uint64_t units)
{
    return units << 16;
}

// Log codes of the records.
constexpr std::uint16_t kCodeDiagRequest = 0x0FEA;
constexpr std::uint16_t kCodeDplFrame = 0x11EB;
constexpr std::uint16_t kCodeQosRequested = 0x132B;
constexpr std::uint16_t kCodeQosState = 0x132D;
constexpr std::uint16_t kCodeIfaceDesc = 0x189E;
constexpr std::uint16_t kCodeDiagResponse = 0x1FF0;

struct DlfRecord
{
    std::uint16_t code;
    std::string payload;
    std::uint64_t timeStamp = 0;
};

// The bytes of a DLF file holding the records.
inline std::string DlfBytes(const std::vector<DlfRecord>& records)
{
    std::string out;
    for (const DlfRecord& record : records) {
        const Bytes payload(record.payload.begin(), record.payload.end());
        const Bytes bytes = LogRecord(record.code, record.timeStamp, payload);
        out.append(bytes.begin(), bytes.end());
    }
    return out;
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Payloads of the DPL records.
inline std::string DplFrame(std::uint32_t iid, std::uint16_t sequence, std::uint16_t segment, bool last,
                            const std::string& bytes)
{
    return Le32(iid) + Le16(sequence) + Le16(static_cast<std::uint16_t>(segment | (last ? 0x8000 : 0))) + bytes;
}

// A subsystem command of subsystem 0x2A: 4B 2A, the command, the rest.
inline std::string DplCommand(std::uint16_t command, const std::string& rest)
{
    return std::string("\x4B\x2A", 2) + Le16(command) + rest;
}

// Entries of {u32 IID, u32 value} after an interface id and their count.
inline std::string DplEntries(std::uint8_t interfaceId, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries)
{
    std::string out{static_cast<char>(interfaceId), static_cast<char>(entries.size())};
    for (const auto& entry : entries)
        out += Le32(entry.first) + Le32(entry.second);
    return out;
}

inline std::string IfaceDesc(std::uint8_t interfaceId, const std::string& text)
{
    return Le32(static_cast<std::uint32_t>(interfaceId) << 16) + text;
}

// The Internet checksum of the bytes, with `sum` added.
inline std::uint16_t InternetChecksum(const std::string& bytes, std::uint32_t sum = 0)
{
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        std::uint32_t word = static_cast<unsigned char>(bytes[i]) << 8;
        if (i + 1 < bytes.size())
            word |= static_cast<unsigned char>(bytes[i + 1]);
        sum += word;
    }
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

// An IPv4 UDP datagram from 10.0.0.1 to 10.0.0.2 with both checksums set.
inline std::string Udp4Packet(std::uint16_t sourcePort, std::uint16_t destinationPort, const std::string& data,
                              std::uint16_t identification = 1)
{
    const std::size_t udpLength = 8 + data.size();
    std::string ip(20, '\0');
    ip[0] = 0x45;
    PutBE(ip, 2, static_cast<std::uint16_t>(20 + udpLength), 2);
    PutBE(ip, 4, identification, 2);
    ip[8] = 64;
    ip[9] = 17;
    const std::string addresses("\x0A\x00\x00\x01\x0A\x00\x00\x02", 8);
    ip.replace(12, 8, addresses);
    PutBE(ip, 10, InternetChecksum(ip), 2);

    std::string udp(8, '\0');
    PutBE(udp, 0, sourcePort, 2);
    PutBE(udp, 2, destinationPort, 2);
    PutBE(udp, 4, static_cast<std::uint16_t>(udpLength), 2);
    udp += data;
    std::string pseudo = addresses + std::string("\x00\x11", 2);
    pseudo += static_cast<char>(udpLength >> 8);
    pseudo += static_cast<char>(udpLength);
    std::uint16_t check = InternetChecksum(pseudo + udp);
    PutBE(udp, 6, check == 0 ? 0xFFFF : check, 2);
    return ip + udp;
}
