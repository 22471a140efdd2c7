#!/usr/bin/env bash
# Installs what is missing, builds, generates a demo board in demo/ and runs
# korva on it in configured mode, then shows the activity log it wrote.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
build=${KORVA_BUILD_DIR:-build}
build=$(cd "$build" && pwd)
root=$PWD/demo/board
rm -rf "$root"
tasks=BACKUP,BAK,CLEAN,KILLORP,ADDMSNG,REARC,ABC,DLCOUNT,FREQCOUNT,FILERPT,MSGACT,ALLFILE1,NEWFILE1,SWITCH
tasks=$tasks,UPLOAD,CARRIER,NEWUSER,DLREPORT,ULREPORT,TOPUL,TOPDL,TOPPOST,TOPCALL,LOWUL,TOPFILE,LOWFILE,ADDHEAD
tasks=$tasks,ARCLOG,PACK
# The board's configuration names Debian's archivers (zip/unzip, arj, lhasa
# and jlha, arc).  With ClamAV installed the run scans the areas' archives
# (SCANA) through a small script that gives clamscan a one-line signature
# database of the demo's own, so that no downloaded database is needed and
# each scan takes milliseconds.
scanner=()
if command -v clamscan >/dev/null 2>&1; then
  tasks=$tasks,SCANA
  scanner=(--scanner 'C:\RA\KORVA\CLAMSCAN')
fi
# --uploads: unlisted ZIP, ARJ and LZH uploads for ADDMSNG and REARC.
"$build/korvagen" "$root" --areas 6 --files 25 --users 40 --log-lines 400 --uploads --enable "$tasks" \
  --control-files "${scanner[@]}"
if [ ${#scanner[@]} -gt 0 ]; then
  marker=$(printf '%s' 'EICAR-STANDARD-' 'ANTIVIRUS-' | od -An -tx1 | tr -d ' \n')
  echo "KorvaDemo.TestFile:0:*:$marker" > "$root/RA/KORVA/DEMO.NDB"
  printf '#!/bin/sh\nexec clamscan -d "%s" "$@"\n' "$root/RA/KORVA/DEMO.NDB" > "$root/RA/KORVA/CLAMSCAN"
  chmod 755 "$root/RA/KORVA/CLAMSCAN"
fi

export KORVA_DRIVE_C=$root
export RA='C:\RA\'
unset COMSPEC            # the command processor is /bin/sh
cd "$root/RA/KORVA"      # the start directory holds KORVA.DAT and the temporary log
status=0
"$build/korva" 'C:\RA\KORVA\KORVA.CFG' || status=$?
echo
echo "korva ended with exit code $status.  Activity log C:\\RA\\KORVA\\KORVA.LOG:"
echo "------------------------------------------------------------------------"
iconv -f CP437 -t UTF-8 KORVA.LOG
echo "------------------------------------------------------------------------"
echo "Bulletins written to C:\\RA\\KORVA\\BULLETIN\\ ($root/RA/KORVA/BULLETIN):"
ls "$root/RA/KORVA/BULLETIN" 2>/dev/null || true
echo "Listings and their archives in C:\\RA\\KORVA\\LISTS\\:"
ls "$root/RA/KORVA/LISTS" 2>/dev/null || true
echo "Log archives (C:\\RA\\RALOGS\\, C:\\FD\\FDLOGS\\) and user file backups (C:\\RA\\BACKUPS\\):"
ls "$root/RA/RALOGS" "$root/FD/FDLOGS" "$root/RA/BACKUPS" 2>/dev/null || true
for report in MSGUSAGE DAILYUL; do
  if [ -f "$root/RA/KORVA/BULLETIN/$report.asc" ]; then
    echo
    echo "$report.asc:"
    iconv -f CP437 -t UTF-8 "$root/RA/KORVA/BULLETIN/$report.asc"
  fi
done
echo
echo "Callers sent a notice (korva.ul, korva.lc, korva.nu in C:\\RA\\KORVA\\):"
for list in korva.ul korva.lc korva.nu; do
  [ -f "$list" ] && printf '  %s: %s\n' "$list" "$(tr -d '\r' <"$list" | paste -sd, -)"
done
exit "$status"
