import com.vellicor.vlx.tallomar.cISFStore;
import com.vellicor.vlx.tallomar.cVMDLFile;

/**
 * Drives the JNI entry points from a real JVM for the C++ tests, which
 * check what it prints and the files it writes. Any failed expectation
 * ends the program with status 1.
 *
 *   JniDriver store PATH    a store round trip into PATH
 *   JniDriver verinfo       GetVerInfo with 7 and 8 bytes
 *   JniDriver hdlc          HDLCEncode of a flag byte and of short arrays
 *   JniDriver refusals      bad handles, null and short arrays
 *   JniDriver pcap PATH     GeneratePCAP of PATH
 */
public class JniDriver {
    static void expect(boolean condition, String what) {
        if (!condition) {
            System.out.println("FAILED: " + what);
            System.exit(1);
        }
    }

    static String hex(byte[] bytes) {
        if (bytes == null)
            return "null";
        StringBuilder out = new StringBuilder();
        for (int i = 0; i < bytes.length; ++i) {
            if (i > 0)
                out.append(' ');
            out.append(String.format("%02X", bytes[i] & 0xFF));
        }
        return out.toString();
    }

    static byte[] bytes(int... values) {
        byte[] out = new byte[values.length];
        for (int i = 0; i < values.length; ++i)
            out[i] = (byte) values[i];
        return out;
    }

    static void putLE(byte[] out, int at, long value, int width) {
        for (int i = 0; i < width; ++i)
            out[at + i] = (byte) (value >>> (8 * i));
    }

    /** u64 FILETIME, u32 protocol type, item. */
    static byte[] withTime(long filetime, int type, byte[] item) {
        byte[] out = new byte[12 + item.length];
        putLE(out, 0, filetime, 8);
        putLE(out, 8, type, 4);
        System.arraycopy(item, 0, out, 12, item.length);
        return out;
    }

    /** u32 protocol type, item. */
    static byte[] withType(int type, byte[] item) {
        byte[] out = new byte[4 + item.length];
        putLE(out, 0, type, 4);
        System.arraycopy(item, 0, out, 4, item.length);
        return out;
    }

    // A log packet 0x1234 of 20 bytes: command, pad, two lengths, code, stamp, payload.
    static final byte[] LOG_PACKET = bytes(0x10, 0x00, 0x10, 0x00, 0x10, 0x00, 0x34, 0x12,
            1, 2, 3, 4, 5, 6, 7, 8, 0xAA, 0xBB, 0xCC, 0xDD);
    // An event report sent by the target, and a subsystem command sent to it.
    static final byte[] EVENT = bytes(0x60, 0x00, 0x03, 0x00, 0x11, 0x22, 0x33);
    static final byte[] SUBSYS_REQUEST = bytes(0x4B, 0x12, 0x34, 0x00);

    // 2026-01-01 00:00:00 UTC as FILETIME.
    static final long FILETIME_2026 = 134116992000000000L;

    static void store(String path) {
        cISFStore stores = new cISFStore();
        long handle = stores.GetISFStore();
        expect(handle != 0, "GetISFStore gives a handle");
        expect(stores.OpenNewFileStore(handle, path) == 0, "OpenNewFileStore");
        expect(stores.WriteItem(handle, withType(3, LOG_PACKET)) == 0, "WriteItem");
        expect(stores.WriteItemWithTS(handle, withTime(FILETIME_2026, 3, EVENT)) == 0, "WriteItemWithTS");
        expect(stores.WriteItemWithTS(handle, withTime(FILETIME_2026 + 10_000_000L, 4, SUBSYS_REQUEST)) == 0,
                "WriteItemWithTS to the target");
        expect(stores.WriteItemWithTS(handle, new byte[12]) == 22, "a 12-byte array holds no item");
        expect(stores.CloseFileStore(handle) == 0, "CloseFileStore");
        stores.DeleteISFStore(handle);
        expect(stores.WriteItem(handle, withType(3, LOG_PACKET)) == 160, "a deleted handle is refused");
        expect(stores.CloseFileStore(handle) == 0, "closing a deleted handle");
        stores.DeleteISFStore(handle);
        System.out.println("store ok");
    }

    static void verinfo() {
        cVMDLFile vmdl = new cVMDLFile();
        expect(vmdl.GetVerInfo(new byte[7]) == null, "GetVerInfo of 7 bytes");
        byte[] stamp = bytes(0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x08, 0xEE);
        byte[] item = vmdl.GetVerInfo(stamp);
        expect(item != null && item.length == 169, "GetVerInfo gives 169 bytes");
        System.out.println("verinfo " + hex(item));
    }

    static void hdlc() {
        cVMDLFile vmdl = new cVMDLFile();
        System.out.println("hdlc " + hex(vmdl.HDLCEncode(bytes(3, 0, 0, 0, 0x7E))));
        expect(vmdl.HDLCEncode(bytes(3, 0, 0)) == null, "HDLCEncode of 3 bytes");
        expect(vmdl.HDLCEncode(bytes(3, 0, 0, 0)) == null, "HDLCEncode without payload");
        expect(vmdl.HDLCEncode(null) == null, "HDLCEncode of null");
        System.out.println("hdlc ok");
    }

    static void refusals() {
        cISFStore stores = new cISFStore();
        expect(stores.OpenNewFileStore(0, "/tmp/x.isf") == 160, "OpenNewFileStore with handle 0");
        expect(stores.WriteItem(0, withType(3, LOG_PACKET)) == 160, "WriteItem with handle 0");
        expect(stores.WriteItemWithTS(12345, withTime(0, 3, LOG_PACKET)) == 160, "a handle never returned");
        expect(stores.CloseFileStore(0) == 0, "CloseFileStore with handle 0");
        stores.DeleteISFStore(0);
        long handle = stores.GetISFStore();
        expect(stores.OpenNewFileStore(handle, null) == 160, "a null path");
        expect(stores.WriteItem(handle, null) == 12, "a null array");
        expect(stores.WriteItem(handle, new byte[3]) == 22, "an array shorter than its header");
        expect(stores.WriteItemWithTS(handle, new byte[11]) == 22, "an array shorter than its header");
        expect(stores.GeneratePCAP(null) == 1, "GeneratePCAP of null");
        stores.DeleteISFStore(handle);
        System.out.println("refusals ok");
    }

    static void pcap(String path) {
        cISFStore stores = new cISFStore();
        System.out.println("pcap " + stores.GeneratePCAP(path));
    }

    public static void main(String[] args) {
        switch (args[0]) {
            case "store": store(args[1]); break;
            case "verinfo": verinfo(); break;
            case "hdlc": hdlc(); break;
            case "refusals": refusals(); break;
            case "pcap": pcap(args[1]); break;
            default: expect(false, "unknown command " + args[0]);
        }
    }
}
