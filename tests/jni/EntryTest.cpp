// The JNI entry points driven through a fake JNIEnv, with a recording
// capture generator in place of the real one.
#include "jni/Entry.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "Pakettor/PCAPMain.h"
#include "Shared/HDLC.h"
#include "Support/FakeJni.h"
#include "Support/ISFReader.h"
#include "Support/LogCapture.h"
#include "Support/SharedBufferBytes.h"
#include "Support/TempDir.h"
#include "jni/ISFStore.h"

namespace {

// PCAP_main below appends its arguments here and returns gPcapResult. Both are globals and keep
// their values from one test to the next, unlike the members of the fixture.
std::vector<std::vector<std::string>> gPcapCalls;
int gPcapResult = 0;

// u32 protocol type, item.
Bytes WithType(u32 type, const Bytes& item)
{
    Bytes out(4 + item.size());
    PutLE32(out.data(), type);
    std::copy(item.begin(), item.end(), out.begin() + 4);
    return out;
}

// u64 FILETIME, u32 protocol type, item.
Bytes WithTime(u64 filetime, u32 type, const Bytes& item)
{
    Bytes out(12 + item.size());
    PutLE64(out.data(), filetime);
    PutLE32(out.data() + 8, type);
    std::copy(item.begin(), item.end(), out.begin() + 12);
    return out;
}

// 2026-01-01 00:00:00 UTC.
constexpr u64 kFiletime2026 = 134116992000000000ULL;

const Bytes kLogPacket = Hex("10 00 10 00 10 00 34 12 01 02 03 04 05 06 07 08 AA BB CC DD");

// Calls the entry points through one fake environment and checks after each test that what they
// obtained was released. A handle from NewStore goes to Open, Write, WriteTS and Close until
// Delete ends it. The fake environment and the log capture are members, so counters, failure
// switches and captured lines start afresh in each test.
class Entry : public ::testing::Test
{
protected:
    void TearDown() override
    {
        EXPECT_EQ(jni.obtained, jni.released) << "every obtained array or string is released";
        // JNI_ABORT gives an array back without copying its elements into the Java array, which is
        // enough where they are only read.
        EXPECT_EQ(jni.releasedWithoutAbort, 0) << "arrays are released with JNI_ABORT";
    }

    jlong NewStore() { return Java_com_vellicor_vlx_tallomar_cISFStore_GetISFStore(env(), nullptr); }
    // Makes a Java string on each call; the entry point obtains and releases its characters, so an
    // Open counts once in jni.obtained.
    jint Open(jlong handle, const std::string& path)
    {
        return Java_com_vellicor_vlx_tallomar_cISFStore_OpenNewFileStore(env(), nullptr, handle, jni.NewString(path));
    }
    jint Write(jlong handle, jbyteArray array)
    {
        return Java_com_vellicor_vlx_tallomar_cISFStore_WriteItem(env(), nullptr, handle, array);
    }
    jint WriteTS(jlong handle, jbyteArray array)
    {
        return Java_com_vellicor_vlx_tallomar_cISFStore_WriteItemWithTS(env(), nullptr, handle, array);
    }
    jint Close(jlong handle) { return Java_com_vellicor_vlx_tallomar_cISFStore_CloseFileStore(env(), nullptr, handle); }
    void Delete(jlong handle) { Java_com_vellicor_vlx_tallomar_cISFStore_DeleteISFStore(env(), nullptr, handle); }
    // Takes a jstring, unlike Open, so that a test can pass null.
    jint Pcap(jstring path) { return Java_com_vellicor_vlx_tallomar_cISFStore_GeneratePCAP(env(), nullptr, path); }
    jbyteArray Encode(jbyteArray array) { return Java_com_vellicor_vlx_tallomar_cVMDLFile_HDLCEncode(env(), nullptr, array); }
    jbyteArray VerInfo(jbyteArray array) { return Java_com_vellicor_vlx_tallomar_cVMDLFile_GetVerInfo(env(), nullptr, array); }

    JNIEnv* env() { return jni.Env(); }

    FakeJni jni;
    LogCapture log;
};

} // namespace

// The recording capture generator the entry point calls in these tests.
int PCAP_main(int argc, char** argv)
{
    // The strings are copied because argv belongs to the caller and need not outlive this call.
    std::vector<std::string> call;
    for (int i = 0; i < argc; ++i)
        call.push_back(argv[i]);
    gPcapCalls.push_back(call);
    return gPcapResult;
}

TEST_F(Entry, StoreRoundTrip)
{
    TempDir dir;
    std::string path = dir.File("round.isf");
    jlong handle = NewStore();
    ASSERT_NE(handle, 0);
    ASSERT_EQ(Open(handle, path), 0);
    EXPECT_EQ(Write(handle, jni.NewArray(WithType(3, kLogPacket))), 0);
    EXPECT_EQ(WriteTS(handle, jni.NewArray(WithTime(kFiletime2026, 4, Hex("4B 12 34 00")))), 0);
    EXPECT_EQ(Close(handle), 0);
    Delete(handle);

    ISFFile file = ParseISF(ReadFileBytes(path));
    ASSERT_EQ(file.error, "");
    ASSERT_EQ(file.items.size(), 3u); // tool version, then the two items
    // The headers are gone from the file: Write takes off the 4 bytes of the type, WriteTS the 12
    // bytes of time stamp and type.
    EXPECT_EQ(file.items[1].bytes, kLogPacket);
    EXPECT_EQ(file.items[2].bytes, Hex("4B 12 34 00"));
    // A FILETIME counts steps of 100 ns, so dividing by 10000 gives milliseconds.
    EXPECT_EQ(file.items[2].timeMs, kFiletime2026 / 10000);
}

TEST_F(Entry, ElementAccessFailing)
{
    jlong handle = NewStore();
    jni.failElements = true;
    // The handle is live, so the 12 comes from the array and cannot be mistaken for the 160 of a
    // dead handle. A null array gives the same answer and the same log text.
    EXPECT_EQ(Write(handle, jni.NewArray(WithType(3, kLogPacket))), 12);
    EXPECT_EQ(WriteTS(handle, jni.NewArray(WithTime(0, 3, kLogPacket))), 12);
    EXPECT_EQ(Write(handle, nullptr), 12);
    // The numbers in these texts are compared too, so the expected strings must change whenever
    // the logged ones do.
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"jni/Entry:116: FATAL error constructing BYTE array",
                                                      "jni/Entry:164: FATAL error constructing BYTE array",
                                                      "jni/Entry:116: FATAL error constructing BYTE array"}));
    EXPECT_EQ(Encode(jni.NewArray(Hex("03 00 00 00 10"))), nullptr);
    EXPECT_EQ(VerInfo(jni.NewArray(Bytes(8))), nullptr);
    Delete(handle);
}

TEST_F(Entry, ArraysShorterThanTheirHeader)
{
    jlong handle = NewStore();
    // Write needs 4 bytes of type and WriteTS 12 bytes of time stamp and type, so 3 and 11 each
    // fall one short.
    EXPECT_EQ(Write(handle, jni.NewArray(Hex("03 00 00"))), 22);
    EXPECT_EQ(WriteTS(handle, jni.NewArray(Bytes(11))), 22);
    EXPECT_EQ(WriteTS(handle, jni.NewArray(Bytes(12))), 22) << "a header and no item";
    // Without a whole header the store refuses the item at its entry; a whole
    // header with nothing behind it gives an empty item, refused further in.
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"jni/ISFStore:478: invalid item written\n",
                                                      "jni/ISFStore:478: invalid item written\n",
                                                      "jni/ISFStore:527: invalid item written\n"}));
    Delete(handle);
}

TEST_F(Entry, DeadHandlesAreRefused)
{
    TempDir dir;
    jlong handle = NewStore();
    Delete(handle);
    // Zero, a handle already deleted and a number that no store was given are treated alike.
    // Opening and writing answer 160, but closing answers 0 and deleting again has no effect, so a
    // caller may repeat either during cleanup.
    for (jlong h : {jlong{0}, handle, jlong{0x1234}}) {
        EXPECT_EQ(Open(h, dir.File("x.isf")), 160);
        EXPECT_EQ(Write(h, jni.NewArray(WithType(3, kLogPacket))), 160);
        EXPECT_EQ(WriteTS(h, jni.NewArray(WithTime(0, 3, kLogPacket))), 160);
        EXPECT_EQ(Close(h), 0);
        Delete(h);
    }
    EXPECT_EQ(Open(NewStore(), dir.File("x.isf")), 0) << "live handles still work";
}

// A new store may take the memory of one deleted before; its handle is
// still new, and the old handle reaches nothing.
TEST_F(Entry, DeletedHandleNeverNamesALaterStore)
{
    TempDir dir;
    std::string path = dir.File("new.isf");
    jlong old = NewStore();
    Delete(old);
    jlong handle = NewStore();
    EXPECT_NE(handle, old);
    ASSERT_EQ(Open(handle, path), 0);

    EXPECT_EQ(Write(old, jni.NewArray(WithType(3, kLogPacket))), 160);
    EXPECT_EQ(WriteTS(old, jni.NewArray(WithTime(kFiletime2026, 3, kLogPacket))), 160);
    EXPECT_EQ(Open(old, dir.File("other.isf")), 160);
    EXPECT_EQ(Close(old), 0);
    Delete(old);

    // The calls on the old handle, its Close and Delete included, must have left this store open
    // and its file untouched; the item count below would show a stray write.
    EXPECT_EQ(Close(handle), 0);
    Delete(handle);
    ISFFile file = ParseISF(ReadFileBytes(path));
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.items.size(), 1u) << "only the tool-version item";
    // The refused Open must not have created its file either.
    EXPECT_EQ(access(dir.File("other.isf").c_str(), F_OK), -1);
}

// A write in progress on another thread holds the store while the store is
// deleted; the file is still finished before the delete returns.
TEST_F(Entry, DeleteFinishesTheFileBeforeItReturns)
{
    TempDir dir;
    std::string path = dir.File("deleted.isf");
    jlong handle = NewStore();
    ASSERT_EQ(Open(handle, path), 0);
    ASSERT_EQ(Write(handle, jni.NewArray(WithType(3, kLogPacket))), 0);

    // The two promises fix the order of the threads. The writer signals measuring from inside its
    // array-length query and waits there; this thread deletes the store, reads the file and only
    // then sets deleted, which lets the writer go on.
    std::promise<void> measuring;
    std::promise<void> deleted;
    std::shared_future<void> deletedDone = deleted.get_future().share();
    // The hook is set before the writer starts and cleared after the join, so it does not change
    // while the other thread may call it. It serves a single length query, since a second
    // set_value on the same promise throws.
    jni.onLength = [&] {
        measuring.set_value();
        deletedDone.wait();
    };
    jbyteArray late = jni.NewArray(WithType(3, Hex("01 02")));
    jint lateResult = -1;
    std::thread writer([&] { lateResult = Write(handle, late); });
    measuring.get_future().wait();

    Delete(handle);
    // The writer is still blocked here, so a whole file at this point shows that Delete finished
    // it, without waiting for the last user of the store to let go.
    ISFFile file = ParseISF(ReadFileBytes(path));
    deleted.set_value();
    writer.join();
    jni.onLength = nullptr;

    ASSERT_EQ(file.error, "");
    // The tool version and the first item; the late one is not in the file.
    EXPECT_EQ(file.items.size(), 2u);
    // The writer had reached the store before it was deleted, so it answers 0 here and not the 160
    // of a handle looked up afterwards.
    EXPECT_EQ(lateResult, 0) << "an item for a closed store is dropped";
    EXPECT_EQ(ReadFileBytes(path), file.raw) << "nothing written after the delete";
}

// Arrays longer than a header and the largest item are refused before any
// byte is copied; GetVerInfo copies its time stamp only.
TEST_F(Entry, ArraysAreMeasuredBeforeTheyAreCopied)
{
    TempDir dir;
    std::string path = dir.File("long.isf");
    jlong handle = NewStore();
    ASSERT_EQ(Open(handle, path), 0);
    const Bytes largest(kMaxItemLength, 0x01);
    const Bytes tooLong(kMaxItemLength + 1, 0x01);
    // Drops anything logged while opening, so that the comparison below sees the refusals alone.
    log.Clear();

    EXPECT_EQ(Write(handle, jni.NewArray(WithType(3, tooLong))), 22);
    EXPECT_EQ(WriteTS(handle, jni.NewArray(WithTime(kFiletime2026, 3, tooLong))), 22);
    EXPECT_EQ(Encode(jni.NewArray(WithType(3, tooLong))), nullptr);
    EXPECT_EQ(jni.copied.load(), 0u);
    EXPECT_EQ(jni.obtained.load(), 1) << "only the path";
    // Two lines for three refused calls: Encode reports an item that is too long only by returning
    // null.
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"jni/ISFStore:478: invalid item written\n",
                                                      "jni/ISFStore:478: invalid item written\n"}));

    EXPECT_NE(VerInfo(jni.NewArray(Bytes(100000, 0x11))), nullptr);
    EXPECT_EQ(jni.copied.load(), 8u);

    EXPECT_EQ(Write(handle, jni.NewArray(WithType(3, largest))), 0);
    EXPECT_EQ(WriteTS(handle, jni.NewArray(WithTime(kFiletime2026, 3, largest))), 0);
    // The count runs on over the calls: 8 bytes from GetVerInfo, then header and item once for
    // each write. Copying an array twice, or a header apart from its item and again with it, would
    // break the sum.
    EXPECT_EQ(jni.copied.load(), 8u + 4 + kMaxItemLength + 12 + kMaxItemLength);
    EXPECT_EQ(Close(handle), 0);
    Delete(handle);
    ISFFile file = ParseISF(ReadFileBytes(path));
    ASSERT_EQ(file.error, "");
    ASSERT_EQ(file.items.size(), 3u);
    EXPECT_EQ(file.items[1].bytes, largest);
    EXPECT_EQ(file.items[2].bytes, largest);
}

TEST_F(Entry, NullOrUnobtainableStrings)
{
    jlong handle = NewStore();
    // A path that is null or cannot be obtained gives 160 even on a live handle, the same answer
    // as for a dead one.
    EXPECT_EQ(Java_com_vellicor_vlx_tallomar_cISFStore_OpenNewFileStore(env(), nullptr, handle, nullptr), 160);
    EXPECT_EQ(Pcap(nullptr), 1);
    jni.failChars = true;
    EXPECT_EQ(Open(handle, "/tmp/x.isf"), 160);
    EXPECT_EQ(Pcap(jni.NewString("/data/log/x.isf")), 1);
    // Pcap answered 1 both times without reaching the generator.
    EXPECT_TRUE(gPcapCalls.empty());
    Delete(handle);
}

TEST_F(Entry, GeneratePCAPArguments)
{
    struct Case { std::string path; std::vector<std::string> argv; };
    // The output directory is the path up to and including its last slash, or empty when there is
    // none. The "./" is put in front before the directory is taken, so "-h" gives "./-h" and "./",
    // and neither argument begins with a dash.
    const Case cases[] = {
        {"/data/log/x.isf", {"Pakettor", "/data/log/x.isf", "/data/log/"}},
        {"x.isf", {"Pakettor", "x.isf", ""}},
        {"/x.dlf", {"Pakettor", "/x.dlf", "/"}},
        // A leading '-' would be taken for an option.
        {"-h", {"Pakettor", "./-h", "./"}},
        {"-v/log.isf", {"Pakettor", "./-v/log.isf", "./-v/"}},
    };
    // A failure of the generator must come back unchanged. A path that cannot be read also gives
    // 1, so the number of recorded calls tells the two apart.
    gPcapResult = 1;
    for (const Case& c : cases) {
        gPcapCalls.clear();
        log.Clear();
        EXPECT_EQ(Pcap(jni.NewString(c.path)), 1);
        ASSERT_EQ(gPcapCalls.size(), 1u);
        EXPECT_EQ(gPcapCalls[0], c.argv);
        EXPECT_EQ(log.Texts(), (std::vector<std::string>{
                                   "jni/Entry:236: Running Pakettor on " + c.argv[1] + " to " + c.argv[2] + "\n",
                                   "jni/Entry:260: Pakettor 1\n"}));
        EXPECT_EQ(log.Lines()[0].tag, "libMistrel");
    }
    gPcapResult = 0;
    EXPECT_EQ(Pcap(jni.NewString("/a/b.isf")), 0);
}

TEST_F(Entry, HDLCEncode)
{
    jbyteArray frame = Encode(jni.NewArray(Hex("03 00 00 00 7E")));
    sSharedBuffer payload(Hex("7E").data(), 1, 3);
    // The expected frame comes from HDLCEncode itself, so the two checks after it pin fixed bytes
    // as well: the payload byte 7E is escaped as 7D 5E (7E xor 20), and an unescaped 7E closes the
    // frame.
    std::unique_ptr<sSharedBuffer> expected(HDLCEncode(&payload, false));
    EXPECT_EQ(FakeJni::BytesOf(frame), BytesOf(expected.get()));
    EXPECT_EQ(ToHex(FakeJni::BytesOf(frame)).substr(0, 5), "7D 5E");
    EXPECT_EQ(FakeJni::BytesOf(frame).back(), 0x7E);

    EXPECT_EQ(Encode(jni.NewArray(Hex("03 00 00"))), nullptr);
    EXPECT_EQ(Encode(jni.NewArray(Hex("03 00 00 00"))), nullptr) << "no payload";
    EXPECT_EQ(Encode(nullptr), nullptr);
    // Each 7E takes two bytes once escaped, so 9000 of them need at least 18000.
    EXPECT_EQ(Encode(jni.NewArray(WithType(3, Bytes(9000, 0x7E)))), nullptr) << "frame over 16640 bytes";
    jni.failNewArray = true;
    EXPECT_EQ(Encode(jni.NewArray(Hex("03 00 00 00 7E"))), nullptr);
}

TEST_F(Entry, GetVerInfo)
{
    // The time stamp takes 8 bytes, so 7 are refused.
    EXPECT_EQ(VerInfo(jni.NewArray(Bytes(7))), nullptr);
    EXPECT_EQ(VerInfo(nullptr), nullptr);

    // Eight bytes of time stamp and one more, EE, which must be ignored.
    Bytes stamp = Hex("11 22 33 44 55 66 77 08 EE");
    Bytes result = FakeJni::BytesOf(VerInfo(jni.NewArray(stamp)));
    // 4 bytes of protocol type, then an item of 165 bytes, which carries the time stamp at its
    // offset 8.
    ASSERT_EQ(result.size(), 169u);
    EXPECT_EQ(Bytes(result.begin(), result.begin() + 12), Hex("03 00 00 00 10 00 A1 00 A1 00 FD 1F"));
    EXPECT_EQ(Bytes(result.begin() + 12, result.begin() + 20), Bytes(stamp.begin(), stamp.begin() + 8));
    std::unique_ptr<sSharedBuffer> item(cISFStore::GenerateToolVersion(GetLE64(stamp.data())));
    Bytes built = BytesOf(item.get());
    // Without the type, both buffers start at the item and the offsets below mean the same byte in
    // each.
    Bytes returned(result.begin() + 4, result.end());
    // The wall-clock fields (offsets 85-94) tell when each item was built.
    std::fill(built.begin() + 85, built.begin() + 95, 0);
    // The end of the range is exclusive, so this clears the ten bytes 85 to 94, as above.
    std::fill(returned.begin() + 85, returned.begin() + 95, 0);
    EXPECT_EQ(returned, built);

    jni.failNewArray = true;
    EXPECT_EQ(VerInfo(jni.NewArray(stamp)), nullptr);
}

TEST_F(Entry, NoExceptionReachesJava)
{
    jlong handle = NewStore();
    // A C++ exception must not unwind into the JVM, so each entry point has to turn it into its
    // own kind of failure: 9 from the writes, null from the two that return arrays. The log keeps
    // the name of the call and the text of the exception.
    jni.throwOnLength = true;
    EXPECT_EQ(Write(handle, jni.NewArray(WithType(3, kLogPacket))), 9);
    EXPECT_EQ(WriteTS(handle, jni.NewArray(WithTime(0, 3, kLogPacket))), 9);
    EXPECT_EQ(Encode(jni.NewArray(Hex("03 00 00 00 7E"))), nullptr);
    EXPECT_EQ(VerInfo(jni.NewArray(Bytes(8))), nullptr);
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{
                               "jni/Entry:302: WriteItem failed: array length exploded\n",
                               "jni/Entry:303: WriteItemWithTS failed: array length exploded\n",
                               "jni/Entry:307: HDLCEncode failed: array length exploded\n",
                               "jni/Entry:308: GetVerInfo failed: array length exploded\n"}));
    Delete(handle);
}
