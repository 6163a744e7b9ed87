#pragma once
// Resource identifiers of Ostrel.exe, shared by the .rc file and the code.
#define IDI_MAINICON 1
