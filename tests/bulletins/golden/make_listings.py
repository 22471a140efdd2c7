#!/usr/bin/env python3
"""Writes ALLFILE1.LST and NEWFILE1.LST, the golden files of the listing
tests, from listing_board.tsv alone and independently of the C++ code: the
lines follow the layout rules of the allfiles and newfiles listings (head
text, three centred title lines, a box per area, entries with their
descriptions wrapped at 48 columns, offline entries, area summaries, the
grand total, foot text; CP437, CR LF).  listings_golden_test.cc builds the
same board on a generated one and compares.  Run it from this directory."""

import datetime

TODAY = datetime.date(1997, 1, 5)
DATE = "01-05-97"
SYSOP = "Sam Sysop"
BBS = "The Night Owl BBS"
H, V = "\u2550", "\u2551"
TL, TR, BL, BR = "\u2554", "\u2557", "\u255a", "\u255d"


def centre(t):
    return t if len(t) >= 70 else " " * ((75 - len(t)) // 2) + t


def load():
    texts, areas, files = {}, {}, []
    agedays, unselected = 0, set()
    for line in open("listing_board.tsv", encoding="utf-8"):
        line = line.rstrip("\n")
        if not line or line.startswith("#"):
            continue
        f = line.split("\t")
        if f[0] == "text":
            texts.setdefault(f[1], []).append(f[2])
        elif f[0] == "agedays":
            agedays = int(f[1])
        elif f[0] == "unselected":
            unselected.add(int(f[1]))
        elif f[0] == "area":
            areas[int(f[1])] = f[2]
        elif f[0] == "file":
            y, m, d = (int(x) for x in f[4].split("-"))
            desc = f[6].replace("\\r", "\r").replace("\\n", "\n")
            files.append(dict(area=int(f[1]), name=f[2], size=int(f[3]), date=datetime.date(y, m, d),
                              attr=int(f[5]), desc=desc))
    return texts, areas, files, agedays, unselected


def description_text(raw):
    # Up to the zero byte, of its first 256 characters CR dropped and LF
    # made a blank, at most 255 characters.
    return raw[:256].replace("\r", "").replace("\n", " ")[:255]


def wrap(d):
    """The pieces of a description: first piece, continuation pieces."""
    W = 48
    if len(d) <= W:
        return [d]
    cut = d[:W].rfind(" ")
    if cut >= 0:
        out, rest = [d[:cut]], d[cut + 1:]
    else:
        out, rest = [d[:W - 1]], d[W - 1:]
    last_was_continuation = False
    while rest:
        rest = rest.lstrip(" ")
        if len(rest) > W and rest[W - 1] != " ":
            cut = rest[:W - 1].rfind(" ")
            if cut >= 0:
                piece, new = rest[:cut], rest[cut + 1:]
            else:
                piece, new = rest[:W - 1], rest[W - 1:]
        else:
            piece = rest[:W - 1]
            new = rest[W:] if len(rest) >= W and rest[W - 1] == " " else rest[W - 1:]
        out.append(piece)
        last_was_continuation = True
        rest = new
        if len(rest) < W:
            break
    if last_was_continuation and rest:
        out.append(rest)
    return out


def entry(name, middle, desc):
    pieces = wrap(description_text(desc))
    lines = [(name + " " * 12)[:12] + middle + pieces[0]]
    lines += [" " * 33 + p for p in pieces[1:]]
    return lines


def wide_box(text):
    text = text[:255]
    mid = (V + centre(text) + " " * 78)[:78] + V
    return [TL + H * 77 + TR, mid, BL + H * 77 + BR]


def listing(kind, texts, areas, files, agedays, unselected):
    head, foot = ("allhead.txt", "allfoot.txt") if kind == "all" else ("newhead.txt", "newfoot.txt")
    out = list(texts.get(head, []))
    out.append(centre(("Master Files Listing For " if kind == "all" else "New Files Listing For ") + BBS +
                      " As Of " + DATE))
    out.append(centre("Created by Korva Toolkit 2.10"))
    out.append(centre("Sysop: " + SYSOP))
    out.append("")
    tf = tb = 0
    for n in sorted(areas):
        if n in unselected:
            continue
        name = areas[n]
        out += ["", TL + H * (len(name) + 2) + TR, V + " " + name + " " + V, BL + H * (len(name) + 2) + BR]
        af = ab = 0
        for f in (f for f in files if f["area"] == n):
            if not f["name"] or f["attr"] & 0x0B:
                continue
            if f["attr"] & 0x20:
                out += entry(f["name"], "        <OFFLINE>    ", f["desc"])
                continue
            if kind == "new" and (TODAY - f["date"]).days > agedays:
                continue
            af += 1
            ab += f["size"]
            middle = (" " * 9 + str(f["size"]))[-9:] if len(str(f["size"])) <= 9 else str(f["size"])[:9]
            middle += " " + f["date"].strftime("%m-%d-%Y") + " "
            out += entry(f["name"], middle, f["desc"])
        out.append("")
        out += wide_box("Area #%d - %s has %d bytes in %d %s" % (n, name, ab, af,
                                                                "files" if kind == "all" else "new files"))
        tf += af
        tb += ab
    out.append("")
    out += wide_box("%s has %d bytes in %d %s" % (BBS, tb, tf, "files available" if kind == "all" else
                                                  "new files"))
    out += texts.get(foot, [])
    return "".join(l + "\r\n" for l in out).encode("cp437")


def main():
    board = load()
    for kind, name in (("all", "ALLFILE1.LST"), ("new", "NEWFILE1.LST")):
        with open(name, "wb") as f:
            f.write(listing(kind, *board))


if __name__ == "__main__":
    main()
