import com.vellicor.vlx.tallomar.cISFStore;
import com.vellicor.vlx.tallomar.cVMDLFile;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.List;

/**
 * Plays a recorded modem session into an ISF file through libMistrel, as the
 * collection app does, closes the store and has GeneratePCAP turn the file
 * into capture files beside it.
 *
 *   java -Djava.library.path=DIR ModemSession SESSION.txt OUTPUT.isf
 *
 * Each line of the session is "DELAY TYPE BYTES...": the milliseconds since
 * the item before, the protocol type (3 from the modem, 4 to it) and the
 * DIAG item in hex. DELAY "-" hands the item over without a time stamp, so
 * the library stamps it with the wall clock. '#' starts a comment line.
 */
public class ModemSession {
    // 2026-12-27 10:00:00 UTC as FILETIME: where the session's clock starts.
    static final long START = 134428392000000000L;
    static final long TICKS_PER_MS = 10_000L;

    static void putLE(byte[] out, int at, long value, int width) {
        for (int i = 0; i < width; ++i)
            out[at + i] = (byte) (value >>> (8 * i));
    }

    public static void main(String[] args) throws IOException {
        List<String> lines = Files.readAllLines(Paths.get(args[0]));
        cISFStore store = new cISFStore();
        long handle = store.GetISFStore();
        int result = store.OpenNewFileStore(handle, args[1]);
        if (result != 0)
            throw new IllegalStateException("OpenNewFileStore returned " + result);

        long time = START;
        int written = 0;
        for (String line : lines) {
            line = line.trim();
            if (line.isEmpty() || line.startsWith("#"))
                continue;
            String[] words = line.split("\\s+");
            boolean stamped = !words[0].equals("-");
            int header = stamped ? 12 : 4;
            byte[] item = new byte[header + words.length - 2];
            if (stamped) {
                time += Long.parseLong(words[0]) * TICKS_PER_MS;
                putLE(item, 0, time, 8);
            }
            putLE(item, header - 4, Integer.parseInt(words[1]), 4);
            for (int i = 2; i < words.length; ++i)
                item[header + i - 2] = (byte) Integer.parseInt(words[i], 16);
            result = stamped ? store.WriteItemWithTS(handle, item) : store.WriteItem(handle, item);
            if (result != 0)
                throw new IllegalStateException("writing \"" + line + "\" returned " + result);
            ++written;
        }

        int closed = store.CloseFileStore(handle);
        store.DeleteISFStore(handle);
        byte[] version = new cVMDLFile().GetVerInfo(new byte[8]);
        System.out.println("ModemSession: wrote " + written + " items into " + args[1] + ", close returned " + closed
                + ", GetVerInfo gave " + (version == null ? "nothing" : version.length + " bytes"));
        int generated = store.GeneratePCAP(args[1]);
        System.out.println("ModemSession: GeneratePCAP returned " + generated);
        if (generated != 0)
            System.exit(1);
    }
}
