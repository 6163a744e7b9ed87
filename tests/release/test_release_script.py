"""scripts/release.sh refuses, before it installs or builds anything, a release it must not make:
a version other than the committed one, a release folder that exists, a certificate without its
password."""

import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

RELEASE_SH = Path(__file__).resolve().parents[2] / "scripts" / "release.sh"


def git(folder, *args):
    subprocess.run(["git", "-C", str(folder), *args], check=True, capture_output=True,
                   env={**os.environ, "GIT_AUTHOR_NAME": "t", "GIT_AUTHOR_EMAIL": "t@example",
                        "GIT_COMMITTER_NAME": "t", "GIT_COMMITTER_EMAIL": "t@example"})


class ReleaseScriptRefusalTest(unittest.TestCase):
    def setUp(self):
        temp = tempfile.TemporaryDirectory(prefix="glimra-release-sh-")
        self.addCleanup(temp.cleanup)
        # A repository of its own whose committed version is 3.1.4; its setup.sh only notes
        # that it ran, which none of these cases may reach.
        self.repo = Path(temp.name) / "repo"
        (self.repo / "scripts").mkdir(parents=True)
        shutil.copy(RELEASE_SH, self.repo / "scripts" / "release.sh")
        setup = self.repo / "scripts" / "setup.sh"
        setup.write_text("#!/bin/sh\ntouch \"$(dirname \"$0\")/../setup-ran\"\nexit 1\n")
        setup.chmod(0o755)
        (self.repo / "CMakeLists.txt").write_text(
            "cmake_minimum_required(VERSION 3.25)\nproject(Glimra VERSION 3.1.4 LANGUAGES CXX)\n")
        git(self.repo, "init", "-q")
        git(self.repo, "add", "-A")
        git(self.repo, "commit", "-qm", "version 3.1.4")

    def release(self, *args, **environment):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("GLIMRA_SIGN_", "GLIMRA_RELEASE_"))}
        env.update(environment)
        return subprocess.run(["bash", str(self.repo / "scripts" / "release.sh"), *args],
                              capture_output=True, text=True, check=False, env=env)

    def test_what_must_not_become_a_release_is_refused_before_anything_runs(self):
        pfx = self.repo.parent / "cert.pfx"
        pfx.write_bytes(b"any")
        cases = [
            ("another version", ["9.9.9"], {}, "not the version of this commit (3.1.4"),
            ("a prefix of the version", ["3.1"], {}, "not the version of this commit"),
            ("the version with a blank", ["3.1.4 "], {}, "not the version of this commit"),
            ("the check of another version", ["--check-reproducible", "3.1.5"], {},
             "not the version of this commit"),
            ("no version", [], {}, "usage"),
            ("a certificate without its password", ["3.1.4"], {"GLIMRA_SIGN_PFX": str(pfx)},
             "GLIMRA_SIGN_PASSWORD is not"),
            ("a certificate file that is not there", ["3.1.4"],
             {"GLIMRA_SIGN_PFX": str(pfx) + ".none", "GLIMRA_SIGN_PASSWORD": "x"}, "cannot read"),
            ("a release key that is not there", ["3.1.4"],
             {"GLIMRA_RELEASE_KEY": str(self.repo / "none.pem")}, "cannot read"),
        ]
        for name, args, environment, reason in cases:
            with self.subTest(name):
                result = self.release(*args, **environment)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(reason, result.stderr)
                self.assertFalse((self.repo / "setup-ran").exists(), "went on to setup.sh")
                self.assertFalse((self.repo / "dist").exists(), "wrote dist/")

    def test_only_the_committed_version_counts(self):
        cmake = self.repo / "CMakeLists.txt"
        cmake.write_text(cmake.read_text().replace("3.1.4", "3.1.5"))
        result = self.release("3.1.5")
        self.assertEqual(result.returncode, 1)
        self.assertIn("not the version of this commit (3.1.4", result.stderr)
        self.assertFalse((self.repo / "setup-ran").exists())

        # The committed version passes the check and the script goes on (to setup.sh here).
        self.assertEqual(self.release("3.1.4").returncode, 1)
        self.assertTrue((self.repo / "setup-ran").exists())

    def test_a_release_once_made_is_not_overwritten(self):
        made = self.repo / "dist" / "3.1.4"
        made.mkdir(parents=True)
        (made / "SHA256SUMS").write_text("uploaded\n")
        result = self.release("3.1.4")
        self.assertEqual(result.returncode, 1)
        self.assertIn("exists already", result.stderr)
        self.assertEqual((made / "SHA256SUMS").read_text(), "uploaded\n")
        self.assertFalse((self.repo / "setup-ran").exists())


if __name__ == "__main__":
    unittest.main()
