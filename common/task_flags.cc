/*
 * Ties each task keyword to its flag byte in the configuration record through one constant table.
 * Lookup by keyword, clearing and testing all go through the table's accessors, so a flag's place
 * in the record is named once. The entries are handed out by pointer or span and stay valid for
 * the whole run.
 */
#include "common/task_flags.h"

#include <array>

namespace korva {
namespace {

using Record = ConfigurationRecord;

// The field is pasted in as a member expression, so runAllfiles[0] works as well as a plain
// member.
#define KORVA_FLAG(keyword, field)                              \
  TaskFlag {                                                    \
    keyword, [](Record& r) -> std::uint8_t& { return r.field; } \
  }

// The count must match the rows: an extra row does not compile, but a missing one leaves an empty
// entry that clearTaskFlags would still call.
constexpr std::array<TaskFlag, 49> kTaskFlags{{
    KORVA_FLAG("CLEAN", runClean),
    KORVA_FLAG("KILLORP", runKillOrp),
    KORVA_FLAG("ADDMSNG", runAddMsng),
    KORVA_FLAG("FILERPT", runFileReport),
    KORVA_FLAG("XDAYS", runXdays),
    KORVA_FLAG("XDAYSDL", runXdaysDl),
    KORVA_FLAG("COMMENT", runComment),
    KORVA_FLAG("BAK", runBak),
    KORVA_FLAG("KILLOLD", runKillOld),
    KORVA_FLAG("ADDHEAD", runAddHead),
    KORVA_FLAG("ABC", runAbc),
    KORVA_FLAG("DLCOUNT", runDlCount),
    KORVA_FLAG("FREQCOUNT", runFreqCount),
    KORVA_FLAG("SWITCH", runSwitch),
    KORVA_FLAG("MSGACT", runMsgAct),
    KORVA_FLAG("SCANA", runScanA),
    KORVA_FLAG("SCANB", runScanB),
    KORVA_FLAG("ALLFILE1", runAllfiles[0]),
    KORVA_FLAG("ALLFILE2", runAllfiles[1]),
    KORVA_FLAG("ALLFILE3", runAllfiles[2]),
    KORVA_FLAG("ALLFILE4", runAllfiles[3]),
    KORVA_FLAG("ALLFILE5", runAllfiles[4]),
    KORVA_FLAG("NEWFILE1", runNewfiles[0]),
    KORVA_FLAG("NEWFILE2", runNewfiles[1]),
    KORVA_FLAG("NEWFILE3", runNewfiles[2]),
    KORVA_FLAG("NEWFILE4", runNewfiles[3]),
    KORVA_FLAG("NEWFILE5", runNewfiles[4]),
    KORVA_FLAG("REARC", runRearc),
    KORVA_FLAG("BACKUP", runBackup),
    KORVA_FLAG("UPLOAD", runUploadNotice),
    KORVA_FLAG("CARRIER", runCarrierNotice),
    KORVA_FLAG("NEWUSER", runNewUserNotice),
    KORVA_FLAG("DLREPORT", runDlReport),
    KORVA_FLAG("ULREPORT", runUlReport),
    KORVA_FLAG("TOPUL", runTopUl),
    KORVA_FLAG("TOPDL", runTopDl),
    KORVA_FLAG("TOPPOST", runTopPost),
    KORVA_FLAG("TOPCALL", runTopCall),
    KORVA_FLAG("LOWUL", runLowUl),
    KORVA_FLAG("LOWDL", runLowDl),
    KORVA_FLAG("LOWPOST", runLowPost),
    KORVA_FLAG("LOWCALL", runLowCall),
    KORVA_FLAG("TOPFILE", runTopFile),
    KORVA_FLAG("LOWFILE", runLowFile),
    KORVA_FLAG("DAILY", runDaily),
    KORVA_FLAG("WEEKLY", runWeekly),
    KORVA_FLAG("MONTHLY", runMonthly),
    KORVA_FLAG("ARCLOG", runArcLog),
    KORVA_FLAG("PACK", runPack),
}};

#undef KORVA_FLAG

}  // namespace

std::span<const TaskFlag> taskFlags() { return kTaskFlags; }

// The match is exact, including case, and an unknown keyword gives null.
const TaskFlag* findTaskFlag(std::string_view keyword) {
  for (const TaskFlag& f : kTaskFlags)
    if (f.keyword == keyword) return &f;
  return nullptr;
}

// All task flags lie at record offsets 5123 to 5223, with an unused byte,
// an unused block and the two monthly archive flags among them that are
// cleared as well.
void clearTaskFlags(ConfigurationRecord& r) {
  for (const TaskFlag& task : taskFlags()) task.flag(r) = 0;
  // These fields have no keyword, so the loop above does not reach them.
  r.unusedByte = 0;
  r.monthlyLogArchive = 0;
  r.monthlyUserFileArchive = 0;
  r.unusedBlock.fill(0);
}

// The accessor takes a mutable record; the cast is harmless here because the byte is only read.
bool isTaskFlagSet(const TaskFlag& flag, const ConfigurationRecord& record) {
  return flag.flag(const_cast<ConfigurationRecord&>(record)) != 0;
}

}  // namespace korva
