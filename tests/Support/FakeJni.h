// A JNIEnv whose function table is ours, for the paths a JVM cannot produce
// on demand: element access and array creation failing, exceptions thrown
// from inside a JNI call. Arrays and strings are plain C++ objects behind
// the JNI handle types. Every obtain and release is counted so tests can
// see that each entry point releases what it took, with JNI_ABORT, and how
// many array bytes it copied. The counters may be touched from several
// threads; arrays and strings are made before the threads start.
#pragma once

#include <jni.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Support/Bytes.h"

class FakeJni
{
public:
    struct Array
    {
        Bytes bytes;
    };
    struct String
    {
        std::string text;
    };

    // Switches that make the next calls fail.
    bool failElements = false;
    bool failNewArray = false;
    bool failChars = false;
    bool throwOnLength = false;

    // Runs inside each GetArrayLength, on the calling thread.
    std::function<void()> onLength;

    std::atomic<int> obtained{0};
    std::atomic<int> released{0};
    std::atomic<int> releasedWithoutAbort{0};
    // Array bytes handed out by GetByteArrayElements and GetByteArrayRegion.
    std::atomic<size_t> copied{0};

    FakeJni()
    {
        memset(&mTable, 0, sizeof mTable);
        mTable.GetArrayLength = &GetArrayLength;
        mTable.GetByteArrayElements = &GetByteArrayElements;
        mTable.ReleaseByteArrayElements = &ReleaseByteArrayElements;
        mTable.NewByteArray = &NewByteArray;
        mTable.SetByteArrayRegion = &SetByteArrayRegion;
        mTable.GetByteArrayRegion = &GetByteArrayRegion;
        mTable.ExceptionCheck = &ExceptionCheck;
        mTable.GetStringUTFChars = &GetStringUTFChars;
        mTable.ReleaseStringUTFChars = &ReleaseStringUTFChars;
        mEnv.functions = &mTable;
        Current() = this;
    }
    ~FakeJni() { Current() = nullptr; }

    FakeJni(const FakeJni&) = delete;
    FakeJni& operator=(const FakeJni&) = delete;

    JNIEnv* Env() { return &mEnv; }

    jbyteArray NewArray(const Bytes& bytes)
    {
        mArrays.push_back(std::make_unique<Array>(Array{bytes}));
        return reinterpret_cast<jbyteArray>(mArrays.back().get());
    }

    jstring NewString(const std::string& text)
    {
        mStrings.push_back(std::make_unique<String>(String{text}));
        return reinterpret_cast<jstring>(mStrings.back().get());
    }

    static Bytes BytesOf(jbyteArray array)
    {
        return array == nullptr ? Bytes{} : reinterpret_cast<Array*>(array)->bytes;
    }

private:
    static FakeJni*& Current()
    {
        static FakeJni* current = nullptr;
        return current;
    }

    static jsize JNICALL GetArrayLength(JNIEnv*, jarray array)
    {
        if (Current()->throwOnLength)
            throw std::runtime_error("array length exploded");
        if (Current()->onLength)
            Current()->onLength();
        return static_cast<jsize>(reinterpret_cast<Array*>(array)->bytes.size());
    }

    static jbyte* JNICALL GetByteArrayElements(JNIEnv*, jbyteArray array, jboolean* isCopy)
    {
        if (Current()->failElements)
            return nullptr;
        ++Current()->obtained;
        if (isCopy)
            *isCopy = JNI_TRUE;
        Bytes& bytes = reinterpret_cast<Array*>(array)->bytes;
        Current()->copied += bytes.size();
        // A copy, as a JVM may hand out; one spare byte keeps an empty array's copy non-null.
        jbyte* copy = new jbyte[bytes.size() + 1];
        if (!bytes.empty()) // an empty vector's data() may be null
            memcpy(copy, bytes.data(), bytes.size());
        return copy;
    }

    static void JNICALL ReleaseByteArrayElements(JNIEnv*, jbyteArray, jbyte* elements, jint mode)
    {
        ++Current()->released;
        if (mode != JNI_ABORT)
            ++Current()->releasedWithoutAbort;
        delete[] elements;
    }

    static jbyteArray JNICALL NewByteArray(JNIEnv*, jsize length)
    {
        if (Current()->failNewArray)
            return nullptr;
        return Current()->NewArray(Bytes(static_cast<size_t>(length)));
    }

    static void JNICALL SetByteArrayRegion(JNIEnv*, jbyteArray array, jsize start, jsize length, const jbyte* data)
    {
        Bytes& bytes = reinterpret_cast<Array*>(array)->bytes;
        if (start < 0 || length < 0 || static_cast<size_t>(start) + static_cast<size_t>(length) > bytes.size())
            throw std::out_of_range("SetByteArrayRegion outside the array");
        if (length > 0) // nothing to copy, and data may be null
            memcpy(bytes.data() + start, data, static_cast<size_t>(length));
    }

    // With failElements set, an exception is left pending, as a JVM does for
    // a region outside the array.
    static void JNICALL GetByteArrayRegion(JNIEnv*, jbyteArray array, jsize start, jsize length, jbyte* data)
    {
        const Bytes& bytes = reinterpret_cast<Array*>(array)->bytes;
        if (Current()->failElements || start < 0 || length < 0 ||
            static_cast<size_t>(start) + static_cast<size_t>(length) > bytes.size()) {
            Current()->mPending = true;
            return;
        }
        Current()->copied += static_cast<size_t>(length);
        memcpy(data, bytes.data() + start, static_cast<size_t>(length));
    }

    static jboolean JNICALL ExceptionCheck(JNIEnv*) { return Current()->mPending ? JNI_TRUE : JNI_FALSE; }

    static const char* JNICALL GetStringUTFChars(JNIEnv*, jstring string, jboolean* isCopy)
    {
        if (Current()->failChars)
            return nullptr;
        ++Current()->obtained;
        if (isCopy)
            *isCopy = JNI_TRUE;
        const std::string& text = reinterpret_cast<String*>(string)->text;
        char* copy = new char[text.size() + 1];
        memcpy(copy, text.c_str(), text.size() + 1);
        return copy;
    }

    static void JNICALL ReleaseStringUTFChars(JNIEnv*, jstring, const char* chars)
    {
        ++Current()->released;
        delete[] chars;
    }

    std::atomic<bool> mPending{false};
    JNINativeInterface_ mTable;
    JNIEnv mEnv;
    std::vector<std::unique_ptr<Array>> mArrays;
    std::vector<std::unique_ptr<String>> mStrings;
};
