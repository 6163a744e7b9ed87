#!/usr/bin/env python3
"""Makes the folder of one signed release, ready to upload below the update server's base URL.

    sign-release.py --key KEY.pem --version TEXT [--check-with PUBLIC_KEY] RELEASE_DIR OUT_DIR
    sign-release.py --unsigned --version TEXT RELEASE_DIR OUT_DIR
    sign-release.py --key KEY.pem [--check-with PUBLIC_KEY] --sign-folder OUT_DIR

RELEASE_DIR holds the files to publish, flat: its top-level regular files are the release (in
the order of their names); sub-folders are left out, with a warning. OUT_DIR (new, or empty)
receives:

    <the files>     byte for byte copies
    version.ini     the version text, CR LF
    filelist.ini    "name;size" per file, CR LF after each
    manifest.txt    "version;<text>", then "name;size;sha256" per file (lower-case hex), CR LF
    manifest.sig    base64 of the raw 64-byte ECDSA P-256 signature r || s over manifest.txt

--unsigned writes everything but manifest.sig, for a build machine that must not hold the key;
--sign-folder later signs such a folder where the key is kept, after checking that its files are
exactly the ones its manifest lists (no other, none missing, each of the listed size and hash).
Texts are in code page 949, as the programs read them. --check-with verifies the written
signature with the public key given (base64 of the 65-byte point, as in Config.ini) before the
script reports success, so a key pair that does not match is found before an upload.
"""

import argparse
import base64
import hashlib
import shutil
import sys
from pathlib import Path

from release_crypto import ReleaseToolError, point_from_base64, public_point, sign, verify

ENCODING = "cp949"
# The files the script writes itself, and what the updater keeps for its own bookkeeping in the
# program folder.
RESERVED_NAMES = {"version.ini", "filelist.ini", "manifest.txt", "manifest.sig", "update.staging"}
RESERVED_SUFFIX = ".update-old"
DEVICE_NAMES = {"con", "prn", "aux", "nul", *(f"com{i}" for i in range(1, 10)),
                *(f"lpt{i}" for i in range(1, 10))}
# Characters a Windows file name cannot hold, and the file list's and the URL's separators.
FORBIDDEN_CHARACTERS = set('<>:"/\\|?*;&=\'')
LARGEST_SIZE = 2**31 - 1  # the file list's sizes are 32-bit
CHUNK = 1 << 20


def check_name(name):
    """Refuses a name that the file list, the updater or Windows could not take as it is."""
    problem = None
    if any(ord(c) < 0x20 or c in FORBIDDEN_CHARACTERS for c in name):
        problem = "holds a character a file name or the file list cannot hold"
    elif name != name.strip(" ") or name.endswith("."):
        problem = "begins or ends with a blank, or ends with a dot"
    elif name.lower() in RESERVED_NAMES or name.lower().endswith(RESERVED_SUFFIX):
        problem = "is a name the release or the updater uses for itself"
    elif name.split(".")[0].lower() in DEVICE_NAMES:
        problem = "is a device name on Windows"
    else:
        try:
            name.encode(ENCODING)
        except UnicodeEncodeError:
            problem = "cannot be written in code page 949"
    if problem:
        raise ReleaseToolError(f"file name {name!r} {problem}")


def check_version(text):
    version = text.strip("".join(chr(c) for c in range(0x21)))
    if not version:
        raise ReleaseToolError("the version text is empty")
    if "\r" in version or "\n" in version:
        raise ReleaseToolError("the version text must be one line")
    try:
        version.encode(ENCODING)
    except UnicodeEncodeError:
        raise ReleaseToolError("the version text cannot be written in code page 949") from None
    return version


def release_files(release_dir):
    """The top-level regular files, sorted by name; sub-folders are reported and left out."""
    files = []
    for entry in sorted(Path(release_dir).iterdir(), key=lambda p: p.name):
        if entry.is_dir():
            print(f"sign-release: warning: sub-folder {entry.name!r} left out (a release is flat)",
                  file=sys.stderr)
        elif entry.is_file():
            check_name(entry.name)
            if entry.stat().st_size > LARGEST_SIZE:
                raise ReleaseToolError(f"{entry.name} is larger than the file list can say")
            files.append(entry)
    if not files:
        raise ReleaseToolError(f"{release_dir} holds no files")
    return files


def prepare_out_dir(out_dir, release_dir):
    out_dir = Path(out_dir).resolve()
    release_dir = Path(release_dir).resolve()
    if out_dir == release_dir or release_dir in out_dir.parents:
        raise ReleaseToolError("OUT_DIR must lie outside RELEASE_DIR")
    if out_dir.exists() and any(out_dir.iterdir()):
        raise ReleaseToolError(f"{out_dir} is not empty: give a new or empty folder")
    out_dir.mkdir(parents=True, exist_ok=True)
    return out_dir


def copy_and_hash(source, target):
    """Copies the file and returns (size, sha256 hex) of exactly the bytes copied."""
    digest = hashlib.sha256()
    size = 0
    with open(source, "rb") as src, open(target, "wb") as out:
        while chunk := src.read(CHUNK):
            digest.update(chunk)
            out.write(chunk)
            size += len(chunk)
    shutil.copystat(source, target)
    if size > LARGEST_SIZE:
        raise ReleaseToolError(f"{source.name} grew larger than the file list can say")
    return size, digest.hexdigest()


def write_text(path, lines):
    path.write_bytes("".join(line + "\r\n" for line in lines).encode(ENCODING))


def write_unsigned_release(version, release_dir, out_dir):
    """OUT_DIR with the copies, version.ini, filelist.ini and manifest.txt: all but the
    signature."""
    version = check_version(version)
    files = release_files(release_dir)
    out_dir = prepare_out_dir(out_dir, release_dir)

    entries = [(f.name, *copy_and_hash(f, out_dir / f.name)) for f in files]
    write_text(out_dir / "version.ini", [version])
    write_text(out_dir / "filelist.ini", [f"{name};{size}" for name, size, _ in entries])
    write_text(out_dir / "manifest.txt", [f"version;{version}"] +
               [f"{name};{size};{digest}" for name, size, digest in entries])
    return out_dir, entries


def write_signature(key, out_dir, point=None):
    manifest = out_dir / "manifest.txt"
    signature = sign(key, manifest)
    (out_dir / "manifest.sig").write_bytes(base64.b64encode(signature))
    if point is not None and not verify(point, manifest, signature):
        # Without its signature the folder is of no use to anyone who uploads it by mistake.
        (out_dir / "manifest.sig").unlink()
        raise ReleaseToolError("the signature does not verify with the public key given: the "
                               "key pair does not match (nothing may be uploaded)")


def sign_release(key, version, release_dir, out_dir, check_with=None):
    point = point_from_base64(check_with) if check_with is not None else None
    public_point(key)  # a key that is no P-256 key stops here, before anything is written
    check_version(version)
    out_dir, entries = write_unsigned_release(version, release_dir, out_dir)
    write_signature(key, out_dir, point)
    return out_dir, entries


def read_lines(path):
    try:
        text = path.read_bytes().decode(ENCODING)
    except (OSError, UnicodeDecodeError) as error:
        raise ReleaseToolError(f"cannot read {path.name}: {error}") from None
    if not text.endswith("\r\n"):
        raise ReleaseToolError(f"{path.name} is not as --unsigned writes it")
    return text[:-2].split("\r\n")


def check_unsigned_folder(folder):
    """The entries of an unsigned release folder, after checking every file against its
    manifest: what gets signed must be what gets uploaded."""
    folder = Path(folder)
    if (folder / "manifest.sig").exists():
        raise ReleaseToolError(f"{folder} is signed already (manifest.sig exists)")
    lines = read_lines(folder / "manifest.txt")
    if not lines[0].startswith("version;"):
        raise ReleaseToolError("manifest.txt does not begin with its version line")
    version = check_version(lines[0][len("version;"):])
    entries = []
    for line in lines[1:]:
        parts = line.split(";")
        if len(parts) != 3 or not parts[1].isdigit():
            raise ReleaseToolError(f"manifest.txt has a line that is no name;size;sha256: {line!r}")
        name, size, digest = parts[0], int(parts[1]), parts[2]
        check_name(name)
        path = folder / name
        if not path.is_file():
            raise ReleaseToolError(f"{name} is listed in manifest.txt but not in the folder")
        actual = hashlib.sha256()
        with open(path, "rb") as source:
            while chunk := source.read(CHUNK):
                actual.update(chunk)
        if path.stat().st_size != size or actual.hexdigest() != digest:
            raise ReleaseToolError(f"{name} is not the file manifest.txt lists (size or SHA-256)")
        entries.append((name, size, digest))
    if not entries:
        raise ReleaseToolError("manifest.txt lists no files")
    listed = {name for name, _, _ in entries} | {"version.ini", "filelist.ini", "manifest.txt"}
    extra = sorted(p.name for p in folder.iterdir() if p.name not in listed)
    if extra:
        raise ReleaseToolError(f"the folder holds files manifest.txt does not list: {extra}")
    if read_lines(folder / "version.ini") != [version]:
        raise ReleaseToolError("version.ini does not say the manifest's version")
    if read_lines(folder / "filelist.ini") != [f"{name};{size}" for name, size, _ in entries]:
        raise ReleaseToolError("filelist.ini does not list the manifest's files")
    return entries


def sign_folder(key, folder, check_with=None):
    point = point_from_base64(check_with) if check_with is not None else None
    public_point(key)
    entries = check_unsigned_folder(folder)
    write_signature(key, Path(folder), point)
    return Path(folder).resolve(), entries


def main(argv=None):
    parser = argparse.ArgumentParser(
        description=__doc__.split("\n\n")[0],
        formatter_class=argparse.RawDescriptionHelpFormatter,
        epilog="\n\n".join(__doc__.split("\n\n")[1:]))
    parser.add_argument("--key", help="the P-256 private key (PEM)")
    parser.add_argument("--version", help="the release's version text")
    parser.add_argument("--check-with", metavar="PUBLIC_KEY",
                        help="base64 public point to verify the signature with")
    parser.add_argument("--unsigned", action="store_true",
                        help="write everything but manifest.sig (no key)")
    parser.add_argument("--sign-folder", metavar="OUT_DIR",
                        help="sign a folder that --unsigned wrote")
    parser.add_argument("folders", nargs="*", metavar="RELEASE_DIR OUT_DIR")
    args = parser.parse_args(argv)
    if args.sign_folder is not None:
        if args.key is None or args.unsigned or args.version is not None or args.folders:
            parser.error("--sign-folder takes --key and perhaps --check-with, nothing else")
    elif args.unsigned:
        if args.key is not None or args.check_with is not None:
            parser.error("--unsigned takes no key")
    elif args.key is None:
        parser.error("--key is required (or --unsigned)")
    if args.sign_folder is None and (args.version is None or len(args.folders) != 2):
        parser.error("give --version, RELEASE_DIR and OUT_DIR")
    try:
        if args.sign_folder is not None:
            out_dir, entries = sign_folder(args.key, args.sign_folder, args.check_with)
        elif args.unsigned:
            out_dir, entries = write_unsigned_release(args.version, *args.folders)
        else:
            out_dir, entries = sign_release(args.key, args.version, *args.folders,
                                            args.check_with)
    except (ReleaseToolError, OSError) as error:
        print(f"sign-release: {error}", file=sys.stderr)
        return 1
    for name, size, digest in entries:
        print(f"{name};{size};{digest}")
    if args.unsigned:
        print(f"UNSIGNED (no manifest.sig; every updater refuses it until it is signed with "
              f"--sign-folder): {out_dir}")
    else:
        checked = " and verified with the public key given" if args.check_with else ""
        print(f"signed{checked}: {out_dir}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
