import com.vellicor.vlx.tallomar.cISFStore;
import com.vellicor.vlx.tallomar.cVMDLFile;

/**
 * Plays a short modem session into an ISF file through libMistrel, the way
 * the collection app does: log packets (among them a WCDMA broadcast block
 * in three segments), events, extended messages, a health response and a
 * debug-buffer item, then closes the store.
 *
 *   java -Djava.library.path=DIR ModemSession OUTPUT.isf
 */
public class ModemSession {
    static final int FROM_TARGET = 3;
    static final int TO_TARGET = 4;

    // 2026-12-27 10:00:00 UTC as FILETIME, and one millisecond of it.
    static final long START = 134113824000000000L + 361L * 86_400L * 10_000_000L + 10L * 3600L * 10_000_000L;
    static final long MS = 10_000L;

    static byte[] hex(String text) {
        String digits = text.replace(" ", "");
        byte[] out = new byte[digits.length() / 2];
        for (int i = 0; i < out.length; ++i)
            out[i] = (byte) Integer.parseInt(digits.substring(2 * i, 2 * i + 2), 16);
        return out;
    }

    static void putLE(byte[] out, int at, long value, int width) {
        for (int i = 0; i < width; ++i)
            out[at + i] = (byte) (value >>> (8 * i));
    }

    static byte[] stamped(long filetime, int type, byte[] item) {
        byte[] out = new byte[12 + item.length];
        putLE(out, 0, filetime, 8);
        putLE(out, 8, type, 4);
        System.arraycopy(item, 0, out, 12, item.length);
        return out;
    }

    /** A DIAG log packet: 10 00, two lengths, the log code, an 8-byte stamp, the payload. */
    static byte[] logPacket(int code, byte[] payload) {
        int length = 12 + payload.length;
        byte[] out = new byte[4 + length];
        out[0] = 0x10;
        putLE(out, 2, length, 2);
        putLE(out, 4, length, 2);
        putLE(out, 6, code, 2);
        System.arraycopy(payload, 0, out, 16, payload.length);
        return out;
    }

    static int written = 0;

    static void write(cISFStore store, long handle, long time, int type, byte[] item) {
        int result = store.WriteItemWithTS(handle, stamped(time, type, item));
        if (result != 0)
            throw new IllegalStateException("WriteItemWithTS returned " + result);
        ++written;
    }

    public static void main(String[] args) {
        cISFStore store = new cISFStore();
        long handle = store.GetISFStore();
        int opened = store.OpenNewFileStore(handle, args[0]);
        if (opened != 0)
            throw new IllegalStateException("OpenNewFileStore returned " + opened);

        long t = START;
        // Log packets of a few technologies.
        write(store, handle, t += 5 * MS, FROM_TARGET, logPacket(0x1098, hex("01 02 03 04 05 06 07 08")));
        write(store, handle, t += 5 * MS, FROM_TARGET, logPacket(0xB0C0, hex("11 22 33 44 55 66 77 88 99 AA")));
        // Events and extended messages.
        write(store, handle, t += 300 * MS, FROM_TARGET, hex("60 00 08 00 12 34 56 78 9A BC DE F0"));
        write(store, handle, t += 2 * MS, FROM_TARGET, hex("79 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 48 69 00"));
        // A WCDMA broadcast-channel block in three segments (0x412F packets).
        for (byte[] segment : WcdmaSegments.BLOCK)
            write(store, handle, t += 20 * MS, FROM_TARGET, segment);
        // A command sent to the target and its health response.
        write(store, handle, t += 1000 * MS, TO_TARGET, hex("4B 13 00 00"));
        write(store, handle, t += 1 * MS, FROM_TARGET, hex("4B 13 00 00 01 00 00 00"));
        // A debug-buffer item response that carries a log packet.
        write(store, handle, t += 70_000 * MS, FROM_TARGET, WcdmaSegments.DEBUG_ITEM);
        // Without a time stamp of its own: stamped with the wall clock.
        int plain = store.WriteItem(handle, hex("03 00 00 00 1D 00 00 00 00 00 00 00 00"));
        if (plain != 0)
            throw new IllegalStateException("WriteItem returned " + plain);
        ++written;

        int closed = store.CloseFileStore(handle);
        store.DeleteISFStore(handle);

        byte[] version = new cVMDLFile().GetVerInfo(new byte[8]);
        System.out.println("wrote " + written + " items into " + args[0] + "; close returned " + closed
                + "; tool-version item " + (version == null ? "missing" : (version.length - 4) + " bytes"));
    }
}
