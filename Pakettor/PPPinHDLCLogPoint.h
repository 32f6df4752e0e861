// The log point of a DPL link whose framing is PPP in HDLC: its frames go
// to a pppd-record writer.
#pragma once

#include "Pakettor/logpoint.h"

class PPPinHDLCLogPoint : public LogPoint
{
public:
    PPPinHDLCLogPoint(Interface* interface, unsigned int iid, unsigned int snapLen);
    ~PPPinHDLCLogPoint() override;

    unsigned int logData(_dpl_hdr& header, char* data, unsigned int length, unsigned long long timeStamp) override;
    void logDataExt(_dpl_hdr& header, char* data, unsigned int length, unsigned long long timeStamp,
                    dpl_iface_desc_status status) override;
    void resetThisLogPoint() override;
};
