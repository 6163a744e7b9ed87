"""scripts/sign-file.sh: a Windows program it signs verifies against the certificate's CA and no
longer after one changed byte; whatever fails leaves the file as it was, and the password never
shows on a command line or in the output."""

import json
import os
import shlex
import shutil
import subprocess
import tempfile
import textwrap
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SIGN_FILE = ROOT / "scripts" / "sign-file.sh"
# Blanks, quotes and a dollar: a password the shell must pass on untouched.
PASSWORD = "throw away $HOME 'pass\" word"


def run(*args, env=None, cwd=None):
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, check=False,
                          env=env, cwd=cwd)


def must(*args, env=None, cwd=None):
    result = run(*args, env=env, cwd=cwd)
    if result.returncode != 0:
        raise AssertionError(f"{args[0]} failed:\n{result.stdout}\n{result.stderr}")
    return result


def make_code_signing_pfx(folder, name):
    """A self-signed CA and a leaf certificate for code signing under it, as PKCS#12 with the
    chain; returns (pfx, ca certificate)."""
    folder.mkdir()
    ca_key, ca_crt = folder / "ca.key", folder / "ca.crt"
    leaf_key, leaf_csr, leaf_crt = folder / "leaf.key", folder / "leaf.csr", folder / "leaf.crt"
    must("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out",
         ca_crt, "-subj", f"/CN={name} throw-away CA", "-days", "2", "-addext",
         "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    must("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", leaf_key, "-out", leaf_csr,
         "-subj", f"/CN={name} code signing")
    extensions = folder / "leaf.ext"
    extensions.write_text("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                          "extendedKeyUsage=codeSigning\n")
    must("openssl", "x509", "-req", "-in", leaf_csr, "-CA", ca_crt, "-CAkey", ca_key,
         "-CAcreateserial", "-days", "2", "-extfile", extensions, "-out", leaf_crt)
    pfx = folder / "sign.pfx"
    must("openssl", "pkcs12", "-export", "-inkey", leaf_key, "-in", leaf_crt, "-certfile", ca_crt,
         "-out", pfx, "-passout", "env:PFX_PASSWORD",
         env={**os.environ, "PFX_PASSWORD": PASSWORD})
    return pfx, ca_crt


def build_windows_program(folder):
    source = folder / "hello.cpp"
    source.write_text("#include <cstdio>\nint main() { std::puts(\"hello\"); return 0; }\n")
    program = folder / "hello.exe"
    must("x86_64-w64-mingw32-g++-posix", "-O2", "-static", source, "-o", program)
    return program


def verifies(program, ca):
    return run("osslsigncode", "verify", "-CAfile", ca, "-in", program).returncode == 0


class SignFileTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory(prefix="glimra-sign-")
        root = Path(cls.temp.name)
        cls.pfx, cls.ca = make_code_signing_pfx(root / "mine", "Glimra test")
        _, cls.other_ca = make_code_signing_pfx(root / "other", "Someone else")
        cls.program = build_windows_program(root)

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def setUp(self):
        temp = tempfile.TemporaryDirectory(prefix="glimra-sign-case-")
        self.addCleanup(temp.cleanup)
        self.work = Path(temp.name)

    def copy_of_program(self, name="Brambex.exe"):
        target = self.work / name
        shutil.copyfile(self.program, target)
        target.chmod(0o755)
        return target

    def sign(self, path, **overrides):
        env = {k: v for k, v in os.environ.items() if not k.startswith("GLIMRA_SIGN_")}
        env.update({"GLIMRA_SIGN_PFX": str(self.pfx), "GLIMRA_SIGN_PASSWORD": PASSWORD})
        env.update(overrides)
        env = {k: v for k, v in env.items() if v is not None}
        result = run(SIGN_FILE, path, env=env)
        self.assertNotIn(PASSWORD, result.stdout + result.stderr, "the password was printed")
        return result

    def test_a_signed_program_verifies_with_its_ca_and_not_after_one_flipped_byte(self):
        program = self.copy_of_program()
        unsigned = program.read_bytes()
        self.assertFalse(verifies(program, self.ca), "an unsigned program must not verify")

        result = self.sign(program)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(verifies(program, self.ca))
        self.assertFalse(verifies(program, self.other_ca), "signed by someone else's CA?")
        self.assertEqual(os.stat(program).st_mode & 0o777, 0o755, "mode kept")
        self.assertEqual(sorted(p.name for p in self.work.iterdir()), ["Brambex.exe"],
                         "no temporary file left")

        signed = program.read_bytes()
        self.assertGreater(len(signed), len(unsigned))
        dos_stub = signed.index(b"This program cannot be run")
        listed = run("osslsigncode", "verify", "-CAfile", self.ca, "-in", program).stdout
        digest = bytes.fromhex(next(line.split(":")[1] for line in listed.splitlines()
                                    if line.startswith("Current message digest")))
        held_digest = signed.index(digest, len(unsigned) - 8)
        for what, offset in [("the DOS stub", dos_stub + 5), ("the code", len(unsigned) // 2),
                             ("the digest the signature holds", held_digest + 7)]:
            with self.subTest(what):
                tampered = bytearray(signed)
                tampered[offset] ^= 0x01
                copy = self.work / "tampered.exe"
                copy.write_bytes(tampered)
                self.assertFalse(verifies(copy, self.ca), f"a flipped byte in {what} verified")

        # Signing again replaces the signature instead of stacking a second one.
        self.assertEqual(self.sign(program).returncode, 0)
        self.assertTrue(verifies(program, self.ca))
        listed = run("osslsigncode", "verify", "-CAfile", self.ca, "-in", program).stdout
        self.assertIn("Number of verified signatures: 1", listed)

    def test_a_signing_that_fails_leaves_the_file_as_it_was_and_says_why(self):
        garbage = self.work / "garbage.pfx"
        garbage.write_bytes(b"not a PKCS#12 file")
        cases = [
            ("wrong password", {"GLIMRA_SIGN_PASSWORD": "wrong"}, "Wrong password"),
            ("no password", {"GLIMRA_SIGN_PASSWORD": None}, "GLIMRA_SIGN_PASSWORD is not set"),
            ("no certificate named", {"GLIMRA_SIGN_PFX": None}, "GLIMRA_SIGN_PFX is not set"),
            ("a certificate file that is not there",
             {"GLIMRA_SIGN_PFX": str(self.work / "none.pfx")}, "cannot read"),
            ("a certificate file that is no PKCS#12", {"GLIMRA_SIGN_PFX": str(garbage)},
             "signing"),
            ("an unreachable time-stamping service",
             {"GLIMRA_SIGN_TIMESTAMP_URL": "http://127.0.0.1:1/"}, "signing"),
        ]
        for name, overrides, reason in cases:
            with self.subTest(name):
                program = self.copy_of_program()
                before = program.read_bytes()
                result = self.sign(program, **overrides)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(reason, result.stderr)
                self.assertEqual(program.read_bytes(), before, "the file was changed")
                self.assertEqual(sorted(p.name for p in self.work.iterdir()),
                                 ["Brambex.exe", "garbage.pfx"], "a temporary file was left")

        result = self.sign(self.work / "missing.exe")
        self.assertEqual(result.returncode, 1)
        self.assertIn("is not a file", result.stderr)

    def test_the_password_reaches_osslsigncode_through_a_pipe_only(self):
        """A stand-in osslsigncode records its command line, its environment and what its
        -readpass file holds."""
        fake_bin = self.work / "bin"
        fake_bin.mkdir()
        record = self.work / "record"
        fake = fake_bin / "osslsigncode"
        fake.write_text(textwrap.dedent(f"""\
            #!/usr/bin/env python3
            import json, os, shutil, sys
            args = sys.argv[1:]
            with open(args[args.index("-readpass") + 1]) as secret:
                password = secret.read()
            with open({str(record)!r}, "w") as out:
                json.dump({{"args": args, "env": dict(os.environ), "readpass": password}}, out)
            shutil.copyfile(args[args.index("-in") + 1], args[args.index("-out") + 1])
            """))
        fake.chmod(0o755)
        program = self.copy_of_program()
        result = self.sign(program, PATH=f"{fake_bin}:{os.environ['PATH']}",
                           GLIMRA_SIGN_TIMESTAMP_URL="http://tsa.example/")
        self.assertEqual(result.returncode, 0, result.stderr)
        seen = json.loads(record.read_text())
        self.assertEqual(seen["readpass"], PASSWORD)
        for arg in seen["args"]:
            self.assertNotIn(PASSWORD, arg)
        for name, value in seen["env"].items():
            self.assertNotIn(PASSWORD, value, name)
        self.assertIn("-ts http://tsa.example/ ", " ".join(seen["args"]))

    @unittest.skipUnless(shutil.which("makensis"), "makensis is not installed")
    def test_the_installer_build_signs_the_uninstaller_it_packs(self):
        """build-installer.sh with scripts/sign-file.sh as its signing command: the uninstaller
        that goes into the installer verifies (a hook around sign-file.sh keeps a copy of it),
        and the installer, signed afterwards, verifies until one byte changes. A signing that
        fails stops the build."""
        stage = self.work / "stage"
        stage.mkdir()
        for name in ("Ostrel.exe", "Brambex.exe"):
            shutil.copyfile(self.program, stage / name)
        (stage / "version.ini").write_bytes(b"9.8.7\r\n")
        shutil.copyfile(ROOT / "res" / "Config.ini", stage / "Config.ini")
        kept = self.work / "uninstaller.exe"
        hook = self.work / "sign-and-keep.sh"
        hook.write_text(f'#!/bin/sh\nset -e\n{shlex.quote(str(SIGN_FILE))} "$1"\n'
                        f'cp "$1" {shlex.quote(str(kept))}\n')
        hook.chmod(0o755)
        installer = self.work / "out" / "Glimra-9.8.7-setup.exe"

        def build(**overrides):
            env = {k: v for k, v in os.environ.items() if not k.startswith("GLIMRA_SIGN_")}
            env.update({"GLIMRA_SIGN_PFX": str(self.pfx), "GLIMRA_SIGN_PASSWORD": PASSWORD,
                        "GLIMRA_SIGN_COMMAND": shlex.quote(str(hook))}, **overrides)
            result = run(ROOT / "installer" / "build-installer.sh", stage, "9.8.7", installer,
                         env=env)
            self.assertNotIn(PASSWORD, result.stdout + result.stderr)
            return result

        failed = build(GLIMRA_SIGN_PASSWORD="wrong")
        self.assertNotEqual(failed.returncode, 0, "an unsigned uninstaller was shipped")
        self.assertFalse(installer.exists())

        result = build()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(verifies(kept, self.ca), "the packed uninstaller is not signed")
        self.assertFalse(verifies(installer, self.ca), "signed before sign-file.sh ran?")
        self.assertEqual(self.sign(installer).returncode, 0)
        self.assertTrue(verifies(installer, self.ca))
        tampered = bytearray(installer.read_bytes())
        tampered[len(tampered) // 3] ^= 0x01
        copy = self.work / "tampered-setup.exe"
        copy.write_bytes(tampered)
        self.assertFalse(verifies(copy, self.ca))


if __name__ == "__main__":
    unittest.main()
