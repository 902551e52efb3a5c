"""A peer written as a scripting user would: zlib and ElementTree."""
import struct
import sys
import xml.etree.ElementTree as ET
import zlib


def main() -> int:
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    compressed, inflated = struct.unpack_from("<II", data, 40)
    document = zlib.decompress(data[52:52 + compressed], bufsize=inflated)
    root = ET.fromstring(document)
    out = sys.stdout.buffer
    out.write(b"Type,PosX,PosY,Orientation,Player,Name")
    for obj in root[1]:
        children = list(obj)
        values = [children[0].text, children[1][0].text, children[1][1].text, children[2].text, children[4].text,
                  children[6].text or ""]
        out.write(("\n" + ",".join(values)).encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
