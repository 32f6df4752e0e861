// Views of the debug-buffer subsystem (id 37): the target keeps DIAG items
// in a buffer that a tool queries, fetches item by item and clears. Every
// message uses the 4-byte subsystem header, whatever its command code;
// requests travel towards the target (protocol type 4).
//
//   view                     cmd  length              fields after the header
//   sDiagDbgSSGetInfoRsp     6    >= 9; with status   u32 status at 4, u8 count at 8,
//                                 0 and count > 0     count u64 time stamps from 9
//                                 exactly 9 + 8*count
//   sDiagDbgSSGetRangeReq    7    5                   argument byte at 4
//   sDiagDbgSSGetRangeRsp    7    12                  u32 status at 4, u32 range at 8
//   sDiagDbgSSGetItemReq     8    8                   u32 item number at 4
//   sDiagDbgSSGetItemRsp     8    >= 13               4 bytes at 4 (passed through),
//                                                     u8 item kind at 8, u32 status
//                                                     at 9, the DIAG item from 13
//   sDiagDbgSSClearReq       9    5                   argument byte at 4
//   sDiagDbgSSClearRsp       9    8                   u32 status at 4
#pragma once

#include <vector>

#include "Shared/DiagSubsystemCmd.h"

// Debug-buffer commands (the subsystem command at offset 2).
enum eDbgSSCommand : u32
{
    DBGSS_GET_INFO = 6,
    DBGSS_GET_RANGE = 7,
    DBGSS_GET_ITEM = 8,
    DBGSS_CLEAR = 9,
};

// Kinds of the item embedded in a get-item response (byte 8).
enum eDbgSSItemKind : u8
{
    DBGSS_ITEM_MESSAGE = 1,
    DBGSS_ITEM_LOG = 2,
    DBGSS_ITEM_EVENT = 4,
};

class sDiagDbgSSGetInfoRsp : public sDiagSubsystemCmd
{
public:
    explicit sDiagDbgSSGetInfoRsp(sSharedBuffer* buffer);
    ~sDiagDbgSSGetInfoRsp() override;
    bool Validate() override;

    bool GetStatus() const;
    // Appends the time stamps; false when the status is not 0.
    bool GetTimestamps(std::vector<unsigned long long>& timestamps) const;

private:
    bool Fits() const;
};

class sDiagDbgSSGetRangeReq : public sDiagSubsystemCmd
{
public:
    explicit sDiagDbgSSGetRangeReq(sSharedBuffer* buffer);
    ~sDiagDbgSSGetRangeReq() override;
    bool Validate() override;

    static sSharedBuffer* BuildRequest(unsigned char argument);

private:
    bool Fits() const;
};

class sDiagDbgSSGetRangeRsp : public sDiagSubsystemCmd
{
public:
    explicit sDiagDbgSSGetRangeRsp(sSharedBuffer* buffer);
    ~sDiagDbgSSGetRangeRsp() override;
    bool Validate() override;

    // The packet bytes.
    const u8* GetResponse() const;
    bool GetStatus() const;
    // The range when the status is 0.
    bool GetRange(unsigned int& range) const;

private:
    bool Fits() const;
};

class sDiagDbgSSGetItemReq : public sDiagSubsystemCmd
{
public:
    explicit sDiagDbgSSGetItemReq(sSharedBuffer* buffer);
    ~sDiagDbgSSGetItemReq() override;
    bool Validate() override;

    static sSharedBuffer* BuildRequest(unsigned int itemNumber);

private:
    bool Fits() const;
};

class sDiagDbgSSGetItemRsp : public sDiagSubsystemCmd
{
public:
    explicit sDiagDbgSSGetItemRsp(sSharedBuffer* buffer);
    ~sDiagDbgSSGetItemRsp() override;
    bool Validate() override;

    // The item's kind, when the status is 0.
    bool IsMessage() const;
    bool IsLog() const;
    bool IsEvent() const;
    // True when the status at offset 9 is 0.
    bool GetStatus() const;
    // A new buffer (protocol type 3) with a copy of the embedded item, or
    // null when the status is not 0 or there is no item. The caller owns it.
    sSharedBuffer* GetItem() const;

private:
    bool Fits() const;
    bool IsKind(eDbgSSItemKind kind) const;
};

class sDiagDbgSSClearReq : public sDiagSubsystemCmd
{
public:
    explicit sDiagDbgSSClearReq(sSharedBuffer* buffer);
    ~sDiagDbgSSClearReq() override;
    bool Validate() override;

    static sSharedBuffer* BuildRequest(unsigned char argument);

private:
    bool Fits() const;
};

class sDiagDbgSSClearRsp : public sDiagSubsystemCmd
{
public:
    explicit sDiagDbgSSClearRsp(sSharedBuffer* buffer);
    ~sDiagDbgSSClearRsp() override;
    bool Validate() override;

    // True when the data behind the header starts with a u32 0.
    bool GetStatus() const;

private:
    bool Fits() const;
};
