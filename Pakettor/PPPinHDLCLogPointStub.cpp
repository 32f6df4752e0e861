// Stands in for the PPP-in-HDLC log point until its record writer is built:
// it writes nothing and takes no frame.
#include "Pakettor/PPPinHDLCLogPoint.h"

PPPinHDLCLogPoint::PPPinHDLCLogPoint(Interface* interface, unsigned int iid, unsigned int snapLen)
    : LogPoint(interface, iid, snapLen)
{
}

PPPinHDLCLogPoint::~PPPinHDLCLogPoint() = default;

unsigned int PPPinHDLCLogPoint::logData(_dpl_hdr&, char*, unsigned int, unsigned long long)
{
    m_firstPacket = false;
    return 0;
}

void PPPinHDLCLogPoint::logDataExt(_dpl_hdr&, char*, unsigned int, unsigned long long, dpl_iface_desc_status) {}

void PPPinHDLCLogPoint::resetThisLogPoint() {}
