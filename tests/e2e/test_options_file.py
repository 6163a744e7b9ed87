"""The options file from the outside: a file that the user's editor saved as "Unicode" (UTF-16LE
with a byte order mark), with a comment, a key the program does not know and a section of
another program, goes through a hide, which closes the settings window and so saves the
options. Everything the program did not write must come back as it was, in the same encoding,
and the setting it held must still be set."""

import codecs
import unittest

from harness import wait_until
from test_engine import EngineTest

OPTIONS_FILE = "Ostrel060216.ini"

# Every option key the save writes; the file below holds only Check_sound.
OPTION_KEYS = {"Check_Messenger", "Check_Player", "Check_explorer", "Check_exename", "chkCtrl1",
               "cboHotkey1", "ShowState", "AutoExcute", "Check_sound", "RadioChatOnly",
               "Check_title", "Check_glimra", "HideState", "ChatNick", "HideState_web",
               "HideState_pro", "CheckMouse"}
# Keys that came later: a save writes them after all the others, in this order.
LATER_KEYS = ["chkAlt1", "chkShift1", "Check_KakaoTalk", "Check_LINE", "Check_Telegram",
              "Check_Discord", "Check_Slack", "Check_Teams", "Check_PotPlayer", "Check_VLC",
              "Check_Spotify", "Check_Chrome", "Check_Edge", "Check_Whale", "Check_Firefox"]

# Check_sound=1 is not the default: a load that missed it would save "Check_sound=0". The notice
# of the first start was seen long ago.
HEAD = ("; 내 설정 (메모장에서 고침)\r\n[option]\r\nBeforeExcute=1\r\nCheck_sound=1\r\n"
        "MyOwnKey=내 값\r\n")
TAIL = "\r\n[다른 프로그램]\r\nCheck_sound=0\r\n"


class OptionsFileTest(EngineTest):
    def test_unicode_file_keeps_its_encoding_and_what_the_program_does_not_know(self):
        path = self.data / OPTIONS_FILE
        before = codecs.BOM_UTF16_LE + (HEAD + TAIL).encode("utf-16-le")
        path.write_bytes(before)
        self.open_bystander()
        self.start_ostrel()
        self.press_hotkey()

        def changed():
            # The save replaces the file in one step: any change seen is all of it.
            data = path.read_bytes()
            return data if data != before else None

        data = wait_until(changed, "options saved by the hide pass")
        self.assertTrue(data.startswith(codecs.BOM_UTF16_LE), data[:16])
        text = data[len(codecs.BOM_UTF16_LE):].decode("utf-16-le")
        self.assertTrue(text.startswith(HEAD), text)
        self.assertTrue(text.endswith(TAIL), text)
        # The keys the file lacked follow its last key line in the section.
        added = text[len(HEAD):len(text) - len(TAIL)]
        self.assertTrue(added.endswith("\r\n"), added)
        keys = [line.split("=", 1)[0] for line in added.split("\r\n")[:-1]]
        self.assertEqual(set(keys), (OPTION_KEYS - {"Check_sound"}) | set(LATER_KEYS))
        self.assertEqual(keys[-len(LATER_KEYS):], LATER_KEYS)
        self.assertIn("CheckMouse=0\r\n", added)


if __name__ == "__main__":
    unittest.main()
