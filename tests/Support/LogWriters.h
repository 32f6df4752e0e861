// One session written into each of the five log formats, each the way its
// real producer writes it:
//   ISF    the app's item store (cISFStore), item by item with its PC time;
//   DLF    through Diag::Log::File, appendPacket of every record;
//   VLF    the same;
//   VMDL   the modem's items framed by the item store's HDLCEncode, back to back;
//   VMDL2  a header (u32 header length, u8 version, u8 data type 1: HDLC),
//          then the same frames.
// Every writer returns an empty text on success, else what went wrong.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Diag/Log/File.h"
#include "Shared/HDLC.h"
#include "Support/Bytes.h"
#include "Support/DplTraffic.h"
#include "System/Time/DateTime.h"
#include "jni/ISFStore.h"

namespace DplTraffic {

constexpr unsigned char kNoId = 255; // no subscription or processor id

inline std::string WriteIsf(const std::string& path, const std::vector<SessionEntry>& entries)
{
    cISFStore store;
    if (store.OpenNewFileStore(path) != kISFOk)
        return "cannot open " + path;
    for (const SessionEntry& entry : entries) {
        Bytes item = ItemOf(entry);
        u32 result = store.WriteItem(PROTOCOL_FROM_TARGET, static_cast<u32>(item.size()), item.data(),
                                     FiletimeOf(StampOf(entry.record)));
        if (result != kISFOk)
            return "WriteItem returned " + std::to_string(result);
    }
    return store.CloseFileStore() == kISFOk ? "" : "CloseFileStore failed";
}

// DLF or VLF by the path's extension.
inline std::string WriteRecordLog(const std::string& path, const std::vector<SessionEntry>& entries)
{
    try {
        Rc::Pointer<Diag::Log::File> file =
            Diag::Log::File::open(System::Path(path.c_str()), System::Io::FileAccessMode::ReadWrite,
                                  Lang::String("dpl-session"), 0, 0, Lang::String(""), {}, {}, nullptr, nullptr);
        for (const SessionEntry& entry : entries) {
            auto time = System::Time::DateTime::fromTicks(static_cast<long long>(FiletimeOf(StampOf(entry.record))));
            file->appendPacket(reinterpret_cast<const Diag::Log::Record*>(entry.record.data()), time, kNoId, kNoId);
        }
        file->close();
        return "";
    } catch (const std::exception& e) {
        return e.what();
    }
}

// The HDLC frames of the items, as a memory device records them.
inline Bytes HdlcFrames(const std::vector<SessionEntry>& entries)
{
    Bytes out;
    for (const SessionEntry& entry : entries) {
        Bytes item = ItemOf(entry);
        sSharedBuffer payload(item.data(), static_cast<u32>(item.size()), kProtocolFromTarget);
        std::unique_ptr<sSharedBuffer> frame(HDLCEncode(&payload, false));
        if (frame && frame->HasData())
            out.insert(out.end(), frame->data, frame->data + frame->length);
    }
    return out;
}

constexpr std::uint32_t kVmdl2HeaderLength = 16; // ten bytes past the fields, never read
constexpr std::uint8_t kVmdl2Version = 1;
constexpr std::uint8_t kVmdl2Hdlc = 1;

inline Bytes Vmdl2Image(const std::vector<SessionEntry>& entries)
{
    Bytes out;
    AppendLE(out, kVmdl2HeaderLength, 4);
    out.push_back(kVmdl2Version);
    out.push_back(kVmdl2Hdlc);
    out.resize(kVmdl2HeaderLength, 0);
    return out + HdlcFrames(entries);
}

inline std::string WriteBytes(const std::string& path, const Bytes& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return "cannot create " + path;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written ? "" : "cannot write " + path;
}

// The session in the format the path's extension names.
inline std::string WriteLog(const std::string& path, const std::vector<SessionEntry>& entries)
{
    std::string extension = path.substr(path.rfind('.') + 1);
    if (extension == "isf")
        return WriteIsf(path, entries);
    if (extension == "vmdl")
        return WriteBytes(path, HdlcFrames(entries));
    if (extension == "vmdl2")
        return WriteBytes(path, Vmdl2Image(entries));
    return WriteRecordLog(path, entries);
}

} // namespace DplTraffic
