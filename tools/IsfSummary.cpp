// isf-summary: prints what an ISF item-store file holds, as read back by the
// independent reader the tests use: its blocks, its items by kind, the
// tool-version item, and every item with its time.
//
//   isf-summary FILE.isf
//
// Exit status: 0 for a whole file, 1 for one that cannot be read or is not
// a whole ISF file (the reason on standard error as "isf-summary: FILE:
// reason"), 2 for a wrong command line.
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <string>

#include "FrontEnd.h"
#include "Support/ISFReader.h"

namespace {

constexpr char kProgram[] = "isf-summary";
constexpr char kUsage[] = "Usage: isf-summary FILE.isf\n"
                          "Print what an ISF item-store file holds: its index blocks, its items by\n"
                          "kind, the tool-version item, and every item with its time (UTC).\n"
                          "\n"
                          "Exit status: 0 for a whole ISF file, 1 for a file that cannot be read or\n"
                          "is not a whole ISF file, 2 for a wrong command line.\n";
constexpr int kStatusUsage = 2;

const char* KindName(unsigned kind)
{
    switch (kind) {
    case 0: return "short log packet";
    case 1: return "other";
    case 2: return "request";
    case 4: return "event";
    case 5: return "log packet";
    case 6: return "message";
    case 7: return "protocol 514";
    case 8: return "listed log packet";
    case 9: return "subsystem response";
    case 10: return "subsystem request";
    default: return "?";
    }
}

// A zero-terminated text field of the tool-version item.
std::string Field(const Bytes& item, size_t at, size_t size)
{
    std::string text;
    for (size_t i = at; i < at + size && i < item.size() && item[i] != 0; ++i)
        text += static_cast<char>(item[i]);
    return text;
}

// Milliseconds since 1601 as a UTC date and time.
std::string Time(std::uint64_t ms)
{
    constexpr std::uint64_t kUnixEpochMs = 11644473600000ULL;
    if (ms < kUnixEpochMs)
        return std::to_string(ms) + " ms";
    time_t seconds = static_cast<time_t>((ms - kUnixEpochMs) / 1000);
    struct tm t;
    gmtime_r(&seconds, &t);
    char text[40];
    snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03u", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
             t.tm_hour, t.tm_min, t.tm_sec, static_cast<unsigned>(ms % 1000));
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        fputs(kUsage, stdout);
        return FinishOutput(kProgram, 0);
    }
    if (argc != 2) {
        fprintf(stderr, "%s", kUsage);
        return kStatusUsage;
    }
    const std::string problem = ReadableFileProblem(argv[1]);
    if (!problem.empty()) {
        Complain(kProgram, argv[1], problem);
        return 1;
    }
    ISFFile file;
    try {
        file = ReadISF(argv[1]);
    } catch (const std::exception& e) {
        // A read that fails halfway, or a file too large for memory.
        Complain(kProgram, argv[1], e.what());
        return 1;
    }
    if (!file.error.empty()) {
        Complain(kProgram, argv[1], "not a whole ISF file: " + file.error);
        return 1;
    }

    printf("%s: %zu bytes, %u items in %zu index block(s)\n", argv[1], file.raw.size(), file.count,
           file.blocks.size());
    for (const ISFBlock& block : file.blocks)
        printf("  block at %llu, base time %s\n", static_cast<unsigned long long>(block.offset),
               Time(block.baseTime).c_str());

    std::map<unsigned, unsigned> kinds;
    for (const ISFItem& item : file.items)
        ++kinds[item.kind];
    printf("items by kind:\n");
    for (const auto& [kind, count] : kinds)
        printf("  %2u %-20s %u\n", kind, KindName(kind), count);

    if (!file.items.empty() && file.items[0].bytes.size() == 165) {
        const Bytes& tool = file.items[0].bytes;
        printf("tool-version item: %s %u.%02u.%s, built %s\n", Field(tool, 27, 40).c_str(), tool[16] | tool[17] << 8,
               tool[18] | tool[19] << 8, Field(tool, 20, 7).c_str(), Field(tool, 67, 18).c_str());
    }

    printf("items:\n");
    for (size_t i = 0; i < file.items.size(); ++i) {
        const ISFItem& item = file.items[i];
        std::string head = ToHex(item.bytes.data(), std::min<size_t>(item.bytes.size(), 8));
        printf("  %3zu %s kind %2u %4zu bytes%s  %s%s\n", i, Time(item.timeMs).c_str(), item.kind,
               item.bytes.size(), item.hasAux ? (" aux " + std::to_string(item.aux)).c_str() : "", head.c_str(),
               item.bytes.size() > 8 ? " ..." : "");
    }
    return FinishOutput(kProgram, 0);
}
