#!/usr/bin/python3
"""Both languages complete: every text the programs and libraries look up,
and every caption and tool tip their windows show, has an entry in each
shipped dictionary of the title that serves it; an English dictionary holds
no Chinese character.

    check_dictionaries.py --src SRC --lang LANG [--kelvo3 BIN] [--package FILE]

SRC is the source folder (src/): every string literal shaped like a message
key ("_RowsAffected", "__NotConnected") is a lookup, served by the title of
its folder (the window and the coordinator: Kelvo; the object model and the
command-line client: KelvoMain; the gateway client, the exchange and the
deployment: Kelvo32). The window captions come from the browser's own
dictionary sections, as `Kelvo3 --ml-package` prints them (run offscreen in
a home of its own), or from a file of them (--package). Exit status 0 when
nothing is missing; each missing entry is named with where it is used.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

# The title whose dictionary serves the lookups of a source folder.
TITLE_OF_FOLDER = {
    "client": "Kelvo",
    "coordinator": "Kelvo",
    "model": "KelvoMain",
    "cli": "KelvoMain",
    "gateway": "Kelvo32",
    "exchange": "Kelvo32",
    "deploy": "Kelvo32",
}

KEY = re.compile(r'"(_[A-Z][A-Za-z0-9_]*|__[A-Za-z][A-Za-z0-9_]*)"')
# Han characters, CJK punctuation and full-width forms.
CHINESE = re.compile("[\u3000-\u303f\u3400-\u4dbf\u4e00-\u9fff\uf900-\ufaff\uff00-\uffef]")
# The languages whose dictionaries must not show Chinese.
ENGLISH_IDS = {"9", "1033", "2057", "3081", "4105", "5129", "6153", "7177", "8201", "9225", "10249", "11273",
               "12297", "13321"}


def read_text(path):
    data = open(path, "rb").read()
    for enc in ("utf-8", "gb18030"):
        try:
            return data.decode(enc)
        except UnicodeDecodeError:
            pass
    raise SystemExit("%s: neither UTF-8 nor GB18030" % path)


def parse_dictionary(text):
    """{set (lower case): {key (lower case): text}} as the dictionary
    loader reads it (multi-line entries between <!-- and -->)."""
    sets, current, pending = {}, None, None
    for line in text.splitlines():
        if pending is not None:
            key, parts = pending
            end = line.find("-->")
            parts.append(line if end < 0 else line[:end])
            if end >= 0:
                current[key] = "\r\n".join(parts)
                pending = None
            continue
        if line.startswith(";"):
            continue
        m = re.match(r"^\{(.*)\}\s*$", line)
        if m:
            current = sets.setdefault(m.group(1).lower(), {})
            continue
        m = re.match(r"^\[(.*?)\]=(.*)$", line)
        if not m or current is None:
            continue
        key, value = m.group(1).lower(), m.group(2)
        if value.startswith("<!--"):
            value = value[4:]
            end = value.find("-->")
            if end < 0:
                pending = (key, [value])
                continue
            value = value[:end]
        current[key] = value
    return sets


def source_keys(src):
    """{title: {key: [files]}} of the lookups in the sources."""
    keys = {}
    for root, _, files in os.walk(src):
        rel = os.path.relpath(root, src).split(os.sep)
        title = TITLE_OF_FOLDER.get(rel[0])
        if not title:
            continue
        for f in sorted(files):
            if not f.endswith((".cpp", ".h")):
                continue
            path = os.path.join(root, f)
            for m in KEY.finditer(read_text(path)):
                keys.setdefault(title, {}).setdefault(m.group(1), []).append(os.path.relpath(path, src))
    return keys


def ml_package(kelvo3):
    """The browser's windows as dictionary sections, in their built-in
    texts: Kelvo3 --ml-package, offscreen, in a home of its own."""
    with tempfile.TemporaryDirectory(prefix="kelvo_mlpackage_") as home:
        env = dict(os.environ, HOME=home, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=home + "/config",
                   XDG_DATA_HOME=home + "/share", XDG_STATE_HOME=home + "/state", XDG_CACHE_HOME=home + "/cache",
                   XDG_RUNTIME_DIR=home + "/run", KELVO_USER_REGISTRY=home + "/registry/user",
                   KELVO_MACHINE_REGISTRY=home + "/registry/machine")
        os.makedirs(home + "/run", mode=0o700)
        r = subprocess.run([kelvo3, "--ml-package"], env=env, capture_output=True, timeout=120)
        if r.returncode != 0:
            raise SystemExit("Kelvo3 --ml-package failed: %s" % r.stderr.decode(errors="replace"))
        return r.stdout.decode("utf-8")


# Texts a window sets itself whenever it shows them, from the "Main" set or
# the data: the tip of the day, the find window's caption (find or replace),
# the limit word of the browsed table's database system.
SET_AT_RUN_TIME = {("frmtip", "lbltip_caption"), ("frmreplace", "me_caption"), ("frmbrowtabset", "chklimit_caption")}


def window_entries(package):
    """[(set, key)] of the captions and tool tips with a text of their own."""
    out = []
    for name, entries in parse_dictionary(package).items():
        for key, value in entries.items():
            if key.endswith(("_caption", "_tooltiptext")) and value.strip() and (name, key) not in SET_AT_RUN_TIME:
                out.append((name, key))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--src", required=True)
    ap.add_argument("--lang", required=True)
    ap.add_argument("--kelvo3")
    ap.add_argument("--package")
    a = ap.parse_args()

    dictionaries = {}  # title -> [(file name, language id, sets)]
    for f in sorted(os.listdir(a.lang)):
        m = re.match(r"^(.+)_(\d+)\.ml$", f, re.I)
        if m:
            dictionaries.setdefault(m.group(1), []).append(
                (f, m.group(2), parse_dictionary(read_text(os.path.join(a.lang, f)))))

    problems = []
    checked = 0
    for title, keys in sorted(source_keys(a.src).items()):
        if title not in dictionaries:
            problems.append("no dictionary of the title %s" % title)
            continue
        for f, _, sets in dictionaries[title]:
            main_set = sets.get("main", {})
            for key, where in sorted(keys.items()):
                checked += 1
                if key.lower() not in main_set:
                    problems.append("%s {Main} [%s] is missing (used in %s)" % (f, key, ", ".join(sorted(set(where)))))

    package = None
    if a.package:
        package = read_text(a.package)
    elif a.kelvo3:
        package = ml_package(a.kelvo3)
    if package is not None:
        entries = window_entries(package)
        if not entries:
            problems.append("the windows' dictionary sections hold no caption")
        for f, _, sets in dictionaries.get("Kelvo", []):
            for form, key in entries:
                checked += 1
                if key not in sets.get(form, {}):
                    problems.append("%s {%s} [%s] is missing" % (f, form, key))

    for title, files in sorted(dictionaries.items()):
        for f, lang, sets in files:
            if lang not in ENGLISH_IDS:
                continue
            for name, entries in sorted(sets.items()):
                for key, value in sorted(entries.items()):
                    checked += 1
                    if CHINESE.search(value):
                        problems.append("%s {%s} [%s] is not English: %s" % (f, name, key, value))

    for p in problems:
        print(p)
    print("dictionaries: %d entries checked, %d problems" % (checked, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
