"""The chat server's systemd unit: the command it runs turns the environment file's settings into
the server's options (and no setting into an option it did not name), and systemd finds no fault
in it."""

import json
import os
import shlex
import shutil
import subprocess
import tempfile
import textwrap
import unittest
from pathlib import Path

DEPLOY = Path(__file__).resolve().parents[2] / "deploy"
UNIT = DEPLOY / "glimra-chat-server.service"
ENV_FILE = DEPLOY / "glimra-chat-server.env"
INSTALLED = "/usr/local/bin/glimra-chat-server"


def unit_settings():
    settings = {}
    for line in UNIT.read_text().splitlines():
        if line and not line.startswith(("#", "[")):
            key, value = line.split("=", 1)
            settings.setdefault(key, []).append(value)
    return settings


def environment_file(text):
    """KEY=VALUE lines as systemd's EnvironmentFile= reads them (comments and blank lines
    skipped; the values here need no quoting)."""
    values = {}
    for line in text.splitlines():
        line = line.strip()
        if line and not line.startswith("#"):
            key, value = line.split("=", 1)
            values[key] = value
    return values


class ChatServerUnitTest(unittest.TestCase):
    def setUp(self):
        temp = tempfile.TemporaryDirectory(prefix="glimra-unit-")
        self.addCleanup(temp.cleanup)
        self.root = Path(temp.name)
        # Stands in for the server: reports the options it was given.
        self.server = self.root / "glimra-chat-server"
        self.server.write_text("#!/usr/bin/env python3\nimport json, sys\n"
                               "print(json.dumps(sys.argv[1:]))\n")
        self.server.chmod(0o755)

    def run_exec_start(self, environment):
        (command,) = unit_settings()["ExecStart"]
        # systemd turns "$$" into "$" and splits the line as the shell would here.
        argv = shlex.split(command.replace("$$", "$"))
        argv = [arg.replace(INSTALLED, str(self.server)) for arg in argv]
        result = subprocess.run(argv, env={"PATH": os.environ["PATH"], **environment},
                                capture_output=True, text=True, check=False)
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout)

    def test_the_environment_file_feeds_listen_redis_and_the_further_options(self):
        example = environment_file(ENV_FILE.read_text())
        self.assertEqual(self.run_exec_start(example), ["--listen", "0.0.0.0:30310"],
                         "the example as shipped: one server, no Redis")
        cases = [
            ("Redis named", {"GLIMRA_CHAT_LISTEN": "127.0.0.1:4000",
                             "GLIMRA_CHAT_REDIS": "10.0.0.5:6379", "GLIMRA_CHAT_OPTIONS": ""},
             ["--listen", "127.0.0.1:4000", "--redis", "10.0.0.5:6379"]),
            ("further options split at blanks",
             {"GLIMRA_CHAT_LISTEN": "[::]:30310", "GLIMRA_CHAT_REDIS": "",
              "GLIMRA_CHAT_OPTIONS": "--rate 5  --max-per-address 16"},
             ["--listen", "[::]:30310", "--rate", "5", "--max-per-address", "16"]),
            ("a value with shell characters stays one option value",
             {"GLIMRA_CHAT_LISTEN": "$(touch pwned);x:1", "GLIMRA_CHAT_REDIS": "a b:1"},
             ["--listen", "$(touch pwned);x:1", "--redis", "a b:1"]),
            ("no file at all", {}, ["--listen", ""]),
        ]
        for name, environment, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.run_exec_start(environment), expected)
        self.assertFalse(Path("pwned").exists())

    @unittest.skipUnless(shutil.which("systemd-analyze"), "systemd-analyze is not installed")
    def test_systemd_finds_no_fault_in_the_unit(self):
        unit = self.root / UNIT.name
        unit.write_text(UNIT.read_text())
        result = subprocess.run(["systemd-analyze", "verify", str(unit)], capture_output=True,
                                text=True, check=False)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout + result.stderr, "")
        # A fault it would report: the check itself works here.
        unit.write_text(UNIT.read_text().replace("Restart=on-failure", "Restart=sometimes"))
        result = subprocess.run(["systemd-analyze", "verify", str(unit)], capture_output=True,
                                text=True, check=False)
        self.assertIn("restart specifier", result.stdout + result.stderr)

    @unittest.skipUnless(shutil.which("systemd-analyze"), "systemd-analyze is not installed")
    def test_systemd_rates_the_server_well_confined(self):
        """systemd's own exposure rating (0 confined to 10 exposed; up to 1.9 it says "OK"): the
        server has its own user, no privileges, no capabilities, a read-only system."""
        unit = self.root / UNIT.name
        unit.write_text(UNIT.read_text())
        result = subprocess.run(["systemd-analyze", "security", "--offline=true", str(unit)],
                                capture_output=True, text=True, check=False)
        verdict = result.stdout.strip().splitlines()[-1]
        self.assertRegex(verdict, r"Overall exposure level for .*: [01]\.[0-9] OK", result.stdout)
        for name in ["User=/DynamicUser=", "NoNewPrivileges=",
                     "CapabilityBoundingSet=~CAP_SYS_ADMIN", "ProtectSystem=", "ProtectHome=", "PrivateTmp=", "PrivateDevices=",
                     "MemoryDenyWriteExecute=", "SystemCallFilter=~@privileged"]:
            with self.subTest(name):
                self.assertIn(f"\u2713 {name} ", result.stdout, f"{name} not met")

if __name__ == "__main__":
    unittest.main()
