#include <string>

#include "shell/names.hpp"
#include "shell/screen_text.hpp"
#include "shell/session.hpp"
#include "shell/shell_screens.hpp"

namespace zolan {

namespace {
constexpr Location locFileList{2011};
constexpr int listMessageRow = 11;
}  // namespace

Next fileList(Session& s) {
    Console& c = s.console;
    // Its own key: "any key" at the list's waits must not list the drive again.
    c.disarm(FKey::F4);
    std::string drive = uppercase(s.selectedDrive);
    c.clear();
    c.printAt(1, 1, "These are the files on drive " + s.selectedDrive, true);
    FailureCode code = FailureCode::None;
    {
        Probe probe(s.errors);
        if (drive.size() == 1 && drive[0] >= 'A' && drive[0] <= 'D') {
            // A drive that cannot be listed comes back as its run-time error number; under
            // the probe the handler turns it into a failure code.
            if (int number = s.interpreter.run("DIR " + drive + ":*.*/W/P"))
                s.errors.fail(number, locFileList);
        }
        code = probe.failureCode();
    }
    if (code != FailureCode::None) nameMessage(s, listMessageRow, code);
    c.printAt(25, 23, "***  Press any key to continue  ***");
    c.locate(1, 1);
    c.waitAnyKey();
    return s.listReturn;
}

}  // namespace zolan
