#!/usr/bin/env python3
"""Writes the golden files of the reports read from RemoteAccess's log
(MSGUSAGE for MSGACT, DAILYUL and DAILYDL for ULREPORT and DLREPORT),
independently of the C++ code: the texts follow the layout rules of the
usage reports (header block with the clear-screen line, the wide box table,
CP437 box characters, CR LF, the colour sequences) for the log and message
areas that log_reports_golden_test.cc puts on its board.  The counts of
MSGUSAGE are worked out by hand below, line by line; the transfer rows are
taken from the log lines by the transfer-line rules written out here.  The
files are checked in; the tests only read them.  Run it from this
directory."""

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


def border(inner, kind):
    l, m, r = CORNERS[kind]
    return "".join(l if c == 1 else r if c == 79 else m if c in inner else H for c in range(1, 80))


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


def report_start(pair, lines, inner, heads):
    pair.colour.append(SEQ[16])
    for t in lines:
        pair.both(centre(t), SEQ[2] + centre(t))
    pair.both(border(inner, "top"), SEQ[15] + border(inner, "top"))
    pair.both(V + "".join(h + V for h in heads), V + "".join(SEQ[13] + h + SEQ[15] + V for h in heads))
    pair.both(border(inner, "sep"), SEQ[15] + border(inner, "sep"))


def report_end(pair, inner):
    pair.both(border(inner, "bottom"), SEQ[15] + border(inner, "bottom") + SEQ[7])


# --- MSGACT ------------------------------------------------------------------
# MESSAGES.RA of the test: five areas, area 3 without a name.
AREAS = ["Sysop Notices", "General Chat", "", "A Forty Character Long Message Area Name", "Local Echo"]
# The log of the test, after its first line, and what each line adds
# (KORVA.MSG is new, so every occurrence counts):
#   Reading ... #1           area 1 read          (twice)
#   Message #17 posted ... #2 area 2 post
#   Reading ... #3           area 3 read (no name: not in the table or totals)
#   Reading ... #250         nothing
#   **DOWNLOAD** Downloaded 37 ...   37 offline downloads
#   5 messages uploaded       5 offline uploads
#   Message #18 posted ... #7 area 7 post (beyond MESSAGES.RA: not listed)
#   MkQwk sent 12 messages    12 offline downloads
#   **UPLOAD** REP ...        1 offline upload
#   Reading ... #5            area 5 read
READS = {1: 2, 2: 0, 4: 0, 5: 1}
POSTS = {1: 0, 2: 1, 4: 0, 5: 0}
OFFLINE_DOWNLOADS, OFFLINE_UPLOADS = 37 + 12, 5 + 1


def message_usage():
    p = Pair()
    inner = (47, 62)
    report_start(p, ("Sysop: " + SYSOP + ", " + BBS, "Report Of Message Base Activity By Area",
                     "Created By Korva Toolkit 2.10 On " + DATE, "Report Began On: " + DATE), inner,
                 (" Area Name                                   ", " Reads        ", " Posts          "))
    tr = tp = 0
    for n, name in enumerate(AREAS, 1):
        if not name:
            continue
        p.both(*row(name, 44, str(READS[n]), 13, str(POSTS[n]), 15))
        tr, tp = tr + READS[n], tp + POSTS[n]
    p.both(border(inner, "sep"), SEQ[15] + border(inner, "sep"))
    p.both(*row("Totals", 44, str(tr), 13, str(tp), 15))
    p.both(*row("Total Download/Upload From Offline Reader", 44, str(OFFLINE_DOWNLOADS), 13,
                str(OFFLINE_UPLOADS), 15))
    report_end(p, inner)
    p.write("MSGUSAGE")


# --- ULREPORT, DLREPORT --------------------------------------------------------
LONG = "Christopher Maximilian Longname-Smith"
TRANSFER_LOG = [
    "----------  Sun 05 Jan 97, RemoteAccess 2.00",
    "> 05-Jan 07:59:00 RA1 Download [Zmodem] C:\\FILES\\EARLY.ZIP",
    "> 05-Jan 08:00:00 RA1 Ann Able on-line at 2400 baud",
    "> 05-Jan 08:01:00 RA1 Download [Zmodem] C:\\FILES\\UTIL\\PKZ204G.EXE",
    "> 05-Jan 08:01:30 RA1 Download [Zmodem] C:\\FILES\\UTIL\\PKZ204G.EXE",
    "> 05-Jan 08:02:00 RA1 Upload [Ymodem-G] C:\\FILES\\UPLOADS\\NEWFILE.ZIP",
    "> 05-Jan 08:02:30 RA1 upload [Zmodem] C:\\FILES\\UPLOADS\\SMALL.ZIP",
    "> 05-Jan 08:03:00 RA2 " + LONG + " on-line at 9600 baud",
    "> 05-Jan 08:04:00 RA2 Download [Bidirectional HS/Link 1.2] C:\\FILES\\A_RATHER_LONG_NAME.ZIP",
    "> 05-Jan 08:05:00 RA2 Upload [Zmodem] C:\\FILES\\UPLOADS\\SOME\\DEEP\\TREE\\OF\\DIRECTORIES\\LONGNAME.ZIP",
    "> 05-Jan 08:06:00 RA2 Upload [Zmodem] TOOLONGFILENAME-WITHOUT-A-PATH.ARJ",
    "> 05-Jan 08:07:00 RA2 Lost carrier",
]


def transfer_rows(trigger):
    """Rows of the log read in 80-character lines."""
    rows, user = [], ""
    for line in TRANSFER_LOG:
        line = line[:80]
        at = line.find("on-line")
        if at >= 0:
            head = line[:max(at - 1, 0)]
            ra = head.find("RA")
            drop = 12 if ra < 0 else (head.find(" ", ra + 2) + 1 if head.find(" ", ra + 2) >= 0 else len(head))
            user = head[drop:]
        if trigger in line:
            op = line.find("[")
            cl = line.find("]", op + 1)
            protocol = line[op + 1:cl]
            name = line[cl + 2:]
            name = name[name.rfind("\\") + 1:]
            rows.append((user, protocol, name))
    return rows


def daily(base, word, trigger):
    p = Pair()
    inner = (36, 56)
    report_start(p, ("Sysop: " + SYSOP + ", " + BBS, "Report Of Daily " + word,
                     "Created By Korva Toolkit 2.10 For " + DATE), inner,
                 (" User Name                        ", " Protocol          ", " Filename             "))
    for user, protocol, name in transfer_rows(trigger):
        p.both(*row(user, 33, protocol, 18, name, 21))
    report_end(p, inner)
    p.write(base)


message_usage()
daily("DAILYDL", "Downloads", "Download [")
daily("DAILYUL", "Uploads", "Upload [")
