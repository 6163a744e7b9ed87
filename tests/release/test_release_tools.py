"""The release maker's scripts: the key pair they make, the folder they sign, and that openssl on
its own accepts the signature the updater will check."""

import base64
import hashlib
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOLS = Path(__file__).resolve().parents[2] / "tools" / "release"
sys.path.insert(0, str(TOOLS))
import release_crypto  # noqa: E402


def run(script, *args):
    return subprocess.run([sys.executable, str(TOOLS / script), *map(str, args)],
                          capture_output=True, text=True, check=False)


def openssl(*args):
    return subprocess.run(["openssl", *map(str, args)], capture_output=True, check=False)


class ReleaseToolsTest(unittest.TestCase):
    def setUp(self):
        temp = tempfile.TemporaryDirectory(prefix="glimra-release-")
        self.addCleanup(temp.cleanup)
        self.root = Path(temp.name)

    def make_keys(self, name="keys"):
        result = run("make-keys.py", self.root / name)
        self.assertEqual(result.returncode, 0, result.stderr)
        folder = self.root / name
        return folder / "release-private.pem", (folder / "release-public.txt").read_text().strip()

    def release_dir(self, files):
        folder = self.root / "release"
        folder.mkdir()
        for name, data in files.items():
            (folder / name).write_bytes(data)
        return folder

    def openssl_verifies(self, private_key, message, signature_b64):
        """openssl's own judgement, with the public key openssl derives from the private key and
        a DER signature that openssl's ASN.1 generator builds from r and s."""
        raw = base64.b64decode(signature_b64, validate=True)
        self.assertEqual(len(raw), 64)
        work = Path(tempfile.mkdtemp(dir=self.root))
        (work / "sig.der").write_bytes(openssl_der(int.from_bytes(raw[:32], "big"),
                                                   int.from_bytes(raw[32:], "big")))
        openssl("pkey", "-in", private_key, "-pubout", "-out", work / "public.pem")
        result = openssl("dgst", "-sha256", "-verify", work / "public.pem", "-signature",
                         work / "sig.der", message)
        return result.returncode == 0

    def test_keys_are_a_p256_pair_the_private_one_private_and_never_overwritten(self):
        private, public = self.make_keys()
        self.assertEqual(stat.S_IMODE(os.stat(private).st_mode), 0o600)
        point = base64.b64decode(public, validate=True)
        self.assertEqual(len(point), 65)
        self.assertEqual(point[0], 0x04)
        der = openssl("pkey", "-in", private, "-pubout", "-outform", "DER").stdout
        self.assertEqual(der[-65:], point, "the public point is the private key's")
        self.assertIn("prime256v1", openssl("pkey", "-in", private, "-noout", "-text").stdout
                      .decode())

        before = private.read_bytes()
        again = run("make-keys.py", private.parent)
        self.assertEqual(again.returncode, 1)
        self.assertIn("exists already", again.stderr)
        self.assertEqual(private.read_bytes(), before)

    def test_the_signed_folder_holds_copies_lists_and_a_manifest_signed_for_the_key(self):
        private, public = self.make_keys()
        files = {"Ostrel.exe": b"MZ" + bytes(range(256)) * 40, "Brambex.exe": b"MZ brambex",
                 "설명서.txt": "한글 설명".encode("cp949"), "empty.dat": b""}
        release = self.release_dir(files)
        (release / "old").mkdir()
        (release / "old" / "Ostrel.exe").write_bytes(b"left out")
        out = self.root / "out"

        result = run("sign-release.py", "--key", private, "--version", " 2.7.1\r\n",
                     "--check-with", public, release, out)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("'old' left out", result.stderr)

        names = sorted(files)
        self.assertEqual(sorted(p.name for p in out.iterdir()),
                         sorted(names + ["version.ini", "filelist.ini", "manifest.txt",
                                         "manifest.sig"]))
        for name in names:
            self.assertEqual((out / name).read_bytes(), files[name], name)
        self.assertEqual((out / "version.ini").read_bytes(), b"2.7.1\r\n")
        self.assertEqual((out / "filelist.ini").read_bytes(),
                         "".join(f"{n};{len(files[n])}\r\n" for n in names).encode("cp949"))
        manifest = (out / "manifest.txt").read_bytes()
        self.assertEqual(manifest, ("version;2.7.1\r\n" + "".join(
            f"{n};{len(files[n])};{hashlib.sha256(files[n]).hexdigest()}\r\n"
            for n in names)).encode("cp949"))

        signature = (out / "manifest.sig").read_text()
        self.assertTrue(self.openssl_verifies(private, out / "manifest.txt", signature))
        (out / "manifest.txt").write_bytes(manifest.replace(b"2.7.1", b"2.7.2"))
        self.assertFalse(self.openssl_verifies(private, out / "manifest.txt", signature),
                         "a changed manifest must not verify")

    def test_a_public_key_of_another_pair_fails_the_check_and_leaves_no_signature(self):
        private, _ = self.make_keys("mine")
        _, other = self.make_keys("other")
        release = self.release_dir({"Ostrel.exe": b"MZ"})
        result = run("sign-release.py", "--key", private, "--version", "2.7.1", "--check-with",
                     other, release, self.root / "out")
        self.assertEqual(result.returncode, 1)
        self.assertIn("does not verify", result.stderr)
        self.assertFalse((self.root / "out" / "manifest.sig").exists())

    def test_what_the_file_list_or_the_updater_could_not_take_is_refused(self):
        private, _ = self.make_keys()
        cases = [
            ("a name the release writes itself", {"VERSION.ini": b"1"}, "2.7.1", "uses for itself"),
            ("the updater's staging folder", {"update.staging": b"1"}, "2.7.1", "uses for itself"),
            ("a separator of the file list", {"a;b.exe": b"1"}, "2.7.1", "cannot hold"),
            ("a separator of the URL", {"a&b.exe": b"1"}, "2.7.1", "cannot hold"),
            ("a device name", {"con.txt": b"1"}, "2.7.1", "device name"),
            ("a trailing dot", {"Ostrel.": b"1"}, "2.7.1", "ends with a dot"),
            ("no code page 949 form", {"\u2603\u00e6.txt": b"1"}, "2.7.1", "code page 949"),
            ("a version of two lines", {"Ostrel.exe": b"1"}, "2.7.1\r\n2.7.2", "one line"),
            ("an empty version", {"Ostrel.exe": b"1"}, " \r\n", "version text is empty"),
            ("no files at all", {}, "2.7.1", "holds no files"),
        ]
        for name, files, version, reason in cases:
            with self.subTest(name):
                release = self.release_dir(files)
                out = self.root / "out"
                result = run("sign-release.py", "--key", private, "--version", version, release,
                             out)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(reason, result.stderr)
                self.assertFalse(out.exists(), "nothing written")
                for path in release.iterdir():
                    path.unlink()
                release.rmdir()

    def test_an_output_folder_that_is_not_empty_is_refused(self):
        private, _ = self.make_keys()
        release = self.release_dir({"Ostrel.exe": b"MZ"})
        out = self.root / "out"
        out.mkdir()
        (out / "Ostrel.exe").write_bytes(b"an older release")
        result = run("sign-release.py", "--key", private, "--version", "2.7.1", release, out)
        self.assertEqual(result.returncode, 1)
        self.assertEqual((out / "Ostrel.exe").read_bytes(), b"an older release")

    def test_an_unsigned_folder_signed_later_is_the_folder_signed_at_once(self):
        """The build machine writes the release without the key; where the key is kept,
        --sign-folder adds the signature."""
        private, public = self.make_keys()
        files = {"Ostrel.exe": b"MZ ostrel" * 1000, "Brambex.exe": b"MZ brambex"}
        release = self.release_dir(files)
        at_once, later = self.root / "at-once", self.root / "later"
        self.assertEqual(run("sign-release.py", "--key", private, "--version", "2.7.1", release,
                             at_once).returncode, 0)

        unsigned = run("sign-release.py", "--unsigned", "--version", "2.7.1", release, later)
        self.assertEqual(unsigned.returncode, 0, unsigned.stderr)
        self.assertIn("UNSIGNED", unsigned.stdout)
        self.assertFalse((later / "manifest.sig").exists())
        for path in at_once.iterdir():
            if path.name != "manifest.sig":
                self.assertEqual((later / path.name).read_bytes(), path.read_bytes(), path.name)

        signed = run("sign-release.py", "--key", private, "--check-with", public,
                     "--sign-folder", later)
        self.assertEqual(signed.returncode, 0, signed.stderr)
        self.assertTrue(self.openssl_verifies(private, later / "manifest.txt",
                                              (later / "manifest.sig").read_text()))
        again = run("sign-release.py", "--key", private, "--sign-folder", later)
        self.assertEqual(again.returncode, 1)
        self.assertIn("signed already", again.stderr)

    def test_a_folder_that_is_not_what_its_manifest_lists_is_not_signed(self):
        private, _ = self.make_keys()
        release = self.release_dir({"Ostrel.exe": b"MZ ostrel", "Brambex.exe": b"MZ brambex"})

        def flip_byte(folder):
            data = bytearray((folder / "Ostrel.exe").read_bytes())
            data[3] ^= 1
            (folder / "Ostrel.exe").write_bytes(data)

        cases = [
            ("a file changed, its size kept", flip_byte, "is not the file"),
            ("a file added", lambda f: (f / "extra.dll").write_bytes(b"MZ"), "does not list"),
            ("a listed file missing", lambda f: (f / "Brambex.exe").unlink(), "not in the folder"),
            ("version.ini of another version",
             lambda f: (f / "version.ini").write_bytes(b"2.7.2\r\n"), "version.ini"),
            ("filelist.ini naming fewer files",
             lambda f: (f / "filelist.ini").write_bytes(b"Ostrel.exe;9\r\n"), "filelist.ini"),
            ("a manifest line of another shape", lambda f: (f / "manifest.txt").write_bytes(
                (f / "manifest.txt").read_bytes() + b"x;y\r\n"), "no name;size;sha256"),
        ]
        for name, spoil, reason in cases:
            with self.subTest(name):
                folder = self.root / "unsigned"
                shutil.rmtree(folder, ignore_errors=True)
                self.assertEqual(run("sign-release.py", "--unsigned", "--version", "2.7.1",
                                     release, folder).returncode, 0)
                spoil(folder)
                result = run("sign-release.py", "--key", private, "--sign-folder", folder)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(reason, result.stderr)
                self.assertFalse((folder / "manifest.sig").exists())


class SignatureFormTest(unittest.TestCase):
    """r and s are fixed 32-byte fields in the raw form, minimal signed integers in DER: short
    values get padded, values with the top bit set get a zero byte in DER."""

    def test_raw_and_der_forms_convert_both_ways(self):
        cases = [(1, 2**255 + 5), (2**248 - 1, 0x80), (2**256 - 1, 2**256 - 2), (0x7F, 1)]
        for r, s in cases:
            with self.subTest(r=hex(r), s=hex(s)):
                raw = r.to_bytes(32, "big") + s.to_bytes(32, "big")
                der = openssl_der(r, s)
                self.assertEqual(release_crypto.der_signature(raw), der)
                self.assertEqual(release_crypto.raw_signature(der), raw)

    def test_a_signature_that_is_no_der_is_refused(self):
        for der in [b"", b"\x31\x06\x02\x01\x01\x02\x01\x01", b"\x30\x06\x02\x01\x01\x02\x01",
                    b"\x30\x03\x02\x01\x01", b"\x30\x26\x02\x21" + b"\x01" * 33 + b"\x02\x01\x01"]:
            with self.subTest(der=der.hex()):
                with self.assertRaises(release_crypto.ReleaseToolError):
                    release_crypto.raw_signature(der)


def openssl_der(r, s):
    """DER SEQUENCE { INTEGER r, INTEGER s } as openssl's ASN.1 generator writes it."""
    with tempfile.TemporaryDirectory(prefix="glimra-der-") as folder:
        config, out = Path(folder) / "sig.cnf", Path(folder) / "sig.der"
        config.write_text(f"asn1=SEQUENCE:sig\n[sig]\nr=INTEGER:0x{r:x}\ns=INTEGER:0x{s:x}\n")
        result = openssl("asn1parse", "-genconf", config, "-out", out, "-noout")
        if result.returncode != 0:
            raise AssertionError(result.stderr.decode())
        return out.read_bytes()


if __name__ == "__main__":
    unittest.main()
