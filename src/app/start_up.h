#pragma once

// The program's start-up, shared by `main` and the tests, so that both see the
// same backend, name and fonts.

// Before the QApplication is built.
void Prepare_Environment();

// Once the QApplication exists.
void Set_Up_Application();
