#!/usr/bin/env python3
"""Makes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) from
the fixtures of the tests: the hex byte strings and the text literals of the
test sources, put into each target's input layout (see the comment at the
top of each fuzz/*Fuzz.cpp). The WCDMA seeds are messages of each segment
type built from the message layout in Shared/WCDMARRCAccumulator.h. The
compressed seeds are made by the system's zlib (Python's zlib module) and
liblz4 (LZ4_compress_default through ctypes), as the tests make theirs.

    python3 fuzz/make-seeds.py      # rewrites fuzz/corpus/

Seeds are named by the hash of their content, so a rerun changes nothing
unless the fixtures did."""
import ctypes
import hashlib
import pathlib
import re
import shutil
import struct
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
TESTS = ROOT / "tests"
CORPUS = ROOT / "fuzz" / "corpus"
# Enough seeds to reach each reader's paths; libFuzzer finds the rest.
MAX_SEEDS = 80

HEX = re.compile(r'Hex\("([0-9A-Fa-f ]*)"\)')
LITERAL = re.compile(r'(?:u8)?"((?:[^"\\\n]|\\.)*)"')


def hex_fixtures(*files):
    out = []
    for name in files:
        for m in HEX.finditer((TESTS / name).read_text()):
            data = bytes.fromhex(m.group(1))
            if data and data not in out:
                out.append(data)
    return out


def unescape(text):
    """The bytes of a C string literal (UTF-8 for characters beyond ASCII)."""
    out = bytearray()
    i = 0
    simple = {"n": 10, "t": 9, "r": 13, "b": 8, "0": 0, "\\": 92, '"': 34, "'": 39, "a": 7, "f": 12, "v": 11}
    while i < len(text):
        c = text[i]
        if c != "\\":
            out += c.encode()
            i += 1
            continue
        e = text[i + 1]
        if e == "x":
            j = i + 2
            while j < len(text) and text[j] in "0123456789abcdefABCDEF":
                j += 1
            out.append(int(text[i + 2:j], 16) & 0xFF)
            i = j
        elif e in "uU":
            n = 4 if e == "u" else 8
            out += chr(int(text[i + 2:i + 2 + n], 16)).encode("utf-8", "surrogatepass")
            i += 2 + n
        elif e in "01234567" and e != "0" or (e == "0" and i + 2 < len(text) and text[i + 2] in "01234567"):
            j = i + 1
            while j < len(text) and j < i + 4 and text[j] in "01234567":
                j += 1
            out.append(int(text[i + 1:j], 8) & 0xFF)
            i = j
        else:
            out.append(simple.get(e, ord(e)))
            i += 2
    return bytes(out)


def literals(*files, keep=lambda b: True):
    out = []
    for name in files:
        for m in LITERAL.finditer((TESTS / name).read_text()):
            data = unescape(m.group(1))
            if keep(data) and data not in out:
                out.append(data)
    return out


def write(target, seeds):
    directory = CORPUS / target
    if directory.exists():
        shutil.rmtree(directory)
    directory.mkdir(parents=True)
    unique = []
    for seed in seeds:
        if seed not in unique:
            unique.append(seed)
    for seed in unique[:MAX_SEEDS]:
        (directory / hashlib.sha1(seed).hexdigest()[:16]).write_bytes(seed)
    print(f"{target}: {min(len(unique), MAX_SEEDS)} seeds")


def record(control, data):
    return bytes([control]) + struct.pack("<H", len(data)) + data


class Bits:
    """A most-significant-bit-first bit string (unaligned PER)."""

    def __init__(self):
        self.bits = []

    def put(self, value, width):
        self.bits += [(value >> (width - 1 - i)) & 1 for i in range(width)]
        return self

    def pattern(self, count, seed):
        self.bits += [(seed * 7919 + i * i) % 3 == 0 for i in range(count)]
        return self

    def bytes(self):
        padded = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(int("".join(str(int(b)) for b in padded[i:i + 8]), 2) for i in range(0, len(padded), 8))


def wcdma_message(channel, segment, contents):
    """Log data of a 0x412F packet: channel, identifier, length, message."""
    b = Bits()
    if channel == 4:
        b.put(0x5A5 & 0x7FF, 11)
    else:
        b.put(0, 2)
    b.put(segment, 4)
    b.bits += contents.bits
    message = b.bytes()
    return bytes([channel, 7]) + struct.pack("<H", len(message)) + message


def wcdma_seeds():
    fixed, complete = 222, 226
    seeds = []
    for channel in (4, 5):
        first = Bits().put(3, 5).put(2, 4).pattern(fixed, 1)
        middle = Bits().put(3, 5).put(1, 4).pattern(fixed, 2)
        last = Bits().put(3, 5).put(2, 4).pattern(fixed, 3)
        short_last = Bits().put(3, 5).put(2, 4).put(39, 8).pattern(40, 4)
        whole = Bits().put(11, 5).pattern(complete, 5)
        listed = Bits().put(1, 4).put(12, 5).put(19, 8).pattern(20, 6).put(13, 5).put(9, 8).pattern(10, 7)
        short_first = Bits().put(14, 5).put(1, 4).put(29, 8).pattern(30, 8)
        sequence = [(1, first), (2, middle), (10, last)]
        seeds.append(b"".join(record(0, wcdma_message(channel, t, c)) for t, c in sequence))
        seeds.append(b"".join(record(0, wcdma_message(channel, t, c)) for t, c in [(1, first), (3, short_last)]))
        seeds.append(record(0, wcdma_message(channel, 9, whole)))
        seeds.append(record(0, wcdma_message(channel, 7, listed)))
        seeds.append(record(0, wcdma_message(channel, 8, Bits().put(0, 4).put(12, 5).put(19, 8).pattern(20, 6)
                                                    .put(14, 5).put(1, 4).put(29, 8).pattern(30, 8))))
        seeds.append(b"".join(record(0, wcdma_message(channel, t, c)) for t, c in
                              [(4, Bits().put(3, 5).put(1, 4).put(9, 8).pattern(10, 1)
                                .put(14, 5).put(1, 4).put(29, 8).pattern(30, 8)),
                               (5, Bits().put(14, 5).put(1, 4).put(9, 8).pattern(10, 2).put(0, 4)
                                .put(12, 5).put(19, 8).pattern(20, 6)),
                               (6, Bits().put(3, 5).put(1, 4).put(9, 8).pattern(10, 1).put(0, 4)
                                .put(12, 5).put(19, 8).pattern(20, 6).put(14, 5).put(1, 4).put(29, 8)
                                .pattern(30, 8))]))
        seeds.append(record(0, wcdma_message(channel, 2, short_first)) + record(0x10, wcdma_message(channel, 1, first)))
    # Whole packets as the tests give them.
    for data in hex_fixtures("Shared/WCDMARRCAccumulatorTest.cpp"):
        seeds.append(record(1, data))
    return seeds


def fcs16(body):
    """The FCS-16 of RFC 1662, bit by bit."""
    reg = 0xFFFF
    for b in body:
        reg ^= b
        for _ in range(8):
            reg = (reg >> 1) ^ 0x8408 if reg & 1 else reg >> 1
    return ~reg & 0xFFFF


def hdlc_encode(body):
    """body, FCS low byte first, 7D/7E escaped, one closing flag."""
    out = bytearray()
    for b in body + struct.pack("<H", fcs16(body)):
        out += bytes([0x7D, b ^ 0x20]) if b in (0x7D, 0x7E) else bytes([b])
    return bytes(out) + b"\x7E"


def marked(payload):
    """An unframed frame: 7E, version 1, length (u16 LE), payload, 7E."""
    return b"\x7E\x01" + struct.pack("<H", len(payload)) + payload + b"\x7E"


LZ4 = ctypes.CDLL("liblz4.so.1")


def lz4_block(data):
    bound = LZ4.LZ4_compressBound(len(data))
    out = ctypes.create_string_buffer(bound)
    n = LZ4.LZ4_compress_default(data, out, len(data), bound)
    assert n > 0
    return out.raw[:n]


def deflate(data, wbits=15, dictionary=None):
    c = zlib.compressobj(6, zlib.DEFLATED, wbits, zdict=dictionary) if dictionary else zlib.compressobj(6, zlib.DEFLATED, wbits)
    return c.compress(data) + c.flush()


def compressed_frame(algorithm, option, payload, length=None):
    n = len(payload) if length is None else length
    return struct.pack("<HBB", n, option, algorithm) + b"\xAB\xCD" + payload


def stream_seeds():
    """Seeds of the time, zlib, LZ4, frame-stream and compressed-frame targets."""
    times = literals("System/Time/SpanTest.cpp", "System/Time/DateTimeTest.cpp",
                     keep=lambda b: 0 < len(b) < 40 and any(48 <= c <= 57 for c in b))
    write("time", [bytes([0]) + t for t in times] + [bytes([1]) + t for t in times if b"/" in t or b"-" in t])

    bodies = hex_fixtures("System/Net/HdlcFrameTest.cpp", "System/Net/NonHdlcFrameTest.cpp",
                          "Diag/CompressedFrameTest.cpp")
    hdlc = [hdlc_encode(b) for b in bodies]
    hdlc.append(b"".join(hdlc[:6]))
    hdlc.append(b"\x7E\x7E" + hdlc_encode(bytes(range(40))) + b"\x7D\x7E" + hdlc_encode(b"\x7D\x7E")[:-1])
    unframed = [marked(b) for b in bodies] + [b"".join(marked(b) for b in bodies[:6])] + bodies[:10]
    # Across the end of the read-ahead: the first s bytes of the stream end
    # its first fill, s up to 255 (the stream's first escape, the byte
    # before its last flag, the length field, the end marker).
    def across(option, stream, s):
        return bytes([option, 0, min(max(s, 0), 255)]) + stream
    joined = b"".join(marked(b) for b in bodies[:6])
    spanning = ([across(4, h, h.find(b"\x7D") + 1) for h in hdlc if b"\x7D" in h][:6]
                + [across(4, h, len(h) - 1) for h in hdlc[-2:]]
                + [across(5, joined, s) for s in (3, len(marked(bodies[0])) - 1, len(joined) - 1)])
    frames = ([bytes([0, 0]) + h for h in hdlc] + spanning + [bytes([2, 1]) + h for h in hdlc[:10]]
              + [bytes([1, 0]) + u for u in unframed] + [bytes([3, 3]) + u for u in unframed[:10]])
    write("frame_stream", frames)

    contents = bodies + [b"".join(hdlc), b"".join(marked(b) for b in bodies), bytes(range(256)) * 4, bytes(70000)]
    zl = [deflate(c) for c in contents]
    zl += [deflate(contents[0], -15), deflate(contents[0], 31), deflate(contents[1], 15, bytes(range(32)))]
    zl.append(deflate(contents[0]) + bytes(range(16)))
    zl.append(deflate(bytes(range(256)) * 4)[:300])
    write("zlib_file", [bytes([(7 * i) % 256]) + z for i, z in enumerate(zl)])

    lz = [lz4_block(c) for c in contents if len(c) <= 262144]
    lz.append(lz4_block(bytes(262145)))
    lz.append(lz4_block(bytes(range(256)) * 8)[:-5])
    write("lz4_file", [bytes([0]) + b for b in lz] + [bytes([1]) + b for b in lz[:3]])

    inner_hdlc = b"".join(hdlc_encode(b) for b in bodies[:8]) + hdlc_encode(b"") + hdlc_encode(b"\x44\x7E\x45")[:-1]
    inner_marked = b"".join(marked(b) for b in bodies[:8])
    cf = []
    for option, inner in ((1, inner_hdlc), (0, inner_marked)):
        cf.append(compressed_frame(1, option, deflate(inner)))
        cf.append(compressed_frame(0, option, lz4_block(inner)))
    cf.append(compressed_frame(1, 0, deflate(inner_marked[:-1] + b"\x00")))
    cf.append(compressed_frame(0, 0, lz4_block(b"\x00\x01\x01\x00\xDD\x7E")))
    cf.append(compressed_frame(1, 0, deflate(b"\x7E\x01\x05\x00\xAA\xBB")))
    cf.append(compressed_frame(2, 7, deflate(inner_marked)))
    cf.append(compressed_frame(1, 2, deflate(inner_marked)))
    cf.append(compressed_frame(1, 0, deflate(inner_marked), 200))
    cf.append(compressed_frame(1, 1, deflate(bytes(3 << 20))))
    cf.append(compressed_frame(0, 1, lz4_block(bytes(262145))))
    cf.append(bytes.fromhex("01 00 01 01 00"))
    write("compressed_frame", cf)

    # Responses for the writer: multi-SIM frames of both versions and
    # compressed frames around log responses and raw responses, nested to
    # the depth bound and past it, and a frame of more compressed frames
    # than one response may open. Byte 0 picks the PC time and ids.
    item = struct.pack("<HHQ", 15, 0x1234, 0x0102030405060708) + b"\xAA\xBB\xCC"
    log_response = b"\x10\x00" + struct.pack("<H", len(item)) + item
    raw = b"\x4B\x7E\x7D\x01"
    v1 = lambda proc, sub, inner: b"\x98\x01" + struct.pack("<HI", proc, sub) + inner
    v2 = lambda proc, name, inner: b"\x98\x02" + struct.pack("<HBBQ", proc, len(name), 3, 7) + name + inner
    inners = [log_response, raw, v1(2, 5, log_response), v2(0x1234, b"ABCD", raw)]
    zlib_around = lambda inner: compressed_frame(1, 0, deflate(marked(inner)))
    def nest(depth, wrap):
        frame = raw
        for i in range(depth):
            frame = wrap(i, frame)
        return frame
    nf = list(inners)
    for option, join in ((1, hdlc_encode), (0, marked)):
        inside = b"".join(join(i) for i in inners)
        nf.append(b"\x9B" + compressed_frame(1, option, deflate(inside)))
        nf.append(b"\x9B" + compressed_frame(0, option, lz4_block(inside)))
    for depth in (17, 18):
        nf.append(nest(depth, lambda i, f: v1(1, 1, f)))
        nf.append(nest(depth, lambda i, f: b"\x9B" + zlib_around(f)))
        nf.append(nest(depth, lambda i, f: b"\x9B" + zlib_around(f) if i % 2 == 0 else v1(1, 1, f)))
    nf.append(b"\x9B" + compressed_frame(1, 0, deflate(b"".join(marked(b"\x9B" + zlib_around(bytes([0x4B, i])))
                                                                   for i in range(18)))))
    nf.append(b"\x9B" + compressed_frame(1, 1, deflate(bytes(3 << 20))))
    nf.append(b"\x9B" + compressed_frame(0, 1, lz4_block(bytes(262145))))
    nf += [b"\x98", b"\x98\x03\x02\x00\x05\x00\x00\x00\x4B", v2(2, b"ABCD", b"")[:-1], b"\x9B\x01\x00\x01\x01\x00"]
    write("nested_frames", [bytes([i % 4]) + f for i, f in enumerate(nf)])


def vlf_record(code, payload, length=None, sub=1, proc=2, ticks=133000000000000000):
    """One stored VLF record: the 24-byte header (subscription id, reserved,
    processor id, PC ticks, then the log record's length, code and time
    stamp) and the payload; length defaults to the record's own."""
    if length is None:
        length = 12 + len(payload)
    return struct.pack("<BBHqHHQ", sub, 0, proc, ticks, length, code, 0x1122334455667788) + payload


def vlf_seeds():
    codes = [0x1FEA, 0x1FEB, 0x1FEC, 0x1FEE, 0x1FF0, 0x1FFA, 0x1FFB, 0x1FFC, 0x1018, 0x412F]
    good = b"".join(vlf_record(c, bytes([0x4B, 0x12, c & 0xFF])) for c in codes)
    return [
        good,
        vlf_record(0x1FEA, b""),                                  # L = 12
        good + b"\x5a" * 23,                                       # a header cut short
        good + vlf_record(0x412F, b"", length=0xFFFF) + good,     # payload past the end
        good + vlf_record(0x412F, b"", length=11) + good,         # L below 12
        vlf_record(0x412F, b"\x77") + vlf_record(0x412F, b"\xee" * 65600, length=5),  # more than one span
    ]


def vmdl_seeds():
    """VMDL (selector 0) and VMDL2 (selector 1) recordings of log responses,
    raw responses, an event report and a compressed frame, with damaged
    frames among them."""
    def item(code, payload):
        return struct.pack("<HHQ", 12 + len(payload), code, 0x0102030405060708) + payload

    def log_response(it):
        return b"\x10\x00" + struct.pack("<H", len(it)) + it

    bodies = [log_response(item(0x412F, bytes([0x7E, 0x7D, 1, 2]))), log_response(item(0xB0C0, bytes(40))),
              bytes.fromhex("4B 12 34 00 7E"), bytes.fromhex("60 0C 00 01 02 03 04 05 06 07 08 09 0A 0B 0C"),
              b"\x9B" + compressed_frame(1, 1, deflate(hdlc_encode(bytes.fromhex("4B 01 02"))))]
    hdlc = b"".join(hdlc_encode(b) for b in bodies)
    bad = bytearray(hdlc_encode(bodies[0]))
    bad[0] ^= 1
    unframed = b"".join(marked(b) for b in bodies)

    def header(h, data_type):
        return (struct.pack("<IBB", h, 1, data_type) + bytes(16))[:max(h, 6)]

    return [
        b"\x00" + hdlc,
        b"\x00" + bytes(bad) + hdlc + hdlc_encode(bytes(17407)) + hdlc[:-1],
        b"\x00",
        b"\x01" + header(6, 1) + hdlc,
        b"\x01" + header(16, 0) + unframed,
        b"\x01" + header(6, 2) + unframed + b"\x7E\x02\x01\x00\xAA\x7E",
        b"\x01" + header(0x100, 1) + hdlc,
        b"\x01\x06\x0A",
    ]


def hashed_message(kind, command, seconds=None):
    """One command of the hashed_message target: the control byte (0x79,
    0x92, 0x99 by kind 0, 1, 2; bit 2 with a PC time in seconds), its u16
    length and its bytes."""
    control = kind | (4 if seconds is not None else 0)
    time = struct.pack("<I", seconds) if seconds is not None else b""
    return bytes([control]) + time + struct.pack("<H", len(command)) + command


def hashed_message_seeds():
    """The hash-file texts and commands of the response writer's message tests."""
    def header(type_, count, stamp):
        return struct.pack("<BBBQHHI", type_, count, 0, stamp, 0x0102, 0x1234, 0x0C)

    ticks_2018 = (1514764800 + 11644473600) * 10000000
    table = b"<version>3\n4660:a.c:%d + %d\n1:f.c:x\n5:a.c:\n#comment\n0x1F:b.c:%u\n"
    extended = b"\x79" + header(0, 0, 1000000)
    shrink3 = b"\x92" + header(1, 2, ticks_2018) + struct.pack("<III", 0x1234, 3, 0xFFFFFFFF)
    missing = b"\x92" + header(0, 1, 77) + struct.pack("<II", 0xABCD, 9) + b"\xee\xee"
    overrun = b"\x92" + header(0, 2, 5) + struct.pack("<II", 1, 7)
    short = bytes([0x92, 1, 2, 3, 4, 5, 6, 7, 8, 9])
    shrink4 = b"\x99" + bytes(range(1, 18))
    commands = [
        hashed_message(0, extended),
        hashed_message(0, b"\x79" + header(1, 1, ticks_2018) + b"\x05\x00\x00\x00%d\x00m.c\x00", 5),
        hashed_message(1, shrink3),
        hashed_message(1, missing, 1514764800),
        hashed_message(1, overrun),
        hashed_message(1, short),
        hashed_message(2, shrink4, 1514764800),
        hashed_message(2, b"\x99" + short[1:]),
    ]
    return [table + b"\x00" + c for c in commands] + [table + b"\x00" + b"".join(commands), b"\x00" + b"".join(commands)]


def main():
    diag = hex_fixtures("Shared/DiagBufferTest.cpp", "Shared/DiagLogTest.cpp", "Shared/DiagSubsystemTest.cpp",
                        "Shared/DiagLogMaskTest.cpp", "jni/ISFItemKindsTest.cpp")
    # Requests (0x4B, 0x5D, 0x73 towards the target) and responses.
    write("diag_views", [b"\x00" + d for d in diag] + [b"\x80" + d for d in diag if d[0] in (0x4B, 0x5D, 0x73, 0x80)])

    hdlc = hex_fixtures("Shared/HDLCTest.cpp", "Shared/CRCTest.cpp", "jni/JvmTest.cpp", "jni/EntryTest.cpp")
    write("hdlc", [b"\x00" + d for d in hdlc] + [b"\x03" + d for d in hdlc[:10]])

    items = hex_fixtures("jni/ISFItemKindsTest.cpp", "jni/ISFStoreTest.cpp", "jni/EntryTest.cpp",
                         "jni/ToolVersionTest.cpp")
    store = [record(0x02, d) for d in items] + [record(0x06, d) for d in items if d[0] in (0x4B, 0x60, 0x73, 0x80)]
    store.append(b"".join(record(0x03, d) for d in items[:40]))
    store.append(record(0x0A, items[0]) + record(0x00, b"\x03\x00\x00\x00" + items[-1]))
    write("isf_store", store)

    write("wcdma_accumulator", wcdma_seeds())

    bitdata = hex_fixtures("Shared/BitFieldsTest.cpp")
    bit_seeds = []
    for i, d in enumerate(bitdata):
        steps = bytes([(3 + 5 * i) % 70, i & 0x87, 0, 8, 0x03, 0, 64, 0x87, 0, 1, 0x04, 5])
        bit_seeds.append(bytes([len(steps) // 3]) + steps + d)
    write("bit_parser", bit_seeds)

    texts = literals("Shared/StringUtilsTest.cpp", keep=lambda b: 0 < len(b) < 200)
    write("string_utils", [bytes([i % 37, 64, 1, 0x20]) + t for i, t in enumerate(texts)]
          + [bytes([0, 64, 0]) + t for t in texts if b"%" in t])

    formats = literals("Xtl/FormatTest.cpp", "Xtl/FormatEngineTest.cpp", "Xtl/FormatFloatTest.cpp",
                       "Xtl/FormatGlibcTest.cpp", keep=lambda b: b"%" in b)
    write("format", [bytes([5, 0xFD, 3, 0, i & 0xFF]) + f for i, f in enumerate(formats)])

    # The hostile formats and the edge list of printf over Atoms, behind
    # argument lists of a huge '*', a negative one, texts and numbers.
    source = (TESTS / "Xtl/AtomFormatTest.cpp").read_text()
    hostile = source[source.index("HostileFormatsStayInBounds"):source.index("WidthsAndPrecisionsAreClamped")]
    atom_formats = [unescape(m.group(1)) for m in LITERAL.finditer(hostile)]
    atom_formats = [f for f in atom_formats if b"%" in f] + literals("Xtl/AtomFormatTest.cpp", keep=lambda b: b"%" in b)
    int32 = lambda v: bytes([3]) + struct.pack("<iI", v, 0)
    headers = [
        bytes([4]) + int32(0x7FFFFFFF) + int32(-1) + bytes([13]) + b"ab%s\0\0\0\0\0" + bytes([12]) + struct.pack("<d", 1.5),
        bytes([3]) + int32(-2147483648) + int32(4096) + bytes([14]) + b"\xff\xfe\0\0\0\0\0\0",
        bytes([2]) + int32(0) + int32(0),
    ]
    write("atom_format", [headers[i % len(headers)] + f for i, f in enumerate(atom_formats)])

    paths = literals("System/PathNormaliseTest.cpp", "System/PathOperationsTest.cpp",
                     keep=lambda b: len(b) < 100)
    write("path", [bytes([len(a)]) + a + b for a, b in zip(paths, paths[1:] + paths[:1])])

    bit_texts = literals("Bit/BufferTextTest.cpp", "Bit/BufferTest.cpp", keep=lambda b: 0 < len(b) < 120)
    write("bit_buffer", [bytes([i % 3, 3, 0, 8, 0, 0, 3, 17, 5, 3, 9, 64, 2, 6]) + t for i, t in enumerate(bit_texts)])

    numbers = literals("Xtl/NumberParserTest.cpp", keep=lambda b: len(b) < 80)
    write("number_parser", [bytes([i & 1]) + t for i, t in enumerate(numbers)])

    parsed = literals("Variant/AtomParseTest.cpp", keep=lambda b: len(b) < 80)
    write("atom_parse", [bytes([i % 24, 0xFF if i % 2 else i % 8]) + t for i, t in enumerate(parsed)])

    text = literals("Lang/Platform/EncodingTest.cpp", "Lang/Platform/BasicStringTest.cpp",
                    keep=lambda b: len(b) < 200)
    uni = [b"\x00\x01" + t for t in text]
    for t in text[:20]:
        try:
            s = t.decode("utf-8")
        except UnicodeDecodeError:
            continue
        uni.append(b"\x01\x03" + s.encode("utf-16-le", "surrogatepass"))
        uni.append(b"\x02\x05" + s.encode("utf-32-le", "surrogatepass"))
    uni.append(b"\x01\x00" + b"\x00\xD8\x00\xDC\x3D\xD8")
    write("unicode", uni)

    stream_seeds()
    write("vlf", vlf_seeds())
    # The DLF corpus (made by hand) and the VLF seeds, each copied into
    # every format; the ISF files of the isf_read corpus (made by hand)
    # into ISF and DLF; the recordings into one format each, in turn.
    dlf = [p.read_bytes() for p in sorted((CORPUS / "dlf_file").iterdir())]
    isf = [p.read_bytes() for p in sorted((CORPUS / "isf_read").iterdir())]
    recordings = [(16 if v[0] & 1 else 12, v[1:]) for v in vmdl_seeds()]
    write("save_as", [bytes([f]) + d for d in dlf for f in range(3)]
          + [bytes([4 + f]) + v for v in vlf_seeds() for f in range(3)]
          + [bytes([8 + f]) + i for i in isf for f in (2, 0)]
          + [bytes([kind + n % 3]) + r for n, (kind, r) in enumerate(recordings)])
    write("vmdl_recording", vmdl_seeds())
    write("hashed_message", hashed_message_seeds())

    # The arrays of the entry tests to both entries; a payload whose frame
    # passes one buffer.
    entries = hex_fixtures("jni/EntryTest.cpp")
    write("vmdl_entries", [b"\x00" + e for e in entries] + [b"\x01" + e for e in entries]
          + [b"\x00\x03\x00\x00\x00" + b"\x7e" * 9000])


if __name__ == "__main__":
    main()
