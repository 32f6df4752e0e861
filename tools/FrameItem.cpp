// frame-item: HDLC-frames one DIAG item read as hex text and prints the
// frame, then decodes it again to show that the payload comes back.
//
//   frame-item FILE     (lines starting with '#' are comments)
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Shared/HDLC.h"

namespace {

// Returns false only when the file cannot be opened. A file of comments alone gives true and no
// bytes, so the caller tests for empty as well.
bool ReadHex(const char* path, std::vector<u8>& bytes)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string word;
        // Each word separated by white space is one byte, so "0A 1f" appends 10 and 31.
        while (words >> word)
            bytes.push_back(static_cast<u8>(std::stoul(word, nullptr, 16)));
    }
    return true;
}

void Print(const char* title, const sSharedBuffer& buffer)
{
    printf("%s (%u bytes, protocol type %u):\n", title, buffer.length, buffer.protocolType);
    // A row ends after 16 bytes or at the last byte: 18 bytes print as rows of 16 and 2, and
    // exactly 16 print one line end, not two.
    for (u32 i = 0; i < buffer.length; ++i)
        printf("%02X%s", buffer.data[i], (i % 16 == 15 || i + 1 == buffer.length) ? "\n" : " ");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: frame-item FILE\n");
        return 2;
    }
    std::vector<u8> bytes;
    if (!ReadHex(argv[1], bytes) || bytes.empty()) {
        fprintf(stderr, "frame-item: cannot read %s\n", argv[1]);
        return 1;
    }

    sSharedBuffer item(bytes.data(), static_cast<u32>(bytes.size()), kProtocolFromTarget);
    // The unique_ptr takes over the returned buffer and frees it on every return below.
    std::unique_ptr<sSharedBuffer> frame(HDLCEncode(&item, true));
    if (!frame || !frame->HasData()) {
        fprintf(stderr, "frame-item: the item cannot be framed\n");
        return 1;
    }
    Print("item", item);
    Print("frame", *frame);

    u32 consumed = 0;
    std::unique_ptr<sSharedBuffer> decoded(HDLCDecode(frame.get(), &consumed));
    // The lengths are compared first because std::equal reads item.length bytes from the decoded
    // data, which a shorter result would not have. A null result counts as a mismatch and gives
    // exit status 1.
    bool same = decoded && decoded->length == item.length &&
                std::equal(item.data, item.data + item.length, decoded->data);
    printf("decoded %u frame bytes: %s\n", consumed, same ? "payload matches" : "MISMATCH");
    return same ? 0 : 1;
}
