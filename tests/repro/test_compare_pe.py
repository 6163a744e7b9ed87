"""tools/repro/compare_pe.py on copies of a built program with one part changed."""
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
COMPARE = ROOT / "tools" / "repro" / "compare_pe.py"
sys.path.insert(0, str(COMPARE.parent))
import compare_pe  # noqa: E402


def run_compare(*args):
    done = subprocess.run([sys.executable, str(COMPARE), *map(str, args)],
                          capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout


class ComparePeTest(unittest.TestCase):
    def setUp(self):
        self.program = pathlib.Path(os.environ["GLIMRA_TEST_PROGRAM"])
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="glimra-compare-"))
        self.addCleanup(shutil.rmtree, self.folder)
        self.original = self.folder / "one.exe"
        shutil.copy(self.program, self.original)
        self.image = compare_pe.PeImage(self.original)

    def changed_copy(self, offset, replacement):
        data = bytearray(self.image.data)
        data[offset:offset + len(replacement)] = replacement
        copy = self.folder / "two.exe"
        copy.write_bytes(bytes(data))
        return copy

    def section(self, name):
        return next(s for s in self.image.sections if s[0] == name)

    def test_the_same_bytes_pass(self):
        status, out = run_compare(self.original, self.program)
        self.assertEqual((status, out), (0, ""))

    def test_each_planted_difference_is_named(self):
        time_stamp = self.image.coff + 4
        _, _, _, rdata_at, _ = self.section(".rdata")
        planted_path = b"/home/builder/glimra/build/windows"
        cases = [
            ("link time", time_stamp, struct.pack("<I", 0x5F000000),
             "TimeDateStamp (the link time)"),
            ("code byte", self.section(".text")[3] + 16, b"\xCC\xCC",
             "section .text: 2 bytes differ"),
            ("build path", rdata_at + 64, planted_path,
             "holds the path of /home/builder/glimra/build"),
        ]
        for what, offset, replacement, expected in cases:
            with self.subTest(what):
                copy = self.changed_copy(offset, replacement)
                status, out = run_compare(self.original, copy, "--folder",
                                          "/home/builder/glimra/build")
                self.assertEqual(status, 1, out)
                self.assertIn(expected, out)

    def test_a_path_in_a_symbol_name_is_found_in_its_underscore_form(self):
        # dlltool turns its output path into symbol names: /a/b/lib.a -> _a_b_lib_a
        strings = self.image.string_table_at() + 4
        copy = self.changed_copy(strings, b"_tmp_glimra_build_x")
        status, out = run_compare(self.original, copy, "--folder", "/tmp/glimra_build")
        self.assertEqual(status, 1, out)
        self.assertIn("in the symbol names (string table)", out)

    def test_a_file_that_is_no_program_is_refused(self):
        text = self.folder / "text.exe"
        text.write_bytes(b"not a program at all" * 10)
        status, out = run_compare(self.original, text)
        self.assertEqual(status, 2, out)


if __name__ == "__main__":
    unittest.main()
