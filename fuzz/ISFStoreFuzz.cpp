// The item store fed arbitrary items from Java, through the WriteItem and
// WriteItemWithTS entry points (a fake JNIEnv hands over the arrays), into
// a temporary file that is then read back whole by the independent test
// reader: the file must be well-formed and hold every item the store
// accepted, in order, with its bytes.
//
// Input: records of one control byte, a u16 length and that many bytes.
// Control bit 0: WriteItemWithTS instead of WriteItem. Bit 1 clear: the
// bytes are the whole Java array; set: the array header (a time stamp for
// WriteItemWithTS and the protocol type 3, 4, 514 or 1, by bits 2-3) is
// built here in front of the bytes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "QuietLog.h"
#include "Shared/ByteOrder.h"
#include "Support/FakeJni.h"
#include "Support/ISFReader.h"
#include "jni/Entry.h"
#include "jni/ISFStore.h"

namespace {

// 2026-01-01 00:00:00 UTC.
constexpr u64 kFiletime2026 = 134116992000000000ULL;
constexpr u32 kBuiltTypes[] = {kProtocolFromTarget, kProtocolToTarget, PROTOCOL_TO_TARGET_KIND_7, 1};

Bytes JavaArray(std::uint8_t control, const Bytes& bytes, bool withTime)
{
    if ((control & 2) == 0)
        return bytes;
    Bytes array(withTime ? 12 : 4);
    if (withTime)
        PutLE64(array.data(), kFiletime2026 + control * 10000ULL);
    PutLE32(array.data() + array.size() - 4, kBuiltTypes[(control >> 2) & 3]);
    array.insert(array.end(), bytes.begin(), bytes.end());
    return array;
}

// The whole file in one read (the reader's stream iterator is slow under
// the fuzzer's instrumentation).
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::QuietLog();
    static fuzz::WorkDir dir;
    FUZZ_CHECK(!dir.Path().empty());
    const std::string path = dir.Path() + "/store.isf";

    FakeJni jni;
    JNIEnv* env = jni.Env();
    jlong store = Java_com_vellicor_vlx_tallomar_cISFStore_GetISFStore(env, nullptr);
    FUZZ_CHECK(store != 0);
    FUZZ_CHECK(Java_com_vellicor_vlx_tallomar_cISFStore_OpenNewFileStore(env, nullptr, store, jni.NewString(path)) ==
               static_cast<jint>(kISFOk));

    std::vector<Bytes> accepted;
    fuzz::Input in(data, size);
    while (!in.empty()) {
        std::uint8_t control = in.byte();
        bool withTime = (control & 1) != 0;
        Bytes bytes = in.bytes(in.u16());
        Bytes array = JavaArray(control, bytes, withTime);
        jbyteArray javaArray = jni.NewArray(array);
        jint result = withTime ? Java_com_vellicor_vlx_tallomar_cISFStore_WriteItemWithTS(env, nullptr, store, javaArray)
                               : Java_com_vellicor_vlx_tallomar_cISFStore_WriteItem(env, nullptr, store, javaArray);
        FUZZ_CHECK(result == static_cast<jint>(kISFOk) || result == static_cast<jint>(kISFInvalidItem) ||
                   result == static_cast<jint>(kISFBadArgument));
        std::size_t header = withTime ? 12 : 4;
        if (result == static_cast<jint>(kISFOk))
            accepted.emplace_back(array.begin() + static_cast<long>(header), array.end());
    }
    FUZZ_CHECK(Java_com_vellicor_vlx_tallomar_cISFStore_CloseFileStore(env, nullptr, store) ==
               static_cast<jint>(kISFOk));
    Java_com_vellicor_vlx_tallomar_cISFStore_DeleteISFStore(env, nullptr, store);
    FUZZ_CHECK(jni.obtained == jni.released);

    ISFFile file = ParseISF(fuzz::FileBytes(path));
    if (!file.error.empty())
        std::fprintf(stderr, "ISF reader: %s\n", file.error.c_str());
    FUZZ_CHECK(file.error.empty());
    FUZZ_CHECK(file.items.size() == file.count);
    // The accepted items, in order, among the stored ones (the store adds
    // its tool-version item, completed WCDMA blocks, unwrapped debug-buffer
    // items and the held responses).
    std::size_t next = 0;
    for (const ISFItem& item : file.items)
        if (next < accepted.size() && item.bytes == accepted[next])
            ++next;
    FUZZ_CHECK(next == accepted.size());
    return 0;
}
