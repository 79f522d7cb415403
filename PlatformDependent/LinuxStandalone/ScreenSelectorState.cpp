/*
 * ScreenSelectorState.cpp: the one definition of each record of module
 * state; both start out zero.
 */
#include "ScreenSelectorState.h"

CurrentDialog currentDialog;
BorrowedProcess borrowedProcess;
