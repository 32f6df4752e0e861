package com.vellicor.vlx.tallomar;

/**
 * The item store of libMistrel: one ISF file at a time, written item by item.
 * A store is a long handle; 0 stands for none.
 */
public class cISFStore {
    static {
        System.loadLibrary("Mistrel");
    }

    /** Creates a store and returns its handle. */
    public native long GetISFStore();

    /** Opens a new ISF file under path: 0, 9 (cannot be opened or written) or 160. */
    public native int OpenNewFileStore(long handle, String path);

    /** u32 protocol type, then the DIAG item; stamped with the current time. */
    public native int WriteItem(long handle, byte[] item);

    /** u64 FILETIME, u32 protocol type, then the DIAG item. */
    public native int WriteItemWithTS(long handle, byte[] item);

    /** Writes the held responses, the block table and the trailer, and closes the file. */
    public native int CloseFileStore(long handle);

    /** Converts a log file into capture files next to it: 0 success, 1 failure. */
    public native int GeneratePCAP(String path);

    /** Destroys the store, closing any open file first. */
    public native void DeleteISFStore(long handle);
}
