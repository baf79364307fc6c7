#!/usr/bin/python3
"""Checks the user guide that Help opens (Lang/Help/Kelvo_<id>.html).

    check_help_guide.py pages HELP_DIR
        Both languages hold the same sections, in the same order, with the
        topics a newcomer needs; every tag is closed; every link inside the
        guide leads to a section or a file that is there; every picture is
        one of those the real-window test takes (PICTURES below).
    check_help_guide.py pictures HELP_DIR PROGRAM
        Every picture the pages show is in HELP_DIR/pictures, is a PNG, and
        was taken after PROGRAM (the browser) was built: the screenshots of
        this build's window, not of an older one.
Exit status 0 when all holds; each fault is printed."""
import os
import sys
from html.parser import HTMLParser

LANGS = {"1033": "en", "2052": "zh-CN"}
# The sections a newcomer needs, in their order.
SECTIONS = ["demo", "connect", "deploy", "browse", "remarks", "cli", "site", "files"]
# What tests/client/window/tree_window.py writes when given the prefix
# pictures/tree_window (tests/client/CMakeLists.txt).
PICTURES = {"tree_window.props.png", "tree_window.browse.png", "tree_window.edit.png", "tree_window.png"}
VOID = {"meta", "link", "img", "br", "hr", "input"}

faults = []


class Page(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack, self.ids, self.links, self.images, self.lang = [], [], [], [], None
        self.section_ids = []

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "html":
            self.lang = a.get("lang")
        if "id" in a:
            self.ids.append(a["id"])
            if tag == "h2":
                self.section_ids.append(a["id"])
        if tag == "a" and "href" in a:
            self.links.append(a["href"])
        if tag == "link" and "href" in a:
            self.links.append(a["href"])
        if tag == "img":
            self.images.append(a.get("src", ""))
            if not a.get("alt"):
                faults.append("a picture without alt text: %s" % a.get("src"))
        if tag not in VOID:
            self.stack.append((tag, self.getpos()))

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if not self.stack or self.stack[-1][0] != tag:
            faults.append("</%s> at line %d closes %s" % (tag, self.getpos()[0],
                                                            self.stack[-1] if self.stack else "nothing"))
            return
        self.stack.pop()


def read_page(help_dir, lang_id):
    path = os.path.join(help_dir, "Kelvo_%s.html" % lang_id)
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except (OSError, UnicodeDecodeError) as e:
        faults.append("%s: %s" % (path, e))
        return None
    p = Page()
    p.feed(text)
    p.close()
    if p.stack:
        faults.append("%s: unclosed %s" % (path, p.stack))
    return p


def check_pages(help_dir):
    pages = {}
    for lang_id, lang in LANGS.items():
        p = read_page(help_dir, lang_id)
        if p is None:
            continue
        pages[lang_id] = p
        name = "Kelvo_%s.html" % lang_id
        if p.lang != lang:
            faults.append("%s: lang is %r, not %r" % (name, p.lang, lang))
        if p.section_ids != SECTIONS:
            faults.append("%s: sections %r, not %r" % (name, p.section_ids, SECTIONS))
        for link in p.links:
            if link.startswith(("http://", "https://", "mailto:")):
                faults.append("%s: a link leaves the guide: %s" % (name, link))
            elif link.startswith("#"):
                if link[1:] not in p.ids:
                    faults.append("%s: no section %s" % (name, link))
            elif not os.path.isfile(os.path.join(help_dir, link)):
                faults.append("%s: links a missing file %s" % (name, link))
        for src in p.images:
            if not src.startswith("pictures/") or os.path.basename(src) not in PICTURES:
                faults.append("%s: %s is no screenshot of the window test" % (name, src))
    if len(pages) == 2 and pages["1033"].images != pages["2052"].images:
        faults.append("the two languages show other pictures")


def check_pictures(help_dir, program):
    built = os.stat(program).st_mtime
    for lang_id in LANGS:
        p = read_page(help_dir, lang_id)
        for src in (p.images if p else []):
            path = os.path.join(help_dir, src)
            try:
                with open(path, "rb") as f:
                    head = f.read(8)
                taken = os.stat(path).st_mtime
            except OSError:
                faults.append("%s: missing (the window test ui_tree_window takes it)" % path)
                continue
            if head != b"\x89PNG\r\n\x1a\n":
                faults.append("%s: not a PNG" % path)
            if taken < built:
                faults.append("%s: taken before %s was built" % (path, program))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "pages":
        check_pages(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "pictures":
        check_pictures(sys.argv[2], sys.argv[3])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for f in faults:
        print("FAIL: " + f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
