// The places of korva's keywords: the order of the task table (the order
// the help pages show) and each keyword's place in configured mode (0:
// keyword mode only).  COMMENT follows REARC and comes before the file
// report and the listings, so that the sizes it updates are the ones the
// same run lists.  The task table joins them to the subsystems' rows;
// a test that runs one subsystem's rows gives them their places from here.
#pragma once

#include <array>

#include "korva/program/dispatch.h"

namespace korva::tasks {

inline constexpr std::array<program::TaskPlace, 52> kTaskPlaces{{
    {"RESTORE", 0},   {"CLEAN", 3},     {"KILLORP", 11},  {"ADDMSNG", 4},   {"IMPORTALL", 0},
    {"FILERPT", 18},  {"XDAYS", 5},     {"XDAYSDL", 6},   {"COMMENT", 15},  {"BAK", 2},
    {"KILLOLD", 7},   {"ADDHEAD", 16},  {"ABC", 8},       {"DLCOUNT", 9},   {"FREQCOUNT", 10},
    {"SWITCH", 29},   {"MSGACT", 17},   {"SCANA", 12},    {"SCANB", 13},    {"ALLFILE1", 19},
    {"ALLFILE2", 20}, {"ALLFILE3", 21}, {"ALLFILE4", 22}, {"ALLFILE5", 23}, {"NEWFILE1", 24},
    {"NEWFILE2", 25}, {"NEWFILE3", 26}, {"NEWFILE4", 27}, {"NEWFILE5", 28}, {"REARC", 14},
    {"BACKUP", 1},    {"UPLOAD", 30},   {"CARRIER", 31},  {"NEWUSER", 32},  {"DLREPORT", 33},
    {"ULREPORT", 34}, {"TOPUL", 35},    {"TOPDL", 36},    {"TOPPOST", 37},  {"TOPCALL", 38},
    {"LOWUL", 39},    {"LOWDL", 40},    {"LOWPOST", 41},  {"LOWCALL", 42},  {"TOPFILE", 43},
    {"LOWFILE", 44},  {"DAILY", 0},     {"WEEKLY", 0},    {"MONTHLY", 0},   {"ARCLOG", 46},
    {"PACK", 47},     {"KILLHEAD", 0},
}};

}  // namespace korva::tasks
