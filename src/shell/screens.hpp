#pragma once

namespace zolan {

// Every screen of the program. A screen function runs until its screen is done and returns
// the next one; function keys lead to them through the console's Transfer.
enum class Screen {
    Startup,
    ConfigSearch,
    InstallCheck,
    DriveDialog,
    MainMenu,
    Credits,
    Exit,
    Quit,  // the program ends
    ErrorScreen,
    // data sets
    EditName,
    EditNameRedraw,
    FileList,
    SaveOrCancel,
    Save,
    CopyFrom,
    // worksheet
    WorksheetClear,
    WorksheetLoad,
    PageDisplay,
    PageDisplayRestart,
    WorksheetHelp,
    WorksheetLeave,
    WorksheetRun,
    MainHelp,
    // estimation run
    Run,
    RunPrompt,
    OutputMenu,
    // utilities
    UtilityMenu,
    DataSetNamePrompt,
    Printing,
    Viewer,
    CopyName,
    DeleteConfirm,
};

struct Next {
    Screen screen = Screen::MainMenu;
    int param = 0;
};

}  // namespace zolan
