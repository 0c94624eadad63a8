#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Checks sdwcat's HTML and Markdown formats with independent tools.

  html_structure.py valid FILE.html      strict HTML5 parse (html5lib): exit 1
                                         with the first error when not valid
  html_structure.py same FILE.html FILE.md
                                         renders the Markdown with cmark-gfm
                                         (tables, footnotes) and compares the
                                         blocks of both: headings, paragraphs,
                                         lists (ol or ul, with their start) and
                                         list items with their depth, tables'
                                         cells; exit 1 with both when they differ
  html_structure.py count FILE.html      prints the counts of tables, rows,
                                         cells, headings, list items, ordered
                                         and unordered lists
"""
import subprocess
import sys

import html5lib

NS = "{http://www.w3.org/1999/xhtml}"


def tag(element):
    return element.tag[len(NS):] if element.tag.startswith(NS) else element.tag


def text(element, skip=("ul", "ol")):
    """The element's text, white space collapsed, without nested lists."""
    parts = [element.text or ""]
    for child in element:
        if tag(child) not in skip:
            parts.append(text(child, skip))
        parts.append(child.tail or "")
    return " ".join("".join(parts).split())


def blocks(element, depth=0, out=None):
    out = [] if out is None else out
    for child in element:
        name = tag(child)
        if name in ("h1", "h2", "h3", "h4", "h5", "h6"):
            out.append((name, text(child)))
        elif name == "p":
            if text(child):
                out.append(("p", text(child)))
        elif name in ("ul", "ol"):
            out.append((name, depth + 1, child.get("start", "1")))
            for item in child:
                if tag(item) == "li":
                    out.append(("li", depth + 1, text(item)))
                    for nested in item:
                        if tag(nested) in ("ul", "ol"):
                            blocks([nested], depth + 1, out)
        elif name == "table":
            rows = []
            sections = [child] + [part for part in child if tag(part) in ("thead", "tbody", "tfoot")]
            for row in (row for part in sections for row in part if tag(row) == "tr"):
                cells = [text(cell, ()) for cell in row if tag(cell) in ("td", "th")]
                while cells and not cells[-1]:
                    cells.pop()  # GFM fills a short row with empty cells
                rows.append(cells)
            out.append(("table", rows))
        elif name in ("aside", "div", "main", "section") and "footnotes" not in child.get("class", ""):
            blocks(child, depth, out)
    return out


def main_of(document):
    for element in document.iter(NS + "main"):
        return element
    raise SystemExit("no main element")


def valid(path):
    parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=True)
    with open(path, "rb") as file:
        try:
            parser.parse(file)
        except html5lib.html5parser.ParseError as error:
            raise SystemExit(f"{path}: {error}")


def same(html_path, md_path):
    with open(html_path, "rb") as file:
        ours = blocks(main_of(html5lib.parse(file)))
    rendered = subprocess.run(["cmark-gfm", "-e", "table", "-e", "footnotes", md_path],
                              check=True, capture_output=True).stdout.decode("utf-8")
    theirs = blocks(html5lib.parseFragment(rendered, treebuilder="etree"))
    if ours != theirs:
        for a, b in zip(ours + [None] * len(theirs), theirs + [None] * len(ours)):
            if a != b:
                raise SystemExit(f"first difference:\nhtml:     {a}\nmarkdown: {b}")


def count(path):
    with open(path, "rb") as file:
        document = html5lib.parse(file)
    main = main_of(document)
    found = {name: len(list(main.iter(NS + name))) for name in ("table", "tr", "td", "li", "ol", "ul")}
    found["h"] = sum(len(list(main.iter(NS + f"h{n}"))) for n in range(1, 7))
    print(" ".join(f"{name}={found[name]}" for name in ("table", "tr", "td", "h", "li", "ol", "ul")))


if __name__ == "__main__":
    command, *paths = sys.argv[1:]
    {"valid": valid, "same": same, "count": count}[command](*paths)
