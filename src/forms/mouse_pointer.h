#pragma once

// The program-wide mouse pointer: 0 the default arrow, 11 the hourglass.
// Setting the same value again changes nothing, so the hourglass never stacks.
enum MousePointers { Default_Pointer = 0, Hourglass_Pointer = 11 };

void Set_Mouse_Pointer(int pointer);
int Mouse_Pointer();
