// The log point of a DPL link whose framing is PPP in HDLC: its frames go
// to a pppd-record writer (cPPPLogger) on the file name the file manager
// gives it, which ends in ".pcap" all the same. The two directions of a
// link share one file, that of the log point whose identifier has bit 30
// set: its own frames are sent records, its partner's received records.
#pragma once

#include "Pakettor/logpoint.h"

class cPPPLogger;

class PPPinHDLCLogPoint : public LogPoint
{
public:
    // Records its file's path in the written-file list; opens nothing. The
    // path is the one the file manager gives the log point (claimFileName):
    // without a file manager it throws std::logic_error.
    PPPinHDLCLogPoint(Interface* interface, unsigned int iid, unsigned int snapLen);
    // Destroys the logger, closing its file.
    ~PPPinHDLCLogPoint() override;

    // The payload to this log point's logger as sent data when bit 30 of the
    // identifier is set, otherwise to the other direction's logger as
    // received data; without a PPP-in-HDLC other direction it stays with
    // this log point's logger, as received data. The header is not read.
    // Returns what the logger returns.
    unsigned int logData(_dpl_hdr& header, char* data, unsigned int length, unsigned long long timeStamp) override;
    // As logData; the status is not read.
    void logDataExt(_dpl_hdr& header, char* data, unsigned int length, unsigned long long timeStamp,
                    dpl_iface_desc_status status) override;
    // Counts a reset and starts a new logger on the name the new count
    // gives; the old file is closed, a half-assembled frame is lost. The
    // new name is not recorded in the written-file list. Without a file
    // manager it throws std::logic_error and changes nothing.
    void resetThisLogPoint() override;

private:
    cPPPLogger* m_logger;
};
