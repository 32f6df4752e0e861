// The library's only entrance: the JNI functions of the Java classes
// com.vellicor.vlx.tallomar.cISFStore and com.vellicor.vlx.tallomar.cVMDLFile.
//
// Byte arrays from Java (little-endian):
//
//   WriteItem        u32 protocol type | item bytes
//   WriteItemWithTS  u64 FILETIME | u32 protocol type | item bytes
//   HDLCEncode       u32 protocol type | payload
//   GetVerInfo       u64 DIAG time stamp | ignored
//     result         u32 3 | 165-byte tool-version item
//
// A store handle is a number from a process-wide counter that never
// repeats, not an address: a handle that was deleted names no store ever
// again, even when a new store takes the old one's memory. Handles are
// looked up in the set of live stores before use, and a call holds its own
// reference to the store, so a handle that was deleted, never returned or
// deleted by another thread meanwhile is never dereferenced. No C++
// exception crosses into Java.
//
// An array is measured before its elements are taken: one longer than a
// header and the largest item is refused without being copied.
#include "jni/Entry.h"

#include <atomic>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Shared/ByteOrder.h"
#include "Shared/HDLC.h"
#include "Shared/Log.h"
#include "jni/ISFStore.h"
#include "Pakettor/PCAPMain.h"

namespace {

constexpr const char* kSource = "jni/Entry";

// Line numbers the log lines of this file name, as the app's log has them.
// Fixed values of the output: frozen, never to be updated to this source's
// own lines.
constexpr int kLineWriteItemArray = 116;       // WriteItem: no array elements
constexpr int kLineWriteItemWithTSArray = 164; // WriteItemWithTS: no array elements
constexpr int kLineRunningPakettor = 236;      // GeneratePCAP: before the generator runs
constexpr int kLinePakettorResult = 260;       // GeneratePCAP: the generator's result
// An exception caught in an entry point, one line per entry point.
constexpr int kLineGetISFStoreFailed = 300;
constexpr int kLineOpenNewFileStoreFailed = 301;
constexpr int kLineWriteItemFailed = 302;
constexpr int kLineWriteItemWithTSFailed = 303;
constexpr int kLineCloseFileStoreFailed = 304;
constexpr int kLineDeleteISFStoreFailed = 305;
constexpr int kLineGeneratePCAPFailed = 306;
constexpr int kLineHDLCEncodeFailed = 307;
constexpr int kLineGetVerInfoFailed = 308;

// JNI_ABORT: the Java array is never written back.
constexpr jint kReleaseAbort = JNI_ABORT;

constexpr u32 kItemHeader = 4;                 // u32 protocol type
constexpr u32 kItemWithTimeHeader = 8 + 4;     // u64 FILETIME, u32 protocol type
constexpr u32 kVerInfoArgument = 8;            // u64 DIAG time stamp
constexpr u32 kToolVersionLength = 165;

// Codes for calls that fail before they reach the store.
constexpr jint kJavaArrayError = 12;

// ---------------------------------------------------------------------------
// Live stores

class cStoreRegistry
{
public:
    jlong Add(std::shared_ptr<cISFStore> store)
    {
        // 0 stands for no store; 2^63 stores would take centuries to make.
        jlong handle = mNextHandle.fetch_add(1, std::memory_order_relaxed);
        std::lock_guard<std::mutex> lock(mMutex);
        mStores[handle] = std::move(store);
        return handle;
    }

    // The store a handle names, or null for 0 and for handles of no live store.
    std::shared_ptr<cISFStore> Find(jlong handle)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        auto it = mStores.find(handle);
        return it == mStores.end() ? nullptr : it->second;
    }

    // Takes the store out of the set; it is destroyed when the last call using it ends.
    std::shared_ptr<cISFStore> Remove(jlong handle)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        auto it = mStores.find(handle);
        if (it == mStores.end())
            return nullptr;
        std::shared_ptr<cISFStore> store = std::move(it->second);
        mStores.erase(it);
        return store;
    }

private:
    std::atomic<jlong> mNextHandle{1};
    std::mutex mMutex;
    std::map<jlong, std::shared_ptr<cISFStore>> mStores;
};

cStoreRegistry& Stores()
{
    static cStoreRegistry registry;
    return registry;
}

// The capture generator keeps process-wide state: one run at a time.
std::mutex gCaptureMutex;

// ---------------------------------------------------------------------------
// Scoped access to Java arguments; each releases what it obtained.

class cByteElements
{
public:
    // Takes the elements of an array of at most maxLength bytes; a longer
    // one is not copied and reports TooLong.
    cByteElements(JNIEnv* env, jbyteArray array, u32 maxLength)
        : mEnv(env), mArray(array), mBytes(nullptr), mLength(0), mTooLong(false)
    {
        if (array == nullptr)
            return;
        jsize length = env->GetArrayLength(array);
        if (length > 0 && static_cast<u32>(length) > maxLength) {
            mTooLong = true;
            return;
        }
        jbyte* bytes = env->GetByteArrayElements(array, nullptr);
        if (bytes == nullptr || length < 0) {
            if (bytes != nullptr)
                env->ReleaseByteArrayElements(array, bytes, kReleaseAbort);
            return;
        }
        mBytes = bytes;
        mLength = static_cast<u32>(length);
    }

    ~cByteElements()
    {
        if (mBytes != nullptr)
            mEnv->ReleaseByteArrayElements(mArray, mBytes, kReleaseAbort);
    }

    cByteElements(const cByteElements&) = delete;
    cByteElements& operator=(const cByteElements&) = delete;

    bool Ok() const { return mBytes != nullptr; }
    bool TooLong() const { return mTooLong; }
    u8* Data() const { return reinterpret_cast<u8*>(mBytes); }
    u32 Length() const { return mLength; }

private:
    JNIEnv* mEnv;
    jbyteArray mArray;
    jbyte* mBytes;
    u32 mLength;
    bool mTooLong;
};

// The modified-UTF-8 text of a Java string; false for null or unobtainable text.
bool GetString(JNIEnv* env, jstring string, std::string& text)
{
    if (string == nullptr)
        return false;
    const char* chars = env->GetStringUTFChars(string, nullptr);
    if (chars == nullptr)
        return false;
    text = chars;
    env->ReleaseStringUTFChars(string, chars);
    return true;
}

// A new Java array holding length bytes, or null.
jbyteArray NewJavaArray(JNIEnv* env, const u8* data, u32 length)
{
    jbyteArray array = env->NewByteArray(static_cast<jsize>(length));
    if (array == nullptr)
        return nullptr;
    env->SetByteArrayRegion(array, 0, static_cast<jsize>(length), reinterpret_cast<const jbyte*>(data));
    return array;
}

void LogException(int line, const char* entry)
{
    try {
        throw;
    } catch (const std::exception& e) {
        LogPrint(kLogInfo, kTagMistrel, "%s:%d: %s failed: %s\n", kSource, line, entry, e.what());
    } catch (...) {
        LogPrint(kLogInfo, kTagMistrel, "%s:%d: %s failed: unknown exception\n", kSource, line, entry);
    }
}

// WriteItem and WriteItemWithTS: header is 4 or 12 bytes.
jint WriteJavaItem(JNIEnv* env, jlong handle, jbyteArray array, bool withTime, int fatalLine)
{
    std::shared_ptr<cISFStore> store = Stores().Find(handle);
    if (!store)
        return static_cast<jint>(kISFBadArgument);

    // The array elements. An array too long for its header and the
    // largest item is an invalid item, refused as a short one is below.
    u32 header = withTime ? kItemWithTimeHeader : kItemHeader;
    cByteElements bytes(env, array, header + kMaxItemLength);
    if (bytes.TooLong())
        return static_cast<jint>(store->WriteItem(static_cast<eProtocolType>(0), 0, nullptr, 0));
    if (!bytes.Ok()) {
        LogPrint(kLogInfo, kTagMistrel, "%s:%d: FATAL error constructing BYTE array", kSource, fatalLine);
        return kJavaArrayError;
    }

    // Split the header from the item. An array too short for its header
    // is an invalid item: the store logs and refuses it.
    if (bytes.Length() < header)
        return static_cast<jint>(store->WriteItem(static_cast<eProtocolType>(0), 0, nullptr, 0));

    const u8* data = bytes.Data();
    FILETIME time = withTime ? GetLE64(data) : GetCurrentFiletime();
    u32 type = GetLE32(data + header - kItemHeader);

    return static_cast<jint>(
        store->WriteItem(static_cast<eProtocolType>(type), bytes.Length() - header, data + header, time));
}

} // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_com_vellicor_vlx_tallomar_cISFStore_GetISFStore(JNIEnv*, jobject)
{
    try {
        return Stores().Add(std::make_shared<cISFStore>());
    } catch (...) {
        LogException(kLineGetISFStoreFailed, "GetISFStore");
        return 0;
    }
}

JNIEXPORT jint JNICALL Java_com_vellicor_vlx_tallomar_cISFStore_OpenNewFileStore(JNIEnv* env, jobject, jlong handle,
                                                                                jstring path)
{
    try {
        std::shared_ptr<cISFStore> store = Stores().Find(handle);
        std::string text;
        if (!store || !GetString(env, path, text))
            return static_cast<jint>(kISFBadArgument);
        return static_cast<jint>(store->OpenNewFileStore(text));
    } catch (...) {
        LogException(kLineOpenNewFileStoreFailed, "OpenNewFileStore");
        return static_cast<jint>(kISFFileError);
    }
}

JNIEXPORT jint JNICALL Java_com_vellicor_vlx_tallomar_cISFStore_WriteItem(JNIEnv* env, jobject, jlong handle,
                                                                         jbyteArray array)
{
    try {
        return WriteJavaItem(env, handle, array, false, kLineWriteItemArray);
    } catch (...) {
        LogException(kLineWriteItemFailed, "WriteItem");
        return static_cast<jint>(kISFFileError);
    }
}

JNIEXPORT jint JNICALL Java_com_vellicor_vlx_tallomar_cISFStore_WriteItemWithTS(JNIEnv* env, jobject, jlong handle,
                                                                               jbyteArray array)
{
    try {
        return WriteJavaItem(env, handle, array, true, kLineWriteItemWithTSArray);
    } catch (...) {
        LogException(kLineWriteItemWithTSFailed, "WriteItemWithTS");
        return static_cast<jint>(kISFFileError);
    }
}

JNIEXPORT jint JNICALL Java_com_vellicor_vlx_tallomar_cISFStore_CloseFileStore(JNIEnv*, jobject, jlong handle)
{
    try {
        std::shared_ptr<cISFStore> store = Stores().Find(handle);
        if (!store)
            return 0;
        return static_cast<jint>(store->CloseFileStore());
    } catch (...) {
        LogException(kLineCloseFileStoreFailed, "CloseFileStore");
        return static_cast<jint>(kISFFileError);
    }
}

JNIEXPORT void JNICALL Java_com_vellicor_vlx_tallomar_cISFStore_DeleteISFStore(JNIEnv*, jobject, jlong handle)
{
    try {
        // Out of the set first, so no new call finds it; then its file is
        // finished under its lock, after any write in progress, so the file
        // is whole when this returns. The store itself dies here, or when
        // a call still using it ends.
        if (std::shared_ptr<cISFStore> store = Stores().Remove(handle))
            store->CloseFileStore();
    } catch (...) {
        LogException(kLineDeleteISFStoreFailed, "DeleteISFStore");
    }
}

JNIEXPORT jint JNICALL Java_com_vellicor_vlx_tallomar_cISFStore_GeneratePCAP(JNIEnv* env, jobject, jstring path)
{
    try {
        std::string input;
        if (!GetString(env, path, input))
            return 1;
        // A leading '-' would be read as an option ("-h" ends the process).
        if (!input.empty() && input[0] == '-')
            input = "./" + input;

        // The output directory: up to and including the last '/'.
        size_t slash = input.rfind('/');
        std::string directory = slash == std::string::npos ? std::string() : input.substr(0, slash + 1);

        LogPrint(kLogInfo, kTagMistrel, "%s:%d: Running Pakettor on %s to %s\n", kSource, kLineRunningPakettor,
                 input.c_str(),
                 directory.c_str());

        // The argument vector is only read by the generator.
        std::string program = "Pakettor";
        char* argv[] = {program.data(), input.data(), directory.data(), nullptr};
        int result;
        {
            std::lock_guard<std::mutex> lock(gCaptureMutex);
            result = PCAP_main(3, argv);
        }

        LogPrint(kLogInfo, kTagMistrel, "%s:%d: Pakettor %d\n", kSource, kLinePakettorResult, result);
        return result;
    } catch (...) {
        LogException(kLineGeneratePCAPFailed, "GeneratePCAP");
        return 1;
    }
}

JNIEXPORT jbyteArray JNICALL Java_com_vellicor_vlx_tallomar_cVMDLFile_HDLCEncode(JNIEnv* env, jobject,
                                                                                jbyteArray array)
{
    try {
        // A payload longer than the largest buffer cannot be framed.
        cByteElements bytes(env, array, kItemHeader + kMaxItemLength);
        if (!bytes.Ok() || bytes.Length() < kItemHeader)
            return nullptr;

        // The payload behind the protocol type, framed.
        sSharedBuffer payload(bytes.Data() + kItemHeader, bytes.Length() - kItemHeader, GetLE32(bytes.Data()));
        std::unique_ptr<sSharedBuffer> frame(HDLCEncode(&payload, false));

        // A frame too long for a buffer comes back without data.
        if (!frame || !frame->HasData())
            return nullptr;
        return NewJavaArray(env, frame->data, frame->length);
    } catch (...) {
        LogException(kLineHDLCEncodeFailed, "HDLCEncode");
        return nullptr;
    }
}

JNIEXPORT jbyteArray JNICALL Java_com_vellicor_vlx_tallomar_cVMDLFile_GetVerInfo(JNIEnv* env, jobject,
                                                                                jbyteArray array)
{
    try {
        // Only the time stamp is copied, whatever follows it.
        if (array == nullptr || env->GetArrayLength(array) < static_cast<jsize>(kVerInfoArgument))
            return nullptr;
        u8 argument[kVerInfoArgument];
        env->GetByteArrayRegion(array, 0, kVerInfoArgument, reinterpret_cast<jbyte*>(argument));
        if (env->ExceptionCheck())
            return nullptr;
        u64 stamp = GetLE64(argument);

        // The tool-version item for that time stamp.
        std::unique_ptr<sSharedBuffer> item(cISFStore::GenerateToolVersion(stamp));
        if (!item || item->length != kToolVersionLength)
            return nullptr;

        // Protocol type 3, then the item: the layout WriteItem takes.
        u8 result[kItemHeader + kToolVersionLength];
        PutLE32(result, kProtocolFromTarget);
        memcpy(result + kItemHeader, item->data, kToolVersionLength);
        return NewJavaArray(env, result, sizeof result);
    } catch (...) {
        LogException(kLineGetVerInfoFailed, "GetVerInfo");
        return nullptr;
    }
}

} // extern "C"
