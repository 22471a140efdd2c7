#!/usr/bin/env python3
"""Writes the golden files of the bulletin and ADDHEAD tests, independently
of the C++ code: the texts below follow the layout rules of the bulletins
and header lines (CP437 box characters, CR LF, the colour sequences, the
macro steps) for the boards that golden_bulletins_test.cc and
addhead_test.cc build.  The files are checked in; the tests only read them.
Run it from this directory."""

ESC = "\x1b["
SEQ = {2: ESC + "0;32m", 7: ESC + "0m", 9: ESC + "1;34m", 13: ESC + "1;35m",
       14: ESC + "1;33m", 15: ESC + "1;37m", 16: "\x1b[2J\x1b[H"}
H, V = "\u2550", "\u2551"
CORNERS = {"top": ("\u2554", "\u2566", "\u2557"), "sep": ("\u2560", "\u256c", "\u2563"),
           "bottom": ("\u255a", "\u2569", "\u255d")}

DATE = "01-05-97"
SYSOP = "Sam Sysop"
BBS = "The Night Owl BBS"


def centre(t):
    return t if len(t) >= 70 else " " * ((75 - len(t)) // 2) + t


def border(indent, right, inner, kind):
    l, m, r = CORNERS[kind]
    s = " " * indent
    for col in range(indent + 1, right + 1):
        s += l if col == indent + 1 else r if col == right else m if col in inner else H
    return s


def fit(t, w):
    return (t + " " * w)[:w]


def row(f1, w1, f2, w2, f3, w3):
    a, b, c = fit(f1, w1), fit(f2, w2), fit(f3, w3)
    plain = V + " " + a + V + " " + b + V + " " + c + V
    colour = (SEQ[15] + V + " " + SEQ[9] + a + SEQ[15] + V + " " + SEQ[14] + b + SEQ[15] + V + " " +
              SEQ[14] + c + SEQ[15] + V)
    return plain, colour


class Pair:
    def __init__(self):
        self.plain, self.colour = [], []

    def both(self, p, c):
        self.plain.append(p)
        self.colour.append(c)

    def write(self, base):
        for ext, lines in ((".asc", self.plain), (".ans", self.colour)):
            with open(base + ext, "wb") as f:
                f.write("".join(l + "\r\n" for l in lines).encode("cp437"))


def header(pair, title, clear):
    if clear:
        pair.colour.append(SEQ[16])
    for t in ("Sysop: " + SYSOP + ", " + BBS, title, "Created By Korva Toolkit 2.10 On " + DATE):
        pair.both(centre(t), SEQ[2] + centre(t))


def ranked(entries, top, word, n):
    # 100 entries, empty ones with value 0, then the exchange sort.
    e = [(name[:35], v) for name, v in entries] + [("", 0)] * (100 - len(entries))
    for i in range(99):
        for j in range(i + 1, 100):
            if (e[j][1] > e[i][1]) if top else (e[j][1] < e[i][1]):
                e[i], e[j] = e[j], e[i]
    p = Pair()
    return p, e


def ranked_table(pair, e, word, n):
    ind = " " * 5
    b = lambda k: border(5, 68, (18, 56), k)
    pair.both(b("top"), SEQ[15] + b("top"))
    pair.both(ind + V + " Rank      " + V + " Name                                " + V + " " + word + "     " + V,
              SEQ[15] + ind + V + SEQ[13] + " Rank      " + SEQ[15] + V + SEQ[13] +
              " Name                                " + SEQ[15] + V + SEQ[13] + " " + word + SEQ[15] + "     " + V)
    pair.both(b("sep"), SEQ[15] + b("sep"))
    k = 0
    for name, v in e:
        if k == min(n, 100):
            break
        if not name:
            continue
        k += 1
        p, c = row(str(k), 10, name, 36, str(v), 10)
        pair.both(ind + p, ind + c)
    pair.both(b("bottom"), SEQ[15] + b("bottom") + SEQ[7])


def select(entries, top, capacity=100):
    """The insert rules: fill the first 100, then replace the first entry of
    the smallest (top) or greatest (low) value when the new one is better."""
    held = []
    for name, v in entries:
        if len(held) < capacity:
            held.append((name[:35], v))
            continue
        vals = [x[1] for x in held]
        k = vals.index(min(vals) if top else max(vals))
        if (v > held[k][1]) if top else (v < held[k][1]):
            held[k] = (name[:35], v)
    return held


def user_bulletin(base, title, word, top, users, n):
    p = Pair()
    header(p, title + " Bulletin", False)
    _, e = ranked(select(users, top), top, word, n)
    ranked_table(p, e, word, n)
    p.write(base)


# The users of golden_bulletins_test.cc, record 0 (the sysop) left out.
LONG = "Christopher Maximilian Longname-Smith"  # 37 characters
USERS = [  # name, uploads, posts
    ("Ann Able", 3, 12),
    ("Bob Baker", 7, 0),
    (LONG, 7, 65535),
    ("Dee Dunn", -2, 7),
    ("", 50, 1),
    ("Eve East", 3, 12),
    ("Fay Ford", 0, 3),
]
user_bulletin("TOPUL", "Top Uploaders", "Files", True, [(u[0], u[1]) for u in USERS], 10)
user_bulletin("LOWPOST", "Low Posters", "Posts", False, [(u[0], u[2]) for u in USERS], 5)

# The file areas of golden_bulletins_test.cc: (name, [(file, size, downloads, attributes)]).
AREAS = [
    ("Area One", [("", 0, 0, 0), ("ONE.ZIP", 1000, 5, 0), ("GONE.ZIP", 500, 9, 1), ("TWO.ZIP", 2500, 65535, 0)]),
    ("Big Area Whose Name Is Far Longer Than Forty-Four Characters", [
        ("HUGE1.ISO", 4000000000, 1, 0), ("HUGE2.ISO", 4000000000, 2, 0), ("OFF.ISO", 7, 3, 0x20)]),
    ("Unselected Area", [("SKIP.ZIP", 123, 99, 0)]),
    ("Area Four", [("HIDE.TXT", 10, 4, 0x02), ("ALSO.TXT", 20, 0, 0x08)]),
]


def file_report():
    p = Pair()
    header(p, "Overview of file areas", True)
    b = lambda k: border(0, 79, (47, 62), k)
    heads = (" Area Name                                   ", " Files        ", " Bytes          ")
    p.both(b("top"), SEQ[15] + b("top"))
    p.both(V + "".join(h + V for h in heads), V + "".join(SEQ[13] + h + SEQ[15] + V for h in heads))
    p.both(b("sep"), SEQ[15] + b("sep"))
    tf = tb = 0
    for i, (name, files) in enumerate(AREAS):
        if i == 2:
            continue
        listed = [f for f in files if f[0] and not (f[3] & 0x2B)]
        n, s = len(listed), sum(f[1] for f in listed)
        # FILES.RA keeps at most 40 characters of a name.
        p.both(*row(name[:40], 44, str(n), 13, str(s), 15))
        tf, tb = tf + n, tb + s
    p.both(b("sep"), SEQ[15] + b("sep"))
    p.both(*row("Totals", 44, str(tf), 13, str(tb), 15))
    p.both(b("bottom"), SEQ[15] + b("bottom") + SEQ[7])
    p.write("FILOVR")


def top_files():
    entries = [(f[0], f[2]) for i, (_, files) in enumerate(AREAS) if i != 2 for f in files]
    p = Pair()
    header(p, "Top Files Bulletin", False)
    _, e = ranked(select(entries, True), True, "D/L's", 3)
    ranked_table(p, e, "D/L's", 3)
    p.write("TOPFILE")


file_report()
top_files()


# ADDHEAD: the template ADDHEAD.HDR and the description file ADDHEAD.TXT that
# addhead_test.cc expects for area 1 ("Area 1", cost 0, no attribute bits) at
# 12:30 on June 15, 1996, with two listable files of 3,000,000,000 bytes and
# 7 + 5 downloads.  Texts are CP437 bytes held in latin-1 strings.
BAR = "\xba"
MACROS = {"%SYSOP": "Sam Sysop", "%BBS": "Night Owl", "%NUM": "2", "%BYTES": "6000000000",
          "%AREA#": "1", "%AREA": "Area 1", "%LDATE": "June 15, 1996", "%SDATE": " 06-15-1996 ",
          "%12TIME": "12:30pm", "%24TIME": "12:30", "%DLS": "12", "%COST": "0", "%MEDIA": "HARD DISK"}


def expand(line):
    """The expansion steps of one template line, one by one."""
    line = line.rstrip(" ")[:255]
    if not line:
        return ""
    L, f2, fl = len(line), line[1] if len(line) > 1 else " ", line[-1]
    line = line[:-1] + " "
    replaced = False
    for macro, value in MACROS.items():  # in the order of the table
        at = line.upper().find(macro) if macro == "%SYSOP" else line.find(macro)
        if at < 0:
            continue
        line = (line[:at] + value + line[at + len(macro):])[:255]
        replaced = True
    if not replaced:
        return line[:-1] + fl
    line = line[:1] + " " + line[2:]
    line = centre(line[:L - 1].strip(" "))
    line = line.ljust(L)
    line = line[:1] + f2 + line[2:]
    return line[:L - 1] + fl + line[L:]


def addhead():
    framed = " " + BAR + " %BBS - %AREA"
    framed = framed.ljust(74) + BAR
    template = [
        framed,
        "   %sysop runs %NUM files of %BYTES bytes, %DLS downloads.",
        "     ",
        "%LDATE at %12TIME (%24TIME),%SDATE%COST %MEDIA!",
        "Files: %NUM",
        "   Plain line with blanks   ",
        "%AREA#" + "=" * 249,
        "y" * 255,
        "%bbs and %Area stay as they are.",
    ]
    with open("ADDHEAD.HDR", "wb") as f:
        f.write("".join(t + "\r\n" for t in template).encode("latin-1"))
    texts = [(" " + expand(t).strip(" "))[:255] for t in template]
    texts += ["", "Desc A", "Desc B", "Desc C", "Trailer"]
    with open("ADDHEAD.TXT", "wb") as f:
        f.write("".join(t + "\0" for t in texts).encode("latin-1"))


addhead()
