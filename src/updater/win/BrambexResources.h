#pragma once
// Resource identifiers of Brambex.exe, shared by the .rc file and the code.
#define IDI_MAINICON 1
