#!/usr/bin/env python3
"""Names the parts in which two builds of one Windows program differ.

    compare_pe.py FIRST.exe SECOND.exe [--folder FOLDER]...

Exit 0 when the files are byte for byte the same, 1 when they differ (each differing part is
printed: a header field, a section, a data directory's table, the symbol table with the symbols
found in only one of them), 2 when a file is no PE image. Each --folder (the build folders, the
source folder) is also looked for inside both programs (as bytes, as UTF-16, and with '/' turned
into '_', the way tools make symbol names of paths), and a program holding one counts as a
difference: a program that carries the path it was built in can never be rebuilt byte for byte
elsewhere.

Python 3 standard library only.
"""
import argparse
import struct
import sys

DIRECTORY_NAMES = [
    "export table", "import table", "resource table", "exception table",
    "certificate table", "base relocation table", "debug directory", "architecture data",
    "global pointer", "TLS table", "load configuration", "bound import table",
    "import address table", "delay-import table", "CLR header", "reserved directory",
]

# (offset in the COFF header, size, name)
COFF_FIELDS = [
    (0, 2, "Machine"), (2, 2, "NumberOfSections"), (4, 4, "TimeDateStamp (the link time)"),
    (8, 4, "PointerToSymbolTable"), (12, 4, "NumberOfSymbols"),
    (16, 2, "SizeOfOptionalHeader"), (18, 2, "Characteristics"),
]

# (offset in the optional header, size, name); PE32+ and PE32 agree up to BaseOfCode.
OPTIONAL_FIELDS_COMMON = [
    (2, 1, "MajorLinkerVersion"), (3, 1, "MinorLinkerVersion"), (4, 4, "SizeOfCode"),
    (8, 4, "SizeOfInitializedData"), (12, 4, "SizeOfUninitializedData"),
    (16, 4, "AddressOfEntryPoint"), (20, 4, "BaseOfCode"),
]
OPTIONAL_FIELDS_TAIL = [  # offsets in a PE32+ optional header
    (24, 8, "ImageBase"), (40, 2, "MajorOperatingSystemVersion"),
    (44, 2, "MajorImageVersion"), (46, 2, "MinorImageVersion"), (56, 4, "SizeOfImage"),
    (60, 4, "SizeOfHeaders"), (64, 4, "CheckSum"), (68, 2, "Subsystem"),
    (70, 2, "DllCharacteristics"),
]


class NotPe(Exception):
    pass


class PeImage:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        if len(d) < 0x40 or d[:2] != b"MZ":
            raise NotPe(f"{path}: no MZ header")
        self.pe = struct.unpack_from("<I", d, 0x3C)[0]
        if self.pe + 24 > len(d) or d[self.pe:self.pe + 4] != b"PE\0\0":
            raise NotPe(f"{path}: no PE signature")
        self.coff = self.pe + 4
        (_, self.section_count, _, self.symbols_at, self.symbol_count,
         optional_size, _) = struct.unpack_from("<HHIIIHH", d, self.coff)
        self.optional = self.coff + 20
        self.optional_size = optional_size
        magic = struct.unpack_from("<H", d, self.optional)[0]
        self.pe32plus = magic == 0x20B
        directories = self.optional + (112 if self.pe32plus else 96)
        count = struct.unpack_from("<I", d, directories - 4)[0]
        self.directories = [struct.unpack_from("<II", d, directories + 8 * i)
                            for i in range(min(count, 16))]
        self.section_table = self.optional + optional_size
        self.sections = []
        for i in range(self.section_count):
            at = self.section_table + 40 * i
            name = d[at:at + 8].rstrip(b"\0").decode("latin-1")
            vsize, rva, raw_size, raw_at = struct.unpack_from("<IIII", d, at + 8)
            self.sections.append((self.long_name(name), rva, vsize, raw_at, raw_size))

    def long_name(self, name):
        # A name "/123" is an offset into the string table (mingw writes such long names).
        if name.startswith("/") and name[1:].isdigit() and self.symbols_at:
            at = self.string_table_at() + int(name[1:])
            end = self.data.find(b"\0", at)
            if 0 <= at < len(self.data) and end > at:
                return self.data[at:end].decode("latin-1")
        return name

    def string_table_at(self):
        return self.symbols_at + 18 * self.symbol_count

    def field(self, base, offset, size):
        return self.data[base + offset:base + offset + size]

    def section_bytes(self, name):
        for n, _, _, raw_at, raw_size in self.sections:
            if n == name:
                return self.data[raw_at:raw_at + raw_size]
        return None

    def rva_bytes(self, rva, size):
        for _, start, vsize, raw_at, raw_size in self.sections:
            if start <= rva < start + max(vsize, raw_size):
                at = raw_at + (rva - start)
                return self.data[at:at + size]
        return b""

    def symbol_names(self):
        if not self.symbols_at or self.symbols_at >= len(self.data):
            return set()
        names = set()
        strings = self.string_table_at()
        i = 0
        while i < self.symbol_count:
            at = self.symbols_at + 18 * i
            raw = self.data[at:at + 8]
            if raw[:4] == b"\0\0\0\0":
                offset = struct.unpack_from("<I", raw, 4)[0]
                end = self.data.find(b"\0", strings + offset)
                name = self.data[strings + offset:end]
            else:
                name = raw.rstrip(b"\0")
            names.add(name.decode("latin-1"))
            aux = self.data[at + 17] if at + 17 < len(self.data) else 0
            i += 1 + aux
        return names

    def region_of(self, offset):
        """The part of the file a byte offset lies in, for the report."""
        if offset < self.pe:
            return "the DOS header and stub"
        if offset < self.optional:
            return "the COFF header"
        if offset < self.section_table:
            return "the optional header"
        if offset < self.section_table + 40 * self.section_count:
            return "the section table"
        for name, _, _, raw_at, raw_size in self.sections:
            if raw_at <= offset < raw_at + raw_size:
                return f"section {name}"
        if self.symbols_at and self.symbols_at <= offset < self.string_table_at():
            return "the symbol table"
        if self.symbols_at and offset >= self.string_table_at():
            return "the symbol names (string table)"
        return "bytes outside every section"


def field_differences(one, two, base_one, base_two, fields):
    out = []
    for offset, size, name in fields:
        a, b = one.field(base_one, offset, size), two.field(base_two, offset, size)
        if a != b:
            out.append(f"{name}: {int.from_bytes(a, 'little'):#x} / "
                       f"{int.from_bytes(b, 'little'):#x}")
    return out


def compare(one, two):
    """Lists the differing parts, in file order."""
    report = []
    if one.data[:one.pe] != two.data[:two.pe]:
        report.append("the DOS header and stub differ")
    for line in field_differences(one, two, one.coff, two.coff, COFF_FIELDS):
        report.append(f"COFF header, {line}")
    fields = OPTIONAL_FIELDS_COMMON + (OPTIONAL_FIELDS_TAIL if one.pe32plus and two.pe32plus
                                       else [])
    for line in field_differences(one, two, one.optional, two.optional, fields):
        report.append(f"optional header, {line}")
    for i, name in enumerate(DIRECTORY_NAMES):
        a = one.directories[i] if i < len(one.directories) else (0, 0)
        b = two.directories[i] if i < len(two.directories) else (0, 0)
        if a != b:
            report.append(f"{name}: at {a[0]:#x}, {a[1]} bytes / at {b[0]:#x}, {b[1]} bytes")
        elif a[1] and one.rva_bytes(*a) != two.rva_bytes(*b):
            report.append(f"{name}: contents differ")
    names_one = [s[0] for s in one.sections]
    names_two = [s[0] for s in two.sections]
    if names_one != names_two:
        report.append(f"sections: {' '.join(names_one)} / {' '.join(names_two)}")
    for name in names_one:
        a, b = one.section_bytes(name), two.section_bytes(name)
        if b is None:
            continue
        if len(a) != len(b):
            report.append(f"section {name}: {len(a)} / {len(b)} bytes")
        elif a != b:
            first = next(i for i in range(len(a)) if a[i] != b[i])
            count = sum(1 for x, y in zip(a, b) if x != y)
            report.append(f"section {name}: {count} bytes differ, the first at "
                          f"{first:#x} in it")
    symbols_one, symbols_two = one.symbol_names(), two.symbol_names()
    if symbols_one != symbols_two:
        only_one = sorted(symbols_one - symbols_two)
        only_two = sorted(symbols_two - symbols_one)
        report.append(f"symbol table: {len(only_one)} symbols only in the first, "
                      f"{len(only_two)} only in the second")
        for title, names in (("only in the first", only_one), ("only in the second", only_two)):
            for name in names[:8]:
                report.append(f"    {title}: {name}")
            if len(names) > 8:
                report.append(f"    {title}: ... and {len(names) - 8} more")
    elif one.data[one.symbols_at:] != two.data[two.symbols_at:] and one.symbols_at:
        report.append("symbol table: same names, other values or order")
    if not report:
        report.append(f"{len(one.data)} / {len(two.data)} bytes; no part named above differs, "
                      f"the first differing byte is in "
                      f"{one.region_of(first_difference(one.data, two.data))}")
    return report


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def path_forms(folder):
    folder = folder.rstrip("/")
    forms = {folder.encode(), folder.encode("utf-16-le"), folder.replace("/", "_").encode()}
    return [f for f in forms if len(f) >= 4]


def folder_mentions(image, folder):
    """Where a program holds its build folder's path, one line per part."""
    found = {}
    for form in path_forms(folder):
        at = image.data.find(form)
        while at >= 0:
            region = image.region_of(at)
            found[region] = found.get(region, 0) + 1
            at = image.data.find(form, at + 1)
    return [f"{count} times in {region}" for region, count in sorted(found.items())]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("first")
    parser.add_argument("second")
    parser.add_argument("--folder", action="append", default=[],
                        help="a folder whose path must not be in either program")
    args = parser.parse_args()
    try:
        one, two = PeImage(args.first), PeImage(args.second)
    except (NotPe, OSError, struct.error) as e:
        print(f"compare: {e}")
        return 2
    status = 0
    if one.data != two.data:
        status = 1
        print(f"{args.first} and {args.second} differ:")
        for line in compare(one, two):
            print(f"  {line}")
    for image, path in ((one, args.first), (two, args.second)):
        for folder in args.folder:
            mentions = folder_mentions(image, folder)
            if mentions:
                status = 1
                print(f"{path} holds the path of {folder}:")
                for line in mentions:
                    print(f"  {line}")
    return status


if __name__ == "__main__":
    sys.exit(main())
