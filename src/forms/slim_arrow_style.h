#pragma once

class QStyle;

// The application's style with a drop-down arrow of 9 px instead of Fusion's
// 19 and the edit field reaching the border, for combo boxes placed too
// narrow to show a word beside the usual arrow. One instance, owned by the
// application.
QStyle* Slim_Arrow_Style();
