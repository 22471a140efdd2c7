// The places of korva's keywords: the order of the task table (the order
// the help pages show) and each keyword's place in configured mode (0:
// keyword mode only).  The task table joins them to the subsystems' rows;
// a test that runs one subsystem's rows gives them their places from here.
#pragma once

#include <array>

#include "korva/program/dispatch.h"

namespace korva::tasks {

inline constexpr std::array<program::TaskPlace, 52> kTaskPlaces{{
    {"RESTORE", 0},   {"CLEAN", 3},     {"KILLORP", 11},  {"ADDMSNG", 4},   {"IMPORTALL", 0},
    {"FILERPT", 17},  {"XDAYS", 5},     {"XDAYSDL", 6},   {"COMMENT", 32},  {"BAK", 2},
    {"KILLOLD", 7},   {"ADDHEAD", 15},  {"ABC", 8},       {"DLCOUNT", 9},   {"FREQCOUNT", 10},
    {"SWITCH", 28},   {"MSGACT", 16},   {"SCANA", 12},    {"SCANB", 13},    {"ALLFILE1", 18},
    {"ALLFILE2", 19}, {"ALLFILE3", 20}, {"ALLFILE4", 21}, {"ALLFILE5", 22}, {"NEWFILE1", 23},
    {"NEWFILE2", 24}, {"NEWFILE3", 25}, {"NEWFILE4", 26}, {"NEWFILE5", 27}, {"REARC", 14},
    {"BACKUP", 1},    {"UPLOAD", 29},   {"CARRIER", 30},  {"NEWUSER", 31},  {"DLREPORT", 33},
    {"ULREPORT", 34}, {"TOPUL", 35},    {"TOPDL", 36},    {"TOPPOST", 37},  {"TOPCALL", 38},
    {"LOWUL", 39},    {"LOWDL", 40},    {"LOWPOST", 41},  {"LOWCALL", 42},  {"TOPFILE", 43},
    {"LOWFILE", 44},  {"DAILY", 0},     {"WEEKLY", 0},    {"MONTHLY", 0},   {"ARCLOG", 46},
    {"PACK", 47},     {"KILLHEAD", 0},
}};

}  // namespace korva::tasks
