// Log masks, and the two DIAG commands that read and set them.
//
// A log code is 16 bits: bits 12-15 the equipment id, bits 0-11 the item
// within that equipment. A mask for one equipment covers items 0..n-1 in
// (n + 7) / 8 bytes; item i is bit i % 8 of byte i / 8, counted from the
// least significant bit, or from the most significant bit when the mask is
// bit-reversed.
//
// Extended log mask, command 0x5D (equipment 1, bit-reversed masks):
//
//   offset  size  field
//   0       1     0x5D
//   1       2     bit count n
//   3       ...   mask, (n + 7) / 8 bytes
//
// Log configuration, command 0x73 (u32 fields, little-endian):
//
//   offset  request (protocol type 4)       response (protocol type 3)
//   0       0x73                            0x73
//   4       operation                       operation
//   8       equipment id (operations 3, 4)  status, 0 = success
//   12      bit count n (operation 3)       op 1: 16 supported-bit counts
//                                           (equipment 0-15, to offset 75);
//                                           op 4: equipment id
//   16      mask (operation 3)              op 4: bit count n
//   20                                      op 4: mask
//
// Operations: 0 disable logging, 1 get the supported bit counts, 3 set a
// mask, 4 get a mask; 2 is not valid.
#pragma once

#include <map>
#include <set>

#include "Shared/DiagBuffer.h"

// Equipment ids, bits 12-15 of a log code.
enum eLogEquipID : u32
{
    LOG_EQUIP_ID_LAST = 15,
};

// The equipment of the extended log-mask command.
constexpr eLogEquipID kLogMaskExEquipment = static_cast<eLogEquipID>(1);

// Items per equipment, and so the widest mask.
constexpr u32 kMaxLogMaskBits = 4096;

// Log-configuration operations.
enum eLogConfigOp : u32
{
    LOG_CONFIG_DISABLE_OP = 0,
    LOG_CONFIG_GET_RANGES_OP = 1,
    LOG_CONFIG_SET_MASK_OP = 3,
    LOG_CONFIG_GET_MASK_OP = 4,
    // What GetRequestedOp answers for a view that is not valid.
    LOG_CONFIG_NO_OP = 5,
};

// Fills the (bits + 7) / 8 bytes of mask from the codes of equipment whose
// item is below bits, bit-reversed when reverse is set. Does nothing for an
// equipment above 15, a null mask or a bit count outside 1..4096.
void BuildLogMaskFromCodes(unsigned char* mask, unsigned int bits, eLogEquipID equipment,
                           const std::set<unsigned int>& codes, bool reverse);

// Adds to codes the code of every item below bits whose bit is set in mask;
// the same argument checks. Codes already in the set stay.
void BuildLogCodesFromMask(const unsigned char* mask, unsigned int bits, eLogEquipID equipment,
                           std::set<unsigned int>& codes, bool reverse);

// Reverses the bit order inside each of the length bytes; returns data.
unsigned char* ReverseBits(unsigned char* data, unsigned int length);

// Getters with out-parameters set them only when they answer.

class sDiagLogMaskExReq : public sDiagBuffer
{
public:
    explicit sDiagLogMaskExReq(sSharedBuffer* buffer);
    ~sDiagLogMaskExReq() override;
    bool Validate() override;

    bool DoesContainLogMask() const;
    unsigned int GetRequestedBits() const;
    const u8* GetRequest() const;
    const u8* GetLogMask(unsigned int& bits) const;
    bool GetRequestedLogCodes(unsigned int& bits, std::set<unsigned int>& codes) const;

    // 5D 00 00.
    static sSharedBuffer* BuildGetBitCountReq();
    // The mask of codes for equipment 1; null unless bits is 1..4096.
    static sSharedBuffer* BuildSetMaskReq(unsigned int bits, const std::set<unsigned int>& codes);

private:
    bool Fits() const;
};

class sDiagLogMaskExRsp : public sDiagBuffer
{
public:
    explicit sDiagLogMaskExRsp(sSharedBuffer* buffer);
    ~sDiagLogMaskExRsp() override;
    bool Validate() override;

    bool DoesContainLogMask() const;
    unsigned int GetSupportedBits() const;
    const u8* GetLogMask(unsigned int& bits) const;
    bool GetValidLogCodes(unsigned int& bits, std::set<unsigned int>& codes) const;

private:
    bool Fits() const;
};

class sDiagLogConfigReq : public sDiagBuffer
{
public:
    explicit sDiagLogConfigReq(sSharedBuffer* buffer);
    ~sDiagLogConfigReq() override;
    bool Validate() override;

    // Operations 3 and 4.
    bool GetEquipIDForReq(eLogEquipID& equipment) const;
    const u8* GetRequest() const;
    unsigned int GetRequestedOp() const;
    // Operation 3.
    const u8* GetLogMask(unsigned int& bits, eLogEquipID& equipment) const;
    bool GetRequestedLogCodes(unsigned int& bits, eLogEquipID& equipment, std::set<unsigned int>& codes) const;

    static sSharedBuffer* BuildDisableLoggingReq();
    static sSharedBuffer* BuildGetRangesReq();
    // Null for an equipment above 15.
    static sSharedBuffer* BuildGetMaskReq(eLogEquipID equipment);
    // Null unless bits is 1..4096 and the equipment at most 15.
    static sSharedBuffer* BuildSetMaskReq(unsigned int bits, eLogEquipID equipment,
                                          const std::set<unsigned int>& codes);

private:
    bool Fits() const;
};

class sDiagLogConfigRsp : public sDiagBuffer
{
public:
    explicit sDiagLogConfigRsp(sSharedBuffer* buffer);
    ~sDiagLogConfigRsp() override;
    bool Validate() override;

    // Operation 1, or 4, with status 0.
    bool DoesContainBits() const;
    bool DoesContainLogMask() const;
    const u8* GetResponse() const;
    // The sixteen counts by equipment; empty unless DoesContainBits.
    std::map<eLogEquipID, unsigned int> GetSupportedBits() const;
    const u8* GetLogMask(unsigned int& bits, eLogEquipID& equipment) const;
    bool GetValidLogCodes(unsigned int& bits, eLogEquipID& equipment, std::set<unsigned int>& codes) const;
    unsigned int GetRequestedOp() const;
    bool GetStatus() const;

private:
    bool Fits() const;
    u32 Operation() const;
    u32 Status() const;
};
