package com.vellicor.vlx.tallomar;

/** Framing for memory-device logs. */
public class cVMDLFile {
    static {
        System.loadLibrary("Mistrel");
    }

    /** u32 protocol type, then the payload: the HDLC frame without an opening flag, or null. */
    public native byte[] HDLCEncode(byte[] payload);

    /** u64 DIAG time stamp: u32 3 and the 165-byte tool-version item, or null. */
    public native byte[] GetVerInfo(byte[] stamp);
}
